#pragma once

#include "QVRFyrAttribute.h"

#include <array>
#include <memory>

/// Per-triangle record of the feature-line detection, attached to its polygon triangle: its area
/// and the piece (two points) where each extremality changes sign inside it, null when none.
class QVRTqmFeatureLinesTriangleAttribute : public QVRFyrAttribute {
public:
  using Piece = std::array<double, 6>;

  const char* GetMetaClass() const override { return "QVRTqmFeatureLinesTriangleAttribute"; }
  std::size_t GetStaticMemoryBytes() const override { return sizeof(*this); }

  /// Piece of extremality 1 or 2; null when none.
  const Piece* GetPiece(int kind) const { return m_pieces[kind - 1].get(); }
  /// Allocates the piece on first use, overwrites it afterwards.
  void SetPiece(int kind, const double first[3], const double second[3]) {
    std::unique_ptr<Piece>& piece = m_pieces[kind - 1];
    if (!piece) piece = std::make_unique<Piece>();
    for (int k = 0; k < 3; ++k) {
      (*piece)[k] = first[k];
      (*piece)[3 + k] = second[k];
    }
  }

  int triangle = 0;
  double area = 0.0;

private:
  std::unique_ptr<Piece> m_pieces[2];
};

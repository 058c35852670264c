#pragma once

#include <vector>

#include "QVRMathPoint.h"

/// Fixed-size set of points numbered from 0, sized at creation.
class QVRMathSetOfPoints {
public:
  explicit QVRMathSetOfPoints(int count = 0) : m_points(count > 0 ? count : 0) {}
  int GetNbPoints() const { return static_cast<int>(m_points.size()); }
  /// Point k (0-based); out of range is a programming error and stops the process.
  QVRMathPoint& GetPoint(int k);
  const QVRMathPoint& GetPoint(int k) const;
  void SetPoint(int k, const QVRMathPoint& p) { GetPoint(k) = p; }
  std::vector<QVRMathPoint>& Vector() { return m_points; }
  const std::vector<QVRMathPoint>& Vector() const { return m_points; }

private:
  std::vector<QVRMathPoint> m_points;
};

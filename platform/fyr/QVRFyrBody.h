#pragma once

#include <vector>

#include "QVRFyrCell.h"
#include "QVRGeoObject.h"
#include "QVRMathBox.h"

/// Container of point-cloud cells (polygons, contour scans), made by the geometry factory
/// (CreateFyrBody). The body owns its cells: removing the body through the factory removes them
/// too. Cells are listed in the order they were added.
class QVRFyrBody : public QVRGeoObject {
public:
  static constexpr int kTypeCode = 0x0D200001;
  int GetTypeCode() const override { return kTypeCode; }

  /// Sum of the live point counts of the cells.
  int GetNbPoints() const;
  /// Box of all the cells' points; empty without points.
  QVRMathBox GetBoundingBox() const;
  int GetNbCells() const { return static_cast<int>(m_cells.size()); }
  /// The cells answering to a type code (QVRFyrCell::IsOfType), in order. The list holds no
  /// references; the cells stay the body's.
  QVRListPtrQVRFyrCell GetCells(int type = 0, int = 0) const;
  /// Lists a cell of the same factory. True when the cell is listed afterwards (adding a cell
  /// twice keeps one entry); false, with a debug line, for a null cell, a cell of another factory
  /// or a cell of another body.
  bool AddCell(QVRFyrCell* cell);
  /// Ends the build of the body; nothing is left to do.
  void Finalize() {}

  /// Walk over the cells answering to `type`, in order: InitCellIterator, then while
  /// HasMoreCells (or MoreCells): CurrentCell (or GetCurrentCell), NextCell. A cell removed during
  /// the walk is skipped; CurrentCell gives null once its cell has been removed.
  void InitCellIterator(int type = 0);
  bool HasMoreCells() const { return m_walkPos < m_walk.size(); }
  bool MoreCells() const { return HasMoreCells(); }
  QVRFyrCell* CurrentCell() const { return HasMoreCells() ? m_walk[m_walkPos] : nullptr; }
  QVRFyrCell* GetCurrentCell() const { return CurrentCell(); }
  void NextCell();

private:
  friend class QVRGeoFactory;
  friend class QVRFyrCell;
  explicit QVRFyrBody(QVRGeoFactory* factory) : QVRGeoObject(factory) {}
  ~QVRFyrBody() override;
  void ForgetCell(QVRFyrCell* cell);
  void SkipRemoved();

  std::vector<QVRFyrCell*> m_cells;
  std::vector<QVRFyrCell*> m_walk;
  size_t m_walkPos = 0;
};

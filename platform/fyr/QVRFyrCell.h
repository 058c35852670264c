#pragma once

#include "QVRGeoObject.h"
#include "QVRListPtr.h"
#include "QVRMathBox.h"

class QVRFyrBody;

/// Cell of a point-cloud body: a polygon (type code 0x0D214005) or a contour scan (0x0D212005).
/// Cells are made and removed by their geometry factory. A cell belongs to at most one body,
/// which removes it when it is removed itself; a cell removed first leaves its body.
class QVRFyrCell : public QVRGeoObject {
public:
  /// The type code that every cell matches (the cell base).
  static constexpr int kAnyCellType = 0x0D200003;
  /// The type code of cells holding points, which every cell matches too.
  static constexpr int kPointCellType = 0x0D210004;

  /// The body that lists the cell, or null.
  QVRFyrBody* GetBody() const { return m_body; }
  /// Whether the cell answers to a type code: its own, kAnyCellType, kPointCellType or 0 (any).
  bool IsOfType(int type) const {
    return type == 0 || type == kAnyCellType || type == kPointCellType || type == GetTypeCode();
  }

  /// Number of points; `bound` true asks for the highest point number in use where the cell has
  /// numbering gaps (polygon), false for the live count.
  virtual int GetNbPoints(bool bound = true) const = 0;
  /// Box of the points with finite coordinates (empty when none).
  virtual QVRMathBox GetBoundingBox() const = 0;
  /// The point numbers, in order, in a new array that the caller frees with delete[]. False, with
  /// count 0 and a null array, when the cell has no point.
  virtual bool GetPointNumbers(int& count, int*& numbers) const = 0;
  /// The x, y, z of the same points, 3 x count doubles in a new array freed by the caller with
  /// delete[]. False, count 0 and null, when the cell has no point or its positions cannot be read.
  virtual bool GetPointCoordinates(int& count, double*& xyz) const = 0;

protected:
  explicit QVRFyrCell(QVRGeoFactory* factory) : QVRGeoObject(factory) {}
  ~QVRFyrCell() override;

private:
  friend class QVRFyrBody;
  QVRFyrBody* m_body = nullptr;
};

QVR_DECLARE_LISTPTR(QVRFyrCell);

#pragma once

#include <memory>
#include <vector>

#include "QVRFyrCell.h"
#include "QVRMathPoint.h"

class QVRFyrSetOfScans;
class QVRPolyMeshStore;

/// Ordered list of points: a contour cell (type code 0x0D212005). A scan holds either points of
/// its own, given by coordinates (AddPoint; their point numbers are their positions 1..n), or
/// point numbers of a polygon (AddPointNumber; their coordinates are read from the polygon the
/// scan was made on, see QVRGeoFactory::CreateFyrScan and QVRFyrPolygon::GetBorders). A closed
/// scan from GetBorders repeats its first point as its last.
///
/// Made and removed by the geometry factory. A scan in a set of scans belongs to the set, which
/// removes it with itself; a scan removed first leaves its set.
class QVRFyrScan : public QVRFyrCell {
public:
  static constexpr int kTypeCode = 0x0D212005;
  int GetTypeCode() const override { return kTypeCode; }

  /// Appends a point of its own; its position in the scan, or 0 (nothing added, debug line) when
  /// the scan holds polygon point numbers.
  int AddPoint(const QVRMathPoint& p);
  /// Appends a polygon point number; its position, or 0 (nothing added, debug line) for a number
  /// below 1 or when the scan holds points of its own.
  int AddPointNumber(int point);
  /// Puts a polygon point number in front of the others; 1, or 0 when refused as by AddPointNumber.
  int AddFirstPointNumber(int point);
  /// Ends the build of the scan; nothing is left to do.
  void Finalize() {}
  void SetClosed(bool closed) { m_closed = closed; }
  bool IsClosed() const { return m_closed; }
  /// The set of scans that owns the scan, or null.
  QVRFyrSetOfScans* GetSet() const { return m_set; }

  /// Number of entries (the argument is accepted for compatibility).
  int GetNbPoints(bool = true) const override;
  /// Point number of entry k (1-based); 0 outside 1..GetNbPoints().
  int GetPointNumber(int k) const;
  /// Whether some entry has the point number `point`.
  bool ContainsPoint(int point) const;
  /// Coordinates of entry k; false (p untouched) outside the range or when they cannot be read.
  bool GetPointCoordinates(int k, QVRMathPoint& p) const;
  /// The point numbers (see QVRFyrCell::GetPointNumbers); the caller frees them with delete[].
  bool GetPoints(int& count, int*& points) const { return GetPointNumbers(count, points); }
  bool GetPointNumbers(int& count, int*& numbers) const override;
  bool GetPointCoordinates(int& count, double*& xyz) const override;
  QVRMathBox GetBoundingBox() const override;
  /// Closest point to `p` of the polyline through the scan's points (closed back to the first
  /// point when the scan is closed): `foot`, true. A scan of one point gives that point. False
  /// (foot untouched) for an empty scan, a point whose coordinates cannot be read or a non-finite
  /// `p`. The last three arguments are accepted for compatibility.
  bool ProjectPoint(const QVRMathPoint& p, QVRMathPoint& foot, int = 1, int = 0, int = 0) const;

private:
  friend class QVRGeoFactory;
  friend class QVRFyrSetOfScans;
  friend class QVRFyrPolygon;
  QVRFyrScan(QVRGeoFactory* factory, std::weak_ptr<const QVRPolyMeshStore> source)
      : QVRFyrCell(factory), m_source(std::move(source)) {}
  ~QVRFyrScan() override;

  std::vector<QVRMathPoint> m_points;  // own points
  std::vector<int> m_numbers;          // or polygon point numbers
  std::weak_ptr<const QVRPolyMeshStore> m_source;
  QVRFyrSetOfScans* m_set = nullptr;
  bool m_closed = false;
};

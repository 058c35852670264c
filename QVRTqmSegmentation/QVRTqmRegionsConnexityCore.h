#pragma once

#include "QVRDylDiag.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <functional>
#include <memory>
#include <vector>

class QVRTqmMeshRegion;
class QVRTqmMeshRegionBoundary;

/// State and operations shared by both region connexities; the two forms give how a side region
/// is found and how a boundary point is read.
class QVRTqmRegionsConnexityCore {
public:
  /// 0-based place of a side region in the region array; -1 when it is not there, -2 when the
  /// side is to be skipped.
  using LocateSide = std::function<int(QVRTqmMeshRegion*)>;
  /// Position of a boundary index; false when it cannot be read.
  using ReadPoint = std::function<bool(int, QVRMathPoint&)>;

  /// Takes over both lists (null allowed: the boundary list's absence is a construction failure).
  QVRTqmRegionsConnexityCore(QVRRawCollPV* boundaries, QVRRawCollPV* boundaryVertices);
  /// Releases every region, boundary and boundary vertex held.
  ~QVRTqmRegionsConnexityCore();

  /// Stores the regions with a reference each, stopping at the first refused one; `accept`
  /// returns 0 or the diagnostic of a region it refuses.
  void AdoptRegions(const QVRRawCollPV& regions, const std::function<QVRDylDiag(QVRTqmMeshRegion*)>& accept);
  QVRDylDiag SetDiag(QVRDylDiag diag) { return m_diag = diag; }
  QVRDylDiag GetDiag() const { return m_diag; }
  /// 0-based place of the region, -1 when absent or null.
  int Locate(const QVRTqmMeshRegion* region) const;
  int GetRegionCount() const { return static_cast<int>(m_regions.size()); }
  QVRTqmMeshRegion* GetRegion(int i) const { return m_regions[i]; }

  QVRDylDiag Run(const LocateSide& locate, const ReadPoint& read);
  int AddRef() { return ++m_refCount; }
  /// The count left.
  int Release() { return --m_refCount; }

  int GetNbMaxBoundaries() const { return m_maxBoundaries; }
  int GetNbBoundaries() const { return m_boundaries ? m_boundaries->Size() : 0; }
  int GetAllRegions(QVRTqmMeshRegion**& regions) const;
  int GetBoundaries(QVRTqmMeshRegion* region, const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const;
  QVRDylDiag GetConnexComponentsOfRegionBoundary(QVRTqmMeshRegion* region, int& count, QVRRawCollPV*& components);
  int GetAllBoundaries(QVRRawCollPV*& boundaries) const;
  int GetAllBoundaryVertices(const QVRRawCollPV*& vertices) const;
  static int SortBoundaries(QVRRawCollPV* boundaries, const char* className);
  const QVRTqmMeshRegionBoundary* GetBoundary(int index) const;
  int GetBoundary(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second,
                  const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const;

private:
  void MeasureLength(QVRTqmMeshRegionBoundary* boundary, const ReadPoint& read) const;

  QVRDylDiag m_diag = QVRDylDiag_OK;
  int m_refCount = 1;
  int m_maxBoundaries = -1;
  std::vector<QVRTqmMeshRegion*> m_regions;
  std::unique_ptr<QVRRawCollPV> m_boundaries;
  std::unique_ptr<QVRRawCollPV> m_boundaryVertices;
  std::vector<QVRRawCollPV> m_perRegion;
  bool m_computed = false;
};

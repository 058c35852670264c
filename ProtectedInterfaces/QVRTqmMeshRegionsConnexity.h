#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRIPolyMesh;
class QVRTqmMeshRegion;
class QVRTqmMeshRegionBoundary;

/// The region model of a segmented mesh: the final regions, the boundaries between them and the
/// boundary vertices where open boundaries end, with every boundary filed under the regions on
/// its two sides. Made and run by the segmentation, handed out with one reference (Release drops
/// it; the connexity dies with its last reference, and with it what it holds).
///
/// Lists of type QVRRawCollPV hold QVRTqmMeshRegionBoundary or QVRTqmMeshBoundaryVertex pointers
/// as named. Arrays handed out as "new" are freed by the caller with free().
class QVRTQM_API QVRTqmMeshRegionsConnexity {
public:
  QVRTqmMeshRegionsConnexity(const QVRTqmMeshRegionsConnexity&) = delete;
  QVRTqmMeshRegionsConnexity& operator=(const QVRTqmMeshRegionsConnexity&) = delete;

  /// The new count.
  virtual int AddRef() = 0;
  virtual void Release() = 0;
  /// 0, or the first failure of construction or run.
  virtual QVRDylDiag GetDiag() = 0;
  /// The largest number of boundaries filed under one region; -1 before the run.
  virtual int GetNbMaxBoundaries() const = 0;
  /// Size of the boundary list (0 without it).
  virtual int GetNbBoundaries() const = 0;
  /// When the diagnostic is 0: a new array of the region pointers (no reference added) and their
  /// count; otherwise null and 0.
  virtual int GetAllRegions(QVRTqmMeshRegion**& regions) = 0;
  /// The boundaries filed under the region, written into the caller's array of `capacity` entries
  /// when it is not null (at most that many), else into a new array of them all (`capacity` is then
  /// unused); the count written (0 for a null or unknown region or one without boundary).
  virtual int GetBoundaries(QVRTqmMeshRegion* region, const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const = 0;
  /// Splits the region's boundaries into chains of boundaries sharing ends, scanning forward
  /// once (boundaries listed in chain order, as SortBoundaries leaves them, give whole chains).
  /// `components` is a new array of `count` lists (delete[] by the caller). 0; 1 for a null
  /// region, 66 for an unknown one, 63 for a region without boundary, 51 for a null entry or an
  /// allocation failure, 50 when the chains do not place every boundary.
  virtual QVRDylDiag GetConnexComponentsOfRegionBoundary(QVRTqmMeshRegion* region, int& count,
                                                         QVRRawCollPV*& components) = 0;
  /// The connexity's own boundary list and its size; null and 0 when missing or empty.
  virtual int GetAllBoundaries(QVRRawCollPV*& boundaries) const = 0;
  /// The connexity's own boundary-vertex list and its size; null and 0 when missing or empty.
  virtual int GetAllBoundaryVertices(const QVRRawCollPV*& vertices) const = 0;
  /// Reorders the boundary list in place into a chain in which every boundary shares an end with
  /// the one before it (closed boundaries match one another). 0; lists of fewer than three are
  /// left as they are; -1 for a null list or entry, or when no continuation is found (with a
  /// message).
  virtual int SortBoundaries(QVRRawCollPV* boundaries) = 0;
  /// The boundary at a 1-based place of the list; null before a successful run, without list or
  /// outside 1..GetNbBoundaries().
  virtual const QVRTqmMeshRegionBoundary* GetBoundary(int index) const = 0;
  /// The boundaries filed under `first` (or under `second` when `first` is null) whose side
  /// regions include the other given region, written from the start of the caller's array of
  /// `capacity` entries (at most that many) or, when it is null, of a new zero-filled array of
  /// GetNbMaxBoundaries() entries; the count written.
  virtual int GetBoundary(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second,
                          const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const = 0;
  /// The segmented mesh as a poly mesh (borrowed).
  virtual const QVRIPolyMesh* GetPolyhedralSupport() const = 0;
  /// The point-cloud implementation itself, null for the poly-mesh one.
  virtual void* GetFyrPolyImpl() = 0;

protected:
  QVRTqmMeshRegionsConnexity() = default;
  ~QVRTqmMeshRegionsConnexity() = default;
};

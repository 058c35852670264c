#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRFyrScan;
class QVRTqmMeshRegion;
class QVRTqmMeshRegionBoundary;
class QVRTqmMeshRegionsConnexity;

/// Operations that callers apply to a region connexity.
class QVRTQM_API QVRTqmMeshRegionsConnexityServices {
public:
  /// The sub-polygons of every region of a point-cloud connexity, in region order, in a new array
  /// (freed by the caller with free()); the caller now owns them (the connexity no longer removes
  /// them) and removes them through their factory. 0; 1 for a null connexity; 50 for a poly-mesh
  /// connexity (with a message); 51 without regions, for a null region or sub-polygon, or on
  /// allocation failure. Outputs are null and 0 on failure.
  static QVRDylDiag ExtractSubPolygons(QVRTqmMeshRegionsConnexity* connexity, QVRFyrPolygon**& polygons,
                                       int* count);
  /// Appends to `boundaries` (created when null) the region's boundaries that start on a point of
  /// the scan (the first boundary vertex, or the first index of a closed boundary); their summed
  /// length. -1.0 for a null argument, a region without boundary or a null boundary.
  static double GetBoundariesFromScan(QVRTqmMeshRegionsConnexity* connexity, QVRTqmMeshRegion* region,
                                      const QVRFyrScan* scan, QVRRawCollPV*& boundaries);
  /// 1-based position in the boundary's index list of the point farthest from `point` (the first
  /// of equal ones); -1 for a null argument, no index list, or no point farther than 0.
  static int GetMaxDistNumPoint(QVRFyrPolygon* polygon, QVRTqmMeshRegionBoundary* boundary, const double* point);
  /// Smallest squared distance from `point` to the boundary's points, read on the connexity's
  /// poly mesh; -1.0 for a null argument, no poly mesh or no index (an empty list).
  static double GetSquareDistanceTo(QVRTqmMeshRegionsConnexity* connexity, const QVRTqmMeshRegionBoundary* boundary,
                                    const double* point);
};

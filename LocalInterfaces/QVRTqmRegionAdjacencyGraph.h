#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmMeshRegionImpl;

/// Greedy merging of the regions of a segmented mesh: every pair of regions sharing a triangle
/// edge is joined by a link weighted by its merging distance (by default driven by how well each
/// region fits the other's implicit quadric), and the lightest link is contracted until the wanted
/// number of regions is reached, the lightest weight reaches the maximum distance, or one region
/// is left. The partial mode only merges regions flagged as artefacts into neighbours.
///
/// The graph works on a copy of the caller's region list (QVRTqmMeshRegionImpl pointers, the
/// region labelled L at position L) and never releases a region itself: a merged-away region is
/// released by the merge (its list entry becomes null), the survivors are read with GetRegions.
///
/// Diagnostics (QVRDylDiag): 0; 1 a missing mesh or link; 50 no link left to merge; 51 missing
/// regions, quadrics or records, or a failed fit; 62 a region without triangle list; or a code of
/// the region merge or the extraction. A failed Run is kept: a later Run returns it again and
/// AddLink does nothing. Prints its progress on the debug stream.
class QVRTQM_API QVRTqmRegionAdjacencyGraph {
public:
  QVRTqmRegionAdjacencyGraph(const QVRTqmRegionAdjacencyGraph&) = delete;
  QVRTqmRegionAdjacencyGraph& operator=(const QVRTqmRegionAdjacencyGraph&) = delete;
  /// Frees the regions' cached coordinates, releases every link and makes every listed region drop
  /// its links; the regions are not released.
  virtual ~QVRTqmRegionAdjacencyGraph() = default;

  /// Scale of the quadric fits and the distances (default 1.0).
  virtual void SetNormalizationCoeff(double coefficient) = 0;
  /// Normal mode stops at `wanted` regions (when positive; default 20) and at a smallest weight
  /// of `maxDistance` (when positive; default 0.5).
  virtual void SetMaxRegionsAndDistance(int wanted, double maxDistance) = 0;
  /// Artefact elimination instead of the normal merging.
  virtual void SetPartialMode() = 0;
  /// Links two different regions once; nothing for null, equal or already linked regions, or
  /// while a diagnostic is set.
  virtual void AddLink(QVRTqmMeshRegionImpl* first, QVRTqmMeshRegionImpl* second) = 0;
  virtual QVRDylDiag Run() = 0;
  /// Drops the null entries of the region list, copies it into `regions` and returns its size.
  virtual int GetRegions(QVRRawCollPV& regions) = 0;
  virtual void SetVerbose(unsigned char verbose) = 0;
  /// Weights from the merging distance with curvature term, no quadric fits.
  virtual void DeactivateQuadricFitting() = 0;

protected:
  QVRTqmRegionAdjacencyGraph() = default;
};

/// A new graph over the polygon and a copy of the region list; null for a null mesh. The caller
/// deletes it. `sharpAngle` is in degrees.
QVRTQM_API QVRTqmRegionAdjacencyGraph* QVRTqmCreateRegionAdjacencyGraph(QVRFyrPolygon* polygon,
                                                                       const QVRRawCollPV& regions,
                                                                       double minRegionArea, double sharpAngle);
QVRTQM_API QVRTqmRegionAdjacencyGraph* QVRTqmCreateRegionAdjacencyGraph(QVRIPolyMesh* mesh,
                                                                       const QVRRawCollPV& regions,
                                                                       double minRegionArea, double sharpAngle);

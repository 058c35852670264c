#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshEdge.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmMeshCluster;
class QVRTqmMeshClusterElement;
class QVRTqmMeshRegionsConnexity;

/// Segmentation of a triangle mesh into regions of homogeneous curvature, handed out as a region
/// connexity. The run is a pipeline: vertex records, sharp vertices, curvatures, k-means
/// clustering in the (k1, k2) plane, region growing, region merging, boundary edges, contour
/// tracking or plain boundaries, and final regions with their boundaries and connexity. Options
/// stop it after a chosen step. All text goes to the debug stream.
///
/// The mesh is borrowed (no reference): it must outlive the operator. On a point-cloud polygon the
/// operator keeps an access session open and attaches its records to the polygon's vertices and
/// triangles until it is deleted; the polygon must then have no attachments of its own. Numbering
/// gaps are allowed: a vertex without triangle gets no record.
///
/// Diagnostics (QVRDylDiag): 0; 1 no mesh; 12 a clusters number below 1 (kept: every later Run
/// returns it); 16 no vertex; 50 too many sharp vertices, triangles left without region or a
/// failed step; 51 a missing record or allocation; 62 a missing list; 63 no triangle or an
/// empty cluster; 66 a region not found; 73 a helper that could not be made; or the code of a
/// failed inner operator. A diagnostic set before Run is returned by it at once; a second Run after
/// a finished one returns the first result without running again. A failed run keeps what it built
/// (readable through the getters, freed by the destructor).
///
/// The getters hand out containers that the operator keeps and frees, valid until it is deleted.
class QVRTQM_API QVRTqmMeshSegmentationOperator {
public:
  QVRTqmMeshSegmentationOperator(const QVRTqmMeshSegmentationOperator&) = delete;
  QVRTqmMeshSegmentationOperator& operator=(const QVRTqmMeshSegmentationOperator&) = delete;
  /// Detaches every record from the mesh, ends the polygon's session and frees what the operator
  /// holds (the connexity is released: a caller's reference keeps it alive).
  virtual ~QVRTqmMeshSegmentationOperator() = default;

  /// Degrees (default 30).
  virtual void SetSharpAngle(double degrees) = 0;
  /// Number of curvature clusters (default 8); below 1 sets the diagnostic 12.
  virtual void SetClustersNumber(int clusters) = 0;
  /// Wanted number of regions (0 or less: none) and the largest merging distance (0 or less:
  /// none), both stop the region merging (defaults -1 and 1.0).
  virtual void SetMaxRegionsAndDistance(int regions, double distance) = 0;
  /// Regions smaller than this are merged preferably; default 10 times the mean triangle area.
  virtual void SetMinRegionArea(double area) = 0;
  /// Whether GetRegionsConnexity hands out the connexity (default 1).
  virtual void SetConnexityOutput(unsigned char output) = 0;
  virtual QVRDylDiag Run() = 0;
  /// Sets the pointer to null and returns the diagnostic; when it is 0 and the connexity output is
  /// on, gives the connexity built by the run (null when none) with a new reference for the caller.
  virtual QVRDylDiag GetRegionsConnexity(QVRTqmMeshRegionsConnexity*& connexity) = 0;
  /// Link weights of the region merging without quadric fits.
  virtual void DeactivateQuadricFitting() = 0;
  /// Hands the vertex records (an array of `count` objects in increasing vertex number) to the
  /// caller, who deletes it with delete[] after the operator is gone; 0 and null before step 1 or
  /// after an earlier call.
  virtual int GetVertexElements(QVRTqmMeshClusterElement*& elements) = 0;
  virtual void SetVerbose(unsigned char verbose) = 0;
  /// The cluster array and the number of clusters.
  virtual int GetClusters(QVRTqmMeshCluster**& clusters) = 0;
  /// The sharp vertex records (QVRTqmMeshClusterElement pointers).
  virtual int GetSharpVertices(QVRRawCollPV*& vertices) = 0;
  /// The regions of region growing and merging (QVRTqmMeshRegion pointers).
  virtual int GetRegions(QVRRawCollPV*& regions) = 0;
  /// The boundary edges (entries may be null after contour tracking).
  virtual int GetBoundaryEdges(QVRListPtrQVRTqmMeshEdge*& edges) = 0;
  /// The edges left by the contour tracking; null and 0 when it did not run.
  virtual int GetContourTrackingResult(QVRListPtrQVRTqmMeshEdge*& edges) = 0;
  /// The final regions (QVRTqmMeshRegion pointers).
  virtual int GetFinalRegions(QVRRawCollPV*& regions) = 0;
  /// The curvature operator uses its old estimator.
  virtual void SetOldCurvatureAlgorithm() = 0;
  /// The run ends after the sharp vertices.
  virtual void StopAfterSharpVerticesDetection() = 0;
  /// The run ends after the clustering.
  virtual void StopAfterClustering() = 0;
  /// The run ends after region growing.
  virtual void DeactivateRegionMerging() = 0;
  /// Boundaries come from contour tracking instead of the mesh's free borders.
  virtual void ActivateContourTracking() = 0;
  /// The run ends before the final regions.
  virtual void DeactivateFinalRegionsExtraction() = 0;
  /// Whether artefact regions of the final step are merged into their neighbours (default 1).
  virtual void SetArtefactsElimination(unsigned char eliminate) = 0;

  static double GetDefaultSharpAngle() { return 30.0; }
  static int GetDefaultClustersNumber() { return 8; }
  static double GetDefaultMaxDistanceBetweenRegions() { return 1.0; }
  static int GetDefaultMaxRegionsNumber() { return -1; }

protected:
  QVRTqmMeshSegmentationOperator() = default;
};

/// A new operator on the polygon; null for a null polygon or when memory runs out. The caller
/// deletes it.
QVRTQM_API QVRTqmMeshSegmentationOperator* QVRTqmCreateMeshSegmentationOperator(QVRFyrPolygon* polygon);
/// A new operator on the poly mesh; null for a null mesh or when memory runs out.
QVRTQM_API QVRTqmMeshSegmentationOperator* QVRTqmCreateMeshSegmentationOperator(QVRIPolyMesh* mesh);

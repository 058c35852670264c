#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshEdge.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmCurvatureOperator;
class QVRTqmPolyMeshTrianglePAttributeLayer;
class QVRTqmPolyMeshVertexPAttributeLayer;

/// Closes the chains of good boundary edges of a segmented mesh into contours: the correct
/// boundary edges become open CBEs, every free end of a chain is offered the mesh edges that could
/// prolong it (PEs, scored to follow a principal curvature direction and to go straight on), and
/// the cheapest PE of the whole mesh is accepted again and again until no free end or no PE is
/// left. The mesh's free borders become contours of their own. The result lives in the edges and
/// vertex elements (CBE lists, previous and next links, flags) and in the caller's boundary-edge
/// list, which receives every accepted PE and border edge (they belong to the list's owner).
///
/// Uses the segmentation's records (vertex elements with their open-vertex flags, triangle
/// records with their regions); everything given is borrowed.
///
/// Diagnostics (QVRDylDiag): 0; 1 a missing element, operator or mesh while making PEs; 50 the
/// pass limit (10000), no PE scoring below 1e9, or a failed hole search; 51 a missing mesh,
/// element, region, edge or allocation; 62 a missing list or layer; 73 no curvature operator; or
/// the code of a failed PE score. A failed Run is kept and returned by later Runs.
class QVRTQM_API QVRTqmContourTrackingOperator {
public:
  QVRTqmContourTrackingOperator(const QVRTqmContourTrackingOperator&) = delete;
  QVRTqmContourTrackingOperator& operator=(const QVRTqmContourTrackingOperator&) = delete;
  /// Deletes the PEs still listed; CBEs and the caller's lists are left alone.
  virtual ~QVRTqmContourTrackingOperator() = default;

  /// Borrowed; needed by Run.
  virtual void SetCurvatureOperator(QVRTqmCurvatureOperator* curvature) = 0;
  virtual QVRDylDiag Run() = 0;
  /// The operator's own PE list (empty after a successful Run) and its size.
  virtual int GetResult(QVRListPtrQVRTqmMeshEdge*& edges) = 0;
  virtual void SetVerbose(unsigned char verbose) = 0;

protected:
  QVRTqmContourTrackingOperator() = default;
};

/// A new operator over the polygon, the regions (QVRTqmMeshRegionImpl pointers) and the boundary
/// edges; null for a null polygon. The caller deletes it.
QVRTQM_API QVRTqmContourTrackingOperator* QVRTqmCreateContourTrackingOperator(QVRFyrPolygon* polygon,
                                                                             QVRRawCollPV* regions,
                                                                             QVRListPtrQVRTqmMeshEdge* boundaryEdges);
QVRTQM_API QVRTqmContourTrackingOperator* QVRTqmCreateContourTrackingOperator(
    QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* vertexLayer,
    QVRTqmPolyMeshTrianglePAttributeLayer* triangleLayer, QVRRawCollPV* regions,
    QVRListPtrQVRTqmMeshEdge* boundaryEdges);

#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmPolyMeshSubdivisionMappingObjectForEdge.h"
#include "QVRTqmPolyMeshSubdivisionMappingObjectForFace.h"

#include "QVRKyvSubdivisionMappingOperator.h"

#include <memory>
#include <vector>

class QVRGeoFactory;
class QVRIPolyMesh;
class QVRIPolySurfaceIterator;
class QVRPolyPointMeshDistance;
class QVRPolyPointMeshDistanceAccelerator;

/// Mapping of a base mesh onto a poly mesh by closest-point projection alone: each base vertex
/// maps to its closest point on the poly mesh (its target); a point of an edge or face maps to
/// the closest point of the poly mesh to the linear (edge), bilinear (quad) or sub-quad
/// (triangle: the split through the edge midpoints and the centroid, sub-quads 1, 2 and any other
/// number meaning 3) interpolation of the targets. Meant for a base mesh lying close to the poly
/// mesh. Projections give exact closest points: a tolerance set on the base does not change them.
///
/// Use: construct, [SetProjectVerticesOnPolyMesh,] [SetTolParameters,] Run, query, Release. Run
/// ranks the base mesh's vertices, edges and faces 1..n in list order (cell rank, key 0); the
/// queries rely on that numbering. With the project-vertices flag the run moves every base vertex
/// onto its target (vertices moved before a failure stay moved).
///
/// Diagnostics: 1 a missing point or output, or a level below 0 (below 1 for a triangular face);
/// 3 no face; 4 no edge; 5 no vertex; 50 a distance query failed; 51 no triangle iterator, no
/// projection objects, an allocation failure, or a query before a successful Run; 52 no base
/// mesh; 53, 54, 55 a null face, edge or vertex in the mesh's lists; 62 no cell list; 89 the
/// ray-tracing projection was asked for (not available: edge and face queries answer 89, vertex
/// queries still answer).
class QVRTQM_API QVRTqmPolyMeshSubdivisionMappingOperator : public QVRKyvSubdivisionMappingOperator {
public:
  /// Takes a reference on the poly mesh (and, through the base, on the base mesh).
  QVRTqmPolyMeshSubdivisionMappingOperator(QVRDylMesh* baseMesh, QVRIPolyMesh& polyMesh);

  void SetProjectVerticesOnPolyMesh() { m_projectVertices = true; }
  void SetRayTracingProjection() { m_rayTracing = true; }
  /// Kept for display; no result depends on it.
  void SetDebugFactory(QVRGeoFactory* factory) { m_debugFactory = factory; }

  QVRDylDiag GetMappingPoint(QVRDylVertex* vertex, int level, double* out) override;
  QVRDylDiag GetMappingPoint(QVRDylEdge* edge, int i, int level, double* out) override;
  QVRDylDiag GetMappingPoint(QVRDylFace* face, int i, int j, int subQuad, int level, double* out) override;
  QVRDylDiag GetMappingPoint(QVRDylFace* face, int i, int j, int level, double* out) override;

  /// Closest point of the poly mesh to `point` and the unit normal there (the vertex normals of
  /// its triangle weighted by the barycentric weights).
  QVRDylDiag ComputeTargetAndNormalOfPoint(const double* point, double* target, double* normal);
  /// Closest point of the poly mesh: its triangle and barycentric weights (corner order).
  QVRDylDiag ProjectPoint(const double* point, int& triangle, double* weights);
  /// Closest point of the poly mesh.
  QVRDylDiag ProjectPoint(const double* point, double* projected);
  /// w1 p1 + w2 p2 + w3 p3 over the corners of a poly-mesh triangle.
  void GetPointFromBarycentricCoordinates(int triangle, const double* weights, double* out);

  /// Record of an edge: the ranks of its vertices. 4 without edge, 55 for a missing vertex.
  QVRDylDiag RunComputeObjectForEdge(QVRDylEdge* edge, QVRTqmPolyMeshSubdivisionMappingObjectForEdge& record);
  /// Record of a face: corner and edge ranks, quad flag. 3 without face, 54 or 55 for a missing
  /// edge or corner.
  QVRDylDiag RunComputeObjectForFace(QVRDylFace* face, QVRTqmPolyMeshSubdivisionMappingObjectForFace& record);

protected:
  ~QVRTqmPolyMeshSubdivisionMappingOperator() override;
  QVRDylDiag RunOperator() override;

private:
  QVRDylDiag RankAndProjectVertices();
  QVRDylDiag RankEdges();
  QVRDylDiag RankFaces();
  /// Target of the vertex of that rank, or null.
  const double* Target(int rank) const;
  /// Targets of the first `count` corners of a face's record; 51 before a Run that ranked it.
  QVRDylDiag FaceTargets(const QVRDylFace* face, int count, const double* targets[4]) const;
  bool RayTracingRefused();

  QVRIPolyMesh* m_polyMesh;
  bool m_projectVertices = false;
  bool m_rayTracing = false;
  std::vector<double> m_targets;
  std::vector<double> m_normals;
  std::vector<QVRTqmPolyMeshSubdivisionMappingObjectForEdge> m_edgeRecords;
  std::vector<QVRTqmPolyMeshSubdivisionMappingObjectForFace> m_faceRecords;
  QVRIPolySurfaceIterator* m_triangleIterator = nullptr;
  QVRPolyPointMeshDistanceAccelerator* m_accelerator = nullptr;
  std::unique_ptr<QVRPolyPointMeshDistance> m_distance;
  QVRGeoFactory* m_debugFactory = nullptr;
};

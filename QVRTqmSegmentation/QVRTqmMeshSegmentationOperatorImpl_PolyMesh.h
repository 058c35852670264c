/*
 * Gives the mesh-independent segmentation in the base class its access to a poly mesh. The base
 * runs the steps and calls back through these private overrides to walk triangles, read geometry,
 * attach its records and create the helper operators. Vertices and triangles are numbered from 1,
 * and the base sizes its tables by the bounds returned here.
 */
#pragma once

#include "QVRTqmMeshSegmentationOperatorImpl.h"

#include "QVRRefHolder.h"

#include <memory>

class QVRIPolyMesh;
class QVRPolyGeoUtil;
class QVRTqmPolyMeshTrianglePAttributeLayer;
class QVRTqmPolyMeshVertexPAttributeLayer;

/// Segmentation of a poly mesh (borrowed, no reference): records kept in two attribute layers
/// that the operator creates during its run and holds one reference on.
class QVRTqmMeshSegmentationOperatorImpl_PolyMesh final : public QVRTqmMeshSegmentationOperatorImpl {
public:
  explicit QVRTqmMeshSegmentationOperatorImpl_PolyMesh(QVRIPolyMesh* mesh);
  ~QVRTqmMeshSegmentationOperatorImpl_PolyMesh() override;

private:
  const char* ClassName() const override { return "QVRTqmMeshSegmentationOperatorImpl_PolyMesh"; }
  const char* ElementsStepName() const override { return "BuildVerticesElementsList"; }
  bool HasMesh() const override { return m_mesh != nullptr; }
  // Each number returned must lie in 1..bound: BuildElementsList allocates `bound` pointers and
  // stores vertex v at index v - 1.
  QVRDylDiag ListVertices(std::vector<int>& vertices, int& bound) override;
  void AttachVertex(int v, QVRTqmMeshClusterElement* element) override;
  void MarkOpenVertices(const std::vector<int>& vertices) override;
  QVRDylDiag CheckTriangleAccess() const override;
  int TriangleBound() const override;
  bool IsTriangle(int t) const override;
  // Side s runs from v[s] to v[(s + 1) % 3] and n[s] is the triangle across it, so the two arrays
  // must keep the same order. The base takes 0 in n[s] as a mesh border.
  bool TriangleNeighbours(int t, int v[3], int n[3]) const override;
  void UnitNormal(int t, double n[3]) const override;
  void VertexPosition(int v, double p[3]) const override;
  double TriangleArea(int t) const override;
  void EdgeTriangles(int a, int b, int& t1, int& t2) const override;
  int BoundaryIndex(int v) const override { return v; }
  QVRDylDiag PrepareTriangleRecords() override;
  void AttachTriangle(int t, QVRTqmMeshTriangleAttribute* record) override;
  QVRTqmMeshRegionImpl* NewRegion(unsigned int label) override;
  QVRTqmCurvatureOperator* NewCurvatureOperator() override;
  // The caller owns the result; RunRegionMerging holds it in a unique_ptr and reports a null as
  // QVRDylDiag_OperatorNotCreated.
  QVRTqmRegionAdjacencyGraph* NewGraph(const QVRRawCollPV& regions, double minRegionArea, double sharpAngle) override;
  QVRTqmContourTrackingOperator* NewContourTracking(QVRRawCollPV* regions,
                                                    QVRListPtrQVRTqmMeshEdge* boundaryEdges) override;
  QVRDylDiag ScoreEdge(QVRTqmMeshEdge* edge) override;
  QVRDylDiag BorderLoops(std::vector<QVRTqmBorderLoop>& loops) override;
  QVRTqmMeshRegionsConnexity* NewConnexity(QVRRawCollPV* boundaries, QVRRawCollPV* vertices,
                                          QVRDylDiag& runDiag) override;
  void DetachRecords() override;

  // Not owned, so the mesh must outlive the operator's use of it.
  QVRIPolyMesh* m_mesh;
  std::unique_ptr<QVRPolyGeoUtil> m_geoUtil;
  QVRRefHolder<QVRTqmPolyMeshVertexPAttributeLayer> m_vertexLayer;
  QVRRefHolder<QVRTqmPolyMeshTrianglePAttributeLayer> m_triangleLayer;
};

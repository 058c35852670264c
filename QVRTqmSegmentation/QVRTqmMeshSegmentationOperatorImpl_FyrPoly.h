/*
 * Declares the polygon-backed variant of the segmentation operator, which fills in the virtual
 * steps of its base class. The overrides are private, so outside callers reach them through the
 * base class, which decides when each step runs. The one data member added here is the polygon
 * pointer; the final regions, the connexity and the diagnostic are inherited.
 */
#pragma once

#include "QVRTqmMeshSegmentationOperatorImpl.h"

class QVRFyrPolygon;

/// Segmentation of a point-cloud polygon: records attached as the polygon's vertex and triangle
/// attributes, boundary indexes as point numbers, a sub-polygon per final region. Keeps an access
/// session open on the polygon for its lifetime.
class QVRTqmMeshSegmentationOperatorImpl_FyrPoly final : public QVRTqmMeshSegmentationOperatorImpl {
public:
  explicit QVRTqmMeshSegmentationOperatorImpl_FyrPoly(QVRFyrPolygon* polygon);
  ~QVRTqmMeshSegmentationOperatorImpl_FyrPoly() override;

private:
  const char* ClassName() const override { return "QVRTqmMeshSegmentationOperatorImpl_FyrPoly"; }
  const char* ElementsStepName() const override { return "BuildElementsList"; }
  bool HasMesh() const override { return m_polygon != nullptr; }
  QVRDylDiag ListVertices(std::vector<int>& vertices, int& bound) override;
  void AttachVertex(int v, QVRTqmMeshClusterElement* element) override;
  void MarkOpenVertices(const std::vector<int>& vertices) override;
  // Succeeds unconditionally because the records sit on the polygon as attributes, so there is no
  // separate storage whose creation could have failed.
  QVRDylDiag CheckTriangleAccess() const override { return QVRDylDiag_OK; }
  int TriangleBound() const override;
  bool IsTriangle(int t) const override;
  bool TriangleNeighbours(int t, int v[3], int n[3]) const override;
  void UnitNormal(int t, double n[3]) const override;
  void VertexPosition(int v, double p[3]) const override;
  double TriangleArea(int t) const override;
  void EdgeTriangles(int a, int b, int& t1, int& t2) const override;
  int BoundaryIndex(int v) const override;
  // Nothing to allocate ahead of AttachTriangle, which writes straight to the polygon.
  QVRDylDiag PrepareTriangleRecords() override { return QVRDylDiag_OK; }
  void AttachTriangle(int t, QVRTqmMeshTriangleAttribute* record) override;
  QVRTqmMeshRegionImpl* NewRegion(unsigned int label) override;
  QVRTqmCurvatureOperator* NewCurvatureOperator() override;
  QVRTqmRegionAdjacencyGraph* NewGraph(const QVRRawCollPV& regions, double minRegionArea, double sharpAngle) override;
  QVRTqmContourTrackingOperator* NewContourTracking(QVRRawCollPV* regions,
                                                    QVRListPtrQVRTqmMeshEdge* boundaryEdges) override;
  QVRDylDiag ScoreEdge(QVRTqmMeshEdge* edge) override;
  QVRDylDiag BorderLoops(std::vector<QVRTqmBorderLoop>& loops) override;
  QVRDylDiag MakeSubPolygons() override;
  QVRTqmMeshRegionsConnexity* NewConnexity(QVRRawCollPV* boundaries, QVRRawCollPV* vertices,
                                          QVRDylDiag& runDiag) override;
  void DetachRecords() override;

  // Not owned: the destructor ends the session but does not delete the polygon. It is null only if
  // the constructor received null, or once the destructor has closed the session.
  QVRFyrPolygon* m_polygon;
};

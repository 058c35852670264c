/*
 * Supplies the same segmentation steps for a QVRIPolyMesh, keeping the records in two attribute
 * layers beside the mesh. ListVertices creates the vertex layer and PrepareTriangleRecords the
 * triangle layer, and the attach methods use them without a null test, so those two calls must
 * come first. Regions, curvature, contour tracking and edge scoring receive the layers as raw
 * pointers. DetachRecords empties and releases both layers, after which they have to be created
 * again before any further attachment.
 */
#include "QVRTqmMeshSegmentationOperatorImpl_PolyMesh.h"

#include "QVRTqmContourTrackingOperator.h"
#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegionImpl_PolyMesh.h"
#include "QVRTqmMeshRegionsConnexity_PolyMesh.h"
#include "QVRTqmMeshSegmentationUtilities.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmPolyMeshTrianglePAttributeLayer.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmRegionAdjacencyGraph.h"

#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathVector.h"
#include "QVRPolyGeoUtil.h"
#include "QVRResult.h"

#include <new>

QVRTqmMeshSegmentationOperatorImpl_PolyMesh::QVRTqmMeshSegmentationOperatorImpl_PolyMesh(QVRIPolyMesh* mesh)
    : m_mesh(mesh) {
  if (!mesh) {
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  QVRMathBox box;
  mesh->GetBoundingBox(box);
  // These are counts of existing items, whereas TriangleBound returns the highest number:
  // triangles 1, 2 and 4 give a count of 3 and a bound of 4.
  Initialise(mesh->GetNbVertices(), mesh->GetNbTriangles(), box);
  // A failed allocation does not stop construction; it is recorded in the diagnostic, and
  // CheckTriangleAccess tests the pointer again later.
  m_geoUtil.reset(new (std::nothrow) QVRPolyGeoUtil(mesh));
  if (!m_geoUtil) SetDiag(QVRDylDiag_OperatorNotCreated);
}

QVRTqmMeshSegmentationOperatorImpl_PolyMesh::~QVRTqmMeshSegmentationOperatorImpl_PolyMesh() {
  // Runs while m_mesh is still set, because DetachRecords dereferences it. The mesh itself is not
  // deleted here.
  Clear();
  m_geoUtil.reset();
  m_mesh = nullptr;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_PolyMesh::ListVertices(std::vector<int>& vertices, int& bound) {
  // Each call installs a new layer, so elements attached through an earlier one can no longer be
  // found through m_vertexLayer.
  m_vertexLayer = QVRRefHolder<QVRTqmPolyMeshVertexPAttributeLayer>::Adopt(QVRCreatePolyMeshVertexPAttributeLayer(*m_mesh));
  if (!m_vertexLayer) return QVRDylDiag_NoMemory;
  QVRIPolySurfaceIterator* raw = nullptr;
  // On this failure the output list is untouched, but the new vertex layer stays in place.
  if (m_mesh->GetVertexIterator(raw) != QVR_S_OK || !raw) return QVRDylDiag_NoMemory;
  // The holder takes charge of the raw iterator, so no exit path below needs to release it by
  // hand.
  QVRTqmRefHolder<QVRIPolySurfaceIterator> iterator = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(raw);
  vertices.reserve(m_mesh->GetNbVertices());
  for (iterator->Begin(); !iterator->End(); iterator->Next()) vertices.push_back(iterator->Get());
  bound = m_mesh->GetMaxVertexNumber();
  return QVRDylDiag_OK;
}

void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::AttachVertex(int v, QVRTqmMeshClusterElement* element) {
  m_vertexLayer->SetVertexAttribute(v, element, 0);
}

// Tests each listed vertex against the mesh, so a vertex left out of the list is not marked.
// Vertices without an attached element are skipped.
void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::MarkOpenVertices(const std::vector<int>& vertices) {
  for (int v : vertices)
    if (m_mesh->IsBoundaryVertex(v))
      if (QVRTqmMeshClusterElement* element = ElementOf(v)) element->SetOpenVertex();
}

// The vertex layer exists only after ListVertices has succeeded, so calling this earlier reports
// NoMemory just as a failed allocation does.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_PolyMesh::CheckTriangleAccess() const {
  return (m_geoUtil && m_vertexLayer) ? QVRDylDiag_OK : QVRDylDiag_NoMemory;
}

// This is the highest number, not a count, so a loop up to it has to filter the gaps with
// IsTriangle.
int QVRTqmMeshSegmentationOperatorImpl_PolyMesh::TriangleBound() const { return m_mesh->GetMaxTriangleNumber(); }

bool QVRTqmMeshSegmentationOperatorImpl_PolyMesh::IsTriangle(int t) const { return m_mesh->IsATriangle(t); }

bool QVRTqmMeshSegmentationOperatorImpl_PolyMesh::TriangleNeighbours(int t, int v[3], int n[3]) const {
  return m_mesh->GetTriangleNeighbours(t, v, n);
}

void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::UnitNormal(int t, double n[3]) const {
  QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(*m_mesh, t, n, 1);
}

void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::VertexPosition(int v, double p[3]) const {
  QVRMathPoint point;
  m_mesh->GetVertexPosition(v, point);
  p[0] = point.x(), p[1] = point.y(), p[2] = point.z();
}

// The last argument 0 asks for the normal at its raw length, where UnitNormal passes 1. That
// length is twice the area: perpendicular sides of 2 and 5 give 10, hence an area of 5.
double QVRTqmMeshSegmentationOperatorImpl_PolyMesh::TriangleArea(int t) const {
  double n[3];
  QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(*m_mesh, t, n, 0);
  return 0.5 * QVRMathVector(n).Norm();
}

void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::EdgeTriangles(int a, int b, int& t1, int& t2) const {
  // Preset to 0, which is no valid triangle number, so an output the mesh does not fill reads as
  // no triangle.
  t1 = t2 = 0;
  m_mesh->GetTrianglesAroundEdge(a, b, t1, t2);
}

// Unlike ListVertices, this keeps an existing layer, so a repeated call does not lose records
// already attached.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_PolyMesh::PrepareTriangleRecords() {
  if (!m_triangleLayer)
    m_triangleLayer =
        QVRRefHolder<QVRTqmPolyMeshTrianglePAttributeLayer>::Adopt(QVRCreatePolyMeshTrianglePAttributeLayer(*m_mesh));
  return m_triangleLayer ? QVRDylDiag_OK : QVRDylDiag_NoMemory;
}

void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::AttachTriangle(int t, QVRTqmMeshTriangleAttribute* record) {
  m_triangleLayer->SetTriangleAttribute(t, record, 1);
}

// The layers are passed as they stand at the time of the call; a region created before
// PrepareTriangleRecords would get a null triangle layer.
QVRTqmMeshRegionImpl* QVRTqmMeshSegmentationOperatorImpl_PolyMesh::NewRegion(unsigned int label) {
  return new (std::nothrow) QVRTqmMeshRegionImpl_PolyMesh(m_mesh, m_vertexLayer.Get(), m_triangleLayer.Get(), label);
}

QVRTqmCurvatureOperator* QVRTqmMeshSegmentationOperatorImpl_PolyMesh::NewCurvatureOperator() {
  return QVRTqmCreateCurvatureOperator(m_mesh, m_vertexLayer.Get(), m_oldCurvature);
}

QVRTqmRegionAdjacencyGraph* QVRTqmMeshSegmentationOperatorImpl_PolyMesh::NewGraph(const QVRRawCollPV& regions,
                                                                                  double minRegionArea,
                                                                                  double sharpAngle) {
  return QVRTqmCreateRegionAdjacencyGraph(m_mesh, regions, minRegionArea, sharpAngle);
}

QVRTqmContourTrackingOperator* QVRTqmMeshSegmentationOperatorImpl_PolyMesh::NewContourTracking(
    QVRRawCollPV* regions, QVRListPtrQVRTqmMeshEdge* boundaryEdges) {
  return QVRTqmCreateContourTrackingOperator(m_mesh, m_vertexLayer.Get(), m_triangleLayer.Get(), regions, boundaryEdges);
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_PolyMesh::ScoreEdge(QVRTqmMeshEdge* edge) {
  return edge->ComputeScore(m_mesh, m_vertexLayer.Get());
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_PolyMesh::BorderLoops(std::vector<QVRTqmBorderLoop>& loops) {
  return QVRTqmBorderLoops::Read(m_mesh, loops);
}

QVRTqmMeshRegionsConnexity* QVRTqmMeshSegmentationOperatorImpl_PolyMesh::NewConnexity(QVRRawCollPV* boundaries,
                                                                                      QVRRawCollPV* vertices,
                                                                                      QVRDylDiag& runDiag) {
  auto* connexity = new (std::nothrow) QVRTqmMeshRegionsConnexity_PolyMesh(m_mesh, m_finalRegions, boundaries, vertices);
  // Run is reached only if the allocation succeeded; otherwise runDiag keeps the caller's value. A
  // failed Run still hands back the object, so its diagnostic must be read as well.
  if (connexity) runDiag = connexity->Run();
  return connexity;
}

// Loops run to the highest numbers, so gaps are filtered with IsATriangle and IsAVertex. Either
// layer may be null if segmentation stopped before creating it, hence the tests.
void QVRTqmMeshSegmentationOperatorImpl_PolyMesh::DetachRecords() {
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t)
    if (m_triangleLayer && m_mesh->IsATriangle(t)) m_triangleLayer->SetTriangleAttribute(t, nullptr, 0);
  for (int v = 1; v <= m_mesh->GetMaxVertexNumber(); ++v)
    if (m_vertexLayer && m_mesh->IsAVertex(v)) m_vertexLayer->SetVertexAttribute(v, nullptr, 0);
  // Released only after the loops have cleared the entries through them. From here
  // CheckTriangleAccess fails until ListVertices builds a new vertex layer.
  m_triangleLayer.Reset();
  m_vertexLayer.Reset();
}

// Null means a missing mesh or a failed allocation. A non-null operator can still carry an error
// diagnostic from its constructor.
QVRTqmMeshSegmentationOperator* QVRTqmCreateMeshSegmentationOperator(QVRIPolyMesh* mesh) {
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRTqmMeshSegmentationOperatorImpl_PolyMesh(mesh);
}

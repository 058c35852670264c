/*
 * Supplies the mesh-specific steps of segmentation for a QVRFyrPolygon, while the sequence that
 * calls them belongs to the base class. Records travel on the polygon itself: AttachVertex and
 * AttachTriangle hang them on it as attributes, MarkOpenVertices reads them back, and
 * DetachRecords takes them off again. The constructor opens a session on the polygon and the
 * destructor closes it, so the calls in between rely on m_polygon being non-null. MakeSubPolygons
 * gives the final regions their own polygons, whose removal falls to the destructor as long as no
 * connexity object exists.
 */
#include "QVRTqmMeshSegmentationOperatorImpl_FyrPoly.h"

#include "QVRTqmContourTrackingOperator.h"
#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegionImpl_FyrPoly.h"
#include "QVRTqmMeshRegionsConnexity_FyrPoly.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmRegionAdjacencyGraph.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"

#include <memory>
#include <new>

QVRTqmMeshSegmentationOperatorImpl_FyrPoly::QVRTqmMeshSegmentationOperatorImpl_FyrPoly(QVRFyrPolygon* polygon)
    : m_polygon(polygon) {
  // A null polygon leaves the object constructed but without session or sizes; HasMesh then
  // returns false and the diagnostic tells why.
  if (!polygon) {
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  // Opened before the counts and the bounding box are read, and balanced by EndSession in the
  // destructor.
  polygon->BeginSession();
  Initialise(polygon->GetNbVertices(), polygon->GetNbTriangles(true), polygon->GetBoundingBox());
}

QVRTqmMeshSegmentationOperatorImpl_FyrPoly::~QVRTqmMeshSegmentationOperatorImpl_FyrPoly() {
  // Sub-polygons that no connexity took are removed here.
  if (!m_connexity)
    for (void* p : m_finalRegions.Vector()) {
      // The collection stores untyped pointers, so this cast holds only if they were stored as
      // QVRTqmMeshRegionImpl*, the type NewRegion returns.
      auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
      QVRFyrPolygon* sub = region ? region->GetSubPolygon() : nullptr;
      // The factory is asked of the sub-polygon itself; a region without a sub-polygon, or a
      // sub-polygon without a factory, skips the removal.
      if (QVRGeoFactory* factory = sub ? sub->GetFactory(1, 8) : nullptr) factory->Remove(sub, 0);
      // Cleared so that the region does not keep a pointer to a removed sub-polygon when Clear
      // runs next.
      if (region) region->SetSubPolygon(nullptr);
    }
  // Called here, with the polygon set and the session still open, because virtual calls made from
  // the base destructor would no longer reach this class's overrides.
  Clear();
  if (m_polygon) m_polygon->EndSession();
  m_polygon = nullptr;
}

// The list holds the vertex numbers in use, while bound is the highest number. The two differ when
// numbering has gaps: vertices 1, 2 and 5 give three entries and a bound of 5, so arrays indexed
// by vertex number must be sized from bound.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_FyrPoly::ListVertices(std::vector<int>& vertices, int& bound) {
  int count = 0;
  int* numbers = nullptr;
  m_polygon->GetVertices(count, numbers);
  // Takes over the array before the copy, so it is freed with delete[] even if assign throws.
  std::unique_ptr<int[]> owned(numbers);
  vertices.assign(numbers, numbers + count);
  bound = m_polygon->GetMaxVertexNumber();
  return QVRDylDiag_OK;
}

void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::AttachVertex(int v, QVRTqmMeshClusterElement* element) {
  m_polygon->SetVertexAttribute(v, element);
}

// Open vertices come from the polygon's free edges, so the vertex list is ignored. Elements must
// already be attached, since a vertex without an attribute, or with one of another type, is
// skipped.
void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::MarkOpenVertices(const std::vector<int>&) {
  int count = 0;
  int* pairs = nullptr;
  if (!m_polygon->GetFreeEdges(count, pairs)) return;
  std::unique_ptr<int[]> owned(pairs);
  // The array is flat, with two vertex numbers per edge: 3 edges fill indexes 0 to 5. A vertex
  // shared by two free edges is simply marked twice.
  for (int i = 0; i < 2 * count; ++i)
    if (QVRFyrAttribute* attribute = m_polygon->GetVertexAttribute(pairs[i]))
      if (auto* element = dynamic_cast<QVRTqmMeshClusterElement*>(attribute)) element->SetOpenVertex();
}

int QVRTqmMeshSegmentationOperatorImpl_FyrPoly::TriangleBound() const { return m_polygon->GetNbTriangles(true); }

bool QVRTqmMeshSegmentationOperatorImpl_FyrPoly::IsTriangle(int t) const { return m_polygon->IsATriangle(t); }

bool QVRTqmMeshSegmentationOperatorImpl_FyrPoly::TriangleNeighbours(int t, int v[3], int n[3]) const {
  return m_polygon->GetTriangleNeighbours(t, v, n);
}

void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::UnitNormal(int t, double n[3]) const {
  QVRMathVector normal;
  m_polygon->GetTriangleNormal(t, normal, true);
  normal.GetCoord(n);
}

void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::VertexPosition(int v, double p[3]) const {
  QVRMathPoint point;
  m_polygon->GetVertexCoordinates(v, point);
  p[0] = point.x(), p[1] = point.y(), p[2] = point.z();
}

// The normal is requested without normalisation, so its length is twice the area. A right triangle
// with legs 3 and 4 has a normal of length 12 and an area of 6.
double QVRTqmMeshSegmentationOperatorImpl_FyrPoly::TriangleArea(int t) const {
  QVRMathVector normal;
  m_polygon->GetTriangleNormal(t, normal, false);
  return 0.5 * normal.Norm();
}

void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::EdgeTriangles(int a, int b, int& t1, int& t2) const {
  // Triangles are numbered from 1, so 0 stands for no triangle if the call leaves an output unset.
  t1 = t2 = 0;
  m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
}

int QVRTqmMeshSegmentationOperatorImpl_FyrPoly::BoundaryIndex(int v) const { return m_polygon->GetPointOfVertex(v); }

void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::AttachTriangle(int t, QVRTqmMeshTriangleAttribute* record) {
  m_polygon->SetTriangleAttribute(t, record);
}

// Returns null when the allocation fails, so the result has to be tested before use.
QVRTqmMeshRegionImpl* QVRTqmMeshSegmentationOperatorImpl_FyrPoly::NewRegion(unsigned int label) {
  return new (std::nothrow) QVRTqmMeshRegionImpl_FyrPoly(m_polygon, label);
}

QVRTqmCurvatureOperator* QVRTqmMeshSegmentationOperatorImpl_FyrPoly::NewCurvatureOperator() {
  return QVRTqmCreateCurvatureOperator(m_polygon, m_oldCurvature);
}

QVRTqmRegionAdjacencyGraph* QVRTqmMeshSegmentationOperatorImpl_FyrPoly::NewGraph(const QVRRawCollPV& regions,
                                                                                 double minRegionArea,
                                                                                 double sharpAngle) {
  return QVRTqmCreateRegionAdjacencyGraph(m_polygon, regions, minRegionArea, sharpAngle);
}

QVRTqmContourTrackingOperator* QVRTqmMeshSegmentationOperatorImpl_FyrPoly::NewContourTracking(
    QVRRawCollPV* regions, QVRListPtrQVRTqmMeshEdge* boundaryEdges) {
  return QVRTqmCreateContourTrackingOperator(m_polygon, regions, boundaryEdges);
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_FyrPoly::ScoreEdge(QVRTqmMeshEdge* edge) {
  return edge->ComputeScore(m_polygon);
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_FyrPoly::BorderLoops(std::vector<QVRTqmBorderLoop>& loops) {
  return QVRTqmBorderLoops::Read(m_polygon, loops);
}

// Stops at the first failure. Regions handled before it keep their sub-polygons, which the
// destructor can still find through GetSubPolygon.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl_FyrPoly::MakeSubPolygons() {
  for (void* p : m_finalRegions.Vector()) {
    auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
    QVRRawCollint* triangles = nullptr;
    if (!region || !region->GetAllTriangles(triangles) || !triangles) return QVRDylDiag_OperationFailed;
    QVRFyrPolygon* sub = m_polygon->CreateSubPolygon(triangles->Size(), triangles->Data());
    if (!sub) {
      QVRTqmSegmentationAlwaysOut() << "@@@@@@@@@@ Erreur: impossible de créer le FyrPolygon associé à la région #"
                                    << region->GetLabel() << "\n";
      return QVRDylDiag_NoMemory;
    }
    region->SetSubPolygon(sub);
  }
  return QVRDylDiag_OK;
}

// A null result means the allocation failed, and runDiag is then left as the caller set it. If Run
// fails the object is still returned, so both the pointer and runDiag need checking.
QVRTqmMeshRegionsConnexity* QVRTqmMeshSegmentationOperatorImpl_FyrPoly::NewConnexity(QVRRawCollPV* boundaries,
                                                                                     QVRRawCollPV* vertices,
                                                                                     QVRDylDiag& runDiag) {
  auto* connexity = new (std::nothrow) QVRTqmMeshRegionsConnexity_FyrPoly(m_polygon, m_finalRegions, boundaries, vertices);
  if (connexity) runDiag = connexity->Run();
  return connexity;
}

// Both numberings start at 1 and include their upper bound. The vertex loop runs to the highest
// number, not the count, so that vertices after a gap are reached too.
void QVRTqmMeshSegmentationOperatorImpl_FyrPoly::DetachRecords() {
  for (int t = 1; t <= m_polygon->GetNbTriangles(true); ++t) m_polygon->SetTriangleAttribute(t, nullptr);
  for (int v = 1; v <= m_polygon->GetMaxVertexNumber(); ++v) m_polygon->SetVertexAttribute(v, nullptr);
}

QVRTqmMeshSegmentationOperator* QVRTqmCreateMeshSegmentationOperator(QVRFyrPolygon* polygon) {
  if (!polygon) return nullptr;
  return new (std::nothrow) QVRTqmMeshSegmentationOperatorImpl_FyrPoly(polygon);
}

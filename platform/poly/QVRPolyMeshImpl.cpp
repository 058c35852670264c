/*
 * Implements the mesh interface as a thin layer over a QVRPolyMeshStore held by shared_ptr. Most
 * methods forward to the store, and those that read an element first test that its number is live.
 * Iterators and layers are built on the same store, so they work on this mesh's data and not on a
 * snapshot made here. The reference count rules the life of this object only; the store lives as
 * long as some shared_ptr holds it.
 */
#include "QVRPolyMeshImpl.h"

#include "QVRPolyMeshStore.h"
#include "QVRResult.h"

#include <array>
#include <vector>

QVRIPolyMesh* QVRPolyMeshImpl::New(int, int, int) {
  // The count starts at 1, so the caller owes one Release and no AddRef.
  return new QVRPolyMeshImpl(std::make_shared<QVRPolyMeshStore>());
}

QVRPolyMeshImpl::QVRPolyMeshImpl(std::shared_ptr<QVRPolyMeshStore> store) : m_store(std::move(store)) {}

QVRPolyMeshImpl::~QVRPolyMeshImpl() = default;

long QVRPolyMeshImpl::AddRef() { return ++m_refs; }

long QVRPolyMeshImpl::Release() {
  // The result is kept in a local because m_refs no longer exists after the delete. The atomic
  // decrement lets just one caller see the count reach 0.
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

int QVRPolyMeshImpl::GetNbTriangles() const { return m_store->LiveTriangles(); }
int QVRPolyMeshImpl::GetNbVertices() const { return m_store->LivePoints(); }
int QVRPolyMeshImpl::GetFirstVertexNumber() const { return m_store->FirstPoint(); }
int QVRPolyMeshImpl::GetLastVertexNumber() const { return m_store->LastPoint(); }
int QVRPolyMeshImpl::GetMaxVertexNumber() const { return m_store->PointBound(); }
int QVRPolyMeshImpl::GetMaxTriangleNumber() const { return m_store->TriangleBound(); }
bool QVRPolyMeshImpl::IsATriangle(int t) const { return m_store->IsTriangle(t); }
bool QVRPolyMeshImpl::IsAVertex(int v) const { return m_store->IsPoint(v); }

bool QVRPolyMeshImpl::GetVertexPosition(int v, QVRMathPoint& p) const {
  // A dead or out-of-range number leaves p as it was.
  if (!m_store->IsPoint(v)) return false;
  p = m_store->Position(v);
  return true;
}

bool QVRPolyMeshImpl::SetVertexPosition(int v, const QVRMathPoint& p) { return m_store->SetPosition(v, p); }

bool QVRPolyMeshImpl::GetTriangle(int t, int v[3]) const {
  if (!m_store->IsTriangle(t)) return false;
  for (int i = 0; i < 3; ++i) v[i] = m_store->Corners(t)[i];
  return true;
}

bool QVRPolyMeshImpl::GetTriangleVertices(int t, int v[3]) const { return GetTriangle(t, v); }

bool QVRPolyMeshImpl::GetTrianglePositions(int t, QVRMathPoint& p0, QVRMathPoint& p1, QVRMathPoint& p2) const {
  if (!m_store->IsTriangle(t)) return false;
  const std::array<int, 3>& c = m_store->Corners(t);
  p0 = m_store->Position(c[0]);
  p1 = m_store->Position(c[1]);
  p2 = m_store->Position(c[2]);
  return true;
}

int QVRPolyMeshImpl::AddVertex(const QVRMathPoint& p) { return m_store->AddPoint(p); }

int QVRPolyMeshImpl::AddTriangle(int a, int b, int c) { return m_store->AddTriangle(a, b, c); }

bool QVRPolyMeshImpl::RemoveTriangle(int t, int removeOrphans) {
  if (!m_store->IsTriangle(t)) return false;
  // Copied while the triangle is still live, since the orphan test below needs its corners after
  // the removal.
  std::array<int, 3> corners = m_store->Corners(t);
  m_store->RemoveTriangle(t);
  // Only the value 1 asks for this; 0 or 2, for example, leaves the corner points in place.
  if (removeOrphans == 1) m_store->RemoveUnusedPoints(corners);
  return true;
}

void QVRPolyMeshImpl::Compact() { m_store->Compact(); }

bool QVRPolyMeshImpl::FlipEdge(int a, int b) { return m_store->FlipEdge(a, b); }

bool QVRPolyMeshImpl::ModifyTriangle(int t, int a, int b, int c) { return m_store->SetTriangle(t, a, b, c); }

bool QVRPolyMeshImpl::RemoveVertex(int v) { return m_store->RemovePoint(v); }

// Moves every triangle of `merged` onto `kept`, then removes `merged`. With kept 4 and merged 7,
// triangle (7, 2, 3) becomes (4, 2, 3), while (4, 7, 3) would become (4, 4, 3) and is removed.
bool QVRPolyMeshImpl::MergeVertices(int kept, int merged) {
  if (kept == merged || !m_store->IsPoint(kept) || !m_store->IsPoint(merged)) return false;
  const std::vector<int> fan = m_store->Fan(merged).ToVector();  // a copy: the edits change the fan
  for (int t : fan) {
    std::array<int, 3> c = m_store->Corners(t);
    for (int& v : c)
      if (v == merged) v = kept;
    // More than one corner equal to `kept` means the triangle had both vertices and collapses to a
    // line.
    if ((c[0] == kept) + (c[1] == kept) + (c[2] == kept) > 1)
      m_store->RemoveTriangle(t);
    else
      m_store->SetTriangle(t, c[0], c[1], c[2]);
  }
  // Comes last, when the loop has taken the fan's triangles off `merged`.
  return m_store->RemovePoint(merged);
}

void QVRPolyMeshImpl::Reserve(int points, int triangles) { m_store->Reserve(points, triangles); }

bool QVRPolyMeshImpl::Append(const std::vector<QVRMathPoint>& points,
                             const std::vector<std::array<int, 3>>& triangles) {
  return m_store->Append(points, triangles);
}

bool QVRPolyMeshImpl::GetTrianglesAroundVertex(int v, QVRRawCollint& triangles) const {
  // Emptied before the test, so a false result comes with an empty list and not with old content.
  triangles.RemoveAll();
  if (!m_store->IsPoint(v)) return false;
  const QVRPolyMeshStore::FanList& fan = m_store->Fan(v);
  triangles.Vector().assign(fan.begin(), fan.end());
  return true;
}

// Only the sides through v count: when v is corner 0, sides 0 and 2 are tested and side 1,
// opposite v, is ignored even if it is free. A vertex without triangles gives false.
bool QVRPolyMeshImpl::IsBoundaryVertex(int v) const {
  if (!m_store->IsPoint(v)) return false;
  for (int t : m_store->Fan(v)) {
    const std::array<int, 3>& c = m_store->Corners(t);
    for (int s = 0; s < 3; ++s)
      if ((c[s] == v || c[(s + 1) % 3] == v) && m_store->IsFreeSide(t, s)) return true;
  }
  return false;
}

bool QVRPolyMeshImpl::GetTrianglesAroundEdge(int a, int b, int& t1, int& t2) const {
  // One triangle is enough for true, so a caller that needs both sides of the edge must also test
  // t1 and t2 for 0.
  return m_store->CountOnEdge(a, b, t1, t2) > 0;
}

bool QVRPolyMeshImpl::GetAdjacentTriangles(int t, int n[3]) const {
  if (!m_store->IsTriangle(t)) return false;
  for (int s = 0; s < 3; ++s) n[s] = m_store->Across(t, s);
  return true;
}

bool QVRPolyMeshImpl::GetTriangleNeighbours(int t, int v[3], int n[3]) const {
  // The corners are read first; a number that is not a live triangle stops there and leaves n
  // untouched.
  return GetTriangle(t, v) && GetAdjacentTriangles(t, n);
}

bool QVRPolyMeshImpl::GetVertexNeighbours(int v, QVRRawCollint& vertices) const {
  vertices.RemoveAll();
  if (!m_store->IsPoint(v)) return false;
  m_store->Neighbours(v, vertices.Vector());
  return true;
}

bool QVRPolyMeshImpl::GetBoundingBox(QVRMathBox& box) const {
  const QVRMathBox& b = m_store->BoundingBox();
  // An empty box gives false and leaves the caller's box as it was.
  if (b.IsEmpty()) return false;
  box = b;
  return true;
}

long QVRPolyMeshImpl::GetTriangleIterator(QVRIPolySurfaceIterator*& iterator) {
  iterator = new QVRIPolySurfaceIterator(m_store, QVRIPolySurfaceIterator::Kind::Triangles);
  return QVR_S_OK;
}

long QVRPolyMeshImpl::GetVertexIterator(QVRIPolySurfaceIterator*& iterator) {
  iterator = new QVRIPolySurfaceIterator(m_store, QVRIPolySurfaceIterator::Kind::Vertices);
  return QVR_S_OK;
}

long QVRPolyMeshImpl::GetVertexNormalLayer(QVRIPolySurfaceVertexNormalLayer*& layer) {
  // Each call makes a new object and hands it to the caller, who must let it go;
  // QVRPolyMeshCopyOper does so by adopting it in a QVRRefHolder.
  layer = new QVRIPolySurfaceVertexNormalLayer(m_store);
  return QVR_S_OK;
}

long QVRPolyMeshImpl::GetVertexPositionLayer(QVRIPolySurfaceVertexPositionLayer*& layer) {
  layer = new QVRIPolySurfaceVertexPositionLayer(m_store);
  return QVR_S_OK;
}

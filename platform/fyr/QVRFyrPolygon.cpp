/*
 * Keeps the numbering, attachment and array-export side of a triangle mesh whose points, corners
 * and adjacency live in a shared QVRPolyMeshStore. Queries test a number against the store before
 * reading it, and edits go through the store, with a debug line when a request is refused. Numbers
 * start at 1 and stay put when elements are removed, so loops run to the store's bounds and skip
 * dead numbers until Compact renumbers the survivors. The two attachment vectors sit outside the
 * store and are indexed by number - 1, so removal and compaction here must keep them in step with
 * it.
 */
#include "QVRFyrPolygon.h"

#include "QVRPWXOutput.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyMeshStore.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Only reports; the calling method still has to return its own failure value.
void Refused(const char* operation, const std::string& why) {
  QVRPWXOutput::GetOut() << "QVRFyrPolygon::" << operation << ": " << why << "\n";
}

std::string Num(int n) { return std::to_string(n); }

}  // namespace

QVRFyrPolygon::QVRFyrPolygon(QVRGeoFactory* factory)
    : QVRFyrCell(factory), m_store(std::make_shared<QVRPolyMeshStore>()) {}

QVRFyrPolygon::~QVRFyrPolygon() = default;

// A weak link lets its holder notice that the store is gone without keeping it alive.
std::weak_ptr<const QVRPolyMeshStore> QVRFyrPolygon::GetStoreLink() const { return m_store; }

void QVRFyrPolygon::EndSession() {
  // Testing before the decrement keeps the counter from going negative, which would make
  // IsInSession answer false after a later BeginSession.
  if (m_sessions == 0) {
    Refused("EndSession", "no session is open");
    return;
  }
  --m_sessions;
}

void QVRFyrPolygon::Refresh() { m_store->Refresh(); }

// The argument is ignored. The flag is separate from the store's caches: Unprepare clears the flag
// and leaves the caches alone.
void QVRFyrPolygon::Prepare(int) {
  Refresh();
  m_prepared = true;
}

// Takes one of three paths: no gap, dead numbers only at the end, or gaps in between. Only the
// last one has to move attachments to new positions.
void QVRFyrPolygon::Compact() {
  const int points = m_store->PointBound(), triangleBound = m_store->TriangleBound();
  if (m_store->LivePoints() == points && m_store->LiveTriangles() == triangleBound) {
    // Nothing to remove: every number stays, the attachments only fit the bounds.
    m_vertexAttributes.resize(points, nullptr);
    // The vectors grow on set and may be shorter than the bounds, so resizing pads them with null.
    m_triangleAttributes.resize(triangleBound, nullptr);
    return;
  }
  if (m_store->DeadOnlyAtTheEnd()) {
    // Every survivor keeps its number: the attachments are cut with the numbering.
    m_vertexAttributes.resize(m_store->LivePoints(), nullptr);
    m_triangleAttributes.resize(m_store->LiveTriangles(), nullptr);
    // The live counts have to be read for the two cuts above while they still describe the old
    // numbering's survivors.
    m_store->Compact();
    return;
  }
  // Survivors keep their order, so an attachment moves to its element's rank among the live ones.
  std::vector<QVRFyrAttribute*> vertices, triangles;
  // With points 1, 2 and 4 live and 3 removed, attachments A, B, null, D become A, B, D, and point
  // 4 becomes point 3.
  vertices.reserve(m_store->LivePoints());
  triangles.reserve(m_store->LiveTriangles());
  for (int p = 1; p <= m_store->PointBound(); ++p)
    if (m_store->IsPoint(p)) vertices.push_back(p <= static_cast<int>(m_vertexAttributes.size()) ? m_vertexAttributes[p - 1] : nullptr);
  for (int t = 1; t <= m_store->TriangleBound(); ++t)
    if (m_store->IsTriangle(t))
      triangles.push_back(t <= static_cast<int>(m_triangleAttributes.size()) ? m_triangleAttributes[t - 1] : nullptr);
  // Compaction must follow both gathering loops, since they test liveness and read attachments
  // under the old numbers. The new vectors are swapped in afterwards.
  m_store->Compact();
  m_vertexAttributes.swap(vertices);
  m_triangleAttributes.swap(triangles);
}

int QVRFyrPolygon::GetNbTriangles(bool bound) const {
  return bound ? m_store->TriangleBound() : m_store->LiveTriangles();
}

// Counts points used by a live triangle, so it can be lower than GetNbPoints(false) when some
// points stand alone.
int QVRFyrPolygon::GetNbVertices() const { return m_store->UsedPoints(); }

int QVRFyrPolygon::GetMaxVertexNumber() const { return m_store->PointBound(); }

int QVRFyrPolygon::GetNbPoints(bool bound) const { return bound ? m_store->PointBound() : m_store->LivePoints(); }

bool QVRFyrPolygon::HasTriangles() const { return m_store->LiveTriangles() > 0; }

bool QVRFyrPolygon::IsATriangle(int t) const { return m_store->IsTriangle(t); }

bool QVRFyrPolygon::IsAVertex(int v) const { return m_store->IsUsedPoint(v); }

// Nothing checks the room in `out`; the caller sizes it with GetNbVertices(), which counts by the
// same used-point rule.
int QVRFyrPolygon::GetVertices(int* out) const {
  int n = 0;
  for (int v = 1; v <= m_store->PointBound(); ++v)
    if (m_store->IsUsedPoint(v)) out[n++] = v;
  return n;
}

bool QVRFyrPolygon::GetVertices(int& count, int*& vertices) const {
  count = GetNbVertices();
  vertices = nullptr;
  if (count == 0) return false;
  vertices = new int[count];
  GetVertices(vertices);
  return true;
}

// Tests for a live point, not a used one: a point without a triangle still maps to itself although
// IsAVertex answers false for it.
int QVRFyrPolygon::GetVertexOfPoint(int p) const { return m_store->IsPoint(p) ? p : 0; }

int QVRFyrPolygon::GetPointOfVertex(int v) const { return m_store->IsPoint(v) ? v : 0; }

// A dead number does not stop the loop, so the remaining entries are still filled in.
bool QVRFyrPolygon::GetPointsOfVertices(int n, const int* vertices, int* points) const {
  bool all = true;
  for (int i = 0; i < n; ++i) {
    points[i] = GetPointOfVertex(vertices[i]);
    all = all && points[i] != 0;
  }
  return all;
}

bool QVRFyrPolygon::GetPointsOfVertices(int n, const int* vertices, QVRMathPoint* positions) const {
  bool all = true;
  // The call stands left of && so that it still runs once `all` is false; swapped, the positions
  // after the first dead number would be skipped.
  for (int i = 0; i < n; ++i) all = GetVertexCoordinates(vertices[i], positions[i]) && all;
  return all;
}

bool QVRFyrPolygon::GetVertexCoordinates(int v, double xyz[3]) const {
  if (!m_store->IsPoint(v)) return false;
  m_store->Position(v).GetCoord(xyz);
  return true;
}

bool QVRFyrPolygon::GetVertexCoordinates(int v, QVRMathPoint& p) const {
  if (!m_store->IsPoint(v)) return false;
  p = m_store->Position(v);
  return true;
}

bool QVRFyrPolygon::GetVertexCoordinatesFloat(int v, float xyz[3]) const {
  if (!m_store->IsPoint(v)) return false;
  for (int i = 0; i < 3; ++i) xyz[i] = static_cast<float>(m_store->Position(v)[i]);
  return true;
}

bool QVRFyrPolygon::GetVerticesCoordinates(int n, const int* vertices, double* xyz) const {
  bool all = true;
  // Entry i always goes to xyz + 3 * i, so a dead number leaves a gap in place and does not shift
  // later triples.
  for (int i = 0; i < n; ++i) all = GetVertexCoordinates(vertices[i], xyz + 3 * i) && all;
  return all;
}

bool QVRFyrPolygon::SetVertexCoordinates(int v, const double xyz[3]) { return SetVertexCoordinates(v, QVRMathPoint(xyz)); }

bool QVRFyrPolygon::SetVertexCoordinates(int v, const QVRMathPoint& p) {
  if (m_store->SetPosition(v, p)) return true;
  Refused("SetVertexCoordinates", "no point " + Num(v));
  return false;
}

bool QVRFyrPolygon::GetTriangle(int t, int v[3]) const {
  if (!m_store->IsTriangle(t)) {
    v[0] = v[1] = v[2] = 0;
    return false;
  }
  for (int i = 0; i < 3; ++i) v[i] = m_store->Corners(t)[i];
  return true;
}

bool QVRFyrPolygon::GetTriangle(int t, int v[3], bool& orientation) const {
  orientation = false;
  if (!GetTriangle(t, v)) return false;
  orientation = m_store->AgreesWithOrientation(t);
  return true;
}

bool QVRFyrPolygon::SetTriangle(int t, const int v[3]) {
  // The store gives one answer for a dead triangle and for a bad corner, hence a message that
  // covers both.
  if (m_store->SetTriangle(t, v[0], v[1], v[2])) return true;
  Refused("SetTriangle", "triangle " + Num(t) + " or one of the points " + Num(v[0]) + ", " + Num(v[1]) + ", " +
                             Num(v[2]) + " does not exist");
  return false;
}

bool QVRFyrPolygon::GetTriangleNormal(int t, QVRMathVector& n, bool normalise) const {
  return m_store->TriangleNormal(t, normalise, n);
}

// Compares corner numbers, not positions: three distinct points at the same place still pass.
bool QVRFyrPolygon::CheckTriangle228(int t) const {
  if (!m_store->IsTriangle(t)) return false;
  const std::array<int, 3>& c = m_store->Corners(t);
  return c[0] != c[1] && c[1] != c[2] && c[2] != c[0];
}

int QVRFyrPolygon::AddPoint(const double xyz[3]) { return m_store->AddPoint(QVRMathPoint(xyz)); }

int QVRFyrPolygon::AddPoint(const QVRMathPoint& p) { return m_store->AddPoint(p); }

int QVRFyrPolygon::AddFloatPoint(const float xyz[3]) { return m_store->AddPoint(QVRMathPoint(xyz[0], xyz[1], xyz[2])); }

int QVRFyrPolygon::AddTriangle(int a, int b, int c) {
  int t = m_store->AddTriangle(a, b, c);
  if (t == 0)
    Refused("AddTriangle", "one of the points " + Num(a) + ", " + Num(b) + ", " + Num(c) + " does not exist");
  return t;
}

bool QVRFyrPolygon::RemoveTriangle(int t) {
  // The range test separates a number never handed out, which is reported, from one already
  // removed, which the store refuses without a debug line.
  if (t < 1 || t > m_store->TriangleBound()) {
    Refused("RemoveTriangle", "no triangle number " + Num(t));
    return false;
  }
  DropTriangleAttribute(t);
  return m_store->RemoveTriangle(t);  // an already removed triangle: false, silently
}

bool QVRFyrPolygon::RemovePoint(int p) {
  if (p < 1 || p > m_store->PointBound()) {
    Refused("RemovePoint", "no point number " + Num(p));
    return false;
  }
  // Attachments are dropped before the store forgets the point and the triangles that use it.
  DropVertexAttributes(p);
  return m_store->RemovePoint(p);
}

bool QVRFyrPolygon::SetVertexAndTriangleArrays(int nPoints, const double* xyz, int nTriangles, const int* indices) {
  std::string why;
  if (m_store->Load(nPoints, xyz, nTriangles, indices, why)) return true;
  Refused("SetVertexAndTriangleArrays", why);
  return false;
}

bool QVRFyrPolygon::SetVertexAndTriangleArrays(int nPoints, const float* xyz, int nTriangles, const int* indices) {
  std::vector<double> wide;
  // Widens into a temporary that lives until the double overload returns. A null pointer is passed
  // on as null, so the checks stay in one place.
  if (xyz && nPoints > 0) wide.assign(xyz, xyz + 3 * static_cast<size_t>(nPoints));
  return SetVertexAndTriangleArrays(nPoints, xyz ? wide.data() : nullptr, nTriangles, indices);
}

// Builds the full set of four arrays and throws away the two number lists; the flag is ignored.
bool QVRFyrPolygon::GetVertexAndTriangleArrays(int& nPoints, double*& xyz, int& nTriangles, int*& indices,
                                               int) const {
  int* vertexData = nullptr;
  int* triangleData = nullptr;
  bool ok = GetMeshArrays(nPoints, xyz, vertexData, nTriangles, indices, triangleData);
  delete[] vertexData;
  delete[] triangleData;
  return ok;
}

// Writes the outputs only at the end, after the allocations and both loops, so an exception on the
// way leaves the caller's variables as they were.
bool QVRFyrPolygon::GetMeshArrays(int& nPoints, double*& xyz, int*& vertexData, int& nTriangles, int*& indices,
                                  int*& triangleData, bool, bool) const {
  const int np = m_store->LivePoints(), nt = m_store->LiveTriangles();
  // Held until all four exist, so that a failed allocation leaks nothing.
  std::unique_ptr<double[]> outXyz(np ? new double[3 * static_cast<size_t>(np)] : nullptr);
  std::unique_ptr<int[]> outPoints(np ? new int[np] : nullptr);
  std::unique_ptr<int[]> outIndices(nt ? new int[3 * static_cast<size_t>(nt)] : nullptr);
  std::unique_ptr<int[]> outTriangles(nt ? new int[nt] : nullptr);
  // Entry p - 1 holds the 0-based output position of point p, negative when it is dead. With
  // points 1, 2 and 4 live the ranks are 0, 1, negative, 2, so triangle (1, 2, 4) is written as 0,
  // 1, 2 and vertexData as 1, 2, 4.
  std::vector<int> rank = m_store->PointRanks();
  for (int p = 1; p <= m_store->PointBound(); ++p) {
    if (rank[p - 1] < 0) continue;
    m_store->Position(p).GetCoord(&outXyz[3 * rank[p - 1]]);
    outPoints[rank[p - 1]] = p;
  }
  int k = 0;
  for (int t = 1; t <= m_store->TriangleBound(); ++t) {
    if (!m_store->IsTriangle(t)) continue;
    // Corners are 1-based point numbers, so each loses 1 to index the ranks. This relies on a live
    // triangle having only live corners.
    for (int i = 0; i < 3; ++i) outIndices[3 * k + i] = rank[m_store->Corners(t)[i] - 1];
    outTriangles[k++] = t;
  }
  nPoints = np;
  nTriangles = nt;
  xyz = outXyz.release();
  vertexData = outPoints.release();
  indices = outIndices.release();
  triangleData = outTriangles.release();
  // Depends on points alone: a polygon with points and no triangle gives true with null triangle
  // arrays.
  return np > 0;
}

QVRMathBox QVRFyrPolygon::GetBoundingBox() const { return m_store->BoundingBox(); }

bool QVRFyrPolygon::GetPolyMesh(QVRIPolyMesh*& view, int) {
  // The view receives the shared store and not a copy of the mesh, which is why its edits show in
  // the polygon.
  view = new QVRPolyMeshImpl(m_store);
  return true;
}

void QVRFyrPolygon::GetCells257(QVRListPtrQVRFyrCell& cells) { cells.Append(this); }

bool QVRFyrPolygon::GetPointNumbers(int& count, int*& numbers) const {
  count = 0;
  numbers = nullptr;
  const int n = m_store->LivePoints();
  if (n == 0) return false;
  numbers = new int[n];
  int k = 0;
  for (int p = 1; p <= m_store->PointBound(); ++p)
    if (m_store->IsPoint(p)) numbers[k++] = p;
  count = n;
  return true;
}

// Walks live points in the same order as GetPointNumbers, so without an edit in between the triple
// at 3 * k belongs to numbers[k] there.
bool QVRFyrPolygon::GetPointCoordinates(int& count, double*& xyz) const {
  count = 0;
  xyz = nullptr;
  const int n = m_store->LivePoints();
  if (n == 0) return false;
  xyz = new double[3 * static_cast<size_t>(n)];
  int k = 0;
  for (int p = 1; p <= m_store->PointBound(); ++p)
    if (m_store->IsPoint(p)) m_store->Position(p).GetCoord(xyz + 3 * k++);
  count = n;
  return true;
}

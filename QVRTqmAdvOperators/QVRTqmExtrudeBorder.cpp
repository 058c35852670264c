#include "QVRTqmExtrudeBorder.h"

#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathPlane.h"

#include <cmath>
#include <memory>

namespace {

using QVRPointList = QVRRawColl<QVRMathPoint>;

// Bad input: one debug line and the failure code.
int Refuse(const char* why) {
  QVRTqmServicesAlwaysOut() << "QVRTqmExtrudeBorder::Run: " << why << "\n";
  return 1;
}

// Sum of d_i / |d_i . S| with S = d1 + d2, over the terms where |d_i . S| exceeds 0.001: for two
// unit directions at angle theta, their bisector of length 1 / cos(theta / 2); nearly opposite
// directions give the zero vector.
QVRMathVector MiterDirection(const QVRMathVector& d1, const QVRMathVector& d2) {
  const QVRMathVector s = d1 + d2;
  QVRMathVector miter;
  for (const QVRMathVector* d : {&d1, &d2}) {
    const double along = std::fabs(d->Dot(s));
    if (along > 0.001) miter += *d / along;
  }
  return miter;
}

// The triangle of the border edge a-b (0 when the edge has no triangle or two), and whether its
// corner order runs from a to b.
int BorderTriangle(QVRFyrPolygon* polygon, int a, int b, bool& runsForward) {
  int t1 = 0, t2 = 0;
  polygon->GetTrianglesAroundEdge(a, b, t1, t2);
  const int t = (t1 != 0 && t2 == 0) ? t1 : (t1 == 0 && t2 != 0) ? t2 : 0;
  runsForward = false;
  int c[3];
  if (t == 0 || !polygon->GetTriangle(t, c)) return 0;
  for (int k = 0; k < 3; ++k)
    if (c[k] == a && c[(k + 1) % 3] == b) runsForward = true;
  return t;
}

}  // namespace

QVRTqmExtrudeBorder::QVRTqmExtrudeBorder(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_polygon(polygon) {}

QVRTqmExtrudeBorder::~QVRTqmExtrudeBorder() {
  m_border.RemoveAll();
  m_newTriangles.RemoveAll();
  m_newVertices.RemoveAll();
  m_newBorder.RemoveAll();
  m_directions.RemoveAll();
}

void QVRTqmExtrudeBorder::SetBorder(QVRRawCollint const& loop) { m_border = loop; }

void QVRTqmExtrudeBorder::SetBorderAndDirections(QVRRawCollint const& loop,
                                                 QVRListValQVRMathVector const& displacements) {
  m_border = loop;
  m_directions = displacements;
}

void QVRTqmExtrudeBorder::SetHeight(double height) { m_height = height; }

void QVRTqmExtrudeBorder::SetPlane(QVRMathPlane const* plane, bool mode) {
  m_plane = plane;
  m_planeMode = mode;
}

void QVRTqmExtrudeBorder::GetNewBorder(QVRRawCollint& loop) const { loop = m_newBorder; }

void QVRTqmExtrudeBorder::GetNewTriangles(QVRRawCollint& triangles) const { triangles = m_newTriangles; }

bool QVRTqmExtrudeBorder::GetStatus() const { return m_twisted; }

int QVRTqmExtrudeBorder::Run() {
  if (m_status != 0) return m_status;
  m_twisted = false;
  if (int code = CheckInputs()) return m_status = code;
  QVRTqmPolygonSession session(m_polygon);
  int result = 0;
  if (m_directions.IsEmpty()) {
    if (m_height == 0.0) m_height = MeanEdgeLength();
    if (m_height == 0.0) return m_status = Refuse("no triangle edge around the border to take the height from");
    result = Extrude();
  } else {
    result = ExtrudeAlongDirections();
  }
  if (result != 0) return m_status = result;
  return m_status = UpdateNewBorder();
}

int QVRTqmExtrudeBorder::CheckInputs() const {
  if (!m_polygon) return Refuse("no polygon");
  const int n = m_border.Size();
  if (n < 4 || m_border[1] != m_border[n]) return Refuse("the border is not a closed loop of 3 vertices or more");
  for (int v : m_border.Vector())
    if (!m_polygon->IsAVertex(v)) return Refuse("a border entry is not a vertex of the polygon");
  if (!std::isfinite(m_height)) return Refuse("the height is not a finite number");
  if (m_directions.IsEmpty()) return 0;
  if (m_directions.Size() < n - 1) return Refuse("fewer displacements than border vertices");
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(m_directions[i][k])) return Refuse("a displacement is not finite");
  return 0;
}

// Mean length of the edges of the triangles around the border vertices; a triangle met from
// several border vertices counts each time.
double QVRTqmExtrudeBorder::MeanEdgeLength() const {
  double sum = 0.0;
  int count = 0;
  for (int i = 1; i < m_border.Size(); ++i) {
    QVRRawCollint around;
    m_polygon->GetTrianglesAroundVertex(m_border[i], around);
    for (int t : around.Vector()) {
      int c[3];
      if (!m_polygon->GetTriangle(t, c)) continue;
      QVRMathPoint p[3];
      for (int k = 0; k < 3; ++k) m_polygon->GetVertexCoordinates(c[k], p[k]);
      for (int k = 0; k < 3; ++k) sum += p[k].DistanceTo(p[(k + 1) % 3]);
      count += 3;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

// In the plane of the edge's triangle, perpendicular to the edge, away from the triangle, as long
// as the edge; the zero vector when a-b is not a border edge.
QVRMathVector QVRTqmExtrudeBorder::EdgeOutwardDirection(int a, int b) const {
  bool forward = false;
  const int t = BorderTriangle(m_polygon, a, b, forward);
  if (t == 0) return QVRMathVector();
  int c[3];
  m_polygon->GetTriangle(t, c);
  QVRMathPoint corner[3], pa, pb;
  for (int k = 0; k < 3; ++k) m_polygon->GetVertexCoordinates(c[k], corner[k]);
  m_polygon->GetVertexCoordinates(a, pa);
  m_polygon->GetVertexCoordinates(b, pb);
  const QVRMathPoint g = (corner[0] + corner[1] + corner[2]) / 3.0;
  QVRMathVector n = (g - pa).Cross(pb - g);
  n.Normalize();
  QVRMathVector e = pb - pa;
  const double length = e.Normalize();
  QVRMathVector d = n.Cross(e);
  d.Normalize();
  return d * length;
}

// Mean of the unit vectors from the vertex to its neighbours; zero without any.
QVRMathVector QVRTqmExtrudeBorder::InwardMeanDirection(int vertex) const {
  QVRRawCollint ring;
  int* starts = nullptr;
  m_polygon->GetNeighbourVertices(vertex, 1, ring, starts);
  std::unique_ptr<int[]> freeStarts(starts);
  QVRMathPoint p;
  m_polygon->GetVertexCoordinates(vertex, p);
  QVRMathVector mean;
  int count = 0;
  for (int k = 2; k <= ring.Size(); ++k) {
    QVRMathPoint q;
    m_polygon->GetVertexCoordinates(ring[k], q);
    QVRMathVector u = q - p;
    u.Normalize();
    mean += u;
    ++count;
  }
  return count > 0 ? mean / count : QVRMathVector();
}

int QVRTqmExtrudeBorder::Extrude() {
  m_newTriangles.RemoveAll();
  const int n = m_border.Size();
  const double h = std::fabs(m_height);
  QVRListValQVRMathVector directions;
  QVRPointList positions, newPositions;
  for (int i = 1; i < n; ++i) {
    QVRMathVector d = EdgeOutwardDirection(m_border[i], m_border[i + 1]);
    d.Normalize();
    directions.Append(d);
  }
  for (int i = 1; i <= n; ++i) {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(m_border[i], p);
    positions.Append(p);
  }
  // The loop is closed: its first and last entries share the miter of the last and first edges.
  newPositions.SetSize(n);
  newPositions[1] = positions[1] + MiterDirection(directions[n - 1], directions[1]) * h;
  for (int i = 2; i < n; ++i) newPositions[i] = positions[i] + MiterDirection(directions[i - 1], directions[i]) * h;
  newPositions[n] = newPositions[1];
  // Untwist: consecutive new points run the way their border vertices do.
  for (int i = 1; i < n; ++i)
    if ((newPositions[i + 1] - newPositions[i]).Dot(positions[i + 1] - positions[i]) < 0.0) {
      std::swap(newPositions[i], newPositions[i + 1]);
      m_twisted = true;
    }
  if (m_plane) SteerByPlane(positions, newPositions);
  AddStrip(newPositions);
  return 0;
}

void QVRTqmExtrudeBorder::SteerByPlane(const QVRPointList& positions, QVRPointList& newPositions) const {
  const QVRMathVector& normal = m_plane->GetNormal();
  const int n = positions.Size();
  if (m_planeMode) {
    for (int i = 1; i <= n; ++i) newPositions[i] -= normal * (newPositions[i] - positions[i]).Dot(normal);
    return;
  }
  const double h = std::fabs(m_height);
  const QVRMathVector inward = InwardMeanDirection(m_border[1]);
  for (int i = 1; i <= n; ++i) {
    QVRMathVector v = m_plane->Project(positions[i]) - positions[i];
    if (v.SquareNorm() < 1e-9) v = normal;
    const QVRMathVector reference = i == 1 ? inward : newPositions[i - 1] - positions[i - 1];
    if (i == 1 ? v.Dot(reference) > 0.0 : v.Dot(reference) < 0.0) v = -v;
    v.Normalize();
    newPositions[i] = positions[i] + v * h;
  }
}

int QVRTqmExtrudeBorder::ExtrudeAlongDirections() {
  m_newTriangles.RemoveAll();
  const int n = m_border.Size();
  QVRPointList newPositions;
  for (int i = 1; i < n; ++i) {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(m_border[i], p);
    newPositions.Append(p + m_directions[i]);
  }
  newPositions.Append(newPositions[1]);
  AddStrip(newPositions);
  return 0;
}

// New vertices for entries 1 .. n - 1, closed back to the first, and two triangles per border
// edge, in the corner order of the edge's border triangle:
//   B_i ---- B_i+1        (B_i, B_i+1, N_i+1) and (B_i, N_i+1, N_i),
//    |     /  |           both reversed when the border triangle runs B_i -> B_i+1
//   N_i ---- N_i+1
// Compact keeps the survivors in order, so the new elements end up right after the live ones.
void QVRTqmExtrudeBorder::AddStrip(const QVRPointList& newPositions) {
  const int n = m_border.Size();
  const int livePoints = m_polygon->GetNbPoints(false), liveTriangles = m_polygon->GetNbTriangles(false);
  QVRRawCollint added;
  m_newVertices.RemoveAll();
  for (int i = 1; i < n; ++i) added.Append(m_polygon->AddPoint(newPositions[i]));
  added.Append(added[1]);
  m_marker = newPositions[1];
  QVRRawCollint triangles;
  for (int i = 1; i < n; ++i) {
    const int bi = m_border[i], bj = m_border[i + 1], ni = added[i], nj = added[i + 1];
    bool forward = false;
    BorderTriangle(m_polygon, bi, bj, forward);
    if (forward) {
      triangles.Append(m_polygon->AddTriangle(bi, nj, bj));
      triangles.Append(m_polygon->AddTriangle(bi, ni, nj));
    } else {
      triangles.Append(m_polygon->AddTriangle(bi, bj, nj));
      triangles.Append(m_polygon->AddTriangle(bi, nj, ni));
    }
  }
  m_polygon->Update258();
  m_polygon->Finalize();
  m_polygon->Compact();
  for (int i = 1; i < n; ++i) m_newVertices.Append(livePoints + i);
  m_newVertices.Append(m_newVertices[1]);
  for (int k = 1; k <= triangles.Size(); ++k)
    if (triangles[k] != 0) m_newTriangles.Append(liveTriangles + k);
  m_newTriangles.RemoveDuplicates();
}

int QVRTqmExtrudeBorder::UpdateNewBorder() {
  m_newBorder.RemoveAll();
  QVRFyrSetOfScans* borders = m_polygon->GetBorders();
  if (!borders) return 1;
  QVRGeoFactory* owner = borders->GetFactory();
  int result = 0;
  for (int b = 1; b <= borders->GetNbScans(); ++b) {
    QVRFyrScan* scan = borders->GetScan(b);
    int count = 0;
    int* points = nullptr;
    if (!scan || !scan->GetPoints(count, points)) {
      result = 1;
      break;
    }
    std::unique_ptr<int[]> freePoints(points);
    QVRRawCollint vertices;
    for (int k = 0; k < count; ++k) vertices.Append(m_polygon->GetVertexOfPoint(points[k]));
    int vertex = 0, rank = 0;
    const double marker[3] = {m_marker.x(), m_marker.y(), m_marker.z()};
    if (FindNearestVertexInResolution_(marker, m_polygon, vertices, vertex, rank)) {
      m_newBorder.Swap(vertices);
      break;
    }
  }
  if (result != 0) m_newBorder.RemoveAll();
  if (owner) owner->Remove(borders, 1);
  if (!QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory)) return 1;
  return result;
}

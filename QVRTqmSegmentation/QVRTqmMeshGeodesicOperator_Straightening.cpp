#include "QVRTqmMeshGeodesicOperator.h"

#include "QVRTqmPointOnGeodesic.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyTopoUtil.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdio>

namespace {

constexpr unsigned char kDiagonal = 4;

QVRMathPoint Position(const QVRIPolyMesh* mesh, int vertex) {
  QVRMathPoint p;
  mesh->GetVertexPosition(vertex, p);
  return p;
}

QVRMathPoint Coordinates(const QVRTqmPointOnGeodesic* point) { return QVRMathPoint(point->GetCoordinates()); }

// Vectors not longer than the platform's default tolerance are left unnormalised.
void NormaliseAboveTolerance(QVRMathVector& v) {
  if (v.Norm() > QVRGetDefaultTolerance()->GetResolution()) v.Normalize();
}

// Angle between two vectors in radians; 0 when either has no length.
double GetAngle(const QVRMathVector& x, const QVRMathVector& y) {
  const double norms = x.Norm() * y.Norm();
  if (!(norms > 0.0)) return 0.0;
  const double c = x.Dot(y) / norms;
  if (c > 1.0) return 0.0;
  if (c < -1.0) return QVRPI;
  return std::acos(c);
}

// 2D cross product of two vectors measured in the plane of the unit vectors (e1, e2).
double Cross2D(const QVRMathVector& x, const QVRMathVector& y, const QVRMathVector& e1, const QVRMathVector& e2) {
  return x.Dot(e1) * y.Dot(e2) - x.Dot(e2) * y.Dot(e1);
}

// Whether the point lies on the vertex or on an edge that has the vertex as an end.
bool Touches(const QVRTqmPointOnGeodesic* point, int vertex) {
  int a = -1, b = -1;
  if (point->GetVertex(a)) return a == vertex;
  point->GetEdge(a, b);
  return a == vertex || b == vertex;
}

// The vertex a point is on, or 0 on an edge.
int VertexOf(const QVRTqmPointOnGeodesic* point) {
  int v = 0;
  return point->GetVertex(v) ? v : 0;
}

QVRTqmPointOnGeodesic* NewPoint(const QVRMathPoint& p) {
  return new (std::nothrow) QVRTqmPointOnGeodesic(p.GetCoordinates());
}

}  // namespace

QVRDylDiag QVRTqmMeshGeodesicOperator::RunComputeGeodesic() {
  const QVRDylDiag d = CreatePointsOnGeodesic();
  return d != QVRDylDiag_OK ? d : CorrectGeodesic();
}

QVRDylDiag QVRTqmMeshGeodesicOperator::CreatePointsOnGeodesic() {
  if (!m_mesh || !m_topoUtil) return QVRDylDiag_NoMemory;
  const int count = m_path.Size();
  for (int i = 1; i <= count; ++i) {
    const int v = m_path[i];
    QVRTqmPointOnGeodesic* point = NewPoint(Position(m_mesh.Get(), v));
    if (!point) return QVRDylDiag_NoMemory;
    point->SetOnVertex(v);
    m_points.push_back(point);
    if (i == count || !(m_states[m_path[i + 1] - 1] & kDiagonal)) continue;
    // The step to the next vertex crosses the side opposite v of one of v's triangles.
    const int w = m_path[i + 1];
    int a = -1, b = -1;
    bool found = false;
    QVRRawCollint triangles;
    m_mesh->GetTrianglesAroundVertex(v, triangles);
    for (int t : triangles.Vector()) {
      int t1 = 0, t2 = 0;
      if (!m_topoUtil->GetOppositeBar(t, v, a, b) || !m_mesh->GetTrianglesAroundEdge(a, b, t1, t2)) continue;
      const int other = t1 == t ? t2 : t1;
      if (other != 0 && m_topoUtil->GetOppositeVertex(other, a, b) == w) {
        found = true;
        break;
      }
    }
    if (!found || a < 0 || b < 0) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur dans la récupération des extrémités de l'edge\n";
      return QVRDylDiag_OperationFailed;
    }
    QVRTqmPointOnGeodesic* middle = NewPoint((Position(m_mesh.Get(), a) + Position(m_mesh.Get(), b)) * 0.5);
    if (!middle) return QVRDylDiag_NoMemory;
    middle->SetOnEdge(a, b);
    m_points.push_back(middle);
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshGeodesicOperator::CorrectGeodesic() {
  if (m_start == m_end) return QVRDylDiag_OK;
  if (m_points.size() < 2) return QVRDylDiag_CountMismatch;
  if (m_points.size() == 2) return QVRDylDiag_OK;
  int passes = 0;
  double error = 0.0;
  do {
    ++passes;
    error = 0.0;
    for (std::size_t i = 1; i + 1 < m_points.size(); ++i) {
      QVRTqmPointOnGeodesic* point = m_points[i];
      if (!point) continue;
      double pointError = 0.0;
      PointList added;
      const QVRDylDiag d = point->IsOnEdge() ? CorrectPointOnEdge(point, static_cast<int>(i), &pointError)
                                             : CorrectPointOnVertex(point, static_cast<int>(i), added, &pointError);
      if (d != QVRDylDiag_OK) {
        for (QVRTqmPointOnGeodesic* p : added) delete p;
        return d;
      }
      m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(i) + 1, added.begin(), added.end());
      i += added.size();
      error = std::max(error, pointError);
    }
    RemoveNullPoints();
    if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Erreur max = " << error << "\n";
  } while (error >= 3.0 && passes < 2000);
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Erreur max = " << error << "\nNbre de boucles: " << passes << "\n";
  return QVRDylDiag_OK;
}

namespace {

// Nearest non-null entries before and after position i.
QVRTqmPointOnGeodesic* NearestBefore(const std::vector<QVRTqmPointOnGeodesic*>& points, int i) {
  for (int k = i - 1; k >= 0; --k)
    if (points[k]) return points[k];
  return nullptr;
}

QVRTqmPointOnGeodesic* NearestAfter(const std::vector<QVRTqmPointOnGeodesic*>& points, int i) {
  for (int k = i + 1; k < static_cast<int>(points.size()); ++k)
    if (points[k]) return points[k];
  return nullptr;
}

// Sum of the angles at p on the side of the edge end e, between the directions to prev and next.
double SideAngle(const QVRMathPoint& p, const QVRMathPoint& e, const QVRMathPoint& prev, const QVRMathPoint& next) {
  return GetAngle(e - p, next - p) + GetAngle(prev - p, e - p);
}

}  // namespace

QVRDylDiag QVRTqmMeshGeodesicOperator::CorrectPointOnEdge(QVRTqmPointOnGeodesic* point, int position, double* error) {
  if (!point) return QVRDylDiag_MissingArgument;
  if (!m_mesh || !m_topoUtil) return QVRDylDiag_NoMemory;
  QVRTqmPointOnGeodesic* prev = NearestBefore(m_points, position);
  QVRTqmPointOnGeodesic* next = NearestAfter(m_points, position);
  int a = -1, b = -1;
  if (!prev || !next || !point->GetEdge(a, b)) return QVRDylDiag_OperationFailed;
  int t1 = 0, t2 = 0;
  m_mesh->GetTrianglesAroundEdge(a, b, t1, t2);
  if (t1 == 0 || t2 == 0) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ Attention: on a une edge libre, ce n'est pas géré\n";
    return QVRDylDiag_OperationFailed;
  }
  const int c1 = m_topoUtil->GetOppositeVertex(t1, a, b);
  const int c2 = m_topoUtil->GetOppositeVertex(t2, a, b);

  // A point whose neighbours do not lie on both sides of its edge is no longer needed.
  auto side = [c1, c2](const QVRTqmPointOnGeodesic* p) { return Touches(p, c1) ? 1 : Touches(p, c2) ? 2 : 0; };
  const int prevSide = side(prev), nextSide = side(next);
  if ((prevSide != 1 && nextSide != 1) || (prevSide != 2 && nextSide != 2)) {
    delete point;
    m_points[position] = nullptr;
    return QVRDylDiag_OK;
  }

  // The two triangles unfolded into the frame (u, w) of the edge.
  const QVRMathPoint pa = Position(m_mesh.Get(), a), pb = Position(m_mesh.Get(), b);
  QVRMathVector u = pb - pa;
  NormaliseAboveTolerance(u);
  const QVRMathVector c1c2 = Position(m_mesh.Get(), c2) - Position(m_mesh.Get(), c1);
  QVRMathVector w = c1c2 - u * c1c2.Dot(u);
  NormaliseAboveTolerance(w);
  const QVRMathPoint pp = Coordinates(prev), pn = Coordinates(next), p = Coordinates(point);
  if (error) *error = std::fabs(SideAngle(p, pa, pp, pn) - SideAngle(p, pb, pp, pn)) * 180.0 / QVRPI;

  const QVRMathVector d = pn - pp;
  const double denominator = Cross2D(pa - pb, d, u, w);
  // The line from prev to next runs along the edge: the crossing stays where it is.
  if (denominator == 0.0) return QVRDylDiag_OK;
  const double t = Cross2D(pa - pp, d, u, w) / denominator;
  if (t < 0.01) {
    point->SetOnVertex(a);
    point->SetCoordinates(pa.GetCoordinates());
  } else if (t > 0.99) {
    point->SetOnVertex(b);
    point->SetCoordinates(pb.GetCoordinates());
  } else {
    point->SetCoordinates((pa * (1.0 - t) + pb * t).GetCoordinates());
  }
  return QVRDylDiag_OK;
}

namespace {

// Position (1-based) of a point in the ordered one-ring: that of its vertex, or for a point on the
// ring side (x, y) the smaller position of x and y, n for the closing side (1, n). 0 when missing.
int RingIndex(const QVRTqmPointOnGeodesic* point, const QVRRawCollint& ring) {
  const int n = ring.Size();
  int x = -1, y = -1;
  if (point->GetVertex(x)) return ring.Locate(x);
  point->GetEdge(x, y);
  const int ix = ring.Locate(x), iy = ring.Locate(y);
  if (ix == 0 || iy == 0) return 0;
  if (std::min(ix, iy) == 1 && std::max(ix, iy) == n) return n;
  return std::min(ix, iy);
}

// Ring positions from `first` (itself included when `withFirst`) stepping forward round the ring
// up to and including `last`; at most n steps.
std::vector<int> Arc(int first, bool withFirst, int last, int n) {
  std::vector<int> arc;
  if (withFirst && first >= 1) arc.push_back(first);
  int k = first;
  for (int step = 0; step < n; ++step) {
    k = k % n + 1;
    arc.push_back(k);
    if (k == last) break;
  }
  return arc;
}

// Whether the arc steps from the last ring position to the first.
bool CrossesRingGap(const std::vector<int>& arc, int n) {
  for (std::size_t j = 0; j + 1 < arc.size(); ++j)
    if (arc[j] == n && arc[j + 1] == 1) return true;
  return false;
}

}  // namespace

QVRDylDiag QVRTqmMeshGeodesicOperator::CorrectPointOnVertex(QVRTqmPointOnGeodesic* point, int position,
                                                            PointList& newPoints, double* error) {
  if (!point) return QVRDylDiag_MissingArgument;
  if (!m_mesh || !m_geoUtil) return QVRDylDiag_NoMemory;
  int v = -1;
  if (!point->GetVertex(v)) return QVRDylDiag_OperationFailed;
  QVRRawCollint ring, ringTriangles;
  unsigned char open = 0;
  const QVRDylDiag ringDiag = GetOneRing(v, ring, ringTriangles, open);
  if (ringDiag != QVRDylDiag_OK) return ringDiag;

  // Neighbours along the path; those on v or on one of v's edges are dropped. An end of the path
  // on v makes the point itself a repeat.
  const int last = static_cast<int>(m_points.size()) - 1;
  auto neighbour = [&](int step) -> QVRTqmPointOnGeodesic* {
    for (int k = position + step; k >= 0 && k <= last; k += step) {
      QVRTqmPointOnGeodesic* p = m_points[k];
      if (!p) continue;
      if (!Touches(p, v)) return p;
      if (k == 0 || k == last) return nullptr;
      delete p;
      m_points[k] = nullptr;
    }
    return nullptr;
  };
  QVRTqmPointOnGeodesic* prev = neighbour(-1);
  QVRTqmPointOnGeodesic* next = neighbour(+1);
  auto removePoint = [&]() {
    delete point;
    m_points[position] = nullptr;
    if (error) *error = 180.0;
    return QVRDylDiag_OK;
  };
  if (!prev || !next) return removePoint();

  const int n = ring.Size();
  const int k1 = RingIndex(prev, ring), k2 = RingIndex(next, ring);
  if (k1 == 0 || k2 == 0) {
    QVRTqmSegmentationAlwaysOut() << "@@@@@ Erreur: pb d'indice\n";
    int a=-1,b=-1; fprintf(stderr, "v=%d ring:", v); for (int r : ring.Vector()) fprintf(stderr, " %d", r);
    prev->GetEdge(a,b); fprintf(stderr, "\n prev onV=%d %d %d (%d) ", prev->IsOnVertex(), a, b, VertexOf(prev));
    next->GetEdge(a,b); fprintf(stderr, " next onV=%d %d %d (%d)\n", next->IsOnVertex(), a, b, VertexOf(next));
    for (auto* q : m_points) { if (!q) { fprintf(stderr, "  null\n"); continue; } int x=-1,y=-1; if (q->GetVertex(x)) fprintf(stderr, "  V %d\n", x); else { q->GetEdge(x,y); fprintf(stderr, "  E %d %d\n", x, y);} }
  }
  const int prevVertex = VertexOf(prev), nextVertex = VertexOf(next);
  if (prevVertex && nextVertex && std::min(k1, k2) == 1 && std::max(k1, k2) == n) return removePoint();
  if ((prevVertex && Touches(next, prevVertex)) || (nextVertex && Touches(prev, nextVertex))) return removePoint();
  if (!prevVertex && !nextVertex && k1 == k2) return removePoint();

  // Angles at v on either side of the path.
  const QVRMathPoint pv = Position(m_mesh.Get(), v), pPrev = Coordinates(prev), pNext = Coordinates(next);
  const std::vector<int> arc1 = Arc(k1, prevVertex != 0, k2, n);
  const std::vector<int> arc2 = Arc(k2, nextVertex != 0, k1, n);
  auto ringPoint = [&](int k) { return Position(m_mesh.Get(), ring[k]); };
  auto sideAngle = [&](const std::vector<int>& arc, const QVRTqmPointOnGeodesic* start,
                       const QVRTqmPointOnGeodesic* end) {
    double theta = 0.0;
    for (std::size_t j = 0; j + 1 < arc.size(); ++j) theta += GetAngle(ringPoint(arc[j]) - pv, ringPoint(arc[j + 1]) - pv);
    if (!arc.empty() && !VertexOf(start)) theta += GetAngle(Coordinates(start) - pv, ringPoint(arc.front()) - pv);
    if (!arc.empty() && !VertexOf(end)) theta += GetAngle(Coordinates(end) - pv, ringPoint(arc.back()) - pv);
    return theta;
  };
  const double theta1 = sideAngle(arc1, prev, next), theta2 = sideAngle(arc2, next, prev);
  if (theta1 + theta2 > 7.0) QVRTqmSegmentationAlwaysOut() << "@@@@@ Erreur Theta > 2*PI, Theta = " << theta1 + theta2 << "\n";

  const double defect = 2.0 * QVRPI - (theta1 + theta2);
  const bool flat = std::fabs(defect) < 0.1, saddle = defect <= -0.1;
  if (error) {
    if (flat)
      *error = std::fabs(theta1 - theta2) * 180.0 / QVRPI;
    else if (saddle)
      *error = (theta1 <= QVRPI || theta2 <= QVRPI) ? 180.0 : 0.0;
    else
      *error = 180.0;
  }
  // Through a saddle with more than pi on both sides the path is locally shortest.
  if (saddle && theta1 > QVRPI && theta2 > QVRPI) return QVRDylDiag_OK;
  if (std::fabs(theta1 - theta2) < 0.05) return QVRDylDiag_OK;
  // At a border vertex the ring is open between its last and first vertices: a shorter side
  // through that gap lies off the mesh, and the path keeps to the border there.
  const std::vector<int>& shorter = theta1 < theta2 ? arc1 : arc2;
  if (open && CrossesRingGap(shorter, n)) {
    if (error) *error = 0.0;
    return QVRDylDiag_OK;
  }

  // Move the path to the side of the smaller angle, measured in the tangent plane of v.
  QVRMathVector normal;
  m_geoUtil->GetVertexNormal(v, normal);
  auto cross = [&normal](const QVRMathVector& x, const QVRMathVector& y) { return x.Cross(y).Dot(normal); };
  std::vector<int> walk = theta1 < theta2 ? arc1 : std::vector<int>(arc2.rbegin(), arc2.rend());
  const QVRMathVector d = pNext - pPrev;
  for (int k : walk) {
    const int r = ring[k];
    if (r == prevVertex || r == nextVertex) continue;
    const QVRMathPoint pr = Position(m_mesh.Get(), r);
    const double denominator = cross(pv - pr, d);
    if (denominator == 0.0) continue;
    const double t = cross(pv - pPrev, d) / denominator;
    QVRTqmPointOnGeodesic* added = NewPoint(t < 0.01 ? pv : t > 0.99 ? pr : pv + (pr - pv) * t);
    if (!added) return QVRDylDiag_NoMemory;
    if (t < 0.01)
      added->SetOnVertex(v);
    else if (t > 0.99)
      added->SetOnVertex(r);
    else
      added->SetOnEdge(r, v);
    newPoints.push_back(added);
  }
  delete point;
  m_points[position] = nullptr;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshGeodesicOperator::GetOneRing(int vertex, QVRRawCollint& ringVertices,
                                                  QVRRawCollint& ringTriangles, unsigned char& open) {
  if (!m_mesh || !m_topoUtil) return QVRDylDiag_NoMemory;
  ringVertices.RemoveAll();
  ringTriangles.RemoveAll();
  open = 0;
  QVRRawCollint triangles;
  m_mesh->GetTrianglesAroundVertex(vertex, triangles);
  const int count = triangles.Size();
  if (count == 0) return QVRDylDiag_CountMismatch;
  int current = triangles[1];
  int corners[3];
  m_mesh->GetTriangle(current, corners);
  int w = corners[0] != vertex ? corners[0] : corners[1];
  ringVertices.Append(w);
  ringTriangles.Append(current);
  // Round the vertex: across the side (vertex, w) into the next triangle.
  for (int step = 1; step < count; ++step) {
    int t1 = 0, t2 = 0;
    m_mesh->GetTrianglesAroundEdge(vertex, w, t1, t2);
    const int other = t1 == current ? t2 : t1;
    if (other == 0) return GetOneRing4OpenVertex(vertex, ringVertices, ringTriangles, open);
    w = m_topoUtil->GetOppositeVertex(other, vertex, w);
    current = other;
    ringVertices.Append(w);
    ringTriangles.Append(current);
  }
  int t1 = 0, t2 = 0;
  m_mesh->GetTrianglesAroundEdge(vertex, w, t1, t2);
  if (t1 == 0 || t2 == 0) return GetOneRing4OpenVertex(vertex, ringVertices, ringTriangles, open);
  ringTriangles.RemoveDuplicates();
  if (ringTriangles.Size() == count) return QVRDylDiag_OK;
  QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur dans le calcul du OneRing\n";
  return QVRDylDiag_CountMismatch;
}

QVRDylDiag QVRTqmMeshGeodesicOperator::GetOneRing4OpenVertex(int vertex, QVRRawCollint& ringVertices,
                                                             QVRRawCollint& ringTriangles, unsigned char& open) {
  if (!m_mesh || !m_topoUtil) return QVRDylDiag_NoMemory;
  ringVertices.RemoveAll();
  ringTriangles.RemoveAll();
  open = 1;
  QVRRawCollint triangles;
  m_mesh->GetTrianglesAroundVertex(vertex, triangles);
  auto isBorder = [this, vertex](int other) {
    int t1 = 0, t2 = 0;
    m_mesh->GetTrianglesAroundEdge(vertex, other, t1, t2);
    return t1 == 0 || t2 == 0;
  };
  int current = 0, w = 0;
  for (int t : triangles.Vector()) {
    int a = 0, b = 0;
    if (!m_topoUtil->GetOppositeBar(t, vertex, a, b)) continue;
    if (isBorder(a)) {
      ringVertices.Append(a);
      ringVertices.Append(b);
      w = b;
    } else if (isBorder(b)) {
      ringVertices.Append(b);
      ringVertices.Append(a);
      w = a;
    } else {
      continue;
    }
    current = t;
    ringTriangles.Append(t);
    break;
  }
  for (int step = 1; current != 0 && step < triangles.Size(); ++step) {
    int t1 = 0, t2 = 0;
    m_mesh->GetTrianglesAroundEdge(vertex, w, t1, t2);
    const int other = t1 == current ? t2 : t1;
    if (other == 0) break;
    w = m_topoUtil->GetOppositeVertex(other, vertex, w);
    current = other;
    ringVertices.Append(w);
    ringTriangles.Append(current);
  }
  if (current != 0 && ringTriangles.Size() == triangles.Size()) return QVRDylDiag_OK;
  QVRTqmSegmentationAlwaysOut()
      << "@@@@ Erreur dans GetOneRing4OpenVertex : vertex ouvert avec plusiurs secteurs --> non géré\n";
  return QVRDylDiag_CountMismatch;
}

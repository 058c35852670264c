/*
 * Measures triangles, faces, polygons and point sets, and looks up nearby vertices and edges.
 * Polygon totals come from a walk that gathers one connected component at a time, gives its
 * triangles a common orientation and adds up their area and, if the component is closed, their
 * signed volume. Nearest-point searches compare squared distances and mostly return them squared
 * too. Positions in QVR lists count from 1 and those in plain arrays from 0, with -1 for no
 * result, so the index tells more reliably than the distance whether something was found.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmPagedIntArray.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrBitsArray.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXError.h"
#include "QVRPolyGeoUtil.h"

#include <cmath>
#include <deque>
#include <unordered_set>

namespace {

QVRMathPoint Corner(const double corners[3][3], int i) { return QVRMathPoint(corners[i]); }

// n = (c1 - c0) x (c2 - c0).
QVRMathVector TriangleCross(const double corners[3][3]) {
  // The length of this vector is twice the triangle's area, and its direction flips when two
  // corners are swapped. The area and volume formulas below rely on both facts.
  QVRMathPoint c0 = Corner(corners, 0);
  return (Corner(corners, 1) - c0).Cross(Corner(corners, 2) - c0);
}

// Triangles of the polygon joined through shared sides, walked from a seed. With `check`, numbers
// that are not live triangles are neither walked nor joined, and open the component.
class ComponentWalk {
public:
  ComponentWalk(QVRFyrPolygon* polygon, bool check) : m_polygon(polygon), m_check(check) {
    m_count = polygon->GetNbTriangles(true);
    // One bit per triangle number 1..m_count. The walk cannot run without these bits, so failing
    // to get them is fatal.
    if (!m_treated.SetSize(m_count)) QVRFatalErrorSimple("Treated.SetSize(NbTri)");
  }
  int Count() const { return m_count; }
  // Bits set by earlier Grow calls persist, so looping over the numbers as seeds visits each
  // component once.
  bool IsSeed(int t) const { return !m_treated.Get(t) && (!m_check || m_polygon->IsATriangle(t)); }

  /// Fills the component of `seed` into the array; returns whether it is closed.
  bool Grow(int seed, QVRTqmPagedIntArray& component) {
    component.RemoveAll();
    m_treated.Set(seed);
    component.Append(seed);
    bool closed = true;
    // The component array doubles as the work queue: Size() is read again on each turn, so
    // triangles appended below are walked in the same loop. Their bit is set on appending, which
    // keeps a triangle reached from two sides from entering twice.
    for (std::uint32_t k = 1; k <= component.Size(); ++k) {
      // The zeros matter: if the neighbour call fills nothing in, the three sides count as open.
      int v[3] = {0, 0, 0}, across[3] = {0, 0, 0};
      m_polygon->GetTriangleNeighbours(component[k], v, across);
      for (int n : across) {
        if (n == 0 || (m_check && !m_polygon->IsATriangle(n))) {
          // An open side settles the answer, but the walk goes on because the component still has
          // to be gathered in full.
          closed = false;
        } else if (!m_treated.Get(n)) {
          m_treated.Set(n);
          component.Append(n);
        }
      }
    }
    return closed;
  }

  /// Corners of t in the orientation of its component.
  void Corners(int t, double corners[3][3]) const {
    int v[3] = {0, 0, 0};
    bool agrees = true;
    m_polygon->GetTriangle(t, v, agrees);
    // Swapping two corners reverses the triangle's normal. Without it, the volumes of triangles
    // wound against their component would carry the wrong sign and cancel others.
    if (!agrees) std::swap(v[1], v[2]);
    for (int i = 0; i < 3; ++i) {
      corners[i][0] = corners[i][1] = corners[i][2] = 0.0;
      m_polygon->GetVertexCoordinates(v[i], corners[i]);
    }
  }

private:
  QVRFyrPolygon* m_polygon;
  bool m_check;
  int m_count = 0;
  QVRFyrBitsArray m_treated;
};

}  // namespace

double QVRTqmBaseMeshServices::ComputeAreaVolume(double corners[3][3], bool withVolume, double* area,
                                                 double* volume) {
  QVRMathVector n = TriangleCross(corners);
  double a = 0.5 * n.Norm();
  if (area) *area = a;
  // Signed volume of the tetrahedron from the origin to the triangle, negative when the normal
  // points away from the origin. Corners (1,0,0), (0,1,0), (0,0,1) give n = (1,1,1) and a volume
  // of -1/6. Without `withVolume` the target is not written, so callers preset it.
  if (withVolume && volume) *volume = -n.Dot(Corner(corners, 0).AsVector()) / 6.0;
  return a;
}

double QVRTqmBaseMeshServices::CmputeAreaVolume_wud(double corners[3][3], double reference[3], bool withVolume,
                                                    double& area, double& volume) {
  QVRMathVector n = TriangleCross(corners);
  area = 0.5 * n.Norm();
  // Same sign rule as ComputeAreaVolume, with `reference` in place of the origin. Over a closed,
  // consistently wound component the sum does not depend on that point, but the value for a single
  // triangle does.
  if (withVolume) volume = n.Dot(QVRMathPoint(reference) - Corner(corners, 0)) / 6.0;
  return area;
}

void QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(QVRFyrPolygon* polygon, double& area, double& volume,
                                                             int& components, int& closedComponents,
                                                             bool checkTriangles) {
  area = volume = 0.0;
  components = closedComponents = 0;
  if (!polygon) {
    QVRTqmReportBadInput("ComputePolygonAreaVolumeFromWUD", "no polygon");
    return;
  }
  ComponentWalk walk(polygon, checkTriangles);
  QVRTqmPagedIntArray component;
  double corners[3][3];
  for (int seed = 1; seed <= walk.Count(); ++seed) {
    if (!walk.IsSeed(seed)) continue;
    bool closed = walk.Grow(seed, component);
    for (std::uint32_t k = 1; k <= component.Size(); ++k) {
      walk.Corners(component[k], corners);
      double a = 0.0, v = 0.0;
      // Passing `closed` leaves v at 0 for open components, which therefore add to the area alone.
      ComputeAreaVolume(corners, closed, &a, &v);
      area += a;
      volume += v;
    }
    ++components;
    if (closed) ++closedComponents;
  }
}

// The moments are sums of centroid times area and of centroid times volume, not yet centres: the
// caller divides by `area` or `volume`, after checking that it is not zero.
void QVRTqmBaseMeshServices::ComputePolygonGeometricalProperties_wud(QVRFyrPolygon* polygon, double areaMoment[3],
                                                                     double volumeMoment[3], double& area,
                                                                     double& volume, int& components,
                                                                     int& closedComponents, double reference[3]) {
  for (int i = 0; i < 3; ++i) areaMoment[i] = volumeMoment[i] = 0.0;
  area = volume = 0.0;
  components = closedComponents = 0;
  if (!polygon) return;
  ComponentWalk walk(polygon, true);
  QVRTqmPagedIntArray component;
  double corners[3][3];
  QVRMathPoint ref(reference);
  for (int seed = 1; seed <= walk.Count(); ++seed) {
    if (!walk.IsSeed(seed)) continue;
    bool closed = walk.Grow(seed, component);
    for (std::uint32_t k = 1; k <= component.Size(); ++k) {
      walk.Corners(component[k], corners);
      double a = 0.0, v = 0.0;
      CmputeAreaVolume_wud(corners, reference, closed, a, v);
      QVRMathPoint sum = Corner(corners, 0) + Corner(corners, 1) + Corner(corners, 2);
      QVRMathPoint centroid = sum / 3.0;
      for (int i = 0; i < 3; ++i) areaMoment[i] += centroid[i] * a;
      area += a;
      // An open component encloses nothing, so it adds to the area figures only.
      if (!closed) continue;
      volume += v;
      // Centroid of the tetrahedron formed by the triangle and the reference point, the mean of
      // its four corners. It is weighted with the signed volume, so parts outside the body cancel
      // out.
      QVRMathPoint apex = (sum + ref) * 0.25;
      for (int i = 0; i < 3; ++i) volumeMoment[i] += apex[i] * v;
    }
    ++components;
    if (closed) ++closedComponents;
  }
}

// The volume is the sum over the closed components, and 0 for a null polygon or when none is
// closed. The return value is true in each of these cases.
bool QVRTqmBaseMeshServices::SingleClosedMeshVolume_wud(QVRFyrPolygon* polygon, double reference[3],
                                                        double& volume) {
  double areaMoment[3], volumeMoment[3], area = 0.0;
  int components = 0, closedComponents = 0;
  ComputePolygonGeometricalProperties_wud(polygon, areaMoment, volumeMoment, area, volume, components,
                                          closedComponents, reference);
  return true;
}

bool QVRTqmBaseMeshServices::ComputeBarycentricCoordinates(const QVRMathPoint& c0, const QVRMathPoint& c1,
                                                           const QVRMathPoint& c2, const QVRMathPoint& point,
                                                           double& w0, double& w1, double& w2, double& area,
                                                           double minimumArea) {
  QVRMathVector n = (c1 - c0).Cross(c2 - c0);
  double a = 0.5 * n.Norm();
  // A triangle without area (or with a non-finite one) has no barycentric coordinates.
  if (minimumArea > a || !(a > 0.0) || !std::isfinite(a)) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Pb dans le calcul " << "\n";
    return false;
  }
  // A very small triangle is only reported; the weights are still computed. On the failure above,
  // by contrast, the outputs are not written.
  if (a < 1e-06)
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Pb dans le calcul " << a << "\n";
  // Each weight is the area of the triangle formed by the point and the opposite side, over the
  // full area, negative when the point lies beyond that side. For (0,0), (4,0), (0,4) and the
  // point (1,1) the areas are 4, 2 and 2 out of 8, giving 0.5, 0.25 and 0.25. Off the plane the
  // slanted areas are used, so the weights need not add up to 1.
  auto weight = [&](const QVRMathPoint& p, const QVRMathPoint& q) {
    QVRMathVector cross = (p - point).Cross(q - point);
    double w = 0.5 * cross.Norm() / a;
    return cross.Dot(n) < 0.0 ? -w : w;
  };
  w0 = weight(c1, c2);
  w1 = weight(c2, c0);
  w2 = weight(c0, c1);
  area = a;
  return true;
}

void QVRTqmBaseMeshServices::ComputeNormalWithNRings(QVRIPolyMesh* mesh, QVRPolyGeoUtil* util, int triangle,
                                                     int rings, QVRMathVector& normal) {
  QVRMathVector first;
  // On bad input `normal` keeps the caller's value.
  if (!mesh || !util) {
    QVRTqmReportBadInput("ComputeNormalWithNRings", "no mesh or no geometric utility");
    return;
  }
  if (!util->GetTriangleNormal(triangle, first)) {
    QVRTqmReportBadInput("ComputeNormalWithNRings", "the number is not a triangle of the mesh");
    return;
  }
  // The bend is measured against the starting triangle, not the previous one, so a gently curving
  // surface cannot carry the average ever further away.
  constexpr double kMaxBend = 30.0 * QVRPI / 180.0;
  QVRMathVector sum = first;
  // `rings` limits how many triangles have their neighbours queued, the starting one included.
  // With 3, the start and the first two accepted triangles are expanded; later ones in the queue
  // can still add their normal.
  int count = 1, expanded = 1;
  std::unordered_set<int> accepted{triangle}, queued{triangle};
  std::deque<int> queue;
  auto enqueueAdjacent = [&](int t) {
    int across[3];
    if (!mesh->GetAdjacentTriangles(t, across)) return;
    for (int a : across)
      if (a != 0 && queued.insert(a).second) queue.push_back(a);
  };
  enqueueAdjacent(triangle);
  while (!queue.empty()) {
    int t = queue.front();
    QVRMathVector n;
    // A triangle that bends too far is neither added nor expanded, so the search does not cross a
    // sharp edge through it.
    if (t > 0 && !accepted.count(t) && util->GetTriangleNormal(t, n) && n.GetAngleTo(first) <= kMaxBend) {
      sum += n;
      ++count;
      accepted.insert(t);
      if (expanded < rings) {
        enqueueAdjacent(t);
        ++expanded;
      }
    }
    queue.pop_front();
  }
  // Each normal counts the same whatever the size of its triangle. As they lie within 30 degrees
  // of the first, they cannot cancel out before Normalize.
  sum /= static_cast<double>(count);
  sum.Normalize();
  normal = sum;
}

double QVRTqmBaseMeshServices::DistanceMinPtToSegment(double squaredTolerance, double scale, const QVRMathPoint& point,
                                                      const QVRMathPoint& start, const QVRMathPoint& end,
                                                      QVRMathPoint& foot, int& code, double& parameter) {
  // The code ends as 0 when the foot is within tolerance, -1 when the point projects beyond an
  // end, and 1 otherwise. A segment of zero length keeps parameter 0, so its start is the foot.
  code = 1;
  parameter = 0.0;
  // The parameter does not depend on the scale; a scale that cannot divide is taken as 1.
  double s = (std::isfinite(scale) && scale > 0.0) ? scale : 1.0;
  QVRMathPoint p = point / s, a = start / s, b = end / s;
  QVRMathVector ab = b - a;
  double length2 = ab.SquareNorm();
  if (length2 > 0.0) {
    // For a segment from x = 0 to x = 10 and a point at x = 12 the parameter is 1.2, clamped to 1
    // with code -1. The squared distance is 4, so a squared tolerance of 9 turns the code into 0.
    parameter = (p - a).Dot(ab) / length2;
    if (parameter < -1e-9) {
      parameter = 0.0;
      code = -1;
    } else if (parameter > 1.000000001) {
      parameter = 1.0;
      code = -1;
    }
  }
  // The foot is scaled back before measuring, so the distance and the squared tolerance are in the
  // caller's units.
  foot = (a + ab * parameter) * s;
  double d2 = point.SquareDistanceTo(foot);
  if (squaredTolerance > d2) code = 0;
  return d2;
}

void QVRTqmBaseMeshServices::MinDistancePtToSetPts(double squaredTolerance, double scale, const QVRMathPoint& point,
                                                   int n, QVRMathPoint* points, QVRMathPoint& foot, int& segment,
                                                   int& code, double& parameter) {
  segment = code = -1;
  parameter = 0.0;
  if (!points) {
    QVRTqmReportBadInput("MinDistancePtToSetPts", "no points");
    return;
  }
  // Fewer than two points form no segment: the foot is the query point itself and `segment` stays
  // -1, even if one point was given.
  if (n < 2) {
    foot = point;
    return;
  }
  double best = QVRdoubleMax;
  for (int i = 0; i + 1 < n; ++i) {
    QVRMathPoint f;
    int c = 1;
    double t = 0.0;
    double d2 = DistanceMinPtToSegment(squaredTolerance, scale, point, points[i], points[i + 1], f, c, t);
    // On a tie the later segment wins. For (0,0), (5,0), (5,5) and the query (6,-1) both segments
    // have their foot at (5,0), and the result is segment 1 with parameter 0.
    if (d2 <= best) {
      best = d2;
      foot = f;
      segment = i;
      code = c;
      parameter = t;
    }
  }
}

double QVRTqmBaseMeshServices::DistancePtToSetOfPoints(QVRListValQVRMathPoint& points, const QVRMathPoint& point,
                                                       int& index) {
  index = -1;
  // An empty list returns 0, the same as an exact hit; only `index` = -1 tells them apart.
  if (points.IsEmpty()) return 0.0;
  double best = QVRdoubleMax;
  for (int i = 1; i <= points.Size(); ++i) {
    double d2 = points[i].SquareDistanceTo(point);
    if (d2 <= best) {
      best = d2;
      index = i;
    }
  }
  return best;
}

double QVRTqmBaseMeshServices::DistancePtToSetOfPoints(int n, QVRMathPoint* points, int* mask,
                                                       const QVRMathPoint& point, int& index) {
  index = -1;
  if (!points) {
    QVRTqmReportBadInput("DistancePtToSetOfPoints", "no points");
    return 0.0;
  }
  double best = QVRdoubleMax;
  for (int i = 0; i < n; ++i) {
    // A zero in the mask excludes the point, and a null mask admits them all. If nothing is
    // admitted the result is QVRdoubleMax with index -1.
    if (mask && mask[i] == 0) continue;
    double d2 = points[i].SquareDistanceTo(point);
    if (d2 <= best) {
      best = d2;
      index = i;
    }
  }
  return best;
}

bool QVRTqmBaseMeshServices::LocatePointInListOfPts(double squaredTolerance, QVRRawColldouble& coordinates,
                                                    double point[3], int& index, double& distance) {
  index = -1;
  distance = QVRdoubleMax;
  const QVRMathPoint p(point);
  double best = QVRdoubleMax;
  // Coordinates lie in triples from position 1, so point 2 is read from 4, 5 and 6. An incomplete
  // triple at the end is ignored: 8 values make 2 points.
  for (int k = 1; 3 * k <= coordinates.Size(); ++k) {
    QVRMathPoint q(coordinates[3 * k - 2], coordinates[3 * k - 1], coordinates[3 * k]);
    double d2 = q.SquareDistanceTo(p);
    // The first point within tolerance ends the search, even if a later one is nearer. Without
    // such a point the nearest is reported and the result is false.
    if (d2 < squaredTolerance) {
      index = k;
      distance = std::sqrt(d2);
      return true;
    }
    if (d2 < best) {
      best = d2;
      index = k;
    }
  }
  if (index > 0) distance = std::sqrt(best);
  return false;
}

double QVRTqmBaseMeshServices::FaceArea(QVRDylFace* face) {
  if (!face) {
    QVRTqmReportBadInput("FaceArea", "no face");
    return 0.0;
  }
  int sides = face->GetNbEdges();
  if (sides != 3 && sides != 4) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " il faut une tri-face quad " << "\n";
    return 0.0;
  }
  QVRMathPoint p[4];
  for (int i = 1; i <= sides; ++i) {
    QVRDylVertex* v = face->GetVertex(i);
    if (!v) return 0.0;
    p[i - 1] = v->GetPoint();
  }
  // The quad is split along the diagonal from corner 1 to corner 3. For a quad that is not flat
  // the area depends on that choice, and so on which vertex the face lists first.
  double area = 0.5 * (p[1] - p[0]).Cross(p[2] - p[1]).Norm();
  if (sides == 4) area += 0.5 * (p[2] - p[0]).Cross(p[3] - p[2]).Norm();
  return area;
}

int QVRTqmBaseMeshServices::FindCorrespondingQVRDylVertex(double tolerance, const QVRMathPoint& point,
                                                          QVRDylMesh*& mesh, QVRDylVertex*& found) {
  found = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (mesh) mesh->GetVertices(vertices);
  if (!vertices) {
    QVRTqmReportBadInput("FindCorrespondingQVRDylVertex", "no mesh or no vertex list");
    return 1;
  }
  double tolerance2 = tolerance * tolerance;
  for (QVRDylVertex* v : vertices->Vector()) {
    // Takes the first vertex in list order within tolerance, not the nearest. The comparison is
    // strict, so a tolerance of 0 finds nothing.
    if (v && v->GetPoint().SquareDistanceTo(point) < tolerance2) {
      found = v;
      break;
    }
  }
  // 0 means that the search ran, not that it succeeded; the caller must test `found`.
  return 0;
}

int QVRTqmBaseMeshServices::FindCorrespondingVertexInListOfVertex(double tolerance, QVRDylVertex& vertex,
                                                                  QVRListPtrQVRDylVertex& vertices,
                                                                  QVRDylVertex*& found) {
  found = nullptr;
  // An empty list gives 1, while a search without a match gives 0 and a null `found`.
  if (vertices.IsEmpty()) return 1;
  double tolerance2 = tolerance * tolerance;
  for (QVRDylVertex* v : vertices.Vector()) {
    if (v && v->GetPoint().SquareDistanceTo(vertex.GetPoint()) < tolerance2) {
      found = v;
      break;
    }
  }
  return 0;
}

void QVRTqmBaseMeshServices::FindEdgeInBaseMesh(double /*unused*/, QVRDylVertex* a, QVRDylVertex* b,
                                                QVRDylEdge*& edge) {
  edge = nullptr;
  if (!a || !b) {
    QVRTqmReportBadInput("FindEdgeInBaseMesh", "a vertex is missing");
    return;
  }
  QVRListPtrQVRDylEdge* edges = nullptr;
  a->GetIncidentEdges(edges);
  if (!edges) return;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e) continue;
    QVRDylVertex* s = e->GetStartVertex(nullptr);
    QVRDylVertex* t = e->GetEndVertex(nullptr);
    // The edges come from a, so finding b at either end is enough and the direction does not
    // matter. The two vertices must differ, because with a equal to b any edge at a would match.
    if (s && t && (s == b || t == b)) {
      edge = e;
      return;
    }
  }
}

int QVRTqmBaseMeshServices::Modulo(int a, int m) {
  if (a == 0 || m <= 0) return 0;
  if (a > 0) return m == 4 ? (a & 3) : a % m;
  // The C++ remainder takes the sign of a, so negative values are shifted into 0..m-1: for a = -1
  // and m = 4, r is -1 and the result is 3.
  int r = a % m;
  return r < 0 ? r + m : r;
}

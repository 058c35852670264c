/*
 * Answers geometric questions about a polygon and its borders: nearest vertices, distances, areas,
 * mean planes and the choice of a main border loop. Border loops are lists of vertex numbers read
 * from position 1, and the wrap-around code expects the last entry to repeat the first. The
 * nearest-vertex queries share FindNearestEntry, while the mean plane and the border radius both
 * rest on InertialFrame_. Border selection first copies the loops out of the polygon's scans, then
 * compares them by bounding box or by perimeter. Point-to-border and nearest-vertex distances are
 * returned squared.
 */
#include "QVRTqmPolygonGeometry.h"

#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathPlane.h"
#include "QVRPWXDebug.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr const char kNoFactory[] = " ------------ Pas de Factory ?????????????? ";

// Divides by the scale, which therefore must not be zero.
QVRMathPoint Scaled(const QVRMathPoint& p, double scale) { return scale == 1.0 ? p : p / scale; }

// Position of a vertex; false when the number is not a vertex of the polygon.
bool Position(const QVRFyrPolygon* polygon, int vertex, QVRMathPoint& p) {
  return polygon->GetVertexCoordinates(vertex, p);
}

// A position of -1 means that no listed vertex could be read, and callers test it before using the
// other fields.
struct Nearest {
  int position = -1;  // 1-based position in the list
  int vertex = -1;
  double squareDistance = kInfinity;
};

// Nearest listed vertex, the later entry on ties; entries [first, last] are read.
Nearest FindNearestEntry(const QVRMathPoint& point, const QVRFyrPolygon* polygon, const QVRRawCollint& list,
                         int last, double scale = 1.0) {
  Nearest best;
  const QVRMathPoint p = Scaled(point, scale);
  for (int k = 1; k <= last; ++k) {
    QVRMathPoint q;
    if (!Position(polygon, list[k], q)) continue;
    const double d = p.SquareDistanceTo(Scaled(q, scale));
    // The <= also decides the seam of a closed loop: its first vertex, listed at 1 and at n, is
    // reported at position n. The distance kept here is in scaled units.
    if (d <= best.squareDistance) best = {k, list[k], d};
  }
  return best;
}

// Squared distance from p to the segment a-b; the parameter is found on coordinates divided by
// the scale, the distance measured in the caller's units.
double SquareDistanceToSegment(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b, double scale) {
  const QVRMathVector ab = Scaled(b, scale) - Scaled(a, scale);
  const double len2 = ab.SquareNorm();
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp((Scaled(p, scale) - Scaled(a, scale)).Dot(ab) / len2, 0.0, 1.0);
  // The parameter has no unit, so the value found on scaled coordinates applies to the original
  // ones. A segment of zero length keeps t = 0 and gives the distance to a.
  return p.SquareDistanceTo(a + (b - a) * t);
}

double TriangleAreaOf(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return 0.5 * (c - a).Cross(b - a).Norm();
}

}  // namespace

// Returns a squared distance in the caller's units. Only the surroundings of the nearest vertex
// are measured: mode 1 uses the chord from its previous to its next vertex, passing over the
// vertex itself, and other modes take the smallest of the vertex and its two adjoining sides. A
// null polygon gives 0, and a loop without a readable vertex gives QVRMathInfinite.
double DistancePtToBorder_(double scale, const double point[3], QVRFyrPolygon* polygon, const QVRRawCollint& loop,
                           int mode) {
  if (!polygon) return 0.0;
  const QVRMathPoint p(point);
  const int size = loop.Size();
  if (size == 0) return QVRMathInfinite;
  const Nearest k = FindNearestEntry(p, polygon, loop, size, scale);
  if (k.position < 0) return QVRMathInfinite;
  QVRMathPoint pk;
  Position(polygon, k.vertex, pk);
  if (size < 3) {
    QVRMathPoint other;
    // 3 - position names the other of two entries: 1 gives 2 and 2 gives 1.
    if (size == 2 && Position(polygon, loop[3 - k.position], other)) return SquareDistanceToSegment(p, pk, other, scale);
    return p.SquareDistanceTo(pk);
  }
  // The wrap steps over the repeated end entry. In a loop of 5 entries, position 1 has 4 before it
  // and position 5 has 2 after it; using 5 or 1 there would give the same vertex again.
  const int prev = k.position >= 2 ? k.position - 1 : size - 1;
  const int next = k.position + 1 <= size ? k.position + 1 : 2;
  QVRMathPoint pp, pn;
  const bool hasPrev = Position(polygon, loop[prev], pp), hasNext = Position(polygon, loop[next], pn);
  if (mode == 1 && hasPrev && hasNext) return SquareDistanceToSegment(p, pp, pn, scale);
  double best = p.SquareDistanceTo(pk);
  if (hasPrev) best = std::min(best, SquareDistanceToSegment(p, pp, pk, scale));
  if (hasNext) best = std::min(best, SquareDistanceToSegment(p, pk, pn, scale));
  return best;
}

void TriangleArea_(const double p0[3], const double p1[3], const double p2[3], double& area) {
  area = TriangleAreaOf(QVRMathPoint(p0), QVRMathPoint(p1), QVRMathPoint(p2));
}

// Each weight is the area of the triangle formed by the point and the two opposite corners,
// divided by the whole area. For corners (0,0,0), (1,0,0), (0,1,0) and point (0.25,0.25,0) the
// weights are 0.5, 0.25 and 0.25. On refusal the outputs are left untouched.
bool BarycentricCoordinates_(const double t0[3], const double t1[3], const double t2[3], const double point[3],
                             double& w0, double& w1, double& w2, double& area, double minimumArea) {
  const QVRMathPoint c[3] = {QVRMathPoint(t0), QVRMathPoint(t1), QVRMathPoint(t2)};
  const QVRMathPoint p(point);
  const QVRMathVector n = (c[1] - c[0]).Cross(c[2] - c[0]);
  const double a = 0.5 * n.Norm();
  // A triangle without area has no barycentric coordinates: refused like a too small one.
  if (minimumArea > a || !(a > 0.0) || !std::isfinite(a)) {
    QVRTqmServicesAlwaysOut() << " Pb dans le calcul " << "\n";
    return false;
  }
  // A small area that passed the minimum is only reported; the weights are still computed.
  if (a < 1e-06) QVRTqmServicesAlwaysOut() << " Pb dans le calcul " << a << "\n";
  double w[3];
  for (int i = 0; i < 3; ++i) {
    const QVRMathVector sub = (c[(i + 1) % 3] - p).Cross(c[(i + 2) % 3] - p);
    w[i] = 0.5 * sub.Norm() / a;
    // A sub-triangle turning against the full one means that the point lies beyond that side, so
    // its weight is negative.
    if (sub.Dot(n) < 0.0) w[i] = -w[i];
  }
  w0 = w[0];
  w1 = w[1];
  w2 = w[2];
  area = a;
  return true;
}

void BoundingBoxOfVertices_(QVRFyrPolygon* polygon, const QVRRawCollint& loop, double min[3], double max[3]) {
  if (!polygon || loop.IsEmpty()) return;
  for (int d = 0; d < 3; ++d) {
    min[d] = kInfinity;
    max[d] = -kInfinity;
  }
  // The last entry is left out because it repeats the first in a closed loop. If no vertex can be
  // read, min stays above max, which QVRTqmLargestBorderLoop uses as its sign of failure.
  for (int k = 1; k < loop.Size(); ++k) {
    QVRMathPoint q;
    if (!Position(polygon, loop[k], q)) continue;
    for (int d = 0; d < 3; ++d) {
      min[d] = std::min(min[d], q[d]);
      max[d] = std::max(max[d], q[d]);
    }
  }
}

// Turns each border scan into a loop of vertex numbers. A polygon without border scans gives 1, as
// does an unreadable scan; the loops read before that scan remain in the list, so the return code
// must be checked first.
int QVRTqmReadBorderLoops(QVRGeoFactory* factory, QVRFyrPolygon* polygon, std::vector<QVRRawCollint>& loops) {
  loops.clear();
  if (!factory || !polygon) return 1;
  QVRFyrSetOfScans* scans = polygon->GetBorders();
  if (!scans) return 1;
  bool readable = scans->GetNbScans() > 0;
  for (int s = 1; readable && s <= scans->GetNbScans(); ++s) {
    const QVRFyrScan* scan = scans->GetScan(s);
    int count = 0;
    int* points = nullptr;
    readable = scan && scan->GetPoints(count, points);
    if (!readable) break;
    QVRRawCollint loop;
    for (int k = 0; k < count; ++k) loop.Append(polygon->GetVertexOfPoint(points[k]));
    // The point array of each scan is freed here once its numbers have been converted.
    delete[] points;
    loops.push_back(std::move(loop));
  }
  QVRGeoFactoryProtected* owner = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  if (!owner) return 1;
  // The scans serve only for this reading and are removed even when one of them was unreadable.
  owner->RemoveObject(scans, 1);
  return readable ? 0 : 1;
}

// Returns a 0-based index, or -1 when no loop can be measured. The longest bounding-box diagonal
// wins, and the earlier loop on ties.
int QVRTqmLargestBorderLoop(QVRFyrPolygon* polygon, const std::vector<QVRRawCollint>& loops) {
  double best = -kInfinity;
  int largest = -1;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    double lo[3], hi[3];
    BoundingBoxOfVertices_(polygon, loops[i], lo, hi);
    // The size test has to come first: for an empty loop lo and hi were never written.
    if (loops[i].Size() < 2 || lo[0] > hi[0]) continue;  // no position was read
    const double diagonal = QVRMathPoint(lo).DistanceTo(QVRMathPoint(hi));
    if (diagonal > best) {
      best = diagonal;
      largest = static_cast<int>(i);
    }
  }
  return largest;
}

// The closing side counts only if the loop repeats its first vertex at the end. An unreadable
// vertex is bridged by a straight line between its readable neighbours.
double QVRTqmLoopPerimeter(QVRFyrPolygon* polygon, const QVRRawCollint& loop) {
  double length = 0.0;
  QVRMathPoint previous, next;
  bool havePrevious = false;
  for (int i = 1; i <= loop.Size(); ++i) {
    if (!Position(polygon, loop[i], next)) continue;
    if (havePrevious) length += previous.DistanceTo(next);
    previous = next;
    havePrevious = true;
  }
  return length;
}

// Counts the loops at least as long as the longest one divided by the divisor. Perimeters 100, 30
// and 4 with divisor 10 give a threshold of 10 and two active loops. A single loop counts without
// being measured.
int QVRTqmCountActiveBorderLoops(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double divisor, int& active) {
  active = 0;
  if (!polygon) return 1;
  std::vector<QVRRawCollint> loops;
  {
    QVRTqmPolygonSession session(polygon);
    if (QVRTqmReadBorderLoops(factory, polygon, loops) != 0 || loops.empty()) return 1;
  }
  if (loops.size() == 1) {
    active = 1;
    return 0;
  }
  std::vector<double> lengths;
  double longest = -kInfinity;
  for (const QVRRawCollint& loop : loops) {
    lengths.push_back(QVRTqmLoopPerimeter(polygon, loop));
    longest = std::max(longest, lengths.back());
  }
  const double threshold = longest / divisor;
  active = static_cast<int>(std::count_if(lengths.begin(), lengths.end(), [&](double l) { return l >= threshold; }));
  return 0;
}

// A return of 0 can come with an empty border, when loops were read but none could be measured.
int ComputeLargestBorder_(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRRawCollint& border) {
  if (!factory || !polygon) return 1;
  border.RemoveAll();
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(factory, polygon, loops) != 0) return 1;
  const int largest = QVRTqmLargestBorderLoop(polygon, loops);
  if (largest >= 0) border = loops[largest];
  return 0;
}

// Takes the mean of the points as centre and the eigenvectors of their covariance as axes, sorted
// by falling size of eigenvalue. Row 0 of axes is thus the direction of widest spread and row 2
// that of the least. On failure the outputs are not written.
bool InertialFrame_(int n, const double* xyz, double centre[3], double moments[3], double axes[3][3]) {
  if (n < 1 || !xyz) return false;
  double c[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i)
    for (int d = 0; d < 3; ++d) c[d] += xyz[3 * i + d];
  for (double& x : c) x /= n;
  QVRMathNxNFullSymMatrix covariance(3);
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) {
      double sum = 0.0;
      for (int i = 0; i < n; ++i) sum += (xyz[3 * i + a] - c[a]) * (xyz[3 * i + b] - c[b]);
      covariance.Set(a, b, sum / n);
    }
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  if (!covariance.EvalEigenVal(QVRGetDefaultTolerance()->GetResolution(), vectors, values, 0)) return false;
  int order[3] = {0, 1, 2};
  // Sorts indices instead of values so that each eigenvalue keeps its vector: values 1, 5, 3 give
  // the order 1, 2, 0 and moments 5, 3, 1. Equal values stay in the solver's order.
  std::stable_sort(order, order + 3, [&](int a, int b) { return std::fabs(values[a]) > std::fabs(values[b]); });
  // Signs that keep the handedness of the solver's eigenvectors, per order of the three pairs.
  struct Signs {
    int order[3];
    double sign[3];
  };
  // An odd permutation flips one axis and an even one flips none or two, so the determinant keeps
  // its sign.
  static const Signs kSigns[] = {{{0, 1, 2}, {1, 1, 1}},  {{1, 0, 2}, {1, -1, 1}}, {{0, 2, 1}, {1, 1, -1}},
                                 {{1, 2, 0}, {1, 1, 1}},  {{2, 0, 1}, {1, -1, -1}}, {{2, 1, 0}, {1, -1, 1}}};
  const double* sign = kSigns[0].sign;
  for (const Signs& s : kSigns)
    if (std::equal(s.order, s.order + 3, order)) sign = s.sign;
  for (int r = 0; r < 3; ++r) {
    centre[r] = c[r];
    moments[r] = values[order[r]];
    for (int d = 0; d < 3; ++d) axes[r][d] = sign[r] * vectors(d, order[r]);
  }
  return true;
}

int ComputeMeanPlane_(double scale, int n, const double* xyz, QVRMathPlane& plane, unsigned char byAxes) {
  // Declared outside the block because xyz points into it until InertialFrame_ has run.
  std::vector<double> scaled;
  if (scale != 1.0 && xyz && n > 0) {
    scaled.assign(xyz, xyz + 3 * n);
    for (double& x : scaled) x /= scale;
    xyz = scaled.data();
  }
  double centre[3], moments[3], axes[3][3];
  if (!InertialFrame_(n, xyz, centre, moments, axes)) return 1;
  // Only the origin needs scaling back; the axes are directions and do not depend on the scale.
  const QVRMathPoint origin = QVRMathPoint(centre) * scale;
  if (byAxes) {
    plane = QVRMathPlane(origin, QVRMathVector(axes[0]), QVRMathVector(axes[1]));
    return 0;
  }
  // The axis of least spread is the normal of the mean plane. Components under 1e-06 are cleared
  // so that a nearly axis-aligned plane becomes exactly aligned, and the vector is then normalized
  // again because clearing changes its length.
  QVRMathVector normal(axes[2]);
  for (int d = 0; d < 3; ++d)
    if (std::fabs(normal[d]) < 1e-06) normal[d] = 0.0;
  normal.Normalize();
  plane = QVRMathPlane(origin, normal);
  return 0;
}

// Draws the three sides as lines created by the factory. Colour 1 selects the first triple, 2 the
// second and any other value the third.
void ShowTriangle_(int colour, QVRGeoFactory* factory, QVRFyrPolygon* polygon, int triangle) {
  if (!factory || !polygon) return;
  int v[3];
  if (!polygon->GetTriangle(triangle, v)) return;
  QVRMathPoint p[3];
  for (int i = 0; i < 3; ++i) Position(polygon, v[i], p[i]);
  const int rgb[3][3] = {{15, 0, 0}, {0, 15, 0}, {15, 15, 0}};
  const int* c = rgb[colour == 1 ? 0 : (colour == 2 ? 1 : 2)];
  for (int i = 0; i < 3; ++i) QVRPWXDebug::PutColor(factory->CreateLine(p[i], p[(i + 1) % 3]), c[0], c[1], c[2]);
}

// Returns the squared distance. If no listed vertex can be read, vertex is -1 and the result
// QVRMathInfinite; a null polygon returns 0 and leaves vertex as it was.
double FindNearestVertex_(const double point[3], QVRFyrPolygon* polygon, const QVRRawCollint& vertices, int& vertex) {
  if (!polygon) return 0.0;
  const Nearest best = FindNearestEntry(QVRMathPoint(point), polygon, vertices, vertices.Size());
  vertex = best.vertex;
  return best.position < 0 ? QVRMathInfinite : best.squareDistance;
}

// vertex and rank describe the nearest entry even when it is too far and the result is false. rank
// is a 1-based position, and a distance equal to tol is accepted.
bool FindNearestVertexWithTol_(double tol, const double point[3], QVRFyrPolygon* polygon,
                               const QVRRawCollint& vertices, int& vertex, int& rank) {
  if (!polygon) return false;
  const Nearest best = FindNearestEntry(QVRMathPoint(point), polygon, vertices, vertices.Size());
  vertex = best.vertex;
  rank = best.position;
  return best.position > 0 && tol * tol >= best.squareDistance;
}

bool FindNearestVertexInResolution_(const double point[3], QVRFyrPolygon* polygon, const QVRRawCollint& vertices,
                                    int& vertex, int& rank) {
  if (!polygon) return false;
  const QVRGeoFactory* factory = polygon->GetFactory(true, 8);
  if (!factory) {
    QVRTqmServicesAlwaysOut() << kNoFactory << "\n";
    return false;
  }
  return FindNearestVertexWithTol_(factory->GetResolution(0), point, polygon, vertices, vertex, rank);
}

// Lists five entries in loop order: two before the nearest, the nearest, and two after it. In a
// closed loop of 6 entries, a nearest position of 6 gives 4, 5, 6, 2, 3; position 1 is skipped
// because it names the same vertex as 6. The stencil stays empty for fewer than 3 entries.
void NearestBorderStencil_(const double point[3], QVRFyrPolygon* polygon, const QVRRawCollint& loop,
                           QVRRawCollint& stencil) {
  stencil.RemoveAll();
  const int n = loop.Size();
  if (!polygon || n < 3) return;
  const int k = FindNearestEntry(QVRMathPoint(point), polygon, loop, n).position;
  if (k < 0) return;
  const int before[2] = {k >= 3 ? k - 2 : (k == 2 ? n - 1 : n - 2), k >= 3 ? k - 1 : (k == 2 ? 1 : n - 1)};
  const int after[2] = {k < n - 1 ? k + 1 : (k == n - 1 ? 1 : 2), k < n - 1 ? k + 2 : (k == n - 1 ? 2 : 3)};
  for (int position : {before[0], before[1], k, after[0], after[1]}) stencil.Append(loop[position]);
}

// Compares only the corners of the cell on which the point is located, measuring from the point
// and not from its foot. A return of 0 can still leave vertex at -1 if no corner could be read.
int NearestVertexOfLocatedCell_(QVRFyrPolygon* polygon, QVRMathPoint const& point, int& vertex) {
  vertex = -1;
  if (!polygon) return 1;
  QVRMathPoint foot;
  int kind = -1, number = 0, second = 0;
  if (polygon->LocatePoint(foot, point, kind, number, second, 0.0) < 0 || kind < 0) return 1;
  std::vector<int> candidates;
  if (kind == 0) {
    candidates = {number};
  } else if (kind == 1) {
    candidates = {number, second};
  } else {
    int v[3];
    if (polygon->GetTriangle(number, v)) candidates.assign(v, v + 3);
  }
  double best = kInfinity;
  for (int c : candidates) {
    QVRMathPoint q;
    if (c <= 0 || !Position(polygon, c, q)) continue;
    const double d = point.SquareDistanceTo(q);
    if (d < best) {
      best = d;
      vertex = c;
    }
  }
  return 0;
}

// Gives half the largest distance from the vertices' mean point: a farthest vertex at distance 4
// gives 2. The radius stays 0 when no vertex can be read.
void BorderRadius_(QVRFyrPolygon* polygon, const QVRRawCollint& vertices, double& radius) {
  radius = 0.0;
  if (!polygon || vertices.IsEmpty()) return;
  std::vector<double> xyz;
  for (int v : vertices.Vector()) {
    QVRMathPoint q;
    if (!Position(polygon, v, q)) continue;
    xyz.insert(xyz.end(), {q.x(), q.y(), q.z()});
  }
  const int n = static_cast<int>(xyz.size() / 3);
  double centre[3], moments[3], axes[3][3];
  if (!InertialFrame_(n, xyz.data(), centre, moments, axes)) return;
  double farthest = 0.0;
  for (int i = 0; i < n; ++i) farthest = std::max(farthest, QVRMathPoint(&xyz[3 * i]).SquareDistanceTo(QVRMathPoint(centre)));
  radius = 0.5 * std::sqrt(farthest);
}

int GetLargestTriangle_(QVRFyrPolygon* polygon) {
  if (!polygon) return 1;
  // Triangle number 1 is also the result when no triangle can be measured.
  int largest = 1;
  double best = -kInfinity;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->GetTriangle(t, v) || v[0] == 0 || v[1] == 0 || v[2] == 0) continue;
    QVRMathPoint p[3];
    for (int i = 0; i < 3; ++i) Position(polygon, v[i], p[i]);
    const double area = TriangleAreaOf(p[0], p[1], p[2]);
    if (area > best) {
      best = area;
      largest = t;
    }
  }
  return largest;
}

// Each segment is given as six numbers, start then end. The closest points of the two carrying
// lines are found first, then tested against the segments. The result is 1 only if both lie
// strictly inside, between 0.001 and 0.999 of the length, and are closer than tol. For
// (0,0,0)-(4,0,0) and (1,-1,0)-(1,1,0), sa and sb are both 1, the fractions 0.25 and 0.5, and out
// is (1,0,0).
int ClosestPointsOfSegments_(double scale, double tol, const double a[6], const double b[6], QVRMathPoint& out) {
  const double s = scale == 1.0 ? 1.0 : scale;
  const QVRMathPoint a0 = QVRMathPoint(a) / s, a1 = QVRMathPoint(a + 3) / s;
  const QVRMathPoint b0 = QVRMathPoint(b) / s, b1 = QVRMathPoint(b + 3) / s;
  const double t = tol / s;
  QVRMathVector ua = a1 - a0, ub = b1 - b0;
  const double la = ua.Normalize(), lb = ub.Normalize();
  // c is the cosine of the angle between the directions and d minus its squared sine. Nearly
  // parallel lines bring d close to zero, and the divisions below would then lose their meaning.
  const double c = ua.Dot(ub), d = c * c - 1.0;
  if (std::fabs(d) <= 1e-9 || la == 0.0 || lb == 0.0) return 0;
  const QVRMathVector w = b0 - a0;
  const double wa = w.Dot(ua), wb = w.Dot(ub);
  const double sa = (wb * c - wa) / d;
  if (sa < -0.001 || sa > la * 1.001) return 0;
  const double sb = (wb - wa * c) / d;
  if (sb < -0.001 || sb > lb * 1.001) return 0;
  const QVRMathPoint p = a0 + ua * sa, q = b0 + ub * sb;
  // out is the point on the first segment, in the caller's units. It is written before the final
  // test, so it can change even when 0 is returned.
  out = p * s;
  const double ra = sa / la, rb = sb / lb;
  return (ra > 0.001 && ra < 0.999 && rb > 0.001 && rb < 0.999 && t * t > p.SquareDistanceTo(q)) ? 1 : 0;
}

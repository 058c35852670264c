/*
 * Edits and measures flow lines that are stored twice: as a polyline per flow, where the k-th
 * triangle owns the k-th pair of points, and as segments filed under the triangles they cross. In
 * the second form entry p of segmentFlows[t - 1] owns doubles 6 * (p - 1) to 6 * p - 1 of
 * segments[t - 1], so both lists must change in the same step. The intersection routines solve for
 * two parameters and then check how well the two lines really meet.
 */
#include "QVRTqmFlowGeometry.h"

#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

constexpr double kFar = 1.0e20;
// The threshold is absolute, so lengths count as well as angles: perpendicular vectors of length
// 1e-4 give a determinant of 1e-8 and are treated as parallel unless the coordinates are scaled
// first.
constexpr double kPlaneDeterminant = 1.0e-6;
constexpr double kResidual = 1.0e-6;
constexpr double kOriginDistance = 1.0e-9;
constexpr double kParameterMargin = 1.0e-6;

// A scale that is not a positive finite number leaves the coordinates as they are.
bool IsUnitScale(double scale) { return scale == 1.0 || !(scale > 0.0) || !std::isfinite(scale); }

// Coordinate planes of the 2 x 2 solves, in the order tried; the third index is the left-out one.
constexpr int kPlanes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};

// Solves u e - v f = w in the first plane whose determinant reaches 1e-6; false when none does.
// Returns the plane used through `plane`.
bool SolvePlanar(const QVRMathVector& e, const QVRMathVector& f, const QVRMathVector& w, double& u, double& v,
                 int& plane) {
  // Cramer's rule on two coordinates. With e = (2, 0, 0), f = (0, 4, 0), w = (1, -2, 0) the first
  // plane has det = -8 and gives u = v = 0.5. The left-out coordinate is not checked here, so
  // callers must test its residual.
  for (int k = 0; k < 3; ++k) {
    int i = kPlanes[k][0], j = kPlanes[k][1];
    double det = e[i] * (-f[j]) - e[j] * (-f[i]);
    if (std::fabs(det) < kPlaneDeterminant) continue;
    u = (w[i] * (-f[j]) - w[j] * (-f[i])) / det;
    v = (e[i] * w[j] - e[j] * w[i]) / det;
    plane = k;
    return true;
  }
  return false;
}

// Divides by the squared length of s, so the caller must rule out a zero-length segment first.
double SquareDistanceToSegment(const double* x, const double* s) {
  double d[3] = {s[3] - s[0], s[4] - s[1], s[5] - s[2]};
  double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double u = ((x[0] - s[0]) * d[0] + (x[1] - s[1]) * d[1] + (x[2] - s[2]) * d[2]) / l2;
  u = std::clamp(u, 0.0, 1.0);
  double r = 0.0;
  for (int c = 0; c < 3; ++c) {
    double e = x[c] - (s[c] + u * d[c]);
    r += e * e;
  }
  return r;
}

// Position of the first entry of `flow` in a per-triangle list, 0 when absent.
int FirstEntry(const QVRRawCollint& list, int flow) { return list.Locate(flow); }

// Position of the j-th entry (1-based) of `flow` in a per-triangle list, 0 when absent.
int NthEntry(const QVRRawCollint& list, int flow, int j) {
  int pos = 0;
  for (int k = 0; k < j; ++k) {
    pos = list.Locate(flow, pos + 1);
    if (!pos) return 0;
  }
  return pos;
}

}  // namespace

bool IsFlowClosed(double tolerance, int flow, const QVRTqmFlowSet& set) {
  if (!set.HasFlowSlot(flow)) return false;
  const QVRRawColldouble& p = set.points[flow];
  int n = p.Size() / 3;
  if (n == 0) return false;
  const double* a = p.Data();
  const double* b = p.Data() + 3 * (n - 1);
  double d2 = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
  return tolerance * tolerance > d2;
}

void AppendFlowPoints(int dst, QVRTqmFlowSet& dstSet, int src, const QVRTqmFlowSet& srcSet) {
  if (dst < 0 || !srcSet.HasFlowSlot(src)) return;
  // Copies first: source and destination may share their arrays.
  const std::vector<double> srcPoints = srcSet.points[src].Vector();
  const std::vector<int> srcTriangles = srcSet.triangles[src].Vector();
  dstSet.EnsureFlowSlot(dst);
  QVRRawColldouble& points = dstSet.points[dst];
  points.Vector().insert(points.Vector().end(), srcPoints.begin(), srcPoints.end());
  // A triangle can be crossed more than once, so visits are counted to pick the matching entry.
  // For triangles 7, 9, 7 the third step has j = 2 and takes the second entry of src in triangle
  // 7.
  std::unordered_map<int, int> occurrences;
  for (std::size_t k = 0; k < srcTriangles.size(); ++k) {
    int t = srcTriangles[k];
    dstSet.triangles[dst].Append(t);
    int j = ++occurrences[t];
    if (!dstSet.HasTriangle(t)) continue;
    // Stays zero when neither source has the segment; six doubles are still appended so that
    // segments and segmentFlows keep matching positions.
    double segment[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int p = srcSet.HasTriangle(t) ? NthEntry(srcSet.segmentFlows[t - 1], src, j) : 0;
    if (p && srcSet.segments[t - 1].Size() >= 6 * p) {
      std::copy_n(srcSet.segments[t - 1].Data() + 6 * (p - 1), 6, segment);
    } else if (srcPoints.size() >= 6 * (k + 1)) {
      std::copy_n(srcPoints.data() + 6 * k, 6, segment);
    }
    dstSet.segmentFlows[t - 1].Append(dst);
    dstSet.flowsPerTriangle[t - 1].Append(dst);
    std::vector<double>& segs = dstSet.segments[t - 1].Vector();
    segs.insert(segs.end(), segment, segment + 6);
  }
}

void RemoveFlowFromTriangles(int flow, QVRTqmFlowSet& set) {
  if (!set.HasFlowSlot(flow)) return;
  for (int t : set.triangles[flow].Vector()) {
    if (!set.HasTriangle(t)) continue;
    int p = FirstEntry(set.segmentFlows[t - 1], flow);
    if (p) {
      set.segmentFlows[t - 1].RemovePosition(p);
      std::vector<double>& segs = set.segments[t - 1].Vector();
      // Later segments move down together with their entries; p = 2 drops doubles 6 to 11. A
      // triangle listed twice is visited twice and loses one segment per visit.
      if (static_cast<int>(segs.size()) >= 6 * p) segs.erase(segs.begin() + 6 * (p - 1), segs.begin() + 6 * p);
    }
    set.flowsPerTriangle[t - 1].RemoveValue(flow);
  }
  // Cleared last because the loop above reads the triangle list.
  set.points[flow].RemoveAll();
  set.triangles[flow].RemoveAll();
}

void ReverseFlow(int flow, QVRTqmFlowSet& set) {
  if (!set.HasFlowSlot(flow)) return;
  std::vector<double>& p = set.points[flow].Vector();
  int n = static_cast<int>(p.size()) / 3;
  // Swapping whole points also swaps the two ends inside each pair, so pair k still belongs to
  // triangle k once the triangle list is reversed. The copies in segments keep their old
  // direction.
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap_ranges(p.begin() + 3 * i, p.begin() + 3 * i + 3, p.begin() + 3 * j);
  set.triangles[flow].Reverse();
}

// Looks for a counterexample: false needs a triangle crossed by both flows where their first
// segments are too far apart. With no shared triangle the answer is true. The ends of a are
// measured against the segment of b, so swapping the flows can change the result.
bool TestFlowProximity(double tolerance, int a, int b, const QVRTqmFlowSet& set) {
  if (!set.HasFlowSlot(a)) return true;
  double tol2 = tolerance * tolerance;
  for (int t : set.triangles[a].Vector()) {
    if (!set.HasTriangle(t)) continue;
    const QVRRawCollint& list = set.segmentFlows[t - 1];
    int p = FirstEntry(list, a);
    if (!p) continue;
    int q = FirstEntry(list, b);
    if (!q) continue;
    const QVRRawColldouble& segs = set.segments[t - 1];
    if (segs.Size() < 6 * std::max(p, q)) continue;
    if (SegmentEndsSquareDistance(segs.Data() + 6 * (p - 1), segs.Data() + 6 * (q - 1)) >= tol2) return false;
  }
  return true;
}

// Measures the two ends of p against s, not the true distance between segments: p from (0, -1, 0)
// to (0, 1, 0) crosses s from (-1, 0, 0) to (1, 0, 0), yet the result is 1. A zero-length s yields
// kFar.
double SegmentEndsSquareDistance(const double p[6], const double s[6]) {
  double l2 = (s[3] - s[0]) * (s[3] - s[0]) + (s[4] - s[1]) * (s[4] - s[1]) + (s[5] - s[2]) * (s[5] - s[2]);
  if (!(l2 > 0.0)) return kFar;
  double d0 = SquareDistanceToSegment(p, s);
  double d1 = SquareDistanceToSegment(p + 3, s);
  return std::min({d0, d1, kFar});
}

double PointSegmentSquareDistance(double scale, const QVRMathPoint& x, const QVRMathPoint& a, const QVRMathPoint& b) {
  double k = IsUnitScale(scale) ? 1.0 : scale;
  QVRMathPoint xs = x / k, as = a / k, bs = b / k;
  QVRMathVector d = bs - as;
  double l2 = d.SquareNorm();
  double u = l2 > 0.0 ? std::clamp((xs - as).Dot(d) / l2, 0.0, 1.0) : 0.0;
  QVRMathPoint y = (as + d * u) * k;
  return x.SquareDistanceTo(y);
}

bool TestPointAgainstFlow(const QVRMathPoint& p, const QVRMathPoint& q, const QVRRawColldouble& list1,
                          const QVRRawColldouble& list2, double tolerance) {
  const double pq[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
  double tol2 = tolerance * tolerance;
  for (const QVRRawColldouble* list : {&list1, &list2}) {
    int n = list->Size() / 6;
    for (int k = 0; k < n; ++k)
      if (tol2 >= SegmentEndsSquareDistance(pq, list->Data() + 6 * k)) return true;
  }
  return false;
}

bool IntersectLineWithTriangleUnscaled(double tolerance, const QVRMathPoint& p, const QVRMathPoint& q,
                                       const QVRMathPoint& r, const QVRMathVector& d, double& t, QVRMathPoint& x,
                                       bool excludeOrigin) {
  QVRMathVector e = q - p, w = r - p;
  double u = 0.0, s = 0.0;
  int plane = 0;
  if (!SolvePlanar(e, d, w, u, s, plane)) return false;
  // u runs along the edge pq and must lie within it up to the tolerance; s runs along the line
  // through r and is not bounded, so hits on either side of r count.
  if (u < -tolerance || u > 1.0 + tolerance) return false;
  int k = kPlanes[plane][2];
  if (std::fabs(e[k] * u - d[k] * s - w[k]) > kResidual) return false;
  // A hit accepted just outside the edge is moved onto its end: with tolerance 0.01, u = 1.005
  // becomes 1.
  u = std::clamp(u, 0.0, 1.0);
  QVRMathPoint hit = p * (1.0 - u) + q * u;
  if (excludeOrigin && hit.DistanceTo(r) < kOriginDistance) return false;
  t = u;
  x = hit;
  return true;
}

bool IntersectLineWithTriangle(double scale, double tolerance, const QVRMathPoint& p, const QVRMathPoint& q,
                               const QVRMathPoint& r, const QVRMathVector& d, double& t, QVRMathPoint& x,
                               bool excludeOrigin) {
  if (IsUnitScale(scale)) return IntersectLineWithTriangleUnscaled(tolerance, p, q, r, d, t, x, excludeOrigin);
  if (!IntersectLineWithTriangleUnscaled(tolerance, p / scale, q / scale, r / scale, d, t, x, excludeOrigin))
    return false;
  x *= scale;
  return true;
}

int IntersectSegmentsUnscaled(const QVRMathPoint& a, const QVRMathVector& da, const QVRMathPoint& b,
                              const QVRMathVector& db, double& s, double& t) {
  s = 0.0;
  t = 0.0;
  QVRMathVector w = b - a;
  double u = 0.0, v = 0.0;
  int plane = 0;
  if (!SolvePlanar(da, db, w, u, v, plane)) return 0;
  int k = kPlanes[plane][2];
  bool meet = std::fabs(u * da[k] - v * db[k] - w[k]) <= kResidual && u >= -kParameterMargin &&
              u <= 1.0 + kParameterMargin && v >= -kParameterMargin && v <= 1.0 + kParameterMargin;
  if (!meet) return 0;
  // Parameters within the margin of 0 snap to 0, so -4e-7 becomes 0, while 1.0000005 is accepted
  // and returned as it is.
  s = std::fabs(u) <= kParameterMargin ? 0.0 : u;
  t = std::fabs(v) <= kParameterMargin ? 0.0 : v;
  return 1;
}

int IntersectSegments(double scale, const QVRMathPoint& a, const QVRMathVector& da, const QVRMathPoint& b,
                      const QVRMathVector& db, double& s, double& t) {
  if (IsUnitScale(scale)) return IntersectSegmentsUnscaled(a, da, b, db, s, t);
  double inv = 1.0 / scale;
  return IntersectSegmentsUnscaled(a * inv, da * inv, b * inv, db * inv, s, t);
}

int IntersectFlowSegments(double scale, const double sa[6], const double sb[6], double tolerance, QVRMathPoint& x) {
  double k = IsUnitScale(scale) ? 1.0 : scale;
  QVRMathPoint a0(sa[0] / k, sa[1] / k, sa[2] / k), a1(sa[3] / k, sa[4] / k, sa[5] / k);
  QVRMathPoint b0(sb[0] / k, sb[1] / k, sb[2] / k), b1(sb[3] / k, sb[4] / k, sb[5] / k);
  QVRMathVector da = a1 - a0, db = b1 - b0;
  QVRMathVector ua = da, ub = db;
  ua.Normalize();
  ub.Normalize();
  double c = ua.Dot(ub);
  // Minus the squared sine of the angle between the directions. Near 0 the closest points are not
  // determined, so parallel segments give no crossing even if they overlap.
  double det = c * c - 1.0;
  if (std::fabs(det) <= 1.0e-9) {
    QVRTqmP2QAlwaysOut() << " determinant Interserction : " << std::fabs(det) << "\n";
    return 0;
  }
  QVRMathVector w = b0 - a0;
  double pa = ua.Dot(w), pb = ub.Dot(w);
  // Lengths from a0 and b0 to the closest points of the two lines. For a from (0, 0, 0) to (4, 0,
  // 0) and b from (1, -1, 0) to (1, 1, 0), c = 0, det = -1, pa = 1 and pb = -1, so sA = sB = 1 and
  // the lines meet at (1, 0, 0).
  double sA = (pb * c - pa) / det;
  double sB = (pb - pa * c) / det;
  if (sA < -0.001 || sA > 1.001 * da.Norm() || sB < -0.001 || sB > 1.001 * db.Norm()) return 0;
  QVRMathPoint xa = (a0 + ua * sA) * k;
  QVRMathPoint xb = (b0 + ub * sB) * k;
  if (!(xa.SquareDistanceTo(xb) < tolerance * tolerance)) return 0;
  x = xa;
  return 1;
}

void LocateVerticesOnConstraints(const QVRListPtrQVRTqmP2QConstraint* constraints, const QVRRawCollint& vertices,
                                 int a, int b, unsigned char& onConstraint, unsigned char& inList) {
  onConstraint = 0;
  inList = 0;
  if (constraints) {
    for (QVRTqmP2QConstraint* c : constraints->Vector()) {
      if (!c) continue;
      // A vertex number below 1 counts as present. Both vertices must lie on the same constraint;
      // one on each of two constraints is not enough.
      bool hasA = a < 1 || c->Locate(a) != 0;
      bool hasB = b < 1 || c->Locate(b) != 0;
      if (hasA && hasB) {
        onConstraint = 1;
        break;
      }
    }
  }
  bool inA = a < 1 || vertices.Locate(a) != 0;
  bool inB = b < 1 || vertices.Locate(b) != 0;
  if (inA && inB) inList = 1;
}

void OpenUnclosableConstraints(QVRFyrPolygon* polygon, QVRListPtrQVRTqmP2QConstraint* constraints) {
  if (!polygon || !constraints) return;
  for (int i = 1; i <= constraints->Size(); ++i) {
    QVRTqmP2QConstraint* c = (*constraints)[i];
    if (!c) continue;
    const QVRRawCollint* vertices = nullptr;
    int n = c->GetVerticesNum(vertices);
    if (n < 3 || !vertices) {
      c->SetClosed(0);
      continue;
    }
    int t1 = 0, t2 = 0;
    // Closing a constraint takes an edge from its last vertex back to its first. When no triangle
    // is reported on either side of that edge, the constraint is opened.
    polygon->GetTrianglesAroundEdge((*vertices)[1], (*vertices)[n], t1, t2);
    if (t1 == 0 && t2 == 0) c->SetClosed(0);
  }
}

// outKeys is ascending in both orders, so it runs parallel to outItems just in the ascending case.
// Outputs are cleared before the input is read, so items must not be the same object as outItems.
void SortItemsByKey(int order, const QVRRawCollint& items, int n, const double* keys, QVRRawCollint& outItems,
                    QVRRawColldouble& outKeys) {
  outItems.RemoveAll();
  outKeys.RemoveAll();
  if (items.IsEmpty() || n <= 0 || !keys || n > items.Size()) return;
  std::vector<int> idx(n);
  std::iota(idx.begin(), idx.end(), 0);
  auto less = [keys](int i, int j) {
    // NaN keys rank after the numbers and equal to one another; a plain < on NaN would break the
    // strict weak ordering that stable_sort requires.
    bool ni = std::isnan(keys[i]), nj = std::isnan(keys[j]);
    if (ni || nj) return !ni && nj;
    return keys[i] < keys[j];
  };
  std::stable_sort(idx.begin(), idx.end(), less);
  for (int i : idx) outKeys.Append(keys[i]);
  if (order >= 1) {
    for (int i : idx) outItems.Append(items[i + 1]);
    return;
  }
  // Descending: groups of equal keys from the last to the first, each in input order.
  int end = n;
  while (end > 0) {
    // Items A, B, C with keys 2, 1, 2 sort to B, A, C; the group with key 2 goes out first, giving
    // A, C, B. Plain reversal would give C, A, B and lose the input order among equals.
    int begin = end - 1;
    while (begin > 0 && !less(idx[begin - 1], idx[begin])) --begin;
    for (int k = begin; k < end; ++k) outItems.Append(items[idx[k] + 1]);
    end = begin;
  }
}

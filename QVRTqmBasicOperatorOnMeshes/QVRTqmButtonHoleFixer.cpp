/*
 * Closes narrow slits and small holes in a triangle mesh by editing their border in place. A run
 * raises a search radius in equal steps and repeats a pass at each radius until no loop is left or
 * the pass reports no change. A pass merges coincident border vertices, collects the border loops,
 * works round each loop corner by corner, then merges again. The helpers at the top measure
 * angles, flatness and folding from current positions, so an edit is tested against the mesh as
 * earlier edits left it. The loop count and the changed flag carry the outcome of a pass back to
 * the run.
 */
#include "QVRTqmButtonHoleFixer.h"

#include "QVRTqmSmallLoopFinder.h"

#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyTopoUtil.h"
#include "QVRResult.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr double kThirtyDegrees = 0.5235987755982988;
// The cosine of about 179.99 degrees, so a border counts as straight when it bends by less than
// roughly 0.01 degree.
constexpr double kStraight = -0.9999999848;
constexpr double kFlatDegrees = 0.001;

// Rounds the magnitude and puts the sign back, so the grid is symmetric about zero: with d = 0.1,
// 0.26 gives 0.3 and -0.26 gives -0.3. A step that is zero, negative or not a number leaves the
// coordinate as it is.
double SnapToGrid(double c, double d) {
  if (!(d > 0.0)) return c;
  const double sign = c < 0.0 ? -1.0 : 1.0;
  return sign * std::floor(std::fabs(c) / d + 0.5) * d;
}

// The result is -1 where the border runs straight on through m and 1 where it folds back on
// itself. An edge of zero length also gives 1, so CloseLoop handles such a vertex as a sharp
// corner.
double Cosine(const QVRMathPoint& a, const QVRMathPoint& m, const QVRMathPoint& b) {
  const QVRMathVector u = a - m, v = b - m;
  const double n = u.Norm() * v.Norm();
  return n > 0.0 ? u.Dot(v) / n : 1.0;
}

/// Whether the triangles around v are at least two and all normal within 0.001 degree of the first.
bool FlatFan(QVRIPolyMesh& mesh, int v) {
  QVRRawCollint around;
  if (!mesh.GetTrianglesAroundVertex(v, around) || around.Size() < 2) return false;
  QVRPolyGeoUtil geometry(&mesh);
  QVRMathVector first;
  if (!geometry.GetTriangleNormal(around[1], first)) return false;
  for (int i = 2; i <= around.Size(); ++i) {
    QVRMathVector n;
    if (!geometry.GetTriangleNormal(around[i], n)) return false;
    if (first.GetAngleTo(n) * 180.0 / 3.14159265358979323846 > kFlatDegrees) return false;
  }
  return true;
}

/// Whether merging `gone` into `keep`, with `keep` then at `target`, would turn a triangle around
/// either over (its normal against the former one) or flatten it; triangles on both vanish.
bool MergeFolds(QVRIPolyMesh& mesh, int keep, int gone, const QVRMathPoint& target) {
  for (int v : {keep, gone}) {
    QVRRawCollint around;
    if (!mesh.GetTrianglesAroundVertex(v, around)) return true;
    for (int i = 1; i <= around.Size(); ++i) {
      int c[3];
      if (!mesh.GetTriangle(around[i], c)) continue;
      if ((c[0] == keep || c[1] == keep || c[2] == keep) && (c[0] == gone || c[1] == gone || c[2] == gone)) continue;
      QVRMathPoint before[3], after[3];
      for (int k = 0; k < 3; ++k) {
        if (!mesh.GetVertexPosition(c[k], before[k])) return true;
        after[k] = c[k] == keep || c[k] == gone ? target : before[k];
      }
      const QVRMathVector n0 = (before[1] - before[0]).Cross(before[2] - before[0]);
      const QVRMathVector n1 = (after[1] - after[0]).Cross(after[2] - after[0]);
      // The dot product compares direction and area at once: a triangle that stays in its plane
      // must keep more than a thousandth of its area. A triangle that already has no area gives 0
      // > 0 and therefore blocks the merge.
      if (!(n1.Dot(n0) > 1e-3 * n0.SquareNorm())) return true;
    }
  }
  return false;
}

}  // namespace

// The threshold is kept as a cosine, about 0.866, to be compared directly with Cosine. A larger
// cosine means a sharper corner.
QVRTqmButtonHoleFixer::QVRTqmButtonHoleFixer(QVRIPolyMesh* mesh)
    : m_mesh(mesh), m_cornerThreshold(std::cos(kThirtyDegrees)) {}

QVRTqmButtonHoleFixer::~QVRTqmButtonHoleFixer() { m_mesh = nullptr; }

int QVRTqmButtonHoleFixer::GetNbSteps(double r2, double& step) {
  const double r = std::sqrt(r2);
  // Larger radii get more steps, so the radius grows gently: r2 = 0.0625 gives r = 0.25, 10 steps
  // and a step of 0.025.
  const int n = r >= 0.5 ? 25 : r >= 0.4 ? 20 : r >= 0.3 ? 15 : r >= 0.2 ? 10 : 5;
  step = r / n;
  return n;
}

long QVRTqmButtonHoleFixer::Run(double r2) {
  m_error = 0;
  if (!m_mesh) return m_error = 1, QVR_E_FAIL;
  double step = 0.0;
  const int steps = GetNbSteps(r2, step);
  for (int k = 1; k <= steps; ++k) {
    m_rho2 = (k * step) * (k * step);
    m_mergeThreshold = 0.1 * m_rho2;
    // A pass that changes something removes a border edge: no more passes than vertices.
    const int cap = m_mesh->GetNbVertices() + 1;
    for (int pass = 0; pass < cap; ++pass) {
      if (!Pass(m_rho2)) return QVR_E_FAIL;
      // The loop count is taken before the loops are closed, so closing the last one still needs
      // another pass to find zero.
      if (!m_changed || m_loopCount == 0) break;
    }
    if (m_loopCount == 0) return QVR_S_OK;
  }
  return QVR_S_OK;
}

bool QVRTqmButtonHoleFixer::Pass(double rho2) {
  m_changed = false;
  QVRRawCollint merged;
  if (QVRFailed(MergeCoincidentVertices(merged, m_tolerance, true, true))) return false;
  QVRTqmSmallLoopFinder finder(m_mesh);
  if (QVRFailed(finder.Run())) {
    m_error = finder.GetErrorCode();
    return false;
  }
  m_loopCount = finder.GetNbLoops();
  if (m_loopCount == 0) return true;
  std::vector<QVRRawCollint> loops;
  for (int i = 1; i <= m_loopCount; ++i) loops.push_back(finder.GetLoop(i));
  for (const QVRRawCollint& loop : loops) CloseLoop(loop, m_cornerThreshold, rho2);
  return QVRSucceeded(MergeCoincidentVertices(merged, m_tolerance, true, true));
}

long QVRTqmButtonHoleFixer::MergeCoincidentVertices(QVRRawCollint& merged, double d, bool borderOnly, bool rewrite) {
  merged.RemoveAll();
  if (!m_mesh) return m_error = 1, QVR_E_FAIL;
  std::map<std::array<float, 3>, int> first;
  std::map<int, int> sendTo;
  for (int v = 1; v <= m_mesh->GetMaxVertexNumber(); ++v) {
    if (!m_mesh->IsAVertex(v) || (borderOnly && !m_mesh->IsBoundaryVertex(v))) continue;
    QVRMathPoint p;
    if (!m_mesh->GetVertexPosition(v, p)) continue;
    const std::array<float, 3> key = {static_cast<float>(SnapToGrid(p[0], d)),
                                      static_cast<float>(SnapToGrid(p[1], d)),
                                      static_cast<float>(SnapToGrid(p[2], d))};
    // Vertices are visited in ascending order and emplace never overwrites, so the lowest number
    // in a cell is kept. That vertex never enters sendTo itself, so no merge target is merged away
    // later in the loop.
    auto found = first.emplace(key, v);
    if (!found.second) {
      sendTo[v] = found.first->second;
      merged.Append(v);
    }
  }
  if (!rewrite || sendTo.empty()) return QVR_S_OK;
  if (m_mesh->GetNbTriangles() == 0) return m_error = 2, QVR_E_FAIL;
  // One merge at a time, each refused when it would turn a triangle over: vertices that only
  // share a grid cell may lie far enough apart for that. Triangles on both vertices vanish.
  QVRRawCollint done;
  for (int i = 1; i <= merged.Size(); ++i) {
    const int v = merged[i], w = sendTo[v];
    QVRMathPoint target;
    if (!m_mesh->GetVertexPosition(w, target) || MergeFolds(*m_mesh, w, v, target)) continue;
    if (m_mesh->MergeVertices(w, v)) done.Append(v);
  }
  merged = done;
  return QVR_S_OK;
}

// Only the returned distance is clamped to the segment; foot and t stay on the infinite line. With
// p = (0,0,0), q = (10,0,0) and x = (12,1,0), t is 1.2, foot is (12,0,0) and the result is 5,
// measured to q. Callers must test t before using foot.
double QVRTqmButtonHoleFixer::ProjectOnSegment(const QVRMathPoint& x, const QVRMathPoint& p, const QVRMathPoint& q,
                                               QVRMathPoint& foot, double& t) {
  const double length = (q - p).Norm();
  if (length < 1e-12) {
    t = 0.0;
    foot = p;
    return (x - p).SquareNorm();
  }
  const QVRMathVector u = (q - p) / length;
  const double s = (x - p).Dot(u);
  foot = p + u * s;
  t = s / length;
  if (t < 0.0) return (x - p).SquareNorm();
  if (t > 1.0) return (x - q).SquareNorm();
  return (x - foot).SquareNorm();
}

long QVRTqmButtonHoleFixer::ZipVertexIntoEdge(int x, int p, int q, const QVRMathPoint& foot) {
  if (!m_mesh) return m_error = 1, QVR_E_FAIL;
  int t1 = 0, t2 = 0;
  if (!m_mesh->GetTrianglesAroundEdge(p, q, t1, t2)) return QVR_E_FAIL;
  const int t = t1 ? t1 : t2;
  if (!t) return QVR_E_FAIL;
  QVRPolyGeoUtil geometry(m_mesh);
  QVRMathVector normal;
  geometry.GetTriangleNormal(t, normal);
  const int r = QVRPolyTopoUtil(m_mesh).GetOppositeVertex(t, p, q);
  // If x is already the third corner, both new triangles would name it twice, so the zip is
  // refused before anything is removed.
  if (r <= 0 || r == x) return QVR_E_FAIL;
  m_mesh->RemoveTriangle(t, 0);
  for (const std::array<int, 3>& corners : {std::array<int, 3>{r, p, x}, std::array<int, 3>{r, x, q}}) {
    const int added = m_mesh->AddTriangle(corners[0], corners[1], corners[2]);
    QVRMathVector n;
    // A new triangle facing more than about 90 degrees away from the removed one has its first two
    // corners swapped, which turns it to the old side.
    if (added && geometry.GetTriangleNormal(added, n) && n.GetAngleTo(normal) > 1.57)
      m_mesh->ModifyTriangle(added, corners[1], corners[0], corners[2]);
  }
  if (m_averaging) m_mesh->SetVertexPosition(x, foot);
  return QVR_S_OK;
}

bool QVRTqmButtonHoleFixer::Merge(int keep, int gone, bool midpoint) {
  QVRMathPoint pk, pg;
  if (!m_mesh->GetVertexPosition(keep, pk) || !m_mesh->GetVertexPosition(gone, pg)) return false;
  const QVRMathPoint target = midpoint && m_averaging ? pk + (pg - pk) * 0.5 : pk;
  // The fold test needs the final position, so the target is worked out first, and the kept vertex
  // moves only once the merge has succeeded.
  if (MergeFolds(*m_mesh, keep, gone, target) || !m_mesh->MergeVertices(keep, gone)) return false;
  if (midpoint && m_averaging) m_mesh->SetVertexPosition(keep, target);
  return true;
}

void QVRTqmButtonHoleFixer::CloseLoop(const QVRRawCollint& loop, double cosMax, double rho2) {
  if (loop.Size() < 2) return;
  std::vector<int> w;
  for (int i = 1; i <= loop.Size(); ++i) w.push_back(loop[i]);
  if (w.size() > 1 && w.front() == w.back()) w.pop_back();
  // This limit is on squared distance, so vertices merge within about 0.32 of the radius: a radius
  // of 0.1 gives 0.001, or a distance near 0.032.
  const double mergeLimit = 0.1 * rho2;
  int changes = 0;
  bool restart = true;
  // Each successful edit removes at least one entry from w and restarts the scan, because the
  // indices and neighbours have shifted. The shrinking list also guarantees that the loop ends.
  while (restart && w.size() >= 3) {
    restart = false;
    const int n = static_cast<int>(w.size());
    for (int i = 0; i < n && !restart; ++i) {
      const int a = w[(i + n - 1) % n], m = w[i], b = w[(i + 1) % n];
      QVRMathPoint pa, pm, pb;
      if (!m_mesh->GetVertexPosition(a, pa) || !m_mesh->GetVertexPosition(m, pm) ||
          !m_mesh->GetVertexPosition(b, pb))
        continue;
      const double cosM = Cosine(pa, pm, pb);
      // A straight border vertex of a flat fan goes only when it nearly meets a neighbour: the
      // vertices of a clean border are kept, however fine.
      if (cosM < kStraight && FlatFan(*m_mesh, m)) {
        // The neighbour stays where it is, since moving it to a midpoint could pull a real corner
        // out of place.
        if ((pa - pm).SquareNorm() < mergeLimit && Merge(a, m, false))
          w.erase(w.begin() + i), restart = true;
        else if ((pm - pb).SquareNorm() < mergeLimit && Merge(b, m, false))
          w.erase(w.begin() + i), restart = true;
        continue;
      }
      // Corners wider than 30 degrees are never zipped; only a very short edge beside them is
      // collapsed.
      if (cosM < cosMax) {
        if ((pa - pm).SquareNorm() < mergeLimit && Merge(a, m, true)) {
          w.erase(w.begin() + i), restart = true;
        } else if ((pm - pb).SquareNorm() < mergeLimit && Merge(m, b, true)) {
          w.erase(w.begin() + (i + 1) % n), restart = true;
        }
        continue;
      }
      // A sharp corner: zip one side into the other, or close the tip.
      QVRMathPoint foot;
      double t = 0.0;
      // With m = (0,0,0), b = (10,0,0) and a = (4,0.5,0), t is 0.4 and the squared distance 0.25,
      // so a radius of 0.5 zips a into edge m-b. Edge a-m is then shared on both sides, m leaves
      // the loop and a becomes the neighbour of b. The limits on t keep the split away from the
      // edge's ends, where a sliver would result.
      if (ProjectOnSegment(pa, pm, pb, foot, t) <= rho2 && t > 0.01 && t < 0.999 &&
          QVRSucceeded(ZipVertexIntoEdge(a, m, b, foot))) {
        w.erase(w.begin() + i), ++changes, restart = true;
      } else if (ProjectOnSegment(pb, pa, pm, foot, t) <= rho2 && t > 0.01 && t < 0.999 &&
                 QVRSucceeded(ZipVertexIntoEdge(b, a, m, foot))) {
        w.erase(w.begin() + i), ++changes, restart = true;
      } else if ((pa - pb).SquareNorm() <= mergeLimit && Merge(a, b, false)) {
        // Joining the two sides takes both m and b out of the loop. The higher index is erased
        // first so that the lower stays valid, also when b wraps round to index 0.
        const int ib = (i + 1) % n;
        w.erase(w.begin() + std::max(i, ib));
        w.erase(w.begin() + std::min(i, ib));
        ++changes, restart = true;
      }
    }
  }
  // Collapsed short edges are not counted, so on their own they do not cause another pass at the
  // same radius.
  if (changes > 0) m_changed = true;
}

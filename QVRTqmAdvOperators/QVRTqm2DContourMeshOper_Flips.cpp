#include "QVRTqm2DContourMeshOper.h"

#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRResult.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Passes over the triangles stop once one changes nothing; heights on the border of the flatness
// tolerance could otherwise flip one edge back and forth.
constexpr int kMaxFlipPasses = 64;

struct Heights {
  double z[3];
};

bool ReadHeights(QVRIPolyMesh* mesh, int t, Heights& h) {
  QVRMathPoint p0, p1, p2;
  if (!mesh->GetTrianglePositions(t, p0, p1, p2)) return false;
  h = {{p0.z(), p1.z(), p2.z()}};
  return true;
}

// Flat: the second and third heights within eps of the first, bounds included (strict: excluded).
bool IsFlat(const Heights& h, double eps, bool strict) {
  const double d1 = std::fabs(h.z[1] - h.z[0]), d2 = std::fabs(h.z[2] - h.z[0]);
  return strict ? d1 < eps && d2 < eps : d1 <= eps && d2 <= eps;
}

// The height of the first corner not strictly within eps of `level`; the third when all are.
double FirstOffLevel(const Heights& h, double level, double eps) {
  for (int i = 0; i < 2; ++i)
    if (!(std::fabs(h.z[i] - level) < eps)) return h.z[i];
  return h.z[2];
}

// The triangle on the other side of edge a-b from t; 0 when there is none or the query fails.
int Across(QVRIPolyMesh* mesh, int a, int b, int t) {
  int t1 = 0, t2 = 0;
  if (!mesh->GetTrianglesAroundEdge(a, b, t1, t2)) return 0;
  if (t1 == t) return t2;
  return t2 == t ? t1 : 0;
}

double Turn(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Flipping chord p-q of triangles (p, q, apex) and u keeps the mesh flat in x-y only when the
// segment from the apex to u's far corner crosses the chord.
bool FlipKeepsThePlane(QVRIPolyMesh* mesh, int p, int q, int apex, int u) {
  int v[3];
  if (!mesh->GetTriangle(u, v)) return false;
  const int far = v[0] != p && v[0] != q ? v[0] : (v[1] != p && v[1] != q ? v[1] : v[2]);
  QVRMathPoint pp, pq, pa, pf;
  if (!mesh->GetVertexPosition(p, pp) || !mesh->GetVertexPosition(q, pq) || !mesh->GetVertexPosition(apex, pa) ||
      !mesh->GetVertexPosition(far, pf))
    return false;
  return Turn(pa, pf, pp) * Turn(pa, pf, pq) < 0.0;
}

// The side of the triangle whose vertex numbers lie farthest apart, contour segments left out;
// on equal spans (a, b) comes first, then (b, c), then (a, c). False when every side is a segment.
bool Chord(const int v[3], const std::set<std::pair<int, int>>& segments, int& p, int& q, int& apex) {
  const int sides[3][3] = {{v[0], v[1], v[2]}, {v[1], v[2], v[0]}, {v[0], v[2], v[1]}};
  int best = -1;
  for (int s = 0; s < 3; ++s) {
    const int a = sides[s][0], b = sides[s][1];
    if (segments.count({std::min(a, b), std::max(a, b)})) continue;
    if (best < 0 || std::abs(b - a) > std::abs(sides[best][1] - sides[best][0])) best = s;
  }
  if (best < 0) return false;
  p = sides[best][0], q = sides[best][1], apex = sides[best][2];
  return true;
}

}  // namespace

// A flat triangle joins points of one height, as a triangle across a contour does. Its chord is
// the side whose vertex numbers lie farthest apart (contour points are numbered along their
// contour); a chord on the border removes the triangle, otherwise the chord is flipped when the
// neighbours step across it. Contour segments (closing segments and segments to a point met again
// span many numbers too) are never chords.
long QVRTqm2DContourMeshOper::FlipEdges(QVRIPolyMesh* view) {
  if (!view) return QVR_E_FAIL;
  const QVRTolerance* tolerance = m_factory ? m_factory->GetToleranceObject() : QVRGetDefaultTolerance();
  if (!tolerance->IsValid()) {
    QVRToleranceError(tolerance);
    tolerance = QVRGetDefaultTolerance();
  }
  const double eps = tolerance->GetLength();
  std::set<std::pair<int, int>> segments;
  for (int s = 1; s + 1 <= m_segments.Size(); s += 2) {
    const int a = m_segments[s] + 1, b = m_segments[s + 1] + 1;
    segments.insert({std::min(a, b), std::max(a, b)});
  }
  bool changed = true;
  for (int pass = 0; changed && pass < kMaxFlipPasses; ++pass) {
    changed = false;
    int nT = view->GetMaxTriangleNumber();
    for (int t = 1; t <= nT; ++t) {
      Heights h;
      if (!view->IsATriangle(t) || !ReadHeights(view, t, h) || !IsFlat(h, eps, false)) continue;
      const double level = h.z[0];
      int v[3];
      if (!view->GetTriangle(t, v)) continue;
      int p = 0, q = 0, apex = 0;
      if (!Chord(v, segments, p, q, apex)) continue;
      const int u = Across(view, p, q, t);
      if (u == 0) {
        view->RemoveTriangle(t, 0);
        view->Compact();
        nT = view->GetMaxTriangleNumber();
        changed = true;
        continue;
      }
      Heights hu, h1, h2;
      if (!ReadHeights(view, u, hu) || IsFlat(hu, eps, true)) continue;
      const double du = level - FirstOffLevel(hu, level, eps);
      const int o1 = Across(view, apex, p, t), o2 = Across(view, apex, q, t);
      if (o1 == 0 || o2 == 0 || !ReadHeights(view, o1, h1) || !ReadHeights(view, o2, h2)) continue;
      const double d1 = FirstOffLevel(h1, level, eps) - level, d2 = FirstOffLevel(h2, level, eps) - level;
      if (std::fabs(d2 + du) < eps || std::fabs(d1 + du) < eps) continue;
      if (FlipKeepsThePlane(view, p, q, apex, u) && (view->FlipEdge(p, q) || view->FlipEdge(q, p))) changed = true;
    }
  }
  return QVR_S_OK;
}

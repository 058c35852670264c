// Offset and smoothing of closed point loops (the last point repeats the first).

#include "QVRTqmPolygonGeometry.h"

#include <vector>

#include "QVRMathSetOfPoints.h"

namespace {

// Unit vector; a vector of squared norm exactly 1 is kept as it is, a zero vector stays zero.
QVRMathVector Unit(QVRMathVector v) {
  if (v.SquareNorm() != 1.0) v.Normalize();
  return v;
}

int Previous(int i, int n) { return i == 0 ? n - 2 : i - 1; }
int Next(int i, int n) { return i == n - 1 ? 1 : i + 1; }

// Newell normal of the loop: the side it turns round counter-clockwise.
QVRMathVector LoopNormal(const std::vector<QVRMathPoint>& p) {
  QVRMathVector n;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) n += p[k].AsVector().Cross(p[k + 1].AsVector());
  n.Normalize();
  return n;
}

}  // namespace

void OffsetClosedPointSequence_(double distance, QVRMathSetOfPoints* points) {
  if (!points || distance == 0.0 || points->GetNbPoints() < 3) return;
  const std::vector<QVRMathPoint> old = points->Vector();
  const int n = static_cast<int>(old.size());
  const QVRMathVector normal = LoopNormal(old);
  std::vector<QVRMathPoint> moved(old);
  for (int i = 0; i < n; ++i) {
    const QVRMathPoint& prev = old[Previous(i, n)];
    const QVRMathPoint& next = old[Next(i, n)];
    const QVRMathVector u = Unit(old[i] - prev), w = Unit(old[i] - next);
    QVRMathVector bisector = Unit((u + w) * 0.5);
    // Collinear or repeated points have no bisector: move across the chord instead, to the side
    // away from the one the loop turns round.
    if (u.SquareNorm() == 0.0 || w.SquareNorm() == 0.0 || bisector.SquareNorm() == 0.0)
      bisector = Unit((next - prev).Cross(normal));
    moved[i] = old[i] + bisector * distance;
  }
  points->Vector() = moved;
}

void SmoothPointSequence_(int passes, QVRMathSetOfPoints* points) {
  if (!points || points->GetNbPoints() < 3) return;
  std::vector<QVRMathPoint>& p = points->Vector();
  const int n = static_cast<int>(p.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < n; ++i) p[i] = p[Previous(i, n)] * 0.25 + p[i] * 0.5 + p[Next(i, n)] * 0.25;
    p[0] = p[n - 1];
  }
}

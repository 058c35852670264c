/*
 * Finds the point nearest to a given point where a mesh's border loops cross the plane through
 * that point. Run gets the borders from the mesh, walks each loop segment by segment, and hands
 * each segment to the Crossing helper, keeping the closest accepted crossing.
 * GetScanPointCoordinates turns a position in a loop into vertex coordinates and rejects those
 * that do not resolve to a vertex.
 */
#include "QVRTqmPointSnap2HoleOper.h"

#include "QVRTqmFactoryObjectGuard.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRMathConstants.h"
#include "QVRTolerance.h"

#include <cmath>
#include <cstring>

namespace {

/// Crossing of segment a-b with the plane (p, n), when the segment touches or crosses it.
bool Crossing(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& p, const QVRMathVector& n,
              double linearTolerance, QVRMathPoint& x) {
  // Signed distances along n, scaled by its length: the same strict sign on both ends means no
  // crossing, while a zero means an end touches the plane.
  const double sa = (a - p).Dot(n), sb = (b - p).Dot(n);
  if (sa * sb > 0.0) return false;
  // A zero-length segment also ends up in the branch below, which keeps the division from becoming
  // 0/0.
  const double denominator = (b - a).Dot(n);
  // A segment lying in the plane: its nearest end stands for the crossing.
  if (std::fabs(denominator) <= linearTolerance * (b - a).Norm()) {
    x = (a - p).SquareNorm() <= (b - p).SquareNorm() ? a : b;
    return true;
  }
  // With sa = 2 and sb = -1 the denominator is -3, so x lies 2/3 of the way from a to b.
  x = a + (b - a) * (-sa / denominator);
  return true;
}

}  // namespace

const QVRMetaClass* QVRTqmPointSnap2HoleOper::MetaObject() {
  static const QVRMetaClass meta(ClassName(), &QVRMetaClass::OfBaseUnknown(), "QVRNull", "QVRWendrel");
  return &meta;
}

bool QVRTqmPointSnap2HoleOper::GetScanPointCoordinates(QVRFyrPolygon* mesh, QVRFyrScan* loop, int k,
                                                       QVRMathPoint& out) {
  // Positions in a loop start at 1.
  if (!mesh || !loop || k < 1 || loop->GetNbPoints(true) < k) return false;
  const int vertex = mesh->GetVertexOfPoint(loop->GetPointNumber(k));
  if (vertex < 1 || vertex > mesh->GetNbPoints() || !mesh->IsAVertex(vertex)) return false;
  return mesh->GetVertexCoordinates(vertex, out);
}

bool QVRTqmPointSnap2HoleOper::Run(QVRFyrPolygon* mesh, const QVRMathPoint& point, const QVRMathPoint* reference,
                                   const QVRMathVector& normal, QVRMathPoint& snapped, double& squaredDistance) {
  if (!mesh) return false;
  QVRTqmFactoryObjectGuard<QVRFyrSetOfScans> borders(mesh->GetFactory(), mesh->GetBorders());
  if (!borders) return false;
  m_point = point;
  m_normal = normal;
  const double linearTolerance = QVRGetDefaultTolerance()->GetResolution();
  bool found = false;
  double best = QVRMathInfinite;
  auto consider = [&](const QVRMathPoint& a, const QVRMathPoint& b) {
    QVRMathPoint x;
    if (!Crossing(a, b, point, normal, linearTolerance, x)) return;
    const double d = (x - point).SquareNorm();
    // On equal distances the first crossing found wins. With a reference, a crossing must be
    // strictly nearer to the point than to the reference: point at 0 and reference at 10 accept 4
    // (16 against 36) and reject 6.
    if (!(d < best) || (reference && !((*reference - x).SquareNorm() > d))) return;
    snapped = x, best = d, found = true;
  };
  for (int s = 1; s <= borders->GetNbScans(); ++s) {
    QVRFyrScan* loop = borders->GetScan(s);
    if (!loop || loop->GetNbPoints(true) < 2) continue;
    QVRMathPoint first, a, b;
    if (!GetScanPointCoordinates(mesh, loop, 1, first)) continue;
    a = first;
    for (int k = 2; k <= loop->GetNbPoints(true); ++k) {
      // When a point cannot be resolved, a stays put, so the next segment joins the resolved
      // points on either side.
      if (!GetScanPointCoordinates(mesh, loop, k, b)) continue;
      consider(a, b);
      a = b;
    }
    // A closed loop that does not repeat its first point still has its closing segment.
    if (loop->IsClosed() && loop->GetPointNumber(1) != loop->GetPointNumber(loop->GetNbPoints(true)))
      consider(a, first);
  }
  // Without a crossing, both snapped and squaredDistance keep the caller's values.
  if (found) squaredDistance = best;
  return found;
}

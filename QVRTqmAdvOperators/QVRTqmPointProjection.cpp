/*
 * Projects a point onto a polygon, snapping the result to a corner or side close by, and adds two
 * list helpers that pick a point and rotate a border loop. ProjectPointOnPolygon has LocatePoint
 * find the cell: kind 0 is a vertex, 1 an edge, 2 or more a triangle. It then wraps the caller's
 * own outputs in Located and passes them to the snapping routine for that cell. A larger ratio
 * gives a shorter snapping distance.
 */
#include "QVRTqmPointProjection.h"

#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <cmath>

namespace {

bool CornerPosition(const QVRFyrPolygon* polygon, int vertex, QVRMathPoint& p) {
  return polygon->GetVertexCoordinates(vertex, p);
}

// Foot of p on the segment [a, b], the parameter clamped to [0, 1].
QVRMathPoint FootOnSegment(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b) {
  QVRMathVector ab = b - a;
  double length2 = ab.SquareNorm();
  double t = length2 > 0.0 ? (p - a).Dot(ab) / length2 : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return a + ab * t;
}

// Holds references to the caller's variables, so a snap rewrites them directly. When near is set,
// the point itself follows the projection.
struct Located {
  QVRMathPoint& point;
  QVRMathPoint& projection;
  int& kind;
  int& number;
  int& second;
  bool near;

  void MoveTo(const QVRMathPoint& target) {
    projection = target;
    if (near) point = target;
  }
};

// Snaps a projection inside a triangle to its first corner, else its first side, closer than
// the mean side length / ratio.
void SnapInTriangle(const QVRFyrPolygon* polygon, Located& at, double ratio) {
  int v[3];
  QVRMathPoint c[3];
  if (!polygon->GetTriangle(at.number, v)) return;
  for (int i = 0; i < 3; ++i)
    if (!CornerPosition(polygon, v[i], c[i])) return;
  // Sides of 3, 4 and 5 with ratio 100 give h = 12 / 300 = 0.04.
  double h = (c[0].DistanceTo(c[1]) + c[1].DistanceTo(c[2]) + c[2].DistanceTo(c[0])) / (ratio * 3.0);
  double h2 = h * h;
  // Corners go before sides, because a projection close to a corner is also close to the sides
  // that meet there and would otherwise end up as an edge.
  for (int i = 0; i < 3; ++i) {
    if (c[i].SquareDistanceTo(at.projection) < h2) {
      at.kind = 0;
      at.number = v[i];
      at.MoveTo(c[i]);
      return;
    }
  }
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    QVRMathPoint foot = FootOnSegment(at.projection, c[i], c[j]);
    if (foot.SquareDistanceTo(at.projection) < h2) {
      at.kind = 1;
      at.number = v[i];
      at.second = v[j];
      at.MoveTo(foot);
      return;
    }
  }
}

// Snaps a projection on an edge to an end closer than the edge's length / ratio. The threshold
// is a length on the same scale as the triangle case.
void SnapOnEdge(const QVRFyrPolygon* polygon, Located& at, double ratio) {
  QVRMathPoint a, b;
  if (!CornerPosition(polygon, at.number, a) || !CornerPosition(polygon, at.second, b)) return;
  double h = a.DistanceTo(b) / ratio;
  double h2 = h * h;
  if (at.projection.SquareDistanceTo(a) < h2) {
    at.kind = 0;
    at.MoveTo(a);
  }
  if (at.projection.SquareDistanceTo(b) < h2) {
    at.kind = 0;
    at.number = at.second;
    at.MoveTo(b);
  }
}

}  // namespace

int ProjectPointOnPolygon(QVRFyrPolygon* polygon, QVRMathPoint& point, int& kind, int& number, int& second,
                          QVRMathPoint& projection, double ratio) {
  kind = number = second = -1;
  if (!polygon) {
    QVRTqmReportBadInput("ProjectPointOnPolygon", "no polygon");
    return 1;
  }
  if (!point.IsFinite() || !std::isfinite(ratio) || ratio <= 0.0) {
    QVRTqmReportBadInput("ProjectPointOnPolygon", "the point or the ratio is not a finite number, or the ratio not positive");
    return 1;
  }
  QVRMathPoint foot;
  int located = polygon->LocatePoint(foot, point, kind, number, second, 0.0);
  if (located < 0 || kind < 0) {
    QVRTqmReportBadInput("ProjectPointOnPolygon", "the point cannot be located on the polygon");
    kind = number = second = -1;
    return 1;
  }
  projection = foot;
  QVRGeoFactory* factory = polygon->GetFactory(1, 8);
  if (!factory) {
    QVRTqmServicesAlwaysOut() << " ------------ Pas de Factory ?????????????? " << "\n";
    return 1;
  }
  double resolution = factory->GetResolution(0);
  // near is settled here, against the unsnapped projection, because the snaps below move that
  // projection.
  Located at{point, projection, kind, number, second, projection.SquareDistanceTo(point) < resolution * resolution};
  if (kind == 0) return 0;
  if (kind >= 2)
    SnapInTriangle(polygon, at, ratio);
  else
    SnapOnEdge(polygon, at, ratio);
  return 0;
}

// The first point closer than the tolerance wins, even if a later one is nearer: distances 0.5,
// 0.08 and 0.01 with tolerance 0.1 select the second. With none that close, the nearest is taken,
// the earlier on ties.
void ResearchOfTheClosestPoint(double tolerance, int n, QVRMathPoint* points, QVRMathPoint& point) {
  if (!points || n < 1) return;
  double tolerance2 = tolerance * tolerance;
  int best = -1;
  double bestDistance2 = 0.0;
  for (int i = 0; i < n; ++i) {
    double d2 = points[i].SquareDistanceTo(point);
    if (d2 < tolerance2) {
      best = i;
      break;
    }
    if (best < 0 || d2 < bestDistance2) {
      best = i;
      bestDistance2 = d2;
    }
  }
  point = points[best];
}

// Expects a closed loop whose last entry repeats the first. Starting 5 7 9 5 at vertex 9 gives 9 5
// 7 9: the old closing entry is kept once and the new start is repeated at the end. An absent
// vertex leaves the loop unchanged.
int RotateBoundary_(QVRRawCollint& loop, int vertex) {
  int k = loop.Locate(vertex);
  if (k == 0) return 0;
  int n = loop.Size();
  QVRRawCollint rotated(n);
  for (int i = k; i <= n; ++i) rotated.Append(loop[i]);
  for (int i = 2; i <= k; ++i) rotated.Append(loop[i]);
  loop.Swap(rotated);
  return 0;
}

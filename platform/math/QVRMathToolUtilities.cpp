/*
 * Finds the rotation of a plane's directions that gives a point set its smallest bounding box. The
 * points are projected to (u, v), their convex hull is computed, and a caliper sweep over the hull
 * edges yields the best angle. The boxes before and after are then measured on all the projected
 * points, not on the hull, and the plane is replaced only if the gain is large enough.
 */
#include "QVRMathToolUtilities.h"

#include "QVRMathPlane.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyConvexHullOper2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Box {
  double lo[2];
  double hi[2];
  double Area() const { return (hi[0] - lo[0]) * (hi[1] - lo[1]); }
};

// Bounds of the points along axes turned by the angle of cosine c and sine s. The reversed
// infinite start lets the first point set all four limits.
Box BoxOf(const std::vector<QVRMathPoint2D>& points, double c, double s) {
  Box box{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
  for (const QVRMathPoint2D& p : points) {
    const double a = c * p[0] + s * p[1], b = -s * p[0] + c * p[1];
    box.lo[0] = std::min(box.lo[0], a);
    box.hi[0] = std::max(box.hi[0], a);
    box.lo[1] = std::min(box.lo[1], b);
    box.hi[1] = std::max(box.hi[1], b);
  }
  return box;
}

// The smallest box has a side on a hull edge. Rotating calipers: as the edges turn
// counter-clockwise, the hull points farthest along the edge, against it and away from it only
// move forward.
double SmallestBoxAngle(const std::vector<QVRMathPoint2D>& hull) {
  const int h = static_cast<int>(hull.size());
  double c = 1.0, s = 0.0;
  // Captures c and s by reference, so both measures follow the current edge; the modulo lets the
  // counters run past h.
  const auto along = [&](int k) { return c * hull[k % h][0] + s * hull[k % h][1]; };
  const auto across = [&](int k) { return -s * hull[k % h][0] + c * hull[k % h][1]; };
  double bestAngle = 0.0, bestArea = HUGE_VAL;
  int front = 0, back = 0, top = 0;
  bool started = false;
  for (int i = 0; i < h; ++i) {
    const double dx = hull[(i + 1) % h][0] - hull[i][0], dy = hull[(i + 1) % h][1] - hull[i][1];
    const double length = std::hypot(dx, dy);
    // Coincident neighbours give no edge direction.
    if (!(length > 0.0)) continue;
    c = dx / length;
    s = dy / length;
    if (!started) {
      // The first usable edge needs a full scan to place the three extremes; later edges only
      // advance them.
      for (int k = 1; k < h; ++k) {
        if (along(k) > along(front)) front = k;
        if (along(k) < along(back)) back = k;
        if (across(k) > across(top)) top = k;
      }
      started = true;
    } else {
      // Accepting ties moves past an edge lying square to the measured direction; the guard ends
      // the loop after h steps if all values tie.
      for (int guard = 0; guard < h && along(front + 1) >= along(front); ++guard) ++front;
      for (int guard = 0; guard < h && along(back + 1) <= along(back); ++guard) ++back;
      for (int guard = 0; guard < h && across(top + 1) >= across(top); ++guard) ++top;
    }
    // On a counter-clockwise hull no point lies to the right of edge i, so the edge itself is the
    // box's lower side. For the diamond (1, 0), (0, 1), (-1, 0), (0, -1) this gives area 2,
    // against 4 unturned.
    const double area = (along(front) - along(back)) * (across(top) - across(i));
    if (area < bestArea) {
      bestArea = area;
      bestAngle = std::atan2(s, c);
    }
  }
  return bestAngle;
}

}  // namespace

int QVRMathToolUtilities::MinimizeUVBOX(const QVRMathSetOfPoints& points, QVRMathPlane& plane, double box[6],
                                        int& turned, double gain, double, int, int) {
  if (points.GetNbPoints() < 3) return 1;
  std::vector<QVRMathPoint2D> uv;
  uv.reserve(points.GetNbPoints());
  QVRPolyPolygon2D polygon;
  double extent = 0.0;
  for (const QVRMathPoint& p : points.Vector()) {
    if (!p.IsFinite()) return 1;
    double u = 0.0, v = 0.0;
    plane.Project(p, u, v);
    uv.emplace_back(u, v);
    polygon.AddVertex(u, v);
    extent = std::max({extent, std::fabs(u), std::fabs(v)});
  }
  const Box before = BoxOf(uv, 1.0, 0.0);
  QVRPolyPolygon2D hull;
  double angle = 0.0;
  // Without a usable hull the angle stays 0, and the two boxes come out equal.
  if (QVRPolyConvexHullOper2D(QVRPolyExactArithmetic::ForExtent(extent)).Run(polygon, hull) == 0 &&
      hull.GetNbVertices() >= 3)
    angle = SmallestBoxAngle(hull.Vertices());
  const double c = std::cos(angle), s = std::sin(angle);
  const Box after = BoxOf(uv, c, s);
  // With gain 0.9, an area falling from 10 to 8 turns the plane, while 9.5 does not.
  turned = after.Area() < gain * before.Area() ? 1 : 0;
  const Box& kept = turned ? after : before;
  if (turned) {
    // Both directions are computed from the old plane before it is replaced, and they match the
    // rotation used in BoxOf, so `after` holds in the new frame.
    const QVRMathVector first = plane.GetFirstDirection() * c + plane.GetSecondDirection() * s;
    const QVRMathVector second = plane.GetSecondDirection() * c - plane.GetFirstDirection() * s;
    plane = QVRMathPlane(plane.GetOrigin(), first, second);
  }
  box[0] = kept.lo[0];
  box[1] = kept.lo[1];
  box[2] = kept.hi[0];
  box[3] = kept.hi[1];
  box[4] = before.Area();
  box[5] = after.Area();
  return 0;
}

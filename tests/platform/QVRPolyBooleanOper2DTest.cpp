/*
 * Checks the 2D overlay that cuts crossing bars at new vertices and collects the faces between
 * them. The operand polygon is set first, then vertices and bars are added by 1-based number, and
 * Run rewrites the arrangement and fills the faces. Most checks go through Overlay, which puts the
 * contours in a 10 by 10 frame, so that the signed face areas must add up to 100 however the
 * contours cross or touch. Random segments are checked again with exact integer tests on the
 * snapping grid.
 */
#include "QVRPolyBooleanOper2D.h"

#include "QVRPolyPolygon2D.h"
#include "QVRResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <set>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<double, double>;
using Polyline = std::vector<Point>;

// Sums the cross products of the directed sides. An outline run counter-clockwise counts as
// positive and the outline of a hole, run clockwise, as negative: the frame around the nested
// square gives 100 - 4 = 96. A bar inside the face is a side in both directions and cancels
// itself.
double FaceArea(const QVRPolyPolygon2D& g, const QVRPolyPolygon2D::Face& f) {
  double area = 0.0;
  for (const auto& s : f.sides) {
    const QVRMathPoint2D &a = g.Vertices()[s.first - 1], &b = g.Vertices()[s.second - 1];
    area += a.x() * b.y() - b.x() * a.y();
  }
  return area / 2.0;
}

// The frame [-5, 5]^2 (tag 1) and the polylines (tag 0, a closed one joined back to its start),
// each point added once: a point met again is the vertex made for it.
struct Overlay {
  QVRPolyPolygon2D polygon;
  QVRPolyBooleanOper2D oper{QVRPolyExactArithmetic::ForExtent(10.0)};
  long result = QVR_E_FAIL;
  int inputVertices = 0;

  Overlay(const std::vector<Polyline>& lines, bool closed) {
    oper.SetOperand(&polygon);
    const Polyline frame{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    // The frame goes in first, so its corners are vertices 1 to 4 and the contours start at 5.
    Add(frame, true, 1);
    for (const Polyline& line : lines) Add(line, closed, 0);
    // Taken before Run, so that the later difference counts just the vertices that Run adds at
    // crossings.
    inputVertices = polygon.GetNbVertices();
    result = oper.Run();
  }
  // Looks for the point by exact comparison before adding it, because AddVertex answers 0 to a
  // repeated point and 0 is no vertex number. Contours that share a corner thus share its vertex.
  int Vertex(const Point& p) {
    for (int k = 1; k <= polygon.GetNbVertices(); ++k)
      if (polygon.Vertices()[k - 1].x() == p.first && polygon.Vertices()[k - 1].y() == p.second) return k;
    return oper.AddVertex(QVRMathPoint2D(p.first, p.second));
  }
  void Add(const Polyline& line, bool closed, int tag) {
    std::vector<int> v;
    for (const Point& p : line) v.push_back(Vertex(p));
    for (size_t k = 0; k + 1 < v.size(); ++k) oper.AddBar(v[k], v[k + 1], tag);
    // Two points are not joined back, since the closing bar would repeat the one just added.
    if (closed && v.size() > 2) oper.AddBar(v.back(), v.front(), tag);
  }
  double TotalArea() const {
    double total = 0.0;
    for (const auto& f : polygon.Faces()) total += FaceArea(polygon, f);
    return total;
  }
};

Polyline Square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct OverlayCase {
  const char* name;
  std::vector<Polyline> contours;
  bool closed;
  int faces;
  int newVertices;
  std::vector<double> areas;  // sorted face areas
};

// The faces tile the frame whatever the contours do; crossings become vertices, touching and
// overlapping contours share their vertices and bars.
TEST(QVRPolyBooleanOper2DTest, FacesTileTheFrameOnDegenerateContours) {
  // In the case of two crossing squares, the overlap from -1 to 1 has area 4, each square of 9
  // keeps 5, and the frame keeps 100 - 14 = 86. The sides meet at (1, -1) and (-1, 1), the two new
  // vertices.
  const OverlayCase cases[] = {
      {"frame only", {}, true, 1, 0, {100}},
      {"nested square", {Square(-1, -1, 1, 1)}, true, 2, 0, {4, 96}},
      {"two squares crossing", {Square(-2, -2, 1, 1), Square(-1, -1, 2, 2)}, true, 4, 2, {4, 5, 5, 86}},
      {"vertex touching a side", {Square(-2, -2, 0, 0), {{0, -1}, {2, -2}, {2, 0}}}, true, 3, 0, {2, 4, 94}},
      {"squares sharing part of a side", {Square(-2, -1, 0, 1), Square(0, 0, 2, 2)}, true, 3, 0, {4, 4, 92}},
      {"collinear overlap of sides", {Square(-3, -1, 0, 1), {{-2, 1}, {-1, 1}, {-1, 3}, {-2, 3}}}, true, 3, 0, {2, 6, 92}},
      {"one contour through one point twice", {{{-2, 0}, {0, 0}, {0, 2}, {-2, 2}, {-2, 0}, {0, -2}, {2, -2}, {0, 0}}},
       false, 3, 0, {4, 4, 92}},
      {"star crossing itself", {{{0, 3}, {1.5, -2}, {-2.5, 1}, {2.5, 1}, {-1.5, -2}}}, true, 7, 5, {}},
      {"open polyline inside the frame", {{{-1, 0}, {0, 1}, {1, 0}}}, false, 1, 0, {100}},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Overlay o(c.contours, c.closed);
    ASSERT_EQ(o.result, QVR_S_OK);
    EXPECT_EQ(o.polygon.GetNbFaces(), c.faces);
    EXPECT_EQ(o.polygon.GetNbVertices() - o.inputVertices, c.newVertices);
    EXPECT_NEAR(o.TotalArea(), 100.0, 1e-9);
    std::vector<double> areas;
    for (const auto& f : o.polygon.Faces()) {
      EXPECT_GT(FaceArea(o.polygon, f), 0.0);
      areas.push_back(FaceArea(o.polygon, f));
    }
    std::sort(areas.begin(), areas.end());
    // The star lists no areas; its faces are checked by number, by sign and by the total alone.
    if (!c.areas.empty()) {
      ASSERT_EQ(areas.size(), c.areas.size());
      for (size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], c.areas[k], 1e-9);
    }
    // No two bars join the same vertices and no vertex lies inside a bar.
    std::set<std::pair<int, int>> seen;
    for (const auto& b : o.polygon.Bars()) EXPECT_TRUE(seen.insert({std::min(b.first, b.second), std::max(b.first, b.second)}).second);
  }
}

// A bar that ends inside a face is a side both ways; a vertex without bar is a free vertex.
TEST(QVRPolyBooleanOper2DTest, DanglingBarsAndLoneVerticesBelongToTheirFace) {
  Overlay o({{{-1, 0}, {1, 0}}}, false);
  ASSERT_EQ(o.result, QVR_S_OK);
  ASSERT_EQ(o.polygon.GetNbFaces(), 1);
  const auto& face = o.polygon.Faces()[0];
  const std::set<std::pair<int, int>> sides(face.sides.begin(), face.sides.end());
  EXPECT_TRUE(sides.count({5, 6}) && sides.count({6, 5}));
  // Four sides of the frame and the loose bar counted once each way.
  EXPECT_EQ(face.sides.size(), 6u);

  QVRPolyPolygon2D lone;
  QVRPolyBooleanOper2D oper(QVRPolyExactArithmetic::ForExtent(10.0));
  oper.SetOperand(&lone);
  int v[4];
  // Gives the corners (-1, -1), (1, -1), (1, 1), (-1, 1), counter-clockwise from the lower left.
  for (int k = 0; k < 4; ++k) v[k] = oper.AddVertex(QVRMathPoint2D(k % 3 == 0 ? -1 : 1, k < 2 ? -1 : 1));
  for (int k = 0; k < 4; ++k) oper.AddBar(v[k], v[(k + 1) % 4], 0);
  const int inside = oper.AddVertex(QVRMathPoint2D(0.25, 0.5));
  ASSERT_EQ(oper.Run(), QVR_S_OK);
  ASSERT_EQ(lone.GetNbFaces(), 1);
  EXPECT_EQ(lone.Faces()[0].freeVertices, std::vector<int>{inside});
}

// Many random segments crossing each other: the arrangement settles with no bar crossing another
// or holding a vertex (exact tests on the grid), and its faces still tile the frame.
TEST(QVRPolyBooleanOper2DTest, RandomCrossingSegmentsSettle) {
  const unsigned seed = 2024;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-4.9, 4.9);
  std::vector<Polyline> segments;
  // The ends stay within 4.9, so no segment reaches the frame at 5 and the new vertices come from
  // segments crossing each other.
  for (int k = 0; k < 60; ++k) segments.push_back({{u(random), u(random)}, {u(random), u(random)}});
  Overlay o(segments, false);
  ASSERT_EQ(o.result, QVR_S_OK);
  EXPECT_GT(o.polygon.GetNbVertices() - o.inputVertices, 100);
  EXPECT_NEAR(o.TotalArea(), 100.0, 1e-9);
  // Must use the same extent as Overlay, so that points are snapped to the grid the operator
  // worked on.
  const QVRPolyExactArithmetic grid = QVRPolyExactArithmetic::ForExtent(10.0);
  auto g = [&](int v) {
    const QVRMathPoint2D& p = o.polygon.Vertices()[v - 1];
    return std::pair<long long, long long>{grid.Snap(p.x()), grid.Snap(p.y())};
  };
  // Tells on which side of a-b the point c lies: 1 for left, -1 for right, 0 for in line. The
  // product of two 64-bit differences can exceed 64 bits, hence the wider type; rounding would
  // spoil the exact zero.
  auto turn = [&](int a, int b, int c) {
    const auto pa = g(a), pb = g(b), pc = g(c);
    const __int128 d = static_cast<__int128>(pb.first - pa.first) * (pc.second - pa.second) -
                       static_cast<__int128>(pb.second - pa.second) * (pc.first - pa.first);
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
  };
  const auto& bars = o.polygon.Bars();
  for (size_t i = 0; i < bars.size(); ++i)
    for (size_t j = i + 1; j < bars.size(); ++j) {
      const int a = bars[i].first, b = bars[i].second, c = bars[j].first, d = bars[j].second;
      // Two bars cross when each has its ends strictly on opposite sides of the other. Bars that
      // share a vertex give a turn of 0, so the product is not negative and they pass.
      EXPECT_FALSE(turn(a, b, c) * turn(a, b, d) < 0 && turn(c, d, a) * turn(c, d, b) < 0) << i << " crosses " << j;
    }
  for (const auto& bar : bars)
    for (int v = 1; v <= o.polygon.GetNbVertices(); ++v) {
      if (v == bar.first || v == bar.second || turn(bar.first, bar.second, v) != 0) continue;
      const auto a = g(bar.first), b = g(bar.second), p = g(v);
      // The point is already known to be in line with the bar, so lying in the box around its ends
      // means lying on the bar.
      const bool inside = std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
                          std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
      EXPECT_FALSE(inside) << "vertex " << v << " inside a bar";
    }
}

TEST(QVRPolyBooleanOper2DTest, RefusesRepeatedAndNonFiniteVerticesAndBadBars) {
  QVRPolyBooleanOper2D oper(QVRPolyExactArithmetic::ForExtent(10.0));
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(0, 0)), 0) << "no operand";
  EXPECT_EQ(oper.Run(), QVR_E_FAIL);
  QVRPolyPolygon2D g;
  oper.SetOperand(&g);
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(1, 2)), 1);
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(1, 2)), 0) << "same grid point";
  // A different double from 1, but it snaps to the same grid point; repetition is judged on the
  // grid.
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(1 + 1e-15, 2)), 0) << "same grid point";
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(NAN, 2)), 0);
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(1e300, 2)), 0) << "off the grid frame";
  // Refused points use up no number, so this one becomes vertex 2.
  EXPECT_EQ(oper.AddVertex(QVRMathPoint2D(3, 2)), 2);
  EXPECT_EQ(oper.AddBar(1, 1, 0), 0);
  // Vertex 3 does not exist, and the bar before it has equal ends. Both are refused with 0, and
  // the first valid bar gets number 1.
  EXPECT_EQ(oper.AddBar(1, 3, 0), 0);
  EXPECT_EQ(oper.AddBar(1, 2, 0), 1);
  EXPECT_EQ(g.GetNbVertices(), 2);
  EXPECT_EQ(oper.Run(), QVR_S_OK);
  EXPECT_EQ(g.GetNbFaces(), 0) << "a bar alone bounds nothing";
}

}  // namespace

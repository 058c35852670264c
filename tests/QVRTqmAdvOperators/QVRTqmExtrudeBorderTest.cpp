/*
 * Checks the strip of triangles that QVRTqmExtrudeBorder adds to a polygon along a closed border
 * loop. The border is set first, alone or with one displacement per vertex, then height and plane,
 * and Run changes the polygon in place. New vertices are numbered after the existing ones in loop
 * order, which several tests use to pair a border vertex with its new one. Helpers read border
 * loops, positions and triangle orientation back from the polygon, and the fixture checks that
 * nothing stays in the factory.
 */
#include "QVRTqmExtrudeBorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathPlane.h"

namespace {

// The polygon's border loops as closed vertex loops.
std::vector<QVRRawCollint> Borders(QVRFyrPolygon* p) {
  // A polygon without a border set gives an empty list, so callers that take loop [0] need a
  // polygon with an open border.
  std::vector<QVRRawCollint> loops;
  QVRFyrSetOfScans* set = p->GetBorders();
  if (!set) return loops;
  for (int b = 1; b <= set->GetNbScans(); ++b) {
    QVRRawCollint loop;
    for (int k = 1; k <= set->GetScan(b)->GetNbPoints(); ++k) loop.Append(set->GetScan(b)->GetPointNumber(k));
    loops.push_back(loop);
  }
  // The border set is made by the polygon's factory and has to be given back, or the live count in
  // TearDown would not reach 0.
  p->GetFactory()->Remove(set);
  return loops;
}

QVRRawCollint Reversed(QVRRawCollint loop) {
  loop.Reverse();
  return loop;
}

QVRMathPoint Position(QVRFyrPolygon* p, int v) {
  QVRMathPoint q;
  p->GetVertexCoordinates(v, q);
  return q;
}

// Every edge of two triangles is run in opposite directions by them.
bool ConsistentlyOriented(QVRFyrPolygon* p) {
  // Counts directed edges. Triangles (1, 2, 3) and (2, 1, 4) run their shared edge as 1-2 and 2-1,
  // once each; with (1, 2, 4) instead, 1-2 would be counted twice and the check fails. A border
  // edge has no opposite run and is accepted.
  std::map<std::pair<int, int>, int> runs;
  // The bound is taken over triangle numbers, gaps included; GetTriangle returns false for a gap.
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int c[3];
    if (!p->GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k) ++runs[{c[k], c[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : runs) {
    const auto back = runs.find({edge.second, edge.first});
    if (count > 1 || (back != runs.end() && back->second != 1)) return false;
  }
  return true;
}

// Holds one polygon at a time. A test that makes several must remove the current one before the
// next Make, which overwrites the pointer, and set it to null afterwards so that TearDown does not
// remove it again.
class QVRTqmExtrudeBorderTest : public testing::Test {
protected:
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh); }
  void TearDown() override {
    if (m_polygon) {
      EXPECT_FALSE(m_polygon->IsInSession()) << "the run closes its session";
      m_factory.Remove(m_polygon);
    }
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "no border set is left behind";
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
};

// Every new vertex lies h beyond its border vertex in the grid's plane, h sqrt(2) along the
// bisector at the corners; the strip adds m vertices and 2 m triangles oriented like the grid,
// whichever way the border is given.
TEST_F(QVRTqmExtrudeBorderTest, GrowsAStripBeyondAClosedBorder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "loop reversed" : "loop of the border scan");
    Make(QVRTestMeshes::Grid(4));
    const QVRRawCollint border = reversed ? Reversed(Borders(m_polygon)[0]) : Borders(m_polygon)[0];
    const int m = border.Size() - 1;
    // 4 sides of 4 edges. The closed loop repeats its first vertex, hence 17 entries for 16
    // vertices. The strip then brings the grid to 41 vertices and 64 triangles.
    ASSERT_EQ(m, 16);
    QVRTqmExtrudeBorder strip(&m_factory, m_polygon);
    strip.SetBorder(border);
    strip.SetHeight(0.5);
    ASSERT_EQ(strip.Run(), 0);
    EXPECT_FALSE(strip.GetStatus());
    EXPECT_EQ(m_polygon->GetNbVertices(), 25 + m);
    EXPECT_EQ(m_polygon->GetNbTriangles(false), 32 + 2 * m);
    EXPECT_TRUE(ConsistentlyOriented(m_polygon));
    // The old border is now inside the polygon, so the outer edge of the strip must be the one
    // loop left.
    ASSERT_EQ(Borders(m_polygon).size(), 1u);

    QVRRawCollint newBorder(3), triangles(3);
    strip.GetNewBorder(newBorder);
    strip.GetNewTriangles(triangles);
    ASSERT_EQ(newBorder.Size(), m + 1);
    EXPECT_EQ(newBorder[1], newBorder[m + 1]);
    EXPECT_EQ(triangles.Size(), 2 * m);
    std::set<std::vector<double>> expected, found;
    // Moves a coordinate outward only where it lies on the grid's edge: (2, 0) goes to (2, -0.5),
    // and the corner (0, 0) to (-0.5, -0.5), which is 0.5 sqrt(2) away.
    const auto offset = [](double c) { return c == 0.0 ? -0.5 : c == 4.0 ? 0.5 : 0.0; };
    for (int i = 1; i <= m; ++i) {
      const QVRMathPoint p = Position(m_polygon, border[i]);
      expected.insert({p.x() + offset(p.x()), p.y() + offset(p.y()), 0.0});
      const QVRMathPoint q = Position(m_polygon, newBorder[i]);
      // Rounded to 1e-9, since the sets are compared exactly.
      found.insert({std::round(q.x() * 1e9) / 1e9, std::round(q.y() * 1e9) / 1e9, std::round(q.z() * 1e9) / 1e9});
    }
    EXPECT_EQ(found, expected);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

TEST_F(QVRTqmExtrudeBorderTest, HeightZeroTakesTheMeanEdgeAndANegativeHeightItsSize) {
  const double mean = (2.0 + std::sqrt(2.0)) / 3.0;  // each triangle has sides 1, 1 and sqrt(2)
  for (double height : {0.0, -0.5}) {
    SCOPED_TRACE("height " + std::to_string(height));
    Make(QVRTestMeshes::Grid(4));
    QVRTqmExtrudeBorder strip(&m_factory, m_polygon);
    strip.SetBorder(Borders(m_polygon)[0]);
    strip.SetHeight(height);
    ASSERT_EQ(strip.Run(), 0);
    const double h = height == 0.0 ? mean : 0.5;
    // The grid has 25 vertices, so new ones start at 26. A vertex in the middle of a side moves
    // straight out by h: to about (2, -1.138) for height 0, and to (2, -0.5) for height -0.5.
    bool seen = false;  // the new vertex below (2, 0)
    for (int v = 26; v <= m_polygon->GetMaxVertexNumber(); ++v)
      seen = seen || Position(m_polygon, v).DistanceTo(QVRMathPoint(2.0, -h, 0.0)) < 1e-12;
    EXPECT_TRUE(seen);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

// At the tip of a needle the outward directions of its two sides nearly cancel: the tip stays.
TEST_F(QVRTqmExtrudeBorderTest, SidesFoldingBackLeaveTheirVertexInPlace) {
  // The long sides have outward directions of about (1, 0.005) and (-1, 0.005), whose sum is only
  // (0, 0.01). New vertices 4, 5 and 6 belong to 1, 2 and 3, so 6 must coincide with the tip while
  // 4 has moved away from its corner.
  Make({"needle", {{0, 0, 0}, {1, 0, 0}, {0.5, 100, 0}}, {{{1, 2, 3}}}});
  QVRTqmExtrudeBorder strip(&m_factory, m_polygon);
  QVRRawCollint loop;
  for (int v : {1, 2, 3, 1}) loop.Append(v);
  strip.SetBorder(loop);
  strip.SetHeight(0.2);
  ASSERT_EQ(strip.Run(), 0);
  EXPECT_EQ(Position(m_polygon, 6), Position(m_polygon, 3));
  EXPECT_GT(Position(m_polygon, 4).DistanceTo(Position(m_polygon, 1)), 0.1);
}

// A slot narrower than twice the height: the new points of its bottom corners cross over and are
// swapped back, which the twisted flag tells.
TEST_F(QVRTqmExtrudeBorderTest, NewPointsCrossingOverAreSwapped) {
  for (const auto& [name, height, twisted] :
       {std::make_tuple("slot narrower than twice the height", 1.0, true),
        std::make_tuple("slot wider than twice the height", 0.25, false)}) {
    SCOPED_TRACE(name);
    // Unit cells, two triangles each, so removing triangles 9 and 10 leaves a slot of width 1 with
    // bottom corners (1, 1) and (2, 1). These move up and inward by the height: at 0.25 to x =
    // 1.25 and 1.75, still in order, but at 1.0 to x = 2 and 1, crossed over.
    QVRFyrPolygon* copy = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::Rectangle(3, 2, 3.0, 2.0));
    copy->RemoveTriangle(9);  // the top middle cell
    copy->RemoveTriangle(10);
    copy->Compact();
    QVRTqmExtrudeBorder strip(&m_factory, copy);
    strip.SetBorder(Borders(copy)[0]);
    strip.SetHeight(height);
    ASSERT_EQ(strip.Run(), 0);
    EXPECT_EQ(strip.GetStatus(), twisted);
    EXPECT_EQ(strip.IsTwisted(), twisted);
    m_factory.Remove(copy);
  }
}

TEST_F(QVRTqmExtrudeBorderTest, ImposedDisplacementsCarryTheirOwnLength) {
  Make(QVRTestMeshes::Grid(2));
  const QVRRawCollint border = Borders(m_polygon)[0];
  QVRListValQVRMathVector up;
  // One displacement per border vertex, none for the closing repeat. The growing x part makes a
  // displacement given to the wrong vertex show up.
  for (int i = 1; i < border.Size(); ++i) up.Append(QVRMathVector(0.1 * i, 0.0, 1.0));
  QVRTqmExtrudeBorder strip(&m_factory, m_polygon);
  strip.SetBorderAndDirections(border, up);
  strip.SetHeight(7.0);  // not used
  ASSERT_EQ(strip.Run(), 0);
  // The 2 x 2 grid has 9 vertices, so border entry i owns vertex 9 + i: the third gives vertex 12,
  // moved by (0.3, 0, 1). A z step of 1 rather than 7 shows that the height is left out.
  for (int i = 1; i < border.Size(); ++i)
    EXPECT_EQ(Position(m_polygon, 9 + i), Position(m_polygon, border[i]) + up[i]) << i;
  EXPECT_TRUE(ConsistentlyOriented(m_polygon));
}

// Mode false: the strip stands perpendicular to the plane, on the side away from the polygon;
// mode true: it is laid parallel to the plane.
TEST_F(QVRTqmExtrudeBorderTest, APlaneSteersTheStrip) {
  // The inner points are raised to z = 1 while the border stays at 0. The polygon therefore lies
  // above its border, and the strip has to go down.
  QVRTestMesh tent = QVRTestMeshes::Grid(3);
  for (QVRMathPoint& p : tent.points)
    if (p.x() > 0 && p.x() < 3 && p.y() > 0 && p.y() < 3) p[2] = 1.0;
  QVRTestMesh tilted = QVRTestMeshes::Grid(3);
  for (QVRMathPoint& p : tilted.points) p[2] = 0.5 * p.x();
  const struct {
    std::string name;
    QVRTestMesh mesh;
    QVRMathPlane plane;
    bool mode;
    // The new point is passed in as well because the laid-flat case fixes only its height: x and y
    // are taken from the point itself and z from the border vertex.
    std::function<QVRMathPoint(const QVRMathPoint&, const QVRMathPoint&)> expected;  // (border point, new point)
  } cases[] = {
      {"flat grid, plane through it", QVRTestMeshes::Grid(3), QVRMathPlane(), false,
       [](const QVRMathPoint& p, const QVRMathPoint&) { return p + QVRMathVector(0, 0, 0.5); }},
      {"tent, plane above", tent, QVRMathPlane(QVRMathPoint(0, 0, 5), QVRMathVector(0, 0, 1)), false,
       [](const QVRMathPoint& p, const QVRMathPoint&) { return p - QVRMathVector(0, 0, 0.5); }},
      {"tilted grid, strip laid flat", tilted, QVRMathPlane(), true,
       [](const QVRMathPoint& p, const QVRMathPoint& q) { return QVRMathPoint(q.x(), q.y(), p.z()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.mesh);
    const QVRRawCollint border = Borders(m_polygon)[0];
    QVRTqmExtrudeBorder strip(&m_factory, m_polygon);
    strip.SetBorder(border);
    strip.SetHeight(0.5);
    strip.SetPlane(&c.plane, c.mode);
    ASSERT_EQ(strip.Run(), 0);
    for (int i = 1; i < border.Size(); ++i) {
      // 16 vertices in the 3 x 3 grid, so the new ones start at 17.
      const QVRMathPoint q = Position(m_polygon, 16 + i);
      EXPECT_NEAR(q.DistanceTo(c.expected(Position(m_polygon, border[i]), q)), 0.0, 1e-12) << i;
    }
    // A new vertex left on its border vertex would also pass the height check above, so this makes
    // sure that the strip has width.
    if (c.mode) {
      EXPECT_GT(Position(m_polygon, 17).DistanceTo(Position(m_polygon, border[1])), 0.4);
    }
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

// Bad input: 1, nothing added, and the failure latches.
TEST_F(QVRTqmExtrudeBorderTest, RefusesBadInputAndLatches) {
  QVRListValQVRMathVector one;
  one.Append(QVRMathVector(0, 0, 1));
  QVRListValQVRMathVector nan;
  // The right number of displacements for the 8 border vertices, but the fourth is not a number.
  for (int i = 0; i < 8; ++i) nan.Append(QVRMathVector(0, 0, i == 3 ? std::nan("") : 1.0));
  const struct {
    std::string name;
    std::vector<int> loop;
    double height;
    QVRListValQVRMathVector displacements;
    bool polygon;
  } cases[] = {
      {"no polygon", {1, 2, 3, 6, 9, 8, 7, 4, 1}, 0.5, {}, false},
      {"open loop", {1, 2, 3, 6, 9, 8, 7, 4}, 0.5, {}, true},
      {"two vertices", {1, 2, 1}, 0.5, {}, true},
      {"empty loop", {}, 0.5, {}, true},
      {"unknown vertex", {1, 2, 3, 99, 1}, 0.5, {}, true},
      {"NaN height", {1, 2, 3, 6, 9, 8, 7, 4, 1}, std::nan(""), {}, true},
      {"too few displacements", {1, 2, 3, 6, 9, 8, 7, 4, 1}, 0.5, one, true},
      {"NaN displacement", {1, 2, 3, 6, 9, 8, 7, 4, 1}, 0.5, nan, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(QVRTestMeshes::Grid(2));
    QVRRawCollint loop;
    for (int v : c.loop) loop.Append(v);
    QVRTqmExtrudeBorder strip(&m_factory, c.polygon ? m_polygon : nullptr);
    // An empty displacement list stands for a case that uses the border alone.
    if (c.displacements.IsEmpty())
      strip.SetBorder(loop);
    else
      strip.SetBorderAndDirections(loop, c.displacements);
    strip.SetHeight(c.height);
    EXPECT_EQ(strip.Run(), 1);
    EXPECT_EQ(m_polygon->GetNbPoints(false), 9);
    EXPECT_EQ(m_polygon->GetNbTriangles(false), 8);
    // The same operator now gets a valid loop and height, yet still returns 1 and adds nothing.
    // After a failure, a new operator is needed.
    strip.SetBorder(Borders(m_polygon)[0]);
    strip.SetHeight(0.5);
    EXPECT_EQ(strip.Run(), 1) << "latched";
    EXPECT_EQ(m_polygon->GetNbPoints(false), 9);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

// Compacting after the strip moves numbers above a gap down: the new triangles and the new border
// are given in the numbers of the compacted polygon.
TEST_F(QVRTqmExtrudeBorderTest, NewNumbersHoldAfterThePolygonIsCompacted) {
  Make(QVRTestMeshes::Grid(3));
  // Leaves 17 of the 18 triangles, with number 1 free, so compacting has numbers to move. The
  // point added and removed next does the same kind of thing to the point numbers.
  m_polygon->RemoveTriangle(1);
  m_polygon->RemovePoint(m_polygon->AddPoint(QVRMathPoint(9, 9, 9)));
  const QVRRawCollint border = Borders(m_polygon)[0];
  QVRTqmExtrudeBorder strip(&m_factory, m_polygon);
  strip.SetBorder(border);
  strip.SetHeight(0.5);
  ASSERT_EQ(strip.Run(), 0);
  QVRRawCollint newBorder, triangles;
  strip.GetNewBorder(newBorder);
  strip.GetNewTriangles(triangles);
  ASSERT_EQ(triangles.Size(), 2 * (border.Size() - 1));
  // The set drops the closing repeat, so its size is the number of new vertices.
  const std::set<int> onNewBorder(newBorder.Vector().begin(), newBorder.Vector().end());
  EXPECT_EQ(onNewBorder.size(), static_cast<std::size_t>(border.Size() - 1));
  for (int t : triangles.Vector()) {
    int c[3];
    ASSERT_TRUE(m_polygon->GetTriangle(t, c)) << t;
    // A strip triangle has one or two corners on the new border. A number from before compacting
    // could lead to an old grid triangle, which has none.
    EXPECT_TRUE(onNewBorder.count(c[0]) || onNewBorder.count(c[1]) || onNewBorder.count(c[2])) << t;
  }
  // The count that includes gaps equals the live triangles plus the strip, so no gap is left.
  EXPECT_EQ(m_polygon->GetNbTriangles(true), 17 + 2 * (border.Size() - 1));
}

// Unlike the refused inputs, this failure comes with a changed polygon: 8 border edges give 16
// more triangles although Run returns 1. A caller cannot take 1 to mean that nothing was added.
TEST_F(QVRTqmExtrudeBorderTest, WithoutFactoryTheStripIsMadeButTheRunFails) {
  Make(QVRTestMeshes::Grid(2));
  QVRTqmExtrudeBorder strip(nullptr, m_polygon);
  strip.SetBorder(Borders(m_polygon)[0]);
  strip.SetHeight(0.5);
  EXPECT_EQ(strip.Run(), 1);
  EXPECT_EQ(m_polygon->GetNbTriangles(false), 8 + 16);
}

}  // namespace

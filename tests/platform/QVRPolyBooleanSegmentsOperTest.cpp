/*
 * Intersects pairs of small meshes and checks the segments, and the curves they chain into,
 * against shapes that can be worked out by hand. NormalizeOperands has to come first, because it
 * prepares the exact arithmetic that the segments operator works with. The Curves helper then
 * feeds the numbered segments to the line iterator as bars and turns the numbers back into
 * positions. Two tests call the segments operator directly to see its cells and error codes, and
 * the last one drives the iterator alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsMeshVertexLineIterator.h"
#include "QVRPolyBooleanSegmentsOper.h"
#include "QVRPolyMeshNormalizeUtils.h"
#include "QVRResult.h"

namespace {

using QVRTestSurfaces::Placed;
using QVRTestSurfaces::Rectangle;

struct Curve {
  std::vector<QVRMathPoint> points;
  bool closed;
};

/// The crossings of two meshes chained into curves.
std::vector<Curve> Curves(const QVRTestMesh& first, const QVRTestMesh& second, long* code = nullptr) {
  QVRIPolyMesh* a = QVRTestMeshes::ToPolyMesh(first);
  QVRIPolyMesh* b = QVRTestMeshes::ToPolyMesh(second);
  QVRMathBox box;
  QVRPolyExactArithmetic exact;
  std::vector<Curve> curves;
  // A non-fatal check, since gtest allows ASSERT_ macros only in functions that return void.
  EXPECT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, b, box, exact), 0);
  QVRPolyBooleanSegmentsOper segments(exact, a, b);
  const long result = segments.Run();
  if (code) *code = result;
  if (const QVRPolyBooleanSegments* s = segments.GetIntersectionSegments()) {
    QVRPolyBars bars;
    // Segments name their points by numbers starting at 1, so they serve as bars unchanged; the
    // position lookup below subtracts 1 to index the vector.
    for (const auto& segment : s->segments) bars.AddBar(segment.first, segment.second);
    QVRPolyBarsMeshVertexLineIterator lines(bars);
    for (lines.Begin(); !lines.End(); lines.Next()) {
      Curve c{{}, lines.IsClosed()};
      for (int i = 1; i <= lines.GetVertices().Size(); ++i)
        c.points.push_back(s->points[lines.GetVertices()[i] - 1].position);
      curves.push_back(c);
    }
  }
  a->Release();
  b->Release();
  return curves;
}

TEST(QVRPolyBooleanSegmentsOperTest, PlanesCrossAlongOneLine) {
  // The floor [0, 4]^2 and a wall x = x0 reaching past it on every side: one open curve along y
  // from 0 to 4, whatever way the wall's cells meet the floor's.
  const QVRTestMesh floor = QVRTestSurfaces::Rectangle(4, 4, 4.0, 4.0);
  // The mapping spreads the rectangle over y from -1 to 5 and z from -1 to 1. Three rows put their
  // lines at z = -1, -1/3, 1/3 and 1, so the floor passes inside cells; two rows put one at z = 0,
  // in the floor itself. The floor's cells are 1 wide, so x0 = 1.5 falls inside them and 2.0 on
  // their vertices.
  auto wall = [](double x0, int rows) {
    return Placed(Rectangle(3, rows, 6.0, 2.0),
                  [x0](double x, double y) { return QVRMathPoint(x0, x - 1.0, y - 1.0); });
  };
  struct Case {
    const char* name;
    QVRTestMesh wall;
  } cases[] = {
      {"across the cells", wall(1.5, 3)},
      {"through the floor's vertices", wall(2.0, 3)},
      {"wall sides in the floor", wall(1.5, 2)},
      {"wall sides on the floor's sides", wall(2.0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Curve> curves = Curves(floor, c.wall);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_FALSE(curves[0].closed);
    const std::vector<QVRMathPoint>& points = curves[0].points;
    // The chain may start at either end, so the order check takes its sign from the end points.
    const double direction = points.back()[1] > points.front()[1] ? 1.0 : -1.0;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i][0], points[0][0], 1e-14);
      EXPECT_NEAR(points[i][2], 0.0, 1e-14);
      if (i > 0) {
        EXPECT_GE(direction * (points[i][1] - points[i - 1][1]), 0.0) << "points run along the line";
      }
    }
    EXPECT_NEAR(std::min(points.front()[1], points.back()[1]), 0.0, 1e-14);
    EXPECT_NEAR(std::max(points.front()[1], points.back()[1]), 4.0, 1e-14);
  }
}

TEST(QVRPolyBooleanSegmentsOperTest, PlaneThroughASphereGivesAClosedCurve) {
  const double r = 1.0;
  struct Case {
    const char* name;
    double height;  // of the plane
  } cases[] = {{"between circles", 0.3}, {"through the equator's vertices", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double h = c.height;
    const QVRTestMesh plane =
        Placed(Rectangle(3, 3, 3.0, 3.0), [h](double x, double y) { return QVRMathPoint(x - 1.5, y - 1.5, h); });
    const std::vector<Curve> curves = Curves(QVRTestSurfaces::Sphere(16, 8, r), plane);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_TRUE(curves[0].closed);
    EXPECT_GE(curves[0].points.size(), 16u);
    for (const QVRMathPoint& p : curves[0].points) {
      EXPECT_NEAR(p[2], h, 1e-14);
      // Facets are chords of the sphere, so the curve cannot leave the true circle. For h = 0.3
      // that circle has radius sqrt(1 - 0.09), about 0.954, and the lower bound is about 0.859.
      const double radius = std::hypot(p[0], p[1]);
      EXPECT_LE(radius, std::sqrt(r * r - h * h) + 1e-14);
      EXPECT_GT(radius, 0.9 * std::sqrt(r * r - h * h));
    }
  }
}

TEST(QVRPolyBooleanSegmentsOperTest, ContactsThatDoNotCrossGiveNoSegment) {
  const QVRTestMesh triangle = QVRTestMeshes::Triangle();
  struct Case {
    const char* name;
    QVRTestMesh other;
  } cases[] = {
      {"apart", {"apart", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{1, 2, 3}}}},
      {"coplanar overlap", {"overlap", {{0.1, 0.1, 0}, {2, 0.1, 0}, {0.1, 2, 0}}, {{1, 2, 3}}}},
      {"vertex on vertex", {"vertex", {{0, 0, 0}, {-1, 0, 1}, {0, -1, 1}}, {{1, 2, 3}}}},
      {"vertex inside", {"inside", {{0.2, 0.2, 0}, {0, 0, 1}, {1, 0, 1}}, {{1, 2, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long code = -1;
    EXPECT_TRUE(Curves(triangle, c.other, &code).empty());
    EXPECT_EQ(code, QVR_S_OK);
  }
}

TEST(QVRPolyBooleanSegmentsOperTest, CellsNameWhereEachPointLies) {
  // A wall along the diagonal x + y = 1 of the unit square (split along 1-3) crosses its vertices
  // 2 and 4 and its inner edge 1-3 at the middle.
  const QVRTestMesh square = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  // The wall reaches past the square at both ends, and its own split 1-3 meets z = 0 at (0.5,
  // 0.5). Each wall triangle therefore covers one half of the diagonal, which gives two crossings
  // and not four.
  const QVRTestMesh wall{
      "wall", {{1.5, -0.5, -1}, {-0.5, 1.5, -1}, {-0.5, 1.5, 1}, {1.5, -0.5, 1}}, {{1, 2, 3}, {1, 3, 4}}};
  QVRIPolyMesh* a = QVRTestMeshes::ToPolyMesh(square);
  QVRIPolyMesh* b = QVRTestMeshes::ToPolyMesh(wall);
  QVRMathBox box;
  QVRPolyExactArithmetic exact;
  ASSERT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, b, box, exact), 0);
  QVRPolyBooleanSegmentsOper segments(exact, a, b);
  ASSERT_EQ(segments.Run(), QVR_S_OK);
  const QVRPolyBooleanSegments* s = segments.GetIntersectionSegments();
  ASSERT_NE(s, nullptr);
  std::vector<std::array<int, 3>> cells;
  for (const auto& p : s->points) cells.push_back({p.onFirst.kind, p.onFirst.a, p.onFirst.b});
  // Sorting frees the comparison from the order in which points were found. Kind 0 is a vertex
  // named by a, with b at 0; kind 1 is an edge named by both ends.
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(cells, (std::vector<std::array<int, 3>>{{0, 2, 0}, {0, 4, 0}, {1, 1, 3}}));
  EXPECT_EQ(s->segments.size(), 2u);
  EXPECT_EQ(s->crossings.size(), 2u) << "each triangle of the square crosses one triangle of the wall";
  a->Release();
  b->Release();
}

TEST(QVRPolyBooleanSegmentsOperTest, BadInputIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QVRIPolyMesh* a = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  QVRIPolyMesh* bad = QVRTestMeshes::ToPolyMesh({"NaN", {{0, 0, 0}, {1, 0, nan}, {0, 1, 1}}, {{1, 2, 3}}});
  QVRMathBox box;
  QVRPolyExactArithmetic exact;
  EXPECT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, nullptr, box, exact), -1);
  EXPECT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, bad, box, exact), -2);
  EXPECT_EQ(QVRPolyBooleanSegmentsOper(exact, a, nullptr).Run(), QVR_E_POINTER);
  EXPECT_EQ(QVRPolyBooleanSegmentsOper(exact, a, bad).Run(), QVR_E_FAIL);
  // Outside the frame of another box.
  QVRIPolyMesh* far = QVRTestMeshes::ToPolyMesh({"far", {{1e6, 0, 0}, {1e6, 1, 0}, {1e6, 0, 1}}, {{1, 2, 3}}});
  // Normalising the triangle with itself fits the arithmetic to its small box, so the mesh at x =
  // 1e6 has to fail although its coordinates are finite.
  ASSERT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, a, box, exact), 0);
  EXPECT_EQ(QVRPolyBooleanSegmentsOper(exact, a, far).Run(), QVR_E_FAIL);
  a->Release();
  bad->Release();
  far->Release();
}

TEST(QVRPolyBarsMeshVertexLineIteratorTest, LinesRunBetweenEndsAndBranches) {
  // A line passes through a vertex with two bars and stops at one with three. In the branch case
  // vertex 4 has three bars and vertex 3 has two, which gives 1-4, 2-4 and 4-3-5. A closed line
  // names its first vertex once, and a bar from a vertex to itself gives no line.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> bars;
    std::vector<std::pair<std::vector<int>, bool>> lines;
  } cases[] = {
      {"path", {{3, 2}, {1, 2}}, {{{1, 2, 3}, false}}},
      {"loop", {{2, 3}, {3, 1}, {1, 2}}, {{{2, 3, 1}, true}}},
      {"branch", {{1, 4}, {2, 4}, {4, 3}, {3, 5}}, {{{1, 4}, false}, {{2, 4}, false}, {{4, 3, 5}, false}}},
      {"loop at a branch", {{1, 2}, {2, 3}, {3, 1}, {1, 4}}, {{{1, 2, 3}, true}, {{1, 4}, false}}},
      {"self bar", {{1, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPolyBars bars;
    for (const auto& [i, j] : c.bars) bars.AddBar(i, j);
    QVRPolyBarsMeshVertexLineIterator it(bars);
    std::vector<std::pair<std::vector<int>, bool>> lines;
    for (it.Begin(); !it.End(); it.Next()) lines.push_back({it.GetVertices().Vector(), it.IsClosed()});
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(it.GetVertices().IsEmpty());
  }
}

}  // namespace

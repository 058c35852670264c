/*
 * Checks that the faces of a planar polygon are split into triangles. Overlaid builds most inputs:
 * a boolean operator cuts a square frame and some contours against each other into bars and faces.
 * The triangulator then replaces the faces in place, with or without a regulariser, and
 * ExpectTriangulated tests what must hold whichever diagonals were chosen. Vertices and faces are
 * numbered from 1 in calls and sides, while the vectors the polygon returns are indexed from 0.
 */
#include "QVRPolyTriangulateOper2D.h"

#include "QVRPolyBooleanOper2D.h"
#include "QVRPolyPolygon2D.h"
#include "QVRPolyPolygonTools2D.h"
#include "QVRPolyRegularizeOper2D.h"
#include "QVRResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<double, double>;

// Sized for the frame, which is 10 wide. Overlay and triangulation share it, so the vertices made
// by one suit the exact tests of the other.
const QVRPolyExactArithmetic kArithmetic = QVRPolyExactArithmetic::ForExtent(10.0);

// Signed area, positive for counter-clockwise corners: (0,0), (2,0), (2,2) give (2 * 2 - 0 * 2) /
// 2 = 2, and swapping the last two gives -2.
double TriangleArea(const QVRPolyPolygon2D& g, const int c[3]) {
  const QVRMathPoint2D &a = g.Vertices()[c[0] - 1], &b = g.Vertices()[c[1] - 1], &d = g.Vertices()[c[2] - 1];
  return ((b.x() - a.x()) * (d.y() - a.y()) - (b.y() - a.y()) * (d.x() - a.x())) / 2.0;
}

// Frame [-5, 5]^2 and closed contours, overlaid.
QVRPolyPolygon2D Overlaid(const std::vector<std::vector<Point>>& contours) {
  QVRPolyPolygon2D g;
  QVRPolyBooleanOper2D oper(kArithmetic);
  // The operator works on g itself, so g holds the overlay once Run has succeeded and can be
  // returned directly.
  oper.SetOperand(&g);
  std::vector<std::vector<Point>> all{{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}};
  all.insert(all.end(), contours.begin(), contours.end());
  for (const auto& c : all) {
    std::vector<int> v;
    for (const Point& p : c) v.push_back(oper.AddVertex(QVRMathPoint2D(p.first, p.second)));
    // The modulo joins the last vertex to the first, so contours are listed without repeating
    // their starting point.
    for (size_t k = 0; k < v.size(); ++k) oper.AddBar(v[k], v[(k + 1) % v.size()], 0);
  }
  EXPECT_EQ(oper.Run(), QVR_S_OK);
  return g;
}

// Every face a counter-clockwise triangle, together of the frame's area, every input bar a
// triangle side, every vertex a corner.
void ExpectTriangulated(const QVRPolyPolygon2D& g, int barsBefore) {
  ASSERT_TRUE(QVRPolyPolygonTools2D::IsTriangular(g));
  double total = 0.0;
  std::set<std::pair<int, int>> sides;
  std::set<int> corners;
  for (int f = 1; f <= g.GetNbFaces(); ++f) {
    int c[3];
    ASSERT_TRUE(QVRPolyPolygonTools2D::GetTriangularFace(g, f, c));
    EXPECT_GT(TriangleArea(g, c), 0.0);
    total += TriangleArea(g, c);
    for (int i = 0; i < 3; ++i) {
      // A directed side may occur only once. Neighbours run their common side in opposite
      // directions, so a repeat means that two faces overlap or that one is turned over.
      EXPECT_TRUE(sides.insert({c[i], c[(i + 1) % 3]}).second);
      corners.insert(c[i]);
    }
  }
  // The frame covers 10 x 10. As each area is positive, no turned triangle can cancel out another
  // in this sum.
  EXPECT_NEAR(total, 100.0, 1e-9);
  EXPECT_EQ(static_cast<int>(corners.size()), g.GetNbVertices());
  // The input bars are taken to be the first barsBefore entries, with added diagonals after them.
  // Both directions are looked up, since a bar on the frame belongs to one triangle and may be
  // stored either way. A count of 0 skips this check.
  for (int k = 0; k < barsBefore; ++k) {
    const auto& b = g.Bars()[k];
    EXPECT_TRUE(sides.count({b.first, b.second}) || sides.count({b.second, b.first})) << b.first << "-" << b.second;
  }
}

struct TriangulationCase {
  const char* name;
  std::vector<std::vector<Point>> contours;
};

TEST(QVRPolyTriangulateOper2DTest, FacesBecomeTrianglesThatKeepTheBars) {
  // Between them the contours give faces with a hole, corners of 180 degrees, sides that cut each
  // other and loops that touch in one point.
  const TriangulationCase cases[] = {
      {"frame only", {}},
      {"ring between two squares", {{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}},
      {"concave contour with collinear runs", {{{-3, -3}, {0, -3}, {3, -3}, {3, 3}, {0, 0}, {-3, 3}, {-3, 0}}}},
      {"crossing squares", {{{-2, -2}, {1, -2}, {1, 1}, {-2, 1}}, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}}},
      {"squares sharing a vertex", {{{-2, -2}, {0, -2}, {0, 0}, {-2, 0}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}}},
  };
  for (const TriangulationCase& c : cases)
    for (bool regular : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (regular ? ", regularised" : ""));
      QVRPolyPolygon2D g = Overlaid(c.contours);
      // Counted before the run, because the triangulation may add diagonals to the bars.
      const int bars = g.GetNbBars();
      QVRPolyTriangulateOper2D triangulate(kArithmetic);
      QVRPolyRegularizeOper2D regularizer;
      if (regular) triangulate.SetRegularizer(&regularizer);
      ASSERT_EQ(triangulate.Run(g), QVR_S_OK);
      ExpectTriangulated(g, bars);
      // Euler on a triangulated disc: faces = 2 V - 2 - (vertices on the frame's border).
      int onBorder = 0;
      for (const QVRMathPoint2D& p : g.Vertices()) onBorder += std::fabs(p.x()) == 5 || std::fabs(p.y()) == 5;
      // The bare frame has 4 vertices, all on its border: 2 * 4 - 2 - 4 = 2 triangles. The ring
      // case adds 8 inner vertices: 2 * 12 - 2 - 4 = 18.
      EXPECT_EQ(g.GetNbFaces(), 2 * g.GetNbVertices() - 2 - onBorder);
    }
}

// A random arrangement of crossing open polylines (its faces hold dangling bars) triangulates
// into triangles that keep every bar.
TEST(QVRPolyTriangulateOper2DTest, RandomArrangementTriangulates) {
  const unsigned seed = 99;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Staying half a unit away from the frame keeps its four sides uncut and all polylines inside
  // it. The fixed seed makes the arrangement repeatable with the same library.
  std::uniform_real_distribution<double> u(-4.5, 4.5);
  QVRPolyPolygon2D g = Overlaid({});
  QVRPolyBooleanOper2D oper(kArithmetic);
  oper.SetOperand(&g);
  for (int line = 0; line < 25; ++line) {
    int previous = oper.AddVertex(QVRMathPoint2D(u(random), u(random)));
    for (int k = 0; k < 3; ++k) {
      const int next = oper.AddVertex(QVRMathPoint2D(u(random), u(random)));
      oper.AddBar(previous, next, 0);
      previous = next;
    }
  }
  ASSERT_EQ(oper.Run(), QVR_S_OK);
  // Counted after the overlay, which splits the 75 drawn bars where they cross; those pieces are
  // what must survive.
  const int bars = g.GetNbBars();
  QVRPolyRegularizeOper2D regularizer;
  QVRPolyTriangulateOper2D triangulate(kArithmetic);
  triangulate.SetRegularizer(&regularizer);
  ASSERT_EQ(triangulate.Run(g), QVR_S_OK);
  ExpectTriangulated(g, bars);
}

// Removing an inner vertex merges its fan into one face, which triangulates again without it.
TEST(QVRPolyTriangulateOper2DTest, RemovedVertexLeavesAFaceThatTriangulatesAgain) {
  QVRPolyPolygon2D g = Overlaid({{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}});
  // This adds a bare vertex with no bar to it; the loop below enters it as a free vertex of the
  // face that contains it.
  const int centre = g.AddVertex(0.5, 0.25);
  std::vector<QVRPolyPolygon2D::Face> faces = g.Faces();
  // The inner square is recognised as the four-sided face whose first corner has x = 2 or -2. The
  // edited copy only takes effect through SetFaces.
  for (auto& f : faces)
    if (f.sides.size() == 4 && std::fabs(g.Vertices()[f.sides[0].first - 1].x()) == 2) f.freeVertices.push_back(centre);
  g.SetFaces(faces);
  ASSERT_EQ(QVRPolyTriangulateOper2D(kArithmetic).Run(g), QVR_S_OK);
  ExpectTriangulated(g, 0);
  const int before = g.GetNbFaces();
  ASSERT_TRUE(g.RemoveVertex(centre));
  EXPECT_FALSE(QVRPolyPolygonTools2D::IsTriangular(g));
  // Four triangles around the centre become one face, a loss of 3. Without the centre the square
  // needs only 2 triangles, so the final count is before - 4 + 2 = before - 2.
  EXPECT_EQ(g.GetNbFaces(), before - 3);
  for (const auto& b : g.Bars()) {
    EXPECT_NE(b.first, centre);
    EXPECT_NE(b.second, centre);
  }
  QVRPolyTriangulateOper2D again(kArithmetic);
  again.SetIgnoreFreeVertices(true);
  ASSERT_EQ(again.Run(g), QVR_S_OK);
  ExpectTriangulated(g, 0);
  EXPECT_EQ(g.GetNbFaces(), before - 2);
}

// A free vertex inside a face is a corner unless free vertices are ignored.
TEST(QVRPolyTriangulateOper2DTest, FreeVerticesAreCornersUnlessIgnored) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "ignored" : "kept");
    QVRPolyPolygon2D g;
    for (auto [u, v] : {Point{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0.5, 0.5}}) g.AddVertex(u, v);
    // One face: four counter-clockwise sides, then the list of free vertices. Vertex 5 at (0.5,
    // 0.5) lies on the diagonal from 1 to 3, so that diagonal cannot be used whole while the
    // vertex is kept.
    g.SetFaces({{{{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {5}}});
    QVRPolyTriangulateOper2D triangulate(kArithmetic);
    triangulate.SetIgnoreFreeVertices(ignore);
    ASSERT_EQ(triangulate.Run(g), QVR_S_OK);
    // Ignoring vertex 5 leaves a square, cut by one diagonal into 2. Keeping it gives 2 * 5 - 2 -
    // 4 = 4 triangles.
    EXPECT_EQ(g.GetNbFaces(), ignore ? 2 : 4);
    EXPECT_TRUE(QVRPolyPolygonTools2D::IsTriangular(g));
  }
}

struct BadFaceCase {
  const char* name;
  std::vector<Point> vertices;
  QVRPolyPolygon2D::Face face;
};

TEST(QVRPolyTriangulateOper2DTest, FacesThatCannotBeTriangulatedFailAndStay) {
  // Each face breaks one precondition: sides run counter-clockwise, do not cross, name existing
  // vertices and enclose an area, and a free vertex lies strictly inside. In the crossing case 1-3
  // and 2-4 meet at (1, 1); in the last one vertex 5 sits in the middle of side 1-2.
  const BadFaceCase cases[] = {
      {"clockwise outer loop", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{{1, 4}, {4, 3}, {3, 2}, {2, 1}}, {}}},
      {"sides that cross", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{{1, 3}, {3, 2}, {2, 4}, {4, 1}}, {}}},
      {"vertex outside the polygon", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{{1, 2}, {2, 3}, {3, 4}, {4, 9}}, {}}},
      {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {}}},
      {"a vertex on a side", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}}, {{{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {5}}},
  };
  for (const BadFaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPolyPolygon2D g;
    for (const Point& p : c.vertices) g.AddVertex(p.first, p.second);
    // A second face follows the bad one. After the failure there must still be two faces and the
    // first must have its old sides, so a failed run cannot leave a face half replaced.
    g.SetFaces({c.face, {{{1, 2}, {2, 3}, {3, 1}}, {}}});
    EXPECT_EQ(QVRPolyTriangulateOper2D(kArithmetic).Run(g), QVR_E_FAIL);
    ASSERT_EQ(g.GetNbFaces(), 2);
    EXPECT_EQ(g.Faces()[0].sides, c.face.sides);
  }
}

}  // namespace

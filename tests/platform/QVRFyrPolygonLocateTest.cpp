/*
 * Tests the search for the closest point of a polygon, which returns the foot and tells whether it
 * lies on a vertex, a side or inside a triangle. A brute-force oracle computes the distance over
 * the live triangles, and random queries on a bumpy sheet with holes are compared with it, before
 * and after points are moved. Smaller meshes then pin down the classification, the outputs left
 * alone on failure, and the way a search follows edits made since the previous one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

namespace {

// Closest point of a segment, for the oracle.
QVRMathPoint OnSegment(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b) {
  // The parameter is clamped so that the foot stays between the ends. For a = (0,0,0), b =
  // (2,0,0), p = (3,1,0) it is 6 / 4 = 1.5, cut to 1, which gives b. A side of zero length would
  // divide by zero, so it uses t = 0 and returns a.
  QVRMathVector ab = b - a;
  double t = ab.SquareNorm() > 0.0 ? std::clamp((p - a).Dot(ab) / ab.SquareNorm(), 0.0, 1.0) : 0.0;
  return a + ab * t;
}

// Oracle distance to a triangle: the foot of the plane projection when it falls inside
// (barycentric test), else the nearest of the three sides.
double DistanceToTriangle(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  QVRMathVector n = (b - a).Cross(c - a);
  double best = std::min({p.DistanceTo(OnSegment(p, a, b)), p.DistanceTo(OnSegment(p, b, c)),
                          p.DistanceTo(OnSegment(p, c, a))});
  // A triangle without area has no plane to project on; its sides already give the full answer.
  if (n.SquareNorm() == 0.0) return best;
  // The normal is not scaled to length 1, so the projection divides by its squared length.
  QVRMathPoint q = p - n * ((p - a).Dot(n) / n.SquareNorm());
  // Each value has the sign of the sub-triangle facing one corner, measured against n. As n comes
  // from the same corner order, the test works for either winding.
  double wa = (c - b).Cross(q - b).Dot(n), wb = (a - c).Cross(q - c).Dot(n), wc = (b - a).Cross(q - a).Dot(n);
  if (wa >= 0 && wb >= 0 && wc >= 0) best = std::min(best, p.DistanceTo(q));
  return best;
}

// Numbers of removed triangles are skipped, because GetTriangle returns false for them. Without a
// live triangle the result is infinity.
double BruteDistance(const QVRFyrPolygon& poly, const QVRMathPoint& p) {
  double best = std::numeric_limits<double>::infinity();
  for (int t = 1; t <= poly.GetNbTriangles(true); ++t) {
    int v[3];
    if (!poly.GetTriangle(t, v)) continue;
    QVRMathPoint c[3];
    for (int i = 0; i < 3; ++i) poly.GetVertexCoordinates(v[i], c[i]);
    best = std::min(best, DistanceToTriangle(p, c[0], c[1], c[2]));
  }
  return best;
}

// The factory owns the polygons, and TearDown fails if a test did not remove one.
class QVRFyrPolygonLocateTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory"; }
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return QVRTestMeshes::ToPolygon(m_factory, mesh); }
  QVRGeoFactory m_factory;
};

}  // namespace

TEST_F(QVRFyrPolygonLocateTest, MatchesBruteForceOnRandomPoints) {
  const unsigned seed = 20240611u;
  RecordProperty("seed", static_cast<int>(seed));
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Grid(8) spans 0 to 8 in x and y, so coordinates from -2 to 10 also produce queries beyond the
  // border.
  std::uniform_real_distribution<double> bump(-0.4, 0.4), coord(-2.0, 10.0);
  QVRTestMesh mesh = QVRTestMeshes::Grid(8);
  for (QVRMathPoint& q : mesh.points) q[2] = bump(rng);  // a bumpy, non-planar sheet
  QVRFyrPolygon* p = Make(mesh);
  // These removals leave holes in the sheet and gaps in the numbering that the search must
  // respect.
  for (int t : {5, 6, 33, 70, 71}) p->RemoveTriangle(t);
  for (int k = 0; k < 400; ++k) {
    QVRMathPoint q(coord(rng), coord(rng), 3.0 * bump(rng));
    QVRMathPoint foot;
    int kind = -9, number = -9, second = -9;
    ASSERT_GE(p->LocatePoint(foot, q, kind, number, second, 0.0), 0);
    SCOPED_TRACE("query " + std::to_string(k));
    // Distances are compared rather than feet, since two places on the sheet can be equally near.
    // The limit 0.0 sets no bound on the distance.
    EXPECT_NEAR(foot.DistanceTo(q), BruteDistance(*p, q), 1e-12);
    QVRMathPoint a, b;
    if (kind == 0) {
      ASSERT_TRUE(p->GetVertexCoordinates(number, a));
      EXPECT_LT(foot.DistanceTo(a), 1e-12);
    } else if (kind == 1) {
      // A side is reported with its lower point number first.
      ASSERT_LT(number, second);
      int t1 = 0, t2 = 0;
      // At least one live triangle must still use the side; a side left over from a removed
      // triangle would give 0.
      EXPECT_GT(p->GetTrianglesAroundEdge(number, second, t1, t2), 0);
      p->GetVertexCoordinates(number, a);
      p->GetVertexCoordinates(second, b);
      EXPECT_LT(foot.DistanceTo(OnSegment(foot, a, b)), 1e-12);
    } else {
      ASSERT_EQ(kind, 2);
      ASSERT_TRUE(p->IsATriangle(number));
      int v[3];
      p->GetTriangle(number, v);
      QVRMathPoint c[3];
      for (int i = 0; i < 3; ++i) p->GetVertexCoordinates(v[i], c[i]);
      EXPECT_LT(DistanceToTriangle(foot, c[0], c[1], c[2]), 1e-12);
    }
  }
  // Moves far from the sheet: a tree kept from before the edits would prune the wrong boxes.
  for (int v : {1, 40, 81}) ASSERT_TRUE(p->SetVertexCoordinates(v, QVRMathPoint(coord(rng), coord(rng), 5.0)));
  for (int k = 0; k < 100; ++k) {
    // Queries lie around z = 5, the height the points were moved to, so the changed triangles
    // matter for the answer.
    QVRMathPoint q(coord(rng), coord(rng), 5.0 + bump(rng));
    QVRMathPoint foot;
    int kind = -9, number = -9, second = -9;
    ASSERT_GE(p->LocatePoint(foot, q, kind, number, second, 0.0), 0);
    EXPECT_NEAR(foot.DistanceTo(q), BruteDistance(*p, q), 1e-12) << "query " << k << " after the edits";
  }
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonLocateTest, PointsOffAVertexOrSideAlongTheNormalLandOnIt) {
  // A slanted triangle whose coordinates are not exact in binary: the foot of a point lifted off
  // a corner or a side along the normal carries rounding, which the classification absorbs.
  QVRTestMesh mesh{"slanted", {{0.1, 0.2, 0.3}, {1.7, 0.4, 0.9}, {0.3, 1.9, 0.2}}, {{1, 2, 3}}};
  QVRFyrPolygon* p = Make(mesh);
  QVRMathVector n;
  ASSERT_TRUE(p->GetTriangleNormal(1, n, true));
  int vertexHits = 0, sideHits = 0;
  for (int c = 0; c < 3; ++c) {
    const QVRMathPoint& a = mesh.points[c];
    const QVRMathPoint& b = mesh.points[(c + 1) % 3];
    for (double lift : {0.3, 0.7, 1.1, 2.9}) {
      QVRMathPoint foot;
      int kind = -9, number = -9, second = -9;
      p->LocatePoint(foot, a + n * lift, kind, number, second);
      // A hit adds 1, so 3 corners times 4 lifts must give 12, and likewise for the sides.
      vertexHits += kind == 0 && number == c + 1;
      p->LocatePoint(foot, a + (b - a) * 0.3 + n * lift, kind, number, second);
      // c is 0-based and point numbers are 1-based. For c = 2 the side runs from point 3 back to
      // point 1, expected as number 1, second 3.
      sideHits += kind == 1 && number == std::min(c, (c + 1) % 3) + 1 && second == std::max(c, (c + 1) % 3) + 1;
    }
  }
  EXPECT_EQ(vertexHits, 12);
  EXPECT_EQ(sideHits, 12);
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonLocateTest, ClassifiesVertexEdgeAndTriangle) {
  struct Case {
    const char* name;
    QVRMathPoint query;
    int kind, number, second;
  };
  // Grid(2): point (i, j) is 3 j + i + 1; square (0, 0) holds triangles 1 (1, 2, 5) and 2 (1, 5, 4).
  const Case cases[] = {
      {"above a vertex", {1, 1, 3}, 0, 5, 0},
      {"outside a corner", {-1, -1, 0}, 0, 1, 0},
      {"on a vertex", {2, 2, 0}, 0, 9, 0},
      {"above a side", {0.5, 0, 1}, 1, 1, 2},
      {"beyond a border side", {2.5, 1.5, 0}, 1, 6, 9},
      {"on a diagonal", {0.5, 0.5, 0}, 1, 1, 5},
      {"inside triangle 1", {0.7, 0.2, -1}, 2, 1, 0},
      {"inside triangle 2", {0.2, 0.7, 0}, 2, 2, 0},
  };
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRMathPoint foot;
    int kind = -9, number = -9, second = -9;
    // ProjectPoint returns the kind and also writes it to its argument; both must agree.
    EXPECT_EQ(p->ProjectPoint(foot, c.query, kind, number, second, 0.0), c.kind);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(second, c.second);
  }
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonLocateTest, FailuresLeaveOutputsUntouched) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    QVRMathPoint query;
    double limit;
    int kind;
  };
  // -1 means that no foot was found, for lack of triangles or because the nearest is beyond the
  // limit: here 5 away with 1 allowed. -2 means the query itself is not finite.
  const Case cases[] = {
      {"no triangle", {"points only", {{0, 0, 0}}, {}}, {0, 0, 0}, 0.0, -1},
      {"NaN point", QVRTestMeshes::Triangle(), {nan, 0, 0}, 0.0, -2},
      {"beyond the limit", QVRTestMeshes::Triangle(), {0, 0, 5}, 1.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(c.mesh);
    QVRMathPoint foot(7, 7, 7);
    int kind = -9, number = -9, second = -9;
    QVRTestDebugCapture debug;
    EXPECT_EQ(p->LocatePoint(foot, c.query, kind, number, second, c.limit), c.kind);
    // The message must appear for the NaN query and must be absent for the other two.
    EXPECT_EQ(debug.Contains("not finite"), c.kind == -2);
    // The kind is the one output written on failure; foot, number and second keep the values set
    // above.
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(foot, QVRMathPoint(7, 7, 7));
    EXPECT_EQ(number, -9);
    EXPECT_EQ(second, -9);
    m_factory.Remove(p);
  }
}

TEST_F(QVRFyrPolygonLocateTest, SkipsNonFiniteTrianglesAndFollowsEdits) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::NaNVertex());
  QVRMathPoint foot;
  int kind = 0, number = 0, second = 0;
  ASSERT_EQ(p->LocatePoint(foot, QVRMathPoint(0.2, 0.2, 1), kind, number, second), 2);
  EXPECT_EQ(number, 1);  // triangle 2 has a NaN corner and is never a candidate
  // With a finite corner 4, triangle 2 becomes a candidate, so a query at the new position has to
  // find that vertex.
  ASSERT_TRUE(p->SetVertexCoordinates(4, QVRMathPoint(0, 1, 4)));
  ASSERT_GE(p->LocatePoint(foot, QVRMathPoint(0, 1, 4), kind, number, second), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(number, 4);
  int t = p->AddTriangle(1, 2, p->AddPoint(QVRMathPoint(0.5, 0.5, -3)));
  ASSERT_EQ(p->LocatePoint(foot, QVRMathPoint(0.5, 0.4, -3), kind, number, second), 2);
  EXPECT_EQ(number, t);
  ASSERT_TRUE(p->RemoveTriangle(t));
  ASSERT_GE(p->LocatePoint(foot, QVRMathPoint(0.5, 0.4, -3), kind, number, second), 0);
  // The number names a triangle only for kind 2. Other kinds are replaced by 0, as a point number
  // could happen to equal t.
  EXPECT_NE(kind == 2 ? number : 0, t);
  m_factory.Remove(p);
}

/*
 * Exercises the geometry helpers for triangulated polygons: nearest vertices, distances to a
 * border loop, mean planes, vertex rings, borders, welding of patches, and offsets, smoothing and
 * hulls of point sequences. Tests that need polygons derive from PolygonFixture, where Make builds
 * one in the factory and Keep registers it for removal. Vertex and triangle numbers and the
 * entries of a QVRRawCollint count from 1, while QVRMathSetOfPoints and the mesh tables count from
 * 0. Closed loops repeat their first entry at the end. Expected values are small enough to be
 * worked out by hand.
 */
#include "QVRTqmPolygonGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathPlane.h"
#include "QVRMathSetOfPoints.h"

namespace {

// A polygon of its own factory, removed with it; the factory must end with no live object.
class PolygonFixture : public testing::Test {
protected:
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return QVRTestMeshes::ToPolygon(m_factory, mesh); }
  void TearDown() override {
    // Runs after a failed ASSERT too, so polygons registered by then are still given back.
    for (QVRFyrPolygon* p : m_made) m_factory.Remove(p);
  }
  // Returns its argument, so it can wrap Make in one expression. A polygon is registered once,
  // because TearDown removes every entry of m_made.
  QVRFyrPolygon* Keep(QVRFyrPolygon* p) {
    m_made.push_back(p);
    return p;
  }
  QVRGeoFactory m_factory{1e-3};
  std::vector<QVRFyrPolygon*> m_made;
};

QVRRawCollint List(std::initializer_list<int> values) {
  QVRRawCollint l;
  for (int v : values) l.Append(v);
  return l;
}

// Unit square loop 1-2-3-4 in z = 0 with a midpoint on each side, closed (first repeated).
QVRTestMesh SquareLoopPoints() {
  // Eight points of a square with side 2, numbered 1 to 8 counter-clockwise: corners are odd and
  // side midpoints even. No triangle is given; callers add one, and close the loop by listing 1
  // again.
  return {"square loop", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}}, {}};
}

using QVRTqmPolygonGeometryNearestTest = PolygonFixture;

TEST_F(QVRTqmPolygonGeometryNearestTest, NearestListedVertexKeepsTheLaterOfEqualOnes) {
  QVRFyrPolygon* p = Keep(Make(QVRTestMeshes::TwoTrianglesSharingAnEdge()));  // unit square 1..4
  const double centre[3] = {0.5, 0.5, 0.0};
  int vertex = 0, rank = 0;
  // The result is the squared distance: 0.25 + 0.25 = 0.5. All three vertices are equally far from
  // the centre, so the last of the list, 3, is kept.
  EXPECT_DOUBLE_EQ(FindNearestVertex_(centre, p, List({1, 2, 3}), vertex), 0.5);
  EXPECT_EQ(vertex, 3);
  EXPECT_EQ(FindNearestVertex_(centre, p, QVRRawCollint(), vertex), QVRMathInfinite);
  EXPECT_EQ(vertex, -1);
  // The vertices are about 0.707 away, which 0.5 refuses and 0.75 below accepts. Vertex and rank
  // are filled in even on refusal; rank is the position in the list, not the vertex number.
  EXPECT_FALSE(FindNearestVertexWithTol_(0.5, centre, p, List({1, 2}), vertex, rank));
  EXPECT_EQ(vertex, 2);
  EXPECT_EQ(rank, 2);
  EXPECT_TRUE(FindNearestVertexWithTol_(0.75, centre, p, List({4, 1}), vertex, rank));
  EXPECT_EQ(vertex, 1);
  EXPECT_FALSE(FindNearestVertexWithTol_(1.0, centre, p, QVRRawCollint(), vertex, rank));
  EXPECT_EQ(rank, -1);
  const double onCorner[3] = {1.0, 1.0, 0.0005};
  // The point is 0.0005 above vertex 3, inside the factory's resolution of 1e-3.
  EXPECT_TRUE(FindNearestVertexInResolution_(onCorner, p, List({1, 3}), vertex, rank));
  EXPECT_EQ(vertex, 3);
  vertex = 7;
  // A null polygon returns 0 and leaves the output alone, unlike an empty list, which sets it to
  // -1.
  EXPECT_EQ(FindNearestVertex_(centre, nullptr, List({1}), vertex), 0.0);
  EXPECT_EQ(vertex, 7);
}

TEST_F(QVRTqmPolygonGeometryNearestTest, StencilWrapsRoundTheClosedLoop) {
  QVRTestMesh points = SquareLoopPoints();
  points.triangles = {{1, 2, 8}};
  QVRFyrPolygon* p = Keep(Make(points));
  const QVRRawCollint loop = List({1, 2, 3, 4, 5, 6, 7, 8, 1});
  struct Case {
    double at[3];
    std::vector<int> stencil;
  } cases[] = {{{0, 0, 0}, {7, 8, 1, 2, 3}}, {{1, 0, 0}, {8, 1, 2, 3, 4}}, {{0, 1, 0}, {6, 7, 8, 1, 2}}};
  for (const Case& c : cases) {
    QVRRawCollint stencil;
    NearestBorderStencil_(c.at, p, loop, stencil);
    EXPECT_EQ(stencil.Vector(), c.stencil);
  }
}

TEST_F(QVRTqmPolygonGeometryNearestTest, DistanceToBorderMeasuresTheSidesBesideTheNearestVertex) {
  QVRTestMesh points = SquareLoopPoints();
  points.triangles = {{1, 2, 8}};
  QVRFyrPolygon* p = Keep(Make(points));
  const QVRRawCollint loop = List({1, 2, 3, 4, 5, 6, 7, 8, 1});
  const double below[3] = {0.8, -0.5, 0.0};  // nearest vertex 2 (1, 0), foot on side 1-2
  // Distances come back squared: the foot is (0.8, 0), 0.5 away, hence 0.25. The first argument
  // does not change the result. The last one selects the sides beside the nearest vertex with 0,
  // or the chord between its two neighbours with 1.
  EXPECT_NEAR(DistancePtToBorder_(1.0, below, p, loop, 0), 0.25, 1e-12);
  EXPECT_NEAR(DistancePtToBorder_(10.0, below, p, loop, 0), 0.25, 1e-12);
  EXPECT_NEAR(DistancePtToBorder_(1.0, below, p, loop, 1), 0.25, 1e-12);  // chord 1-3 is the same line
  const double corner[3] = {-1.0, -1.0, 0.0};  // nearest is the first entry: its sides 8-1 and 1-2
  // The closest point of both sides is the corner (0, 0), so the square is 1 + 1 = 2. The chord
  // lies on x + y = 1, at 3 / sqrt(2) from (-1, -1), and 9 / 2 = 4.5.
  EXPECT_NEAR(DistancePtToBorder_(1.0, corner, p, loop, 0), 2.0, 1e-12);
  EXPECT_NEAR(DistancePtToBorder_(1.0, corner, p, loop, 1), 4.5, 1e-12);  // chord 8-2 from (0,1) to (1,0)
  EXPECT_EQ(DistancePtToBorder_(1.0, corner, nullptr, loop, 0), 0.0);
}

TEST(QVRTqmPolygonGeometryTest, BarycentricCoordinatesReproduceThePointAndRefuseDegenerateTriangles) {
  const double t0[3] = {0, 0, 0}, t1[3] = {2, 0, 0}, t2[3] = {0, 2, 0};
  struct Case {
    std::string name;
    double p[3];
    bool negativeW0;
  } cases[] = {{"inside", {0.5, 0.5, 0}, false}, {"on a side", {1, 1, 0}, false}, {"beyond side 1-2", {1.5, 1.5, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double w0 = 0, w1 = 0, w2 = 0, area = 0;
    ASSERT_TRUE(BarycentricCoordinates_(t0, t1, t2, c.p, w0, w1, w2, area, 0.0));
    EXPECT_DOUBLE_EQ(area, 2.0);
    EXPECT_NEAR(w0 + w1 + w2, 1.0, 1e-12);
    // With t0 at the origin, x is 2 * w1 and y is 2 * w2. The point (1.5, 1.5) gives w1 = w2 =
    // 0.75 and so w0 = -0.5: a point outside is not refused but shows a negative weight.
    EXPECT_NEAR(w1 * 2.0, c.p[0], 1e-12);
    EXPECT_NEAR(w2 * 2.0, c.p[1], 1e-12);
    EXPECT_EQ(w0 < 0.0, c.negativeW0);
  }
  QVRTestDebugCapture capture;
  // The nines show that a refused call leaves its outputs as they were.
  double w0 = 9, w1 = 9, w2 = 9, area = 9;
  const double same[3] = {1, 0, 0}, p[3] = {0.2, 0.0, 0.0};
  EXPECT_FALSE(BarycentricCoordinates_(t0, t1, same, p, w0, w1, w2, area, 0.0)) << "a zero area has no weights";
  EXPECT_EQ(w0, 9.0);
  EXPECT_EQ(area, 9.0);
  // The last argument is a lower limit for the area: a triangle of area 2 is refused against 3.
  EXPECT_FALSE(BarycentricCoordinates_(t0, t1, t2, p, w0, w1, w2, area, 3.0));
  EXPECT_TRUE(capture.Contains(" Pb dans le calcul "));
}

TEST(QVRTqmPolygonGeometryTest, ClosestPointsOfSegmentsCountOnlyInnerCrossings) {
  struct Case {
    std::string name;
    double a[6], b[6];
    int expected;
  } cases[] = {
      {"crossing inside both", {0, 0, 0, 2, 0, 0}, {1, -1, 0.0005, 1, 1, 0.0005}, 1},
      {"passing too far", {0, 0, 0, 2, 0, 0}, {1, -1, 0.5, 1, 1, 0.5}, 0},
      {"crossing at an end", {0, 0, 0, 2, 0, 0}, {0, -1, 0, 0, 1, 0}, 0},
      {"parallel", {0, 0, 0, 2, 0, 0}, {0, 1e-4, 0, 2, 1e-4, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRMathPoint out;
    EXPECT_EQ(ClosestPointsOfSegments_(1.0, 0.01, c.a, c.b, out), c.expected);
    if (c.expected) {
      // The point returned lies on the first segment; the middle of the gap would be 0.00025 off
      // in z and fail.
      EXPECT_NEAR(out.DistanceTo(QVRMathPoint(1, 0, 0)), 0.0, 1e-12);
    }
    EXPECT_EQ(ClosestPointsOfSegments_(5.0, 0.01, c.a, c.b, out), c.expected) << "scaled";
  }
}

TEST(QVRTqmPolygonGeometryTest, MeanPlaneOfPointsOnATiltedPlaneRecoversItsNormal) {
  // The fixed seed repeats the same random sequence on every run, and the trace names it when a
  // later check fails.
  const unsigned seed = 4242;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  QVRMathVector normal(1.0, -2.0, 2.0);
  normal.Normalize();
  const QVRMathPlane tilted(QVRMathPoint(1, 2, 3), normal);
  std::vector<double> xyz;
  for (int i = 0; i < 200; ++i) {
    // The second direction is spread over 0.3 of the first, which keeps the two in-plane moments
    // apart.
    const QVRMathPoint p = tilted.EvalPoint(u(random), 0.3 * u(random));
    xyz.insert(xyz.end(), {p.x(), p.y(), p.z()});
  }
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (double scale : {1.0, 1000.0}) {
    QVRMathPlane plane;
    ASSERT_EQ(ComputeMeanPlane_(scale, 200, xyz.data(), plane, 0), 0);
    // The sign of a fitted normal is arbitrary, so only the absolute value of the dot product is
    // tested.
    EXPECT_NEAR(std::fabs(plane.GetNormal().Dot(normal)), 1.0, 1e-9);
    EXPECT_NEAR(tilted.Distance(plane.GetOrigin()), 0.0, 1e-9);
    ASSERT_EQ(ComputeMeanPlane_(scale, 200, xyz.data(), plane, 1), 0);
    EXPECT_NEAR(std::fabs(plane.GetNormal().Dot(normal)), 1.0, 1e-9);
  }
  double centre[3], moments[3], axes[3][3];
  ASSERT_TRUE(InertialFrame_(200, xyz.data(), centre, moments, axes));
  // The moments come by decreasing size. Points in a plane have no spread across it, so the last
  // axis is the normal.
  EXPECT_GE(std::fabs(moments[0]), std::fabs(moments[1]));
  EXPECT_GE(std::fabs(moments[1]), std::fabs(moments[2]));
  EXPECT_NEAR(std::fabs(QVRMathVector(axes[2]).Dot(normal)), 1.0, 1e-9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(QVRMathVector(axes[i]).Dot(QVRMathVector(axes[j])), i == j ? 1.0 : 0.0, 1e-9);
  QVRMathPlane untouched;
  // No points at all is an error of the fit, and a null array is one of the frame.
  EXPECT_EQ(ComputeMeanPlane_(1.0, 0, xyz.data(), untouched, 0), 1);
  EXPECT_FALSE(InertialFrame_(1, nullptr, centre, moments, axes));
}

TEST(QVRTqmPolygonGeometryTest, InertialFrameKeepsTheHandednessOfTheSolverAxes) {
  // Spreads 9, 4, 1 along x, y, z: the frame's axes are x, y, z up to one common handedness.
  std::vector<double> xyz;
  for (int s : {-1, 1}) {
    xyz.insert(xyz.end(), {3.0 * s, 0, 0});
    xyz.insert(xyz.end(), {0, 2.0 * s, 0});
    xyz.insert(xyz.end(), {0, 0, 1.0 * s});
  }
  double centre[3], moments[3], axes[3][3];
  ASSERT_TRUE(InertialFrame_(6, xyz.data(), centre, moments, axes));
  // Moments are divided by the number of points, 6: 2 * 9 / 6 = 3, 2 * 4 / 6 = 4/3 and 2 * 1 / 6 =
  // 1/3. The points lie symmetrically about the origin, so the centre is there and the mixed terms
  // vanish.
  EXPECT_NEAR(moments[0], 3.0, 1e-12);
  EXPECT_NEAR(moments[1], 4.0 / 3.0, 1e-12);
  EXPECT_NEAR(moments[2], 1.0 / 3.0, 1e-12);
  const QVRMathVector a(axes[0]), b(axes[1]), c(axes[2]);
  EXPECT_NEAR(std::fabs(a.x()), 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(b.y()), 1.0, 1e-12);
  // The solver's columns come by increasing value (z, y, x); reversing them is an odd reordering,
  // which flips one axis so that the frame keeps the columns' handedness.
  QVRMathNxNFullSymMatrix covariance(3);
  // The same diagonal covariance is solved again here, so the frame is compared with the solver's
  // own columns and no fixed handedness is assumed.
  covariance.Set(0, 0, 3.0);
  covariance.Set(1, 1, 4.0 / 3.0);
  covariance.Set(2, 2, 1.0 / 3.0);
  QVRMathNxNMatrix columns;
  std::vector<double> values;
  ASSERT_TRUE(covariance.EvalEigenVal(0.0, columns, values, 0));
  const QVRMathVector k0(columns(0, 0), columns(1, 0), columns(2, 0)), k1(columns(0, 1), columns(1, 1), columns(2, 1)),
      k2(columns(0, 2), columns(1, 2), columns(2, 2));
  // Both triple products are +1 or -1 for orthonormal axes, so this compares their signs.
  EXPECT_NEAR(a.Cross(b).Dot(c), k0.Cross(k1).Dot(k2), 1e-12);
}

using QVRTqmPolygonGeometryFanTest = PolygonFixture;

// Consecutive ring entries (and the last and the first for a closed fan) share a triangle with v.
void ExpectFanOrder(QVRFyrPolygon* p, const QVRRawCollint& ring, bool closed) {
  // The first entry is the vertex itself and its neighbours start at ring[2].
  const int v = ring[1];
  for (int k = 2; k <= ring.Size(); ++k) {
    // Vertex numbers start at 1, so 0 can mark the missing partner after the last entry of an open
    // fan.
    const int a = ring[k], b = k < ring.Size() ? ring[k + 1] : (closed ? ring[2] : 0);
    if (b == 0) continue;
    QVRRawCollint tv, ta;
    p->GetTrianglesAroundVertex(v, tv);
    int shared = 0;
    for (int t : tv.Vector()) {
      int c[3];
      p->GetTriangle(t, c);
      std::set<int> s(c, c + 3);
      // Adds 1 for a triangle round v that holds both neighbours. Two entries out of order would
      // find none.
      shared += s.count(a) && s.count(b);
    }
    EXPECT_EQ(shared, 1) << "entries " << a << " and " << b;
  }
}

TEST_F(QVRTqmPolygonGeometryFanTest, OneRingRunsRoundInnerAndBorderVertices) {
  QVRFyrPolygon* p = Keep(Make(QVRTestMeshes::Grid(4)));
  // Grid(4) has rows of 5 points, so (2, 2) is vertex 13 and (2, 0) is vertex 3.
  const int inner = 2 * 5 + 2 + 1, border = 0 * 5 + 2 + 1;  // points (2, 2) and (2, 0)
  QVRRawCollint ring;
  EXPECT_TRUE(GetOneRingVertices_(p, inner, ring));
  EXPECT_EQ(ring[1], inner);
  // An inner vertex has six neighbours, seven entries with itself. On the side there are four
  // neighbours and three triangles, and the result is false because the fan does not close.
  EXPECT_EQ(ring.Size(), 7);
  ExpectFanOrder(p, ring, true);
  EXPECT_FALSE(GetOneRingVertices_(p, border, ring));
  ASSERT_EQ(ring.Size(), 5);
  ExpectFanOrder(p, ring, false);
  const std::set<int> ends = {ring[2], ring[5]};
  EXPECT_EQ(ends, (std::set<int>{2, 4})) << "from one border neighbour to the other";
}

TEST_F(QVRTqmPolygonGeometryFanTest, OneRingOfABowTieVertexIsEmpty) {
  QVRFyrPolygon* p = Keep(Make(QVRTestMeshes::PinchedVertex()));
  QVRRawCollint ring = List({5});
  EXPECT_FALSE(GetOneRingVertices_(p, 1, ring));
  // An open fan returns false too, so the empty list is what tells a pinched vertex from a border
  // one. The null polygon below leaves the list untouched.
  EXPECT_TRUE(ring.IsEmpty());
  ring = List({5});
  EXPECT_FALSE(GetOneRingVertices_(nullptr, 1, ring));
  EXPECT_EQ(ring.Size(), 1);
}

TEST_F(QVRTqmPolygonGeometryFanTest, LocatedCellGivesItsNearestVertex) {
  QVRFyrPolygon* p = Keep(Make(QVRTestMeshes::TwoTrianglesSharingAnEdge()));
  struct Case {
    QVRMathPoint at;
    int vertex;
  } cases[] = {{{0.9, 0.2, 0.3}, 2}, {{0.2, 0.25, -1}, 1}, {{1, 1, 0}, 3}, {{0.5, 0.5, 0}, 1}};
  for (const Case& c : cases) {
    int vertex = 0;
    EXPECT_EQ(NearestVertexOfLocatedCell_(p, c.at, vertex), 0);
    EXPECT_EQ(vertex, c.vertex);
  }
  int vertex = 0;
  EXPECT_EQ(NearestVertexOfLocatedCell_(nullptr, QVRMathPoint(), vertex), 1);
  EXPECT_EQ(vertex, -1);
}

using QVRTqmPolygonGeometryBorderTest = PolygonFixture;

TEST_F(QVRTqmPolygonGeometryBorderTest, LargestBorderIsTheOuterLoopOfAnAnnulus) {
  QVRFyrPolygon* p = Keep(Make(QVRTestMeshes::Annulus(12)));
  // The 99 must be gone afterwards: the list is replaced, not extended.
  QVRRawCollint border = List({99});
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, p, border), 0);
  // Twelve vertices and the first one again. Their distance of 2 from the origin tells the outer
  // loop from the inner one.
  ASSERT_EQ(border.Size(), 13);
  EXPECT_EQ(border[1], border[13]);
  for (int v : border.Vector()) {
    QVRMathPoint q;
    p->GetVertexCoordinates(v, q);
    EXPECT_NEAR(q.AsVector().Norm(), 2.0, 1e-12);
  }
  // The one object left is the polygon, so scans made during the search must have been removed.
  EXPECT_EQ(m_factory.GetLiveCount(), 1) << "the border scans are given back";
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  BoundingBoxOfVertices_(p, border, lo, hi);
  EXPECT_NEAR(hi[0] - lo[0], 4.0, 1e-12);
  double radius = 0.0;
  QVRRawCollint open = border;
  // The closing entry is dropped so that no vertex is counted twice. The expected radius of 1 is
  // half the vertices' distance of 2 from the origin.
  open.RemoveLast();
  BorderRadius_(p, open, radius);
  EXPECT_NEAR(radius, 1.0, 1e-9);
  EXPECT_EQ(ComputeLargestBorder_(nullptr, p, border), 1);
}

TEST_F(QVRTqmPolygonGeometryBorderTest, LargestTriangleAndItsDisplay) {
  QVRTestMesh mesh = QVRTestMeshes::Grid(2);
  // Index 8 in the table is vertex 9 of the polygon, the number looked for below.
  mesh.points[8][0] += 1.0;  // point (2, 2) pulled out: its two triangles grow
  QVRFyrPolygon* p = Keep(Make(mesh));
  const int largest = GetLargestTriangle_(p);
  int c[3];
  ASSERT_TRUE(p->GetTriangle(largest, c));
  EXPECT_TRUE(c[0] == 9 || c[1] == 9 || c[2] == 9);
  EXPECT_EQ(GetLargestTriangle_(nullptr), 1);
  // Counted when the polygon already exists, so the difference is due to the display alone.
  const int before = m_factory.GetLiveCount();
  ShowTriangle_(1, &m_factory, p, largest);
  EXPECT_EQ(m_factory.GetLiveCount(), before + 3) << "three debug lines";
}

using QVRTqmPolygonGeometryMergeTest = PolygonFixture;

// The 3 x 3 grid of unit squares (two triangles each, as QVRTestMeshes::Grid) without its centre.
QVRTestMesh SquareWithCentralHole() {
  QVRTestMesh grid = QVRTestMeshes::Grid(3);
  // The squares come row by row with two triangles each; the centre is the fifth, so its triangles
  // have indices 8 and 9. The end of the erased range is exclusive. All 16 points stay in use by
  // the squares around it.
  grid.triangles.erase(grid.triangles.begin() + 8, grid.triangles.begin() + 10);
  grid.name = "square with a hole";
  return grid;
}

// A fan of four triangles over the hole of SquareWithCentralHole, optionally reversed.
QVRTestMesh HolePatch(bool reversed) {
  QVRTestMesh patch{"patch", {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1.5, 1.5, 0}}, {}};
  // Gives 1 2 5, 2 3 5, 3 4 5 and 4 1 5; the modulo leads from corner 4 back to 1.
  for (int k = 0; k < 4; ++k) patch.triangles.push_back({k + 1, (k + 1) % 4 + 1, 5});
  if (reversed)
    for (auto& t : patch.triangles) std::swap(t[1], t[2]);
  return patch;
}

TEST_F(QVRTqmPolygonGeometryMergeTest, PatchIsWeldedAlongTheBorderAndOrientedWithThePolygon) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "patch running the border the polygon's way" : "consistent patch");
    QVRFyrPolygon* target = Keep(Make(SquareWithCentralHole()));
    QVRFyrPolygon* patch = Keep(Make(HolePatch(reversed)));
    QVRFyrSetOfScans* scans = target->GetBorders();
    // The outer border and the hole; one of them must have disappeared after the merge.
    ASSERT_EQ(scans->GetNbScans(), 2);
    m_factory.Remove(scans);
    // The inner loop: the four vertices at (1..2, 1..2).
    QVRRawCollint hole;
    // The vertices are collected in the order of their numbers, 6, 7, 10 and 11, not by walking
    // round the hole, and the list is then closed with its first entry.
    for (int v = 1; v <= target->GetMaxVertexNumber(); ++v) {
      QVRMathPoint q;
      target->GetVertexCoordinates(v, q);
      if (q.x() >= 1 && q.x() <= 2 && q.y() >= 1 && q.y() <= 2) hole.Append(v);
    }
    hole.Append(hole[1]);
    const int vertices = target->GetNbVertices(), triangles = target->GetNbTriangles(false);
    QVRRawCollint newVertices, newTriangles;
    // Four of the patch's five vertices coincide with the rim and are welded, so the target gains
    // one vertex and all four triangles. A reversed patch has to be turned during the merge, or
    // the orientation check below fails.
    MergePolygonAlongBorder_(target, hole, patch, newVertices, newTriangles);
    EXPECT_EQ(newVertices.Size(), 1) << "only the centre is new";
    EXPECT_EQ(newTriangles.Size(), 4);
    EXPECT_EQ(target->GetNbVertices(), vertices + 1);
    EXPECT_EQ(target->GetNbTriangles(false), triangles + 4);
    scans = target->GetBorders();
    ASSERT_NE(scans, nullptr);
    EXPECT_EQ(scans->GetNbScans(), 1) << "the hole is closed";
    m_factory.Remove(scans);
    for (int t : newTriangles.Vector()) {
      int c[3];
      bool agrees = false;
      ASSERT_TRUE(target->GetTriangle(t, c, agrees));
      EXPECT_TRUE(agrees) << "triangle " << t << " runs against its neighbours";
    }
    QVRMathPoint centre;
    target->GetVertexCoordinates(newVertices[1], centre);
    EXPECT_NEAR(centre.DistanceTo(QVRMathPoint(1.5, 1.5, 0)), 0.0, 1e-12);
  }
}

TEST_F(QVRTqmPolygonGeometryMergeTest, ABorderVertexIsWeldedOnceOnly) {
  QVRFyrPolygon* target = Keep(Make(QVRTestMeshes::Triangle()));  // (0,0), (1,0), (0,1)
  // Both (1, 0) and (1.0002, 0) are within 1e-3 of border vertex 2. If both were welded to it, the
  // triangle would have the same corner twice; the second therefore becomes a new vertex beside
  // (2, 0).
  QVRTestMesh twins{"twins", {{1, 0, 0}, {1.0002, 0, 0}, {2, 0, 0}}, {{1, 3, 2}}};
  QVRFyrPolygon* patch = Keep(Make(twins));
  QVRRawCollint newVertices, newTriangles;
  MergePolygonAlongBorder_(target, List({1, 2, 3, 1}), patch, newVertices, newTriangles);
  EXPECT_EQ(newVertices.Size(), 2) << "the second twin finds vertex 2 taken";
  EXPECT_EQ(newTriangles.Size(), 1);
}

TEST(QVRTqmPolygonGeometryTest, OffsetMovesEveryPointAcrossTheLoop) {
  // Counter-clockwise square with side midpoints; the offset moves corners along the diagonal
  // and the collinear midpoints straight out.
  const QVRMathPoint loop[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0},
                               {1, 2, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}};
  QVRMathSetOfPoints points(9);
  for (int k = 0; k < 9; ++k) points.SetPoint(k, loop[k]);
  OffsetClosedPointSequence_(0.5, &points);
  // A corner moves 0.5 in total along the diagonal, about 0.354 in x and in y, so the offset sides
  // are not parallel lines at distance 0.5.
  const double r = 0.5 / std::sqrt(2.0);
  const QVRMathPoint expected[] = {{-r, -r, 0}, {1, -0.5, 0}, {2 + r, -r, 0}, {2.5, 1, 0}, {2 + r, 2 + r, 0},
                                   {1, 2.5, 0}, {-r, 2 + r, 0}, {-0.5, 1, 0}, {-r, -r, 0}};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(points.GetPoint(k).DistanceTo(expected[k]), 0.0, 1e-12) << "point " << k;
  QVRMathSetOfPoints line(4);
  for (int k = 0; k < 4; ++k) line.SetPoint(k, QVRMathPoint(k, 0, 0));
  OffsetClosedPointSequence_(1.0, &line);
  // Points on one line enclose no area and have no clear outward side; the test asks for finite
  // coordinates only, not for a position.
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(line.GetPoint(k).IsFinite());
}

TEST(QVRTqmPolygonGeometryTest, SmoothingKeepsTheLoopClosed) {
  QVRMathSetOfPoints points(5);
  const QVRMathPoint square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  for (int k = 0; k < 5; ++k) points.SetPoint(k, square[k]);
  // Zero passes must give back exactly the same points.
  SmoothPointSequence_(0, &points);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(points.GetPoint(k), square[k]);
  SmoothPointSequence_(3, &points);
  // Compared exactly: the first and last points are one corner and must move together. Smoothing
  // also draws the corners towards their neighbours, so x ends strictly between 0 and 1.
  EXPECT_EQ(points.GetPoint(0), points.GetPoint(4));
  for (int k = 0; k < 5; ++k) {
    EXPECT_GT(points.GetPoint(k).x(), 0.0);
    EXPECT_LT(points.GetPoint(k).x(), 1.0);
  }
}

using QVRTqmPolygonGeometryHullTest = PolygonFixture;

TEST_F(QVRTqmPolygonGeometryHullTest, HullOfADentedLoopHasItsFourCorners) {
  QVRTestMesh mesh = SquareLoopPoints();
  // Index 5 is vertex 6. Its height of 7 must vanish in the projection on the plane, and at y =
  // 1.5 it lies inside the hull.
  mesh.points[5] = QVRMathPoint(1, 1.5, 7.0);  // the top midpoint dented inwards (and lifted)
  mesh.triangles = {{1, 2, 8}};
  QVRFyrPolygon* p = Keep(Make(mesh));
  const QVRMathPlane plane(QVRMathPoint(0, 0, 0), QVRMathVector(0, 0, 1));
  QVRMathSetOfPoints* hull = new QVRMathSetOfPoints(2);
  ASSERT_EQ(BorderConvexHull2D_(&m_factory, plane, p, List({1, 2, 3, 4, 5, 6, 7, 8, 1}), hull), 0);
  // Four corners and the first again; the side midpoints lie on the hull's edges and are left out.
  ASSERT_EQ(hull->GetNbPoints(), 5);
  EXPECT_EQ(hull->GetPoint(0), hull->GetPoint(4));
  // A set, because the corner at which the hull starts and its direction are not prescribed.
  std::set<std::pair<double, double>> corners;
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(hull->GetPoint(k).z(), 0.0);
    corners.insert({hull->GetPoint(k).x(), hull->GetPoint(k).y()});
  }
  EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  QVRMathSetOfPoints* kept = hull;
  // The loop has two distinct vertices, too few for a hull. On this failure the caller keeps its
  // earlier hull, which is still its own to delete.
  EXPECT_EQ(BorderConvexHull2D_(&m_factory, plane, p, List({1, 2, 1}), hull), 1);
  EXPECT_EQ(hull, kept);
  delete hull;
}

TEST_F(QVRTqmPolygonGeometryHullTest, CarriedPointsLandOnTheSameTrianglesOfTheTarget) {
  QVRFyrPolygon* source = Keep(Make(QVRTestMeshes::TwoTrianglesSharingAnEdge()));
  QVRTestMesh doubled = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  for (QVRMathPoint& q : doubled.points) q *= 2.0;
  QVRFyrPolygon* target = Keep(Make(doubled));
  // Each point keeps its place within its triangle, so on the doubled target 0.1 becomes 0.2 and
  // 0.9 becomes 1.8. The fifth point lands on (1, 1), inside the hull, and does not appear in it.
  const double xyz[] = {0.1, 0.1, 0.3, 0.9, 0.1, 0, 0.9, 0.9, -0.2, 0.1, 0.9, 0, 0.5, 0.5, 0};
  const QVRMathPlane plane(QVRMathPoint(0, 0, 0), QVRMathVector(0, 0, 1));
  // Starts as null: the function creates the set and the caller deletes it. With no points nothing
  // is created and the pointer stays null.
  QVRMathSetOfPoints* hull = nullptr;
  ASSERT_EQ(MappedPointsConvexHull2D_(&m_factory, plane, source, target, 5, xyz, hull), 0);
  ASSERT_EQ(hull->GetNbPoints(), 5);
  for (int k = 0; k < 4; ++k) {
    const QVRMathPoint& q = hull->GetPoint(k);
    EXPECT_NEAR(std::min(std::fabs(q.x() - 0.2), std::fabs(q.x() - 1.8)), 0.0, 1e-9);
    EXPECT_NEAR(std::min(std::fabs(q.y() - 0.2), std::fabs(q.y() - 1.8)), 0.0, 1e-9);
  }
  delete hull;
  hull = nullptr;
  EXPECT_EQ(MappedPointsConvexHull2D_(&m_factory, plane, source, target, 0, xyz, hull), 1);
  EXPECT_EQ(hull, nullptr);
}

}  // namespace

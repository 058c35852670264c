/*
 * Tests the operator that samples a curve at a given step and projects the samples onto surfaces
 * or meshes, along the normal (mode 1) or along a fixed direction (mode 2). A test normally sets
 * the supports, then the curve, calls Run, and only then reads points, curve parameters and runs.
 * Expected values come from plain geometry: analytic shapes, flat strips in z = 0 and straight
 * lines whose samples can be counted by hand. From the same results the operator derives p-curves
 * and an enriched copy of the first mesh, and live object counts in the factory check who owns
 * them. The last part checks the class metadata of four curve operators.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmCurveProjectionOper.h"
#include "QVRTqmCurveSamplingOper.h"
#include "QVRTqmPointSnap2HoleOper.h"
#include "QVRTqmProjCrv2MeshDirOper.h"

#include "QVRCircle.h"
#include "QVRCurve.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathDirection.h"
#include "QVRMathPlane.h"
#include "QVRPCurve.h"
#include "QVRSurface.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The operator removes the polygon it still keeps when it is destroyed, so two copies would both
// try to remove the same one.
static_assert(!std::is_copy_constructible_v<QVRTqmCurveProjectionOper>, "copies would share owned objects");
static_assert(!std::is_copy_assignable_v<QVRTqmCurveProjectionOper>, "copies would share owned objects");

// Plain copy of one operator's output, indexed from 0. `runs` is a flat list of pairs, the index
// of a run's first point and then its support's id, with -1 for no support: {0, 1, 9, 3} means
// points 0 to 8 lie on support 1 and the rest, from point 9, on support 3.
struct Result {
  std::vector<QVRMathPoint> points;
  std::vector<double> params;
  std::vector<int> runs;
};

// Returns an empty Result when the operator has nothing to give, so a test can check for missing
// results through empty vectors.
Result Results(const QVRTqmCurveProjectionOper& oper) {
  Result r;
  QVRMathSetOfPoints points;
  QVRRawColldouble params;
  QVRRawCollint runs;
  if (!oper.GetResults(points, params, runs)) return r;
  r.points = points.Vector();
  // The raw collections count from 1, the vectors from 0. The point indices stored inside `runs`
  // already count from 0 and are copied as they are.
  for (int i = 1; i <= params.Size(); ++i) r.params.push_back(params[i]);
  for (int i = 1; i <= runs.Size(); ++i) r.runs.push_back(runs[i]);
  return r;
}

/// The straight degree-1 edge curve from a to b.
QVRCurve* Segment(QVRGeoFactory& factory, const QVRMathPoint& a, const QVRMathPoint& b) {
  // The doubled end knots clamp the curve to a and b, so its parameter runs evenly from 0 at a to
  // 1 at b.
  return factory.CreateEdgeCurve(factory.CreateNurbsCurve(1, {0, 0, 1, 1}, {a, b}));
}

/// Mesh of [x0, x0 + width] x [y0, y0 + 1] in z = 0.
QVRFyrPolygon* Strip(QVRGeoFactory& factory, double x0, double y0, double width, int nx) {
  // Two rows of nx cells with two triangles each: nx = 8 gives 8 * 2 * 2 = 32 triangles.
  return QVRTestMeshes::ToPolygon(factory,
                                  QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(nx, 2, width, 1.0),
                                                          [&](double x, double y) { return QVRMathPoint(x0 + x, y0 + y, 0.0); }));
}

bool HasVertexAt(const QVRFyrPolygon& polygon, const QVRMathPoint& p) {
  // GetNbPoints(true) serves as the upper bound of the vertex numbers, and not every number up to
  // it has to be in use, hence the IsAVertex test before the coordinates are read.
  for (int v = 1; v <= polygon.GetNbPoints(true); ++v) {
    QVRMathPoint q;
    if (polygon.IsAVertex(v) && polygon.GetVertexCoordinates(v, q) && (q - p).Norm() < 1e-6) return true;
  }
  return false;
}

/// Vertices the enrichment of `mesh` with points[begin, end) must add: those not yet vertices.
int NewVertices(const QVRFyrPolygon& mesh, const std::vector<QVRMathPoint>& points, int begin, int end) {
  // Two equal points in the range would both be counted, so the count is only right while the
  // points of a run lie apart from each other.
  int count = 0;
  for (int k = begin; k < end; ++k) count += HasVertexAt(mesh, points[k]) ? 0 : 1;
  return count;
}

TEST(QVRTqmCurveProjectionOperTest, CircleOnCanonicalSurfacesLiesOnThem) {
  QVRGeoFactory factory(1e-6);
  const QVRMathAxisSystem axis;
  // A full turn of radius 2 and tall enough, z from -5 to 5, that the foot of every circle sample
  // falls on it and not past its ends.
  QVRCylinder* cylinder = factory.CreateCylinder(axis, 2.0, 0.0, kTwoPi, -5.0, 5.0);
  QVRSphere* sphere = factory.CreateSphere(axis, 2.0);
  QVRTorus* torus = factory.CreateTorus(axis, 3.0, 1.0);
  // A tilted circle of radius 3 around the z axis, inside and outside the shapes.
  QVRCurve* tilted = factory.CreateCircle(QVRMathPlane(QVRMathPoint(0, 0, 0.5), QVRMathVector(0.2, 0.1, 1.0)), 3.0);
  // A circle of radius 1 in the plane y = 5, whose lines along -y all pierce the cylinder twice.
  QVRCurve* facing = factory.CreateCircle(QVRMathPlane(QVRMathPoint(0, 5, 0), QVRMathVector(0, 1, 0)), 1.0);
  const QVRMathDirection towardsAxis(0.0, -1.0, 0.0);
  // Mode 1 needs no direction and passes null. `farthest` picks between the two hits of a line: at
  // x = 1 the line along -y meets the cylinder at y = 1.732 and y = -1.732, and 0 takes the first
  // of these, the one nearer the circle at y = 5.
  struct Case {
    const char* name;
    QVRSurface* surface;
    QVRCurve* circle;
    int mode;
    const QVRMathDirection* direction;
    unsigned char farthest;
  } cases[] = {
      {"cylinder along the normal", cylinder, tilted, 1, nullptr, 0},
      {"sphere along the normal", sphere, tilted, 1, nullptr, 0},
      {"torus along the normal", torus, tilted, 1, nullptr, 0},
      {"cylinder along a direction", cylinder, facing, 2, &towardsAxis, 0},
      {"cylinder along a direction, farthest hit", cylinder, facing, 2, &towardsAxis, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmCurveProjectionOper oper(&factory, c.mode, c.direction, c.farthest);
    const int id = 7;
    QVRSurface* surface = c.surface;
    ASSERT_TRUE(oper.SetSurfaces(1, &surface, &id));
    ASSERT_TRUE(oper.SetProjectionCurve(c.circle, 0.1, 0.01));
    ASSERT_TRUE(oper.Run());
    const Result r = Results(oper);
    // Even the shorter circle, of length 6.28, needs more than 60 points at a step of 0.1. The
    // bound only guards against loops that pass because there is nothing to check.
    ASSERT_GT(r.points.size(), 30u);
    ASSERT_EQ(r.params.size(), r.points.size());
    ASSERT_EQ(oper.GetSurfaceParams().size(), r.points.size());
    // One support that catches every sample must give one unbroken run from point 0.
    EXPECT_EQ(r.runs, (std::vector<int>{0, id}));
    for (size_t k = 0; k < r.points.size(); ++k) {
      const QVRMathPoint& p = r.points[k];
      // The surface parameters are a separate list parallel to the points, so evaluating the
      // surface at entry k must give point k again.
      const auto [u, v] = oper.GetSurfaceParams()[k];
      EXPECT_NEAR((c.surface->EvalPoint(u, v) - p).Norm(), 0.0, 1e-9) << k;
      const QVRMathPoint sample = c.circle->EvalPoint(r.params[k]);
      if (c.surface == cylinder) {
        EXPECT_NEAR(std::hypot(p[0], p[1]), 2.0, 1e-9) << k;
        if (c.mode == 1) {
          // The normal of a cylinder around z is horizontal, so the foot keeps the height of its
          // sample.
          EXPECT_NEAR(p[2], sample[2], 1e-9) << "radial foot " << k;
        }
      }
      if (c.surface == sphere) {
        EXPECT_NEAR((p - QVRMathPoint()).Norm(), 2.0, 1e-9) << k;
      }
      if (c.mode == 1) {
        // The foot: the sample lies on the surface's normal line through it.
        const double h = 1e-6;
        // Central differences along u and v stand for the two tangents. They are not divided by
        // 2h, because dividing by the length further down cancels that factor.
        const QVRMathVector du = c.surface->EvalPoint(u + h, v) - c.surface->EvalPoint(u - h, v);
        const QVRMathVector dv = c.surface->EvalPoint(u, v + h) - c.surface->EvalPoint(u, v - h);
        QVRMathVector offset = sample - p;
        // With unit vectors the dot products are cosines, so the tolerance bounds the angle
        // whatever the distance from sample to foot.
        offset.Normalize();
        EXPECT_NEAR(offset.Dot(du) / du.Norm(), 0.0, 1e-6) << k;
        EXPECT_NEAR(offset.Dot(dv) / dv.Norm(), 0.0, 1e-6) << k;
      } else {
        EXPECT_NEAR(p[0], sample[0], 1e-9) << "moved along y only " << k;
        EXPECT_NEAR(p[2], sample[2], 1e-9) << k;
        // The circle lies at y = 5 and looks along -y, so the first hit has positive y and the
        // last one negative y.
        EXPECT_EQ(p[1] > 0.0, c.farthest == 0) << "the near or the far side " << k;
      }
    }
  }
}

// A curve over a NURBS surface (a rational quarter of the cylinder of radius 2) lands on it along
// the normal and along a direction, and its stretch gives a p-curve on that surface.
TEST(QVRTqmCurveProjectionOperTest, CurveOnANurbsSurfaceLiesOnIt) {
  QVRGeoFactory factory(1e-6);
  // The middle weight cos 45° turns the quadratic over (2,0), (2,2), (0,2) into an exact arc. At u
  // = 0.5, x = (0.5 + 0.7071) / 0.8536 = 1.4142 and y is the same, which is a radius of 2.
  const double w = std::sqrt(0.5);
  std::vector<QVRMathPoint> net;
  // The three arc points vary fastest and z slowest, in step with the order of the weights and the
  // 3 by 2 net.
  for (double z : {0.0, 3.0})
    for (const QVRMathPoint& p : {QVRMathPoint(2, 0, 0), QVRMathPoint(2, 2, 0), QVRMathPoint(0, 2, 0)})
      net.emplace_back(p.x(), p.y(), z);
  QVRSurface* quarter[] = {factory.CreateNurbsSurface(2, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, 3, 2, net, {1, w, 1, 1, w, 1})};
  const int ids[] = {4};
  // The segment from (2.2, 1.2, 0.5) to (1.2, 2.2, 2.5), outside the arc: every sample's radial
  // foot and its line along (-1, -1, 0) meet the quarter.
  QVRCurve* line = Segment(factory, {2.2, 1.2, 0.5}, {1.2, 2.2, 2.5});
  const QVRMathDirection inwards(-1.0, -1.0, 0.0);
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    QVRTqmCurveProjectionOper oper(&factory, mode, mode == 2 ? &inwards : nullptr);
    ASSERT_TRUE(oper.SetSurfaces(1, quarter, ids));
    ASSERT_TRUE(oper.SetProjectionCurve(line, 0.3, 0.01));
    ASSERT_TRUE(oper.Run());
    const Result r = Results(oper);
    ASSERT_EQ(r.runs, (std::vector<int>{0, 4}));
    ASSERT_GE(r.points.size(), 3u);
    for (size_t k = 0; k < r.points.size(); ++k) {
      const QVRMathPoint& p = r.points[k];
      EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-6) << k;
      const QVRMathPoint sample = line->EvalPoint(r.params[k]);
      if (mode == 1) {
        // Along the normal: the radial foot of the sample.
        EXPECT_NEAR(p.z(), sample.z(), 1e-6) << k;
        EXPECT_NEAR(std::atan2(p.y(), p.x()), std::atan2(sample.y(), sample.x()), 1e-6) << k;
      } else {
        // Along (-1, -1, 0): the sample minus a multiple of the direction.
        EXPECT_NEAR(p.z(), sample.z(), 1e-6) << k;
        // Moving along (-1, -1, 0) changes x and y by the same amount, so x - y is kept. The first
        // sample (2.2, 1.2) has the difference 1 and so must its hit.
        EXPECT_NEAR(p.x() - p.y(), sample.x() - sample.y(), 1e-6) << k;
      }
    }
    // Both indices count from 0 and are inclusive, so this asks for the whole run.
    QVRPCurve* pcurve = oper.GetPCurve(0, static_cast<int>(r.points.size()) - 1);
    ASSERT_NE(pcurve, nullptr);
  }
}

TEST(QVRTqmCurveProjectionOperTest, CurveAcrossTwoMeshesStaysOnThemAndCrossesContinuously) {
  QVRGeoFactory factory(1e-5);
  // The strips share the border x = 2, so the curve passes from one to the other without a gap.
  QVRFyrPolygon* meshes[] = {Strip(factory, 0.0, 0.0, 2.0, 8), Strip(factory, 2.0, 0.0, 2.0, 8)};
  const int ids[] = {11, 12};
  QVRCurve* line = Segment(factory, {0.1, 0.5, 0.3}, {3.9, 0.5, 0.3});
  const QVRMathDirection down(0.0, 0.0, -1.0);
  struct Case {
    const char* name;
    int mode;
    const QVRMathDirection* direction;
    // Whether both points at the crossing must lie exactly on x = 2. Along the normal only the
    // small gap between them is checked.
    bool snappedOnTheBorder;
  } cases[] = {{"along the normal", 1, nullptr, false}, {"along a direction", 2, &down, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmCurveProjectionOper oper(&factory, c.mode, c.direction);
    ASSERT_TRUE(oper.SetMeshes(2, meshes, ids));
    ASSERT_TRUE(oper.SetProjectionCurve(line, 0.25, 0.01));
    ASSERT_TRUE(oper.Run());
    const Result r = Results(oper);
    ASSERT_EQ(r.runs.size(), 4u);
    EXPECT_EQ(r.runs[0], 0);
    EXPECT_EQ(r.runs[1], 11);
    EXPECT_EQ(r.runs[3], 12);
    // Index of the first point on the second strip. It splits the checks below, and the first run
    // ends at first - 1.
    const size_t first = static_cast<size_t>(r.runs[2]);
    ASSERT_GT(first, 1u);
    ASSERT_LT(first, r.points.size());
    for (size_t k = 0; k < r.points.size(); ++k) {
      const QVRMathPoint& p = r.points[k];
      EXPECT_NEAR(p[2], 0.0, 1e-6) << k;
      EXPECT_NEAR(p[1], 0.5, 1e-6) << k;
      EXPECT_LE(p[0], k < first ? 2.0 + 1e-6 : 4.0) << k;
      EXPECT_GE(p[0], k < first ? 0.0 : 2.0 - 1e-6) << k;
      if (k > 0) {
        EXPECT_GE(p[0], r.points[k - 1][0] - 1e-9) << "in curve order " << k;
        EXPECT_LE(p[0] - r.points[k - 1][0], 0.25 + 1e-9) << "no jump " << k;
        // Strict even at the crossing: two points that share the place x = 2 still come from two
        // different curve parameters.
        EXPECT_GT(r.params[k], r.params[k - 1]) << k;
      }
    }
    // The length 3.8 at a step of at most 0.25 gives 16 intervals of 0.2375, so a gap below 0.01
    // only arises from samples added around the border.
    EXPECT_LT(r.points[first][0] - r.points[first - 1][0], 0.01) << "refined at the crossing";
    if (c.snappedOnTheBorder) {
      EXPECT_DOUBLE_EQ(r.points[first - 1][0], 2.0);
      EXPECT_DOUBLE_EQ(r.points[first][0], 2.0);
    }

    // The enriched copy of the first mesh holds the points of its run as vertices.
    QVRFyrPolygon* enriched = oper.GetEnrichedMesh();
    ASSERT_NE(enriched, nullptr);
    EXPECT_NE(enriched, meshes[0]);
    EXPECT_NEAR(QVRTestMeshes::Area(enriched), 2.0, 1e-9);
    for (size_t k = 0; k < first; ++k) EXPECT_TRUE(HasVertexAt(*enriched, r.points[k])) << k;
    // An exact count, so that vertices beyond the points of the first run would fail too. Points
    // that fall on existing vertices add none.
    EXPECT_EQ(enriched->GetNbVertices(),
              meshes[0]->GetNbVertices() + NewVertices(*meshes[0], r.points, 0, static_cast<int>(first)));
    EXPECT_EQ(meshes[0]->GetNbTriangles(false), 32) << "the caller's mesh is unchanged";
    EXPECT_EQ(oper.GetPCurve(0, 2), nullptr) << "a stretch on a mesh has no p-curve";
    // GetEnrichedMesh has passed ownership to the caller, so the operator will not remove this
    // polygon.
    factory.Remove(enriched, 1);
  }
}

TEST(QVRTqmCurveProjectionOperTest, AThirdSupportMetWhileRefiningStopsTheRefinement) {
  QVRGeoFactory factory(1e-5);
  // Consecutive samples at x = 2 (on the first strip) and x = 2.2375 (on the last): the first
  // sample inserted between them falls on the narrow middle strip.
  QVRFyrPolygon* meshes[] = {Strip(factory, 0.0, 0.0, 2.0, 8), Strip(factory, 2.0, 0.0, 0.2, 1),
                             Strip(factory, 2.2, 0.0, 1.8, 8)};
  const int ids[] = {1, 2, 3};
  QVRTqmCurveProjectionOper oper(&factory, 1);
  ASSERT_TRUE(oper.SetMeshes(3, meshes, ids));
  ASSERT_TRUE(oper.SetProjectionCurve(Segment(factory, {0.1, 0.5, 0.3}, {3.9, 0.5, 0.3}), 0.25, 0.01));
  ASSERT_TRUE(oper.Run());
  const Result r = Results(oper);
  // 3.8 / 0.25 = 15.2 rounds up to 16 intervals, hence 17 points. Point 8 falls on x = 2 and point
  // 9 on x = 2.2375, which is why the second run starts at 9 and the id of the middle strip does
  // not appear.
  EXPECT_EQ(r.points.size(), 17u) << "the inserted sample was removed again";
  EXPECT_EQ(r.runs, (std::vector<int>{0, 1, 9, 3}));
  for (size_t k = 1; k < r.params.size(); ++k) EXPECT_GT(r.params[k], r.params[k - 1]) << k;
}

TEST(QVRTqmCurveProjectionOperTest, SamplesOnNoSupportAreKeptButNotInsertedIntoTheMesh) {
  QVRGeoFactory factory(1e-5);
  // The first strip's nearest point to the origin, (0, 1, 0), lies inside one of its border edges.
  QVRFyrPolygon* meshes[] = {Strip(factory, -1.0, 1.0, 2.0, 3), Strip(factory, 1.5, 1.0, 2.0, 3)};
  const int ids[] = {1, 2};
  const QVRMathDirection down(0.0, 0.0, -1.0);
  QVRTqmCurveProjectionOper oper(&factory, 2, &down);
  ASSERT_TRUE(oper.SetMeshes(2, meshes, ids));
  // The line runs over both strips but crosses the gap from x = 1 to x = 1.5. Samples there are
  // less than 0.2 apart, so some must fall into it and form the run with id -1.
  ASSERT_TRUE(oper.SetProjectionCurve(Segment(factory, {-0.9, 1.5, 0.2}, {3.4, 1.5, 0.2}), 0.2, 0.01));
  ASSERT_TRUE(oper.Run());
  const Result r = Results(oper);
  ASSERT_EQ(r.runs.size(), 6u);
  EXPECT_EQ(r.runs[1], 1);
  EXPECT_EQ(r.runs[3], -1);
  EXPECT_EQ(r.runs[5], 2);
  // An unprojected sample keeps its place in the list with the origin as its point, so points and
  // parameters stay parallel. Readers must go by the run's id, not by the coordinates.
  for (int k = r.runs[2]; k < r.runs[4]; ++k) EXPECT_EQ((r.points[k] - QVRMathPoint()).Norm(), 0.0) << k;
  QVRFyrPolygon* enriched = oper.GetEnrichedMesh();
  ASSERT_NE(enriched, nullptr);
  EXPECT_EQ(enriched->GetNbVertices(), meshes[0]->GetNbVertices() + NewVertices(*meshes[0], r.points, 0, r.runs[2]));
  EXPECT_FALSE(HasVertexAt(*enriched, QVRMathPoint(0, 1, 0))) << "no vertex was made from an unprojected sample";
}

// The enriched copy of the first mesh gets the points of its own runs only: a diagonal curve that
// goes on over a second strip adds nothing along the first strip's border.
TEST(QVRTqmCurveProjectionOperTest, EnrichedMeshTakesOnlyThePointsOfItsOwnRuns) {
  QVRGeoFactory factory(1e-5);
  QVRFyrPolygon* meshes[] = {Strip(factory, 0.0, 0.0, 2.0, 8), Strip(factory, 2.0, 0.0, 2.0, 8)};
  const int ids[] = {5, 6};
  const QVRMathDirection down(0.0, 0.0, -1.0);
  // The slope makes stray points visible: points of the second run pulled back to the border x = 2
  // would land at different heights, while a level line would put them all on one spot.
  QVRCurve* diagonal = Segment(factory, {0.1, 0.05, 0.3}, {3.9, 0.95, 0.3});
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    QVRTqmCurveProjectionOper oper(&factory, mode, mode == 2 ? &down : nullptr);
    ASSERT_TRUE(oper.SetMeshes(2, meshes, ids));
    ASSERT_TRUE(oper.SetProjectionCurve(diagonal, 0.2, 0.01));
    ASSERT_TRUE(oper.Run());
    const Result r = Results(oper);
    ASSERT_EQ(r.runs.size(), 4u);
    ASSERT_EQ(r.runs[3], 6);
    const int first = r.runs[2];
    QVRFyrPolygon* enriched = oper.GetEnrichedMesh();
    ASSERT_NE(enriched, nullptr);
    EXPECT_EQ(enriched->GetNbVertices(), meshes[0]->GetNbVertices() + NewVertices(*meshes[0], r.points, 0, first));
    for (int v = 1; v <= enriched->GetNbPoints(true); ++v) {
      QVRMathPoint q;
      // Vertices copied from the input are skipped. What remains was added by the enrichment and
      // must match a point of the first run.
      if (!enriched->IsAVertex(v) || !enriched->GetVertexCoordinates(v, q) || HasVertexAt(*meshes[0], q)) continue;
      bool ownRun = false;
      for (int k = 0; k < first; ++k) ownRun = ownRun || (q - r.points[k]).Norm() < 1e-6;
      EXPECT_TRUE(ownRun) << "vertex " << v << " at x = " << q.x();
    }
    factory.Remove(enriched, 1);
  }
}

/// Signs of the z components of the triangle normals of a flat polygon: (positive, negative).
std::pair<int, int> NormalSides(const QVRFyrPolygon& polygon) {
  int up = 0, down = 0;
  for (int t = 1; t <= polygon.GetNbTriangles(true); ++t) {
    int c[3];
    QVRMathPoint p[3];
    if (!polygon.IsATriangle(t) || !polygon.GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k) polygon.GetVertexCoordinates(c[k], p[k]);
    // The z part of the cross product of two edges, twice the signed area. Corners (0,0), (1,0),
    // (0,1) give 1, and swapping the last two gives -1. A triangle of zero area counts as
    // negative.
    const double z = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    (z > 0.0 ? up : down) += 1;
  }
  return {up, down};
}

// The enriched copy faces the way its input faces, whichever way that is, and the bodies made on
// the way are gone afterwards.
TEST(QVRTqmCurveProjectionOperTest, EnrichedMeshKeepsTheSideOfItsInput) {
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "input facing -z" : "input facing +z");
    QVRGeoFactory factory(1e-5);
    QVRTestMesh strip = QVRTestSurfaces::Rectangle(6, 3, 2.0, 1.0);
    // Swapping two corners of each triangle reverses its normal and leaves its shape alone.
    if (turned)
      for (auto& t : strip.triangles) std::swap(t[1], t[2]);
    QVRFyrPolygon* mesh = QVRTestMeshes::ToPolygon(factory, strip);
    const std::pair<int, int> input = NormalSides(*mesh);
    // Makes sure the input faces one way only, since the checks on the copy compare against that
    // side.
    ASSERT_EQ(turned ? input.first : input.second, 0);
    QVRCurve* line = Segment(factory, {0.15, 0.2, 0.4}, {1.85, 0.7, 0.4});
    const int id = 3;
    // Counted before the operator exists and again after its scope has ended and the polygon
    // handed out is removed, so any helper object left behind shows up as a difference.
    const int before = factory.GetLiveCount();
    {
      QVRTqmCurveProjectionOper oper(&factory, 1);
      ASSERT_TRUE(oper.SetMeshes(1, &mesh, &id));
      ASSERT_TRUE(oper.SetProjectionCurve(line, 0.1, 0.01));
      ASSERT_TRUE(oper.Run());
      QVRFyrPolygon* enriched = oper.GetEnrichedMesh();
      ASSERT_NE(enriched, nullptr);
      const Result r = Results(oper);
      EXPECT_EQ(enriched->GetNbVertices(),
                mesh->GetNbVertices() + NewVertices(*mesh, r.points, 0, static_cast<int>(r.points.size())));
      const std::pair<int, int> out = NormalSides(*enriched);
      EXPECT_EQ(turned ? out.first : out.second, 0) << "no triangle turned over";
      // The triangles have to be on the input's side and more numerous than before, which shows
      // that the mesh was really split.
      EXPECT_GT(turned ? out.second : out.first, input.first + input.second);
      EXPECT_NEAR(QVRTestMeshes::Area(enriched), 2.0, 1e-9);
      EXPECT_EQ(enriched->GetBody(), nullptr) << "a free polygon, not a cell of a body left behind";
      factory.Remove(enriched, 1);
    }
    EXPECT_EQ(factory.GetLiveCount(), before) << "no body or scan left in the factory";
    EXPECT_EQ(NormalSides(*mesh), input) << "the caller's mesh is unchanged";
  }
}

TEST(QVRTqmCurveProjectionOperTest, SurfaceParametersNextToACrossingSnapToTheLimits) {
  QVRGeoFactory factory(1e-5);
  const QVRMathPlane xy(QVRMathPoint(), QVRMathVector(1, 0, 0), QVRMathVector(0, 1, 0));
  // The plane's axes are x and y from the origin, so its parameters equal the coordinates of a
  // point. Both planes end at u = 2.
  QVRPlane* left = factory.CreatePlane(xy, QVRSurLimits(0, 2, 0, 1));
  QVRPlane* right = factory.CreatePlane(xy, QVRSurLimits(2, 4, 0, 1));
  QVRSurface* surfaces[] = {left, right};
  const int ids[] = {1, 2};
  QVRTqmCurveProjectionOper oper(&factory, 1);
  ASSERT_TRUE(oper.SetSurfaces(2, surfaces, ids));
  // Starting at 0.13 keeps the even samples off the border: the spacing is 3.77 / 16 = 0.2356, so
  // points 7 and 8 fall at 1.779 and 2.015. The crossing must then be closed in on from both
  // sides.
  ASSERT_TRUE(oper.SetProjectionCurve(Segment(factory, {0.13, 0.5, 1.0}, {3.9, 0.5, 1.0}), 0.25, 0.01));
  ASSERT_TRUE(oper.Run());
  const Result r = Results(oper);
  ASSERT_EQ(r.runs.size(), 4u);
  const int first = r.runs[2];
  const auto& uv = oper.GetSurfaceParams();
  // Compared exactly: the parameter is set to the limit itself, not merely brought close to it.
  EXPECT_EQ(uv[first - 1].first, 2.0);
  EXPECT_EQ(uv[first].first, 2.0);
  EXPECT_LT(r.points[first - 1][0], 2.0) << "the point itself stays";
  EXPECT_EQ(uv[0].first, r.points[0][0]) << "far from the limits nothing moves";
  EXPECT_EQ(oper.GetEnrichedMesh(), nullptr) << "no mesh to enrich";

  const int last = static_cast<int>(r.points.size()) - 1;
  // Start and end are inclusive point indices, and a null surface marks a stretch that must be
  // refused. Two points give a p-line and more give a p-NURBS; the stretch has to stay within one
  // run but may begin and end inside it.
  struct Case {
    const char* name;
    int start, end;
    const QVRSurface* surface;
    int typeCode;
  } cases[] = {
      {"two points: a p-line", 0, 1, left, QVRPLine::kTypeCode},
      {"the whole first run", 0, first - 1, left, QVRPNurbs::kTypeCode},
      {"inside the second run", first + 1, last - 1, right, QVRPNurbs::kTypeCode},
      {"across the crossing", first - 2, first + 1, nullptr, 0},
      {"start equal to end", 2, 2, nullptr, 0},
      {"start after end", 3, 1, nullptr, 0},
      {"negative start", -1, 2, nullptr, 0},
      {"end past the last point", first, last + 1, nullptr, 0},
  };
  // Each p-curve made must add exactly one object to the factory, and a refused call none.
  const int live = factory.GetLiveCount();
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPCurve* pcurve = oper.GetPCurve(c.start, c.end);
    if (!c.surface) {
      EXPECT_EQ(pcurve, nullptr);
      continue;
    }
    ASSERT_NE(pcurve, nullptr);
    ++made;
    EXPECT_EQ(pcurve->GetSurface(), c.surface);
    EXPECT_EQ(pcurve->GetTypeCode(), c.typeCode);
    QVRCrvParam a, b;
    pcurve->GetStartParam(a);
    pcurve->GetEndParam(b);
    QVRMathPoint pa, pb;
    pcurve->Eval(a, QVRCrvEvalCommand::EvalPoint, &pa);
    pcurve->Eval(b, QVRCrvEvalCommand::EvalPoint, &pb);
    const auto& uvA = uv[c.start];
    const auto& uvB = uv[c.end];
    // Compared with the surface at the stored parameters and not with the projected point, because
    // next to the crossing the parameters were moved to the limit while the point stayed.
    EXPECT_NEAR((pa - c.surface->EvalPoint(uvA.first, uvA.second)).Norm(), 0.0, 1e-12);
    EXPECT_NEAR((pb - c.surface->EvalPoint(uvB.first, uvB.second)).Norm(), 0.0, 1e-12);
    if (c.typeCode == QVRPNurbs::kTypeCode) {
      EXPECT_EQ(static_cast<QVRPNurbs*>(pcurve)->GetNbControlPoints(), c.end - c.start + 1);
      const int mid = (c.start + c.end) / 2;
      // The p-curve uses the parameters of the projected curve, so evaluating it at a point's
      // curve parameter gives that point's surface parameters.
      const QVRMathPoint2D at = pcurve->EvalParam(r.params[mid]);
      EXPECT_NEAR(at[0], uv[mid].first, 1e-12) << "through the point's parameters at its curve parameter";
      EXPECT_NEAR(at[1], uv[mid].second, 1e-12);
    }
  }
  EXPECT_EQ(factory.GetLiveCount(), live + made) << "p-curves belong to the factory";
}

TEST(QVRTqmCurveProjectionOperTest, BadInputIsRefused) {
  QVRGeoFactory factory;
  QVRFyrPolygon* mesh = Strip(factory, 0.0, 0.0, 2.0, 4);
  QVRCurve* line = Segment(factory, {0.0, 0.5, 1.0}, {2.0, 0.5, 1.0});
  const int id = 1;
  QVRFyrPolygon* withNull[] = {mesh, nullptr};
  const int twoIds[] = {1, 2};
  struct Case {
    const char* name;
    int count;
    QVRFyrPolygon** meshes;
    const int* ids;
  } meshCases[] = {{"no mesh", 0, &mesh, &id}, {"null array", 1, nullptr, &id}, {"null ids", 1, &mesh, nullptr},
                   {"a null mesh", 2, withNull, twoIds}};
  // A single null entry refuses the whole list, including the good mesh in front of it. Run still
  // succeeds afterwards and reports every sample in one run with id -1.
  for (const Case& c : meshCases) {
    SCOPED_TRACE(c.name);
    QVRTqmCurveProjectionOper oper(&factory, 2);
    EXPECT_FALSE(oper.SetMeshes(c.count, c.meshes, c.ids));
    ASSERT_TRUE(oper.SetProjectionCurve(line, 0.5, 0.01));
    ASSERT_TRUE(oper.Run());
    EXPECT_EQ(Results(oper).runs, (std::vector<int>{0, -1})) << "no support is left";
  }
  QVRSurface* noSurface = nullptr;
  EXPECT_FALSE(QVRTqmCurveProjectionOper(&factory, 1).SetSurfaces(1, &noSurface, &id));

  // Without a factory or without a curve the setter fails, and Run must then fail as well instead
  // of giving empty results.
  QVRTqmCurveProjectionOper noFactory(nullptr, 1);
  EXPECT_FALSE(noFactory.SetProjectionCurve(line, 0.5, 0.01));
  EXPECT_FALSE(noFactory.Run());
  QVRTqmCurveProjectionOper noCurve(&factory, 1);
  EXPECT_FALSE(noCurve.SetProjectionCurve(nullptr, 0.5, 0.01));
  EXPECT_FALSE(noCurve.Run());
  // Filled beforehand with three points and one entry, so that a failing GetResults that clears or
  // resizes its outputs is noticed.
  QVRMathSetOfPoints points(3);
  QVRRawCollint runs;
  runs.Append(5);
  EXPECT_FALSE(noCurve.GetResults(points, runs));
  EXPECT_EQ(points.GetNbPoints(), 3) << "outputs untouched";
  EXPECT_EQ(runs.Size(), 1);
}

TEST(QVRTqmCurveProjectionOperTest, StepModeAndOwnershipOfTheEnrichedMesh) {
  QVRGeoFactory factory;
  QVRFyrPolygon* mesh = Strip(factory, 0.0, 0.0, 2.0, 4);
  QVRCurve* line = Segment(factory, {0.0, 0.5, 1.0}, {2.0, 0.5, 1.0});
  const int id = 3;
  // NaN is tried besides 0 because it makes every ordered comparison false, so a plain test for
  // step <= 0 would let it through.
  for (double step : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(step);
    QVRTqmCurveProjectionOper oper(&factory, 5);
    ASSERT_TRUE(oper.SetMeshes(1, &mesh, &id));
    ASSERT_TRUE(oper.SetProjectionCurve(line, step, 0.01));
    ASSERT_TRUE(oper.Run()) << "a mode that projects nothing still runs";
    const Result r = Results(oper);
    // The line is 2 long, so 5 % is 0.1, which gives 20 intervals and 21 points.
    EXPECT_EQ(r.points.size(), 21u) << "the step became 5 % of the length";
    EXPECT_EQ(r.runs, (std::vector<int>{0, -1}));
    for (const QVRMathPoint& p : r.points) EXPECT_EQ((p - QVRMathPoint()).Norm(), 0.0);
  }

  const int before = factory.GetLiveCount();
  {
    QVRTqmCurveProjectionOper oper(&factory, 1);
    ASSERT_TRUE(oper.SetMeshes(1, &mesh, &id));
    ASSERT_TRUE(oper.SetProjectionCurve(line, 0.3, 0.01));
    ASSERT_TRUE(oper.Run());
    // Two runs without fetching the mesh: the first polygon is still the operator's and must be
    // removed when the second is made, which leaves one extra object and not two.
    ASSERT_TRUE(oper.Run());
    EXPECT_EQ(factory.GetLiveCount(), before + 1) << "a later run replaces the polygon it kept";
  }
  EXPECT_EQ(factory.GetLiveCount(), before) << "the operator removes the polygon it kept";
  // Declared outside the scope so that it outlives the operator and can be checked after the
  // operator is gone.
  QVRFyrPolygon* handed = nullptr;
  {
    QVRTqmCurveProjectionOper oper(&factory, 1);
    ASSERT_TRUE(oper.SetMeshes(1, &mesh, &id));
    ASSERT_TRUE(oper.SetProjectionCurve(line, 0.3, 0.01));
    ASSERT_TRUE(oper.Run());
    handed = oper.GetEnrichedMesh();
    // Asking again returns the same polygon and does not build a second one.
    EXPECT_EQ(oper.GetEnrichedMesh(), handed);
    // A new curve makes the old results stale, so they are dropped at once and stay empty until
    // Run is called again.
    ASSERT_TRUE(oper.SetProjectionCurve(line, 0.5, 0.01));
    EXPECT_TRUE(Results(oper).points.empty()) << "no results of other samples before the next run";
  }
  ASSERT_TRUE(factory.Owns(handed)) << "a polygon handed out is the caller's";
  factory.Remove(handed, 1);
}

}  // namespace

namespace {

// Checks that the static and the per-object type queries of an operator class agree on one
// registered description. It returns void because ASSERT_NE leaves the function with a plain
// return.
template <class Oper>
void ExpectMetaClass(const Oper& oper, const char* name) {
  SCOPED_TRACE(name);
  const QVRMetaClass* meta = Oper::MetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta, Oper::MetaObject()) << "made once";
  EXPECT_STREQ(meta->GetName(), name);
  EXPECT_STREQ(Oper::ClassName(), name);
  EXPECT_STREQ(Oper::ClassId(), name);
  EXPECT_EQ(meta->GetBase(), &QVRMetaClass::OfBaseUnknown());
  EXPECT_STREQ(meta->GetLateType(), "QVRNull");
  EXPECT_STREQ(meta->GetFramework(), "QVRWendrel");
  EXPECT_EQ(QVRMetaClass::Find(name), meta) << "registered";
  // Despite its name, the member GetMetaObject gives the class name as a string, unlike the static
  // MetaObject, which gives the description.
  EXPECT_STREQ(oper.GetMetaObject(), name);
  EXPECT_TRUE(oper.IsA(name));
  // IsA matches the exact class only, while IsAKindOf also accepts the base. The unrelated class
  // name below shows that it does not accept everything.
  EXPECT_FALSE(oper.IsA("QVRBaseUnknown"));
  EXPECT_TRUE(oper.IsAKindOf(name));
  EXPECT_TRUE(oper.IsAKindOf("QVRBaseUnknown"));
  EXPECT_FALSE(oper.IsAKindOf("QVRTqmLoopSmoothMesh"));
  // These operators cannot be made through the generic creation call, which returns null.
  EXPECT_EQ(Oper::CreateItself(), nullptr);
}

TEST(QVRTqmCurveProjectionOperTest, ObjectModelClassesOfTheCurveOperators) {
  QVRGeoFactory factory;
  QVRTqmCurveProjectionOper projection(&factory, 1);
  QVRTqmCurveSamplingOper sampling;
  QVRTqmPointSnap2HoleOper snap;
  // The null factory is enough here, since only type information is queried and nothing is run.
  QVRTqmProjCrv2MeshDirOper fixedDirection(nullptr, QVRMathDirection(0, 0, 1), 1.0);
  ExpectMetaClass(projection, "QVRTqmCurveProjectionOper");
  ExpectMetaClass(sampling, "QVRTqmCurveSamplingOper");
  ExpectMetaClass(snap, "QVRTqmPointSnap2HoleOper");
  ExpectMetaClass(fixedDirection, "QVRTqmProjCrv2MeshDirOper");
}

}  // namespace

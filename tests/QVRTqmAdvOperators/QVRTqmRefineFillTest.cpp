#include "../../QVRTqmAdvOperators/QVRTqmRefineFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../../QVRTqmAdvOperators/QVRTqmFairFill.h"
#include "QVRTestPolygonHoles.h"
#include "QVRTqmFilledHoleFailure.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A surface patch over [-1, 1]^2 with its distance function.
struct Surface {
  std::string name;
  std::function<QVRMathPoint(double, double)> point;
  std::function<double(const QVRMathPoint&)> distance;
};

std::vector<Surface> Surfaces() {
  return {
      {"sphere",
       [](double u, double v) {
         QVRMathVector d(u, v, 1.5);
         d.Normalize();
         return QVRMathPoint(0, 0, 0) + d * 2.0;
       },
       [](const QVRMathPoint& p) { return std::fabs(p.AsVector().Norm() - 2.0); }},
      {"cylinder", [](double u, double v) { return QVRMathPoint(2.0 * std::sin(0.6 * u), v, 2.0 * std::cos(0.6 * u)); },
       [](const QVRMathPoint& p) { return std::fabs(std::hypot(p.x(), p.z()) - 2.0); }},
  };
}

// What the fill of a hole is judged by: the largest distance of its new vertices and triangle
// centroids to the removed surface over the hole's radius, and its smallest angle in degrees.
struct FillQuality {
  double distance = 0.0;
  double angle = 180.0;
};

// A 40 x 40 grid of the surface without the triangles whose centroid lies within 0.45 of the
// patch's middle, its hole closed by the coarsest fill: a fan of long thin triangles round one
// new vertex at the mean of the border.
class QVRTqmRefineFillTest : public testing::Test {
protected:
  void Cut(const Surface& surface) {
    const QVRMathPoint middle = surface.point(0.0, 0.0);
    m_polygon = QVRTestMeshes::ToPolygon(
        m_factory, QVRTestPolygonHoles::Without(QVRTestPolygonHoles::Patch(40, surface.point),
                                                [&](const QVRMathPoint& c) { return c.DistanceTo(middle) < kRadius; }));
    m_hole = QVRTestPolygonHoles::ShortestBorderLoop(m_polygon);
    m_triangleBound = m_polygon->GetNbTriangles(true);
    m_vertexBound = m_polygon->GetMaxVertexNumber();
    QVRMathPoint mean(0.0, 0.0, 0.0);
    for (int k = 1; k < m_hole.Size(); ++k) {
      QVRMathPoint p;
      m_polygon->GetVertexCoordinates(m_hole[k], p);
      mean += p;
    }
    const int centre = m_polygon->AddPoint(mean / (m_hole.Size() - 1));
    for (int k = 1; k < m_hole.Size(); ++k) m_polygon->AddTriangle(m_hole[k], m_hole[k + 1], centre);
    QVRTqmOrientAlongHole(m_polygon, m_hole, m_triangleBound);
  }
  void TearDown() override {
    if (m_polygon) m_factory.Remove(m_polygon);
  }
  // The steps the hole filler takes after a road, the refinement included or not.
  void FairFill(bool refine) {
    QVRTqmImproveFillAngles(m_polygon, m_triangleBound);
    if (refine) QVRTqmRefineFill(m_polygon, m_triangleBound, m_vertexBound);
    ASSERT_TRUE(QVRTqmFairFill(m_polygon, m_vertexBound, 1, false));
    QVRTqmRelaxFill(m_polygon, m_vertexBound);
    QVRTqmImproveFillAngles(m_polygon, m_triangleBound);
  }
  std::string Failure() const {
    std::vector<int> triangles, vertices;
    QVRTqmAddedSince(m_polygon, m_triangleBound, m_vertexBound, triangles, vertices);
    return QVRTqmFilledHoleFailure(m_polygon, m_hole, triangles, vertices);
  }
  FillQuality Quality(const Surface& surface) const {
    const QVRTestPolygonHoles::NewTriangles measured = QVRTestPolygonHoles::MeasureNewTriangles(
        m_polygon, m_triangleBound, [&](const QVRMathPoint& x) { return surface.distance(x) / kRadius; }, true);
    return {measured.farthest, measured.smallestAngle};
  }
  // The longest side of a new triangle on the hole's border, over the border's mean side.
  double BorderTriangleSpread() const {
    const double border = MeanBorderSide();
    double longest = 0.0;
    for (int k = 1; k < m_hole.Size(); ++k) {
      int t1 = 0, t2 = 0;
      m_polygon->GetTrianglesAroundEdge(m_hole[k], m_hole[k + 1], t1, t2);
      int c[3];
      m_polygon->GetTriangle(std::max(t1, t2), c);
      for (int s = 0; s < 3; ++s) longest = std::max(longest, Position(c[s]).DistanceTo(Position(c[(s + 1) % 3])));
    }
    return longest / border;
  }
  QVRMathPoint Position(int v) const {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(v, p);
    return p;
  }
  // The hole border's mean side.
  double MeanBorderSide() const {
    double side = 0.0;
    for (int k = 1; k < m_hole.Size(); ++k) side += Position(m_hole[k]).DistanceTo(Position(m_hole[k + 1]));
    return side / (m_hole.Size() - 1);
  }
  // Splits the new triangle on the first border side at a point a fifth of `side` from its first
  // corner; the new vertex.
  int AddVertexByTheBorder(double side) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(m_hole[1], m_hole[2], t1, t2);
    const int split = std::max(t1, t2);
    int c[3];
    m_polygon->GetTriangle(split, c);
    int k = 0;
    while (c[k] != m_hole[1] && c[k] != m_hole[2]) ++k;
    const QVRMathPoint a = Position(c[k]), b = Position(c[(k + 1) % 3]), apex = Position(c[(k + 2) % 3]);
    const QVRMathVector towards = (apex - a) + (b - a) * 0.5;
    const int nearby = m_polygon->AddPoint(a + towards * (0.2 * side / towards.Norm()));
    const int first[3] = {c[k], c[(k + 1) % 3], nearby};
    m_polygon->SetTriangle(split, first);
    m_polygon->AddTriangle(c[(k + 1) % 3], c[(k + 2) % 3], nearby);
    m_polygon->AddTriangle(c[(k + 2) % 3], c[k], nearby);
    return nearby;
  }

  static constexpr double kRadius = 0.45;
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRRawCollint m_hole;
  int m_triangleBound = 0, m_vertexBound = 0;
};

// The refinement grades the fill from the border's density inwards: the border's triangles are
// about as long as the border's sides, the polygon's older triangles and the hole's border stay,
// and the fill is sound.
TEST_F(QVRTqmRefineFillTest, TheFillTakesTheBordersDensity) {
  for (const Surface& surface : Surfaces()) {
    SCOPED_TRACE(surface.name);
    Cut(surface);
    const double before = BorderTriangleSpread();
    std::vector<std::array<int, 3>> older;
    for (int t = 1; t <= m_triangleBound; ++t) {
      int c[3];
      m_polygon->GetTriangle(t, c);
      older.push_back({c[0], c[1], c[2]});
    }
    const int added = QVRTqmRefineFill(m_polygon, m_triangleBound, m_vertexBound);
    EXPECT_GT(added, 0);
    EXPECT_EQ(m_polygon->GetMaxVertexNumber(), m_vertexBound + 1 + added) << "new vertices follow the fill's own";
    EXPECT_GT(before, 4.0) << "the fan reaches far in from the border";
    EXPECT_LT(BorderTriangleSpread(), 3.0);
    for (int t = 1; t <= m_triangleBound; ++t) {
      int c[3];
      m_polygon->GetTriangle(t, c);
      EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), older[t - 1]) << "older triangle " << t;
    }
    EXPECT_EQ(Failure(), "");
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
    m_hole.RemoveAll();
  }
  EXPECT_EQ(QVRTqmRefineFill(nullptr, 0, 0), 0);
}

// Faired and relaxed, the refined fill follows the removed surface within a hundredth of the
// hole's radius and has no angle under 20 degrees; the same fill faired without the refinement
// keeps the fan's long flat triangles and the slivers at its centre.
TEST_F(QVRTqmRefineFillTest, ARefinedFillFollowsTheRemovedSurfaceWithoutSlivers) {
  for (const Surface& surface : Surfaces())
    for (bool refine : {true, false}) {
      SCOPED_TRACE(surface.name + (refine ? " refined" : " not refined"));
      Cut(surface);
      FairFill(refine);
      EXPECT_EQ(Failure(), "");
      const FillQuality q = Quality(surface);
      if (refine) {
        EXPECT_LT(q.distance, 0.01);
        EXPECT_GT(q.angle, 20.0);
      } else {
        // The fixture shows what the refinement mends.
        EXPECT_GT(q.distance, 0.01);
        EXPECT_LT(q.angle, 20.0);
      }
      m_factory.Remove(m_polygon);
      m_polygon = nullptr;
      m_hole.RemoveAll();
    }
}

// A road vertex left a fifth of a border side from a border vertex, with the long thin triangles
// it makes: the refinement merges it away, so no new vertex stays within a quarter of a side of
// the border; the fill is sound, the older triangles are kept and the count returned is the change
// in live vertices.
TEST_F(QVRTqmRefineFillTest, AVertexByTheBorderIsMergedAway) {
  for (const Surface& surface : Surfaces()) {
    SCOPED_TRACE(surface.name);
    Cut(surface);
    const double side = MeanBorderSide();
    // The fan triangle on the first border side, split at a point by its first corner.
    AddVertexByTheBorder(side);
    int c[3];
    ASSERT_EQ(Failure(), "");
    std::vector<std::array<int, 3>> older;
    for (int t = 1; t <= m_triangleBound; ++t) {
      m_polygon->GetTriangle(t, c);
      older.push_back({c[0], c[1], c[2]});
    }
    const int live = m_polygon->GetNbPoints(false);
    const int added = QVRTqmRefineFill(m_polygon, m_triangleBound, m_vertexBound);
    EXPECT_EQ(m_polygon->GetNbPoints(false), live + added);
    EXPECT_EQ(Failure(), "");
    double nearest = std::numeric_limits<double>::infinity();
    for (int v = m_vertexBound + 1; v <= m_polygon->GetMaxVertexNumber(); ++v)
      if (m_polygon->IsAVertex(v))
        for (int j = 1; j < m_hole.Size(); ++j) nearest = std::min(nearest, Position(v).DistanceTo(Position(m_hole[j])));
    EXPECT_GT(nearest, 0.25 * side);
    for (int t = 1; t <= m_triangleBound; ++t) {
      m_polygon->GetTriangle(t, c);
      EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), older[t - 1]) << "older triangle " << t;
    }
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
    m_hole.RemoveAll();
  }
}

// A refined, faired fill with one vertex added a fifth of a border side from a border vertex, in
// the fill's triangle on that side: the narrow vertex is merged away, the fill stays sound with
// no angle under 20 degrees, the older triangles are kept and the count returned is the number of
// vertices removed; relaxing the neighbours it lists moves no other vertex.
TEST_F(QVRTqmRefineFillTest, ANarrowVertexOfASoundFillIsMergedAway) {
  for (const Surface& surface : Surfaces()) {
    SCOPED_TRACE(surface.name);
    Cut(surface);
    FairFill(true);
    ASSERT_EQ(Failure(), "");
    const int nearby = AddVertexByTheBorder(MeanBorderSide());
    int c[3];
    ASSERT_EQ(Failure(), "");
    ASSERT_LT(Quality(surface).angle, 20.0) << "the fixture shows the narrow vertex";
    std::vector<std::array<int, 3>> older;
    for (int t = 1; t <= m_triangleBound; ++t) {
      m_polygon->GetTriangle(t, c);
      older.push_back({c[0], c[1], c[2]});
    }
    const int live = m_polygon->GetNbPoints(false);
    std::vector<int> around;
    const int merged = QVRTqmMergeNarrowFillVertices(m_polygon, m_triangleBound, m_vertexBound, &around);
    EXPECT_GE(merged, 1);
    EXPECT_FALSE(around.empty());
    // Relaxing the merged vertices' neighbours moves no other vertex.
    std::vector<std::pair<int, QVRMathPoint>> kept;
    for (int v = 1; v <= m_polygon->GetMaxVertexNumber(); ++v)
      if (m_polygon->IsAVertex(v) && std::find(around.begin(), around.end(), v) == around.end())
        kept.push_back({v, Position(v)});
    QVRTqmRelaxFill(m_polygon, m_vertexBound, &around);
    for (const auto& [v, p] : kept) EXPECT_EQ(Position(v).DistanceTo(p), 0.0) << "vertex " << v;
    EXPECT_EQ(m_polygon->GetNbPoints(false), live - merged);
    EXPECT_FALSE(m_polygon->IsAVertex(nearby));
    EXPECT_EQ(Failure(), "");
    const FillQuality q = Quality(surface);
    EXPECT_GT(q.angle, 20.0);
    EXPECT_LT(q.distance, 0.01);
    for (int t = 1; t <= m_triangleBound; ++t) {
      m_polygon->GetTriangle(t, c);
      EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), older[t - 1]) << "older triangle " << t;
    }
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
    m_hole.RemoveAll();
  }
  EXPECT_EQ(QVRTqmMergeNarrowFillVertices(nullptr, 0, 0), 0);
}

// A refined fill turned inside out (its new vertices mirrored through the hole's middle at half
// their distance, as a lift gone wrong leaves them): one pass of the fairing lays it back onto the
// removed surface soundly, within two hundredths of the hole's radius. Weights taken at the
// folded positions would keep the fold and stand off by a tenth of the radius.
TEST_F(QVRTqmRefineFillTest, AFoldedFillIsFairedBackOntoTheSurface) {
  for (const Surface& surface : Surfaces()) {
    SCOPED_TRACE(surface.name);
    Cut(surface);
    QVRTqmRefineFill(m_polygon, m_triangleBound, m_vertexBound);
    const QVRMathPoint middle = surface.point(0.0, 0.0);
    for (int v = m_vertexBound + 1; v <= m_polygon->GetMaxVertexNumber(); ++v)
      if (m_polygon->IsAVertex(v)) m_polygon->SetVertexCoordinates(v, middle + (middle - Position(v)) * 0.5);
    ASSERT_NE(Failure(), "") << "the fixture is folded";
    ASSERT_TRUE(QVRTqmFairFill(m_polygon, m_vertexBound, 1, false));
    EXPECT_EQ(Failure(), "");
    EXPECT_LT(Quality(surface).distance, 0.02);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
    m_hole.RemoveAll();
  }
}

}  // namespace

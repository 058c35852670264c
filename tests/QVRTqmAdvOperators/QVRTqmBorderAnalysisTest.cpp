/*
 * Checks how the surface leaves a border loop (steeply, into a steep wall, outwards or inwards)
 * and how the borders of a polygon are collected and given a status. Meshes are generated with
 * known point numbering, so most loops can be written down as a run of numbers. The fixture owns
 * one polygon at a time in its factory and compares the factory's live count around an analysis,
 * so that leftovers show up. An analysis needs its border set first, then the run, then the
 * reading of the results.
 */
#include "QVRTqmBorderAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"

namespace {

// Both meshes in one, the second numbered after the first.
QVRTestMesh Joined(QVRTestMesh a, const QVRTestMesh& b) {
  // Taken before the points of b are appended, since afterwards the size would include them and
  // shift the triangles too far.
  const int offset = static_cast<int>(a.points.size());
  a.points.insert(a.points.end(), b.points.begin(), b.points.end());
  for (auto t : b.triangles) a.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return a;
}

// Closed loop of the listed point numbers.
QVRRawCollint Loop(int first, int count) {
  // The first number is repeated at the end, so the size is count + 1: Loop(1, 24) holds 25
  // entries. Closed loops have this form throughout these tests.
  QVRRawCollint loop;
  for (int k = 0; k < count; ++k) loop.Append(first + k);
  loop.Append(first);
  return loop;
}

// A flat ring of 0.5 <= r <= 3.5 around a small hole whose outer edge folds down into a vertical
// skirt of 7 rings: the band of the hole reaches the skirt.
QVRTestMesh HoleBeforeAWall() {
  QVRTestMesh mesh = QVRTestSurfaces::Annulus(24, 10, 0.5, 10.5);
  for (QVRMathPoint& p : mesh.points) {
    const double r = std::hypot(p.x(), p.y());
    // Rings outside 3.5 are pulled back to radius 3.5 and lowered by the distance they lost: r =
    // 4.5 goes to z = -1 and r = 10.5 to z = -7. The small tolerance keeps the ring at 3.5 itself
    // in the plate.
    if (r > 3.5 + 1e-9) p = QVRMathPoint(p.x() * 3.5 / r, p.y() * 3.5 / r, 3.5 - r);
  }
  return mesh;
}

struct Result {
  // Stays -1 until the analysis has run, which is neither its success code 0 nor its refusal code
  // 1.
  int code = -1;
  bool steep = false, steepInside = false, outer = false, inner = false;
  QVRMathPlane plane;
};

class QVRTqmBorderAnalysisTest : public testing::Test {
protected:
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) {
    // The previous polygon goes back to the factory first, so a test may call this in a loop and
    // still hold a single live object.
    if (m_polygon) m_factory.Remove(m_polygon);
    return m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
  }
  Result Analyse(const QVRRawCollint& border) {
    const int live = m_factory.GetLiveCount();
    QVRTqmBorderAnalysis analysis(&m_factory, m_polygon, nullptr);
    analysis.SetBorderVertices(border);
    Result r;
    r.code = analysis.AnalyseOneBorder();
    analysis.GetResults(r.steep, r.steepInside, r.plane, r.outer, r.inner);
    // The analysis object is still alive here, so the band must have been given back by the run
    // itself and not by the destructor.
    EXPECT_EQ(m_factory.GetLiveCount(), live) << "the band and its flattening are given back on every path";
    EXPECT_FALSE(m_polygon->IsInSession()) << "every session opened is closed";
    return r;
  }
  void TearDown() override {
    // Also runs after a failed ASSERT. With the polygon gone, anything still counted in the
    // factory was left behind by the tested code.
    if (m_polygon) m_factory.Remove(m_polygon);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
};

TEST_F(QVRTqmBorderAnalysisTest, ClassifiesHowTheSurfaceLeavesTheBorder) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    QVRRawCollint border;
    bool steep, steepInside, outer, inner;
    double normalZ;  // sign expected of the plane's normal when steep (0: not checked)
  };
  // Points are numbered ring by ring with 24 in each, so after 10 rings the last one starts at 10
  // * 24 + 1 = 241. At the top of the tube the band hangs below the border and the normal points
  // down; at the bottom it points up.
  const std::vector<Case> cases = {
      {"round hole in a flat plate", QVRTestSurfaces::Annulus(24, 10, 1.0, 11.0), Loop(1, 24), false, false, false,
       true, 0.0},
      {"outer border of the plate", QVRTestSurfaces::Annulus(24, 10, 1.0, 11.0), Loop(241, 24), false, false, true,
       false, 0.0},
      {"top of a tube", QVRTestSurfaces::Cylinder(24, 10, 1.0, 10.0), Loop(241, 24), true, false, false, false, -1.0},
      {"bottom of a tube", QVRTestSurfaces::Cylinder(24, 10, 1.0, 10.0), Loop(1, 24), true, false, false, false, 1.0},
      {"hole before a steep wall", HoleBeforeAWall(), Loop(1, 24), false, true, false, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.mesh);
    const Result r = Analyse(c.border);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.steep, c.steep);
    EXPECT_EQ(r.steepInside, c.steepInside);
    EXPECT_EQ(r.outer, c.outer);
    EXPECT_EQ(r.inner, c.inner);
    if (c.normalZ != 0.0) {
      // The product turns the expected sign into a positive value. For a unit normal, more than
      // 0.9 means within about 26 degrees of the axis.
      EXPECT_GT(r.plane.GetNormal().z() * c.normalZ, 0.9) << "the band lies on the positive side";
    }
  }
}

TEST_F(QVRTqmBorderAnalysisTest, AStripThatFlattensOverItselfIsTwisted) {
  // One and a half turns of a ramp: its only border, flattened with the band, lies over itself.
  Make(QVRTestSurfaces::HelicalRamp(72, 2, 1.0, 2.0, 1.5, 0.05));
  QVRRawCollint border;
  // The single border of the ramp runs along both sides and both ends, so its points are not one
  // run of numbers and the loop is taken from the polygon.
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, m_polygon, border), 0);
  QVRTestDebugCapture capture;
  const Result r = Analyse(border);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.steep);
  EXPECT_FALSE(r.steepInside);
  EXPECT_FALSE(r.inner);
  // The twisted strip sets the steep flag just as a tube does, so the printed text is what tells
  // the two apart.
  EXPECT_NE(capture.Text().find(" AnalyseOneBorder : IsTwistedCase "), std::string::npos);
}

TEST_F(QVRTqmBorderAnalysisTest, RefusedAnalysesClearTheFlagsAndLeaveNothingBehind) {
  Make(QVRTestSurfaces::Cylinder(24, 10, 1.0, 10.0));
  QVRTqmBorderAnalysis analysis(&m_factory, m_polygon, nullptr);
  analysis.SetBorderVertices(Loop(241, 24));
  // A successful run on the tube's top border, which is steep, comes first so that there is a set
  // flag to be carried over by mistake.
  ASSERT_EQ(analysis.AnalyseOneBorder(), 0);
  // An empty loop, and point numbers from 9000 on where the mesh has 11 rings of 24, that is 264
  // points.
  for (const QVRRawCollint& bad : {QVRRawCollint(), Loop(9000, 3)}) {
    analysis.SetBorderVertices(bad);
    EXPECT_EQ(analysis.AnalyseOneBorder(), 1);
    bool flags[4] = {true, true, true, true};
    QVRMathPlane plane;
    analysis.GetResults(flags[0], flags[1], plane, flags[2], flags[3]);
    for (bool f : flags) EXPECT_FALSE(f) << "nothing carries over from the previous border";
  }
  QVRTqmBorderAnalysis orphan(nullptr, m_polygon, nullptr);
  orphan.SetBorderVertices(Loop(1, 24));
  EXPECT_EQ(orphan.AnalyseOneBorder(), 1);
  // The one object left is the polygon of the fixture.
  EXPECT_EQ(m_factory.GetLiveCount(), 1);
}

TEST_F(QVRTqmBorderAnalysisTest, RegionNormalTestRefusesWhatItCannotRead) {
  Make(QVRTestSurfaces::Cylinder(24, 4, 1.0, 4.0));
  QVRTqmBorderAnalysis analysis(&m_factory, m_polygon, nullptr);
  // The second loop is deliberately empty. Loops are chosen by an index from 0, so with a count of
  // 2 the index 2 is already out of range.
  QVRRawCollint loops[2] = {Loop(1, 24), QVRRawCollint()};
  QVRMathPlane plane;
  bool steep = true;
  EXPECT_EQ(analysis.TestRegionNormals(nullptr, 2, loops, 0, plane, steep), 1);
  EXPECT_FALSE(steep);
  EXPECT_EQ(analysis.TestRegionNormals(m_polygon, 2, loops, 1, plane, steep), 1) << "empty loop";
  EXPECT_EQ(analysis.TestRegionNormals(m_polygon, 2, loops, 2, plane, steep), 1) << "no such loop";
  EXPECT_EQ(analysis.TestRegionNormals(m_polygon, 1, loops, 0, plane, steep), 0) << "one loop: no orientation";
  EXPECT_TRUE(steep);
}

// Two parts: a plain square of side `side` (the largest border) and a 4 x 4 square with a 2 x 2
// hole, perimeters 16 and 8, laid beside it.
QVRTestMesh SquareBesidePlate(double side) {
  QVRTestMesh plate = QVRTestSurfaces::Rectangle(4, 4, side, side);
  QVRTestMesh small = QVRTestSurfaces::SquareWithHole(4, 1, 2);
  // Moved clear of the plate by 10 units, so the parts do not touch and each keeps its own
  // borders.
  for (QVRMathPoint& p : small.points) p = QVRMathPoint(p.x() + side + 10.0, p.y(), 0.0);
  return Joined(plate, small);
}

TEST_F(QVRTqmBorderAnalysisTest, ComputeBordersAnalysesOnlyShortBorders) {
  struct Case {
    std::string name;
    double side;
    // The limit is a quarter of the largest perimeter, 4 * side / 4. For side 17 the outer border
    // of 16 is below 17 and gets status 3; for side 16 it equals the limit and gets 4, so the
    // comparison is strict.
    std::vector<int> statuses;  // of the small square's outer border and hole, in the polygon's order
  };
  const std::vector<Case> cases = {
      {"outer border shorter than a quarter", 17.0, {3, 4}},
      {"outer border of exactly a quarter", 16.0, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(SquareBesidePlate(c.side));
    QVRRawCollint largest;
    int others = -1;
    QVRRawCollint* borders = nullptr;
    int* statuses = nullptr;
    ASSERT_EQ(ComputeBorders_(&m_factory, m_polygon, largest, others, borders, statuses, nullptr, true), 0);
    // Both arrays are handed over to the caller. Owning them at once frees them even if an ASSERT
    // below ends the test.
    std::unique_ptr<QVRRawCollint[]> ownBorders(borders);
    std::unique_ptr<int[]> ownStatuses(statuses);
    ASSERT_EQ(others, 2);
    ASSERT_NE(statuses, nullptr);
    EXPECT_EQ(largest.Size(), 17) << "the plate's 16 border vertices, closed";
    EXPECT_EQ(largest[1], largest[largest.Size()]);
    std::vector<int> got;
    for (int j = 0; j < others; ++j) {
      EXPECT_EQ(borders[j][1], borders[j][borders[j].Size()]) << "closed loops";
      // The order of the borders is not fixed, so the sign marks which loop a status belongs to:
      // the outer border has 16 vertices and size 17, the hole 8 and size 9. Statuses 3 and 4
      // become 3 and -4, and sorting both lists makes them comparable.
      got.push_back(borders[j].Size() == 17 ? statuses[j] : -statuses[j]);
    }
    std::vector<int> expected = {c.statuses[0], -c.statuses[1]};
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(m_polygon->IsInSession());
  }
}

TEST_F(QVRTqmBorderAnalysisTest, ComputeBordersEdgeCases) {
  QVRRawCollint largest;
  int others = -1;
  // Non-null values that are never followed; they show that even a refused call resets both
  // pointers to null.
  QVRRawCollint* borders = reinterpret_cast<QVRRawCollint*>(this);
  int* statuses = reinterpret_cast<int*>(this);
  EXPECT_EQ(ComputeBorders_(&m_factory, nullptr, largest, others, borders, statuses, nullptr, true), 1);
  EXPECT_EQ(borders, nullptr);
  EXPECT_EQ(statuses, nullptr);
  EXPECT_EQ(others, 0);

  Make(QVRTestMeshes::Tetrahedron());
  EXPECT_EQ(ComputeBorders_(&m_factory, m_polygon, largest, others, borders, statuses, nullptr, true), 1)
      << "no border";

  Make(QVRTestMeshes::Grid(3));
  ASSERT_EQ(ComputeBorders_(&m_factory, m_polygon, largest, others, borders, statuses, nullptr, true), 0);
  // 12 border vertices plus the repeated first one.
  EXPECT_EQ(largest.Size(), 13);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(borders, nullptr);
  EXPECT_EQ(statuses, nullptr);

  Make(QVRTestSurfaces::SquareWithHole(8, 3, 2));
  ASSERT_EQ(ComputeBorders_(&m_factory, m_polygon, largest, others, borders, statuses, nullptr, false), 0);
  // No statuses are returned without the analysis, so the loops are the sole array to free.
  std::unique_ptr<QVRRawCollint[]> ownBorders(borders);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(borders[0].Size(), 9);
  EXPECT_EQ(statuses, nullptr) << "no analysis asked";
}

}  // namespace

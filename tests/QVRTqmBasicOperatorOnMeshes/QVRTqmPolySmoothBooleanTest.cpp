/*
 * Checks an operator that splits one polygon by another, keeps the larger piece and then smooths
 * it a given number of times. The scene is a flat floor cut by an upright wall, so the kept part
 * and its height are known beforehand. The call returns 0 and a new polygon on success, or 1 and
 * null on failure. Live object counts of the factory show that no helper objects stay behind and
 * that the inputs survive.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmPolySmoothBoolean.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRRawColl.h"

namespace {

using QVRTestSurfaces::Placed;
using QVRTestSurfaces::Rectangle;
using Split = QVRTqmPolySmoothBoolean;

/// The floor [0, 4]^2 and a wall x = 1.5 across it: the split keeps the larger part, x >= 1.5.
QVRTestMesh Floor() { return Rectangle(4, 4, 4.0, 4.0); }
// The wall spans y from -1 to 5 and z from -1 to 1, so it overhangs the floor on both sides and
// cuts right through it. The kept part has an area of 2.5 * 4 = 10, against 6 for the other.
QVRTestMesh Wall() {
  return Placed(Rectangle(3, 3, 6.0, 2.0), [](double x, double y) { return QVRMathPoint(1.5, x - 1.0, y - 1.0); });
}

// Keeps the order of triangles and of their corners, so comparing two lists also reveals a
// triangle left reversed.
std::vector<std::array<int, 3>> TrianglesOf(QVRFyrPolygon* polygon) {
  std::vector<std::array<int, 3>> out;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    std::array<int, 3> v{};
    if (polygon->GetTriangle(t, v.data())) out.push_back(v);
  }
  return out;
}

// Unused numbers are skipped, so index i belongs to vertex i + 1 only while the numbering has no
// gaps.
std::vector<QVRMathPoint> PointsOf(QVRFyrPolygon* polygon) {
  std::vector<QVRMathPoint> out;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (polygon->GetVertexCoordinates(v, p)) out.push_back(p);
  }
  return out;
}

TEST(QVRTqmPolySmoothBooleanTest, InputsComeBackAsTheyCame) {
  struct Case {
    const char* name;
    // An orientation asked for must not remain on the input, so the corner order is compared after
    // the reversed cases too.
    Split::OrientationMesh first, second;
  } cases[] = {{"both kept", Split::KeepOrientation, Split::KeepOrientation},
               {"first reversed", Split::ReverseOrientation, Split::KeepOrientation},
               {"both reversed", Split::ReverseOrientation, Split::ReverseOrientation}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
    QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, Wall());
    const auto trianglesA = TrianglesOf(a), trianglesB = TrianglesOf(b);
    const auto pointsA = PointsOf(a);
    QVRFyrPolygon* piece = nullptr;
    ASSERT_EQ(Split::CallPolySplitOperator(&factory, a, c.first, b, c.second, 2, piece), 0);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(TrianglesOf(a), trianglesA);
    EXPECT_EQ(TrianglesOf(b), trianglesB);
    const auto after = PointsOf(a);
    ASSERT_EQ(after.size(), pointsA.size());
    // Exactly zero: the input points may not even pick up rounding errors.
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ((after[i] - pointsA[i]).Norm(), 0.0);
    EXPECT_EQ(factory.GetLiveCount(), 3) << "only the piece is new";
  }
}

TEST(QVRTqmPolySmoothBooleanTest, SmoothingMovesVerticesHalfwayInVertexOrder) {
  QVRGeoFactory factory;
  QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
  QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, Wall());
  QVRFyrPolygon* raw = nullptr;
  QVRFyrPolygon* smooth = nullptr;
  // Zero smoothing steps give the bare piece as a baseline. The same inputs serve both calls,
  // which works because a call leaves them as they were.
  ASSERT_EQ(Split::CallPolySplitOperator(&factory, a, Split::KeepOrientation, b, Split::KeepOrientation, 0, raw), 0);
  ASSERT_EQ(Split::CallPolySplitOperator(&factory, a, Split::KeepOrientation, b, Split::KeepOrientation, 1, smooth),
            0);
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(smooth, nullptr);
  const auto rawPoints = PointsOf(raw), smoothPoints = PointsOf(smooth);
  ASSERT_EQ(rawPoints.size(), smoothPoints.size());
  // Smoothing moves points but leaves the triangles alone, which allows the comparison vertex by
  // vertex below.
  EXPECT_EQ(TrianglesOf(raw), TrianglesOf(smooth));
  for (const QVRMathPoint& p : rawPoints) EXPECT_GE(p[0], 1.5 - 1e-12) << "the kept part of the floor";

  // The first vertex is moved before any of its neighbours: halfway to their plain mean.
  QVRRawCollint ring;
  int* ringStarts = nullptr;
  raw->GetNeighbourVertices(1, 1, ring, ringStarts);
  // The call allocates this array and the caller frees it; the test needs just the ring.
  delete[] ringStarts;
  ASSERT_GE(ring.Size(), 3);
  QVRMathPoint mean(0.0, 0.0, 0.0);
  // The collection counts from 1 and its first entry is left out of the mean, so the sum starts at
  // 2 and is divided by the size less one: a size of 6 means five neighbours.
  for (int k = 2; k <= ring.Size(); ++k) mean += rawPoints[ring[k] - 1];
  mean *= 1.0 / (ring.Size() - 1);
  // Later vertices may see neighbours that have already moved, so the first is the one that can be
  // predicted from the unsmoothed points alone.
  const QVRMathPoint expected = rawPoints[0] + (mean - rawPoints[0]) * 0.5;
  EXPECT_NEAR((smoothPoints[0] - expected).Norm(), 0.0, 1e-12);
  // Guards against a smoothing step that does nothing, which the flatness check would accept.
  bool moved = false;
  for (size_t i = 0; i < smoothPoints.size(); ++i) {
    EXPECT_NEAR(smoothPoints[i][2], 0.0, 1e-12) << "a flat piece stays flat";
    moved = moved || (smoothPoints[i] - rawPoints[i]).Norm() > 1e-9;
  }
  EXPECT_TRUE(moved);
}

TEST(QVRTqmPolySmoothBooleanTest, BadInputGivesOneAndNoPiece) {
  QVRGeoFactory factory, other;
  QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
  QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, Wall());
  // Made by the second factory, so it does not count among the three live objects expected below.
  QVRFyrPolygon* foreign = QVRTestMeshes::ToPolygon(other, Wall());
  QVRFyrPolygon* empty = QVRTestMeshes::ToPolygon(factory, {"empty", {}, {}});
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon *first, *second;
  } cases[] = {{"null factory", nullptr, a, b},
               {"null first", &factory, nullptr, b},
               {"null second", &factory, a, nullptr},
               {"polygon of another factory", &factory, a, foreign},
               {"nothing to split", &factory, empty, b}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* piece = a;  // overwritten with null
    EXPECT_EQ(Split::CallPolySplitOperator(c.factory, c.first, Split::ReverseOrientation, c.second,
                                           Split::KeepOrientation, 3, piece),
              1);
    EXPECT_EQ(piece, nullptr);
    // The three are the floor, the wall and the empty polygon: a failed call neither leaves a
    // partial piece nor removes an input.
    EXPECT_EQ(factory.GetLiveCount(), 3);
  }
}

}  // namespace

#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"
#include "QVRTqmExtractNRingFromBorder.h"
#include "QVRTqmFillOneHole.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRObjPolygonIO.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

std::vector<QVRMathPoint> Points(const QVRRawColldouble& list) {
  std::vector<QVRMathPoint> out;
  for (int i = 1; i + 2 <= list.Size(); i += 3) out.emplace_back(list[i], list[i + 1], list[i + 2]);
  return out;
}

// A ring whose two borders are nearly as long: both are constraints and the ring is kept as it is.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, TwoLongBordersAreTheConstraints) {
  QVRGeoFactory factory;
  QVRTestMesh ring = QVRTestMeshes::Annulus(24);
  for (int i = 0; i < 24; ++i) ring.points[i] = ring.points[i] * 1.8;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, ring);
  int count = -1;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    ASSERT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    ASSERT_EQ(count, 2);
    std::set<double> radii;
    for (int k = 0; k < 2; ++k) {
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      EXPECT_GE(points.size(), 24u);
      for (const QVRMathPoint& p : points) radii.insert(std::round(std::hypot(p[0], p[1]) * 10.0) / 10.0);
    }
    EXPECT_EQ(radii, (std::set<double>{1.8, 2.0}));
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    ASSERT_NE(final, nullptr);
    EXPECT_NE(final, input);
    factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), 48);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// One dominant border: the run's two constraints come back as arcs of the caller's outer border.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, OneDominantBorderGivesArcsOfTheCallersBorder) {
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* input = QVRObjPolygonIO::Read(&factory, std::string(QVRTQM_TEST_DATA_DIR) + "/plate_with_hole.obj", error);
  ASSERT_NE(input, nullptr) << error;
  const int triangles = input->GetNbTriangles(false);
  QVRRawCollint border;
  ASSERT_EQ(ComputeLargestBorder_(&factory, input, border), 0);
  int count = -1;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    ASSERT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    ASSERT_EQ(count, 2);
    for (int k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      ASSERT_GE(points.size(), 2u);
      for (const QVRMathPoint& p : points) {
        double nearest = std::numeric_limits<double>::max();
        for (int i = 1; i < border.Size(); ++i) nearest = std::min(nearest, Access::Position(input, border[i]).DistanceTo(p));
        EXPECT_NEAR(nearest, 0.0, 1e-12);
      }
    }
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    if (final && final != input) factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), triangles);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// On a 4 by 1 rectangle the rescue gives the two sides of length 4, also the side whose corners
// come in the border list in the order that makes the longer arc run forward.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, RescueTakesTheLongSidesOfTheBorderBox) {
  QVRGeoFactory factory;
  QVRTestMesh strip = QVRTestMeshes::Grid(4);
  for (QVRMathPoint& p : strip.points) p = QVRMathPoint(p[0], p[1] / 4.0, 0.0);
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, strip);
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    ASSERT_EQ(ComputeLargestBorder_(&factory, input, Access::Results(e).largestBorder), 0);
    int count = 0;
    QVRRawColldouble* lists = nullptr;
    ASSERT_EQ(Access::Rescue(e, input, count, lists), 0);
    ASSERT_EQ(count, 2);
    std::set<double> sides;
    for (int k = 0; k < 2; ++k) {
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      ASSERT_EQ(points.size(), 5u);
      for (const QVRMathPoint& p : points) EXPECT_EQ(p[1], points.front()[1]);
      EXPECT_NEAR(points.front().DistanceTo(points.back()), 4.0, 1e-12);
      sides.insert(points.front()[1]);
    }
    EXPECT_EQ(sides, (std::set<double>{0.0, 1.0}));
    delete[] lists;
  }
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// Above 20000 triangles the run works on a decimated copy: the caller's polygon keeps its triangles.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, LargePatchIsDecimatedOnACopy) {
  QVRGeoFactory factory;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(105));
  const int triangles = input->GetNbTriangles(false);
  ASSERT_GT(triangles, 20000);
  int count = 0;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    EXPECT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    EXPECT_EQ(count, 2);
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    if (final && final != input) factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), triangles);
  EXPECT_EQ(input->GetNbVertices(), 106 * 106);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// A truncated cone of `columns` x `rows` cells between z = 0 (radius r0) and z = height (radius
// r1), open at both ends, without the cells for which `hole(column, row)` holds. Points that no
// triangle uses are left out.
template <class Hole>
QVRTestMesh OpenCone(int columns, int rows, double r0, double r1, double height, Hole hole) {
  std::vector<QVRMathPoint> points;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const double r = r0 + (r1 - r0) * j / rows, a = 2.0 * M_PI * i / columns;
      points.emplace_back(r * std::cos(a), r * std::sin(a), height * j / rows);
    }
  auto at = [columns](int i, int j) { return j * columns + i % columns + 1; };
  std::vector<std::array<int, 3>> triangles;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (!hole(i, j, 0)) triangles.push_back({a, b, c});
      if (!hole(i, j, 1)) triangles.push_back({a, c, d});
    }
  std::vector<int> number(points.size() + 1, 0);
  QVRTestMesh mesh{"open cone", {}, {}};
  for (auto& t : triangles)
    for (int& v : t) {
      if (number[v] == 0) {
        mesh.points.push_back(points[v - 1]);
        number[v] = static_cast<int>(mesh.points.size());
      }
      v = number[v];
    }
  mesh.triangles = triangles;
  return mesh;
}

// Bit-for-bit image of a polygon's vertices and triangles.
std::vector<double> Image(QVRFyrPolygon* p) {
  std::vector<double> out{double(p->GetNbVertices()), double(p->GetNbTriangles(true))};
  for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
    double q[3];
    if (p->GetVertexCoordinates(v, q)) out.insert(out.end(), q, q + 3);
  }
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int c[3] = {0, 0, 0};
    p->GetTriangle(t, c);
    out.insert(out.end(), c, c + 3);
  }
  return out;
}
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The border loops of the polygon as vertex lists (the closing repeat left out).
std::vector<std::vector<int>> BorderLoops(QVRGeoFactory& factory, QVRFyrPolygon* p) {
  std::vector<std::vector<int>> loops;
  QVRFyrSetOfScans* set = p->GetBorders();
  for (int b = 1; set && b <= set->GetNbScans(); ++b) {
    const QVRFyrScan* scan = set->GetScan(b);
    std::vector<int> loop;
    for (int k = 1; k < scan->GetNbPoints(); ++k) loop.push_back(p->GetVertexOfPoint(scan->GetPointNumber(k)));
    loops.push_back(loop);
  }
  if (set) factory.Remove(set);
  return loops;
}

// Lengths of the closed border loops, shortest first.
std::vector<double> BorderLengths(QVRGeoFactory& factory, QVRFyrPolygon* p) {
  std::vector<double> lengths;
  for (const std::vector<int>& loop : BorderLoops(factory, p)) {
    double length = 0.0;
    for (size_t k = 0; k < loop.size(); ++k)
      length += Access::Position(p, loop[k]).DistanceTo(Access::Position(p, loop[(k + 1) % loop.size()]));
    lengths.push_back(length);
  }
  std::sort(lengths.begin(), lengths.end());
  return lengths;
}

// Border lengths of the cones below: the ends are 10 and 9 long.
constexpr int kColumns = 24;
const double kR0 = 10.0 / (2.0 * kColumns * std::sin(M_PI / kColumns));
const double kR1 = 0.9 * kR0;
constexpr double kHeight = 6.3;

// Runs the automatic constraints on a patch with two long borders and one short hole and checks
// what every such run gives: two constraints, a manifold result whose only borders are the two
// long ones, the short hole listed once among the filled borders, the caller's polygon unchanged
// bit for bit and nothing left with the factory. `check` sees the lists, the result and the
// filled border.
void RunTwoBorderPatch(
    QVRGeoFactory& factory, QVRFyrPolygon* input,
    const std::function<void(QVRRawColldouble*, QVRFyrPolygon*, const std::vector<QVRMathPoint>&)>& check) {
  const std::vector<double> before = Image(input);
  int count = -1;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    ASSERT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    ASSERT_EQ(count, 2);
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    ASSERT_NE(final, nullptr);
    EXPECT_EQ(BorderLoops(factory, final).size(), 2u);
    EXPECT_TRUE(final->IsManifold());
    int n = 0;
    QVRRawColldouble* filled = nullptr;
    e.GetFillHoleBorder(n, filled);
    EXPECT_EQ(n, 1);
    if (n == 1) check(lists, final, Points(filled[0]));
    factory.Remove(final);
  }
  delete[] lists;
  EXPECT_TRUE(SameBits(Image(input), before));
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// Three holes all at least 5/6 of the longest: the two longest (the two ends) are the constraints
// and the third, in the side, is closed by a patch through its band; the result is manifold with
// the two ends as its only borders, the patch brings new vertices, the side hole is listed once
// among the filled borders, and the caller's polygon is unchanged.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, ThirdLongHoleIsFilledThroughItsBand) {
  QVRGeoFactory factory;
  const QVRTestMesh cone = OpenCone(kColumns, 14, kR0, kR1, kHeight, [](int i, int j, int) {
    return i >= 2 && i < 7 && j >= 5 && j < 10;
  });
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, cone);
  const std::vector<double> lengths = BorderLengths(factory, input);
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 8.5, 0.1);
  EXPECT_NEAR(lengths[1], 9.0, 1e-9);
  EXPECT_NEAR(lengths[2], 10.0, 1e-9);
  const int inputVertices = input->GetNbVertices();
  RunTwoBorderPatch(factory, input, [&](QVRRawColldouble* lists, QVRFyrPolygon* final,
                                        const std::vector<QVRMathPoint>& side) {
    const double z[2] = {0.0, kHeight}, radius[2] = {kR0, kR1};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      EXPECT_EQ(points.size(), static_cast<size_t>(kColumns));
      for (const QVRMathPoint& p : points) {
        EXPECT_NEAR(p[2], z[k], 1e-12);
        EXPECT_NEAR(std::hypot(p[0], p[1]), radius[k], 1e-12);
      }
    }
    EXPECT_GT(final->GetNbVertices(), inputVertices);
    EXPECT_EQ(side.size(), 2u * (5 + 5));
    for (const QVRMathPoint& p : side) EXPECT_GT(p[2], 1.0);
  });
}

// A cone whose top border is half as long as its bottom one has one dominant border; in circular
// mode the run takes both borders as constraints, so every border of the patch comes back as one.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, CircularRunOverBothBordersGivesEveryHole) {
  QVRGeoFactory factory;
  const QVRTestMesh cone = OpenCone(kColumns, 8, kR0, 0.5 * kR0, kHeight, [](int, int, int) { return false; });
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, cone);
  int count = -1;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    e.SetCircularMode(true);
    ASSERT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    ASSERT_EQ(count, 2);
    std::set<long> radii;
    for (int k = 0; k < 2; ++k) {
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      EXPECT_GE(points.size(), static_cast<size_t>(kColumns));
      for (const QVRMathPoint& p : points) radii.insert(std::lround(std::hypot(p[0], p[1]) / kR0 * 10.0));
    }
    EXPECT_EQ(radii, (std::set<long>{5, 10}));
    if (QVRFyrPolygon* final = e.GetExtrapolatePolygon(); final && final != input) factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), 2 * kColumns * 8);
  factory.Remove(input);
}

// A hole of one missing triangle is too small for the one-hole filler (checked first on its band):
// the platform's filler closes it with one triangle and no new vertex.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, HoleTheBandFillerCannotCloseFallsBackToThePlatformFiller) {
  QVRGeoFactory factory;
  const QVRTestMesh cone = OpenCone(kColumns, 14, kR0, kR1, kHeight, [](int i, int j, int half) {
    return i == 3 && j == 6 && half == 0;
  });
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, cone);
  {
    // The band filler alone fails on this hole.
    QVRRawCollint hole;
    for (const std::vector<int>& loop : BorderLoops(factory, input))
      if (loop.size() == 3u)
        for (int v : loop) hole.Append(v);
    ASSERT_EQ(hole.Size(), 3);
    QVRTqmExtractNRingFromBorder extractor(&factory, input, hole);
    extractor.SetNRing(2);
    ASSERT_EQ(extractor.Run(), 0);
    QVRFyrPolygon* band = extractor.GetPolygon();
    ASSERT_NE(band, nullptr);
    {
      QVRTqmFillOneHole filler(&factory, band);
      const bool filled = filler.Run() == 0 && filler.GetHolePolygon();
      EXPECT_FALSE(filled);
      if (filler.GetHolePolygon()) factory.Remove(filler.GetHolePolygon());
      if (filler.GetPolygon()) factory.Remove(filler.GetPolygon());
    }
    factory.Remove(band);
  }
  const int vertices = input->GetNbVertices(), triangles = input->GetNbTriangles(false);
  RunTwoBorderPatch(factory, input,
                    [&](QVRRawColldouble*, QVRFyrPolygon* final, const std::vector<QVRMathPoint>& hole) {
    EXPECT_EQ(final->GetNbVertices(), vertices);
    EXPECT_EQ(final->GetNbTriangles(false), triangles + 1);
    EXPECT_EQ(hole.size(), 3u);
  });
}

TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, BadInputFailsWithNoLists) {
  QVRGeoFactory factory;
  QVRFyrPolygon* closed = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
  } cases[] = {{"null factory", nullptr, closed}, {"null polygon", &factory, nullptr}, {"no border", &factory, closed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmExtrapoleMesh e(c.factory, c.polygon);
    int count = -1;
    QVRRawColldouble* lists = reinterpret_cast<QVRRawColldouble*>(&count);
    EXPECT_EQ(e.RunComputeAutoConstraints(count, lists), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lists, nullptr);
  }
  factory.Remove(closed);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

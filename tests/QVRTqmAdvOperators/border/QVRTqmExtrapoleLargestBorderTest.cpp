#include "QVRTqmExtrapoleLargestBorderAndFillHolesPolygon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"

/// The private steps of the largest-border extrapolation reached by these tests.
struct QVRTqmExtrapoleLargestBorderTestAccess {
  static int LongestHole(QVRTqmExtrapoleLargestBorderAndFillHolesPolygon& op, QVRRawCollint& border) {
    const int code = op.LongestHole();
    border = op.m_border;
    return code;
  }
  static bool NearestFreePoint(QVRTqmExtrapoleLargestBorderAndFillHolesPolygon& op, const QVRMathPoint& p, int n,
                               const QVRMathPoint* points, const int* used, int& index) {
    return op.DistancePtToBoundary(p, nullptr, n, points, used, index);
  }
};

namespace {

using Access = QVRTqmExtrapoleLargestBorderTestAccess;

// An n x n grid of unit squares lifted by `height`, without the triangles whose centre lies
// within `hole` of the grid's centre: a patch with one inner hole.
QVRTestMesh HoledGrid(int n, double hole, const std::function<double(double)>& height) {
  QVRTestMesh grid = QVRTestMeshes::Grid(n);
  const double c = n / 2.0;
  QVRTestMesh out = grid;
  out.triangles.clear();
  for (const auto& t : grid.triangles) {
    double x = 0.0, y = 0.0;
    for (int v : t) {
      x += grid.points[v - 1][0] / 3.0;
      y += grid.points[v - 1][1] / 3.0;
    }
    if (std::max(std::fabs(x - c), std::fabs(y - c)) > hole) out.triangles.push_back(t);
  }
  for (QVRMathPoint& p : out.points) {
    const double r = std::hypot(p[0] - c, p[1] - c);
    p = QVRMathPoint(p[0], p[1], height(r));
  }
  return out;
}

int BorderCount(QVRGeoFactory& factory, QVRFyrPolygon* p) {
  QVRFyrSetOfScans* borders = p->GetBorders();
  const int n = borders ? borders->GetNbScans() : -1;
  if (borders) factory.Remove(borders, 1);
  return n;
}

struct Snapshot {
  int vertices = 0, triangles = 0;
  std::vector<double> xyz;
  explicit Snapshot(QVRFyrPolygon* p) : vertices(p->GetNbVertices()), triangles(p->GetNbTriangles(true)) {
    for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
      double q[3] = {0.0, 0.0, 0.0};
      if (p->GetVertexCoordinates(v, q)) xyz.insert(xyz.end(), q, q + 3);
    }
  }
  // Bit for bit, so that NaN coordinates compare too.
  bool operator==(const Snapshot& o) const {
    return vertices == o.vertices && triangles == o.triangles && xyz.size() == o.xyz.size() &&
           std::memcmp(xyz.data(), o.xyz.data(), xyz.size() * sizeof(double)) == 0;
  }
};

class QVRTqmExtrapoleLargestBorderTest : public testing::Test {
protected:
  void Build(const QVRTestMesh& mesh) {
    m_input = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_operator = std::make_unique<QVRTqmExtrapoleLargestBorderAndFillHolesPolygon>(&m_factory, m_input);
  }
  void TearDown() override {
    QVRFyrPolygon* result = m_operator ? m_operator->GetResult() : nullptr;
    m_operator.reset();
    if (result && result != m_input) m_factory.Remove(result);
    if (m_input) m_factory.Remove(m_input);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_input = nullptr;
  std::unique_ptr<QVRTqmExtrapoleLargestBorderAndFillHolesPolygon> m_operator;
};

double Flat(double) { return 0.0; }

// A flat patch goes the band road: the result is a new polygon, the caller's patch extended round
// its outer border with the inner hole filled; the caller's polygon is untouched.
TEST_F(QVRTqmExtrapoleLargestBorderTest, FlatPatchIsExtendedThroughItsBandAndItsHoleFilled) {
  Build(HoledGrid(10, 1.0, Flat));
  const Snapshot before(m_input);
  ASSERT_EQ(BorderCount(m_factory, m_input), 2);
  ASSERT_EQ(m_operator->Run(), 0);
  QVRFyrPolygon* result = m_operator->GetResult();
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, m_input);
  EXPECT_TRUE(Snapshot(m_input) == before);
  EXPECT_GT(QVRTestMeshes::Area(result), 1.2 * QVRTestMeshes::Area(m_input));
  EXPECT_EQ(BorderCount(m_factory, result), 1);
  double area = 0.0;
  int borders = -1;
  m_operator->GetCharacteristic(area, borders);
  EXPECT_EQ(borders, 1);
  EXPECT_NEAR(area, QVRTestMeshes::Area(result), 1e-9 * area);
  // The band's extension lies in the patch's plane.
  for (int v = 1; v <= result->GetMaxVertexNumber(); ++v) {
    double q[3];
    if (result->GetVertexCoordinates(v, q)) {
      EXPECT_NEAR(q[2], 0.0, 1e-9);
    }
  }
  // The constraints of the extended band would number vertices of a polygon that is gone.
  QVRListPtrQVRTqmP2QConstraint constraints;
  QVRFyrPolygon* support = m_operator->GetTheSubMeshSupport(constraints);
  EXPECT_EQ(constraints.Size(), 0);
  ASSERT_NE(support, nullptr);
  m_factory.Remove(support);
}

// Without the planarity test the whole patch is extrapolated; only-largest leaves the hole open
// and the characteristics at 0.
TEST_F(QVRTqmExtrapoleLargestBorderTest, WholeRoadAndOnlyLargest) {
  for (bool onlyLargest : {false, true}) {
    SCOPED_TRACE(onlyLargest);
    QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(m_factory, HoledGrid(10, 1.0, Flat));
    const Snapshot before(input);
    {
      QVRTqmExtrapoleLargestBorderAndFillHolesPolygon op(&m_factory, input);
      op.SetExtrapolateOnlyLargestBoundary(onlyLargest, 1);
      ASSERT_EQ(op.Run(), 0);
      QVRFyrPolygon* result = op.GetResult();
      ASSERT_NE(result, nullptr);
      EXPECT_NE(result, input);
      EXPECT_GT(QVRTestMeshes::Area(result), 1.2 * QVRTestMeshes::Area(input));
      EXPECT_EQ(BorderCount(m_factory, result), onlyLargest ? 2 : 1);
      double area = -1.0;
      int borders = -1;
      op.GetCharacteristic(area, borders);
      EXPECT_EQ(borders, onlyLargest ? 0 : 1);
      if (onlyLargest) {
        EXPECT_EQ(area, 0.0);
      }
      QVRListPtrQVRTqmP2QConstraint constraints;
      QVRFyrPolygon* support = op.GetTheSubMeshSupport(constraints);
      EXPECT_NE(support, nullptr);
      for (QVRTqmP2QConstraint* c : constraints.Vector()) c->Release();
      if (support) m_factory.Remove(support);
      m_factory.Remove(result);
    }
    EXPECT_TRUE(Snapshot(input) == before);
    m_factory.Remove(input);
  }
}

// A hole at the top of a steep chimney is widened by six strips of extrusion, not filled: it stays
// open, and the polygon has six strips more than when the hole is left alone.
TEST_F(QVRTqmExtrapoleLargestBorderTest, SteepHoleIsExtruded) {
  const QVRTestMesh chimney = HoledGrid(12, 1.0, [](double r) { return 4.0 * std::max(0.0, 3.0 - r); });
  Build(chimney);
  ASSERT_EQ(m_operator->Run(), 0);
  QVRFyrPolygon* result = m_operator->GetResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(BorderCount(m_factory, result), 2);
  double area = 0.0;
  int borders = 0;
  m_operator->GetCharacteristic(area, borders);
  EXPECT_EQ(borders, 2);

  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(m_factory, chimney);
  QVRTqmExtrapoleLargestBorderAndFillHolesPolygon open(&m_factory, input);
  open.SetExtrapolateOnlyLargestBoundary(1, 0);
  ASSERT_EQ(open.Run(), 0);
  ASSERT_NE(open.GetResult(), nullptr);
  const int holeVertices = 8;
  EXPECT_EQ(result->GetNbTriangles(true) - open.GetResult()->GetNbTriangles(true), 6 * 2 * holeVertices);
  m_factory.Remove(open.GetResult());
  m_factory.Remove(input);
}

// A border given by the caller is the one extrapolated; the run gives the same result as the
// border it finds itself.
TEST_F(QVRTqmExtrapoleLargestBorderTest, GivenBorderIsExtrapolated) {
  Build(HoledGrid(10, 1.0, Flat));
  QVRRawCollint border;
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, m_input, border), 0);
  m_operator->SetBorder(border);
  ASSERT_EQ(m_operator->Run(), 0);
  ASSERT_NE(m_operator->GetResult(), nullptr);
  EXPECT_EQ(BorderCount(m_factory, m_operator->GetResult()), 1);
  EXPECT_GT(QVRTestMeshes::Area(m_operator->GetResult()), 1.2 * QVRTestMeshes::Area(m_input));
  // One run per operator.
  EXPECT_EQ(m_operator->Run(), 1);
}

// When the border loops give no border the run takes the first longest hole of the poly-mesh
// view, closed, and prints the length of every hole: the outer circle of a ring; the first of the
// two ends of a square tube, exactly as long.
TEST_F(QVRTqmExtrapoleLargestBorderTest, FallbackTakesTheFirstLongestHole) {
  QVRTestMesh tube{"square tube", {}, {}};
  for (double z : {0.0, 3.0})
    for (const auto& xy : {std::array<double, 2>{0, 0}, {2, 0}, {2, 2}, {0, 2}})
      tube.points.push_back(QVRMathPoint(xy[0], xy[1], z));
  for (int i = 0; i < 4; ++i) {
    const int a = i + 1, b = (i + 1) % 4 + 1;
    tube.triangles.push_back({a, b, b + 4});
    tube.triangles.push_back({a, b + 4, a + 4});
  }
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int size;  // entries of the closed border taken
  } const cases[] = {{"ring", QVRTestMeshes::Annulus(12), 13}, {"tube", tube, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, c.mesh);
    QVRRawCollint border;
    {
      QVRTqmExtrapoleLargestBorderAndFillHolesPolygon op(&m_factory, polygon);
      QVRTestDebugCapture debug;
      ASSERT_EQ(Access::LongestHole(op, border), 0);
      EXPECT_TRUE(debug.Contains(" BoundaryLengths[1] = ")) << debug.Text();
      EXPECT_TRUE(debug.Contains(" BoundaryLengths[2] = ")) << debug.Text();
    }
    ASSERT_EQ(border.Size(), c.size);
    EXPECT_EQ(border[1], border[c.size]);
    if (c.size == 13) {
      for (int k = 1; k <= border.Size(); ++k) {
        double q[3];
        ASSERT_TRUE(polygon->GetVertexCoordinates(border[k], q));
        EXPECT_NEAR(std::hypot(q[0], q[1]), 2.0, 1e-12);
      }
    } else {
      QVRIPolyMesh* view = nullptr;
      ASSERT_TRUE(polygon->GetPolyMesh(view));
      QVRPolyGetHolesOper holes(view);
      ASSERT_EQ(holes.Run(), 2);
      for (int k = 1; k < c.size; ++k) EXPECT_EQ(holes.GetHole(1)[k], border[k]);
      view->Release();
    }
    m_factory.Remove(polygon);
  }
  // A closed polygon has no hole.
  QVRFyrPolygon* closed = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Tetrahedron());
  {
    QVRTqmExtrapoleLargestBorderAndFillHolesPolygon op(&m_factory, closed);
    QVRRawCollint border;
    EXPECT_EQ(Access::LongestHole(op, border), 1);
    EXPECT_EQ(border.Size(), 0);
  }
  m_factory.Remove(closed);
}

// A patch whose border vertices have no finite position: the border loops give no border and the
// hole search takes over; the run then refuses the patch, and the caller's polygon stays as it was.
TEST_F(QVRTqmExtrapoleLargestBorderTest, BorderWithoutPositionsGoesToTheHoleSearchAndFails) {
  QVRTestMesh grid = QVRTestMeshes::Grid(6);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (QVRMathPoint& p : grid.points)
    if (p[0] == 0.0 || p[0] == 6.0 || p[1] == 0.0 || p[1] == 6.0) p = QVRMathPoint(nan, nan, nan);
  Build(grid);
  const Snapshot before(m_input);
  QVRRawCollint border;
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, m_input, border), 0);
  ASSERT_EQ(border.Size(), 0);
  const int live = m_factory.GetLiveCount();
  QVRTestDebugCapture debug;
  EXPECT_EQ(m_operator->Run(), 1);
  EXPECT_TRUE(debug.Contains(" BoundaryLengths[1] = "));
  EXPECT_EQ(m_operator->GetResult(), nullptr);
  EXPECT_EQ(m_factory.GetLiveCount(), live);
  EXPECT_TRUE(Snapshot(m_input) == before);
}

// The nearest free point counts as the same point within the resolution (1e-3 here), measured on
// squared distances against the squared resolution; the later of equally near points wins.
TEST_F(QVRTqmExtrapoleLargestBorderTest, NearestFreePointWithinTheResolution) {
  Build(QVRTestMeshes::Grid(1));
  const QVRMathPoint points[] = {QVRMathPoint(0.0, 0.0, 0.0), QVRMathPoint(0.0005, 0.0, 0.0),
                                 QVRMathPoint(0.0, 0.0008, 0.0), QVRMathPoint(0.0, -0.0008, 0.0)};
  const int freeOfTwo[] = {0, 1, 1, 1}, tie[] = {1, 1, 0, 0}, allUsed[] = {1, 1, 1, 1};
  struct Case {
    const char* name;
    QVRMathPoint point;
    const int* used;
    int index;
    bool within;
  } const cases[] = {{"within the resolution", QVRMathPoint(0.0004, 0.0, 0.0), freeOfTwo, 0, true},
                     {"beyond it", QVRMathPoint(0.002, 0.0, 0.0), freeOfTwo, 0, false},
                     {"tie", QVRMathPoint(0.0, 0.0, 0.0), tie, 3, true},
                     {"all used", QVRMathPoint(0.0, 0.0, 0.0), allUsed, -1, false},
                     {"no flags", QVRMathPoint(0.0, 0.0, 0.0), nullptr, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = 99;
    EXPECT_EQ(Access::NearestFreePoint(*m_operator, c.point, 4, points, c.used, index), c.within);
    EXPECT_EQ(index, c.index);
  }
}

// Refused input: the run fails and leaves nothing behind.
TEST(QVRTqmExtrapoleLargestBorderInput, BadInputIsRefused) {
  QVRGeoFactory factory;
  QVRFyrPolygon* closed = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  QVRFyrPolygon* patch = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(4));
  QVRRawCollint open, unknown;
  for (int v : {1, 2, 3}) open.Append(v);
  for (int v : {1, 2, 999, 1}) unknown.Append(v);
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
    QVRRawCollint* border;
  } cases[] = {{"no polygon", &factory, nullptr, nullptr},
               {"no factory", nullptr, patch, nullptr},
               {"no border", &factory, closed, nullptr},
               {"open border list", &factory, patch, &open},
               {"unknown vertex", &factory, patch, &unknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int live = factory.GetLiveCount();
    {
      QVRTqmExtrapoleLargestBorderAndFillHolesPolygon op(c.factory, c.polygon);
      if (c.border) op.SetBorder(*c.border);
      EXPECT_EQ(op.Run(), 1);
      EXPECT_EQ(op.GetResult(), nullptr);
    }
    EXPECT_EQ(factory.GetLiveCount(), live);
  }
  factory.Remove(closed);
  factory.Remove(patch);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

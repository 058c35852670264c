#include <gtest/gtest.h>

#include "QVRTqmComputeAutoConstraints.h"
#include "QVRTqmFieldTestCase.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrSetOfScans.h"
#include "QVRMathConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

static_assert(!std::is_copy_constructible_v<QVRTqmComputeAutoConstraints> &&
                  !std::is_copy_assignable_v<QVRTqmComputeAutoConstraints>,
              "the operator owns its arrays: copies would share them");

namespace {

// A disc of radius `rings` around point 1: circles k = 1..rings of `sectors` points each.
QVRTestMesh Disc(int sectors, int rings) {
  QVRTestMesh m{"disc", {{0, 0, 0}}, {}};
  for (int k = 1; k <= rings; ++k)
    for (int i = 0; i < sectors; ++i) {
      const double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(k * std::cos(a), k * std::sin(a), 0.0);
    }
  for (int i = 0; i < sectors; ++i) m.triangles.push_back({1, 2 + i, 2 + (i + 1) % sectors});
  for (int k = 1; k < rings; ++k) {
    const int first = 2 + (k - 1) * sectors;
    for (int i = 0; i < sectors; ++i) {
      const int a = first + i, b = first + (i + 1) % sectors, c = b + sectors, d = a + sectors;
      m.triangles.push_back({a, d, c});
      m.triangles.push_back({a, c, b});
    }
  }
  return m;
}

// The automatic constraints of a run, released when the holder goes.
struct AutoConstraints {
  ~AutoConstraints() {
    for (QVRTqmP2QConstraint* c : list.Vector()) c->Release();
  }
  QVRListPtrQVRTqmP2QConstraint list;
};

int BorderCount(QVRFyrPolygon* polygon) {
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  if (!borders) return 0;
  const int n = borders->GetNbScans();
  polygon->GetFactory()->Remove(borders);
  return n;
}

}  // namespace

TEST(QVRTqmComputeAutoConstraintsTest, DiscWithoutConstraintsGetsALowAndAHighConstraint) {
  QVRTqmFieldCase c(Disc(24, 4));
  QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
  ASSERT_EQ(op.Run(), 0);
  AutoConstraints found;
  ASSERT_GE(op.GetAutoConstraints(found.list), 2);
  // The centre, with four times the mean valence, is held first; the field then restarts from
  // its highest border vertex, which becomes the one zero-valued constraint.
  int zero = 0;
  QVRMathPoint low;
  for (QVRTqmP2QConstraint* k : found.list.Vector()) {
    ASSERT_EQ(k->GetNbVertices(), 1);
    const QVRRawCollint* v = nullptr;
    k->GetVerticesNum(v);
    if (k->GetValue() == 0.0) {
      ++zero;
      low = c.Position((*v)[1]);
    }
  }
  ASSERT_EQ(zero, 1);
  EXPECT_NEAR(std::hypot(low.x(), low.y()), 4.0, 1e-12) << "held on the border";
  for (QVRTqmP2QConstraint* k : found.list.Vector()) {
    if (k->GetValue() == 0.0) continue;
    const QVRRawCollint* v = nullptr;
    k->GetVerticesNum(v);
    const QVRMathPoint high = c.Position((*v)[1]);
    EXPECT_GT(k->GetValue(), 0.0);
    EXPECT_LT(high.x() * low.x() + high.y() * low.y(), 0.0) << "a peak on the far side";
  }
}

TEST(QVRTqmComputeAutoConstraintsTest, GivenConstraintsMustShareTheirValue) {
  struct Case {
    const char* name;
    bool leadingNull;
    double first;
    double second;
    int expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"equal values", false, 2.0, 2.0, 0},
      {"1.0 and 2.0", false, 1.0, 2.0, 1},
      {"NaN", false, 2.0, nan, 1},
      {"a null first entry stands for 1.0", true, 1.0, 1.0, 0},
      {"a null first entry against 2.0", true, 2.0, 2.0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase c(QVRTestSurfaces::Sphere(8, 6, 1.0));
    if (k.leadingNull) c.AddNullEntry();
    c.AddConstraint({1}, k.first);
    c.AddConstraint({42}, k.second);
    QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
    op.SetP2QConstraints(c.Constraints());
    QVRTestDebugCapture debug;
    EXPECT_EQ(op.Run(), k.expected);
  }
}

TEST(QVRTqmComputeAutoConstraintsTest, ConstrainedExtremumAndSaddlesGiveNoConstraint) {
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(12, 8, 1.0);
  const int south = static_cast<int>(sphere.points.size());
  QVRTqmFieldCase c(sphere);
  c.AddConstraint({1}, 0.0);
  QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
  op.SetP2QConstraints(c.Constraints());
  QVRTestDebugCapture debug;
  ASSERT_EQ(op.Run(), 0);
  AutoConstraints found;
  // The held pole is a minimum but already constrained: only the far pole comes out.
  ASSERT_EQ(op.GetAutoConstraints(found.list), 1);
  const QVRRawCollint* v = nullptr;
  ASSERT_EQ(found.list[1]->GetVerticesNum(v), 1);
  EXPECT_EQ((*v)[1], south);
  EXPECT_GT(found.list[1]->GetValue(), 0.0);
  EXPECT_EQ(found.list[1]->AddRef(), 3) << "one reference for the list, one kept by the operator";
  found.list[1]->Release();
}

// A lumpy closed surface with scan noise of a fixed amplitude (0.4 % of its radius), coarse and
// fine: the field's source is its curvature, which the noise outweighs on the fine one.
QVRTestMesh NoisyLumpySphere(int sectors, int stacks) {
  QVRTestMesh m = QVRTestSurfaces::Sphere(sectors, stacks, 1.0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.004, 0.004);
  for (QVRMathPoint& p : m.points) {
    const double a = std::atan2(p.y(), p.x()), b = std::asin(std::clamp(p.z(), -1.0, 1.0));
    const double r = 1.0 + 0.22 * std::sin(2.0 * a) * std::cos(b) + 0.15 * std::sin(3.0 * b) + jitter(random);
    p = QVRMathPoint(p.x() * r, p.y() * r, p.z() * r);
  }
  return m;
}

// Noise gives extrema a few triangles apart, which would all be held: the constraints of the fine
// surface stay as few as those of the coarse one.
TEST(QVRTqmComputeAutoConstraintsTest, NoiseOnAFineClosedSurfaceGivesNoMoreConstraints) {
  struct Density {
    int sectors, stacks;
  };
  for (const Density d : {Density{32, 16}, Density{160, 80}}) {
    SCOPED_TRACE(std::to_string(d.sectors) + " x " + std::to_string(d.stacks));
    QVRTqmFieldCase c(NoisyLumpySphere(d.sectors, d.stacks));
    QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
    QVRTestDebugCapture debug;
    ASSERT_EQ(op.Run(), 0);
    AutoConstraints found;
    const int count = op.GetAutoConstraints(found.list);
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 6);
  }
}

TEST(QVRTqmComputeAutoConstraintsTest, BorderCarryingAConstraintStaysOpen) {
  QVRTqmFieldCase c(QVRTestSurfaces::SquareWithHole(4, 1, 2));
  // Vertex (1, 1) is on the hole.
  c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 1.0 && p.y() == 1.0; }), 0.0);
  const int triangles = c.Polygon()->GetNbTriangles(false);
  {
    QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
    op.SetP2QConstraints(c.Constraints());
    QVRTestDebugCapture debug;
    op.Run();
    // Only the outer border was closed, by a fan on its 16 vertices.
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + 16);
    EXPECT_EQ(BorderCount(c.Polygon()), 1);
  }
  EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles);
  EXPECT_EQ(BorderCount(c.Polygon()), 2);
}

TEST(QVRTqmComputeAutoConstraintsTest, DestructionRemovesTheFillsAndKeepsTheSplits) {
  QVRTqmFieldCase c(QVRTestSurfaces::SquareWithHole(4, 1, 2));
  // Two outer neighbours of different values: their edge is split, and the run then fails.
  c.AddConstraint({1}, 0.0);
  c.AddConstraint({2}, 1.0);
  const int triangles = c.Polygon()->GetNbTriangles(false), vertices = c.Polygon()->GetNbVertices();
  {
    QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
    op.SetP2QConstraints(c.Constraints());
    QVRTestDebugCapture debug;
    EXPECT_EQ(op.Run(), 1);
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + 1 + 8) << "one split, the hole's fan";
    EXPECT_FALSE(c.Polygon()->IsInSession());
  }
  EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + 1);
  EXPECT_EQ(c.Polygon()->GetNbVertices(), vertices + 1);
}

TEST(QVRTqmComputeAutoConstraintsTest, FailedChoiceOfAVertexToHoldFailsTheRun) {
  // A single triangle: the axis probes choose a pair of its corners, whose Dirichlet solve has
  // one unknown only.
  QVRTqmFieldCase c(QVRTestMeshes::Triangle());
  QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
  QVRTestDebugCapture debug;
  EXPECT_NE(op.Run(), 0);
  AutoConstraints found;
  EXPECT_EQ(op.GetAutoConstraints(found.list), 0);
}

TEST(QVRTqmComputeAutoConstraintsTest, BadInput) {
  QVRTqmFieldCase c(QVRTestMeshes::Grid(2));
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
  };
  const Case cases[] = {{"no factory", nullptr, c.Polygon()}, {"no polygon", c.Factory(), nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmComputeAutoConstraints op(k.factory, k.polygon);
    EXPECT_EQ(op.Run(), 1);
    AutoConstraints found;
    EXPECT_EQ(op.GetAutoConstraints(found.list), 0);
  }
}

TEST(QVRTqmComputeAutoConstraintsTest, CotangentWeightsOfTheOperator) {
  QVRTqmFieldCase c(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  QVRTqmComputeAutoConstraints op(c.Factory(), c.Polygon());
  // Diagonal 1-3 faces two right angles; side 1-2 one angle of 45 degrees.
  EXPECT_NEAR(op.GetWeightOnEdge(1, 3, 0), 0.0, 1e-12);
  EXPECT_NEAR(op.GetWeightOnEdge(1, 2, 0), 1.0, 1e-12);
  EXPECT_NEAR(op.GetCotWeightFormula(1, 2), 0.5, 1e-12);
  EXPECT_NEAR(op.GetWeightOnEdge(1, 2, 1), 1.0 / std::tan(QVRPI / 8.0), 1e-12);
  int triangle[3] = {1, 2, 3};
  double angle = 0.0;
  EXPECT_EQ(op.GetOppositeAngle(1, 2, triangle, angle), 1);
  EXPECT_NEAR(angle, QVRPI / 4.0, 1e-12);
  EXPECT_EQ(op.GetOppositeAngle(1, 4, triangle, angle), 0);
  EXPECT_EQ(op.GetOppositeVertex(1, 3, 2), 4);
  EXPECT_EQ(op.GetOppositeVertex(2, 4, 2), 0);
  EXPECT_EQ(op.RunSkyLine_AutoClose(), 0);
}

#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

QVRMathPoint (*const Position)(QVRFyrPolygon*, int) = &Access::Position;

// An affine map of the plane z = 0 into space: (u, v) -> O + u A + v B.
struct Affine {
  QVRMathPoint origin;
  QVRMathVector a, b;
  QVRMathPoint operator()(double u, double v) const { return origin + a * u + b * v; }
  QVRMathVector Normal() const {
    QVRMathVector n = a.Cross(b);
    n.Normalize();
    return n;
  }
  // Plane coordinates of a point of the image plane.
  void Inverse(const QVRMathPoint& p, double& u, double& v) const {
    const QVRMathVector d = p - origin;
    const double aa = a.Dot(a), ab = a.Dot(b), bb = b.Dot(b);
    const double da = d.Dot(a), db = d.Dot(b);
    const double det = aa * bb - ab * ab;
    u = (da * bb - db * ab) / det;
    v = (db * aa - da * ab) / det;
  }
};

// The extended 2D patch: an n x n grid of unit squares whose squares [lo, hi]^2 are the patch.
// Its first vertices and triangles are the patch's, numbered as in the 3D patch.
struct ExtendedGrid {
  QVRTestMesh flat;   // the extended 2D patch
  QVRTestMesh patch;  // the 3D patch
  QVRRawCollint patchBorder;
};

// With `gap`, a point of no triangle follows the patch points: the extended patch's numbers then
// differ from the lifted polygon's, which are dense.
ExtendedGrid MakeExtendedGrid(int n, int lo, int hi, const std::function<QVRMathPoint(double, double)>& map,
                              bool gap = false) {
  ExtendedGrid g;
  std::vector<int> number((n + 1) * (n + 1), 0);
  auto index = [&](int i, int j) { return j * (n + 1) + i; };
  auto inPatch = [&](int i, int j) { return i >= lo && i <= hi && j >= lo && j <= hi; };
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && gap) g.flat.points.push_back(QVRMathPoint(-10.0, -10.0, 0.0));
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        if (inPatch(i, j) != (pass == 0)) continue;
        g.flat.points.push_back(QVRMathPoint(i, j, 0.0));
        number[index(i, j)] = static_cast<int>(g.flat.points.size());
        if (pass == 0) g.patch.points.push_back(map(i, j));
      }
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const bool patchSquare = i >= lo && i < hi && j >= lo && j < hi;
        if (patchSquare != (pass == 0)) continue;
        const int a = number[index(i, j)], b = number[index(i + 1, j)], c = number[index(i + 1, j + 1)],
                  d = number[index(i, j + 1)];
        g.flat.triangles.push_back({a, b, c});
        g.flat.triangles.push_back({a, c, d});
        if (pass == 0) g.patch.triangles.push_back({a, b, c}), g.patch.triangles.push_back({a, c, d});
      }
  for (int i = lo; i < hi; ++i) g.patchBorder.Append(number[index(i, lo)]);
  for (int j = lo; j < hi; ++j) g.patchBorder.Append(number[index(hi, j)]);
  for (int i = hi; i > lo; --i) g.patchBorder.Append(number[index(i, hi)]);
  for (int j = hi; j > lo; --j) g.patchBorder.Append(number[index(lo, j)]);
  g.patchBorder.Append(g.patchBorder[1]);
  return g;
}

class QVRTqmExtrapoleMeshLiftingTest : public testing::Test {
protected:
  static constexpr int kN = 8, kLo = 3, kHi = 5;
  void SetUp() override {
    m_input = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Triangle());
    m_operator = std::make_unique<QVRTqmExtrapoleMesh>(&m_factory, m_input);
  }
  // Sets the working polygons of the operator as a flattening leaves them.
  void Prepare(const ExtendedGrid& g) {
    Access::State& r = Access::Results(*m_operator);
    r.polygon = QVRTestMeshes::ToPolygon(m_factory, g.patch);  // owned by the operator
    m_flat = QVRTestMeshes::ToPolygon(m_factory, g.flat);
    r.polygon1 = m_flat;
    r.initialBoundary = g.patchBorder;
    const double corners[4][2] = {{0, 0}, {kN, 0}, {0, kN}, {kN, kN}};
    for (int k = 0; k < 4; ++k) r.domainCorners[k] = QVRMathPoint(corners[k][0], corners[k][1], 0.0);
  }
  void TearDown() override {
    // The extrapolated polygon stays with the factory: the caller removes it.
    QVRFyrPolygon* result = m_operator ? m_operator->GetExtrapolatePolygon() : nullptr;
    m_operator.reset();
    for (QVRFyrPolygon* p : {result, m_flat, m_input})
      if (p) m_factory.Remove(p);
    m_flat = nullptr;
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_input = nullptr;
  QVRFyrPolygon* m_flat = nullptr;
  std::unique_ptr<QVRTqmExtrapoleMesh> m_operator;
};

// An affine image of a planar patch is extended within the same image plane, patch vertices kept,
// every new vertex the image of a point of the larger domain, the new border outside the patch
// everywhere, and the two constraints on the sides u = umin (-1) and u = umax (+1).
TEST_F(QVRTqmExtrapoleMeshLiftingTest, AffinePatchExtendsIntoItsImagePlane) {
  struct Case {
    Affine map;
    bool gap;
  } const cases[] = {
      {{QVRMathPoint(0.0, 0.0, 0.0), QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 1.0, 0.0)}, false},
      {{QVRMathPoint(3.0, -1.0, 2.0), QVRMathVector(0.8, 0.6, 0.0), QVRMathVector(-0.3, 0.4, 1.2)}, false},
      {{QVRMathPoint(-5.0, 7.0, 1.0), QVRMathVector(0.0, 0.0, 2.0), QVRMathVector(1.5, 0.5, 0.3)}, false},
      {{QVRMathPoint(3.0, -1.0, 2.0), QVRMathVector(0.8, 0.6, 0.0), QVRMathVector(-0.3, 0.4, 1.2)}, true},
  };
  // The plane coordinates of the lifted vertices under the identity map (the first case): every
  // other map without a numbering gap gives their images, to rounding.
  std::map<int, QVRMathPoint> planar;
  for (const Case& c : cases) {
    const Affine& map = c.map;
    SCOPED_TRACE(testing::Message() << "origin " << map.origin.x() << (c.gap ? ", numbering gap" : ""));
    const ExtendedGrid g = MakeExtendedGrid(kN, kLo, kHi, map, c.gap);
    Prepare(g);
    QVRTestDebugCapture capture;
    ASSERT_EQ(Access::Lift(*m_operator), 0) << capture.Text();
    EXPECT_FALSE(capture.Contains("Vertex non calcule"));
    QVRFyrPolygon* result = m_operator ? m_operator->GetExtrapolatePolygon() : nullptr;
    ASSERT_NE(result, nullptr);
    const int patchVertices = static_cast<int>(g.patch.points.size());
    for (int v = 1; v <= patchVertices; ++v)
      EXPECT_NEAR((Position(result, v) - g.patch.points[v - 1]).Norm(), 0.0, 1e-12) << "patch vertex " << v;
    // The outer ring is cut: every square but those touching the domain border is left.
    EXPECT_EQ(result->GetNbTriangles(false), 2 * (kN - 2) * (kN - 2));
    std::set<int> used;
    for (int t = 1; t <= result->GetNbTriangles(true); ++t) {
      int c[3];
      if (result->GetTriangle(t, c)) used.insert({c[0], c[1], c[2]});
    }
    for (int v : used) {
      const QVRMathPoint p = Position(result, v);
      EXPECT_NEAR((p - map.origin).Dot(map.Normal()), 0.0, 1e-9) << "vertex " << v << " in the image plane";
      double u = 0.0, w = 0.0;
      map.Inverse(p, u, w);
      EXPECT_TRUE(u > -1e-9 && u < kN + 1e-9 && w > -1e-9 && w < kN + 1e-9) << "vertex " << v;
      if (&c == &cases[0]) {
        planar[v] = QVRMathPoint(u, w, 0.0);
      } else if (!c.gap && planar.count(v)) {
        EXPECT_NEAR(p.DistanceTo(map(planar[v][0], planar[v][1])), 0.0, 1e-9) << "vertex " << v << ": image of its planar lift";
      }
    }
    if (!c.gap) {
      EXPECT_EQ(planar.size(), used.size());
    }
    // The new border lies outside the patch everywhere.
    QVRRawCollint border;
    ASSERT_EQ(ComputeLargestBorder_(&m_factory, result, border), 0);
    for (int i = 1; i <= border.Size(); ++i) {
      double u = 0.0, w = 0.0;
      map.Inverse(Position(result, border[i]), u, w);
      EXPECT_TRUE(u < kLo - 0.5 || u > kHi + 0.5 || w < kLo - 0.5 || w > kHi + 0.5) << "border vertex " << border[i];
    }
    QVRListPtrQVRTqmP2QConstraint constraints;
    QVRFyrPolygon* area = m_operator->GetExtrapolateArea(constraints);
    ASSERT_EQ(constraints.Size(), 2);
    for (int k = 1; k <= 2; ++k) {
      QVRTqmP2QConstraint* constraint = constraints[k];
      EXPECT_EQ(constraint->GetValue(), k == 1 ? -1.0 : 1.0);
      const QVRRawCollint* vertices = nullptr;
      ASSERT_GE(constraint->GetVerticesNum(vertices), 2);
      std::set<int> distinct;
      for (int i = 1; i <= vertices->Size(); ++i) {
        distinct.insert((*vertices)[i]);
        double u = 0.0, w = 0.0;
        map.Inverse(Position(result, (*vertices)[i]), u, w);
        EXPECT_TRUE(k == 1 ? u < kLo : u > kHi) << "constraint " << k << " vertex " << (*vertices)[i];
        EXPECT_GT(border.Locate((*vertices)[i]), 0) << "constraint " << k << " vertex " << (*vertices)[i] << " on the border";
      }
      EXPECT_EQ(static_cast<int>(distinct.size()), vertices->Size()) << "no vertex twice";
      constraint->Release();
    }
    EXPECT_EQ(area, nullptr) << "not computed by this getter";
    TearDown();  // a fresh operator for the next map
    SetUp();
  }
}

// A patch that is a curved image of its 2D patch is extended along that image, where the affine
// maps of its border triangles alone would carry on their tangent planes, parting from it with the
// square of the distance. The tolerance is the patch's discretisation error: the largest gap
// between the surface and the midpoint of a patch edge.
TEST_F(QVRTqmExtrapoleMeshLiftingTest, CurvedPatchExtendsAlongItsImage) {
  // The patch's quadric parts from the cylinder with the fourth power of the angle from the patch
  // centre, 3 / kRadius at the new border: a wide radius keeps that gap well inside the patch's.
  constexpr double kRadius = 16.0, kSaddle = 4.0, kMid = 0.5 * (kLo + kHi);
  const QVRTestSurfaces::MappedSurface cases[] = {
      {"cylinder",
       [](double u, double v) {
         return QVRMathPoint(kRadius * std::cos((u - kMid) / kRadius), kRadius * std::sin((u - kMid) / kRadius), v);
       },
       [](const QVRMathPoint& p) { return std::fabs(std::hypot(p[0], p[1]) - kRadius); }},
      {"saddle",
       [](double u, double v) {
         return QVRMathPoint(u, v, ((u - kMid) * (u - kMid) - (v - kMid) * (v - kMid)) / (2.0 * kSaddle));
       },
       [](const QVRMathPoint& p) {
         return std::fabs(p[2] - ((p[0] - kMid) * (p[0] - kMid) - (p[1] - kMid) * (p[1] - kMid)) / (2.0 * kSaddle));
       }},
  };
  for (const QVRTestSurfaces::MappedSurface& c : cases) {
    SCOPED_TRACE(c.name);
    const ExtendedGrid g = MakeExtendedGrid(kN, kLo, kHi, c.map);
    const double discretisation = QVRTestSurfaces::MidpointGap(g.patch, c);
    Prepare(g);
    ASSERT_EQ(Access::Lift(*m_operator), 0);
    QVRFyrPolygon* result = m_operator->GetExtrapolatePolygon();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetNbTriangles(false), 2 * (kN - 2) * (kN - 2));
    double worst = 0.0;
    for (int t = 1; t <= result->GetNbTriangles(true); ++t) {
      int corners[3];
      if (result->GetTriangle(t, corners))
        for (int v : corners) worst = std::max(worst, c.gap(Position(result, v)));
    }
    EXPECT_LT(worst, discretisation);
    TearDown();  // a fresh operator for the next surface
    SetUp();
  }
}

// The extension alone is made once: the triangles beyond the patch's, handed to the caller.
TEST_F(QVRTqmExtrapoleMeshLiftingTest, ExtrapolatedAreaHoldsTheNewTriangles) {
  const Affine identity{QVRMathPoint(0.0, 0.0, 0.0), QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 1.0, 0.0)};
  const ExtendedGrid g = MakeExtendedGrid(kN, kLo, kHi, identity);
  Prepare(g);
  ASSERT_EQ(Access::Lift(*m_operator), 0);
  QVRFyrPolygon* area = m_operator->GetExtrapolateArea();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(m_operator->GetExtrapolateArea(), area) << "the second call computes nothing";
  const int patchTriangles = static_cast<int>(g.patch.triangles.size());
  EXPECT_EQ(area->GetNbTriangles(false), 2 * (kN - 2) * (kN - 2) - patchTriangles);
  QVRFyrPolygon* result = m_operator->GetExtrapolatePolygon();
  m_operator.reset();
  EXPECT_TRUE(m_factory.Owns(area)) << "the caller owns it";
  m_factory.Remove(area);
  m_factory.Remove(result);
}

// A constraint corner that cannot be located leaves no constraint and fails the lifting.
TEST_F(QVRTqmExtrapoleMeshLiftingTest, UnlocatedCornerGivesNoConstraints) {
  const Affine identity{QVRMathPoint(0.0, 0.0, 0.0), QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 1.0, 0.0)};
  Prepare(MakeExtendedGrid(kN, kLo, kHi, identity));
  Access::Results(*m_operator).domainCorners[2] = QVRMathPoint(std::nan(""), 0.0, 0.0);
  EXPECT_EQ(Access::Lift(*m_operator), 1);
  QVRListPtrQVRTqmP2QConstraint constraints;
  m_operator->GetExtrapolateArea(constraints);
  EXPECT_LE(constraints.Size(), 1);
  for (int k = 1; k <= constraints.Size(); ++k) constraints[k]->Release();
  EXPECT_NE(m_operator->GetExtrapolatePolygon(), nullptr) << "the lifted polygon is kept";
}

TEST_F(QVRTqmExtrapoleMeshLiftingTest, MissingPolygonsFail) {
  EXPECT_EQ(Access::Lift(*m_operator), 1);
  EXPECT_EQ(m_operator->GetExtrapolatePolygon(), nullptr);
}

}  // namespace

#include "QVRTqmMatchBordersImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestHoleMeshes.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmMesh2QuadTestCase.h"

namespace {

// Distance of a point of z = 0 to the border of the square [0, 4]^2.
double ToSquareBorder(const QVRMathPoint& p) {
  return std::min({std::fabs(p[0]), std::fabs(p[0] - 4.0), std::fabs(p[1]), std::fabs(p[1] - 4.0)});
}

class QVRTqmMatchBordersImpTest : public ::testing::Test {
protected:
  ~QVRTqmMatchBordersImpTest() override { m_base->Release(); }
  QVRGeoFactory m_factory;
  QVRDylMesh* m_base = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(4, 4));
};

TEST_F(QVRTqmMatchBordersImpTest, BorderVerticesLandOnTheInputHole) {
  // The grid's border pushed out by 0.1 on its right side; the input is the exact square.
  QVRListPtrQVRDylVertex* vertices = nullptr;
  m_base->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector())
    if (v->GetPoint()[0] == 4.0) v->SetPoint(QVRMathPoint(4.1, v->GetPoint()[1], 0.0));
  QVRTqmTestPolyMeshRef square(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(8, 8, 4.0, 4.0)));
  QVRTqmMatchBordersImp matcher(&m_factory, nullptr, m_base, square.mesh);
  QVRListValQVRMathPoint fixed;
  matcher.SetFixedPoints(fixed);
  ASSERT_EQ(matcher.Run(), 0);
  QVRDylMesh* result = matcher.GetResult();
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result, m_base);
  QVRListPtrQVRDylVertex* moved = nullptr;
  result->GetVertices(moved);
  int onBorder = 0;
  for (QVRDylVertex* v : moved->Vector()) {
    if (v->IsInner()) continue;
    EXPECT_LT(ToSquareBorder(v->GetPoint()), 1e-9);
    ++onBorder;
  }
  EXPECT_EQ(onBorder, 16);
  // The base mesh is not changed.
  int pushed = 0;
  for (QVRDylVertex* v : vertices->Vector()) pushed += v->GetPoint()[0] == 4.1;
  EXPECT_EQ(pushed, 5);
  result->Release();
}

TEST_F(QVRTqmMatchBordersImpTest, NothingToMatch) {
  QVRTqmTestPolyMeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0)));
  QVRTqmTestPolyMeshRef annulus(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Annulus(16, 2, 1.0, 2.0)));
  // A closed input: nothing to match, no copy.
  QVRTqmMatchBordersImp closed(&m_factory, nullptr, m_base, sphere.mesh);
  EXPECT_EQ(closed.Run(), 0);
  EXPECT_EQ(closed.GetResult(), nullptr);
  // Two input holes against one: an unchanged copy.
  QVRTqmMatchBordersImp other(&m_factory, nullptr, m_base, annulus.mesh);
  EXPECT_EQ(other.Run(), 0);
  ASSERT_NE(other.GetResult(), nullptr);
  QVRListPtrQVRDylVertex* before = nullptr;
  QVRListPtrQVRDylVertex* after = nullptr;
  m_base->GetVertices(before);
  other.GetResult()->GetVertices(after);
  ASSERT_EQ(before->Size(), after->Size());
  for (int i = 1; i <= before->Size(); ++i) EXPECT_EQ((*before)[i]->GetPoint().DistanceTo((*after)[i]->GetPoint()), 0.0);
  other.GetResult()->Release();
  // Missing pieces.
  QVRTqmMatchBordersImp noFactory(nullptr, nullptr, m_base, annulus.mesh);
  EXPECT_EQ(noFactory.Run(), 1);
  QVRTqmMatchBordersImp noMesh(&m_factory, nullptr, nullptr, annulus.mesh);
  EXPECT_EQ(noMesh.Run(), 1);
  EXPECT_EQ(noMesh.GetResult(), nullptr);
}

// Distance of a point of z = 0 to the border of the square of centre (4, 4) and half side r.
double ToCentredSquare(const QVRMathPoint& p, double r) {
  const double x = std::fabs(p[0] - 4.0), y = std::fabs(p[1] - 4.0);
  return x <= r && y <= r ? std::min(r - x, r - y) : std::hypot(std::max(x - r, 0.0), std::max(y - r, 0.0));
}

TEST_F(QVRTqmMatchBordersImpTest, EachResultBorderGoesToOneInputHole) {
  // The input: [0, 8]^2 with the hole [3, 5]^2. The result has the same hole, but its outer
  // border lies 2.5 times farther from the centre, so that its inner border is the nearest to
  // both input holes: it must still be matched with one of them only.
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::SquareWithHole(8, 3, 2)));
  QVRTestFaceMesh grid = QVRTestHoleMeshes::Without(QVRTestBaseMeshes::QuadGrid(8, 8), [](const QVRMathPoint& c) {
    return ToCentredSquare(c, 1.0) == 0.0 || (std::fabs(c[0] - 4.0) < 1.0 && std::fabs(c[1] - 4.0) < 1.0);
  });
  for (QVRMathPoint& p : grid.points)
    if (ToCentredSquare(p, 4.0) == 0.0) p = QVRMathPoint(4.0 + 2.5 * (p[0] - 4.0), 4.0 + 2.5 * (p[1] - 4.0), 0.0);
  QVRDylMesh* base = QVRTestBaseMeshes::ToBaseMesh(grid);
  QVRTqmMatchBordersImp matcher(&m_factory, nullptr, base, input.mesh);
  ASSERT_EQ(matcher.Run(), 0);
  ASSERT_NE(matcher.GetResult(), nullptr);
  QVRListPtrQVRDylVertex* before = nullptr;
  QVRListPtrQVRDylVertex* after = nullptr;
  base->GetVertices(before);
  matcher.GetResult()->GetVertices(after);
  ASSERT_EQ(before->Size(), after->Size());
  int inner = 0, outer = 0;
  for (int i = 1; i <= before->Size(); ++i) {
    const QVRMathPoint p = (*before)[i]->GetPoint(), q = (*after)[i]->GetPoint();
    if (ToCentredSquare(p, 1.0) < 1e-9) {
      ++inner;
      EXPECT_LT(ToCentredSquare(q, 1.0), 1e-9) << i;
    }
    outer += ToCentredSquare(p, 10.0) < 1e-9 && ToCentredSquare(q, 4.0) < 1e-9;
  }
  EXPECT_EQ(inner, 8);
  EXPECT_GT(outer, 0);
  matcher.GetResult()->Release();
  base->Release();
}

}  // namespace

#include "QVRTqmMatchBordersImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRTestBaseMeshes.h"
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

}  // namespace

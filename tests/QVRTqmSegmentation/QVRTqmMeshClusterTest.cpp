/*
 * Checks clusters of curvature pairs and the elements they group. A cluster refers to elements
 * that live on the test's stack, while each element points back to its containing cluster, so
 * Append and Remove must keep both sides in step. Centroid, radius, distance and containment
 * follow from the sums and bounds of the current elements. The element tests cover the edge lists
 * and flags that an element carries for itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "QVRTqmMeshCluster.h"
#include "QVRTqmMeshClusterElement.h"

namespace {

TEST(QVRTqmMeshClusterTest, SumsBoundsAndCentroidFollowTheElements) {
  QVRTqmMeshClusterElement a(1, 1.0, 2.0), b(2, 3.0, -2.0);
  QVRTqmMeshCluster cluster;
  cluster.Append(&a);
  cluster.Append(&b);
  // A null element is ignored, so the size stays 2. The cast picks the element overload over the
  // one that takes a cluster.
  cluster.Append(static_cast<QVRTqmMeshClusterElement*>(nullptr));
  EXPECT_EQ(cluster.GetSize(), 2);
  EXPECT_EQ(a.GetContainingCluster(), &cluster);
  double c[2];
  cluster.GetCentroid(c);
  // The means are (1 + 3) / 2 = 2 and (2 - 2) / 2 = 0.
  EXPECT_DOUBLE_EQ(c[0], 2.0);
  EXPECT_DOUBLE_EQ(c[1], 0.0);
  // The radius is half the diagonal of the bounds, here 2 wide and 4 high, about 2.236.
  EXPECT_DOUBLE_EQ(cluster.GetClusterRadius(), 0.5 * std::sqrt(4.0 + 16.0));
  // The distance adds the absolute differences to the centroid: |1 - 2| + |2 - 0| = 3. A null
  // element gives -1, which no such sum can reach.
  EXPECT_DOUBLE_EQ(cluster.GetDistance(&a), 1.0 + 2.0);
  EXPECT_DOUBLE_EQ(cluster.GetDistance(static_cast<const QVRTqmMeshClusterElement*>(nullptr)), -1.0);

  cluster.Remove(&b);
  EXPECT_EQ(b.GetContainingCluster(), nullptr);
  cluster.GetCentroid(c[0], c[1]);
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  // Removal has to shrink the bounds again; with a single element left they collapse to a point.
  EXPECT_DOUBLE_EQ(cluster.GetClusterRadius(), 0.0);
  cluster.Remove(&a);
  cluster.GetCentroid(c);
  // An empty cluster answers 0 instead of dividing by its size.
  EXPECT_DOUBLE_EQ(c[0], 0.0);
  EXPECT_DOUBLE_EQ(c[1], 0.0);
  // Bounds back to 1e9 / -1e9.
  EXPECT_DOUBLE_EQ(cluster.GetClusterRadius(), 0.5 * std::sqrt(2.0) * 2e9);
}

TEST(QVRTqmMeshClusterTest, RemovingAnElementOfAnotherClusterChangesNothing) {
  QVRTqmMeshClusterElement a(1, 1.0, 1.0), b(2, 5.0, 5.0);
  QVRTqmMeshCluster first, second;
  first.Append(&a);
  second.Append(&b);
  first.Remove(&b);
  EXPECT_EQ(b.GetContainingCluster(), &second);
  EXPECT_EQ(first.GetSize(), 1);
}

TEST(QVRTqmMeshClusterTest, AppendingAClusterMovesItsElements) {
  QVRTqmMeshClusterElement a(1, 0.0, 0.0), b(2, 4.0, 4.0), c(3, 2.0, 8.0);
  QVRTqmMeshCluster first, second;
  first.Append(&a);
  second.Append(&b);
  second.Append(&c);
  EXPECT_EQ(first.Append(static_cast<QVRTqmMeshCluster*>(nullptr)), -666);
  EXPECT_EQ(first.Append(&second), 0);
  EXPECT_EQ(second.GetSize(), 0);
  EXPECT_EQ(first.GetSize(), 3);
  EXPECT_EQ(c.GetContainingCluster(), &first);
  double k1 = 0.0, k2 = 0.0;
  first.GetCentroid(k1, k2);
  // (0 + 4 + 2) / 3 = 2 and (0 + 4 + 8) / 3 = 4.
  EXPECT_DOUBLE_EQ(k1, 2.0);
  EXPECT_DOUBLE_EQ(k2, 4.0);
  // Overwrites the elements' own values with the centroid: b held (4, 4) and reads (2, 4)
  // afterwards.
  EXPECT_EQ(first.UpdateCurvatureValuesOfElements(), QVRDylDiag_OK);
  b.GetData(k1, k2);
  EXPECT_DOUBLE_EQ(k1, 2.0);
  EXPECT_DOUBLE_EQ(k2, 4.0);
}

TEST(QVRTqmMeshClusterTest, ContainmentOfBounds) {
  QVRTqmMeshClusterElement a(1, 0.0, 0.0), b(2, 10.0, 10.0), c(3, 2.0, 2.0), d(4, 3.0, 3.0), e(5, 20.0, 0.0);
  QVRTqmMeshCluster wide, narrow, apart, empty;
  wide.Append(&a);
  wide.Append(&b);
  narrow.Append(&c);
  narrow.Append(&d);
  apart.Append(&e);
  struct Case {
    const char* name;
    const QVRTqmMeshCluster* inner;
    const QVRTqmMeshCluster* outer;
    bool contained;
  };
  // Equal bounds count as contained. The empty cluster fits even inside the single point of apart,
  // because its inverted bounds exceed no limit.
  const Case cases[] = {
      {"itself", &wide, &wide, true},        {"nested", &narrow, &wide, true},
      {"wider", &wide, &narrow, false},      {"apart", &apart, &wide, false},
      {"empty inside any", &empty, &apart, true}, {"null", &wide, nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.inner->IsContainedInCluster(k.outer), k.contained);
  }
  // Centroids (5, 5) and (2.5, 2.5) lie 2.5 apart on each axis, 5 in total.
  EXPECT_DOUBLE_EQ(wide.GetDistance(&narrow), (5.0 - 2.5) * 2.0);
}

TEST(QVRTqmMeshClusterElementTest, EdgeListsAndTheirQueries) {
  QVRTqmMeshClusterElement element(5, 0.0, 0.0);
  // Vertex 5 is the lower end of e1 and the upper end of e2, so the lookups below must work from
  // either end.
  QVRTqmMeshEdge e1(5, 6), e2(4, 5), pe(5, 8);
  EXPECT_EQ(element.GetFirstCBE(), nullptr);
  element.AppendCBE(&e1);
  element.AppendCBE(&e2);
  element.AppendPE(&pe);
  EXPECT_EQ(element.HasCBE(), 2);
  EXPECT_EQ(element.HasOpenCBE(), 0);
  EXPECT_EQ(element.GetFirstOpenCBE(), nullptr);
  EXPECT_EQ(element.GetAnotherCBE(&e1), &e2);
  EXPECT_EQ(element.ExistsEdge(4), &e2);
  EXPECT_EQ(element.ExistsEdge(8), nullptr);  // the PE list is not searched
  element.AppendOpenCBE(&pe);
  EXPECT_EQ(element.ExistsEdge(8), &pe);
  EXPECT_TRUE(element.LocateOpenCBE(&pe));

  // The copy has its own lists but refers to the same edges: e1 can be removed from it by address
  // while the source keeps both.
  QVRTqmMeshClusterElement copy(element);
  copy.RemoveCBE(&e1);
  EXPECT_EQ(copy.HasCBE(), 1);
  EXPECT_EQ(element.HasCBE(), 2);
  element.RemoveAllCBE();
  QVRListPtrQVRTqmMeshEdge* list = nullptr;
  EXPECT_EQ(element.GetCBEList(list), 0);
  EXPECT_EQ(list, nullptr);
  element.RemovePE(nullptr);
  EXPECT_EQ(element.GetPEList(list), 1);
}

TEST(QVRTqmMeshClusterElementTest, FlagsAndDirections) {
  QVRTqmMeshClusterElement element;
  EXPECT_EQ(element.GetVertexNum(), -1);
  element.SetFiltered(1);
  element.SetFiltered(0);  // a zero argument leaves the flag
  EXPECT_EQ(element.IsFiltered(), 1);
  element.SetSharp(3);
  // Unlike the filtered flag, the sharp flag is cleared by a zero.
  element.SetSharp(0);
  EXPECT_EQ(element.IsSharp(), 0);
  element.SetOpenVertex();
  EXPECT_EQ(element.IsOpenVertex(), 1);
  const QVRMathVector *first = nullptr, *second = nullptr;
  element.GetCurvatureDirections(first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(element.HasCurvatureDirections(), 0);
  element.SetCurvatureDirections(QVRMathVector(1, 0, 0), QVRMathVector(0, 1, 0));
  element.GetCurvatureDirections(first, second);
  ASSERT_NE(second, nullptr);
  EXPECT_DOUBLE_EQ(second->y(), 1.0);
  EXPECT_EQ(element.HasCurvatureDirections(), 1);
  element.AddCBERef();
  // One reference leaves the element open; the second closes it.
  EXPECT_FALSE(element.IsCBEClosed());
  element.AddCBERef();
  EXPECT_TRUE(element.IsCBEClosed());
}

}  // namespace

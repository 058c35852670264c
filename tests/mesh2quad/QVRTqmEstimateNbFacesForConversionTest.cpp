#include "QVRTqmEstimateNbFacesForConversion.h"
#include "QVRTqmEstimateNbFacesForConversionImp.h"

#include <gtest/gtest.h>

#include <memory>

#include "QVRIPolyMesh.h"
#include "QVRRawColl.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

using Estimate = std::unique_ptr<QVRTqmEstimateNbFacesForConversion>;

struct MeshRef {
  explicit MeshRef(QVRIPolyMesh* m) : mesh(m) {}
  ~MeshRef() {
    if (mesh) mesh->Release();
  }
  QVRIPolyMesh* mesh;
};

/// The two meshes as one, the second moved by `shift` along x.
QVRTestMesh Together(const QVRTestMesh& a, QVRTestMesh b, double shift) {
  QVRTestMesh both = a;
  const int offset = static_cast<int>(a.points.size());
  for (QVRMathPoint p : b.points) both.points.push_back(QVRMathPoint(p.x() + shift, p.y(), p.z()));
  for (auto t : b.triangles) both.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return both;
}

}  // namespace

TEST(QVRTqmEstimateNbFacesForConversionTest, RefusesMissingInputAndReportsNothingBeforeRun) {
  Estimate none(QVRCreateEstimateNbFacesForConversion(nullptr, nullptr));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetNumberOfTotalFaces(), -1);
  EXPECT_EQ(none->Run(), 1);
  QVRTqmEstimateNbFacesForConversionImp noList(nullptr, static_cast<QVRRawCollPV*>(nullptr));
  EXPECT_EQ(noList.Run(), 1);

  MeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(16, 8, 1.0)));
  Estimate estimate(QVRCreateEstimateNbFacesForConversion(nullptr, sphere.mesh));
  EXPECT_EQ(estimate->GetNumberOfTotalFaces(), -1);
  int faces = 0;
  for (int i : {0, 1, 2}) {
    estimate->GetPolymesh(i, faces);
    EXPECT_EQ(faces, -1) << i;
  }
}

// Version 2 on a closed genus-0 mesh: half the triangles (under 8000), no factor; one component
// filling the whole box keeps its count.
TEST(QVRTqmEstimateNbFacesForConversionTest, Version2OnClosedSphereIsHalfTheTriangles) {
  MeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0)));
  const int triangles = sphere.mesh->GetNbTriangles();
  Estimate estimate(QVRCreateEstimateNbFacesForConversion(nullptr, sphere.mesh));
  estimate->setversion(2);
  ASSERT_EQ(estimate->Run(), 0);
  EXPECT_EQ(estimate->GetNbComponents(), 1);
  EXPECT_EQ(estimate->GetNumberOfTotalFaces(), triangles / 2);
}

// Version 1 on a sphere: the smaller of the area count and 5 % of the triangles, raised by the
// size correction, and never under 64.
TEST(QVRTqmEstimateNbFacesForConversionTest, Version1StaysWithinFloorAndShare) {
  MeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(48, 24, 1.0)));
  const int triangles = sphere.mesh->GetNbTriangles();
  Estimate estimate(QVRCreateEstimateNbFacesForConversion(nullptr, sphere.mesh));
  ASSERT_EQ(estimate->Run(), 0);
  const int total = estimate->GetNumberOfTotalFaces();
  EXPECT_GE(total, 64);
  // 5 % of the triangles, at most doubled by the correction.
  EXPECT_LE(total, std::max(64, 2 * (triangles / 20)));
  // The input is only read.
  EXPECT_EQ(sphere.mesh->GetNbTriangles(), triangles);
}

// A component under 5 % of the whole's diagonal is small: it does not divide the shares of the
// others, but is scaled by its own share like them and so gets the floor.
TEST(QVRTqmEstimateNbFacesForConversionTest, SmallComponentsDoNotDivideTheShares) {
  const QVRTestMesh big = QVRTestSurfaces::Sphere(24, 12, 10.0);
  const QVRTestMesh tiny = QVRTestSurfaces::Sphere(24, 12, 0.1);
  MeshRef alone(QVRTestMeshes::ToPolyMesh(big));
  MeshRef both(QVRTestMeshes::ToPolyMesh(Together(big, tiny, 10.5)));

  Estimate one(QVRCreateEstimateNbFacesForConversion(nullptr, alone.mesh));
  Estimate two(QVRCreateEstimateNbFacesForConversion(nullptr, both.mesh));
  one->setversion(2);
  two->setversion(2);
  ASSERT_EQ(one->Run(), 0);
  ASSERT_EQ(two->Run(), 0);
  ASSERT_EQ(two->GetNbComponents(), 2);
  int bigFaces = 0, tinyFaces = 0, aloneFaces = 0;
  one->GetPolymesh(1, aloneFaces);
  two->GetPolymesh(1, bigFaces);
  two->GetPolymesh(2, tinyFaces);
  EXPECT_EQ(tinyFaces, 64);
  // The big sphere's share is its diagonal over the whole's, a little under 1.
  EXPECT_LT(bigFaces, aloneFaces);
  EXPECT_GT(bigFaces, aloneFaces * 9 / 10);
  EXPECT_EQ(two->GetNumberOfTotalFaces(), bigFaces + tinyFaces);

  QVRIPolyMesh* copy = nullptr;
  int faces = 0;
  two->GetPolymeshAndNbFaces(2, copy, faces);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(faces, tinyFaces);
  EXPECT_EQ(copy->GetNbTriangles(), static_cast<int>(tiny.triangles.size()));
  copy->Release();
  two->GetPolymeshAndNbFaces(3, copy, faces);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(faces, -1);
}

// Two equal components side by side share the whole: each gets its share of its own count,
// and a list given by the caller gives the same counts as the mesh it came from.
TEST(QVRTqmEstimateNbFacesForConversionTest, ListOfMeshesMatchesTheirUnion) {
  const QVRTestMesh a = QVRTestSurfaces::Torus(24, 12, 3.0, 1.0);
  MeshRef first(QVRTestMeshes::ToPolyMesh(a));
  MeshRef second(QVRTestMeshes::ToPolyMesh(Together(QVRTestMesh{}, a, 9.0)));
  MeshRef both(QVRTestMeshes::ToPolyMesh(Together(a, a, 9.0)));
  QVRRawCollPV list;
  list.Append(first.mesh);
  list.Append(second.mesh);
  QVRTqmEstimateNbFacesForConversionImp fromList(nullptr, &list);
  Estimate fromMesh(QVRCreateEstimateNbFacesForConversion(nullptr, both.mesh));
  fromList.setversion(2);
  fromMesh->setversion(2);
  ASSERT_EQ(fromList.Run(), 0);
  ASSERT_EQ(fromMesh->Run(), 0);
  ASSERT_EQ(fromList.GetNbComponents(), 2);
  for (int i = 1; i <= 2; ++i) {
    int listed = 0, split = 0;
    fromList.GetPolymesh(i, listed);
    fromMesh->GetPolymesh(i, split);
    EXPECT_EQ(listed, split) << i;
  }
  // Each torus spans about 8/17 of the whole diagonal, over 2 large components.
  int faces = 0;
  fromList.GetPolymesh(1, faces);
  const int half = static_cast<int>(a.triangles.size()) / 2;
  EXPECT_LT(faces, half / 3);
  EXPECT_GE(faces, 64);
}

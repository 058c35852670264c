#include "QVRTqmEstimateNbFacesForConversion.h"
#include "QVRTqmEstimateNbFacesForConversionImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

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

namespace {

/// What the estimates read of a clean mesh: counts, total area and mean edge length.
struct Measures {
  int triangles = 0, vertices = 0, edges = 0;
  double area = 0.0, meanEdge = 0.0;
};

Measures Measure(const QVRTestMesh& mesh) {
  Measures m;
  m.triangles = static_cast<int>(mesh.triangles.size());
  m.vertices = static_cast<int>(mesh.points.size());
  std::set<std::pair<int, int>> edges;
  for (const auto& t : mesh.triangles) {
    const QVRMathPoint& a = mesh.points[t[0] - 1];
    m.area += 0.5 * ((mesh.points[t[1] - 1] - a) ^ (mesh.points[t[2] - 1] - a)).Norm();
    for (int k = 0; k < 3; ++k) edges.insert(std::minmax(t[k], t[(k + 1) % 3]));
  }
  double length = 0.0;
  for (const auto& [u, v] : edges) length += mesh.points[u - 1].DistanceTo(mesh.points[v - 1]);
  m.edges = static_cast<int>(edges.size());
  m.meanEdge = length / m.edges;
  return m;
}

/// The estimate of a single component filling the whole box, version 1 (functional loops
/// `loops`, a mesh under the triangle limit), before and after the scaling.
int Version1(const Measures& m, int loops) {
  const int byArea = static_cast<int>(std::sqrt(3.0) * m.area / (4.0 * m.meanEdge * m.meanEdge));
  const int genus = static_cast<int>((2 - (m.triangles - m.edges + m.vertices) - loops) * 0.5);
  const int byTriangles = static_cast<int>(m.triangles * 0.05);
  const int n = genus == 0 ? std::min(byArea, byTriangles) : std::max(byArea, byTriangles);
  const double c = std::min(1.0, std::max(m.triangles / 100000.0, loops / 10.0));
  return std::max(std::min(static_cast<int>((1.0 + c) * n), 40000), 64);
}

/// The same for version 2 (loops and genus give G; factor of the table).
int Version2(const Measures& m, int loops) {
  const int genus = static_cast<int>((2 - (m.triangles - m.edges + m.vertices) - loops) * 0.5);
  const int g = std::max(genus, loops);
  const int base = std::min(m.triangles / 2, 8000);
  const double factor = g >= 30 ? 2.0 : g >= 20 ? 1.76 : g >= 12 ? 1.66 : g >= 10 ? 1.55 : g >= 8 ? 1.45
                      : g >= 6 ? 1.33 : g >= 4 ? 1.25 : g >= 2 ? 1.1 : 1.0;
  const int count = g >= 2 ? std::min(static_cast<int>(base * factor), 80000) : base;
  return std::max(std::min(count, 40000), 64);
}

}  // namespace

// Both versions against their closed forms on single components of genus 0 and 1, with 0, 1 and
// 2 functional loops, under the triangle limit.
TEST(QVRTqmEstimateNbFacesForConversionTest, BothVersionsFollowTheirClosedForms) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int loops;
  } cases[] = {{"sphere, genus 0", QVRTestSurfaces::Sphere(64, 32, 1.0), 0},
               {"torus, genus 1", QVRTestSurfaces::Torus(48, 24, 2.0, 0.5), 0},
               {"sheet, one loop", QVRTestSurfaces::Rectangle(40, 30, 4.0, 3.0), 1},
               {"annulus, two loops", QVRTestSurfaces::Annulus(96, 16, 1.0, 2.0), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measures m = Measure(c.mesh);
    for (int version : {1, 2}) {
      SCOPED_TRACE(version);
      MeshRef mesh(QVRTestMeshes::ToPolyMesh(c.mesh));
      Estimate estimate(QVRCreateEstimateNbFacesForConversion(nullptr, mesh.mesh));
      estimate->setversion(version);
      ASSERT_EQ(estimate->Run(), 0);
      EXPECT_EQ(estimate->GetNumberOfTotalFaces(), version == 1 ? Version1(m, c.loops) : Version2(m, c.loops));
    }
  }
}

// Above 100 000 triangles version 1 works on a copy decimated to 100 000 (so a genus-0 mesh of
// fine, near-equilateral triangles asks for 5 % of them) with q = 100 000 / T0; version 2 takes
// its cap of 8 000.
TEST(QVRTqmEstimateNbFacesForConversionTest, LargeMeshesTakeTheDecimatedPath) {
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(300, 180, 1.0);
  const int t0 = static_cast<int>(sphere.triangles.size());
  ASSERT_GT(t0, 100000);
  MeshRef mesh(QVRTestMeshes::ToPolyMesh(sphere));
  Estimate first(QVRCreateEstimateNbFacesForConversion(nullptr, mesh.mesh));
  ASSERT_EQ(first->Run(), 0);
  const int expected = static_cast<int>((1.0 + 100000.0 / t0) * 5000);
  EXPECT_NEAR(first->GetNumberOfTotalFaces(), expected, 0.002 * expected);
  EXPECT_EQ(mesh.mesh->GetNbTriangles(), t0);  // the input is not decimated
  Estimate second(QVRCreateEstimateNbFacesForConversion(nullptr, mesh.mesh));
  second->setversion(2);
  ASSERT_EQ(second->Run(), 0);
  EXPECT_EQ(second->GetNumberOfTotalFaces(), 8000);
}

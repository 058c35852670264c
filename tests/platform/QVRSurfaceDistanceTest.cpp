#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyMeshImpl.h"
#include "QVRRefHolder.h"
#include "QVRSurfaceDistance.h"

namespace {

// The unit square [0, 2] x [0, 1] at `z` in four triangles; its left half only when `half`.
QVRRefHolder<QVRIPolyMesh> Strip(double z = 0.0, bool half = false) {
  auto mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  const int a = mesh->AddVertex(QVRMathPoint(0, 0, z)), b = mesh->AddVertex(QVRMathPoint(1, 0, z)),
            d = mesh->AddVertex(QVRMathPoint(0, 1, z)), e = mesh->AddVertex(QVRMathPoint(1, 1, z));
  mesh->AddTriangle(a, b, e);
  mesh->AddTriangle(a, e, d);
  if (half) return mesh;
  const int c = mesh->AddVertex(QVRMathPoint(2, 0, z)), f = mesh->AddVertex(QVRMathPoint(2, 1, z));
  mesh->AddTriangle(b, c, f);
  mesh->AddTriangle(b, f, e);
  return mesh;
}

QVRRefHolder<QVRDylMesh> BaseMesh(const char* text) {
  QVRObjFile obj;
  std::string error;
  EXPECT_TRUE(obj.Parse(text, "test", error)) << error;
  return QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "test", error));
}

}  // namespace

// From both sides: a mesh lifted off the surface is as far as the lift; a mesh covering half of it
// is as far as the uncovered end from the mesh; a mesh without a face cannot be measured.
TEST(QVRSurfaceDistanceTest, MeasuresFromBothSides) {
  const auto strip = Strip();
  const QVRSurfaceDistance distance(strip.Get());
  struct Case {
    const char* name;
    const char* obj;
    double expected;
  };
  const Case cases[] = {
      {"same", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nf 1 2 3 4\n", 0.0},
      {"lifted", "v 0 0 0.25\nv 2 0 0.25\nv 2 1 0.25\nv 0 1 0.25\nf 1 2 3 4\n", 0.25},
      {"half", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mesh = BaseMesh(c.obj);
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(distance.To(mesh.Get()), c.expected, 1e-9);
  }
  EXPECT_EQ(distance.To(nullptr), -1.0);
  EXPECT_EQ(QVRSurfaceDistance(nullptr).To(BaseMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n").Get()), -1.0);
}

// The same measure over a triangle mesh: lifted, as far as the lift; half of the strip, as far as
// the uncovered end; a mesh without a triangle cannot be measured.
TEST(QVRSurfaceDistanceTest, MeasuresTrianglesFromBothSides) {
  const auto strip = Strip();
  const QVRSurfaceDistance distance(strip.Get());
  struct Case {
    const char* name;
    double z;
    bool half;
    double expected;
  };
  const Case cases[] = {{"same", 0.0, false, 0.0}, {"lifted", 0.25, false, 0.25}, {"half", 0.0, true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(distance.ToTriangles(Strip(c.z, c.half).Get()), c.expected, 1e-9);
  }
  const auto empty = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  empty->AddVertex(QVRMathPoint(5, 5, 5));
  EXPECT_EQ(distance.ToTriangles(empty.Get()), -1.0);
  EXPECT_EQ(distance.ToTriangles(nullptr), -1.0);
  EXPECT_EQ(QVRSurfaceDistance(nullptr).ToTriangles(strip.Get()), -1.0);
}

// A mesh of many faces, measured on the worker threads, gives the farthest of its points: a
// lattice over the strip with one point pulled up, of triangles (a corner of the strip) and of
// quads sharing their corners (an inner vertex).
TEST(QVRSurfaceDistanceTest, FarthestOfManyPoints) {
  const auto strip = Strip();
  const QVRSurfaceDistance distance(strip.Get());
  auto lattice = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  const int n = 80;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= 2 * n; ++i)
      lattice->AddVertex(QVRMathPoint(i / double(n), j / double(n), i == 2 * n && j == n ? 0.5 : 0.0));
  auto at = [&](int i, int j) { return 1 + j * (2 * n + 1) + i; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < 2 * n; ++i) {
      lattice->AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      lattice->AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  EXPECT_NEAR(distance.ToTriangles(lattice.Get()), 0.5, 1e-9);
  std::string obj;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= 2 * n; ++i)
      obj += "v " + std::to_string(i / double(n)) + " " + std::to_string(j / double(n)) + " " +
             (i == n && j == n / 2 ? "0.25" : "0") + "\n";
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < 2 * n; ++i)
      obj += "f " + std::to_string(at(i, j)) + " " + std::to_string(at(i + 1, j)) + " " + std::to_string(at(i + 1, j + 1)) +
             " " + std::to_string(at(i, j + 1)) + "\n";
  const auto quads = BaseMesh(obj.c_str());
  ASSERT_TRUE(quads);
  EXPECT_NEAR(distance.To(quads.Get()), 0.25, 1e-9);
}

// The farthest of some points from the surface, with its foot; none without point or surface.
TEST(QVRSurfaceDistanceTest, FarthestPointAndItsFoot) {
  const auto strip = Strip();
  const QVRSurfaceDistance distance(strip.Get());
  const QVRSurfaceDistance::Far far =
      distance.FarthestOf({QVRMathPoint(0.5, 0.5, 0.1), QVRMathPoint(1.5, 0.5, -0.3), QVRMathPoint(3, 1, 0), QVRMathPoint(1, 1, 0)});
  EXPECT_NEAR(far.distance, 1.0, 1e-9);
  EXPECT_NEAR(far.at.DistanceTo(QVRMathPoint(3, 1, 0)), 0.0, 1e-12);
  EXPECT_NEAR(far.foot.DistanceTo(QVRMathPoint(2, 1, 0)), 0.0, 1e-9);
  EXPECT_EQ(distance.FarthestOf({}).distance, -1.0);
  EXPECT_EQ(QVRSurfaceDistance(nullptr).FarthestOf({QVRMathPoint(0, 0, 0)}).distance, -1.0);
}

// A warped quad is sampled on its fan and on its flatter split (here along its second diagonal:
// the midpoint of that diagonal is a sample, that of the first is not), and read as two triangles
// of that split or as four of its fan; a lifted square's samples lie as far as the lift.
TEST(QVRSurfaceDistanceTest, SamplesAndReadsFacesAsFansAndSplits) {
  const auto warped = BaseMesh("v 0 0 0\nv 4 0 0\nv 3 1 1\nv 1 1 0\nf 1 2 3 4\n");
  ASSERT_TRUE(warped);
  QVRListPtrQVRDylFace* faces = nullptr;
  ASSERT_EQ(warped->GetFaces(faces), 1);
  std::vector<QVRMathPoint> samples;
  QVRSurfaceDistance::SampleFace(faces->Vector()[0], 1.0, samples);
  auto nearest = [&](const QVRMathPoint& p) {
    double d = 1e30;
    for (const QVRMathPoint& s : samples) d = std::min(d, s.DistanceTo(p));
    return d;
  };
  EXPECT_LT(nearest(QVRMathPoint(2.5, 0.5, 0.0)), 1e-12);
  EXPECT_GT(nearest(QVRMathPoint(1.5, 0.5, 0.5)), 0.05);
  EXPECT_LT(nearest(QVRMathPoint(2.0, 0.5, 0.25)), 1e-12);  // the centre
  const auto fans = QVRSurfaceDistance::Fans(warped.Get()), split = QVRSurfaceDistance::Fans(warped.Get(), true);
  ASSERT_TRUE(fans && split);
  EXPECT_EQ(fans->GetNbTriangles(), 4);
  EXPECT_EQ(split->GetNbTriangles(), 2);
  EXPECT_EQ(split->GetNbVertices(), 4);
  EXPECT_NEAR(QVRSurfaceDistance(split.Get()).FarthestOf({QVRMathPoint(2.5, 0.5, 0.0)}).distance, 0.0, 1e-12);
  EXPECT_FALSE(QVRSurfaceDistance::Fans(nullptr));

  const auto strip = Strip();
  const auto lifted = BaseMesh("v 0 0 0.25\nv 2 0 0.25\nv 2 1 0.25\nv 0 1 0.25\nf 1 2 3 4\n");
  ASSERT_TRUE(lifted && lifted->GetFaces(faces) == 1);
  samples.clear();
  QVRSurfaceDistance::SampleFace(faces->Vector()[0], 0.1, samples);
  EXPECT_GT(samples.size(), 100u);
  EXPECT_NEAR(QVRSurfaceDistance(strip.Get()).FarthestOf(samples).distance, 0.25, 1e-9);
}

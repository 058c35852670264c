#include <gtest/gtest.h>

#include <string>

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyMeshImpl.h"
#include "QVRRefHolder.h"
#include "QVRSurfaceDistance.h"

namespace {

// The unit square [0, 2] x [0, 1] at z = 0 in four triangles.
QVRRefHolder<QVRIPolyMesh> Strip() {
  auto mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  const int a = mesh->AddVertex(QVRMathPoint(0, 0, 0)), b = mesh->AddVertex(QVRMathPoint(1, 0, 0)),
            c = mesh->AddVertex(QVRMathPoint(2, 0, 0)), d = mesh->AddVertex(QVRMathPoint(0, 1, 0)),
            e = mesh->AddVertex(QVRMathPoint(1, 1, 0)), f = mesh->AddVertex(QVRMathPoint(2, 1, 0));
  mesh->AddTriangle(a, b, e);
  mesh->AddTriangle(a, e, d);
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

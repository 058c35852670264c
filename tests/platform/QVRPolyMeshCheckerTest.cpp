/*
 * Runs the mesh checker on small meshes with known defects and compares its six result lists with
 * the expected numbers. Each case names the complete content of every list, so a defect reported
 * under a second heading fails as well as a missed one. Run has to succeed before the lists are
 * read.
 */
#include "QVRPolyMeshChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"

namespace {

struct Expected {
  // Bars are stored flat as pairs of vertex numbers, so {1, 2} is one bar; the other lists hold
  // one number per defect.
  std::vector<int> bars, nonManifold, unreferenced, degenerate, bad, duplicate;
};

struct CheckerCase {
  QVRTestMesh mesh;
  Expected expected;
};

QVRTestMesh WithDuplicate() {
  QVRTestMesh m = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  // The copy also puts a third triangle on edge 1-3, which is why this case expects the bar {1, 3}
  // besides the duplicate 3. The first occurrence, triangle 1, is not listed.
  m.triangles.push_back({3, 1, 2});  // triangle 1 again, rotated
  m.name = "duplicate";
  return m;
}

QVRTestMesh WithLoosePoint() {
  QVRTestMesh m = QVRTestMeshes::Triangle();
  m.points.emplace_back(5, 5, 5);
  m.name = "loose point";
  return m;
}

TEST(QVRPolyMeshCheckerTest, EachDefectIsListedOnce) {
  const CheckerCase cases[] = {
      {QVRTestMeshes::Grid(3), {}},
      {QVRTestMeshes::Tetrahedron(), {}},
      {QVRTestMeshes::PinchedVertex(), {{}, {1}, {}, {}, {}, {}}},
      {QVRTestMeshes::ThreeTrianglesOnAnEdge(), {{1, 2}, {}, {}, {}, {}, {}}},
      {QVRTestMeshes::ZeroAreaFace(), {{}, {}, {}, {2}, {}, {}}},
      {QVRTestMeshes::NaNVertex(), {{}, {}, {}, {}, {2}, {}}},
      {WithDuplicate(), {{1, 3}, {}, {}, {}, {}, {3}}},
      {WithLoosePoint(), {{}, {}, {4}, {}, {}, {}}},
  };
  for (const CheckerCase& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    QVRPolyMeshChecker checker(mesh);
    ASSERT_EQ(checker.Run(), 0);
    // One list serves all the queries, so each getter has to replace the former content rather
    // than append to it.
    QVRRawCollint list;
    checker.GetNonManifoldBars(list);
    EXPECT_EQ(list.Vector(), c.expected.bars);
    EXPECT_EQ(checker.GetNbNonManifoldBars(), static_cast<int>(c.expected.bars.size()) / 2);
    checker.GetNonManifoldVertices(list);
    EXPECT_EQ(list.Vector(), c.expected.nonManifold);
    checker.GetUnreferencedVertices(list);
    EXPECT_EQ(list.Vector(), c.expected.unreferenced);
    checker.GetDegenerateTriangles(list);
    EXPECT_EQ(list.Vector(), c.expected.degenerate);
    checker.GetBadTriangles(list);
    EXPECT_EQ(list.Vector(), c.expected.bad);
    checker.GetDuplicateTriangles(list);
    EXPECT_EQ(list.Vector(), c.expected.duplicate);
    mesh->Release();
  }
  QVRPolyMeshChecker none(nullptr);
  EXPECT_LT(none.Run(), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsBarIterator.h"
#include "QVRPolyBarsExtractor.h"
#include "QVRResult.h"

namespace {

// Euler's formula on a triangulated grid: V - E + F = 1 for a disc.
TEST(QVRPolyBarsExtractorTest, EveryEdgeOnce) {
  for (int n : {1, 3, 6}) {
    SCOPED_TRACE(n);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(n));
    QVRPolyBars bars;
    ASSERT_EQ(QVRPolyBarsExtractor().Run(mesh, bars), QVR_S_OK);
    EXPECT_EQ(mesh->GetNbVertices() - bars.GetNbBars() + mesh->GetNbTriangles(), 1);
    std::set<std::pair<int, int>> seen;
    QVRPolyBarsBarIterator it(bars);
    for (it.Begin(); !it.End(); it.Next()) {
      int a = 0, b = 0;
      ASSERT_EQ(bars.GetBar(it.Get(), a, b), 0);
      EXPECT_LT(a, b);
      int t1 = 0, t2 = 0;
      EXPECT_TRUE(mesh->GetTrianglesAroundEdge(a, b, t1, t2));
      EXPECT_TRUE(seen.insert({a, b}).second);
    }
    mesh->Release();
  }
  QVRPolyBars bars;
  int a = 0, b = 0;
  EXPECT_EQ(bars.GetBar(1, a, b), -1);
  EXPECT_EQ(QVRPolyBarsExtractor().Run(nullptr, bars), QVR_E_POINTER);
}

// The bars come in the order their edges are first met, triangle after triangle and side after
// side, on a mesh with dead triangles, a repeated corner and an edge of three triangles.
TEST(QVRPolyBarsExtractorTest, BarsInFirstMetOrder) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(5));
  for (int t : {3, 17, 18, 40}) mesh->RemoveTriangle(t);
  const int top = mesh->AddVertex(QVRMathPoint(2.5, 2.5, 1.0));
  mesh->AddTriangle(8, 9, top);
  mesh->AddTriangle(top, top, 20);
  mesh->AddTriangle(30, 2, top);
  std::vector<std::pair<int, int>> expected;
  std::set<std::pair<int, int>> met;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int c[3];
    if (!mesh->GetTriangle(t, c)) continue;
    for (int s = 0; s < 3; ++s) {
      const auto side = std::minmax(c[s], c[(s + 1) % 3]);
      if (side.first != side.second && met.insert(side).second) expected.push_back(side);
    }
  }
  QVRPolyBars bars;
  ASSERT_EQ(QVRPolyBarsExtractor().Run(mesh, bars), QVR_S_OK);
  std::vector<std::pair<int, int>> got;
  QVRPolyBarsBarIterator it(bars);
  for (it.Begin(); !it.End(); it.Next()) {
    int a = 0, b = 0;
    ASSERT_EQ(bars.GetBar(it.Get(), a, b), 0);
    got.push_back({a, b});
  }
  EXPECT_EQ(got, expected);
  mesh->Release();
}

}  // namespace

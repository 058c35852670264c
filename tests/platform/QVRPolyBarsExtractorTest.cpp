#include <gtest/gtest.h>

#include <set>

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

}  // namespace

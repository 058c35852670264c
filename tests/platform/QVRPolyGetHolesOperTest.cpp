/*
 * Compares the loops found by the hole search with the expected number of vertices per loop, then
 * confirms on the mesh that each loop step is a border side.
 */
#include <gtest/gtest.h>

#include <set>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"

namespace {

TEST(QVRPolyGetHolesOperTest, HolesFollowTheBorderSides) {
  struct Case {
    QVRTestMesh mesh;
    // A multiset makes the comparison independent of loop order and keeps equal sizes apart, as in
    // {6, 6}.
    std::multiset<int> sizes;  // vertices per loop
  } cases[] = {{QVRTestMeshes::Annulus(6), {6, 6}},
               {QVRTestMeshes::Grid(2), {8}},
               {QVRTestMeshes::PinchedVertex(), {3, 3}},
               {QVRTestMeshes::Tetrahedron(), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    QVRPolyGetHolesOper holes(mesh);
    ASSERT_EQ(holes.Run(), static_cast<int>(c.sizes.size()));
    std::multiset<int> sizes;
    for (int h = 1; h <= holes.GetNbHoles(); ++h) {
      const QVRRawCollint& loop = holes.GetHole(h);
      sizes.insert(loop.Size());
      for (int k = 1; k <= loop.Size(); ++k) {
        int t1 = 0, t2 = 0;
        // Loop positions start at 1, so the modulo closes the loop: with 6 vertices, k = 6 gives 6
        // % 6 + 1 = 1.
        EXPECT_TRUE(mesh->GetTrianglesAroundEdge(loop[k], loop[k % loop.Size() + 1], t1, t2));
        EXPECT_EQ(t2, 0) << "a border side has one triangle";
      }
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_TRUE(holes.GetHole(holes.GetNbHoles() + 1).IsEmpty());
    mesh->Release();
  }
  QVRPolyGetHolesOper none(nullptr);
  EXPECT_LT(none.Run(), 0);
  EXPECT_EQ(none.GetNbHoles(), 0);
}

}  // namespace

/*
 * Checks that triangles are grouped into domains by shared edges, with domains numbered from 1 and
 * each triangle mapped back to its domain.
 */
#include <gtest/gtest.h>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRResult.h"

namespace {

TEST(QVRPolyMeshComponentOperTest, OneDomainPerComponent) {
  struct Case {
    QVRTestMesh mesh;
    // Two triangles that meet only in a vertex form two domains, while three on one edge form a
    // single one.
    std::vector<std::vector<int>> domains;
  } cases[] = {{QVRTestMeshes::PinchedVertex(), {{1}, {2}}},
               {QVRTestMeshes::ThreeTrianglesOnAnEdge(), {{1, 2, 3}}},
               {QVRTestMeshes::Grid(1), {{1, 2}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    QVRPolyAttributeDomains* domains = new QVRPolyAttributeDomains(0);
    ASSERT_EQ(QVRPolyMeshComponentOper(mesh, domains).Run(), QVR_S_OK);
    ASSERT_EQ(domains->GetNbDomains(), static_cast<int>(c.domains.size()));
    for (int d = 1; d <= domains->GetNbDomains(); ++d) {
      // Domain numbers start at 1 and the expected vector at 0, hence d - 1. The comparison also
      // fixes the order of triangles inside a domain.
      EXPECT_EQ(domains->GetTrianglesFromDomain(d).Vector(), c.domains[d - 1]);
      for (int t : c.domains[d - 1]) EXPECT_EQ(domains->GetDomainOfTriangle(t), d);
    }
    EXPECT_TRUE(domains->GetTrianglesFromDomain(0).IsEmpty());
    domains->Release();
    mesh->Release();
  }
  EXPECT_EQ(QVRPolyMeshComponentOper(nullptr, nullptr).Run(), QVR_E_POINTER);
}

}  // namespace

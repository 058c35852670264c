#include "QVRTqmMeshToSubdivQuadCover.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Topology {
  int components = 0;
  int eulerCharacteristic = 0;
  int borders = 0;
  int isolatedVertices = 0;
};

// Components, Euler characteristic and border loops of a mesh, from its triangles.
Topology TopologyOf(QVRIPolyMesh* mesh) {
  Topology topo;
  const int nv = mesh->GetNbVertices(), nt = mesh->GetNbTriangles();
  std::vector<int> label(nv + 1);
  std::iota(label.begin(), label.end(), 0);
  auto find = [&](int v) {
    while (label[v] != v) v = label[v] = label[label[v]];
    return v;
  };
  std::set<std::pair<int, int>> edges;
  std::vector<unsigned char> used(nv + 1, 0);
  for (int t = 1; t <= nt; ++t) {
    int c[3];
    mesh->GetTriangle(t, c);
    for (int k = 0; k < 3; ++k) {
      used[c[k]] = 1;
      edges.insert(std::minmax(c[k], c[(k + 1) % 3]));
      label[find(c[k])] = find(c[(k + 1) % 3]);
    }
  }
  int vertices = 0;
  for (int v = 1; v <= nv; ++v) {
    if (!used[v]) {
      ++topo.isolatedVertices;
      continue;
    }
    ++vertices;
    if (find(v) == v) ++topo.components;
  }
  topo.eulerCharacteristic = vertices - static_cast<int>(edges.size()) + nt;
  QVRPolyGetHolesOper holes(mesh);
  topo.borders = holes.Run();
  return topo;
}

QVRTestMesh Concatenated(const QVRTestMesh& a, const QVRTestMesh& b, const QVRMathVector& shift) {
  QVRTestMesh m = a;
  m.name = a.name + " + " + b.name;
  const int offset = static_cast<int>(a.points.size());
  for (const QVRMathPoint& p : b.points) m.points.push_back(p + shift);
  for (const auto& t : b.triangles) m.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return m;
}

struct Deleter {
  void operator()(QVRTqmMeshToSubdivQuadCover* op) const { delete op; }
};
using Operator = std::unique_ptr<QVRTqmMeshToSubdivQuadCover, Deleter>;

class QVRTqmMeshToSubdivQuadCoverTest : public ::testing::Test {
protected:
  // Runs the operator on the mesh; the mesh stays alive with the fixture.
  Operator RunOn(const QVRTestMesh& m, int expected = 0) {
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
    m_meshes.emplace_back(mesh);
    Operator op(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
    EXPECT_EQ(op->Run(), expected);
    return op;
  }
  // Topology of the template (the polygon copy's mesh view).
  Topology TemplateTopology(QVRTqmMeshToSubdivQuadCover& op) {
    QVRFyrPolygon* polygon = nullptr;
    op.GetTemplatePolygon(polygon);
    QVRIPolyMesh* view = nullptr;
    if (!polygon || !polygon->GetPolyMesh(view, 0) || !view) return Topology{-1, 0, 0, 0};
    const Topology topo = TopologyOf(view);
    view->Release();
    return topo;
  }
  void TearDown() override {
    for (QVRIPolyMesh* m : m_meshes) m->Release();
  }

  QVRGeoFactory m_factory;
  std::vector<QVRIPolyMesh*> m_meshes;
};

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, ClosedSurfacesAreCutOpenIntoOneDisc) {
  const QVRTestMesh cases[] = {
      QVRTestSurfaces::Sphere(24, 12, 1.0),
      QVRTestSurfaces::Torus(32, 12, 2.0, 0.7),
      QVRTestSurfaces::DoubleTorusSlab(2),
  };
  for (const QVRTestMesh& m : cases) {
    SCOPED_TRACE(m.name);
    Operator op = RunOn(m);
    const Topology topo = TemplateTopology(*op);
    EXPECT_EQ(topo.components, 1);
    EXPECT_EQ(topo.eulerCharacteristic, 1);
    EXPECT_EQ(topo.borders, 1);
    EXPECT_EQ(topo.isolatedVertices, 0);
  }
}

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, EveryComponentGetsItsOwnCut) {
  const QVRTestMesh m = Concatenated(QVRTestSurfaces::Sphere(24, 12, 1.0),
                                     QVRTestSurfaces::Torus(32, 12, 2.0, 0.7), QVRMathVector(6.0, 0.0, 0.0));
  Operator op = RunOn(m);
  const Topology topo = TemplateTopology(*op);
  EXPECT_EQ(topo.components, 2);
  EXPECT_EQ(topo.eulerCharacteristic, 2);
  EXPECT_EQ(topo.borders, 2);
  int count = 0;
  double* u = nullptr;
  op->GetParameterCoordinates(1, 1, count, u);
  EXPECT_GT(count, 0);
  ASSERT_NE(u, nullptr);
}

}  // namespace

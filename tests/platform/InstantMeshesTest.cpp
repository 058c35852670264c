#include "InstantMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "QVRTestSurfaces.h"

namespace {

struct RemesherDeleter {
  void operator()(InstantMeshes* p) const { p->Delete(1); }
};
using RemesherPtr = std::unique_ptr<InstantMeshes, RemesherDeleter>;

struct Matrices {
  QVRRemeshFaceMatrix F;
  QVRRemeshVertexMatrix V;
};

Matrices ToMatrices(const QVRTestMesh& iMesh) {
  Matrices m;
  m.V.resize(3, Eigen::Index(iMesh.points.size()));
  for (size_t i = 0; i < iMesh.points.size(); ++i)
    for (int k = 0; k < 3; ++k) m.V(k, Eigen::Index(i)) = float(iMesh.points[i][k]);
  m.F.resize(3, Eigen::Index(iMesh.triangles.size()));
  for (size_t t = 0; t < iMesh.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) m.F(k, Eigen::Index(t)) = uint32_t(iMesh.triangles[t][k] - 1);
  return m;
}

// Polygons of a 4-row result: quads as they are, fans (a, b, v, v) joined around their centre v.
std::vector<std::vector<uint32_t>> Polygons(const QVRRemeshFaceMatrix& F) {
  std::vector<std::vector<uint32_t>> polygons;
  std::map<uint32_t, std::map<uint32_t, uint32_t>> fans;
  for (Eigen::Index c = 0; c < F.cols(); ++c) {
    if (F.rows() == 3 || F(2, c) != F(3, c)) {
      std::vector<uint32_t> p;
      for (Eigen::Index r = 0; r < F.rows(); ++r) p.push_back(F(r, c));
      polygons.push_back(p);
    } else {
      fans[F(2, c)][F(0, c)] = F(1, c);
    }
  }
  for (auto& [centre, next] : fans) {
    std::vector<uint32_t> p{next.begin()->first};
    while (p.size() <= next.size()) {
      auto it = next.find(p.back());
      if (it == next.end() || it->second == p.front()) break;
      p.push_back(it->second);
    }
    polygons.push_back(p);
  }
  return polygons;
}

struct Topology {
  size_t faces = 0;
  size_t quads = 0;
  size_t borderEdges = 0;
  size_t badEdges = 0;     // used more than twice, or twice in the same direction
  size_t badVertices = 0;  // corners that do not form one fan
};

Topology Analyse(const std::vector<std::vector<uint32_t>>& iPolygons, size_t iNumVertices) {
  Topology t;
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> corners(iNumVertices);
  for (const auto& p : iPolygons) {
    ++t.faces;
    t.quads += p.size() == 4;
    for (size_t k = 0; k < p.size(); ++k) {
      const uint32_t a = p[k], b = p[(k + 1) % p.size()], prev = p[(k + p.size() - 1) % p.size()];
      ++directed[{a, b}];
      corners[a].push_back({prev, b});
    }
  }
  for (const auto& [e, n] : directed) {
    const auto back = directed.find({e.second, e.first});
    if (n > 1) ++t.badEdges;
    if (back == directed.end()) ++t.borderEdges;
  }
  // The corners around a manifold vertex chain into a single fan (a cycle, or one path on a border).
  for (auto& c : corners) {
    if (c.empty()) continue;
    std::map<uint32_t, uint32_t> next;
    for (auto& [in, out] : c) next[out] = in;
    size_t steps = 0;
    uint32_t start = c.front().second, at = start;
    while (next.count(at) && steps <= c.size()) {
      at = next[at];
      ++steps;
      if (at == start) break;
    }
    bool cycle = at == start && steps == c.size();
    bool path = false;
    if (!cycle) {
      std::map<uint32_t, int> inDegree;
      for (auto& [out, in] : next) ++inDegree[in];
      uint32_t head = 0;
      int heads = 0;
      for (auto& [out, in] : next)
        if (!inDegree.count(out)) head = out, ++heads;
      size_t walked = 0;
      for (at = head; heads == 1 && next.count(at) && walked <= c.size(); at = next[at]) ++walked;
      path = heads == 1 && walked == c.size();
    }
    if (!cycle && !path) ++t.badVertices;
  }
  return t;
}

TEST(InstantMeshesTest, FactoryRefusesMatricesOfWrongShape) {
  Matrices m = ToMatrices(QVRTestSurfaces::Sphere(8, 6, 1.0));
  QVRRemeshFaceMatrix empty;
  QVRRemeshFaceMatrix quads(4, 2);
  EXPECT_EQ(QVRCreateInstantMeshes(quads, m.V, empty), nullptr);
  QVRRemeshVertexMatrix flat(2, m.V.cols());
  EXPECT_EQ(QVRCreateInstantMeshes(m.F, flat, empty), nullptr);
}

TEST(InstantMeshesTest, PureQuadResultOfClosedSurfaceIsClosedAndManifold) {
  Matrices m = ToMatrices(QVRTestSurfaces::Sphere(24, 12, 1.0));
  QVRRemeshFaceMatrix none;
  RemesherPtr r(QVRCreateInstantMeshes(m.F, m.V, none));
  ASSERT_NE(r, nullptr);
  r->SetPureQuad(true);
  ASSERT_EQ(r->Run(), 0);
  QVRRemeshFaceMatrix F, P;
  QVRRemeshVertexMatrix V;
  r->GetResult(F, V, P);
  ASSERT_EQ(F.rows(), 4);
  const Topology t = Analyse(Polygons(F), size_t(V.cols()));
  EXPECT_EQ(t.quads, t.faces);
  EXPECT_EQ(t.borderEdges, 0u);
  EXPECT_EQ(t.badEdges, 0u);
  EXPECT_EQ(t.badVertices, 0u);
}

}  // namespace

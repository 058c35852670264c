/*
 * Refines an indexed triangle list step by step, each step reading one list and writing a fresh
 * one, and turns the last list into a mesh. A border edge is one that a single triangle uses, and
 * that count picks the mask for vertices and edge points alike. The operator owns its result only
 * until GetResult hands it out; m_handedOut records which side must release it.
 */
#include "QVRPolySmoothMeshByLoopSubdiv.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyIndexedTriangles.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <vector>

namespace {

// One Loop step of `in` into `out`: vertices first (same order), then one point per edge.
void LoopStep(const QVRPolyIndexedTriangles& in, bool freeze, QVRPolyIndexedTriangles& out) {
  const int nv = static_cast<int>(in.positions.size());
  const std::unordered_map<std::uint64_t, int> counts = in.EdgeTriangleCounts();

  // Neighbours of each vertex, and its neighbours along border edges.
  std::vector<std::vector<int>> ring(nv), borderRing(nv);
  for (const auto& t : in.triangles)
    for (int k = 0; k < 3; ++k) {
      const int a = t[k], b = t[(k + 1) % 3];
      const bool border = counts.at(QVRPolyIndexedTriangles::EdgeKey(a, b)) == 1;
      for (int end = 0; end < 2; ++end) {
        const int v = end ? b : a, w = end ? a : b;
        bool known = false;
        // An inner edge is met from both its triangles, so ring needs the duplicate check; a
        // border edge is met once, so borderRing does not.
        for (int n : ring[v]) known = known || n == w;
        if (!known) ring[v].push_back(w);
        if (border) borderRing[v].push_back(w);
      }
    }

  // New positions go to out while the masks read in, so no vertex sees a neighbour already moved.
  // Old vertices keep their indices and edge points follow from nv on.
  out.positions.assign(in.positions.begin(), in.positions.end());
  for (int v = 0; v < nv; ++v) {
    const QVRMathPoint& p = in.positions[v];
    if (!borderRing[v].empty()) {
      // Border mask along the border; a vertex where borders meet stays.
      if (!freeze && borderRing[v].size() == 2)
        out.positions[v] = p * 0.75 + (in.positions[borderRing[v][0]] + in.positions[borderRing[v][1]]) * 0.125;
      continue;
    }
    const int n = static_cast<int>(ring[v].size());
    if (n < 3) continue;
    // The weights sum to 1: for n = 6 beta is 1/16 and the vertex keeps 0.625 of itself, for n = 3
    // beta is 3/16 and it keeps 0.4375.
    const double beta = n == 3 ? 3.0 / 16.0 : 3.0 / (8.0 * n);
    QVRMathPoint sum;
    for (int w : ring[v]) sum += in.positions[w];
    out.positions[v] = p * (1.0 - n * beta) + sum * beta;
  }

  // Edge points: midpoints on the border, 3/8 (a + b) + 1/8 (c + d) inside.
  std::unordered_map<std::uint64_t, QVRMathPoint> opposite;  // sum of the opposite corners
  for (const auto& t : in.triangles)
    for (int k = 0; k < 3; ++k) opposite[QVRPolyIndexedTriangles::EdgeKey(t[k], t[(k + 1) % 3])] += in.positions[t[(k + 2) % 3]];
  std::unordered_map<std::uint64_t, int> edgePoint;
  // Makes an edge's point on the first request and returns the same number to the second triangle,
  // which keeps the neighbours joined.
  auto pointOf = [&](int a, int b) {
    const std::uint64_t key = QVRPolyIndexedTriangles::EdgeKey(a, b);
    auto it = edgePoint.find(key);
    if (it != edgePoint.end()) return it->second;
    const QVRMathPoint mid = (in.positions[a] + in.positions[b]) * 0.5;
    const QVRMathPoint p = counts.at(key) == 1 ? mid : mid * 0.75 + opposite[key] * 0.125;
    out.positions.push_back(p);
    const int number = static_cast<int>(out.positions.size()) - 1;
    edgePoint.emplace(key, number);
    return number;
  };
  out.triangles.clear();
  for (const auto& t : in.triangles) {
    const int mab = pointOf(t[0], t[1]), mbc = pointOf(t[1], t[2]), mca = pointOf(t[2], t[0]);
    // The middle triangle and the three corner ones keep the winding of t.
    out.triangles.push_back({mab, mbc, mca});
    out.triangles.push_back({t[0], mab, mca});
    out.triangles.push_back({t[1], mbc, mab});
    out.triangles.push_back({t[2], mca, mbc});
  }
}

}  // namespace

QVRPolySmoothMeshByLoopSubdiv::~QVRPolySmoothMeshByLoopSubdiv() {
  if (m_result && !m_handedOut) m_result->Release();
}

long QVRPolySmoothMeshByLoopSubdiv::Run(int steps) {
  if (m_result && !m_handedOut) m_result->Release();
  m_result = nullptr;
  m_handedOut = false;
  if (!m_mesh) return QVR_E_POINTER;
  QVRPolyIndexedTriangles current;
  if (!current.Read(m_mesh, false)) return QVR_E_FAIL;
  for (int step = 0; step < steps; ++step) {
    QVRPolyIndexedTriangles next;
    LoopStep(current, m_freeze, next);
    current = std::move(next);
  }
  m_result = QVRPolyMeshImpl::New(1, 0, 0);
  if (!m_result) return QVR_E_FAIL;
  current.AppendTo(m_result);
  return QVR_S_OK;
}

QVRIPolyMesh* QVRPolySmoothMeshByLoopSubdiv::GetResult() {
  // From here on neither a new Run nor the destructor releases this mesh.
  if (m_result) m_handedOut = true;
  return m_result;
}

#include "QVRTqmLoopSmoothMesh.h"

#include "QVRTqmBasicOpsPrint.h"

#include "QVRDisjointSets.h"
#include "QVRIPolyFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRPWXError.h"
#include "QVRPolyFactoryRetriever.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// A component of this many triangles or fewer is dropped.
constexpr int kSmallComponent = 8;

bool HasNonFiniteVertex(const QVRIPolyMesh& mesh) {
  QVRMathPoint p;
  for (int v = 1; v <= mesh.GetMaxVertexNumber(); ++v)
    if (mesh.GetVertexPosition(v, p) && !p.IsFinite()) return true;
  return false;
}

// Whether `steps` Loop steps keep the triangle numbers of a mesh of `triangles` within int.
bool FitsInInt(long long triangles, int steps) {
  for (int k = 0; k < steps; ++k) {
    triangles *= 4;
    if (triangles > INT_MAX) return false;
  }
  return true;
}

QVRMathPoint Position(const QVRIPolyMesh& mesh, int v) {
  QVRMathPoint p;
  mesh.GetVertexPosition(v, p);
  return p;
}

/// Room for more vertices and triangles in a mesh of the platform's own kind.
void Reserve(QVRIPolyMesh& mesh, int points, int triangles) {
  if (auto* impl = dynamic_cast<QVRPolyMeshImpl*>(&mesh))
    impl->Reserve(mesh.GetMaxVertexNumber() + points, mesh.GetMaxTriangleNumber() + triangles);
}

/// A mesh of one Loop step: positions and triangles numbered from 0 in the order of the mesh's
/// vertex and triangle numbers, with the triangles around each vertex (each listed once, in
/// increasing number) as the poly mesh reports them.
struct StepMesh {
  std::vector<QVRMathPoint> positions;
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> fanStart, fan;

  void BuildFans() {
    const int n = static_cast<int>(positions.size());
    fanStart.assign(n + 1, 0);
    for (const auto& c : triangles)
      for (int i = 0; i < 3; ++i)
        if (i == 0 || (c[i] != c[i - 1] && (i < 2 || c[2] != c[0]))) ++fanStart[c[i] + 1];
    for (int v = 0; v < n; ++v) fanStart[v + 1] += fanStart[v];
    fan.assign(fanStart[n], 0);
    std::vector<int> next(fanStart.begin(), fanStart.end() - 1);
    for (int t = 0; t < static_cast<int>(triangles.size()); ++t) {
      const auto& c = triangles[t];
      for (int i = 0; i < 3; ++i)
        if (i == 0 || (c[i] != c[i - 1] && (i < 2 || c[2] != c[0]))) fan[next[c[i]]++] = t;
    }
  }
  int FanSize(int v) const { return fanStart[v + 1] - fanStart[v]; }
  bool HasCorner(int t, int v) const {
    const auto& c = triangles[t];
    return c[0] == v || c[1] == v || c[2] == v;
  }
  /// The lowest triangle holding both a and b, or -1.
  int FirstOnEdge(int a, int b) const {
    if (a == b) return -1;
    const int from = FanSize(a) <= FanSize(b) ? a : b, other = from == a ? b : a;
    for (int k = fanStart[from]; k < fanStart[from + 1]; ++k)
      if (HasCorner(fan[k], other)) return fan[k];
    return -1;
  }
  /// The two lowest triangles holding both a and b (-1 where none), and how many there are.
  int CountOnEdge(int a, int b, int& first, int& second) const {
    first = second = -1;
    if (a == b) return 0;
    const bool fromA = FanSize(a) <= FanSize(b);
    const int from = fromA ? a : b, other = fromA ? b : a;
    int n = 0;
    for (int k = fanStart[from]; k < fanStart[from + 1]; ++k) {
      if (!HasCorner(fan[k], other)) continue;
      if (n == 0) first = fan[k];
      if (n == 1) second = fan[k];
      ++n;
    }
    return n;
  }
};

StepMesh ReadStepMesh(const QVRIPolyMesh& mesh) {
  StepMesh m;
  std::vector<int> index(mesh.GetMaxVertexNumber() + 1, -1);
  for (int v = 1; v <= mesh.GetMaxVertexNumber(); ++v)
    if (mesh.IsAVertex(v)) {
      index[v] = static_cast<int>(m.positions.size());
      m.positions.push_back(Position(mesh, v));
    }
  for (int t = 1; t <= mesh.GetMaxTriangleNumber(); ++t) {
    int c[3];
    if (mesh.IsATriangle(t) && mesh.GetTriangle(t, c)) m.triangles.push_back({index[c[0]], index[c[1]], index[c[2]]});
  }
  return m;
}

/// The edge point of e1-e2 from the two triangles on it (sorted corner triples): 3/8 of the edge's
/// ends and 1/8 of the corners across it.
template <class PositionOf>
QVRMathPoint InteriorEdgePoint(const int tri1[3], const int tri2[3], const PositionOf& position) {
  auto in = [](const int tri[3], int v) { return tri[0] == v || tri[1] == v || tri[2] == v; };
  int o1 = 0, e1 = 0, e2 = 0, o2 = 0;
  bool found = false;
  for (int i = 0; i < 3 && !found; ++i)
    if (!in(tri2, tri1[i])) {
      o1 = tri1[i];
      e1 = tri1[(i + 1) % 3];
      e2 = tri1[(i + 2) % 3];
      found = true;
    }
  found = false;
  for (int i = 0; i < 3 && !found; ++i)
    if (tri2[i] != e1 && tri2[i] != e2) o2 = tri2[i], found = true;
  return (position(e1) + position(e2)) * (3.0 / 8.0) + (position(o1) + position(o2)) * (1.0 / 8.0);
}

// Number of corners the two sorted triples share.
int SharedCorners(const int a[3], const int b[3]) {
  int shared = 0;
  for (int i = 0; i < 3; ++i)
    if (a[i] == b[0] || a[i] == b[1] || a[i] == b[2]) ++shared;
  return shared;
}

/// The first side of triangle t joining a and b, or -1.
int SideOf(const StepMesh& m, int t, int a, int b) {
  const auto& c = m.triangles[t];
  for (int k = 0; k < 3; ++k) {
    const int u = c[k], w = c[(k + 1) % 3];
    if ((u == a && w == b) || (u == b && w == a)) return k;
  }
  return -1;
}

/// Vertices on a free side: a side of one triangle side only.
std::vector<char> FreeSideVertices(const StepMesh& m) {
  std::vector<char> frozen(m.positions.size(), 0);
  for (int t = 0; t < static_cast<int>(m.triangles.size()); ++t) {
    const auto& c = m.triangles[t];
    for (int s = 0; s < 3; ++s) {
      const int a = c[s], b = c[(s + 1) % 3];
      int first, second, sides = 0;
      for (int k = 0; k < 3; ++k) {
        const int u = c[k], w = c[(k + 1) % 3];
        if ((u == a && w == b) || (u == b && w == a)) ++sides;
      }
      if (a != b && sides == 1 && m.CountOnEdge(a, b, first, second) == 1) frozen[a] = frozen[b] = 1;
    }
  }
  return frozen;
}

/// One Loop step of `in` (whose fans are built): its vertices first, then one point per edge in
/// the order the triangles meet them, and four triangles per triangle.
StepMesh LoopStep(const StepMesh& in, bool freeze) {
  StepMesh out;
  out.positions = in.positions;
  out.positions.reserve(in.positions.size() + 2 * in.triangles.size());
  out.triangles.reserve(4 * in.triangles.size());
  auto position = [&in](int v) { return in.positions[v]; };
  // An edge's point is made once, at the first side of the lowest triangle on the edge, and kept
  // in that side's slot. A side joining a corner to itself has its point per corner.
  std::vector<int> slot(3 * in.triangles.size(), -1);
  std::unordered_map<int, int> selfPoints;
  auto add = [&out](const QVRMathPoint& p) {
    out.positions.push_back(p);
    return static_cast<int>(out.positions.size()) - 1;
  };
  auto edgePointOf = [&](int t, int side) {
    const auto& c = in.triangles[t];
    const int e1 = c[side], e2 = c[(side + 1) % 3], opposite = c[(side + 2) % 3];
    if (e1 == e2) {
      auto [it, added] = selfPoints.emplace(e1, 0);
      if (added) it->second = add((position(e1) + position(e2)) * 0.5);
      return it->second;
    }
    const int owner = in.FirstOnEdge(e1, e2);
    const int ownerSide = SideOf(in, owner, e1, e2);
    if (owner != t || ownerSide != side) return slot[3 * static_cast<size_t>(owner) + ownerSide];
    int t1 = -1, t2 = -1;
    in.CountOnEdge(e1, e2, t1, t2);
    QVRMathPoint p;
    // A border edge: the midpoint.
    if (t2 < 0) {
      p = (position(e1) + position(e2)) * 0.5;
    } else {
      int tri1[3] = {in.triangles[t1][0], in.triangles[t1][1], in.triangles[t1][2]};
      int tri2[3] = {in.triangles[t2][0], in.triangles[t2][1], in.triangles[t2][2]};
      std::sort(tri1, tri1 + 3);
      std::sort(tri2, tri2 + 3);
      const int shared = SharedCorners(tri1, tri2);
      if (shared == 3)
        p = (position(e1) + position(e2)) * (3.0 / 8.0) + position(opposite) * 0.25;
      else if (shared == 2)
        p = InteriorEdgePoint(tri1, tri2, position);
      else
        p = (position(e1) + position(e2)) * 0.5;
    }
    return slot[3 * static_cast<size_t>(t) + side] = add(p);
  };
  for (int t = 0; t < static_cast<int>(in.triangles.size()); ++t) {
    const auto& c = in.triangles[t];
    const int mab = edgePointOf(t, 0);
    const int mbc = edgePointOf(t, 1);
    const int mca = edgePointOf(t, 2);
    out.triangles.push_back({mab, mbc, mca});
    out.triangles.push_back({c[0], mab, mca});
    out.triangles.push_back({c[1], mbc, mab});
    out.triangles.push_back({c[2], mca, mbc});
  }

  // Old vertices: the interior mask, also at the border (frozen border vertices stay). The
  // neighbours are summed in the order the poly mesh lists them: first met over the fan.
  const std::vector<char> frozen = freeze ? FreeSideVertices(in) : std::vector<char>(in.positions.size(), 0);
  std::vector<int> seenBy(in.positions.size(), -1);
  for (int v = 0; v < static_cast<int>(in.positions.size()); ++v) {
    if (frozen[v]) continue;
    QVRMathPoint sum;
    int n = 0;
    seenBy[v] = v;
    for (int k = in.fanStart[v]; k < in.fanStart[v + 1]; ++k) {
      const auto& c = in.triangles[in.fan[k]];
      const int i = c[0] == v ? 0 : (c[1] == v ? 1 : 2);
      for (int step : {1, 2}) {
        const int w = c[(i + step) % 3];
        if (seenBy[w] == v) continue;
        seenBy[w] = v;
        sum += in.positions[w];
        ++n;
      }
    }
    if (n == 0) continue;  // an isolated vertex has no mask
    const double beta = n == 3 ? 3.0 / 16.0 : 3.0 / (8.0 * n);
    out.positions[v] = in.positions[v] * (1.0 - n * beta) + sum * beta;
  }
  return out;
}

/// The connected components of more than kSmallComponent triangles, triangles being connected
/// across a side, in the order of their lowest triangle: each with its triangles in increasing
/// number and the vertices they use in increasing number (as copies of the components would be).
std::vector<StepMesh> Components(StepMesh& mesh) {
  mesh.BuildFans();
  const int nt = static_cast<int>(mesh.triangles.size());
  QVRDisjointSets pieces(nt);
  // The triangles of an edge are those holding both its ends: join each to the lowest of them.
  for (int t = 0; t < nt; ++t) {
    const auto& c = mesh.triangles[t];
    for (int s = 0; s < 3; ++s) {
      const int first = mesh.FirstOnEdge(c[s], c[(s + 1) % 3]);
      if (first >= 0 && first != t) pieces.Join(t, first);
    }
  }
  std::vector<int> componentOf(nt, -1), rootComponent(nt, -1), sizes;
  for (int t = 0; t < nt; ++t) {
    int& id = rootComponent[pieces.Find(t)];
    if (id < 0) id = static_cast<int>(sizes.size()), sizes.push_back(0);
    componentOf[t] = id;
    ++sizes[id];
  }
  std::vector<StepMesh> components;
  // One component using every vertex is the mesh itself.
  if (sizes.size() == 1 && sizes[0] > kSmallComponent) {
    std::vector<char> used(mesh.positions.size(), 0);
    for (const auto& c : mesh.triangles) used[c[0]] = used[c[1]] = used[c[2]] = 1;
    if (std::find(used.begin(), used.end(), 0) == used.end()) {
      components.push_back(std::move(mesh));
      return components;
    }
  }
  std::vector<int> kept(sizes.size(), -1);
  for (size_t id = 0; id < sizes.size(); ++id)
    if (sizes[id] > kSmallComponent) kept[id] = static_cast<int>(components.size()), components.emplace_back();
  std::vector<std::vector<int>> trianglesOf(components.size());
  for (int t = 0; t < nt; ++t)
    if (kept[componentOf[t]] >= 0) trianglesOf[kept[componentOf[t]]].push_back(t);
  // The vertices of each component in increasing number: (vertex, component) pairs, one per use,
  // bucketed by vertex.
  const int nv = static_cast<int>(mesh.positions.size());
  std::vector<int> stamp(nv, -1), pairStart(nv + 1, 0), pairVertex, pairComponent;
  for (int k = 0; k < static_cast<int>(components.size()); ++k)
    for (int t : trianglesOf[k])
      for (int v : mesh.triangles[t])
        if (stamp[v] != k) stamp[v] = k, pairVertex.push_back(v), pairComponent.push_back(k), ++pairStart[v + 1];
  for (int v = 0; v < nv; ++v) pairStart[v + 1] += pairStart[v];
  std::vector<int> byVertex(pairVertex.size());
  for (size_t i = 0; i < pairVertex.size(); ++i) byVertex[pairStart[pairVertex[i]]++] = pairComponent[i];
  std::vector<std::vector<int>> used(components.size());
  for (int v = 0, i = 0; v < nv; ++v)
    for (; i < pairStart[v]; ++i) used[byVertex[i]].push_back(v);
  // A vertex may be shared by components that touch only there: each component is finished
  // before the next one renumbers it.
  std::vector<int> index(nv, -1);
  for (size_t k = 0; k < components.size(); ++k) {
    for (int v : used[k]) {
      index[v] = static_cast<int>(components[k].positions.size());
      components[k].positions.push_back(mesh.positions[v]);
    }
    for (int t : trianglesOf[k]) {
      const auto& c = mesh.triangles[t];
      components[k].triangles.push_back({index[c[0]], index[c[1]], index[c[2]]});
    }
  }
  return components;
}

/// Appends the step mesh to the mesh, its vertices first in order; the components stay disjoint.
void Append(const StepMesh& m, QVRIPolyMesh& target) {
  if (auto* impl = dynamic_cast<QVRPolyMeshImpl*>(&target)) {
    impl->Append(m.positions, m.triangles);
    return;
  }
  const int offset = target.GetMaxVertexNumber();
  for (const QVRMathPoint& p : m.positions) target.AddVertex(p);
  for (const auto& c : m.triangles) target.AddTriangle(offset + c[0] + 1, offset + c[1] + 1, offset + c[2] + 1);
}

}  // namespace

QVRTqmLoopSmoothMesh::QVRTqmLoopSmoothMesh(QVRIPolyMesh* mesh) : m_input(mesh) {}

QVRTqmLoopSmoothMesh::~QVRTqmLoopSmoothMesh() {
  m_input = nullptr;
  m_result = nullptr;
  m_polyFactory = nullptr;
}

void QVRTqmLoopSmoothMesh::FreezeBoundaries(unsigned char freeze) { m_freezeBoundaries = freeze; }

long QVRTqmLoopSmoothMesh::Run(int steps) {
  m_result = nullptr;
  if (!m_input) {
    QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmLoopSmoothMesh: no mesh\n";
    return QVR_E_FAIL;
  }
  if (HasNonFiniteVertex(*m_input)) {
    QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmLoopSmoothMesh: a vertex position is not finite\n";
    return QVR_E_FAIL;
  }
  if (!FitsInInt(m_input->GetNbTriangles(), steps)) {
    QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmLoopSmoothMesh: " << steps << " steps make too many triangles\n";
    return QVR_E_FAIL;
  }
  try {
    if (!m_polyFactory) m_polyFactory = QVRPolyFactoryRetriever::GetPolyFactory();
    // Components and steps run on flat arrays; the merged mesh is built once from them.
    StepMesh input = ReadStepMesh(*m_input);
    std::vector<StepMesh> subdivided = Components(input);
    int points = 0, triangles = 0;
    for (StepMesh& component : subdivided) {
      for (int k = 1; k <= steps; ++k) {
        if (component.fanStart.size() != component.positions.size() + 1) component.BuildFans();
        component = LoopStep(component, m_freezeBoundaries != 0);
      }
      points += static_cast<int>(component.positions.size());
      triangles += static_cast<int>(component.triangles.size());
    }
    QVRIPolyMesh* result = nullptr;
    if (QVRFailed(m_polyFactory->CreatePolyMesh(result)) || !result) return QVR_E_FAIL;
    Reserve(*result, points, triangles);
    try {
      for (const StepMesh& component : subdivided) Append(component, *result);
    } catch (...) {
      m_polyFactory->DeletePolyMesh(result);
      throw;
    }
    m_result = result;
    return QVR_S_OK;
  } catch (const std::bad_alloc&) {
  } catch (const QVRError&) {
  }
  QVRTqmBasicOpsAlwaysOut() << "@@@@ QVRTqmLoopSmoothMesh: no memory\n";
  return QVR_E_FAIL;
}

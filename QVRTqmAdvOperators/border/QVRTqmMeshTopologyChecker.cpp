#include "QVRTqmMeshTopologyChecker.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"

#include <unordered_map>

namespace {

void Say(const char* text) { QVRTqmBorderAlwaysOut() << text << "\n"; }

// Corner of triangle `t` that holds vertex `v`, or -1.
int CornerOf(const std::vector<int>& triangles, int t, int v) {
  for (int k = 0; k < 3; ++k)
    if (triangles[3 * t + k] == v) return k;
  return -1;
}

}  // namespace

QVRTqmMeshTopologyChecker::QVRTqmMeshTopologyChecker(QVRFyrPolygon* polygon) : m_polygon(polygon) {}

QVRTqmMeshTopologyChecker::~QVRTqmMeshTopologyChecker() = default;

// Triangle and neighbour arrays over the live points and triangles, in number order.
void QVRTqmMeshTopologyChecker::ReadArrays() {
  QVRTqmPolygonSession session(m_polygon);
  std::unordered_map<int, int> pointIdx;  // point number -> rank
  for (int p = 1; p <= m_polygon->GetMaxVertexNumber(); ++p) {
    double xyz[3];
    if (m_polygon->GetVertexCoordinates(p, xyz)) pointIdx.emplace(p, static_cast<int>(pointIdx.size()));
  }
  std::unordered_map<int, int> triangleIdx;  // triangle number -> rank
  for (int t = 1; t <= m_polygon->GetNbTriangles(true); ++t)
    if (m_polygon->IsATriangle(t)) triangleIdx.emplace(t, static_cast<int>(triangleIdx.size()));
  m_nbVertices = static_cast<int>(pointIdx.size());
  m_nbTriangles = static_cast<int>(triangleIdx.size());
  m_triangles.assign(3 * m_nbTriangles, -1);
  m_neighbours.assign(3 * m_nbTriangles, -1);
  for (const auto& [t, tIdx] : triangleIdx) {
    int v[3], n[3];
    m_polygon->GetTriangleNeighbours(t, v, n);
    for (int k = 0; k < 3; ++k) {
      m_triangles[3 * tIdx + k] = pointIdx.at(v[k]);
      m_neighbours[3 * tIdx + k] = n[k] > 0 ? triangleIdx.at(n[k]) : -1;
    }
  }
}

bool QVRTqmMeshTopologyChecker::Run() {
  if (!m_polygon) return true;
  ReadArrays();
  if (m_nbTriangles >= 1) {
    m_incidence = std::make_unique<QVRRawCollint[]>(m_nbVertices);
    for (int t = 0; t < m_nbTriangles; ++t)
      for (int k = 0; k < 3; ++k) m_incidence[m_triangles[3 * t + k]].Append(t);
  }
  if (CheckTriangles()) return false;
  if (!m_incidence) {
    Say(" Input Error ");
    return false;
  }
  for (int v = 0; v < m_nbVertices; ++v)
    if (!CheckVertexFan(v)) return false;
  return true;
}

// Walks the triangles round v from its first triangle, forward and then, from a border, backward:
// they must all be reached, through edges whose triangles hold v.
bool QVRTqmMeshTopologyChecker::CheckVertexFan(int v) const {
  const QVRRawCollint& list = m_incidence[v];
  const int n = list.Size();
  if (n == 0) {
    Say(" ~~~~~~ Isolated Vertix found!!~~~~~~ ");
    return false;
  }
  const int t0 = list[1];
  if (t0 < 0 || t0 >= m_nbTriangles) {
    Say(" ~~~~~~ overflow array found!!~~~~~~ ");
    return false;
  }
  const int c0 = CornerOf(m_triangles, t0, v);
  if (c0 < 0) {
    Say(" ~~~~~~ bad neighbor!! ~~~~~~ ");
    return false;
  }
  const int w0 = m_triangles[3 * t0 + (c0 + 1) % 3];  // the forward walk leaves t0 along v-w0
  const int u0 = m_triangles[3 * t0 + (c0 + 2) % 3];  // the backward walk along v-u0

  // One walk from t0 across the edge v-w; false on a broken fan, true at a border (count kept) or,
  // with `closed` set, back at t0.
  int count = 1;
  auto walk = [&](int w, const char* badNeighbour, bool& closed) {
    closed = false;
    int previous = t0;
    int current = t0;
    for (;;) {
      const int c = CornerOf(m_triangles, current, v);
      const int edge = m_triangles[3 * current + (c + 1) % 3] == w ? c : (c + 2) % 3;
      const int next = m_neighbours[3 * current + edge];
      if (next < 0) return true;
      if (next == previous && current != t0) return false;
      if (next == t0) {
        closed = true;
        return count == n && w == u0;
      }
      if (CornerOf(m_triangles, next, v) < 0) {
        Say(badNeighbour);
        return false;
      }
      if (++count > n) return false;
      // In `next`, leave through the edge through v other than v-w.
      const int cn = CornerOf(m_triangles, next, v);
      const int a = m_triangles[3 * next + (cn + 1) % 3];
      const int b = m_triangles[3 * next + (cn + 2) % 3];
      if (a != w && b != w) return false;
      w = a == w ? b : a;
      previous = current;
      current = next;
    }
  };
  bool closed = false;
  if (!walk(w0, " ~~~~~~bad neighbor!!~~~~~~ ", closed)) return false;
  if (closed) return true;
  if (!walk(u0, " ~~~~~~ bad neighbor!! ~~~~~~ ", closed)) return false;
  return !closed && count == n;
}

bool QVRTqmMeshTopologyChecker::CheckTriangles() const {
  if (m_nbTriangles < 1) {
    Say(" ~~~~~~ Closed Mesh ~~~~~~ ");
    return true;
  }
  auto degenerate = [&](int t) {
    const int* c = &m_triangles[3 * t];
    return c[0] == c[1] || c[1] == c[2] || c[0] == c[2];
  };
  if (m_nbTriangles == 1)
    return degenerate(0) || m_neighbours[0] != -1 || m_neighbours[1] != -1 || m_neighbours[2] != -1;
  bool border = false;
  for (int t = 0; t < m_nbTriangles; ++t) {
    if (degenerate(t)) return true;
    const int* nb = &m_neighbours[3 * t];
    if (nb[0] == -1 && nb[1] == -1 && nb[2] == -1) return true;
    for (int k = 0; k < 3; ++k) {
      if (nb[k] == t) return true;
      if (nb[k] != -1 && nb[k] == nb[(k + 1) % 3]) return true;
      if (nb[k] == -1) {
        border = true;
        continue;
      }
      // The neighbour across edge k holds both ends of the edge.
      if (CornerOf(m_triangles, nb[k], m_triangles[3 * t + k]) < 0) return true;
      if (CornerOf(m_triangles, nb[k], m_triangles[3 * t + (k + 1) % 3]) < 0) return true;
    }
  }
  if (!border) Say(" ~~~~~~ Closed Mesh ~~~~~~ ");
  return !border;
}

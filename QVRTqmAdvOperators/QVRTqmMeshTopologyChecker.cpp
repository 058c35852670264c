/*
 * Decides whether a polygon's triangles form a surface with a border in which the triangles round
 * each vertex make a single fan. Run copies the mesh into index arrays, tests the triangles
 * against their neighbours, then walks the fan of each vertex, stopping at the first defect. The
 * order matters: the later steps read the arrays that ReadTopology fills, and the walk relies on
 * neighbours that CheckTriangles has accepted. A closed mesh is turned down as well.
 */
#include "QVRTqmMeshTopologyChecker.h"

#include "QVRFyrPolygon.h"
#include "QVRPWXOutput.h"

#include <memory>
#include <unordered_map>

namespace {

constexpr char kBadNeighbour[] = " ~~~~~~ bad neighbor!! ~~~~~~ \n";

bool Fails(const char* message) {
  QVRPWXOutput::GetOut() << message;
  return false;
}

}  // namespace

// Takes over the arrays from the polygon and frees them on return. Neighbours are stored as
// triangle indices, not polygon numbers, so that they can address m_triangles directly; -1 marks a
// border edge or a neighbour outside the listed triangles.
void QVRTqmMeshTopologyChecker::ReadTopology() {
  int nPoints = 0, nTriangles = 0;
  double* xyz = nullptr;
  int *pointNums = nullptr, *indices = nullptr, *triangleNums = nullptr;
  m_polygon->GetMeshArrays(nPoints, xyz, pointNums, nTriangles, indices, triangleNums);
  std::unique_ptr<double[]> ownedXyz(xyz);
  std::unique_ptr<int[]> ownedPoints(pointNums), ownedIndices(indices), ownedTriangles(triangleNums);
  m_vertexCount = nPoints;
  m_triangleCount = indices && triangleNums ? nTriangles : 0;
  m_triangles.assign(indices, indices + 3 * m_triangleCount);
  std::unordered_map<int, int> indexOf;
  for (int t = 0; t < m_triangleCount; ++t) indexOf[triangleNums[t]] = t;
  m_neighbours.assign(3 * m_triangleCount, -1);
  for (int t = 0; t < m_triangleCount; ++t) {
    int v[3], across[3];
    if (!m_polygon->GetTriangleNeighbours(triangleNums[t], v, across)) continue;
    for (int k = 0; k < 3; ++k) {
      const auto found = indexOf.find(across[k]);
      // The number 0 stands for no neighbour here, even if the map held it.
      if (across[k] != 0 && found != indexOf.end()) m_neighbours[3 * t + k] = found->second;
    }
  }
  m_incidence.assign(m_vertexCount, QVRRawCollint());
  for (int t = 0; t < m_triangleCount; ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = m_triangles[3 * t + k];
      if (v >= 0 && v < m_vertexCount) m_incidence[v].Append(t);
    }
}

bool QVRTqmMeshTopologyChecker::Run() {
  if (!m_polygon) return true;
  ReadTopology();
  if (CheckTriangles()) return false;
  for (int v = 0; v < m_vertexCount; ++v)
    if (!CheckFan(v)) return false;
  return true;
}

// Returns true for a mesh to reject, the opposite sense to Run and CheckFan.
bool QVRTqmMeshTopologyChecker::CheckTriangles() const {
  const int* T = m_triangles.data();
  const int* N = m_neighbours.data();
  auto holds = [&](int t, int v) { return T[3 * t] == v || T[3 * t + 1] == v || T[3 * t + 2] == v; };
  auto degenerate = [&](int t) { return T[3 * t] == T[3 * t + 1] || T[3 * t + 1] == T[3 * t + 2] || T[3 * t] == T[3 * t + 2]; };
  // A lone triangle has three border edges, which the loop below would reject.
  if (m_triangleCount == 1) return degenerate(0) || N[0] != -1 || N[1] != -1 || N[2] != -1;
  bool border = false;
  for (int t = 0; t < m_triangleCount; ++t) {
    if (degenerate(t)) return true;
    const int* n = N + 3 * t;
    if (n[0] == -1 && n[1] == -1 && n[2] == -1) return true;
    for (int k = 0; k < 3; ++k) {
      if (n[k] == -1) {
        border = true;
        continue;
      }
      if (n[k] == t || n[k] == n[(k + 1) % 3]) return true;
      // The neighbour holds both ends of the edge.
      if (!holds(n[k], T[3 * t + k]) || !holds(n[k], T[3 * t + (k + 1) % 3])) return true;
    }
  }
  if (border) return false;
  QVRPWXOutput::GetOut() << " ~~~~~~ Closed Mesh ~~~~~~ \n";
  return true;
}

// Steps from triangle to triangle round v, starting across edge k of t0, where edge k joins
// corners k and k + 1 (modulo 3). Returns 1 when it closes at t0, 0 at a border and -1 on a
// defect; count grows by one per triangle entered.
int QVRTqmMeshTopologyChecker::WalkFan(int v, int t0, int k, int n, int closing, int& count) const {
  const int* T = m_triangles.data();
  const int* N = m_neighbours.data();
  int previous = t0;
  // The far end of the crossed edge, shared with the next triangle.
  int a = T[3 * t0 + k] == v ? T[3 * t0 + (k + 1) % 3] : T[3 * t0 + k];
  int next = N[3 * t0 + k];
  while (next != -1) {
    // Back at t0: the fan closes through t0's other edge at v.
    if (next == t0) return a == closing ? 1 : -1;
    int cv = -1;
    for (int c = 0; c < 3; ++c)
      if (T[3 * next + c] == v) cv = c;
    if (cv < 0) {
      QVRPWXOutput::GetOut() << kBadNeighbour;
      return -1;
    }
    // The caller passes the number of triangles at v as n, so a larger count means the walk is
    // circling without reaching t0.
    if (++count > n) return -1;
    // For corners (7, 3, 9) and v = 3, cv is 1, x is 9 and y is 7; entered with a = 9, the walk
    // leaves by edge 0 and a becomes 7.
    const int x = T[3 * next + (cv + 1) % 3], y = T[3 * next + (cv + 2) % 3];
    // Leave by the other edge through v than the one entered by.
    const int leave = x == a ? (cv + 2) % 3 : cv;
    a = x == a ? y : x;
    const int after = N[3 * next + leave];
    if (after == previous) return -1;
    previous = next;
    next = after;
  }
  return 0;
}

bool QVRTqmMeshTopologyChecker::CheckFan(int v) const {
  if (m_incidence.size() != static_cast<size_t>(m_vertexCount)) return Fails(" Input Error \n");
  const QVRRawCollint& L = m_incidence[v];
  const int n = L.Size();
  if (n == 0) return Fails(" ~~~~~~ Isolated Vertix found!!~~~~~~ \n");
  const int t0 = L[1];
  if (t0 < 0 || t0 >= m_triangleCount) return Fails(" ~~~~~~ overflow array found!!~~~~~~ \n");
  int c = -1;
  for (int k = 0; k < 3 && c < 0; ++k)
    if (m_triangles[3 * t0 + k] == v) c = k;
  if (c < 0) return Fails(kBadNeighbour);
  int count = 1;
  // Forward across the edge from v to the next corner; backward across the edge from the
  // previous corner to v.
  const int before = m_triangles[3 * t0 + (c + 2) % 3], after = m_triangles[3 * t0 + (c + 1) % 3];
  const int forward = WalkFan(v, t0, c, n, before, count);
  if (forward < 0) return false;
  // A closed fan must use up all n triangles: two separate fans of 3 at v give n = 6 but count =
  // 3, and fail.
  if (forward == 1) return count == n;
  // The forward walk met a border, so the backward one must end at a border too; count carries on
  // from the first walk.
  if (WalkFan(v, t0, (c + 2) % 3, n, after, count) != 0) return false;
  return count == n;
}

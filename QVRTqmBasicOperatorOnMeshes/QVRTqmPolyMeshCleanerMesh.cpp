/*
 * Wraps a polygon mesh for cleaning: it reports borders, unreferenced vertices and non-manifold
 * edges, and edits triangles and vertices. The constructor takes a reference on the mesh and runs
 * AnalyseOrientation, which fills the per-triangle signs that GetSign and GetTriangleInfo read.
 * Those signs describe the mesh at the time of the analysis; adding vertices or changing triangles
 * through this class does not refresh them. Lists are gathered in a paged array and handed out as
 * malloc blocks, which the caller must release with free.
 */
#include "QVRTqmPolyMeshCleanerMesh.h"

#include "QVRTqmPagedIntArray.h"

#include "QVRFyrBitsArray.h"
#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRIPolySurfaceVertexPositionLayer.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"
#include "QVRResult.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

/// A malloc copy of the paged values (null for none); false when it cannot be had.
bool HandOut(const QVRTqmPagedIntArray& values, int perItem, int& count, int*& array) {
  // The count is in items, not integers: six values with perItem 2 give a count of 3. No values is
  // a success with a null array, so callers tell failure from emptiness by the return value.
  count = 0;
  array = nullptr;
  if (values.Size() == 0) return true;
  array = static_cast<int*>(std::malloc(values.Size() * sizeof(int)));
  if (!array) return false;
  // The paged array is indexed from 1, the C array from 0.
  for (std::uint32_t i = 1; i <= values.Size(); ++i) array[i - 1] = values[i];
  count = static_cast<int>(values.Size()) / perItem;
  return true;
}

// Storing the lower vertex first gives an edge the same pair whichever way its triangle runs it;
// GetBorderEdgeMaxVertices relies on the higher one coming second.
void AppendEdge(QVRTqmPagedIntArray& out, int a, int b) {
  out.Append(std::min(a, b));
  out.Append(std::max(a, b));
}

/// Position of the side a -> b in the corners: 0..2, or -1.
int SideOf(const int v[3], int a, int b, bool& sameDirection) {
  // For corners 4, 7, 9, the side 7 -> 4 is found at position 0 with sameDirection false. When no
  // side matches, sameDirection is left as it was.
  for (int j = 0; j < 3; ++j) {
    const int p = v[j], q = v[(j + 1) % 3];
    if (p == a && q == b) return sameDirection = true, j;
    if (p == b && q == a) return sameDirection = false, j;
  }
  return -1;
}

}  // namespace

QVRTqmPolyMeshCleanerMesh::QVRTqmPolyMeshCleanerMesh(QVRIPolyMesh* mesh) : m_mesh(mesh) {
  // Balanced by the Release in the destructor, so the mesh stays alive as long as this object
  // holds it.
  if (m_mesh) m_mesh->AddRef();
  AnalyseOrientation();
}

QVRTqmPolyMeshCleanerMesh::~QVRTqmPolyMeshCleanerMesh() {
  m_orientable = false;
  if (m_positions) m_positions->Release();
  if (m_mesh) m_mesh->Release();
}

void QVRTqmPolyMeshCleanerMesh::AnalyseOrientation() {
  // Dropping the earlier layer and signs first lets the analysis run again without leaking a
  // reference or mixing old signs with new ones.
  if (m_positions) std::exchange(m_positions, nullptr)->Release();
  m_signs.clear();
  m_orientable = false;
  if (!m_mesh || QVRFailed(m_mesh->GetVertexPositionLayer(m_positions)) || !m_positions) {
    m_positions = nullptr;
    return;
  }
  const int T = m_mesh->GetMaxTriangleNumber();
  // Below two triangles there is nothing to compare: the signs stay empty, GetSign returns 0 and
  // GetTriangleInfo reports the triangle as oriented.
  if (T < 2) {
    std::exchange(m_positions, nullptr)->Release();
    return;
  }
  // One extra slot lets triangle numbers, which start at 1, index directly; 0 marks a triangle the
  // walk did not reach.
  m_signs.assign(T + 1, 0);
  std::vector<char> visited(T + 1, 0);
  int plus = 0, minus = 0, conflicts = 0;
  std::deque<int> queue;
  for (int t = 1; t <= T; ++t) {
    if (visited[t] || !IsValidTriangle(t)) continue;
    // Each unvisited valid triangle seeds a new connected piece with sign 1, and the breadth-first
    // walk below spreads signs from it across shared sides.
    m_signs[t] = 1, visited[t] = 1, ++plus;
    queue.push_back(t);
    while (!queue.empty()) {
      const int u = queue.front();
      queue.pop_front();
      int vu[3], nu[3];
      if (!m_mesh->GetTriangleNeighbours(u, vu, nu)) continue;
      for (int j = 0; j < 3; ++j) {
        const int w = nu[j];
        int vw[3];
        // A neighbour number of zero or less has no triangle to walk to.
        if (w <= 0 || !m_mesh->GetTriangle(w, vw)) continue;
        bool same = false;
        if (SideOf(vw, vu[j], vu[(j + 1) % 3], same) < 0) continue;
        // A side run the same way by both triangles means opposite orientations.
        const int expected = same ? -m_signs[u] : m_signs[u];
        // A triangle reached again must agree with the sign it already has. A disagreement means
        // no consistent choice exists for this piece, as on a Möbius strip.
        if (visited[w]) {
          if (m_signs[w] != expected) ++conflicts;
          continue;
        }
        m_signs[w] = expected, visited[w] = 1;
        (expected > 0 ? plus : minus) += 1;
        queue.push_back(w);
      }
    }
  }
  m_orientable = conflicts == 0;
  // The majority becomes positive: 2 plus and 5 minus are all negated, leaving 5 triangles at +1.
  // The flip covers the whole mesh, not one piece at a time, and a tie changes nothing.
  if (plus < minus)
    for (int& s : m_signs) s = -s;
}

int QVRTqmPolyMeshCleanerMesh::GetSign(int triangle) const {
  // Numbers outside the analysed range, including triangles added later, give 0.
  return triangle >= 0 && triangle < static_cast<int>(m_signs.size()) ? m_signs[triangle] : 0;
}

int QVRTqmPolyMeshCleanerMesh::GetMaxVertexNumber() { return m_mesh ? m_mesh->GetMaxVertexNumber() : 0; }

int QVRTqmPolyMeshCleanerMesh::GetMaxTriangleNumber() { return m_mesh ? m_mesh->GetMaxTriangleNumber() : 0; }

void QVRTqmPolyMeshCleanerMesh::AddVertex(const double* xyz, int& vertex) {
  vertex = 0;
  if (!m_mesh) return;
  // A null xyz places the vertex at the origin.
  vertex = m_mesh->AddVertex(xyz ? QVRMathPoint(xyz[0], xyz[1], xyz[2]) : QVRMathPoint(0.0, 0.0, 0.0));
}

bool QVRTqmPolyMeshCleanerMesh::IsValidTriangle(int triangle) {
  int v[3];
  return m_mesh && m_mesh->GetTriangle(triangle, v) && v[0] > 0 && v[1] > 0 && v[2] > 0;
}

void QVRTqmPolyMeshCleanerMesh::GetVertexPosition(int vertex, double xyz[3]) {
  QVRMathPoint p;
  // When no position can be read, xyz is left untouched, so callers should initialise it.
  if (m_positions && m_positions->GetPosition(vertex, p))
    for (int c = 0; c < 3; ++c) xyz[c] = p[c];
}

bool QVRTqmPolyMeshCleanerMesh::GetBorderEdges(int& count, int*& pairs) {
  count = 0;
  pairs = nullptr;
  if (!m_mesh) return false;
  QVRTqmPagedIntArray edges;
  // Triangle numbers may have gaps, so the loops run to the highest number and skip those the mesh
  // does not return.
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3], n[3];
    if (!m_mesh->GetTriangleNeighbours(t, v, n)) continue;
    for (int j = 0; j < 3; ++j)
      if (n[j] == 0) AppendEdge(edges, v[j], v[(j + 1) % 3]);
  }
  return HandOut(edges, 2, count, pairs);
}

bool QVRTqmPolyMeshCleanerMesh::GetBorderEdgeMaxVertices(int& count, int*& list, bool) {
  // The incoming list is freed, so it must be null or a malloc block, for instance the result of
  // an earlier call.
  std::free(std::exchange(list, nullptr));
  count = 0;
  int pairCount = 0;
  int* pairs = nullptr;
  // Unlike GetBorderEdges, a mesh without border edges gives false here.
  if (!GetBorderEdges(pairCount, pairs) || pairCount == 0) return false;
  QVRTqmPagedIntArray highest;
  // A vertex that is the higher end of several border edges appears once per edge.
  for (int i = 0; i < pairCount; ++i) highest.Append(pairs[2 * i + 1]);
  std::free(pairs);
  return HandOut(highest, 1, count, list) && count > 0;
}

bool QVRTqmPolyMeshCleanerMesh::GetUnreferencedVertices(int& count, int*& list) {
  count = 0;
  list = nullptr;
  if (!m_mesh) return false;
  const int V = m_mesh->GetMaxVertexNumber();
  QVRFyrBitsArray used;
  // The bits are indexed by vertex number, from 1 to V.
  if (!used.SetSize(V)) return false;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!m_mesh->GetTriangle(t, v)) continue;
    for (int c : v)
      if (c > 0) used.Set(c);
  }
  QVRTqmPagedIntArray out;
  for (int v = 1; v <= V; ++v)
    if (!used.Get(v)) out.Append(v);
  return HandOut(out, 1, count, list);
}

bool QVRTqmPolyMeshCleanerMesh::GetNonManifoldEdges(int& count, int*& pairs) {
  count = 0;
  pairs = nullptr;
  if (!m_mesh) return false;
  // Per lower vertex, the uses of each higher vertex: edges come out by lower then higher number.
  std::vector<std::map<int, int>> uses(m_mesh->GetMaxVertexNumber() + 1);
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!IsValidTriangle(t) || !m_mesh->GetTriangle(t, v)) continue;
    for (int j = 0; j < 3; ++j) {
      const int a = std::min(v[j], v[(j + 1) % 3]), b = std::max(v[j], v[(j + 1) % 3]);
      // An edge shared by three triangles reaches a use count of 3 and is reported once; one or
      // two uses are ordinary border or inner edges.
      if (a < static_cast<int>(uses.size())) ++uses[a][b];
    }
  }
  QVRTqmPagedIntArray out;
  for (size_t a = 0; a < uses.size(); ++a)
    for (const auto& [b, n] : uses[a])
      if (n > 2) AppendEdge(out, static_cast<int>(a), b);
  return HandOut(out, 2, count, pairs);
}

void QVRTqmPolyMeshCleanerMesh::GetTriangleInfo(int triangle, int vertices[3], int neighbours[3], bool& oriented) {
  for (int j = 0; j < 3; ++j) vertices[j] = neighbours[j] = 0;
  oriented = true;
  if (!m_mesh || triangle <= 0 || triangle > m_mesh->GetMaxTriangleNumber()) return;
  // A triangle whose sign is 0 counts as not oriented; without any signs the default of true
  // stands.
  if (!m_signs.empty()) oriented = GetSign(triangle) == 1;
  int v[3], n[3];
  // Returning here leaves the zeros set at the top, so callers can recognise an unusable triangle
  // by vertices[0] == 0.
  if (!m_mesh->GetTriangleNeighbours(triangle, v, n) || v[0] <= 0 || v[1] <= 0 || v[2] <= 0) return;
  for (int j = 0; j < 3; ++j) vertices[j] = v[j], neighbours[j] = n[j];
}

int QVRTqmPolyMeshCleanerMesh::GetTrianglesAroundVertex(int vertex, int*& list) {
  list = nullptr;
  QVRRawCollint around;
  if (!m_mesh || !m_mesh->GetTrianglesAroundVertex(vertex, around)) return 0;
  QVRTqmPagedIntArray positive;
  for (int i = 1; i <= around.Size(); ++i)
    if (around[i] > 0) positive.Append(around[i]);
  int count = 0;
  // Failure and an empty result both come back as 0 with a null list.
  return HandOut(positive, 1, count, list) ? count : 0;
}

void QVRTqmPolyMeshCleanerMesh::SetTriangle(int triangle, const int v[3]) {
  if (!m_mesh) return;
  // A triangle needs three distinct corners, so one that collapses, say to 5, 5, 8 after a vertex
  // merge, is removed instead of modified.
  if (v[0] != v[1] && v[1] != v[2] && v[2] != v[0])
    m_mesh->ModifyTriangle(triangle, v[0], v[1], v[2]);
  else
    m_mesh->RemoveTriangle(triangle, 0);
}

void QVRTqmPolyMeshCleanerMesh::RemoveTriangle(int triangle) {
  if (m_mesh) m_mesh->RemoveTriangle(triangle, 0);
}

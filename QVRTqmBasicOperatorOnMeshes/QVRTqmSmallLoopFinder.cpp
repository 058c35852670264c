/*
 * Chains the border edges of a mesh into vertex loops. Run turns each border edge into two
 * opposite half-edges, sorts them by start vertex so that those leaving a vertex form one block,
 * and walks from block to block, marking both directions as used. Where three or more half-edges
 * leave a vertex, they are first ordered by angle. The loops lie end to end in one vertex list,
 * with 1-based first and last positions that GetLoop reads back.
 */
#include "QVRTqmSmallLoopFinder.h"

#include "QVRIPolyMesh.h"
#include "QVRMathPlane.h"
#include "QVRMathVector.h"
#include "QVRPolyGeoUtil.h"
#include "QVRResult.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace {

/// A border half-edge.
struct HalfEdge {
  int start, end;
  int used = 0;
  int singular = 0;
  // Stays -1 away from singular vertices, where the stable sort then keeps the existing order.
  int angleKey = -1;
};

bool ByStartThenAngle(const HalfEdge& a, const HalfEdge& b) {
  return a.start != b.start ? a.start < b.start : a.angleKey < b.angleKey;
}

/// Border edges by parity: the sides used an odd number of times, as (lower, higher) pairs.
std::vector<std::pair<int, int>> BorderEdges(QVRIPolyMesh& mesh) {
  // A side is in the map while its count is odd: the second use removes it, a third puts it back.
  // Triangles (1,2,3) and (2,3,4) share side 2-3, which leaves 1-2, 1-3, 2-4 and 3-4.
  std::map<std::pair<int, int>, int> parity;
  for (int t = 1; t <= mesh.GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!mesh.IsATriangle(t) || !mesh.GetTriangle(t, v)) continue;
    for (int j = 0; j < 3; ++j) {
      // Ordering the two ends makes the side the same whichever way a triangle runs along it.
      const std::pair<int, int> e(std::min(v[j], v[(j + 1) % 3]), std::max(v[j], v[(j + 1) % 3]));
      auto it = parity.find(e);
      if (it == parity.end())
        parity.emplace(e, 1);
      else
        parity.erase(it);
    }
  }
  std::vector<std::pair<int, int>> edges;
  edges.reserve(parity.size());
  for (const auto& entry : parity) edges.push_back(entry.first);
  return edges;
}

/// Normal at a singular vertex: its vertex normal, or that of its first triangle when too short.
QVRMathVector NormalAt(QVRIPolyMesh& mesh, int v) {
  QVRPolyGeoUtil geometry(&mesh);
  QVRMathVector n;
  if (geometry.GetVertexNormal(v, n) && n.Norm() >= 0.0001) return n;
  QVRRawCollint around;
  if (mesh.GetTrianglesAroundVertex(v, around) && around.Size() > 0) geometry.GetTriangleNormal(around[1], n);
  return n;
}

/// Angle keys of the half-edges [first, last) leaving the singular vertex v: the angle from the
/// first one about the normal, in thousandths of a degree.
void SetAngleKeys(QVRIPolyMesh& mesh, int v, std::vector<HalfEdge>& records, size_t first, size_t last) {
  QVRMathPoint centre;
  mesh.GetVertexPosition(v, centre);
  const QVRMathPlane plane(centre, NormalAt(mesh, v));
  double u0 = 0.0, v0 = 0.0;
  for (size_t k = first; k < last; ++k) {
    QVRMathPoint p;
    mesh.GetVertexPosition(records[k].end, p);
    double a = 0.0, b = 0.0;
    plane.Project(p, a, b);
    // The first half-edge is the zero direction and gets key 0. Relative to (1,0), a projection at
    // (0,1) gives 90 degrees and key 90000, while (0,-1) gives -90, turned into 270 and key
    // 270000.
    if (k == first) u0 = a, v0 = b;
    double angle = std::atan2(u0 * b - v0 * a, u0 * a + v0 * b);
    if (angle < 0.0) angle += 2.0 * 3.14159265;
    records[k].singular = 1;
    records[k].angleKey = static_cast<int>(angle * 180.0 / 3.14159265 * 1000.0);
  }
}

}  // namespace

QVRRawCollint& QVRTqmSmallLoopFinder::GetLoop(int i) {
  m_scratch.RemoveAll();
  if (i < 1 || i > m_starts.Size()) return m_scratch;
  // Both ends are included, so a closed loop comes out with its first vertex repeated.
  for (int k = m_starts[i]; k <= m_ends[i]; ++k) m_scratch.Append(m_loopVertices[k]);
  return m_scratch;
}

long QVRTqmSmallLoopFinder::Run() {
  m_loopVertices.RemoveAll(), m_starts.RemoveAll(), m_ends.RemoveAll(), m_singular.RemoveAll();
  m_error = 0;
  if (!m_mesh) return m_error = 1, QVR_E_FAIL;
  if (m_mesh->GetNbTriangles() == 0) return m_error = 2, QVR_E_FAIL;
  std::vector<HalfEdge> records;
  try {
    for (const auto& e : BorderEdges(*m_mesh)) {
      // Both directions are recorded because the parity count has lost the orientation of the
      // edge.
      records.push_back({e.first, e.second});
      records.push_back({e.second, e.first});
    }
  } catch (const std::bad_alloc&) {
    return m_error = 1, QVR_E_FAIL;
  }
  std::stable_sort(records.begin(), records.end(), ByStartThenAngle);

  // Blocks of records by start vertex; ends of open chains start loops.
  std::vector<size_t> startRecords;
  for (size_t k = 0; k < records.size();) {
    size_t e = k;
    while (e < records.size() && records[e].start == records[k].start) ++e;
    // The block size tells the vertex apart: one half-edge ends an open chain, two pass straight
    // through, three or more make it singular.
    if (e - k == 1) startRecords.push_back(k);
    if (e - k >= 3) {
      m_singular.Append(records[k].start);
      SetAngleKeys(*m_mesh, records[k].start, records, k, e);
    }
    k = e;
  }
  // The new keys call for a second sort. It moves records only within their block, so the
  // positions already in startRecords, whose blocks hold a single record, remain valid.
  if (m_singular.Size() > 0) std::stable_sort(records.begin(), records.end(), ByStartThenAngle);
  // Without open chains, walks begin at the singular vertices first. A walk stops on returning to
  // its start, so loops that touch there are cut apart at that vertex.
  if (startRecords.empty()) {
    for (size_t k = 0; k < records.size(); ++k)
      if (records[k].singular) startRecords.push_back(k);
    for (size_t k = 0; k < records.size(); ++k)
      if (!records[k].singular) startRecords.push_back(k);
  }

  // Relies on the records being sorted by start, and compares nothing else.
  auto blockOf = [&records](int v) {
    return std::equal_range(records.begin(), records.end(), HalfEdge{v, 0},
                            [](const HalfEdge& a, const HalfEdge& b) { return a.start < b.start; });
  };
  for (size_t s : startRecords) {
    if (records[s].used) continue;
    records[s].used = 1;
    m_starts.Append(m_loopVertices.Size() + 1);
    m_loopVertices.Append(records[s].start);
    m_loopVertices.Append(records[s].end);
    int from = records[s].start, at = records[s].end;
    // A loop ends where it began, so that loops touching at a vertex stay apart.
    while (at != records[s].start) {
      auto block = blockOf(at);
      if (block.first == block.second) {
        m_loopVertices.RemoveAll(), m_starts.RemoveAll(), m_ends.RemoveAll();
        return m_error = 3, QVR_E_FAIL;
      }
      auto next = block.second;
      // The half-edge leading straight back is used up first, otherwise the same border would be
      // walked again in the other direction.
      for (auto it = block.first; it != block.second; ++it) {
        if (it->end == from && !it->used) {
          it->used = 1;
          break;
        }
      }
      // Takes the first unused half-edge that does not turn back, which at a singular vertex is
      // the one with the smallest angle key.
      for (auto it = block.first; it != block.second; ++it)
        if (!it->used && it->end != from) {
          next = it;
          break;
        }
      // Nowhere left to go: the chain is open and its last vertex differs from its first.
      if (next == block.second) break;
      next->used = 1;
      m_loopVertices.Append(next->end);
      from = at, at = next->end;
    }
    // The closing half-edge back into the first vertex is used by the loop.
    if (at == records[s].start) {
      auto block = blockOf(at);
      for (auto it = block.first; it != block.second; ++it)
        if (it->end == from && !it->used) {
          it->used = 1;
          break;
        }
    }
    m_ends.Append(m_loopVertices.Size());
  }
  return QVR_S_OK;
}

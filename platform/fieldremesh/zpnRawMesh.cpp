/*
 * Stores a triangle mesh in tables where removal only clears a live bit, so ids stay stable until
 * compact() renumbers everything. Half-edge 3 * t + k belongs to corner k of triangle t, and the
 * neighbour and flag tables are indexed by it. Adding or removing triangles does not update the
 * neighbours, so buildNeighborInfo() has to run after such edits and before generateNormals() is
 * asked to mark sharp edges.
 */
#include "zpnRawMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zpn {
namespace geometry {

BitField::BitField(size_t iSize) { resize(iSize); }

// Has to clear before the size and words change. Shrinking from 70 to 65 bits keeps two words, so
// bits 65 to 69 would otherwise come back set on the next growth.
void BitField::resize(size_t iSize) {
  // Bits past the size are kept clear, so that growing gives clear bits.
  for (size_t i = iSize; i < m_size && i < m_words.size() * 64; ++i) clear(i);
  m_size = iSize;
  m_words.resize((iSize + 63) / 64, 0);
}

RawMesh::RawMesh(int) {}
RawMesh::~RawMesh() = default;

void RawMesh::createTriangles() {
  m_triangles.clear();
  m_neighbors.clear();
  m_edgeFeatures.clear();
  m_triangleAlive.resize(0);
  m_numTriangles = 0;
}

uint32_t RawMesh::addPoint(float iX, float iY, float iZ) {
  const uint32_t id = uint32_t(m_points.size());
  m_points.emplace_back(iX, iY, iZ);
  m_normals.emplace_back(Eigen::Vector3f::Zero());
  m_pointAlive.resize(m_points.size());
  // Growing only adds a clear bit; setting it is what makes the point live.
  m_pointAlive.set(id);
  ++m_numPoints;
  return id;
}

// Returns kInvalid and adds nothing when a corner is not a live point; otherwise the three flags
// of the new triangle start at 0.
uint32_t RawMesh::addTriangle(uint32_t iA, uint32_t iB, uint32_t iC) {
  if (!pointExists(iA) || !pointExists(iB) || !pointExists(iC)) return kInvalid;
  const uint32_t id = uint32_t(m_triangles.size());
  m_triangles.push_back({iA, iB, iC});
  m_edgeFeatures.resize(m_triangles.size() * 3, 0);
  m_triangleAlive.resize(m_triangles.size());
  m_triangleAlive.set(id);
  ++m_numTriangles;
  return id;
}

void RawMesh::removeTriangle(uint32_t t) {
  if (!triangleExists(t)) return;
  m_triangleAlive.clear(t);
  --m_numTriangles;
}

// Left unnormalized: its length is twice the area, so legs of 2 and 3 at a right angle give 6, and
// a degenerate triangle gives zero.
Eigen::Vector3f RawMesh::triangleNormal(uint32_t t) const {
  const auto& c = m_triangles[t];
  return (m_points[c[1]] - m_points[c[0]]).cross(m_points[c[2]] - m_points[c[0]]);
}

// Flags accumulate by OR, and an id past the table is ignored.
void RawMesh::setEdgeFeature(uint32_t e, uint8_t iKind) {
  if (e < m_edgeFeatures.size()) m_edgeFeatures[e] |= iKind;
}

// Pairs half-edges by looking up the reversed point pair in a hash map, then keeps only the pairs
// that point at each other. What is left unpaired gets kBorderEdge; flags already set are not
// cleared here.
void RawMesh::buildNeighborInfo(bool iMarkSharp, bool iCompactFirst) {
  if (iCompactFirst) compact();
  m_neighbors.assign(m_triangles.size() * 3, kInvalid);
  std::unordered_map<uint64_t, uint32_t> open;
  open.reserve(m_triangles.size() * 3);
  std::vector<uint32_t> count(m_triangles.size() * 3, 0);
  for (uint32_t t = 0; t < m_triangles.size(); ++t) {
    if (!triangleExists(t)) continue;
    for (uint32_t e = 3 * t; e < 3 * t + 3; ++e) {
      const uint64_t key = (uint64_t(edgeStart(e)) << 32) | edgeEnd(e);
      // A second half-edge with the same direction does not replace the first, so the lowest id
      // holds the key.
      open.emplace(key, e);
    }
  }
  for (uint32_t t = 0; t < m_triangles.size(); ++t) {
    if (!triangleExists(t)) continue;
    for (uint32_t e = 3 * t; e < 3 * t + 3; ++e) {
      const auto it = open.find((uint64_t(edgeEnd(e)) << 32) | edgeStart(e));
      // Twins only when each direction of the edge is used exactly once.
      if (it != open.end() && it->second != e) m_neighbors[e] = it->second;
    }
  }
  for (uint32_t e = 0; e < m_neighbors.size(); ++e) {
    if (!triangleExists(e / 3)) continue;
    const uint32_t f = m_neighbors[e];
    // If half-edges 0 and 9 both run a to b and 4 runs b to a, then 0 and 9 both point at 4 but 4
    // points at 0, so 9 becomes a border.
    if (f == kInvalid || m_neighbors[f] != e) {
      m_neighbors[e] = kInvalid;
      m_edgeFeatures[e] |= kBorderEdge;
    } else if (iMarkSharp && (m_edgeFeatures[f] & kSharpEdge)) {
      m_edgeFeatures[e] |= kSharpEdge;
    }
  }
}

void RawMesh::generateNormals(float iSharpDegrees, bool iAreaWeighted) {
  std::fill(m_normals.begin(), m_normals.end(), Eigen::Vector3f::Zero());
  for (uint32_t t = 0; t < m_triangles.size(); ++t) {
    if (!triangleExists(t)) continue;
    Eigen::Vector3f n = triangleNormal(t);
    // Without this step larger triangles weigh more in the sum; the norm test leaves degenerate
    // ones at zero.
    if (!iAreaWeighted && n.norm() > 0.f) n.normalize();
    for (uint32_t p : m_triangles[t]) m_normals[p] += n;
  }
  for (auto& n : m_normals)
    if (n.norm() > 0.f) n.normalize();
  // A limit of 180 or more skips the sharp marking, as does a mesh without neighbour data.
  if (!(iSharpDegrees < 180.f) || m_neighbors.empty()) return;
  const float cosLimit = std::cos(iSharpDegrees * float(M_PI) / 180.f);
  for (uint32_t e = 0; e < m_neighbors.size(); ++e) {
    const uint32_t f = m_neighbors[e];
    if (f == kInvalid || !triangleExists(e / 3)) continue;
    const Eigen::Vector3f a = triangleNormal(e / 3).normalized(), b = triangleNormal(f / 3).normalized();
    // A smaller cosine means a wider angle: with a limit of 60 degrees cosLimit is 0.5, and faces
    // at 90 degrees give 0, so the edge is marked. Its twin is visited on its own turn.
    if (a.dot(b) < cosLimit) m_edgeFeatures[e] |= kSharpEdge;
  }
}

void RawMesh::preSubdivideInput(float iLength) {
  if (!(iLength > 0.f)) return;
  const float limit2 = iLength * iLength;
  // Longest-edge bisection: a long edge is split at its midpoint together with the triangle on its
  // other side, until no edge is longer than the limit.
  std::unordered_map<uint64_t, uint32_t> midpoints;
  // An edge of length 3 under a limit of 1 becomes 1.5, then 0.75, so long edges need several
  // passes; the cap bounds the work even if some edge is still too long.
  for (int pass = 0; pass < 64; ++pass) {
    // Fixed before the loop, so the halves appended below are first measured in the next pass.
    const uint32_t end = uint32_t(m_triangles.size());
    bool split = false;
    for (uint32_t t = 0; t < end; ++t) {
      if (!triangleExists(t)) continue;
      // Copied, not referenced, because addTriangle() may reallocate m_triangles while the corners
      // are still in use.
      const auto c = m_triangles[t];
      int longest = -1;
      float best = limit2;
      for (int k = 0; k < 3; ++k) {
        const float l2 = (m_points[c[(k + 1) % 3]] - m_points[c[k]]).squaredNorm();
        if (l2 > best) best = l2, longest = k;
      }
      if (longest < 0) continue;
      const uint32_t a = c[longest], b = c[(longest + 1) % 3], o = c[(longest + 2) % 3];
      // The smaller id goes first, so both triangles on an edge, which run along it in opposite
      // directions, find the same midpoint and no crack opens.
      const uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
      auto it = midpoints.find(key);
      uint32_t m;
      if (it == midpoints.end()) {
        const Eigen::Vector3f mid = 0.5f * (m_points[a] + m_points[b]);
        m = addPoint(mid.x(), mid.y(), mid.z());
        midpoints.emplace(key, m);
      } else {
        m = it->second;
      }
      removeTriangle(t);
      // Both halves keep the corner order of the original, and so its orientation.
      addTriangle(a, m, o);
      addTriangle(m, b, o);
      split = true;
    }
    if (!split) break;
    // A triangle whose edge got a midpoint from its neighbour is split at that point too.
    for (uint32_t t = 0; t < m_triangles.size(); ++t) {
      // The loop bound grows with the table, so a half that still has another edge with a midpoint
      // is reached and split later in this same loop.
      if (!triangleExists(t)) continue;
      const auto c = m_triangles[t];
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = c[k], b = c[(k + 1) % 3], o = c[(k + 2) % 3];
        const auto it = midpoints.find((uint64_t(std::min(a, b)) << 32) | std::max(a, b));
        if (it == midpoints.end()) continue;
        removeTriangle(t);
        addTriangle(a, it->second, o);
        addTriangle(it->second, b, o);
        break;
      }
    }
  }
  compact();
}

// Packs live points and triangles in their old order, which makes ids held by callers stale. With
// point 1 of four dead, newId is 0, kInvalid, 1, 2. Live triangles are expected to use live points
// only.
void RawMesh::compact() {
  std::vector<uint32_t> newId(m_points.size(), kInvalid);
  std::vector<Eigen::Vector3f> points, normals;
  for (uint32_t p = 0; p < m_points.size(); ++p) {
    if (!pointExists(p)) continue;
    newId[p] = uint32_t(points.size());
    points.push_back(m_points[p]);
    normals.push_back(m_normals[p]);
  }
  std::vector<std::array<uint32_t, 3>> triangles;
  std::vector<uint8_t> features;
  for (uint32_t t = 0; t < m_triangles.size(); ++t) {
    if (!triangleExists(t)) continue;
    const auto& c = m_triangles[t];
    triangles.push_back({newId[c[0]], newId[c[1]], newId[c[2]]});
    // Three flags move with each triangle, which keeps the half-edge numbering 3 * t + k valid.
    features.insert(features.end(), m_edgeFeatures.begin() + 3 * t, m_edgeFeatures.begin() + 3 * t + 3);
  }
  m_points.swap(points);
  m_normals.swap(normals);
  m_triangles.swap(triangles);
  m_edgeFeatures.swap(features);
  // Neighbours hold old half-edge ids, so they are dropped until buildNeighborInfo() runs again.
  m_neighbors.clear();
  m_numPoints = uint32_t(m_points.size());
  m_numTriangles = uint32_t(m_triangles.size());
  // Going through size 0 discards the old bits before the new ones are set.
  m_pointAlive.resize(0);
  m_pointAlive.resize(m_points.size());
  for (uint32_t p = 0; p < m_points.size(); ++p) m_pointAlive.set(p);
  m_triangleAlive.resize(0);
  m_triangleAlive.resize(m_triangles.size());
  for (uint32_t t = 0; t < m_triangles.size(); ++t) m_triangleAlive.set(t);
}

}  // namespace geometry
}  // namespace zpn

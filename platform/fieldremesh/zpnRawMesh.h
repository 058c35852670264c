#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <vector>

namespace zpn {
namespace geometry {

/// Fixed-size array of bits, all clear at construction.
class BitField {
public:
  explicit BitField(size_t iSize = 0);
  void resize(size_t iSize);
  size_t size() const { return m_size; }
  bool get(size_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1u; }
  void set(size_t i) { m_words[i >> 6] |= uint64_t(1) << (i & 63); }
  void clear(size_t i) { m_words[i >> 6] &= ~(uint64_t(1) << (i & 63)); }

private:
  std::vector<uint64_t> m_words;
  size_t m_size = 0;
};

/// Triangle mesh with half-edges. Point and triangle ids are 0-based table positions; a removed
/// entry keeps its id with its existence bit clear. Half-edge e = 3 t + k runs from corner k of
/// triangle t to corner k + 1. kInvalid marks a missing neighbour.
class RawMesh {
public:
  static constexpr uint32_t kInvalid = 0xFFFFFFFFu;
  /// Edge feature kinds, bits of one byte per half-edge.
  enum EdgeFeature : uint8_t { kSharpEdge = 1, kBorderEdge = 2, kQuadDiagonal = 4 };

  /// iFlags is reserved and must be 0.
  explicit RawMesh(int iFlags);
  virtual ~RawMesh();

  /// Empties the triangle table (points stay).
  void createTriangles();
  uint32_t addPoint(float iX, float iY, float iZ);
  /// Adds the triangle of three existing points; kInvalid when a point does not exist.
  uint32_t addTriangle(uint32_t iA, uint32_t iB, uint32_t iC);

  uint32_t numPoints() const { return m_numPoints; }
  uint32_t numTriangles() const { return m_numTriangles; }
  /// First id of each table and one past the last id.
  uint32_t pointStart() const { return 0; }
  uint32_t pointEnd() const { return uint32_t(m_points.size()); }
  uint32_t triangleStart() const { return 0; }
  uint32_t triangleEnd() const { return uint32_t(m_triangles.size()); }
  uint32_t maxTriangleId() const { return m_triangles.empty() ? 0 : uint32_t(m_triangles.size() - 1); }
  bool pointExists(uint32_t p) const { return p < m_points.size() && m_pointAlive.get(p); }
  bool triangleExists(uint32_t t) const { return t < m_triangles.size() && m_triangleAlive.get(t); }
  void removeTriangle(uint32_t t);

  const Eigen::Vector3f& point(uint32_t p) const { return m_points[p]; }
  /// Vertex normal from generateNormals (zero before).
  const Eigen::Vector3f& normal(uint32_t p) const { return m_normals[p]; }
  const std::array<uint32_t, 3>& triangle(uint32_t t) const { return m_triangles[t]; }
  /// Cross product of the triangle's two first edges: its length is twice the area.
  Eigen::Vector3f triangleNormal(uint32_t t) const;

  uint32_t edgeStart(uint32_t e) const { return m_triangles[e / 3][e % 3]; }
  uint32_t edgeEnd(uint32_t e) const { return m_triangles[e / 3][(e + 1) % 3]; }
  uint32_t nextEdge(uint32_t e) const { return e - e % 3 + (e + 1) % 3; }
  uint32_t prevEdge(uint32_t e) const { return e - e % 3 + (e + 2) % 3; }
  Eigen::Vector3f edgeVector(uint32_t e) const { return point(edgeEnd(e)) - point(edgeStart(e)); }
  /// Opposite half-edge, after buildNeighborInfo; kInvalid on a border or a non-manifold edge.
  uint32_t neighbor(uint32_t e) const { return e < m_neighbors.size() ? m_neighbors[e] : kInvalid; }

  bool checkEdgeFeature(uint32_t e, uint8_t iKind) const {
    return e < m_edgeFeatures.size() && (m_edgeFeatures[e] & iKind) != 0;
  }
  void setEdgeFeature(uint32_t e, uint8_t iKind);

  /// Links opposite half-edges and marks border half-edges with kBorderEdge. When iMarkSharp, edges
  /// already marked sharp on one side are marked on both; when iCompactFirst, removed entries are
  /// compacted away first.
  void buildNeighborInfo(bool iMarkSharp, bool iCompactFirst);
  /// Area-weighted (iAreaWeighted) or uniform vertex normals. Edges whose dihedral angle exceeds
  /// iSharpDegrees are marked kSharpEdge (181 marks none).
  void generateNormals(float iSharpDegrees, bool iAreaWeighted);
  /// Splits, by longest-edge bisection, every triangle whose edges are longer than iLength.
  void preSubdivideInput(float iLength);
  /// Drops removed points and triangles and renumbers the rest in table order.
  void compact();

private:
  std::vector<Eigen::Vector3f> m_points;
  std::vector<Eigen::Vector3f> m_normals;
  std::vector<std::array<uint32_t, 3>> m_triangles;
  std::vector<uint32_t> m_neighbors;
  std::vector<uint8_t> m_edgeFeatures;
  BitField m_pointAlive;
  BitField m_triangleAlive;
  uint32_t m_numPoints = 0;
  uint32_t m_numTriangles = 0;
};

}  // namespace geometry
}  // namespace zpn

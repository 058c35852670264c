#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "QVRMathBox.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

class QVRPolyTriangleTree;

/// Closest cell of a store to a point: kind 0 vertex (`number`), 1 edge (`number` < `second`),
/// 2 triangle (`number`); a negative kind means not located (-1 no triangle to project on, -2 a
/// non-finite query point).
struct QVRPolyLocation {
  QVRMathPoint foot;
  int kind = -1;
  int number = -1;
  int second = -1;
  int triangle = 0;  // the triangle that holds the foot
  double distance = -1.0;
};

/// A border loop of a store: vertex numbers along free triangle sides. A closed loop repeats its
/// first vertex at the end and passes every other vertex once.
struct QVRPolyBorderLoop {
  std::vector<int> vertices;
  bool closed = false;
};

/// Indexed triangle store shared by the point-cloud polygon, its poly-mesh views and standalone
/// poly meshes. It holds triangle soups as given: repeated corners, edges with any number of
/// triangles and vertices with several fans are kept.
///
/// Numbering: points (vertices) and triangles are numbered from 1. Removal leaves gaps; new
/// elements get the number after the highest one handed out (the bound); Compact closes the gaps
/// keeping the survivors in their order. A point is "used" when a live triangle has it as a corner.
///
/// Caches: the vertex-to-triangles fans are built on first need and then patched by every edit;
/// edge answers come from the smaller fan of the edge's ends. The orientation flags, the border
/// loops, the bounding box and the closest-point tree are rebuilt on first need after an edit
/// that affects them.
/// Queries are const but fill these caches: one store is used by one thread at a time.
class QVRPolyMeshStore {
public:
  /// The triangle numbers of one fan, in increasing order: held in place up to a few, so that
  /// building the fans of a mesh allocates for the vertices of many triangles only.
  class FanList {
  public:
    FanList() {}
    FanList(const FanList& other) { *this = other; }
    FanList(FanList&& other) noexcept { *this = std::move(other); }
    FanList& operator=(const FanList& other);
    FanList& operator=(FanList&& other) noexcept;
    ~FanList() = default;

    const int* begin() const { return Data(); }
    const int* end() const { return Data() + m_size; }
    int* begin() { return Data(); }
    int* end() { return Data() + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    int back() const { return Data()[m_size - 1]; }
    int operator[](std::size_t k) const { return Data()[k]; }
    void reserve(std::size_t n);
    void push_back(int t);
    /// Inserts t before position `at`.
    void insert(const int* at, int t);
    /// Removes the number at position `at`.
    void erase(const int* at);
    /// The numbers as a vector.
    std::vector<int> ToVector() const { return std::vector<int>(begin(), end()); }

  private:
    static constexpr std::size_t kInPlace = 8;
    const int* Data() const { return m_heap ? m_heap.get() : m_inPlace; }
    int* Data() { return m_heap ? m_heap.get() : m_inPlace; }
    void Grow(std::size_t n);

    std::unique_ptr<int[]> m_heap;  // null while the numbers fit in place
    std::size_t m_size = 0;
    std::size_t m_capacity = kInPlace;
    int m_inPlace[kInPlace];
  };

  QVRPolyMeshStore();
  ~QVRPolyMeshStore();
  QVRPolyMeshStore(const QVRPolyMeshStore&) = delete;
  QVRPolyMeshStore& operator=(const QVRPolyMeshStore&) = delete;

  /// Room for `points` points and `triangles` triangles in all, so that adding up to them moves
  /// no stored element.
  void Reserve(int points, int triangles);
  /// Adds the points, then the triangles on them given as 0-based indices into `points` (the
  /// first new point is index 0), as AddPoint and AddTriangle one by one would. False, nothing
  /// added, when an index is out of range.
  bool Append(const std::vector<QVRMathPoint>& points, const std::vector<std::array<int, 3>>& triangles);

  // Sizes. Bounds count dead numbers below the highest one handed out.
  // The flag arrays are sized with the element arrays (and are read without a division).
  int PointBound() const { return static_cast<int>(m_pointAlive.size()); }
  int TriangleBound() const { return static_cast<int>(m_triAlive.size()); }
  int LivePoints() const { return m_livePoints; }
  int UsedPoints() const { return m_usedPoints; }
  int LiveTriangles() const { return m_liveTriangles; }
  bool IsEmpty() const { return m_livePoints == 0 && m_liveTriangles == 0; }

  bool IsPoint(int p) const { return p >= 1 && p <= PointBound() && m_pointAlive[p - 1]; }
  bool IsUsedPoint(int p) const { return IsPoint(p) && m_use[p - 1] > 0; }
  bool IsTriangle(int t) const { return t >= 1 && t <= TriangleBound() && m_triAlive[t - 1]; }
  /// Position of a live point (precondition: IsPoint(p)).
  const QVRMathPoint& Position(int p) const { return m_pos[p - 1]; }
  /// Corners of a live triangle (precondition: IsTriangle(t)).
  const std::array<int, 3>& Corners(int t) const { return m_tri[t - 1]; }
  /// Lowest and highest live point numbers; 0 when there is none.
  int FirstPoint() const;
  int LastPoint() const;

  // Edits. They return 0 / false, and change nothing, on a dead or out-of-range number.
  int AddPoint(const QVRMathPoint& p);
  bool SetPosition(int p, const QVRMathPoint& pos);
  /// New triangle; 0 when a corner is not a live point. Repeated corners are kept.
  int AddTriangle(int a, int b, int c);
  bool SetTriangle(int t, int a, int b, int c);
  bool RemoveTriangle(int t);
  /// Removes a point and every triangle that uses it.
  bool RemovePoint(int p);
  /// Removes the corners of a removed triangle that no live triangle uses any more; their count.
  int RemoveUnusedPoints(const std::array<int, 3>& corners);
  /// Closes the gaps: survivors keep their relative order, numbers below the first gap stay.
  /// Without a gap nothing changes.
  void Compact();
  /// Whether every dead point and triangle number lies above the live ones, so that Compact only
  /// cuts the numbering at the end (in time proportional to what was removed).
  bool DeadOnlyAtTheEnd() const;
  /// Fills an empty store: points 1..nPoints, triangles 1..nTriangles with 0-based corner
  /// indices. False (store unchanged, `why` set) on a non-empty store or bad arrays.
  bool Load(int nPoints, const double* xyz, int nTriangles, const int* idx0, std::string& why);
  /// Live points in number order (0-based rank per point number, -1 for dead numbers).
  std::vector<int> PointRanks() const;

  // Topology.
  /// Builds the caches now (they are otherwise built on first need).
  void Refresh() const;
  /// Live triangles that have v as a corner, in increasing number; empty for a non-point.
  const FanList& Fan(int v) const {
    return m_fansValid && IsPoint(v) ? m_fans[v - 1] : BuildFanOf(v);
  }
  /// Live triangles having both a and b as corners, in increasing number (a != b).
  void EdgeTriangles(int a, int b, std::vector<int>& out) const;
  /// Number of live triangles on edge a-b (a != b); the two lowest numbers in first and second,
  /// 0 where there is none.
  int CountOnEdge(int a, int b, int& first, int& second) const;
  /// The triangle across side `side` (corner side to corner side+1) of t, 0 when the side is
  /// free or joins a corner to itself. With more than two triangles on the edge: the next one
  /// in number order after t, the last one wrapping to the first.
  int Across(int t, int side) const;
  /// Whether side `side` of t is a border side: distinct ends and no other triangle side on it.
  bool IsFreeSide(int t, int side) const;
  bool HasFreeSide() const;
  /// Vertices joined to v by a triangle side, in first-met order over Fan(v), each triangle giving
  /// the corner after v and then the corner before v.
  void Neighbours(int v, std::vector<int>& out) const;
  /// v, then the vertices at 1, 2, ..., depth sides from v. starts[k] is the 0-based position in
  /// `list` of the first vertex of ring k (k = 0..depth), starts[depth + 1] the list size.
  void Rings(int v, int depth, std::vector<int>& list, std::vector<int>& starts) const;
  /// Whether t's corner order agrees with the orientation of its component (see the .cpp).
  bool AgreesWithOrientation(int t) const;
  /// Border loops along the free sides (see QVRPolyMeshStore_Borders.cpp for the walk).
  /// The loops stay valid until the next edit.
  const std::vector<QVRPolyBorderLoop>& BorderLoops() const;
  /// Swaps the diagonal of the two triangles of edge a-b; false unless the edge has exactly two
  /// consistently oriented triangles whose far corners are distinct and not yet joined.
  bool FlipEdge(int a, int b);

  // Geometry.
  /// Box of the live points with finite coordinates; empty when there is none.
  const QVRMathBox& BoundingBox() const;
  /// (p1 - p0) x (p2 - p0), scaled to unit length when `normalise`; false for a dead triangle.
  bool TriangleNormal(int t, bool normalise, QVRMathVector& n) const;
  /// Closest cell among the live triangles whose corners are finite.
  QVRPolyLocation Locate(const QVRMathPoint& p) const;
  /// Whether the closest-point tree exists; building it now, or dropping it (the next Locate
  /// builds it again).
  bool HasTree() const { return m_tree != nullptr; }
  void BuildTree() const;
  void DropTree() const;

  // Vertex normals.
  bool GetNormal(int v, QVRMathVector& n) const;
  bool SetNormal(int v, const QVRMathVector& n);

private:
  /// CountOnEdge, the count stopping once it passes `limit`.
  int CountOnEdgeUpTo(int a, int b, int& first, int& second, int limit) const;
  void TopologyChanged();
  void GeometryChanged();
  void BuildFans() const;
  const FanList& BuildFanOf(int v) const;
  void AttachToFans(int t);
  void DetachFromFans(int t);
  void Use(const std::array<int, 3>& c, int delta);
  void Clear();
  void BuildOrientation() const;
  void OrientComponent(int seed, std::vector<int>& queue) const;

  std::vector<QVRMathPoint> m_pos;
  std::vector<unsigned char> m_pointAlive;
  std::vector<int> m_use;  // live triangles per point, a repeated corner counted once
  std::vector<std::array<int, 3>> m_tri;
  std::vector<unsigned char> m_triAlive;
  std::vector<QVRMathVector> m_normals;       // sized on first SetNormal
  std::vector<unsigned char> m_hasNormal;
  int m_livePoints = 0;
  int m_usedPoints = 0;
  int m_liveTriangles = 0;

  mutable std::vector<FanList> m_fans;
  mutable bool m_fansValid = false;
  mutable std::vector<signed char> m_agrees;  // orientation flag per triangle, 1 agrees
  mutable bool m_orientationValid = false;
  mutable std::vector<QVRPolyBorderLoop> m_borderLoops;
  mutable bool m_bordersValid = false;
  mutable QVRMathBox m_box;
  mutable bool m_boxValid = false;
  mutable std::unique_ptr<QVRPolyTriangleTree> m_tree;
};

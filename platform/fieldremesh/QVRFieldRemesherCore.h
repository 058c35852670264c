#pragma once

#include "InstantMeshes.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

struct QVRFieldRemesherResult;

/// Steps of the field-aligned remesher, shared by its source files.
namespace QVRFieldCore {

using Vec3 = Eigen::Vector3f;

/// Points joined into pieces (union-find); a piece's root is its smallest point.
struct PointPieces {
  explicit PointPieces(size_t iPoints) : Root(iPoints) { std::iota(Root.begin(), Root.end(), 0u); }
  uint32_t Find(uint32_t x) {
    while (Root[x] != x) x = Root[x] = Root[Root[x]];
    return x;
  }
  void Join(uint32_t a, uint32_t b) {
    a = Find(a), b = Find(b);
    if (a != b) Root[std::max(a, b)] = std::min(a, b);
  }
  std::vector<uint32_t> Root;
};

/// Cells of side Cell of a regular grid, counted from the cell of a low corner and clamped to 21 bits
/// a coordinate, so that a mesh far from the origin or a tiny cell cannot overflow them; points
/// clamped together share a cell. Key packs a cell (and its neighbours, wrapping) into 63 bits.
struct GridCells {
  GridCells(float iCell, const Vec3& iLow) : Cell(iCell) {
    for (int d = 0; d < 3; ++d) Base[d] = std::floor(iLow[d] / iCell);
  }
  Eigen::Vector3i Of(const Vec3& p) const {
    Eigen::Vector3i c;
    for (int d = 0; d < 3; ++d) c[d] = int(std::clamp(double(std::floor(p[d] / Cell)) - Base[d], 0.0, double(kMask)));
    return c;
  }
  static uint64_t Key(const Eigen::Vector3i& c) {
    return (uint64_t(uint32_t(c.x()) & kMask) << 42) | (uint64_t(uint32_t(c.y()) & kMask) << 21) |
           uint64_t(uint32_t(c.z()) & kMask);
  }
  static constexpr uint32_t kMask = 0x1FFFFFu;
  float Cell;
  double Base[3];
};

/// Constraint kinds of a vertex: none, a lattice line through Pos along Dir, a lattice point at Pos.
enum ConstraintKind : uint8_t { kFree = 0, kLine = 1, kPoint = 2 };

/// One level of the hierarchy: a graph of vertices with positions, normals, dual areas and edge
/// weights (compressed rows), the colouring that lets a sweep update each colour in parallel, the
/// two fields, and the parent of each vertex on the next coarser level.
struct Level {
  std::vector<Vec3> V, N, Q, O;
  std::vector<float> A;
  std::vector<uint32_t> AdjStart{0};
  std::vector<uint32_t> AdjIdx;
  std::vector<float> AdjW;  ///< empty when every weight is 1
  std::vector<uint32_t> PhaseStart{0};
  std::vector<uint32_t> PhaseVertices;
  std::vector<uint32_t> Parent;
  std::vector<uint8_t> Kind;
  std::vector<uint8_t> Border;  ///< finest level only: 1 on a border of the input
  std::vector<Vec3> CDir, CPos;  ///< empty when no vertex of the level is constrained
  std::vector<float> S;          ///< lattice spacing at each vertex, along Q
  std::vector<float> SV;         ///< lattice spacing along N x Q; empty when it is S everywhere
  std::vector<uint8_t> Along;    ///< finest level only: the field direction along a tube (TubeAxes)
  size_t Size() const { return V.size(); }
  float SpacingV(size_t i) const { return SV.empty() ? S[i] : SV[i]; }
  float Weight(uint32_t k) const { return AdjW.empty() ? 1.f : AdjW[k]; }
};

/// Finest level of a triangle mesh; iAdjacencyMode 2 weights edges by their inverse length.
void BuildFinestLevel(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV,
                      int iAdjacencyMode, Level& oLevel);
/// Coarser levels by matching of neighbouring vertices, until a few vertices remain.
void BuildHierarchy(std::vector<Level>& ioLevels);
/// Border, crease and imposed constraints of the finest level, carried to every coarser level.
/// Returns true when the mesh has borders.
bool SetConstraints(const QVRRemeshFaceMatrix& iF, std::vector<Level>& ioLevels, bool iBorders,
                    bool iBorderPositions, float iSharpDegrees, const std::vector<int>& iImposed);
/// 4-RoSy orientation field, coarse to fine.
void SolveOrientations(std::vector<Level>& ioLevels, bool iExtrinsic, int iSweeps);
/// Index of the orientation field of the finest level about each triangle of iF: the quarter turns
/// of the matchings of its extrinsic representatives round the triangle, mod 4 (0: not singular).
std::vector<uint8_t> OrientationIndices(const QVRRemeshFaceMatrix& iF, const Level& iFinest);
/// Local lattice spacing: a part of thickness t gets kSpacingPerThickness t, so that about four
/// lattice steps go round it, when that is below kThinShare times the spacing asked; never below
/// kSmallestScale times it. A shape thin everywhere keeps the spacing asked.
constexpr float kSpacingPerThickness = 0.8f;
constexpr float kThinShare = 0.75f;
constexpr float kSmallestScale = 0.35f;
/// Growth of the local spacing per unit of length away from a thin part.
constexpr float kScaleGradient = 0.5f;
/// Nearest point of the triangle abc to p, by the region of p among the corners, edges and face
/// (a, for a triangle without area).
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
/// Thickness of a closed surface at each vertex: distance along the inward normal to the far side,
/// infinity when the far side is not within iReach.
std::vector<float> LocalThickness(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV, float iReach);
/// Tubes: where a part is thin, curved round like a cylinder of its thickness and nearly flat the
/// other way, the field direction along it gets a longer lattice step (at most kTubeStretch times the
/// step round it, never more than the spacing asked), graded by kTubeGradient per unit of length
/// back to the step round it where the part stops being a tube.
constexpr float kTubeStretch = 3.f;
constexpr float kTubeGradient = 1.f;
constexpr float kTubeSmallestScale = 0.2f;  ///< the smallest step round a tube, times the spacing asked
/// Sets Along of the finest level (orientations set first): kAlongQ or kAlongT where the field's
/// direction Q or N x Q runs along a tube, within kTubeAlignment of the direction of least
/// curvature, with every tube neighbour agreeing; kNotTube elsewhere (and at every constrained vertex).
enum TubeDirection : uint8_t { kNotTube = 0, kAlongQ = 1, kAlongT = 2 };
constexpr float kTubeFlatness = 0.3f;   ///< curvature along over curvature round, at most
constexpr float kTubeAlignment = 0.3f;  ///< twist of the curvature in the field's frame over round, at most
void TubeAxes(Level& ioFinest, const std::vector<float>& iThickness);
/// Median of the values of each vertex of the finest level and of its neighbours up to iRings
/// edges away: a thickness measured on a crumpled or degenerate input (rays through gaps,
/// rays hitting the vertex's own triangles) replaced by the one around it.
std::vector<float> RingMedian(const Level& iFinest, const std::vector<float>& iValues, int iRings);
/// Lattice spacing of every vertex of every level: on the finest, iSpacing, or the local spacing of
/// the thickness of the vertex (iThickness; empty: none is thin) where it is thin, times the factor
/// of the vertex in iRefine when given, graded along the edges; coarser levels take the mean over
/// the area of their clusters. Where the finest level has tubes (Along), S and SV differ there: the
/// step along the tube is the longer one; a coarser vertex takes the mean of the steps of its
/// cluster along its own two directions.
void SetScales(std::vector<Level>& ioLevels, const std::vector<float>& iThickness, float iSpacing,
               const std::vector<float>* iRefine = nullptr);
/// Number of lattice squares of the spacings of the finest level: the sum of area over spacing squared.
double LatticeSquares(const Level& iFinest);
/// Distance of each point to the nearest face (each polygon cut in a fan) of the iComponents largest
/// components of a result: a part of the result cut off from the rest counts as lost. Infinity when
/// the result has no face.
std::vector<float> DistanceToResult(const std::vector<Vec3>& iPoints, const QVRFieldRemesherResult& iResult,
                                    size_t iComponents);
/// Largest distance to the triangles iF, iV of the points, edge midpoints and polygon centres of a
/// result: where the result strays from the surface.
float DistanceFromResult(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV,
                         const QVRFieldRemesherResult& iResult);
/// A vertex of the finest level is far from a result when its distance (iDistance) is above
/// kFarShare times its spacing and kFarPerMean times the mean distance over the area.
constexpr float kFarShare = 0.5f;
constexpr float kFarPerMean = 4.f;
/// Reach of a far vertex, times its distance, and the smallest factor of the spacing.
constexpr float kFarReach = 2.f;
constexpr float kLeastRefine = 0.6f;
/// True when some vertex of the finest level has no point of a result within kFarShare times its
/// spacing (at most iSpacing): a cheap test that it may be far from the result's faces.
bool AwayFromResultPoints(const Level& iFinest, const QVRFieldRemesherResult& iResult, float iSpacing);
/// Multiplies the spacing factors ioRefine (one per finest vertex, 1 when empty) around the far
/// vertices by the share of their distance that would be near, at least kLeastRefine in all.
/// False, and ioRefine unchanged, when no vertex is far.
bool RefineWhereFar(const Level& iFinest, const std::vector<float>& iDistance, std::vector<float>& ioRefine);
/// 4-PoSy position field of the lattice spacings of the levels, coarse to fine (orientations and
/// scales set first).
void SolvePositions(std::vector<Level>& ioLevels, bool iExtrinsic, int iSweeps);
/// Extracts the polygon mesh of the position field of the finest level, at the spacing of each
/// vertex (iScale: the largest, for the tolerances of the whole mesh): collapse of the vertices
/// that share a lattice point, faces of the graph of unit lattice edges, and projection of the
/// points on the input. Closed inputs give closed results; no vertex is non-manifold. Pure quads
/// split every face into quads, after a local clean-up of the polygons that lowers the irregular
/// vertices of the split without changing its count (QVRQuadCleanup). With iJoinPieces, on a closed
/// input a piece cut off where the lattice pinched a thin neck is joined back by a tube of quads
/// (counted in oResult.JoinedPieces). False when nothing could be extracted.
bool Extract(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV, const Level& iFinest,
             float iScale, bool iHasBorders, bool iPureQuad, bool iJoinPieces, QVRFieldRemesherResult& oResult);
/// A polygon of no area, its corners pulled onto one sharp edge (a triangle of no area, or a polygon
/// with every corner on the line of its longest side), is merged into the polygon across its
/// longest side, its other corners put there in its order, when that polygon holds none of them
/// already; the sliver is left without corners. iScale is the lattice spacing.
void MergeSlivers(const std::vector<Vec3>& iPoints, float iScale, std::vector<std::vector<uint32_t>>& ioPolygons);
/// Re-tiles patches of quads about the irregular points of a pure-quad result of a closed input iF over
/// iFinest at the spacing iScale (QVRQuadRetile): the points of the features and the loops of the
/// patches stay. Results of other faces, or too large, are left as they are.
void Retile(const QVRRemeshFaceMatrix& iF, const Level& iFinest, float iScale, QVRFieldRemesherResult& ioResult);
/// Local clean-up of a pure-quad result of a closed input iF over iFinest at the spacing iScale
/// (QVRQuadCleanup on its quads, keeping their count: cuts, with changes of no gain and glides on
/// the way to a cut of gain, the corners about a cut relaxed), the faces about folded edges left to
/// the repairs: lone pairs of irregular points moved and cancelled. False, and the result unchanged,
/// when nothing changed, the result has other faces or is too large, or the clean-up left it other
/// than closed and manifold, of other pieces or Euler characteristic, or with a face of repeated
/// corners or without area.
bool CleanUpQuads(const QVRRemeshFaceMatrix& iF, const Level& iFinest, float iScale, QVRFieldRemesherResult& ioResult);

/// Colours of a graph for parallel Gauss-Seidel sweeps.
void ColourLevel(Level& ioLevel);

/// Similarity of the neighbours i < j of a level as a pair of the next coarser level: the dot
/// product of their normals times the ratio of their areas.
float PairScore(const Level& iLevel, uint32_t i, uint32_t j);
/// Greedy matching of the vertices of a level along its edges of two vertices of area at most
/// iAreaCap together, best PairScore first (equal scores: lower first vertex, then lower second):
/// oMate[i] is the vertex matched to i, 0xFFFFFFFF for none. Found in parallel, same on any thread count.
void MatchPairs(const Level& iLevel, float iAreaCap, std::vector<uint32_t>& oMate);

}  // namespace QVRFieldCore

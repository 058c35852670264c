#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRRawColl.h"
#include "QVRRefHolder.h"

class QVRIPolyMesh;
class QVRPolyAttributeDomains;
class QVRPolyPointMeshDistanceAccelerator;

/// Engine of the trim and curve-network operators: cuts a poly mesh in place along polylines that
/// lie on it, then gives the domains (the triangles connected across sides that no curve runs
/// along) and the curve intersections.
///
/// Each curve point becomes a mesh vertex (an existing one within the snap length, else a split of
/// the side or triangle that holds it); consecutive points are joined by mesh sides, splitting
/// every side the straight path crosses, so a crossing of two curves is a vertex of both. A vertex
/// is a curve intersection when at least two curves pass through it and it is a junction of the
/// cut (other than two curve sides meet there) or the end of an open curve. Vertices are never
/// removed; the mesh is compacted before and after cutting, so vertex numbers stay those of the
/// compacted input and new vertices follow them.
class QVRPolyCurveCutter {
public:
  /// The mesh (borrowed) must outlive the cutter.
  QVRPolyCurveCutter(QVRIPolyMesh* mesh, double snapLength);
  ~QVRPolyCurveCutter();
  QVRPolyCurveCutter(const QVRPolyCurveCutter&) = delete;
  QVRPolyCurveCutter& operator=(const QVRPolyCurveCutter&) = delete;

  /// Cuts along all curves (a curve of fewer than two points is skipped). 0 on success; 1 without
  /// mesh or triangles; 2 a curve point that cannot be located (not finite); 3 a path between two
  /// consecutive points that cannot be followed on the mesh. On failure the mesh is left cut
  /// along the curves already done.
  int Run(const std::vector<std::vector<QVRMathPoint>>& curves);

  /// Domains of the cut mesh (new reference for the caller), numbered in the order of their
  /// lowest triangle; null before a successful Run.
  QVRPolyAttributeDomains* NewDomains() const;
  /// Curve intersections in increasing vertex number.
  const QVRRawCollint& GetIntersections() const { return m_intersections; }

private:
  struct Location {
    int kind = -1;  // 0 vertex, 1 side, 2 triangle
    int a = 0, b = 0, triangle = 0;
    QVRMathPoint foot;
  };

  bool Locate(const QVRMathPoint& p, Location& loc) const;
  int InsertPoint(const QVRMathPoint& p);
  int SplitEdge(int a, int b, const QVRMathPoint& x);
  int SplitTriangle(int t, const QVRMathPoint& x);
  void ReplaceTriangle(int t, const std::vector<std::array<int, 3>>& parts);
  int NewVertex(const QVRMathPoint& x);
  bool Walk(int from, int to, int curve);
  bool HasEdge(int a, int b) const;
  void Mark(int a, int b, int curve);
  std::vector<int>* EdgeCurves(int a, int b);
  const std::vector<int>* EdgeCurves(int a, int b) const;
  QVRMathPoint Position(int v) const;
  void ComputeDomains();
  void ComputeIntersections();

  static std::uint64_t Key(int a, int b) {
    const std::uint64_t lo = static_cast<std::uint32_t>(a < b ? a : b), hi = static_cast<std::uint32_t>(a < b ? b : a);
    return (hi << 32) | lo;
  }

  QVRIPolyMesh* m_mesh;
  double m_snap;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_locator;
  std::vector<int> m_origin;                 // per triangle number - 1: the original triangle
  std::vector<std::vector<int>> m_children;  // per original triangle - 1: its pieces once split
  std::unordered_map<std::uint64_t, std::vector<int>> m_edgeCurves;
  std::vector<std::vector<int>> m_vertexCurves;  // per vertex number - 1
  std::vector<unsigned char> m_openEnd;          // per vertex number - 1
  std::vector<int> m_domainOf;                   // per triangle number - 1, after Run
  int m_domainCount = 0;
  bool m_done = false;
  QVRRawCollint m_intersections;
};

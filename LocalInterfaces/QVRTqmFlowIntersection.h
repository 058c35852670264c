#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmSegmentMasks.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;

/// Families of the intersection, in sweep order.
enum QVRTqmIntersectionFamilyIndex : int {
  QVRTqmIntersectGradient = 0,
  QVRTqmIntersectIso = 1,
  QVRTqmIntersectConstraint = 2
};

/// Node graph made by the flow intersection and read (and extended) by the face listing of the
/// base-mesh generation engine, which owns it. Nodes are numbered from 1 in creation order.
struct QVRTqmIntersectionNodes {
  /// Three floats (x, y, z) per node: node n at entries 3n-2 .. 3n.
  QVRRawCollfloat coordinates;
  /// `recordWidth` ints per node at entries 4(n-1)+1 .. 4(n-1)+4: type (pair of crossing
  /// families: 1 gradient-iso, 2 gradient-constraint, 3 iso-gradient, 4 iso-constraint,
  /// 5 constraint-gradient, 6 constraint-iso), first flow, second flow (0-based indices in
  /// their sets), scan flag.
  QVRRawCollint records;
  int recordWidth = 4;
  /// Per family: one list per entry of the family's kept-flow list (list k for entry k, empty
  /// for separators and flows without segments), the node numbers met along the flow in order.
  /// A closed flow with three nodes or more has its first node repeated at the end.
  std::vector<QVRRawCollint> nodeLists[3];
  /// Per node (index n - 1): 0 on no constraint flow, 1 on a constraint flow, 2 on a constraint
  /// flow and made by the gradient sweep as a gradient-iso crossing.
  std::vector<int> constraintMarks;
  /// Per node in creation order: the hole-fill flag of the triangle where it was made.
  QVRRawCollint holeFillMarks;
  /// Per family: the flows that gathered fewer than two nodes in the last pass.
  QVRRawCollint rejected[3];

  int GetNbNodes() const { return coordinates.Size() / 3; }
  /// Node n (1-based) widened to doubles.
  QVRMathPoint GetNode(int n) const {
    return QVRMathPoint(coordinates[3 * n - 2], coordinates[3 * n - 1], coordinates[3 * n]);
  }
  /// Empties everything but the record width.
  void Clear();
};

/// One family as the intersection reads it: the flow set (shared), the kept-flow list (entries
/// -99 are separators) and, for the gradient and iso families, the segment masks (null: every
/// segment counts).
struct QVRTqmIntersectionFamily {
  QVRTqmFlowSetPtr flows;
  /// The engine's list; the flows rejected by a first pass are removed from it.
  QVRRawCollint* kept = nullptr;
  const QVRTqmSegmentMasks* masks = nullptr;
};

/// Everything the intersection reads, all owned by the base-mesh generation engine.
struct QVRTqmIntersectionInput {
  QVRGeoFactory* factory = nullptr;
  QVRFyrPolygon* polygon = nullptr;
  /// The factory's tolerance length: the scale of the segment intersection.
  double tolerance = 0.0;
  int triangleCount = 0;
  QVRTqmIntersectionFamily families[3];
  /// Per triangle (index t - 1): 1 for the triangles the field added to close holes.
  const std::vector<int>* holeFillFlags = nullptr;
  /// Per triangle: set to 1 where a node is made; reset for the flows a first pass rejects.
  std::vector<int>* nodeFlags = nullptr;
  /// Per vertex number: 1 for the vertices that lie on the scan set.
  const std::vector<int>* scanFlags = nullptr;
};

/// The intersection step of the base-mesh generation: crosses the kept gradient, iso and
/// constraint (border) flows into nodes. Every crossing of two flows of different families
/// within the resolution becomes a node, reused by later crossings closer than the resolution;
/// a flow that gathers fewer than two nodes is dropped from its kept list and the whole
/// intersection is done once more. The step keeps nothing between runs.
///
/// Default visibility so that the tests reach it; the header stays private to the library.
class QVRTQM_API QVRTqmFlowIntersection {
public:
  /// `input` is read for the duration of each run; `nodes` receives the node graph.
  QVRTqmFlowIntersection(const QVRTqmIntersectionInput& input, QVRTqmIntersectionNodes& nodes);
  QVRTqmFlowIntersection(const QVRTqmFlowIntersection&) = delete;
  QVRTqmFlowIntersection& operator=(const QVRTqmFlowIntersection&) = delete;

  /// 0 on success; 1 without polygon (nothing touched), or when a pass has an empty gradient or
  /// iso kept list or makes no node (the node data is then empty). The polygon's session is
  /// opened and closed on every exit.
  int RunIntersection();
  /// One pass of the three family sweeps, rebuilding the node data: 0 on success, 1 on failure.
  int IntersectFlows();
  /// Whether at least two of the triangle's vertices lie on the scan set.
  bool IsTriangleOnScanSet(int t) const;

private:
  struct LocalNodes {
    std::vector<QVRMathPoint> points;  // float values widened
    std::vector<int> records;          // four ints per local node
  };
  using CellKey = std::uint64_t;

  void IntersectFlowFamilies(const int types[2], int x, int y, int z, QVRRawCollint* newGradientIso);
  int MergeLocalNodes(const LocalNodes& local, const QVRMathPoint& p, double length, int t, int nY,
                      QVRRawCollint& list, std::unordered_set<int>& inList, QVRRawCollint* newGradientIso);
  void CrossFamily(int type, int f, int t, const double segment[6], int y, bool secondNext, LocalNodes& local);
  void IntersectFlowsAtTriangleVertices(int type, int t, int f, int x, int y, LocalNodes& local);
  void AddLocalNode(LocalNodes& local, const QVRMathPoint& p, int type, int f, int g, int scanTriangle) const;
  bool HasLocalNodeWithin(const LocalNodes& local, const QVRMathPoint& p, double distance) const;
  void PrepareFamilies();
  bool IsKept(int family, int f) const;
  int FirstPosition(int family, int f, int t) const;
  bool IsSegmentUsed(int family, int f, int k) const;
  bool GetSegment(int family, int f, int k, double segment[6]) const;
  int FindNode(const QVRMathPoint& p) const;
  int CreateNode(const QVRMathPoint& p, const int record[4], int t);
  /// Key of the cell holding p, or (offsets 1) of its neighbour on p's nearer side per axis.
  CellKey Cell(const QVRMathPoint& p, int dx, int dy, int dz) const;

  const QVRTqmIntersectionInput& m_input;
  QVRTqmIntersectionNodes& m_nodes;
  double m_resolution = 0.0;
  // Per family and pass: membership in the kept list and the first segment of each kept flow
  // in each of its triangles.
  std::vector<unsigned char> m_kept[3];
  std::unordered_map<std::uint64_t, int> m_firstPosition[3];
  // Nodes by cell of a grid twice the resolution wide, for the search of an existing node.
  std::unordered_map<CellKey, std::vector<int>> m_grid;
};

#pragma once

#include <memory>
#include <vector>

#include "QVRFyrCell.h"
#include "QVRMathBox.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

class QVRFyrAttribute;
class QVRFyrSetOfScans;
class QVRIPolyMesh;
class QVRPolyMeshStore;

/// Point-cloud polygon (cell type code 0x0D214005): a triangle mesh made and removed by its
/// geometry factory (QVRGeoFactory::CreateFyrPolygon). It holds triangle soups as given: edges of
/// any number of triangles, vertices where several fans meet, repeated corners, non-finite
/// positions.
///
/// Numbering. Points and triangles are numbered from 1; point k is vertex k. A point is a vertex
/// (IsAVertex) while a live triangle uses it. Removals leave gaps; new elements are numbered after
/// the highest number handed out; Compact closes the gaps keeping the survivors in their order
/// (numbers below the first gap do not change). Loops over numbers run to the bounds and skip
/// dead numbers:
///   for (int t = 1; t <= p->GetNbTriangles(TRUE); ++t) if (p->IsATriangle(t)) ...
///   for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) if (p->IsAVertex(v)) ...
/// Bounds and counts: GetNbTriangles(true) and GetMaxVertexNumber() == GetNbPoints(true) are
/// bounds; GetNbTriangles(false), GetNbPoints(false) (live points) and GetNbVertices() (used
/// points) are counts. After Compact the bounds equal the live counts, and GetNbVertices() equals
/// them too when no point is left without a triangle.
///
/// Adjacency is kept up to date through every edit and answers in time proportional to the
/// vertex fans involved; Refresh and its variants only build the caches ahead of time. The poly-
/// mesh view (GetPolyMesh) shares this storage and numbering.
///
/// Queries on a dead or out-of-range number return false / 0 and leave their outputs as stated;
/// edits refused for bad input change nothing and write a line on the debug stream.
class QVRFyrPolygon : public QVRFyrCell {
public:
  static constexpr int kTypeCode = 0x0D214005;
  int GetTypeCode() const override { return kTypeCode; }

  // Sessions: a counter; queries and edits work in and out of sessions.
  void BeginSession() { ++m_sessions; }
  /// Closes one session; an unmatched call is ignored with a debug line.
  void EndSession();
  bool IsInSession() const { return m_sessions > 0; }

  // Refresh family: every variant builds the adjacency and orientation caches now.
  void Refresh();
  void Finalize() { Refresh(); }
  void Complete() { Refresh(); }
  void Update258() { Refresh(); }
  void Update117() { Refresh(); }
  void UpdateAfterRemoval() { Refresh(); }
  /// Preparation state: Prepare refreshes and sets it, Unprepare clears it.
  void Prepare(int = 0);
  void Unprepare() { m_prepared = false; }
  bool IsPrepared() const { return m_prepared; }
  void Compact();

  // Counts and bounds (see the class comment).
  int GetNbTriangles(bool bound = true) const;
  int GetNbVertices() const;
  int GetMaxVertexNumber() const;
  int GetNbPoints(bool bound = true) const override;
  bool HasTriangles() const;
  bool IsATriangle(int t) const;
  bool IsAVertex(int v) const;
  /// Writes the vertex numbers in increasing order into `out` (room for GetNbVertices() ints);
  /// their count.
  int GetVertices(int* out) const;
  /// The vertex numbers in a new array freed by the caller with delete[]; false (0, null) when
  /// there is no vertex.
  bool GetVertices(int& count, int*& vertices) const;

  // Points and vertices (identity mapping).
  /// p when p is a live point, else 0.
  int GetVertexOfPoint(int p) const;
  /// v when v is a live point, else 0.
  int GetPointOfVertex(int v) const;
  /// Point numbers of n vertices; false (and 0 for that entry) when one is not a live point.
  bool GetPointsOfVertices(int n, const int* vertices, int* points) const;
  /// Positions of n vertices; false when one is not a live point (its entry untouched).
  bool GetPointsOfVertices(int n, const int* vertices, QVRMathPoint* positions) const;
  bool GetVertexCoordinates(int v, double xyz[3]) const;
  bool GetVertexCoordinates(int v, QVRMathPoint& p) const;
  bool GetVertexCoordinatesFloat(int v, float xyz[3]) const;
  /// Positions of n vertices as consecutive triples; false when one is not a live point (its
  /// triple untouched).
  bool GetVerticesCoordinates(int n, const int* vertices, double* xyz) const;
  bool SetVertexCoordinates(int v, const double xyz[3]);
  bool SetVertexCoordinates(int v, const QVRMathPoint& p);

  // Triangles.
  /// The corners in stored order; false, and three 0, for a dead number.
  bool GetTriangle(int t, int v[3]) const;
  /// Also gives whether t's corner order agrees with the orientation of its component. The
  /// orientation propagates across edges of exactly two triangles (a neighbour that runs the
  /// shared edge the same way disagrees); the majority of a component's triangles defines it, the
  /// lowest-numbered triangle breaking ties. A caller swaps corners 2 and 3 when the flag is false.
  bool GetTriangle(int t, int v[3], bool& orientation) const;
  /// Rewrites a live triangle; false (unchanged) when a corner is not a live point.
  bool SetTriangle(int t, const int v[3]);
  /// (p1 - p0) x (p2 - p0), unit length when `normalise` (zero for a triangle without area).
  bool GetTriangleNormal(int t, QVRMathVector& n, bool normalise = true) const;
  /// Whether t is a live triangle with three distinct live corners.
  bool CheckTriangle228(int t) const;
  /// Unit normal of vertex v: the sum of the area-weighted normals of its triangles (in their
  /// stored corner order), normalised (zero when they cancel). False (n untouched) for a vertex
  /// without triangle. The flag is accepted for compatibility.
  bool GetNormalAtVertex(int v, QVRMathVector& n, int flag = 0) const;

  // Adjacency. Lists are emptied first and given in increasing triangle number.
  /// Triangles having v as a corner; their count.
  int GetTrianglesAroundVertex(int v, QVRRawCollint& triangles) const;
  /// Triangles of edge a-b: the two lowest-numbered ones in t1 and t2, 0 where there is none.
  /// Returns how many triangles the edge has (more than two on a non-manifold edge).
  int GetTrianglesAroundEdge(int a, int b, int& t1, int& t2) const;
  /// t's corners and the triangles across its sides v1v2, v2v3, v3v1: 0 on a border side or a
  /// side joining a corner to itself; on an edge of more than two triangles, the next one on the
  /// edge in number order after t, the highest wrapping to the lowest.
  bool GetTriangleNeighbours(int t, int v[3], int n[3]) const;
  /// The triangle across the side a-b of triangle t, chosen as in GetTriangleNeighbours; 0 on a
  /// border side or when t is dead or has no side a-b.
  int GetTriangleAcrossEdge(int t, int a, int b) const;
  /// v itself, then the vertices one side away, then two sides away, ..., up to `depth` (the union
  /// of the rings). Ring 1 is in first-met order over v's triangles (in number order), each giving
  /// the corner after v, then the corner before v; ring k + 1 follows ring k in the same way.
  /// `ringStarts` is a new array of depth + 2 ints freed by the caller with delete[]: entries
  /// ringStarts[k] .. ringStarts[k + 1] - 1 (1-based positions in the list) hold ring k, and
  /// ringStarts[depth + 1] is the list size + 1. Returns the list size; 0 (empty list, null array)
  /// when v is not a live point or depth < 1.
  int GetNeighbourVertices(int v, int depth, QVRRawCollint& list, int*& ringStarts) const;
  /// The border loops as a new set of scans of point numbers, made through the polygon's factory
  /// and removed through it by the caller; null when the polygon has no border side. A loop
  /// follows the free sides (sides no other triangle side lies on) in the corner order of its
  /// first triangle: on a consistently oriented polygon the triangles lie on its left, an outer
  /// border runs counter-clockwise and a hole clockwise seen from the normals. A closed loop
  /// repeats its first point as its last and passes its other points once: at a pinched vertex
  /// (several fans) the loops split. A chain that cannot close is an open scan.
  QVRFyrSetOfScans* GetBorders();
  /// The border sides (free sides, see GetBorders) as pairs of vertex numbers in their triangle's
  /// corner order, in triangle number then side order: 2 x count ints in a new array freed by the
  /// caller with delete[]. True, also with count 0 and a null array when there is no border side.
  bool GetFreeEdges(int& count, int*& vertices) const;
  /// Whether the polygon has triangles and no border side.
  bool IsClosed213() const;
  /// Whether every edge has at most two triangles and the triangles at every vertex form a
  /// single fan; false as well for a triangle with a repeated corner.
  bool IsManifold() const;

  // Location on a bounding-volume tree, built on first use after an edit.
  /// Closest point of the polygon to p: foot, kind 0 vertex (number), 1 edge (number < second),
  /// 2 triangle (number). The foot counts as a vertex or an edge within 1e-10 x the box diagonal.
  /// A positive `limit` refuses points farther than it; 0 (or less) means no limit. Returns the
  /// kind; negative (foot, number and second untouched) when not located: -1 no triangle with
  /// finite corners or beyond the limit, -2 a non-finite point (debug line). On equal distances
  /// the lowest triangle number wins.
  int LocatePoint(QVRMathPoint& foot, const QVRMathPoint& p, int& kind, int& number, int& second,
                  double limit = 0.0) const;
  /// The spatial partition of LocatePoint: whether it exists now; building it ahead of the first
  /// location (the argument is accepted for compatibility); removing it (the next location builds
  /// it again). An edit removes it too.
  bool HasSpatialPartition() const;
  void BuildSpatialPartition(int = 1) const;
  void RemoveSpatialPartition() const;
  /// Same as LocatePoint.
  int ProjectPoint(QVRMathPoint& foot, const QVRMathPoint& p, int& kind, int& number, int& second,
                   double limit = 0.0) const;

  // Edits. Non-finite coordinates are stored as given.
  /// New point (vertex) number.
  int AddPoint(const double xyz[3]);
  int AddPoint(const QVRMathPoint& p);
  int AddFloatPoint(const float xyz[3]);
  /// New triangle number; 0 when a corner is not a live point.
  int AddTriangle(int a, int b, int c);
  /// False for a number out of range (with a debug line) and, silently, for a removed triangle
  /// (a triangle may already have gone with one of its points).
  bool RemoveTriangle(int t);
  /// Removes the point and every triangle that uses it; false as RemoveTriangle.
  bool RemovePoint(int p);
  bool RemoveVertex(int v) { return RemovePoint(v); }

  // Bulk arrays: xyz triples and three 0-based point indices per triangle.
  /// Fills an empty polygon (points 1..n, triangles 1..m) from arrays the caller keeps. False,
  /// polygon unchanged, for a polygon that has points or triangles, a negative count, a null
  /// array or an index outside 0..n-1.
  bool SetVertexAndTriangleArrays(int nPoints, const double* xyz, int nTriangles, const int* indices);
  /// The same from single-precision coordinates.
  bool SetVertexAndTriangleArrays(int nPoints, const float* xyz, int nTriangles, const int* indices);
  /// The live points in number order and the live triangles in number order, indices being the
  /// points' ranks (equal to number - 1 when there is no gap). New arrays freed by the caller
  /// with delete[]; null for an empty part. False when there is no point. The flag is accepted
  /// for compatibility.
  bool GetVertexAndTriangleArrays(int& nPoints, double*& xyz, int& nTriangles, int*& indices, int = 0) const;
  /// As GetVertexAndTriangleArrays, plus the point number of every output point (vertexData)
  /// and the triangle number of every output triangle (triangleData). Four new arrays freed by
  /// the caller; the flags are accepted for compatibility.
  bool GetMeshArrays(int& nPoints, double*& xyz, int*& vertexData, int& nTriangles, int*& indices,
                     int*& triangleData, bool = true, bool = false) const;

  // Attachments. The polygon stores the caller's pointer per vertex and per triangle number and
  // owns nothing; a null pointer detaches. A number that is not live has no attachment: a get
  // returns null and a set is refused (false; a debug line when the pointer is not null).
  // Removing an element drops its attachment and Compact moves attachments with their elements;
  // edits made through a poly-mesh view do not (a get still answers null for a dead number).
  bool SetVertexAttribute(int v, QVRFyrAttribute* attribute);
  QVRFyrAttribute* GetVertexAttribute(int v) const;
  bool SetTriangleAttribute(int t, QVRFyrAttribute* attribute);
  QVRFyrAttribute* GetTriangleAttribute(int t) const;

  /// A new polygon of the same factory made of n listed triangles: its triangle k is the k-th
  /// distinct listed triangle (a repeat is taken once), with the same corners; its points are
  /// this polygon's points used by those triangles, under the same point numbers (the other
  /// numbers below the highest one used are dead points), so that point and vertex numbers of
  /// this polygon hold on the sub-polygon. Removed through the factory by the caller. Null
  /// without factory, for n < 1, a null list or a number that is not a live triangle.
  QVRFyrPolygon* CreateSubPolygon(int n, const int* triangles) const;

  // Whole polygon.
  QVRMathBox GetBoundingBox() const override;
  /// A new poly-mesh view on this polygon's storage, with one reference that the caller releases.
  /// The view's numbers are the polygon's and its edits are the polygon's edits.
  bool GetPolyMesh(QVRIPolyMesh*& view, int = 0);
  /// Appends the polygon itself to `cells`.
  void GetCells257(QVRListPtrQVRFyrCell& cells);
  bool GetPointNumbers(int& count, int*& numbers) const override;
  bool GetPointCoordinates(int& count, double*& xyz) const override;

private:
  friend class QVRGeoFactory;
  explicit QVRFyrPolygon(QVRGeoFactory* factory);
  ~QVRFyrPolygon() override;
  std::weak_ptr<const QVRPolyMeshStore> GetStoreLink() const;

  void DropVertexAttributes(int p);
  void DropTriangleAttribute(int t);

  std::shared_ptr<QVRPolyMeshStore> m_store;
  std::vector<QVRFyrAttribute*> m_vertexAttributes;    // entry p - 1 for point p, grown on set
  std::vector<QVRFyrAttribute*> m_triangleAttributes;  // entry t - 1 for triangle t
  int m_sessions = 0;
  bool m_prepared = false;
};

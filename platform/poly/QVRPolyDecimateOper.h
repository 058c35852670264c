#pragma once

#include "QVRRawColl.h"

class QVRIPolyMesh;
class QVRPolyBarCollapseOper;

/// Decimation of a triangle poly mesh by edge collapses, in place, cheapest first. The cost of a
/// collapse is its quadric error: the sum of the squared distances from the merged vertex to the
/// planes of the original triangles merged into it (and, where the border is not frozen, to the
/// planes through the border sides across the surface), so its square root bounds the distance of
/// the merged vertex to each of those planes.
///
/// Decimation types: 0 places the merged vertex at the point of least error (the better end or the
/// midpoint when that point is not defined); 1 keeps it at one end of the edge, so every vertex
/// left keeps its position. Stopping criteria: 1 stops at the triangle count, 2 before the first
/// collapse whose square-rooted error exceeds the chordal deviation.
///
/// Collapses keep the mesh's topology and orientation: none joins two borders through an inner
/// edge, makes an edge of more than two triangles, folds a triangle over (its normal turning by
/// more than about 84 degrees) or makes it lose its area. Vertices that never move nor go: those of
/// the triangles outside the decimated set, of edges with more than two triangles, of triangles
/// with a repeated corner or a non-finite corner, vertices where several fans meet and, with the
/// frozen boundary, border vertices. Collapsed triangles and triangles that changed get new numbers
/// (after the highest one) and their old numbers become dead, as do the vertices collapsed away,
/// until the mesh is compacted. The operator holds no reference: the mesh must outlive it.
class QVRPolyDecimateOper {
public:
  /// The bar-collapse operator is accepted for compatibility; the decimator collapses bars itself.
  explicit QVRPolyDecimateOper(QVRIPolyMesh* mesh, QVRPolyBarCollapseOper* barCollapse = nullptr);
  QVRPolyDecimateOper(const QVRPolyDecimateOper&) = delete;
  QVRPolyDecimateOper& operator=(const QVRPolyDecimateOper&) = delete;

  /// Number of triangles of the decimated set to reach (criterion 1); 0 or less collapses as long
  /// as a collapse is allowed. 0 by default.
  void SetTriangleCount(int count) { m_triangleCount = count; }
  /// 0 (default) or 1, see the class comment.
  void SetDecimationType(int type) { m_type = type; }
  /// 1 (default) or 2, see the class comment.
  void SetStoppingCriterion(int criterion) { m_criterion = criterion; }
  /// Largest deviation of criterion 2, in model units; 0 by default.
  void SetChordalDeviation(double deviation) { m_chordalDeviation = deviation; }
  /// Non-zero: border vertices neither move nor go. Off by default.
  void SetFreezeBoundary(int on) { m_freezeBoundary = on != 0; }

  /// Decimates the whole mesh. Returns the number of triangles removed (0 or more); -1 without
  /// mesh; -2 for a type other than 0 or 1, a criterion other than 1 or 2, or with criterion 2 a
  /// deviation that is negative or not finite (mesh unchanged).
  int Run();
  /// Decimates only the listed triangles (numbers that are not live triangles are skipped; the
  /// others stay untouched, and so do their vertices). Returns as Run.
  int RunOnSelectedTriangles(const QVRRawCollint& triangles);

private:
  int Decimate(const QVRRawCollint* selection);

  QVRIPolyMesh* m_mesh;
  int m_triangleCount = 0;
  int m_type = 0;
  int m_criterion = 1;
  double m_chordalDeviation = 0.0;
  bool m_freezeBoundary = false;
};

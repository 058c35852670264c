#pragma once

#include <vector>

#include "QVRTqmExport.h"

#include "QVRObjectModelClass.h"

class QVRFyrPolygon;
class QVRMathDirection;

/// Projection of points onto one point-cloud polygon along one fixed direction: the piercing
/// point, of the line through the query point along the direction, nearest to the query point
/// (or, with the farthest flag, the one farthest along the direction). The polygon is flattened
/// once, at construction, onto a plane normal to the direction, and its triangles are sorted into
/// a square grid of n x n cells, n = sqrt(triangle count) clamped to 5..150; a query tests the
/// triangles of its own cell only, in single precision. The polygon is borrowed: it must outlive
/// the operator, and later edits of it are not seen.
class QVRTQM_API QVRTqmProjCrv2MeshDirOper : public QVRObjectModelClass<QVRTqmProjCrv2MeshDirOper> {
public:
  /// The object model's view of the class, as for QVRTqmCurveProjectionOper.
  static const char* ClassName() { return "QVRTqmProjCrv2MeshDirOper"; }
  static const QVRMetaClass* MetaObject();

  /// Builds the grid. A null polygon, one without live vertex, or a zero or non-finite direction
  /// leaves the grid unbuilt: every query then reports no hit. The tolerance is stored only.
  QVRTqmProjCrv2MeshDirOper(QVRFyrPolygon* polygon, const QVRMathDirection& direction, double tolerance);
  virtual ~QVRTqmProjCrv2MeshDirOper();
  QVRTqmProjCrv2MeshDirOper(const QVRTqmProjCrv2MeshDirOper&) = delete;
  QVRTqmProjCrv2MeshDirOper& operator=(const QVRTqmProjCrv2MeshDirOper&) = delete;

  /// Keep the hit farthest along the direction instead of the one nearest to the query point.
  void SetFarthest(bool farthest) { m_farthest = farthest; }
  /// found = 1, the hit and its triangle (the polygon's number) when the line pierces a triangle
  /// of the point's cell; found = 0, hit (0, 0, 0) and triangle 0 otherwise. Triangles whose
  /// flattened area is below the cube of the factory's resolution (1e-10 without factory) are
  /// never hit. Of equal measures the triangle met first in the cell (lowest number) wins.
  void Project(const float point[3], float hit[3], int& found, int& triangle) const;

  bool IsBuilt() const { return m_built != 0; }
  /// Cells per side of the grid (0 while unbuilt).
  int GetGridSize() const { return m_built ? m_n : 0; }

private:
  void BuildGrid(QVRFyrPolygon* polygon);
  /// Flattened coordinates of a point.
  void Flatten(const float q[3], float& x, float& y) const;
  /// 1-based column (or row) of a flattened coordinate, clamped to 1..n.
  int CellIndex(float value, float low, float width) const;

  QVRFyrPolygon* m_polygon;
  double m_direction[3];
  bool m_farthest = false;
  double m_unitDirection[3] = {0.0, 0.0, 0.0};
  float m_origin[3] = {0.0f, 0.0f, 0.0f};
  float m_u[3] = {0.0f, 0.0f, 0.0f};
  float m_v[3] = {0.0f, 0.0f, 0.0f};
  float m_unit[3] = {0.0f, 0.0f, 0.0f};
  float m_xmin = 0.0f, m_ymin = 0.0f, m_xmax = 0.0f, m_ymax = 0.0f;
  int m_n = 0;
  float m_cellWidth = 0.0f, m_cellHeight = 0.0f;
  int m_cellCount = 0;
  std::vector<int> m_cellFirst;
  std::vector<int> m_cellSize;
  std::vector<int> m_cellTriangles;
  int m_largestCell = 0;
  double m_tolerance;
  double m_areaThreshold = 1e-10;
  int m_built = 0;
  bool m_failed = false;
};

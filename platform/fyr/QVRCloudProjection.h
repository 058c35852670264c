#pragma once

#include <memory>
#include <vector>

class QVRMathPoint;

/// Projection of single points onto a set of triangle meshes seen through an abstract mesh
/// interface (T_Mesh), in the point-cloud library. The targets are read when they are loaded (their
/// triangles with finite corners go into a bounding-volume tree) and the projection engine keeps
/// pointers to the T_Mesh objects, which must outlive the load.
///
/// Modes: 0 the nearest point of the targets; 1 the nearest hit of the half-line from the point
/// along the direction; 2 the nearest hit of the line through the point along the direction, or the
/// nearest point while no direction is set. Any other mode projects nothing. On equal distances the
/// target loaded first, then the lowest triangle number, wins.
///
/// A projection lands on a triangle: inside it (type 4), on one of its sides (3) or on one of its
/// corners (2), a foot within 1e-10 x the targets' box diagonal of a side or corner counting as
/// on it. Its position code is 1 away from the borders of its target, 2 on a border side (a side of
/// one triangle) or a corner on such a side, and 3 instead of 2 when the targets were loaded with
/// the flag "interior only".
class QVRCloudProjection {
public:
  /// Mesh interface of the targets. Numbers are 1-based; counts are the bounds of the numbers, so
  /// that dead numbers (IsATriangle false) may lie below them.
  class T_Mesh {
  public:
    virtual ~T_Mesh() = default;
    /// A point cloud without triangles: not projected on.
    virtual bool IsCloud() const = 0;
    /// A contour (ordered points without triangles): not projected on.
    virtual bool IsScan() const = 0;
    /// Whether there is a triangle mesh to read.
    virtual bool HasMesh() const = 0;
    virtual int GetNbVertices() const = 0;
    virtual bool GetVertexPosition(int vertex, double xyz[3]) const = 0;
    virtual int GetNbTriangles() const = 0;
    virtual bool GetTriangleVertices(int triangle, int vertices[3]) const = 0;
    virtual bool IsATriangle(int triangle) const = 0;
    /// xmin, ymin, zmin, xmax, ymax, zmax; untouched (false) when there is none.
    virtual bool GetBoundingBox(double box[6]) const = 0;
    /// The closest point of the mesh to xyz, when the mesh can find it itself: its kind (0 at the
    /// vertex `number`, 1 on the edge `number`-`second`, 2 in the triangle `number`) and the foot;
    /// negative (the default) when it cannot, and the reader then locates on its own copy.
    virtual int LocatePoint(const double xyz[3], double foot[3], int& number, int& second) const {
      (void)xyz, (void)foot, (void)number, (void)second;
      return -1;
    }
  };

  QVRCloudProjection();
  ~QVRCloudProjection();
  QVRCloudProjection(const QVRCloudProjection&) = delete;
  QVRCloudProjection& operator=(const QVRCloudProjection&) = delete;

  void SetProjectionMode(int mode) { m_mode = mode; }
  /// The direction of modes 1 and 2 (normalised here); a zero or non-finite vector unsets it.
  void SetProjectionDirection(double x, double y, double z);
  /// Replaces the targets by the `count` meshes of the array (null entries, clouds, scans and
  /// meshes without triangle skipped). `interiorOnly` gives code 3 to feet on a border. False (no
  /// target) when nothing can be projected on.
  bool LoadTargets(int count, T_Mesh* const* meshes, bool interiorOnly);
  /// Projects a point in the current mode; true when a projection was found. False without targets,
  /// for a null or non-finite point, an unknown mode, mode 1 without direction, or a line that
  /// misses every target.
  bool Run(const double point[3]);
  /// The projected point of the last Run and its position code (1, 2, 3); 0, output untouched,
  /// when the last Run found nothing.
  int GetResult(double point[3]) const;
  /// Unit normal of the hit triangle in its corner order (zero for a triangle without area); false,
  /// output untouched, when the last Run found nothing.
  bool GetNormal(double normal[3]) const;
  /// The hit: its triangle's corner index (0, 1 or 2: the corner hit, or the first end of the side
  /// hit, in the triangle's own order), triangle number, target and type (2, 3, 4); 0, 0, null, 0
  /// when the last Run found nothing.
  void GetInfos(int& corner, int& triangle, T_Mesh*& mesh, int& type) const;

private:
  struct Targets;
  struct Hit;
  void FillHit(int entry, const QVRMathPoint& foot);

  int m_mode = 0;
  bool m_hasDirection = false;
  double m_direction[3] = {0.0, 0.0, 0.0};
  std::unique_ptr<Targets> m_targets;
  std::unique_ptr<Hit> m_hit;
};

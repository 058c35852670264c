#pragma once

#include <utility>
#include <vector>

#include "QVRPolyExactArithmetic.h"

/// Constrained triangulation of points of the plane, the engine of the 2D polygon operators. The
/// points are snapped to the grid of the arithmetic frame and every decision about the mesh is an
/// exact orientation test on the grid coordinates (128-bit products), so that collinear, touching
/// and repeated input is handled without error; only the circle test of IsLocallyDelaunay is made in
/// floating point, and it only chooses between two valid meshes. Build gives the Delaunay
/// triangulation of the points (up to that circle test).
///   QVRPolyConstrainedTriangulation2D cdt(arithmetic);
///   cdt.AddPoint(x, y); ...
///   if (cdt.Build() && cdt.InsertConstraint(0, 5)) ... cdt.Triangles() ...
class QVRPolyConstrainedTriangulation2D {
public:
  struct Triangle {
    int v[3];       ///< corners, counter-clockwise, 0-based point indices
    int n[3];       ///< triangle across side i = (v[i], v[i + 1]); -1 on the hull
    bool fixed[3];  ///< side i is a constraint
  };

  explicit QVRPolyConstrainedTriangulation2D(const QVRPolyExactArithmetic& arithmetic) : m_arithmetic(arithmetic) {}

  /// Adds a point (before Build); its 0-based index.
  int AddPoint(double x, double y);
  int GetNbPoints() const { return static_cast<int>(m_x.size()); }
  /// Triangulates the convex hull of the points. False for a non-finite point or two points on one
  /// grid point (no triangle then). Points that all lie on one line give no triangle: true.
  bool Build();
  /// Makes the segment a-b a chain of edges of the triangulation and marks them constraints; a
  /// point lying on the open segment splits it there. False for an index out of range, when there
  /// is no triangle, or when the segment crosses an edge that is already a constraint (the parts
  /// inserted before that stay).
  bool InsertConstraint(int a, int b);

  const std::vector<Triangle>& Triangles() const { return m_triangles; }
  /// The triangle holding the directed side a -> b, and that side's number; -1 when none.
  int FindDirectedSide(int a, int b, int& side) const;
  /// Flips side `side` of triangle t (an inner edge that is not a constraint) when its two
  /// triangles form a strictly convex quadrilateral; false, nothing changed, otherwise.
  bool Flip(int t, int side);
  /// Whether side `side` of triangle t is locally Delaunay: a hull edge, a constraint, or the
  /// vertex across it not strictly inside the circle of t (with a relative margin).
  bool IsLocallyDelaunay(int t, int side) const;
  /// Sign (1, 0, -1) of the turn a -> b -> c on the grid.
  int Orientation(int a, int b, int c) const;

private:
  bool StartHull(const std::vector<int>& order, int& inserted);
  bool InsertOnHull(int p, int last);
  void Legalize(int t, int side);
  int NewTriangle(int a, int b, int c);
  void Link(int t, int side, int u, int uSide);
  int SideOf(int t, int a, int b) const;
  bool FixExistingEdge(int a, int b);
  bool CollectCrossedEdges(int a, int b, std::vector<std::pair<int, int>>& crossed, int& split);
  bool FlipCrossedEdges(int a, int b, std::vector<std::pair<int, int>>& crossed);
  bool OnOpenSegment(int a, int b, int c) const;
  bool CrossesProperly(int a, int b, int c, int d) const;

  QVRPolyExactArithmetic m_arithmetic;
  std::vector<double> m_x, m_y;          // input positions
  std::vector<long long> m_gx, m_gy;     // grid positions
  std::vector<Triangle> m_triangles;
  std::vector<int> m_vertexTriangle;     // one triangle at each point, -1 before Build or when none
  std::vector<int> m_hullNext, m_hullPrev, m_hullTriangle;
};

#pragma once

#include <vector>

#include "QVRTqmFlowSet.h"

#include "QVRMathPoint.h"

/// Flows laid by hand on the grid polygons of QVRTestMeshes::Rectangle (nx x ny cells of
/// hx x hy cut along their rising diagonal; cell (i, j) gives triangle 2s + 1 below the diagonal
/// and 2s + 2 above it, s = j nx + i). A flow follows a polyline in z = 0 and gets one segment
/// per triangle piece it crosses, in the layout every flow engine reads.
class QVRTestGridFlows {
public:
  QVRTestGridFlows(int nx, int ny, double hx, double hy) : m_nx(nx), m_ny(ny), m_hx(hx), m_hy(hy) {}

  int TriangleCount() const { return 2 * m_nx * m_ny; }
  /// A new empty set sized for the grid's triangles.
  QVRTqmFlowSetPtr NewSet() const;
  /// Appends a flow along the polyline to the set; its index.
  int AddFlow(QVRTqmFlowSet& set, const std::vector<QVRMathPoint>& polyline) const;
  /// Appends the pieces of the polyline to an existing flow (a jump when it does not start where
  /// the flow ends).
  void ExtendFlow(QVRTqmFlowSet& set, int flow, const std::vector<QVRMathPoint>& polyline) const;
  /// The triangle of the grid that holds p (a point on a shared side goes to the triangle above
  /// or right of it, inside the grid).
  int TriangleAt(const QVRMathPoint& p) const;

private:
  void AddPiece(QVRTqmFlowSet& set, int flow, const QVRMathPoint& a, const QVRMathPoint& b) const;

  int m_nx, m_ny;
  double m_hx, m_hy;
};

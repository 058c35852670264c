#pragma once

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRDylMesh.h"
#include "QVRTestFlowField.h"
#include "QVRTestGridFlows.h"
#include "QVRTestSurfaces.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/// A flow layout laid by hand on the planar rectangle of nx x ny cells of h x h, with a base-mesh
/// engine fed as the operator's flow run feeds it: gradient flows run along +x, iso flows along +y,
/// constraint flows along given polylines. Flows along the rectangle's border are border-seeded.
/// With `place`, the rectangle's points are laid in space at place(x, y) and every flow point at
/// the same barycentric position in its laid triangle: the layout on a curved polygon.
class QVRTestLayoutCase {
public:
  using Place = std::function<QVRMathPoint(double, double)>;

  QVRTestLayoutCase(int nx, int ny, double h = 1.0, Place place = nullptr)
      : m_nx(nx), m_ny(ny), m_h(h), m_grid(nx, ny, h, h), m_plane(QVRTestMeshes::Rectangle(nx, ny, h, h)),
        m_place(std::move(place)),
        m_field(m_place ? QVRTestSurfaces::Placed(m_plane, m_place) : m_plane,
                [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); }) {
    m_gradient = m_grid.NewSet();
    m_iso = m_grid.NewSet();
    m_constraint = m_grid.NewSet();
  }

  double Width() const { return m_nx * m_h; }
  double Height() const { return m_ny * m_h; }

  /// A gradient flow y = const from x0 to x1 (the whole width by default), kept.
  int AddGradient(double y, double x0 = 0.0, double x1 = -1.0) {
    const int f = m_grid.AddFlow(*m_gradient, {{x0, y, 0}, {x1 < 0 ? Width() : x1, y, 0}});
    m_gradientKept.Append(f);
    if (y == 0.0 || y == Height()) m_gradient->firstList.Append(f);
    return f;
  }
  /// An iso flow x = const from y0 to y1 (the whole height by default), kept.
  int AddIso(double x, double y0 = 0.0, double y1 = -1.0) {
    const int f = m_grid.AddFlow(*m_iso, {{x, y0, 0}, {x, y1 < 0 ? Height() : y1, 0}});
    m_isoKept.Append(f);
    if (x == 0.0 || x == Width()) m_iso->firstList.Append(f);
    return f;
  }
  int AddConstraint(const std::vector<QVRMathPoint>& polyline) {
    const int f = m_grid.AddFlow(*m_constraint, polyline);
    m_constraintKept.Append(f);
    return f;
  }
  /// Regular lines: gradient flows at the given heights, iso flows at the given abscissae.
  void AddLines(const std::vector<double>& ys, const std::vector<double>& xs) {
    for (double y : ys) AddGradient(y);
    for (double x : xs) AddIso(x);
  }

  QVRTestFlowField& Field() { return m_field; }
  QVRTqmFlowSet& Gradient() { return *m_gradient; }
  QVRTqmFlowSet& Iso() { return *m_iso; }

  /// The engine fed with the layout; made on first use.
  QVRTqmBaseMeshGeneration& Engine() {
    if (!m_engine) {
      m_engine = std::make_unique<QVRTqmBaseMeshGeneration>(&m_field.Factory(), m_field.Polygon());
      QVRTqmBaseMeshGeneration& e = *m_engine;
      const QVRTqmFieldMeshData& mesh = m_field.MeshData();
      e.SetVertexIndices(mesh.m_vertexCount, mesh.m_vertexNumbers);
      e.SetBoundaryLoops(mesh.m_initialLoops);
      e.SetTriangleFields(m_field.TriangleCount(), m_field.Gradients(), m_field.IsoVectors(), m_field.Centroids());
      e.SetGradientFlows(m_gradient);
      e.SetIsoFlows(m_iso);
      e.SetConstraintFlows(m_constraint);
      e.SetP2QConstraints(&m_field.Constraints());
    }
    return *m_engine;
  }
  /// Hands the kept lists to the engine and intersects.
  int Intersect() {
    if (m_place && !m_laid) {
      for (QVRTqmFlowSet* set : {m_gradient.get(), m_iso.get(), m_constraint.get()}) Lay(*set);
      m_laid = true;
    }
    QVRTqmBaseMeshGeneration& e = Engine();
    e.SetGradientFlowSelection(m_gradientKept, QVRTqmSegmentMasks());
    e.SetIsoFlowSelection(m_isoKept, QVRTqmSegmentMasks());
    e.SetConstraintFlowSelection(m_constraintKept);
    return e.RunIntersection();
  }

private:
  // The point at p's barycentric position in planar triangle t, laid in space.
  QVRMathPoint Laid(int t, const double* p) const {
    const std::array<int, 3>& corners = m_plane.triangles[t - 1];
    const QVRMathPoint& a = m_plane.points[corners[0] - 1];
    const QVRMathPoint& b = m_plane.points[corners[1] - 1];
    const QVRMathPoint& c = m_plane.points[corners[2] - 1];
    const double area = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    const double wb = ((p[0] - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (p[1] - a.y())) / area;
    const double wc = ((b.x() - a.x()) * (p[1] - a.y()) - (p[0] - a.x()) * (b.y() - a.y())) / area;
    const QVRMathPoint la = m_place(a.x(), a.y()), lb = m_place(b.x(), b.y()), lc = m_place(c.x(), c.y());
    return la + (lb - la) * wb + (lc - la) * wc;
  }
  void LayPoints(int t, double* p) const {
    const QVRMathPoint q = Laid(t, p);
    for (int k = 0; k < 3; ++k) p[k] = q[k];
  }
  void Lay(QVRTqmFlowSet& set) const {
    for (int f = 0; f < set.count; ++f) {
      if (!set.HasFlowSlot(f)) continue;
      const QVRRawCollint& triangles = set.triangles[f];
      double* points = set.points[f].Vector().data();
      for (int k = 1; k <= triangles.Size() && 6 * k <= set.points[f].Size(); ++k)
        for (int end = 0; end < 2; ++end) LayPoints(triangles[k], points + 6 * (k - 1) + 3 * end);
    }
    for (int t = 1; t <= set.GetNbTriangles(); ++t) {
      std::vector<double>& segments = set.segments[t - 1].Vector();
      for (std::size_t k = 0; k + 3 <= segments.size(); k += 3) LayPoints(t, segments.data() + k);
    }
  }

  int m_nx, m_ny;
  double m_h;
  QVRTestGridFlows m_grid;
  QVRTestMesh m_plane;
  Place m_place;
  bool m_laid = false;
  QVRTestFlowField m_field;
  QVRTqmFlowSetPtr m_gradient, m_iso, m_constraint;
  QVRRawCollint m_gradientKept, m_isoKept, m_constraintKept;
  std::unique_ptr<QVRTqmBaseMeshGeneration> m_engine;
};

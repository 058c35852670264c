#pragma once

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRDylMesh.h"
#include "QVRTestFlowField.h"
#include "QVRTestGridFlows.h"

#include <memory>
#include <vector>

/// A flow layout laid by hand on the planar rectangle of nx x ny cells of h x h, with a base-mesh
/// engine fed as the operator's flow run feeds it: gradient flows run along +x, iso flows along +y,
/// constraint flows along given polylines. Flows along the rectangle's border are border-seeded.
class QVRTestLayoutCase {
public:
  QVRTestLayoutCase(int nx, int ny, double h = 1.0)
      : m_nx(nx), m_ny(ny), m_h(h), m_grid(nx, ny, h, h),
        m_field(QVRTestMeshes::Rectangle(nx, ny, h, h), [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); }) {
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
    QVRTqmBaseMeshGeneration& e = Engine();
    e.SetGradientFlowSelection(m_gradientKept, QVRTqmSegmentMasks());
    e.SetIsoFlowSelection(m_isoKept, QVRTqmSegmentMasks());
    e.SetConstraintFlowSelection(m_constraintKept);
    return e.RunIntersection();
  }

private:
  int m_nx, m_ny;
  double m_h;
  QVRTestGridFlows m_grid;
  QVRTestFlowField m_field;
  QVRTqmFlowSetPtr m_gradient, m_iso, m_constraint;
  QVRRawCollint m_gradientKept, m_isoKept, m_constraintKept;
  std::unique_ptr<QVRTqmBaseMeshGeneration> m_engine;
};

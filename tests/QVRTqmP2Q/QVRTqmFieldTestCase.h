#pragma once

#include "QVRTqmHarmonicField.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTestMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathPoint.h"

#include <array>
#include <functional>
#include <vector>

/// A factory, a polygon made from a test mesh and the constraint records of one test. Records are
/// released and the polygon removed at the end; engines made on the polygon must go first.
class QVRTqmFieldCase {
public:
  explicit QVRTqmFieldCase(const QVRTestMesh& mesh) : m_polygon(QVRTestMeshes::ToPolygon(m_factory, mesh)) {}
  ~QVRTqmFieldCase() {
    for (QVRTqmP2QConstraint* c : m_constraints.Vector())
      if (c) c->Release();
    m_factory.Remove(m_polygon);
  }
  QVRTqmFieldCase(const QVRTqmFieldCase&) = delete;
  QVRTqmFieldCase& operator=(const QVRTqmFieldCase&) = delete;

  QVRGeoFactory* Factory() { return &m_factory; }
  QVRFyrPolygon* Polygon() { return m_polygon; }
  QVRListPtrQVRTqmP2QConstraint* Constraints() { return &m_constraints; }

  /// A new record on the vertices, appended to the list (which holds its reference).
  QVRTqmP2QConstraint* AddConstraint(const std::vector<int>& vertices, double value, bool automatic = false) {
    QVRTqmP2QConstraint* c = new QVRTqmP2QConstraint;
    for (int v : vertices) c->AddVertex(v);
    c->SetValue(value);
    c->AutoComputeValue(automatic ? 1 : 0);
    m_constraints.Append(c);
    return c;
  }
  void AddNullEntry() { m_constraints.Append(nullptr); }
  /// Two records: the value 0 on the vertices where coordinate `axis` is 0, and 1 where it is
  /// `high`.
  std::array<QVRTqmP2QConstraint*, 2> AddSides(int axis, double high) {
    QVRTqmP2QConstraint* low = AddConstraint(VerticesWhere([axis](const QVRMathPoint& p) { return p[axis] == 0.0; }), 0.0);
    return {low, AddConstraint(VerticesWhere([=](const QVRMathPoint& p) { return p[axis] == high; }), 1.0)};
  }
  /// Gives a field engine the records the way the conversion operator does: every vertex of every
  /// record fixed at the record's value, then the list.
  void GiveConstraints(QVRTqmHarmonicField& field) {
    for (QVRTqmP2QConstraint* record : m_constraints.Vector()) {
      const QVRRawCollint* vertices = nullptr;
      if (record && record->GetVerticesNum(vertices) > 0)
        for (int v : vertices->Vector()) field.SetConstraintValue(v, record->GetValue(), true);
    }
    field.SetP2QConstraints(&m_constraints);
  }

  /// The polygon's vertices whose position satisfies the predicate, in increasing number.
  std::vector<int> VerticesWhere(const std::function<bool(const QVRMathPoint&)>& keep) const {
    std::vector<int> out;
    for (int v = 1; v <= m_polygon->GetMaxVertexNumber(); ++v) {
      QVRMathPoint p;
      if (m_polygon->IsAVertex(v) && m_polygon->GetVertexCoordinates(v, p) && keep(p)) out.push_back(v);
    }
    return out;
  }
  QVRMathPoint Position(int vertex) const {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(vertex, p);
    return p;
  }

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
};

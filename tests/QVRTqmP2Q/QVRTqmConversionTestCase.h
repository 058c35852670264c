#pragma once

#include "QVRTqmFieldTestCase.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include <memory>

/// References held on a reference-counted object, read by adding and dropping one.
template <class T>
long QVRTqmReferences(T* object) {
  const long n = object->AddRef();
  object->Release();
  return n - 1;
}

/// The polygon-to-base-mesh operator on a test mesh whose vertices where coordinate `axis` is 0
/// hold the value 0 and those where it is `high` the value 1, given to it as two records. The
/// operator goes before the records and the polygon.
class QVRTqmConversionCase {
public:
  QVRTqmConversionCase(const QVRTestMesh& mesh, int axis, double high) : m_case(mesh) {
    m_op.reset(QVRTqmCreatePolygonToBaseMesh(m_case.Factory(), m_case.Polygon(), nullptr));
    for (QVRTqmP2QConstraint* side : m_case.AddSides(axis, high)) m_op->AddConstraint(side);
  }
  QVRTqmConversionCase(const QVRTqmConversionCase&) = delete;
  QVRTqmConversionCase& operator=(const QVRTqmConversionCase&) = delete;

  QVRTqmPolygonToBaseMesh& Op() { return *m_op; }
  /// Deletes the operator before the end of the case.
  void Delete() { m_op.reset(); }
  /// The kept gradient (type 1) or iso (other) flows as the operator hands them out: the number
  /// of entries, and per entry its point count and points (null between pieces).
  int KeptEntries(int type, int*& counts, QVRMathPoint***& points) {
    int count = 0;
    counts = nullptr;
    points = nullptr;
    if (type == 1)
      m_op->GetGrdFlows(count, counts, points);
    else
      m_op->GetIsoFlows(count, counts, points);
    return count;
  }

private:
  QVRTqmFieldCase m_case;
  std::unique_ptr<QVRTqmPolygonToBaseMesh> m_op;
};

#pragma once

#include <vector>

#include "QVRRawColl.h"

class QVRIPolyMesh;

/// Finds the holes of a poly mesh: its border loops along the free triangle sides, in the walk
/// and order of QVRFyrPolygon::GetBorders, as vertex lists that do not repeat their first vertex
/// (a chain that cannot close is given as it is).
class QVRPolyGetHolesOper {
public:
  /// The mesh is borrowed: it must outlive Run.
  explicit QVRPolyGetHolesOper(QVRIPolyMesh* mesh) : m_mesh(mesh) {}

  /// The number of holes found (0 for a closed mesh); -1 without mesh, -2 for a mesh that is not
  /// the platform's.
  int Run();
  int GetNbHoles() const { return static_cast<int>(m_holes.size()); }
  /// Vertex loop of hole i (1-based); an empty list outside 1..GetNbHoles().
  const QVRRawCollint& GetHole(int i) const;

private:
  QVRIPolyMesh* m_mesh;
  std::vector<QVRRawCollint> m_holes;
  QVRRawCollint m_none;
};

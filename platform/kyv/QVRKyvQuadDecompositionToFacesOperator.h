#pragma once

#include <vector>

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRKyvQDOQuadrangle.h"

class QVRDylMesh;

/// Fills the hole left by a removed face of a base mesh with the faces of a decomposition of it.
/// The hole is the loop of the given vertices, in the removed face's orientation (vertex k to
/// vertex k + 1, the last back to the first); the decomposition lists triangles and quads on those
/// vertices. The new faces take the loop's orientation: each one is oriented from the loop sides
/// it holds or, inside, against its neighbours across the inner edges. Sides of the loop reuse the
/// mesh's edge between their two vertices that has a free side (one is made when the vertices have
/// no edge); inner edges are made once.
///   QVRKyvQuadDecompositionToFacesOperator op(mesh, corners, records);
///   if (op.Run() == QVRDylDiag_OK) op.GetNewFaces() ...
class QVRKyvQuadDecompositionToFacesOperator {
public:
  /// Keeps the mesh (not owned) and copies of the two lists.
  QVRKyvQuadDecompositionToFacesOperator(QVRDylMesh* mesh, const QVRListPtrQVRDylVertex& vertices,
                                         const QVRListValQVRKyvQDOQuadrangle& records);

  /// Builds the faces. Returns 0 with the mesh holding them; otherwise the mesh is as it was and the
  /// result is 52 without mesh, 55 for a null or removed vertex or a list of fewer than three, 1
  /// without records, 33 when the records do not tile the loop (a position outside the list, a
  /// repeated corner, a loop side not held by exactly one record, an inner edge not held by exactly
  /// two records in opposite directions, a record that cannot be oriented, or a loop side whose
  /// edges all have two faces), or the mesh's refusal of an edge or a face.
  QVRDylDiag Run();
  /// The faces of the last successful run, in record order.
  const QVRListPtrQVRDylFace& GetNewFaces() const { return m_newFaces; }

private:
  QVRDylDiag OrientRecords(std::vector<bool>& reversed) const;
  QVRDylDiag Build(const std::vector<bool>& reversed);

  QVRDylMesh* m_mesh;
  QVRListPtrQVRDylVertex m_vertices;
  QVRListValQVRKyvQDOQuadrangle m_records;
  QVRListPtrQVRDylFace m_newFaces;
};

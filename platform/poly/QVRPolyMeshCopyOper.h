#pragma once

#include <vector>

#include "QVRRawColl.h"

class QVRIPolyMesh;

/// Copies the triangles of a poly mesh, all or a list of them, with their vertices and vertex
/// normals into another mesh. Copied vertices keep their order (increasing source number), copied
/// triangles the order of the source (whole copy) or of the list; they are numbered after the
/// target's highest numbers, so a copy of a mesh without numbering gaps into an empty mesh keeps
/// every number. After a Run the operator answers the number correspondences of that run.
class QVRPolyMeshCopyOper {
public:
  /// With 1, the copied vertices are those the copied triangles use (the vertex range is computed
  /// from them); with 0 (default) a whole copy also takes the vertices no triangle uses. A copy of
  /// a list of triangles always takes only their vertices.
  void ForceComputeVertexRange(int on) { m_usedVerticesOnly = on != 0; }

  /// Copies the whole source. False, target unchanged, without source or target or when they are
  /// one mesh.
  bool Run(QVRIPolyMesh* source, QVRIPolyMesh* target);
  /// Copies the listed triangles (a repeated entry once). False, target unchanged, also when an
  /// entry is not a live triangle of the source.
  bool Run(QVRIPolyMesh* source, const QVRRawCollint& triangles, QVRIPolyMesh* target);

  /// Target number of a source vertex or triangle of the last run; 0 when it was not copied.
  int GetNewVertex(int oldVertex) const { return Lookup(m_newVertex, oldVertex); }
  int GetNewTriangle(int oldTriangle) const { return Lookup(m_newTriangle, oldTriangle); }
  /// Source number of a target vertex or triangle made by the last run; 0 for any other.
  int GetOldVertex(int newVertex) const { return Lookup(m_oldVertex, newVertex - m_firstNewVertex + 1); }
  int GetOldNumTriangle(int newTriangle) const {
    return Lookup(m_oldTriangle, newTriangle - m_firstNewTriangle + 1);
  }

private:
  static int Lookup(const std::vector<int>& table, int number) {
    return number >= 1 && number <= static_cast<int>(table.size()) ? table[number - 1] : 0;
  }
  bool Copy(QVRIPolyMesh* source, const std::vector<int>& triangles, bool usedVerticesOnly, QVRIPolyMesh* target);
  void Reset();

  bool m_usedVerticesOnly = false;
  std::vector<int> m_newVertex, m_newTriangle;  // indexed by source number
  std::vector<int> m_oldVertex, m_oldTriangle;  // indexed by target number - first new + 1
  int m_firstNewVertex = 1;
  int m_firstNewTriangle = 1;
};

#pragma once

#include <vector>

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRHTable.h"

class QVRDylEdge;
class QVRDylVertex;

/// Border loop walked from a start edge: edges[k] joins vertices[k] and vertices[k + 1] (0-based),
/// the last edge comes back to vertices[0].
struct QVRTqmBorderLoop {
  std::vector<QVRDylEdge*> edges;
  std::vector<QVRDylVertex*> vertices;
};

/// The walk of ComputeBorderOfEdges: 0 with the loop, or 54, 55, 62, 64 with the loop empty.
QVRDylDiag QVRTqmWalkBorderLoop(QVRDylEdge* start, QVRTqmBorderLoop& loop);

/// Rows of faces grown around border loops. The vertices and faces met go to the caller's lists,
/// each face once; the maps keep what was met across every loop grown with the same object.
class QVRTqmBorderRows {
public:
  QVRTqmBorderRows(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylFace& faces) : m_vertices(vertices), m_faces(faces) {}
  /// Appends the loop's vertices (without looking whether they were met) and grows `rows` rows:
  /// each row takes the faces around the front, and the vertices of those faces not met before
  /// make the next front.
  void Grow(const std::vector<QVRDylVertex*>& loop, int rows);

private:
  void Meet(QVRDylVertex* v, QVRListPtrQVRDylVertex& front);

  QVRListPtrQVRDylVertex& m_vertices;
  QVRListPtrQVRDylFace& m_faces;
  QVRMapOfPtrToInt m_metVertices;
  QVRMapOfPtrToInt m_metFaces;
};

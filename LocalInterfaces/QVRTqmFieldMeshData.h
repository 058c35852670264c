#pragma once

#include "QVRRawColl.h"

/// Description of the field mesh that the harmonic field engine hands to the flow engines. The
/// arrays are the engine's and stay valid until it is destroyed; receivers never free them. The
/// lists are copies. Vertex and triangle numbers are the polygon's (1-based); field indices are
/// 0-based positions in `m_vertexNumbers`.
struct QVRTqmFieldMeshData {
  /// Number of field vertices.
  int m_vertexCount = 0;
  /// Field index -> vertex number (`m_vertexCount` entries).
  int* m_vertexNumbers = nullptr;
  /// Largest vertex number in use + 1: the length of `m_inverseMap`.
  int m_numberBound = 0;
  /// Vertex number -> field index, -1 for a number not in use.
  int* m_inverseMap = nullptr;
  /// Triangles are numbered 1..m_triangleCount.
  int m_triangleCount = 0;
  /// Border loops of the polygon after hole closing.
  int m_openLoopCount = 0;
  /// Border loops seen by hole closing (before it closed any).
  int m_borderCount = 0;
  /// Vertices of each loop left open, -1 between two loops, none at either end.
  QVRRawCollint m_openLoops;
  /// The same for the polygon before densification and hole closing.
  QVRRawCollint m_initialLoops;
  /// Triangles added by hole closing; left as they were when hole-fill discarding is set.
  QVRRawCollint m_fillTriangles;
  /// Vertices added by hole closing; same rule.
  QVRRawCollint m_fillVertices;
  /// Number of recorded closed borders; 0 when discarding is set or nothing was closed.
  int m_closedBorderCount = 0;
  /// One vertex list per closed border, in the polygon's border order; null when discarding is set.
  QVRRawCollint* m_closedBorders = nullptr;
};

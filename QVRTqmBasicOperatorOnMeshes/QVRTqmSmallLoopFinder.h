#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRIPolyMesh;

/// The border loops of a poly mesh, chained from its border edges (the triangle sides used an
/// odd number of times). At a vertex with three or more border half-edges the half-edges are
/// taken in angular order about the vertex normal, so that loops touching at a vertex are told
/// apart. The mesh is borrowed, not referenced.
class QVRTQM_API QVRTqmSmallLoopFinder {
public:
  explicit QVRTqmSmallLoopFinder(QVRIPolyMesh* mesh) : m_mesh(mesh) {}
  virtual ~QVRTqmSmallLoopFinder() = default;
  QVRTqmSmallLoopFinder(const QVRTqmSmallLoopFinder&) = delete;
  QVRTqmSmallLoopFinder& operator=(const QVRTqmSmallLoopFinder&) = delete;

  /// 0 (S_OK) or 0x80004005 with the error code: 1 no mesh, 2 no triangle, 3 the border cannot be
  /// chained. The loops of a failed run are empty.
  long Run();
  int GetErrorCode() const { return m_error; }
  int GetNbLoops() const { return m_starts.Size(); }
  /// The vertices of loop i (1-based), a closed loop repeating its first vertex at the end; an
  /// empty list outside 1 .. GetNbLoops(). The list is the finder's and changes with the next call.
  QVRRawCollint& GetLoop(int i);
  /// Border vertices with three or more border half-edges.
  const QVRRawCollint& GetSingularVertices() const { return m_singular; }

private:
  int m_error = 0;
  QVRIPolyMesh* m_mesh;
  QVRRawCollint m_loopVertices;
  QVRRawCollint m_starts, m_ends;
  QVRRawCollint m_singular;
  QVRRawCollint m_scratch;
};

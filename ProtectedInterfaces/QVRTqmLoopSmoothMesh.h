#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRIPolyFactory;
class QVRIPolyMesh;
class QVRMathPoint;

/// Smooths a poly mesh by Loop subdivision: the mesh is split into its connected components,
/// components of 8 triangles or fewer are dropped, every other one is subdivided the given number
/// of times (each triangle becomes four; edge points and old vertices follow Loop's masks) and the
/// subdivided components are gathered, disjoint, into one new poly mesh. The result is not
/// projected back onto the input. The input is borrowed and never changed.
///
///   QVRTqmLoopSmoothMesh smoother(mesh);
///   smoother.FreezeBoundaries(1);
///   if (smoother.Run(2) == 0) result = smoother.GetResult();  // the caller releases result
class QVRTQM_API QVRTqmLoopSmoothMesh {
public:
  /// Borrows the mesh (no reference taken); border vertices move by default.
  explicit QVRTqmLoopSmoothMesh(QVRIPolyMesh* mesh);
  /// Copies share the input and the result pointer.
  QVRTqmLoopSmoothMesh(const QVRTqmLoopSmoothMesh& other) = default;
  QVRTqmLoopSmoothMesh& operator=(const QVRTqmLoopSmoothMesh& other) = default;
  /// The result is the caller's and is not released.
  virtual ~QVRTqmLoopSmoothMesh();

  /// Non-zero: the vertices of the mesh's border loops keep their positions in every step (the
  /// new points on border edges still follow the edge rule).
  void FreezeBoundaries(unsigned char freeze);

  /// Subdivides `steps` times (a copy for steps < 1). Returns 0; 0x80004005 for a null mesh, a
  /// mesh with a non-finite vertex, a subdivision whose triangle count would pass the int range,
  /// or no memory (no result then). A mesh whose components are all dropped gives an empty result and 0.
  long Run(int steps);
  /// The merged mesh of the latest successful Run, with one reference that belongs to the caller
  /// (the operator never releases it); null before, and after a failed Run.
  QVRIPolyMesh* GetResult() { return m_result; }

private:
  QVRIPolyMesh* m_input;
  QVRIPolyMesh* m_result = nullptr;
  QVRIPolyFactory* m_polyFactory = nullptr;
  unsigned char m_freezeBoundaries = 0;
};

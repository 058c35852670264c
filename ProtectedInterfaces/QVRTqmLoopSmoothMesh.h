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
  /// Copies share the input and the result pointer and hold references of their own on the
  /// component meshes.
  QVRTqmLoopSmoothMesh(const QVRTqmLoopSmoothMesh& other);
  QVRTqmLoopSmoothMesh& operator=(const QVRTqmLoopSmoothMesh& other);
  /// Releases the component meshes it holds; the result is the caller's and is not released.
  virtual ~QVRTqmLoopSmoothMesh();

  /// Non-zero: the vertices of the mesh's border loops keep their positions in every step (the
  /// new points on border edges still follow the edge rule).
  void FreezeBoundaries(unsigned char freeze);

  /// Subdivides `steps` times (a copy for steps < 1). Returns 0; 0x80004005 for a null mesh, a
  /// mesh with a non-finite vertex, a subdivision whose triangle count would pass the int range,
  /// a failed labelling of the components, a component whose subdivision failed or no memory
  /// (no result then). A mesh whose components are all dropped gives an empty result and 0.
  /// A new run forgets the components of the previous one.
  long Run(int steps);
  /// The merged mesh of the latest successful Run, with one reference that belongs to the caller
  /// (the operator never releases it); null before, and after a failed Run.
  QVRIPolyMesh* GetResult() { return m_result; }

private:
  int CheckAndCleanComponent(QVRIPolyMesh*& mesh, QVRRawCollPV& components);
  QVRIPolyMesh* loop_subdivide(QVRIPolyMesh* mesh, int steps);
  QVRIPolyMesh* loop_subdivide(QVRIPolyMesh* mesh);
  QVRIPolyMesh* clone(QVRIPolyMesh* mesh);
  void subdivide_interior_edge(QVRIPolyMesh* mesh, const int tri1[3], const int tri2[3], QVRMathPoint& out);
  void subdivide_boundary_edge(QVRIPolyMesh* mesh, int vertex1, int vertex2, QVRMathPoint& out);
  /// Releases every mesh of both component lists and empties them.
  void ReleaseComponents();
  /// Adds a reference to every mesh of both component lists.
  void ShareComponents();

  QVRIPolyMesh* m_input;
  QVRIPolyMesh* m_result = nullptr;
  QVRIPolyFactory* m_polyFactory = nullptr;
  QVRRawCollPV m_components;
  QVRRawCollPV m_subdividedComponents;
  unsigned char m_freezeBoundaries = 0;
};

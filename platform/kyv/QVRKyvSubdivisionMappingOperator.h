#pragma once

#include <atomic>

#include "QVRDylDiag.h"
#include "QVRRefHolder.h"

class QVRDylEdge;
class QVRDylFace;
class QVRDylMesh;
class QVRDylVertex;
class QVRTolerance;

/// Mapping between a subdivision base mesh and a surface: for a vertex, a point of an edge or a
/// point of a face at a subdivision level it gives the 3D point of the surface that stands for it.
///
/// Query protocol: at level L an edge has the points i = 0 .. 2^L, counted from its start vertex
/// in the orientation of the face it is read in; a quad face has the grid points (i, j), 0 <= i, j
/// <= 2^L, i along its first edge and j along its fourth edge read backwards; a triangular face is
/// split through its edge midpoints and centroid into three sub-quads (1 at its first corner, 2 at
/// its second, 3 at its third), each with the grid points (i, j), 0 <= i, j <= 2^(L-1), so that a
/// triangular face needs L >= 1. Every query writes three doubles to `out` and returns 0, or a
/// non-zero diagnostic with `out` untouched.
///
/// Reference counted: made with one reference, deleted by the Release that ends the last. The
/// operator holds a reference on its base mesh for its whole life, so the mesh outlives it.
/// Derived operators compute their data in RunOperator, which Run calls; queries are valid after
/// a Run that returned 0.
class QVRKyvSubdivisionMappingOperator {
public:
  QVRKyvSubdivisionMappingOperator(const QVRKyvSubdivisionMappingOperator&) = delete;
  QVRKyvSubdivisionMappingOperator& operator=(const QVRKyvSubdivisionMappingOperator&) = delete;

  long AddRef();
  /// Drops one reference; deletes the operator at 0. Returns the remaining count.
  long Release();

  /// Runs RunOperator and keeps its result as the diagnostic; returns it.
  QVRDylDiag Run();
  /// 0 after construction, then the result of the last Run.
  QVRDylDiag GetDiag() const { return m_diag; }
  /// The base mesh (no reference added), or null.
  QVRDylMesh* GetBaseMesh() const { return m_baseMesh.Get(); }

  /// Tolerance of the projections the queries make (borrowed, may be null: none by default).
  void SetTolParameters(const QVRTolerance* tolerance) { m_tolerance = tolerance; }
  const QVRTolerance* GetTolParameters() const { return m_tolerance; }

  /// Image of a vertex; the level is not read.
  virtual QVRDylDiag GetMappingPoint(QVRDylVertex* vertex, int level, double* out) = 0;
  /// Image of point i of an edge at a level.
  virtual QVRDylDiag GetMappingPoint(QVRDylEdge* edge, int i, int level, double* out) = 0;
  /// Image of point (i, j) of sub-quad `subQuad` of a triangular face at a level.
  virtual QVRDylDiag GetMappingPoint(QVRDylFace* face, int i, int j, int subQuad, int level, double* out) = 0;
  /// Image of point (i, j) of a quad face at a level.
  virtual QVRDylDiag GetMappingPoint(QVRDylFace* face, int i, int j, int level, double* out) = 0;

protected:
  /// Takes a reference on the base mesh when one is given.
  explicit QVRKyvSubdivisionMappingOperator(QVRDylMesh* baseMesh);
  /// Releases the base mesh.
  virtual ~QVRKyvSubdivisionMappingOperator();

  /// Computes the operator's data; called by Run. Returns 0 on success.
  virtual QVRDylDiag RunOperator() = 0;

private:
  QVRRefHolder<QVRDylMesh> m_baseMesh;
  const QVRTolerance* m_tolerance = nullptr;
  QVRDylDiag m_diag = QVRDylDiag_OK;
  std::atomic<long> m_refs{1};
};

#pragma once

#include "QVRTqmExport.h"

#include "QVRFyrMeshCleaner.h"

#include <vector>

class QVRIPolyMesh;
class QVRIPolySurfaceVertexPositionLayer;

/// The mesh cleaner's view of a poly mesh. Holds one reference on the mesh and one on its vertex
/// position layer (none for a mesh of fewer than two triangles). On construction the triangles
/// are given orientation signs by a breadth-first walk over each component, +1 being the
/// majority orientation; a contradiction between neighbours makes the mesh not orientable.
/// Arrays handed to the cleaner are allocated with malloc. Every operation answers 0, false or
/// nothing without mesh.
class QVRTQM_API QVRTqmPolyMeshCleanerMesh : public QVRFyrMeshCleaner::T_Mesh {
public:
  explicit QVRTqmPolyMeshCleanerMesh(QVRIPolyMesh* mesh);
  ~QVRTqmPolyMeshCleanerMesh() override;
  QVRTqmPolyMeshCleanerMesh(const QVRTqmPolyMeshCleanerMesh&) = delete;
  QVRTqmPolyMeshCleanerMesh& operator=(const QVRTqmPolyMeshCleanerMesh&) = delete;

  bool IsOrientable() override { return m_orientable; }
  int GetMaxVertexNumber() override;
  void AddVertex(const double* xyz, int& vertex) override;
  bool IsValid() override { return true; }
  bool GetBorderEdgeMaxVertices(int& count, int*& list, bool) override;
  /// Numbers 1 .. highest vertex number that no triangle uses.
  bool GetUnreferencedVertices(int& count, int*& list) override;
  void GetVertexPosition(int vertex, double xyz[3]) override;
  bool GetNonManifoldEdges(int& count, int*& pairs) override;
  bool GetBorderEdges(int& count, int*& pairs) override;
  int GetMaxTriangleNumber() override;
  /// The triangle can be read and its three corners are positive numbers.
  bool IsValidTriangle(int triangle) override;
  bool IsValidTriangle2(int triangle) override { return IsValidTriangle(triangle); }
  /// Zeros and oriented true, then for a readable triangle its corners and neighbours, oriented
  /// being whether its sign is +1.
  void GetTriangleInfo(int triangle, int vertices[3], int neighbours[3], bool& oriented) override;
  int GetTrianglesAroundVertex(int vertex, int*& list) override;
  void SetTriangle(int triangle, const int vertices[3]) override;
  void RemoveTriangle(int triangle) override;

  /// Orientation sign of a triangle: +1, -1, or 0 when the walk never reached it.
  int GetSign(int triangle) const;

private:
  void AnalyseOrientation();

  QVRIPolyMesh* m_mesh;
  QVRIPolySurfaceVertexPositionLayer* m_positions = nullptr;
  std::vector<int> m_signs;
  bool m_orientable = false;
};

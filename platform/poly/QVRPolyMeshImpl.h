#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "QVRIPolyMesh.h"

class QVRPolyMeshStore;

/// The platform's poly mesh. Standalone meshes come from New; a point-cloud polygon hands out
/// views on its own storage (QVRFyrPolygon::GetPolyMesh). A view keeps the storage alive, so it
/// stays valid (as a mesh of its own) after its polygon is removed.
class QVRPolyMeshImpl final : public QVRIPolyMesh {
public:
  /// New empty mesh with one reference, the caller's. The precision and the two flags are
  /// accepted for compatibility: positions are doubles and every mesh offers a normal layer.
  static QVRIPolyMesh* New(int precision = 1, int withNormals = 0, int flag = 0);

  QVRPolyMeshImpl(const QVRPolyMeshImpl&) = delete;
  QVRPolyMeshImpl& operator=(const QVRPolyMeshImpl&) = delete;

  /// Room for `points` vertices and `triangles` triangles in all (see QVRPolyMeshStore::Reserve).
  void Reserve(int points, int triangles);
  /// Adds the points, then the triangles on them (0-based indices into `points`), as AddVertex
  /// and AddTriangle one by one would; false, nothing added, for an index out of range.
  bool Append(const std::vector<QVRMathPoint>& points, const std::vector<std::array<int, 3>>& triangles);

  long AddRef() override;
  long Release() override;

  int GetNbTriangles() const override;
  int GetNbVertices() const override;
  int GetFirstVertexNumber() const override;
  int GetLastVertexNumber() const override;
  int GetMaxVertexNumber() const override;
  int GetMaxTriangleNumber() const override;
  bool IsATriangle(int t) const override;
  bool IsAVertex(int v) const override;

  bool GetVertexPosition(int v, QVRMathPoint& p) const override;
  bool SetVertexPosition(int v, const QVRMathPoint& p) override;
  bool GetTriangle(int t, int v[3]) const override;
  bool GetTriangleVertices(int t, int v[3]) const override;
  bool GetTrianglePositions(int t, QVRMathPoint& p0, QVRMathPoint& p1, QVRMathPoint& p2) const override;
  int AddVertex(const QVRMathPoint& p) override;
  int AddTriangle(int a, int b, int c) override;
  bool RemoveTriangle(int t, int removeOrphans = 0) override;
  void Compact() override;
  bool FlipEdge(int a, int b) override;
  bool ModifyTriangle(int t, int a, int b, int c) override;
  bool RemoveVertex(int v) override;
  bool MergeVertices(int kept, int merged) override;

  bool GetTrianglesAroundVertex(int v, QVRRawCollint& triangles) const override;
  bool GetTrianglesAroundEdge(int a, int b, int& t1, int& t2) const override;
  bool GetAdjacentTriangles(int t, int n[3]) const override;
  bool GetTriangleNeighbours(int t, int v[3], int n[3]) const override;
  bool IsBoundaryVertex(int v) const override;
  bool GetVertexNeighbours(int v, QVRRawCollint& vertices) const override;
  bool GetBoundingBox(QVRMathBox& box) const override;

  long GetTriangleIterator(QVRIPolySurfaceIterator*& iterator) override;
  long GetVertexIterator(QVRIPolySurfaceIterator*& iterator) override;
  long GetVertexNormalLayer(QVRIPolySurfaceVertexNormalLayer*& layer) override;
  long GetVertexPositionLayer(QVRIPolySurfaceVertexPositionLayer*& layer) override;

private:
  friend class QVRFyrPolygon;
  friend class QVRPolyGetHolesOper;
  explicit QVRPolyMeshImpl(std::shared_ptr<QVRPolyMeshStore> store);
  ~QVRPolyMeshImpl() override;

  std::shared_ptr<QVRPolyMeshStore> m_store;
  std::atomic<long> m_refs{1};
};

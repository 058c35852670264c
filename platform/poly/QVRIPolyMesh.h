#pragma once

#include "QVRIPolySurface.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRIPolySurfaceVertexNormalLayer.h"
#include "QVRIPolySurfaceVertexPositionLayer.h"
#include "QVRMathBox.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

/// Reference-counted triangle mesh of the platform (poly mesh). A mesh is handed out with one
/// reference; AddRef adds one, Release drops one and deletes the mesh at 0 (the count is atomic).
///
/// Numbering: vertices and triangles are numbered from 1. Removals leave gaps until Compact, which
/// renumbers the survivors in their order; new elements are numbered after the highest number
/// handed out. A vertex here is any live vertex, used by a triangle or not. The view of a
/// point-cloud polygon (QVRFyrPolygon::GetPolyMesh) shares the polygon's storage and numbers:
/// its edits are edits of the polygon.
///
/// Queries on a dead or out-of-range number return false (0 for numbers) and leave their outputs
/// untouched unless stated otherwise. The same non-manifold rules as the polygon's apply: an edge
/// may carry any number of triangles, and the triangle "across" a side of such an edge is the
/// next one on it in number order, wrapping around.
class QVRIPolyMesh : public QVRIPolySurface {
public:
  virtual long AddRef() = 0;
  /// Drops one reference; deletes the mesh at 0. Returns the remaining count.
  virtual long Release() = 0;
  /// The mesh itself, without a reference.
  QVRIPolyMesh* GetMesh() override { return this; }

  // Counts and number ranges.
  virtual int GetNbTriangles() const = 0;  ///< live triangles
  virtual int GetNbVertices() const = 0;   ///< live vertices
  virtual int GetFirstVertexNumber() const = 0;  ///< lowest live vertex number, 0 when none
  virtual int GetLastVertexNumber() const = 0;   ///< highest live vertex number, 0 when none
  virtual int GetMaxVertexNumber() const = 0;    ///< bound of the vertex numbers (dead ones included)
  virtual int GetMaxTriangleNumber() const = 0;  ///< bound of the triangle numbers
  virtual bool IsATriangle(int t) const = 0;
  virtual bool IsAVertex(int v) const = 0;

  // Elements.
  virtual bool GetVertexPosition(int v, QVRMathPoint& p) const = 0;
  virtual bool SetVertexPosition(int v, const QVRMathPoint& p) = 0;
  /// The three corner vertices in the triangle's order.
  virtual bool GetTriangle(int t, int v[3]) const = 0;
  virtual bool GetTriangleVertices(int t, int v[3]) const = 0;
  /// Corner positions in the triangle's order.
  virtual bool GetTrianglePositions(int t, QVRMathPoint& p0, QVRMathPoint& p1, QVRMathPoint& p2) const = 0;
  /// New vertex; its number.
  virtual int AddVertex(const QVRMathPoint& p) = 0;
  /// New triangle; its number, 0 (nothing added) when a corner is not a vertex.
  virtual int AddTriangle(int a, int b, int c) = 0;
  /// Removes triangle t; with `removeOrphans` 1, also removes those of its corners that no other
  /// triangle uses. False for a dead or out-of-range number.
  virtual bool RemoveTriangle(int t, int removeOrphans = 0) = 0;
  /// Closes the numbering gaps, survivors keeping their order.
  virtual void Compact() = 0;
  /// Replaces the two triangles (a, b, c), (b, a, d) of edge a-b by (c, a, d), (d, b, c), keeping
  /// their numbers. False, mesh unchanged, unless the edge has exactly these two consistently
  /// oriented triangles, c != d and c-d is not an edge yet.
  virtual bool FlipEdge(int a, int b) = 0;
  /// Gives triangle t the corners a, b, c (a repeated corner is kept as given); false, mesh
  /// unchanged, for a dead triangle or a corner that is not a vertex.
  virtual bool ModifyTriangle(int t, int a, int b, int c) = 0;
  /// Removes vertex v and every triangle that uses it; false for a dead or out-of-range number.
  virtual bool RemoveVertex(int v) = 0;
  /// Merges vertex `merged` into vertex `kept`, which keeps its number and position: every
  /// triangle of `merged` takes `kept` in its place, those that then hold `kept` twice are removed,
  /// and `merged` is removed. False, mesh unchanged, when either is not a vertex or they are one.
  virtual bool MergeVertices(int kept, int merged) = 0;

  // Adjacency; lists are emptied first and given in increasing number.
  virtual bool GetTrianglesAroundVertex(int v, QVRRawCollint& triangles) const = 0;
  /// The two lowest-numbered triangles of edge a-b, 0 where there is none; false when none.
  virtual bool GetTrianglesAroundEdge(int a, int b, int& t1, int& t2) const = 0;
  /// Triangles across t's sides v1v2, v2v3, v3v1; 0 on a border.
  virtual bool GetAdjacentTriangles(int t, int n[3]) const = 0;
  /// t's corners and the triangles across its sides, as GetAdjacentTriangles.
  virtual bool GetTriangleNeighbours(int t, int v[3], int n[3]) const = 0;
  /// Whether v has a border side (a free side of one of its triangles) among its sides.
  virtual bool IsBoundaryVertex(int v) const = 0;
  /// Vertices joined to v by a triangle side (v excluded), in first-met order over v's triangles.
  virtual bool GetVertexNeighbours(int v, QVRRawCollint& vertices) const = 0;
  /// Box of the vertices with finite positions; false (box untouched) when there is none.
  virtual bool GetBoundingBox(QVRMathBox& box) const = 0;

  // Iterators and layers: QVR_S_OK with a new reference for the caller, or a failure code with a
  // null output.
  virtual long GetTriangleIterator(QVRIPolySurfaceIterator*& iterator) = 0;
  virtual long GetVertexIterator(QVRIPolySurfaceIterator*& iterator) = 0;
  virtual long GetVertexNormalLayer(QVRIPolySurfaceVertexNormalLayer*& layer) = 0;
  virtual long GetVertexPositionLayer(QVRIPolySurfaceVertexPositionLayer*& layer) = 0;

protected:
  ~QVRIPolyMesh() override = default;
};

#pragma once

#include "QVRMathBox.h"
#include "QVRRawColl.h"

class QVRFyrAttribute;

/// Curvature tensor of a triangle mesh at a vertex, averaged over the ball of a given radius
/// about it: each triangle with a corner in the ball gives the second fundamental form that best
/// turns its edges into the changes of its corners' vertex normals, and these forms, carried into
/// the tangent plane of the vertex, are averaged with the triangles' areas inside the ball.
/// Curvatures are signed along the vertex normals: a sphere with outward normals has positive
/// ones.
///
/// The object reads its mesh through T_Mesh only. Numbers are the mesh's (1-based).
class QVRCloudCSMCurvatures {
public:
  /// Mesh access of the curvature tensor. The operations are listed in their slot order.
  /// Outputs of a query on a dead or out-of-range number are left as they were.
  class T_Mesh {
  public:
    virtual int GetNbVertices() = 0;
    virtual void GetPoint(int vertex, double xyz[3]) = 0;
    virtual int GetNbTriangles() = 0;
    /// Corners of a triangle and whether their order agrees with the orientation of its
    /// component (1) or must be reversed (0).
    virtual void GetTriangle(int triangle, int vertices[3], unsigned char& orientation) = 0;
    /// Corners and the triangles across the sides v1v2, v2v3, v3v1 (0 on a border).
    virtual void GetTriangleNeighbours(int triangle, int vertices[3], int neighbours[3]) = 0;
    virtual void GetTrianglesAroundVertex(int vertex, QVRRawCollint& triangles) = 0;
    /// The two triangles of edge a-b; the second is 0 on a border edge, both 0 for no edge.
    virtual void GetTrianglesAroundEdge(int a, int b, int& first, int& second) = 0;
    /// The triangles around the vertex in a new array freed by the caller with free(); their
    /// count. With no triangle the pointer is left as it was and 0 is returned.
    virtual int GetTrianglesAroundVertexArray(int vertex, int*& triangles) = 0;
    virtual void GetCoordinates(int vertex, double xyz[3]) = 0;
    virtual void GetBoundingBox(QVRMathBox& box) = 0;
    virtual void GetVertexCoordinates(int vertex, double xyz[3]) = 0;
    /// Empties the list, then gives the vertices one side away; false when they cannot be read.
    virtual bool GetNeighbourVertices(int vertex, QVRRawCollint& vertices) = 0;
    /// The attribute attached to the vertex, or null.
    virtual QVRFyrAttribute* GetVertexAttribute(int vertex) = 0;
    /// Unit normal of the vertex (area-weighted normals of its triangles); the flag is the
    /// mesh's own.
    virtual void GetVertexNormal(int vertex, double normal[3], unsigned char flag) = 0;
    /// (p2 - p1) x (p3 - p1) of the triangle in its stored corner order, of unit length when
    /// `normalise` is not 0.
    virtual void GetTriangleNormal(int triangle, double normal[3], unsigned char normalise) = 0;
    /// Positions of `count` vertices as consecutive triples.
    virtual void GetVerticesCoordinates(int count, const int* vertices, double* xyz) = 0;
    /// As GetTrianglesAroundEdge.
    virtual void GetEdgeTriangles(int a, int b, int& first, int& second) = 0;
    virtual ~T_Mesh();
  };

  QVRCloudCSMCurvatures() = default;
  virtual ~QVRCloudCSMCurvatures();
  QVRCloudCSMCurvatures(const QVRCloudCSMCurvatures&) = delete;
  QVRCloudCSMCurvatures& operator=(const QVRCloudCSMCurvatures&) = delete;

  /// The mesh read by the evaluations; borrowed, it must outlive the object.
  void LoadMesh(T_Mesh* mesh) { m_mesh = mesh; }

  /// Principal curvatures at a vertex over the ball of `radius` about it: k1 <= k2 and, when the
  /// pointers are not null, their unit directions (three doubles each). 0 on success; 1 without
  /// mesh, for a non-positive or non-finite radius, a vertex without triangle or a tensor that
  /// cannot be formed or diagonalised (outputs then 0).
  int GetCurvatures(int vertex, double radius, double& k1, double& k2, double* dir1, double* dir2);

private:
  T_Mesh* m_mesh = nullptr;
};

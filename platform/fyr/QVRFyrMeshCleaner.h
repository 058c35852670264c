#pragma once

/// Finder and fixer of mesh defects (confused points, corrupted triangles, duplicated triangles)
/// on any mesh seen through the abstract interface T_Mesh. Numbers are 1-based. Arrays handed
/// out by the Get operations are allocated with malloc and freed by the caller with free.
class QVRFyrMeshCleaner {
public:
  /// Mesh interface. Arrays a T_Mesh hands out are allocated with malloc; the cleaner frees them.
  class T_Mesh {
  public:
    virtual ~T_Mesh() = default;
    virtual bool IsOrientable() = 0;
    virtual int GetMaxVertexNumber() = 0;
    /// Adds a vertex at `xyz` (the origin for null); its number in `vertex`, 0 when none.
    virtual void AddVertex(const double* xyz, int& vertex) = 0;
    virtual bool IsValid() = 0;
    /// For each border edge, its higher vertex number; true when a list was made.
    virtual bool GetBorderEdgeMaxVertices(int& count, int*& list, bool) = 0;
    virtual bool GetUnreferencedVertices(int& count, int*& list) = 0;
    /// Nothing written when the position cannot be read.
    virtual void GetVertexPosition(int vertex, double xyz[3]) = 0;
    /// Edges used by more than two triangles, as consecutive (lower, higher) pairs.
    virtual bool GetNonManifoldEdges(int& count, int*& pairs) = 0;
    /// Edges of one triangle only, as consecutive (lower, higher) pairs.
    virtual bool GetBorderEdges(int& count, int*& pairs) = 0;
    virtual int GetMaxTriangleNumber() = 0;
    virtual bool IsValidTriangle(int triangle) = 0;
    virtual bool IsValidTriangle2(int triangle) = 0;
    /// Corners, and the triangles across the sides corner j to corner j + 1 (0 where none).
    virtual void GetTriangleInfo(int triangle, int vertices[3], int neighbours[3], bool& oriented) = 0;
    /// The triangles around the vertex in a new malloc array; their count.
    virtual int GetTrianglesAroundVertex(int vertex, int*& list) = 0;
    /// New corners of a triangle; a repeated corner removes it.
    virtual void SetTriangle(int triangle, const int vertices[3]) = 0;
    virtual void RemoveTriangle(int triangle) = 0;
  };

  /// The mesh is borrowed and must outlive the cleaner.
  explicit QVRFyrMeshCleaner(T_Mesh* mesh) : m_mesh(mesh) {}
  QVRFyrMeshCleaner(const QVRFyrMeshCleaner&) = delete;
  QVRFyrMeshCleaner& operator=(const QVRFyrMeshCleaner&) = delete;

  /// Vertices of live triangles at exactly the position of a lower-numbered such vertex, as
  /// (kept, merged) pairs, `count` pairs. True; count -1 and a null array without mesh (false).
  bool GetConfusedPoints(bool, int& count, int*& pairs);
  /// Sends every merged vertex of the pairs to its kept vertex in the triangles (a triangle that
  /// then repeats a corner is removed). False without mesh.
  bool FixConfusedPoints(int count, const int* pairs);
  /// Live triangles that repeat a corner or name a corner that is not a positive number.
  bool GetCorruptedTriangles(bool, int& count, int*& triangles);
  bool FixCorruptedTriangles(int count, const int* triangles);
  /// Live triangles on the same three corners as a lower-numbered one (in any order).
  bool GetDuplicatedTriangles(bool, int& count, int*& triangles);
  bool FixDuplicatedTriangles(int count, const int* triangles);

private:
  T_Mesh* m_mesh;
};

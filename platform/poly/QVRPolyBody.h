#pragma once

#include "QVRRefHolder.h"

#include <vector>

class QVRIPolyMesh;
class QVRPWXStream;

/// Poly body: a face on a poly mesh with face edges along vertex lines of that mesh (a border
/// loop is usually split into two face edges between two face vertices). Reference counted:
/// NewNative hands it out with one reference, the last Release deletes it.
class QVRPolyBody {
public:
  /// A new empty native body; the flag is accepted for compatibility.
  static QVRPolyBody* NewNative(bool = false);
  QVRPolyBody(const QVRPolyBody&) = delete;
  QVRPolyBody& operator=(const QVRPolyBody&) = delete;
  int AddRef() { return ++m_refCount; }
  int Release();

  /// Makes the face on the mesh (a reference is taken); false without mesh or when the body has
  /// its face already.
  bool MakeFace(QVRIPolyMesh* mesh);
  QVRIPolyMesh* GetFaceMesh() const { return m_mesh.Get(); }
  /// A face vertex on a vertex of the face's mesh; its 1-based number, 0 when the vertex is not
  /// one of the mesh's.
  int MakeFaceVertex(int vertex);
  /// A face edge along a line of vertices of the face's mesh (at least two, each joined to the
  /// next by a triangle side); its 1-based number, 0 otherwise.
  int MakeFaceEdge(const std::vector<int>& line);
  const std::vector<int>& GetFaceVertices() const { return m_faceVertices; }
  const std::vector<std::vector<int>>& GetFaceEdges() const { return m_faceEdges; }

  /// Number that each vertex of the mesh takes in the body stream, indexed by vertex number: its
  /// rank from 1 among the live vertices in number order, 0 for a dead or out-of-range number.
  static std::vector<int> StreamNumbers(const QVRIPolyMesh& mesh);
  /// Writes the body (its mesh's live points and triangles, renumbered from 1, face vertices and
  /// edges) as one item of the stream. Returns 0, or -1 for a body without face.
  static int Stream(QVRPWXStream& stream, const QVRPolyBody& body);
  /// A new body read from the stream with one reference, or null when the item is missing,
  /// truncated or inconsistent (the stream is then failed).
  static QVRPolyBody* Unstream(QVRPWXStream& stream);

private:
  QVRPolyBody() = default;
  ~QVRPolyBody();

  int m_refCount = 1;
  QVRRefHolder<QVRIPolyMesh> m_mesh;
  std::vector<int> m_faceVertices;
  std::vector<std::vector<int>> m_faceEdges;
};

/// Fills an empty poly mesh with a copy of a body's face mesh (points renumbered from 1 in
/// number order).
class QVRPolyBodyToPolyMeshConverter {
public:
  /// 0 on success; -1 without body, face or mesh, or when the target mesh is not empty.
  static int Run(const QVRPolyBody* body, QVRIPolyMesh* mesh);
};

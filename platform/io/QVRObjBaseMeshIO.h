#pragma once

#include <string>

class QVRDylMesh;
struct QVRObjFile;

/// Wavefront OBJ for base meshes: each "v" record becomes a vertex and each "f" record a face of
/// its corners in file order (3, 4 or more sides), edges shared by neighbouring faces being made
/// once. Writing gives the vertices in list order and every face with its corners in the face's
/// orientation, quads as quads; edges without a face are not written.
class QVRObjBaseMeshIO {
public:
  QVRObjBaseMeshIO() = delete;

  /// Reads a file into a new mesh with one reference (the caller releases it). On failure returns
  /// null and sets `error`: the reader's "path:line: reason", or "path: face k: reason" (k from 1
  /// in file order) for a face the mesh refuses (two equal consecutive corners, an edge with a
  /// third face, an orientation clash with a neighbour).
  static QVRDylMesh* Read(const std::string& path, std::string& error);
  /// Builds a new mesh from parsed content; `name` prefixes error messages.
  static QVRDylMesh* FromObj(const QVRObjFile& obj, const std::string& name, std::string& error);

  /// Writes the mesh; false with `error` set for a null mesh or a file that cannot be written.
  static bool Write(QVRDylMesh* mesh, const std::string& path, std::string& error);
  /// Fills `obj` with the mesh's vertices and faces (corner indices 0-based, in list order).
  static bool ToObj(QVRDylMesh* mesh, QVRObjFile& obj, std::string& error);
};

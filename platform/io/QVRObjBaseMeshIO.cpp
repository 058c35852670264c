/*
 * Converts between parsed OBJ content and a base mesh, leaving the text format to QVRObjFile.
 * Reading parses first, then makes the vertices in file order and each face from a closed loop of
 * edges. Writing numbers the vertices by list position and copies out the corners of each face.
 * The first failure ends the work, with its message in `error`.
 */
#include "QVRObjBaseMeshIO.h"

#include <unordered_map>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"

namespace {

// The edge joining a and b in either direction that can still take a face, or a new one from a
// to b.
QVRDylEdge* EdgeBetween(QVRDylMesh* mesh, QVRDylVertex* a, QVRDylVertex* b) {
  if (QVRDylEdge* e = mesh->FindEdge(a, b)) return e;
  // A neighbour of the same orientation walks the shared edge backwards: face (0,1,2) makes the
  // edge 1 to 2, then face (2,1,3) asks for 2 to 1. Without this second search the two faces would
  // not share it.
  if (QVRDylEdge* e = mesh->FindEdge(b, a)) return e;
  return mesh->CreateEdge(a, b);
}

std::string FaceError(const std::string& name, std::size_t faceIdx, const char* reason) {
  return name + ": face " + std::to_string(faceIdx + 1) + ": " + reason;
}

}  // namespace

QVRDylMesh* QVRObjBaseMeshIO::Read(const std::string& path, std::string& error) {
  QVRObjFile obj;
  if (!obj.Read(path, error)) return nullptr;
  return FromObj(obj, path, error);
}

QVRDylMesh* QVRObjBaseMeshIO::FromObj(const QVRObjFile& obj, const std::string& name, std::string& error) {
  // The holder gives up the unfinished mesh on the early returns below; Detach passes the one
  // reference to the caller on success.
  auto held = QVRRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh());
  QVRDylMesh* mesh = held.Get();
  std::vector<QVRDylVertex*> vertices;
  for (int i = 0; i < obj.GetNbVertices(); ++i) vertices.push_back(mesh->CreateVertex(QVRMathPoint(&obj.xyz[3 * i])));
  for (std::size_t f = 0; f < obj.faces.size(); ++f) {
    const std::vector<int>& corners = obj.faces[f];
    QVRListPtrQVRDylEdge loop;
    for (std::size_t k = 0; k < corners.size(); ++k) {
      // Corners index the vertex array directly, so they must lie in 0..count-1, which Parse
      // ensures. In a triangle, k = 2 gives (2 + 1) % 3 = 0 for the next corner, closing the loop.
      QVRDylVertex* a = vertices[corners[k]];
      QVRDylVertex* b = vertices[corners[(k + 1) % corners.size()]];
      if (a == b) {
        error = FaceError(name, f, "two equal consecutive corners");
        return nullptr;
      }
      loop.Append(EdgeBetween(mesh, a, b));
    }
    if (!mesh->CreateFace(loop)) {
      error = FaceError(name, f, ToString(mesh->GetLastDiag()));
      return nullptr;
    }
  }
  return held.Detach();
}

bool QVRObjBaseMeshIO::ToObj(QVRDylMesh* mesh, QVRObjFile& obj, std::string& error) {
  // Clears the header lines as well, so a caller adds them after this call.
  obj = QVRObjFile();
  if (!mesh) {
    error = "no base mesh to write";
    return false;
  }
  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetVertices(vertices);
  mesh->GetFaces(faces);
  std::unordered_map<const QVRDylVertex*, int> index;
  for (QVRDylVertex* v : vertices->Vector()) {
    index[v] = obj.GetNbVertices();
    obj.xyz.insert(obj.xyz.end(), v->GetCoordinates(), v->GetCoordinates() + 3);
  }
  for (const QVRDylFace* f : faces->Vector()) {
    std::vector<int> corners;
    // Vertex ranks in a face start at 1. The lookup throws if a face uses a vertex that is not in
    // the mesh's list.
    for (int k = 1; k <= f->GetNbVertices(); ++k) corners.push_back(index.at(f->GetVertex(k)));
    obj.faces.push_back(std::move(corners));
  }
  return true;
}

bool QVRObjBaseMeshIO::Write(QVRDylMesh* mesh, const std::string& path, std::string& error) {
  QVRObjFile obj;
  return ToObj(mesh, obj, error) && obj.Write(path, error);
}

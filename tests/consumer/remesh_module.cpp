// Remeshes a closed OBJ mesh into quads through the protected interface of the platform, as a
// module that never names a class of the library does. Prints "N faces" for the result.
#include "QVRILQZTqmMesh2Quad.h"
#include "QVRIPolyMesh.h"
#include "QVRObjFile.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTolerance.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  QVRObjFile file;
  std::string error;
  if (!file.Read(argv[1], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New(1, false, false);
  std::vector<int> number;
  for (int v = 0; v < file.GetNbVertices(); ++v)
    number.push_back(mesh->AddVertex(QVRMathPoint(file.xyz[3 * v], file.xyz[3 * v + 1], file.xyz[3 * v + 2])));
  for (const std::vector<int>& face : file.faces)
    for (std::size_t k = 1; k + 1 < face.size(); ++k)
      mesh->AddTriangle(number[face[0]], number[face[k]], number[face[k + 1]]);

  QVRTolerance tolerance;
  QVRILQZTqmMesh2Quad* remesher = QVRLQZTqmCreateMesh2TriQuad(nullptr, &tolerance, mesh, 1000);
  if (!remesher) {
    std::fprintf(stderr, "no remesher registered\n");
    mesh->Release();
    return 3;
  }
  int code = remesher->Run();
  QVRIPolyMesh* result = code == 0 ? remesher->GetPolyMesh() : nullptr;
  remesher->Release();
  mesh->Release();
  if (!result) {
    std::fprintf(stderr, "remeshing failed: %d\n", code);
    return 4;
  }
  std::printf("%d faces\n", result->GetNbTriangles());
  result->Release();
  return 0;
}

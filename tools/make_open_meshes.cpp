// Writes open test meshes for the border-driven conversion, about 16000 triangles each:
//   cup             a cup: a flat bottom, a rounded foot and a wall, open at the rim (one border)
//   disc-holes      a gently waved disc with two round holes (three borders)
//   twisted-strip   a long strip twisted through half a turn along its axis (one border)
//   face            a head-like cap with a nose and brows, open at the neck (one border)
//   part-holes      a bent plate with four holes of different sizes (five borders)
//   make_open_meshes KIND OUT.obj

#include "open_meshes.h"

#include <cstdio>
#include <cstring>
#include <string>

using OpenMeshes::Mesh;

int main(int argc, char** argv) {
  const struct {
    const char* name;
    Mesh (*make)(double);
  } kinds[] = {{"cup", OpenMeshes::Cup},
               {"disc-holes", OpenMeshes::DiscWithHoles},
               {"twisted-strip", OpenMeshes::TwistedStrip},
               {"face", OpenMeshes::Face},
               {"part-holes", OpenMeshes::PartWithHoles}};
  if (argc == 3)
    for (const auto& kind : kinds)
      if (!std::strcmp(argv[1], kind.name)) {
        if (OpenMeshes::WriteObj(kind.make(1.0), (std::string("Open test mesh '") + kind.name + "'").c_str(), argv[2]))
          return 0;
        std::fprintf(stderr, "make_open_meshes: cannot write %s\n", argv[2]);
        return 2;
      }
  std::fprintf(stderr, "usage: make_open_meshes cup|disc-holes|twisted-strip|face|part-holes OUT.obj\n");
  return 1;
}

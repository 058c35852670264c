// Writes open test meshes for the border-driven conversion, about 16000 triangles each:
//   cup             a cup: a flat bottom, a rounded foot and a wall, open at the rim (one border)
//   disc-holes      a gently waved disc with two round holes (three borders)
//   twisted-strip   a long strip twisted through half a turn along its axis (one border)
//   face            a head-like cap with a nose and brows, open at the neck (one border)
//   part-holes      a bent plate with four holes of different sizes (five borders)
//   noisy-N         a scanned-like noisy patch with N round holes, N from 0 to 7 (N + 1 borders)
//   terrain         a square height field of hills and valleys (one border)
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
               {"part-holes", OpenMeshes::PartWithHoles},
               {"terrain", OpenMeshes::Terrain}};
  if (argc == 3 && !std::strncmp(argv[1], "noisy-", 6) && argv[1][6] >= '0' && argv[1][6] <= '7' && !argv[1][7]) {
    const int holes = argv[1][6] - '0';
    const std::string title = std::string("Open test mesh '") + argv[1] + "'";
    if (OpenMeshes::WriteObj(OpenMeshes::NoisyPatch(1.0, holes, 17u + holes), title.c_str(), argv[2])) return 0;
    std::fprintf(stderr, "make_open_meshes: cannot write %s\n", argv[2]);
    return 2;
  }
  if (argc == 3)
    for (const auto& kind : kinds)
      if (!std::strcmp(argv[1], kind.name)) {
        if (OpenMeshes::WriteObj(kind.make(1.0), (std::string("Open test mesh '") + kind.name + "'").c_str(), argv[2]))
          return 0;
        std::fprintf(stderr, "make_open_meshes: cannot write %s\n", argv[2]);
        return 2;
      }
  std::fprintf(stderr, "usage: make_open_meshes cup|disc-holes|twisted-strip|face|part-holes|noisy-N|terrain OUT.obj\n");
  return 1;
}

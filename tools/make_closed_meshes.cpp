// Writes closed test meshes for the field-aligned remesher:
//   dog        a four-legged animal with thin legs, ears and a long thin tail (one piece, genus 0)
//   deer       an animal on long thin legs with branched antlers (one piece, genus 0)
//   knot       a tube around a (2, 3) torus knot (one piece, genus 1)
//   bones      twenty-six small bones apart from each other (26 pieces, genus 0)
//   bracket    a plate with rounded edges, a bored boss and three holes (one piece, genus 4)
//   scan       a noisy scan of a smooth pebble (one piece, genus 0)
//   make_closed_meshes KIND OUT.obj [DENSITY]   (density 1 by default: 10000 to 16000 triangles)

#include "closed_meshes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const struct {
    const char* name;
    OpenMeshes::Mesh (*make)(double);
  } kinds[] = {{"dog", ClosedMeshes::Dog},       {"deer", ClosedMeshes::Deer},
               {"knot", ClosedMeshes::KnotTube}, {"bones", ClosedMeshes::Bones},
               {"bracket", ClosedMeshes::Bracket}, {"scan", ClosedMeshes::NoisyScan}};
  const double density = argc == 4 ? std::atof(argv[3]) : 1.0;
  if ((argc == 3 || argc == 4) && density > 0.0 && density <= 4.0)
    for (const auto& kind : kinds)
      if (!std::strcmp(argv[1], kind.name)) {
        const std::string title = std::string("Closed test mesh '") + kind.name + "'";
        if (OpenMeshes::WriteObj(kind.make(density), title.c_str(), argv[2])) return 0;
        std::fprintf(stderr, "make_closed_meshes: cannot write %s\n", argv[2]);
        return 2;
      }
  std::fprintf(stderr, "usage: make_closed_meshes dog|deer|knot|bones|bracket|scan OUT.obj [DENSITY 0-4]\n");
  return 1;
}

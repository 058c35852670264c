// The OBJ writer shared by the mesh generators: points no triangle uses are left out and the others
// renumbered from 1 in order; coordinates carry the significant digits asked, 9 by default.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "open_meshes.h"

namespace {

std::string Written(const OpenMeshes::Mesh& mesh, const std::string& name, int digits) {
  const std::string path = std::string(QVRTQM_SCRATCH) + "/" + name;
  const bool ok = digits > 0 ? OpenMeshes::WriteObj(mesh, "Test mesh", path.c_str(), digits)
                             : OpenMeshes::WriteObj(mesh, "Test mesh", path.c_str());
  EXPECT_TRUE(ok);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(QVRTqmOpenMeshesWriterTest, WritesTheUsedPointsWithTheDigitsAsked) {
  OpenMeshes::Mesh mesh;
  mesh.points = {{1.0 / 3.0, 0.0, -0.0}, {5.0, 5.0, 5.0}, {1.0, 2.0 / 3.0, 0.0}, {0.0, 1.0, 1.0e-13}};
  mesh.triangles = {{0, 2, 3}};
  const struct {
    int digits;
    const char* text;
  } cases[] = {
      {0, "# Test mesh: 1 triangles.\nv 0.333333333 0 -0\nv 1 0.666666667 0\nv 0 1 1e-13\nf 1 2 3\n"},
      {12, "# Test mesh: 1 triangles.\nv 0.333333333333 0 -0\nv 1 0.666666666667 0\nv 0 1 1e-13\nf 1 2 3\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Written(mesh, "writer_" + std::to_string(c.digits) + ".obj", c.digits), c.text) << c.digits;
}

}  // namespace

// The region-by-region road of convert as a user runs it, over generated CAD parts: the joined base
// mesh is valid and closed, of one component, mostly quads, and its clean-up leaves few irregular
// vertices; by default it lies within 0.5 % of the input's diagonal.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qvrtqm_border_convert.h"
#include "qvrtqm_driver_input.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "closed_meshes.h"
#include "open_meshes.h"

namespace {

std::string Scratch(const std::string& name) { return std::string(QVRTQM_SCRATCH) + "/" + name; }

// Runs the command line; its exit code, what it printed (kept in the file `log`) in `oLog`.
int RunCommand(const std::string& command, const std::string& log, std::string& oLog) {
  const int status = std::system((command + " > " + log + " 2>&1").c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  oLog = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Part {
  const char* shape;
  // Triangles asked of make_cad_parts; for a shape of `make`, the triangles it has (the name only).
  int triangles;
  // Inner vertices not of valence 4, at most, as a share of the vertices.
  double irregularShare;
  // Quads, at least, as a share of the faces.
  double quadShare;
  // Largest distance to the input, both ways, as a share of its diagonal.
  double near = 0.005;
  // The closed test shape at density 1, instead of a part of make_cad_parts.
  OpenMeshes::Mesh (*make)(double) = nullptr;
  // Gradient and iso flows per region asked for (0: the driver's own size).
  int flows = 0;
};

class QVRTqmByRegionsTest : public ::testing::TestWithParam<Part> {};

TEST_P(QVRTqmByRegionsTest, CleanedBaseMeshHasFewIrregularVerticesAndLiesNearTheInput) {
  const Part& part = GetParam();
  const std::string stem = Scratch(std::string("cleanup_") + part.shape + "_" + std::to_string(part.triangles) +
                                   (part.flows > 0 ? "_flows" + std::to_string(part.flows) : std::string()));
  const std::string flows =
      part.flows > 0 ? " --gradient " + std::to_string(part.flows) + " --iso " + std::to_string(part.flows) : std::string();
  std::string log;
  if (part.make)
    ASSERT_TRUE(OpenMeshes::WriteObj(part.make(1.0), part.shape, (stem + ".obj").c_str()));
  else
    ASSERT_EQ(RunCommand(std::string(QVRTQM_MAKE_CAD_PARTS) + " " + part.shape + " " + std::to_string(part.triangles) +
                             " " + stem + ".obj",
                         stem + ".make.log", log),
              0)
        << log;
  ASSERT_EQ(RunCommand(std::string(QVRTQM_DRIVER) + " convert " + stem + ".obj " + stem + ".base.obj --by-regions" +
                           flows + " --quiet",
                       stem + ".convert.log", log),
            0)
      << log;
  EXPECT_NE(log.find("\nclean-up: "), std::string::npos) << log;
  std::string error;
  QVRDylMesh* mesh = QVRObjBaseMeshIO::Read(stem + ".base.obj", error);
  ASSERT_NE(mesh, nullptr) << error;
  const QVRMeshValidity report(mesh);
  EXPECT_TRUE(report.IsValid()) << report.Failure();
  EXPECT_EQ(report.GetNbComponents(), 1);
  EXPECT_EQ(report.GetNbBorderLoops(), 0);
  const int irregular = report.GetNbIrregularInnerVertices();
  EXPECT_LE(irregular, part.irregularShare * report.GetNbVertices()) << irregular << " of " << report.GetNbVertices();
  EXPECT_GE(report.GetNbQuads(), part.quadShare * report.GetNbFaces()) << report.GetNbQuads() << " of " << report.GetNbFaces();
  // No face has two corners at one point (a slit left open where regions meet).
  QVRListPtrQVRDylFace* faces = nullptr;
  if (mesh->GetFaces(faces) > 0 && faces)
    for (const QVRDylFace* f : faces->Vector()) {
      if (!f) continue;
      for (int i = 1; i <= f->GetNbVertices(); ++i)
        for (int j = i + 1; j <= f->GetNbVertices(); ++j)
          EXPECT_GT(f->GetVertex(i)->GetPoint().DistanceTo(f->GetVertex(j)->GetPoint()), 1e-9)
              << "face " << f->GetIdentifier() << " corners " << i << " and " << j;
    }
  DriverInput input(stem + ".obj");
  ASSERT_NE(input.Polygon(), nullptr);
  const double diagonal = input.Polygon()->GetBoundingBox().GetDiagonal();
  const double far = SurfaceDistance(mesh, input.Polygon());
  EXPECT_GE(far, 0.0);
  EXPECT_LE(far, part.near * diagonal) << 100.0 * far / diagonal << " % of the diagonal\n" << log;
  mesh->Release();
}

// Irregular vertices without the clean-up: 9.5 %, 4.1 % and 4.4 %; with it but the odd faces left
// as the join makes them, 6.6 % on the holed block of 2000, 3.5 % on the filleted block and 4.8 %
// on the torus. Quads with the odd faces left: 96.6 %, 99.2 %, 98.8 %, 96.8 % and 96.8 %; the holed
// block of 20000 is converted with 38 flows per region (99.0 % quads), nearer the input. Distance
// with 25 flows of each type per region and no finer try: torus 0.61 %, filleted block 0.58 %,
// holed block of 20000 0.62 %. With the clean-up's pair moves of two steps only (not three): 5.9 %
// and 2.8 % (306 of 10818) irregular on the holed blocks. The sphere and the blob segment into one
// region; converted as one, the sphere has a pole of valence 11 and 13 vertices of valence 3 (3.6 %
// and 3.8 % irregular) and the blob lies 2.5 % (2000) and 2.4 % (5000) of the diagonal off with
// 3.2 % and 2.5 % irregular vertices; on the six patches of a box the sphere has its eight corners.
// With one round of pairing and clean-up (not repeated while each changes the mesh): 5.4 % (143 of
// 2663) and 2.75 % (298 of 10818) irregular, 98.3 % quads on the holed block of 2000; repeated but
// with no relaxed changes in the clean-up: 4.9 % (133 of 2705), 2.7 % (292 of 10880) and 2.6 % (73
// of 2790) on the filleted block; with rows charged for crossing a crease: 1.9 % (208 of 10870) and
// 99.1 % quads on the holed block of 20000. The bracket (genus 4, 27 808 triangles) converts as one
// region only, once with the flows the library gives a region it folds (exit 3 before it was
// converted again with more): 5.5 % irregular, 99.2 % quads, 1.9 % of the diagonal. With one round
// of flow requests for the regions that cannot follow: 2.5 % (70 of 2812) and 98.3 % quads on the
// filleted block; with rounds but the requests of the regions that follow not corrected for what
// they fell short by: 2.2 % (56 of 2499) and 98.7 % quads, at 38 flows. With the counts shared (the
// upper middle on the hole rims, which folds the weld) or not at all: 3.8 % (102 of 2706) and 98.7 %
// quads on the holed block of 2000, 1.7 % (192 of 11055) and 99.3 % on the holed block of 20000; with
// the rings on their own counts when that weld fails: 2.9 % (70 of 2444) and 98.5 % on the first.
// The holed block of 2000 with its caps' loops not held: 2.9 % (72 of 2497) irregular, 99.5 % quads,
// 0.34 % of the diagonal; held: 1.8 % (38 of 2104), 99.2 % (2089 of 2106), 0.27 %. That of 5000
// fails a cap with its loops not held and ends as one region: 3.2 % (72 of 2240), 99.0 % and 2.0 %;
// held, it keeps its 12 regions: 1.6 % (58 of 3539), 99.2 % (3512 of 3542), 0.43 %. That of 13000
// at 16 flows per region, with the clean-up refused where its result measured farther from the
// input by 3e-9 (below the rounding of its single-precision points): 4.3 % (94 of 2182) irregular;
// with the clean-up after the second pairing searching pair moves no deeper than the first: 2.4 %
// (53 of 2182), and 1.25 % (112 of 8956) on the holed block of 20000.
INSTANTIATE_TEST_SUITE_P(Parts, QVRTqmByRegionsTest,
                         ::testing::Values(Part{"holed-block", 2000, 0.020, 0.991}, Part{"holed-block", 5000, 0.020, 0.991},
                                           Part{"holed-block", 20000, 0.012, 0.995},
                                           Part{"holed-block", 13000, 0.022, 0.99, 0.005, nullptr, 16},
                                           Part{"sphere", 2000, 0.02, 0.99}, Part{"sphere", 20000, 0.02, 0.99},
                                           Part{"blob", 2000, 0.02, 0.99, 0.01}, Part{"blob", 5000, 0.02, 0.99, 0.015},
                                           Part{"filleted-block", 2000, 0.019, 0.99}, Part{"torus", 2000, 0.02, 0.99},
                                           Part{"bracket", 27808, 0.06, 0.99, 0.02, ClosedMeshes::Bracket}),
                         [](const ::testing::TestParamInfo<Part>& info) {
                           std::string name = std::string(info.param.shape) + "_" + std::to_string(info.param.triangles);
                           if (info.param.flows > 0) name += "_flows" + std::to_string(info.param.flows);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// A sphere left as one region converts on the six patches of a box: quads only, the box's eight
// corners of three edges and no other irregular vertex, and quads kept square beside those corners
// (as one region: a pole of 11 edges and 17 other irregular vertices; taken back from the box
// without smoothing: corners up to 82 degrees off square, 8.6 off on average).
TEST(QVRTqmByRegionsBoxTest, SphereHasTheBoxCornersAndSquareQuads) {
  const std::string stem = Scratch("box_sphere_2000");
  std::string log;
  ASSERT_EQ(RunCommand(std::string(QVRTQM_MAKE_CAD_PARTS) + " sphere 2000 " + stem + ".obj", stem + ".make.log", log), 0)
      << log;
  ASSERT_EQ(RunCommand(std::string(QVRTQM_DRIVER) + " convert " + stem + ".obj " + stem + ".base.obj --by-regions --quiet",
                       stem + ".convert.log", log),
            0)
      << log;
  EXPECT_NE(log.find("\nbox layout: 6 regions\n"), std::string::npos) << log;
  std::string error;
  QVRDylMesh* mesh = QVRObjBaseMeshIO::Read(stem + ".base.obj", error);
  ASSERT_NE(mesh, nullptr) << error;
  QVRObjFile obj;
  ASSERT_TRUE(QVRObjBaseMeshIO::ToObj(mesh, obj, error)) << error;
  mesh->Release();
  std::vector<std::set<int>> around(obj.GetNbVertices());
  double worst = 0.0, sum = 0.0;
  int corners = 0;
  for (const std::vector<int>& face : obj.faces) {
    ASSERT_EQ(face.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      const int a = face[(k + 3) % 4], v = face[k], b = face[(k + 1) % 4];
      around[v].insert(b);
      around[b].insert(v);
      double u[3], w[3], uu = 0.0, ww = 0.0, uw = 0.0;
      for (int d = 0; d < 3; ++d) {
        u[d] = obj.xyz[3 * a + d] - obj.xyz[3 * v + d];
        w[d] = obj.xyz[3 * b + d] - obj.xyz[3 * v + d];
        uu += u[d] * u[d], ww += w[d] * w[d], uw += u[d] * w[d];
      }
      const double off = std::fabs(std::acos(std::clamp(uw / std::sqrt(uu * ww), -1.0, 1.0)) * 180.0 / M_PI - 90.0);
      worst = std::max(worst, off);
      sum += off;
      ++corners;
    }
  }
  std::map<size_t, int> valences;
  for (const std::set<int>& neighbours : around) ++valences[neighbours.size()];
  EXPECT_EQ(valences[3], 8);
  EXPECT_EQ(valences[3] + valences[4], obj.GetNbVertices());
  EXPECT_LE(worst, 60.0);
  EXPECT_LE(sum / corners, 6.0);
}

// The bracket's regions as `segment` writes them (one OBJ group each): every region has a vertex
// off its border, where its own field can be set (before, four slivers of 7 to 16 triangles round
// spurious sharp edges of the marching-cubes surface had all their corners on their borders).
TEST(QVRTqmSegmentTest, EveryRegionOfTheBracketHasAVertexOffItsBorder) {
  const std::string stem = Scratch("segment_bracket");
  ASSERT_TRUE(OpenMeshes::WriteObj(ClosedMeshes::Bracket(1.0), "bracket", (stem + ".obj").c_str()));
  std::string log;
  ASSERT_EQ(RunCommand(std::string(QVRTQM_DRIVER) + " segment " + stem + ".obj " + stem + ".regions.obj --quiet",
                       stem + ".segment.log", log),
            0)
      << log;
  std::ifstream in(stem + ".regions.obj");
  std::map<std::string, std::vector<std::vector<int>>> regions;
  std::string line, group;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "g") words >> group;
    if (key != "f") continue;
    std::vector<int> corners;
    for (std::string corner; words >> corner;) corners.push_back(std::stoi(corner));
    regions[group].push_back(corners);
  }
  EXPECT_GT(regions.size(), 10u);
  for (const auto& [name, triangles] : regions) {
    std::map<std::pair<int, int>, int> sides;
    std::set<int> corners, border;
    for (const std::vector<int>& t : triangles)
      for (size_t k = 0; k < t.size(); ++k) {
        corners.insert(t[k]);
        ++sides[std::minmax(t[k], t[(k + 1) % t.size()])];
      }
    for (const auto& [side, count] : sides)
      if (count == 1) border.insert({side.first, side.second});
    EXPECT_GT(corners.size(), border.size()) << name << ": " << triangles.size() << " triangles";
  }
}

}  // namespace

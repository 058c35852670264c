// The remesh road of the driver as a user runs it, over generated shapes: every result it writes is
// valid, keeps the components, Euler characteristics and border loops of the input and lies within
// 10 % of the count asked; a failure names a count, and that count gives such a result.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRRefHolder.h"
#include "QVRSurfaceDistance.h"
#include "closed_meshes.h"
#include "open_mesh_polygons.h"

namespace {

using OpenMeshes::Mesh;

struct DriverRun {
  int code = -1;
  std::string log;
  std::string errors;  // standard error, when kept apart
};

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The driver with `arguments`, its exit code and what it printed; with `errorsApart`, standard
// error goes to `errors` (from a file next to the log) instead of the log.
DriverRun Driver(const std::string& arguments, const std::string& logPath, bool errorsApart = false) {
  const std::string errorsPath = logPath + ".errors";
  const std::string command = std::string(QVRTQM_DRIVER) + " " + arguments + " > " + logPath +
                              (errorsApart ? " 2> " + errorsPath : " 2>&1");
  const int status = std::system(command.c_str());
  DriverRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.log = TextOf(logPath);
  if (errorsApart) run.errors = TextOf(errorsPath);
  return run;
}

std::string Scratch(const std::string& name) { return std::string(QVRTQM_SCRATCH) + "/" + name; }

QVRMeshValidity ReportOf(const Mesh& mesh) {
  std::vector<QVRMathPoint> points;
  for (const auto& p : mesh.points) points.emplace_back(p.x, p.y, p.z);
  std::vector<std::vector<int>> faces;
  for (const auto& t : mesh.triangles) faces.push_back({t[0], t[1], t[2]});
  return QVRMeshValidity(points, faces);
}

// Largest distance from the result's vertices to the input, as a share of the input's diagonal.
double VertexDistance(const Mesh& input, QVRDylMesh* result) {
  QVRIPolyMesh* poly = QVRPolyMeshImpl::New(1, false, false);
  std::vector<int> numbers;
  for (const auto& p : input.points) numbers.push_back(poly->AddVertex(QVRMathPoint(p.x, p.y, p.z)));
  for (const auto& t : input.triangles) poly->AddTriangle(numbers[t[0]], numbers[t[1]], numbers[t[2]]);
  QVRPolyPointMeshDistanceAccelerator* tree = QVRPolyPointMeshDistanceAccelerator::New(poly, nullptr);
  QVRMathBox box;
  poly->GetBoundingBox(box);
  double largest = 0.0;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (tree && result->GetVertices(vertices) > 0 && vertices)
    for (const QVRDylVertex* v : vertices->Vector()) {
      int triangle = 0;
      QVRMathPoint corners[3], foot;
      double square = 0.0;
      if (v && tree->Closest(v->GetPoint(), triangle, corners, foot, square)) largest = std::max(largest, std::sqrt(square));
    }
  if (tree) tree->Release();
  poly->Release();
  return largest / box.GetDiagonal();
}

// Largest distance from the input's vertices to the result's faces (each a fan around its centre),
// as a share of the input's diagonal: a limb the result lost is far from it.
double InputDistance(const Mesh& input, QVRDylMesh* result) {
  QVRIPolyMesh* fans = QVRPolyMeshImpl::New(1, false, false);
  QVRListPtrQVRDylFace* faces = nullptr;
  if (result->GetFaces(faces) > 0 && faces)
    for (const QVRDylFace* face : faces->Vector()) {
      if (!face || face->IsRemoved()) continue;
      const int n = face->GetNbEdges();
      QVRMathPoint centre(0.0, 0.0, 0.0);
      std::vector<int> corners;
      for (int k = 1; k <= n; ++k) {
        centre += face->GetVertex(k)->GetPoint() * (1.0 / n);
        corners.push_back(fans->AddVertex(face->GetVertex(k)->GetPoint()));
      }
      const int middle = fans->AddVertex(centre);
      for (int k = 0; k < n; ++k) fans->AddTriangle(middle, corners[k], corners[(k + 1) % n]);
    }
  QVRPolyPointMeshDistanceAccelerator* tree = QVRPolyPointMeshDistanceAccelerator::New(fans, nullptr);
  double largest = 0.0, lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (const auto& p : input.points) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    int triangle = 0;
    QVRMathPoint corners[3], foot;
    double square = 0.0;
    if (tree && tree->Closest(QVRMathPoint(p.x, p.y, p.z), triangle, corners, foot, square))
      largest = std::max(largest, std::sqrt(square));
  }
  if (tree) tree->Release();
  fans->Release();
  return largest / std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                             (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// Largest distance from the result's faces, sampled 1/400 of the input's diagonal apart on their fans
// and on their quads' flatter splits, to the input, as a share of that diagonal: a face straying
// from the input between its corners is far from it.
double FaceDistance(const Mesh& input, const std::string& path) {
  auto poly = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  std::vector<int> numbers;
  for (const auto& p : input.points) numbers.push_back(poly->AddVertex(QVRMathPoint(p.x, p.y, p.z)));
  for (const auto& t : input.triangles) poly->AddTriangle(numbers[t[0]], numbers[t[1]], numbers[t[2]]);
  QVRMathBox box;
  poly->GetBoundingBox(box);
  std::string error;
  const auto result = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::Read(path, error));
  QVRListPtrQVRDylFace* faces = nullptr;
  if (!result || result->GetFaces(faces) < 1 || !faces) return 1.0;
  std::vector<QVRMathPoint> samples;
  for (const QVRDylFace* face : faces->Vector())
    if (face) QVRSurfaceDistance::SampleFace(face, box.GetDiagonal() / 400.0, samples);
  return QVRSurfaceDistance(poly.Get()).FarthestOf(samples).distance / box.GetDiagonal();
}

struct Written {
  bool read = false;
  int faces = 0, triangles = 0, irregular = 0, vertices = 0;
  double distance = 0.0, inputDistance = 0.0;
};

// The written result checked against the input: valid, same topology; what it is made of.
Written CheckResult(const Mesh& input, const std::string& path) {
  Written written;
  std::string error;
  QVRDylMesh* mesh = QVRObjBaseMeshIO::Read(path, error);
  EXPECT_NE(mesh, nullptr) << error;
  if (!mesh) return written;
  const QVRMeshValidity report(mesh), expected = ReportOf(input);
  EXPECT_TRUE(report.IsValid()) << report.Failure();
  std::string why;
  EXPECT_TRUE(report.SameTopologyAs(expected, &why)) << why;
  written.read = true;
  written.faces = report.GetNbFaces();
  written.triangles = report.GetNbTriangles();
  written.vertices = report.GetNbVertices();
  written.irregular = QVRMeshValidity(mesh).GetNbIrregularInnerVertices();
  written.distance = VertexDistance(input, mesh);
  written.inputDistance = InputDistance(input, mesh);
  mesh->Release();
  return written;
}

struct Shape {
  const char* name;
  Mesh (*make)(double);
  double density;
  int faces;
  // Inner vertices not of valence 4, at most, as a share of the vertices.
  double irregularShare;
  int components;  // of the generated input
  bool written = false;  // the count asked itself gives a result
  double within = 0.1;   // the input's distance to the result, at most, as a share of the diagonal
  const char* options = "";  // more arguments of the remesh command
  const char* part = nullptr;  // "SHAPE TRIANGLES" of make_cad_parts, the input instead of `make`
};

using OpenMeshes::ReadTriangles;

// The generator's file of a CAD part ("KIND TRIANGLES" of make_cad_parts) written to `path`, read
// back as written (its coordinates rounded otherwise give another lattice); empty when not made.
Mesh CadPart(const std::string& part, const std::string& path) {
  if (std::system((std::string(QVRTQM_MAKE_CAD_PARTS) + " " + part + " " + path + " > /dev/null").c_str()) != 0)
    return Mesh();
  return ReadTriangles(path);
}

// `convert IN OUT --faces N --quiet`.
DriverRun ConvertAt(const std::string& in, const std::string& out, int faces, const std::string& logPath) {
  return Driver("convert " + in + " " + out + " --faces " + std::to_string(faces) + " --quiet", logPath);
}

// The capped cylinder of `triangles` through `convert --faces faces`, in files named after `stem`:
// the input read back (`oInput`, empty when not made) and the run; `oOut` the result's path.
DriverRun ConvertCappedCylinder(int triangles, int faces, const std::string& stem, Mesh& oInput, std::string& oOut) {
  const std::string in = Scratch(stem + ".obj");
  oOut = Scratch(stem + ".quads.obj");
  oInput = CadPart("capped-cylinder " + std::to_string(triangles), in);
  if (oInput.triangles.empty()) return DriverRun();
  return ConvertAt(in, oOut, faces, Scratch(stem + ".log"));
}

// A pure quad result within 10 % of `faces`, with few irregular vertices.
void ExpectSuccessAt(const Shape& shape, const Mesh& input, const std::string& out, int faces) {
  const Written w = CheckResult(input, out);
  if (!w.read) return;
  EXPECT_LE(std::abs(w.faces - faces), 0.1 * faces) << w.faces << " faces for " << faces;
  EXPECT_LE(w.triangles, 0.02 * w.faces);
  EXPECT_LE(w.irregular, shape.irregularShare * w.vertices) << w.irregular << " of " << w.vertices;
  // No limb lost: the input lies within a tenth of its diagonal of the result (nearer where given).
  EXPECT_LE(w.inputDistance, shape.within);
}

// Four capsules apart, 0.5 to 0.95 long and 0.08 to 0.09 round: at about 20 faces each, a lattice
// step is wider than a capsule.
Mesh Capsules(double density) {
  std::vector<Mesh> parts;
  for (int k = 0; k < 4; ++k) {
    const double length = 0.5 + 0.15 * k, radius = 0.08 + 0.01 * (k % 2), m = 0.15;
    const ClosedMeshes::Vec a{1.0 * k, 0, 0}, c{1.0 * k + 0.1 * (k % 2), length, 0.05 * k};
    const ClosedMeshes::Distance f = [=](const ClosedMeshes::Vec& p) { return ClosedMeshes::Capsule(p, a, c, radius); };
    parts.push_back(ClosedMeshes::Polygonise(f, {std::min(a.x, c.x) - m, a.y - m, -m},
                                             {std::max(a.x, c.x) + m, c.y + m, c.z + m}, 0.05 / density));
  }
  return ClosedMeshes::Join(parts);
}

class QVRTqmClosedRoadTableTest : public ::testing::TestWithParam<Shape> {};

TEST_P(QVRTqmClosedRoadTableTest, EveryResultKeepsTheShapesTopologyAndCount) {
  const Shape& shape = GetParam();
  const std::string named = "the smallest count that keeps them is about ";
  SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(shape.faces));
  const std::string stem = std::string(shape.name) + "_" + std::to_string(shape.faces);
  const std::string in = Scratch(stem + ".obj"), out = Scratch(stem + ".quads.obj");
  Mesh input;
  if (shape.part) {
    input = CadPart(shape.part, in);
    ASSERT_FALSE(input.triangles.empty());
  } else {
    input = shape.make(shape.density);
    ASSERT_TRUE(OpenMeshes::WriteObj(input, shape.name, in.c_str()));
  }
  ASSERT_EQ(ReportOf(input).GetNbComponents(), shape.components);
  std::remove(out.c_str());
  const std::string options = std::string(" ") + shape.options + " --quiet";
  const DriverRun run = Driver("remesh " + in + " " + out + " --faces " + std::to_string(shape.faces) + options,
                         Scratch(stem + ".remesh.log"));
  if (run.code == 0) {
    ExpectSuccessAt(shape, input, out, shape.faces);
    return;
  }
  EXPECT_FALSE(shape.written) << run.log;
  // Not a success: nothing written, and the count named gives one.
  EXPECT_EQ(run.code, 3) << run.log;
  EXPECT_FALSE(std::ifstream(out).good());
  const size_t at = run.log.find(named);
  ASSERT_NE(at, std::string::npos) << run.log;
  const int count = std::atoi(run.log.c_str() + at + named.size());
  EXPECT_NE(run.log.find("(--faces " + std::to_string(count) + ")", at), std::string::npos) << run.log;
  EXPECT_GT(count, shape.faces);
  const DriverRun again = Driver("remesh " + in + " " + out + " --faces " + std::to_string(count) + options,
                           Scratch(stem + ".remesh.log"));
  ASSERT_EQ(again.code, 0) << again.log;
  ExpectSuccessAt(shape, input, out, count);
}

INSTANTIATE_TEST_SUITE_P(Shapes, QVRTqmClosedRoadTableTest,
                         ::testing::Values(
      // Legs and tail kept by a lattice longer along them than round them (the ears are lost).
      Shape{"dog", ClosedMeshes::Dog, 1.0, 600, 0.3, 1, true},
      Shape{"deer", ClosedMeshes::Deer, 1.0, 900, 0.3, 1, true, 0.05},
      // The tip of an ear past a neck of the input narrower than a lattice step stays joined on; where
      // the join leaves the result invalid, the count is remeshed without it. Lone pairs of irregular
      // vertices moved and cancelled by the clean-up of the quads: 106 of 2 007 (123 of 2 005 when not).
      Shape{"dog", ClosedMeshes::Dog, 1.0, 2000, 0.054, 1, true, 0.02},
      Shape{"dog", ClosedMeshes::Dog, 1.0, 3000, 0.3, 1, true},   Shape{"dog", ClosedMeshes::Dog, 1.0, 4000, 0.3, 1, true},
      // A fold where a leg meets the body, left by the relaxation, is moved out; the joined pieces
      // that lose the antlers and a leg are remeshed without joining.
      Shape{"deer", ClosedMeshes::Deer, 1.0, 600, 0.3, 1, true},  Shape{"knot", ClosedMeshes::KnotTube, 0.6, 600, 0.3, 1},
      Shape{"knot", ClosedMeshes::KnotTube, 0.6, 2000, 0.3, 1},
      // Pieces too small for the lattice at their share get a grid on their box layout.
      Shape{"bones", ClosedMeshes::Bones, 0.8, 600, 0.5, 26, true, 0.05}, Shape{"capsules", Capsules, 1.0, 80, 0.5, 4, true, 0.05},
      // Small pieces at their share of the count fold or lose parts: each is tried near its share.
      Shape{"bones", ClosedMeshes::Bones, 0.8, 2000, 0.5, 26, true},
      // A thin part lost by the lattice of the count (a leg, an antler, an ear) is kept at that count.
      Shape{"deer", ClosedMeshes::Deer, 1.0, 1800, 0.3, 1, true},     Shape{"dog", ClosedMeshes::Dog, 1.0, 1800, 0.3, 1, true},
      Shape{"bracket", ClosedMeshes::Bracket, 0.8, 600, 0.3, 1},  Shape{"bracket", ClosedMeshes::Bracket, 0.8, 2000, 0.3, 1},
      // Patches about pairs of irregular vertices re-tiled as regular grids, then lone pairs moved and
      // cancelled by the clean-up of the quads: 76 irregular vertices of 1 988 (80 without the
      // clean-up, 90 of 1 978 without either), within 1 % of the diagonal.
      Shape{"bracket-fine", ClosedMeshes::Bracket, 1.0, 2000, 0.039, 1, true, 0.01},
      Shape{"scan", ClosedMeshes::NoisyScan, 1.0, 600, 0.3, 1},
      // Dislocation pairs a few cuts apart glide together, in the polygons and in the quads: 50
      // irregular vertices of 2 006 (60 of 2 005 without the clean-up of the quads, 66 without glides).
      Shape{"scan", ClosedMeshes::NoisyScan, 1.0, 2000, 0.026, 1, true},
      // Lattice points pulled onto a sharp edge of the block between the ends of one lattice edge
      // along it: a polygon without area, merged into the polygon across that edge.
      Shape{"holed-block", nullptr, 1.0, 600, 0.3, 1, true, 0.1, "--crease 30", "holed-block 13000"},
      Shape{"disc-holes", OpenMeshes::DiscWithHoles, 0.5, 100, 0.5, 1},
      Shape{"part-holes", OpenMeshes::PartWithHoles, 0.5, 100, 0.5, 1}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           std::string name = std::string(info.param.name) + "_" + std::to_string(info.param.faces);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// A thin part the lattice of the count misses (the dog's ears, flat plates thinner than a lattice
// step; the deer's antler tines; the knot's tube between its vertices) is reached by the result's vertices pulled onto it:
// the result keeps the count, its topology and validity, and lies near the input both ways.
TEST(QVRTqmClosedRoadTest, ConvertPullsTheResultOntoThinParts) {
  const struct {
    const char* name;
    Mesh mesh;
    int faces;
    double within;  // the distance both ways, at most, as a share of the diagonal
  } cases[] = {
      {"dog", ClosedMeshes::Dog(1.0), 600, 0.05},
      {"deer", ClosedMeshes::Deer(1.0), 600, 0.05},
      {"knot", ClosedMeshes::KnotTube(1.0), 600, 0.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = std::string(c.name) + ".pulled." + std::to_string(c.faces);
    const std::string in = Scratch(stem + ".obj"), out = Scratch(stem + ".quads.obj");
    ASSERT_TRUE(OpenMeshes::WriteObj(c.mesh, c.name, in.c_str()));
    const DriverRun run = Driver("convert " + in + " " + out + " --faces " + std::to_string(c.faces) + " --quiet",
                                 Scratch(stem + ".log"));
    ASSERT_EQ(run.code, 0) << run.log;
    const Written w = CheckResult(c.mesh, out);
    ASSERT_TRUE(w.read);
    EXPECT_LE(std::abs(w.faces - c.faces), 0.1 * c.faces) << w.faces;
    EXPECT_LE(w.inputDistance, c.within);
    EXPECT_LE(FaceDistance(c.mesh, out), c.within);
  }
}

// Without a count, convert finds the fewest faces that keep the topology within 1 % of the
// diagonal; a scan and an organic shape get a field free of creases, a box follows its edges.
TEST(QVRTqmClosedRoadTest, ConvertsWithoutCountToTheSizeThatFits) {
  const struct {
    const char* name;
    Mesh mesh;
    bool creases;
  } cases[] = {
      {"scan", ClosedMeshes::NoisyScan(0.8), false},
      {"knot", ClosedMeshes::KnotTube(0.6), false},
      {"dog", ClosedMeshes::Dog(1.0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Scratch(std::string(c.name) + ".default.obj"), out = Scratch(std::string(c.name) + ".default.quads.obj");
    ASSERT_TRUE(OpenMeshes::WriteObj(c.mesh, c.name, in.c_str()));
    const DriverRun run = Driver("convert " + in + " " + out + " --quiet", Scratch("convert.log"));
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("along its feature lines") != std::string::npos, c.creases) << run.log;
    const Written w = CheckResult(c.mesh, out);
    // The driver measures both ways; the vertices alone must be as close.
    EXPECT_LE(w.distance, 0.01);
  }
}

// A filleted part is also converted region by region at the remesher's count: on the capped cylinder
// the remesher ends rows of its lattice round the rims of the caps (24 irregular vertices of 992 at
// 1 000 faces), the regions' flows follow them. The result of fewer irregular vertices is written,
// with the count, the topology and the fit to the input. Where the remesher gives no result at the
// count (50 faces on a coarser cylinder), the regions' result is written when it counts.
TEST(QVRTqmClosedRoadTest, ConvertWritesTheRegionsResultOfAFilletedPartWhenItDoesBetter) {
  const struct {
    int triangles, faces;
    int irregular;  // inner vertices not of valence 4, at most
    double within;  // the distance both ways, at most, as a share of the diagonal
  } cases[] = {
      {5000, 1000, 15, 0.01},
      {2000, 50, 8, 0.02},
  };
  for (const auto& c : cases) {
    const std::string stem = "capped-cylinder." + std::to_string(c.triangles) + "." + std::to_string(c.faces);
    SCOPED_TRACE(stem);
    Mesh input;
    std::string out;
    const DriverRun run = ConvertCappedCylinder(c.triangles, c.faces, stem, input, out);
    ASSERT_FALSE(input.triangles.empty());
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("region-by-region result kept"), std::string::npos) << run.log;
    const Written w = CheckResult(input, out);
    ASSERT_TRUE(w.read);
    EXPECT_LE(std::abs(w.faces - c.faces), 0.1 * c.faces) << w.faces;
    EXPECT_LE(w.irregular, c.irregular) << w.irregular << " of " << w.vertices;
    EXPECT_LE(w.inputDistance, c.within);
    EXPECT_LE(FaceDistance(input, out), c.within);
  }
}

// Faces of the written result that cross themselves, -1 when it cannot be read.
int FacesCrossingThemselves(const std::string& path) {
  std::string error;
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::Read(path, error));
  return mesh ? QVRMeshValidity(mesh.Get()).GetNbFacesCrossingThemselves() : -1;
}

// The holed block (genus 2) converted region by region with rings round its holes, every border
// loop of its caps held: 22 irregular vertices of 1 959 at both counts, 0.42 % of the diagonal from
// the input, no face crossing itself (46 with the caps a grid cut by the holes: their held layout
// folded at the hole rims, whose flows stood too far apart; with the rim flows but the moves before
// the welds that leave a face crossing itself, 14 irregular and one such face). At 2 200 the region
// result within the count has a face crossing itself, so the remesher's is written (it wrote the
// region result, 46 irregular vertices and that face).
TEST(QVRTqmClosedRoadTest, ConvertGivesTheHoledBlockRingsRoundItsHoles) {
  const struct {
    int faces;
    bool regions;   // the region-by-region result written
    int irregular;  // inner vertices not of valence 4, at most
    double within;  // the distance both ways, at most, as a share of the diagonal
  } cases[] = {
      {1800, true, 30, 0.01},
      {2000, true, 30, 0.01},
      {2200, false, 90, 0.012},
  };
  const std::string in = Scratch("holed-block.13000.obj");
  const Mesh input = CadPart("holed-block 13000", in);
  ASSERT_FALSE(input.triangles.empty());
  for (const auto& c : cases) {
    const std::string stem = "holed-block.13000." + std::to_string(c.faces);
    SCOPED_TRACE(stem);
    const std::string out = Scratch(stem + ".quads.obj");
    const DriverRun run = ConvertAt(in, out, c.faces, Scratch(stem + ".log"));
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("region-by-region result kept") != std::string::npos, c.regions) << run.log;
    const Written w = CheckResult(input, out);
    ASSERT_TRUE(w.read);
    EXPECT_LE(std::abs(w.faces - c.faces), 0.1 * c.faces) << w.faces;
    EXPECT_LE(w.irregular, c.irregular) << w.irregular << " of " << w.vertices;
    EXPECT_LE(w.inputDistance, c.within) << w.inputDistance;
    EXPECT_LE(FaceDistance(input, out), c.within);
    EXPECT_EQ(FacesCrossingThemselves(out), 0);
  }
}

// A run that writes its result prints no error line, whatever the region-by-region road met on
// the way: the box with triangles of no area (a corner at the middle of the opposite side) does not
// segment, the remesher's result is written.
TEST(QVRTqmClosedRoadTest, ConvertPrintsNoErrorWhenItWritesAResult) {
  const Mesh box = ReadTriangles(std::string(QVRTQM_SOURCE_DIR) + "/tests/data/cube_4x4.obj");
  ASSERT_EQ(box.triangles.size(), 192u);
  // Every seventh triangle that shares no corner with one split before: its first side split at
  // the middle on its side only, the triangle of no area closing the mesh again.
  Mesh input = box;
  std::vector<bool> used(input.points.size(), false);
  int split = 0;
  for (size_t t = 0; t < box.triangles.size() && split < 5; t += 7) {
    const auto [a, b, c] = box.triangles[t];
    if (used[a] || used[b] || used[c]) continue;
    used[a] = used[b] = used[c] = true;
    const auto& p = input.points[a];
    const auto& q = input.points[b];
    input.points.push_back({0.5 * (p.x + q.x), 0.5 * (p.y + q.y), 0.5 * (p.z + q.z)});
    const int m = int(input.points.size()) - 1;
    input.triangles[t] = {a, m, c};
    input.triangles.push_back({m, b, c});
    input.triangles.push_back({m, a, b});
    ++split;
  }
  ASSERT_EQ(split, 5);
  const std::string in = Scratch("cube-no-area.obj");
  ASSERT_TRUE(OpenMeshes::WriteObj(input, "cube-no-area", in.c_str(), 17));
  for (int faces : {100, 600}) {
    SCOPED_TRACE(faces);
    const std::string stem = "cube-no-area." + std::to_string(faces), out = Scratch(stem + ".quads.obj");
    const DriverRun run = Driver("convert " + in + " " + out + " --faces " + std::to_string(faces) + " --quiet",
                                 Scratch(stem + ".log"), true);
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    EXPECT_NE(run.log.find("segmentation failed"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("region-by-region road: no result"), std::string::npos) << run.log;
    EXPECT_EQ(run.errors, "");
    const Written w = CheckResult(input, out);
    ASSERT_TRUE(w.read);
    EXPECT_LE(std::abs(w.faces - faces), 0.1 * faces) << w.faces;
  }
}

// The region-by-region result is made at the count of the remesher's result, itself up to 10 %
// off the count asked: it is written only within 10 % of the count asked too. On the capped
// cylinder of 2 000 triangles at 1 760 faces the remesher makes 1 792, the regions 1 938 (10.1 %
// over), fewer irregular vertices and nearer.
TEST(QVRTqmClosedRoadTest, ConvertWritesNoRegionsResultOffTheCountAsked) {
  const struct {
    int triangles, faces;
  } cases[] = {
      {2000, 1760},
  };
  for (const auto& c : cases) {
    const std::string stem = "capped-cylinder." + std::to_string(c.triangles) + ".asked." + std::to_string(c.faces);
    SCOPED_TRACE(stem);
    Mesh input;
    std::string out;
    const DriverRun run = ConvertCappedCylinder(c.triangles, c.faces, stem, input, out);
    ASSERT_FALSE(input.triangles.empty());
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("region-by-region road at about"), std::string::npos) << run.log;
    const Written w = CheckResult(input, out);
    ASSERT_TRUE(w.read);
    EXPECT_LE(std::abs(w.faces - c.faces), 0.1 * c.faces) << w.faces;
  }
}

// A closed plate far thinner than a face gives no result of its topology at a count it is much
// wider than thick for: the run fails (exit 3) with the reason, that no count up to its triangles
// keeps it, and writes nothing. Its vertices lie in line across it, so that thickness rays meet the
// far side at its vertices, and its thin bisection runs up to its bound.
TEST(QVRTqmClosedRoadTest, ConvertRefusesAPlateThinnerThanAFace) {
  const struct {
    const char* name;
    double width, depth, height;
    int nx, ny, faces;
  } cases[] = {
      {"plate.10x2x0.01", 10.0, 2.0, 0.01, 20, 4, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Scratch(std::string(c.name) + ".obj"), out = Scratch(std::string(c.name) + ".quads.obj");
    ASSERT_TRUE(OpenMeshes::WriteObj(ClosedMeshes::BoxPlate(c.width, c.depth, c.height, c.nx, c.ny), c.name, in.c_str()));
    std::remove(out.c_str());
    const DriverRun run = ConvertAt(in, out, c.faces, Scratch(std::string(c.name) + ".log"));
    EXPECT_EQ(run.code, 3) << run.log;
    EXPECT_NE(run.log.find("no result within 10 % of " + std::to_string(c.faces) + " faces keeps the input's topology"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("no count up to"), std::string::npos) << run.log;
    EXPECT_FALSE(std::ifstream(out).good());
  }
}

}  // namespace

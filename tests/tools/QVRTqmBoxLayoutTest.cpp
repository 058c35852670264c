// The box layout of a closed surface of genus 0: six patches, each one piece flat on a face of
// the box, the cuts on its edges; the vertices put back exactly; a mesh made on the box taken
// back onto the surface; surfaces it does not fit left as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "closed_meshes.h"
#include "qvrtqm_box_layout.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

using Points = std::vector<std::array<double, 3>>;

Points Positions(const QVRFyrPolygon* polygon) {
  Points at(polygon->GetMaxVertexNumber() + 1, {0.0, 0.0, 0.0});
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) polygon->GetVertexCoordinates(v, at[v].data());
  return at;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The patches of the faces: how many pieces each face's triangles make across their sides.
std::vector<int> PiecesPerFace(const QVRFyrPolygon* polygon, const std::vector<int>& faces) {
  std::vector<int> pieces(6, 0), seen(faces.size(), 0);
  for (int t = 1; t < int(faces.size()); ++t) {
    if (faces[t] < 0 || seen[t]) continue;
    ++pieces[faces[t]];
    std::vector<int> stack{t};
    seen[t] = 1;
    while (!stack.empty()) {
      const int u = stack.back();
      stack.pop_back();
      int v[3], n[3];
      polygon->GetTriangleNeighbours(u, v, n);
      for (int k : n)
        if (k > 0 && !seen[k] && faces[k] == faces[t]) {
          seen[k] = 1;
          stack.push_back(k);
        }
    }
  }
  return pieces;
}

TEST(QVRTqmBoxLayoutTest, SphereLiesOnSixFlatPatchesAndComesBackExactly) {
  for (const auto& [sectors, stacks] : {std::pair<int, int>{32, 16}, std::pair<int, int>{60, 31}}) {
    SCOPED_TRACE(std::to_string(sectors) + " x " + std::to_string(stacks));
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(sectors, stacks, 1.0));
    ASSERT_NE(polygon, nullptr);
    const Points before = Positions(polygon);
    BoxLayout box(polygon);
    ASSERT_TRUE(box.MoveOntoBox());
    const std::vector<int>& faces = box.Faces();
    EXPECT_EQ(PiecesPerFace(polygon, faces), std::vector<int>(6, 1));
    // Each patch is flat: its triangles share one normal, that of its face, and the normals of
    // two faces across a cut are square to each other.
    std::vector<QVRMathVector> normal(6);
    std::vector<bool> known(6, false);
    for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
      if (!polygon->IsATriangle(t)) continue;
      QVRMathVector n;
      ASSERT_TRUE(polygon->GetTriangleNormal(t, n));
      const int f = faces[t];
      if (!known[f]) {
        normal[f] = n;
        known[f] = true;
      }
      EXPECT_GT(n * normal[f], 1.0 - 1e-9) << "triangle " << t << " of face " << f;
    }
    for (int f = 0; f < 6; f += 2) {
      EXPECT_LT(normal[f] * normal[f + 1], -1.0 + 1e-9) << "faces " << f << " and " << f + 1;
      for (int g = f + 2; g < 6; ++g) EXPECT_NEAR(normal[f] * normal[g], 0.0, 1e-9) << "faces " << f << " and " << g;
    }
    box.Show(false, nullptr);
    const Points after = Positions(polygon);
    for (size_t v = 1; v < before.size(); ++v) EXPECT_EQ(after[v], before[v]) << "vertex " << v;
  }
}

// A vertex moved past its neighbour along its circle folds its triangles over on the surface and,
// projected from the centre, on the box; the places round it are untangled, so that every
// triangle lies flat on its face with the turn of the surface again.
TEST(QVRTqmBoxLayoutTest, FoldedTrianglesAreUntangledOnTheBox) {
  QVRGeoFactory factory;
  QVRTestMesh sphere = QVRTestSurfaces::Sphere(32, 16, 1.0);
  // Point (ring 5, sector 3), 56 degrees from the north pole, goes 1.3 sectors on.
  const double polar = M_PI * 5.0 / 16.0, turned = 2.0 * M_PI * (3.0 + 1.3) / 32.0;
  sphere.points[1 + 4 * 32 + 3] = QVRMathPoint(std::sin(polar) * std::cos(turned), std::sin(polar) * std::sin(turned),
                                               std::cos(polar));
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, sphere);
  ASSERT_NE(polygon, nullptr);
  BoxLayout box(polygon);
  ASSERT_TRUE(box.MoveOntoBox());
  const std::vector<int>& faces = box.Faces();
  EXPECT_EQ(PiecesPerFace(polygon, faces), std::vector<int>(6, 1));
  std::vector<QVRMathVector> normal(6);
  std::vector<bool> known(6, false);
  int folded = 0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    QVRMathVector n;
    if (!polygon->IsATriangle(t) || !polygon->GetTriangleNormal(t, n)) continue;
    if (!known[faces[t]]) {
      normal[faces[t]] = n;
      known[faces[t]] = true;
    }
    if (n * normal[faces[t]] < 1.0 - 1e-9) ++folded;
  }
  EXPECT_EQ(folded, 0);
}

// On the box the segmentation finds the six patches, one region each; put back, the regions'
// sub-polygons lie on the surface again.
TEST(QVRTqmBoxLayoutTest, SegmentationOnTheBoxFindsThePatches) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(40, 20, 1.0));
  ASSERT_NE(polygon, nullptr);
  const Points surface = Positions(polygon);
  BoxLayout box(polygon);
  ASSERT_TRUE(box.MoveOntoBox());
  QVRRefHolder<QVRTqmMeshRegionsConnexity> connexity;
  {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    ASSERT_EQ(op->Run(), QVRDylDiag_OK);
    QVRTqmMeshRegionsConnexity* made = nullptr;
    ASSERT_EQ(op->GetRegionsConnexity(made), QVRDylDiag_OK);
    connexity = QVRRefHolder<QVRTqmMeshRegionsConnexity>::Adopt(made);
  }
  ASSERT_TRUE(connexity);
  box.Show(false, connexity.Get());
  EXPECT_EQ(Positions(polygon), surface);
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  ASSERT_EQ(n, 6);
  std::set<int> seen;
  for (int r = 0; r < n; ++r) {
    QVRRawCollint* triangles = nullptr;
    ASSERT_GT(regions[r]->GetAllTriangles(triangles), 0);
    // One patch per region.
    std::set<int> faces;
    for (int t : triangles->Vector()) faces.insert(box.Faces()[t]);
    EXPECT_EQ(faces.size(), 1u) << "region " << r;
    seen.insert(faces.begin(), faces.end());
    const QVRFyrPolygon* sub = regions[r]->GetSubPolygon();
    ASSERT_NE(sub, nullptr);
    const Points at = Positions(sub);
    for (int v = 1; v < int(at.size()); ++v) {
      if (sub->IsAVertex(v)) {
        EXPECT_EQ(at[v], surface[v]) << "region " << r << " vertex " << v;
      }
    }
  }
  EXPECT_EQ(seen.size(), 6u);
  std::free(regions);
}

// A mesh made of the polygon's triangles on the box, each cut in three at its centre, comes back
// with the triangles' corners on the surface's vertices and the centres on the surface's centres.
TEST(QVRTqmBoxLayoutTest, MeshOnTheBoxComesBackOntoTheSurface) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(24, 12, 2.0));
  ASSERT_NE(polygon, nullptr);
  const Points surface = Positions(polygon);
  BoxLayout box(polygon);
  ASSERT_TRUE(box.MoveOntoBox());
  const Points onBox = Positions(polygon);
  QVRObjFile obj;
  for (size_t v = 1; v < onBox.size(); ++v) obj.xyz.insert(obj.xyz.end(), onBox[v].begin(), onBox[v].end());
  Points centres;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    const int middle = obj.GetNbVertices();
    std::array<double, 3> centre{0.0, 0.0, 0.0}, expected{0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k)
      for (int d = 0; d < 3; ++d) {
        centre[d] += onBox[c[k]][d] / 3.0;
        expected[d] += surface[c[k]][d] / 3.0;
      }
    obj.xyz.insert(obj.xyz.end(), centre.begin(), centre.end());
    centres.push_back(expected);
    for (int k = 0; k < 3; ++k) obj.faces.push_back({c[k] - 1, c[(k + 1) % 3] - 1, middle});
  }
  std::string error;
  const auto onTheBox = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "on the box", error));
  ASSERT_TRUE(onTheBox) << error;
  const auto back = QVRRefHolder<QVRDylMesh>::Adopt(box.ToSurface(onTheBox.Get()));
  ASSERT_TRUE(back);
  QVRObjFile out;
  ASSERT_TRUE(QVRObjBaseMeshIO::ToObj(back.Get(), out, error)) << error;
  ASSERT_EQ(out.GetNbVertices(), obj.GetNbVertices());
  ASSERT_EQ(out.faces, obj.faces);
  const int nbCorners = int(surface.size()) - 1;
  double farthest = 0.0;
  for (int v = 0; v < out.GetNbVertices(); ++v) {
    const std::array<double, 3> at{out.xyz[3 * v], out.xyz[3 * v + 1], out.xyz[3 * v + 2]};
    farthest = std::max(farthest, Distance(at, v < nbCorners ? surface[v + 1] : centres[v - nbCorners]));
  }
  EXPECT_LT(farthest, 1e-9);
  EXPECT_TRUE(QVRMeshValidity(back.Get()).IsValid());
}

// Six times the signed volume a closed mesh of polygons bounds, each face a fan from its first corner.
double Volume(const QVRObjFile& obj) {
  double volume = 0.0;
  for (const std::vector<int>& face : obj.faces)
    for (size_t k = 1; k + 1 < face.size(); ++k) {
      const double* a = &obj.xyz[3 * size_t(face[0])];
      const double* b = &obj.xyz[3 * size_t(face[k])];
      const double* c = &obj.xyz[3 * size_t(face[k + 1])];
      volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
  return volume;
}

// The cell counts lie within the tolerance of the quads asked (the nearest alone when none does),
// at most as many as asked for, the long axis of a long surface cut into the most cells; the grid
// of those cells is a closed quad mesh of genus 0 that comes back onto the surface with its turn,
// for either turn of the surface.
TEST(QVRTqmBoxLayoutTest, GridOfCellsOnTheBoxComesBackOntoTheSurfaceWithItsTurn) {
  constexpr double kRadius = 2.0, kLong = 3.0;
  // The sphere's chords lie within this of it.
  const double sag = kRadius * (1.0 - std::cos(3.14159265358979 / 12.0));
  const struct {
    int quads;
    double tolerance;
    int choices;
  } asks[] = {{6, 0.1, 4}, {22, 0.1, 4}, {20, 0.0, 4}, {60, 0.1, 2}, {200, 0.05, 6}};
  for (const bool reversed : {false, true})
    for (const double stretch : {1.0, kLong}) {
      SCOPED_TRACE(std::string(reversed ? "reversed" : "outwards") + ", stretched " + std::to_string(stretch));
      QVRTestMesh mesh = QVRTestSurfaces::Sphere(24, 12, kRadius);
      for (QVRMathPoint& p : mesh.points) p = QVRMathPoint(p[0] * stretch, p[1], p[2]);
      if (reversed)
        for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
      QVRGeoFactory factory;
      QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
      ASSERT_NE(polygon, nullptr);
      BoxLayout box(polygon);
      EXPECT_TRUE(box.Cells(22, 0.1, 4).empty());  // before placing
      ASSERT_TRUE(box.MoveOntoBox());
      for (const auto& ask : asks) {
        SCOPED_TRACE(std::to_string(ask.quads) + " quads");
        const std::vector<std::array<int, 3>> cells = box.Cells(ask.quads, ask.tolerance, ask.choices);
        ASSERT_FALSE(cells.empty());
        EXPECT_LE(int(cells.size()), ask.tolerance > 0.0 ? ask.choices : 1);
        for (const std::array<int, 3>& n : cells) {
          const int quads = 2 * (n[0] * n[1] + n[1] * n[2] + n[2] * n[0]);
          if (ask.tolerance > 0.0) EXPECT_LE(std::abs(quads - ask.quads), ask.tolerance * ask.quads);
          else EXPECT_EQ(std::abs(quads - ask.quads), 2);  // no grid has 20 quads: 18 or 22
          const auto grid = QVRRefHolder<QVRDylMesh>::Adopt(box.Grid(n));
          ASSERT_TRUE(grid);
          const QVRMeshValidity onBox(grid.Get());
          EXPECT_TRUE(onBox.IsValid()) << onBox.Failure();
          EXPECT_EQ(onBox.GetNbFaces(), quads);
          EXPECT_EQ(onBox.GetEulerCharacteristics(), std::vector<int>{2});
          const auto back = QVRRefHolder<QVRDylMesh>::Adopt(box.ToSurface(grid.Get()));
          ASSERT_TRUE(back);
          const QVRMeshValidity onSurface(back.Get());
          EXPECT_TRUE(onSurface.IsValid()) << onSurface.Failure();
          QVRObjFile obj;
          std::string error;
          ASSERT_TRUE(QVRObjBaseMeshIO::ToObj(back.Get(), obj, error)) << error;
          EXPECT_EQ(Volume(obj) > 0.0, !reversed);
          for (int v = 0; v < obj.GetNbVertices(); ++v) {
            const double x = obj.xyz[3 * v] / stretch, y = obj.xyz[3 * v + 1], z = obj.xyz[3 * v + 2];
            const double r = std::sqrt(x * x + y * y + z * z);
            EXPECT_LE(r, kRadius + 1e-9);
            EXPECT_GE(r, kRadius - sag);
          }
        }
        // The most square cells first: a surface three times as long as it is wide has about three
        // times as many cells along its length.
        if (stretch > 1.0 && ask.quads >= 60) {
          const auto& n = cells.front();
          EXPECT_GE(*std::max_element(n.begin(), n.end()), 2 * *std::min_element(n.begin(), n.end()));
        }
      }
    }
}

// A bone: a shaft of radius r from a to c, with two knobs of radius 1.4 r side by side at each end.
QVRTestMesh Bone(double length, double radius, double slant) {
  using namespace ClosedMeshes;
  const Vec a{0, 0, 0}, c{slant, length, 0};
  const ClosedMeshes::Distance f = [=](const Vec& p) {
    double d = Capsule(p, a, c, radius);
    for (double side : {-1.0, 1.0}) {
      d = SmoothUnion(d, Sphere(p, a + Vec{0.05 * side, 0, 0}, 1.4 * radius), 0.02);
      d = SmoothUnion(d, Sphere(p, c + Vec{0.05 * side, 0, 0}, 1.4 * radius), 0.02);
    }
    return d;
  };
  const Mesh made = Polygonise(f, {-0.2, -0.2, -0.2}, {slant + 0.2, length + 0.2, 0.2}, 0.06);
  QVRTestMesh mesh;
  for (const Vec& p : made.points) mesh.points.push_back(QVRMathPoint(p.x, p.y, p.z));
  for (const auto& t : made.triangles) mesh.triangles.push_back({t[0] + 1, t[1] + 1, t[2] + 1});
  return mesh;
}

// On bones, whose knobs and the necks between them and the shaft face several sides, the patches
// are one piece each and no two opposite ones touch, not even at a vertex: opposite patches that
// would touch give their triangles round it to the others.
TEST(QVRTqmBoxLayoutTest, PatchesOfABoneMeetAsTheFacesOfABox) {
  const struct {
    double length, radius, slant;
  } bones[] = {{0.3, 0.06, 0.0}, {0.34, 0.068, 0.08}, {0.46, 0.06, 0.08}, {0.42, 0.076, 0.0}};
  for (const auto& b : bones) {
    SCOPED_TRACE("bone " + std::to_string(b.length) + " long, " + std::to_string(b.radius) + " round");
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, Bone(b.length, b.radius, b.slant));
    ASSERT_NE(polygon, nullptr);
    BoxLayout box(polygon);
    ASSERT_TRUE(box.MoveOntoBox());
    const std::vector<int>& faces = box.Faces();
    EXPECT_EQ(PiecesPerFace(polygon, faces), std::vector<int>(6, 1));
    std::vector<std::set<int>> meeting(polygon->GetMaxVertexNumber() + 1);
    for (int t = 1; t < int(faces.size()); ++t) {
      int v[3];
      if (faces[t] >= 0 && polygon->GetTriangle(t, v))
        for (int c : v) meeting[c].insert(faces[t]);
    }
    for (size_t v = 1; v < meeting.size(); ++v)
      for (int k = 0; k < 3; ++k) EXPECT_FALSE(meeting[v].count(2 * k) && meeting[v].count(2 * k + 1)) << "vertex " << v;
  }
}

struct Refused {
  const char* name;
  QVRTestMesh mesh;
};

class QVRTqmBoxLayoutRefusalTest : public ::testing::TestWithParam<Refused> {};

// A surface with a handle or a border, or two pieces, has no box layout: it is left as it was.
TEST_P(QVRTqmBoxLayoutRefusalTest, OtherSurfacesAreLeftAsTheyWere) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, GetParam().mesh);
  ASSERT_NE(polygon, nullptr);
  const Points before = Positions(polygon);
  BoxLayout box(polygon);
  EXPECT_FALSE(box.MoveOntoBox());
  box.Show(true, nullptr);
  EXPECT_EQ(Positions(polygon), before);
}

QVRTestMesh TwoSpheres() {
  QVRTestMesh mesh = QVRTestSurfaces::Sphere(16, 8, 1.0);
  const QVRTestMesh other = QVRTestSurfaces::Sphere(16, 8, 1.0);
  const int offset = int(mesh.points.size());
  for (const QVRMathPoint& p : other.points) mesh.points.push_back(QVRMathPoint(p[0] + 3.0, p[1], p[2]));
  for (const auto& t : other.triangles) mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return mesh;
}

QVRTestMesh OpenSphere() {
  QVRTestMesh mesh = QVRTestSurfaces::Sphere(16, 8, 1.0);
  mesh.triangles.erase(mesh.triangles.begin() + 40);
  return mesh;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, QVRTqmBoxLayoutRefusalTest,
                         ::testing::Values(Refused{"torus", QVRTestSurfaces::Torus(24, 12, 2.0, 0.6)},
                                           Refused{"open_sphere", OpenSphere()}, Refused{"two_spheres", TwoSpheres()}),
                         [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace

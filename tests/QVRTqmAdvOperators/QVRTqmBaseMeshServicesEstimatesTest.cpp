/*
 * Checks the measuring and estimating side of the base mesh services: edge lengths, areas, sag,
 * genus and holes, and the number of faces proposed from them. Builders at the top make meshes
 * whose topology is known in advance, such as closed surfaces of a chosen genus and grids with
 * holes. Expected values come from hand calculation or, for the proposed faces, from FacesByArea,
 * which combines the separately tested area and mean edge. Outputs are often preset to impossible
 * values such as -1, so that a call which leaves them alone is noticed. Null input is tried as
 * well, and its result differs between calls: some report 0, others -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceVertexNormalLayer.h"

namespace {

using Services = QVRTqmBaseMeshServices;
using Services3 = QVRTqmBaseMeshServices3;

// Closed surface of genus k: two copies of an n x n grid of unit squares without the k listed
// squares, glued along the outer border and the borders of the removed squares (both copies in
// z = 0; the bottom one reversed). Removed squares lie two squares away from the border and from
// each other. Each square's diagonal avoids joining two glued points, so no triangle or inner
// edge is shared by the two copies.
QVRTestMesh Pillow(int n, const std::vector<std::pair<int, int>>& holes) {
  QVRTestMesh m{"pillow of genus " + std::to_string(holes.size()), {}, {}};
  const std::set<std::pair<int, int>> removed(holes.begin(), holes.end());
  // True for points on the outer border and for the corners of a removed square. These get one
  // number shared by both copies, which is what joins the copies there.
  auto glued = [&](int i, int j) {
    if (i == 0 || j == 0 || i == n || j == n) return true;
    for (auto [hi, hj] : removed)
      if ((i == hi || i == hi + 1) && (j == hj || j == hj + 1)) return true;
    return false;
  };
  std::map<std::pair<int, int>, int> top, bottom;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      m.points.emplace_back(i, j, 0.0);
      // Point numbers count from 1, so the size after the insertion is the new point's number.
      top[{i, j}] = static_cast<int>(m.points.size());
    }
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      if (glued(i, j)) {
        bottom[{i, j}] = top[{i, j}];
      } else {
        // An inner point gets a second number at the same coordinates, which keeps the copies
        // topologically apart. For n = 4 without holes that is 25 + 9 = 34 points; with 64
        // triangles and 96 edges, 34 - 96 + 64 = 2, the value of a sphere.
        m.points.emplace_back(i, j, 0.0);
        bottom[{i, j}] = static_cast<int>(m.points.size());
      }
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (removed.count({i, j})) continue;
      const std::pair<int, int> a{i, j}, b{i + 1, j}, c{i + 1, j + 1}, d{i, j + 1};
      // If a and c are both glued, the diagonal a-c would be the same edge in both copies and
      // carry four triangles. For n = 4, square (3, 0) has a = (3, 0) and c = (4, 1) on the
      // border, so it is cut from b to d, whose end (3, 1) is an inner point.
      const bool acGlued = glued(a.first, a.second) && glued(c.first, c.second);
      for (auto* side : {&top, &bottom}) {
        auto& v = *side;
        const bool up = side == &top;
        std::array<int, 3> t1 = acGlued ? std::array<int, 3>{v[a], v[b], v[d]} : std::array<int, 3>{v[a], v[b], v[c]};
        std::array<int, 3> t2 = acGlued ? std::array<int, 3>{v[b], v[c], v[d]} : std::array<int, 3>{v[a], v[c], v[d]};
        // Swapping two corners turns the bottom copy over, so that each glued edge is run through
        // in opposite directions by its two triangles and the closed surface is consistently
        // oriented.
        if (!up) {
          std::swap(t1[1], t1[2]);
          std::swap(t2[1], t2[2]);
        }
        m.triangles.push_back(t1);
        m.triangles.push_back(t2);
      }
    }
  return m;
}

// Grid(n) without the listed squares (both of their triangles).
QVRTestMesh GridWithHoles(int n, const std::vector<std::pair<int, int>>& holes) {
  // Each pair is a first index, used for both directions, and a side length, not a column and a
  // row as in Pillow: {10, 20} removes squares 10 to 29 both ways. The points are copied
  // unchanged, so points inside a large hole remain without triangles.
  QVRTestMesh grid = QVRTestMeshes::Grid(n);
  QVRTestMesh m{"grid with holes", grid.points, {}};
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      bool removed = false;
      for (auto h : holes) removed = removed || (h.first <= i && i < h.first + h.second && h.first <= j && j < h.first + h.second);
      if (removed) continue;
      // Relies on Grid storing two consecutive triangles per square, row by row: square (i, j)
      // owns the zero-based entries 2(jn + i) and the one after.
      m.triangles.push_back(grid.triangles[2 * (j * n + i)]);
      m.triangles.push_back(grid.triangles[2 * (j * n + i) + 1]);
    }
  return m;
}

// The corners lie at distance 1 on the axes, so a corner's position is also its outward unit
// normal, which the sag test uses. Each face is equilateral with side sqrt(2) and area sqrt(3) /
// 2.
QVRTestMesh Octahedron() {
  return {"octahedron",
          {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
          {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}, {2, 1, 6}, {3, 2, 6}, {4, 3, 6}, {1, 4, 6}}};
}

// Releases its mesh at the end of the scope. Like other owners of a single reference it must not
// be copied.
struct PolyMesh {
  QVRIPolyMesh* mesh;
  explicit PolyMesh(const QVRTestMesh& m) : mesh(QVRTestMeshes::ToPolyMesh(m)) {}
  ~PolyMesh() { mesh->Release(); }
};

// Faces by area of the estimate, from the mesh's measured area and mean edge.
int FacesByArea(QVRIPolyMesh* mesh) {
  double area = 0.0, mean = 0.0, largest = 0.0;
  Services3::compute_area_of_polymesh(mesh, area);
  Services3::EstimateMeanEdgeOfPolyMesh(mesh, mean, largest);
  // The unrounded value is three sixteenths of the triangle count when the triangles are
  // equilateral: F of them with side m have area F sqrt(3) m^2 / 4, which gives 3F / 16. A mean of
  // 0 would divide by zero, so the mesh needs edges.
  return static_cast<int>(std::floor(std::sqrt(3.0) * area / (4.0 * mean * mean)));
}

// Builds a mesh for this one call and releases it on return. The start value -7 cannot be mistaken
// for a proposal.
int ProposedFaces(const QVRTestMesh& m, int maximum) {
  PolyMesh mesh(m);
  int faces = -7;
  Services::compute_default_value_for_nbfaces(mesh.mesh, maximum, faces);
  return faces;
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, EdgeLengthsOfPolygonsPolyMeshesAndBaseMeshBorders) {
  // Grid(2): twelve unit sides and four diagonals.
  const double mean = (12.0 + 4.0 * std::sqrt(2.0)) / 16.0;
  PolyMesh grid(QVRTestMeshes::Grid(2));
  double m = 0.0, largest = 0.0;
  Services3::EstimateMeanEdgeOfPolyMesh(grid.mesh, m, largest);
  EXPECT_NEAR(m, mean, 1e-12);
  EXPECT_NEAR(largest, std::sqrt(2.0), 1e-12);
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
  Services::EstimateMeanEdgeOfMesh(polygon, m);
  EXPECT_NEAR(m, mean, 1e-12);
  // Measuring a polygon must not add it to the session; the factory still owns it and removes it
  // below.
  EXPECT_FALSE(polygon->IsInSession());
  factory.Remove(polygon);

  // Points without triangles have no edges to average: both results are 0, while a missing mesh
  // gives -1 here. The polygon call further down reports 0 for null instead.
  PolyMesh points(QVRTestMesh{"points only", {{0, 0, 0}, {1, 0, 0}}, {}});
  Services3::EstimateMeanEdgeOfPolyMesh(points.mesh, m, largest);
  EXPECT_EQ(m, 0.0);
  EXPECT_EQ(largest, 0.0);
  Services3::EstimateMeanEdgeOfPolyMesh(nullptr, m, largest);
  EXPECT_EQ(m, -1.0);
  EXPECT_EQ(largest, -1.0);
  Services::EstimateMeanEdgeOfMesh(nullptr, m);
  EXPECT_EQ(m, 0.0);

  struct Case {
    QVRTestFaceMesh mesh;
    double mean, largest;
  };
  // Tripling x gives four border edges of length 3 and two of length 1, a mean of 14 / 6. The
  // inner edge of length 1 is left out; with it the mean would be 15 / 7. The cube's surface has
  // no border at all, hence 0.
  QVRTestFaceMesh stretched = QVRTestBaseMeshes::QuadGrid(2, 1);
  for (QVRMathPoint& p : stretched.points) p[0] *= 3.0;
  const Case cases[] = {{QVRTestBaseMeshes::QuadGrid(2, 2), 1.0, 1.0},
                        {stretched, (4 * 3.0 + 2 * 1.0) / 6.0, 3.0},
                        {QVRTestBaseMeshes::CubeSurface(), 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.mesh);
    Services3::EstimateMeanEdgeOfBaseMesh(mesh, m, largest);
    EXPECT_NEAR(m, c.mean, 1e-12);
    EXPECT_NEAR(largest, c.largest, 1e-12);
    mesh->Release();
  }
  Services3::EstimateMeanEdgeOfBaseMesh(nullptr, m, largest);
  EXPECT_EQ(m, -1.0);
  EXPECT_EQ(largest, -1.0);
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, AreaIsTheSumOfTheTriangles) {
  const QVRTestMesh rightTriangle{"legs 1 and 2", {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{1, 2, 3}}};
  struct Case {
    QVRTestMesh mesh;
    double area;
  };
  const Case cases[] = {{rightTriangle, 1.0}, {QVRTestMeshes::Grid(3), 9.0}, {Octahedron(), 8 * std::sqrt(3.0) / 2}};
  QVRGeoFactory factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    PolyMesh mesh(c.mesh);
    double area = -1.0;
    Services3::compute_area_of_polymesh(mesh.mesh, area);
    EXPECT_NEAR(area, c.area, 1e-12);
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    Services3::compute_area_of_polymesh(polygon, area);
    EXPECT_NEAR(area, c.area, 1e-12);
    factory.Remove(polygon);
  }
  double area = -1.0;
  // The call exists for meshes and for polygons, so a bare nullptr would be ambiguous; the casts
  // pick the overload.
  Services3::compute_area_of_polymesh(static_cast<QVRIPolyMesh*>(nullptr), area);
  EXPECT_EQ(area, 0.0);
  area = -1.0;
  Services3::compute_area_of_polymesh(static_cast<QVRFyrPolygon*>(nullptr), area);
  EXPECT_EQ(area, 0.0);
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, SagIsTheDeviationOfThePointNormalSurface) {
  // Flat grid, normals computed: the surface is the plane.
  PolyMesh flat(QVRTestMeshes::Grid(3));
  double sag = -1.0;
  EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.0, flat.mesh, sag), 0);
  EXPECT_NEAR(sag, 0.0, 1e-12);
  // A lower bound above every triangle's sag: none counts, the sag is the bound.
  EXPECT_EQ(Services::EstimateSagByPNT(0.5, 0.0, flat.mesh, sag), 0);
  EXPECT_EQ(sag, 0.5);

  // The octahedron's faces with radial normals: the patch's centre lies at 4/9 on each axis, a
  // deviation of sqrt(3) (4/9 - 1/3) from the flat triangle there; the sag is taken near it.
  PolyMesh octahedron(Octahedron());
  QVRIPolySurfaceVertexNormalLayer* layer = nullptr;
  ASSERT_EQ(octahedron.mesh->GetVertexNormalLayer(layer), 0);
  for (int v = 1; v <= 6; ++v) {
    QVRMathPoint p;
    octahedron.mesh->GetVertexPosition(v, p);
    // The position serves as the normal because each corner is one unit from the origin. The layer
    // is a reference of its own and is released once the normals are set.
    layer->SetNormal(v, p.AsVector());
  }
  layer->Release();
  // An upper bound of 0 means no upper limit here: the sag of about 0.19 is still counted. The
  // wide tolerance below allows for the sampling point lying near, not at, the patch's centre.
  EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.0, octahedron.mesh, sag), 0);
  EXPECT_NEAR(sag, std::sqrt(3.0) / 9.0, 2e-3);
  const double octahedronSag = sag;
  // An upper bound below it leaves nothing counted.
  EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.1, octahedron.mesh, sag), 0);
  EXPECT_EQ(sag, 0.0);
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, Octahedron());
  QVRIPolyMesh* view = nullptr;
  // The polygon's normals are set through a mesh view of it. The view and its layer are separate
  // references and must both be released before the factory removes the polygon.
  ASSERT_TRUE(polygon->GetPolyMesh(view, 0));
  ASSERT_EQ(view->GetVertexNormalLayer(layer), 0);
  for (int v = 1; v <= 6; ++v) {
    QVRMathPoint p;
    view->GetVertexPosition(v, p);
    layer->SetNormal(v, p.AsVector());
  }
  layer->Release();
  view->Release();
  EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.0, polygon, sag), 0);
  // Same shape and normals as the mesh above, so both overloads must agree almost exactly.
  EXPECT_NEAR(sag, octahedronSag, 1e-12);
  EXPECT_FALSE(polygon->IsInSession());
  factory.Remove(polygon);
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, SagFailsOnGapsAndMissingInput) {
  PolyMesh triangleGap(QVRTestMeshes::Grid(2));
  // Takes triangle 3 out of eight, so the remaining triangle numbers are no longer consecutive.
  triangleGap.mesh->RemoveTriangle(3, 0);
  // Vertex 1 is used by the last triangle only: removing it leaves a gap in the vertex numbers
  // and none in the triangle numbers.
  PolyMesh vertexGap(QVRTestMesh{"vertex gap", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{2, 3, 4}, {1, 2, 4}}});
  vertexGap.mesh->RemoveTriangle(2, 1);
  // Makes sure that the removal really deleted the vertex; otherwise the case would not test a gap
  // in the vertex numbers.
  ASSERT_FALSE(vertexGap.mesh->IsAVertex(1));
  for (QVRIPolyMesh* mesh : {triangleGap.mesh, vertexGap.mesh}) {
    double sag = -1.0;
    EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.0, mesh, sag), 1);
    EXPECT_EQ(sag, 0.0);
  }
  double sag = -1.0;
  PolyMesh flat(QVRTestMeshes::Grid(2));
  // Each bound is NaN in turn while the other is valid. The sag is preset again every time, so the
  // 0 below comes from the failing call itself.
  for (auto bounds : {std::make_pair(std::nan(""), 0.0), std::make_pair(0.0, std::nan(""))}) {
    sag = -1.0;
    EXPECT_EQ(Services::EstimateSagByPNT(bounds.first, bounds.second, flat.mesh, sag), 1);
    EXPECT_EQ(sag, 0.0);
  }
  EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.0, static_cast<QVRIPolyMesh*>(nullptr), sag), 1);
  EXPECT_EQ(Services::EstimateSagByPNT(0.0, 0.0, static_cast<QVRFyrPolygon*>(nullptr), sag), 1);
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, GenusAndHolesFollowTheEulerCharacteristic) {
  struct Case {
    QVRTestMesh mesh;
    int genus, holes;
  };
  // With V points, E edges and F triangles, V - E + F = 2 - 2g - b. Grid(3) has 16 - 33 + 18 = 1,
  // so one hole, its outer border. Pillow(5) with one square removed has 48 - 144 + 96 = 0, so
  // genus 1. With three squares removed from Pillow(8) it is 118 - 366 + 244 = -4, so genus 3.
  const Case cases[] = {
      {QVRTestMeshes::Tetrahedron(), 0, 0},
      {QVRTestMeshes::Grid(3), 0, 1},
      {QVRTestMeshes::Annulus(8), 0, 2},
      {Pillow(4, {}), 0, 0},
      {Pillow(5, {{2, 2}}), 1, 0},
      {Pillow(8, {{2, 2}, {5, 2}, {2, 5}}), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    PolyMesh mesh(c.mesh);
    int genus = -1, holes = -1;
    Services3::estimate_complexity_param(mesh.mesh, genus, holes);
    EXPECT_EQ(genus, c.genus);
    EXPECT_EQ(holes, c.holes);
  }
  int genus = -1, holes = -1;
  Services3::estimate_complexity_param(nullptr, genus, holes);
  EXPECT_EQ(genus, 0);
  EXPECT_EQ(holes, 0);
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, ComplexityCombinesGenusHolesAndPoints) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int points, mode;
    double complexity;
  };
  // In the names g is the genus, b the number of holes and P the number of points. Mode 1 limits a
  // closed surface to its points, min(3, 2) = 2, but lets points raise a surface with holes,
  // max(0, 2, 4) = 4. The other modes do the reverse: points raise the closed surface and are
  // ignored for the one with holes.
  const Case cases[] = {
      {"genus 3, mode 1: min(g, P)", Pillow(8, {{2, 2}, {5, 2}, {2, 5}}), 2, 1, 2},
      {"genus 3, other mode: max(g, P)", Pillow(8, {{2, 2}, {5, 2}, {2, 5}}), 5, 0, 5},
      {"genus 3, other mode, few points", Pillow(8, {{2, 2}, {5, 2}, {2, 5}}), 1, 2, 3},
      {"two holes, mode 1: max(g, b, P)", QVRTestMeshes::Annulus(8), 1, 1, 2},
      {"two holes, mode 1, more points", QVRTestMeshes::Annulus(8), 4, 1, 4},
      {"two holes, other mode: max(g, b)", QVRTestMeshes::Annulus(8), 4, 0, 2},
      {"genus 1, other mode", Pillow(5, {{2, 2}}), 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyMesh mesh(c.mesh);
    QVRListValQVRMathPoint points;
    // The expected complexities depend on how many points there are; their positions are
    // arbitrary.
    for (int k = 0; k < c.points; ++k) points.Append(QVRMathPoint(k, 0, 0));
    double complexity = -1.0;
    Services3::estimate_complexity_param(mesh.mesh, points, c.mode, complexity);
    EXPECT_EQ(complexity, c.complexity);
  }
  QVRListValQVRMathPoint points;
  double complexity = -1.0;
  Services3::estimate_complexity_param(nullptr, points, 1, complexity);
  EXPECT_EQ(complexity, 0.0);
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, FaceHeuristicGrowsWithComplexity) {
  struct Case {
    int complexity, maximum, base, faces;
  };
  // Both ends of each complexity step are listed, so a shifted limit shows up. Below 2 the answer
  // is 0 and from 30 on it is twice the base. The last two rows test the cap, where 166 is cut to
  // 150, and rounding down, where a base of 7 gives about 11.6 and returns 11.
  const Case cases[] = {
      {-3, 1000, 100, 0}, {1, 1000, 100, 0},  {2, 1000, 100, 110}, {3, 1000, 100, 110}, {4, 1000, 100, 125},
      {5, 1000, 100, 125}, {6, 1000, 100, 133}, {7, 1000, 100, 133}, {8, 1000, 100, 145}, {9, 1000, 100, 145},
      {10, 1000, 100, 155}, {11, 1000, 100, 155}, {12, 1000, 100, 166}, {19, 1000, 100, 166}, {20, 1000, 100, 176},
      {29, 1000, 100, 176}, {30, 1000, 100, 200}, {500, 1000, 100, 200}, {12, 150, 100, 150}, {12, 1000, 7, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("complexity " + std::to_string(c.complexity) + ", maximum " + std::to_string(c.maximum) +
                 ", base " + std::to_string(c.base));
    int faces = -1;
    Services3::heuristic_on_the_number_of_faces(c.complexity, c.maximum, c.base, faces);
    EXPECT_EQ(faces, c.faces);
  }
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, ProposedFacesFollowAreaLoopsAndGenus) {
  const int maximum = 100000;
  // A disc: one functional loop times the faces by area, within [120, 12000].
  const QVRTestMesh disc = QVRTestMeshes::Grid(40);
  int byArea = 0;
  {
    PolyMesh mesh(disc);
    byArea = FacesByArea(mesh.mesh);
  }
  // Guards the next comparison: with about 537 faces by area the disc lies above the floor, so
  // equality cannot come from the limit.
  EXPECT_GT(byArea, 120);
  EXPECT_EQ(ProposedFaces(disc, maximum), byArea);
  // A small hole (a diagonal under a tenth of the border's) is not a functional loop; a large one is.
  const QVRTestMesh smallHole = GridWithHoles(40, {{19, 1}});
  const QVRTestMesh largeHole = GridWithHoles(40, {{10, 20}});
  PolyMesh small(smallHole), large(largeHole);
  EXPECT_EQ(ProposedFaces(smallHole, maximum), FacesByArea(small.mesh));
  EXPECT_EQ(ProposedFaces(largeHole, maximum), 2 * FacesByArea(large.mesh));
  // Closed: genus 0 gets the floor 120, genus 1 and 3 their genus times the faces by area.
  const QVRTestMesh sphere = Pillow(12, {});
  // The grid is large enough for the faces by area to exceed the floor: 601 for the torus, and 599
  // for genus 3, where the proposal is 3 x 599 = 1797.
  const QVRTestMesh torus = Pillow(30, {{14, 14}});
  const QVRTestMesh genus3 = Pillow(30, {{5, 5}, {20, 5}, {5, 20}});
  PolyMesh torusMesh(torus), genus3Mesh(genus3);
  EXPECT_EQ(ProposedFaces(sphere, maximum), 120);
  EXPECT_EQ(ProposedFaces(torus, maximum), FacesByArea(torusMesh.mesh));
  EXPECT_EQ(ProposedFaces(genus3, maximum), 3 * FacesByArea(genus3Mesh.mesh));
}

TEST(QVRTqmBaseMeshServicesEstimatesTest, ProposedFacesStayWithinTheirBounds) {
  // Small meshes: the proposal is bounded by the larger of 16 and the triangle count.
  EXPECT_EQ(ProposedFaces(Octahedron(), 1000), 16);
  EXPECT_EQ(ProposedFaces(QVRTestMeshes::Grid(6), 1000), 72);
  // Never above the maximum, also when each component's share is raised to the floor 120.
  QVRTestMesh two = QVRTestMeshes::Grid(40);
  const QVRTestMesh other = QVRTestMeshes::Grid(40);
  const int offset = static_cast<int>(two.points.size());
  // The second grid is moved far away and its triangles are renumbered by the offset, so the two
  // share no point and form separate components. Two floors of 120 make 240, more than the maxima
  // 50 and 200, which forces the shares to be cut.
  for (const QVRMathPoint& p : other.points) two.points.push_back(p + QVRMathVector(100, 0, 0));
  for (auto t : other.triangles) two.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  for (int maximum : {50, 200, 700}) {
    SCOPED_TRACE("maximum " + std::to_string(maximum));
    const int faces = ProposedFaces(two, maximum);
    EXPECT_LE(faces, maximum);
    EXPECT_GT(faces, 0);
  }
  PolyMesh disc(QVRTestMeshes::Grid(40));
  EXPECT_EQ(ProposedFaces(QVRTestMeshes::Grid(40), 700), std::min(700, FacesByArea(disc.mesh)));
  int faces = -1;
  Services::compute_default_value_for_nbfaces(nullptr, 1000, faces);
  EXPECT_EQ(faces, 0);
  // A maximum of zero or less leaves no room for a face; the valid mesh shows that the 0 comes
  // from the maximum.
  for (int maximum : {0, -5}) {
    faces = -1;
    Services::compute_default_value_for_nbfaces(disc.mesh, maximum, faces);
    EXPECT_EQ(faces, 0);
  }
}

}  // namespace

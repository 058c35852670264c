#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"

#include "QVRDylMesh.h"
#include "QVRMeshValidity.h"
#include "QVRGeoFactory.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmMesh2QuadTestCase.h"

namespace {

using QVRTestBaseMeshes::CountFacesOfSize;

int BorderLoops(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge seeds;
  int largest = 0;
  QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, largest);
  return seeds.Size();
}

TEST(QVRTqmMesh2QuadImpHolesTest, OpenInputsKeepEveryBorder) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int faces;
    double threshold;
    int borders;
  } cases[] = {
      {"sheet", QVRTestSurfaces::Rectangle(16, 16, 2.0, 2.0), 80, 2.0, 1},
      {"annulus", QVRTestSurfaces::Annulus(48, 10, 1.0, 3.0), 200, 2.0, 2},
      {"annulus, every hole", QVRTestSurfaces::Annulus(48, 10, 1.0, 3.0), 200, 0.0, 2},
      {"tube", QVRTestSurfaces::Cylinder(32, 24, 1.0, 4.0), 200, 2.0, 2},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(c.mesh));
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op.SetSurfaceDensity(c.faces, 0);
    op.fill_small_Holes(c.threshold);
    QVRTestDebugCapture capture;
    ASSERT_EQ(op.Run(), 0) << capture.Text();
    EXPECT_EQ(op.NbHolesOfInput, c.borders);
    EXPECT_EQ(BorderLoops(op.BaseMesh), c.borders) << capture.Text();
  }
}

TEST(QVRTqmMesh2QuadImpHolesTest, RecoveryInputs) {
  QVRTqmTestPolyMeshRef sheet(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0)));
  QVRTqmTestPolyMeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0)));
  QVRGeoFactory factory;
  QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, sheet.mesh);
  QVRDylMesh* none = nullptr;
  EXPECT_EQ(op.FindHolesClosedByInstantMeshOper(&factory, sheet.mesh, none), 1);
  QVRDylMesh* empty = QVRDylCreateMesh();
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  EXPECT_EQ(op.FindHolesClosedByInstantMeshOper_2(&factory, sheet.mesh, empty), 1);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live - 1);
  // A closed poly mesh has no hole to reopen: the base mesh stays as it is.
  QVRDylMesh* grid = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(3, 3));
  QVRDylMesh* before = grid;
  for (double threshold : {2.0, 0.0}) {
    op.fill_small_Holes(threshold);
    EXPECT_EQ(op.FindHolesClosedByInstantMeshOper(&factory, sphere.mesh, grid), 0);
    EXPECT_EQ(grid, before);
    EXPECT_EQ(grid->GetNbFaces(), 9);
  }
  grid->Release();
}

TEST(QVRTqmMesh2QuadImpHolesTest, BorderSmoothingKeepsItsFirstVertex) {
  QVRDylMesh* grid = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(2, 2));
  QVRListPtrQVRDylVertex* vertices = nullptr;
  grid->GetVertices(vertices);
  // The outer border of the 2 x 2 grid, walked counter-clockwise from the origin.
  QVRListPtrQVRDylVertex border;
  for (int number : {1, 2, 3, 6, 9, 8, 7, 4}) border.Append((*vertices)[number]);
  const QVRMathPoint first = border[1]->GetPoint();
  const QVRMathPoint corner = border[3]->GetPoint();
  QVRTqmMesh2QuadImp::smooth_vertices_before_fill_hole(3, border);
  EXPECT_EQ(border[1]->GetPoint().DistanceTo(first), 0.0);
  // A corner of the square is pulled inside.
  EXPECT_GT(border[3]->GetPoint().DistanceTo(corner), 0.1);
  EXPECT_LT(border[3]->GetPoint()[0], 2.0);
  QVRListPtrQVRDylVertex three;
  for (int number : {1, 2, 3}) three.Append((*vertices)[number]);
  const QVRMathPoint middle = three[2]->GetPoint();
  QVRTqmMesh2QuadImp::smooth_vertices_before_fill_hole(5, three);
  EXPECT_EQ(three[2]->GetPoint().DistanceTo(middle), 0.0);
  grid->Release();
}

}  // namespace

namespace {

int InnerVerticesOfValence(QVRDylMesh* mesh, int valence) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  int count = 0;
  for (QVRDylVertex* v : vertices->Vector()) count += v->IsInner() && v->GetNbEdges() == valence;
  return count;
}

TEST(QVRTqmMesh2QuadImpRepairTest, ClosedInputsGiveClosedMeshesWithoutValenceTwo) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int faces;
    int level;
  } cases[] = {
      {"torus", QVRTestSurfaces::Torus(90, 30, 3.0, 1.0), 1200, 1},
      {"torus, older repairs", QVRTestSurfaces::Torus(90, 30, 3.0, 1.0), 1200, 0},
      {"box", QVRTestSurfaces::Box(12, 2.0), 600, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(c.mesh));
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op.SetSurfaceDensity(c.faces, 0);
    op.SetParameters(true, false, true, 2);
    op.SetLevelOfReconstruction(c.level + 1);
    QVRTestDebugCapture capture;
    ASSERT_EQ(op.Run(), 0) << capture.Text();
    EXPECT_NE(op.BaseMesh->IsClosed(), 0);
    EXPECT_EQ(InnerVerticesOfValence(op.BaseMesh, 2), 0);
    EXPECT_EQ(op.BaseMesh->Check(), QVRDylDiag_OK);
    EXPECT_FALSE(op.HolesMismatch);
    EXPECT_NEAR(op.BaseMesh->GetNbFaces(), c.faces, 0.1 * c.faces);
    EXPECT_EQ(CountFacesOfSize(op.BaseMesh, 4), op.BaseMesh->GetNbFaces());
  }
}

TEST(QVRTqmMesh2QuadImpRepairTest, NullMeshAndNoHoleToMatch) {
  QVRTqmTestPolyMeshRef sheet(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0)));
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, sheet.mesh);
  QVRDylMesh* none = nullptr;
  op.CheckAndRepairBaseMesh(none);
  op.old_check_repair_BaseMesh(none);
  op.CheckAndRepairBaseMeshLight(none, 1);
  op.remove_big_valences(none);
  EXPECT_EQ(none, nullptr);
  // Without input holes recorded, no base-mesh hole is new.
  QVRDylMesh* grid = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::Annulus());
  QVRListPtrQVRDylEdge seeds;
  op.FindNewHolesOnBaseMesh(grid, seeds);
  EXPECT_EQ(seeds.Size(), 0);
  grid->Release();
}

}  // namespace

namespace {

struct GridFixture {
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(4, 4));
  QVRListPtrQVRDylVertex* vertices = nullptr;
  GridFixture() { mesh->GetVertices(vertices); }
  ~GridFixture() { mesh->Release(); }
  // Point (i, j) of the grid.
  QVRDylVertex* At(int i, int j) { return (*vertices)[j * 5 + i + 1]; }
};

TEST(QVRTqmMesh2QuadImpUntangleTest, LaplacianStepKeepsTheFixedVertices) {
  struct Case {
    int passes;
    double z;  // of the raised middle point after the passes
  } cases[] = {{0, 1.0}, {-1, 1.0}, {1, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    GridFixture grid;
    grid.At(2, 2)->SetPoint(QVRMathPoint(2, 2, 1));
    // Everything but the middle point is fixed.
    QVRListPtrQVRDylVertex fixed;
    for (QVRDylVertex* v : grid.vertices->Vector())
      if (v != grid.At(2, 2)) fixed.Append(v);
    QVRTqmMesh2QuadImp::RunLaplacianSmoothingStep(grid.mesh, c.passes, fixed);
    EXPECT_DOUBLE_EQ(grid.At(2, 2)->GetPoint()[2], c.z);
    EXPECT_EQ(grid.At(2, 1)->GetPoint().DistanceTo(QVRMathPoint(2, 1, 0)), 0.0);
  }
  // Without fixed vertices the border moves too, and the updates are simultaneous: a flat grid
  // stays flat.
  GridFixture grid;
  QVRListPtrQVRDylVertex none;
  QVRTqmMesh2QuadImp::RunLaplacianSmoothingStep(grid.mesh, 2, none);
  EXPECT_NE(grid.At(0, 0)->GetPoint().DistanceTo(QVRMathPoint(0, 0, 0)), 0.0);
  for (QVRDylVertex* v : grid.vertices->Vector()) EXPECT_EQ(v->GetPoint()[2], 0.0);
}

TEST(QVRTqmMesh2QuadImpUntangleTest, RingsAroundSeedVertices) {
  GridFixture grid;
  QVRListPtrQVRDylVertex seeds, vertices;
  seeds.Append(grid.At(2, 2));
  QVRListPtrQVRDylFace faces;
  struct Case {
    int n;
    int faces;
    int vertices;
  } cases[] = {{-1, 0, 1}, {0, 4, 9}, {1, 16, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    QVRTqmMesh2QuadImp::GetNRingOfListOfVertices(c.n, grid.mesh, seeds, vertices, faces);
    EXPECT_EQ(faces.Size(), c.faces);
    EXPECT_EQ(vertices.Size(), c.vertices);
  }
}

TEST(QVRTqmMesh2QuadImpUntangleTest, MeshWithoutIntersectionIsLeftAlone) {
  GridFixture grid;
  grid.At(2, 2)->SetPoint(QVRMathPoint(2, 2, 0.5));
  QVRGeoFactory factory;
  QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, nullptr);
  QVRDylMesh* mesh = grid.mesh;
  op.RemoveSelfIntersectionOfBaseMesh(&factory, 1, mesh);
  EXPECT_EQ(mesh, grid.mesh);
  EXPECT_EQ(grid.At(2, 2)->GetPoint()[2], 0.5);
  EXPECT_EQ(mesh->GetNbFaces(), 16);
  QVRDylMesh* none = nullptr;
  op.RemoveSelfIntersectionOfBaseMesh(&factory, 1, none);
  op.RemoveSelfIntersectionOfBaseMesh(nullptr, 1, mesh);
  EXPECT_EQ(mesh->GetNbFaces(), 16);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

namespace {

TEST(QVRTqmMesh2QuadImpBordersTest, BorderFacesVerticesAndExpansion) {
  // A 4 x 4 grid without its central 2 x 2 quads: every one of the 12 quads touches a border.
  QVRDylMesh* annulus = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::Annulus());
  QVRListPtrQVRDylFace faces;
  QVRMapOfPtrToInt* map = nullptr;
  EXPECT_EQ(QVRTqmMesh2QuadImp::compute_border_faces(annulus, faces, map), 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(faces.Size(), 12);
  EXPECT_EQ(map->Size(), 12);
  delete map;
  QVRListPtrQVRDylVertex vertices;
  QVRTqmMesh2QuadImp::get_all_border_vertices(annulus, vertices, map);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(vertices.Size(), 16 + 8);
  delete map;
  QVRListPtrQVRDylFace* all = nullptr;
  annulus->GetFaces(all);
  QVRTqmMesh2QuadImp::expand_method_on_basemesh(annulus, (*all)[1], faces);
  EXPECT_EQ(faces.Size(), 12);
  EXPECT_EQ(faces[1], (*all)[1]);
  QVRTqmMesh2QuadImp::expand_method_on_basemesh(annulus, nullptr, faces);
  EXPECT_EQ(faces.Size(), 0);
  annulus->Release();
  // A closed mesh has no border: no map.
  QVRDylMesh* cube = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::CubeSurface());
  EXPECT_EQ(QVRTqmMesh2QuadImp::compute_border_faces(cube, faces, map), 0);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(faces.Size(), 0);
  QVRTqmMesh2QuadImp::get_all_border_vertices(cube, vertices, map);
  EXPECT_EQ(map, nullptr);
  cube->Release();
  EXPECT_EQ(QVRTqmMesh2QuadImp::compute_border_faces(nullptr, faces, map), 1);
}

}  // namespace

namespace {

// A flat disc: a fan of `sectors` triangles round the centre (point 1), circle points 2 ..
// sectors + 1 of radius 1, then two rings of quads out to radius 3. With `split`, the two fan
// triangles on circle point 3 become two quads on a point of valence two (the last point) that
// lies halfway to point 3; the first of them is listed first and starts at that point, so it is
// the centre's first neighbour.
QVRTestFaceMesh Disc(int sectors, bool split) {
  QVRTestFaceMesh disc;
  disc.name = "disc";
  disc.points.push_back(QVRMathPoint(0.0, 0.0, 0.0));
  for (int ring = 1; ring <= 3; ++ring)
    for (int k = 0; k < sectors; ++k) {
      const double angle = 2.0 * M_PI * k / sectors;
      disc.points.push_back(QVRMathPoint(ring * std::cos(angle), ring * std::sin(angle), 0.0));
    }
  auto at = [sectors](int ring, int k) { return 2 + (ring - 1) * sectors + (k % sectors); };
  if (split) {
    disc.points.push_back(disc.points[at(1, 1) - 1] * 0.5);
    const int middle = static_cast<int>(disc.points.size());
    disc.faces.push_back({middle, 1, at(1, 0), at(1, 1)});
    disc.faces.push_back({1, middle, at(1, 1), at(1, 2)});
  }
  for (int k = split ? 2 : 0; k < sectors; ++k) disc.faces.push_back({1, at(1, k), at(1, k + 1)});
  for (int ring = 1; ring < 3; ++ring)
    for (int k = 0; k < sectors; ++k)
      disc.faces.push_back({at(ring, k), at(ring + 1, k), at(ring + 1, k + 1), at(ring, k + 1)});
  return disc;
}

TEST(QVRTqmMesh2QuadImpRepairTest, HighValenceCutsNeverLeaveAHole) {
  struct Case {
    const char* name;
    bool split;
    bool kept;  // the cut cannot be refilled and is undone
  } cases[] = {{"refilled", false, false}, {"first neighbour goes with the cut", true, true}};
  QVRTqmTestPolyMeshRef sheet(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, sheet.mesh);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(Disc(10, c.split));
    const int faces = mesh->GetNbFaces();
    const int vertices = mesh->GetNbVertices();
    QVRTestDebugCapture capture;
    op.remove_big_valences(mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(BorderLoops(mesh), 1) << capture.Text();
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    if (c.kept) {
      EXPECT_EQ(mesh->GetNbFaces(), faces);
      EXPECT_EQ(mesh->GetNbVertices(), vertices);
      EXPECT_EQ(InnerVerticesOfValence(mesh, 10), 1);
    } else {
      EXPECT_EQ(InnerVerticesOfValence(mesh, 10), 0);
    }
    mesh->Release();
  }
}

}  // namespace

namespace {

// The holes of the working mesh as the operator records them before remeshing: each closed by
// repeating its first vertex. Returns their number.
int RecordInputHoles(QVRTqmMesh2QuadImp& op, QVRIPolyMesh* mesh) {
  QVRPolyGetHolesOper finder(mesh);
  finder.Run();
  op.NbHolesOfInput = finder.GetNbHoles();
  for (int h = 1; h <= finder.GetNbHoles(); ++h) {
    QVRRawCollint hole = finder.GetHole(h);
    hole.Append(hole[1]);
    op.HolesOfInput.push_back(hole);
  }
  return op.NbHolesOfInput;
}

// Distance of a point of z = 0 to the border of the square of centre (4, 4) and half side r.
double ToCentredSquare(const QVRMathPoint& p, double r) {
  const double x = std::fabs(p[0] - 4.0), y = std::fabs(p[1] - 4.0);
  return x <= r && y <= r ? std::min(r - x, r - y) : std::hypot(std::max(x - r, 0.0), std::max(y - r, 0.0));
}

// A remesher result of [0, 8]^2 in unit quads with planted faults: a vertex of valence two across
// quad (1, 1), a fold at point (6, 6) pulled over its neighbour (7, 6) and out of the plane, the
// hole [3, 5]^2 either covered by its four quads or open, the side x = 8 pushed out to x = 8.3 or
// not.
void PlantedResult(bool covered, bool shifted, QVRRemeshFaceMatrix& faces, QVRRemeshVertexMatrix& vertices) {
  std::vector<QVRMathPoint> points;
  for (int j = 0; j <= 8; ++j)
    for (int i = 0; i <= 8; ++i) points.emplace_back(i == 8 && shifted ? 8.3 : i, j, 0.0);
  points[6 * 9 + 6] = QVRMathPoint(7.4, 6.2, 0.3);
  points.emplace_back(1.5, 1.5, 0.0);
  const uint32_t middle = static_cast<uint32_t>(points.size() - 1);
  auto at = [](int i, int j) { return static_cast<uint32_t>(j * 9 + i); };
  std::vector<std::vector<uint32_t>> columns;
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      if ((i == 1 && j == 1) || (!covered && i >= 3 && i < 5 && j >= 3 && j < 5)) continue;
      columns.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  columns.push_back({at(1, 1), at(2, 1), at(2, 2), middle});
  columns.push_back({at(1, 1), middle, at(2, 2), at(1, 2)});
  vertices = QVRRemeshVertexMatrix(3, static_cast<long>(points.size()));
  for (size_t c = 0; c < points.size(); ++c)
    for (int r = 0; r < 3; ++r) vertices(r, static_cast<long>(c)) = static_cast<float>(points[c][r]);
  faces = QVRRemeshFaceMatrix(4, static_cast<long>(columns.size()));
  for (size_t c = 0; c < columns.size(); ++c)
    for (int r = 0; r < 4; ++r) faces(r, static_cast<long>(c)) = columns[c][r];
}

TEST(QVRTqmMesh2QuadImpRepairTest, PlantedFaultsComeOutRepairedWithTheInputBorders) {
  // The border matching runs before the covered hole is opened again (it needs as many holes as
  // the input), so the border positions are checked when no hole is covered.
  struct Case {
    const char* name;
    bool covered;
    bool shifted;
  } cases[] = {{"covered hole", true, false}, {"shifted side", false, true}, {"both", true, true}};
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::SquareWithHole(8, 3, 2)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op.SetLevelOfReconstruction(2);
    op._working_polymesh = input.mesh;
    ASSERT_EQ(RecordInputHoles(op, input.mesh), 2);
    QVRRemeshFaceMatrix faces;
    QVRRemeshVertexMatrix vertices;
    PlantedResult(c.covered, c.shifted, faces, vertices);
    QVRDylMesh* mesh = nullptr;
    QVRTestDebugCapture capture;
    const long code = op.matricesToMesh(faces, vertices, mesh);
    op._working_polymesh = nullptr;
    ASSERT_EQ(code, 0) << capture.Text();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
    EXPECT_EQ(InnerVerticesOfValence(mesh, 2), 0);
    int pairs = -1;
    QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(&factory, mesh, pairs);
    EXPECT_EQ(pairs, 0);
    EXPECT_EQ(BorderLoops(mesh), 2) << capture.Text();
    if (!c.covered) {
      QVRListPtrQVRDylEdge* edges = nullptr;
      mesh->GetEdges(edges);
      for (QVRDylEdge* edge : edges->Vector()) {
        if (edge->GetFirstFace() && edge->GetSecondFace()) continue;
        for (QVRDylVertex* end : {edge->GetStartVertex(nullptr), edge->GetEndVertex(nullptr)}) {
          const QVRMathPoint p = end->GetPoint();
          EXPECT_LT(std::min(ToCentredSquare(p, 1.0), ToCentredSquare(p, 4.0)), 1e-5) << p[0] << " " << p[1];
        }
      }
    }
    mesh->Release();
  }
}

}  // namespace

namespace {

// [0, side]^2 in cells of 0.5 with the hole [1.5, 2.5]^2: an outer border and an inner one.
QVRTestMesh HalfCellSquare(double side) {
  QVRTestMesh square = QVRTestSurfaces::SquareWithHole(static_cast<int>(side * 2), 3, 2);
  for (QVRMathPoint& p : square.points) p *= 0.5;
  return square;
}

// Faces of five sides only: their triangulation has no triangle to project on.
QVRTestFaceMesh Pentagons() {
  QVRTestFaceMesh mesh;
  mesh.name = "pentagons";
  for (const auto& xy : std::vector<std::pair<double, double>>{
           {0, 0}, {2, 0}, {4, 0}, {4, 2}, {2, 2.5}, {0, 2}, {4, 4}, {0, 4}, {2, 1.5}})
    mesh.points.push_back(QVRMathPoint(xy.first, xy.second, 0.0));
  mesh.faces = {{1, 2, 9, 5, 6}, {2, 3, 4, 5, 9}, {6, 5, 4, 7, 8}};
  return mesh;
}

TEST(QVRTqmMesh2QuadImpRepairTest, ReopeningCutsOnlyTheFacesOverTheInputHoles) {
  struct Case {
    const char* name;
    QVRTestFaceMesh base;
    double inputSide;
    bool withFactory;
    int faces;    // after the reopening
    int borders;  // after the reopening
  } cases[] = {
      // The four quads over [1, 3]^2 are a quarter of the faces the hole sides hit.
      {"covered hole reopened", QVRTestBaseMeshes::QuadGrid(4, 4), 4.0, true, 12, 2},
      // Four faces of 48 lie off the first row around the border: not more than 10 %.
      {"hits mostly along the border", QVRTestBaseMeshes::QuadGrid(12, 12), 12.0, true, 144, 1},
      // The input's outer sides cross the mesh inside: the cut would make a hole of its own and is
      // undone.
      {"mesh larger than the input", QVRTestBaseMeshes::QuadGrid(6, 6), 4.5, true, 36, 1},
      {"no factory", QVRTestBaseMeshes::QuadGrid(4, 4), 4.0, false, 16, 1},
      {"no triangle to project on", Pentagons(), 4.0, true, 3, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(HalfCellSquare(c.inputSide)));
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(c.withFactory ? &factory : nullptr, nullptr, nullptr, input.mesh);
    op._working_polymesh = input.mesh;
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.base);
    QVRTestDebugCapture capture;
    op.ReopenCoveredHoles(mesh);
    op._working_polymesh = nullptr;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNbFaces(), c.faces) << capture.Text();
    EXPECT_EQ(BorderLoops(mesh), c.borders);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    // The triangulation and its poly-mesh view are given back on every road.
    EXPECT_EQ(factory.GetLiveCount(), 0);
    mesh->Release();
  }
}

TEST(QVRTqmMesh2QuadImpRepairTest, ReopeningNeedsFewerHolesThanTheInput) {
  QVRGeoFactory factory;
  struct Case {
    const char* name;
    QVRTestMesh input;
    QVRTestFaceMesh base;
  } cases[] = {
      {"closed input", QVRTestSurfaces::Sphere(8, 6, 1.0), QVRTestBaseMeshes::QuadGrid(4, 4)},
      {"as many holes", HalfCellSquare(4.0), QVRTestBaseMeshes::Annulus()},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(c.input));
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op._working_polymesh = input.mesh;
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.base);
    const int faces = mesh->GetNbFaces();
    int holes = -1;
    QVRListPtrQVRDylFace crossed;
    EXPECT_EQ(op.FacesOverInputHoles(mesh, holes, crossed).Size(), 0);
    EXPECT_EQ(crossed.Size(), 0);
    op.ReopenCoveredHoles(mesh);
    op._working_polymesh = nullptr;
    EXPECT_EQ(mesh->GetNbFaces(), faces);
    EXPECT_EQ(factory.GetLiveCount(), 0);
    mesh->Release();
  }
}

TEST(QVRTqmMesh2QuadImpRepairTest, FullPipelineReopensTheCoveredHoleUnlessHoleChecksAreOff) {
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(HalfCellSquare(4.0)));
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op._working_polymesh = input.mesh;
    op.DisableHoleCheckFlag = disabled;
    ASSERT_EQ(RecordInputHoles(op, input.mesh), 2);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(4, 4));
    QVRTestDebugCapture capture;
    op.CheckAndRepairBaseMesh(mesh);
    op._working_polymesh = nullptr;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(BorderLoops(mesh), disabled ? 1 : 2) << capture.Text();
    EXPECT_EQ(mesh->GetNbFaces(), disabled ? 16 : 12);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    // The mismatch seen before the reopening stays recorded.
    EXPECT_EQ(op.HolesMismatch, !disabled);
    EXPECT_EQ(factory.GetLiveCount(), 0);
    mesh->Release();
  }
}

TEST(QVRTqmMesh2QuadImpRepairTest, HoleCrossedByTheCoveringQuadsIsReopenedBeforeTheBordersAreMatched) {
  // The input hole [3.5, 4.5]^2 lies inside the four quads over [3, 5]^2, in cells of 0.5.
  QVRTestMesh square = QVRTestSurfaces::SquareWithHole(16, 7, 2);
  for (QVRMathPoint& p : square.points) p *= 0.5;
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(square));
  for (bool shifted : {false, true}) {
    SCOPED_TRACE(shifted);
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op.SetLevelOfReconstruction(2);
    op._working_polymesh = input.mesh;
    ASSERT_EQ(RecordInputHoles(op, input.mesh), 2);
    QVRRemeshFaceMatrix faces;
    QVRRemeshVertexMatrix vertices;
    PlantedResult(true, shifted, faces, vertices);
    QVRDylMesh* mesh = nullptr;
    QVRTestDebugCapture capture;
    const long code = op.matricesToMesh(faces, vertices, mesh);
    op._working_polymesh = nullptr;
    ASSERT_EQ(code, 0) << capture.Text();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    EXPECT_EQ(BorderLoops(mesh), 2) << capture.Text();
    QVRListPtrQVRDylEdge* edges = nullptr;
    mesh->GetEdges(edges);
    for (QVRDylEdge* edge : edges->Vector()) {
      if (edge->GetFirstFace() && edge->GetSecondFace()) continue;
      for (QVRDylVertex* end : {edge->GetStartVertex(nullptr), edge->GetEndVertex(nullptr)}) {
        // The outer border is matched (it is no longer rounded by the smoothing); the reopened
        // hole is the quads' and lies within their half side of the input's.
        const QVRMathPoint p = end->GetPoint();
        if (std::max(std::fabs(p[0] - 4.0), std::fabs(p[1] - 4.0)) > 2.0)
          EXPECT_LT(ToCentredSquare(p, 4.0), 1e-5) << p[0] << " " << p[1];
        else
          EXPECT_LE(ToCentredSquare(p, 0.5), 0.5 + 1e-5) << p[0] << " " << p[1];
      }
    }
    mesh->Release();
  }
}

}  // namespace

namespace {

// A spike through a box is cut out and refilled; only the refill and the ring around it move, onto
// the box, and the box's corners and faces away from the spike stay where they were.
TEST(QVRTqmMesh2QuadImpUntangleTest, ASpikeIsRemadeWithoutMovingTheRestOfTheBox) {
  const QVRTestMesh box = QVRTestSurfaces::Box(6, 2.0);
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(box));
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(box);
  ASSERT_NE(mesh, nullptr);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  ASSERT_GT(mesh->GetVertices(vertices), 0);
  std::vector<std::pair<QVRDylVertex*, QVRMathPoint>> before;
  QVRDylVertex* spike = nullptr;
  for (QVRDylVertex* v : vertices->Vector()) {
    before.emplace_back(v, v->GetPoint());
    if (v->GetPoint().DistanceTo(QVRMathPoint(1, 1, 2)) < 1e-9) spike = v;
  }
  ASSERT_NE(spike, nullptr);
  // Through the bottom of the box.
  spike->SetPoint(QVRMathPoint(1.0, 1.0, -0.6));
  QVRGeoFactory factory;
  int tangled = 0, untangled = 0;
  QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(&factory, mesh, tangled);
  ASSERT_GT(tangled, 0);
  QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
  op._working_polymesh = input.mesh;
  op.RemoveSelfIntersectionOfBaseMesh(&factory, 1, mesh);
  QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(&factory, mesh, untangled);
  EXPECT_LE(2 * untangled, tangled);
  for (const auto& [v, p] : before) {
    if (v == spike || v->IsRemoved()) continue;
    const bool corner = std::abs(std::abs(p.x() - 1.0) - 1.0) < 1e-9 && std::abs(std::abs(p.y() - 1.0) - 1.0) < 1e-9 &&
                        std::abs(std::abs(p.z() - 1.0) - 1.0) < 1e-9;
    // The refills sit at the top around the spike and at the bottom where it went through.
    if (corner || (p.DistanceTo(QVRMathPoint(1, 1, 2)) > 1.8 && p.DistanceTo(QVRMathPoint(1, 1, 0)) > 1.8)) {
      EXPECT_LT(v->GetPoint().DistanceTo(p), 1e-12) << p.x() << " " << p.y() << " " << p.z();
    }
  }
  mesh->Release();
}

}  // namespace

namespace {

// A base mesh that covers the working mesh's holes: whatever either variant reopens, the result
// handed back has no pinched vertex, non-manifold edge or repeated corner, and its borders are the
// input's or the ones it had (a recovery that does not bring them closer is undone).
TEST(QVRTqmMesh2QuadImpHolesTest, RecoveryNeverPinchesOrAddsHoles) {
  struct Case {
    const char* name;
    int n, start, hole, grid;
    double threshold;
  };
  const Case cases[] = {
      {"fine grid, variant 1", 12, 4, 3, 24, 2.0},
      {"fine grid, variant 2", 12, 4, 3, 24, 0.0},
      {"coarse grid, variant 1", 12, 5, 2, 6, 2.0},
      {"coarse grid, variant 2", 12, 5, 2, 6, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::SquareWithHole(c.n, c.start, c.hole)));
    QVRTestFaceMesh cover = QVRTestBaseMeshes::QuadGrid(c.grid, c.grid);
    for (QVRMathPoint& p : cover.points) p = QVRMathPoint(p.x() * c.n / c.grid, p.y() * c.n / c.grid, 0.0);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(cover);
    QVRGeoFactory factory;
    QVRTqmMesh2QuadImp op(&factory, nullptr, nullptr, input.mesh);
    op._working_polymesh = input.mesh;
    op.fill_small_Holes(c.threshold);
    const int before = QVRMeshValidity(mesh).GetNbBorderLoops();
    EXPECT_EQ(op.FindHolesClosedByInstantMeshOper(&factory, input.mesh, mesh), 0);
    ASSERT_NE(mesh, nullptr);
    const QVRMeshValidity after(mesh);
    EXPECT_EQ(after.GetNbPinchedVertices() + after.GetNbNonManifoldEdges() + after.GetNbRepeatedCornerFaces(), 0)
        << after.Summary();
    EXPECT_TRUE(after.GetNbBorderLoops() == 2 || after.GetNbBorderLoops() == before) << after.Summary();
    mesh->Release();
  }
}

}  // namespace

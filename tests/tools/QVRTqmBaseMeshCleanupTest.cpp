// The local clean-up of a base mesh towards regular valences over the polygon it stands for: a quad
// grid with one edge rotated the wrong way comes back to the grid, its border vertices in place
// (bent over a cylinder, also when it then measures as far from the input as allowed, within the
// rounding of the clean-up's points); so does a grid with two of its quads cut into two triangles
// and a quad between them.

#include "qvrtqm_base_mesh_cleanup.h"
#include "qvrtqm_border_convert.h"

#include "open_mesh_polygons.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"
#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4;  // quads a side of the grid

int Point(int i, int j) { return i + (kSide + 1) * j; }

// Radius of the cylinder the square is bent over (0: flat): x runs round it, y along its axis.
using Bend = double;

// The point (x, y) of the square, bent over a cylinder of radius `bend`.
std::array<double, 3> Bent(double x, double y, Bend bend) {
  if (bend <= 0.0) return {x, y, 0.0};
  return {bend * std::sin(x / bend), y, bend * (1.0 - std::cos(x / bend))};
}

// The square as a polygon of two triangles per half unit square, bent over a cylinder.
QVRFyrPolygon* BentSquare(QVRGeoFactory& factory, Bend bend) {
  OpenMeshes::Mesh mesh;
  const int n = 2 * kSide;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const auto p = Bent(0.5 * i, 0.5 * j, bend);
      mesh.points.push_back({p[0], p[1], p[2]});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = i + (n + 1) * j, b = a + 1, c = a + n + 2, d = a + n + 1;
      mesh.triangles.push_back({a, b, c});
      mesh.triangles.push_back({a, c, d});
    }
  return OpenMeshes::ToPolygon(factory, mesh);
}

// The unit quad grid over the square (bent as the polygon), with the edge between the quads of
// corners (i, j) and (i + 1, j) rotated one step when `rotated`: its ends lose an edge, the far
// corners of the two quads gain one.
QVRRefHolder<QVRDylMesh> GridWithRotatedEdge(int i, int j, Bend bend = 0.0, bool rotated = true) {
  QVRObjFile obj;
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x) {
      const auto p = Bent(x, y, bend);
      obj.xyz.insert(obj.xyz.end(), p.begin(), p.end());
    }
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (rotated && y == j && (x == i || x == i + 1)) continue;
      obj.faces.push_back({Point(x, y), Point(x + 1, y), Point(x + 1, y + 1), Point(x, y + 1)});
    }
  if (rotated) {
    obj.faces.push_back({Point(i, j), Point(i + 1, j), Point(i + 2, j), Point(i + 2, j + 1)});
    obj.faces.push_back({Point(i + 2, j + 1), Point(i + 1, j + 1), Point(i, j + 1), Point(i, j)});
  }
  std::string error;
  auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "grid", error));
  EXPECT_TRUE(mesh) << error;
  return mesh;
}

// The positions of the border vertices, sorted.
std::vector<std::array<double, 3>> BorderPoints(QVRDylMesh* mesh) {
  std::vector<std::array<double, 3>> points;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector())
    if (v && v->IsOnBorder()) points.push_back({v->GetPoint().x(), v->GetPoint().y(), v->GetPoint().z()});
  std::sort(points.begin(), points.end());
  return points;
}

struct RotatedEdge {
  const char* name;
  int i, j;  // the quads of corners (i, j) and (i + 1, j)
  int irregularInner;  // inner vertices not of valence 4 with the edge rotated
};

void PrintTo(const RotatedEdge& c, std::ostream* out) { *out << c.name; }

class QVRTqmBaseMeshCleanupTest : public testing::TestWithParam<RotatedEdge> {};

// The rotation costs four of valence deviation (inside: two vertices of three edges, two of five;
// from the border: a border vertex of two edges and one of four on the straight side, each held
// to three, an inner vertex of three and one of five); one cut takes it back.
TEST_P(QVRTqmBaseMeshCleanupTest, TurnsARotatedEdgeBack) {
  QVRGeoFactory factory;
  QVRTestDebugCapture quiet;
  QVRFyrPolygon* polygon = BentSquare(factory, 0.0);
  QVRRefHolder<QVRDylMesh> mesh = GridWithRotatedEdge(GetParam().i, GetParam().j);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(QVRMeshValidity(mesh.Get()).GetNbIrregularInnerVertices(), GetParam().irregularInner);
  const auto border = BorderPoints(mesh.Get());
  const QVRMeshValidity before(mesh.Get());
  QVRDylMesh* given = mesh.Get();
  const std::string line = CleanUpBaseMesh(polygon, mesh);
  EXPECT_EQ(line.rfind("clean-up: valence deviation 4 -> 0, faces 16 -> 16", 0), 0u) << line;
  EXPECT_NE(mesh.Get(), given);
  EXPECT_EQ(QVRMeshValidity(mesh.Get()).GetNbIrregularInnerVertices(), 0);
  EXPECT_EQ(mesh->GetNbFaces(), kSide * kSide);
  EXPECT_EQ(BorderPoints(mesh.Get()), border);
  const QVRMeshValidity after(mesh.Get());
  EXPECT_TRUE(after.IsValid()) << after.Failure();
  EXPECT_TRUE(after.SameTopologyAs(before));
  factory.Remove(polygon);
}

INSTANTIATE_TEST_SUITE_P(Grid, QVRTqmBaseMeshCleanupTest,
                         testing::Values(RotatedEdge{"Inside", 1, 1, 4}, RotatedEdge{"FromTheBorder", 1, 0, 2}),
                         [](const testing::TestParamInfo<RotatedEdge>& info) { return info.param.name; });

struct Allowed {
  const char* name;
  // The distance the cleaned mesh may have, as a share of the grid's own.
  double share;
  bool kept;
};

void PrintTo(const Allowed& c, std::ostream* out) { *out << c.name; }

class QVRTqmBaseMeshCleanupDistanceTest : public testing::TestWithParam<Allowed> {};

// Bent over a cylinder, the grid lies off the polygon between its vertices; the rotated edge is
// turned back when the distance allowed is the grid's own, even as measured a little nearer than
// the cleaned mesh measures (the clean-up's points are in single precision: a difference far
// below their rounding is no distance), and not when it is half of it.
TEST_P(QVRTqmBaseMeshCleanupDistanceTest, KeepsTheGridWithinTheDistanceAllowed) {
  constexpr Bend kRadius = 6.0;
  QVRGeoFactory factory;
  QVRTestDebugCapture quiet;
  QVRFyrPolygon* polygon = BentSquare(factory, kRadius);
  const QVRRefHolder<QVRDylMesh> grid = GridWithRotatedEdge(1, 1, kRadius, false);
  ASSERT_TRUE(grid);
  const double own = SurfaceDistance(grid.Get(), polygon);
  ASSERT_GT(own, 0.01);
  QVRRefHolder<QVRDylMesh> mesh = GridWithRotatedEdge(1, 1, kRadius);
  ASSERT_TRUE(mesh);
  QVRDylMesh* given = mesh.Get();
  const std::string line = CleanUpBaseMesh(polygon, mesh, GetParam().share * own);
  EXPECT_EQ(line.rfind("clean-up: valence deviation 4 -> 0, faces 16 -> 16", 0), 0u) << line;
  if (GetParam().kept) {
    EXPECT_EQ(line.find("kept the mesh as it was"), std::string::npos) << line;
    EXPECT_NE(mesh.Get(), given);
    EXPECT_EQ(QVRMeshValidity(mesh.Get()).GetNbIrregularInnerVertices(), 0);
    EXPECT_NEAR(SurfaceDistance(mesh.Get(), polygon), own, 1e-12);
  } else {
    EXPECT_NE(line.find("kept the mesh as it was (distance"), std::string::npos) << line;
    EXPECT_EQ(mesh.Get(), given);
  }
  factory.Remove(polygon);
}

INSTANTIATE_TEST_SUITE_P(Bent, QVRTqmBaseMeshCleanupDistanceTest,
                         testing::Values(Allowed{"ItsOwn", 1.0, true}, Allowed{"ItsOwnMeasuredNearer", 1.0 - 1e-9, true},
                                         Allowed{"HalfItsOwn", 0.5, false}),
                         [](const testing::TestParamInfo<Allowed>& info) { return info.param.name; });

// The unit quad grid over the square with the quads of corners (1, j) and (2, j) cut into a
// triangle at each end and a parallelogram between them: (1, j + 1) and (3, j) gain an edge.
QVRRefHolder<QVRDylMesh> GridWithTwoTriangles(int j) {
  QVRObjFile obj;
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x) obj.xyz.insert(obj.xyz.end(), {double(x), double(y), 0.0});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (y == j && (x == 1 || x == 2)) continue;
      obj.faces.push_back({Point(x, y), Point(x + 1, y), Point(x + 1, y + 1), Point(x, y + 1)});
    }
  obj.faces.push_back({Point(1, j), Point(2, j), Point(1, j + 1)});
  obj.faces.push_back({Point(2, j), Point(3, j), Point(2, j + 1), Point(1, j + 1)});
  obj.faces.push_back({Point(3, j), Point(3, j + 1), Point(2, j + 1)});
  std::string error;
  auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "grid", error));
  EXPECT_TRUE(mesh) << error;
  return mesh;
}

struct TwoTriangles {
  const char* name;
  int j;               // the row of the quads cut
  int irregularInner;  // inner vertices not of valence 4 with them cut
};

void PrintTo(const TwoTriangles& c, std::ostream* out) { *out << c.name; }

class QVRTqmTriangleMovesTest : public testing::TestWithParam<TwoTriangles> {};

// No single move gains: cutting the parallelogram and a triangle the other way moves the
// irregular vertex; the two triangles then beside each other make one quad.
TEST_P(QVRTqmTriangleMovesTest, MakesTheGridAgain) {
  QVRGeoFactory factory;
  QVRTestDebugCapture quiet;
  QVRFyrPolygon* polygon = BentSquare(factory, 0.0);
  QVRRefHolder<QVRDylMesh> mesh = GridWithTwoTriangles(GetParam().j);
  ASSERT_TRUE(mesh);
  const QVRMeshValidity before(mesh.Get());
  ASSERT_TRUE(before.IsValid()) << before.Failure();
  EXPECT_EQ(before.GetNbIrregularInnerVertices(), GetParam().irregularInner);
  const auto border = BorderPoints(mesh.Get());
  const std::string line = MoveTriangles(polygon, mesh, 0.01);
  EXPECT_EQ(line.rfind("triangle moves: irregular inner vertices " + std::to_string(GetParam().irregularInner) +
                           " -> 0, 2 moves\n",
                       0),
            0u)
      << line;
  const QVRMeshValidity after(mesh.Get());
  EXPECT_TRUE(after.IsValid()) << after.Failure();
  EXPECT_TRUE(after.SameTopologyAs(before));
  EXPECT_EQ(after.GetNbIrregularInnerVertices(), 0);
  EXPECT_EQ(after.GetNbQuads(), kSide * kSide);
  EXPECT_EQ(mesh->GetNbFaces(), kSide * kSide);
  EXPECT_EQ(BorderPoints(mesh.Get()), border);
  factory.Remove(polygon);
}

INSTANTIATE_TEST_SUITE_P(Grid, QVRTqmTriangleMovesTest,
                         testing::Values(TwoTriangles{"Inside", 1, 2}, TwoTriangles{"FromTheBorder", 0, 1}),
                         [](const testing::TestParamInfo<TwoTriangles>& info) { return info.param.name; });

}  // namespace

/*
 * Decimates grids, spheres and tori and checks that the surface keeps its topology, orientation
 * and, where it is flat, its area. Most tests set a target on the operator, run it and compare the
 * mesh through Measure, which recounts everything from the triangles that are left. The Euler
 * characteristic tells the shapes apart: 1 for a grid, 2 for a sphere and 0 for a torus. Other
 * tests cover frozen borders, a selection of triangles, the deviation limit and refused settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyDecimateOper.h"
#include "QVRPolyGetHolesOper.h"

namespace {

/// Shape of a mesh: counts, Euler characteristic, holes, whether every edge has one or two
/// triangles running it in opposite directions, and the total and projected areas.
struct Shape {
  int triangles = 0, vertices = 0, euler = 0, holes = 0;
  bool orientedManifold = true;
  double area = 0.0, projected = 0.0;
};

Shape Measure(QVRIPolyMesh* mesh) {
  Shape s;
  std::set<std::pair<int, int>> directed;
  std::set<std::pair<int, int>> edges;
  std::set<int> used;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    QVRMathPoint a, b, c;
    // Removed triangles leave gaps in the numbering, so the loop runs to the highest number and
    // skips those that no longer answer.
    if (!mesh->GetTriangle(t, v) || !mesh->GetTrianglePositions(t, a, b, c)) continue;
    ++s.triangles;
    for (int k = 0; k < 3; ++k) {
      const int p = v[k], q = v[(k + 1) % 3];
      used.insert(p);
      // Two triangles on an edge must run it in opposite directions. A third would have to repeat
      // one of them, so this one test catches both flipped neighbours and edges with too many
      // triangles.
      if (!directed.insert({p, q}).second) s.orientedManifold = false;
      edges.insert({std::min(p, q), std::max(p, q)});
    }
    const QVRMathVector n = (b - a).Cross(c - a);
    s.area += 0.5 * n.Norm();
    // The z part of the normal is signed, so a triangle folded over is subtracted here while it
    // still adds to area.
    s.projected += 0.5 * n[2];
  }
  s.vertices = static_cast<int>(used.size());
  s.euler = s.vertices - static_cast<int>(edges.size()) + s.triangles;
  QVRPolyGetHolesOper holes(mesh);
  s.holes = holes.Run();
  return s;
}

/// The border vertices with their positions.
std::map<int, QVRMathPoint> BorderVertices(QVRIPolyMesh* mesh) {
  std::map<int, QVRMathPoint> border;
  QVRPolyGetHolesOper holes(mesh);
  holes.Run();
  for (int h = 1; h <= holes.GetNbHoles(); ++h)
    for (int i = 1; i <= holes.GetHole(h).Size(); ++i) {
      const int v = holes.GetHole(h)[i];
      // Indexing the map creates the entry, which the call then fills; a vertex met on two holes
      // is simply written again.
      mesh->GetVertexPosition(v, border[v]);
    }
  return border;
}

TEST(QVRPolyDecimateOperTest, PlanarGridReachesItsCountWithItsShape) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(10));
    QVRPolyDecimateOper decimation(mesh);
    decimation.SetDecimationType(type);
    decimation.SetTriangleCount(40);
    const int removed = decimation.Run();
    const Shape s = Measure(mesh);
    // Grid(10) has 100 squares of two triangles, 200 in all.
    EXPECT_EQ(removed, 200 - s.triangles);
    EXPECT_LE(s.triangles, 40);
    EXPECT_TRUE(s.orientedManifold);
    EXPECT_EQ(s.euler, 1);
    EXPECT_EQ(s.holes, 1);
    EXPECT_NEAR(s.area, 100.0, 1e-9) << "the straight border and its corners stay";
    EXPECT_NEAR(s.projected, 100.0, 1e-9) << "no triangle folds over";
    for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
      QVRMathPoint p;
      if (mesh->GetVertexPosition(v, p)) {
        EXPECT_NEAR(p[2], 0.0, 1e-12);
      }
    }
    mesh->Release();
  }
}

TEST(QVRPolyDecimateOperTest, FrozenBoundaryKeepsEveryBorderVertex) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(8));
  const std::map<int, QVRMathPoint> border = BorderVertices(mesh);
  QVRPolyDecimateOper decimation(mesh);
  decimation.SetDecimationType(0);
  decimation.SetFreezeBoundary(1);
  // A target of 1 is out of reach with a frozen border, so the run goes on until no collapse is
  // left: 32 border vertices still need 30 triangles.
  decimation.SetTriangleCount(1);
  EXPECT_GT(decimation.Run(), 0);
  EXPECT_EQ(BorderVertices(mesh), border);
  const Shape s = Measure(mesh);
  EXPECT_TRUE(s.orientedManifold);
  EXPECT_EQ(s.euler, 1);
  // Every inner vertex can go: what is left is a fan of the 32 border vertices.
  EXPECT_EQ(s.vertices, 32);
  mesh->Release();
}

TEST(QVRPolyDecimateOperTest, TrianglesLeftOutAreNotTouched) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(8));
  QVRRawCollint left;  // the squares with x < 4
  std::map<int, std::array<int, 3>> kept;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    int v[3];
    mesh->GetTrianglePositions(t, a, b, c);
    mesh->GetTriangle(t, v);
    // The sum is three times the mean x, so 12 stands for x = 4. A triangle in the column before
    // it sums to 10 or 11 and one in the column after it to 13 or 14, so none falls on the limit.
    if (a[0] + b[0] + c[0] < 12.0)
      left.Append(t);
    else
      kept[t] = {v[0], v[1], v[2]};
  }
  left.Append(1000);  // not a triangle: skipped
  QVRPolyDecimateOper selected(mesh);
  selected.SetDecimationType(1);
  selected.SetTriangleCount(10);
  // The target counts only the selected triangles; the others must keep both their numbers and the
  // order of their corners.
  EXPECT_GT(selected.RunOnSelectedTriangles(left), 0);
  for (const auto& [t, corners] : kept) {
    int v[3];
    ASSERT_TRUE(mesh->GetTriangle(t, v));
    EXPECT_EQ((std::array<int, 3>{v[0], v[1], v[2]}), corners);
  }
  int decimated = 0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) decimated += mesh->IsATriangle(t) && !kept.count(t);
  EXPECT_LE(decimated, 10);
  const Shape s = Measure(mesh);
  EXPECT_TRUE(s.orientedManifold);
  EXPECT_EQ(s.euler, 1);
  EXPECT_NEAR(s.projected, 64.0, 1e-9);
  mesh->Release();
}

TEST(QVRPolyDecimateOperTest, ChordalDeviationBoundsTheCollapses) {
  const double r = 2.0;
  struct Case {
    double deviation;
    bool decimated;
  } cases[] = {{0.0, false}, {1e-6, false}, {0.05, true}};
  // On a sphere a collapse always moves the surface, so a limit of 0 or 1e-6 allows none, while
  // 0.05 leaves room for some.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviation);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, r));
    const int before = mesh->GetNbTriangles();
    QVRPolyDecimateOper decimation(mesh);
    decimation.SetDecimationType(1);
    decimation.SetStoppingCriterion(2);
    decimation.SetChordalDeviation(c.deviation);
    const int removed = decimation.Run();
    EXPECT_EQ(removed > 0, c.decimated);
    const Shape s = Measure(mesh);
    EXPECT_EQ(s.triangles, before - removed);
    EXPECT_TRUE(s.orientedManifold);
    EXPECT_EQ(s.euler, 2);
    EXPECT_EQ(s.holes, 0);
    // Type 1 keeps positions: the vertices left lie on the sphere, the triangles near it.
    for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
      QVRMathPoint a, b, d;
      if (!mesh->GetTrianglePositions(t, a, b, d)) continue;
      EXPECT_NEAR(a.DistanceTo(QVRMathPoint()), r, 1e-12);
      // This is the centroid of the triangle, the corners being averaged as one point and two
      // vectors. It must stay farther than 1.75 from the centre, which a triangle cutting deep
      // through the sphere would not.
      EXPECT_GT(((a + b.AsVector() + d.AsVector()) / 3.0).DistanceTo(QVRMathPoint()), r - 0.25);
    }
    mesh->Release();
  }
}

TEST(QVRPolyDecimateOperTest, ClosedSurfaceStaysClosed) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Torus(24, 12, 3.0, 1.0));
  QVRPolyDecimateOper decimation(mesh);
  decimation.SetTriangleCount(150);
  EXPECT_GT(decimation.Run(), 0);
  const Shape s = Measure(mesh);
  EXPECT_LE(s.triangles, 150);
  EXPECT_TRUE(s.orientedManifold);
  EXPECT_EQ(s.euler, 0);
  EXPECT_EQ(s.holes, 0);
  mesh->Release();
}

TEST(QVRPolyDecimateOperTest, SingularVerticesStay) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::PinchedVertex());
  QVRPolyDecimateOper decimation(mesh);
  // The two triangles share one vertex and no edge, so each counts as alone, and the shared vertex
  // must not be used to remove either.
  EXPECT_EQ(decimation.Run(), 0) << "a lone triangle cannot lose an edge";
  EXPECT_EQ(mesh->GetNbTriangles(), 2);
  mesh->Release();
}

TEST(QVRPolyDecimateOperTest, BadSettingsLeaveTheMesh) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case has one bad setting and valid values for the rest, so the code -2 can be traced to
  // it. The mesh must keep its 18 triangles, two for each of the 9 squares.
  struct Case {
    const char* name;
    int type, criterion;
    double deviation;
    int expected;
  } cases[] = {{"type 2", 2, 1, 0.0, -2},
               {"criterion 3", 0, 3, 0.0, -2},
               {"NaN deviation", 0, 2, nan, -2},
               {"negative deviation", 1, 2, -1.0, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3));
    QVRPolyDecimateOper decimation(mesh);
    decimation.SetDecimationType(c.type);
    decimation.SetStoppingCriterion(c.criterion);
    decimation.SetChordalDeviation(c.deviation);
    EXPECT_EQ(decimation.Run(), c.expected);
    EXPECT_EQ(mesh->GetNbTriangles(), 18);
    mesh->Release();
  }
  EXPECT_EQ(QVRPolyDecimateOper(nullptr).Run(), -1);
}

}  // namespace

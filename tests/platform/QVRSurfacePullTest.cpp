#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRIPolyMesh.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyMeshImpl.h"
#include "QVRRefHolder.h"
#include "QVRSurfaceDistance.h"
#include "QVRSurfacePull.h"

namespace {

struct Grid {
  std::vector<QVRMathPoint> points;
  std::vector<std::array<int, 4>> quads;
};

// The surface of the cube [0, 4]^3 in n x n quads a side, facing out; `lift` may move a vertex.
Grid Cube(int n, const std::function<QVRMathPoint(const QVRMathPoint&)>& lift = nullptr) {
  Grid grid;
  std::map<std::tuple<long, long, long>, int> index;
  auto vertex = [&](const QVRMathPoint& p) {
    const auto key = std::make_tuple(std::lround(p.x() * 1024), std::lround(p.y() * 1024), std::lround(p.z() * 1024));
    const auto at = index.find(key);
    if (at != index.end()) return at->second;
    grid.points.push_back(lift ? lift(p) : p);
    return index[key] = static_cast<int>(grid.points.size()) - 1;
  };
  const QVRMathVector x(4, 0, 0), y(0, 4, 0), z(0, 0, 4);
  const QVRMathPoint o(0, 0, 0);
  const struct {
    QVRMathPoint origin;
    QVRMathVector u, v;
  } sides[] = {{o, y, x}, {o + z, x, y}, {o, x, z}, {o + y, z, x}, {o, z, y}, {o + x, y, z}};
  for (const auto& side : sides)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        auto at = [&](int a, int b) { return vertex(side.origin + side.u * (double(a) / n) + side.v * (double(b) / n)); };
        grid.quads.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
  return grid;
}

// The flat strip [0, length] x [0, 2] in unit quads.
Grid Strip(int length) {
  Grid grid;
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= length; ++i) grid.points.emplace_back(i, j, 0);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < length; ++i) {
      const int a = j * (length + 1) + i;
      grid.quads.push_back({a, a + 1, a + length + 2, a + length + 1});
    }
  return grid;
}

QVRRefHolder<QVRIPolyMesh> Triangles(const Grid& grid) {
  auto mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  std::vector<int> ids;
  for (const QVRMathPoint& p : grid.points) ids.push_back(mesh->AddVertex(p));
  for (const auto& q : grid.quads) {
    mesh->AddTriangle(ids[q[0]], ids[q[1]], ids[q[2]]);
    mesh->AddTriangle(ids[q[0]], ids[q[2]], ids[q[3]]);
  }
  return mesh;
}

QVRRefHolder<QVRDylMesh> Quads(const Grid& grid) {
  QVRObjFile obj;
  for (const QVRMathPoint& p : grid.points) obj.xyz.insert(obj.xyz.end(), {p.x(), p.y(), p.z()});
  for (const auto& q : grid.quads) obj.faces.push_back({q[0], q[1], q[2], q[3]});
  std::string error;
  auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "grid", error));
  EXPECT_TRUE(mesh) << error;
  return mesh;
}

std::vector<QVRMathPoint> Positions(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  std::vector<QVRMathPoint> points;
  for (const QVRDylVertex* v : vertices->Vector())
    if (v) points.push_back(v->GetPoint());
  return points;
}

bool OnCubeEdge(const QVRMathPoint& p) {
  int onSides = 0;
  for (int c = 0; c < 3; ++c) onSides += std::abs(p[c]) < 1e-9 || std::abs(p[c] - 4.0) < 1e-9;
  return onSides >= 2;
}

}  // namespace

// A coarse quad cube over a cube with a thin spike 1.5 high (on the middle of its top, or on the
// middle of a top edge, pointing out): the pull brings the two-sided distance well down and keeps
// the mesh valid with its faces. With a feature angle the vertices on the cube's edges stay.
TEST(QVRSurfacePullTest, PullsACoarseMeshOntoAThinSpike) {
  const struct {
    const char* name;
    QVRMathPoint base;
    QVRMathVector out;
    double featureAngle;
    double after;   // the distance after, at most, as a share of before
    int edgeMoves;  // whether a vertex on an edge of the cube moves (-1: either)
  } cases[] = {
      {"top", {2, 2, 4}, {0, 0, 1.5}, 0.0, 0.25, -1},
      {"top, feature lines kept", {2, 2, 4}, {0, 0, 1.5}, 30.0, 0.25, 0},
      {"edge", {2, 0, 4}, QVRMathVector(0, -1, 1) * (1.5 / std::sqrt(2.0)), 0.0, 0.25, 1},
      {"edge, feature lines kept", {2, 0, 4}, QVRMathVector(0, -1, 1) * (1.5 / std::sqrt(2.0)), 30.0, 0.9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = Triangles(Cube(16, [&](const QVRMathPoint& p) { return p.DistanceTo(c.base) < 1e-9 ? p + c.out : p; }));
    const auto mesh = Quads(Cube(4));
    ASSERT_TRUE(mesh);
    const std::vector<QVRMathPoint> was = Positions(mesh.Get());
    const QVRSurfaceDistance distance(input.Get());
    const double before = distance.To(mesh.Get());
    EXPECT_NEAR(before, 1.5, 1e-9);
    QVRSurfacePull pull(input.Get(), 0.05);
    pull.SetFeatureAngle(c.featureAngle);
    EXPECT_GT(pull.Run(mesh.Get()), 0);
    EXPECT_NEAR(pull.Before(), 1.5, 1e-9);
    EXPECT_LT(pull.After(), c.after * pull.Before());
    EXPECT_LT(distance.To(mesh.Get()), pull.After() + 1e-9);
    const QVRMeshValidity report(mesh.Get());
    EXPECT_TRUE(report.IsValid()) << report.Failure();
    EXPECT_EQ(report.GetNbFaces(), 96);
    EXPECT_EQ(report.GetNbVertices(), 98);
    const std::vector<QVRMathPoint> now = Positions(mesh.Get());
    ASSERT_EQ(now.size(), was.size());
    bool edgeMoved = false;
    for (std::size_t k = 0; k < was.size(); ++k)
      edgeMoved = edgeMoved || (OnCubeEdge(was[k]) && now[k].DistanceTo(was[k]) > 0.0);
    if (c.edgeMoves >= 0) {
      EXPECT_EQ(edgeMoved, c.edgeMoves == 1);
    }
  }
}

// Where every move would turn a face over or bring nothing nearer, the mesh stays as it was: a 2 x 2
// grid of quads over a strip 11 long, its only inner vertex pulled towards the strip's far end
// beyond its border (its border vertices stay).
TEST(QVRSurfacePullTest, LeavesTheMeshWhereEveryMoveWouldFold) {
  const auto input = Triangles(Strip(11));
  const auto mesh = Quads(Strip(2));
  ASSERT_TRUE(mesh);
  const std::vector<QVRMathPoint> was = Positions(mesh.Get());
  QVRSurfacePull pull(input.Get(), 0.05);
  EXPECT_EQ(pull.Run(mesh.Get()), 0);
  EXPECT_NEAR(pull.Before(), 9.0, 1e-9);
  EXPECT_EQ(pull.After(), pull.Before());
  const std::vector<QVRMathPoint> now = Positions(mesh.Get());
  ASSERT_EQ(now.size(), was.size());
  for (std::size_t k = 0; k < was.size(); ++k) EXPECT_EQ(now[k].DistanceTo(was[k]), 0.0) << k;
  // Nothing to pull: no mesh, no surface.
  EXPECT_EQ(pull.Run(nullptr), 0);
  EXPECT_EQ(pull.Before(), -1.0);
  EXPECT_EQ(QVRSurfacePull(nullptr, 0.05).Run(mesh.Get()), 0);
}

// With a goal the rounds end once the mesh is within it: fewer rounds than without, and none when it
// is within it already (the mesh as it was).
TEST(QVRSurfacePullTest, StopsOnceWithinTheGoal) {
  const QVRMathPoint tip(2, 2, 4);
  const auto input = Triangles(Cube(16, [&](const QVRMathPoint& p) { return p.DistanceTo(tip) < 1e-9 ? p + QVRMathVector(0, 0, 1.5) : p; }));
  int without = 0;
  {
    const auto mesh = Quads(Cube(4));
    ASSERT_TRUE(mesh);
    without = QVRSurfacePull(input.Get(), 0.05).Run(mesh.Get());
  }
  const struct {
    double goal;
    bool pulled;
  } cases[] = {{1.0, true}, {2.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.goal);
    const auto mesh = Quads(Cube(4));
    ASSERT_TRUE(mesh);
    const std::vector<QVRMathPoint> was = Positions(mesh.Get());
    QVRSurfacePull pull(input.Get(), 0.05);
    pull.SetGoal(c.goal);
    const int rounds = pull.Run(mesh.Get());
    EXPECT_EQ(rounds > 0, c.pulled);
    EXPECT_LE(pull.After(), std::max(c.goal, pull.Before()));
    if (c.pulled) {
      EXPECT_LE(pull.After(), c.goal);
      EXPECT_LT(rounds, without);
    } else {
      EXPECT_EQ(pull.After(), pull.Before());
      const std::vector<QVRMathPoint> now = Positions(mesh.Get());
      for (std::size_t k = 0; k < was.size(); ++k) EXPECT_EQ(now[k].DistanceTo(was[k]), 0.0) << k;
    }
  }
}

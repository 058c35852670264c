/*
 * Checks how one mesh is split along its intersection with another. Split normalizes the two
 * operands, runs the boolean operator with the chosen option and measures the first mesh, which
 * receives the result. Measure breaks that mesh into connected components and reports their areas,
 * their signed areas seen along z, the border loops and whether the orientation is consistent. A
 * cut must preserve the total area, so the tests compare pieces with areas known beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyBooleanOper.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshNormalizeUtils.h"
#include "QVRResult.h"

namespace {

using QVRTestSurfaces::Placed;
using QVRTestSurfaces::Rectangle;

/// Pieces of a mesh: per connected component its area and its projected area along z.
struct Pieces {
  std::vector<double> areas, projected;
  int holes = 0;
  bool oriented = true;  // no edge run twice the same way
};

Pieces Measure(QVRIPolyMesh* mesh) {
  Pieces p;
  QVRPolyAttributeDomains* domains = new QVRPolyAttributeDomains();
  QVRPolyMeshComponentOper(mesh, domains).Run();
  // Neighbours that agree in orientation run their common edge once each way. The same directed
  // pair met twice means that one is turned over or that more than two triangles meet there.
  std::set<std::pair<int, int>> directed;
  for (int d = 1; d <= domains->GetNbDomains(); ++d) {
    double area = 0.0, projected = 0.0;
    const QVRRawCollint& triangles = domains->GetTrianglesFromDomain(d);
    for (int i = 1; i <= triangles.Size(); ++i) {
      QVRMathPoint a, b, c;
      int v[3];
      mesh->GetTrianglePositions(triangles[i], a, b, c);
      mesh->GetTriangle(triangles[i], v);
      for (int k = 0; k < 3; ++k)
        if (!directed.insert({v[k], v[(k + 1) % 3]}).second) p.oriented = false;
      // Half the length of the cross product is the area, and half its z component the area seen
      // from above, negative for a triangle facing down. A fold thus lowers the projected sum but
      // not the true area.
      const QVRMathVector n = (b - a).Cross(c - a);
      area += 0.5 * n.Norm();
      projected += 0.5 * n[2];
    }
    p.areas.push_back(area);
    p.projected.push_back(projected);
  }
  domains->Release();
  QVRPolyGetHolesOper holes(mesh);
  p.holes = holes.Run();
  return p;
}

/// Splits `first` by `second` with the option; the pieces of the result.
Pieces Split(const QVRTestMesh& first, const QVRTestMesh& second, int option, long* code = nullptr) {
  QVRIPolyMesh* a = QVRTestMeshes::ToPolyMesh(first);
  QVRIPolyMesh* b = QVRTestMeshes::ToPolyMesh(second);
  QVRMathBox box;
  QVRPolyExactArithmetic exact;
  // Comes before the operator is built, because the operator takes the arithmetic object passed
  // through this call.
  EXPECT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, b, box, exact), 0);
  QVRPolyBooleanOper split(exact);
  split.SetOption(option);
  const long result = split.Run(a, b);
  if (code) *code = result;
  const Pieces pieces = Measure(a);
  a->Release();
  b->Release();
  return pieces;
}

// Puts the areas in order, so the checks do not depend on which piece is numbered first.
std::vector<double> Sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(QVRPolyBooleanOperTest, WallAcrossTheFloorCutsItInTwo) {
  const QVRTestMesh floor = QVRTestSurfaces::Rectangle(4, 4, 4.0, 4.0);
  // The wall stands at x = x0 and runs from y = -1 to 5, past both sides of the 4 by 4 floor, and
  // from z = -1 to 1. Two rows put a line of wall edges at z = 0, in the floor itself; three rows
  // make the floor pass through the cells.
  auto wall = [](double x0, int rows) {
    return Placed(Rectangle(3, rows, 6.0, 2.0),
                  [x0](double x, double y) { return QVRMathPoint(x0, x - 1.0, y - 1.0); });
  };
  struct Case {
    const char* name;
    QVRTestMesh wall;
    // The floor is 4 deep, so a wall at 1.5 leaves 6 on this side and one at 2.0 leaves 8.
    double left;  // area of the piece at x < x0
  } cases[] = {{"across the cells", wall(1.5, 3), 6.0},
               {"through the floor's vertices", wall(2.0, 3), 8.0},
               {"wall sides in the floor", wall(1.5, 2), 6.0},
               {"wall sides on the floor's sides", wall(2.0, 2), 8.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int option : {0, 1}) {
      long code = -1;
      const Pieces p = Split(floor, c.wall, option, &code);
      EXPECT_EQ(code, QVR_S_OK);
      ASSERT_EQ(p.areas.size(), 2u);
      EXPECT_TRUE(p.oriented);
      EXPECT_EQ(p.holes, 2);
      const std::vector<double> areas = Sorted(p.areas);
      EXPECT_NEAR(areas[0], std::min(c.left, 16.0 - c.left), 1e-12);
      EXPECT_NEAR(areas[1], std::max(c.left, 16.0 - c.left), 1e-12);
      EXPECT_NEAR(p.projected[0] + p.projected[1], 16.0, 1e-12) << "no triangle folds over";
    }
  }
}

TEST(QVRPolyBooleanOperTest, SlitOpensOnlyWithoutTheOption) {
  // A wall that ends inside the floor: the floor stays in one piece.
  const QVRTestMesh floor = QVRTestSurfaces::Rectangle(4, 4, 4.0, 4.0);
  // This wall covers y = 1.1 to 3.1 only, so both ends of the cut stop inside the floor.
  const QVRTestMesh wall =
      Placed(Rectangle(2, 3, 2.0, 2.0), [](double x, double y) { return QVRMathPoint(1.5, x + 1.1, y - 1.0); });
  struct Case {
    int option;
    // The outline of the floor counts as one hole. With option 0 the slit opens and its border is
    // the second; with option 1 its sides stay joined.
    int holes;
  } cases[] = {{0, 2}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const Pieces p = Split(floor, wall, c.option);
    ASSERT_EQ(p.areas.size(), 1u);
    EXPECT_NEAR(p.areas[0], 16.0, 1e-12);
    EXPECT_EQ(p.holes, c.holes);
    EXPECT_TRUE(p.oriented);
  }
}

TEST(QVRPolyBooleanOperTest, PlaneCutsASphereIntoACapAndTheRest) {
  // At 0.3 the plane takes off a smaller cap, at 0.0 it passes through the middle. It spans -1.5
  // to 1.5, wider than the sphere of radius 1, so the cut closes all the way round.
  for (double h : {0.3, 0.0}) {
    SCOPED_TRACE(h);
    const QVRTestMesh plane =
        Placed(Rectangle(3, 3, 3.0, 3.0), [h](double x, double y) { return QVRMathPoint(x - 1.5, y - 1.5, h); });
    const QVRTestMesh sphere = QVRTestSurfaces::Sphere(16, 8, 1.0);
    double total = 0.0;
    {
      QVRIPolyMesh* m = QVRTestMeshes::ToPolyMesh(sphere);
      // The area is measured on the uncut mesh, since flat triangles cover less than the 4 pi of a
      // true sphere.
      total = Measure(m).areas[0];
      m->Release();
    }
    const Pieces p = Split(sphere, plane, 0);
    ASSERT_EQ(p.areas.size(), 2u);
    EXPECT_EQ(p.holes, 2);
    EXPECT_TRUE(p.oriented);
    EXPECT_NEAR(p.areas[0] + p.areas[1], total, 1e-12);
  }
}

TEST(QVRPolyBooleanOperTest, MeshesThatDoNotCrossAreLeftAsTheyAre) {
  QVRIPolyMesh* a = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  QVRIPolyMesh* b = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Tetrahedron());
  for (int v = 1; v <= 4; ++v) {
    QVRMathPoint p;
    b->GetVertexPosition(v, p);
    // Lifts the tetrahedron by 5, clear of the flat grid.
    b->SetVertexPosition(v, p + QVRMathVector(0.0, 0.0, 5.0));
  }
  QVRMathBox box;
  QVRPolyExactArithmetic exact;
  ASSERT_EQ(QVRPolyMeshNormalizeUtils::NormalizeOperands(a, b, box, exact), 0);
  QVRPolyBooleanOper split(exact);
  EXPECT_EQ(split.Run(a, b), QVR_S_OK);
  // The highest number and the live count both stay at 8, so no triangle was removed and added
  // again under a new number.
  EXPECT_EQ(a->GetMaxTriangleNumber(), 8);
  EXPECT_EQ(a->GetNbTriangles(), 8);
  EXPECT_EQ(a->GetMaxVertexNumber(), 9);
  EXPECT_EQ(split.Run(nullptr, b), QVR_E_POINTER);
  // With operation 1 Run fails, and the mesh must keep its 8 triangles.
  split.SetOperation(1);
  EXPECT_EQ(split.Run(a, b), QVR_E_FAIL);
  EXPECT_EQ(a->GetNbTriangles(), 8);
  a->Release();
  b->Release();
}

}  // namespace

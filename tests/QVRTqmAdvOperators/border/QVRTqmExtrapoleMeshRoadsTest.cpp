#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathSetOfPoints.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

// An open tube of radius 1 round the z axis: `sectors` round, `rows` strips of height 1 / rows.
QVRTestMesh Tube(int sectors, int rows) {
  QVRTestMesh m{"tube", {}, {}};
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i < sectors; ++i) {
      const double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(std::cos(a), std::sin(a), static_cast<double>(j) / rows);
    }
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < sectors; ++i) {
      const int a = j * sectors + i + 1, b = j * sectors + (i + 1) % sectors + 1;
      m.triangles.push_back({a, b, b + sectors});
      m.triangles.push_back({a, b + sectors, a + sectors});
    }
  return m;
}

// The n x n grid with the triangles round its middle vertex taken out (a square hole), unused
// points dropped.
QVRTestMesh GridWithHole(int n) {
  const QVRTestMesh grid = QVRTestMeshes::Grid(n);
  const int middle = (n / 2) * (n + 1) + n / 2 + 1;
  QVRTestMesh m{"grid with a hole", {}, {}};
  std::vector<int> renumber(grid.points.size() + 1, 0);
  for (const auto& t : grid.triangles) {
    if (t[0] == middle || t[1] == middle || t[2] == middle) continue;
    std::array<int, 3> kept{};
    for (int k = 0; k < 3; ++k) {
      if (!renumber[t[k]]) {
        m.points.push_back(grid.points[t[k] - 1]);
        renumber[t[k]] = static_cast<int>(m.points.size());
      }
      kept[k] = renumber[t[k]];
    }
    m.triangles.push_back(kept);
  }
  return m;
}

// Everything a caller could see of a polygon: positions and corners, live numbers in order.
struct Snapshot {
  explicit Snapshot(QVRFyrPolygon* p) {
    for (int v = 1; v <= p->GetMaxVertexNumber(); ++v)
      if (p->IsAVertex(v)) {
        const QVRMathPoint q = Access::Position(p, v);
        values.insert(values.end(), {double(v), q[0], q[1], q[2]});
      }
    for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
      int c[3];
      if (p->GetTriangle(t, c)) values.insert(values.end(), {double(-t), double(c[0]), double(c[1]), double(c[2])});
    }
  }
  std::vector<double> values;
};

// The border loops of the polygon as vertex lists.
std::vector<std::vector<int>> BorderLoops(QVRGeoFactory& factory, QVRFyrPolygon* p) {
  std::vector<std::vector<int>> loops;
  QVRFyrSetOfScans* borders = p->GetBorders();
  for (int s = 1; borders && s <= borders->GetNbScans(); ++s) {
    const QVRFyrScan* scan = borders->GetScan(s);
    loops.emplace_back();
    for (int k = 1; k <= scan->GetNbPoints(); ++k) loops.back().push_back(p->GetVertexOfPoint(scan->GetPointNumber(k)));
  }
  if (borders) factory.Remove(borders);
  return loops;
}

std::set<int> BorderVertices(QVRGeoFactory& factory, QVRFyrPolygon* p) {
  std::set<int> out;
  for (const std::vector<int>& loop : BorderLoops(factory, p)) out.insert(loop.begin(), loop.end());
  return out;
}

std::vector<QVRMathPoint> ConstraintPoints(QVRFyrPolygon* p, QVRTqmP2QConstraint* c) {
  std::vector<QVRMathPoint> out;
  const QVRRawCollint* vertices = nullptr;
  if (c && c->GetVerticesNum(vertices) > 0)
    for (int v : vertices->Vector()) out.push_back(Access::Position(p, v));
  return out;
}

class QVRTqmExtrapoleMeshRoadsTest : public testing::Test {
protected:
  QVRTqmExtrapoleMesh& Build(const QVRTestMesh& mesh) {
    m_input = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_before = std::make_unique<Snapshot>(m_input);
    m_operator = std::make_unique<QVRTqmExtrapoleMesh>(&m_factory, m_input);
    return *m_operator;
  }
  Access::State& R() { return Access::Results(*m_operator); }
  // The two border constraints hold border vertices of the polygon, -1.0 then +1.0.
  void ExpectBorderConstraints(QVRFyrPolygon* polygon) {
    const std::set<int> border = BorderVertices(m_factory, polygon);
    QVRTqmP2QConstraint* constraints[2] = {R().firstConstraint, R().secondConstraint};
    const double values[2] = {-1.0, 1.0};
    for (int k = 0; k < 2; ++k) {
      ASSERT_NE(constraints[k], nullptr);
      EXPECT_EQ(constraints[k]->GetValue(), values[k]);
      const QVRRawCollint* vertices = nullptr;
      ASSERT_GT(constraints[k]->GetVerticesNum(vertices), 0);
      for (int v : vertices->Vector()) EXPECT_TRUE(border.count(v)) << "vertex " << v;
    }
  }
  void TearDown() override { Finish(); }
  // Checks the caller's polygon and gives back everything; the factory must then be empty.
  void Finish() {
    if (m_input) {
      EXPECT_EQ(Snapshot(m_input).values, m_before->values) << "the caller's polygon changed";
    }
    QVRFyrPolygon* final = m_operator ? m_operator->GetExtrapolatePolygon() : nullptr;
    m_operator.reset();
    if (final && final != m_input) m_factory.Remove(final);
    for (QVRFyrPolygon* p : m_taken) m_factory.Remove(p);
    if (m_input) m_factory.Remove(m_input);
    m_input = nullptr;
    m_taken.clear();
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_input = nullptr;
  std::unique_ptr<Snapshot> m_before;
  std::unique_ptr<QVRTqmExtrapoleMesh> m_operator;
  std::vector<QVRFyrPolygon*> m_taken;
};

// Two borders in circular mode, or both forced: one constraint on each border of a copy, whose
// borders are grown outward first in circular mode; no flattening.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, TwoBorderRoadsPutOneConstraintOnEachBorder) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    bool forced;
    double growth;
  } cases[] = {{"tube, circular", Tube(16, 4), false, 1.05},
               {"tube, forced", Tube(16, 4), true, 1.0},
               {"annulus, circular", QVRTestMeshes::Annulus(16), false, 1.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmExtrapoleMesh& e = Build(c.mesh);
    if (c.forced)
      e.ForceBordersToBeConstraints();
    else
      e.SetCircularMode(true);
    ASSERT_EQ(e.Run(), 0);
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    ASSERT_NE(final, nullptr);
    EXPECT_NE(final, m_input);
    EXPECT_EQ(R().domainPolygon, nullptr);
    EXPECT_TRUE(R().twoBoundaries);
    EXPECT_EQ(e.MeshIsExtrapolated(), 0);
    EXPECT_GE(QVRTestMeshes::Area(final), c.growth * QVRTestMeshes::Area(m_input) - 1e-12);
    if (c.growth == 1.0) {
      EXPECT_NEAR(QVRTestMeshes::Area(final), QVRTestMeshes::Area(m_input), 1e-12);
    }
    ExpectBorderConstraints(final);
    Finish();
  }
}

// In the Pzr context the copy's borders count as grown: the copy is the caller's patch as it is.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, PzrTwoBorderRoadKeepsThePatchAsItIs) {
  QVRTqmExtrapoleMesh& e = Build(Tube(12, 3));
  e.SetCircularMode(true);
  e.PzrContext(true);
  ASSERT_EQ(e.Run(), 0);
  QVRFyrPolygon* final = e.GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  EXPECT_NEAR(QVRTestMeshes::Area(final), QVRTestMeshes::Area(m_input), 1e-12);
  ExpectBorderConstraints(final);
}

// Forced borders on a patch of one border: the builder fails and the main road extends the patch.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, ForcedBordersFallBackToTheMainRoad) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::Grid(6));
  e.ForceBordersToBeConstraints();
  ASSERT_EQ(e.Run(), 0);
  QVRFyrPolygon* final = e.GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  EXPECT_NE(R().domainPolygon, nullptr);
  EXPECT_GT(QVRTestMeshes::Area(final), 1.2 * QVRTestMeshes::Area(m_input));
}

// The border repair closes the inner hole on a copy: the run extends the repaired copy, the
// closed border is listed, and the caller's polygon keeps its hole.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, BorderRepairWorksOnACopy) {
  QVRTqmExtrapoleMesh& e = Build(GridWithHole(8));
  e.SetAutoClosedHoles(true);
  ASSERT_EQ(e.Run(), 0);
  QVRFyrPolygon* final = e.GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  ASSERT_NE(R().repaired, nullptr);
  EXPECT_NE(R().repaired, m_input);
  double input = 0.0, result = 0.0;
  int holes = -1;
  unsigned char repaired = 0;
  e.GetCharacteristic(input, result, holes, repaired);
  EXPECT_EQ(repaired, 1);
  EXPECT_EQ(BorderLoops(m_factory, R().repaired).size(), 1u);
  int n = -1;
  QVRRawColldouble* lists = nullptr;
  e.GetFillHoleBorder(n, lists);
  ASSERT_EQ(n, 1);
  // The listed border is the hole's: its points lie round the middle of the grid.
  ASSERT_GT(lists[0].Size(), 0);
  for (int i = 1; i + 2 <= lists[0].Size(); i += 3)
    EXPECT_LE(std::hypot(lists[0][i] - 4.0, lists[0][i + 1] - 4.0), std::sqrt(2.0) + 1e-9);
}

// Both borders of a tube are kept by the repair: grown on the copy once, circular mode set, and
// the two-border road takes the grown copy without growing it again.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, RepairedTubeTakesTheTwoBorderRoad) {
  QVRTqmExtrapoleMesh& e = Build(Tube(16, 4));
  e.SetAutoClosedHoles(true);
  ASSERT_EQ(e.Run(), 0);
  ASSERT_NE(R().repaired, nullptr);
  EXPECT_TRUE(R().bordersExtruded);
  EXPECT_TRUE(Access::Options(e).circularMode);
  EXPECT_TRUE(R().twoBoundaries);
  QVRFyrPolygon* final = e.GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  EXPECT_GT(QVRTestMeshes::Area(R().repaired), 1.05 * QVRTestMeshes::Area(m_input));
  EXPECT_NEAR(QVRTestMeshes::Area(final), QVRTestMeshes::Area(R().repaired), 1e-9);
  ExpectBorderConstraints(final);
  int n = -1;
  QVRRawColldouble* lists = nullptr;
  e.GetFillHoleBorder(n, lists);
  EXPECT_EQ(n, 0);
}

// A repair that leaves a polygon that is not a clean open mesh is dropped: the run goes on with
// the caller's polygon, nothing counts as repaired.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, FailedRepairIsDropped) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::PinchedVertex());
  e.SetAutoClosedHoles(true);
  e.ComputeOnlyPolygon2D(true);
  e.Run();
  EXPECT_EQ(R().repaired, nullptr);
  double input = 0.0, result = 0.0;
  int holes = -1;
  unsigned char repaired = 1;
  e.GetCharacteristic(input, result, holes, repaired);
  EXPECT_EQ(repaired, 0);
}

// Without the auto-closed-holes flag, or in the civil-engineering context, nothing is repaired.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, BorderRepairOnlyWhenAsked) {
  QVRTqmExtrapoleMesh& e = Build(GridWithHole(8));
  e.SetAutoClosedHoles(true);
  e.CivilEngContext(true);
  e.ComputeOnlyPolygon2D(true);
  ASSERT_EQ(e.Run(), 0);
  EXPECT_EQ(R().repaired, nullptr);
  int n = -1;
  QVRRawColldouble* lists = nullptr;
  e.GetFillHoleBorder(n, lists);
  EXPECT_EQ(n, 0);
}

// Tooling context: the hull of the flattened border is lifted onto the extrapolated polygon, the
// constraints go onto the extrapolated area, and nothing is converted.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, ToolingRunLiftsTheHullAndConstrainsTheArea) {
  const auto square = [](double u, double v) { return QVRMathPoint(u, v, 0.0); };
  QVRTestMesh mesh = QVRTestMeshes::Grid(6);
  for (QVRMathPoint& p : mesh.points) p = square(p[0] / 6.0, p[1] / 6.0);
  // The same run without the tooling context, for the places of the constraints.
  std::vector<QVRMathPoint> plain[2];
  {
    QVRGeoFactory factory;
    QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, mesh);
    {
      QVRTqmExtrapoleMesh e(&factory, input);
      ASSERT_EQ(e.Run(), 0);
      plain[0] = ConstraintPoints(e.GetExtrapolatePolygon(), Access::Results(e).firstConstraint);
      plain[1] = ConstraintPoints(e.GetExtrapolatePolygon(), Access::Results(e).secondConstraint);
      factory.Remove(e.GetExtrapolatePolygon());
    }
    factory.Remove(input);
  }
  QVRTqmExtrapoleMesh& e = Build(mesh);
  e.ToolingContext(0, nullptr, nullptr, 0.0, 0);
  e.ComputeSubdivision(true);
  ASSERT_EQ(e.Run(), 0);
  EXPECT_EQ(e.GetBaseMesh(), nullptr);
  QVRMathSetOfPoints* hull = e.GetHullResult();
  ASSERT_NE(hull, nullptr);
  ASSERT_GE(hull->GetNbPoints(), 4);
  // The convex hull of the square's border is the square.
  for (const QVRMathPoint& p : hull->Vector()) {
    EXPECT_NEAR(p[2], 0.0, 1e-9);
    const double off = std::min({std::fabs(p[0]), std::fabs(p[0] - 1.0), std::fabs(p[1]), std::fabs(p[1] - 1.0)});
    EXPECT_LT(off, 1e-6) << p[0] << " " << p[1];
  }
  QVRListPtrQVRTqmP2QConstraint constraints;
  QVRFyrPolygon* area = e.GetExtrapolateArea(constraints);
  ASSERT_NE(area, nullptr);
  m_taken.push_back(area);
  ASSERT_EQ(constraints.Size(), 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::vector<QVRMathPoint> onArea = ConstraintPoints(area, constraints[k + 1]);
    ASSERT_EQ(onArea.size(), plain[k].size());
    for (std::size_t i = 0; i < onArea.size(); ++i) EXPECT_LT(onArea[i].DistanceTo(plain[k][i]), 1e-9);
    const QVRRawCollint* vertices = nullptr;
    constraints[k + 1]->GetVerticesNum(vertices);
    for (int v : vertices->Vector()) EXPECT_TRUE(area->IsAVertex(v));
    constraints[k + 1]->Release();
  }
}

// The hull of a tilted parallelogram patch comes back onto the parallelogram's border in space.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, ToolingHullOfATiltedPatchLiesOnItsBorder) {
  const QVRMathPoint o(0.5, 1.0, -2.0);
  const QVRMathVector a(3.0, 0.5, 1.0), b(-0.5, 2.0, 0.8);
  QVRTestMesh mesh = QVRTestMeshes::Grid(8);
  for (QVRMathPoint& p : mesh.points) p = o + a * (p[0] / 8.0) + b * (p[1] / 8.0);
  QVRTqmExtrapoleMesh& e = Build(mesh);
  e.ToolingContext(0, nullptr, nullptr, 0.0, 0);
  ASSERT_EQ(e.Run(), 0);
  QVRMathSetOfPoints* hull = e.GetHullResult();
  ASSERT_NE(hull, nullptr);
  ASSERT_GE(hull->GetNbPoints(), 5);
  const QVRMathVector n = a.Cross(b);
  for (const QVRMathPoint& p : hull->Vector()) {
    const QVRMathVector d = p - o;
    // Coordinates of p in the frame (a, b, n).
    const double u = d.Cross(b).Dot(n) / n.SquareNorm(), v = a.Cross(d).Dot(n) / n.SquareNorm();
    EXPECT_NEAR(d.Dot(n) / std::sqrt(n.SquareNorm()), 0.0, 1e-8);
    EXPECT_LT(std::min({std::fabs(u), std::fabs(u - 1.0), std::fabs(v), std::fabs(v - 1.0)}), 1e-6) << u << " " << v;
    EXPECT_GT(std::min(u, v), -1e-6);
    EXPECT_LT(std::max(u, v), 1.0 + 1e-6);
  }
}

// With tooling points the hull is theirs, carried through the flattening and back.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, ToolingPointsMakeTheHull) {
  QVRTestMesh mesh = QVRTestMeshes::Grid(6);
  for (QVRMathPoint& p : mesh.points) p = QVRMathPoint(p[0] / 6.0, p[1] / 6.0, 0.0);
  double points[] = {0.2, 0.2, 0.0, 0.8, 0.2, 0.0, 0.8, 0.7, 0.0, 0.2, 0.7, 0.0, 0.5, 0.5, 0.0};
  QVRTqmExtrapoleMesh& e = Build(mesh);
  e.ToolingContext(5, points, nullptr, 0.0, 0);
  ASSERT_EQ(e.Run(), 0);
  QVRMathSetOfPoints* hull = e.GetHullResult();
  ASSERT_NE(hull, nullptr);
  ASSERT_EQ(hull->GetNbPoints(), 5);
  for (const QVRMathPoint& p : hull->Vector()) {
    double nearest = 1.0;
    for (int k = 0; k < 4; ++k)
      nearest = std::min(nearest, p.DistanceTo(QVRMathPoint(points[3 * k], points[3 * k + 1], points[3 * k + 2])));
    EXPECT_LT(nearest, 1e-6) << p[0] << " " << p[1];
  }
}

// A tooling distance offsets the hull outward before it is lifted: on a grid mapped onto the unit
// disc every hull point is a border point moved outward.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, ToolingDistanceOffsetsTheHull) {
  QVRTestMesh disc = QVRTestMeshes::Grid(8);
  for (QVRMathPoint& p : disc.points) {
    const double x = p[0] / 4.0 - 1.0, y = p[1] / 4.0 - 1.0;
    p = QVRMathPoint(x * std::sqrt(1.0 - y * y / 2.0), y * std::sqrt(1.0 - x * x / 2.0), 0.0);
  }
  QVRTqmExtrapoleMesh& e = Build(disc);
  e.ToolingContext(0, nullptr, nullptr, 0.05, 0);
  ASSERT_EQ(e.Run(), 0);
  QVRMathSetOfPoints* hull = e.GetHullResult();
  ASSERT_NE(hull, nullptr);
  ASSERT_GE(hull->GetNbPoints(), 4);
  for (const QVRMathPoint& p : hull->Vector()) {
    EXPECT_NEAR(p[2], 0.0, 1e-9);
    EXPECT_GT(std::hypot(p[0], p[1]), 1.01) << p[0] << " " << p[1];
  }
}

// A second tooling run leaves the extrapolated area the caller took from the first.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, SecondToolingRunKeepsTheCallersArea) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::Grid(6));
  e.ToolingContext(0, nullptr, nullptr, 0.0, 0);
  ASSERT_EQ(e.Run(), 0);
  QVRFyrPolygon* area = e.GetExtrapolateArea();
  ASSERT_NE(area, nullptr);
  m_taken.push_back(area);
  const int triangles = area->GetNbTriangles(false);
  ASSERT_EQ(e.Run(), 0);
  EXPECT_EQ(area->GetNbTriangles(false), triangles);
  EXPECT_NE(R().areaPolygon, area);
}

// Pzr context: the extrapolated polygon is cleaned before the conversion and the constraints are
// carried onto the cleaned polygon at the same places.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, PzrCarriesTheConstraintsOntoTheCleanedPolygon) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::Grid(6));
  e.PzrContext(true);
  e.ComputeSubdivision(false);
  ASSERT_EQ(e.Run(), 0);
  QVRFyrPolygon* lifted = e.GetExtrapolatePolygon();
  ASSERT_NE(lifted, nullptr);
  const std::vector<QVRMathPoint> before[2] = {ConstraintPoints(lifted, R().firstConstraint),
                                               ConstraintPoints(lifted, R().secondConstraint)};
  ASSERT_EQ(Access::CarryConstraints(*m_operator), 0);
  QVRFyrPolygon* cleaned = e.GetExtrapolatePolygon();
  ASSERT_NE(cleaned, nullptr);
  QVRTqmP2QConstraint* constraints[2] = {R().firstConstraint, R().secondConstraint};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::vector<QVRMathPoint> after = ConstraintPoints(cleaned, constraints[k]);
    ASSERT_EQ(after.size(), before[k].size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_LT(after[i].DistanceTo(before[k][i]), 1e-9);
  }
  ExpectBorderConstraints(cleaned);
}

// A converting run in the Pzr context ends with a base mesh on the cleaned polygon.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, PzrRunConvertsTheCleanedPolygon) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::Grid(6));
  e.PzrContext(true);
  e.ComputeSubdivision(true);
  ASSERT_EQ(e.Run(), 0);
  QVRDylMesh* mesh = e.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  mesh->Release();
  ExpectBorderConstraints(e.GetExtrapolatePolygon());
}

// The rebuilding needs both constraints and a target; without them nothing changes.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, RebuildingWithoutInputsChangesNothing) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::Grid(4));
  ASSERT_EQ(e.Run(), 0);
  QVRTqmP2QConstraint* first = R().firstConstraint;
  EXPECT_EQ(Access::UpdateConstraints(*m_operator, nullptr), 0);
  EXPECT_EQ(R().firstConstraint, first);
  QVRTqmP2QConstraint* second = R().secondConstraint;
  R().secondConstraint = nullptr;
  EXPECT_EQ(Access::UpdateConstraints(*m_operator, e.GetExtrapolatePolygon()), 0);
  EXPECT_EQ(R().firstConstraint, first);
  R().secondConstraint = second;
}

// A closed input in the Pzr context with forced borders: every road fails, the caller's triangles
// keep their orientation.
TEST_F(QVRTqmExtrapoleMeshRoadsTest, ClosedInputIsNeverReoriented) {
  QVRTqmExtrapoleMesh& e = Build(QVRTestMeshes::Tetrahedron());
  e.PzrContext(true);
  e.ForceBordersToBeConstraints();
  EXPECT_NE(e.Run(), 0);
  EXPECT_NE(e.Run(), 0);
}

}  // namespace

namespace {

// An empty polygon on each of these roads fails with the code of the working copy and hands out
// nothing; the forced borders leave nothing of their road when they fall back to the main road.
TEST(QVRTqmExtrapoleMeshRoadsBadInputTest, EmptyPolygonFailsWithTheRoadsCode) {
  QVRGeoFactory factory;
  QVRFyrPolygon* empty = factory.CreateFyrPolygon();
  struct Case {
    const char* name;
    std::function<void(QVRTqmExtrapoleMesh&)> set;
    int expected;
  } cases[] = {{"border repair", [](QVRTqmExtrapoleMesh& e) { e.SetAutoClosedHoles(true); }, 2},
               {"forced borders", [](QVRTqmExtrapoleMesh& e) { e.ForceBordersToBeConstraints(); }, 2},
               {"circular mode", [](QVRTqmExtrapoleMesh& e) { e.SetCircularMode(true); }, 2},
               {"tooling", [](QVRTqmExtrapoleMesh& e) { e.ToolingContext(0, nullptr, nullptr, 1.0, 0); }, 2},
               {"pzr", [](QVRTqmExtrapoleMesh& e) { e.PzrContext(true); e.ComputeSubdivision(true); }, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmExtrapoleMesh e(&factory, empty);
    c.set(e);
    EXPECT_EQ(e.Run(), c.expected);
    EXPECT_EQ(e.GetExtrapolatePolygon(), nullptr);
    EXPECT_EQ(e.GetHullResult(), nullptr);
  }
  factory.Remove(empty);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

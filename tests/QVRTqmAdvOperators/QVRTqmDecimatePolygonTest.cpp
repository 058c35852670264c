#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmDecimatePolygon.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"

namespace {

/// A constraint record on the listed vertices, handed to the list (the list's entries are
/// released by the fixture).
QVRTqmP2QConstraint* MakeConstraint(const std::vector<int>& vertices) {
  auto* c = new QVRTqmP2QConstraint();
  for (int v : vertices) c->AddVertex(v);
  return c;
}

/// A polygon of the factory with constraints on some of its vertices.
class DecimationCase {
public:
  explicit DecimationCase(const QVRTestMesh& mesh) : m_polygon(QVRTestMeshes::ToPolygon(m_factory, mesh)) {}
  ~DecimationCase() {
    for (QVRTqmP2QConstraint* c : m_constraints.Vector())
      if (c) c->Release();
  }
  QVRGeoFactory& Factory() { return m_factory; }
  QVRFyrPolygon* Polygon() { return m_polygon; }
  QVRListPtrQVRTqmP2QConstraint& Constraints() { return m_constraints; }
  /// Adds a constraint and remembers the positions of its vertices.
  void Constrain(const std::vector<int>& vertices) {
    m_constraints.Append(MakeConstraint(vertices));
    std::vector<QVRMathPoint> positions;
    for (int v : vertices) {
      QVRMathPoint p;
      m_polygon->GetVertexCoordinates(v, p);
      positions.push_back(p);
    }
    m_positions.push_back(positions);
  }
  /// Each constraint entry is a vertex at the position its old vertex had.
  void ExpectConstraintsFollowTheirVertices() {
    for (int c = 1; c <= m_constraints.Size(); ++c) {
      const QVRRawCollint* vertices = nullptr;
      ASSERT_EQ(m_constraints[c]->GetVerticesNum(vertices), static_cast<int>(m_positions[c - 1].size()));
      for (int k = 1; k <= vertices->Size(); ++k) {
        QVRMathPoint p;
        ASSERT_TRUE(m_polygon->GetVertexCoordinates((*vertices)[k], p)) << "constraint " << c << " entry " << k;
        EXPECT_EQ(p, m_positions[c - 1][k - 1]);
        EXPECT_TRUE(m_polygon->IsAVertex((*vertices)[k]));
      }
    }
  }

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
  std::vector<std::vector<QVRMathPoint>> m_positions;
};

/// Grid(10) vertex number of point (i, j).
int GridVertex(int i, int j) { return j * 11 + i + 1; }

/// The triangles around the listed vertices as sets of corner positions.
std::multiset<std::vector<double>> TrianglesAround(QVRFyrPolygon* polygon, const std::vector<int>& vertices) {
  std::multiset<std::vector<double>> out;
  std::set<int> seen;
  for (int v : vertices) {
    QVRRawCollint around;
    polygon->GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector()) {
      if (!seen.insert(t).second) continue;
      int corners[3];
      polygon->GetTriangle(t, corners);
      std::vector<double> key;
      for (int c : corners) {
        QVRMathPoint p;
        polygon->GetVertexCoordinates(c, p);
        key.insert(key.end(), {p[0], p[1], p[2]});
      }
      out.insert(key);
    }
  }
  return out;
}

TEST(QVRTqmDecimatePolygonTest, ConstraintsKeepTheirTrianglesAndGetTheirNewNumbers) {
  struct Case {
    const char* name;
    int mode;
    int triangles;
  } cases[] = {{"mode 1", 1, 80}, {"mode 2", 2, 0}, {"mode 3", 3, 80}};
  const std::vector<int> row = {GridVertex(2, 5), GridVertex(3, 5), GridVertex(4, 5), GridVertex(5, 5)};
  const std::vector<int> corner = {GridVertex(8, 8)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecimationCase d(QVRTestMeshes::Grid(10));
    d.Constrain(row);
    d.Constrain(corner);
    const auto kept = TrianglesAround(d.Polygon(), {row[0], row[1], row[2], row[3], corner[0]});
    QVRTqmDecimatePolygon decimation(&d.Factory(), d.Polygon(), 20000);
    decimation.SetModeDecimate(c.mode, c.triangles, 1e-9, 0);
    decimation.SetOriginPolygon(d.Polygon());
    decimation.SetAndModifyP2QConstraints(&d.Constraints());
    ASSERT_EQ(decimation.Run(), 0);
    EXPECT_LT(d.Polygon()->GetNbTriangles(false), 200);
    // Mode 1 counts the kept triangles in the target, mode 3 decimates the others to it.
    if (c.mode == 1) {
      EXPECT_LE(d.Polygon()->GetNbTriangles(false), c.triangles);
    }
    if (c.mode == 3) {
      EXPECT_LE(d.Polygon()->GetNbTriangles(false), c.triangles + static_cast<int>(kept.size()));
    }
    EXPECT_EQ(d.Polygon()->GetNbTriangles(true), d.Polygon()->GetNbTriangles(false)) << "compacted";
    d.ExpectConstraintsFollowTheirVertices();
    const QVRRawCollint* vertices = nullptr;
    d.Constraints()[1]->GetVerticesNum(vertices);
    std::vector<int> renumbered(vertices->Vector());
    d.Constraints()[2]->GetVerticesNum(vertices);
    renumbered.push_back((*vertices)[1]);
    EXPECT_EQ(TrianglesAround(d.Polygon(), renumbered), kept);
  }
}

TEST(QVRTqmDecimatePolygonTest, ModeOneAsksForTheTargetLessTheKeptTriangles) {
  // Six triangles lie around the corner vertex (8, 8) of the grid: the other 194 are decimated to
  // 94, so the polygon ends with at most 100.
  DecimationCase d(QVRTestMeshes::Grid(10));
  d.Constrain({GridVertex(8, 8)});
  QVRTqmDecimatePolygon decimation(&d.Factory(), d.Polygon(), 5);
  decimation.SetModeDecimate(1, 100, 0.1, 1);
  decimation.SetOriginPolygon(d.Polygon());
  decimation.SetAndModifyP2QConstraints(&d.Constraints());
  ASSERT_EQ(decimation.Run(), 0);
  EXPECT_LE(d.Polygon()->GetNbTriangles(false), 100);
  EXPECT_GE(d.Polygon()->GetNbTriangles(false), 94);
  d.ExpectConstraintsFollowTheirVertices();
}

TEST(QVRTqmDecimatePolygonTest, ModeOneRaisesATargetBelowTheKeptTriangles) {
  // A constraint across the grid keeps the 40 triangles of the two rows of squares along it.
  std::vector<int> row;
  for (int i = 0; i <= 10; ++i) row.push_back(GridVertex(i, 5));
  for (int target : {10, 36, 40, 60}) {
    SCOPED_TRACE(target);
    DecimationCase d(QVRTestMeshes::Grid(10));
    d.Constrain(row);
    const int kept = static_cast<int>(TrianglesAround(d.Polygon(), row).size());
    ASSERT_EQ(kept, 40);
    QVRTestDebugCapture capture;
    QVRTqmDecimatePolygon decimation(&d.Factory(), d.Polygon(), 20000);
    decimation.SetModeDecimate(1, target, 0.1, 1);
    decimation.SetOriginPolygon(d.Polygon());
    decimation.SetAndModifyP2QConstraints(&d.Constraints());
    ASSERT_EQ(decimation.Run(), 0);
    EXPECT_EQ(decimation.GetTargetTriangleCount(), std::max(target, kept));
    EXPECT_EQ(capture.Contains("raised to 40"), target < kept);
    EXPECT_GE(d.Polygon()->GetNbTriangles(false), kept);
    EXPECT_LT(d.Polygon()->GetNbTriangles(false), 200);
    d.ExpectConstraintsFollowTheirVertices();
  }
}

TEST(QVRTqmDecimatePolygonTest, WithoutConstraintsTheWholePolygonIsDecimated) {
  for (int unused : {20000, 0, -7}) {
    SCOPED_TRACE(unused);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(10));
    QVRTqmDecimatePolygon decimation(&factory, polygon, unused);
    decimation.SetModeDecimate(1, 50, 0.1, 1);
    ASSERT_EQ(decimation.Run(), 0);
    EXPECT_LE(polygon->GetNbTriangles(false), 50);
    EXPECT_EQ(decimation.GetSharpEdges(), nullptr);
    QVRFyrSetOfScans* borders = polygon->GetBorders();
    ASSERT_NE(borders, nullptr);
    ASSERT_EQ(borders->GetNbScans(), 1);
    EXPECT_EQ(borders->GetScan(1)->GetNbPoints(), 41) << "the frozen border keeps its 40 vertices";
    factory.Remove(borders);
  }
}

TEST(QVRTqmDecimatePolygonTest, SharpEdgesAreRebuiltOnTheirPositions) {
  for (bool withConstraints : {true, false}) {
    SCOPED_TRACE(withConstraints);
    DecimationCase d(QVRTestMeshes::Grid(10));
    if (withConstraints) d.Constrain({GridVertex(1, 1)});
    QVRFyrSetOfScans* sharp = d.Factory().CreateFyrSetOfScans();
    QVRFyrScan* scan = d.Factory().CreateFyrScan(d.Polygon());
    std::vector<QVRMathPoint> line;
    for (int i = 2; i <= 8; ++i) {
      scan->AddPointNumber(d.Polygon()->GetPointOfVertex(GridVertex(i, 3)));
      line.emplace_back(i, 3, 0);
    }
    sharp->AddScan(scan);
    QVRTqmDecimatePolygon decimation(&d.Factory(), d.Polygon(), 20000);
    decimation.SetModeDecimate(1, 60, 0.1, 1);
    decimation.SetOriginPolygon(d.Polygon());
    if (withConstraints) decimation.SetAndModifyP2QConstraints(&d.Constraints());
    decimation.SetSharpEdges(sharp);
    ASSERT_EQ(decimation.Run(), 0);
    QVRFyrSetOfScans* rebuilt = decimation.GetSharpEdges();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, sharp);
    EXPECT_FALSE(d.Factory().Owns(sharp)) << "the old set is removed";
    ASSERT_EQ(rebuilt->GetNbScans(), 1);
    ASSERT_EQ(rebuilt->GetScan(1)->GetNbPoints(), 7);
    for (int k = 1; k <= 7; ++k) {
      QVRMathPoint p;
      ASSERT_TRUE(rebuilt->GetScan(1)->GetPointCoordinates(k, p));
      EXPECT_EQ(p, line[k - 1]);
    }
    EXPECT_LT(d.Polygon()->GetNbTriangles(false), 200);
    d.ExpectConstraintsFollowTheirVertices();
  }
}

TEST(QVRTqmDecimatePolygonTest, ConstraintLeftWithoutVertexFailsAndTheOthersAreRenumbered) {
  DecimationCase d(QVRTestMeshes::Grid(10));
  d.Constraints().Append(MakeConstraint({GridVertex(2, 2), 5000}));
  d.Constrain({GridVertex(7, 7), GridVertex(7, 8)});
  QVRTestDebugCapture capture;
  QVRTqmDecimatePolygon decimation(&d.Factory(), d.Polygon(), 20000);
  decimation.SetModeDecimate(1, 60, 0.1, 1);
  decimation.SetOriginPolygon(d.Polygon());
  decimation.SetAndModifyP2QConstraints(&d.Constraints());
  EXPECT_EQ(decimation.Run(), 1);
  EXPECT_TRUE(capture.Contains("@@@@ Erreur dans la projection -> ce n'est pas un vertex"));
  const QVRRawCollint* vertices = nullptr;
  d.Constraints()[1]->GetVerticesNum(vertices);
  EXPECT_EQ((*vertices)[2], 5000) << "the failed constraint keeps its remaining numbers";
  QVRMathPoint p;
  ASSERT_TRUE(d.Polygon()->GetVertexCoordinates((*vertices)[1], p));
  EXPECT_EQ(p, QVRMathPoint(2, 2, 0));
  d.Constraints()[2]->GetVerticesNum(vertices);
  ASSERT_TRUE(d.Polygon()->GetVertexCoordinates((*vertices)[2], p));
  EXPECT_EQ(p, QVRMathPoint(7, 8, 0));
}

TEST(QVRTqmDecimatePolygonTest, BadInputLeavesThePolygon) {
  struct Case {
    const char* name;
    bool factory, polygon, origin;
    QVRTqmP2QConstraint* constraint;  // null: no constraint list
    int expected;
  } cases[] = {
      {"no factory", false, true, true, nullptr, 1},
      {"no polygon", true, false, true, nullptr, 1},
      {"empty constraint", true, true, true, new QVRTqmP2QConstraint(), -1},
      {"constraints without origin", true, true, false, MakeConstraint({3}), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(4));
    QVRListPtrQVRTqmP2QConstraint constraints;
    if (c.constraint) constraints.Append(c.constraint);
    QVRTqmDecimatePolygon decimation(c.factory ? &factory : nullptr, c.polygon ? polygon : nullptr, 20000);
    decimation.SetModeDecimate(1, 10, 0.1, 0);
    if (c.origin) decimation.SetOriginPolygon(polygon);
    if (c.constraint) decimation.SetAndModifyP2QConstraints(&constraints);
    EXPECT_EQ(decimation.Run(), c.expected);
    EXPECT_EQ(polygon->GetNbTriangles(true), 32);
    EXPECT_EQ(polygon->GetNbTriangles(false), 32);
    if (c.constraint) c.constraint->Release();
  }
}

}  // namespace

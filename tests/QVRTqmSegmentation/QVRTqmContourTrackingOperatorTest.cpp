#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QVRTqmContourTrackingOperator.h"
#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmRegionTestMesh.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

namespace {

// The 4 x 4 grid split at x = 2: the region boundary runs 3-8-13-18-23 (vertex (i, j) is number
// 5 j + i + 1). Each test marks some of its edges good; the chains they make have free ends to
// track.
class QVRTqmContourTrackingOperatorTest : public ::testing::TestWithParam<bool> {
protected:
  QVRTqmContourTrackingOperatorTest() : m_mesh(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 2), GetParam()) {
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i)
        if (i == 0 || i == 4 || j == 0 || j == 4) m_mesh.Element(5 * j + i + 1).SetOpenVertex();
    m_mesh.Region(1)->ExtractBoundaryEdges(&m_edges);
    m_mesh.Region(2)->ExtractBoundaryEdges(&m_edges);
    if (GetParam()) {
      m_curvature.reset(QVRTqmCreateCurvatureOperator(m_mesh.Mesh(), m_mesh.VertexLayer(), 0));
      m_op.reset(QVRTqmCreateContourTrackingOperator(m_mesh.Mesh(), m_mesh.VertexLayer(), m_mesh.TriangleLayer(),
                                                     &m_regions, &m_edges));
    } else {
      m_curvature.reset(QVRTqmCreateCurvatureOperator(m_mesh.Polygon(), 0));
      m_op.reset(QVRTqmCreateContourTrackingOperator(m_mesh.Polygon(), &m_regions, &m_edges));
    }
    m_regions = m_mesh.RegionList();
    m_op->SetVerbose(0);
  }
  ~QVRTqmContourTrackingOperatorTest() override {
    m_op.reset();
    for (QVRTqmMeshEdge* e : m_edges.Vector()) delete e;
  }
  // Marks the boundary edges between the given pairs of vertices good.
  void MarkGood(const std::set<std::pair<int, int>>& pairs) {
    for (QVRTqmMeshEdge* e : m_edges.Vector()) {
      const int a = e->GetFirstExtremity(), b = e->GetSecondExtremity();
      if (pairs.count({std::min(a, b), std::max(a, b)})) e->SetCorrectBoundary();
    }
  }
  // The inner edges form one path between two border vertices through `through`, linked at
  // every vertex, and the free border is one closed chain of its 16 sides.
  void ExpectOnePath(const std::vector<int>& through) {
    int border = 0;
    std::map<int, int> degree;
    for (QVRTqmMeshEdge* e : m_edges.Vector()) {
      ASSERT_NE(e, nullptr);
      const int a = e->GetFirstExtremity(), b = e->GetSecondExtremity();
      EXPECT_NE(e->GetPreviousCBE(), nullptr) << a << "-" << b;
      EXPECT_NE(e->GetNextCBE(), nullptr) << a << "-" << b;
      if (BorderSide(a, b)) {
        ++border;
        continue;
      }
      ++degree[a];
      ++degree[b];
    }
    EXPECT_EQ(border, 16);
    int ends = 0;
    for (const auto& [v, d] : degree) {
      if (OnBorder(v)) {
        EXPECT_EQ(d, 1) << v;
        ++ends;
      } else {
        EXPECT_EQ(d, 2) << v;
      }
    }
    EXPECT_EQ(ends, 2);
    for (int v : through) EXPECT_EQ(degree.count(v), 1u) << v;
  }
  static bool OnBorder(int v) {
    const int i = (v - 1) % 5, j = (v - 1) / 5;
    return i == 0 || i == 4 || j == 0 || j == 4;
  }
  // Both ends on one side of the square.
  static bool BorderSide(int a, int b) {
    const int ia = (a - 1) % 5, ja = (a - 1) / 5, ib = (b - 1) % 5, jb = (b - 1) / 5;
    for (int line : {0, 4})
      if ((ia == line && ib == line) || (ja == line && jb == line)) return true;
    return false;
  }

  QVRTestDebugCapture m_capture;
  QVRTqmRegionTestMesh m_mesh;
  QVRRawCollPV m_regions;
  QVRListPtrQVRTqmMeshEdge m_edges;
  std::unique_ptr<QVRTqmCurvatureOperator> m_curvature;
  std::unique_ptr<QVRTqmContourTrackingOperator> m_op;
};

TEST_P(QVRTqmContourTrackingOperatorTest, FreeEndsAreTrackedToTheBorder) {
  MarkGood({{8, 13}, {13, 18}});
  m_op->SetCurvatureOperator(m_curvature.get());
  ASSERT_EQ(m_op->Run(), QVRDylDiag_OK);
  EXPECT_TRUE(m_capture.Contains("Nbre de PE: "));
  QVRListPtrQVRTqmMeshEdge* left = nullptr;
  EXPECT_EQ(m_op->GetResult(left), 0);

  // The edges not marked good are gone from the list and from both regions.
  std::set<const QVRTqmMeshEdge*> listed;
  for (QVRTqmMeshEdge* e : m_edges.Vector()) {
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsCorrectBoundary());
    listed.insert(e);
  }
  for (int label : {1, 2}) {
    QVRListPtrQVRTqmMeshEdge* own = nullptr;
    EXPECT_EQ(m_mesh.Region(label)->GetBoundaryEdges(own), 2);
    for (QVRTqmMeshEdge* e : own->Vector()) EXPECT_EQ(listed.count(e), 1u);
  }

  ExpectOnePath({8, 13, 18});
}

TEST_P(QVRTqmContourTrackingOperatorTest, ChainsThatMeetAreJoined) {
  // Two chains from the border, 3-8 and 18-23, each with a free end inside: tracked towards each
  // other they meet and become one path, and no candidate edge outlives the run.
  MarkGood({{3, 8}, {18, 23}});
  m_op->SetCurvatureOperator(m_curvature.get());
  ASSERT_EQ(m_op->Run(), QVRDylDiag_OK);
  EXPECT_FALSE(m_capture.Contains("DuplicatedPE est NULL"));
  QVRListPtrQVRTqmMeshEdge* left = nullptr;
  EXPECT_EQ(m_op->GetResult(left), 0);
  ExpectOnePath({8, 18});
}

TEST_P(QVRTqmContourTrackingOperatorTest, RefusalsAreKept) {
  MarkGood({{8, 13}, {13, 18}});
  // Without a curvature operator the run stops before any candidate edge is made, and says so
  // again on the next run.
  EXPECT_EQ(m_op->Run(), QVRDylDiag_OperatorNotCreated);
  m_op->SetCurvatureOperator(m_curvature.get());
  EXPECT_EQ(m_op->Run(), QVRDylDiag_OperatorNotCreated);
  QVRListPtrQVRTqmMeshEdge* left = nullptr;
  EXPECT_EQ(m_op->GetResult(left), 0);
}

INSTANTIATE_TEST_SUITE_P(BothMeshKinds, QVRTqmContourTrackingOperatorTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PolyMesh" : "Polygon"; });

TEST(QVRTqmContourTrackingOperatorFactoryTest, BadInput) {
  QVRListPtrQVRTqmMeshEdge edges;
  QVRRawCollPV regions;
  EXPECT_EQ(QVRTqmCreateContourTrackingOperator(static_cast<QVRFyrPolygon*>(nullptr), &regions, &edges), nullptr);
  EXPECT_EQ(QVRTqmCreateContourTrackingOperator(nullptr, nullptr, nullptr, &regions, &edges), nullptr);
  // A missing boundary-edge list or region list is refused by Run.
  QVRTestDebugCapture capture;
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(2), std::vector<int>(8, 1), true);
  std::unique_ptr<QVRTqmCurvatureOperator> curvature(
      QVRTqmCreateCurvatureOperator(mesh.Mesh(), mesh.VertexLayer(), 0));
  struct Case {
    const char* name;
    QVRRawCollPV* regions;
    QVRListPtrQVRTqmMeshEdge* edges;
    QVRDylDiag expected;
  } cases[] = {{"no edge list", &regions, nullptr, QVRDylDiag_MissingList},
               {"no region list", nullptr, &edges, QVRDylDiag_NoMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QVRTqmContourTrackingOperator> op(
        QVRTqmCreateContourTrackingOperator(mesh.Mesh(), mesh.VertexLayer(), mesh.TriangleLayer(), c.regions, c.edges));
    ASSERT_NE(op, nullptr);
    op->SetCurvatureOperator(curvature.get());
    EXPECT_EQ(op->Run(), c.expected);
  }
}


// A strip two squares wide split along its middle line, with only the split's first edge marked
// good: its free end is tracked up the split one edge per pass until it meets the far border.
// A strip of `rows` squares takes rows - 1 passes that accept an edge and a last one that finds no
// candidate: 10001 passes in all are allowed, a pass after 10001 is refused.
TEST(QVRTqmContourTrackingOperatorPassesTest, TrackingStopsAfterTenThousandAndOnePasses) {
  for (const auto& [rows, diag] : {std::pair{10001, QVRDylDiag_OK}, std::pair{10002, QVRDylDiag_OperationFailed}}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    QVRTqmRegionTestMesh mesh(QVRTestSurfaces::Rectangle(2, rows, 2.0, rows), QVRTqmSplitLabels(2, rows, 1), false);
    auto number = [](int i, int j) { return 3 * j + i + 1; };
    for (int j = 0; j <= rows; ++j)
      for (int i = 0; i <= 2; ++i)
        if (i != 1 || j == 0 || j == rows) mesh.Element(number(i, j)).SetOpenVertex();
    QVRListPtrQVRTqmMeshEdge edges;
    mesh.Region(1)->ExtractBoundaryEdges(&edges);
    mesh.Region(2)->ExtractBoundaryEdges(&edges);
    for (QVRTqmMeshEdge* e : edges.Vector())
      if (e->GetFirstExtremity() == number(1, 0) && e->GetSecondExtremity() == number(1, 1)) e->SetCorrectBoundary();
    QVRRawCollPV regions = mesh.RegionList();
    std::unique_ptr<QVRTqmCurvatureOperator> curvature(QVRTqmCreateCurvatureOperator(mesh.Polygon(), 0));
    std::unique_ptr<QVRTqmContourTrackingOperator> op(
        QVRTqmCreateContourTrackingOperator(mesh.Polygon(), &regions, &edges));
    op->SetVerbose(0);
    op->SetCurvatureOperator(curvature.get());
    QVRTestDebugCapture debug;
    EXPECT_EQ(op->Run(), diag);
    if (diag == QVRDylDiag_OK) {
      EXPECT_TRUE(debug.Contains("Nbre de boucles pour l'étape de ContourTracking: 10000\n"));
      EXPECT_FALSE(debug.Contains("Nbre max de boucles atteint"));
    } else {
      EXPECT_TRUE(debug.Contains("@@@@@@@@@@@ Nbre max de boucles atteint, c'est fini\n"));
    }
    op.reset();
    for (QVRTqmMeshEdge* e : edges.Vector()) delete e;
  }
}

}  // namespace

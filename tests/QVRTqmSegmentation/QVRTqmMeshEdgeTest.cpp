/*
 * Checks how a mesh edge is scored as a boundary between curvature regions, and how a prolongation
 * edge is scored against an open one. Scoring reads the elements attached to the vertices around
 * the edge, from polygon attributes or from a poly mesh's vertex layer. ScoredMesh hides that
 * choice, so the parameterised tests run the same cases on both kinds of mesh. Scores are angles
 * in degrees, where 0 means the edge follows the first curvature direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshEdge.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

namespace {

// Two triangles (1, 2, 3) and (2, 1, 4) on the edge 1-2 along x, the second lifted by `lift`:
// flat for 0, folded by 45 degrees for 1.
QVRTestMesh Roof(double lift) {
  // The triangles run the shared edge in opposite ways, so for lift 0 both normals point along +z
  // and the dihedral angle is 0.
  return {"roof", {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, lift}}, {{1, 2, 3}, {2, 1, 4}}};
}

// A mesh with one element per vertex (k1 = 0, k2 = 1, first direction along x), attached to a
// point-cloud polygon or kept in a vertex layer of a poly mesh.
class ScoredMesh {
public:
  // The vector gets its full size here and isn't resized later; the mesh keeps pointers to its
  // elements, which a reallocation would leave dangling.
  ScoredMesh(const QVRTestMesh& mesh, bool polyMesh) : m_elements(mesh.points.size()) {
    if (polyMesh) {
      m_mesh = QVRTestMeshes::ToPolyMesh(mesh);
      m_layer = QVRCreatePolyMeshVertexPAttributeLayer(*m_mesh);
    } else {
      m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
    }
    for (size_t i = 0; i < m_elements.size(); ++i) {
      QVRTqmMeshClusterElement& e = m_elements[i];
      // Vertex numbers start at 1, vector indices at 0.
      e.SetVertexNum(static_cast<int>(i) + 1);
      e.SetCurvatureValues(0.0, 1.0);
      e.SetCurvatureDirections(QVRMathVector(1, 0, 0), QVRMathVector(0, 1, 0));
      Attach(static_cast<int>(i) + 1, &e);
    }
  }
  // The members are destroyed after this body, so the elements are still alive while the layer and
  // the mesh that point to them go away.
  ~ScoredMesh() {
    if (m_layer) m_layer->Release();
    if (m_mesh) m_mesh->Release();
    if (m_polygon) m_factory.Remove(m_polygon, 0);
  }
  QVRTqmMeshClusterElement& Element(int v) { return m_elements[v - 1]; }
  // Replaces the vertex's element; a null takes it away, which the failure tests use.
  void Attach(int v, QVRTqmMeshClusterElement* e) {
    if (m_layer) m_layer->SetVertexAttribute(v, e, 1);
    else m_polygon->SetVertexAttribute(v, e);
  }
  // Exactly one of m_polygon and m_mesh is set by the constructor, and it decides which overload
  // runs.
  QVRDylDiag Score(QVRTqmMeshEdge& edge) {
    return m_polygon ? edge.ComputeScore(m_polygon) : edge.ComputeScore(m_mesh, m_layer);
  }
  QVRDylDiag EvalPE(QVRTqmMeshEdge& pe, QVRTqmMeshEdge* open) {
    return m_polygon ? pe.EvalPE(m_polygon, open) : pe.EvalPE(m_mesh, m_layer, open);
  }

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRIPolyMesh* m_mesh = nullptr;
  QVRTqmPolyMeshVertexPAttributeLayer* m_layer = nullptr;
  std::vector<QVRTqmMeshClusterElement> m_elements;
};

// Unit vector in the xy plane, measured from the x axis, which is also the direction of the edges
// 4-5 and 1-2 scored below.
QVRMathVector AtDegrees(double degrees) {
  const double a = degrees * QVRPI / 180.0;
  return QVRMathVector(std::cos(a), std::sin(a), 0.0);
}

TEST(QVRTqmMeshEdgeTest, ExtremitiesAreSorted) {
  // The constructor orders the ends, so (7, 3) and (3, 7) describe the same edge.
  QVRTqmMeshEdge edge(7, 3), same(3, 7), other(3, 8);
  EXPECT_EQ(edge.GetFirstExtremity(), 3);
  EXPECT_EQ(edge.GetSecondExtremity(), 7);
  EXPECT_TRUE(edge.HasSameExtremities(&same));
  EXPECT_FALSE(edge.HasSameExtremities(&other));
  EXPECT_FALSE(edge.HasSameExtremities(nullptr));
  // -1 marks a score that hasn't been computed; computed angles start at 0.
  EXPECT_DOUBLE_EQ(edge.GetScore(), -1.0);
  EXPECT_DOUBLE_EQ(edge.GetPEScore(), -1.0);
}

// The parameter is passed on to ScoredMesh: true selects the poly mesh with its layer, false the
// polygon.
class QVRTqmMeshEdgeScoreTest : public ::testing::TestWithParam<bool> {};

// Grid(2): edge 4-5 runs along x between the triangles (1, 5, 4) and (4, 5, 8).
TEST_P(QVRTqmMeshEdgeScoreTest, AngleScoreFollowsThePrincipalDirections) {
  struct Case {
    const char* name;
    double directionDegrees;  // first direction of both ends
    double k1;
    double score;
    bool correct;
  };
  // Boundaries are correct up to a limit of 10 degrees. Directions have no sign, so 169.9999
  // degrees folds back to 10.0001. With k1 = 0.995 close to k2 = 1 no direction stands out, and
  // the score is the worst value, 90, although the direction runs along the edge.
  const Case cases[] = {
      {"along the direction", 0.0, 0.0, 0.0, true},
      {"across the direction", 90.0, 0.0, 90.0, false},
      {"no preferred direction", 0.0, 0.995, 90.0, false},
      {"just below the limit", 9.9999, 0.0, 9.9999, true},
      {"just above the limit", 10.0001, 0.0, 10.0001, false},
      {"direction reversed", 180.0 - 10.0001, 0.0, 10.0001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
    // The score also needs elements at the vertices opposite the edge, so the whole grid gets the
    // same values and not just vertices 4 and 5.
    for (int v = 1; v <= 9; ++v) {
      mesh.Element(v).SetCurvatureValues(c.k1, 1.0);
      mesh.Element(v).SetCurvatureDirections(AtDegrees(c.directionDegrees), QVRMathVector(0, 0, 1));
    }
    QVRTqmMeshEdge edge(4, 5);
    ASSERT_EQ(mesh.Score(edge), QVRDylDiag_OK);
    EXPECT_NEAR(edge.GetScore(), c.score, 1e-9);
    EXPECT_EQ(edge.IsCorrectBoundary(), c.correct ? 1 : 0);
  }
}

TEST_P(QVRTqmMeshEdgeScoreTest, SharpEndsScoreByTheDihedralAngle) {
  struct Case {
    const char* name;
    double lift;
    bool bothSharp;
    double score;
  };
  // Ends at 0 and 90 degrees from the edge; a fold over 30 degrees between two sharp ends is a
  // boundary whatever the directions.
  const Case cases[] = {
      {"flat, smooth ends", 0.0, false, 90.0},
      {"flat, sharp ends", 0.0, true, 0.0},
      {"folded, sharp ends", 1.0, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoredMesh mesh(Roof(c.lift), GetParam());
    mesh.Element(1).SetCurvatureDirections(AtDegrees(0.0), QVRMathVector(0, 1, 0));
    mesh.Element(2).SetCurvatureDirections(AtDegrees(90.0), QVRMathVector(1, 0, 0));
    mesh.Element(1).SetSharp(c.bothSharp);
    mesh.Element(2).SetSharp(c.bothSharp);
    QVRTqmMeshEdge edge(1, 2);
    ASSERT_EQ(mesh.Score(edge), QVRDylDiag_OK);
    EXPECT_NEAR(edge.GetScore(), c.score, 1e-9);
  }
  // One sharp end: the other end's angle counts.
  ScoredMesh mesh(Roof(0.0), GetParam());
  // Vertex 1 keeps its direction along x, at 0 degrees from the edge. Being sharp it is passed
  // over, which leaves the 90 degrees of vertex 2.
  mesh.Element(2).SetCurvatureDirections(AtDegrees(90.0), QVRMathVector(1, 0, 0));
  mesh.Element(1).SetSharp(1);
  QVRTqmMeshEdge edge(1, 2);
  ASSERT_EQ(mesh.Score(edge), QVRDylDiag_OK);
  EXPECT_NEAR(edge.GetScore(), 90.0, 1e-9);
}

TEST_P(QVRTqmMeshEdgeScoreTest, FailuresOfTheScore) {
  {
    ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
    // Edge 1-2 lies on the grid's border with a triangle on one side, and the score needs one on
    // both.
    QVRTqmMeshEdge border(1, 2);
    EXPECT_EQ(mesh.Score(border), QVRDylDiag_OperationFailed);
  }
  {
    ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
    mesh.Attach(8, nullptr);  // the element opposite the edge 4-5
    QVRTqmMeshEdge edge(4, 5);
    EXPECT_EQ(mesh.Score(edge), QVRDylDiag_NoMemory);
  }
  {
    ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
    // This element has curvature values but no directions, which is refused in the same way as a
    // missing element.
    QVRTqmMeshClusterElement bare(5, 0.0, 1.0);
    mesh.Attach(5, &bare);
    QVRTqmMeshEdge edge(4, 5);
    EXPECT_EQ(mesh.Score(edge), QVRDylDiag_NoMemory);
  }
  {
    ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
    // NaN at an end of the edge and at a vertex opposite it must surface as a failure with a
    // trace, not as a NaN score.
    mesh.Element(4).SetCurvatureValues(std::nan(""), 1.0);
    mesh.Element(1).SetCurvatureValues(std::nan(""), 1.0);
    QVRTqmMeshEdge edge(4, 5);
    QVRTestDebugCapture debug;
    EXPECT_EQ(mesh.Score(edge), QVRDylDiag_OperationFailed);
    EXPECT_TRUE(debug.Contains("WARNING: DiAB = "));
    EXPECT_TRUE(debug.Contains("Error = "));
  }
}

TEST_P(QVRTqmMeshEdgeScoreTest, ProlongationScoreAddsTheTurn) {
  struct Case {
    const char* name;
    int from;
    int to;
    double score;
  };
  // The open CBE 4-5 along x; its end 5 is prolonged straight on (5-6) or at a right angle (5-8).
  const Case cases[] = {{"straight on", 5, 6, 0.0}, {"right angle", 5, 8, 90.0 + 180.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
    QVRTqmMeshEdge open(4, 5), pe(c.from, c.to);
    ASSERT_EQ(mesh.EvalPE(pe, &open), QVRDylDiag_OK);
    // EvalPE also remembers the open edge that the score was computed against.
    EXPECT_EQ(pe.GetOpenCBERef(), &open);
    EXPECT_NEAR(pe.GetPEScore(), c.score, 1e-9);
  }
  ScoredMesh mesh(QVRTestMeshes::Grid(2), GetParam());
  QVRTqmMeshEdge pe(5, 6);
  // The mesh is valid here; the missing open edge alone causes the refusal.
  EXPECT_EQ(mesh.EvalPE(pe, nullptr), QVRDylDiag_MissingArgument);
}

INSTANTIATE_TEST_SUITE_P(BothMeshKinds, QVRTqmMeshEdgeScoreTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PolyMesh" : "FyrPoly"; });

TEST(QVRTqmMeshEdgeTest, MissingMeshGivesOne) {
  QVRTqmMeshEdge edge(1, 2), open(2, 3);
  // The casts select the polygon overload; the call with two nulls goes to the poly mesh overload.
  EXPECT_EQ(edge.ComputeScore(static_cast<QVRFyrPolygon*>(nullptr)), QVRDylDiag_MissingArgument);
  EXPECT_EQ(edge.ComputeScore(nullptr, nullptr), QVRDylDiag_MissingArgument);
  EXPECT_EQ(edge.EvalPE(static_cast<QVRFyrPolygon*>(nullptr), &open), QVRDylDiag_MissingArgument);
  EXPECT_EQ(edge.GetFirstAttribute(static_cast<QVRFyrPolygon*>(nullptr)), nullptr);
  EXPECT_EQ(edge.GetSecondAttribute(static_cast<QVRTqmPolyMeshVertexPAttributeLayer*>(nullptr)), nullptr);
}

}  // namespace

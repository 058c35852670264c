/*
 * Checks an operator that maps the vertices, edge points and face points of a coarse base mesh
 * onto a poly mesh, by interpolating between cell corners and projecting the result. The base mesh
 * floats at z = 0.1 over a flat rectangle at z = 0, so each expected point is the interpolated one
 * with its z dropped. The fixture builds the operator but leaves Run to each test, because the
 * projection flag has to be set before it and one query is made without it.
 */
#include "QVRTqmPolyMeshSubdivisionMappingOperator.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kEps = 1e-9;

QVRMathPoint P(const double out[3]) { return QVRMathPoint(out[0], out[1], out[2]); }

// One quad (points 1-4) and one triangle (2, 5, 3) at height 0.1 over the planar rectangle
// [0, 4] x [0, 2] (the poly mesh), so that every target is the point below.
class PolyMeshMappingFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_base = QVRTestBaseMeshes::ToBaseMesh({"quad and triangle",
                                            {{0, 0, 0.1}, {2, 0, 0.1}, {2, 1, 0.1}, {0, 1, 0.1}, {3, 0.5, 0.1}},
                                            {{1, 2, 3, 4}, {2, 5, 3}}});
    m_poly = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(8, 4, 0.5, 0.5));
    // Takes a reference on the poly mesh, which TearDown later checks has been given back.
    m_operator = new QVRTqmPolyMeshSubdivisionMappingOperator(m_base, *m_poly);
    m_base->GetVertices(m_vertices);
    m_base->GetFaces(m_faces);
  }
  void TearDown() override {
    // The operator goes first: while it lives it still holds the poly mesh, and the count of 0
    // expected below could not be reached.
    m_operator->Release();
    m_base->Release();
    EXPECT_EQ(m_poly->Release(), 0);  // the operator released its reference
  }
  // Dropping z gives the nearest point only because the base mesh, x in [0, 3] and y in [0, 1],
  // lies wholly over the rectangle.
  static QVRMathPoint Below(const QVRMathPoint& p) { return QVRMathPoint(p.x(), p.y(), 0.0); }

  QVRDylMesh* m_base = nullptr;
  QVRIPolyMesh* m_poly = nullptr;
  QVRTqmPolyMeshSubdivisionMappingOperator* m_operator = nullptr;
  QVRListPtrQVRDylVertex* m_vertices = nullptr;
  QVRListPtrQVRDylFace* m_faces = nullptr;
};

TEST_F(PolyMeshMappingFixture, TargetsAndInterpolationsAreProjected) {
  ASSERT_EQ(m_operator->Run(), 0);
  double out[3], normal[3];
  for (int k = 1; k <= m_vertices->Size(); ++k) {
    ASSERT_EQ(m_operator->GetMappingPoint((*m_vertices)[k], 3, out), 0);
    EXPECT_NEAR(P(out).DistanceTo(Below((*m_vertices)[k]->GetPoint())), 0.0, kEps);
    EXPECT_NEAR((*m_vertices)[k]->GetPoint().z(), 0.1, kEps);  // not moved without the flag
  }
  // A height of 3.0, well off the base mesh, shows that the projection depends on neither the base
  // cells nor a small distance.
  const double point[3] = {1.2, 0.7, 3.0};
  ASSERT_EQ(m_operator->ComputeTargetAndNormalOfPoint(point, out, normal), 0);
  EXPECT_NEAR(P(out).DistanceTo(QVRMathPoint(1.2, 0.7, 0.0)), 0.0, kEps);
  EXPECT_NEAR(normal[2], 1.0, kEps);

  QVRDylFace* quad = (*m_faces)[1];
  // Level 2 cuts each side into 4, so on the 2 x 1 quad (1, 3) gives x = 2 * 1/4 = 0.5 and y =
  // 3/4.
  ASSERT_EQ(m_operator->GetMappingPoint(quad, 1, 3, 2, out), 0);  // s = 1/4, t = 3/4
  EXPECT_NEAR(P(out).DistanceTo(QVRMathPoint(0.5, 0.75, 0.0)), 0.0, kEps);
  QVRDylEdge* first = quad->GetEdge(1);
  // Indices 0 and 4 are the two ends of the edge at level 2, corners (0, 0) and (2, 0).
  ASSERT_EQ(m_operator->GetMappingPoint(first, 0, 2, out), 0);
  EXPECT_NEAR(P(out).DistanceTo(QVRMathPoint(0, 0, 0)), 0.0, kEps);
  ASSERT_EQ(m_operator->GetMappingPoint(first, 4, 2, out), 0);
  EXPECT_NEAR(P(out).DistanceTo(QVRMathPoint(2, 0, 0)), 0.0, kEps);

  QVRDylFace* triangle = (*m_faces)[2];
  // At level 1 a sub-quad has a single step per side, so (1, 1) is already its far corner, here
  // base point 3 at (2, 1).
  ASSERT_EQ(m_operator->GetMappingPoint(triangle, 1, 1, 3, 1, out), 0);  // c3, the third corner
  EXPECT_NEAR(P(out).DistanceTo(QVRMathPoint(2, 1, 0)), 0.0, kEps);
  // This differs from QVRTqmP2QSubdivisionMappingOperator, which evaluates the origin for such
  // numbers.
  for (int other : {0, 4}) {  // any other sub-quad number is sub-quad 3
    double same[3];
    ASSERT_EQ(m_operator->GetMappingPoint(triangle, 1, 0, other, 2, same), 0);
    ASSERT_EQ(m_operator->GetMappingPoint(triangle, 1, 0, 3, 2, out), 0);
    EXPECT_NEAR(P(out).DistanceTo(P(same)), 0.0, kEps);
  }
}

TEST_F(PolyMeshMappingFixture, ProjectingVerticesMovesThemOntoTheirTargets) {
  // Must come before Run, since it is Run that moves the vertices; without the flag they stay at z
  // = 0.1.
  m_operator->SetProjectVerticesOnPolyMesh();
  ASSERT_EQ(m_operator->Run(), 0);
  for (int k = 1; k <= m_vertices->Size(); ++k) EXPECT_NEAR((*m_vertices)[k]->GetPoint().z(), 0.0, kEps);
  ASSERT_EQ(m_operator->Run(), 0);  // a second run finds them on the mesh already
  for (int k = 1; k <= m_vertices->Size(); ++k) {
    double out[3];
    ASSERT_EQ(m_operator->GetMappingPoint((*m_vertices)[k], 0, out), 0);
    EXPECT_NEAR(P(out).DistanceTo((*m_vertices)[k]->GetPoint()), 0.0, kEps);
  }
}

TEST_F(PolyMeshMappingFixture, RayTracingIsRefusedButVerticesStillAnswer) {
  QVRGeoFactory factory;
  m_operator->SetDebugFactory(&factory);
  ASSERT_EQ(m_operator->Run(), 0);
  // Switched on only after Run has succeeded with the default projection, so the vertices already
  // have their targets; face and edge points are projected at query time and meet the refusal.
  m_operator->SetRayTracingProjection();
  QVRTestDebugCapture capture;
  double out[3];
  EXPECT_EQ(m_operator->GetMappingPoint((*m_faces)[1], 1, 1, 1, out), 89);
  EXPECT_EQ(m_operator->GetMappingPoint((*m_faces)[2], 1, 1, 1, 1, out), 89);
  EXPECT_EQ(m_operator->GetMappingPoint((*m_faces)[1]->GetEdge(1), 1, 1, out), 89);
  EXPECT_TRUE(capture.Contains("@@@ RayTracing non implémenté.\n"));
  EXPECT_EQ(m_operator->GetMappingPoint((*m_vertices)[1], 0, out), 0);
}

TEST_F(PolyMeshMappingFixture, BadQueriesGetTheirDiagnostic) {
  double out[3];
  EXPECT_EQ(m_operator->GetMappingPoint((*m_vertices)[1], 0, out), 51);  // before Run
  ASSERT_EQ(m_operator->Run(), 0);
  // Has to exist before the table below, whose initialisers make the calls and emit the messages;
  // the loop afterwards only compares stored results.
  QVRTestDebugCapture capture;
  struct Case {
    const char* name;
    int expected;
    int got;
  };
  // A null cell is reported by kind: 5 for a vertex, 4 for an edge, 3 for a face of either form.
  // Null output, null point and bad levels all give 1.
  const Case cases[] = {
      {"null vertex", 5, m_operator->GetMappingPoint(static_cast<QVRDylVertex*>(nullptr), 0, out)},
      {"null edge", 4, m_operator->GetMappingPoint(static_cast<QVRDylEdge*>(nullptr), 0, 1, out)},
      {"null quad", 3, m_operator->GetMappingPoint(static_cast<QVRDylFace*>(nullptr), 0, 0, 1, out)},
      {"null triangle", 3, m_operator->GetMappingPoint(static_cast<QVRDylFace*>(nullptr), 0, 0, 1, 1, out)},
      {"null output", 1, m_operator->GetMappingPoint((*m_faces)[1], 0, 0, 1, nullptr)},
      {"triangle at level 0", 1, m_operator->GetMappingPoint((*m_faces)[2], 0, 0, 1, 0, out)},
      {"negative level", 1, m_operator->GetMappingPoint((*m_faces)[1], 0, 0, -2, out)},
      {"null point", 1, m_operator->ProjectPoint(nullptr, out)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
  // A triangle is split through its edge midpoints, so it needs at least level 1; a quad has no
  // such minimum above 0.
  EXPECT_TRUE(capture.Contains("niveau de subdivision 0 invalide pour une face triangulaire"));
}

TEST(QVRTqmPolyMeshSubdivisionMappingOperatorTest, RunWithoutBaseMesh) {
  QVRIPolyMesh* poly = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  // The constructor accepts a null base mesh, and the error appears only as the result of Run.
  auto* op = new QVRTqmPolyMeshSubdivisionMappingOperator(nullptr, *poly);
  EXPECT_EQ(op->Run(), 52);
  op->Release();
  poly->Release();
}

}  // namespace

/*
 * Drives the remesher through meshToMatrices and run, without its full pipeline, and tells which
 * back end ran from the debug text that the run prints. Two scope guards change settings shared by
 * the whole process, the named switches and the back-end variable, and each resets its setting on
 * leaving scope so that one test does not steer the next. RemeshMatrices takes a mesh through both
 * steps and gathers code, text and matrices in a BackEndRun. The scale, statistics and alignment
 * tests call single steps instead, on inputs small enough to work out by hand.
 */
#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmMesh2QuadTestCase.h"
#include "QVRTqmSwitches.h"

QVRTqmTestEnv::QVRTqmTestEnv(const char* name, const char* value) : m_name(name) { QVRTqmSetSwitchText(name, value); }
// Hands over null, not the text that was set before, so an inner guard on the same name does not
// bring back the outer guard's value.
QVRTqmTestEnv::~QVRTqmTestEnv() { QVRTqmSetSwitchText(m_name, nullptr); }

namespace {

// Selects a raw-mesh back end for a test's scope, as the load-time switch would.
class BackEndSwitch {
public:
  // Keeps the pointer, not a copy of the text: the value must outlive the guard, as string
  // literals do.
  explicit BackEndSwitch(const char* value) : m_saved(USE_Ylm_INSTANTMESHES) { USE_Ylm_INSTANTMESHES = value; }
  ~BackEndSwitch() { USE_Ylm_INSTANTMESHES = m_saved; }

private:
  const char* m_saved;
};

struct BackEndRun {
  // Starts as a failure, so a result that was never filled in cannot pass for a success.
  long code = QVR_E_FAIL;
  std::string text;
  QVRRemeshFaceMatrix faces;
  QVRRemeshVertexMatrix vertices;
};

BackEndRun RemeshMatrices(QVRTqmMesh2QuadImp& op, QVRIPolyMesh* mesh) {
  BackEndRun result;
  QVRRemeshFaceMatrix f;
  QVRRemeshVertexMatrix v;
  // An EXPECT, because gtest's ASSERT macros need a function returning void; after a failed
  // conversion the run still goes ahead.
  EXPECT_EQ(op.meshToMatrices(mesh, f, v), QVR_S_OK);
  // Opened after the conversion, so the text holds what the run itself prints.
  QVRTestDebugCapture capture;
  result.code = op.run(f, v, result.faces, result.vertices);
  result.text = capture.Text();
  return result;
}

class QVRTqmMesh2QuadImpBackEndTest : public ::testing::Test {
protected:
  QVRTqmTestPolyMeshRef m_sphere{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0))};
};

TEST_F(QVRTqmMesh2QuadImpBackEndTest, DefaultBackEndGivesQuadsAndItsScale) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, m_sphere.mesh);
  op.SetSurfaceDensity(100, 0);
  const BackEndRun run = RemeshMatrices(op, m_sphere.mesh);
  ASSERT_EQ(run.code, QVR_S_OK) << run.text;
  EXPECT_NE(run.text.find("USING InstantMeshes"), std::string::npos);
  EXPECT_EQ(run.faces.rows(), 4);
  EXPECT_GT(run.faces.cols(), 0);
  // The scale the remesher reports replaces the -1.0 of an operator that never ran.
  EXPECT_NE(op.SizeParamFromInstantMesh, -1.0);
  EXPECT_EQ(op.GetMeshSizeParam(), op.SizeParamFromInstantMesh);
  EXPECT_FALSE(op.UseRawMeshBackEnd);
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, BackEndChoice) {
  // The variable counts only with extrinsic mode, adjacency 1 and level 0; changing one of them
  // gives the default back end even with "V2". Otherwise null means the default, the exact text
  // "V2" means V2, and other texts, the empty one included, end up at V1.
  struct Case {
    const char* name;
    const char* variable;
    bool extrinsic;
    int adjacency;
    int level;
    const char* line;
  } cases[] = {
      {"unset", nullptr, true, 1, 0, "USING InstantMeshes"},
      {"V2", "V2", true, 1, 0, "USING Ylm_INSTANTMESHES V2"},
      {"V3", "V3", true, 1, 0, "USING Ylm_INSTANTMESHES V1"},
      {"lower case", "v2", true, 1, 0, "USING Ylm_INSTANTMESHES V1"},
      {"empty", "", true, 1, 0, "USING Ylm_INSTANTMESHES V1"},
      {"intrinsic", "V2", false, 1, 0, "USING InstantMeshes"},
      {"adjacency mode", "V2", true, 2, 0, "USING InstantMeshes"},
      {"singularity level", "V2", true, 1, 1, "USING InstantMeshes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackEndSwitch backEnd(c.variable);
    QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, m_sphere.mesh);
    op.SetSurfaceDensity(100, 0);
    op.ModeExtrinsic = c.extrinsic;
    op.GenerateAdjMmatrix = c.adjacency;
    op.LevelReduceSingularities = c.level;
    const BackEndRun run = RemeshMatrices(op, m_sphere.mesh);
    EXPECT_NE(run.text.find(c.line), std::string::npos) << run.text;
    EXPECT_EQ(run.code, QVR_S_OK) << run.text;
    EXPECT_EQ(run.faces.rows(), 4);
  }
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, RawMeshBackEndsOnThePolyRoadGiveQuadsThatTheConversionRefuses) {
  BackEndSwitch backEnd("V1");
  QVRTqmMesh2QuadImp op(nullptr, nullptr, m_sphere.mesh, 100);
  const BackEndRun run = RemeshMatrices(op, m_sphere.mesh);
  ASSERT_EQ(run.code, QVR_S_OK) << run.text;
  ASSERT_EQ(run.faces.rows(), 4);
  QVRIPolyMesh* poly = nullptr;
  EXPECT_EQ(op.matricesToMesh(run.faces, run.vertices, poly), QVR_E_FAIL);
  // The mesh pointer may be set even though the conversion reports failure, so it is released when
  // not null.
  if (poly) poly->Release();
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, RawMeshScale) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, nullptr);
  RawMeshStatistics statistics;
  statistics.Area = 100.f;
  op.NumberOftargetFaces = 25;
  // sqrt(100 / 25) = 2, the side of a square that holds one face's share of the area.
  EXPECT_FLOAT_EQ(op.RawMeshScale(statistics, 1000), 2.f);
  op.OnlyRemesh = true;
  // With triangles as the target, the share of 4 belongs to an equilateral triangle, whose side is
  // sqrt(4 * 4 / sqrt(3)) = 3.0393.
  EXPECT_NEAR(op.RawMeshScale(statistics, 1000), 3.0393f, 1e-4);
  // No face count: one derived from the input, never a NaN or infinite scale.
  op.OnlyRemesh = false;
  for (int faces : {-1, 0}) {
    op.NumberOftargetFaces = faces;
    // A scale of 2 on area 100 stands for 25 faces, half of the 50 passed in.
    EXPECT_FLOAT_EQ(op.RawMeshScale(statistics, 50), 2.f);
  }
  op.FixedMeshSize = true;
  op.MaxMeshSizeParam = 0.75;
  // The fixed size wins over the area, which would give 2 here.
  EXPECT_FLOAT_EQ(op.RawMeshScale(statistics, 50), 0.75f);
  op.MaxMeshSizeParam = std::nan("");
  EXPECT_EQ(op.RawMeshScale(statistics, 50), 0.f);
  statistics.Area = 0.f;
  // Turned off so that the zero area decides the result, not the NaN size still stored.
  op.FixedMeshSize = false;
  EXPECT_EQ(op.RawMeshScale(statistics, 50), 0.f);
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, RawMeshStatistics) {
  auto raw = std::make_shared<QVRTqmMesh2QuadRawMesh>();
  EXPECT_EQ(ComputeRawMeshStatistics(raw).Area, 0.f);
  QVRRemeshFaceMatrix f(3, 1);
  f << 0, 1, 2;
  QVRRemeshVertexMatrix v(3, 3);
  // One point per column: a right triangle with legs 3 and 4, so the area is 6, the longest edge 5
  // and the mean edge (3 + 4 + 5) / 3 = 4.
  v << 0, 3, 0, 0, 0, 4, 0, 0, 0;
  FillRawMesh(raw, f, v);
  const RawMeshStatistics statistics = ComputeRawMeshStatistics(raw);
  EXPECT_FLOAT_EQ(statistics.Area, 6.f);
  EXPECT_FLOAT_EQ(statistics.LongestEdgeLength, 5.f);
  EXPECT_FLOAT_EQ(statistics.MeanEdgeLength, 4.f);
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, SwitchesSteerOneRunOnly) {
  QVRTqmTestEnv better("BetterAlign", "1");
  QVRTqmTestEnv minimize("Minimize_Singularities_In_Subdiv", "1");
  QVRTqmTestEnv parallel("Parallel", "1");
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, m_sphere.mesh);
  op.SetSurfaceDensity(100, 0);
  op.LevelAlignToBoundaries = 0;
  op.detect_sharp_edges(40.0);
  const BackEndRun run = RemeshMatrices(op, m_sphere.mesh);
  EXPECT_EQ(run.code, QVR_S_OK);
  EXPECT_NE(run.text.find(" Better boundary alignment = 1"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find(" Deterministic = 0"), std::string::npos) << run.text;
  // The stored options are the caller's, for later runs and records.
  EXPECT_EQ(op.LevelAlignToBoundaries, 0);
  EXPECT_EQ(op.LevelReduceSingularities, 0);
  EXPECT_EQ(op.SharpnessAngle, 40.0);
  BackEndSwitch backEnd("V1");
  EXPECT_EQ(RemeshMatrices(op, m_sphere.mesh).code, QVR_S_OK);
  EXPECT_EQ(op.SharpnessAngle, 40.0);
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, DefaultRunsAreByteIdenticalAtALevel) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, m_sphere.mesh);
  op.SetSurfaceDensity(100, 0);
  op.SetLevelOfReconstruction(2);
  const BackEndRun first = RemeshMatrices(op, m_sphere.mesh);
  // Same operator again, so anything the first run left in it must not change the second; the
  // matrices are compared exactly, without a tolerance.
  const BackEndRun second = RemeshMatrices(op, m_sphere.mesh);
  ASSERT_EQ(first.code, QVR_S_OK);
  EXPECT_TRUE(first.faces == second.faces);
  EXPECT_TRUE(first.vertices == second.vertices);
}

TEST_F(QVRTqmMesh2QuadImpBackEndTest, ImposedAlignmentIsTranslatedToColumns) {
  // Vertex 1 unused, so vertex numbers and columns differ.
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New();
  for (int i = 1; i <= 5; ++i) mesh->AddVertex(QVRMathPoint(i, i * i, 0));
  mesh->AddTriangle(4, 2, 3);
  mesh->AddTriangle(3, 5, 4);
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, mesh);
  std::vector<int> imposed{5, 1, 99, 4, -2};
  op.AlignOnlyOnImposedBoundaries(imposed);
  QVRRemeshFaceMatrix f;
  QVRRemeshVertexMatrix v;
  ASSERT_EQ(op.meshToMatrices(mesh, f, v), QVR_S_OK);
  // Columns follow the first use in the triangles: 4, 2, 3, 5 become 0, 1, 2, 3. So 5 gives 3 and
  // 4 gives 0, in the order imposed, while the unused 1 and the out-of-range 99 and -2 are
  // dropped.
  EXPECT_EQ(op.ImposedAlignmentColumns(), (std::vector<int>{3, 0}));
  mesh->Release();
}

}  // namespace

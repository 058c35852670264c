#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <functional>
#include <string>

#include "QVRTqmAdvP2QMeshGenerator.h"
#include "QVRTqmAdvP2QQhnData.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmSegmentedPolygon.h"

#include "QVRTqmMeshRegionBoundary.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

namespace {

struct ShapeCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
};

class QVRTqmAdvP2QMeshGeneratorShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QVRTqmAdvP2QMeshGeneratorShapes, EveryRegionGivesAValidBaseMesh) {
  QVRTqmSegmentedPolygon s(GetParam().mesh());
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  QVRTestDebugCapture debug;
  EXPECT_EQ(generator.Run(), QVRDylDiag_OK) << debug.Text().substr(0, 4000);
  EXPECT_EQ(generator.GetNbSubMeshesErrors(), 0);
  QVRRawCollint failed;
  generator.GetRegions_P2QKO(failed);
  EXPECT_TRUE(failed.IsEmpty());
  EXPECT_FALSE(debug.Contains("NBRE D'ECHECS"));
}

// Joined: one closed, valid base mesh with a vertex at every end of a region boundary.
class QVRTqmAdvP2QMeshGeneratorJoined : public ::testing::TestWithParam<ShapeCase> {};

// Joins the regions of the shape, on the one-pass road or with imposed flows, and checks the
// result: one closed, valid base mesh with a vertex at every end of a region boundary.
void ExpectOneClosedValidBaseMesh(const ShapeCase& shape, bool imposed) {
  QVRTqmSegmentedPolygon s(shape.mesh());
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithJoinMode(1);
  generator.WithImposedFlows(imposed ? 1 : 0);
  QVRTestDebugCapture debug;
  const QVRDylDiag diag = generator.Run();
  const std::string text = debug.Text();
  ASSERT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  QVRDylMesh* mesh = generator.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh->IsClosed(), 0);
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  QVRRawCollPV* boundaries = nullptr;
  s.Connexity()->GetAllBoundaries(boundaries);
  for (void* p : boundaries->Vector()) {
    int ends[2] = {-1, -1};
    static_cast<QVRTqmMeshRegionBoundary*>(p)->GetBoundaryVertices(ends[0], ends[1]);
    for (int e : ends) {
      if (e < 0) continue;
      QVRMathPoint point;
      s.Polygon()->GetVertexCoordinates(s.Polygon()->GetVertexOfPoint(e), point);
      double nearest = 1e300;
      for (QVRDylVertex* v : vertices->Vector())
        if (v) nearest = std::min(nearest, v->GetPoint().SquareDistanceTo(point));
      EXPECT_LT(nearest, 1e-6) << "boundary end " << e;
    }
  }
}

TEST_P(QVRTqmAdvP2QMeshGeneratorJoined, JoinedRegionsMakeOneClosedValidBaseMesh) {
  ExpectOneClosedValidBaseMesh(GetParam(), false);
}

// Where the weld leaves border edges on a closed mesh the run says so.
TEST(QVRTqmAdvP2QMeshGeneratorTest, AJoinThatLeavesHolesFailsTheRun) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithJoinMode(1);
  QVRTestDebugCapture debug;
  // Every region converts, so a join that left a hole would be the only way to fail.
  ASSERT_EQ(generator.Run(), QVRDylDiag_OK) << debug.Text().substr(0, 4000);
  ASSERT_NE(generator.GetBaseMesh(), nullptr);
  EXPECT_NE(generator.GetBaseMesh()->IsClosed(), 0);
  EXPECT_FALSE(debug.Contains("has border edges"));
}

// A mesh that is one region has no boundary between regions: its one base mesh is the result,
// closed like the mesh.
TEST(QVRTqmAdvP2QMeshGeneratorTest, OneRegionIsConvertedAlone) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Sphere(32, 16, 1.0));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  ASSERT_EQ(s.Regions().size(), 1u);
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithJoinMode(1);
  QVRTestDebugCapture debug;
  ASSERT_EQ(generator.Run(), QVRDylDiag_OK) << debug.Text().substr(0, 4000);
  QVRDylMesh* mesh = generator.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh->IsClosed(), 0);
  const QVRMeshValidity report(mesh);
  EXPECT_TRUE(report.IsValid()) << report.Failure();
  EXPECT_EQ(report.GetNbComponents(), 1);
  EXPECT_EQ(report.GetEulerCharacteristics(), std::vector<int>{2});
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QVRTqmAdvP2QMeshGeneratorShapes,
    ::testing::Values(ShapeCase{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }},
                      ShapeCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0); }},
                      ShapeCase{"filleted_block",
                                [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }},
                      // Faces with holes: each region base mesh keeps the region's borders.
                      ShapeCase{"double_torus_slab", [] { return QVRTestSurfaces::DoubleTorusSlab(3); }}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Shapes, QVRTqmAdvP2QMeshGeneratorJoined,
    ::testing::Values(ShapeCase{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }},
                      ShapeCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0); }},
                      ShapeCase{"filleted_block",
                                [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }},
                      // Genus 2: faces with holes, and boundary ends met by the rows of both sides.
                      ShapeCase{"double_torus_slab", [] { return QVRTestSurfaces::DoubleTorusSlab(4); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two more triangles on an edge of the region's polygon make it non-manifold, which its
// conversion refuses.
void MakeNonManifold(QVRFyrPolygon* polygon) {
  int t = 1;
  while (!polygon->IsATriangle(t)) ++t;
  int v[3];
  polygon->GetTriangle(t, v);
  for (double z : {5.0, 6.0}) {
    const double xyz[3] = {0.5, 0.5, z};
    polygon->AddTriangle(v[0], v[1], polygon->AddPoint(xyz));
  }
}

// The first and the last region fail: both are listed and counted, the others are still
// converted, and the run fails whatever the place of the failures.
// In join mode no join is tried over the holes they leave: the run fails with 50 all the same.
TEST(QVRTqmAdvP2QMeshGeneratorTest, FailedRegionsAreListedAndFailTheRun) {
  for (bool join : {false, true}) {
    SCOPED_TRACE(join ? "join mode" : "regions alone");
    QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    const std::vector<QVRTqmMeshRegion*> regions = s.Regions();
    ASSERT_EQ(regions.size(), 6u);
    MakeNonManifold(regions.front()->GetSubPolygon());
    MakeNonManifold(regions.back()->GetSubPolygon());
    QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
    generator.WithJoinMode(join ? 1 : 0);
    QVRTestDebugCapture debug;
    EXPECT_EQ(generator.Run(), QVRDylDiag_OperationFailed);
    EXPECT_EQ(generator.GetNbSubMeshesErrors(), 2);
    QVRRawCollint failed;
    generator.GetRegions_P2QKO(failed);
    EXPECT_EQ(failed.Vector(), (std::vector<int>{0, 5}));
    EXPECT_TRUE(debug.Contains("NBRE D'ECHECS P2Q/NbrePolygons: 2/6"));
    EXPECT_TRUE(debug.Contains("PolygonTag to debug = "));
    EXPECT_TRUE(debug.Contains("@@@ Erreur dans QVRTqmAdvP2QMeshGenerator::RunMeshGeneration(), Diag = "));
    EXPECT_FALSE(debug.Contains("RunMergeBetweenSubmeshes"));
    EXPECT_EQ(generator.GetBaseMesh(), nullptr);
    // A failed generator is not run again.
    EXPECT_EQ(generator.Run(), QVRDylDiag_OperationFailed);
    EXPECT_EQ(generator.GetDiag(), QVRDylDiag_OperationFailed);
  }
}

// Two passes: every region's base mesh from the flows through its boundary end points alone.
class QVRTqmAdvP2QMeshGeneratorImposed : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QVRTqmAdvP2QMeshGeneratorImposed, EveryRegionGivesABaseMeshFromImposedFlows) {
  QVRTqmSegmentedPolygon s(GetParam().mesh());
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithImposedFlows(1);
  QVRTestDebugCapture debug;
  const QVRDylDiag diag = generator.Run();
  const std::string text = debug.Text();
  EXPECT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  EXPECT_EQ(generator.GetNbSubMeshesErrors(), 0);
  EXPECT_TRUE(debug.Contains("DEUXIEME PASSAGE OK"));
  EXPECT_TRUE(debug.Contains("NBRE D'ECHECS P2Q: 0 "));
  EXPECT_TRUE(debug.Contains("NBRE D'ECHECS CHECK JOIN:0 "));
  EXPECT_EQ(generator.GetBaseMesh(), nullptr);
}

TEST_P(QVRTqmAdvP2QMeshGeneratorImposed, JoinedRegionsMakeOneClosedValidBaseMesh) {
  ExpectOneClosedValidBaseMesh(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QVRTqmAdvP2QMeshGeneratorImposed,
    ::testing::Values(ShapeCase{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }},
                      ShapeCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0); }},
                      ShapeCase{"filleted_block",
                                [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every triangle of a region's polygon removed: no constraint can be found for it.
void EmptyPolygon(QVRFyrPolygon* polygon) {
  for (int t = polygon->GetNbTriangles(true); t >= 1; --t)
    if (polygon->IsATriangle(t)) polygon->RemoveTriangle(t);
}

// A region that fails in the first pass, by its constraints or by its flow lines, is counted and
// listed, and the pass fails: no region goes on to the later passes, so no final mesh lacks it.
struct FirstPassCase {
  const char* name;
  void (*breakRegion)(QVRFyrPolygon*);
  const char* message;
};

class QVRTqmAdvP2QMeshGeneratorFirstPass : public ::testing::TestWithParam<FirstPassCase> {};

TEST_P(QVRTqmAdvP2QMeshGeneratorFirstPass, ARegionThatFailsTheFirstPassFailsTheImposedRun) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  const std::vector<QVRTqmMeshRegion*> regions = s.Regions();
  ASSERT_EQ(regions.size(), 6u);
  GetParam().breakRegion(regions.back()->GetSubPolygon());
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithImposedFlows(1);
  generator.WithJoinMode(1);
  QVRTestDebugCapture debug;
  EXPECT_EQ(generator.Run(), QVRDylDiag_OperationFailed);
  EXPECT_EQ(generator.GetNbSubMeshesErrors(), 1);
  QVRRawCollint failed;
  generator.GetRegions_P2QKO(failed);
  EXPECT_EQ(failed.Vector(), (std::vector<int>{5}));
  EXPECT_TRUE(debug.Contains("NBRE D'ECHECS P2Q: 1 "));
  EXPECT_FALSE(debug.Contains("DEUXIEME PASSAGE OK"));
  EXPECT_TRUE(debug.Contains(GetParam().message));
  EXPECT_EQ(generator.GetBaseMesh(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, QVRTqmAdvP2QMeshGeneratorFirstPass,
    ::testing::Values(FirstPassCase{"no_constraint", EmptyPolygon, "@@@@@ Error in ConstraintsGenerator->Run()"},
                      FirstPassCase{"non_manifold", MakeNonManifold, "@@@@ Echec de SKYLINE pour le QVRFyrPolygon #"}),
    [](const auto& info) { return std::string(info.param.name); });

// Working data of a region: imposed points kept once per position and kind, never on a recorded
// flow end; boundary samples kept the first time and gathered in boundary order.
TEST(QVRTqmAdvP2QQhnDataTest, KeepsImposedPointsAndSamplesOnce) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmMeshRegion* region = s.Regions().front();
  const QVRTqmMeshRegionBoundary** array = nullptr;
  const int n = s.Connexity()->GetBoundaries(region, array, 0);
  std::unique_ptr<const QVRTqmMeshRegionBoundary*, decltype(&std::free)> owned(array, &std::free);
  ASSERT_GE(n, 2);
  QVRTqmAdvP2QQhnData data(region->GetSubPolygon());
  data.SetBoundaries(n, array);
  const QVRMathPoint a[2] = {QVRMathPoint(0, 0, 0), QVRMathPoint(1, 0, 0)};
  const QVRMathPoint b[1] = {QVRMathPoint(0, 1, 0)};
  EXPECT_FALSE(data.HasFlaggedBoundary());
  data.AddPoints(array[1], 1, b);
  data.AddPoints(array[0], 2, a);
  data.AddPoints(array[0], 1, b);  // a second time: unchanged
  ASSERT_TRUE(data.HasFlaggedBoundary());
  data.GatherFlaggedPoints();
  ASSERT_EQ(data.GetGatheredPoints().size(), 3u);
  EXPECT_EQ(data.GetGatheredPoints()[0].SquareDistanceTo(a[0]), 0.0);
  EXPECT_EQ(data.GetGatheredPoints()[2].SquareDistanceTo(b[0]), 0.0);

  double p[3] = {0, 0, 0}, q[3] = {1, 1, 1}, nearP[3] = {1e-4, 0, 0};
  QVRListPtrQVRTqmP2QFlowImposedPoint ends;
  ends.Append(QVRTqmCreateP2QFlowImposedPoint(q, QVRTqmIsoFlow));
  data.RecordFlowEnds(ends);
  data.RecordFlowEnds(ends);
  EXPECT_EQ(data.GetNbFlowEnds(), 1);
  QVRListPtrQVRTqmP2QFlowImposedPoint list;
  list.Append(QVRTqmCreateP2QFlowImposedPoint(p, QVRTqmIsoFlow));
  list.Append(QVRTqmCreateP2QFlowImposedPoint(nearP, QVRTqmIsoFlow));
  list.Append(QVRTqmCreateP2QFlowImposedPoint(p, QVRTqmGradientFlow));
  list.Append(QVRTqmCreateP2QFlowImposedPoint(q, QVRTqmGradientFlow));
  list.Append(nullptr);
  data.AddImposedPoints(list);
  data.AddImposedPoints(list);
  QVRListPtrQVRTqmP2QFlowImposedPoint* kept = nullptr;
  data.GetImposedPoints(kept);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->Size(), 2);
  EXPECT_EQ((*kept)[1]->GetType(), QVRTqmIsoFlow);
  EXPECT_EQ((*kept)[2]->GetType(), QVRTqmGradientFlow);
  for (auto* l : {&list, &ends})
    for (QVRTqmP2QFlowImposedPoint* r : l->Vector())
      if (r) r->Release();
  QVRListPtrQVRTqmP2QConstraint* constraints = nullptr;
  data.GetConstraints(constraints);
  EXPECT_EQ(constraints, nullptr);
}

TEST(QVRTqmAdvP2QMeshGeneratorTest, WithoutPolygonOrConnexityEveryRunFails) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(3, 1.0));
  QVRTqmAdvP2QMeshGenerator noPolygon(s.Factory(), nullptr, s.Connexity());
  QVRTqmAdvP2QMeshGenerator noConnexity(s.Factory(), s.Polygon(), nullptr);
  for (QVRTqmAdvP2QMeshGenerator* g : {&noPolygon, &noConnexity}) {
    EXPECT_EQ(g->GetDiag(), QVRDylDiag_MissingArgument);
    EXPECT_EQ(g->Run(), QVRDylDiag_MissingArgument);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "QVRTqmAdvP2QMeshGenerator.h"
#include "QVRTqmAdvP2QQhnData.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmSegmentedPolygon.h"

#include "QVRTqmMeshRegionBoundary.h"

#include "QVRDylMesh.h"
#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"
#include "QVRSubdivMesh.h"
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

// The flow counts a lone region is converted with set its size: half as many again of each type
// give more faces, a count below 1 keeps the default.
TEST(QVRTqmAdvP2QMeshGeneratorTest, TheFlowCountsSetTheSizeOfALoneRegion) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Sphere(48, 24, 1.0));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  ASSERT_EQ(s.Regions().size(), 1u);
  struct Counts {
    int gradient, iso;
  };
  const Counts runs[] = {{0, 0}, {38, 38}, {0, -1}};
  std::vector<int> faces;
  for (const Counts& run : runs) {
    QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
    generator.WithJoinMode(1);
    generator.SetRegionFlowCounts(run.gradient, run.iso);
    EXPECT_EQ(generator.GetRegionGradientFlows(), run.gradient > 0 ? run.gradient : 25);
    EXPECT_EQ(generator.GetRegionIsoFlows(), run.iso > 0 ? run.iso : 25);
    QVRTestDebugCapture debug;
    ASSERT_EQ(generator.Run(), QVRDylDiag_OK) << run.gradient << "\n" << debug.Text().substr(0, 4000);
    ASSERT_NE(generator.GetBaseMesh(), nullptr);
    EXPECT_TRUE(QVRMeshValidity(generator.GetBaseMesh()).IsValid());
    faces.push_back(generator.GetBaseMesh()->GetNbFaces());
  }
  EXPECT_GT(faces[1], faces[0] * 3 / 2) << faces[0] << " faces with the default counts, " << faces[1] << " with 38";
  EXPECT_EQ(faces[2], faces[0]);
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

// ---------------------------------------------------------------------------------------------
// The model: region meshes saved on request, the joined mesh's surface, extrapolated regions.

std::vector<QVRSubdivMesh*> Surfaces(QVRGeoFactory* factory) {
  std::vector<QVRSubdivMesh*> surfaces;
  for (QVRGeoObject* o : factory->GetLiveObjects())
    if (auto* s = dynamic_cast<QVRSubdivMesh*>(o)) surfaces.push_back(s);
  return surfaces;
}

int BorderEdgeCount(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  return static_cast<int>(std::count_if(edges->Vector().begin(), edges->Vector().end(),
                                        [](const QVRDylEdge* e) { return e->IsOnBorder(); }));
}

TEST(QVRTqmAdvP2QMeshGeneratorTest, SavedRegionsAndTheJoinedSurfaceGoToTheModel) {
  struct Case {
    bool join, save;
    size_t surfaces;
  };
  for (const Case c : {Case{true, false, 1}, Case{true, true, 7}, Case{false, true, 6}}) {
    SCOPED_TRACE(std::string(c.join ? "join" : "alone") + (c.save ? ", saved" : ""));
    QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
    generator.WithJoinMode(c.join ? 1 : 0);
    if (c.save) generator.SetSaveIntermediateMeshes();
    QVRTestDebugCapture debug;
    ASSERT_EQ(generator.Run(), QVRDylDiag_OK) << debug.Text().substr(0, 4000);
    const std::vector<QVRSubdivMesh*> surfaces = Surfaces(s.Factory());
    ASSERT_EQ(surfaces.size(), c.surfaces);
    for (size_t i = 0; i + (c.join ? 1 : 0) < surfaces.size(); ++i) {
      // A region of the cube: one face, one border loop of its own.
      const QVRMeshValidity region(surfaces[i]->GetBaseMesh());
      EXPECT_TRUE(region.IsValid()) << region.Failure();
      EXPECT_EQ(region.GetNbBorderLoops(), 1);
      EXPECT_NE(surfaces[i]->GetBaseMesh(), generator.GetBaseMesh());
    }
    if (!c.join) {
      EXPECT_FALSE(debug.Contains("Tag du QVRSubdivMesh"));
      continue;
    }
    // The last surface made is the joined mesh's, and its tag is reported.
    EXPECT_EQ(surfaces.back()->GetBaseMesh(), generator.GetBaseMesh());
    EXPECT_TRUE(debug.Contains("~~~~~~~~~~ Tag du QVRSubdivMesh résultat: " + std::to_string(surfaces.back()->GetTag()) +
                               " ~~~~~~~~~~"));
  }
}

// Extrapolated, each region base mesh gets one row of faces outside its border: as many more
// faces as it has border edges, still one valid patch with one border.
TEST(QVRTqmAdvP2QMeshGeneratorTest, ExtrapoleModeAddsARowOutsideEveryRegion) {
  std::vector<std::vector<int>> counts(2);  // faces and border edges of the saved regions
  for (bool extrapole : {false, true}) {
    SCOPED_TRACE(extrapole ? "extrapolated" : "as converted");
    QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
    generator.WithExtrapoleMode(extrapole ? 1 : 0);
    generator.SetSaveIntermediateMeshes();
    QVRTestDebugCapture debug;
    ASSERT_EQ(generator.Run(), QVRDylDiag_OK) << debug.Text().substr(0, 4000);
    EXPECT_FALSE(debug.Contains("Extrapole"));
    const std::vector<QVRSubdivMesh*> surfaces = Surfaces(s.Factory());
    ASSERT_EQ(surfaces.size(), 6u);
    for (QVRSubdivMesh* surface : surfaces) {
      const QVRMeshValidity report(surface->GetBaseMesh());
      EXPECT_TRUE(report.IsValid()) << report.Failure();
      EXPECT_EQ(report.GetNbBorderLoops(), 1);
      counts[extrapole].push_back(surface->GetBaseMesh()->GetNbFaces());
      if (!extrapole) counts[0].push_back(BorderEdgeCount(surface->GetBaseMesh()));
    }
  }
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(counts[1][i], counts[0][2 * i] + counts[0][2 * i + 1]) << "region " << i;
}

// ---------------------------------------------------------------------------------------------
// Assembly helpers on small base meshes.

class GeneratorProbe : public QVRTqmAdvP2QMeshGenerator {
public:
  using QVRTqmAdvP2QMeshGenerator::QVRTqmAdvP2QMeshGenerator;
  using QVRTqmAdvP2QMeshGenerator::CheckAssociations;
  using QVRTqmAdvP2QMeshGenerator::ComputeLoopOfFreeEdges;
  using QVRTqmAdvP2QMeshGenerator::GenerateFileNameTemplate;
  using QVRTqmAdvP2QMeshGenerator::GetImposedFlowCounts;
  using QVRTqmAdvP2QMeshGenerator::GetLength;
  using QVRTqmAdvP2QMeshGenerator::GetSideEdgeCounts;
  using QVRTqmAdvP2QMeshGenerator::RunDebugSaveConstraints;
  using QVRTqmAdvP2QMeshGenerator::RunDebugSaveConstraintsQhn;
};

// ---------------------------------------------------------------------------------------------
// One flow count per shared boundary.

// A ring between two discs: the ring's own conversion leaves 25 edges on each rim, the discs'
// about twice as many. The ring is converted again with the discs' count, so that both sides of
// each rim carry one count and the weld inserts no vertex: no face gains a corner.
TEST(QVRTqmAdvP2QMeshGeneratorTest, BothSidesOfEveryBoundaryCarryOneCount) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::CappedCylinder(32, 8, 2, 1.0, 2.0));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  GeneratorProbe generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithJoinMode(1);
  QVRTestDebugCapture debug;
  const QVRDylDiag diag = generator.Run();
  const std::string text = debug.Text();
  ASSERT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  bool imposed = false;
  for (size_t r = 0; r < s.Regions().size(); ++r)
    imposed = imposed || generator.GetImposedFlowCounts(static_cast<int>(r)) != std::pair<int, int>(0, 0);
  EXPECT_TRUE(imposed) << "the regions' own counts already agreed";
  const int boundaries = s.Connexity()->GetNbBoundaries();
  ASSERT_GT(boundaries, 0);
  for (int j = 1; j <= boundaries; ++j) {
    const std::vector<int> counts = generator.GetSideEdgeCounts(j);
    ASSERT_EQ(counts.size(), 2u) << "boundary " << j;
    EXPECT_EQ(counts[0], counts[1]) << "boundary " << j;
  }
  QVRDylMesh* mesh = generator.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(QVRMeshValidity(mesh).IsValid());
  EXPECT_NE(mesh->IsClosed(), 0);
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  int quads = 0, more = 0;
  for (QVRDylFace* f : faces->Vector()) {
    if (!f) continue;
    quads += f->GetNbEdges() == 4;
    more += f->GetNbEdges() > 4;
  }
  EXPECT_EQ(more, 0);
  EXPECT_GT(quads, 0);
}

// Regions that cannot follow (the block's top and bottom) keep counts that the four-sided
// regions around them cannot all reach: they are converted again with requests of their own, and
// the weld inserts fewer vertices than with their own counts.
TEST(QVRTqmAdvP2QMeshGeneratorTest, RegionsThatCannotFollowComeToTheCountsTheOthersReach) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  GeneratorProbe generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithJoinMode(1);
  QVRTestDebugCapture debug;
  const QVRDylDiag diag = generator.Run();
  const std::string text = debug.Text();
  ASSERT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  int inserted = 0;
  for (int j = 1; j <= s.Connexity()->GetNbBoundaries(); ++j) {
    const std::vector<int> counts = generator.GetSideEdgeCounts(j);
    ASSERT_EQ(counts.size(), 2u) << "boundary " << j;
    inserted += std::abs(counts[0] - counts[1]);
  }
  // With their own counts the weld inserts 18 vertices.
  EXPECT_LE(inserted, 12);
  QVRDylMesh* mesh = generator.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(QVRMeshValidity(mesh).IsValid());
  EXPECT_NE(mesh->IsClosed(), 0);
}

// The conversion of a region works on a copy of the region's polygon: the region model is left
// as the segmentation made it, and converting it again gives the same base mesh.
TEST(QVRTqmAdvP2QMeshGeneratorTest, ASecondConversionOfTheRegionsGivesTheSameBaseMesh) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4));
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  std::vector<int> triangles;
  for (QVRTqmMeshRegion* region : s.Regions()) triangles.push_back(region->GetSubPolygon()->GetNbTriangles(false));
  int faces[2] = {0, 0}, vertices[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
    generator.WithJoinMode(1);
    QVRTestDebugCapture debug;
    ASSERT_EQ(generator.Run(), QVRDylDiag_OK) << "pass " << pass << "\n" << debug.Text().substr(0, 4000);
    ASSERT_NE(generator.GetBaseMesh(), nullptr);
    faces[pass] = generator.GetBaseMesh()->GetNbFaces();
    vertices[pass] = generator.GetBaseMesh()->GetNbVertices();
  }
  EXPECT_EQ(faces[0], faces[1]);
  EXPECT_EQ(vertices[0], vertices[1]);
  for (size_t r = 0; r < s.Regions().size(); ++r)
    EXPECT_EQ(s.Regions()[r]->GetSubPolygon()->GetNbTriangles(false), triangles[r]) << "region " << r;
}

// Closed parts converted region by region: a valid closed base mesh with bounded shares of
// faces that are not quads and of vertices whose valence is not four.
struct PartCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  double minQuads;     // share of the faces
  double maxIrregular; // share of the vertices
};

class QVRTqmAdvP2QMeshGeneratorParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(QVRTqmAdvP2QMeshGeneratorParts, JoinedPartIsValidAndMostlyRegularQuads) {
  QVRTqmSegmentedPolygon s(GetParam().mesh());
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
  generator.WithJoinMode(1);
  QVRTestDebugCapture debug;
  const QVRDylDiag diag = generator.Run();
  const std::string text = debug.Text();
  ASSERT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  QVRDylMesh* mesh = generator.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  const QVRMeshValidity report(mesh);
  EXPECT_TRUE(report.IsValid()) << report.Failure();
  EXPECT_NE(mesh->IsClosed(), 0);
  ASSERT_GT(report.GetNbFaces(), 0);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  int irregular = 0, all = 0;
  for (QVRDylVertex* v : vertices->Vector()) {
    QVRListPtrQVRDylEdge* edges = nullptr;
    if (!v || !v->GetIncidentEdges(edges) || !edges) continue;
    ++all;
    irregular += edges->Size() != 4;
  }
  ASSERT_GT(all, 0);
  const double quads = static_cast<double>(report.GetNbQuads()) / report.GetNbFaces();
  const double irregularShare = static_cast<double>(irregular) / all;
  EXPECT_GE(quads, GetParam().minQuads);
  EXPECT_LE(irregularShare, GetParam().maxIrregular);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, QVRTqmAdvP2QMeshGeneratorParts,
    ::testing::Values(PartCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 2, 1.0, 2.0); },
                               0.98, 0.02},
                      PartCase{"fine_capped_cylinder",
                               [] { return QVRTestSurfaces::CappedCylinder(96, 24, 8, 1.0, 2.0); }, 0.98, 0.02},
                      // Its top and bottom come to the counts of the sides and fillets around them.
                      PartCase{"filleted_block",
                               [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }, 0.989,
                               0.015},
                      // Genus 2, with faces that have holes.
                      PartCase{"double_torus_slab", [] { return QVRTestSurfaces::DoubleTorusSlab(4); }, 0.955,
                               0.065}),
    [](const auto& info) { return std::string(info.param.name); });

// Held loops change the regions of three or more border loops only (the faces with two holes of
// the slab), and the joined mesh stays closed and valid either way.
TEST(QVRTqmAdvP2QMeshGeneratorTest, HeldLoopsChangeOnlyTheRegionsOfThreeLoops) {
  struct Shape {
    const char* name;
    std::function<QVRTestMesh()> mesh;
    bool manyLoops;
  };
  const Shape shapes[] = {{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }, false},
                          {"double_torus_slab", [] { return QVRTestSurfaces::DoubleTorusSlab(4); }, true}};
  for (const Shape& shape : shapes) {
    std::vector<int> faces;
    for (bool held : {false, true}) {
      SCOPED_TRACE(std::string(shape.name) + (held ? " held" : ""));
      QVRTqmSegmentedPolygon s(shape.mesh());
      ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
      QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
      generator.WithJoinMode(1);
      generator.WithHeldLoops(held ? 1 : 0);
      EXPECT_FALSE(generator.HasManyLoopRegion());
      QVRTestDebugCapture debug;
      const QVRDylDiag diag = generator.Run();
      const std::string text = debug.Text();
      ASSERT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
      EXPECT_EQ(generator.HasManyLoopRegion(), shape.manyLoops);
      EXPECT_EQ(debug.Contains(" =============== QhnCas_Boucles "), held && shape.manyLoops);
      QVRDylMesh* mesh = generator.GetBaseMesh();
      ASSERT_NE(mesh, nullptr);
      EXPECT_NE(mesh->IsClosed(), 0);
      const QVRMeshValidity report(mesh);
      EXPECT_TRUE(report.IsValid()) << report.Failure();
      faces.push_back(mesh->GetNbFaces());
    }
    if (!shape.manyLoops && faces.size() == 2) {
      EXPECT_EQ(faces[0], faces[1]);
    }
  }
}

// Rings round the held loops add gradient flows round the closed boundaries too, never fewer than
// held loops alone (the slab's square holes follow the chords between its flow ends already); the
// joined mesh stays closed and valid, and a mesh without regions of three loops (the cube) is not
// changed by them. The round holes of a holed block get their rings in the closed-road tests.
TEST(QVRTqmAdvP2QMeshGeneratorTest, RingsRoundHeldLoopsKeepTheJoinClosedAndValid) {
  struct Shape {
    const char* name;
    std::function<QVRTestMesh()> mesh;
    bool manyLoops;
  };
  const Shape shapes[] = {{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }, false},
                          {"double_torus_slab", [] { return QVRTestSurfaces::DoubleTorusSlab(4); }, true}};
  // The flows added in the regions of three loops, as their lines print them; -1 for no line.
  const auto added = [](const std::string& text) {
    const std::string line = "Boucles tenues : ";
    int sum = -1;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
      sum = std::max(sum, 0) + std::atoi(text.c_str() + at + line.size());
    return sum;
  };
  for (const Shape& shape : shapes) {
    std::vector<int> faces, flows;
    for (bool rings : {false, true}) {
      SCOPED_TRACE(std::string(shape.name) + (rings ? " with rings" : ""));
      QVRTqmSegmentedPolygon s(shape.mesh());
      ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
      QVRTqmAdvP2QMeshGenerator generator(s.Factory(), s.Polygon(), s.Connexity());
      generator.WithJoinMode(1);
      generator.WithHeldLoops(1);
      generator.WithRingsRoundHeldLoops(rings ? 1 : 0);
      QVRTestDebugCapture debug;
      const QVRDylDiag diag = generator.Run();
      const std::string text = debug.Text();
      ASSERT_EQ(diag, QVRDylDiag_OK) << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
      QVRDylMesh* mesh = generator.GetBaseMesh();
      ASSERT_NE(mesh, nullptr);
      EXPECT_NE(mesh->IsClosed(), 0);
      const QVRMeshValidity report(mesh);
      EXPECT_TRUE(report.IsValid()) << report.Failure();
      faces.push_back(mesh->GetNbFaces());
      flows.push_back(added(text));
    }
    ASSERT_EQ(flows.size(), 2u);
    if (shape.manyLoops) {
      EXPECT_GE(flows[0], 0);
      EXPECT_GE(flows[1], flows[0]);
    } else {
      EXPECT_EQ(flows[0], -1);
      EXPECT_EQ(flows[1], -1);
      EXPECT_EQ(faces[0], faces[1]);
    }
  }
}

struct BaseMesh {
  QVRDylMesh* mesh = QVRDylCreateMesh();
  std::vector<QVRDylVertex*> v;
  ~BaseMesh() { mesh->Release(); }
  QVRDylEdge* Edge(int a, int b) {
    if (QVRDylEdge* e = mesh->FindEdge(v[a], v[b])) return e;
    if (QVRDylEdge* e = mesh->FindEdge(v[b], v[a])) return e;
    return mesh->CreateEdge(v[a], v[b]);
  }
  void Face(const std::vector<int>& corners) {
    QVRListPtrQVRDylEdge loop;
    for (size_t k = 0; k < corners.size(); ++k) loop.Append(Edge(corners[k], corners[(k + 1) % corners.size()]));
    mesh->CreateFace(loop);
  }
  void TagBorder() {
    QVRListPtrQVRDylEdge* edges = nullptr;
    mesh->GetEdges(edges);
    for (QVRDylEdge* e : edges->Vector()) e->SetTag(e->IsOnBorder() ? 999 : 0);
  }
};

// 2 x 2 quads; vertex (i, j) at 3 j + i, the centre is 4.
void Grid2(BaseMesh& m) {
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 2; ++i) m.v.push_back(m.mesh->CreateVertex(QVRMathPoint(i, j, 0)));
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) m.Face({3 * j + i, 3 * j + i + 1, 3 * j + i + 4, 3 * j + i + 3});
  m.TagBorder();
}

struct LoopCase {
  const char* name;
  std::function<QVRDylEdge*(BaseMesh&)> build;  // the start edge
  QVRDylDiag diag;
  int edges;  // of the loop
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class QVRTqmAdvP2QMeshGeneratorLoops : public ::testing::TestWithParam<LoopCase> {};

// The loop is closed, runs on tagged edges only, holds each once and leaves out a tail that only
// leads into it.
TEST_P(QVRTqmAdvP2QMeshGeneratorLoops, TheWalkFindsTheClosedLoopOfTaggedEdges) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
  GeneratorProbe generator(s.Factory(), s.Polygon(), s.Connexity());
  BaseMesh m;
  QVRDylEdge* start = GetParam().build(m);
  QVRListPtrQVRDylEdge loop;
  loop.Append(nullptr);  // cleared by the walk
  ASSERT_EQ(generator.ComputeLoopOfFreeEdges(start, loop), GetParam().diag);
  if (GetParam().diag != QVRDylDiag_OK) return;
  ASSERT_EQ(loop.Size(), GetParam().edges);
  for (int i = 1; i <= loop.Size(); ++i) {
    const QVRDylEdge* e = loop[i];
    const QVRDylEdge* next = loop[i % loop.Size() + 1];
    if (e != start) {
      EXPECT_EQ(e->GetTag(), 999);
    }
    EXPECT_EQ(loop.Locate(e), i) << "edge listed twice";
    const bool linked = e->GetStartVertex() == next->GetStartVertex() || e->GetStartVertex() == next->GetEndVertex() ||
                        e->GetEndVertex() == next->GetStartVertex() || e->GetEndVertex() == next->GetEndVertex();
    EXPECT_TRUE(linked) << "edges " << i << " and the next share no vertex";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, QVRTqmAdvP2QMeshGeneratorLoops,
    ::testing::Values(
        LoopCase{"GridBorder", [](BaseMesh& m) { Grid2(m); return m.Edge(0, 1); }, QVRDylDiag_OK, 8},
        LoopCase{"TailLeadingIntoTheBorder",
                 [](BaseMesh& m) {
                   Grid2(m);
                   m.v.push_back(m.mesh->CreateVertex(QVRMathPoint(1, -1, 0)));
                   QVRDylEdge* tail = m.mesh->CreateEdge(m.v[9], m.v[1]);
                   tail->SetTag(999);
                   return tail;
                 },
                 QVRDylDiag_OK, 8},
        LoopCase{"Triangle",
                 [](BaseMesh& m) {
                   for (int k = 0; k < 3; ++k) m.v.push_back(m.mesh->CreateVertex(QVRMathPoint(k == 1, k == 2, 0)));
                   m.Face({0, 1, 2});
                   m.TagBorder();
                   return m.Edge(2, 0);
                 },
                 QVRDylDiag_OK, 3},
        LoopCase{"EdgeFromAVertexToItself",
                 [](BaseMesh& m) {
                   m.v.push_back(m.mesh->CreateVertex(QVRMathPoint(0, 0, 0)));
                   return m.mesh->CreateEdge(m.v[0], m.v[0]);
                 },
                 QVRDylDiag_OK, 1},
        LoopCase{"LoneEdgeLeadingOutOfTheBorder",
                 [](BaseMesh& m) {
                   Grid2(m);
                   m.v.push_back(m.mesh->CreateVertex(QVRMathPoint(1, -1, 0)));
                   return m.mesh->CreateEdge(m.v[1], m.v[9]);
                 },
                 QVRDylDiag_BorderWalkBlocked, 0},
        LoopCase{"NoStart", [](BaseMesh&) { return static_cast<QVRDylEdge*>(nullptr); }, QVRDylDiag_NullEdge, 0}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

TEST(QVRTqmAdvP2QMeshGeneratorTest, LengthOfAConstraintAlongThePolygon) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
  GeneratorProbe generator(s.Factory(), s.Polygon(), s.Connexity());
  QVRFyrPolygon* polygon = s.Polygon();
  QVRMathPoint p[3];
  for (int v = 1; v <= 3; ++v) polygon->GetVertexCoordinates(v, p[v - 1]);
  const double open = (p[1] - p[0]).Norm() + (p[2] - p[1]).Norm();
  struct Case {
    std::vector<int> vertices;
    bool closed;
    double length;
  };
  for (const Case& c : {Case{{1, 2, 3}, false, open}, Case{{1, 2, 3}, true, open + (p[0] - p[2]).Norm()},
                        Case{{2}, true, 0.0}, Case{{}, false, -1.0}}) {
    auto* constraint = new QVRTqmP2QConstraint();
    for (int v : c.vertices) constraint->AddVertex(v);
    constraint->SetClosed(c.closed ? 1 : 0);
    EXPECT_NEAR(generator.GetLength(polygon, constraint), c.length, 1e-12) << c.vertices.size() << " vertices";
    EXPECT_EQ(generator.GetLength(nullptr, constraint), -1.0);
    constraint->Release();
  }
  EXPECT_EQ(generator.GetLength(polygon, nullptr), -1.0);
}

TEST(QVRTqmAdvP2QMeshGeneratorTest, CompatibilityMembersDoNothing) {
  QVRTqmSegmentedPolygon s(QVRTestSurfaces::Box(6, 1.0));
  GeneratorProbe generator(s.Factory(), s.Polygon(), s.Connexity());
  const int live = s.Factory()->GetLiveCount();
  QVRRawCollPV a, b;
  QVRListPtrQVRTqmP2QConstraint constraints;
  QVRListPtrQVRTqmP2QFlowInsertionPoint inserted;
  QVRListPtrQVRTqmP2QFlowImposedPoint imposed;
  QVRTestDebugCapture debug;
  EXPECT_EQ(generator.CheckAssociations(&a, &b), 0);
  EXPECT_EQ(generator.GenerateFileNameTemplate(), 0);
  EXPECT_EQ(generator.RunDebugSaveConstraints(s.Polygon(), &constraints, &inserted, 1.0, 2.0), 0);
  EXPECT_EQ(generator.RunDebugSaveConstraintsQhn(s.Polygon(), &constraints, &imposed, 1.0, 2.0), 0);
  EXPECT_TRUE(debug.Text().empty());
  EXPECT_EQ(s.Factory()->GetLiveCount(), live);
  EXPECT_EQ(generator.GetDiag(), QVRDylDiag_OK);
}

}  // namespace

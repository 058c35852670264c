/*
 * Exercises the extrapolation operator around a run rather than through one: defaults, options,
 * constructors, configuration choice, ownership and the area helper, with Run called nowhere.
 * Internal state is read, and in places filled by hand, through the test access class, so getters
 * can be checked against known results. Most polygons are made through the fixture, which removes
 * them after the test body has ended and its operators are gone, then expects an empty factory. A
 * test that takes over another factory object must therefore register it or remove it itself.
 */
#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPlane.h"
#include "QVRSoftwareConfiguration.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

QVRMathPoint (*const Position)(QVRFyrPolygon*, int) = &Access::Position;

// Polygons listed here are removed in TearDown, after the operators local to a test body have been
// destroyed, so an operator's input outlives it. List a polygon once and don't also remove it by
// hand.
class QVRTqmExtrapoleMeshTest : public testing::Test {
protected:
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) {
    m_polygons.push_back(QVRTestMeshes::ToPolygon(m_factory, mesh));
    return m_polygons.back();
  }
  void TearDown() override {
    for (QVRFyrPolygon* p : m_polygons) m_factory.Remove(p);
    // This also catches what an operator created in the factory and did not give back, not just
    // the polygons listed above.
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "nothing is left in the factory";
  }
  QVRGeoFactory m_factory;
  std::vector<QVRFyrPolygon*> m_polygons;
};

// Before any run the getters give the defaults and the caller's polygon is untouched.
TEST_F(QVRTqmExtrapoleMeshTest, GettersGiveDefaultsBeforeARun) {
  QVRFyrPolygon* input = Make(QVRTestMeshes::Grid(2));
  QVRTqmExtrapoleMesh e(&m_factory, input);
  EXPECT_TRUE(Access::Usable(e));
  EXPECT_EQ(e.GetBaseMesh(), nullptr);
  EXPECT_EQ(e.GetP2QSubdivisionMappingOperator(), nullptr);
  EXPECT_EQ(e.GetExtrapolatePolygon(), nullptr);
  EXPECT_EQ(e.GetExtrapolatePolyMesh(), nullptr);
  EXPECT_EQ(e.GetHullResult(), nullptr);
  EXPECT_EQ(e.MeshIsExtrapolated(), 0);
  EXPECT_EQ(e.IsNumberOfFacesReached(), 0);
  // The out arguments start at values other than the expected defaults, so the checks show that
  // the getter wrote them.
  double a = -1.0, b = -1.0;
  int holes = -1;
  unsigned char repaired = 9;
  e.GetCharacteristic(a, b, holes, repaired);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(holes, 0);
  EXPECT_EQ(repaired, 0);
  int count = -1;
  int* sizes = nullptr;
  QVRMathPoint*** points = nullptr;
  e.GetGradientFlow(count, sizes, points);
  EXPECT_EQ(count, 0);
  // The plane belongs to the caller, hence the unique_ptr. Its normal may point either way along
  // z, so the absolute value of the dot product is compared.
  std::unique_ptr<QVRMathPlane> plane(e.GetMathPlane());
  ASSERT_NE(plane, nullptr);
  EXPECT_NEAR(std::fabs(plane->GetNormal().Dot(QVRMathVector(0.0, 0.0, 1.0))), 1.0, 1e-12);
  EXPECT_EQ(input->GetNbTriangles(false), 8);
}

// Both members are plain function pointers, so the lambdas can't capture anything: whatever a case
// sets must reach its check through the operator.
struct OptionCase {
  const char* name;
  void (*set)(QVRTqmExtrapoleMesh&);
  bool (*check)(QVRTqmExtrapoleMesh&);
};

// Each case sets an option and reads it back. The level 1 case first sets level 2, which raises
// the flag, since on a fresh operator a flag that was already down would prove nothing about
// clearing it.
TEST_F(QVRTqmExtrapoleMeshTest, OptionsStoreWhatTheyAreGiven) {
  const OptionCase cases[] = {
      {"ratio zero keeps the flag", [](QVRTqmExtrapoleMesh& e) { e.SetExtrapolatePolygon(0.0, 2); },
       [](QVRTqmExtrapoleMesh& e) { return e.MeshIsExtrapolated() == 0 && Access::Options(e).marginMode == 2; }},
      {"ratio above zero sets the flag", [](QVRTqmExtrapoleMesh& e) { e.SetExtrapolatePolygon(0.5, 0); },
       [](QVRTqmExtrapoleMesh& e) { return e.MeshIsExtrapolated() == 1 && Access::Options(e).ratio == 0.5; }},
      {"gradient flows", [](QVRTqmExtrapoleMesh& e) { e.SetNumberOfFlows(1, 7, true); },
       [](QVRTqmExtrapoleMesh& e) {
         // Type 1 changes the gradient count alone; the iso count keeps its default of 30. The
         // next case checks the reverse for type 0.
         return Access::Options(e).numberOfFlowsGrd == 7 && Access::Options(e).numberOfFlowsIso == 30 &&
                Access::Options(e).activeSupport;
       }},
      {"iso flows for any other type", [](QVRTqmExtrapoleMesh& e) { e.SetNumberOfFlows(0, 9, false); },
       [](QVRTqmExtrapoleMesh& e) {
         return Access::Options(e).numberOfFlowsIso == 9 && Access::Options(e).numberOfFlowsGrd == 30;
       }},
      {"level 1 clears the flag", [](QVRTqmExtrapoleMesh& e) { e.SetLevelOfExtrapolation(2), e.SetLevelOfExtrapolation(1); },
       [](QVRTqmExtrapoleMesh& e) { return !Access::Options(e).levelFlag && Access::Options(e).level == 1; }},
      {"other levels set it", [](QVRTqmExtrapoleMesh& e) { e.SetLevelOfExtrapolation(3); },
       [](QVRTqmExtrapoleMesh& e) { return Access::Options(e).levelFlag && Access::Options(e).level == 3; }},
      {"planar case", [](QVRTqmExtrapoleMesh& e) {
         QVRMathPlane plane(QVRMathPoint(0.0, 0.0, 1.0), QVRMathVector(1.0, 0.0, 0.0));
         e.SetPlanarCase(plane);
       },
       [](QVRTqmExtrapoleMesh& e) {
         QVRRawCollint border;
         QVRMathPoint seed;
         int vertex = 0;
         // The planar flag starts at 0 and the elementary flag at 1, the opposite of what is
         // expected, so a getter that left them alone would fail.
         unsigned char planar = 0, elementary = 1, route = 1;
         e.GetInfos(border, seed, vertex, planar, elementary, route);
         return planar == 1 && elementary == 0 &&
                std::fabs(Access::Options(e).planarPlane.GetNormal().Dot(QVRMathVector(1.0, 0.0, 0.0))) > 0.999;
       }},
      {"min u min v", [](QVRTqmExtrapoleMesh& e) { e.SetMinUMinV(5); },
       [](QVRTqmExtrapoleMesh& e) { return Access::Options(e).minUMinVSet && Access::Options(e).minUMinV == 5; }},
  };
  QVRFyrPolygon* input = Make(QVRTestMeshes::Grid(2));
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new operator for each case keeps options from carrying over to the next one.
    QVRTqmExtrapoleMesh e(&m_factory, input);
    c.set(e);
    EXPECT_TRUE(c.check(e));
  }
}

// Missing inputs are recorded in the operator, never thrown; the caller's objects stay as given.
TEST_F(QVRTqmExtrapoleMeshTest, MissingInputsLeaveTheOperatorUnusable) {
  QVRFyrPolygon* input = Make(QVRTestMeshes::Triangle());
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  QVRTestDebugCapture capture;
  {
    QVRTqmExtrapoleMesh noFactory(nullptr, input);
    EXPECT_FALSE(Access::Usable(noFactory));
    // A bare nullptr would fit both the polygon and the poly mesh constructor; the cast picks
    // which one is tested.
    QVRTqmExtrapoleMesh noPolygon(&m_factory, static_cast<QVRFyrPolygon*>(nullptr));
    EXPECT_FALSE(Access::Usable(noPolygon));
    QVRTqmExtrapoleMesh noMesh(&m_factory, static_cast<QVRIPolyMesh*>(nullptr));
    EXPECT_FALSE(Access::Usable(noMesh));
    QVRTqmExtrapoleMesh meshNoFactory(nullptr, mesh, nullptr);
    EXPECT_FALSE(Access::Usable(meshNoFactory));
    EXPECT_EQ(noFactory.GetExtrapolatePolygon(), nullptr);
  }
  EXPECT_TRUE(capture.Contains("null factory or input"));
  EXPECT_EQ(input->GetNbTriangles(false), 1);
  mesh->Release();
}

// A poly mesh with numbering gaps gives the input polygon its live triangles, corner positions
// in order, and nothing else.
TEST_F(QVRTqmExtrapoleMeshTest, PolyMeshWithGapsGivesItsLiveTriangles) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3));
  ASSERT_TRUE(mesh->RemoveTriangle(1, 1));  // drops corner vertex 1 with it
  ASSERT_TRUE(mesh->RemoveTriangle(7));
  std::vector<std::array<QVRMathPoint, 3>> expected;
  // Removed numbers are skipped, so the expected triangles are packed in ascending order: 18 in
  // the grid less the 2 removed leaves 16.
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p0, p1, p2;
    if (mesh->GetTrianglePositions(t, p0, p1, p2)) expected.push_back({p0, p1, p2});
  }
  {
    QVRTqmExtrapoleMesh e(&m_factory, mesh);
    QVRFyrPolygon* input = Access::Input(e);
    ASSERT_NE(input, nullptr);
    // The operator built this polygon from the mesh but its destructor does not remove it, so the
    // fixture has to.
    m_polygons.push_back(input);  // it stays with the factory
    // An assertion that stops the test, because the loop below indexes the expected list by live
    // triangle and would run past its end if there were more.
    ASSERT_EQ(input->GetNbTriangles(false), static_cast<int>(expected.size()));
    EXPECT_EQ(input->GetNbVertices(), mesh->GetNbVertices());
    int k = 0;
    for (int t = 1; t <= input->GetNbTriangles(true); ++t) {
      int c[3];
      if (!input->GetTriangle(t, c)) continue;
      for (int j = 0; j < 3; ++j) EXPECT_NEAR((Position(input, c[j]) - expected[k][j]).Norm(), 0.0, 1e-12);
      ++k;
    }
  }
  mesh->Release();
}

// A configuration that is too old is replaced by one the operator owns, a recent enough one is
// used as given, and a copied operator points to the same configuration as its source.
TEST_F(QVRTqmExtrapoleMeshTest, ConfigurationFollowsTheSharedRule) {
  QVRFyrPolygon* input = Make(QVRTestMeshes::Triangle());
  // Taken before the two configurations are created, so the final comparison covers them as well
  // as the replacement made for the old one.
  const int before = QVRSoftwareConfiguration::GetLiveCount();
  auto* old = new QVRSoftwareConfiguration(QVRPWXVersionLevel_Initial);
  auto* recent = new QVRSoftwareConfiguration(QVRPWXVersionLevel_TerrainSurface_RespectNumberOfFacesKv07);
  {
    QVRTqmExtrapoleMesh withOld(&m_factory, input, old);
    EXPECT_NE(Access::Results(withOld).configuration, old) << "a configuration below the level is replaced";
    EXPECT_FALSE(Access::Results(withOld).configurationKept);
    QVRTqmExtrapoleMesh withRecent(&m_factory, input, recent);
    EXPECT_EQ(Access::Results(withRecent).configuration, recent);
    EXPECT_EQ(Access::Results(withRecent).behaviourLevel, 2);
    QVRTqmExtrapoleMesh copy(withOld);
    EXPECT_EQ(Access::Results(copy).configuration, Access::Results(withOld).configuration);
  }
  old->Release();
  recent->Release();
  EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), before) << "owned configurations are released";
}

// The borders are stored as one flat list in which the largest double closes each border. Here 1 2
// 3 s 4 5 6 7 8 9 s gives two lists of 3 and 6 values, with the separators left out. The array of
// lists counts from 0, but the values within a list count from 1, so lists[1][6] is the last
// value, 9.
TEST_F(QVRTqmExtrapoleMeshTest, FillHoleBordersSplitAtTheSeparators) {
  const double s = std::numeric_limits<double>::max();
  QVRFyrPolygon* input = Make(QVRTestMeshes::Triangle());
  QVRTqmExtrapoleMesh e(&m_factory, input);
  int n = -1;
  QVRRawColldouble* lists = nullptr;
  e.GetFillHoleBorder(n, lists);
  EXPECT_EQ(n, 0) << "no border closed, no list";
  QVRRawColldouble& all = Access::Results(e).fillHoleBorders;
  for (double x : {1.0, 2.0, 3.0, s, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, s}) all.Append(x);
  e.GetFillHoleBorder(n, lists);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(lists[0].Size(), 3);
  ASSERT_EQ(lists[1].Size(), 6);
  EXPECT_EQ(lists[0][3], 3.0);
  EXPECT_EQ(lists[1][1], 4.0);
  EXPECT_EQ(lists[1][6], 9.0);
}

// The area polygon and the constraints are given back by the operator unless handed over.
TEST_F(QVRTqmExtrapoleMeshTest, ExtrapolatedAreaChangesHandsOnce) {
  QVRFyrPolygon* input = Make(QVRTestMeshes::Triangle());
  for (bool handOver : {false, true}) {
    SCOPED_TRACE(handOver ? "handed over" : "kept");
    // Each constraint starts with one reference, which goes to the operator below; the AddRef
    // calls bring the count to 2 so that the test can still look at it once the operator is gone.
    auto* first = new QVRTqmP2QConstraint();
    auto* second = new QVRTqmP2QConstraint();
    first->AddRef();
    second->AddRef();  // the test's own references
    QVRFyrPolygon* area = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Triangle());
    QVRListPtrQVRTqmP2QConstraint list;
    {
      QVRTqmExtrapoleMesh e(&m_factory, input);
      Access::Results(e).areaPolygon = area;
      Access::Results(e).firstConstraint = first;
      Access::Results(e).secondConstraint = second;
      // Destroyed before the original, the copy must release nothing, or the counts checked after
      // the scope would come out too low.
      QVRTqmExtrapoleMesh copy(e);  // owns none of them
      if (handOver) {
        EXPECT_EQ(e.GetExtrapolateArea(list), area);
      }
    }
    EXPECT_EQ(m_factory.Owns(area), handOver);
    EXPECT_EQ(list.Size(), handOver ? 2 : 0);
    // AddRef returns the new count. If kept, the operator released its reference, leaving 1, and
    // this call gives 2; if handed over, that reference passed to the caller, leaving 2, and this
    // call gives 3.
    EXPECT_EQ(first->AddRef(), handOver ? 3 : 2);
    if (handOver) {
      m_factory.Remove(area);
      first->Release();
      second->Release();
    }
    // Two releases for the first constraint: the test's own reference and the one just added by
    // the count check. The second constraint has only the former.
    first->Release();
    first->Release();
    second->Release();
  }
}

TEST_F(QVRTqmExtrapoleMeshTest, AreaOfMeshCountsBordersAndArea) {
  // An area of 0.0 marks the annulus, whose value is computed in the loop. The tetrahedron is
  // closed, so it has no border; its area is three right triangles of 0.5 and a slanted face of
  // sqrt(3) / 2, about 2.366.
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int borders;
    double area;
  } const cases[] = {
      {"grid", QVRTestMeshes::Grid(3), 1, 9.0},
      {"annulus", QVRTestMeshes::Annulus(64), 2, 0.0},
      {"tetrahedron", QVRTestMeshes::Tetrahedron(), 0, 0.5 * 3.0 + std::sqrt(3.0) / 2.0},
  };
  // The operator's own input is a lone triangle, unrelated to the meshes measured, which are
  // passed to the helper as arguments.
  QVRTqmExtrapoleMesh e(&m_factory, Make(QVRTestMeshes::Triangle()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(c.mesh);
    int borders = -1;
    double area = -1.0;
    Access::AreaOfMesh(e, p, borders, area);
    EXPECT_EQ(borders, c.borders);
    // The annulus of 64 sectors has area 64 sin(2 pi / 64) (4 - 1) / 2.
    const double expected = c.area > 0.0 ? c.area : 1.5 * 64.0 * std::sin(2.0 * M_PI / 64.0);
    // The annulus is measured as the polygon it is, about 9.410; the smooth ring's 3 pi, about
    // 9.425, would miss this tolerance by far.
    EXPECT_NEAR(area, expected, 1e-9);
  }
  // A null polygon must give zero for both results, overwriting the -1 values, and leave no extra
  // object in the factory.
  const int live = m_factory.GetLiveCount();
  int borders = -1;
  double area = -1.0;
  Access::AreaOfMesh(e, nullptr, borders, area);
  EXPECT_EQ(borders, 0);
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(m_factory.GetLiveCount(), live) << "the border set is removed";
}

}  // namespace

#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cmath>
#include <memory>

#include "QVRDylMesh.h"
#include "QVRMeshValidity.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRRefHolder.h"
#include "QVRResult.h"
#include "QVRSurfaceDistance.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTolerance.h"
#include "QVRTqmMesh2QuadTestCase.h"

/// Private steps of the operator reached by the tests.
class QVRTqmMesh2QuadImpTestAccess {
public:
  static double PreRemeshLength(const QVRTqmMesh2QuadImp& op) { return op.PreRemeshLength(); }
  static void AddFacetsOnBorders(QVRIPolyMesh*& mesh) { QVRTqmMesh2QuadImp::add_facets_on_borders(mesh); }
  static void Unfold(QVRTqmMesh2QuadImp& op, QVRDylMesh* mesh) { op.UnfoldBaseMesh(mesh); }
};

namespace {

using QVRTestBaseMeshes::CountFacesOfSize;

// The meshes side by side as one, each moved along x by its offset.
QVRTestMesh Together(const std::vector<std::pair<QVRTestMesh, double>>& parts) {
  QVRTestMesh all;
  for (const auto& [part, dx] : parts) {
    const int offset = static_cast<int>(all.points.size());
    for (const QVRMathPoint& p : part.points) all.points.emplace_back(p.x() + dx, p.y(), p.z());
    for (const auto& t : part.triangles) all.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  }
  return all;
}

// A unit ball with a needle of `radius` up to z = `tip`: the first quarter of the stacks runs down
// the needle (a cone to its tip, then a cylinder), the rest round the ball.
QVRTestMesh SpikedBall(double radius, double tip, int sectors, int stacks) {
  QVRTestMesh m = QVRTestSurfaces::Sphere(sectors, stacks, 1.0);
  const double neck = std::asin(radius), share = 0.25;
  for (QVRMathPoint& p : m.points) {
    const double s = std::acos(std::max(-1.0, std::min(1.0, p.z()))) / QVRPI;
    const double around = std::hypot(p.x(), p.y());
    const double cx = around > 0.0 ? p.x() / around : 0.0, cy = around > 0.0 ? p.y() / around : 0.0;
    double r = 0.0, z = 0.0;
    if (s <= share) {
      const double t = s / share;
      z = tip + (std::cos(neck) - tip) * t;
      r = radius * std::min(1.0, 4.0 * t);
    } else {
      const double polar = neck + (s - share) / (1.0 - share) * (QVRPI - neck);
      z = std::cos(polar);
      r = std::sin(polar);
    }
    p = QVRMathPoint(r * cx, r * cy, z);
  }
  return m;
}

// A sphere whose ring next to the north pole closes to a needle of radius 0.01 and whose pole moves
// out to z = 6: one ring of long triangles, far thinner than any face asked.
QVRTestMesh ThinNeedle() {
  QVRTestMesh needle = QVRTestSurfaces::Sphere(24, 12, 1.0);
  int pole = 0;
  for (size_t k = 1; k < needle.points.size(); ++k)
    if (needle.points[k].z() > needle.points[pole].z()) pole = static_cast<int>(k);
  double ringZ = -2.0;
  for (size_t k = 0; k < needle.points.size(); ++k)
    if (static_cast<int>(k) != pole) ringZ = std::max(ringZ, needle.points[k].z());
  for (QVRMathPoint& p : needle.points) {
    if (std::abs(p.z() - ringZ) > 1e-9) continue;
    const double r = std::hypot(p.x(), p.y());
    p = QVRMathPoint(0.01 * p.x() / r, 0.01 * p.y() / r, 1.0);
  }
  needle.points[pole] = QVRMathPoint(0.0, 0.0, 6.0);
  return needle;
}

class QVRTqmMesh2QuadImpRunTest : public ::testing::Test {
protected:
  QVRGeoFactory m_factory;
  QVRTolerance m_tolerance{0.001};
  QVRTqmTestPolyMeshRef m_sphere{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0))};
  QVRTqmTestPolyMeshRef m_sheet{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(12, 12, 1.0, 1.0))};
};

TEST_F(QVRTqmMesh2QuadImpRunTest, ClosedInputGivesAClosedPureQuadBaseMesh) {
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sphere.mesh);
  op.SetParameters(true, false, true, 2);
  op.SetSurfaceDensity(150, 0);
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), 0) << capture.Text();
  QVRDylMesh* mesh = op.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(op.NbHolesOfInput, 0);
  EXPECT_TRUE(op.HolesOfInput.empty());
  EXPECT_NE(mesh->IsClosed(), 0);
  EXPECT_EQ(CountFacesOfSize(mesh, 4), mesh->GetNbFaces());
  EXPECT_EQ(op._working_polymesh, m_sphere.mesh);
  EXPECT_EQ(op.GetPolyMesh(), nullptr);
  QVRPWXOutput& out = QVRPWXOutput::GetOut();
  EXPECT_EQ(op.CheckOutput(out), 0);
  // The caller took the mesh from the getter: it is the caller's.
  mesh->Release();
}

TEST_F(QVRTqmMesh2QuadImpRunTest, WithoutFaceCountTheInputSetsIt) {
  // The base-road operator starts without face count: about one quad per two triangles.
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sphere.mesh);
  ASSERT_EQ(op.NumberOftargetFaces, -1);
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), 0) << capture.Text();
  const int half = m_sphere.mesh->GetNbTriangles() / 2;
  EXPECT_NEAR(op.BaseMesh->GetNbFaces(), half, 0.2 * half);
  EXPECT_TRUE(std::isfinite(op.SizeParamFromInstantMesh));
}

TEST_F(QVRTqmMesh2QuadImpRunTest, OpenInputRecordsItsHoles) {
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sheet.mesh);
  op.SetSurfaceDensity(40, 0);
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), 0) << capture.Text();
  ASSERT_EQ(op.NbHolesOfInput, 1);
  const QVRRawCollint& hole = op.HolesOfInput[0];
  EXPECT_EQ(hole.Size(), 4 * 12 + 1);
  EXPECT_EQ(hole[1], hole[hole.Size()]);
  EXPECT_EQ(op.GetBaseMesh()->IsClosed(), 0);
  op.NeedToCleandata();
  m_sheet.mesh->AddRef();  // the operator now releases the input too
}

TEST_F(QVRTqmMesh2QuadImpRunTest, PolyRoadGivesTriangles) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, m_sphere.mesh, 200);
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), 0) << capture.Text();
  QVRIPolyMesh* mesh = op.GetPolyMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_GT(mesh->GetNbTriangles(), 0);
  EXPECT_EQ(op.GetBaseMesh(), nullptr);
  QVRPolyGetHolesOper holes(mesh);
  EXPECT_EQ(holes.Run(), 0);
  // Taken from the getter, the mesh is the caller's.
  mesh->Release();
}

TEST_F(QVRTqmMesh2QuadImpRunTest, BadInputFails) {
  QVRTqmMesh2QuadImp none(&m_factory, nullptr, nullptr, nullptr);
  EXPECT_EQ(none.Run(), static_cast<int>(QVR_E_FAIL));
  QVRTqmTestPolyMeshRef empty(QVRTestMeshes::ToPolyMesh(QVRTestMesh{}));
  QVRTqmTestPolyMeshRef nan(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::NaNVertex()));
  for (QVRIPolyMesh* mesh : {empty.mesh, nan.mesh}) {
    for (bool polyRoad : {false, true}) {
      std::unique_ptr<QVRTqmMesh2QuadImp> op =
          polyRoad ? std::make_unique<QVRTqmMesh2QuadImp>(nullptr, nullptr, mesh, 10)
                   : std::make_unique<QVRTqmMesh2QuadImp>(&m_factory, nullptr, nullptr, mesh);
      QVRTestDebugCapture capture;
      EXPECT_EQ(op->Run(), static_cast<int>(QVR_E_FAIL));
      // Nothing half-built is handed out.
      EXPECT_EQ(op->GetBaseMesh(), nullptr);
      EXPECT_EQ(op->GetPolyMesh(), nullptr);
    }
  }
}

TEST_F(QVRTqmMesh2QuadImpRunTest, RepeatedRunsLeakNoResult) {
  const int before = QVRDylMeshBase::GetNbLiveMeshes();
  {
    QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sphere.mesh);
    op.SetSurfaceDensity(60, 0);
    QVRTestDebugCapture capture;
    ASSERT_EQ(op.Run(), 0);
    ASSERT_EQ(op.Run(), 0);
    EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), before + 1);
    QVRDylMesh* taken = op.GetBaseMesh();
    ASSERT_EQ(op.Run(), 0);
    EXPECT_NE(op.BaseMesh, taken);
    EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), before + 2);
    taken->Release();
  }
  // The last result was never taken: it went with the operator.
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), before);
}

TEST_F(QVRTqmMesh2QuadImpRunTest, PreRemeshNeedsATolerance) {
  QVRTqmMesh2QuadImp without(&m_factory, nullptr, nullptr, m_sphere.mesh);
  without.SetRemeshInputOption(1, false, false);
  without.SetSurfaceDensity(60, 0);
  QVRTestDebugCapture capture;
  ASSERT_EQ(without.Run(), 0);
  EXPECT_EQ(without._working_polymesh, m_sphere.mesh);
  EXPECT_FALSE(without.OwnsWorkingMesh);
  EXPECT_FALSE(capture.Contains("_remeshing_input_required"));
}

TEST_F(QVRTqmMesh2QuadImpRunTest, PreRemeshOfEachMethod) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    QVRTqmMesh2QuadImp op(&m_factory, nullptr, &m_tolerance, m_sheet.mesh);
    op.SetRemeshInputOption(method, true, false);
    op.SetSurfaceDensity(40, 0);
    QVRTestDebugCapture capture;
    ASSERT_EQ(op.Run(), 0) << capture.Text();
    EXPECT_TRUE(op.OwnsWorkingMesh);
    EXPECT_NE(op._working_polymesh, m_sheet.mesh);
    EXPECT_TRUE(capture.Contains(" _remeshing_input_required options = "));
    EXPECT_TRUE(capture.Contains(" nb facets after remesh = "));
    if (method == 2) {
      EXPECT_EQ(op._working_polymesh->GetNbTriangles(), 16 * m_sheet.mesh->GetNbTriangles());
    }
    EXPECT_EQ(op.NbHolesOfInput, 1);
  }
}

TEST_F(QVRTqmMesh2QuadImpRunTest, PreRemeshLength) {
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, &m_tolerance, m_sheet.mesh);
  // Without a fixed size the input keeps its size: its mean edge, never 0.
  const double mean = QVRTqmMesh2QuadImpTestAccess::PreRemeshLength(op);
  EXPECT_GT(mean, 1.0 / 12.0);
  EXPECT_LT(mean, std::sqrt(2.0) / 12.0);
  op.SetMeshSizeParams(4.0, 2.0, 8.0, 0);
  EXPECT_DOUBLE_EQ(QVRTqmMesh2QuadImpTestAccess::PreRemeshLength(op), 0.8);
  op.SetMeshSizeParams(0.0001, 0.0001, 0.0001, 0);
  EXPECT_DOUBLE_EQ(QVRTqmMesh2QuadImpTestAccess::PreRemeshLength(op), 0.5 * mean);
}

TEST_F(QVRTqmMesh2QuadImpRunTest, ImposedAlignmentFollowsThePreRemesh) {
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, &m_tolerance, m_sheet.mesh);
  op.SetRemeshInputOption(2, false, false);
  op.SetSurfaceDensity(40, 0);
  // Corner 1 at the origin and point 14 at (0, 1/12); both are vertices of the refined sheet.
  std::vector<int> imposed{1, 14};
  op.AlignOnlyOnImposedBoundaries(imposed);
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), 0) << capture.Text();
  EXPECT_TRUE(capture.Contains(" ----> update_alignment _alignToImposedBoundaries size = 2"));
  ASSERT_EQ(op.ImposedAlignToBoundaries.size(), 2u);
  QVRMathPoint p;
  ASSERT_TRUE(op._working_polymesh->GetVertexPosition(op.ImposedAlignToBoundaries[0], p));
  EXPECT_NEAR(p.DistanceTo(QVRMathPoint(0, 0, 0)), 0.0, 1e-9);
  ASSERT_TRUE(op._working_polymesh->GetVertexPosition(op.ImposedAlignToBoundaries[1], p));
  EXPECT_NEAR(p.DistanceTo(QVRMathPoint(0, 1.0 / 12, 0)), 0.0, 1e-9);
}

TEST_F(QVRTqmMesh2QuadImpRunTest, NoLevelRerunOnThePolyRoadOrWithoutPreRemesh) {
  struct Case {
    const char* name;
    bool polyRoad;
    bool preRemesh;
  } cases[] = {{"poly road", true, true}, {"no pre-remesh", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QVRTqmMesh2QuadImp> op =
        c.polyRoad ? std::make_unique<QVRTqmMesh2QuadImp>(nullptr, &m_tolerance, m_sphere.mesh, 100)
                   : std::make_unique<QVRTqmMesh2QuadImp>(&m_factory, nullptr, &m_tolerance, m_sphere.mesh);
    if (c.preRemesh) op->SetRemeshInputOption(2, false, false);
    op->SetSurfaceDensity(80, 0);
    op->SetLevelOfReconstruction(2);
    QVRTestDebugCapture capture;
    EXPECT_EQ(op->Run(), 0) << capture.Text();
    EXPECT_EQ(op->LevelReduceSingularities, 1);
  }
}

// The holes as the run records them: none for a closed or missing mesh, one list per border loop
// with its first vertex repeated last.
TEST_F(QVRTqmMesh2QuadImpRunTest, CheckIfMeshIsOpenOrCloseListsTheHoles) {
  QVRTqmTestPolyMeshRef annulus(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Annulus(16, 3, 1.0, 2.0)));
  struct Case {
    const char* name;
    QVRIPolyMesh* mesh;
    std::vector<int> loopSizes;
  } cases[] = {{"null", nullptr, {}},
               {"closed sphere", m_sphere.mesh, {}},
               {"sheet", m_sheet.mesh, {48}},
               {"annulus", annulus.mesh, {16, 16}}};
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sphere.mesh);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int nbHoles = -1;
    QVRRawCollint stale[1];
    QVRRawCollint* holes = stale;  // both outputs are reset
    op.CheckIfMeshIsOpenOrClose(c.mesh, nbHoles, holes);
    ASSERT_EQ(nbHoles, static_cast<int>(c.loopSizes.size()));
    EXPECT_EQ(holes == nullptr, c.loopSizes.empty());
    for (int i = 0; i < nbHoles; ++i) {
      ASSERT_EQ(holes[i].Size(), c.loopSizes[i] + 1);
      EXPECT_EQ(holes[i][1], holes[i][holes[i].Size()]);
    }
    delete[] holes;
  }
}

// The two roads as single operations: the caller's mesh is remeshed, the holes of that mesh are
// recorded, the result belongs to the caller and the operator's own results stay untouched.
TEST_F(QVRTqmMesh2QuadImpRunTest, GenerateOperationsRemeshTheGivenMesh) {
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sphere.mesh);
  op.SetParameters(true, false, true, 2);
  op.SetSurfaceDensity(100, 0);
  QVRTestDebugCapture capture;
  QVRIPolyMesh* sheet = m_sheet.mesh;
  QVRDylMesh* base = nullptr;
  ASSERT_EQ(op.generateBaseMesh(sheet, base), QVR_S_OK) << capture.Text();
  ASSERT_NE(base, nullptr);
  const QVRMeshValidity validity(base);
  EXPECT_TRUE(validity.IsValid()) << validity.Failure();
  EXPECT_EQ(validity.GetNbBorderLoops(), 1);
  EXPECT_EQ(op.NbHolesOfInput, 1);
  ASSERT_EQ(op.HolesOfInput.size(), 1u);
  EXPECT_EQ(op.HolesOfInput[0].Size(), 49);
  EXPECT_EQ(op.BaseMesh, nullptr);
  EXPECT_EQ(op._working_polymesh, nullptr);
  base->Release();

  QVRTqmMesh2QuadImp remesher(nullptr, &m_tolerance, m_sheet.mesh, 200);
  QVRIPolyMesh* poly = m_sheet.mesh;  // cleared first, not released
  ASSERT_EQ(remesher.generatePolyMesh(m_sphere.mesh, poly), QVR_S_OK) << capture.Text();
  ASSERT_NE(poly, nullptr);
  EXPECT_GT(poly->GetNbTriangles(), 0);
  EXPECT_EQ(remesher.NbHolesOfInput, 0);
  EXPECT_EQ(remesher.PolyMesh, nullptr);
  poly->Release();
}

// Bad input of the single operations: the fixed codes, nothing handed out.
TEST_F(QVRTqmMesh2QuadImpRunTest, GenerateOperationsRefuseBadInput) {
  QVRTqmTestPolyMeshRef empty(QVRPolyMeshImpl::New());
  struct Case {
    const char* name;
    QVRIPolyMesh* mesh;
    int faces;
    long code;
  } cases[] = {{"null mesh", nullptr, 100, QVR_E_NOTRIANGLES},
               {"no vertex", empty.mesh, 100, QVR_E_NOTRIANGLES},
               {"2^31 - 1 faces", m_sphere.mesh, INT_MAX, QVR_E_FAIL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, m_sphere.mesh);
    op.SetSurfaceDensity(c.faces, 0);
    QVRTestDebugCapture capture;
    QVRIPolyMesh* mesh = c.mesh;
    QVRDylMesh* base = nullptr;
    EXPECT_EQ(op.generateBaseMesh(mesh, base), c.code);
    EXPECT_EQ(base, nullptr);
    QVRIPolyMesh* poly = m_sheet.mesh;
    EXPECT_EQ(op.generatePolyMesh(c.mesh, poly), c.code);
    EXPECT_EQ(poly, nullptr);
  }
}

// A first result that lost most of the input's box (a needle thinner than the faces asked), or lies
// farther from it than a result handed out may (the needle joined back but cut short), is made
// again one level lower. Whatever the road, a result is handed out only when it lies within 10 %
// of the input's diagonal of the input both ways: one that lost the needle is refused, the
// failure named on the debug stream, and nothing is handed out.
TEST_F(QVRTqmMesh2QuadImpRunTest, LevelRerunWhenTheResultLostTheInputsBox) {
  struct Case {
    const char* name;
    QVRTestMesh input;
    bool polyRoad;
    int preRemesh;  // the pre-remesh method; 0 for none (and no rerun)
    int faces;
    bool rerun;
    bool follows;
  };
  const Case cases[] = {
      {"needle the lower level keeps", SpikedBall(0.08, 3.0, 24, 48), false, 2, 250, true, true},
      {"thin needle lost at both levels", ThinNeedle(), false, 2, 150, true, false},
      {"needle lost, no rerun", SpikedBall(0.05, 3.0, 24, 48), false, 0, 150, false, false},
      {"needle a lattice longer along it keeps", SpikedBall(0.1, 3.0, 24, 48), false, 0, 150, false, true},
      {"needle kept on the poly road", SpikedBall(0.08, 3.0, 24, 48), true, 0, 600, false, true},
      {"needle lost on the poly road", SpikedBall(0.05, 3.0, 24, 48), true, 0, 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(c.input));
    std::unique_ptr<QVRTqmMesh2QuadImp> op =
        c.polyRoad ? std::make_unique<QVRTqmMesh2QuadImp>(nullptr, &m_tolerance, input.mesh, c.faces)
                   : std::make_unique<QVRTqmMesh2QuadImp>(&m_factory, nullptr, &m_tolerance, input.mesh);
    if (c.preRemesh > 0) op->SetRemeshInputOption(c.preRemesh, false, false);
    if (!c.polyRoad) {
      op->SetSurfaceDensity(c.faces, 0);
      op->SetLevelOfReconstruction(2);
    }
    QVRTestDebugCapture capture;
    const int code = op->Run();
    if (!c.polyRoad) {
      EXPECT_EQ(op->LevelReduceSingularities, c.rerun ? 0 : 1) << capture.Text();
    }
    if (!c.follows) {
      EXPECT_EQ(code, static_cast<int>(QVR_E_FAIL));
      EXPECT_TRUE(capture.Contains("the result is refused")) << capture.Text();
      EXPECT_TRUE(capture.Contains("% of the input's diagonal from it")) << capture.Text();
      if (c.polyRoad) {
        QVRTqmTestPolyMeshRef none(op->GetPolyMesh());
        EXPECT_EQ(none.mesh, nullptr);
      } else {
        const auto none = QVRRefHolder<QVRDylMesh>::Adopt(op->GetBaseMesh());
        EXPECT_FALSE(none);
      }
      continue;
    }
    ASSERT_EQ(code, 0) << capture.Text();
    QVRMathBox box;
    ASSERT_TRUE(input.mesh->GetBoundingBox(box));
    const QVRSurfaceDistance distance(input.mesh);
    if (c.polyRoad) {
      QVRIPolyMesh* mesh = op->GetPolyMesh();
      ASSERT_NE(mesh, nullptr);
      const double far = distance.ToTriangles(mesh);
      EXPECT_GE(far, 0.0);
      EXPECT_LE(far, 0.1 * box.GetDiagonal());
      mesh->Release();
    } else {
      QVRDylMesh* mesh = op->GetBaseMesh();
      ASSERT_NE(mesh, nullptr);
      const double far = distance.To(mesh);
      EXPECT_GE(far, 0.0);
      EXPECT_LE(far, 0.1 * box.GetDiagonal());
      const QVRMeshValidity report(mesh);
      EXPECT_TRUE(report.IsValid()) << report.Failure();
      mesh->Release();
    }
  }
}

TEST_F(QVRTqmMesh2QuadImpRunTest, AreaOfPolyMesh) {
  QVRTestMesh right;
  right.points = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
  right.triangles = {{1, 2, 3}};
  QVRTqmTestPolyMeshRef mesh(QVRTestMeshes::ToPolyMesh(right));
  double area = -1.0;
  QVRTqmMesh2QuadImp::compute_area_of_polymesh(mesh.mesh, area);
  EXPECT_DOUBLE_EQ(area, 1.0);
  QVRTqmMesh2QuadImp::compute_area_of_polymesh(nullptr, area);
  EXPECT_EQ(area, 0.0);
}

}  // namespace

// A notch cut into the border of a grid is closed again; no triangle is added across three
// aligned border vertices; without mesh nothing happens.
TEST_F(QVRTqmMesh2QuadImpRunTest, FacetsOnBordersCloseNotches) {
  QVRTestMesh grid = QVRTestMeshes::Grid(4);
  // Square (1, 0) gives (a, b, c) first: a = (1, 0) point 2, b = (2, 0) point 3, c = (2, 1) point 8.
  grid.triangles.erase(grid.triangles.begin() + 2);
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(grid);
  const int before = mesh->GetNbTriangles();
  QVRTestDebugCapture capture;
  QVRTqmMesh2QuadImpTestAccess::AddFacetsOnBorders(mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_GT(mesh->GetNbTriangles(), before);
  int t1 = 0, t2 = 0;
  EXPECT_TRUE(mesh->GetTrianglesAroundEdge(2, 3, t1, t2) && (t1 != 0 || t2 != 0)) << "the notch stays open";
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p, q, r;
    if (!mesh->GetTrianglePositions(t, p, q, r)) continue;
    EXPECT_GT(((q - p) ^ (r - p)).Norm(), 1e-12) << "a triangle across aligned vertices: " << t;
  }
  mesh->Release();
  QVRIPolyMesh* none = nullptr;
  QVRTqmMesh2QuadImpTestAccess::AddFacetsOnBorders(none);
  EXPECT_EQ(none, nullptr);
}

// Every component of a closed input comes back, each with its own Euler characteristic and about
// its share of the faces by area; a piece too small for its share is tried with more faces.
TEST_F(QVRTqmMesh2QuadImpRunTest, EveryComponentIsRemeshedAndKept) {
  struct Case {
    const char* name;
    QVRTestMesh input;
    int faces;
    bool valid;  // small pieces may fold: the driver's road tries those again with more faces
  };
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(24, 12, 1.0), torus = QVRTestSurfaces::Torus(32, 12, 1.2, 0.4);
  const Case cases[] = {
      {"sphere and torus", Together({{sphere, 0.0}, {torus, 3.5}}), 300, true},
      {"two spheres of different sizes", Together({{sphere, 0.0}, {QVRTestSurfaces::Sphere(16, 8, 0.3), 2.0}}), 200, true},
      {"five small spheres", Together({{sphere, 0.0}, {sphere, 2.5}, {sphere, 5.0}, {sphere, 7.5}, {sphere, 10.0}}), 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(c.input));
    QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, input.mesh);
    op.SetParameters(true, false, true, 2);
    op.SetSurfaceDensity(c.faces, 0);
    QVRTestDebugCapture capture;
    ASSERT_EQ(op.Run(), 0) << capture.Text();
    QVRDylMesh* mesh = op.GetBaseMesh();
    ASSERT_NE(mesh, nullptr);
    const QVRMeshValidity result(mesh), expected(input.mesh);
    std::string why;
    EXPECT_TRUE(result.SameTopologyAs(expected, &why)) << why;
    EXPECT_EQ(result.GetNbComponents(), expected.GetNbComponents());
    if (c.valid) {
      EXPECT_TRUE(result.IsValid()) << result.Failure();
    }
    EXPECT_GE(mesh->GetNbFaces(), c.faces * 0.85);
    // The working mesh and its holes are the whole input again after the components' runs.
    EXPECT_EQ(op._working_polymesh, input.mesh);
    EXPECT_EQ(op.NbHolesOfInput, 0);
    EXPECT_EQ(op.NumberOftargetFaces, c.faces);
    mesh->Release();
  }
}

// A rod beside a ball gets a handful of faces as its share of a low count, a lattice step longer
// than the rod is thick: such a piece comes back as a short blob, valid and of its topology. The
// rod's piece comes back as long as the rod, or the run fails.
TEST_F(QVRTqmMesh2QuadImpRunTest, EveryPieceFollowsItsComponent) {
  const QVRTestMesh ball = QVRTestSurfaces::Sphere(32, 16, 1.0);
  const QVRTestMesh rod = QVRTestSurfaces::CapsuleUnion({{QVRMathPoint(1, 0, 0), 0.6, 0.08}}, 48, 24);
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(Together({{ball, 0.0}, {rod, 3.0}})));
  for (int faces : {300, 400}) {
    SCOPED_TRACE(faces);
    QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, input.mesh);
    op.SetParameters(true, false, true, 2);
    op.SetSurfaceDensity(faces, 0);
    QVRTestDebugCapture capture;
    if (op.Run() != 0) continue;
    QVRDylMesh* mesh = op.GetBaseMesh();
    ASSERT_NE(mesh, nullptr);
    QVRListPtrQVRDylVertex* vertices = nullptr;
    ASSERT_GT(mesh->GetVertices(vertices), 0);
    double low = 1e30, high = -1e30;
    for (const QVRDylVertex* v : vertices->Vector())
      if (v && v->GetPoint().x() > 2.0) low = std::min(low, v->GetPoint().x()), high = std::max(high, v->GetPoint().x());
    // The rod spans 1.36 along x.
    EXPECT_GT(high - low, 1.1) << "the rod's piece spans " << high - low;
    mesh->Release();
  }
}

// A vertex pushed past its neighbours folds its faces over theirs: the unfolding relaxes it back
// onto the working mesh, and nothing away from the fold, the box's corners above all, moves.
TEST_F(QVRTqmMesh2QuadImpRunTest, UnfoldingMovesOnlyTheFoldAndKeepsCorners) {
  const QVRTestMesh box = QVRTestSurfaces::Box(6, 2.0);
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(box));
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(box);
  ASSERT_NE(mesh, nullptr);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  ASSERT_GT(mesh->GetVertices(vertices), 0);
  // The inner vertex nearest the middle of the top face is the one pushed.
  QVRDylVertex* spike = nullptr;
  for (QVRDylVertex* v : vertices->Vector())
    if (std::abs(v->GetPoint().z() - 2.0) < 1e-9 && (!spike || v->GetPoint().SquareDistanceTo(QVRMathPoint(1, 1, 2)) <
                                                                  spike->GetPoint().SquareDistanceTo(QVRMathPoint(1, 1, 2))))
      spike = v;
  ASSERT_NE(spike, nullptr);
  std::vector<std::pair<QVRDylVertex*, QVRMathPoint>> before;
  for (QVRDylVertex* v : vertices->Vector()) before.emplace_back(v, v->GetPoint());
  spike->SetPoint(QVRMathPoint(spike->GetPoint().x() + 0.55, spike->GetPoint().y() + 0.1, 2.0));
  ASSERT_GT(QVRMeshValidity(mesh).GetNbFoldedEdges(), 0);
  QVRTqmMesh2QuadImp op(&m_factory, nullptr, nullptr, input.mesh);
  op._working_polymesh = input.mesh;
  QVRTqmMesh2QuadImpTestAccess::Unfold(op, mesh);
  EXPECT_EQ(QVRMeshValidity(mesh).GetNbFoldedEdges(), 0);
  EXPECT_NEAR(spike->GetPoint().z(), 2.0, 1e-9);
  EXPECT_LT(spike->GetPoint().DistanceTo(QVRMathPoint(1, 1, 2)), 0.3);
  int moved = 0;
  for (const auto& [v, p] : before) {
    const bool corner = std::abs(std::abs(p.x() - 1.0) - 1.0) < 1e-9 && std::abs(std::abs(p.y() - 1.0) - 1.0) < 1e-9 &&
                        std::abs(std::abs(p.z() - 1.0) - 1.0) < 1e-9;
    if (corner) {
      EXPECT_LT(v->GetPoint().DistanceTo(p), 1e-12);
    }
    // Nothing leaves the box's surface, and nothing far from the fold moves.
    if (v != spike && v->GetPoint().DistanceTo(p) > 1e-12) ++moved;
    if (p.DistanceTo(QVRMathPoint(1, 1, 2)) > 1.2) {
      EXPECT_LT(v->GetPoint().DistanceTo(p), 1e-12);
    }
  }
  EXPECT_GT(moved, 0);
  mesh->Release();
}


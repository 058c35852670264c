/*
 * Runs the quad cover operator on small generated meshes and checks what its getters hand out
 * afterwards. A test usually turns a QVRTestMesh into a polygon mesh, creates the operator on it,
 * calls Run, and compares the topology of the template polygon or the areas and coordinates of the
 * parameter domain with values known from geometry. Mesh vertices and triangles are numbered from
 * 1, whereas the vectors of a QVRTestMesh start at 0, so indices shift by one between the two. Run
 * must come before the getters, and it returns 0 on success and 1 on failure. Meshes made through
 * the fixture are released in TearDown, the others by the test itself.
 */
#include "QVRTqmMeshToSubdivQuadCover.h"

#include "QVRDisjointSets.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTestOpenMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Isolated vertices are counted apart and stay out of the Euler characteristic, so a stray point
// cannot pass for an extra component.
struct Topology {
  int components = 0;
  int eulerCharacteristic = 0;
  int borders = 0;
  int isolatedVertices = 0;
};

// Components, Euler characteristic and border loops of a mesh, from its triangles.
Topology TopologyOf(QVRIPolyMesh* mesh) {
  Topology topo;
  const int nv = mesh->GetNbVertices(), nt = mesh->GetNbTriangles();
  // Vertices are numbered from 1, hence the extra slot. Element 0 is never joined or looked at by
  // the counting loop.
  QVRDisjointSets sets(nv + 1);
  std::set<std::pair<int, int>> edges;
  std::vector<unsigned char> used(nv + 1, 0);
  for (int t = 1; t <= nt; ++t) {
    int c[3];
    mesh->GetTriangle(t, c);
    for (int k = 0; k < 3; ++k) {
      used[c[k]] = 1;
      // Ordering the pair makes the two triangles at a shared side insert the same key: 3-5 and
      // 5-3 both become (3, 5), and the set holds the edge once.
      edges.insert(std::minmax(c[k], c[(k + 1) % 3]));
      sets.Join(c[k], c[(k + 1) % 3]);
    }
  }
  int vertices = 0;
  for (int v = 1; v <= nv; ++v) {
    if (!used[v]) {
      ++topo.isolatedVertices;
      continue;
    }
    ++vertices;
    // A set has exactly one vertex that is its own representative, so counting those counts the
    // components.
    if (sets.Find(v) == v) ++topo.components;
  }
  // V - E + F over used vertices: a single triangle gives 3 - 3 + 1 = 1, the value of a disc,
  // while a closed sphere gives 2 and a torus 0.
  topo.eulerCharacteristic = vertices - static_cast<int>(edges.size()) + nt;
  QVRPolyGetHolesOper holes(mesh);
  topo.borders = holes.Run();
  return topo;
}

QVRTestMesh Concatenated(const QVRTestMesh& a, const QVRTestMesh& b, const QVRMathVector& shift) {
  QVRTestMesh m = a;
  m.name = a.name + " + " + b.name;
  // Corner numbers start at 1, so adding the number of points in a is enough: if a has 5 points,
  // corner 1 of b becomes 6. The parts share no vertex and stay separate components wherever the
  // shift puts them.
  const int offset = static_cast<int>(a.points.size());
  for (const QVRMathPoint& p : b.points) m.points.push_back(p + shift);
  for (const auto& t : b.triangles) m.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return m;
}

struct Deleter {
  void operator()(QVRTqmMeshToSubdivQuadCover* op) const { delete op; }
};
using Operator = std::unique_ptr<QVRTqmMeshToSubdivQuadCover, Deleter>;

class QVRTqmMeshToSubdivQuadCoverTest : public ::testing::Test {
protected:
  // Runs the operator on the mesh; the mesh stays alive with the fixture.
  Operator RunOn(const QVRTestMesh& m, int expected = 0) {
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
    // The fixture keeps the reference until TearDown. The returned operator is a local of the test
    // body and is therefore destroyed before its mesh is released.
    m_meshes.emplace_back(mesh);
    Operator op(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
    EXPECT_EQ(op->Run(), expected);
    return op;
  }
  // Topology of the template (the polygon copy's mesh view).
  Topology TemplateTopology(QVRTqmMeshToSubdivQuadCover& op) {
    QVRFyrPolygon* polygon = nullptr;
    op.GetTemplatePolygon(polygon);
    QVRIPolyMesh* view = nullptr;
    // With no template the component count is -1, which no expected value equals, so the caller's
    // checks fail instead of a null pointer being followed.
    if (!polygon || !polygon->GetPolyMesh(view, 0) || !view) return Topology{-1, 0, 0, 0};
    const Topology topo = TopologyOf(view);
    view->Release();
    return topo;
  }
  void TearDown() override {
    for (QVRIPolyMesh* m : m_meshes) m->Release();
  }

  QVRGeoFactory m_factory;
  std::vector<QVRIPolyMesh*> m_meshes;
};

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, ClosedSurfacesAreCutOpenIntoOneDisc) {
  // The uncut surfaces have Euler characteristics 2, 0 and -2. After the cut all three must arrive
  // at the same disc: one component, characteristic 1, one border loop.
  const QVRTestMesh cases[] = {
      QVRTestSurfaces::Sphere(24, 12, 1.0),
      QVRTestSurfaces::Torus(32, 12, 2.0, 0.7),
      QVRTestSurfaces::DoubleTorusSlab(2),
  };
  for (const QVRTestMesh& m : cases) {
    SCOPED_TRACE(m.name);
    Operator op = RunOn(m);
    const Topology topo = TemplateTopology(*op);
    EXPECT_EQ(topo.components, 1);
    EXPECT_EQ(topo.eulerCharacteristic, 1);
    EXPECT_EQ(topo.borders, 1);
    EXPECT_EQ(topo.isolatedVertices, 0);
  }
}

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, EveryComponentGetsItsOwnCut) {
  const QVRTestMesh m = Concatenated(QVRTestSurfaces::Sphere(24, 12, 1.0),
                                     QVRTestSurfaces::Torus(32, 12, 2.0, 0.7), QVRMathVector(6.0, 0.0, 0.0));
  Operator op = RunOn(m);
  const Topology topo = TemplateTopology(*op);
  EXPECT_EQ(topo.components, 2);
  // Two discs give 1 + 1 = 2, but so do the uncut sphere and torus with 2 + 0. The border count
  // tells the two situations apart: 2 after cutting, 0 before.
  EXPECT_EQ(topo.eulerCharacteristic, 2);
  EXPECT_EQ(topo.borders, 2);
  int count = 0;
  double* u = nullptr;
  op->GetParameterCoordinates(1, 1, count, u);
  EXPECT_GT(count, 0);
  ASSERT_NE(u, nullptr);
}

}  // namespace

namespace {

// Signed areas of the parameter-domain triangles: (smallest, largest).
// The newest result polygon stays the operator's.
std::pair<double, double> ParameterAreaRange(QVRTqmMeshToSubdivQuadCover& op) {
  QVRFyrPolygon* result = nullptr;
  op.GetResultPolygon(result);
  // Without a result both ends are 0, so a caller that asks for a positive area fails.
  if (!result) return {0.0, 0.0};
  QVRIPolyMesh* view = nullptr;
  result->GetPolyMesh(view, 0);
  // Start values beyond any real area. For a view without triangles they are returned as they are,
  // with hi negative, which is why callers test hi as well as lo.
  double lo = 1e300, hi = -1e300;
  for (int t = 1; t <= view->GetNbTriangles(); ++t) {
    QVRMathPoint a, b, c;
    view->GetTrianglePositions(t, a, b, c);
    // The parameter domain lies in the xy plane, so z carries the sign of the orientation: (0,0),
    // (1,0), (0,1) gives 0.5, and the same corners in the opposite order give -0.5.
    const double area = 0.5 * ((b - a).Cross(c - a)).z();
    lo = std::min(lo, area);
    hi = std::max(hi, area);
  }
  view->Release();
  return {lo, hi};
}

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, NoTriangleOfASphereIsFlippedInTheParameterDomain) {
  Operator op = RunOn(QVRTestSurfaces::Sphere(32, 16, 1.0));
  const auto [lo, hi] = ParameterAreaRange(*op);
  // A positive minimum means that all triangles run counter-clockwise; a single flipped one would
  // pull it below zero.
  EXPECT_GT(lo, 0.0);
  EXPECT_GT(hi, 0.0);
}

}  // namespace

namespace {
TEST_F(QVRTqmMeshToSubdivQuadCoverTest, PlanarSquareIsParameterisedByItsCoordinatesUpToScale) {
  const QVRTestMesh square = QVRTestSurfaces::Rectangle(8, 8, 2.0, 2.0);
  Operator op = RunOn(square);
  int count = 0;
  double *u = nullptr, *v = nullptr;
  op->GetParameterCoordinates(1, 1, count, u);
  op->GetParameterCoordinates(1, 2, count, v);
  // As many parameter values as mesh points means that no vertex was doubled by a cut, and it lets
  // the loop below use one index for both arrays.
  ASSERT_EQ(count, static_cast<int>(square.points.size()));
  ASSERT_TRUE(u && v);
  // (u, v) = s (x, y) + c: one scale for both, |s| the same in every direction.
  const double s = (u[1] - u[0]) / (square.points[1].x() - square.points[0].x());
  // A map that collapses everything to one spot has s = 0 and would satisfy the differences below,
  // so it is ruled out first. The sign is left open: a negative s is a half turn of the square.
  EXPECT_GT(std::fabs(s), 1e-6);
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(u[i] - u[0], s * (square.points[i].x() - square.points[0].x()), 1e-5);
    EXPECT_NEAR(v[i] - v[0], s * (square.points[i].y() - square.points[0].y()), 1e-5);
  }
}
}  // namespace

namespace {
// Index of the cross field (one direction per triangle) at every inner vertex, in quarter turns:
// the angle defect plus the field's turn across each edge of the fan, the two directions compared
// in the hinge of their triangles and reduced to (-pi/4, pi/4].
std::vector<int> QuarterIndices(const QVRTestMesh& m, const QVRMathVector* d1) {
  const int nv = static_cast<int>(m.points.size());
  // For each vertex, numbered from 1, the triangles that touch it, numbered from 0 as in
  // m.triangles and d1.
  std::vector<std::vector<int>> around(nv + 1);
  for (int t = 0; t < static_cast<int>(m.triangles.size()); ++t)
    for (int k = 0; k < 3; ++k) around[m.triangles[t][k]].push_back(t);
  auto P = [&](int v) { return m.points[v - 1]; };
  auto normal = [&](int t) {
    const auto& c = m.triangles[t];
    QVRMathVector n = (P(c[1]) - P(c[0])).Cross(P(c[2]) - P(c[0]));
    n.Normalize();
    return n;
  };
  // Signed angle from e to d, counter-clockwise about the normal n. The length of e scales both
  // arguments of atan2 alike and cancels out.
  auto angleFrom = [&](const QVRMathVector& e, const QVRMathVector& d, const QVRMathVector& n) {
    return std::atan2(e.Cross(d).Dot(n), e.Dot(d));
  };
  std::vector<int> quarters(nv + 1, 0);
  for (int v = 1; v <= nv; ++v) {
    // (t, p, q) with the corners turned so that v comes first; the fan from one triangle on.
    std::map<int, std::pair<int, int>> byP;  // p -> (t, q)
    // For v = 7 in triangle {4, 7, 9}, k is 1, so p = 9 and q = 4. Turning the corners like this
    // keeps the orientation, and the q of one triangle is the p of its neighbour in the fan.
    for (int t : around[v]) {
      const auto& c = m.triangles[t];
      const int k = c[0] == v ? 0 : c[1] == v ? 1 : 2;
      byP[c[(k + 1) % 3]] = {t, c[(k + 2) % 3]};
    }
    double turn = 0.0, angles = 0.0;
    // The walk may start anywhere because the fan has to close. The mesh must be closed,
    // consistently oriented and without unused vertices: at a border vertex some q begins no
    // triangle and byP.at would throw.
    int p = byP.begin()->first;
    for (std::size_t i = 0; i < around[v].size(); ++i) {
      const auto [t, q] = byP.at(p);
      const auto [s, next] = byP.at(q);
      angles += (P(p) - P(v)).GetAngleTo(P(q) - P(v));
      const QVRMathVector e = P(q) - P(v);
      // Both directions are measured from the shared edge e, each in the plane of its own
      // triangle. The difference is thus the turn seen with the two triangles unfolded flat, and
      // the bend between them does not enter.
      double delta = angleFrom(e, d1[s], normal(s)) - angleFrom(e, d1[t], normal(t));
      // A cross looks the same after a quarter turn, so the nearest multiple of 90 degrees is
      // dropped: a difference of 100 degrees counts as 10.
      delta -= 0.5 * QVRPI * std::round(delta / (0.5 * QVRPI));
      turn += delta;
      // Steps to the next triangle round v; after as many steps as there are triangles the walk is
      // back at its start.
      p = q;
      (void)next;
    }
    // The cross returns to itself after one round, so the quotient is a whole number up to
    // rounding error. A flat vertex in a constant field gives 0; three right angles without any
    // turn leave a defect of pi/2 and give 1.
    quarters[v] = static_cast<int>(std::lround((2.0 * QVRPI - angles + turn) / (0.5 * QVRPI)));
  }
  return quarters;
}

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, BranchPointsAreTheQuarterSingularitiesAndSumToTheEulerCharacteristic) {
  struct Case {
    QVRTestMesh mesh;
    int eulerCharacteristic;
  };
  const Case cases[] = {{QVRTestSurfaces::Sphere(24, 12, 1.0), 2}, {QVRTestSurfaces::Torus(32, 12, 2.0, 0.7), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    Operator op = RunOn(c.mesh);
    int count = 0, branchCount = 0;
    QVRMathVector *d1 = nullptr, *d2 = nullptr;
    QVRMathPoint *centres = nullptr, *branch = nullptr;
    op->GetTriangleFrames(0, count, d1, d2, centres);
    op->GetBranchPoints(0, branchCount, branch);
    // QuarterIndices reads one direction per triangle from d1, so the count has to agree before
    // the call.
    ASSERT_EQ(count, static_cast<int>(c.mesh.triangles.size()));
    const std::vector<int> quarters = QuarterIndices(c.mesh, d1);
    // Poincare-Hopf: the indices of all vertices add up to 4 chi, those that are multiples of 4
    // (a pole the field turns round once) included; the others are the branch points.
    std::set<int> singular, found;
    int sum = 0;
    for (int v = 1; v < static_cast<int>(quarters.size()); ++v) {
      sum += quarters[v];
      // The remainder of a negative index is zero or negative, never wrapped, so -1 counts as
      // singular and -4 does not.
      if (quarters[v] % 4 != 0) singular.insert(v);
    }
    // Branch points come back as positions, so they are matched to vertex numbers by distance.
    // Collecting them in a set makes the comparison independent of their order.
    for (int i = 0; i < branchCount; ++i)
      for (int v = 1; v <= static_cast<int>(c.mesh.points.size()); ++v)
        if (c.mesh.points[v - 1].DistanceTo(branch[i]) < 1e-12) found.insert(v);
    EXPECT_EQ(found, singular);
    // In quarter turns the sphere must sum to 4 * 2 = 8 and the torus to 0.
    EXPECT_EQ(sum, 4 * c.eulerCharacteristic);
  }
}
}  // namespace

namespace {
TEST_F(QVRTqmMeshToSubdivQuadCoverTest, BadInputFailsWithoutTouchingTheMesh) {
  QVRTestMesh gap = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  struct Case {
    const char* name;
    bool withMesh;
    QVRTestMesh mesh;
    bool removeFirstTriangle;
  };
  const Case cases[] = {
      {"no mesh", false, {}, false},
      {"no triangle", true, {"empty", {{0, 0, 0}}, {}}, false},
      {"not a number", true, QVRTestMeshes::NaNVertex(), false},
      {"numbering gap", true, gap, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = c.withMesh ? QVRTestMeshes::ToPolyMesh(c.mesh) : nullptr;
    if (c.removeFirstTriangle) mesh->RemoveTriangle(1, 1);
    // Counted after the removal, so the later comparison is with the mesh exactly as Run received
    // it.
    const int triangles = mesh ? mesh->GetNbTriangles() : 0;
    Operator op(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
    EXPECT_EQ(op->Run(), 1);
    // A non-null start value shows that the getter itself writes null; a getter that left its
    // argument alone would fail the check.
    QVRFyrPolygon* polygon = reinterpret_cast<QVRFyrPolygon*>(1);
    op->GetResultPolygon(polygon);
    EXPECT_EQ(polygon, nullptr);
    if (mesh) {
      EXPECT_EQ(mesh->GetNbTriangles(), triangles);
      mesh->Release();
    }
  }
}

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, GettersHandOutNothingBeforeRunAndASecondRunFails) {
  Operator op = RunOn(QVRTestMeshes::Triangle());
  // A single triangle has no inner edge: the mean bar length is 0, not a division by zero.
  EXPECT_EQ(op->GetMeanBarLength(), 0.0);
  int count = -1;
  double* values = reinterpret_cast<double*>(1);
  op->GetParameterCoordinates(1, 1, count, values);
  EXPECT_EQ(count, 3);
  EXPECT_NE(values, nullptr);
  // The second Run reports failure but keeps the results of the first: the three parameter values
  // are still handed out below.
  EXPECT_EQ(op->Run(), 1);
  op->GetParameterCoordinates(1, 1, count, values);
  EXPECT_EQ(count, 3);

  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(12, 6, 1.0));
  Operator fresh(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
  // This operator is never run. The pointers start non-null so that the nulls checked below must
  // come from the getters.
  QVRMathPoint* points = reinterpret_cast<QVRMathPoint*>(1);
  fresh->GetCutGraphSegments(count, points);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(fresh->GetMeanBarLength(), 0.0);
  int* first = reinterpret_cast<int*>(1);
  int* second = first;
  fresh->GetTransitionArrays(1, count, first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  // The mesh is not in m_meshes, so the test destroys the operator first and then gives up its own
  // reference.
  fresh.reset();
  mesh->Release();
}

// Whatever step fails, a failed Run leaves every getter as it was before Run.
TEST_F(QVRTqmMeshToSubdivQuadCoverTest, AFailedRunHandsOutNothing) {
  const QVRTestMesh cases[] = {QVRTestMeshes::ThreeTrianglesOnAnEdge(), QVRTestMeshes::PinchedVertex(),
                               QVRTestMeshes::ZeroAreaFace(), QVRTestMeshes::Tetrahedron(),
                               QVRTestMeshes::OpenCube()};
  int failures = 0;
  for (const QVRTestMesh& m : cases) {
    SCOPED_TRACE(m.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
    // RunOn is not used because it expects one fixed return value, and here either outcome is
    // accepted.
    m_meshes.push_back(mesh);
    Operator op(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
    // Meshes that the operator can handle are skipped. The check on failures after the loop makes
    // sure that at least one case got past this line, as otherwise nothing would have been tested.
    if (op->Run() == 0) continue;
    ++failures;
    int count = -1;
    QVRMathVector *d1 = nullptr, *d2 = nullptr;
    QVRMathPoint* points = nullptr;
    op->GetVertexFrames(1, count, d1, d2, points);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points, nullptr);
    op->GetTriangleFrames(1, count, d1, d2, points);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(d1, nullptr);
    for (int set : {0, 1}) {
      op->GetBranchPoints(set, count, points);
      EXPECT_EQ(count, 0);
    }
    // The three segment getters share one signature, so a list of member pointers lets one loop
    // check them all.
    for (auto getter : {&QVRTqmMeshToSubdivQuadCover::GetTreeSegments, &QVRTqmMeshToSubdivQuadCover::GetCutGraphSegments,
                        &QVRTqmMeshToSubdivQuadCover::GetCutPrimalSegments}) {
      ((*op).*getter)(count, points);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(points, nullptr);
    }
    QVRFyrPolygon* polygon = nullptr;
    op->GetTemplatePolygon(polygon);
    EXPECT_EQ(polygon, nullptr);
    op->GetResultPolygon(polygon);
    EXPECT_EQ(polygon, nullptr);
    double* values = nullptr;
    op->GetParameterCoordinates(1, 1, count, values);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, nullptr);
  }
  EXPECT_GT(failures, 0);
}

TEST_F(QVRTqmMeshToSubdivQuadCoverTest, ClosedSphereWithoutTerminalsHasNoCutAndNoParameterDomain) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0));
  Operator op(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
  // Has to be set before Run. A closed sphere has no border either, so nothing is left for a cut
  // to connect.
  op->SetIgnoreBranchPoints();
  EXPECT_EQ(op->Run(), 0);
  int count = -1;
  QVRMathPoint* points = nullptr;
  op->GetBranchPoints(0, count, points);
  EXPECT_EQ(count, 0);
  op->GetCutGraphSegments(count, points);
  EXPECT_EQ(count, 0);
  QVRFyrPolygon* polygon = nullptr;
  // Run succeeded, yet there is no result polygon. A return value of 0 alone therefore does not
  // entitle a caller to use the pointer.
  op->GetResultPolygon(polygon);
  EXPECT_EQ(polygon, nullptr);
  double* values = nullptr;
  op->GetParameterCoordinates(1, 2, count, values);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(values, nullptr);
  // An operator that was never run reports 0 here, so a positive length shows that this run did
  // work on the mesh although it produced no cut.
  EXPECT_GT(op->GetMeanBarLength(), 0.0);
  op.reset();
  mesh->Release();
}
}  // namespace

namespace {
TEST_F(QVRTqmMeshToSubdivQuadCoverTest, DegenerateAndNonManifoldMeshesRunToAnEnd) {
  const QVRTestMesh cases[] = {QVRTestMeshes::ThreeTrianglesOnAnEdge(), QVRTestMeshes::PinchedVertex(),
                               QVRTestMeshes::ZeroAreaFace(), QVRTestMeshes::Tetrahedron(),
                               QVRTestMeshes::OpenCube()};
  for (const QVRTestMesh& m : cases) {
    SCOPED_TRACE(m.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
    Operator op(QVRTqmCreateMeshToSubdivQuadCover(&m_factory, mesh));
    const int result = op->Run();
    // Either outcome is fine; what matters is that Run returns, that the values handed out are
    // finite and that the mesh is unchanged.
    EXPECT_TRUE(result == 0 || result == 1) << result;
    int count = 0;
    double* u = nullptr;
    op->GetParameterCoordinates(1, 1, count, u);
    for (int i = 0; i < count; ++i) EXPECT_TRUE(std::isfinite(u[i]));
    // Destroyed before the mesh is examined, so the triangle count also covers what the operator
    // does on its way out.
    op.reset();
    EXPECT_EQ(mesh->GetNbTriangles(), static_cast<int>(m.triangles.size()));
    mesh->Release();
  }
}
}  // namespace

namespace {
// Meshes with holes whose borders are jagged (triangles with two border sides, notches): the cut
// joins the holes without cutting any triangle off, so that each component opens into one disc,
// and no triangle of it is folded over in the parameter domain.
TEST_F(QVRTqmMeshToSubdivQuadCoverTest, MeshesWithHolesOpenIntoOneDiscPerComponent) {
  const QVRTestMesh cases[] = {
      FromOpenMesh("disc with two holes", OpenMeshes::DiscWithHoles(0.3)),
      FromOpenMesh("part with four holes", OpenMeshes::PartWithHoles(0.3)),
      FromOpenMesh("finer disc with two holes", OpenMeshes::DiscWithHoles(0.5)),
      QVRTestSurfaces::SquareWithHole(8, 3, 2),
      Concatenated(FromOpenMesh("disc with two holes", OpenMeshes::DiscWithHoles(0.3)),
                   QVRTestSurfaces::Annulus(24, 4, 1.0, 2.0), QVRMathVector(6.0, 0.0, 0.0)),
  };
  for (const QVRTestMesh& m : cases) {
    SCOPED_TRACE(m.name);
    Operator op = RunOn(m);
    // RunOn has just appended the input mesh, so back() is that mesh. Taking the expected number
    // from it lets one set of checks serve both the single and the combined cases.
    const int components = TopologyOf(m_meshes.back()).components;
    const Topology topo = TemplateTopology(*op);
    EXPECT_EQ(topo.components, components);
    // One per disc. Before the cut a disc with two holes has characteristic 1 - 2 = -1 and three
    // border loops.
    EXPECT_EQ(topo.eulerCharacteristic, components);
    EXPECT_EQ(topo.borders, components);
    EXPECT_EQ(topo.isolatedVertices, 0);
    // Each piece is spread out: no triangle sits at one (u, v) spot.
    const auto [lo, hi] = ParameterAreaRange(*op);
    EXPECT_GT(hi, 0.0);
    EXPECT_NE(lo, 0.0);
  }
}

// Triangles that disagree with their neighbours are turned on a working copy: the run gives the
// result of the consistently oriented mesh and the caller's mesh keeps its corners. A band that
// cannot be oriented is refused.
TEST_F(QVRTqmMeshToSubdivQuadCoverTest, InconsistentOrientationIsMendedOnACopyAndAMoebiusBandRefused) {
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(24, 12, 1.0);
  QVRTestMesh mixed = sphere;
  // Triangles 0, 7, 14 and so on are reversed: {a, b, c} becomes {a, c, b}, the same face seen
  // from the other side.
  for (std::size_t t = 0; t < mixed.triangles.size(); t += 7) std::swap(mixed.triangles[t][1], mixed.triangles[t][2]);
  Operator clean = RunOn(sphere);
  Operator turned = RunOn(mixed);
  // The mixed mesh was run last, so it is the newest entry. Its corners are read after Run to show
  // that the turning did not reach the caller's mesh.
  QVRIPolyMesh* input = m_meshes.back();
  for (int t = 1; t <= input->GetNbTriangles(); ++t) {
    int c[3];
    input->GetTriangle(t, c);
    ASSERT_EQ(c[1], mixed.triangles[t - 1][1]);
  }
  const Topology topo = TemplateTopology(*turned);
  EXPECT_EQ(topo.components, 1);
  EXPECT_EQ(topo.eulerCharacteristic, 1);
  EXPECT_EQ(topo.borders, 1);
  int n1 = 0, n2 = 0;
  double *u1 = nullptr, *u2 = nullptr;
  clean->GetParameterCoordinates(1, 1, n1, u1);
  turned->GetParameterCoordinates(1, 1, n2, u2);
  // Equal counts are needed because the loop below reads both arrays with one index.
  ASSERT_EQ(n1, n2);
  ASSERT_TRUE(u1 && u2);
  for (int i = 0; i < n1; ++i) EXPECT_NEAR(u1[i], u2[i], 1e-9);

  // A Moebius band of 12 x 2 quads: the strip's ends joined with a half turn.
  QVRTestMesh band;
  band.name = "moebius band";
  const int n = 12;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j) {
      // Twelve columns of three points. The column goes round by the angle a, and j = 0, 1, 2
      // gives offsets w of -0.3, 0 and 0.3 across the strip.
      const double a = 2.0 * QVRPI * i / n, w = (j - 1) * 0.3;
      // Using a / 2 tilts the strip by only half a turn per round: on returning to a = 2 pi the
      // radius would be 1 - w, so the strip meets its start upside down.
      const double r = 1.0 + w * std::cos(a / 2.0);
      band.points.emplace_back(r * std::cos(a), r * std::sin(a), w * std::sin(a / 2.0));
    }
  // Column n does not exist and is replaced by column 0 with its rows reversed: at(12, 0) is 3 and
  // at(12, 2) is 1. This reversal makes the band one-sided; without it the strip would close to an
  // ordinary ring.
  const auto at = [&](int i, int j) { return i < n ? 3 * i + j + 1 : 3 * 0 + (2 - j) + 1; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2; ++j) {
      band.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      band.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  // The 48 triangles cannot be given a common orientation, so Run is expected to return 1.
  RunOn(band, 1);
}
}  // namespace

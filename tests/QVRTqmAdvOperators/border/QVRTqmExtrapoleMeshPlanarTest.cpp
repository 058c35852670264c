/*
 * Exercises QVRTqmExtrapoleMesh on two roads: the planar one, which extends a flat patch inside
 * its own plane, and the elementary one, which turns a given polygon into a base mesh between two
 * constraint sides or from a seed alone. Generated grids become factory polygons, the operator
 * receives one, and the test access runs single steps and exposes the state they share. Several
 * tests write that state by hand so that a step can start without the ones before it. Vertex
 * numbers and the library's lists count from 1, whereas std::vector indices count from 0.
 * Operators are destroyed before the polygons they refer to, and most tests then require a factory
 * live count of zero.
 */
#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

// The n x n grid on [0, n]^2 carried by p -> O + x A + y B into a tilted plane.
struct TiltedGrid {
  QVRMathPoint origin{1.0, -2.0, 0.5};
  // The two directions are neither unit length nor perpendicular (a.b = 0.05, |a|^2 = 0.74, |b|^2
  // = 1.01), so a result that holds here does not depend on an orthonormal frame.
  QVRMathVector a{0.8, 0.1, 0.3}, b{-0.2, 0.9, 0.4};
  QVRTestMesh Mesh(int n) const {
    QVRTestMesh mesh = QVRTestMeshes::Grid(n);
    // The right side is complete before p is overwritten, so p[0] and p[1] are still the flat grid
    // coordinates. Grid point (1, 1), for example, lands on (1.6, -1.0, 1.2).
    for (QVRMathPoint& p : mesh.points) p = origin + a * p[0] + b * p[1];
    return mesh;
  }
  QVRMathPlane Plane() const { return QVRMathPlane(origin, a, b); }
  double Distance(const QVRMathPoint& p) const {
    QVRMathVector n = a.Cross(b);
    // The cross product is (-0.23, -0.38, 0.74), about 0.86 long. Without the normalisation the
    // dot product below would be a scaled value and not a distance.
    n.Normalize();
    return std::fabs((p - origin).Dot(n));
  }
};

// Distance to the infinite line through a and b: the part of p - a along the line is removed and
// the length of the rest is returned. The points a and b must differ, otherwise there is no
// direction to normalise.
double DistanceToLine(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b) {
  QVRMathVector d = b - a;
  d.Normalize();
  const QVRMathVector w = p - a;
  return (w - d * w.Dot(d)).Norm();
}

std::vector<QVRMathPoint> Positions(QVRFyrPolygon* p) {
  std::vector<QVRMathPoint> out;
  // The largest vertex number is an upper bound and not a count. Numbers that are not live
  // vertices are skipped, so an index in the result does not necessarily match a vertex number.
  for (int v = 1; v <= p->GetMaxVertexNumber(); ++v)
    if (p->IsAVertex(v)) out.push_back(Access::Position(p, v));
  return out;
}

class QVRTqmExtrapoleMeshPlanarTest : public testing::Test {
protected:
  // Leaves the operator ready but not run. Tests can still change its options or fill its state
  // before they start a step.
  void Build(int n) {
    m_input = QVRTestMeshes::ToPolygon(m_factory, m_tilted.Mesh(n));
    m_operator = std::make_unique<QVRTqmExtrapoleMesh>(&m_factory, m_input);
    QVRMathPlane plane = m_tilted.Plane();
    m_operator->SetPlanarCase(plane);
  }
  // Hands out a reference to the operator's own state, so a write through it is seen by the next
  // step. It needs Build to have run first.
  Access::State& R() { return Access::Results(*m_operator); }
  void TearDown() override {
    // The result has to be fetched while the operator still exists. The fixture then destroys the
    // operator and removes the result and the input itself, so a test that ends early on an ASSERT
    // is cleaned up the same way.
    QVRFyrPolygon* final = m_operator ? m_operator->GetExtrapolatePolygon() : nullptr;
    m_operator.reset();
    if (final) m_factory.Remove(final);
    if (m_input) m_factory.Remove(m_input);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  // Declared before m_operator and therefore destroyed after it, which keeps the factory pointer
  // held by the operator valid.
  QVRGeoFactory m_factory;
  TiltedGrid m_tilted;
  QVRFyrPolygon* m_input = nullptr;
  std::unique_ptr<QVRTqmExtrapoleMesh> m_operator;
};

// An affine image of a planar grid becomes the same image of the larger domain: every vertex in
// the plane, the patch covered, the new border outside the patch everywhere.
TEST_F(QVRTqmExtrapoleMeshPlanarTest, TiltedGridExtendsInItsPlaneAroundThePatch) {
  Build(4);
  // Taken before the run, so that the coverage check and the final size check compare against the
  // patch as it was handed in.
  const std::vector<QVRMathPoint> before = Positions(m_input);
  ASSERT_EQ(Access::PlanarRun(*m_operator), 0);
  QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  for (const QVRMathPoint& p : Positions(final)) EXPECT_NEAR(m_tilted.Distance(p), 0.0, 1e-9);
  EXPECT_GT(QVRTestMeshes::Area(final), QVRTestMeshes::Area(m_input) * 1.2);
  for (const QVRMathPoint& p : before) {
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    ASSERT_GE(final->LocatePoint(foot, p, kind, number, second), 0);
    // A foot that coincides with the old vertex means the extended polygon passes through that
    // place. Checking this for each old vertex is how the test shows that the patch is covered.
    EXPECT_NEAR(foot.DistanceTo(p), 0.0, 1e-9);
  }
  QVRRawCollint border;
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, final, border), 0);
  QVRRawCollint inputBorder;
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, m_input, inputBorder), 0);
  const double edge = 0.1;  // well below the patch's edge length
  for (int i = 1; i < border.Size(); ++i) {
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    const QVRMathPoint p = Access::Position(final, border[i]);
    ASSERT_GE(m_input->LocatePoint(foot, p, kind, number, second), 0);
    // The loop above has already placed the extended vertices in the plane of the patch. A clear
    // gap between p and its nearest point on the patch can therefore only mean that p lies outside
    // the patch, not above it.
    EXPECT_GT(foot.DistanceTo(p), edge);
  }
  // The caller's polygon is untouched.
  EXPECT_EQ(Positions(m_input).size(), before.size());
  // Grid(4) has 4 x 4 cells of two triangles each, which makes 32.
  EXPECT_EQ(m_input->GetNbTriangles(false), 32);
}

// The first constraint (-1) lies on the side through domain corners 1 and 3 (u = umin), the second
// (+1) on the side through corners 2 and 4 (u = umax), both on the new border.
TEST_F(QVRTqmExtrapoleMeshPlanarTest, ConstraintsLieOnTheTwoSidesOfTheDomain) {
  Build(3);
  ASSERT_EQ(Access::PlanarRun(*m_operator), 0);
  QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  QVRRawCollint border;
  ASSERT_EQ(ComputeLargestBorder_(&m_factory, final, border), 0);
  struct Side {
    const char* name;
    QVRTqmP2QConstraint* constraint;
    // Indices from 0 into the corner arrays, while the comment on the test counts corners from 1:
    // 0 and 2 are corners 1 and 3, 1 and 3 are corners 2 and 4.
    int from, to;
    double value;
  } sides[] = {{"u = umin", R().firstConstraint, 0, 2, -1.0}, {"u = umax", R().secondConstraint, 1, 3, 1.0}};
  // Used only as a length scale, so that the tolerance on the sides grows with the size of the
  // domain.
  const double diagonal = R().domainCorners[0].DistanceTo(R().domainCorners[3]);
  for (const Side& s : sides) {
    SCOPED_TRACE(s.name);
    ASSERT_NE(s.constraint, nullptr);
    EXPECT_EQ(s.constraint->GetValue(), s.value);
    const QVRRawCollint* vertices = nullptr;
    // The call sets the pointer and returns the count. At least two vertices are needed for a
    // constraint to follow a side at all, and the ASSERT keeps the loop from using an unset list.
    ASSERT_GE(s.constraint->GetVerticesNum(vertices), 2);
    for (int i = 1; i <= vertices->Size(); ++i) {
      EXPECT_TRUE(border.Locate((*vertices)[i]));
      const QVRMathPoint p = Access::Position(final, (*vertices)[i]);
      EXPECT_NEAR(DistanceToLine(p, R().borderCorners[s.from], R().borderCorners[s.to]), 0.0, 1e-6 * diagonal);
    }
  }
}

TEST_F(QVRTqmExtrapoleMeshPlanarTest, OnlyPolygon2DStopsAfterTheFlattening) {
  Build(3);
  // The run still reports success when it stops early: the flattened domain is there, but no
  // extended polygon is handed out.
  m_operator->ComputeOnlyPolygon2D(true);
  ASSERT_EQ(Access::PlanarRun(*m_operator), 0);
  EXPECT_NE(R().domainPolygon, nullptr);
  EXPECT_EQ(m_operator->GetExtrapolatePolygon(), nullptr);
}

// A corner that cannot be located leaves no constraint and fails, instead of reading an unset
// vertex number.
TEST_F(QVRTqmExtrapoleMeshPlanarTest, UnlocatedCornerGivesNoConstraints) {
  Build(3);
  // Stopping after the flattening leaves a valid domain in the state without any constraints.
  // PlanarExtrapole can then be called on its own once a corner has been spoiled.
  m_operator->ComputeOnlyPolygon2D(true);
  ASSERT_EQ(Access::PlanarRun(*m_operator), 0);
  // Index 2 is corner 3, an end of the u = umin side. Comparisons with NaN are false, so no
  // distance test can accept this corner.
  R().domainCorners[2] = QVRMathPoint(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
  EXPECT_EQ(Access::PlanarExtrapole(*m_operator), 1);
  EXPECT_TRUE(R().firstConstraint == nullptr || R().secondConstraint == nullptr);
}

TEST_F(QVRTqmExtrapoleMeshPlanarTest, BaseMeshIsAGridMappedOntoTheExtendedPolygon) {
  Build(3);
  m_operator->ComputeSubdivision(true);
  ASSERT_EQ(Access::PlanarRun(*m_operator), 0);
  QVRDylMesh* mesh = m_operator->GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
  // Read after the run, because building the base mesh may replace the requested counts with the
  // ones it used. With n lines one way and m the other there are (n - 1)(m - 1) faces.
  const auto& o = Access::Options(*m_operator);
  EXPECT_EQ(mesh->GetNbFaces(), (o.numberOfFlowsGrd - 1) * (o.numberOfFlowsIso - 1));
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (int i = 1; i <= vertices->Size(); ++i) EXPECT_NEAR(m_tilted.Distance((*vertices)[i]->GetPoint()), 0.0, 1e-9);
  // GetBaseMesh and the mapping getter give the caller a reference to release. The vertex list
  // belongs to the mesh, so it is used before this point.
  mesh->Release();
  QVRKyvSubdivisionMappingOperator* mapping = m_operator->GetP2QSubdivisionMappingOperator();
  ASSERT_NE(mapping, nullptr);
  mapping->Release();
  double input = 0.0, result = 0.0;
  // Starts at a value the call cannot leave by accident: the expected 1 for this patch with a
  // single border has to be written by GetCharacteristic.
  int holes = -1;
  unsigned char repaired = 0;
  m_operator->GetCharacteristic(input, result, holes, repaired);
  EXPECT_NEAR(result, QVRTestMeshes::Area(m_operator->GetExtrapolatePolygon()), 1e-9);
  EXPECT_EQ(holes, 1);
}

// Grid counts from the domain's sides and the larger number of flows.
TEST_F(QVRTqmExtrapoleMeshPlanarTest, GridCountsFollowTheDomainSides) {
  Build(2);
  struct Case {
    const char* name;
    double du, dv;
    // The longer side keeps the 30 lines and the shorter one gets its proportional share: 30 / 3 =
    // 10. For the very thin domain the share is 0.003, and the count stops at 2, the fewest lines
    // that still bound a face.
    int nbU, nbV;
  } cases[] = {{"du = 3 dv", 3.0, 1.0, 30, 10}, {"du = dv", 1.0, 1.0, 30, 30}, {"dv = 3 du", 1.0, 3.0, 10, 30},
               {"very thin", 1.0, 1e-4, 30, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // PlanarBaseMesh overwrites both counts with its result, so they are set again to make each
    // case independent of the one before.
    Access::Options(*m_operator).numberOfFlowsGrd = Access::Options(*m_operator).numberOfFlowsIso = 30;
    // Unit axes make the u and v ranges true lengths. The plane and the four bounds are all this
    // test supplies, as no flattening has run.
    R().domainPlane = QVRMathPlane(QVRMathPoint(0, 0, 0), QVRMathVector(1, 0, 0), QVRMathVector(0, 1, 0));
    R().umin = 0.0, R().umax = c.du, R().vmin = 0.0, R().vmax = c.dv;
    ASSERT_EQ(Access::PlanarBaseMesh(*m_operator), 0);
    EXPECT_EQ(Access::Options(*m_operator).numberOfFlowsGrd, c.nbU);
    EXPECT_EQ(Access::Options(*m_operator).numberOfFlowsIso, c.nbV);
    QVRDylMesh* mesh = m_operator->GetBaseMesh();
    ASSERT_NE(mesh, nullptr);
    // For the first case this is 29 x 9 = 261 faces, for the very thin one 29 x 1 = 29.
    EXPECT_EQ(mesh->GetNbFaces(), (c.nbU - 1) * (c.nbV - 1));
    mesh->Release();
  }
}

TEST_F(QVRTqmExtrapoleMeshPlanarTest, BadInputFails) {
  Build(2);
  // The cast gives the null a polygon pointer type, which selects the constructor that takes a
  // polygon.
  QVRTqmExtrapoleMesh noInput(&m_factory, static_cast<QVRFyrPolygon*>(nullptr));
  EXPECT_EQ(Access::PlanarRun(noInput), 1);
  EXPECT_EQ(Access::PlanarExtrapole(noInput), 1);
  EXPECT_EQ(Access::ElementaryRun(noInput), 1);
  // A degenerate domain gives no grid.
  R().umin = R().umax = R().vmin = R().vmax = 0.0;
  // With all bounds at zero both sides have no length, so there is no ratio from which to derive
  // the counts. The step has to fail and leave no mesh behind.
  EXPECT_NE(Access::PlanarBaseMesh(*m_operator), 0);
  EXPECT_EQ(m_operator->GetBaseMesh(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Elementary road.

QVRTqmP2QConstraint* Constraint(std::vector<int> vertices, double value, bool closed) {
  // The caller owns the new constraint and gives it back with Release, as the loops at the end of
  // the tests do.
  auto* c = new QVRTqmP2QConstraint();
  for (int v : vertices) c->AddVertex(v);
  c->SetValue(value);
  c->SetClosed(closed);
  return c;
}

std::vector<int> VerticesOf(const QVRTqmP2QConstraint* c) {
  std::vector<int> out;
  const QVRRawCollint* list = nullptr;
  // A null constraint and one without vertices both give an empty vector. The list pointer is read
  // only after a positive count.
  if (c && c->GetVerticesNum(list) > 0)
    for (int i = 1; i <= list->Size(); ++i) out.push_back((*list)[i]);
  return out;
}

TEST(QVRTqmExtrapoleMeshElementaryTest, SetElementaryCaseCopiesExactlyTwoConstraints) {
  QVRGeoFactory factory;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
  // Grid(2) has nine vertices numbered row by row, so 1, 2, 3 and 7, 8, 9 are two opposite sides.
  // Three constraints are refused as a whole, whereas an empty list is dropped alone and its
  // partner is still copied.
  struct Case {
    const char* name;
    std::vector<std::vector<int>> lists;
    bool firstCopied, secondCopied;
  } cases[] = {{"two", {{1, 2, 3}, {7, 8, 9}}, true, true},
               {"three", {{1, 2}, {3, 4}, {5, 6}}, false, false},
               {"empty first", {{}, {7, 8, 9}}, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRListPtrQVRTqmP2QConstraint list;
    // Only the second constraint is closed and only the first has the value -1, so a swapped pair
    // or a lost flag would show in the checks below.
    for (std::size_t k = 0; k < c.lists.size(); ++k) list.Append(Constraint(c.lists[k], k == 0 ? -1.0 : 1.0, k == 1));
    {
      QVRTqmExtrapoleMesh e(&factory, input);
      e.SetElementaryCase(&list);
      unsigned char planar = 9, elementary = 0, route = 0;
      QVRRawCollint firstBorder;
      QVRMathPoint seed;
      int seedVertex = 0;
      e.GetInfos(firstBorder, seed, seedVertex, planar, elementary, route);
      // The elementary flag is set in each case, even when no constraint was accepted.
      EXPECT_EQ(elementary, 1);
      Access::State& r = Access::Results(e);
      ASSERT_EQ(r.firstConstraint != nullptr, c.firstCopied);
      ASSERT_EQ(r.secondConstraint != nullptr, c.secondCopied);
      if (c.firstCopied) {
        // The operator must hold its own object and not the caller's pointer, since the caller
        // releases its list independently.
        EXPECT_NE(r.firstConstraint, list[1]);
        EXPECT_EQ(VerticesOf(r.firstConstraint), c.lists[0]);
        EXPECT_EQ(r.firstConstraint->GetValue(), -1.0);
      }
      if (c.secondCopied) {
        EXPECT_EQ(VerticesOf(r.secondConstraint), c.lists[1]);
        EXPECT_EQ(r.secondConstraint->GetValue(), 1.0);
        EXPECT_TRUE(r.secondConstraint->IsClosed());
      }
    }
    for (int k = 1; k <= list.Size(); ++k) list[k]->Release();
  }
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// Without constraints the seed is the middle of the first edge of the largest border, moved onto
// the polygon; away from both constraints when they are given.
TEST(QVRTqmExtrapoleMeshElementaryTest, SeedPointByCase) {
  QVRGeoFactory factory;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(4));
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    // The seed step works on the final polygon, which a full run would have set. The input is lent
    // for that role and taken back before the operator is destroyed.
    Access::Results(e).finalPolygon = input;
    ASSERT_EQ(Access::ElementarySeed(e), 0);
    QVRRawCollint border;
    ASSERT_EQ(ComputeLargestBorder_(&factory, input, border), 0);
    const QVRMathPoint a = Access::Position(input, border[1]), b = Access::Position(input, border[2]);
    EXPECT_NEAR(Access::Results(e).flowSeedPoint.DistanceTo(QVRMathPoint((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0.0)),
                0.0, 1e-12);
    // Running the seed step without constraints also switches circular mode on; with two
    // constraints, in the block below, it stays off.
    EXPECT_TRUE(Access::Options(e).circularMode);
    Access::Results(e).finalPolygon = nullptr;
  }
  {
    // Sides x = 0 and x = 4: the farthest vertex lies on x = 2.
    QVRListPtrQVRTqmP2QConstraint list;
    // Vertex (i, j) of this 5 x 5 grid is number 5 j + i + 1, so steps of 5 walk up one side. A
    // vertex on x = 2 is 2 away from both sides, one on x = 1 only 1 from the nearer.
    list.Append(Constraint({1, 6, 11, 16, 21}, -1.0, false));
    list.Append(Constraint({5, 10, 15, 20, 25}, 1.0, false));
    QVRTqmExtrapoleMesh e(&factory, input);
    e.SetElementaryCase(&list);
    Access::Results(e).finalPolygon = input;
    ASSERT_EQ(Access::ElementarySeed(e), 0);
    // Only x is checked, because the five vertices on x = 2 are equally far from the sides and any
    // of them would do.
    EXPECT_NEAR(Access::Results(e).flowSeedPoint[0], 2.0, 1e-12);
    EXPECT_FALSE(Access::Options(e).circularMode);
    Access::Results(e).finalPolygon = nullptr;
    for (int k = 1; k <= list.Size(); ++k) list[k]->Release();
  }
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// The caller's polygon is converted as it stands with the two given sides as constraints.
TEST(QVRTqmExtrapoleMeshElementaryTest, ElementaryRunConvertsTheGivenPolygon) {
  QVRGeoFactory factory;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(8));
  const int triangles = input->GetNbTriangles(false);
  {
    QVRListPtrQVRTqmP2QConstraint list;
    std::vector<int> left, right;
    // On the 9 x 9 vertices the left side is 1, 10, ..., 73 and the right side 9, 18, ..., 81.
    // Both run in the same direction.
    for (int j = 0; j <= 8; ++j) left.push_back(j * 9 + 1), right.push_back(j * 9 + 9);
    list.Append(Constraint(left, -1.0, false));
    list.Append(Constraint(right, 1.0, false));
    QVRTqmExtrapoleMesh e(&factory, input);
    e.SetElementaryCase(&list);
    e.SetNumberOfFlows(1, 5, false);
    e.SetNumberOfFlows(0, 5, false);
    Access::Results(e).finalPolygon = input;
    EXPECT_EQ(Access::ElementaryRun(e), 0);
    QVRDylMesh* mesh = e.GetBaseMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetNbFaces(), 0);
    mesh->Release();
    for (int k = 1; k <= list.Size(); ++k) list[k]->Release();
  }
  EXPECT_EQ(input->GetNbTriangles(false), triangles);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

namespace {

// The largest distance from the listed vertices of the polygon to the base mesh, its faces split
// into triangles round their centres.
double FarthestVertexFrom(QVRDylMesh* mesh, QVRFyrPolygon* polygon, const std::vector<int>& vertices) {
  QVRIPolyMesh* faces = QVRPolyMeshImpl::New();
  QVRListPtrQVRDylFace* list = nullptr;
  mesh->GetFaces(list);
  for (QVRDylFace* face : list->Vector()) {
    const int n = face->GetNbEdges();
    QVRMathPoint centre(0.0, 0.0, 0.0);
    std::vector<int> corners;
    for (int k = 1; k <= n; ++k) {
      // Adds each corner divided by n, which gives the mean of the corners without a separate
      // division at the end.
      centre = centre + face->GetVertex(k)->GetPoint() / n;
      corners.push_back(faces->AddVertex(face->GetVertex(k)->GetPoint()));
    }
    const int middle = faces->AddVertex(centre);
    // The modulo closes the fan: for a quad, k = 3 joins corner 3 back to corner 0. Fanning round
    // the centre handles any number of edges and faces that are not flat.
    for (int k = 0; k < n; ++k) faces->AddTriangle(middle, corners[k], corners[(k + 1) % n]);
  }
  QVRPolyPointMeshDistanceAccelerator* accelerator = QVRPolyPointMeshDistanceAccelerator::New(faces, nullptr);
  double farthest = 0.0;
  // Keeps the maximum over the vertices, so one uncovered vertex is enough to raise the result. An
  // empty list gives 0.
  for (int v : vertices) {
    QVRMathPoint p;
    QVRPolyPointMeshDistanceRecord record;
    if (accelerator && polygon->GetVertexCoordinates(v, p) &&
        QVRPolyPointMeshDistance(0.0, 0.0).Run(p, *accelerator, record) == 0)
      farthest = std::max(farthest, record.distance);
  }
  // Released before the triangle mesh it was built on.
  if (accelerator) accelerator->Release();
  faces->Release();
  return farthest;
}

// The elementary road either covers the whole patch with its base mesh or fails: with the two
// sides of a square as constraints it converts the square; without constraints, on a flat and on
// a bumped square, every border vertex of the patch lies near the base mesh whenever it hands one
// out (the bump itself is only approximated by a coarse base mesh).
TEST(QVRTqmExtrapoleMeshElementaryTest, ElementaryRunCoversThePatchOrFails) {
  const QVRTestMesh square = QVRTestMeshes::Grid(12);
  const QVRTestMesh bumped = QVRTestSurfaces::Placed(square, [](double x, double y) {
    // The bump is 2 high at the middle (6, 6) but only about 0.02 at the middle of a side, 6 away,
    // and less at the corners. The border is thus almost flat, and its distance to the base mesh
    // is a fair measure of coverage.
    return QVRMathPoint(x, y, 2.0 * std::exp(-((x - 6.0) * (x - 6.0) + (y - 6.0) * (y - 6.0)) / 8.0));
  });
  std::vector<int> border;  // vertex i, j of the 13 x 13 grid is number 13 j + i + 1
  // Collects the 169 - 121 = 48 vertices on the rim of the grid.
  for (int j = 0; j <= 12; ++j)
    for (int i = 0; i <= 12; ++i)
      if (i == 0 || i == 12 || j == 0 || j == 12) border.push_back(13 * j + i + 1);
  const struct {
    const char* name;
    // A reference, so the two meshes above must outlive the table.
    const QVRTestMesh& mesh;
    bool sides;
  } cases[] = {{"square between two sides", square, true},
               {"square without constraints", square, false},
               {"bumped square without constraints", bumped, false}};
  for (const auto& c : cases)
    for (int flows : {4, 6, 9}) {
      SCOPED_TRACE(std::string(c.name) + ", flows " + std::to_string(flows));
      QVRGeoFactory factory;
      QVRTestDebugCapture quiet;
      QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, c.mesh);
      const double diagonal = input->GetBoundingBox().GetDiagonal();
      QVRListPtrQVRTqmP2QConstraint list;
      if (c.sides) {
        std::vector<int> left, right;
        for (int j = 0; j <= 12; ++j) left.push_back(j * 13 + 1), right.push_back(j * 13 + 13);
        list.Append(Constraint(left, -1.0, false));
        list.Append(Constraint(right, 1.0, false));
      }
      {
        QVRTqmExtrapoleMesh e(&factory, input);
        // A null list selects the elementary road without any constraints, which then depends on
        // the seed point.
        e.SetElementaryCase(c.sides ? &list : nullptr);
        e.SetNumberOfFlows(1, flows, false);
        e.SetNumberOfFlows(0, flows, false);
        Access::Results(e).finalPolygon = input;
        const int rc = Access::ElementaryRun(e);
        QVRDylMesh* mesh = e.GetBaseMesh();
        // Success and a mesh must come together: neither a failed run that hands out a mesh nor a
        // successful one without a mesh is accepted. Failure itself is allowed only for the cases
        // without sides.
        EXPECT_EQ(rc == 0, mesh != nullptr);
        if (c.sides) {
          EXPECT_EQ(rc, 0);
        }
        if (mesh) {
          // The diagonal of the flat 12 x 12 square is about 17, so a border vertex may lie up to
          // about 1.7 from the base mesh, less than two grid cells.
          EXPECT_LT(FarthestVertexFrom(mesh, input, border), 0.1 * diagonal);
          mesh->Release();
        }
        Access::Results(e).finalPolygon = nullptr;
      }
      // The list is empty in the cases without sides, and the loop then does nothing.
      for (int k = 1; k <= list.Size(); ++k) list[k]->Release();
      factory.Remove(input);
    }
}

}  // namespace

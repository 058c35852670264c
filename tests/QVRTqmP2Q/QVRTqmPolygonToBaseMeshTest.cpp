/*
 * Drives the polygon-to-base-mesh operator over small generated surfaces and checks return codes,
 * reference counts and the geometry handed out. Constraint records go in first, then the field run
 * solves for one value per vertex, and flow lines, iso and gradient runs, intersection and base
 * mesh creation build on that. A stage returns 0 on success and 1 on refusal. The field run alters
 * the polygon while the operator lives, so tests that look at its effects close an inner scope to
 * destroy the operator first.
 */
#include <gtest/gtest.h>

#include "QVRTqmConversionTestCase.h"
#include "QVRTqmFieldTestCase.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRMathPoint.h"
#include "QVRMeshValidity.h"
#include "QVRMathVector.h"
#include "QVRSoftwareConfiguration.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

namespace {

struct OperatorDelete {
  void operator()(QVRTqmPolygonToBaseMesh* op) const { delete op; }
};
using OperatorPtr = std::unique_ptr<QVRTqmPolygonToBaseMesh, OperatorDelete>;

// The operator works on the factory and polygon of `c`, so `c` must be declared before the
// returned pointer and outlive it. With a null configuration the operator creates one for itself.
OperatorPtr Make(QVRTqmFieldCase& c, QVRSoftwareConfiguration* configuration = nullptr) {
  return OperatorPtr(QVRTqmCreatePolygonToBaseMesh(c.Factory(), c.Polygon(), configuration));
}

// The rectangle [0, 3] x [0, 1.5] with its left side at 0 and its right side at 1, given to the
// operator as two records.
void AddSides(QVRTqmFieldCase& c, QVRTqmPolygonToBaseMesh& op, double right) {
  for (QVRTqmP2QConstraint* side : c.AddSides(0, right)) op.AddConstraint(side);
}

}  // namespace

TEST(QVRTqmPolygonToBaseMeshTest, NewOperatorHasItsDefaults) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 2, 3.0, 1.5));
  OperatorPtr op = Make(c);
  ASSERT_TRUE(op);
  // Distances are kept per flow type: 1 has its own, and 2 reads the iso one. Both start at 2.0.
  EXPECT_EQ(op->GetDistance(1), 2.0);
  EXPECT_EQ(op->GetDistance(2), 2.0);
  EXPECT_EQ(op->GetBaseMesh(), nullptr);
  EXPECT_EQ(op->GetMappingOperator(), nullptr);
  EXPECT_EQ(op->GetNbHoles(), 0);
  QVRListPtrQVRTqmP2QConstraint constraints;
  EXPECT_EQ(op->GetConstraints(constraints), 0);
  EXPECT_TRUE(constraints.IsEmpty());
  EXPECT_EQ(op->GetNbConstraints(), 0);
  int count = -1;
  QVRRawCollint fill;
  EXPECT_EQ(op->GetFieldValues(count, fill), nullptr);
  // Starting at -1 shows that the call itself writes the 0, rather than leaving the argument
  // alone.
  int triangles = -1;
  QVRMathVector* gradients = nullptr;
  QVRMathVector* iso = nullptr;
  QVRMathPoint* centroids = nullptr;
  op->GetTriangleFieldVectors(triangles, gradients, iso, centroids);
  EXPECT_EQ(triangles, 0);
  EXPECT_EQ(gradients, nullptr);
}

TEST(QVRTqmPolygonToBaseMeshTest, LaterRunsRefuseWithoutWhatTheyNeed) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 2, 3.0, 1.5));
  OperatorPtr op = Make(c);
  // No field has been computed yet, so each of these stages has to return 1 instead of working on
  // absent data.
  EXPECT_EQ(op->RunGrd(), 1);
  EXPECT_EQ(op->RunIso(), 1);
  EXPECT_EQ(op->Run_Intersection(), 1);
  EXPECT_EQ(op->Run_CreateBaseMesh(false), 1);
  EXPECT_EQ(op->Run_ComputeMapping(), 1);
}

TEST(QVRTqmPolygonToBaseMeshTest, DistanceSettingsPerType) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 2, 3.0, 1.5));
  OperatorPtr op = Make(c);
  op->SetNbFlows(1, 5);
  op->SetDistance(1, 3.0);
  EXPECT_EQ(op->GetDistance(1), 3.0);
  EXPECT_EQ(op->GetDistance(0), 2.0) << "the iso type is untouched";
  // Type 7 lands in the iso slot, so types 0 and 2 both read 4.5 afterwards while type 1 keeps its
  // 3.0.
  op->SetDistance(7, 4.5);
  EXPECT_EQ(op->GetDistance(0), 4.5) << "any type but 1 is iso";
  EXPECT_EQ(op->GetDistance(2), 4.5);
  EXPECT_EQ(op->GetDistance(1), 3.0);
}

TEST(QVRTqmPolygonToBaseMeshTest, RecordsAreHeldWithOneReferenceEach) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 2, 3.0, 1.5));
  QVRTqmP2QConstraint* record = c.AddConstraint({1, 5}, 0.0);
  double xyz[3] = {1.0, 0.5, 0.0};
  QVRTqmP2QFlowInsertionPoint* insertion = QVRTqmCreateP2QFlowInsertionPoint(xyz, QVRTqmGradientFlow);
  QVRTqmP2QFlowInsertionPoint* ignored = QVRTqmCreateP2QFlowInsertionPoint(xyz, static_cast<QVRTqmTypeOfFlow>(2));
  {
    OperatorPtr op = Make(c);
    EXPECT_EQ(op->AddConstraint(nullptr), -1);
    EXPECT_EQ(op->AddConstraint(record), 0);
    // Adding the same record twice is not merged: the creation reference plus one per call makes
    // 3, and the null before it adds nothing.
    EXPECT_EQ(op->AddConstraint(record), 0);
    EXPECT_EQ(QVRTqmReferences(record), 3);
    op->AddInsertionPoint(insertion);
    op->AddInsertionPoint(ignored);
    op->AddInsertionPoint(nullptr);
    EXPECT_EQ(QVRTqmReferences(insertion), 2);
    EXPECT_EQ(QVRTqmReferences(ignored), 1) << "a type above 1 is not kept";
    QVRListPtrQVRTqmP2QConstraint constraints;
    ASSERT_EQ(op->GetConstraints(constraints), 2);
    // GetConstraints takes a further reference for each entry it lists, so the two entries raise 3
    // to 5. The caller has to release them, as the next loop does, or the final count would not
    // return to 1.
    EXPECT_EQ(QVRTqmReferences(record), 5);
    for (QVRTqmP2QConstraint* k : constraints.Vector()) k->Release();
    QVRListPtrQVRTqmP2QFlowInsertionPoint points;
    ASSERT_EQ(op->GetInsertionPoints(points), 1);
    points[1]->Release();
  }
  // Destroying the operator at the end of the scope gave back its references, which leaves the one
  // from creation on each record.
  EXPECT_EQ(QVRTqmReferences(record), 1);
  EXPECT_EQ(QVRTqmReferences(insertion), 1);
  // These two were created directly by the test, so their last reference is released here;
  // `record` came from the case and is not released by the test.
  insertion->Release();
  ignored->Release();
}

TEST(QVRTqmPolygonToBaseMeshTest, ConfigurationOwnedOrBorrowedAndAlwaysReleased) {
  struct Case {
    const char* name;
    int level;  // 0: no configuration given
    // How many configurations the operator adds to the live count: 1 when it makes its own, 0 when
    // it uses the one given. A given configuration of too old a level is not used, so that row
    // also expects 1.
    int created;
  };
  const Case cases[] = {
      {"none given", 0, 1},
      {"an old level", QVRPWXVersionLevel_Initial + 1, 1},
      {"the subdivision-operator level", QVRPWXVersionLevel_SubdivOper, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 2, 3.0, 1.5));
    QVRSoftwareConfiguration* given = k.level ? new QVRSoftwareConfiguration(k.level) : nullptr;
    // Taken after `given` is created, so the count includes it and any difference comes from the
    // operator alone.
    const int before = QVRSoftwareConfiguration::GetLiveCount();
    {
      OperatorPtr op = Make(c, given);
      EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), before + k.created);
      AddSides(c, *op, 3.0);
      EXPECT_EQ(op->Run_ComputeField(), 0);
    }
    // The operator's own configuration must be gone, while a given one is still alive and is
    // released by the test below.
    EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), before);
    if (given) given->Release();
  }
}

TEST(QVRTqmPolygonToBaseMeshTest, NonManifoldPolygonIsRefused) {
  const QVRTestMesh meshes[] = {QVRTestMeshes::ThreeTrianglesOnAnEdge(), QVRTestMeshes::PinchedVertex()};
  for (const QVRTestMesh& mesh : meshes) {
    SCOPED_TRACE(mesh.name);
    QVRTqmFieldCase c(mesh);
    OperatorPtr op = Make(c);
    QVRTestDebugCapture debug;
    // The refusal comes before any field exists, so the getter below must return null.
    EXPECT_EQ(op->Run_ComputeField(), 1);
    EXPECT_TRUE(debug.Contains(" ===============  Polygon Non Manifold  =============== \n"));
    int count = -1;
    QVRRawCollint fill;
    EXPECT_EQ(op->GetFieldValues(count, fill), nullptr) << "no field";
  }
}

TEST(QVRTqmPolygonToBaseMeshTest, FieldRunHandsOutTheFieldOnce) {
  QVRTqmFieldCase c(QVRTestSurfaces::SquareWithHole(4, 1, 2));
  // Counted before the run, because filling the hole adds triangles to the polygon itself, not to
  // a copy.
  const int triangles = c.Polygon()->GetNbTriangles(false);
  {
    OperatorPtr op = Make(c);
    AddSides(c, *op, 4.0);
    ASSERT_EQ(op->Run_ComputeField(), 0);
    int count = 0;
    QVRRawCollint fill;
    const double* values = op->GetFieldValues(count, fill);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(count, c.Polygon()->GetNbVertices());
    EXPECT_EQ(fill.Size(), 8);
    QVRRawCollint fill2;
    op->GetHoleFillTriangles(fill2);
    EXPECT_EQ(fill2, fill);
    int triangleCount = 0;
    QVRMathVector* gradients = nullptr;
    QVRMathVector* iso = nullptr;
    QVRMathPoint* centroids = nullptr;
    op->GetTriangleFieldVectors(triangleCount, gradients, iso, centroids);
    ASSERT_EQ(triangleCount, triangles + 8);
    // The sides hold 0 and 4 and the field is linear, so its gradient is (1, 0, 0) in every
    // triangle, including the 8 that fill the hole.
    for (int t = 0; t < triangleCount; ++t) EXPECT_NEAR((gradients[t] - QVRMathVector(1, 0, 0)).Norm(), 0.0, 1e-9);
    QVRRawCollint maxima, minima, saddles;
    op->GetCriticalPoints(maxima, minima, saddles);
    EXPECT_TRUE(saddles.IsEmpty());
    // Done once: the second call neither closes the hole again nor recomputes.
    EXPECT_EQ(op->Run_ComputeField(), 0);
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + 8);
    // The same pointer as before shows that the stored field was kept, not rebuilt with equal
    // values.
    EXPECT_EQ(op->GetFieldValues(count, fill), values);
    int groups = -1;
    QVRRawColldouble* coordinates = nullptr;
    op->GetValueGroups(groups, coordinates);
    EXPECT_EQ(groups, 1);
  }
  // Destroying the operator takes the fill triangles out again and leaves the polygon as it was.
  EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles);
}

TEST(QVRTqmPolygonToBaseMeshTest, FailedFieldRunIsReturnedAndRemembered) {
  QVRTqmFieldCase c(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  OperatorPtr op = Make(c);
  op->AddConstraint(c.AddConstraint({1, 2, 3}, 0.0));
  QVRTestDebugCapture debug;
  EXPECT_EQ(op->Run_ComputeField(), 1);
  // The second call must repeat the stored failure; returning 0 because the run was already done
  // would hide that there is no field.
  EXPECT_EQ(op->Run_ComputeField(), 1);
  int count = -1;
  QVRRawCollint fill;
  EXPECT_EQ(op->GetFieldValues(count, fill), nullptr);
}

TEST(QVRTqmPolygonToBaseMeshTest, AutoConstraintsAreAppendedAndCounted) {
  // A sphere held at one pole opens towards the other, which is offered as a new constraint.
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(12, 8, 1.0);
  // Vertex numbers start at 1, so the number of points is also the number of the last one, the
  // pole opposite vertex 1.
  const int south = static_cast<int>(sphere.points.size());
  QVRTqmFieldCase c(sphere);
  OperatorPtr op = Make(c);
  op->AddConstraint(c.AddConstraint({1}, 0.0));
  ASSERT_EQ(op->Run_ComputeField(), 0);
  // One record given plus one found by the run.
  EXPECT_EQ(op->GetNbConstraints(), 2);
  // This record is never given to the operator. It only fills the list beforehand, to show that
  // GetAutoConstraints appends after it and leaves entry 1 in place.
  QVRTqmP2QConstraint* existing = c.AddConstraint({7}, 3.0);
  QVRListPtrQVRTqmP2QConstraint list;
  list.Append(existing);
  op->GetAutoConstraints(list);
  ASSERT_EQ(list.Size(), 2);
  EXPECT_EQ(list[1], existing);
  const QVRRawCollint* vertices = nullptr;
  ASSERT_EQ(list[2]->GetVerticesNum(vertices), 1);
  EXPECT_EQ((*vertices)[1], south);
  EXPECT_EQ(QVRTqmReferences(list[2]), 1) << "the caller owns the new record";
  list[2]->Release();
}

TEST(QVRTqmPolygonToBaseMeshTest, FlowThroughAPointOfABadTypeIsRefused) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 2, 3.0, 1.5));
  OperatorPtr op = Make(c);
  const double point[3] = {1.0, 0.5, 0.0};
  int count = -1;
  // A non-null dummy that must not be dereferenced; it shows that the refused call resets the
  // pointer to null.
  QVRMathPoint* points = reinterpret_cast<QVRMathPoint*>(1);
  EXPECT_EQ(op->ComputeFlowThroughPoint(point, 2, count, points), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(points, nullptr);
}

namespace {

// Faces of a base mesh by their corners on the circle of radius `r` round the z axis.
struct RimCount {
  // `rimTriangles` counts triangles with exactly two corners on the circle, and `threeOnTheHole`
  // faces with three consecutive corners on it. A triangle with all three corners there falls only
  // in the second.
  int faces = 0, quads = 0, rimTriangles = 0, threeOnTheHole = 0;
};

RimCount CountRim(QVRDylMesh* mesh, double r) {
  RimCount count;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  for (QVRDylFace* face : faces->Vector()) {
    if (!face || face->IsRemoved()) continue;
    const int n = face->GetNbVertices();
    std::vector<bool> on;
    for (int k = 1; k <= n; ++k) {
      const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
      // The distance is measured from the z axis, ignoring height, with a tolerance relative to
      // the radius: 0.001 for r = 1.
      on.push_back(std::abs(std::hypot(p[0], p[1]) - r) < 1e-3 * r);
    }
    ++count.faces;
    count.quads += n == 4 ? 1 : 0;
    count.rimTriangles += n == 3 && std::count(on.begin(), on.end(), true) == 2 ? 1 : 0;
    // Indices wrap round the face, so for a quad k = 3 tests corners 3, 0 and 1. The break counts
    // a face once even if several runs match.
    for (int k = 0; k < n; ++k)
      if (on[k] && on[(k + 1) % n] && on[(k + 2) % n]) {
        ++count.threeOnTheHole;
        break;
      }
  }
  return count;
}

}  // namespace

// A disc with a hole whose border holds no value: the hole is filled for the field and cut out of
// the base mesh again. The cells the hole border crosses close as quads beside it, with no face
// having three corners in a row on it; the hole stays a border of its own.
TEST(QVRTqmPolygonToBaseMeshTest, CellsBesideACutOutHoleCloseAsQuads) {
  for (int flows : {12, 16, 20}) {
    SCOPED_TRACE(flows);
    const double r0 = 1.0, r1 = 3.0;
    QVRTqmFieldCase c(QVRTestSurfaces::Annulus(64, 12, r0, r1));
    OperatorPtr op = Make(c);
    // Picks the outer border vertices with |y| above half the radius, an arc from 30 to 150
    // degrees for sign 1 and its mirror image for -1. The arcs between them and the whole inner
    // border stay free.
    auto outer = [&](double sign) {
      return c.VerticesWhere([=](const QVRMathPoint& p) {
        return std::abs(std::hypot(p[0], p[1]) - r1) < 1e-9 && sign * p[1] > 0.5 * r1;
      });
    };
    op->AddConstraint(c.AddConstraint(outer(1.0), 0.0));
    op->AddConstraint(c.AddConstraint(outer(-1.0), 1.0));
    op->SetNbFlows(1, flows);
    op->SetNbFlows(2, flows);
    QVRTestDebugCapture debug;
    // The stages run in dependency order, and each ASSERT stops the test at the first that fails.
    ASSERT_EQ(op->Run_ComputeField(), 0);
    ASSERT_EQ(op->Run_ComputeFlowLines(), 0);
    ASSERT_EQ(op->RunIso(), 0);
    ASSERT_EQ(op->RunGrd(), 0);
    ASSERT_EQ(op->Run_Intersection(), 0);
    ASSERT_EQ(op->Run_CreateBaseMesh(false), 0);
    QVRDylMesh* mesh = op->GetBaseMesh();
    ASSERT_NE(mesh, nullptr);
    const QVRMeshValidity validity(mesh);
    EXPECT_TRUE(validity.IsValid()) << validity.Failure();
    // One loop is the outer border and one the hole; a hole left filled would give a single loop.
    EXPECT_EQ(validity.GetNbBorderLoops(), 2);
    const RimCount count = CountRim(mesh, r0);
    // Left as they were cut, 6 to 15 triangles on the rim and 90 to 94 % quads.
    EXPECT_LE(count.rimTriangles, 3);
    EXPECT_GE(count.quads, 0.96 * count.faces);
    EXPECT_EQ(count.threeOnTheHole, 0);
    // GetBaseMesh hands out a reference that the caller has to give back.
    mesh->Release();
  }
}

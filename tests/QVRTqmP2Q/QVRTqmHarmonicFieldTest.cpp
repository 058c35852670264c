/*
 * Checks a harmonic field over triangle meshes against closed forms and counts known in advance.
 * Each test builds a mesh, wraps it in a QVRTqmFieldCase that owns the constraint records, hands
 * these to a QVRTqmHarmonicField, calls Run() and then reads values, directions, critical points
 * or mesh data through the getters. Modes and constraints have to be set before Run(), since the
 * solve happens there. The run may add triangles and vertices to the polygon to close holes, and
 * they go again when the field is destroyed; tests that compare the polygon before and after
 * therefore keep the field in an inner block.
 */
#include <gtest/gtest.h>

#include "QVRTqmCotangentField.h"
#include "QVRTqmFieldTestCase.h"
#include "QVRTqmHarmonicField.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrSetOfScans.h"
#include "QVRMathConstants.h"
#include "QVRMeshValidity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <functional>
#include <set>
#include <string>

namespace {

// Field value of a polygon vertex, through the engine's mesh data.
double ValueAt(QVRTqmHarmonicField& field, int vertex) {
  int count = 0;
  double* values = nullptr;
  QVRRawCollint fill;
  field.GetVertexValues(count, values, fill);
  QVRTqmFieldMeshData data;
  field.GetMeshData(data);
  // The values are stored by field index, not by polygon vertex number, so the inverse map turns
  // one into the other. The vertex has to belong to the field; nothing is checked here.
  return values[data.m_inverseMap[vertex]];
}

// Needs a field with at least one value, as a successful run leaves it: on an empty range
// max_element returns the end, which must not be dereferenced.
double MaxValue(QVRTqmHarmonicField& field) {
  int count = 0;
  double* values = nullptr;
  QVRRawCollint fill;
  field.GetVertexValues(count, values, fill);
  return *std::max_element(values, values + count);
}

// Order and repeats are lost in the set, so a comparison through it tells which vertices are
// listed, not how often or in what order.
std::set<int> AsSet(const QVRRawCollint& list) { return std::set<int>(list.Vector().begin(), list.Vector().end()); }

// Largest |value - exact(position)| over the field vertices.
double MaxError(QVRTqmHarmonicField& field, QVRTqmFieldCase& c, const std::function<double(const QVRMathPoint&)>& exact) {
  QVRTqmFieldMeshData data;
  field.GetMeshData(data);
  // Starting from 0 means that a field without vertices would pass any bound; the callers assert
  // that Run() gave 0 before they ask for the error.
  double worst = 0.0;
  for (int i = 0; i < data.m_vertexCount; ++i)
    worst = std::max(worst, std::fabs(ValueAt(field, data.m_vertexNumbers[i]) - exact(c.Position(data.m_vertexNumbers[i]))));
  return worst;
}

// An absolute bound on the length of the difference, so that direction and magnitude are compared
// together.
bool Near(const QVRMathVector& a, const QVRMathVector& b, double tol) { return (a - b).Norm() <= tol; }

// Vertex numbers of circle k (from 0) of an annulus or cylinder of `sectors` points per circle.
std::vector<int> Circle(int k, int sectors) {
  // Vertex numbers start at 1 and run circle by circle: with 12 sectors, circle 2 is 25 to 36.
  std::vector<int> circle;
  for (int i = 1; i <= sectors; ++i) circle.push_back(k * sectors + i);
  return circle;
}

}  // namespace

// Closed forms.

TEST(QVRTqmHarmonicFieldTest, RectangleBetweenTwoValuedSidesIsLinearWithConstantDirections) {
  // 6 by 3 cells of two triangles each give the 36 triangles expected below.
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(6, 3, 3.0, 1.5));
  c.AddSides(0, 3.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  EXPECT_LE(MaxError(field, c, [](const QVRMathPoint& p) { return p.x() / 3.0; }), 1e-9);
  QVRTqmTriangleFieldVectors vectors;
  field.GetTriangleFieldVectors(vectors);
  ASSERT_EQ(vectors.m_triangleCount, 36);
  for (int t = 0; t < vectors.m_triangleCount; ++t) {
    // The field rises by 1/3 per unit of x, yet the expected gradient is (1, 0, 0): the vectors
    // are unit directions and carry no slope. The iso vector is the gradient turned a quarter turn
    // counterclockwise about z.
    EXPECT_TRUE(Near(vectors.m_gradients[t], {1, 0, 0}, 1e-9)) << "triangle " << t + 1;
    EXPECT_TRUE(Near(vectors.m_isoVectors[t], {0, 1, 0}, 1e-9)) << "triangle " << t + 1;
  }
  QVRTqmCriticalPointLists critical;
  field.GetCriticalPoints(critical);
  EXPECT_TRUE(critical.m_saddles.IsEmpty());
  // Two valued sides of 3 + 1 vertices each.
  EXPECT_EQ(critical.m_constrainedVertices.Size(), 8);
}

TEST(QVRTqmHarmonicFieldTest, AnnulusConvergesToTheLogarithmicProfile) {
  const double r0 = 1.0, r1 = 3.0;
  // The harmonic function that depends on the radius alone, 0 on r0 and 1 on r1. With radii 1 and
  // 3 it is 0.5 at r = sqrt(3), not at the middle radius 2.
  auto exact = [&](const QVRMathPoint& p) { return std::log(std::hypot(p.x(), p.y()) / r0) / std::log(r1 / r0); };
  double error[2] = {0.0, 0.0};
  for (int level = 0; level < 2; ++level) {
    // Both counts double together, 24 by 6 and then 48 by 12, so that the cells keep their shape
    // and the two errors differ by the mesh size alone.
    const int sectors = 24 << level, rings = 6 << level;
    QVRTqmFieldCase c(QVRTestSurfaces::Annulus(sectors, rings, r0, r1));
    c.AddConstraint(Circle(0, sectors), 0.0);
    // A mesh of n rings has n + 1 circles numbered from 0, so the outer one is circle `rings`.
    c.AddConstraint(Circle(rings, sectors), 1.0);
    QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
    c.GiveConstraints(field);
    ASSERT_EQ(field.Run(), 0);
    error[level] = MaxError(field, c, exact);
  }
  // Second order: halving the mesh size divides the error by about four.
  EXPECT_LT(error[1], error[0] / 2.5) << "coarse " << error[0] << " fine " << error[1];
}

TEST(QVRTqmHarmonicFieldTest, CylinderFieldIsLinearAlongItsAxis) {
  const int sectors = 16, rings = 6;
  QVRTqmFieldCase c(QVRTestSurfaces::Cylinder(sectors, rings, 1.0, 3.0));
  c.AddConstraint(Circle(0, sectors), 0.0);
  c.AddConstraint(Circle(rings, sectors), 1.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  // The axis is 3 long and the ends hold 0 and 1, hence z / 3.
  EXPECT_LE(MaxError(field, c, [](const QVRMathPoint& p) { return p.z() / 3.0; }), 1e-9);
  QVRTqmFieldMeshData data;
  field.GetMeshData(data);
  EXPECT_EQ(data.m_closedBorderCount, 0) << "both borders carry a constraint";
  EXPECT_EQ(data.m_openLoopCount, 2);
}

TEST(QVRTqmHarmonicFieldTest, SphereOpenedFromOnePoleHasItsOnlyMaximumAtTheOther) {
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(16, 12, 1.0);
  // The poles are single points, first and last in the list, so the number of points is also the
  // number of the south pole.
  const int south = static_cast<int>(sphere.points.size());
  QVRTqmFieldCase c(sphere);
  // A single constraint offers no contrast between values, so the field grows away from the held
  // pole instead of being interpolated.
  c.AddConstraint({1}, 0.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  QVRTqmCriticalPointLists critical;
  field.GetCriticalPoints(critical);
  EXPECT_EQ(AsSet(critical.m_maxima), std::set<int>{south});
  EXPECT_GT(MaxValue(field), 0.0);
}

TEST(QVRTqmHarmonicFieldTest, CriticalPointsOfATorusSatisfyTheEulerCharacteristic) {
  const int sectors = 24, tube = 12;
  QVRTqmFieldCase c(QVRTestSurfaces::Torus(sectors, tube, 3.0, 1.0));
  c.AddConstraint({1}, 0.0);
  c.AddConstraint({10 * tube + 4}, 1.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  QVRTqmCriticalPointLists critical;
  field.GetCriticalPoints(critical);
  // For a field on a closed surface, maxima - saddles + minima equals the Euler characteristic,
  // which is 0 on a torus.
  EXPECT_EQ(critical.m_maxima.Size() - critical.m_saddles.Size() + critical.m_minima.Size(), 0)
      << critical.m_maxima.Size() << " maxima, " << critical.m_saddles.Size() << " saddles, "
      << critical.m_minima.Size() << " minima";
  // The held values 0 and 1 bring at least one minimum and one maximum, so a sum of 0 takes at
  // least two saddles: 1 - 2 + 1 = 0.
  EXPECT_GE(critical.m_saddles.Size(), 2);
}

TEST(QVRTqmHarmonicFieldTest, ObtuseTrianglesStillGiveTheLinearField) {
  // Interior vertices pushed left and right in turn: many angles above 90 degrees, negative
  // cotangent weights; the cotangent Laplacian still reproduces linear functions of a plane.
  QVRTestMesh mesh = QVRTestSurfaces::Rectangle(8, 8, 8.0, 8.0);
  for (QVRMathPoint& p : mesh.points) {
    const bool interior = p.x() > 0.0 && p.x() < 8.0 && p.y() > 0.0 && p.y() < 8.0;
    // Parity has to be read while the coordinates are still whole numbers, before the shift below.
    // On row y = 3, the vertex at x = 2 has the odd sum 5 and moves to 2.45, while x = 3 has the
    // even sum 6 and moves to 2.55. Gaps along a row thus alternate between 0.1 and 1.9, and a
    // shift below half the spacing keeps the vertices in order.
    const int parity = static_cast<int>(p.x() + p.y()) % 2;
    if (interior) p[0] += parity ? 0.45 : -0.45;
  }
  QVRTqmFieldCase c(mesh);
  c.AddSides(0, 8.0);
  // Built on the same polygon just to look at the weights; the field below does its own solve.
  QVRTqmCotangentField weights(c.Polygon(), false);
  bool negative = false;
  // A cotangent weight adds the cotangents of the angles facing the edge and turns negative once
  // two such angles exceed 180 degrees together. Without a negative weight the mesh would not
  // exercise the case, hence the assertion on `negative`.
  for (const auto& t : mesh.triangles)
    for (int k = 0; k < 3; ++k) negative = negative || weights.GetWeightOnEdge(t[k], t[(k + 1) % 3], false) < 0.0;
  ASSERT_TRUE(negative) << "the mesh must have obtuse pairs";
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  EXPECT_LE(MaxError(field, c, [](const QVRMathPoint& p) { return p.x() / 8.0; }), 1e-9);
}

// Choice of the solve.

TEST(QVRTqmHarmonicFieldTest, ConstraintsWithoutContrastTakeTheOpeningSolve) {
  struct Case {
    const char* name;
    bool leadingNull;
    std::vector<double> values;
    bool opening;
  };
  // The pairs of values lie on either side of the limit below which two values count as equal:
  // 0.0005 apart is no contrast, 0.002 apart is.
  const Case cases[] = {
      {"values 0 and 0.0005 count as equal", false, {0.0, 0.0005}, true},
      {"values 0 and 0.002 do not", false, {0.0, 0.002}, false},
      {"a null first entry is passed over", true, {0.0, 0.0005}, true},
      {"a null first entry, values apart", true, {0.0, 0.002}, false},
      {"a single constraint", false, {0.0}, true},
  };
  const int sectors = 16, rings = 6;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase c(QVRTestSurfaces::Cylinder(sectors, rings, 1.0, 3.0));
    if (k.leadingNull) c.AddNullEntry();
    // Value i goes to circle i * rings, so value 0 sits on the bottom circle and value 1 on the
    // top one, circle 6. A third value would ask for circle 12, which the mesh does not have.
    for (size_t i = 0; i < k.values.size(); ++i) c.AddConstraint(Circle(static_cast<int>(i) * rings, sectors), k.values[i]);
    QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
    c.GiveConstraints(field);
    ASSERT_EQ(field.Run(), 0);
    // The Dirichlet field stays between the constraint values; the opening field grows away.
    if (k.opening) {
      // An interpolated field could not pass the largest held value, 0.002 at most in these cases,
      // so a maximum above 0.01 can come from the opening solve alone.
      EXPECT_GT(MaxValue(field), 0.01);
    } else {
      EXPECT_LE(MaxValue(field), 0.002 + 1e-12);
    }
    // Starts at -1 so that the 0 expected without an opening solve has to be written by the
    // getter.
    int count = -1;
    QVRRawCollint* groups = nullptr;
    double* values = nullptr;
    field.GetCriticalPointConstraints(count, groups, values);
    if (!k.opening) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(groups, nullptr);
      EXPECT_EQ(values, nullptr);
    }
    // Both arrays belong to the caller once handed out. They are null when no opening solve ran,
    // and deleting null does nothing, so the same two lines serve both outcomes.
    delete[] groups;
    delete[] values;
  }
}

TEST(QVRTqmHarmonicFieldTest, EmptyConstraintListTakesTheDirichletSolve) {
  // Values come from the records only: the vertices fixed without a record hold the field at 0.
  QVRTqmFieldCase c(QVRTestSurfaces::Cylinder(12, 4, 1.0, 2.0));
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  // Circle 0 is vertices 1 to 12 and circle 4 is 49 to 60, since 4 * 12 + 1 = 49. The values 2 and
  // 4 are given to the vertices directly, with no record to back them.
  for (int v = 1; v <= 12; ++v) field.SetConstraintValue(v, 2.0, true);
  for (int v = 49; v <= 60; ++v) field.SetConstraintValue(v, 4.0, true);
  field.SetP2QConstraints(c.Constraints());
  ASSERT_EQ(field.Run(), 0);
  // Exactly 0 and not 2 or 4: had the values passed with the vertices been used, the maximum would
  // be 4.
  EXPECT_EQ(MaxValue(field), 0.0);
  int count = -1;
  QVRRawCollint* groups = nullptr;
  double* values = nullptr;
  field.GetCriticalPointConstraints(count, groups, values);
  EXPECT_EQ(count, 0) << "no opening solve";
}

TEST(QVRTqmHarmonicFieldTest, AutomaticConstraintTakesItsMeanOpeningValue) {
  const int sectors = 12, rings = 6;
  const QVRTestMesh mesh = QVRTestSurfaces::Cylinder(sectors, rings, 1.0, 3.0);
  QVRTqmFieldCase c(mesh);
  const std::vector<int> bottom = Circle(0, sectors), middle = Circle(2, sectors), top = Circle(rings, sectors);
  c.AddConstraint(bottom, 0.0);
  c.AddConstraint(top, 10.0);
  // The 0.0 is a placeholder that the run replaces. The assertion below that the expected mean is
  // above 0 keeps a value left untouched from passing.
  QVRTqmP2QConstraint* automatic = c.AddConstraint(middle, 0.0, true);
  // The opening field of the given constraints on the same mesh, computed apart.
  double expected = 0.0;
  {
    // A case of its own, so that this solve and the field under test do not share a polygon.
    QVRTqmFieldCase reference(mesh);
    QVRTqmCotangentField opening(reference.Polygon(), false);
    // The unknowns have to be numbered before Solve can run.
    ASSERT_EQ(opening.Number(), 0);
    QVRRawCollint held;
    // The two given circles are held and the middle one is left free, as its opening values are
    // what is being measured.
    for (int v : bottom) held.Append(v);
    for (int v : top) held.Append(v);
    ASSERT_EQ(opening.Solve(QVRTqmCotangentField::Kind::Opening, held, true), 0);
    // Dividing each term by the number of sectors sums up to the mean over the circle.
    for (int v : middle) expected += opening.GetValue(v) / sectors;
  }
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  // The flag is cleared once the value is computed, so the record counts as an ordinary one from
  // then on.
  EXPECT_EQ(automatic->IsAutoCompute(), 0);
  EXPECT_GT(expected, 0.0);
  EXPECT_NEAR(automatic->GetValue(), expected, 1e-12);
  // All vertices of the circle hold the one mean value, not the separate opening values it was
  // made from.
  for (int v : middle) EXPECT_NEAR(ValueAt(field, v), expected, 1e-12);
}

TEST(QVRTqmHarmonicFieldTest, AutoConstraintModeOpensAnOpenPolygonFromItsBorder) {
  // A bowl: the sphere without the triangles at its south pole, one border.
  QVRTestMesh bowl = QVRTestSurfaces::Sphere(12, 6, 1.0);
  const int south = static_cast<int>(bowl.points.size());
  // Triangles are dropped but the pole's point stays in the list, so the numbers of the other
  // vertices do not move.
  bowl.triangles.erase(std::remove_if(bowl.triangles.begin(), bowl.triangles.end(),
                                      [&](const std::array<int, 3>& t) {
                                        return t[0] == south || t[1] == south || t[2] == south;
                                      }),
                       bowl.triangles.end());
  QVRTqmFieldCase c(bowl);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  field.SetAutoConstraintMode(true);
  field.SetP2QConstraints(c.Constraints());
  ASSERT_EQ(field.Run(), 0);
  // The border is held at zero: the field peaks at the north pole, far from it.
  QVRTqmCriticalPointLists critical;
  field.GetCriticalPoints(critical);
  EXPECT_EQ(AsSet(critical.m_maxima), std::set<int>{1});
  int count = 0;
  QVRRawCollint* groups = nullptr;
  double* values = nullptr;
  field.GetCriticalPointConstraints(count, groups, values);
  // The border's minima are offered as the whole hole, first; the peak on its own.
  ASSERT_EQ(count, 2);
  // The rim is one ring of 12 sectors, and its vertices come as a single group instead of twelve.
  EXPECT_EQ(groups[0].Size(), 12);
  EXPECT_EQ(values[0], 0.0);
  EXPECT_EQ(groups[1].Vector(), std::vector<int>{1});
  EXPECT_DOUBLE_EQ(values[1], ValueAt(field, 1));
  EXPECT_GT(values[1], 0.0);
  delete[] groups;
  delete[] values;
}

TEST(QVRTqmHarmonicFieldTest, AutoConstraintModeClosesTheBordersOfATubeAndOpensItFromAPeak) {
  // Two unconstrained borders are both closed: the tube becomes a closed surface.
  QVRTqmFieldCase c(QVRTestSurfaces::Cylinder(12, 6, 1.0, 3.0));
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  field.SetAutoConstraintMode(true);
  field.SetP2QConstraints(c.Constraints());
  ASSERT_EQ(field.Run(), 0);
  QVRTqmFieldMeshData data;
  field.GetMeshData(data);
  EXPECT_EQ(data.m_closedBorderCount, 2);
  // This count and the list checked next can disagree: with both borders closed the list is empty
  // while the count still says 2. Don't take the count as the length of the list.
  EXPECT_EQ(data.m_openLoopCount, 2) << "the count of the last listing that found a border";
  EXPECT_TRUE(data.m_openLoops.IsEmpty());
  EXPECT_GT(MaxValue(field), 0.0);
}

TEST(QVRTqmHarmonicFieldTest, AutoConstraintModeOpensAClosedPolygonFromAPeak) {
  QVRTqmFieldCase c(QVRTestSurfaces::Torus(16, 8, 3.0, 1.0));
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  field.SetAutoConstraintMode(true);
  field.SetP2QConstraints(c.Constraints());
  ASSERT_EQ(field.Run(), 0);
  // Nothing is constrained and there is no border to start from, so the run has to pick what to
  // hold by itself; a field left at zero would fail here.
  EXPECT_GT(MaxValue(field), 0.0);
}

// Hole closing.

TEST(QVRTqmHarmonicFieldTest, HoleWithoutConstraintIsClosedForTheSolveAndReopenedAfter) {
  const QVRTestMesh mesh = QVRTestSurfaces::SquareWithHole(4, 1, 2);
  QVRTqmFieldCase c(mesh);
  // The constraints lie on the outer sides, which leaves the hole as the one border without any.
  c.AddSides(0, 4.0);
  // Taken before the field exists, to compare with the polygon both while it is filled and after
  // the field is gone.
  const int triangles = c.Polygon()->GetNbTriangles(false), vertices = c.Polygon()->GetNbVertices();
  {
    QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
    c.GiveConstraints(field);
    ASSERT_EQ(field.Run(), 0);
    QVRTqmFieldMeshData data;
    field.GetMeshData(data);
    // Counts the outline and the hole; the open loop below is the outline, which remains once the
    // hole is closed.
    EXPECT_EQ(data.m_borderCount, 2);
    EXPECT_EQ(data.m_openLoopCount, 1);
    EXPECT_EQ(data.m_closedBorderCount, 1);
    EXPECT_EQ(data.m_fillVertices.Size(), 1) << "a hole of 8 vertices gets the centre fan";
    EXPECT_EQ(data.m_fillTriangles.Size(), 8);
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + 8);
    // The field is linear across the fill too, and the fill's iso vectors are turned the
    // polygon's way although the fan runs against it.
    EXPECT_LE(MaxError(field, c, [](const QVRMathPoint& p) { return p.x() / 4.0; }), 1e-9);
    QVRTqmTriangleFieldVectors vectors;
    field.GetTriangleFieldVectors(vectors);
    for (int t : data.m_fillTriangles.Vector()) {
      // Triangle numbers start at 1 and the vector arrays at 0.
      EXPECT_TRUE(Near(vectors.m_gradients[t - 1], {1, 0, 0}, 1e-9));
      EXPECT_TRUE(Near(vectors.m_isoVectors[t - 1], {0, 1, 0}, 1e-9));
    }
    int groupCount = 0;
    QVRRawColldouble* groups = nullptr;
    field.GetValueGroups(groupCount, groups);
    ASSERT_EQ(groupCount, 1);
    EXPECT_EQ(groups[0].Size(), 3 * 8);
  }
  EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles);
  EXPECT_EQ(c.Polygon()->GetNbVertices(), vertices);
}

TEST(QVRTqmHarmonicFieldTest, HoleFillingModes) {
  struct Case {
    const char* name;
    int mode;
    int hole;
    int fillVertices;
    int fillTriangles;
  };
  // A hole of h cells a side has 4h border vertices. The fan adds one centre and 4h triangles, 12
  // for h = 3 and 404 for h = 101. The platform filler adds no vertex and 4h - 2 triangles, 10 for
  // h = 3.
  const Case cases[] = {
      {"fan", 1, 3, 1, 12},
      {"platform filler", 2, 3, 0, 10},
      {"small holes always get the fan", 2, 2, 1, 8},
      {"a failing platform filler leaves one fan", 2, 101, 1, 404},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Two cells more than the hole leave a frame around it, such as a square of 5 for a hole of 3.
    const int n = k.hole + 2;
    QVRTqmFieldCase c(QVRTestSurfaces::SquareWithHole(n, 1, k.hole));
    c.AddSides(0, n);
    const int triangles = c.Polygon()->GetNbTriangles(false), points = c.Polygon()->GetNbPoints(false);
    {
      QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
      c.GiveConstraints(field);
      // The mode has to be chosen before Run(), where the holes are closed.
      field.SetHoleFillingMode(k.mode);
      EXPECT_EQ(field.Run(), 0);
      QVRTqmFieldMeshData data;
      field.GetMeshData(data);
      EXPECT_EQ(data.m_fillVertices.Size(), k.fillVertices);
      EXPECT_EQ(data.m_fillTriangles.Size(), k.fillTriangles);
      // Ties what the polygon gained to what the field reports. In the failing case this also
      // shows that the given-up filler left no triangles behind beside the fan's 404.
      EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + k.fillTriangles);
      EXPECT_EQ(c.Polygon()->GetNbPoints(false), points + k.fillVertices);
      EXPECT_TRUE(c.Polygon()->IsManifold());
    }
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles);
    EXPECT_EQ(c.Polygon()->GetNbPoints(false), points);
  }
}

TEST(QVRTqmHarmonicFieldTest, OneHoleFillerClosesTheHoleWithNewVertices) {
  struct Case {
    const char* name;
    int n;
    int hole;
  };
  const Case cases[] = {{"twelve vertices", 7, 3}, {"twenty vertices", 9, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase c(QVRTestSurfaces::SquareWithHole(k.n, 2, k.hole));
    c.AddSides(0, k.n);
    const int triangles = c.Polygon()->GetNbTriangles(false), points = c.Polygon()->GetNbPoints(false);
    {
      QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
      c.GiveConstraints(field);
      field.SetHoleFillingMode(3);
      ASSERT_EQ(field.Run(), 0);
      QVRTqmFieldMeshData data;
      field.GetMeshData(data);
      EXPECT_EQ(data.m_closedBorderCount, 1);
      // The platform filler would add no vertex and 4 hole - 2 triangles; the fill meshes the hole.
      EXPECT_GT(data.m_fillVertices.Size(), 1);
      // The fan would give 4 * hole triangles and the platform filler two fewer, for instance 12
      // and 10 for a hole of 3, so a larger count rules out both.
      EXPECT_GT(data.m_fillTriangles.Size(), 4 * k.hole);
      EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + data.m_fillTriangles.Size());
      EXPECT_EQ(c.Polygon()->GetNbPoints(false), points + data.m_fillVertices.Size());
      EXPECT_TRUE(c.Polygon()->IsManifold());
      QVRFyrSetOfScans* borders = c.Polygon()->GetBorders();
      ASSERT_NE(borders, nullptr);
      EXPECT_EQ(borders->GetNbScans(), 1) << "only the outline is left";
      // The set of borders has to be given back through the factory, or it would still be counted
      // among the live objects checked at the end.
      c.Factory()->Remove(borders, 1);
      EXPECT_LE(MaxError(field, c, [&](const QVRMathPoint& p) { return p.x() / k.n; }), 1e-6)
          << "the field stays linear across the fill";
    }
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles) << "the fill is taken away with the field";
    EXPECT_EQ(c.Polygon()->GetNbPoints(false), points);
    EXPECT_EQ(c.Factory()->GetLiveCount(), 1) << "band, filled band and patch are given back";
  }
}

// Whatever the filling mode, the holes are closed into a valid mesh: a one-hole fill that would
// leave its hole open or broken is taken back and the platform filler (then the fan) closes it.
TEST(QVRTqmHarmonicFieldTest, EveryFillingModeClosesTheHolesSoundly) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    // Choose the vertices that hold 0 and 1 by position, because a noisy patch has no simple
    // numbering to rely on.
    std::function<bool(const QVRMathPoint&)> low, high;
  };
  std::vector<Case> cases;
  // At a thousandth of the size the factory's resolution spans whole sides of the patch.
  for (double scale : {1.0, 0.001})
    for (unsigned seed = 1; seed <= 3; ++seed) {
      QVRTestMesh mesh = QVRTestSurfaces::NoisyPatch(QVRTestSurfaces::NoisyShape::Hemisphere, 16, 2, seed);
      for (QVRMathPoint& p : mesh.points) p = p * scale;
      // The predicates capture the scale by value, since they are called after this loop has
      // ended. Their limits shrink with the points: at scale 0.001 the low side is x < -0.0008.
      cases.push_back({"noisy patch " + std::to_string(seed) + " at scale " + std::to_string(scale), mesh,
                       [scale](const QVRMathPoint& p) { return p.x() < -0.8 * scale; },
                       [scale](const QVRMathPoint& p) { return p.x() > 0.8 * scale; }});
    }
  for (const Case& k : cases) {
    // Reset for each mesh; the number of borders left by the fan serves as the reference for the
    // other modes.
    int bordersOfTheFan = -1;
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(k.name + ", mode " + std::to_string(mode));
      // A new polygon for each mode, because a run alters the one it works on.
      QVRTqmFieldCase c(k.mesh);
      c.AddConstraint(c.VerticesWhere(k.low), 0.0);
      c.AddConstraint(c.VerticesWhere(k.high), 1.0);
      QVRTestDebugCapture capture;
      QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
      c.GiveConstraints(field);
      field.SetHoleFillingMode(mode);
      ASSERT_EQ(field.Run(), 0);
      // The split edges between constraint values turn triangles round by design (their field
      // vectors are corrected later): folds are not faults of this mesh, the others are.
      const QVRMeshValidity report(c.Polygon());
      // None of these counts can be negative, so a sum of 0 means that each of them is 0.
      EXPECT_EQ(report.GetNbNonManifoldEdges() + report.GetNbPinchedVertices() + report.GetNbRepeatedCornerFaces() +
                    report.GetNbZeroAreaFaces(),
                0)
          << report.Summary();
      EXPECT_EQ(report.GetNbComponents(), 1);
      // Mode 1 has to stay first in the list, as modes 2 and 3 are measured against it. On its own
      // pass the comparison below holds trivially.
      if (mode == 1) bordersOfTheFan = report.GetNbBorderLoops();
      EXPECT_EQ(report.GetNbBorderLoops(), bordersOfTheFan) << "every hole the fan closes is closed";
    }
  }
}

TEST(QVRTqmHarmonicFieldTest, DiscardedHoleFillIsStillClosedButNotHandedOut) {
  QVRTqmFieldCase c(QVRTestSurfaces::SquareWithHole(4, 1, 2));
  c.AddSides(0, 4.0);
  const int triangles = c.Polygon()->GetNbTriangles(false);
  {
    QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
    c.GiveConstraints(field);
    field.SetDiscardHoleFill(true);
    ASSERT_EQ(field.Run(), 0);
    QVRTqmFieldMeshData data;
    // Markers put in beforehand: if the getter appended to these lists or emptied them, the
    // comparisons below would fail.
    data.m_fillTriangles.Append(-7);
    data.m_fillVertices.Append(-8);
    field.GetMeshData(data);
    EXPECT_EQ(data.m_fillTriangles.Vector(), std::vector<int>{-7});
    EXPECT_EQ(data.m_fillVertices.Vector(), std::vector<int>{-8});
    EXPECT_EQ(data.m_closedBorderCount, 0);
    EXPECT_EQ(data.m_closedBorders, nullptr);
    // The 8 triangles of the fan are on the polygon although the field reports no closed border,
    // so the two must not be expected to agree in this mode.
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles + 8);
  }
  EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles);
}

TEST(QVRTqmHarmonicFieldTest, SingleBorderIsNeverClosed) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(3, 3, 1.0, 1.0));
  // Vertices 1 and 16 are the first and last of the 4 by 4 points, both on the outline.
  c.AddConstraint({1}, 0.0);
  c.AddConstraint({16}, 1.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  QVRTqmFieldMeshData data;
  field.GetMeshData(data);
  EXPECT_EQ(data.m_borderCount, 1);
  EXPECT_EQ(data.m_closedBorderCount, 0);
  EXPECT_TRUE(data.m_fillTriangles.IsEmpty());
  int groupCount = 0;
  QVRRawColldouble* groups = nullptr;
  field.GetValueGroups(groupCount, groups);
  // One group is handed out even though nothing was closed, so a count of 1 does not mean that a
  // hole was filled; the group's size has to be looked at.
  ASSERT_EQ(groupCount, 1);
  EXPECT_TRUE(groups[0].IsEmpty());
}

// Sound behaviour where the description would corrupt or crash.

TEST(QVRTqmHarmonicFieldTest, CleanUpRenumberingKeepsTheConstraintsOnTheirVertices) {
  // A bow-tie numbered first: removing its pinched vertex shifts every later number.
  QVRTestMesh mesh = QVRTestMeshes::PinchedVertex();
  const QVRTestMesh rectangle = QVRTestSurfaces::Rectangle(4, 2, 2.0, 1.0);
  const int offset = static_cast<int>(mesh.points.size());
  // Shifting x by 10 keeps the rectangle apart from the bow-tie, and its sides land exactly on 10
  // and 12, so the predicates below can compare with ==.
  for (const QVRMathPoint& p : rectangle.points) mesh.points.emplace_back(p.x() + 10.0, p.y(), 0.0);
  // Numbers start at 1, so adding the count of the earlier points sends the rectangle's vertex 1
  // to the first point appended.
  for (const auto& t : rectangle.triangles) mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  QVRTqmFieldCase c(mesh);
  QVRTqmP2QConstraint* left = c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 10.0; }), 0.0);
  QVRTqmP2QConstraint* right = c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 12.0; }), 1.0);
  {
    QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
    c.GiveConstraints(field);
    ASSERT_EQ(field.Run(), 0);
    EXPECT_LE(MaxError(field, c, [](const QVRMathPoint& p) { return (p.x() - 10.0) / 2.0; }), 1e-9);
    QVRTqmCriticalPointLists critical;
    field.GetCriticalPoints(critical);
    // The numbers listed here are those after the renumbering, so looking up their positions shows
    // whether they still name vertices of the two sides.
    for (int v : critical.m_constrainedVertices.Vector()) {
      const double x = c.Position(v).x();
      EXPECT_TRUE(x == 10.0 || x == 12.0) << "vertex " << v;
    }
  }
  for (const QVRTqmP2QConstraint* record : {left, right}) {
    const QVRRawCollint* vertices = nullptr;
    // The records outlive the field and must have followed the renumbering as well: 2 + 1 vertices
    // for each side, checked once the field is gone.
    ASSERT_EQ(record->GetVerticesNum(vertices), 3);
    for (int v : vertices->Vector()) EXPECT_EQ(c.Position(v).x(), record == left ? 10.0 : 12.0) << "vertex " << v;
  }
}

TEST(QVRTqmHarmonicFieldTest, KnownManifoldPolygonGivesTheSameField) {
  // The clean-up of a manifold polygon finds no broken fan: told so, the run ends the same.
  const int sectors = 16, rings = 6;
  std::vector<std::vector<double>> runs;
  for (bool known : {false, true}) {
    QVRTqmFieldCase c(QVRTestSurfaces::Cylinder(sectors, rings, 1.0, 3.0));
    c.AddConstraint(Circle(0, sectors), 0.0);
    c.AddConstraint(Circle(rings, sectors), 1.0);
    QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
    c.GiveConstraints(field);
    field.SetKnownManifold(known);
    ASSERT_EQ(field.Run(), 0);
    int count = 0;
    double* values = nullptr;
    QVRRawCollint fill;
    field.GetVertexValues(count, values, fill);
    // Copied out because the array belongs to the field, which ends with this pass of the loop.
    runs.emplace_back(values, values + count);
    // 16 * 7 = 112 vertices on both runs: the clean-up removed none from the manifold mesh.
    EXPECT_EQ(c.Polygon()->GetNbVertices(), sectors * (rings + 1));
  }
  // Compared without tolerance, so skipping the clean-up must not change even the last bit of a
  // value.
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(QVRTqmHarmonicFieldTest, CleanUpRenumberingKeepsTheHolesOnTheirVertices) {
  // A bow-tie numbered first, then a bowl (a sphere without its south cap) whose border is a
  // hole found before the clean-up renumbers the polygon.
  QVRTestMesh mesh = QVRTestMeshes::PinchedVertex();
  QVRTestMesh bowl = QVRTestSurfaces::Sphere(12, 6, 1.0);
  const int south = static_cast<int>(bowl.points.size());
  const int offset = static_cast<int>(mesh.points.size());
  for (const QVRMathPoint& p : bowl.points) mesh.points.emplace_back(p.x() + 10.0, p.y(), p.z());
  for (const auto& t : bowl.triangles)
    if (t[0] != south && t[1] != south && t[2] != south)
      mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  QVRTqmFieldCase c(mesh);
  // The vertex before the south pole is the last of the ring above it, so its height is that of
  // the rim. It is read before Run(), while this number still names that vertex.
  const double rim = c.Position(offset + south - 1).z();
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  field.SetAutoConstraintMode(true);
  field.SetP2QConstraints(c.Constraints());
  ASSERT_EQ(field.Run(), 0);
  int count = 0;
  QVRRawCollint* groups = nullptr;
  double* values = nullptr;
  field.GetCriticalPointConstraints(count, groups, values);
  ASSERT_EQ(count, 2) << "the rim as one hole, the pole alone";
  ASSERT_EQ(groups[0].Size(), 12);
  for (int v : groups[0].Vector()) {
    ASSERT_TRUE(c.Polygon()->IsAVertex(v)) << "vertex " << v;
    // Heights are compared instead of numbers, because the numbers change during the run.
    EXPECT_NEAR(c.Position(v).z(), rim, 1e-12) << "vertex " << v << " is on the rim";
  }
  ASSERT_EQ(groups[1].Size(), 1);
  // The array of groups counts from 0 but a list counts from 1, so this is the one entry of the
  // second group: the north pole (0, 0, 1) moved by 10 in x.
  EXPECT_EQ(c.Position(groups[1][1]), QVRMathPoint(10.0, 0.0, 1.0));
  delete[] groups;
  delete[] values;
}

TEST(QVRTqmHarmonicFieldTest, FailingSolveClosesTheSessionAndReportsTheCode) {
  QVRTqmFieldCase c(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  // Three of the four vertices are held, which leaves the solver a single unknown and makes it
  // fail.
  c.AddConstraint({1, 2, 3}, 0.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  QVRTestDebugCapture debug;
  EXPECT_EQ(field.Run(), 1) << "one unknown only";
  // The session opened on the polygon has to be closed on the failing path too.
  EXPECT_FALSE(c.Polygon()->IsInSession());
  EXPECT_TRUE(debug.Contains(" SkyLine Error = 1"));
  EXPECT_EQ(field.Run(), 1) << "a second run gives the first result";
}

TEST(QVRTqmHarmonicFieldTest, FailingOpeningOfTheAutomaticValuesFailsTheRun) {
  // Every border vertex is held and the interior is planar: the opening field is zero everywhere.
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(12, 12, 12.0, 12.0));
  c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) {
    return p.x() == 0.0 || p.y() == 0.0 || p.x() == 12.0 || p.y() == 12.0;
  }), 0.0);
  c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 6.0 && p.y() == 6.0; }), 1.0);
  // The two given records differ, 0 and 1, and would be interpolated directly; it is the automatic
  // record that brings in the opening solve, which then fails.
  QVRTqmP2QConstraint* automatic =
      c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 3.0 && p.y() == 3.0; }), 0.5, true);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  QVRTestDebugCapture debug;
  EXPECT_EQ(field.Run(), 1);
  EXPECT_TRUE(debug.Contains(" SkyLine Error = 1"));
  // The flag stays set after a failure, so the record still counts as one whose value is to be
  // computed.
  EXPECT_EQ(automatic->IsAutoCompute(), 1) << "no value came out of the failed opening";
  EXPECT_FALSE(c.Polygon()->IsInSession());
}

TEST(QVRTqmHarmonicFieldTest, AutomaticValuesWithNothingToHoldAreSkipped) {
  QVRTqmFieldCase c(QVRTestSurfaces::Rectangle(4, 2, 2.0, 1.0));
  // Records whose vertices are not on the polygon cannot be measured.
  QVRTqmP2QConstraint* first = c.AddConstraint({900}, 0.25, true);
  QVRTqmP2QConstraint* second = c.AddConstraint({901}, 0.75, true);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  // The left side is held directly, without a record, so that the final solve has fixed vertices
  // although neither record names a vertex of the polygon.
  for (int v : c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 0.0; })) field.SetConstraintValue(v, 0.0, true);
  field.SetP2QConstraints(c.Constraints());
  QVRTestDebugCapture debug;
  ASSERT_EQ(field.Run(), 0);
  EXPECT_TRUE(debug.Contains("aucune contrainte ne peut etre choisie"));
  // Skipping leaves the records as they were given: flag still set and the values 0.25 and 0.75
  // unchanged, while the run itself succeeds.
  EXPECT_EQ(first->IsAutoCompute(), 1);
  EXPECT_EQ(first->GetValue(), 0.25);
  EXPECT_EQ(second->IsAutoCompute(), 1);
  EXPECT_EQ(second->GetValue(), 0.75);
}

TEST(QVRTqmHarmonicFieldTest, DegenerateTriangleKeepsItsCentroidAndZeroDirections) {
  // A flat triangle glued under the bottom side of a grid, its third vertex on that side.
  QVRTestMesh mesh = QVRTestMeshes::Grid(3);
  mesh.points.emplace_back(0.5, 0.0, 0.0);
  const int flatVertex = static_cast<int>(mesh.points.size());
  // Vertices 1 and 2 are the ends (0, 0) and (1, 0) of the first bottom edge, taken here in
  // reverse so that the flat triangle runs the same way round as its neighbour.
  mesh.triangles.push_back({2, 1, flatVertex});
  const int flatTriangle = static_cast<int>(mesh.triangles.size());
  QVRTqmFieldCase c(mesh);
  std::vector<int> left = c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 0.0; });
  // The flat vertex is at x = 0.5, so the predicate misses it and it is added by hand. Held, it is
  // no unknown of the solve, where the cotangents of a flat triangle have no finite value.
  left.push_back(flatVertex);
  c.AddConstraint(left, 0.0);
  c.AddConstraint(c.VerticesWhere([](const QVRMathPoint& p) { return p.x() == 3.0; }), 1.0);
  QVRTqmHarmonicField field(c.Factory(), c.Polygon(), nullptr);
  c.GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  QVRTqmTriangleFieldVectors vectors;
  field.GetTriangleFieldVectors(vectors);
  ASSERT_GE(vectors.m_triangleCount, flatTriangle);
  // The centroid needs no area: x = (1 + 0 + 0.5) / 3 = 0.5. The directions do need one, so they
  // stay zero instead of becoming NaN.
  EXPECT_EQ(vectors.m_centroids[flatTriangle - 1], QVRMathPoint(0.5, 0.0, 0.0));
  EXPECT_EQ(vectors.m_gradients[flatTriangle - 1].Norm(), 0.0);
  EXPECT_EQ(vectors.m_isoVectors[flatTriangle - 1].Norm(), 0.0);
  // The sound triangles keep their exact direction beside the flat one.
  EXPECT_TRUE(Near(vectors.m_gradients[0], {1, 0, 0}, 1e-9));
}

TEST(QVRTqmHarmonicFieldTest, BadInputFailsWithoutTouchingThePolygon) {
  struct Case {
    const char* name;
    bool factory;
    bool polygon;
    // Two vertices, held at 0 and 1 in this order; both entries are read, so each case has to give
    // two.
    std::vector<int> fixed;
    int expected;
  };
  const Case cases[] = {
      {"no factory", false, true, {1, 4}, 1},
      {"no polygon", true, false, {1, 4}, 1},
      {"a fixed vertex that is not on the polygon", true, true, {1, 99}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase c(QVRTestMeshes::Grid(2));
    c.AddConstraint({k.fixed[0]}, 0.0);
    c.AddConstraint({k.fixed[1]}, 1.0);
    const int triangles = c.Polygon()->GetNbTriangles(false);
    {
      QVRTqmHarmonicField field(k.factory ? c.Factory() : nullptr, k.polygon ? c.Polygon() : nullptr, nullptr);
      c.GiveConstraints(field);
      EXPECT_EQ(field.Run(), k.expected);
      int count = -1;
      // A non-null marker that is never dereferenced; the null expected below can then come from
      // the getter alone.
      double* values = reinterpret_cast<double*>(1);
      QVRRawCollint fill;
      field.GetVertexValues(count, values, fill);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(values, nullptr);
    }
    // A refused run must leave the polygon as it was, with no triangle added and no session open,
    // also in the cases where the field was not given this polygon or a factory.
    EXPECT_EQ(c.Polygon()->GetNbTriangles(false), triangles);
    EXPECT_FALSE(c.Polygon()->IsInSession());
  }
}

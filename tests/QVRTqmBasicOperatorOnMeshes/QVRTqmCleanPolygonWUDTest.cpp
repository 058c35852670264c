/*
 * Exercises the mesh cleaning operators: the static repairs of QVRTqmCleanPolygonWUD on poly
 * meshes and polygons, then the loop finder, the button hole fixer and the cleaner's view of a
 * mesh on their own. Most tests build a small mesh, note its triangles, area or number of holes,
 * run a repair and compare. MeshRef keeps the mesh alive for the scope, and Snapshot holds the
 * state to compare with. Vertex and triangle numbers start at 1, while the vectors of a test mesh
 * start at 0. The static repairs return 0 on success, also when there was nothing to repair.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmButtonHoleFixer.h"
#include "QVRTqmCleanPolygonWUD.h"
#include "QVRTqmPolyMeshCleanerMesh.h"
#include "QVRTqmSmallLoopFinder.h"
#include "QVRTestOpenMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMeshValidity.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

namespace {

using Clean = QVRTqmCleanPolygonWUD;

/// One reference on a poly mesh, released at the end of the scope.
class MeshRef {
public:
  explicit MeshRef(const QVRTestMesh& mesh) : m_mesh(QVRTestMeshes::ToPolyMesh(mesh)) {}
  ~MeshRef() { m_mesh->Release(); }
  // A copy would release the same reference a second time.
  MeshRef(const MeshRef&) = delete;
  MeshRef& operator=(const MeshRef&) = delete;
  // Returns the pointer by reference, so it also fits a parameter of type QVRIPolyMesh*&. The
  // destructor releases whatever the pointer holds by then.
  QVRIPolyMesh*& get() { return m_mesh; }
  QVRIPolyMesh* operator->() const { return m_mesh; }

private:
  QVRIPolyMesh* m_mesh;
};

struct Snapshot {
  std::vector<std::array<int, 3>> triangles;
  std::vector<QVRMathPoint> points;
  // Compares without tolerance and in number order, so the same shape with other vertex numbers
  // counts as different.
  bool operator==(const Snapshot& o) const {
    if (triangles != o.triangles || points.size() != o.points.size()) return false;
    for (size_t i = 0; i < points.size(); ++i)
      if ((points[i] - o.points[i]).SquareNorm() != 0.0) return false;
    return true;
  }
};

Snapshot Take(QVRIPolyMesh* mesh) {
  Snapshot s;
  // The highest number is not a count: removing a triangle can leave a gap, so each number is
  // asked for before it is read. The same goes for vertices below and for Area.
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    std::array<int, 3> v{};
    if (mesh->IsATriangle(t) && mesh->GetTriangle(t, v.data())) s.triangles.push_back(v);
  }
  for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (mesh->IsAVertex(v) && mesh->GetVertexPosition(v, p)) s.points.push_back(p);
  }
  return s;
}

double Area(QVRIPolyMesh* mesh) {
  double area = 0.0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    // Uses the length of the cross product, which has no sign, so a folded triangle adds to the
    // area and does not cancel another.
    if (mesh->IsATriangle(t) && mesh->GetTrianglePositions(t, a, b, c)) area += 0.5 * (b - a).Cross(c - a).Norm();
  }
  return area;
}

// Counts closed border lines, the outer one included: a single square sheet gives 1 and two
// separate sheets give 2.
int HoleCount(QVRIPolyMesh* mesh) { return QVRPolyGetHolesOper(mesh).Run(); }

/// The unit squares [0, 1] and [1, 2] x [0, 1], each with its own copy of the middle side, the
/// right copy moved by `gap` along x.
QVRTestMesh TwoSquaresApart(double gap) {
  return {"two squares apart",
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1 + gap, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1 + gap, 1, 0}},
          {{1, 2, 3}, {1, 3, 4}, {5, 6, 7}, {5, 7, 8}}};
}

TEST(QVRTqmCleanPolygonWUDTest, CleanMeshesAreLeftUnchanged) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
  } cases[] = {{"tetrahedron", QVRTestMeshes::Tetrahedron()},
               {"open cube", QVRTestMeshes::OpenCube()},
               {"sphere", QVRTestSurfaces::Sphere(8, 6, 1.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshRef mesh(c.mesh);
    const Snapshot before = Take(mesh.get());
    // The four repairs run one after another on the same mesh, so the single comparison at the end
    // covers them all.
    EXPECT_EQ(Clean::FixeAllDefaults(mesh.get()), 0);
    EXPECT_EQ(Clean::FixeDuplicatedTriangles(mesh.get()), 0);
    EXPECT_EQ(Clean::FixeConfusedPoints(mesh.get(), 0.1), 0);
    EXPECT_EQ(Clean::FixeButtonHoles(0.1, mesh.get()), 0);
    EXPECT_TRUE(Take(mesh.get()) == before);
  }
}

TEST(QVRTqmCleanPolygonWUDTest, DefectsAreRepaired) {
  // Confused points: the two squares touching along a doubled side become one piece.
  MeshRef apart(TwoSquaresApart(0.0));
  // Two holes although the squares touch, because holes follow shared vertices and not positions.
  // Merging 5 and 8 into 2 and 3 leaves one hole and takes the points from 8 to 6, with all 4
  // triangles kept.
  EXPECT_EQ(HoleCount(apart.get()), 2);
  EXPECT_EQ(Clean::FixeAllDefaults(apart.get()), 0);
  EXPECT_EQ(HoleCount(apart.get()), 1);
  EXPECT_EQ(Take(apart.get()).triangles.size(), 4u);
  // The merged copies of the middle side are gone, by either entry point.
  EXPECT_EQ(Take(apart.get()).points.size(), 6u);
  MeshRef merged(TwoSquaresApart(0.0));
  EXPECT_EQ(Clean::FixeConfusedPoints(merged.get(), 0.01), 0);
  EXPECT_EQ(HoleCount(merged.get()), 1);
  EXPECT_EQ(Take(merged.get()).points.size(), 6u);

  // A repeated triangle (either way round) and one with a repeated corner.
  QVRTestMesh twice = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  // Two triangles are added to two; the pass must bring the count back to 2, whichever way round a
  // copy is listed.
  twice.triangles.push_back({3, 2, 1});
  twice.triangles.push_back({1, 3, 4});
  MeshRef duplicated(twice);
  EXPECT_EQ(Clean::FixeDuplicatedTriangles(duplicated.get()), 0);
  EXPECT_EQ(Take(duplicated.get()).triangles.size(), 2u);

  MeshRef corrupted(QVRTestMeshes::Grid(2));
  // Gives triangle 3 the corner 2 twice, so it has no area. Of the 8 triangles 7 must remain, and
  // number 3 must no longer be in use.
  ASSERT_TRUE(corrupted->ModifyTriangle(3, 2, 2, 5));
  EXPECT_EQ(Clean::FixeAllDefaults(corrupted.get()), 0);
  EXPECT_FALSE(corrupted->IsATriangle(3));
  EXPECT_EQ(Take(corrupted.get()).triangles.size(), 7u);
}

TEST(QVRTqmCleanPolygonWUDTest, ButtonHoleOfNearlyCoincidentSidesCloses) {
  MeshRef mesh(TwoSquaresApart(1e-4));
  ASSERT_EQ(HoleCount(mesh.get()), 2);
  EXPECT_EQ(Clean::FixeButtonHoles(0.01, mesh.get()), 0);
  EXPECT_EQ(HoleCount(mesh.get()), 1);
  // The gap is 1e-4, so the area starts at 1.9999 and closing the gap can change it only slightly.
  EXPECT_NEAR(Area(mesh.get()), 2.0, 1e-3);
  for (const QVRMathPoint& p : Take(mesh.get()).points) {
    // All corners of this mesh have y = 0 or y = 1, so a vertex moved off these two lines is
    // noticed.
    const bool original = p.y() == 0.0 || p.y() == 1.0;
    EXPECT_TRUE(original) << "positions kept";
  }
}

TEST(QVRTqmCleanPolygonWUDTest, ConfusedPointsWithoutCloseHoleVerticesLeaveTheHoles) {
  // Twelve vertices on a circle of radius 1 are about 0.52 apart, ten times the tolerance of 0.05,
  // so none may merge.
  MeshRef annulus(QVRTestSurfaces::Annulus(12, 2, 1.0, 2.0));
  const Snapshot before = Take(annulus.get());
  EXPECT_EQ(Clean::FixeConfusedPoints(annulus.get(), 0.05), 0);
  EXPECT_TRUE(Take(annulus.get()) == before);
}

TEST(QVRTqmCleanPolygonWUDTest, PolygonFormsReplaceThePolygon) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, TwoSquaresApart(0.0));
  QVRFyrPolygon* old = polygon;
  EXPECT_EQ(Clean::FixeAllDefaults(&factory, polygon), 0);
  EXPECT_NE(polygon, old);
  // The old pointer is compared and looked up but not followed, since its polygon has been removed
  // by now.
  EXPECT_FALSE(factory.Owns(old));
  EXPECT_TRUE(factory.Owns(polygon));
  EXPECT_EQ(polygon->GetNbVertices(), 6);
  old = polygon;
  // Nothing is left to merge, yet the polygon is again replaced by a new one. A caller must
  // therefore go on with the updated pointer and drop any copy of the old one.
  EXPECT_EQ(Clean::FixeConfusedPoints(&factory, polygon, 0.01), 0);
  EXPECT_NE(polygon, old);
  EXPECT_EQ(factory.GetLiveCount(), 1);
}

TEST(QVRTqmCleanPolygonWUDTest, BadInputGivesOneAndTouchesNothing) {
  QVRGeoFactory factory, other;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Triangle());
  // Belongs to another factory, so the repair called with the first factory has to refuse it.
  QVRFyrPolygon* foreign = QVRTestMeshes::ToPolygon(other, QVRTestMeshes::Triangle());
  QVRFyrPolygon* none = nullptr;
  QVRIPolyMesh* noMesh = nullptr;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MeshRef mesh(QVRTestMeshes::Grid(2));
  MeshRef empty({"empty", {{0, 0, 0}}, {}});
  EXPECT_EQ(Clean::FixeButtonHoles(0.1, noMesh), 1);
  EXPECT_EQ(Clean::FixeButtonHoles(-0.1, mesh.get()), 1);
  // NaN compares false with every number, so a check for a negative distance alone would let it
  // through.
  EXPECT_EQ(Clean::FixeButtonHoles(nan, mesh.get()), 1);
  EXPECT_EQ(Clean::FixeButtonHoles(0.1, empty.get()), 1) << "the fixer fails without triangles";
  EXPECT_EQ(Clean::FixeConfusedPoints(mesh.get(), -1.0), 1);
  // A null mesh gives 0 in this repair and the two below, whereas FixeButtonHoles gives 1 for it.
  EXPECT_EQ(Clean::FixeConfusedPoints(noMesh, 0.1), 0);
  EXPECT_EQ(Clean::FixeAllDefaults(noMesh), 0);
  EXPECT_EQ(Clean::FixeDuplicatedTriangles(noMesh), 0);
  EXPECT_EQ(Clean::FixeAllDefaults(nullptr, polygon), 1);
  EXPECT_EQ(Clean::FixeAllDefaults(&factory, none), 1);
  EXPECT_EQ(Clean::FixeAllDefaults(&factory, foreign), 1);
  EXPECT_EQ(Clean::FixeConfusedPoints(&factory, polygon, nan), 1);
  EXPECT_EQ(factory.GetLiveCount(), 1);
  EXPECT_TRUE(factory.Owns(polygon));
}

TEST(QVRTqmSmallLoopFinderTest, LoopsOfTheBorder) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    std::vector<int> sizes;  // closed loops repeat their first vertex
    // Number of border vertices where loops touch. The bow-tie has one, and its two triangles give
    // two loops of 3 vertices plus the repeated first.
    int singular;
  } cases[] = {{"closed", QVRTestMeshes::Tetrahedron(), {}, 0},
               {"square", QVRTestMeshes::TwoTrianglesSharingAnEdge(), {5}, 0},
               {"annulus", QVRTestSurfaces::Annulus(8, 1, 1.0, 2.0), {9, 9}, 0},
               {"bow-tie", QVRTestMeshes::PinchedVertex(), {4, 4}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshRef mesh(c.mesh);
    QVRTqmSmallLoopFinder finder(mesh.get());
    ASSERT_EQ(finder.Run(), QVR_S_OK);
    ASSERT_EQ(finder.GetNbLoops(), static_cast<int>(c.sizes.size()));
    EXPECT_EQ(finder.GetSingularVertices().Size(), c.singular);
    for (int i = 1; i <= finder.GetNbLoops(); ++i) {
      const QVRRawCollint loop = finder.GetLoop(i);
      EXPECT_EQ(loop.Size(), c.sizes[i - 1]);
      EXPECT_EQ(loop[1], loop[loop.Size()]) << "closed";
    }
    // Loops are numbered from 1, so 0 and one past the last are both out of range and give an
    // empty list.
    EXPECT_EQ(finder.GetLoop(0).Size(), 0);
    EXPECT_EQ(finder.GetLoop(finder.GetNbLoops() + 1).Size(), 0);
  }
  QVRTqmSmallLoopFinder none(nullptr);
  EXPECT_EQ(none.Run(), QVR_E_FAIL);
  EXPECT_EQ(none.GetErrorCode(), 1);
}

TEST(QVRTqmButtonHoleFixerTest, StepsOfTheRadius) {
  struct Case {
    double r, step;
    int steps;
  } cases[] = {{0.1, 0.02, 5}, {0.5, 0.02, 25}, {0.45, 0.0225, 20}, {0.35, 0.35 / 15, 15}, {0.25, 0.025, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    double step = 0.0;
    // Takes the squared radius and returns the number of steps, with their size in step. The two
    // multiply back to the radius: 20 steps of 0.0225 make 0.45.
    EXPECT_EQ(QVRTqmButtonHoleFixer::GetNbSteps(c.r * c.r, step), c.steps);
    EXPECT_NEAR(step, c.step, 1e-15);
  }
}

TEST(QVRTqmButtonHoleFixerTest, StraightBorderVerticesOfFlatFansMergeIntoANeighbourTheyNearlyMeet) {
  // The middle of the side y = 0 moved next to the corner (0, 0): it goes; the other side middles,
  // a whole side away from their neighbours, stay, and the square stays covered.
  QVRTestMesh near = QVRTestMeshes::Grid(2);
  near.points[1] = QVRMathPoint(0.02, 0.0, 0.0);
  MeshRef grid(near);
  QVRTqmButtonHoleFixer fixer(grid.get());
  fixer.SetKeepPositions(true);
  // Run expects the squared radius, here for 0.1. The moved vertex is 0.02 from the corner and
  // within it; the other side middles are 1 away from their neighbours.
  ASSERT_EQ(fixer.Run(0.1 * 0.1), QVR_S_OK);
  EXPECT_EQ(Take(grid.get()).points.size(), 8u);
  // The removed vertex lay on a straight side, so the 2 x 2 square loses nothing and the area
  // stays 4.
  EXPECT_NEAR(Area(grid.get()), 4.0, 1e-12);
  EXPECT_EQ(HoleCount(grid.get()), 1);
}

// Clean meshes come back as they were, however fine; on meshes with jagged holes no merge turns a
// triangle over.
TEST(QVRTqmButtonHoleFixerTest, CleanFineMeshesStayAndNoMergeFolds) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    // Radius given to the repair. In the second row the sides are 1/60, about 0.0167, long, so
    // 0.015 reaches no neighbour.
    double d;
    // When true the mesh must come back exactly as it was; otherwise it may change but has to stay
    // valid and free of folds.
    bool clean;
  } cases[] = {
      {"fine square", QVRTestSurfaces::Rectangle(60, 60, 1.0, 1.0), 0.01, true},
      {"fine square, radius just below its sides", QVRTestSurfaces::Rectangle(60, 60, 1.0, 1.0), 0.015, true},
      {"fine square with a hole", QVRTestSurfaces::SquareWithHole(40, 15, 10), 0.05, true},
      {"fine annulus", QVRTestSurfaces::Annulus(96, 12, 1.0, 2.0), 0.01, true},
      {"disc with holes", FromOpenMesh("disc with holes", OpenMeshes::DiscWithHoles(1.0)), 0.1, false},
      {"part with holes", FromOpenMesh("part with holes", OpenMeshes::PartWithHoles(0.5)), 0.01, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshRef mesh(c.mesh);
    const Snapshot before = Take(mesh.get());
    // The mesh must be valid to begin with, or a failure afterwards could not be put down to the
    // repair.
    ASSERT_TRUE(QVRMeshValidity(mesh.get()).IsValid());
    EXPECT_EQ(Clean::FixeButtonHoles(c.d, mesh.get()), 0);
    const QVRMeshValidity after(mesh.get());
    EXPECT_EQ(after.GetNbFoldedEdges(), 0);
    EXPECT_TRUE(after.IsValid()) << after.Failure();
    if (c.clean) {
      EXPECT_TRUE(Take(mesh.get()) == before);
    }
  }
}

TEST(QVRTqmButtonHoleFixerTest, SlitClosesFromItsTip) {
  // A V-shaped slit in the strip [0, 4] x [-1, 1]: the tip at (1, 0), the sides meeting at x = 4
  // 0.02 apart, so that the opposite vertices project inside the edges within the radius.
  QVRTestMesh slit{"slit", {}, {}};
  const int n = 4;
  for (int i = 0; i <= n; ++i) slit.points.push_back({double(i), -1.0, 0.0});             // 1..5
  // The slit opens by 0.01 * (i - 1) at x = i: 0 at the tip, where x = 1, and 0.03 at x = 4.
  for (int i = 1; i <= n; ++i) slit.points.push_back({double(i), -0.005 * (i - 1), 0.0});  // 6..9 lower side
  for (int i = 2; i <= n; ++i) slit.points.push_back({double(i), 0.005 * (i - 1), 0.0});   // 10..12 upper side
  for (int i = 0; i <= n; ++i) slit.points.push_back({double(i), 1.0, 0.0});              // 13..17
  slit.points.push_back({0.0, 0.0, 0.0});                                                 // 18
  auto lower = [](int i) { return 6 + i - 1; };                    // x = i, i in 1..4
  // For i = 1 this is vertex 6, the same as lower(1); for i = 2 to 4 it is 10 to 12. Sharing only
  // the tip keeps the two sides apart from there on.
  auto upper = [](int i) { return i == 1 ? 6 : 10 + i - 2; };      // the tip is shared
  // Each column from x = i to i + 1 gets two triangles below the slit and two above. For i = 1
  // these are {2, 3, 7}, {2, 7, 6}, {6, 10, 15} and {6, 15, 14}.
  for (int i = 1; i < n; ++i) {
    slit.triangles.push_back({i + 1, i + 2, lower(i + 1)});
    slit.triangles.push_back({i + 1, lower(i + 1), lower(i)});
    slit.triangles.push_back({upper(i), upper(i + 1), 13 + i + 1});
    slit.triangles.push_back({upper(i), 13 + i + 1, 13 + i});
  }
  // The column from x = 0 to 1 has no slit; its four triangles meet at the tip, vertex 6.
  slit.triangles.push_back({1, 2, 6});
  slit.triangles.push_back({1, 6, 18});
  slit.triangles.push_back({18, 6, 14});
  slit.triangles.push_back({18, 14, 13});
  MeshRef mesh(slit);
  const double area = Area(mesh.get());
  QVRTqmButtonHoleFixer fixer(mesh.get());
  fixer.SetKeepPositions(true);
  ASSERT_EQ(fixer.Run(0.2 * 0.2), QVR_S_OK);
  // The strip covers 8 and the slit takes 0.5 * 3 * 0.03 = 0.045 of it. Closing it may add area
  // but must not lose any.
  EXPECT_GE(Area(mesh.get()), area - 1e-9) << "the slit is covered";
  QVRTqmSmallLoopFinder finder(mesh.get());
  ASSERT_EQ(finder.Run(), QVR_S_OK);
  ASSERT_EQ(finder.GetNbLoops(), 1);
  for (int i = 1; i <= finder.GetLoop(1).Size(); ++i) {
    QVRMathPoint p;
    mesh->GetVertexPosition(finder.GetLoop(1)[i], p);
    // A border vertex must now lie on the outline of the strip. A slit vertex left at x = 2 or 3,
    // or the tip at x = 1, has y near 0 and would fail.
    EXPECT_TRUE(std::fabs(p.y()) > 0.5 || p.x() == 0.0 || p.x() == 4.0) << "the slit is no longer a border " << p.x() << " " << p.y() << " " << finder.GetLoop(1)[i];
  }
}

TEST(QVRTqmPolyMeshCleanerMeshTest, OrientationAndEdgeLists) {
  // Two triangles run their common side the same way: opposite signs, still orientable.
  MeshRef flipped({"flipped", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}, {1, 3, 2}}});
  // Triangle 3 has the corners of triangle 1 in reverse order. With 1 gone, 2 and 3 are left, and
  // both run their common side from 1 to 3.
  flipped->RemoveTriangle(1);
  {
    QVRTqmPolyMeshCleanerMesh view(flipped.get());
    EXPECT_TRUE(view.IsOrientable());
    // The product is tested because it does not matter which of the two gets the positive sign.
    EXPECT_EQ(view.GetSign(2) * view.GetSign(3), -1);
  }
  // A strip of four squares closed with a half twist.
  QVRTestMesh moebius{"moebius", {}, {}};
  const int n = 4;
  for (int i = 0; i < n; ++i) {
    moebius.points.push_back({double(i), 0.0, 0.0});
    moebius.points.push_back({double(i), 1.0, 0.0});
  }
  for (int i = 0; i < n; ++i) {
    const int a = 2 * i + 1, b = 2 * i + 2;
    // The last square has a = 7 and b = 8 and is joined to 2 and 1, so the lower line runs into
    // the upper one. Joined to 1 and 2 instead, the strip would be an ordinary band.
    const int c = i + 1 < n ? a + 2 : 2, d = i + 1 < n ? b + 2 : 1;  // the last square twists
    moebius.triangles.push_back({a, c, d});
    moebius.triangles.push_back({a, d, b});
  }
  MeshRef strip(moebius);
  EXPECT_FALSE(QVRTqmPolyMeshCleanerMesh(strip.get()).IsOrientable());

  QVRTestMesh fan = QVRTestMeshes::ThreeTrianglesOnAnEdge();
  fan.points.push_back({0.5, 0.5, -1.0});
  // The fourth triangle on the edge from 1 to 2. The edge must still be listed once, and the two
  // other sides of each triangle make 4 * 2 = 8 border edges.
  fan.triangles.push_back({2, 1, 6});
  MeshRef four(fan);
  QVRTqmPolyMeshCleanerMesh view(four.get());
  int count = 0;
  int* pairs = nullptr;
  ASSERT_TRUE(view.GetNonManifoldEdges(count, pairs));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(pairs[0], 1);
  EXPECT_EQ(pairs[1], 2);
  // The list holds two vertex numbers per edge and belongs to the caller. It has to be freed
  // before the next call puts another one in the same pointer.
  std::free(pairs);
  ASSERT_TRUE(view.GetBorderEdges(count, pairs));
  EXPECT_EQ(count, 8);
  std::free(pairs);
  const int repeated[3] = {1, 1, 3};
  // Writing a triangle with a repeated corner through the view removes it from the mesh
  // underneath.
  view.SetTriangle(1, repeated);
  EXPECT_FALSE(four->IsATriangle(1));

  MeshRef single(QVRTestMeshes::Triangle());
  QVRTqmPolyMeshCleanerMesh lonely(single.get());
  // The value 7 is a marker: finding it unchanged shows that the call wrote nothing there.
  double xyz[3] = {7, 7, 7};
  lonely.GetVertexPosition(1, xyz);
  EXPECT_EQ(xyz[0], 7.0) << "no position layer below two triangles";
  ASSERT_TRUE(lonely.GetUnreferencedVertices(count, pairs));
  EXPECT_EQ(count, 0);
  // std::free accepts null, so this holds whether or not an array comes with a count of 0.
  std::free(pairs);
}

}  // namespace

/*
 * Checks distance, projection and deformation between two triangle polygons, then the count of
 * smooth sectors round a vertex and the orientation of closed meshes. The distance tests mainly
 * use a flat grid held at a known height above a larger plane, so the expected figures follow from
 * that height. Deformation works in place on the measured polygon, so its positions are copied
 * before the call and compared afterwards. Results start from impossible values such as -1 or 7
 * where a test has to show that the call wrote them. Refused input must give defined outputs and
 * leave the positions alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmSwitches.h"

#include "QVRDylEdge.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

using Services = QVRTqmBaseMeshServices;

/// The mesh with every point moved by (dx, dy, dz).
QVRTestMesh Moved(QVRTestMesh mesh, double dx, double dy, double dz) {
  // `mesh` was taken by value, so the caller's mesh stays where it is.
  for (QVRMathPoint& p : mesh.points) p += QVRMathVector(dx, dy, dz);
  return mesh;
}

/// A reference plane [-1, 5]^2 and a measured grid [0, 4]^2 above it at height h.
struct Pair {
  // Must stay the first member: members are initialised in the order of declaration, and both
  // polygons are created in this factory.
  QVRGeoFactory factory;
  QVRFyrPolygon* reference;
  QVRFyrPolygon* measured;
  explicit Pair(double h)
      : reference(QVRTestMeshes::ToPolygon(factory, Moved(QVRTestSurfaces::Rectangle(3, 3, 6.0, 6.0), -1, -1, 0))),
        measured(QVRTestMeshes::ToPolygon(factory, Moved(QVRTestMeshes::Grid(4), 0, 0, h))) {}
};

std::vector<QVRMathPoint> Positions(QVRFyrPolygon* polygon) {
  std::vector<QVRMathPoint> out;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    // Unused vertex numbers are skipped. Entry i belongs to vertex i + 1 just as long as the
    // numbers have no gaps, which the lookups by v - 1 further down rely on.
    if (polygon->GetVertexCoordinates(v, p)) out.push_back(p);
  }
  return out;
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, DistanceOfAMeshAboveAPlane) {
  struct Case {
    const char* name;
    double height, threshold;
    // The threshold is inclusive: at height 0.5 a threshold of 0.5 lists all 5 * 5 = 25 vertices
    // and 0.4 lists none.
    int close;  // vertices listed
  } cases[] = {
      {"on the plane", 0.0, 0.0, 25}, {"above, threshold below", 0.5, 0.4, 0}, {"above, threshold at", 0.5, 0.5, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair(c.height);
    QVRRawCollint close;
    // If the entry were kept, the list would hold 26 numbers instead of 25, or 1 instead of 0.
    close.Append(-7);  // emptied first
    double largest = -1.0, mean = -1.0;
    ASSERT_EQ(Services::DistanceMeshOnMesh(pair.reference, pair.measured, c.threshold, close, largest, mean), 0);
    EXPECT_NEAR(largest, c.height, 1e-12);
    EXPECT_NEAR(mean, c.height, 1e-12);
    EXPECT_EQ(close.Size(), c.close);
    // The call must leave neither polygon in a session, whatever it opens for its own work.
    EXPECT_FALSE(pair.reference->IsInSession());
    EXPECT_FALSE(pair.measured->IsInSession());
  }
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, DistanceOfAMeshToItselfIsZero) {
  QVRGeoFactory factory;
  QVRFyrPolygon* sphere = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(12, 6, 1.0));
  QVRRawCollint close;
  double largest = -1.0, mean = -1.0;
  // The same polygon is passed in both roles, so the call has to cope with its two arguments being
  // one object.
  ASSERT_EQ(Services::DistanceMeshOnMesh(sphere, sphere, 0.0, close, largest, mean), 0);
  // Compared exactly, without a tolerance: a vertex that lies on the mesh must give a distance of
  // 0 and not a rounding remainder.
  EXPECT_EQ(largest, 0.0);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(close.Size(), sphere->GetNbVertices());
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, ShareOfTrianglesOnTheReference) {
  struct Case {
    const char* name;
    // The tolerance is strict here, unlike the distance threshold above: a distance of 0 is not
    // below a tolerance of 0, so a mesh lying on the reference scores 0 percent.
    double height, tolerance, percentage;
  } cases[] = {{"itself, positive tolerance", 0.0, 1e-6, 100.0},
               {"itself, tolerance 0 (strict)", 0.0, 0.0, 0.0},
               {"above, tolerance below", 0.5, 0.4, 0.0},
               {"above, tolerance above", 0.5, 0.6, 100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair(c.height);
    // The service reports through this argument and the test reads no return code, so -1 makes an
    // unwritten result visible.
    double percentage = -1.0;
    Services::ProjectMeshOnMesh(pair.reference, pair.measured, c.tolerance, percentage);
    EXPECT_DOUBLE_EQ(percentage, c.percentage);
  }
  // Half of the measured grid hangs over the edge of a smaller reference, all of it projects: the
  // centroids beyond the edge are farther than the tolerance.
  QVRGeoFactory factory;
  // Covers x from 0 to 2 of a grid that reaches x = 4. Centroids in the outer cells lie at least
  // 1/3 beyond the edge, far more than 0.01, so half of the triangles count.
  QVRFyrPolygon* half = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(2, 4, 2.0, 4.0));
  QVRFyrPolygon* grid = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(4));
  double percentage = -1.0;
  Services::ProjectMeshOnMesh(half, grid, 0.01, percentage);
  EXPECT_DOUBLE_EQ(percentage, 50.0);
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, DeformationMovesAlongTheNormals) {
  struct Case {
    const char* name;
    double distance;
    unsigned char freeze;
    std::vector<int> fixed;
    // The 5 x 5 grid has 25 - 9 = 16 border vertices. Freezing them leaves 16 unmoved, and fixing
    // inner vertex 13 as well makes 17.
    int unmoved;
  } cases[] = {{"up", 0.5, 0, {}, 0},
               {"down, one vertex fixed", -0.25, 0, {13}, 1},
               {"borders frozen", 0.5, 1, {}, 16},
               {"borders frozen and an inner vertex", 0.5, 1, {13}, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair(0.0);
    // Taken before the call, because the deformation overwrites the coordinates of the measured
    // polygon.
    const std::vector<QVRMathPoint> before = Positions(pair.measured);
    QVRRawCollint fixed;
    for (int v : c.fixed) fixed.Append(v);
    ASSERT_EQ(Services::DeformMeshAccordingDistance(pair.reference, pair.measured, fixed, c.distance, c.freeze), 0);
    const std::vector<QVRMathPoint> after = Positions(pair.measured);
    ASSERT_EQ(after.size(), before.size());
    int unmoved = 0;
    for (size_t i = 0; i < after.size(); ++i) {
      // Exact comparison is meant: a fixed or frozen vertex must not be touched at all, not even
      // by rounding.
      if (after[i] == before[i]) {
        ++unmoved;
        continue;
      }
      // The sum can be compared exactly too, since the grid coordinates, 0.5 and -0.25 have exact
      // binary forms.
      EXPECT_EQ(after[i], before[i] + QVRMathVector(0.0, 0.0, c.distance)) << i;
    }
    EXPECT_EQ(unmoved, c.unmoved);
    for (int v : c.fixed) EXPECT_EQ(after[v - 1], before[v - 1]);
  }
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, DeformationOfAClosedMeshMovesEveryVertex) {
  // The trace switch is a global, so its value is kept and put back for the tests that follow.
  const int saved = Print_For_Tqm_services;
  Print_For_Tqm_services = 1;
  QVRGeoFactory factory;
  QVRFyrPolygon* sphere = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(12, 6, 1.0));
  QVRFyrPolygon* reference = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(12, 6, 1.0));
  const std::vector<QVRMathPoint> before = Positions(sphere);
  QVRRawCollint none;
  // Has to exist before the call, as it collects the trace text written while the call runs.
  QVRTestDebugCapture capture;
  // Freezing is requested with 1, but a closed mesh has no border, so no vertex is held back.
  ASSERT_EQ(Services::DeformMeshAccordingDistance(reference, sphere, none, 0.1, 1), 0);
  Print_For_Tqm_services = saved;
  EXPECT_TRUE(capture.Contains(" Closed Mesh "));
  const std::vector<QVRMathPoint> after = Positions(sphere);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_NEAR(after[i].DistanceTo(before[i]), 0.1, 1e-12);
    // The vertices start at distance 1 from the origin, so a larger distance means that the move
    // of 0.1 went away from the centre.
    EXPECT_GT(after[i].DistanceTo(QVRMathPoint()), 1.0) << "outwards";
  }
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, BadInputChangesNothing) {
  Pair pair(0.5);
  QVRGeoFactory other;
  QVRFyrPolygon* empty = QVRTestMeshes::ToPolygon(other, {"empty", {}, {}});
  QVRRawCollint list;
  double largest = -1.0, mean = -1.0, percentage = -1.0;
  struct Case {
    const char* name;
    QVRFyrPolygon* reference;
    QVRFyrPolygon* measured;
  } cases[] = {{"no reference", nullptr, pair.measured},
               {"no measured", pair.reference, nullptr},
               {"reference without triangle", empty, pair.measured}};
  const std::vector<QVRMathPoint> before = Positions(pair.measured);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Services::DistanceMeshOnMesh(c.reference, c.measured, 1.0, list, largest, mean), 1);
    // The outputs are set to 0 on refusal as well, so a caller that ignores the code does not read
    // old values.
    EXPECT_EQ(largest, 0.0);
    EXPECT_EQ(mean, 0.0);
    EXPECT_TRUE(list.IsEmpty());
    percentage = -1.0;
    Services::ProjectMeshOnMesh(c.reference, c.measured, 1.0, percentage);
    EXPECT_EQ(percentage, 0.0);
    EXPECT_EQ(Services::DeformMeshAccordingDistance(c.reference, c.measured, list, 0.5, 0), 1);
  }
  // Both polygons are valid in this call; the NaN distance alone is the reason for the refusal.
  EXPECT_EQ(Services::DeformMeshAccordingDistance(pair.reference, pair.measured, list,
                                                  std::numeric_limits<double>::quiet_NaN(), 0),
            1);
  // Checked once after all calls, which covers the cases where a good measured polygon met a bad
  // reference as well as the NaN distance.
  EXPECT_EQ(Positions(pair.measured), before);
}

/// Tags every edge of the mesh whose ends both satisfy `on`.
template <class On>
void TagEdges(QVRDylMesh* mesh, On on) {
  // Both ends must satisfy the condition, so an edge that merely touches the line with one end
  // stays untagged. The tag 1 is the value the sector count is later asked to treat as sharp.
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges->Vector())
    if (on(e->GetStartVertex()->GetPoint()) && on(e->GetEndVertex()->GetPoint())) e->SetTag(1);
}

QVRDylVertex* VertexAt(QVRDylMesh* mesh, const QVRMathPoint& p) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector())
    if (v->GetPoint() == p) return v;
  return nullptr;
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, SmoothSectorsAroundAVertex) {
  struct Case {
    const char* name;
    QVRTestFaceMesh mesh;
    // A plain function pointer is enough because the lambdas capture nothing.
    bool (*tagged)(const QVRMathPoint&);
    QVRMathPoint vertex;
    // Sharp edges cut the ring of faces round the vertex. None leaves 1 sector, two give 2 and
    // three give 3. In the third case the tagged edges lead left, right and up from (1, 1), so the
    // two lower quads form one sector and each upper quad its own.
    int sectors;
  } cases[] = {
      {"inner vertex without sharp edge",
       QVRTestBaseMeshes::QuadGrid(2, 2),
       [](const QVRMathPoint&) { return false; },
       {1, 1, 0},
       1},
      {"on a sharp line",
       QVRTestBaseMeshes::QuadGrid(2, 2),
       [](const QVRMathPoint& p) { return p[1] == 1.0; },
       {1, 1, 0},
       2},
      {"where three sharp lines meet",
       QVRTestBaseMeshes::QuadGrid(2, 2),
       [](const QVRMathPoint& p) { return p[1] == 1.0 || (p[0] == 1.0 && p[1] >= 1.0); },
       {1, 1, 0},
       3},
      {"cube corner", QVRTestBaseMeshes::CubeSurface(), [](const QVRMathPoint&) { return true; }, {0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.mesh);
    TagEdges(mesh, c.tagged);
    EXPECT_EQ(Services::NumberOfSmoothAreaOnAVertex(VertexAt(mesh, c.vertex), 1), c.sectors);
    mesh->Release();
  }
  EXPECT_EQ(Services::NumberOfSmoothAreaOnAVertex(nullptr, 1), 0);
  // Has vertices but no faces, so there is no ring to count; the result is 0 with no edge and also
  // with one.
  QVRDylMesh* lone = QVRDylCreateMesh();
  QVRDylVertex* a = lone->CreateVertex(QVRMathPoint(0, 0, 0));
  QVRDylVertex* b = lone->CreateVertex(QVRMathPoint(1, 0, 0));
  EXPECT_EQ(Services::NumberOfSmoothAreaOnAVertex(a, 1), 0) << "no edge";
  lone->CreateEdge(a, b);
  EXPECT_EQ(Services::NumberOfSmoothAreaOnAVertex(a, 1), 0) << "a single edge";
  lone->Release();
}

TEST(QVRTqmBaseMeshServicesMeshDistanceTest, OrientationOfClosedMeshes) {
  QVRTestMesh reversed = QVRTestSurfaces::Sphere(12, 6, 1.0);
  // Swapping two corners reverses the sense of each triangle, which turns the sphere inside out
  // without moving a point.
  for (auto& t : reversed.triangles) std::swap(t[1], t[2]);
  QVRTestMesh twoSpheres = QVRTestSurfaces::Sphere(12, 6, 1.0);
  const QVRTestMesh second = Moved(QVRTestSurfaces::Sphere(12, 6, 1.0), 5, 0, 0);
  const int offset = static_cast<int>(twoSpheres.points.size());
  twoSpheres.points.insert(twoSpheres.points.end(), second.points.begin(), second.points.end());
  // Triangles name their points by position in the list, so those of the second sphere are shifted
  // by the size of the first: with N points in the first, point 1 becomes N + 1.
  for (auto t : second.triangles) twoSpheres.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    // Nonzero asks for a single connected mesh: the two spheres are then undecided, but with 0
    // they are judged together and found outward.
    unsigned char requireOne;
    // `decided` is the return value and `outward` the output argument. An undecided mesh reports 0
    // in both, so `outward` means inward just when `decided` is 1.
    unsigned char decided, outward;
  } cases[] = {{"outward sphere", QVRTestSurfaces::Sphere(12, 6, 1.0), 1, 1, 1},
               {"reversed sphere", reversed, 1, 1, 0},
               {"moved tetrahedron", Moved(QVRTestMeshes::Tetrahedron(), -3, 2, 7), 0, 1, 1},
               {"two spheres, one asked", twoSpheres, 1, 0, 0},
               {"two spheres", twoSpheres, 0, 1, 1},
               {"open cube", QVRTestMeshes::OpenCube(), 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    // 7 is neither answer, so the undecided cases also prove that the output is written.
    unsigned char outward = 7;
    EXPECT_EQ(Services::OutwardsOrientation_wud(polygon, c.requireOne, outward), c.decided);
    EXPECT_EQ(outward, c.outward);
  }
  unsigned char outward = 7;
  EXPECT_EQ(Services::OutwardsOrientation_wud(nullptr, 0, outward), 0);
  EXPECT_EQ(outward, 0);
}

}  // namespace

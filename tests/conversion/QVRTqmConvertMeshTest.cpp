// The border-driven conversion as a caller runs it: a polygon whose borders give the constraints.

#include "QVRTqmConvertMesh.h"
#include "open_mesh_polygons.h"

#include "QVRDylEdge.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMeshValidity.h"
#include "QVRObjPolygonIO.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRTestBorders.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

/// The mesh without the triangles whose centroid the predicate picks (their points stay unused).
QVRTestMesh Without(QVRTestMesh mesh, const std::function<bool(const QVRMathPoint&)>& cut) {
  // Triangle corners are numbered from 1 while the points vector starts at 0, hence the minus 1.
  // The points vector is not shortened, so the corner numbers of the kept triangles stay valid.
  std::vector<std::array<int, 3>> kept;
  for (const auto& t : mesh.triangles) {
    const QVRMathPoint c = (mesh.points[t[0] - 1] + mesh.points[t[1] - 1] + mesh.points[t[2] - 1]) / 3.0;
    if (!cut(c)) kept.push_back(t);
  }
  mesh.triangles = kept;
  return mesh;
}

/// A disc of radius 1: the square [-1, 1]^2 mapped onto it.
QVRTestMesh Disc(int n) {
  // The rectangle covers [0, 2]^2, and taking 1 off each coordinate centres it on the origin. An
  // outer side then lands exactly on the unit circle: for u = 1 the image is (sqrt(1 - v * v / 2),
  // v * sqrt(1 / 2)), whose squares add up to 1. The corner (1, 1) goes to (0.707, 0.707).
  QVRTestMesh square = QVRTestSurfaces::Rectangle(n, n, 2.0, 2.0);
  return QVRTestSurfaces::Placed(square, [](double x, double y) {
    const double u = x - 1.0, v = y - 1.0;
    return QVRMathPoint(u * std::sqrt(1.0 - 0.5 * v * v), v * std::sqrt(1.0 - 0.5 * u * u), 0.0);
  });
}

QVRTestMesh DiscWithTwoHoles() {
  // The cuts reach 0.58 and about 0.56 from the origin, so the rim at radius 1 is untouched. Their
  // centres are about 0.81 apart and their radii add up to 0.33, so they do not meet, and the mesh
  // has three separate borders.
  return Without(Disc(40), [](const QVRMathPoint& c) {
    return std::hypot(c[0] - 0.4, c[1]) < 0.18 || std::hypot(c[0] + 0.4, c[1] + 0.1) < 0.15;
  });
}

QVRTestMesh Saddle() {
  // The height is 0 at the four corners, 0.3 in the middle of the two sides x = 0 and x = 2, and
  // -0.3 in the middle of the other two, so the single border does not lie in a plane.
  return QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(30, 30, 2.0, 2.0), [](double x, double y) {
    return QVRMathPoint(x - 1.0, y - 1.0, 0.3 * ((x - 1.0) * (x - 1.0) - (y - 1.0) * (y - 1.0)));
  });
}

/// Flows of each kind, fewer than the rows of triangles of the test meshes: the base-mesh
/// generation refuses faces when imposed flows crowd into single triangle rows.
void SetFlows(QVRTqmConvertMesh& conversion, int flows) {
  conversion.SetNumberOfFlows(1, flows);
  conversion.SetNumberOfFlows(0, flows);
}

/// Snapshot of a polygon: its vertex positions and triangles by number.
struct Snapshot {
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<int, 3>> triangles;
  // Coordinates are compared for exact equality, without a tolerance, so even a rounding change to
  // a vertex makes two snapshots differ.
  bool operator==(const Snapshot& o) const { return positions == o.positions && triangles == o.triangles; }

  static Snapshot Of(QVRFyrPolygon* polygon) {
    Snapshot s;
    // Vertex and triangle numbers run from 1 up to and including the count. The arrays are preset
    // to zero, so a number for which the polygon writes nothing still gives the same entry in both
    // snapshots.
    for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
      std::array<double, 3> p{0, 0, 0};
      polygon->GetVertexCoordinates(v, p.data());
      s.positions.push_back(p);
    }
    for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
      std::array<int, 3> c{0, 0, 0};
      polygon->GetTriangle(t, c.data());
      s.triangles.push_back(c);
    }
    return s;
  }
};

using QVRTestBorders::BorderSegments;
using QVRTestBorders::DistanceToSegments;

/// The vertices of the base mesh on its border edges.
std::vector<QVRMathPoint> BorderVertices(QVRDylMesh* mesh) {
  std::vector<QVRMathPoint> points;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  // A vertex shared by two border edges is added twice. That does no harm here, because the
  // callers take the largest distance over the points or test whether there are none.
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e || !e->IsOnBorder()) continue;
    points.push_back(e->GetStartVertex()->GetPoint());
    points.push_back(e->GetEndVertex()->GetPoint());
  }
  return points;
}

struct SurfaceCase {
  const char* name;
  QVRTestMesh mesh;
};

// Runs the full conversion on surfaces with one, two and three borders, then checks the base mesh,
// its distance to the original border, the gradient flows, the untouched input and the number of
// live objects.
TEST(QVRTqmConvertMeshTest, ConvertsOpenSurfacesWithBaseMeshBordersOnTheirBorders) {
  const SurfaceCase cases[] = {
      {"cylinder (two borders)", QVRTestSurfaces::Cylinder(32, 16, 1.0, 2.0)},
      {"disc (one border)", Disc(30)},
      {"disc with two holes", DiscWithTwoHoles()},
      {"saddle patch", Saddle()},
  };
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTestDebugCapture quiet;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    // Taken before the conversion object exists, so that the comparison at the end covers its
    // constructor, Run and destructor.
    const Snapshot before = Snapshot::Of(polygon);
    const double diagonal = polygon->GetBoundingBox().GetDiagonal();
    std::vector<QVRFyrPolygon*> left;  // removed once the conversion is gone
    {
      QVRTqmConvertMesh conversion(&factory, polygon);
      SetFlows(conversion, 7);
      ASSERT_EQ(conversion.Run(), 0) << quiet.Text();
      // GetBaseMesh hands out a reference that the caller owns, which is why Release is called
      // once the mesh has been examined.
      QVRDylMesh* mesh = conversion.GetBaseMesh();
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(mesh->CheckValidity(), 0);
      EXPECT_GT(mesh->GetNbFaces(), 0);
      // The segments come from the caller's polygon and not from the conversion's working copy, so
      // a drift of the copy itself would also show up as distance.
      const auto segments = BorderSegments(factory, polygon);
      const std::vector<QVRMathPoint> border = BorderVertices(mesh);
      EXPECT_FALSE(border.empty());
      double farthest = 0.0;
      // The distance is to segments and not to border points, because a base mesh vertex may fall
      // between two points of the polygon's border. The limit scales with the surface: the disc
      // has a 2 by 2 box with diagonal 2.83, so its vertices may be 0.028 away at the most.
      for (const QVRMathPoint& p : border) farthest = std::max(farthest, DistanceToSegments(p, segments));
      EXPECT_LT(farthest, 0.01 * diagonal);
      int count = 0, *sizes = nullptr;
      QVRMathPoint*** flows = nullptr;
      conversion.GetGradientFlow(count, sizes, flows);
      EXPECT_GT(count, 0);
      mesh->Release();
      // The pointers are fetched while the conversion is alive and outlive it in the outer vector.
      // Its destructor does not remove these two polygons from the factory, so the test does.
      left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
    }
    for (QVRFyrPolygon* p : left) factory.Remove(p);
    EXPECT_TRUE(Snapshot::Of(polygon) == before);
    factory.Remove(polygon);
    // With the two result polygons and the input removed, a count above zero would mean that the
    // conversion or a helper left an object in the factory.
    EXPECT_EQ(factory.GetLiveCount(), 0);
  }
}

// One way to make Run refuse. The two flags replace the factory or the polygon by null when the
// conversion is built, and the mesh is not used when withPolygon is false.
struct BadInputCase {
  const char* name;
  bool withFactory;
  bool withPolygon;
  QVRTestMesh mesh;
  int flows;
};

TEST(QVRTqmConvertMeshTest, RefusesBadInputWithoutCrash) {
  QVRTestMesh spot = QVRTestMeshes::Grid(3);
  // The triangles keep their distinct corner numbers, but all corners coincide, so the polygon has
  // connectivity and borders with no extent at all.
  for (QVRMathPoint& p : spot.points) p = QVRMathPoint(1.0, 2.0, 3.0);
  const BadInputCase cases[] = {
      {"no factory", false, true, QVRTestMeshes::Grid(3), 30},
      {"no polygon", true, false, QVRTestMeshes::Grid(3), 30},
      {"closed polygon (no border)", true, true, QVRTestSurfaces::Sphere(12, 8, 1.0), 30},
      {"every point at one spot", true, true, spot, 30},
      {"no flow wanted", true, true, QVRTestMeshes::Grid(3), 0},
  };
  for (const BadInputCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTestDebugCapture quiet;
    // The polygon is built with the real factory even in the case without one, so that the null
    // reaches the conversion alone.
    QVRFyrPolygon* polygon = c.withPolygon ? QVRTestMeshes::ToPolygon(factory, c.mesh) : nullptr;
    std::vector<QVRFyrPolygon*> left;
    {
      QVRTqmConvertMesh conversion(c.withFactory ? &factory : nullptr, polygon);
      // Kind 1 alone is set, so in the last case a zero for that single kind has to be enough for
      // Run to refuse.
      conversion.SetNumberOfFlows(1, c.flows);
      EXPECT_EQ(conversion.Run(), 1);
      EXPECT_EQ(conversion.GetBaseMesh(), nullptr);
      EXPECT_EQ(conversion.GetP2QSubdivisionMappingOperator(), nullptr);
      // The count starts at -1, so the 0 expected below must have been written by the getter after
      // the failed run.
      int count = -1, *sizes = nullptr;
      QVRMathPoint*** flows = nullptr;
      conversion.GetIsoparametricFlow(count, sizes, flows);
      EXPECT_EQ(count, 0);
      left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
    }
    // Depending on how far Run came before it refused, either polygon may be null, so each pointer
    // is tested before removal.
    for (QVRFyrPolygon* p : left)
      if (p) factory.Remove(p);
    if (polygon) factory.Remove(polygon);
    EXPECT_EQ(factory.GetLiveCount(), 0);
  }
}

// Checks both sides of the limit. A rectangle of nx by ny cells has 2 * nx * ny triangles: 200 by
// 100 gives exactly 40000 and must stay as it is, while 201 by 100 gives 40200 and must be
// decimated.
TEST(QVRTqmConvertMeshTest, DecimatesAPolygonAboveFortyThousandTrianglesOnACopy) {
  struct Case {
    int nx, ny;
    bool decimated;
  };
  for (const Case c : {Case{200, 100, false}, Case{201, 100, true}}) {
    SCOPED_TRACE(c.nx);
    QVRGeoFactory factory;
    QVRTestDebugCapture capture;
    // The width 2 * nx / ny keeps the cells square in both cases: 4.0 / 200 and 4.02 / 201 are
    // both 0.02, the same as the height 2.0 / 100. The two cases thus differ in triangle count and
    // not in triangle shape.
    QVRFyrPolygon* polygon =
        QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(c.nx, c.ny, 2.0 * c.nx / c.ny, 2.0));
    const int triangles = polygon->GetNbTriangles(false);
    std::vector<QVRFyrPolygon*> left;
    {
      QVRTqmConvertMesh conversion(&factory, polygon);
      SetFlows(conversion, 12);
      EXPECT_EQ(conversion.Run(), 0) << capture.Text();
      ASSERT_NE(conversion.GetInputPolygon(), nullptr);
      EXPECT_LE(conversion.GetInputPolygon()->GetNbTriangles(false), 40000);
      // The debug text tells whether the decimation step ran, which the triangle count alone would
      // not prove for the case that starts at the limit.
      EXPECT_EQ(capture.Contains(" Qhn : On decime "), c.decimated);
      // The decimated copy keeps every border vertex, and the base mesh follows the border.
      EXPECT_EQ(QVRMeshValidity(conversion.GetInputPolygon()).GetNbBorderLoops(), 1);
      // The outline has 2 * (nx + ny) cell sides, 600 in the first case and 602 in the second.
      // Losing one border vertex in the decimation would merge two segments and lower the count.
      EXPECT_EQ(BorderSegments(factory, conversion.GetInputPolygon()).size(), 2u * (c.nx + c.ny));
      QVRDylMesh* mesh = conversion.GetBaseMesh();
      ASSERT_NE(mesh, nullptr);
      const QVRMeshValidity report(mesh);
      EXPECT_TRUE(report.IsValid()) << report.Summary();
      // Measured against the caller's polygon again, so errors of the decimated copy and of the
      // base mesh are caught together.
      const auto segments = BorderSegments(factory, polygon);
      double farthest = 0.0;
      for (const QVRMathPoint& p : BorderVertices(mesh)) farthest = std::max(farthest, DistanceToSegments(p, segments));
      EXPECT_LT(farthest, 0.01 * polygon->GetBoundingBox().GetDiagonal());
      mesh->Release();
      left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
    }
    for (QVRFyrPolygon* p : left)
      if (p) factory.Remove(p);
    EXPECT_EQ(polygon->GetNbTriangles(false), triangles);
    factory.Remove(polygon);
  }
}

TEST(QVRTqmConvertMeshTest, GettersHandOutReferencesAndTheCharacteristic) {
  QVRGeoFactory factory;
  QVRTestDebugCapture quiet;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Cylinder(24, 12, 1.0, 2.0));
  std::vector<QVRFyrPolygon*> left;
  {
    QVRTqmConvertMesh conversion(&factory, polygon);
    SetFlows(conversion, 7);
    EXPECT_EQ(conversion.GetBaseMesh(), nullptr);
    // The starting values -1, -1 and 9 differ from the expected zeros, so the getter must write
    // all three outputs even before Run.
    double area = -1.0;
    int holes = -1;
    unsigned char repaired = 9;
    conversion.GetCharacteristic(area, holes, repaired);
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(repaired, 0);
    // The mapping operator is requested before Run, and the getter is then expected to return it
    // afterwards.
    conversion.SetComputeP2QMappingOperator();
    ASSERT_EQ(conversion.Run(), 0);
    QVRDylMesh* first = conversion.GetBaseMesh();
    ASSERT_NE(first, nullptr);
    // AddRef returns the new count, so subtracting 1 gives the count before this probe, and the
    // Release that follows undoes the probe.
    const int held = first->AddRef() - 1;
    first->Release();
    QVRDylMesh* second = conversion.GetBaseMesh();
    ASSERT_EQ(first, second);
    // Each call hands out one more reference.
    EXPECT_EQ(second->AddRef() - 1, held + 1);
    // Three releases balance three references: the probe just above, the second GetBaseMesh and
    // the first GetBaseMesh.
    second->Release();
    second->Release();
    first->Release();
    QVRKyvSubdivisionMappingOperator* mapping = conversion.GetP2QSubdivisionMappingOperator();
    EXPECT_NE(mapping, nullptr);
    if (mapping) mapping->Release();
    conversion.GetCharacteristic(area, holes, repaired);
    // The side of a cylinder of radius 1 and height 2 measures 4 * pi, about 12.57. The facets lie
    // inside the round surface and give slightly less, which the 5 percent margin of about 0.63
    // absorbs.
    EXPECT_NEAR(area, 2.0 * kPi * 2.0, 0.05 * 4.0 * kPi);
    EXPECT_EQ(holes, 2);
    QVRRawColldouble* points = nullptr;
    int* types = nullptr;
    // Both borders of the tube count as holes in the characteristic, yet none is left to trim, so
    // the call returns 0 and the two arrays stay null.
    EXPECT_EQ(conversion.GetHolesToTrim(points, types), 0);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(types, nullptr);
    left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
  }
  for (QVRFyrPolygon* p : left) factory.Remove(p);
  factory.Remove(polygon);
}

// Runs the same square with a hole at the origin and again shifted by 500 in x and y. Once the
// shift is taken off, the trimmed loops must agree, so the result may not depend on where the part
// lies.
TEST(QVRTqmConvertMeshTest, HolesToTrimOfASpanningBorderLieOnTheHoleWherever) {
  std::vector<std::vector<QVRMathPoint>> found;
  for (double offset : {0.0, 500.0}) {
    SCOPED_TRACE(offset);
    QVRGeoFactory factory;
    QVRTestDebugCapture quiet;
    QVRTestMesh mesh = QVRTestSurfaces::Placed(QVRTestSurfaces::SquareWithHole(24, 10, 4), [&](double x, double y) {
      return QVRMathPoint(x + offset, y + offset, 0.0);
    });
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
    std::vector<QVRFyrPolygon*> left;
    {
      QVRTqmConvertMesh conversion(&factory, polygon);
      SetFlows(conversion, 7);
      ASSERT_EQ(conversion.Run(), 0) << quiet.Text();
      QVRRawColldouble* points = nullptr;
      int* types = nullptr;
      ASSERT_EQ(conversion.GetHolesToTrim(points, types), 1);
      ASSERT_NE(points, nullptr);
      ASSERT_NE(types, nullptr);
      std::vector<QVRMathPoint> loop;
      // The coordinates are stored flat as x, y, z from index 1. With a size of 6 the loop reads
      // at k = 1 and k = 4 and then stops, and an incomplete triple at the end would be skipped.
      for (int k = 1; k + 2 <= points[0].Size(); k += 3)
        loop.emplace_back(points[0][k] - offset, points[0][k + 1] - offset, points[0][k + 2]);
      // About 49 points, each on the square hole [10, 14]^2.
      EXPECT_GE(loop.size(), 45u);
      for (const QVRMathPoint& p : loop) {
        // The smallest signed distance to the four sides is 0 on the outline, positive inside and
        // negative outside: (10, 12) gives 0, (12, 12) gives 2 and (9, 12) gives -1. Points
        // strayed to either side therefore fail.
        const double inside = std::min({p[0] - 10.0, 14.0 - p[0], p[1] - 10.0, 14.0 - p[1]});
        EXPECT_NEAR(inside, 0.0, 1e-6);
      }
      found.push_back(loop);
      left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
    }
    for (QVRFyrPolygon* p : left) factory.Remove(p);
    factory.Remove(polygon);
  }
  // Both entries exist here, because a failed ASSERT inside the loop ends the test. The sizes must
  // match before the points are compared index by index, which also requires the same start point
  // and direction.
  ASSERT_EQ(found[0].size(), found[1].size());
  for (size_t k = 0; k < found[0].size(); ++k) EXPECT_LT(found[0][k].DistanceTo(found[1][k]), 1e-6);
}

// Fins on non-manifold edges, their apexes the first points: the clean-up removes them and
// compacts the working copy, the small hole is filled and the outer border stays open.
TEST(QVRTqmConvertMeshTest, KeepsTheOuterBorderOpenThroughTheCleanUpOfNonManifoldEdges) {
  // Unit cells on a 20 by 20 square. The cut takes out the four cells between 12 and 14, an area
  // of 4, well away from the fins and from the outer border.
  QVRTestMesh grid = Without(QVRTestSurfaces::Rectangle(20, 20, 20.0, 20.0), [](const QVRMathPoint& c) {
    return c[0] > 12.0 && c[0] < 14.0 && c[1] > 12.0 && c[1] < 14.0;
  });
  constexpr int kFins = 25;
  QVRTestMesh mesh;
  // Apex f + 1 sits at height 3 above the centre of its cell. As the apexes hold the numbers 1 to
  // 25, removing them shifts the number of each grid point, so numbers kept from before the
  // clean-up would point at wrong vertices.
  for (int f = 0; f < kFins; ++f) mesh.points.push_back(QVRMathPoint(2.5 + f % 5, 2.5 + f / 5, 3.0));
  mesh.points.insert(mesh.points.end(), grid.points.begin(), grid.points.end());
  for (const auto& t : grid.triangles) mesh.triangles.push_back({t[0] + kFins, t[1] + kFins, t[2] + kFins});
  // The diagonals of cells (2, 2) to (6, 6) get a third triangle each.
  for (int f = 0; f < kFins; ++f) {
    // A row has 21 points, so grid point (i, j) has number j * 21 + i + 1 before the shift by
    // kFins. For f = 0, i and j are 2, and the fin joins points 70 and 92, the ends of the cell's
    // diagonal, to apex 1.
    const int i = 2 + f % 5, j = 2 + f / 5;
    mesh.triangles.push_back({j * 21 + i + 1 + kFins, (j + 1) * 21 + i + 2 + kFins, f + 1});
  }

  QVRGeoFactory factory;
  QVRTestDebugCapture capture;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  std::vector<QVRFyrPolygon*> left;
  {
    QVRTqmConvertMesh conversion(&factory, polygon);
    SetFlows(conversion, 7);
    ASSERT_EQ(conversion.Run(), 0) << capture.Text();
    EXPECT_TRUE(capture.Contains(" Qhn: GetNonManifoldEdges "));
    double area = 0.0;
    int holes = 0;
    unsigned char repaired = 0;
    conversion.GetCharacteristic(area, holes, repaired);
    // One border is left, the outer one: the small hole was filled and the outer one was not.
    EXPECT_EQ(holes, 1);
    EXPECT_EQ(repaired, 1);
    // The full square of 400 comes back only if the fins no longer count and the hole of area 4
    // has been filled flat.
    EXPECT_NEAR(area, 400.0, 1e-6);
    left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
  }
  for (QVRFyrPolygon* p : left) factory.Remove(p);
  factory.Remove(polygon);
}

}  // namespace

namespace {

struct OpenCase {
  const char* name;
  OpenMeshes::Mesh mesh;
};

std::vector<OpenCase> OpenMeshCases() {
  return {{"cup", OpenMeshes::Cup(0.5)},
          {"disc with holes", OpenMeshes::DiscWithHoles(0.5)},
          {"twisted strip", OpenMeshes::TwistedStrip(0.5)},
          {"face", OpenMeshes::Face(0.5)},
          {"part with holes", OpenMeshes::PartWithHoles(0.5)},
          {"noisy patch with three holes", OpenMeshes::NoisyPatch(0.5, 3, 5u)},
          {"terrain", OpenMeshes::Terrain(0.5)}};
}

}  // namespace

TEST(QVRTqmConvertMeshTest, BaseMeshesOfOpenMeshesPassTheValidityReport) {
  // Seven meshes with three flow counts each give 21 conversions, and each has its own factory so
  // that no objects carry over.
  for (const OpenCase& c : OpenMeshCases())
    for (int flows : {10, 18, 32}) {
      SCOPED_TRACE(std::string(c.name) + ", flows " + std::to_string(flows));
      QVRGeoFactory factory;
      QVRTestDebugCapture quiet;
      QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, c.mesh);
      std::vector<QVRFyrPolygon*> left;
      {
        QVRTqmConvertMesh conversion(&factory, polygon);
        SetFlows(conversion, flows);
        const int rc = conversion.Run();
        // A refusal is accepted here. What must hold is that a mesh is returned exactly when Run
        // gives 0, and that a returned mesh is valid and in one piece.
        QVRDylMesh* mesh = rc == 0 ? conversion.GetBaseMesh() : nullptr;
        EXPECT_EQ(rc == 0, mesh != nullptr);
        if (mesh) {
          const QVRMeshValidity report(mesh);
          EXPECT_TRUE(report.IsValid()) << report.Summary();
          EXPECT_EQ(report.GetNbComponents(), 1) << report.Summary();
          mesh->Release();
        }
        left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
      }
      for (QVRFyrPolygon* p : left)
        if (p) factory.Remove(p);
      factory.Remove(polygon);
    }
}

namespace {

/// The points of border loop `k` (1-based) of the polygon.
std::vector<QVRMathPoint> LoopPoints(QVRGeoFactory& factory, QVRFyrPolygon* polygon, int k) {
  // Empty when the polygon has no borders or k is beyond the last loop, which callers must check
  // before measuring distances.
  std::vector<QVRMathPoint> points;
  polygon->BeginSession();
  // The set of borders is a new object in the factory, which this function must remove again.
  // GetBorders is called between BeginSession and EndSession.
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  const QVRFyrScan* scan = borders && k <= borders->GetNbScans() ? borders->GetScan(k) : nullptr;
  for (int p = 1; scan && p <= scan->GetNbPoints(); ++p) {
    QVRMathPoint q;
    // A scan refers to points, and coordinates are read by vertex, so the point number is first
    // turned into its vertex.
    polygon->GetVertexCoordinates(polygon->GetVertexOfPoint(scan->GetPointNumber(p)), q);
    points.push_back(q);
  }
  if (borders) factory.Remove(borders);
  return points;
}

double DistanceToPoints(const QVRMathPoint& p, const std::vector<QVRMathPoint>& points) {
  // With no points the result stays infinite, so a check against an upper limit fails instead of
  // passing by accident.
  double best = std::numeric_limits<double>::infinity();
  for (const QVRMathPoint& q : points) best = std::min(best, p.DistanceTo(q));
  return best;
}

}  // namespace

// Between two borders the first takes the value -1 and the second +1: every gradient flow starts on
// the first border and ends on the second, and the layout has as many faces as its flows make.
TEST(QVRTqmConvertMeshTest, GradientFlowsOfTwoBordersRunFromTheFirstToTheSecond) {
  // Each case holds a function that makes its polygon, because one is generated and the other is
  // read from a file. Both need the factory, which is created inside the loop.
  const struct {
    const char* name;
    std::function<QVRFyrPolygon*(QVRGeoFactory&)> make;
  } cases[] = {{"tube", [](QVRGeoFactory& f) { return QVRTestMeshes::ToPolygon(f, QVRTestSurfaces::Cylinder(48, 24, 1.0, 2.0)); }},
               {"bent tube", [](QVRGeoFactory& f) {
                  std::string error;
                  return QVRObjPolygonIO::Read(&f, std::string(QVRTQM_EXAMPLES_DIR) + "/bent_tube.obj", error);
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTestDebugCapture quiet;
    QVRFyrPolygon* polygon = c.make(factory);
    ASSERT_NE(polygon, nullptr);
    std::vector<QVRFyrPolygon*> left;
    {
      QVRTqmConvertMesh conversion(&factory, polygon);
      SetFlows(conversion, 9);
      ASSERT_EQ(conversion.Run(), 0) << quiet.Text();
      QVRFyrPolygon* converted = conversion.GetExtrapolatePolygon();
      ASSERT_NE(converted, nullptr);
      // The loop numbers come from the polygon the conversion worked on, not from the input, so
      // first and second mean the order in which that polygon lists its borders.
      const std::vector<QVRMathPoint> first = LoopPoints(factory, converted, 1), second = LoopPoints(factory, converted, 2);
      ASSERT_FALSE(first.empty());
      ASSERT_FALSE(second.empty());
      const double diagonal = polygon->GetBoundingBox().GetDiagonal();
      int count = 0, *sizes = nullptr;
      QVRMathPoint*** flows = nullptr;
      conversion.GetGradientFlow(count, sizes, flows);
      ASSERT_GT(count, 2);
      for (int f = 0; f < count; ++f) {
        ASSERT_GE(sizes[f], 2);
        // A flow is an array of pointers to points, counted from 0. The ends are matched to
        // separate loops, so a flow that runs backwards fails even though it lies on the right
        // curve.
        const QVRMathPoint& start = *flows[f][0];
        const QVRMathPoint& end = *flows[f][sizes[f] - 1];
        EXPECT_LT(DistanceToPoints(start, first), 0.02 * diagonal) << "flow " << f;
        EXPECT_LT(DistanceToPoints(end, second), 0.02 * diagonal) << "flow " << f;
      }
      QVRDylMesh* mesh = conversion.GetBaseMesh();
      ASSERT_NE(mesh, nullptr);
      const QVRMeshValidity report(mesh);
      EXPECT_TRUE(report.IsValid()) << report.Summary();
      EXPECT_EQ(report.GetNbBorderLoops(), 2);
      mesh->Release();
      left = {converted, conversion.GetInputPolygon()};
    }
    for (QVRFyrPolygon* p : left)
      if (p) factory.Remove(p);
    factory.Remove(polygon);
  }
}

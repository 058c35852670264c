#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshChecker.h"
#include "QVRPolyMeshOpenOrCloseChecker.h"
#include "QVRTolerance.h"

namespace {

using Services = QVRTqmBaseMeshServices;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The octahedron on the unit axis points, outwards; point 5 is +z.
QVRTestMesh Octahedron() {
  return {"octahedron",
          {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
          {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}, {2, 1, 6}, {3, 2, 6}, {4, 3, 6}, {1, 4, 6}}};
}

// A closed tube of `sides` sides capped by two fans; point 1 is the top apex.
QVRTestMesh CappedTube(int sides) {
  QVRTestMesh m{"capped tube", {{0, 0, 1}, {0, 0, -1}}, {}};
  for (int level = 0; level < 2; ++level)
    for (int k = 0; k < sides; ++k) {
      const double a = 2.0 * M_PI * k / sides;
      m.points.emplace_back(std::cos(a), std::sin(a), level == 0 ? 0.5 : -0.5);
    }
  auto top = [&](int k) { return 3 + k % sides; };
  auto bottom = [&](int k) { return 3 + sides + k % sides; };
  for (int k = 0; k < sides; ++k) {
    m.triangles.push_back({1, top(k), top(k + 1)});
    m.triangles.push_back({2, bottom(k + 1), bottom(k)});
    m.triangles.push_back({top(k), bottom(k), bottom(k + 1)});
    m.triangles.push_back({top(k), bottom(k + 1), top(k + 1)});
  }
  return m;
}

// Whether every edge has two triangles running it in opposite directions.
bool ClosedAndConsistentlyOriented(QVRIPolyMesh* mesh) {
  std::map<std::pair<int, int>, int> directed;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (mesh->GetTriangle(t, v))
      for (int k = 0; k < 3; ++k) ++directed[{v[k], v[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : directed)
    if (count != 1 || directed.count({edge.second, edge.first}) == 0) return false;
  return !directed.empty();
}

int NbHoles(QVRIPolyMesh* mesh) {
  QVRPolyGetHolesOper holes(mesh);
  return holes.Run();
}

bool IsFinite(QVRIPolyMesh* mesh) {
  for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (mesh->GetVertexPosition(v, p) && !p.IsFinite()) return false;
  }
  return true;
}

struct Defects {
  int bars = 0, nonManifoldVertices = 0, unreferenced = 0, degenerate = 0, bad = 0, duplicate = 0;
  int Total() const { return bars + nonManifoldVertices + unreferenced + degenerate + bad + duplicate; }
};

Defects DefectsOf(QVRIPolyMesh* mesh) {
  QVRPolyMeshChecker checker(mesh);
  EXPECT_EQ(checker.Run(), 0);
  return {checker.GetNbNonManifoldBars(),    checker.GetNbNonManifoldVertices(), checker.GetNbUnreferencedVertices(),
          checker.GetNbDegenerateTriangles(), checker.GetNbBadTriangles(),        checker.GetNbDuplicateTriangles()};
}

int NbDefects(QVRIPolyMesh* mesh) { return DefectsOf(mesh).Total(); }

// Grid(2) with its corner point 1 shared by a bow-tie triangle, and the loose point 2 numbered
// below the grid's other points.
QVRTestMesh BowTieBeforeALoosePoint() {
  QVRTestMesh m{"bow-tie before a loose point",
                {{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0},
                 {2, 2, 0}, {-1, -1, 0}, {-0.5, -1, 0}},
                {{1, 3, 6}, {1, 6, 5}, {3, 4, 7}, {3, 7, 6}, {5, 6, 9}, {5, 9, 8}, {6, 7, 10}, {6, 10, 9}, {1, 11, 12}}};
  return m;
}

// Grid(2) with a triangle standing through square (0, 0): it meets z = 0 along the segment from
// (0.7, 0.3) to (0.5, 0.6), across the square's diagonal.
QVRTestMesh GridPiercedByATriangle() {
  QVRTestMesh m = QVRTestMeshes::Grid(2);
  m.name = "pierced grid";
  m.points.emplace_back(0.7, 0.3, -1);
  m.points.emplace_back(0.7, 0.3, 1);
  m.points.emplace_back(0.3, 0.9, 1);
  m.triangles.push_back({10, 12, 11});
  return m;
}

QVRTestMesh Scaled(QVRTestMesh m, double factor) {
  for (QVRMathPoint& p : m.points) p = QVRMathPoint(p.x() * factor, p.y() * factor, p.z() * factor);
  return m;
}

TEST(QVRTqmBaseMeshServicesCleaningTest, BadInputChangesNothingAndIsReported) {
  QVRGeoFactory factory;
  QVRTestDebugCapture capture;
  QVRIPolyMesh* noMesh = nullptr;
  Services::CheckAndCleanInputs_Tqm(noMesh, nullptr, 1, 1);
  EXPECT_EQ(noMesh, nullptr);
  QVRFyrPolygon* noPolygon = nullptr;
  Services::CheckAndCleanInputs_Tqm(&factory, noPolygon, 1, 1);
  EXPECT_EQ(noPolygon, nullptr);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
  QVRFyrPolygon* kept = polygon;
  Services::CheckAndCleanInputs_Tqm(nullptr, polygon, 1, 1);
  EXPECT_EQ(polygon, kept);

  int pairs = -1;
  QVRRawCollint triangles;
  triangles.Append(7);
  EXPECT_EQ(Services::CheckIntersectionOnFyrMesh(noMesh, pairs, triangles, 1, nullptr), 1);
  EXPECT_EQ(pairs, 0);
  EXPECT_TRUE(triangles.IsEmpty());
  EXPECT_EQ(Services::CheckIntersectionOnFyrMesh(nullptr, polygon, pairs, triangles, 1, nullptr), 1);
  EXPECT_EQ(Services::CheckIntersectionOnFyrMesh(&factory, noPolygon, pairs, triangles, 1, nullptr), 1);

  QVRRawCollint removed;
  Services::CheckNonManifoldVertices(nullptr, removed, nullptr);
  EXPECT_TRUE(removed.IsEmpty());
  Services::clean_small_open_area(nullptr);
  EXPECT_EQ(polygon->GetNbTriangles(false), 8);
  EXPECT_TRUE(capture.Contains("CheckAndCleanInputs_Tqm"));
  EXPECT_TRUE(capture.Contains("CheckIntersectionOnFyrMesh"));
  factory.Remove(polygon);
}

TEST(QVRTqmBaseMeshServicesCleaningTest, AMeshOfOneTriangleIsLeftAsItIs) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  QVRIPolyMesh* given = mesh;
  Services::CheckAndCleanInputs_Tqm(mesh, nullptr, 1, 1);
  EXPECT_EQ(mesh, given);
  EXPECT_EQ(mesh->GetNbTriangles(), 1);
  mesh->Release();
}

TEST(QVRTqmBaseMeshServicesCleaningTest, CleaningHandsOutACopyWithoutDefects) {
  // Grid(3) with a duplicate of a middle triangle (its three edges become non-manifold), a loose
  // point and a triangle on a NaN point. Removing the two first triangles of each non-manifold
  // edge leaves bow-tie vertices, which only the intersection pass (its non-manifold clean-up)
  // removes.
  QVRTestMesh m = QVRTestMeshes::Grid(3);
  m.triangles.push_back(m.triangles[8]);
  m.points.emplace_back(9, 9, 9);
  m.points.emplace_back(kNaN, 0, 0);
  m.triangles.push_back({18, 4, 8});
  for (unsigned char checkIntersections : {0, 1}) {
    SCOPED_TRACE(checkIntersections ? "with the intersection pass" : "without the intersection pass");
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
    QVRIPolyMesh* given = mesh;
    given->AddRef();
    QVRTestDebugCapture capture;
    Services::CheckAndCleanInputs_Tqm(mesh, nullptr, 0, checkIntersections);
    ASSERT_NE(mesh, given);
    EXPECT_EQ(given->Release(), 0) << "the caller's reference of the old mesh is released";
    const Defects left = DefectsOf(mesh);
    EXPECT_EQ(left.Total() - left.nonManifoldVertices, 0);
    if (checkIntersections) {
      EXPECT_EQ(left.nonManifoldVertices, 0);
    }
    EXPECT_TRUE(IsFinite(mesh));
    EXPECT_GT(mesh->GetNbTriangles(), 0);
    // Counts printed whatever the switch.
    EXPECT_TRUE(capture.Contains("        NbNonManifoldVertices = "));
    EXPECT_TRUE(capture.Contains("        NbUnreferencedVertices = 1"));
    mesh->Release();
  }
}

TEST(QVRTqmBaseMeshServicesCleaningTest, HolesBornOfTheCleaningAreFilled) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    int nanPoint;  // its triangles are removed by the cleaning
    double length; // of the tolerance, 0 for the default one
    int holesAfter;
  };
  const Case cases[] = {
      // Closed on entry: the hole round the NaN apex is filled by the platform's filler.
      {"closed, small hole", Octahedron(), 5, 0.0, 0},
      // Closed on entry, a hole too large for the platform's filler: filled by a fan.
      {"closed, large hole", CappedTube(401), 1, 0.0, 0},
      // Open on entry: the hole round the middle point is new and filled, the border stays.
      {"open, new hole", QVRTestMeshes::Grid(4), 13, 0.0, 1},
      // Open on entry, with a tolerance whose length (2) exceeds the distance (1) of the new
      // hole's points to the border: taken as near the entry's hole, it stays open.
      {"open, hole near the border", QVRTestMeshes::Grid(4), 13, 2.0, 2},
      // A distance (0.05) above the length (0.04) is not near, though its square is below it.
      {"open, hole one length away", Scaled(QVRTestMeshes::Grid(4), 0.05), 13, 0.04, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestMesh m = c.mesh;
    m.points[c.nanPoint - 1] = QVRMathPoint(kNaN, 0, 0);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
    QVRTolerance tolerance(1e-3, c.length);
    Services::CheckAndCleanInputs_Tqm(mesh, c.length > 0.0 ? &tolerance : nullptr, 1, 0);
    EXPECT_TRUE(IsFinite(mesh));
    EXPECT_EQ(NbHoles(mesh), c.holesAfter);
    EXPECT_EQ(NbDefects(mesh), 0);
    EXPECT_EQ(ClosedAndConsistentlyOriented(mesh), c.holesAfter == 0);
    mesh->Release();
  }
}

TEST(QVRTqmBaseMeshServicesCleaningTest, IntersectionsAreListedOnceAndRemovedOnRequest) {
  for (unsigned char remove : {0, 1}) {
    SCOPED_TRACE(remove ? "remove" : "report");
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(GridPiercedByATriangle());
    int pairs = 0;
    QVRRawCollint triangles;
    ASSERT_EQ(Services::CheckIntersectionOnFyrMesh(mesh, pairs, triangles, remove, nullptr), 0);
    // The standing triangle 9 crosses the grid's triangles 1 and 2 of square (0, 0).
    EXPECT_EQ(pairs, 2);
    EXPECT_EQ(triangles.Vector(), (std::vector<int>{1, 9, 2}));
    EXPECT_EQ(mesh->GetNbTriangles(), remove ? 6 : 9);
    ASSERT_EQ(Services::CheckIntersectionOnFyrMesh(mesh, pairs, triangles, 0, nullptr), 0);
    EXPECT_EQ(pairs, remove ? 0 : 2);
    mesh->Release();
  }
}

TEST(QVRTqmBaseMeshServicesCleaningTest, AReportLeavesEveryPositionBitForBit) {
  // Positions off any power-of-two grid, so that snapping would move them.
  QVRTestMesh m = GridPiercedByATriangle();
  for (QVRMathPoint& p : m.points) p = QVRMathPoint(p.x() / 3.0 + 0.1, p.y() / 7.0 - 0.3, p.z() / 11.0 + 1e-3);
  auto positions = [](QVRIPolyMesh* mesh) {
    std::vector<std::array<double, 3>> out;
    for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
      QVRMathPoint p;
      if (mesh->GetVertexPosition(v, p)) out.push_back({p.x(), p.y(), p.z()});
    }
    return out;
  };
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
  const auto before = positions(mesh);
  int pairs = 0;
  QVRRawCollint triangles;
  ASSERT_EQ(Services::CheckIntersectionOnFyrMesh(mesh, pairs, triangles, 0, nullptr), 0);
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(positions(mesh), before);
  mesh->Release();

  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, m);
  ASSERT_EQ(Services::CheckIntersectionOnFyrMesh(&factory, polygon, pairs, triangles, 0, nullptr), 0);
  EXPECT_EQ(pairs, 2);
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    ASSERT_TRUE(polygon->GetVertexCoordinates(v, p));
    EXPECT_EQ((std::array<double, 3>{p.x(), p.y(), p.z()}), before[v - 1]) << "vertex " << v;
  }
  factory.Remove(polygon);
}

TEST(QVRTqmBaseMeshServicesCleaningTest, PolygonIntersectionsKeepTheCallersSession) {
  QVRGeoFactory factory;
  for (bool openBefore : {false, true}) {
    SCOPED_TRACE(openBefore ? "session open" : "no session");
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, GridPiercedByATriangle());
    if (openBefore) polygon->BeginSession();
    int pairs = 0;
    QVRRawCollint triangles;
    EXPECT_EQ(Services::CheckIntersectionOnFyrMesh(&factory, polygon, pairs, triangles, 1, &factory), 0);
    EXPECT_EQ(pairs, 2);
    EXPECT_EQ(polygon->GetNbTriangles(false), 6);
    EXPECT_EQ(polygon->IsInSession(), openBefore);
    if (openBefore) polygon->EndSession();
    factory.Remove(polygon);
  }
}

TEST(QVRTqmBaseMeshServicesCleaningTest, NonManifoldVerticesLoseTheirTrianglesOnly) {
  // Point 1 is a bow-tie vertex; the loose point 2 is numbered below the grid's points, so that
  // after the first sweep's compaction its old number is a grid point's.
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(BowTieBeforeALoosePoint());
  QVRRawCollint removed;
  removed.Append(99);
  Services::CheckNonManifoldVertices(mesh, removed, nullptr);
  EXPECT_EQ(removed.Vector(), (std::vector<int>{99, 1, 2, 9}));
  EXPECT_EQ(mesh->GetNbTriangles(), 6);
  QVRPolyMeshChecker checker(mesh);
  ASSERT_EQ(checker.Run(), 0);
  EXPECT_EQ(checker.GetNbNonManifoldVertices(), 0);
  mesh->Release();
}

TEST(QVRTqmBaseMeshServicesCleaningTest, OpenZonesAreRemovedWhateverTheirSize) {
  QVRGeoFactory factory;
  // A closed tetrahedron beside an open triangle: only the triangle goes.
  QVRTestMesh both = QVRTestMeshes::Tetrahedron();
  const int offset = static_cast<int>(both.points.size());
  for (const QVRMathPoint& p : QVRTestMeshes::Triangle().points) both.points.push_back(p + QVRMathVector(5, 0, 0));
  both.triangles.push_back({offset + 1, offset + 2, offset + 3});
  struct Case {
    QVRTestMesh mesh;
    int trianglesLeft;
  };
  const Case cases[] = {{QVRTestMeshes::Grid(5), 0}, {both, 4}, {QVRTestMeshes::Tetrahedron(), 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    Services::clean_small_open_area(polygon);
    EXPECT_EQ(polygon->GetNbTriangles(false), c.trianglesLeft);
    EXPECT_EQ(polygon->GetNbTriangles(true), c.trianglesLeft) << "compacted";
    EXPECT_FALSE(polygon->IsInSession());
    factory.Remove(polygon);
  }
}

TEST(QVRTqmBaseMeshServicesCleaningTest, APolygonIsReplacedByItsCleanedCopy) {
  QVRGeoFactory factory;
  QVRTestMesh m = Octahedron();
  m.points[4] = QVRMathPoint(kNaN, 0, 0);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, m);
  QVRFyrPolygon* old = polygon;
  const int live = factory.GetLiveCount();
  Services::CheckAndCleanInputs_Tqm(&factory, polygon, 1, 1);
  ASSERT_NE(polygon, nullptr);
  EXPECT_NE(polygon, old);
  EXPECT_FALSE(factory.Owns(old));
  EXPECT_TRUE(factory.Owns(polygon));
  EXPECT_EQ(factory.GetLiveCount(), live);
  EXPECT_TRUE(polygon->IsClosed213());
  QVRIPolyMesh* view = nullptr;
  ASSERT_TRUE(polygon->GetPolyMesh(view, 0));
  EXPECT_TRUE(QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(view));
  EXPECT_TRUE(IsFinite(view));
  view->Release();
  factory.Remove(polygon);
}

}  // namespace

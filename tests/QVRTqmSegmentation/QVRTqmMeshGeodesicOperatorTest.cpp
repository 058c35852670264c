/*
 * Runs the shortest path search along mesh edges, and the geodesic straightened from it, on small
 * meshes whose answers can be worked out by hand. A test sets a start and an end vertex, calls
 * Run, then reads the path, its length or the scan built from it. One operator may be run several
 * times: the search is continued for a new end, started again for a new start, and refused once a
 * run has failed. The last tests cover what the operator holds on to: the evaluator's reference
 * and the polygon's session.
 */
#include "QVRTqmMeshGeodesicOperator.h"

#include "QVRTqmMGOEdgeEvaluator.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Gives the mesh back through Release instead of delete, so a test that stops at an ASSERT still
// drops its reference.
struct MeshRelease {
  void operator()(QVRIPolyMesh* mesh) const { mesh->Release(); }
};
using MeshHolder = std::unique_ptr<QVRIPolyMesh, MeshRelease>;

// Point number of (i, j) on an nx-wide rectangle grid.
int GridPoint(int nx, int i, int j) { return j * (nx + 1) + i + 1; }

// Returns a copy, so the vector stays as it was when the operator is run again. The null argument
// means that the length is not wanted.
std::vector<int> PathOf(QVRTqmMeshGeodesicOperator& op) { return op.GetShortestPath(nullptr).Vector(); }

// Counts its evaluations and its destruction.
class CountingEvaluator : public QVRTqmMGOEdgeEvaluator {
public:
  // The flag is held by reference and written by the destructor, so the caller's variable must
  // outlive the evaluator.
  CountingEvaluator(QVRIPolyMesh* mesh, bool& deleted) : m_mesh(mesh), m_deleted(deleted) {}
  // Twice the real distance: a result based on plain edge lengths would come out at half the
  // expected value, which tells the two apart.
  double Evaluate(int a, int b) override {
    QVRMathPoint pa, pb;
    m_mesh->GetVertexPosition(a, pa);
    m_mesh->GetVertexPosition(b, pb);
    return 2.0 * pa.DistanceTo(pb);
  }

protected:
  // Being protected, it cannot be reached by a delete in the test; the object goes away through
  // Release, and the flag shows when that happens.
  ~CountingEvaluator() override { m_deleted = true; }

private:
  QVRIPolyMesh* m_mesh;
  bool& m_deleted;
};

// The grid has unit squares cut by diagonals from (i, j) to (i + 1, j + 1). Going from (0, 0) to
// (6, 4) therefore takes 4 diagonals and 2 sides, 4 x 1.41421 + 2 = 7.65685.
TEST(QVRTqmMeshGeodesicOperatorTest, ShortestPathsOnAGridFollowTheEdges) {
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(6, 4, 6.0, 4.0)));
  struct Case {
    const char* name;
    int end;
    double length;
  } cases[] = {
      {"along the bottom side", GridPoint(6, 6, 0), 6.0},
      {"along the diagonals", GridPoint(6, 4, 4), 4.0 * std::sqrt(2.0)},
      {"diagonals then sides", GridPoint(6, 6, 4), 4.0 * std::sqrt(2.0) + 2.0},
      {"the start itself", GridPoint(6, 0, 0), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new operator for each case, so that no result can come from the search of the case before.
    QVRTqmMeshGeodesicOperator op(nullptr, mesh.get(), nullptr);
    op.SetStartExtremity(GridPoint(6, 0, 0));
    op.SetEndExtremity(c.end);
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    // No path has a negative length, so a value left unwritten would show up in the comparison
    // below.
    double length = -2.0;
    const QVRRawCollint& path = op.GetShortestPath(&length);
    EXPECT_NEAR(length, c.length, 1e-12);
    EXPECT_DOUBLE_EQ(op.GetShortestPathLength(), length);
    ASSERT_GE(path.Size(), 1);
    // The collection counts from 1: path[1] is the start and path[Size()] the end.
    EXPECT_EQ(path[1], GridPoint(6, 0, 0));
    EXPECT_EQ(path[path.Size()], c.end);
    // Consecutive path vertices are joined by an edge, and the steps add up to the length.
    double sum = 0.0;
    // When the end is the start, the path holds one vertex, the loop does not run and the sum
    // stays 0, as expected.
    for (int k = 1; k < path.Size(); ++k) {
      int t1 = 0, t2 = 0;
      EXPECT_TRUE(mesh->GetTrianglesAroundEdge(path[k], path[k + 1], t1, t2));
      QVRMathPoint a, b;
      mesh->GetVertexPosition(path[k], a);
      mesh->GetVertexPosition(path[k + 1], b);
      sum += a.DistanceTo(b);
    }
    EXPECT_NEAR(sum, c.length, 1e-12);
  }
}

// One operator serves five ends in turn, and a fresh operator gives the reference length for each.
// The list holds a far corner first, then nearer points, the same corner again and the start
// itself, so ends met for the first time and ends already reached both occur.
TEST(QVRTqmMeshGeodesicOperatorTest, LaterEndsOfTheSameStartContinueTheSearch) {
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(5, 5, 5.0, 5.0)));
  const int start = GridPoint(5, 2, 1);
  QVRTqmMeshGeodesicOperator shared(nullptr, mesh.get(), nullptr);
  shared.SetStartExtremity(start);
  for (int end : {GridPoint(5, 5, 5), GridPoint(5, 0, 0), GridPoint(5, 3, 1), GridPoint(5, 5, 5), start}) {
    SCOPED_TRACE(end);
    shared.SetEndExtremity(end);
    ASSERT_EQ(shared.Run(), QVRDylDiag_OK);
    QVRTqmMeshGeodesicOperator fresh(nullptr, mesh.get(), nullptr);
    fresh.SetStartExtremity(start);
    fresh.SetEndExtremity(end);
    ASSERT_EQ(fresh.Run(), QVRDylDiag_OK);
    // Lengths are compared, not whole paths, because shortest paths can tie: from (2, 1) to (5, 5)
    // the 3 diagonals and 1 side can be taken in different orders, all of length 5.24264.
    EXPECT_NEAR(shared.GetShortestPathLength(), fresh.GetShortestPathLength(), 1e-12);
    EXPECT_EQ(PathOf(shared).front(), start);
    EXPECT_EQ(PathOf(shared).back(), end);
  }
}

TEST(QVRTqmMeshGeodesicOperatorTest, AnEndSettledByAnEarlierRunIsRebuiltAtOnce) {
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 4, 4.0, 4.0)));
  QVRTqmMeshGeodesicOperator op(nullptr, mesh.get(), nullptr);
  op.SetVerbose();
  op.SetStartExtremity(GridPoint(4, 0, 0));
  op.SetEndExtremity(GridPoint(4, 4, 4));
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  // The point (1, 0) lies at 1 from the start and (4, 4) at about 5.657, so a search that grows by
  // distance has settled the near point on its way to the far one.
  op.SetEndExtremity(GridPoint(4, 1, 0));
  // The capture begins after the first run, so the message must come from the second.
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  EXPECT_TRUE(capture.Contains("a déjà été calculé"));
  EXPECT_EQ(PathOf(op), (std::vector<int>{GridPoint(4, 0, 0), GridPoint(4, 1, 0)}));
  EXPECT_DOUBLE_EQ(op.GetShortestPathLength(), 1.0);
}

TEST(QVRTqmMeshGeodesicOperatorTest, ANewStartDiscardsTheSearch) {
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 1, 4.0, 1.0)));
  QVRTqmMeshGeodesicOperator op(nullptr, mesh.get(), nullptr);
  op.SetStartExtremity(GridPoint(4, 0, 0));
  op.SetEndExtremity(GridPoint(4, 4, 0));
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  // The end stays at (4, 0). From (3, 0) it is 1 away; a search kept from the old start would
  // still answer 4.
  op.SetStartExtremity(GridPoint(4, 3, 0));
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  EXPECT_DOUBLE_EQ(op.GetShortestPathLength(), 1.0);
  EXPECT_EQ(PathOf(op), (std::vector<int>{GridPoint(4, 3, 0), GridPoint(4, 4, 0)}));
}

TEST(QVRTqmMeshGeodesicOperatorTest, StepsAlongACylinderFollowItsGenerator) {
  const int sectors = 12, rings = 5;
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Cylinder(sectors, rings, 1.0, 3.0)));
  QVRTqmMeshGeodesicOperator op(nullptr, mesh.get(), nullptr);
  // Vertices are numbered ring by ring, 12 to a ring, so ring k begins at 12k + 1. Start 5 and end
  // 65 sit on the same generator, 5 rings apart.
  op.SetStartExtremity(1 + 4);
  op.SetEndExtremity(rings * sectors + 1 + 4);
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  EXPECT_NEAR(op.GetShortestPathLength(), 3.0, 1e-12);
  std::vector<int> expected;
  // Gives 5, 17, 29, 41, 53, 65: five steps of 0.6 that add up to the height 3.
  for (int k = 0; k <= rings; ++k) expected.push_back(k * sectors + 1 + 4);
  EXPECT_EQ(PathOf(op), expected);
}

TEST(QVRTqmMeshGeodesicOperatorTest, StraightenedPathsApproachTheStraightLine) {
  // Developable meshes: a plane and a cylinder, whose unrolled geodesic is a straight segment
  // (the width of a cylinder sector is its chord).
  const double chord = 2.0 * std::sin(QVRPI / 24.0);
  // Lengths are those of the unrolled straight segment. In the plane, 8 by 4 gives the square root
  // of 80, about 8.944, against 9.657 along the edges. On the cylinder, 3 chords of about 0.261
  // and a height of 2 give about 2.148.
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int start;
    int end;
    double length;
  } cases[] = {
      {"plane, knight moves", QVRTestSurfaces::Rectangle(8, 4, 8.0, 4.0), GridPoint(8, 0, 0), GridPoint(8, 8, 4),
       std::sqrt(80.0)},
      {"plane, 7 by 3", QVRTestSurfaces::Rectangle(8, 4, 8.0, 4.0), GridPoint(8, 0, 0), GridPoint(8, 7, 3),
       std::sqrt(58.0)},
      {"plane, 5 by 2 from inside", QVRTestSurfaces::Rectangle(8, 4, 8.0, 4.0), GridPoint(8, 1, 1), GridPoint(8, 6, 3),
       std::sqrt(29.0)},
      {"cylinder, 3 sectors up 2", QVRTestSurfaces::Cylinder(24, 8, 1.0, 2.0), 1, 8 * 24 + 1 + 3,
       std::sqrt(9.0 * chord * chord + 4.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder mesh(QVRTestMeshes::ToPolyMesh(c.mesh));
    // Declared before the two operators and so destroyed after them, since both hold its address.
    QVRGeoFactory factory;
    QVRTqmMeshGeodesicOperator edges(&factory, mesh.get(), nullptr);
    edges.SetStartExtremity(c.start);
    edges.SetEndExtremity(c.end);
    ASSERT_EQ(edges.Run(), QVRDylDiag_OK);
    QVRTqmMeshGeodesicOperator op(&factory, mesh.get(), nullptr);
    // This is what separates the two operators: the first one stays on the edges and its length
    // serves as an upper bound for the second.
    op.SetComputeGeodesic();
    op.SetStartExtremity(c.start);
    op.SetEndExtremity(c.end);
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    double length = 0.0;
    QVRFyrScan* scan = op.GetGeodesic(&length);
    ASSERT_NE(scan, nullptr);
    // Straightening may shorten the edge path but must not lengthen it; the margin absorbs
    // rounding.
    EXPECT_LE(length, edges.GetShortestPathLength() + 1e-12);
    // The polyline comes close to the straight segment without having to equal it, hence a
    // tolerance of 0.5 percent, about 0.045 for the first case.
    EXPECT_NEAR(length, c.length, 0.005 * c.length);
    QVRMathPoint first, last, a, b;
    ASSERT_TRUE(scan->GetPointCoordinates(1, first));
    ASSERT_TRUE(scan->GetPointCoordinates(scan->GetNbPoints(), last));
    mesh->GetVertexPosition(c.start, a);
    mesh->GetVertexPosition(c.end, b);
    // Exact equality is meant: the ends of the scan must carry the coordinates of the mesh
    // vertices, not recomputed ones.
    EXPECT_EQ(first, a);
    EXPECT_EQ(last, b);
    // Every point of the polyline lies on the mesh surface: between the circumscribed cylinder
    // and the inscribed one, or in the plane.
    for (int k = 1; k <= scan->GetNbPoints(); ++k) {
      QVRMathPoint p;
      scan->GetPointCoordinates(k, p);
      const double rho = std::hypot(p.x(), p.y());
      // A flat facet spanning 15 degrees comes nearest to the axis at the middle of its chord, at
      // cos(7.5 degrees), about 0.9914, and touches radius 1 at its vertices. The test on z serves
      // the plane cases.
      EXPECT_TRUE(std::fabs(p.z()) < 1e-12 || (rho <= 1.0 + 1e-12 && rho >= std::cos(QVRPI / 24.0) - 1e-12));
    }
  }
}

TEST(QVRTqmMeshGeodesicOperatorTest, AStepAcrossAnEdgeAddsItsMiddle) {
  // Square 1-2-3-4 split along 1-3: from 2 to 4 the geodesic crosses the diagonal at its middle.
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::TwoTrianglesSharingAnEdge()));
  QVRGeoFactory factory;
  // An empty path means that it is not compared: along the edges, 2-1-4 and 2-3-4 are both 2 long
  // and either may be returned. The geodesic path lists two vertices while its scan has three
  // points, because the crossing point is not a vertex.
  struct Case {
    const char* name;
    bool geodesic;
    std::vector<int> path;
    int scanPoints;
    double length;
  } cases[] = {
      {"edge path", false, {}, 3, 2.0},
      {"geodesic", true, {2, 4}, 3, std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmMeshGeodesicOperator op(&factory, mesh.get(), nullptr);
    if (c.geodesic) {
      op.SetComputeGeodesic();
    }
    // In the edge path case no geodesic is asked for, so the scan read below depends on this call.
    op.SetForceScanCreation();
    op.SetStartExtremity(2);
    op.SetEndExtremity(4);
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    if (!c.path.empty()) {
      EXPECT_EQ(PathOf(op), c.path);
    }
    double length = 0.0;
    QVRFyrScan* scan = op.GetGeodesic(&length);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->GetNbPoints(), c.scanPoints);
    EXPECT_NEAR(length, c.length, 1e-12);
    QVRMathPoint middle;
    scan->GetPointCoordinates(2, middle);
    // Along the edges the second point is vertex 1 or 3, depending on how the tie falls, so its
    // position is compared for the geodesic alone.
    if (c.geodesic) {
      EXPECT_NEAR(middle.DistanceTo(QVRMathPoint(0.5, 0.5, 0.0)), 0.0, 1e-12);
    }
  }
}

TEST(QVRTqmMeshGeodesicOperatorTest, FailuresAreKeptForEveryLaterRun) {
  // Two triangles that share no vertex.
  QVRTestMesh twoParts{"two parts", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{1, 2, 3}, {4, 5, 6}}};
  MeshHolder parts(QVRTestMeshes::ToPolyMesh(twoParts));
  MeshHolder grid(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(2, 2, 2.0, 2.0)));
  QVRGeoFactory factory;
  // The 2 x 2 grid has 9 vertices, which makes 10 the first number out of range. In the last case
  // the search itself succeeds, but its path of one vertex is too short for a scan.
  struct Case {
    const char* name;
    QVRIPolyMesh* mesh;
    int start;
    int end;
    bool forceScan;
    QVRDylDiag expected;
    const char* message;
  } cases[] = {
      {"no mesh", nullptr, 1, 2, false, QVRDylDiag_MissingArgument, "no mesh"},
      {"different components", parts.get(), 1, 5, false, QVRDylDiag_OperationFailed, "ComputeShortestPath"},
      {"negative end", grid.get(), 1, -1, false, QVRDylDiag_CellNotFound, "ComputeShortestPath"},
      {"start unset", grid.get(), -1, 3, false, QVRDylDiag_CellNotFound, "ComputeShortestPath"},
      {"end beyond the vertices", grid.get(), 1, 10, false, QVRDylDiag_CellNotFound, "ComputeShortestPath"},
      {"one-vertex scan", grid.get(), 4, 4, true, QVRDylDiag_CountMismatch, "CreateGeodesicScan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Started before the operator is built, so that messages from the constructor are caught as
    // well as those from Run.
    QVRTestDebugCapture capture;
    QVRTqmMeshGeodesicOperator op(&factory, c.mesh, nullptr);
    if (c.forceScan) {
      op.SetForceScanCreation();
    }
    op.SetStartExtremity(c.start);
    op.SetEndExtremity(c.end);
    EXPECT_EQ(op.Run(), c.expected);
    EXPECT_TRUE(capture.Contains(c.message));
    const double length = op.GetShortestPathLength();
    // From 1 to 1 is a request that needs no search, yet the first diagnostic must come back, the
    // length must not move and no scan may appear.
    op.SetStartExtremity(1);
    op.SetEndExtremity(1);
    EXPECT_EQ(op.Run(), c.expected);
    EXPECT_EQ(op.GetShortestPathLength(), length);
    EXPECT_EQ(op.GetGeodesic(nullptr), nullptr);
  }
}

TEST(QVRTqmMeshGeodesicOperatorTest, MeshWithNumberingGapsIsSearchedByNumber) {
  QVRTestMesh strip = QVRTestSurfaces::Rectangle(3, 1, 3.0, 1.0);
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(strip));
  // A lone vertex numbered after the others, and a dead number below it.
  const int extra = mesh->AddVertex(QVRMathPoint(9, 9, 9));
  // Added after the lone vertex, so it has the highest number; the triangle below is its sole link
  // to the strip.
  const int last = mesh->AddVertex(QVRMathPoint(3, 2, 0));
  mesh->AddTriangle(GridPoint(3, 3, 1), GridPoint(3, 2, 1), last);
  mesh->RemoveTriangle(mesh->AddTriangle(extra, GridPoint(3, 0, 0), GridPoint(3, 1, 0)), 1);
  // With the lone vertex gone, the highest number exceeds the count. Whatever is indexed by vertex
  // number must be sized by the maximum, or this last vertex would fall outside.
  ASSERT_GT(mesh->GetMaxVertexNumber(), mesh->GetNbVertices());
  QVRTqmMeshGeodesicOperator op(nullptr, mesh.get(), nullptr);
  op.SetStartExtremity(GridPoint(3, 0, 0));
  op.SetEndExtremity(last);
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  EXPECT_EQ(PathOf(op).back(), last);
}

TEST(QVRTqmMeshGeodesicOperatorTest, EvaluatorGivesTheStepLengthsAndIsReleased) {
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(2, 1, 2.0, 1.0)));
  bool deleted = false;
  CountingEvaluator* evaluator = new CountingEvaluator(mesh.get(), deleted);
  {
    QVRTqmMeshGeodesicOperator op(nullptr, mesh.get(), evaluator);
    // The test gives up its own reference at once; the evaluator survives because the operator
    // took one when it was built.
    evaluator->Release();
    EXPECT_FALSE(deleted);
    op.SetStartExtremity(GridPoint(2, 0, 0));
    op.SetEndExtremity(GridPoint(2, 2, 0));
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    // Two unit steps, each doubled by the evaluator: 4 instead of 2.
    EXPECT_DOUBLE_EQ(op.GetShortestPathLength(), 4.0);
  }
  // Leaving the block destroyed the operator, which dropped the last reference.
  EXPECT_TRUE(deleted);
}

TEST(QVRTqmMeshGeodesicOperatorTest, PolygonViewIsHeldAndItsSessionLeftOpen) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(3, 3, 3.0, 3.0));
  ASSERT_FALSE(polygon->IsInSession());
  {
    QVRTqmMeshGeodesicOperator op(&factory, polygon, nullptr);
    // Building the operator opens a session on a polygon that had none. Its destruction leaves the
    // session open, so closing it falls to the caller, as done after the block.
    EXPECT_TRUE(polygon->IsInSession());
    op.SetStartExtremity(GridPoint(3, 0, 0));
    op.SetEndExtremity(GridPoint(3, 3, 3));
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    EXPECT_NEAR(op.GetShortestPathLength(), 3.0 * std::sqrt(2.0), 1e-12);
  }
  EXPECT_TRUE(polygon->IsInSession());
  polygon->EndSession();
  QVRTestDebugCapture capture;
  // The cast selects the polygon constructor; a bare nullptr would fit the mesh pointer as well.
  QVRTqmMeshGeodesicOperator none(&factory, static_cast<QVRFyrPolygon*>(nullptr), nullptr);
  EXPECT_EQ(none.Run(), QVRDylDiag_MissingArgument);
  factory.Remove(polygon, 0);
}

}  // namespace

/*
 * Runs sharp-edge detection on shapes whose sharp edges can be counted by hand: a box, a capped
 * tube, a filleted block and smooth or flat meshes. An operator is created with a polygon and an
 * angle in degrees, Run does the detection, and GetSharpEdges then returns the number of scans and
 * sets the pointer to their set, each scan being one chain of sharp edges. The operator is
 * reference-counted, while the scans belong to the polygon's factory and outlive it. Several tests
 * also check what a run leaves behind: vertex attributes, live factory objects and an open
 * session.
 */
#include "QVRTqmDetectSharpEdgesOperator.h"

#include "QVRFyrAttribute.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathVector.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

// The open tube of `sectors` sectors closed on top by a flat fan round a centre point: its top
// circle is a ring of right-angled edges.
QVRTestMesh TopHat(int sectors) {
  // Three rings give four circles of points, so the top circle starts at 3 * sectors + 1. With 16
  // sectors it is 49 to 64 and the centre, added last, is 65.
  QVRTestMesh m = QVRTestSurfaces::Cylinder(sectors, 3, 1.0, 1.0);
  m.name = "top hat";
  m.points.emplace_back(0.0, 0.0, 1.0);
  const int centre = static_cast<int>(m.points.size()), top = 3 * sectors + 1;
  // The modulo closes the fan: for 16 sectors the last triangle is (64, 49, 65).
  for (int i = 0; i < sectors; ++i) m.triangles.push_back({top + i, top + (i + 1) % sectors, centre});
  return m;
}

// The operator is reference-counted, so the holder gives up its reference instead of deleting.
// This also fits operators made with new, as creation leaves a count of one.
struct OperatorRelease {
  void operator()(QVRTqmDetectSharpEdgesOperator* op) const { op->Release(); }
};
using OperatorHolder = std::unique_ptr<QVRTqmDetectSharpEdgesOperator, OperatorRelease>;

bool IsCubeCorner(const QVRMathPoint& p) {
  // The comparison is exact, without tolerance, so it suits points whose coordinates are exactly 0
  // or 1.
  for (int k = 0; k < 3; ++k)
    if (p[k] != 0.0 && p[k] != 1.0) return false;
  return true;
}

// Number of coordinates of p that lie on a face of the unit cube.
int OnCubeFaces(const QVRMathPoint& p) {
  // The count tells where a surface point lies: 3 at a corner, 2 along an edge, 1 inside a face.
  // For example (0.5, 0, 0) gives 2.
  int n = 0;
  for (int k = 0; k < 3; ++k) n += (p[k] == 0.0 || p[k] == 1.0) ? 1 : 0;
  return n;
}

bool NoVertexAttribute(const QVRFyrPolygon* polygon) {
  for (int v = 1; v <= polygon->GetNbPoints(true); ++v)
    if (polygon->GetVertexAttribute(v)) return false;
  return true;
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, TheEdgesOfABoxBecomeOneScanEach) {
  QVRGeoFactory factory;
  QVRFyrPolygon* box = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Box(4, 1.0));
  OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(box, 30.0));
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRFyrSetOfScans* scans = nullptr;
  ASSERT_EQ(op->GetSharpEdges(scans), 12);
  ASSERT_NE(scans, nullptr);
  std::set<std::pair<int, int>> ends;
  for (int k = 1; k <= scans->GetNbScans(); ++k) {
    SCOPED_TRACE(k);
    const QVRFyrScan* scan = scans->GetScan(k);
    EXPECT_FALSE(scan->IsClosed());
    // Each box edge is divided into 4 segments, hence 5 points with both corners included.
    ASSERT_EQ(scan->GetNbPoints(), 5);
    QVRMathPoint first, last;
    scan->GetPointCoordinates(1, first);
    scan->GetPointCoordinates(5, last);
    // Corner to corner along one edge of the cube.
    EXPECT_TRUE(IsCubeCorner(first));
    EXPECT_TRUE(IsCubeCorner(last));
    EXPECT_NEAR(first.DistanceTo(last), 1.0, 1e-12);
    for (int i = 2; i <= 4; ++i) {
      QVRMathPoint p;
      scan->GetPointCoordinates(i, p);
      EXPECT_EQ(OnCubeFaces(p), 2);
    }
    // Sorting the two ends makes the direction of the scan irrelevant, so 12 different pairs prove
    // that no edge was traced twice. std::minmax returns references to its arguments, so the
    // result has to be used within this same expression.
    ends.insert(std::minmax(scan->GetPointNumber(1), scan->GetPointNumber(5)));
  }
  EXPECT_EQ(ends.size(), 12u);
  EXPECT_TRUE(NoVertexAttribute(box));
  // Releases the operator before asking the factory, to show that the scans do not depend on it.
  op.reset();
  // The scans stay with the factory.
  EXPECT_TRUE(factory.Owns(scans));
}

// The edges whose two triangle normals make more than `degrees`, from the mesh alone.
std::set<std::pair<int, int>> DihedralSharpEdges(const QVRTestMesh& mesh, double degrees) {
  // Keyed by the sorted vertex pair, because two neighbouring triangles run along their common
  // side in opposite directions and must reach the same entry.
  std::map<std::pair<int, int>, std::vector<QVRMathVector>> normals;
  for (const auto& t : mesh.triangles) {
    const QVRMathPoint &a = mesh.points[t[0] - 1], &b = mesh.points[t[1] - 1], &c = mesh.points[t[2] - 1];
    // The cross product of two sides is normalised so that the later dot product is the cosine of
    // the angle between two normals.
    QVRMathVector n = (b - a).Cross(c - a);
    n.Normalize();
    for (int s = 0; s < 3; ++s) normals[std::minmax(t[s], t[(s + 1) % 3])].push_back(n);
  }
  std::set<std::pair<int, int>> sharp;
  // The cosine falls as the angle grows, so an angle above the limit means a dot product below
  // this value: about 0.866 for 30 degrees.
  const double cosine = std::cos(degrees * QVRPI / 180.0);
  // Sides with exactly two triangles are compared; a border side has one normal and so is never
  // sharp.
  for (const auto& [edge, n] : normals)
    if (n.size() == 2 && n[0].Dot(n[1]) < cosine) sharp.insert(edge);
  return sharp;
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, FilletedPartHasItsCapRimsSharpAndItsFilletsSmooth) {
  // Fillets of 15-degree facets meet the flat sides tangentially; the caps meet the walls at right
  // angles. At 30 degrees the sharp edges are the two rims, as the dihedral angles give them.
  const QVRTestMesh part = QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4);
  const std::set<std::pair<int, int>> expected = DihedralSharpEdges(part, 30.0);
  // Each of the two rims has four flat sides of 8 edges and four fillets of 90 / 15 = 6 edges, 112
  // in total. Checking this first keeps a faulty reference set from being compared with the
  // operator.
  ASSERT_EQ(expected.size(), 2u * 4u * (8u + 6u));
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, part);
  OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(polygon, 30.0));
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRFyrSetOfScans* scans = nullptr;
  ASSERT_EQ(op->GetSharpEdges(scans), 2);
  std::set<std::pair<int, int>> found;
  for (int k = 1; k <= scans->GetNbScans(); ++k) {
    const QVRFyrScan* scan = scans->GetScan(k);
    EXPECT_TRUE(scan->IsClosed());
    // A closed scan repeats its first point at the end, so consecutive pairs also cover the
    // closing edge. Point numbers are turned into vertex numbers because the reference set is
    // built from the mesh's vertices.
    for (int i = 1; i < scan->GetNbPoints(); ++i)
      found.insert(std::minmax(polygon->GetVertexOfPoint(scan->GetPointNumber(i)),
                               polygon->GetVertexOfPoint(scan->GetPointNumber(i + 1))));
  }
  EXPECT_EQ(found, expected);
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, ARingOfSharpEdgesIsOneClosedScan) {
  QVRGeoFactory factory;
  const int sectors = 16;
  QVRFyrPolygon* hat = QVRTestMeshes::ToPolygon(factory, TopHat(sectors));
  // The facets of a 16-sector tube turn by 22.5 degrees, well under the limit, while the rim turns
  // by 90. The open bottom circle has one triangle per edge and gives no scan.
  OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(hat, 45.0));
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRFyrSetOfScans* scans = nullptr;
  ASSERT_EQ(op->GetSharpEdges(scans), 1);
  const QVRFyrScan* ring = scans->GetScan(1);
  EXPECT_TRUE(ring->IsClosed());
  // The starting point is stored again at the end: 17 points for 16 edges.
  ASSERT_EQ(ring->GetNbPoints(), sectors + 1);
  EXPECT_EQ(ring->GetPointNumber(1), ring->GetPointNumber(sectors + 1));
  std::set<int> points;
  for (int k = 1; k <= sectors; ++k) points.insert(ring->GetPointNumber(k));
  EXPECT_EQ(points, (std::set<int>{49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64}));
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, ScansUpToTheirMinimumLengthAreRemoved) {
  struct Case {
    const char* name;
    // Limits are in points, and a scan is dropped when its count is at or below the limit. Box
    // edges have 5 points, so 4 keeps them and 5 removes them; the hat's ring has 17 with its
    // repeated point, so a closed limit of 17 removes it.
    int openMin;
    int closedMin;
    int boxScans;
    int hatScans;
  } cases[] = {{"defaults", 0, 0, 12, 1}, {"open 4", 4, 0, 12, 1}, {"open 5", 5, 0, 0, 1}, {"closed 17", 0, 17, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* box = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Box(4, 1.0));
    QVRFyrPolygon* hat = QVRTestMeshes::ToPolygon(factory, TopHat(16));
    // Counted after both polygons exist, so the difference is what the runs leave: one set plus
    // its scans. With the defaults that is 13 for the box and 2 for the hat.
    const int before = factory.GetLiveCount();
    for (auto [polygon, expected] : {std::pair{box, c.boxScans}, std::pair{hat, c.hatScans}}) {
      OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(polygon, 30.0));
      op->SetOpenScanLengthMin(c.openMin);
      op->SetClosedScanLengthMin(c.closedMin);
      ASSERT_EQ(op->Run(), QVRDylDiag_OK);
      QVRFyrSetOfScans* scans = nullptr;
      EXPECT_EQ(op->GetSharpEdges(scans), expected);
      // When no scan is left the pointer is null; there is no empty set to handle.
      EXPECT_EQ(scans == nullptr, expected == 0);
    }
    // Only the kept sets and their scans remain in the factory.
    EXPECT_EQ(factory.GetLiveCount() - before, (c.boxScans ? 1 + c.boxScans : 0) + (c.hatScans ? 1 + c.hatScans : 0));
  }
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, SmoothOrFlatPolygonsHaveNoScan) {
  struct Case {
    const char* name;
    // Both meshes stay under 30 degrees: the grid is flat, and the sphere's 24 sectors and 12
    // stacks turn by 15 degrees each.
    QVRTestMesh mesh;
  } cases[] = {{"grid", QVRTestMeshes::Grid(4)}, {"sphere", QVRTestSurfaces::Sphere(24, 12, 1.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    // The pointer starts on a real set, so the null check below proves that GetSharpEdges
    // overwrites it even when it finds nothing.
    QVRFyrSetOfScans* scans = factory.CreateFyrSetOfScans();
    const int before = factory.GetLiveCount();
    OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(polygon, 30.0));
    ASSERT_EQ(op->Run(), QVRDylDiag_OK);
    EXPECT_EQ(op->GetSharpEdges(scans), 0);
    EXPECT_EQ(scans, nullptr);
    EXPECT_EQ(factory.GetLiveCount(), before);
    EXPECT_FALSE(polygon->IsInSession());
  }
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, AVertexWithAnAttributeOfItsOwnIsNoSharpVertex) {
  // A foreign attribute on the middle point of one box edge cuts that edge's scan in two.
  QVRGeoFactory factory;
  const QVRTestMesh boxMesh = QVRTestSurfaces::Box(4, 1.0);
  QVRFyrPolygon* box = QVRTestMeshes::ToPolygon(factory, boxMesh);
  int middle = 0;
  for (int v = 1; v <= static_cast<int>(boxMesh.points.size()); ++v)
    if (boxMesh.points[v - 1] == QVRMathPoint(0.5, 0.0, 0.0)) middle = v;
  ASSERT_GT(middle, 0);
  QVRFyrAttribute foreign;
  box->SetVertexAttribute(middle, &foreign);
  OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(box, 30.0));
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRFyrSetOfScans* scans = nullptr;
  // Eleven edges remain whole and the twelfth counts as two halves.
  EXPECT_EQ(op->GetSharpEdges(scans), 13);
  EXPECT_EQ(box->GetVertexAttribute(middle), &foreign);
  // The attribute is destroyed before the factory and its polygon, so it must be detached first.
  box->SetVertexAttribute(middle, nullptr);
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, VerboseRunReportsTheScans) {
  QVRGeoFactory factory;
  QVRFyrPolygon* hat = QVRTestMeshes::ToPolygon(factory, TopHat(16));
  OperatorHolder op(QVRTqmCreateDetectSharpEdgesOperator(hat, 45.0));
  op->SetVerboseMode();
  QVRTestDebugCapture capture;
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  EXPECT_TRUE(capture.Contains("           1 scans détectés\n"));
  EXPECT_TRUE(capture.Contains(": 17 points, Closed\n"));
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, BadInputIsRefused) {
  QVRGeoFactory factory;
  QVRFyrPolygon* box = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Box(2, 1.0));
  QVRTestDebugCapture capture;
  EXPECT_EQ(QVRTqmCreateDetectSharpEdgesOperator(nullptr, 30.0), nullptr);
  struct Case {
    const char* name;
    QVRFyrPolygon* polygon;
    double angle;
  } cases[] = {{"no polygon", nullptr, 30.0}, {"NaN angle", box, std::nan("")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The constructor is called directly because the creation function already returns null for a
    // null polygon; this way Run itself has to refuse the input.
    OperatorHolder op(new QVRTqmDetectSharpEdgesOperator(c.polygon, c.angle));
    EXPECT_EQ(op->Run(), QVRDylDiag_MissingArgument);
    // A second run gives the same refusal, and GetDiag still reports it afterwards.
    EXPECT_EQ(op->Run(), QVRDylDiag_MissingArgument);
    EXPECT_EQ(op->GetDiag(), QVRDylDiag_MissingArgument);
    QVRFyrSetOfScans* scans = nullptr;
    EXPECT_EQ(op->GetSharpEdges(scans), 0);
  }
  EXPECT_TRUE(NoVertexAttribute(box));
}

TEST(QVRTqmDetectSharpEdgesOperatorTest, ReferencesAreCounted) {
  QVRGeoFactory factory;
  QVRFyrPolygon* box = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Box(2, 1.0));
  QVRTqmDetectSharpEdgesOperator* op = QVRTqmCreateDetectSharpEdgesOperator(box, 30.0);
  // AddRef returns the new count, so 2 shows that creation left one reference. The Release that
  // follows goes back to one and the operator can still run.
  EXPECT_EQ(op->AddRef(), 2);
  op->Release();
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRFyrSetOfScans* scans = nullptr;
  EXPECT_EQ(op->GetSharpEdges(scans), 12);
  op->Release();
  EXPECT_TRUE(factory.Owns(scans));
}

}  // namespace

/*
 * Runs mesh regions through their measures, boundary edges, merging, distances, alignment and
 * links, on small unit grids cut into two labelled regions. The boolean parameter chooses how the
 * mesh is stored, and the same numbers are expected from both kinds. Boundary edges come first in
 * several tests, since the open chain ends are looked for among them; new edges go into a list of
 * the caller, and the tests delete them. Failures are provoked with null arguments, regions that
 * do not touch and triangles whose record has been detached.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "QVRTqmLinkBetweenRegions.h"
#include "QVRTqmRegionTestMesh.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

namespace {

// The 4 x 4 unit grid, split at x = 2: two regions of 16 triangles and area 8 sharing 4 edges.
QVRTestMesh SplitGrid() { return QVRTestMeshes::Grid(4); }
// One label per triangle, made for the same 4 x 4 grid and cut at column 2: label 1 on the left, 2
// on the right. Grid and labels must keep matching sizes.
std::vector<int> SplitLabels() { return QVRTqmSplitLabels(4, 4, 2); }

// The same grid folded up by 90 degrees along x = 2.
QVRTestMesh FoldedGrid() {
  // A point at x = 4 moves to (2, y, 2) and points up to x = 2 stay. Lengths and areas are
  // unchanged, so what differs from the flat grid comes from the angle between the halves.
  QVRTestMesh mesh = QVRTestMeshes::Grid(4);
  for (QVRMathPoint& p : mesh.points)
    if (p.x() > 2.0) p = QVRMathPoint(2.0, p.y(), p.x() - 2.0);
  return mesh;
}

// The parameter is true for a poly mesh and false for a polygon of the factory.
class QVRTqmMeshRegionImplTest : public ::testing::TestWithParam<bool> {};

TEST_P(QVRTqmMeshRegionImplTest, MeasuresOfTwoHalves) {
  QVRTqmRegionTestMesh mesh(SplitGrid(), SplitLabels(), GetParam());
  QVRTqmMeshRegionImpl* left = mesh.Region(1);
  // Two columns of 4 squares, 2 triangles each: 16 triangles of area 0.5, which makes 8.
  EXPECT_EQ(left->GetSize(), 16u);
  EXPECT_DOUBLE_EQ(left->GetArea(), 8.0);
  QVRListPtrQVRTqmMeshEdge created;
  ASSERT_EQ(left->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  // The common boundary x = 2 from y = 0 to 4: the perimeter counts only it.
  ASSERT_EQ(created.Size(), 4);
  double p[3], q[3], length = 0.0;
  for (QVRTqmMeshEdge* e : created.Vector()) {
    left->GetVertexCoordinates(e->GetFirstExtremity(), p);
    left->GetVertexCoordinates(e->GetSecondExtremity(), q);
    EXPECT_DOUBLE_EQ(p[0], 2.0);
    EXPECT_DOUBLE_EQ(q[0], 2.0);
    // The edges run along y, so the difference in y is their whole length, in whichever direction
    // they are stored.
    length += std::fabs(q[1] - p[1]);
  }
  EXPECT_DOUBLE_EQ(length, 4.0);
  // The region hands the new edges over through the list, and deleting them is up to the caller.
  for (QVRTqmMeshEdge* e : created.Vector()) delete e;
}

TEST_P(QVRTqmMeshRegionImplTest, BoundaryEdgesAreMadeOnceForBothSides) {
  QVRTqmRegionTestMesh mesh(SplitGrid(), SplitLabels(), GetParam());
  QVRListPtrQVRTqmMeshEdge created;
  ASSERT_EQ(mesh.Region(1)->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  ASSERT_EQ(mesh.Region(2)->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  // The first call made the 4 edges for both sides. Region 2 finds them when it is extracted, and
  // a repeated extraction adds none either.
  ASSERT_EQ(mesh.Region(2)->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  EXPECT_EQ(created.Size(), 4);
  QVRListPtrQVRTqmMeshEdge *a = nullptr, *b = nullptr;
  EXPECT_EQ(mesh.Region(1)->GetBoundaryEdges(a), 4);
  EXPECT_EQ(mesh.Region(2)->GetBoundaryEdges(b), 4);
  EXPECT_EQ(a->Vector(), b->Vector());
  // The triangles away from x = 2 are marked as having no border edge.
  int marked = 0;
  // Each of the 4 shared edges has one triangle on either side, so 8 of the 32 touch the boundary
  // and 24 do not. Triangles on the outer rim of the grid count among the 24.
  for (int t = 1; t <= 32; ++t)
    marked += mesh.Record(t).GetTrianglePosition() == QVRTqmMeshTrianglePosition_NoBorderEdge ? 1 : 0;
  EXPECT_EQ(marked, 32 - 8);
  for (QVRTqmMeshEdge* e : created.Vector()) delete e;
}

TEST_P(QVRTqmMeshRegionImplTest, RegionAloneHasNoPerimeter) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(2), std::vector<int>(8, 1), GetParam());
  QVRListPtrQVRTqmMeshEdge created;
  // One region covers the whole mesh. The outer rim separates it from no other region, so no edge
  // is made.
  ASSERT_EQ(mesh.Region(1)->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  EXPECT_EQ(created.Size(), 0);
  for (int t = 1; t <= 8; ++t) EXPECT_EQ(mesh.Record(t).GetTrianglePosition(), QVRTqmMeshTrianglePosition_NoBorderEdge);
  double distance = -1.0;
  // The failed call still writes its output: -1 becomes 0.
  EXPECT_EQ(mesh.Region(1)->GetDistance(nullptr, 0.0, 1.0, 30.0, distance), QVRDylDiag_MissingArgument);
  EXPECT_DOUBLE_EQ(distance, 0.0);
}

TEST_P(QVRTqmMeshRegionImplTest, MergingDistances) {
  // The vertex values add |1 - 5| + |3 - 5| = 6 for inner boundary vertices, while sharp ones
  // leave |1 - 3| = 2. A minimum area of 10 exceeds the 8 of a region and scales the two forms by
  // 1e-5 and 1e-6. On the fold, sharp and inner vertices give the same result.
  struct Case {
    const char* name;
    bool folded;
    bool sharpBoundary;   // the vertices on x = 2 are sharp
    double minArea;
    double curvatureForm;  // expected distances over the coefficient
    double plainForm;
  };
  // K(left) = (0, 1), K(right) = (0, 3), vertex values (0, 5): P / L = 1 and a = 0 on the flat
  // grid. Sharp boundary: d = |K(left) - K(right)| = 2; inner vertices: d = 4 + 2.
  const Case cases[] = {
      {"flat, inner boundary vertices", false, false, 1.0, 6.0, 0.5},
      {"flat, sharp boundary", false, true, 1.0, 2.0, 0.5},
      {"flat, small regions", false, false, 10.0, 6.0 * 1e-5, 0.5 * 1e-6},
      {"folded, sharp boundary", true, true, 1.0, 1e20 * 4.0, 0.5 * 100000.0},
      {"folded, inner boundary vertices", true, false, 1.0, 1e20 * 4.0, 0.5 * 100000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmRegionTestMesh mesh(c.folded ? FoldedGrid() : SplitGrid(), SplitLabels(), GetParam());
    mesh.SetAllCurvatures(0.0, 5.0);
    for (int j = 0; j <= 4; ++j) {
      const int v = j * 5 + 3;  // the point (2, j)
      if (c.sharpBoundary) mesh.Element(v).SetSharp(1);
      // The first and last boundary points, 3 and 23, lie on the outer rim of the grid.
      if (j == 0 || j == 4) mesh.Element(v).SetOpenVertex();
    }
    QVRTqmMeshRegionImpl *left = mesh.Region(1), *right = mesh.Region(2);
    left->SetCurvatureValues(0.0, 1.0);
    right->SetCurvatureValues(0.0, 3.0);
    double withCurvature = 0.0, plain = 0.0;
    ASSERT_EQ(left->GetDistance(right, c.minArea, 2.0, 30.0, withCurvature), QVRDylDiag_OK);
    // The argument order differs between the two forms: here the coefficient 2.0 comes before the
    // minimum area, in the call above after it. Swapping them would compile.
    ASSERT_EQ(left->GetDistance(right, 2.0, c.minArea, 0.0, 30.0, plain), QVRDylDiag_OK);
    // The tolerance is relative because the expected values run from 5e-7 to 4e20.
    EXPECT_NEAR(withCurvature / 2.0, c.curvatureForm, 1e-9 * c.curvatureForm);
    EXPECT_NEAR(plain / 2.0, c.plainForm, 1e-9 * c.plainForm);
  }
}

TEST_P(QVRTqmMeshRegionImplTest, DistanceNeedsACommonEdge) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 1), GetParam());
  // Region 1 (column 0) and a third region cut from the right side do not touch.
  QVRTqmRegionTestMesh far(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 3), GetParam());
  double distance = 0.0;
  // No common edge is an error for the distance, whereas CheckAlignment answers the same situation
  // with OK and not aligned.
  EXPECT_EQ(mesh.Region(1)->GetDistance(far.Region(2), 0.0, 1.0, 30.0, distance), QVRDylDiag_OperationFailed);
}

TEST_P(QVRTqmMeshRegionImplTest, MergeMovesTrianglesAndWeighsCurvatures) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 1), GetParam());
  QVRTqmMeshRegionImpl *small = mesh.Region(1), *large = mesh.Region(2);  // areas 4 and 12
  small->SetCurvatureValues(4.0, 8.0);
  large->SetCurvatureValues(0.0, 0.0);
  // A null region and the region itself are both refused, and the sizes below show that these
  // calls moved nothing.
  EXPECT_EQ(large->Merge(nullptr), QVRDylDiag_MissingArgument);
  EXPECT_EQ(large->Merge(large), QVRDylDiag_MissingArgument);
  ASSERT_EQ(large->Merge(small), QVRDylDiag_OK);
  // The absorbed region still exists, but empty.
  EXPECT_EQ(small->GetSize(), 0u);
  EXPECT_EQ(large->GetSize(), 32u);
  EXPECT_DOUBLE_EQ(large->GetArea(), 16.0);
  double k1 = 0.0, k2 = 0.0;
  large->GetCurvatureValues(k1, k2);
  // Curvatures are averaged by area: (4 x 4 + 12 x 0) / 16 = 1 and (4 x 8 + 12 x 0) / 16 = 2.
  EXPECT_DOUBLE_EQ(k1, 1.0);
  EXPECT_DOUBLE_EQ(k2, 2.0);
  for (int t = 1; t <= 32; ++t) EXPECT_EQ(mesh.Record(t).GetContainingRegion(), large);
  // The perimeter is recomputed: the merged region touches no other one.
  QVRListPtrQVRTqmMeshEdge created;
  ASSERT_EQ(large->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  EXPECT_EQ(created.Size(), 0);
}

TEST_P(QVRTqmMeshRegionImplTest, MergeStoppedByAMissingRecordKeepsEachTriangleOnce) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(2), QVRTqmSplitLabels(2, 2, 1), GetParam());
  QVRTqmMeshRegionImpl *left = mesh.Region(1), *right = mesh.Region(2);
  // Areas are asked for while every record is in place, so that neither call meets the gap made
  // below.
  left->GetArea();
  right->GetArea();
  mesh.AttachTriangle(5, nullptr);  // the third triangle of the left region
  EXPECT_EQ(right->Merge(left), QVRDylDiag_NoMemory);
  EXPECT_EQ(left->GetSize() + right->GetSize(), 8u);
  // The left region holds triangles 1, 2, 5 and 6. The first two have moved when the merge stops
  // at 5, so 2 remain on the left and 6 are on the right: none lost, none held twice.
  EXPECT_EQ(left->GetSize(), 2u);
}

TEST_P(QVRTqmMeshRegionImplTest, AlignmentAndCommonDirection) {
  QVRTqmRegionTestMesh mesh(SplitGrid(), SplitLabels(), GetParam());
  QVRTqmMeshRegionImpl *left = mesh.Region(1), *right = mesh.Region(2);
  const double origin[3] = {0.0, 0.0, 0.0}, alongX[3] = {1.0, 0.0, 0.0}, alongY[3] = {0.0, 1.0, 0.0};
  left->SetGravityCenter(origin);
  left->SetThinDirection(alongX);
  unsigned char aligned = 0;
  ASSERT_EQ(left->CheckAlignment(right, aligned), QVRDylDiag_OK);
  EXPECT_EQ(aligned, 1);  // the boundary x = 2 lies in a plane normal to x
  left->SetThinDirection(alongY);
  ASSERT_EQ(left->CheckAlignment(right, aligned), QVRDylDiag_OK);
  EXPECT_EQ(aligned, 0);
  left->SetThinDirection(nullptr);
  // A null direction is ignored and the last one set, along y, is kept.
  EXPECT_DOUBLE_EQ(left->GetThinDirection()[1], 1.0);
  double direction[3] = {0.0, 0.0, 0.0};
  ASSERT_EQ(left->ComputeCommonBoundaryDirection(right, direction), QVRDylDiag_OK);
  // A line has no preferred sense, so the sign of the direction is left free.
  EXPECT_NEAR(std::fabs(direction[1]), 1.0, 1e-12);
  EXPECT_NEAR(direction[0], 0.0, 1e-12);
  EXPECT_EQ(left->ComputeCommonBoundaryDirection(right, nullptr), QVRDylDiag_MissingArgument);
  // No common edge: not aligned.
  QVRTqmRegionTestMesh lone(QVRTestMeshes::Grid(2), std::vector<int>(8, 1), GetParam());
  ASSERT_EQ(lone.Region(1)->CheckAlignment(right, aligned), QVRDylDiag_OK);
  EXPECT_EQ(aligned, 0);
}

TEST_P(QVRTqmMeshRegionImplTest, OpenChainEndsOfCorrectEdges) {
  QVRTqmRegionTestMesh mesh(SplitGrid(), SplitLabels(), GetParam());
  QVRListPtrQVRTqmMeshEdge created, open;
  ASSERT_EQ(mesh.Region(1)->ExtractBoundaryEdges(&created), QVRDylDiag_OK);
  ASSERT_EQ(mesh.Region(1)->DetectOpenCBE(open), QVRDylDiag_OK);
  EXPECT_EQ(open.Size(), 0);  // none correct yet
  // Edges sorted along y: the two lower ones are correct, the upper two are not.
  std::vector<QVRTqmMeshEdge*> edges = created.Vector();
  // The order of extraction is not relied on. Along x = 2 the points are 3, 8, 13, 18, 23, so
  // sorting by first extremity sorts by y.
  std::sort(edges.begin(), edges.end(),
            [](const QVRTqmMeshEdge* a, const QVRTqmMeshEdge* b) { return a->GetFirstExtremity() < b->GetFirstExtremity(); });
  edges[0]->SetCorrectBoundary();
  edges[1]->SetCorrectBoundary();
  ASSERT_EQ(mesh.Region(1)->DetectOpenCBE(open), QVRDylDiag_OK);
  ASSERT_EQ(open.Size(), 1);
  // The correct chain goes from point 3 to 13. Its lower end stops at the rim of the grid and is
  // not open; its upper end meets an edge that is not correct, so edges[1] is reported.
  EXPECT_EQ(open[1], edges[1]);
  EXPECT_EQ(edges[1]->IsOpenCBE(), 1);
  // Detecting again with the same list leaves one entry, not two.
  ASSERT_EQ(mesh.Region(1)->DetectOpenCBE(open), QVRDylDiag_OK);
  EXPECT_EQ(open.Size(), 1);
  for (QVRTqmMeshEdge* e : created.Vector()) delete e;
}

TEST_P(QVRTqmMeshRegionImplTest, MissingRecordIsReported) {
  QVRTqmRegionTestMesh mesh(SplitGrid(), SplitLabels(), GetParam());
  // Triangle 1 belongs to region 1, so the extraction must run into the missing record.
  mesh.AttachTriangle(1, nullptr);
  QVRTestDebugCapture debug;
  QVRListPtrQVRTqmMeshEdge created;
  EXPECT_EQ(mesh.Region(1)->ExtractBoundaryEdges(&created), QVRDylDiag_NoMemory);
  EXPECT_TRUE(debug.Contains("@@@@@ Pointer null\n"));
}

TEST_P(QVRTqmMeshRegionImplTest, LinksHoldTheirReferences) {
  QVRTqmRegionTestMesh mesh(SplitGrid(), SplitLabels(), GetParam());
  QVRTqmMeshRegionImpl *left = mesh.Region(1), *right = mesh.Region(2);
  auto* link = new QVRTqmLinkBetweenRegions(left, right);
  left->AddLink(link);
  right->AddLink(link);
  left->AddLink(nullptr);
  EXPECT_EQ(left->GetNbLinks(), 1);
  // Creation counts 1 and each region adds 1, so this call returns 4; the null link added nothing.
  // The Release below undoes it, and removing the link from both regions leaves the test's own
  // reference.
  EXPECT_EQ(link->AddRef(), 4);
  link->Release();
  left->RemoveLink(link);
  EXPECT_EQ(left->GetNbLinks(), 0);
  right->RemoveAllLinks();
  QVRRawCollPV* links = nullptr;
  EXPECT_EQ(right->GetAllLinks(links), 0);
  EXPECT_EQ(links, nullptr);
  // The link can still be read because the test holds the last reference, given up on the next
  // line.
  EXPECT_EQ(link->GetOtherRegion(left), right);
  link->Release();
}

TEST_P(QVRTqmMeshRegionImplTest, LinkWeightsStayInTheFloatRange) {
  // Across the sharp fold the distance is 1e20 x 4 x the coefficient: 4e39 passes the float range.
  QVRTqmRegionTestMesh mesh(FoldedGrid(), SplitLabels(), GetParam());
  mesh.SetAllCurvatures(0.0, 5.0);
  for (int j = 0; j <= 4; ++j) mesh.Element(j * 5 + 3).SetSharp(1);
  QVRTqmMeshRegionImpl *left = mesh.Region(1), *right = mesh.Region(2);
  left->SetCurvatureValues(0.0, 1.0);
  right->SetCurvatureValues(0.0, 3.0);
  auto* link = new QVRTqmLinkBetweenRegions(left, right);
  struct Case {
    double coefficient;
    float weight;
  } cases[] = {{1.0, 4e20f}, {1e19, FLT_MAX}};
  // The same link is weighed twice, the second weight replacing the first. With 1e19 the distance,
  // 4e39, exceeds the largest float, about 3.4e38, and the weight stops at that limit instead of
  // becoming infinite.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coefficient);
    ASSERT_EQ(link->ComputeWeight(1.0, c.coefficient, 30.0), QVRDylDiag_OK);
    EXPECT_FLOAT_EQ(link->GetWeight(), c.weight);
  }
  link->Release();
}

// Every TEST_P above runs twice, and the mesh kind ends the test name. The plain TEST below runs
// once, on a poly mesh.
INSTANTIATE_TEST_SUITE_P(BothMeshKinds, QVRTqmMeshRegionImplTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PolyMesh" : "FyrPoly"; });

TEST(QVRTqmMeshRegionImplTest, StoredAttachments) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(1), {1, 1}, true);
  QVRTqmMeshRegionImpl* region = mesh.Region(1);
  struct Case {
    int type;
    unsigned char onPrimitive;
  };
  // Types 5 and 1 count as primitives, 6 and 0 do not; the type itself is read back unchanged.
  for (const Case& c : {Case{5, 1}, Case{6, 0}, Case{1, 1}, Case{0, 0}}) {
    region->SetSupportType(static_cast<QVRTqmMeshSupportType>(c.type));
    EXPECT_EQ(region->IsOnPrimitive(), c.onPrimitive) << c.type;
    EXPECT_EQ(region->GetSupportType(), c.type);
  }
  // A mesh stored here is returned by neither of the two getters below, and it does not count as a
  // computed support.
  region->SetSubMesh(mesh.Mesh());
  EXPECT_EQ(region->GetSubPolyMesh(), nullptr);
  EXPECT_EQ(region->GetSubPolygon(), nullptr);
  EXPECT_EQ(region->IsSupportComputed(), 0);
  EXPECT_EQ(region->ComputeCurvatureValues(), QVRDylDiag_NoMemory);
  // A non-zero value reads back as 1. Clearing this flag later leaves the thin flag set, so the
  // two are independent.
  region->SetArtefact(2);
  region->SetThinRegion(1);
  EXPECT_EQ(region->IsArtefact(), 1);
  EXPECT_EQ(region->IsThinRegion(), 1);
  region->SetArtefact(0);
  EXPECT_EQ(region->IsArtefact(), 0);
  EXPECT_EQ(region->IsThinRegion(), 1);
}

}  // namespace

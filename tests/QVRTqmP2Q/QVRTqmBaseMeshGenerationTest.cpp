#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmBaseMeshGenerationLayoutCase.h"

#include "QVRDylMesh.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

using NodeSet = std::vector<int>;

// The faces of a face list (-1 after each, 0 at the end) as sorted node sets.
std::multiset<NodeSet> FacesOf(const QVRRawCollint& list) {
  std::multiset<NodeSet> faces;
  NodeSet face;
  for (int n : list.Vector()) {
    if (n == 0) break;
    if (n != -1) {
      face.push_back(n);
      continue;
    }
    std::sort(face.begin(), face.end());
    faces.insert(face);
    face.clear();
  }
  return faces;
}

// Bounded faces of the planar graph whose edges join consecutive nodes of every node list,
// found by turning at each node to the next edge clockwise (faces on the left, outer face left
// out): an extraction that knows nothing of the walk.
std::multiset<NodeSet> PlanarFaces(const QVRTqmIntersectionNodes& nodes) {
  std::map<int, std::set<int>> around;
  for (const std::vector<QVRRawCollint>& family : nodes.nodeLists)
    for (const QVRRawCollint& list : family)
      for (int k = 1; k < list.Size(); ++k)
        if (list[k] != list[k + 1]) {
          around[list[k]].insert(list[k + 1]);
          around[list[k + 1]].insert(list[k]);
        }
  auto angle = [&nodes](int from, int to) {
    const QVRMathVector d = nodes.GetNode(to) - nodes.GetNode(from);
    return std::atan2(d.y(), d.x());
  };
  std::map<int, std::vector<int>> sorted;
  for (const auto& [n, others] : around) {
    std::vector<int> ring(others.begin(), others.end());
    std::sort(ring.begin(), ring.end(), [&](int a, int b) { return angle(n, a) < angle(n, b); });
    sorted[n] = ring;
  }
  std::set<std::pair<int, int>> used;
  std::multiset<NodeSet> faces;
  for (const auto& [u, ring] : sorted)
    for (int v : ring) {
      if (used.count({u, v})) continue;
      NodeSet face;
      double area = 0.0;
      int a = u, b = v;
      while (!used.count({a, b})) {
        used.insert({a, b});
        face.push_back(a);
        const QVRMathPoint pa = nodes.GetNode(a), pb = nodes.GetNode(b);
        area += pa.x() * pb.y() - pb.x() * pa.y();
        const std::vector<int>& next = sorted[b];
        const int at = static_cast<int>(std::find(next.begin(), next.end(), a) - next.begin());
        const int c = next[(at + next.size() - 1) % next.size()];
        a = b;
        b = c;
      }
      if (area <= 0.0) continue;
      std::sort(face.begin(), face.end());
      faces.insert(face);
    }
  return faces;
}

// The engine's face listing: its count and its faces as sorted node sets.
struct Listing {
  int count = 0;
  std::multiset<NodeSet> faces;
};

Listing ListFaces(QVRTqmBaseMeshGeneration& engine) {
  QVRRawCollint list;
  Listing listing;
  engine.ComputeListeOfFaces(list, listing.count);
  listing.faces = FacesOf(list);
  return listing;
}

using QVRTestBaseMeshes::CountFacesOfSize;
using QVRTestBaseMeshes::CountInnerVerticesNotOfValence;

struct GridCase {
  const char* name;
  std::vector<double> ys;
  std::vector<double> xs;
};

// The case's name in the test listings.
void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

class BaseMeshGenerationGridTest : public ::testing::TestWithParam<GridCase> {};

// A regular layout of gradient and iso flows gives one quad per cell of the flow grid, each found
// once, and the base mesh is that grid.
TEST_P(BaseMeshGenerationGridTest, EveryCellOfTheLayoutIsOneQuad) {
  const GridCase& c = GetParam();
  QVRTestDebugCapture capture;
  QVRTestLayoutCase layout(8, 6);
  layout.AddLines(c.ys, c.xs);
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();

  const Listing listing = ListFaces(engine);
  const int cells = static_cast<int>((c.ys.size() - 1) * (c.xs.size() - 1));
  EXPECT_EQ(listing.count, cells);
  EXPECT_EQ(listing.faces, PlanarFaces(engine.GetNodes()));

  ASSERT_EQ(engine.BuildBaseMesh(), 0) << capture.Text();
  QVRDylMesh* mesh = engine.GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetNbFaces(), cells);
  EXPECT_EQ(CountFacesOfSize(mesh, 4), cells);
  EXPECT_EQ(CountInnerVerticesNotOfValence(mesh, 4), 0);
  EXPECT_EQ(engine.GetNbHoles(), 1);
  mesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Layouts, BaseMeshGenerationGridTest,
                         ::testing::Values(GridCase{"TwoByTwo", {0.0, 2.5, 6.0}, {0.0, 3.5, 8.0}},
                                           GridCase{"FourByThree", {0.0, 1.5, 3.5, 6.0}, {0.0, 1.5, 3.5, 5.5, 8.0}},
                                           GridCase{"Uneven", {0.0, 0.7, 1.3, 4.9, 6.0},
                                                    {0.0, 0.4, 2.2, 2.9, 6.1, 7.3, 8.0}}),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return info.param.name; });

int NodeAt(const QVRTqmIntersectionNodes& nodes, double x, double y) {
  for (int n = 1; n <= nodes.GetNbNodes(); ++n)
    if (nodes.GetNode(n).DistanceTo(QVRMathPoint(x, y, 0)) < 1e-6) return n;
  return 0;
}

NodeSet FaceAt(const QVRTqmIntersectionNodes& nodes, std::initializer_list<std::pair<double, double>> corners) {
  NodeSet face;
  for (const auto& [x, y] : corners) face.push_back(NodeAt(nodes, x, y));
  std::sort(face.begin(), face.end());
  return face;
}

// Gradient flows y = 0, 3, 6 and iso flows x = 0, 2, 6, 8 over the whole 8 x 6 rectangle, plus
// iso flows that stop on the gradient flow y = 3 at the abscissae given.
void PartialIsoLayout(QVRTestLayoutCase& layout, const std::vector<double>& partial) {
  layout.AddLines({0.0, 3.0, 6.0}, {0.0, 2.0, 6.0, 8.0});
  for (double x : partial) layout.AddIso(x, 0.0, 3.0);
}

// One iso flow stopping at the middle gradient flow: the cell above it has five nodes with a
// T-junction and is split into a triangle and a quad.
TEST(FaceListingTest, FiveSidedCellIsSplitAtItsJunction) {
  QVRTestLayoutCase layout(8, 6);
  PartialIsoLayout(layout, {4.0});
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  const Listing listing = ListFaces(engine);
  const QVRTqmIntersectionNodes& n = engine.GetNodes();
  EXPECT_EQ(listing.count, 8);
  EXPECT_EQ(listing.faces.count(FaceAt(n, {{2, 3}, {4, 3}, {2, 6}})), 1u);
  EXPECT_EQ(listing.faces.count(FaceAt(n, {{4, 3}, {6, 3}, {6, 6}, {2, 6}})), 1u);
  EXPECT_EQ(engine.GetLargestFaceSize(), 5);
  ASSERT_EQ(engine.BuildBaseMesh(), 0) << capture.Text();
  QVRDylMesh* mesh = engine.GetBaseMesh();
  EXPECT_EQ(CountFacesOfSize(mesh, 3), 1);
  EXPECT_EQ(CountFacesOfSize(mesh, 4), 7);
  mesh->Release();
}

// Two iso flows stopping side by side: the six-sided cell above them becomes four quads round two
// new nodes on the chord between the middles of its sides, at a third and two thirds of it.
TEST(FaceListingTest, SixSidedCellBecomesFourQuads) {
  QVRTestLayoutCase layout(8, 6);
  PartialIsoLayout(layout, {3.0, 5.0});
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  ASSERT_EQ(engine.BuildBaseMesh(), 0) << capture.Text();
  QVRDylMesh* mesh = engine.GetBaseMesh();
  EXPECT_EQ(mesh->GetNbFaces(), 11);
  EXPECT_EQ(CountFacesOfSize(mesh, 4), 11);
  const QVRTqmIntersectionNodes& n = engine.GetNodes();
  EXPECT_NE(NodeAt(n, 10.0 / 3.0, 4.5), 0);
  EXPECT_NE(NodeAt(n, 14.0 / 3.0, 4.5), 0);
  EXPECT_EQ(CountInnerVerticesNotOfValence(mesh, 4), 2);  // the two ends of the chord have three
  mesh->Release();
}

// The same cell on a cylinder of radius 4: its two new nodes lie on the polygon like every other
// vertex of the base mesh, not on the chord between the middles of its sides, 0.5 inside it.
TEST(FaceListingTest, SixSidedCellOnACurvedPolygonKeepsItsNewNodesOnIt) {
  const double radius = 4.0;
  QVRTestLayoutCase layout(8, 6, 1.0, [radius](double x, double y) {
    return QVRMathPoint(radius * std::sin(x / radius), y, radius * (1.0 - std::cos(x / radius)));
  });
  PartialIsoLayout(layout, {3.0, 5.0});
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  ASSERT_EQ(engine.BuildBaseMesh(), 0) << capture.Text();
  QVRDylMesh* mesh = engine.GetBaseMesh();
  EXPECT_EQ(CountFacesOfSize(mesh, 4), 11);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  ASSERT_NE(vertices, nullptr);
  // A unit cell's flat triangles lie within 0.04 of the cylinder.
  for (QVRDylVertex* v : vertices->Vector()) {
    const QVRMathPoint p = v->GetPoint();
    EXPECT_NEAR(std::hypot(p.x(), p.z() - radius), radius, 0.04) << p.x() << " " << p.y() << " " << p.z();
  }
  mesh->Release();
}

// Three iso flows stopping side by side: the seven-node cell is fanned round its centre into three
// quads and a triangle.
TEST(FaceListingTest, LargeCellIsFannedRoundItsCentre) {
  QVRTestLayoutCase layout(8, 6);
  PartialIsoLayout(layout, {3.0, 4.0, 5.0});
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  const Listing listing = ListFaces(engine);
  const QVRTqmIntersectionNodes& n = engine.GetNodes();
  const int centre = NodeAt(n, 4.0, 27.0 / 7.0);
  ASSERT_NE(centre, 0);
  int aroundCentre = 0, triangles = 0;
  for (const NodeSet& f : listing.faces)
    if (std::count(f.begin(), f.end(), centre)) {
      ++aroundCentre;
      triangles += f.size() == 3 ? 1 : 0;
    }
  EXPECT_EQ(aroundCentre, 4);
  EXPECT_EQ(triangles, 1);
  EXPECT_EQ(listing.count, 6 + 2 + 4);
}

// A constraint flow across a row of cells: its nodes are walked through and each cell is cut into
// the parts on either side of it, as a planar extraction of the same graph finds them.
TEST(FaceListingTest, ConstraintFlowCutsTheCellsItCrosses) {
  QVRTestLayoutCase layout(8, 6);
  layout.AddLines({0.0, 3.0, 6.0}, {0.0, 4.0, 8.0});
  layout.AddConstraint({{2, 0, 0}, {2, 6, 0}});
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  const Listing listing = ListFaces(engine);
  EXPECT_EQ(listing.count, 6);
  EXPECT_EQ(listing.faces, PlanarFaces(engine.GetNodes()));
}

// A border cell edge from (6, 0) to (8, 3) cuts off the polygon's corner (8, 0), where no flows
// cross: the corner gets the triangle (a, corner, b) as an extra face at a new node, found as a
// turn sharper than the split angle or, with a wide split angle, as the vertex farthest from the
// edge. Once the node exists no second one is made.
TEST(FaceListingTest, SharpBorderCornerGetsAnExtraFace) {
  for (double angle : {0.7853981633974483, 3.1}) {
    SCOPED_TRACE(angle);
    QVRTestLayoutCase layout(8, 6);
    layout.AddLines({0.0, 3.0, 6.0}, {0.0, 6.0});
    layout.AddIso(8.0, 3.0, 6.0);
    QVRTestDebugCapture capture;
    ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
    QVRTqmBaseMeshGeneration& engine = layout.Engine();
    const QVRTqmIntersectionNodes& n = engine.GetNodes();
    ASSERT_EQ(NodeAt(n, 8, 0), 0);
    QVRRawCollint cell, extra;
    for (int node : {NodeAt(n, 6, 0), NodeAt(n, 8, 3), NodeAt(n, 6, 3)}) cell.Append(node);
    engine.AddTwoPoints(angle, cell, extra);
    ASSERT_EQ(extra.Size(), 3);
    EXPECT_EQ(extra[1], cell[1]);
    EXPECT_EQ(n.GetNode(extra[2]), QVRMathPoint(8, 0, 0));
    EXPECT_EQ(extra[3], cell[2]);
    engine.AddTwoPoints(angle, cell, extra);
    EXPECT_TRUE(extra.IsEmpty());
  }
}

// Sides (node pairs in face order, closing) that two listed faces claim in the same direction.
std::vector<std::pair<int, int>> SidesClaimedTwice(const QVRRawCollint& list) {
  std::set<std::pair<int, int>> claimed;
  std::vector<std::pair<int, int>> twice;
  std::vector<int> face;
  for (int n : list.Vector()) {
    if (n == 0) break;
    if (n != -1) {
      face.push_back(n);
      continue;
    }
    for (size_t k = 0; k < face.size(); ++k)
      if (!claimed.insert({face[k], face[(k + 1) % face.size()]}).second)
        twice.emplace_back(face[k], face[(k + 1) % face.size()]);
    face.clear();
  }
  return twice;
}

// An iso flow that runs against its neighbours between two gradient flows leads the walk round a
// neighbouring cell back onto a node it has passed: the face is the loop it closed, so that no two
// faces claim one side of an edge and the base mesh is built.
TEST(FaceListingTest, WalkBackOntoItsCellKeepsTheLoopItClosed) {
  QVRTestLayoutCase layout(8, 6);
  for (double y : {0.0, 2.0, 4.0, 6.0}) layout.AddGradient(y);
  layout.AddIso(0.0);
  layout.AddIso(8.0);
  layout.AddIso(1.0, 4.0, 6.0);
  layout.AddIso(6.0, 4.0, 2.0);
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  QVRRawCollint list;
  int count = 0;
  engine.ComputeListeOfFaces(list, count);
  EXPECT_TRUE(SidesClaimedTwice(list).empty());
  EXPECT_EQ(engine.BuildBaseMesh(), 0) << capture.Text();
}

}  // namespace

/*
 * Checks the search for triangles of one mesh that meet beyond the vertices and edges they share.
 * IntersectingPairs is the common path: the mesh's box fixes an arithmetic, a normalise operator
 * moves the vertices onto it, and the intersection operator built on that same arithmetic then
 * reports pairs and degenerate triangles. Normalising changes the mesh, so the cases each build
 * their own. Expected pairs hold triangle numbers counted from 1, the smaller first, and are
 * compared in order.
 */
#include "QVRPolySelfIntersectOper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRPolyNormalizeOper.h"
#include "QVRPolyNormalizeUtils.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Runs the operator on the mesh normalised to the arithmetic of its box.
Pairs IntersectingPairs(QVRIPolyMesh* mesh, std::vector<int>* degenerate = nullptr) {
  QVRMathBox box;
  QVRPolyExactArithmetic arithmetic;
  EXPECT_TRUE(mesh->GetBoundingBox(box));
  // One arithmetic has to serve both the normalising and the search. The last test shows the
  // search returning -2 when the vertices do not fit the arithmetic it was given.
  EXPECT_TRUE(QVRPolyNormalizeUtils::NormalizeBoundingBox(box, arithmetic));
  QVRPolyNormalizeOper normalize(arithmetic);
  normalize.SetMesh(mesh);
  normalize.Run();
  QVRPolySelfIntersectOper oper(arithmetic);
  const int found = oper.Run(mesh);
  EXPECT_EQ(found, oper.GetNbIntersectingTrianglePairs());
  Pairs pairs;
  // Pairs are numbered from 1 up to and including the count, unlike the vector they are copied
  // into.
  for (int i = 1; i <= oper.GetNbIntersectingTrianglePairs(); ++i) {
    int a = 0, b = 0;
    EXPECT_TRUE(oper.GetIntersectingPair(i, a, b));
    pairs.emplace_back(a, b);
  }
  if (degenerate) {
    QVRRawCollint list;
    oper.GetDegenerateTriangles(list);
    *degenerate = list.Vector();
    EXPECT_EQ(oper.GetNbDegenerateTriangles(), list.Size());
  }
  return pairs;
}

// A mesh and the exact pairs expected from it; an empty list means no contact beyond shared
// vertices and edges.
struct PairCase {
  QVRTestMesh mesh;
  Pairs expected;
};

// Triangles name their points from 1, so {1, 2, 3} uses the first three entries of the point list.
QVRTestMesh Mesh(std::string name, std::vector<QVRMathPoint> points, std::vector<std::array<int, 3>> triangles) {
  return QVRTestMesh{std::move(name), std::move(points), std::move(triangles)};
}

TEST(QVRPolySelfIntersectOperTest, PairsFollowTheSharedElements) {
  // Without a common vertex a mere touch makes a pair, even a corner resting on the other's
  // inside. With a common vertex or edge, only contact beyond it counts. In the folded case points
  // 3 and 4 both lie on the side y > 0 of the shared edge, so the triangles overlap; in the
  // dihedral case the second one leaves the plane and they meet in the edge alone. In the fan case
  // triangle 2 cuts z = 0 from the shared corner to (1, 0.2), inside triangle 1.
  const PairCase cases[] = {
      {Mesh("crossing, no common vertex", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5, 0.5, -1}, {0.5, 0.5, 1}, {3, 3, 0}},
            {{1, 2, 3}, {4, 6, 5}}),
       {{1, 2}}},
      {Mesh("parallel planes", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{1, 2, 3}, {4, 5, 6}}),
       {}},
      {Mesh("coplanar overlap", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}}, {{1, 2, 3}, {4, 5, 6}}),
       {{1, 2}}},
      {Mesh("coplanar, one inside the other", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}},
            {{1, 2, 3}, {4, 5, 6}}),
       {{1, 2}}},
      {Mesh("corner touching the other's inside", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 1}, {1, 1, 1}},
            {{1, 2, 3}, {4, 5, 6}}),
       {{1, 2}}},
      {Mesh("edge folded onto its neighbour", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1.5, 0}}, {{1, 2, 3}, {2, 1, 4}}),
       {{1, 2}}},
      {QVRTestMeshes::TwoTrianglesSharingAnEdge(), {}},
      {Mesh("edge with a dihedral", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 1}}, {{1, 2, 3}, {2, 1, 4}}), {}},
      {Mesh("vertex fan through the other", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0.2, -1}, {1, 0.2, 1}},
            {{1, 2, 3}, {1, 4, 5}}),
       {{1, 2}}},
      {QVRTestMeshes::PinchedVertex(), {}},
      {Mesh("duplicate", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {3, 2, 1}}), {{1, 2}}},
      {QVRTestMeshes::Tetrahedron(), {}},
      {QVRTestMeshes::OpenCube(), {}},
      {QVRTestMeshes::Grid(4), {}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    EXPECT_EQ(IntersectingPairs(mesh), c.expected);
    mesh->Release();
  }
}

TEST(QVRPolySelfIntersectOperTest, DegenerateTrianglesAreReportedApart) {
  // Triangle 2 is collinear, triangle 3 repeats a corner, triangle 4 has a NaN corner; all three
  // lie across triangle 1 and still make no pair.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QVRTestMesh m = Mesh("degenerate", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5, 0.5, -1}, {0.5, 0.5, 0}, {0.5, 0.5, 1}, {nan, 0, 0}},
                       {{1, 2, 3}, {4, 5, 6}, {4, 6, 6}, {4, 6, 7}});
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
  std::vector<int> degenerate;
  // The helper also expects the bounding box and the normalising to succeed, so one NaN vertex
  // must not spoil them for the rest of the mesh.
  EXPECT_TRUE(IntersectingPairs(mesh, &degenerate).empty());
  EXPECT_EQ(degenerate, (std::vector<int>{2, 3, 4}));
  mesh->Release();
}

// Grid A lies in z = 0 on [0, n]^2; strip B stands in the plane x = x0 (inside column c of A),
// one row of squares over z in [-0.5, 0.5]. Both meet along the line x = x0, z = 0, where each
// triangle covers a closed interval of y: a pair intersects exactly when the intervals meet.
TEST(QVRPolySelfIntersectOperTest, CrossingGridsGiveThePairsOfMeetingIntervals) {
  const int n = 8, c = 4;
  // The plane x = 4.25 misses the grid lines and cuts the diagonal of A's square (c, j) at y = j +
  // 0.25. B's diagonals cross z = 0 at y + 0.5, so intervals of A and B share endpoints at whole
  // numbers only.
  const double x0 = c + 0.25;
  QVRTestMesh a = QVRTestMeshes::Grid(n);
  // Number of the first point about to be appended, counted from 1; bottom and top points then
  // alternate, which is why the next square starts 2 further on.
  const int first = static_cast<int>(a.points.size()) + 1;
  for (int y = 0; y <= n; ++y) {
    a.points.emplace_back(x0, y, -0.5);
    a.points.emplace_back(x0, y, 0.5);
  }
  const int firstB = static_cast<int>(a.triangles.size()) + 1;
  for (int y = 0; y < n; ++y) {
    const int p = first + 2 * y, q = p + 2;  // bottom points of this square and the next
    // The diagonal from p to q + 1 crosses z = 0 at y + 0.5. This triangle lies beyond it and
    // covers [y + 0.5, y + 1]; the next one covers the lower half.
    a.triangles.push_back({p, q, q + 1});
    a.triangles.push_back({p, q + 1, p + 1});
  }
  // Intervals of y on the line: A's square (c, j) gives [j, j + 0.25] and [j + 0.25, j + 1]; B's
  // square y gives [y + 0.5, y + 1] and [y, y + 0.5].
  Pairs expected;
  for (int j = 0; j < n; ++j)
    for (int ka = 0; ka < 2; ++ka)
      for (int y = 0; y < n; ++y)
        for (int kb = 0; kb < 2; ++kb) {
          const double alo = ka == 0 ? j : j + 0.25, ahi = ka == 0 ? j + 0.25 : j + 1;
          const double blo = kb == 0 ? y + 0.5 : y, bhi = kb == 0 ? y + 1 : y + 0.5;
          // The comparisons include equality because touching counts. For j = 1 and ka = 0, A
          // covers [1, 1.25] and meets B's [0.5, 1] of y = 0, kb = 0 at the single point 1. That
          // gives the pair 2 * (1 * 8 + 4) + 0 + 1 = 25 and firstB.
          if (alo <= bhi && blo <= ahi) expected.emplace_back(2 * (j * n + c) + ka + 1, firstB + 2 * y + kb);
        }
  std::sort(expected.begin(), expected.end());
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(a);
  EXPECT_EQ(IntersectingPairs(mesh), expected);
  mesh->Release();
}

TEST(QVRPolySelfIntersectOperTest, NormalisationSnapsOnceAndRefusesEmptyBoxes) {
  QVRPolyExactArithmetic arithmetic;
  // An arithmetic needs a box with a finite extent above zero: the default box, a box shrunk to
  // one point and a box reaching to infinity are refused.
  EXPECT_FALSE(QVRPolyNormalizeUtils::NormalizeBoundingBox(QVRMathBox(), arithmetic));
  EXPECT_FALSE(QVRPolyNormalizeUtils::NormalizeBoundingBox(QVRMathBox({0, 0, 0}, {0, 0, 0}), arithmetic));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(QVRPolyNormalizeUtils::NormalizeBoundingBox(QVRMathBox({0, 0, 0}, {inf, 1, 1}), arithmetic));

  QVRTestMesh m = QVRTestMeshes::Triangle();
  // 1/3, 0.1 and 0.7 have no exact binary form, so this vertex has digits to lose when it is
  // snapped, unlike the whole coordinates of the other two.
  m.points[1] = QVRMathPoint(1.0 / 3.0, 0.1, 0.7);
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(m);
  QVRMathBox box;
  ASSERT_TRUE(mesh->GetBoundingBox(box));
  ASSERT_TRUE(QVRPolyNormalizeUtils::NormalizeBoundingBox(box, arithmetic));
  QVRPolyNormalizeOper normalize(arithmetic);
  // Run without a mesh gives -1, which stays distinct from the 0 of a run that finds nothing left
  // to snap.
  EXPECT_EQ(normalize.Run(), -1);
  normalize.SetMesh(mesh);
  normalize.Run();
  QVRMathPoint p;
  ASSERT_TRUE(mesh->GetVertexPosition(2, p));
  EXPECT_NEAR(p.x(), 1.0 / 3.0, 1e-11);
  // Snapping is idempotent: the vertices already lie on the arithmetic, so the second run reports
  // 0.
  EXPECT_EQ(normalize.Run(), 0);
  QVRPolySelfIntersectOper oper(arithmetic);
  EXPECT_EQ(oper.Run(nullptr), -1);
  mesh->Release();
}

TEST(QVRPolySelfIntersectOperTest, PositionsOutsideTheArithmeticAreRefused) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  // This arithmetic is built by hand and the mesh is not normalised to it. Run has to refuse with
  // -2 and leave both counts at 0, so that a caller cannot mistake a partial search for a result.
  QVRPolySelfIntersectOper oper(QVRPolyExactArithmetic(1e-20));
  EXPECT_EQ(oper.Run(mesh), -2);
  EXPECT_EQ(oper.GetNbIntersectingTrianglePairs(), 0);
  EXPECT_EQ(oper.GetNbDegenerateTriangles(), 0);
  mesh->Release();
}

}  // namespace

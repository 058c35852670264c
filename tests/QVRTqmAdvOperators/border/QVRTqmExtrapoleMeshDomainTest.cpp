#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshFixture.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

QVRMathPoint (*const Position)(QVRFyrPolygon*, int) = &Access::Position;

// Grid point (i, j) of QVRTestMeshes::Grid(n).
int GridPoint(int n, int i, int j) { return j * (n + 1) + i + 1; }

// Grid(4) without its four centre squares: a ring one square wide whose every vertex is on its
// outer or inner border.
QVRTestMesh SquareRing() {
  QVRTestMesh grid = QVRTestMeshes::Grid(4);
  QVRTestMesh ring{"square ring", grid.points, {}};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      if (i >= 1 && i <= 2 && j >= 1 && j <= 2) continue;
      ring.triangles.push_back(grid.triangles[2 * (j * 4 + i)]);
      ring.triangles.push_back(grid.triangles[2 * (j * 4 + i) + 1]);
    }
  return ring;
}

// A small triangle in the middle of the square ring's hole.
QVRTestMesh PatchInTheHole() {
  return {"patch", {QVRMathPoint(1.8, 1.8, 0.0), QVRMathPoint(2.2, 1.8, 0.0), QVRMathPoint(2.0, 2.2, 0.0)}, {{1, 2, 3}}};
}

class QVRTqmExtrapoleMeshDomainTest : public QVRTqmExtrapoleMeshFixture {
  friend void PatchInsideRing(QVRTqmExtrapoleMeshDomainTest& test);
};

// The patch border is the loop nearest to domain corner 1, not the longest one.
TEST_F(QVRTqmExtrapoleMeshDomainTest, PatchBorderIsTheLoopNearestCornerOne) {
  const int s = 12;
  R().polygon1 = Make(QVRTestMeshes::Annulus(s));
  struct Case {
    const char* name;
    QVRMathPoint corner;
    int firstVertexMax;  // inner loop: points 1..s, outer: s+1..2s
  } const cases[] = {{"inner", QVRMathPoint(0.5, 0.0, 0.0), s}, {"outer", QVRMathPoint(-5.0, -5.0, 0.0), 2 * s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    R().domainCorners[0] = c.corner;
    ASSERT_EQ(Access::Boundary1(*m_operator), 0);
    const QVRRawCollint& loop = R().internalBoundary1;
    ASSERT_EQ(loop.Size(), s + 1);
    EXPECT_EQ(loop[1], loop[loop.Size()]);
    for (int i = 1; i <= loop.Size(); ++i) {
      EXPECT_LE(loop[i], c.firstVertexMax);
      EXPECT_GT(loop[i], c.firstVertexMax - s);
    }
    EXPECT_EQ(R().allBorders.Size(), 2 * (s + 1) + 1);
    EXPECT_EQ(R().allBorders.Locate(-1), s + 2);
  }
  R().polygon1 = nullptr;
  EXPECT_EQ(Access::Boundary1(*m_operator), 1);
}

// The ring's border facing the patch is its inner loop; a second piece of the ring is dropped.
TEST_F(QVRTqmExtrapoleMeshDomainTest, RingBorderFacesThePatch) {
  QVRTestMesh ring = SquareRing();
  const int far = static_cast<int>(ring.points.size());
  ring.points.push_back(QVRMathPoint(10.0, 10.0, 0.0));
  ring.points.push_back(QVRMathPoint(11.0, 10.0, 0.0));
  ring.points.push_back(QVRMathPoint(10.0, 11.0, 0.0));
  ring.triangles.push_back({far + 1, far + 2, far + 3});
  R().polygon2 = QVRTestMeshes::ToPolygon(m_factory, ring);
  R().polygon1 = Make(PatchInTheHole());
  for (int v : {1, 2, 3, 1}) R().internalBoundary1.Append(v);
  ASSERT_EQ(Access::Boundary2(*m_operator), 0);
  EXPECT_EQ(R().polygon2->GetNbTriangles(false), 24) << "the far triangle is gone";
  const QVRRawCollint& loop = R().internalBoundary2;
  ASSERT_EQ(loop.Size(), 9);
  for (int i = 1; i <= loop.Size(); ++i) {
    const QVRMathPoint p = Position(R().polygon2, loop[i]);
    EXPECT_TRUE(p.x() >= 1.0 && p.x() <= 3.0 && p.y() >= 1.0 && p.y() <= 3.0) << "inner loop";
  }
}

// A pocket border pinched onto the ring is flooded away without the flood crossing the ring's
// two main borders: the far side of the ring stays whole.
TEST_F(QVRTqmExtrapoleMeshDomainTest, PinchedPocketIsRemovedWithoutEatingTheRing) {
  QVRTestMesh ring = SquareRing();
  const int n = 4;
  const int c = GridPoint(n, 2, 2);
  // Triangles from the hole's bottom side and top side to its centre pinch the hole in two.
  ring.triangles.push_back({GridPoint(n, 1, 1), GridPoint(n, 2, 1), c});
  ring.triangles.push_back({GridPoint(n, 2, 1), GridPoint(n, 3, 1), c});
  ring.triangles.push_back({c, GridPoint(n, 2, 3), GridPoint(n, 1, 3)});
  R().polygon2 = QVRTestMeshes::ToPolygon(m_factory, ring);
  R().polygon1 = Make(PatchInTheHole());
  for (int v : {1, 2, 3, 1}) R().internalBoundary1.Append(v);
  ASSERT_EQ(Access::Boundary2(*m_operator), 0);
  QVRFyrPolygon* p = R().polygon2;
  // The flood stops at the ring's borders: its right column survives whole.
  int kept = 0;
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int v[3];
    if (!p->GetTriangle(t, v)) continue;
    bool farSide = true;
    for (int k : v) farSide = farSide && Position(p, k).x() >= 3.0;
    kept += farSide;
  }
  EXPECT_EQ(kept, 8);
  EXPECT_FALSE(R().internalBoundary2.IsEmpty());
}

// The ring is welded onto the patch border; its other vertices are added and listed.
TEST_F(QVRTqmExtrapoleMeshDomainTest, MergeWeldsOntoThePatchBorder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "ring reversed" : "ring oriented like the patch");
    QVRTestMesh patch = QVRTestMeshes::Grid(2);
    for (auto& q : patch.points) q = QVRMathPoint(q.x() + 1.0, q.y() + 1.0, 0.0);  // [1, 3]^2
    QVRFyrPolygon* p1 = Make(patch);
    R().polygon1 = p1;
    R().domainCorners[0] = QVRMathPoint(0.0, 0.0, 0.0);
    ASSERT_EQ(Access::Boundary1(*m_operator), 0);
    QVRTestMesh ring = SquareRing();
    if (reversed)
      for (auto& t : ring.triangles) std::swap(t[1], t[2]);
    QVRFyrPolygon* p2 = Make(ring);
    R().addedVertices.RemoveAll();
    Access::Merge(*m_operator, p2);
    EXPECT_EQ(p1->GetNbTriangles(false), 8 + 24);
    EXPECT_EQ(R().addedVertices.Size(), 16) << "only the ring's outer vertices are new";
    EXPECT_EQ(p1->GetNbVertices(), 9 + 16);
    EXPECT_TRUE(p1->IsManifold());
    for (int t = 1; t <= p1->GetNbTriangles(true); ++t) {
      QVRMathVector normal;
      if (p1->GetTriangleNormal(t, normal)) {
        EXPECT_GT(normal.Dot(QVRMathVector(0.0, 0.0, 1.0)), 0.0) << t;
      }
    }
  }
  R().polygon1 = nullptr;
}

// A new flattening of the working copy with a larger ratio gives a domain trimmed into pieces
// along the patch border: the patch inside, the ring outside.
TEST_F(QVRTqmExtrapoleMeshDomainTest, ReextrapolationTrimsTheNewDomain) {
  QVRTestMesh patch = QVRTestMeshes::Grid(4);
  for (auto& q : patch.points) q = QVRMathPoint(q.x(), q.y(), 0.05 * q.x() * q.y());
  R().polygon = QVRTestMeshes::ToPolygon(m_factory, patch);
  int count = -1;
  QVRFyrPolygon** pieces = nullptr;
  QVRTestDebugCapture capture;
  ASSERT_EQ(Access::Reextrapole(*m_operator, 0.5, count, pieces), 0) << capture.Text();
  ASSERT_NE(R().polygon1, nullptr);
  EXPECT_EQ(R().internalBoundary1.Size(), 17);
  EXPECT_EQ(R().initialBoundary.Size(), 17);
  ASSERT_NE(R().firstScan, nullptr);
  EXPECT_EQ(R().firstScan->GetNbPoints(), 16);
  EXPECT_GE(count, 2);
  double area = 0.0;
  for (int k = 0; k < count; ++k) {
    ASSERT_NE(pieces[k], nullptr);
    int borders = 0;
    double a = 0.0;
    Access::AreaOfMesh(*m_operator, pieces[k], borders, a);
    area += a;
    m_factory.Remove(pieces[k]);
  }
  delete[] pieces;
  int borders = 0;
  double domainArea = 0.0;
  Access::AreaOfMesh(*m_operator, R().domainPolygon, borders, domainArea);
  EXPECT_NEAR(area, domainArea, 1e-6 * domainArea) << "the pieces tile the domain";
}

// Grid(n) without its squares [lo, hi]^2, the inner loop of the hole listed closed.
QVRTestMesh RingOfGrid(int n, int lo, int hi, QVRRawCollint& inner) {
  QVRTestMesh grid = QVRTestMeshes::Grid(n);
  QVRTestMesh ring{"ring", grid.points, {}};
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (i >= lo && i < hi && j >= lo && j < hi) continue;
      ring.triangles.push_back(grid.triangles[2 * (j * n + i)]);
      ring.triangles.push_back(grid.triangles[2 * (j * n + i) + 1]);
    }
  inner.RemoveAll();
  for (int i = lo; i < hi; ++i) inner.Append(GridPoint(n, i, lo));
  for (int j = lo; j < hi; ++j) inner.Append(GridPoint(n, hi, j));
  for (int i = hi; i > lo; --i) inner.Append(GridPoint(n, i, hi));
  for (int j = hi; j > lo; --j) inner.Append(GridPoint(n, lo, j));
  inner.Append(inner[1]);
  return ring;
}

QVRTestMesh SquarePatch(double lo, double hi) {
  return {"patch", {QVRMathPoint(lo, lo, 0.0), QVRMathPoint(hi, lo, 0.0), QVRMathPoint(hi, hi, 0.0),
                    QVRMathPoint(lo, hi, 0.0)}, {{1, 2, 3}, {1, 3, 4}}};
}

// The ring border is turned to start at the vertex nearest the patch border's first vertex.
TEST_F(QVRTqmExtrapoleMeshDomainTest, RingBorderStartsNearThePatchBorderStart) {
  QVRRawCollint inner;
  R().polygon2 = QVRTestMeshes::ToPolygon(m_factory, RingOfGrid(4, 1, 3, inner));
  R().polygon1 = Make(SquarePatch(1.1, 2.9));
  struct Case {
    const char* name;
    int patchStart;  // vertex of the patch that starts its border
    int expected;    // ring vertex that must start the rotated border
  } const cases[] = {{"already first", 1, GridPoint(4, 1, 1)}, {"rotated", 3, GridPoint(4, 3, 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    R().internalBoundary2 = inner;
    R().internalBoundary1.RemoveAll();
    for (int v : {c.patchStart, c.patchStart % 4 + 1, c.patchStart}) R().internalBoundary1.Append(v);
    ASSERT_EQ(Access::Rotate(*m_operator), 0);
    const QVRRawCollint& loop = R().internalBoundary2;
    ASSERT_EQ(loop.Size(), inner.Size());
    EXPECT_EQ(loop[1], c.expected);
    EXPECT_EQ(loop[loop.Size()], c.expected);
    std::set<int> before, after;
    for (int i = 1; i <= inner.Size(); ++i) before.insert(inner[i]), after.insert(loop[i]);
    EXPECT_EQ(before, after);
    for (int i = 1; i < loop.Size(); ++i) {
      const int k = inner.Locate(loop[i]);
      EXPECT_EQ(inner[k % (inner.Size() - 1) + 1], loop[i + 1]) << "the loop keeps its order";
    }
  }
  R().polygon1 = nullptr;
  EXPECT_EQ(Access::Rotate(*m_operator), 1);
}

// The ring's inner rows go; so does every triangle round a row vertex that lies inside the patch.
TEST_F(QVRTqmExtrapoleMeshDomainTest, RingLosesTheRowsNextToThePatch) {
  struct Case {
    const char* name;
    double patchLo, patchHi;
    int level;
  } const cases[] = {{"patch in the hole", 2.2, 3.8, 1}, {"patch over the ring", 0.5, 5.5, 1},
                     {"two rows at level 2", 2.2, 3.8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRRawCollint inner;
    if (R().polygon2) m_factory.Remove(R().polygon2);
    R().polygon2 = QVRTestMeshes::ToPolygon(m_factory, RingOfGrid(6, 2, 4, inner));
    R().internalBoundary2 = inner;
    R().polygon1 = Make(SquarePatch(c.patchLo, c.patchHi));
    m_operator->SetLevelOfExtrapolation(c.level);
    ASSERT_EQ(Access::RemoveOneRing(*m_operator), 0);
    QVRFyrPolygon* p = R().polygon2;
    int left = 0;
    for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
      int v[3];
      if (!p->GetTriangle(t, v)) continue;
      ++left;
      for (int k : v) {
        const QVRMathPoint q = Position(p, k);
        const double d = std::max(std::fabs(q.x() - 3.0), std::fabs(q.y() - 3.0));  // ring distance to the hole
        EXPECT_GT(d, 1.0) << "a vertex of the removed row stays";
      }
    }
    // The outer row of squares (40 triangles) and the two triangles of the next row that do not
    // touch the hole stay; a second pass, or a patch over the ring, takes more.
    if (c.level == 1 && c.patchHi < 5.0) {
      EXPECT_EQ(left, 42);
    } else {
      EXPECT_LT(left, 42);
    }
    EXPECT_FALSE(p->IsInSession());
  }
  R().polygon1 = nullptr;
}

// A band whose border skips one vertex of the patch border gets that vertex back with one
// triangle oriented like the band.
TEST_F(QVRTqmExtrapoleMeshDomainTest, BandGapsOfOneVertexAreClosed) {
  QVRTestMesh patch = QVRTestMeshes::Grid(2);
  patch.points[1] = QVRMathPoint(1.0, 0.3, 0.0);  // the skipped vertex, above the band's side
  R().polygon1 = Make(patch);
  for (int v : {1, 2, 3, 6, 9, 8, 7, 4, 1}) R().internalBoundary1.Append(v);
  R().polygon2 = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Triangle());  // far from the band
  const QVRTestMesh band{"band",
                         {QVRMathPoint(0.0, 0.0, 0.0), QVRMathPoint(2.0, 0.0, 0.0), QVRMathPoint(1.0, -1.0, 0.0),
                          QVRMathPoint(3.0, 0.0, 0.0), QVRMathPoint(2.0, 1.0, 0.0)},
                         {{2, 1, 3}, {2, 3, 4}, {2, 4, 5}}};
  R().polygon3 = QVRTestMeshes::ToPolygon(m_factory, band);
  ASSERT_EQ(Access::FillSmallHoles(*m_operator), 0);
  QVRFyrPolygon* p = R().polygon3;
  ASSERT_EQ(p->GetNbTriangles(false), 4);
  EXPECT_EQ(p->GetNbVertices(), 6);
  bool gapFilled = false;
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int c[3];
    if (!p->GetTriangle(t, c)) continue;
    QVRMathVector normal;
    p->GetTriangleNormal(t, normal);
    EXPECT_GT(normal.z(), 0.0) << "triangle " << t << " runs like the band";
    for (int k : c) gapFilled = gapFilled || (Position(p, k) - QVRMathPoint(1.0, 0.3, 0.0)).Norm() < 1e-12;
  }
  EXPECT_TRUE(gapFilled);
  EXPECT_EQ(R().internalBoundary3.Size(), R().matchedVertices.Size());
  R().polygon1 = nullptr;
}

// The patch [1.25, 4.75]^2 (Grid(4)) inside the ring of Grid(6) without [1, 5]^2, with both
// borders read.
void PatchInsideRing(QVRTqmExtrapoleMeshDomainTest& test);

// Without a contour mesh, two quads about half a loop apart bridge the patch border and the ring.
TEST_F(QVRTqmExtrapoleMeshDomainTest, TwoQuadsBridgePatchAndRing) {
  ASSERT_NO_FATAL_FAILURE(PatchInsideRing(*this));
  ASSERT_EQ(Access::TwoQuads(*m_operator), 0);
  QVRFyrPolygon* band = R().polygon3;
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(band->GetNbTriangles(false), 4);
  ASSERT_EQ(band->GetNbVertices(), 8);
  for (int t = 1; t <= 4; ++t) {
    QVRMathVector normal;
    ASSERT_TRUE(band->GetTriangleNormal(t, normal, false));
    EXPECT_GT(normal.Norm(), 1e-6) << "triangle " << t << " has an area";
  }
  // Vertices 1, 2 of each quad lie on the patch border, 3, 4 on the ring's inner border.
  for (int quad = 0; quad < 2; ++quad)
    for (int k = 1; k <= 4; ++k) {
      const QVRMathPoint q = Position(band, 4 * quad + k);
      const double d = std::max(std::fabs(q.x() - 3.0), std::fabs(q.y() - 3.0));
      EXPECT_NEAR(d, k <= 2 ? 1.75 : 2.0, 1e-12) << "quad " << quad << " vertex " << k;
    }
  EXPECT_GT((Position(band, 1) - Position(band, 5)).Norm(), 2.0) << "the quads lie apart";
  R().polygon1 = nullptr;
  EXPECT_EQ(Access::TwoQuads(*m_operator), 1);
}

// A contour band between the patch [1.25, 4.75]^2 and the ring of Grid(6) without [1, 5]^2 keeps
// the triangles that join the two borders across the gap.
TEST_F(QVRTqmExtrapoleMeshDomainTest, BandKeepsTheTrianglesAcrossTheGap) {
  ASSERT_NO_FATAL_FAILURE(PatchInsideRing(*this));
  const QVRMathPoint p1(1.25, 1.25, 0.0), p2(2.125, 1.25, 0.0), p3(1.25, 2.125, 0.0), p4(4.75, 1.25, 0.0);
  const QVRMathPoint q1(1.0, 1.0, 0.0), q2(2.0, 1.0, 0.0), q3(5.0, 1.0, 0.0), q4(5.0, 2.0, 0.0);
  struct Case {
    const char* name;
    int level;
    QVRTestMesh band;
    int left;
  } const cases[] = {
      {"level 1",
       1,
       {"band",
        {p1, q1, q2, p2, QVRMathPoint(1.7, 1.1, 0.0), p4, q3, QVRMathPoint(6.0, 0.0, 0.0)},
        {{1, 2, 3},    // across the gap: kept
         {1, 4, 5},    // patch border only: removed
         {6, 7, 8}}},  // over the ring: removed
       1},
      {"level 2",
       2,
       {"band",
        {p1, q1, q2, p2, p3, p4, q3, q4},
        {{1, 2, 3}, {1, 3, 4},  // one piece across the gap: kept
         {1, 4, 5},             // all three on the patch border: removed
         {6, 7, 8}}},           // a smaller piece: removed
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_operator->SetLevelOfExtrapolation(c.level);
    if (R().polygon3) m_factory.Remove(R().polygon3);
    R().polygon3 = QVRTestMeshes::ToPolygon(m_factory, c.band);
    ASSERT_EQ(Access::TrimBand(*m_operator), 0);
    EXPECT_EQ(R().polygon3->GetNbTriangles(false), c.left);
    int t1 = 0, t2 = 0;
    EXPECT_GE(R().polygon3->GetTrianglesAroundEdge(1, 2, t1, t2), 1) << "the triangle across the gap stays";
  }
  m_factory.Remove(R().polygon3);
  R().polygon3 = QVRTestMeshes::ToPolygon(m_factory, QVRTestMesh{"empty", {}, {}});
  EXPECT_EQ(Access::TrimBand(*m_operator), 1);
  R().polygon1 = nullptr;
}

void PatchInsideRing(QVRTqmExtrapoleMeshDomainTest& test) {
  QVRTestMesh patch = QVRTestMeshes::Grid(4);
  for (auto& q : patch.points) q = QVRMathPoint(1.25 + 0.875 * q.x(), 1.25 + 0.875 * q.y(), 0.0);
  test.R().polygon1 = test.Make(patch);
  test.R().domainCorners[0] = QVRMathPoint(0.0, 0.0, 0.0);
  ASSERT_EQ(Access::Boundary1(*test.m_operator), 0);
  QVRRawCollint inner;
  test.R().polygon2 = QVRTestMeshes::ToPolygon(test.m_factory, RingOfGrid(6, 1, 5, inner));
  test.R().internalBoundary2 = inner;
}

}  // namespace

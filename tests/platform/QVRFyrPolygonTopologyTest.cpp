#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "QVRFyrAttribute.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRTestMeshes.h"

namespace {

using Tri = std::array<int, 3>;

// Brute-force view of a polygon: every query answered by a scan over all triangles.
struct BruteForce {
  explicit BruteForce(const QVRFyrPolygon& p) {
    for (int t = 1; t <= p.GetNbTriangles(true); ++t) {
      int v[3];
      if (p.GetTriangle(t, v)) triangles[t] = {v[0], v[1], v[2]};
    }
  }
  std::vector<int> Around(int v) const {
    std::vector<int> out;
    for (const auto& [t, c] : triangles)
      if (c[0] == v || c[1] == v || c[2] == v) out.push_back(t);
    return out;
  }
  std::vector<int> OnEdge(int a, int b) const {
    std::vector<int> out;
    for (int t : Around(a)) {
      const Tri& c = triangles.at(t);
      if (c[0] == b || c[1] == b || c[2] == b) out.push_back(t);
    }
    return out;
  }
  std::set<int> Joined(int v) const {
    std::set<int> out;
    for (int t : Around(v))
      for (int w : triangles.at(t))
        if (w != v) out.insert(w);
    return out;
  }
  std::map<int, Tri> triangles;
};

class QVRFyrPolygonTopologyTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory"; }
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return QVRTestMeshes::ToPolygon(m_factory, mesh); }
  QVRGeoFactory m_factory;
};

// A 6 x 6 grid with holes punched by removals and an extra fin on one edge: manifold and
// non-manifold places, gaps in both numberings.
QVRFyrPolygon* MakeEditedGrid(QVRGeoFactory& factory) {
  QVRFyrPolygon* p = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(6));
  for (int t : {9, 10, 40, 41, 57}) p->RemoveTriangle(t);
  p->RemovePoint(25);
  int top = p->AddPoint(QVRMathPoint(2.5, 1.0, 1.0));
  p->AddTriangle(10, 11, top);  // third triangle on edge 10-11
  return p;
}

}  // namespace

TEST_F(QVRFyrPolygonTopologyTest, AdjacencyMatchesBruteForce) {
  QVRFyrPolygon* p = MakeEditedGrid(m_factory);
  BruteForce brute(*p);
  for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
    SCOPED_TRACE("vertex " + std::to_string(v));
    QVRRawCollint around;
    EXPECT_EQ(p->GetTrianglesAroundVertex(v, around), static_cast<int>(brute.Around(v).size()));
    EXPECT_EQ(around.Vector(), brute.Around(v));
    EXPECT_EQ(p->IsAVertex(v), !brute.Around(v).empty());
    for (int w : brute.Joined(v)) {
      std::vector<int> on = brute.OnEdge(v, w);
      int t1 = -1, t2 = -1;
      EXPECT_EQ(p->GetTrianglesAroundEdge(v, w, t1, t2), static_cast<int>(on.size()));
      EXPECT_EQ(t1, on[0]);
      EXPECT_EQ(t2, on.size() > 1 ? on[1] : 0);
    }
  }
  for (const auto& [t, c] : brute.triangles) {
    SCOPED_TRACE("triangle " + std::to_string(t));
    int v[3], n[3];
    ASSERT_TRUE(p->GetTriangleNeighbours(t, v, n));
    EXPECT_EQ((Tri{v[0], v[1], v[2]}), c);
    for (int s = 0; s < 3; ++s) {
      std::vector<int> on = brute.OnEdge(c[s], c[(s + 1) % 3]);
      if (on.size() == 1) {
        EXPECT_EQ(n[s], 0);
      } else if (on.size() == 2) {
        EXPECT_EQ(n[s], on[0] == t ? on[1] : on[0]);
      } else {
        auto it = std::find(on.begin(), on.end(), t);
        EXPECT_EQ(n[s], it + 1 == on.end() ? on.front() : *(it + 1));
      }
    }
  }
  int t1 = -1, t2 = -1;
  EXPECT_EQ(p->GetTrianglesAroundEdge(1, 40, t1, t2), 0);
  EXPECT_EQ(t1, 0);
  EXPECT_EQ(t2, 0);
  m_factory.Remove(p);
}

// The fans follow edits once read, also around a vertex with more triangles than a fan holds in
// place, and while new points move the fans of the others.
TEST_F(QVRFyrPolygonTopologyTest, FansFollowEditsAroundAVertexOfManyTriangles) {
  QVRGeoFactory& f = m_factory;
  QVRFyrPolygon* p = f.CreateFyrPolygon();
  const int centre = p->AddPoint(QVRMathPoint(0.0, 0.0, 0.0));
  constexpr int kSpokes = 24;
  std::vector<int> rim;
  for (int k = 0; k < kSpokes; ++k) {
    const double a = 2.0 * QVRPI * k / kSpokes;
    rim.push_back(p->AddPoint(QVRMathPoint(std::cos(a), std::sin(a), 0.0)));
  }
  for (int k = 0; k < 5; ++k) p->AddTriangle(centre, rim[k], rim[k + 1]);
  auto expectFans = [&](const std::string& step) {
    SCOPED_TRACE(step);
    BruteForce brute(*p);
    for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
      QVRRawCollint around;
      p->GetTrianglesAroundVertex(v, around);
      EXPECT_EQ(around.Vector(), brute.Around(v)) << "vertex " << v;
    }
  };
  expectFans("read first");
  for (int k = 5; k < kSpokes; ++k) p->AddTriangle(centre, rim[k], rim[(k + 1) % kSpokes]);
  expectFans("grown past the place held in place");
  for (int t : {3, 12, 13, 20, 1}) p->RemoveTriangle(t);
  expectFans("removed in the middle and at the front");
  for (int k : {2, 11, 12}) p->AddTriangle(centre, rim[k], rim[k + 1]);
  expectFans("added again at the end");
  for (int k = 0; k < 40; ++k) p->AddPoint(QVRMathPoint(5.0 + k, 0.0, 0.0));
  expectFans("points added");
  for (int t = 4; t <= 18; ++t) p->RemoveTriangle(t);
  expectFans("shrunk below the place held in place");
  p->Compact();
  expectFans("compacted");
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTopologyTest, RingsAreTheUnionOfBreadthFirstLayers) {
  QVRFyrPolygon* p = MakeEditedGrid(m_factory);
  BruteForce brute(*p);
  for (int v : {1, 17, 24, 26, 49}) {
    for (int depth : {1, 2, 3, 5}) {
      SCOPED_TRACE("vertex " + std::to_string(v) + " depth " + std::to_string(depth));
      QVRRawCollint list;
      int* starts = nullptr;
      int size = p->GetNeighbourVertices(v, depth, list, starts);
      std::unique_ptr<int[]> own(starts);
      ASSERT_EQ(size, list.Size());
      ASSERT_NE(starts, nullptr);
      EXPECT_EQ(list[1], v);
      EXPECT_EQ(starts[0], 1);
      EXPECT_EQ(starts[depth + 1], size + 1);
      // Layer by layer, against a brute-force breadth-first search.
      std::set<int> seen{v}, layer{v};
      for (int k = 1; k <= depth; ++k) {
        std::set<int> next;
        for (int u : layer)
          for (int w : brute.Joined(u))
            if (!seen.count(w)) next.insert(w);
        std::set<int> got;
        for (int i = starts[k]; i < starts[k + 1]; ++i) got.insert(list[i]);
        EXPECT_EQ(got, next) << "ring " << k;
        EXPECT_EQ(starts[k + 1] - starts[k], static_cast<int>(next.size())) << "ring " << k << " has repeats";
        seen.insert(next.begin(), next.end());
        layer = next;
      }
    }
  }
  QVRRawCollint list;
  list.Append(7);
  int* starts = reinterpret_cast<int*>(1);
  EXPECT_EQ(p->GetNeighbourVertices(25, 1, list, starts), 0);  // removed point
  EXPECT_EQ(starts, nullptr);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(p->GetNeighbourVertices(1, 0, list, starts), 0);
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTopologyTest, FirstRingFollowsTheTrianglesAroundTheVertex) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));
  // Triangles around the centre 5, in number order: 1 (1, 2, 5), 2 (1, 5, 4), 4 (2, 6, 5),
  // 5 (4, 5, 8), 7 (5, 6, 9), 8 (5, 9, 8); each gives the corner after 5, then the one before.
  QVRRawCollint list;
  int* starts = nullptr;
  ASSERT_EQ(p->GetNeighbourVertices(5, 1, list, starts), 7);
  std::unique_ptr<int[]> own(starts);
  EXPECT_EQ(list.Vector(), (std::vector<int>{5, 1, 2, 4, 6, 8, 9}));
  m_factory.Remove(p);
  // A closed fan of 40 triangles (1, k, k + 1) round point 1: the same rule, every rim point once.
  QVRTestMesh fan{"fan of 40", {{0, 0, 0}}, {}};
  for (int k = 0; k < 40; ++k) {
    fan.points.emplace_back(std::cos(k * 0.05 * QVRPI), std::sin(k * 0.05 * QVRPI), 0.0);
    fan.triangles.push_back({1, k + 2, k == 39 ? 2 : k + 3});
  }
  QVRFyrPolygon* wide = Make(fan);
  int* wideStarts = nullptr;
  ASSERT_EQ(wide->GetNeighbourVertices(1, 1, list, wideStarts), 41);
  std::unique_ptr<int[]> wideOwn(wideStarts);
  std::vector<int> expected(41);
  for (int k = 0; k < 41; ++k) expected[k] = k + 1;
  EXPECT_EQ(list.Vector(), expected);
  m_factory.Remove(wide);
}

// Border loops read once are read again after each edit; compaction without gaps changes nothing.
TEST_F(QVRFyrPolygonTopologyTest, BordersFollowEveryEditAfterBeingRead) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(4));
  auto loops = [this, p]() {
    QVRFyrSetOfScans* set = p->GetBorders();
    const int n = set ? set->GetNbScans() : 0;
    if (set) m_factory.Remove(set);
    return n;
  };
  EXPECT_EQ(loops(), 1);
  // Triangle 11 (7, 8, 13) of square (1, 1) has only inner sides: without it there is a hole.
  int v[3];
  ASSERT_TRUE(p->GetTriangle(11, v));
  ASSERT_TRUE(p->RemoveTriangle(11));
  EXPECT_EQ(loops(), 2);
  p->Compact();
  EXPECT_EQ(loops(), 2);
  const int t = p->AddTriangle(v[0], v[1], v[2]);
  EXPECT_EQ(loops(), 1);
  p->Compact();
  int w[3];
  ASSERT_TRUE(p->GetTriangle(t, w));
  EXPECT_EQ(std::vector<int>(w, w + 3), std::vector<int>(v, v + 3));
  int t1 = 0, t2 = 0;
  EXPECT_EQ(p->GetTrianglesAroundEdge(v[0], v[1], t1, t2), 2);
  EXPECT_EQ(loops(), 1);
  m_factory.Remove(p);
}

namespace {

struct BorderCase {
  const char* name;
  QVRTestMesh (*mesh)();
  int loops;                 // closed loops expected
  std::vector<double> areas; // signed areas in the z = 0 plane, in loop order (empty: not checked)
};

QVRTestMesh Disc() { return QVRTestMeshes::Grid(3); }
QVRTestMesh Annulus() { return QVRTestMeshes::Annulus(8); }

// The 3 x 3 grid without its centre square (a hole) and without its corner square (0, 0): the
// notch touches the hole at point 6, where the one border walk passes twice.
QVRTestMesh HoleTouchingTheBorder() {
  QVRTestMesh m = QVRTestMeshes::Grid(3);
  m.name = "hole touching the border";
  m.triangles.erase(m.triangles.begin() + 8, m.triangles.begin() + 10);  // square (1, 1)
  m.triangles.erase(m.triangles.begin(), m.triangles.begin() + 2);      // square (0, 0)
  return m;
}

// Signed area of a closed loop of point numbers, in the z = 0 plane.
double SignedArea(const QVRFyrPolygon& p, const std::vector<int>& loop) {
  double a = 0.0;
  for (size_t k = 0; k + 1 < loop.size(); ++k) {
    QVRMathPoint u, w;
    p.GetVertexCoordinates(loop[k], u);
    p.GetVertexCoordinates(loop[k + 1], w);
    a += u.x() * w.y() - w.x() * u.y();
  }
  return 0.5 * a;
}

}  // namespace

TEST_F(QVRFyrPolygonTopologyTest, BorderLoopsFollowFreeSidesAndSplitAtPinchedVertices) {
  const BorderCase cases[] = {
      {"disc", Disc, 1, {9.0}},
      {"annulus", Annulus, 2, {}},
      {"pinched vertex", QVRTestMeshes::PinchedVertex, 2, {0.5, 0.5}},
      {"hole touching the border", HoleTouchingTheBorder, 2, {}},
      {"open cube", QVRTestMeshes::OpenCube, 1, {-1.0}},
      {"three triangles on an edge", QVRTestMeshes::ThreeTrianglesOnAnEdge, 1, {}},  // a cycle and a chain
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(c.mesh());
    QVRFyrSetOfScans* set = p->GetBorders();
    ASSERT_NE(set, nullptr);
    // Every free side is walked exactly once, in either direction.
    std::multiset<std::pair<int, int>> free, walked;
    for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
      int v[3], n[3];
      p->GetTriangleNeighbours(t, v, n);
      for (int s = 0; s < 3; ++s) {
        int a = v[s], b = v[(s + 1) % 3], t1 = 0, t2 = 0;
        if (p->GetTrianglesAroundEdge(a, b, t1, t2) == 1) free.insert({std::min(a, b), std::max(a, b)});
      }
    }
    int closed = 0;
    std::vector<double> areas;
    for (int k = 1; k <= set->GetNbScans(); ++k) {
      QVRFyrScan* scan = set->GetScan(k);
      int count = 0;
      int* points = nullptr;
      ASSERT_TRUE(scan->GetPoints(count, points));
      std::vector<int> loop(points, points + count);
      delete[] points;
      for (size_t i = 0; i + 1 < loop.size(); ++i)
        walked.insert({std::min(loop[i], loop[i + 1]), std::max(loop[i], loop[i + 1])});
      if (!scan->IsClosed()) continue;
      ++closed;
      EXPECT_EQ(loop.front(), loop.back());
      std::set<int> distinct(loop.begin(), loop.end() - 1);
      EXPECT_EQ(distinct.size(), loop.size() - 1) << "a closed loop passes a vertex twice";
      areas.push_back(SignedArea(*p, loop));
    }
    EXPECT_EQ(walked, free);
    EXPECT_EQ(closed, c.loops);
    if (!c.areas.empty()) {
      EXPECT_EQ(areas, c.areas);
    }
    if (std::string(c.name) == "annulus") {
      ASSERT_EQ(areas.size(), 2u);
      EXPECT_GT(std::max(areas[0], areas[1]), 0.0);  // outer border counter-clockwise
      EXPECT_LT(std::min(areas[0], areas[1]), 0.0);  // hole clockwise
    }
    m_factory.Remove(set);
    m_factory.Remove(p);
  }
}

TEST_F(QVRFyrPolygonTopologyTest, ClosedOrEmptyPolygonHasNoBorderSet) {
  QVRFyrPolygon* closed = Make(QVRTestMeshes::Tetrahedron());
  EXPECT_EQ(closed->GetBorders(), nullptr);
  m_factory.Remove(closed);
  QVRFyrPolygon* empty = m_factory.CreateFyrPolygon();
  EXPECT_EQ(empty->GetBorders(), nullptr);
  m_factory.Remove(empty);
}

TEST_F(QVRFyrPolygonTopologyTest, BorderScanReadsPositionsFromItsPolygon) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Triangle());
  QVRFyrSetOfScans* set = p->GetBorders();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetNbScans(), 1);
  QVRFyrScan* scan = set->GetScan(1);
  EXPECT_EQ(scan->GetNbPoints(true), 4);
  EXPECT_EQ(scan->GetPointNumber(1), 1);
  EXPECT_EQ(scan->GetPointNumber(2), 2);
  EXPECT_EQ(scan->GetPointNumber(4), 1);
  QVRMathPoint q;
  ASSERT_TRUE(scan->GetPointCoordinates(3, q));
  EXPECT_EQ(q, QVRMathPoint(0, 1, 0));
  EXPECT_EQ(set->GetScan(0), nullptr);
  EXPECT_EQ(set->GetScan(2), nullptr);
  m_factory.Remove(p);  // the scan outlives its polygon but can no longer read positions
  EXPECT_FALSE(scan->GetPointCoordinates(3, q));
  int count = -1;
  double* xyz = reinterpret_cast<double*>(1);
  EXPECT_FALSE(scan->GetPointCoordinates(count, xyz));
  EXPECT_EQ(xyz, nullptr);
  m_factory.Remove(set);
}

TEST_F(QVRFyrPolygonTopologyTest, ManifoldWhenEveryVertexHasOneFanAndEveryEdgeAtMostTwoTriangles) {
  QVRTestMesh repeated = QVRTestMeshes::Grid(2);
  repeated.triangles.push_back({1, 2, 2});
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    bool manifold;
  };
  const Case cases[] = {
      {"grid", QVRTestMeshes::Grid(3), true},
      {"annulus", QVRTestMeshes::Annulus(8), true},
      {"open cube", QVRTestMeshes::OpenCube(), true},
      {"tetrahedron", QVRTestMeshes::Tetrahedron(), true},
      {"pinched vertex", QVRTestMeshes::PinchedVertex(), false},
      {"three triangles on an edge", QVRTestMeshes::ThreeTrianglesOnAnEdge(), false},
      {"triangle with a repeated corner", repeated, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(c.mesh);
    EXPECT_EQ(p->IsManifold(), c.manifold);
    m_factory.Remove(p);
  }
}

// A fill taken back: what was added on top of a polygon whose fans were read is removed again and
// the polygon compacted. The numbers of the survivors, their attachments and the fans that follow
// them stay right, whether the removals left a gap below the top or not.
TEST_F(QVRFyrPolygonTopologyTest, CompactAfterTakingBackTheTopKeepsNumbersAttachmentsAndFans) {
  struct Case {
    const char* name;
    int gap;  // a triangle removed below the added ones, 0 for none
  };
  for (const Case& c : {Case{"only the top removed", 0}, Case{"a gap below the top too", 3}}) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(4));  // 25 points, 32 triangles
    const int triangles = p->GetNbTriangles(true), points = p->GetMaxVertexNumber();
    QVRFyrAttribute onTriangle, onVertex;
    ASSERT_TRUE(p->SetTriangleAttribute(5, &onTriangle));
    ASSERT_TRUE(p->SetVertexAttribute(7, &onVertex));
    for (int v = 1; v <= points; ++v) {
      QVRRawCollint around;
      p->GetTrianglesAroundVertex(v, around);  // the fans are built and then follow the edits
    }
    const int top = p->AddPoint(QVRMathPoint(0.5, 0.5, 1.0));
    for (int v : {1, 2, 3}) p->AddTriangle(v, v + 1, top);
    ASSERT_TRUE(p->SetTriangleAttribute(triangles + 1, &onTriangle));
    if (c.gap) {
      ASSERT_TRUE(p->RemoveTriangle(c.gap));
    }
    for (int t = p->GetNbTriangles(true); t > triangles; --t) p->RemoveTriangle(t);
    p->RemovePoint(top);
    p->Compact();

    const int shift = c.gap ? 1 : 0;
    EXPECT_EQ(p->GetNbTriangles(true), triangles - shift);
    EXPECT_EQ(p->GetNbTriangles(false), triangles - shift);
    EXPECT_EQ(p->GetMaxVertexNumber(), points);
    EXPECT_EQ(p->GetTriangleAttribute(5 - shift), &onTriangle);
    EXPECT_EQ(p->GetVertexAttribute(7), &onVertex);
    // A point and a triangle added now take the next numbers, without the attachment of the
    // triangle taken back, and join the fans.
    const int apex = p->AddPoint(QVRMathPoint(0.5, 0.5, -1.0));
    EXPECT_EQ(apex, points + 1);
    const int added = p->AddTriangle(1, 7, apex);
    EXPECT_EQ(added, triangles - shift + 1);
    EXPECT_EQ(p->GetTriangleAttribute(added), nullptr);
    BruteForce brute(*p);
    for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
      QVRRawCollint around;
      p->GetTrianglesAroundVertex(v, around);
      EXPECT_EQ(around.Vector(), brute.Around(v)) << "vertex " << v;
    }
    for (const auto& [t, corners] : brute.triangles) {
      int v[3], n[3];
      ASSERT_TRUE(p->GetTriangleNeighbours(t, v, n));
      for (int s = 0; s < 3; ++s) {
        const std::vector<int> on = brute.OnEdge(corners[s], corners[(s + 1) % 3]);
        const int expected = on.size() == 2 ? (on[0] == t ? on[1] : on[0]) : 0;
        if (on.size() <= 2) {
          EXPECT_EQ(n[s], expected) << "triangle " << t << " side " << s;
        }
      }
    }
    m_factory.Remove(p);
  }
}

/*
 * Covers the editing and query interface of the polygon: filling it point by point or from arrays,
 * removing and compacting, neighbours, orientation, sessions, normals, boxes and the mapping
 * between points and vertices. Numbers start at 1 and a removal leaves a gap that lasts until
 * Compact, whereas exchanged arrays use dense 0-based ranks. Many tests therefore take a snapshot
 * of the live triangles, edit, and compare numbers or positions afterwards. The fixture's factory
 * owns the polygons, which have to be removed before a test ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

namespace {

using Tri = std::array<int, 3>;

// Live triangles in number order, as (number, corners).
std::vector<std::pair<int, Tri>> LiveTriangles(const QVRFyrPolygon& p) {
  // GetNbTriangles(true) is the highest number handed out, gaps included, while false counts the
  // live ones. Looping to the live count would miss triangles that come after a gap.
  std::vector<std::pair<int, Tri>> out;
  for (int t = 1; t <= p.GetNbTriangles(true); ++t) {
    int v[3];
    if (p.GetTriangle(t, v)) out.push_back({t, {v[0], v[1], v[2]}});
  }
  return out;
}

class QVRFyrPolygonTest : public ::testing::Test {
protected:
  // A test that forgets m_factory.Remove on one of its polygons fails here, even if its own checks
  // passed.
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory"; }
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return QVRTestMeshes::ToPolygon(m_factory, mesh); }
  QVRGeoFactory m_factory;
};

}  // namespace

TEST_F(QVRFyrPolygonTest, KeepsEveryBuilderMeshAsGiven) {
  // The list mixes regular meshes with degenerate ones: no area, a NaN point, three triangles on
  // one edge. None may be repaired, merged or dropped on the way in.
  const QVRTestMesh meshes[] = {QVRTestMeshes::Triangle(),       QVRTestMeshes::TwoTrianglesSharingAnEdge(),
                                QVRTestMeshes::Tetrahedron(),    QVRTestMeshes::OpenCube(),
                                QVRTestMeshes::Grid(3),          QVRTestMeshes::Annulus(6),
                                QVRTestMeshes::PinchedVertex(),  QVRTestMeshes::ZeroAreaFace(),
                                QVRTestMeshes::NaNVertex(),      QVRTestMeshes::ThreeTrianglesOnAnEdge()};
  for (const QVRTestMesh& m : meshes) {
    SCOPED_TRACE(m.name);
    QVRFyrPolygon* p = Make(m);
    ASSERT_EQ(p->GetNbTriangles(true), static_cast<int>(m.triangles.size()));
    ASSERT_EQ(p->GetNbPoints(true), static_cast<int>(m.points.size()));
    for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
      int v[3];
      ASSERT_TRUE(p->GetTriangle(t, v));
      EXPECT_EQ((Tri{v[0], v[1], v[2]}), m.triangles[t - 1]);
    }
    for (int k = 1; k <= p->GetNbPoints(true); ++k) {
      QVRMathPoint q;
      ASSERT_TRUE(p->GetVertexCoordinates(k, q));
      for (int i = 0; i < 3; ++i) {
        // NaN is not equal to itself, so a plain comparison would fail on a coordinate that was
        // kept correctly.
        if (std::isnan(m.points[k - 1][i]))
          EXPECT_TRUE(std::isnan(q[i]));
        else
          EXPECT_EQ(q[i], m.points[k - 1][i]);
      }
    }
    m_factory.Remove(p);
  }
}

TEST_F(QVRFyrPolygonTest, NonManifoldEdgeAndBowTieStayNonManifold) {
  QVRFyrPolygon* fin = Make(QVRTestMeshes::ThreeTrianglesOnAnEdge());
  int t1 = -1, t2 = -1;
  // The return value is the full count of 3 although there is room for two triangles; t1 and t2
  // receive the first two in number order.
  EXPECT_EQ(fin->GetTrianglesAroundEdge(1, 2, t1, t2), 3);
  EXPECT_EQ(t1, 1);
  EXPECT_EQ(t2, 2);
  // Across the shared side each triangle sees the next one on the edge, the last the first.
  const int expected[3] = {2, 3, 1};
  for (int t = 1; t <= 3; ++t) {
    int v[3], n[3];
    ASSERT_TRUE(fin->GetTriangleNeighbours(t, v, n));
    // Side s runs from corner s to the next corner, and the last one from corner 2 back to corner
    // 0. The expression finds the side whose ends are points 1 and 2 in either direction: corners
    // (2, 1, 5) would give side 0.
    int side = (v[0] == 1 || v[0] == 2) && (v[1] == 1 || v[1] == 2) ? 0 : ((v[1] == 1 || v[1] == 2) ? 1 : 2);
    EXPECT_EQ(n[side], expected[t - 1]) << "triangle " << t;
    for (int s = 0; s < 3; ++s) {
      if (s != side) {
        // A side with no other triangle on it reports neighbour 0, which is no valid number.
        EXPECT_EQ(n[s], 0);
      }
    }
  }
  m_factory.Remove(fin);

  QVRFyrPolygon* bowTie = Make(QVRTestMeshes::PinchedVertex());
  QVRRawCollint around;
  // The two triangles share point 1 but no side. The search around the vertex finds both, yet
  // neither is a neighbour of the other.
  EXPECT_EQ(bowTie->GetTrianglesAroundVertex(1, around), 2);
  int v[3], n[3];
  ASSERT_TRUE(bowTie->GetTriangleNeighbours(1, v, n));
  EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{0, 0, 0}));
  m_factory.Remove(bowTie);
}

TEST_F(QVRFyrPolygonTest, RemovalsLeaveGapsAndCompactKeepsOrder) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(3));  // 16 points, 18 triangles
  ASSERT_TRUE(p->RemoveTriangle(5));   // (3, 4, 8): corner 4 is left without triangle
  ASSERT_TRUE(p->RemoveTriangle(12));
  ASSERT_TRUE(p->RemovePoint(13));     // corner (0, 3) and its only triangle 14
  EXPECT_FALSE(p->IsATriangle(14));
  // The bound stays at 18 after the removals, while the live count drops by three: triangles 5 and
  // 12, and 14 along with its point.
  EXPECT_EQ(p->GetNbTriangles(true), 18);
  EXPECT_EQ(p->GetNbTriangles(false), 15);
  EXPECT_EQ(p->GetNbPoints(true), 16);
  EXPECT_EQ(p->GetNbPoints(false), 15);
  EXPECT_EQ(p->AddPoint(QVRMathPoint(9, 9, 9)), 17);  // numbered after the highest one handed out
  EXPECT_FALSE(p->IsAVertex(17));                     // a point without triangle is no vertex
  EXPECT_FALSE(p->IsAVertex(4));
  // Point 4 has lost its triangle but still exists, so it maps to itself although it is no vertex.
  EXPECT_EQ(p->GetVertexOfPoint(4), 4);
  // Of the 17 numbers, 13 is removed and 4 and 17 have no triangle, which leaves 14 vertices.
  EXPECT_EQ(p->GetNbVertices(), 14);

  // Expected survivors in order, with their corners as positions (numbers change, places do not).
  std::vector<std::array<QVRMathPoint, 3>> before;
  for (const auto& [t, c] : LiveTriangles(*p)) {
    std::array<QVRMathPoint, 3> q;
    for (int i = 0; i < 3; ++i) p->GetVertexCoordinates(c[i], q[i]);
    before.push_back(q);
  }
  // The first gap is at triangle 5, so the first four entries of the list are exactly triangles 1
  // to 4.
  std::vector<Tri> firstFour;
  for (int t = 1; t <= 4; ++t) firstFour.push_back(LiveTriangles(*p)[t - 1].second);

  p->Compact();
  EXPECT_EQ(p->GetNbTriangles(true), 15);
  EXPECT_EQ(p->GetNbTriangles(false), 15);
  // Compact closes the gap at 13 but keeps points without a triangle, so 17 numbers become 16.
  EXPECT_EQ(p->GetNbPoints(true), 16);
  EXPECT_EQ(p->GetMaxVertexNumber(), 16);
  auto after = LiveTriangles(*p);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); ++k) {
    EXPECT_EQ(after[k].first, static_cast<int>(k) + 1);
    for (int i = 0; i < 3; ++i) {
      QVRMathPoint q;
      p->GetVertexCoordinates(after[k].second[i], q);
      // Corners are compared position by position, so a triangle whose corners were rotated or
      // reversed would fail as well.
      EXPECT_EQ(q, before[k][i]) << "triangle " << k + 1 << " corner " << i;
    }
  }
  // Below the first gaps (triangle 5, point 13) nothing was renumbered.
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(after[t - 1].second, firstFour[t - 1]);
  QVRMathPoint moved;
  // The point added as 17 lies above one gap, so it moves down by one.
  ASSERT_TRUE(p->GetVertexCoordinates(16, moved));
  EXPECT_EQ(moved, QVRMathPoint(9, 9, 9));
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTest, RemovingAPointOrVertexRemovesItsTriangles) {
  for (bool asVertex : {false, true}) {
    SCOPED_TRACE(asVertex ? "RemoveVertex" : "RemovePoint");
    QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));  // centre point 5 is in 6 triangles
    ASSERT_TRUE(asVertex ? p->RemoveVertex(5) : p->RemovePoint(5));
    // Grid(2) has 8 triangles, and the 6 around the centre go with it.
    EXPECT_EQ(p->GetNbTriangles(false), 2);
    for (const auto& [t, c] : LiveTriangles(*p)) EXPECT_TRUE(c[0] != 5 && c[1] != 5 && c[2] != 5) << t;
    // A removed point answers 0, unlike a point that merely has no triangle.
    EXPECT_EQ(p->GetVertexOfPoint(5), 0);
    QVRRawCollint around;
    EXPECT_EQ(p->GetTrianglesAroundVertex(5, around), 0);
    EXPECT_FALSE(p->RemoveTriangle(2));  // already gone with the point
    m_factory.Remove(p);
  }
}

TEST_F(QVRFyrPolygonTest, RefusedEditsChangeNothingAndSaySo) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. AddTriangle returns a
    // number, with 0 for a refusal, so those cases compare with 0 to fit the bool.
    bool (*edit)(QVRFyrPolygon&);
    const char* message;
  };
  const Case cases[] = {
      {"triangle on point 0", [](QVRFyrPolygon& p) { return p.AddTriangle(0, 1, 2) != 0; }, "AddTriangle"},
      {"triangle on a removed point",
       [](QVRFyrPolygon& p) { return p.AddTriangle(1, 2, 9) != 0; }, "AddTriangle"},
      {"triangle beyond the points", [](QVRFyrPolygon& p) { return p.AddTriangle(1, 2, 99) != 0; }, "AddTriangle"},
      {"rewrite onto a missing point",
       [](QVRFyrPolygon& p) {
         const int v[3] = {1, 2, -4};
         return p.SetTriangle(1, v);
       },
       "SetTriangle"},
      {"rewrite a missing triangle",
       [](QVRFyrPolygon& p) {
         const int v[3] = {1, 2, 3};
         return p.SetTriangle(40, v);
       },
       "SetTriangle"},
      {"remove triangle 0", [](QVRFyrPolygon& p) { return p.RemoveTriangle(0); }, "RemoveTriangle"},
      {"remove point beyond", [](QVRFyrPolygon& p) { return p.RemovePoint(17); }, "RemovePoint"},
      {"move a missing point",
       [](QVRFyrPolygon& p) { return p.SetVertexCoordinates(-1, QVRMathPoint()); }, "SetVertexCoordinates"},
      {"arrays into a full polygon",
       [](QVRFyrPolygon& p) {
         // These arrays are valid in themselves; the call is refused because the polygon already
         // has content.
         const double xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
         const int idx[3] = {0, 1, 2};
         return p.SetVertexAndTriangleArrays(3, xyz, 1, idx);
       },
       "not empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));
    // Gives the cases a removed point within the number range: 9 is refused as dead, while 99 and
    // 17 lie beyond the range.
    ASSERT_TRUE(p->RemovePoint(9));
    auto before = LiveTriangles(*p);
    int bound = p->GetNbPoints(true);
    QVRTestDebugCapture debug;
    EXPECT_FALSE(c.edit(*p));
    EXPECT_TRUE(debug.Contains(c.message)) << debug.Text();
    EXPECT_EQ(LiveTriangles(*p), before);
    // The bound is checked too, because a refused edit must not use up a point number.
    EXPECT_EQ(p->GetNbPoints(true), bound);
    m_factory.Remove(p);
  }
}

TEST_F(QVRFyrPolygonTest, BulkArraysRefuseBadInputAndRoundTrip) {
  const double xyz[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // Indices in bulk arrays are 0-based, so with 4 points 3 is the last valid one and the 4 in
  // outOfRange is just past the end.
  const int good[6] = {0, 1, 2, 0, 2, 3};
  const int outOfRange[6] = {0, 1, 2, 0, 2, 4};
  const int negative[6] = {0, -1, 2, 0, 2, 3};
  struct Case {
    const char* name;
    int nPoints;
    const double* xyz;
    int nTriangles;
    const int* idx;
  };
  const Case bad[] = {{"index past the points", 4, xyz, 2, outOfRange}, {"negative index", 4, xyz, 2, negative},
                      {"null points", 4, nullptr, 2, good},             {"null triangles", 4, xyz, 2, nullptr},
                      {"negative count", -1, xyz, 0, good}};
  // All bad cases run on the same polygon. A refused call that left anything behind would show in
  // the zero counts, and would spoil the good fill below, which needs an empty polygon.
  QVRFyrPolygon* p = m_factory.CreateFyrPolygon();
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture debug;
    EXPECT_FALSE(p->SetVertexAndTriangleArrays(c.nPoints, c.xyz, c.nTriangles, c.idx));
    EXPECT_TRUE(debug.Contains("SetVertexAndTriangleArrays"));
    EXPECT_EQ(p->GetNbPoints(true), 0);
    EXPECT_EQ(p->GetNbTriangles(true), 0);
  }
  ASSERT_TRUE(p->SetVertexAndTriangleArrays(4, xyz, 2, good));
  p->Finalize();
  // The && makes sure that point 5 exists before the triangle that uses it is added. The new
  // numbers follow on from the 4 points and 2 triangles of the arrays.
  ASSERT_TRUE(p->AddPoint(QVRMathPoint(5, 5, 5)) == 5 && p->AddTriangle(3, 5, 4) == 3);
  ASSERT_TRUE(p->RemoveTriangle(1));
  // Point 2 was used by triangle 1 alone, which is already gone, so no further triangle is lost.
  ASSERT_TRUE(p->RemovePoint(2));  // a gap in both numberings

  int n = 0, m = 0;
  double* outXyz = nullptr;
  int* outIdx = nullptr;
  ASSERT_TRUE(p->GetVertexAndTriangleArrays(n, outXyz, m, outIdx));
  // The caller owns the returned arrays, which are released with delete[]; that is why the array
  // form of unique_ptr takes them.
  std::unique_ptr<double[]> ownXyz(outXyz);
  std::unique_ptr<int[]> ownIdx(outIdx);
  ASSERT_EQ(n, 4);
  ASSERT_EQ(m, 2);
  // Points 1, 3, 4, 5 become ranks 0..3; triangles 2 and 3 keep their order.
  EXPECT_EQ(std::vector<int>(outIdx, outIdx + 6), (std::vector<int>{0, 1, 2, 1, 3, 2}));
  // Point 5 has rank 3, so its coordinates start at 3 * 3 = 9.
  EXPECT_EQ(std::vector<double>(outXyz + 9, outXyz + 12), (std::vector<double>{5, 5, 5}));

  QVRFyrPolygon* copy = m_factory.CreateFyrPolygon();
  ASSERT_TRUE(copy->SetVertexAndTriangleArrays(n, outXyz, m, outIdx));
  // The arrays number points and triangles without gaps. The source has to be compacted before its
  // numbers can match those of the copy.
  p->Compact();
  EXPECT_EQ(LiveTriangles(*copy), LiveTriangles(*p));
  m_factory.Remove(copy);

  // Single-precision arrays fill the same way and are refused the same way.
  const float narrow[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.25f};
  QVRFyrPolygon* fromFloats = m_factory.CreateFyrPolygon();
  {
    QVRTestDebugCapture debug;
    // The cast selects the float overload; a bare nullptr would fit both pointer types.
    EXPECT_FALSE(fromFloats->SetVertexAndTriangleArrays(4, static_cast<const float*>(nullptr), 2, good));
    EXPECT_FALSE(fromFloats->SetVertexAndTriangleArrays(4, narrow, 2, outOfRange));
    EXPECT_TRUE(debug.Contains("SetVertexAndTriangleArrays"));
  }
  ASSERT_TRUE(fromFloats->SetVertexAndTriangleArrays(4, narrow, 2, good));
  QVRMathPoint fourth;
  ASSERT_TRUE(fromFloats->GetVertexCoordinates(4, fourth));
  // 0.25 is exact in single precision, so widening to double allows an exact comparison.
  EXPECT_EQ(fourth, QVRMathPoint(0, 1, 0.25));
  int corners[3];
  ASSERT_TRUE(fromFloats->GetTriangle(2, corners));
  // The 0-based indices 0, 2, 3 of the second triangle turn into point numbers 1, 3, 4.
  EXPECT_EQ(std::vector<int>(corners, corners + 3), (std::vector<int>{1, 3, 4}));
  m_factory.Remove(fromFloats);
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTest, MeshArraysNameTheSourceNumbers) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));
  ASSERT_TRUE(p->RemoveTriangle(1));
  ASSERT_TRUE(p->RemovePoint(3));
  int n = 0, m = 0;
  double* xyz = nullptr;
  int *points = nullptr, *idx = nullptr, *triangles = nullptr;
  // Besides the 0-based mesh, this call returns two lookup tables: points gives the source number
  // of each rank, triangles that of each output triangle. All four arrays belong to the caller.
  ASSERT_TRUE(p->GetMeshArrays(n, xyz, points, m, idx, triangles));
  std::unique_ptr<double[]> a(xyz);
  std::unique_ptr<int[]> b(points), c(idx), d(triangles);
  ASSERT_EQ(n, 8);
  // Number 3 is left out, so from rank 2 on the source number is rank + 2: rank 2 is point 4.
  EXPECT_EQ(std::vector<int>(points, points + n), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9}));
  for (int k = 0; k < m; ++k) {
    int v[3];
    ASSERT_TRUE(p->GetTriangle(triangles[k], v));
    // Going from index to rank to source number must give back the corners of the source triangle
    // in the same order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(points[idx[3 * k + i]], v[i]);
  }
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTest, OrientationFlagMarksTrianglesAgainstTheirNeighbours) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(4));  // 32 triangles
  const int flipped[] = {1, 17, 30};  // 1: the lowest triangle does not set the orientation
  for (int t : flipped) {
    int v[3];
    ASSERT_TRUE(p->GetTriangle(t, v));
    // Swapping two corners reverses the winding and leaves the point set as it was.
    std::swap(v[1], v[2]);
    ASSERT_TRUE(p->SetTriangle(t, v));
  }
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int v[3];
    bool agrees = false;
    // This overload also reports whether the triangle runs the same way as the majority of its
    // component, here 29 against 3.
    ASSERT_TRUE(p->GetTriangle(t, v, agrees));
    bool isFlipped = t == 1 || t == 17 || t == 30;
    EXPECT_EQ(agrees, !isFlipped) << "triangle " << t;
  }
  // Reversing the whole component changes no flag: the majority defines the orientation.
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int v[3];
    p->GetTriangle(t, v);
    std::swap(v[1], v[2]);
    p->SetTriangle(t, v);
  }
  int v[3];
  bool agrees = true;
  ASSERT_TRUE(p->GetTriangle(1, v, agrees));
  EXPECT_FALSE(agrees);
  // Triangle 4 was reversed along with the 28 others that agreed before, so it is still on the
  // majority side.
  ASSERT_TRUE(p->GetTriangle(4, v, agrees));
  EXPECT_TRUE(agrees);
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTest, SessionsNestAndUnmatchedEndIsHarmless) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Triangle());
  EXPECT_FALSE(p->IsInSession());
  p->BeginSession();
  p->BeginSession();
  p->EndSession();
  // Sessions are counted: after two begins, one end leaves the outer session open.
  EXPECT_TRUE(p->IsInSession());
  p->EndSession();
  EXPECT_FALSE(p->IsInSession());
  // Capturing starts after the matched ends, so the message can come only from the surplus one.
  QVRTestDebugCapture debug;
  p->EndSession();
  EXPECT_FALSE(p->IsInSession());
  EXPECT_TRUE(debug.Contains("no session is open"));
  p->Prepare(0);
  EXPECT_TRUE(p->IsPrepared());
  p->Unprepare();
  EXPECT_FALSE(p->IsPrepared());
  m_factory.Remove(p);
}

TEST_F(QVRFyrPolygonTest, TriangleChecksNormalsAndBox) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::ZeroAreaFace());
  // AddTriangle accepts a repeated corner as long as the points exist; the check below is what
  // rejects such a triangle.
  int repeated = p->AddTriangle(1, 1, 4);
  EXPECT_TRUE(p->CheckTriangle228(1));
  EXPECT_TRUE(p->CheckTriangle228(2));  // no area, but three distinct corners
  EXPECT_FALSE(p->CheckTriangle228(repeated));
  EXPECT_FALSE(p->CheckTriangle228(99));
  QVRMathVector n;
  ASSERT_TRUE(p->GetTriangleNormal(1, n, true));
  EXPECT_EQ(n, QVRMathVector(0, 0, 1));
  ASSERT_TRUE(p->GetTriangleNormal(1, n, false));
  EXPECT_EQ(n, QVRMathVector(0, 0, 1));
  // A triangle without area still succeeds and gives the zero vector, so a true return does not
  // promise a usable direction.
  ASSERT_TRUE(p->GetTriangleNormal(2, n, true));
  EXPECT_EQ(n, QVRMathVector(0, 0, 0));
  QVRMathBox box = p->GetBoundingBox();
  EXPECT_EQ(box.GetLowLimit(), QVRMathPoint(0, 0, 0));
  EXPECT_EQ(box.GetHighLimit(), QVRMathPoint(2, 1, 0));
  EXPECT_FALSE(p->IsClosed213());
  m_factory.Remove(p);

  QVRFyrPolygon* nan = Make(QVRTestMeshes::NaNVertex());
  EXPECT_EQ(nan->GetBoundingBox().GetHighLimit(), QVRMathPoint(1, 1, 0));  // the NaN point is left out
  m_factory.Remove(nan);

  QVRFyrPolygon* closed = Make(QVRTestMeshes::Tetrahedron());
  // Every edge of the tetrahedron has two triangles, so no border is left open.
  EXPECT_TRUE(closed->IsClosed213());
  m_factory.Remove(closed);
}

TEST_F(QVRFyrPolygonTest, PointsAndVerticesMapByIdentity) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  // The temporary array lives until the end of the full expression, long enough for the call to
  // read its three floats.
  int lone = p->AddFloatPoint(std::array<float, 3>{0.5f, 0.25f, 0.0f}.data());
  EXPECT_EQ(lone, 5);
  EXPECT_EQ(p->GetVertexOfPoint(lone), lone);
  EXPECT_FALSE(p->IsAVertex(lone));
  // Number 6 was never handed out and gives 0, whereas the lone point 5 maps to itself.
  EXPECT_EQ(p->GetVertexOfPoint(6), 0);
  float f[3];
  ASSERT_TRUE(p->GetVertexCoordinatesFloat(lone, f));
  EXPECT_EQ(f[1], 0.25f);
  const int asked[3] = {4, 1, 3};
  int points[3];
  EXPECT_TRUE(p->GetPointsOfVertices(3, asked, points));
  // The answers come in the order asked, not sorted.
  EXPECT_EQ((Tri{points[0], points[1], points[2]}), (Tri{4, 1, 3}));
  QVRMathPoint where[3];
  // The overload taking points instead of ints returns the coordinates of the same vertices.
  EXPECT_TRUE(p->GetPointsOfVertices(3, asked, where));
  EXPECT_EQ(where[0], QVRMathPoint(0, 1, 0));
  int count = 0;
  int* vertices = nullptr;
  ASSERT_TRUE(p->GetVertices(count, vertices));
  std::unique_ptr<int[]> own(vertices);
  // The lone point 5 is missing from the list, since only points used by a triangle count as
  // vertices.
  EXPECT_EQ(std::vector<int>(vertices, vertices + count), (std::vector<int>{1, 2, 3, 4}));
  QVRListPtrQVRFyrCell cells;
  p->GetCells257(cells);
  ASSERT_EQ(cells.Size(), 1);
  // The list is 1-based, and the polygon returns itself as its single cell.
  EXPECT_EQ(cells[1], p);
  m_factory.Remove(p);
}

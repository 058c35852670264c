#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

using Configure = std::function<void(QVRTqmMeshSegmentationOperator&)>;

// One segmentation of a test mesh, on a point-cloud polygon or on a poly mesh.
class Segmented {
public:
  /// `removed`: vertices taken out of the mesh, with their triangles, before the operator is made.
  Segmented(const QVRTestMesh& mesh, bool polyMesh, const Configure& configure = {},
            const std::vector<int>& removed = {})
      : m_source(mesh) {
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
      for (int v : removed)
        if (std::count(mesh.triangles[t].begin(), mesh.triangles[t].end(), v)) m_gone.insert(static_cast<int>(t) + 1);
    if (polyMesh) {
      m_mesh = QVRTestMeshes::ToPolyMesh(mesh);
      for (int v : removed) m_mesh->RemoveVertex(v);
      m_op.reset(QVRTqmCreateMeshSegmentationOperator(m_mesh));
    } else {
      m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
      for (int v : removed) m_polygon->RemoveVertex(v);
      m_op.reset(QVRTqmCreateMeshSegmentationOperator(m_polygon));
    }
    if (configure) configure(*m_op);
    m_diag = m_op->Run();
  }
  ~Segmented() {
    DeleteOperator();
    if (m_mesh) m_mesh->Release();
    if (m_polygon) m_factory.Remove(m_polygon, 0);
  }
  Segmented(const Segmented&) = delete;
  Segmented& operator=(const Segmented&) = delete;

  QVRDylDiag Diag() const { return m_diag; }
  QVRTqmMeshSegmentationOperator& Op() { return *m_op; }
  /// Deletes the operator before the mesh.
  void DeleteOperator() { m_op.reset(); }
  const QVRTestMesh& Source() const { return m_source; }
  /// Triangles of the source that the mesh no longer has.
  bool Gone(int t) const { return m_gone.count(t) > 0; }
  std::vector<QVRTqmMeshRegion*> FinalRegions() {
    QVRRawCollPV* list = nullptr;
    m_op->GetFinalRegions(list);
    std::vector<QVRTqmMeshRegion*> regions;
    for (void* p : list->Vector()) regions.push_back(static_cast<QVRTqmMeshRegion*>(p));
    return regions;
  }
  /// Vertex number of a boundary index (a point number on the polygon).
  int VertexOf(int index) const { return m_polygon ? m_polygon->GetVertexOfPoint(index) : index; }

private:
public:
  QVRTestDebugCapture m_capture;

private:
  QVRTestMesh m_source;
  std::set<int> m_gone;
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRIPolyMesh* m_mesh = nullptr;
  std::unique_ptr<QVRTqmMeshSegmentationOperator> m_op;
  QVRDylDiag m_diag = QVRDylDiag_OK;
};

using Edge = std::pair<int, int>;
Edge Key(int a, int b) { return a < b ? Edge{a, b} : Edge{b, a}; }

std::map<Edge, std::vector<int>> EdgeTriangles(const Segmented& segmented) {
  const QVRTestMesh& mesh = segmented.Source();
  std::map<Edge, std::vector<int>> edges;
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (int s = 0; s < 3 && !segmented.Gone(static_cast<int>(t) + 1); ++s)
      edges[Key(mesh.triangles[t][s], mesh.triangles[t][(s + 1) % 3])].push_back(static_cast<int>(t) + 1);
  return edges;
}

// Each triangle in exactly one final region, each region edge-connected, each boundary of the
// connexity running along mesh edges between exactly its two side regions (or one region and the
// border), and every mesh edge between two regions on exactly one boundary.
void ExpectPartition(Segmented& s) {
  const QVRTestMesh& mesh = s.Source();
  const auto edges = EdgeTriangles(s);
  std::vector<QVRTqmMeshRegion*> owner(mesh.triangles.size() + 1, nullptr);
  const std::vector<QVRTqmMeshRegion*> regions = s.FinalRegions();
  ASSERT_FALSE(regions.empty());
  for (QVRTqmMeshRegion* region : regions) {
    QVRRawCollint* triangles = nullptr;
    ASSERT_GT(region->GetAllTriangles(triangles), 0);
    for (int t : triangles->Vector()) {
      ASSERT_TRUE(t >= 1 && t <= static_cast<int>(mesh.triangles.size()));
      EXPECT_EQ(owner[t], nullptr) << "triangle " << t << " in two regions";
      owner[t] = region;
    }
  }
  for (size_t t = 1; t < owner.size(); ++t)
    if (!s.Gone(static_cast<int>(t))) {
      EXPECT_NE(owner[t], nullptr) << "triangle " << t << " in no region";
    }

  for (QVRTqmMeshRegion* region : regions) {
    QVRRawCollint* triangles = nullptr;
    region->GetAllTriangles(triangles);
    std::set<int> reached{(*triangles)[1]};
    std::vector<int> queue{(*triangles)[1]};
    while (!queue.empty()) {
      const int t = queue.back();
      queue.pop_back();
      for (int c = 0; c < 3; ++c)
        for (int u : edges.at(Key(mesh.triangles[t - 1][c], mesh.triangles[t - 1][(c + 1) % 3])))
          if (owner[u] == region && reached.insert(u).second) queue.push_back(u);
    }
    EXPECT_EQ(static_cast<int>(reached.size()), triangles->Size()) << "region " << region->GetLabel() << " split";
  }

  QVRTqmMeshRegionsConnexity* connexity = nullptr;
  ASSERT_EQ(s.Op().GetRegionsConnexity(connexity), QVRDylDiag_OK);
  ASSERT_NE(connexity, nullptr);
  QVRRawCollPV* boundaries = nullptr;
  connexity->GetAllBoundaries(boundaries);
  std::map<Edge, int> covered;
  if (boundaries)
    for (void* p : boundaries->Vector()) {
      auto* boundary = static_cast<QVRTqmMeshRegionBoundary*>(p);
      QVRTqmMeshRegion *a = nullptr, *b = nullptr;
      boundary->GetSideRegions(a, b);
      EXPECT_NE(a, b);
      const std::set<QVRTqmMeshRegion*> sides{a, b};
      const QVRRawCollint* indexes = nullptr;
      boundary->GetVerticesIndexes(indexes);
      ASSERT_NE(indexes, nullptr);
      ASSERT_GE(indexes->Size(), 2);
      for (int i = 1; i < indexes->Size(); ++i) {
        const Edge e = Key(s.VertexOf((*indexes)[i]), s.VertexOf((*indexes)[i + 1]));
        auto found = edges.find(e);
        ASSERT_NE(found, edges.end()) << "boundary step " << e.first << "-" << e.second << " is no mesh edge";
        std::set<QVRTqmMeshRegion*> across;
        for (int t : found->second) across.insert(owner[t]);
        if (found->second.size() == 1) across.insert(nullptr);
        EXPECT_EQ(across, sides) << "edge " << e.first << "-" << e.second;
        ++covered[e];
      }
    }
  for (const auto& [e, triangles] : edges) {
    const bool between = triangles.size() == 2 && owner[triangles[0]] != owner[triangles[1]];
    if (between) {
      EXPECT_EQ(covered[e], 1) << "edge " << e.first << "-" << e.second;
    } else if (triangles.size() == 2) {
      EXPECT_EQ(covered.count(e), 0u) << "edge " << e.first << "-" << e.second;
    }
  }
  connexity->Release();
}

// The face of a shape a triangle lies on, from where its corners are.
using FaceOf = std::function<int(const QVRMathPoint&, const QVRMathPoint&, const QVRMathPoint&)>;

// Caps by height; then a fillet when the centroid lies in a corner square of side f, else the
// nearest flat side of the w x d rectangle.
FaceOf PrismFaces(double w, double d, double h, double f) {
  return [=](const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
    const double eps = 1e-9;
    if (a.z() < eps && b.z() < eps && c.z() < eps) return 1;
    if (a.z() > h - eps && b.z() > h - eps && c.z() > h - eps) return 2;
    const double x = (a.x() + b.x() + c.x()) / 3.0, y = (a.y() + b.y() + c.y()) / 3.0;
    if (f > 0.0 && (x < f || x > w - f) && (y < f || y > d - f)) return 3 + (x < f ? 1 : 0) + (y < f ? 2 : 0);
    const double gaps[4] = {y, w - x, d - y, x};
    return 7 + static_cast<int>(std::min_element(gaps, gaps + 4) - gaps);
  };
}

struct ShapeCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  int regions;  // the faces of the shape
  FaceOf face;
};

const ShapeCase kShapes[] = {
    {"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }, 6,
     [](const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
       // The axis and side on which all three corners agree.
       for (int axis = 0; axis < 3; ++axis)
         for (double side : {0.0, 1.0})
           if (std::abs(a[axis] - side) < 1e-9 && std::abs(b[axis] - side) < 1e-9 && std::abs(c[axis] - side) < 1e-9)
             return 2 * axis + static_cast<int>(side);
       return -1;
     }},
    {"capped cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0); }, 3,
     [](const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
       return PrismFaces(0.0, 0.0, 2.0, 0.0)(a, b, c) <= 2 ? PrismFaces(0.0, 0.0, 2.0, 0.0)(a, b, c) : 0;
     }},
    {"filleted block", [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }, 10,
     PrismFaces(4.0, 3.0, 2.0, 0.5)},
};

// The regions are the faces: one face per region, one region per face.
void ExpectFaces(Segmented& s, const FaceOf& face) {
  const QVRTestMesh& mesh = s.Source();
  std::set<int> seen;
  for (QVRTqmMeshRegion* region : s.FinalRegions()) {
    QVRRawCollint* triangles = nullptr;
    region->GetAllTriangles(triangles);
    std::set<int> faces;
    for (int t : triangles->Vector()) {
      const auto& c = mesh.triangles[t - 1];
      faces.insert(face(mesh.points[c[0] - 1], mesh.points[c[1] - 1], mesh.points[c[2] - 1]));
    }
    ASSERT_EQ(faces.size(), 1u) << "region " << region->GetLabel() << " spans faces";
    EXPECT_TRUE(seen.insert(*faces.begin()).second) << "face " << *faces.begin() << " in two regions";
  }
}

// Each region lies on one face but for a seam of triangles along a tangent edge (at most
// `seam` of them), and no face is the main one of two regions.
void ExpectMainFaces(Segmented& s, const FaceOf& face, double seam) {
  const QVRTestMesh& mesh = s.Source();
  std::set<int> seen;
  for (QVRTqmMeshRegion* region : s.FinalRegions()) {
    QVRRawCollint* triangles = nullptr;
    region->GetAllTriangles(triangles);
    std::map<int, int> faces;
    for (int t : triangles->Vector()) {
      const auto& c = mesh.triangles[t - 1];
      ++faces[face(mesh.points[c[0] - 1], mesh.points[c[1] - 1], mesh.points[c[2] - 1])];
    }
    const auto main = std::max_element(faces.begin(), faces.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_GE(main->second, (1.0 - seam) * triangles->Size()) << "region " << region->GetLabel() << " spans faces";
    EXPECT_TRUE(seen.insert(main->first).second) << "face " << main->first << " in two regions";
  }
}

class QVRTqmMeshSegmentationOperatorTest : public ::testing::TestWithParam<bool> {};

TEST_P(QVRTqmMeshSegmentationOperatorTest, ShapesComeOutAsTheirFaces) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    Segmented s(c.mesh(), GetParam());
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    ExpectPartition(s);
    EXPECT_EQ(static_cast<int>(s.FinalRegions().size()), c.regions);
    ExpectFaces(s, c.face);
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, ContourTrackingKeepsAPartition) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    Segmented s(c.mesh(), GetParam(), [](QVRTqmMeshSegmentationOperator& op) { op.ActivateContourTracking(); });
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    ExpectPartition(s);
    EXPECT_EQ(static_cast<int>(s.FinalRegions().size()), c.regions);
    ExpectFaces(s, c.face);
    QVRListPtrQVRTqmMeshEdge* left = nullptr;
    EXPECT_EQ(s.Op().GetContourTrackingResult(left), 0);  // no candidate edge outlives the run
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, OneShapeGivesItsFacesAtEveryDensity) {
  // The filleted block at about 1 700, 15 000 and 64 000 triangles: the same ten faces each
  // time, up to a seam one triangle wide where a fillet meets a side tangentially.
  for (int n : {1, 3, 6}) {
    SCOPED_TRACE(n);
    Segmented s(QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8 * n, 6 * n, 8 * n, 4 * n), GetParam());
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    EXPECT_EQ(static_cast<int>(s.FinalRegions().size()), 10);
    ExpectMainFaces(s, PrismFaces(4.0, 3.0, 2.0, 0.5), 0.1);
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, BandBoundariesDoNotZigzagThroughARowOfTriangles) {
  // The curvature bands of a torus end between two rings of vertices. A boundary that zigzags
  // through the row of triangles between them leaves every other triangle of the row with two
  // sides on the band across (all three corners on the boundary); no region keeps such a triangle
  // where the edges are not sharp.
  for (const auto& [sectors, tube] : {std::pair{96, 48}, std::pair{183, 55}}) {
    SCOPED_TRACE(sectors);
    Segmented s(QVRTestSurfaces::Torus(sectors, tube, 2.0, 0.6), GetParam());
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    ExpectPartition(s);
    const std::vector<QVRTqmMeshRegion*> regions = s.FinalRegions();
    EXPECT_GT(regions.size(), 1u);
    const QVRTestMesh& mesh = s.Source();
    std::vector<QVRTqmMeshRegion*> owner(mesh.triangles.size() + 1, nullptr);
    for (QVRTqmMeshRegion* region : regions) {
      QVRRawCollint* triangles = nullptr;
      region->GetAllTriangles(triangles);
      for (int t : triangles->Vector()) owner[t] = region;
    }
    const auto edges = EdgeTriangles(s);
    int teeth = 0;
    for (size_t t = 1; t < owner.size(); ++t) {
      std::map<QVRTqmMeshRegion*, int> sides;
      for (int k = 0; k < 3; ++k)
        for (int u : edges.at(Key(mesh.triangles[t - 1][k], mesh.triangles[t - 1][(k + 1) % 3])))
          if (u != static_cast<int>(t) && owner[u] != owner[t]) ++sides[owner[u]];
      for (const auto& [region, count] : sides) teeth += count >= 2 ? 1 : 0;
    }
    EXPECT_EQ(teeth, 0);
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, CurvatureFilterMarksTheFewMostCurvedVertices) {
  // A torus of radii 2 and 1 (k1^2 + k2^2 at most 2, on its inner equator) and, beside it, a
  // sphere of radius 0.35 holding under 1 % of the vertices (k1^2 + k2^2 about 16): above 1.1
  // times the 99th percentile, which falls on the torus, and below ten times it. Exactly the
  // sphere's vertices are filtered; none is sharp at 30 degrees.
  QVRTestMesh two = QVRTestSurfaces::Torus(160, 80, 2.0, 1.0);
  const QVRTestMesh small = QVRTestSurfaces::Sphere(16, 8, 0.35);
  const int offset = static_cast<int>(two.points.size());
  for (const QVRMathPoint& p : small.points) two.points.emplace_back(p.x() + 5.0, p.y(), p.z());
  for (const auto& t : small.triangles) two.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  Segmented s(two, GetParam(), [](QVRTqmMeshSegmentationOperator& op) { op.StopAfterClustering(); });
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmMeshClusterElement* elements = nullptr;
  const int count = s.Op().GetVertexElements(elements);
  ASSERT_EQ(count, static_cast<int>(two.points.size()));
  int filtered = 0;
  for (int i = 0; i < count; ++i) {
    const bool onSmall = elements[i].GetVertexNum() > offset;
    EXPECT_EQ(elements[i].IsFiltered() != 0, onSmall) << "vertex " << elements[i].GetVertexNum();
    filtered += elements[i].IsFiltered() ? 1 : 0;
  }
  EXPECT_EQ(filtered, static_cast<int>(small.points.size()));
  QVRRawCollPV* sharp = nullptr;
  EXPECT_EQ(s.Op().GetSharpVertices(sharp), filtered);
  // The records are the caller's now; the operator goes first, as it detaches them.
  s.DeleteOperator();
  delete[] elements;
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, NoisySmoothMeshIsSegmented) {
  // Every point of a fine sphere pushed in or out by up to a third of the edge: more than half
  // of the vertices see a dihedral angle above 30 degrees. The sharp angle is raised over the
  // mesh's own angles instead of refusing the mesh.
  QVRTestMesh noisy = QVRTestSurfaces::Sphere(96, 48, 1.0);
  std::srand(5);
  const double edge = 2.0 * 3.14159265358979 / 96;
  for (QVRMathPoint& p : noisy.points) {
    const double f = 1.0 + edge * (std::rand() / static_cast<double>(RAND_MAX) - 0.5) * 0.7;
    p = QVRMathPoint(p.x() * f, p.y() * f, p.z() * f);
  }
  Segmented atGivenAngle(noisy, GetParam(), [](QVRTqmMeshSegmentationOperator& op) {
    op.StopAfterSharpVerticesDetection();
  });
  ASSERT_EQ(atGivenAngle.Diag(), QVRDylDiag_OK);
  EXPECT_TRUE(atGivenAngle.m_capture.Contains("Angle sharp relevé à "));
  QVRRawCollPV* sharp = nullptr;
  EXPECT_LE(atGivenAngle.Op().GetSharpVertices(sharp), static_cast<int>(noisy.points.size()) / 2);
  Segmented whole(noisy, GetParam());
  ASSERT_EQ(whole.Diag(), QVRDylDiag_OK);
  ExpectPartition(whole);
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, WantedCountIsMetWhenReachable) {
  // The filleted block has ten faces; merging without a distance limit stops at the count.
  for (int wanted : {1, 2, 5, 9}) {
    SCOPED_TRACE(wanted);
    Segmented s(QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4), GetParam(),
                [wanted](QVRTqmMeshSegmentationOperator& op) { op.SetMaxRegionsAndDistance(wanted, 1e30); });
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    QVRRawCollPV* regions = nullptr;
    EXPECT_EQ(s.Op().GetRegions(regions), wanted);
    EXPECT_EQ(static_cast<int>(s.FinalRegions().size()), wanted);
    ExpectPartition(s);
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, SeparateSmoothPiecesGiveARegionEach) {
  // Two spheres apart: no sharp edge and no link between them. Merged down to two regions, each
  // piece is one region; merged by distance alone, the merging runs out of links once each piece
  // is whole and the run fails.
  QVRTestMesh two = QVRTestSurfaces::Sphere(24, 12, 1.0);
  const QVRTestMesh other = two;
  const int offset = static_cast<int>(two.points.size());
  for (const QVRMathPoint& p : other.points) two.points.emplace_back(p.x() + 5.0, p.y(), p.z());
  for (const auto& t : other.triangles) two.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  Segmented s(two, GetParam(), [](QVRTqmMeshSegmentationOperator& op) { op.SetMaxRegionsAndDistance(2, 0.0); });
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  ExpectPartition(s);
  const std::vector<QVRTqmMeshRegion*> regions = s.FinalRegions();
  ASSERT_EQ(regions.size(), 2u);
  for (QVRTqmMeshRegion* region : regions) EXPECT_EQ(region->GetSize(), other.triangles.size());
  Segmented byDistance(two, GetParam());
  EXPECT_EQ(byDistance.Diag(), QVRDylDiag_OperationFailed);
  EXPECT_TRUE(byDistance.m_capture.Contains("Impossible de déterminer la plus petite edge"));
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, NumberingGapsAreSegmented) {
  // The corner vertex 1 of the cube goes with its triangles: numbers 1 and those triangles' are gaps.
  Segmented s(QVRTestSurfaces::Box(4, 1.0), GetParam(), {}, {1});
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  ExpectPartition(s);
  EXPECT_EQ(static_cast<int>(s.FinalRegions().size()), 6);
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, BadInputIsRefused) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    Configure configure;
    QVRDylDiag expected;
  } cases[] = {
      {"no vertex", QVRTestMesh{}, {}, QVRDylDiag_NoRegion},
      {"every vertex sharp", QVRTestMeshes::Triangle(), {}, QVRDylDiag_OperationFailed},
      {"open mesh: its border is sharp", QVRTestMeshes::OpenCube(), {}, QVRDylDiag_OperationFailed},
      {"NaN vertex", QVRTestMeshes::NaNVertex(), {}, QVRDylDiag_OperationFailed},
      {"non-manifold edge", QVRTestMeshes::ThreeTrianglesOnAnEdge(), {}, QVRDylDiag_OperationFailed},
      {"no cluster", QVRTestSurfaces::Box(3, 1.0),
       [](QVRTqmMeshSegmentationOperator& op) { op.SetClustersNumber(0); }, QVRDylDiag_BadClustersNumber},
      {"no cluster, then eight", QVRTestSurfaces::Box(3, 1.0),
       [](QVRTqmMeshSegmentationOperator& op) {
         op.SetClustersNumber(0);
         op.SetClustersNumber(8);
       },
       QVRDylDiag_BadClustersNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Segmented s(c.mesh, GetParam(), c.configure);
    EXPECT_EQ(s.Diag(), c.expected);
    EXPECT_EQ(s.Op().Run(), c.expected);
    QVRTqmMeshRegionsConnexity* connexity = reinterpret_cast<QVRTqmMeshRegionsConnexity*>(&s);
    EXPECT_EQ(s.Op().GetRegionsConnexity(connexity), c.expected);
    EXPECT_EQ(connexity, nullptr);
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, StepsStopWhereAsked) {
  // Box(4): 98 vertices, 44 of them on the cube's edges (sharp at 90 degrees).
  struct Case {
    const char* name;
    Configure configure;
    int sharp, regions, edges, finals;  // -1: some
    bool connexity;
  } cases[] = {
      {"after the sharp vertices", [](QVRTqmMeshSegmentationOperator& op) { op.StopAfterSharpVerticesDetection(); },
       44, 0, 0, 0, false},
      {"after the clustering", [](QVRTqmMeshSegmentationOperator& op) { op.StopAfterClustering(); }, -1, 0, 0, 0,
       false},
      {"without merging", [](QVRTqmMeshSegmentationOperator& op) { op.DeactivateRegionMerging(); }, -1, -1, 0, 0,
       false},
      {"without final regions", [](QVRTqmMeshSegmentationOperator& op) { op.DeactivateFinalRegionsExtraction(); }, -1,
       6, -1, 0, false},
      {"without connexity output", [](QVRTqmMeshSegmentationOperator& op) { op.SetConnexityOutput(0); }, -1, 6, -1, 6,
       false},
      {"whole run", {}, -1, 6, -1, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Segmented s(QVRTestSurfaces::Box(4, 1.0), GetParam(), c.configure);
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    QVRRawCollPV* list = nullptr;
    QVRListPtrQVRTqmMeshEdge* edges = nullptr;
    auto expect = [](int expected, int actual) {
      if (expected >= 0) EXPECT_EQ(actual, expected);
      else EXPECT_GT(actual, 0);
    };
    expect(c.sharp, s.Op().GetSharpVertices(list));
    expect(c.regions, s.Op().GetRegions(list));
    expect(c.edges, s.Op().GetBoundaryEdges(edges));
    expect(c.finals, s.Op().GetFinalRegions(list));
    QVRTqmMeshRegionsConnexity* connexity = nullptr;
    EXPECT_EQ(s.Op().GetRegionsConnexity(connexity), QVRDylDiag_OK);
    EXPECT_EQ(connexity != nullptr, c.connexity);
    if (connexity) connexity->Release();
    // A second run does not run again.
    EXPECT_EQ(s.Op().Run(), QVRDylDiag_OK);
    expect(c.finals, s.Op().GetFinalRegions(list));
  }
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, CyclingReassignmentStopsAtThePassLimit) {
  // The flat faces of a cube give every record nearly the same curvatures: the moves between
  // clusters cycle, and the passes end at the limit of one pass per record (602 records).
  Segmented s(QVRTestSurfaces::Box(10, 1.0), GetParam(),
              [](QVRTqmMeshSegmentationOperator& op) { op.StopAfterClustering(); });
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  EXPECT_TRUE(s.m_capture.Contains("Risque de boucle inifine"));
  EXPECT_TRUE(s.m_capture.Contains("Nbre de boucles pour la réorganisation des éléments: 603\n"));
  EXPECT_TRUE(s.m_capture.Contains("Check: << OK >>"));
}

TEST_P(QVRTqmMeshSegmentationOperatorTest, HandedOutObjectsOutliveTheOperator) {
  Segmented s(QVRTestSurfaces::Box(4, 1.0), GetParam());
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  QVRTqmMeshClusterElement* elements = nullptr;
  const int count = s.Op().GetVertexElements(elements);
  QVRTqmMeshClusterElement* again = nullptr;
  EXPECT_EQ(s.Op().GetVertexElements(again), 0);
  EXPECT_EQ(again, nullptr);
  QVRTqmMeshRegionsConnexity* connexity = nullptr;
  ASSERT_EQ(s.Op().GetRegionsConnexity(connexity), QVRDylDiag_OK);
  s.DeleteOperator();

  ASSERT_EQ(count, 98);
  for (int i = 0; i < count; ++i) EXPECT_EQ(elements[i].GetVertexNum(), i + 1);
  delete[] elements;
  ASSERT_NE(connexity, nullptr);
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  EXPECT_EQ(n, 6);
  for (int i = 0; i < n; ++i) EXPECT_EQ(regions[i]->GetSize(), 32u);
  std::free(regions);
  connexity->Release();
}

INSTANTIATE_TEST_SUITE_P(BothMeshKinds, QVRTqmMeshSegmentationOperatorTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PolyMesh" : "Polygon"; });

}  // namespace

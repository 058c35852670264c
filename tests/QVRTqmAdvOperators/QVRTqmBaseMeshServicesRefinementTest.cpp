#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"

namespace {

using Services = QVRTqmBaseMeshServices;
using Services3 = QVRTqmBaseMeshServices3;

/// Sets a load-time switch for the life of the object.
class SwitchScope {
public:
  SwitchScope(int& flag, int value) : m_flag(flag), m_saved(flag) { m_flag = value; }
  ~SwitchScope() { m_flag = m_saved; }

private:
  int& m_flag;
  int m_saved;
};

/// Shape of a poly mesh: triangle count, total and projected (z) areas, holes, the smallest and
/// largest triangle areas, and the corner positions of each triangle.
struct Shape {
  int triangles = 0, holes = 0;
  double area = 0.0, projected = 0.0, smallest = 1e300, largest = 0.0;
  std::multiset<std::array<double, 9>> corners;
};

Shape Measure(QVRIPolyMesh* mesh) {
  Shape s;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    if (!mesh->GetTrianglePositions(t, a, b, c)) continue;
    ++s.triangles;
    const QVRMathVector n = (b - a).Cross(c - a);
    s.area += 0.5 * n.Norm();
    s.projected += 0.5 * n[2];
    s.smallest = std::min(s.smallest, 0.5 * n.Norm());
    s.largest = std::max(s.largest, 0.5 * n.Norm());
    s.corners.insert({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
  }
  QVRPolyGetHolesOper holes(mesh);
  s.holes = holes.Run();
  return s;
}

Shape Measure(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* view = nullptr;
  polygon->GetPolyMesh(view, 0);
  const Shape s = Measure(view);
  view->Release();
  return s;
}

/// `count` triangles of the same shape apart from each other along x, numbered from the origin.
QVRTestMesh SeparateTriangles(int count, double scale) {
  QVRTestMesh m{"separate triangles", {}, {}};
  for (int k = 0; k < count; ++k) {
    const double x = 3.0 * k * scale;
    m.points.insert(m.points.end(), {{x, 0, 0}, {x + scale, 0, 0}, {x, scale, 0}});
    m.triangles.push_back({3 * k + 1, 3 * k + 2, 3 * k + 3});
  }
  return m;
}

/// The corners of a test triangle as stored by Measure.
std::array<double, 9> Corners(const QVRTestMesh& mesh, int triangle) {
  std::array<double, 9> c{};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) c[3 * k + i] = mesh.points[mesh.triangles[triangle - 1][k] - 1][i];
  return c;
}

TEST(QVRTqmBaseMeshServicesRefinementTest, PolygonTargetZeroSplitsEveryTriangleOnce) {
  for (unsigned char newer : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(newer));
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
    QVRFyrPolygon* old = polygon;
    Services::RefineMesh(&factory, polygon, 0, 0, newer);
    ASSERT_NE(polygon, old);
    EXPECT_FALSE(factory.Owns(old));
    EXPECT_EQ(factory.GetLiveCount(), 1);
    const Shape s = Measure(polygon);
    EXPECT_EQ(s.triangles, 16);
    EXPECT_NEAR(s.smallest, 0.25, 1e-15);
    EXPECT_NEAR(s.largest, 0.25, 1e-15);
    EXPECT_NEAR(s.projected, 4.0, 1e-12);
    EXPECT_EQ(s.holes, 1);
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, PolygonIsLeftWhenThereIsNothingToDo) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int target;
  } cases[] = {
      {"already at the target", QVRTestMeshes::Grid(2), 8},
      {"above the target", QVRTestMeshes::Grid(2), 5},
      {"every triangle below the floor", SeparateTriangles(2, 1e-4), 0},
  };
  for (const Case& c : cases) {
    for (unsigned char newer : {0, 1}) {
      SCOPED_TRACE(c.name);
      QVRGeoFactory factory;
      QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
      QVRFyrPolygon* old = polygon;
      Services::RefineMesh(&factory, polygon, c.target, 1, newer);
      EXPECT_EQ(polygon, old);
      EXPECT_EQ(polygon->GetNbTriangles(false), static_cast<int>(c.mesh.triangles.size()));
    }
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, PassesRefineUntilTheTargetIsPassed) {
  for (unsigned char newer : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(newer));
    int counts[2] = {0, 0};
    for (unsigned char stop : {0, 1}) {
      QVRGeoFactory factory;
      QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Annulus(12, 2, 1.0, 2.0));
      Services::RefineMesh(&factory, polygon, 150, stop, newer);
      const Shape s = Measure(polygon);
      counts[stop] = s.triangles;
      EXPECT_GT(s.triangles, 150) << "passes run while the count is at most the target";
      EXPECT_EQ(s.holes, 2);
      EXPECT_GT(s.projected, 0.0);
      EXPECT_NEAR(s.projected, s.area, 1e-12) << "no triangle turns over";
    }
    EXPECT_LE(counts[1], counts[0]) << "stopping at the target never gives more";
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, LargestTrianglesAreSplitFirst) {
  // A large triangle far from a small one: while the large halves reach the mean, the small
  // triangle is never split.
  const QVRTestMesh mesh{
      "large and small", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}}, {{1, 2, 3}, {4, 5, 6}}};
  for (unsigned char newer : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(newer));
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
    Services::RefineMesh(&factory, polygon, 3, 1, newer);
    const Shape s = Measure(polygon);
    EXPECT_EQ(s.corners.count(Corners(mesh, 2)), 1u);
    EXPECT_EQ(s.corners.count(Corners(mesh, 1)), 0u);
    EXPECT_NEAR(s.area, 8.5, 1e-12);
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, EqualAreasAreTakenInAFixedOrder) {
  // Three equal triangles: the newer polygon path splits the lower numbers first and leaves the
  // last one, the stable service splits the highest number and leaves the others.
  const QVRTestMesh three = SeparateTriangles(3, 1.0);
  {
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, three);
    Services::RefineMesh(&factory, polygon, 4, 1, 1);
    const Shape s = Measure(polygon);
    EXPECT_EQ(s.triangles, 5);
    EXPECT_EQ(s.corners.count(Corners(three, 1)), 0u);
    EXPECT_EQ(s.corners.count(Corners(three, 2)), 0u);
    EXPECT_EQ(s.corners.count(Corners(three, 3)), 1u);
  }
  QVRGeoFactory factory;
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(three);
  EXPECT_EQ(Services::StableRefineMesh(&factory, mesh, 3, 1), 0);
  const Shape s = Measure(mesh);
  EXPECT_EQ(s.triangles, 4);
  EXPECT_EQ(s.corners.count(Corners(three, 1)), 1u);
  EXPECT_EQ(s.corners.count(Corners(three, 2)), 1u);
  EXPECT_EQ(s.corners.count(Corners(three, 3)), 0u);
  mesh->Release();
}

TEST(QVRTqmBaseMeshServicesRefinementTest, PolyMeshServicesRefineInPlaceUpToTheTarget) {
  for (bool stable : {false, true}) {
    SCOPED_TRACE(stable);
    QVRGeoFactory factory;
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3));
    QVRIPolyMesh* same = mesh;
    if (stable)
      EXPECT_EQ(Services::StableRefineMesh(&factory, mesh, 0, 0), 0);
    else
      Services::RefineMesh(&factory, mesh, 0, 0);
    EXPECT_EQ(Measure(mesh).triangles, 18) << "a target of 0 changes nothing";
    if (stable)
      EXPECT_EQ(Services::StableRefineMesh(&factory, mesh, 60, 0), 0);
    else
      Services::RefineMesh(&factory, mesh, 60, 0);
    EXPECT_EQ(mesh, same);
    const Shape s = Measure(mesh);
    EXPECT_GT(s.triangles, 60);
    EXPECT_NEAR(s.projected, 9.0, 1e-12);
    EXPECT_EQ(s.holes, 1);
    EXPECT_EQ(mesh->GetMaxTriangleNumber(), s.triangles) << "compacted";
    mesh->Release();
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, EdgeLengthRefinementStopsBelowTheLength) {
  struct Case {
    const char* name;
    double length;
    bool refined;
  } cases[] = {{"half the edges", 0.5, true}, {"edges already short", 2.0, false}, {"at the resolution", 1e-3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
    QVRFyrPolygon* old = polygon;
    Services::RefineMeshByEdgeLength(&factory, polygon, c.length);
    EXPECT_EQ(polygon != old, c.refined);
    double mean = 0.0;
    Services::EstimateMeanEdgeOfMesh(polygon, mean);
    if (c.refined) {
      EXPECT_LE(mean, 0.9 * c.length);
    }
    EXPECT_NEAR(Measure(polygon).projected, 4.0, 1e-12);
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, ListedTrianglesReachingTheAreaAreSplit) {
  struct Case {
    const char* name;
    double minimumArea;
    std::vector<int> listed;
    int count;
  } cases[] = {{"all reach it", 0.25, {1, 4, 7}, 3},
               {"none reaches it", 0.6, {1, 2, 3}, 0},
               {"dead numbers are not taken", -1.0, {1, 99}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3));
    QVRRawCollint listed;
    for (int t : c.listed) listed.Append(t);
    int count = -1;
    Services3::refine_list_of_triangles(c.minimumArea, mesh, listed, count);
    EXPECT_EQ(count, c.count);
    const Shape s = Measure(mesh);
    EXPECT_EQ(s.triangles > 18, c.count > 0);
    EXPECT_NEAR(s.projected, 9.0, 1e-12);
    mesh->Release();
  }
  QVRRawCollint listed;
  int count = -1;
  Services3::refine_list_of_triangles(0.0, nullptr, listed, count);
  EXPECT_EQ(count, -1);
}

TEST(QVRTqmBaseMeshServicesRefinementTest, BorderRingIsSplitPassByPass) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(6));
  const Shape before = Measure(mesh);
  Services3::refine_onering_borders_of_polymesh(0.0, mesh, 1);
  const Shape after = Measure(mesh);
  EXPECT_GT(after.triangles, before.triangles);
  EXPECT_EQ(after.holes, 1);
  EXPECT_NEAR(after.projected, 36.0, 1e-12);
  // The squares of the centre, two rings away from the border, are not touched by one pass.
  const QVRTestMesh grid = QVRTestMeshes::Grid(6);
  for (int t = 1; t <= static_cast<int>(grid.triangles.size()); ++t) {
    double cx = 0.0, cy = 0.0;
    for (int k = 0; k < 3; ++k) {
      cx += grid.points[grid.triangles[t - 1][k] - 1][0] / 3.0;
      cy += grid.points[grid.triangles[t - 1][k] - 1][1] / 3.0;
    }
    if (cx > 2.0 && cx < 4.0 && cy > 2.0 && cy < 4.0) {
      EXPECT_EQ(after.corners.count(Corners(grid, t)), 1u) << t;
    }
  }
  Services3::refine_onering_borders_of_polymesh(0.0, nullptr, 2);
  mesh->Release();
}

TEST(QVRTqmBaseMeshServicesRefinementTest, SwitchForcesTheOlderPath) {
  // Only the older path traces its entry.
  struct Case {
    int cancel;
    unsigned char newer;
    bool older;
  } cases[] = {{0, 1, false}, {1, 1, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancel * 10 + c.newer);
    SwitchScope print(Print_For_Tqm_services, 1);
    SwitchScope cancel(Cancel_NewRefineVersion_Kpl3, c.cancel);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
    QVRTestDebugCapture capture;
    Services::RefineMesh(&factory, polygon, 0, 0, c.newer);
    EXPECT_EQ(capture.Contains(" On rentre dans RefineMesh "), c.older);
    EXPECT_EQ(Measure(polygon).triangles, 16);
  }
}

TEST(QVRTqmBaseMeshServicesRefinementTest, NullArgumentsChangeNothing) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
  QVRFyrPolygon* none = nullptr;
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  QVRIPolyMesh* noMesh = nullptr;
  QVRFyrPolygon* old = polygon;
  Services::RefineMesh(nullptr, polygon, 0, 0, 1);
  Services::RefineMesh(&factory, none, 0, 0, 1);
  Services::RefineMesh(nullptr, mesh, 100, 0);
  Services::RefineMesh(&factory, noMesh, 100, 0);
  Services::RefineMeshByEdgeLength(nullptr, polygon, 0.1);
  Services::RefineMeshByEdgeLength(&factory, none, 0.1);
  EXPECT_EQ(Services::StableRefineMesh(nullptr, mesh, 100, 0), static_cast<long>(0x80004005L));
  EXPECT_EQ(Services::StableRefineMesh(&factory, noMesh, 100, 0), static_cast<long>(0x80004005L));
  EXPECT_EQ(polygon, old);
  EXPECT_EQ(polygon->GetNbTriangles(false), 8);
  EXPECT_EQ(mesh->GetNbTriangles(), 8);
  mesh->Release();
  QVRDylMesh* noBaseMesh = nullptr;
  Services::RemoveLevelOfDetailsOnbasemesh(0, noBaseMesh);
  QVRDylMesh* base = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(2, 2));
  Services::RemoveLevelOfDetailsOnbasemesh(1, base);
  EXPECT_EQ(base->Check(), 0);
  base->Release();
}

// A poly mesh that forwards everything to a real one but gives no triangle iterator.
class MeshWithoutTriangleIterator final : public QVRIPolyMesh {
public:
  explicit MeshWithoutTriangleIterator(QVRIPolyMesh* inner) : m_inner(inner) {}
  long AddRef() override { return ++m_count; }
  long Release() override {
    const long left = --m_count;
    if (left == 0) delete this;
    return left;
  }
  int GetNbTriangles() const override { return m_inner->GetNbTriangles(); }
  int GetNbVertices() const override { return m_inner->GetNbVertices(); }
  int GetFirstVertexNumber() const override { return m_inner->GetFirstVertexNumber(); }
  int GetLastVertexNumber() const override { return m_inner->GetLastVertexNumber(); }
  int GetMaxVertexNumber() const override { return m_inner->GetMaxVertexNumber(); }
  int GetMaxTriangleNumber() const override { return m_inner->GetMaxTriangleNumber(); }
  bool IsATriangle(int t) const override { return m_inner->IsATriangle(t); }
  bool IsAVertex(int v) const override { return m_inner->IsAVertex(v); }
  bool GetVertexPosition(int v, QVRMathPoint& p) const override { return m_inner->GetVertexPosition(v, p); }
  bool SetVertexPosition(int v, const QVRMathPoint& p) override { return m_inner->SetVertexPosition(v, p); }
  bool GetTriangle(int t, int v[3]) const override { return m_inner->GetTriangle(t, v); }
  bool GetTriangleVertices(int t, int v[3]) const override { return m_inner->GetTriangleVertices(t, v); }
  bool GetTrianglePositions(int t, QVRMathPoint& a, QVRMathPoint& b, QVRMathPoint& c) const override {
    return m_inner->GetTrianglePositions(t, a, b, c);
  }
  int AddVertex(const QVRMathPoint& p) override { return m_inner->AddVertex(p); }
  int AddTriangle(int a, int b, int c) override { return m_inner->AddTriangle(a, b, c); }
  bool RemoveTriangle(int t, int removeOrphans) override { return m_inner->RemoveTriangle(t, removeOrphans); }
  void Compact() override { m_inner->Compact(); }
  bool FlipEdge(int a, int b) override { return m_inner->FlipEdge(a, b); }
  bool ModifyTriangle(int t, int a, int b, int c) override { return m_inner->ModifyTriangle(t, a, b, c); }
  bool RemoveVertex(int v) override { return m_inner->RemoveVertex(v); }
  bool MergeVertices(int kept, int merged) override { return m_inner->MergeVertices(kept, merged); }
  bool GetTrianglesAroundVertex(int v, QVRRawCollint& t) const override { return m_inner->GetTrianglesAroundVertex(v, t); }
  bool GetTrianglesAroundEdge(int a, int b, int& t1, int& t2) const override {
    return m_inner->GetTrianglesAroundEdge(a, b, t1, t2);
  }
  bool GetAdjacentTriangles(int t, int n[3]) const override { return m_inner->GetAdjacentTriangles(t, n); }
  bool GetTriangleNeighbours(int t, int v[3], int n[3]) const override { return m_inner->GetTriangleNeighbours(t, v, n); }
  bool IsBoundaryVertex(int v) const override { return m_inner->IsBoundaryVertex(v); }
  bool GetVertexNeighbours(int v, QVRRawCollint& n) const override { return m_inner->GetVertexNeighbours(v, n); }
  bool GetBoundingBox(QVRMathBox& box) const override { return m_inner->GetBoundingBox(box); }
  long GetTriangleIterator(QVRIPolySurfaceIterator*& iterator) override {
    iterator = nullptr;
    return static_cast<long>(0x80004005L);
  }
  long GetVertexIterator(QVRIPolySurfaceIterator*& iterator) override { return m_inner->GetVertexIterator(iterator); }
  long GetVertexNormalLayer(QVRIPolySurfaceVertexNormalLayer*& layer) override {
    return m_inner->GetVertexNormalLayer(layer);
  }
  long GetVertexPositionLayer(QVRIPolySurfaceVertexPositionLayer*& layer) override {
    return m_inner->GetVertexPositionLayer(layer);
  }

private:
  ~MeshWithoutTriangleIterator() override { m_inner->Release(); }
  QVRIPolyMesh* m_inner;
  long m_count = 1;
};

TEST(QVRTqmBaseMeshServicesRefinementTest, StableRefinementFailsWithoutATriangleIterator) {
  QVRGeoFactory factory;
  QVRIPolyMesh* mesh = new MeshWithoutTriangleIterator(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2)));
  EXPECT_EQ(Services::StableRefineMesh(&factory, mesh, 100, 0), static_cast<long>(0x80004005L));
  EXPECT_EQ(mesh->GetNbTriangles(), 8);
  mesh->Release();
}

}  // namespace

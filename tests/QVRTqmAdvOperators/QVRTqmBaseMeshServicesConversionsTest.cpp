#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmServicesTestAccess.h"

#include "QVRDylMesh.h"
#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"

namespace {

using Services = QVRTqmBaseMeshServices;
using Triangle = std::array<std::array<double, 3>, 3>;

// A triangle as its three corner positions, started at the smallest corner so that the cyclic
// order (the orientation) is kept and comparable.
Triangle Key(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  std::array<std::array<double, 3>, 3> t{{{a.x(), a.y(), a.z()}, {b.x(), b.y(), b.z()}, {c.x(), c.y(), c.z()}}};
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

std::multiset<Triangle> TrianglesOf(const QVRFyrPolygon* polygon) {
  std::multiset<Triangle> out;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->GetTriangle(t, v)) continue;
    QVRMathPoint p[3];
    for (int i = 0; i < 3; ++i) polygon->GetVertexCoordinates(v[i], p[i]);
    out.insert(Key(p[0], p[1], p[2]));
  }
  return out;
}

std::multiset<Triangle> Reversed(const std::multiset<Triangle>& triangles) {
  std::multiset<Triangle> out;
  for (const Triangle& t : triangles) {
    QVRMathPoint p[3];
    for (int i = 0; i < 3; ++i) p[i] = QVRMathPoint(t[i][0], t[i][1], t[i][2]);
    out.insert(Key(p[0], p[2], p[1]));
  }
  return out;
}

std::multiset<Triangle> TrianglesOf(const QVRTestMesh& mesh) {
  std::multiset<Triangle> out;
  for (const auto& t : mesh.triangles)
    out.insert(Key(mesh.points[t[0] - 1], mesh.points[t[1] - 1], mesh.points[t[2] - 1]));
  return out;
}

// Base meshes and factory objects made by a test are counted back at its end.
class ConversionsTest : public ::testing::Test {
protected:
  void SetUp() override { m_liveMeshes = QVRDylMeshBase::GetNbLiveMeshes(); }
  void TearDown() override {
    for (QVRDylMesh* mesh : m_meshes)
      if (mesh) mesh->Release();
    EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_liveMeshes);
  }
  QVRDylMesh* Keep(QVRDylMesh* mesh) {
    m_meshes.push_back(mesh);
    return mesh;
  }
  QVRDylMesh* Make(const QVRTestFaceMesh& mesh) { return Keep(QVRTestBaseMeshes::ToBaseMesh(mesh)); }

  QVRGeoFactory m_factory{1.0e-3};

private:
  std::vector<QVRDylMesh*> m_meshes;
  int m_liveMeshes = 0;
};

TEST_F(ConversionsTest, QuadSplitsIntoTwoOrFourTriangles) {
  QVRTestFaceMesh quad{"quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3, 4}}};
  QVRDylMesh* mesh = Make(quad);
  QVRFyrPolygon* polygon = nullptr;
  QVRMapOfIntToInt* map = nullptr;
  ASSERT_EQ(Services::ConvertBaseMeshToPolygon(&m_factory, mesh, polygon, map, 0), 0);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->GetNbPoints(true), 4);
  ASSERT_EQ(polygon->GetNbTriangles(true), 2);
  int v[3];
  polygon->GetTriangle(1, v);
  EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{1, 2, 3}));
  polygon->GetTriangle(2, v);
  EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{3, 4, 1}));
  EXPECT_EQ(map->Locate(1), 1);
  EXPECT_EQ(map->Locate(2), 1);
  delete map;
  m_factory.Remove(polygon);

  ASSERT_EQ(Services::ConvertOneQuadFaceToFourTr(&m_factory, mesh, polygon, map), 0);
  EXPECT_EQ(polygon->GetNbPoints(true), 5);
  ASSERT_EQ(polygon->GetNbTriangles(true), 4);
  QVRMathPoint centre;
  polygon->GetVertexCoordinates(5, centre);
  EXPECT_EQ(centre, QVRMathPoint(0.5, 0.5, 0.0));
  for (int t = 1; t <= 4; ++t) {
    polygon->GetTriangle(t, v);
    EXPECT_EQ(v[2], 5);
    EXPECT_EQ(map->Locate(t), 1);
  }
  delete map;
  m_factory.Remove(polygon);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

TEST_F(ConversionsTest, FacesOfOtherSideCountsGiveNothing) {
  QVRTestFaceMesh mesh{"triangle and pentagon",
                       {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {-1, -1, 0}},
                       {{1, 2, 3, 4, 5}, {1, 6, 2}}};
  QVRDylMesh* base = Make(mesh);
  QVRFyrPolygon* polygon = nullptr;
  QVRMapOfIntToInt* map = nullptr;
  ASSERT_EQ(Services::ConvertBaseMeshToPolygon(&m_factory, base, polygon, map, 0), 0);
  EXPECT_EQ(polygon->GetNbTriangles(true), 1);
  EXPECT_EQ(map->Locate(1), 2) << "the triangle comes from the second face";
  delete map;
  m_factory.Remove(polygon);
}

TEST_F(ConversionsTest, ConversionRefusals) {
  QVRDylMesh* empty = Keep(QVRDylCreateMesh());
  QVRDylMesh* grid = Make(QVRTestBaseMeshes::QuadGrid(1, 1));
  QVRDylMesh* none = nullptr;
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRDylMesh* mesh;
    int two;   // ConvertBaseMeshToPolygon
    int four;  // ConvertOneQuadFaceToFourTr
  } cases[] = {{"null mesh", &m_factory, none, 1, 1},
               {"null factory", nullptr, grid, 1, 1},
               {"mesh without faces", &m_factory, empty, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylMesh* mesh = c.mesh;
    QVRFyrPolygon* polygon = reinterpret_cast<QVRFyrPolygon*>(&m_factory);
    QVRMapOfIntToInt* map = nullptr;
    EXPECT_EQ(Services::ConvertBaseMeshToPolygon(c.factory, mesh, polygon, map, 0), c.two);
    EXPECT_EQ(polygon, nullptr);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(Services::ConvertOneQuadFaceToFourTr(c.factory, mesh, polygon, map), c.four);
    EXPECT_EQ(polygon != nullptr, c.four == 0);
    if (polygon) {
      EXPECT_EQ(polygon->GetNbTriangles(true), 0);
    }
    delete map;
    if (polygon) m_factory.Remove(polygon);
  }
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

// Polygon -> base mesh (through CreateBaseMesh on its arrays) -> polygon keeps positions and
// triangles, orientation included.
TEST_F(ConversionsTest, PolygonToBaseMeshAndBackKeepsTriangles) {
  for (const QVRTestMesh& source : {QVRTestMeshes::Grid(3), QVRTestMeshes::Annulus(12), QVRTestMeshes::Tetrahedron(),
                                    QVRTestMeshes::OpenCube()}) {
    SCOPED_TRACE(source.name);
    QVRRawColldouble coordinates;
    QVRRawCollint faces;
    for (const QVRMathPoint& p : source.points)
      for (int i = 0; i < 3; ++i) coordinates.Append(p[i]);
    for (const auto& t : source.triangles) {
      for (int v : t) faces.Append(v);
      faces.Append(-1);
    }
    faces.Append(0);
    QVRDylMesh* mesh = nullptr;
    EXPECT_EQ(Services::CreateBaseMesh(1, coordinates, faces, static_cast<int>(source.triangles.size()), mesh, nullptr),
              QVRDylDiag_OK);
    Keep(mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNbFaces(), static_cast<int>(source.triangles.size()));
    QVRFyrPolygon* polygon = nullptr;
    QVRMapOfIntToInt* map = nullptr;
    ASSERT_EQ(Services::ConvertBaseMeshToPolygon(&m_factory, mesh, polygon, map, 0), 0);
    EXPECT_EQ(TrianglesOf(polygon), TrianglesOf(source));
    for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) EXPECT_EQ(map->Locate(t), t);
    delete map;
    m_factory.Remove(polygon);
  }
}

TEST_F(ConversionsTest, PolygonToPolyMeshAndBackKeepsTriangles) {
  for (const QVRTestMesh& source : {QVRTestMeshes::Grid(3), QVRTestMeshes::Tetrahedron(),
                                    QVRTestMeshes::ThreeTrianglesOnAnEdge(), QVRTestMeshes::PinchedVertex()}) {
    SCOPED_TRACE(source.name);
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, source);
    QVRIPolyMesh* mesh = nullptr;
    Services::CreatePolyMeshFromFyrPolygon(&m_factory, polygon, 1, mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(polygon->IsInSession()) << "the session opened for the copy is closed";
    QVRFyrPolygon* back = nullptr;
    Services::CreateFyrPolygonFromPolyMesh(&m_factory, mesh, 1, back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TrianglesOf(back), TrianglesOf(source));
    EXPECT_EQ(back->GetNbPoints(true), static_cast<int>(source.points.size()));
    mesh->Release();
    m_factory.Remove(back);
    m_factory.Remove(polygon);
  }
  QVRIPolyMesh* mesh = reinterpret_cast<QVRIPolyMesh*>(&m_factory);
  Services::CreatePolyMeshFromFyrPolygon(&m_factory, nullptr, 1, mesh);
  EXPECT_EQ(mesh, nullptr);
  QVRFyrPolygon* polygon = reinterpret_cast<QVRFyrPolygon*>(&m_factory);
  Services::CreateFyrPolygonFromPolyMesh(nullptr, nullptr, 1, polygon);
  EXPECT_EQ(polygon, nullptr);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

TEST_F(ConversionsTest, NegativeNormalModeStoresNegatedComputedNormals) {
  QVRIPolyMesh* source = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  QVRFyrPolygon* polygon = nullptr;
  Services::CreateFyrPolygonFromPolyMesh(&m_factory, source, -1, polygon);
  ASSERT_NE(polygon, nullptr);
  QVRIPolyMesh* view = nullptr;
  ASSERT_TRUE(polygon->GetPolyMesh(view, 0));
  QVRIPolySurfaceVertexNormalLayer* layer = nullptr;
  view->GetVertexNormalLayer(layer);
  ASSERT_NE(layer, nullptr);
  for (int v = 1; v <= 9; ++v) {
    QVRMathVector n;
    ASSERT_TRUE(layer->GetNormal(v, n));
    EXPECT_NEAR(n.z(), -1.0, 1e-12);
  }
  layer->Release();
  view->Release();

  QVRIPolyMesh* copy = Services::CopyMesh(source);
  ASSERT_NE(copy, nullptr);
  copy->GetVertexNormalLayer(layer);
  QVRMathVector n;
  ASSERT_TRUE(layer->GetNormal(5, n));
  EXPECT_NEAR(n.z(), 1.0, 1e-12) << "the poly-mesh copy keeps its computed normals as they are";
  layer->Release();
  copy->Release();
  source->Release();
  m_factory.Remove(polygon);
}

struct BadListCase {
  const char* name;
  std::vector<int> faces;
  int nbFaces;
  QVRDylDiag diag;
};

TEST_F(ConversionsTest, CreateBaseMeshRefusesMalformedFaceLists) {
  QVRRawColldouble coordinates;
  for (double c : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) coordinates.Append(c);
  const BadListCase cases[] = {
      {"point number above the number of points", {1, 2, 4, -1, 0}, 1, QVRDylDiag_NullEdge},
      {"negative point number", {1, -2, 3, -1, 0}, 1, QVRDylDiag_NullEdge},
      {"face without its -1", {1, 2, 3, 0}, 1, QVRDylDiag_MissingList},
      {"list without its final 0", {1, 2, 3, -1}, 1, QVRDylDiag_MissingList},
      {"list cut inside a face", {1, 2}, 1, QVRDylDiag_MissingList},
      {"empty list", {}, 0, QVRDylDiag_MissingList},
      {"negative number of faces", {1, 2, 3, -1, 0}, -1, QVRDylDiag_NullEdge},
  };
  const int liveMeshes = QVRDylMeshBase::GetNbLiveMeshes();
  for (const BadListCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRRawCollint faces;
    for (int v : c.faces) faces.Append(v);
    QVRDylMesh* mesh = reinterpret_cast<QVRDylMesh*>(&m_factory);
    QVRTestDebugCapture debug;
    EXPECT_EQ(Services::CreateBaseMesh(1, coordinates, faces, c.nbFaces, mesh, nullptr), c.diag);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_TRUE(debug.Contains("CreateBaseMesh")) << "the refusal is reported on the debug stream";
  }
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), liveMeshes);
}

TEST_F(ConversionsTest, CreateBaseMeshGrowsFacesFromTheFirst) {
  QVRRawColldouble coordinates;
  QVRRawCollint faces;
  QVRTestFaceMesh triangle{"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}};
  QVRTestBaseMeshes::ToLists(triangle, coordinates, faces);
  QVRDylMesh* mesh = nullptr;
  ASSERT_EQ(Services::CreateBaseMesh(1, coordinates, faces, 1, mesh, nullptr), QVRDylDiag_OK);
  Keep(mesh);
  QVRListPtrQVRDylEdge* edges = nullptr;
  ASSERT_EQ(mesh->GetEdges(edges), 3);
  const std::pair<int, int> ends[] = {{1, 2}, {2, 3}, {1, 3}};
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ((*edges)[k]->GetStartVertex(nullptr), (*vertices)[ends[k - 1].first]);
    EXPECT_EQ((*edges)[k]->GetEndVertex(nullptr), (*vertices)[ends[k - 1].second]);
  }

  // A strip listed out of order: every face is still reached, in the order of the passes.
  QVRTestFaceMesh strip = QVRTestBaseMeshes::QuadGrid(5, 1);
  std::rotate(strip.faces.begin(), strip.faces.begin() + 2, strip.faces.end());
  std::reverse(strip.faces.begin() + 1, strip.faces.end());
  QVRTestBaseMeshes::ToLists(strip, coordinates, faces);
  ASSERT_EQ(Services::CreateBaseMesh(1, coordinates, faces, 5, mesh, nullptr), QVRDylDiag_OK);
  Keep(mesh);
  EXPECT_EQ(mesh->GetNbFaces(), 5);

  // Two triangles without a shared side: the second is never reached.
  QVRTestFaceMesh apart{"apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{1, 2, 3}, {4, 5, 6}}};
  QVRTestBaseMeshes::ToLists(apart, coordinates, faces);
  Services::CreateBaseMesh(1, coordinates, faces, 2, mesh, nullptr);
  Keep(mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetNbFaces(), 1);
  EXPECT_EQ(mesh->GetNbEdges(), 6);

  // No face asked for: vertices and edges only.
  QVRTestBaseMeshes::ToLists(QVRTestBaseMeshes::QuadGrid(2, 2), coordinates, faces);
  EXPECT_EQ(Services::CreateBaseMesh(1, coordinates, faces, 0, mesh, nullptr), QVRDylDiag_OK);
  Keep(mesh);
  EXPECT_EQ(mesh->GetNbFaces(), 0);
  EXPECT_EQ(mesh->GetNbVertices(), 9);
  EXPECT_EQ(mesh->GetNbEdges(), 12);
}

TEST_F(ConversionsTest, RefusedFaceIsDroppedOrStopsTheBuild) {
  // The third quad runs along the side 2-5 the same way as the first: the mesh refuses it.
  QVRTestFaceMesh mesh{"clash",
                       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, -1, 0}, {2, -1, 0}},
                       {{1, 2, 5, 4}, {2, 3, 6, 5}, {7, 8, 5, 2}}};
  QVRRawColldouble coordinates;
  QVRRawCollint faces;
  QVRTestBaseMeshes::ToLists(mesh, coordinates, faces);
  QVRDylMesh* loose = nullptr;
  EXPECT_EQ(Services::CreateBaseMesh(0, coordinates, faces, 3, loose, nullptr), QVRDylDiag_OK);
  Keep(loose);
  EXPECT_EQ(loose->GetNbFaces(), 2);

  QVRDylMesh* strict = nullptr;
  EXPECT_EQ(Services::CreateBaseMesh(1, coordinates, faces, 3, strict, &m_factory), QVRDylDiag_FaceRefused);
  Keep(strict);
  ASSERT_NE(strict, nullptr) << "the mesh made so far stays for the caller";
  EXPECT_EQ(m_factory.GetLiveCount(), 4 * 3) << "the refused face's four edges are shown: a line and two points each";
}

TEST_F(ConversionsTest, CopiesOfBaseMeshes) {
  QVRDylMesh* grid = Make(QVRTestBaseMeshes::QuadGrid(3, 2));
  QVRDylMesh* copy = nullptr;
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(grid, copy);
  Keep(copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNbVertices(), grid->GetNbVertices());
  EXPECT_EQ(copy->GetNbEdges(), grid->GetNbEdges());
  EXPECT_EQ(copy->GetNbFaces(), grid->GetNbFaces());
  QVRListPtrQVRDylVertex *a = nullptr, *b = nullptr;
  grid->GetVertices(a);
  copy->GetVertices(b);
  for (int k = 1; k <= a->Size(); ++k) EXPECT_EQ((*a)[k]->GetPoint(), (*b)[k]->GetPoint());

  QVRListPtrQVRDylFace* faces = nullptr;
  grid->GetFaces(faces);
  QVRListPtrQVRDylFace two;
  two.Append((*faces)[6]);
  two.Append((*faces)[5]);
  QVRDylMesh* part = nullptr;
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(grid, two, part);
  Keep(part);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetNbFaces(), 2);
  EXPECT_EQ(part->GetNbVertices(), 6);
  EXPECT_EQ(part->GetNbEdges(), 7);

  // An edge below the minimum length fails the checks: no copy.
  QVRDylMesh* tiny = Make({"tiny edge", {{0, 0, 0}, {1, 0, 0}, {1, 1e-12, 0}}, {{1, 2, 3}}});
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(tiny, copy);
  EXPECT_EQ(copy, nullptr);
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(nullptr, copy);
  EXPECT_EQ(copy, nullptr);
}

TEST_F(ConversionsTest, PolygonCopiesReorientTheCopyOnly) {
  QVRTestMesh source = QVRTestMeshes::Grid(2);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, source);
  const std::multiset<Triangle> before = TrianglesOf(polygon);
  QVRFyrPolygon* same = Services::CopyMesh(polygon, 0);
  QVRFyrPolygon* reversed = Services::CopyMesh(polygon, 1);
  ASSERT_NE(same, nullptr);
  ASSERT_NE(reversed, nullptr);
  EXPECT_EQ(TrianglesOf(same), before);
  EXPECT_EQ(TrianglesOf(reversed), Reversed(before));
  EXPECT_EQ(TrianglesOf(polygon), before) << "the source keeps its orientation";

  QVRFyrPolygon* second = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Tetrahedron());
  QVRListPtrQVRFyrCell cells;
  cells.Append(polygon);
  cells.Append(second);
  QVRFyrPolygon* joined = Services::CopyMesh(cells);
  ASSERT_NE(joined, nullptr);
  std::multiset<Triangle> expected = Reversed(before);
  for (const Triangle& t : Reversed(TrianglesOf(second))) expected.insert(t);
  EXPECT_EQ(TrianglesOf(joined), expected);
  EXPECT_EQ(joined->GetNbPoints(true), 9 + 4);
  EXPECT_EQ(TrianglesOf(second), TrianglesOf(QVRTestMeshes::Tetrahedron()));

  QVRListPtrQVRFyrCell empty;
  EXPECT_EQ(Services::CopyMesh(empty), nullptr);
  EXPECT_EQ(Services::CopyMesh(static_cast<QVRFyrPolygon*>(nullptr), 1), nullptr);
  for (QVRFyrPolygon* p : {polygon, same, reversed, second, joined}) m_factory.Remove(p);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

TEST_F(ConversionsTest, PrivateCopyKeepsTheNumbers) {
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::OpenCube());
  QVRFyrPolygon* copy = QVRTqmBaseMeshServicesTestAccess::CopyOfFyrPolygon(&m_factory, polygon);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetNbTriangles(true), polygon->GetNbTriangles(true));
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int a[3], b[3];
    polygon->GetTriangle(t, a);
    copy->GetTriangle(t, b);
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3));
  }
  EXPECT_EQ(QVRTqmBaseMeshServicesTestAccess::CopyOfFyrPolygon(nullptr, polygon), nullptr);
  m_factory.Remove(copy);
  m_factory.Remove(polygon);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

TEST_F(ConversionsTest, BodyCopies) {
  QVRFyrBody* body = m_factory.CreateFyrBody(0);
  QVRFyrPolygon* polygon = m_factory.CreateFyrPolygon(body);
  QVRTestMesh source = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  for (const QVRMathPoint& p : source.points) polygon->AddPoint(p);
  for (const auto& t : source.triangles) polygon->AddTriangle(t[0], t[1], t[2]);

  QVRFyrPolygon* flat = Services::CopyMesh(body);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(TrianglesOf(flat), Reversed(TrianglesOf(source)));
  EXPECT_EQ(flat->GetBody(), nullptr);

  QVRFyrBody* newBody = nullptr;
  QVRFyrPolygon* inBody = Services::CopyMesh(body, newBody);
  ASSERT_NE(inBody, nullptr);
  ASSERT_NE(newBody, nullptr);
  EXPECT_EQ(inBody->GetBody(), newBody);
  EXPECT_EQ(newBody->GetCells(QVRFyrPolygon::kTypeCode, 0).Size(), 1);
  EXPECT_EQ(TrianglesOf(inBody), Reversed(TrianglesOf(source)));

  QVRFyrBody* noBody = nullptr;
  EXPECT_EQ(Services::CopyMesh(static_cast<QVRFyrBody*>(nullptr)), nullptr);
  EXPECT_EQ(Services::CopyMesh(nullptr, noBody), nullptr);
  m_factory.Remove(flat);
  m_factory.Remove(newBody);
  m_factory.Remove(body);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

}  // namespace

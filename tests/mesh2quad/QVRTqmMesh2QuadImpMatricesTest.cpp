#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"

namespace {

using QVRTestBaseMeshes::CountFacesOfSize;

QVRRemeshVertexMatrix Vertices(const std::vector<QVRMathPoint>& points) {
  QVRRemeshVertexMatrix v(3, static_cast<long>(points.size()));
  for (size_t c = 0; c < points.size(); ++c)
    for (int r = 0; r < 3; ++r) v(r, static_cast<long>(c)) = static_cast<float>(points[c][r]);
  return v;
}

QVRRemeshFaceMatrix Faces(const std::vector<std::vector<uint32_t>>& columns) {
  QVRRemeshFaceMatrix f(columns.empty() ? 4 : static_cast<long>(columns[0].size()), static_cast<long>(columns.size()));
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r) f(static_cast<long>(r), static_cast<long>(c)) = columns[c][r];
  return f;
}

// Fan of triangles (corner i, corner i + 1, centre) around the centre column `centre`.
std::vector<std::vector<uint32_t>> FanColumns(const std::vector<uint32_t>& corners, uint32_t centre) {
  std::vector<std::vector<uint32_t>> columns;
  for (size_t i = 0; i < corners.size(); ++i)
    columns.push_back({corners[i], corners[(i + 1) % corners.size()], centre, centre});
  return columns;
}

// n points on the unit circle, then their centre.
std::vector<QVRMathPoint> RegularPolygon(int n) {
  std::vector<QVRMathPoint> points;
  for (int i = 0; i < n; ++i) points.emplace_back(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0.0);
  points.emplace_back(0.0, 0.0, 0.0);
  return points;
}

std::vector<uint32_t> Range(uint32_t n) {
  std::vector<uint32_t> r;
  for (uint32_t i = 0; i < n; ++i) r.push_back(i);
  return r;
}

std::vector<QVRMathPoint> PointsOf(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  std::vector<QVRMathPoint> points;
  for (QVRDylVertex* v : vertices->Vector()) points.push_back(v->GetPoint());
  return points;
}

// Conversions of lone polygons: the hole stage, which would close a lone polygon, stays off, and
// quad-dominant output keeps the triangles as the conversion makes them.
class QVRTqmMesh2QuadImpMatricesTest : public ::testing::Test {
protected:
  QVRTqmMesh2QuadImpMatricesTest() {
    m_op.DisableHoleCheck();
    m_op.Modedominant = true;
  }
  ~QVRTqmMesh2QuadImpMatricesTest() override {
    if (m_base) m_base->Release();
    if (m_poly) m_poly->Release();
  }
  long ToBase(const QVRRemeshFaceMatrix& f, const QVRRemeshVertexMatrix& v) { return m_op.matricesToMesh(f, v, m_base); }
  long ToPoly(const QVRRemeshFaceMatrix& f, const QVRRemeshVertexMatrix& v) { return m_op.matricesToMesh(f, v, m_poly); }

  QVRTqmMesh2QuadImp m_op{nullptr, nullptr, nullptr, nullptr};
  QVRDylMesh* m_base = nullptr;
  QVRIPolyMesh* m_poly = nullptr;
};

TEST_F(QVRTqmMesh2QuadImpMatricesTest, MeshToMatricesNumbersVerticesByFirstUse) {
  // Vertices 1..9, vertex 7 used by no triangle; the first triangle is (5, 2, 9).
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New();
  for (int i = 1; i <= 9; ++i) mesh->AddVertex(QVRMathPoint(i, 10.0 * i, 0.5));
  mesh->AddTriangle(5, 2, 9);
  mesh->AddTriangle(2, 5, 1);
  mesh->AddTriangle(8, 9, 3);
  mesh->AddTriangle(6, 4, 3);
  QVRRemeshFaceMatrix f;
  QVRRemeshVertexMatrix v;
  ASSERT_EQ(m_op.meshToMatrices(mesh, f, v), QVR_S_OK);
  ASSERT_EQ(f.rows(), 3);
  ASSERT_EQ(f.cols(), 4);
  EXPECT_EQ(f(0, 0), 0u);
  EXPECT_EQ(f(1, 0), 1u);
  EXPECT_EQ(f(2, 0), 2u);
  ASSERT_EQ(v.cols(), 8);
  for (int vertexNum : {5, 2, 9, 1, 8, 3, 6, 4}) {
    SCOPED_TRACE(vertexNum);
    const int column = m_op.ColumnOfVertexNum(vertexNum);
    ASSERT_GE(column, 0);
    EXPECT_EQ(v(0, column), static_cast<float>(vertexNum));
    EXPECT_EQ(v(1, column), static_cast<float>(10 * vertexNum));
  }
  EXPECT_EQ(m_op.ColumnOfVertexNum(7), -1);
  EXPECT_EQ(m_op.ColumnOfVertexNum(42), -1);
  // A gap in the numbering keeps each vertex its own position.
  mesh->RemoveTriangle(1, 1);
  ASSERT_EQ(m_op.meshToMatrices(mesh, f, v), QVR_S_OK);
  EXPECT_EQ(v(0, m_op.ColumnOfVertexNum(8)), 8.f);
  mesh->Release();
  QVRIPolyMesh* none = nullptr;
  EXPECT_EQ(m_op.meshToMatrices(none, f, v), QVR_E_FAIL);
  EXPECT_EQ(m_op.ColumnOfVertexNum(8), -1);
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, PolyRoadTriangles) {
  const QVRRemeshVertexMatrix v = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  ASSERT_EQ(ToPoly(Faces({{0, 1, 2}, {0, 2, 3}}), v), QVR_S_OK);
  ASSERT_NE(m_poly, nullptr);
  EXPECT_EQ(m_poly->GetNbVertices(), 4);
  EXPECT_EQ(m_poly->GetNbTriangles(), 2);
  int corners[3];
  ASSERT_TRUE(m_poly->GetTriangle(2, corners));
  EXPECT_EQ(corners[0], 1);
  EXPECT_EQ(corners[2], 4);
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, BadMatricesAreRefused) {
  const QVRRemeshVertexMatrix v = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  struct Case {
    const char* name;
    QVRRemeshFaceMatrix faces;
    QVRRemeshVertexMatrix vertices;
    long poly;
    long base;
  } cases[] = {
      {"no face", QVRRemeshFaceMatrix(4, 0), v, QVR_E_EMPTYMATRICES, QVR_E_EMPTYMATRICES},
      {"no vertex", Faces({{0, 1, 2, 3}}), QVRRemeshVertexMatrix(3, 0), QVR_E_EMPTYMATRICES, QVR_E_EMPTYMATRICES},
      {"quads on the poly road, triangles on the base road", Faces({{0, 1, 2, 3}}), v, QVR_E_FAIL, QVR_S_OK},
      {"three rows", Faces({{0, 1, 2}}), v, QVR_S_OK, QVR_E_FAIL},
      {"index beyond the vertices", Faces({{0, 1, 7, 7}}), v, QVR_E_FAIL, QVR_E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture capture;
    EXPECT_EQ(ToPoly(c.faces, c.vertices), c.poly);
    EXPECT_EQ(ToBase(c.faces, c.vertices), c.base);
    if (c.faces.rows() == 3) {
      EXPECT_TRUE(capture.Contains("Rows count of faces matrix != 4"));
    }
  }
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, FansBecomeTheirPolygons) {
  struct Case {
    const char* name;
    int corners;
    std::vector<int> sizes;  // faces of 3 and of 4 sides
  } cases[] = {{"triangle", 3, {1, 0}}, {"quad", 4, {0, 1}}, {"pentagon", 5, {1, 1}}, {"hexagon", 6, {0, 2}},
               {"heptagon", 7, {1, 2}}, {"octagon", 8, {0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t n = static_cast<uint32_t>(c.corners);
    ASSERT_EQ(ToBase(Faces(FanColumns(Range(n), n)), Vertices(RegularPolygon(c.corners))), QVR_S_OK);
    // The centre is gone: only the corners stay.
    EXPECT_EQ(m_base->GetNbVertices(), c.corners);
    EXPECT_EQ(CountFacesOfSize(m_base, 3), c.sizes[0]);
    EXPECT_EQ(CountFacesOfSize(m_base, 4), c.sizes[1]);
  }
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, PentagonIsCutAtItsMostSkewedCorner) {
  // A house: square walls 0-1-2 and 4-0 with the roof point 3 between 2 and 4.
  std::vector<QVRMathPoint> points = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0}, {0, 2, 0}, {1, 1, 0}};
  ASSERT_EQ(ToBase(Faces(FanColumns(Range(5), 5)), Vertices(points)), QVR_S_OK);
  ASSERT_EQ(CountFacesOfSize(m_base, 3), 1);
  QVRListPtrQVRDylFace* faces = nullptr;
  m_base->GetFaces(faces);
  for (QVRDylFace* face : faces->Vector()) {
    if (face->GetNbEdges() != 3) continue;
    // Corners 2 and 4 turn by 45 degrees (|cos| 0.707), the roof by 90: the first of them, corner
    // 2, starts the triangle (2, 3, 4).
    double y = 0.0;
    for (int k = 1; k <= 3; ++k) y += face->GetVertex(k)->GetPoint()[1];
    EXPECT_DOUBLE_EQ(y, 2 + 3 + 2);
  }
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, BrokenFansKeepTheirTriangles) {
  QVRTestDebugCapture capture;
  // An open fan: the walk would leave it at a corner without edge. Its two triangles and its
  // centre stay, with the quad beside them.
  std::vector<QVRMathPoint> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 0.5, 0}};
  ASSERT_EQ(ToBase(Faces({{0, 1, 3, 3}, {1, 2, 3, 3}}), Vertices(points)), QVR_S_OK);
  EXPECT_EQ(m_base->GetNbVertices(), 4);
  EXPECT_EQ(CountFacesOfSize(m_base, 3), 2);
  EXPECT_TRUE(capture.Contains("PrintQhn - Error in InstantMesh on Pentagones 2"));
  // Asked for pure quads, the two triangles make one quad.
  m_op.Modedominant = false;
  ASSERT_EQ(ToBase(Faces({{0, 1, 3, 3}, {1, 2, 3, 3}}), Vertices(points)), QVR_S_OK);
  EXPECT_EQ(m_base->GetNbFaces(), 1);
  EXPECT_EQ(CountFacesOfSize(m_base, 4), 1);
  m_op.Modedominant = true;
  // A centre that a quad also uses is no centre.
  std::vector<QVRMathPoint> strip = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}};
  ASSERT_EQ(ToBase(Faces({{0, 1, 4, 5}, {1, 2, 4, 4}, {2, 3, 4, 4}}), Vertices(strip)), QVR_S_OK);
  EXPECT_EQ(m_base->GetNbVertices(), 6);
  EXPECT_EQ(CountFacesOfSize(m_base, 4), 1);
  EXPECT_EQ(CountFacesOfSize(m_base, 3), 2);
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, RawMeshBackEndColumnsAreTakenAsTheyAre) {
  m_op.UseRawMeshBackEnd = true;
  std::vector<QVRMathPoint> points = {{9, 9, 9}, {9, 9, 8}, {9, 8, 9}, {8, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ASSERT_EQ(ToBase(Faces({{4, 5, 6, 6}}), Vertices(points)), QVR_S_OK);
  EXPECT_EQ(CountFacesOfSize(m_base, 3), 1);
  QVRListPtrQVRDylFace* faces = nullptr;
  m_base->GetFaces(faces);
  ASSERT_EQ(faces->Size(), 1);
  double z = 0.0;
  for (int k = 1; k <= 3; ++k) z += (*faces)[1]->GetVertex(k)->GetPoint()[2];
  EXPECT_EQ(z, 0.0);
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, UndefinedVerticesNeverReachTheBaseMesh) {
  // Two quads of a strip; vertex 2 of the second is undefined: it goes with its face.
  std::vector<QVRMathPoint> strip = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}};
  QVRRemeshVertexMatrix v = Vertices(strip);
  v(0, 2) = std::nanf("");
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw);
    m_op.UseRawMeshBackEnd = raw;
    ASSERT_EQ(ToBase(Faces({{0, 1, 4, 5}, {1, 2, 3, 4}}), v), QVR_S_OK);
    EXPECT_EQ(m_base->GetNbFaces(), 1);
    for (const QVRMathPoint& p : PointsOf(m_base)) EXPECT_TRUE(p.IsFinite());
  }
  // A result left without any face is a failure, and the output stays as it was.
  QVRDylMesh* before = m_base;
  v(0, 1) = std::nanf("");
  EXPECT_EQ(ToBase(Faces({{0, 1, 4, 5}, {1, 2, 3, 4}}), v), QVR_E_FAIL);
  EXPECT_EQ(m_base, before);
}

TEST_F(QVRTqmMesh2QuadImpMatricesTest, CreatePolyMeshFromLists) {
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New();
  std::vector<double> coordinates = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::vector<int> triangle = {1, 2, 3, -1, 0};
  EXPECT_EQ(QVRTqmMesh2QuadImp::CreatePolyMesh(coordinates, triangle, 0, mesh), 0);
  EXPECT_EQ(mesh->GetNbTriangles(), 1);
  std::vector<int> quad = {1, 2, 3, 1, -1, 0};
  EXPECT_EQ(QVRTqmMesh2QuadImp::CreatePolyMesh(coordinates, quad, 0, mesh), 1);
  EXPECT_EQ(QVRTqmMesh2QuadImp::CreatePolyMesh(coordinates, triangle, 0, nullptr), 1);
  mesh->Release();
}

}  // namespace

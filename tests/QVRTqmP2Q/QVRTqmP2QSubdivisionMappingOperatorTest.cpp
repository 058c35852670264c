#include "QVRTqmP2QSubdivisionMappingOperator.h"

#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmP2QSubdivisionMappingFaceAttribute.h"
#include "QVRTqmP2QSubdivisionMappingVertexAttribute.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The ids of the P2Q attributes, built from their texts as any module may build them.
QVRDylAttributesId FaceId() { return QVRDylAttributesId(QVRTqmP2QAttributeTexts::kFace); }
QVRDylAttributesId VertexId() { return QVRDylAttributesId(QVRTqmP2QAttributeTexts::kVertex); }

constexpr double kEps = 1e-9;
const double kK = QVRTqmP2QSubdivisionMappingFaceAttribute::kTwoMinusSqrt3;

// A base mesh of one quad (points 1-4) and one triangle (points 2, 5, 3) over the plane z = 0,
// ranked 1..n in list order as the extraction ranks them.
QVRTestFaceMesh QuadAndTriangle() {
  return {"quad and triangle",
          {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0.5, 0}},
          {{1, 2, 3, 4}, {2, 5, 3}}};
}

void RankCells(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetVertices(vertices);
  mesh->GetFaces(faces);
  for (int k = 1; k <= vertices->Size(); ++k) (*vertices)[k]->SetCellRank(nullptr, k);
  for (int k = 1; k <= faces->Size(); ++k) (*faces)[k]->SetCellRank(nullptr, k);
}

QVRMathPoint Mapped(const double out[3]) { return QVRMathPoint(out[0], out[1], out[2]); }

// The mapping of QuadAndTriangle with projection-form attributes on a planar support, so that
// every query answers the corner interpolation itself.
class P2QOperatorFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_mesh = QVRTestBaseMeshes::ToBaseMesh(QuadAndTriangle());
    RankCells(m_mesh);
    m_support = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(8, 4, 0.5, 0.5));  // [0, 4] x [0, 2]
    m_mesh->GetVertices(m_vertices);
    m_mesh->GetFaces(m_faces);
    for (int k = 1; k <= m_vertices->Size(); ++k) {
      QVRDylVertex* v = (*m_vertices)[k];
      ASSERT_EQ(v->AddAttribute(new QVRTqmP2QSubdivisionMappingVertexAttribute(v->GetCoordinates())), 0);
    }
    for (int k = 1; k <= m_faces->Size(); ++k) {
      QVRDylFace* f = (*m_faces)[k];
      std::vector<QVRMathPoint> corners;
      for (int c = 1; c <= f->GetNbEdges(); ++c) corners.push_back(f->GetVertex(c)->GetPoint());
      corners.resize(4);
      ASSERT_EQ(f->AddAttribute(new QVRTqmP2QSubdivisionMappingFaceAttribute(m_support, corners.data(), f->IsQuad(),
                                                                              f->GetIdentifier())),
                0);
    }
    m_operator = new QVRTqmP2QSubdivisionMappingOperator(m_mesh);
    ASSERT_EQ(m_operator->Run(), 0);
  }
  void TearDown() override {
    if (m_operator) m_operator->Release();
    m_mesh->Release();
    m_support->Release();
  }
  QVRDylFace* Quad() const { return (*m_faces)[1]; }
  QVRDylFace* Triangle() const { return (*m_faces)[2]; }
  QVRMathPoint Corner(QVRDylFace* f, int k) const { return f->GetVertex(k)->GetPoint(); }

  QVRDylMesh* m_mesh = nullptr;
  QVRIPolyMesh* m_support = nullptr;
  QVRListPtrQVRDylVertex* m_vertices = nullptr;
  QVRListPtrQVRDylFace* m_faces = nullptr;
  QVRTqmP2QSubdivisionMappingOperator* m_operator = nullptr;
};

TEST_F(P2QOperatorFixture, VerticesMapToTheirPointAtEveryLevel) {
  for (int level : {0, 1, 5}) {
    double out[3];
    ASSERT_EQ(m_operator->GetMappingPoint((*m_vertices)[5], level, out), 0);
    EXPECT_NEAR(Mapped(out).DistanceTo(QVRMathPoint(3, 0.5, 0)), 0.0, kEps);
  }
}

TEST_F(P2QOperatorFixture, QuadFacePointsAreBilinear) {
  const int level = 3, n = 8;
  for (int i = 0; i <= n; i += 3)
    for (int j = 0; j <= n; j += 2) {
      double out[3];
      ASSERT_EQ(m_operator->GetMappingPoint(Quad(), i, j, level, out), 0);
      const double s = i / 8.0, t = j / 8.0;
      const QVRMathPoint expected(2.0 * s, t, 0.0);
      EXPECT_NEAR(Mapped(out).DistanceTo(expected), 0.0, kEps) << i << " " << j;
    }
}

// Edge point i, counted from the edge's start in its first face, at rank r of that face.
TEST_F(P2QOperatorFixture, EdgePointsFollowTheirRankInTheFirstFace) {
  struct Case {
    const char* name;
    int rank;
    int i;
    int level;
    QVRMathPoint expected;
  };
  const Case cases[] = {
      {"rank 1 start", 1, 0, 2, {0, 0, 0}},          {"rank 1 middle", 1, 2, 2, {1, 0, 0}},
      {"rank 2 at i = 0 is corner 2", 2, 0, 2, {2, 0, 0}}, {"rank 2 at i = N is corner 3", 2, 4, 2, {2, 1, 0}},
      {"rank 3 quarter", 3, 1, 2, {1.5, 1, 0}},      {"rank 4 end is corner 1", 4, 4, 2, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylEdge* edge = Quad()->GetEdge(c.rank);
    ASSERT_EQ(edge->GetFirstFace(), Quad());  // the quad was made first
    double out[3];
    ASSERT_EQ(m_operator->GetMappingPoint(edge, c.i, c.level, out), 0);
    EXPECT_NEAR(Mapped(out).DistanceTo(c.expected), 0.0, kEps);
  }
}

TEST_F(P2QOperatorFixture, TriangularFaceSubQuadsSplitThroughMidpointsAndCentroid) {
  QVRDylFace* f = Triangle();
  const QVRMathPoint c1 = Corner(f, 1), c2 = Corner(f, 2), c3 = Corner(f, 3);
  const QVRMathPoint g = (c1 + c2 + c3) / 3.0, m12 = (c1 + c2) * 0.5, m13 = (c1 + c3) * 0.5, m23 = (c2 + c3) * 0.5;
  struct Case {
    const char* name;
    int i, j, subQuad, level;
    QVRMathPoint expected;
  };
  const Case cases[] = {
      {"sub-quad 1 origin is c1", 0, 0, 1, 1, c1},   {"sub-quad 1 far corner is g", 1, 1, 1, 1, g},
      {"sub-quad 2 origin is m12", 0, 0, 2, 1, m12}, {"sub-quad 2 (1, 0) is c2", 1, 0, 2, 1, c2},
      {"sub-quad 3 (1, 1) is c3", 1, 1, 3, 1, c3},   {"sub-quad 3 (1, 0) is m23", 2, 0, 3, 2, m23},
      {"sub-quad 1 (0, 1) is m13", 0, 2, 1, 2, m13},
      {"sub-quad 1 closed form", 1, 1, 1, 2, (c1 * (6 - 1.5 - 1.5 + 0.5) + c2 * (1.5 - 0.25) + c3 * (1.5 - 0.25)) / 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double out[3];
    ASSERT_EQ(m_operator->GetMappingPoint(f, c.i, c.j, c.subQuad, c.level, out), 0);
    EXPECT_NEAR(Mapped(out).DistanceTo(c.expected), 0.0, kEps);
  }
}

TEST_F(P2QOperatorFixture, TriangularEdgeHalvesComeFromTheirSubQuads) {
  QVRDylFace* f = Triangle();
  const QVRMathPoint c1 = Corner(f, 1), c2 = Corner(f, 2), c3 = Corner(f, 3);
  // The triangle's first edge (2-5) is shared with no earlier face; its third edge (3-2) is the
  // quad's second edge, so it is read in the triangle only through the face form.
  QVRDylEdge* first = f->GetEdge(1);
  ASSERT_EQ(first->GetFirstFace(), f);
  double out[3];
  ASSERT_EQ(m_operator->GetMappingPoint(first, 1, 1, out), 0);  // H = 1: the midpoint m12
  EXPECT_NEAR(Mapped(out).DistanceTo((c1 + c2) * 0.5), 0.0, kEps);
  ASSERT_EQ(m_operator->GetMappingPoint(first, 2, 1, out), 0);
  EXPECT_NEAR(Mapped(out).DistanceTo(c2), 0.0, kEps);
  QVRDylEdge* second = f->GetEdge(2);
  ASSERT_EQ(m_operator->GetMappingPoint(second, 3, 2, out), 0);  // second half, sub-quad 3
  EXPECT_NEAR(Mapped(out).DistanceTo(c2 * 0.25 + c3 * 0.75), 0.0, kEps);
}

TEST_F(P2QOperatorFixture, TriangularFaceWithoutLevelIsRefused) {
  QVRTestDebugCapture capture;
  double out[3] = {7, 7, 7};
  EXPECT_EQ(m_operator->GetMappingPoint(Triangle(), 0, 0, 1, 0, out), 1);
  EXPECT_EQ(m_operator->GetMappingPoint(Triangle()->GetEdge(1), 1, 0, out), 1);
  EXPECT_EQ(out[0], 7.0);
  EXPECT_TRUE(capture.Contains("niveau de subdivision 0"));
}

TEST_F(P2QOperatorFixture, BadQueriesGetTheirDiagnostic) {
  QVRTestDebugCapture capture;
  double out[3];
  struct Case {
    const char* name;
    int expected;
    int got;
  };
  const Case cases[] = {
      {"null vertex", 1, m_operator->GetMappingPoint(static_cast<QVRDylVertex*>(nullptr), 0, out)},
      {"null output", 1, m_operator->GetMappingPoint((*m_vertices)[1], 0, nullptr)},
      {"null edge", 54, m_operator->GetMappingPoint(static_cast<QVRDylEdge*>(nullptr), 0, 1, out)},
      {"null quad face", 1, m_operator->GetMappingPoint(static_cast<QVRDylFace*>(nullptr), 0, 0, 1, out)},
      {"null triangular face", 1, m_operator->GetMappingPoint(static_cast<QVRDylFace*>(nullptr), 0, 0, 1, 1, out)},
      {"negative level", 1, m_operator->GetMappingPoint(Quad(), 0, 0, -1, out)},
      {"level too high", 1, m_operator->GetMappingPoint(Quad(), 0, 0, 31, out)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST_F(P2QOperatorFixture, OtherSubQuadNumbersEvaluateTheOrigin) {
  for (int subQuad : {0, 4}) {
    double out[3];
    ASSERT_EQ(m_operator->GetMappingPoint(Triangle(), 1, 1, subQuad, 1, out), 0);
    EXPECT_NEAR(Mapped(out).DistanceTo(QVRMathPoint(0, 0, 0)), 0.0, kEps);  // the origin lies on the support
  }
}

// The operator detaches only the attributes it collected, and keeps them alive while it lives.
TEST_F(P2QOperatorFixture, ReleaseDetachesItsOwnAttributesOnly) {
  QVRDylVertex* v1 = (*m_vertices)[1];
  QVRDylAttributes* first = v1->GetAttribute(VertexId(), 0);
  ASSERT_NE(first, nullptr);
  first->AddRef();
  EXPECT_EQ(v1->ReleaseAttr(first), 0);  // a later extraction takes it off the cell
  const double moved[3] = {5, 5, 5};
  auto* second = new QVRTqmP2QSubdivisionMappingVertexAttribute(moved);
  ASSERT_EQ(v1->AddAttribute(second), 0);
  double out[3];
  ASSERT_EQ(m_operator->GetMappingPoint(v1, 0, out), 0);
  EXPECT_EQ(out[0], 0.0);  // still the operator's own attribute
  EXPECT_EQ(first->GetRefCount(), 2);  // the operator's and the test's

  m_operator->Release();
  m_operator = nullptr;
  EXPECT_EQ(first->GetRefCount(), 1);
  first->Release();
  EXPECT_EQ(v1->GetAttribute(VertexId(), 0), second);
  EXPECT_EQ(Quad()->GetAttribute(FaceId(), 0), nullptr);
  EXPECT_EQ((*m_vertices)[2]->GetAttribute(VertexId(), 0), nullptr);
}

TEST(QVRTqmP2QSubdivisionMappingOperatorTest, RunRefusesCellsWithoutAttribute) {
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(QuadAndTriangle());
  RankCells(mesh);
  auto* op = new QVRTqmP2QSubdivisionMappingOperator(mesh);
  EXPECT_EQ(op->Run(), 51);
  EXPECT_EQ(op->GetDiag(), 51);
  op->Release();
  EXPECT_EQ(mesh->GetRefCount(), 1);  // the operator's reference on the mesh is gone
  mesh->Release();

  auto* none = new QVRTqmP2QSubdivisionMappingOperator(nullptr);
  EXPECT_EQ(none->Run(), 52);
  EXPECT_EQ(none->ReleaseAllMappingAttributes(), 52);
  none->Release();
}

// QuadAndTriangle with a quad parameterised on a patch that bulges out along the shared edge (its
// side u = 1 maps to x = 2 + 0.3 sin(pi v)) and a triangle on the plane, whose own mapping runs
// along the chord x = 2. A face takes the shared edge from a neighbour that maps it more closely
// (on its own patch's border, before the chords of a patch shared by several faces, before
// projected chords) and keeps its own points on its other edges.
TEST(QVRTqmP2QSubdivisionMappingOperatorTest, FaceFollowsTheNeighbourThatMapsTheSharedEdgeMoreClosely) {
  enum Kind { kOwnPatch, kSharedPatch, kProjection };
  const struct {
    const char* name;
    Kind quad, triangle;
    bool follows;
  } cases[] = {{"projection beside an own patch", kOwnPatch, kProjection, true},
               {"shared patch beside an own patch", kOwnPatch, kSharedPatch, true},
               {"projection beside a shared patch", kSharedPatch, kProjection, true},
               {"shared patch beside a shared patch", kSharedPatch, kSharedPatch, false}};
  QVRTestMesh bulge = QVRTestMeshes::Rectangle(8, 8, 0.125, 0.125);
  QVRIPolyMesh* flat = QVRTestMeshes::ToPolyMesh(bulge);  // unit square
  for (QVRMathPoint& p : bulge.points) p = QVRMathPoint(2.0 * p.x() + 0.3 * p.x() * std::sin(M_PI * p.y()), p.y(), 0.0);
  QVRIPolyMesh* patch = QVRTestMeshes::ToPolyMesh(bulge);
  QVRIPolyMesh* plane = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(8, 4, 0.5, 0.5));  // [0, 4] x [0, 2]
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(QuadAndTriangle());
    RankCells(mesh);
    QVRListPtrQVRDylVertex* vertices = nullptr;
    QVRListPtrQVRDylFace* faces = nullptr;
    mesh->GetVertices(vertices);
    mesh->GetFaces(faces);
    for (QVRDylVertex* v : vertices->Vector())
      ASSERT_EQ(v->AddAttribute(new QVRTqmP2QSubdivisionMappingVertexAttribute(v->GetCoordinates())), 0);
    QVRDylFace* quad = (*faces)[1];
    QVRDylFace* triangle = (*faces)[2];
    auto* quadMapping = new QVRTqmP2QSubdivisionMappingFaceAttribute(patch, flat, true, quad->GetIdentifier());
    if (c.quad == kSharedPatch)
      for (int k = 1; k <= 4; ++k) quadMapping->SetCornerUV(k, k == 2 || k == 3 ? 1.0 : 0.0, k >= 3 ? 1.0 : 0.0);
    ASSERT_EQ(quad->AddAttribute(quadMapping), 0);
    // The triangle's corners (2, 0), (3, 0.5), (2, 1), in 3D or as UV of the plane.
    QVRMathPoint corners[4] = {{2, 0, 0}, {3, 0.5, 0}, {2, 1, 0}, {}};
    QVRTqmP2QSubdivisionMappingFaceAttribute* triangleMapping = nullptr;
    if (c.triangle == kProjection) {
      triangleMapping = new QVRTqmP2QSubdivisionMappingFaceAttribute(plane, corners, false, triangle->GetIdentifier());
    } else {
      triangleMapping = new QVRTqmP2QSubdivisionMappingFaceAttribute(plane, plane, false, triangle->GetIdentifier());
      for (int k = 1; k <= 3; ++k) triangleMapping->SetCornerUV(k, corners[k - 1].x(), corners[k - 1].y());
    }
    ASSERT_EQ(triangle->AddAttribute(triangleMapping), 0);
    auto* op = new QVRTqmP2QSubdivisionMappingOperator(mesh);
    ASSERT_EQ(op->Run(), 0);

    // Triangle edge 3 runs from (2, 1) to (2, 0), quad edge 2 the other way; level 3, h = 4.
    const int n = 8, h = 4;
    for (int i = 0; i <= n; ++i) {
      SCOPED_TRACE(i);
      double mine[3], theirs[3];
      ASSERT_EQ(i < h ? op->GetMappingPoint(triangle, h - i, h, 3, 3, mine)
                      : op->GetMappingPoint(triangle, 0, 2 * h - i, 1, 3, mine),
                0);
      ASSERT_EQ(op->GetMappingPoint(quad, n, n - i, 3, theirs), 0);
      EXPECT_NEAR(theirs[0], 2.0 + 0.3 * std::sin(M_PI * (n - i) / n), 0.01);  // the bulge
      if (c.follows)
        EXPECT_NEAR(Mapped(mine).DistanceTo(Mapped(theirs)), 0.0, kEps);
      else
        EXPECT_NEAR(Mapped(mine).DistanceTo(QVRMathPoint(2.0, 1.0 - i / 8.0, 0.0)), 0.0, kEps);
    }
    const struct {
      const char* name;
      int i, j, subQuad;
      QVRMathPoint expected;
    } own[] = {{"corner 2", 4, 0, 2, {3, 0.5, 0}}, {"middle of edge 1", 0, 0, 2, {2.5, 0.25, 0}},
               {"middle of edge 2", 4, 0, 3, {2.5, 0.75, 0}}, {"sub-quad 4 is the origin", 1, 1, 4, {0, 0, 0}}};
    for (const auto& o : own) {
      SCOPED_TRACE(o.name);
      double out[3];
      ASSERT_EQ(op->GetMappingPoint(triangle, o.i, o.j, o.subQuad, 3, out), 0);
      EXPECT_NEAR(Mapped(out).DistanceTo(o.expected), 0.0, kEps);
    }
    op->Release();
    mesh->Release();
  }
  for (QVRIPolyMesh* m : {flat, patch, plane}) EXPECT_EQ(m->Release(), 0);
}

// A parameterised attribute that kept its starting corners locates UV (s, t) itself in the
// flattened patch and carries it to the 3D patch by the weights of its triangle.
TEST(QVRTqmP2QSubdivisionMappingFaceAttributeTest, FlattenedFormCarriesUVToTheSupport) {
  QVRIPolyMesh* flat = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(4, 4, 0.25, 0.25));  // unit square
  QVRTestMesh tilted = QVRTestMeshes::Rectangle(4, 4, 0.25, 0.25);
  for (QVRMathPoint& p : tilted.points) p = QVRMathPoint(3.0 * p.x(), 2.0 * p.y(), p.x() + p.y());
  QVRIPolyMesh* support = QVRTestMeshes::ToPolyMesh(tilted);
  auto* quad = new QVRTqmP2QSubdivisionMappingFaceAttribute(support, flat, true, 1);
  const double uv[][2] = {{0.5, 0.5}, {0.0, 0.0}, {0.3, 0.9}, {1.0, 0.25}};
  for (const auto& c : uv) {
    double out[3];
    ASSERT_EQ(quad->EvalOnQuadFace(c[0], c[1], out), 0);
    EXPECT_NEAR(Mapped(out).DistanceTo(QVRMathPoint(3.0 * c[0], 2.0 * c[1], c[0] + c[1])), 0.0, kEps);
  }
  // The triangle's starting corners: (0, 0), (1, 2 - sqrt 3), (2 - sqrt 3, 1).
  auto* triangle = new QVRTqmP2QSubdivisionMappingFaceAttribute(support, flat, false, 2);
  double out[3];
  ASSERT_EQ(triangle->EvalOnTriangularFace(1.0, 1.0, 3, out), 0);
  EXPECT_NEAR(Mapped(out).DistanceTo(QVRMathPoint(3.0 * kK, 2.0, kK + 1.0)), 0.0, kEps);
  ASSERT_EQ(triangle->EvalOnTriangularFace(0.0, 0.0, 2, out), 0);
  EXPECT_NEAR(Mapped(out).DistanceTo(QVRMathPoint(1.5, kK, 0.5 + 0.5 * kK)), 0.0, kEps);
  EXPECT_EQ(quad->EvalOnQuadFace(0.5, 0.5, nullptr), 1);

  quad->Release();
  triangle->Release();
  EXPECT_EQ(support->Release(), 0);  // the attributes released their references
  EXPECT_EQ(flat->Release(), 0);
}

// Only a parameterised attribute that kept its starting corners maps its edges onto its patch's
// border; given corners (a shared patch) and the projection form map chords.
TEST(QVRTqmP2QSubdivisionMappingFaceAttributeTest, OnlyAnOwnFlattenedPatchFollowsItsBorder) {
  QVRIPolyMesh* flat = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(1, 1, 1, 1));
  const QVRMathPoint corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  auto* own = new QVRTqmP2QSubdivisionMappingFaceAttribute(flat, flat, true, 1);
  auto* shared = new QVRTqmP2QSubdivisionMappingFaceAttribute(flat, flat, true, 2);
  shared->SetCornerUV(3, 1.0, 1.0);
  auto* projection = new QVRTqmP2QSubdivisionMappingFaceAttribute(flat, corners, true, 3);
  EXPECT_TRUE(own->FollowsItsPatchBorder());
  EXPECT_FALSE(shared->FollowsItsPatchBorder());
  EXPECT_FALSE(projection->FollowsItsPatchBorder());
  for (auto* a : {own, shared, projection}) a->Release();
  EXPECT_EQ(flat->Release(), 0);
}

TEST(QVRTqmP2QSubdivisionMappingFaceAttributeDeathTest, CornerOutsideOneToFourStops) {
  QVRIPolyMesh* flat = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(1, 1, 1, 1));
  auto* attribute = new QVRTqmP2QSubdivisionMappingFaceAttribute(flat, flat, true, 1);
  EXPECT_DEATH(attribute->SetCornerUV(5, 0.0, 0.0), "iVertexIndex>0 && iVertexIndex<=4 && _UseParameterisation");
  const QVRMathPoint corners[4];
  auto* projection = new QVRTqmP2QSubdivisionMappingFaceAttribute(flat, corners, true, 1);
  EXPECT_DEATH(projection->SetCornerUV(1, 0.0, 0.0), "_UseParameterisation");
  attribute->Release();
  projection->Release();
  flat->Release();
}

}  // namespace

/*
 * Projects points onto a small flat mesh and checks which cell each one lands on. Run does the
 * projection and returns 0 on success; GetPointResult then gives the point and the kind of cell,
 * and GetFace, GetVertex and GetEdge give the cell itself. The getters describe the latest Run, so
 * each check follows its own call. A separate test covers objects built from arguments that cannot
 * work.
 */
#include "QVRTqmProjectionPointSubdiv.h"

#include <gtest/gtest.h>

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRMathDirection.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"

namespace {

using Type = QVRTqmProjectionPointSubdiv::QVRResultType;

// One quad (0,0)-(2,0)-(2,2)-(0,2) and a triangle (2,0)-(4,0)-(2,2) beside it, in z = 0.
QVRDylMesh* QuadAndTriangle() {
  QVRTestFaceMesh mesh;
  mesh.points = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {4, 0, 0}};
  // Corner numbers start at 1. The faces share the edge between points 2 and 3 and run along it in
  // opposite directions, which gives them the same orientation.
  mesh.faces = {{1, 2, 3, 4}, {2, 5, 3}};
  return QVRTestBaseMeshes::ToBaseMesh(mesh);
}

class QVRTqmProjectionPointSubdivTest : public ::testing::Test {
protected:
  ~QVRTqmProjectionPointSubdivTest() override {
    // Members are destroyed after this body, so without the reset the projection would outlive the
    // release of the mesh it was built on.
    m_projection.reset();
    m_mesh->Release();
  }
  // Members are initialised in the order of declaration, so the factory and the mesh have to stay
  // above the projection that uses them. The near-vertex and near-edge points below fall 0.005
  // from their cell, under the 0.01 given here.
  QVRGeoFactory m_factory{0.01};
  QVRDylMesh* m_mesh = QuadAndTriangle();
  std::unique_ptr<QVRTqmProjectionPointSubdiv> m_projection =
      std::make_unique<QVRTqmProjectionPointSubdiv>(&m_factory, nullptr, m_mesh);
};

TEST_F(QVRTqmProjectionPointSubdivTest, ClassifiesTheCellOfEachHit) {
  QVRListPtrQVRDylFace* faces = nullptr;
  m_mesh->GetFaces(faces);
  QVRDylFace* quad = (*faces)[1];
  QVRDylFace* triangle = (*faces)[2];
  struct Case {
    const char* name;
    QVRMathPoint point;
    Type type;
    QVRDylFace* face;
    QVRMathPoint cell;  // the vertex, or a point of the edge
  } cases[] = {
      {"inside the quad, first triangle", {1.5, 0.5, 1.0}, Type::Face, quad, {}},
      {"inside the quad, second triangle", {0.5, 1.5, -1.0}, Type::Face, quad, {}},
      {"inside the triangle", {2.5, 0.5, 0.3}, Type::Face, triangle, {}},
      {"near a vertex", {0.004, 0.003, 0.5}, Type::Vertex, quad, {0, 0, 0}},
      {"near an edge", {1.0, 0.005, 0.2}, Type::Edge, quad, {1, 0, 0}},
      {"on the quad's diagonal", {1.0, 1.0, 0.1}, Type::Face, quad, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m_projection->Run(c.point, nullptr), 0);
    QVRMathPoint projected;
    Type type = Type::Face;
    m_projection->GetPointResult(projected, type);
    EXPECT_NEAR(projected[2], 0.0, 1e-12);
    // The point (1, 1) lies on the line where the quad may be split into triangles. That line is
    // no edge of the mesh, so the hit counts as inside the face.
    EXPECT_EQ(type, c.type);
    // A face is given for vertex and edge hits too. Those two cells border the quad alone, so the
    // expected face is not in doubt.
    EXPECT_EQ(m_projection->GetFace(), c.face);
    if (c.type == Type::Vertex) {
      ASSERT_NE(m_projection->GetVertex(), nullptr);
      EXPECT_EQ(m_projection->GetVertex()->GetPoint().DistanceTo(c.cell), 0.0);
    }
    if (c.type == Type::Edge) {
      QVRDylEdge* edge = m_projection->GetEdge();
      ASSERT_NE(edge, nullptr);
      const QVRMathPoint a = edge->GetStartVertex(nullptr)->GetPoint();
      const QVRMathPoint b = edge->GetEndVertex(nullptr)->GetPoint();
      // A point lies on a segment when its distances to both ends add up to the length, here 1 + 1
      // = 2. The test works whichever way the edge runs.
      EXPECT_NEAR(a.DistanceTo(c.cell) + c.cell.DistanceTo(b), a.DistanceTo(b), 1e-12);
    }
  }
}

TEST_F(QVRTqmProjectionPointSubdivTest, AlongADirection) {
  QVRMathDirection down(0, 0, -1);
  QVRMathPoint above(3.0, 0.5, 5.0);
  m_projection->SetProjectionMode(1);
  ASSERT_EQ(m_projection->Run(above, &down), 0);
  QVRMathPoint projected;
  // Starts as a value other than the expected one, so the check proves that the call wrote it.
  Type type = Type::Vertex;
  m_projection->GetPointResult(projected, type);
  EXPECT_NEAR(projected.DistanceTo(QVRMathPoint(3.0, 0.5, 0.0)), 0.0, 1e-9);
  EXPECT_EQ(type, Type::Face);
  // A line that misses the mesh projects nothing; the next point can still succeed.
  QVRMathPoint aside(9.0, 9.0, 5.0);
  QVRTestDebugCapture capture;
  // Null is accepted here once a direction has been given.
  EXPECT_NE(m_projection->Run(aside, nullptr), 0);
  EXPECT_TRUE(capture.Contains(" No projection ! "));
  // The failed run has cleared the face that the earlier hit left behind.
  EXPECT_EQ(m_projection->GetFace(), nullptr);
  EXPECT_EQ(m_projection->Run(above, nullptr), 0);
}

TEST(QVRTqmProjectionPointSubdivFailureTest, FailedPreparationFailsEveryRun) {
  QVRGeoFactory factory;
  QVRDylMesh* empty = QVRDylCreateMesh();
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRDylMesh* mesh;
  } cases[] = {{"no factory", nullptr, empty}, {"no mesh", &factory, nullptr}, {"no face", &factory, empty}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmProjectionPointSubdiv projection(c.factory, nullptr, c.mesh);
    QVRMathPoint p(0, 0, 0);
    EXPECT_NE(projection.Run(p, nullptr), 0);
    // The second call shows that the failure lasts and is not reported just once.
    EXPECT_NE(projection.Run(p, nullptr), 0);
    EXPECT_EQ(projection.GetFace(), nullptr);
    EXPECT_EQ(projection.GetVertex(), nullptr);
    EXPECT_EQ(projection.GetEdge(), nullptr);
  }
  empty->Release();
  // The triangulation went with the objects.
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

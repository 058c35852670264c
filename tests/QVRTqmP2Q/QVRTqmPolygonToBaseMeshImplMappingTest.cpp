#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRTqmConversionTestCase.h"

#include "QVRDylMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The rectangle [0, 8] x [0, 5] of unit cells, left side 0 and right side 1, taken to the
// intersection run with flows every 2.0.
class MappingRun : public QVRTqmConversionCase {
public:
  explicit MappingRun(bool mapping, bool mappingAfterFlows = false)
      : MappingRun(QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0), 0, 8.0, mapping, mappingAfterFlows) {}
  /// The mesh with the value 0 where coordinate `axis` is 0 and 1 where it is `high`.
  MappingRun(const QVRTestMesh& mesh, int axis, double high, bool mapping, bool mappingAfterFlows = false)
      : QVRTqmConversionCase(mesh, axis, high) {
    if (mapping && !mappingAfterFlows) Op().SetComputeP2QMapping();
    m_flows = Op().Run_ComputeFlowLines();
    if (mapping && mappingAfterFlows) Op().SetComputeP2QMapping();
    Op().SetDistance(1, 2.0);
    Op().SetDistance(2, 2.0);
    m_counts = Op().RunGrd() + Op().RunIso() + Op().Run_Intersection();
  }
  bool Ready() const { return m_flows == 0 && m_counts == 0; }

private:
  int m_flows = 1;
  int m_counts = 1;
};

// The bilinear interpolation of a quad face's corners.
QVRMathPoint Bilinear(QVRDylFace* face, double s, double t) {
  const QVRMathPoint c1 = face->GetVertex(1)->GetPoint(), c2 = face->GetVertex(2)->GetPoint();
  const QVRMathPoint c3 = face->GetVertex(3)->GetPoint(), c4 = face->GetVertex(4)->GetPoint();
  return c1 * ((1 - s) * (1 - t)) + c2 * (s * (1 - t)) + c3 * (s * t) + c4 * ((1 - s) * t);
}

// Each base vertex maps onto itself, up to the single precision of the intersection nodes.
void ExpectVerticesMapOntoThemselves(QVRKyvSubdivisionMappingOperator* op, QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (int k = 1; k <= vertices->Size(); ++k) {
    double out[3];
    ASSERT_EQ(op->GetMappingPoint((*vertices)[k], 0, out), 0);
    EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo((*vertices)[k]->GetPoint()), 0.0, 1e-3) << k;
  }
}

// Hands `check` the mapped point of each sample (i, j), 0 <= i, j <= 4, of each face: at the
// parameters i / 4, j / 4 of a quad, at i / 2, j / 2 from a corner of a triangle.
void ForEachFaceSample(QVRKyvSubdivisionMappingOperator* op, QVRDylMesh* mesh,
                       const std::function<void(QVRDylFace*, int, int, const double*)>& check) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  for (int f = 1; f <= faces->Size(); ++f) {
    QVRDylFace* face = (*faces)[f];
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j) {
        double out[3];
        const int diag = face->IsQuad() ? op->GetMappingPoint(face, i, j, 2, out)
                                        : op->GetMappingPoint(face, i / 2, j / 2, 1 + (i + j) % 3, 2, out);
        ASSERT_EQ(diag, 0);
        check(face, i, j, out);
      }
  }
}

// The conversion's mapping on the planar rectangle: each base vertex maps onto itself and the
// quads bilinearly (up to the single precision of the intersection nodes); the operator outlives
// the conversion that made it.
TEST(QVRTqmPolygonToBaseMeshImplMappingTest, BaseMeshRunWithMappingKeepsAWorkingOperator) {
  QVRTestDebugCapture capture;
  MappingRun run(true);
  ASSERT_TRUE(run.Ready());
  ASSERT_EQ(run.Op().Run_CreateBaseMesh(true), 0) << capture.Text();
  QVRKyvSubdivisionMappingOperator* op = run.Op().GetMappingOperator();
  ASSERT_NE(op, nullptr) << capture.Text();
  QVRDylMesh* mesh = run.Op().GetBaseMesh();
  ASSERT_NE(mesh, nullptr);
  run.Delete();
  EXPECT_EQ(QVRTqmReferences(op), 1);  // the caller's only

  ASSERT_NO_FATAL_FAILURE(ExpectVerticesMapOntoThemselves(op, mesh));
  ASSERT_NO_FATAL_FAILURE(ForEachFaceSample(op, mesh, [](QVRDylFace* face, int i, int j, const double* out) {
    if (face->IsQuad()) {
      EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo(Bilinear(face, i / 4.0, j / 4.0)), 0.0, 1e-4);
    }
    EXPECT_NEAR(out[2], 0.0, 1e-9);
    EXPECT_TRUE(out[0] > -1e-9 && out[0] < 8 + 1e-9 && out[1] > -1e-9 && out[1] < 5 + 1e-9);
  }));
  op->Release();
  mesh->Release();
}

// On the tube of radius 2 (16 sectors, height 6) each base vertex maps onto itself and every face
// point onto the faceted surface: between the radius of its flat sides and 2, within its height.
TEST(QVRTqmPolygonToBaseMeshImplMappingTest, TubeMappingStaysOnTheSurface) {
  QVRTestDebugCapture capture;
  MappingRun run(QVRTestMeshes::Tube(16, 6, 2.0, 1.0), 2, 6.0, true);
  ASSERT_TRUE(run.Ready());
  ASSERT_EQ(run.Op().Run_CreateBaseMesh(true), 0) << capture.Text();
  QVRKyvSubdivisionMappingOperator* op = run.Op().GetMappingOperator();
  ASSERT_NE(op, nullptr) << capture.Text();
  QVRDylMesh* mesh = run.Op().GetBaseMesh();
  const double inner = 2.0 * std::cos(3.14159265358979323846 / 16);
  ASSERT_NO_FATAL_FAILURE(ExpectVerticesMapOntoThemselves(op, mesh));
  ASSERT_NO_FATAL_FAILURE(ForEachFaceSample(op, mesh, [inner](QVRDylFace*, int, int, const double* out) {
    const double r = std::hypot(out[0], out[1]);
    EXPECT_TRUE(r > inner - 1e-9 && r < 2.0 + 1e-9) << r;
    EXPECT_TRUE(out[2] > -1e-9 && out[2] < 6.0 + 1e-9) << out[2];
  }));
  op->Release();
  mesh->Release();
}

TEST(QVRTqmPolygonToBaseMeshImplMappingTest, MappingRunKeepsOneOperatorAtATime) {
  QVRTestDebugCapture capture;
  MappingRun run(true);
  ASSERT_TRUE(run.Ready());
  ASSERT_EQ(run.Op().Run_CreateBaseMesh(false), 0);
  EXPECT_EQ(run.Op().GetMappingOperator(), nullptr);  // the base-mesh run alone keeps none
  ASSERT_EQ(run.Op().Run_ComputeMapping(), 0);
  QVRKyvSubdivisionMappingOperator* first = run.Op().GetMappingOperator();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(QVRTqmReferences(first), 3);  // the caller's, the conversion's and its engine's
  ASSERT_EQ(run.Op().Run_ComputeMapping(), 0) << capture.Text();
  QVRKyvSubdivisionMappingOperator* second = run.Op().GetMappingOperator();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(QVRTqmReferences(first), 1);
  EXPECT_EQ(QVRTqmReferences(second), 3);
  // Both answer, although the second extraction took the first one's attributes off the cells.
  QVRDylMesh* mesh = run.Op().GetBaseMesh();
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  double a[3], b[3];
  ASSERT_EQ(first->GetMappingPoint((*faces)[1], 1, 1, 1, a), 0);
  ASSERT_EQ(second->GetMappingPoint((*faces)[1], 1, 1, 1, b), 0);
  EXPECT_NEAR(QVRMathPoint(a[0], a[1], a[2]).DistanceTo(QVRMathPoint(b[0], b[1], b[2])), 0.0, 1e-9);
  first->Release();
  second->Release();
  mesh->Release();
}

TEST(QVRTqmPolygonToBaseMeshImplMappingTest, MappingRunWithoutWhatItNeeds) {
  QVRTestDebugCapture capture;
  {
    QVRTqmFieldCase fresh(QVRTestMeshes::Rectangle(2, 2, 1.0, 1.0));
    std::unique_ptr<QVRTqmPolygonToBaseMesh> op(QVRTqmCreatePolygonToBaseMesh(fresh.Factory(), fresh.Polygon(), nullptr));
    op->SetComputeP2QMapping();
    EXPECT_EQ(op->Run_ComputeMapping(), 1);  // no base-mesh engine
    EXPECT_EQ(op->GetMappingOperator(), nullptr);
  }
  MappingRun off(false);
  ASSERT_TRUE(off.Ready());
  ASSERT_EQ(off.Op().Run_CreateBaseMesh(true), 0);
  EXPECT_EQ(off.Op().Run_ComputeMapping(), 0);  // the setting is off
  EXPECT_EQ(off.Op().GetMappingOperator(), nullptr);

  // Turned on after the flow run: the engine was made without the mapping.
  MappingRun late(true, true);
  ASSERT_TRUE(late.Ready());
  ASSERT_EQ(late.Op().Run_CreateBaseMesh(false), 0);
  EXPECT_EQ(late.Op().Run_ComputeMapping(), 0);
  EXPECT_EQ(late.Op().GetMappingOperator(), nullptr);
}

}  // namespace

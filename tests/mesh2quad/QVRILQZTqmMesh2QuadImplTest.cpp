#include "QVRILQZTqmMesh2Quad.h"

#include <gtest/gtest.h>

#include <memory>

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRILQZPravocOpeItfBldr.h"
#include "QVRIPolyMesh.h"
#include "QVRResult.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTolerance.h"
#include "QVRTqmMesh2Quad.h"
#include "QVRTqmMesh2QuadTestCase.h"

namespace {

/// A new interface on the operator through the meta class registered at load.
QVRILQZTqmMesh2Quad* InterfaceOn(QVRTqmMesh2Quad& op, QVRPWXItfDestrBehavior behaviour) {
  const QVRPWXItfMetaClass* meta = QVRPWXItfMetaClass::Find(IID_QVRILQZTqmMesh2Quad);
  return meta ? static_cast<QVRILQZTqmMesh2Quad*>(meta->Create(op, behaviour)) : nullptr;
}

class QVRILQZTqmMesh2QuadImplTest : public ::testing::Test {
protected:
  QVRGeoFactory m_factory;
  QVRTolerance m_tolerance{0.001};
  QVRTqmTestPolyMeshRef m_sphere{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0))};
  QVRTestDebugCapture m_capture;
};

}  // namespace

TEST_F(QVRILQZTqmMesh2QuadImplTest, CountsReferencesAndForwardsTheRun) {
  std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&m_factory, nullptr, nullptr, m_sphere.mesh));
  QVRILQZTqmMesh2Quad* itf = InterfaceOn(*op, QVRPWXItfKeepObject);
  ASSERT_NE(itf, nullptr);
  EXPECT_EQ(itf->AddRef(), 2u);
  itf->SetSurfaceDensity(120, 0);
  EXPECT_EQ(itf->RunOperator(), 0);
  EXPECT_NE(itf->GetBaseMesh(), nullptr);
  EXPECT_EQ(itf->GetBaseMesh(), op->GetBaseMesh());
  EXPECT_STREQ(itf->GetOperatorId()->ConvertToChar(), "QVRTqmMesh2Quad");
  EXPECT_EQ(itf->GetFactory(), &m_factory);
  EXPECT_EQ(itf->GetSessionIdentifier(), op->GetSessionIdentifier());
  EXPECT_EQ(itf->IsTopological(), nullptr);
  EXPECT_EQ(itf->GetExtensible(false), nullptr);
  EXPECT_EQ(op->GetExtensible(), nullptr);
  QVRExtGeoOperator* extension = itf->GetExtensible(true);
  EXPECT_NE(extension, nullptr);
  EXPECT_EQ(op->GetExtensible(), extension);
  itf->SetResultStatus(3, 4);
  short status = 0, detail = 0;
  op->GetResultStatus(status, detail);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(detail, 4);
  void* seen = nullptr;
  EXPECT_EQ(itf->QueryInterface("QVRILQZGeoOperator", &seen), 0);
  EXPECT_EQ(seen, itf);
  EXPECT_NE(itf->QueryInterface("QVRILQZPravocOpeItfBldr", &seen), 0);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(itf->Release(), 2u);
  EXPECT_EQ(itf->Release(), 1u);
  EXPECT_EQ(itf->Release(), 0u);  // the operator stays: it was not given to the interface
  QVRDylMesh* taken = op->GetBaseMesh();
  ASSERT_NE(taken, nullptr);
  taken->Release();  // handed out, the base mesh is the caller's

  // Without input the run fails through the interface as it does on the operator.
  std::unique_ptr<QVRTqmMesh2Quad> none(QVRTqmCreateMesh2TriQuad(&m_factory, nullptr, nullptr, nullptr));
  QVRILQZTqmMesh2Quad* empty = InterfaceOn(*none, QVRPWXItfKeepObject);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->RunOperator(), static_cast<int>(QVR_E_FAIL));
  empty->Release();
}

// Reached as other modules reach it: the meta class registered at load, the maker of the object
// model; two interfaces on one operator keep it until the last goes.
TEST_F(QVRILQZTqmMesh2QuadImplTest, ReachedThroughTheObjectModel) {
  const QVRPWXItfMetaClass* meta = QVRPWXItfMetaClass::Find(IID_QVRILQZTqmMesh2Quad);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->GetObjectClass(), "QVRTqmMesh2Quad");
  EXPECT_TRUE(meta->IsAKindOf("QVRILQZGeoOperator"));
  QVRILQZTqmMesh2Quad* itf = QVRLQZTqmCreateMesh2TriQuad(nullptr, &m_tolerance, m_sphere.mesh, 150);
  ASSERT_NE(itf, nullptr);
  auto* second = static_cast<QVRILQZTqmMesh2Quad*>(meta->Create(*itf));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(itf->Release(), 0u);
  ASSERT_EQ(second->Run(), 0) << m_capture.Text();
  QVRIPolyMesh* result = second->GetPolyMesh();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(second->Release(), 0u);  // the operator goes; the result it handed out is the caller's
  EXPECT_GT(result->GetNbTriangles(), 0);
  result->Release();

  auto* builder = static_cast<QVRILQZPravocOpeItfBldr*>(QVRFillDictionary::Create(IID_QVRILQZPravocOpeItfBldr));
  ASSERT_NE(builder, nullptr);
  QVRILQZTqmMesh2Quad* base = builder->CreateMesh2Quad(&m_factory, nullptr, &m_tolerance, m_sphere.mesh);
  ASSERT_NE(base, nullptr);
  base->SetSurfaceDensity(100, 0);
  ASSERT_EQ(base->Run(), 0) << m_capture.Text();
  QVRDylMesh* taken = base->GetBaseMesh();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(base->Release(), 0u);
  taken->Release();
  builder->Release();
}

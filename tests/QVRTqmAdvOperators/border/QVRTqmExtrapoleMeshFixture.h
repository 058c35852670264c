#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

/// An extrapolation operator on a small input, for the tests of its private steps. Polygons made
/// by Make are removed at the end; the factory must then be empty.
class QVRTqmExtrapoleMeshFixture : public testing::Test {
protected:
  void SetUp() override {
    m_input = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Grid(2));
    m_operator = std::make_unique<QVRTqmExtrapoleMesh>(&m_factory, m_input);
  }
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) {
    m_polygons.push_back(QVRTestMeshes::ToPolygon(m_factory, mesh));
    return m_polygons.back();
  }
  QVRTqmExtrapoleMeshTestAccess::State& R() { return QVRTqmExtrapoleMeshTestAccess::Results(*m_operator); }
  void TearDown() override {
    m_operator.reset();
    for (QVRFyrPolygon* p : m_polygons) m_factory.Remove(p);
    m_factory.Remove(m_input);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_input = nullptr;
  std::unique_ptr<QVRTqmExtrapoleMesh> m_operator;
  std::vector<QVRFyrPolygon*> m_polygons;
};

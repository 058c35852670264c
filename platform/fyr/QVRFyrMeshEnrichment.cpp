#include "QVRFyrMeshEnrichment.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRResult.h"

#include <cstdlib>
#include <cstring>

namespace {

/// Splits the triangles of edge a-b at the new vertex x, keeping each triangle's orientation.
void SplitEdge(QVRFyrPolygon& polygon, int a, int b, int x) {
  int around[2] = {0, 0};
  polygon.GetTrianglesAroundEdge(a, b, around[0], around[1]);
  for (int t : around) {
    int v[3];
    if (t < 1 || !polygon.GetTriangle(t, v)) continue;
    for (int i = 0; i < 3; ++i) {
      const int p = v[i], q = v[(i + 1) % 3], c = v[(i + 2) % 3];
      if ((p == a && q == b) || (p == b && q == a)) {
        polygon.RemoveTriangle(t);
        polygon.AddTriangle(p, x, c);
        polygon.AddTriangle(x, q, c);
        break;
      }
    }
  }
}

void SplitTriangle(QVRFyrPolygon& polygon, int t, int x) {
  int v[3];
  if (!polygon.GetTriangle(t, v)) return;
  polygon.RemoveTriangle(t);
  for (int i = 0; i < 3; ++i) polygon.AddTriangle(v[i], v[(i + 1) % 3], x);
}

bool NearAny(const QVRFyrPolygon& polygon, const QVRMathPoint& foot, const int* vertices, int count, double tolerance) {
  for (int i = 0; i < count; ++i) {
    QVRMathPoint p;
    if (polygon.GetVertexCoordinates(vertices[i], p) && (p - foot).Norm() <= tolerance) return true;
  }
  return false;
}

}  // namespace

long QVRFyrMeshEnrichment::Run() {
  m_xyz.clear(), m_triangles.clear();
  if (!m_mesh || !m_cloud || !m_mesh->HasMesh()) return QVR_E_FAIL;
  const double tolerance = m_tolerance > 0.0 ? m_tolerance : 0.0;
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  // Point numbers are kept: a number the mesh does not answer for is added and removed again.
  const int points = m_mesh->GetNbVertices();
  std::vector<int> gaps;
  for (int p = 1; p <= points; ++p) {
    double xyz[3] = {0.0, 0.0, 0.0};
    if (!m_mesh->GetVertexPosition(p, xyz)) gaps.push_back(p);
    polygon->AddPoint(xyz);
  }
  for (int t = 1; t <= m_mesh->GetNbTriangles(); ++t) {
    int v[3];
    if (m_mesh->IsATriangle(t) && m_mesh->GetTriangleVertices(t, v)) polygon->AddTriangle(v[0], v[1], v[2]);
  }
  for (int p : gaps) polygon->RemovePoint(p);
  if (polygon->GetNbTriangles(true) < 1) return QVR_E_FAIL;
  for (int c = 1; c <= m_cloud->GetNbPoints(); ++c) {
    double xyz[3];
    if (!m_cloud->GetPoint(c, xyz)) continue;
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    if (polygon->LocatePoint(foot, QVRMathPoint(xyz), kind, number, second) < 0 || kind == 0) continue;
    int corners[3] = {number, second, 0};
    if (kind == 2 && !polygon->GetTriangle(number, corners)) continue;
    if (NearAny(*polygon, foot, corners, kind == 1 ? 2 : 3, tolerance)) continue;
    const int x = polygon->AddPoint(foot);
    if (kind == 1) SplitEdge(*polygon, number, second, x);
    else SplitTriangle(*polygon, number, x);
  }
  double* outXyz = nullptr;
  int* outTriangles = nullptr;
  int nPoints = 0, nTriangles = 0;
  if (polygon->GetVertexAndTriangleArrays(nPoints, outXyz, nTriangles, outTriangles)) {
    m_xyz.assign(outXyz, outXyz + 3 * nPoints);
    m_triangles.assign(outTriangles, outTriangles + 3 * nTriangles);
  }
  delete[] outXyz;
  delete[] outTriangles;
  return m_triangles.empty() ? QVR_E_FAIL : QVR_S_OK;
}

bool QVRFyrMeshEnrichment::GetResult(int& nPoints, float*& xyz, int& nTriangles, int*& triangles) const {
  nPoints = nTriangles = 0;
  xyz = nullptr;
  triangles = nullptr;
  if (m_triangles.empty()) return false;
  xyz = static_cast<float*>(std::malloc(m_xyz.size() * sizeof(float)));
  triangles = static_cast<int*>(std::malloc(m_triangles.size() * sizeof(int)));
  if (!xyz || !triangles) {
    std::free(xyz), std::free(triangles);
    xyz = nullptr, triangles = nullptr;
    return false;
  }
  for (size_t i = 0; i < m_xyz.size(); ++i) xyz[i] = static_cast<float>(m_xyz[i]);
  std::memcpy(triangles, m_triangles.data(), m_triangles.size() * sizeof(int));
  nPoints = static_cast<int>(m_xyz.size() / 3);
  nTriangles = static_cast<int>(m_triangles.size() / 3);
  return true;
}

/*
 * Projects points onto a set of surface meshes by driving the platform's cloud projection.
 * LoadTargets wraps each mesh in an adapter and gives the engine plain pointers to them, so
 * m_targets has to keep the adapters alive while the engine uses them. Run then projects one
 * point, GetResult fetches and stores the foot and its normal, and GetNormal reads only what
 * GetResult stored. GetInfos asks the engine directly and turns the adapter that was hit back into
 * its mesh.
 */
#include "QVRTqmDirProjectOperImp.h"

#include "QVRTqmDirProjectMeshAdapter.h"

#include "QVRCloudProjection.h"
#include "QVRIPolyMesh.h"

#include <new>
#include <vector>

QVRTqmDirProjectOperImp::QVRTqmDirProjectOperImp() {
  try {
    m_projection = std::make_unique<QVRCloudProjection>();
  } catch (const std::bad_alloc&) {
    m_projection.reset();
  }
}

QVRTqmDirProjectOperImp::~QVRTqmDirProjectOperImp() {
  m_found = m_normalValid = false;
  m_positionCode = 0;
  ReleaseTargets();
  m_projection.reset();
}

void QVRTqmDirProjectOperImp::ReleaseTargets() {
  m_targets.clear();
}

void QVRTqmDirProjectOperImp::SetProjectionMode(int mode) {
  if (!m_projection) return;
  m_projection->SetProjectionMode(mode);
  m_projectionMode = mode == 1 || mode == 2 ? mode : 0;
}

void QVRTqmDirProjectOperImp::SetProjectionDirection(double x, double y, double z) {
  if (m_projection) m_projection->SetProjectionDirection(x, y, z);
}

void QVRTqmDirProjectOperImp::SetProjectionDirection(float x, float y, float z) {
  SetProjectionDirection(static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
}

// The former targets are dropped first, so a failed load leaves none behind. Running out of memory
// is reported as false and does not reach the caller.
bool QVRTqmDirProjectOperImp::LoadTargets(QVRListPtrQVRIPolySurface& targets, bool flag) {
  if (!m_projection) return false;
  ReleaseTargets();
  m_found = false;
  try {
    return LoadTargetsOf(targets, flag);
  } catch (const std::bad_alloc&) {
    ReleaseTargets();
    return false;
  }
}

bool QVRTqmDirProjectOperImp::LoadTargetsOf(QVRListPtrQVRIPolySurface& targets, bool flag) {
  for (QVRIPolySurface* surface : targets.Vector()) {
    if (!surface) continue;
    QVRIPolyMesh* mesh = surface->GetMesh();
    if (!mesh) continue;
    auto adapter = std::make_unique<QVRTqmDirProjectMeshAdapter>(mesh);
    m_targets.push_front({QVRTqmRefHolder<QVRIPolyMesh>::Share(mesh), std::move(adapter)});
  }
  if (m_targets.empty()) {
    // The former adapters are already destroyed, so the engine is given an empty list in their
    // place.
    m_projection->LoadTargets(0, nullptr, flag);
    return false;
  }
  // From the head: the adapters stand in the reverse order of the list.
  std::vector<QVRCloudProjection::T_Mesh*> adapters;
  for (const Target& t : m_targets) adapters.push_back(t.adapter.get());
  if (m_projection->LoadTargets(static_cast<int>(adapters.size()), adapters.data(), flag)) return true;
  ReleaseTargets();
  return false;
}

bool QVRTqmDirProjectOperImp::Run(QVRMathPoint const& point) {
  if (!m_projection) return false;
  point.GetCoord(m_point);
  m_found = m_projection->Run(m_point);
  return m_found;
}

bool QVRTqmDirProjectOperImp::Run(double const point[3]) {
  if (!m_projection) return false;
  if (!point) {
    m_found = false;
    return false;
  }
  return Run(QVRMathPoint(point));
}

// The stored result is cleared first, so a miss gives a default point and code 0. An answer other
// than 0, 1 or 2 still fills the point, but the code stays 0 and GetNormal then refuses.
int QVRTqmDirProjectOperImp::GetResult(QVRMathPoint& out) {
  out = QVRMathPoint();
  for (int i = 0; i < 3; ++i) m_resultPoint[i] = m_resultNormal[i] = 0.0;
  m_normalValid = false;
  m_positionCode = 0;
  if (!m_projection) return 0;
  const int answer = m_projection->GetResult(m_resultPoint);
  if (answer == 0) return 0;
  if (answer == 1 || answer == 2) m_positionCode = answer;
  m_normalValid = m_projection->GetNormal(m_resultNormal);
  out = QVRMathPoint(m_resultPoint);
  return m_positionCode;
}

int QVRTqmDirProjectOperImp::GetResult(double out[3]) {
  QVRMathPoint p;
  const int code = GetResult(p);
  if (out) p.GetCoord(out);
  return code;
}

// Run does not refresh the stored normal: call GetResult after each Run and before this.
bool QVRTqmDirProjectOperImp::GetNormal(QVRMathVector& out) {
  if (!m_projection || m_positionCode == 0 || !m_normalValid) {
    out = QVRMathVector();
    return false;
  }
  out = QVRMathVector(m_resultNormal);
  return true;
}

bool QVRTqmDirProjectOperImp::GetNormal(double out[3]) {
  QVRMathVector n;
  const bool valid = GetNormal(n);
  if (out) n.GetCoord(out);
  return valid;
}

void QVRTqmDirProjectOperImp::GetInfos(int* corner, int* triangle, QVRIPolyMesh*& mesh, int* location) {
  if (!m_projection) return;
  int hitCorner = 0, hitTriangle = 0, type = 0;
  QVRCloudProjection::T_Mesh* hit = nullptr;
  m_projection->GetInfos(hitCorner, hitTriangle, hit, type);
  if (corner) *corner = hitCorner;
  if (triangle) *triangle = hitTriangle;
  // The engine knows only adapters, so the mesh is found by comparing addresses; without a match
  // the caller's mesh pointer is left unchanged.
  for (const Target& t : m_targets)
    if (hit && t.adapter.get() == hit) {
      mesh = t.mesh.Get();
      break;
    }
  // Only types 2, 3 and 4 pass through; for example 3 stays 3 and 5 becomes 0.
  if (location) *location = type == 2 || type == 3 || type == 4 ? type : 0;
}

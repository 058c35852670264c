#include "QVRSurfaceDistance.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double Closest(const QVRPolyPointMeshDistanceAccelerator& tree, const QVRMathPoint& p) {
  int triangle = 0;
  QVRMathPoint corners[3], foot;
  double square = 0.0;
  return tree.Closest(p, triangle, corners, foot, square) ? std::sqrt(square) : 0.0;
}

// The face as a fan of triangles around its centre.
void AddFan(QVRIPolyMesh& mesh, const QVRDylFace& face, const QVRMathPoint& centre) {
  const int n = face.GetNbEdges();
  const int middle = mesh.AddVertex(centre);
  std::vector<int> corners;
  for (int k = 1; k <= n; ++k) corners.push_back(mesh.AddVertex(face.GetVertex(k)->GetPoint()));
  for (int k = 0; k < n; ++k) mesh.AddTriangle(middle, corners[k], corners[(k + 1) % n]);
}

}  // namespace

QVRSurfaceDistance::QVRSurfaceDistance(QVRIPolyMesh* surface)
    : m_surface(surface),
      m_tree(QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
          surface ? QVRPolyPointMeshDistanceAccelerator::New(surface, nullptr) : nullptr)) {}

QVRSurfaceDistance::~QVRSurfaceDistance() = default;

double QVRSurfaceDistance::ToSurface(const QVRMathPoint& p) const { return Closest(*m_tree.Get(), p); }

double QVRSurfaceDistance::To(QVRDylMesh* mesh) const {
  if (!m_tree || !mesh) return -1.0;
  QVRListPtrQVRDylFace* faces = nullptr;
  if (mesh->GetFaces(faces) < 1 || !faces) return -1.0;
  const auto fans = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  double largest = 0.0;
  for (const QVRDylFace* face : faces->Vector()) {
    if (!face || face->IsRemoved()) continue;
    const int n = face->GetNbEdges();
    QVRMathPoint centre(0.0, 0.0, 0.0);
    for (int k = 1; k <= n; ++k) {
      const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
      const QVRMathPoint& q = face->GetVertex(k % n + 1)->GetPoint();
      centre += p * (1.0 / n);
      largest = std::max({largest, ToSurface(p), ToSurface((p + q) * 0.5)});
    }
    largest = std::max(largest, ToSurface(centre));
    if (fans) AddFan(*fans.Get(), *face, centre);
  }
  const auto back = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
      fans ? QVRPolyPointMeshDistanceAccelerator::New(fans.Get(), nullptr) : nullptr);
  if (!back || back->GetNbTriangles() < 1) return -1.0;
  for (int v = 1; v <= m_surface->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (m_surface->GetVertexPosition(v, p)) largest = std::max(largest, Closest(*back.Get(), p));
  }
  return largest;
}

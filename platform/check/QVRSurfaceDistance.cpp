#include "QVRSurfaceDistance.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRParallelFor.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRTaskGroup.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace {

// Points measured by one iteration of the parallel loop.
constexpr size_t kPointsPerTask = 1024;

double Closest(const QVRPolyPointMeshDistanceAccelerator& tree, const QVRMathPoint& p) {
  int triangle = 0;
  QVRMathPoint corners[3], foot;
  double square = 0.0;
  return tree.Closest(p, triangle, corners, foot, square) ? std::sqrt(square) : 0.0;
}

// Largest distance from the points to the tree's triangles; 0 without point.
double Farthest(const QVRPolyPointMeshDistanceAccelerator& tree, const std::vector<QVRMathPoint>& points) {
  const int tasks = static_cast<int>((points.size() + kPointsPerTask - 1) / kPointsPerTask);
  std::vector<double> largest(tasks, 0.0);
  QVRParallelFor(0, tasks, [&](int task) {
    const size_t end = std::min(points.size(), (task + 1) * kPointsPerTask);
    double far = 0.0;
    for (size_t k = task * kPointsPerTask; k < end; ++k) far = std::max(far, Closest(tree, points[k]));
    largest[task] = far;
  });
  return largest.empty() ? 0.0 : *std::max_element(largest.begin(), largest.end());
}

// The live vertices of the mesh.
std::vector<QVRMathPoint> Vertices(const QVRIPolyMesh& mesh) {
  std::vector<QVRMathPoint> points;
  points.reserve(mesh.GetNbVertices());
  for (int v = 1; v <= mesh.GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (mesh.GetVertexPosition(v, p)) points.push_back(p);
  }
  return points;
}

// The larger of the two sides: the samples of the mesh to the surface, the surface's vertices to
// the tree over the mesh's triangles; -1 when the mesh gives no triangle. That tree is built while
// the samples are measured.
double BothSides(const QVRPolyPointMeshDistanceAccelerator& surfaceTree, const QVRIPolyMesh& surface,
                 const std::vector<QVRMathPoint>& samples, QVRIPolyMesh* triangles) {
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> back;
  double near = 0.0;
  {
    QVRTaskGroup build;
    build.Run([&] {
      try {
        if (triangles) back = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
                           QVRPolyPointMeshDistanceAccelerator::New(triangles, nullptr));
      } catch (const std::bad_alloc&) {
        back.Reset();
      }
    });
    near = Farthest(surfaceTree, samples);
    build.Wait();
  }
  if (!back || back->GetNbTriangles() < 1) return -1.0;
  return std::max(near, Farthest(*back.Get(), Vertices(surface)));
}

}  // namespace

QVRSurfaceDistance::QVRSurfaceDistance(QVRIPolyMesh* surface)
    : m_surface(surface),
      m_tree(QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
          surface ? QVRPolyPointMeshDistanceAccelerator::New(surface, nullptr) : nullptr)) {}

QVRSurfaceDistance::~QVRSurfaceDistance() = default;

double QVRSurfaceDistance::To(QVRDylMesh* mesh) const {
  if (!m_tree || !mesh) return -1.0;
  QVRListPtrQVRDylFace* faces = nullptr;
  if (mesh->GetFaces(faces) < 1 || !faces) return -1.0;
  // Corners and sides shared by several faces are measured once.
  std::vector<const QVRDylVertex*> corners;
  std::vector<std::pair<const QVRDylVertex*, const QVRDylVertex*>> sides;
  std::vector<std::pair<const QVRDylFace*, QVRMathPoint>> centres;
  for (const QVRDylFace* face : faces->Vector()) {
    if (!face || face->IsRemoved()) continue;
    const int n = face->GetNbEdges();
    QVRMathPoint centre(0.0, 0.0, 0.0);
    for (int k = 1; k <= n; ++k) {
      const QVRDylVertex* p = face->GetVertex(k);
      const QVRDylVertex* q = face->GetVertex(k % n + 1);
      centre += p->GetPoint() * (1.0 / n);
      corners.push_back(p);
      sides.push_back(std::minmax(p, q));
    }
    centres.emplace_back(face, centre);
  }
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  std::vector<QVRMathPoint> samples;
  samples.reserve(corners.size() + sides.size() + centres.size());
  for (const QVRDylVertex* corner : corners) samples.push_back(corner->GetPoint());
  for (const auto& side : sides) samples.push_back((side.first->GetPoint() + side.second->GetPoint()) * 0.5);
  for (const auto& faceCentre : centres) samples.push_back(faceCentre.second);
  // Each face as a fan of triangles around its centre, over the corners the faces share.
  const auto fans = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  if (fans) {
    std::vector<int> numbers;
    numbers.reserve(corners.size());
    for (const QVRDylVertex* corner : corners) numbers.push_back(fans->AddVertex(corner->GetPoint()));
    auto number = [&](const QVRDylVertex* v) {
      return numbers[std::lower_bound(corners.begin(), corners.end(), v) - corners.begin()];
    };
    for (const auto& [face, centre] : centres) {
      const int middle = fans->AddVertex(centre);
      const int n = face->GetNbEdges();
      for (int k = 1; k <= n; ++k) fans->AddTriangle(middle, number(face->GetVertex(k)), number(face->GetVertex(k % n + 1)));
    }
  }
  return BothSides(*m_tree.Get(), *m_surface, samples, fans.Get());
}

double QVRSurfaceDistance::ToTriangles(QVRIPolyMesh* mesh) const {
  if (!m_tree || !mesh) return -1.0;
  std::vector<QVRMathPoint> samples = Vertices(*mesh);
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p, q, r;
    if (!mesh->GetTrianglePositions(t, p, q, r)) continue;
    samples.push_back((p + q) * 0.5);
    samples.push_back((q + r) * 0.5);
    samples.push_back((r + p) * 0.5);
    samples.push_back((p + q + r) * (1.0 / 3.0));
  }
  return BothSides(*m_tree.Get(), *m_surface, samples, mesh);
}

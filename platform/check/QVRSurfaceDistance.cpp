/*
 * Measures how far a mesh lies from a reference surface, as the larger of two sampled one-way
 * distances. The constructor builds a distance tree over the surface. To and ToTriangles gather
 * sample points of the mesh and pass them to BothSides, which measures them against that tree and
 * the surface's vertices against a second tree over the mesh's triangles; for a face mesh, Fans
 * makes those triangles. FarthestOf needs only the surface's tree and also tells where the largest
 * distance occurs. SampleFace produces denser points on one face.
 */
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

// The tree reports a squared distance, hence the root. A query that finds no triangle counts as 0,
// so it cannot raise a maximum taken over many points.
double Closest(const QVRPolyPointMeshDistanceAccelerator& tree, const QVRMathPoint& p) {
  int triangle = 0;
  QVRMathPoint corners[3], foot;
  double square = 0.0;
  return tree.Closest(p, triangle, corners, foot, square) ? std::sqrt(square) : 0.0;
}

// Largest distance from the points to the tree's triangles; 0 without point.
double Farthest(const QVRPolyPointMeshDistanceAccelerator& tree, const std::vector<QVRMathPoint>& points) {
  // Rounded up so that a partial block gets its own task: 2500 points give 3 tasks, the last
  // covering points 2048 to 2499.
  const int tasks = static_cast<int>((points.size() + kPointsPerTask - 1) / kPointsPerTask);
  // Each task writes only its own slot, so the loop needs no lock; the slots are merged after it.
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
  // Vertex numbers start at 1 and may have gaps: a number without a position is skipped.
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
  // Declared outside the block because the task fills it by reference. It may be read only after
  // Wait.
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> back;
  double near = 0.0;
  {
    QVRTaskGroup build;
    build.Run([&] {
      // Running out of memory in the task leaves the holder empty, which ends as the result -1
      // below.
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
  // Also the way out when `triangles` is null, as the task then builds nothing.
  if (!back || back->GetNbTriangles() < 1) return -1.0;
  return std::max(near, Farthest(*back.Get(), Vertices(surface)));
}

}  // namespace

// A null surface leaves the tree empty. The other methods test only the tree before they use
// m_surface, so a tree must never exist without its surface.
QVRSurfaceDistance::QVRSurfaceDistance(QVRIPolyMesh* surface)
    : m_surface(surface),
      m_tree(QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
          surface ? QVRPolyPointMeshDistanceAccelerator::New(surface, nullptr) : nullptr)) {}

QVRSurfaceDistance::~QVRSurfaceDistance() = default;

// Samples the corners, the side middles and the corner average of each live face. Gives -1 for a
// missing tree or mesh, or a mesh without faces.
double QVRSurfaceDistance::To(QVRDylMesh* mesh) const {
  if (!m_tree || !mesh) return -1.0;
  QVRListPtrQVRDylFace* faces = nullptr;
  if (mesh->GetFaces(faces) < 1 || !faces) return -1.0;
  // Corners and sides shared by several faces are measured once.
  std::vector<const QVRDylVertex*> corners;
  std::vector<std::pair<const QVRDylVertex*, const QVRDylVertex*>> sides;
  std::vector<QVRMathPoint> centres;
  for (const QVRDylFace* face : faces->Vector()) {
    if (!face || face->IsRemoved()) continue;
    const int n = face->GetNbEdges();
    QVRMathPoint centre(0.0, 0.0, 0.0);
    for (int k = 1; k <= n; ++k) {
      const QVRDylVertex* p = face->GetVertex(k);
      // Wraps round to the first corner: with n = 4, k = 4 gives corner 1.
      const QVRDylVertex* q = face->GetVertex(k % n + 1);
      centre += p->GetPoint() * (1.0 / n);
      corners.push_back(p);
      // Ordered by address, so two faces running along a side in opposite directions give the same
      // pair and the duplicate is removed below.
      sides.push_back(std::minmax(p, q));
    }
    centres.push_back(centre);
  }
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  std::vector<QVRMathPoint> samples;
  samples.reserve(corners.size() + sides.size() + centres.size());
  for (const QVRDylVertex* corner : corners) samples.push_back(corner->GetPoint());
  for (const auto& side : sides) samples.push_back((side.first->GetPoint() + side.second->GetPoint()) * 0.5);
  samples.insert(samples.end(), centres.begin(), centres.end());
  // The holder returned by Fans is a temporary that lives until the full expression ends, so the
  // raw pointer stays valid throughout BothSides.
  return BothSides(*m_tree.Get(), *m_surface, samples, Fans(mesh).Get());
}

// Side middles shared by two triangles are sampled twice; this costs time but cannot change the
// maximum.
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

QVRSurfaceDistance::Far QVRSurfaceDistance::FarthestOf(const std::vector<QVRMathPoint>& points) const {
  Far farthest;
  if (!m_tree || points.empty()) return farthest;
  const int tasks = static_cast<int>((points.size() + kPointsPerTask - 1) / kPointsPerTask);
  std::vector<Far> found(tasks);
  const auto measure = [&](int task) {
    const size_t end = std::min(points.size(), (task + 1) * kPointsPerTask);
    Far far;
    for (size_t k = task * kPointsPerTask; k < end; ++k) {
      int triangle = 0;
      QVRMathPoint corners[3], foot;
      double square = 0.0;
      // A point without a closest triangle is left out, rather than counted as distance 0.
      if (!m_tree->Closest(points[k], triangle, corners, foot, square)) continue;
      const double d = std::sqrt(square);
      // Strict, so the earliest of equally distant points in a block is kept; the merge below
      // relies on the same rule.
      if (d > far.distance) far = {d, points[k], foot};
    }
    found[task] = far;
  };
  // A few points on the calling thread, more on the workers.
  if (tasks == 1) measure(0);
  else QVRParallelFor(0, tasks, measure);
  // In the points' order, so that equal distances give the first point whatever the threads.
  for (const Far& far : found)
    if (far.distance > farthest.distance) farthest = far;
  return farthest;
}

namespace {

// Samples of triangle abc on a grid of `steps` a side, its corners included.
void SampleTriangle(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c, int steps,
                    std::vector<QVRMathPoint>& samples) {
  // Gives (steps + 1)(steps + 2) / 2 points: steps = 2 gives 6, the corners and the side middles.
  // `steps` must be at least 1, as it is a divisor.
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; i + j <= steps; ++j) {
      const double u = static_cast<double>(i) / steps, v = static_cast<double>(j) / steps;
      samples.push_back(a + (b - a) * u + (c - a) * v);
    }
}

// Whether quad p0 p1 p2 p3 is read as two triangles along p0 p2 rather than p1 p3: along the
// diagonal whose two triangles' area vectors have the larger scalar product (the flatter split).
bool SplitAlongFirstDiagonal(const QVRMathPoint& p0, const QVRMathPoint& p1, const QVRMathPoint& p2,
                             const QVRMathPoint& p3) {
  // Both factors are area vectors with their sign turned, which cancels in the product. For the
  // dart (0,0), (1,0), (0.2,0.2), (0,1) this gives 0.04 and the other diagonal -0.6, so the split
  // stays inside the face. A flat square ties and is split along p1 p3.
  const double alongFirst = ((p1 - p0) ^ (p1 - p2)) * ((p3 - p2) ^ (p3 - p0));
  const double alongSecond = ((p2 - p1) ^ (p3 - p2)) * ((p0 - p3) ^ (p1 - p0));
  return alongFirst > alongSecond;
}

// Most steps a side of one sampled triangle.
constexpr int kMostSteps = 64;

}  // namespace

// Appends to `samples` without clearing it. A quad is sampled both as a fan round its centre and
// as two triangles, since these readings differ when its corners are not in one plane.
void QVRSurfaceDistance::SampleFace(const QVRDylFace* face, double spacing, std::vector<QVRMathPoint>& samples) {
  // Written as a negation so that a NaN spacing is refused too.
  if (!face || !(spacing > 0.0)) return;
  const int n = face->GetNbEdges();
  if (n < 3) return;
  auto sample = [&](const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
    const double longest = std::max({a.DistanceTo(b), b.DistanceTo(c), c.DistanceTo(a)});
    // A longest side of 1 with spacing 0.3 gives 4 steps. The lower limit keeps a triangle shrunk
    // to a point from dividing by zero; at the upper limit, samples may lie further apart than
    // `spacing`.
    SampleTriangle(a, b, c, std::clamp(static_cast<int>(std::ceil(longest / spacing)), 1, kMostSteps), samples);
  };
  QVRMathPoint centre(0.0, 0.0, 0.0);
  for (int k = 1; k <= n; ++k) centre += face->GetVertex(k)->GetPoint() * (1.0 / n);
  for (int k = 1; k <= n; ++k) sample(centre, face->GetVertex(k)->GetPoint(), face->GetVertex(k % n + 1)->GetPoint());
  if (n != 4) return;
  const QVRMathPoint& p0 = face->GetVertex(1)->GetPoint();
  const QVRMathPoint& p1 = face->GetVertex(2)->GetPoint();
  const QVRMathPoint& p2 = face->GetVertex(3)->GetPoint();
  const QVRMathPoint& p3 = face->GetVertex(4)->GetPoint();
  if (SplitAlongFirstDiagonal(p0, p1, p2, p3)) {
    sample(p0, p1, p2);
    sample(p0, p2, p3);
  } else {
    sample(p1, p2, p3);
    sample(p1, p3, p0);
  }
}

// Builds a triangle mesh from the live faces: a fan round the corner average, or two triangles for
// a quad when `split` is set. The holder is empty when no triangle results.
QVRRefHolder<QVRIPolyMesh> QVRSurfaceDistance::Fans(QVRDylMesh* mesh, bool split) {
  QVRListPtrQVRDylFace* faces = nullptr;
  if (!mesh || mesh->GetFaces(faces) < 1 || !faces) return {};
  auto fans = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  if (!fans) return fans;
  std::vector<std::pair<const QVRDylVertex*, int>> numbers;
  auto number = [&](const QVRDylVertex* v) {
    // Searching with 0 lands on the vertex's own entry, since assigned numbers are not below 0 and
    // each vertex occurs once. `numbers` must be sorted and numbered before this is called.
    const auto at = std::lower_bound(numbers.begin(), numbers.end(), std::make_pair(v, 0));
    return at != numbers.end() && at->first == v ? at->second : 0;
  };
  for (const QVRDylFace* face : faces->Vector())
    if (face && !face->IsRemoved())
      for (int k = 1; k <= face->GetNbEdges(); ++k) numbers.emplace_back(face->GetVertex(k), 0);
  std::sort(numbers.begin(), numbers.end());
  // Works while all numbers are still 0, so repeats of a vertex are equal pairs. Each vertex is
  // then added once and neighbouring faces share it.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (auto& [v, id] : numbers) id = fans->AddVertex(v->GetPoint());
  int triangles = 0;
  for (const QVRDylFace* face : faces->Vector()) {
    if (!face || face->IsRemoved()) continue;
    const int n = face->GetNbEdges();
    if (split && n == 4) {
      const int c[4] = {number(face->GetVertex(1)), number(face->GetVertex(2)), number(face->GetVertex(3)),
                        number(face->GetVertex(4))};
      const int k = SplitAlongFirstDiagonal(face->GetVertex(1)->GetPoint(), face->GetVertex(2)->GetPoint(),
                                            face->GetVertex(3)->GetPoint(), face->GetVertex(4)->GetPoint())
                        ? 0
                        : 1;
      // With k = 0 the triangles are corners 0 1 2 and 0 2 3, with k = 1 they are 1 2 3 and 1 3 0;
      // both keep the face's direction. Only additions returning a positive number are counted.
      triangles += fans->AddTriangle(c[k], c[k + 1], c[k + 2]) > 0;
      triangles += fans->AddTriangle(c[k], c[k + 2], c[(k + 3) % 4]) > 0;
      continue;
    }
    QVRMathPoint centre(0.0, 0.0, 0.0);
    for (int k = 1; k <= n; ++k) centre += face->GetVertex(k)->GetPoint() * (1.0 / n);
    const int middle = fans->AddVertex(centre);
    for (int k = 1; k <= n; ++k)
      triangles += fans->AddTriangle(middle, number(face->GetVertex(k)), number(face->GetVertex(k % n + 1))) > 0;
  }
  // A mesh with vertices but no triangle is dropped, so callers need to test only for an empty
  // holder.
  if (triangles < 1) fans.Reset();
  return fans;
}

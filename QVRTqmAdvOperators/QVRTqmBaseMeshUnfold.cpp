#include "QVRTqmBaseMeshUnfold.h"

#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathVector.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRelaxationPasses = 5;
constexpr double kFoldCosine = -0.8660254037844386;  // cos 150 degrees
constexpr double kCreaseDegrees = 30.0;

using Accelerator = QVRTqmRefHolder<QVRPolyPointMeshDistanceAccelerator>;

Accelerator AcceleratorOf(QVRIPolyMesh* surface) {
  return Accelerator::Adopt(surface && surface->GetNbTriangles() > 0
                                ? QVRPolyPointMeshDistanceAccelerator::New(surface, nullptr)
                                : nullptr);
}

QVRMathVector FaceNormal(const QVRDylFace* face) {
  QVRMathVector sum(0.0, 0.0, 0.0);
  const int n = face->GetNbEdges();
  for (int k = 1; k <= n; ++k) {
    const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
    const QVRMathPoint& q = face->GetVertex(k % n + 1)->GetPoint();
    sum += QVRMathVector(p.x(), p.y(), p.z()) ^ QVRMathVector(q.x(), q.y(), q.z());
  }
  const double length = sum.Norm();
  return length > 0.0 ? sum * (1.0 / length) : sum;
}

QVRMathPoint FaceCentre(const QVRDylFace* face) {
  QVRMathPoint centre(0.0, 0.0, 0.0);
  const int n = face->GetNbEdges();
  for (int k = 1; k <= n; ++k) centre += face->GetVertex(k)->GetPoint() * (1.0 / n);
  return centre;
}

// A border vertex, or one with two sharp edges between faces that are not excluded.
bool StaysInPlace(QVRDylVertex* v, const std::unordered_set<const QVRDylFace*>& excluded) {
  if (!v->IsInner()) return true;
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (v->GetEdgeList(edges) == 0 || !edges) return true;
  const double sharp = std::cos(kCreaseDegrees * QVRPI / 180.0);
  int creases = 0;
  for (const QVRDylEdge* edge : edges->Vector()) {
    const QVRDylFace* a = edge ? edge->GetFirstFace() : nullptr;
    const QVRDylFace* b = edge ? edge->GetSecondFace() : nullptr;
    if (!a || !b || excluded.count(a) || excluded.count(b)) continue;
    creases += FaceNormal(a) * FaceNormal(b) < sharp;
  }
  return creases >= 2;
}

}  // namespace

std::vector<QVRDylFace*> QVRTqmBaseMeshUnfold::LiveFaces(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  std::vector<QVRDylFace*> live;
  if (mesh && mesh->GetFaces(faces) > 0 && faces)
    for (QVRDylFace* face : faces->Vector())
      if (face && !face->IsRemoved()) live.push_back(face);
  return live;
}

std::vector<QVRDylFace*> QVRTqmBaseMeshUnfold::FoldedFaces(QVRDylMesh* mesh) {
  std::vector<QVRDylFace*> folded;
  for (QVRDylFace* face : LiveFaces(mesh)) {
    const QVRMathVector n = FaceNormal(face);
    for (int k = 1; k <= face->GetNbEdges(); ++k) {
      const QVRDylFace* other = face->GetAdjacentFace(k);
      if (other && !other->IsRemoved() && n * FaceNormal(other) < kFoldCosine) {
        folded.push_back(face);
        break;
      }
    }
  }
  return folded;
}

std::vector<QVRDylVertex*> QVRTqmBaseMeshUnfold::RingAround(const std::vector<QVRDylFace*>& faces) {
  std::unordered_set<QVRDylVertex*> seen;
  std::vector<QVRDylVertex*> corners;
  for (const QVRDylFace* face : faces)
    for (int k = 1; k <= face->GetNbEdges(); ++k)
      if (seen.insert(face->GetVertex(k)).second) corners.push_back(face->GetVertex(k));
  std::vector<QVRDylVertex*> ring = corners;
  for (QVRDylVertex* v : corners) {
    QVRListPtrQVRDylFace around;
    v->GetFaces(around);
    for (const QVRDylFace* face : around.Vector())
      for (int k = 1; face && k <= face->GetNbEdges(); ++k)
        if (seen.insert(face->GetVertex(k)).second) ring.push_back(face->GetVertex(k));
  }
  return ring;
}

std::unordered_set<const QVRDylVertex*> QVRTqmBaseMeshUnfold::FixedVertices(QVRDylMesh* mesh,
                                                                           const std::vector<QVRDylFace*>& excluded) {
  const std::unordered_set<const QVRDylFace*> skipped(excluded.begin(), excluded.end());
  std::unordered_set<const QVRDylVertex*> fixed;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (mesh && mesh->GetVertices(vertices) > 0 && vertices)
    for (const QVRDylVertex* v : vertices->Vector())
      if (v && !v->IsRemoved() && StaysInPlace(const_cast<QVRDylVertex*>(v), skipped)) fixed.insert(v);
  return fixed;
}

QVRMathPoint QVRTqmBaseMeshUnfold::HalfwayToNeighbours(const QVRDylVertex* v) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (v->GetEdgeList(edges) == 0 || !edges) return v->GetPoint();
  QVRMathPoint mean(0.0, 0.0, 0.0);
  int k = 0;
  for (QVRDylEdge* edge : edges->Vector()) {
    QVRDylVertex* a = edge ? edge->GetStartVertex(nullptr) : nullptr;
    QVRDylVertex* b = edge ? edge->GetEndVertex(nullptr) : nullptr;
    if (!a || !b || (a != v && b != v)) continue;
    mean += (a == v ? b : a)->GetPoint();
    ++k;
  }
  return k > 0 ? v->GetPoint() * 0.5 + mean * (0.5 / k) : v->GetPoint();
}

void QVRTqmBaseMeshUnfold::Relax(const std::vector<QVRDylVertex*>& vertices,
                                 const std::unordered_set<const QVRDylVertex*>& fixed, QVRIPolyMesh* surface,
                                 int passes) {
  std::vector<QVRDylVertex*> moving;
  for (QVRDylVertex* v : vertices)
    if (v && !v->IsRemoved() && v->IsInner() && !fixed.count(v)) moving.push_back(v);
  const Accelerator target = AcceleratorOf(surface);
  std::vector<QVRMathPoint> next(moving.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < moving.size(); ++i) {
      next[i] = HalfwayToNeighbours(moving[i]);
      int triangle = 0;
      QVRMathPoint corners[3], foot;
      double square = 0.0;
      if (target && target->Closest(next[i], triangle, corners, foot, square)) next[i] = foot;
    }
    for (size_t i = 0; i < moving.size(); ++i) moving[i]->SetPoint(next[i]);
  }
}

double QVRTqmBaseMeshUnfold::Distance(const std::vector<QVRDylFace*>& faces, QVRIPolyMesh* surface) {
  const Accelerator target = AcceleratorOf(surface);
  double largest = 0.0;
  for (const QVRDylFace* face : faces) {
    if (!target || !face || face->IsRemoved()) continue;
    int triangle = 0;
    QVRMathPoint corners[3], foot;
    double square = 0.0;
    if (target->Closest(FaceCentre(face), triangle, corners, foot, square)) largest = std::max(largest, std::sqrt(square));
  }
  return largest;
}

int QVRTqmBaseMeshUnfold::Run(QVRDylMesh* mesh, QVRIPolyMesh* surface, int rounds) {
  std::vector<QVRDylFace*> folded = FoldedFaces(mesh);
  if (!surface || surface->GetNbTriangles() < 1) return static_cast<int>(folded.size());
  for (int round = 0; round < rounds && !folded.empty(); ++round) {
    const std::vector<QVRDylVertex*> region = RingAround(folded);
    std::unordered_set<QVRDylFace*> touched;
    for (QVRDylVertex* v : region) {
      QVRListPtrQVRDylFace around;
      v->GetFaces(around);
      for (QVRDylFace* face : around.Vector())
        if (face) touched.insert(face);
    }
    const std::vector<QVRDylFace*> faces(touched.begin(), touched.end());
    const double before = Distance(faces, surface);
    std::vector<QVRMathPoint> saved;
    for (QVRDylVertex* v : region) saved.push_back(v->GetPoint());
    Relax(region, FixedVertices(mesh, folded), surface, kRelaxationPasses);
    std::vector<QVRDylFace*> left = FoldedFaces(mesh);
    if (left.size() < folded.size() && Distance(faces, surface) <= before * 1.05 + 1e-12) {
      folded.swap(left);
      continue;
    }
    for (size_t i = 0; i < region.size(); ++i) region[i]->SetPoint(saved[i]);
    break;
  }
  return static_cast<int>(folded.size());
}

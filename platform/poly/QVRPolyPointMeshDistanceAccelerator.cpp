/*
 * Copies the triangles of a mesh into a private store and answers closest-point queries on that
 * copy through a triangle tree. New fills the store first and builds the tree over it last;
 * Closest searches the tree and translates the hit back to the mesh's triangle number. Later
 * changes to the mesh do not reach the copy.
 */
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRPolyMeshStore.h"
#include "QVRPolyTriangleTree.h"

QVRPolyPointMeshDistanceAccelerator::QVRPolyPointMeshDistanceAccelerator()
    : m_store(std::make_unique<QVRPolyMeshStore>()) {}

QVRPolyPointMeshDistanceAccelerator::~QVRPolyPointMeshDistanceAccelerator() = default;

long QVRPolyPointMeshDistanceAccelerator::AddRef() { return ++m_refs; }

long QVRPolyPointMeshDistanceAccelerator::Release() {
  // Kept in a local because m_refs no longer exists after the delete.
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

QVRPolyPointMeshDistanceAccelerator* QVRPolyPointMeshDistanceAccelerator::New(QVRIPolyMesh* mesh,
                                                                              QVRIPolySurfaceIterator* triangles) {
  if (!mesh) return nullptr;
  std::vector<int> listed;
  if (triangles) {
    for (triangles->Begin(); !triangles->End(); triangles->Next())
      if (int t = triangles->Get()) listed.push_back(t);
  } else {
    for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t)
      if (mesh->IsATriangle(t)) listed.push_back(t);
  }
  auto* acc = new QVRPolyPointMeshDistanceAccelerator();
  // The store numbers its own points from 1; a map carries the mesh's vertex numbers over (an
  // array over the mesh's numbers, a hash map for a number beyond them).
  const int bound = std::max(mesh->GetMaxVertexNumber(), 0);
  std::vector<int> pointAt(static_cast<size_t>(bound) + 1, 0);
  std::unordered_map<int, int> pointBeyond;
  // Returns the store point of mesh vertex v by reference, 0 until v is first met, so that
  // triangles sharing a vertex also share its point.
  auto pointOf = [&](int v) -> int& {
    if (v >= 0 && v <= bound) return pointAt[v];
    return pointBeyond.emplace(v, 0).first->second;
  };
  acc->m_store->Reserve(0, static_cast<int>(listed.size()));
  acc->m_meshTriangle.reserve(listed.size());
  for (int t : listed) {
    int v[3];
    QVRMathPoint p[3];
    // Skipped before any point is added, so a rejected triangle leaves no trace in the store or in
    // m_meshTriangle.
    if (!mesh->GetTriangle(t, v) || !mesh->GetTrianglePositions(t, p[0], p[1], p[2])) continue;
    if (!p[0].IsFinite() || !p[1].IsFinite() || !p[2].IsFinite()) continue;
    int s[3];
    for (int i = 0; i < 3; ++i) {
      int& at = pointOf(v[i]);
      if (at == 0) at = acc->m_store->AddPoint(p[i]);
      s[i] = at;
    }
    acc->m_store->AddTriangle(s[0], s[1], s[2]);
    // Must grow in step with the store's triangles, since Closest reads entry k for store triangle
    // k + 1: with mesh triangles 4 and 9 kept, a hit on store triangle 2 reports 9.
    acc->m_meshTriangle.push_back(t);
  }
  acc->m_tree = std::make_unique<QVRPolyTriangleTree>(*acc->m_store);
  return acc;
}

bool QVRPolyPointMeshDistanceAccelerator::Closest(const QVRMathPoint& p, int& triangle, QVRMathPoint corners[3],
                                                  QVRMathPoint& foot, double& squareDistance) const {
  if (!p.IsFinite() || m_meshTriangle.empty()) return false;
  const QVRPolyTriangleTree::Hit hit = m_tree->Closest(p);
  // No output is written before this point, so a false return leaves the caller's values
  // untouched.
  if (hit.triangle == 0) return false;
  const int k = hit.triangle - 1;
  triangle = m_meshTriangle[k];
  for (int i = 0; i < 3; ++i) corners[i] = m_store->Position(m_store->Corners(hit.triangle)[i]);
  foot = hit.foot;
  squareDistance = hit.squareDistance;
  return true;
}

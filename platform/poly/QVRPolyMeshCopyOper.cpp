/*
 * Copies chosen triangles of one mesh into another and keeps number tables in both directions.
 * Both Run forms clear the tables, gather live source triangles and hand them to Copy. Copy adds
 * the vertices first, because each triangle is written with the new numbers of its corners. Lookup
 * by target number subtracts the first new number, so it relies on the target giving consecutive
 * numbers during a run.
 */
#include "QVRPolyMeshCopyOper.h"

#include "QVRIPolyMesh.h"
#include "QVRRefHolder.h"

namespace {

// Normal layers of the source and target; either may be missing (normals are then not copied).
struct NormalLayers {
  QVRRefHolder<QVRIPolySurfaceVertexNormalLayer> source, target;
  NormalLayers(QVRIPolyMesh* from, QVRIPolyMesh* to) {
    QVRIPolySurfaceVertexNormalLayer* layer = nullptr;
    from->GetVertexNormalLayer(layer);
    source = QVRRefHolder<QVRIPolySurfaceVertexNormalLayer>::Adopt(layer);
    // Cleared so that a second call that sets nothing leaves the target layer empty instead of
    // adopting the source's pointer twice.
    layer = nullptr;
    to->GetVertexNormalLayer(layer);
    target = QVRRefHolder<QVRIPolySurfaceVertexNormalLayer>::Adopt(layer);
  }
  NormalLayers(const NormalLayers&) = delete;
  NormalLayers& operator=(const NormalLayers&) = delete;
  void Copy(int from, int to) const {
    QVRMathVector n;
    if (source && target && source->GetNormal(from, n)) target->SetNormal(to, n);
  }
};

}  // namespace

void QVRPolyMeshCopyOper::Reset() {
  m_newVertex.clear();
  m_newTriangle.clear();
  m_oldVertex.clear();
  m_oldTriangle.clear();
  m_firstNewVertex = m_firstNewTriangle = 1;
}

bool QVRPolyMeshCopyOper::Run(QVRIPolyMesh* source, QVRIPolyMesh* target) {
  // Done before the argument checks, so after a refused run every lookup answers 0.
  Reset();
  if (!source || !target || source == target) return false;
  std::vector<int> triangles;
  triangles.reserve(source->GetNbTriangles());
  for (int t = 1; t <= source->GetMaxTriangleNumber(); ++t)
    if (source->IsATriangle(t)) triangles.push_back(t);
  return Copy(source, triangles, m_usedVerticesOnly, target);
}

bool QVRPolyMeshCopyOper::Run(QVRIPolyMesh* source, const QVRRawCollint& list, QVRIPolyMesh* target) {
  Reset();
  if (!source || !target || source == target) return false;
  std::vector<unsigned char> listed(static_cast<size_t>(source->GetMaxTriangleNumber()) + 1, 0);
  std::vector<int> triangles;
  triangles.reserve(list.Size());
  for (int t : list.Vector()) {
    if (!source->IsATriangle(t)) return false;
    // The first occurrence fixes the place in the copy: the list 5, 3, 5 gives the triangles 5, 3.
    if (listed[t]) continue;
    listed[t] = 1;
    triangles.push_back(t);
  }
  return Copy(source, triangles, true, target);
}

bool QVRPolyMeshCopyOper::Copy(QVRIPolyMesh* source, const std::vector<int>& triangles, bool usedVerticesOnly,
                               QVRIPolyMesh* target) {
  const int maxVertex = source->GetMaxVertexNumber();
  std::vector<unsigned char> take(static_cast<size_t>(maxVertex) + 1, 0);
  int corners[3];
  if (usedVerticesOnly) {
    for (int t : triangles)
      if (source->GetTriangle(t, corners))
        for (int c : corners) take[c] = 1;
  } else {
    for (int v = 1; v <= maxVertex; ++v) take[v] = source->IsAVertex(v) ? 1 : 0;
  }

  NormalLayers normals(source, target);
  m_newVertex.assign(maxVertex, 0);
  QVRMathPoint p;
  for (int v = 1; v <= maxVertex; ++v) {
    if (!take[v] || !source->GetVertexPosition(v, p)) continue;
    int copy = target->AddVertex(p);
    if (copy < 1) return false;
    // An empty m_oldVertex marks the first copy. If source vertices 2 and 5 become 11 and 12, the
    // first new number is 11 and m_oldVertex is {2, 5}; GetOldVertex(12) then reads entry 12 - 11
    // + 1 = 2, which is 5.
    if (m_oldVertex.empty()) m_firstNewVertex = copy;
    m_newVertex[v - 1] = copy;
    m_oldVertex.push_back(v);
    normals.Copy(v, copy);
  }

  m_newTriangle.assign(source->GetMaxTriangleNumber(), 0);
  for (int t : triangles) {
    if (!source->GetTriangle(t, corners)) return false;
    int copy = target->AddTriangle(m_newVertex[corners[0] - 1], m_newVertex[corners[1] - 1], m_newVertex[corners[2] - 1]);
    if (copy < 1) return false;
    if (m_oldTriangle.empty()) m_firstNewTriangle = copy;
    m_newTriangle[t - 1] = copy;
    m_oldTriangle.push_back(t);
  }
  return true;
}

/*
 * Derives edge lists, edge lengths and angle defects from a triangle mesh whose vertices and
 * triangles are numbered from 1. The constructor takes one adjacency snapshot, and the border and
 * angle queries read connectivity from it while positions still come from the mesh. Without a
 * snapshot, edges count as border and angle defects are left unset.
 */
#include "QVRTqmQuadCoverMeshUtil.h"

#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

#include <algorithm>

// Sorting the corners gives a shared side the same (smaller, larger) pair from both triangles, so
// it is listed once. Triangles (3,1,2) and (2,4,3) yield 1-2, 1-3, 2-3, 2-4, 3-4. Lengths stay 0.
void BuildMeshEdgeList(QVRIPolyMesh* mesh, QVRTqmListOfEdge& out) {
  out.RemoveAll(1);
  if (!mesh) return;
  const int nv = mesh->GetNbVertices(), nt = mesh->GetNbTriangles();
  // Per smaller vertex, its edges' larger vertices in order of first triangle.
  std::vector<std::vector<int>> larger(nv);
  auto add = [&](int a, int b) {
    if (a < 1 || a > nv) return;
    std::vector<int>& l = larger[a - 1];
    if (std::find(l.begin(), l.end(), b) == l.end()) l.push_back(b);
  };
  for (int t = 1; t <= nt; ++t) {
    int c[3];
    if (!mesh->GetTriangle(t, c)) continue;
    std::sort(c, c + 3);
    add(c[0], c[1]);
    add(c[0], c[2]);
    add(c[1], c[2]);
  }
  for (int a = 1; a <= nv; ++a)
    for (int b : larger[a - 1]) out.Append(new QVRTqmQuadCoverEdge(a, b, 0.0));
}

QVRTqmQuadCoverMeshUtil::QVRTqmQuadCoverMeshUtil(QVRGeoFactory* factory, QVRIPolyMesh* mesh)
    : m_factory(factory), m_mesh(mesh) {
  if (mesh) m_neighbourhood = QVRTqmQuadCoverNeighbourhood::Make(mesh);
}

QVRTqmQuadCoverMeshUtil::~QVRTqmQuadCoverMeshUtil() = default;

bool QVRTqmQuadCoverMeshUtil::IsBorderEdge(int a, int b) const {
  if (!m_neighbourhood) return true;
  return m_neighbourhood->IsBorderVertex(a) || m_neighbourhood->IsBorderVertex(b);
}

void QVRTqmQuadCoverMeshUtil::BuildEdgeLengthGraph(const QVRTqmListOfEdge& edges, QVRTqmQuadCoverGraph& graph,
                                                   int* vertexIndex) const {
  if (!m_mesh) return;
  const double borderLength = 0.1 * (m_factory ? m_factory->GetResolution(0) : 0.001);
  QVRMathPoint pa, pb;
  for (const QVRTqmQuadCoverEdge* e : edges) {
    if (!e) continue;
    const int a = e->_Min, b = e->_Max;
    m_mesh->GetVertexPosition(a, pa);
    m_mesh->GetVertexPosition(b, pb);
    graph.AppendEdge(QVRTqmQuadCoverEdge(a, b, IsBorderEdge(a, b) ? borderLength : pa.DistanceTo(pb)));
    if (!vertexIndex) continue;
    for (int v : {a, b}) {
      // The caller must fill vertexIndex with negative values; entries become 1-based positions in
      // the graph's vertex list.
      if (vertexIndex[v - 1] >= 0) continue;
      graph.AppendVertex(v);
      vertexIndex[v - 1] = graph._Vertices.Size();
    }
  }
}

void QVRTqmQuadCoverMeshUtil::ComputeAngleDefect(int v, double& value) const {
  if (!m_neighbourhood || !m_mesh) return;
  double sum = 0.0;
  // A border vertex keeps sum 0 and so scores 1, the maximum. A flat inner vertex scores 0, a cube
  // corner (three right angles) 0.25.
  if (!m_neighbourhood->IsBorderVertex(v)) {
    QVRMathPoint p, q[3];
    m_mesh->GetVertexPosition(v, p);
    for (int t : m_neighbourhood->GetTrianglesOfVertex(v)) {
      int c[3];
      m_neighbourhood->GetCorners(t, c);
      const int i = c[0] == v ? 0 : c[1] == v ? 1 : 2;
      m_mesh->GetVertexPosition(c[(i + 1) % 3], q[1]);
      m_mesh->GetVertexPosition(c[(i + 2) % 3], q[2]);
      sum += (q[1] - p).GetAngleTo(q[2] - p);
    }
  }
  value = (sum - 6.283185307) / -6.283185307;
}

// Ties go to the lowest number; vertex is left untouched when no defect is positive.
void QVRTqmQuadCoverMeshUtil::FindMaxAngleDefectVertex(int nbVertices, int& vertex) const {
  double best = 0.0;
  for (int v = 1; v <= nbVertices; ++v) {
    double value = 0.0;
    ComputeAngleDefect(v, value);
    if (value > best) {
      best = value;
      vertex = v;
    }
  }
}

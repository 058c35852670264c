#include "QVRDylVertex.h"

#include <cmath>

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"

namespace {

// Position of an edge at the vertex in a face, and the face's other edge at the same corner.
// In a face, the edge leaving v is followed (turning counter-clockwise about the face normal) by
// the edge entering v.
struct Corner {
  int edgeIdx = -1;
  bool leaves = false;  // the face runs along the edge away from v
  int otherIdx = -1;
};

Corner CornerOf(const QVRDylFace* f, int edgeIdx, const QVRDylVertex* v, int n) {
  Corner c;
  c.edgeIdx = edgeIdx;
  const QVRDylEdge* e = f->GetEdge(edgeIdx + 1);
  c.leaves = e->GetStartVertex(f) == v;
  c.otherIdx = c.leaves ? (edgeIdx == 0 ? n - 1 : edgeIdx - 1) : (edgeIdx + 1 == n ? 0 : edgeIdx + 1);
  return c;
}

}  // namespace

QVRDylDiag QVRDylVertex::SetPoint(const QVRMathPoint& point) {
  if (!point.IsFinite()) return QVRDylDiag_InvalidPoint;
  m_point = point;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRDylVertex::SetCoordinates(const double* xyz) {
  if (!xyz) return QVRDylDiag_MissingArgument;
  return SetPoint(QVRMathPoint(xyz));
}

int QVRDylVertex::GetEdges(QVRListPtrQVRDylEdge*& out) const {
  RefreshFans();
  out = &m_ring;
  return m_ring.Size();
}

int QVRDylVertex::GetIncidentFaces(QVRListPtrQVRDylFace*& out) const {
  RefreshFans();
  out = &m_ringFaces;
  return m_ringFaces.Size();
}

int QVRDylVertex::GetFaces(QVRListPtrQVRDylFace& out) const {
  RefreshFans();
  out.RemoveAll();
  out.Append(m_ringFaces);
  return out.Size();
}

bool QVRDylVertex::IsOnBorder() const {
  for (const QVRDylEdge* e : m_edges)
    if (e->GetNbFaces() == 1) return true;
  return false;
}

bool QVRDylVertex::IsInner() const {
  if (m_edges.empty()) return false;
  for (const QVRDylEdge* e : m_edges)
    if (e->GetNbFaces() != 2) return false;
  return true;
}

bool QVRDylVertex::IsCompatible(bool& compatible) const {
  RefreshFans();
  bool ok = m_nbFans <= 1 && m_fansConsistent;
  if (!ok) compatible = false;
  return ok;
}

void QVRDylVertex::RefreshFans() const {
  const QVRDylMesh* mesh = GetMesh();
  if (m_ringStamp == mesh->GetTopologyStamp()) return;
  m_ringStamp = mesh->GetTopologyStamp();
  m_ring.RemoveAll();
  m_ringFaces.RemoveAll();
  m_nbFans = 0;
  m_fansConsistent = true;
  std::vector<unsigned char> visited(m_edges.size(), 0);
  // Border fans from the border edge their face leaves the vertex along, then any border edge
  // left (inconsistent orientation), then closed fans, then lone edges.
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
      QVRDylEdge* e = m_edges[i];
      if (visited[i] || e->GetNbFaces() == 0 || (pass < 2 && e->GetNbFaces() != 1)) continue;
      QVRDylFace* f = e->GetFirstFace();
      if (e->GetSecondFace() && e->GetStartVertex(f) != this) f = e->GetSecondFace();
      if (pass == 0 && e->GetStartVertex(f) != this) continue;
      WalkFan(e, f, visited);
    }
  }
  for (std::size_t i = 0; i < m_edges.size(); ++i)
    if (!visited[i]) m_ring.Append(m_edges[i]);
}

void QVRDylVertex::WalkFan(QVRDylEdge* edge, QVRDylFace* face, std::vector<unsigned char>& visited) const {
  ++m_nbFans;
  auto mark = [&](QVRDylEdge* e) {
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
      if (m_edges[i] != e) continue;
      if (visited[i]) return false;
      visited[i] = 1;
      m_ring.Append(e);
      return true;
    }
    return false;
  };
  mark(edge);
  int leavesFirst = -1;
  while (face) {
    if (m_ringFaces.Locate(face) == 0) m_ringFaces.Append(face);
    const int n = face->GetNbEdges();
    int hits = 0;
    for (int k = 1; k <= n; ++k) hits += face->GetVertex(k) == this ? 1 : 0;
    if (hits > 1) m_fansConsistent = false;
    Corner c = CornerOf(face, face->IndexOf(edge), this, n);
    // In a consistently oriented fan every face is entered through an edge it runs along in the
    // same sense relative to the vertex (all leaving, or all entering).
    if (leavesFirst < 0) leavesFirst = c.leaves ? 1 : 0;
    else if ((c.leaves ? 1 : 0) != leavesFirst) m_fansConsistent = false;
    QVRDylEdge* next = face->GetEdge(c.otherIdx + 1);
    if (!mark(next)) break;
    face = next->OtherFace(face);
    edge = next;
  }
}

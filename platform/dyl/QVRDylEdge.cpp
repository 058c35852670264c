/*
 * Answers for an edge's ends and faces, either in the edge's own direction or in that of a face,
 * which is read from the face's m_forward flags. The mesh attaches and detaches faces as it edits.
 */
#include "QVRDylEdge.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"

QVRDylVertex* QVRDylEdge::GetStartVertex(const QVRDylFace* face) const {
  if (!face) return m_start;
  int i = face->IndexOf(this);
  if (i < 0) return nullptr;
  // For an edge from A to B whose flag in the face is 0, the face starts at B.
  return face->m_forward[i] ? m_start : m_end;
}

QVRDylVertex* QVRDylEdge::GetEndVertex(const QVRDylFace* face) const {
  if (!face) return m_end;
  int i = face->IndexOf(this);
  if (i < 0) return nullptr;
  return face->m_forward[i] ? m_end : m_start;
}

void QVRDylEdge::GetVertices(QVRDylVertex*& start, QVRDylVertex*& end) const {
  start = m_start;
  end = m_end;
}

void QVRDylEdge::Reverse() {
  std::swap(m_start, m_end);
  for (QVRDylFace* f : m_faces) {
    if (!f) continue;
    int i = f->IndexOf(this);
    // The flag is relative to the edge's direction, so flipping it with the swap keeps the face's
    // corners in place.
    if (i >= 0) f->m_forward[i] = !f->m_forward[i];
  }
  GetMesh()->TouchTopology();
}

int QVRDylEdge::GetRankInFace(const QVRDylFace* face) const { return face ? face->IndexOf(this) + 1 : 0; }

short QVRDylEdge::GetTag() const {
  if (IsOnBorder()) return kBorderTag;
  return m_tag == kBorderTag ? 0 : m_tag;
}

bool QVRDylEdge::AttachFace(QVRDylFace* face) {
  for (QVRDylFace*& slot : m_faces) {
    if (!slot) {
      slot = face;
      return true;
    }
  }
  return false;
}

void QVRDylEdge::DetachFace(const QVRDylFace* face) {
  if (m_faces[1] == face) m_faces[1] = nullptr;
  if (m_faces[0] == face) {
    m_faces[0] = m_faces[1];
    m_faces[1] = nullptr;
  }
}

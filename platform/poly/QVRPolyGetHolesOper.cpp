/*
 * Collects the border loops of the mesh's store as vertex lists, which stay valid until the next
 * Run empties them.
 */
#include "QVRPolyGetHolesOper.h"

#include "QVRPolyMeshImpl.h"
#include "QVRPolyMeshStore.h"

int QVRPolyGetHolesOper::Run() {
  m_holes.clear();
  if (!m_mesh) return -1;
  const QVRPolyMeshImpl* impl = dynamic_cast<const QVRPolyMeshImpl*>(m_mesh);
  if (!impl || !impl->m_store) return -2;
  for (const QVRPolyBorderLoop& loop : impl->m_store->BorderLoops()) {
    QVRRawCollint hole;
    hole.Vector() = loop.vertices;
    // A closed loop ends on its first vertex again: 4 7 9 4 is stored as 4 7 9.
    if (loop.closed && hole.Size() > 1) hole.RemoveLast();
    m_holes.push_back(hole);
  }
  return GetNbHoles();
}

const QVRRawCollint& QVRPolyGetHolesOper::GetHole(int i) const {
  return i >= 1 && i <= GetNbHoles() ? m_holes[i - 1] : m_none;
}

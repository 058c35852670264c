/*
 * Keeps the ordered cell list of a body and a separate, type-filtered copy of it for walking.
 * AddCell sets the link from cell to body, and a dying cell calls ForgetCell to leave both lists,
 * so list and link agree.
 */
#include "QVRFyrBody.h"

#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"

#include <algorithm>

QVRFyrBody::~QVRFyrBody() {
  // The lists are emptied and each link cleared before Remove, so a dying cell does not call
  // ForgetCell on a body that is being destroyed.
  std::vector<QVRFyrCell*> cells;
  cells.swap(m_cells);
  m_walk.clear();
  for (QVRFyrCell* c : cells) {
    c->m_body = nullptr;
    if (GetFactory() && GetFactory()->Owns(c)) GetFactory()->Remove(c);
  }
}

int QVRFyrBody::GetNbPoints() const {
  int n = 0;
  for (const QVRFyrCell* c : m_cells) n += c->GetNbPoints(false);
  return n;
}

QVRMathBox QVRFyrBody::GetBoundingBox() const {
  QVRMathBox box;
  for (const QVRFyrCell* c : m_cells) box.AddInside(c->GetBoundingBox());
  return box;
}

QVRListPtrQVRFyrCell QVRFyrBody::GetCells(int type, int) const {
  QVRListPtrQVRFyrCell list;
  for (QVRFyrCell* c : m_cells)
    if (c->IsOfType(type)) list.Append(c);
  return list;
}

bool QVRFyrBody::AddCell(QVRFyrCell* cell) {
  if (!cell) {
    QVRPWXOutput::GetOut() << "QVRFyrBody::AddCell: null cell\n";
    return false;
  }
  if (cell->m_body == this) return true;
  if (cell->m_body || cell->GetFactory() != GetFactory()) {
    QVRPWXOutput::GetOut() << "QVRFyrBody::AddCell: the cell belongs to another body or factory\n";
    return false;
  }
  cell->m_body = this;
  m_cells.push_back(cell);
  return true;
}

void QVRFyrBody::InitCellIterator(int type) {
  m_walk.clear();
  m_walkPos = 0;
  // The walk runs over a copy, so cells added later do not appear in it.
  for (QVRFyrCell* c : m_cells)
    if (c->IsOfType(type)) m_walk.push_back(c);
}

void QVRFyrBody::NextCell() {
  if (m_walkPos < m_walk.size()) ++m_walkPos;
  // Entries nulled by ForgetCell are passed over here, so the walk stops on a live cell or at the
  // end.
  SkipRemoved();
}

void QVRFyrBody::SkipRemoved() {
  while (m_walkPos < m_walk.size() && !m_walk[m_walkPos]) ++m_walkPos;
}

void QVRFyrBody::ForgetCell(QVRFyrCell* cell) {
  m_cells.erase(std::remove(m_cells.begin(), m_cells.end(), cell), m_cells.end());
  // The current cell stays in place (as null) so that NextCell moves past it.
  std::replace(m_walk.begin(), m_walk.end(), cell, static_cast<QVRFyrCell*>(nullptr));
}

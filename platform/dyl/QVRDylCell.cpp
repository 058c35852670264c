/*
 * Keeps the ranks and attributes of one cell in small vectors searched from front to back. A
 * reference taken over by AddAttribute is given back once, by ReleaseAttr or by the destructor.
 */
#include "QVRDylCell.h"

#include <algorithm>

#include "QVRDylAttributes.h"

QVRDylCell::~QVRDylCell() {
  for (QVRDylAttributes* a : m_attributes) a->Release();
}

void QVRDylCell::SetCellRank(const void* key, int rank) {
  for (auto& r : m_ranks) {
    if (r.first == key) {
      r.second = rank;
      return;
    }
  }
  m_ranks.emplace_back(key, rank);
}

int QVRDylCell::GetCellRank(const void* key) const {
  for (const auto& r : m_ranks)
    if (r.first == key) return r.second;
  return 0;
}

QVRDylDiag QVRDylCell::AddAttribute(QVRDylAttributes* attribute) {
  if (!attribute) return QVRDylDiag_MissingArgument;
  // Keeps each id and key pair unique in the cell, so GetAttribute has at most one match to find.
  if (GetAttribute(attribute->GetId(), attribute->GetKey())) return QVRDylDiag_AttributeExists;
  m_attributes.push_back(attribute);
  return QVRDylDiag_OK;
}

QVRDylAttributes* QVRDylCell::GetAttribute(const QVRDylAttributesId& id, int key) const {
  for (QVRDylAttributes* a : m_attributes)
    if (a->GetKey() == key && a->GetId() == id) return a;
  return nullptr;
}

QVRDylDiag QVRDylCell::ReleaseAttr(QVRDylAttributes* attribute) {
  if (!attribute) return QVRDylDiag_MissingArgument;
  auto it = std::find(m_attributes.begin(), m_attributes.end(), attribute);
  if (it == m_attributes.end()) return QVRDylDiag_AttributeNotFound;
  // Erased before the release, so the destructor cannot release the same reference a second time.
  m_attributes.erase(it);
  attribute->Release();
  return QVRDylDiag_OK;
}

#pragma once

#include <utility>
#include <vector>

#include "QVRDylDiag.h"

class QVRDylAttributes;
class QVRDylAttributesId;
class QVRDylMesh;

/// Base of the cells of a base mesh (vertices, edges, faces). Cells are made and freed by their
/// mesh only. A removed cell is detached from the others at once but stays allocated, with
/// IsRemoved() true, until its mesh frees removed cells (QVRDylMesh::PurgeRemovedCells or the
/// mesh's destruction): an address obtained during a call stays valid for the whole call.
class QVRDylCell {
public:
  QVRDylCell(const QVRDylCell&) = delete;
  QVRDylCell& operator=(const QVRDylCell&) = delete;

  /// The mesh that made the cell.
  QVRDylMesh* GetMesh() const { return m_mesh; }
  /// Creation number of the cell among the cells of its kind in its mesh, from 1, never reused.
  int GetIdentifier() const { return m_identifier; }
  /// True once the mesh removed the cell.
  bool IsRemoved() const { return m_removed; }

  /// Stores a rank under a key (any address, or 0); a later call with the same key overwrites.
  /// Every key stays stored until the cell is freed.
  void SetCellRank(const void* key, int rank);
  /// The rank stored under the key; 0 when none was stored.
  int GetCellRank(const void* key) const;

  /// Attaches an attribute and takes over the caller's reference. Refused, with the caller keeping
  /// its reference, for a null attribute (1) or when the cell already holds one of the same id and
  /// key (QVRDylDiag_AttributeExists).
  QVRDylDiag AddAttribute(QVRDylAttributes* attribute);
  /// The attribute of that id (compared by text) and key, or null. No reference is added.
  QVRDylAttributes* GetAttribute(const QVRDylAttributesId& id, int key = 0) const;
  /// Detaches the attribute and releases the cell's reference to it. An attribute the cell does
  /// not hold (or null) is left alone: QVRDylDiag_AttributeNotFound (1 for null).
  QVRDylDiag ReleaseAttr(QVRDylAttributes* attribute);
  int GetNbAttributes() const { return static_cast<int>(m_attributes.size()); }

  /// No level-of-detail data is stored: always false, and removal does nothing.
  bool HasLevelOfDetails() const { return false; }
  void RemoveLevelOfDetails(int /*level*/) {}

protected:
  QVRDylCell(QVRDylMesh* mesh, int identifier) : m_mesh(mesh), m_identifier(identifier) {}
  /// Releases the attributes still attached.
  virtual ~QVRDylCell();

private:
  friend class QVRDylMesh;

  QVRDylMesh* m_mesh;
  int m_identifier;
  bool m_removed = false;
  std::vector<std::pair<const void*, int>> m_ranks;
  std::vector<QVRDylAttributes*> m_attributes;
};

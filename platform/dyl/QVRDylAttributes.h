#pragma once

#include <atomic>

#include "QVRDylAttributesId.h"

/// Base of the attributes attached to base-mesh cells: an id (the kind), a key and a reference
/// count. A new attribute holds one reference, its creator's. QVRDylCell::AddAttribute takes that
/// reference over; the cell releases it when the attribute is detached (QVRDylCell::ReleaseAttr)
/// or when the cell is freed. Release deletes the attribute once the count reaches 0 or less.
/// Attributes cannot be copied: a copy would share the count of its source.
class QVRDylAttributes {
public:
  QVRDylAttributes(const QVRDylAttributesId& id, int key) : m_id(id), m_key(key) {}
  QVRDylAttributes(const QVRDylAttributes&) = delete;
  QVRDylAttributes& operator=(const QVRDylAttributes&) = delete;

  const QVRDylAttributesId& GetId() const { return m_id; }
  int GetKey() const { return m_key; }

  /// Adds a reference; returns the new count.
  int AddRef();
  /// Drops a reference; deletes the attribute at 0 or below. Returns the remaining count.
  int Release();
  int GetRefCount() const { return m_refCount.load(); }

protected:
  virtual ~QVRDylAttributes();

private:
  QVRDylAttributesId m_id;
  int m_key;
  std::atomic<int> m_refCount{1};
};

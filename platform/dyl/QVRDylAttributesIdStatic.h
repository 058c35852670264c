#pragma once

#include "QVRDylAttributesId.h"

/// Holder of an attribute id of static storage, built from its text at load. Holding the id by
/// value means no allocation can fail at load and the id is never null.
class QVRDylAttributesIdStatic {
public:
  explicit QVRDylAttributesIdStatic(const char* text) : m_id(text) {}
  QVRDylAttributesIdStatic(const QVRDylAttributesIdStatic&) = delete;
  QVRDylAttributesIdStatic& operator=(const QVRDylAttributesIdStatic&) = delete;

  const QVRDylAttributesId& Get() const { return m_id; }
  operator const QVRDylAttributesId&() const { return m_id; }

private:
  QVRDylAttributesId m_id;
};

#pragma once

#include "QVRPWXVirtual.h"

/// Base of the attributes that callers attach to polygon vertices and triangles. Copyable; the
/// attachment stores the pointer, ownership stays with the caller.
class QVRFyrAttribute : public QVRPWXVirtual {
public:
  QVRFyrAttribute() = default;
  QVRFyrAttribute(const QVRFyrAttribute&) = default;
  QVRFyrAttribute& operator=(const QVRFyrAttribute&) = default;
  ~QVRFyrAttribute() override = default;
  const char* GetMetaClass() const override { return "QVRFyrAttribute"; }
  std::size_t GetStaticMemoryBytes() const override { return sizeof(*this); }
};

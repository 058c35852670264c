#pragma once

#include <cstdint>

/// Intrusive reference count of the polyhedral library's objects: 1 after construction; the
/// Release that brings it to 0 deletes the object through its virtual destructor. The count is a
/// plain integer: an object is used by one thread at a time.
class QVRPolyRefCounted {
public:
  QVRPolyRefCounted() = default;
  /// A copy starts with its own count of 1.
  QVRPolyRefCounted(const QVRPolyRefCounted&) {}
  QVRPolyRefCounted& operator=(const QVRPolyRefCounted&) { return *this; }

  std::uint32_t AddRef() { return ++m_refCount; }
  /// Drops one reference; deletes the object when none is left. Returns the remaining count.
  std::uint32_t Release() {
    const std::uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
  }
  std::uint32_t GetRefCount() const { return m_refCount; }

protected:
  virtual ~QVRPolyRefCounted() = default;

private:
  std::uint32_t m_refCount = 1;
};

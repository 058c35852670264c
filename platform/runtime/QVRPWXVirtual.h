#pragma once

#include <cstddef>

/// Base of platform-managed objects: a meta-class name and memory accounting.
class QVRPWXVirtual {
public:
  virtual ~QVRPWXVirtual() = default;
  virtual const char* GetMetaClass() const { return "QVRPWXVirtual"; }
  virtual std::size_t GetDynamicMemoryBytes() const { return 0; }
  virtual std::size_t GetStaticMemoryBytes() const { return sizeof(*this); }
};

/// Memory book of the platform: records bytes under a tag. QVRPWXemClear forgets a tag.
void QVRPWXemBook(int tag, long long bytes);
void QVRPWXemClear(int tag);
/// Bytes currently booked under a tag.
long long QVRPWXemBooked(int tag);

#pragma once

#include "QVRGeoFactory.h"

#include <utility>

/// Holds an object made through a geometry factory (a polygon, a set of scans, ...) and removes it
/// through that factory at the end of the scope, unless Release hands it over first.
template <class T>
class QVRTqmFactoryObjectGuard {
public:
  QVRTqmFactoryObjectGuard(QVRGeoFactory* factory, T* object, int flag = 1)
      : m_factory(factory), m_object(object), m_flag(flag) {}
  ~QVRTqmFactoryObjectGuard() { Reset(); }
  QVRTqmFactoryObjectGuard(const QVRTqmFactoryObjectGuard&) = delete;
  QVRTqmFactoryObjectGuard& operator=(const QVRTqmFactoryObjectGuard&) = delete;

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  /// Hands the object to the caller; the guard no longer removes it.
  T* Release() { return std::exchange(m_object, nullptr); }
  /// Removes the held object now.
  void Reset() {
    if (m_object && m_factory) m_factory->Remove(std::exchange(m_object, nullptr), m_flag);
    m_object = nullptr;
  }

private:
  QVRGeoFactory* m_factory;
  T* m_object;
  int m_flag;
};

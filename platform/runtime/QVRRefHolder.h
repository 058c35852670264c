#pragma once

#include <utility>

/// Intrusive holder of one reference on a reference-counted object (AddRef / Release). Copies add
/// a reference, destruction releases it; Detach hands the reference to the caller.
template <class T>
class QVRRefHolder {
public:
  QVRRefHolder() = default;
  /// Takes over a reference the caller already holds (a new object's first one).
  static QVRRefHolder Adopt(T* object) {
    QVRRefHolder holder;
    holder.m_object = object;
    return holder;
  }
  /// Adds a reference of its own.
  static QVRRefHolder Share(T* object) {
    if (object) object->AddRef();
    return Adopt(object);
  }
  QVRRefHolder(const QVRRefHolder& other) : m_object(other.m_object) {
    if (m_object) m_object->AddRef();
  }
  QVRRefHolder(QVRRefHolder&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  QVRRefHolder& operator=(QVRRefHolder other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~QVRRefHolder() { Reset(); }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  /// Releases the held reference, if any.
  void Reset() {
    if (m_object) std::exchange(m_object, nullptr)->Release();
  }
  /// Hands the held reference to the caller; the holder is empty afterwards.
  T* Detach() { return std::exchange(m_object, nullptr); }

private:
  T* m_object = nullptr;
};

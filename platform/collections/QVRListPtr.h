#pragma once

#include <algorithm>
#include <vector>

#include "QVRPWXError.h"

/// 1-based list of pointers. A list holds no references: copying or emptying it never touches
/// the objects. Access outside 1..Size() stops the process with "iPos > 0 && iPos <= _Size".
template <class T>
class QVRListPtr {
public:
  QVRListPtr() = default;
  explicit QVRListPtr(int reserve) { if (reserve > 0) m_data.reserve(reserve); }

  int Size() const { return static_cast<int>(m_data.size()); }
  bool IsEmpty() const { return m_data.empty(); }

  T*& operator[](int iPos) {
    if (!(iPos > 0 && iPos <= Size())) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    return m_data[iPos - 1];
  }
  T* operator[](int iPos) const {
    if (!(iPos > 0 && iPos <= Size())) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    return m_data[iPos - 1];
  }

  void Append(T* p) { m_data.push_back(p); }
  void Append(const QVRListPtr& other) { m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end()); }
  /// Inserts before position iPos (1..Size()+1; Size()+1 appends).
  void InsertAt(int iPos, T* p) {
    if (!(iPos >= 1 && iPos <= Size() + 1)) QVRFatalErrorSimple("iPos >= 1 && iPos <= _Size+1");
    m_data.insert(m_data.begin() + (iPos - 1), p);
  }
  void RemovePosition(int iPos) {
    if (!(iPos > 0 && iPos <= Size())) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    m_data.erase(m_data.begin() + (iPos - 1));
  }
  void RemoveLast() { if (!m_data.empty()) m_data.pop_back(); }
  void RemoveAll(int = 0) { m_data.clear(); }
  /// Position (1-based) of the first entry equal to p at or after `start`, 0 when absent.
  int Locate(const T* p, int start = 1) const {
    for (int i = std::max(start, 1); i <= Size(); ++i)
      if (m_data[i - 1] == p) return i;
    return 0;
  }
  /// Removes the first entry equal to p; its former position, or 0 when absent.
  int RemoveValue(const T* p) {
    int pos = Locate(p);
    if (pos) m_data.erase(m_data.begin() + (pos - 1));
    return pos;
  }
  void Reverse() { std::reverse(m_data.begin(), m_data.end()); }
  void Swap(QVRListPtr& other) { m_data.swap(other.m_data); }
  void Reserve(int n) { if (n > 0) m_data.reserve(n); }

  std::vector<T*>& Vector() { return m_data; }
  const std::vector<T*>& Vector() const { return m_data; }

private:
  std::vector<T*> m_data;
};

/// Declares the platform's typed list name for a pointer type.
#define QVR_DECLARE_LISTPTR(T) \
  class T;                     \
  using QVRListPtr##T = QVRListPtr<T>

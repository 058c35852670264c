#pragma once

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "QVRPWXError.h"

/// 1-based growable array of plain values. Access outside 1..Size() is a programming error and
/// stops the process with "iPos > 0 && iPos <= _Size".
template <class T>
class QVRRawColl {
public:
  QVRRawColl() = default;
  explicit QVRRawColl(int reserve) { if (reserve > 0) m_data.reserve(reserve); }

  int Size() const { return static_cast<int>(m_data.size()); }
  bool IsEmpty() const { return m_data.empty(); }

  T& operator[](int iPos) {
    if (!(iPos > 0 && iPos <= Size())) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    return m_data[iPos - 1];
  }
  const T& operator[](int iPos) const {
    if (!(iPos > 0 && iPos <= Size())) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    return m_data[iPos - 1];
  }

  void Append(const T& value) { m_data.push_back(value); }
  void Append(const QVRRawColl& other) { m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end()); }
  /// Inserts before position iPos (1..Size()+1; Size()+1 appends).
  void InsertAt(int iPos, const T& value) {
    if (!(iPos >= 1 && iPos <= Size() + 1)) QVRFatalErrorSimple("iPos >= 1 && iPos <= _Size+1");
    m_data.insert(m_data.begin() + (iPos - 1), value);
  }
  /// Removes the entry at iPos (1..Size()).
  void RemovePosition(int iPos) {
    if (!(iPos > 0 && iPos <= Size())) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    m_data.erase(m_data.begin() + (iPos - 1));
  }
  void RemoveLast() { if (!m_data.empty()) m_data.pop_back(); }
  /// Empties the array; the argument (release the storage or not) is accepted for compatibility.
  void RemoveAll(int = 0) { m_data.clear(); }
  /// Position (1-based) of the first entry equal to value at or after `start`, 0 when absent.
  int Locate(const T& value, int start = 1) const {
    for (int i = std::max(start, 1); i <= Size(); ++i)
      if (m_data[i - 1] == value) return i;
    return 0;
  }
  /// Removes the first entry equal to value; its former position, or 0 when absent.
  int RemoveValue(const T& value) {
    int pos = Locate(value);
    if (pos) m_data.erase(m_data.begin() + (pos - 1));
    return pos;
  }
  /// Removes later repeats, keeping the first occurrence of each value in order.
  void RemoveDuplicates() {
    std::unordered_set<T> seen;
    std::vector<T> kept;
    kept.reserve(m_data.size());
    for (const T& v : m_data)
      if (seen.insert(v).second) kept.push_back(v);
    m_data.swap(kept);
  }
  /// Resizes to n entries; new entries are value-initialised. False for a negative size.
  bool SetSize(int n) {
    if (n < 0) return false;
    m_data.resize(n);
    return true;
  }
  void Reserve(int n) { if (n > 0) m_data.reserve(n); }
  void Reverse() { std::reverse(m_data.begin(), m_data.end()); }
  void Swap(QVRRawColl& other) { m_data.swap(other.m_data); }

  T* Data() { return m_data.data(); }
  const T* Data() const { return m_data.data(); }
  std::vector<T>& Vector() { return m_data; }
  const std::vector<T>& Vector() const { return m_data; }

  bool operator==(const QVRRawColl& o) const { return m_data == o.m_data; }
  bool operator!=(const QVRRawColl& o) const { return m_data != o.m_data; }

private:
  std::vector<T> m_data;
};

using QVRRawCollint = QVRRawColl<int>;
using QVRRawColldouble = QVRRawColl<double>;
using QVRRawCollfloat = QVRRawColl<float>;
using QVRRawCollPV = QVRRawColl<void*>;

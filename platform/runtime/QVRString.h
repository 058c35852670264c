/*
 * Wraps a std::string so that a null C string is stored as empty text, yet compares unequal to
 * every text.
 */
#pragma once

#include <string>

/// Text object of the platform.
class QVRString {
public:
  QVRString() = default;
  QVRString(const char* text) : m_text(text ? text : "") {}
  const char* ConvertToChar() const { return m_text.c_str(); }
  // Counts bytes, so a character encoded in several bytes counts more than once.
  int GetLengthInChar() const { return static_cast<int>(m_text.size()); }
  bool operator==(const QVRString& o) const { return m_text == o.m_text; }
  bool operator==(const char* o) const { return o && m_text == o; }
  bool operator!=(const QVRString& o) const { return !(*this == o); }
  const std::string& Str() const { return m_text; }

private:
  std::string m_text;
};

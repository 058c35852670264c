#pragma once

#include <string>

/// Kind of an attribute of base-mesh cells, named by a text. Ids built from the same text are
/// the same kind wherever they are built: texts are interned in one process-wide registry, so
/// two ids compare equal exactly when their texts are equal. Ids are small values: copy freely.
class QVRDylAttributesId {
public:
  /// A null text is taken as the empty text.
  explicit QVRDylAttributesId(const char* text);
  explicit QVRDylAttributesId(const std::string& text);

  /// The text the id was built from (interned: valid for the life of the process).
  const char* GetText() const { return m_text->c_str(); }

  bool operator==(const QVRDylAttributesId& other) const { return m_text == other.m_text; }
  bool operator!=(const QVRDylAttributesId& other) const { return m_text != other.m_text; }

private:
  const std::string* m_text;
};

#pragma once

#include <cstring>

#include "QVRBaseUnknown.h"
#include "QVRMetaClass.h"

/// Base of a class of the object model that the model cannot make itself: the class gives its
/// name (static ClassName) and its meta class (static MetaObject, made once in its own library),
/// and this base answers the model's queries from them. CreateItself gives null.
template <class Derived>
class QVRObjectModelClass : public QVRBaseUnknown {
public:
  static QVRIID ClassId() { return Derived::ClassName(); }
  static QVRBaseUnknown* CreateItself() { return nullptr; }
  const char* GetMetaObject() const override { return Derived::ClassName(); }
  bool IsA(const char* className) const { return className && std::strcmp(className, Derived::ClassName()) == 0; }
  bool IsAKindOf(const char* className) const override { return Derived::MetaObject()->IsAKindOf(className); }
};

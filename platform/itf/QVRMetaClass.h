#pragma once

/// Meta class of the object model: the class's name, the meta class of its base, its late-type
/// name and its framework name. A class makes its meta class once, lazily, the first time it is
/// asked for (a function-local static, whose initialisation the language guards), and the meta
/// class enters the model's registry then. Meta classes live until the process ends.
class QVRMetaClass {
public:
  QVRMetaClass(const char* name, const QVRMetaClass* base, const char* lateType, const char* framework);
  QVRMetaClass(const QVRMetaClass&) = delete;
  QVRMetaClass& operator=(const QVRMetaClass&) = delete;

  const char* GetName() const { return m_name; }
  const QVRMetaClass* GetBase() const { return m_base; }
  const char* GetLateType() const { return m_lateType; }
  const char* GetFramework() const { return m_framework; }
  /// Whether this class is the named one or derives from it through the base meta classes.
  bool IsAKindOf(const char* name) const;

  /// The registered meta class of that name, or null.
  static const QVRMetaClass* Find(const char* name);
  /// The meta class of QVRBaseUnknown, the root.
  static const QVRMetaClass& OfBaseUnknown();

private:
  const char* m_name;
  const QVRMetaClass* m_base;
  const char* m_lateType;
  const char* m_framework;
};

#pragma once

#include <string>

/// Interface identifier of the object model: a text naming the interface.
using QVRIID = const char*;

/// Component base of the object model: reference counting, interface queries and the meta-object
/// queries. Created with one reference; the Release that ends the last deletes the object.
class QVRBaseUnknown {
public:
  QVRBaseUnknown() = default;
  QVRBaseUnknown(const QVRBaseUnknown&) = delete;
  QVRBaseUnknown& operator=(const QVRBaseUnknown&) = delete;

  /// The object seen as the interface `iid` (a new reference), or 0x80004002 with null when it
  /// does not provide it.
  virtual long QueryInterface(QVRIID iid, void** out);
  virtual unsigned long AddRef();
  virtual unsigned long Release();
  virtual long GetTypeInfoCount(unsigned int* count);
  virtual long GetTypeInfo(unsigned int index, void** info);
  virtual long GetIDsOfNames(const char* name, int* id);
  virtual long Invoke(int id);
  /// The object when it is of the named class or derives from it (a new reference), else null.
  virtual QVRBaseUnknown* QueryInterface(const char* className);
  virtual ~QVRBaseUnknown();
  /// Name of the object's class in the object model.
  virtual const char* GetMetaObject() const { return "QVRBaseUnknown"; }
  /// The interface the object provides.
  virtual QVRIID GetMetaValue() const { return nullptr; }
  /// Whether the object's class is the named one, derives from it or was registered as extending
  /// it.
  virtual bool IsAKindOf(const char* className) const;
  virtual QVRBaseUnknown* GetImpl() { return this; }
  virtual bool IsNull() const { return false; }
  virtual bool IsEqual(const QVRBaseUnknown* other) const { return other == this; }
  virtual void ChangeComponentState(int) {}

private:
  unsigned long m_refCount = 1;
};

/// Dictionary of the object model: which class provides an interface, and how to make one.
class QVRFillDictionary {
public:
  using Creator = QVRBaseUnknown* (*)();
  /// Enters a class (its name, the builder class it extends, the declaring module) as the
  /// provider of an interface. A later registration of the same interface replaces it.
  static void Register(const char* className, const char* extends, const char* module, QVRIID iid, Creator create);
  /// Undoes a registration of `create` for the interface, as a module does when it is unloaded;
  /// a later registration of the interface by another creator stays.
  static void Unregister(QVRIID iid, Creator create);
  /// A new object providing the interface, seen as it (one reference), or null when no class
  /// provides it.
  static void* Create(QVRIID iid);
  /// Name of the class registered for the interface, or null.
  static const char* ProviderOf(QVRIID iid);
  /// Whether a registered class of that name was entered as an extension of `extended`.
  static bool IsExtension(const char* className, const char* extended);
};

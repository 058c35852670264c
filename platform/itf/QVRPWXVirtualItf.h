#pragma once

#include <memory>

#include "QVRBaseUnknown.h"

class QVRPWXItfInternalData;
class QVRPWXItfMetaClass;
class QVRPWXVirtual;

/// What happens to the served object when the last interface on it goes.
enum QVRPWXItfDestrBehavior : int { QVRPWXItfKeepObject = 0, QVRPWXItfDeleteObject = 1 };

/// Interface base of the platform: an interface that serves one object through its internal data.
class QVRPWXVirtualItf {
public:
  QVRPWXVirtualItf() = default;
  QVRPWXVirtualItf(const QVRPWXVirtualItf&) = delete;
  QVRPWXVirtualItf& operator=(const QVRPWXVirtualItf&) = delete;

  /// This interface (a new reference) when iid is its own, else 0x80004002 and null.
  virtual long QueryInterface(QVRIID iid, void** out) = 0;
  virtual unsigned int AddRef() = 0;
  /// At 0 the interface is deleted (and, by its behaviour, the served object).
  virtual unsigned int Release() = 0;
  virtual const QVRPWXItfMetaClass* GetItfMetaClass() const = 0;
  virtual ~QVRPWXVirtualItf();
  virtual QVRPWXItfInternalData* GetItfInternalData() = 0;
};

/// Link between interfaces and the object they serve. Interfaces made on another interface share
/// its link: the object goes with the last of them when the first was made to delete it.
class QVRPWXItfInternalData {
public:
  void Initialize(QVRPWXVirtualItf* itf, QVRPWXVirtual& object, QVRPWXItfDestrBehavior behaviour);
  /// Serves the object of another interface.
  void Initialize(QVRPWXVirtualItf* itf, QVRPWXVirtualItf& other);
  /// The served object; null once detached.
  QVRPWXVirtual* GetObject() const;
  /// The interface itself when iid is its meta class's, else 0x80004002 with null.
  long OwnerQueryInterface(QVRIID iid, void** out, QVRPWXVirtualItf* itf);
  /// Detaches the interface; the served object when it is to be deleted now (the last interface
  /// with the delete behaviour), else null.
  QVRPWXVirtual* Remove(QVRPWXVirtualItf* itf);

private:
  struct Link {
    QVRPWXVirtual* object = nullptr;
    QVRPWXItfDestrBehavior behaviour = QVRPWXItfKeepObject;
    int interfaces = 0;
  };
  std::shared_ptr<Link> m_link;
};

/// Meta class of an interface: its identifier, its parent, the class of the objects it serves
/// and the two ways to make one. Registered once at load.
class QVRPWXItfMetaClass {
public:
  using OnObject = QVRPWXVirtualItf* (*)(QVRPWXVirtual&, QVRPWXItfDestrBehavior);
  using OnInterface = QVRPWXVirtualItf* (*)(QVRPWXVirtualItf&);

  constexpr QVRPWXItfMetaClass(QVRIID iid, const QVRPWXItfMetaClass* parent, const char* objectClass, OnObject onObject,
                     OnInterface onInterface)
      : m_iid(iid), m_parent(parent), m_objectClass(objectClass), m_onObject(onObject), m_onInterface(onInterface) {}

  QVRIID GetIID() const { return m_iid; }
  const QVRPWXItfMetaClass* GetParent() const { return m_parent; }
  const char* GetObjectClass() const { return m_objectClass; }
  /// A new interface on the object, or null.
  QVRPWXVirtualItf* Create(QVRPWXVirtual& object, QVRPWXItfDestrBehavior behaviour) const {
    return m_onObject ? m_onObject(object, behaviour) : nullptr;
  }
  /// A new interface serving the object of another one, or null.
  QVRPWXVirtualItf* Create(QVRPWXVirtualItf& other) const { return m_onInterface ? m_onInterface(other) : nullptr; }
  /// Whether this meta class is the identified one or derives from it.
  bool IsAKindOf(QVRIID iid) const;

  /// Registry of the meta classes by identifier.
  static void Register(const QVRPWXItfMetaClass* metaClass);
  /// Undoes the registration of this very meta class (a module being unloaded); another meta
  /// class registered since under the same identifier stays.
  static void Unregister(const QVRPWXItfMetaClass* metaClass);
  static const QVRPWXItfMetaClass* Find(QVRIID iid);

private:
  QVRIID m_iid;
  const QVRPWXItfMetaClass* m_parent;
  const char* m_objectClass;
  OnObject m_onObject;
  OnInterface m_onInterface;
};

/// Meta class of the geometric operators' interfaces, the parent of the operators' own.
class QVRILQZGeoOperatorImpl {
public:
  static const QVRPWXItfMetaClass QVRILQZGeoOperator_MetaClass;
};

/*
 * Meta classes form chains through their base pointers, and each enters a mutex-guarded map by
 * name as it is constructed. Kind queries walk the chain without the lock, while Find reads the
 * map under it.
 */
#include "QVRMetaClass.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, const QVRMetaClass*> byName;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

// The strings are kept as pointers, so they must outlive the meta class; null becomes an empty
// string.
QVRMetaClass::QVRMetaClass(const char* name, const QVRMetaClass* base, const char* lateType, const char* framework)
    : m_name(name ? name : ""), m_base(base), m_lateType(lateType ? lateType : ""),
      m_framework(framework ? framework : "") {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  // A name already registered keeps its first meta class, because emplace does not overwrite.
  registry.byName.emplace(m_name, this);
}

bool QVRMetaClass::IsAKindOf(const char* name) const {
  if (!name) return false;
  for (const QVRMetaClass* m = this; m; m = m->m_base)
    if (std::strcmp(m->m_name, name) == 0) return true;
  return false;
}

const QVRMetaClass* QVRMetaClass::Find(const char* name) {
  if (!name) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  const auto it = registry.byName.find(name);
  return it == registry.byName.end() ? nullptr : it->second;
}

const QVRMetaClass& QVRMetaClass::OfBaseUnknown() {
  static const QVRMetaClass meta("QVRBaseUnknown", nullptr, "QVRNull", "QVRWendrel");
  return meta;
}

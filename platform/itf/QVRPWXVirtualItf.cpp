/*
 * Connects interfaces to the object they serve and lets interface meta classes be found by
 * identifier. Interfaces on one object share a counted link; Remove drops the count and hands the
 * object back when the caller has to delete it. The registry is separate and guarded by its own
 * mutex.
 */
#include "QVRPWXVirtualItf.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "QVRResult.h"

namespace {

constexpr long kNoInterface = static_cast<long>(0x80004002L);

struct Registry {
  std::mutex lock;
  std::map<std::string, const QVRPWXItfMetaClass*> byIid;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

QVRPWXVirtualItf::~QVRPWXVirtualItf() = default;

void QVRPWXItfInternalData::Initialize(QVRPWXVirtualItf*, QVRPWXVirtual& object, QVRPWXItfDestrBehavior behaviour) {
  m_link = std::make_shared<Link>();
  m_link->object = &object;
  m_link->behaviour = behaviour;
  m_link->interfaces = 1;
}

// When the other interface is already detached, this one gets no link and the count is untouched.
void QVRPWXItfInternalData::Initialize(QVRPWXVirtualItf*, QVRPWXVirtualItf& other) {
  QVRPWXItfInternalData* data = other.GetItfInternalData();
  if (!data || !data->m_link) return;
  m_link = data->m_link;
  ++m_link->interfaces;
}

QVRPWXVirtual* QVRPWXItfInternalData::GetObject() const { return m_link ? m_link->object : nullptr; }

long QVRPWXItfInternalData::OwnerQueryInterface(QVRIID iid, void** out, QVRPWXVirtualItf* itf) {
  if (!out) return QVR_E_POINTER;
  *out = nullptr;
  const QVRPWXItfMetaClass* meta = itf ? itf->GetItfMetaClass() : nullptr;
  // The test climbs the parent chain, so a parent's identifier also yields this interface.
  if (!meta || !iid || !meta->IsAKindOf(iid)) return kNoInterface;
  itf->AddRef();
  *out = itf;
  return QVR_S_OK;
}

QVRPWXVirtual* QVRPWXItfInternalData::Remove(QVRPWXVirtualItf*) {
  if (!m_link) return nullptr;
  // Moving the link out leaves this interface detached, so a second Remove returns null instead of
  // lowering the count twice.
  std::shared_ptr<Link> link = std::move(m_link);
  // The decrement comes first, so it happens under either behaviour. With two interfaces and the
  // delete behaviour, the first Remove goes from 2 to 1 and gives null, the second reaches 0 and
  // gives the object.
  if (--link->interfaces > 0 || link->behaviour != QVRPWXItfDeleteObject) return nullptr;
  return std::exchange(link->object, nullptr);
}

bool QVRPWXItfMetaClass::IsAKindOf(QVRIID iid) const {
  for (const QVRPWXItfMetaClass* meta = this; meta; meta = meta->m_parent)
    if (meta->m_iid && iid && std::strcmp(meta->m_iid, iid) == 0) return true;
  return false;
}

void QVRPWXItfMetaClass::Register(const QVRPWXItfMetaClass* metaClass) {
  if (!metaClass || !metaClass->m_iid) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Assignment lets the latest registration under an identifier replace the earlier one, which is
  // why Unregister compares pointers before erasing.
  registry.byIid[metaClass->m_iid] = metaClass;
}

void QVRPWXItfMetaClass::Unregister(const QVRPWXItfMetaClass* metaClass) {
  if (!metaClass || !metaClass->m_iid) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  const auto it = registry.byIid.find(metaClass->m_iid);
  if (it != registry.byIid.end() && it->second == metaClass) registry.byIid.erase(it);
}

const QVRPWXItfMetaClass* QVRPWXItfMetaClass::Find(QVRIID iid) {
  if (!iid) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  const auto it = registry.byIid.find(iid);
  return it == registry.byIid.end() ? nullptr : it->second;
}

// Both makers are null, so Create returns null here; this entry serves as a parent.
const QVRPWXItfMetaClass QVRILQZGeoOperatorImpl::QVRILQZGeoOperator_MetaClass("QVRILQZGeoOperator", nullptr,
                                                                               "QVRGeoOperator", nullptr, nullptr);

/*
 * Implements reference counting and type queries for objects of the model, together with a
 * process-wide dictionary from interface identifier to creator function. Create looks up the
 * creator, makes an object and asks it for the interface; IsAKindOf consults the same dictionary
 * for registered extensions. One mutex guards the dictionary, and each dictionary method holds it
 * only while touching the entries.
 */
#include "QVRBaseUnknown.h"

#include <cstring>
#include <map>
#include <mutex>

#include "QVRResult.h"
#include "QVRRefHolder.h"

namespace {

struct Entry {
  std::string className, extends, module;
  QVRFillDictionary::Creator create = nullptr;
};

struct Dictionary {
  std::mutex lock;
  std::map<std::string, Entry> byInterface;
};

Dictionary& TheDictionary() {
  // Built on first use, so registrations made from static constructors in other modules find it
  // ready.
  static Dictionary dictionary;
  return dictionary;
}

constexpr long kNoInterface = static_cast<long>(0x80004002L);

}  // namespace

QVRBaseUnknown::~QVRBaseUnknown() = default;

long QVRBaseUnknown::QueryInterface(QVRIID iid, void** out) {
  if (!out) return QVR_E_POINTER;
  *out = nullptr;
  // Identifiers are compared as text, so copies of the same string at different addresses match.
  if (!iid || !GetMetaValue() || std::strcmp(iid, GetMetaValue()) != 0) return kNoInterface;
  AddRef();
  *out = this;
  return QVR_S_OK;
}

unsigned long QVRBaseUnknown::AddRef() { return ++m_refCount; }

unsigned long QVRBaseUnknown::Release() {
  // The count is kept in a local because the member no longer exists after `delete this`.
  const unsigned long left = --m_refCount;
  if (left == 0) delete this;
  return left;
}

long QVRBaseUnknown::GetTypeInfoCount(unsigned int* count) {
  if (count) *count = 0;
  return QVR_S_OK;
}

long QVRBaseUnknown::GetTypeInfo(unsigned int, void** info) {
  if (info) *info = nullptr;
  return QVR_E_FAIL;
}

long QVRBaseUnknown::GetIDsOfNames(const char*, int* id) {
  if (id) *id = -1;
  return QVR_E_FAIL;
}

long QVRBaseUnknown::Invoke(int) { return QVR_E_FAIL; }

QVRBaseUnknown* QVRBaseUnknown::QueryInterface(const char* className) {
  // A registered extension passes this test too, so the returned object need not derive in C++
  // from the named class.
  if (!className || !IsAKindOf(className)) return nullptr;
  AddRef();
  return this;
}

bool QVRBaseUnknown::IsAKindOf(const char* className) const {
  return className && (std::strcmp(className, GetMetaObject()) == 0 || std::strcmp(className, "QVRBaseUnknown") == 0 ||
                       QVRFillDictionary::IsExtension(GetMetaObject(), className));
}

void QVRFillDictionary::Register(const char* className, const char* extends, const char* module, QVRIID iid,
                                 Creator create) {
  if (!iid || !create) return;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> hold(dictionary.lock);
  dictionary.byInterface[iid] = Entry{className ? className : "", extends ? extends : "", module ? module : "", create};
}

void QVRFillDictionary::Unregister(QVRIID iid, Creator create) {
  if (!iid) return;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> hold(dictionary.lock);
  const auto it = dictionary.byInterface.find(iid);
  // If A and then B register the same interface, unregistering A finds B's creator and leaves the
  // entry alone.
  if (it != dictionary.byInterface.end() && it->second.create == create) dictionary.byInterface.erase(it);
}

bool QVRFillDictionary::IsExtension(const char* className, const char* extended) {
  if (!className || !extended || !*extended) return false;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> hold(dictionary.lock);
  // Entries are keyed by interface, so finding a class means scanning them. Only direct extensions
  // count: with A extending B and B extending C, A is not reported as extending C.
  for (const auto& [iid, entry] : dictionary.byInterface)
    if (entry.className == className && entry.extends == extended) return true;
  return false;
}

void* QVRFillDictionary::Create(QVRIID iid) {
  if (!iid) return nullptr;
  Creator create = nullptr;
  {
    Dictionary& dictionary = TheDictionary();
    std::lock_guard<std::mutex> hold(dictionary.lock);
    const auto it = dictionary.byInterface.find(iid);
    if (it == dictionary.byInterface.end()) return nullptr;
    create = it->second.create;
  }
  const auto object = QVRRefHolder<QVRBaseUnknown>::Adopt(create());
  if (!object) return nullptr;
  void* seen = nullptr;
  // A successful query raises the count from 1 to 2, and the holder's release leaves 1 for the
  // caller. If the query refuses, `seen` stays null and that release deletes the object.
  object->QueryInterface(iid, &seen);
  return seen;
}

const char* QVRFillDictionary::ProviderOf(QVRIID iid) {
  if (!iid) return nullptr;
  Dictionary& dictionary = TheDictionary();
  std::lock_guard<std::mutex> hold(dictionary.lock);
  const auto it = dictionary.byInterface.find(iid);
  // The text belongs to the entry, so the pointer lasts only until the interface is registered
  // again or unregistered.
  return it == dictionary.byInterface.end() ? nullptr : it->second.className.c_str();
}

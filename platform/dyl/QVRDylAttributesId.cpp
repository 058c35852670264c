#include "QVRDylAttributesId.h"

#include <mutex>
#include <unordered_set>

namespace {

// Interned texts. The registry is never destroyed, so ids held by objects of static storage
// stay valid while the process unloads its libraries in any order.
struct TextRegistry {
  std::mutex mutex;
  std::unordered_set<std::string> texts;
};

TextRegistry& Registry() {
  static TextRegistry* registry = new TextRegistry;
  return *registry;
}

const std::string* Intern(const std::string& text) {
  TextRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return &*r.texts.insert(text).first;
}

}  // namespace

QVRDylAttributesId::QVRDylAttributesId(const char* text) : m_text(Intern(text ? text : "")) {}

QVRDylAttributesId::QVRDylAttributesId(const std::string& text) : m_text(Intern(text)) {}

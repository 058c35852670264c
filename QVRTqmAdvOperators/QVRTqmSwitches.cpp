/*
 * Keeps nine named switches in one table and fills it from the environment while the global object
 * is constructed. Lookups read that table and not the environment, so a variable changed later has
 * no effect here until QVRTqmSetSwitchText writes the new text into the entry.
 */
#include "QVRTqmSwitches.h"

#include "QVRPWXDebug.h"

#include <cstring>
#include <string>

namespace {

// The use-time switches as the environment held them at load.
struct SwitchEntry {
  const char* name;
  bool set;
  std::string text;
};

// A null text clears the switch, whereas an empty one still counts as set.
void Assign(SwitchEntry& e, const char* text) {
  e.set = text != nullptr;
  e.text = text ? text : "";
}

class UseTimeSwitches {
public:
  UseTimeSwitches() {
    for (SwitchEntry& e : m_entries) Assign(e, QVRGetEnv(e.name));
  }
  // Compares the characters and not the pointers; a null or unknown name gives null, which the
  // callers below turn into "not set" or false.
  SwitchEntry* Find(const char* name) {
    if (!name) return nullptr;
    for (SwitchEntry& e : m_entries)
      if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
  }

private:
  SwitchEntry m_entries[9] = {{QVRTqmSwitchNames::kActivateTqmPrint, false, {}},
                              {QVRTqmSwitchNames::kActivateVnkPrint, false, {}},
                              {QVRTqmSwitchNames::kConfigSubdivOper, false, {}},
                              {QVRTqmSwitchNames::kImprovePerformanceInGenerateShape, false, {}},
                              {QVRTqmSwitchNames::kBetterAlign, false, {}},
                              {QVRTqmSwitchNames::kMinimizeSingularities, false, {}},
                              {QVRTqmSwitchNames::kParallel, false, {}},
                              {QVRTqmSwitchNames::kFacesSupportExtractorImpl2, false, {}},
                              {QVRTqmSwitchNames::kShowCriticalPoints, false, {}}};
};

UseTimeSwitches g_useTimeSwitches;

}  // namespace

// The pointer refers to the entry's own string, so a later QVRTqmSetSwitchText on the same name
// can invalidate it.
const char* QVRTqmSwitchText(const char* name) {
  const auto* e = g_useTimeSwitches.Find(name);
  return e && e->set ? e->text.c_str() : nullptr;
}

bool QVRTqmSwitchIsSet(const char* name) { return QVRTqmSwitchText(name) != nullptr; }

bool QVRTqmSetSwitchText(const char* name, const char* text) {
  auto* e = g_useTimeSwitches.Find(name);
  if (!e) return false;
  Assign(*e, text);
  return true;
}

bool QVRTqmPrintActive() { return QVRTqmSwitchIsSet(QVRTqmSwitchNames::kActivateTqmPrint); }

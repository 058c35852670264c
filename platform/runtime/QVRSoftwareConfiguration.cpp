/*
 * Counts references per object and living objects per process, both atomically, and maps a null
 * configuration to the current level.
 */
#include "QVRSoftwareConfiguration.h"

namespace {
std::atomic<int> g_live{0};
}

QVRSoftwareConfiguration::QVRSoftwareConfiguration(int level) : m_level(level) { ++g_live; }
QVRSoftwareConfiguration::~QVRSoftwareConfiguration() { --g_live; }

int QVRSoftwareConfiguration::AddRef() { return ++m_refCount; }

int QVRSoftwareConfiguration::Release() {
  // Kept in a local because the object, and its counter, may be gone before the return.
  int count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

int QVRSoftwareConfiguration::GetLiveCount() { return g_live.load(); }

int GetPWXLevel(const QVRSoftwareConfiguration* configuration, const char*) {
  return configuration ? configuration->GetLevel() : QVRPWXVersionLevel_Current;
}

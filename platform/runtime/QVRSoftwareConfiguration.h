#pragma once

#include <atomic>

/// Version levels of the platform: behaviours switch on these fixed levels. Higher is newer.
enum QVRPWXVersionLevel : int {
  QVRPWXVersionLevel_Initial = 0,
  QVRPWXVersionLevel_SubdivOper = 10,
  QVRPWXVersionLevel_AllPWX_DeploySoftwareConfigurationV13 = 13,
  QVRPWXVersionLevel_TerrainSurface_RespectNumberOfFacesKv07 = 17,
  QVRPWXVersionLevel_Improve_Performance_In_Generate_Shape = 20,
  QVRPWXVersionLevel_align_to_boundaries_1 = 22,
  QVRPWXVersionLevel_Current = 22
};

/// Software configuration: the version level that chooses between older and newer behaviours.
/// Reference counted: created with one reference, destroyed by the Release that ends the last.
class QVRSoftwareConfiguration {
public:
  explicit QVRSoftwareConfiguration(int level = QVRPWXVersionLevel_Current);
  QVRSoftwareConfiguration(const QVRSoftwareConfiguration&) = delete;
  QVRSoftwareConfiguration& operator=(const QVRSoftwareConfiguration&) = delete;

  int AddRef();
  int Release();
  int GetLevel() const { return m_level; }
  void SetLevel(int level) { m_level = level; }

  /// Number of configurations alive in the process (for leak checks in tests).
  static int GetLiveCount();

protected:
  virtual ~QVRSoftwareConfiguration();

private:
  int m_level;
  std::atomic<int> m_refCount{1};
};

/// Version level of a configuration for a context text; a null configuration gives the level
/// of the default configuration (QVRPWXVersionLevel_Current).
int GetPWXLevel(const QVRSoftwareConfiguration* configuration, const char* context);

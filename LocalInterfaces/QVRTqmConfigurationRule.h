#pragma once

#include "QVRTqmRefHolder.h"
#include "QVRTqmSwitches.h"

#include "QVRSoftwareConfiguration.h"

#include <new>

/// Context text under which operators read the level of their software configuration.
constexpr const char kQVRTqmConfigurationContext[] = "Config_rhp::SetSoftwareConfiguration()";

/// The shared rule for the software configuration of an operator. `level` receives the level read
/// from the given configuration (a null one reads as the default level). The given configuration
/// is kept, borrowed, when "Config_rhp_subdiv_oper" is set (even when null) or when it is not null
/// and its level reaches the subdivision-operator level; otherwise a default configuration is
/// created into `owned` (left empty when memory is exhausted). Returns the configuration to use.
inline QVRSoftwareConfiguration* QVRTqmSettleConfiguration(QVRSoftwareConfiguration* given,
                                                           QVRTqmRefHolder<QVRSoftwareConfiguration>& owned,
                                                           int& level) {
  level = GetPWXLevel(given, kQVRTqmConfigurationContext);
  if (QVRTqmSwitchIsSet(QVRTqmSwitchNames::kConfigSubdivOper)) return given;
  if (given && level >= QVRPWXVersionLevel_SubdivOper) return given;
  owned = QVRTqmRefHolder<QVRSoftwareConfiguration>::Adopt(new (std::nothrow) QVRSoftwareConfiguration());
  return owned.Get();
}

/// The same rule for a caller that does not need the level.
inline QVRSoftwareConfiguration* QVRTqmSettleConfiguration(QVRSoftwareConfiguration* given,
                                                           QVRTqmRefHolder<QVRSoftwareConfiguration>& owned) {
  int level = 0;
  return QVRTqmSettleConfiguration(given, owned, level);
}

/// The rule for an operator made without a configuration: a default configuration is created into
/// `owned` when the default level reaches the subdivision-operator level (left empty when memory
/// is exhausted). Returns the configuration to use, null below that level.
inline QVRSoftwareConfiguration* QVRTqmDefaultConfiguration(QVRTqmRefHolder<QVRSoftwareConfiguration>& owned) {
  if (GetPWXLevel(nullptr, kQVRTqmConfigurationContext) < QVRPWXVersionLevel_SubdivOper) return nullptr;
  owned = QVRTqmRefHolder<QVRSoftwareConfiguration>::Adopt(new (std::nothrow) QVRSoftwareConfiguration());
  return owned.Get();
}

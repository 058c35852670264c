#pragma once

#include "QVRTqmExport.h"

/// Process-wide switches of the library. The load-time ones are written once by the library's
/// load-time initialisers (only when the platform reports that debugging is available, 0 or null
/// otherwise) and only read afterwards. The use-time switches are read from the environment once
/// at load too (whatever the platform reports), their texts copied, and only read by the
/// operations that use them: a later change of the environment has no effect, and no run reads
/// the environment while the host process may change it.

/// Debug prints of the base-mesh services.
extern QVRTQM_API int Print_For_Tqm_services;
/// Older refinement path of the refinement service.
extern QVRTQM_API int Cancel_NewRefineVersion_Kpl3;
/// Remesher back end of the quad-remesher front end; null when unset. The text is a copy made at
/// load, so later changes of the environment do not affect it.
/// The load-time switches carry default visibility so that tests can read them; their header
/// stays private to the library.
extern QVRTQM_API const char* USE_Ylm_INSTANTMESHES;
/// Prints and CPU-time reports of the quad-remesher front end.
extern QVRTQM_API int Print_For_Debug_Mesh2Quad;

namespace QVRTqmSwitchNames {
constexpr const char kPrintForTqmServices[] = "Print_For_Tqm_services";
constexpr const char kCancelNewRefineVersion[] = "Cancel_NewRefineVersion_Kpl3";
constexpr const char kUseInstantMeshes[] = "USE_Ylm_INSTANTMESHES";
constexpr const char kPrintForDebugMesh2Quad[] = "Print_For_Debug_Mesh2Quad";
constexpr const char kActivateTqmPrint[] = "Activate_TqmPrint";
constexpr const char kActivateVnkPrint[] = "Activate_VnkPrint";
constexpr const char kConfigSubdivOper[] = "Config_rhp_subdiv_oper";
constexpr const char kImprovePerformanceInGenerateShape[] = "Wkz_Improve_Performance_In_Generate_Shape";
constexpr const char kBetterAlign[] = "BetterAlign";
constexpr const char kMinimizeSingularities[] = "Minimize_Singularities_In_Subdiv";
constexpr const char kParallel[] = "Parallel";
constexpr const char kFacesSupportExtractorImpl2[] = "DYL_P2QSubdivFacesSupportExtractor_Use_Impl2";
constexpr const char kShowCriticalPoints[] = "SHOW_CRITICAL_PTS";
}  // namespace QVRTqmSwitchNames

/// Text of a use-time switch as read at load, or null when it was unset (or is not a use-time
/// switch). Default visibility, as the load-time switches, so that tests can read it.
QVRTQM_API const char* QVRTqmSwitchText(const char* name);
/// Whether a use-time switch was set at load (any value).
bool QVRTqmSwitchIsSet(const char* name);
/// Replaces the value of a use-time switch read at load (null: unset); false for a name that is
/// not a use-time switch. For tests that run an operation under a switch, like the load-time
/// switches above: never while an operation runs.
QVRTQM_API bool QVRTqmSetSwitchText(const char* name, const char* text);
/// Whether "Activate_TqmPrint" is set: debug prints of the hole filling, flattening and flows.
/// Default visibility, so that tests can call the layers' print helpers that read it.
QVRTQM_API bool QVRTqmPrintActive();

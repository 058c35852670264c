// Load-time initialisers of the library, in their order. They run on the loader's thread before
// any caller enters the library; afterwards the values are only read.

#include "QVRTqmMesh2Quad.h"
#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmServicesInterfaceBuilder.h"
#include "QVRTqmSwitches.h"

#include "QVRBaseUnknown.h"
#include "QVRILQZPravocOpeItfBldr.h"
#include "QVRPWXVirtualItf.h"
#include "QVRPWXDebug.h"

#include <string>

namespace {

/// Registration of the meta class of the protected remesher interface, undone at unload: the
/// platform outlives the library and must not keep pointers into it.
struct InterfaceRegistration {
  InterfaceRegistration() { QVRPWXItfMetaClass::Register(QVRTqmMesh2QuadInterfaceMetaClass()); }
  ~InterfaceRegistration() { QVRPWXItfMetaClass::Unregister(QVRTqmMesh2QuadInterfaceMetaClass()); }
};

/// Registration of the module with the object model: the services interface builder, undone at
/// unload.
struct ModuleRegistration {
  ModuleRegistration() {
    QVRFillDictionary::Register("QVRILQZPravocOpeItfBldrImpl", "QVRPWXObjectBuilder", "QVRWendrel",
                                IID_QVRILQZPravocOpeItfBldr, QVRTqmCreateServicesInterfaceBuilder);
  }
  ~ModuleRegistration() {
    QVRFillDictionary::Unregister(IID_QVRILQZPravocOpeItfBldr, QVRTqmCreateServicesInterfaceBuilder);
  }
};

int ReadIntSwitch(const char* name) { return QVRPWXDebugAvailable() ? QVRMathDebug::_integerGetEnv(name) : 0; }

// The environment's text may be invalidated by a later change of the environment: keep a copy.
std::string g_useYlmInstantMeshesText;

const char* ReadTextSwitch(const char* name, std::string& copy) {
  const char* text = QVRPWXDebugAvailable() ? QVRMathDebug::_stringGetEnv(name) : nullptr;
  if (!text) return nullptr;
  copy = text;
  return copy.c_str();
}

}  // namespace

int Print_For_Tqm_services = ReadIntSwitch(QVRTqmSwitchNames::kPrintForTqmServices);
int Cancel_NewRefineVersion_Kpl3 = ReadIntSwitch(QVRTqmSwitchNames::kCancelNewRefineVersion);

const QVRString QVRTqmMesh2Quad::_OperatorId("QVRTqmMesh2Quad");

const char* USE_Ylm_INSTANTMESHES =
    ReadTextSwitch(QVRTqmSwitchNames::kUseInstantMeshes, g_useYlmInstantMeshesText);
int Print_For_Debug_Mesh2Quad = ReadIntSwitch(QVRTqmSwitchNames::kPrintForDebugMesh2Quad);

// The P2Q mapping attribute ids are objects of static storage: no allocation can fail at load.
const QVRDylAttributesIdStatic QVRTqmP2QFaceAttributeId(QVRTqmP2QAttributeTexts::kFace);
const QVRDylAttributesIdStatic QVRTqmP2QVertexAttributeId(QVRTqmP2QAttributeTexts::kVertex);

namespace {
const InterfaceRegistration g_interfaceRegistration;
const ModuleRegistration g_moduleRegistration;
}  // namespace

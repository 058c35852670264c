// Prints the library's load-time switches, then the same after changing the environment.
#include <cstdio>
#include <cstdlib>

#include "QVRTqmMesh2Quad.h"
#include "QVRTqmSwitches.h"

namespace {
void Print(const char* when) {
  // Passing a null pointer to %s is undefined behaviour, hence the "(null)" substitute for the
  // text switch.
  std::printf("%s %d %d %d %s %s\n", when, Print_For_Tqm_services, Cancel_NewRefineVersion_Kpl3,
              Print_For_Debug_Mesh2Quad, USE_Ylm_INSTANTMESHES ? USE_Ylm_INSTANTMESHES : "(null)",
              QVRTqmMesh2Quad::_OperatorId.ConvertToChar());
  // These two are looked up on every call, whereas the switches printed above are read from
  // variables.
  const char* print = QVRTqmSwitchText(QVRTqmSwitchNames::kActivateTqmPrint);
  const char* align = QVRTqmSwitchText(QVRTqmSwitchNames::kBetterAlign);
  std::printf("%s use-time %s %s\n", when, print ? print : "(null)", align ? align : "(null)");
}
}  // namespace

int main() {
  Print("load");
  // The last argument, 1, makes setenv replace a value already present in the environment.
  setenv("Print_For_Tqm_services", "77", 1);
  setenv("USE_Ylm_INSTANTMESHES", "changed", 1);
  setenv("Activate_TqmPrint", "changed", 1);
  unsetenv("BetterAlign");
  Print("after");
  return 0;
}

// Prints the library's load-time switches, then the same after changing the environment.
#include <cstdio>
#include <cstdlib>

#include "QVRTqmMesh2Quad.h"
#include "QVRTqmSwitches.h"

namespace {
void Print(const char* when) {
  std::printf("%s %d %d %d %s %s\n", when, Print_For_Tqm_services, Cancel_NewRefineVersion_Kpl3,
              Print_For_Debug_Mesh2Quad, USE_Ylm_INSTANTMESHES ? USE_Ylm_INSTANTMESHES : "(null)",
              QVRTqmMesh2Quad::_OperatorId.ConvertToChar());
}
}  // namespace

int main() {
  Print("load");
  setenv("Print_For_Tqm_services", "77", 1);
  setenv("USE_Ylm_INSTANTMESHES", "changed", 1);
  Print("after");
  return 0;
}

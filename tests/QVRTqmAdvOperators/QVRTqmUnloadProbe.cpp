// Loads the library into a process that links the platform only, uses what it registers, unloads
// it and loads it again. Prints one line per stage (after a dlclose, "unloaded" when the library
// is gone, "kept" when the loader kept it mapped):
//   <stage> <provider of the services interface or (none)> <builder made> <remesher made>
//           <remesher interface meta class registered> <builder is an object builder>
#include <dlfcn.h>

#include <cstdio>

#include "QVRBaseUnknown.h"
#include "QVRILQZPravocOpeItfBldr.h"
#include "QVRILQZTqmMesh2Quad.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXVirtualItf.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTolerance.h"

namespace {

void Report(const char* stage) {
  const char* provider = QVRFillDictionary::ProviderOf(IID_QVRILQZPravocOpeItfBldr);
  auto* builder = static_cast<QVRILQZPravocOpeItfBldr*>(QVRFillDictionary::Create(IID_QVRILQZPravocOpeItfBldr));
  const bool objectBuilder = builder && builder->IsAKindOf("QVRPWXObjectBuilder");
  if (builder) builder->Release();
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New(1, false, false);
  const QVRMathPoint corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const QVRMathPoint& p : corners) mesh->AddVertex(p);
  mesh->AddTriangle(1, 3, 2);
  mesh->AddTriangle(1, 2, 4);
  mesh->AddTriangle(2, 3, 4);
  mesh->AddTriangle(3, 1, 4);
  QVRTolerance tolerance;
  QVRILQZTqmMesh2Quad* remesher = QVRLQZTqmCreateMesh2TriQuad(nullptr, &tolerance, mesh, 100);
  if (remesher) remesher->Release();
  mesh->Release();
  std::printf("%s %s %d %d %d %d\n", stage, provider ? provider : "(none)", builder != nullptr, remesher != nullptr,
              QVRPWXItfMetaClass::Find(IID_QVRILQZTqmMesh2Quad) != nullptr, objectBuilder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  Report("before");
  for (const char* stage : {"loaded", "again"}) {
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      std::printf("%s dlopen failed: %s\n", stage, dlerror());
      return 2;
    }
    Report(stage);
    if (dlclose(library) != 0) return 3;
    // The loader may keep a library mapped (a sanitizer's runtime does): it then stays usable.
    if (void* kept = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD)) {
      Report("kept");
      dlclose(kept);
    } else {
      Report("unloaded");
    }
  }
  return 0;
}

/*
 * Hands out one shared factory that creates meshes and gives them back through Release, reporting
 * exhausted memory as a result code instead of letting the exception reach the caller.
 */
#include "QVRPolyFactoryRetriever.h"

#include "QVRIPolyFactory.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <new>

namespace {

class PolyFactory final : public QVRIPolyFactory {
public:
  long CreatePolyMesh(QVRIPolyMesh*& mesh) override {
    mesh = nullptr;
    try {
      mesh = QVRPolyMeshImpl::New();
    } catch (const std::bad_alloc&) {
      return QVR_E_FAIL;
    }
    return QVR_S_OK;
  }
  void DeletePolyMesh(QVRIPolyMesh* mesh) override {
    if (mesh) mesh->Release();
  }
};

}  // namespace

QVRIPolyFactory* QVRPolyFactoryRetriever::GetPolyFactory() {
  static PolyFactory factory;
  return &factory;
}

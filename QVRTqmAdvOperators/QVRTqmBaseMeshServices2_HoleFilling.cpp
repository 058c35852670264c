// Hole filling of base meshes with the sharp retry of refused fills.

#include "QVRTqmBaseMeshServices2.h"

#include "QVRTqmHoleFillSteps.h"

#include "QVRDylMesh.h"

QVRDylDiag QVRTqmBaseMeshServices2::FillOneHole_2(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border,
                                                  QVRDylMesh* mesh, unsigned char& filled,
                                                  QVRListPtrQVRDylVertex& newVertices,
                                                  QVRSoftwareConfiguration* configuration) {
  filled = 0;
  newVertices.RemoveAll();
  if (!mesh) return QVRDylDiag_NoMesh;
  const double confusion = QVRTqmConfusionLength(tolerance);
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  QVRDylEdge* seed = nullptr;
  QVRListPtrQVRDylEdge loop;
  const QVRDylDiag found = QVRTqmFindHoleLoop(border, mesh, seed, loop);
  if (found != QVRDylDiag_OK) return found;
  if (loop.Size() <= 4) {
    const QVRDylDiag d = QVRTqmCloseWithOneFace(mesh, loop, false, false);
    if (d == QVRDylDiag_OK) filled = 1;
    return d;
  }
  QVRTqmFillOperatorSetup setup;
  setup.configuration = configuration;
  setup.context = "QVRTqmBaseMeshServices2::FillOneHole_2";
  setup.tolerance = tolerance;
  setup.setTolerance = tolerance != nullptr;
  const int result = QVRTqmRunFillOperator(mesh, seed, setup, &newVertices);
  if (result < 0) return QVRDylDiag_OperationFailed;
  if (result == 0) {
    filled = 1;
    return QVRDylDiag_OK;
  }
  return QVRTqmSharpRetry(mesh, seed, loop, confusion, filled);
}

QVRDylDiag QVRTqmBaseMeshServices2::DetectHolesAndFill_2(QVRSoftwareConfiguration* configuration,
                                                         QVRTolerance* tolerance, int passes, QVRDylMesh* mesh,
                                                         unsigned char& filled,
                                                         QVRListPtrQVRDylVertex& newVertices) {
  if (!configuration) return DetectHolesAndFill_2(tolerance, passes, mesh, filled, newVertices);
  return QVRTqmFillHolesWithFillers(configuration, tolerance, mesh, true, nullptr, filled, &newVertices);
}

QVRDylDiag QVRTqmBaseMeshServices2::DetectHolesAndFill_2(QVRTolerance* tolerance, int maximumPasses,
                                                         QVRDylMesh* mesh, unsigned char& filled,
                                                         QVRListPtrQVRDylVertex& newVertices) {
  filled = 0;
  newVertices.RemoveAll();
  if (!mesh) return QVRDylDiag_NoMesh;
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  QVRTqmPassFill passes;
  passes.tolerance = tolerance;
  passes.maximumPasses = maximumPasses;
  passes.sharpRetry = true;
  passes.toleranceAlways = false;
  passes.newVertices = &newVertices;
  passes.filled = &filled;
  return passes.Run(mesh);
}

QVRDylDiag QVRTqmBaseMeshServices2::NewDetectHolesAndFill_2(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode) {
  if (!mesh) return QVRDylDiag_NoMesh;
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  unsigned char filled = 0;
  QVRTqmPassFill passes;
  passes.tolerance = tolerance;
  passes.maximumPasses = 1000;
  passes.sharpRetry = true;
  passes.toleranceAlways = false;
  passes.firstMode = mode;
  passes.filled = &filled;
  return passes.Run(mesh);
}

// Hole filling of base meshes with the sharp retry of refused fills.

#include "QVRTqmBaseMeshServices2.h"

#include "QVRTqmHoleFillSteps.h"

#include "QVRDylMesh.h"

// Fills one hole with the shared filler; the border, the filled flag and the new vertices stay the
// caller's objects.
QVRDylDiag QVRTqmBaseMeshServices2::FillOneHole_2(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border,
                                                  QVRDylMesh* mesh, unsigned char& filled,
                                                  QVRListPtrQVRDylVertex& newVertices,
                                                  QVRSoftwareConfiguration* configuration) {
  return QVRTqmFillOneBaseMeshHole(tolerance, border, mesh, filled, newVertices, configuration, true);
}

QVRDylDiag QVRTqmBaseMeshServices2::DetectHolesAndFill_2(QVRSoftwareConfiguration* configuration,
                                                         QVRTolerance* tolerance, int passes, QVRDylMesh* mesh,
                                                         unsigned char& filled,
                                                         QVRListPtrQVRDylVertex& newVertices) {
  // Only the pass-based overload reads the pass count. With a configuration present, the filler
  // route below runs and `passes` has no effect.
  if (!configuration) return DetectHolesAndFill_2(tolerance, passes, mesh, filled, newVertices);
  return QVRTqmFillHolesWithFillers(configuration, tolerance, mesh, true, nullptr, filled, &newVertices);
}

// Gathers the settings for Run in one object. The new-vertex list and the flag are handed over by
// address, so Run works directly on the caller's objects.
QVRDylDiag QVRTqmBaseMeshServices2::DetectHolesAndFill_2(QVRTolerance* tolerance, int maximumPasses,
                                                         QVRDylMesh* mesh, unsigned char& filled,
                                                         QVRListPtrQVRDylVertex& newVertices) {
  QVRTqmPassFill passes;
  passes.tolerance = tolerance;
  passes.maximumPasses = maximumPasses;
  passes.sharpRetry = true;
  passes.toleranceAlways = false;
  passes.newVertices = &newVertices;
  passes.filled = &filled;
  return passes.Run(mesh);
}

// Variant for callers that need the diagnostic alone: the filled flag goes to a local and is
// dropped, and no list of new vertices is set. It is the one service here that sets firstMode, and
// it fixes the pass limit at 1000.
QVRDylDiag QVRTqmBaseMeshServices2::NewDetectHolesAndFill_2(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode) {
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

/*
 * Asks the object model for a builder by its interface identifier and forwards the four arguments
 * to it, so this code needs only the builder's interface and not the class that implements it.
 */
#include "QVRILQZTqmMesh2Quad.h"

#include "QVRILQZPravocOpeItfBldr.h"
#include "QVRRefHolder.h"

const QVRIID IID_QVRILQZTqmMesh2Quad = "QVRILQZTqmMesh2Quad";

QVRILQZTqmMesh2Quad* QVRLQZTqmCreateMesh2TriQuad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                                 QVRIPolyMesh* mesh, int nbFaces) {
  const auto builder = QVRRefHolder<QVRILQZPravocOpeItfBldr>::Adopt(
      static_cast<QVRILQZPravocOpeItfBldr*>(QVRFillDictionary::Create(IID_QVRILQZPravocOpeItfBldr)));
  if (!builder) return nullptr;
  return builder->CreateMesh2Quad(configuration, tolerance, mesh, nbFaces);
}

#include "QVRILQZTqmMesh2Quad.h"

#include "QVRILQZPravocOpeItfBldr.h"

const QVRIID IID_QVRILQZTqmMesh2Quad = "QVRILQZTqmMesh2Quad";

QVRILQZTqmMesh2Quad* QVRLQZTqmCreateMesh2TriQuad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                                 QVRIPolyMesh* mesh, int nbFaces) {
  auto* builder = static_cast<QVRILQZPravocOpeItfBldr*>(QVRFillDictionary::Create(IID_QVRILQZPravocOpeItfBldr));
  if (!builder) return nullptr;
  QVRILQZTqmMesh2Quad* made = builder->CreateMesh2Quad(configuration, tolerance, mesh, nbFaces);
  builder->Release();
  return made;
}

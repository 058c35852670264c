/*
 * Gives the builder its class test and its creation functions, and makes Mesh2Quad operators for
 * clients. Both CreateMesh2Quad overloads obtain an operator from QVRTqmCreateMesh2TriQuad and
 * pass it straight to Wrapped, so the client holds a single interface pointer that also governs
 * the operator's life.
 */
#include "QVRILQZPravocOpeItfBldrImpl.h"

#include "QVRILQZTqmMesh2QuadImpl.h"
#include "QVRTqmMesh2Quad.h"
#include "QVRTqmServicesInterfaceBuilder.h"

#include <cstring>
#include <new>

// A null name skips strcmp, which must not receive one, and is left to the base class to answer.
bool QVRILQZPravocOpeItfBldrImpl::IsAKindOf(const char* className) const {
  return (className && std::strcmp(className, "QVRILQZPravocOpeItfBldrImpl") == 0) ||
         QVRILQZPravocOpeItfBldr::IsAKindOf(className);
}

QVRBaseUnknown* QVRILQZPravocOpeItfBldrImpl::Create() { return new (std::nothrow) QVRILQZPravocOpeItfBldrImpl; }

QVRBaseUnknown* QVRTqmCreateServicesInterfaceBuilder() { return QVRILQZPravocOpeItfBldrImpl::Create(); }

namespace {

/// The operator behind a new protected interface that deletes it with its last reference.
QVRILQZTqmMesh2Quad* Wrapped(QVRTqmMesh2Quad* op) {
  if (!op) return nullptr;
  QVRILQZTqmMesh2Quad* itf = new (std::nothrow) QVRILQZTqmMesh2QuadImpl(*op, QVRPWXItfDeleteObject);
  // Without an interface nobody would own the operator, so it is deleted here. The caller sees
  // null for either failure.
  if (!itf) delete op;
  return itf;
}

}  // namespace

QVRILQZTqmMesh2Quad* QVRILQZPravocOpeItfBldrImpl::CreateMesh2Quad(QVRSoftwareConfiguration* configuration,
                                                                  QVRTolerance* tolerance, QVRIPolyMesh* mesh,
                                                                  int nbFaces) {
  return Wrapped(QVRTqmCreateMesh2TriQuad(configuration, tolerance, mesh, nbFaces));
}

QVRILQZTqmMesh2Quad* QVRILQZPravocOpeItfBldrImpl::CreateMesh2Quad(QVRGeoFactory* factory,
                                                                  QVRSoftwareConfiguration* configuration,
                                                                  QVRTolerance* tolerance, QVRIPolyMesh* mesh) {
  return Wrapped(QVRTqmCreateMesh2TriQuad(factory, configuration, tolerance, mesh));
}

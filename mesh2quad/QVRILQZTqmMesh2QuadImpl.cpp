/*
 * Builds the reference-counted wrapper and ties it to the platform's interface mechanism. The meta
 * class holds two creators, one starting from an operator and one from another interface, and both
 * end in m_data, which keeps the link to the served operator. Forwarded calls reach that operator
 * through Op(), and the last Release deletes the wrapper, whose destructor then takes it out of
 * m_data.
 */
#include "QVRILQZTqmMesh2QuadImpl.h"

#include "QVRTqmServicesInterfaceBuilder.h"

#include "QVRPWXError.h"

#include <new>

// Constant-initialised: the identifier's text is IID_QVRILQZTqmMesh2Quad's.
const QVRPWXItfMetaClass QVRILQZTqmMesh2QuadImpl::MetaClass("QVRILQZTqmMesh2Quad",
                                                            &QVRILQZGeoOperatorImpl::QVRILQZGeoOperator_MetaClass,
                                                            "QVRTqmMesh2Quad", &QVRILQZTqmMesh2QuadImpl::CreateOnOperator,
                                                            &QVRILQZTqmMesh2QuadImpl::CreateOnInterface);

QVRILQZTqmMesh2QuadImpl::QVRILQZTqmMesh2QuadImpl(QVRPWXVirtual& op, QVRPWXItfDestrBehavior behaviour) {
  m_data.Initialize(this, op, behaviour);
}

QVRILQZTqmMesh2QuadImpl::QVRILQZTqmMesh2QuadImpl(QVRPWXVirtualItf& other) { m_data.Initialize(this, other); }

QVRILQZTqmMesh2QuadImpl::~QVRILQZTqmMesh2QuadImpl() {
  // A non-null return is the operator that has to go together with this wrapper; null leaves
  // nothing more to delete.
  if (QVRPWXVirtual* served = m_data.Remove(this)) delete served;
}

QVRPWXVirtualItf* QVRILQZTqmMesh2QuadImpl::CreateOnOperator(QVRPWXVirtual& op, QVRPWXItfDestrBehavior behaviour) {
  return new (std::nothrow) QVRILQZTqmMesh2QuadImpl(op, behaviour);
}

QVRPWXVirtualItf* QVRILQZTqmMesh2QuadImpl::CreateOnInterface(QVRPWXVirtualItf& other) {
  return new (std::nothrow) QVRILQZTqmMesh2QuadImpl(other);
}

long QVRILQZTqmMesh2QuadImpl::QueryInterface(QVRIID iid, void** out) { return m_data.OwnerQueryInterface(iid, out, this); }

unsigned int QVRILQZTqmMesh2QuadImpl::Release() {
  if (--m_count > 0) return m_count;
  delete this;
  return 0;
}

QVRTqmMesh2Quad& QVRILQZTqmMesh2QuadImpl::Op() {
  // The cast is dynamic, so an operator of another class gives null and ends in the same error as
  // a missing one.
  return *QVRPWXnull(dynamic_cast<QVRTqmMesh2Quad*>(m_data.GetObject()));
}

QVRILQZTqmMesh2Quad* QVRILQZTqmMesh2QuadImpl::IsTopological() {
  QVRPWXOperator* topological = Op().IsTopological();
  if (!topological) return nullptr;
  if (topological == &Op()) return this;
  // A topological operator other than the served one is not wrapped here; it goes to the
  // null-pointer error instead of being returned.
  QVRPWXnull<QVRILQZTqmMesh2Quad>(nullptr);
  return nullptr;
}

QVRExtGeoOperator* QVRILQZTqmMesh2QuadImpl::GetExtensible(bool require) {
  QVRExtGeoOperator* extension = Op().GetExtensible();
  return !extension && require ? Op().RequireExtensible() : extension;
}

int QVRILQZTqmMesh2QuadImpl::RunOperator() { return Op().RunOperator(); }

const QVRPWXItfMetaClass* QVRTqmMesh2QuadInterfaceMetaClass() { return &QVRILQZTqmMesh2QuadImpl::MetaClass; }

#include "QVRILQZPravocOpeItfBldrImpl.h"

#include "QVRTqmServicesInterfaceBuilder.h"

#include <cstring>
#include <new>

bool QVRILQZPravocOpeItfBldrImpl::IsAKindOf(const char* className) const {
  return (className && std::strcmp(className, "QVRILQZPravocOpeItfBldrImpl") == 0) ||
         QVRILQZPravocOpeItfBldr::IsAKindOf(className);
}

QVRBaseUnknown* QVRILQZPravocOpeItfBldrImpl::Create() { return new (std::nothrow) QVRILQZPravocOpeItfBldrImpl; }

QVRBaseUnknown* QVRTqmCreateServicesInterfaceBuilder() { return QVRILQZPravocOpeItfBldrImpl::Create(); }

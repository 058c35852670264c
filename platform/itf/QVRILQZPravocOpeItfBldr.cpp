/*
 * Gives the interface its identifier and answers type queries by name; the identifier's text must
 * equal the class name used in these comparisons.
 */
#include "QVRILQZPravocOpeItfBldr.h"

#include <cstring>

const QVRIID IID_QVRILQZPravocOpeItfBldr = "QVRILQZPravocOpeItfBldr";

QVRIID QVRILQZPravocOpeItfBldr::GetMetaValue() const { return IID_QVRILQZPravocOpeItfBldr; }

bool QVRILQZPravocOpeItfBldr::IsAKindOf(const char* className) const {
  return (className && std::strcmp(className, "QVRILQZPravocOpeItfBldr") == 0) || QVRBaseUnknown::IsAKindOf(className);
}

#pragma once

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

/// Points stored flat in a list of doubles, three coordinates each, as the iso tracer keeps them.
namespace QVRTqmIsoPointList {
/// The point of 0-based index `index0`; the list holds at least 3 * (index0 + 1) values.
inline QVRMathPoint PointAt(const QVRRawColldouble& list, int index0) {
  const double* d = list.Data() + 3 * index0;
  return QVRMathPoint(d[0], d[1], d[2]);
}

inline void AppendPoint(QVRRawColldouble& list, const QVRMathPoint& p) {
  list.Append(p.x());
  list.Append(p.y());
  list.Append(p.z());
}
}  // namespace QVRTqmIsoPointList

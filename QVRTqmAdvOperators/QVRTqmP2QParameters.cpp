/*
 * Keeps two pairs of settings, distance and densification, that exclude each other: a setter
 * returns 0 and changes nothing while the other pair is set.
 */
#include "QVRTqmP2QParameters.h"

QVRTqmP2QParameters::~QVRTqmP2QParameters() = default;

void QVRTqmP2QParameters::Reset() { *this = QVRTqmP2QParameters(); }

unsigned char QVRTqmP2QParameters::SetDistanceParam(double first, double second) {
  if (IsDensificationParamSet()) return 0;
  _Distance[0] = first;
  _Distance[1] = second;
  // Bit 1 records the distance pair and bit 2 the densification pair; setting the same pair again
  // just overwrites its values.
  _Flags |= 1u;
  return 1;
}

unsigned char QVRTqmP2QParameters::SetDensificationParam(int first, int second) {
  if (IsDistanceParamSet()) return 0;
  _Densification[0] = first;
  _Densification[1] = second;
  _Flags |= 2u;
  return 1;
}

// Zeroes both outputs when the pair is not set, so the caller does not read stale values.
unsigned char QVRTqmP2QParameters::GetDistanceParam(double& first, double& second) const {
  if (!IsDistanceParamSet()) {
    first = second = 0.0;
    return 0;
  }
  first = _Distance[0];
  second = _Distance[1];
  return 1;
}

unsigned char QVRTqmP2QParameters::GetDensificationParam(int& first, int& second) const {
  if (!IsDensificationParamSet()) {
    first = second = 0;
    return 0;
  }
  first = _Densification[0];
  second = _Densification[1];
  return 1;
}

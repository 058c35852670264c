#pragma once

#include "QVRTqmExport.h"

/// Either a distance pair of doubles or a densification pair of ints, never both. The library
/// itself reads neither; the meaning of the numbers is the caller's.
class QVRTQM_API QVRTqmP2QParameters {
public:
  QVRTqmP2QParameters() = default;
  virtual ~QVRTqmP2QParameters();

  /// Both pairs back to 0, no pair set.
  void Reset();
  /// Refused (0, nothing changes) when the densification pair is set; otherwise stores, 1.
  unsigned char SetDistanceParam(double first, double second);
  /// Refused (0) when the distance pair is set; otherwise stores, 1.
  unsigned char SetDensificationParam(int first, int second);
  /// 1 and the pair when set; otherwise 0 with both outputs 0.
  unsigned char GetDistanceParam(double& first, double& second) const;
  unsigned char GetDensificationParam(int& first, int& second) const;
  unsigned char IsDistanceParamSet() const { return (_Flags & 1u) ? 1 : 0; }
  unsigned char IsDensificationParamSet() const { return (_Flags & 2u) ? 1 : 0; }

private:
  double _Distance[2] = {0.0, 0.0};
  int _Densification[2] = {0, 0};
  unsigned char _Flags = 0;
};

#pragma once

#include "QVRMathVector.h"

#include <vector>

class QVRPolyGeoUtil;

/// Triangle normals of a mesh numbered without gaps, each computed once (zero for a number outside
/// 1..count or before Reset).
class QVRTqmSplitNormalCache {
public:
  void Reset(QVRPolyGeoUtil* geo, int count) {
    m_geo = geo;
    m_known.assign(count + 1, 0);
    m_normals.assign(count + 1, QVRMathVector());
  }
  const QVRMathVector& Get(int t);

private:
  QVRPolyGeoUtil* m_geo = nullptr;
  std::vector<char> m_known;
  std::vector<QVRMathVector> m_normals;
};

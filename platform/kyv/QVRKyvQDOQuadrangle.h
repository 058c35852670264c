#pragma once

#include "QVRRawColl.h"

/// One face of a decomposition for QVRKyvQuadDecompositionToFacesOperator: three or four 1-based
/// positions in the operator's vertex list, in order round the face; a triangle has 0 as its
/// fourth position.
struct QVRKyvQDOQuadrangle {
  int corners[4] = {0, 0, 0, 0};

  QVRKyvQDOQuadrangle() = default;
  QVRKyvQDOQuadrangle(int a, int b, int c, int d = 0) : corners{a, b, c, d} {}
  int GetNbCorners() const { return corners[3] > 0 ? 4 : 3; }
  bool operator==(const QVRKyvQDOQuadrangle& o) const {
    return corners[0] == o.corners[0] && corners[1] == o.corners[1] && corners[2] == o.corners[2] &&
           corners[3] == o.corners[3];
  }
};

using QVRListValQVRKyvQDOQuadrangle = QVRRawColl<QVRKyvQDOQuadrangle>;

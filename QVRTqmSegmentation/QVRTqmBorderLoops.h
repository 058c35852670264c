#pragma once

#include "QVRDylDiag.h"

#include <vector>

class QVRFyrPolygon;
class QVRIPolyMesh;

/// Free border loops of a segmented mesh as vertex chains. A closed loop repeats its first vertex
/// at its end, so that chaining consecutive entries closes it, on either mesh kind.
struct QVRTqmBorderLoop {
  std::vector<int> vertices;
  bool closed = false;
};

namespace QVRTqmBorderLoops {

/// The polygon's border loops (its scans of point numbers turned into vertex numbers); the set of
/// scans is removed through the polygon's factory. 0 (no loop for a closed polygon); 51 for a
/// scan that cannot be read.
QVRDylDiag Read(QVRFyrPolygon* polygon, std::vector<QVRTqmBorderLoop>& loops);
/// The holes of the poly mesh; a hole whose last and first vertices are joined by a border side
/// is closed. 0; 50 when the hole finder fails (after "@@@@ Erreur dans
/// QVRPolyGetHolesOper::Run()\n").
QVRDylDiag Read(QVRIPolyMesh* mesh, std::vector<QVRTqmBorderLoop>& loops);

}  // namespace QVRTqmBorderLoops

#pragma once

#include <vector>

#include "QVRMathPoint.h"

class QVRFyrPolygon;

/// A point carried by a triangle: the triangle's number and the point's barycentric weights in
/// the triangle's corner order.
struct QVRTqmCarriedPoint {
  int triangle = 0;
  double w[3] = {0.0, 0.0, 0.0};
};

/// The closest triangle of `source` to each point and the weights of the foot there (a foot within
/// `snap` of a corner or side takes its weights exactly; weights below 1e-9 in size become 0),
/// into the emptied list. 0; 1 when the polygon gives no mesh, iterator or accelerator or a point
/// cannot be located.
int QVRTqmLocatePoints(QVRFyrPolygon* source, double snap, const std::vector<QVRMathPoint>& points,
                       std::vector<QVRTqmCarriedPoint>& carried);

/// The weighted points of the same triangle numbers of `target`, into the emptied list. 0; 1 when
/// the polygon gives no mesh or lacks one of the triangles.
int QVRTqmPlacePoints(QVRFyrPolygon* target, const std::vector<QVRTqmCarriedPoint>& carried,
                      std::vector<QVRMathPoint>& points);

#pragma once

#include <utility>
#include <vector>

#include "QVRMathPoint.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// Border oracles of the conversion tests: where the borders of a polygon run.
namespace QVRTestBorders {

using Segment = std::pair<QVRMathPoint, QVRMathPoint>;

/// The edges of the polygon's border loops, loop after loop in the order of its border scans.
std::vector<Segment> BorderSegments(QVRGeoFactory& factory, QVRFyrPolygon* polygon);
/// The distance from p to the nearest of the segments (infinite without segment).
double DistanceToSegments(const QVRMathPoint& p, const std::vector<Segment>& segments);

}  // namespace QVRTestBorders

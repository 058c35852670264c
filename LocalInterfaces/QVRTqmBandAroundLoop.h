#pragma once

#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// The band of `nRing` rings of triangles round the loop's vertices as a new polygon of the
/// factory (finalised, compacted and shown), or null. `surrounds` is set when the band's borders
/// away from the loop span more than the loop itself: the band then lies round the loop (an inner
/// hole) rather than inside it. The polygon is only read.
QVRFyrPolygon* QVRTqmBandAroundLoop(QVRGeoFactory* factory, QVRFyrPolygon* polygon, const QVRRawCollint& loop,
                                    int nRing, bool& surrounds);

/// Sum of the triangle areas of the polygon and the number of its border loops.
void QVRTqmAreaAndBorderCount(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double& area, int& borders);

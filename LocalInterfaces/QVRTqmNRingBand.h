#pragma once

#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// Copies the triangles within `nRing` rings of the seed vertices as a new polygon of the factory:
/// the triangles around the seeds, then around the vertices of each new ring, in the order found,
/// corner order kept; band vertices numbered from 1 in order of first appearance. `facets` and
/// `vertices` are emptied and receive the polygon's triangle and vertex numbers in band order (band
/// vertex k is `vertices`[k]). The polygon is only read; no session is opened. Null when the band
/// cannot be made; with unknown seeds or `nRing` below 1 the band is empty.
QVRFyrPolygon* QVRTqmCopyNRingBand(QVRGeoFactory* factory, QVRFyrPolygon* polygon, const QVRRawCollint& seeds,
                                   int nRing, QVRRawCollint& facets, QVRRawCollint& vertices);

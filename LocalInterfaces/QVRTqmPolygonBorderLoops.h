#pragma once

#include <vector>

#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// The polygon's border loops as closed vertex loops in the order of its border scans, into the
/// emptied list; the set of scans is given back to the factory. 0; 1 without factory or polygon,
/// without border (no set or no scan) or when a scan or its points cannot be read.
int QVRTqmReadBorderLoops(QVRGeoFactory* factory, QVRFyrPolygon* polygon, std::vector<QVRRawCollint>& loops);

/// Index of the loop whose vertex box has the largest diagonal, the first of equal ones; -1 when
/// no loop has a readable position.
int QVRTqmLargestBorderLoop(QVRFyrPolygon* polygon, const std::vector<QVRRawCollint>& loops);

/// Sum of the distances between consecutive entries of the loop (vertices that are not the
/// polygon's are skipped).
double QVRTqmLoopPerimeter(QVRFyrPolygon* polygon, const QVRRawCollint& loop);

/// Number of border loops of the polygon at least as long as the longest one / `divisor`; a
/// single loop counts 1 without being measured. 0; 1 (count 0) without polygon or border.
int QVRTqmCountActiveBorderLoops(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double divisor, int& active);

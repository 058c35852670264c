#pragma once

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;

/// Projects `point` on the polygon and snaps the projection to a close vertex or edge. The cell is
/// given by `kind`: 0 a vertex (`number`), 1 an edge (`number`, `second`), 2 a triangle (`number`);
/// all three are -1 until located. Inside a triangle the projection snaps to the first corner, then
/// to the first side, closer than the triangle's perimeter / (3 x ratio); on an edge to an end closer
/// than the edge's length / ratio. When the projection lies within the factory's resolution of
/// `point`, `point` is moved to the snapped projection too.
/// Returns 0, or 1 for a null polygon, a point or ratio that is not a finite number (ratio also
/// positive), a point that cannot be located, or a polygon without factory.
QVRTQM_API int ProjectPointOnPolygon(QVRFyrPolygon* polygon, QVRMathPoint& point, int& kind, int& number, int& second,
                                     QVRMathPoint& projection, double ratio);

/// Replaces `point` by the first of points[0..n-1] whose squared distance to it is below
/// tolerance squared, else by the nearest of them (the first on ties). Nothing for a null array or
/// n below 1.
QVRTQM_API void ResearchOfTheClosestPoint(double tolerance, int n, QVRMathPoint* points, QVRMathPoint& point);

/// Rotates a closed vertex loop (first vertex repeated last) so that it starts and ends with
/// `vertex`: entries k..n then 2..k, k the first position of the vertex. Nothing changes for an
/// empty loop or one without the vertex. Always 0.
QVRTQM_API int RotateBoundary_(QVRRawCollint& loop, int vertex);

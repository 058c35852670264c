#pragma once

#include "QVRTqmExport.h"

#include <string>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;

/// What is wrong around a hole just filled in the polygon, or "" when the fill is sound: every side
/// of the hole loop and of the new triangles has exactly two triangles (the hole's border is gone
/// and no new border opened), the triangles at each new vertex form a single fan, those at each
/// hole vertex a single fan or, at a vertex other borders meet, fewer fans than before the fill,
/// no new triangle repeats a corner or has no area (its doubled area below 1e-10 times the square
/// of its longest side), and no new triangle folds onto a neighbour (unit normals more than 150
/// degrees apart) or runs a shared side the same way as it. `hole` is a vertex loop (a repeated
/// closing entry is allowed); `newTriangles` and `newVertices` are the numbers the fill added. The
/// polygon is only read.
QVRTQM_API std::string QVRTqmFilledHoleFailure(const QVRFyrPolygon* polygon, const QVRRawCollint& hole,
                                    const std::vector<int>& newTriangles, const std::vector<int>& newVertices);

/// The live triangles numbered above `triangleBound` and the live vertices numbered above
/// `vertexBound`: what a fill that only adds has added to the polygon.
QVRTQM_API void QVRTqmAddedSince(const QVRFyrPolygon* polygon, int triangleBound, int vertexBound, std::vector<int>& triangles,
                      std::vector<int>& vertices);

/// Turns the triangles numbered above `triangleBound` round when most of the hole's sides that
/// they share with an older triangle run the same way as it: a fill made in a frame of its own may
/// come out facing against the polygon.
QVRTQM_API void QVRTqmOrientAlongHole(QVRFyrPolygon* polygon, const QVRRawCollint& hole, int triangleBound);

/// Takes back what a fill that only adds has added: the triangles numbered above `triangleBound`
/// and the points numbered above `vertexBound` are removed and the polygon compacted, which keeps
/// every older number.
QVRTQM_API void QVRTqmRemoveAddedSince(QVRFyrPolygon* polygon, int triangleBound, int vertexBound);

/// Uniform scaling of a polygon about a centre: x -> centre + factor (x - centre).
QVRTQM_API void QVRTqmScalePolygon(QVRFyrPolygon* polygon, const QVRMathPoint& centre, double factor);

/// The factor that brings the polygon's mean edge length to 100 times the resolution, and the
/// centre of its bounding box: the hole filler then meets the same tolerances at any model scale.
/// 1 for a polygon without edge or a resolution that is not positive.
QVRTQM_API double QVRTqmUnitScaleOf(const QVRFyrPolygon* polygon, double resolution, QVRMathPoint& centre);

#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;

/// Flips the sides shared by two triangles numbered above `triangleBound` (the triangles a fill
/// added) wherever that raises the smaller of their smallest angles and neither new triangle turns
/// against the pair; a few passes. Older triangles and every vertex position are kept.
QVRTQM_API void QVRTqmImproveFillAngles(QVRFyrPolygon* polygon, int triangleBound);

/// Moves the vertices numbered above `vertexBound` (the vertices a fill added) to the fair
/// surface through the polygon around them: the positions that make the mean curvature vary least
/// (the squared cotangent Laplacian over each vertex's area, summed over the new vertices and their
/// neighbours), the other vertices held fixed; three passes, each weighted at the positions of the
/// one before. False, positions unchanged, when there is no new vertex or a system cannot be
/// solved.
QVRTQM_API bool QVRTqmFairFill(QVRFyrPolygon* polygon, int vertexBound);

/// Moves each vertex numbered above `vertexBound` towards the mean of its neighbours within its
/// tangent plane (a move that would turn a triangle round is left out); three passes. The shape of
/// the triangles evens out while the surface changes to second order only.
QVRTQM_API void QVRTqmRelaxFill(QVRFyrPolygon* polygon, int vertexBound);

#pragma once

#include "QVRTqmExport.h"

#include <vector>

class QVRFyrPolygon;

/// Flips the sides shared by two triangles numbered above `triangleBound` (the triangles a fill
/// added) wherever that raises the smaller of their smallest angles and neither new triangle turns
/// against the pair; a few passes. Older triangles and every vertex position are kept.
QVRTQM_API void QVRTqmImproveFillAngles(QVRFyrPolygon* polygon, int triangleBound);

/// Moves the vertices numbered above `vertexBound` (the vertices a fill added) to the fair
/// surface through the polygon around them: the positions that make the mean curvature vary least
/// (the squared Laplacian at each vertex, over its area with cotangent weights, summed over the new
/// vertices and their neighbours), the other vertices held fixed. The weights are taken at the
/// positions given, then at the result of the pass before: `passes` solves. With `clampWeights` a
/// negative weight (of a side facing two obtuse angles) counts as 0, which keeps the solution
/// from pushing a vertex away but leans the surface where the triangles round the hole are uneven
/// (a slant and a diagonal that do not agree); without, the weights are kept as they are. A fill
/// folded at a new vertex (two of its triangles there more than a quarter turn apart across a side)
/// is first solved with a weight of 1 for each neighbour, whatever the positions: weights taken
/// across the fold would keep it. False, positions unchanged, when there is no new vertex or a
/// system cannot be solved.
QVRTQM_API bool QVRTqmFairFill(QVRFyrPolygon* polygon, int vertexBound, int passes = 3, bool clampWeights = true);

/// Moves each vertex numbered above `vertexBound` towards the centre of the area of its triangles,
/// within its tangent plane: the whole move, else its half or its quarter, the first that turns no
/// triangle round and leaves the smallest angle of its triangles no smaller; a vertex whose
/// triangles still have an angle under 20 degrees then takes short steps about that point in its
/// tangent plane, each where it widens that angle, within a small share of its sides' length; every
/// move lands on a quadric fitted to the neighbours; three passes. The shape of the triangles
/// evens out while the surface changes to second order only. With `only`, just the vertices of
/// that list numbered above `vertexBound` move.
QVRTQM_API void QVRTqmRelaxFill(QVRFyrPolygon* polygon, int vertexBound, const std::vector<int>* only = nullptr);

/// Merges each vertex numbered above `vertexBound` whose triangles have an angle under 30 degrees
/// into the neighbour that leaves the largest smallest angle, when that raises it by a degree or
/// more: never making a side the polygon has already, turning a triangle round or away from the
/// vertex's fan, leaving the vertex farther than a tenth of its sides from a plane of the merged
/// triangles, or leaving a triangle of corners numbered up to `vertexBound` that faces away from
/// the triangles numbered up to `triangleBound` at its corners. Returns the number of merged
/// vertices (each removed with its triangles on the side merged); the neighbours of each merged
/// vertex numbered above `vertexBound` are added to `around` when given.
QVRTQM_API int QVRTqmMergeNarrowFillVertices(QVRFyrPolygon* polygon, int triangleBound, int vertexBound,
                                             std::vector<int>* around = nullptr);

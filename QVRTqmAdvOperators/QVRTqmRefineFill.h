#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;

/// Refines the triangles numbered above `triangleBound` (the triangles a fill added) to the
/// density of the polygon around them: each vertex of the fill's border takes as its size the mean
/// length of its older sides, every inner vertex the least of a border size plus 0.3 times its way
/// to that border vertex along the fill's sides (the triangles grow gradually inwards), up to a
/// largest size set by the border's density and length; a triangle whose centroid lies farther
/// than those sizes (by a factor of sqrt 2) from each of its corners is split at its centroid;
/// after each round of splits the sides not Delaunay are flipped where that also raises the
/// smaller of the two smallest angles (a flip that would turn a triangle round, or make a side the
/// polygon already has, is left out); until no triangle splits. Before the splits and after them,
/// a new vertex with a side shorter than half the sizes at its ends is merged into the other end
/// where that raises the smallest angle of its triangles (never making a side twice, turning a
/// triangle round, or leaving a triangle of older corners that faces away from the older
/// triangles there), and the triangles so enlarged are split again. The border and the older
/// triangles are kept. Returns the change in the number of vertices; the numbers of merged
/// vertices and triangles are given to new ones first (new vertices are numbered above
/// `vertexBound`, as the fill's own), those left over are removed.
QVRTQM_API int QVRTqmRefineFill(QVRFyrPolygon* polygon, int triangleBound, int vertexBound);

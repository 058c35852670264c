#pragma once

#include <functional>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

// Geometry of the fill operator of base meshes (private to it): the patch that closes a loop of
// border points, built without touching any mesh.

/// A patch of faces closing a loop of points. Points 0..loopSize-1 are the loop's, in loop order;
/// the inner points follow. Faces are lists of 0-based point numbers running the same way as the
/// loop (the loop is the patch's counter-clockwise boundary). Every face has 3 or 4 corners, all
/// faces but at most one are quads (one triangle when the loop has an odd size), and every inner
/// point has at least three neighbours.
struct QVRKyvHolePatch {
  std::vector<QVRMathPoint> points;
  std::vector<std::vector<int>> faces;
  int loopSize = 0;
};

/// Tells whether loop points i and j (0-based) are already joined by an edge that is not a loop
/// side; the patch then draws no side between them.
using QVRKyvJoinedTest = std::function<bool(int, int)>;

/// Splits the loop recursively along short chords (cutting narrow parts first, across the loop's
/// shape) into quads, with one triangle where the loop's size is odd; each chord gets as many
/// segments as its length holds mean loop sides. Chords stay inside the loop as seen along its
/// mean normal when the loop projects onto its mean plane without crossing itself. The inner
/// points lie on their chords. False for fewer than 3 points, a repeated point or when no split can
/// be found.
bool QVRKyvBuildHolePatch(const std::vector<QVRMathPoint>& loop, const QVRKyvJoinedTest& joined,
                          QVRKyvHolePatch& patch);

/// Moves the inner points of the patch onto a fair surface through the loop (Laplacians weighted by
/// the inverse lengths of the sides in the patch's first positions). `ring[k]` holds the
/// positions of the mesh neighbours of loop point k outside the patch. With `smooth` the inner
/// points solve the discrete bi-Laplace equation with the loop and its outer ring fixed, so that
/// the patch continues the surface round the hole; without, the Laplace equation with the loop
/// fixed (the loop is a crease). False, points unchanged, when the system cannot be solved.
bool QVRKyvFairHolePatch(QVRKyvHolePatch& patch, const std::vector<std::vector<QVRMathPoint>>& ring, bool smooth);

/// Newell normal of a polygon of points (twice its vector area).
QVRMathVector QVRKyvPolygonNormal(const std::vector<QVRMathPoint>& corners);

/// Whether no face of the patch is folded: every face has an area, every quad has a diagonal that
/// cuts it into two triangles facing its way (no bow-tie), faces sharing a side face the same way, and the face on
/// loop side k (from point k to k + 1) makes with `borderNormals[k]`, the normal of the mesh face
/// across that side, an angle whose cosine exceeds `minBorderCosine`.
bool QVRKyvPatchIsUnfolded(const QVRKyvHolePatch& patch, const std::vector<QVRMathVector>& borderNormals,
                           double minBorderCosine);

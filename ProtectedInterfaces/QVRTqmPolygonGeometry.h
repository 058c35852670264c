#pragma once

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRMathPlane;
class QVRMathSetOfPoints;

// Geometric helpers on point-cloud polygons. Vertex and triangle numbers are the polygon's
// (1-based). A closed vertex loop repeats its first vertex as its last entry (k distinct vertices,
// k + 1 entries). Points are x, y, z triples; segments are six doubles, start then end. Squared
// distances are returned where said. Entries of a vertex list that are not vertices of the
// polygon are skipped by the searches. None of these functions keeps state; the polygon is only
// read, except by MergePolygonAlongBorder_.

/// Squared distance from `point` to the closed loop near its nearest vertex k (the later entry on
/// ties): mode 1 measures to the segment from the entry before k to the entry after k, any other
/// mode to the nearer of the vertex and its two loop segments. With a scale other than 1.0 the
/// nearest vertex and the segment parameters are found on coordinates divided by the scale; the
/// result is always in the caller's units. 0.0 without a polygon; for a loop of fewer than three
/// entries, the distance to its one vertex or its one segment (QVRMathInfinite when empty).
QVRTQM_API double DistancePtToBorder_(double scale, const double point[3], QVRFyrPolygon* polygon,
                                      const QVRRawCollint& loop, int mode);

/// Half the norm of (p2 - p0) x (p1 - p0).
QVRTQM_API void TriangleArea_(const double p0[3], const double p1[3], const double p2[3], double& area);

/// Barycentric weights of `point` in the triangle (t0, t1, t2): w0, w1, w2 are the areas of
/// (P, t1, t2), (P, t2, t0), (P, t0, t1) over the triangle's area, each negated when its
/// sub-triangle is oriented against the triangle, so that P = w0 t0 + w1 t1 + w2 t2 for a point of
/// the triangle's plane. `area` is the triangle's area. Returns false, with the outputs untouched
/// and " Pb dans le calcul " on the debug stream, when the area is below `minimumArea` or is not a
/// positive finite number; an area below 1e-06 is printed and the weights are still computed.
QVRTQM_API bool BarycentricCoordinates_(const double t0[3], const double t1[3], const double t2[3],
                                        const double point[3], double& w0, double& w1, double& w2, double& area,
                                        double minimumArea);

/// Componentwise minimum and maximum of the positions of loop entries 1 to size - 1 (the closing
/// repeat is not read). Nothing is written without a polygon or for an empty loop; a loop of one
/// entry writes min = +infinity and max = -infinity.
QVRTQM_API void BoundingBoxOfVertices_(QVRFyrPolygon* polygon, const QVRRawCollint& loop, double min[3],
                                       double max[3]);

/// The border loop of the polygon whose box (BoundingBoxOfVertices_) has the largest diagonal, the
/// first of equal ones, as a closed vertex loop in the order of its border scan, into the emptied
/// list. Returns 0, or 1 without factory or polygon, without border or when a loop cannot be read.
QVRTQM_API int ComputeLargestBorder_(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRRawCollint& border);

/// Mean plane of the n points xyz[0..3n-1]: through their centre, spanned by the first two axes of
/// their inertial frame when `byAxes`, else with the third axis as normal (components below 1e-06
/// set to 0 before normalising). With a scale other than 1.0 the frame is computed on coordinates
/// divided by the scale and the centre scaled back. Returns 0, or 1 when the frame cannot be had
/// (plane untouched).
QVRTQM_API int ComputeMeanPlane_(double scale, int n, const double* xyz, QVRMathPlane& plane, unsigned char byAxes);

/// Inertial frame of the n points xyz[0..3n-1]: their centre, the eigenvalues of their covariance
/// (sum of offset products over n) by decreasing absolute value (equal magnitudes keep the solver's
/// order) and the matching unit eigenvectors as axes[0..2], some negated so that the frame keeps
/// the handedness of the solver's eigenvectors. False, outputs untouched, for n < 1 or null points.
QVRTQM_API bool InertialFrame_(int n, const double* xyz, double centre[3], double moments[3], double axes[3][3]);

/// Shows the triangle's three sides in the debug display, coloured red (colour 1), green (2) or
/// yellow (other). Nothing without factory or polygon.
QVRTQM_API void ShowTriangle_(int colour, QVRGeoFactory* factory, QVRFyrPolygon* polygon, int triangle);

/// Squared distance from `point` to the nearest listed vertex (the later entry on ties), which
/// goes to `vertex`. An empty list gives QVRMathInfinite with vertex -1; without a polygon 0.0 is
/// returned and `vertex` is untouched.
QVRTQM_API double FindNearestVertex_(const double point[3], QVRFyrPolygon* polygon, const QVRRawCollint& vertices,
                                     int& vertex);
/// The nearest listed vertex (later entry on ties) and its 1-based position in the list (both -1
/// for an empty list); true when it lies within `tol`. False, outputs untouched, without a polygon.
QVRTQM_API bool FindNearestVertexWithTol_(double tol, const double point[3], QVRFyrPolygon* polygon,
                                          const QVRRawCollint& vertices, int& vertex, int& rank);
/// As FindNearestVertexWithTol_ with the resolution of the polygon's factory as tolerance. Without a
/// factory " ------------ Pas de Factory ?????????????? " is printed and false returned, outputs
/// untouched.
QVRTQM_API bool FindNearestVertexInResolution_(const double point[3], QVRFyrPolygon* polygon,
                                               const QVRRawCollint& vertices, int& vertex, int& rank);
/// Five vertex numbers of the closed loop centred on the entry k nearest to `point` (later entry on
/// ties), into the emptied list: two entries before k, k, two after, wrapping round the loop
/// without its closing repeat (a nearest first entry gives entries n-2, n-1, 1, 2, 3 of n). The
/// list stays empty without a polygon or for a loop of fewer than three entries.
QVRTQM_API void NearestBorderStencil_(const double point[3], QVRFyrPolygon* polygon, const QVRRawCollint& loop,
                                      QVRRawCollint& stencil);
/// Locates the point on the polygon and gives the vertex of the cell found (the vertex, the two
/// ends of an edge, the three corners of a triangle) nearest to it, the first of equal ones.
/// Returns 0; 1 with `vertex` -1 without a polygon or when the point cannot be located.
QVRTQM_API int NearestVertexOfLocatedCell_(QVRFyrPolygon* polygon, QVRMathPoint const& point, int& vertex);

/// Half the largest distance from the inertial centre of the listed vertices' positions (every
/// entry counts, a closing repeat twice) to those positions; 0.0 without a polygon, for an empty
/// list or when the frame cannot be had.
QVRTQM_API void BorderRadius_(QVRFyrPolygon* polygon, const QVRRawCollint& vertices, double& radius);

/// The vertex followed by its neighbours in the order of its triangle fan, into the emptied list:
/// for a border vertex from one border neighbour to the other. True when the fan closes round the
/// vertex, false at a border. False with the list empty when the fan cannot be walked consistently
/// (the neighbours found differ in number from the polygon's own ring) or the vertex has no
/// triangle; false with the list untouched without a polygon.
QVRTQM_API bool GetOneRingVertices_(QVRFyrPolygon* polygon, int vertex, QVRRawCollint& ring);

/// Number of the live triangle of largest area (the first of equal ones); 1 without a polygon or
/// without valid triangle.
QVRTQM_API int GetLargestTriangle_(QVRFyrPolygon* polygon);

/// 1 when the segments a and b pass closer than `tol` at points strictly inside both (relative
/// parameters in ]0.001, 0.999[), with the closest point of a in `out`; 0 otherwise (also for
/// parallel segments), `out` then not meaningful. With a scale other than 1.0 the segments and
/// `tol` are divided by it and `out` scaled back.
QVRTQM_API int ClosestPointsOfSegments_(double scale, double tol, const double a[6], const double b[6],
                                        QVRMathPoint& out);

/// Adds the source polygon's vertices and triangles to the target. A source vertex within the
/// resolution of the target's factory of a border vertex not yet taken (the nearest, the later
/// entry on ties) is welded to it; any other becomes a new target vertex. Triangles keep their
/// corner order unless the welded border shows that the source runs against the target: then every
/// copied triangle is reversed so that the merged polygon is consistently oriented. The numbers of
/// the new vertices and triangles are appended to the two lists. The source is not changed and
/// stays the caller's. Nothing happens when either polygon is missing.
QVRTQM_API void MergePolygonAlongBorder_(QVRFyrPolygon* target, QVRRawCollint const& border, QVRFyrPolygon* source,
                                         QVRRawCollint& newVertices, QVRRawCollint& newTriangles);

/// Moves every point of the closed point loop (last point repeating the first) by `distance` along
/// the bisector of its two loop sides, unit((u + w) / 2) with u and w the unit vectors from the
/// previous and from the next point. Where that bisector vanishes (collinear or repeated points)
/// the point moves along the perpendicular of the chord from its previous to its next point, in
/// the loop's plane, away from the side the loop turns to; a point whose chord or loop plane
/// vanishes stays. All new points come from the old ones. Nothing for a null set, a distance of
/// exactly 0.0 or fewer than 3 points.
QVRTQM_API void OffsetClosedPointSequence_(double distance, QVRMathSetOfPoints* points);
/// `passes` passes of P[i] = 0.25 P[i-1] + 0.5 P[i] + 0.25 P[i+1] in place over the closed point
/// loop, each pass ending with P[0] = P[n-1]. Nothing for a null set or fewer than 3 points.
QVRTQM_API void SmoothPointSequence_(int passes, QVRMathSetOfPoints* points);

/// Convex hull of the loop's vertices projected into the plane, mapped back onto the plane as a
/// closed point loop (first point repeated last) in a new set that replaces (and deletes) the set
/// `hull` held; the caller deletes it. Returns 0, or 1 without factory or polygon or when the hull
/// has fewer than 3 vertices (`hull` untouched).
QVRTQM_API int BorderConvexHull2D_(QVRGeoFactory* factory, QVRMathPlane const& plane, QVRFyrPolygon* polygon,
                                   const QVRRawCollint& loop, QVRMathSetOfPoints*& hull);
/// As BorderConvexHull2D_ for the points xyz[0..3n-1] carried from the source polygon to the
/// target: each point's closest triangle of the source and its barycentric weights there give the
/// weighted point of the same triangle number of the target, which is projected into the plane.
/// Returns 0, or 1 without factory, polygons or points, for n below 1, when a point cannot be
/// carried or the hull has fewer than 3 vertices (`hull` untouched).
QVRTQM_API int MappedPointsConvexHull2D_(QVRGeoFactory* factory, QVRMathPlane const& plane, QVRFyrPolygon* source,
                                         QVRFyrPolygon* target, int n, const double* xyz, QVRMathSetOfPoints*& hull);

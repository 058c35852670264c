#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;

/// Geometric predicates shared by the flow engines: list surgery on a flow set, proximity tests,
/// squared distances and intersections. None keeps state or reports errors; flow indices are
/// 0-based, triangle numbers 1-based, and a flow index outside the set's slots is an empty flow.
/// A segment is six doubles (start x, y, z, end x, y, z). The scaled forms divide coordinates by
/// the scale first (not when it is exactly 1.0) so that their absolute tolerances (1e-6, 1e-9,
/// 0.001) act relative to the model's size.
/// The functions carry default visibility so that the tests reach them; the header stays private
/// to the library.

/// True when the flow's first and last points are closer than the tolerance (strictly); false for
/// a flow without points. A flow of one point is closed for any positive tolerance.
QVRTQM_API bool IsFlowClosed(double tolerance, int flow, const QVRTqmFlowSet& set);

/// Appends source flow `src` of `srcSet` to destination flow `dst` of `dstSet`: its points after
/// the destination's, its triangles, the destination index in both per-triangle lists of each of
/// its triangles and, for the j-th occurrence of a triangle, the segment of the j-th entry of `src`
/// in that triangle. The source is not changed (callers remove it); both may be the same set. The
/// destination slot is created when missing; triangles outside the destination set are skipped.
QVRTQM_API void AppendFlowPoints(int dst, QVRTqmFlowSet& dstSet, int src, const QVRTqmFlowSet& srcSet);

/// Takes the flow out of every triangle of its list (first entry of each list and its six doubles)
/// and empties its points and triangles. The slot and every other flow keep their numbers.
QVRTQM_API void RemoveFlowFromTriangles(int flow, QVRTqmFlowSet& set);

/// Reverses the order of the flow's points (x, y, z kept together) and of its triangles; the
/// per-triangle lists keep their segments as they were.
QVRTQM_API void ReverseFlow(int flow, QVRTqmFlowSet& set);

/// False as soon as, in a triangle of flow a where both a and b have a segment (first entry of
/// each), the ends of a's segment lie at least the tolerance away from b's segment; true
/// otherwise, also when the flows share no triangle.
QVRTQM_API bool TestFlowProximity(double tolerance, int a, int b, const QVRTqmFlowSet& set);

/// Smaller squared distance from an end of segment p to segment s (each end projected on s and
/// clamped), capped at 1e20; 1e20 when s has zero length. Not symmetric.
QVRTQM_API double SegmentEndsSquareDistance(const double p[6], const double s[6]);

/// Squared distance from x to segment a-b in model units, computed on coordinates divided by the
/// scale; a degenerate segment gives the squared distance to a.
QVRTQM_API double PointSegmentSquareDistance(double scale, const QVRMathPoint& x, const QVRMathPoint& a,
                                             const QVRMathPoint& b);

/// True when an end of p-q lies within the tolerance (inclusive) of a segment of either list
/// (six doubles per segment, as many whole segments as a list holds).
QVRTQM_API bool TestPointAgainstFlow(const QVRMathPoint& p, const QVRMathPoint& q, const QVRRawColldouble& list1,
                                     const QVRRawColldouble& list2, double tolerance);

/// Edge p + t (q - p) against the line r + s d, solved in the first of the XY, XZ, YZ planes whose
/// determinant reaches 1e-6, with the left-out coordinate as a residual check (1e-6). False when
/// parallel, skew, or t outside [-tolerance, 1 + tolerance]; otherwise t is clamped to [0, 1] and
/// x = p (1 - t) + q t. With `excludeOrigin`, a crossing closer than 1e-9 to r is refused. The
/// side of r on which x lies is not tested.
QVRTQM_API bool IntersectLineWithTriangleUnscaled(double tolerance, const QVRMathPoint& p, const QVRMathPoint& q,
                                                  const QVRMathPoint& r, const QVRMathVector& d, double& t,
                                                  QVRMathPoint& x, bool excludeOrigin);
/// Scaled form of IntersectLineWithTriangleUnscaled: p, q and r are divided by the scale (d is
/// not) and x is brought back to model units.
QVRTQM_API bool IntersectLineWithTriangle(double scale, double tolerance, const QVRMathPoint& p, const QVRMathPoint& q,
                                          const QVRMathPoint& r, const QVRMathVector& d, double& t, QVRMathPoint& x,
                                          bool excludeOrigin);

/// 1 when the segments a + s da and b + t db meet with s and t in [-1e-6, 1.000001] (values within
/// 1e-6 of 0 become exactly 0), else 0 with s and t at 0 when no plane solves the system.
QVRTQM_API int IntersectSegmentsUnscaled(const QVRMathPoint& a, const QVRMathVector& da, const QVRMathPoint& b,
                                         const QVRMathVector& db, double& s, double& t);
/// Scaled form: a and b divided by the scale, da and db multiplied by 1 / scale.
QVRTQM_API int IntersectSegments(double scale, const QVRMathPoint& a, const QVRMathVector& da, const QVRMathPoint& b,
                                 const QVRMathVector& db, double& s, double& t);

/// 1 when segments sa and sb pass closer than the tolerance to each other, x being the closest
/// point on sa (model units); 0 for parallel segments (a line on the debug stream), for closest
/// points beyond the segments' ends, or when farther apart.
QVRTQM_API int IntersectFlowSegments(double scale, const double sa[6], const double sb[6], double tolerance,
                                     QVRMathPoint& x);

/// `onConstraint`: one non-null constraint of the list holds both vertices; `inList`: the vertex
/// list holds both. A vertex number below 1 counts as present everywhere. Both flags cleared first.
QVRTQM_API void LocateVerticesOnConstraints(const QVRListPtrQVRTqmP2QConstraint* constraints,
                                            const QVRRawCollint& vertices, int a, int b,
                                            unsigned char& onConstraint, unsigned char& inList);

/// Sets not closed every non-null constraint of the list with fewer than three vertices, or whose
/// first and last vertices share no edge of the polygon. Nothing without polygon or list.
QVRTQM_API void OpenUnclosableConstraints(QVRFyrPolygon* polygon, QVRListPtrQVRTqmP2QConstraint* constraints);

/// Orders the n items (items[1..n]) by their keys (keys[0..n-1]): `outKeys` gets the keys
/// ascending, `outItems` the items by ascending (order >= 1) or descending (order < 1) key, items
/// of equal keys in input order either way. Outputs emptied first; nothing more for an empty
/// list, n <= 0, a null key array or n above the item count. NaN keys sort last.
QVRTQM_API void SortItemsByKey(int order, const QVRRawCollint& items, int n, const double* keys,
                               QVRRawCollint& outItems, QVRRawColldouble& outKeys);

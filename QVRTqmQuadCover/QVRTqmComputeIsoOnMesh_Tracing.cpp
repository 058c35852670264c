/*
 * Traces evenly spaced iso values across the triangles and joins the resulting segments into
 * numbered internal edges. Visualize first fills the per-triangle lists with loose segments tagged
 * by iso number, then ChainIso links those of one number into lines, and MakeInternalEdges turns
 * each line into an edge. The same per-triangle lists serve twice: they hold iso numbers until the
 * chaining is done and edge numbers afterwards, so the order of these steps cannot change.
 * Triangle numbers start at 1 during tracing and at 0 in the stored lists.
 */
#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRTqmIsoPointList.h"
#include "QVRTqmQuadCoverPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

using QVRTqmIsoPointList::AppendPoint;
using QVRTqmIsoPointList::PointAt;

int QVRTqmComputeIsoOnMesh::Visualize() {
  // Values evenly spaced and centred in the range; 0.0 itself is never traced.
  const int n = _NbIso;
  QVRRawColldouble below, above;
  for (int k = 0; k < n; ++k) {
    // The margin left over is shared between both ends: a range of 0 to 10 with four values and a
    // step of 2 gives 2, 4, 6 and 8.
    const double v = _MinValue + ((_MaxValue - _MinValue) - (n - 1) * _Step) / 2.0 + k * _Step;
    // A value equal to the reference goes into neither list. With a reference of 6 in that
    // example, 2 and 4 become numbers 1 and 2, 8 becomes 3, and number 4 stays empty.
    if (v < _ReferenceValue) below.Append(v);
    if (v > _ReferenceValue) above.Append(v);
  }
  std::sort(below.Vector().begin(), below.Vector().end());
  std::sort(above.Vector().begin(), above.Vector().end());
  _TriangleSegments.assign(_NbTriangles, QVRRawColldouble());
  _TriangleNumbers.assign(_NbTriangles, QVRRawCollint());
  _TriangleSegmentSides.assign(_NbTriangles, QVRRawCollint());
  _IsoPoints.assign(n, QVRRawColldouble());
  _IsoTriangles.assign(n, QVRRawCollint());
  _IsoRanges.assign(n, QVRRawCollint());
  // Tracing fails only without values or coordinates, which InitData has checked.
  _FirstIsoNumber = 0;
  (void)ComputeIsoValues(below);
  // The second list continues the numbering of the first, so this offset must be set before its
  // tracing starts.
  _FirstIsoNumber = below.Size();
  (void)ComputeIsoValues(above);
  for (int k = 1; k <= n; ++k) ChainIso(k);
  MakeInternalEdges();
  return kIsoDone;
}

int QVRTqmComputeIsoOnMesh::ComputeIsoValues(const QVRRawColldouble& list) {
  // Leaving early also protects the minimum and maximum below, which need at least one element.
  if (list.IsEmpty()) return kIsoDone;
  _IsoValues = list;
  _MinIsoValue = *std::min_element(list.Vector().begin(), list.Vector().end());
  _MaxIsoValue = *std::max_element(list.Vector().begin(), list.Vector().end());
  return TraceTriangle(_Coordinates.data(), static_cast<int>(_Coordinates.size()), _Triangles.data(), _NbTriangles,
                       _Values);
}

// Cuts each enabled triangle with the current iso values and appends, per crossing, six
// coordinates, four side vertices and one iso number to its lists. ChainIso relies on these
// staying aligned.
int QVRTqmComputeIsoOnMesh::TraceTriangle(const double* coordinates, int nbCoordinates, const int* triangles,
                                          int nbTriangles, const double* values) {
  if (!triangles || nbTriangles < 1) return kIsoDone;
  if (!values || !coordinates) return kIsoFailed;
  const std::unordered_set<int> disabled(_DisabledTriangles.Vector().begin(), _DisabledTriangles.Vector().end());
  const int largest = static_cast<int>(_VertexIndex.size()) - 1;
  for (int t = 1; t <= nbTriangles; ++t) {
    if (disabled.count(t)) continue;
    const int* v = triangles + 3 * (t - 1);
    int index[3];
    bool live = true;
    for (int i = 0; i < 3; ++i) {
      // Mesh vertex numbers are mapped to positions in the coordinate and value arrays. A triangle
      // with an unmapped vertex is skipped as a whole.
      index[i] = v[i] >= 1 && v[i] <= largest ? _VertexIndex[v[i]] : -1;
      live = live && index[i] >= 0 && 3 * index[i] + 2 < nbCoordinates;
    }
    if (!live) continue;
    const double a[3] = {values[index[0]], values[index[1]], values[index[2]]};
    // Triangles entirely below or above the current list cannot be crossed, which spares the loop
    // over the values.
    if (std::max({a[0], a[1], a[2]}) < _MinIsoValue || std::min({a[0], a[1], a[2]}) > _MaxIsoValue) continue;
    for (int j = 1; j <= _IsoValues.Size(); ++j) {
      const double d[3] = {a[0] - _IsoValues[j], a[1] - _IsoValues[j], a[2] - _IsoValues[j]};
      // A value that meets a corner exactly draws nothing in this triangle, so the signs below are
      // strict.
      if (d[0] == 0.0 || d[1] == 0.0 || d[2] == 0.0) continue;
      const int positives = (d[0] > 0.0) + (d[1] > 0.0) + (d[2] > 0.0);
      if (positives == 0 || positives == 3) continue;
      // L is alone in its sign, O1 and O2 the two others in corner order.
      int lone = 0;
      // With one positive corner that corner is alone; with two, the negative one is. The iso line
      // crosses the two sides that meet at the lone corner.
      for (int i = 0; i < 3; ++i)
        if ((d[i] > 0.0) == (positives == 1)) lone = i;
      const int o1 = lone == 0 ? 1 : 0, o2 = lone == 2 ? 1 : 2;
      const double* xl = coordinates + 3 * index[lone];
      QVRRawColldouble& segments = _TriangleSegments[t - 1];
      for (int o : {o1, o2}) {
        // The two differences have opposite signs, so the divisor is not zero and s lies between 0
        // and 1. For a lone value of 1, another of 5 and an iso value of 2, s is 1 / 4.
        const double s = -d[lone] / (d[o] - d[lone]);
        const double* xo = coordinates + 3 * index[o];
        for (int c = 0; c < 3; ++c) segments.Append((1.0 - s) * xl[c] + s * xo[c]);
        // Ordering the vertex pair gives the side the same name in both triangles that share it.
        _TriangleSegmentSides[t - 1].Append(std::min(v[lone], v[o]));
        _TriangleSegmentSides[t - 1].Append(std::max(v[lone], v[o]));
      }
      _TriangleNumbers[t - 1].Append(_FirstIsoNumber + j);
    }
  }
  return kIsoDone;
}

void QVRTqmComputeIsoOnMesh::ChainIso(int iso) {
  // Segments of the iso number, triangles in order; end e of segment s is point 2s + e and lies on
  // the side sides[2s + e] of the mesh.
  QVRRawColldouble segments;
  QVRRawCollint triangles;
  std::vector<std::int64_t> sides;
  for (int t = 0; t < _NbTriangles; ++t)
    for (int s = 1; s <= _TriangleNumbers[t].Size(); ++s) {
      if (_TriangleNumbers[t][s] != iso) continue;
      for (int c = 0; c < 6; ++c) segments.Append(_TriangleSegments[t][6 * (s - 1) + c + 1]);
      triangles.Append(t);
      const int* pair = _TriangleSegmentSides[t].Data() + 4 * (s - 1);
      // Both vertex numbers are packed into one 64-bit key, the smaller in the upper half, so a
      // side can be looked up as a single number.
      for (int e = 0; e < 2; ++e)
        sides.push_back((static_cast<std::int64_t>(pair[2 * e]) << 32) | static_cast<std::uint32_t>(pair[2 * e + 1]));
    }
  const int nbSegments = triangles.Size();
  // A value crosses a side once: the ends on one side are those of the two segments that meet
  // there. Chaining by side needs no distance, so no segment is lost to the resolution.
  std::unordered_map<std::int64_t, std::vector<int>> endsOnSide;
  for (int i = 0; i < 2 * nbSegments; ++i) endsOnSide[sides[i]].push_back(i);
  // Gives the other end on the same side, or -1 when the side does not hold exactly two ends, as
  // at the mesh border.
  const auto partner = [&](int end) {
    const std::vector<int>& on = endsOnSide[sides[end]];
    return on.size() == 2 ? (on[0] == end ? on[1] : on[0]) : -1;
  };
  std::vector<char> used(nbSegments, 0);
  QVRRawColldouble& stored = _IsoPoints[iso - 1];
  QVRRawCollint& storedTriangles = _IsoTriangles[iso - 1];
  QVRRawCollint& ranges = _IsoRanges[iso - 1];
  for (int i = 0; i < 2 * nbSegments; ++i) {
    // A line starts at an end no other segment continues; a closed line has none.
    if (used[i / 2] || endsOnSide[sides[i]].size() != 1) continue;
    ranges.Append(stored.Size() / 3 + 1);
    for (int end = i; end >= 0 && !used[end / 2];) {
      // Ends 2s and 2s + 1 differ in their last bit, so flipping it leads to the other end: 6
      // gives 7, both of segment 3.
      const int s = end / 2, far = end ^ 1;
      used[s] = 1;
      AppendPoint(stored, PointAt(segments, end));
      AppendPoint(stored, PointAt(segments, far));
      storedTriangles.Append(triangles[s + 1]);
      end = partner(far);
    }
    // Each line adds its first and last point, counted from 1. Three segments store six points and
    // the range 1 to 6; the next line starts at 7.
    ranges.Append(stored.Size() / 3);
  }
  // The counts differ when segments could not be reached from an open end, as is the case for a
  // closed line.
  if (stored.Size() / 3 != 2 * nbSegments || storedTriangles.Size() != nbSegments)
    QVRTqmQuadCoverAlwaysOut() << "   ----   Pts : " << 2 * nbSegments << "        NbFoundedPts = " << stored.Size() / 3
                               << "          CurrentIsoTriangles.Size " << nbSegments
                               << "        NbFoundedTr = " << storedTriangles.Size() << "\n";
}

void QVRTqmComputeIsoOnMesh::MakeInternalEdges() {
  // The iso numbers and loose segments have been used up by ChainIso; the lists are emptied to
  // receive edge numbers instead.
  for (int t = 0; t < _NbTriangles; ++t) {
    _TriangleSegments[t].RemoveAll();
    _TriangleNumbers[t].RemoveAll();
    _TriangleSegmentSides[t].RemoveAll();
  }
  int total = 0;
  for (const QVRRawCollint& ranges : _IsoRanges) total += ranges.Size() / 2;
  _InternalTotalNbEdges = total;
  _InternalEdgePoints.assign(total, QVRRawColldouble());
  _InternalEdgeTriangles.assign(total, QVRRawCollint());
  int e = 0;
  for (int k = 1; k <= _NbIso; ++k) {
    const QVRRawColldouble& points = _IsoPoints[k - 1];
    const QVRRawCollint& isoTriangles = _IsoTriangles[k - 1];
    const QVRRawCollint& ranges = _IsoRanges[k - 1];
    // The triangles of an iso value were stored line after line, so this counter runs on across
    // the ranges rather than restarting for each.
    int nextTriangle = 1, sumPoints = 0, sumTriangles = 0;
    for (int r = 1; r + 1 <= ranges.Size(); r += 2, ++e) {
      const int first = ranges[r], last = ranges[r + 1], m = (last - first + 1) / 2;
      QVRRawColldouble& edgePoints = _InternalEdgePoints[e];
      QVRRawCollint& edgeTriangles = _InternalEdgeTriangles[e];
      // A range of 7 to 12 copies the doubles 18 to 35, which are three segments and take the next
      // three triangles.
      for (int d = 3 * (first - 1); d < 3 * last; ++d) edgePoints.Append(points.Data()[d]);
      for (int s = 0; s < m && nextTriangle <= isoTriangles.Size(); ++s, ++nextTriangle) {
        const int t = isoTriangles[nextTriangle];
        edgeTriangles.Append(t);
        _TriangleNumbers[t].Append(e + 1);
        for (int c = 0; c < 6; ++c) _TriangleSegments[t].Append(edgePoints.Data()[6 * s + c]);
      }
      sumPoints += edgePoints.Size();
      sumTriangles += edgeTriangles.Size();
    }
    // The lines of one iso value must use up its points and triangles exactly; a difference is
    // reported but does not stop the build.
    if (sumPoints != points.Size() || sumTriangles != isoTriangles.Size())
      QVRTqmQuadCoverAlwaysOut() << "  ATTENTION ERROR : iNumIso = " << k << "   SomPts/oSupportPts.Size() = " << sumPoints
                                 << "        oSupportPts.Size()=" << points.Size() << "          SomTrs/oSupportTr = "
                                 << sumTriangles << "         oSupportTr.Size()  " << isoTriangles.Size() << "\n";
  }
  QVRTqmQuadCoverAlwaysOut() << "   _InternalTotalNbEdges = " << _InternalTotalNbEdges << "          Cp = " << e << "\n";
}

/*
 * Projects polylines onto the mesh as chains of segments, and keeps the stored internal edges and
 * the lists held per triangle in step with them. StepFlow, WalkFlow and CleanFlow form one
 * pipeline, run in that order by ProjectFlow for a caller's own lists and by UpdateInternalEdge
 * for one stored edge. UpdateInternalEdge leaves the per-triangle lists alone, so UpdateResult has
 * to run afterwards to rebuild them, and it may also split edges and renumber them. Edge numbers
 * start at 1, stored triangle numbers at 0, and a projection result of 0 means none was found.
 */
#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRTqmIsoPointList.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRMathVector.h"
#include "QVRPolyPointMeshDistance.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

using QVRTqmIsoPointList::AppendPoint;
using QVRTqmIsoPointList::PointAt;

namespace {

QVRMathPoint Middle(const QVRMathPoint& a, const QVRMathPoint& b) {
  return QVRMathPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2);
}

/// Whether at least two of the three weights are below 0.01 in absolute value: the point is at a
/// corner for the cleaning.
bool AtACorner(const double w[3]) {
  return (std::fabs(w[0]) < 0.01) + (std::fabs(w[1]) < 0.01) + (std::fabs(w[2]) < 0.01) >= 2;
}

}  // namespace

// Stores the projections so that points 2s and 2s + 1 are the ends of segment s, which is why
// inner points go in twice. Three points in one triangle give p0, p1, p1, p2. The triangle list
// takes one number per projected point, not one per stored copy.
void QVRTqmComputeIsoOnMesh::StepFlow(QVRRawColldouble& flow, bool intermediate, QVRRawColldouble& stepped,
                                      QVRRawCollint& triangles) {
  const int n = flow.Size() / 3;
  bool previous = false;
  QVRMathPoint q;
  for (int i = 0; i < n; ++i) {
    QVRMathPoint input = PointAt(flow, i), p;
    const int t = ProjectPtOnMesh(input, p);
    if (t == 0) continue;
    if (previous && intermediate) {
      // A long step may jump over triangles, so nine points at tenths of the way are tried. Those
      // landing in the end point's triangle, or too close to the last stored point, bring no new
      // triangle change worth keeping.
      for (int j = 1; j <= 9; ++j) {
        QVRMathPoint between = q + (p - q) * (j / 10.0), foot;
        const int u = ProjectPtOnMesh(between, foot);
        if (u == 0 || u == t) continue;
        if (stepped.Size() >= 3 && foot.SquareDistanceTo(PointAt(stepped, stepped.Size() / 3 - 1)) < _SquareTol) continue;
        AppendPoint(stepped, foot);
        AppendPoint(stepped, foot);
        triangles.Append(u - 1);
      }
    }
    AppendPoint(stepped, p);
    if (i != 0 && i != n - 1) AppendPoint(stepped, p);
    triangles.Append(t - 1);
    q = p;
    previous = true;
  }
}

// Replaces each segment whose ends lie in different triangles by pieces that end where the line
// crosses mesh edges. A segment within one triangle is copied as it is, and one with an end that
// has no projection is left out.
void QVRTqmComputeIsoOnMesh::WalkFlow(const QVRRawColldouble& stepped, QVRRawColldouble& walked) {
  for (int s = 0; s < stepped.Size() / 6; ++s) {
    QVRMathPoint a = PointAt(stepped, 2 * s), b = PointAt(stepped, 2 * s + 1), pa, pb;
    const int ta = ProjectPtOnMesh(a, pa), tb = ProjectPtOnMesh(b, pb);
    if (ta == 0 || tb == 0) continue;
    if (ta == tb) {
      AppendPoint(walked, a);
      AppendPoint(walked, b);
      continue;
    }
    // Remembers the triangles entered, so that the walk cannot circle around a vertex for ever.
    std::unordered_set<int> visited;
    QVRMathPoint x = pa;
    int t = ta;
    for (;;) {
      QVRMathVector normal;
      _Polygon->GetTriangleNormal(t, normal);
      // The target is flattened into the plane of the current triangle, because the edge
      // intersection below needs a direction lying in that plane. It is recomputed in each
      // triangle as the normal changes.
      const QVRMathPoint y = QVRMathPlane(x, normal).Project(pb);
      QVRMathVector direction = y - x;
      direction.Normalize();
      int corners[3] = {0, 0, 0};
      _Polygon->GetTriangle(t, corners);
      double bestDistance = QVRMathInfinite, bestAngle = 180.0;
      int next = 0;
      QVRMathPoint crossing;
      for (int k = 0; k < 3; ++k) {
        const int c1 = corners[k], c2 = corners[(k + 1) % 3];
        QVRMathPoint walk[2] = {x, y}, edge[2], found;
        _Polygon->GetVertexCoordinates(c1, edge[0]);
        _Polygon->GetVertexCoordinates(c2, edge[1]);
        if (Intersect_Segments(1.0, walk, edge, _Tol, found) != 1) continue;
        // Distance is measured to the real target pb, not to its flattened image y, so crossings
        // are ranked by how close they bring the walk to its end.
        const double distance = found.SquareDistanceTo(pb);
        if (!(distance < bestDistance)) continue;
        bestDistance = distance;
        double angle = (found - x).GetAngleTo(direction) * 180.0 / QVRPI;
        // Tiny angles are made equal to zero so that rounding does not decide between two
        // crossings that both lie straight ahead.
        if (angle < 0.01) angle = 0.0;
        if (angle > bestAngle) continue;
        int t1 = 0, t2 = 0;
        _Polygon->GetTrianglesAroundEdge(c1, c2, t1, t2);
        // The edge has at most two triangles here, and the one that is not t lies across. A 0
        // marks a border edge, where the walk cannot go on.
        const int across = t1 == t ? t2 : t1;
        if (across == 0 || visited.count(across)) continue;
        next = across;
        crossing = found;
        bestAngle = angle;
      }
      // Without a way forward the walk stops short of pb, and the pieces already appended remain.
      if (next == 0 || next == ta) break;
      visited.insert(next);
      if (next == tb) {
        // On entering the target triangle, a crossing that coincides with x would make a piece of
        // no length, so the line goes straight from x to pb. Otherwise the piece up to the
        // crossing is stored first and the last one starts there.
        if (crossing.SquareDistanceTo(x) <= _SquareTol) {
          crossing = pb;
        } else {
          AppendPoint(walked, x);
          AppendPoint(walked, crossing);
          x = crossing;
          crossing = pb;
        }
      }
      AppendPoint(walked, x);
      AppendPoint(walked, crossing);
      x = crossing;
      t = next;
      if (next == tb) break;
    }
  }
}

// Reduces the walked pieces to a single line of points on mesh edges and corners, then writes it
// back as pairs. Points well inside a triangle vanish, including flow ends that lie there, so the
// result can be shorter than the input. A line left with fewer than two points writes nothing.
void QVRTqmComputeIsoOnMesh::CleanFlow(const QVRRawColldouble& walked, QVRRawColldouble& points) {
  QVRRawColldouble cleaned;
  for (int i = 0; i < walked.Size() / 3; ++i) {
    int triangle = 0, position = 7;
    double w[3];
    QVRMathPoint projection;
    if (!Query(PointAt(walked, i), triangle, position, w, projection)) continue;
    QVRMathPoint kept = projection;
    if (position < 1 || position > 3) {
      if (!AtACorner(w)) continue;
      if (position >= 0 && position <= 6 && _PolyMesh) {
        // The triangle's corner nearest to the point (at a corner: that corner).
        QVRMathPoint c[3];
        _PolyMesh->GetTrianglePositions(triangle, c[0], c[1], c[2]);
        // Positions 4 to 6 name the corner directly. Position 0 starts from corner 0 and is
        // settled by distance.
        int nearest = position >= 4 ? position - 4 : 0;
        if (position == 0)
          for (int k = 1; k < 3; ++k)
            if (c[k].SquareDistanceTo(projection) < c[nearest].SquareDistanceTo(projection)) nearest = k;
        kept = c[nearest];
      }
    }
    // The end of one piece is the start of the next, so without this test the chain would contain
    // segments of no length.
    if (cleaned.Size() >= 3 && kept.SquareDistanceTo(PointAt(cleaned, cleaned.Size() / 3 - 1)) < _SquareTol) continue;
    AppendPoint(cleaned, kept);
  }
  for (int i = 0; i + 1 < cleaned.Size() / 3; ++i) {
    AppendPoint(points, PointAt(cleaned, i));
    AppendPoint(points, PointAt(cleaned, i + 1));
  }
}

void QVRTqmComputeIsoOnMesh::ProjectFlow(QVRRawColldouble& flow, QVRRawCollint& triangles, QVRRawColldouble& points) {
  // Returning here leaves the caller's lists as they were, whereas a flow of fewer than two points
  // empties them.
  if (!_PointMeshDistance || !_PolyMesh || !_Polygon) return;
  triangles.RemoveAll();
  points.RemoveAll();
  if (flow.Size() < 6) return;
  QVRRawColldouble stepped, walked;
  QVRRawCollint steppedTriangles;
  StepFlow(flow, true, stepped, steppedTriangles);
  if (stepped.Size() >= 6) WalkFlow(stepped, walked);
  CleanFlow(walked, points);
  // One triangle per segment, both triangles of a segment lying on a mesh edge.
  for (int s = 0; s < points.Size() / 6; ++s) {
    int triangle = 0, position = 7;
    double w[3];
    QVRMathPoint projection;
    // A segment's ends usually touch several triangles, so its middle is projected to find the one
    // it runs through.
    if (!Query(Middle(PointAt(points, 2 * s), PointAt(points, 2 * s + 1)), triangle, position, w, projection)) continue;
    if (position >= 1 && position <= 3) {
      int v[3] = {0, 0, 0}, t1 = 0, t2 = 0;
      _PolyMesh->GetTriangle(triangle, v);
      // Corner pairs for positions 1, 2 and 3; position 3 is the side 0-2, not 2-0.
      static const int kEdges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
      _PolyMesh->GetTrianglesAroundEdge(v[kEdges[position - 1][0]], v[kEdges[position - 1][1]], t1, t2);
      if (t1 != 0) triangles.Append(t1 - 1);
      if (t2 != 0) triangles.Append(t2 - 1);
    } else {
      triangles.Append(triangle - 1);
    }
  }
}

void QVRTqmComputeIsoOnMesh::UpdateInternalEdge(int e, QVRRawColldouble& points, unsigned char walk) {
  if (!_PolyMesh || !_PointMeshDistance || e < 1 || e > static_cast<int>(_InternalEdgePoints.size())) return;
  QVRRawColldouble& edgePoints = _InternalEdgePoints[e - 1];
  QVRRawCollint& edgeTriangles = _InternalEdgeTriangles[e - 1];
  edgePoints.RemoveAll();
  edgeTriangles.RemoveAll();
  QVRRawColldouble stepped;
  StepFlow(points, walk != 0, stepped, edgeTriangles);
  // Without walking, the projected points are the edge as they stand, and the triangle numbers
  // from StepFlow stay with them.
  if (!walk || stepped.Size() < 6 || !_Polygon) {
    edgePoints = stepped;
    return;
  }
  QVRRawColldouble walked;
  WalkFlow(stepped, walked);
  CleanFlow(walked, edgePoints);
  // StepFlow's numbers belong to the stepped points, which the cleaned segments no longer match,
  // so the list is rebuilt from the segment middles.
  edgeTriangles.RemoveAll();
  for (int s = 0; s < edgePoints.Size() / 6; ++s) {
    QVRMathPoint middle = Middle(PointAt(edgePoints, 2 * s), PointAt(edgePoints, 2 * s + 1)), foot;
    if (const int t = ProjectPtOnMesh(middle, foot)) edgeTriangles.Append(t - 1);
  }
}

// Refills the per-triangle lists from the internal edges. A listed edge that meets the border at
// two or more inner points is cut at those points, which changes the count and the numbers of the
// edges; numbers held by a caller from before are then stale.
void QVRTqmComputeIsoOnMesh::UpdateResult(QVRRawCollint& edges) {
  if (!_PolyMesh || !_PointMeshDistance) return;
  for (size_t t = 0; t < _TriangleSegments.size(); ++t) {
    _TriangleSegments[t].RemoveAll();
    _TriangleNumbers[t].RemoveAll();
  }
  // Takes a triangle number and a segment index that start at 0, but an edge number that starts at
  // 1. The bracket operator of the raw collections counts from 1, while Data() and PointAt count
  // from 0.
  const auto addToTriangle = [this](int t, int number, const QVRRawColldouble& points, int segment) {
    if (t < 0 || t >= static_cast<int>(_TriangleSegments.size())) return;
    _TriangleNumbers[t].Append(number);
    for (int c = 0; c < 6; ++c) _TriangleSegments[t].Append(points.Data()[6 * segment + c]);
  };
  std::unordered_set<int> borderVertices;
  for (const QVRRawCollint& vertices : _BorderEdgeVertices) borderVertices.insert(vertices.Vector().begin(), vertices.Vector().end());

  // Split points: inner points of a listed edge on a real border edge of the border edges, or at
  // one of their vertices (1-based indices of their first coordinate).
  std::unordered_map<int, QVRRawCollint> splits;
  bool any = false;
  for (int p = 1; p <= edges.Size(); ++p) {
    const int e = edges[p];
    if (e < 1 || e > _InternalTotalNbEdges) continue;
    QVRRawCollint& split = splits[e];
    // Emptying the list first keeps an edge that is listed twice from getting its split points
    // twice.
    split.RemoveAll();
    const QVRRawColldouble& points = _InternalEdgePoints[e - 1];
    // Index 7 is the first coordinate of the second segment's start, and steps of 6 visit the
    // start of each later segment. The edge's two ends are thus left out.
    for (int index = 7; index + 2 <= points.Size(); index += 6) {
      QVRPolyPointMeshDistanceRecord record;
      const QVRMathPoint point = PointAt(points, (index - 1) / 3);
      if (_PointMeshDistance->Run(point, *_Accelerator, record) < 0 || record.triangle == 0) continue;
      int v[3] = {0, 0, 0};
      _PolyMesh->GetTriangle(record.triangle, v);
      bool touches = false;
      if (record.position >= 1 && record.position <= 3) {
        static const int kEdges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        const int a = v[kEdges[record.position - 1][0]], b = v[kEdges[record.position - 1][1]];
        int t1 = 0, t2 = 0;
        _PolyMesh->GetTrianglesAroundEdge(a, b, t1, t2);
        // A side of the mesh border has a triangle on one side only. Its two vertices must also
        // belong to the border edges, so other mesh borders do not split.
        touches = (t1 == 0 || t2 == 0) && borderVertices.count(a) && borderVertices.count(b);
      } else if (record.position >= 4 && record.position <= 6) {
        touches = borderVertices.count(v[record.position - 4]) != 0;
      }
      if (!touches) continue;
      split.Append(index);
      any = true;
    }
  }
  if (!any) {
    for (int e = 1; e <= _InternalTotalNbEdges; ++e)
      for (int s = 1; s <= _InternalEdgeTriangles[e - 1].Size(); ++s)
        addToTriangle(_InternalEdgeTriangles[e - 1][s], e, _InternalEdgePoints[e - 1], s - 1);
    return;
  }
  Segments newPoints;
  Numbers newTriangles;
  for (int e = 1; e <= _InternalTotalNbEdges; ++e) {
    const QVRRawColldouble& points = _InternalEdgePoints[e - 1];
    const QVRRawCollint& triangles = _InternalEdgeTriangles[e - 1];
    const auto found = splits.find(e);
    // One contact does not cut an edge; it is carried over whole, but may get a new number because
    // earlier edges were split.
    if (found == splits.end() || found->second.Size() < 2) {
      newPoints.emplace_back();
      newTriangles.emplace_back();
      const int number = static_cast<int>(newPoints.size());
      for (int s = 1; s <= triangles.Size(); ++s) {
        newTriangles.back().Append(triangles[s]);
        for (int c = 0; c < 6; ++c) newPoints.back().Append(points.Data()[6 * (s - 1) + c]);
        addToTriangle(triangles[s], number, points, s - 1);
      }
      continue;
    }
    // With 24 doubles and splits at 7 and 19 the bounds are 1, 7, 19, 24, giving pieces of one,
    // two and one segments.
    QVRRawCollint bounds;
    bounds.Append(1);
    bounds.Append(found->second);
    bounds.Append(points.Size());
    for (int k = 1; k < bounds.Size(); ++k) {
      newPoints.emplace_back();
      newTriangles.emplace_back();
      const int number = static_cast<int>(newPoints.size());
      for (int start = bounds[k]; start < bounds[k + 1] && start + 5 <= points.Size(); start += 6) {
        const int segment = (start - 1) / 6;
        for (int c = 0; c < 6; ++c) newPoints.back().Append(points.Data()[start - 1 + c]);
        QVRMathPoint middle = Middle(PointAt(points, 2 * segment), PointAt(points, 2 * segment + 1)), foot;
        const int t = ProjectPtOnMesh(middle, foot);
        if (t == 0) continue;
        newTriangles.back().Append(t - 1);
        addToTriangle(t - 1, number, points, segment);
      }
    }
  }
  // The swap has to wait until here, since the loop above still reads the old edges through
  // references.
  _InternalEdgePoints.swap(newPoints);
  _InternalEdgeTriangles.swap(newTriangles);
  _InternalTotalNbEdges = static_cast<int>(_InternalEdgePoints.size());
}

// This build has no debug display: the debug curves are not drawn.
void QVRTqmComputeIsoOnMesh::DebugBorderEdge(QVRRawCollint&) {}

void QVRTqmComputeIsoOnMesh::DebugInternalEdge(QVRRawColldouble&, int) {}

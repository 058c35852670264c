/*
 * Turns the border loops of the mesh into border edges stored in pairs, one for each side of a
 * cut. RunBorderSegments keeps a fixed order because each step reads what earlier ones left: loops
 * and their edges sorted along x, vertices on real borders, singular vertices, the segments
 * between those, and last the border edge tables. FindTwin finds the coincident edge across the
 * seam and works only once ReadBorderLoops has filled the edge tables. Loops and segments are
 * lists read from index 1.
 */
#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRTqmIsoPointGrid.h"
#include "QVRTqmIsoPointList.h"
#include "QVRTqmQuadCoverPrint.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>
#include <unordered_set>

/// State of the split of the loops into segments.
struct QVRTqmComputeIsoOnMesh::LoopSplit {
  std::unordered_set<int> onRealBorder;  // vertices of real border edges
  // Vertices already placed in a segment. A singular vertex that closes one is not entered, so it
  // can still open the next.
  std::unordered_set<int> visited;
  std::vector<QVRRawCollint> segments;
  int capacity = 0;
};

using QVRTqmIsoPointList::AppendPoint;

// Returns whichever neighbour exists, as a border edge may have its triangle in t1 or t2; 0 means
// none.
int QVRTqmComputeIsoOnMesh::TriangleAlong(int a, int b) const {
  int t1 = 0, t2 = 0;
  if (!_PolyMesh || !_PolyMesh->GetTrianglesAroundEdge(a, b, t1, t2)) return 0;
  return t1 != 0 ? t1 : t2;
}

// Looks for another loop edge with the same midpoint, within the edge length times _Tol, and
// orders its ends so that twinFirst is the one nearer to u. Both ends are 0 when none is found.
bool QVRTqmComputeIsoOnMesh::FindTwin(int u, int v, int& twinFirst, int& twinSecond) const {
  twinFirst = twinSecond = 0;
  QVRMathPoint pu, pv;
  if (!_PolyMesh || !_PolyMesh->GetVertexPosition(u, pu) || !_PolyMesh->GetVertexPosition(v, pv)) return false;
  const QVRMathPoint middle((pu.x() + pv.x()) / 2, (pu.y() + pv.y()) / 2, (pu.z() + pv.z()) / 2);
  const double threshold = pu.DistanceTo(pv) * _Tol, square = threshold * threshold;
  // The first edge in loop order whose midpoint lies within the threshold, the edge itself aside.
  const auto low = std::lower_bound(_LoopEdgesAlongX.begin(), _LoopEdgesAlongX.end(), middle.x() - threshold,
                                    [this](int e, double x) { return _LoopEdges[e].middle.x() < x; });
  int best = -1;
  // Midpoints within the threshold differ in x by at most that much, so this slice of the sorted
  // edges suffices. An edge of length 2 with _Tol 0.001 scans x within 0.002 of its middle.
  for (auto it = low; it != _LoopEdgesAlongX.end() && _LoopEdges[*it].middle.x() <= middle.x() + threshold; ++it) {
    const LoopEdge& edge = _LoopEdges[*it];
    if ((edge.first == u && edge.second == v) || (edge.first == v && edge.second == u)) continue;
    if (edge.middle.SquareDistanceTo(middle) <= square && (best < 0 || *it < best)) best = *it;
  }
  if (best < 0) return false;
  const LoopEdge& twin = _LoopEdges[best];
  QVRMathPoint pw, px;
  _PolyMesh->GetVertexPosition(twin.first, pw);
  _PolyMesh->GetVertexPosition(twin.second, px);
  const bool firstNearer = pw.SquareDistanceTo(pu) < px.SquareDistanceTo(pu);
  twinFirst = firstNearer ? twin.first : twin.second;
  twinSecond = firstNearer ? twin.second : twin.first;
  return true;
}

// Answers only for the object's own mesh and after its loops have been read; otherwise both ends
// are 0, as for an edge without twin.
void QVRTqmComputeIsoOnMesh::SearchMappingEdgesOnCutGrah(QVRIPolyMesh* mesh, int first, int second, int& twinFirst,
                                                         int& twinSecond) {
  twinFirst = twinSecond = 0;
  if (!mesh || mesh != _PolyMesh || _BorderVertices.empty()) return;
  FindTwin(first, second, twinFirst, twinSecond);
}

void QVRTqmComputeIsoOnMesh::GetMappingEdgesOnCutGrah(int first, int second, int& twinFirst, int& twinSecond) {
  SearchMappingEdgesOnCutGrah(_PolyMesh, first, second, twinFirst, twinSecond);
}

// Does not need Run first, but branch points must be set before it. The border tables are emptied
// at the start, so a failed search for holes leaves no old ones; a mesh without loops is a success
// with empty tables.
int QVRTqmComputeIsoOnMesh::RunBorderSegments() {
  if (!_Factory || !_Polygon || !_PolyMesh) return kIsoFailed;
  ResetBorderSegments();
  QVRPolyGetHolesOper holes(_PolyMesh);
  if (holes.Run() < 0) return kIsoFailed;
  _NbBorderLoops = holes.GetNbHoles();
  if (_NbBorderLoops == 0) return kIsoDone;
  QVRTqmQuadCoverAlwaysOut() << " NbLoops 3D = " << _NbBorderLoops << "\n";
  ReadBorderLoops(holes);
  LoopSplit split;
  MarkRealBorderVertices(split);
  FindSingularVertices(split);
  SplitLoopsIntoSegments(split);
  FillBorderEdges(split.segments);
  return kIsoDone;
}

void QVRTqmComputeIsoOnMesh::ResetBorderSegments() {
  _BorderVertices.clear();
  _LoopEdges.clear();
  _LoopEdgesAlongX.clear();
  _SingularVertices.RemoveAll();
  _SingularVertexRank.clear();
  _BorderNbEdges = 0;
  _BorderEdgePoints.clear();
  _BorderEdgeTriangles.clear();
  _BorderEdgeVertices.clear();
  _BorderEdgeLengths.clear();
}

// The loops, each repeating its first vertex at its end so that its edges are consecutive
// entries, and their edges by increasing midpoint x.
void QVRTqmComputeIsoOnMesh::ReadBorderLoops(const QVRPolyGetHolesOper& holes) {
  for (int i = 1; i <= _NbBorderLoops; ++i) {
    QVRRawCollint loop = holes.GetHole(i);
    // The loop is closed only if the mesh has an edge from its last vertex to its first: 5, 8, 6
    // becomes 5, 8, 6, 5 when edge 6-5 exists and otherwise keeps two edges.
    if (loop.Size() >= 3 && loop[1] != loop[loop.Size()] && TriangleAlong(loop[loop.Size()], loop[1]) != 0)
      loop.Append(loop[1]);
    _BorderVertices.push_back(loop);
  }
  for (const QVRRawCollint& loop : _BorderVertices)
    for (int k = 1; k < loop.Size(); ++k) {
      QVRMathPoint a, b;
      _PolyMesh->GetVertexPosition(loop[k], a);
      _PolyMesh->GetVertexPosition(loop[k + 1], b);
      _LoopEdges.push_back({loop[k], loop[k + 1], QVRMathPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2)});
    }
  _LoopEdgesAlongX.resize(_LoopEdges.size());
  for (size_t e = 0; e < _LoopEdges.size(); ++e) _LoopEdgesAlongX[e] = static_cast<int>(e);
  std::stable_sort(_LoopEdgesAlongX.begin(), _LoopEdgesAlongX.end(),
                   [this](int a, int b) { return _LoopEdges[a].middle.x() < _LoopEdges[b].middle.x(); });
}

// Seam or real border: an edge without twin is a real border edge.
void QVRTqmComputeIsoOnMesh::MarkRealBorderVertices(LoopSplit& split) const {
  for (const QVRRawCollint& loop : _BorderVertices)
    for (int k = 1; k < loop.Size(); ++k) {
      int w = 0, x = 0;
      if (FindTwin(loop[k], loop[k + 1], w, x)) continue;
      // Both ends are marked, so a vertex where the seam meets the border counts as real border
      // too.
      split.onRealBorder.insert(loop[k]);
      split.onRealBorder.insert(loop[k + 1]);
    }
}

// Singular vertices: ends and branchings of the cut, and branch points on real borders. Every
// entry is counted once: the repeated last entry of a loop is left out.
void QVRTqmComputeIsoOnMesh::FindSingularVertices(LoopSplit& split) {
  QVRTqmIsoPointGrid positions(_Tol);
  for (const QVRRawCollint& loop : _BorderVertices)
    for (int k = 1; k < loop.Size() || (loop.Size() == 1 && k == 1); ++k) {
      QVRMathPoint p;
      _PolyMesh->GetVertexPosition(loop[k], p);
      positions.Add(p);
    }
  int largest = 0;
  for (const QVRRawCollint& loop : _BorderVertices)
    for (int v : loop.Vector()) largest = std::max(largest, v);
  // Indexed by vertex number: 0 for an ordinary vertex, else its 1-based place in
  // _SingularVertices.
  _SingularVertexRank.assign(largest + 1, 0);
  std::vector<int> near;
  for (const QVRRawCollint& loop : _BorderVertices)
    for (int k = 1; k < loop.Size() || (loop.Size() == 1 && k == 1); ++k) {
      const int w = loop[k];
      QVRMathPoint p;
      _PolyMesh->GetVertexPosition(w, p);
      positions.Near(p, near);
      const int count = static_cast<int>(near.size());
      bool singular = false;
      if (!split.onRealBorder.count(w)) {
        // Away from real borders a plain seam vertex is met twice, once from each side. The tip of
        // a cut is met once and a junction of three cuts three times, so a count other than 2
        // marks them.
        singular = count != 2;
      } else if (count >= 2) {
        for (const QVRMathPoint& branch : _BranchPoints) singular = singular || branch.SquareDistanceTo(p) <= _SquareTol;
        if (!singular)
          QVRTqmQuadCoverAlwaysOut() << "BranchPoint On Border : oIndexList.Size() = " << count << "        " << w << "\n";
      }
      if (!singular || _SingularVertexRank[w] != 0) continue;
      _SingularVertices.Append(w);
      _SingularVertexRank[w] = _SingularVertices.Size();
      // A generous bound: a junction with three vertices at one position adds 3 for each of them,
      // 9 in all.
      split.capacity += count;
    }
}

// Numbers outside the table count as ordinary, which also covers calls made before the table is
// filled.
bool QVRTqmComputeIsoOnMesh::IsSingularVertex(int v) const {
  return v >= 0 && v < static_cast<int>(_SingularVertexRank.size()) && _SingularVertexRank[v] != 0;
}

// Segments: each pass takes at most one new segment per loop.
void QVRTqmComputeIsoOnMesh::SplitLoopsIntoSegments(LoopSplit& split) const {
  bool full = false;
  // The passes end because each segment taken marks one more singular vertex as visited. Without
  // singular vertices the capacity is 0 and no segment is made.
  for (bool found = true; found && !full;) {
    found = false;
    for (const QVRRawCollint& loop : _BorderVertices) {
      if (static_cast<int>(split.segments.size()) >= split.capacity) {
        QVRTqmQuadCoverAlwaysOut() << " Segment table full : " << split.capacity << "\n";
        full = true;
        break;
      }
      if (TakeSegment(loop, split)) found = true;
    }
  }
}

// The next segment of the loop, from its first singular entry not yet visited to the next
// singular one; false when every singular entry was visited.
bool QVRTqmComputeIsoOnMesh::TakeSegment(const QVRRawCollint& loop, LoopSplit& split) const {
  int start = 0;
  for (int k = 1; k <= loop.Size() && !start; ++k)
    if (IsSingularVertex(loop[k]) && !split.visited.count(loop[k])) start = k;
  if (!start) return false;
  QVRRawCollint segment;
  segment.Append(loop[start]);
  split.visited.insert(loop[start]);
  bool ended = false;
  for (int k = start + 1; k <= loop.Size() && !ended; ++k) {
    const int e = loop[k];
    // A seam vertex already used is passed over, while one on a real border may appear again.
    if (!split.onRealBorder.count(e) && split.visited.count(e)) continue;
    segment.Append(e);
    if (IsSingularVertex(e))
      ended = true;
    else
      split.visited.insert(e);
  }
  if (!ended) {
    // Around the end of the loop: on from its first entry up to a singular one.
    const std::unordered_set<int> inSegment(segment.Vector().begin(), segment.Vector().end());
    // Away from real borders, loop 1, 2, 3, 4, 1 with 2 and 4 singular first gives 2, 3, 4. The
    // next segment starts at 4, takes the closing 1, skips the leading 1 as already contained and
    // ends at 2. An end is certain, since the start itself is singular.
    for (int k = 1; k <= loop.Size() && !ended; ++k) {
      const int e = loop[k];
      // Visited singular vertices are accepted here, so a loop with a single one closes on itself:
      // 1, 2, 3, 1 with 1 singular yields 1, 2, 3, 1.
      if (IsSingularVertex(e)) {
        segment.Append(e);
        ended = true;
        QVRTqmQuadCoverAlwaysOut() << "On s'arete sur un branch point " << split.segments.size() << "     "
                                   << segment.Size() << "\n";
      } else if (!inSegment.count(e) || split.onRealBorder.count(e)) {
        segment.Append(e);
        split.visited.insert(e);
      }
    }
  }
  split.segments.push_back(segment);
  return true;
}

// Border edges: each segment's own side, then its twin across the seam.
void QVRTqmComputeIsoOnMesh::FillBorderEdges(const std::vector<QVRRawCollint>& segments) {
  const int nbSegments = static_cast<int>(segments.size());
  _BorderNbEdges = 2 * nbSegments;
  _BorderEdgePoints.assign(_BorderNbEdges, QVRRawColldouble());
  _BorderEdgeTriangles.assign(_BorderNbEdges, QVRRawCollint());
  _BorderEdgeVertices.assign(_BorderNbEdges, QVRRawCollint());
  _BorderEdgeLengths.assign(_BorderNbEdges, 0.0);
  int entries = 0;
  for (int s = 0; s < nbSegments; ++s) {
    entries += segments[s].Size();
    FillBorderEdgePair(s, segments[s]);
  }
  QVRTqmQuadCoverAlwaysOut() << " ----- _BorderVertices[0]/NbVerticesBorder/----- " << _BorderVertices[0].Size()
                             << "        " << entries << "\n";
}

// Border edges 2s (the segment) and 2s + 1 (its twin).
void QVRTqmComputeIsoOnMesh::FillBorderEdgePair(int s, const QVRRawCollint& segment) {
  QVRRawCollint& ownVertices = _BorderEdgeVertices[2 * s];
  QVRRawCollint& twinVertices = _BorderEdgeVertices[2 * s + 1];
  double length = 0.0;
  // A segment of n vertices has n - 1 edges: 2, 3, 4 stores 3 vertices, 2 triangles and 4 points,
  // since each edge keeps both its ends in the point list.
  for (int i = 1; i < segment.Size(); ++i) {
    const int a = segment[i], b = segment[i + 1];
    const bool last = i + 1 == segment.Size();
    QVRMathPoint pa, pb;
    _PolyMesh->GetVertexPosition(a, pa);
    _PolyMesh->GetVertexPosition(b, pb);
    ownVertices.Append(a);
    if (last) ownVertices.Append(b);
    AppendPoint(_BorderEdgePoints[2 * s], pa);
    AppendPoint(_BorderEdgePoints[2 * s], pb);
    _BorderEdgeTriangles[2 * s].Append(TriangleAlong(a, b));
    length += pa.DistanceTo(pb);
    int w = a, x = b;
    QVRMathPoint pw = pa, px = pb;
    // A twin found here is listed from the end nearer to a, so both sides of the segment run in
    // the same direction.
    if (FindTwin(a, b, w, x)) {
      _PolyMesh->GetVertexPosition(w, pw);
      _PolyMesh->GetVertexPosition(x, px);
    }
    twinVertices.Append(w);
    if (last) twinVertices.Append(x);
    AppendPoint(_BorderEdgePoints[2 * s + 1], pw);
    AppendPoint(_BorderEdgePoints[2 * s + 1], px);
    _BorderEdgeTriangles[2 * s + 1].Append(TriangleAlong(w, x));
  }
  if (ownVertices.Size() != twinVertices.Size())
    QVRTqmQuadCoverAlwaysOut() << " Border Num " << s << " Infos = " << ownVertices.Size() << "            "
                               << twinVertices.Size() << "\n";
  // Both sides get the length measured along the segment itself.
  _BorderEdgeLengths[2 * s] = _BorderEdgeLengths[2 * s + 1] = length;
}

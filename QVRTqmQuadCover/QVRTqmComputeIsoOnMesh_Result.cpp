/*
 * Rebuilds stored internal edges after a change, redistributes their segments to the triangles
 * they cross, and checks debug curves. UpdateInternalEdge replaces the points and triangles of one
 * edge by running Step, Walk, Clean and StorePairs; UpdateResult then refills the per-triangle
 * lists from the edges and may cut edges at the border. The per-triangle lists are stale between
 * the two calls. Edges are numbered from 1 outside and indexed from 0 in the vectors.
 */
#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRPolyPointMeshDistance.h"

#include <unordered_set>

void QVRTqmComputeIsoOnMesh::UpdateInternalEdge(int edge, QVRRawColldouble& points, unsigned char walk) {
  if (!m_polyMesh || !m_distance || edge < 1 || edge > GetInternalNbEdges()) return;
  QVRRawColldouble& out = m_edgePoints[edge - 1];
  QVRRawCollint& outTriangles = m_edgeTriangles[edge - 1];
  out.RemoveAll();
  outTriangles.RemoveAll();
  std::vector<QVRMathPoint> stepped;
  std::vector<int> steppedTriangles;
  Step(points, walk != 0, stepped, steppedTriangles);
  // Here the projected points are stored without being cut at mesh edges, so a segment may span
  // several triangles.
  if (!walk || stepped.size() < 2 || !m_polygon) {
    for (std::size_t i = 0; i < stepped.size(); ++i) {
      for (int k = 0; k < 3; ++k) out.Append(stepped[i][k]);
      // One triangle per projected point: an inner point's second copy adds none.
      if (i == 0 || stepped[i].SquareDistanceTo(stepped[i - 1]) > 0.0) outTriangles.Append(steppedTriangles[i]);
    }
    return;
  }
  std::vector<QVRMathPoint> pieces;
  Walk(stepped, pieces);
  StorePairs(Clean(pieces), out);
  const std::vector<double>& p = out.Vector();
  for (std::size_t s = 0; s + 5 < p.size(); s += 6) {
    QVRMathPoint foot;
    // The middle is used because the segment's ends lie on sides or corners that belong to more
    // than one triangle.
    const int t = ProjectPtOnMesh((QVRMathPoint(&p[s]) + QVRMathPoint(&p[s + 3])) / 2.0, foot);
    if (t) outTriangles.Append(t - 1);
  }
}

namespace {
void AppendSegment(const QVRRawColldouble& from, std::size_t start, QVRRawColldouble& to) {
  for (std::size_t d = 0; d < 6; ++d) to.Append(from.Vector()[start + d]);
}
}  // namespace

// Cuts the listed edges where they pass the border and rebuilds the per-triangle lists for all
// edges. Once a cut happens, edge numbers are assigned afresh.
void QVRTqmComputeIsoOnMesh::UpdateResult(QVRRawCollint& edges) {
  if (!m_polyMesh || !m_distance) return;
  for (std::size_t t = 0; t < m_triangleSegments.size(); ++t) {
    m_triangleSegments[t].RemoveAll();
    m_triangleNumbers[t].RemoveAll();
  }
  std::unordered_set<int> border;
  for (const QVRRawCollint& v : m_borderVertices) border.insert(v.Vector().begin(), v.Vector().end());
  // 0-based double index of each inner point where a listed edge passes through the border.
  std::vector<std::vector<std::size_t>> splits(m_edgePoints.size());
  bool any = false;
  for (int e : edges.Vector()) {
    if (e < 1 || e > GetInternalNbEdges()) continue;
    std::vector<std::size_t>& split = splits[e - 1];
    // An edge listed twice starts over, so its cuts are not doubled.
    split.clear();
    const std::vector<double>& p = m_edgePoints[e - 1].Vector();
    // Starting at 6 and stepping by 6 visits the start of each segment after the first, which
    // leaves out the edge's own ends.
    for (std::size_t d = 6; d + 5 < p.size(); d += 6) {
      Projection q;
      if (!Query(QVRMathPoint(&p[d]), q)) continue;
      int c[3];
      m_polyMesh->GetTriangle(q.triangle, c);
      bool onBorder = false;
      if (q.code >= 1 && q.code <= 3) {
        const int a = q.code == 2 ? c[1] : c[0], b = q.code == 1 ? c[1] : c[2];
        int t1 = 0, t2 = 0;
        m_polyMesh->GetTrianglesAroundEdge(a, b, t1, t2);
        // A missing neighbour makes this a border side of the mesh; both its vertices must also be
        // among the recorded border vertices.
        onBorder = (!t1 || !t2) && border.count(a) && border.count(b);
      } else if (q.code >= 4 && q.code <= 6) {
        onBorder = border.count(c[q.code - 4]) > 0;
      }
      if (onBorder) split.push_back(d);
    }
    any = any || !split.empty();
  }
  std::vector<QVRRawColldouble> newPoints;
  std::vector<QVRRawCollint> newTriangles;
  // Files one segment under triangle t, counted from 0, and ignores numbers outside the mesh.
  // Numbers and segments grow together, so entry i of one goes with six doubles of the other.
  auto place = [&](int number, int t, const QVRRawColldouble& from, std::size_t start) {
    if (t < 0 || t >= static_cast<int>(m_triangleSegments.size())) return;
    m_triangleNumbers[t].Append(number);
    AppendSegment(from, start, m_triangleSegments[t]);
  };
  for (std::size_t e = 0; e < m_edgePoints.size(); ++e) {
    const QVRRawColldouble& p = m_edgePoints[e];
    const QVRRawCollint& tris = m_edgeTriangles[e];
    if (!any || splits[e].size() < 2) {
      const int number = static_cast<int>(newPoints.size()) + 1;
      newPoints.emplace_back();
      newTriangles.emplace_back();
      // An edge stored without walking has a triangle per point rather than per segment: three
      // points give 12 doubles and three numbers. The size test stops at the second segment.
      for (int s = 1; s <= tris.Size() && 6 * static_cast<std::size_t>(s) <= p.Vector().size(); ++s) {
        newTriangles.back().Append(tris[s]);
        AppendSegment(p, 6 * (s - 1), newPoints.back());
        place(number, tris[s], p, 6 * (s - 1));
      }
      continue;
    }
    // With 24 doubles and cuts at 6 and 18 the bounds are 0, 6, 18, 24, so the pieces hold one,
    // two and one segments.
    std::vector<std::size_t> cuts{0};
    cuts.insert(cuts.end(), splits[e].begin(), splits[e].end());
    cuts.push_back(p.Vector().size());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const int number = static_cast<int>(newPoints.size()) + 1;
      newPoints.emplace_back();
      newTriangles.emplace_back();
      for (std::size_t d = cuts[k]; d < cuts[k + 1] && d + 5 < p.Vector().size(); d += 6) {
        AppendSegment(p, d, newPoints.back());
        QVRMathPoint foot;
        const int t = ProjectPtOnMesh((QVRMathPoint(&p.Vector()[d]) + QVRMathPoint(&p.Vector()[d + 3])) / 2.0, foot);
        if (!t) continue;
        newTriangles.back().Append(t - 1);
        place(number, t - 1, p, d);
      }
    }
  }
  // Without a cut each edge yielded one new entry, so the numbers filed above equal the old ones
  // and the copies can be dropped.
  if (!any) return;  // the per-triangle lists were rebuilt from the edges as they are
  m_edgePoints.swap(newPoints);
  m_edgeTriangles.swap(newTriangles);
}

// Chord-length parameters of a debug curve: false (reported) when two consecutive points
// coincide or there are fewer than two.
bool QVRTqmComputeIsoOnMesh::ChordParameters(const std::vector<QVRMathPoint>& points) const {
  bool valid = points.size() >= 2;
  for (std::size_t i = 1; valid && i < points.size(); ++i) valid = points[i].DistanceTo(points[i - 1]) > 0.0;
  if (!valid) QVRPWXOutput::GetOut() << " Error In QVRKnotVector " << "\n";
  return valid;
}

// Builds the curve through the vertices just to have it checked; the sole effect is the message
// for an unusable curve.
void QVRTqmComputeIsoOnMesh::DebugBorderEdge(QVRRawCollint& vertices) const {
  if (!m_polyMesh) return;
  std::vector<QVRMathPoint> points;
  for (int v : vertices.Vector()) points.push_back(Position(v));
  ChordParameters(points);
}

void QVRTqmComputeIsoOnMesh::DebugInternalEdge(QVRRawColldouble& points, int /*mode*/) const {
  const std::vector<double>& p = points.Vector();
  if (p.size() < 6) return;
  std::vector<QVRMathPoint> curve;
  // Taking the first point of each pair and then the last point undoes the double storage: a, b,
  // b, c becomes a, b, c.
  for (std::size_t s = 0; s + 5 < p.size(); s += 6) curve.emplace_back(&p[s]);
  curve.emplace_back(&p[p.size() - 3]);
  ChordParameters(curve);
}

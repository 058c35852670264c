/*
 * Projects a polyline onto a triangle mesh and cuts it into segments that run between mesh edges
 * or corners, with the triangles they cross. ProjectFlow drives the stages in a fixed order: Step
 * projects the points and stores them as segment ends, Walk carries each segment across the
 * triangles between its ends, Clean drops what lies inside a triangle, and StorePairs writes the
 * result. Query serves these stages by locating a point on the mesh. Triangle numbers start at 1
 * while working, with 0 for no projection, and at 0 in the lists handed out.
 */
#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathVector.h"
#include "QVRPWXOutput.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

bool QVRTqmComputeIsoOnMesh::Query(const QVRMathPoint& p, Projection& q) const {
  if (!m_distance || !m_accelerator || !m_polyMesh) return false;
  QVRPolyPointMeshDistanceRecord record;
  if (m_distance->Run(p, *m_accelerator, record) < 0 || record.triangle <= 0) return false;
  q.triangle = record.triangle;
  for (int k = 0; k < 3; ++k) q.weights[k] = record.weights[k];
  m_polyMesh->GetTrianglePositions(q.triangle, q.corners[0], q.corners[1], q.corners[2]);
  q.point = q.corners[0] * q.weights[0] + q.corners[1] * q.weights[1] + q.corners[2] * q.weights[2];
  const bool zero[3] = {q.weights[0] == 0.0, q.weights[1] == 0.0, q.weights[2] == 0.0};
  const int zeros = zero[0] + zero[1] + zero[2];
  // The code tells where the point lies: 0 inside, 1 on side 0-1, 2 on side 1-2, 3 on side 0-2, 4
  // to 6 on corner 0 to 2. Weights (0.3, 0.7, 0) give 1 and (0, 1, 0) give 5. The zeros are
  // compared exactly, so a nearly zero weight still counts as inside.
  if (zeros >= 2) q.code = !zero[0] ? 4 : !zero[1] ? 5 : 6;
  else if (zeros == 1) q.code = zero[2] ? 1 : zero[0] ? 2 : 3;
  else q.code = 0;
  return true;
}

int QVRTqmComputeIsoOnMesh::ProjectPtOnMesh(const QVRMathPoint& point, QVRMathPoint& projection) const {
  Projection q;
  if (!Query(point, q)) return 0;
  projection = q.point;
  return q.triangle;
}

// Projected input points, each inner one stored twice; with `intermediate`, the projections of
// nine points between consecutive ones that land in other triangles are stored between them.
void QVRTqmComputeIsoOnMesh::Step(const QVRRawColldouble& flow, bool intermediate, std::vector<QVRMathPoint>& stepped,
                                  std::vector<int>& steppedTriangles) const {
  const std::vector<double>& f = flow.Vector();
  const int n = static_cast<int>(f.size() / 3);
  bool havePrevious = false;
  QVRMathPoint Q;
  for (int i = 0; i < n; ++i) {
    Projection q;
    if (!Query(QVRMathPoint(&f[3 * i]), q)) continue;
    if (havePrevious && intermediate) {
      for (int j = 1; j <= 9; ++j) {
        QVRMathPoint x;
        const int t = ProjectPtOnMesh(Q + (q.point - Q) * (j / 10.0), x);
        // The end point is stored below anyway, so a foot in its triangle adds nothing. Reading
        // the last stored point is valid here because an earlier projection has filled the list.
        if (!t || t == q.triangle || x.SquareDistanceTo(stepped.back()) < m_squareTol) continue;
        for (int r = 0; r < 2; ++r) {
          stepped.push_back(x);
          steppedTriangles.push_back(t - 1);
        }
      }
    }
    const int copies = i == 0 || i == n - 1 ? 1 : 2;
    for (int r = 0; r < copies; ++r) {
      stepped.push_back(q.point);
      steppedTriangles.push_back(q.triangle - 1);
    }
    Q = q.point;
    havePrevious = true;
  }
}

// Each stepped segment walked from triangle to triangle along the direction to its end, flattened
// into the current triangle's plane; the pieces are stored in pairs.
void QVRTqmComputeIsoOnMesh::Walk(const std::vector<QVRMathPoint>& stepped, std::vector<QVRMathPoint>& pieces) const {
  for (std::size_t s = 0; s + 1 < stepped.size(); s += 2) {
    QVRMathPoint A, B;
    const int TA = ProjectPtOnMesh(stepped[s], A), TB = ProjectPtOnMesh(stepped[s + 1], B);
    if (!TA || !TB) continue;
    if (TA == TB) {
      pieces.push_back(stepped[s]);
      pieces.push_back(stepped[s + 1]);
      continue;
    }
    std::unordered_set<int> visited;
    QVRMathPoint X = A;
    for (int T = TA;;) {
      QVRMathVector n;
      m_polygon->GetTriangleNormal(T, n, true);
      // Taking B into the plane through X keeps the walk direction within the current triangle,
      // whatever the slope of the surface.
      const QVRMathPoint Y = B - n * n.Dot(B - X);
      QVRMathVector D = Y - X;
      D.Normalize();
      int c[3];
      m_polyMesh->GetTriangle(T, c);
      double bestDistance = QVRMathInfinite, bestAngle = 180.0;
      int next = 0;
      QVRMathPoint crossing;
      for (int k = 0; k < 3; ++k) {
        const QVRMathPoint walk[2] = {X, Y}, edge[2] = {Position(c[k]), Position(c[(k + 1) % 3])};
        QVRMathPoint I;
        if (Intersect_Segments(1.0, walk, edge, m_tol, I) != 1 || !(I.SquareDistanceTo(B) < bestDistance)) continue;
        // The bound drops before the angle and neighbour tests, so a crossing that fails them
        // still rules out the edges whose crossing is farther from B.
        bestDistance = I.SquareDistanceTo(B);
        double angle = (I - X).GetAngleTo(D) * 180.0 / QVRPI;
        if (angle < 0.01) angle = 0.0;
        if (angle > bestAngle) continue;
        int t1 = 0, t2 = 0;
        m_polygon->GetTrianglesAroundEdge(c[k], c[(k + 1) % 3], t1, t2);
        const int other = t1 == T ? t2 : t1;
        if (!other || visited.count(other)) continue;
        next = other;
        crossing = I;
        bestAngle = angle;
      }
      // The walk gives up at a mesh border, at triangles already entered or back at the start; the
      // pieces found so far stay. Since no triangle is entered twice, the loop ends.
      if (!next || next == TA) break;
      visited.insert(next);
      // In the last triangle the line must still run from its entry point to B. If the entry is
      // distinct from X, two pieces are stored, X to entry and entry to B; otherwise X to B alone.
      if (next == TB) {
        if (crossing.SquareDistanceTo(X) <= m_squareTol) {
          crossing = B;
        } else {
          pieces.push_back(X);
          pieces.push_back(crossing);
          X = crossing;
          crossing = B;
        }
      }
      pieces.push_back(X);
      pieces.push_back(crossing);
      X = crossing;
      T = next;
      if (T == TB) break;
    }
  }
}

// Keeps the points on mesh edges, and the points at or next to a corner moved onto the corner.
std::vector<QVRMathPoint> QVRTqmComputeIsoOnMesh::Clean(const std::vector<QVRMathPoint>& pieces) const {
  std::vector<QVRMathPoint> cleaned;
  for (const QVRMathPoint& p : pieces) {
    Projection q;
    if (!Query(p, q)) continue;
    const int small = (std::fabs(q.weights[0]) < 0.01) + (std::fabs(q.weights[1]) < 0.01) +
                      (std::fabs(q.weights[2]) < 0.01);
    QVRMathPoint kept = q.point;
    if (q.code == 0 || q.code >= 4) {
      // Weights (0.995, 0.003, 0.002) have two small values and snap to the nearest corner; (0.5,
      // 0.495, 0.005) have one and the point is dropped. A true corner has two zero weights and
      // passes.
      if (small < 2) continue;
      int corner = q.code >= 4 && q.code <= 6 ? q.code - 4 : 0;
      if (q.code == 0)
        for (int k = 1; k < 3; ++k)
          if (q.corners[k].SquareDistanceTo(q.point) < q.corners[corner].SquareDistanceTo(q.point)) corner = k;
      kept = q.corners[corner];
    }
    // Pieces share their ends, so this merges the repeated points back into a single line.
    if (!cleaned.empty() && kept.SquareDistanceTo(cleaned.back()) < m_squareTol) continue;
    cleaned.push_back(kept);
  }
  return cleaned;
}

void QVRTqmComputeIsoOnMesh::StorePairs(const std::vector<QVRMathPoint>& line, QVRRawColldouble& points) {
  auto append = [&](const QVRMathPoint& p) {
    for (int k = 0; k < 3; ++k) points.Append(p[k]);
  };
  if (line.size() == 1) append(line[0]);
  // Points a, b, c become the segments a-b and b-c, stored as a, b, b, c.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    append(line[i]);
    append(line[i + 1]);
  }
}

void QVRTqmComputeIsoOnMesh::ProjectFlow(QVRRawColldouble& flow, QVRRawCollint& triangles,
                                         QVRRawColldouble& points) const {
  if (!m_distance || !m_polyMesh || !m_polygon) return;
  triangles.RemoveAll();
  points.RemoveAll();
  if (flow.Size() < 6) return;
  std::vector<QVRMathPoint> stepped, pieces;
  std::vector<int> steppedTriangles;
  Step(flow, true, stepped, steppedTriangles);
  if (stepped.size() >= 2) Walk(stepped, pieces);
  StorePairs(Clean(pieces), points);
  const std::vector<double>& p = points.Vector();
  for (std::size_t s = 0; s + 5 < p.size(); s += 6) {
    Projection q;
    // The ends lie on sides or corners shared by several triangles; the middle tells which
    // triangle the segment crosses. When the middle is itself on a side, both neighbours are
    // listed, so the triangle list can be longer than the segment list.
    if (!Query((QVRMathPoint(&p[s]) + QVRMathPoint(&p[s + 3])) / 2.0, q)) continue;
    if (q.code >= 1 && q.code <= 3) {
      int c[3], t1 = 0, t2 = 0;
      m_polyMesh->GetTriangle(q.triangle, c);
      const int a = q.code == 2 ? c[1] : c[0], b = q.code == 1 ? c[1] : c[2];
      m_polyMesh->GetTrianglesAroundEdge(a, b, t1, t2);
      if (t1) triangles.Append(t1 - 1);
      if (t2) triangles.Append(t2 - 1);
    } else {
      triangles.Append(q.triangle - 1);
    }
  }
}

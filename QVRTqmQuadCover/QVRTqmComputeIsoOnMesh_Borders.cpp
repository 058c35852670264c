#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>

QVRMathPoint QVRTqmComputeIsoOnMesh::Position(int v) const {
  QVRMathPoint p;
  if (m_polyMesh) m_polyMesh->GetVertexPosition(v, p);
  return p;
}

int QVRTqmComputeIsoOnMesh::TriangleAlong(int a, int b) const {
  int t1 = 0, t2 = 0;
  if (!m_polyMesh || !m_polyMesh->GetTrianglesAroundEdge(a, b, t1, t2)) return 0;
  return t1 ? t1 : t2;
}

// The first loop edge other than u-v whose midpoint lies within |uv| x tolerance of the midpoint
// of u-v, ordered so that its first vertex is the one nearer to u.
bool QVRTqmComputeIsoOnMesh::Twin(int u, int v, int& w, int& x) const {
  const QVRMathPoint pu = Position(u), pv = Position(v);
  const QVRMathPoint mid = (pu + pv) / 2.0;
  const double threshold = pu.DistanceTo(pv) * m_tol;
  for (const std::vector<int>& loop : m_loops) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; n >= 2 && i < n; ++i) {
      const int a = loop[i], b = loop[(i + 1) % n];
      if ((a == u && b == v) || (a == v && b == u)) continue;
      const QVRMathPoint pa = Position(a), pb = Position(b);
      if (((pa + pb) / 2.0).SquareDistanceTo(mid) > threshold * threshold) continue;
      const bool aNearer = pa.SquareDistanceTo(pu) < pb.SquareDistanceTo(pu);
      w = aNearer ? a : b;
      x = aNearer ? b : a;
      return true;
    }
  }
  return false;
}

void QVRTqmComputeIsoOnMesh::GetMappingEdgesOnCutGrah(int first, int second, int& twinFirst, int& twinSecond) const {
  twinFirst = twinSecond = 0;
  if (!m_polyMesh || m_loops.empty() || !Twin(first, second, twinFirst, twinSecond)) twinFirst = twinSecond = 0;
}

int QVRTqmComputeIsoOnMesh::RunBorderSegments() {
  if (!m_factory || !m_polygon || !m_polyMesh) return 1;
  m_loops.clear();
  m_singular.clear();
  m_borderVertices.clear();
  m_borderTriangles.clear();
  m_borderPoints.clear();
  m_borderLengths.clear();
  QVRPolyGetHolesOper holes(m_polyMesh);
  if (holes.Run() < 0) return 1;
  if (holes.GetNbHoles() == 0) return 0;
  QVRPWXOutput::GetOut() << " NbLoops 3D = " << holes.GetNbHoles() << "\n";
  for (int h = 1; h <= holes.GetNbHoles(); ++h) m_loops.push_back(holes.GetHole(h).Vector());
  // Seam or real border: an edge without twin lies on a real border.
  const int maxVertex = m_polyMesh->GetMaxVertexNumber();
  std::vector<unsigned char> onBorder(maxVertex + 1, 0);
  for (const std::vector<int>& loop : m_loops) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; n >= 2 && i < n; ++i) {
      int w = 0, x = 0;
      if (!Twin(loop[i], loop[(i + 1) % n], w, x)) onBorder[loop[i]] = onBorder[loop[(i + 1) % n]] = 1;
    }
  }
  int capacity = 0;
  FindSingularVertices(onBorder, capacity);
  BuildBorderEdges(SplitLoops(onBorder, capacity));
  int total = 0;
  for (const QVRRawCollint& v : m_borderVertices) total += v.Size();
  QVRPWXOutput::GetOut() << " ----- _BorderVertices[0]/NbVerticesBorder/----- " << static_cast<int>(m_loops[0].size())
                         << "        " << total / 2 << "\n";
  return 0;
}

// A loop vertex is singular where the cut ends (no coincident copy) or branches (three copies or
// more), and on a real border where a branch point lies. Each loop vertex is counted once (a loop
// lists every vertex once, its closing edge implied).
void QVRTqmComputeIsoOnMesh::FindSingularVertices(const std::vector<unsigned char>& onBorder, int& capacity) {
  std::vector<QVRMathPoint> positions;
  for (const std::vector<int>& loop : m_loops)
    for (int v : loop) positions.push_back(Position(v));
  m_isSingular.assign(onBorder.size(), 0);
  for (const std::vector<int>& loop : m_loops)
    for (int w : loop) {
      const QVRMathPoint pw = Position(w);
      int count = 0;
      for (const QVRMathPoint& p : positions) count += p.SquareDistanceTo(pw) <= m_squareTol;
      bool singular = false;
      if (!onBorder[w]) {
        singular = count != 2;
      } else if (count >= 2) {
        for (const QVRMathPoint& b : m_branchPoints) singular = singular || b.SquareDistanceTo(pw) <= m_squareTol;
        if (!singular)
          QVRPWXOutput::GetOut() << "BranchPoint On Border : oIndexList.Size() = " << count << "        " << w << "\n";
      }
      if (!singular || m_isSingular[w]) continue;
      m_isSingular[w] = 1;
      m_singular.push_back(w);
      capacity += count;
    }
}

// Segments between singular vertices, loop by loop, at most one new segment per loop and pass.
std::vector<std::vector<int>> QVRTqmComputeIsoOnMesh::SplitLoops(const std::vector<unsigned char>& onBorder,
                                                                 int capacity) const {
  std::vector<std::vector<int>> segments;
  std::vector<unsigned char> visited(onBorder.size(), 0);
  for (bool found = true; found;) {
    found = false;
    for (const std::vector<int>& loop : m_loops) {
      if (static_cast<int>(segments.size()) >= capacity) {
        QVRPWXOutput::GetOut() << " Border segments: table full" << "\n";
        return segments;
      }
      const std::size_t n = loop.size();
      std::size_t start = 0;
      while (start < n && !(m_isSingular[loop[start]] && !visited[loop[start]])) ++start;
      if (start == n) continue;
      std::vector<int> segment{loop[start]};
      visited[loop[start]] = 1;
      bool ended = false;
      for (std::size_t i = start + 1; i < n && !ended; ++i) {
        const int w = loop[i];
        if (!onBorder[w] && visited[w]) continue;
        segment.push_back(w);
        if (m_isSingular[w]) ended = true;
        else visited[w] = 1;
      }
      if (!ended) {
        const std::vector<int> walked = segment;
        for (std::size_t i = 0; i < n && !ended; ++i) {
          const int w = loop[i];
          if (std::find(walked.begin(), walked.end(), w) != walked.end() && !onBorder[w] && !m_isSingular[w]) continue;
          segment.push_back(w);
          if (m_isSingular[w]) {
            ended = true;
            QVRPWXOutput::GetOut() << "On s'arete sur un branch point " << static_cast<int>(segments.size()) << "     "
                                   << static_cast<int>(segment.size()) << "\n";
          } else {
            visited[w] = 1;
          }
        }
      }
      segments.push_back(std::move(segment));
      found = true;
    }
  }
  return segments;
}

void QVRTqmComputeIsoOnMesh::BuildBorderEdges(const std::vector<std::vector<int>>& segments) {
  const std::size_t count = 2 * segments.size();
  m_borderVertices.assign(count, QVRRawCollint());
  m_borderTriangles.assign(count, QVRRawCollint());
  m_borderPoints.assign(count, QVRRawColldouble());
  m_borderLengths.assign(count, 0.0);
  auto appendPoint = [](QVRRawColldouble& list, const QVRMathPoint& p) {
    for (int k = 0; k < 3; ++k) list.Append(p[k]);
  };
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const std::vector<int>& S = segments[s];
    const std::size_t own = 2 * s, twin = 2 * s + 1;
    double length = 0.0;
    for (std::size_t i = 0; i + 1 < S.size(); ++i) {
      const bool last = i + 2 == S.size();
      int w = S[i], x = S[i + 1];
      if (!Twin(S[i], S[i + 1], w, x)) {
        w = S[i];
        x = S[i + 1];
      }
      m_borderVertices[own].Append(S[i]);
      m_borderVertices[twin].Append(w);
      if (last) {
        m_borderVertices[own].Append(S[i + 1]);
        m_borderVertices[twin].Append(x);
      }
      appendPoint(m_borderPoints[own], Position(S[i]));
      appendPoint(m_borderPoints[own], Position(S[i + 1]));
      appendPoint(m_borderPoints[twin], Position(w));
      appendPoint(m_borderPoints[twin], Position(x));
      m_borderTriangles[own].Append(TriangleAlong(S[i], S[i + 1]));
      m_borderTriangles[twin].Append(TriangleAlong(w, x));
      length += Position(S[i]).DistanceTo(Position(S[i + 1]));
    }
    if (m_borderVertices[own].Size() != m_borderVertices[twin].Size())
      QVRPWXOutput::GetOut() << " Border Num " << static_cast<int>(s) << " Infos = " << m_borderVertices[own].Size()
                             << "            " << m_borderVertices[twin].Size() << "\n";
    m_borderLengths[own] = m_borderLengths[twin] = length;
  }
}

void QVRTqmComputeIsoOnMesh::GetBorderEdge(int edge, QVRRawCollint& triangles) const {
  if (edge < 1 || edge > GetBorderNbEdges()) return;
  triangles = m_borderTriangles[edge - 1];
}

void QVRTqmComputeIsoOnMesh::GetBorderEdge(int edge, QVRRawCollint& triangles, QVRRawColldouble& points) const {
  if (edge < 1 || edge > GetBorderNbEdges()) return;
  triangles = m_borderTriangles[edge - 1];
  points = m_borderPoints[edge - 1];
}

void QVRTqmComputeIsoOnMesh::GetBorderEdges(int edge, QVRRawCollint& vertices, double& length) const {
  if (edge < 1 || edge > GetBorderNbEdges()) return;
  vertices = m_borderVertices[edge - 1];
  length = m_borderLengths[edge - 1];
}

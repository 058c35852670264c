#include "QVRFyrMeshEnrichment.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRResult.h"

#include "QVRMathBox.h"
#include "QVRPolyTriangleTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// Where the points go in. The surface never changes (every new vertex lies on it), so the closest
/// point is that of the unedited mesh: the mesh's own location when it answers, else the search
/// tree of an unedited copy, built once. Each triangle of the mesh keeps the list of the pieces it
/// has been split into, which the insertions update, and the piece holding a foot is looked for
/// among those of the one or two triangles under it.
class Insertion {
public:
  /// `corners`: three vertex numbers per triangle of the unedited mesh, triangle t at 3 (t - 1).
  Insertion(QVRFyrPolygon& polygon, const std::vector<int>& corners, double tolerance)
      : m_polygon(polygon), m_corners(corners), m_tolerance(tolerance) {
    const QVRMathBox box = polygon.GetBoundingBox();
    m_scale = box.IsEmpty() ? 0.0 : 1e-10 * box.GetDiagonal();
    const int triangles = static_cast<int>(corners.size() / 3);
    m_origin.resize(triangles + 1);
    for (int t = 0; t <= triangles; ++t) m_origin[t] = t;
    m_pieces.resize(triangles + 1);
    // Triangles at each vertex, in one block: those of vertex v from m_aroundStart[v].
    const int vertices = corners.empty() ? 0 : *std::max_element(corners.begin(), corners.end());
    m_aroundStart.assign(vertices + 2, 0);
    for (int c : corners) ++m_aroundStart[c + 1];
    for (int v = 1; v <= vertices + 1; ++v) m_aroundStart[v] += m_aroundStart[v - 1];
    m_around.resize(corners.size());
    std::vector<int> next(m_aroundStart.begin(), m_aroundStart.end() - 1);
    for (std::size_t k = 0; k < corners.size(); ++k) m_around[next[corners[k]]++] = static_cast<int>(k / 3) + 1;
  }

  /// Triangles of the unedited mesh on edge a-b (at most two are used).
  void UnderEdge(int a, int b, int under[2]) const {
    under[0] = under[1] = 0;
    const int last = static_cast<int>(m_aroundStart.size()) - 2;
    if (a < 1 || a > last || b < 1 || b > last) return;
    const auto bBegin = m_around.begin() + m_aroundStart[b], bEnd = m_around.begin() + m_aroundStart[b + 1];
    int k = 0;
    for (int i = m_aroundStart[a]; i < m_aroundStart[a + 1] && k < 2; ++i)
      if (std::find(bBegin, bEnd, m_around[i]) != bEnd) under[k++] = m_around[i];
  }

  /// Points along a curve come one after the other: a point that lies on the triangle of the
  /// previous one, or on a triangle around its corners, is found there without a search. The
  /// triangle of the unedited mesh that holds p (within the scale), or 0.
  int Near(const QVRMathPoint& p, QVRMathPoint& foot) {
    if (m_last < 1) return 0;
    int c[3];
    if (!OriginalCorners(m_last, c)) return 0;
    int found = 0;
    double best = m_scale * m_scale;
    const auto test = [&](int t) {
      int v[3];
      QVRMathPoint q[3];
      if (!OriginalCorners(t, v)) return;
      for (int k = 0; k < 3; ++k) m_polygon.GetVertexCoordinates(v[k], q[k]);
      const QVRMathPoint on = QVRPolyTriangleTree::ClosestOnTriangle(p, q[0], q[1], q[2]);
      const double d = (on - p).SquareNorm();
      if (d <= best && (!found || d < best)) found = t, best = d, foot = on;
    };
    test(m_last);
    for (int k = 0; k < 3 && !found; ++k)
      for (int i = m_aroundStart[c[k]]; i < m_aroundStart[c[k] + 1] && !found; ++i) test(m_around[i]);
    return found;
  }
  void SetLast(int original) { m_last = original; }

  /// Inserts the foot unless it lies within the tolerance of a vertex of the piece it falls on;
  /// `under` names the triangles of the unedited mesh that hold it.
  void Insert(const QVRMathPoint& foot, const int under[2]) {
    int piece = 0;
    double best = 0.0;
    const double onIt = m_scale * m_scale;
    for (int k = 0; k < 2 && !(piece && best <= onIt); ++k) {
      const int original = under[k];
      if (original < 1 || original >= static_cast<int>(m_pieces.size())) continue;
      // A triangle never split is its own piece; the newest pieces, next to the latest point,
      // are tried first.
      const std::vector<int> alone{original};
      const std::vector<int>& pieces = m_pieces[original].empty() ? alone : m_pieces[original];
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        const int t = *it;
        QVRMathPoint c[3];
        if (!Corners(t, c)) continue;
        const double d = (QVRPolyTriangleTree::ClosestOnTriangle(foot, c[0], c[1], c[2]) - foot).SquareNorm();
        if (!piece || d < best) piece = t, best = d;
        if (best <= onIt) break;
      }
    }
    int v[3];
    QVRMathPoint c[3];
    if (!piece || !m_polygon.GetTriangle(piece, v) || !Corners(piece, c)) return;
    for (int k = 0; k < 3; ++k)
      if ((c[k] - foot).Norm() <= std::max(m_tolerance, m_scale)) return;
    for (int k = 0; k < 3; ++k) {
      QVRMathPoint side = QVRPolyTriangleTree::ClosestOnTriangle(foot, c[k], c[(k + 1) % 3], c[(k + 1) % 3]);
      if ((side - foot).Norm() <= m_scale) {
        SplitEdge(v[k], v[(k + 1) % 3], m_polygon.AddPoint(foot));
        return;
      }
    }
    SplitTriangle(piece, m_polygon.AddPoint(foot));
  }

private:
  bool OriginalCorners(int t, int v[3]) const {
    if (t < 1 || 3 * static_cast<std::size_t>(t) > m_corners.size()) return false;
    for (int k = 0; k < 3; ++k) v[k] = m_corners[3 * (t - 1) + k];
    return true;
  }
  bool Corners(int t, QVRMathPoint c[3]) const {
    int v[3];
    if (!m_polygon.GetTriangle(t, v)) return false;
    for (int k = 0; k < 3; ++k)
      if (!m_polygon.GetVertexCoordinates(v[k], c[k])) return false;
    return true;
  }
  void Replace(int t, const int a[3], const int b[3], const int* c) {
    const int original = t < static_cast<int>(m_origin.size()) ? m_origin[t] : 0;
    m_polygon.RemoveTriangle(t);
    if (original) {
      std::vector<int>& list = m_pieces[original];
      if (list.empty()) list.push_back(original);
      list.erase(std::remove(list.begin(), list.end(), t), list.end());
    }
    for (const int* corners : {a, b, c}) {
      if (!corners) continue;
      const int added = m_polygon.AddTriangle(corners[0], corners[1], corners[2]);
      if (added < 1) continue;
      if (added >= static_cast<int>(m_origin.size())) m_origin.resize(added + 1, 0);
      m_origin[added] = original;
      if (original) m_pieces[original].push_back(added);
    }
  }
  /// Splits the triangles of edge a-b at the new vertex x, keeping each triangle's orientation.
  void SplitEdge(int a, int b, int x) {
    int around[2] = {0, 0};
    m_polygon.GetTrianglesAroundEdge(a, b, around[0], around[1]);
    for (int t : around) {
      int v[3];
      if (t < 1 || !m_polygon.GetTriangle(t, v)) continue;
      for (int i = 0; i < 3; ++i) {
        const int p = v[i], q = v[(i + 1) % 3], c = v[(i + 2) % 3];
        if ((p == a && q == b) || (p == b && q == a)) {
          const int first[3] = {p, x, c}, second[3] = {x, q, c};
          Replace(t, first, second, nullptr);
          break;
        }
      }
    }
  }
  void SplitTriangle(int t, int x) {
    int v[3];
    if (!m_polygon.GetTriangle(t, v)) return;
    const int a[3] = {v[0], v[1], x}, b[3] = {v[1], v[2], x}, c[3] = {v[2], v[0], x};
    Replace(t, a, b, c);
  }

  QVRFyrPolygon& m_polygon;
  const std::vector<int>& m_corners;
  double m_tolerance;
  int m_last = 0;  // triangle of the unedited mesh under the latest point
  double m_scale = 0.0;
  std::vector<int> m_origin;               // triangle of the unedited mesh each triangle lies in
  std::vector<std::vector<int>> m_pieces;  // pieces of each split triangle of the unedited mesh
  std::vector<int> m_aroundStart, m_around;  // triangles of the unedited mesh at each vertex
};

}  // namespace

long QVRFyrMeshEnrichment::Run() {
  m_xyz.clear(), m_triangles.clear();
  if (!m_mesh || !m_cloud || !m_mesh->HasMesh()) return QVR_E_FAIL;
  const double tolerance = m_tolerance > 0.0 ? m_tolerance : 0.0;
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  // Point numbers are kept: a number the mesh does not answer for is added and removed again.
  // Triangles are numbered anew in order; `copyOf` takes the mesh's numbers to them.
  const int points = m_mesh->GetNbVertices();
  std::vector<int> gaps, copyOf(m_mesh->GetNbTriangles() + 1, 0), corners, indices;
  std::vector<double> coordinates(3 * static_cast<std::size_t>(points), 0.0);
  for (int p = 1; p <= points; ++p)
    if (!m_mesh->GetVertexPosition(p, &coordinates[3 * (p - 1)])) gaps.push_back(p);
  for (int t = 1; t <= m_mesh->GetNbTriangles(); ++t) {
    int v[3];
    if (!m_mesh->IsATriangle(t) || !m_mesh->GetTriangleVertices(t, v)) continue;
    if (v[0] < 1 || v[1] < 1 || v[2] < 1 || v[0] > points || v[1] > points || v[2] > points) continue;
    corners.insert(corners.end(), v, v + 3);
    for (int c : v) indices.push_back(c - 1);
    copyOf[t] = static_cast<int>(corners.size() / 3);
  }
  if (corners.empty() || !polygon->SetVertexAndTriangleArrays(points, coordinates.data(),
                                                               static_cast<int>(corners.size() / 3), indices.data()))
    return QVR_E_FAIL;
  for (int p : gaps) polygon->RemovePoint(p);
  if (polygon->GetNbTriangles(true) < 1) return QVR_E_FAIL;
  Insertion insertion(*polygon, corners, tolerance);
  // A copy to locate on, made only when the mesh cannot locate itself.
  QVRFyrPolygon* reference = nullptr;
  for (int c = 1; c <= m_cloud->GetNbPoints(); ++c) {
    double xyz[3], at[3];
    if (!m_cloud->GetPoint(c, xyz)) continue;
    int number = 0, second = 0, under[2] = {0, 0};
    QVRMathPoint foot;
    int kind = (number = insertion.Near(QVRMathPoint(xyz), foot)) ? 2 : -1;
    if (kind < 0) {
      kind = m_mesh->LocatePoint(xyz, at, number, second);
      foot = QVRMathPoint(at[0], at[1], at[2]);
      if (kind == 2) number = number >= 1 && number < static_cast<int>(copyOf.size()) ? copyOf[number] : 0;
    }
    if (kind < 0) {
      if (!reference) {
        reference = factory.CreateFyrPolygon();
        for (int p = 1; p <= points; ++p) {
          double q[3] = {0.0, 0.0, 0.0};
          m_mesh->GetVertexPosition(p, q);
          reference->AddPoint(q);
        }
        for (std::size_t k = 0; k + 2 < corners.size(); k += 3)
          reference->AddTriangle(corners[k], corners[k + 1], corners[k + 2]);
        for (int p : gaps) reference->RemovePoint(p);
      }
      reference->LocatePoint(foot, QVRMathPoint(xyz), kind, number, second);
    }
    if (kind == 2) under[0] = number;
    else if (kind == 1) insertion.UnderEdge(number, second, under);
    else continue;
    insertion.SetLast(under[0]);
    insertion.Insert(foot, under);
  }
  double* outXyz = nullptr;
  int* outTriangles = nullptr;
  int nPoints = 0, nTriangles = 0;
  if (polygon->GetVertexAndTriangleArrays(nPoints, outXyz, nTriangles, outTriangles)) {
    m_xyz.assign(outXyz, outXyz + 3 * nPoints);
    m_triangles.assign(outTriangles, outTriangles + 3 * nTriangles);
  }
  delete[] outXyz;
  delete[] outTriangles;
  return m_triangles.empty() ? QVR_E_FAIL : QVR_S_OK;
}

bool QVRFyrMeshEnrichment::GetResult(int& nPoints, float*& xyz, int& nTriangles, int*& triangles) const {
  nPoints = nTriangles = 0;
  xyz = nullptr;
  triangles = nullptr;
  if (m_triangles.empty()) return false;
  xyz = static_cast<float*>(std::malloc(m_xyz.size() * sizeof(float)));
  triangles = static_cast<int*>(std::malloc(m_triangles.size() * sizeof(int)));
  if (!xyz || !triangles) {
    std::free(xyz), std::free(triangles);
    xyz = nullptr, triangles = nullptr;
    return false;
  }
  for (size_t i = 0; i < m_xyz.size(); ++i) xyz[i] = static_cast<float>(m_xyz[i]);
  std::memcpy(triangles, m_triangles.data(), m_triangles.size() * sizeof(int));
  nPoints = static_cast<int>(m_xyz.size() / 3);
  nTriangles = static_cast<int>(m_triangles.size() / 3);
  return true;
}

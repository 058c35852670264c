/*
 * Replaces the non-triangular faces of a polygon by triangles. Run copies the face list and gives
 * each such face to a FaceTriangulation of its own, which numbers the face's vertices locally,
 * builds a triangulation, forces the sides into it and lets an optional regulariser change it. The
 * inside is then flooded from the sides, and its triangles are translated back to polygon numbers.
 * Faces and bars are written back together at the end.
 */
#include "QVRPolyTriangulateOper2D.h"

#include "QVRPolyConstrainedTriangulation2D.h"
#include "QVRPolyPolygon2D.h"
#include "QVRPolyPolygonTools2D.h"
#include "QVRPolyRegularizeOper2D.h"
#include "QVRResult.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Face = QVRPolyPolygon2D::Face;
using Edge = std::pair<int, int>;

// Smaller number first, so that (5, 2) and (2, 5) are one key in a set.
Edge Undirected(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

bool IsTriangle(const Face& face) {
  QVRPolyPolygon2D one;
  one.SetFaces({face});
  return QVRPolyPolygonTools2D::IsTriangular(one);
}

// One face: its vertices in a triangulation of their own, its sides as constraints, then the
// triangles reached from the left of its sides without crossing a side.
class FaceTriangulation {
public:
  FaceTriangulation(const QVRPolyExactArithmetic& arithmetic, const QVRPolyPolygon2D& polygon, const Face& face)
      : m_polygon(polygon), m_face(face), m_cdt(arithmetic) {}

  bool Run(bool withFreeVertices, const QVRPolyRegularizeOper2D* regularizer, std::vector<Face>& triangles,
           std::vector<Edge>& newEdges);

private:
  int Local(int vertex);
  bool MarkInside(std::vector<char>& inside) const;

  const QVRPolyPolygon2D& m_polygon;
  const Face& m_face;
  QVRPolyConstrainedTriangulation2D m_cdt;
  std::map<int, int> m_local;
  std::vector<int> m_global;
};

// Gives a 1-based polygon vertex its local number, adding the point on first use, or -1 when the
// number is out of range. m_global is the way back and is indexed by local number, so points must
// be numbered from 0 in the order they are added.
int FaceTriangulation::Local(int vertex) {
  if (vertex < 1 || vertex > m_polygon.GetNbVertices()) return -1;
  auto found = m_local.find(vertex);
  if (found != m_local.end()) return found->second;
  const QVRMathPoint2D& p = m_polygon.Vertices()[vertex - 1];
  const int k = m_cdt.AddPoint(p.x(), p.y());
  m_local.insert({vertex, k});
  m_global.push_back(vertex);
  return k;
}

// Floods from the triangles that hold a side in its own direction, stopping at fixed sides.
// `inside` must come in zeroed with one entry per triangle.
bool FaceTriangulation::MarkInside(std::vector<char>& inside) const {
  const auto& tr = m_cdt.Triangles();
  std::set<Edge> directed(m_face.sides.begin(), m_face.sides.end());
  std::vector<int> front;
  for (const Edge& s : m_face.sides) {
    int side = -1;
    const int t = m_cdt.FindDirectedSide(m_local.at(s.first), m_local.at(s.second), side);
    if (t < 0) return false;
    if (!inside[t]) inside[t] = 1, front.push_back(t);
  }
  while (!front.empty()) {
    const int t = front.back();
    front.pop_back();
    for (int side = 0; side < 3; ++side) {
      const int u = tr[t].n[side];
      if (u >= 0 && !tr[t].fixed[side] && !inside[u]) inside[u] = 1, front.push_back(u);
    }
  }
  // The region must lie on the left of every side: the right of a side that is not a side both
  // ways stays outside.
  for (const Edge& s : m_face.sides) {
    // A side listed both ways, such as (3, 7) and (7, 3), has the face on both its sides, so its
    // right may well be inside.
    if (directed.count({s.second, s.first})) continue;
    int side = -1;
    const int t = m_cdt.FindDirectedSide(m_local.at(s.second), m_local.at(s.first), side);
    if (t >= 0 && inside[t]) return false;
  }
  return true;
}

bool FaceTriangulation::Run(bool withFreeVertices, const QVRPolyRegularizeOper2D* regularizer,
                            std::vector<Face>& triangles, std::vector<Edge>& newEdges) {
  for (const Edge& s : m_face.sides)
    if (Local(s.first) < 0 || Local(s.second) < 0 || s.first == s.second) return false;
  // Free vertices become points before Build, but no constraint is attached to them.
  if (withFreeVertices)
    for (int v : m_face.freeVertices)
      if (Local(v) < 0) return false;
  if (m_face.sides.empty() || !m_cdt.Build() || m_cdt.Triangles().empty()) return false;
  std::set<Edge> constraints;
  // Undirected pairs insert a side that is listed both ways only once.
  for (const Edge& s : m_face.sides) constraints.insert(Undirected(m_local.at(s.first), m_local.at(s.second)));
  for (const Edge& c : constraints)
    if (!m_cdt.InsertConstraint(c.first, c.second)) return false;
  // The constraints must come out as single edges: a side with a face vertex on it is no side.
  for (const Edge& c : constraints) {
    int side = -1;
    if (m_cdt.FindDirectedSide(c.first, c.second, side) < 0 && m_cdt.FindDirectedSide(c.second, c.first, side) < 0)
      return false;
  }
  // This has to come before the flood: the inside flags are indexed by triangle and would not
  // match a triangulation changed afterwards.
  if (regularizer) regularizer->Run(m_cdt);
  std::vector<char> inside(m_cdt.Triangles().size(), 0);
  if (!MarkInside(inside)) return false;
  const auto& tr = m_cdt.Triangles();
  for (size_t t = 0; t < tr.size(); ++t) {
    if (!inside[t]) continue;
    Face triangle;
    for (int side = 0; side < 3; ++side) {
      // Side i runs from corner i to the next one, so side 2 closes the triangle from v[2] to
      // v[0].
      const int a = m_global[tr[t].v[side]], b = m_global[tr[t].v[side == 2 ? 0 : side + 1]];
      triangle.sides.push_back({a, b});
      // An edge that is not fixed is met from both triangles beside it and so is reported twice;
      // the caller's set keeps one.
      if (!tr[t].fixed[side]) newEdges.push_back(Undirected(a, b));
    }
    triangles.push_back(std::move(triangle));
  }
  return true;
}

}  // namespace

long QVRPolyTriangulateOper2D::Run(QVRPolyPolygon2D& polygon) const {
  const std::vector<Face> faces = polygon.Faces();
  std::vector<Face> result;
  std::set<Edge> bars;
  for (const QVRPolyPolygon2D::Bar& b : polygon.Bars()) bars.insert(Undirected(b.first, b.second));
  std::vector<QVRPolyPolygon2D::Bar> allBars = polygon.Bars();
  long status = QVR_S_OK;
  for (size_t f = 0; f < faces.size(); ++f) {
    // After the first failure the remaining faces are only carried over, so the list keeps its
    // order and loses no face.
    if (status != QVR_S_OK || IsTriangle(faces[f])) {
      result.push_back(faces[f]);
      continue;
    }
    std::vector<Face> triangles;
    std::vector<Edge> newEdges;
    FaceTriangulation one(m_arithmetic, polygon, faces[f]);
    // Triangles and edges are filled in only after every check has passed, so a failed face
    // contributes neither.
    if (!one.Run(!m_ignoreFreeVertices, m_regularizer, triangles, newEdges)) {
      status = QVR_E_FAIL;
      result.push_back(faces[f]);
      continue;
    }
    for (Face& t : triangles) result.push_back(std::move(t));
    for (const Edge& e : newEdges)
      if (bars.insert(e).second) allBars.push_back({e.first, e.second, kDiagonalTag});
  }
  polygon.SetFaces(std::move(result));
  polygon.SetBars(std::move(allBars));
  return status;
}

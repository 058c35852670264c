/*
 * Finds triangles with a corner angle below a threshold and repairs them in place. A triangle with
 * one very wide angle has its longest side flipped, other thin ones have their shortest side
 * collapsed, and one with a repeated corner is removed. Both repairs work out the result on copied
 * corner positions and test it first, so a refused repair leaves the mesh as it was. Since a
 * repair changes neighbouring triangles too, corners are read from the mesh again for the next
 * number in the list.
 */
#include "QVRPolyFixSmallAngleTrianglesOper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"

namespace {

// 120 degrees. Angles of 5, 5 and 170 lead to a flip, angles of 5, 87 and 88 to a collapse.
constexpr double kCapAngle = 2.0 * QVRPI / 3.0;

struct Corners {
  int v[3];
  QVRMathPoint p[3];
};

// Also false for a number without a live triangle, which lets callers walk through number ranges
// with gaps or lists with outdated entries.
bool ReadCorners(const QVRIPolyMesh& mesh, int t, Corners& c) {
  if (!mesh.GetTriangle(t, c.v)) return false;
  mesh.GetTrianglePositions(t, c.p[0], c.p[1], c.p[2]);
  return c.p[0].IsFinite() && c.p[1].IsFinite() && c.p[2].IsFinite();
}

QVRMathVector Normal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) { return (b - a).Cross(c - a); }

// Angle at corner i, 0 when a side at it has no length.
double AngleAt(const Corners& c, int i) {
  const QVRMathVector u = c.p[(i + 1) % 3] - c.p[i], w = c.p[(i + 2) % 3] - c.p[i];
  if (u.SquareNorm() == 0.0 || w.SquareNorm() == 0.0) return 0.0;
  return u.GetAngleTo(w);
}

double SmallestAngle(const Corners& c) { return std::min({AngleAt(c, 0), AngleAt(c, 1), AngleAt(c, 2)}); }

bool HasRepeatedCorner(const Corners& c) { return c.v[0] == c.v[1] || c.v[1] == c.v[2] || c.v[0] == c.v[2]; }

bool Contains(const int v[3], int x) { return v[0] == x || v[1] == x || v[2] == x; }

// Live triangles having both a and b as corners.
std::vector<int> EdgeTriangles(const QVRIPolyMesh& mesh, int a, int b) {
  QVRRawCollint around;
  mesh.GetTrianglesAroundVertex(a, around);
  std::vector<int> out;
  for (int t : around.Vector()) {
    int v[3];
    if (mesh.GetTriangle(t, v) && Contains(v, b)) out.push_back(t);
  }
  return out;
}

// A border vertex has at least one side that belongs to exactly one triangle.
bool IsBorderVertex(const QVRIPolyMesh& mesh, int v) {
  QVRRawCollint neighbours;
  mesh.GetVertexNeighbours(v, neighbours);
  for (int w : neighbours.Vector())
    if (EdgeTriangles(mesh, v, w).size() == 1) return true;
  return false;
}

int ThirdCorner(const int v[3], int a, int b) {
  for (int i = 0; i < 3; ++i)
    if (v[i] != a && v[i] != b) return v[i];
  return 0;
}

// The common neighbours of u and w must be exactly the apexes of the edge's triangles.
bool LinkConditionHolds(const QVRIPolyMesh& mesh, int u, int w, const std::vector<int>& edgeTriangles) {
  // With edge triangles (u, w, 3) and (w, u, 4), a further shared neighbour 5 refuses the
  // collapse: sides u-5 and w-5 would become one side carrying the triangles of both.
  std::vector<int> apexes;
  for (int t : edgeTriangles) {
    int v[3];
    mesh.GetTriangle(t, v);
    apexes.push_back(ThirdCorner(v, u, w));
  }
  QVRRawCollint nu, nw;
  mesh.GetVertexNeighbours(u, nu);
  mesh.GetVertexNeighbours(w, nw);
  int common = 0;
  for (int x : nu.Vector()) {
    if (x == w || !nw.Locate(x)) continue;
    if (std::find(apexes.begin(), apexes.end(), x) == apexes.end()) return false;
    ++common;
  }
  return common == static_cast<int>(apexes.size());
}

// Whether moving u to `pos` and w onto u keeps every other triangle of u and w unfolded.
bool CollapseKeepsOrientation(const QVRIPolyMesh& mesh, int u, int w, const QVRMathPoint& pos) {
  for (int x : {u, w}) {
    QVRRawCollint around;
    mesh.GetTrianglesAroundVertex(x, around);
    for (int t : around.Vector()) {
      Corners c;
      // Triangles holding both ends disappear in the collapse, so their normals do not matter.
      if (!ReadCorners(mesh, t, c) || (Contains(c.v, u) && Contains(c.v, w))) continue;
      const QVRMathVector before = Normal(c.p[0], c.p[1], c.p[2]);
      for (int i = 0; i < 3; ++i)
        if (c.v[i] == u || c.v[i] == w) c.p[i] = pos;
      const QVRMathVector after = Normal(c.p[0], c.p[1], c.p[2]);
      // A neighbour that has no area beforehand has a zero normal, gives a dot product of 0 and so
      // blocks the collapse as well.
      if (after.SquareNorm() == 0.0 || before.Dot(after) <= 0.0) return false;
    }
  }
  return true;
}

// Merges w into u (u moves to `pos`). Replacement triangles are added before the old ones go, so
// that u is never left without a triangle.
void DoCollapse(QVRIPolyMesh& mesh, int u, int w, const QVRMathPoint& pos) {
  mesh.SetVertexPosition(u, pos);
  QVRRawCollint around;
  mesh.GetTrianglesAroundVertex(w, around);
  for (int t : around.Vector()) {
    int v[3];
    mesh.GetTriangle(t, v);
    // (w, 5, 6) is replaced by (u, 5, 6) with its corner order, and so its orientation, kept. (u,
    // w, 7) gets no replacement and simply goes in the loop below.
    if (Contains(v, u)) continue;
    for (int& x : v)
      if (x == w) x = u;
    mesh.AddTriangle(v[0], v[1], v[2]);
  }
  for (int t : around.Vector()) mesh.RemoveTriangle(t, 1);
}

bool CollapseShortestSide(QVRIPolyMesh& mesh, const Corners& c) {
  int s = 0;
  // Side s runs from corner s to the next one, so s = 2 is the side from corner 2 back to corner
  // 0.
  for (int i = 1; i < 3; ++i)
    if (c.p[i].SquareDistanceTo(c.p[(i + 1) % 3]) < c.p[s].SquareDistanceTo(c.p[(s + 1) % 3])) s = i;
  int u = c.v[s], w = c.v[(s + 1) % 3];
  const std::vector<int> edge = EdgeTriangles(mesh, u, w);
  if (edge.empty() || edge.size() > 2 || !LinkConditionHolds(mesh, u, w, edge)) return false;
  const bool uBorder = IsBorderVertex(mesh, u), wBorder = IsBorderVertex(mesh, w);
  if (uBorder && wBorder && edge.size() == 2) return false;  // would pinch the surface
  // The vertex merged away is w, so a lone border vertex has to be u to survive.
  if (wBorder && !uBorder) std::swap(u, w);
  QVRMathPoint pu, pw;
  mesh.GetVertexPosition(u, pu);
  mesh.GetVertexPosition(w, pw);
  // With one border end the outline stays in place; otherwise the ends meet halfway. The
  // comparison is symmetric, so the swap above does not affect it.
  const QVRMathPoint pos = (uBorder != wBorder) ? pu : (pu + pw) * 0.5;
  if (!CollapseKeepsOrientation(mesh, u, w, pos)) return false;
  DoCollapse(mesh, u, w, pos);
  return true;
}

bool FlipLongestSide(QVRIPolyMesh& mesh, int t, const Corners& c) {
  // The longest side lies opposite the widest angle, so the corner found here is the one not on
  // the side to flip.
  int apex = 0;
  for (int i = 1; i < 3; ++i)
    if (AngleAt(c, i) > AngleAt(c, apex)) apex = i;
  const int a = c.v[(apex + 1) % 3], b = c.v[(apex + 2) % 3];
  const std::vector<int> edge = EdgeTriangles(mesh, a, b);
  if (edge.size() != 2) return false;
  const int other = edge[0] == t ? edge[1] : edge[0];
  Corners o;
  if (!ReadCorners(mesh, other, o)) return false;
  QVRMathPoint pa = c.p[(apex + 1) % 3], pb = c.p[(apex + 2) % 3], pc = c.p[apex], pd;
  const int d = ThirdCorner(o.v, a, b);
  mesh.GetVertexPosition(d, pd);
  // The sum still gives a direction when this triangle is flat and its own normal is zero.
  const QVRMathVector before = Normal(pa, pb, pc) + Normal(o.p[0], o.p[1], o.p[2]);
  const QVRMathVector n1 = Normal(pc, pa, pd), n2 = Normal(pd, pb, pc);
  // Both new triangles must face the old way, which fails when the new diagonal passes outside the
  // old side. With a (0,0), b (4,0), apex (2,1) and d (7,-1), the diagonal crosses the line ab at
  // x = 4.5, n2 points backwards and the flip is refused.
  if (n1.Dot(before) <= 0.0 || n2.Dot(before) <= 0.0) return false;
  const Corners f1 = {{c.v[apex], a, d}, {pc, pa, pd}}, f2 = {{d, b, c.v[apex]}, {pd, pb, pc}};
  // The worst angle of the pair must strictly grow; an equal one is refused, so flips that gain
  // nothing cannot alternate.
  if (std::min(SmallestAngle(f1), SmallestAngle(f2)) <= std::min(SmallestAngle(c), SmallestAngle(o))) return false;
  return mesh.FlipEdge(a, b);
}

}  // namespace

int QVRPolyFixSmallAngleTrianglesOper::GetSmallAngleTriangles(QVRRawCollint& triangles) const {
  triangles.RemoveAll();
  const QVRIPolyMesh* mesh = GetMesh();
  if (!mesh) return 0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    Corners c;
    if (!ReadCorners(*mesh, t, c)) continue;
    if (HasRepeatedCorner(c) || Normal(c.p[0], c.p[1], c.p[2]).SquareNorm() == 0.0 || SmallestAngle(c) < m_angle)
      triangles.Append(t);
  }
  return triangles.Size();
}

int QVRPolyFixSmallAngleTrianglesOper::RunOnSelectedTriangles(const QVRRawCollint& triangles) {
  QVRIPolyMesh* mesh = GetMesh();
  if (!mesh) return -1;
  int repaired = 0;
  // The count goes up once per repaired entry, even where a collapse takes two triangles away.
  for (int t : triangles.Vector()) {
    Corners c;
    if (!ReadCorners(*mesh, t, c)) continue;
    if (HasRepeatedCorner(c)) {
      mesh->RemoveTriangle(t, 1);  // covers nothing
      ++repaired;
      continue;
    }
    const bool flat = Normal(c.p[0], c.p[1], c.p[2]).SquareNorm() == 0.0;
    if (!flat && SmallestAngle(c) >= m_angle) continue;
    // Three distinct aligned corners have 180 degrees at the middle one and are flipped. If two
    // corners coincide, AngleAt gives 0 at both, so the triangle goes to the collapse, where the
    // side without length is the shortest.
    const bool cap = std::max({AngleAt(c, 0), AngleAt(c, 1), AngleAt(c, 2)}) > kCapAngle;
    if (cap ? FlipLongestSide(*mesh, t, c) : CollapseShortestSide(*mesh, c)) ++repaired;
  }
  return repaired;
}

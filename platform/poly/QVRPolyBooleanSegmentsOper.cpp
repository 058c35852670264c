/*
 * Finds the segments along which the triangles of two meshes cross. Run reads each mesh into a
 * MeshSide, which pairs original positions with grid points, puts the second side in a BoxTree,
 * and hands each nearby triangle pair to Crossings. Side and containment questions are answered on
 * the grid points, while output coordinates come from the original positions. Crossings keeps maps
 * of the points and segments made so far, so neighbouring pairs reuse the same numbers and their
 * segments join end to end. Both sides must be read before the tree is built, and must outlive the
 * tree query loop.
 */
#include "QVRPolyBooleanSegmentsOper.h"

#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathVector.h"
#include "QVRPolyExactPredicates.h"
#include "QVRResult.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

using QVRPolyExactPredicates::CrossComponent;
using QVRPolyExactPredicates::GridPoint;
using QVRPolyExactPredicates::Orient3d;
using QVRPolyExactPredicates::Sign;
using QVRPolyExactPredicates::Wide;

/// The live triangles of one mesh with the positions and grid points of their corners.
struct MeshSide {
  std::vector<std::array<int, 3>> corners;  // by triangle number; {0, 0, 0} for none
  std::vector<QVRMathPoint> position;       // by vertex number
  std::vector<GridPoint> grid;              // by vertex number
  std::vector<int> triangles;               // live triangles with area, increasing
  std::vector<int> normalAxis;              // by triangle number: axis of the normal's largest component
  std::vector<int> normalSign;              // its sign

  bool Read(QVRIPolyMesh* mesh, const QVRPolyExactArithmetic& exact);
  const GridPoint& G(int triangle, int k) const { return grid[corners[triangle][k]]; }
};

// Fills the side from the mesh, whose numbers start at 1, hence the arrays of size nt + 1 and nv +
// 1. A vertex is checked and snapped when a triangle first uses it, so a bad position on an unused
// vertex does not make the read fail.
bool MeshSide::Read(QVRIPolyMesh* mesh, const QVRPolyExactArithmetic& exact) {
  const int nt = mesh->GetMaxTriangleNumber(), nv = mesh->GetMaxVertexNumber();
  corners.assign(nt + 1, {0, 0, 0});
  position.assign(nv + 1, QVRMathPoint());
  grid.assign(nv + 1, GridPoint{0, 0, 0});
  normalAxis.assign(nt + 1, 0);
  normalSign.assign(nt + 1, 0);
  std::vector<unsigned char> read(nv + 1, 0);
  // Coordinates may reach 2^40 grid steps either side of zero. The relative slack of 1e-9 admits a
  // value that rounding has pushed just past the bound: with a step of 1 it adds about 1100 to
  // 1099511627776.
  const double limit = std::ldexp(exact.GetStep(), 40) * (1.0 + 1e-9);
  for (int t = 1; t <= nt; ++t) {
    int v[3];
    // Numbers without a triangle keep the corners {0, 0, 0} and never enter the list of live
    // triangles.
    if (!mesh->GetTriangle(t, v)) continue;
    for (int k = 0; k < 3; ++k) {
      if (v[k] < 1 || v[k] > nv) return false;
      if (read[v[k]]) continue;
      QVRMathPoint& p = position[v[k]];
      if (!mesh->GetVertexPosition(v[k], p) || !p.IsFinite()) return false;
      for (int i = 0; i < 3; ++i) {
        if (std::fabs(p[i]) > limit) return false;
        grid[v[k]][i] = exact.Snap(p[i]);
      }
      read[v[k]] = 1;
    }
    corners[t] = {v[0], v[1], v[2]};
    // The largest normal component picks the projection used later for coplanar tests. Corners
    // (0,0,0), (4,0,0), (0,3,0) have the normal (0,0,12), so axis 2 and sign +1; on a tie the
    // lower axis stays. If best remains 0 the corners are collinear on the grid, and the triangle
    // is left out even if its original positions span a small area.
    Wide best = 0;
    for (int k = 0; k < 3; ++k) {
      const Wide n = CrossComponent(grid[v[0]], grid[v[1]], grid[v[2]], k);
      if ((n < 0 ? -n : n) > best) {
        best = n < 0 ? -n : n;
        normalAxis[t] = k;
        normalSign[t] = Sign(n);
      }
    }
    if (best > 0) triangles.push_back(t);
  }
  return true;
}

/// Bounding-volume tree over the triangles of one side, for box queries.
class BoxTree {
public:
  BoxTree(const MeshSide& side, double margin);
  /// The triangles whose box meets `box`, in increasing number.
  void Query(const QVRMathBox& box, std::vector<int>& out) const;

private:
  struct Node {
    QVRMathBox box;
    int begin, end, right;  // right child index, -1 for a leaf; the left child follows its parent
  };
  int Build(int begin, int end);
  // Runs parallel to m_entries: Build permutes both in the same way, so that a node can name its
  // triangles by a plain range.
  std::vector<QVRMathBox> m_boxes;  // by entry
  std::vector<int> m_entries;       // triangle numbers
  std::vector<Node> m_nodes;
};

QVRMathBox TriangleBox(const MeshSide& side, int t, double margin) {
  QVRMathBox box;
  for (int k = 0; k < 3; ++k) box.AddInside(side.position[side.corners[t][k]]);
  const QVRMathVector grow(margin, margin, margin);
  return QVRMathBox(box.GetLowLimit() - grow, box.GetHighLimit() + grow);
}

BoxTree::BoxTree(const MeshSide& side, double margin) : m_entries(side.triangles) {
  for (int t : m_entries) m_boxes.push_back(TriangleBox(side, t, margin));
  if (!m_entries.empty()) Build(0, static_cast<int>(m_entries.size()));
}

// Builds the subtree over entries [begin, end) and returns its node index. Nodes are stored in
// preorder: 20 entries give root 0, left child 1 with leaves 2 and 3, and right child 4 with
// leaves 5 and 6, each leaf holding 5 entries.
int BoxTree::Build(int begin, int end) {
  const int index = static_cast<int>(m_nodes.size());
  m_nodes.push_back({QVRMathBox(), begin, end, -1});
  QVRMathBox box;
  for (int i = begin; i < end; ++i) box.AddInside(m_boxes[i]);
  // Written through the index, as is the right child below, because the recursive calls append to
  // m_nodes and may move its storage.
  m_nodes[index].box = box;
  if (end - begin <= 8) return index;
  const QVRMathVector size = box.GetHighLimit() - box.GetLowLimit();
  const int axis = size[0] >= size[1] && size[0] >= size[2] ? 0 : (size[1] >= size[2] ? 1 : 2);
  std::vector<int> order(end - begin);
  for (int i = 0; i < end - begin; ++i) order[i] = begin + i;
  const int middle = (end - begin) / 2;
  // Twice the centre of the box along the axis; the factor does not matter for comparing.
  auto centre = [this, axis](int i) { return m_boxes[i].GetLowLimit()[axis] + m_boxes[i].GetHighLimit()[axis]; };
  // A full sort is not needed, as only membership of the two halves counts. Breaking ties by index
  // keeps the halves at equal size even when many centres coincide.
  std::nth_element(order.begin(), order.begin() + middle, order.end(),
                   [&](int a, int b) { return centre(a) < centre(b) || (centre(a) == centre(b) && a < b); });
  // The new order is gathered in temporaries first, since copying within the same range would
  // overwrite entries still to be read.
  std::vector<QVRMathBox> boxes;
  std::vector<int> entries;
  for (int i : order) {
    boxes.push_back(m_boxes[i]);
    entries.push_back(m_entries[i]);
  }
  std::copy(boxes.begin(), boxes.end(), m_boxes.begin() + begin);
  std::copy(entries.begin(), entries.end(), m_entries.begin() + begin);
  // The left half must be built first, straight after its parent was appended: Query finds it at
  // index + 1 without a stored link.
  Build(begin, begin + middle);
  const int right = Build(begin + middle, end);
  m_nodes[index].right = right;
  return index;
}

// Boxes that merely touch count as overlapping, so contact at a face, edge or corner is not lost.
bool Overlap(const QVRMathBox& a, const QVRMathBox& b) {
  for (int i = 0; i < 3; ++i)
    if (a.GetLowLimit()[i] > b.GetHighLimit()[i] || b.GetLowLimit()[i] > a.GetHighLimit()[i]) return false;
  return true;
}

void BoxTree::Query(const QVRMathBox& box, std::vector<int>& out) const {
  out.clear();
  if (m_nodes.empty()) return;
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const Node& n = m_nodes[stack.back()];
    const int index = stack.back();
    stack.pop_back();
    if (!Overlap(n.box, box)) continue;
    if (n.right < 0) {
      for (int i = n.begin; i < n.end; ++i)
        if (Overlap(m_boxes[i], box)) out.push_back(m_entries[i]);
    } else {
      stack.push_back(n.right);
      stack.push_back(index + 1);
    }
  }
  // The traversal order depends on the tree's shape; sorting makes the numbering of points and
  // segments independent of it.
  std::sort(out.begin(), out.end());
}

QVRPolyBooleanCell VertexCell(int v) { return {0, v, 0}; }
// Ordering the ends gives both triangles at a shared edge the same cell, although they usually run
// along it in opposite directions. PointOf relies on this to recognise a point.
QVRPolyBooleanCell EdgeCell(int a, int b) { return {1, std::min(a, b), std::max(a, b)}; }
QVRPolyBooleanCell TriangleCell(int t) { return {2, t, 0}; }

/// Where a vertex lying in the plane of triangle t lies in it: the triangle, one of its edges or
/// vertices, or nowhere (kind -1).
QVRPolyBooleanCell LocateCoplanarVertex(const MeshSide& side, int t, const GridPoint& p) {
  // Dropping the axis of the largest normal component keeps the projected triangle from
  // collapsing. Multiplying by the normal's sign then makes inside positive for either
  // orientation.
  const int axis = side.normalAxis[t], sign = side.normalSign[t];
  int zeros = 0, zeroEdge[2] = {0, 0};
  for (int j = 0; j < 3; ++j) {
    const int s = Sign(CrossComponent(side.G(t, j), side.G(t, (j + 1) % 3), p, axis)) * sign;
    if (s < 0) return {};
    if (s == 0 && zeros < 2)
      zeroEdge[zeros++] = j;
    else if (s == 0)
      ++zeros;
  }
  const auto& c = side.corners[t];
  if (zeros == 0) return TriangleCell(t);
  // A single zero means the point is inside that edge. For the projected corners (0,0), (4,0),
  // (0,3) and the point (2,0), the three values are 0, 6 and 6, giving the edge between corners 0
  // and 1.
  if (zeros == 1) return EdgeCell(c[zeroEdge[0]], c[(zeroEdge[0] + 1) % 3]);
  // Two edges through the point: their shared corner.
  const int shared = zeroEdge[0] == 0 && zeroEdge[1] == 2 ? 0 : zeroEdge[1];
  // Edge j runs from corner j to j + 1, so edges 0 and 1 share corner 1, edges 1 and 2 share
  // corner 2, and edges 0 and 2 share corner 0.
  return VertexCell(c[shared]);
}

/// Where the segment p-q, whose ends lie strictly on both sides of the plane of triangle t, goes
/// through t: the triangle, one of its edges or vertices, or nowhere (kind -1).
QVRPolyBooleanCell LocateCrossing(const MeshSide& side, int t, const GridPoint& p, const GridPoint& q) {
  int signs[3], positive = 0, negative = 0;
  for (int j = 0; j < 3; ++j) {
    // Tells on which side the line p-q passes the edge j. The line goes through the triangle when
    // it passes the three edges on the same side, whichever side that is; a zero means it meets
    // the edge's line.
    signs[j] = Orient3d(p, q, side.G(t, j), side.G(t, (j + 1) % 3));
    positive += signs[j] > 0;
    negative += signs[j] < 0;
  }
  if (positive > 0 && negative > 0) return {};
  const auto& c = side.corners[t];
  const int zeros = 3 - positive - negative;
  if (zeros == 0) return TriangleCell(t);
  if (zeros == 1)
    for (int j = 0; j < 3; ++j)
      if (signs[j] == 0) return EdgeCell(c[j], c[(j + 1) % 3]);
  // Two zeros put the crossing on the corner those edges share, which is the one opposite the
  // remaining edge j: corner j + 2.
  if (zeros == 2)
    for (int j = 0; j < 3; ++j)
      if (signs[j] != 0) return VertexCell(c[(j + 2) % 3]);
  return {};
}

/// The point where the edge a-b of `edges` meets the plane of triangle t of `planes`.
QVRMathPoint EdgePlanePoint(const MeshSide& edges, int a, int b, const MeshSide& planes, int t) {
  const QVRMathPoint &p = edges.position[a], &q = edges.position[b];
  const auto& c = planes.corners[t];
  const QVRMathPoint &c0 = planes.position[c[0]], &c1 = planes.position[c[1]], &c2 = planes.position[c[2]];
  const QVRMathVector n = (c1 - c0).Cross(c2 - c0);
  // Distances to the plane scaled by the length of n, which cancels in the quotient. With dp = 3
  // and dq = -1, s is 0.75, three quarters of the way from p to q.
  const double dp = n.Dot(p - c0), dq = n.Dot(q - c0);
  double s = dp != dq ? dp / (dp - dq) : 0.5;
  // The ends are strictly on opposite sides on the grid, but the unsnapped positions may disagree
  // when an end is very near the plane. Clamping keeps the point on the edge.
  s = std::min(1.0, std::max(0.0, s));
  return p + (q - p) * s;
}

/// The middle of the shortest segment between the lines of two edges.
QVRMathPoint EdgeEdgePoint(const QVRMathPoint& p, const QVRMathPoint& q, const QVRMathPoint& r, const QVRMathPoint& s) {
  const QVRMathVector u = q - p, v = s - r, w = p - r;
  const double a = u.Dot(u), b = u.Dot(v), c = v.Dot(v), d = u.Dot(w), e = v.Dot(w);
  const double den = a * c - b * b;
  double sp = 0.5, sr = 0.5;
  // For parallel or nearly parallel edges the denominator vanishes, and the middles of both edges
  // are used instead.
  if (den > 1e-300 * a * c && den > 0.0) {
    sp = std::min(1.0, std::max(0.0, (b * e - c * d) / den));
    sr = std::min(1.0, std::max(0.0, (a * e - b * d) / den));
  }
  return (p + u * sp + (r + v * sr).AsVector()) * 0.5;
}

/// The crossing computation of one run.
class Crossings {
public:
  Crossings(const MeshSide& first, const MeshSide& second, QVRPolyBooleanSegments& out)
      : m_a(first), m_b(second), m_out(out) {}
  void Pair(int ta, int tb);

private:
  using Key = std::array<int, 6>;
  int PointOf(const QVRPolyBooleanCell& onA, const QVRPolyBooleanCell& onB);
  QVRMathPoint Position(const QVRPolyBooleanCell& onA, const QVRPolyBooleanCell& onB) const;
  void Features(const MeshSide& self, int ts, const MeshSide& other, int to, bool selfIsFirst, std::vector<int>& ids);

  const MeshSide& m_a;
  const MeshSide& m_b;
  QVRPolyBooleanSegments& m_out;
  std::map<Key, int> m_points;
  std::map<std::pair<int, int>, int> m_segments;
};

QVRMathPoint Crossings::Position(const QVRPolyBooleanCell& onA, const QVRPolyBooleanCell& onB) const {
  // A vertex cell gives the vertex's own position with no computation, the first mesh taking
  // precedence when both cells are vertices. The last case can assume two edges, because Features
  // always pairs a vertex or an edge with the other cell.
  if (onA.kind == 0) return m_a.position[onA.a];
  if (onB.kind == 0) return m_b.position[onB.a];
  if (onA.kind == 1 && onB.kind == 2) return EdgePlanePoint(m_a, onA.a, onA.b, m_b, onB.a);
  if (onA.kind == 2 && onB.kind == 1) return EdgePlanePoint(m_b, onB.a, onB.b, m_a, onA.a);
  return EdgeEdgePoint(m_a.position[onA.a], m_a.position[onA.b], m_b.position[onB.a], m_b.position[onB.b]);
}

/// The 1-based number of the point held by these two cells, made on first need.
int Crossings::PointOf(const QVRPolyBooleanCell& onA, const QVRPolyBooleanCell& onB) {
  const Key key{onA.kind, onA.a, onA.b, onB.kind, onB.a, onB.b};
  auto it = m_points.find(key);
  if (it != m_points.end()) return it->second;
  m_out.points.push_back({Position(onA, onB), onA, onB});
  const int number = static_cast<int>(m_out.points.size());
  m_points.emplace(key, number);
  return number;
}

/// The points of triangle `ts` of `self` that lie in triangle `to` of `other`: its vertices in the
/// other's plane and the crossings of its edges through that plane.
void Crossings::Features(const MeshSide& self, int ts, const MeshSide& other, int to, bool selfIsFirst,
                         std::vector<int>& ids) {
  const auto& c = self.corners[ts];
  int side[3];
  // The signs decide each corner's role: zero is tested as a vertex in the plane, and opposite
  // signs at two ends make the edge cross it.
  for (int k = 0; k < 3; ++k) side[k] = Orient3d(other.G(to, 0), other.G(to, 1), other.G(to, 2), self.grid[c[k]]);
  auto add = [&](const QVRPolyBooleanCell& own, const QVRPolyBooleanCell& there) {
    if (there.kind < 0) return;
    // The first mesh's cell always comes first in the key, so a crossing of two edges, found once
    // from each triangle, resolves to one number.
    const int id = selfIsFirst ? PointOf(own, there) : PointOf(there, own);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (int k = 0; k < 3; ++k)
    if (side[k] == 0) add(VertexCell(c[k]), LocateCoplanarVertex(other, to, self.grid[c[k]]));
  for (int k = 0; k < 3; ++k) {
    const int a = c[k], b = c[(k + 1) % 3];
    // An edge with an end in the plane is skipped here, since that end was already handled as a
    // vertex.
    if (side[k] * side[(k + 1) % 3] >= 0) continue;
    const int lo = std::min(a, b), hi = std::max(a, b);
    add(EdgeCell(lo, hi), LocateCrossing(other, to, self.grid[lo], self.grid[hi]));
  }
}

// Records the segment shared by two triangles, if there is one. Each triangle's features in the
// other are collected into one list without repeats, and two distinct points are needed for a
// segment.
void Crossings::Pair(int ta, int tb) {
  int sa[3], sb[3];
  for (int k = 0; k < 3; ++k) {
    sa[k] = Orient3d(m_b.G(tb, 0), m_b.G(tb, 1), m_b.G(tb, 2), m_a.G(ta, k));
    sb[k] = Orient3d(m_a.G(ta, 0), m_a.G(ta, 1), m_a.G(ta, 2), m_b.G(tb, k));
  }
  auto oneSide = [](const int s[3]) {
    return (s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0);
  };
  if (oneSide(sa) || oneSide(sb)) return;
  if (sa[0] == 0 && sa[1] == 0 && sa[2] == 0) return;  // coplanar
  std::vector<int> ids;
  Features(m_a, ta, m_b, tb, true, ids);
  Features(m_b, tb, m_a, ta, false, ids);
  // A single point is a mere touch. It stays in the output points, but no segment or crossing
  // refers to it through this pair.
  if (ids.size() < 2) return;
  if (ids.size() > 2) {
    // The points lie on the line of the two planes: keep its two extreme ones.
    const auto& ca = m_a.corners[ta];
    const auto& cb = m_b.corners[tb];
    const QVRMathVector na =
        (m_a.position[ca[1]] - m_a.position[ca[0]]).Cross(m_a.position[ca[2]] - m_a.position[ca[0]]);
    const QVRMathVector nb =
        (m_b.position[cb[1]] - m_b.position[cb[0]]).Cross(m_b.position[cb[2]] - m_b.position[cb[0]]);
    // Direction of the line common to both planes. Its length is irrelevant, as the dot products
    // along it are only compared with each other.
    const QVRMathVector d = na.Cross(nb);
    auto along = [&](int id) { return d.Dot(m_out.points[id - 1].position.AsVector()); };
    const auto [lo, hi] =
        std::minmax_element(ids.begin(), ids.end(), [&](int x, int y) { return along(x) < along(y); });
    ids = {*lo, *hi};
    if (ids[0] == ids[1]) return;
  }
  const std::pair<int, int> key(std::min(ids[0], ids[1]), std::max(ids[0], ids[1]));
  // Several pairs can share a segment: when an edge of one mesh lies across a triangle of the
  // other, both triangles at that edge yield the same two points. The segment is stored once, and
  // each pair gets its own crossing entry.
  auto it = m_segments.find(key);
  if (it == m_segments.end()) {
    m_out.segments.push_back({key.first, key.second});
    it = m_segments.emplace(key, static_cast<int>(m_out.segments.size())).first;
  }
  m_out.crossings.push_back({ta, tb, it->second});
}

}  // namespace

long QVRPolyBooleanSegmentsOper::Run() {
  // Cleared before any check, so after a failed run GetIntersectionSegments returns null rather
  // than earlier results.
  m_segments = QVRPolyBooleanSegments();
  if (!m_first || !m_second) return QVR_E_POINTER;
  MeshSide a, b;
  if (!a.Read(m_first, m_exact) || !b.Read(m_second, m_exact)) return QVR_E_FAIL;
  // The boxes enclose original positions while the tests use snapped ones, so they are grown to
  // keep pairs that meet only after snapping.
  const double margin = 2.0 * m_exact.GetStep();
  const BoxTree tree(b, margin);
  Crossings crossings(a, b, m_segments);
  std::vector<int> candidates;
  for (int ta : a.triangles) {
    tree.Query(TriangleBox(a, ta, margin), candidates);
    for (int tb : candidates) crossings.Pair(ta, tb);
  }
  return QVR_S_OK;
}

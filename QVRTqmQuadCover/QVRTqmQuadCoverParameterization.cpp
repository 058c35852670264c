/*
 * Cuts a triangle mesh open along a set of edges and builds the template mesh that is later
 * flattened. ComputeTemplateMesh first carries quarter turns of the frame vectors S1 and S2 from
 * triangle to triangle across the uncut edges, then picks the vertices to split, gives each wedge
 * between cuts its own vertex number and writes the result. Triangle and vertex numbers start at
 * 1, so per-triangle arrays are read at number - 1 and a corner triple of zeros can stand for
 * "same corners as the mesh". Adjacency queries go through the neighbourhood made in the
 * constructor.
 */
#include "QVRTqmQuadCoverParameterization.h"

#include "QVRTqmQuadCoverPrint.h"

#include "QVRIPolyMesh.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

// The triangle and vertex counts are read once here, so the mesh must keep its size while this
// object is used. With a null mesh no neighbourhood is made, and the template and solve methods
// return early.
QVRTqmQuadCoverParameterization::QVRTqmQuadCoverParameterization(QVRIPolyMesh* mesh) : m_mesh(mesh) {
  if (!mesh) return;
  m_neighbourhood = QVRTqmQuadCoverNeighbourhood::Make(mesh);
  m_nbTriangles = mesh->GetNbTriangles();
  m_nbVertices = mesh->GetNbVertices();
}

QVRTqmQuadCoverParameterization::~QVRTqmQuadCoverParameterization() = default;

// The match is on the direction b to a: with a = 5 and b = 9, triangle (9, 5, 2) is found but (5,
// 9, 2) is not. Returns 0, which is no triangle number, when there is none.
int FindTriangleWithOrientedEdge(int a, int b, QVRIPolyMesh* mesh) {
  if (!mesh) return 0;
  QVRRawCollint tris;
  if (!mesh->GetTrianglesAroundVertex(a, tris)) return 0;
  for (int t : tris.Vector()) {
    int c[3];
    if (!mesh->GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k)
      if (c[k] == b && c[(k + 1) % 3] == a) return t;
  }
  return 0;
}

namespace {
// The key ignores direction: (7, 3) and (3, 7) both give 3 in the high half and 7 in the low half.
// The unsigned cast keeps a sign bit from spreading into the high half.
std::int64_t PairKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::int64_t>(a) << 32) | static_cast<std::uint32_t>(b);
}

// A triangle around w read from w: (w, p, q) in its corner order.
struct FanTriangle {
  int t, p, q;
};

// The triangles around w ordered so that each one's p is the former one's q, walked forward
// from the first triangle and then backward while the fan can be continued.
std::vector<FanTriangle> OrderedFan(int w, const QVRTqmQuadCoverNeighbourhood& hood) {
  std::vector<FanTriangle> all;
  for (int t : hood.GetTrianglesOfVertex(w)) {
    int c[3];
    hood.GetCorners(t, c);
    for (int k = 0; k < 3; ++k)
      if (c[k] == w) all.push_back({t, c[(k + 1) % 3], c[(k + 2) % 3]});
  }
  std::vector<FanTriangle> fan;
  if (all.empty()) return fan;
  std::vector<unsigned char> used(all.size(), 0);
  fan.push_back(all[0]);
  used[0] = 1;
  // Marks a triangle as used when it is picked, so a closed fan cannot go round twice and both
  // walks end.
  auto pick = [&](auto match) {
    for (std::size_t i = 0; i < all.size(); ++i)
      if (!used[i] && match(all[i])) {
        used[i] = 1;
        return static_cast<int>(i);
      }
    return -1;
  };
  while (fan.size() < all.size()) {
    const int i = pick([&](const FanTriangle& f) { return f.p == fan.back().q; });
    if (i < 0) break;
    fan.push_back(all[i]);
  }
  // The first triangle may lie in the middle of an open fan. With (p, q) pairs (2,3), (3,4),
  // (1,2), the forward walk adds (3,4) and this one puts (1,2) in front. A fan that cannot be
  // continued either way comes back shorter than the list of triangles.
  while (fan.size() < all.size()) {
    const int i = pick([&](const FanTriangle& f) { return f.q == fan.front().p; });
    if (i < 0) break;
    fan.insert(fan.begin(), all[i]);
  }
  return fan;
}

bool Unset(const QVRTqmTemplateCorners& c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

// Quarter turns, front by front across the uncut bars; each component from its first triangle.
std::vector<int> QuarterTurns(const std::unordered_set<std::int64_t>& cutPairs,
                              const std::vector<QVRTqmRotationBlock>& blocks, const QVRTqmQuadCoverNeighbourhood& hood,
                              int nt) {
  std::vector<int> r(nt, 0);
  std::vector<unsigned char> visited(nt, 0);
  // A seed keeps turn 0, so its frame stays as given and the rest of its component is turned to
  // suit it.
  for (int seed = 1; seed <= nt; ++seed) {
    if (visited[seed - 1]) continue;
    visited[seed - 1] = 1;
    std::vector<int> front{seed}, next;
    while (!front.empty()) {
      next.clear();
      for (int t : front) {
        int c[3];
        hood.GetCorners(t, c);
        for (int k = 0; k < 3; ++k) {
          const int a = c[k], b = c[(k + 1) % 3];
          if (cutPairs.count(PairKey(a, b))) continue;
          const std::vector<int> tris = hood.GetEdgeTriangles(a, b);
          // A border edge has one triangle and nothing to carry the turn to.
          if (tris.size() < 2) continue;
          const int s = tris[0] != t ? tris[0] : tris[1];
          // The first path to reach a triangle fixes its turn; a later path with another total
          // does not change it.
          if (visited[s - 1]) continue;
          const QVRTqmRotationBlock& block = blocks[t - 1];
          int j = 0;
          // A block holds three neighbour triangles in entries 0 to 2 and the matching quarter
          // turns in entries 3 to 5.
          for (int q = 0; q < 3; ++q)
            if (static_cast<int>(block[q]) == s) { j = q; break; }
          // Turns add up along the path modulo 4: a turn of 3 across the edge from a triangle
          // already turned by 2 gives 5 % 4 = 1.
          r[s - 1] = (static_cast<int>(block[3 + j]) + r[t - 1]) % 4;
          visited[s - 1] = 1;
          next.push_back(s);
        }
      }
      front.swap(next);
    }
  }
  return r;
}

void TurnFrames(const std::vector<int>& r, std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2) {
  for (std::size_t t = 0; t < r.size(); ++t) {
    // Both vectors are copied first because S1[t] is overwritten before S2[t] is computed. One
    // turn takes (S1, S2) to (S2, -S1), and 0 leaves the frame alone.
    const QVRMathVector a = S1[t], b = S2[t];
    if (r[t] == 1) { S1[t] = b; S2[t] = -a; }
    if (r[t] == 2) { S1[t] = -a; S2[t] = -b; }
    if (r[t] == 3) { S1[t] = -b; S2[t] = a; }
  }
}

// Cut vertices: graph vertices on two cut edges or more, or on one when they lie on the border
// (a cut that reaches a border opens there, else its two sides would stay pinched together at
// that vertex), then the hole representatives; a vertex is split once. `cutNeighbours` receives
// the cut neighbours of each vertex.
std::vector<int> CutVertices(const QVRTqmQuadCoverGraph& graph, const QVRTqmListOfVertex& extraCutVertices,
                             const QVRTqmQuadCoverNeighbourhood& hood, int nv,
                             std::vector<std::vector<int>>& cutNeighbours) {
  cutNeighbours.assign(nv + 1, std::vector<int>());
  for (const QVRTqmQuadCoverEdge* e : graph._Edges) {
    // Testing the low end of _Min and the high end of _Max covers both numbers as long as _Min is
    // not above _Max.
    if (e->_Min < 1 || e->_Max > nv) continue;
    cutNeighbours[e->_Min].push_back(e->_Max);
    cutNeighbours[e->_Max].push_back(e->_Min);
  }
  std::vector<int> cutVertices;
  std::vector<unsigned char> listed(nv + 1, 0);
  // An inner vertex where a cut merely ends is left out, since one cut edge leaves a single wedge
  // around it and nothing to separate.
  for (const int* v : graph._Vertices)
    if (*v >= 1 && *v <= nv && !listed[*v] &&
        (cutNeighbours[*v].size() > 1 || (cutNeighbours[*v].size() == 1 && hood.IsBorderVertex(*v)))) {
      listed[*v] = 1;
      cutVertices.push_back(*v);
    }
  for (const int* v : extraCutVertices)
    if (v && *v >= 1 && *v <= nv && !listed[*v]) {
      listed[*v] = 1;
      cutVertices.push_back(*v);
    }
  return cutVertices;
}

// Splits w into one copy per wedge between cut neighbours (numbered n + 1, ...; the last wedge
// keeps w) in the corners of its triangles.
void SplitVertex(int w, const std::vector<int>& cutNeighbours, const QVRTqmQuadCoverNeighbourhood& hood,
                 std::vector<QVRTqmTemplateCorners>& corners, int& n) {
  const std::vector<FanTriangle> fan = OrderedFan(w, hood);
  if (fan.empty()) return;
  // An inner vertex has as many neighbours as triangles, a border vertex one more: six triangles
  // have six neighbours in a closed ring and seven in an open fan. The fan must also hold every
  // triangle, or it is treated as open.
  const bool closed = hood.GetTrianglesOfVertex(w).size() == hood.GetNeighboursOfVertex(w).size() &&
                      fan.size() == hood.GetTrianglesOfVertex(w).size();
  // Ring entries that bound wedges: the cut neighbours, and the first border side of an open fan.
  std::vector<int> kept;
  for (std::size_t i = 0; i < fan.size(); ++i) {
    const int p = fan[i].p;
    const bool onCut = std::find(cutNeighbours.begin(), cutNeighbours.end(), p) != cutNeighbours.end();
    if (onCut || (!closed && i == 0)) kept.push_back(static_cast<int>(i));
  }
  // In a closed fan of six with cuts at entries 1 and 4, triangles 1, 2 and 3 take the new number
  // while 4, 5 and 0 keep w. With fewer than two entries nothing is split.
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    bool any = false;
    for (int i = kept[k]; i < kept[k + 1]; ++i) {
      QVRTqmTemplateCorners& c = corners[fan[i].t - 1];
      // Mesh corners are copied in only once, because an earlier cut vertex may already have
      // renumbered another corner of this triangle.
      if (Unset(c)) {
        int m[3];
        hood.GetCorners(fan[i].t, m);
        c = {m[0], m[1], m[2]};
      }
      for (int& x : c)
        if (x == w) x = n + 1;
      any = true;
    }
    // The count rises after the whole wedge is done, so all its triangles share one number.
    if (any) ++n;
  }
}

// The n template vertices at the positions of their mesh vertices, and the template triangles.
void FillTemplate(QVRIPolyMesh* mesh, const QVRTqmQuadCoverNeighbourhood& hood,
                  const std::vector<QVRTqmTemplateCorners>& corners, int n, int nv, std::vector<int>& origins,
                  QVRIPolyMesh* templateMesh) {
  const int nt = static_cast<int>(corners.size());
  // Maps each template vertex to its mesh vertex. The first nv map to themselves; a copy learns
  // its origin from a triangle that uses it. If mesh corners (4, 7, 9) became (11, 7, 9),
  // origins[10] is 4.
  origins.assign(n, 0);
  for (int i = 0; i < nv; ++i) origins[i] = i + 1;
  for (int t = 1; t <= nt; ++t) {
    const QVRTqmTemplateCorners& c = corners[t - 1];
    if (Unset(c)) continue;
    int m[3];
    hood.GetCorners(t, m);
    for (int k = 0; k < 3; ++k) origins[c[k] - 1] = m[k];
  }
  QVRMathPoint p;
  // Vertices go in by rising number so that their order matches the numbers used in the corner
  // triples.
  for (int i = 0; i < n; ++i) {
    mesh->GetVertexPosition(origins[i], p);
    templateMesh->AddVertex(p);
  }
  for (int t = 1; t <= nt; ++t) {
    int m[3];
    hood.GetCorners(t, m);
    const QVRTqmTemplateCorners& c = corners[t - 1];
    if (Unset(c)) templateMesh->AddTriangle(m[0], m[1], m[2]);
    else templateMesh->AddTriangle(c[0], c[1], c[2]);
  }
}
}  // namespace

void QVRTqmQuadCoverParameterization::ComputeTemplateMesh(
    const QVRTqmListOfEdge& cut, const std::vector<QVRTqmRotationBlock>& blocks,
    const QVRTqmListOfVertex& extraCutVertices, std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2,
    std::vector<QVRTqmTemplateCorners>& corners, std::vector<int>& origins, QVRTqmQuadCoverGraph& graph,
    QVRIPolyMesh* templateMesh) {
  const int nt = m_nbTriangles, nv = m_nbVertices;
  // On a missing mesh or arrays that do not match the triangle count, the method returns with
  // every output untouched.
  if (!m_mesh || !m_neighbourhood || !templateMesh || static_cast<int>(blocks.size()) != nt ||
      static_cast<int>(S1.size()) != nt || static_cast<int>(S2.size()) != nt)
    return;
  const QVRTqmQuadCoverNeighbourhood& hood = *m_neighbourhood;
  std::unordered_set<std::int64_t> cutPairs;
  for (const QVRTqmQuadCoverEdge* e : cut) cutPairs.insert(PairKey(e->_Min, e->_Max));
  // S1 and S2 are changed in place, while the blocks relate the frames as they were passed in.
  // Calling again with the turned frames and the same blocks would turn them a second time.
  TurnFrames(QuarterTurns(cutPairs, blocks, hood, nt), S1, S2);
  graph.SetFromEdgeList(cut);
  std::vector<std::vector<int>> cutNeighbours;
  const std::vector<int> cutVertices = CutVertices(graph, extraCutVertices, hood, nv, cutNeighbours);
  corners.assign(nt, QVRTqmTemplateCorners{0, 0, 0});
  // Copies are numbered from nv + 1, so they never clash with a mesh vertex or match a w still to
  // be split.
  int n = nv;
  QVRTqmQuadCoverAlwaysOut() << " +++interior_vertices ++++++ " << static_cast<int>(cutVertices.size()) << "\n";
  QVRTqmQuadCoverAlwaysOut() << "  +++VertexCount avant duplication+++++ " << nv << "\n";
  for (int w : cutVertices) SplitVertex(w, cutNeighbours[w], hood, corners, n);
  QVRTqmQuadCoverAlwaysOut() << "  ++++VertexCount after duplication++++ " << n << "\n";
  FillTemplate(m_mesh, hood, corners, n, nv, origins, templateMesh);
  QVRTqmQuadCoverAlwaysOut() << "VertexCount of oTemplateMesh = " << templateMesh->GetNbVertices() << "\n";
  QVRTqmQuadCoverAlwaysOut() << "TriangleCount of oTemplateMesh = " << templateMesh->GetNbTriangles() << "\n";
}

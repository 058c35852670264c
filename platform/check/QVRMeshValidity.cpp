// Validity report of a mesh: faults and topology from the faces as stored.

#include "QVRMeshValidity.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <unordered_map>
#include <vector>
#include <utility>

#include "QVRDisjointSets.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"

namespace {

// Area over the square of the longest side, so the test does not depend on the mesh's units: a
// face whose longest side is 1 counts as without area at 1e-10 or less.
constexpr double kZeroAreaRatio = 1e-10;
// Tangent of the angle at a corner below which its two sides run back over each other.
constexpr double kTurnedBackTangent = 1e-6;
// Two corners closer than this share of the bounding-box diagonal lie at one point.
constexpr double kCoincidentRatio = 1e-9;

// One side of a face on the edge of its two corners, with the corner slots of its lower and
// higher vertex.
struct Side {
  // Sides of one edge share this key whichever way their faces run along it. Keeping the slots by
  // lower and higher vertex lets them be matched end to end without looking at direction.
  std::uint64_t key;
  int face;
  int lowSlot;
  int highSlot;
};

// Corners (7, 3) and (3, 7) both give 3 in the high half and 7 in the low half. Vertex numbers
// must not be negative, or the sign bits would spill over the high half. The lower vertex leads,
// so ordering by key also orders by lower vertex, which SortSides needs.
std::uint64_t EdgeKey(int a, int b) {
  const auto lo = static_cast<std::uint64_t>(std::min(a, b));
  const auto hi = static_cast<std::uint64_t>(std::max(a, b));
  return (lo << 32) | hi;
}
int KeyStart(std::uint64_t key) { return static_cast<int>(key >> 32); }
int KeyEnd(std::uint64_t key) { return static_cast<int>(key & 0xffffffffu); }

struct FaceGeometry {
  double normal[3] = {0.0, 0.0, 0.0};  // unit, or zero for a face without area
  bool zeroArea = true;
};

FaceGeometry Geometry(const std::vector<QVRMathPoint>& points, const int* corners, int k) {
  // Starts as a face without area, which is what the early returns below give back. The corners
  // must already be known to lie within the points.
  FaceGeometry g;
  double n[3] = {0.0, 0.0, 0.0};
  double longest = 0.0;
  for (int i = 0; i < k; ++i) {
    const QVRMathPoint& p = points[corners[i]];
    const QVRMathPoint& q = points[corners[i + 1 == k ? 0 : i + 1]];
    // Newell's vector area: exact for planar faces, the mean plane's normal for others.
    n[0] += (p.y() - q.y()) * (p.z() + q.z());
    n[1] += (p.z() - q.z()) * (p.x() + q.x());
    n[2] += (p.x() - q.x()) * (p.y() + q.y());
    // A squared length, so that it compares directly with an area.
    longest = std::max(longest, p.SquareDistanceTo(q));
  }
  // The vector's length is twice the area: the triangle (0,0), (1,0), (0,1) gives 1, so an area of
  // 0.5.
  const double doubleArea = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // An empty face or one with all corners at one point has no longest side. Non-finite coordinates
  // end up in doubleArea and are caught there.
  if (!(longest > 0.0) || !std::isfinite(doubleArea) || 0.5 * doubleArea <= kZeroAreaRatio * longest) return g;
  // A polygon whose two sides at a corner run back over each other: a triangle of it has no area.
  for (int i = 0; k > 3 && i < k; ++i) {
    const QVRMathPoint& p = points[corners[i]];
    const QVRMathPoint& a = points[corners[i == 0 ? k - 1 : i - 1]];
    const QVRMathPoint& b = points[corners[i + 1 == k ? 0 : i + 1]];
    const double u[3] = {a.x() - p.x(), a.y() - p.y(), a.z() - p.z()};
    const double w[3] = {b.x() - p.x(), b.y() - p.y(), b.z() - p.z()};
    const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double dot = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    // Cross length over dot is the tangent of the corner angle. Sides (1, 0, 0) and (2, 1e-7, 0)
    // give 1e-7 against a limit of 2e-6, so the corner turns back. The test on dot leaves out
    // corners of 90 degrees or more and sides of zero length.
    if (dot > 0.0 && std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) <= kTurnedBackTangent * dot) return g;
  }
  g.zeroArea = false;
  for (int c = 0; c < 3; ++c) g.normal[c] = n[c] / doubleArea;
  return g;
}

// Two faces with area whose normals lie further apart than the angle of cosine `foldCos`.
bool AreFolded(const FaceGeometry& g1, const FaceGeometry& g2, double foldCos) {
  // A face without area has a zero normal and would give 0 against anything, hence the two flags.
  // The normals follow the winding, so two coplanar neighbours wound opposite ways give -1, the
  // lowest value there is.
  const double dot = g1.normal[0] * g2.normal[0] + g1.normal[1] * g2.normal[1] + g1.normal[2] * g2.normal[2];
  return !g1.zeroArea && !g2.zeroArea && dot < foldCos;
}

// Diagonal of the box of the finite points marked used; 0 when there are none.
double UsedBoxDiagonal(const std::vector<QVRMathPoint>& points, const std::vector<bool>& used) {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  bool any = false;
  for (std::size_t v = 0; v < points.size(); ++v) {
    if (!used[v]) continue;
    const double c[3] = {points[v].x(), points[v].y(), points[v].z()};
    // One infinite or NaN point would otherwise spoil the diagonal and the coincidence distance
    // taken from it.
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) continue;
    any = true;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  if (!any) return 0.0;
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// Sides in (edge, face) order: bucketed by their lower vertex, each bucket (a vertex's few edges)
// sorted on its own.
void SortSides(std::vector<Side>& sides, int nbPoints) {
  // A counting sort: after the running sums, the sides of lower vertex v fill start[v] to start[v
  // + 1]. For three points and sides with lower vertices 0, 0 and 2, start becomes 0, 2, 2, 3, so
  // vertex 1 has an empty bucket.
  std::vector<int> start(static_cast<std::size_t>(nbPoints) + 1, 0);
  for (const Side& s : sides) ++start[KeyStart(s.key) + 1];
  for (int v = 0; v < nbPoints; ++v) start[v + 1] += start[v];
  std::vector<Side> sorted(sides.size());
  // A separate write position per bucket, because start is still needed for sorting the buckets.
  std::vector<int> next(start.begin(), start.end() - 1);
  for (const Side& s : sides) sorted[next[KeyStart(s.key)]++] = s;
  const auto before = [](const Side& a, const Side& b) { return a.key != b.key ? a.key < b.key : a.face < b.face; };
  for (int v = 0; v < nbPoints; ++v) std::sort(sorted.begin() + start[v], sorted.begin() + start[v + 1], before);
  sides.swap(sorted);
}

// Border vertices at the point of another border vertex where none of their border edges lies on
// another border edge: two border loops, or one loop, touching at a point (an unwelded seam).
// Border edges lying pairwise on each other, as along the seams of a mesh cut open, are left alone.
void MarkTouchingBorderVertices(const std::vector<QVRMathPoint>& points, std::vector<std::pair<int, int>> borderEdges,
                                double coincident, std::vector<bool>& pinched) {
  struct CellHash {
    std::size_t operator()(const std::array<long long, 3>& c) const {
      // Unsigned products: a cell number far from the origin must wrap, not overflow.
      const auto u = [](long long x) { return static_cast<unsigned long long>(x); };
      return std::hash<unsigned long long>()(u(c[0]) * 73856093ULL ^ u(c[1]) * 19349663ULL ^ u(c[2]) * 83492791ULL);
    }
  };
  // Vertices with a non-finite coordinate are kept out of the grid, since a NaN cannot be
  // converted to a cell number.
  const auto finite = [&points](int v) {
    return std::isfinite(points[v].x()) && std::isfinite(points[v].y()) && std::isfinite(points[v].z());
  };
  // Cells are counted from the lowest border corner, so that a mesh far from the origin keeps cell
  // numbers of its own size; they are clamped so that a cell and its neighbours stay in range.
  double origin[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  for (const auto& [a, b] : borderEdges)
    for (int v : {a, b})
      if (finite(v))
        for (int c = 0; c < 3; ++c) origin[c] = std::min(origin[c], points[v][c]);
  const auto cellOf = [coincident, &origin](const QVRMathPoint& p) {
    std::array<long long, 3> cell{0, 0, 0};
    // With no coincidence distance the vertices all fall in one cell, and only exactly equal
    // points match.
    if (!(coincident > 0.0)) return cell;
    constexpr double kLimit = 4e18;
    // With an origin at 5 and a distance of 0.01, the coordinate 5.037 falls in cell 3.
    for (int c = 0; c < 3; ++c)
      cell[c] = static_cast<long long>(std::clamp(std::floor((p[c] - origin[c]) / coincident), -kLimit, kLimit));
    return cell;
  };
  // Border neighbours of each border vertex: the edges both ways, sorted by their first vertex.
  const std::size_t nbEdges = borderEdges.size();
  // Goes up to the size read beforehand, because the list grows while it is being mirrored.
  for (std::size_t e = 0; e < nbEdges; ++e) borderEdges.emplace_back(borderEdges[e].second, borderEdges[e].first);
  std::sort(borderEdges.begin(), borderEdges.end());
  std::unordered_map<std::array<long long, 3>, std::vector<int>, CellHash> cells;
  // The list is sorted, so a vertex is taken only at the start of its run and enters the grid
  // once.
  for (std::size_t e = 0; e < borderEdges.size(); ++e)
    if ((e == 0 || borderEdges[e - 1].first != borderEdges[e].first) && finite(borderEdges[e].first))
      cells[cellOf(points[borderEdges[e].first])].push_back(borderEdges[e].first);
  const double square = coincident * coincident;
  std::unordered_map<int, std::vector<int>> partners;
  for (const auto& [cell, vertices] : cells)
    for (int v : vertices)
      for (long long dx = -1; dx <= 1; ++dx)
        for (long long dy = -1; dy <= 1; ++dy)
          for (long long dz = -1; dz <= 1; ++dz) {
            // A cell is as wide as the coincidence distance, so two points that close are at most
            // one cell apart on each axis, and the 27 cells around v are enough.
            const auto near = cells.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
            if (near == cells.end()) continue;
            for (int w : near->second)
              if (w != v && points[w].SquareDistanceTo(points[v]) <= square) partners[v].push_back(w);
          }
  const auto neighbours = [&borderEdges](int v) {
    // INT_MIN as second member places the search before the first edge of v. This relies on the
    // sort above.
    const auto first = std::lower_bound(borderEdges.begin(), borderEdges.end(), std::make_pair(v, INT_MIN));
    auto last = first;
    while (last != borderEdges.end() && last->first == v) ++last;
    return std::make_pair(first, last);
  };
  // Tells whether v is w itself or was found at the same point.
  const auto atPointOf = [&partners](int v, int w) {
    if (v == w) return true;
    const auto it = partners.find(w);
    return it != partners.end() && std::find(it->second.begin(), it->second.end(), v) != it->second.end();
  };
  // Only vertices that share their point with another border vertex are looked at. Where a mesh is
  // cut open, edge v-b has a twin v'-b' at the same two points, and that one match clears v. Where
  // two loops merely touch at a corner, no edge has a twin and the vertex is marked.
  for (const auto& [v, others] : partners) {
    bool seam = false;
    const auto [first, last] = neighbours(v);
    for (auto e = first; e != last && !seam; ++e) {
      const int b = e->second;
      // Another border edge from v's point to b's point.
      std::vector<int> starts(others);
      starts.push_back(v);
      for (int c : starts) {
        const auto [from, to] = neighbours(c);
        // The exclusions keep edge v-b from being matched with itself in either direction.
        for (auto f = from; f != to && !seam; ++f)
          if (atPointOf(f->second, b) && !(c == v && f->second == b) && !(c == b && f->second == v)) seam = true;
      }
    }
    // Marks are only added, so those already set from the face fans are kept.
    if (!seam) pinched[v] = true;
  }
}

void AppendFault(std::ostringstream& out, int count, const char* one, const char* many) {
  if (count == 0) return;
  // Text already written means that a separator is due: counts of 1 and 3 can give "1 pinched
  // vertex, 3 folded edges".
  if (out.tellp() > 0) out << ", ";
  out << count << ' ' << (count == 1 ? one : many);
}

std::vector<std::pair<int, int>> ComponentTopology(const std::vector<int>& euler, const std::vector<int>& loops) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < euler.size(); ++i) pairs.emplace_back(euler[i], loops[i]);
  // Sorted so that two meshes compare equal whatever order their components were numbered in.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::string Describe(const std::vector<std::pair<int, int>>& pairs) {
  std::ostringstream out;
  // Gives for instance "2 components (chi 1 borders 1, chi 2 borders 0)".
  out << pairs.size() << (pairs.size() == 1 ? " component" : " components");
  for (std::size_t i = 0; i < pairs.size(); ++i)
    out << (i == 0 ? " (" : ", ") << "chi " << pairs[i].first << " borders " << pairs[i].second;
  if (!pairs.empty()) out << ')';
  return out.str();
}

// Whether two sides that share no corner of the polygon of n corners at(0) .. at(n - 1) cross, seen
// along its Newell normal.
template <class At>
bool SidesCross(std::size_t n, const At& at) {
  // In a triangle any two sides share a corner.
  if (n < 4) return false;
  QVRMathVector normal;
  for (std::size_t k = 0; k < n; ++k) normal = normal + (at(k) - QVRMathPoint()).Cross(at((k + 1) % n) - QVRMathPoint());
  // When the lobes of a polygon cancel out there is no direction to look along, and the answer is
  // false. Analyse has by then counted such a face as without area and does not ask.
  if (!(normal.Norm() > 0.0)) return false;
  // Which side of the line a-b the point c lies on, seen along the normal.
  const auto side = [&](std::size_t a, std::size_t b, std::size_t c) {
    return (at(b) - at(a)).Cross(at(c) - at(a)).Dot(normal);
  };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      // The last side ends at the corner where the first one starts.
      if (i == 0 && j == n - 1) continue;
      const std::size_t b = (i + 1) % n, d = (j + 1) % n;
      // Each side must have the ends of the other strictly on opposite sides of its line, so mere
      // touching does not count. For (0,0), (2,2), (2,0), (0,1), side 0 sees corners 2 and 3 at 8
      // and -4, and side 2 sees corners 0 and 1 at -4 and 8: they cross.
      if (side(i, b, j) * side(i, b, d) < 0.0 && side(j, d, i) * side(j, d, b) < 0.0) return true;
    }
  return false;
}

}  // namespace

QVRMeshValidity::QVRMeshValidity(const std::vector<QVRMathPoint>& points, const std::vector<std::vector<int>>& faces) {
  FaceList list;
  for (const std::vector<int>& f : faces) {
    list.corners.insert(list.corners.end(), f.begin(), f.end());
    // Face f owns the corners from offsets[f] up to offsets[f + 1]: a triangle followed by a quad
    // gives 0, 3, 7.
    list.offsets.push_back(static_cast<int>(list.corners.size()));
  }
  Analyse(points, list);
}

QVRMeshValidity::QVRMeshValidity(const QVRDylMesh* mesh) {
  if (!mesh) return;
  std::vector<QVRMathPoint> points;
  std::unordered_map<const QVRDylVertex*, int> index;
  for (const QVRDylVertex* v : mesh->m_vertices.all) {
    // Removed vertices get no index, so the live ones are numbered from 0 without gaps.
    if (v->IsRemoved()) continue;
    index.emplace(v, static_cast<int>(points.size()));
    points.push_back(v->GetPoint());
  }
  FaceList list;
  for (const QVRDylFace* f : mesh->m_faces.all) {
    if (f->IsRemoved()) continue;
    for (int i = 1; i <= f->GetNbEdges(); ++i) {
      const auto it = index.find(f->GetVertex(i));
      // A corner that is not a live vertex becomes -1, which Analyse treats as out of range.
      list.corners.push_back(it == index.end() ? -1 : it->second);
    }
    list.offsets.push_back(static_cast<int>(list.corners.size()));
  }
  Analyse(points, list);
}

QVRMeshValidity::QVRMeshValidity(const QVRFyrPolygon* polygon) {
  if (!polygon) return;
  const int nbPoints = polygon->GetMaxVertexNumber();
  std::vector<QVRMathPoint> points(static_cast<std::size_t>(std::max(nbPoints, 0)));
  // Vertex numbers start at 1 and points at 0. AddTriangle receives the polygon's own numbers.
  for (int v = 1; v <= nbPoints; ++v) polygon->GetVertexCoordinates(v, points[v - 1]);
  FaceList list;
  const int nbTriangles = polygon->GetNbTriangles(true);
  list.corners.reserve(3 * static_cast<std::size_t>(std::max(nbTriangles, 0)));
  for (int t = 1; t <= nbTriangles; ++t) {
    int v[3];
    if (polygon->GetTriangle(t, v)) list.AddTriangle(v);
  }
  Analyse(points, list);
  // Replaces the count made by Analyse, which took each number up to the highest for a point, even
  // one that holds none.
  m_nbUnusedVertices = std::max(0, polygon->GetNbPoints(false) - m_nbVertices);
}

QVRMeshValidity::QVRMeshValidity(const QVRIPolyMesh* mesh) {
  if (!mesh) return;
  const int nbPoints = mesh->GetMaxVertexNumber();
  std::vector<QVRMathPoint> points(static_cast<std::size_t>(std::max(nbPoints, 0)));
  for (int v = 1; v <= nbPoints; ++v) mesh->GetVertexPosition(v, points[v - 1]);
  FaceList list;
  const int nbTriangles = mesh->GetMaxTriangleNumber();
  list.corners.reserve(3 * static_cast<std::size_t>(std::max(nbTriangles, 0)));
  for (int t = 1; t <= nbTriangles; ++t) {
    int v[3];
    if (mesh->GetTriangle(t, v)) list.AddTriangle(v);
  }
  Analyse(points, list);
  // As for the polygon: with a highest number of 10, 8 real vertices and 7 of them used, this
  // gives 1 where Analyse had 3.
  m_nbUnusedVertices = std::max(0, mesh->GetNbVertices() - m_nbVertices);
}

void QVRMeshValidity::Analyse(const std::vector<QVRMathPoint>& points, const FaceList& faces) {
  const int nbPoints = static_cast<int>(points.size());
  const int nbFaces = static_cast<int>(faces.offsets.size()) - 1;
  const int* corners = faces.corners.data();
  // The counters below are added to and not reset, so the analysis is meant to run once per
  // object, as the constructors do.
  m_nbFaces = nbFaces;

  // Each corner's slot: the first corner of its face at the same vertex. A face with a corner
  // outside the points takes no part in the topology.
  std::vector<int> slot(faces.corners.size(), -1);
  std::vector<bool> inRange(nbFaces, true);
  std::vector<bool> used(points.size(), false);
  for (int f = 0; f < nbFaces; ++f) {
    for (int i = faces.offsets[f]; i < faces.offsets[f + 1] && inRange[f]; ++i)
      inRange[f] = corners[i] >= 0 && corners[i] < nbPoints;
    if (inRange[f])
      for (int i = faces.offsets[f]; i < faces.offsets[f + 1]; ++i) used[corners[i]] = true;
  }
  // Needs the used marks to be complete: a stray unused point must not stretch the box and loosen
  // the coincidence test.
  const double coincident = kCoincidentRatio * UsedBoxDiagonal(points, used);
  const double coincidentSquared = coincident * coincident;
  for (int f = 0; f < nbFaces; ++f) {
    const int first = faces.offsets[f], last = faces.offsets[f + 1], k = last - first;
    if (k == 3) ++m_nbTriangles;
    if (k == 4) ++m_nbQuads;
    bool repeated = k < 3;
    // Such a face is reported with the repeated corners, and its slots stay at -1, so the later
    // steps pass over it.
    if (!inRange[f]) {
      ++m_nbRepeatedCornerFaces;
      continue;
    }
    // Two corners at one vertex share a slot; two vertices at one point also repeat a corner.
    for (int i = first; i < last; ++i) {
      // For corners 4, 5, 4, 6 stored from position 10, position 12 takes slot 10. A face that
      // comes back to a vertex thus has one slot there.
      slot[i] = i;
      for (int j = first; j < i; ++j) {
        if (corners[j] == corners[i]) {
          slot[i] = slot[j];
          repeated = true;
          break;
        }
        // Two distinct vertices at one point make the face faulty but keep separate slots, since
        // the topology goes by vertex number and not by position.
        if (points[corners[j]].SquareDistanceTo(points[corners[i]]) <= coincidentSquared) repeated = true;
      }
    }
    if (repeated) ++m_nbRepeatedCornerFaces;
  }
  m_nbVertices = static_cast<int>(std::count(used.begin(), used.end(), true));
  m_nbUnusedVertices = nbPoints - m_nbVertices;

  std::vector<Side> sides;
  sides.reserve(faces.corners.size());
  std::vector<FaceGeometry> geometry(nbFaces);
  for (int f = 0; f < nbFaces; ++f) {
    if (!inRange[f]) continue;
    const int first = faces.offsets[f], last = faces.offsets[f + 1];
    for (int i = first; i < last; ++i) {
      const int j = i + 1 == last ? first : i + 1;
      const int a = corners[i], b = corners[j];
      // A corner repeated in a row makes no edge.
      if (a == b) continue;
      sides.push_back({EdgeKey(a, b), f, a < b ? slot[i] : slot[j], a < b ? slot[j] : slot[i]});
    }
    geometry[f] = Geometry(points, corners + first, last - first);
    if (geometry[f].zeroArea) ++m_nbZeroAreaFaces;
    // Faces without area are already counted and have no dependable normal to look along.
    if (!geometry[f].zeroArea &&
        SidesCross(static_cast<std::size_t>(last - first),
                   [&](std::size_t k) -> const QVRMathPoint& { return points[corners[first + static_cast<int>(k)]]; }))
      ++m_nbCrossedFaces;
  }
  // Brings the sides of one edge next to each other, which the run-by-run loop below depends on.
  SortSides(sides, nbPoints);

  // Fans join corner slots, so that one vertex can hold several; pieces and borders join vertices.
  QVRDisjointSets fans(static_cast<int>(slot.size()));
  QVRDisjointSets pieces(nbPoints);
  QVRDisjointSets borders(nbPoints);
  std::vector<bool> onBorder(points.size(), false);
  std::vector<std::pair<int, int>> borderEdges;
  std::vector<std::uint64_t> edgeKeys;
  edgeKeys.reserve(sides.size() / 2 + 1);
  std::vector<int> valence(points.size(), 0);

  const double foldCos = std::cos(kFoldAngleDegrees * QVRPI / 180.0);
  // Each turn handles one edge, the run of sides i to j: one side makes it a border, two are the
  // regular case, and three or more make it non-manifold.
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && sides[j].key == sides[i].key) ++j;
    const int a = KeyStart(sides[i].key);
    const int b = KeyEnd(sides[i].key);
    // One entry per distinct edge, which later gives the edge count for the Euler number.
    edgeKeys.push_back(sides[i].key);
    ++valence[a];
    ++valence[b];
    const std::size_t count = j - i;
    if (count > 2) ++m_nbNonManifoldEdges;
    if (count == 1) {
      // A border loop is a set of border vertices linked by border edges, so two loops that share
      // a vertex count as one.
      borders.Join(a, b);
      onBorder[a] = onBorder[b] = true;
      borderEdges.emplace_back(a, b);
    }
    // Faces across an edge belong to one fan at each of its ends.
    for (std::size_t s = i + 1; s < j; ++s) {
      fans.Join(sides[i].lowSlot, sides[s].lowSlot);
      fans.Join(sides[i].highSlot, sides[s].highSlot);
    }
    // A face that uses the same edge twice has no neighbour to be compared with.
    if (count == 2 && sides[i].face != sides[i + 1].face) {
      if (AreFolded(geometry[sides[i].face], geometry[sides[i + 1].face], foldCos)) ++m_nbFoldedEdges;
    }
    i = j;
  }
  m_nbEdges = static_cast<int>(edgeKeys.size());
  // Inside the mesh a regular vertex has four edges, as in a grid of quads; border vertices are
  // left out.
  for (std::size_t v = 0; v < valence.size(); ++v)
    m_nbIrregularInnerVertices += valence[v] > 0 && !onBorder[v] && valence[v] != 4;

  // Pinched vertices: the fans of a vertex's slots differ. The first fan seen at each vertex is
  // kept in `fanAt`.
  std::vector<int> fanAt(points.size(), -1);
  std::vector<bool> pinched(points.size(), false);
  for (std::size_t i = 0; i < slot.size(); ++i) {
    // Looks only at slots that stand for themselves, which skips repeated corners and faces out of
    // range.
    if (slot[i] != static_cast<int>(i)) continue;
    const int v = corners[i];
    // Two cones that meet only at their tips share no edge there, so the tip has two fans and is
    // pinched.
    const int fan = fans.Find(static_cast<int>(i));
    if (fanAt[v] < 0) fanAt[v] = fan;
    else if (fanAt[v] != fan) pinched[v] = true;
  }
  // Adds the vertices that touch by position only, which the fans cannot see. It must precede the
  // count below and gives up borderEdges.
  MarkTouchingBorderVertices(points, std::move(borderEdges), coincident, pinched);
  m_nbPinchedVertices = static_cast<int>(std::count(pinched.begin(), pinched.end(), true));

  for (int f = 0; f < nbFaces; ++f) {
    if (!inRange[f]) continue;
    // Faces are joined through shared vertices, not edges, so parts that touch at a single vertex
    // form one component.
    for (int i = faces.offsets[f] + 1; i < faces.offsets[f + 1]; ++i) pieces.Join(corners[faces.offsets[f]], corners[i]);
  }
  CountComponents(nbPoints, faces, inRange, used, edgeKeys, pieces, borders, onBorder);
}

void QVRMeshValidity::CountComponents(int nbPoints, const FaceList& faces, const std::vector<bool>& inRange,
                                      const std::vector<bool>& used, const std::vector<std::uint64_t>& edgeKeys,
                                      QVRDisjointSets& pieces, QVRDisjointSets& borders,
                                      const std::vector<bool>& onBorder) {
  // Components numbered by their lowest face.
  const int nbFaces = static_cast<int>(faces.offsets.size()) - 1;
  std::vector<int> component(nbPoints, -1);
  std::vector<int> componentOfRoot(nbPoints, -1);
  std::vector<int> nbV, nbE, nbF;
  for (int f = 0; f < nbFaces; ++f) {
    // An empty face has no corner from which to find its component.
    if (!inRange[f] || faces.offsets[f] == faces.offsets[f + 1]) continue;
    const int root = pieces.Find(faces.corners[faces.offsets[f]]);
    if (componentOfRoot[root] < 0) {
      componentOfRoot[root] = static_cast<int>(nbF.size());
      nbV.push_back(0);
      nbE.push_back(0);
      nbF.push_back(0);
    }
    ++nbF[componentOfRoot[root]];
  }
  for (int v = 0; v < nbPoints; ++v) {
    if (!used[v]) continue;
    // Needs the face loop above to have run: a used vertex belongs to a face in range, so its root
    // already has a number.
    component[v] = componentOfRoot[pieces.Find(v)];
    ++nbV[component[v]];
  }
  // Both ends of an edge lie in the same component, so one of them is enough.
  for (std::uint64_t key : edgeKeys) ++nbE[component[KeyStart(key)]];
  m_euler.resize(nbF.size());
  // Vertices less edges plus faces: a closed cube gives 8 - 12 + 6 = 2, and a lone quad 4 - 4 + 1
  // = 1.
  for (std::size_t c = 0; c < nbF.size(); ++c) m_euler[c] = nbV[c] - nbE[c] + nbF[c];

  m_borderLoops.assign(nbF.size(), 0);
  for (int v = 0; v < nbPoints; ++v) {
    // A loop is counted at the one vertex that stands for its set. Vertices off the border are
    // sets of their own and must be left out.
    if (!onBorder[v] || borders.Find(v) != v) continue;
    ++m_nbBorderLoops;
    ++m_borderLoops[component[v]];
  }
}

bool QVRMeshValidity::Folded(const std::vector<QVRMathPoint>& first, const std::vector<QVRMathPoint>& second) {
  static const double foldCos = std::cos(kFoldAngleDegrees * QVRPI / 180.0);
  auto geometry = [](const std::vector<QVRMathPoint>& face) {
    // The points are the face's own corners in order, so the indices are simply 0, 1, 2 and so on.
    std::vector<int> corners(face.size());
    for (std::size_t c = 0; c < corners.size(); ++c) corners[c] = static_cast<int>(c);
    return Geometry(face, corners.data(), static_cast<int>(corners.size()));
  };
  return AreFolded(geometry(first), geometry(second), foldCos);
}

bool QVRMeshValidity::CrossesItself(const std::vector<QVRMathPoint>& p) {
  return SidesCross(p.size(), [&p](std::size_t k) -> const QVRMathPoint& { return p[k]; });
}

bool QVRMeshValidity::CrossesItself(const QVRDylFace* face) {
  if (!face) return false;
  // Corners count from 0 in SidesCross and from 1 in the face, and each of them must have a
  // vertex.
  return SidesCross(static_cast<std::size_t>(std::max(face->GetNbEdges(), 0)), [face](std::size_t k) -> const QVRMathPoint& {
    return face->GetVertex(static_cast<int>(k) + 1)->GetPoint();
  });
}

bool QVRMeshValidity::IsValid() const {
  // A mesh without faces is not valid. Crossed faces, irregular vertices, unused vertices and
  // borders are counted but do not affect the answer.
  return m_nbFaces > 0 && m_nbNonManifoldEdges == 0 && m_nbPinchedVertices == 0 && m_nbRepeatedCornerFaces == 0 &&
         m_nbZeroAreaFaces == 0 && m_nbFoldedEdges == 0;
}

std::string QVRMeshValidity::Summary() const {
  std::ostringstream out;
  out << "components " << GetNbComponents() << ", borders " << m_nbBorderLoops << ", pinched " << m_nbPinchedVertices
      << ", non-manifold " << m_nbNonManifoldEdges << ", repeated corners " << m_nbRepeatedCornerFaces << ", zero-area "
      << m_nbZeroAreaFaces << ", folds " << m_nbFoldedEdges;
  return out.str();
}

std::string QVRMeshValidity::Failure() const {
  // Covers the same conditions as IsValid, so the text is empty exactly when the mesh is valid. A
  // condition added to one must be added to the other.
  if (m_nbFaces == 0) return "no face";
  std::ostringstream out;
  AppendFault(out, m_nbNonManifoldEdges, "non-manifold edge", "non-manifold edges");
  AppendFault(out, m_nbPinchedVertices, "pinched vertex", "pinched vertices");
  AppendFault(out, m_nbRepeatedCornerFaces, "face with a repeated corner", "faces with a repeated corner");
  AppendFault(out, m_nbZeroAreaFaces, "face without area", "faces without area");
  AppendFault(out, m_nbFoldedEdges, "folded edge", "folded edges");
  return out.str();
}

bool QVRMeshValidity::SameTopologyAs(const QVRMeshValidity& other, std::string* why) const {
  // Compares only the Euler number and border count of each component, so meshes with quite
  // different faces can match, such as a surface and its remeshed form. On a mismatch the text
  // reads like "1 component (chi 1 borders 1) against 1 component (chi 2 borders 0)".
  const auto mine = ComponentTopology(m_euler, m_borderLoops);
  const auto theirs = ComponentTopology(other.m_euler, other.m_borderLoops);
  if (mine == theirs) return true;
  if (why) *why = Describe(mine) + " against " + Describe(theirs);
  return false;
}

// Listing of the base-mesh faces: the cells walked from the kept gradient flows, with extra faces
// at sharp border corners, templates for cells with T-junctions and fans for large cells.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"

#include <cmath>
#include <set>
#include <unordered_map>

namespace {

constexpr double kFanRatioLimit = 3.0;
constexpr double kBoundarySearchLimit = 1e6;
constexpr double kFarFromChord = 0.0625;

void AppendFace(QVRRawCollint& faces, int& count, std::initializer_list<int> nodes) {
  for (int n : nodes) faces.Append(n);
  faces.Append(-1);
  ++count;
}

// Appends one face, or several separated by -1, each counted.
void AppendFace(QVRRawCollint& faces, int& count, const QVRRawCollint& nodes) {
  faces.Append(nodes);
  faces.Append(-1);
  for (int n : nodes.Vector()) count += n == -1 ? 1 : 0;
  ++count;
}

// The list cut at every -1 (the final 0 and what follows it left out).
std::vector<QVRRawCollint> CutFaces(const QVRRawCollint& faces) {
  std::vector<QVRRawCollint> cut(1);
  for (int n : faces.Vector()) {
    if (n == 0) break;
    if (n == -1)
      cut.emplace_back();
    else
      cut.back().Append(n);
  }
  if (cut.back().IsEmpty()) cut.pop_back();
  return cut;
}

// Parameter of p's projection on the line through a and b (0 when a and b coincide), and the
// squared distance to that projection.
double Parameter(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b, double* squareDistance = nullptr) {
  const QVRMathVector ab = b - a;
  const double length = ab.SquareNorm();
  const double t = length > 0.0 ? (p - a).Dot(ab) / length : 0.0;
  if (squareDistance) *squareDistance = p.SquareDistanceTo(a + ab * t);
  return t;
}

// The point of the polygon nearest to x; x itself when the projection fails.
QVRMathPoint FootOnPolygon(QVRFyrPolygon* polygon, const QVRMathPoint& x) {
  QVRMathPoint foot = x;
  int kind = -1, number = -1, second = -1;
  if (!polygon || polygon->ProjectPoint(foot, x, kind, number, second, 0) < 0) foot = x;
  return foot;
}

}  // namespace

void QVRTqmBaseMeshGeneration::ComputeListeOfFaces(QVRRawCollint& faces, int& count) {
  if (!m_factory) return;
  ListCells(faces, count);
  std::vector<QVRRawCollint> listed = CutFaces(faces);
  const int listedCount = static_cast<int>(listed.size());
  bool abandoned = false;
  if (listedCount == count) {
    DropRepeatedFaces(listed);
    faces.RemoveAll();
    count = 0;
    for (const QVRRawCollint& face : listed) {
      if (face.Size() >= 5)
        SplitLargeCell(face, faces, count);
      else if (face.Size() >= 3)
        AppendFace(faces, count, face);
    }
    // Fanning that multiplies the faces by three or more abandons the listing.
    const double ratio = listedCount >= 1 ? (count - 1) / static_cast<double>(listedCount) : 0.0;
    if (listedCount >= 1 && ratio >= kFanRatioLimit) {
      QVRTqmP2QAlwaysOut() << " nb faces comp = " << listedCount << "      comp_f  = " << count - 1
                           << "     ratio sur nb faces " << ratio << "\n";
      abandoned = true;
    }
    if (!abandoned) DropFacesOnClaimedSides(faces, count);
  }
  faces.Append(0);
  if (abandoned) {
    faces.RemoveAll();
    count = 0;
  }
}

// Leaves out every face that takes a side of an edge, in the same direction, that an earlier face
// has taken: two cells walked over one another where flows cross twice or run against their
// neighbours. The mesh cannot hold both; the gap is a hole of the layout, closed and remeshed later.
void QVRTqmBaseMeshGeneration::DropFacesOnClaimedSides(QVRRawCollint& faces, int& count) const {
  const std::vector<QVRRawCollint> listed = CutFaces(faces);
  std::set<std::pair<int, int>> taken;
  faces.RemoveAll();
  count = 0;
  for (const QVRRawCollint& face : listed) {
    const int m = face.Size();
    auto side = [&face, m](int k) { return std::make_pair(face[k], face[k == m ? 1 : k + 1]); };
    bool clash = false;
    for (int k = 1; k <= m && !clash; ++k) clash = taken.count(side(k)) != 0;
    if (clash) continue;
    for (int k = 1; k <= m; ++k) taken.insert(side(k));
    AppendFace(faces, count, face);
  }
}

// The cells walked from every usable position of every kept gradient flow, with their corner
// faces and the templates of their T-junctions.
void QVRTqmBaseMeshGeneration::ListCells(QVRRawCollint& faces, int& count) {
  std::vector<unsigned char> startMarks(NodeCount(), 0);
  const std::vector<QVRRawCollint>& gradientLists = m_nodes.nodeLists[QVRTqmIntersectGradient];
  QVRRawCollint cell, junctions, extra;
  for (int k = 1; k <= m_grdKept.Size() && k <= static_cast<int>(gradientLists.size()); ++k) {
    const int n = gradientLists[k - 1].Size();
    if (n == 0) continue;
    std::vector<unsigned char> positionMarks(n, 0);
    for (int i = 1; i <= n - 1; ++i) {
      if (positionMarks[i - 1]) continue;
      unsigned char touched = 0;
      WalkCell(k, i, startMarks.data(), positionMarks.data(), n, cell, junctions, touched);
      if (cell.Locate(-1)) {
        AppendFace(faces, count, cell);
        continue;
      }
      cell.RemoveDuplicates();
      for (int node : cell.Vector())
        if (node >= 1 && IsNodeOnListedFlow(node)) {
          touched = 1;
          break;
        }
      if (touched && m_faceSplit) {
        AddTwoPoints(m_splitAngle, cell, extra);
        if (cell.Size() == 4) {
          AppendFace(faces, count, cell);
          if (!extra.IsEmpty()) AppendFace(faces, count, extra);
          continue;
        }
        if (!extra.IsEmpty()) AppendFace(faces, count, extra);
      }
      if (cell.Size() == 5 && junctions.Size() == 1)
        SplitFiveSidedCell(cell, junctions[1], faces, count);
      else if (cell.Size() == 6 && junctions.Size() == 2)
        SplitSixSidedCell(cell, junctions, faces, count);
      else if (cell.Size() >= 3)
        AppendFace(faces, count, cell);
    }
  }
}

// Empties every face whose nodes all stand in an earlier face of the same size.
void QVRTqmBaseMeshGeneration::DropRepeatedFaces(std::vector<QVRRawCollint>& faces) const {
  std::unordered_map<int, std::vector<int>> facesOfNode;
  for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
    QVRRawCollint& face = faces[f];
    if (face.Size() <= 2) continue;
    bool repeated = false;
    auto earlier = facesOfNode.find(face[1]);
    for (int g : earlier == facesOfNode.end() ? std::vector<int>() : earlier->second) {
      const QVRRawCollint& other = faces[g];
      if (other.Size() != face.Size()) continue;
      bool inside = true;
      for (int node : face.Vector()) inside = inside && other.Locate(node);
      if (inside) {
        repeated = true;
        break;
      }
    }
    if (repeated) {
      face.RemoveAll();
      continue;
    }
    for (int node : face.Vector()) facesOfNode[node].push_back(f);
  }
}

void QVRTqmBaseMeshGeneration::SplitFiveSidedCell(const QVRRawCollint& c, int junction, QVRRawCollint& faces,
                                                  int& count) {
  switch (junction) {
    case 2:
    case 5:
      AppendFace(faces, count, {c[1], c[2], c[5]});
      AppendFace(faces, count, {c[2], c[3], c[4], c[5]});
      break;
    case 3:
      AppendFace(faces, count, {c[1], c[2], c[3]});
      AppendFace(faces, count, {c[3], c[4], c[5], c[1]});
      break;
    case 4:
      AppendFace(faces, count, {c[1], c[4], c[5]});
      AppendFace(faces, count, {c[1], c[2], c[3], c[4]});
      break;
    default: AppendFace(faces, count, c);
  }
}

void QVRTqmBaseMeshGeneration::SplitSixSidedCell(const QVRRawCollint& c, const QVRRawCollint& junctions,
                                                 QVRRawCollint& faces, int& count) {
  const int t1 = junctions.Size() == 2 ? junctions[1] : 0;
  const int t2 = junctions.Size() == 2 ? junctions[2] : 0;
  if (t2 != t1 + 1 || t1 < 2 || t1 > 5) {
    AppendFace(faces, count, c);
    return;
  }
  auto mid = [this, &c](int i, int j) { return (m_nodes.GetNode(c[i]) + m_nodes.GetNode(c[j])) * 0.5; };
  QVRMathPoint m1, m2;
  switch (t1) {
    case 2: m1 = mid(1, 6), m2 = mid(4, 5); break;
    case 4: m1 = mid(1, 6), m2 = mid(2, 3); break;
    case 3: m1 = mid(1, 2), m2 = mid(5, 6); break;
    default: m1 = mid(1, 2), m2 = mid(3, 4); break;
  }
  // The chord between the middles cuts through a curved surface: the new nodes go onto it.
  const int n1 = AppendNode(FootOnPolygon(m_polygon, m1 * (2.0 / 3.0) + m2 * (1.0 / 3.0)), c[1]);
  const int n2 = AppendNode(FootOnPolygon(m_polygon, m1 * (1.0 / 3.0) + m2 * (2.0 / 3.0)), c[1]);
  if (t1 == 2 || t1 == 5) {
    AppendFace(faces, count, {c[1], c[2], n1, c[6]});
    AppendFace(faces, count, {c[2], c[3], n2, n1});
    AppendFace(faces, count, {c[3], c[4], c[5], n2});
    AppendFace(faces, count, {c[5], c[6], n1, n2});
  } else if (t1 == 3) {
    AppendFace(faces, count, {c[1], c[2], c[3], n1});
    AppendFace(faces, count, {c[3], c[4], n2, n1});
    AppendFace(faces, count, {c[4], c[5], c[6], n2});
    AppendFace(faces, count, {c[6], c[1], n1, n2});
  } else {
    AppendFace(faces, count, {c[1], c[2], n2, n1});
    AppendFace(faces, count, {c[2], c[3], c[4], n2});
    AppendFace(faces, count, {c[4], c[5], n1, n2});
    AppendFace(faces, count, {c[5], c[6], c[1], n1});
  }
}

void QVRTqmBaseMeshGeneration::SplitLargeCell(const QVRRawCollint& c, QVRRawCollint& faces, int& count) {
  const int n = c.Size();
  if (!m_polygon || n == 0) return;
  QVRMathPoint centre;
  for (int node : c.Vector()) centre += m_nodes.GetNode(node);
  centre /= n;
  const int m = AppendNode(FootOnPolygon(m_polygon, centre), c[1]);
  auto at = [&c, n](int place) { return c[(place - 1) % n + 1]; };
  for (int j = 1; j <= n / 2; ++j) AppendFace(faces, count, {m, at(2 * j - 1), at(2 * j), at(2 * j + 1)});
  if (n % 2 == 1) AppendFace(faces, count, {m, c[n], c[1]});
}

// New node at the point, its record a copy of the record of node `recordOf`; its number.
int QVRTqmBaseMeshGeneration::AppendNode(const QVRMathPoint& point, int recordOf) {
  for (int k = 0; k < 3; ++k) m_nodes.coordinates.Append(static_cast<float>(point[k]));
  const int w = m_nodes.recordWidth;
  for (int k = 1; k <= w; ++k)
    m_nodes.records.Append(w * recordOf <= m_nodes.records.Size() ? m_nodes.records[w * (recordOf - 1) + k] : 0);
  return NodeCount();
}

void QVRTqmBaseMeshGeneration::FindNearestBoundaryVertex(const QVRMathPoint& point, int& vertex) const {
  vertex = -1;
  if (!m_polygon) return;
  if (!m_boundaryTreeReady) {
    m_boundaryTreeReady = true;
    std::vector<QVRMathPoint> points;
    m_boundaryTreeVertices.clear();
    for (int v : m_boundaryLoops.Vector()) {
      QVRMathPoint p;
      if (v < 0 || !m_polygon->GetVertexCoordinates(v, p) || !p.IsFinite()) continue;
      points.push_back(p);
      m_boundaryTreeVertices.push_back(v);
    }
    m_boundaryTree.Build(std::move(points));
  }
  double distance = 0.0;
  const int nearest = m_boundaryTree.Nearest(point, distance);
  if (nearest >= 0 && distance < kBoundarySearchLimit) vertex = m_boundaryTreeVertices[nearest];
}

void QVRTqmBaseMeshGeneration::AddTwoPoints(double splitAngle, const QVRRawCollint& cell, QVRRawCollint& extra) {
  extra.RemoveAll();
  const int n = cell.Size();
  if (!m_polygon || !m_factory || n < 3) return;
  // The cell's normal: the sum of its unit corner normals.
  QVRMathVector normal;
  for (int i = 1; i <= n; ++i) {
    const QVRMathPoint p0 = m_nodes.GetNode(cell[i]);
    const QVRMathPoint p1 = m_nodes.GetNode(cell[i % n + 1]);
    const QVRMathPoint p2 = m_nodes.GetNode(cell[(i + 1) % n + 1]);
    QVRMathVector w = (p2 - p1).Cross(p1 - p0);
    w.Normalize();
    normal += w;
  }
  normal.Normalize();
  for (int e = 1; e <= n; ++e) {
    const int a = cell[e], b = cell[e % n + 1];
    if (IsNodeOnListedFlow(a) && IsNodeOnListedFlow(b)) AddCornerFaces(splitAngle, normal, a, b, extra);
  }
}

// The arc of the boundary loop between the vertices nearest two border nodes, the lighter way
// round (sum of squared side lengths); empty when the two are not on one loop.
std::vector<int> QVRTqmBaseMeshGeneration::BoundaryArc(int va, int vb) const {
  const int at = va >= 0 ? m_boundaryLoops.Locate(va) : 0;
  if (at == 0 || vb < 0) return {};
  int from = at, to = at;
  while (from > 1 && m_boundaryLoops[from - 1] >= 0) --from;
  while (to < m_boundaryLoops.Size() && m_boundaryLoops[to + 1] >= 0) ++to;
  std::vector<int> loop;
  for (int k = from; k <= to; ++k)
    if (m_boundaryLoops[k] > 0) loop.push_back(m_boundaryLoops[k]);
  int pa = 0, pb = 0;
  for (int k = 0; k < static_cast<int>(loop.size()); ++k) {
    if (!pa && loop[k] == va) pa = k + 1;
    if (!pb && loop[k] == vb) pb = k + 1;
  }
  if (!pa || !pb) return {};
  const int lo = std::min(pa, pb), hi = std::max(pa, pb), size = static_cast<int>(loop.size());
  auto weight = [&](const std::vector<int>& places) {
    double w = 0.0;
    for (int j : places) {
      QVRMathPoint p, q;
      if (j < size && m_polygon->GetVertexCoordinates(loop[j - 1], p) && m_polygon->GetVertexCoordinates(loop[j], q))
        w += p.SquareDistanceTo(q);
    }
    return w;
  };
  std::vector<int> arc1, arc2;
  for (int j = lo; j <= std::min(hi, size - 1); ++j) arc1.push_back(j);
  for (int j = hi + 1; j <= size - 1; ++j) arc2.push_back(j);
  for (int j = 1; j <= lo - 1; ++j) arc2.push_back(j);
  const std::vector<int>& places = weight(arc2) <= weight(arc1) ? arc2 : arc1;
  std::vector<int> arc;
  for (int j : places) arc.push_back(loop[j - 1]);
  return arc;
}

bool QVRTqmBaseMeshGeneration::TriangleAroundHoldsNode(int vertex) const {
  QVRRawCollint triangles;
  m_polygon->GetTrianglesAroundVertex(vertex, triangles);
  for (int t : triangles.Vector())
    if (t >= 1 && t <= static_cast<int>(m_nodeFlags.size()) && m_nodeFlags[t - 1]) return true;
  return false;
}

QVRMathPoint QVRTqmBaseMeshGeneration::PolygonVertex(int vertex) const {
  QVRMathPoint p;
  m_polygon->GetVertexCoordinates(vertex, p);
  return p;
}

// Corners of the boundary arc between the nodes at pa and pb: the vertices where the arc turns by
// more than the split angle away from the chord's ends, scanned until a vertex whose triangles hold
// a node; failing that, the vertex farthest from the chord when it lies far enough.
std::vector<int> QVRTqmBaseMeshGeneration::CornerCandidates(double splitAngle, const std::vector<int>& arc,
                                                            const QVRMathPoint& pa, const QVRMathPoint& pb) const {
  const double res = m_factory->GetResolution(0);
  const int size = static_cast<int>(arc.size());
  std::vector<int> candidates;
  int last = size;
  if (size > 2) {
    QVRMathPoint q2 = PolygonVertex(arc[0]), q1 = PolygonVertex(arc[1]);
    for (int j = 3; j <= size; ++j) {
      if (TriangleAroundHoldsNode(arc[j - 1])) {
        last = j - 1;
        break;
      }
      const QVRMathPoint vj = PolygonVertex(arc[j - 1]);
      double angle = (vj - q1).GetAngleTo(q1 - q2);
      if (std::fabs(angle - QVRPI) < 0.01) angle = 0.0;
      if (angle > splitAngle) {
        const double t = std::fabs(Parameter(q1, pa, pb));
        // A corner too near an end of the chord holds the window where it is.
        if (!(res < t && t < 1.0 - res)) continue;
        candidates.push_back(arc[j - 2]);
      }
      q2 = q1;
      q1 = vj;
    }
  }
  if (!candidates.empty() || last <= 2) return candidates;
  double best = -1e6;
  int chosen = 0;
  for (int j = 1; j <= last; ++j) {
    if (j <= 2 && TriangleAroundHoldsNode(arc[j - 1])) continue;
    double d = 0.0;
    const double t = Parameter(PolygonVertex(arc[j - 1]), pa, pb, &d);
    if (t > 0.1 && t < 0.9 && d > best) best = d, chosen = arc[j - 1];
  }
  if (chosen && best > kFarFromChord * pb.SquareDistanceTo(pa)) candidates.push_back(chosen);
  return candidates;
}

// The node farthest from the chord pa-pb among those strictly inside it (res < t < 1 - res), with
// its squared distance; 0 when none.
int QVRTqmBaseMeshGeneration::FarthestFromChord(const std::vector<QVRMathPoint>& points, const QVRMathPoint& pa,
                                                const QVRMathPoint& pb, double& best) const {
  const double res = m_factory->GetResolution(0);
  best = -1e6;
  int far = 0;
  for (size_t k = 0; k < points.size(); ++k) {
    double d = 0.0;
    const double t = Parameter(points[k], pa, pb, &d);
    if (res < t && t < 1.0 - res && d > best) best = d, far = static_cast<int>(k) + 1;
  }
  return far;
}

// The extra border-corner face of the cell edge (a, b), after a -1 when `extra` holds a face
// already: the boundary arc between the two nodes is scanned for corners sharper than the split
// angle lying away from the edge on the outer side.
void QVRTqmBaseMeshGeneration::AddCornerFaces(double splitAngle, const QVRMathVector& normal, int a, int b,
                                              QVRRawCollint& extra) {
  const QVRMathPoint pa = m_nodes.GetNode(a), pb = m_nodes.GetNode(b);
  int va = -1, vb = -1;
  FindNearestBoundaryVertex(pa, va);
  FindNearestBoundaryVertex(pb, vb);
  const std::vector<int> arc = BoundaryArc(va, vb);
  if (arc.empty()) return;
  const std::vector<int> candidates = CornerCandidates(splitAngle, arc, pa, pb);
  const double chord = pb.SquareDistanceTo(pa);
  auto outer = [&](int c) {
    QVRMathVector m = (pb - pa).Cross(pa - PolygonVertex(c));
    m.Normalize();
    const double angle = normal.GetAngleTo(m);
    return normal.Dot(m) < 0.0 && (angle < QVRPI * 0.25 || angle > 3.0 * QVRPI * 0.25);
  };
  std::vector<int> chosen;
  if (candidates.size() <= 2) {
    for (int c : candidates)
      if (outer(c)) chosen.push_back(c);
  } else {
    std::vector<QVRMathPoint> points;
    for (int c : candidates) points.push_back(PolygonVertex(c));
    double best = 0.0;
    const int far = FarthestFromChord(points, pa, pb, best);
    if (far && best > kFarFromChord * chord && outer(candidates[far - 1])) chosen.push_back(candidates[far - 1]);
  }
  MakeCornerFaces(chosen, a, b, extra);
}

// New nodes at the chosen corners (none within res of an existing node) and the face they make
// with the cell edge (a, b).
void QVRTqmBaseMeshGeneration::MakeCornerFaces(const std::vector<int>& chosen, int a, int b, QVRRawCollint& extra) {
  const double res = m_factory->GetResolution(0);
  const QVRMathPoint pa = m_nodes.GetNode(a), pb = m_nodes.GetNode(b);
  std::vector<int> made;
  for (int v : chosen) {
    const QVRMathPoint p = PolygonVertex(v);
    bool near = false;
    for (int node = 1; node <= NodeCount() && !near; ++node) near = m_nodes.GetNode(node).SquareDistanceTo(p) < res * res;
    if (!near && made.size() < 2) made.push_back(AppendNode(p, a));
  }
  if (made.empty()) return;
  QVRRawCollint face;
  if (made.size() == 1) {
    for (int node : {a, made[0], b}) face.Append(node);
  } else {
    QVRTqmP2QAlwaysOut() << " AJOUT 2 POINTS " << "\n";
    for (int node : {a, made[0], made[1], b}) face.Append(node);
    if (!IsCellConvex(face)) {
      face.RemoveAll();
      double best = 0.0;
      const int far = FarthestFromChord({m_nodes.GetNode(made[0]), m_nodes.GetNode(made[1])}, pa, pb, best);
      if (far && best >= kFarFromChord * pb.SquareDistanceTo(pa))
        for (int node : {a, made[far - 1], b}) face.Append(node);
    }
  }
  if (face.IsEmpty()) return;
  if (!extra.IsEmpty()) extra.Append(-1);
  extra.Append(face);
}

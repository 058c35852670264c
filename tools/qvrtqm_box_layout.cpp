#include "qvrtqm_box_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathPoint.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionsConnexity.h"

namespace {

constexpr int kFaces = 6;
// Rounds of tidying the patches, at most.
constexpr int kTidyRounds = 20;
// A vertex is projected from the centre onto a face only when it lies on that face's side by this
// share of the box's half size at least.
constexpr double kFacing = 1e-3;
// A triangle on its face keeps at least this share of the face's area scale (twice its area).
constexpr double kLeastArea = 1e-9;
// Untangling of folded triangles on the box: rounds (round r moves the vertices within r edges of
// them) and sweeps of each round.
constexpr int kUntangleRounds = 8;
constexpr int kUntangleSweeps = 20;

int AxisOf(int face) { return face / 2; }
double SideOf(int face) { return face % 2 == 0 ? 1.0 : -1.0; }

}  // namespace

BoxLayout::BoxLayout(QVRFyrPolygon* polygon) : m_polygon(polygon) {
  if (!m_polygon) return;
  const int nbVertices = m_polygon->GetMaxVertexNumber(), nbTriangles = m_polygon->GetNbTriangles(true);
  m_original.assign(nbVertices + 1, {0.0, 0.0, 0.0});
  for (int v = 1; v <= nbVertices; ++v)
    if (m_polygon->IsAVertex(v)) m_polygon->GetVertexCoordinates(v, m_original[v].data());
  m_corners.assign(nbTriangles + 1, {0, 0, 0});
  m_across.assign(nbTriangles + 1, {0, 0, 0});
  m_face.assign(nbTriangles + 1, -1);
  for (int t = 1; t <= nbTriangles; ++t)
    if (m_polygon->IsATriangle(t)) m_polygon->GetTriangleNeighbours(t, m_corners[t].data(), m_across[t].data());
}

bool BoxLayout::Closed() const {
  if (!m_polygon) return false;
  // Folds of the input do not matter here: its triangles are placed again on the box.
  const QVRMeshValidity report(m_polygon);
  return report.GetNbNonManifoldEdges() == 0 && report.GetNbPinchedVertices() == 0 &&
         report.GetNbRepeatedCornerFaces() == 0 && report.GetNbComponents() == 1 && report.GetNbBorderLoops() == 0 &&
         report.GetEulerCharacteristics() == std::vector<int>{2};
}

// The centre and the principal axes of the triangles (their centres weighted by their areas), and
// the half size of the box along each axis, which holds every vertex.
void BoxLayout::Frame() {
  std::vector<std::pair<double, std::array<double, 3>>> centres;
  double area = 0.0;
  for (size_t t = 1; t < m_corners.size(); ++t) {
    if (m_corners[t][0] == 0) continue;
    const auto& a = m_original[m_corners[t][0]];
    const auto& b = m_original[m_corners[t][1]];
    const auto& c = m_original[m_corners[t][2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double s = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    centres.push_back({s, {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0, (a[2] + b[2] + c[2]) / 3.0}});
    area += s;
  }
  if (area <= 0.0) return;
  for (const auto& [s, p] : centres)
    for (int d = 0; d < 3; ++d) m_centre[d] += s * p[d] / area;
  QVRMathNxNFullSymMatrix spread(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      double sum = 0.0;
      for (const auto& [s, p] : centres) sum += s * (p[i] - m_centre[i]) * (p[j] - m_centre[j]);
      spread.Set(i, j, sum / area);
    }
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  if (spread.EvalEigenVal(0.0, vectors, values, 0))
    for (int k = 0; k < 3; ++k)
      for (int d = 0; d < 3; ++d) m_axes[k][d] = vectors(d, k);
  // A right-handed frame, so that a turn on a face reads as on the surface.
  m_axes[2][0] = m_axes[0][1] * m_axes[1][2] - m_axes[0][2] * m_axes[1][1];
  m_axes[2][1] = m_axes[0][2] * m_axes[1][0] - m_axes[0][0] * m_axes[1][2];
  m_axes[2][2] = m_axes[0][0] * m_axes[1][1] - m_axes[0][1] * m_axes[1][0];
  for (int k = 0; k < 3; ++k) m_half[k] = 0.0;
  for (size_t v = 1; v < m_original.size(); ++v) {
    if (!m_polygon->IsAVertex(int(v))) continue;
    for (int k = 0; k < 3; ++k) {
      double q = 0.0;
      for (int d = 0; d < 3; ++d) q += (m_original[v][d] - m_centre[d]) * m_axes[k][d];
      m_half[k] = std::max(m_half[k], std::fabs(q));
    }
  }
}

// Each triangle goes to the face of the box its centre is seen on from the box's centre.
void BoxLayout::Label() {
  for (size_t t = 1; t < m_corners.size(); ++t) {
    if (m_corners[t][0] == 0) continue;
    double best = -1.0;
    for (int k = 0; k < 3; ++k) {
      double q = 0.0;
      for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) q += (m_original[m_corners[t][c]][d] - m_centre[d]) * m_axes[k][d] / 3.0;
      const double seen = m_half[k] > 0.0 ? std::fabs(q) / m_half[k] : 0.0;
      if (seen > best) {
        best = seen;
        m_face[t] = 2 * k + (q < 0.0 ? 1 : 0);
      }
    }
  }
}

bool BoxLayout::Tidy() {
  const int nbTriangles = int(m_corners.size()) - 1;
  std::vector<std::vector<int>> around(m_original.size());
  for (int t = 1; t <= nbTriangles; ++t)
    if (m_face[t] >= 0)
      for (int v : m_corners[t]) around[v].push_back(t);
  for (int round = 0; round < kTidyRounds; ++round) {
    bool changed = false;
    // Pieces of each patch: all but the largest go to the patch across most of their sides.
    std::vector<int> piece(nbTriangles + 1, -1);
    std::vector<std::vector<int>> pieces;
    for (int t = 1; t <= nbTriangles; ++t) {
      if (m_face[t] < 0 || piece[t] >= 0) continue;
      std::vector<int> members{t};
      piece[t] = int(pieces.size());
      for (size_t i = 0; i < members.size(); ++i)
        for (int n : m_across[members[i]])
          if (n > 0 && piece[n] < 0 && m_face[n] == m_face[t]) {
            piece[n] = piece[t];
            members.push_back(n);
          }
      pieces.push_back(std::move(members));
    }
    std::vector<int> largest(kFaces, -1);
    for (int p = 0; p < int(pieces.size()); ++p) {
      const int face = m_face[pieces[p].front()];
      if (largest[face] < 0 || pieces[p].size() > pieces[largest[face]].size()) largest[face] = p;
    }
    for (int p = 0; p < int(pieces.size()); ++p) {
      const int face = m_face[pieces[p].front()];
      if (p == largest[face]) continue;
      int sides[kFaces] = {0, 0, 0, 0, 0, 0};
      for (int t : pieces[p])
        for (int n : m_across[t])
          if (n > 0 && m_face[n] != face) ++sides[m_face[n]];
      const int to = int(std::max_element(sides, sides + kFaces) - sides);
      if (sides[to] == 0) continue;
      for (int t : pieces[p]) m_face[t] = to;
      changed = true;
    }
    // A triangle with two sides on one other patch goes to it.
    for (int t = 1; t <= nbTriangles; ++t) {
      if (m_face[t] < 0) continue;
      int sides[kFaces] = {0, 0, 0, 0, 0, 0};
      for (int n : m_across[t])
        if (n > 0 && m_face[n] != m_face[t]) ++sides[m_face[n]];
      const int to = int(std::max_element(sides, sides + kFaces) - sides);
      if (sides[to] >= 2) {
        m_face[t] = to;
        changed = true;
      }
    }
    // Opposite patches that touch at a vertex: the triangles round it of the one with fewer there
    // go to the patch, neither of the two, across most of their sides (else most often round it).
    for (size_t v = 1; v < around.size() && !changed; ++v) {
      int count[kFaces] = {0, 0, 0, 0, 0, 0};
      for (int t : around[v]) ++count[m_face[t]];
      for (int k = 0; k < 3 && !changed; ++k) {
        if (count[2 * k] == 0 || count[2 * k + 1] == 0) continue;
        const int from = count[2 * k] < count[2 * k + 1] ? 2 * k : 2 * k + 1;
        for (int t : around[v]) {
          if (m_face[t] != from) continue;
          int sides[kFaces] = {0, 0, 0, 0, 0, 0};
          for (int n : m_across[t])
            if (n > 0 && m_face[n] >= 0 && AxisOf(m_face[n]) != k) ++sides[m_face[n]];
          int to = -1;
          for (int face = 0; face < kFaces; ++face)
            if (AxisOf(face) != k && (to < 0 || sides[face] > sides[to] ||
                                      (sides[face] == sides[to] && count[face] > count[to])))
              to = face;
          m_face[t] = to;
          changed = true;
        }
      }
    }
    if (changed) continue;
    int present = 0;
    for (int face = 0; face < kFaces; ++face) present += largest[face] >= 0 ? 1 : 0;
    return present == kFaces && int(pieces.size()) == kFaces;
  }
  return false;
}

// The place of every vertex on the box, in the frame of its axes: a vertex of one patch is
// projected from the centre onto that patch's face, one between two patches onto the edge the two
// faces share and one among three onto their corner; no other meeting is taken. Every triangle
// must then keep its area and its turn on its face, where need be once the places round those
// that do not are untangled (Untangle).
bool BoxLayout::Place(std::vector<std::array<double, 3>>& local) const {
  const int nbVertices = int(m_original.size()) - 1;
  std::vector<std::set<int>> faces(nbVertices + 1);
  for (size_t t = 1; t < m_corners.size(); ++t)
    if (m_face[t] >= 0)
      for (int v : m_corners[t]) faces[v].insert(m_face[t]);
  local.assign(nbVertices + 1, {0.0, 0.0, 0.0});
  for (int v = 1; v <= nbVertices; ++v) {
    if (faces[v].empty()) continue;
    if (faces[v].size() > 3) return false;
    double q[3];
    for (int k = 0; k < 3; ++k) {
      q[k] = 0.0;
      for (int d = 0; d < 3; ++d) q[k] += (m_original[v][d] - m_centre[d]) * m_axes[k][d];
    }
    bool fixed[3] = {false, false, false};
    double scale = -1.0;
    for (int face : faces[v]) {
      const int k = AxisOf(face);
      if (fixed[k]) return false;  // two opposite faces
      fixed[k] = true;
      local[v][k] = SideOf(face) * m_half[k];
      const double facing = SideOf(face) * q[k];
      if (facing > kFacing * m_half[k]) scale = scale < 0.0 ? m_half[k] / facing : std::min(scale, m_half[k] / facing);
    }
    if (scale < 0.0) return false;
    // Along the face, equal angles seen from the centre take equal steps (the projection's
    // steps would shrink towards the face's edges by the square of the cosine of the angle).
    for (int k = 0; k < 3; ++k)
      if (!fixed[k])
        local[v][k] = m_half[k] * 4.0 / M_PI * std::atan(std::clamp(q[k] * scale / m_half[k], -1.0, 1.0));
  }
  return Folded(local).empty() || Untangle(faces, local);
}

// The turn of the triangles: that of the surface, read from its volume.
double BoxLayout::Turn() const {
  double volume = 0.0;
  for (size_t t = 1; t < m_corners.size(); ++t) {
    if (m_face[t] < 0) continue;
    const auto& a = m_original[m_corners[t][0]];
    const auto& b = m_original[m_corners[t][1]];
    const auto& c = m_original[m_corners[t][2]];
    volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return volume < 0.0 ? -1.0 : 1.0;
}

// Whether every triangle lies on its face with the turn of the surface and some area.
std::vector<int> BoxLayout::Folded(const std::vector<std::array<double, 3>>& local) const {
  const double turn = Turn();
  std::vector<int> folded;
  for (size_t t = 1; t < m_corners.size(); ++t) {
    if (m_face[t] < 0) continue;
    const int k = AxisOf(m_face[t]), i = (k + 1) % 3, j = (k + 2) % 3;
    const auto& a = local[m_corners[t][0]];
    const auto& b = local[m_corners[t][1]];
    const auto& c = local[m_corners[t][2]];
    const double twice = (b[i] - a[i]) * (c[j] - a[j]) - (b[j] - a[j]) * (c[i] - a[i]);
    if (turn * SideOf(m_face[t]) * twice <= kLeastArea * m_half[i] * m_half[j]) folded.push_back(int(t));
  }
  return folded;
}

// Round r moves the vertices within r edges of the corners of the folded triangles, kUntangleSweeps
// times each, to the middle of their neighbours: a vertex of one patch to the middle of all of
// them, one between two patches to the middle of those along the same cut; corners stay. Each
// stays on its face or edge. True once no triangle is folded.
bool BoxLayout::Untangle(const std::vector<std::set<int>>& faces, std::vector<std::array<double, 3>>& local) const {
  const int nbVertices = int(m_original.size()) - 1;
  std::vector<std::vector<int>> around(nbVertices + 1), next(nbVertices + 1);
  for (size_t t = 1; t < m_corners.size(); ++t) {
    if (m_face[t] < 0) continue;
    for (int i = 0; i < 3; ++i) {
      const int a = m_corners[t][i], b = m_corners[t][(i + 1) % 3], n = m_across[t][i];
      if (a > b || n <= 0) continue;  // each side once
      next[a].push_back(b);
      next[b].push_back(a);
      const std::set<int> sides{m_face[t], m_face[n]};
      for (const auto& [v, u] : {std::pair<int, int>{a, b}, std::pair<int, int>{b, a}}) {
        const size_t meeting = faces[v].size();
        if ((meeting == 1 && sides.size() == 1) || (meeting == 2 && sides == faces[v])) around[v].push_back(u);
      }
    }
  }
  for (int round = 1; round <= kUntangleRounds; ++round) {
    const std::vector<int> folded = Folded(local);
    if (folded.empty()) return true;
    std::vector<int> depth(nbVertices + 1, -1), moved;
    for (int t : folded)
      for (int v : m_corners[t])
        if (depth[v] < 0) {
          depth[v] = 0;
          moved.push_back(v);
        }
    for (size_t i = 0; i < moved.size(); ++i)
      if (depth[moved[i]] < round)
        for (int u : next[moved[i]])
          if (depth[u] < 0) {
            depth[u] = depth[moved[i]] + 1;
            moved.push_back(u);
          }
    for (int sweep = 0; sweep < kUntangleSweeps; ++sweep)
      for (int v : moved) {
        if (faces[v].size() > 2 || around[v].empty()) continue;
        std::array<double, 3> middle{0.0, 0.0, 0.0};
        for (int u : around[v])
          for (int k = 0; k < 3; ++k) middle[k] += local[u][k] / double(around[v].size());
        local[v] = middle;
      }
  }
  return Folded(local).empty();
}

bool BoxLayout::MoveOntoBox() {
  if (m_placed || !Closed()) return false;
  Frame();
  Label();
  if (!Tidy()) return false;
  std::vector<std::array<double, 3>> local;
  if (!Place(local)) return false;
  m_onBox.assign(local.size(), {0.0, 0.0, 0.0});
  for (size_t v = 1; v < local.size(); ++v)
    for (int d = 0; d < 3; ++d)
      m_onBox[v][d] = m_centre[d] + local[v][0] * m_axes[0][d] + local[v][1] * m_axes[1][d] + local[v][2] * m_axes[2][d];
  m_placed = true;
  Show(true, nullptr);
  return true;
}

void BoxLayout::Show(bool onBox, QVRTqmMeshRegionsConnexity* connexity) {
  if (!m_placed) return;
  const std::vector<std::array<double, 3>>& at = onBox ? m_onBox : m_original;
  auto move = [&](QVRFyrPolygon* polygon) {
    const int last = std::min(polygon->GetMaxVertexNumber(), int(at.size()) - 1);
    for (int v = 1; v <= last; ++v)
      if (polygon->IsAVertex(v)) polygon->SetVertexCoordinates(v, at[v].data());
  };
  move(m_polygon);
  if (!connexity) return;
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  for (int r = 0; r < n; ++r)
    if (regions[r] && regions[r]->GetSubPolygon()) move(regions[r]->GetSubPolygon());
  std::free(regions);
}

QVRDylMesh* BoxLayout::ToSurface(QVRDylMesh* mesh) const {
  QVRObjFile obj;
  std::string error;
  if (!m_placed || !QVRObjBaseMeshIO::ToObj(mesh, obj, error)) return nullptr;
  for (int v = 0; v < obj.GetNbVertices(); ++v) {
    double* p = &obj.xyz[3 * size_t(v)];
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    if (m_polygon->LocatePoint(foot, QVRMathPoint(p[0], p[1], p[2]), kind, number, second) < 0) continue;
    // The corners of the simplex the foot lies on and its weights there.
    std::vector<int> corners;
    if (kind == 0) corners = {number};
    else if (kind == 1) corners = {number, second};
    else corners = {m_corners[number][0], m_corners[number][1], m_corners[number][2]};
    std::vector<double> weights(corners.size(), 1.0);
    if (corners.size() == 2) {
      const auto &a = m_onBox[corners[0]], &b = m_onBox[corners[1]];
      double ab = 0.0, af = 0.0;
      for (int d = 0; d < 3; ++d) {
        ab += (b[d] - a[d]) * (b[d] - a[d]);
        af += (foot[d] - a[d]) * (b[d] - a[d]);
      }
      const double t = ab > 0.0 ? std::clamp(af / ab, 0.0, 1.0) : 0.0;
      weights = {1.0 - t, t};
    } else if (corners.size() == 3) {
      const auto &a = m_onBox[corners[0]], &b = m_onBox[corners[1]], &c = m_onBox[corners[2]];
      double u[3], w[3], f[3];
      for (int d = 0; d < 3; ++d) {
        u[d] = b[d] - a[d];
        w[d] = c[d] - a[d];
        f[d] = foot[d] - a[d];
      }
      const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], uw = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
      const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
      const double fu = f[0] * u[0] + f[1] * u[1] + f[2] * u[2], fw = f[0] * w[0] + f[1] * w[1] + f[2] * w[2];
      const double det = uu * ww - uw * uw;
      const double s = det > 0.0 ? (ww * fu - uw * fw) / det : 0.0, t = det > 0.0 ? (uu * fw - uw * fu) / det : 0.0;
      weights = {1.0 - s - t, s, t};
    }
    for (int d = 0; d < 3; ++d) {
      p[d] = 0.0;
      for (size_t k = 0; k < corners.size(); ++k) p[d] += weights[k] * m_original[corners[k]][d];
    }
  }
  return QVRObjBaseMeshIO::FromObj(obj, "base mesh on the surface", error);
}

std::vector<std::array<int, 3>> BoxLayout::Cells(int quads, double tolerance, int choices) const {
  std::vector<std::pair<double, std::array<int, 3>>> within;
  std::pair<double, std::array<int, 3>> nearest{-1.0, {1, 1, 1}};
  if (!m_placed || quads < 1 || choices < 1 || std::min({m_half[0], m_half[1], m_half[2]}) <= 0.0) return {};
  // The longest side of a cell over its shortest.
  auto stretch = [this](const std::array<int, 3>& n) {
    double lo = 0.0, hi = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double side = 2.0 * m_half[k] / n[k];
      lo = k == 0 ? side : std::min(lo, side);
      hi = std::max(hi, side);
    }
    return hi / lo;
  };
  // Every count up to the tolerance above `quads` (at least the one cell of each axis).
  const long limit = std::max(6L, long(std::floor((1.0 + tolerance) * quads)));
  for (long a = 1; 2 * (2 * a + 1) <= limit; ++a)
    for (long b = 1; 2 * (a * b + a + b) <= limit; ++b)
      for (long c = 1; 2 * (a * b + b * c + c * a) <= limit; ++c) {
        const std::array<int, 3> n{int(a), int(b), int(c)};
        const long gap = std::labs(2 * (a * b + b * c + c * a) - quads);
        if (gap <= tolerance * quads) within.push_back({stretch(n), n});
        if (nearest.first < 0.0 || gap < nearest.first) nearest = {double(gap), n};
      }
  std::vector<std::array<int, 3>> cells;
  if (within.empty()) cells.push_back(nearest.second);
  std::sort(within.begin(), within.end());
  for (size_t k = 0; k < within.size() && int(k) < choices; ++k) cells.push_back(within[k].second);
  return cells;
}

QVRDylMesh* BoxLayout::Grid(const std::array<int, 3>& cells) const {
  if (!m_placed || std::min({cells[0], cells[1], cells[2]}) < 1) return nullptr;
  // The lattice points on the box's surface, numbered as first met; faces by axis and side.
  QVRObjFile obj;
  std::map<std::array<int, 3>, int> number;
  auto point = [&](const std::array<int, 3>& at) {
    const auto [found, added] = number.emplace(at, obj.GetNbVertices());
    if (added)
      for (int d = 0; d < 3; ++d) {
        double p = m_centre[d];
        for (int k = 0; k < 3; ++k) p += (2.0 * at[k] / cells[k] - 1.0) * m_half[k] * m_axes[k][d];
        obj.xyz.push_back(p);
      }
    return found->second;
  };
  const double turn = Turn();
  for (int face = 0; face < kFaces; ++face) {
    const int k = AxisOf(face), i = (k + 1) % 3, j = (k + 2) % 3;
    // Axes i, j, k make a right-handed frame: (i, j) counterclockwise faces +k.
    const bool reversed = SideOf(face) * turn < 0.0;
    for (int u = 0; u < cells[i]; ++u)
      for (int w = 0; w < cells[j]; ++w) {
        std::vector<int> corners;
        for (const auto& [du, dw] : {std::pair<int, int>{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
          std::array<int, 3> at;
          at[k] = SideOf(face) > 0.0 ? cells[k] : 0;
          at[i] = u + du;
          at[j] = w + dw;
          corners.push_back(point(at));
        }
        if (reversed) std::reverse(corners.begin(), corners.end());
        obj.faces.push_back(std::move(corners));
      }
  }
  std::string error;
  return QVRObjBaseMeshIO::FromObj(obj, "grid on the box", error);
}

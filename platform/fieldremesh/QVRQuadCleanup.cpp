#include "QVRQuadCleanup.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Neighbour faces further apart than this fold.
const float kFoldCos = float(std::cos(145.0 * M_PI / 180.0));

uint64_t Directed(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

size_t IndexOf(const std::vector<uint32_t>& iFace, uint32_t v) {
  return size_t(std::find(iFace.begin(), iFace.end(), v) - iFace.begin());
}

}  // namespace

// Journal of the changes of one attempt, to take them back.
struct QVRQuadCleanup::Undo {
  enum Kind : uint8_t { kFace, kFacesOf, kPoint, kAdded };
  struct Entry {
    Kind What;
    uint32_t Id;
    uint32_t First, Count;  // in Lists: corners of a face, faces of a vertex
    Vec3 Point;
    uint32_t Home;
    uint8_t Feature, Alive;
  };
  std::vector<Entry> Entries;
  std::vector<uint32_t> Lists;
  void Add(Kind iWhat, uint32_t iId, const std::vector<uint32_t>& iList) {
    Entries.push_back({iWhat, iId, uint32_t(Lists.size()), uint32_t(iList.size()), {}, 0, 0, 0});
    Lists.insert(Lists.end(), iList.begin(), iList.end());
  }
  const uint32_t* begin(const Entry& e) const { return Lists.data() + e.First; }
  const uint32_t* end(const Entry& e) const { return Lists.data() + e.First + e.Count; }
  void Clear() {
    Entries.clear();
    Lists.clear();
  }
};

QVRQuadCleanup::QVRQuadCleanup(std::vector<Vec3> iPoints, std::vector<uint32_t> iHome, std::vector<uint8_t> iFeature,
                               std::vector<Face> iFaces, float iSpacing, bool iSplit, Projection iProject)
    : m_points(std::move(iPoints)),
      m_home(std::move(iHome)),
      m_feature(std::move(iFeature)),
      m_faces(std::move(iFaces)),
      m_spacing(iSpacing),
      m_split(iSplit),
      m_project(std::move(iProject)) {
  const size_t n = m_points.size();
  m_alive.assign(n, 1);
  m_border.assign(n, 0);
  m_facesOf.assign(n, {});
  std::unordered_set<uint64_t> directed;
  for (uint32_t f = 0; f < m_faces.size(); ++f)
    for (size_t k = 0; k < m_faces[f].size(); ++k) {
      m_facesOf[m_faces[f][k]].push_back(f);
      directed.insert(Directed(m_faces[f][k], m_faces[f][(k + 1) % m_faces[f].size()]));
    }
  // Ideal valences: a border vertex one more than the quarter turns of the faces about it.
  std::vector<float> turn(n, 0.f);
  for (const Face& c : m_faces)
    for (size_t k = 0, s = c.size(); k < s; ++k) {
      const uint32_t a = c[k], b = c[(k + 1) % s];
      if (!directed.count(Directed(b, a))) m_border[a] = m_border[b] = 1;
      const Vec3 e1 = m_points[c[(k + s - 1) % s]] - m_points[a], e2 = m_points[b] - m_points[a];
      const float l = e1.norm() * e2.norm();
      if (l > 0.f) turn[a] += std::acos(std::clamp(e1.dot(e2) / l, -1.f, 1.f));
    }
  m_valence.resize(n);
  for (uint32_t v = 0; v < n; ++v) m_valence[v] = CountValence(v);
  m_ideal.assign(n, 4);
  for (uint32_t v = 0; v < n; ++v) {
    if (m_border[v]) m_ideal[v] = 1 + std::max(1, int(std::lround(turn[v] / float(0.5 * M_PI))));
    else if (m_feature[v] == kOnCorner) m_ideal[v] = Valence(v);
  }
}

int QVRQuadCleanup::Valence(uint32_t v) const { return m_valence[v]; }

int QVRQuadCleanup::CountValence(uint32_t v) const {
  uint32_t around[64];
  int count = 0;
  for (uint32_t f : m_facesOf[v]) {
    const Face& c = m_faces[f];
    const size_t k = IndexOf(c, v), s = c.size();
    for (uint32_t w : {c[(k + 1) % s], c[(k + s - 1) % s]})
      if (count < 64 && std::find(around, around + count, w) == around + count) around[count++] = w;
  }
  return count;
}

int QVRQuadCleanup::Deviation(const std::vector<uint32_t>& iVertices, const std::vector<uint32_t>& iFaces) const {
  int sum = 0;
  for (uint32_t v : iVertices)
    if (m_alive[v]) sum += std::abs(Valence(v) - m_ideal[v]);
  if (m_split)
    for (uint32_t f : iFaces)
      if (!m_faces[f].empty()) sum += std::abs(int(m_faces[f].size()) - 4);
  return sum;
}

int QVRQuadCleanup::Irregularity() const {
  std::vector<uint32_t> vertices, faces;
  for (uint32_t v = 0; v < m_points.size(); ++v)
    if (!m_facesOf[v].empty()) vertices.push_back(v);
  for (uint32_t f = 0; f < m_faces.size(); ++f) faces.push_back(f);
  return Deviation(vertices, faces);
}

QVRQuadCleanup::Vec3 QVRQuadCleanup::Normal(uint32_t f) const {
  const Face& c = m_faces[f];
  Vec3 n = Vec3::Zero();
  for (size_t k = 0; k < c.size(); ++k) n += m_points[c[k]].cross(m_points[c[(k + 1) % c.size()]]);
  return n;
}

uint32_t QVRQuadCleanup::FaceOf(uint32_t a, uint32_t b) const {
  for (uint32_t f : m_facesOf[a]) {
    const Face& c = m_faces[f];
    if (c[(IndexOf(c, a) + 1) % c.size()] == b) return f;
  }
  return kNone;
}

bool QVRQuadCleanup::Linked(uint32_t a, uint32_t b) const {
  for (uint32_t f : m_facesOf[a]) {
    const Face& c = m_faces[f];
    const size_t k = IndexOf(c, a), s = c.size();
    if (c[(k + 1) % s] == b || c[(k + s - 1) % s] == b) return true;
  }
  return false;
}

// Largest distance to the input of the faces, sampled: for a mesh to be split, at the centres of
// the quads of each face once its centre and side midpoints are projected on the input; else at
// the centre and the side midpoints of each face.
// Each face's distance is kept while its corners stay.
float QVRQuadCleanup::Off(const std::vector<uint32_t>& iFaces) const {
  float off = 0.f;
  std::vector<Vec3> mids;
  for (uint32_t f : iFaces) {
    const Face& c = m_faces[f];
    if (c.empty()) continue;
    const auto known = m_off.find(c);
    if (known != m_off.end()) {
      off = std::max(off, known->second);
      continue;
    }
    const float offBefore = off;
    off = 0.f;
    const size_t s = c.size();
    const Vec3 n = Normal(f);
    const Vec3 normal = n.norm() > 0.f ? Vec3(n.normalized()) : Vec3::UnitZ();
    Vec3 centre = Vec3::Zero();
    for (uint32_t v : c) centre += m_points[v];
    centre /= float(s);
    uint32_t home = m_home[c[0]];
    const Vec3 onCentre = m_project(centre, home, normal);
    if (!m_split) off = std::max(off, (onCentre - centre).norm());
    mids.resize(s);
    for (size_t k = 0; k < s; ++k) {
      const Vec3 mid = 0.5f * (m_points[c[k]] + m_points[c[(k + 1) % s]]);
      home = m_home[c[k]];
      mids[k] = m_project(mid, home, normal);
      if (!m_split) off = std::max(off, (mids[k] - mid).norm());
    }
    if (m_split)
      for (size_t k = 0; k < s; ++k) {
        // Quad k of the split, corner, midpoint, centre, midpoint: a triangle of either cut turned
        // away from the face counts as off by any distance.
        const Vec3 quad[4] = {m_points[c[k]], mids[k], onCentre, mids[(k + s - 1) % s]};
        for (int t = 0; t < 4; ++t)
          if ((quad[(t + 1) % 4] - quad[t]).cross(quad[(t + 3) % 4] - quad[t]).dot(normal) <= 0.f)
            off = std::numeric_limits<float>::infinity();
        const Vec3 q = 0.25f * (quad[0] + quad[1] + quad[2] + quad[3]);
        home = m_home[c[k]];
        off = std::max(off, (m_project(q, home, normal) - q).norm());
      }
    m_off.emplace(c, off);
    off = std::max(off, offBefore);
  }
  return off;
}

// Faces of distinct corners, convex about their normal, whose fans of triangles about each corner
// and whose neighbours across each side do not fold against them.
bool QVRQuadCleanup::Sound(const std::vector<uint32_t>& iFaces) const {
  for (uint32_t f : iFaces) {
    const Face& c = m_faces[f];
    if (c.empty()) continue;
    const size_t s = c.size();
    for (size_t i = 0; i < s; ++i)
      for (size_t j = i + 1; j < s; ++j)
        if (c[i] == c[j]) return false;
    const Vec3 n = Normal(f);
    if (!(n.norm() > 0.f)) return false;
    const Vec3 normal = n.normalized();
    for (size_t k = 0; k < s; ++k) {
      const Vec3 e1 = m_points[c[k]] - m_points[c[(k + s - 1) % s]], e2 = m_points[c[(k + 1) % s]] - m_points[c[k]];
      if (e1.cross(e2).dot(normal) <= 0.f) return false;
      const Vec3& a = m_points[c[k]];
      for (size_t j = 1; j + 1 < s; ++j) {
        const Vec3 t = (m_points[c[(k + j) % s]] - a).cross(m_points[c[(k + j + 1) % s]] - a);
        if (!(t.norm() > 0.f) || t.dot(normal) <= 0.f) return false;
      }
    }
    for (size_t k = 0; k < s; ++k) {
      const uint32_t g = FaceOf(c[(k + 1) % s], c[k]);
      if (g == kNone) continue;
      const Vec3 m = Normal(g);
      if (!(m.norm() > 0.f) || m.normalized().dot(normal) < kFoldCos) return false;
    }
  }
  return true;
}

// Every corner of the face within kSquareDegrees of a right angle.
bool QVRQuadCleanup::Square(const Face& iCorners) const {
  const float bound = float(std::cos((90.0 - kSquareDegrees) * M_PI / 180.0));
  for (size_t k = 0, s = iCorners.size(); k < s; ++k) {
    const Vec3 e1 = m_points[iCorners[(k + s - 1) % s]] - m_points[iCorners[k]];
    const Vec3 e2 = m_points[iCorners[(k + 1) % s]] - m_points[iCorners[k]];
    const float l = e1.norm() * e2.norm();
    if (!(l > 0.f) || std::abs(e1.dot(e2)) > bound * l) return false;
  }
  return true;
}

bool QVRQuadCleanup::Accept(const std::vector<uint32_t>& iFaces, float iOffBefore) const {
  return Sound(iFaces) && Off(iFaces) <= std::max(iOffBefore, kOffShare * m_spacing);
}

// As Accept, with the distance before measured only when the faces lie farther off than the share
// of the spacing allowed anyway.
bool QVRQuadCleanup::AcceptCut(const std::vector<uint32_t>& iFaces, const Face& iA, const Face& iB,
                               float& ioOffBefore, Undo& ioUndo, bool& oRelaxed) {
  oRelaxed = false;
  if (AcceptCutAsIs(iFaces, iA, iB, ioOffBefore, ioUndo)) return true;
  if (!m_relax) return false;
  Revert(ioUndo);
  SetFace(iFaces[0], iA, ioUndo);
  SetFace(iFaces[1], iB, ioUndo);
  oRelaxed = Relax(iFaces, ioUndo);
  return oRelaxed;
}

// The free inner corners of the faces (none of a fixed face) move, kRelaxRounds times, to the mean
// of their neighbours, projected on the input; true when the faces and every face about the
// corners moved are then sound and within kOffShare of the spacing from the input.
bool QVRQuadCleanup::Relax(const std::vector<uint32_t>& iFaces, Undo& ioUndo) {
  std::vector<uint32_t> moving, around(iFaces);
  for (uint32_t f : iFaces)
    for (uint32_t v : m_faces[f]) {
      if (m_border[v] || m_feature[v] != kFree || !m_alive[v]) continue;
      if (std::find(moving.begin(), moving.end(), v) != moving.end()) continue;
      bool fixed = false;
      for (uint32_t g : m_facesOf[v]) fixed = fixed || Fixed(g);
      if (!fixed) moving.push_back(v);
    }
  if (moving.empty()) return false;
  for (uint32_t v : moving)
    for (uint32_t g : m_facesOf[v])
      if (std::find(around.begin(), around.end(), g) == around.end()) around.push_back(g);
  for (int round = 0; round < kRelaxRounds; ++round)
    for (uint32_t v : moving) {
      Vec3 mean = Vec3::Zero(), normal = Vec3::Zero();
      int count = 0;
      for (uint32_t g : m_facesOf[v]) {
        const Face& c = m_faces[g];
        const size_t k = IndexOf(c, v), n = c.size();
        mean += m_points[c[(k + 1) % n]] + m_points[c[(k + n - 1) % n]];
        count += 2;
        normal += Normal(g);
      }
      // Each neighbour along an edge is met in the two faces of that edge.
      mean /= float(count);
      uint32_t home = m_home[v];
      const Vec3 p = m_project(mean, home, normal.norm() > 0.f ? Vec3(normal.normalized()) : Vec3::UnitZ());
      SetPoint(v, p, home, m_feature[v], 1, ioUndo);
    }
  m_off.clear();
  return Sound(around) && Off(around) <= kOffShare * m_spacing;
}

bool QVRQuadCleanup::AcceptCutAsIs(const std::vector<uint32_t>& iFaces, const Face& iA, const Face& iB,
                                   float& ioOffBefore, Undo& ioUndo) {
  if (ioOffBefore < 0.f) {
    // Measured on the faces as they were; cached, so the faces as they are can be measured first.
    const float after = [&] {
      SetFace(iFaces[0], iA, ioUndo);
      SetFace(iFaces[1], iB, ioUndo);
      const bool sound = Sound(iFaces);
      return sound ? Off(iFaces) : std::numeric_limits<float>::quiet_NaN();
    }();
    if (std::isnan(after)) return false;
    if (after <= kOffShare * m_spacing) return true;
    Revert(ioUndo);
    ioOffBefore = Off(iFaces);
    SetFace(iFaces[0], iA, ioUndo);
    SetFace(iFaces[1], iB, ioUndo);
    return after <= ioOffBefore;
  }
  SetFace(iFaces[0], iA, ioUndo);
  SetFace(iFaces[1], iB, ioUndo);
  return Accept(iFaces, ioOffBefore);
}

void QVRQuadCleanup::SetFace(uint32_t f, const Face& iCorners, Undo& ioUndo) {
  std::vector<uint32_t>& touched = m_touched;
  touched.assign(m_faces[f].begin(), m_faces[f].end());
  touched.insert(touched.end(), iCorners.begin(), iCorners.end());
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (uint32_t v : touched) ioUndo.Add(Undo::kFacesOf, v, m_facesOf[v]);
  ioUndo.Add(Undo::kFace, f, m_faces[f]);
  for (uint32_t v : m_faces[f]) {
    auto& list = m_facesOf[v];
    list.erase(std::remove(list.begin(), list.end(), f), list.end());
  }
  m_faces[f] = iCorners;
  for (uint32_t v : iCorners)
    if (std::find(m_facesOf[v].begin(), m_facesOf[v].end(), f) == m_facesOf[v].end()) m_facesOf[v].push_back(f);
  for (uint32_t v : touched) m_valence[v] = CountValence(v);
}

uint32_t QVRQuadCleanup::AddFace(const Face& iCorners, Undo& ioUndo) {
  const uint32_t f = uint32_t(m_faces.size());
  m_faces.emplace_back();
  ioUndo.Entries.push_back({Undo::kAdded, f, 0, 0, {}, 0, 0, 0});
  SetFace(f, iCorners, ioUndo);
  return f;
}

void QVRQuadCleanup::KillFace(uint32_t f, Undo& ioUndo) { SetFace(f, {}, ioUndo); }

void QVRQuadCleanup::SetPoint(uint32_t v, const Vec3& p, uint32_t h, uint8_t iFeature, uint8_t iAlive, Undo& ioUndo) {
  ioUndo.Entries.push_back({Undo::kPoint, v, 0, 0, m_points[v], m_home[v], m_feature[v], m_alive[v]});
  m_points[v] = p;
  m_home[v] = h;
  m_feature[v] = iFeature;
  m_alive[v] = iAlive;
}

void QVRQuadCleanup::Revert(Undo& ioUndo) {
  for (auto it = ioUndo.Entries.rbegin(); it != ioUndo.Entries.rend(); ++it) {
    switch (it->What) {
      case Undo::kFace:
        m_faces[it->Id].assign(ioUndo.begin(*it), ioUndo.end(*it));
        break;
      case Undo::kFacesOf:
        m_facesOf[it->Id].assign(ioUndo.begin(*it), ioUndo.end(*it));
        m_valence[it->Id] = -1;
        break;
      case Undo::kPoint:
        m_off.clear();
        m_points[it->Id] = it->Point;
        m_home[it->Id] = it->Home;
        m_feature[it->Id] = it->Feature;
        m_alive[it->Id] = it->Alive;
        break;
      case Undo::kAdded:
        m_faces.pop_back();
        break;
    }
  }
  for (const Undo::Entry& e : ioUndo.Entries)
    if (e.What == Undo::kFacesOf && m_valence[e.Id] < 0) m_valence[e.Id] = CountValence(e.Id);
  ioUndo.Clear();
}

// Corners a (corner k) and c of quad f become one vertex a, where the feature of either lies, or
// midway on the input: the quad goes, a and c of three edges each become one of four.
bool QVRQuadCleanup::Collapse(uint32_t f, int k, int iGainAtLeast, std::vector<uint32_t>* oTouched) {
  if (m_faces[f].size() != 4 || m_keepCount) return false;
  const Face q = m_faces[f];
  const uint32_t a = q[size_t(k)], b = q[size_t(k + 1) % 4], c = q[size_t(k + 2) % 4], d = q[size_t(k + 3) % 4];
  if (m_border[a] || m_border[c] || m_feature[a] == kOnCorner || m_feature[c] == kOnCorner) return false;
  for (uint32_t w : {a, c})
    for (uint32_t g : m_facesOf[w])
      if (Fixed(g)) return false;
  if ((m_feature[a] != kFree && m_feature[c] != kFree) || Valence(a) != 3 || Valence(c) != 3) return false;
  // The faces about a and those about c share the corners b and d only.
  std::vector<uint32_t> ringC;
  for (uint32_t g : m_facesOf[c])
    for (uint32_t w : m_faces[g])
      if (w != c) ringC.push_back(w);
  for (uint32_t g : m_facesOf[a])
    for (uint32_t w : m_faces[g])
      if (w == c ? g != f : w != a && w != b && w != d && std::find(ringC.begin(), ringC.end(), w) != ringC.end())
        return false;
  const std::vector<uint32_t> touched{a, b, c, d};
  std::vector<uint32_t> region(m_facesOf[a]);
  region.insert(region.end(), m_facesOf[c].begin(), m_facesOf[c].end());
  std::sort(region.begin(), region.end());
  region.erase(std::unique(region.begin(), region.end()), region.end());
  const int before = Deviation(touched, region);
  const float offBefore = Off(region);
  Vec3 p = m_points[a];
  uint32_t h = m_home[a];
  uint8_t feature = m_feature[a];
  if (m_feature[c] != kFree) {
    p = m_points[c], h = m_home[c], feature = m_feature[c];
  } else if (m_feature[a] == kFree) {
    Vec3 n = Vec3::Zero();
    for (uint32_t g : region) n += Normal(g);
    p = m_project(0.5f * (m_points[a] + m_points[c]), h, n.norm() > 0.f ? Vec3(n.normalized()) : Vec3::UnitZ());
  }
  Undo undo;
  KillFace(f, undo);
  const std::vector<uint32_t> ofC(m_facesOf[c]);
  for (uint32_t g : ofC) {
    Face r = m_faces[g];
    std::replace(r.begin(), r.end(), c, a);
    SetFace(g, r, undo);
  }
  SetPoint(c, m_points[c], m_home[c], m_feature[c], 0, undo);
  SetPoint(a, p, h, feature, 1, undo);
  m_off.clear();
  if (before - Deviation(touched, region) < iGainAtLeast ||
      (!Accept(m_facesOf[a], offBefore) && !(m_relax && Relax(m_facesOf[a], undo)))) {
    Revert(undo);
    return false;
  }
  Keep(undo);
  if (oTouched) *oTouched = touched;
  ++m_counts.Collapses;
  return true;
}

// An inner vertex v of two faces goes; its two faces become one.
bool QVRQuadCleanup::Doublet(uint32_t v, int iGainAtLeast, std::vector<uint32_t>* oTouched) {
  if (!m_alive[v] || m_border[v] || m_feature[v] != kFree || m_facesOf[v].size() != 2 || m_keepCount) return false;
  const uint32_t f = m_facesOf[v][0], g = m_facesOf[v][1];
  if (Fixed(f) || Fixed(g)) return false;
  const Face &F = m_faces[f], &G = m_faces[g];
  const size_t nf = F.size(), ng = G.size(), i = IndexOf(F, v), j = IndexOf(G, v);
  const uint32_t a = F[(i + 1) % nf], b = F[(i + nf - 1) % nf];
  if (G[(j + 1) % ng] != b || G[(j + ng - 1) % ng] != a || !SizeAllowed(nf + ng - 4)) return false;
  // a .. b along f, then the corners of g strictly between b and a.
  Face merged;
  for (size_t k = 1; k < nf; ++k) merged.push_back(F[(i + k) % nf]);
  for (size_t k = 2; k + 1 < ng; ++k) merged.push_back(G[(j + k) % ng]);
  const std::vector<uint32_t> touched{v, a, b};
  const std::vector<uint32_t> region{f, g};
  const int before = Deviation(touched, region);
  const float offBefore = Off(region);
  Undo undo;
  KillFace(g, undo);
  SetFace(f, merged, undo);
  SetPoint(v, m_points[v], m_home[v], m_feature[v], 0, undo);
  if (before - Deviation(touched, region) < iGainAtLeast || !Accept({f}, offBefore)) {
    Revert(undo);
    return false;
  }
  Keep(undo);
  if (oTouched) *oTouched = touched;
  ++m_counts.Doublets;
  return true;
}

// The edge from corner k of face f to the next goes; the polygon of the two faces about it is cut
// along another diagonal into two faces: for two quads the rotation of the edge one step either way.
// The best cut is taken (ties: the first in the order of the polygon's corners).
bool QVRQuadCleanup::TwoFaces(uint32_t f, int k, uint32_t& oG, Face& oPoly) const {
  const size_t nf = m_faces[f].size();
  if (nf == 0 || Fixed(f)) return false;
  const uint32_t u = m_faces[f][size_t(k)], v = m_faces[f][(size_t(k) + 1) % nf];
  if (m_feature[u] != kFree && m_feature[v] != kFree) return false;
  const uint32_t g = FaceOf(v, u);
  if (g == kNone || g == f || Fixed(g)) return false;
  const Face &F = m_faces[f], &G = m_faces[g];
  const size_t ng = G.size(), jg = IndexOf(G, u);
  // v .. u along f, then the corners of g strictly between u and v.
  oPoly.clear();
  for (size_t i = 0; i < nf; ++i) oPoly.push_back(F[(size_t(k) + 1 + i) % nf]);
  for (size_t i = 1; i + 1 < ng; ++i) oPoly.push_back(G[(jg + i) % ng]);
  const size_t m = oPoly.size();
  for (size_t i = 0; i < m; ++i)
    for (size_t j = i + 1; j < m; ++j)
      if (oPoly[i] == oPoly[j]) return false;
  oG = g;
  return true;
}

int QVRQuadCleanup::CutGain(uint32_t u, uint32_t v, const Face& iPoly, size_t i, size_t j, size_t nf, size_t ng) const {
  // u and v lose an edge, the ends of the cut gain one.
  const uint32_t touched[4] = {u, v, iPoly[i], iPoly[j]};
  const int change[4] = {-1, -1, 1, 1};
  int gain = 0;
  for (int t = 0; t < 4; ++t) {
    if (std::find(touched, touched + t, touched[t]) != touched + t) continue;
    int delta = 0;
    for (int r = 0; r < 4; ++r) delta += touched[r] == touched[t] ? change[r] : 0;
    const uint32_t w = touched[t];
    gain += std::abs(Valence(w) - m_ideal[w]) - std::abs(Valence(w) + delta - m_ideal[w]);
  }
  if (m_split) {
    const size_t m = iPoly.size(), s1 = j - i + 1, s2 = m - (j - i) + 1;
    gain += std::abs(int(nf) - 4) + std::abs(int(ng) - 4) - std::abs(int(s1) - 4) - std::abs(int(s2) - 4);
  }
  return gain;
}

bool QVRQuadCleanup::Cut(uint32_t f, int k, int iGainAtLeast, std::vector<uint32_t>* oTouched, int iOnly) {
  uint32_t g = kNone;
  Face& poly = m_poly;
  if (!TwoFaces(f, k, g, poly)) return false;
  const size_t nf = m_faces[f].size(), ng = m_faces[g].size();
  const uint32_t u = m_faces[f][size_t(k)], v = m_faces[f][(size_t(k) + 1) % nf];
  // At most: u and v one better each when above their ideal (else one worse, unless an end of the
  // cut, which then gains nothing), the ends one better each, and the sizes all made good.
  const int sizes = m_split ? std::abs(int(nf) - 4) + std::abs(int(ng) - 4) : 0;
  if (sizes + 2 + (Valence(u) > m_ideal[u] ? 1 : -1) + (Valence(v) > m_ideal[v] ? 1 : -1) < iGainAtLeast) return false;
  const size_t m = poly.size();
  const std::vector<uint32_t> region{f, g};
  // A triangle and a quad of a mesh of quads: the triangle moves across the quad, its faces of
  // square enough corners only.
  const bool walk = !m_split && nf + ng == 7 && (nf == 3 || ng == 3);
  float offBefore = -1.f;  // measured once a cut of enough gain needs it
  int bestGain = iGainAtLeast - 1;
  size_t bestI = 0, bestJ = 0;
  std::vector<uint32_t> bestTouched;
  bool bestRelaxed = false;
  int ordinal = -1;
  for (size_t i = 0; i < m; ++i)
    for (size_t j = i + 2; j < m; ++j) {
      const size_t s1 = j - i + 1, s2 = m - (j - i) + 1;
      if ((i == 0 && j == nf - 1) || !(walk ? s1 == 3 || s2 == 3 : SizeAllowed(s1) && SizeAllowed(s2))) continue;
      ++ordinal;
      if (iOnly >= 0 && ordinal != iOnly) continue;
      const uint32_t touched[4] = {u, v, poly[i], poly[j]};
      const int gain = CutGain(u, v, poly, i, j, nf, ng);
      if (gain <= bestGain || Linked(poly[i], poly[j])) continue;
      Face A(poly.begin() + long(i), poly.begin() + long(j) + 1), B;
      for (size_t t = j; t != i; t = (t + 1) % m) B.push_back(poly[t]);
      B.push_back(poly[i]);
      if (walk && (!Square(A) || !Square(B))) continue;
      Undo undo;
      bool relaxed = false;
      if (AcceptCut(region, A, B, offBefore, undo, relaxed))
        bestGain = gain, bestI = i, bestJ = j, bestTouched.assign(touched, touched + 4), bestRelaxed = relaxed;
      Revert(undo);
    }
  m_lastCut = ordinal;
  if (bestTouched.empty()) return false;
  Face A(poly.begin() + long(bestI), poly.begin() + long(bestJ) + 1), B;
  for (size_t t = bestJ; t != bestI; t = (t + 1) % m) B.push_back(poly[t]);
  B.push_back(poly[bestI]);
  Undo undo;
  SetFace(f, A, undo);
  SetFace(g, B, undo);
  if (bestRelaxed) Relax(region, undo);
  Keep(undo);
  if (oTouched) *oTouched = bestTouched;
  ++m_counts.Cuts;
  return true;
}

// A change of positive gain about the vertices given, or with iDepth > 1 a cut of no gain about
// them after which such a change is found at one depth less: true when made.
bool QVRQuadCleanup::AnyAbout(const std::vector<uint32_t>& iVertices, int iDepth) {
  std::vector<uint32_t> faces;
  for (uint32_t v : iVertices)
    if (m_alive[v]) faces.insert(faces.end(), m_facesOf[v].begin(), m_facesOf[v].end());
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  for (uint32_t v : iVertices)
    if (Doublet(v, 1, nullptr)) return true;
  for (uint32_t f : faces)
    for (int k = 0; k < 2; ++k)
      if (Collapse(f, k, 1, nullptr)) return true;
  for (uint32_t f : faces)
    for (size_t k = 0; k < m_faces[f].size(); ++k)
      if (Cut(f, int(k), 1, nullptr)) return true;
  if (iDepth > 1)
    for (uint32_t f : faces)
      for (size_t k = 0; k < m_faces[f].size(); ++k)
        if (PairMove(f, int(k), iDepth - 1)) return true;
  return false;
}

// A cut of no gain that changes about its vertices then make worth it (iDepth: how many more
// changes may follow); else taken back. Only edges near an irregular vertex or face are tried.
bool QVRQuadCleanup::PairMove(uint32_t f, int k, int iDepth) {
  if (m_faces[f].empty()) return false;
  const uint32_t u = m_faces[f][size_t(k)], v = m_faces[f][(size_t(k) + 1) % m_faces[f].size()];
  const auto off = [&](uint32_t w) { return m_alive[w] && Valence(w) != m_ideal[w]; };
  const auto odd = [&](uint32_t h) { return m_split && m_faces[h].size() != 4; };
  if (!off(u) && !off(v) && !odd(f)) {
    const uint32_t g = FaceOf(v, u);
    if (g == kNone || g == f || !odd(g)) return false;
  }
  const uint32_t g = FaceOf(v, u);
  if (g == kNone || g == f) return false;
  const Counts counts = m_counts;
  Undo* outer = m_keep;
  int last = 0;
  for (int candidate = 0; candidate <= last; ++candidate) {
    if (m_faces[f].empty() || size_t(k) >= m_faces[f].size()) break;
    Undo keep;
    m_keep = &keep;
    std::vector<uint32_t> touched;
    m_lastCut = -1;
    const bool cut = Cut(f, k, 0, &touched, candidate);
    if (candidate == 0) last = m_lastCut;
    if (cut && AnyAbout(touched, iDepth)) {
      m_keep = outer;
      Keep(keep);
      m_counts = counts;
      ++m_counts.PairMoves;
      return true;
    }
    m_keep = outer;
    Revert(keep);
    m_counts = counts;
  }
  return false;
}

// The corners of both faces of the cut of iPoly from corner i to corner j at least iDegrees wide.
bool QVRQuadCleanup::WideCorners(const Face& iPoly, size_t i, size_t j, float iDegrees) const {
  const float most = std::cos(iDegrees * float(M_PI) / 180.f);
  const size_t m = iPoly.size();
  for (const auto& [from, to] : {std::pair<size_t, size_t>{i, j + 1}, std::pair<size_t, size_t>{j, i + m + 1}}) {
    const size_t s = to - from;
    for (size_t t = 0; t < s; ++t) {
      const Vec3& p = m_points[iPoly[(from + t) % m]];
      const Vec3 a = m_points[iPoly[(from + (t + s - 1) % s) % m]] - p, b = m_points[iPoly[(from + (t + 1) % s) % m]] - p;
      const float l = a.norm() * b.norm();
      if (!(l > 0.f) || a.dot(b) / l > most) return false;
    }
  }
  return true;
}

QVRQuadCleanup::Vec3 QVRQuadCleanup::Centre(uint32_t f) const {
  Vec3 c = Vec3::Zero();
  for (uint32_t v : m_faces[f]) c += m_points[v];
  return m_faces[f].empty() ? c : Vec3(c / float(m_faces[f].size()));
}

// Cuts of no gain, one after the other, each about the singular elements the last one left (first
// the ones given: a pair of both senses) and each bringing those of too many edges or corners
// nearer iToFew and those of too few nearer iToMany, until the total goes down: by a cut on the
// way or by a change of gain about the last cut. Else all is taken back.
bool QVRQuadCleanup::Glide(std::vector<uint32_t> iVertices, std::vector<uint32_t> iFaces, const Vec3* iToFew,
                           const Vec3* iToMany) {
  const float inf = std::numeric_limits<float>::infinity();
  // Distance of the elements moved: of each sense with a target, the element nearest it.
  struct Near2 {
    float many = std::numeric_limits<float>::infinity(), few = std::numeric_limits<float>::infinity();
    void Add(int iSense, const Vec3& p, const Vec3* iFew, const Vec3* iMany) {
      if (iSense > 0 && iFew) many = std::min(many, (p - *iFew).norm());
      if (iSense < 0 && iMany) few = std::min(few, (p - *iMany).norm());
    }
    float Sum(const Vec3* iFew, const Vec3* iMany) const { return (iFew ? many : 0.f) + (iMany ? few : 0.f); }
  };
  Near2 start;
  for (uint32_t v : iVertices) start.Add(Sense(Valence(v) - m_ideal[v]), m_points[v], iToFew, iToMany);
  for (uint32_t f : iFaces) start.Add(Sense(int(m_faces[f].size()) - 4), Centre(f), iToFew, iToMany);
  float best = start.Sum(iToFew, iToMany);
  const Counts counts = m_counts;
  Undo* outer = m_keep;
  Undo chain;
  m_keep = &chain;
  struct Option {
    float score;
    uint32_t f;
    int k, ordinal;
  };
  std::vector<Option> options;
  std::vector<uint32_t> faces;
  Face poly;
  bool gained = false;
  const auto in = [](uint32_t w, const std::vector<uint32_t>& iSet) {
    return std::find(iSet.begin(), iSet.end(), w) != iSet.end();
  };
  for (int step = 0; step < m_glideSteps && !gained && best < inf; ++step) {
    faces = iFaces;
    for (uint32_t v : iVertices) faces.insert(faces.end(), m_facesOf[v].begin(), m_facesOf[v].end());
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    options.clear();
    for (uint32_t f : faces)
      for (size_t k = 0, nf = m_faces[f].size(); k < nf; ++k) {
        uint32_t g = kNone;
        if (!TwoFaces(f, int(k), g, poly)) continue;
        const uint32_t u = m_faces[f][k], v = m_faces[f][(k + 1) % nf];
        const size_t ng = m_faces[g].size(), m = poly.size();
        int ordinal = -1;
        for (size_t i = 0; i < m; ++i)
          for (size_t j = i + 2; j < m; ++j) {
            const size_t s1 = j - i + 1, s2 = m - (j - i) + 1;
            if ((i == 0 && j == nf - 1) || !SizeAllowed(s1) || !SizeAllowed(s2)) continue;
            ++ordinal;
            const uint32_t ends[4] = {u, v, poly[i], poly[j]};
            bool touches = in(f, iFaces) || in(g, iFaces);
            for (uint32_t w : ends) touches |= in(w, iVertices);
            if (!touches || (m_points[poly[i]] - m_points[poly[j]]).norm() > kGlideEdge * m_spacing) continue;
            const int gain = CutGain(u, v, poly, i, j, nf, ng);
            if (gain < 0 || Linked(poly[i], poly[j]) || !WideCorners(poly, i, j, kGlideCorner)) continue;
            float score = -1.f;
            if (gain == 0) {
              // The pair after the cut: the elements not touched as they are, the touched ones anew.
              Near2 after;
              for (uint32_t w : iVertices)
                if (std::find(ends, ends + 4, w) == ends + 4)
                  after.Add(Sense(Valence(w) - m_ideal[w]), m_points[w], iToFew, iToMany);
              for (uint32_t h : iFaces)
                if (h != f && h != g) after.Add(Sense(int(m_faces[h].size()) - 4), Centre(h), iToFew, iToMany);
              for (int t = 0; t < 4; ++t) {
                const uint32_t w = ends[t];
                if (std::find(ends, ends + t, w) != ends + t) continue;
                const int delta = (w == poly[i]) + (w == poly[j]) - (w == u) - (w == v);
                after.Add(Sense(Valence(w) + delta - m_ideal[w]), m_points[w], iToFew, iToMany);
              }
              if (m_split)
                for (const auto& [from, to] : {std::pair<size_t, size_t>{i, j + 1}, std::pair<size_t, size_t>{j, i + m + 1}}) {
                  Vec3 c = Vec3::Zero();
                  for (size_t t = from; t < to; ++t) c += m_points[poly[t % m]];
                  after.Add(Sense(int(to - from) - 4), c / float(to - from), iToFew, iToMany);
                }
              score = after.Sum(iToFew, iToMany);
            }
            if (score < best) options.push_back({score, f, int(k), ordinal});
          }
      }
    std::stable_sort(options.begin(), options.end(), [](const Option& a, const Option& b) { return a.score < b.score; });
    std::vector<uint32_t> touched;
    bool moved = false;
    for (const Option& o : options) {
      const uint32_t g = FaceOf(m_faces[o.f][(size_t(o.k) + 1) % m_faces[o.f].size()], m_faces[o.f][size_t(o.k)]);
      if (!Cut(o.f, o.k, 0, &touched, o.ordinal)) continue;
      moved = true;
      gained = o.score < 0.f;
      best = o.score;
      std::vector<uint32_t> vertices;
      for (uint32_t w : iVertices)
        if (Singular(w) && !in(w, touched)) vertices.push_back(w);
      for (uint32_t w : touched)
        if (Singular(w) && !in(w, vertices)) vertices.push_back(w);
      iVertices.swap(vertices);
      std::vector<uint32_t> odd;
      for (uint32_t h : iFaces)
        if (OddFace(h) && h != o.f && h != g) odd.push_back(h);
      for (uint32_t h : {o.f, g})
        if (OddFace(h)) odd.push_back(h);
      iFaces.swap(odd);
      break;
    }
    if (!moved) break;
    gained = gained || AnyAbout(touched, 1);
  }
  m_keep = outer;
  m_counts = counts;
  if (!gained) {
    Revert(chain);
    return false;
  }
  Keep(chain);
  ++m_counts.Glides;
  return true;
}

// The singular elements, vertices first, each with its sense and place.
void QVRQuadCleanup::SingularElements(std::vector<Element>& oElements) const {
  oElements.clear();
  for (uint32_t v = 0; v < m_points.size(); ++v)
    if (Singular(v)) oElements.push_back({v, kNone, Sense(Valence(v) - m_ideal[v]), m_points[v]});
  for (uint32_t f = 0; f < m_faces.size(); ++f)
    if (OddFace(f)) oElements.push_back({kNone, f, Sense(int(m_faces[f].size()) - 4), Centre(f)});
}

// Glides of the pair of singular vertex iVertex (iFace kNone) or face iFace and the element of the
// other sense nearest it, within kGlidePair spacings, towards the kGlideTargets pairs of the
// opposite sense nearest it within kGlideReach spacings.
bool QVRQuadCleanup::GlideFrom(uint32_t iVertex, uint32_t iFace) {
  if (iFace == kNone ? !Singular(iVertex) || m_border[iVertex] || m_feature[iVertex] != kFree
                     : !OddFace(iFace) || Fixed(iFace))
    return false;
  std::vector<Element> all;
  SingularElements(all);
  const auto self = std::find_if(all.begin(), all.end(), [&](const Element& e) { return e.Vertex == iVertex && e.Face == iFace; });
  if (self == all.end()) return false;
  const Element s = *self;
  // The nearest element of the given sense, other than those given, within iReach of p.
  const auto nearest = [&](const Vec3& p, int iSense, float iReach, const Element* iBut1, const Element* iBut2) {
    const Element* found = nullptr;
    float d = iReach;
    for (const Element& e : all) {
      if (e.Sense != iSense || &e == iBut1 || &e == iBut2) continue;
      const float de = (e.At - p).norm();
      if (de <= d) d = de, found = &e;
    }
    return found;
  };
  const Element* partner = nearest(s.At, -s.Sense, kGlidePair * m_spacing, &*self, nullptr);
  if (!partner) return false;
  // Ahead: each element within reach, the nearest first, with its own nearest partner when one is
  // of the other sense (the pair's element of too many heads for the target's of too few, and the
  // other way round), else alone (the pair's element of the other sense heads for it).
  struct Target {
    float d;
    const Element *e, *other;
  };
  std::vector<Target> targets;
  for (const Element& e : all) {
    if (&e == &*self || &e == partner) continue;
    const float d = (e.At - s.At).norm();
    if (d > kGlideReach * m_spacing) continue;
    targets.push_back({d, &e, nearest(e.At, -e.Sense, kGlidePair * m_spacing, &*self, partner)});
  }
  std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) { return a.d < b.d; });
  if (targets.size() > size_t(kGlideTargets)) targets.resize(size_t(kGlideTargets));
  std::vector<uint32_t> vertices, faces;
  for (const Element* e : {&s, partner}) {
    if (e->Vertex != kNone) vertices.push_back(e->Vertex);
    else faces.push_back(e->Face);
  }
  for (const Target& t : targets) {
    const Vec3* few = nullptr;
    const Vec3* many = nullptr;
    for (const Element* e : {t.e, t.other})
      if (e) (e->Sense < 0 ? few : many) = &e->At;
    if (Glide(vertices, faces, few, many)) return true;
  }
  return false;
}

void QVRQuadCleanup::Keep(Undo& ioUndo) {
  if (m_keep) {
    const uint32_t shift = uint32_t(m_keep->Lists.size());
    for (Undo::Entry e : ioUndo.Entries) {
      e.First += shift;
      m_keep->Entries.push_back(e);
    }
    m_keep->Lists.insert(m_keep->Lists.end(), ioUndo.Lists.begin(), ioUndo.Lists.end());
  }
  ioUndo.Clear();
}

// The vertices and faces within kReach rings (more for deeper pair moves) of the vertices a kept
// change (its journal) touched.
void QVRQuadCleanup::Near(const Undo& iChange, std::vector<uint32_t>& oVertices, std::vector<uint32_t>& oFaces) {
  oVertices.clear();
  oFaces.clear();
  m_seenVertex.resize(m_points.size(), 0);
  m_seenFace.resize(m_faces.size(), 0);
  auto see = [&](uint32_t v) {
    if (!m_seenVertex[v]) m_seenVertex[v] = 1, oVertices.push_back(v);
  };
  for (const Undo::Entry& e : iChange.Entries) {
    if (e.What == Undo::kFacesOf || e.What == Undo::kPoint) see(e.Id);
    if (e.What == Undo::kFace) {
      for (const uint32_t* v = iChange.begin(e); v != iChange.end(e); ++v) see(*v);
      for (uint32_t v : m_faces[e.Id]) see(v);
    }
  }
  const size_t reach = size_t(kReach + kReachPerDepth * std::max(0, m_pairDepth - kPairDepth));
  for (size_t begin = 0, step = 0; step < reach; ++step) {
    const size_t end = oVertices.size();
    for (size_t i = begin; i < end; ++i)
      for (uint32_t f : m_facesOf[oVertices[i]])
        if (!m_seenFace[f]) {
          m_seenFace[f] = 1, oFaces.push_back(f);
          for (uint32_t w : m_faces[f]) see(w);
        }
    begin = end;
  }
  for (uint32_t v : oVertices) m_seenVertex[v] = 0;
  for (uint32_t f : oFaces) m_seenFace[f] = 0;
}

// Full passes in index order, but a vertex or face is tried again only when a change was kept
// near it since its last try: the others would fail as before, so the result is that of full passes.
QVRQuadCleanup::Counts QVRQuadCleanup::Run() {
  m_counts = Counts();
  // Per kind of try (doublet, collapse, cut, pair move, glide): 1 to be tried.
  constexpr int kKinds = 5;
  std::vector<uint8_t> vertexDue[kKinds], faceDue[kKinds];
  for (int t = 0; t < kKinds; ++t) vertexDue[t].assign(m_points.size(), 1), faceDue[t].assign(m_faces.size(), 1);
  Undo change;
  std::vector<uint32_t> nearVertices, nearFaces;
  auto kept = [&](bool iMade) {
    if (!iMade) return false;
    Near(change, nearVertices, nearFaces);
    for (int t = 0; t < kKinds; ++t) {
      faceDue[t].resize(m_faces.size(), 1);
      for (uint32_t v : nearVertices) vertexDue[t][v] = 1;
      for (uint32_t f : nearFaces) faceDue[t][f] = 1;
    }
    change.Clear();
    return true;
  };
  m_keep = &change;
  for (int pass = 0; pass < 64; ++pass) {
    bool changed = false;
    for (uint32_t v = 0; v < m_points.size(); ++v)
      if (vertexDue[0][v]) vertexDue[0][v] = 0, changed |= kept(Doublet(v, 1, nullptr));
    for (uint32_t f = 0; f < m_faces.size(); ++f)
      if (faceDue[1][f]) {
        faceDue[1][f] = 0;
        for (int k = 0; k < 2; ++k) changed |= kept(Collapse(f, k, 1, nullptr));
      }
    for (uint32_t f = 0; f < m_faces.size(); ++f)
      if (faceDue[2][f]) {
        faceDue[2][f] = 0;
        for (size_t k = 0; k < m_faces[f].size(); ++k) changed |= kept(Cut(f, int(k), 1, nullptr));
      }
    if (changed) continue;
    for (uint32_t f = 0; f < m_faces.size(); ++f)
      if (faceDue[3][f]) {
        faceDue[3][f] = 0;
        for (size_t k = 0; k < m_faces[f].size(); ++k) changed |= kept(PairMove(f, int(k), m_pairDepth));
      }
    if (changed) continue;
    if (m_glideSteps > 0) {
      for (uint32_t v = 0; v < m_points.size(); ++v)
        if (vertexDue[4][v]) vertexDue[4][v] = 0, changed |= kept(GlideFrom(v, kNone));
      for (uint32_t f = 0; f < m_faces.size(); ++f)
        if (faceDue[4][f]) faceDue[4][f] = 0, changed |= kept(GlideFrom(kNone, f));
    }
    if (!changed) break;
  }
  m_keep = nullptr;
  return m_counts;
}

void QVRQuadCleanup::Result(std::vector<Vec3>& oPoints, std::vector<uint32_t>& oHome, std::vector<uint32_t>& oOld,
                            std::vector<Face>& oFaces) const {
  std::vector<uint32_t> id(m_points.size(), kNone);
  oPoints.clear();
  oHome.clear();
  oOld.clear();
  oFaces.clear();
  for (uint32_t v = 0; v < m_points.size(); ++v)
    if (m_alive[v]) {
      id[v] = uint32_t(oPoints.size());
      oPoints.push_back(m_points[v]);
      oHome.push_back(m_home[v]);
      oOld.push_back(v);
    }
  for (const Face& c : m_faces) {
    if (c.empty()) continue;
    oFaces.emplace_back();
    for (uint32_t v : c) oFaces.back().push_back(id[v]);
  }
}

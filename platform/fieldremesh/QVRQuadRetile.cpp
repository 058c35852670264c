/*
 * Replaces discs of quads around irregular vertices by regular grids with the same boundary loop,
 * wherever that lowers the summed deviation of the vertices from their ideal face counts. Run
 * visits the vertices, Try builds growing discs about one of them, and Attempt lays grids into a
 * disc and keeps the first that passes Measure and WideCorners. The mesh is edited in place:
 * removed quads and points are only flagged dead, new ones are appended, and Result compacts what
 * is left. The flags in m_inDisc are shared by Try, Attempt and Measure and must be all 0 whenever
 * Attempt starts.
 */
#include "QVRQuadRetile.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kPi = 3.14159265358979f;

// Angle between two vectors in degrees, 0 to 180. A vector without length gives 0 instead of a
// NaN, and the clamp keeps rounding from pushing the cosine outside the range of acos.
float Degrees(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
  const float na = a.norm(), nb = b.norm();
  if (!(na > 0.f) || !(nb > 0.f)) return 0.f;
  return std::acos(std::clamp(a.dot(b) / (na * nb), -1.f, 1.f)) * 180.f / kPi;
}

// Key of the directed edge a -> b: a fills the high 32 bits, so 1 -> 2 and 2 -> 1 are different
// keys and the two faces at an edge can be told apart.
uint64_t Key(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

}  // namespace

// The face lists must be complete before the border pass, since FaceOf searches them, and the
// border flags before the ideals. m_given keeps the number of input points, which later separates
// given points from new ones; it is read from m_points because iPoints has already been moved
// from.
QVRQuadRetile::QVRQuadRetile(std::vector<Vec3> iPoints, std::vector<uint32_t> iHome, std::vector<uint8_t> iFeature,
                             std::vector<Quad> iQuads, float iTolerance, Projection iProject)
    : m_points(std::move(iPoints)),
      m_home(std::move(iHome)),
      m_feature(std::move(iFeature)),
      m_quads(std::move(iQuads)),
      m_given(m_points.size()),
      m_tolerance(iTolerance),
      m_project(std::move(iProject)) {
  const size_t n = m_points.size();
  m_feature.resize(n, kFree);
  m_alive.assign(n, 1);
  m_live.assign(m_quads.size(), 1);
  m_inDisc.assign(m_quads.size(), 0);
  m_facesOf.resize(n);
  for (uint32_t f = 0; f < m_quads.size(); ++f)
    for (uint32_t v : m_quads[f]) m_facesOf[v].push_back(f);
  m_border.assign(n, 0);
  for (uint32_t f = 0; f < m_quads.size(); ++f)
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = m_quads[f][k], b = m_quads[f][(k + 1) % 4];
      // With all faces wound the same way, the neighbour across a -> b holds b -> a; if no face
      // does, both ends lie on a border.
      if (FaceOf(b, a) == kNone) m_border[a] = m_border[b] = 1;
    }
  // Border points and feature corners take their present face count as ideal, so whatever they
  // have now counts as regular. Other points should have 4 faces.
  m_ideal.resize(n);
  for (size_t v = 0; v < n; ++v)
    m_ideal[v] = m_feature[v] == kOnCorner || m_border[v] ? Faces(uint32_t(v)) : 4;
}

// Finds the face with the directed edge a -> b, or kNone. Swapping the arguments gives the face on
// the other side of the edge. Replaced quads are taken out of m_facesOf, so they are not found
// here although they stay in m_quads.
uint32_t QVRQuadRetile::FaceOf(uint32_t a, uint32_t b) const {
  for (uint32_t f : m_facesOf[a]) {
    const Quad& q = m_quads[f];
    for (int k = 0; k < 4; ++k)
      if (q[k] == a && q[(k + 1) % 4] == b) return f;
  }
  return kNone;
}

// Removed points and points without faces do not count.
int QVRQuadRetile::Irregularity() const {
  int total = 0;
  for (size_t v = 0; v < m_points.size(); ++v)
    if (m_alive[v] && !m_facesOf[v].empty()) total += Deviation(uint32_t(v), Faces(uint32_t(v)));
  return total;
}

// Cross product of the diagonals, which also works for a quad that is not flat. It is not
// normalized; callers needing unit length do that themselves.
QVRQuadRetile::Vec3 QVRQuadRetile::Normal(const Quad& q, const std::vector<Vec3>& iPoints) const {
  return (iPoints[q[2]] - iPoints[q[0]]).cross(iPoints[q[3]] - iPoints[q[1]]);
}

// Repeats passes over the vertices until one changes nothing or kPasses is reached. The size is
// read anew at each step because a successful Try appends points. Border points and feature
// corners are no seeds, as their face count may not change.
size_t QVRQuadRetile::Run() {
  size_t done = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    size_t now = 0;
    for (uint32_t v = 0; v < m_points.size(); ++v)
      if (m_alive[v] && !m_facesOf[v].empty() && m_feature[v] != kOnCorner && !m_border[v] &&
          Faces(v) != m_ideal[v] && Try(v))
        ++now;
    done += now;
    if (now == 0) break;
  }
  return done;
}

// Tries discs about one seed, from its own faces outwards, and stops at the first that Attempt
// replaces. A seed on a feature line is handled one side at a time, because a disc must not have a
// feature edge inside.
bool QVRQuadRetile::Try(uint32_t iSeed) {
  // The fans of faces about the seed between its edges to feature points (one fan for a free seed).
  std::vector<std::vector<uint32_t>> fans;
  if (m_feature[iSeed] == kFree) {
    fans.push_back(m_facesOf[iSeed]);
  } else {
    // Order the faces about the seed: the face after f has the edge seed -> previous corner of f.
    const std::vector<uint32_t>& about = m_facesOf[iSeed];
    std::vector<uint32_t> ring{about[0]};
    while (ring.size() <= about.size()) {
      const Quad& q = m_quads[ring.back()];
      const int k = int(std::find(q.begin(), q.end(), iSeed) - q.begin());
      const uint32_t g = FaceOf(iSeed, q[(k + 3) % 4]);
      if (g == kNone || g == ring[0]) break;
      ring.push_back(g);
    }
    // The walk has to come back to its start through every face of the seed; an open or branching
    // fan is left alone.
    if (ring.size() != about.size()) return false;
    // Cut the ring at the edges to feature points.
    std::vector<uint8_t> cutBefore(ring.size(), 0);
    size_t cuts = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
      const Quad& q = m_quads[ring[i]];
      const int k = int(std::find(q.begin(), q.end(), iSeed) - q.begin());
      // The edge shared with the previous face in the ring is seed -> q[k + 1].
      if (m_feature[q[(k + 1) % 4]] != kFree) cutBefore[i] = 1, ++cuts;
    }
    // Two cuts are needed to part the ring. With five faces and cuts before faces 1 and 3, the
    // fans are {1, 2} and {3, 4, 0}; starting at the first cut keeps the last fan whole across the
    // end of the ring.
    if (cuts < 2) return false;
    size_t first = 0;
    while (!cutBefore[first]) ++first;
    for (size_t s = 0; s < ring.size(); ++s) {
      const size_t i = (first + s) % ring.size();
      if (cutBefore[i]) fans.emplace_back();
      fans.back().push_back(ring[i]);
    }
  }
  for (std::vector<uint32_t> disc : fans) {
    std::sort(disc.begin(), disc.end());
    for (int ring = 0; ring < kRings && disc.size() <= kMostFaces; ++ring) {
      if (Attempt(disc)) return true;
      // The disc grows by the faces about its free inner points only, so it does not spread across
      // feature lines. Sorting removes duplicates and fixes the order; as the grown list contains
      // the old one, equal size means nothing was added.
      std::vector<uint32_t> grown = disc;
      for (uint32_t f : disc)
        for (uint32_t v : m_quads[f])
          if (m_feature[v] == kFree && !m_border[v]) grown.insert(grown.end(), m_facesOf[v].begin(), m_facesOf[v].end());
      std::sort(grown.begin(), grown.end());
      grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
      if (grown.size() == disc.size()) break;
      disc.swap(grown);
      // Concave points of the loop (three faces of the disc or more) filled, so its corners are few.
      for (size_t fill = 0; fill < kFills && disc.size() <= kMostFaces; ++fill) {
        for (uint32_t f : disc) m_inDisc[f] = 1;
        grown = disc;
        for (uint32_t f : disc)
          for (uint32_t v : m_quads[f]) {
            if (m_feature[v] != kFree || m_border[v]) continue;
            const auto& about = m_facesOf[v];
            const size_t in = size_t(std::count_if(about.begin(), about.end(), [&](uint32_t g) { return m_inDisc[g] != 0; }));
            // A loop point with 3 of its 4 faces in the disc is a notch, while a grid has 1 or 2
            // faces at each loop point. Taking in the fourth face turns the point into an inner
            // one. A filled notch can open another, hence the repeated rounds.
            if (in >= 3 && in < about.size()) grown.insert(grown.end(), about.begin(), about.end());
          }
        // The marks must be gone before Attempt sets its own for the next disc.
        for (uint32_t f : disc) m_inDisc[f] = 0;
        std::sort(grown.begin(), grown.end());
        grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
        if (grown.size() == disc.size()) break;
        disc.swap(grown);
      }
    }
  }
  return false;
}

// Measures a set of quads standing in for the faces marked in m_inDisc: oFold is the largest angle
// between the normals of neighbours, oOff the largest distance of a sampled point from the input.
// False means that a corner triangle faces against its quad.
bool QVRQuadRetile::Measure(const std::vector<Quad>& iQuads, const std::vector<Vec3>& iPoints,
                            const std::vector<uint32_t>& iHome, float& oFold, float& oOff) const {
  bool facing = true;
  std::unordered_map<uint64_t, uint32_t> edges;
  for (uint32_t i = 0; i < iQuads.size(); ++i)
    for (int k = 0; k < 4; ++k) edges[Key(iQuads[i][k], iQuads[i][(k + 1) % 4])] = i;
  oFold = 0.f;
  oOff = 0.f;
  for (uint32_t i = 0; i < iQuads.size(); ++i) {
    const Quad& q = iQuads[i];
    const Vec3 n = Normal(q, iPoints);
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = q[k], b = q[(k + 1) % 4];
      const auto twin = edges.find(Key(b, a));
      Vec3 other;
      if (twin != edges.end()) {
        other = Normal(iQuads[twin->second], iPoints);
      } else {
        // Points of a trial grid are not in m_facesOf yet, so the index is checked before the mesh
        // is asked for the outside neighbour. Marked faces are skipped because they are the ones
        // being replaced.
        const uint32_t g = std::max(a, b) < m_facesOf.size() ? FaceOf(b, a) : kNone;
        if (g == kNone || m_inDisc[g]) continue;
        other = Normal(m_quads[g], iPoints);
      }
      oFold = std::max(oFold, Degrees(n, other));
      // Both triangles of either cut face the quad's way.
      const Vec3 t = (iPoints[b] - iPoints[a]).cross(iPoints[q[(k + 3) % 4]] - iPoints[a]);
      facing &= t.dot(n) > 0.f;
    }
    // Sampled points of the bilinear quad, their distance to the input.
    const Vec3 nn = n.normalized();
    // Three rows of five samples without the four corners: 11 points per quad, on two sides and
    // along the middle.
    for (int s = 0; s <= 4; s += 2)
      for (int r = 0; r <= 4; r += 1) {
        const float u = float(r) / 4.f, w = float(s) / 4.f;
        if ((r == 0 || r == 4) && (s == 0 || s == 4)) continue;
        const Vec3 p = (1 - u) * (1 - w) * iPoints[q[0]] + u * (1 - w) * iPoints[q[1]] + u * w * iPoints[q[2]] +
                       (1 - u) * w * iPoints[q[3]];
        // A copy of the home, so that measuring leaves the stored start of the search as it was.
        uint32_t home = iHome[q[0]];
        oOff = std::max(oOff, (m_project(p, home, nn) - p).norm());
      }
  }
  return facing;
}

// Rejects corners that are nearly closed as well as those nearly straight, where a quad
// degenerates into a triangle.
bool QVRQuadRetile::WideCorners(const std::vector<Quad>& iQuads, const std::vector<Vec3>& iPoints) const {
  for (const Quad& q : iQuads)
    for (int k = 0; k < 4; ++k) {
      const Vec3& p = iPoints[q[k]];
      const float d = Degrees(iPoints[q[(k + 1) % 4]] - p, iPoints[q[(k + 3) % 4]] - p);
      if (d < kLeastDegrees || d > 180.f - kLeastDegrees) return false;
    }
  return true;
}

// Checks that the marked faces form a simple disc, ranks the ways to put four grid corners on its
// loop, then builds and measures the best few. Returns true only after the mesh has been changed;
// on false, points and homes are as before.
bool QVRQuadRetile::Attempt(const std::vector<uint32_t>& iDisc) {
  for (uint32_t f : iDisc) m_inDisc[f] = 1;
  // Clears the marks on every way out. It holds the vector itself, not its data, so the marks may
  // grow when the grid is added.
  struct Clear {
    std::vector<uint8_t>& in;
    const std::vector<uint32_t>& disc;
    ~Clear() {
      for (uint32_t f : disc) in[f] = 0;
    }
  } clear{m_inDisc, iDisc};
  // The boundary loop, in the faces' direction.
  std::unordered_map<uint32_t, uint32_t> next;
  size_t boundaryEdges = 0;
  for (uint32_t f : iDisc) {
    const Quad& q = m_quads[f];
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = q[k], b = q[(k + 1) % 4];
      const uint32_t g = FaceOf(b, a);
      if (g != kNone && m_inDisc[g]) {
        // An edge inside: not between two feature points.
        if (m_feature[a] != kFree && m_feature[b] != kFree) return false;
        continue;
      }
      if (!next.emplace(a, b).second) return false;  // pinched
      ++boundaryEdges;
    }
  }
  // A grid of a x b faces has 2(a + b) loop edges, so the number must be even and at least 4.
  if (boundaryEdges < 4 || boundaryEdges % 2) return false;
  std::vector<uint32_t> loop;
  {
    // Starting at the smallest index makes the loop independent of the order of the hash map. A
    // walk that closes before using all the edges means more than one loop, as in a ring of faces.
    uint32_t start = kNone;
    for (uint32_t f : iDisc)
      for (uint32_t v : m_quads[f])
        if (next.count(v)) start = std::min(start, v);
    uint32_t v = start;
    do {
      loop.push_back(v);
      const auto it = next.find(v);
      if (it == next.end() || loop.size() > boundaryEdges) return false;
      v = it->second;
    } while (v != start);
    if (loop.size() != boundaryEdges) return false;
  }
  // Points, edges and the disc's Euler characteristic.
  std::vector<uint32_t> points;
  for (uint32_t f : iDisc) points.insert(points.end(), m_quads[f].begin(), m_quads[f].end());
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // Inner edges are counted by two faces and loop edges by one. A 2 x 2 block has (16 + 8) / 2 =
  // 12 edges, and 9 points + 4 faces = 12 + 1, as a disc requires.
  const size_t edges = (4 * iDisc.size() + boundaryEdges) / 2;
  if (points.size() + iDisc.size() != edges + 1) return false;
  std::vector<uint32_t> inner;
  for (uint32_t v : points)
    if (!next.count(v)) inner.push_back(v);
  int before = 0;
  for (uint32_t v : inner) {
    // Inner points are deleted when the grid goes in, so none may be on a feature or border.
    if (m_feature[v] != kFree || m_border[v]) return false;
    before += Deviation(v, Faces(v));
  }
  const size_t m = loop.size(), half = m / 2;
  // Per loop point: its faces in the disc, the angle they span, and whether it could be the corner
  // of a single quad.
  std::vector<int> inDisc(m, 0);
  std::vector<float> angle(m, 0.f);
  std::vector<uint8_t> wide(m, 0);
  for (size_t i = 0; i < m; ++i) {
    const uint32_t v = loop[i];
    for (uint32_t f : m_facesOf[v])
      if (m_inDisc[f]) {
        ++inDisc[i];
        const Quad& q = m_quads[f];
        const int k = int(std::find(q.begin(), q.end(), v) - q.begin());
        angle[i] += Degrees(m_points[q[(k + 1) % 4]] - m_points[v], m_points[q[(k + 3) % 4]] - m_points[v]);
      }
    before += Deviation(v, Faces(v));
    // As a corner of the grid its one face has the two loop edges as sides.
    const Vec3& p = m_points[v];
    const float turn = Degrees(m_points[loop[(i + 1) % m]] - p, m_points[loop[(i + m - 1) % m]] - p);
    wide[i] = turn >= kLeastDegrees && turn <= 180.f - kLeastDegrees;
  }
  // Corner choices: corners at loop indices first, first + across, first + half, first + half + across.
  std::vector<Choice> choices;
  for (size_t first = 0; first < m; ++first)
    for (size_t across = 1; across < half; ++across) {
      // Each set of corners once: from its first corner in loop order.
      if (first >= across || first + half >= m) continue;
      // About as many faces as the disc, and the faces' count changed at few loop points.
      const size_t grid = across * (half - across);
      if (grid + grid / kFaceShare + 1 < iDisc.size() || grid > iDisc.size() + iDisc.size() / kFaceShare + 1) continue;
      int after = 0, changed = 0;
      float cost = 0.f;
      bool ok = true;
      for (size_t i = 0; i < m && ok; ++i) {
        const size_t at = (i + m - first) % m;
        const bool corner = at == 0 || at == across || at == half || at == half + across;
        const int faces = corner ? 1 : 2;
        const uint32_t v = loop[i];
        if (corner && !wide[i]) ok = false;
        // Faces outside the disc stay, and the grid brings 1 at a corner or 2 along a side. A
        // point with 5 faces, 3 of them in the disc, ends with 5 - 3 + 2 = 4 on a side.
        const int total = Faces(v) - inDisc[i] + faces;
        changed += faces != inDisc[i];
        const bool locked = m_feature[v] == kOnCorner || m_border[v];
        if ((locked && faces != inDisc[i]) || (!locked && total < 3) || changed > kChanged)
          ok = false;
        after += Deviation(v, total);
        // The cost prefers corners where the disc already turns by about 90 degrees and sides that
        // run straight. New inner points need no term in the sum, having 4 faces each.
        cost += std::abs(angle[i] - (corner ? 90.f : 180.f));
      }
      if (ok && after < before) choices.push_back({before - after, cost, first, across});
    }
  // Largest gain first, then the lowest cost; the indices break ties so that the order is always
  // the same.
  std::sort(choices.begin(), choices.end(), [](const Choice& x, const Choice& y) {
    return x.Gain != y.Gain ? x.Gain > y.Gain
           : x.Cost != y.Cost ? x.Cost < y.Cost
           : x.First != y.First ? x.First < y.First
                                : x.Across < y.Across;
  });
  if (choices.empty()) return false;
  std::vector<Quad> old;
  for (uint32_t f : iDisc) old.push_back(m_quads[f]);
  float oldFold = 0.f, oldOff = 0.f;
  bool measured = false;  // the old faces, once a grid gets that far
  // Trial points sit from base upwards in m_points and m_home alone. The other per-point arrays
  // follow only once a grid is kept.
  const size_t base = m_points.size();
  for (size_t c = 0; c < std::min(choices.size(), kChoices); ++c) {
    const size_t a = choices[c].Across, b = half - a, first = choices[c].First;
    // Grid (a + 1) x (b + 1): bottom j = 0 from the first corner, then right, top and left.
    auto at = [&](size_t i, size_t j) -> uint32_t {
      if (j == 0) return loop[(first + i) % m];
      if (i == a) return loop[(first + a + j) % m];
      if (j == b) return loop[(first + a + b + (a - i)) % m];
      if (i == 0) return loop[(first + 2 * a + b + (b - j)) % m];
      return uint32_t(base + (j - 1) * (a - 1) + (i - 1));
    };
    m_points.resize(base + (a - 1) * (b - 1));
    m_home.resize(m_points.size());
    for (size_t j = 1; j < b; ++j)
      for (size_t i = 1; i < a; ++i) {
        const float u = float(i) / float(a), w = float(j) / float(b);
        // Blend of the four sides (a Coons patch): both pairs of opposite sides are interpolated
        // and added, then the bilinear blend of the corners, contained in each, is taken off once.
        const Vec3 p = (1 - w) * m_points[at(i, 0)] + w * m_points[at(i, b)] + (1 - u) * m_points[at(0, j)] +
                       u * m_points[at(a, j)] -
                       ((1 - u) * (1 - w) * m_points[at(0, 0)] + u * (1 - w) * m_points[at(a, 0)] +
                        u * w * m_points[at(a, b)] + (1 - u) * w * m_points[at(0, b)]);
        m_points[at(i, j)] = p;
        // The search on the input starts from the home of the nearest old point of the disc.
        uint32_t home = m_home[points[0]];
        float best = (m_points[points[0]] - p).squaredNorm();
        for (uint32_t v : points)
          if ((m_points[v] - p).squaredNorm() < best) best = (m_points[v] - p).squaredNorm(), home = m_home[v];
        m_home[at(i, j)] = home;
      }
    // Results go to a separate buffer, so each normal is taken from neighbours not yet projected
    // and the order of the points has no influence.
    auto project = [&]() {
      std::vector<Vec3> moved(m_points.begin() + long(base), m_points.end());
      for (size_t j = 1; j < b; ++j)
        for (size_t i = 1; i < a; ++i) {
          const uint32_t v = at(i, j);
          const Vec3 n = (m_points[at(i + 1, j)] - m_points[at(i - 1, j)])
                             .cross(m_points[at(i, j + 1)] - m_points[at(i, j - 1)])
                             .normalized();
          moved[v - base] = m_project(m_points[v], m_home[v], n);
        }
      std::copy(moved.begin(), moved.end(), m_points.begin() + long(base));
    };
    project();
    // Only inner points move to the mean of their neighbours; the loop is shared with the faces
    // outside and stays put. Projecting after each round brings them back to the input.
    for (int round = 0; round < kSmoothRounds; ++round) {
      std::vector<Vec3> mean(m_points.size() - base);
      for (size_t j = 1; j < b; ++j)
        for (size_t i = 1; i < a; ++i)
          mean[at(i, j) - base] = 0.25f * (m_points[at(i + 1, j)] + m_points[at(i - 1, j)] + m_points[at(i, j + 1)] +
                                           m_points[at(i, j - 1)]);
      std::copy(mean.begin(), mean.end(), m_points.begin() + long(base));
      project();
    }
    std::vector<Quad> grid;
    for (size_t j = 0; j < b; ++j)
      for (size_t i = 0; i < a; ++i) grid.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    // An edge of the grid between two loop points that is no loop edge must be no edge outside.
    bool keep = true;
    // Such an edge arises when the grid is one face wide. If a face outside already uses it,
    // adding the grid would put more than two faces on one edge.
    for (const Quad& q : grid)
      for (int k = 0; k < 4; ++k) {
        const uint32_t u = q[k], v = q[(k + 1) % 4];
        if (u >= base || v >= base || (next.count(u) && next.at(u) == v) || (next.count(v) && next.at(v) == u)) continue;
        for (const uint32_t g : {FaceOf(u, v), FaceOf(v, u)})
          if (g != kNone && !m_inDisc[g]) keep = false;
      }
    float fold = 0.f, off = 0.f;
    keep = keep && WideCorners(grid, m_points);
    if (keep) {
      // The old faces are measured at most once per disc. A grid may fold or stray as much as they
      // did, or up to the fixed limits if those are larger, so an already poor spot can still be
      // replaced.
      if (!measured) Measure(old, m_points, m_home, oldFold, oldOff), measured = true;
      keep = Measure(grid, m_points, m_home, fold, off) &&
             fold <= std::max(oldFold, kFoldDegrees) && off <= std::max(oldOff, m_tolerance);
    }
    if (!keep) continue;
    // Apply: the old faces and inner points go, the grid comes in their place.
    for (uint32_t f : iDisc) {
      m_live[f] = 0;
      for (uint32_t v : m_quads[f]) {
        auto& about = m_facesOf[v];
        about.erase(std::remove(about.begin(), about.end(), f), about.end());
      }
    }
    for (uint32_t v : inner) m_alive[v] = 0;
    m_feature.resize(m_points.size(), kFree);
    m_border.resize(m_points.size(), 0);
    m_alive.resize(m_points.size(), 1);
    m_ideal.resize(m_points.size(), 4);
    m_facesOf.resize(m_points.size());
    for (const Quad& q : grid) {
      const uint32_t f = uint32_t(m_quads.size());
      m_quads.push_back(q);
      m_live.push_back(1);
      m_inDisc.push_back(0);
      for (uint32_t v : q) m_facesOf[v].push_back(f);
    }
    return true;
  }
  // No grid was kept: dropping the trial points brings both arrays back to the length of the
  // others.
  m_points.resize(base);
  m_home.resize(base);
  return false;
}

// Writes the live points in their order, new ones after the given ones, and renumbers the quads to
// match. oOld holds the input index of a point, or kNew for one made here. Points without faces
// are written too as long as they were not removed.
void QVRQuadRetile::Result(std::vector<Vec3>& oPoints, std::vector<uint32_t>& oHome, std::vector<uint32_t>& oOld,
                           std::vector<Quad>& oQuads) const {
  std::vector<uint32_t> id(m_points.size(), kNone);
  oPoints.clear();
  oHome.clear();
  oOld.clear();
  oQuads.clear();
  for (size_t v = 0; v < m_points.size(); ++v) {
    if (!m_alive[v]) continue;
    id[v] = uint32_t(oPoints.size());
    oPoints.push_back(m_points[v]);
    oHome.push_back(m_home[v]);
    oOld.push_back(v < m_given ? uint32_t(v) : kNew);
  }
  for (size_t f = 0; f < m_quads.size(); ++f)
    if (m_live[f]) oQuads.push_back({id[m_quads[f][0]], id[m_quads[f][1]], id[m_quads[f][2]], id[m_quads[f][3]]});
}

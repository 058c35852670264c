// convert --by-regions: segments a closed triangle mesh, converts it region by region and writes
// the joined base mesh.
#include "QVRTqmAdvP2QMeshGenerator.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "qvrtqm_base_mesh_cleanup.h"
#include "qvrtqm_box_layout.h"
#include "qvrtqm_border_convert.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_follows_input.h"
#include "qvrtqm_input_surface.h"
#include "qvrtqm_quiet_debug_stream.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QVRDylFace.h"
#include "QVRDylVertex.h"
#include "QVRMeshValidity.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"

namespace {

constexpr int kInputError = 2;
constexpr int kConversionError = 3;

// A joined base mesh farther than this share of the input's diagonal from it does not follow it.
constexpr double kFarShare = 0.05;

// Default size: the result should lie within this share of the input's diagonal; the flow counts
// per region grow by kFlowGrowth for each further conversion, up to kSizeConversions in all.
constexpr double kFitShare = 0.005;
constexpr double kFlowGrowth = 1.5;
constexpr int kSizeConversions = 3;
// Conversions of ConvertByRegionsNear, and how far from the count asked its result may lie.
constexpr int kNearConversions = 3;
constexpr double kNearTolerance = 0.1;
// Conversions of a box layout with fewer flows while its regions' counts disagree, the first
// included.
constexpr int kBoxFewerConversions = 3;
// The aims a result is measured by besides the distance: its shares of quads and irregular vertices.
constexpr double kQuadsAim = 0.98, kIrregularAim = 0.02;
// Changes of no gain a pair move of the clean-up may chain: the 3-5 pairs the join leaves beside
// the region boundaries need one more than the clean-up's own; after the second pairing, whose
// rows leave few changes, a deeper search moves those left round the hole rims of a part.
constexpr int kPairDepth = 3;
constexpr int kLastPairDepth = 5;
// Rounds of odd-face pairing and clean-up, at most (a third made no row on any part measured).
constexpr int kPairingRounds = 2;

using EdgeKey = uint64_t;
EdgeKey KeyOf(int a, int b) { return EdgeKeyOf(a, b); }

// A row of quads crossed between two faces of an odd number of corners costs kStraight for each
// edge crossed, kIrregular for each irregular vertex it leaves where it ends (less for each one it
// takes away), and kTurn instead of kStraight when it leaves a quad by a side next to the one it
// came in by (the cut of that quad leaves two irregular vertices); an edge on a crease costs as
// much as any other, so rows go through region boundaries; longer rows than kLongestRow are not
// looked for.
constexpr double kStraight = 1.0;
constexpr double kIrregular = 4.0;
constexpr double kTurn = kStraight + 2.0 * kIrregular;
constexpr double kLongestRow = 24.0;
// A face a row makes has corners turning by a sine of kFlatSine at least (none flatter than about
// 174 degrees) and a normal within kTurnedDegrees of the face it comes from.
constexpr double kFlatSine = 0.1;
constexpr double kTurnedDegrees = 45.0;
// Rounds of smoothing of a row's new vertices, each projected onto the input.
constexpr int kSmoothRounds = 10;

// Joins the faces of an odd number of corners two by two through rows of quads: each edge a row
// crosses gets a vertex at its middle, so each quad on the way has six corners and is cut into
// two quads, and each end face gets one corner more and is cut into quads. Cuts are chosen to
// bring valences towards four. The new vertices are smoothed onto the input (those on a crease
// stay at its middle). A row is undone when it leaves more irregular vertices among its corners
// than there were, a new vertex of two edges, or a face that is not convex or turns away from the
// face it replaces.
class OddFacePairing {
public:
  OddFacePairing(QVRObjFile& obj, const InputSurface& surface, std::unordered_set<EdgeKey> creases)
      : m_obj(obj), m_surface(surface), m_creases(std::move(creases)) {}

  void Run() {
    m_valence.assign(m_obj.GetNbVertices(), 0);
    Link();
    for (const auto& [key, faces] : m_facesOf) {
      ++m_valence[key >> 32];
      ++m_valence[key & 0xffffffffu];
    }
    m_oddBefore = CountOdd();
    MergeTriangles();
    // Rounds until no row is made and none newly refused (a refused pair is not looked for again).
    // A face's search is kept for the next rounds while no face it went through, nor any face
    // round their corners, changed and no pair of it was refused.
    std::vector<int> changedIn(m_obj.GetNbVertices(), -1);
    std::unordered_map<int, Search> searches;
    int round = 0;
    for (bool moved = true; moved; ++round) {
      moved = false;
      bool made = false;
      std::vector<Row> rows;
      for (int f = 0; f < int(m_obj.faces.size()); ++f) {
        if (m_obj.faces[f].size() % 2 == 0) continue;
        auto it = searches.find(f);
        if (it != searches.end() && std::any_of(it->second.corners.begin(), it->second.corners.end(),
                                                [&](int v) { return changedIn[v] >= it->second.round; }))
          it = searches.end();
        if (it == searches.end()) {
          Search search;
          search.round = round;
          search.found = Nearest(f, search.row, &search.corners);
          it = searches.insert_or_assign(f, std::move(search)).first;
        }
        if (it->second.found) rows.push_back(it->second.row);
      }
      std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.steps.front().face < b.steps.front().face;
      });
      std::unordered_set<int> touched;
      for (const Row& row : rows) {
        if (std::any_of(row.steps.begin(), row.steps.end(), [&](const Step& s) { return touched.count(s.face) > 0; }))
          continue;
        for (const Step& s : row.steps) touched.insert(s.face);
        const size_t nbFaces = m_obj.faces.size();
        if (Make(row) || (row.steps.size() == 2 && Join(row))) {
          ++m_rows;
          made = true;
          changedIn.resize(m_obj.GetNbVertices(), -1);
          auto mark = [&](int f) {
            for (const int v : m_obj.faces[f]) changedIn[v] = round;
          };
          for (const Step& s : row.steps) mark(s.face);
          for (size_t f = nbFaces; f < m_obj.faces.size(); ++f) mark(int(f));
        } else {
          ++m_refusedRows;
          m_refused.insert(std::minmax(row.steps.front().face, row.steps.back().face));
          searches.erase(row.steps.front().face);
          searches.erase(row.steps.back().face);
        }
        moved = true;
      }
      if (made) Link();
    }
    // A triangle merged with its quad that no row reached is put back.
    for (const Merge& merge : m_merges)
      if (m_obj.faces[merge.face] == merge.merged) {
        m_obj.faces[merge.face] = merge.triangle;
        m_obj.faces[merge.quad] = merge.quadCorners;
      }
    m_obj.faces.erase(std::remove_if(m_obj.faces.begin(), m_obj.faces.end(),
                                     [](const std::vector<int>& c) { return c.empty(); }),
                      m_obj.faces.end());
    m_oddAfter = CountOdd();
  }
  int OddBefore() const { return m_oddBefore; }
  int OddAfter() const { return m_oddAfter; }
  int Rows() const { return m_rows; }
  int RefusedRows() const { return m_refusedRows; }

private:
  // A face of a row and the corner where the side it is entered by starts (for the first face,
  // the side it is left by).
  struct Step {
    int face, corner;
  };
  struct Row {
    std::vector<Step> steps;
    double cost = 0.0;
  };
  // A face's search for a row: the row when one was found, the round it was made in and the
  // corners of the faces it went through.
  struct Search {
    Row row;
    bool found = false;
    int round = 0;
    std::vector<int> corners;
  };
  // A triangle (face) and the quad across one side of it made into one pentagon (merged).
  struct Merge {
    int face, quad;
    std::vector<int> triangle, quadCorners, merged;
  };

  // A triangle with a corner of five edges and, across the side from it to a corner of four, a
  // quad, becomes a pentagon with that side taken away: the corner of five gets four edges, the
  // other three, which a row ending across from it in the pentagon brings back to four; the count
  // of irregular vertices does not change. Sides on a crease stay; a merge no row reaches is undone.
  void MergeTriangles() {
    for (int f = 0; f < int(m_obj.faces.size()); ++f) {
      if (m_obj.faces[f].size() != 3) continue;
      const std::vector<int> c = m_obj.faces[f];
      for (int k = 0; k < 3; ++k) {
        const int a = c[k], b = c[(k + 1) % 3], x = c[(k + 2) % 3];
        const bool five = m_valence[a] == 5 && m_valence[b] == 4, other = m_valence[b] == 5 && m_valence[a] == 4;
        int g, kg;
        if ((!five && !other) || Crease(f, k) || !Across(f, k, g, kg) || m_obj.faces[g].size() != 4) continue;
        const std::vector<int> q = m_obj.faces[g];
        if (q[kg] != b || q[(kg + 1) % 4] != a) continue;
        const std::vector<int> merged{a, q[(kg + 2) % 4], q[(kg + 3) % 4], b, x};
        double n[3], nq[3];
        Normal(c, n);
        Normal(q, nq);
        // The corner of four edges (a or b) lies flat on the side a row's cut will leave from; the
        // others must turn.
        const size_t flat = five ? 3 : 0;
        double least = 1.0;
        for (size_t corner = 0; corner < merged.size(); ++corner)
          if (corner != flat) least = std::min(least, CornerTurn(merged, corner));
        if (least < kFlatSine || n[0] * nq[0] + n[1] * nq[1] + n[2] * nq[2] < std::cos(kTurnedDegrees * M_PI / 180.0))
          continue;
        m_merges.push_back({f, g, c, q, merged});
        m_obj.faces[f] = merged;
        m_obj.faces[g].clear();
        --m_valence[a];
        --m_valence[b];
        Link();
        break;
      }
    }
  }
  // Change in the number of irregular corners when a row ends on side k of the odd face f: the
  // new vertex there (of three edges with the row's) and the best cut of what the face becomes.
  int EndChange(int f, int k) const {
    const std::vector<int>& c = m_obj.faces[f];
    if (c.size() == 3) return 1;
    if (c.size() != 5) return 0;
    std::vector<int> h(c.begin(), c.begin() + k + 1);
    h.push_back(-1);
    h.insert(h.end(), c.begin() + k + 1, c.end());
    int best = 2;
    for (int d = 0; d < 3; ++d) {
      int change = 1;  // the new vertex, of three edges unless the cut reaches it
      for (const int v : {h[d], h[d + 3]})
        if (v < 0) change -= 1;
        else change += int(m_valence[v] + 1 != 4) - int(m_valence[v] != 4);
      best = std::min(best, change);
    }
    return best;
  }

  int CountOdd() const {
    return int(std::count_if(m_obj.faces.begin(), m_obj.faces.end(),
                             [](const std::vector<int>& c) { return c.size() % 2 == 1; }));
  }
  void Link() {
    m_facesOf.clear();
    for (int f = 0; f < int(m_obj.faces.size()); ++f) {
      const std::vector<int>& c = m_obj.faces[f];
      for (size_t k = 0; k < c.size(); ++k) m_facesOf[KeyOf(c[k], c[(k + 1) % c.size()])].push_back(f);
    }
  }
  // The face across side k of face f and the corner where that side starts in it.
  bool Across(int f, int k, int& oFace, int& oCorner) const {
    const std::vector<int>& c = m_obj.faces[f];
    const int a = c[k], b = c[(k + 1) % c.size()];
    const auto it = m_facesOf.find(KeyOf(a, b));
    if (it == m_facesOf.end() || it->second.size() != 2) return false;
    oFace = it->second[0] == f ? it->second[1] : it->second[0];
    if (oFace == f) return false;
    const std::vector<int>& d = m_obj.faces[oFace];
    for (size_t i = 0; i < d.size(); ++i) {
      const int p = d[i], q = d[(i + 1) % d.size()];
      if ((p == b && q == a) || (p == a && q == b)) {
        oCorner = int(i);
        return true;
      }
    }
    return false;
  }
  bool Crease(int f, int k) const {
    const std::vector<int>& c = m_obj.faces[f];
    return m_creases.count(KeyOf(c[k], c[(k + 1) % c.size()])) > 0;
  }

  // The cheapest row from the odd face s to another odd face, through quads each crossed once;
  // `oCorners` gets the corners of every face the search went through (s included).
  bool Nearest(int s, Row& oRow, std::vector<int>* oCorners) const {
    using Entry = std::pair<double, int>;  // cost, state: quad * 4 + entry corner
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::unordered_map<int, double> cost;
    std::unordered_map<int, int> from;  // a state's previous state; -1 - k: side k of s
    double bestCost = kLongestRow + 1.0;
    int bestFace = -1, bestCorner = 0, bestFrom = 0;
    std::vector<int> through{s};
    auto reach = [&](int g, int kg, double c, int previous) {
      through.push_back(g);
      const size_t n = m_obj.faces[g].size();
      if (n % 2 == 1) {
        const double end = c + kIrregular * EndChange(g, kg);
        if (g != s && end < bestCost && !m_refused.count(std::minmax(s, g))) {
          bestCost = end;
          bestFace = g;
          bestCorner = kg;
          bestFrom = previous;
        }
        return;
      }
      if (n != 4 || c > kLongestRow) return;
      const int state = 4 * g + kg;
      const auto it = cost.find(state);
      if (it != cost.end() && it->second <= c) return;
      cost[state] = c;
      from[state] = previous;
      open.emplace(c, state);
    };
    const int sides = int(m_obj.faces[s].size());
    for (int k = 0; k < sides; ++k) {
      int g, kg;
      if (Across(s, k, g, kg))
        reach(g, kg, kStraight + kIrregular * EndChange(s, k), -1 - k);
    }
    while (!open.empty()) {
      const auto [c, state] = open.top();
      open.pop();
      if (c - kIrregular >= bestCost) break;
      if (cost[state] < c) continue;
      const int f = state / 4, entry = state % 4;
      for (int turn = 1; turn <= 3; ++turn) {
        const int k = (entry + turn) % 4;
        int g, kg;
        if (Across(f, k, g, kg))
          reach(g, kg, c + (turn == 2 ? kStraight : kTurn), state);
      }
    }
    if (oCorners) {
      std::sort(through.begin(), through.end());
      through.erase(std::unique(through.begin(), through.end()), through.end());
      oCorners->clear();
      for (const int f : through) oCorners->insert(oCorners->end(), m_obj.faces[f].begin(), m_obj.faces[f].end());
      std::sort(oCorners->begin(), oCorners->end());
      oCorners->erase(std::unique(oCorners->begin(), oCorners->end()), oCorners->end());
    }
    if (bestFace < 0) return false;
    std::vector<Step> steps{{bestFace, bestCorner}};
    int state = bestFrom;
    for (; state >= 0; state = from.at(state)) steps.push_back({state / 4, state % 4});
    steps.push_back({s, -1 - state});
    std::reverse(steps.begin(), steps.end());
    std::unordered_set<int> faces;
    for (const Step& step : steps)
      if (!faces.insert(step.face).second) return false;
    oRow.steps = std::move(steps);
    oRow.cost = bestCost;
    return true;
  }

  double* Point(int v) { return &m_obj.xyz[3 * v]; }
  const double* Point(int v) const { return &m_obj.xyz[3 * v]; }
  // Newell normal, unit length (zero for a degenerate face).
  void Normal(const std::vector<int>& c, double* n) const {
    n[0] = n[1] = n[2] = 0.0;
    for (size_t k = 0; k < c.size(); ++k) {
      const double* a = Point(c[k]);
      const double* b = Point(c[(k + 1) % c.size()]);
      n[0] += (a[1] - b[1]) * (a[2] + b[2]);
      n[1] += (a[2] - b[2]) * (a[0] + b[0]);
      n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l > 0.0)
      for (int d = 0; d < 3; ++d) n[d] /= l;
  }
  // The turn of corner k of the face about its normal, as a sine (negative: a reflex corner).
  double CornerTurn(const std::vector<int>& c, size_t k) const {
    double n[3];
    Normal(c, n);
    const double* p = Point(c[(k + c.size() - 1) % c.size()]);
    const double* q = Point(c[k]);
    const double* r = Point(c[(k + 1) % c.size()]);
    const double e[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, g[3] = {r[0] - q[0], r[1] - q[1], r[2] - q[2]};
    const double x[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
    const double le = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const double lg = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    if (le <= 0.0 || lg <= 0.0) return -1.0;
    return (x[0] * n[0] + x[1] * n[1] + x[2] * n[2]) / (le * lg);
  }
  // The least turn of the face's corners.
  double LeastTurn(const std::vector<int>& c) const {
    double least = 1.0;
    for (size_t k = 0; k < c.size(); ++k) least = std::min(least, CornerTurn(c, k));
    return least;
  }
  // Gain in distance from valence four of the ends of a new edge a-b (new vertices want four).
  int CutCost(int a, int b) const {
    auto one = [&](int v) {
      // A vertex of two edges would be a doublet.
      return m_valence[v] <= 2 ? -3 : std::abs(m_valence[v] + 1 - 4) - std::abs(m_valence[v] - 4);
    };
    return one(a) + one(b);
  }
  // Cuts the even face into quads, each cut between two corners that bring valences nearest four
  // (then the one whose quads turn most); the first quad keeps index f.
  void CutIntoQuads(int f, std::vector<int>& ioMade) {
    std::vector<int> c = m_obj.faces[f];
    while (c.size() > 4) {
      const int n = int(c.size());
      const int options = n == 6 ? 3 : n;
      int best = -1, bestCost = 0;
      double bestTurn = 0.0;
      for (int d = 0; d < options; ++d) {
        const int a = c[d], b = c[(d + 3) % n];
        const int cut = CutCost(a, b);
        std::vector<int> quad{a, c[(d + 1) % n], c[(d + 2) % n], b}, rest;
        for (int k = 3; k <= n; ++k) rest.push_back(c[(d + k) % n]);
        const double turn = std::min(LeastTurn(quad), n == 6 ? LeastTurn(rest) : 1.0);
        if (best < 0 || cut < bestCost || (cut == bestCost && turn > bestTurn)) {
          best = d;
          bestCost = cut;
          bestTurn = turn;
        }
      }
      const int a = c[best], b = c[(best + 3) % n];
      ++m_valence[a];
      ++m_valence[b];
      std::vector<int> quad{a, c[(best + 1) % n], c[(best + 2) % n], b}, rest;
      for (int k = 3; k <= n; ++k) rest.push_back(c[(best + k) % n]);
      m_obj.faces.push_back(quad);
      ioMade.push_back(int(m_obj.faces.size()) - 1);
      c = rest;
    }
    m_obj.faces[f] = c;
  }

  // Two odd faces side by side, not across a crease, become one even face without the side
  // between them, cut into quads; false, with the mesh as it was, when that leaves more irregular vertices among their
  // corners, a corner of two edges, or a face that is not convex or turns away from them.
  bool Join(const Row& row) {
    const int s = row.steps[0].face, t = row.steps[1].face, k = row.steps[1].corner;
    const std::vector<int> first = m_obj.faces[s], second = m_obj.faces[t];
    const int n = int(second.size()), a = second[k], b = second[(k + 1) % n];
    const auto j = std::find(first.begin(), first.end(), b) - first.begin();
    const int m = int(first.size());
    if (j == m || first[(j + 1) % m] != a || m_creases.count(KeyOf(a, b))) return false;
    std::vector<int> joined;
    for (int i = 1; i <= n; ++i) joined.push_back(second[(k + i) % n]);      // b ... a
    for (int i = 2; i < m; ++i) joined.push_back(first[(j + i) % m]);        // after a ... before b
    const size_t nbFaces = m_obj.faces.size();
    const std::vector<int> valence = m_valence;
    std::vector<int> corners = joined;
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    if (corners.size() != joined.size()) return false;
    auto irregular = [&] {
      return int(std::count_if(corners.begin(), corners.end(), [&](int v) { return m_valence[v] != 4; }));
    };
    const int irregularBefore = irregular();
    double n0[3], n1[3];
    Normal(first, n0);
    Normal(second, n1);
    auto undo = [&] {
      m_obj.faces[s] = first;
      m_obj.faces[t] = second;
      m_obj.faces.resize(nbFaces);
      m_valence = valence;
      return false;
    };
    --m_valence[a];
    --m_valence[b];
    m_obj.faces[t] = joined;
    m_obj.faces[s].clear();
    std::vector<int> made{t};
    CutIntoQuads(t, made);
    if (m_valence[a] < 3 || m_valence[b] < 3 || irregular() > irregularBefore) return undo();
    const double turned = std::cos(kTurnedDegrees * M_PI / 180.0);
    for (const int f : made) {
      double nf[3];
      Normal(m_obj.faces[f], nf);
      const double along = std::max(nf[0] * n0[0] + nf[1] * n0[1] + nf[2] * n0[2], nf[0] * n1[0] + nf[1] * n1[1] + nf[2] * n1[2]);
      if (m_obj.faces[f].size() != 4 || LeastTurn(m_obj.faces[f]) < kFlatSine || along < turned) return undo();
    }
    return true;
  }

  // Makes the row; false, with the mesh as it was, when a face it makes is refused.
  bool Make(const Row& row) {
    const size_t nbFaces = m_obj.faces.size(), nbValues = m_obj.xyz.size();
    const std::vector<int> valence = m_valence;
    std::vector<std::vector<int>> was;
    std::vector<std::array<double, 3>> normals;
    for (const Step& step : row.steps) {
      was.push_back(m_obj.faces[step.face]);
      normals.emplace_back();
      Normal(was.back(), normals.back().data());
    }
    auto undo = [&] {
      for (size_t i = 0; i < row.steps.size(); ++i) m_obj.faces[row.steps[i].face] = was[i];
      m_obj.faces.resize(nbFaces);
      m_obj.xyz.resize(nbValues);
      m_valence = valence;
      return false;
    };
    // A vertex in the middle of each side crossed, in both faces of that side.
    std::vector<int> fresh;
    std::vector<uint8_t> held;
    for (size_t i = 1; i < row.steps.size(); ++i) {
      const std::vector<int>& c = m_obj.faces[row.steps[i].face];
      const int k = row.steps[i].corner, a = c[k], b = c[(k + 1) % c.size()];
      const int m = int(m_obj.xyz.size() / 3);
      for (int d = 0; d < 3; ++d) m_obj.xyz.push_back(0.5 * (Point(a)[d] + Point(b)[d]));
      m_surface.Foot(Point(m));
      m_valence.push_back(2);
      fresh.push_back(m);
      held.push_back(m_creases.count(KeyOf(a, b)) > 0);
      for (const int f : {row.steps[i - 1].face, row.steps[i].face}) {
        std::vector<int>& d = m_obj.faces[f];
        for (size_t j = 0; j < d.size(); ++j) {
          const int p = d[j], q = d[(j + 1) % d.size()];
          if ((p == a && q == b) || (p == b && q == a)) {
            d.insert(d.begin() + j + 1, m);
            break;
          }
        }
      }
    }
    std::vector<int> corners;
    for (const std::vector<int>& c : was) corners.insert(corners.end(), c.begin(), c.end());
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    auto irregular = [&] {
      return int(std::count_if(corners.begin(), corners.end(), [&](int v) { return m_valence[v] != 4; }));
    };
    const int irregularBefore = irregular();
    std::vector<std::pair<int, int>> made;  // face, step it comes from
    for (size_t i = 0; i < row.steps.size(); ++i) {
      const int f = row.steps[i].face;
      if (m_obj.faces[f].size() % 2 == 1) return undo();
      std::vector<int> added;
      CutIntoQuads(f, added);
      made.emplace_back(f, int(i));
      for (const int g : added) made.emplace_back(g, int(i));
    }
    for (const int m : fresh)
      if (m_valence[m] < 3) return undo();
    corners.insert(corners.end(), fresh.begin(), fresh.end());
    if (irregular() > irregularBefore) return undo();
    // Smoothing of the new vertices over their neighbours in the faces made.
    std::unordered_map<int, std::vector<int>> around;
    for (const auto& [f, i] : made) {
      const std::vector<int>& c = m_obj.faces[f];
      for (size_t k = 0; k < c.size(); ++k)
        if (c[k] >= int(nbValues / 3)) {
          std::vector<int>& near = around[c[k]];
          for (const int v : {c[(k + 1) % c.size()], c[(k + c.size() - 1) % c.size()]})
            if (std::find(near.begin(), near.end(), v) == near.end()) near.push_back(v);
        }
    }
    for (int round = 0; round < kSmoothRounds; ++round)
      for (size_t j = 0; j < fresh.size(); ++j) {
        if (held[j]) continue;
        const std::vector<int>& near = around[fresh[j]];
        double mean[3] = {0.0, 0.0, 0.0};
        for (const int v : near)
          for (int d = 0; d < 3; ++d) mean[d] += Point(v)[d] / double(near.size());
        m_surface.Foot(mean);
        for (int d = 0; d < 3; ++d) Point(fresh[j])[d] = mean[d];
      }
    const double turned = std::cos(kTurnedDegrees * M_PI / 180.0);
    for (const auto& [f, i] : made) {
      double n[3];
      Normal(m_obj.faces[f], n);
      const double* n0 = normals[i].data();
      if (LeastTurn(m_obj.faces[f]) < kFlatSine || n[0] * n0[0] + n[1] * n0[1] + n[2] * n0[2] < turned) return undo();
    }
    return true;
  }

  QVRObjFile& m_obj;
  const InputSurface& m_surface;
  const std::unordered_set<EdgeKey> m_creases;
  std::unordered_map<EdgeKey, std::vector<int>> m_facesOf;
  std::vector<int> m_valence;
  std::set<std::pair<int, int>> m_refused;
  std::vector<Merge> m_merges;
  int m_oddBefore = 0, m_oddAfter = 0, m_rows = 0, m_refusedRows = 0;
};

// Closes the slits the join of the regions can leave: a face whose corners on either side of one
// corner are two vertices at one point (within 1e-9 of the size of the mesh). The second vertex is
// renamed to the first everywhere, the face loses the tip and the copy, and the faces on the two
// lips of the slit meet along one edge. Returns the number of slits closed.
int CloseSlits(QVRObjFile& obj) {
  const int nbPoints = obj.GetNbVertices();
  if (nbPoints == 0) return 0;
  double low[3], high[3];
  for (int d = 0; d < 3; ++d) low[d] = high[d] = obj.xyz[d];
  for (int v = 0; v < nbPoints; ++v)
    for (int d = 0; d < 3; ++d) {
      low[d] = std::min(low[d], obj.xyz[3 * v + d]);
      high[d] = std::max(high[d], obj.xyz[3 * v + d]);
    }
  const double size = std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                                (high[2] - low[2]) * (high[2] - low[2]));
  const double near = 1e-9 * size;
  auto same = [&](int p, int q) {
    double d2 = 0.0;
    for (int d = 0; d < 3; ++d) d2 += (obj.xyz[3 * p + d] - obj.xyz[3 * q + d]) * (obj.xyz[3 * p + d] - obj.xyz[3 * q + d]);
    return d2 <= near * near;
  };
  int closed = 0;
  for (bool again = true; again;) {
    again = false;
    for (std::vector<int>& c : obj.faces) {
      const size_t n = c.size();
      if (n < 5) continue;
      for (size_t k = 0; k < n && !again; ++k) {
        const int p = c[(k + n - 1) % n], q = c[(k + 1) % n];
        if (p == q || !same(p, q)) continue;
        for (std::vector<int>& d : obj.faces)
          for (int& v : d)
            if (v == q) v = p;
        std::vector<int> left;
        for (size_t i = 0; i < n; ++i)
          if (i != k && i != (k + 1) % n) left.push_back(c[i]);
        c = left;
        ++closed;
        again = true;
      }
      if (again) break;
    }
  }
  if (closed == 0) return 0;
  // The renamed vertices are left out.
  std::vector<int> index(nbPoints, -1);
  std::vector<double> xyz;
  for (std::vector<int>& c : obj.faces)
    for (int& v : c) {
      if (index[v] < 0) {
        index[v] = int(xyz.size() / 3);
        xyz.insert(xyz.end(), obj.xyz.begin() + 3 * v, obj.xyz.begin() + 3 * v + 3);
      }
      v = index[v];
    }
  obj.xyz = std::move(xyz);
  return closed;
}

// Closes the slits of the joined base mesh (CloseSlits), then joins the faces of an odd number of
// corners two by two through rows of quads (OddFacePairing). The result replaces `ioMesh` only when it is valid, of the same topology
// and no farther from the polygon; the line says what was kept. Returns the distance of the mesh
// left from the polygon when it was measured, else -1; `oddFaces` is the number of faces of an odd
// number of corners the join left (-1 when the mesh could not be read).
double PairOddFaces(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh, int& oddFaces) {
  oddFaces = -1;
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(ioMesh.Get(), obj, error) || obj.faces.empty()) return -1.0;
  const InputSurface surface(polygon);
  if (!surface.Ready()) return -1.0;
  const int slits = CloseSlits(obj);
  if (slits > 0) std::printf("slits closed: %d\n", slits);
  OddFacePairing pairing(obj, surface, CreaseEdges(obj));
  pairing.Run();
  oddFaces = pairing.OddBefore();
  std::printf("odd faces: %d -> %d (%d rows of quads cut, %d refused)", pairing.OddBefore(), pairing.OddAfter(),
              pairing.Rows(), pairing.RefusedRows());
  if (pairing.Rows() == 0 && slits == 0) {
    std::printf("\n");
    return -1.0;
  }
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "odd faces paired", error));
  if (!mesh) {
    std::printf(", kept the mesh as it was (%s)\n", error.c_str());
    return -1.0;
  }
  const QVRMeshValidity was(ioMesh.Get()), is(mesh.Get());
  if (!is.IsValid() || !is.SameTopologyAs(was)) {
    std::printf(", kept the mesh as it was (%s)\n", is.IsValid() ? "topology changed" : is.Failure().c_str());
    return -1.0;
  }
  const double far = SurfaceDistance(ioMesh.Get(), polygon), farNow = SurfaceDistance(mesh.Get(), polygon);
  if (farNow > far) {
    std::printf(", kept the mesh as it was (distance %.4g -> %.4g)\n", far, farNow);
    return far;
  }
  std::printf("\n");
  ioMesh = mesh;
  return farNow;
}

int RegionCount(QVRTqmMeshRegionsConnexity* connexity) {
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  std::free(regions);
  return n;
}

// A joined base mesh that follows the input: its distance to it as a share of the diagonal, its
// share of quads among the faces and of vertices whose valence is not four.
struct JoinedMesh {
  QVRRefHolder<QVRDylMesh> mesh;
  double share = -1.0;
  double quads = 0.0;
  double irregular = 1.0;
  int irregularVertices = 0;
  // Faces that cross themselves (QVRMeshValidity::CrossesItself).
  int crossing = 0;
  // Faces of an odd number of corners the join left, before they were paired.
  int oddFaces = -1;
  // Some region of the segmentation has three or more border loops.
  bool manyLoops = false;
  // Why the last conversion into it failed: the run's error when nothing else is written.
  std::string failure;
};

void MeasureQuadsAndValences(JoinedMesh& joined) {
  QVRDylMesh* mesh = joined.mesh.Get();
  const QVRMeshValidity report(mesh);
  joined.quads = report.GetNbFaces() > 0 ? double(report.GetNbQuads()) / report.GetNbFaces() : 0.0;
  joined.irregularVertices = report.GetNbIrregularInnerVertices();
  joined.crossing = report.GetNbFacesCrossingThemselves();
  joined.irregular = report.GetNbVertices() > 0 ? double(joined.irregularVertices) / report.GetNbVertices() : 1.0;
}

// The base mesh's counts and its faces by number of sides, on two lines.
void PrintBaseMesh(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::map<int, int> bySides;
  for (QVRDylFace* face : faces->Vector())
    if (face) ++bySides[face->GetNbEdges()];
  std::printf("base mesh: %d faces, %d edges, %d vertices, %s\n", mesh->GetNbFaces(), mesh->GetNbEdges(),
              mesh->GetNbVertices(), mesh->IsClosed() ? "closed" : "open");
  std::printf("faces by sides:");
  for (const auto& [sides, count] : bySides) std::printf(" %d: %d", sides, count);
  std::printf("\n");
}

// Rounds of smoothing of a mesh taken back from a box layout, and the share of the way to the
// middle of its neighbours a vertex moves in each.
constexpr int kBoxSmoothRounds = 10;
constexpr double kBoxSmoothStep = 0.5;

// A mesh taken back from a box layout has the box's corners where the cuts meet at the angles the
// mesh's edges give them: each vertex moves towards the middle of the vertices it shares an edge
// with and onto the input, kBoxSmoothRounds times. The result replaces `ioMesh` when it is valid,
// of the same topology and no farther from the polygon; the line says what was kept.
void SmoothFromBox(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh) {
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(ioMesh.Get(), obj, error) || obj.faces.empty()) return;
  const InputSurface surface(polygon);
  if (!surface.Ready()) return;
  const int n = obj.GetNbVertices();
  std::vector<std::set<int>> around(n);
  for (const std::vector<int>& face : obj.faces)
    for (size_t k = 0; k < face.size(); ++k) {
      const int a = face[k], b = face[(k + 1) % face.size()];
      around[a].insert(b);
      around[b].insert(a);
    }
  for (int round = 0; round < kBoxSmoothRounds; ++round) {
    std::vector<double> next = obj.xyz;
    for (int v = 0; v < n; ++v) {
      if (around[v].empty()) continue;
      double middle[3] = {0.0, 0.0, 0.0};
      for (int u : around[v])
        for (int d = 0; d < 3; ++d) middle[d] += obj.xyz[3 * u + d] / double(around[v].size());
      double* p = &next[3 * size_t(v)];
      for (int d = 0; d < 3; ++d) p[d] += kBoxSmoothStep * (middle[d] - p[d]);
      surface.Foot(p);
    }
    obj.xyz = std::move(next);
  }
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, "smoothed", error));
  if (!mesh) return;
  const QVRMeshValidity was(ioMesh.Get()), is(mesh.Get());
  if (!is.IsValid() || !is.SameTopologyAs(was)) {
    std::printf("box layout: smoothing not kept (%s)\n", is.IsValid() ? "topology changed" : is.Failure().c_str());
    return;
  }
  const double far = SurfaceDistance(ioMesh.Get(), polygon), farNow = SurfaceDistance(mesh.Get(), polygon);
  if (farNow > far) {
    std::printf("box layout: smoothing not kept (distance %.4g -> %.4g)\n", far, farNow);
    return;
  }
  ioMesh = mesh;
}

// Converts the segmented polygon with `flows` gradient and iso flows per region (0: the library's
// own); the joined mesh goes to `result` when every region succeeded and it follows the input:
// valid, of the input's topology and within kFarShare of its diagonal. With `last` false a
// failure is only reported on a line of its own (another segmentation is tried); with `last` it
// goes to `result.failure`, the run's error unless a result kept aside is written. With
// `heldLoops`, the regions of three or more border loops are converted with every loop held, and
// with `rings` too with rings round their inner loops (WithRingsRoundHeldLoops).
int ConvertSegmented(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                     const RegionFlows& flows, bool last, JoinedMesh& result, BoxLayout* box = nullptr,
                     bool heldLoops = false, bool rings = false) {
  QVRTqmAdvP2QMeshGenerator generator(&factory, polygon, connexity);
  generator.WithJoinMode(1);
  generator.WithHeldLoops(heldLoops ? 1 : 0);
  generator.WithRingsRoundHeldLoops(rings ? 1 : 0);
  generator.SetRegionFlowCounts(flows.gradient, flows.iso);
  if (box) box->Show(true, connexity);
  const QVRDylDiag diag = generator.Run();
  if (box) box->Show(false, connexity);
  result.manyLoops = generator.HasManyLoopRegion();
  // After the library's text, so that the report's lines stay together.
  std::printf("regions: %d\n", RegionCount(connexity));
  QVRRawCollint failed;
  generator.GetRegions_P2QKO(failed);
  if (!failed.IsEmpty()) {
    std::printf("failed regions:");
    for (int region : failed.Vector()) std::printf(" %d", region + 1);
    std::printf("\n");
  }
  auto held = QVRRefHolder<QVRDylMesh>::Share(generator.GetBaseMesh());
  if (box && held) {
    // The joined mesh was made on the box: the polygon is on it again while the mesh is located.
    box->Show(true, nullptr);
    held = QVRRefHolder<QVRDylMesh>::Adopt(box->ToSurface(held.Get()));
    box->Show(false, nullptr);
    if (held) SmoothFromBox(polygon, held);
  }
  if (diag != QVRDylDiag_OK || !held) {
    char line[160];
    std::snprintf(line, sizeof line, "region-by-region conversion failed: %s (%d), %d failed regions", ToString(diag),
                  static_cast<int>(diag), generator.GetNbSubMeshesErrors());
    if (last) result.failure = line;
    else std::printf("%s\n", line);
    return kConversionError;
  }
  // The clean-up moves the irregular corners that held rows back: the pairing is run again after
  // a clean-up that changed the mesh, and the clean-up again after a pairing that did. The clean-up
  // may move the free corners of a change towards their neighbours where the points as they are
  // would leave a face that is not convex or folds.
  for (int round = 1;; ++round) {
    const QVRRefHolder<QVRDylMesh> paired = held;
    int oddFaces = -1;
    const double far = PairOddFaces(polygon, held, oddFaces);
    if (round == 1) result.oddFaces = oddFaces;
    if (round > 1 && held.Get() == paired.Get()) break;
    const QVRRefHolder<QVRDylMesh> cleaned = held;
    std::fputs(CleanUpBaseMesh(polygon, held, far, round == 1 ? kPairDepth : kLastPairDepth, true).c_str(), stdout);
    if (round == kPairingRounds || held.Get() == cleaned.Get()) break;
  }
  QVRDylMesh* mesh = held.Get();
  PrintBaseMesh(mesh);
  const QVRMeshValidity validity(mesh);
  if (!validity.IsValid()) {
    if (!last) {
      std::printf("joined base mesh not valid: %s\n", validity.Failure().c_str());
      return kConversionError;
    }
    ReportValidity(validity, std::cout);
    result.failure = "the result is not valid (" + validity.Failure() + "); nothing written";
    return kConversionError;
  }
  std::string why;
  if (!FollowsInput(mesh, polygon, kFarShare, why)) {
    if (last) result.failure = "the joined base mesh is " + why + "; nothing written";
    else std::printf("the joined base mesh is %s\n", why.c_str());
    return kConversionError;
  }
  const double diagonal = polygon->GetBoundingBox().GetDiagonal();
  result.share = diagonal > 0.0 ? SurfaceDistance(mesh, polygon) / diagonal : 0.0;
  result.mesh = held;
  MeasureQuadsAndValences(result);
  return 0;
}

// Writes the joined mesh and its validity report.
int WriteJoined(QVRDylMesh* mesh, const std::string& output) {
  std::string error;
  if (!QVRObjBaseMeshIO::Write(mesh, output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  ReportValidity(QVRMeshValidity(mesh), std::cout);
  return 0;
}

// The library's own flow counts per region.
RegionFlows LibraryFlows(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity) {
  QVRTqmAdvP2QMeshGenerator defaults(&factory, polygon, connexity);
  return {defaults.GetRegionGradientFlows(), defaults.GetRegionIsoFlows()};
}

RegionFlows Grown(const RegionFlows& flows) {
  return {static_cast<int>(std::lround(flows.gradient * kFlowGrowth)),
          static_cast<int>(std::lround(flows.iso * kFlowGrowth))};
}

// The last segmentation tried, when it does not convert with the library's flow counts: converted
// again with counts kFlowGrowth times as large, up to kSizeConversions conversions in all (a
// region too coarse for its counts folds or pinches its base mesh). `ioConversions` counts the
// conversions made, `ioFlows` the counts of the last one; the last failure is reported as such.
int ConvertFinerAfterFailure(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                             RegionFlows& ioFlows, int& ioConversions, JoinedMesh& result) {
  int code = kConversionError;
  ioFlows = LibraryFlows(factory, polygon, connexity);
  for (; code != 0 && ioConversions < kSizeConversions; ++ioConversions) {
    ioFlows = Grown(ioFlows);
    std::printf("converting again with %d gradient and %d iso flows per region\n", ioFlows.gradient, ioFlows.iso);
    code = ConvertSegmented(factory, polygon, connexity, ioFlows, ioConversions + 1 == kSizeConversions, result);
  }
  return code;
}

// The aims AimsMet counts: the distance, the quads and the irregular vertices.
constexpr int kAims = 3;

// The default size of a segmentation that converts: from the flow counts it converted with (the
// library's, or those of ConvertFinerAfterFailure), counts kFlowGrowth times as large, up to
// kSizeConversions conversions in all, while the kept result lies farther than kFitShare of the
// diagonal from the input. A finer result is kept when it meets more of the aims (that distance,
// kQuadsAim, kIrregularAim) than the one kept, or as many and is nearer, with no smaller share of
// quads and no larger share of irregular vertices than the first. After a search the kept mesh's
// counts are printed again.
int AimsMet(const JoinedMesh& iMesh) {
  return int(iMesh.share <= kFitShare) + int(iMesh.quads >= kQuadsAim) + int(iMesh.irregular <= kIrregularAim);
}

void ConvertFinerWhileFar(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                          RegionFlows flows, int conversions, JoinedMesh& best, BoxLayout* box = nullptr,
                          bool heldLoops = false) {
  if (flows.gradient <= 0 && flows.iso <= 0) flows = LibraryFlows(factory, polygon, connexity);
  const double quads = best.quads, irregular = best.irregular;
  bool searched = false;
  for (int conversion = conversions; conversion < kSizeConversions && best.share > kFitShare; ++conversion) {
    searched = true;
    flows = Grown(flows);
    std::printf("%.2g %% of the diagonal from the input: converting again with %d gradient and %d iso flows per "
                "region\n",
                100.0 * best.share, flows.gradient, flows.iso);
    JoinedMesh finer;
    if (ConvertSegmented(factory, polygon, connexity, flows, false, finer, box, heldLoops) != 0) continue;
    const int aims = AimsMet(finer), aimsKept = AimsMet(best);
    const bool kept = aims > aimsKept ||
                      (aims == aimsKept && finer.share < best.share && finer.quads >= quads && finer.irregular <= irregular);
    std::printf("%d gradient and %d iso flows per region: %.2g %% of the diagonal, %.1f %% quads, %.1f %% irregular "
                "vertices, %s\n",
                flows.gradient, flows.iso, 100.0 * finer.share, 100.0 * finer.quads, 100.0 * finer.irregular,
                kept ? "kept" : "not kept");
    if (kept) best = finer;
  }
  if (searched) {
    std::printf("kept: ");
    PrintBaseMesh(best.mesh.Get());
  }
}

// Segments the polygon. The connexity, or null with the failure printed to `failures` (standard
// error where it ends the run, standard output where another road goes on).
QVRRefHolder<QVRTqmMeshRegionsConnexity> Segment(QVRTqmMeshSegmentationOperator* op, int wanted,
                                                 FILE* failures = stderr) {
  if (wanted > 0) op->SetMaxRegionsAndDistance(wanted, 0.0);
  QVRDylDiag diag = op->Run();
  QVRTqmMeshRegionsConnexity* made = nullptr;
  if (diag == QVRDylDiag_OK) diag = op->GetRegionsConnexity(made);
  auto connexity = QVRRefHolder<QVRTqmMeshRegionsConnexity>::Adopt(made);
  if (diag != QVRDylDiag_OK || !connexity) {
    std::fprintf(failures, "%ssegmentation failed: %s (%d)\n", failures == stderr ? "qvrtqm: " : "", ToString(diag),
                 static_cast<int>(diag));
    return {};
  }
  return connexity;
}

// Whether `a` does better than `b`: it meets more of the aims, or as many and, when both lie
// within kFitShare of the diagonal, has fewer irregular vertices (or as many and is nearer), else
// is nearer.
bool Better(const JoinedMesh& a, const JoinedMesh& b) {
  const int aimsA = AimsMet(a), aimsB = AimsMet(b);
  if (aimsA != aimsB) return aimsA > aimsB;
  if (a.share <= kFitShare && b.share <= kFitShare && a.irregularVertices != b.irregularVertices)
    return a.irregularVertices < b.irregularVertices;
  return a.share < b.share;
}

// A closed surface of genus 0 that segments into one region gets poles where its field has
// extrema. Cut into the six patches of a box (BoxLayout) instead, it is segmented along them and
// its regions are converted on the box, as flat four-sided regions whose flow counts the join
// agrees, and the joined mesh is taken back onto the surface. A region keeps fewer flows than it
// is asked for where its sides have few vertices; the counts then disagree and the join leaves
// faces of an odd number of corners. By default the regions are converted with the library's flow
// counts, then with kFlowGrowth times fewer while the join leaves such faces (up to
// kBoxFewerConversions conversions), then with kFlowGrowth times more than the first while the
// best lies farther than kFitShare (up to kSizeConversions in all with the first); the best of them
// (Better) is kept. False when there is no such layout or no conversion succeeds (printed on lines
// of their own).
bool ConvertOnBox(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const RegionFlows& given, JoinedMesh& result) {
  BoxLayout box(polygon);
  if (!box.MoveOntoBox()) {
    std::printf("box layout: none\n");
    return false;
  }
  QVRRefHolder<QVRTqmMeshRegionsConnexity> connexity;
  {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    connexity = Segment(op.get(), 0, stdout);
    box.Show(false, connexity.Get());
  }
  if (!connexity) return false;
  const int regions = RegionCount(connexity.Get());
  std::printf("box layout: %d regions\n", regions);
  if (regions < 2) return false;
  bool made = false;
  // A conversion: the faces of an odd number of corners its join left, -1 when it failed.
  auto convert = [&](const RegionFlows& flows) {
    JoinedMesh joined;
    if (ConvertSegmented(factory, polygon, connexity.Get(), flows, false, joined, &box) != 0) return -1;
    if (!made || Better(joined, result)) result = joined;
    made = true;
    return joined.oddFaces;
  };
  if (given.gradient > 0 || given.iso > 0) return convert(given) >= 0;
  RegionFlows first;
  {
    QVRTqmAdvP2QMeshGenerator defaults(&factory, polygon, connexity.Get());
    first = {defaults.GetRegionGradientFlows(), defaults.GetRegionIsoFlows()};
  }
  auto scaled = [](const RegionFlows& flows, double factor) {
    return RegionFlows{std::max(2, static_cast<int>(std::lround(flows.gradient * factor))),
                       std::max(2, static_cast<int>(std::lround(flows.iso * factor)))};
  };
  RegionFlows flows = first;
  for (int conversion = 0; conversion < kBoxFewerConversions; ++conversion) {
    if (conversion > 0) {
      flows = scaled(flows, 1.0 / kFlowGrowth);
      std::printf("box layout: faces of an odd number of corners left, converting again with %d gradient and %d iso "
                  "flows per region\n",
                  flows.gradient, flows.iso);
    }
    if (convert(flows) == 0) break;
  }
  flows = first;
  for (int conversion = 1; conversion < kSizeConversions && made && result.share > kFitShare; ++conversion) {
    flows = scaled(flows, kFlowGrowth);
    std::printf("box layout: %.2g %% of the diagonal from the input, converting again with %d gradient and %d iso "
                "flows per region\n",
                100.0 * result.share, flows.gradient, flows.iso);
    convert(flows);
  }
  if (made) {
    std::printf("box layout kept: ");
    PrintBaseMesh(result.mesh.Get());
  }
  return made;
}

}  // namespace

int RunConvertByRegions(DriverInput& input, const std::string& output, bool quiet, const RegionFlows& given) {
  const auto start = std::chrono::steady_clock::now();
  std::optional<QuietDebugStream> silence;
  if (quiet) silence.emplace();
  QVRGeoFactory& factory = input.Factory();
  int readCode = 0;
  QVRFyrPolygon* polygon = input.Readable(readCode);
  if (!polygon) return readCode;
  std::printf("mesh: %s (%d vertices, %d triangles)\n", input.Path().c_str(), polygon->GetNbVertices(),
              polygon->GetNbTriangles(false));
  int code = 0;
  // When a region does not convert or the join fails, the mesh is segmented again into at most
  // half as many regions (merged however far apart), down to one region. A join of several regions
  // that meets none of the aims is kept aside the same way, and written when no later segmentation
  // does better (Better). A segmentation with a region of three or more border loops whose result
  // misses an aim is converted again with every loop held: kept when it meets more of the aims, or,
  // where the first conversions failed, kept aside and written when no later segmentation meets as many.
  JoinedMesh aside, heldAside;
  std::string failure;
  for (int wanted = 0;;) {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    const auto connexity = Segment(op.get(), wanted);
    if (!connexity) {
      code = kConversionError;
      break;
    }
    const int regions = RegionCount(connexity.Get());
    const bool last = regions <= 1 || (wanted > 0 && regions > wanted);
    JoinedMesh onBox;
    bool boxed = false;
    if (regions == 1) {
      op.reset();
      boxed = ConvertOnBox(factory, polygon, given, onBox);
    }
    JoinedMesh joined;
    const bool own = given.gradient <= 0 && given.iso <= 0;
    RegionFlows flows = given;
    int conversions = 1;
    code = ConvertSegmented(factory, polygon, connexity.Get(), given, last && !own && !boxed, joined);
    if (code == kConversionError && last && own)
      code = ConvertFinerAfterFailure(factory, polygon, connexity.Get(), flows, conversions, joined);
    if (code != 0) failure = joined.failure;
    if (code == 0 && own) ConvertFinerWhileFar(factory, polygon, connexity.Get(), flows, conversions, joined);
    if (joined.manyLoops && (code != 0 || AimsMet(joined) < kAims)) {
      // The same conversions with every loop held; the kept mesh's counts are printed again.
      JoinedMesh held;
      std::printf("regions of three or more border loops: converting again with every loop held\n");
      const int heldCode = ConvertSegmented(factory, polygon, connexity.Get(), given, false, held, nullptr, true);
      if (heldCode == 0 && own) ConvertFinerWhileFar(factory, polygon, connexity.Get(), given, 1, held, nullptr, true);
      if (heldCode == 0) {
        const bool kept = code == 0 && AimsMet(held) > AimsMet(joined);
        std::printf("every loop held: %.2g %% of the diagonal, %.1f %% quads, %.1f %% irregular vertices, %s\n",
                    100.0 * held.share, 100.0 * held.quads, 100.0 * held.irregular,
                    kept ? "kept" : code == 0 ? "not kept" : "kept aside");
        if (kept) joined = held;
        if (code != 0 && (!heldAside.mesh || Better(held, heldAside))) heldAside = held;
      }
      if (code == 0) {
        std::printf("kept: ");
        PrintBaseMesh(joined.mesh.Get());
      }
    }
    if (boxed) {
      // The box layout's result is kept when it does better and lies no farther from the input.
      const bool better = code != 0 || (onBox.share <= std::max(joined.share, kFitShare) && Better(onBox, joined));
      std::printf("box layout: %.2g %% of the diagonal, %.1f %% quads, %.1f %% irregular vertices, %s\n",
                  100.0 * onBox.share, 100.0 * onBox.quads, 100.0 * onBox.irregular, better ? "kept" : "not kept");
      if (better) {
        joined = onBox;
        code = 0;
      }
    }
    if (code == 0 && !last && AimsMet(joined) == 0) {
      std::printf("%d regions: %.2g %% of the diagonal, %.1f %% quads, %.1f %% irregular vertices, none of the aims\n",
                  regions, 100.0 * joined.share, 100.0 * joined.quads, 100.0 * joined.irregular);
      if (!aside.mesh || Better(joined, aside)) aside = joined;
      code = kConversionError;
    } else if (aside.mesh && (code == 0 ? Better(aside, joined) : last)) {
      std::printf("kept the join of more regions: ");
      PrintBaseMesh(aside.mesh.Get());
      joined = aside;
      code = 0;
    }
    if (heldAside.mesh && (code == 0 ? AimsMet(heldAside) > AimsMet(joined) : last)) {
      std::printf("kept the join with every loop held: ");
      PrintBaseMesh(heldAside.mesh.Get());
      joined = heldAside;
      code = 0;
    }
    if (code == 0) code = WriteJoined(joined.mesh.Get(), output);
    if (code != kConversionError || last) break;
    wanted = regions / 2;
    std::printf("segmenting again into at most %d region%s\n", wanted, wanted == 1 ? "" : "s");
  }
  if (code == kConversionError && !failure.empty()) std::fprintf(stderr, "qvrtqm: %s\n", failure.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("time: %.3f s\n", seconds);
  return code;
}

QVRRefHolder<QVRDylMesh> ConvertByRegionsNear(QVRGeoFactory& factory, QVRFyrPolygon* polygon, int faces) {
  if (!polygon || faces < 1) return {};
  std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
  const auto connexity = Segment(op.get(), 0, stdout);
  if (!connexity) return {};
  const bool onBox = RegionCount(connexity.Get()) == 1;
  if (onBox) op.reset();
  const auto within = [faces](int got) { return std::abs(got - faces) <= kNearTolerance * faces; };
  JoinedMesh kept;
  int keptFaces = 0;
  RegionFlows keptFlows;
  bool manyLoops = false;
  // One conversion; the faces made, 0 when it failed. Of the results within the tolerance the one
  // of fewest irregular vertices is kept (of as many, the nearer the count), else the one nearest it.
  // No result with a face crossing itself is kept; one with rings round the held loops must also
  // lie no farther from the input than kFitShare of the diagonal or the result kept.
  const auto convert = [&](const RegionFlows& flows, bool held) {
    JoinedMesh joined;
    const bool made = onBox ? ConvertOnBox(factory, polygon, flows, joined)
                            : ConvertSegmented(factory, polygon, connexity.Get(), flows, false, joined, nullptr,
                                               held, held) == 0;
    if (!made) return 0;
    manyLoops = manyLoops || joined.manyLoops;
    const int got = joined.mesh->GetNbFaces();
    const int crossing = joined.crossing;
    std::printf("%d gradient and %d iso flows per region%s: %d faces, %d irregular vertices, %.2g %% of the "
                "diagonal",
                flows.gradient, flows.iso, held ? " with rings round the held loops" : "", got,
                joined.irregularVertices, 100.0 * joined.share);
    if (crossing > 0) std::printf(", %d face%s crossing %s", crossing, crossing == 1 ? "" : "s",
                                  crossing == 1 ? "itself" : "themselves");
    std::printf("\n");
    const bool nearer = std::abs(got - faces) < std::abs(keptFaces - faces);
    const bool near = !held || !kept.mesh || joined.share <= std::max(kFitShare, kept.share);
    const bool better = crossing == 0 &&
                        (!kept.mesh ||
                         (near && (within(got) ? !within(keptFaces) || joined.irregularVertices < kept.irregularVertices ||
                                                     (joined.irregularVertices == kept.irregularVertices && nearer)
                                               : !within(keptFaces) && nearer)));
    if (better) kept = joined, keptFaces = got, keptFlows = flows;
    return got;
  };
  // From `flows`, scaled towards the count asked, then a row of flows more and fewer; counts
  // already converted are not converted again.
  const auto search = [&](RegionFlows flows, bool held) {
    std::set<std::pair<int, int>> tried;
    for (int conversion = 0; conversion < kNearConversions; ++conversion) {
      if (!tried.insert({flows.gradient, flows.iso}).second) break;
      const int got = convert(flows, held);
      if (got == 0) break;
      if (within(got)) {
        // A row of flows more or fewer moves the irregular vertices as much as it moves the count.
        for (int step : {-1, 1}) {
          const RegionFlows next{std::max(2, flows.gradient + step), std::max(2, flows.iso + step)};
          const double factor = double(next.gradient * next.iso) / double(flows.gradient * flows.iso);
          if (within(static_cast<int>(std::lround(got * factor))) && tried.insert({next.gradient, next.iso}).second)
            convert(next, held);
        }
        break;
      }
      const double factor = std::sqrt(static_cast<double>(faces) / got);
      const RegionFlows next{std::max(2, static_cast<int>(std::lround(flows.gradient * factor))),
                             std::max(2, static_cast<int>(std::lround(flows.iso * factor)))};
      if (next.gradient == flows.gradient && next.iso == flows.iso) break;
      flows = next;
    }
  };
  const RegionFlows first = LibraryFlows(factory, polygon, connexity.Get());
  search(first, false);
  // Regions of three or more border loops get rings round their inner loops when every loop is
  // held (the caps of a holed block instead of a grid cut by the holes); that layout starts from
  // the counts kept (or the first ones).
  if (!onBox && manyLoops) search(kept.mesh ? keptFlows : first, true);
  return kept.mesh;
}

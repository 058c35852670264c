/*
 * Moves the free vertices of a base mesh towards a triangle surface, round by round, and undoes
 * what does not help. Run indexes the mesh in PulledMesh, fixes border and feature vertices and
 * measures both sides: the farthest sample of each face and the surface vertex farthest from the
 * mesh. A round turns the worse side into candidate sets of moves; tryMoves applies a set, checks
 * it, then either restores the points or updates the cached distances. Those caches match the mesh
 * only between trials, so a lasting move has to go through tryMoves.
 */
#include "QVRSurfacePull.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

// Mesh vertices tried on each farthest point, the nearest first.
constexpr int kCandidates = 4;
// Shares of the way a move tries, the whole way first.
constexpr double kShares[] = {1.0, 0.6, 0.35, 0.2};
// A round must bring the farthest point nearer than this share of its distance.
constexpr double kNearer = 0.97;
// Shares of a vertex's way that its first and second rings follow.
constexpr double kRingShares[][2] = {{0.5, 0.0}, {0.67, 0.33}};
// Rounds of the relaxation of the first ring round a moved vertex.
constexpr int kRelaxRounds = 2;
constexpr double kPi = 3.14159265358979323846;

// Corners of a face turned against its area vector; every corner when it has no area.
int TurnedCorners(const QVRDylFace* face, double leastArea) {
  const int n = face->GetNbEdges();
  const QVRMathVector area = face->AreaVector();
  // Counting every corner makes a face that loses its area look worse than before, so tryMoves
  // refuses it; a face that had no area at the start cannot get worse.
  if (!(area.Norm() > leastArea)) return n;
  int turned = 0;
  for (int k = 1; k <= n; ++k) {
    const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
    const QVRMathVector next = face->GetVertex(k % n + 1)->GetPoint() - p;
    const QVRMathVector previous = face->GetVertex((k + n - 2) % n + 1)->GetPoint() - p;
    // A straight corner counts as turned too. With corners (0,0), (1,0), (0.2,0.2), (0,1) the area
    // is positive, but at the third the product is 0.04 - 0.64 = -0.6, so the result is 1.
    turned += ((next ^ previous) * area) <= 0.0;
  }
  return turned;
}

using Moves = std::vector<std::pair<QVRDylVertex*, QVRMathPoint>>;

// The mesh as the pull sees it: its vertices and faces in the mesh's order, which stay, and the
// farthest sample of each face.
struct PulledMesh {
  std::vector<QVRDylVertex*> vertices;
  std::unordered_map<const QVRDylVertex*, int> vertexIndex;
  // 1 for a vertex that must keep its place; such vertices still count as neighbours in the
  // relaxation.
  std::vector<char> fixed;
  std::vector<std::vector<int>> neighbours;
  std::vector<QVRDylFace*> faces;
  std::unordered_map<const QVRDylFace*, int> faceIndex;
  // Indexed like `faces`; an entry is replaced only when a set of moves is kept.
  std::vector<QVRSurfaceDistance::Far> faceFar;

  // Indices of the faces touching the moved vertices, each once, though neighbouring vertices
  // share faces.
  std::vector<int> FacesAround(const std::vector<int>& moved) const {
    std::vector<int> around;
    for (int v : moved) {
      QVRListPtrQVRDylFace* list = nullptr;
      vertices[v]->GetIncidentFaces(list);
      if (!list) continue;
      for (const QVRDylFace* face : list->Vector()) {
        const auto at = face ? faceIndex.find(face) : faceIndex.end();
        if (at != faceIndex.end() && std::find(around.begin(), around.end(), at->second) == around.end())
          around.push_back(at->second);
      }
    }
    return around;
  }
};

}  // namespace

QVRSurfacePull::QVRSurfacePull(QVRIPolyMesh* surface, double spacing)
    : m_surface(surface), m_distance(surface), m_spacing(spacing) {
  if (!surface) return;
  // Vertex numbers start at 1; those without a position are left out. With a null surface the list
  // stays empty, which makes Run return 0.
  for (int v = 1; v <= surface->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (surface->GetVertexPosition(v, p)) m_surfaceVertices.push_back(p);
  }
}

int QVRSurfacePull::Run(QVRDylMesh* mesh) {
  // Reset first, so that an early return does not leave the distances of a previous Run.
  m_before = m_after = -1.0;
  if (!mesh || !m_surface || m_surfaceVertices.empty() || !(m_spacing > 0.0)) return 0;
  // Kept for the whole run: every trial is compared with the topology the mesh had here, not with
  // that of the previous round.
  const QVRMeshValidity start(mesh);
  if (!start.IsValid()) return 0;
  PulledMesh pm;
  QVRListPtrQVRDylVertex* vertexList = nullptr;
  QVRListPtrQVRDylFace* faceList = nullptr;
  QVRListPtrQVRDylEdge* edgeList = nullptr;
  if (mesh->GetVertices(vertexList) < 1 || !vertexList || mesh->GetFaces(faceList) < 1 || !faceList) return 0;
  for (QVRDylVertex* v : vertexList->Vector())
    if (v && !v->IsRemoved()) pm.vertexIndex[v] = static_cast<int>(pm.vertices.size()), pm.vertices.push_back(v);
  for (QVRDylFace* f : faceList->Vector())
    if (f && !f->IsRemoved()) pm.faceIndex[f] = static_cast<int>(pm.faces.size()), pm.faces.push_back(f);
  const int nv = static_cast<int>(pm.vertices.size());
  pm.fixed.assign(nv, 0);
  pm.neighbours.assign(nv, {});
  double longestSquare = 0.0;
  if (mesh->GetEdges(edgeList) > 0 && edgeList)
    for (const QVRDylEdge* e : edgeList->Vector()) {
      if (!e || e->IsRemoved()) continue;
      const auto a = pm.vertexIndex.find(e->GetStartVertex()), b = pm.vertexIndex.find(e->GetEndVertex());
      if (a == pm.vertexIndex.end() || b == pm.vertexIndex.end()) continue;
      pm.neighbours[a->second].push_back(b->second);
      pm.neighbours[b->second].push_back(a->second);
      longestSquare = std::max(longestSquare, e->GetStartVertex()->GetPoint().SquareDistanceTo(e->GetEndVertex()->GetPoint()));
      // Feature lines and borders stay.
      bool stays = e->IsOnBorder();
      if (!stays && m_featureAngle > 0.0 && e->GetNbFaces() == 2) {
        const QVRMathVector n1 = e->GetFirstFace()->AreaVector(), n2 = e->GetSecondFace()->AreaVector();
        const double norms = n1.Norm() * n2.Norm();
        // The clamp keeps rounding from giving acos a value outside -1..1, and a face without area
        // makes no feature line. Normals 45 degrees apart give 0.785 against 0.524 for an angle of
        // 30, so both ends stay.
        stays = norms > 0.0 && std::acos(std::clamp(n1 * n2 / norms, -1.0, 1.0)) > m_featureAngle * kPi / 180.0;
      }
      if (stays) pm.fixed[a->second] = pm.fixed[b->second] = 1;
    }
  // A face whose area vector is shorter than this (against the longest edge) has no area.
  const double leastArea = 1.0e-12 * longestSquare;
  std::vector<QVRMathPoint> samples;
  auto farthestOfFace = [&](const QVRDylFace* face) {
    samples.clear();
    QVRSurfaceDistance::SampleFace(face, m_spacing, samples);
    return m_distance.FarthestOf(samples);
  };
  for (const QVRDylFace* face : pm.faces) pm.faceFar.push_back(farthestOfFace(face));
  // Index of the face that strays farthest, the first one on a tie, or -1 without faces.
  auto there = [&pm]() {
    int best = -1;
    for (int f = 0; f < static_cast<int>(pm.faceFar.size()); ++f)
      if (best < 0 || pm.faceFar[f].distance > pm.faceFar[best].distance) best = f;
    return best;
  };
  // The surface to the mesh, the mesh read both as fans and with its quads split; the farther.
  struct Readings {
    std::unique_ptr<QVRSurfaceDistance> fans, splits;
    explicit Readings(QVRDylMesh* mesh) {
      const auto f = QVRSurfaceDistance::Fans(mesh), s = QVRSurfaceDistance::Fans(mesh, true);
      // Both are set or neither, so testing `fans` is enough before `splits` is used.
      if (f && s) fans = std::make_unique<QVRSurfaceDistance>(f.Get()), splits = std::make_unique<QVRSurfaceDistance>(s.Get());
    }
    QVRSurfaceDistance::Far FarthestOf(const std::vector<QVRMathPoint>& points) const {
      if (!fans) return {};
      const QVRSurfaceDistance::Far a = fans->FarthestOf(points), b = splits->FarthestOf(points);
      return a.distance < 0.0 || b.distance < 0.0 ? QVRSurfaceDistance::Far() : b.distance > a.distance ? b : a;
    }
  };
  QVRSurfaceDistance::Far back = Readings(mesh).FarthestOf(m_surfaceVertices);
  int farFace = there();
  if (farFace < 0 || back.distance < 0.0 || pm.faceFar[farFace].distance < 0.0) return 0;
  m_before = m_after = std::max(back.distance, pm.faceFar[farFace].distance);
  // The starting points, for the case where the kept rounds bring no gain overall.
  Moves original;
  for (QVRDylVertex* v : pm.vertices) original.push_back({v, v->GetPoint()});

  // Nearest point on the surface, or the point itself when none is found.
  auto onSurface = [&](const QVRMathPoint& p) {
    const QVRSurfaceDistance::Far near = m_distance.FarthestOf({p});
    return near.distance >= 0.0 ? near.foot : p;
  };
  // Applies `moves` and keeps them when the round is taken (see the class); `missed` says which
  // side is the farthest.
  auto tryMoves = [&](const Moves& moves, bool missed) {
    std::vector<int> moved;
    for (const auto& m : moves) moved.push_back(pm.vertexIndex.at(m.first));
    const std::vector<int> changed = pm.FacesAround(moved);
    std::vector<int> turnedBefore;
    for (int f : changed) turnedBefore.push_back(TurnedCorners(pm.faces[f], leastArea));
    Moves was;
    // The old points are put back in the same order, so a vertex may occur only once in a set; the
    // rings are built without repeats for this.
    for (const auto& m : moves) was.push_back({m.first, m.first->GetPoint()}), m.first->SetPoint(m.second);
    auto refuse = [&]() {
      for (const auto& m : was) m.first->SetPoint(m.second);
      return false;
    };
    // Compared face by face: a face that already had one turned corner may keep one, but not get a
    // second.
    for (std::size_t k = 0; k < changed.size(); ++k)
      if (TurnedCorners(pm.faces[changed[k]], leastArea) > turnedBefore[k]) return refuse();
    const double largest = m_after;
    std::vector<QVRSurfaceDistance::Far> changedFar;
    double changedLargest = 0.0;
    for (int f : changed) {
      changedFar.push_back(farthestOfFace(pm.faces[f]));
      // Unchanged faces are within `largest` already, so checking the changed ones is enough to
      // keep this side from growing.
      if (changedFar.back().distance < 0.0 || changedFar.back().distance > largest) return refuse();
      changedLargest = std::max(changedLargest, changedFar.back().distance);
    }
    // The strayed face is among the changed ones, since the moved vertex is one of its corners.
    // From a distance of 1.0, 0.96 passes and 0.98 is refused.
    if (!missed && !(changedLargest < kNearer * pm.faceFar[farFace].distance)) return refuse();
    // Built after the points have moved, since it has to read the mesh in its tried shape.
    const Readings onMesh(mesh);
    // Tests the one missed point before all surface vertices are measured. A failed measurement
    // (-1) passes here and is refused by the next test.
    if (missed && !(onMesh.FarthestOf({back.at}).distance < kNearer * back.distance)) return refuse();
    const QVRSurfaceDistance::Far newBack = onMesh.FarthestOf(m_surfaceVertices);
    if (newBack.distance < 0.0 || newBack.distance > largest) return refuse();
    const QVRMeshValidity report(mesh);
    if (!report.IsValid() || !report.SameTopologyAs(start)) return refuse();
    // Nothing cached changes before this point, so a refusal only has to restore points. The order
    // matters: `farFace` is chosen from the new `faceFar`, and `m_after` needs both.
    for (std::size_t k = 0; k < changed.size(); ++k) pm.faceFar[changed[k]] = changedFar[k];
    back = newBack;
    farFace = there();
    m_after = std::max(back.distance, pm.faceFar[farFace].distance);
    return true;
  };

  int kept = 0;
  for (int round = 0; round < m_maxRounds && m_after > m_goal; ++round) {
    const QVRSurfaceDistance::Far& far = pm.faceFar[farFace];
    // On a tie the missed surface vertex goes first.
    const bool missed = back.distance >= far.distance;
    // Missed: the surface vertex to reach; strayed: the face sample to bring onto its foot.
    const QVRMathPoint target = missed ? back.at : far.foot;
    const QVRMathPoint from = missed ? back.foot : far.at;
    std::vector<std::pair<double, int>> nearest;
    if (missed) {
      // Any free vertex may reach for a missed point, while a strayed face is mended by its own
      // corners only.
      for (int v = 0; v < nv; ++v)
        if (!pm.fixed[v]) nearest.push_back({pm.vertices[v]->GetPoint().SquareDistanceTo(target), v});
    } else {
      const QVRDylFace* face = pm.faces[farFace];
      for (int k = 1; k <= face->GetNbEdges(); ++k) {
        const int v = pm.vertexIndex.at(face->GetVertex(k));
        if (!pm.fixed[v]) nearest.push_back({pm.vertices[v]->GetPoint().SquareDistanceTo(from), v});
      }
    }
    const std::size_t tries = std::min<std::size_t>(kCandidates, nearest.size());
    // Equal distances are ordered by vertex index, so the choice is repeatable. With no free
    // vertex `tries` is 0 and the rounds end.
    std::partial_sort(nearest.begin(), nearest.begin() + tries, nearest.end());
    bool moved = false;
    for (std::size_t t = 0; t < tries && !moved; ++t) {
      const int v = nearest[t].second;
      QVRDylVertex* vertex = pm.vertices[v];
      std::vector<int> ring, outer;
      for (int u : pm.neighbours[v])
        if (!pm.fixed[u] && std::find(ring.begin(), ring.end(), u) == ring.end()) ring.push_back(u);
      // The second ring is reached through free vertices of the first only.
      for (int r : ring)
        for (int u : pm.neighbours[r])
          if (u != v && !pm.fixed[u] && std::find(ring.begin(), ring.end(), u) == ring.end() &&
              std::find(outer.begin(), outer.end(), u) == outer.end())
            outer.push_back(u);
      for (const double share : kShares) {
        if (moved) break;
        // A missed point draws the vertex to itself; a strayed sample shifts the vertex by the
        // sample's own offset to its foot. With a way of 2, the share 0.35 moves it by 0.7.
        const QVRMathVector way = missed ? (target - vertex->GetPoint()) * share : (target - from) * share;
        const QVRMathPoint to = vertex->GetPoint() + way;
        std::vector<Moves> sets;
        // The rings following part of the way, onto the surface.
        for (const auto& shares : kRingShares) {
          Moves set{{vertex, to}};
          // For a way of length 3, the second pair of shares moves the first ring by 2.01 and the
          // second by 0.99 before both are put onto the surface.
          for (int u : ring) set.push_back({pm.vertices[u], onSurface(pm.vertices[u]->GetPoint() + way * shares[0])});
          if (shares[1] > 0.0)
            for (int u : outer) set.push_back({pm.vertices[u], onSurface(pm.vertices[u]->GetPoint() + way * shares[1])});
          sets.push_back(std::move(set));
        }
        // The first ring relaxed towards the middle of its neighbours, the vertex at its new place.
        {
          const QVRMathPoint at = vertex->GetPoint();
          Moves ringWas;
          for (int u : ring) ringWas.push_back({pm.vertices[u], pm.vertices[u]->GetPoint()});
          // The relaxation works on the mesh itself; the points are put back below, because
          // tryMoves records the current points as the ones to restore.
          vertex->SetPoint(to);
          for (int r = 0; r < kRelaxRounds; ++r) {
            // New places are collected before any is set, so the result does not depend on the
            // order of the ring.
            std::vector<QVRMathPoint> next;
            for (int u : ring) {
              QVRMathVector mean(0.0, 0.0, 0.0);
              for (int w : pm.neighbours[u]) mean += pm.vertices[w]->GetPoint() - pm.vertices[u]->GetPoint();
              const double count = static_cast<double>(pm.neighbours[u].size());
              next.push_back(count > 0.0 ? onSurface(pm.vertices[u]->GetPoint() + mean * (1.0 / count))
                                         : pm.vertices[u]->GetPoint());
            }
            for (std::size_t k = 0; k < ring.size(); ++k) pm.vertices[ring[k]]->SetPoint(next[k]);
          }
          Moves set{{vertex, to}};
          for (int u : ring) set.push_back({pm.vertices[u], pm.vertices[u]->GetPoint()});
          for (const auto& m : ringWas) m.first->SetPoint(m.second);
          vertex->SetPoint(at);
          sets.push_back(std::move(set));
        }
        sets.push_back(Moves{{vertex, to}});
        // The first set that passes is taken, not the best of them.
        for (const Moves& set : sets)
          if ((moved = tryMoves(set, missed))) break;
      }
    }
    // A further round would start from the same mesh and fail in the same way.
    if (!moved) break;
    ++kept;
  }
  // A kept round may leave the distance equal, for instance when another point is just as far, so
  // the total gain is checked here.
  if (kept > 0 && !(m_after < m_before)) {
    for (const auto& m : original) m.first->SetPoint(m.second);
    m_after = m_before;
    kept = 0;
  }
  return kept;
}

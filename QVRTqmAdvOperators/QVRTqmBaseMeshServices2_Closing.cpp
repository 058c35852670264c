// Closing of base meshes: ladders of quads across holes, offset along the normals, and a closed
// shell made of the offset mesh, a reversed copy and strips between their borders.

#include "QVRTqmBaseMeshServices2.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshVerification.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPointGrid.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRDylNormalFace.h"
#include "QVRJoxBasicJoinMeshesOperator.h"
#include "QVRMathConstants.h"
#include "QVRMathPointSetTree.h"
#include "QVRTolerance.h"

#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

using namespace QVRTqmVerificationTexts;

constexpr int kSharpEdgeValue = 100;
constexpr double kSharpVertexValue = 1.0;
constexpr double kShellConfusion = 0.001;


bool HasEnds(const QVRDylEdge* edge) { return edge && edge->GetStartVertex() && edge->GetEndVertex(); }

QVRMathPoint Midpoint(const QVRDylEdge* edge) {
  return (edge->GetStartVertex()->GetPoint() + edge->GetEndVertex()->GetPoint()) * 0.5;
}

void MarkSharp(QVRDylEdge* edge) {
  edge->SetValue(kSharpEdgeValue);
  edge->GetStartVertex()->SetValue(kSharpVertexValue);
  edge->GetEndVertex()->SetValue(kSharpVertexValue);
}

// Common frame of the three drivers around a strategy that returns its own failure (0 when it
// ran to its end; the mesh's state is told by the final verification).
template <class Strategy>
QVRDylDiag RunDriver(const char* name, QVRDylMesh* mesh, const char* finalText, Strategy&& strategy) {
  if (!mesh) {
    QVRTqmReportBadInput(name, "no mesh");
    return QVRDylDiag_MissingArgument;
  }
  QVRListPtrQVRDylEdge seeds;
  QVRDylDiag diag = QVRDylDiag_OK;
  if (!QVRTqmFindHolesToClose(mesh, seeds, diag)) return diag;
  const QVRDylDiag failure = strategy();
  QVRTqmPrintHolesLeft(mesh);
  const QVRDylDiag result = QVRTqmVerifyBaseMesh(mesh, finalText).Result();
  return failure != QVRDylDiag_OK ? failure : result;
}

// ---- Ladders --------------------------------------------------------------------------------

// Ends of an edge in the orientation of its one face (its own direction without face), so that
// border chains follow the holes whatever the edges' own directions.
QVRDylVertex* Start(const QVRDylEdge* e) { return e->GetStartVertex(e->GetFirstFace()); }
QVRDylVertex* End(const QVRDylEdge* e) { return e->GetEndVertex(e->GetFirstFace()); }

// Pool of the open edges, taken out in chains: each next edge ends where the chain's last edge
// starts, the first such edge of the pool in list order.
class OpenEdgePool {
public:
  explicit OpenEdgePool(const QVRListPtrQVRDylEdge& edges) {
    for (QVRDylEdge* e : edges.Vector())
      if (e && !e->IsRemoved() && (!e->GetFirstFace() || !e->GetSecondFace()) && Start(e) && End(e)) {
        m_endingAt[End(e)].push_back(static_cast<int>(m_edges.size()));
        m_edges.push_back(e);
      }
    m_taken.assign(m_edges.size(), 0);
  }

  /// The next chain into `chain`; false when the pool is empty. `ambiguous` tells that some step
  /// had a second candidate.
  bool NextChain(std::vector<QVRDylEdge*>& chain, bool& ambiguous) {
    chain.clear();
    ambiguous = false;
    while (m_first < m_edges.size() && m_taken[m_first]) ++m_first;
    if (m_first == m_edges.size()) return false;
    m_taken[m_first] = 1;
    chain.push_back(m_edges[m_first]);
    for (;;) {
      auto it = m_endingAt.find(Start(chain.back()));
      if (it == m_endingAt.end()) return true;
      int found = -1;
      for (int k : it->second) {
        if (m_taken[k]) continue;
        if (found < 0) {
          found = k;
        } else {
          ambiguous = true;
          break;
        }
      }
      if (found < 0) return true;
      m_taken[found] = 1;
      chain.push_back(m_edges[found]);
    }
  }

private:
  std::vector<QVRDylEdge*> m_edges;
  std::vector<char> m_taken;
  size_t m_first = 0;
  std::unordered_map<const QVRDylVertex*, std::vector<int>> m_endingAt;
};

// Position k of the chain taken cyclically in 1..n.
QVRDylEdge* At(const std::vector<QVRDylEdge*>& chain, int k) {
  const int n = static_cast<int>(chain.size());
  return chain[static_cast<size_t>(((k - 1) % n + n) % n)];
}

// The rung where the ladder starts: the edge whose neighbours' far ends lie nearest.
int BridgeIndex(const std::vector<QVRDylEdge*>& chain) {
  const int n = static_cast<int>(chain.size());
  if (n <= 4) return 1;
  int best = 1;
  double bestDistance = 0.0;
  for (int k = 1; k <= n; ++k) {
    const double d = End(At(chain, k - 1))->GetPoint().SquareDistanceTo(Start(At(chain, k + 1))->GetPoint());
    if (k == 1 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

// Closes a closed chain by faces from the bridge outwards:
//
//      K[l] ------ K[l-1] ...
//       |   face    |
//      b=K[k] ---- new edge (next bridge)
//       |           |
//      K[r] ------ K[r+1] ...
QVRDylDiag CloseChain(QVRDylMesh* mesh, const std::vector<QVRDylEdge*>& chain) {
  const int n = static_cast<int>(chain.size());
  const int k = BridgeIndex(chain);
  QVRDylEdge* bridge = At(chain, k);
  if (!bridge) return QVRDylDiag_NullEdge;
  bridge->SetValue(0);
  int l = k, r = k;
  for (int m = n - 1; m >= 2; m -= 2) {
    --l;
    ++r;
    QVRDylEdge* left = At(chain, l);
    QVRDylEdge* right = At(chain, r);
    if (!left || !right) break;
    QVRListPtrQVRDylEdge sides;
    sides.Append(left);
    sides.Append(bridge);
    sides.Append(right);
    left->SetValue(0);
    right->SetValue(0);
    if (m == 3) {
      QVRDylEdge* last = At(chain, r + 1);
      last->SetValue(0);
      sides.Append(last);
    } else if (m > 3 && Start(right) != End(left)) {
      bridge = mesh->CreateEdge(Start(right), End(left));
      if (!bridge) break;
      bridge->SetValue(0);
      sides.Append(bridge);
    }
    mesh->CreateFace(sides);
  }
  return QVRDylDiag_OK;
}

// Midpoints of the edges of every hole.
std::vector<QVRMathPoint> HoleMidpoints(const QVRListPtrQVRDylEdge& seeds) {
  std::vector<QVRMathPoint> points;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex vertices;
    if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, edges, vertices) != QVRDylDiag_OK) continue;
    for (QVRDylEdge* e : edges.Vector())
      if (HasEnds(e)) points.push_back(Midpoint(e));
  }
  return points;
}

// The edges whose midpoint lies strictly closer than c to one of the points become sharp.
QVRDylDiag MarkEdgesNear(QVRDylMesh* mesh, const std::vector<QVRMathPoint>& points, double c) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  QVRTqmPointGrid grid(c);
  for (size_t k = 0; k < points.size(); ++k) grid.Insert(points[k], static_cast<int>(k));
  std::vector<int> candidates;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!HasEnds(e)) continue;
    const QVRMathPoint mid = Midpoint(e);
    candidates.clear();
    grid.Candidates(mid, c, candidates);
    for (int k : candidates)
      if (points[static_cast<size_t>(k)].SquareDistanceTo(mid) < c * c) {
        MarkSharp(e);
        break;
      }
  }
  return QVRDylDiag_OK;
}

// ---- Shell ----------------------------------------------------------------------------------

// The border loops of ComputeBordersOfBaseMesh, freed with the object.
struct Borders {
  int count = 0;
  int* sizes = nullptr;
  QVRMathPoint** midpoints = nullptr;
  QVRListPtrQVRDylVertex* vertexLists = nullptr;
  QVRListPtrQVRDylEdge* edgeLists = nullptr;

  Borders() = default;
  Borders(const Borders&) = delete;
  Borders& operator=(const Borders&) = delete;
  ~Borders() {
    for (int k = 0; k < count; ++k) delete[] midpoints[k];
    delete[] sizes;
    delete[] midpoints;
    delete[] vertexLists;
    delete[] edgeLists;
  }
};

// The source border nearest to `p` among those not joined yet (the first of equal ones), -1 when
// none is left.
int NearestSourceBorder(const std::vector<QVRMathPointSetTree>& sources, const std::vector<char>& joined,
                        const QVRMathPoint& p) {
  int best = -1;
  double bestDistance = 0.0;
  for (size_t j = 0; j < sources.size(); ++j) {
    double d = 0.0;
    if (joined[j] || sources[j].Nearest(p, d) < 0) continue;
    if (best < 0 || d < bestDistance) {
      best = static_cast<int>(j);
      bestDistance = d;
    }
  }
  return best;
}

// For each edge of the source border, the border edge of the mesh with the nearest midpoint when it
// lies within c.
QVRListPtrQVRDylEdge MatchBorderEdges(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& source, double c) {
  QVRListPtrQVRDylEdge border, matched;
  QVRTqmBaseMeshServices::compute_all_border_edges(mesh, border);
  QVRTqmPointGrid grid(c);
  for (int k = 1; k <= border.Size(); ++k)
    if (HasEnds(border[k])) grid.Insert(Midpoint(border[k]), k);
  std::vector<int> candidates;
  for (QVRDylEdge* e : source.Vector()) {
    if (!HasEnds(e)) continue;
    const QVRMathPoint mid = Midpoint(e);
    candidates.clear();
    grid.Candidates(mid, c, candidates);
    int best = 0;
    double bestDistance = 0.0;
    for (int k : candidates) {
      const double d = Midpoint(border[k]).SquareDistanceTo(mid);
      if (d <= c * c && (best == 0 || d < bestDistance || (d == bestDistance && k > best))) {
        best = k;
        bestDistance = d;
      }
    }
    if (best) matched.Append(border[best]);
  }
  return matched;
}

// Joins each moved border to the source border nearest to it; the first join copies the source
// mesh in. Returns the number of joins; `refused` tells that one was refused.
int JoinBorders(QVRDylMesh* mesh, QVRDylMesh* copy, const Borders& source, const Borders& moved, double c,
                bool& refused) {
  int joins = 0;
  refused = false;
  if (moved.count != source.count) return 0;
  std::vector<QVRMathPointSetTree> sourceTrees(static_cast<size_t>(source.count));
  for (int j = 0; j < source.count; ++j)
    sourceTrees[static_cast<size_t>(j)].Build(
        std::vector<QVRMathPoint>(source.midpoints[j], source.midpoints[j] + source.sizes[j]));
  std::vector<char> joined(static_cast<size_t>(source.count), 0);
  for (int i = 0; i < moved.count; ++i) {
    if (moved.sizes[i] == 0) continue;
    // Each source border is joined once: two moved borders never share one.
    const int j = NearestSourceBorder(sourceTrees, joined, moved.midpoints[i][0]);
    if (j < 0) continue;
    // Until the copy is joined in, its own border; afterwards the mesh's edges on it.
    const QVRListPtrQVRDylEdge facing = joins == 0 ? source.edgeLists[j] : MatchBorderEdges(mesh, source.edgeLists[j], c);
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << "  oBorderOfEdges2[iBorder_b-1] = " << moved.edgeLists[i].Size() << "    SrcBorderOfEdges1 = " << facing.Size()
           << "\n";
    QVRJoxBasicJoinMeshesOperator join;
    if (joins == 0)
      join.SetBoundaries(mesh, moved.edgeLists[i], copy, facing);
    else
      join.SetBoundaries(mesh, moved.edgeLists[i], facing);
    if (QVRTqmGuardedCall(QVRDylDiag_OperationFailed, [&] { return join.Run(); }) == QVRDylDiag_OK) {
      ++joins;
      joined[static_cast<size_t>(j)] = 1;
    } else {
      refused = true;
    }
  }
  return joins;
}

// Every edge of the mesh whose midpoint is the nearest one to a point of the borders (no distance
// limit) becomes sharp.
QVRDylDiag MarkSeams(QVRDylMesh* mesh, const Borders& source, const Borders& offset, int sharpMode) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  if (sharpMode == 0) return QVRDylDiag_OK;
  // Built from the last edge backwards, so that equal distances go to the later edge.
  std::vector<QVRDylEdge*> candidates;
  std::vector<QVRMathPoint> points;
  for (int k = edges->Size(); k >= 1; --k)
    if (HasEnds((*edges)[k])) {
      candidates.push_back((*edges)[k]);
      points.push_back(Midpoint((*edges)[k]));
    }
  const QVRMathPointSetTree tree(std::move(points));
  auto markNearest = [&](const Borders& borders) {
    for (int b = 0; b < borders.count; ++b)
      for (int k = 0; k < borders.sizes[b]; ++k) {
        double d = 0.0;
        const int nearest = tree.Nearest(borders.midpoints[b][k], d);
        if (nearest >= 0) MarkSharp(candidates[static_cast<size_t>(nearest)]);
      }
  };
  markNearest(source);
  if (sharpMode == 1) markNearest(offset);
  return QVRDylDiag_OK;
}

// Puts the vertices of the mesh back where those of its copy are (same creation order).
void RestorePositions(QVRDylMesh* mesh, QVRDylMesh* copy) {
  QVRListPtrQVRDylVertex *moved = nullptr, *kept = nullptr;
  mesh->GetVertices(moved);
  copy->GetVertices(kept);
  if (!moved || !kept || moved->Size() != kept->Size()) return;
  for (int k = 1; k <= moved->Size(); ++k) (*moved)[k]->SetPoint((*kept)[k]->GetPoint());
}

bool OffsetFailed(QVRDylDiag diag) {
  return diag == QVRDylDiag_MissingArgument || diag == QVRDylDiag_OperationFailed || diag == QVRDylDiag_NoMemory;
}

// Failures of the shell itself, as opposed to the diagnostic of the mesh it made.
bool ShellFailed(QVRDylDiag diag) { return OffsetFailed(diag) || diag == QVRDylDiag_MissingList; }

}  // namespace

QVRDylDiag QVRTqmBaseMeshServices2::Call_Fill_Utility_1(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode) {
  return RunDriver("Call_Fill_Utility_1", mesh, kAfterUtility1, [&]() {
    NewDetectHolesAndFill_2(tolerance, mesh, mode);
    QVRTqmVerifyAndRepairBaseMesh(mesh, kAfterFill);
    if (!mesh->IsClosed()) {
      if (QVRPWXOutput* out = QVRTqmServicesOut())
        *out << " --- On n'a pas reussi a tout fermee alors on essaye QVRTqmBaseMeshServices2::BasicClosedBaseMesh --- "
             << "\n";
      BasicClosedBaseMesh(tolerance, mesh, 1);
    }
    return QVRDylDiag_OK;
  });
}

QVRDylDiag QVRTqmBaseMeshServices2::Call_Fill_Utility_2(QVRTolerance* tolerance, QVRDylMesh* mesh, double offset,
                                                        int sharpMode) {
  if (mesh && !std::isfinite(offset)) {
    QVRTqmReportBadInput("Call_Fill_Utility_2", "offset is not a finite number");
    return QVRDylDiag_MissingArgument;
  }
  return RunDriver("Call_Fill_Utility_2", mesh, kAfterUtility2, [&]() {
    QVRDylDiag shell = QVRDylDiag_OK;
    if (!mesh->IsClosed()) {
      shell = AdvancedClosedBaseMesh(tolerance, mesh, offset, sharpMode);
      QVRTqmVerifyAndRepairBaseMesh(mesh, kAfterShell);
    }
    return ShellFailed(shell) ? shell : QVRDylDiag_OK;
  });
}

QVRDylDiag QVRTqmBaseMeshServices2::Call_Fill_Utility_3(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp) {
  return RunDriver("Call_Fill_Utility_3", mesh, kAfterLadder, [&]() {
    if (!mesh->IsClosed()) {
      BasicClosedBaseMesh(tolerance, mesh, sharp);
      QVRTqmVerifyAndRepairBaseMesh(mesh, kAfterLadder);
    }
    return QVRDylDiag_OK;
  });
}

QVRDylDiag QVRTqmBaseMeshServices2::BasicClosedBaseMesh(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp) {
  if (!mesh) {
    QVRTqmReportBadInput("BasicClosedBaseMesh", "no mesh");
    return QVRDylDiag_MissingArgument;
  }
  const double c = tolerance ? tolerance->GetLength() : QVRPolyDistanceEpsilon;
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  const QVRDylDiag seedResult = QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest);
  if (seedResult != QVRDylDiag_OK || seeds.IsEmpty()) return seedResult;
  const std::vector<QVRMathPoint> formerBorder = HoleMidpoints(seeds);
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;

  OpenEdgePool pool(*edges);
  std::vector<QVRDylEdge*> chain;
  bool ambiguous = false;
  // A chain through a vertex where two borders meet cannot be told apart from its neighbour:
  // that chain and the later ones stay open.
  while (pool.NextChain(chain, ambiguous) && !ambiguous) {
    const int n = static_cast<int>(chain.size());
    // Only a chain that comes back to its start bounds a hole.
    if (n > 2 && Start(chain.back()) == End(chain.front())) {
      const QVRDylDiag diag = CloseChain(mesh, chain);
      if (diag != QVRDylDiag_OK) return diag;
    }
  }

  QVRTqmVerifyAndRepairBaseMesh(mesh, kAfterLadder);
  const QVRTqmBaseMeshVerification v = QVRTqmVerifyBaseMesh(mesh, kAfterLadder);
  if (!sharp) return v.Result();
  const QVRDylDiag marked = MarkEdgesNear(mesh, formerBorder, c);
  if (marked != QVRDylDiag_OK) return marked;
  return QVRTqmVerifyBaseMesh(mesh, kAfterSharp).Result();
}

QVRDylDiag QVRTqmBaseMeshServices2::BasicOffset(QVRDylMesh* mesh, double offset) {
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (mesh) {
    mesh->GetFaces(faces);
    mesh->GetVertices(vertices);
  }
  if (!mesh || !faces || !vertices || !std::isfinite(offset)) {
    QVRTqmReportBadInput("BasicOffset", !mesh ? "no mesh" : !std::isfinite(offset) ? "offset is not a finite number"
                                                                                   : "no face or vertex list");
    return QVRDylDiag_MissingArgument;
  }
  try {
    std::vector<QVRMathVector> normals(static_cast<size_t>(faces->Size()));
    for (int k = 1; k <= faces->Size(); ++k) {
      if (!(*faces)[k]) continue;
      (*faces)[k]->SetCellRank(faces, k);
      normals[static_cast<size_t>(k - 1)] = NormalFace((*faces)[k]);
    }
    std::vector<QVRMathPoint> moved(static_cast<size_t>(vertices->Size()));
    for (int k = 1; k <= vertices->Size(); ++k) {
      QVRDylVertex* v = (*vertices)[k];
      if (!v) continue;
      QVRListPtrQVRDylFace* around = nullptr;
      v->GetIncidentFaces(around);
      QVRMathVector sum;
      if (around)
        for (QVRDylFace* f : around->Vector()) {
          const int rank = f ? f->GetCellRank(faces) : 0;
          if (rank == 0) return QVRDylDiag_OperationFailed;
          sum += normals[static_cast<size_t>(rank - 1)];
        }
      // A vertex without a direction (no face, or normals that cancel) stays.
      moved[static_cast<size_t>(k - 1)] = sum.Normalize() > 0.0 ? v->GetPoint() + sum * offset : v->GetPoint();
    }
    for (int k = 1; k <= vertices->Size(); ++k)
      if ((*vertices)[k]) (*vertices)[k]->SetPoint(moved[static_cast<size_t>(k - 1)]);
  } catch (const std::bad_alloc&) {
    return QVRDylDiag_NoMemory;
  }
  return QVRTqmVerifyBaseMesh(mesh, kAfterOffset).Result();
}

QVRDylDiag QVRTqmBaseMeshServices2::AdvancedClosedBaseMesh(QVRTolerance* tolerance, QVRDylMesh*& mesh, double offset,
                                                           int sharpMode) {
  if (!mesh) {
    QVRTqmReportBadInput("AdvancedClosedBaseMesh", "no mesh");
    return QVRDylDiag_MissingArgument;
  }
  const double c = tolerance ? tolerance->GetLength() : kShellConfusion;
  QVRTqmRefHolder<QVRDylMesh> copy = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(mesh, 0));
  if (!copy) return QVRDylDiag_OperationFailed;
  Borders source, moved;
  const QVRDylDiag sourceResult = ComputeBordersOfBaseMesh(copy.Get(), source.count, source.sizes, source.midpoints,
                                                           source.vertexLists, source.edgeLists);
  if (sourceResult != QVRDylDiag_OK) return sourceResult;
  const QVRDylDiag offsetResult = BasicOffset(mesh, offset);
  if (OffsetFailed(offsetResult)) return offsetResult;
  ComputeBordersOfBaseMesh(mesh, moved.count, moved.sizes, moved.midpoints, moved.vertexLists, moved.edgeLists);

  bool refused = false;
  const int joins = JoinBorders(mesh, copy.Get(), source, moved, c, refused);
  if (joins == 0) {
    // Nothing joined: the offset alone is no closing; the mesh goes back where it was.
    RestorePositions(mesh, copy.Get());
    if (source.count > 0) return QVRDylDiag_OperationFailed;
  }
  const QVRDylDiag result = QVRTqmVerifyBaseMesh(mesh, kAfterOffset).Result();
  const QVRDylDiag marked = MarkSeams(mesh, source, moved, sharpMode);
  if (marked != QVRDylDiag_OK) return marked;
  return refused ? QVRDylDiag_OperationFailed : result;
}

#include "QVRTqmQuadCoverMeshUtil.h"

#include "QVRDisjointSets.h"
#include "QVRTqmMeshGeodesicOperator.h"
#include "QVRTqmQuadCoverPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

struct QVRTqmQuadCoverMeshUtil::Component {
  std::vector<int> vertices;        // increasing
  QVRTqmListOfEdge edges;           // the mesh edges of the component (borrowed records)
  std::vector<int> branchPoints;    // in the order given
  std::vector<int> holes;           // 0-based hole indices
  int genus = 0;
};

namespace {
std::int64_t PairKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::int64_t>(a) << 32) | static_cast<std::uint32_t>(b);
}
std::int64_t OrderedKey(int a, int b) { return (static_cast<std::int64_t>(a) << 32) | static_cast<std::uint32_t>(b); }

// Step timer: prints a step's text and the seconds it took, always.
class StepClock {
public:
  void Lap(const char* text) {
    const auto now = std::chrono::steady_clock::now();
    QVRTqmQuadCoverAlwaysOut() << text << std::chrono::duration<double>(now - m_last).count() << "\n";
    m_last = now;
  }

private:
  std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// Shortest paths from one source through the geodesic operator. A failed run means the target
// cannot be reached: it is reported as such and the operator is made afresh, so that a failure
// never leaks into the answers for later targets.
class PathSource {
public:
  PathSource(QVRGeoFactory* factory, QVRIPolyMesh* mesh, bool verbose)
      : m_factory(factory), m_mesh(mesh), m_verbose(verbose) {}
  void SetSource(int source) {
    m_source = source;
    if (m_operator) m_operator->SetStartExtremity(source);
  }
  bool Run(int target) {
    if (m_source < 1 || target < 1) return false;
    if (!m_operator) {
      m_operator = std::make_unique<QVRTqmMeshGeodesicOperator>(m_factory, m_mesh, nullptr);
      m_operator->SetStartExtremity(m_source);
    }
    m_operator->SetEndExtremity(target);
    if (m_operator->Run() == QVRDylDiag_OK) return true;
    if (m_verbose) QVRTqmQuadCoverAlwaysOut() << " Attention Error ++++++++++++++++++++++ " << "\n";
    m_operator.reset();
    return false;
  }
  double Length() const { return m_operator ? m_operator->GetShortestPathLength() : QVRMathInfinite; }
  const QVRRawCollint& Path() { return m_operator->GetShortestPath(nullptr); }

private:
  QVRGeoFactory* m_factory;
  QVRIPolyMesh* m_mesh;
  bool m_verbose;
  int m_source = -1;
  std::unique_ptr<QVRTqmMeshGeodesicOperator> m_operator;
};

struct Crossing {
  int s1 = 0, a = 0, b = 0, s2 = 0;
};

// Working state of the cut graph of one component.
struct CutState {
  QVRGeoFactory* factory;
  QVRIPolyMesh* mesh;
  bool verbose;
  std::vector<int>& nearestTerminal;
  std::vector<double>& nearestDistance;
  const std::vector<int>& graphVertices;  // in the edge-length graph's order

  void MergeDistances(int terminal) {
    if (terminal < 1) return;
    PathSource paths(factory, mesh, verbose);
    paths.SetSource(terminal);
    for (int v : graphVertices) {
      if (!paths.Run(v)) continue;  // unreachable: infinitely far
      const double d = paths.Length();
      if (d < nearestDistance[v - 1]) {
        nearestDistance[v - 1] = d;
        nearestTerminal[v - 1] = terminal;
      }
    }
  }
  // The vertex farthest from every terminal so far (lowest number among equals).
  int FarthestVertex() const {
    int best = 0;
    double far = -1.0;
    for (int v : graphVertices)
      if (nearestDistance[v - 1] > far) {
        far = nearestDistance[v - 1];
        best = v;
      }
    return best;
  }
};

// Adds the consecutive pairs of the shortest path between two vertices to a graph.
void AddShortestPath(PathSource& paths, int from, int to, QVRTqmQuadCoverGraph& graph) {
  paths.SetSource(from);
  if (!paths.Run(to)) return;
  const QVRRawCollint& path = paths.Path();
  for (int i = 1; i < path.Size(); ++i) graph.AddEdge(QVRTqmQuadCoverEdge(path[i], path[i + 1], 0.0));
}

void AppendCopies(const QVRTqmListOfEdge& from, QVRTqmListOfEdge& to) {
  for (const QVRTqmQuadCoverEdge* e : from) to.Append(new QVRTqmQuadCoverEdge(*e));
}
}  // namespace

void QVRTqmQuadCoverMeshUtil::ComputeCutGraph(int nbVertices, int nbTriangles, const QVRTqmListOfEdge& meshEdges,
                                              const QVRRawCollint& branchPoints, QVRTqmListOfEdge& cutGraph,
                                              QVRTqmListOfEdge& treeEdges, QVRTqmListOfEdge& cutPrimal,
                                              std::vector<QVRMathPoint>& terminalPoints,
                                              QVRTqmListOfVertex& holeRepresentatives) {
  if (!m_mesh || !m_neighbourhood || nbVertices != m_neighbourhood->GetNbVertices() ||
      nbTriangles != m_neighbourhood->GetNbTriangles())
    return;
  m_nbTriangles = nbTriangles;
  QVRTqmFreeEdges(cutGraph);
  // Holes, as closed vertex loops.
  m_holes.clear();
  {
    QVRPolyGetHolesOper holes(m_mesh);
    if (holes.Run() < 0) {
      QVRTqmQuadCoverAlwaysOut() << ".....PolyHolesOper.Run() Failed......" << "\n";
    } else {
      for (int h = 1; h <= holes.GetNbHoles(); ++h) m_holes.push_back(holes.GetHole(h));
    }
  }
  // Connected components over the mesh edges (labelled by their lowest vertex).
  QVRDisjointSets sets(nbVertices);
  for (const QVRTqmQuadCoverEdge* e : meshEdges)
    if (e && e->_Min >= 1 && e->_Max <= nbVertices) sets.Join(e->_Min - 1, e->_Max - 1);
  std::vector<int> componentOf(nbVertices, -1);
  std::vector<Component> components;
  for (int v = 1; v <= nbVertices; ++v) {
    const int root = sets.Find(v - 1);
    if (componentOf[root] < 0) {
      componentOf[root] = static_cast<int>(components.size());
      components.emplace_back();
    }
    componentOf[v - 1] = componentOf[root];
    components[componentOf[v - 1]].vertices.push_back(v);
  }
  std::vector<int> triangleCount(components.size(), 0);
  for (int t = 1; t <= nbTriangles; ++t) {
    int c[3];
    if (m_neighbourhood->GetCorners(t, c)) ++triangleCount[componentOf[c[0] - 1]];
  }
  for (QVRTqmQuadCoverEdge* e : meshEdges)
    if (e && e->_Min >= 1 && e->_Max <= nbVertices) components[componentOf[e->_Min - 1]].edges.Append(e);
  for (int p : branchPoints.Vector())
    if (p >= 1 && p <= nbVertices) components[componentOf[p - 1]].branchPoints.push_back(p);
  for (std::size_t h = 0; h < m_holes.size(); ++h)
    if (m_holes[h].Size() > 0 && m_holes[h][1] >= 1 && m_holes[h][1] <= nbVertices)
      components[componentOf[m_holes[h][1] - 1]].holes.push_back(static_cast<int>(h));
  for (std::size_t k = 0; k < components.size(); ++k) {
    Component& c = components[k];
    const int chi = static_cast<int>(c.vertices.size()) - c.edges.Size() + triangleCount[k];
    c.genus = std::max(0, (2 - static_cast<int>(c.holes.size()) - chi) / 2);
  }
  QVRRawCollint terminals;
  for (const Component& c : components) {
    if (c.edges.IsEmpty()) continue;
    QVRRawCollint componentTerminals;
    ComputeComponentCutGraph(c, cutGraph, treeEdges, cutPrimal, componentTerminals, holeRepresentatives);
    terminals.Append(componentTerminals);
  }
  KeepCutFromSeparating(meshEdges, cutGraph);
  terminalPoints.clear();
  for (int v : terminals.Vector()) {
    QVRMathPoint p;
    if (v >= 1) m_mesh->GetVertexPosition(v, p);
    terminalPoints.push_back(p);
  }
}

// Shortest paths may run along a border or come back to it: a chord across a triangle with two
// border sides, or a detour that closes a pocket of triangles against the border, would cut those
// triangles off the rest once the mesh is opened. Cut edges that part two pieces are given back,
// so that every component stays one piece; the paths that reach the border keep their part that
// leads there. Border sides are left out of the cut: opening the mesh does nothing along them.
// At last every piece of the cut has a vertex that opens.
void QVRTqmQuadCoverMeshUtil::KeepCutFromSeparating(const QVRTqmListOfEdge& meshEdges, QVRTqmListOfEdge& cutGraph) const {
  std::unordered_set<std::int64_t> cut;
  for (const QVRTqmQuadCoverEdge* e : cutGraph) cut.insert(PairKey(e->_Min, e->_Max));
  QVRDisjointSets pieces(m_nbTriangles);
  for (const QVRTqmQuadCoverEdge* e : meshEdges) {
    if (!e || cut.count(PairKey(e->_Min, e->_Max))) continue;
    const std::vector<int> tris = m_neighbourhood->GetEdgeTriangles(e->_Min, e->_Max);
    if (tris.size() == 2) pieces.Join(tris[0] - 1, tris[1] - 1);
  }
  QVRTqmListOfEdge kept;
  for (QVRTqmQuadCoverEdge* e : cutGraph) {
    const std::vector<int> tris = m_neighbourhood->GetEdgeTriangles(e->_Min, e->_Max);
    bool keep = tris.size() == 2;
    if (keep && pieces.Find(tris[0] - 1) != pieces.Find(tris[1] - 1)) {
      pieces.Join(tris[0] - 1, tris[1] - 1);
      keep = false;
    }
    if (keep) kept.Append(e);
    else delete e;
  }
  cutGraph.RemoveAll(1);
  cutGraph.Append(kept);
  // A lone inner cut edge opens nothing (neither end is split): it is carried on to the far
  // corner of one of its triangles, so that its middle vertex opens.
  std::unordered_map<int, int> degree;
  for (const QVRTqmQuadCoverEdge* e : cutGraph) {
    ++degree[e->_Min];
    ++degree[e->_Max];
  }
  const int n = cutGraph.Size();
  for (int k = 1; k <= n; ++k) {
    const int a = cutGraph[k]->_Min, b = cutGraph[k]->_Max;
    if (degree[a] != 1 || degree[b] != 1 || m_neighbourhood->IsBorderVertex(a) || m_neighbourhood->IsBorderVertex(b))
      continue;
    const std::vector<int> tris = m_neighbourhood->GetEdgeTriangles(a, b);
    int c[3];
    if (tris.empty() || !m_neighbourhood->GetCorners(tris[0], c)) continue;
    const int far = c[0] != a && c[0] != b ? c[0] : c[1] != a && c[1] != b ? c[1] : c[2];
    if (degree[far] != 0) continue;
    cutGraph.Append(new QVRTqmQuadCoverEdge(b, far, 0.0));
    ++degree[b];
    ++degree[far];
  }
}

namespace {
// Dual graph left after hair removal, with the crossings of its surviving dual edges.
struct DualGraph {
  struct Edge {
    int min, max;
    bool alive;
  };
  std::vector<Edge> edges;                                   // current edge list
  std::unordered_map<int, std::vector<int>> incident;        // node -> edge positions, list order
  std::unordered_map<std::int64_t, std::vector<int>> byPair;  // pair -> edge positions
  std::unordered_map<std::int64_t, int> crossingOf;           // pair -> first surviving crossing
  std::vector<QVRTqmQuadCoverEdge> crossed;                   // surviving crossed mesh edges
  std::vector<int> triplePoints;
  std::unordered_set<int> isTriple;

  void AddEdge(int a, int b) {
    const int k = static_cast<int>(edges.size());
    edges.push_back({std::min(a, b), std::max(a, b), true});
    incident[edges[k].min].push_back(k);
    if (a != b) incident[edges[k].max].push_back(k);
    byPair[PairKey(a, b)].push_back(k);
  }
  std::vector<int> Neighbours(int node) const {
    std::vector<int> out;
    auto it = incident.find(node);
    if (it == incident.end()) return out;
    for (int k : it->second)
      if (edges[k].alive) out.push_back(edges[k].min == node ? edges[k].max : edges[k].min);
    return out;
  }
  void Remove(int a, int b) {
    auto it = byPair.find(PairKey(a, b));
    if (it == byPair.end()) return;
    for (int k : it->second)
      if (edges[k].alive) {
        edges[k].alive = false;
        return;
      }
  }
};

// Dual edges across the non-tree edges, hair removal, the crossed edges and the triple points.
void BuildDualGraph(const std::vector<QVRTqmQuadCoverEdge>& nonTree, const QVRTqmQuadCoverNeighbourhood& hood,
                    int nbTriangles, bool meshHasHoles, const std::unordered_map<std::int64_t, int>& holeEdges,
                    QVRTqmListOfEdge& cutPrimal, DualGraph& d) {
  StepClock clock;
  std::vector<std::pair<int, int>> dual;
  std::vector<const QVRTqmQuadCoverEdge*> crossedAll;
  std::vector<int> order;  // D's vertex list
  std::unordered_map<int, int> position;
  for (const QVRTqmQuadCoverEdge& e : nonTree) {
    const std::vector<int> tris = hood.GetEdgeTriangles(e._Min, e._Max);
    int p = 0, q = 0;
    if (tris.size() == 1) {
      if (!meshHasHoles) {
        QVRTqmQuadCoverAlwaysOut() << " ++++++++ Erreur Graphe Dual +++++++ " << "\n";
        continue;
      }
      auto it = holeEdges.find(OrderedKey(e._Min, e._Max));
      if (it == holeEdges.end()) continue;
      p = tris[0];
      q = nbTriangles + 1 + it->second;
    } else if (tris.size() == 2) {
      p = tris[0];
      q = tris[1];
    } else {
      continue;
    }
    dual.emplace_back(std::min(p, q), std::max(p, q));
    crossedAll.push_back(&e);
    for (int node : {std::min(p, q), std::max(p, q)})
      if (position.emplace(node, static_cast<int>(order.size())).second) order.push_back(node);
  }
  clock.Lap(" ### Temps pour creer GraphDual_NotInTreeBrPoint ==== : ");
  // Hair removal along the per-node lists.
  int maxNode = 0;
  for (const auto& e : dual) maxNode = std::max(maxNode, e.second);
  std::vector<std::vector<std::pair<int, int>>> perNode(maxNode + 1);
  for (const auto& e : dual) {
    perNode[e.first].push_back(e);
    if (e.first != e.second) perNode[e.second].push_back(e);
  }
  for (int j = 1; j <= maxNode; ++j) {
    int cur = j;
    while (perNode[cur].size() == 1) {
      const std::pair<int, int> e = perNode[cur][0];
      perNode[cur].clear();
      const int o = cur == e.first ? e.second : e.first;
      auto& list = perNode[o];
      auto it = std::find(list.begin(), list.end(), e);
      if (it != list.end()) list.erase(it);
      cur = o;
    }
  }
  for (int n = 1; n <= maxNode; ++n)
    for (const auto& e : perNode[n])
      if (e.first == n) d.AddEdge(e.first, e.second);
  clock.Lap(" ### Temps pour enlever les cheveux : ");
  auto degree = [&](int node) {
    auto it = d.incident.find(node);
    return it == d.incident.end() ? 0 : static_cast<int>(it->second.size());
  };
  for (std::size_t i = 0; i < dual.size(); ++i) {
    if (degree(dual[i].first) == 0 || degree(dual[i].second) == 0) continue;
    cutPrimal.Append(new QVRTqmQuadCoverEdge(*crossedAll[i]));
    d.crossingOf.emplace(PairKey(dual[i].first, dual[i].second), static_cast<int>(d.crossed.size()));
    d.crossed.push_back(*crossedAll[i]);
  }
  for (int node : order)
    if (degree(node) > 2) {
      d.triplePoints.push_back(node);
      d.isTriple.insert(node);
    }
  clock.Lap(" ### Temps pour EdgesContaining_TriplePoint : ");
}

struct Branch {
  QVRTqmQuadCoverEdge edge;
  Crossing crossing;
};

void InsertSorted(std::vector<Branch>& list, const Branch& b) {
  auto it = list.begin();
  while (it != list.end() && CompareEdgesByLength(&b.edge, &it->edge) != -1) ++it;
  list.insert(it, b);
}

// Branch walks between triple points; the branches in increasing cost and the triple-point graph.
void WalkBranches(DualGraph& d, const CutState& s, QVRIPolyMesh* mesh, QVRTqmQuadCoverGraph& tpg,
                  std::vector<Branch>& sorted) {
  auto crossing = [&](int p, int q, int& a, int& b, double& cost) {
    auto it = d.crossingOf.find(PairKey(p, q));
    if (it == d.crossingOf.end()) {
      a = b = -1;
      cost = QVRMathInfinite;
      return;
    }
    const QVRTqmQuadCoverEdge& e = d.crossed[it->second];
    a = e._Min;
    b = e._Max;
    QVRMathPoint pa, pb;
    mesh->GetVertexPosition(a, pa);
    mesh->GetVertexPosition(b, pb);
    cost = s.nearestDistance[a - 1] + s.nearestDistance[b - 1] + pa.DistanceTo(pb);
  };
  auto terminal = [&](int v) { return v >= 1 ? s.nearestTerminal[v - 1] : -1; };
  auto addVertices = [&](int a, int b) {
    if (!tpg.FindVertex(a)) tpg.AppendVertex(a);
    if (!tpg.FindVertex(b)) tpg.AppendVertex(b);
  };
  for (int t : d.triplePoints) {
    const std::vector<int> neighbours = d.Neighbours(t);
    for (int n : neighbours) {
      int a = 0, b = 0;
      double cost = 0.0;
      if (d.isTriple.count(n)) {
        crossing(t, n, a, b, cost);
        const QVRTqmQuadCoverEdge e(t, n, cost);
        if (!tpg.FindEdge(e) && t != n) {
          tpg.AppendEdge(e);
          addVertices(t, n);
        }
        d.Remove(t, n);
        InsertSorted(sorted, {e, {terminal(a), a, b, terminal(b)}});
        continue;
      }
      Branch record{QVRTqmQuadCoverEdge(0, 0, 1e8), {-1, -1, -1, -1}};
      for (int cur = t;;) {
        crossing(cur, n, a, b, cost);
        record.crossing.s1 = terminal(a);
        record.crossing.s2 = terminal(b);
        if (cost < record.edge._Length) {
          record.edge._Length = cost;
          record.crossing.a = a;
          record.crossing.b = b;
        }
        d.Remove(cur, n);
        cur = n;
        const std::vector<int> next = d.Neighbours(cur);
        if (next.size() != 1) {
          QVRTqmQuadCoverAlwaysOut() << " ya plus de 1 OU ya pas de voisin de Dep ++++++++ " << "\n";
          break;
        }
        n = next[0];
        if (!d.isTriple.count(n)) continue;
        d.Remove(cur, n);
        QVRTqmQuadCoverEdge e(t, n, record.edge._Length);
        if (!FindEdgeWithLength(e, tpg._Edges)) {
          tpg.AppendEdge(e);
          addVertices(t, n);
          record.edge = e;
          InsertSorted(sorted, record);
        }
        break;
      }
    }
  }
}

// Kruskal's maximum spanning tree of the triple-point graph.
void MaximumSpanningTree(const QVRTqmQuadCoverGraph& tpg, QVRTqmListOfEdge& tree) {
  std::vector<QVRTqmQuadCoverEdge> ordered;
  for (const QVRTqmQuadCoverEdge* e : tpg._Edges) {
    auto it = ordered.begin();
    while (it != ordered.end() && CompareEdgesByLength(e, &*it) != 1) ++it;
    ordered.insert(it, *e);
  }
  std::vector<int> labels;
  for (const int* v : tpg._Vertices) labels.push_back(*v);
  std::size_t next = 0;
  while (tree.Size() < tpg._Vertices.Size() - 1 && next < ordered.size()) {
    const QVRTqmQuadCoverEdge& e = ordered[next++];
    const int la = labels[tpg.FindVertex(e._Min) - 1], lb = labels[tpg.FindVertex(e._Max) - 1];
    if (la == lb) continue;
    for (int& l : labels)
      if (l == lb) l = la;
    tree.Append(new QVRTqmQuadCoverEdge(e));
  }
}

using HoleEdges = std::unordered_map<std::int64_t, int>;

// One terminal per hole: its first vertex when there is no terminal yet, else its vertex nearest
// to the terminals; the hole's edges are entered both ways. The representatives, in hole order.
QVRRawCollint AddHoleTerminals(const std::vector<int>& holes, const std::vector<QVRRawCollint>& loops,
                               CutState& state, QVRRawCollint& terminals, QVRTqmListOfVertex& holeRepresentatives,
                               HoleEdges& holeEdges) {
  QVRRawCollint representatives;
  for (int h : holes) {
    const QVRRawCollint& x = loops[h];
    const int n = x.Size();
    int rep = -1;
    if (terminals.IsEmpty()) {
      if (n >= 2) rep = x[1];
    } else {
      double best = QVRMathInfinite;
      for (int k = 1; k <= n; ++k)
        if (state.nearestDistance[x[k] - 1] < best) {
          best = state.nearestDistance[x[k] - 1];
          rep = x[k];
        }
    }
    // The loops do not repeat their first vertex: the closing pair is entered too.
    for (int k = 1; k <= n; ++k) {
      const int a = x[k], b = x[k % n + 1];
      holeEdges[OrderedKey(a, b)] = h;
      holeEdges[OrderedKey(b, a)] = h;
    }
    if (terminals.IsEmpty() && rep >= 1) state.MergeDistances(rep);
    terminals.Append(rep);
    representatives.Append(rep);
    holeRepresentatives.Append(new int(rep));
  }
  return representatives;
}

// A handle is cut only through three terminals or more: the farthest vertices are added. Without
// terminal, the vertex of largest angle defect (else the first vertex) starts, and a second one
// joins a lone terminal. False when there is nothing to cut.
template <class MaxDefectVertex>
bool CompleteTerminals(bool needsThree, const std::vector<int>& vertices, MaxDefectVertex&& maxDefectVertex,
                       CutState& state, QVRRawCollint& terminals) {
  if (terminals.IsEmpty() && !needsThree) return false;
  if (terminals.IsEmpty()) {
    const int first = maxDefectVertex();
    terminals.Append(first ? first : vertices.front());
    state.MergeDistances(terminals[1]);
  }
  if (terminals.Size() == 1 && !needsThree) {
    const int second = maxDefectVertex();
    terminals.Append(second ? second : state.FarthestVertex());
  }
  while (needsThree && terminals.Size() < 3) {
    const int v = state.FarthestVertex();
    terminals.Append(v);
    state.MergeDistances(v);
  }
  return true;
}

// The edges of the shortest-path trees of the terminals' regions.
std::unordered_set<std::int64_t> TerminalTreeMarks(PathSource& paths, const QVRRawCollint& terminals,
                                                   const CutState& state) {
  std::unordered_set<std::int64_t> treeMarks;
  for (int t : terminals.Vector()) {
    if (t < 1) continue;
    paths.SetSource(t);
    for (int v : state.graphVertices) {
      if (state.nearestTerminal[v - 1] != t || v == t || !paths.Run(v)) continue;
      const QVRRawCollint& path = paths.Path();
      for (int i = 1; i < path.Size(); ++i) treeMarks.insert(PairKey(path[i], path[i + 1]));
    }
  }
  return treeMarks;
}

// The crossings of the branches left out of the spanning tree, each as the path terminal - edge
// end - edge end - terminal.
void BranchPathsOffTree(const std::vector<Branch>& sorted, const QVRTqmListOfEdge& tree, int nv,
                        QVRTqmQuadCoverGraph& pathGraph) {
  for (const Branch& b : sorted) {
    if (FindEdgeWithLength(b.edge, tree)) continue;
    const Crossing& k = b.crossing;
    const int low = std::min(k.s1, k.s2), high = std::max(k.s1, k.s2);
    if (low < 1 || low > nv) {
      QVRTqmQuadCoverAlwaysOut() << " ABR source = " << low << "   Size Alloc = " << nv << "\n";
      continue;
    }
    if (high < 1 || high > nv) {
      QVRTqmQuadCoverAlwaysOut() << " ABR target = " << high << "   Size Alloc = " << nv << "\n";
      continue;
    }
    pathGraph.AddEdge(QVRTqmQuadCoverEdge(k.s1, k.a, 0.0));
    pathGraph.AddEdge(QVRTqmQuadCoverEdge(k.a, k.b, 0.0));
    pathGraph.AddEdge(QVRTqmQuadCoverEdge(k.b, k.s2, 0.0));
  }
}

// The cut through the triple points of the dual graph: the branches between them, their maximum
// spanning tree, and the shortest paths of the branches off the tree.
void CutThroughTriplePoints(DualGraph& d, const CutState& state, QVRIPolyMesh* mesh, PathSource& paths, int nv,
                            StepClock& clock, QVRTqmListOfEdge& cutGraph) {
  QVRTqmQuadCoverGraph tpg;
  std::vector<Branch> sorted;
  WalkBranches(d, state, mesh, tpg, sorted);
  clock.Lap(" ### Temps pour Ajout V0 , V1 : ");
  QVRTqmOwnedListOfEdge tree;
  MaximumSpanningTree(tpg, tree);
  QVRTqmQuadCoverGraph pathGraph;
  BranchPathsOffTree(sorted, tree, nv, pathGraph);
  QVRTqmFreeEdges(tree);
  clock.Lap(" ### Temps pour kruskal_maximum_spanning_tree : ");
  QVRTqmQuadCoverGraph finalGraph;
  for (const QVRTqmQuadCoverEdge* e : pathGraph._Edges) AddShortestPath(paths, e->_Min, e->_Max, finalGraph);
  clock.Lap(" ### Temps pour derniere etape : DijkstraOperator sur le graph: ");
  AppendCopies(finalGraph._Edges, cutGraph);
}
}  // namespace

int QVRTqmQuadCoverMeshUtil::MaxDefectVertex(const std::vector<int>& vertices) const {
  int best = 0;
  double bestValue = 0.0;
  for (int v : vertices) {
    double value = 0.0;
    ComputeAngleDefect(v, value);
    if (value > bestValue) {
      bestValue = value;
      best = v;
    }
  }
  return best;
}

void QVRTqmQuadCoverMeshUtil::ComputeComponentCutGraph(const Component& c, QVRTqmListOfEdge& cutGraph,
                                                       QVRTqmListOfEdge& treeEdges, QVRTqmListOfEdge& cutPrimal,
                                                       QVRRawCollint& terminals,
                                                       QVRTqmListOfVertex& holeRepresentatives) {
  const int nv = m_neighbourhood->GetNbVertices();
  const bool verbose = QVRTqmSwitchIsSet(QVRTqmSwitchNames::kActivateVnkPrint);
  StepClock clock;
  // Edge-length graph of the component.
  std::vector<int> vertexIndex(nv, -1);
  QVRTqmQuadCoverGraph graph;
  BuildEdgeLengthGraph(c.edges, graph, vertexIndex.data());
  clock.Lap(" ### Temps pour BuildEdgeLengthGraph : ");
  if (graph._Vertices.Size() != static_cast<int>(c.vertices.size())) {
    QVRTqmQuadCoverAlwaysOut() << " Error during graph building - NbVertex : " << static_cast<int>(c.vertices.size())
                               << " ; graph : " << graph._Vertices.Size() << "\n";
    return;
  }
  std::vector<int> graphVertices;
  for (const int* v : graph._Vertices) graphVertices.push_back(*v);
  std::vector<int> nearestTerminal(nv, -1);
  std::vector<double> nearestDistance(nv, 1e9);
  CutState state{m_factory, m_mesh, verbose, nearestTerminal, nearestDistance, graphVertices};
  clock.Lap(" ### Temps pour Inits : ");
  // Terminals: the branch points, then one vertex per hole.
  for (int p : c.branchPoints) {
    terminals.Append(p);
    state.MergeDistances(p);
  }
  clock.Lap(" ### Temps Dijkstra entre BrPts et tous les sommets     : ");
  HoleEdges holeEdges;
  const QVRRawCollint representatives =
      AddHoleTerminals(c.holes, m_holes, state, terminals, holeRepresentatives, holeEdges);
  clock.Lap("            ### Premiere etape : Temps pour Finding Holes : ");
  QVRTqmQuadCoverAlwaysOut() << "NB Terminal Vertex : " << terminals.Size() << "\n";
  for (int rep : representatives.Vector()) state.MergeDistances(rep);
  QVRTqmQuadCoverAlwaysOut() << "Nb Terminal vertices = " << terminals.Size() << "\n";
  clock.Lap(" ### Temps Dijkstra entre BrPts et tous les sommets     : ");
  const auto maxDefectVertex = [&]() { return MaxDefectVertex(c.vertices); };
  if (!CompleteTerminals(c.genus > 0, c.vertices, maxDefectVertex, state, terminals)) return;
  PathSource paths(m_factory, m_mesh, verbose);
  if (terminals.Size() == 2) {
    QVRTqmQuadCoverGraph local;
    AddShortestPath(paths, terminals[1], terminals[2], local);
    AppendCopies(local._Edges, cutGraph);
    return;
  }
  const std::unordered_set<std::int64_t> treeMarks = TerminalTreeMarks(paths, terminals, state);
  clock.Lap(" ### Temps de creation de l'arbre pour tout les BrPoint : ");
  std::vector<QVRTqmQuadCoverEdge> nonTree;
  for (const QVRTqmQuadCoverEdge* e : graph._Edges) {
    if (treeMarks.count(PairKey(e->_Min, e->_Max))) treeEdges.Append(new QVRTqmQuadCoverEdge(*e));
    else nonTree.push_back(*e);
  }
  clock.Lap("            ### Premiere etape : Temps pour Edge_NotIn_TreeBrPoint : ");
  DualGraph d;
  BuildDualGraph(nonTree, *m_neighbourhood, m_nbTriangles, !m_holes.empty(), holeEdges, cutPrimal, d);
  if (d.triplePoints.empty()) return;
  CutThroughTriplePoints(d, state, m_mesh, paths, nv, clock, cutGraph);
}

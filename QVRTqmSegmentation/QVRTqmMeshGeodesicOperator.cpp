/*
 * Finds the shortest path between two mesh vertices with a Dijkstra search, has it straightened
 * across the triangles on request, and turns the result into a scan. Run chains these steps and
 * stops at the first failure, so both extremities must be set before it. Distances, predecessors,
 * state bits and the heap outlive a run: a new end vertex resumes the search, while setting the
 * start discards it. The path and the straightened points are rebuilt on each run.
 */
#include "QVRTqmMeshGeodesicOperator.h"

#include "QVRTqmMGODefaultEdgeEvaluator.h"
#include "QVRTqmPointOnGeodesic.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyTopoUtil.h"

#include <cmath>
#include <new>

namespace {

// Bits of m_states. A settled vertex has its final distance; a reached one has a tentative
// distance and a predecessor. The diagonal bit says that the step from the predecessor crosses a
// triangle side; the straightening code tests it with its own constant, so both values must agree.
constexpr unsigned char kSettled = 1;
constexpr unsigned char kReached = 2;
constexpr unsigned char kDiagonal = 4;

}  // namespace

double QVRTqmMGODefaultEdgeEvaluator::Evaluate(int vertex1, int vertex2) {
  QVRMathPoint p1, p2;
  if (!m_mesh || !m_mesh->GetVertexPosition(vertex1, p1) || !m_mesh->GetVertexPosition(vertex2, p2)) return -1.0;
  return p1.DistanceTo(p2);
}

QVRTqmMeshGeodesicOperator::QVRTqmMeshGeodesicOperator(QVRGeoFactory* factory, QVRIPolyMesh* mesh,
                                                       QVRTqmMGOEdgeEvaluator* evaluator)
    : m_factory(factory), m_mesh(QVRRefHolder<QVRIPolyMesh>::Share(mesh)) {
  if (!m_mesh) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmMeshGeodesicOperator: no mesh\n";
    // Run returns this diagnostic at once, so no step works without a mesh.
    m_diag = QVRDylDiag_MissingArgument;
  }
  // A caller's evaluator is shared, so the caller keeps its own reference; the default one is
  // adopted, as the operator is its sole creator.
  m_evaluator = evaluator ? QVRRefHolder<QVRTqmMGOEdgeEvaluator>::Share(evaluator)
                          : QVRRefHolder<QVRTqmMGOEdgeEvaluator>::Adopt(new QVRTqmMGODefaultEdgeEvaluator(m_mesh.Get()));
}

QVRTqmMeshGeodesicOperator::QVRTqmMeshGeodesicOperator(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                       QVRTqmMGOEdgeEvaluator* evaluator)
    : m_factory(factory) {
  if (!polygon) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmMeshGeodesicOperator: no polygon\n";
    m_diag = QVRDylDiag_MissingArgument;
  } else {
    // The session is left open: the destructor does not end it.
    if (!polygon->IsInSession()) polygon->BeginSession();
    // The view comes with the reference the operator holds.
    QVRIPolyMesh* view = nullptr;
    if (polygon->GetPolyMesh(view) && view) {
      m_mesh = QVRRefHolder<QVRIPolyMesh>::Adopt(view);
    } else {
      QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmMeshGeodesicOperator: no poly-mesh view of the polygon\n";
      m_diag = QVRDylDiag_NoMemory;
    }
  }
  m_evaluator = evaluator ? QVRRefHolder<QVRTqmMGOEdgeEvaluator>::Share(evaluator)
                          : QVRRefHolder<QVRTqmMGOEdgeEvaluator>::Adopt(new QVRTqmMGODefaultEdgeEvaluator(m_mesh.Get()));
}

// The points are owned through raw pointers and need deleting here. The evaluator and the
// utilities, which may rest on the mesh, go before the mesh reference.
QVRTqmMeshGeodesicOperator::~QVRTqmMeshGeodesicOperator() {
  RemovePointsOnGeodesic();
  m_evaluator.Reset();
  m_topoUtil.reset();
  m_geoUtil.reset();
  m_mesh.Reset();
}

void QVRTqmMeshGeodesicOperator::SetStartExtremity(int vertex) {
  m_start = vertex;
  // Stored distances are measured from the old start, so the next InitOperator must reset the
  // arrays. SetEndExtremity needs no such reset.
  m_searchReady = 0;
}

void QVRTqmMeshGeodesicOperator::SetEndExtremity(int vertex) { m_end = vertex; }

// The reference is to the member that the next run refills, so copy the path to keep it. The
// length is that of the scan once a run has made one.
const QVRRawCollint& QVRTqmMeshGeodesicOperator::GetShortestPath(double* length) {
  if (length) *length = m_pathLength;
  return m_path;
}

QVRFyrScan* QVRTqmMeshGeodesicOperator::GetGeodesic(double* length) {
  if (length) *length = m_pathLength;
  return m_scan;
}

// A failure stays in m_diag, so a later Run returns it again without trying any step.
QVRDylDiag QVRTqmMeshGeodesicOperator::Run() {
  if (m_diag != QVRDylDiag_OK) return m_diag;
  struct Step {
    QVRDylDiag (QVRTqmMeshGeodesicOperator::*run)();
    const char* failure;
    bool always;
  };
  // The order is binding: the search needs the arrays, the straightening needs the path, and the
  // scan needs the points. Only the straightening is skipped here; the scan step decides for
  // itself whether it has work.
  const Step steps[] = {
      {&QVRTqmMeshGeodesicOperator::InitOperator, "@@@@ Erreur dans QVRTqmMeshGeodesicOperator::InitOperator\n", true},
      {&QVRTqmMeshGeodesicOperator::ComputeShortestPath,
       "@@@@ Erreur dans QVRTqmMeshGeodesicOperator::ComputeShortestPath\n", true},
      {&QVRTqmMeshGeodesicOperator::RunComputeGeodesic,
       "@@@@ Erreur dans QVRTqmMeshGeodesicOperator::RunComputeGeodesic\n", false},
      {&QVRTqmMeshGeodesicOperator::CreateGeodesicScan,
       "@@@@ Erreur dans QVRTqmMeshGeodesicOperator::CreateGeodesicScan\n", true},
  };
  for (const Step& step : steps) {
    if (!step.always && !m_computeGeodesic) continue;
    m_diag = (this->*step.run)();
    if (m_diag != QVRDylDiag_OK) {
      QVRTqmSegmentationAlwaysOut() << step.failure;
      return m_diag;
    }
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshGeodesicOperator::InitOperator() {
  m_path.RemoveAll();
  RemovePointsOnGeodesic();
  // The search from this start is still valid: only the path and points above had to go.
  if (m_searchReady) return m_diag;
  if (!m_mesh) return QVRDylDiag_NoMemory;
  if (!m_geoUtil) m_geoUtil = std::make_unique<QVRPolyGeoUtil>(m_mesh.Get());
  if (!m_topoUtil) m_topoUtil = std::make_unique<QVRPolyTopoUtil>(m_mesh.Get());
  // The arrays are indexed by vertex number: their size is the bound of the numbers, which is
  // above the live count when the mesh has gaps.
  m_nbVertices = m_mesh->GetMaxVertexNumber();
  try {
    m_predecessors.assign(m_nbVertices, 0);
    m_distances.assign(m_nbVertices, 0.0);
    m_states.assign(m_nbVertices, 0);
    m_heap.clear();
  } catch (const std::bad_alloc&) {
    return QVRDylDiag_NoMemory;
  }
  m_pathLength = -1.0;
  // Set last, so that a failed allocation leaves the search marked as not ready.
  m_searchReady = 1;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshGeodesicOperator::ComputeShortestPath() {
  if (!m_mesh) return QVRDylDiag_NoMemory;
  for (int vertex : {m_start, m_end})
    if (vertex < 1 || vertex > m_nbVertices || !m_mesh->IsAVertex(vertex)) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmMeshGeodesicOperator: " << vertex << " is not a vertex of the mesh\n";
      return QVRDylDiag_CellNotFound;
    }
  // A single-vertex path of length 0 needs no search, and the stored search state is left alone.
  if (m_start == m_end) {
    m_path.Append(m_start);
    m_pathLength = 0.0;
    return QVRDylDiag_OK;
  }
  const unsigned char done = kSettled | kReached;
  // Settled by an earlier run from the same start: its distance and predecessors are final, so
  // only the walk back remains.
  if ((m_states[m_end - 1] & done) == done) {
    if (m_verbose)
      QVRTqmSegmentationAlwaysOut() << "--> Le chemin entre " << m_start << " et " << m_end << " a déjà été calculé\n";
  } else {
    if ((m_states[m_start - 1] & done) != done) {
      // The start is settled directly and never enters the heap; its neighbours seed the search.
      m_states[m_start - 1] |= done;
      m_distances[m_start - 1] = 0.0;
      const QVRDylDiag d = UpdateDistancesAroundVertex(m_start);
      if (d != QVRDylDiag_OK) return d;
    }
    for (;;) {
      // An empty heap means that everything reachable from the start is settled and the end is not
      // among it.
      if (m_heap.empty() || m_heap.front().vertex == 0) return QVRDylDiag_OperationFailed;
      const int top = m_heap.front().vertex;
      // The end stays in the heap: a later run towards another end goes on from here.
      if (top == m_end) break;
      // The smallest distance in the heap can no longer improve, provided no step has a negative
      // length. The entry is popped before the update pushes new ones. A vertex may have older,
      // longer entries left in the heap; meeting one later repeats its update without improving
      // anything.
      m_states[top - 1] |= kSettled;
      HeapPop();
      const QVRDylDiag d = UpdateDistancesAroundVertex(top);
      if (d != QVRDylDiag_OK) return d;
    }
  }
  m_pathLength = m_distances[m_end - 1];
  // Walks back from the end. With predecessors 9 to 7 and 7 to 4, it appends 9, 7, then the start
  // 4, and the reversal gives 4, 7, 9. The range test catches a missing predecessor (0), and the
  // step count stops a loop.
  for (int v = m_end, steps = 0; v != m_start; v = m_predecessors[v - 1]) {
    if (v < 1 || v > m_nbVertices || ++steps > m_nbVertices) return QVRDylDiag_OperationFailed;
    m_path.Append(v);
  }
  m_path.Append(m_start);
  m_path.Reverse();
  return QVRDylDiag_OK;
}

void QVRTqmMeshGeodesicOperator::Relax(int from, int to, bool diagonal) {
  if (to < 1 || to > m_nbVertices || (m_states[to - 1] & kSettled)) return;
  const double n = m_distances[from - 1] + GetDistance(from, to);
  // A step without a finite length (a vertex without a finite position) is not taken.
  if (!std::isfinite(n)) return;
  unsigned char& state = m_states[to - 1];
  // A tie keeps the earlier predecessor. With 2.0 at from and a step of 1.5, a stored 4.0 becomes
  // 3.5, but a stored 3.5 stays as it is.
  if ((state & kReached) && m_distances[to - 1] <= n) return;
  m_distances[to - 1] = n;
  m_predecessors[to - 1] = from;
  state |= kReached;
  // The bit must follow the new predecessor: left over from a replaced diagonal, it would make
  // CreatePointsOnGeodesic look for a crossed side that does not exist.
  if (diagonal)
    state |= kDiagonal;
  else
    state &= static_cast<unsigned char>(~kDiagonal);
  HeapPush(to, n);
}

QVRDylDiag QVRTqmMeshGeodesicOperator::UpdateDistancesAroundVertex(int vertex) {
  if (!m_mesh) return QVRDylDiag_NoMemory;
  QVRRawCollint neighbours;
  if (!m_mesh->GetVertexNeighbours(vertex, neighbours)) return QVRDylDiag_OperationFailed;
  for (int w : neighbours.Vector()) Relax(vertex, w, false);
  // Without straightening, the path keeps to mesh edges, since nothing would place a point on a
  // crossed side.
  if (!m_computeGeodesic) return QVRDylDiag_OK;
  // Diagonals: the vertex across the side opposite the vertex in each of its triangles.
  QVRRawCollint triangles;
  m_mesh->GetTrianglesAroundVertex(vertex, triangles);
  for (int t : triangles.Vector()) {
    int a = 0, b = 0, t1 = 0, t2 = 0;
    if (!m_topoUtil->GetOppositeBar(t, vertex, a, b) || !m_mesh->GetTrianglesAroundEdge(a, b, t1, t2)) continue;
    const int other = t1 == t ? t2 : t1;
    // A border side has no triangle beyond it, hence no diagonal.
    if (other == 0) continue;
    const int u = m_topoUtil->GetOppositeVertex(other, a, b);
    if (u != 0 && u != vertex) Relax(vertex, u, true);
  }
  return QVRDylDiag_OK;
}

double QVRTqmMeshGeodesicOperator::GetDistance(int vertex1, int vertex2) {
  return m_evaluator ? m_evaluator->Evaluate(vertex1, vertex2) : -1.0;
}

// Adds an entry even if the vertex already has one. The heap keeps its smallest distance at index
// 0: pushing 3 onto 2, 5, 4 moves 5 down to index 3 and gives 2, 3, 4, 5.
void QVRTqmMeshGeodesicOperator::HeapPush(int vertex, double distance) {
  m_heap.push_back({vertex, distance});
  std::size_t hole = m_heap.size() - 1;
  const HeapEntry entry = m_heap[hole];
  while (hole > 0) {
    const std::size_t parent = (hole - 1) / 2;
    if (!(m_heap[parent].distance > entry.distance)) break;
    m_heap[hole] = m_heap[parent];
    hole = parent;
  }
  m_heap[hole] = entry;
}

void QVRTqmMeshGeodesicOperator::HeapPop() {
  if (m_heap.empty()) return;
  const HeapEntry last = m_heap.back();
  m_heap.pop_back();
  const std::size_t n = m_heap.size();
  if (n == 0) return;
  // The hole left at the root goes down to the smaller child (the second one on a tie), then the
  // former last entry moves up from there.
  std::size_t hole = 0;
  for (;;) {
    const std::size_t first = 2 * hole + 1;
    if (first >= n) break;
    const std::size_t second = first + 1;
    const std::size_t child = (second < n && m_heap[second].distance <= m_heap[first].distance) ? second : first;
    m_heap[hole] = m_heap[child];
    hole = child;
  }
  // The descent ignored the last entry's distance, so that entry may be smaller than its new
  // parent and must climb. Popping 2, 3, 4, 5 gives 3, 5, 4.
  while (hole > 0) {
    const std::size_t parent = (hole - 1) / 2;
    if (!(m_heap[parent].distance > last.distance)) break;
    m_heap[hole] = m_heap[parent];
    hole = parent;
  }
  m_heap[hole] = last;
}

void QVRTqmMeshGeodesicOperator::RemovePointsOnGeodesic() {
  for (QVRTqmPointOnGeodesic* point : m_points) delete point;
  m_points.clear();
}

// Correction passes null out deleted points to keep positions stable while they run; this closes
// the gaps in order, with nothing left to delete.
void QVRTqmMeshGeodesicOperator::RemoveNullPoints() {
  PointList kept;
  kept.reserve(m_points.size());
  for (QVRTqmPointOnGeodesic* point : m_points)
    if (point) kept.push_back(point);
  m_points.swap(kept);
}

QVRDylDiag QVRTqmMeshGeodesicOperator::CreateGeodesicScan() {
  if (m_diag != QVRDylDiag_OK) return m_diag;
  if (!m_computeGeodesic && !m_forceScan) return QVRDylDiag_OK;
  // The factory is needed only when a scan is made.
  QVRGeoFactory* protectedItf = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!m_factory || !m_mesh || !protectedItf) return QVRDylDiag_NoMemory;
  std::vector<QVRMathPoint> positions;
  // The scan follows the straightened points when they were computed, otherwise the path's
  // vertices.
  if (m_computeGeodesic) {
    RemoveNullPoints();
    for (const QVRTqmPointOnGeodesic* point : m_points) positions.emplace_back(point->GetCoordinates());
  } else {
    if (m_path.Size() < 2) return QVRDylDiag_CountMismatch;
    for (int v : m_path.Vector()) {
      QVRMathPoint p;
      m_mesh->GetVertexPosition(v, p);
      positions.push_back(p);
    }
  }
  m_scan = protectedItf->CreateFyrScan();
  if (!m_scan) return QVRDylDiag_NoMemory;
  double length = 0.0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    m_scan->AddPoint(positions[k]);
    if (k > 0) length += positions[k - 1].DistanceTo(positions[k]);
  }
  m_scan->Finalize();
  // Replaces the search's length by that of the scan's polyline: (0,0,0), (3,4,0), (3,4,2) give 5
  // + 2 = 7.
  m_pathLength = length;
  if (m_verbose) QVRTqmSegmentationAlwaysOut() << "Longueur du chemin: " << m_pathLength << "\n";
  return QVRDylDiag_OK;
}

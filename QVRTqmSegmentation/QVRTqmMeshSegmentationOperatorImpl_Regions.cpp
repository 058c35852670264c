/*
 * Turns the clustered vertices into regions of triangles, then into the edges that bound them.
 * Growing gives every live triangle a region, merging joins neighbouring regions through an
 * adjacency graph, and the later steps straighten the borders, extract their edges and filter them
 * by contour tracking. The steps share the triangle records, which name the region of each
 * triangle, the regions' own triangle lists, and the boundary edge list. Records and lists must
 * agree whenever a step ends. Growing needs the sharp flags and clusters of the vertices, and
 * contour tracking needs the curvature operator created with the vertex curvatures.
 */
#include "QVRTqmMeshSegmentationOperatorImpl.h"

#include "QVRTqmContourTrackingOperator.h"
#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmRegionAdjacencyGraph.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRMathVector.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// A null record gives a null region, so callers can chain this on a record lookup and test only
// the result.
QVRTqmMeshRegionImpl* RegionOf(const QVRTqmMeshTriangleAttribute* record) {
  return record ? static_cast<QVRTqmMeshRegionImpl*>(record->GetContainingRegion()) : nullptr;
}

}  // namespace

// Keeps the region's list, the triangle's record and the visited flag in step. It does not take
// the triangle out of an earlier region, so it is meant for triangles without one. Triangle
// numbers start at 1 and flags at 0: triangle 1 uses visited[0].
void QVRTqmMeshSegmentationOperatorImpl::Join(QVRTqmMeshRegionImpl* region, int t,
                                              std::vector<unsigned char>& visited) {
  region->AppendTriangle(t);
  QVRTqmMeshTriangleAttribute* record = RecordOf(t);
  record->SetContainingRegion(region);
  AttachTriangle(t, record);
  visited[t - 1] = 1;
}

// Spreads breadth first from a seed that has already joined the region, whose cluster must be set.
// Every triangle taken keeps one rule: its corners that are not sharp belong to the region's
// cluster.
void QVRTqmMeshSegmentationOperatorImpl::GrowRegion(QVRTqmMeshRegionImpl* region, int seed,
                                                    std::vector<unsigned char>& visited) {
  const QVRTqmMeshCluster* cluster = region->GetCluster();
  std::vector<int> layer{seed}, next;
  while (!layer.empty()) {
    next.clear();
    for (int t : layer) {
      int v[3], n[3];
      TriangleNeighbours(t, v, n);
      for (int s = 0; s < 3; ++s) {
        // Side 2 wraps round, from v[2] to v[0].
        const int x = v[s], y = v[(s + 1) % 3], neighbour = n[s];
        if (neighbour <= 0 || visited[neighbour - 1]) continue;
        const QVRTqmMeshClusterElement *ex = ElementOf(x), *ey = ElementOf(y);
        // A side with both ends sharp is a barrier; one sharp end still lets the region through. A
        // triangle with three sharp corners is therefore never reached by growth.
        if (!ex || !ey || (ex->IsSharp() && ey->IsSharp())) continue;
        int w[3], m[3];
        TriangleNeighbours(neighbour, w, m);
        // The corner off the shared side: with x = 4, y = 7 and w = {7, 4, 9} it is 9.
        int opposite = 0;
        for (int c : w)
          if (c != x && c != y) {
            opposite = c;
            break;
          }
        const QVRTqmMeshClusterElement* far = ElementOf(opposite);
        // Testing the far corner is enough, since x and y belong to a triangle that already meets
        // the cluster rule.
        if (!far || (!far->IsSharp() && far->GetContainingCluster() != cluster)) continue;
        // Marked at once, before Join does it again, or a second triangle of the same layer could
        // queue this neighbour twice.
        visited[neighbour - 1] = 1;
        next.push_back(neighbour);
      }
    }
    // The triangles taken in a layer join the region once the layer is done.
    for (int t : next) Join(region, t, visited);
    layer.swap(next);
  }
}

// Scans the triangles in number order, starting a region at each unvisited one whose smooth
// corners agree on a cluster and growing it fully before going on. Triangles whose smooth corners
// disagree stay unvisited for the assignment passes.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::SeedRegions(std::vector<unsigned char>& visited, bool& sharpTriangles) {
  unsigned int label = 0;
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || visited[t - 1] || !TriangleNeighbours(t, v, n)) continue;
    const QVRTqmMeshClusterElement* e[3] = {ElementOf(v[0]), ElementOf(v[1]), ElementOf(v[2])};
    if (!e[0] || !e[1] || !e[2]) return QVRDylDiag_NoMemory;
    std::vector<const QVRTqmMeshClusterElement*> smooth;
    for (const QVRTqmMeshClusterElement* element : e)
      if (!element->IsSharp()) smooth.push_back(element);
    const QVRTqmMeshClusterElement* seed = nullptr;
    if (smooth.size() == 3) {
      // With three smooth corners all must agree: clusters A, A, B give no seed. Sharp corners
      // have no say, so two smooth corners need only match each other and a single one decides
      // alone.
      const QVRTqmMeshCluster* c = e[0]->GetContainingCluster();
      if (e[1]->GetContainingCluster() == c && e[2]->GetContainingCluster() == c) seed = e[0];
    } else if (smooth.size() == 2) {
      if (smooth[0]->GetContainingCluster() == smooth[1]->GetContainingCluster()) seed = smooth[0];
    } else if (smooth.size() == 1) {
      seed = smooth[0];
    } else {
      // No smooth corner means no cluster to grow by; RunRegionGrowing gives such a triangle a
      // region of its own after the seeding.
      RecordOf(t)->SetSharpTriangle(1);
      sharpTriangles = true;
    }
    if (!seed) continue;
    QVRTqmMeshRegionImpl* region = NewRegion(++label);
    if (!region) return QVRDylDiag_NoMemory;
    m_regions.Append(region);
    // Must come before GrowRegion, which reads the cluster back from the region.
    region->SetCluster(seed->GetContainingCluster());
    Join(region, t, visited);
    GrowRegion(region, t, visited);
  }
  return QVRDylDiag_OK;
}

// One pass that joins a triangle to the first neighbour, in side order, that has a region and
// shares a side whose two ends lie in the same cluster. Joins count at once, so later triangles of
// the same pass can build on them; the caller repeats until a pass returns 0.
int QVRTqmMeshSegmentationOperatorImpl::AssignByClusters(std::vector<unsigned char>& visited) {
  int assigned = 0;
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || visited[t - 1] || !TriangleNeighbours(t, v, n)) continue;
    for (int s = 0; s < 3; ++s) {
      QVRTqmMeshRegionImpl* region = RegionOf(RecordOf(n[s]));
      const QVRTqmMeshClusterElement *ea = ElementOf(v[s]), *eb = ElementOf(v[(s + 1) % 3]);
      const QVRTqmMeshCluster* c = ea ? ea->GetContainingCluster() : nullptr;
      if (!region || !c || !eb || c != eb->GetContainingCluster()) continue;
      Join(region, t, visited);
      ++assigned;
      break;
    }
  }
  return assigned;
}

// One pass that follows the neighbour with the closest normal, whether or not that neighbour has a
// region yet. With dot products 0.2, 0.9 and 0.5 the second is chosen; if it has no region the
// triangle waits for a later pass instead of falling back on the third.
int QVRTqmMeshSegmentationOperatorImpl::AssignByNormals(std::vector<unsigned char>& visited) {
  int assigned = 0;
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || visited[t - 1] || !TriangleNeighbours(t, v, n)) continue;
    double nt[3];
    UnitNormal(t, nt);
    int chosen = 0;
    double best = -1.0;
    for (int s = 0; s < 3; ++s) {
      if (n[s] <= 0) continue;
      double nn[3];
      UnitNormal(n[s], nn);
      const double dot = nt[0] * nn[0] + nt[1] * nn[1] + nt[2] * nn[2];
      if (s == 0 || dot > best) {
        best = dot;
        chosen = n[s];
      }
    }
    if (QVRTqmMeshRegionImpl* region = RegionOf(RecordOf(chosen))) {
      Join(region, t, visited);
      ++assigned;
    }
  }
  return assigned;
}

// The loosest pass: any neighbour with a region will do, and the one with most triangles wins. On
// a tie the earlier side is kept, so sizes 12, 30, 30 give the second. Sizes change as triangles
// join during the pass.
int QVRTqmMeshSegmentationOperatorImpl::AssignBySize(std::vector<unsigned char>& visited) {
  int assigned = 0;
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || visited[t - 1] || !TriangleNeighbours(t, v, n)) continue;
    QVRTqmMeshRegionImpl* largest = nullptr;
    for (int neighbour : n) {
      QVRTqmMeshRegionImpl* region = RegionOf(RecordOf(neighbour));
      if (region && (!largest || region->GetSize() > largest->GetSize())) largest = region;
    }
    if (largest) {
      Join(largest, t, visited);
      ++assigned;
    }
  }
  return assigned;
}

// Seeds and grows the regions, then places the leftovers by rules that loosen step by step.
// Success means that every live triangle has a region, which merging relies on.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunRegionGrowing() {
  if (!HasMesh()) return QVRDylDiag_NoMemory;
  const int n = TriangleBound();
  int live = 0;
  // Numbers up to the bound may have holes, so the live triangles are counted apart from n.
  for (int t = 1; t <= n; ++t) live += IsTriangle(t) ? 1 : 0;
  if (live == 0) return QVRDylDiag_CountMismatch;
  std::vector<unsigned char> visited(n, 0);
  // One record for each number, holes included, so that triangle t is at index t - 1.
  m_triangleRecords.reset(new (std::nothrow) QVRTqmMeshTriangleAttribute[n]);
  if (!m_triangleRecords) return QVRDylDiag_NoMemory;
  m_triangleRecordCount = n;
  for (int t = 1; t <= n; ++t) m_triangleRecords[t - 1].SetData(t, nullptr, nullptr, 0.0, nullptr);
  if (QVRDylDiag diag = PrepareTriangleRecords()) return diag;

  bool sharpTriangles = false;
  if (QVRDylDiag diag = SeedRegions(visited, sharpTriangles)) return diag;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  if (sharpTriangles) {
    out << "Présence de triangles sharp\n"
        << "Nbre de régions avant traîtement des triangles sharps: " << m_regions.Size() << "\n";
    for (int t = 1; t <= n; ++t) {
      if (!IsTriangle(t) || visited[t - 1] || !RecordOf(t)->IsSharpTriangle()) continue;
      // Labels continue those of SeedRegions: after 7 regions the next label is 8. These regions
      // exist before the assignment passes, which can then attach neighbours to them.
      QVRTqmMeshRegionImpl* region = NewRegion(static_cast<unsigned int>(m_regions.Size() + 1));
      if (!region) return QVRDylDiag_NoMemory;
      m_regions.Append(region);
      Join(region, t, visited);
    }
    out << "Nbre de régions après traîtement des triangles sharps: " << m_regions.Size() << "\n";
  }
  // Each of the three loops ends, because a pass that goes on has used up at least one unvisited
  // triangle. The strictest rule is exhausted before a looser one may decide.
  while (AssignByClusters(visited) > 0) {
  }
  while (AssignByNormals(visited) > 0) {
  }
  while (AssignBySize(visited) > 0) {
  }
  int unassigned = 0;
  for (int t = 1; t <= n; ++t) unassigned += (IsTriangle(t) && !visited[t - 1]) ? 1 : 0;
  out << "Nbre de régions après RegionGrowing: " << m_regions.Size() << "\n"
      << "Nombre de triangles non contenus dans une région: " << unassigned << "\n";
  if (unassigned) return QVRDylDiag_OperationFailed;
  // Done last, when the triangle lists are complete.
  for (void* p : m_regions.Vector()) {
    if (!p) return QVRDylDiag_NoMemory;
    static_cast<QVRTqmMeshRegionImpl*>(p)->ComputeCurvatureValues();
  }
  out << "---> Fin de RegionGrowing\n";
  return QVRDylDiag_OK;
}

// Links the regions that touch, lets the graph merge them and writes the survivors back into
// `regions`. Each live triangle must already have a region; one without ends the step before
// anything is merged.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunRegionMerging(QVRRawCollPV& regions, bool artefactMode) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\n-----> Début de RegionMerging\n";
  if (regions.Size() == 1) {
    out << "1 seule région en entrée ==> Rien à faire\n"
        << "-----> Fin de RegionMerging\n\n";
    return QVRDylDiag_OK;
  }
  if (!HasMesh() || !m_triangleRecords) return QVRDylDiag_NoMemory;
  std::unique_ptr<QVRTqmRegionAdjacencyGraph> graph(NewGraph(regions, m_minRegionArea, m_sharpAngle));
  if (!graph) return QVRDylDiag_OperatorNotCreated;
  if (!m_quadricFitting) graph->DeactivateQuadricFitting();
  graph->SetNormalizationCoeff(m_normalizationCoeff);
  graph->SetMaxRegionsAndDistance(m_maxRegionsNumber, m_maxDistanceBetweenRegions);
  if (artefactMode) graph->SetPartialMode();
  graph->SetVerbose(m_verbose);
  out << "Création de la table de connectivité...";
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || !TriangleNeighbours(t, v, n)) continue;
    QVRTqmMeshRegionImpl* region = RegionOf(RecordOf(t));
    if (!region) return QVRDylDiag_NoMemory;
    for (int neighbour : n) {
      // Takes each pair of triangles once and skips borders: the pair 5 and 9 is handled at t = 5
      // and passed over at t = 9. Two regions are still linked once for every side they share.
      if (neighbour <= t) continue;
      QVRTqmMeshRegionImpl* other = RegionOf(RecordOf(neighbour));
      if (!other) return QVRDylDiag_NoMemory;
      if (other != region) graph->AddLink(region, other);
    }
  }
  out << "Done\n";
  const QVRDylDiag diag = graph->Run();
  // Also after a failure: the regions merged away are gone and must leave the list.
  graph->GetRegions(regions);
  graph.reset();
  if (diag) return diag;
  out << "-----> Fin de RegionMerging\n\n";
  return QVRDylDiag_OK;
}

// Moves a triangle with at least two sides against one other region into that region, unless a
// crease separates them, and returns the number moved. It is a single sweep in number order: a
// move is seen by later triangles, but earlier ones are not looked at again.
int QVRTqmMeshSegmentationOperatorImpl::StraightenRegionBorders() {
  // The records follow each move at once, so that the next triangles see it; the regions' lists
  // lose the moved triangles at the end.
  std::vector<unsigned char> moved(static_cast<size_t>(TriangleBound()) + 1, 0);
  // Live triangle counts. GetSize() would be too high during the sweep, because a region's list
  // still holds the triangles it has given away.
  std::unordered_map<const QVRTqmMeshRegionImpl*, int> left;
  for (void* p : m_regions.Vector())
    if (p) left[static_cast<QVRTqmMeshRegionImpl*>(p)] = static_cast<int>(static_cast<QVRTqmMeshRegionImpl*>(p)->GetSize());
  int count = 0;
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || !TriangleNeighbours(t, v, n)) continue;
    QVRTqmMeshTriangleAttribute* record = RecordOf(t);
    QVRTqmMeshRegionImpl* own = RegionOf(record);
    // A region keeps at least one triangle.
    if (!own || left[own] < 2) continue;
    QVRTqmMeshRegionImpl* across[3] = {nullptr, nullptr, nullptr};
    for (int s = 0; s < 3; ++s) across[s] = n[s] > 0 ? RegionOf(RecordOf(n[s])) : nullptr;
    QVRTqmMeshRegionImpl* other = nullptr;
    // Comparing each side with the next, wrapping round, covers all three pairs: for {B, own, B}
    // the match is found at s = 2 against side 0.
    for (int s = 0; s < 3 && !other; ++s)
      if (across[s] && across[s] != own && across[s] == across[(s + 1) % 3]) other = across[s];
    if (!other) continue;
    double normal[3];
    UnitNormal(t, normal);
    bool sharp = false;
    for (int s = 0; s < 3; ++s) {
      if (across[s] != other) continue;
      double m[3];
      UnitNormal(n[s], m);
      // A smaller cosine means a wider angle: at a limit of 0.7 a dot product of 0.5 is a crease.
      // One such side is enough to keep the triangle where it is. m_sharpCosine comes from
      // DetectSharpVertices, including any raised angle.
      sharp = sharp || normal[0] * m[0] + normal[1] * m[1] + normal[2] * m[2] < m_sharpCosine;
    }
    if (sharp) continue;
    moved[static_cast<size_t>(t)] = 1;
    --left[own];
    ++left[other];
    // Until the clean-up below, the triangle is in both regions' lists; its record tells which one
    // holds.
    other->AppendTriangle(t);
    record->SetContainingRegion(other);
    ++count;
  }
  if (count == 0) return 0;
  for (void* p : m_regions.Vector()) {
    auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
    QVRRawCollint* triangles = nullptr;
    if (!region || (region->GetAllTriangles(triangles), !triangles)) continue;
    std::vector<int>& list = triangles->Vector();
    // Both tests are needed: a moved triangle must leave its old list but stay in the one it was
    // appended to, where the record names the region.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int t) { return moved[static_cast<size_t>(t)] && RegionOf(RecordOf(t)) != region; }),
               list.end());
  }
  return count;
}

// Collects the boundary edges of all regions into m_boundaryEdges, which contour tracking then
// works on.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunExtractBoundaryEdges() {
  if (!HasMesh()) return QVRDylDiag_NoMemory;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\n-----> Création de la liste des edges frontière\n";
  // The call inside this print does the straightening, and it must come before the extraction,
  // since moved triangles change which edges lie on a border.
  out << "Triangles passés dans la région voisine: " << StraightenRegionBorders() << "\n";
  for (void* p : m_regions.Vector()) {
    if (!p) return QVRDylDiag_NoMemory;
    if (QVRDylDiag diag = static_cast<QVRTqmMeshRegionImpl*>(p)->ExtractBoundaryEdges(&m_boundaryEdges)) return diag;
  }
  out << "Nbre d'edges frontière: " << m_boundaryEdges.Size() << "\n"
      << "-----> Fin de l'extraction des edges frontière\n\n";
  return QVRDylDiag_OK;
}

// Gives the ends of the boundary edges their curvature directions, scores the edges, runs the
// tracker and deletes the edges it did not leave marked as correct boundary.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunContourTracking() {
  if (!HasMesh() || !m_curvature) return QVRDylDiag_NoMemory;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\n-----> Début de Contour Tracking\n"
      << "Calcul des directions de courbure pour les vertex frontière...\t";
  for (QVRTqmMeshEdge* edge : m_boundaryEdges.Vector()) {
    if (!edge) return QVRDylDiag_NoMemory;
    for (int v : {edge->GetFirstExtremity(), edge->GetSecondExtremity()}) {
      QVRTqmMeshClusterElement* element = ElementOf(v);
      if (!element) return QVRDylDiag_NoMemory;
      // Neighbouring edges share vertices, so the directions are computed once for each vertex.
      if (element->HasCurvatureDirections()) continue;
      double k1 = 0.0, k2 = 0.0, d1[3] = {0.0, 0.0, 0.0}, d2[3] = {0.0, 0.0, 0.0}, normal[3] = {0.0, 0.0, 0.0};
      m_curvature->GetCurvatures(v, k1, k2, d1, d2, normal, 1);
      element->SetCurvatureDirections(QVRMathVector(d1), QVRMathVector(d2));
    }
  }
  out << "OK\n"
      << "Calcul du score des edges frontière...";
  for (QVRTqmMeshEdge* edge : m_boundaryEdges.Vector()) ScoreEdge(edge);
  out << "OK\n";
  m_contourTracker.reset(NewContourTracking(&m_regions, &m_boundaryEdges));
  if (!m_contourTracker) return QVRDylDiag_NoMemory;
  // The tracker gets a plain pointer; m_curvature keeps ownership and must stay alive while the
  // tracker uses it.
  m_contourTracker->SetCurvatureOperator(m_curvature.get());
  m_contourTracker->SetVerbose(m_verbose);
  if (QVRDylDiag diag = m_contourTracker->Run()) {
    out << "@@@@@@@@@@ Erreur dans QVRTqmContourTrackingOperator\n";
    return diag;
  }
  for (QVRTqmMeshEdge*& edge : m_boundaryEdges.Vector()) {
    if (!edge || edge->IsCorrectBoundary()) continue;
    // Regions and vertex elements hold pointers to the edge, so they must drop it before the
    // delete.
    ForgetEdge(edge);
    delete edge;
    // The slot is emptied, not erased: the list keeps its length, Size() still counts it, and
    // later readers must expect nulls.
    edge = nullptr;
  }
  out << "-----> Fin de Contour Tracking\n\n";
  return QVRDylDiag_OK;
}

// Removes the edge from the regions on both sides and from its two end vertices, without deleting
// it. On those vertices the open CBE and PE lists are cleared entirely, not just of this edge.
void QVRTqmMeshSegmentationOperatorImpl::ForgetEdge(QVRTqmMeshEdge* edge) {
  int t[2] = {0, 0};
  EdgeTriangles(edge->GetFirstExtremity(), edge->GetSecondExtremity(), t[0], t[1]);
  for (int triangle : t)
    if (QVRTqmMeshRegionImpl* region = RegionOf(RecordOf(triangle))) region->RemoveBoundaryEdge(edge);
  for (int v : {edge->GetFirstExtremity(), edge->GetSecondExtremity()})
    if (QVRTqmMeshClusterElement* element = ElementOf(v)) {
      element->RemoveAllOpenCBE();
      element->RemoveAllPE();
      element->RemoveCBE(edge);
    }
}

// Turns each border loop into boundary edges already marked correct, and flags its vertices as
// lying on a final edge. A loop of n vertices gives n - 1 edges: {3, 8, 5, 3} gives 3-8, 8-5 and
// 5-3, so it closes only if the first vertex is repeated at the end.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunComputeRegionBoundaries() {
  if (!HasMesh()) return QVRDylDiag_NoMemory;
  std::vector<QVRTqmBorderLoop> loops;
  if (QVRDylDiag diag = BorderLoops(loops)) return diag;
  for (const QVRTqmBorderLoop& loop : loops) {
    if (loop.vertices.empty()) continue;
    // The loop below flags from the second vertex on, so the first is flagged here. A loop of one
    // vertex gets its flag but no edge.
    if (QVRTqmMeshClusterElement* first = ElementOf(loop.vertices.front())) first->SetOnFinalCBE(1);
    for (size_t k = 1; k < loop.vertices.size(); ++k) {
      QVRTqmMeshEdge* edge = new (std::nothrow) QVRTqmMeshEdge(loop.vertices[k - 1], loop.vertices[k]);
      if (!edge) return QVRDylDiag_NoMemory;
      m_boundaryEdges.Append(edge);
      edge->SetCorrectBoundary();
      for (int v : {loop.vertices[k - 1], loop.vertices[k]})
        if (QVRTqmMeshClusterElement* element = ElementOf(v)) element->AppendCBE(edge);
      if (QVRTqmMeshClusterElement* element = ElementOf(loop.vertices[k])) element->SetOnFinalCBE(1);
    }
  }
  return QVRDylDiag_OK;
}

/*
 * Refines triangle meshes by bisecting their larger triangles in passes, and strips levels of
 * detail from a base mesh. A pass lists the triangles with their areas, takes the mean, and splits
 * from the largest down until the areas fall below it. Passes repeat until the triangle count
 * exceeds the target or a pass changes nothing. The polygon version works on a private copy and
 * replaces the caller's polygon only at the end, whereas the poly-mesh versions change the
 * caller's mesh directly. Refinement by edge length repeats the polygon version until the mean
 * edge is short enough.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmRefinementPasses.h"
#include "QVRTqmServicesPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshBisector.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"

#include <algorithm>
#include <queue>
#include <vector>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using QVRTqmRefinementPasses::Candidate;
using QVRTqmRefinementPasses::MeanArea;

/// Replays the traces of a pass of the older paths.
void TracePass(int before, int after, int bisected) {
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " Infos Refine : OldNb Triangles = " << before << "\n"
         << "         New Nbtriangles = " << after << "\n"
         << " NbRefineTriangle = " << bisected << "\n";
}

void TraceEntry(int triangles, int target) {
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " On rentre dans RefineMesh " << triangles << "\n"
         << "        Nb faces topo = " << target << "\n";
}

void TraceMean(double mean) {
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " MeanArea = " << mean << "\n";
}

/// Splits triangles one at a time, counting the splits and adding three triangles per split to
/// a size estimate.
struct SplitCounter {
  QVRPolyMeshBisector bisector{nullptr, nullptr, nullptr};
  int bisected = 0;

  /// Splits t (a dead triangle is skipped); true when the walk stops there: with `stopAtTarget`,
  /// the estimate exceeds the target.
  bool Split(QVRIPolyMesh* mesh, int t, int& estimate, bool stopAtTarget, int target) {
    // The candidate list is made before the pass, so an earlier split may already have used up a
    // triangle on it; a failed run is therefore normal and costs nothing in the estimate.
    if (!bisector.Run(mesh, t)) return false;
    ++bisected;
    // From 100 with a target of 110, the estimate goes 103, 106, 109, 112, and the walk stops
    // after the fourth split. The real count may differ, which is why the loops around the passes
    // ask the mesh itself.
    estimate += 3;
    return stopAtTarget && estimate > target;
  }
};

/// State of the refinement of the working copy of a polygon.
struct PolygonRefinement {
  PolygonRefinement(QVRIPolyMesh* work, int count, bool stop, double areaFloor)
      : mesh(work), target(count), stopAtTarget(stop), floor(areaFloor) {}

  QVRIPolyMesh* mesh;
  int target;
  bool stopAtTarget;
  double floor;
  int estimate = 0;         // older path: runs on across passes
  double totalArea = -1.0;  // newer path: measured in the first pass
  int bisectedTotal = 0;
  bool noIterator = false;

  /// One older-path pass; the number of triangles bisected.
  int OlderPass(std::vector<Candidate>& candidates);
  /// One newer-path pass; the number of triangles bisected.
  int NewerPass(const std::vector<Candidate>& candidates);
  void Run(bool newer);
};

// Sorting makes the first area below the mean the end of the useful candidates. A target of 0
// turns that limit off, so the whole list is tried. `candidates` is reordered in place.
int PolygonRefinement::OlderPass(std::vector<Candidate>& candidates) {
  const double mean = MeanArea(candidates);
  TraceMean(mean);
  QVRTqmRefinementPasses::SortLargestFirst(candidates, true);
  SplitCounter splits;
  for (const Candidate& c : candidates) {
    if (target != 0 && c.area < mean) break;
    if (splits.Split(mesh, c.triangle, estimate, stopAtTarget, target)) break;
  }
  return splits.bisected;
}

int PolygonRefinement::NewerPass(const std::vector<Candidate>& candidates) {
  if (candidates.empty()) return 0;
  if (totalArea < 0.0) {
    totalArea = 0.0;
    for (const Candidate& c : candidates) totalArea += c.area;
  }
  // Bisection keeps the total area: the first total over this pass's count follows the mean.
  const double mean = totalArea / static_cast<double>(candidates.size());
  // Puts the largest area on top and, among equal areas, the lowest triangle number, so the order
  // of splits is repeatable. Triangles born in this pass are not pushed; they wait for the next
  // listing.
  auto lower = [](const Candidate& a, const Candidate& b) {
    return a.area < b.area || (a.area == b.area && a.triangle > b.triangle);
  };
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(lower)> heap(lower, candidates);
  // Starts again from the real count in each pass, unlike the member `estimate` that the older
  // path carries along.
  int passEstimate = mesh->GetNbTriangles();
  SplitCounter splits;
  while (!heap.empty()) {
    const Candidate top = heap.top();
    heap.pop();
    if (target != 0 && top.area < mean) break;
    if (splits.Split(mesh, top.triangle, passEstimate, stopAtTarget, target)) break;
  }
  return splits.bisected;
}

void PolygonRefinement::Run(bool newer) {
  estimate = mesh->GetNbTriangles();
  if (!newer) TraceEntry(estimate, target);
  while (true) {
    const int before = mesh->GetNbTriangles();
    // Strictly above: a mesh that has exactly the target count still gets a pass.
    if (target != 0 && before > target) break;
    std::vector<Candidate> candidates;
    if (!QVRTqmRefinementPasses::ListTriangles(mesh, floor, candidates)) {
      noIterator = true;
      break;
    }
    const int bisected = newer ? NewerPass(candidates) : OlderPass(candidates);
    bisectedTotal += bisected;
    const int after = mesh->GetNbTriangles();
    // The newer path ends when the triangle count stands still, the older one when no split
    // succeeded. Without this exit an unreachable target would loop for ever.
    if (newer ? after == before : bisected == 0) break;
    if (stopAtTarget && after > target) break;
    if (!newer) TracePass(before, after, bisected);
    // A target of 0 means a single pass, not refinement without end.
    if (target == 0) break;
  }
}

bool CopyWithVertexRange(QVRIPolyMesh* source, QVRIPolyMesh* target) {
  QVRPolyMeshCopyOper copy;
  copy.ForceComputeVertexRange(1);
  return copy.Run(source, target);
}

/// A new polygon of the factory holding the mesh, or null (nothing left behind).
QVRFyrPolygon* PolygonOf(QVRGeoFactory* factory, QVRIPolyMesh* mesh) {
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  QVRFyrPolygon* polygon = protectedFactory ? protectedFactory->CreateFyrPolygon(nullptr) : nullptr;
  if (!polygon) return nullptr;
  bool copied = false;
  {
    QVRTqmPolygonSession session(polygon);
    MeshHolder view = QVRTqmPolygonView(polygon);
    copied = view && CopyWithVertexRange(mesh, view.Get());
  }
  // The inner scope has closed the session and released the view by now, so the polygon can be
  // removed or refreshed.
  if (!copied) {
    protectedFactory->RemoveObject(polygon, 1);
    return nullptr;
  }
  polygon->Refresh();
  polygon->Finalize();
  return polygon;
}

}  // namespace

// Returns without a status: when the input is missing, already has `target` triangles or cannot be
// copied, `polygon` is simply unchanged. A target of 0 skips the count tests and asks for one
// pass. The newer path needs both the caller's flag and the switch being off.
void QVRTqmBaseMeshServices::RefineMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int target,
                                        unsigned char stopAtTarget, unsigned char newerPath) {
  if (!polygon || !factory) return;
  const int onEntry = polygon->GetNbTriangles(true);
  if (target != 0 && onEntry >= target) return;
  const bool newer = newerPath && !Cancel_NewRefineVersion_Kpl3;

  MeshHolder work = MeshHolder::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
  {
    QVRTqmPolygonSession session(polygon);
    MeshHolder view = QVRTqmPolygonView(polygon);
    if (!view || !work || !CopyWithVertexRange(view.Get(), work.Get())) return;
  }
  QVRMathBox box;
  const double diagonal = work->GetBoundingBox(box) ? box.GetDiagonal() : 0.0;
  if (target != 0 && work->GetNbTriangles() >= target) return;
  // The floor is the square of a length, compared with areas. A diagonal of 500 and a resolution
  // of 0.001 give r = 0.5 and a floor of 0.25, which keeps slivers that are tiny for the model's
  // size from being split further.
  const double r = std::max(factory->GetResolution(0), diagonal / 1000.0);
  PolygonRefinement refinement(work.Get(), target, stopAtTarget != 0, r * r);
  refinement.Run(newer);
  work->Compact();

  // The caller's polygon is replaced only by a refined copy.
  if (!refinement.noIterator && refinement.bisectedTotal > 0) {
    if (QVRFyrPolygon* refined = PolygonOf(factory, work.Get())) {
      // The old polygon is removed through the factory that owns it, which need not be the one
      // passed in. Other pointers the caller holds to it are no longer valid; only `polygon` is
      // updated.
      QVRGeoFactory* owner = polygon->GetFactory() ? polygon->GetFactory() : factory;
      owner->Remove(polygon, 1);
      polygon = refined;
    }
  }
  if (!newer)
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " On sort de RefineMesh " << polygon->GetNbTriangles(true) << "\n"
           << "        nbTrInput = " << onEntry << "\n";
}

// Here a target of 0 has no special meaning: a mesh with any triangle is already above it and is
// returned as it is.
void QVRTqmBaseMeshServices::RefineMesh(QVRGeoFactory* factory, QVRIPolyMesh*& mesh, int target,
                                        unsigned char stopAtTarget) {
  if (!mesh || !factory || mesh->GetNbTriangles() > target) return;
  TraceEntry(mesh->GetNbTriangles(), target);
  const double r = factory->GetResolution(0);
  int estimate = mesh->GetNbTriangles();
  while (mesh->GetNbTriangles() <= target) {
    std::vector<Candidate> records;
    if (!QVRTqmRefinementPasses::ListTriangles(mesh, 0.0, records)) return;
    std::vector<Candidate> aboveFloor;
    for (const Candidate& c : records)
      if (c.area >= r * r) aboveFloor.push_back(c);
    if (aboveFloor.empty()) return;
    const double mean = MeanArea(aboveFloor);
    TraceMean(mean);
    // The full list is sorted, yet triangles under the floor are not split: the mean comes from
    // areas of at least r * r, so it is no smaller than that, and the walk breaks first.
    QVRTqmRefinementPasses::SortLargestFirst(records, true);
    const int before = mesh->GetNbTriangles();
    SplitCounter splits;
    for (const Candidate& c : records) {
      if (c.area < mean) break;
      if (splits.Split(mesh, c.triangle, estimate, stopAtTarget, target)) break;
    }
    // Compacting ends each pass, and the next one lists the triangles afresh, so no triangle
    // number is carried across it.
    mesh->Compact();
    if (stopAtTarget && mesh->GetNbTriangles() > target) return;
    TracePass(before, mesh->GetNbTriangles(), splits.bisected);
    if (splits.bisected == 0) return;
  }
}

// Differs from the void version in reporting a status, in dropping candidates under the mean
// before sorting, and in restarting the estimate each pass. Reaching the target and finding
// nothing left to split both count as success; a failed listing does not, though earlier passes
// remain in the mesh.
long QVRTqmBaseMeshServices::StableRefineMesh(QVRGeoFactory* factory, QVRIPolyMesh*& mesh, int target,
                                              unsigned char stopAtTarget) {
  if (!mesh || !factory) return QVR_E_FAIL;
  if (mesh->GetNbTriangles() > target) return QVR_S_OK;
  const double length = factory->GetToleranceObject()->GetLength();
  const double floor = length * length;
  while (mesh->GetNbTriangles() <= target) {
    std::vector<Candidate> records;
    if (!QVRTqmRefinementPasses::ListTriangles(mesh, floor, records)) return QVR_E_FAIL;
    if (records.empty()) return QVR_S_OK;
    const double mean = MeanArea(records);
    std::vector<Candidate> candidates;
    for (const Candidate& c : records)
      if (c.area >= mean) candidates.push_back(c);
    TraceMean(mean);
    QVRTqmRefinementPasses::SortLargestFirst(candidates, false);
    int estimate = mesh->GetNbTriangles();
    SplitCounter splits;
    // Only the pass ends here; the outer loop decides on the real count. If four splits took the
    // estimate from 100 to 112 but the mesh only to 108, a target of 110 brings another pass.
    for (const Candidate& c : candidates)
      if (splits.Split(mesh, c.triangle, estimate, stopAtTarget, target)) break;
    mesh->Compact();
    if (splits.bisected == 0) return QVR_S_OK;
  }
  return QVR_S_OK;
}

void QVRTqmBaseMeshServices::RefineMeshByEdgeLength(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, double length) {
  // Written as a negated comparison so that a NaN length is refused too, along with one not above
  // the resolution.
  if (!factory || !polygon || !(factory->GetResolution(0) < length)) return;
  const int onEntry = polygon->GetNbTriangles(true);
  double mean = 0.0;
  EstimateMeanEdgeOfMesh(polygon, mean);
  int count = onEntry;
  // Stops a tenth below the requested length: for 10, passes go on until the mean edge is 9 or
  // less.
  while (mean > 0.9 * length) {
    // Target 0 gives one older-path pass over all candidates. It may replace the polygon, so the
    // mean and the count are read again through the updated pointer.
    RefineMesh(factory, polygon, 0, 0, 0);
    EstimateMeanEdgeOfMesh(polygon, mean);
    const int now = polygon->GetNbTriangles(true);
    // An unchanged count means the pass split nothing, and a further one would start from the same
    // mesh.
    if (now == count) break;
    count = now;
  }
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " OldNbTriangles : " << onEntry << "\n"
         << "    NewNbTriangles = " << polygon->GetNbTriangles(true) << "\n";
}

// Goes through vertices, edges and faces in that order, touching only elements that carry levels
// of detail. A list that is not delivered ends the call at that point.
void QVRTqmBaseMeshServices::RemoveLevelOfDetailsOnbasemesh(int level, QVRDylMesh*& mesh) {
  if (!mesh) return;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return;
  for (QVRDylVertex* v : vertices->Vector())
    if (v && v->HasLevelOfDetails()) v->RemoveLevelOfDetails(level);
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return;
  for (QVRDylEdge* e : edges->Vector())
    if (e && e->HasLevelOfDetails()) e->RemoveLevelOfDetails(level);
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  if (!faces) return;
  for (QVRDylFace* f : faces->Vector())
    if (f && f->HasLevelOfDetails()) f->RemoveLevelOfDetails(level);
}

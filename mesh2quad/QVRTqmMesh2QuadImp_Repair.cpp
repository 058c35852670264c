/*
 * Repairs a quad base mesh after remeshing and brings its holes back in line with those of the
 * input. CheckAndRepairBaseMesh runs the light repair first (valence two, very high valence, short
 * edges, stray components), then HoleStage, then ReopenCoveredHoles on what that stage left.
 * Several steps take the mesh as a reference to a pointer and may put another mesh in its place,
 * so pointers to its cells don't outlive such a call. Holes are passed around as one seed edge per
 * border, from which the full border is walked again when needed. NbHolesOfInput and HolesOfInput
 * must describe the current working mesh before the hole stage runs.
 */
#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmPerformFillOneHole.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRJoxFixInternalValence2Operator.h"
#include "QVRJoxMeshTopoModifOperator.h"
#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRTimes.h"
#include "QVRTolerance.h"

#include <memory>
#include <vector>

namespace {

constexpr int kSmoothingIterations = 5;
constexpr int kFillPasses = 1000;
// Inner vertices of at least this valence count for the passes of remove_big_valences; those of
// this valence or less are left.
constexpr int kBigValence = 7;
constexpr int kKeptValence = 9;
// The run's own timings use slot 8, so a reset of this slot leaves them alone.
constexpr int kTimerSlot = 9;
// Share in percent of the faces over the working mesh's holes that must lie off the first row
// around the borders for the reopening to cut them out.
constexpr double kReopenedShare = 10.0;

// A null seed and a failed walk both give false; callers then skip that border and go on with the
// next.
bool BorderOf(QVRDylEdge* seed, QVRListPtrQVRDylEdge& edges, QVRListPtrQVRDylVertex& vertices) {
  return seed && QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, edges, vertices) == QVRDylDiag_OK;
}

// Repairs the inner vertices of valence two; false when no topology operator can be made.
bool FixValenceTwo(QVRDylMesh* mesh) {
  // True tells that the mesh could be examined, not that something was repaired: a mesh without
  // such vertices gives true as well.
  std::unique_ptr<QVRJoxMeshTopoModifOperator> topology(QVRJoxCreateMeshTopoModifOperator(mesh));
  if (!topology) return false;
  if (topology->GetDiagnostic(0) == QVRDylDiag_InvalidValenceTwoVertex) {
    std::unique_ptr<QVRJoxFixInternalValence2Operator> fix(QVRJoxCreateFixInternalValence2Operator(mesh, nullptr));
    if (fix) fix->Run();
  }
  return true;
}

// Prints both diagnostics but returns that of CheckValidity alone. RepairEdgesAndComponents relies
// on it to decide whether short edges have to go.
QVRDylDiag Checkpoint(QVRDylMesh* mesh, const char* label) {
  const QVRDylDiag d1 = mesh->Check();
  if (d1 != QVRDylDiag_OK)
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << label << ToString(d1) << "\n";
  const QVRDylDiag d2 = mesh->CheckValidity();
  if (d2 != QVRDylDiag_OK)
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << label << ToString(d2) << "\n";
  return d2;
}

const QVRTolerance* ModelTolerance(QVRGeoFactory* factory) {
  return factory ? factory->GetToleranceObject() : QVRGetDefaultTolerance();
}

void PrintFailedFill(int edges) {
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << " ------------- Echec Fill dans Rattrape de petits trous : NbEdges = " << edges << "\n";
}

// Positions in `live` of the cells held in `set`.
template <class Cell>
std::vector<int> RanksIn(const std::vector<Cell*>& live, const QVRMapOfPtrToInt& set) {
  // Ranks start at 0 and stand in for pointers, which mean nothing in a copy of the mesh. With
  // live cells a, b, c, d and a set holding b and d the result is 1, 3; FillWithRanks on the copy
  // then picks its second and fourth cells.
  std::vector<int> ranks;
  for (size_t i = 0; i < live.size(); ++i)
    if (set.Contains(live[i])) ranks.push_back(static_cast<int>(i));
  return ranks;
}

// Counterpart of RanksIn: it holds as long as the copy lists its cells in the order of the mesh
// the ranks were taken from. A rank past the end is skipped.
template <class Cell>
void FillWithRanks(const std::vector<Cell*>& live, const std::vector<int>& ranks, QVRMapOfPtrToInt& set) {
  set.RemoveAll();
  for (int rank : ranks)
    if (static_cast<size_t>(rank) < live.size()) set.Insert(live[rank], 1);
}

std::vector<QVRDylVertex*> LiveVertices(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* list = nullptr;
  return mesh->GetVertices(list) > 0 && list ? list->Vector() : std::vector<QVRDylVertex*>();
}

std::vector<QVRDylFace*> LiveFaces(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* list = nullptr;
  return mesh->GetFaces(list) > 0 && list ? list->Vector() : std::vector<QVRDylFace*>();
}

}  // namespace

// Edges left without a face by removed faces, and then vertices left without an edge: the base
// mesh keeps them, but they belong to no surface and stop the walks along the new borders.
void QVRTqmMesh2QuadImp::RemoveLooseCells(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (mesh->GetEdges(edges) > 0 && edges) {
    // Walks a copy of the list, since the removals change the mesh that owns it. Edges go first: a
    // vertex whose last edges were loose has no edge left only after this loop.
    const std::vector<QVRDylEdge*> all = edges->Vector();
    for (QVRDylEdge* edge : all)
      if (edge && !edge->IsRemoved() && !edge->GetFirstFace() && !edge->GetSecondFace()) mesh->RemoveEdge(edge);
  }
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (mesh->GetVertices(vertices) > 0 && vertices) {
    const std::vector<QVRDylVertex*> all = vertices->Vector();
    for (QVRDylVertex* vertex : all) {
      QVRListPtrQVRDylEdge* around = nullptr;
      if (vertex && !vertex->IsRemoved() && vertex->GetEdges(around) == 0) mesh->RemoveVertex(vertex);
    }
  }
}

// Gives one seed edge per hole border. The list is empty for a mesh without holes and also when
// the detection fails, so an empty list alone doesn't prove that the mesh is closed.
QVRListPtrQVRDylEdge QVRTqmMesh2QuadImp::HoleSeeds(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge seeds;
  int largest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, largest) != QVRDylDiag_OK || largest == 0)
    seeds.RemoveAll();
  return seeds;
}

// On success the caller's mesh is released and its pointer moved to the copy, so faces, edges and
// vertices held from before are no longer usable. The second way of copying is tried when the
// first gives nothing; if both fail, the mesh stays as it was.
void QVRTqmMesh2QuadImp::KeepLargestComponent(QVRDylMesh*& mesh) {
  if (!mesh) return;
  QVRListPtrQVRDylFace faces;
  QVRTqmBaseMeshServices2::SearchLargestComponentConnexe_2(mesh, faces);
  QVRDylMesh* copy = nullptr;
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(mesh, faces, copy);
  if (!copy) {
    copy = QVRDylCreateMesh();
    if (copy) copy->CopyFaces(faces);
  }
  if (!copy) return;
  mesh->Release();
  mesh = copy;
}

// Fills one border: the fill-one-hole operator when LevelImproveCpu asks for it, else the plain
// fill (FillOneHole on the model tolerance, or FillOneHole_2 on the operator's). 0 on success; -1
// when no operator could be made.
int QVRTqmMesh2QuadImp::FillBorder(QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, bool second, bool sharp) {
  // The new vertices are collected because the fill calls ask for a list; they are not handed
  // back. `sharp` matters on the operator's road, `second` on the plain one.
  QVRListPtrQVRDylVertex created;
  if (LevelImproveCpu > 0) {
    std::unique_ptr<QVRTqmPerformFillOneHole> fill(
        QVRCreatePerformFillOneHole(SoftwareConfiguration, Tolerance, mesh, border));
    if (!fill) return -1;
    if (sharp) fill->TrySharpOptionInErrorCase(true);
    const int result = fill->Run();
    fill->GetListOfNewVertex(created);
    return result;
  }
  unsigned char filled = 0;
  if (second) return QVRTqmBaseMeshServices2::FillOneHole_2(Tolerance, border, mesh, filled, created, nullptr);
  return QVRTqmBaseMeshServices::FillOneHole(const_cast<QVRTolerance*>(ModelTolerance(GeoFactory)), border, mesh,
                                             filled, created, nullptr);
}

// The valence-two fix runs on both sides of remove_big_valences, as cutting and refilling fans
// changes the valences around them. The mesh pointer is tested again after the steps that may
// replace it.
void QVRTqmMesh2QuadImp::CheckAndRepairBaseMeshLight(QVRDylMesh*& mesh, unsigned char flag) {
  if (!mesh || !FixValenceTwo(mesh)) return;
  Checkpoint(mesh, " Verification du baseMesh before remove_big_valences ");
  QVRResetTimes(kTimerSlot);
  // ReopenCoveredHoles passes 0 here, so its second trip through the light repair leaves the fans
  // of high valence alone.
  if (flag) remove_big_valences(mesh);
  double wall = 0.0, cpu = 0.0;
  QVRGetTimes(kTimerSlot, wall, cpu);
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " PrintCPUQhn remove_big_valences : " << cpu / 1000.0 << "\n";
  if (!mesh || !FixValenceTwo(mesh)) return;
  RepairEdgesAndComponents(mesh);
  if (mesh) Checkpoint(mesh, " Verification du baseMesh After MeshInvalidConnexity  ");
}

// Short edges, incompatible border vertices and stray components, after a valence-two fix.
void QVRTqmMesh2QuadImp::RepairEdgesAndComponents(QVRDylMesh*& mesh) {
  // Short edges are removed only when the validity check reports them, so a mesh with another
  // diagnostic goes straight on to the border repair.
  if (Checkpoint(mesh, " Verification du baseMesh After InvalidValenceTwoVertex ") == QVRDylDiag_EdgeLenghtMin) {
    QVRListPtrQVRDylVertex kept;
    QVRListPtrQVRDylEdge removed;
    QVRTqmBaseMeshServices::RemoveSmallEdges(0.01, 0.01, kept, mesh, removed);
    Checkpoint(mesh, " Verification du baseMesh After RemoveSmallEdges ");
  }
  QVRTqmBaseMeshServices2::RemoveMeshIncompatibility_2(mesh);
  // Comes last so that a piece split off by the steps before is dropped too.
  KeepLargestComponent(mesh);
}

// The order matters: holes are compared with the input's once the light repair has settled the
// mesh, and covered holes are looked for after the fills, which can cover some themselves. A hole
// stage that ended early skips the reopening.
void QVRTqmMesh2QuadImp::CheckAndRepairBaseMesh(QVRDylMesh*& mesh) {
  if (!mesh) return;
  CheckAndRepairBaseMeshLight(mesh, 1);
  if (DisableHoleCheckFlag || !mesh) return;
  if (HoleStage(mesh) && mesh && _working_polymesh) ReopenCoveredHoles(mesh);
}

// Cuts out faces that lie over holes of the working mesh. A face must pass three filters: it is a
// candidate, it is off the first row around the borders, and a hole side crosses it. The result is
// checked as a whole and undone if it fails.
void QVRTqmMesh2QuadImp::ReopenCoveredHoles(QVRDylMesh*& mesh) {
  if (!mesh) return;
  int inputHoles = 0;
  QVRListPtrQVRDylFace crossed;
  const QVRListPtrQVRDylFace candidates = FacesOverInputHoles(mesh, inputHoles, crossed);
  // Also keeps the share computed below from dividing by zero.
  if (candidates.Size() == 0) return;
  QVRMapOfPtrToInt crossedFaces;
  for (QVRDylFace* face : crossed.Vector()) crossedFaces.Insert(face, 1);
  QVRListPtrQVRDylVertex borderVertices;
  QVRListPtrQVRDylFace ring;
  QVRTqmBaseMeshServices::GetNrowsAroundBorders(1, mesh, borderVertices, ring);
  QVRMapOfPtrToInt ringFaces;
  for (QVRDylFace* face : ring.Vector()) ringFaces.Insert(face, 1);
  QVRListPtrQVRDylFace inside;
  for (QVRDylFace* face : candidates.Vector())
    if (!ringFaces.Contains(face)) inside.Append(face);
  // With 40 candidates, 4 of them off the ring give 10 percent and nothing is cut; 5 give 12.5
  // percent and the work goes on. A low share means that the candidates mostly hug borders that
  // are already open.
  if (inside.Size() * 100.0 / candidates.Size() <= kReopenedShare) return;
  // A hole side along an edge or through a corner of the mesh lies on two faces or more, and the
  // face it gave is a tie: only the faces that a side crosses are cut.
  QVRListPtrQVRDylFace cut;
  for (QVRDylFace* face : inside.Vector())
    if (crossedFaces.Contains(face)) cut.Append(face);
  if (cut.Size() == 0) return;
  // The mesh before the cut comes back when the cut leaves holes the working mesh does not have,
  // a broken mesh or no face at all.
  QVRTqmRefHolder<QVRDylMesh> backup = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(mesh, 0));
  // Without a way back no face is removed.
  if (!backup) return;
  for (QVRDylFace* face : cut.Vector()) {
    QVRDylFace* removed = face;
    mesh->RemoveFace(removed);
  }
  // The loose edges and vertices must go before the repair, which walks the new borders.
  RemoveLooseCells(mesh);
  mesh->Check();
  CheckAndRepairBaseMeshLight(mesh, 0);
  // The null test has to stand first, as the repair may change the pointer. The hole count is an
  // upper limit: with 2 input holes, a result with 2 or fewer passes and one with 3 is undone.
  if (!mesh || mesh->GetNbFaces() < 1 || mesh->Check() != QVRDylDiag_OK || HoleSeeds(mesh).Size() > inputHoles) {
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
      *out << " Reopening of covered holes undone : NbHolesOfPolyMesh = " << inputHoles << "\n";
    if (mesh) mesh->Release();
    // Detach hands the backup over to the caller's pointer, in place of the mesh released just
    // above.
    mesh = backup.Detach();
  }
}

// Same chain as CheckAndRepairBaseMesh, but big valences are treated unconditionally, a further
// valence-two fix precedes the hole stage, and covered holes are not reopened.
void QVRTqmMesh2QuadImp::old_check_repair_BaseMesh(QVRDylMesh*& mesh) {
  if (!mesh || !FixValenceTwo(mesh)) return;
  Checkpoint(mesh, " Verification du baseMesh before remove_big_valences ");
  remove_big_valences(mesh);
  if (!mesh || !FixValenceTwo(mesh)) return;
  RepairEdgesAndComponents(mesh);
  if (!mesh) return;
  Checkpoint(mesh, " Verification du baseMesh After MeshInvalidConnexity  ");
  if (!FixValenceTwo(mesh)) return;
  Checkpoint(mesh, " Verification du baseMesh After InvalidValenceTwoVertex ");
  if (!DisableHoleCheckFlag) HoleStage(mesh);
}

// Holes of the base mesh against those of the input: a closed input gets every hole filled, an
// open one the holes that match none of its own; then the final valence-two check. False when
// the stage ended early.
bool QVRTqmMesh2QuadImp::HoleStage(QVRDylMesh*& mesh) {
  QVRDylDiag diag = QVRDylDiag_OK;
  // A closed input allows no hole in the result, so every border found is one to fill. An open
  // input needs the matching in FindNewHolesOnBaseMesh first, or its own holes would be closed as
  // well.
  if (NbHolesOfInput == 0) {
    if (LevelReduceSingularities > 0 && !OnlyRemesh) {
      const QVRListPtrQVRDylEdge seeds = HoleSeeds(mesh);
      // Nothing to smooth or fill: the stage ends here, without the final valence-two check, and
      // its false also keeps CheckAndRepairBaseMesh from reopening holes.
      if (seeds.Size() == 0) return false;
      SmoothBorders(seeds);
      mesh->Check();
    }
    unsigned char filled = 0;
    QVRListPtrQVRDylVertex created;
    if (LevelImproveCpu < 1)
      QVRTqmBaseMeshServices2::DetectHolesAndFill_2(Tolerance, kFillPasses, mesh, filled, created);
    else
      QVRTqmBaseMeshServices2::DetectHolesAndFill_2(SoftwareConfiguration, Tolerance, kFillPasses, mesh, filled, created);
    diag = Checkpoint(mesh, " Verification du baseMesh After :DetectHolesAndFill ");
    // What the joint fill left open is tried again border by border, with a fresh list of seeds
    // because the fill changed the mesh.
    if (mesh->IsClosed() == 0) {
      const QVRListPtrQVRDylEdge seeds = HoleSeeds(mesh);
      if (seeds.Size() == 0) return false;
      for (QVRDylEdge* seed : seeds.Vector()) {
        QVRListPtrQVRDylEdge edges;
        QVRListPtrQVRDylVertex border;
        if (!BorderOf(seed, edges, border)) continue;
        // Smoothing moves the border before the fill builds on it, so it has to come first.
        if (LevelReduceSingularities > 0 && !OnlyRemesh) smooth_vertices_before_fill_hole(kSmoothingIterations, border);
        if (FillBorder(border, mesh, false, false) > 0) PrintFailedFill(edges.Size());
      }
      FixValenceTwo(mesh);
      if (mesh->IsClosed() == 0)
        if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " Print QuadToMesh : Maillage ferme mais baseMesh ouvert\n";
    }
  } else {
    QVRListPtrQVRDylEdge seeds;
    FindNewHolesOnBaseMesh(mesh, seeds);
    int failed = 0;
    // Only the borders without a counterpart in the input are filled; the others stay open on
    // purpose.
    for (QVRDylEdge* seed : seeds.Vector()) {
      QVRListPtrQVRDylEdge edges;
      QVRListPtrQVRDylVertex border;
      if (!seed) continue;
      diag = QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, edges, border);
      if (diag != QVRDylDiag_OK) continue;
      if (LevelReduceSingularities > 0 && !OnlyRemesh) smooth_vertices_before_fill_hole(kSmoothingIterations, border);
      const int result = FillBorder(border, mesh, true, true);
      // The failures are counted apart because the next border overwrites `diag`, which serves the
      // closing message and not the return value.
      if (result > 0) diag = static_cast<QVRDylDiag>(result), ++failed;
    }
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
      *out << " PrintQhn : NbHolesToFill " << seeds.Size() << "          Nb Fill KO = " << failed << "\n";
    // Counted anew after the fills. An input with 3 holes and a base mesh left with 4, or with 2,
    // raises the flag; this stage never lowers it, and RemeshComponent clears it before each
    // piece.
    const int holes = HoleSeeds(mesh).Size();
    if (holes != NbHolesOfInput) {
      if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
        *out << " Print QuadToMesh : Maillage Ouvert avec " << NbHolesOfInput << " bords  et base mesh resultat avec "
             << holes << " bords ." << "\n";
      HolesMismatch = true;
    }
  }
  if (!FixValenceTwo(mesh)) return false;
  Checkpoint(mesh, " Verification du baseMesh After Fill Holes  ");
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " End of CheckAndRepairBaseMesh wih diag : " << ToString(diag) << "\n";
  return true;
}

void QVRTqmMesh2QuadImp::SmoothBorders(const QVRListPtrQVRDylEdge& seeds) {
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex border;
    if (BorderOf(seed, edges, border)) smooth_vertices_before_fill_hole(kSmoothingIterations, border);
  }
}

// Holes of the base mesh that match no hole of the input by size and place.
void QVRTqmMesh2QuadImp::FindNewHolesOnBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds) {
  // Emptied before the tests, so an early return means that there is no hole to fill.
  seeds.RemoveAll();
  if (!mesh || HolesOfInput.empty() || NbHolesOfInput == 0 || !_working_polymesh) return;
  // A hole is known by the mean of its border points and the diagonal of their box, which can be
  // compared between meshes that share no vertex numbers.
  struct Hole {
    QVRMathPoint centre{0.0, 0.0, 0.0};
    double diagonal = 0.0;
  };
  std::vector<Hole> input;
  for (const QVRRawCollint& list : HolesOfInput) {
    Hole hole;
    QVRMathBox box;
    const int m = list.Size();
    // The lists count from 1 and repeat their first vertex at the end, so the last entry is left
    // out. For 4, 7, 9, 4 the loop reads three vertices and the sum is divided by 3; counting the
    // repeat would pull the centre toward vertex 4.
    for (int k = 1; k < m; ++k) {
      QVRMathPoint p;
      if (list[k] != 0 && _working_polymesh->GetVertexPosition(list[k], p)) hole.centre += p, box.AddInside(p);
    }
    if (m > 1) hole.centre *= 1.0 / (m - 1);
    hole.diagonal = box.GetDiagonal();
    input.push_back(hole);
  }
  const QVRListPtrQVRDylEdge baseSeeds = HoleSeeds(mesh);
  // Equal counts are taken as the same holes, without comparing places, and nothing is reported.
  if (baseSeeds.Size() == 0 || baseSeeds.Size() == NbHolesOfInput) return;
  std::vector<Hole> base(baseSeeds.Size());
  for (int j = 0; j < baseSeeds.Size(); ++j) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex border;
    // `base` counts from 0 and the seed list from 1, hence the shift. A border that can't be
    // walked keeps a diagonal of 0, matches nothing below and so ends up among the holes to fill.
    if (!BorderOf(baseSeeds[j + 1], edges, border) || border.Size() == 0) continue;
    QVRMathBox box;
    for (QVRDylVertex* v : border.Vector()) base[j].centre += v->GetPoint(), box.AddInside(v->GetPoint());
    base[j].centre *= 1.0 / border.Size();
    base[j].diagonal = box.GetDiagonal();
  }
  std::vector<bool> matched(base.size(), false);
  for (const Hole& hole : input) {
    int chosen = -1;
    double best = QVRdoubleMax;
    for (size_t j = 0; j < base.size(); ++j) {
      // The sizes may differ by half: an input diagonal of 10 against 8 gives 1.25 and is a
      // candidate, against 6 it gives 1.67 and against 25 it gives 0.4, both refused. The -1
      // stands for a base hole without size and falls below the lower limit.
      const double ratio = base[j].diagonal > 0.0 ? hole.diagonal / base[j].diagonal : -1.0;
      if (ratio < 0.5 || ratio > 1.5) continue;
      // Among the holes of fitting size the nearest centre wins; squared distances order them just
      // as well as true ones.
      const double d = hole.centre.SquareDistanceTo(base[j].centre);
      if (d < best) best = d, chosen = static_cast<int>(j);
    }
    // The same base hole may be the nearest for two input holes; it is then simply marked twice.
    if (chosen >= 0) matched[chosen] = true;
  }
  for (size_t j = 0; j < base.size(); ++j)
    if (!matched[j]) seeds.Append(baseSeeds[static_cast<int>(j) + 1]);
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << " _NbLoops = " << NbHolesOfInput << "        oSeedEdgeOfEachBorder.Size() = " << baseSeeds.Size()
         << "       Nb HolesToFill = " << seeds.Size() << "\n";
}

// The fans around inner vertices of very high valence are cut out and their holes filled again,
// the highest valence first.
void QVRTqmMesh2QuadImp::remove_big_valences(QVRDylMesh*& mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  const int n = mesh ? mesh->GetVertices(vertices) : 0;
  if (!vertices || n < 1) return;
  int count = 0;
  for (QVRDylVertex* v : vertices->Vector()) count += v && v->IsInner() && v->GetNbEdges() >= kBigValence;
  // One pass per full percent of such vertices, plus one. With 1000 vertices, 25 of them counted,
  // 2.5 is cut to 2 and gives 3 passes; a mesh with none still gets one pass, which ends at the
  // valence test.
  const int passes = static_cast<int>(count * 100.0 / n) + 1;
  // `visited` keeps a vertex from being chosen twice, even after an undone cut. `protectedFaces`
  // holds the first row around the borders as they are before any cut, so that the cuts don't
  // widen those holes.
  QVRMapOfPtrToInt visited, protectedFaces;
  {
    QVRListPtrQVRDylVertex borderVertices;
    QVRListPtrQVRDylFace ring;
    QVRTqmBaseMeshServices::GetNrowsAroundBorders(1, mesh, borderVertices, ring);
    for (QVRDylFace* face : ring.Vector()) protectedFaces.Insert(face, 1);
  }
  const QVRTolerance* tolerance = ModelTolerance(GeoFactory);
  for (int pass = 0; pass < passes; ++pass) {
    // Read again on each pass, since the pass before may have changed the mesh or put the backup
    // in its place.
    mesh->GetVertices(vertices);
    QVRDylVertex* chosen = nullptr;
    for (QVRDylVertex* v : vertices->Vector())
      if (v && !v->IsRemoved() && !visited.Contains(v) && v->IsInner() &&
          (!chosen || v->GetNbEdges() > chosen->GetNbEdges()))
        chosen = v;
    // Leaves the loop for good: the chosen vertex has the highest valence of those not visited, so
    // none of the rest can exceed the limit. Valence 9 stays, valence 10 is cut.
    if (!chosen || chosen->GetNbEdges() <= kKeptValence) break;
    QVRListPtrQVRDylEdge* around = nullptr;
    if (chosen->GetEdgeList(around) == 0 || !around) break;
    // `anchor` is the place of one neighbour, which lies on the rim of the fan. It is kept as a
    // point because it has to identify the new hole after the cut.
    bool saved = false, onBorder = false;
    QVRMathPoint anchor;
    for (QVRDylEdge* edge : around->Vector()) {
      for (QVRDylVertex* end : {edge->GetStartVertex(nullptr), edge->GetEndVertex(nullptr)}) {
        if (!end || end == chosen) continue;
        if (!end->IsInner()) onBorder = true;
        if (!saved) anchor = end->GetPoint(), saved = true;
      }
    }
    // A neighbour on a border ends all the passes, not just this one.
    if (onBorder) break;
    QVRListPtrQVRDylFace faces;
    chosen->GetFaces(faces);
    // The mesh as it is before the cut, with the cells the maps hold by rank: a cut that is not
    // closed again is undone, never left as a hole.
    visited.Insert(chosen, 1);
    // The mesh may have holes of its own, so success means coming back to this count and not to
    // zero.
    const int holesBefore = HoleSeeds(mesh).Size();
    QVRTqmRefHolder<QVRDylMesh> backup = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(mesh, 0));
    if (!backup) break;
    // Taken after the chosen vertex was entered, so an undone cut still remembers it and the next
    // pass goes on to another vertex.
    const std::vector<int> visitedRanks = RanksIn(LiveVertices(mesh), visited);
    const std::vector<int> protectedRanks = RanksIn(LiveFaces(mesh), protectedFaces);
    int removed = 0;
    for (QVRDylFace* face : faces.Vector())
      if (face && !protectedFaces.Contains(face) && mesh->RemoveFace(face) == QVRDylDiag_OK) ++removed;
    // Every face around the vertex was protected or refused, so the mesh is unchanged and needs
    // neither fill nor undoing.
    if (removed == 0) continue;
    RemoveLooseCells(mesh);
    mesh->Check();
    const QVRListPtrQVRDylEdge seeds = HoleSeeds(mesh);
    // A cut that shows no border leaves nothing to fill: the backup comes back and the passes end.
    bool stop = seeds.Size() == 0;
    if (!tolerance->IsValid()) QVRToleranceError(tolerance);
    const double confusion = tolerance->GetLength();
    for (QVRDylEdge* seed : seeds.Vector()) {
      QVRListPtrQVRDylEdge edges;
      QVRListPtrQVRDylVertex border;
      if (!BorderOf(seed, edges, border)) continue;
      for (QVRDylVertex* v : border.Vector()) {
        // Only a border running through the anchor is the hole just cut; the mesh's own holes fail
        // this test at each vertex and stay open. The tolerance is squared to match the squared
        // distance.
        if (v->GetPoint().SquareDistanceTo(anchor) >= confusion * confusion) continue;
        QVRTqmMesh2QuadAlwaysOut() << " fill hole size = " << border.Size() << "\n";
        if (FillBorder(border, mesh, false, false) > 0) PrintFailedFill(edges.Size());
        break;
      }
    }
    mesh->Check();
    // With 2 holes before the cut, 3 now mean that the fill failed, and 1 that another hole was
    // closed with it; both are undone.
    if (stop || HoleSeeds(mesh).Size() != holesBefore) {
      mesh->Release();
      mesh = backup.Detach();
      // Both maps still point into the mesh just released, so they are rebuilt on the backup's own
      // cells before the next pass looks anything up.
      FillWithRanks(LiveVertices(mesh), visitedRanks, visited);
      FillWithRanks(LiveFaces(mesh), protectedRanks, protectedFaces);
    }
    if (stop) break;
  }
  if (mesh->Check() == QVRDylDiag_OK) mesh->CheckValidity();
}

// Pure quads were asked for: two triangles across an edge (as the valence-two repair leaves them
// from two quads) become the quad they make together.
void QVRTqmMesh2QuadImp::MergeTrianglePairs(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  if (!mesh || mesh->GetFaces(faces) < 1 || !faces) return;
  // A copy, since faces are removed and created during the walk. New quads are not visited, and a
  // triangle already used as a neighbour is recognised by IsRemoved.
  const std::vector<QVRDylFace*> all = faces->Vector();
  for (QVRDylFace* triangle : all) {
    if (!triangle || triangle->IsRemoved() || triangle->GetNbEdges() != 3) continue;
    for (int k = 1; k <= 3; ++k) {
      QVRDylEdge* shared = triangle->GetEdge(k);
      // The face on the other side of the edge, null along a border, where no pair can be made.
      QVRDylFace* other = shared->GetFirstFace() == triangle ? shared->GetSecondFace() : shared->GetFirstFace();
      if (!other || other->GetNbEdges() != 3) continue;
      int otherRank = 0;
      for (int j = 1; j <= 3; ++j)
        if (other->GetEdge(j) == shared) otherRank = j;
      // The loop: the two other sides of the triangle, then the two other sides of its neighbour.
      QVRListPtrQVRDylEdge loop, first, second;
      // Steps around the triangle from the side after the shared one, counting from 1: for k = 2
      // it takes sides 3 and 1. The same turn in the neighbour continues the loop, so the four
      // edges follow one another.
      for (int j = 1; j <= 2; ++j) first.Append(triangle->GetEdge((k - 1 + j) % 3 + 1));
      for (int j = 1; j <= 2; ++j) second.Append(other->GetEdge((otherRank - 1 + j) % 3 + 1));
      QVRDylVertex* start = shared->GetStartVertex(nullptr);
      QVRDylVertex* end = shared->GetEndVertex(nullptr);
      // The apex is the corner off the shared edge. If the neighbour has it too, both triangles
      // stand on the same three corners and their quad would have a corner twice.
      const QVRDylVertex* apex = triangle->GetVertex(1) != start && triangle->GetVertex(1) != end ? triangle->GetVertex(1)
                                 : triangle->GetVertex(2) != start && triangle->GetVertex(2) != end ? triangle->GetVertex(2)
                                                                                                    : triangle->GetVertex(3);
      bool distinct = true;
      for (int j = 1; j <= 3; ++j) distinct = distinct && other->GetVertex(j) != apex;
      if (!distinct) continue;
      loop.Append(first);
      loop.Append(second);
      QVRDylFace* a = triangle;
      QVRDylFace* b = other;
      // The faces go before the edge between them. `start` and `end` were read earlier because a
      // refused quad needs them to make that edge again.
      mesh->RemoveFace(a);
      mesh->RemoveFace(b);
      QVRDylEdge* gone = shared;
      mesh->RemoveEdge(gone);
      if (!mesh->CreateFace(loop)) {
        // Refused: the two triangles come back.
        QVRDylEdge* again = mesh->CreateEdge(start, end);
        // Put in front of the two remaining sides, the new edge closes each list into a triangle
        // again.
        first.InsertAt(1, again);
        second.InsertAt(1, again);
        mesh->CreateFace(first);
        mesh->CreateFace(second);
      }
      // One attempt per triangle: whether merged or restored, the face that this loop started from
      // has been removed.
      break;
    }
  }
}

// Collects the faces reached from the seed across shared edges, the seed first, then its
// neighbours, then theirs. The map keeps a face from entering twice, which is also what ends the
// walk; its values are the ranks in the list, from 1.
void QVRTqmMesh2QuadImp::expand_method_on_basemesh(QVRDylMesh* mesh, QVRDylFace* seed, QVRListPtrQVRDylFace& faces) {
  faces.RemoveAll();
  if (!mesh || !seed) return;
  QVRMapOfPtrToInt reached;
  faces.Append(seed);
  reached.Insert(seed, 1);
  // The list grows as the walk goes: it is its own queue.
  for (int next = 1; next <= faces.Size(); ++next) {
    QVRDylFace* face = faces[next];
    for (int i = 1; i <= face->GetNbEdges(); ++i) {
      QVRDylFace* neighbour = face->GetAdjacentFace(i);
      // The rank is taken before the append, hence the plus one.
      if (neighbour && !reached.Contains(neighbour)) reached.Insert(neighbour, faces.Size() + 1), faces.Append(neighbour);
    }
  }
}

// Returns 1 for a null mesh only. Without holes it returns 0 with an empty list and a null map, so
// the map must be tested before use. A map handed out belongs to the caller.
int QVRTqmMesh2QuadImp::compute_border_faces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces, QVRMapOfPtrToInt*& map) {
  map = nullptr;
  faces.RemoveAll();
  if (!mesh) return 1;
  auto taken = std::make_unique<QVRMapOfPtrToInt>();
  const QVRListPtrQVRDylEdge seeds = HoleSeeds(mesh);
  if (seeds.Size() == 0) return 0;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex border;
    if (!BorderOf(seed, edges, border)) continue;
    QVRListPtrQVRDylFace around;
    QVRTqmBaseMeshServices::ComputeBorderFacesByVertices(border, around);
    // A face touching two borders is entered once. It is appended first, so the size stored with
    // it is its own rank, from 1.
    for (QVRDylFace* face : around.Vector())
      if (!taken->Contains(face)) faces.Append(face), taken->Insert(face, faces.Size());
  }
  map = taken.release();
  return 0;
}

// Works like compute_border_faces, for the vertices themselves. The map stays null without a mesh
// or without holes; otherwise the caller has to delete it, even when no border could be walked and
// it is empty.
void QVRTqmMesh2QuadImp::get_all_border_vertices(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices,
                                                 QVRMapOfPtrToInt*& map) {
  vertices.RemoveAll();
  map = nullptr;
  const QVRListPtrQVRDylEdge seeds = mesh ? HoleSeeds(mesh) : QVRListPtrQVRDylEdge();
  if (seeds.Size() == 0) return;
  map = new QVRMapOfPtrToInt;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex border;
    if (!BorderOf(seed, edges, border)) continue;
    for (QVRDylVertex* v : border.Vector())
      if (!map->Contains(v)) vertices.Append(v), map->Insert(v, vertices.Size());
  }
}

#include "QVRTqmHoleFillSteps.h"

#include <memory>
#include <vector>

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmPerformFillOneHole.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPointGrid.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRKyvFillSubdivisionMeshOperator.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTolerance.h"

QVRDylFace* QVRTqmCreateFaceOnLoop(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& loop) {
  // The loop leaves its first edge through the end it shares with the second; the face already on
  // that edge must run it the other way.
  bool backwards = false;
  if (loop.Size() >= 3 && loop[1] && loop[2] && loop[1]->GetFirstFace()) {
    const QVRDylEdge* e = loop[1];
    const QVRDylEdge* f = loop[2];
    const QVRDylVertex* shared =
        (e->GetEndVertex() == f->GetStartVertex() || e->GetEndVertex() == f->GetEndVertex()) ? e->GetEndVertex()
                                                                                              : e->GetStartVertex();
    backwards = e->GetEndVertex(e->GetFirstFace()) == shared;
  }
  if (!backwards) return mesh->CreateFace(loop);
  QVRListPtrQVRDylEdge reversed = loop;
  reversed.Reverse();
  return mesh->CreateFace(reversed);
}

namespace {

// The confusion length of the tolerance, or of the default tolerance without one; an invalid
// tolerance is reported first.
double ConfusionLength(const QVRTolerance* tolerance) {
  if (!tolerance) tolerance = QVRGetDefaultTolerance();
  if (!tolerance->IsValid()) QVRToleranceError(tolerance);
  return tolerance->GetLength();
}

// The first non-null edge with a missing face whose two ends are both border vertices.
QVRDylEdge* FindHoleSeed(const QVRListPtrQVRDylEdge& edges, const QVRMapOfPtrToInt& border) {
  for (QVRDylEdge* e : edges.Vector()) {
    if (!e || (e->GetFirstFace() && e->GetSecondFace())) continue;
    if (border.Contains(e->GetStartVertex()) && border.Contains(e->GetEndVertex())) return e;
  }
  return nullptr;
}

// How the fill operator is set up for one run.
struct FillOperatorSetup {
  const QVRSoftwareConfiguration* configuration = nullptr;  // levels the operator when given
  const char* context = "";                                 // context text of the level
  const QVRTolerance* tolerance = nullptr;
  bool setTolerance = true;  // set the tolerance, even a null one
  int mode = 0;
};

// The hole of FillOneHole: its seed and the border loop walked from it. 0, 62 without edge list,
// 54 for an empty list or no seed, or the walk's failure.
QVRDylDiag FindHoleLoop(QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, QVRDylEdge*& seed,
                              QVRListPtrQVRDylEdge& loop) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  QVRMapOfPtrToInt onBorder;
  for (int k = 1; k <= border.Size(); ++k)
    if (border[k]) onBorder.Insert(border[k], k);
  if (edges->IsEmpty()) return QVRDylDiag_NullEdge;
  seed = FindHoleSeed(*edges, onBorder);
  if (!seed) return QVRDylDiag_NullEdge;
  QVRListPtrQVRDylVertex vertices;
  return QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, loop, vertices);
}

// One face on the loop: 0, 53 when refused, 52 when the mesh check then fails (" basic fill error "
// printed always, or only under the print switch).
QVRDylDiag CloseWithOneFace(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop, bool alwaysPrint) {
  if (!QVRTqmCreateFaceOnLoop(mesh, loop)) return QVRDylDiag_FaceRefused;
  if (mesh->Check() == QVRDylDiag_OK) return QVRDylDiag_OK;
  QVRPWXOutput* out = QVRTqmServicesOut(alwaysPrint);
  if (out) *out << " basic fill error " << loop.Size() << "\n";
  return QVRDylDiag_NoMesh;
}

// One run of the fill operator on the hole of `seed`: 0 filled (the new vertices appended when a
// list is given), -1 when no operator could be made, else the operator's refusal (mesh unchanged).
int RunFillOperator(QVRDylMesh* mesh, QVRDylEdge* seed, const FillOperatorSetup& setup,
                          QVRListPtrQVRDylVertex* newVertices) {
  std::unique_ptr<QVRKyvFillSubdivisionMeshOperator> fill(QVRKyvCreateFillSubdivisionMeshOperator(mesh, nullptr));
  if (!fill) return -1;
  if (setup.configuration) fill->SetVersionningLevel(GetPWXLevel(setup.configuration, setup.context));
  if (setup.setTolerance) fill->SetTolerance(setup.tolerance);
  fill->SetHoleToFill(seed, QVRListPtrQVRDylEdge(), setup.mode);
  const int result = QVRTqmGuardedCall(QVRDylDiag_OperationFailed, [&] { return fill->Run(); });
  if (result == 0 && newVertices) {
    QVRListPtrQVRDylVertex created;
    fill->GetNewVertices(created);
    newVertices->Append(created);
  }
  return result;
}

// The sharp retry of a refused fill: the operator in sharp mode on the loop's edges; afterwards the
// former border edges (inner now, found by their midpoints within the confusion length) get the
// value 0 and `filled` becomes 1 when the mesh check passes. 0 (also for a refused sharp fill),
// 50 when no operator could be made, 62 without edge list.
QVRDylDiag SharpRetry(QVRDylMesh* mesh, QVRDylEdge* seed, const QVRListPtrQVRDylEdge& loop, double confusion,
                            unsigned char& filled) {
  std::vector<QVRMathPoint> midpoints;
  for (const QVRDylEdge* e : loop.Vector())
    if (e && e->GetStartVertex() && e->GetEndVertex())
      midpoints.push_back((e->GetStartVertex()->GetPoint() + e->GetEndVertex()->GetPoint()) * 0.5);
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "Error QVRKyvFillSubdivisionMeshOperator On passe au Sharp " << loop.Size() << "\n";
  std::unique_ptr<QVRKyvFillSubdivisionMeshOperator> fill(QVRKyvCreateFillSubdivisionMeshOperator(mesh, nullptr));
  if (!fill) return QVRDylDiag_OperationFailed;
  fill->SetHoleToFill(seed, loop, 1);
  fill->SetSharpBorder();
  const int result = QVRTqmGuardedCall(QVRDylDiag_OperationFailed, [&] { return fill->Run(); });
  fill.reset();
  if (result != 0) return QVRDylDiag_OK;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  // The former border edges are the inner edges whose midpoint lies on a collected one.
  QVRTqmPointGrid grid(confusion);
  for (int k = 0; k < static_cast<int>(midpoints.size()); ++k) grid.Insert(midpoints[k], k);
  const double limit = confusion * confusion;
  std::vector<int> near;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e || e->IsOnBorder() || !e->GetStartVertex() || !e->GetEndVertex()) continue;
    const QVRMathPoint m = (e->GetStartVertex()->GetPoint() + e->GetEndVertex()->GetPoint()) * 0.5;
    near.clear();
    grid.Candidates(m, confusion, near);
    for (int k : near)
      if (m.SquareDistanceTo(midpoints[k]) <= limit) {
        e->SetValue(0);
        break;
      }
  }
  if (mesh->Check() == QVRDylDiag_OK) filled = 1;
  return QVRDylDiag_OK;
}

bool IsBorderTag(const QVRDylEdge* e) { return e->GetTag() == QVRDylEdge::kBorderTag; }

void Record(QVRMapOfPtrToInt* map, const QVRDylEdge* e) {
  if (map && !map->Locate(e)) map->Insert(e, 1);
}

}  // namespace

QVRDylDiag QVRTqmFillOneBaseMeshHole(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh,
                             unsigned char& filled, QVRListPtrQVRDylVertex& newVertices,
                             QVRSoftwareConfiguration* configuration, bool sharpRetry) {
  filled = 0;
  newVertices.RemoveAll();
  if (!mesh) return QVRDylDiag_NoMesh;
  const double confusion = sharpRetry ? ConfusionLength(tolerance) : 0.0;
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  QVRDylEdge* seed = nullptr;
  QVRListPtrQVRDylEdge loop;
  const QVRDylDiag found = FindHoleLoop(border, mesh, seed, loop);
  if (found != QVRDylDiag_OK) return found;
  if (loop.Size() <= 4) {
    const QVRDylDiag d = CloseWithOneFace(mesh, loop, !sharpRetry);
    if (d == QVRDylDiag_OK) filled = 1;
    return d;
  }
  FillOperatorSetup setup;
  setup.configuration = configuration;
  setup.context = sharpRetry ? "QVRTqmBaseMeshServices2::FillOneHole_2" : "QVRTqmBaseMeshServices::FillOneHole";
  setup.tolerance = tolerance;
  setup.setTolerance = !sharpRetry || tolerance;
  const int result = RunFillOperator(mesh, seed, setup, &newVertices);
  if (result < 0) return QVRDylDiag_OperationFailed;
  if (result == 0) {
    filled = 1;
    return QVRDylDiag_OK;
  }
  return sharpRetry ? SharpRetry(mesh, seed, loop, confusion, filled) : QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPassFill::Run(QVRDylMesh* mesh) const {
  *filled = 0;
  if (newVertices) newVertices->RemoveAll();
  if (!mesh) return QVRDylDiag_NoMesh;
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  QVRMapOfPtrToInt visited;
  int holes = 0, failures = 0;
  // Each pass takes up the scan where the last one stopped: the fills only add faces, so no edge
  // before that point becomes a border edge, and the list keeps the positions of older edges.
  int cursor = 1;
  for (int pass = 1; !mesh->IsClosed() && pass <= maximumPasses;) {
    mesh->GetEdges(edges);
    if (!edges) return QVRDylDiag_MissingList;
    QVRDylEdge* seed = nullptr;
    for (; cursor <= edges->Size() && !seed; ++cursor) {
      QVRDylEdge* e = (*edges)[cursor];
      if (!e) return QVRDylDiag_NullEdge;
      if (IsBorderTag(e) && !visited.Locate(e) && !(callerEdges && callerEdges->Locate(e))) seed = e;
    }
    if (!seed) break;
    QVRListPtrQVRDylEdge loop;
    QVRListPtrQVRDylVertex loopVertices;
    const QVRDylDiag walk = QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, loop, loopVertices);
    if (walk != QVRDylDiag_OK) return walk;
    MarkVisited(seed, loop, visited);
    if (newVertices && !edgeMapVariant && !sharpRetry)
      if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Traitement iter = " << pass << "      " << loop.Size() << "\n";
    ++holes;
    const QVRDylDiag d = FillHole(mesh, seed, loop, failures);
    if (d != QVRDylDiag_OK) return d;
    ++pass;
    if (pass == maximumPasses)
      if (QVRPWXOutput* out = QVRTqmServicesOut())
        *out << " ================= Attention : itermax atteint =================  " << "\n";
  }
  if (edgeMapVariant && failures > 0)
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " Erreur dans QVRKyvFillSubdivisionMeshOperator : " << failures << "        NbHoles = " << holes << "\n";
  return QVRDylDiag_OK;
}

// The loop's edges are met; a seed that only leads into the loop is met too (and the edge-map
// variant records it with the loop in the caller's map).
void QVRTqmPassFill::MarkVisited(const QVRDylEdge* seed, const QVRListPtrQVRDylEdge& loop,
                                 QVRMapOfPtrToInt& visited) const {
  if (loop[1] != seed) {
    visited.Insert(seed, 1);
    if (edgeMapVariant) {
      Record(callerEdges, seed);
      for (const QVRDylEdge* e : loop.Vector()) Record(callerEdges, e);
    }
  }
  for (const QVRDylEdge* e : loop.Vector()) visited.Insert(e, 1);
}

// One hole: a face up to four edges, else the fill operator, with what each variant does when
// the operator refuses it.
QVRDylDiag QVRTqmPassFill::FillHole(QVRDylMesh* mesh, QVRDylEdge* seed, const QVRListPtrQVRDylEdge& loop,
                                    int& failures) const {
  if (loop.Size() <= 4) {
    if (!QVRTqmCreateFaceOnLoop(mesh, loop)) return QVRDylDiag_FaceRefused;
    if (mesh->Check() != QVRDylDiag_OK) return QVRDylDiag_NoMesh;
    *filled = 1;
    return QVRDylDiag_OK;
  }
  FillOperatorSetup setup;
  setup.tolerance = tolerance;
  setup.setTolerance = toleranceAlways || tolerance;
  setup.mode = firstMode;
  const int result = RunFillOperator(mesh, seed, setup, newVertices);
  if (result < 0) return QVRDylDiag_OperationFailed;
  if (result == 0) {
    *filled = 1;
  } else if (sharpRetry) {
    return SharpRetry(mesh, seed, loop, ConfusionLength(tolerance), *filled);
  } else if (edgeMapVariant) {
    ++failures;
    for (const QVRDylEdge* e : loop.Vector()) Record(callerEdges, e);
  } else if (newVertices) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "Error QVRKyvFillSubdivisionMeshOperator : " << loop.Size() << "\n";
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmFillHolesWithFillers(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                      QVRDylMesh* mesh, bool trySharp, QVRMapOfPtrToInt* callerEdges,
                                      unsigned char& filled, QVRListPtrQVRDylVertex* newVertices) {
  filled = 0;
  if (newVertices) newVertices->RemoveAll();
  if (!mesh) return QVRDylDiag_NoMesh;
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest) != QVRDylDiag_OK || seeds.IsEmpty())
    return QVRDylDiag_OK;
  int failures = 0;
  for (int k = 1; k <= seeds.Size(); ++k) {
    QVRListPtrQVRDylEdge loop;
    QVRListPtrQVRDylVertex border;
    if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seeds[k], loop, border) != QVRDylDiag_OK) continue;
    std::unique_ptr<QVRTqmPerformFillOneHole> filler(QVRCreatePerformFillOneHole(configuration, tolerance, mesh, border));
    if (!filler) continue;
    filler->SetBaseMeshParameters(100, 10);
    if (trySharp) filler->TrySharpOptionInErrorCase(true);
    const QVRDylDiag result = filler->Run();
    QVRListPtrQVRDylVertex created;
    filler->GetListOfNewVertex(created);
    if (newVertices) newVertices->Append(created);
    if (result == QVRDylDiag_OK) {
      filled = 1;
    } else if (QVRPWXOutput* out = QVRTqmServicesOut()) {
      *out << "Error QVRKyvFillSubdivisionMeshOperator iBorder_b = " << k << "     size hole = " << border.Size() << "\n";
    }
    if (callerEdges) {
      for (const QVRDylEdge* e : loop.Vector()) Record(callerEdges, e);
      if (result != QVRDylDiag_OK) ++failures;
    }
  }
  if (callerEdges && failures > 0)
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " Erreur dans QVRKyvFillSubdivisionMeshOperator : " << failures << "        NbHoles = " << seeds.Size() << "\n";
  return QVRDylDiag_OK;
}

#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmBorderStatusRule.h"
#include "QVRTqmCarriedPoints.h"
#include "QVRTqmConvertMeshImp.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmExtrudeBorder.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmMeshTopologyChecker.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMathVector.h"
#include "QVRPWXDebug.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;
using QVRTqmExtrapoleSteps::Say;

constexpr int kExtrusionPasses = 6;
constexpr double kThinTriangleAngle = 1.0;
constexpr int kToStop = 0, kToMainRoad = -1;

// The conversion operator's repair steps, run on a polygon of the extrapolation with its messages
// under the print switch. The polygon stays the extrapolation's.
struct BorrowedRepair {
  BorrowedRepair(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration)
      : imp(factory, polygon) {
    imp._InputFyrPolygon = polygon;
    imp.state.configuration = configuration;
    imp.quiet = true;
  }
  ~BorrowedRepair() { imp._InputFyrPolygon = nullptr; }
  QVRTqmConvertMeshImp imp;
};

void PrintCounts(const char* label, QVRFyrPolygon* polygon) {
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << label << polygon->GetNbVertices() << "       ,       " << polygon->GetNbTriangles(true)
         << "\n";
}

}  // namespace

// Saved positions (in the extrapolated polygon) and values of the two border constraints.
struct QVRTqmExtrapoleMesh::SavedConstraints {
  std::vector<QVRMathPoint> points[2];
  double values[2] = {0.0, 0.0};
};

// The polygon the later steps copy: the repaired copy when the border repair ran, else the
// caller's.
QVRFyrPolygon* QVRTqmExtrapoleMesh::SourcePolygon() const {
  return m_results->repaired ? m_results->repaired : m_inputPolygon;
}

// Gives the extrapolated polygon back before a step makes a new one. On the elementary road it is
// the caller's polygon, or the operator's copy of it that goes with the operator: neither is
// removed here.
void QVRTqmExtrapoleMesh::GiveBackFinalPolygon() {
  Results& r = *m_results;
  if (r.finalPolygon && r.finalPolygon != m_inputPolygon && r.finalPolygon != r.callerCopy)
    m_factory->Remove(r.finalPolygon, 1);
  r.finalPolygon = nullptr;
}

// A new extrapolated polygon for a constraint road: in the context of `PzrContext` a copy
// reoriented when the source is closed (the source itself is never reoriented), otherwise a
// plain copy. 0; 1 when it cannot be made.
int QVRTqmExtrapoleMesh::MakeFinalPolygon() {
  Results& r = *m_results;
  GiveBackFinalPolygon();
  QVRFyrPolygon* source = SourcePolygon();
  if (m_options->pzr) {
    std::vector<QVRRawCollint> loops;
    bool closed = false;
    {
      QVRTqmPolygonSession session(source);
      closed = QVRTqmReadBorderLoops(m_factory, source, loops) != 0 && source->GetNbTriangles(false) > 0;
    }
    r.finalPolygon = QVRTqmBaseMeshServices::CopyMesh(source, closed ? 1 : 0);
    return r.finalPolygon ? 0 : 1;
  }
  if (CopyFyrPolygon_(m_factory, source, r.finalPolygon, 0) != 0) GiveBackFinalPolygon();
  return r.finalPolygon ? 0 : 1;
}

// Border analysis and repair, on a copy of the caller's polygon that the later steps read; a
// repair that fails, or leaves a polygon that is not a clean open mesh, is dropped. 0; 2 when the
// copy cannot be made; 3 when the thin triangles of the repaired copy cannot be fixed.
int QVRTqmExtrapoleMesh::RepairBorders() {
  Results& r = *m_results;
  const Options& o = *m_options;
  if (r.repaired) m_factory->Remove(r.repaired, 1);
  r.repaired = nullptr;
  if (!o.autoClosedHoles || o.civilEngineering) return 0;
  QVRFyrPolygon* copy = nullptr;
  if (CopyFyrPolygon_(m_factory, m_inputPolygon, copy, 0) != 0 || !copy) {
    if (copy) m_factory->Remove(copy, 1);
    return 2;
  }
  int code = AnalyseBorder(copy);
  if (code == 0 && !QVRTqmMeshTopologyChecker(copy).Run()) code = 1;
  if (code != 0) {
    Say(" Echec dans AnalyseBorder !!!!!!!!!!!!!! ");
    m_factory->Remove(copy, 1);
    r.borderRepaired = 0;
    return 0;
  }
  r.repaired = copy;
  if (r.borderRepaired) {
    QVRTqmPolygonSession session(copy);
    QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(copy);
    const int fixed = view ? DetectAndFixThinTriangles_(*view.Get(), kThinTriangleAngle) : 1;
    view.Reset();
    if (fixed != 0) {
      QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans QVRTqmConvertMesh::DetectAndFixThinTriangles(...), Erreur = "
                              << fixed << "\n";
      return 3;
    }
    session.Close();
    copy->Refresh();
    copy->Compact();
  }
  QVRPWXDebug::Show(copy);
  return 0;
}

// Classifies the borders of the polygon; the kept ones are grown outward, the others closed, the
// holes left by the repairs filled. 0; 1 when a twisted strip was taken back and the borders can
// no longer be read.
int QVRTqmExtrapoleMesh::AnalyseBorder(QVRFyrPolygon* polygon) {
  Results& r = *m_results;
  std::vector<QVRRawCollint> loops;
  {
    QVRTqmPolygonSession session(polygon);
    if (QVRTqmReadBorderLoops(m_factory, polygon, loops) != 0 || loops.size() <= 1) return 0;
  }
  const int n = static_cast<int>(loops.size());
  std::vector<int> status(n, 0);
  {
    std::unique_ptr<QVRTqmBorderAnalysis> analyser(
        new (std::nothrow) QVRTqmBorderAnalysis(m_factory, polygon, r.configuration));
    if (!analyser) return 0;
    for (int k = 0; k < n; ++k) status[k] = QVRTqmBorderStatusOf(*analyser, loops[k]);
  }
  int active = 0;
  GetNbActiveBoundaries(polygon, active);
  QVRTqmDecideBorderStatuses(status, QVRTqmLargestBorderLoop(polygon, loops), active,
                             m_options->circularMode);
  // Every border kept with status 2 is grown here, so the constraint builders do not grow it again.
  if (std::count(status.begin(), status.end(), 2) > 0) r.bordersExtruded = true;
  PrintCounts(" Nb Vrt/Triang of _InputFyrPolygon = ", polygon);
  r.fillHoleBorders.RemoveAll();

  BorrowedRepair repair(m_factory, polygon, r.configuration);
  for (int k = 0; k < n; ++k) {
    if (status[k] == 2 && ExtrudeKeptBorder(polygon, loops[k]) != 0) return 1;
    if (status[k] != 4) continue;
    r.borderRepaired = 1;
    for (int v : loops[k].Vector()) {
      const QVRMathPoint p = PositionOf(polygon, v);
      for (int c = 0; c < 3; ++c) r.fillHoleBorders.Append(p[c]);
    }
    r.fillHoleBorders.Append(std::numeric_limits<double>::max());
    repair.imp.CloseBorderByBand(loops[k]);
  }
  polygon->Refresh();
  polygon->Compact();
  PrintCounts(" Nb Vrt/Triang of _InputFyrPolygon = ", polygon);
  std::vector<QVRMathPoint> kept;
  for (int k = 0; k < n; ++k)
    if (status[k] != 4)
      for (int v : loops[k].Vector()) kept.push_back(PositionOf(polygon, v));
  repair.imp.RemoveTrianglesOnNonManifoldEdges();
  repair.imp.FillRemainingHoles(kept);
  if (repair.imp.borderRepaired) r.borderRepaired = 1;
  polygon->Refresh();
  polygon->Compact();
  QVRPWXDebug::Show(polygon);
  return 0;
}

// Up to six strips beyond a kept border, a fifth of its radius times twice the extrapolation
// ratio each. A twisted strip is taken back: after the first pass one strip of a third of the
// height replaces it, later the border of the pass before stays. The loop becomes the outer
// border. 0; 1 when the borders cannot be read after a strip was taken back.
int QVRTqmExtrapoleMesh::ExtrudeKeptBorder(QVRFyrPolygon* polygon, QVRRawCollint& loop) {
  Results& r = *m_results;
  r.borderRepaired = 1;
  double radius = 0.0;
  BorderRadius_(polygon, loop, radius);
  if (r.resolution > std::fabs(radius)) return 0;
  const double height = std::fabs(radius * 2.0 * m_options->ratio) / 5.0;
  QVRRawCollint current = loop;
  for (int pass = 1; pass <= kExtrusionPasses && !current.IsEmpty(); ++pass) {
    const QVRMathPoint start = PositionOf(polygon, current[1]);
    QVRTqmExtrudeBorder strip(m_factory, polygon);
    strip.SetBorder(current);
    strip.SetHeight(height);
    if (strip.Run() != 0) break;
    QVRRawCollint grown;
    strip.GetNewBorder(grown);
    if (grown.IsEmpty()) break;
    current = grown;
    if (!strip.IsTwisted()) continue;
    Say(" Qhn Print : Twist dans l'Extrude ");
    QVRRawCollint added;
    strip.GetNewTriangles(added);
    for (int t : added.Vector()) polygon->RemoveTriangle(t);
    polygon->Refresh();
    polygon->Compact();
    std::vector<QVRRawCollint> loops;
    {
      QVRTqmPolygonSession session(polygon);
      if (QVRTqmReadBorderLoops(m_factory, polygon, loops) != 0) return 1;
    }
    current.RemoveAll();
    for (const QVRRawCollint& candidate : loops) {
      int vertex = -1, position = -1;
      const double tol = 1e-6 * QVRTqmLoopPerimeter(polygon, candidate);
      if (FindNearestVertexWithTol_(tol, start.GetCoordinates(), polygon, candidate, vertex, position)) {
        current = candidate;
        break;
      }
    }
    if (pass == 1) {
      Say(" Qhn Print : Twist dans l'Extrude avec iter = 1 ");
      QVRTqmExtrudeBorder third(m_factory, polygon);
      third.SetBorder(current);
      third.SetHeight(height / 3.0);
      QVRRawCollint thirdBorder;
      if (third.Run() == 0) third.GetNewBorder(thirdBorder);
      if (!thirdBorder.IsEmpty()) current = thirdBorder;
    }
    break;
  }
  loop = current;
  return 0;
}

// Both borders forced to be constraints. 0 (kToStop) when the road succeeded; 1 when its polygon
// cannot be made; kToMainRoad when the builder failed and the main road is to be taken (the
// road's polygon and constraints are then given back).
int QVRTqmExtrapoleMesh::ForcedTwoBorderRoad() {
  Results& r = *m_results;
  QVRTqmBorderAlwaysOut() << " Dev MorvaneShape : RunTwoBoundariesConstraints " << "\n";
  r.bordersExtruded = true;
  r.oneBorderCase = 0;
  m_options->circularMode = true;
  if (MakeFinalPolygon() != 0) return 1;
  r.meshExtrapolated = 0;
  const int code = RunTwoBoundariesConstraints();
  QVRPWXDebug::Show(r.finalPolygon);
  ComputeAreaOfMesh(r.finalPolygon, r.numberOfHoles, r.resultArea);
  PrintArea();
  if (code == 0) return kToStop;
  QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans RunTwoBoundariesConstraints" << "\n";
  // The main road makes its own polygon and constraints: nothing of this road is left over.
  GiveBackFinalPolygon();
  TakeConstraints(nullptr, nullptr);
  return kToMainRoad;
}

// A patch of exactly two borders in circular mode: one constraint on each, no flattening. Sets
// `taken` when the road was taken. 0; 1 without polygon; 3 when the builder fails. A polygon
// without border set is left to the main road, which reports an empty polygon with 2.
int QVRTqmExtrapoleMesh::CircularTwoBorderRoad(bool& taken) {
  Results& r = *m_results;
  taken = false;
  QVRFyrPolygon* source = SourcePolygon();
  int borders = 0;
  {
    QVRTqmPolygonSession session(source);
    if (QVRFyrSetOfScans* set = source->GetBorders()) {
      borders = set->GetNbScans();
      m_factory->Remove(set, 1);
    }
  }
  if (!m_options->circularMode || borders != 2) return 0;
  taken = true;
  r.oneBorderCase = 0;
  if (m_options->pzr) r.bordersExtruded = true;
  if (MakeFinalPolygon() != 0) return 1;
  r.meshExtrapolated = 0;
  int code = RunTwoBoundariesConstraints();
  QVRPWXDebug::Show(r.finalPolygon);
  ComputeAreaOfMesh(r.finalPolygon, r.numberOfHoles, r.resultArea);
  PrintArea();
  if (code > 0) {
    QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans RunTwoBoundariesConstraints" << "\n";
    code = 3;
  }
  return code;
}

// The hull of the patch border in the domain plane: the tooling points carried onto the flattened
// patch, or the flattened border; with a tooling distance the hull is offset by it.
void QVRTqmExtrapoleMesh::ToolingHull() {
  Results& r = *m_results;
  const Options& o = *m_options;
  QVRPWXOutput& out = QVRTqmBorderAlwaysOut();
  out << "    _FyrPolygon1->GetNbTriangles() = " << r.polygon1->GetNbTriangles(true)
      << "      _FyrPolygon->GetNbTriangles() = " << r.polygon->GetNbTriangles(true) << "\n";
  out << "    _FyrPolygon1->GetNbVertices()  = " << r.polygon1->GetNbVertices()
      << "      _FyrPolygon->GetNbVertices()  = " << r.polygon->GetNbVertices() << "\n";
  // A hull of an earlier run never stands in for one that cannot be made.
  r.hull.reset();
  QVRMathSetOfPoints* hull = nullptr;
  if (o.toolingValues && o.toolingMode > 0)
    MappedPointsConvexHull2D_(m_factory, r.domainPlane, r.polygon, r.polygon1, o.toolingMode, o.toolingValues, hull);
  else
    BorderConvexHull2D_(m_factory, r.domainPlane, r.polygon1, r.internalBoundary1, hull);
  r.hull.reset(hull);
  if (o.toolingDistance > 0.0) OffsetClosedPointSequence_(o.toolingDistance, r.hull.get());
}

// The hull carried from the flattened patch onto the extrapolated polygon, triangle by triangle.
// 0; 1 when a point cannot be carried.
int QVRTqmExtrapoleMesh::LiftHull() {
  Results& r = *m_results;
  const QVRTolerance* tolerance = m_factory->GetToleranceObject();
  if (!tolerance) tolerance = QVRGetDefaultTolerance();
  if (!tolerance->IsValid()) QVRToleranceError(tolerance);
  std::vector<QVRTqmCarriedPoint> carried;
  if (!r.finalPolygon || QVRTqmLocatePoints(r.polygon1, tolerance->GetResolution(), r.hull->Vector(), carried) != 0)
    return 1;
  QVRPWXOutput& out = QVRTqmBorderAlwaysOut();
  out << "    _FyrPolygon1->GetNbTriangles() = " << r.polygon1->GetNbTriangles(true)
      << "      _FinalFyrPolygon->GetNbTriangles() = " << r.finalPolygon->GetNbTriangles(true) << "\n";
  out << "    _FyrPolygon1->GetNbVertices()  = " << r.polygon1->GetNbVertices()
      << "      _FinalFyrPolygon->GetNbVertices()  = " << r.finalPolygon->GetNbVertices() << "\n";
  out << "  NbOfPoints of _ResultSetOfPoints = " << static_cast<int>(carried.size()) << "\n";
  std::unique_ptr<QVRMathSetOfPoints> lifted(new (std::nothrow) QVRMathSetOfPoints(0));
  if (!lifted || QVRTqmPlacePoints(r.finalPolygon, carried, lifted->Vector()) != 0) return 1;
  r.hull = std::move(lifted);
  return 0;
}

void QVRTqmExtrapoleMesh::SaveConstraints(SavedConstraints& saved) const {
  const Results& r = *m_results;
  const QVRTqmP2QConstraint* constraints[2] = {r.firstConstraint, r.secondConstraint};
  for (int k = 0; k < 2; ++k) {
    saved.points[k].clear();
    saved.values[k] = constraints[k]->GetValue();
    const QVRRawCollint* vertices = nullptr;
    if (constraints[k]->GetVerticesNum(vertices) < 1 || !vertices) continue;
    for (int v : vertices->Vector()) saved.points[k].push_back(PositionOf(r.finalPolygon, v));
  }
}

// The two border constraints made again on the target: each saved point gives the target vertex
// nearest to its projection, once per constraint; a point that does not project adds nothing.
// The old constraints are replaced only when both new ones exist. 0; 1 without view, projector
// or new constraint (the constraints are then as they were).
int QVRTqmExtrapoleMesh::RebuildConstraints(const SavedConstraints& saved, QVRFyrPolygon* target) {
  if (!target) return 1;
  QVRTqmPolygonSession session(target);
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(target);
  std::unique_ptr<QVRTqmDirProjectOper> projector(QVRTqmDirProjectOper::NewOperator());
  if (!view || !projector) return 1;
  QVRListPtrQVRIPolySurface targets;
  targets.Append(view.Get());
  if (!projector->LoadTargets(targets, false)) return 1;
  projector->SetProjectionMode(0);
  QVRTqmRefHolder<QVRTqmP2QConstraint> rebuilt[2];
  for (int k = 0; k < 2; ++k) {
    rebuilt[k] = QVRTqmRefHolder<QVRTqmP2QConstraint>::Adopt(new (std::nothrow) QVRTqmP2QConstraint);
    if (!rebuilt[k]) return 1;
    for (QVRMathPoint p : saved.points[k]) {
      int vertex = 0;
      if (ProjectPtOnMesh_TheNearestVertex(p, target, projector.get(), vertex) == 0 && vertex > 0 &&
          !rebuilt[k]->Locate(vertex))
        rebuilt[k]->AddVertex(vertex);
    }
    rebuilt[k]->SetValue(saved.values[k]);
  }
  TakeConstraints(rebuilt[0].Detach(), rebuilt[1].Detach());
  return 0;
}

// The border constraints carried from the extrapolated polygon onto the target by projection.
// Nothing without target, extrapolated polygon or either constraint. 0; 1 as RebuildConstraints.
int QVRTqmExtrapoleMesh::update_constraints(QVRFyrPolygon* target) {
  Results& r = *m_results;
  if (!target || !r.finalPolygon || !r.firstConstraint || !r.secondConstraint) return 0;
  SavedConstraints saved;
  SaveConstraints(saved);
  return RebuildConstraints(saved, target);
}

// The extrapolated polygon cleaned twice before its conversion, the border constraints carried
// over by projection. 0; 1 when they cannot be rebuilt or the cleaned polygon intersects itself.
int QVRTqmExtrapoleMesh::CarryConstraintsToCleanedPolygon() {
  Results& r = *m_results;
  const bool constraints = r.finalPolygon && r.firstConstraint && r.secondConstraint;
  SavedConstraints saved;
  if (constraints) SaveConstraints(saved);
  for (int pass = 0; pass < 2 && r.finalPolygon; ++pass)
    QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(m_factory, r.finalPolygon, 1, 0);
  if (constraints && r.finalPolygon && RebuildConstraints(saved, r.finalPolygon) != 0) return 1;
  int pairs = 0;
  QVRRawCollint twisted;
  if (r.finalPolygon) QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(m_factory, r.finalPolygon, pairs, twisted, 0, nullptr);
  if (twisted.Size() >= 1) {
    QVRTqmBorderAlwaysOut() << " Twists lors de l'extrapolation : risque d'echec de la projection " << pairs << "\n";
    return 1;
  }
  return 0;
}

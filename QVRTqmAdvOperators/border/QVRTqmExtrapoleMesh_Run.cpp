#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqm2DContourMeshOper.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMeshValidity.h"
#include "QVRPolyTrimOper.h"
#include "QVRTimes.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;
using QVRTqmExtrapoleSteps::Say;

constexpr int kSmoothingPasses = 25;
constexpr double kFallbackBoxRatio = 1.5;
constexpr double kDistortionLimit = 3.0;
constexpr double kReextrapolationStep = 1.25;
constexpr int kReextrapolations = 3;
constexpr int kNearBorderPasses = 5;
constexpr long kMesherFailure = static_cast<long>(0x80004005);

double Diagonal(const double lo[3], const double hi[3]) {
  return QVRMathPoint(lo[0], lo[1], lo[2]).DistanceTo(QVRMathPoint(hi[0], hi[1], hi[2]));
}

// Gives back the polygons of a component array and frees it.
void DropComponents(QVRGeoFactory* factory, int& count, QVRFyrPolygon**& components, QVRFyrPolygon* kept = nullptr) {
  for (int k = 0; k < count && components; ++k)
    if (components[k] && components[k] != kept) factory->Remove(components[k], 1);
  delete[] components;
  components = nullptr;
  count = 0;
}

// Removes every triangle that does not join the first `patchTriangles` (the patch) through edges:
// the lifting walks across edges from the patch and would leave such a piece at its 2D position.
void RemoveStrayPieces(QVRFyrPolygon* polygon, int patchTriangles) {
  QVRTqmPolygonSession session(polygon);
  const int count = polygon->GetNbTriangles(true);
  std::vector<char> joined(count + 1, 0);
  std::vector<int> front;
  for (int t = 1; t <= std::min(patchTriangles, count); ++t)
    if (polygon->IsATriangle(t)) joined[t] = 1, front.push_back(t);
  while (!front.empty()) {
    int c[3], nb[3];
    const int t = front.back();
    front.pop_back();
    if (!polygon->GetTriangleNeighbours(t, c, nb)) continue;
    for (int n : nb)
      if (n > 0 && n <= count && !joined[n]) joined[n] = 1, front.push_back(n);
  }
  bool removed = false;
  for (int t = 1; t <= count; ++t)
    if (!joined[t] && polygon->IsATriangle(t)) removed = polygon->RemoveTriangle(t) || removed;
  if (!removed) return;
  polygon->Refresh();
  polygon->Compact();
}

}  // namespace

int QVRTqmExtrapoleMesh::Run() {
  Results& r = *m_results;
  Options& o = *m_options;
  if (!m_usable || !m_inputPolygon || !m_factory) return kRunMissing;
  const auto start = std::chrono::steady_clock::now();
  std::fill(std::begin(r.timings), std::end(r.timings), 0.0);
  int dropped = 0;
  ComputeAreaOfMesh(m_inputPolygon, dropped, r.inputArea);
  const auto stop = [&](int code) {
    r.timings[2] = r.timings[3] = QVRSecondsSince(start);
    return code;
  };
  if (o.planar) {
    const int code = PlanarRun();
    if (code >= 1) QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans PlanarRun" << "\n";
    return stop(code >= 1 ? kRunRoadFailed : code);
  }
  if (o.elementary) {
    GiveBackFinalPolygon();
    r.finalPolygon = m_inputPolygon;
    const int code = ElementaryRun();
    ComputeAreaOfMesh(r.finalPolygon, r.numberOfHoles, r.resultArea);
    PrintArea();
    if (code >= 1) QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans ElementaryRun" << "\n";
    return stop(code >= 1 ? kRunRoadFailed : code);
  }
  r.bordersExtruded = false;
  r.twoBoundaries = false;
  if (o.forceLargestBorder) {
    r.bordersExtruded = true;
    return stop(ConstraintsWithoutExtrapolation());
  }
  if (o.forceBorders) {
    const int code = ForcedTwoBorderRoad();
    if (code >= 0) return stop(code);
    (void)stop(code);  // the timings only: the run goes on by the other roads
  }

  const auto phase = std::chrono::steady_clock::now();
  if (int code = RepairBorders()) return stop(code);
  bool circular = false;
  if (int code = CircularTwoBorderRoad(circular); circular || code != 0) return stop(code);
  if (r.polygon) m_factory->Remove(r.polygon, 1);
  r.polygon = nullptr;
  if (CopyFyrPolygon_(m_factory, SourcePolygon(), r.polygon, 0) != 0 || !r.polygon) return stop(kRunNoCopy);
  if (ComputeFlowSeedFarFromBorder(r.polygon) != 0) return stop(kRunNoCopy);
  if (o.forceSmoothing) {
    Say(" ~~~~~~~~~~~~ On lisse le Mesh pour que la MiseAPlat Passe ");
    RunSmoothingStep(r.polygon, kSmoothingPasses);
  }
  int code = FlattenForRun();
  if (code == kRunConvertAsIs) return stop(ConstraintsWithoutExtrapolation());
  if (code != 0) return stop(code);
  if (o.only2D) return kRunDone;
  if (ComputeVertexOnBoundary1() != 0) return stop(kRunStepFailed);
  r.initialBoundary = r.internalBoundary1;
  if (BorderDistortion() > kDistortionLimit) return stop(ConstraintsWithoutExtrapolation());

  r.timings[0] = QVRSecondsSince(phase);
  r.oneBorderCase = 0;
  const auto extrapolation = std::chrono::steady_clock::now();
  code = Extrapolate();
  if (code != 0) return stop(code);
  if (!ExtendedPatchIsValid()) return stop(kRunStepFailed);
  r.timings[1] = QVRSecondsSince(extrapolation);
  const bool hull = o.tooling && r.hull;
  if (hull && LiftHull() != 0) return stop(kRunMissing);
  if (r.areaPolygon && r.areaOwned) m_factory->Remove(r.areaPolygon, 1);
  r.areaPolygon = nullptr;
  r.areaOwned = true;
  compute_ExtrapolatedArea();
  // In the tooling context the constraints go onto the extrapolated area and nothing is converted.
  if (hull) {
    update_constraints(r.areaPolygon);
    return stop(kRunDone);
  }
  if (!o.computeSubdivision) return stop(kRunDone);
  if (o.pzr && CarryConstraintsToCleanedPolygon() != 0) return stop(kRunMissing);

  const auto conversion = std::chrono::steady_clock::now();
  if (GenerateBaseMesh() != 0) return stop(kRunNotConverted);
  r.timings[2] = QVRSecondsSince(conversion);
  if (!r.finalPolygon) return stop(kRunMissing);
  ComputeAreaOfMesh(r.finalPolygon, r.numberOfHoles, r.resultArea);
  PrintArea();
  r.timings[3] = QVRSecondsSince(start);
  return kRunDone;
}

// The extended patch handed out passes the validity report.
bool QVRTqmExtrapoleMesh::ExtendedPatchIsValid() const {
  const QVRFyrPolygon* patch = m_results->finalPolygon ? m_results->finalPolygon : m_results->polygon;
  if (!patch) return true;
  const QVRMeshValidity report(patch);
  if (report.IsValid()) return true;
  QVRTqmBorderAlwaysOut() << " Extrapolation : the extended patch is refused: " << report.Failure() << "\n";
  return false;
}

void QVRTqmExtrapoleMesh::PrintArea() {
  const Results& r = *m_results;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " Area Of Polygon = " << r.resultArea << "       , NbOfHoles = " << r.numberOfHoles
         << "\n";
}

// The flattening, and a second one after smoothing when it fails. 0; -1 when the patch is to be
// converted without extrapolation (its border much smaller than the patch); 1 or 4 on failure.
int QVRTqmExtrapoleMesh::FlattenForRun() {
  Results& r = *m_results;
  const Options& o = *m_options;
  if (Flatten(o.ratio, nullptr) == 0) return r.flattening->GetParamOperator() ? kRunDone : kRunMissing;
  if (!r.flattening) return kRunMissing;
  if (!o.forceSmoothing) {
    RunSmoothingStep(r.polygon, kSmoothingPasses);
    if (Flatten(o.ratio, nullptr, true) == 0) return r.flattening->GetParamOperator() ? kRunDone : kRunMissing;
    if (!r.flattening) return kRunMissing;
  }
  QVRRawCollint border;
  double ratio = 0.0;
  if (ComputeLargestBorder_(m_factory, r.polygon, border) == 0) {
    double lo[3], hi[3];
    BoundingBoxOfVertices_(r.polygon, border, lo, hi);
    const double whole = r.polygon->GetBoundingBox().GetDiagonal();
    ratio = whole > 0.0 ? Diagonal(lo, hi) / whole : 0.0;
    if (ratio > 0.0 && ratio < 1.0) ratio = 1.0 / ratio;
  }
  if (ratio >= kFallbackBoxRatio) return kRunConvertAsIs;
  QVRTqmBorderAlwaysOut() << " ======= Error in CreateTexturedPolygon " << "\n";
  return kRunNotFlattened;
}

// Ratio of the patch border's flattened length to its length in space, at least 1.
double QVRTqmExtrapoleMesh::BorderDistortion() const {
  const Results& r = *m_results;
  double l2 = 0.0, l3 = 0.0;
  for (int i = 1; i < r.initialBoundary.Size(); ++i) {
    const int a = r.initialBoundary[i], b = r.initialBoundary[i + 1];
    l2 += PositionOf(r.polygon1, a).DistanceTo(PositionOf(r.polygon1, b));
    l3 += PositionOf(r.polygon, a).DistanceTo(PositionOf(r.polygon, b));
  }
  if (l2 <= 0.0 || l3 <= 0.0) return 1.0;
  const double ratio = l2 / l3;
  return ratio < 1.0 ? 1.0 / ratio : ratio;
}

// The patch converted as it stands: one border constraint, or the largest border against the
// others. 0; 1 without polygon; 6 when neither builder succeeds or with the grid option.
int QVRTqmExtrapoleMesh::ConstraintsWithoutExtrapolation() {
  Results& r = *m_results;
  if (m_options->gridBaseMesh) {
    QVRTqmBorderAlwaysOut() << "@@ Les contraintes générées sont incompatibles avec l'option SetGenerateGridBaseMesh\n";
    return kRunNotConverted;
  }
  Say(" ========== RunOneBoundaryConstraint ");
  r.oneBorderCase = 1;
  if (MakeFinalPolygon() != 0) return kRunMissing;
  m_options->circularMode = true;
  int code = RunOneBoundaryConstraint();
  if (code != 0) {
    r.meshExtrapolated = 0;
    Say(" ========== Pas de Mise a Plat mais Multibords ========== ");
    code = RunMultiBoundaryConstraint();
    if (code != 0) return kRunNotConverted;
  }
  ComputeAreaOfMesh(r.finalPolygon, r.numberOfHoles, r.resultArea);
  PrintArea();
  return kRunDone;
}

// Trim of the domain along the patch border into components, with re-extrapolations while it
// gives fewer than two. The view on the domain is released before any re-extrapolation, which
// replaces the domain. 0 with the components; 5 on failure.
int QVRTqmExtrapoleMesh::TrimDomain(int& count, QVRFyrPolygon**& components) {
  Results& r = *m_results;
  count = 0;
  components = nullptr;
  int code = 0;
  {
    QVRMathSetOfPoints trim;
    TrimPoints(trim);
    QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(r.domainPolygon);
    if (!view) {
      QVRTqmBorderAlwaysOut() << " Pb dans GetPolyMesh du Run" << "\n";
      return kRunMissing;
    }
    QVRPolyTrimOper trimOper(view.Get(), m_factory->GetToleranceObject());
    trimOper.AddTrimPoints(&trim, 1);
    trimOper.SetExtractComponents(1);
    code = trimOper.Run();
    if (code == 0) {
      QVRIPolyMesh** meshes = nullptr;
      trimOper.GetComponents(count, meshes);
      // The trimmer hands out one reference on each component.
      std::vector<QVRTqmRefHolder<QVRIPolyMesh>> parts;
      for (int k = 0; k < count; ++k) parts.push_back(QVRTqmRefHolder<QVRIPolyMesh>::Adopt(meshes[k]));
      delete[] meshes;
      components = new QVRFyrPolygon*[count > 0 ? count : 1]();
      for (int k = 0; k < count; ++k) {
        PolyMeshToFyrPolygon_(m_factory, parts[k].Get(), components[k]);
        parts[k].Reset();
      }
    }
  }
  const auto again = [&]() {
    double ratio = m_options->ratio;
    int last = 0;
    for (int k = 0; k < kReextrapolations && count <= 1; ++k) {
      DropComponents(m_factory, count, components);
      ratio *= kReextrapolationStep;
      last = ReextrapoleRun(ratio, count, components);
    }
    return last;
  };
  if (code != 0) {
    Say(" Appel a ReextrapoleRun ~~~~~~~~~~~~~~~~~~");
    if (again() != 0) {
      Say(" Probleme dans le Trim : error ~~~~~~~~~~~~~~~~~~");
      DropComponents(m_factory, count, components);
      return kRunStepFailed;
    }
  }
  if (count == 0) {
    Say(" Probleme dans le Trim : oNbComponents != 2 ~~~~~~~~~~~~~~~~~~");
    DropComponents(m_factory, count, components);
    return kRunStepFailed;
  }
  if (count == 1) (void)again();  // the count decides below, not the code
  return count > 0 ? kRunDone : kRunStepFailed;
}

// The 2D positions of the patch border; with the level flag, points closer than the spacing to
// the last kept one are dropped.
void QVRTqmExtrapoleMesh::TrimPoints(QVRMathSetOfPoints& trim) const {
  const Results& r = *m_results;
  std::vector<QVRMathPoint> points;
  for (int i = 1; i <= r.internalBoundary1.Size(); ++i) points.push_back(PositionOf(r.polygon1, r.internalBoundary1[i]));
  if (m_options->levelFlag && !points.empty()) {
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) length += points[i].DistanceTo(points[i - 1]);
    const double spacing = length * r.resolution / r.currentScale / 10.0;
    std::vector<QVRMathPoint> kept{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i)
      if (points[i].DistanceTo(kept.back()) >= spacing) kept.push_back(points[i]);
    points.swap(kept);
  }
  trim = QVRMathSetOfPoints(static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) trim.SetPoint(static_cast<int>(i), points[i]);
}

// The component nearest to a domain corner becomes the ring; the others are given back.
int QVRTqmExtrapoleMesh::ChooseRing(int& count, QVRFyrPolygon**& components) {
  Results& r = *m_results;
  double best = std::numeric_limits<double>::max();
  QVRFyrPolygon* ring = nullptr;
  for (int k = 0; k < count; ++k) {
    if (!components[k]) continue;
    for (const QVRMathPoint& corner : r.domainCorners) {
      QVRMathPoint foot;
      int kind = -1, number = 0, second = 0;
      if (components[k]->LocatePoint(foot, corner, kind, number, second) < 0) continue;
      const double d = foot.DistanceTo(corner);
      if (d < best) best = d, ring = components[k];
    }
  }
  if (r.polygon2) m_factory->Remove(r.polygon2, 1);
  r.polygon2 = ring;
  DropComponents(m_factory, count, components, ring);
  return ring ? kRunDone : kRunMissing;
}

// Ring vertices too close to the patch border go with their triangles, up to five passes.
int QVRTqmExtrapoleMesh::CleanRingNearPatch() {
  Results& r = *m_results;
  // The ring's search keeps its largest component, which may replace the ring: the session
  // follows it.
  QVRTqmPolygonSession session(r.polygon2);
  const auto boundary = [&]() {
    const int code = ComputeVertexOnBoundary2();
    session.Follow(r.polygon2);
    return code;
  };
  if (boundary() != 0 || RemoveOneRingOfPolygon2() != 0 || !r.polygon2 || boundary() != 0) return kRunStepFailed;
  for (int pass = 0; pass < kNearBorderPasses; ++pass) {
    std::vector<double> d(r.internalBoundary2.Size() + 1, 0.0);
    double largest = 0.0;
    for (int i = 1; i <= r.internalBoundary2.Size(); ++i) {
      const QVRMathPoint p = PositionOf(r.polygon2, r.internalBoundary2[i]);
      d[i] = DistancePtToBorder_(r.currentScale, p.GetCoordinates(), r.polygon1, r.internalBoundary1, 2);
      largest = std::max(largest, d[i]);
    }
    const double threshold = largest / 50.0;
    bool removed = false;
    for (int i = 1; i <= r.internalBoundary2.Size(); ++i) {
      if (d[i] > threshold) continue;
      QVRRawCollint around;
      r.polygon2->GetTrianglesAroundVertex(r.internalBoundary2[i], around);
      for (int j = 1; j <= around.Size(); ++j) removed = r.polygon2->RemoveTriangle(around[j]) || removed;
    }
    if (!removed) break;
    if (boundary() != 0) return kRunStepFailed;
  }
  r.polygon2->Refresh();
  r.polygon2->Compact();
  return boundary() == 0 ? kRunDone : kRunStepFailed;
}

// The band between the patch border and the ring: the contour mesher's, trimmed and closed, or
// else strips of two triangles.
int QVRTqmExtrapoleMesh::BuildBand() {
  Results& r = *m_results;
  QVRFyrBody* body = m_factory->CreateFyrBody();
  if (!body) return kRunMissing;
  body->AddCell(r.firstScan);
  body->AddCell(r.secondScan);
  body->Finalize();
  if (r.polygon3) m_factory->Remove(r.polygon3, 1);
  r.polygon3 = nullptr;
  QVRTqm2DContourMeshOper mesher(m_factory);
  mesher.SetScan(body);
  const long meshed = mesher.Run(r.polygon3);
  bool strips = meshed == kMesherFailure || !r.polygon3;
  if (!strips) {
    const double wanted = 2.0 * std::min(r.internalBoundary1.Size(), r.internalBoundary2.Size()) / 5.0;
    strips = wanted > r.polygon3->GetNbTriangles(false) || r.polygon3->GetNbVertices() < 3;
  }
  ClearFyrBody(body);
  r.firstScan = r.secondScan = nullptr;  // they went with the body
  if (!strips) {
    const int before = r.polygon3->GetNbTriangles(false);
    if (TrimOfFyrPolygon3() != 0) return kRunStepFailed;
    // Gaps left open: the band is judged by its triangles below.
    if (r.polygon1 && r.polygon2 && r.polygon3) (void)FillSmallHoles();
    strips = !r.polygon3 || r.polygon3->GetNbTriangles(false) <= before / 5.0;
  }
  if (strips) {
    if (meshed == kMesherFailure) Say(" : E_FAIL dans QVRTqm2DContourMeshOper ");
    if (r.polygon3) m_factory->Remove(r.polygon3, 1);
    r.polygon3 = nullptr;
    if (RotateBoundary() != 0 || ConstructionBy2Triangles() != 0) return kRunStepFailed;
  }
  return r.polygon3 ? kRunDone : kRunMissing;
}

// Every triangle on an edge of more than two triangles goes.
void QVRTqmExtrapoleMesh::RemoveNonManifoldEdges(QVRFyrPolygon* polygon) {
  QVRTqmPolygonSession session(polygon);
  std::map<std::pair<int, int>, std::vector<int>> edges;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->IsATriangle(t) || !polygon->GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k) edges[std::minmax(c[k], c[(k + 1) % 3])].push_back(t);
  }
  bool any = false;
  for (const auto& edge : edges)
    if (edge.second.size() > 2) {
      if (!any) Say(" Qhn: GetNonManifoldEdges ");
      any = true;
      for (int t : edge.second) (void)polygon->RemoveTriangle(t);  // one on two such edges is gone already
    }
  polygon->Refresh();
  polygon->Compact();
}

// Ring, band and patch joined in 2D, cleaned and lifted to 3D. 0, or the run's failure code.
int QVRTqmExtrapoleMesh::Extrapolate() {
  Results& r = *m_results;
  if (ComputeScan(r.polygon1, r.internalBoundary1, 0, r.firstScan) != 0) return kRunStepFailed;
  if (m_options->tooling) ToolingHull();
  int count = 0;
  QVRFyrPolygon** components = nullptr;
  if (int code = TrimDomain(count, components)) return code;
  if (ChooseRing(count, components) != 0) return kRunMissing;
  if (CleanRingNearPatch() != 0) return kRunStepFailed;
  if (ComputeScan(r.polygon2, r.internalBoundary2, 1, r.secondScan) != 0) return kRunStepFailed;
  if (int code = BuildBand()) return code;
  r.addedVertices.RemoveAll();
  r.initNbTr1 = r.polygon1->GetNbTriangles(false);
  r.initNbTr2 = r.polygon2->GetNbTriangles(false);
  r.initNbTr3 = r.polygon3->GetNbTriangles(false);
  const int triangles = r.polygon1->GetNbTriangles(true), vertices = r.polygon->GetNbVertices();
  MergeMesh(r.polygon3);
  if (ComputeVertexOnBoundary1() != 0) return kRunStepFailed;
  MergeMesh(r.polygon2);
  if (FillTempHoles() != 0 || RemoveBigValence(triangles, vertices) != 0) return kRunStepFailed;
  RemoveNULLTriangles(r.polygon1);
  RemoveNonManifoldEdges(r.polygon1);
  RemoveStrayPieces(r.polygon1, r.polygon->GetNbTriangles(true));
  return ExtrapoleByBaryCoords(0) == 0 ? kRunDone : kRunStepFailed;
}

/*
 * Fills the hole of a band polygon with a new mesh patch. Run flattens a copy of the band over a
 * plane domain, cuts a grid piece out of that domain along the hole border, shrinks it, bridges
 * the gap with a ring of triangles and merges both into the flattened band before extrapolation
 * produces the patch. The steps pass their results through shared members such as _FyrPolygon1,
 * _Border1 and _Border2, which later steps overwrite, so their order is fixed. A step that returns
 * nonzero ends the run, and the working objects then stay until the destructor. Options have to be
 * set before Run, and results are read after it while the object still lives.
 */
#include "QVRTqmFillOneHole.h"

#include "QVRTqm2DContourMeshOper.h"
#include "QVRTqmConfigurationRule.h"
#include "QVRTqmCreateTexturedPolygon.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMeshValidity.h"
#include "QVRPWXDebug.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTimes.h"
#include "QVRTolerance.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// One timer slot serves all phases: ElapsedMs reads the time since the last reset, so a phase that
// resets it also restarts the count of its caller.
constexpr int kTimer = 0;

// Without a factory the default tolerance is used. An invalid tolerance is reported but still
// returned, so the caller goes on with it.
const QVRTolerance* ToleranceOf(QVRGeoFactory* factory) {
  const QVRTolerance* tolerance = factory ? factory->GetToleranceObject() : QVRGetDefaultTolerance();
  if (tolerance && !tolerance->IsValid()) QVRToleranceError(tolerance);
  return tolerance;
}

double ElapsedMs() {
  double elapsed = 0.0, cpu = 0.0;
  QVRGetTimes(kTimer, elapsed, cpu);
  return elapsed;
}

// Entries are numbered from 1 and only consecutive ones are joined: five entries give four
// segments, and the way from last to first counts only if the list repeats its first vertex. A
// segment with an unreadable end adds nothing.
double HolePerimeter(QVRFyrPolygon* polygon, const QVRRawCollint& hole) {
  double length = 0.0;
  for (int k = 1; k < hole.Size(); ++k) {
    QVRMathPoint a, b;
    if (polygon->GetVertexCoordinates(hole[k], a) && polygon->GetVertexCoordinates(hole[k + 1], b))
      length += a.DistanceTo(b);
  }
  return length;
}

// The hole of largest perimeter among those not excluded (ties keep the lower number), or 0.
int LongestHole(QVRFyrPolygon* polygon, const QVRPolyGetHolesOper& holes, int excluded) {
  int best = 0;
  // Starting below zero lets a hole of zero length still be chosen, so 0 comes back only when no
  // hole is left to consider.
  double bestLength = -1.0;
  for (int i = 1; i <= holes.GetNbHoles(); ++i) {
    if (i == excluded) continue;
    const double length = HolePerimeter(polygon, holes.GetHole(i));
    if (length > bestLength) {
      bestLength = length;
      best = i;
    }
  }
  return best;
}

}  // namespace

QVRTqmFillOneHole::QVRTqmFillOneHole(QVRGeoFactory* factory, QVRFyrPolygon* band)
    : _Factory(factory), _Polygon(band) {
  _Resolution = ToleranceOf(factory)->GetResolution();
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  _Configuration = QVRTqmDefaultConfiguration(owned);
  // The flag must be read before Detach empties the holder. Detach then keeps the holder from
  // releasing the configuration at scope end, and the destructor does so instead when the flag is
  // set.
  _OwnsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

QVRTqmFillOneHole::QVRTqmFillOneHole(QVRGeoFactory* factory, QVRFyrPolygon* band,
                                     QVRSoftwareConfiguration* configuration)
    : _Factory(factory), _Polygon(band) {
  _Resolution = ToleranceOf(factory)->GetResolution();
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  _Configuration = QVRTqmSettleConfiguration(configuration, owned);
  _OwnsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

// The final and hole polygons are only forgotten here, not removed from the factory, so they
// outlive this object. The tooling points and direction are not deleted either, whereas the offset
// result is.
QVRTqmFillOneHole::~QVRTqmFillOneHole() {
  QVRTqmServicesAlwaysOut() << " Nb Projection = " << _NbProjection << "\n";
  _ToolingMode = false;
  _NbToolingPoints = 0;
  _ToolingPoints = nullptr;
  _ToolingDirection = nullptr;
  delete _ResultSetOfPoints;
  _ResultSetOfPoints = nullptr;
  delete _Border1Ranks;
  delete _Border2Ranks;
  _Border1Ranks = _Border2Ranks = nullptr;
  // Null when Run never got as far as fetching the interface; nothing was created through it then.
  if (_FactoryProtected) {
    // The scans may have died with the contour body: only what the factory still holds goes.
    for (QVRGeoObject* object : std::initializer_list<QVRGeoObject*>{_FyrPolygon, _FyrPolygon2, _FyrPolygon3,
                                                                      _Scan1, _Scan2})
      if (object && _FactoryProtected->Owns(object)) _FactoryProtected->RemoveObject(object, 0);
  }
  // The flattener was built with _Configuration, so it goes before the reference on the
  // configuration is released.
  delete _Flattener;
  if (_OwnsConfiguration && _Configuration) _Configuration->Release();
  _Configuration = nullptr;
  _Flattener = nullptr;
  _FyrPolygon = _FyrPolygon1 = _FyrPolygon2 = _FyrPolygon3 = _DomainFyrPolygon = nullptr;
  _Scan1 = _Scan2 = nullptr;
  _FinalFyrPolygon = _HoleFyrPolygon = nullptr;
}

// Only the pointers are kept, so the caller's points and direction must stay alive through Run.
// Tooling mode is switched on even for zero points, in which case the hull comes from the grid
// border.
void QVRTqmFillOneHole::SetOptionForTooling(std::int32_t n, double* xyz, QVRMathDirection* direction, double value,
                                            std::int32_t option) {
  _NbToolingPoints = n;
  _ToolingPoints = xyz;
  _ToolingDirection = direction;
  _ToolingValue = value;
  _ToolingOption = option;
  _ToolingMode = true;
}

// Takes effect in Flatten, so it must be called before Run. A zero or negative length is recorded
// but then ignored.
void QVRTqmFillOneHole::SetTesselateParam(double edge) {
  _TesselateParam = edge;
  _TesselateParamSet = true;
  QVRTqmServicesAlwaysOut() << " Imposed Tesselate apram = " << edge << "\n";
}

QVRFyrPolygon* QVRTqmFillOneHole::GetPolygon() { return _FinalFyrPolygon; }

QVRFyrPolygon* QVRTqmFillOneHole::GetHolePolygon() { return _HoleFyrPolygon; }

// The set still belongs to this object and is deleted by its destructor, so a caller who needs it
// longer must copy it.
QVRMathSetOfPoints* QVRTqmFillOneHole::GetOffsetResult() { return _ResultSetOfPoints; }

void QVRTqmFillOneHole::Display(QVRFyrPolygon* polygon) const {
  if (!polygon) return;
  QVRPWXDebug::NoShow();
  polygon->SetShowMode(8);
  QVRPWXDebug::Show(polygon);
  polygon->Complete();
}

std::int32_t QVRTqmFillOneHole::Run() {
  if (!_Polygon || !_Factory) return kRunFailed;
  m_print = QVRTqmServicesTqmPrintOut();
  // Has to precede CheckBorderCount, which rejects a band with more than two borders.
  if (CloseExtraHoles() != 0) return kRunFailed;
  QVRResetTimes(kTimer);
  _FactoryProtected = QVRGeoFactoryProtected::GetFactoryProtectedInterface(_Factory);
  if (!_FactoryProtected) return kRunFailed;
  if (CheckBorderCount() != 0) return kRunFailed;
  if (CopyFyrPolygon_(_Factory, _Polygon, _FyrPolygon, 1) != 0 || !_FyrPolygon) return kRunFailed;
  Display(_FyrPolygon);
  if (m_print) *m_print << " Tag du CopyPolygon " << _FyrPolygon->GetTag() << "\n";
  if (Flatten() != 0) return kRunFailed;

  if (ComputeVertexOnBoundary1(_DomainCorners) != 0) return kRunFailed;
  // Saved now because MergeRingAndGrid recomputes _Border1 once the ring has been merged.
  _InitialBorder1 = _Border1;
  if (ComputeScan(_FyrPolygon1, _Border1, 1, _Scan1) != 0) return kRunFailed;
  // A domain that cannot be trimmed gives no patch: that is a failure, not a success without result.
  bool noMesh = false;
  if (TrimDomain(noMesh) != 0 || noMesh) return kRunFailed;
  if (Shrink() != 0) return kRunFailed;

  QVRFyrBody* body = nullptr;
  if (MakeContours(body) != 0) return kRunFailed;
  if (_ToolingMode) ComputeToolingHull();
  if (MeshRing(body) != 0) return kRunFailed;
  if (MergeRingAndGrid() != 0) return kRunFailed;
  QVRResetTimes(kTimer);
  if (ExtrapoleByBaryCoords(0) != 0) return kRunFailed;
  bool done = false;
  // A tooling result reported as done leaves here, without going through SplitDistinct or
  // CheckPatch.
  if (_ToolingMode && _ResultSetOfPoints) {
    if (CarryToolingResult(done) != 0) return kRunFailed;
    if (done) return kRunDone;
  }
  // Keeps the largest part only, so that stray pieces do not make CheckPatch refuse the patch for
  // having several components.
  SplitDistinct(_HoleFyrPolygon);
  Display(_HoleFyrPolygon);
  if (m_print) *m_print << " ### Temps CPU  Extrapolation     : " << ElapsedMs() << "\n";
  return CheckPatch();
}

// A patch handed out is one sound disc: a single component with a single border loop and none of
// the faults of the validity report. Otherwise both results go and the run fails.
int QVRTqmFillOneHole::CheckPatch() {
  const QVRMeshValidity report(_HoleFyrPolygon);
  std::string why = report.Failure();
  // Folds are tolerated only as the sole kind of fault: three folded edges with every other count
  // at zero clear the reason, but one pinched vertex more keeps it. The component and loop test
  // below applies either way.
  if (m_foldsLeftToCaller && report.GetNbFoldedEdges() > 0 && report.GetNbNonManifoldEdges() == 0 &&
      report.GetNbPinchedVertices() == 0 && report.GetNbRepeatedCornerFaces() == 0 && report.GetNbZeroAreaFaces() == 0)
    why.clear();
  if (why.empty() && (report.GetNbComponents() != 1 || report.GetNbBorderLoops() != 1))
    why = std::to_string(report.GetNbComponents()) + " components and " + std::to_string(report.GetNbBorderLoops()) +
          " border loops";
  if (why.empty()) return 0;
  if (m_print) *m_print << " FillOneHole : the patch is refused: " << why << "\n";
  // Both pointers become null even where the factory no longer owns the object, so the getters
  // return null after a refusal.
  for (QVRFyrPolygon** result : {&_HoleFyrPolygon, &_FinalFyrPolygon}) {
    if (*result && _FactoryProtected->Owns(*result)) _FactoryProtected->RemoveObject(*result, 0);
    *result = nullptr;
  }
  return 1;
}

// All holes of the band but the two of largest perimeter are closed in place by the platform's
// filler; a filler that throws only leaves its hole open.
int QVRTqmFillOneHole::CloseExtraHoles() {
  QVRIPolyMesh* rawMesh = nullptr;
  if (!_Polygon->GetPolyMesh(rawMesh, 0) || !rawMesh) return 1;
  const QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawMesh);
  QVRPolyGetHolesOper holes(mesh.Get());
  // A failed hole search also counts as nothing to close; CheckBorderCount then decides whether
  // the band is usable.
  if (holes.Run() < 0 || holes.GetNbHoles() <= 2) return 0;
  // Holes are numbered from 1, so excluding 0 excludes none. With perimeters 900, 40 and 300,
  // first is 1, second is 3, and only hole 2 gets filled.
  const int first = LongestHole(_Polygon, holes, 0);
  const int second = LongestHole(_Polygon, holes, first);
  for (int i = 1; i <= holes.GetNbHoles(); ++i) {
    if (i == first || i == second) continue;
    const int code = QVRTqmGuardedCall(-1, [&] {
      QVRPolyFillHoleOper filler;
      filler.SetMesh(mesh.Get());
      filler.Run(holes.GetHole(i));
      return 0;
    });
    if (code != 0) QVRTqmServicesAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@" << "\n";
  }
  return 0;
}

// The band must have exactly its outer border and the hole's.
int QVRTqmFillOneHole::CheckBorderCount() {
  QVRFyrSetOfScans* borders = _Polygon->GetBorders();
  if (!borders) return 1;
  const int count = borders->GetNbScans();
  // The set of border scans was needed only for the count, so it is removed from the factory
  // before any return below.
  _FactoryProtected->RemoveObject(borders, 1);
  if (count > 2) {
    QVRTqmServicesAlwaysOut() << " @@@@@@@@@@@@@@ FillOneHole : Limited for Only One Hole @@@@@@@@@@@@@@ " << "\n";
    return 1;
  }
  return count < 2 ? 1 : 0;
}

int QVRTqmFillOneHole::Flatten() {
  _Flattener = new (std::nothrow) QVRTqmCreateTexturedPolygon(_Factory, _Configuration, _FyrPolygon);
  if (!_Flattener) return 1;
  _Flattener->SetExtrapolationRatio(_ExtrapolationRatio, 0);
  // The imposed edge length must reach the flattener before its Run builds the domain.
  if (_TesselateParamSet && _TesselateParam > 0.0) _Flattener->SetEdgeTesselAndRebuild(_TesselateParam);
  if (_Flattener->Run() != 0) return 1;
  // This frame serves the later steps: the corners tell the hole border from the outer one and the
  // grid piece from the rest, and the plane converts to and from the contour mesher's coordinates.
  _Flattener->GetDomainFrame(_URange, _VRange, _DomainCorners, _DomainPlane);
  _FyrPolygon1 = _Flattener->GetTexturedPolygon();
  _DomainFyrPolygon = _Flattener->GetDomainPolygon();
  return _FyrPolygon1 && _DomainFyrPolygon ? 0 : 1;
}

// The grid piece, shrunk by one ring off the hole border; a finer grid when its border is lost.
int QVRTqmFillOneHole::Shrink() {
  // Fills _Border2, from which the ring removal starts. The border is read again afterwards
  // because the removal changes it, and only if that fails does MoreTesselation retry with edge
  // lengths halved up to four times.
  if (ComputeVertexOnBoundary2() != 0) return 1;
  if (RemoveOneRingOfPolygon2() != 0) return 1;
  if (ComputeVertexOnBoundary2() != 0 && MoreTesselation() != 0) return 1;
  // MoreTesselation can report success with no grid piece, when the finer domain yields no mesh to
  // cut.
  if (!_FyrPolygon2) return 1;
  // The zero marks an inner contour, which ComputeScan turns opposite to the outer one built from
  // _Border1.
  return ComputeScan(_FyrPolygon2, _Border2, 0, _Scan2);
}

int QVRTqmFillOneHole::MakeContours(QVRFyrBody*& body) {
  body = _FactoryProtected->CreateFyrBody(0);
  if (!body) return 1;
  body->AddCell(_Scan1);
  body->AddCell(_Scan2);
  body->Finalize();
  return 0;
}

void QVRTqmFillOneHole::ComputeToolingHull() {
  QVRPWXOutput& out = QVRTqmServicesAlwaysOut();
  out << "    _FyrPolygon1->GetNbTriangles() = " << _FyrPolygon1->GetNbTriangles(true)
      << "      _FyrPolygon->GetNbTriangles() = " << _FyrPolygon->GetNbTriangles(true) << "\n";
  out << "    _FyrPolygon1->GetNbVertices()  = " << _FyrPolygon1->GetNbVertices()
      << "      _FyrPolygon->GetNbVertices()  = " << _FyrPolygon->GetNbVertices() << "\n";
  // Without tooling points the hull is taken from the shrunken grid's border, so this must run
  // after Shrink has set _Border2.
  if (_NbToolingPoints <= 0 || !_ToolingPoints)
    BorderConvexHull2D_(_Factory, _DomainPlane, _FyrPolygon2, _Border2, _ResultSetOfPoints);
  else
    MappedPointsConvexHull2D_(_Factory, _DomainPlane, _FyrPolygon, _FyrPolygon2, _NbToolingPoints, _ToolingPoints,
                              _ResultSetOfPoints);
}

// The ring between the hole border and the grid piece: the contour mesher's triangles trimmed to
// the gap, or, when the mesher gives nothing usable, two bridging quads.
int QVRTqmFillOneHole::MeshRing(QVRFyrBody*& body) {
  QVRResetTimes(kTimer);
  QVRTqm2DContourMeshOper mesher(_Factory);
  mesher.SetScan(body);
  _FyrPolygon3 = nullptr;
  const long code = mesher.Run(_FyrPolygon3);
  // Two bridging quads replace the mesher's ring on this code, or when its polygon has no
  // triangles or fewer than three vertices.
  bool fallback = code == QVR_E_FAIL;
  if (_FyrPolygon3 && (_FyrPolygon3->GetNbTriangles(true) == 0 || _FyrPolygon3->GetNbVertices() < 3)) {
    _FactoryProtected->RemoveObject(_FyrPolygon3, 0);
    _FyrPolygon3 = nullptr;
    fallback = true;
  }
  // The scans were given as (u, v, 0) in the domain plane, so the mesher's vertices must return to
  // space before they are trimmed against the other polygons.
  if (_FyrPolygon3) FromDomainFrame(_FyrPolygon3);
  ClearFyrBody(body);
  if (!fallback) {
    if (TrimOfFyrPolygon3() != 0) return 1;
    if (!_FyrPolygon1 || !_FyrPolygon2 || !_FyrPolygon3 || !_Border1Ranks || !_Border2Ranks) return 1;
    if (FillSmallHoles() != 0) return 1;
  } else {
    if (RotateBoundary() != 0) return 1;
    if (ConstructionBy2Triangles() != 0) return 1;
  }
  if (m_print) *m_print << " ### Temps CPU FyrPolygon3 Creation     : " << ElapsedMs() << "\n";
  Display(_FyrPolygon3);
  return _FyrPolygon3 ? 0 : 1;
}

// Ring and grid piece into the flattened band, what is left open closed, then the clean-up.
int QVRTqmFillOneHole::MergeRingAndGrid() {
  QVRResetTimes(kTimer);
  // Taken before the merges add to the band, so that RemoveBigValence receives the sizes from
  // before the patch was added.
  const int bandTriangles = _FyrPolygon1->GetNbTriangles(true);
  const int bandVertices = _FyrPolygon->GetNbVertices();
  MergeMesh(_FyrPolygon3);
  // The ring has changed the band's inner border, so it is read anew before the grid piece is
  // merged. A null argument picks the loop with the second largest box: diagonals 100, 30 and 5
  // give the one of 30, and a single loop fails.
  if (ComputeVertexOnBoundary1(nullptr) != 0) return 1;
  MergeMesh(_FyrPolygon2);
  if (m_print) *m_print << " ### Temps CPU  MergeMesh     : " << ElapsedMs() << "\n";
  QVRResetTimes(kTimer);
  if (FillTempHoles() != 0) return 1;
  if (m_print) *m_print << " ### Temps CPU  FillTempHoles     : " << ElapsedMs() << "\n";
  if (RemoveBigValence(bandTriangles, bandVertices) != 0) return 1;
  RemoveNULLTriangles(_FyrPolygon1);
  return 0;
}

/*
 * Converts a polygon to a base mesh by repairing a working copy and choosing a conversion from its
 * borders. QVRTqmConvertMesh is a thin front: its setters write into the state of
 * QVRTqmConvertMeshImp, so they must be called before Run, and its getters read the results back
 * afterwards. The inner Run copies, decimates, orients and repairs the polygon in that order, then
 * hands over to one of the conversion methods. The outer Run checks the flow numbers and turns a
 * raised exception into a failure code.
 */
#include "QVRTqmConvertMesh.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmConfigurationRule.h"
#include "QVRTqmConvertMeshImp.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXDebug.h"
#include "QVRPolyDecimateOper.h"

#include <climits>
#include <new>
#include <vector>

namespace {

constexpr int kTriangleLimit = 40000;

/// Turns every triangle that disagrees with the orientation of its component.
void OrientTriangles(QVRFyrPolygon* polygon) {
  // Triangles are listed first and turned afterwards, so each one is judged against the polygon as
  // it was on entry.
  std::vector<int> flip;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    bool agrees = true;
    if (polygon->GetTriangle(t, v, agrees) && !agrees) flip.push_back(t);
  }
  for (int t : flip) {
    int v[3];
    polygon->GetTriangle(t, v);
    // Swapping the last two vertices reverses the winding and keeps the first: {4, 7, 9} becomes
    // {4, 9, 7}.
    const int turned[3] = {v[0], v[2], v[1]};
    polygon->SetTriangle(t, turned);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QVRTqmConvertMeshImp::QVRTqmConvertMeshImp(QVRGeoFactory* factory, QVRFyrPolygon* polygon) {
  state.factory = factory;
  state.factoryProtected = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  state.inputPolygon = polygon;
  // A null factory is accepted here and leaves the resolution at its initial value; Run then
  // refuses to start.
  if (factory) state.resolution = factory->GetResolution(0);
}

QVRTqmConvertMeshImp::~QVRTqmConvertMeshImp() {
  // The mapping and the operator go first, so that this object no longer holds them when the
  // polygons are given back. The copy kept in inputCopy is left alone, since it belongs with the
  // factory.
  state.mapping.Reset();
  state.op.reset();
  GiveBack(_InputFyrPolygon);
  GiveBack(state.fallbackPolygon);
  state.firstConstraint.Reset();
  state.secondConstraint.Reset();
  ownedConfiguration.Reset();
  state.baseMesh.Reset();
  holesCount = 0;
  state.ClearResults();
}

void QVRTqmConvertMeshImp::UseNoConfiguration() {
  configurationLevel = GetPWXLevel(nullptr, kQVRTqmConfigurationContext);
  state.configuration = QVRTqmDefaultConfiguration(ownedConfiguration);
}

void QVRTqmConvertMeshImp::UseConfiguration(QVRSoftwareConfiguration* configuration) {
  state.configuration = QVRTqmSettleConfiguration(configuration, ownedConfiguration, configurationLevel);
  configurationKept = !ownedConfiguration;
}

void QVRTqmConvertMeshImp::GiveBack(QVRFyrPolygon*& polygon) {
  if (polygon && state.factoryProtected) state.factoryProtected->Remove(polygon, 0);
  // The caller's pointer is cleared even when nothing could be removed, so giving the same
  // variable back twice does nothing the second time.
  polygon = nullptr;
}

bool QVRTqmConvertMeshImp::Recopy(QVRFyrPolygon* source, QVRFyrPolygon*& copy) {
  // The earlier copy goes before the new one is made, so `source` must not be the polygon held in
  // `copy`.
  GiveBack(copy);
  QVRFyrPolygon* made = nullptr;
  const int rc = CopyFyrPolygon_(state.factory, source, made, 0);
  copy = made;
  if (rc == 0 && copy) return true;
  // A copy call can fail and still have produced a polygon; this gives it back and leaves `copy`
  // null.
  GiveBack(copy);
  return false;
}

QVRTqmBaseMeshDriver QVRTqmConvertMeshImp::Driver() { return QVRTqmBaseMeshDriver(state, QVRTqmDriveRules()); }

void QVRTqmConvertMeshImp::PrintCounts(const char* label, QVRFyrPolygon* polygon) {
  QVRTqmBorderAlwaysOut() << label << polygon->GetNbVertices() << "       ,       " << polygon->GetNbTriangles(true)
                          << "\n";
}

int QVRTqmConvertMeshImp::DecimateMesh(QVRFyrPolygon* polygon, int triangles, unsigned char chordal) {
  if (!polygon) return 1;
  const double deviation = 10.0 * state.resolution * polygon->GetBoundingBox().GetDiagonal();
  // The limit itself is accepted: with a limit of 40000, a polygon of 40000 triangles is left
  // untouched and one of 40001 is decimated.
  if (polygon->GetNbTriangles(true) <= triangles) return 0;
  QVRTqmBorderAlwaysOut() << " Qhn : On decime \n";
  QVRIPolyMesh* rawView = nullptr;
  if (!polygon->GetPolyMesh(rawView, 0) || !rawView) return 1;
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawView);
  QVRPolyDecimateOper decimation(view.Get(), nullptr);
  decimation.SetTriangleCount(triangles);
  decimation.SetDecimationType(0);
  decimation.SetStoppingCriterion(1);
  if (chordal) decimation.SetChordalDeviation(deviation);
  // The borders keep every vertex: they become the constraints, and a straight border collapsed
  // to its two ends leaves the field and the seed without the border's extent.
  decimation.SetFreezeBoundary(1);
  // This value stands for a raised exception, so it must differ from every code the guarded call
  // can return.
  const int raised = INT_MIN;
  const int result = QVRTqmGuardedCall(raised, [&] { return decimation.Run(); });
  view.Reset();
  if (result == raised) {
    QVRTqmBorderAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
    return 1;
  }
  // Only a negative result is a failure; zero and positive codes go on to rebuild the polygon.
  if (result < 0) return 1;
  polygon->Refresh();
  polygon->Compact();
  QVRPWXDebug::NoShow();
  QVRPWXDebug::Show(polygon);
  polygon->Complete();
  return 0;
}

int QVRTqmConvertMeshImp::Run() {
  if (!state.inputPolygon || !state.factory || !state.factoryProtected) return kRunFailed;
  if (!Recopy(state.inputPolygon, _InputFyrPolygon)) return kRunFailed;
  PrintCounts(" Nb Vrt/Triang of _InputFyrPolygon = ", _InputFyrPolygon);
  // A nonzero code from decimation ends the run and is passed on unchanged. The chordal flag is 0,
  // so only the triangle count steers the decimation.
  if (const int rc = DecimateMesh(_InputFyrPolygon, kTriangleLimit, 0)) return rc;
  OrientTriangles(_InputFyrPolygon);
  if (state.removeThinTriangles) {
    if (const int rc = DetectAndFixThinTrianglesFyr(_InputFyrPolygon, 1.0)) {
      QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans DetectAndFixThinTrianglesFyr(...), Erreur = " << rc << "\n";
      return rc;
    }
  }
  PrintCounts(" Nb Vrt/Triang of _InputFyrPolygon = ", _InputFyrPolygon);

  // The input copy stays with the factory for the caller; an earlier run's copy stays as well.
  QVRFyrPolygon* copy = nullptr;
  if (CopyFyrPolygon_(state.factory, _InputFyrPolygon, copy, 0) != 0 || !copy) {
    GiveBack(copy);
    return kRunFailed;
  }
  inputCopy = copy;
  // AnalyseBorder changes the working copy in place, so the state before it is kept to fall back
  // on. The backup is given back on success and becomes the working copy on failure.
  QVRFyrPolygon* backup = nullptr;
  if (!Recopy(_InputFyrPolygon, backup)) return kRunFailed;
  if (AnalyseBorder() == 0) {
    GiveBack(backup);
  } else {
    QVRTqmBorderAlwaysOut() << " Echec dans AnalyseBorder !!!!!!!!!!!!!! \n";
    GiveBack(_InputFyrPolygon);
    _InputFyrPolygon = backup;
    // Repairs already made went away with the discarded polygon, so the flag must not report them.
    borderRepaired = false;
  }

  // The polygon session is open only while the borders are extracted; their count is read before
  // the set is given back.
  QVRFyrSetOfScans* borders = nullptr;
  {
    QVRTqmPolygonSession session(_InputFyrPolygon);
    borders = _InputFyrPolygon->GetBorders();
  }
  if (!borders) return kRunFailed;
  const int nb = borders->GetNbScans();
  state.factoryProtected->Remove(borders, 1);
  const bool spans = LargestBorderSpans();
  int active = 0;
  GetNbActiveBoundaries(_InputFyrPolygon, active);
  // Two borders that are both active take this road first, even when the largest border spans. It
  // returns before the fallback polygon is made, so that member is not renewed here.
  if (nb == 2 && active == 2) return TwoBorderConversion(active);

  if (!Recopy(_InputFyrPolygon, state.fallbackPolygon)) return kRunFailed;
  PrintCounts(" Nb Vrt/Triang of FyrPolygon = ", state.fallbackPolygon);
  ComputeReportCenter(state.fallbackPolygon);
  if (spans) return SpanningBorderConversion();
  // -1 means this conversion does not apply and the next one is tried; any other code, failures
  // included, is final.
  const int one = OneBorderConversion();
  if (one != -1) return one;
  return SeveralBorderConversion();
}

// ---------------------------------------------------------------------------------------------

QVRTqmConvertMesh::QVRTqmConvertMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_imp(new (std::nothrow) QVRTqmConvertMeshImp(factory, polygon)) {
  // The allocation returns null instead of throwing, which is why the methods of this class test
  // m_imp before using it.
  if (m_imp) m_imp->UseNoConfiguration();
}

QVRTqmConvertMesh::QVRTqmConvertMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                     QVRSoftwareConfiguration* configuration)
    : m_imp(new (std::nothrow) QVRTqmConvertMeshImp(factory, polygon)) {
  if (m_imp) m_imp->UseConfiguration(configuration);
}

QVRTqmConvertMesh::~QVRTqmConvertMesh() = default;

void QVRTqmConvertMesh::SetCircularMode(unsigned char mode) {
  if (m_imp) m_imp->state.circularMode = mode != 0;
}
void QVRTqmConvertMesh::ClosedInternalBorder(unsigned char closed) {
  if (m_imp) m_imp->state.closedInternalBorder = closed != 0;
}
void QVRTqmConvertMesh::SetDisableBorderTreatment() {
  if (m_imp) m_imp->state.borderTreatment = false;
}
void QVRTqmConvertMesh::SetRemoveThinTriangles() {
  if (m_imp) m_imp->state.removeThinTriangles = true;
}
void QVRTqmConvertMesh::SetNumberOfFlows(int type, int number) {
  // Type 1 sets the gradient number and any other value sets the iso number. The number itself is
  // checked only in Run.
  if (!m_imp) return;
  (type == 1 ? m_imp->state._NumberOfFlows_Grd : m_imp->state._NumberOfFlows_Iso) = number;
}
void QVRTqmConvertMesh::SetTolerances(double first, double second) {
  if (!m_imp) return;
  m_imp->state.firstTolerance = first;
  m_imp->state.secondTolerance = second;
}
void QVRTqmConvertMesh::SetComputeP2QMappingOperator() {
  if (m_imp) m_imp->state.computeMapping = true;
}

int QVRTqmConvertMesh::Run() {
  if (!m_imp) return kRunFailed;
  QVRTqmConvertMeshImp& imp = *m_imp;
  if (imp.state._NumberOfFlows_Grd < 1 || imp.state._NumberOfFlows_Iso < 1) {
    QVRTqmBorderAlwaysOut() << " QVRTqmConvertMesh::Run : number of flows below 1\n";
    return kRunFailed;
  }
  const int raised = INT_MIN;
  const int rc = QVRTqmGuardedCall(raised, [&] { return imp.Run(); });
  if (rc != raised) return rc;
  QVRTqmBorderAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
  // An exception can leave results half built, so they are cleared before the failure is reported.
  imp.state.ClearResults();
  return kRunFailed;
}

QVRDylMesh* QVRTqmConvertMesh::GetBaseMesh() {
  if (!m_imp || !m_imp->state.baseMesh) return nullptr;
  // The temporary holder takes a reference of its own and detaches it for the caller to release,
  // while the state keeps the mesh.
  return QVRTqmRefHolder<QVRDylMesh>(m_imp->state.baseMesh).Detach();
}

QVRKyvSubdivisionMappingOperator* QVRTqmConvertMesh::GetP2QSubdivisionMappingOperator() {
  if (!m_imp || !m_imp->state.mapping) return nullptr;
  return QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>(m_imp->state.mapping).Detach();
}

void QVRTqmConvertMesh::GetCharacteristic(double& area, int& holes, unsigned char& repaired) {
  area = m_imp ? m_imp->polygonArea : 0.0;
  holes = m_imp ? m_imp->numberOfHoles : 0;
  repaired = m_imp && m_imp->borderRepaired ? 1 : 0;
}

// Unlike the base mesh, the polygons are returned as plain pointers, with no reference added for
// the caller.
QVRFyrPolygon* QVRTqmConvertMesh::GetExtrapolatePolygon() { return m_imp ? m_imp->state.conversionPolygon : nullptr; }

QVRFyrPolygon* QVRTqmConvertMesh::GetInputPolygon() { return m_imp ? m_imp->inputCopy : nullptr; }

void QVRTqmConvertMesh::GetGradientFlow(int& count, int*& sizes, QVRMathPoint***& points) {
  // Flows are given out only while a base mesh is held; otherwise the count is 0 and both pointers
  // are null. The arrays remain those of the state, so the caller must not free them or use them
  // after this object is gone.
  const bool held = m_imp && m_imp->state.baseMesh;
  count = held ? m_imp->state.grdCount : 0;
  sizes = held ? m_imp->state.grdSizes : nullptr;
  points = held ? m_imp->state.grdFlows : nullptr;
}

void QVRTqmConvertMesh::GetIsoparametricFlow(int& count, int*& sizes, QVRMathPoint***& points) {
  const bool held = m_imp && m_imp->state.baseMesh;
  count = held ? m_imp->state.isoCount : 0;
  sizes = held ? m_imp->state.isoSizes : nullptr;
  points = held ? m_imp->state.isoFlows : nullptr;
}

int QVRTqmConvertMesh::GetHolesToTrim(QVRRawColldouble*& points, int*& types) {
  const bool any = m_imp && m_imp->holesCount > 0;
  // Both arrays stay owned by the implementation and are valid at most as long as it lives.
  points = any ? m_imp->holesPoints.get() : nullptr;
  types = any ? m_imp->holesTypes.get() : nullptr;
  return any ? m_imp->holesCount : 0;
}

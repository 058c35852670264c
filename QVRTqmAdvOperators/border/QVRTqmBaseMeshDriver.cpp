/*
 * Turns the conversion polygon into a checked base mesh. GenerateBaseMesh decimates and repairs
 * the polygon; Generate then sets up the operator, computes the field, lets Attempt trace flows
 * and build the mesh, and passes the mesh to StoreResults. The steps share the drive state, which
 * also keeps the operator alive because the flow arrays belong to it. When a first run with
 * imposed points gives no valid mesh, a second run places the flows by distance. In the one-border
 * case OneBorderVertexPass finally moves vertices of the stored mesh.
 */
#include "QVRTqmBaseMeshDriver.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmBorderTreatment.h"
#include "QVRTqmDecimatePolygon.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRDylFace.h"
#include "QVRDylNormalFace.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMeshValidity.h"
#include "QVRMathConstants.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr int kTriangleLimit = 40000;
// Generate's code for the imposed route when it gives no base mesh or one that fails the validity
// report.
constexpr int kInvalidImposedMesh = -1;
constexpr char kNoMesh[] = "@@@@@ Erreur: pas de mesh dans QVRTqmPolygonToBaseMesh::GetBaseMesh()\n";

// Entries are numbered from 1 and may be null. The records are released before RemoveAll, since
// their pointers can no longer be reached through the emptied list.
void ReleaseAll(QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  for (int k = 1; k <= list.Size(); ++k)
    if (list[k]) list[k]->Release();
  list.RemoveAll();
}

/// Releases the imposed-point records of one attempt whatever way the drive leaves.
struct ImposedPointsOfAttempt {
  QVRListPtrQVRTqmP2QFlowImposedPoint list;
  ~ImposedPointsOfAttempt() { ReleaseAll(list); }
};

QVRTqmRefHolder<QVRDylMesh> BaseMeshOf(QVRTqmPolygonToBaseMesh& op) {
  return QVRTqmRefHolder<QVRDylMesh>::Adopt(op.GetBaseMesh());
}

/// Unit normal of a base-mesh vertex: the mean of the normals of its faces. 0, or 1 (n
/// untouched) when the faces give no direction.
int NormalAtVertex(QVRDylVertex* vertex, QVRMathVector& n, double minimum) {
  QVRListPtrQVRDylFace faces;
  vertex->GetFaces(faces);
  QVRMathVector sum(0.0, 0.0, 0.0);
  // The sum is not divided by the number of faces, because normalising it removes the scale
  // anyway.
  for (int f = 1; f <= faces.Size(); ++f) sum = sum + NormalFace(faces[f]);
  if (sum.Normalize() <= minimum) return 1;
  n = sum;
  return 0;
}

/// The runs that make a base mesh from traced flows; the first non-zero code, or 0.
int CountsToBaseMesh(QVRTqmPolygonToBaseMesh& op, bool withMapping) {
  if (const int rc = op.RunIso()) return rc;
  if (const int rc = op.RunGrd()) return rc;
  if (const int rc = op.Run_Intersection()) return rc;
  return op.Run_CreateBaseMesh(withMapping);
}

}  // namespace

void QVRTqmDriveState::ClearResults() {
  mapping.Reset();
  baseMesh.Reset();
  // The flow arrays belong to the operator, so once it is gone the pointers to them must be nulled
  // as well.
  op.reset();
  grdCount = isoCount = 0;
  grdSizes = isoSizes = nullptr;
  grdFlows = isoFlows = nullptr;
}

int QVRTqmBaseMeshDriver::Decimate() {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  const int n = polygon->GetNbTriangles(true);
  // Exactly 40000 triangles still pass without decimation; 40001 do not.
  if (n <= kTriangleLimit) return 0;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(m_rules.alwaysPrint))
    *out << " ================= Appel à la décimation " << n << "\n";
  // A failed allocation gives null here instead of an exception and is reported as code 2.
  std::unique_ptr<QVRTqmDecimatePolygon> decimation(
      new (std::nothrow) QVRTqmDecimatePolygon(m_state.factory, polygon, 20000));
  if (!decimation) return 2;
  QVRListPtrQVRTqmP2QConstraint constraints;
  if (m_state.firstConstraint) constraints.Append(m_state.firstConstraint.Get());
  if (m_state.secondConstraint) constraints.Append(m_state.secondConstraint.Get());
  // With the state's default tolerances, 0.1 and 1.0, both choices give 0.1.
  const double deviation =
      m_rules.deviationFromTolerances ? std::min(m_state.firstTolerance, m_state.secondTolerance) : 0.1;
  decimation->SetAndModifyP2QConstraints(&constraints);
  decimation->SetModeDecimate(m_rules.decimationMode, kTriangleLimit, deviation, m_rules.freezeBoundary);
  decimation->SetOriginPolygon(polygon);
  // Only a positive code counts as failure; zero or a negative one goes on to Compact.
  if (decimation->Run() > 0) return 1;
  polygon->Compact();
  return 0;
}

int QVRTqmBaseMeshDriver::GenerateBaseMesh() {
  if (!m_state.conversionPolygon || !m_state.factoryProtected) return 1;
  // Earlier results are dropped before the first step that can fail, so an early return leaves no
  // old mesh or flows in the state.
  m_state.ClearResults();
  if (const int rc = Decimate()) return rc;
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  if (m_rules.fixThinTriangles && m_state.removeThinTriangles) {
    QVRTqmPolygonSession thin(polygon);
    if (const int rc = DetectAndFixThinTrianglesFyr(polygon, 1.0)) {
      QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans DetectAndFixThinTrianglesFyr(...), Erreur = " << rc << "\n";
      return rc;
    }
    thin.Close();
    polygon->Refresh();
    polygon->Compact();
  }
  // Only kInvalidImposedMesh leads to the second run. That run works on the polygon as already
  // decimated and repaired, and with the numbers of flows as Attempt may have changed them.
  const int rc = Generate(false);
  if (rc != kInvalidImposedMesh) return rc;
  // The imposed points gave no base mesh, or one that fails the validity report: the same
  // constraints on the distance route, which places the flows by spacing only.
  m_state.ClearResults();
  return Generate(true);
}

int QVRTqmBaseMeshDriver::Generate(bool distanceRoute) {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  QVRTqmPolygonSession session(polygon);
  m_state.op.reset(QVRTqmCreatePolygonToBaseMesh(m_state.factory, polygon, m_state.configuration));
  if (!m_state.op) return 1;
  QVRTqmPolygonToBaseMesh& op = *m_state.op;

  int constraints = 0;
  for (QVRTqmP2QConstraint* c : {m_state.firstConstraint.Get(), m_state.secondConstraint.Get()})
    if (c) ++constraints;
  // With fewer than two constraints and no forced largest border the operator works in automatic
  // mode, and a single constraint is not handed to it.
  if (constraints < 2 && !m_rules.forceLargestBorder) {
    op.SetAutoConstraintMode(true);
  } else {
    op.SetAutoConstraintMode(false);
    for (QVRTqmP2QConstraint* c : {m_state.firstConstraint.Get(), m_state.secondConstraint.Get()})
      if (c) op.AddConstraint(c);
  }
  op.SetDiscardHoleFill(m_state.closedInternalBorder);
  if (m_rules.alwaysNoSplit || !m_state.borderTreatment) op.SetSplitOptions(false, 0.0);
  if (m_rules.mappingWithCreation && m_state.computeMapping) op.SetComputeP2QMapping();
  op.SetHoleFillingMode(2);
  if (!m_rules.mappingWithCreation && m_state.computeMapping) op.SetComputeP2QMapping();
  if (m_rules.forceLargestBorder) op.SetFillOneHoleMode(m_rules.forcedFillOneHole);

  if (const int rc = op.Run_ComputeField()) {
    m_state.op.reset();
    return rc;
  }
  QVRRawCollint maxima, minima, saddles;
  op.GetCriticalPoints(maxima, minima, saddles);
  // Three or more saddles in the one-border case rule out imposed points: with 2 saddles they are
  // still used, with 3 the flows go by distance.
  const bool useImposed = !(m_state.oneBorderCase && saddles.Size() >= 3);

  ImposedPointsOfAttempt imposed;
  // The operator refuses a base mesh that fails the validity report: on the imposed route that
  // failure, as an invalid mesh below, gives way to the distance route.
  const bool imposedRoute = useImposed && !distanceRoute && !m_state.distanceRoute;
  // On the imposed route a failure returns the code that makes GenerateBaseMesh try again;
  // elsewhere it is final.
  if (Attempt(imposed.list, useImposed, distanceRoute) != 0) return imposedRoute ? kInvalidImposedMesh : 1;
  QVRTqmRefHolder<QVRDylMesh> mesh = BaseMeshOf(op);
  if (!mesh) {
    QVRTqmBorderAlwaysOut() << kNoMesh;
    return 1;
  }
  // FaceCountRule may replace the mesh held here, so the checks that follow apply to the
  // replacement.
  if (!useImposed && m_rules.retries && FaceCountRule(mesh) != 0) return 1;
  ReleaseAll(imposed.list);
  if (imposedRoute) {
    const QVRMeshValidity report(mesh.Get());
    if (!report.IsValid()) {
      if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(m_rules.alwaysPrint))
        *out << " Base mesh of the imposed points not valid (" << report.Failure()
             << "): distance route\n";
      return kInvalidImposedMesh;
    }
  }
  // StoreResults moves the mesh into the state, so the local holder must not be used after
  // success.
  if (const int rc = StoreResults(mesh)) return rc;
  // The session is closed first because OneBorderVertexPass opens its own on the same polygon.
  session.Close();
  if (!m_state.oneBorderCase) return 0;
  return OneBorderVertexPass(maxima, minima);
}

// Returns 0 as soon as the operator has created a base mesh, which the caller then fetches from
// it. Each attempt traces flows, builds the mesh and, with retries on, falls back to a creation
// without splitting before the numbers of flows are changed for the next attempt.
int QVRTqmBaseMeshDriver::Attempt(QVRListPtrQVRTqmP2QFlowImposedPoint& list, bool useImposed, bool distanceRoute) {
  QVRTqmPolygonToBaseMesh& op = *m_state.op;
  const int attempts = m_rules.retries ? 2 : 1;
  const bool withMapping = m_rules.mappingWithCreation;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    int status = useImposed ? ImposedFlowsFunction(&op, list) : 0;
    // A failed or empty set of imposed points does not end the attempt: the other branch
    // overwrites the status with that of the distance flows.
    if (useImposed && status == 0 && list.Size() > 0 && !m_state.distanceRoute && !distanceRoute) {
      status = op.Run_ComputeFlowLinesWithImposedPoints(&list, false);
    } else {
      if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(m_rules.alwaysPrint))
        *out << "===================== RunParamDistance ===================== \n";
      status = op.Run_ComputeFlowLines();
      op.SetNbFlowsAndValues(1, m_state._NumberOfFlows_Grd, nullptr);
      op.SetNbFlowsAndValues(2, m_state._NumberOfFlows_Iso, nullptr);
    }
    if (status == 0 && CountsToBaseMesh(op, withMapping) == 0) return 0;
    if (!m_rules.retries) {
      if (withMapping && m_state.computeMapping)
        m_state.mapping = QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(op.GetMappingOperator());
      QVRTqmBorderAlwaysOut() << kNoMesh;
      return 1;
    }
    // Only the creation is repeated here, on the flows and intersections already computed, without
    // splitting and without the mapping.
    op.SetSplitOptions(false, 0.0);
    if (op.Run_CreateBaseMesh(false) == 0) return 0;
    // Both kinds get the truncated square root of the product: 30 and 20 give 600 and so 24 each,
    // while 30 and 30 stay as they are. The new numbers remain in the state even after the last
    // attempt.
    const int product = m_state._NumberOfFlows_Grd * m_state._NumberOfFlows_Iso;
    m_state._NumberOfFlows_Grd = m_state._NumberOfFlows_Iso = static_cast<int>(std::sqrt(product));
    m_state.flowNumbersRebalanced = true;
    ReleaseAll(list);
  }
  return 1;
}

// Compares the wanted number of faces with the number obtained and, when too few came out,
// rebuilds once with more flows. The new mesh replaces the caller's, and its own ratio is not
// tested again.
int QVRTqmBaseMeshDriver::FaceCountRule(QVRTqmRefHolder<QVRDylMesh>& mesh) {
  QVRTqmPolygonToBaseMesh& op = *m_state.op;
  const int faces = mesh->GetNbFaces();
  // A base mesh without faces is no creation: the ratio would be infinite.
  if (faces <= 0) return 1;
  // Converting before the multiplication keeps a large product from overflowing an int.
  const double product = static_cast<double>(m_state._NumberOfFlows_Grd) * m_state._NumberOfFlows_Iso;
  const double r = product / faces;
  if (r <= 1.25) return 0;
  // For 30 x 30 wanted and 600 faces obtained, r is 1.5, and the square root of 900 x 1.5, about
  // 36.7, gives 37 flows of each kind.
  const int n = static_cast<int>(std::ceil(std::sqrt(product * r)));
  m_state._NumberOfFlows_Grd = m_state._NumberOfFlows_Iso = n;
  op.SetNbFlowsAndValues(1, n, nullptr);
  op.SetNbFlowsAndValues(2, n, nullptr);
  if (CountsToBaseMesh(op, false) != 0) return 1;
  mesh = BaseMeshOf(op);
  if (mesh) return 0;
  QVRTqmBorderAlwaysOut() << kNoMesh;
  return 1;
}

int QVRTqmBaseMeshDriver::StoreResults(QVRTqmRefHolder<QVRDylMesh>& mesh) {
  QVRTqmPolygonToBaseMesh& op = *m_state.op;
  // Without retries the flows are read before the validity checks, so they are available even when
  // the mesh is refused; with retries they are read only for an accepted mesh.
  if (!m_rules.retries) {
    op.GetGrdFlows(m_state.grdCount, m_state.grdSizes, m_state.grdFlows);
    op.GetIsoFlows(m_state.isoCount, m_state.isoSizes, m_state.isoFlows);
    if (m_state.computeMapping)
      m_state.mapping = QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(op.GetMappingOperator());
  }
  if (mesh->CheckValidity() != 0) return 2;
  if (const QVRMeshValidity report(mesh.Get()); !report.IsValid()) {
    QVRTqmBorderAlwaysOut() << "@@@@ Base mesh not valid: " << report.Failure() << "\n";
    return 2;
  }
  // From here on the mesh must be reached through the state, as the argument is empty after the
  // move.
  m_state.baseMesh = std::move(mesh);
  if (m_rules.retries) {
    op.GetGrdFlows(m_state.grdCount, m_state.grdSizes, m_state.grdFlows);
    op.GetIsoFlows(m_state.isoCount, m_state.isoSizes, m_state.isoFlows);
  }
  if (!m_rules.mappingWithCreation && m_state.computeMapping) {
    if (const int rc = op.Run_ComputeMapping()) {
      QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans QVRTqmPolygonToBaseMesh::Run_ComputeMapping(), Error = " << rc
                              << "\n";
      return rc;
    }
    m_state.mapping = QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(op.GetMappingOperator());
  }
  if (!m_rules.treatBorder) return 0;
  if (m_state.borderTreatment)
    BorderTreatment_(m_state.factory, m_state.inputPolygon, m_state.baseMesh.Get(), 2, m_state.firstTolerance,
                     m_state.resolution);
  // The border treatment works on the stored mesh, so its validity is tested again, and this also
  // happens when the treatment is off. On failure the mesh stays in the state, and only the code
  // tells the caller.
  if (m_state.baseMesh->CheckValidity() != 0 || !QVRMeshValidity(m_state.baseMesh.Get()).IsValid()) {
    QVRTqmBorderAlwaysOut() << " ~~~~~~~~~~ Probleme dans BorderTreatment ~~~~~~~~~~ \n";
    return 2;
  }
  return 0;
}

int QVRTqmBaseMeshDriver::OneBorderVertexPass(const QVRRawCollint& maxima, const QVRRawCollint& minima) {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  if (!polygon || !m_state.baseMesh) return 1;
  // With equal numbers the minima are chosen.
  const QVRRawCollint& critical = minima.Size() <= maxima.Size() ? minima : maxima;
  QVRTqmPolygonSession session(polygon);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  m_state.baseMesh->GetVertices(vertices);
  if (!vertices) return 1;
  const int nV = vertices->Size();

  // Each critical vertex takes the nearest base-mesh vertex not taken yet (the first of equal
  // ones); a critical vertex left without one is skipped.
  struct Pair {
    QVRMathPoint critical;
    int vertexIdx;
  };
  std::vector<Pair> pairs;
  // Vertices are numbered from 1, so index 0 stays unused and can mean "none found" in `best`.
  std::vector<bool> taken(nV + 1, false);
  // The matching is greedy: an earlier critical vertex keeps its choice even if a later one lies
  // closer to that vertex.
  for (int c : critical.Vector()) {
    QVRMathPoint p;
    if (!polygon->GetVertexCoordinates(c, p)) continue;
    int best = 0;
    double bestDistance = QVRMathInfinite;
    for (int j = 1; j <= nV; ++j) {
      QVRDylVertex* v = (*vertices)[j];
      if (!v || taken[j]) continue;
      const double d = v->GetPoint().DistanceTo(p);
      if (d < bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    if (best == 0) continue;
    taken[best] = true;
    pairs.push_back({p, best});
  }
  if (pairs.empty()) return 1;
  // One distance serves all matched vertices: with matches 2 and 5 away, each one moved along its
  // normal moves by 5.
  double R = -QVRMathInfinite;
  for (const Pair& pair : pairs) R = std::max(R, (*vertices)[pair.vertexIdx]->GetPoint().DistanceTo(pair.critical));

  for (int j = 1; j <= nV; ++j) {
    QVRDylVertex* v = (*vertices)[j];
    if (!v) continue;
    const QVRMathPoint q = v->GetPoint();
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    if (polygon->LocatePoint(foot, q, kind, number, second, 0.0) < 0) continue;
    // Vertices near the polygon stay put, matched ones included: a resolution of 0.001 leaves
    // those closer than 0.01 untouched, while a resolution of 0 exempts none.
    if (q.DistanceTo(foot) < 10.0 * m_state.resolution) continue;
    QVRMathVector n;
    // A matched vertex whose faces give no usable normal falls back to its foot point on the
    // polygon.
    if (taken[j] && NormalAtVertex(v, n, 0.001) == 0)
      v->SetPoint(q + n * R);
    else
      v->SetPoint(foot);
  }
  m_state.baseMesh->Check();
  return 0;
}

/*
 * Turns the extrapolated polygon and its border constraints into a base mesh. The border runs let
 * a builder lay the constraints, store them through TakeConstraints and call GenerateBaseMesh when
 * computeSubdivision is set. GenerateBaseMesh loads polygon, constraints, seed and options into a
 * new drive state, runs the driver on it and copies mesh, mapping and flows back to the results.
 * Constraints, seed and route flags must therefore be in the results before the conversion starts.
 */
#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBaseMeshDriver.h"
#include "QVRTqmConvertMeshImp.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <new>
#include <vector>

namespace {

constexpr int kDecimationLimit = 40000;

// The rules of the extrapolation's drive: quiet decimation with frozen borders, splits off, one
// attempt, the mapping made with the mesh, no border treatment.
QVRTqmDriveRules ExtrapolationRules(bool removeThin, bool forceLargest, bool forceLargestValue) {
  // The three parameters carry the caller's options; the other rules set here are the same for
  // every extrapolation drive.
  QVRTqmDriveRules rules;
  rules.alwaysPrint = false;
  rules.decimationMode = 1;
  rules.deviationFromTolerances = false;
  rules.freezeBoundary = 1;
  rules.fixThinTriangles = removeThin;
  rules.forceLargestBorder = forceLargest;
  rules.forcedFillOneHole = forceLargestValue;
  rules.alwaysNoSplit = true;
  rules.retries = false;
  rules.mappingWithCreation = true;
  rules.treatBorder = false;
  return rules;
}

}  // namespace

QVRTqmDriveRules QVRTqmExtrapoleMesh::DriveRules() const {
  const Options& o = *m_options;
  const Results& r = *m_results;
  QVRTqmDriveRules rules = ExtrapolationRules(o.removeThinTriangles, o.forceLargestBorder, o.forceLargestBorderValue);
  QVRTqmDriveFlowRules& flows = rules.flows;
  flows.enabled = true;
  flows.checkCompleteness = o.levelFlag;
  flows.homogeneFaces = o.homogeneFaces;
  flows.activeSupport = o.activeSupport;
  flows.civilEngineering = o.civilEngineering;
  flows.behaviourLevel = r.behaviourLevel;
  flows.anisotropy = r.anisotropy;
  flows.ratio = o.ratio;
  flows.minimumSet = o.minUMinVSet;
  flows.minimum = o.minUMinV;
  // Either option alone is enough to put the seeds on triangles.
  flows.seedsOnTriangles = o.planar || o.elementary;
  flows.scale = r.currentScale;
  return rules;
}

// Converts the extrapolated polygon with the two border constraints and the flow seed. A polygon
// that is the caller's own and would be decimated is first replaced by a copy of it.
int QVRTqmExtrapoleMesh::GenerateBaseMesh() {
  Results& r = *m_results;
  Options& o = *m_options;
  if (!m_factory || !r.finalPolygon) return 1;
  // The test is strict: a caller's polygon of 40000 triangles is converted in place, one of 40001
  // through a copy.
  if (r.finalPolygon == m_inputPolygon && r.finalPolygon->GetNbTriangles(true) > kDecimationLimit) {
    // An earlier copy can go because finalPolygon is the input polygon here, not that copy. The
    // pointer is cleared before copying so that a failed copy leaves no stale one behind.
    if (r.callerCopy) m_factory->Remove(r.callerCopy, 1);
    r.callerCopy = nullptr;
    if (CopyFyrPolygon_(m_factory, m_inputPolygon, r.callerCopy, 0) != 0 || !r.callerCopy) return 1;
    r.finalPolygon = r.callerCopy;
  }
  // Cleared before the drive because they are refilled only on code 0: after a failed drive they
  // stay empty instead of showing an earlier run's mesh.
  r.baseMesh.Reset();
  r.mapping.Reset();
  r.grdFlows = r.isoFlows = QVRTqmExtrapoleFlows();
  r.drive.reset(new (std::nothrow) QVRTqmDriveState);
  if (!r.drive) return 1;
  QVRTqmDriveState& s = *r.drive;
  s.factory = m_factory;
  s.factoryProtected = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  s.conversionPolygon = r.finalPolygon;
  s.fallbackPolygon = r.polygon;
  s.inputPolygon = m_inputPolygon;
  s.configuration = r.configuration;
  // The results keep these constraints and release them in TakeConstraints, so the state shares
  // them instead of adopting them.
  s.firstConstraint = QVRTqmRefHolder<QVRTqmP2QConstraint>::Share(r.firstConstraint);
  s.secondConstraint = QVRTqmRefHolder<QVRTqmP2QConstraint>::Share(r.secondConstraint);
  for (int d = 0; d < 3; ++d) s.flowSeedPoint[d] = r.flowSeedPoint[d];
  s.flowSeedVertex = r.flowSeedVertex;
  s.firstBorderVertices = r.firstBorderVertices;
  s.circularMode = o.circularMode;
  s.closedInternalBorder = o.closedInternalBorder;
  s.removeThinTriangles = o.removeThinTriangles;
  s.computeMapping = o.computeMapping;
  s._NumberOfFlows_Grd = o.numberOfFlowsGrd;
  s._NumberOfFlows_Iso = o.numberOfFlowsIso;
  s.resolution = r.resolution;
  s.oneBorderCase = r.oneBorderCase != 0;
  s.distanceRoute = r.distanceRoute != 0;
  const int code = QVRTqmBaseMeshDriver(s, DriveRules()).GenerateBaseMesh();
  // The driver changes its own copies in the state. Flow counts and seed are written back before
  // the code is tested, so they reach options and results even when the drive fails.
  o.numberOfFlowsGrd = s._NumberOfFlows_Grd;
  o.numberOfFlowsIso = s._NumberOfFlows_Iso;
  r.numberOfFacesReached = s.numberOfFacesReached ? 1 : 0;
  r.flowSeedPoint = QVRMathPoint(s.flowSeedPoint[0], s.flowSeedPoint[1], s.flowSeedPoint[2]);
  if (code != 0) return code;
  r.baseMesh = s.baseMesh;
  r.mapping = s.mapping;
  r.grdFlows = {s.grdCount, s.grdSizes, s.grdFlows};
  r.isoFlows = {s.isoCount, s.isoSizes, s.isoFlows};
  return 0;
}

// The border-driven conversion's builders lay the constraints on the extrapolated polygon; the
// operator takes them over with the seed, then converts when asked. Unless the borders are
// already extruded, the one border is first pushed outward.
int QVRTqmExtrapoleMesh::RunBorderBuilder(bool oneBorder) {
  Results& r = *m_results;
  if (!r.finalPolygon) return 1;
  if (oneBorder && !r.bordersExtruded) {
    QVRTqmPolygonSession session(r.finalPolygon);
    std::vector<QVRRawCollint> loops;
    if (QVRTqmReadBorderLoops(m_factory, r.finalPolygon, loops) != 0 || loops.size() != 1) return 1;
    // What counts is the strips added to the polygon: the pushed loop itself is local and is not
    // handed to the builder. The block also closes the session before the builder gets the
    // polygon.
    PushLoopOutward(loops[0], false);
  }
  QVRTqmConvertMeshImp builder(m_factory, r.finalPolygon);
  builder.state.conversionPolygon = r.finalPolygon;
  builder.state.configuration = r.configuration;
  const int built = oneBorder ? builder.BuildOneBoundaryConstraint() : builder.BuildMultiBoundaryConstraint();
  if (built != 0) return 1;
  // Detach passes the references on, so the builder's holders no longer release them when it goes
  // out of scope.
  TakeConstraints(builder.state.firstConstraint.Detach(), builder.state.secondConstraint.Detach());
  if (oneBorder) {
    r.firstBorderVertices.Append(builder.state.firstBorderVertices);
    r.flowSeedVertex = builder.state.flowSeedVertex;
    r.flowSeedPoint = QVRMathPoint(builder.state.flowSeedPoint[0], builder.state.flowSeedPoint[1],
                                   builder.state.flowSeedPoint[2]);
  } else {
    // Set before GenerateBaseMesh, which copies both flags into the drive state.
    r.oneBorderCase = 0;
    r.distanceRoute = 1;
  }
  if (!m_options->computeSubdivision) return 0;
  // Any failure code of the driver is reduced to 1 here.
  return GenerateBaseMesh() == 0 ? 0 : 1;
}

// Takes over the caller's reference to each constraint. The stored pair is released first, but
// only when constraintsOwned says it belongs to the results; either pointer may be null.
void QVRTqmExtrapoleMesh::TakeConstraints(QVRTqmP2QConstraint* first, QVRTqmP2QConstraint* second) {
  Results& r = *m_results;
  if (r.constraintsOwned) {
    if (r.firstConstraint) r.firstConstraint->Release();
    if (r.secondConstraint) r.secondConstraint->Release();
  }
  r.constraintsOwned = true;
  r.firstConstraint = first;
  r.secondConstraint = second;
}

int QVRTqmExtrapoleMesh::RunOneBoundaryConstraint() { return RunBorderBuilder(true); }
int QVRTqmExtrapoleMesh::RunMultiBoundaryConstraint() { return RunBorderBuilder(false); }

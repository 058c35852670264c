// Count runs of the operator and the flows they keep.

#include "QVRTqmPolygonToBaseMeshImpl.h"

#include <new>

namespace {

constexpr int kGradientCode = 1;
constexpr int kIsoCode = 2;

}  // namespace

void QVRTqmPolygonToBaseMeshImpl::DiscardCounts() {
  m_flowCount.reset();
  m_gradientCountsDone = false;
  m_isoCountsDone = false;
  m_intersectionDone = false;
}

int QVRTqmPolygonToBaseMeshImpl::CreateFlowCountEngine() {
  m_flowCount.reset(m_engineConfiguration == 1
                        ? new (std::nothrow) QVRTqmImposeNbFlows(m_factory, m_polygon, m_configuration)
                        : new (std::nothrow) QVRTqmImposeNbFlows(m_factory, m_polygon));
  if (!m_flowCount) return 1;
  QVRTqmImposeNbFlows& engine = *m_flowCount;
  engine.SetTriangleFieldVectors(m_fieldVectors.m_triangleCount, m_fieldVectors.m_gradients,
                                 m_fieldVectors.m_isoVectors, m_fieldVectors.m_centroids);
  engine.SetBoundaryData(m_interiorExtrema, m_meshData.m_borderCount, m_meshData.m_initialLoops,
                         m_meshData.m_closedBorderCount, m_meshData.m_closedBorders);
  engine.SetHoleFillElements(m_meshData.m_fillTriangles, m_meshData.m_fillVertices);
  QVRTqmFlowSetPtr gradient = m_grdFlows, iso = m_isoFlows;
  engine.ExchangeGrdFlows(1, gradient);
  engine.ExchangeIsoFlows(1, iso);
  engine.SetInitialFlows(m_borderFlows);
  engine.SetP2QConstraints(&m_constraints);
  engine.SetLocalisationPass(m_localisationPass ? 1 : 0);
  engine.SetSkipLocalisationPass(m_discardHoleFill ? 1 : 0);
  if (m_fittingMode) engine.SetFittingMode(1);
  if (m_imposedPointMode) engine.SetExternalData(m_imposedPoints);
  if (m_fittingThreshold[TypeSlot(1)] > 0.0) engine.SetFittingThreshold(1, m_fittingThreshold[TypeSlot(1)]);
  if (m_fittingThreshold[TypeSlot(0)] > 0.0) engine.SetFittingThreshold(0, m_fittingThreshold[TypeSlot(0)]);
  return 0;
}

int QVRTqmPolygonToBaseMeshImpl::RunGrd() { return RunCounts(kGradientCode); }

int QVRTqmPolygonToBaseMeshImpl::RunIso() { return RunCounts(kIsoCode); }

// The type's own count mode, the flow computation's marks of that type, then the engine's run.
// The done flag tells whether the engine's kept flows are those of a successful run.
int QVRTqmPolygonToBaseMeshImpl::RunCounts(int code) {
  if (!m_flowLines || !m_flowCount) return 1;
  const int slot = TypeSlot(code);
  QVRTqmImposeNbFlows& engine = *m_flowCount;
  if (m_numberMode[slot])
    engine.SetNbFlows(code, m_nbFlows[slot]);
  else if (m_valuesMode[slot])
    engine.SetNbFlowsAndValues(code, m_nbValues[slot], m_givenValues[slot]);
  else
    engine.SetDistance(code, m_distance[slot]);
  int triangleCount = 0;
  int* marks = nullptr;
  m_flowLines->GetTriangleMarks(code, triangleCount, marks);
  engine.SetTriangleMarks(code, triangleCount, marks);
  const int result = code == kGradientCode ? engine.RunGrd() : engine.RunIso();
  (code == kGradientCode ? m_gradientCountsDone : m_isoCountsDone) = result == 0;
  return result;
}

// The kept flows of both count runs go to the base-mesh engine, which crosses them into nodes.
int QVRTqmPolygonToBaseMeshImpl::Run_Intersection() {
  if (!m_gradientCountsDone || !m_isoCountsDone || !m_flowCount || !m_baseMeshEngine) return 1;
  QVRRawCollint gradient, iso, border;
  QVRTqmSegmentMasks gradientMasks, isoMasks;
  m_flowCount->GetGrdFlowList(gradient, &gradientMasks);
  m_flowCount->GetIsoFlowList(iso, &isoMasks);
  m_flowCount->GetFlowIndices(border);
  m_baseMeshEngine->SetGradientFlowSelection(gradient, gradientMasks);
  m_baseMeshEngine->SetIsoFlowSelection(iso, isoMasks);
  m_baseMeshEngine->SetConstraintFlowSelection(border);
  // A failed intersection leaves no node graph to build a base mesh on.
  m_intersectionDone = m_baseMeshEngine->RunIntersection() == 0;
  return m_intersectionDone ? 0 : 1;
}

void QVRTqmPolygonToBaseMeshImpl::GetGrdFlows(int& count, int*& pointCounts, QVRMathPoint***& points) {
  if (m_flowCount) m_flowCount->GetGrdFlows(count, pointCounts, points);
}

void QVRTqmPolygonToBaseMeshImpl::GetIsoFlows(int& count, int*& pointCounts, QVRMathPoint***& points) {
  if (m_flowCount) m_flowCount->GetIsoFlows(count, pointCounts, points);
}

void QVRTqmPolygonToBaseMeshImpl::GetInitialFlows(int& count, int*& pointCounts, QVRMathPoint***& points) {
  if (m_flowCount) m_flowCount->GetInitialFlows(count, pointCounts, points);
}

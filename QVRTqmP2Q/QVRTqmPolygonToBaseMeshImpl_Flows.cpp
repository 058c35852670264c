// Flow run of the operator.

#include "QVRTqmPolygonToBaseMeshImpl.h"

#include "QVRTqmHarmonicField.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRTimes.h"

#include <new>

namespace {

constexpr int kFlowRunTimer = 4;
// Both ends of the edge are included, which makes 24 equal steps.
constexpr int kPointsPerBoundaryEdge = 25;

}  // namespace

// Rebuilds everything that depends on the flows, and stops at the first step that returns a
// nonzero code. The old base mesh engine and counts go first, so a run that fails midway does not
// leave them beside new flows.
int QVRTqmPolygonToBaseMeshImpl::Run_ComputeFlowLines() {
  if (!m_polygon) return 1;
  DiscardBaseMeshEngine();
  // The counts of an earlier flow run go with it, whatever happens next.
  DiscardCounts();
  // The field is computed once and used again by later flow runs.
  if (!m_fieldDone) {
    int r = Run_ComputeField();
    if (r != 0) return r;
  }
  BuildInteriorExtrema();
  QVRStartLibServices();
  QVRResetTimes(kFlowRunTimer);
  // Comes before RunFlowLinesComputation, which hands the boundary tables to the flow computation.
  if (m_discretizeBoundary) DiscretizeBoundary();
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kFlowRunTimer, wall, cpu);
    *out << "\n" << "      Time for DiscretizationBoundary  = " << wall / 1000.0 << "\n" << "\n";
  }
  if (int r = RunFlowLinesComputation()) return r;
  if (int r = CreateFlowCountEngine()) return r;
  if (int r = CreateBaseMeshEngine()) return r;
  if (!m_field) return 0;
  // The groups are added after the flow lines have been computed, so the first run does not see
  // them as constraints, while later runs and tracers do.
  AppendCriticalPointConstraints();
  return 0;
}

void QVRTqmPolygonToBaseMeshImpl::BuildInteriorExtrema() {
  // Minima, then maxima, that are not vertices of the initial boundary loops.
  m_interiorExtrema.RemoveAll();
  std::vector<unsigned char> onLoop;
  for (int v : m_meshData.m_initialLoops.Vector()) {
    if (v < 1) continue;
    // The table grows to the largest loop vertex and no further. For loop vertices 3 and 7 it has
    // 8 entries, and vertex 12 is interior without a lookup.
    if (v >= static_cast<int>(onLoop.size())) onLoop.resize(v + 1, 0);
    onLoop[v] = 1;
  }
  // The range tests come first, so a number outside the table is not used as an index.
  auto interior = [&onLoop](int v) { return v >= static_cast<int>(onLoop.size()) || v < 0 || !onLoop[v]; };
  for (const QVRRawCollint* list : {&m_minima, &m_maxima})
    for (int v : list->Vector())
      if (interior(v)) m_interiorExtrema.Append(v);
}

void QVRTqmPolygonToBaseMeshImpl::DiscretizeBoundary() {
  const int triangles = m_meshData.m_triangleCount;
  // The tables are filled once; later flow runs return here and use them again.
  if (!m_polygon || triangles <= 0 || m_boundaryDiscretized) return;
  QVRTqmPolygonSession session(m_polygon);
  m_boundaryPointCounts.assign(triangles, 0);
  m_boundaryPointStore.assign(triangles, {});
  m_boundaryPoints.assign(triangles, nullptr);
  for (int t = 1; t <= triangles; ++t) {
    int v[3];
    if (!m_polygon->GetTriangle(t, v)) continue;
    std::vector<QVRMathPoint>& points = m_boundaryPointStore[t - 1];
    for (int k = 0; k < 3; ++k) {
      const int a = v[k], b = v[(k + 1) % 3];
      int t1 = 0, t2 = 0;
      m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
      // An edge with a triangle on both sides is inside the mesh and gets no points, so a triangle
      // away from the border keeps a count of 0 and a null entry.
      if (t1 != 0 && t2 != 0) continue;
      QVRMathPoint pa, pb;
      m_polygon->GetVertexCoordinates(a, pa);
      m_polygon->GetVertexCoordinates(b, pb);
      for (int j = 0; j < kPointsPerBoundaryEdge; ++j) {
        // Runs from 0 to 1: j = 0 gives pa, j = 12 gives 0.5, the middle of the edge, and j = 24
        // gives pb. A triangle with two border edges gets 50 points, their common corner twice.
        const double s = j / static_cast<double>(kPointsPerBoundaryEdge - 1);
        points.push_back(pa * (1.0 - s) + pb * s);
      }
    }
    m_boundaryPointCounts[t - 1] = static_cast<int>(points.size());
    // The address is taken after the last push_back for this triangle, because a growing vector
    // can move its points.
    if (!points.empty()) m_boundaryPoints[t - 1] = points.data();
  }
  m_boundaryDiscretized = true;
}

int QVRTqmPolygonToBaseMeshImpl::RunFlowLinesComputation() {
  // The old computation is destroyed before the new one is built, so the two do not exist side by
  // side.
  m_flowLines.reset();
  m_flowLines.reset(m_engineConfiguration == 1
                        ? new (std::nothrow) QVRTqmFlowLinesComputation(m_factory, m_polygon, m_configuration)
                        : new (std::nothrow) QVRTqmFlowLinesComputation(m_factory, m_polygon));
  if (!m_flowLines) return 1;
  QVRTqmFlowLinesComputation& flows = *m_flowLines;
  const QVRTqmFieldMeshData& mesh = m_meshData;
  flows.SetCriticalPoints(m_maxima, m_minima, m_saddles, m_constrainedVertices);
  flows.SetFieldValues(m_vertexCount, m_values);
  flows.SetMeshData(mesh.m_vertexCount, mesh.m_vertexNumbers, mesh.m_numberBound, mesh.m_inverseMap,
                    mesh.m_triangleCount, mesh.m_openLoopCount, mesh.m_borderCount, mesh.m_openLoops,
                    mesh.m_initialLoops, mesh.m_fillTriangles, mesh.m_fillVertices, mesh.m_closedBorderCount,
                    mesh.m_closedBorders);
  flows.SetP2QConstraints(&m_constraints);
  flows.SetTriangleFieldVectors(m_fieldVectors.m_triangleCount, m_fieldVectors.m_gradients,
                                m_fieldVectors.m_isoVectors, m_fieldVectors.m_centroids);
  if (m_discretizeBoundary && m_boundaryDiscretized)
    flows.SetFixedBoundaryPoints(m_boundaryPointCounts.data(), m_boundaryPoints.data());
  // The imposed points are passed when Run_ComputeFlowLinesWithImposedPoints has switched the mode
  // on; a list of fewer than four points does not reach the computation.
  if (m_imposedPointMode) {
    flows.SetImposedVertices(m_valueFillTriangles);
    flows.SetImposedFlowPoints(m_imposedPoints, m_imposedKeptByte);
  }
  for (int type : {1, 2})
    if (m_flowTypeFlag[TypeSlot(type)]) flows.SetFlowTypeFlag(type, 1);

  // The sets, border flows and confusion flags are read after a successful computation; a nonzero
  // code returns before any of them is touched.
  if (int r = flows.ComputeAllFlowLines()) return r;
  flows.AccessGradientFlows(1, m_grdFlows);
  flows.AccessIsoFlows(1, m_isoFlows);
  flows.GetBorderFlows(m_borderFlows);
  // Written back into m_meshData, so the next flow run and the data copied for the tracers carry
  // this count.
  m_meshData.m_closedBorderCount = m_borderFlows->count;
  m_grdConfusionFlag = flows.GetConfusionFlag(1);
  m_isoConfusionFlag = flows.GetConfusionFlag(2);
  return 0;
}

void QVRTqmPolygonToBaseMeshImpl::AppendCriticalPointConstraints() {
  // The field runs once, so its groups are the same at every flow run: they join the
  // constraints once.
  if (m_criticalGroupsAdded) return;
  int count = 0;
  QVRRawCollint* groups = nullptr;
  double* values = nullptr;
  m_field->GetCriticalPointConstraints(count, groups, values);
  // Both arrays are owned here from the call on, and are freed at the end even when there is no
  // group to add.
  if (count >= 1 && groups && values) {
    for (int g = 0; g < count; ++g) {
      QVRTqmP2QConstraint* constraint = new (std::nothrow) QVRTqmP2QConstraint;
      // A group whose constraint cannot be allocated is left out. The others still join, and the
      // flag below keeps the groups from being added a second time.
      if (!constraint) continue;
      for (int v : groups[g].Vector()) constraint->AddVertex(v);
      constraint->SetValue(values[g]);
      m_constraints.Append(constraint);
    }
    m_criticalGroupsAdded = true;
  }
  delete[] groups;
  delete[] values;
}

void QVRTqmPolygonToBaseMeshImpl::GetFlowVertexList(QVRRawCollint& vertices) {
  if (m_flowLines) m_flowLines->GetSpareList(vertices);
}

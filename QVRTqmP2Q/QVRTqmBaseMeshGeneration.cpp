// Base-mesh generation engine: state, configuration, setters, getters and step entry points.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmFlowGeometry.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRPWXOutput.h"
#include "QVRTimes.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr int kCreationTimer = 10;
constexpr const char kImproveFillContext[] = "QVRTqmMesh2QuadImp::Improve_Performance_In_Generate_Shape()";

// One byte per flow index, set for the listed flows.
void MarkFlows(const QVRRawCollint& flows, std::vector<unsigned char>& marks) {
  marks.clear();
  for (int f : flows.Vector()) {
    if (f < 0) continue;
    if (f >= static_cast<int>(marks.size())) marks.resize(f + 1, 0);
    marks[f] = 1;
  }
}

bool IsMarked(const std::vector<unsigned char>& marks, int f) {
  return f >= 0 && f < static_cast<int>(marks.size()) && marks[f];
}

// First and last kept segment (1-based) of a mask; {0, 0} when none is kept.
std::pair<int, int> KeptRange(const QVRRawCollint& mask) {
  int first = 0, last = 0;
  for (int k = 1; k <= mask.Size(); ++k)
    if (mask[k] != 0) {
      if (first == 0) first = k;
      last = k;
    }
  return {first, last};
}

// Extends the kept part of a flow to the nearest of its segments lying in one of `triangles`,
// on either side of the kept part; false when the flow has no such segment outside it.
bool ExtendKeptPartTo(const QVRRawCollint& segmentTriangles, const std::unordered_set<int>& triangles,
                      QVRRawCollint& mask) {
  const auto [first, last] = KeptRange(mask);
  if (first == 0) return false;
  const int n = std::min(mask.Size(), segmentTriangles.Size());
  int after = 0, before = 0;
  for (int k = last + 1; k <= n && !after; ++k)
    if (triangles.count(segmentTriangles[k])) after = k;
  for (int k = first - 1; k >= 1 && !before; --k)
    if (triangles.count(segmentTriangles[k])) before = k;
  if (!after && !before) return false;
  // The shorter way to the border, so that the flow is lengthened as little as it can be.
  if (after && (!before || after - last <= first - before)) {
    for (int k = last + 1; k <= after; ++k) mask[k] = 1;
  } else {
    for (int k = before; k < first; ++k) mask[k] = 1;
  }
  return true;
}

}  // namespace

QVRTqmBaseMeshGeneration::QVRTqmBaseMeshGeneration(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_polygon(polygon) {
  Init();
  ChooseConfiguration(nullptr, false);
}

QVRTqmBaseMeshGeneration::QVRTqmBaseMeshGeneration(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                   QVRSoftwareConfiguration* configuration)
    : m_factory(factory), m_polygon(polygon) {
  Init();
  ChooseConfiguration(configuration, true);
}

QVRTqmBaseMeshGeneration::~QVRTqmBaseMeshGeneration() {
  // The configuration goes last (member order): nothing that may keep it outlives it.
  ClearConstraintScans();
  ReleaseMappingOperator();
}

void QVRTqmBaseMeshGeneration::Init() {
  m_nodes.recordWidth = 4;
  m_faceSplit = true;
  m_splitAngle = QVRPI * 0.25;
  m_snapDistance = 0.0;
  m_tolerance = 0.0;
  if (m_factory) {
    const QVRTolerance* tolerance = m_factory->GetToleranceObject();
    if (tolerance && !tolerance->IsValid()) QVRToleranceError(tolerance);
    if (tolerance) m_tolerance = tolerance->GetLength();
  }
}

void QVRTqmBaseMeshGeneration::ChooseConfiguration(QVRSoftwareConfiguration* configuration, bool given) {
  m_configuration = given ? QVRTqmSettleConfiguration(configuration, m_ownedConfiguration)
                          : QVRTqmDefaultConfiguration(m_ownedConfiguration);
  const int level = GetPWXLevel(m_configuration, kImproveFillContext);
  m_improvedFill = QVRTqmSwitchIsSet(QVRTqmSwitchNames::kImprovePerformanceInGenerateShape) ||
                           level >= QVRPWXVersionLevel_Improve_Performance_In_Generate_Shape
                       ? 1
                       : 0;
}

// Setters.

void QVRTqmBaseMeshGeneration::SetVertexIndices(int vertexCount, const int* vertexNumbers) {
  m_vertexCount = vertexCount;
  m_vertexNumbers = vertexNumbers;
  int largest = 0;
  if (vertexNumbers)
    for (int i = 0; i < vertexCount; ++i) largest = std::max(largest, vertexNumbers[i]);
  m_scanFlags.assign(largest + 1, 0);
}

void QVRTqmBaseMeshGeneration::SetBoundaryLoops(const QVRRawCollint& loops) {
  m_boundaryLoops = loops;
  m_sidesReady = false;
  m_boundaryTreeReady = false;
}

void QVRTqmBaseMeshGeneration::SetInteriorExtrema(const QVRRawCollint& extrema) { m_interiorExtrema = extrema; }

void QVRTqmBaseMeshGeneration::SetTriangleFields(int triangleCount, const QVRMathVector* gradients,
                                                 const QVRMathVector* isoVectors, const QVRMathPoint* centroids) {
  m_triangleCount = std::max(triangleCount, 0);
  m_gradients = gradients;
  m_isoVectors = isoVectors;
  m_centroids = centroids;
  m_holeFillFlags.assign(m_triangleCount, 0);
  m_nodeFlags.assign(m_triangleCount, 0);
}

void QVRTqmBaseMeshGeneration::SetMarkedTriangles(const QVRRawCollint& triangles, const QVRRawCollint& vertices) {
  m_holeFillTriangles = triangles;
  m_holeFillVertices = vertices;
  for (int t : triangles.Vector())
    if (t >= 1 && t <= static_cast<int>(m_holeFillFlags.size())) m_holeFillFlags[t - 1] = 1;
}

void QVRTqmBaseMeshGeneration::SetGradientFlows(const QVRTqmFlowSetPtr& flows) {
  m_grdFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
  m_grdBorderSeeded = m_grdFlows->firstList;
  MarkFlows(m_grdBorderSeeded, m_grdBorderSeededMark);
}

void QVRTqmBaseMeshGeneration::SetIsoFlows(const QVRTqmFlowSetPtr& flows) {
  m_isoFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
  m_isoBorderSeeded = m_isoFlows->firstList;
  m_isoClosedFlows = m_isoFlows->closedFlows;
  MarkFlows(m_isoBorderSeeded, m_isoBorderSeededMark);
  MarkFlows(m_isoClosedFlows, m_isoClosedMark);
}

void QVRTqmBaseMeshGeneration::SetConstraintFlows(const QVRTqmFlowSetPtr& flows) {
  m_constraintFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
}

void QVRTqmBaseMeshGeneration::SetSplitOptions(bool split, double angle, double snapDistance) {
  m_faceSplit = split;
  m_splitAngle = angle;
  m_snapDistance = snapDistance;
}

void QVRTqmBaseMeshGeneration::SetScanSet(QVRFyrSetOfScans* scans) {
  m_scanSet = scans;
  if (!scans || !m_polygon) return;
  for (int i = 1; i <= scans->GetNbScans(); ++i) {
    QVRFyrScan* scan = scans->GetScan(i);
    int count = 0;
    int* points = nullptr;
    if (!scan || !scan->GetPoints(count, points)) continue;
    for (int k = 0; k < count; ++k) {
      int v = m_polygon->GetVertexOfPoint(points[k]);
      if (v >= 0 && v < static_cast<int>(m_scanFlags.size())) m_scanFlags[v] = 1;
    }
    delete[] points;
  }
}

void QVRTqmBaseMeshGeneration::SetGradientFlowSelection(const QVRRawCollint& kept, const QVRTqmSegmentMasks& masks) {
  m_grdKept = kept;
  m_grdMasks = masks;
}

void QVRTqmBaseMeshGeneration::SetIsoFlowSelection(const QVRRawCollint& kept, const QVRTqmSegmentMasks& masks) {
  m_isoKept = kept;
  m_isoMasks = masks;
}

void QVRTqmBaseMeshGeneration::SetConstraintFlowSelection(const QVRRawCollint& kept) { m_constraintKept = kept; }

// Getters.

QVRDylMesh* QVRTqmBaseMeshGeneration::GetBaseMesh() {
  QVRDylMesh* mesh = m_baseMesh.Get();
  if (mesh) mesh->AddRef();
  return mesh;
}

void QVRTqmBaseMeshGeneration::GetNodeCoordinates(QVRRawCollfloat& coordinates) const {
  coordinates = m_nodes.coordinates;
}

bool QVRTqmBaseMeshGeneration::IsGradientBorderSeeded(int flow) const { return IsMarked(m_grdBorderSeededMark, flow); }

bool QVRTqmBaseMeshGeneration::IsIsoBorderSeeded(int flow) const { return IsMarked(m_isoBorderSeededMark, flow); }

bool QVRTqmBaseMeshGeneration::IsIsoClosedConstraint(int flow) const { return IsMarked(m_isoClosedMark, flow); }

// Steps.

// A closed border iso flow (a hole of the polygon) that fewer than two kept gradient flows reach
// bounds no face: the intersection drops it and the hole is closed over. The kept gradient flows
// whose traces run on into the hole are then kept up to it.
void QVRTqmBaseMeshGeneration::ReachClosedBorderIsoFlows() {
  if (m_grdMasks.empty() || !m_grdFlows || !m_isoFlows || !m_factory) return;
  const double res = m_factory->GetResolution(0);
  for (int h : m_isoKept.Vector()) {
    if (!IsIsoBorderSeeded(h) || !m_isoFlows->HasFlowSlot(h) || !IsFlowClosed(res, h, *m_isoFlows)) continue;
    const QVRRawCollint& along = m_isoFlows->triangles[h];
    const std::unordered_set<int> triangles(along.Vector().begin(), along.Vector().end());
    std::vector<int> others;
    int reaching = 0;
    for (int g : m_grdKept.Vector()) {
      if (!m_grdFlows->HasFlowSlot(g) || g >= static_cast<int>(m_grdMasks.size())) continue;
      const QVRRawCollint& segmentTriangles = m_grdFlows->triangles[g];
      bool reaches = false;
      for (int k = 1; k <= segmentTriangles.Size() && !reaches; ++k)
        reaches = QVRTqmIsSegmentKept(m_grdMasks, g, k) && triangles.count(segmentTriangles[k]) != 0;
      if (reaches)
        ++reaching;
      else
        others.push_back(g);
    }
    if (reaching >= 2) continue;
    for (int g : others) ExtendKeptPartTo(m_grdFlows->triangles[g], triangles, m_grdMasks[g]);
  }
}

int QVRTqmBaseMeshGeneration::RunIntersection() {
  ReachClosedBorderIsoFlows();
  QVRTqmIntersectionInput input;
  input.factory = m_factory;
  input.polygon = m_polygon;
  input.tolerance = m_tolerance;
  input.triangleCount = m_triangleCount;
  // Without masks every segment of a kept flow counts.
  input.families[QVRTqmIntersectGradient] = {m_grdFlows, &m_grdKept, m_grdMasks.empty() ? nullptr : &m_grdMasks};
  input.families[QVRTqmIntersectIso] = {m_isoFlows, &m_isoKept, m_isoMasks.empty() ? nullptr : &m_isoMasks};
  input.families[QVRTqmIntersectConstraint] = {m_constraintFlows, &m_constraintKept, nullptr};
  input.holeFillFlags = &m_holeFillFlags;
  input.nodeFlags = &m_nodeFlags;
  input.scanFlags = &m_scanFlags;
  QVRTqmFlowIntersection intersection(input, m_nodes);
  return intersection.RunIntersection();
}

int QVRTqmBaseMeshGeneration::RunCreateBaseMesh(bool withMapping) {
  QVRStartLibServices();
  QVRResetTimes(kCreationTimer);
  const int created = BuildBaseMesh();
  if (QVRTqmPrintActive()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kCreationTimer, wall, cpu);
    QVRPWXOutput::GetOut() << "\n" << " Time for Creation BaseMesh  = " << wall / 1000.0 << "\n" << "\n";
  }
  if (withMapping && m_mappingEnabled) return ComputeP2QMapping();
  return created;
}

int QVRTqmBaseMeshGeneration::RunComputeP2QMappingOperator() {
  if (!m_mappingEnabled) return 0;
  const int diag = ComputeP2QMapping();
  if (diag == 0) return 0;
  QVRPWXOutput::GetOut() << "@@@@ Erreur dans QVRTqmBaseMeshGeneration::RunComputeP2QMappingOperator(), Diag = "
                         << ToString(static_cast<QVRDylDiag>(diag)) << "\n";
  return 1;
}

#include "QVRTqmPolygonToBaseMeshImpl.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmHarmonicField.h"
#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRSoftwareConfiguration.h"

#include <new>

namespace {

// Empties a record list, releasing the reference it held on each entry.
template <class T>
void ReleaseAll(QVRListPtr<T>& list) {
  for (T* record : list.Vector())
    if (record) record->Release();
  list.RemoveAll();
}

// Empties `out` (without releasing) and appends every entry of `kept` with one more reference.
template <class T>
int CopyWithReferences(const QVRListPtr<T>& kept, QVRListPtr<T>& out) {
  out.RemoveAll();
  for (T* record : kept.Vector()) {
    if (record) record->AddRef();
    out.Append(record);
  }
  return out.Size();
}

}  // namespace

QVRTqmPolygonToBaseMesh* QVRTqmCreatePolygonToBaseMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                       QVRSoftwareConfiguration* configuration) {
  try {
    return new QVRTqmPolygonToBaseMeshImpl(factory, polygon, configuration);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

QVRTqmPolygonToBaseMeshImpl::QVRTqmPolygonToBaseMeshImpl(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                         QVRSoftwareConfiguration* configuration)
    : m_factory(factory), m_polygon(polygon) {
  ChooseConfiguration(configuration);
  m_field.reset(new (std::nothrow) QVRTqmHarmonicField(m_factory, m_polygon, m_configuration));
}

void QVRTqmPolygonToBaseMeshImpl::ChooseConfiguration(QVRSoftwareConfiguration* configuration) {
  int level = 0;
  m_configuration = QVRTqmSettleConfiguration(configuration, m_ownedConfiguration, level);
  m_engineConfiguration = level >= QVRPWXVersionLevel_AllPWX_DeploySoftwareConfigurationV13 ? 1 : 0;
}

QVRTqmPolygonToBaseMeshImpl::~QVRTqmPolygonToBaseMeshImpl() {
  // Engines first: they may keep the configuration, which the members release last.
  m_field.reset();
  ReleaseRecords();
}

void QVRTqmPolygonToBaseMeshImpl::ReleaseRecords() {
  ReleaseAll(m_constraints);
  ReleaseAll(m_insertionPoints);
  ReleaseAll(m_removingPoints);
  ReleaseAll(m_imposedPointsCopy);
  ReleaseAll(m_flowEndPoints);
}

// Settings.

void QVRTqmPolygonToBaseMeshImpl::SetAutoConstraintMode(bool mode) {
  if (!m_field) return;
  m_field->SetAutoConstraintMode(mode);
  m_autoConstraintMode = mode;
}

void QVRTqmPolygonToBaseMeshImpl::SetNbFlows(int type, int number) {
  const int s = TypeSlot(type);
  m_nbFlows[s] = number;
  m_numberMode[s] = true;
  m_valuesMode[s] = false;
}

void QVRTqmPolygonToBaseMeshImpl::SetDistance(int type, double distance) {
  const int s = TypeSlot(type);
  m_distance[s] = distance;
  m_numberMode[s] = false;
  m_valuesMode[s] = false;
}

void QVRTqmPolygonToBaseMeshImpl::SetNbFlowsAndValues(int type, int number, double* values) {
  const int s = TypeSlot(type);
  m_nbValues[s] = number;
  m_givenValues[s] = values;
  m_valuesMode[s] = true;
  m_numberMode[s] = false;
}

void QVRTqmPolygonToBaseMeshImpl::SetHoleFillingMode(int mode) { m_holeFillingMode = mode; }
void QVRTqmPolygonToBaseMeshImpl::SetFillOneHoleMode(bool mode) { m_fillOneHoleMode = mode; }
void QVRTqmPolygonToBaseMeshImpl::SetDiscretizationBoundary(bool discretize) { m_discretizeBoundary = discretize; }
void QVRTqmPolygonToBaseMeshImpl::SetScanSet(QVRFyrSetOfScans* scans) { m_scanSet = scans; }
void QVRTqmPolygonToBaseMeshImpl::SetLocalisationPass(bool pass) { m_localisationPass = pass; }
void QVRTqmPolygonToBaseMeshImpl::SetDiscardHoleFill(bool discard) { m_discardHoleFill = discard; }

void QVRTqmPolygonToBaseMeshImpl::SetSplitOptions(bool split, double snapDistance) {
  m_faceSplit = split;
  m_borderSnapDistance = snapDistance;
}

void QVRTqmPolygonToBaseMeshImpl::SetFittingMode(bool fitting) { m_fittingMode = fitting; }
void QVRTqmPolygonToBaseMeshImpl::SetComputeP2QMapping() { m_computeP2QMapping = true; }
void QVRTqmPolygonToBaseMeshImpl::SetFittingThreshold(int type, double threshold) {
  m_fittingThreshold[TypeSlot(type)] = threshold;
}
void QVRTqmPolygonToBaseMeshImpl::SetFlowTypeFlag(int type, bool flag) { m_flowTypeFlag[TypeSlot(type)] = flag; }
void QVRTqmPolygonToBaseMeshImpl::SetRepairOption() { m_repairOption = true; }

int QVRTqmPolygonToBaseMeshImpl::AddConstraint(QVRTqmP2QConstraint* constraint) {
  if (!constraint || !m_field) return -1;
  const QVRRawCollint* vertices = nullptr;
  if (constraint->GetVerticesNum(vertices) > 0)
    for (int v : vertices->Vector()) m_field->SetConstraintValue(v, constraint->GetValue(), true);
  constraint->AddRef();
  m_constraints.Append(constraint);
  return 0;
}

// Field run.

int QVRTqmPolygonToBaseMeshImpl::Run_ComputeField() {
  if (!m_polygon) return kRunFailed;
  // The field engine runs once; later calls get its first result and change nothing.
  if (m_fieldEngineRan) return m_fieldResult;
  if (!m_polygon->IsManifold()) {
    QVRTqmP2QAlwaysOut() << " ===============  Polygon Non Manifold  =============== " << "\n";
    return kRunFailed;
  }
  if (!m_field) return kRunFailed;
  m_gradientCountsDone = false;
  m_isoCountsDone = false;
  m_intersectionDone = false;
  m_field->SetP2QConstraints(&m_constraints);
  if (m_discardHoleFill) m_field->SetDiscardHoleFill(true);
  m_field->SetHoleFillingMode(m_holeFillingMode);
  m_field->SetKnownManifold(true);
  m_fieldEngineRan = true;
  m_fieldResult = m_field->Run();
  if (m_fieldResult != 0) return m_fieldResult;
  CopyFieldResults();
  m_fieldDone = true;
  return kRunDone;
}

void QVRTqmPolygonToBaseMeshImpl::CopyFieldResults() {
  QVRTqmCriticalPointLists critical;
  m_field->GetCriticalPoints(critical);
  m_maxima = critical.m_maxima;
  m_minima = critical.m_minima;
  m_saddles = critical.m_saddles;
  m_constrainedVertices = critical.m_constrainedVertices;
  double* values = nullptr;
  m_valueFillTriangles.RemoveAll();
  m_field->GetVertexValues(m_vertexCount, values, m_valueFillTriangles);
  m_values = values;
  m_meshData = QVRTqmFieldMeshData();
  m_field->GetMeshData(m_meshData);
  m_field->GetTriangleFieldVectors(m_fieldVectors);
}

// Getters of the field.

const double* QVRTqmPolygonToBaseMeshImpl::GetFieldValues(int& vertexCount, QVRRawCollint& fillTriangles) {
  vertexCount = m_vertexCount;
  fillTriangles = m_meshData.m_fillTriangles;
  return m_values;
}

void QVRTqmPolygonToBaseMeshImpl::GetHoleFillTriangles(QVRRawCollint& triangles) {
  triangles.RemoveAll();
  triangles.Append(m_valueFillTriangles);
}

void QVRTqmPolygonToBaseMeshImpl::GetTriangleFieldVectors(int& count, QVRMathVector*& gradients,
                                                          QVRMathVector*& isoVectors, QVRMathPoint*& centroids) {
  if (!m_field) return;
  QVRTqmTriangleFieldVectors vectors;
  m_field->GetTriangleFieldVectors(vectors);
  count = vectors.m_triangleCount;
  gradients = vectors.m_gradients;
  isoVectors = vectors.m_isoVectors;
  centroids = vectors.m_centroids;
}

void QVRTqmPolygonToBaseMeshImpl::GetCriticalPoints(QVRRawCollint& maxima, QVRRawCollint& minima,
                                                    QVRRawCollint& saddles) {
  if (!m_field) return;
  QVRTqmCriticalPointLists critical;
  m_field->GetCriticalPoints(critical);
  maxima = critical.m_maxima;
  minima = critical.m_minima;
  saddles = critical.m_saddles;
}

void QVRTqmPolygonToBaseMeshImpl::GetValueGroups(int& count, QVRRawColldouble*& groups) {
  if (m_field) m_field->GetValueGroups(count, groups);
}

double QVRTqmPolygonToBaseMeshImpl::GetDistance(int type) {
  if (m_flowCount) return m_flowCount->GetDistance(type == 1 ? 1 : 2);
  return m_distance[TypeSlot(type)];
}

// Records.

int QVRTqmPolygonToBaseMeshImpl::GetNbConstraints() {
  // Once the flow run has added the critical-point groups they are in the list already.
  const int groups = m_criticalGroupsAdded ? 0 : CriticalPointGroups().count;
  return m_constraints.Size() + groups;
}

void QVRTqmPolygonToBaseMeshImpl::GetAutoConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) {
  const CriticalGroups found = CriticalPointGroups();
  for (int g = 0; g < found.count; ++g) {
    QVRTqmP2QConstraint* constraint = new (std::nothrow) QVRTqmP2QConstraint;
    if (!constraint) continue;
    for (int v : found.groups[g].Vector()) constraint->AddVertex(v);
    constraint->SetValue(found.values[g]);
    constraints.Append(constraint);
  }
}

QVRTqmPolygonToBaseMeshImpl::CriticalGroups QVRTqmPolygonToBaseMeshImpl::CriticalPointGroups() const {
  CriticalGroups found;
  if (!m_field) return found;
  QVRRawCollint* groups = nullptr;
  double* values = nullptr;
  m_field->GetCriticalPointConstraints(found.count, groups, values);
  found.groups.reset(groups);
  found.values.reset(values);
  return found;
}

int QVRTqmPolygonToBaseMeshImpl::GetConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) {
  return CopyWithReferences(m_constraints, constraints);
}

int QVRTqmPolygonToBaseMeshImpl::GetInsertionPoints(QVRListPtrQVRTqmP2QFlowInsertionPoint& points) {
  return CopyWithReferences(m_insertionPoints, points);
}

int QVRTqmPolygonToBaseMeshImpl::GetRemovingPoints(QVRListPtrQVRTqmP2QFlowRemovingPoint& points) {
  return CopyWithReferences(m_removingPoints, points);
}

int QVRTqmPolygonToBaseMeshImpl::GetImposedFlowEndPoints(QVRListPtrQVRTqmP2QFlowImposedPoint& points) {
  return CopyWithReferences(m_flowEndPoints, points);
}

void QVRTqmPolygonToBaseMeshImpl::Reserved() {}

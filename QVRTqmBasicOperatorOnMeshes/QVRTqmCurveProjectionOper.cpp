/*
 * Samples a curve, projects each sample onto the nearest of the given meshes and surfaces, and
 * inserts the points that landed on the first mesh into an enriched copy of it. The mode and
 * direction are fixed at construction, because loading the meshes prepares partitions or
 * projectors from them; meshes, surfaces and curve must be set before a run. Samples, curve
 * parameters, projected points and surface parameters are parallel lists sharing one index. A flat
 * list of (first index, support id) pairs cuts them into runs, from which the enrichment, the
 * support lookup and the parameter curve are derived.
 */
#include "QVRTqmCurveProjectionOper.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmCurveSamplingOper.h"
#include "QVRTqmProjCrv2MeshDirOper.h"

#include "QVRCurve.h"
#include "QVRFyrBody.h"
#include "QVRFyrMeshEnrichment.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRMathDirection.h"
#include "QVRPCurve.h"
#include "QVRPWXError.h"
#include "QVRResult.h"
#include "QVRSurface.h"
#include "QVRSurfaceProjection.h"
#include "QVRTolerance.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

void Require(bool condition, const char* text) {
  if (!condition) QVRFatalErrorSimple(text);
}

/// The first mesh as the enrichment reads it.
class QVRTqmCurveProjMeshAdapter : public QVRFyrMeshEnrichment::T_Mesh {
public:
  // Only a reference is held, so the polygon must outlive the adapter.
  explicit QVRTqmCurveProjMeshAdapter(const QVRFyrPolygon& polygon) : m_polygon(polygon) {}
  bool IsCloud() const override { return false; }
  bool IsScan() const override { return false; }
  bool HasMesh() const override { return m_polygon.HasTriangles(); }
  int GetNbVertices() const override { return m_polygon.GetNbPoints(true); }
  bool GetVertexPosition(int vertex, double xyz[3]) const override {
    return m_polygon.IsAVertex(vertex) && m_polygon.GetVertexCoordinates(vertex, xyz);
  }
  int GetNbTriangles() const override { return m_polygon.GetNbTriangles(true); }
  bool GetTriangleVertices(int triangle, int vertices[3]) const override {
    // A triangle whose first vertex is 0 is reported as absent even when the polygon returns it.
    return m_polygon.GetTriangle(triangle, vertices) && vertices[0] != 0;
  }
  bool IsATriangle(int triangle) const override { return m_polygon.IsATriangle(triangle); }
  bool GetBoundingBox(double box[6]) const override {
    const QVRMathBox b = m_polygon.GetBoundingBox();
    if (b.IsEmpty()) return false;
    // The three low limits come first, then the three high ones. For an empty box the function has
    // already returned and the array is untouched.
    for (int c = 0; c < 3; ++c) box[c] = b.GetLowLimit()[c], box[3 + c] = b.GetHighLimit()[c];
    return true;
  }
  /// Through the polygon's spatial partition, which the projection has already used.
  int LocatePoint(const double xyz[3], double foot[3], int& number, int& second) const override {
    QVRMathPoint at;
    int kind = -1;
    if (m_polygon.LocatePoint(at, QVRMathPoint(xyz[0], xyz[1], xyz[2]), kind, number, second) < 0) return -1;
    for (int c = 0; c < 3; ++c) foot[c] = at[c];
    return kind;
  }

private:
  const QVRFyrPolygon& m_polygon;
};

/// The points of a cloud body as the enrichment reads them: every point of its point cells, in
/// the order of the cells.
class QVRTqmCurveProjCloudAdapter : public QVRFyrMeshEnrichment::T_Cloud {
public:
  // The coordinates are copied, so the body is not needed afterwards. Each array handed out by a
  // cell is owned here and deleted once copied; null cells and cells that give no coordinates are
  // skipped.
  explicit QVRTqmCurveProjCloudAdapter(const QVRFyrBody& body) {
    const QVRListPtrQVRFyrCell cells = body.GetCells(QVRFyrCell::kPointCellType);
    for (QVRFyrCell* cell : cells.Vector()) {
      int count = 0;
      double* xyz = nullptr;
      if (!cell || !cell->GetPointCoordinates(count, xyz)) continue;
      m_xyz.insert(m_xyz.end(), xyz, xyz + 3 * static_cast<size_t>(count));
      delete[] xyz;
    }
  }
  int GetNbPoints() const override { return static_cast<int>(m_xyz.size() / 3); }
  bool GetPoint(int point, double xyz[3]) const override {
    // Points are numbered from 1 while storage starts at 0: point 2 reads entries 3 to 5.
    if (point < 1 || point > GetNbPoints()) return false;
    for (int c = 0; c < 3; ++c) xyz[c] = m_xyz[3 * static_cast<size_t>(point - 1) + c];
    return true;
  }

private:
  std::vector<double> m_xyz;
};

/// A factory object removed with the guard unless released.
template <class T>
class FactoryHeld {
public:
  // The factory may be null only together with the object, because the destructor calls it
  // whenever an object is still held.
  FactoryHeld(QVRGeoFactory* factory, T* object) : m_factory(factory), m_object(object) {}
  FactoryHeld(const FactoryHeld&) = delete;
  FactoryHeld& operator=(const FactoryHeld&) = delete;
  ~FactoryHeld() {
    if (m_object) m_factory->Remove(m_object, 1);
  }
  T* Get() const { return m_object; }
  T* Release() { return std::exchange(m_object, nullptr); }

private:
  QVRGeoFactory* m_factory;
  T* m_object;
};

/// A cloud body with one scan holding `points`; null when the factory cannot make them.
QVRFyrBody* CreateBasicCloud(QVRGeoFactory& factory, const std::vector<QVRMathPoint>& points) {
  FactoryHeld<QVRFyrBody> body(&factory, factory.CreateFyrBody(0));
  QVRFyrScan* scan = body.Get() ? factory.CreateFyrScan() : nullptr;
  if (!scan) return nullptr;
  for (const QVRMathPoint& p : points) scan->AddPoint(p);
  scan->Finalize();
  if (!body.Get()->AddCell(scan)) {
    // The guard covers the body alone, so a scan that the body did not take has to be removed by
    // hand.
    factory.Remove(scan, 1);
    return nullptr;
  }
  body.Get()->Finalize();
  return body.Release();
}

/// A body holding one polygon filled from the enrichment's arrays, its triangles turned over:
/// the body copy below turns every triangle over once more, so the copy keeps the input's side.
QVRFyrBody* CreateResultBody(QVRGeoFactory& factory, int nPoints, const float* xyz, int nTriangles,
                             const int* triangles) {
  std::vector<int> reversed(triangles, triangles + 3 * static_cast<size_t>(nTriangles));
  for (size_t t = 0; t < reversed.size(); t += 3) std::swap(reversed[t + 1], reversed[t + 2]);
  FactoryHeld<QVRFyrBody> body(&factory, factory.CreateFyrBody(0));
  QVRFyrPolygon* polygon = body.Get() ? factory.CreateFyrPolygon(body.Get()) : nullptr;
  if (!polygon) return nullptr;
  // Not finalized: it is read once, as arrays, by the copy, which builds its own topology.
  if (!polygon->SetVertexAndTriangleArrays(nPoints, xyz, nTriangles, reversed.data())) return nullptr;
  if (!body.Get()->AddCell(polygon)) return nullptr;
  body.Get()->Finalize();
  return body.Release();
}

}  // namespace

const QVRMetaClass* QVRTqmCurveProjectionOper::MetaObject() {
  static const QVRMetaClass meta(ClassName(), &QVRMetaClass::OfBaseUnknown(), "QVRNull", "QVRWendrel");
  return &meta;
}

QVRTqmCurveProjectionOper::QVRTqmCurveProjectionOper(QVRGeoFactory* factory, int mode,
                                                     const QVRMathDirection* direction, unsigned char farthest)
    : m_mode(mode), m_factory(factory) {
  // The farthest option is taken over only together with a direction; without one the argument is
  // ignored.
  if (direction) {
    m_direction = direction->GetVector();
    m_farthest = farthest != 0;
  }
}

// Releasing the meshes may still call into them to drop their partitions, so the meshes must be
// alive when this operator is destroyed.
QVRTqmCurveProjectionOper::~QVRTqmCurveProjectionOper() {
  ReleaseMeshes();
  RemoveEnrichedMesh();
}

// A mesh already handed out through GetEnrichedMesh belongs to the caller and is only forgotten
// here. The flag goes back to true so that the next enriched mesh is owned again.
void QVRTqmCurveProjectionOper::RemoveEnrichedMesh() {
  if (m_enriched && m_ownsEnriched && m_factory) m_factory->Remove(m_enriched, 1);
  m_enriched = nullptr;
  m_ownsEnriched = true;
}

void QVRTqmCurveProjectionOper::ReleaseMeshPartition() {
  Require(m_meshPartitionFlags.Size() == static_cast<int>(m_meshes.size()), "_MeshPartitionFlags.Size() == _NumMeshes");
  for (int k = 1; k <= m_meshPartitionFlags.Size(); ++k)
    if (m_meshPartitionFlags[k] == 1 && m_meshes[k - 1]->HasSpatialPartition()) m_meshes[k - 1]->RemoveSpatialPartition();
  m_meshPartitionFlags.RemoveAll();
}

void QVRTqmCurveProjectionOper::ReleaseMeshes() {
  // This must come before the meshes are cleared, since it reads them and requires one flag per
  // mesh.
  ReleaseMeshPartition();
  m_meshes.clear();
  m_meshIds.clear();
  m_projectors.clear();
}

// The former set is dropped before the new one is checked, so a refused call leaves the operator
// without meshes.
bool QVRTqmCurveProjectionOper::SetMeshes(int count, QVRFyrPolygon** meshes, const int* ids) {
  ReleaseMeshes();
  if (count < 1 || !meshes || !ids) return false;
  for (int k = 0; k < count; ++k)
    if (!meshes[k]) return false;
  m_meshes.assign(meshes, meshes + count);
  m_meshIds.assign(ids, ids + count);
  // Along the normal every mesh is searched through its spatial partition: built here when the
  // mesh has none (and removed with the meshes), else the mesh's own is used and kept.
  for (QVRFyrPolygon* mesh : m_meshes) {
    m_meshPartitionFlags.Append(1);
    if (m_mode != 1) continue;
    // The flag just appended is the last one, counted from 1. In this mode a mesh listed twice
    // gets its partition at the first entry and flag 0 at the second, so the partition is removed
    // once.
    if (mesh->HasSpatialPartition()) m_meshPartitionFlags[m_meshPartitionFlags.Size()] = 0;
    else mesh->BuildSpatialPartition(1);
  }
  if (m_mode == 2) {
    const QVRMathDirection direction(m_direction);
    for (QVRFyrPolygon* mesh : m_meshes) {
      // Projectors are stored in mesh order, so one index serves both lists. In other modes the
      // list stays empty.
      m_projectors.push_back(std::make_unique<QVRTqmProjCrv2MeshDirOper>(mesh, direction, 1.0));
      if (m_farthest) m_projectors.back()->SetFarthest(true);
    }
  }
  return true;
}

// As with the meshes, refused input leaves the list empty. The surfaces are kept as plain pointers
// and must stay alive while they are in use.
bool QVRTqmCurveProjectionOper::SetSurfaces(int count, QVRSurface** surfaces, const int* ids) {
  m_surfaces.clear();
  m_surfaceIds.clear();
  if (count < 1 || !surfaces || !ids) return false;
  for (int k = 0; k < count; ++k)
    if (!surfaces[k]) return false;
  m_surfaces.assign(surfaces, surfaces + count);
  m_surfaceIds.assign(ids, ids + count);
  return true;
}

bool QVRTqmCurveProjectionOper::SetProjectionCurve(QVRCurve* curve, double step, double sag) {
  m_curve = curve;
  m_step = step;
  m_sag = sag;
  const double resolution = m_factory ? m_factory->GetResolution(0) : QVRGetDefaultTolerance()->GetResolution();
  // A step below the resolution, or one that is not a number, is replaced by a twentieth of the
  // curve length: a curve 200 long is sampled with step 10. If no length can be computed, the
  // given step is kept.
  if (curve && !(step >= resolution)) {
    std::unique_ptr<QVRLQZMassProperties1D> properties(QVRLQZCreateMassProperties1D(m_factory, nullptr, curve));
    if (properties) m_step = 0.05 * properties->GetLength();
  }
  return BuildCurveSamples();
}

bool QVRTqmCurveProjectionOper::BuildCurveSamples() {
  // Projected points of earlier samples would no longer match the samples' parameters.
  m_samples.clear();
  m_sampleParams.clear();
  m_projected.clear();
  m_surfaceParams.clear();
  m_runs.clear();
  if (!m_factory || !m_curve) return false;
  QVRTqmCurveSamplingOper sampler;
  if (!sampler.Run(m_factory, m_curve, m_step, m_sag)) return false;
  QVRMathSetOfPoints points;
  sampler.GetPoints(points);
  int count = 0;
  QVRCrvParam* params = nullptr;
  sampler.GetParams(count, params);
  // The parameter array is taken over here and freed on every way out of the function.
  std::unique_ptr<QVRCrvParam[]> owned(params);
  // Samples and parameters are later read with the same index, so their counts must agree.
  Require(count == points.GetNbPoints() && (count == 0 || params), "aSmpParams");
  for (int k = 0; k < count; ++k) {
    m_samples.push_back(points.GetPoint(k));
    m_sampleParams.push_back(params[k].GetParam());
  }
  return !m_samples.empty();
}

bool QVRTqmCurveProjectionOper::Run() {
  const bool projected = DoProjection();
  // Runs even when nothing was projected, so that an enriched mesh from an earlier run does not
  // survive. The return value speaks for the projection only: it can be true while there is no
  // enriched mesh.
  InsertProjection();
  return projected;
}

bool QVRTqmCurveProjectionOper::DoProjection() {
  m_projected.clear();
  m_runs.clear();
  m_surfaceParams.clear();
  // Differs from the -1 that marks a sample without support, so a first sample that hits nothing
  // is also reported as a change of support.
  int previousId = -2;
  for (int i = 1; i <= static_cast<int>(m_samples.size()); ++i) {
    QVRMathPoint point(0.0, 0.0, 0.0);
    double u = 0.0, v = 0.0;
    int id = -1;
    const int kind = ProjectOnePoint(i, point, u, v, id);
    Require(kind >= 0 && kind <= 2, "FALSE");
    if (kind != 2) u = v = 0.0;
    // Every sample adds one entry to both lists, even without a hit, when it stands as the origin
    // with parameters (0, 0). Skipping it would shift all later indices against the samples.
    m_surfaceParams.emplace_back(u, v);
    m_projected.push_back(point);
    if (id != previousId) HandleCrossingBoundary(i, previousId, id);
    previousId = id;
  }
  return !m_projected.empty();
}

// Returns 0 for no hit, 1 for a mesh and 2 for a surface. Supports compete by squared distance to
// the sample, so the farthest option chooses among the hits on one support but never between
// supports.
int QVRTqmCurveProjectionOper::ProjectOnePoint(int sampleNum, QVRMathPoint& point, double& u, double& v,
                                               int& id) const {
  Require(sampleNum > 0 && sampleNum <= static_cast<int>(m_samples.size()),
          "iSpacePtInd > 0 && iSpacePtInd <= _CurveSmpPtsList.Size()");
  const QVRMathPoint& sample = m_samples[sampleNum - 1];
  double best = DBL_MAX;
  int kind = 0;
  id = -1;
  for (int k = 0; k < static_cast<int>(m_meshes.size()); ++k) {
    QVRMathPoint candidate;
    const bool hit = m_mode == 1   ? NormalProjPtToMesh(k, sample, candidate)
                     : m_mode == 2 ? FixedDirProjPtToMesh(k, sample, candidate)
                                   : false;
    const double distance = hit ? (candidate - sample).SquareNorm() : DBL_MAX;
    if (hit && distance < best) best = distance, point = candidate, id = m_meshIds[k], kind = 1;
  }
  if (m_mode != 1 && m_mode != 2) return kind;
  for (int k = 0; k < static_cast<int>(m_surfaces.size()); ++k) {
    QVRMathPoint candidate;
    double cu = 0.0, cv = 0.0;
    if (!ProjPtToSurface(k, sample, candidate, cu, cv)) continue;
    const double distance = (candidate - sample).SquareNorm();
    // The best distance carries over from the meshes and the comparison is strict: a mesh at
    // distance 2 loses to a surface at 1.5 (4 against 2.25), but wins a tie. Among equal supports
    // of one sort the earlier one stays.
    if (distance < best) best = distance, point = candidate, u = cu, v = cv, id = m_surfaceIds[k], kind = 2;
  }
  return kind;
}

bool QVRTqmCurveProjectionOper::NormalProjPtToMesh(int meshIdx, const QVRMathPoint& sample, QVRMathPoint& out) const {
  int kind = 0, number = 0, second = 0;
  return m_meshes[meshIdx]->ProjectPoint(out, sample, kind, number, second, 0.0) >= 0;
}

bool QVRTqmCurveProjectionOper::FixedDirProjPtToMesh(int meshIdx, const QVRMathPoint& sample,
                                                     QVRMathPoint& out) const {
  if (meshIdx >= static_cast<int>(m_projectors.size())) return false;
  // The projector works in single precision, so the query and the hit are rounded: a coordinate of
  // 100000.001 is passed as 100000.
  const float query[3] = {static_cast<float>(sample[0]), static_cast<float>(sample[1]), static_cast<float>(sample[2])};
  float hit[3];
  int found = 0, triangle = 0;
  m_projectors[meshIdx]->Project(query, hit, found, triangle);
  if (!found) return false;
  out.SetCoord(hit[0], hit[1], hit[2]);
  return true;
}

bool QVRTqmCurveProjectionOper::ProjPtToSurface(int surfaceIdx, const QVRMathPoint& sample, QVRMathPoint& out,
                                                double& u, double& v) const {
  const QVRSurface* surface = m_surfaces[surfaceIdx];
  std::unique_ptr<QVRLQZProjection> projection(
      QVRLQZCreateProjection(m_factory, nullptr, sample, surface, m_mode == 2 ? &m_direction : nullptr));
  if (!projection || projection->Run() != QVR_S_OK || projection->GetNumberOfSolutions() < 1) return false;
  // Scales the measure to true length along the direction. A zero direction gives 0, which makes
  // all farthest measures equal and leaves the first solution chosen.
  const double unit = m_direction.Norm() > 0.0 ? 1.0 / m_direction.Norm() : 0.0;
  double best = DBL_MAX;
  for (int k = 1; k <= projection->GetNumberOfSolutions(); ++k) {
    double su, sv;
    projection->GetParam(k, su, sv);
    const QVRMathPoint e = surface->EvalPoint(su, sv);
    // The position along the direction is negated so that the smallest measure is the farthest
    // point. With direction (0,0,2), solutions at z = 3 and z = 8 measure -3 and -8, and the
    // second wins.
    const double measure = m_mode == 2 && m_farthest ? -(e - QVRMathPoint()).Dot(m_direction) * unit
                                                     : (e - sample).SquareNorm();
    if (k == 1 || measure < best) best = measure, out = e, u = su, v = sv;
    // Outside the fixed direction mode only the first solution is used.
    if (m_mode != 2) break;
  }
  return true;
}

void QVRTqmCurveProjectionOper::InsertProjection() {
  RemoveEnrichedMesh();
  if (!m_factory) return;
  // Only the points that lie on the first mesh go into it: those of other supports would be
  // pulled onto it at their nearest spot, and those no support took stand at the origin.
  std::vector<QVRMathPoint> taken;
  for (size_t r = 0; r + 1 < m_runs.size() && !m_meshes.empty(); r += 2) {
    // A run ends where the next one starts, and the last ends with the points. With first mesh id
    // 5, 30 points and runs (0,5), (12,8), (20,5), the points 0 to 11 and 20 to 29 are taken.
    const size_t end = r + 3 < m_runs.size() ? static_cast<size_t>(m_runs[r + 2]) : m_projected.size();
    if (m_runs[r + 1] != m_meshIds[0]) continue;
    for (size_t k = static_cast<size_t>(m_runs[r]); k < end; ++k) taken.push_back(m_projected[k]);
  }
  FactoryHeld<QVRFyrBody> cloudBody(m_factory, CreateBasicCloud(*m_factory, taken));
  if (!cloudBody.Get() || m_meshes.empty()) return;
  const double resolution = m_factory->GetResolution(0);
  int nPoints = 0, nTriangles = 0;
  float* xyz = nullptr;
  int* triangles = nullptr;
  {
    const QVRTqmCurveProjMeshAdapter mesh(*m_meshes[0]);
    const QVRTqmCurveProjCloudAdapter cloud(*cloudBody.Get());
    QVRFyrMeshEnrichment enrichment(&mesh, &cloud);
    enrichment.m_tolerance = resolution < 0.0 ? -1.0 : resolution;
    if (enrichment.Run() != QVR_S_OK || !enrichment.GetResult(nPoints, xyz, nTriangles, triangles)) return;
  }
  std::unique_ptr<float, decltype(&std::free)> ownedXyz(xyz, &std::free);
  std::unique_ptr<int, decltype(&std::free)> ownedTriangles(triangles, &std::free);
  if (nPoints < 1 || nTriangles < 1 || !xyz || !triangles) return;
  // This body is only a carrier for the arrays: the guard removes it at the end of the function,
  // and just the copy made from it is kept.
  FactoryHeld<QVRFyrBody> resultBody(m_factory, CreateResultBody(*m_factory, nPoints, xyz, nTriangles, triangles));
  if (resultBody.Get()) m_enriched = QVRTqmBaseMeshServices::CopyMesh(resultBody.Get());
}

// Returns false before a successful projection and then leaves both arguments as they were. The
// runs come out as the same flat pairs of first index and support id.
bool QVRTqmCurveProjectionOper::GetResults(QVRMathSetOfPoints& points, QVRRawCollint& runs) const {
  if (m_projected.empty()) return false;
  points.Vector() = m_projected;
  runs.RemoveAll();
  for (int value : m_runs) runs.Append(value);
  return true;
}

bool QVRTqmCurveProjectionOper::GetResults(QVRMathSetOfPoints& points, QVRRawColldouble& parameters,
                                           QVRRawCollint& runs) const {
  if (!GetResults(points, runs)) return false;
  parameters.RemoveAll();
  for (double value : m_sampleParams) parameters.Append(value);
  return true;
}

// Passes ownership to the caller, who must remove the mesh. Until the next run, further calls
// return the same pointer.
QVRFyrPolygon* QVRTqmCurveProjectionOper::GetEnrichedMesh() {
  m_ownsEnriched = false;
  return m_enriched;
}

const QVRSurface* QVRTqmCurveProjectionOper::GetSupportSurf(int start, int end) const {
  // Both ends are zero-based and included, and at least two samples are required.
  if (start < 0 || start >= end || end >= static_cast<int>(m_surfaceParams.size()) || m_runs.size() < 2) return nullptr;
  // The run holding `start` and every run starting inside the range must carry one id.
  int id = -1;
  for (size_t r = 0; r + 1 < m_runs.size(); r += 2) {
    const int first = m_runs[r];
    const int next = r + 2 < m_runs.size() ? m_runs[r + 2] : static_cast<int>(m_surfaceParams.size());
    // Skips runs that end before the range or start after it. With 20 samples and runs (0,7),
    // (10,9), the range 3 to 9 meets only id 7, while 3 to 10 also meets id 9 and yields null.
    if (next <= start || first > end) continue;
    if (id != -1 && m_runs[r + 1] != id) return nullptr;
    id = m_runs[r + 1];
  }
  // A range without support has no surface. An id found only among the meshes passes this test but
  // matches no surface below, so it gives null too.
  if (id < 0) return nullptr;
  for (size_t s = 0; s < m_surfaces.size(); ++s)
    if (m_surfaceIds[s] == id) return m_surfaces[s];
  return nullptr;
}

QVRPCurve* QVRTqmCurveProjectionOper::GetPCurve(int start, int end) const {
  const QVRSurface* surface = GetSupportSurf(start, end);
  if (!surface || !m_factory) return nullptr;
  std::vector<QVRMathPoint2D> uv;
  std::vector<double> params;
  for (int k = start; k <= end; ++k) {
    uv.emplace_back(m_surfaceParams[k].first, m_surfaceParams[k].second);
    params.push_back(m_sampleParams[k]);
  }
  // The support lookup guarantees at least two points. Two make a straight line in the surface's
  // parameter plane; with more, the curve parameters of the samples go along with the points.
  if (uv.size() == 2) return m_factory->CreatePLine(surface, uv[0], uv[1]);
  return m_factory->CreatePNurbs(uv, 0, 1, params, surface);
}

/*
 * Scores a pair of neighbouring regions and fits one quadric to both of them. The weight comes
 * from the first region's distance to the second, either directly or with an extra bound taken
 * from how well each region's vertices lie on the other's quadric. The public overloads for the
 * two mesh kinds forward to shared templates. Vertex coordinates read for a region are stored in
 * it, so later weights involving that region skip the read.
 */
#include "QVRTqmLinkBetweenRegions.h"

#include "QVRTqmImplicitQuadricSurface.h"
#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmRegionVertexData.h"
#include "QVRTqmSegmentationPrint.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <utility>

namespace {

// The weight kept in single precision; the distances across sharp folds (1e20 times their
// factors) can pass the float range, whose conversion would be undefined.
float ToWeight(double distance) {
  // For example 1e20 * 1e20 = 1e40 exceeds the float limit of about 3.4e38 and becomes FLT_MAX.
  if (distance > FLT_MAX) return FLT_MAX;
  if (distance < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(distance);
}

void ReportSubPolygon(QVRFyrPolygon*, const char* text, unsigned int first, unsigned int second, bool pair) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "@@@@@@@@@@ Erreur: impossible de créer le FyrPolygon associé " << text << first;
  if (pair) out << " et " << second;
  out << "\n";
}

// Same signature for the poly mesh but silent, so the templates can report without knowing the
// mesh kind.
void ReportSubPolygon(QVRIPolyMesh*, const char*, unsigned int, unsigned int, bool) {}

// Cached coordinates of the region's vertices, read and cached when missing.
template <class Mesh>
QVRDylDiag CachedCoordinates(Mesh* mesh, QVRTqmMeshRegionImpl* region, double*& xyz, int& count) {
  region->GetVerticesCoordinates(xyz, count);
  if (xyz) return QVRDylDiag_OK;
  QVRRawCollint* triangles = nullptr;
  region->GetAllTriangles(triangles);
  if (QVRDylDiag diag = QVRTqmRegionVertexData::Read(mesh, *triangles, count, xyz)) {
    ReportSubPolygon(mesh, "à la région ", region->GetLabel(), 0, false);
    return diag;
  }
  // From here on the region keeps the array, which is why callers use the pointer without freeing
  // it.
  region->SetVerticesCoordinates(xyz, count);
  return QVRDylDiag_OK;
}

// Mean orthogonal error of the region's vertices to the quadric.
template <class Mesh>
QVRDylDiag MeanError(Mesh* mesh, QVRTqmMeshRegionImpl* region, QVRTqmImplicitQuadricSurface* quadric,
                     double coefficient, double& mean) {
  double* xyz = nullptr;
  int count = 0;
  if (QVRDylDiag diag = CachedCoordinates(mesh, region, xyz, count)) return diag;
  const double centre[3] = {0.0, 0.0, 0.0};
  double error = 0.0;
  if (QVRDylDiag diag = quadric->EvalOrthogonalError(xyz, nullptr, count, centre, coefficient, error)) return diag;
  mean = error / count;
  return QVRDylDiag_OK;
}

}  // namespace

QVRTqmLinkBetweenRegions::QVRTqmLinkBetweenRegions(QVRTqmMeshRegionImpl* first, QVRTqmMeshRegionImpl* second)
    : m_first(first), m_second(second) {}

QVRTqmLinkBetweenRegions::~QVRTqmLinkBetweenRegions() = default;

int QVRTqmLinkBetweenRegions::AddRef() { return ++m_refCount; }

void QVRTqmLinkBetweenRegions::Release() {
  // The object deletes itself, so it must come from new and must not be touched after the last
  // Release.
  if (--m_refCount < 1) delete this;
}

QVRTqmMeshRegionImpl* QVRTqmLinkBetweenRegions::GetOtherRegion(const QVRTqmMeshRegionImpl* region) const {
  // A region that is at neither end gives null, so the result also tells whether the link touches
  // it.
  if (region == m_first) return m_second;
  if (region == m_second) return m_first;
  return nullptr;
}

QVRTqmImplicitQuadricSurface* QVRTqmLinkBetweenRegions::GetQuadricSurface() {
  // The pointer is detached from a second holder, so the caller gets a reference of its own to
  // release, independent of the one in m_mergedQuadric.
  return QVRRefHolder<QVRTqmImplicitQuadricSurface>::Share(m_mergedQuadric.Get()).Detach();
}

template <class Mesh>
QVRDylDiag QVRTqmLinkBetweenRegions::MergedQuadric(Mesh* mesh, double coefficient) {
  if (!mesh) return QVRDylDiag_MissingArgument;
  if (!m_first || !m_second) return QVRDylDiag_NoMemory;
  // Dropped before anything can fail, so a failed computation leaves no quadric rather than the
  // previous one.
  m_mergedQuadric.Reset();
  QVRRawCollint *a = nullptr, *b = nullptr;
  m_first->GetAllTriangles(a);
  m_second->GetAllTriangles(b);
  QVRRawCollint both;
  // The triangles are joined in a local list; the regions' own lists stay as they are.
  both.Append(*a);
  both.Append(*b);
  int count = 0;
  double *xyz = nullptr, *normals = nullptr;
  // Whatever diagnosis the read gives, the caller sees NoMemory.
  if (QVRTqmRegionVertexData::ReadWithNormals(mesh, both, count, xyz, normals)) {
    ReportSubPolygon(mesh, "aux régions ", m_first->GetLabel(), m_second->GetLabel(), true);
    return QVRDylDiag_NoMemory;
  }
  m_mergedQuadric = QVRRefHolder<QVRTqmImplicitQuadricSurface>::Adopt(QVRTqmRegionVertexData::Fit(count, xyz, normals, coefficient, "QVRTqmQuadricFittingOperator"));
  // The arrays are needed for the fit alone and go back through free, whether or not it gave a
  // quadric.
  std::free(xyz);
  std::free(normals);
  return m_mergedQuadric ? QVRDylDiag_OK : QVRDylDiag_NoMemory;
}

QVRDylDiag QVRTqmLinkBetweenRegions::ComputeMergedQuadric(QVRFyrPolygon* polygon, double coefficient) {
  return MergedQuadric(polygon, coefficient);
}

QVRDylDiag QVRTqmLinkBetweenRegions::ComputeMergedQuadric(QVRIPolyMesh* mesh, double coefficient) {
  return MergedQuadric(mesh, coefficient);
}

QVRDylDiag QVRTqmLinkBetweenRegions::ComputeWeight(double minArea, double coefficient, double sharpAngle) {
  if (!m_first || !m_second) return QVRDylDiag_NoMemory;
  double distance = 0.0;
  QVRDylDiag diag = m_first->GetDistance(m_second, minArea, coefficient, sharpAngle, distance);
  // Stored even when GetDistance reports an error, so the weight means something only if the
  // returned diagnosis is OK.
  m_weight = ToWeight(distance);
  return diag;
}

template <class Mesh>
QVRDylDiag QVRTqmLinkBetweenRegions::QuadricWeight(Mesh* mesh, double minArea, double coefficient,
                                                   double sharpAngle) {
  if (!mesh) return QVRDylDiag_MissingArgument;
  if (!m_first || !m_second || !m_first->GetQuadricSurface() || !m_second->GetQuadricSurface())
    return QVRDylDiag_NoMemory;
  double firstMean = 0.0, secondMean = 0.0;
  // The test is crossed: each region's vertices are measured against the other region's quadric.
  if (QVRDylDiag diag = MeanError(mesh, m_first, m_second->GetQuadricSurface(), coefficient, firstMean)) return diag;
  if (QVRDylDiag diag = MeanError(mesh, m_second, m_first->GetQuadricSurface(), coefficient, secondMean)) return diag;
  // The smaller mean decides, so one good cross fit is enough for a low bound: means 0.02 and 0.05
  // give c = 0.2.
  const double c = 10.0 * std::min(firstMean, secondMean);
  double distance = 0.0;
  QVRDylDiag diag = m_first->GetDistance(m_second, c, minArea, coefficient, sharpAngle, distance);
  // Scaled in double before the clamp: a distance of 1e40 gives 3e38, which still fits a float.
  m_weight = ToWeight(0.03 * distance);
  return diag;
}

QVRDylDiag QVRTqmLinkBetweenRegions::ComputeQuadricWeight(QVRFyrPolygon* polygon, double minArea, double coefficient,
                                                          double sharpAngle) {
  return QuadricWeight(polygon, minArea, coefficient, sharpAngle);
}

QVRDylDiag QVRTqmLinkBetweenRegions::ComputeQuadricWeight(QVRIPolyMesh* mesh, double minArea, double coefficient,
                                                          double sharpAngle) {
  return QuadricWeight(mesh, minArea, coefficient, sharpAngle);
}

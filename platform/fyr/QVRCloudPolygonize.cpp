/*
 * Turns a point cloud into triangles, either in one projection plane or as a surface in space. The
 * 2D operator fits a plane on construction, projects the points onto it in Run and hands them to a
 * constrained triangulation on an integer grid. The 3D operator owns a 2D one over the same points
 * and falls back on it when the set is flat or reconstruction yields nothing. Both hold their
 * result as a raw array between Run and GetResult, which passes ownership to the caller; an array
 * not collected is freed by the next Run or the destructor.
 */
#include "QVRCloudPolygonize.h"

#include "QVRMathPlane.h"
#include "QVRPolyConstrainedTriangulation2D.h"
#include "QVRPolyExactArithmetic.h"
#include "QVRPolyFitPlaneToPointsOper.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

void QVRFyrBscServices::GetMinMaxCoords(int count, const float* coords, const int* indices, int dimension,
                                        float* min, float* max) {
  if (!min || !max || dimension < 1) return;
  // Starting from the infinities lets the first point replace both bounds. A NaN coordinate fails
  // both comparisons and leaves the bounds unchanged.
  for (int c = 0; c < dimension; ++c) {
    min[c] = std::numeric_limits<float>::infinity();
    max[c] = -std::numeric_limits<float>::infinity();
  }
  if (!coords) return;
  for (int i = 0; i < count; ++i) {
    // With dimension 3 and indices {4, 1}, the coordinates read are 12 to 14, then 3 to 5.
    const int k = indices ? indices[i] : i;
    for (int c = 0; c < dimension; ++c) {
      min[c] = std::min(min[c], coords[dimension * k + c]);
      max[c] = std::max(max[c], coords[dimension * k + c]);
    }
  }
}

namespace {

void Store(double out[3], const QVRMathPoint& p) {
  for (int c = 0; c < 3; ++c) out[c] = p[c];
}
void Store(double out[3], const QVRMathVector& v) {
  for (int c = 0; c < 3; ++c) out[c] = v[c];
}

}  // namespace

QVRCloudPolygonizeTo2DOper::QVRCloudPolygonizeTo2DOper(int count, const float* xyz) : m_count(count), m_xyz(xyz) {
  // With fewer than three points or a null array no fit is tried and the default plane is stored.
  QVRMathPlane plane;
  if (count >= 3 && xyz) {
    std::vector<double> points(xyz, xyz + 3 * static_cast<size_t>(count));
    QVRPolyFitPlaneToPointsOper().Fit(count, points.data(), plane);
  }
  Store(m_plane[0], plane.GetOrigin());
  Store(m_plane[1], plane.GetFirstDirection());
  Store(m_plane[2], plane.GetSecondDirection());
  Store(m_plane[3], plane.GetNormal());
}

QVRCloudPolygonizeTo2DOper::~QVRCloudPolygonizeTo2DOper() { delete[] m_indices; }

void QVRCloudPolygonizeTo2DOper::GetInitProjectPlane(double origin[3], double first[3], double second[3],
                                                     double normal[3]) const {
  for (int c = 0; c < 3; ++c) {
    origin[c] = m_plane[0][c];
    first[c] = m_plane[1][c];
    second[c] = m_plane[2][c];
    normal[c] = m_plane[3][c];
  }
}

// The normal argument is not read: the stored normal is that of the plane built from the two
// directions.
void QVRCloudPolygonizeTo2DOper::SetProjectPlane(const double origin[3], const double first[3], const double second[3],
                                                 const double[3]) {
  const QVRMathPlane plane(QVRMathPoint(origin[0], origin[1], origin[2]), QVRMathVector(first[0], first[1], first[2]),
                           QVRMathVector(second[0], second[1], second[2]));
  Store(m_plane[0], plane.GetOrigin());
  Store(m_plane[1], plane.GetFirstDirection());
  Store(m_plane[2], plane.GetSecondDirection());
  Store(m_plane[3], plane.GetNormal());
}

long QVRCloudPolygonizeTo2DOper::Run() {
  // The old array goes before the input is checked, so a failed run leaves a null result and not a
  // stale one.
  delete[] std::exchange(m_indices, nullptr);
  m_nbIndices = 0;
  if (m_count < 0 || (m_count > 0 && !m_xyz)) return QVR_E_FAIL;
  // The bound is computed in long long because 3 * m_count overflows int above 715827882 points.
  for (long long i = 0; i < 3LL * m_count; ++i)
    if (!std::isfinite(m_xyz[i])) return QVR_E_FAIL;
  if (m_count < 3) return QVR_S_OK;

  const QVRMathPlane plane(QVRMathPoint(m_plane[0][0], m_plane[0][1], m_plane[0][2]),
                           QVRMathVector(m_plane[1][0], m_plane[1][1], m_plane[1][2]),
                           QVRMathVector(m_plane[2][0], m_plane[2][1], m_plane[2][2]));
  std::vector<double> u(m_count), v(m_count);
  double extent = 0.0;
  for (int i = 0; i < m_count; ++i) {
    plane.Project(QVRMathPoint(m_xyz[3 * i], m_xyz[3 * i + 1], m_xyz[3 * i + 2]), u[i], v[i]);
    // The largest absolute projected coordinate sizes the grid, so all projections must be known
    // before the first point is snapped.
    extent = std::max({extent, std::fabs(u[i]), std::fabs(v[i])});
  }
  const QVRPolyExactArithmetic arithmetic = QVRPolyExactArithmetic::ForExtent(extent);
  // The triangulation refuses two points on one grid point: the later ones are left out.
  QVRPolyConstrainedTriangulation2D cdt(arithmetic);
  std::set<std::pair<long long, long long>> seen;
  // Maps triangulation nodes back to input points, as skipped duplicates shift the numbering. If
  // point 2 of 0 to 3 falls on point 0, the nodes 0, 1, 2 are points 0, 1, 3, and a corner at node
  // 2 is written as 9.
  std::vector<int> pointOfNode;
  for (int i = 0; i < m_count; ++i) {
    if (!seen.insert({arithmetic.Snap(u[i]), arithmetic.Snap(v[i])}).second) continue;
    cdt.AddPoint(u[i], v[i]);
    pointOfNode.push_back(i);
  }
  if (!cdt.Build()) return QVR_E_FAIL;
  const auto& triangles = cdt.Triangles();
  if (triangles.empty()) return QVR_S_OK;
  m_nbIndices = 3 * static_cast<int>(triangles.size());
  m_indices = new int[m_nbIndices];
  for (size_t t = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) m_indices[3 * t + k] = 3 * pointOfNode[triangles[t].v[k]];
  return QVR_S_OK;
}

void QVRCloudPolygonizeTo2DOper::GetResult(int& count, int*& indices) {
  count = std::exchange(m_nbIndices, 0);
  indices = std::exchange(m_indices, nullptr);
}

QVRCloudPolygonizeTo3DOper::QVRCloudPolygonizeTo3DOper(const float* xyz, int count, const float min[3],
                                                       const float max[3])
    : m_count(count), m_xyz(xyz), m_planar(count, xyz) {
  for (int c = 0; c < 3; ++c) {
    m_min[c] = min ? min[c] : 0.0f;
    m_max[c] = max ? max[c] : 0.0f;
  }
}

QVRCloudPolygonizeTo3DOper::~QVRCloudPolygonizeTo3DOper() { delete[] m_indices; }

// All points within a millionth of the set's extent of their least-squares plane.
bool QVRCloudPolygonizeTo3DOper::IsFlat() const {
  double origin[3], first[3], second[3], normal[3];
  m_planar.GetInitProjectPlane(origin, first, second, normal);
  float low[3], high[3];
  QVRFyrBscServices::GetMinMaxCoords(m_count, m_xyz, nullptr, 3, low, high);
  const double extent = std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]);
  for (int i = 0; i < m_count; ++i) {
    double d = 0.0;
    for (int c = 0; c < 3; ++c) d += (m_xyz[3 * i + c] - origin[c]) * normal[c];
    // The tolerance scales with the diagonal of the box: a box of 3 x 4 x 0 has extent 5 and
    // allows 5e-6.
    if (std::fabs(d) > 1e-6 * extent) return false;
  }
  return true;
}

long QVRCloudPolygonizeTo3DOper::Run() {
  delete[] std::exchange(m_indices, nullptr);
  m_nbIndices = 0;
  if (m_count < 0 || (m_count > 0 && !m_xyz)) return QVR_E_FAIL;
  for (long long i = 0; i < 3LL * m_count; ++i)
    if (!std::isfinite(m_xyz[i])) return QVR_E_FAIL;
  std::vector<int> indices;
  // The tests run from cheap to costly. Reconstruct clears the list first and returns false
  // without adding to it, so the planar branch always appends to an empty list.
  if (m_count < 4 || IsFlat() || !Reconstruct(indices)) {
    // In one plane (or nothing reconstructed): the triangulation in the least-squares plane.
    const long result = m_planar.Run();
    if (result != QVR_S_OK) return result;
    int count = 0;
    int* planar = nullptr;
    m_planar.GetResult(count, planar);
    std::vector<std::array<std::size_t, 3>> facets(static_cast<std::size_t>(count / 3));
    // Planar entries are three times the point number, while OrientFacets takes plain numbers: 9
    // becomes 3 here and is multiplied back after orienting.
    for (std::size_t f = 0; f < facets.size(); ++f)
      for (int k = 0; k < 3; ++k) facets[f][k] = static_cast<std::size_t>(planar[3 * f + k] / 3);
    delete[] planar;
    // Replaces the winding about the fitted normal by the orientation rule that reconstructed
    // surfaces also get.
    OrientFacets(m_xyz, facets);
    for (const auto& f : facets)
      for (std::size_t v : f) indices.push_back(3 * static_cast<int>(v));
  }
  if (indices.empty()) return QVR_S_OK;
  m_nbIndices = static_cast<int>(indices.size());
  m_indices = new int[indices.size()];
  std::copy(indices.begin(), indices.end(), m_indices);
  return QVR_S_OK;
}

void QVRCloudPolygonizeTo3DOper::GetResult(int*& indices, int& count) {
  count = std::exchange(m_nbIndices, 0);
  indices = std::exchange(m_indices, nullptr);
}

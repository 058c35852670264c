/*
 * Refines a projected curve where neighbouring samples land on different supports, a support being
 * a surface or a mesh with an id. HandleCrossingBoundary bisects the curve parameter between the
 * two samples, projects each new one, then snaps the last sample on the old support and the first
 * on the new one to a border. Curve points, their parameters, projected points and surface
 * parameters sit in four parallel lists, so an insertion or removal has to reach all four. Sample
 * indices count from 1.
 */
#include "QVRTqmCurveProjectionOper.h"

#include "QVRTqmPointSnap2HoleOper.h"

#include "QVRCurve.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRPWXError.h"
#include "QVRSurface.h"

#include <cmath>

namespace {

constexpr int kMaxInsertions = 20;
constexpr double kTowardsNew = 0.6666667;
constexpr double kTowardsOld = 0.3333333;
constexpr double kSnapRatio = 0.005;

void Require(bool condition, const char* text) {
  if (!condition) QVRFatalErrorSimple(text);
}

/// A parameter within 0.5 % of the domain's width from its nearer limit is moved onto it.
double SnapParam(double value, double low, double high) {
  // A value just outside the limits is pulled in too: with limits 0 and 10, both 9.96 and 10.04
  // become 10, while 9.9 stays. An empty, reversed or non-finite width leaves the value unchanged.
  const double width = high - low;
  if (!(width > 0.0) || !std::isfinite(width)) return value;
  if (std::fabs(value - high) > std::fabs(value - low)) return std::fabs(value - low) / width < kSnapRatio ? low : value;
  return std::fabs(value - high) / width < kSnapRatio ? high : value;
}

}  // namespace

void QVRTqmCurveProjectionOper::HandleCrossingBoundary(int& ioIndex, int previousId, int newId) {
  if (!m_factory) return;
  // m_runs is a flat list of pairs: the number of samples before a run and the id of its support.
  // The first sample has no predecessor to bisect against, so its run starts at 0.
  if (ioIndex == 1) {
    m_runs.push_back(0), m_runs.push_back(newId);
    return;
  }
  Require(ioIndex > 1, "ioSpacePtInd > 1");
  Require(m_curve != nullptr, "_pProjCurve != NULL");
  const double resolution = m_factory->GetResolution(0);
  double a = m_sampleParams[ioIndex - 2], b = m_sampleParams[ioIndex - 1];
  QVRMathPoint last = m_projected[ioIndex - 2];
  int k = ioIndex;
  double ratio = 0.5;
  // Biased bisection: the next sample leans towards the side the last one did not reach.
  for (int iteration = 0; iteration < kMaxInsertions; ++iteration) {
    // With a = 0 and b = 1 the first try is 0.5. If it lies on the old support, the next is about
    // 0.833; if that one lies on the new support, the next is about 0.611.
    const double p = a + ratio * (b - a);
    InsertCurveSampleAt(k, p);
    QVRMathPoint point(0.0, 0.0, 0.0);
    double u = 0.0, v = 0.0;
    int id = -1;
    if (ProjectOnePoint(k, point, u, v, id) != 2) u = v = 0.0;
    m_surfaceParams.insert(m_surfaceParams.begin() + (k - 1), {u, v});
    m_projected.insert(m_projected.begin() + (k - 1), point);
    if (id == previousId) {
      // Stepping k past this sample keeps k - 1 the last one on the old support and k the first on
      // the new one.
      a = p, ++k, ratio = kTowardsNew;
    } else if (id == newId) {
      b = p, ratio = kTowardsOld;
    } else {
      // An id that is neither of the two ends the search. The sample must already be in all four
      // lists here, because RemoveSampleAt erases from each.
      RemoveSampleAt(k);
      break;
    }
    if ((point - last).SquareNorm() < resolution && iteration > 3) break;
    last = point;
  }
  if (previousId > 0) SnapToSurfaceBorder(previousId, k - 1);
  if (newId > 0) SnapToSurfaceBorder(newId, k);
  ioIndex = static_cast<int>(m_projected.size());
  m_runs.push_back(k - 1), m_runs.push_back(newId);
}

void QVRTqmCurveProjectionOper::InsertCurveSampleAt(int index, double parameter) {
  Require(index > 0 && index <= static_cast<int>(m_sampleParams.size()),
          "iInsertInd > 0 && iInsertInd <= _CurveSmpPrmList.Size()");
  QVRMathPoint point;
  m_curve->Eval(QVRCrvParam(parameter), QVRCrvEvalCommand::EvalPoint, &point);
  m_samples.insert(m_samples.begin() + (index - 1), point);
  m_sampleParams.insert(m_sampleParams.begin() + (index - 1), parameter);
}

void QVRTqmCurveProjectionOper::RemoveSampleAt(int index) {
  Require(index > 0 && index <= static_cast<int>(m_sampleParams.size()),
          "iInd > 0 && iInd <= _CurveSmpPrmList.Size()");
  m_samples.erase(m_samples.begin() + (index - 1));
  m_sampleParams.erase(m_sampleParams.begin() + (index - 1));
  m_projected.erase(m_projected.begin() + (index - 1));
  m_surfaceParams.erase(m_surfaceParams.begin() + (index - 1));
}

bool QVRTqmCurveProjectionOper::SnapToSurfaceBorder(int supportId, int index) {
  Require(supportId > 0, "iSurfId > 0");
  for (size_t s = 0; s < m_surfaces.size(); ++s) {
    if (m_surfaceIds[s] != supportId) continue;
    // Meshes are searched only when no surface carries the id, since SurfaceSnapToBorder returns
    // true whenever it returns.
    if (SurfaceSnapToBorder(static_cast<int>(s), index)) return true;
    break;
  }
  for (size_t m = 0; m < m_meshes.size(); ++m)
    if (m_meshIds[m] == supportId) return MeshSnapToBorder(static_cast<int>(m), index);
  return false;
}

bool QVRTqmCurveProjectionOper::SurfaceSnapToBorder(int surfaceIdx, int index) {
  const QVRSurface* surface = m_surfaces[surfaceIdx];
  Require(surface != nullptr, "pSurf != NULL");
  double us, ue, vs, ve;
  surface->GetLimits().GetExtremities(us, ue, vs, ve);
  auto& uv = m_surfaceParams[index - 1];
  uv.first = SnapParam(uv.first, us, ue);
  uv.second = SnapParam(uv.second, vs, ve);
  return true;
}

bool QVRTqmCurveProjectionOper::MeshSnapToBorder(int meshIdx, int index) {
  // The chord runs to the following sample, so the last sample cannot be snapped.
  if (index > static_cast<int>(m_projected.size()) || index >= static_cast<int>(m_samples.size())) return false;
  QVRMathPoint& point = m_projected[index - 1];
  const QVRMathVector chord = m_samples[index] - m_samples[index - 1];
  QVRMathVector normal = m_direction.Cross(chord);
  // The cross product vanishes when the chord has no length or runs along m_direction; the X axis
  // then stands in.
  if (!(normal.Normalize() > 0.0)) normal = QVRMathVector(1.0, 0.0, 0.0);
  QVRTqmPointSnap2HoleOper snap;
  QVRMathPoint snapped;
  double squared = 0.0;
  QVRFyrPolygon* mesh = m_meshes[meshIdx];
  if (!snap.Run(mesh, point, nullptr, normal, snapped, squared)) return false;
  // A far snap, farther than the chord and than 1 % of the mesh's size, would tear the line.
  const QVRMathBox box = mesh->GetBoundingBox();
  const double diagonal = (box.GetHighLimit() - box.GetLowLimit()).SquareNorm();
  // All three tests must hold to refuse the snap. With squared = 4 and a chord of length 1, a box
  // diagonal of 150 refuses it (22500 < 40000) and one of 300 accepts it.
  if (squared > 0.1 && chord.SquareNorm() < squared && diagonal < 10000.0 * squared) return false;
  point = snapped;
  return true;
}

#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmExtrudeBorder.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;

constexpr int kExtrusionPasses = 6;

bool MeanPlaneOf(QVRFyrPolygon* polygon, const QVRRawCollint& loop, double scale, QVRMathPlane& plane) {
  std::vector<double> xyz;
  for (int v : loop.Vector()) {
    const QVRMathPoint p = PositionOf(polygon, v);
    xyz.insert(xyz.end(), {p[0], p[1], p[2]});
  }
  return !xyz.empty() && ComputeMeanPlane_(scale, loop.Size(), xyz.data(), plane, 0) == 0;
}

/// A new constraint with the value and each loop vertex once, or null.
QVRTqmP2QConstraint* LoopConstraint(const QVRRawCollint& loop, double value) {
  auto* constraint = new (std::nothrow) QVRTqmP2QConstraint;
  if (!constraint) return nullptr;
  constraint->SetValue(value);
  for (int v : loop.Vector())
    if (!constraint->Locate(v)) constraint->AddVertex(v);
  return constraint;
}

/// Middle of the loop segment that turns least from the segment before it (the first segment
/// when none turns less than a half turn).
QVRMathPoint StraightestSegmentMiddle(QVRFyrPolygon* polygon, const QVRRawCollint& loop) {
  std::vector<QVRMathPoint> p;
  for (int v : loop.Vector()) p.push_back(PositionOf(polygon, v));
  QVRMathPoint seed = (p[0] + p[1]) * 0.5;
  QVRMathVector previous = p[1] - p[0];
  double best = QVRPI;
  for (std::size_t j = 1; j + 1 < p.size(); ++j) {
    const QVRMathVector direction = p[j + 1] - p[j];
    const double angle = direction.GetAngleTo(previous);
    if (angle < best) {
      best = angle;
      seed = (p[j] + p[j + 1]) * 0.5;
    }
    previous = direction;
  }
  return seed;
}

}  // namespace

int QVRTqmExtrapoleMesh::GetNbActiveBoundaries(QVRFyrPolygon* polygon, int& active) {
  return QVRTqmCountActiveBorderLoops(m_factory, polygon, 4.0, active);
}

// Strips of a fifth of the loop's radius grown beyond it, up to six, each beyond the last; the
// loop becomes the outermost border reached. Two borders grow along their mean plane's normal by
// a share of the extension ratio; a loop too small, or without mean plane, stays.
void QVRTqmExtrapoleMesh::PushLoopOutward(QVRRawCollint& loop, bool twoBorders) {
  const Results& r = *m_results;
  QVRFyrPolygon* polygon = r.finalPolygon;
  QVRMathPlane plane;
  double radius = 0.0;
  BorderRadius_(polygon, loop, radius);
  if (std::fabs(radius) < r.resolution || !MeanPlaneOf(polygon, loop, r.currentScale, plane)) return;
  const double height = twoBorders ? std::fabs(radius * 2.0 * m_options->ratio) / 5.0 : std::fabs(radius) / 5.0;
  // The extruder reads a height of 0 as its own default: no extension, no strip.
  if (!(height > 0.0)) return;
  for (int pass = 0; pass < kExtrusionPasses; ++pass) {
    QVRTqmExtrudeBorder extruder(m_factory, polygon);
    extruder.SetBorder(loop);
    extruder.SetHeight(height);
    if (twoBorders) extruder.SetPlane(&plane, false);
    if (extruder.Run() != 0) return;
    QVRRawCollint next;
    extruder.GetNewBorder(next);
    if (next.Size() < 2) return;
    loop = next;
  }
}

// One constraint per border of a band: the first loop -1, the second +1, each loop first pushed
// outward unless the borders are already extruded. The seed lies on the first loop's straightest
// segment.
int QVRTqmExtrapoleMesh::RunTwoBoundariesConstraints() {
  Results& r = *m_results;
  r.twoBoundaries = 1;
  if (m_options->pzr) {
    r.oneBorderCase = 0;
    r.distanceRoute = 1;
  }
  QVRFyrPolygon* polygon = r.finalPolygon;
  if (!polygon || !m_factory) return 1;
  {
    QVRTqmPolygonSession session(polygon);
    std::vector<QVRRawCollint> loops;
    if (QVRTqmReadBorderLoops(m_factory, polygon, loops) != 0 || loops.size() != 2) return 1;
    if (!r.bordersExtruded)
      for (QVRRawCollint& loop : loops) PushLoopOutward(loop, true);
    if (loops[0].Size() < 2 || loops[1].IsEmpty()) return 1;
    auto first = QVRTqmRefHolder<QVRTqmP2QConstraint>::Adopt(LoopConstraint(loops[0], -1.0));
    auto second = QVRTqmRefHolder<QVRTqmP2QConstraint>::Adopt(first ? LoopConstraint(loops[1], 1.0) : nullptr);
    if (!second) return 1;
    TakeConstraints(first.Detach(), second.Detach());
    r.firstBorderVertices.Append(loops[0]);
    r.flowSeedVertex = loops[0][1];
    r.flowSeedPoint = StraightestSegmentMiddle(polygon, loops[0]);
  }
  if (!m_options->computeSubdivision) return 0;
  return GenerateBaseMesh() == 0 ? 0 : 1;
}

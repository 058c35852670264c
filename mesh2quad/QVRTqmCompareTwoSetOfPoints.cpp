/*
 * Measures how far each point of a first set lies from a second set, taken either as loose points
 * or as the polyline through them. run() fills one distance and one index per point, in parallel,
 * and the getters read them afterwards. Point mode searches a tree of the finite points, while
 * segment mode scans the segments and also keeps the foot of the projection. The mode and the
 * confusion distance have to be set before run().
 */
#include "QVRTqmCompareTwoSetOfPoints.h"

#include "QVRMathConstants.h"
#include "QVRMathVector.h"
#include "QVRParallelFor.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>

// The result arrays get their size here, from the first set; until run() they read distance 0 and
// index 0.
QVRTqmCompareTwoSetOfPoints::QVRTqmCompareTwoSetOfPoints(std::vector<QVRMathPoint>& a, std::vector<QVRMathPoint>& b)
    : m_a(a), m_b(b), m_distances(a.size(), 0.0), m_indices(a.size(), 0) {}

QVRTqmCompareTwoSetOfPoints::QVRTqmCompareTwoSetOfPoints(QVRSoftwareConfiguration* configuration,
                                                         QVRTolerance* tolerance, std::vector<QVRMathPoint>& a,
                                                         std::vector<QVRMathPoint>& b)
    : QVRTqmCompareTwoSetOfPoints(a, b) {
  m_configuration = configuration;
  m_tolerance = tolerance;
  if (tolerance) {
    if (!tolerance->IsValid()) QVRToleranceError(tolerance);
    SetConfusedPts(tolerance->GetLength());
  }
}

QVRTqmCompareTwoSetOfPoints::~QVRTqmCompareTwoSetOfPoints() {
  m_projected.clear();
  m_configuration = nullptr;
  m_tolerance = nullptr;
}

void QVRTqmCompareTwoSetOfPoints::SetConfusedPts(double distance) {
  m_confusion = distance;
  // Kept squared so that segment lengths can be tested without a root: 0.01 is stored as 0.0001.
  m_squaredThreshold = distance * distance;
}

void QVRTqmCompareTwoSetOfPoints::SetPointPointMode(bool pointPoint) { m_pointPoint = pointPoint; }

void QVRTqmCompareTwoSetOfPoints::run() {
  // Sized before the loop, so that each parallel call writes to its own slot and nothing is
  // reallocated meanwhile.
  if (!m_pointPoint) m_projected.resize(m_a.size(), QVRMathPoint(0.0, 0.0, 0.0));
  // The tree has to be complete before the parallel calls search it.
  if (m_pointPoint) BuildTree();
  const int count = static_cast<int>(m_a.size());
  auto body = [this](int i) { m_pointPoint ? MeasurePointPoint(i) : MeasureSegments(i); };
  if (count == 1)
    body(0);
  else
    QVRParallelFor(0, count, body);
}

void QVRTqmCompareTwoSetOfPoints::BuildTree() {
  // A scan keeping the first strictly closer point never picks a non-finite one, and the tree
  // breaks ties by the lowest number: over the finite points in order it gives the scan's answer.
  std::vector<QVRMathPoint> finite;
  m_treeIndices.clear();
  for (size_t j = 0; j < m_b.size(); ++j) {
    if (!m_b[j].IsFinite()) continue;
    finite.push_back(m_b[j]);
    // Leads from tree numbers back to m_b: if m_b[1] is not finite, tree point 1 is m_b[2].
    m_treeIndices.push_back(static_cast<int>(j));
  }
  m_tree.Build(std::move(finite));
}

void QVRTqmCompareTwoSetOfPoints::MeasurePointPoint(int i) {
  double best = QVRMathInfinite;
  int index = -1;
  double found = QVRMathInfinite;
  const int k = m_a[i].IsFinite() ? m_tree.Nearest(m_a[i], found) : -1;
  if (k >= 0 && found < best) best = found, index = m_treeIndices[k];
  // The search works with squared distances. A point without a neighbour keeps an infinite
  // distance and index -1.
  m_distances[i] = std::sqrt(best);
  m_indices[i] = index;
}

void QVRTqmCompareTwoSetOfPoints::MeasureSegments(int i) {
  double best = QVRMathInfinite;
  int index = -1;
  QVRMathPoint foot(0.0, 0.0, 0.0);
  const QVRMathPoint& point = m_a[i];
  const QVRMathPoint scaledPoint = point * (1.0 / m_scale);
  for (size_t k = 0; k + 1 < m_b.size(); ++k) {
    const QVRMathPoint& p = m_b[k];
    const QVRMathPoint& q = m_b[k + 1];
    // Segments shorter than the confusion distance are passed over. If none is left, or m_b has
    // fewer than two points, the index stays -1, the distance infinite and the foot at the origin.
    if (p.SquareDistanceTo(q) < m_squaredThreshold) continue;
    const QVRMathPoint sp = p * (1.0 / m_scale);
    const QVRMathVector d = q * (1.0 / m_scale) - sp;
    const double length = d.SquareNorm();
    // Position of the projection along the segment. From (0,0,0) to (10,0,0), the point (3,4,0)
    // gives t = 0.3, foot (3,0,0) and distance 5; a point at x = -2 gives -0.2, which is clamped
    // to the start.
    double t = length > 0.0 ? ((scaledPoint - sp) * d) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QVRMathPoint f = (sp + d * t) * m_scale;
    const double distance = point.SquareDistanceTo(f);
    if (distance < best) {
      best = distance;
      foot = f;
      // Names the end of the segment nearer to the foot, the lower number on a tie.
      index = f.SquareDistanceTo(p) <= f.SquareDistanceTo(q) ? static_cast<int>(k) : static_cast<int>(k + 1);
    }
  }
  m_distances[i] = std::sqrt(best);
  m_projected[i] = foot;
  m_indices[i] = index;
}

double QVRTqmCompareTwoSetOfPoints::getDistance(int i) {
  return i >= 0 && static_cast<size_t>(i) < m_distances.size() ? m_distances[i] : -1.0;
}

void QVRTqmCompareTwoSetOfPoints::getDistance(int i, double& distance, int& index) {
  const bool inside = i >= 0 && static_cast<size_t>(i) < m_distances.size();
  distance = inside ? m_distances[i] : -1.0;
  index = inside ? m_indices[i] : -1;
}

void QVRTqmCompareTwoSetOfPoints::getDistance(int i, double& distance, QVRMathPoint& projected, int& index) {
  getDistance(i, distance, index);
  // Point mode does not fill m_projected, so the caller's point stays as it was unless an earlier
  // segment run filled the array.
  if (i >= 0 && static_cast<size_t>(i) < m_projected.size()) projected = m_projected[i];
}

std::pair<double, int> QVRTqmCompareTwoSetOfPoints::getMaxDistance() {
  // Also the answer for an empty set. The lowest index wins among equal distances, and one
  // unmatched point makes the maximum infinite.
  std::pair<double, int> largest(0.0, 0);
  for (size_t i = 0; i < m_distances.size(); ++i)
    if (m_distances[i] > largest.first) largest = {m_distances[i], static_cast<int>(i)};
  return largest;
}

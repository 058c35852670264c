/*
 * Turns a polygon's border scans into point pairs and measures how far a point lies from them. The
 * segments hold coordinates of their own, so they outlast the scan set.
 */
#include "QVRTestBorders.h"

#include <algorithm>
#include <limits>

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"

namespace QVRTestBorders {

std::vector<Segment> BorderSegments(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  std::vector<Segment> segments;
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  for (int s = 1; borders && s <= borders->GetNbScans(); ++s) {
    const QVRFyrScan* scan = borders->GetScan(s);
    // A scan of n points gives n - 1 segments, so a loop is closed only if its scan repeats the
    // first point.
    for (int k = 2; scan && k <= scan->GetNbPoints(); ++k) {
      QVRMathPoint a, b;
      polygon->GetVertexCoordinates(polygon->GetVertexOfPoint(scan->GetPointNumber(k - 1)), a);
      polygon->GetVertexCoordinates(polygon->GetVertexOfPoint(scan->GetPointNumber(k)), b);
      segments.push_back({a, b});
    }
  }
  if (borders) factory.Remove(borders);
  return segments;
}

double DistanceToSegments(const QVRMathPoint& p, const std::vector<Segment>& segments) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& [a, b] : segments) {
    const QVRMathVector ab = b - a;
    const double len2 = ab * ab;
    // Clamping keeps the foot point within the segment; one of zero length counts as its point a.
    const double t = len2 > 0.0 ? std::clamp(((p - a) * ab) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, p.DistanceTo(a + ab * t));
  }
  return best;
}

}  // namespace QVRTestBorders

/*
 * Stores a scan as own points or as polygon point numbers, never both, because each adding method
 * refuses once the other list is in use. The remaining methods pick the list by testing whether
 * m_numbers is empty. Coordinates of numbered entries are fetched from the polygon's store through
 * a weak link at each call, so they follow the polygon and become unreadable once the store is
 * gone.
 */
#include "QVRFyrScan.h"

#include "QVRFyrSetOfScans.h"
#include "QVRPWXOutput.h"
#include "QVRPolyMeshStore.h"

#include <algorithm>

QVRFyrScan::~QVRFyrScan() {
  // A set that is being destroyed clears m_set first, so this call is made just when the scan goes
  // before its set.
  if (m_set) m_set->ForgetScan(this);
}

int QVRFyrScan::AddPoint(const QVRMathPoint& p) {
  if (!m_numbers.empty()) {
    QVRPWXOutput::GetOut() << "QVRFyrScan::AddPoint: the scan holds polygon point numbers\n";
    return 0;
  }
  m_points.push_back(p);
  return static_cast<int>(m_points.size());
}

int QVRFyrScan::AddPointNumber(int point) {
  if (point < 1 || !m_points.empty()) {
    QVRPWXOutput::GetOut() << "QVRFyrScan::AddPointNumber: refused point number " << point
                           << (m_points.empty() ? "\n" : " (the scan holds points of its own)\n");
    return 0;
  }
  m_numbers.push_back(point);
  return static_cast<int>(m_numbers.size());
}

int QVRFyrScan::AddFirstPointNumber(int point) {
  if (point < 1 || !m_points.empty()) {
    QVRPWXOutput::GetOut() << "QVRFyrScan::AddFirstPointNumber: refused point number " << point
                           << (m_points.empty() ? "\n" : " (the scan holds points of its own)\n");
    return 0;
  }
  m_numbers.insert(m_numbers.begin(), point);
  return 1;
}

// At most one of the two lists is filled, so its size is the number of entries.
int QVRFyrScan::GetNbPoints(bool) const { return static_cast<int>(m_numbers.empty() ? m_points.size() : m_numbers.size()); }

int QVRFyrScan::GetPointNumber(int k) const {
  if (k < 1 || k > GetNbPoints()) return 0;
  return m_numbers.empty() ? k : m_numbers[k - 1];
}

bool QVRFyrScan::ContainsPoint(int point) const {
  if (m_numbers.empty()) return point >= 1 && point <= static_cast<int>(m_points.size());
  return std::find(m_numbers.begin(), m_numbers.end(), point) != m_numbers.end();
}

bool QVRFyrScan::GetPointCoordinates(int k, QVRMathPoint& p) const {
  if (k < 1 || k > GetNbPoints()) return false;
  if (m_numbers.empty()) {
    p = m_points[k - 1];
    return true;
  }
  // The lock keeps the store alive for the read; it yields null once the store has been destroyed.
  std::shared_ptr<const QVRPolyMeshStore> store = m_source.lock();
  if (!store || !store->IsPoint(m_numbers[k - 1])) return false;
  p = store->Position(m_numbers[k - 1]);
  return true;
}

bool QVRFyrScan::GetPointNumbers(int& count, int*& numbers) const {
  count = 0;
  numbers = nullptr;
  int n = GetNbPoints();
  if (n == 0) return false;
  numbers = new int[n];
  for (int k = 1; k <= n; ++k) numbers[k - 1] = GetPointNumber(k);
  count = n;
  return true;
}

bool QVRFyrScan::GetPointCoordinates(int& count, double*& xyz) const {
  count = 0;
  xyz = nullptr;
  int n = GetNbPoints();
  if (n == 0) return false;
  // Values are gathered here first, so that an unreadable entry returns false with xyz still null
  // and nothing to free.
  std::vector<double> values(3 * static_cast<size_t>(n));
  QVRMathPoint p;
  for (int k = 1; k <= n; ++k) {
    if (!GetPointCoordinates(k, p)) return false;
    p.GetCoord(&values[3 * (k - 1)]);
  }
  xyz = new double[values.size()];
  std::copy(values.begin(), values.end(), xyz);
  count = n;
  return true;
}

QVRMathBox QVRFyrScan::GetBoundingBox() const {
  QVRMathBox box;
  QVRMathPoint p;
  // Entries that are unreadable or not finite are skipped, so the box may cover just part of the
  // scan.
  for (int k = 1; k <= GetNbPoints(); ++k)
    if (GetPointCoordinates(k, p) && p.IsFinite()) box.AddInside(p);
  return box;
}

bool QVRFyrScan::ProjectPoint(const QVRMathPoint& p, QVRMathPoint& foot, int, int, int) const {
  const int n = GetNbPoints();
  if (n == 0 || !p.IsFinite()) return false;
  std::vector<QVRMathPoint> points(n);
  // One unreadable point fails the whole projection, as the polyline through the rest would be a
  // different one.
  for (int k = 1; k <= n; ++k)
    if (!GetPointCoordinates(k, points[k - 1])) return false;
  // With two points the closing segment would retrace the first one, so it is left out.
  if (m_closed && n > 2) points.push_back(points.front());
  QVRMathPoint best = points.front();
  double bestDistance = p.SquareDistanceTo(best);
  for (size_t k = 1; k < points.size(); ++k) {
    const QVRMathPoint& a = points[k - 1];
    const QVRMathVector ab = points[k] - a;
    const double length = ab.SquareNorm();
    // A zero-length segment takes t = 0 instead of dividing by zero; this occurs when a closed
    // scan already repeats its first point.
    double t = length > 0.0 ? (p - a).Dot(ab) / length : 0.0;
    // Clamping keeps the foot on the segment. From (0,0,0) to (4,0,0) with p = (5,1,0), t is 20 /
    // 16 = 1.25 and becomes 1, so the foot is (4,0,0) at squared distance 2.
    t = std::clamp(t, 0.0, 1.0);
    const QVRMathPoint q = a + ab * t;
    const double d = p.SquareDistanceTo(q);
    if (d < bestDistance) {
      bestDistance = d;
      best = q;
    }
  }
  foot = best;
  return true;
}

// Per-triangle gradient and iso directions of the field.

#include "QVRTqmHarmonicField.h"

#include "QVRTqmCotangentField.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"

#include <cmath>

namespace {

constexpr double kTiny = 1e-9;

}  // namespace

// Triangle sets of one computation of the field vectors and the state of its sweeps.
struct QVRTqmHarmonicField::FieldVectorSweep {
  std::unordered_set<int> fill;
  std::unordered_set<int> split;
  std::unordered_set<int> openLoops;
  std::vector<unsigned char> done;
  std::vector<unsigned char> deferred;
};

void QVRTqmHarmonicField::ComputeFieldVectors() {
  const int count = m_field->GetTriangleCount();
  m_centroids.assign(count, QVRMathPoint());
  m_gradients.assign(count, QVRMathVector());
  m_isoVectors.assign(count, QVRMathVector());
  FieldVectorSweep sweep{QVRTqmCotangentField::VertexSet(m_fillTriangles), QVRTqmCotangentField::VertexSet(m_densificationTriangles), QVRTqmCotangentField::VertexSet(m_openLoops),
                         std::vector<unsigned char>(count, 0), std::vector<unsigned char>(count, 0)};
  // A triangle that finds no direction around it waits for the next sweep, once.
  bool deferred = true;
  while (deferred) {
    deferred = false;
    for (int t = 1; t <= count; ++t)
      if (!sweep.done[t - 1] && SweepTriangle(t, sweep)) deferred = true;
  }
}

bool QVRTqmHarmonicField::SweepTriangle(int t, FieldVectorSweep& sweep) {
  const int count = static_cast<int>(m_gradients.size());
  int corners[3];
  bool flag = true;
  if (!m_polygon->GetTriangle(t, corners, flag)) return false;
  QVRMathPoint p[3];
  for (int k = 0; k < 3; ++k) m_polygon->GetVertexCoordinates(corners[k], p[k]);
  const QVRMathVector cross = (p[1] - p[0]).Cross(p[2] - p[0]);
  QVRMathVector n = cross;
  n.Normalize();
  // The centroid is well defined even where the triangle has no area.
  m_centroids[t - 1] = (p[0] + p[1] + p[2]) / 3.0;
  const double det = n.Dot(cross);
  if (std::fabs(det) < kTiny) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << "Print QHN : determ nul " << det << "\n";
    return false;
  }
  const double f0 = m_field->GetValue(corners[0]);
  const double f1 = m_field->GetValue(corners[1]);
  const double f2 = m_field->GetValue(corners[2]);
  // Gradient of the linear interpolation of the three values in the triangle's plane.
  const QVRMathVector g = (n.Cross(p[1] - p[2]) * (f1 - f0) + n.Cross(p[1] - p[0]) * (f2 - f1)) / det;
  m_gradients[t - 1] = g;
  // A flat triangle borrows the direction of its first neighbour that has one.
  int neighbourCorners[3] = {0, 0, 0}, neighbours[3] = {0, 0, 0};
  bool hasReference = false;
  QVRMathVector reference;
  if (g.Norm() < kTiny) {
    m_polygon->GetTriangleNeighbours(t, neighbourCorners, neighbours);
    for (int k = 0; k < 3 && !hasReference; ++k) {
      const int m = neighbours[k];
      if (m > 0 && m <= count && m_gradients[m - 1].Norm() > kTiny) {
        reference = m_gradients[m - 1];
        hasReference = true;
      }
    }
    if (!hasReference && !sweep.deferred[t - 1]) {
      sweep.deferred[t - 1] = 1;
      return true;
    }
  }
  sweep.done[t - 1] = 1;
  QVRMathVector gradient = g;
  gradient.Normalize();
  if (gradient.Norm() < kTiny) {
    gradient = reference;
    gradient.Normalize();
  }
  if (hasReference && gradient.Dot(reference) < 0.0) gradient = -gradient;
  m_gradients[t - 1] = gradient;
  // The fills and the split halves run against the polygon where its flag says so.
  const bool reversed = !flag && (sweep.fill.count(t) || sweep.split.count(t));
  QVRMathVector iso = n.Cross(gradient);
  if (hasReference && iso.Norm() < kTiny) iso = IsoAlongOpenLoop(neighbourCorners, neighbours, sweep.openLoops, iso);
  iso = reversed ? -iso : iso;
  iso.Normalize();
  m_isoVectors[t - 1] = iso;
  return false;
}

QVRMathVector QVRTqmHarmonicField::IsoAlongOpenLoop(const int corners[3], const int neighbours[3],
                                                    const std::unordered_set<int>& openLoops,
                                                    const QVRMathVector& iso) const {
  // Along a border the iso direction follows the border side.
  int onLoop[3], found = 0;
  for (int k = 0; k < 3; ++k)
    if (openLoops.count(corners[k])) onLoop[found++] = corners[k];
  if (found != 2) return iso;
  QVRMathPoint first, second;
  m_polygon->GetVertexCoordinates(onLoop[0], first);
  m_polygon->GetVertexCoordinates(onLoop[1], second);
  QVRMathVector along = second - first;
  const int count = static_cast<int>(m_isoVectors.size());
  for (int k = 0; k < 3; ++k) {
    const int m = neighbours[k];
    if (m > 0 && m <= count && m_isoVectors[m - 1].Norm() > kTiny) {
      if (along.Dot(m_isoVectors[m - 1]) < 0.0) along = -along;
      break;
    }
  }
  return along;
}

void QVRTqmHarmonicField::CheckFieldOrientation(QVRMathVector* gradients, QVRMathVector* isoVectors) {
  QVRMathVector* const arrays[2] = {gradients, isoVectors};
  if (!m_polygon || (!gradients && !isoVectors) || !m_factory) return;
  // Vertex number -> on an open loop; with no such vertex no triangle is looked at.
  std::vector<unsigned char> onOpenLoop;
  for (int v : m_openLoops.Vector()) {
    if (v <= 0 || v > m_polygon->GetMaxVertexNumber()) continue;
    if (onOpenLoop.empty()) onOpenLoop.assign(m_polygon->GetMaxVertexNumber() + 1, 0);
    onOpenLoop[v] = 1;
  }
  if (onOpenLoop.empty()) return;
  // The two arrays are checked in one pass: each reads only itself.
  const int count = static_cast<int>(m_gradients.size());
  for (int t = 1; t <= count; ++t) {
    int corners[3], neighbours[3] = {0, 0, 0};
    if (!m_polygon->GetTriangle(t, corners)) continue;
    bool onLoop = false;
    for (int k = 0; k < 3 && !onLoop; ++k) onLoop = onOpenLoop[corners[k]] != 0;
    if (!onLoop) continue;
    m_polygon->GetTriangleNeighbours(t, corners, neighbours);
    for (QVRMathVector* vectors : arrays) {
      if (!vectors) continue;
      const QVRMathVector x = vectors[t - 1];
      int against = 0;
      for (int k = 0; k < 3; ++k) {
        const int m = neighbours[k];
        if (m > 0 && m <= count && x.Dot(vectors[m - 1]) < 0.0) ++against;
      }
      if (against == 3) {
        if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << "Orientation du champ modifiee " << "\n";
        vectors[t - 1] = -x;
      }
    }
  }
}

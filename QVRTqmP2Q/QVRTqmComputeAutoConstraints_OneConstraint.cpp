// Choice of the vertex to hold when the polygon has no constraint.

#include "QVRTqmComputeAutoConstraints.h"

#include "QVRTqmCotangentField.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"

#include <cmath>
#include <unordered_set>

namespace {

// One of the three probe pairs of the axis test: the vertices nearest to the box's ends on an axis.
struct ProbePair {
  int a = 0;
  int b = 0;
  bool found = false;
  // Both projections fall within m_resolution of their probes, so the polygon meets the axis there
  // to within that tolerance.
  bool near = false;
  double length = 0.0;
  int provisional = -1;
};

}  // namespace

// Tries three rules in turn: an outstanding valence, a pair of vertices near a coordinate axis,
// then the bending measure. An unsolved axis test leaves its provisional vertex in place, and
// ChooseByBending replaces it when it finds an extremum. The early return on an empty field also
// keeps ChooseByValence from dividing by zero.
int QVRTqmComputeAutoConstraints::ComputeOneConstraint(int& vertex) {
  vertex = -1;
  if (!m_polygon || !m_factory) return 1;
  if (m_field->GetVertexCount() == 0) return 0;
  if (ChooseByValence(vertex) == 0) return 0;
  bool solved = false;
  const int result = ChooseByAxes(vertex, solved);
  if (solved) return result;
  return ChooseByBending(vertex);
}

int QVRTqmComputeAutoConstraints::ChooseByValence(int& vertex) {
  // A vertex of more than three times the mean number of triangles is held as it is.
  const int count = m_field->GetVertexCount();
  const int* numbers = m_field->GetVertexNumbers();
  QVRRawCollint triangles;
  int total = 0, largest = -1, chosen = 0;
  for (int i = 0; i < count; ++i) {
    const int n = m_polygon->GetTrianglesAroundVertex(numbers[i], triangles);
    total += n;
    if (n > largest) {
      largest = n;
      chosen = numbers[i];
    }
  }
  // Integer division rounds the mean down: 10 vertices with 48 triangle uses in all give 4, so a
  // vertex needs at least 13 triangles. The first of equal counts wins.
  if (largest > 3 * (total / count) && chosen > 0) {
    vertex = chosen;
    return 0;
  }
  return 1;
}

int QVRTqmComputeAutoConstraints::ChooseByAxes(int& vertex, bool& solved) {
  solved = false;
  const int count = m_field->GetVertexCount();
  const int* numbers = m_field->GetVertexNumbers();
  double low[3] = {1e20, 1e20, 1e20}, high[3] = {-1e20, -1e20, -1e20};
  for (int i = 0; i < count; ++i) {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(numbers[i], p);
    for (int k = 0; k < 3; ++k) {
      low[k] = std::fmin(low[k], p[k]);
      high[k] = std::fmax(high[k], p[k]);
    }
  }
  ProbePair current;
  double best = -1.0;
  bool nearFlag = false;
  for (int axis = 0; axis < 3; ++axis) {
    // Probes on the coordinate axis itself, at the box's two ends.
    QVRMathPoint probeLow, probeHigh;
    probeLow[axis] = low[axis];
    probeHigh[axis] = high[axis];
    ProbePair pair;
    double dA = 0.0, dB = 0.0;
    pair.a = projectPtOnFyrPolyg(probeLow, dA);
    pair.b = projectPtOnFyrPolyg(probeHigh, dB);
    pair.found = pair.a > 0 && pair.b > 0;
    if (!pair.found) continue;
    pair.near = dA < m_resolution && dB < m_resolution;
    QVRMathPoint pa, pb;
    m_polygon->GetVertexCoordinates(pair.a, pa);
    m_polygon->GetVertexCoordinates(pair.b, pb);
    pair.length = pa.DistanceTo(pb);
    pair.provisional = dB > dA ? pair.a : pair.b;
    const bool longer = pair.length > best;
    if (axis == 2) {
      // The last axis settles the choice: a first near pair is solved even if it is shorter than
      // the held one, a longer pair is solved when a near one came before, and otherwise a longer
      // pair just supplies the provisional vertex.
      if (!nearFlag && pair.near) {
        solved = true;
        return SolvePair(pair.a, pair.b, vertex);
      }
      if (!nearFlag && longer) {
        vertex = pair.provisional;
        return 0;
      }
      if (nearFlag && longer) {
        solved = true;
        return SolvePair(pair.a, pair.b, vertex);
      }
      continue;
    }
    // The first axis is taken unconditionally. On the second a near pair beats a longer one that
    // is not near: with x not near at length 10 and y near at length 4, y wins. Once a near pair
    // is held, length alone decides.
    const bool take = axis == 0 || (nearFlag ? longer : (pair.near || longer));
    if (!take) continue;
    current = pair;
    best = pair.length;
    vertex = pair.provisional;
    if (pair.near) nearFlag = true;
  }
  if (nearFlag && current.found) {
    solved = true;
    return SolvePair(current.a, current.b, vertex);
  }
  return 0;
}

// The two lists run in parallel, holding a at -1 and b at 1, and the field gets the same values
// before the solve. Fixed vertices from earlier are discarded.
int QVRTqmComputeAutoConstraints::SolvePair(int a, int b, int& vertex) {
  vertex = a;
  m_fixedVertices.RemoveAll();
  m_fixedVertices.Append(a);
  m_fixedVertices.Append(b);
  m_fixedValues.RemoveAll();
  m_fixedValues.Append(-1.0);
  m_fixedValues.Append(1.0);
  m_field->SetValue(a, -1.0);
  m_field->SetValue(b, 1.0);
  return RunSkyLine();
}

int QVRTqmComputeAutoConstraints::ChooseByBending(int& vertex) {
  const int count = m_field->GetVertexCount();
  const int* numbers = m_field->GetVertexNumbers();
  std::vector<double> measure(count, 0.0);
  for (int i = 0; i < count; ++i) {
    QVRMathVector bending;
    if (!m_field->GetOneRingVector(numbers[i], bending)) return 1;
    // Norms below 1e-9 become an exact 0, so that rounding noise on flat areas does not pass for
    // extrema: ComputeExtrema compares values without a tolerance.
    measure[i] = bending.Norm() < 1e-9 ? 0.0 : bending.Norm();
  }
  const std::unordered_set<int> border = QVRTqmCotangentField::VertexSet(m_boundaryVertices);
  QVRRawCollint maxima, minima, saddles;
  m_field->ComputeExtrema(measure.data(), border, maxima, minima, saddles);
  const std::unordered_set<int> fixed = QVRTqmCotangentField::VertexSet(m_fixedVertices);
  m_field->RemoveExtremaWithBoundaryRing(maxima, border, fixed);
  m_field->RemoveExtremaWithBoundaryRing(minima, border, fixed);
  auto measureOf = [&](int v) { return measure[m_field->FieldIndex(v)]; };
  // Minima take precedence, and the largest maximum serves when no minimum is left. With both
  // lists empty the vertex from the axis test stands.
  if (!minima.IsEmpty()) {
    vertex = minima[1];
    for (int v : minima.Vector())
      if (measureOf(v) < measureOf(vertex)) vertex = v;
  } else if (!maxima.IsEmpty()) {
    vertex = maxima[1];
    for (int v : maxima.Vector())
      if (measureOf(v) > measureOf(vertex)) vertex = v;
  }
  if (vertex > 0 && m_field->FieldIndex(vertex) >= 0) m_field->SetValue(vertex, measureOf(vertex));
  return 0;
}

// The distance runs from the point to its foot on the polygon, not to the returned vertex, so it
// can be near 0 while that vertex lies well away. A foot on an edge or in a triangle is replaced
// by the closest corner.
int QVRTqmComputeAutoConstraints::projectPtOnFyrPolyg(const QVRMathPoint& point, double& distance) {
  if (!m_polygon) return 1;
  QVRMathPoint foot;
  int kind = -1, number = -1, second = -1;
  if (m_polygon->LocatePoint(foot, point, kind, number, second, 0.0) < 0) return -1;
  distance = foot.DistanceTo(point);
  auto squareTo = [&](int v) {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(v, p);
    return p.SquareDistanceTo(point);
  };
  if (kind == 0) return number;
  if (kind == 1) return squareTo(number) < squareTo(second) ? number : second;
  if (kind == 2) {
    int corners[3];
    if (!m_polygon->GetTriangle(number, corners)) return -1;
    int nearest = corners[0];
    for (int k = 1; k < 3; ++k)
      if (squareTo(corners[k]) < squareTo(nearest)) nearest = corners[k];
    return nearest;
  }
  return -1;
}

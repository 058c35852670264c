/*
 * Keeps one scalar value per polygon vertex and derives cotangent weights for edges and a bending
 * vector for vertices. Number must run first: it sizes the values and builds the table that turns
 * polygon vertex numbers into positions, on which value access rests. A bending vector starts from
 * the vertex's ring, takes a weight for each edge from the triangles beside it, and that weight
 * comes from the angles opposite the edge.
 */
#include "QVRTqmCotangentField.h"

#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"

#include <algorithm>
#include <cmath>

QVRTqmCotangentField::QVRTqmCotangentField(QVRFyrPolygon* polygon, bool printAlways)
    : m_polygon(polygon), m_printAlways(printAlways) {}

// Entries of -1 are the separators that ListBorders puts between loops, so they are left out of
// the set.
std::unordered_set<int> QVRTqmCotangentField::VertexSet(const QVRRawCollint& list) {
  std::unordered_set<int> set;
  for (int v : list.Vector())
    if (v != -1) set.insert(v);
  return set;
}

QVRPWXOutput* QVRTqmCotangentField::PrintOut() const { return QVRTqmP2QTqmPrintOut(m_printAlways); }

int QVRTqmCotangentField::Number() {
  if (!m_polygon) return 1;
  const int count = m_polygon->GetNbVertices();
  m_vertexNumbers.assign(count, 0);
  if (count > 0) m_polygon->GetVertices(m_vertexNumbers.data());
  const int largest = m_vertexNumbers.empty() ? 0 : *std::max_element(m_vertexNumbers.begin(), m_vertexNumbers.end());
  // Vertex numbers may have gaps: 2, 5 and 9 give a table of 10 entries where 5 maps to position 1
  // and unused numbers such as 3 stay at -1.
  m_inverse.assign(largest + 1, -1);
  for (int i = 0; i < count; ++i) m_inverse[m_vertexNumbers[i]] = i;
  m_triangleCount = m_polygon->GetNbTriangles(true);
  m_values.assign(count, 0.0);
  return 0;
}

void QVRTqmCotangentField::SetValue(int vertexNum, double value) {
  const int idx = FieldIndex(vertexNum);
  if (idx >= 0) m_values[idx] = value;
}

void QVRTqmCotangentField::SetAllValues(double value) { std::fill(m_values.begin(), m_values.end(), value); }

// The ring's first entry is the vertex itself, so callers start at entry 2. The array of ring
// starts belongs to the caller and is released here unused.
bool QVRTqmCotangentField::ReadRing(int vertexNum, QVRRawCollint& ring) const {
  int* ringStarts = nullptr;
  const int size = m_polygon ? m_polygon->GetNeighbourVertices(vertexNum, 1, ring, ringStarts) : 0;
  delete[] ringStarts;
  return size > 0;
}

bool QVRTqmCotangentField::GetOppositeAngle(int i, int j, const int triangle[3], double& angle) const {
  if (!m_polygon) return false;
  int third = 0;
  int found = 0;
  for (int k = 0; k < 3; ++k) {
    if (triangle[k] == i || triangle[k] == j)
      ++found;
    else
      third = triangle[k];
  }
  // Rejects a triangle that lacks i or j or repeats a corner: for i = 4 and j = 9, corners 4, 7, 9
  // give 7 as third, while 4, 4, 9 count three matches.
  if (found != 2 || third == 0 || i == j) return false;
  QVRMathPoint pi, pj, pc;
  if (!m_polygon->GetVertexCoordinates(i, pi) || !m_polygon->GetVertexCoordinates(j, pj) ||
      !m_polygon->GetVertexCoordinates(third, pc))
    return false;
  angle = (pi - pc).GetAngleTo(pj - pc);
  return true;
}

double QVRTqmCotangentField::GetWeightOnEdge(int i, int j, bool halve) const {
  if (!m_polygon) return 0.0;
  int t[2] = {0, 0};
  m_polygon->GetTrianglesAroundEdge(i, j, t[0], t[1]);
  if (t[0] == 0 && t[1] == 0) return 0.0;
  int corners[2][3];
  for (int side = 0; side < 2; ++side)
    if (t[side] != 0 && !m_polygon->GetTriangle(t[side], corners[side])) return 0.0;
  const int* sides[2] = {t[0] != 0 ? corners[0] : nullptr, t[1] != 0 ? corners[1] : nullptr};
  return WeightFromTriangles(i, j, sides, halve);
}

// Sums the cotangents of the angles facing the edge; a border edge has one. Two angles of 60
// degrees give 0.577 + 0.577 = 1.155, and an obtuse angle contributes a negative term.
double QVRTqmCotangentField::WeightFromTriangles(int i, int j, const int* const corners[2], bool halve) const {
  double weight = 0.0;
  for (int side = 0; side < 2; ++side) {
    if (!corners[side]) continue;
    double angle = 0.0;
    if (!GetOppositeAngle(i, j, corners[side], angle)) return 0.0;
    // An opposite angle of 0 or pi (a flat triangle) would give an infinite cotangent.
    const double tangent = std::tan(angle);
    if (std::fabs(tangent) <= 1e-6) continue;
    weight += 1.0 / (halve ? std::tan(angle / 2.0) : tangent);
  }
  return weight;
}

bool QVRTqmCotangentField::GetOneRingVector(int vertexNum, QVRMathVector& vector) const {
  QVRRawCollint ring;
  if (!ReadRing(vertexNum, ring)) return false;
  QVRMathPoint pv;
  m_polygon->GetVertexCoordinates(vertexNum, pv);
  vector = QVRMathVector();
  for (int j = 2; j <= ring.Size(); ++j) {
    QVRMathPoint pu;
    if (!m_polygon->GetVertexCoordinates(ring[j], pu)) continue;
    // The absolute value makes each neighbour pull towards itself even where obtuse angles turn
    // the weight negative; evenly placed neighbours cancel out.
    vector += (pu - pv) * std::fabs(0.5 * GetWeightOnEdge(vertexNum, ring[j], false));
  }
  return true;
}

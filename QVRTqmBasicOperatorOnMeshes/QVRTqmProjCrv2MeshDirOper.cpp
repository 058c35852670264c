/*
 * Projects points onto a mesh along one fixed direction. The constructor flattens the mesh
 * vertices onto a plane perpendicular to the direction and sorts the triangles into a square grid
 * of cells over that plane. Project flattens its point in the same frame, looks into a single cell
 * and keeps the best of the triangles that contain the flattened point. The grid holds triangle
 * numbers while Project reads the coordinates afresh, so the mesh must not change between the two.
 */
#include "QVRTqmProjCrv2MeshDirOper.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRMathDirection.h"
#include "QVRMathPlane.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Share of the extent added on each side of the grid: an extent of 100 grows by 0.5 at both ends,
// which keeps the outermost vertices off the grid's edge.
constexpr float kWidening = 0.005f;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Normalizes in double and narrows last, so that the rounding to float happens once.
void ToFloat(const QVRMathVector& v, float out[3]) {
  QVRMathVector unit = v;
  unit.Normalize();
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(unit[c]);
}

}  // namespace

const QVRMetaClass* QVRTqmProjCrv2MeshDirOper::MetaObject() {
  static const QVRMetaClass meta(ClassName(), &QVRMetaClass::OfBaseUnknown(), "QVRNull", "QVRWendrel");
  return &meta;
}

QVRTqmProjCrv2MeshDirOper::QVRTqmProjCrv2MeshDirOper(QVRFyrPolygon* polygon, const QVRMathDirection& direction,
                                                     double tolerance)
    : m_polygon(polygon), m_direction{direction[0], direction[1], direction[2]}, m_tolerance(tolerance) {
  BuildGrid(polygon);
}

QVRTqmProjCrv2MeshDirOper::~QVRTqmProjCrv2MeshDirOper() = default;

// The component along the direction is dropped, so points on one line along the direction share
// the same x and y. Grid and queries must both go through here to be comparable.
void QVRTqmProjCrv2MeshDirOper::Flatten(const float q[3], float& x, float& y) const {
  const float d[3] = {q[0] - m_origin[0], q[1] - m_origin[1], q[2] - m_origin[2]};
  x = Dot(d, m_u);
  y = Dot(d, m_v);
}

// Cells are numbered from 1 to m_n. With low 0, width 2 and m_n 5, value 3 gives 1.5 and cell 2,
// value 11 gives 5.5 and cell 5, and value -1 gives cell 1.
int QVRTqmProjCrv2MeshDirOper::CellIndex(float value, float low, float width) const {
  // Compared before the cast: a value outside the grid or not a number falls in an end cell.
  const double c = (static_cast<double>(value) - low) / width;
  if (!(c >= 1.0)) return 1;
  return c < m_n ? static_cast<int>(c) + 1 : m_n;
}

// m_built stays 0 until the last line, so after an early return or a failed allocation Project
// reports no hit and does not touch the arrays.
void QVRTqmProjCrv2MeshDirOper::BuildGrid(QVRFyrPolygon* polygon) {
  m_built = 0;
  if (!polygon) return;
  QVRMathVector direction(m_direction[0], m_direction[1], m_direction[2]);
  // Refuses an infinite, undefined or zero direction, which has no perpendicular plane.
  if (!std::isfinite(direction.SquareNorm()) || !(direction.Normalize() > 0.0)) return;
  const QVRMathBox box = polygon->GetBoundingBox();
  if (box.IsEmpty()) return;
  for (int c = 0; c < 3; ++c) m_unitDirection[c] = direction[c];
  // Only differences of flattened coordinates matter: any fixed reference point gives the grid.
  const QVRMathVector half = (box.GetHighLimit() - box.GetLowLimit()) * 0.5;
  const QVRMathPlane plane(QVRMathPoint(half[0], half[1], half[2]), direction);
  for (int c = 0; c < 3; ++c) m_origin[c] = static_cast<float>(half[c]);
  ToFloat(plane.GetFirstDirection(), m_u);
  ToFloat(plane.GetSecondDirection(), m_v);
  ToFloat(direction, m_unit);
  if (QVRGeoFactory* factory = polygon->GetFactory()) {
    const double res = factory->GetResolution(0);
    m_areaThreshold = res * res * res;
  }
  try {
    const int points = polygon->GetNbPoints(true);
    // Vertex numbers start at 1, so slot 0 is unused.
    std::vector<float> xs(points + 1, 0.0f), ys(points + 1, 0.0f);
    m_xmin = m_ymin = FLT_MAX;
    m_xmax = m_ymax = -FLT_MAX;
    for (int p = 1; p <= points; ++p) {
      float q[3];
      if (!polygon->IsAVertex(p) || !polygon->GetVertexCoordinatesFloat(p, q)) continue;
      Flatten(q, xs[p], ys[p]);
      m_xmin = std::min(m_xmin, xs[p]), m_xmax = std::max(m_xmax, xs[p]);
      m_ymin = std::min(m_ymin, ys[p]), m_ymax = std::max(m_ymax, ys[p]);
    }
    // The bounds are still inverted when no vertex could be read.
    if (m_xmin > m_xmax) return;
    // A mesh seen edge-on along one axis (the direction lies in its plane) is flat there: the
    // cells take the other axis' extent, so that no width is 0.
    const float extent = std::max({m_xmax - m_xmin, m_ymax - m_ymin, 1e-6f});
    // With extents 10 in x and 0 in y, wx is 0.05 and wy is 5, which makes the grid 10 high
    // instead of flat.
    const float wx = m_xmax > m_xmin ? kWidening * (m_xmax - m_xmin) : 0.5f * extent;
    const float wy = m_ymax > m_ymin ? kWidening * (m_ymax - m_ymin) : 0.5f * extent;
    m_xmin -= wx, m_xmax += wx, m_ymin -= wy, m_ymax += wy;
    const int triangles = polygon->GetNbTriangles(true);
    // The number of cells follows the number of triangles: 10,000 triangles give 100 by 100 cells,
    // 9 give the minimum of 5 by 5, and a million stop at 150 by 150.
    m_n = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(triangles))), 5, 150);
    m_cellWidth = (m_xmax - m_xmin) / m_n;
    m_cellHeight = (m_ymax - m_ymin) / m_n;
    m_cellCount = m_n * m_n;

    // Cell-triangle pairs sorted by cell, then triangle: a counting sort over the cells of
    // triangles visited in increasing number.
    std::vector<int> pairCells, pairTriangles;
    for (int t = 1; t <= triangles; ++t) {
      int v[3];
      if (!polygon->GetTriangle(t, v) || v[0] == 0 || !polygon->IsATriangle(t)) continue;
      // The ranges start inverted and close around the three corners. The triangle is listed in
      // each cell of its bounding rectangle, even those it does not touch, and this is why Project
      // can do with one cell.
      int c0 = m_n, c1 = 1, r0 = m_n, r1 = 1;
      for (int k : v) {
        const int c = CellIndex(xs[k], m_xmin, m_cellWidth), r = CellIndex(ys[k], m_ymin, m_cellHeight);
        c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
      }
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) pairCells.push_back((r - 1) * m_n + c), pairTriangles.push_back(t);
    }
    m_cellSize.assign(m_cellCount + 1, 0);
    m_cellFirst.assign(m_cellCount + 1, 0);
    for (int cell : pairCells) ++m_cellSize[cell];
    std::vector<int> next(m_cellCount + 1, 0);
    int position = 1;
    // Cell sizes 2, 0, 3 give first positions 1, 0, 3: an empty cell keeps 0. The copy in next
    // advances during the filling while m_cellFirst stays put.
    for (int cell = 1; cell <= m_cellCount; ++cell) {
      if (m_cellSize[cell] > 0) m_cellFirst[cell] = position;
      next[cell] = position;
      position += m_cellSize[cell];
      m_largestCell = std::max(m_largestCell, m_cellSize[cell]);
    }
    m_cellTriangles.assign(pairCells.size() + 1, 0);
    for (size_t i = 0; i < pairCells.size(); ++i) m_cellTriangles[next[pairCells[i]]++] = pairTriangles[i];
  } catch (const std::bad_alloc&) {
    m_failed = true;
    m_cellFirst.clear(), m_cellSize.clear(), m_cellTriangles.clear();
    return;
  }
  m_built = 1;
}

void QVRTqmProjCrv2MeshDirOper::Project(const float point[3], float hit[3], int& found, int& triangle) const {
  found = 0;
  triangle = 0;
  hit[0] = hit[1] = hit[2] = 0.0f;
  if (!m_polygon || !m_built) return;
  float qx, qy;
  Flatten(point, qx, qy);
  // Cells are numbered row by row: with m_n 10, row 3 and column 4 give cell 24. A point outside
  // the grid lands in an end cell, where the containment test decides.
  const int cell = (CellIndex(qy, m_ymin, m_cellHeight) - 1) * m_n + CellIndex(qx, m_xmin, m_cellWidth);
  if (m_cellSize[cell] == 0) return;
  double best = 0.0;
  for (int i = m_cellFirst[cell]; i < m_cellFirst[cell] + m_cellSize[cell]; ++i) {
    const int t = m_cellTriangles[i];
    int v[3];
    if (!m_polygon->GetTriangle(t, v) || v[0] == 0) continue;
    float p[3][3], x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      m_polygon->GetVertexCoordinatesFloat(v[k], p[k]);
      Flatten(p[k], x[k], y[k]);
    }
    const float a = ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2.0f;
    // A triangle seen edge-on has almost no flattened area, and the weights below divide by it.
    if (std::fabs(a) < m_areaThreshold) continue;
    // Barycentric weights of the flattened point. For corners (0,0), (2,0), (0,2) and point
    // (0.5,0.5), a is 2 and the weights are 0.5, 0.25 and 0.25. The sign of a cancels out, so the
    // triangle's orientation does not matter.
    const float w1 = ((x[1] - qx) * (y[2] - qy) - (x[2] - qx) * (y[1] - qy)) / (2.0f * a);
    const float w2 = ((qx - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (qy - y[0])) / (2.0f * a);
    const float w3 = ((x[1] - x[0]) * (qy - y[0]) - (qx - x[0]) * (y[1] - y[0])) / (2.0f * a);
    // The bound on w1 + w2 stands for w3 >= 0. Edges count as inside, and the negated form also
    // rejects weights that are not numbers.
    if (!(w1 >= 0.0f && w2 >= 0.0f && w1 + w2 <= 1.0f)) continue;
    float h[3];
    for (int c = 0; c < 3; ++c) h[c] = w1 * p[0][c] + w2 * p[1][c] + w3 * p[2][c];
    double measure = 0.0;
    // The smallest measure wins. In farthest mode it is the negated height along the direction, so
    // of hits at heights 2 and 5 the one at 5 wins, wherever the point is. Otherwise it is the
    // squared distance to the point, on either side of it: from height 3, the hit at 2 wins.
    if (m_farthest) {
      measure = -(h[0] * m_unitDirection[0] + h[1] * m_unitDirection[1] + h[2] * m_unitDirection[2]);
    } else {
      for (int c = 0; c < 3; ++c) measure += (static_cast<double>(h[c]) - point[c]) * (h[c] - point[c]);
    }
    // On equal measures the first hit stays, which is the lowest triangle number because each cell
    // lists its triangles in increasing order.
    if (found && !(measure < best)) continue;
    best = measure;
    found = 1;
    triangle = t;
    for (int c = 0; c < 3; ++c) hit[c] = h[c];
  }
}

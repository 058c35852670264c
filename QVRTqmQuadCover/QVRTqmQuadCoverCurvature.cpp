/*
 * Estimates two curvature values and two directions at mesh vertices from the bend between the
 * triangles around them. Triangle and vertex normals are computed on first request and cached,
 * because neighbouring vertices ask for the same ones. A single-vertex evaluation sums a symmetric
 * 3x3 tensor over the edges at the vertex, divides it by a cell area and reads the result from its
 * eigenvectors. The whole-mesh evaluation stores these results, after which the single-vertex call
 * answers from storage. Vertex and triangle numbers start at 1, while the arrays start at 0.
 */
#include "QVRTqmQuadCoverTools.h"

#include "QVRTqmQuadCoverPrint.h"

#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRPolyGeoUtil.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>

QVRTqmQuadCoverCurvature::QVRTqmQuadCoverCurvature(QVRGeoFactory* factory, QVRIPolyMesh* mesh) : m_mesh(mesh) {
  if (factory) m_tolerance = factory->GetToleranceObject();
  // Without a mesh, m_geoUtil stays null and the caches stay empty, which is what the guards in
  // the methods below test.
  if (!mesh) return;
  m_neighbourhood = QVRTqmQuadCoverNeighbourhood::Make(mesh);
  QVRMathBox box;
  if (mesh->GetBoundingBox(box)) m_scale = box.GetDiagonal();
  m_geoUtil = std::make_unique<QVRPolyGeoUtil>(mesh);
  m_triangleNormals.resize(mesh->GetNbTriangles());
  m_triangleNormalDone.assign(mesh->GetNbTriangles(), 0);
  m_vertexNormals.resize(mesh->GetNbVertices());
  m_vertexNormalDone.assign(mesh->GetNbVertices(), 0);
}

QVRTqmQuadCoverCurvature::~QVRTqmQuadCoverCurvature() = default;

QVRMathVector QVRTqmQuadCoverCurvature::TriangleNormal(int t) {
  if (!m_geoUtil || t < 1 || t > static_cast<int>(m_triangleNormals.size())) {
    QVRTqmQuadCoverAlwaysOut() << " ----------------- Pb _Data ou GeoUtil = NULL " << "\n";
    return QVRMathVector();
  }
  if (!m_triangleNormalDone[t - 1]) {
    m_geoUtil->GetTriangleNormal(t, m_triangleNormals[t - 1]);
    m_triangleNormalDone[t - 1] = 1;
    // Counts cache misses, so repeated requests for one triangle add nothing to the printed total.
    ++m_nbNormalCalls;
  }
  return m_triangleNormals[t - 1];
}

QVRMathVector QVRTqmQuadCoverCurvature::VertexNormal(int v) {
  if (!m_geoUtil || v < 1 || v > static_cast<int>(m_vertexNormals.size())) {
    QVRTqmQuadCoverAlwaysOut() << " ----------------- Pb _Data ou GeoUtil = NULL " << "\n";
    return QVRMathVector();
  }
  if (!m_vertexNormalDone[v - 1]) {
    m_geoUtil->GetVertexNormal(v, m_vertexNormals[v - 1], 0);
    m_vertexNormalDone[v - 1] = 1;
  }
  return m_vertexNormals[v - 1];
}

void QVRTqmQuadCoverCurvature::GetTriangleNormal(int t, double normal[3]) {
  TriangleNormal(t).GetCoord(normal);
}

namespace {
// Ranks three eigenvalues by absolute value: `order` receives (smallest, middle, largest).
void RankByAbsoluteValue(const std::vector<double>& e, int order[3]) {
  int small = 0, large = 1;
  if (std::fabs(e[0]) > std::fabs(e[1])) std::swap(small, large);  // equal: the second is the smaller
  if (std::fabs(e[0]) == std::fabs(e[1])) { small = 1; large = 0; }
  // Strict comparisons send a tie with either end to the middle. For (3, -5, 1), small is 0 and
  // large is 1, and 1 < 3 gives the order (2, 0, 1).
  if (std::fabs(e[2]) < std::fabs(e[small])) {
    order[0] = 2; order[1] = small; order[2] = large;
  } else if (std::fabs(e[2]) > std::fabs(e[large])) {
    order[0] = small; order[1] = large; order[2] = 2;
  } else {
    order[0] = small; order[1] = 2; order[2] = large;
  }
}
}  // namespace

int QVRTqmQuadCoverCurvature::EvalVertexCurvatureDirection(int v, double& k1, double& k2, QVRMathVector& d1,
                                                           QVRMathVector& d2) {
  // Once the whole mesh has been evaluated, stored values and status are returned and no geometry
  // is touched.
  if (m_computed) {
    if (v < 1 || v > static_cast<int>(m_status.size())) return 1;
    k1 = m_k1[v - 1]; k2 = m_k2[v - 1]; d1 = m_d1[v - 1]; d2 = m_d2[v - 1];
    return m_status[v - 1];
  }
  if (!m_neighbourhood || !m_mesh || !m_geoUtil || v < 1 || v > m_neighbourhood->GetNbVertices()) return 1;
  QVRMathPoint p, pw, po;
  m_mesh->GetVertexPosition(v, p);
  double m[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, xz, yy, yz, zz
  // The tensor is taken over the vertex's barycentric cell (a third of each triangle around it,
  // crossed by the inner half of each spoke) and divided by the cell's area: a curvature, in the
  // inverse of the mesh's length unit, whatever the density.
  double cell = 0.0;
  for (int t : m_neighbourhood->GetTrianglesOfVertex(v)) {
    QVRMathPoint a, b, c;
    m_mesh->GetTrianglePositions(t, a, b, c);
    // The cross product's length is twice the triangle's area, so a sixth of it is a third of the
    // area: legs of 1 and 1 at a right angle add 1/6.
    cell += (b - a).Cross(c - a).Norm() / 6.0;
  }
  for (int w : m_neighbourhood->GetNeighboursOfVertex(v)) {
    const std::vector<int> tris = m_neighbourhood->GetEdgeTriangles(v, w);
    // An edge without triangles, or shared by more than two, has no single bend angle, so the
    // vertex fails with status 1.
    if (tris.empty() || tris.size() > 2) return 1;
    // A border edge has no second normal to compare with; it adds no bending, though its triangle
    // still counts in the cell area.
    if (tris.size() == 1) continue;
    int c[3];
    m_neighbourhood->GetCorners(tris[0], c);
    const int o = (c[0] != v && c[0] != w) ? c[0] : (c[1] != v && c[1] != w) ? c[1] : c[2];
    const QVRMathVector g1 = TriangleNormal(tris[0]), g2 = TriangleNormal(tris[1]);
    m_mesh->GetVertexPosition(w, pw);
    m_mesh->GetVertexPosition(o, po);
    QVRMathVector e = pw - p;
    const double l = e.Normalize();
    QVRMathVector r = po - p;
    // Removing the part along the edge leaves r perpendicular to it, pointing into the first
    // triangle.
    r -= e * r.Dot(e);
    const double rn = r.Norm();
    double beta = std::acos(std::clamp(g1.Dot(g2), -1.0, 1.0));
    // The angle is positive on a ridge and negative in a valley: in a valley the second normal
    // leans towards the first triangle. This relies on consistently oriented normals.
    if (rn > 0.0 && g2.Dot(r) / rn > 0.0) beta = -beta;
    // Half the edge length belongs to this vertex's cell: an angle of 0.2 on an edge of length 2
    // weighs 0.2.
    const double s = beta * 0.5 * l;
    m[0] += s * e.x() * e.x(); m[1] += s * e.x() * e.y(); m[2] += s * e.x() * e.z();
    m[3] += s * e.y() * e.y(); m[4] += s * e.y() * e.z(); m[5] += s * e.z() * e.z();
  }
  if (cell > 0.0)
    for (double& entry : m) entry /= cell;
  QVRMathNxNFullSymMatrix tensor(3);
  tensor.Set(0, 0, m[0]); tensor.Set(0, 1, m[1]); tensor.Set(0, 2, m[2]);
  tensor.Set(1, 1, m[3]); tensor.Set(1, 2, m[4]); tensor.Set(2, 2, m[5]);
  QVRMathNxNMatrix vectors(3);
  std::vector<double> values;
  const QVRTolerance* tol = m_tolerance ? m_tolerance : QVRGetDefaultTolerance();
  if (!tensor.EvalEigenVal(tol ? tol->GetResolution() : 1e-3, vectors, values, 1) || values.size() != 3) return 1;
  int order[3];
  RankByAbsoluteValue(values, order);
  // The eigenvalue smallest in magnitude is dropped, as the one expected along the normal. Values
  // and vectors are paired crosswise because each edge records its bend along itself while the
  // surface curves across it. On a cylinder the large eigenvalue has the axis as its vector, so
  // the axis becomes d1 with the small k1, and k2 is the large value.
  k1 = values[order[1]];
  k2 = values[order[2]];
  d1 = QVRMathVector(vectors(0, order[2]), vectors(1, order[2]), vectors(2, order[2]));
  d2 = QVRMathVector(vectors(0, order[1]), vectors(1, order[1]), vectors(2, order[1]));
  const QVRMathVector nv = VertexNormal(v);
  // Curved against the mesh's size: a radius of curvature below 20 bounding-box diagonals.
  const double threshold = m_scale > 0.0 ? 0.05 / m_scale : 0.05;
  if (std::fabs(k1) >= threshold || std::fabs(k2) >= threshold) {
    // d1 is accepted when it is more than 60 degrees from the normal; d2 is then rebuilt from the
    // normal and d1 instead of using its eigenvector. Otherwise k1 and k2 are kept and the
    // fixed-axis frame below is used.
    if (std::fabs(d1.Dot(nv)) < 0.5) {
      d2 = nv.Cross(d1);
      return 0;
    }
  } else {
    k1 = k2 = 0.0;
  }
  // Flat vertex, or principal direction along the normal: a frame from a fixed axis.
  const QVRMathVector axis = std::fabs(nv.x()) > 0.9 ? QVRMathVector(0, 1, 0) : QVRMathVector(1, 0, 0);
  // Switching to the y axis when the normal is near x keeps this projection from vanishing. d1 and
  // d2 are not normalised here; ComputeCurvatureFrames does that.
  d1 = axis - nv * nv.Dot(axis);
  d2 = nv.Cross(d1);
  return 0;
}

int QVRTqmQuadCoverCurvature::EvalAllCurvatureDirections() {
  if (!m_mesh) return 1;
  const int nv = m_mesh->GetNbVertices();
  m_k1.assign(nv, 0.0); m_k2.assign(nv, 0.0);
  m_d1.assign(nv, QVRMathVector()); m_d2.assign(nv, QVRMathVector());
  m_status.assign(nv, 1);
  for (int v = 1; v <= nv; ++v) {
    m_status[v - 1] = EvalVertexCurvatureDirection(v, m_k1[v - 1], m_k2[v - 1], m_d1[v - 1], m_d2[v - 1]);
    if (m_status[v - 1] != 0) QVRTqmQuadCoverAlwaysOut() << " EvalVertexCurvatureDirection : NumVertex : " << v << "\n";
  }
  // Set after the loop, since the per-vertex call would otherwise read the arrays being filled.
  // Failed vertices are logged and keep their non-zero status, while the method still returns 0.
  m_computed = true;
  QVRTqmQuadCoverAlwaysOut() << " Nb Call Of Normal triangle = " << m_nbNormalCalls << "\n";
  return 0;
}

#include "QVRCloudCSMCurvatures.h"

#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

QVRCloudCSMCurvatures::T_Mesh::~T_Mesh() = default;

QVRCloudCSMCurvatures::~QVRCloudCSMCurvatures() = default;

namespace {

using Mesh = QVRCloudCSMCurvatures::T_Mesh;

QVRMathPoint Coordinates(Mesh& mesh, int vertex) {
  double xyz[3] = {0.0, 0.0, 0.0};
  mesh.GetVertexCoordinates(vertex, xyz);
  return QVRMathPoint(xyz);
}

// Area of the part of a triangle inside the ball, by splitting the triangles that cross its
// sphere into four, `depth` times.
double AreaInBall(const QVRMathPoint& p0, const QVRMathPoint& p1, const QVRMathPoint& p2, const QVRMathPoint& centre,
                  double radius, int depth) {
  const double area = 0.5 * (p1 - p0).Cross(p2 - p0).Norm();
  const double d0 = p0.DistanceTo(centre), d1 = p1.DistanceTo(centre), d2 = p2.DistanceTo(centre);
  if (d0 <= radius && d1 <= radius && d2 <= radius) return area;
  const double longest = std::max({p0.DistanceTo(p1), p1.DistanceTo(p2), p2.DistanceTo(p0)});
  if (std::min({d0, d1, d2}) - longest > radius) return 0.0;
  if (depth == 0) return ((p0 + p1 + p2) / 3.0).DistanceTo(centre) <= radius ? area : 0.0;
  const QVRMathPoint m01 = (p0 + p1) * 0.5, m12 = (p1 + p2) * 0.5, m20 = (p2 + p0) * 0.5;
  return AreaInBall(p0, m01, m20, centre, radius, depth - 1) + AreaInBall(m01, p1, m12, centre, radius, depth - 1) +
         AreaInBall(m20, m12, p2, centre, radius, depth - 1) + AreaInBall(m01, m12, m20, centre, radius, depth - 1);
}

QVRMathVector VertexNormal(Mesh& mesh, int vertex) {
  double n[3] = {0.0, 0.0, 0.0};
  mesh.GetVertexNormal(vertex, n, 0);
  return QVRMathVector(n);
}

// Second fundamental form of a triangle as a 3 x 3 tensor: in the frame (u, v) of its plane, the
// symmetric form that best maps its three edges onto the changes of the vertex normals along
// them (least squares). False for a triangle without area.
bool TriangleTensor(Mesh& mesh, const int c[3], unsigned char orientation, double tensor[3][3]) {
  QVRMathPoint p[3];
  QVRMathVector n[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = Coordinates(mesh, c[k]);
    n[k] = VertexNormal(mesh, c[k]);
  }
  QVRMathVector u = p[1] - p[0];
  QVRMathVector w = u.Cross(p[2] - p[0]);
  if (!orientation) w = -w;
  if (!(w.Norm() > 0.0) || !(u.Norm() > 0.0)) return false;
  u.Normalize();
  w.Normalize();
  const QVRMathVector v = w.Cross(u);
  // Rows (eu, ev, 0) and (0, eu, ev) against (dn . u, dn . v).
  double a[3][3] = {}, b[3] = {};
  for (int k = 0; k < 3; ++k) {
    const QVRMathVector e = p[(k + 1) % 3] - p[k], dn = n[(k + 1) % 3] - n[k];
    const double eu = e.Dot(u), ev = e.Dot(v), du = dn.Dot(u), dv = dn.Dot(v);
    const double rows[2][3] = {{eu, ev, 0.0}, {0.0, eu, ev}};
    const double rhs[2] = {du, dv};
    for (int r = 0; r < 2; ++r)
      for (int i = 0; i < 3; ++i) {
        b[i] += rows[r][i] * rhs[r];
        for (int j = 0; j < 3; ++j) a[i][j] += rows[r][i] * rows[r][j];
      }
  }
  QVRMathNxNFullSymMatrix normal(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) normal.Set(i, j, a[i][j]);
  std::vector<double> lmn(b, b + 3);
  if (!normal.Solve(lmn)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      tensor[i][j] = lmn[0] * u[i] * u[j] + lmn[1] * (u[i] * v[j] + v[i] * u[j]) + lmn[2] * v[i] * v[j];
  return true;
}

// The triangles with a corner inside the ball, reached from the vertex through such corners.
std::vector<int> TrianglesNearVertex(Mesh& mesh, int vertex, const QVRMathPoint& centre, double radius) {
  std::set<int> triangles, seen{vertex};
  std::vector<int> queue{vertex};
  while (!queue.empty()) {
    const int v = queue.back();
    queue.pop_back();
    QVRRawCollint around;
    mesh.GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector()) {
      if (!triangles.insert(t).second) continue;
      int corners[3] = {0, 0, 0};
      unsigned char orientation = 1;
      mesh.GetTriangle(t, corners, orientation);
      for (int c : corners)
        if (c > 0 && seen.insert(c).second && Coordinates(mesh, c).DistanceTo(centre) <= radius) queue.push_back(c);
    }
  }
  return {triangles.begin(), triangles.end()};
}

}  // namespace

int QVRCloudCSMCurvatures::GetCurvatures(int vertex, double radius, double& k1, double& k2, double* dir1,
                                         double* dir2) {
  k1 = k2 = 0.0;
  if (!m_mesh || !(radius > 0.0) || !std::isfinite(radius)) return 1;
  const QVRMathPoint centre = Coordinates(*m_mesh, vertex);
  const std::vector<int> triangles = TrianglesNearVertex(*m_mesh, vertex, centre, radius);
  if (triangles.empty()) return 1;

  // Mean of the triangles' forms carried into the tangent plane of the vertex (P T P, with P
  // the projection along the normal), weighted by their areas inside the ball.
  const QVRMathVector normal = VertexNormal(*m_mesh, vertex);
  double projection[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) projection[i][j] = (i == j ? 1.0 : 0.0) - normal[i] * normal[j];
  double tensor[3][3] = {};
  double area = 0.0;
  for (int t : triangles) {
    int c[3] = {0, 0, 0};
    unsigned char orientation = 1;
    m_mesh->GetTriangle(t, c, orientation);
    const double inside =
        AreaInBall(Coordinates(*m_mesh, c[0]), Coordinates(*m_mesh, c[1]), Coordinates(*m_mesh, c[2]), centre, radius, 4);
    double form[3][3];
    if (inside == 0.0 || !TriangleTensor(*m_mesh, c, orientation, form)) continue;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double projected = 0.0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) projected += projection[i][k] * form[k][l] * projection[l][j];
        tensor[i][j] += inside * projected;
      }
    area += inside;
  }
  if (!(area > 0.0)) return 1;

  QVRMathNxNFullSymMatrix m(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) m.Set(i, j, tensor[i][j] / area);
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  if (!m.EvalEigenVal(0.0, vectors, values, 0)) return 1;

  // The eigenvector nearest the vertex normal is the normal; the two others are the principal
  // directions with their curvatures.
  int normalIdx = 0;
  double best = -1.0;
  for (int k = 0; k < 3; ++k) {
    const double align = std::fabs(QVRMathVector(vectors(0, k), vectors(1, k), vectors(2, k)).Dot(normal));
    if (align > best) {
      best = align;
      normalIdx = k;
    }
  }
  int first = (normalIdx + 1) % 3, second = (normalIdx + 2) % 3;
  if (values[first] > values[second]) std::swap(first, second);
  k1 = values[first];
  k2 = values[second];
  for (int i = 0; i < 3; ++i) {
    if (dir1) dir1[i] = vectors(i, first);
    if (dir2) dir2[i] = vectors(i, second);
  }
  return 0;
}

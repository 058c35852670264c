#include "QVRTqmCurvatureOperator.h"

#include "QVRTqmMeshForCurvature.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathPoint.h"
#include "QVRMathPrincipalCurvatures.h"
#include "QVRMathTransformation.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

QVRMathPoint Coordinates(QVRTqmMeshForCurvature* mesh, int vertex) {
  double xyz[3] = {0.0, 0.0, 0.0};
  mesh->GetCoordinates(vertex, xyz);
  return QVRMathPoint(xyz);
}

QVRMathVector VertexNormal(QVRTqmMeshForCurvature* mesh, int vertex, unsigned char flag) {
  double n[3] = {0.0, 0.0, 0.0};
  mesh->GetVertexNormal(vertex, n, flag);
  return QVRMathVector(n);
}

// Fits z = a x^2 + b x y + c y^2 to the neighbours in the frame where the normal is the z axis,
// and gives the principal curvatures of that paraboloid at P with their directions rotated back.
// Signs follow the curvature tensor: positive where the surface bends away from its normal (a
// convex side seen from outside), so the fitted curvatures are negated.
int GetParaboloidCurvat(const QVRMathPoint& p, const QVRMathVector& normal, const std::vector<QVRMathPoint>& q,
                        double& k1, double& k2, QVRMathVector& dir1, QVRMathVector& dir2) {
  const QVRMathVector z(0.0, 0.0, 1.0);
  QVRMathVector axis = normal.Cross(z);
  // Along the z axis the cross product vanishes: a normal along -z is turned over about x, since
  // a half turn about z itself would leave the frame upside down.
  if (axis.Norm() < 0.0001) axis = (normal.Dot(z) < 0.0) ? QVRMathVector(1.0, 0.0, 0.0) : z;
  axis.Normalize();
  // The platform's angle is in radians already.
  const double angle = normal.AngleTo(z);
  const QVRMathTransformation toFrame = QVRMathTransformation::Rotation(p, axis, angle);
  const QVRMathPoint origin = toFrame * p;

  QVRMathNxNFullSymMatrix normalMatrix(3);
  std::vector<double> rhs(3, 0.0);
  double a[3][3] = {};
  for (const QVRMathPoint& qi : q) {
    const QVRMathVector d = toFrame * qi - origin;
    const double row[3] = {d.x() * d.x(), d.x() * d.y(), d.y() * d.y()};
    for (int i = 0; i < 3; ++i) {
      rhs[i] += row[i] * d.z();
      for (int j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) normalMatrix.Set(i, j, a[i][j]);
  // Too few or aligned neighbours leave the paraboloid undetermined.
  if (!normalMatrix.Solve(rhs)) return 1;

  const QVRMathVector su(1, 0, 0), sv(0, 1, 0);
  double uv1[2], uv2[2];
  if (!QVRMathPrincipalCurvatures(su, sv, QVRMathVector(0, 0, 2.0 * rhs[0]), QVRMathVector(0, 0, rhs[1]),
                                  QVRMathVector(0, 0, 2.0 * rhs[2]), k1, k2, uv1, uv2))
    return 1;
  k1 = -k1;
  k2 = -k2;
  const QVRMathTransformation back = QVRMathTransformation::Rotation(p, axis, -angle);
  dir1 = su * uv1[0] + sv * uv1[1];
  dir2 = su * uv2[0] + sv * uv2[1];
  dir1.Normalize();
  dir2.Normalize();
  dir1 = back * dir1;
  dir2 = back * dir2;
  return 0;
}

// Indices of three values in increasing order of absolute value.
std::array<int, 3> SortFabsEigenValues(const std::vector<double>& values) {
  std::array<int, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(),
                   [&values](int i, int j) { return std::fabs(values[i]) < std::fabs(values[j]); });
  return order;
}

}  // namespace

int QVRTqmCurvatureOperator::GetCurvatOnVertex(QVRTqmMeshForCurvature* mesh, int vertex, double& k1, double& k2,
                                               QVRMathVector& dir1, QVRMathVector& dir2) {
  k1 = k2 = 0.0;
  if (!mesh) return -666;
  double xyz[3] = {0.0, 0.0, 0.0};
  mesh->GetVertexCoordinates(vertex, xyz);
  const QVRMathPoint p(xyz);
  QVRMathVector normal = VertexNormal(mesh, vertex, 1);
  if (normal.SquareNorm() != 1.0) normal.Normalize();
  if (normal.SquareNorm() == 0.0) normal = QVRMathVector(1.0, 0.0, 0.0);

  QVRRawCollint triangles, neighbours;
  mesh->GetTrianglesAroundVertex(vertex, triangles);
  if (!mesh->GetNeighbourVertices(vertex, neighbours)) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmCurvatureOperator: vertex " << vertex << " has no neighbour\n";
    return 1;
  }
  m_closedOneRing = neighbours.Size() == triangles.Size() ? 1 : 0;
  std::vector<QVRMathPoint> q;
  q.reserve(neighbours.Size());
  for (int w : neighbours.Vector()) q.push_back(Coordinates(mesh, w));
  const int result = GetParaboloidCurvat(p, normal, q, k1, k2, dir1, dir2);
  if (result != 0) k1 = k2 = 0.0;
  return result;
}

QVRDylDiag QVRTqmCurvatureOperator::ComputeCurvatureDirectionsCSM03(int vertex, StructCurvatureData& data) {
  if (!m_mesh) return QVRDylDiag_NoMemory;
  QVRRawCollint neighbours;
  if (!m_mesh->GetNeighbourVertices(vertex, neighbours)) return QVRDylDiag_OperationFailed;
  const QVRMathPoint p = Coordinates(m_mesh.Get(), vertex);

  // Normal-cycle tensor of the one-ring edges: sum of beta l e e^T.
  double tensor[3][3] = {};
  for (int w : neighbours.Vector()) {
    int t[2] = {0, 0};
    m_mesh->GetEdgeTriangles(vertex, w, t[0], t[1]);
    if (t[0] == 0 || t[1] == 0) return QVRDylDiag_OperationFailed;
    QVRMathPoint third[2];
    QVRMathVector n[2];
    for (int s = 0; s < 2; ++s) {
      int corners[3] = {0, 0, 0};
      unsigned char orientation = 1;
      m_mesh->GetTriangle(t[s], corners, orientation);
      for (int c : corners)
        if (c != vertex && c != w) third[s] = Coordinates(m_mesh.Get(), c);
      double normal[3] = {0.0, 0.0, 0.0};
      m_mesh->GetTriangleNormal(t[s], normal, 1);
      n[s] = QVRMathVector(normal);
      if (!orientation) n[s] = -n[s];
    }
    const QVRMathVector e = Coordinates(m_mesh.Get(), w) - p;
    const double length = e.Norm();
    if (length == 0.0) continue;
    const QVRMathVector unit = e / length;
    QVRMathVector u = third[0] - p;
    u -= unit * u.Dot(unit);
    u.Normalize();
    double beta = std::acos(std::max(-1.0, std::min(1.0, n[0].Dot(n[1]))));
    if (u.Dot(n[1]) > 0.0) beta = -beta;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) tensor[i][j] += beta * length * unit[i] * unit[j];
  }

  QVRMathNxNFullSymMatrix m(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) m.Set(i, j, tensor[i][j]);
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  if (!m.EvalEigenVal(0.0, vectors, values, 0)) {
    QVRTqmSegmentationAlwaysOut() << "@@@@@@@ Erreur: tenseur non diagonalisable\n";
    return QVRDylDiag_OperationFailed;
  }
  // The largest |eigenvalue| gives the first direction (the minimum curvature is across the most
  // bent edges), the middle one the second, the smallest the normal.
  const std::array<int, 3> order = SortFabsEigenValues(values);
  QVRMathVector dir1(vectors(0, order[2]), vectors(1, order[2]), vectors(2, order[2]));
  QVRMathVector dir2(vectors(0, order[1]), vectors(1, order[1]), vectors(2, order[1]));
  const QVRMathVector normal = VertexNormal(m_mesh.Get(), vertex, 0);
  bool settled = false;
  if (std::fabs(values[order[2]]) >= 0.001 || std::fabs(values[order[1]]) >= 0.001) {
    if (std::fabs(dir1.Dot(normal)) < 0.5) {
      dir2 = normal.Cross(dir1);
      settled = true;
    } else {
      QVRTqmSegmentationAlwaysOut() << "Config bizarre, iVertexNum = " << vertex << " (" << p.x() << ", " << p.y() << ", "
                                    << p.z() << ")\n";
    }
  }
  if (!settled) {
    // No preferred direction: the X axis (or Y near the normal) in the tangent plane.
    dir1 = QVRMathVector(1.0, 0.0, 0.0);
    if (std::fabs(dir1.Dot(normal)) > 0.9) dir1 = QVRMathVector(0.0, 1.0, 0.0);
    dir1 -= normal * dir1.Dot(normal);
    dir2 = normal.Cross(dir1);
  }
  dir1.GetCoord(data.dir1);
  dir2.GetCoord(data.dir2);
  normal.GetCoord(data.normal);
  return QVRDylDiag_OK;
}

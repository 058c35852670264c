/*
 * Gives the principal curvatures of a mesh vertex, with the smaller absolute value first, and
 * optionally their directions and the vertex normal. A flag fixed at construction selects the
 * method: a paraboloid fitted to the neighbours, or a tensor integrated within a radius taken from
 * the neighbour distances. The fit also records whether the ring of triangles round the vertex is
 * closed, and the call that returns directions reads that record straight afterwards. The mesh is
 * shared by reference, and the tensor is built from it on first use.
 */
#include "QVRTqmCurvatureOperator.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshForCurvature.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRCloudCSMCurvatures.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

// Returned as a status when the operator holds no mesh; the paraboloid fit gives the same value
// for a null mesh.
constexpr int kNoMesh = -666;

QVRMathPoint Coordinates(QVRTqmMeshForCurvature* mesh, int vertex) {
  double xyz[3] = {0.0, 0.0, 0.0};
  mesh->GetVertexCoordinates(vertex, xyz);
  return QVRMathPoint(xyz);
}

// Divides v by its length when it has one.
void Normalize(double* v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0)
    for (int k = 0; k < 3; ++k) v[k] /= length;
}

// Signs survive the ordering: k1 = -5, k2 = 2 becomes k1 = 2, k2 = -5. Equal magnitudes stay in
// place, and the directions follow their curvatures only when both are given.
void OrderByAbsoluteValue(double& k1, double& k2, double* dir1, double* dir2) {
  if (std::fabs(k1) <= std::fabs(k2)) return;
  std::swap(k1, k2);
  if (dir1 && dir2)
    for (int k = 0; k < 3; ++k) std::swap(dir1[k], dir2[k]);
}

}  // namespace

QVRTqmCurvatureOperator::QVRTqmCurvatureOperator(QVRTqmMeshForCurvature* mesh, unsigned char oldAlgorithm)
    : m_oldAlgorithm(oldAlgorithm), m_mesh(QVRRefHolder<QVRTqmMeshForCurvature>::Share(mesh)) {
  if (!m_mesh)
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmCurvatureOperator: no mesh\n";
  if (m_oldAlgorithm) QVRTqmSegmentationAlwaysOut() << "/!\\ Utilisation de l'ancien algo de courbure\n";
}

// The tensor was loaded from the mesh, so it goes before the mesh reference is dropped.
QVRTqmCurvatureOperator::~QVRTqmCurvatureOperator() {
  m_tensor.reset();
  m_mesh.Reset();
}

void QVRTqmCurvatureOperator::SetUnsignCurvatures(unsigned char unsign) { m_unsigned = unsign; }

unsigned char QVRTqmCurvatureOperator::IsOpenVertex() { return 0; }

int QVRTqmCurvatureOperator::GetCurvatures(int vertex, double& k1, double& k2) {
  int result = 0;
  if (m_oldAlgorithm) {
    QVRMathVector dir1, dir2;
    result = GetCurvatOnVertex(m_mesh.Get(), vertex, k1, k2, dir1, dir2);
  } else {
    double dir1[3], dir2[3];
    if (ComputeCurvaturesQSR(vertex, k1, k2, dir1, dir2) != QVRDylDiag_OK) return 1;
  }
  OrderByAbsoluteValue(k1, k2, nullptr, nullptr);
  // Signs are dropped after the ordering, which already compares absolute values, so the order
  // still holds.
  if (m_unsigned) {
    k1 = std::fabs(k1);
    k2 = std::fabs(k2);
  }
  return result;
}

int QVRTqmCurvatureOperator::GetCurvatures(int vertex, double& k1, double& k2, double* dir1, double* dir2,
                                           double* normal, unsigned char normalise) {
  if (!m_mesh) return kNoMesh;
  double scratch[3][3];
  // Outputs the caller does not want go to scratch space, so the code below can write all three
  // unconditionally.
  if (!dir1) dir1 = scratch[0];
  if (!dir2) dir2 = scratch[1];
  if (!normal) normal = scratch[2];
  for (int k = 0; k < 3; ++k) dir1[k] = dir2[k] = normal[k] = 0.0;
  if (m_oldAlgorithm) {
    // Must come before the ring test: the fit run inside this call sets m_closedOneRing for this
    // vertex.
    int result = GetCurvatures(vertex, k1, k2);
    if (result != 0) return result;
    if (!m_closedOneRing) {
      // Open one-ring: the directions of the paraboloid fit.
      double a1 = 0.0, a2 = 0.0;
      QVRMathVector d1, d2;
      result = GetCurvatOnVertex(m_mesh.Get(), vertex, a1, a2, d1, d2);
      // The values were ordered inside the first call, which discarded its directions. The fit is
      // repeated to get them, and the same strict comparison keeps each one paired with its
      // curvature.
      if (std::fabs(a1) > std::fabs(a2)) std::swap(d1, d2);
      d1.GetCoord(dir1);
      d2.GetCoord(dir2);
      m_mesh->GetVertexNormal(vertex, normal, 0);
    } else {
      // A closed ring takes its directions from the edge tensor, which fails on an edge lacking
      // one of its two triangles. k1 and k2 remain those of the fit.
      StructCurvatureData data;
      result = ComputeCurvatureDirectionsCSM03(vertex, data) != QVRDylDiag_OK ? 1 : 0;
      for (int k = 0; k < 3; ++k) {
        dir1[k] = data.dir1[k];
        dir2[k] = data.dir2[k];
        normal[k] = data.normal[k];
      }
    }
    if (result != 0) return result;
  } else {
    if (ComputeCurvaturesQSR(vertex, k1, k2, dir1, dir2) != QVRDylDiag_OK) return 1;
    OrderByAbsoluteValue(k1, k2, dir1, dir2);
    m_mesh->GetVertexNormal(vertex, normal, 0);
  }
  // Directions may arrive with a length other than 1, for example when the edge tensor falls back
  // to an axis projected into the tangent plane. Zero vectors stay zero.
  if (normalise) {
    Normalize(dir1);
    Normalize(dir2);
    Normalize(normal);
  }
  return 0;
}

double QVRTqmCurvatureOperator::GetMeanTriangleArea() {
  if (!m_mesh) return -666.0;
  const int bound = m_mesh->GetNbTriangles();
  double sum = 0.0;
  int count = 0;
  for (int t = 1; t <= bound; ++t) {
    int corners[3] = {0, 0, 0};
    unsigned char orientation = 1;
    m_mesh->GetTriangle(t, corners, orientation);
    // A zero corner marks a number with no triangle. It is left out of the count too: areas 2 and
    // 4 with one such gap average 3, not 2.
    if (corners[0] == 0) continue;
    double xyz[9];
    m_mesh->GetVerticesCoordinates(3, corners, xyz);
    const QVRMathPoint p1(xyz), p2(xyz + 3), p3(xyz + 6);
    sum += 0.5 * (p2 - p1).Cross(p3 - p1).Norm();
    ++count;
  }
  return count > 0 ? sum / count : 0.0;
}

unsigned char QVRTqmCurvatureOperator::IsSharp(int vertex) {
  if (!m_mesh) return 0;
  const auto* element = dynamic_cast<const QVRTqmMeshClusterElement*>(m_mesh->GetVertexAttribute(vertex));
  return element ? element->IsSharp() : 0;
}

bool QVRTqmCurvatureOperator::IsSharpAndNotOpen(int vertex) {
  if (!IsSharp(vertex)) return false;
  // The cast cannot give null here, since IsSharp returns nonzero only after the same cast has
  // succeeded.
  const auto* element = dynamic_cast<const QVRTqmMeshClusterElement*>(m_mesh->GetVertexAttribute(vertex));
  return !element->IsOpenVertex();
}

QVRDylDiag QVRTqmCurvatureOperator::ComputeCurvaturesQSR(int vertex, double& k1, double& k2, double* dir1,
                                                        double* dir2) {
  k1 = k2 = 0.0;
  if (!m_mesh) return QVRDylDiag_NoMemory;
  // Built once and kept for later vertices, so the mesh is loaded a single time per operator.
  if (!m_tensor) {
    m_tensor.reset(new (std::nothrow) QVRCloudCSMCurvatures());
    if (!m_tensor) return QVRDylDiag_NoMemory;
    m_tensor->LoadMesh(m_mesh.Get());
  }
  const QVRMathPoint p = Coordinates(m_mesh.Get(), vertex);
  QVRRawCollint neighbours;
  if (!m_mesh->GetNeighbourVertices(vertex, neighbours) || neighbours.IsEmpty()) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmCurvatureOperator: vertex " << vertex << " has no neighbour\n";
    return QVRDylDiag_OperationFailed;
  }

  // Radius: the mean distance to the neighbours, or just inside the first sharp one that is not
  // on a free border.
  double sum = 0.0, sharpDistance = -1.0;
  for (int w : neighbours.Vector()) {
    const double d = p.DistanceTo(Coordinates(m_mesh.Get(), w));
    sum += d;
    if (sharpDistance < 0.0 && IsSharpAndNotOpen(w)) sharpDistance = d;
  }
  // With neighbours at distances 1, 2 and 3 the radius is 2; if the second is the first sharp one
  // in mesh order, it is 0.98 * 2 = 1.96, which leaves that vertex just outside. The empty case
  // has already returned, so the division is defined.
  const double radius = sharpDistance >= 0.0 ? 0.98 * sharpDistance : sum / neighbours.Size();
  if (m_tensor->GetCurvatures(vertex, radius, k1, k2, dir1, dir2) != 0) return QVRDylDiag_OperationFailed;
  return QVRDylDiag_OK;
}

QVRTqmCurvatureOperator* QVRTqmCreateCurvatureOperator(QVRFyrPolygon* polygon, unsigned char oldAlgorithm) {
  // The local holder releases its reference on return; the operator has taken its own by then. If
  // the allocation fails, that release is the only one needed. The caller owns the returned
  // operator.
  const auto mesh = QVRTqmRefHolder<QVRTqmMeshForCurvature>::Adopt(QVRTqmCreateMeshForCurvature(polygon));
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRTqmCurvatureOperator(mesh.Get(), oldAlgorithm);
}

QVRTqmCurvatureOperator* QVRTqmCreateCurvatureOperator(QVRIPolyMesh* polyMesh, QVRTqmPolyMeshVertexPAttributeLayer* layer,
                                                       unsigned char oldAlgorithm) {
  const auto mesh = QVRTqmRefHolder<QVRTqmMeshForCurvature>::Adopt(QVRTqmCreateMeshForCurvature(polyMesh, layer));
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRTqmCurvatureOperator(mesh.Get(), oldAlgorithm);
}

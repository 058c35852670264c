// Faces-support extraction: flattening of a face's patch onto its parameter domain.

#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

#include "QVRTqmP2QPrint.h"
#include "QVRTqmP2QSubdivisionMappingFaceAttribute.h"

#include "QVRIPolyMesh.h"
#include "QVRMathSparseNxNMatrix.h"
#include "QVRParamOperator.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyMeshImpl.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

// A border side is a side of exactly one triangle.
bool IsBorderSide(const QVRIPolyMesh& mesh, int a, int b) {
  int t1 = 0, t2 = 0;
  return mesh.GetTrianglesAroundEdge(a, b, t1, t2) && t1 != 0 && t2 == 0;
}

// A vertex without neighbours is not on a border, since the test needs at least one border side
// leaving it.
bool IsBorderVertex(const QVRIPolyMesh& mesh, int v) {
  QVRRawCollint neighbours;
  mesh.GetVertexNeighbours(v, neighbours);
  for (int i = 1; i <= neighbours.Size(); ++i)
    if (IsBorderSide(mesh, v, neighbours[i])) return true;
  return false;
}

// The corner of triangle t opposite the side a-b.
int Opposite(const QVRIPolyMesh& mesh, int t, int a, int b) {
  // Zero-filled so that a triangle that cannot be read yields 0, the value that stands for no
  // corner.
  int v[3] = {0, 0, 0};
  mesh.GetTriangle(t, v);
  for (int c : v)
    if (c != a && c != b) return c;
  return 0;
}

QVRMathPoint Position(const QVRIPolyMesh& mesh, int v) {
  QVRMathPoint p;
  mesh.GetVertexPosition(v, p);
  return p;
}

// Corner targets of the parameter domain: the unit square, or the equilateral triangle with a
// corner at the origin.
void CornerTarget(bool quad, int corner, double& u, double& v) {
  static const double square[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
  // With k about 0.268, the corners (0, 0), (1, k) and (k, 1) are pairwise about 1.035 apart, and
  // the triangle still fits in the unit square. The corners turn in the same sense as those of the
  // square.
  const double k = QVRTqmP2QSubdivisionMappingFaceAttribute::kTwoMinusSqrt3;
  const double triangle[3][2] = {{0.0, 0.0}, {1.0, k}, {k, 1.0}};
  u = quad ? square[corner][0] : triangle[corner][0];
  v = quad ? square[corner][1] : triangle[corner][1];
}

// Normalised mean-value weights of the neighbours of an inner vertex i: for the neighbour j,
// w_ij = (tan(a/2) + tan(b/2)) / |p_j - p_i| with a and b the angles at i between the side i-j and
// the sides to the corners opposite it. False for a vertex on a border or degenerate geometry.
bool MeanValueRow(const QVRIPolyMesh& support, int i, std::vector<std::pair<int, double>>& row) {
  row.clear();
  const QVRMathPoint pi = Position(support, i);
  QVRRawCollint neighbours;
  support.GetVertexNeighbours(i, neighbours);
  double total = 0.0;
  for (int k = 1; k <= neighbours.Size(); ++k) {
    const int j = neighbours[k];
    int t1 = 0, t2 = 0;
    // An inner side has a triangle on both sides. One missing triangle means that i is on a
    // border, where the weight is not defined.
    if (!support.GetTrianglesAroundEdge(i, j, t1, t2) || t1 == 0 || t2 == 0) return false;
    const QVRMathVector e = Position(support, j) - pi;
    const double a = e.GetAngleTo(Position(support, Opposite(support, t1, i, j)) - pi);
    const double b = e.GetAngleTo(Position(support, Opposite(support, t2, i, j)) - pi);
    // With six neighbours at distance 1 and all angles 60 degrees, each weight is 2 * 0.577 =
    // 1.155, the total is 6.93 and each normalised weight is 1/6.
    const double w = (std::tan(0.5 * a) + std::tan(0.5 * b)) / e.Norm();
    // Coincident points divide by a zero length and give infinity or NaN; one such weight would
    // spoil the whole row, so the vertex is refused.
    if (!std::isfinite(w)) return false;
    row.emplace_back(j, w);
    total += w;
  }
  // Written as a negated comparison so that NaN is refused along with zero, which is the total for
  // a vertex without neighbours.
  if (!(total > 0.0)) return false;
  for (auto& entry : row) entry.second /= total;
  return true;
}

// A triangle with three border vertices on one side of the domain is flattened onto a segment: its
// normal means nothing, and it folds nothing.
bool IsFlat(const QVRIPolyMesh& mesh, int t) {
  QVRMathPoint p[3];
  // Positions that cannot be read count as flat, so the twist test leaves the triangle out.
  if (!mesh.GetTrianglePositions(t, p[0], p[1], p[2])) return true;
  const QVRMathVector a = p[1] - p[0], b = p[2] - p[0], c = p[2] - p[1];
  const double longest = std::max({a.Norm(), b.Norm(), c.Norm()});
  // The area is measured against the square of the longest side, which makes the test independent
  // of the mesh's size: for a longest side of 2 the limit is 4e-10. The negated form also calls
  // flat a triangle whose three corners coincide, or one with NaN coordinates.
  return !(a.Cross(b).Norm() > 1e-10 * longest * longest);
}

}  // namespace

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::ExtractOrderedBorderVertices(QVRIPolyMesh& mesh, int start,
                                                                                    QVRRawCollint& border) {
  // Walks along border sides from start, always to a neighbour not yet visited. Only the border
  // containing start is collected, so the edge of a hole elsewhere is left out. The direction
  // follows from the order in which the mesh lists the neighbours of start, and the caller cannot
  // choose it.
  border.RemoveAll();
  if (!IsBorderVertex(mesh, start)) {
    QVRTqmP2QAlwaysOut() << "@@@@@ Erreur: le vertex " << start << " n'est pas sur un bord de maillage\n";
    return QVRDylDiag_OperationFailed;
  }
  std::vector<unsigned char> marked(mesh.GetMaxVertexNumber() + 1, 0);
  marked[start] = 1;
  border.Append(start);
  QVRRawCollint neighbours;
  for (int current = start; current;) {
    mesh.GetVertexNeighbours(current, neighbours);
    int next = 0;
    for (int i = 1; i <= neighbours.Size() && !next; ++i) {
      const int w = neighbours[i];
      // The side itself must be a border side: two border vertices may also be joined by an inner
      // side, and following that would cut across the mesh.
      if (!marked[w] && IsBorderSide(mesh, current, w)) next = w;
    }
    if (next) {
      marked[next] = 1;
      border.Append(next);
    }
    // Marking ends the walk: on a border 1, 2, 3, 4 started at 1, vertex 4 finds only marked
    // neighbours, next stays 0 and the loop stops. The start vertex is not repeated at the end.
    current = next;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::BuildParameterisationConstraints(
    QVRIPolyMesh& support, const std::vector<QVRRawCollint>& sides, bool quad, QVRRawCollint& fixed,
    QVRRawColldouble& targets) {
  const int n = quad ? 4 : 3;
  if (static_cast<int>(sides.size()) < n) return QVRDylDiag_MissingArgument;
  // The two lists run in parallel, both counted from 1: the vertex at position k of fixed has its
  // u at 2k - 1 and its v at 2k in targets.
  fixed.RemoveAll();
  targets.RemoveAll();
  // Side s is laid on the straight line from corner s to the next corner, the last side returning
  // to corner 0. The sides must therefore come in order around the patch, each listed from its own
  // corner onwards.
  for (int s = 0; s < n; ++s) {
    const QVRRawCollint& side = sides[s];
    double u0, v0, u1, v1;
    CornerTarget(quad, s, u0, v0);
    CornerTarget(quad, (s + 1) % n, u1, v1);
    std::vector<double> along(side.Size() + 1, 0.0);  // arc length at each vertex (1-based)
    for (int i = 2; i <= side.Size(); ++i)
      along[i] = along[i - 1] + Position(support, side[i - 1]).DistanceTo(Position(support, side[i]));
    const double length = along[side.Size() > 0 ? side.Size() : 0];
    // The last vertex of a side is left out because it is the first of the next one; otherwise
    // each corner would be entered twice. This needs consecutive sides to share their corner
    // vertex.
    for (int i = 1; i <= side.Size() - 1; ++i) {
      // Vertices are spread by arc length. A side with gaps of 1 and 3 has length 4, so its middle
      // vertex gets t = 0.25, which on the first side of the square is the target (0.25, 0). A
      // side of zero length puts its vertices on its first corner and avoids the division by zero.
      const double t = i == 1 || !(length > 0.0) ? 0.0 : along[i] / length;
      fixed.Append(side[i]);
      targets.Append((1.0 - t) * u0 + t * u1);
      targets.Append((1.0 - t) * v0 + t * v1);
    }
  }
  return QVRDylDiag_OK;
}

// Each free vertex is the mean-value average of its neighbours: u_i = sum of w_ij u_j, the fixed
// neighbours' part on the right-hand side.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::ImposeUVParamInMesh2D(QVRIPolyMesh& support,
                                                                             QVRIPolyMesh& mesh2D,
                                                                             const QVRRawCollint& fixed,
                                                                             const QVRRawColldouble& targets,
                                                                             bool& twisted) {
  // The test is on the positions that mesh2D has on entry, before anything is moved; a folded mesh
  // is refused unchanged.
  if (QVRDylDiag diag = CheckTwistsInFlattenMesh(mesh2D, twisted)) return diag;
  if (twisted) {
    QVRTqmP2QAlwaysOut() << "@@@@ le mesh 2D est twisté\n";
    return QVRDylDiag_OperationFailed;
  }
  const int bound = mesh2D.GetMaxVertexNumber();
  if (targets.Size() != 2 * fixed.Size()) return QVRDylDiag_MissingArgument;
  // Together with freeRank this splits the vertices into known and unknown ones. Both arrays are
  // indexed by vertex number and use 0 for absence, so ranks are stored from 1 and reduced by 1
  // for the matrix.
  std::vector<int> fixedIndex(bound + 1, 0);  // 1-based position in `fixed`, 0 for a free vertex
  for (int k = 1; k <= fixed.Size(); ++k)
    if (fixed[k] >= 1 && fixed[k] <= bound) fixedIndex[fixed[k]] = k;
  std::vector<int> freeRank(bound + 1, 0);
  std::vector<int> freeVertices;
  for (int v = 1; v <= bound; ++v)
    if (mesh2D.IsAVertex(v) && !fixedIndex[v]) {
      freeVertices.push_back(v);
      freeRank[v] = static_cast<int>(freeVertices.size());
    }
  const int m = static_cast<int>(freeVertices.size());
  // Holds two right-hand sides one after the other, m values for u and then m for v. Solve
  // replaces them by the solution in the same layout.
  std::vector<double> rhs(2 * static_cast<std::size_t>(m), 0.0);
  if (m > 0) {
    QVRMathSparseNxNMatrix system(m);
    std::vector<std::pair<int, double>> row;
    for (int r = 0; r < m; ++r) {
      // Weights come from the shape of support while the vertex numbers come from mesh2D, so both
      // meshes must number their vertices alike. A free vertex on a border of support has no
      // weights and fails the whole call, so the border has to be in fixed.
      if (!MeanValueRow(support, freeVertices[r], row)) return QVRDylDiag_OperationFailed;
      // The row reads -u_i + sum of w_ij u_j = 0, with known terms moved to the right. If all four
      // neighbours are fixed at the corners of the unit square with weight 0.25, the right-hand
      // side for u is -0.25 * (0 + 1 + 1 + 0) = -0.5, hence u_i = 0.5.
      system.SetCoef(r, r, -1.0);
      for (const auto& [j, lambda] : row) {
        if (freeRank[j]) {
          system.AddCoef(r, freeRank[j] - 1, lambda);
        } else if (fixedIndex[j]) {
          rhs[r] -= lambda * targets[2 * fixedIndex[j] - 1];
          rhs[m + r] -= lambda * targets[2 * fixedIndex[j]];
        }
      }
    }
    if (system.Solve(rhs, 2) != 0) {
      QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans QVRMathNxNMatrix::Solve(...)\n";
      return QVRDylDiag_OperationFailed;
    }
  }
  // Positions are written only after the system is solved, so a failed call leaves mesh2D as it
  // was.
  for (int k = 1; k <= fixed.Size(); ++k)
    mesh2D.SetVertexPosition(fixed[k], QVRMathPoint(targets[2 * k - 1], targets[2 * k], 0.0));
  for (int r = 0; r < m; ++r) mesh2D.SetVertexPosition(freeVertices[r], QVRMathPoint(rhs[r], rhs[m + r], 0.0));
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::CheckTwistsInFlattenMesh(QVRIPolyMesh& mesh, bool& twisted) {
  // The mesh counts as twisted when two neighbouring triangles have normals pointing in opposite
  // half-spaces, which in a plane means one is folded over the other. The search stops at the
  // first such pair.
  twisted = false;
  QVRIPolySurfaceIterator* iterator = nullptr;
  const long found = mesh.GetTriangleIterator(iterator);
  const auto triangles = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (found != 0 || !triangles) return QVRDylDiag_NoMemory;
  const QVRPolyGeoUtil geometry(&mesh);
  for (triangles->Begin(); !triangles->End() && !twisted; triangles->Next()) {
    const int t = triangles->Get();
    int v[3], n[3];
    QVRMathVector nt, nn;
    if (!mesh.GetTriangleNeighbours(t, v, n) || IsFlat(mesh, t) || !geometry.GetTriangleNormal(t, nt)) continue;
    for (int k = 0; k < 3 && !twisted; ++k)
      if (n[k] > t && !IsFlat(mesh, n[k]) && geometry.GetTriangleNormal(n[k], nn) && nt.Dot(nn) < 0.0)
        twisted = true;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::BuildFlattenMesh(const int* triangles, int triangleCount,
                                                                        int vertexCount,
                                                                        const QVRParamOperator* parameterisation,
                                                                        QVRIPolyMesh*& mesh) {
  // Cleared first, so the caller sees null after every failure.
  mesh = nullptr;
  if (!triangles) return QVRDylDiag_MissingArgument;
  if (!parameterisation) return QVRDylDiag_MissingOperator;
  QVRTqmRefHolder<QVRIPolyMesh> flat = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  if (!flat) return QVRDylDiag_NoMemory;
  // The operator counts vertices from 0 and the mesh from 1. Adding them in order to an empty mesh
  // makes vertex k of the operator number k + 1, which the triangles below depend on: (0, 1, 2)
  // becomes (1, 2, 3).
  for (int k = 0; k < vertexCount; ++k) {
    double u = 0.0, v = 0.0;
    if (!parameterisation->GetUVforVertex(k, u, v)) {
      QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans QVRParamOperator::GetUVforVertex(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    flat->AddVertex(QVRMathPoint(u, v, 0.0));
  }
  for (int t = 0; t < triangleCount; ++t)
    flat->AddTriangle(triangles[3 * t] + 1, triangles[3 * t + 1] + 1, triangles[3 * t + 2] + 1);
  // Detach passes the reference to the caller, who has to release the mesh; until here the holder
  // frees it on an early return.
  mesh = flat.Detach();
  return QVRDylDiag_OK;
}

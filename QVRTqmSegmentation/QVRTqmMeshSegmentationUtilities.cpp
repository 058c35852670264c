/*
 * Computes triangle normals and copies a listed part of a mesh into plain arrays of positions,
 * normals and corner indices. The extractors gather the distinct vertices of the live listed
 * triangles, then write three doubles per vertex. Vertex normals are summed over the listed
 * triangles alone, so the rest of the mesh has no influence on them. Output arguments are assigned
 * after the last step that can fail, and the blocks come from malloc, so the caller releases them
 * with free.
 */
#include "QVRTqmMeshSegmentationUtilities.h"

#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"
#include "QVRPolyBitSet.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// Squared length below which a vector is not normalised, read once from the default tolerance.
double SquaredLengthThreshold() {
  // The static is initialised at the first call, so a later change of the default tolerance is not
  // seen here.
  static const double threshold = [] {
    const double length = QVRGetDefaultTolerance()->GetResolution() * 1e-6;
    return length * length;
  }();
  return threshold;
}

// The cross product of two edges has twice the triangle's area as its length. A triangle without
// positions gives the zero vector, which adds nothing to a sum.
QVRMathVector TriangleNormal(const QVRIPolyMesh& mesh, int t) {
  QVRMathPoint p1, p2, p3;
  if (!mesh.GetTrianglePositions(t, p1, p2, p3)) return QVRMathVector();
  const QVRMathVector u(p2.x() - p1.x(), p2.y() - p1.y(), p2.z() - p1.z());
  const QVRMathVector v(p3.x() - p1.x(), p3.y() - p1.y(), p3.z() - p1.z());
  return u.Cross(v);
}

// Divides by the length when it is large enough; otherwise keeps the vector or, for `zeroBelow`,
// gives the zero vector.
QVRMathVector Unit(const QVRMathVector& v, bool zeroBelow) {
  // Comparing squares avoids a square root for vectors that are too short to be divided.
  const double squared = v.SquareNorm();
  if (squared > SquaredLengthThreshold()) return v / std::sqrt(squared);
  return zeroBelow ? QVRMathVector() : v;
}

// Unit sum of the normals of v's triangles that belong to the sub-mesh.
QVRMathVector SubMeshVertexNormal(const QVRIPolyMesh& mesh, int v, const QVRPolyBitSet& listed, bool normalizeEach) {
  // Without `normalizeEach` the raw cross products are summed, which weights triangles by area:
  // areas 2 and 0.5 count as 4 to 1. With it they count equally, and degenerate ones count as
  // zero.
  QVRRawCollint around;
  mesh.GetTrianglesAroundVertex(v, around);
  QVRMathVector sum;
  for (int t : around.Vector()) {
    if (!listed.Test(t)) continue;
    const QVRMathVector n = TriangleNormal(mesh, t);
    sum += normalizeEach ? Unit(n, true) : n;
  }
  return Unit(sum, true);
}

// Vertices of the listed live triangles in order of first appearance; `position` maps a vertex
// number to its 0-based place.
struct SubMeshVertices {
  std::vector<int> vertices;
  std::unordered_map<int, int> position;
  // `emplace` leaves a known vertex alone and returns its old place, so adding 7, 9, 7 returns 0,
  // 1, 0 and stores two vertices.
  int Add(int v) {
    auto [it, added] = position.emplace(v, static_cast<int>(vertices.size()));
    if (added) vertices.push_back(v);
    return it->second;
  }
};

double* AllocateTriples(size_t count) { return static_cast<double*>(std::malloc(3 * count * sizeof(double))); }

void WritePosition(const QVRIPolyMesh& mesh, int v, double* out) {
  QVRMathPoint p;
  mesh.GetVertexPosition(v, p);
  out[0] = p.x(), out[1] = p.y(), out[2] = p.z();
}

void WriteVector(const QVRMathVector& n, double* out) { out[0] = n.x(), out[1] = n.y(), out[2] = n.z(); }

}  // namespace

void QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(const QVRIPolyMesh& mesh, int t, double* const normal,
                                                          unsigned char normalise) {
  QVRMathVector n = TriangleNormal(mesh, t);
  // A degenerate triangle keeps its tiny raw vector here, whereas the vertex normals replace such
  // a vector by zero.
  if (normalise) n = Unit(n, false);
  WriteVector(n, normal);
}

void QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(const QVRIPolyMesh& mesh, int t, QVRMathVector& normal,
                                                          unsigned char normalise) {
  double n[3];
  GetNormalAtTriangle(mesh, t, n, normalise);
  normal.SetCoord(n[0], n[1], n[2]);
}

QVRDylDiag QVRTqmMeshSegmentationUtilities::ExtractCoordinatesFromSubPolyMesh(QVRIPolyMesh* mesh,
                                                                              const QVRRawCollint& triangles,
                                                                              int& count, double*& xyz) {
  if (!mesh) return QVRDylDiag_MissingArgument;
  SubMeshVertices sub;
  for (int t : triangles.Vector()) {
    int v[3];
    if (!mesh->GetTriangle(t, v)) continue;
    for (int corner : v) sub.Add(corner);
  }
  // Reached when no listed triangle is live; `count` and `xyz` are left as the caller set them.
  if (sub.vertices.empty()) return QVRDylDiag_OperationFailed;
  double* out = AllocateTriples(sub.vertices.size());
  if (!out) return QVRDylDiag_NoMemory;
  for (size_t i = 0; i < sub.vertices.size(); ++i) WritePosition(*mesh, sub.vertices[i], out + 3 * i);
  count = static_cast<int>(sub.vertices.size());
  xyz = out;
  return QVRDylDiag_OK;
}

// Vertices come out by increasing number, not by first appearance as in the other two extractors,
// so an index into their arrays does not fit these.
QVRDylDiag QVRTqmMeshSegmentationUtilities::ExtractCoordinatesAndNormalsFromSubPolyMesh(
    QVRIPolyMesh* mesh, const QVRRawCollint& triangles, int& count, double*& xyz, double*& normals,
    unsigned char normalizeEach) {
  if (!mesh) return QVRDylDiag_MissingArgument;
  if (triangles.IsEmpty()) return QVRDylDiag_OperationFailed;
  QVRPolyBitSet listed(mesh->GetMaxTriangleNumber()), marked(mesh->GetMaxVertexNumber());
  std::vector<int> vertices;
  for (int t : triangles.Vector()) {
    int v[3];
    if (!mesh->GetTriangle(t, v)) continue;
    listed.Set(t);
    // The bit set keeps a vertex shared by several triangles from being stored twice.
    for (int corner : v)
      if (!marked.Test(corner) && marked.Set(corner)) vertices.push_back(corner);
  }
  if (vertices.empty()) return QVRDylDiag_OperationFailed;
  // The mesh's vertex order: increasing number.
  std::sort(vertices.begin(), vertices.end());
  double* outXyz = AllocateTriples(vertices.size());
  double* outNormals = AllocateTriples(vertices.size());
  // Both blocks are released whichever one failed, since freeing a null pointer does nothing.
  if (!outXyz || !outNormals) {
    std::free(outXyz);
    std::free(outNormals);
    return QVRDylDiag_NoMemory;
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    WritePosition(*mesh, vertices[i], outXyz + 3 * i);
    WriteVector(SubMeshVertexNormal(*mesh, vertices[i], listed, normalizeEach != 0), outNormals + 3 * i);
  }
  count = static_cast<int>(vertices.size());
  xyz = outXyz;
  normals = outNormals;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshSegmentationUtilities::ExtractSubPolyMeshData(const QVRIPolyMesh* mesh,
                                                                   const QVRRawCollint& triangles, int& count,
                                                                   double*& xyz, double*& normals, int*& indices,
                                                                   unsigned char normalizeEach) {
  if (!mesh) return QVRDylDiag_MissingArgument;
  // At least one int is requested, because malloc of zero bytes may return null and would look
  // like a lack of memory.
  int* outIndices = static_cast<int*>(std::malloc(std::max<size_t>(1, 3 * triangles.Vector().size()) * sizeof(int)));
  if (!outIndices) return QVRDylDiag_NoMemory;
  QVRPolyBitSet listed(mesh->GetMaxTriangleNumber());
  SubMeshVertices sub;
  int k = 0;
  for (int t : triangles.Vector()) {
    int v[3] = {0, 0, 0};
    const bool live = mesh->GetTriangle(t, v);
    if (live) listed.Set(t);
    // A dead triangle still takes three entries of -1, so triple k belongs to the k-th listed
    // triangle. With corners (10,11,12), a dead triangle, then (11,12,13), the indices are
    // 0,1,2,-1,-1,-1,1,2,3.
    for (int i = 0; i < 3; ++i) outIndices[3 * k + i] = live ? sub.Add(v[i]) : -1;
    ++k;
  }
  double* outXyz = sub.vertices.empty() ? nullptr : AllocateTriples(sub.vertices.size());
  double* outNormals = sub.vertices.empty() ? nullptr : AllocateTriples(sub.vertices.size());
  // An empty vertex list leads here as well, with both pointers null; the return value tells the
  // two failures apart.
  if (!outXyz || !outNormals) {
    std::free(outIndices);
    std::free(outXyz);
    std::free(outNormals);
    return sub.vertices.empty() ? QVRDylDiag_OperationFailed : QVRDylDiag_NoMemory;
  }
  // Normals need a second pass, because `listed` must be complete before the triangles around a
  // vertex are filtered with it.
  for (size_t i = 0; i < sub.vertices.size(); ++i) {
    WritePosition(*mesh, sub.vertices[i], outXyz + 3 * i);
    WriteVector(SubMeshVertexNormal(*mesh, sub.vertices[i], listed, normalizeEach != 0), outNormals + 3 * i);
  }
  count = static_cast<int>(sub.vertices.size());
  xyz = outXyz;
  normals = outNormals;
  indices = outIndices;
  return QVRDylDiag_OK;
}

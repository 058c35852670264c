/*
 * Builds one box around the triangle corners of two meshes and derives their common frame from it,
 * working in locals so that the outputs change only on success.
 */
#include "QVRPolyMeshNormalizeUtils.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyNormalizeUtils.h"

namespace {

/// Adds the used vertices of the mesh to the box; false for a non-finite one.
bool AddUsedVertices(QVRIPolyMesh* mesh, QVRMathBox& box, bool& any) {
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p[3];
    // Fails for numbers without a live triangle, which are passed over. A shared corner is added
    // several times, without effect on the box.
    if (!mesh->GetTrianglePositions(t, p[0], p[1], p[2])) continue;
    for (const QVRMathPoint& q : p) {
      if (!q.IsFinite()) return false;
      box.AddInside(q);
    }
    any = true;
  }
  return true;
}

}  // namespace

long QVRPolyMeshNormalizeUtils::NormalizeOperands(QVRIPolyMesh* first, QVRIPolyMesh* second, QVRMathBox& box,
                                                  QVRPolyExactArithmetic& exact) {
  if (!first || !second) return -1;
  QVRMathBox both;
  bool any = false;
  // `any` is carried through both calls, so one operand without triangles is accepted as long as
  // the other has some.
  if (!AddUsedVertices(first, both, any) || !AddUsedVertices(second, both, any) || !any) return -2;
  QVRPolyExactArithmetic frame;
  if (!QVRPolyNormalizeUtils::NormalizeBoundingBox(both, frame)) return -2;
  box = both;
  exact = frame;
  return 0;
}

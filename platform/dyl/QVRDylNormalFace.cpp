/*
 * Sums cross products around the closed corner loop, so the origin's position does not matter.
 */
#include "QVRDylNormalFace.h"

#include "QVRDylFace.h"
#include "QVRDylVertex.h"

QVRMathVector NormalFace(const QVRDylFace* face) {
  QVRMathVector normal;
  if (!face) return normal;
  const int n = face->GetNbEdges();
  for (int k = 1; k <= n; ++k) {
    const QVRDylVertex* a = face->GetVertex(k);
    // With n = 4, k = 4 wraps to corner 1.
    const QVRDylVertex* b = face->GetVertex(k % n + 1);
    if (!a || !b) return QVRMathVector();
    normal += a->GetPoint().AsVector().Cross(b->GetPoint().AsVector());
  }
  normal.Normalize();
  return normal;
}

/*
 * Moves the mesh's vertices in place, one by one, onto multiples of the grid step.
 */
#include "QVRPolyNormalizeOper.h"

#include "QVRIPolyMesh.h"

int QVRPolyNormalizeOper::Run() {
  QVRIPolyMesh* mesh = GetMesh();
  if (!mesh) return -1;
  const double step = m_arithmetic.GetStep();
  int moved = 0;
  for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (!mesh->IsAVertex(v) || !mesh->GetVertexPosition(v, p) || !p.IsFinite()) continue;
    QVRMathPoint snapped;
    // Snap yields a grid index, which the step turns back into a coordinate: index 5 with step
    // 0.25 gives 1.25.
    for (int i = 0; i < 3; ++i) snapped[i] = static_cast<double>(m_arithmetic.Snap(p[i])) * step;
    if (snapped != p) {
      mesh->SetVertexPosition(v, snapped);
      ++moved;
    }
  }
  return moved;
}

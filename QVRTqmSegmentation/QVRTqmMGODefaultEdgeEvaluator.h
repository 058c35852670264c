#pragma once

#include "QVRTqmMGOEdgeEvaluator.h"

class QVRIPolyMesh;

/// Straight distance between the positions of two vertices of a poly mesh (kept without a
/// reference: the geodesic operator that made the evaluator holds one). -1.0 without mesh or when
/// a vertex is not live.
class QVRTqmMGODefaultEdgeEvaluator : public QVRTqmMGOEdgeEvaluator {
public:
  explicit QVRTqmMGODefaultEdgeEvaluator(QVRIPolyMesh* mesh) : m_mesh(mesh) {}
  double Evaluate(int vertex1, int vertex2) override;

private:
  QVRIPolyMesh* m_mesh;
};

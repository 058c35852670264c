#pragma once

#include <functional>
#include <vector>

#include "QVRTestMeshes.h"

#include "QVRTqmFieldMeshData.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRGeoFactory.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRTqmFlowLinesComputation;

namespace QVRTestMeshes {

/// nx x ny cells of hx x hy on [0, nx hx] x [0, ny hy] in z = 0, each cut along its rising
/// diagonal; point (i, j) is number j (nx + 1) + i + 1.
QVRTestMesh Rectangle(int nx, int ny, double hx, double hy);
/// An open tube of radius r around the z axis: `sectors` points around, `rings` rows of height h
/// from z = 0, triangles facing outwards; point i of ring j is number j sectors + i + 1.
QVRTestMesh Tube(int sectors, int rings, double r, double h);

}  // namespace QVRTestMeshes

/// The points of flow f of a flow set, in order (each inner point twice).
std::vector<QVRMathPoint> QVRTestFlowPoints(const QVRTqmFlowSet& set, int f);
/// The flows below `count` that have points, in increasing order.
std::vector<int> QVRTestLiveFlows(const QVRTqmFlowSet& set, int count);
/// Distance from p to the polyline of flow f of a flow set.
double QVRTestDistanceToFlow(const QVRTqmFlowSet& set, int f, const QVRMathPoint& p);

/// A polygon with a field known in closed form, in the form the harmonic field hands to the flow
/// engines: per triangle the unit gradient (the given direction projected on its plane), the iso
/// direction (normal x gradient) and the centroid; the mesh description with the polygon's border
/// loops as open and initial loops; no critical point and no constraint until the test adds them.
class QVRTestFlowField {
public:
  using Direction = std::function<QVRMathVector(const QVRMathPoint& centroid)>;

  QVRTestFlowField(const QVRTestMesh& mesh, const Direction& gradient, double resolution = 1.0e-3);
  ~QVRTestFlowField();
  QVRTestFlowField(const QVRTestFlowField&) = delete;
  QVRTestFlowField& operator=(const QVRTestFlowField&) = delete;

  /// The rectangle [0, 8] x [0, 5] of unit cells with the field x (gradient +x, iso +y).
  static QVRTestFlowField* LinearRectangle();
  /// The tube of radius 2 and height 6 (16 sectors, 6 rings) with the field z (gradient +z, iso
  /// around the axis).
  static QVRTestFlowField* LinearTube();

  QVRGeoFactory& Factory() { return m_factory; }
  QVRFyrPolygon* Polygon() { return m_polygon; }
  const QVRTqmFieldMeshData& MeshData() const { return m_meshData; }
  int TriangleCount() const { return static_cast<int>(m_gradients.size()); }
  QVRMathVector* Gradients() { return m_gradients.data(); }
  QVRMathVector* IsoVectors() { return m_isoVectors.data(); }
  QVRMathPoint* Centroids() { return m_centroids.data(); }
  QVRRawCollint& Maxima() { return m_maxima; }
  QVRRawCollint& Minima() { return m_minima; }
  QVRRawCollint& Saddles() { return m_saddles; }
  /// The mesh description; the test may edit its lists before handing it out.
  QVRTqmFieldMeshData& EditMeshData() { return m_meshData; }
  /// A new constraint on the vertices, kept (and released) by the field.
  QVRTqmP2QConstraint* AddConstraint(const std::vector<int>& vertices, double value, bool closed);
  QVRListPtrQVRTqmP2QConstraint& Constraints() { return m_constraints; }
  /// Vertices of border loop k (1-based, in the polygon's border order, first vertex not repeated).
  std::vector<int> BorderLoop(int k) const;

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  std::vector<int> m_vertexNumbers;
  std::vector<int> m_inverse;
  std::vector<QVRMathVector> m_gradients;
  std::vector<QVRMathVector> m_isoVectors;
  std::vector<QVRMathPoint> m_centroids;
  std::vector<std::vector<int>> m_loops;
  QVRRawCollint m_maxima, m_minima, m_saddles;
  QVRTqmFieldMeshData m_meshData;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
};

/// Feeds a flow-lines computation with the field in the order of the polygon-to-base-mesh
/// operator: the field's critical points (no constrained vertex), no field values, its mesh
/// description as it stands, its constraints and its triangle vectors.
void QVRTestFeedFlowLines(QVRTestFlowField& field, QVRTqmFlowLinesComputation& flows);

#pragma once

#include <vector>

#include "QVRMathPoint.h"
#include "QVRPolyExactArithmetic.h"

class QVRIPolyMesh;

/// Cell of a mesh that holds a crossing point: kind 0 the vertex `a`, 1 the edge a-b (vertex
/// numbers, a < b), 2 the triangle `a`.
struct QVRPolyBooleanCell {
  int kind = -1;
  int a = 0;
  int b = 0;
  bool operator==(const QVRPolyBooleanCell& o) const { return kind == o.kind && a == o.a && b == o.b; }
};

/// The crossings of two triangle meshes: points, the segments between them, and for every pair of
/// crossing triangles the segment they share. Points and segments are numbered from 1: point k is
/// points[k - 1].
struct QVRPolyBooleanSegments {
  struct Point {
    QVRMathPoint position;
    QVRPolyBooleanCell onFirst;   ///< the cell of the first mesh that holds it
    QVRPolyBooleanCell onSecond;  ///< the cell of the second mesh that holds it
  };
  struct Segment {
    int first;   ///< the lower point number
    int second;  ///< the higher point number
  };
  struct Crossing {
    int firstTriangle;
    int secondTriangle;
    int segment;
  };
  std::vector<Point> points;
  std::vector<Segment> segments;
  std::vector<Crossing> crossings;
};

/// Crossings of two triangle meshes in an exact-arithmetic frame (see QVRPolyMeshNormalizeUtils).
/// The combinatorial decisions (which vertex lies on which side of a triangle's plane, where an
/// edge goes through a triangle) are made exactly on the coordinates snapped to the frame's grid,
/// so a point on a shared edge or vertex is one point for every triangle pair that meets it, and
/// the segments chain into curves. Positions are then computed from the original coordinates.
/// Pairs of coplanar triangles, triangles without area and pairs that touch at a single point give
/// no segment. The operator holds no reference: the meshes must outlive it.
class QVRPolyBooleanSegmentsOper {
public:
  QVRPolyBooleanSegmentsOper(const QVRPolyExactArithmetic& exact, QVRIPolyMesh* first, QVRIPolyMesh* second)
      : m_exact(exact), m_first(first), m_second(second) {}

  /// The boolean operation the segments are for; they are the same for every operation.
  void SetOperation(int operation) { m_operation = operation; }
  int GetOperation() const { return m_operation; }

  /// Computes the crossings. Returns 0 (also when the meshes do not cross); QVR_E_POINTER without
  /// a mesh; QVR_E_FAIL for a used vertex with a non-finite position or one outside the frame.
  long Run();
  /// The crossings of the last successful Run; null when the meshes do not cross.
  const QVRPolyBooleanSegments* GetIntersectionSegments() const {
    return m_segments.segments.empty() ? nullptr : &m_segments;
  }

private:
  QVRPolyExactArithmetic m_exact;
  QVRIPolyMesh* m_first;
  QVRIPolyMesh* m_second;
  int m_operation = 2;
  QVRPolyBooleanSegments m_segments;
};

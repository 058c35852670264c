#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmQuadCoverGraph.h"
#include "QVRTqmQuadCoverNeighbourhood.h"
#include "QVRTqmQuadCoverTools.h"

#include "QVRMathVector.h"

#include <array>
#include <memory>
#include <vector>

class QVRIPolyMesh;

/// Template corners of a triangle; {0, 0, 0} where the triangle keeps its mesh corners.
using QVRTqmTemplateCorners = std::array<int, 3>;

/// The mesh cut open along its cut graph (the template mesh) and the least-squares parameter
/// domain over it. The mesh (numbered without gaps) is borrowed and must outlive the object.
class QVRTQM_API QVRTqmQuadCoverParameterization {
public:
  explicit QVRTqmQuadCoverParameterization(QVRIPolyMesh* mesh);
  ~QVRTqmQuadCoverParameterization();
  QVRTqmQuadCoverParameterization(const QVRTqmQuadCoverParameterization&) = delete;
  QVRTqmQuadCoverParameterization& operator=(const QVRTqmQuadCoverParameterization&) = delete;

  /// Combs the frames S1, S2 (T each) in place by quarter turns across the uncut edges, splits
  /// every cut vertex into one copy per wedge between cut edges (copies numbered V+1, V+2, ...),
  /// and adds the template's vertices and triangles to `templateMesh` (empty on entry). `corners`
  /// receives T blocks and `origins` the mesh vertex of each template vertex; `graph` the cut.
  /// Nothing is done without mesh or template mesh, or when the sizes do not match.
  void ComputeTemplateMesh(const QVRTqmListOfEdge& cut, const std::vector<QVRTqmRotationBlock>& blocks,
                           const QVRTqmListOfVertex& extraCutVertices, std::vector<QVRMathVector>& S1,
                           std::vector<QVRMathVector>& S2, std::vector<QVRTqmTemplateCorners>& corners,
                           std::vector<int>& origins, QVRTqmQuadCoverGraph& graph, QVRIPolyMesh* templateMesh);

  /// Solves for (u, v) per template vertex so that their gradients follow (S1, S2) in the
  /// area-weighted least-squares sense, the lowest vertex of each template component held at
  /// (0, 0), and fills `paramMesh` (empty on entry) with the n vertices at (u, v, 0), shifted so
  /// that the smallest solved u and v are 0, over the template triangles. Triangles without area
  /// or whose frame is degenerate in their plane add nothing. Returns 0, or 1 with `paramMesh`
  /// left empty (a corner outside 1..n, a singular system or a failed solve).
  int MinimizeEnergyOptimize(const std::vector<QVRTqmTemplateCorners>& corners, int n,
                             const std::vector<QVRMathVector>& S1, const std::vector<QVRMathVector>& S2,
                             QVRIPolyMesh* paramMesh);

private:
  QVRIPolyMesh* m_mesh;
  std::shared_ptr<QVRTqmQuadCoverNeighbourhood> m_neighbourhood;
  int m_nbTriangles = 0;
  int m_nbVertices = 0;
};

/// The triangle of edge {a, b} that holds the oriented edge b -> a (b just before a in its corner
/// order); 0 when none or without mesh.
QVRTQM_API int FindTriangleWithOrientedEdge(int a, int b, QVRIPolyMesh* mesh);

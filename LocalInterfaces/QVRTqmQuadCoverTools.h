#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmQuadCoverNeighbourhood.h"

#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <array>
#include <memory>
#include <vector>

class QVRGeoFactory;
class QVRIPolyMesh;
class QVRPolyGeoUtil;
class QVRPolyTopoUtil;
class QVRTolerance;

/// Rotation data of one triangle: entries 0..2 the triangles across its sides (0 where there is
/// none), 3..5 the matching (0..3 quarter turns) of each, 6..8 the angle to each neighbour's frame
/// in radians.
using QVRTqmRotationBlock = std::array<double, 9>;

/// Per-vertex principal directions of a triangle poly mesh (numbered without gaps) from the
/// dihedral-angle tensor over the edges at each vertex, with cached triangle and vertex normals.
/// The mesh is borrowed and must outlive the estimator.
class QVRTQM_API QVRTqmQuadCoverCurvature {
public:
  QVRTqmQuadCoverCurvature(QVRGeoFactory* factory, QVRIPolyMesh* mesh);
  virtual ~QVRTqmQuadCoverCurvature();
  QVRTqmQuadCoverCurvature(const QVRTqmQuadCoverCurvature&) = delete;
  QVRTqmQuadCoverCurvature& operator=(const QVRTqmQuadCoverCurvature&) = delete;

  /// Evaluates every vertex once; later queries read the stored values. 1 without mesh, else 0.
  int EvalAllCurvatureDirections();
  /// 0 with the curvatures k1, k2 (inverse length unit, |k1| <= |k2|) and the directions set (d1
  /// goes with the larger value's eigenvector), 1 when the vertex fails (outputs untouched). A vertex
  /// whose curvatures both stay below 0.05 divided by the mesh's bounding-box diagonal is flat:
  /// k1 = k2 = 0 and a frame from a fixed axis.
  int EvalVertexCurvatureDirection(int v, double& k1, double& k2, QVRMathVector& d1, QVRMathVector& d2);
  /// Cached unit normal of triangle t (zero when it cannot be computed).
  void GetTriangleNormal(int t, double normal[3]);
  int GetNbNormalCalls() const { return m_nbNormalCalls; }

private:
  QVRMathVector TriangleNormal(int t);
  QVRMathVector VertexNormal(int v);

  QVRIPolyMesh* m_mesh;
  std::shared_ptr<QVRTqmQuadCoverNeighbourhood> m_neighbourhood;
  std::unique_ptr<QVRPolyGeoUtil> m_geoUtil;
  const QVRTolerance* m_tolerance = nullptr;
  double m_scale = 0.0;  // bounding-box diagonal of the mesh
  std::vector<QVRMathVector> m_triangleNormals, m_vertexNormals;
  std::vector<unsigned char> m_triangleNormalDone, m_vertexNormalDone;
  bool m_computed = false;
  std::vector<double> m_k1, m_k2;
  std::vector<QVRMathVector> m_d1, m_d2;
  std::vector<int> m_status;
  int m_nbNormalCalls = 0;
};

/// Cross field per triangle from the vertex directions: one frame per triangle from its corners'
/// directions, then one averaging pass over the triangles with three neighbours.
class QVRTQM_API QVRTqmQuadCoverFrameTools {
public:
  QVRTqmQuadCoverFrameTools(QVRGeoFactory* factory, QVRIPolyMesh* mesh);
  virtual ~QVRTqmQuadCoverFrameTools() = default;
  QVRTqmQuadCoverFrameTools(const QVRTqmQuadCoverFrameTools&) = delete;
  QVRTqmQuadCoverFrameTools& operator=(const QVRTqmQuadCoverFrameTools&) = delete;

  /// Frames and curvature weights (mean k1, mean k2 of the corners), T each; nothing without mesh
  /// or when `normals` does not hold T vectors.
  void ComputeCurvatureFrames(const std::vector<QVRMathVector>& normals, std::vector<QVRMathVector>& frame1,
                              std::vector<QVRMathVector>& frame2, std::vector<double>& weight1,
                              std::vector<double>& weight2);

private:
  QVRIPolyMesh* m_mesh;
  QVRGeoFactory* m_factory;
  std::shared_ptr<QVRTqmQuadCoverNeighbourhood> m_neighbourhood;
};

/// Matching of the frame (d1s, d2s) of a neighbour s to the frame of triangle t: k the quarter
/// turn (0..3) closest to it, angle the signed angle from d1t to the turned d1s.
QVRTQM_API void ComputeMatching(const QVRMathVector& d1t, const QVRMathVector& d2t, const QVRMathVector& d1s,
                                const QVRMathVector& d2s, const QVRMathVector& nt, const QVRMathVector& ns, int& k,
                                double& angle);

/// Rotation data, branch points and angle smoothing of a cross field on a poly mesh.
class QVRTQM_API QVRTqmQuadCoverMeshTools {
public:
  explicit QVRTqmQuadCoverMeshTools(QVRIPolyMesh* mesh);
  virtual ~QVRTqmQuadCoverMeshTools();
  QVRTqmQuadCoverMeshTools(const QVRTqmQuadCoverMeshTools&) = delete;
  QVRTqmQuadCoverMeshTools& operator=(const QVRTqmQuadCoverMeshTools&) = delete;

  /// One block per triangle (blocks resized to T, each zeroed first).
  void ComputeRotations(const std::vector<QVRMathVector>& d1, const std::vector<QVRMathVector>& d2,
                        const std::vector<QVRMathVector>& normals, std::vector<QVRTqmRotationBlock>& blocks) const;
  /// Appends, in increasing order, the inner vertices whose fan matchings do not sum to a multiple
  /// of 4. A fan that cannot be ordered counts the matchings of the triangles reached.
  void FindBranchPoints(const std::vector<QVRTqmRotationBlock>& blocks, QVRRawCollint& out) const;
  /// Minimises the smoothness energy over one angle per triangle (L-BFGS) starting from `angles`
  /// (T values, radians), which receive the result. Returns the final energy.
  double SmoothAngles(const std::vector<double>& W1, const std::vector<double>& W2,
                      const std::vector<QVRTqmRotationBlock>& blocks, double lambda, std::vector<double>& angles) const;

private:
  QVRIPolyMesh* m_mesh;
  std::shared_ptr<QVRTqmQuadCoverNeighbourhood> m_neighbourhood;
  std::unique_ptr<QVRPolyTopoUtil> m_topoUtil;
  std::unique_ptr<QVRPolyGeoUtil> m_geoUtil;
};

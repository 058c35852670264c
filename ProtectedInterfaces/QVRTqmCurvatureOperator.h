#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRefHolder.h"

#include <memory>

class QVRCloudCSMCurvatures;
class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRMathVector;
class QVRTqmMeshForCurvature;
class QVRTqmPolyMeshVertexPAttributeLayer;

/// Principal curvatures of a triangle mesh at a vertex, ordered so that |k1| <= |k2| (equal
/// absolute values keep their order), with on request the principal directions (dir1 goes with
/// k1) and the vertex normal. The mesh is read only through its QVRTqmMeshForCurvature.
///
/// Two estimators, chosen once at construction by the old-algorithm flag:
/// - 0 (default): the curvature tensor over a ball whose radius is the mean distance from the
///   vertex to its neighbours, or 0.98 x the distance to the first neighbour (in neighbour order)
///   that is sharp and not open when there is one. With outward normals a sphere of radius r has
///   k1 = k2 = 1/r.
/// - 1: a paraboloid z = a x^2 + b x y + c y^2 fitted to the one-ring in the frame of the vertex
///   normal (values, and directions at a border vertex); the directions of an interior vertex come
///   from the normal-cycle tensor of its one-ring edges.
///
/// Results: 0 on success, 1 when the estimator fails, -666 when the operator has no mesh (both
/// overloads on the old road, the seven-argument one on either road). Nothing is thrown. One
/// operator serves one thread at a time.
class QVRTQM_API QVRTqmCurvatureOperator {
public:
  /// What the tensor routines fill.
  struct StructCurvatureData {
    double k1 = 0.0;
    double k2 = 0.0;
    double dir1[3] = {0.0, 0.0, 0.0};
    double dir2[3] = {0.0, 0.0, 0.0};
    double normal[3] = {0.0, 0.0, 0.0};
  };

  /// Takes one reference on the mesh (may be null: every query then fails). With the old flag set
  /// writes "/!\\ Utilisation de l'ancien algo de courbure\n" to the debug stream.
  QVRTqmCurvatureOperator(QVRTqmMeshForCurvature* mesh, unsigned char oldAlgorithm);
  /// Releases the mesh reference and deletes the tensor object.
  virtual ~QVRTqmCurvatureOperator();
  QVRTqmCurvatureOperator(const QVRTqmCurvatureOperator&) = delete;
  QVRTqmCurvatureOperator& operator=(const QVRTqmCurvatureOperator&) = delete;

  /// k1, k2 of the vertex (absolute values after SetUnsignCurvatures(1)). Outputs are 0 when the
  /// estimator fails.
  int GetCurvatures(int vertex, double& k1, double& k2);
  /// k1, k2, their directions and the vertex normal, three doubles each (the three pointers must
  /// not be null), each of unit length when `normalise` is not 0. The unsigned setting is applied
  /// only on the old road.
  int GetCurvatures(int vertex, double& k1, double& k2, double* dir1, double* dir2, double* normal,
                    unsigned char normalise);
  /// Mean area of the mesh's triangles; -666.0 without mesh, 0.0 for a mesh without triangle.
  double GetMeanTriangleArea();
  /// Non-zero: the three-argument GetCurvatures gives absolute values.
  void SetUnsignCurvatures(unsigned char unsign);
  /// Always 0.
  unsigned char IsOpenVertex();

private:
  int GetCurvatOnVertex(QVRTqmMeshForCurvature* mesh, int vertex, double& k1, double& k2, QVRMathVector& dir1,
                        QVRMathVector& dir2);
  QVRDylDiag ComputeCurvaturesQSR(int vertex, double& k1, double& k2, double* dir1, double* dir2);
  QVRDylDiag ComputeCurvatureDirectionsCSM03(int vertex, StructCurvatureData& data);
  /// Bit 0 of the vertex element's flags; 0 without mesh or element.
  unsigned char IsSharp(int vertex);
  /// Whether the vertex element is sharp and not on an open border.
  bool IsSharpAndNotOpen(int vertex);

  unsigned char m_oldAlgorithm;
  unsigned char m_unsigned = 0;
  unsigned char m_closedOneRing = 0;
  QVRRefHolder<QVRTqmMeshForCurvature> m_mesh;
  std::unique_ptr<QVRCloudCSMCurvatures> m_tensor;
};

/// A new operator on a new adaptor over the polygon (the operator holds the adaptor's only
/// reference); null for a null polygon or when the adaptor cannot be made. The caller deletes it.
QVRTQM_API QVRTqmCurvatureOperator* QVRTqmCreateCurvatureOperator(QVRFyrPolygon* polygon, unsigned char oldAlgorithm);
/// The same over a poly mesh and its vertex attribute layer (borrowed, may be null: no vertex is
/// then sharp).
QVRTQM_API QVRTqmCurvatureOperator* QVRTqmCreateCurvatureOperator(QVRIPolyMesh* mesh,
                                                                 QVRTqmPolyMeshVertexPAttributeLayer* layer,
                                                                 unsigned char oldAlgorithm);

#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRRawColl.h"

#include <memory>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRMathPoint;
class QVRTqmCotangentField;

/// Finds where a polygon should carry conversion constraints: it closes the polygon's inner holes,
/// splits the edges between constraints of different values, solves a harmonic field and makes a
/// one-vertex constraint of every extremum of the field that is not constrained yet, valued with
/// the field.
///
/// The caller's polygon is edited: the hole fills are removed again by the destructor, the edge
/// splits stay. Vertex numbers are the polygon's (1-based). One operator serves one Run.
class QVRTQM_API QVRTqmComputeAutoConstraints {
public:
  /// Factory and polygon are borrowed.
  QVRTqmComputeAutoConstraints(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  virtual ~QVRTqmComputeAutoConstraints();
  QVRTqmComputeAutoConstraints(const QVRTqmComputeAutoConstraints&) = delete;
  QVRTqmComputeAutoConstraints& operator=(const QVRTqmComputeAutoConstraints&) = delete;

  /// The constraints the polygon has already (borrowed, may be null). Their vertices are fixed at
  /// their values; a vertex of two constraints keeps the first one's value.
  void SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// 0 on success; 1 without polygon or factory, for an unreadable border, when a fixed vertex's
  /// neighbours cannot be listed, for given constraints of different values, or when no vertex
  /// can be chosen to hold; otherwise the failing solve's code.
  int Run();
  /// Empties the list and appends every automatic constraint with one more reference, which the
  /// caller releases; their number.
  int GetAutoConstraints(QVRListPtrQVRTqmP2QConstraint& constraints);

  /// No effect; 0.
  int RunSkyLine_AutoClose();
  /// No effect.
  void EstimateValue();
  /// Whether the vertex lies on a border of the polygon after hole closing.
  bool VertexOnBoundary(int vertex) const;
  /// Shows the field's maxima, minima and saddles as debug points of the factory.
  void VisuCriticalPoints(QVRGeoFactory* factory);

  // The cotangent weights and solves of the field.
  /// Cotangent weight of edge a-b (of the half angles when `half`); 0 for no triangle on the edge.
  double GetWeightOnEdge(int a, int b, unsigned char half);
  /// The angle (radians) of the triangle at its vertex other than a and b; 0 when the triangle
  /// does not hold both.
  unsigned char GetOppositeAngle(int a, int b, int triangle[3], double& angle);
  /// The triangle's vertex other than a and b; 0 when it does not hold the edge a-b.
  int GetOppositeVertex(int a, int b, int triangle);
  /// 0.5 x GetWeightOnEdge(a, b, 0).
  double GetCotWeightFormula(int a, int b);
  /// Dirichlet solve with the given constraints' vertices fixed: 0, 1 or the solver's code.
  int RunSkyLine();
  /// Opening solve with the solve's fixed vertices held at zero: 0, 1 or the solver's code.
  int RunSkyLine_AutoOpen();

private:
  // Result codes of Run, besides those of its steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  int RunSteps();
  void ClosedPolygone();
  int ChooseAndSolve();
  int ComputeOneConstraint(int& vertex);
  int ChooseByValence(int& vertex);
  int ChooseByAxes(int& vertex, bool& solved);
  int ChooseByBending(int& vertex);
  int SolvePair(int a, int b, int& vertex);
  int projectPtOnFyrPolyg(const QVRMathPoint& point, double& distance);
  void MakeAutoConstraints();
  /// Drops the extrema of the field that some vertex near them goes beyond (sign 1 maxima, -1 minima).
  void KeepDominantExtrema(QVRRawCollint& extrema, double sign) const;

  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;
  std::unique_ptr<QVRTqmCotangentField> m_field;
  QVRRawCollint m_fixedVertices;
  QVRRawColldouble m_fixedValues;
  QVRRawCollint m_solveFixedVertices;
  QVRRawCollint m_openBoundaryVertices;
  QVRRawCollint m_boundaryVertices;
  int m_nbBorders = 0;
  QVRRawCollint m_maxima;
  QVRRawCollint m_minima;
  QVRRawCollint m_saddles;
  QVRRawCollint m_holeFillTriangles;
  QVRRawCollint m_holeFillVertices;
  QVRRawCollint m_splitTriangles;
  int m_nbClosedHoles = 0;
  std::vector<QVRRawCollint> m_borderLoops;
  int m_chosenVertex = -1;
  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  QVRListPtrQVRTqmP2QConstraint m_autoConstraints;
  double m_valueThreshold = 0.0;
  double m_resolution = 0.0;
};

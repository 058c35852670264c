#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFeatureLinesDetectionOperatorBase.h"

#include "QVRRawColl.h"

#include <memory>

class QVRTqmFeatureLinesTriangleAttribute;
class QVRTqmFeatureLinesVertexAttribute;

/// Ridge and valley pieces of a point-cloud polygon: per vertex the principal curvatures (k1 with
/// the smaller absolute value, reported as Kmin; k2 as Kmax) and the derivative of each along its
/// own principal direction (its extremality); per triangle the segment where an extremality
/// changes sign. Vertices on a free border and umbilic vertices (|k1 - k2| x scale < 0.005, scale
/// = box diagonal / sqrt 2) are not differentiated: their extremalities stay 0.
///
/// Opens an access session on the polygon when none is open and never closes it. From Run until
/// the destructor the operator's records are attached to the polygon's vertices and triangles;
/// the polygon must carry no attribute of its own meanwhile.
///
/// Diagnostics (Run): 0; 1 without polygon; 51 a missing polygon or memory; 73 no curvature
/// operator; 50 a failed curvature query, a ring triangle without the expected vertices or a ring
/// that reaches a free border; 63 an inconsistent ring.
class QVRTQM_API QVRTqmFeatureLinesOperator : public QVRTqmFeatureLinesDetectionOperatorBase {
public:
  explicit QVRTqmFeatureLinesOperator(QVRFyrPolygon* polygon);

  /// The pieces of the last Run, 6 doubles each (first point, then second point), in triangle
  /// order, in new arrays the caller frees with delete[]; an array is null and its count 0 for a
  /// kind without piece. 51 (outputs null and 0) when an allocation fails, else 0.
  QVRDylDiag GetLocalLines(double*& kminLines, int& kminCount, double*& kmaxLines, int& kmaxCount);
  /// Empties `umbilics`, then appends the umbilic vertices of the last Run; their number.
  int GetUmbilics(QVRRawCollint& umbilics);

protected:
  /// Detaches every record from the polygon and frees them.
  ~QVRTqmFeatureLinesOperator() override;
  QVRDylDiag RunOperator() override;

private:
  QVRDylDiag ComputeCurvaturesOnVertices();
  QVRDylDiag ComputeExtremalities();
  QVRDylDiag ExtractLinesFromRegularTriangles();
  QVRDylDiag ExtremalityOfVertex(int vertex);
  QVRDylDiag GetOneRing(int vertex, QVRRawCollint& ringVertices, QVRRawCollint& ringTriangles, unsigned char& open);
  QVRDylDiag CheckTriangle(int triangle, int a, int b, int c);
  int GetThirdVertex(int triangle, int a, int b) const;
  void RemoveAttributesOnVertices();
  void RemoveAttributesOnTriangles();

  double m_scale = 1.0;
  std::unique_ptr<QVRTqmFeatureLinesVertexAttribute[]> m_vertexAttributes;
  std::unique_ptr<QVRTqmFeatureLinesTriangleAttribute[]> m_triangleAttributes;
  int m_nbVertices = 0;
  int m_nbTriangles = 0;
  int m_kminCount = 0;
  int m_kmaxCount = 0;
};

/// A new operator (count 1) on the polygon; null for a null polygon.
QVRTQM_API QVRTqmFeatureLinesOperator* QVRTqmCreateFeatureLinesOperator(QVRFyrPolygon* polygon);

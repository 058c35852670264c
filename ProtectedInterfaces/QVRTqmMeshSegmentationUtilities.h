#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRIPolyMesh;
class QVRMathVector;

/// Reads sets of triangles of a poly mesh. Triangle lists hold 1-based triangle numbers; output
/// arrays are allocated with malloc and freed by the caller with free(); coordinates and normals
/// are consecutive triples, one per vertex; index triples are 0-based positions in the vertex
/// output. A normalisation is skipped (the vector kept, or zero for a sum) when the squared length
/// does not exceed a small threshold of the platform's default tolerance.
///
/// Diagnostics: 0; 1 null mesh; 50 empty list or no vertex; 51 allocation failure or no vertex
/// iterator. On failure nothing is handed out (outputs untouched) and nothing leaks.
class QVRTQM_API QVRTqmMeshSegmentationUtilities {
public:
  /// (p2 - p1) x (p3 - p1) of triangle t in the mesh's corner order, of unit length when
  /// `normalise` is not 0. Zero for a dead triangle.
  static void GetNormalAtTriangle(const QVRIPolyMesh& mesh, int t, double* const normal, unsigned char normalise);
  static void GetNormalAtTriangle(const QVRIPolyMesh& mesh, int t, QVRMathVector& normal, unsigned char normalise);
  /// The vertices of the listed triangles in order of first appearance, with their positions.
  /// Numbers that are not live triangles are skipped.
  static QVRDylDiag ExtractCoordinatesFromSubPolyMesh(QVRIPolyMesh* mesh, const QVRRawCollint& triangles,
                                                      int& count, double*& xyz);
  /// The vertices of the listed triangles in increasing number, with their positions and their
  /// normals on the sub-mesh (the unit sum of the normals of their listed triangles, each first
  /// made of unit length when `normalizeEach` is not 0).
  static QVRDylDiag ExtractCoordinatesAndNormalsFromSubPolyMesh(QVRIPolyMesh* mesh, const QVRRawCollint& triangles,
                                                                int& count, double*& xyz, double*& normals,
                                                                unsigned char normalizeEach);
  /// The vertices of the listed triangles in order of first appearance, with positions, sub-mesh
  /// normals and one index triple per listed triangle (-1, -1, -1 for a number that is not a live
  /// triangle).
  static QVRDylDiag ExtractSubPolyMeshData(const QVRIPolyMesh* mesh, const QVRRawCollint& triangles, int& count,
                                           double*& xyz, double*& normals, int*& indices,
                                           unsigned char normalizeEach);
};

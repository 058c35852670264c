#pragma once

#include "QVRTqmExport.h"

#include "QVRKyvSubdivisionMappingOperator.h"

#include <vector>

class QVRTqmP2QSubdivisionMappingFaceAttribute;
class QVRTqmP2QSubdivisionMappingVertexAttribute;

/// Mapping of a base mesh made by the polygon-to-quad conversion onto the input triangles,
/// through the P2Q attributes that the faces-support extraction attached to its cells: a vertex
/// maps to its vertex attribute's point, a face point to its face attribute's evaluation, an edge
/// point to the point of the edge's first face.
///
/// Cells are found by their cell rank (key 0), which the extraction set to 1..n in list order;
/// the numbering must still hold when the operator runs and is queried. Run collects the
/// attributes (every face and vertex must have one) and keeps a reference on each; the
/// destructor detaches from the cells those that are still attached and releases its references.
///
/// A face whose attribute does not follow its patch's border maps its edges from chords: the
/// chords of a flattened patch shared by several faces, or chords projected on its patch (direct
/// projection). Its evaluation is blended so that along every edge shared with a face that maps
/// it more closely (following its border, before a shared chord, before a projected one) it gives
/// that face's points: the difference between the two along the edge is added, weighted to vanish
/// on the other edges.
///
/// Query diagnostics: 1 a missing output or vertex, a level outside 0..30 (1..30 on a triangular
/// face or an edge read in one); 51 no attribute at the cell's rank; 53 an edge without face;
/// 54 no edge; the attribute's evaluation diagnostic otherwise.
class QVRTQM_API QVRTqmP2QSubdivisionMappingOperator : public QVRKyvSubdivisionMappingOperator {
public:
  explicit QVRTqmP2QSubdivisionMappingOperator(QVRDylMesh* baseMesh);

  QVRDylDiag GetMappingPoint(QVRDylVertex* vertex, int level, double* out) override;
  QVRDylDiag GetMappingPoint(QVRDylEdge* edge, int i, int level, double* out) override;
  QVRDylDiag GetMappingPoint(QVRDylFace* face, int i, int j, int subQuad, int level, double* out) override;
  QVRDylDiag GetMappingPoint(QVRDylFace* face, int i, int j, int level, double* out) override;

  /// Point (i, j) of a quad face at a level: s = i / 2^level, t = j / 2^level.
  QVRDylDiag EvalUVOnQuadFace(QVRDylFace* face, int i, int j, int level, double* out);
  /// Point (i, j) of a sub-quad of a triangular face: s = i / 2^(level-1), t = j / 2^(level-1).
  QVRDylDiag EvalUVOnTriangularFace(QVRDylFace* face, int i, int j, int subQuad, int level, double* out);

  /// Detaches the collected attributes still attached to their cells and drops the operator's
  /// references. 0; 52 without base mesh; 62 without face or vertex list; 53 or 55 for a null
  /// cell in a list (the collected references are dropped in every case).
  QVRDylDiag ReleaseAllMappingAttributes();

protected:
  ~QVRTqmP2QSubdivisionMappingOperator() override;
  /// Collects the attributes by rank: 52 without base mesh, 62 without lists, 53 or 55 for a
  /// null cell, 51 for a cell without attribute (nothing kept). Else the base's diagnostic.
  QVRDylDiag RunOperator() override;

private:
  QVRTqmP2QSubdivisionMappingFaceAttribute* FaceAttribute(const QVRDylFace* face) const;
  /// Evaluation of the face's own attribute at (s, t) of a quad or of a triangle's sub-quad.
  QVRDylDiag EvalOwn(QVRDylFace* face, double s, double t, int subQuad, double* out);
  /// The face's point: its own, blended with its neighbours (see the class comment).
  QVRDylDiag EvalFace(QVRDylFace* face, double s, double t, int subQuad, double* out);
  /// Adds to `out`, the face's own point at (s, t, subQuad), the weighted differences with the
  /// neighbours that map their shared edges more closely, along those edges.
  QVRDylDiag BlendWithNeighbours(QVRDylFace* face, double s, double t, int subQuad, double* out);
  void DropReferences();

  std::vector<QVRTqmP2QSubdivisionMappingFaceAttribute*> m_faceAttributes;
  std::vector<QVRTqmP2QSubdivisionMappingVertexAttribute*> m_vertexAttributes;
};

#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <vector>

/// Dense matrices of the field-aligned remesher: one column per face or vertex, column-major.
using QVRRemeshFaceMatrix = Eigen::Matrix<uint32_t, Eigen::Dynamic, Eigen::Dynamic>;
using QVRRemeshVertexMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic>;

/// One irregular vertex of the last result: its column, its number of faces, 1 when it is on a border.
struct InstantMeshesRecord {
  uint32_t VertexIdx;
  uint32_t Valence;
  uint32_t OnBorder;
};
static_assert(sizeof(InstantMeshesRecord) == 12, "records are three 32-bit words");

/// Field-aligned quad remesher: orientation field, position field and extraction over a
/// multiresolution hierarchy of the input triangle mesh. Made by QVRCreateInstantMeshes and destroyed
/// by Delete(). The virtual operations keep their order: callers reach them by slot.
///
/// Without any setter the remesher outputs a pure-quad mesh of about half as many faces as the
/// input has triangles, extrinsic smoothing, borders aligned, creases not detected.
class InstantMeshes {
public:
  /// Destroys the object; iFlags is 1 (the object was made by the factory).
  virtual void Delete(int iFlags = 1) = 0;
  /// Number of output faces. Below 1: derived from the input (triangles / 2, or the edge length).
  virtual void SetTargetFaceCount(int iFaces) = 0;
  /// Output edge length, in the input's units; wins over the face count when > 0 and finite.
  virtual void SetTargetEdgeLength(float iLength) = 0;
  /// Dihedral angle in degrees above which an input edge is a crease the field aligns to; <= 0: none.
  virtual void SetSharpnessAngle(float iDegrees) = 0;
  /// Extrinsic (true, default) or intrinsic smoothing of both fields.
  virtual void SetExtrinsic(bool iExtrinsic) = 0;
  /// Align the fields to the input's borders (default true).
  virtual void SetAlignToBoundaries(bool iAlign) = 0;
  /// Vertices the fields align to, as 0-based columns of the input vertex matrix; the edges joining
  /// two listed vertices are aligned like creases. Entries below 0 or beyond the last column are
  /// ignored. A non-empty list replaces the border alignment.
  virtual void SetImposedAlignment(const std::vector<int>& iVertexIdx) = 0;
  /// Edge weights of the smoothing: 1 uniform (default), 2 weighted by the inverse edge length;
  /// other values act as 1.
  virtual void SetAdjacencyMatrixMode(int iMode) = 0;
  /// Smoothing rounds per hierarchy level (default 2; 0 acts as 1).
  virtual void SetSmoothIterations(unsigned int iIterations) = 0;
  /// Pure-quad output (default true) or quad-dominant output.
  virtual void SetPureQuad(bool iPureQuad) = 0;
  /// Triangle output: a 3-row face matrix, the face count counting triangles.
  virtual void SetRemeshOnly(bool iRemeshOnly) = 0;
  /// Never split long input edges before the fields are computed.
  virtual void SetDoNotSubdivide(bool iDoNotSubdivide) = 0;
  /// Byte-identical results for repeated runs. The fields are updated colour by colour and every
  /// choice is ordered, so results never depend on the thread count: both values give that.
  virtual void SetDeterministic(bool iDeterministic) = 0;
  /// 0: border and crease lines each hold a line of the output's edges, and junctions of three lines
  /// or more hold an output vertex; 1 and above: every corner of a line holds an output vertex too.
  virtual void SetBoundaryAlignmentLevel(int iLevel) = 0;
  /// 0: plain smoothing; each level above adds one smoothing round at every hierarchy level.
  virtual void SetSingularityReductionLevel(int iLevel) = 0;
  /// Remeshes. 0 on success; 1 for bad input (no face, an index out of range, a coordinate that is
  /// not finite, no area);
  /// 2 when no mesh could be extracted.
  virtual int Run() = 0;
  /// Result of the last Run (empty matrices after a failure). oFaces has 4 rows: a quad per column,
  /// and each other polygon as a fan of triangles (a, b, v, v) around a centre vertex v of its own,
  /// with 3 corners; after SetRemeshOnly(true) it has 3 rows of triangles. oPolygons gets, per face
  /// column, the 0-based number of the polygon the column belongs to.
  virtual void GetResult(QVRRemeshFaceMatrix& oFaces, QVRRemeshVertexMatrix& oVertices,
                         QVRRemeshFaceMatrix& oPolygons) = 0;
  /// Irregular interior and border vertices of the last result.
  virtual void GetExtraRecords(std::vector<InstantMeshesRecord>& oRecords) = 0;
  /// Edge length used by the last Run (0 before any run).
  virtual double GetScale() = 0;
  /// On a closed input, a piece that the lattice cuts off at a neck narrower than its step is
  /// joined back to the rest by a tube of quads (default true); false leaves it cut off.
  virtual void SetJoinCutPieces(bool iJoin) = 0;
  /// Extractions of the last Run (its face-count search makes several) that joined back such a
  /// piece; 0 when the run went as it would have without joining.
  virtual int GetJoiningExtractions() = 0;

protected:
  ~InstantMeshes() = default;
};

/// New remesher on a copy of the input: iFaces 3 x m 0-based triangles, iVertices 3 x n coordinates,
/// iReserved empty. Returns null when the matrices have the wrong row counts. The caller destroys the
/// object with Delete().
InstantMeshes* QVRCreateInstantMeshes(const QVRRemeshFaceMatrix& iFaces,
                                      const QVRRemeshVertexMatrix& iVertices,
                                      const QVRRemeshFaceMatrix& iReserved);

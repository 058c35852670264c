#pragma once

#include "InstantMeshes.h"

#include <Eigen/Core>

#include <cstdint>
#include <vector>

/// Options of one field-aligned remeshing.
struct QVRFieldRemesherOptions {
  static constexpr int kMaxSweeps = 4096;  ///< field sweeps of one run, at most
  int TargetFaces = -1;           ///< output faces; below 1: derived from the input
  float TargetEdgeLength = -1.f;  ///< wins over TargetFaces when > 0 and finite
  float SharpnessDegrees = -1.f;  ///< crease detection; <= 0: none
  bool Extrinsic = true;
  bool AlignBorders = true;
  std::vector<int> ImposedVertexIdx;  ///< 0-based input columns; replaces border alignment
  int AdjacencyMode = 1;
  unsigned SmoothIterations = 2;  ///< 4 field sweeps each (4 more per singularity level), at most kMaxSweeps in all
  bool PureQuad = true;
  bool Triangles = false;  ///< triangle output
  /// On closed inputs, a piece the lattice cut off at a neck narrower than its step is joined back
  /// to the rest by a tube of quads.
  bool JoinCutPieces = true;
  bool DoNotSubdivide = false;
  bool Deterministic = false;
  int BoundaryLevel = 0;
  int SingularityLevel = 0;
};

/// Polygon mesh result: polygon f has the corners FaceCorners[FaceStart[f] .. FaceStart[f + 1]).
struct QVRFieldRemesherResult {
  std::vector<Eigen::Vector3f> Points;
  std::vector<uint32_t> FaceStart{0};
  std::vector<uint32_t> FaceCorners;
  size_t JoinedPieces = 0;  ///< pieces cut off by the lattice and joined back by a tube
  size_t NumFaces() const { return FaceStart.size() - 1; }
};

/// Per face, the corner (0 or 1) from which a face of four corners is cut into two triangles: the
/// cut is chosen among the two diagonals as one that is no edge of the mesh; 0 for other faces.
std::vector<uint8_t> QVRQuadCuts(const QVRFieldRemesherResult& iResult);

/// The remeshing engine behind InstantMeshes and the raw-mesh back ends.
class QVRFieldRemesher {
public:
  enum Status { kOk = 0, kBadInput = 1, kNoMesh = 2 };

  /// Copies the input: 3 x m 0-based triangles and 3 x n coordinates.
  QVRFieldRemesher(const QVRRemeshFaceMatrix& iFaces, const QVRRemeshVertexMatrix& iVertices);
  ~QVRFieldRemesher();
  QVRFieldRemesher(const QVRFieldRemesher&) = delete;
  QVRFieldRemesher& operator=(const QVRFieldRemesher&) = delete;

  QVRFieldRemesherOptions& Options() { return m_options; }
  /// Whole road: checks, scale, fields, extraction. The result is empty unless kOk.
  Status Run();
  const QVRFieldRemesherResult& Result() const { return m_result; }
  /// Edge length of the last run.
  double Scale() const { return m_scale; }
  /// Extractions of the last run (the face-count loop makes several) that joined back a cut-off
  /// piece (JoinCutPieces); 0 when the run went as it would without joining.
  size_t JoiningExtractions() const { return m_joiningExtractions; }

private:
  struct Impl;
  QVRRemeshFaceMatrix m_faces;
  QVRRemeshVertexMatrix m_vertices;
  QVRFieldRemesherOptions m_options;
  QVRFieldRemesherResult m_result;
  double m_scale = 0.0;
  size_t m_joiningExtractions = 0;
};

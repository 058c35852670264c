#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVRDisjointSets.h"
#include "QVRMathPoint.h"

class QVRDylFace;
class QVRDylMesh;
class QVRFyrPolygon;
class QVRIPolyMesh;

/// Validity report of a mesh handed out by an operator: the faults that make a result unusable
/// (non-manifold edges, pinched vertices, faces with a repeated corner, faces without area, folded
/// neighbours) and the topology a caller compares with the input (components, border loops and the
/// Euler characteristic of each component).
///
/// Definitions, as the mesh is stored (no vertex merging):
/// - an edge is a pair of distinct corners consecutive in a face; it is non-manifold when more
///   than two face sides lie on it, a border edge when exactly one does;
/// - a vertex is pinched when the faces around it fall into more than one fan, fans being joined
///   across the edges at the vertex; a border vertex is pinched too when another border vertex lies
///   at its point (as coincident corners below) and none of its border edges lies on another
///   border edge: two border loops, or one, touching at a point without a shared vertex (border
///   edges lying pairwise on each other are the seams of a mesh cut open, and are left alone);
/// - a face has a repeated corner when it has fewer than three corners, two corners at one vertex,
///   or two corners at one point (closer than 1e-9 of the diagonal of the used points' box, so a
///   slit left open counts whatever the mesh's scale);
/// - a face has no area when its vector area is below 1e-10 of the square of its longest side;
/// - two faces across a two-sided edge are folded when their normals are more than 150 degrees
///   apart (faces without area are left out);
/// - components are sets of faces joined through shared vertices; border loops are the connected
///   sets of border edges; a component's Euler characteristic is V - E + F over its vertices,
///   edges and faces.
/// The report never changes the mesh. A null or empty mesh gives an empty report, which is not
/// valid.
class QVRMeshValidity {
public:
  /// Normals of two faces across an edge further apart than this make a fold.
  static constexpr double kFoldAngleDegrees = 150.0;

  /// Faces as 0-based corner lists into `points`; a corner outside the points makes the face count
  /// as one with a repeated corner.
  QVRMeshValidity(const std::vector<QVRMathPoint>& points, const std::vector<std::vector<int>>& faces);
  /// The live faces of a base mesh.
  explicit QVRMeshValidity(const QVRDylMesh* mesh);
  /// The live triangles of a point-cloud polygon.
  explicit QVRMeshValidity(const QVRFyrPolygon* polygon);
  /// The live triangles of a poly mesh.
  explicit QVRMeshValidity(const QVRIPolyMesh* mesh);

  /// Whether two faces across an edge, given by their corners' points, are folded as defined above:
  /// both have area and their normals lie more than kFoldAngleDegrees apart.
  static bool Folded(const std::vector<QVRMathPoint>& first, const std::vector<QVRMathPoint>& second);
  /// Whether two sides of a face, given by its corners' points in order, that share no corner
  /// cross as seen along the face's (Newell) normal: its corners out of order, the face folded
  /// over itself. Not one of the faults of the report; false for fewer than four corners or a face
  /// without normal.
  static bool CrossesItself(const std::vector<QVRMathPoint>& corners);
  /// The same for a face of a base mesh; false for null.
  static bool CrossesItself(const QVRDylFace* face);

  /// At least one face and none of the faults listed above.
  bool IsValid() const;

  int GetNbFaces() const { return m_nbFaces; }
  int GetNbTriangles() const { return m_nbTriangles; }
  int GetNbQuads() const { return m_nbQuads; }
  /// Used vertices on no border edge with other than four edges.
  int GetNbIrregularInnerVertices() const { return m_nbIrregularInnerVertices; }
  /// Vertices used by a face.
  int GetNbVertices() const { return m_nbVertices; }
  /// Points of the mesh that no face uses.
  int GetNbUnusedVertices() const { return m_nbUnusedVertices; }
  int GetNbEdges() const { return m_nbEdges; }
  int GetNbNonManifoldEdges() const { return m_nbNonManifoldEdges; }
  int GetNbPinchedVertices() const { return m_nbPinchedVertices; }
  int GetNbRepeatedCornerFaces() const { return m_nbRepeatedCornerFaces; }
  int GetNbZeroAreaFaces() const { return m_nbZeroAreaFaces; }
  int GetNbFoldedEdges() const { return m_nbFoldedEdges; }
  /// Faces of four or more corners, with area, that cross themselves (CrossesItself); not one of
  /// the faults of the report.
  int GetNbFacesCrossingThemselves() const { return m_nbCrossedFaces; }
  int GetNbComponents() const { return static_cast<int>(m_euler.size()); }
  int GetNbBorderLoops() const { return m_nbBorderLoops; }
  /// One entry per component, components ordered by their lowest face.
  const std::vector<int>& GetEulerCharacteristics() const { return m_euler; }
  const std::vector<int>& GetBorderLoopsPerComponent() const { return m_borderLoops; }

  /// One line: "components C, borders B, pinched P, non-manifold N, repeated corners R, zero-area
  /// Z, folds F".
  std::string Summary() const;
  /// Empty when valid; else what failed, for example "2 pinched vertices, 1 non-manifold edge".
  std::string Failure() const;
  /// Whether both meshes have the same components with the same Euler characteristics and border
  /// loops (as multisets of component pairs). When not, `why` (if given) says what differs.
  bool SameTopologyAs(const QVRMeshValidity& other, std::string* why = nullptr) const;

private:
  /// Faces as consecutive corner lists: face f holds corners[offsets[f]] .. corners[offsets[f + 1] - 1].
  struct FaceList {
    std::vector<int> corners;
    std::vector<int> offsets{0};
    void AddTriangle(const int v[3]) {
      for (int c = 0; c < 3; ++c) corners.push_back(v[c] - 1);
      offsets.push_back(static_cast<int>(corners.size()));
    }
  };
  void Analyse(const std::vector<QVRMathPoint>& points, const FaceList& faces);
  void CountComponents(int nbPoints, const FaceList& faces, const std::vector<bool>& inRange,
                       const std::vector<bool>& used, const std::vector<std::uint64_t>& edgeKeys,
                       QVRDisjointSets& pieces, QVRDisjointSets& borders, const std::vector<bool>& onBorder);

  int m_nbFaces = 0;
  int m_nbTriangles = 0;
  int m_nbQuads = 0;
  int m_nbIrregularInnerVertices = 0;
  int m_nbVertices = 0;
  int m_nbUnusedVertices = 0;
  int m_nbEdges = 0;
  int m_nbNonManifoldEdges = 0;
  int m_nbPinchedVertices = 0;
  int m_nbRepeatedCornerFaces = 0;
  int m_nbZeroAreaFaces = 0;
  int m_nbFoldedEdges = 0;
  int m_nbCrossedFaces = 0;
  int m_nbBorderLoops = 0;
  std::vector<int> m_euler;
  std::vector<int> m_borderLoops;
};

#pragma once

#include <Eigen/Core>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

/// Local clean-up of a quad mesh, or of a polygon mesh that is to be split into quads about the
/// centres of its faces, towards regular valences: diagonal collapse of a quad whose opposite
/// corners are inner vertices of three edges, removal of an inner vertex of two faces (doublet),
/// new cut of the polygon of two faces across their common edge (the rotation of an edge inside
/// the hexagon of two quads; a triangle and a pentagon becoming two quads; in a mesh of quads, a
/// triangle moved across a quad, no corner of the faces made farther than kSquareDegrees from a
/// right angle), and the move of a singular vertex by a cut that changes nothing in itself but lets
/// another change next to it lower the total, or by a chain of such cuts (a glide) that brings a
/// pair of singular elements of opposite sense to another singular element or pair until a change
/// about them lowers it.
///
/// The irregularity is the sum over the vertices of |edges - ideal| (4 inside; on a border one more
/// than the quarter turns of its corner: 3 along a straight border, 2 at a right-angled corner; its
/// first valence for a corner of the features), plus, for a mesh to be split, |corners - 4| per
/// face (the valence of its centre once split). A change is kept only when it lowers it, leaves
/// every changed face convex, with distinct corners, unfolded against its neighbours (145 degrees)
/// and no farther from the input than before or than kOffShare times the spacing (for a mesh to
/// be split, measured on its split with the new points projected, whose quads must not turn away
/// from their face). Borders, border
/// vertices and feature vertices stay; an edge between two feature vertices is not cut away. The
/// changes run in the order of the face and vertex indices: the same result on any thread count.
class QVRQuadCleanup {
public:
  using Vec3 = Eigen::Vector3f;
  using Face = std::vector<uint32_t>;
  /// Point of the input nearest p, searched from the input vertex ioHome (updated to the one it
  /// reached) on the side that iNormal faces.
  using Projection = std::function<Vec3(const Vec3& p, uint32_t& ioHome, const Vec3& iNormal)>;
  enum Feature : uint8_t { kFree = 0, kOnLine = 1, kOnCorner = 2 };
  struct Counts {
    size_t Collapses = 0, Doublets = 0, Cuts = 0, PairMoves = 0, Glides = 0;
  };

  /// Faces of corners in counter-clockwise order over the points (quads unless iSplit); iHome and
  /// iFeature per point; iSpacing: the edge length of the mesh. iSplit: the faces will be split into
  /// quads about their centres, so faces of three to five corners may be made.
  QVRQuadCleanup(std::vector<Vec3> iPoints, std::vector<uint32_t> iHome, std::vector<uint8_t> iFeature,
                 std::vector<Face> iFaces, float iSpacing, bool iSplit, Projection iProject);

  /// Keeps the number of edges, and so the number of quads of a split: cuts and their pair moves
  /// only, no collapse or doublet removal.
  void SetKeepCount(bool iKeep) { m_keepCount = iKeep; }
  /// Changes of no gain that may lead to one of gain, at most (default kPairDepth; below 1: 1).
  void SetPairDepth(int iDepth) { m_pairDepth = std::max(1, iDepth); }
  /// Once no other change is left: a pair of singular elements of opposite sense side by side (a
  /// dislocation) moved by up to iSteps cuts of no gain, each bringing it nearer another singular
  /// element or pair, until a change of gain is found about it (0, the default: none).
  void SetGlideSteps(int iSteps) { m_glideSteps = std::max(0, iSteps); }
  /// A cut or collapse whose faces are refused as the points are is tried again with the free inner
  /// corners of its faces moved kRelaxRounds times to the mean of their neighbours, projected on the
  /// input: kept when every face about them is then sound and within kOffShare of the spacing from
  /// the input (default off).
  void SetRelax(bool iRelax) { m_relax = iRelax; }
  /// Faces that no change may alter (1 per face given; empty: none).
  void SetFixed(std::vector<uint8_t> iFixed) { m_fixed = std::move(iFixed); }
  /// Applies the changes until none lowers the irregularity.
  Counts Run();
  /// The irregularity of the current mesh.
  int Irregularity() const;
  /// The points left (all but those removed by collapses and doublets) in their order, with
  /// oOld[i] the index given of point i, and the faces over them.
  void Result(std::vector<Vec3>& oPoints, std::vector<uint32_t>& oHome, std::vector<uint32_t>& oOld,
              std::vector<Face>& oFaces) const;

  /// Share of the spacing by which the sampled points of a changed face may lie off the input.
  static constexpr float kOffShare = 0.2f;
  /// Changes of no gain that may lead to one of gain, at most.
  static constexpr int kPairDepth = 2;
  /// Largest difference from a right angle of a corner of the faces a moved triangle leaves.
  static constexpr double kSquareDegrees = 60.0;
  /// Rings about a change within which a try may turn out otherwise (a pair move of depth 2 looks
  /// about six rings out).
  static constexpr int kReach = 8;
  /// Further rings per pair move of depth above kPairDepth.
  static constexpr int kReachPerDepth = 3;
  /// Singular elements a glide heads for, the nearest first, how far they may lie, how far apart the
  /// two of a pair, and the longest edge a glide's cut makes, in spacings; the narrowest corner of
  /// the faces a glide's cut makes, in degrees (sharper ones fold once split and projected).
  static constexpr int kGlideTargets = 8;
  static constexpr float kGlideReach = 10.f;
  static constexpr float kGlidePair = 1.5f;
  static constexpr float kGlideEdge = 1.6f;
  static constexpr float kGlideCorner = 40.f;
  /// Rounds of the move of a relaxed change's corners towards the mean of their neighbours.
  static constexpr int kRelaxRounds = 3;

private:
  struct Undo;
  int Valence(uint32_t v) const;
  int CountValence(uint32_t v) const;
  int Deviation(const std::vector<uint32_t>& iVertices, const std::vector<uint32_t>& iFaces) const;
  Vec3 Normal(uint32_t f) const;
  uint32_t FaceOf(uint32_t a, uint32_t b) const;  ///< face of the directed edge a -> b
  bool Linked(uint32_t a, uint32_t b) const;
  float Off(const std::vector<uint32_t>& iFaces) const;
  bool Sound(const std::vector<uint32_t>& iFaces) const;
  bool Square(const Face& iCorners) const;
  bool Fixed(uint32_t f) const { return f < m_fixed.size() && m_fixed[f]; }
  bool SizeAllowed(size_t n) const { return m_split ? n >= 3 && n <= 5 : n == 4; }
  bool Accept(const std::vector<uint32_t>& iFaces, float iOffBefore) const;
  bool AcceptCut(const std::vector<uint32_t>& iFaces, const Face& iA, const Face& iB, float& ioOffBefore,
                 Undo& ioUndo, bool& oRelaxed);
  bool AcceptCutAsIs(const std::vector<uint32_t>& iFaces, const Face& iA, const Face& iB, float& ioOffBefore,
                     Undo& ioUndo);
  bool Relax(const std::vector<uint32_t>& iFaces, Undo& ioUndo);
  void SetFace(uint32_t f, const Face& iCorners, Undo& ioUndo);
  uint32_t AddFace(const Face& iCorners, Undo& ioUndo);
  void KillFace(uint32_t f, Undo& ioUndo);
  void SetPoint(uint32_t v, const Vec3& p, uint32_t h, uint8_t iFeature, uint8_t iAlive, Undo& ioUndo);
  void Revert(Undo& ioUndo);
  void Keep(Undo& ioUndo);  ///< a change made: its journal to m_keep when set
  /// The vertices and faces within kReach rings of the vertices a kept change touched.
  void Near(const Undo& iChange, std::vector<uint32_t>& oVertices, std::vector<uint32_t>& oFaces);
  // The changes: true when one was made of a gain of iGainAtLeast or more; oTouched: its vertices.
  bool Collapse(uint32_t f, int k, int iGainAtLeast, std::vector<uint32_t>* oTouched);
  bool Doublet(uint32_t v, int iGainAtLeast, std::vector<uint32_t>* oTouched);
  /// iOnly >= 0: the cut of that rank among those of allowed sizes only.
  bool Cut(uint32_t f, int k, int iGainAtLeast, std::vector<uint32_t>* oTouched, int iOnly = -1);
  bool AnyAbout(const std::vector<uint32_t>& iVertices, int iDepth);
  bool PairMove(uint32_t f, int k, int iDepth);
  /// The polygon of face f and the face across its side k (oG), as Cut cuts it; false when there is
  /// none or a corner repeats.
  bool TwoFaces(uint32_t f, int k, uint32_t& oG, Face& oPoly) const;
  /// The gain of the cut of that polygon (of the faces of nf and ng corners about u -> v) from its
  /// corner i to its corner j.
  int CutGain(uint32_t u, uint32_t v, const Face& iPoly, size_t i, size_t j, size_t nf, size_t ng) const;
  bool Singular(uint32_t v) const { return m_alive[v] && !m_facesOf[v].empty() && Valence(v) != m_ideal[v]; }
  bool OddFace(uint32_t f) const { return m_split && !m_faces[f].empty() && m_faces[f].size() != 4; }
  Vec3 Centre(uint32_t f) const;
  /// The corners of both faces of the cut of iPoly from its corner i to its corner j at least
  /// iDegrees wide.
  bool WideCorners(const Face& iPoly, size_t i, size_t j, float iDegrees) const;
  /// Glides of the pair of singular vertex iVertex, or with iFace of that singular face, towards the
  /// nearest pairs of the opposite sense: true when one ended in a change of gain (then kept).
  bool GlideFrom(uint32_t iVertex, uint32_t iFace);
  bool Glide(std::vector<uint32_t> iVertices, std::vector<uint32_t> iFaces, const Vec3* iToFew, const Vec3* iToMany);
  /// A singular vertex (Face kNone) or face (Vertex kNone); Sense +1: too many edges or corners.
  struct Element {
    uint32_t Vertex, Face;
    int Sense;
    Vec3 At;
  };
  void SingularElements(std::vector<Element>& oElements) const;
  static int Sense(int iExcess) { return (iExcess > 0) - (iExcess < 0); }

  std::vector<Vec3> m_points;
  std::vector<uint32_t> m_home;
  std::vector<uint8_t> m_feature;
  std::vector<uint8_t> m_border;
  std::vector<int> m_ideal;
  std::vector<int> m_valence;
  std::vector<uint8_t> m_alive;
  std::vector<Face> m_faces;  ///< empty: removed
  std::vector<std::vector<uint32_t>> m_facesOf;
  float m_spacing;
  bool m_split;
  bool m_keepCount = false;
  int m_pairDepth = kPairDepth;
  int m_glideSteps = 0;
  bool m_relax = false;
  std::vector<uint8_t> m_fixed;
  Projection m_project;
  Counts m_counts;
  Undo* m_keep = nullptr;
  int m_lastCut = 0;  ///< rank of the last cut the last call of Cut saw
  std::vector<uint32_t> m_touched;  ///< scratch of SetFace
  Face m_poly;                      ///< scratch of Cut
  std::vector<uint8_t> m_seenVertex, m_seenFace;  ///< scratch of Near, all 0 between calls
  mutable std::map<Face, float> m_off;  ///< distance of the faces measured at the current points
};

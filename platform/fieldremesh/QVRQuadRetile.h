#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/// Re-tiling of patches of a closed or open quad mesh about its irregular vertices. A disc of quads
/// is grown ring by ring about an irregular vertex (on a feature line, from the faces of one side
/// of it), through points off the features only. When the disc is bounded by one loop of its quad
/// edges, holds no feature point and no edge between two feature points inside, and its loop can
/// take four corners with opposite sides of equal edge counts, its inside is replaced by a regular
/// grid: the transfinite interpolation of the loop, smoothed and projected on the input. The loop's
/// points stay where they are; a loop point that is a corner of the features or on a border of the
/// mesh keeps its faces' count.
///
/// A re-tiling is kept only when it lowers the irregularity (the sum over the points of
/// |faces - ideal|: 4, or the first count for a corner of the features and a border point), every
/// corner of the new faces lies between kLeastDegrees and 180 less it, no new face folds against
/// its neighbours more than the old faces did or than kFoldDegrees, and the new faces lie no
/// farther from the input than the old ones or than the tolerance given. Seeds are taken in point
/// order: the same result on any thread count.
class QVRQuadRetile {
public:
  using Vec3 = Eigen::Vector3f;
  using Quad = std::array<uint32_t, 4>;
  /// Point of the input nearest p, searched from the input vertex ioHome (updated to the one it
  /// reached) on the side that iNormal faces.
  using Projection = std::function<Vec3(const Vec3& p, uint32_t& ioHome, const Vec3& iNormal)>;
  enum Feature : uint8_t { kFree = 0, kOnLine = 1, kOnCorner = 2 };

  /// Quads of corners in counter-clockwise order over the points; iHome and iFeature per point;
  /// iTolerance: the distance from the input the new faces may have in any case.
  QVRQuadRetile(std::vector<Vec3> iPoints, std::vector<uint32_t> iHome, std::vector<uint8_t> iFeature,
                std::vector<Quad> iQuads, float iTolerance, Projection iProject);

  /// Re-tiles patches until none is left that lowers the irregularity (at most kPasses passes over
  /// the points); returns the number of patches re-tiled.
  size_t Run();
  /// The irregularity of the current mesh.
  int Irregularity() const;
  /// The points left in their order (new points last), with oOld[i] the index given of point i
  /// (kNew for a new one), and the quads over them.
  void Result(std::vector<Vec3>& oPoints, std::vector<uint32_t>& oHome, std::vector<uint32_t>& oOld,
              std::vector<Quad>& oQuads) const;

  static constexpr uint32_t kNew = 0xFFFFFFFFu;
  /// Rings a disc grows by, and the most faces it may hold.
  static constexpr int kRings = 5;
  static constexpr size_t kMostFaces = 160;
  /// Rounds of the filling of the concave points of a disc's loop after each ring.
  static constexpr size_t kFills = 4;
  static constexpr int kPasses = 3;
  /// Narrowest corner of a new face, in degrees (the widest: 180 less it).
  static constexpr float kLeastDegrees = 30.f;
  /// Angle between the normals of neighbouring faces a re-tiling may always reach, in degrees.
  static constexpr float kFoldDegrees = 60.f;
  /// Rounds of the move of the new points to the mean of their neighbours, projected.
  static constexpr int kSmoothRounds = 20;
  /// A grid differs from the disc's face count by at most 1 / kFaceShare of it (and one face), and
  /// changes the count of faces in the disc of at most kChanged loop points.
  static constexpr size_t kFaceShare = 8;
  static constexpr int kChanged = 2;
  /// Corner choices of a disc tried on the geometry, the best first.
  static constexpr size_t kChoices = 4;

private:
  struct Choice {
    int Gain;
    float Cost;
    size_t First, Across;  // loop index of the first corner; edges from it to the next corner
  };
  uint32_t FaceOf(uint32_t a, uint32_t b) const;  ///< live face with the directed edge a -> b
  int Faces(uint32_t v) const { return int(m_facesOf[v].size()); }
  int Deviation(uint32_t v, int iFaces) const { return std::abs(iFaces - m_ideal[v]); }
  Vec3 Normal(const Quad& q, const std::vector<Vec3>& iPoints) const;
  bool Try(uint32_t iSeed);
  bool Attempt(const std::vector<uint32_t>& iDisc);
  /// Largest angle between neighbouring face normals over the edges of the faces, and largest
  /// sampled distance to the input; false when a triangle of a corner of a face turns away from it.
  bool Measure(const std::vector<Quad>& iQuads, const std::vector<Vec3>& iPoints,
               const std::vector<uint32_t>& iHome, float& oFold, float& oOff) const;
  bool WideCorners(const std::vector<Quad>& iQuads, const std::vector<Vec3>& iPoints) const;

  std::vector<Vec3> m_points;
  std::vector<uint32_t> m_home;
  std::vector<uint8_t> m_feature;
  std::vector<uint8_t> m_border;
  std::vector<uint8_t> m_alive;
  std::vector<int> m_ideal;
  std::vector<Quad> m_quads;
  std::vector<uint8_t> m_live;  ///< per quad
  std::vector<std::vector<uint32_t>> m_facesOf;
  size_t m_given;  ///< points given
  float m_tolerance;
  Projection m_project;
  std::vector<uint8_t> m_inDisc;  ///< scratch per quad, all 0 between calls
};

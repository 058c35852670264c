#pragma once

#include <memory>
#include <vector>

class QVRSoftwareConfiguration;

/// Flattens a triangulated patch onto the plane. Mode 2: the longest border loop goes onto the
/// circle of centre (0.5, 0.5) and radius 0.5 by arc length, in the loop's direction (so that
/// triangles keep their orientation), and every other vertex is the mean-value average of its
/// neighbours (Floater's weights), solved as one sparse system. Mode 3: free border, for discs
/// and for patches with holes (annuli, bands along a border): the least-squares conformal map
/// with two vertices of the longest border loop far apart held at their 3D distance (so that the
/// map has the patch's size), then turned so that the principal axes of its vertices lie along u
/// and v, the larger spread along u; the triangles are first oriented consistently (the
/// majority's corner order wins), and the map keeps that orientation wherever it does not fold.
/// Other modes are refused.
///
/// The patch is given by arrays that the operator copies: three 0-based vertex indices per
/// triangle, three per triangle of any second data (the indices of its neighbours; accepted, the
/// topology is rebuilt from the vertex indices), three coordinates per vertex.
class QVRParamOperator {
public:
  QVRParamOperator(const int* triangles, const int* neighbours, const double* coordinates, int triangleCount,
                   int vertexCount, int mode);
  /// Same; the configuration is borrowed and does not change the method.
  QVRParamOperator(const int* triangles, const int* neighbours, const double* coordinates, int triangleCount,
                   int vertexCount, int mode, QVRSoftwareConfiguration* configuration);

  /// Computes the UVs. 0 on success; 1 bad input (no arrays, a count below 1, an index out of
  /// range, a non-finite coordinate) or another mode; 2 an edge with more than two triangles or a
  /// border vertex on two border loops; 3 a patch without border; 4 degenerate geometry (an edge
  /// without length) or a system that cannot be solved.
  /// Mode 3 also gives 2 for a patch that cannot be oriented consistently and 4 for a patch in
  /// several pieces.
  int Run();
  /// Whether a patch may have border loops besides its longest one (holes): yes unless refused
  /// here with 0, after which Run gives 3 for such a patch.
  void AcceptInternalBoundarie(int accept);
  /// UV of the vertex of 0-based index `vertex` after a successful Run: non-zero, else 0 with u
  /// and v untouched.
  int GetUVforVertex(int vertex, double& u, double& v) const;

  /// Distortion of the map after a successful Run. Mode 2 (the only one): each triangle of 3D
  /// area compares its share of the UV area with its share of the 3D area (1 where the map keeps
  /// areas up to one global scale; 0 for a triangle flattened to nothing); `min` and `max` are the
  /// extremes over the triangles, `ratio` is sqrt(UV area / 3D area), the map's global scale.
  /// Non-zero on success; 0 (outputs untouched) before a successful Run, for another mode or a
  /// patch without area.
  int ComputeDistortion(int mode, double& min, double& max, double& ratio) const;
  /// Scales every UV by `factor` about the UV origin and gives the distortion figures of the
  /// scaled map (ComputeDistortion, mode 2). Non-zero on success; 0 (UVs untouched) before a
  /// successful Run, for a factor that is not a positive finite number or a patch without area.
  int ApplyCorrectionRatio(double factor, double& min, double& max, double& ratio);
  /// Box of the UVs of the vertices used by triangles; false (outputs untouched) before a
  /// successful Run.
  bool GetUVLimits(double& uMin, double& vMin, double& uMax, double& vMax) const;
  /// Whether the map folds: some triangle's UV area has the sign opposite to the UV area of the
  /// whole patch, or is zero. False before a successful Run.
  bool IsTwisted() const;
  /// The 3D point whose UV is (u, v): interpolated in the UV triangle holding (u, v), the one in
  /// which the point lies deepest where triangles overlap (the lowest index on ties); for a point
  /// outside every triangle, the nearest point of the nearest triangle. The triangles are found
  /// through a grid built at the first call. Non-zero on success; 0 (xyz untouched) before a
  /// successful Run or for a non-finite (u, v).
  int GetXYZforUV(double u, double v, double xyz[3]) const;

private:
  struct Locator;

  int BuildBorder(std::vector<int>& outerLoop, int& loopCount) const;
  int SolveInside(const std::vector<int>& outerLoop);
  int OrientTriangles();
  int SolveConformal(const std::vector<int>& outerLoop);
  void AlignPrincipalAxes(const std::vector<int>& rank, std::vector<double>& uv) const;
  bool IsConnected() const;
  void AreaShares(std::vector<double>& uvArea, std::vector<double>& area) const;

  std::vector<int> m_triangles;
  std::vector<double> m_coordinates;
  int m_triangleCount;
  int m_vertexCount;
  int m_mode;
  bool m_validInput;
  bool m_acceptHoles = true;
  std::vector<double> m_uv;  // two per vertex, empty until a successful Run
  mutable std::shared_ptr<const Locator> m_locator;  // built by the first GetXYZforUV after a Run
};

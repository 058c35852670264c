#pragma once

#include <vector>

class QVRSoftwareConfiguration;

/// Flattens a triangulated patch onto the plane. Mode 2: the longest border loop goes onto the
/// circle of centre (0.5, 0.5) and radius 0.5 by arc length, in the loop's direction (so that
/// triangles keep their orientation), and every other vertex is the mean-value average of its
/// neighbours (Floater's weights), solved as one sparse system. Other modes are refused.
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
  int Run();
  /// UV of the vertex of 0-based index `vertex` after a successful Run: non-zero, else 0 with u
  /// and v untouched.
  int GetUVforVertex(int vertex, double& u, double& v) const;

private:
  int BuildBorder(std::vector<int>& outerLoop) const;
  int SolveInside(const std::vector<int>& outerLoop);

  std::vector<int> m_triangles;
  std::vector<double> m_coordinates;
  int m_triangleCount;
  int m_vertexCount;
  int m_mode;
  bool m_validInput;
  std::vector<double> m_uv;  // two per vertex, empty until a successful Run
};

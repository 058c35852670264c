#pragma once

#include <array>
#include <cstddef>
#include <vector>

/// Box of single-precision points of the point-cloud library.
class QVRFyrBscServices {
public:
  /// Smallest and largest coordinate of the points over each of `dimension` axes; the points are
  /// `coords` [dimension x i ..], i in 0 .. count - 1, or only those listed (0-based) in `indices`
  /// when it is not null. The box of no point is (+inf) .. (-inf).
  static void GetMinMaxCoords(int count, const float* coords, const int* indices, int dimension, float* min,
                              float* max);
};

/// Triangulation of a point set in a projection plane: the Delaunay triangulation of the points'
/// projections. Points that project within the triangulation's grid step of an earlier point are
/// left out of the triangles. The result lists three entries per triangle, counter-clockwise
/// seen from the plane's normal, each entry 3 x the 0-based number of the point.
class QVRCloudPolygonizeTo2DOper {
public:
  /// `xyz` holds `count` x, y, z triples; borrowed until Run.
  QVRCloudPolygonizeTo2DOper(int count, const float* xyz);
  ~QVRCloudPolygonizeTo2DOper();
  QVRCloudPolygonizeTo2DOper(const QVRCloudPolygonizeTo2DOper&) = delete;
  QVRCloudPolygonizeTo2DOper& operator=(const QVRCloudPolygonizeTo2DOper&) = delete;

  /// The least-squares plane of the points (origin, first and second direction, normal); the
  /// plane z = 0 at the origin when the points span no plane.
  void GetInitProjectPlane(double origin[3], double first[3], double second[3], double normal[3]) const;
  /// The plane the points are projected on; the directions are orthonormalised.
  void SetProjectPlane(const double origin[3], const double first[3], const double second[3], const double normal[3]);
  /// QVR_S_OK, also when no triangle is made (fewer than three points, all on one line);
  /// QVR_E_FAIL for a negative count, null points with a positive count or a non-finite point.
  long Run();
  /// The latest result: a new array of `count` entries freed by the caller with delete[] (null,
  /// count 0, when there is no triangle). The operator forgets it.
  void GetResult(int& count, int*& indices);

private:
  int m_count;
  const float* m_xyz;
  double m_plane[4][3];
  int m_nbIndices = 0;
  int* m_indices = nullptr;
};

/// Triangulation of a 3D point set: points that lie in one plane get the 2D triangulation in that
/// plane; any other set a surface reconstruction (advancing front over the points' Delaunay
/// tetrahedra), so that spheres, tubes and folded sheets come back as their surface. Every
/// component is oriented consistently: a closed one outwards, an open one with its normals away
/// from its centroid, a flat one with its mean normal's largest coordinate positive. Same result
/// format as the 2D operator.
class QVRCloudPolygonizeTo3DOper {
public:
  /// `xyz` holds `count` x, y, z triples, borrowed until Run; the box corners are kept as given.
  QVRCloudPolygonizeTo3DOper(const float* xyz, int count, const float min[3], const float max[3]);
  ~QVRCloudPolygonizeTo3DOper();
  QVRCloudPolygonizeTo3DOper(const QVRCloudPolygonizeTo3DOper&) = delete;
  QVRCloudPolygonizeTo3DOper& operator=(const QVRCloudPolygonizeTo3DOper&) = delete;

  /// As QVRCloudPolygonizeTo2DOper::Run.
  long Run();
  /// As QVRCloudPolygonizeTo2DOper::GetResult, arguments swapped.
  void GetResult(int*& indices, int& count);

private:
  bool IsFlat() const;
  bool Reconstruct(std::vector<int>& indices) const;
  static void OrientFacets(const float* xyz, std::vector<std::array<std::size_t, 3>>& facets);

  int m_count;
  const float* m_xyz;
  QVRCloudPolygonizeTo2DOper m_planar;
  float m_min[3], m_max[3];
  int m_nbIndices = 0;
  int* m_indices = nullptr;
};

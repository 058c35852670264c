#pragma once

#include <vector>

#include "QVRCloudProjection.h"

/// Insertion of a point cloud into a triangle mesh: every cloud point is projected onto the mesh
/// (its closest point) and the foot becomes a vertex, splitting the triangle it falls in, or the
/// two triangles of the edge it falls on. A foot within the tolerance of an existing vertex adds
/// nothing. Triangles keep their orientation.
class QVRFyrMeshEnrichment {
public:
  /// The mesh to enrich, read through the interface of the cloud projection: its vertex and
  /// triangle numbers are kept, and only its live triangles are read.
  using T_Mesh = QVRCloudProjection::T_Mesh;
  /// The points to insert, numbered from 1.
  class T_Cloud {
  public:
    virtual ~T_Cloud() = default;
    virtual int GetNbPoints() const = 0;
    virtual bool GetPoint(int point, double xyz[3]) const = 0;
  };

  /// Both are borrowed for the time of Run.
  QVRFyrMeshEnrichment(const T_Mesh* mesh, const T_Cloud* cloud) : m_mesh(mesh), m_cloud(cloud) {}
  /// Distance under which a foot is taken as an existing vertex; a negative value means 0.
  double m_tolerance = 0.0;

  /// QVR_S_OK; QVR_E_FAIL for a missing mesh or cloud, or a mesh without a live triangle.
  long Run();
  /// Result of the latest successful Run: points (x, y, z floats) and triangles (three 0-based
  /// point indices), new arrays freed by the caller with free(). False, outputs null and 0, when
  /// there is none.
  bool GetResult(int& nPoints, float*& xyz, int& nTriangles, int*& triangles) const;

private:
  const T_Mesh* m_mesh;
  const T_Cloud* m_cloud;
  std::vector<double> m_xyz;
  std::vector<int> m_triangles;
};

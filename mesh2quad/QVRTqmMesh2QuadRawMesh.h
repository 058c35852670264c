#pragma once

#include "QVRTqmExport.h"

#include "zpnRawMesh.h"

#include <cstdint>
#include <memory>

/// Raw mesh handed to the raw-mesh remesher back ends.
class QVRTqmMesh2QuadRawMesh : public zpn::geometry::RawMesh {
public:
  QVRTqmMesh2QuadRawMesh() : zpn::geometry::RawMesh(0) {}
};

/// Mean edge length, longest edge length and total area of a raw mesh, in single precision.
struct RawMeshStatistics {
  float MeanEdgeLength = 0.f;
  float LongestEdgeLength = 0.f;
  float Area = 0.f;
};

/// Fills the raw mesh from the matrices: its triangle table emptied, then every vertex column as a
/// point and every face column (rows 0 to 2) as a triangle, in column order.
QVRTQM_API void FillRawMesh(const std::shared_ptr<QVRTqmMesh2QuadRawMesh>& mesh, const Eigen::Matrix<uint32_t, -1, -1>& faces,
                 const Eigen::Matrix<float, -1, -1>& vertices);
/// Statistics over the live triangles; all zero for a mesh without triangle.
QVRTQM_API RawMeshStatistics ComputeRawMeshStatistics(const std::shared_ptr<QVRTqmMesh2QuadRawMesh>& mesh);

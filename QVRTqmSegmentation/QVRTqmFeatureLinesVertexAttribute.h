#pragma once

#include "QVRFyrAttribute.h"

/// Per-vertex record of the feature-line detection, attached to its polygon vertex: curvatures,
/// principal directions, normal, the area of the triangles around the vertex and the extremality
/// of each curvature along its own direction. Everything is zero at construction.
class QVRTqmFeatureLinesVertexAttribute : public QVRFyrAttribute {
public:
  static constexpr unsigned char kOpen = 1;     ///< on a free border
  static constexpr unsigned char kUmbilic = 2;  ///< both curvatures equal

  const char* GetMetaClass() const override { return "QVRTqmFeatureLinesVertexAttribute"; }
  std::size_t GetStaticMemoryBytes() const override { return sizeof(*this); }
  bool Is(unsigned char flag) const { return (flags & flag) != 0; }

  int vertex = 0;
  double area = 0.0;
  double k1 = 0.0;
  double k2 = 0.0;
  double t1[3] = {0.0, 0.0, 0.0};
  double t2[3] = {0.0, 0.0, 0.0};
  double normal[3] = {0.0, 0.0, 0.0};
  double e1 = 0.0;
  double e2 = 0.0;
  unsigned char flags = 0;
};

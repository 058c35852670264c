#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmPolyMeshAttribute.h"

#include "QVRFyrAttribute.h"

class QVRTqmMeshNormalCluster;
class QVRTqmMeshRegion;

/// Position of a triangle in the segmentation. The region code writes NoBorderEdge on a triangle
/// none of whose edges separates its region from another; other values are only stored.
enum QVRTqmMeshTrianglePosition : int {
  QVRTqmMeshTrianglePosition_Default = 0,
  QVRTqmMeshTrianglePosition_NoBorderEdge = 1,
};

/// Working record of one triangle of a segmented mesh, attached to the triangle of a point-cloud
/// polygon (as a QVRFyrAttribute) or kept in a triangle layer of a poly mesh (as a
/// QVRTqmPolyMeshAttribute). The record owns nothing: its cluster and region are borrowed, and
/// attaching it transfers no ownership (its owner detaches it before freeing it).
class QVRTQM_API QVRTqmMeshTriangleAttribute : public QVRFyrAttribute, public QVRTqmPolyMeshAttribute {
public:
  /// Every field zero or null.
  QVRTqmMeshTriangleAttribute();
  /// Member-wise copies; the cluster and region pointers are copied, not owned.
  QVRTqmMeshTriangleAttribute(const QVRTqmMeshTriangleAttribute& other);
  QVRTqmMeshTriangleAttribute& operator=(const QVRTqmMeshTriangleAttribute& other);
  /// Forgets the cluster and the region; frees nothing.
  ~QVRTqmMeshTriangleAttribute() override;
  const char* GetMetaClass() const override { return "QVRTqmMeshTriangleAttribute"; }
  std::size_t GetStaticMemoryBytes() const override { return sizeof(*this); }

  /// Number and area always; each array (three doubles) only when its pointer is not null.
  void SetData(int num, const double* normal, const double* center, double area, const double* edgeLengths);
  /// Copies three doubles; nothing for null.
  void SetNormal(const double* normal);
  int GetNum() const { return m_num; }
  const double* GetNormal() const { return m_normal; }
  const double* GetCenter() const { return m_center; }
  double GetArea() const { return m_area; }
  /// Length of edge i (0..2); 0 outside that range.
  double GetEdgeLength(int i) const { return (i >= 0 && i < 3) ? m_edgeLengths[i] : 0.0; }
  /// Sum of the three edge lengths.
  double GetPerimeter() const;

  void SetContainingCluster(QVRTqmMeshNormalCluster* cluster) { m_cluster = cluster; }
  QVRTqmMeshNormalCluster* GetContainingCluster() { return m_cluster; }
  void SetContainingRegion(QVRTqmMeshRegion* region) { m_region = region; }
  QVRTqmMeshRegion* GetContainingRegion() const { return m_region; }
  void SetTrianglePosition(QVRTqmMeshTrianglePosition position) { m_position = position; }
  QVRTqmMeshTrianglePosition GetTrianglePosition() const { return m_position; }

  // Flags: a non-zero argument sets the bit, zero clears it.
  void SetInsideFinalRegion(unsigned char inside) { SetBit(kInsideFinalRegion, inside); }
  /// 0 or 1.
  unsigned char IsInsideFinalRegion() const { return (m_flags & kInsideFinalRegion) ? 1 : 0; }
  void SetSharpTriangle(int sharp) { SetBit(kSharpTriangle, sharp); }
  /// 0 or 1.
  unsigned char IsSharpTriangle() const { return (m_flags & kSharpTriangle) ? 1 : 0; }
  void SetTempFlag(unsigned char mark) { SetBit(kTempFlag, mark); }
  /// The masked bit: 0 or 64.
  unsigned char GetTempFlag() const { return m_flags & kTempFlag; }

private:
  static constexpr unsigned char kInsideFinalRegion = 1u << 0;
  static constexpr unsigned char kSharpTriangle = 1u << 1;
  static constexpr unsigned char kTempFlag = 1u << 6;
  void SetBit(unsigned char bit, int on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

  int m_num = 0;
  double m_normal[3] = {0.0, 0.0, 0.0};
  double m_center[3] = {0.0, 0.0, 0.0};
  double m_area = 0.0;
  double m_edgeLengths[3] = {0.0, 0.0, 0.0};
  QVRTqmMeshNormalCluster* m_cluster = nullptr;
  QVRTqmMeshRegion* m_region = nullptr;
  QVRTqmMeshTrianglePosition m_position = QVRTqmMeshTrianglePosition_Default;
  unsigned char m_flags = 0;
};

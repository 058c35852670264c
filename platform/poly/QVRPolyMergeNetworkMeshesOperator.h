#pragma once

#include "QVRRawColl.h"
#include "QVRRefHolder.h"

class QVRIPolyMesh;
class QVRPolyAttributeDomains;
class QVRPolyMCurveNetworkOperator;

/// Merges the meshes of a curve network that has run into one result mesh whose triangles carry
/// the network's domains, with the curve intersections as vertex numbers of the result mesh.
class QVRPolyMergeNetworkMeshesOperator {
public:
  /// Holds a reference on the network (which may be null: Run then fails).
  explicit QVRPolyMergeNetworkMeshesOperator(QVRPolyMCurveNetworkOperator* network);
  ~QVRPolyMergeNetworkMeshesOperator();
  QVRPolyMergeNetworkMeshesOperator(const QVRPolyMergeNetworkMeshesOperator&) = delete;
  QVRPolyMergeNetworkMeshesOperator& operator=(const QVRPolyMergeNetworkMeshesOperator&) = delete;

  /// 0 on success; 1 without a network that ran, or without memory.
  int Run();
  /// The result mesh with a new reference for the caller; null before a successful Run.
  QVRIPolyMesh* GetResultMesh() const;
  /// The domains of the result mesh's triangles with a new reference; null before a successful Run.
  QVRPolyAttributeDomains* GetAllDomains() const;
  /// Intersections (vertex numbers of the result mesh) when the network was asked for them;
  /// null otherwise. The list belongs to the operator.
  const QVRRawCollint* GetIntersectionPoints() const;

private:
  QVRRefHolder<QVRPolyMCurveNetworkOperator> m_network;
  QVRRefHolder<QVRIPolyMesh> m_result;
  QVRRefHolder<QVRPolyAttributeDomains> m_domains;
  QVRRawCollint m_intersections;
  bool m_hasIntersections = false;
};

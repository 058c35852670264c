#pragma once

#include <atomic>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRRawColl.h"
#include "QVRRefHolder.h"

class QVRIPolyMesh;
class QVRMathSetOfPoints;
class QVRPolyAttributeDomains;
class QVRPolyDebugFactoryItf;

/// Network of curves on a poly mesh: Run cuts a copy of the mesh along the curves (see
/// QVRPolyCurveCutter; the input mesh is not changed), which QVRPolyMergeNetworkMeshesOperator
/// then hands out as one mesh with its domains. Curve points within 1e-9 x the diagonal of the
/// mesh's box of a vertex or side are taken onto it. Made by QVRPolyCreateMCurveNetworkOperator
/// with one reference; the last Release deletes it.
class QVRPolyMCurveNetworkOperator {
public:
  QVRPolyMCurveNetworkOperator(const QVRPolyMCurveNetworkOperator&) = delete;
  QVRPolyMCurveNetworkOperator& operator=(const QVRPolyMCurveNetworkOperator&) = delete;

  long AddRef() { return ++m_refs; }
  long Release();

  /// Display of the network (borrowed); this build draws nothing.
  void SetDebugFactory(QVRPolyDebugFactoryItf* factory) { m_debugFactory = factory; }
  /// The mesh's borders are never added as curves in this build; accepted for compatibility.
  void SetDisableAutoInsertBorderCurve(int = 1) {}
  /// Asks Run to list the vertices where curves meet.
  void SetExtractCurvesIntersections(int on = 1) { m_extractIntersections = on != 0; }
  /// Adds `count` curves (copied). 0; 1 (nothing added) for a negative count or null sets.
  int AddPolyCurves(const QVRMathSetOfPoints* sets, int count);
  /// Cuts the copy. 0 on success; 1 without mesh or memory; else the cutter's code.
  int Run();

  /// After a successful Run: the cut mesh (no reference added), its domains (no reference
  /// added) and the intersections (null unless asked for).
  QVRIPolyMesh* GetNetworkMesh() const { return m_ran ? m_cut.Get() : nullptr; }
  QVRPolyAttributeDomains* GetNetworkDomains() const { return m_ran ? m_domains.Get() : nullptr; }
  const QVRRawCollint* GetNetworkIntersections() const {
    return m_ran && m_extractIntersections ? &m_intersections : nullptr;
  }

private:
  friend QVRPolyMCurveNetworkOperator* QVRPolyCreateMCurveNetworkOperator(QVRIPolyMesh* mesh);
  explicit QVRPolyMCurveNetworkOperator(QVRIPolyMesh* mesh);
  ~QVRPolyMCurveNetworkOperator();

  QVRRefHolder<QVRIPolyMesh> m_mesh;
  QVRRefHolder<QVRIPolyMesh> m_cut;
  QVRRefHolder<QVRPolyAttributeDomains> m_domains;
  QVRPolyDebugFactoryItf* m_debugFactory = nullptr;
  bool m_extractIntersections = false;
  bool m_ran = false;
  std::vector<std::vector<QVRMathPoint>> m_curves;
  QVRRawCollint m_intersections;
  std::atomic<long> m_refs{1};
};

/// A new network on the mesh (a reference is taken on it), or null without mesh.
QVRPolyMCurveNetworkOperator* QVRPolyCreateMCurveNetworkOperator(QVRIPolyMesh* mesh);

#pragma once

#include <memory>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRRawColl.h"
#include "QVRRefHolder.h"

class QVRIPolyMesh;
class QVRMathSetOfPoints;
class QVRPolyAttributeDomains;
class QVRTolerance;

/// Trims a poly mesh in place along polylines lying on it: the mesh is cut so that every polyline
/// runs along mesh sides, and its triangles fall into domains separated by the polylines (see
/// QVRPolyCurveCutter for the cut). Curve points within 1e-3 x the tolerance's confusion length
/// of a mesh vertex or side are taken onto it. Run compacts the mesh.
///   QVRPolyTrimOper trim(mesh, tolerance); [SetExtractCurvesIntersections();] AddTrimPoints(...);
///   Run(); GetAllDomains(); GetCurvesIntersections();
class QVRPolyTrimOper {
public:
  /// Holds a reference on the mesh; the tolerance is read here (null: the default tolerance).
  QVRPolyTrimOper(QVRIPolyMesh* mesh, const QVRTolerance* tolerance);
  ~QVRPolyTrimOper();
  QVRPolyTrimOper(const QVRPolyTrimOper&) = delete;
  QVRPolyTrimOper& operator=(const QVRPolyTrimOper&) = delete;

  /// Asks Run to list the vertices where curves meet.
  void SetExtractCurvesIntersections(int on = 1) { m_extractIntersections = on != 0; }
  /// Accepted for compatibility: GetComponents always answers one mesh per domain.
  void SetExtractComponents(int = 1) {}
  /// Adds `count` polylines (copied). 0; 1 (nothing added) for a negative count or null sets
  /// with a positive count.
  int AddTrimPoints(const QVRMathSetOfPoints* sets, int count);
  /// Cuts the mesh. 0 on success; otherwise the code of QVRPolyCurveCutter::Run (no domains).
  int Run();

  /// Domains of the last successful Run with a new reference for the caller; null otherwise.
  QVRPolyAttributeDomains* GetAllDomains() const;
  /// The domains of the last successful Run as new standalone meshes, one per domain in domain
  /// order, each holding the domain's triangles and their vertices (numbered from 1 in increasing
  /// source number, triangles in domain order). `meshes` is a new array of `count` meshes with one
  /// reference each: the caller releases every mesh and frees the array with delete[]. 0 and null
  /// before a successful Run.
  void GetComponents(int& count, QVRIPolyMesh**& meshes) const;
  /// Vertex numbers of the curve intersections of the last successful Run when asked for them;
  /// null otherwise. The list belongs to the operator.
  const QVRRawCollint* GetCurvesIntersections() const;

private:
  QVRRefHolder<QVRIPolyMesh> m_mesh;
  double m_snap;
  bool m_extractIntersections = false;
  std::vector<std::vector<QVRMathPoint>> m_curves;
  QVRRefHolder<QVRPolyAttributeDomains> m_domains;
  QVRRawCollint m_intersections;
  bool m_ran = false;
};

#pragma once

#include <memory>
#include <vector>

#include "QVRTqmExport.h"

#include "QVRObjectModelClass.h"

#include "QVRMathPoint.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

class QVRCurve;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRMathDirection;
class QVRPCurve;
class QVRSurface;
class QVRTqmProjCrv2MeshDirOper;

/// Projection of a curve onto target supports, point-cloud polygons (meshes) and canonical
/// surfaces, each carrying a caller id. The curve is sampled; every sample goes to the nearest
/// support, along the support's normal (mode 1) or along one fixed direction (mode 2); where two
/// consecutive samples land on different supports, samples are inserted by a biased bisection of
/// the curve parameter and the two points next to the crossing are snapped onto the borders of
/// their supports. Results: the projected polyline with its runs of points on one support, and a
/// copy of the first mesh enriched with the projected points.
///
/// Supports, curve and factory are borrowed: they must outlive the operator's use of them. A
/// sample that no support takes is kept as (0, 0, 0) with the support id -1.
class QVRTQM_API QVRTqmCurveProjectionOper : public QVRObjectModelClass<QVRTqmCurveProjectionOper> {
public:
  /// The object model's name of the class and its meta class (made and registered on first use,
  /// base QVRBaseUnknown, late type "QVRNull", framework "QVRWendrel").
  static const char* ClassName() { return "QVRTqmCurveProjectionOper"; }
  static const QVRMetaClass* MetaObject();

  /// Mode 1 projects along the support normal, 2 along `direction` ((1, 0, 0) when null); any
  /// other mode projects nothing. `farthest`, with a direction, keeps of several hits on one
  /// support the one farthest along the direction.
  QVRTqmCurveProjectionOper(QVRGeoFactory* factory, int mode, const QVRMathDirection* direction = nullptr,
                            unsigned char farthest = 0);
  virtual ~QVRTqmCurveProjectionOper();
  /// The operator holds per-mesh projectors and an enriched polygon of its own: not copyable.
  QVRTqmCurveProjectionOper(const QVRTqmCurveProjectionOper&) = delete;
  QVRTqmCurveProjectionOper& operator=(const QVRTqmCurveProjectionOper&) = delete;

  /// Replaces the target meshes. False, leaving no mesh, for a count below 1, a null array, a
  /// null id array or a null mesh in the array.
  bool SetMeshes(int count, QVRFyrPolygon** meshes, const int* ids);
  /// Replaces the target surfaces; false, leaving no surface, as SetMeshes.
  bool SetSurfaces(int count, QVRSurface** surfaces, const int* ids);
  /// Sets and samples the curve (no sample farther than `step` from the next; `sag` for curves
  /// sampled by tessellation). A step that is not finite or is below the factory's resolution
  /// becomes 5 % of the curve's length. False, no sample, without factory or curve, or when the
  /// sampling fails. The results of an earlier Run are dropped (the enriched mesh stays).
  bool SetProjectionCurve(QVRCurve* curve, double step, double sag);
  /// Projects the samples and builds the enriched mesh (samples no support took are not
  /// inserted). True when at least one point was projected, that is when the curve was sampled.
  bool Run();

  /// False, outputs untouched, before a run with points. Otherwise every projected point in
  /// order, and the support runs as a flat list of pairs (0-based index of the run's first
  /// point, support id).
  bool GetResults(QVRMathSetOfPoints& points, QVRRawCollint& runs) const;
  /// As above, plus the curve parameter of each projected point.
  bool GetResults(QVRMathSetOfPoints& points, QVRRawColldouble& parameters, QVRRawCollint& runs) const;
  /// Surface parameters (u, v) of the projected points, 0-based; (0, 0) for a point on a mesh or
  /// on no support.
  const std::vector<std::pair<double, double>>& GetSurfaceParams() const { return m_surfaceParams; }
  /// The p-curve of the projected points start..end (0-based, inclusive) when all of them lie on
  /// one surface: a p-line for two points, else a degree-1 p-curve through their surface
  /// parameters at their curve parameters. It belongs to the factory. Null for start >= end, a
  /// range outside the points, a stretch that crosses supports or lies on a mesh or on no
  /// support, or without factory.
  QVRPCurve* GetPCurve(int start, int end) const;
  /// The enriched copy of the first mesh after the latest Run, or null. Hands it over: the
  /// caller removes it through the factory; the operator no longer does. A second call returns
  /// the same polygon.
  QVRFyrPolygon* GetEnrichedMesh();

private:
  bool BuildCurveSamples();
  bool DoProjection();
  /// Kind 0 none, 1 mesh, 2 surface; the point for kinds 1 and 2, (u, v) for kind 2, id always.
  int ProjectOnePoint(int sampleNum, QVRMathPoint& point, double& u, double& v, int& id) const;
  bool NormalProjPtToMesh(int meshIdx, const QVRMathPoint& sample, QVRMathPoint& out) const;
  bool FixedDirProjPtToMesh(int meshIdx, const QVRMathPoint& sample, QVRMathPoint& out) const;
  bool ProjPtToSurface(int surfaceIdx, const QVRMathPoint& sample, QVRMathPoint& out, double& u, double& v) const;
  void InsertProjection();
  const QVRSurface* GetSupportSurf(int start, int end) const;
  void ReleaseMeshes();
  void ReleaseMeshPartition();
  void RemoveEnrichedMesh();

  void HandleCrossingBoundary(int& ioIndex, int previousId, int newId);
  void InsertCurveSampleAt(int index, double parameter);
  void RemoveSampleAt(int index);
  bool SnapToSurfaceBorder(int supportId, int index);
  bool SurfaceSnapToBorder(int surfaceIdx, int index);
  bool MeshSnapToBorder(int meshIdx, int index);

  int m_mode;
  QVRMathVector m_direction{1.0, 0.0, 0.0};
  bool m_farthest = false;
  std::vector<QVRSurface*> m_surfaces;
  std::vector<int> m_surfaceIds;
  std::vector<QVRFyrPolygon*> m_meshes;
  std::vector<int> m_meshIds;
  QVRRawCollint m_meshPartitionFlags;  // 1 for a mesh whose spatial partition this operator built
  std::vector<std::unique_ptr<QVRTqmProjCrv2MeshDirOper>> m_projectors;
  QVRCurve* m_curve = nullptr;
  double m_step = 1.0;
  double m_sag = -1.0;
  QVRGeoFactory* m_factory;
  // Samples, their curve parameters, the projected points and their surface parameters, all in
  // curve order and of one length once a run has happened; index k (1-based) in the first three
  // is k - 1 in the last.
  std::vector<QVRMathPoint> m_samples;
  std::vector<double> m_sampleParams;
  std::vector<QVRMathPoint> m_projected;
  std::vector<std::pair<double, double>> m_surfaceParams;
  std::vector<int> m_runs;
  QVRFyrPolygon* m_enriched = nullptr;
  bool m_ownsEnriched = true;
};

#pragma once

#include <cstdint>

#include "QVRTqmExport.h"
#include "QVRTqmRefHolder.h"

#include "QVRMathPlane.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRBuildAveragePlane;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRMathTransformation;
class QVRParamOperator;
class QVRSoftwareConfiguration;

/// Lays a patch of a triangle mesh (a band of rings along a border, a small mesh) into a plane
/// close to it, and builds around the flattened patch a tessellated extended domain (a grid of
/// right triangles, or a disc) with a margin. One run gives:
/// - the flattened polygon: a new polygon of the factory with the patch's triangles in order on
///   vertices moved into the domain plane (vertex k is the k-th live vertex of the patch);
/// - the domain frame: the domain plane, whose origin is the corner (Umin, Vmin) of the flattened
///   polygon's box, the box corners, the extended domain's corners and ranges;
/// - the extended domain polygon;
/// - the deviation flag (the flattening folds or strays from the patch), the anisotropy flag and
///   the aspect ratio.
/// Objects handed out by the getters stay owned here and die with this object (or with the next
/// run), except the flattened polygon of the planar road, which is the caller's input itself.
///   QVRTqmCreateTexturedPolygon flat(factory, configuration, band);
///   flat.SetCheckBorders(false);
///   if (flat.Run() == 0 && flat.GetDeviationFlag()) ...
class QVRTQM_API QVRTqmCreateTexturedPolygon {
public:
  /// Keeps the factory and the polygon (not owned) and reads the resolution of the factory's
  /// tolerance object (1.0 without factory). The configuration is kept (borrowed) when
  /// "Config_rhp_subdiv_oper" is set or its level reaches the subdivision-operator level;
  /// otherwise a default one is made and owned.
  QVRTqmCreateTexturedPolygon(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                              QVRFyrPolygon* polygon);
  /// Removes the flattened polygon (unless it is the caller's input) and the domain polygon through
  /// the factory, deletes the parameterisation operator, releases an owned configuration.
  virtual ~QVRTqmCreateTexturedPolygon();
  QVRTqmCreateTexturedPolygon(const QVRTqmCreateTexturedPolygon&) = delete;
  QVRTqmCreateTexturedPolygon& operator=(const QVRTqmCreateTexturedPolygon&) = delete;

  /// Margin of the extended domain as a fraction of the box sides (0.25 by default; a run raises it
  /// on elongated patches and it stays raised). Rule 1 (the default) derives the domain's edge
  /// length from the margin; any other rule keeps the edge length already set.
  void SetExtrapolationRatio(double ratio, std::int32_t rule);
  /// Margin rule 0, 1 or 2; any other value (negative ones too) becomes 0. Above 0 the grid also
  /// gets an outer ring of points.
  void SetExtrapolationMode(std::int32_t mode);
  /// Level of the extrapolation; any level other than 1 (the default) is an advanced level.
  void SetLevelOfExtrapolation(std::int32_t level);
  /// A disc instead of a rectangular grid as extended domain.
  void SetCircularMode(bool circular);
  /// False: Run stops once the flattened polygon exists (no frame, no domain). True by default.
  void SetCheckBorders(bool check);
  /// Flattens into this plane (the planar road): the flattened polygon is then the input itself.
  void SetPlane(QVRMathPlane const& plane);
  /// Marks an attempt made after the patch was smoothed: the frame test is relaxed.
  void SetSecondTry(bool secondTry);
  /// Sets the domain's edge length and rebuilds the domain at once; returns the rebuild's result
  /// (0, or 1: before a successful run there is no flattened polygon to build on, and only the edge
  /// length is kept).
  int SetEdgeTesselAndRebuild(double edge);

  /// Flattens the patch and builds the domain. 0 on success; 1 without factory, protected
  /// interface or polygon, when the patch cannot be parameterised, its distortion cannot be had or
  /// the flattened polygon cannot be made; the code of ComputeLargestBorder_ when the flattened
  /// polygon has no usable border; else the result of ComputeExtendedDomain. The previous run's
  /// flattened and domain polygons and parameterisation are dropped first; on failure the getters
  /// give what was made before the failing step.
  int Run();

  void GetAnisotropy(bool& anisotropic, double& aspectRatio) const;
  /// (Umin, Umax), (Vmin, Vmax) of the extended domain in the frame of the domain plane, its corners
  /// at (Umin, Vmin), (Umax, Vmin), (Umin, Vmax), (Umax, Vmax), and the domain plane.
  void GetDomainFrame(double uRange[2], double vRange[2], QVRMathPoint corners[4], QVRMathPlane& plane) const;
  double GetEdgeTessel() const;
  /// The parameterisation of the last run, or null; owned here.
  QVRParamOperator* GetParamOperator() const;
  /// The flattened polygon, or null; owned here unless it is the input of the planar road.
  QVRFyrPolygon* GetTexturedPolygon() const;
  /// The extended domain polygon, or null; owned here.
  QVRFyrPolygon* GetDomainPolygon() const;
  bool GetDeviationFlag() const;

  /// Least-squares affine map from n source points to n target points (xyz triples), computed on
  /// coordinates divided by the resolution when it is not 1.0. 0, or 1 when n < 1, a pointer is
  /// null or the normal equations are singular (coplanar sources among them); `out` is then
  /// untouched.
  int ComputeBestTransformation(int n, const double* source, const double* target, QVRMathTransformation& out) const;

  /// Builds the extended domain polygon from the domain frame (a grid, or a disc in circular mode),
  /// replacing `_EdgeTessel` by the edge it used. 0, or 1 (domain left null): a missing factory
  /// interface, polygon or flattened polygon; a domain without extent; a flattened polygon without
  /// border or a polygon without poly mesh (advanced level); a grid of more points than the
  /// tessellation allows; a domain polygon that cannot be made.
  int ComputeExtendedDomain();
  /// Replaces `loop` by the polygon's border loop that passes through one of the loop's vertices
  /// (entries 1 .. size - 1), the first such border; a polygon with a single border gives it in any
  /// case; no match leaves the loop. 0, or 1 (loop untouched) for a null polygon or when the border
  /// set, a scan or its points cannot be read.
  int CollectBorderVertices(QVRFyrPolygon* polygon, QVRRawCollint& loop) const;

private:
  // Result codes of Run, besides those of its steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  friend struct QVRTqmCreateTexturedPolygonTestAccess;
  struct MeshArrays;
  struct Flattening;

  int RunPlanar();
  void DropResults();
  int Parameterise(const MeshArrays& arrays, Flattening& flat);
  void DecideFallback(Flattening& flat) const;
  void FlattenPoints(const MeshArrays& arrays, Flattening& flat, double* points);
  void FitBestFrame(const MeshArrays& arrays, const Flattening& flat, double* points);
  bool AcceptTransformation(QVRBuildAveragePlane& builder, int n, const double* points, const QVRMathTransformation& t,
                            const Flattening& flat) const;
  int MakeTexturedPolygon(const MeshArrays& arrays, const double* points);
  int ComputeFrame(QVRFyrPolygon* polygon, bool meanPlane);
  void SetFrameFromBox(double uMin, double vMin, double uMax, double vMax);
  int BuildGrid();
  int BuildDisc();

  QVRGeoFactory* _Factory;
  QVRFyrPolygon* _Polygon;
  QVRGeoFactory* _FactoryProtected = nullptr;
  QVRParamOperator* _ParamOperator = nullptr;
  QVRMathPoint _BoxCorners[4];
  QVRMathPoint _DomainCorners[4];
  QVRMathPlane _DomainPlane;
  double _UMin = 0.0, _UMax = 0.0, _VMin = 0.0, _VMax = 0.0;
  double _ExtrapolationRatio = 0.25;
  std::int32_t _ExtrapolationMode = 0;
  QVRFyrPolygon* _TexturedPolygon = nullptr;
  QVRFyrPolygon* _DomainPolygon = nullptr;
  double _EdgeTessel = 0.0;
  std::int32_t _EdgeRule = 1;
  bool _CircularMode = false;
  bool _CheckBorders = true;
  bool _PlanarCase = false;
  QVRMathPlane _GivenPlane;
  bool _Anisotropic = false;
  double _AspectRatio = 1.0;
  bool _Deviation = false;
  bool _SecondTry = false;
  double _Resolution = 1.0;
  bool _AdvancedLevel = false;
  std::int32_t _Level = 1;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;
  bool m_ownsTexturedPolygon = false;
};

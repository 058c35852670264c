#pragma once

#include "QVRTqmExport.h"

#include "QVRMathPlane.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRSoftwareConfiguration;

/// Tells, for one border of a polygon, how the surface leaves it: through a band of five rings
/// along the border and the flattening of that band, whether the band rises steeply out of the
/// border's mean plane or twists (steep or twisted), whether the band's other border is the steep
/// one (steep inside), and whether the border stays the outer border of the flattened band (outer)
/// or lies inside it (inner). One analyser serves one polygon, one border at a time:
///   QVRTqmBorderAnalysis analysis(factory, polygon, configuration);
///   analysis.SetBorderVertices(loop);
///   if (analysis.AnalyseOneBorder() == 0) analysis.GetResults(steep, steepInside, plane, outer, inner);
/// After a successful analysis exactly one of steep-or-twisted, steep-inside and inner is set, or
/// none; outer can be set together with steep-or-twisted.
class QVRTQM_API QVRTqmBorderAnalysis {
public:
  /// Keeps the factory and the polygon (neither owned). The configuration, handed to the
  /// flattening, is kept (borrowed) when "Config_rhp_subdiv_oper" is set or its level reaches the
  /// subdivision-operator level; otherwise a default one is made and owned.
  QVRTqmBorderAnalysis(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  /// Releases an owned configuration.
  virtual ~QVRTqmBorderAnalysis();
  QVRTqmBorderAnalysis(const QVRTqmBorderAnalysis&) = delete;
  QVRTqmBorderAnalysis& operator=(const QVRTqmBorderAnalysis&) = delete;

  /// The border to analyse: vertex numbers of the polygon, a closed loop (first vertex repeated
  /// last) as the border scans give it. Replaces the previous one.
  void SetBorderVertices(QVRRawCollint const& border);
  /// Analyses the border. 0 on success; 1 (flags cleared, one line on the debug stream) without
  /// polygon or factory, for an empty border or one with a vertex that is not the polygon's, when
  /// the band, its border loops or its flattening cannot be had, or when no band loop lies at the
  /// border. The polygon is only read; the band and the flattening die with the call.
  int AnalyseOneBorder();
  /// The four flags of the last analysis and the border plane (valid when steep-or-twisted is set;
  /// oriented so that the band's other border lies on its positive side when it is steep).
  void GetResults(bool& steepOrTwisted, bool& steepInside, QVRMathPlane& plane, bool& outerInFlattening,
                  bool& innerInFlattening) const;

  /// Normal test of the region around loop `which` (0-based) of the `count` loops of a band
  /// polygon: the mean plane of the loop's vertices (into `plane`), and `steep` when more than three
  /// quarters of the triangles around the loop make 45 degrees or more with it. A steep plane is
  /// turned so that the other loop (loops[1] when `which` is 0, else loops[0]) lies on its positive
  /// side. 0, or 1 (steep false) without band, for an empty loop, a `which` outside the loops or
  /// when the plane cannot be had.
  int TestRegionNormals(QVRFyrPolygon* band, int count, QVRRawCollint* loops, int which, QVRMathPlane& plane,
                        bool& steep);

private:
  void ClearFlags();
  int AnalyseBand(QVRFyrPolygon* band);

  QVRGeoFactory* _Factory;
  QVRGeoFactory* _FactoryProtected = nullptr;
  QVRFyrPolygon* _Polygon;
  QVRRawCollint _Border;
  QVRMathPlane _BorderPlane;
  bool _SteepOrTwisted = false;
  bool _SteepInside = false;
  bool _OuterInFlattening = false;
  bool _InnerInFlattening = false;
  QVRSoftwareConfiguration* _Configuration = nullptr;
  bool _OwnsConfiguration = false;
  short _Level = 0;
  bool _NewBehaviour = false;
};

/// Border statuses of ComputeBorders_.
enum QVRTqmBorderStatus : int {
  QVRTqmBorderStatus_SteepOrTwisted = 1,
  QVRTqmBorderStatus_SteepInside = 2,
  QVRTqmBorderStatus_OuterInFlattening = 3,
  /// Not analysed (a long border), analysis failed, or the border lies inside its flattened band.
  QVRTqmBorderStatus_Other = 4
};

/// The polygon's border loops (closed vertex loops): the largest (by the diagonal of its vertex
/// box, the first of equal ones) into `largest`, the others, in the polygon's order, into a new
/// array of `others` lists; with `analyse`, a new array of as many statuses (QVRTqmBorderStatus):
/// a border whose perimeter is below a quarter of the longest perimeter is analysed, any other
/// gets status 4. The caller frees both arrays with delete[]; they stay null (0 others) for a
/// polygon with a single border, and the statuses stay null without `analyse`. Returns 0; 1 (arrays
/// null) without polygon or factory, when the polygon has no border or a loop cannot be read. A
/// failed analysis of one border is no failure: that border gets status 4.
QVRTQM_API int ComputeBorders_(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRRawCollint& largest, int& others,
                               QVRRawCollint*& otherBorders, int*& statuses, QVRSoftwareConfiguration* configuration,
                               bool analyse);

#pragma once

#include <vector>

#include "QVRTqmExport.h"

#include "QVRObjectModelClass.h"

#include "QVRCrvParam.h"
#include "QVRMathSetOfPoints.h"

class QVRCurve;
class QVRGeoFactory;
class QVRNurbsCurve;

/// Samples a curve into ordered points with the curve parameter of each. An edge curve on a
/// degree-1 NURBS support is sampled along its control polygon, no sample farther than the step
/// from the next; any other curve goes through the platform's curve tessellator with the step and
/// the sag; a curve of no length, or whose tessellation fails, gives its two end points.
class QVRTQM_API QVRTqmCurveSamplingOper : public QVRObjectModelClass<QVRTqmCurveSamplingOper> {
public:
  /// The object model's view of the class, as for QVRTqmCurveProjectionOper.
  static const char* ClassName() { return "QVRTqmCurveSamplingOper"; }
  static const QVRMetaClass* MetaObject();

  QVRTqmCurveSamplingOper() = default;
  virtual ~QVRTqmCurveSamplingOper() = default;
  QVRTqmCurveSamplingOper(const QVRTqmCurveSamplingOper&) = delete;
  QVRTqmCurveSamplingOper& operator=(const QVRTqmCurveSamplingOper&) = delete;

  /// Samples the curve; false (no sample) for a null factory or curve. A step below the factory's
  /// resolution becomes 0.1 x the curve's length on the polyline road and max(resolution, 0.1 x
  /// length) on the tessellation road; a sag below the resolution becomes max(resolution, 0.2 x
  /// step). The factory is not owned.
  bool Run(QVRGeoFactory* factory, QVRCurve* curve, double step, double sag);
  /// The sample points of the latest successful Run, 0-based, in curve order.
  void GetPoints(QVRMathSetOfPoints& points) const { points = m_points; }
  /// `count` and a new array of the sample parameters (freed by the caller with delete[]): the
  /// curve's own parameters, at which it passes through the sample points.
  /// `params` must be null on entry: otherwise, or when nothing was sampled, count = 0 and
  /// `params` is left as it was.
  void GetParams(int& count, QVRCrvParam*& params) const;

private:
  bool SampleControlPolygon(const QVRNurbsCurve& curve, std::vector<QVRMathPoint>& points,
                            std::vector<QVRCrvParam>& params) const;
  bool SamplePolyline(const QVRNurbsCurve& curve, double step);
  bool SampleByTessellation(const QVRCurve& curve, double length, double step, double sag);

  QVRMathSetOfPoints m_points;
  std::vector<QVRCrvParam> m_params;
  bool m_sampled = false;
  bool m_polyline = true;
  QVRGeoFactory* m_factory = nullptr;
};

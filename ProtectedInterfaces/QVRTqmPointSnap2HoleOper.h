#pragma once

#include "QVRTqmExport.h"

#include "QVRObjectModelClass.h"

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

class QVRFyrPolygon;
class QVRFyrScan;

/// Snap of a point to the borders of a point-cloud polygon within one cutting plane: of the
/// border segments that touch or cross the plane through P with normal N, the crossing nearest
/// to P. A closed border loop is examined round to its first point again.
class QVRTQM_API QVRTqmPointSnap2HoleOper : public QVRObjectModelClass<QVRTqmPointSnap2HoleOper> {
public:
  /// The object model's view of the class, as for QVRTqmCurveProjectionOper.
  static const char* ClassName() { return "QVRTqmPointSnap2HoleOper"; }
  static const QVRMetaClass* MetaObject();

  QVRTqmPointSnap2HoleOper() = default;
  virtual ~QVRTqmPointSnap2HoleOper() = default;

  /// True when a crossing was found: `snapped` holds it and `squaredDistance` its squared
  /// distance to `point` (0 when P itself lies on a border). With a `reference` point, crossings
  /// not strictly nearer to P than to the reference are skipped. False, outputs untouched, for a
  /// null mesh, a mesh without border or no crossing.
  bool Run(QVRFyrPolygon* mesh, const QVRMathPoint& point, const QVRMathPoint* reference, const QVRMathVector& normal,
           QVRMathPoint& snapped, double& squaredDistance);
  /// Coordinates of the k-th point (1-based) of a border loop of the mesh; false, `out`
  /// untouched, when the mesh or the loop is missing, k is out of range or the point is no live
  /// vertex of the mesh.
  static bool GetScanPointCoordinates(QVRFyrPolygon* mesh, QVRFyrScan* loop, int k, QVRMathPoint& out);

private:
  QVRMathPoint m_point{0.0, 0.0, 0.0};
  QVRMathVector m_normal{0.0, 0.0, 0.0};
};

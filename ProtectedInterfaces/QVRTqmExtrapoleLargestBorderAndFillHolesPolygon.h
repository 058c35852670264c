#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRMathPlane.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRMathDirection;
class QVRMathSetOfPoints;
class QVRSoftwareConfiguration;

/// Extends a point-cloud polygon beyond its largest border with the extrapolation operator and
/// closes its other borders: a hole whose surround is nearly flat is filled by a patch, a steep one
/// is widened by extrusion. When the surround of the largest border is nearly flat, only a band of
/// five rings along it is extrapolated and the extension is welded to a copy of the polygon;
/// otherwise the whole polygon is extrapolated. The caller's polygon is never changed.
///   QVRTqmExtrapoleLargestBorderAndFillHolesPolygon op(factory, polygon);
///   if (op.Run() == 0) { QVRFyrPolygon* result = op.GetResult(); ... factory->Remove(result); }
class QVRTQM_API QVRTqmExtrapoleLargestBorderAndFillHolesPolygon {
public:
  /// Keeps the factory and the polygon (neither owned); ratio 0.25. A default configuration is made
  /// and owned when the default version level reaches the subdivision-operator level.
  QVRTqmExtrapoleLargestBorderAndFillHolesPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// As above; the configuration is borrowed when "Config_rhp_subdiv_oper" is set, or when it is
  /// given and its level reaches the subdivision-operator level; otherwise a default one is owned.
  QVRTqmExtrapoleLargestBorderAndFillHolesPolygon(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                                   QVRFyrPolygon* polygon);
  /// Removes the extrapolated area and releases the constraints unless GetTheSubMeshSupport handed
  /// them over; deletes the hull; releases an owned configuration. The result stays the caller's.
  virtual ~QVRTqmExtrapoleLargestBorderAndFillHolesPolygon();
  QVRTqmExtrapoleLargestBorderAndFillHolesPolygon(const QVRTqmExtrapoleLargestBorderAndFillHolesPolygon&) = delete;
  QVRTqmExtrapoleLargestBorderAndFillHolesPolygon& operator=(
      const QVRTqmExtrapoleLargestBorderAndFillHolesPolygon&) = delete;

  /// The border to extrapolate, a closed vertex loop of the polygon (last entry repeats the first);
  /// by default the largest border.
  void SetBorder(QVRRawCollint& border);
  /// Extrapolation ratio (0.25 by default).
  void SetExtrapolatePolygon(double ratio);
  /// `onlyLargest`: leave the other borders open; `skipPlanarity`: extrapolate the whole polygon
  /// without testing the flatness round the border.
  void SetExtrapolateOnlyLargestBoundary(unsigned char onlyLargest, unsigned char skipPlanarity);
  /// Passed on to the extrapolation's tooling context (the pointers are borrowed until Run ends).
  void SetOptionForTooling(int mode, double* values, QVRMathDirection* direction, double distance, int second);

  /// 0 on success. 1: a second run, no polygon or protected factory interface, no border (or a set border that is
  /// not a closed loop of the polygon's vertices), no copy, a failed extrapolation (retried on a
  /// five-ring band when the border is nearly flat) or no extrapolated polygon; else the failure
  /// code of the inner-border listing. A hole that cannot be closed stays open. Without a set
  /// border the largest border loop is taken; when the loops give none, the first longest hole of
  /// the polygon's poly-mesh view (the length of every hole goes to the debug stream).
  int Run();

  /// The result polygon, new and the caller's (removed through the factory), or null.
  QVRFyrPolygon* GetResult();
  /// The hull of the tooling context, owned by this operator, or null.
  QVRMathSetOfPoints* GetHullResult();
  /// Area and border-loop count of the result once its inner borders were treated (0 and 0 with
  /// only-largest).
  void GetCharacteristic(double& area, int& borders);
  /// Hands over the extrapolated area and appends its two border constraints to the list; both
  /// belong to the caller from then on. On the band road no constraint is handed out: the
  /// extrapolation's constraints number the vertices of a polygon that no longer exists.
  QVRFyrPolygon* GetTheSubMeshSupport(QVRListPtrQVRTqmP2QConstraint& constraints);

private:
  // Result codes of Run, besides those of its failed steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  friend struct QVRTqmExtrapoleLargestBorderTestAccess;
  bool IsQuasiPlanar(QVRFyrPolygon* polygon, const QVRRawCollint& border);
  bool MeanFoldedAngle(QVRFyrPolygon* polygon, const QVRRawCollint& border, QVRMathPlane& plane, double& angle);
  QVRFyrPolygon* Compute_NRingPolygon(QVRFyrPolygon* polygon, const QVRRawCollint& start, int nRing, bool& flag);
  QVRFyrPolygon* BandOfBorder();
  int LongestHole();
  bool ValidBorder() const;
  int Extrapolate(QVRFyrPolygon* working, int oldTriangles, bool band);
  void TreatInnerBorders();
  void FillInnerHole(const QVRRawCollint& hole);
  void ExtrudeInnerHole(const QVRRawCollint& hole, const QVRMathPlane& plane);
  void ComputeCharacteristics();
  bool DistancePtToBoundary(const QVRMathPoint& point, QVRFyrPolygon* polygon, int n, const QVRMathPoint* points,
                            const int* used, int& index) const;
  void ReleaseSupport();

  QVRGeoFactory* m_factory = nullptr;
  QVRGeoFactory* m_protectedFactory = nullptr;
  QVRFyrPolygon* m_input = nullptr;
  QVRFyrPolygon* m_result = nullptr;
  QVRFyrPolygon* m_area = nullptr;
  bool m_ownsSupport = true;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
  QVRRawCollint m_border;
  double m_ratio = 0.25;
  bool m_band = false;
  double m_resultArea = 0.0;
  int m_borderCount = 0;
  bool m_onlyLargest = false;
  bool m_skipPlanarity = false;
  double m_resolution = 0.0;
  bool m_tooling = false;
  int m_toolingMode = 0;
  double* m_toolingValues = nullptr;
  QVRMathDirection* m_toolingDirection = nullptr;
  double m_toolingDistance = 0.0;
  int m_toolingSecond = 0;
  QVRMathSetOfPoints* m_hull = nullptr;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  bool m_ownsConfiguration = false;
};

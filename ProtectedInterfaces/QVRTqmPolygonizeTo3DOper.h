#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// Triangulates a set of 3D points into a point-cloud polygon of a geometry factory, through the
/// platform's 3D point-cloud polygonizer, or its 2D one (triangulation in the points' own
/// projection plane) on request. The points go to the polygonizer, and into the polygon, in
/// single precision.
class QVRTQM_API QVRTqmPolygonizeTo3DOper {
public:
  /// `points` holds `count` x, y, z triples; it is borrowed (read only by Run) and must live
  /// until then. Neither the factory nor the points are owned.
  QVRTqmPolygonizeTo3DOper(QVRGeoFactory* factory, int count, double* points);
  QVRTqmPolygonizeTo3DOper(const QVRTqmPolygonizeTo3DOper& other) = default;
  QVRTqmPolygonizeTo3DOper& operator=(const QVRTqmPolygonizeTo3DOper& other) = default;
  /// Forgets the members; the polygon made by Run stays in the factory.
  virtual ~QVRTqmPolygonizeTo3DOper();

  /// Use the 2D polygonizer with its own initial projection plane.
  void force_2d_oper();
  /// Stored; no behaviour depends on it.
  void set_neighborhood_parameter(double value);

  /// Returns 0 done, also when the polygonizer made no triangle (the result is then null); 1 for
  /// a null factory, a negative count, null points with a positive count, a non-finite
  /// coordinate, no memory, a polygonizer answer that names no point of the set, or no polygon
  /// from the factory (the result is then left as it was).
  int Run();
  /// The polygon of the latest Run, or null. It lives in the factory: the caller removes it
  /// through the factory; the operator never does.
  QVRFyrPolygon* GetPolygon() const { return m_result; }

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  QVRGeoFactory* m_factory;
  QVRGeoFactory* m_protectedFactory = nullptr;
  int m_count;
  double* m_points;
  QVRFyrPolygon* m_result = nullptr;
  double m_neighbourhoodParameter = 0.0;
  unsigned char m_use2DPolygonizer = 0;
};

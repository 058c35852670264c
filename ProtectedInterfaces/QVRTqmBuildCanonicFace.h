#pragma once

#include "QVRTqmExport.h"

class QVRCone;
class QVRCylinder;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRMathPoint;
class QVRMathVector;
class QVRPlane;
class QVRSoftwareConfiguration;
class QVRSphere;
class QVRTorus;

/// Makers of bounded canonical surfaces (plane, cylinder, cone, sphere, torus) from the parameters
/// of a fitted surface. Each creates the surface in the factory, where the caller owns it and
/// removes it through the factory, and returns it, or null. `points` holds `count` x, y, z
/// triples; with `margin` non-zero the limits taken from the points are widened by 0.25 of their
/// span on each side. Angular ranges that reach a full turn (less one degree) become a full turn.
///
/// Errors: a null factory makes the plane, cylinder, sphere and torus makers throw the platform's
/// null-pointer error (QVRPWXNullPointerError), and an error the platform raises while creating
/// their surfaces passes on to the caller; these are the only exceptions of the library that reach
/// its callers. The cone makers catch every platform error and return null instead.
class QVRTQM_API QVRTqmBuildCanonicFace {
public:
  QVRTqmBuildCanonicFace() = default;
  QVRTqmBuildCanonicFace(const QVRTqmBuildCanonicFace&) = default;
  virtual ~QVRTqmBuildCanonicFace() = default;

  /// The rectangle of the plane (origin, normal) that holds the projected box of the points; its
  /// origin moves to the projected low corner of the box. Null when no point is given or a
  /// creation fails. The last flag is not used.
  static QVRPlane* MakePlane(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                             const QVRMathPoint& origin, const QVRMathVector& normal, int count, const double* points,
                             unsigned char margin, unsigned char unused);
  /// The full turn of the cylinder (origin, axis, radius) between the smallest and largest axial
  /// position of the points; a failed creation throws the null-pointer error.
  static QVRCylinder* MakeCylinder(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                   const QVRMathPoint& origin, const QVRMathVector& axis, double radius, int count,
                                   const double* points, unsigned char margin);
  /// MakeAndTestCone without mesh.
  static QVRCone* MakeCone(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                           const QVRMathPoint& firstCentre, const QVRMathPoint& secondCentre,
                           const QVRMathVector& direction, double firstRadius, double secondRadius, int count,
                           const double* points, unsigned char extrapolate);
  /// MakeAndTestCone.
  static QVRCone* MakeCone(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRIPolyMesh* mesh,
                           const QVRMathPoint& firstCentre, const QVRMathPoint& secondCentre,
                           const QVRMathVector& direction, double firstRadius, double secondRadius, int count,
                           const double* points, unsigned char extrapolate);
  /// The cone through the two circles (centre, radius), running from the larger circle towards
  /// the apex over the longer of the side between the circles and the distance from the apex to
  /// the farther centre; a second radius below a tenth of the first becomes 0. With a mesh (may be
  /// null), the cone is lengthened to reach the mesh's holes; with `extrapolate` it is lengthened
  /// by a quarter on both ends (the apex end only while its radius stays positive). Null for a
  /// null factory or configuration, or when no cone can be made.
  static QVRCone* MakeAndTestCone(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                  QVRIPolyMesh* mesh, const QVRMathPoint& firstCentre,
                                  const QVRMathPoint& secondCentre, const QVRMathVector& direction,
                                  double firstRadius, double secondRadius, int count, const double* points,
                                  unsigned char extrapolate);
  /// The whole sphere (centre, radius); the points are not read.
  static QVRSphere* MakeSphere(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                               const QVRMathPoint& centre, double radius, int count, const double* points,
                               unsigned char margin);
  /// The whole sphere (centre, radius), its axis pointing at the point of the mesh closest to the
  /// centre; a null mesh throws the null-pointer error.
  static QVRSphere* MakeSphere(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                               const QVRMathPoint& centre, double radius, QVRIPolyMesh* mesh, unsigned char margin);
  /// The whole torus (centre, axis) of major radius the larger and minor radius the smaller of
  /// the two; null when a radius is below the factory's resolution. The points are not read.
  static QVRTorus* MakeTorus(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                             const QVRMathPoint& centre, const QVRMathVector& axis, double firstRadius,
                             double secondRadius, int count, const double* points, unsigned char margin);

private:
  /// Replaces the cone by a longer one: its side range grows by `ratio` of its length on both
  /// ends, or by its length plus `extra` when `extra` > 0 (the apex end only while the radius
  /// there stays positive). The cone is left as it was when the new one cannot be made.
  static void MakeExtrapoleCone(QVRGeoFactory* factory, QVRCone*& cone, double ratio, double extra);
};

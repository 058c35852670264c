/*
 * Builds bounded planes, cylinders, cones, spheres and tori from fitted parameters, sized by
 * points, a mesh or the surface's own default limits. Apart from the cone, each builder creates a
 * first surface, reads its limits, creates the returned surface over possibly widened limits and
 * removes the first one from the factory. Both cone builders go through one routine, which creates
 * a cone and may then swap it for a longer one through a pointer reference. In those swaps the new
 * cone is created before the old one is removed, so a caught failure leaves the caller with the
 * cone it had.
 */
#include "QVRTqmBuildCanonicFace.h"

#include "QVRTqmBasicOpsPrint.h"
#include "QVRTqmPolyMeshProjectionOperator.h"

#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRPWXError.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"
#include "QVRSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

// Fraction of the span added at each end, not in total: a height range of 2 to 10 becomes 0 to 12.
constexpr double kMargin = 0.25;
constexpr double kTurn = 2.0 * QVRPI;
constexpr double kDegree = QVRPI / 180.0;

double MarginOf(unsigned char margin) { return margin ? kMargin : 0.0; }

// The array is a flat run of x, y, z triples with a 0-based point index, so point 2 is read from
// entries 6, 7 and 8. The caller must keep i within the count, since nothing is checked here.
QVRMathPoint PointAt(const double* points, int i) {
  return QVRMathPoint(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
}

/// A range that reaches a full turn (less one degree), before or after widening by m of its
/// span on each side, becomes a full turn from its start.
std::pair<double, double> AngularRange(double a0, double a1, double m, double turn = kTurn) {
  const double full = turn - kDegree;
  // The difference is taken as an absolute value here but signed below, so a descending range also
  // widens outwards: 90 to 0 degrees with m = 0.25 gives 112.5 to -22.5.
  if (std::fabs(a1 - a0) < full) {
    const double d = a1 - a0;
    const double w0 = a0 - m * d, w1 = a1 + m * d;
    // The widened span needs its own test, or the surface could overlap itself. For 0 to 270
    // degrees with m = 0.25, the result would be -67.5 to 337.5, a span of 405, so the full turn 0
    // to 360 is returned instead.
    if (std::fabs(w1 - w0) < full) return {w0, w1};
  }
  return {a0, a0 + turn};
}

std::pair<double, double> LatitudeRange(double a0, double a1, double m) {
  // Half a turn is the whole latitude span, so the full-range rule starts at 179 degrees here. The
  // clamp that follows keeps the range between the poles: 0 to 80 degrees with m = 0.25 widens to
  // -20 to 100 and ends as -20 to 90.
  auto range = AngularRange(a0, a1, m, QVRPI);
  return {std::max(range.first, -0.5 * QVRPI), std::min(range.second, 0.5 * QVRPI)};
}

/// Frame at `origin` whose third direction is `axis`, the others spanning the plane normal to it.
QVRMathAxisSystem FrameOnAxis(const QVRMathPoint& origin, const QVRMathVector& axis) {
  // The axis may have any non-zero length, as a unit copy is used. The two other directions come
  // from the plane, so the caller has no say in where angle zero falls around the axis.
  QVRMathVector n = axis;
  n.Normalize();
  const QVRMathPlane plane(origin, n);
  return QVRMathAxisSystem(origin, plane.GetFirstDirection(), plane.GetSecondDirection(), n);
}

QVRGeoFactory* ProtectedOf(QVRGeoFactory* factory) {
  return QVRPWXnull(QVRGeoFactory::GetFactoryProtectedInterface(QVRPWXnull(factory)));
}

void Limits(const QVRSurface& surface, double& us, double& ue, double& vs, double& ve) {
  surface.GetLimits().GetExtremities(us, ue, vs, ve);
}

void AttentionThrowCone() { QVRTqmBasicOpsAlwaysOut() << " Attention ThrowCone " << "\n"; }

/// The cone through the frame with the given side range, or null on a platform error.
QVRCone* TryCone(QVRGeoFactory* factory, const QVRMathAxisSystem& axis, double radius, double angle, double us,
                 double ue, double vs, double ve) {
  // These two kinds of error become a message and a null result, which lets callers retry with a
  // shorter range or keep the cone they already have. Other exceptions still pass through.
  try {
    return factory->CreateCone(axis, radius, angle, us, ue, vs, ve);
  } catch (const QVRError&) {
    AttentionThrowCone();
  } catch (const std::bad_alloc&) {
    AttentionThrowCone();
  }
  return nullptr;
}

/// What the holes of a mesh say about a cone: the largest distance of their sampled vertices to
/// it and whether one of them reaches the end v_ref of its side range.
struct HoleTest {
  // While this is false the other two fields carry no information; a distance of 0 then does not
  // mean a good fit.
  bool done = false;
  bool reachesEnd = false;
  double maxDistance = 0.0;
};

HoleTest TestConeAgainstHoles(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRIPolyMesh* mesh,
                              const QVRCone& cone) {
  HoleTest test;
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 1) return test;
  test.done = true;
  double us, ue, vs, vRef;
  Limits(cone, us, ue, vs, vRef);
  const double res = factory->GetResolution();
  std::unique_ptr<QVRLQZDistanceMinLim> distance;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    const QVRRawCollint& hole = holes.GetHole(h);
    // Long holes are sampled and short ones read in full: 500 vertices give a step of 10 and 50
    // samples, while fewer than 100 give a step of 1. Indices in the collection start at 1.
    const int step = std::max(1, hole.Size() / 50);
    for (int i = 1; i <= hole.Size(); i += step) {
      QVRMathPoint p;
      if (!mesh->GetVertexPosition(hole[i], p)) continue;
      // The distance operator is created on the first vertex that has a position, then only given
      // a new point, so its set-up is done once for all holes.
      if (!distance)
        distance.reset(QVRLQZCreateDistanceMinLim(factory, configuration, p, &cone, cone.GetLimits(), 1, 0));
      else
        distance->SetPoint(p);
      if (QVRFailed(distance->Run())) continue;
      double u, v;
      distance->GetParam(u, v);
      test.maxDistance = std::max(test.maxDistance, distance->GetDistance());
      if (std::fabs(v - vRef) < res) test.reachesEnd = true;
    }
  }
  return test;
}

/// Replaces `cone` by the cone of the same frame with the side range [vs, ve] when it can be made.
void ReplaceCone(QVRGeoFactory* factory, QVRCone*& cone, double us, double ue, double vs, double ve) {
  // The old cone supplies the frame, radius and angle, so it must stay alive until the new one
  // exists. After a success, copies of the old pointer held elsewhere must not be used.
  QVRCone* longer = TryCone(factory, cone->GetAxisSystem(), cone->GetRadius(), cone->GetAngle(), us, ue, vs, ve);
  if (!longer) return;
  factory->Remove(cone, 0);
  cone = longer;
}

}  // namespace

QVRPlane* QVRTqmBuildCanonicFace::MakePlane(QVRGeoFactory* factory, QVRSoftwareConfiguration*,
                                            const QVRMathPoint& origin, const QVRMathVector& normal, int count,
                                            const double* points, unsigned char margin, unsigned char) {
  QVRGeoFactory* protectedFactory = ProtectedOf(factory);
  if (count < 1 || !points) return nullptr;
  QVRMathBox box;
  for (int i = 0; i < count; ++i) box.AddInside(PointAt(points, i));
  // The norm test is written as a negated comparison so that a NaN normal is refused along with a
  // zero one.
  if (!box.GetLowLimit().IsFinite() || !box.GetHighLimit().IsFinite() || !(normal.Norm() > 0.0)) return nullptr;

  QVRMathPlane plane(origin, normal);
  QVRPlane* first = nullptr;
  try {
    first = factory->CreatePlane(plane);
  } catch (const QVRError&) {
    return nullptr;
  }
  const QVRMathPoint low = plane.Project(box.GetLowLimit()), high = plane.Project(box.GetHighLimit());
  // The origin has to move before the parameters are read, because the limits set on the result
  // are measured from the origin of this same plane.
  plane.SetOrigin(low);
  double a0, b0, a1, b1;
  plane.Project(low, a0, b0);
  plane.Project(high, a1, b1);
  // The plane's directions may run against the box diagonal, so the projected high corner can have
  // the smaller parameter. With low at (0, 0) and high at (-4, 6), the ranges are -4 to 0 and 0 to
  // 6; a margin of 0.25 makes them -5 to 1 and -1.5 to 7.5.
  double amin = std::min(a0, a1), amax = std::max(a0, a1), bmin = std::min(b0, b1), bmax = std::max(b0, b1);
  const double m = MarginOf(margin);
  const double da = m * (amax - amin), db = m * (bmax - bmin);
  amin -= da, amax += da, bmin -= db, bmax += db;

  QVRPlane* result = nullptr;
  try {
    result = protectedFactory->CreatePlane(plane);
    // The limits object is borrowed from the first plane and only its extremities are overwritten,
    // which is why that plane is kept until the end.
    QVRSurLimits limits = first->GetLimits();
    limits.SetExtremities(amin, amax, bmin, bmax);
    result->SetLimits(limits);
  } catch (const QVRError&) {
    // A plane that was created but could not take its limits is removed, so the caller gets either
    // a bounded plane or null. The first plane is removed below on both paths.
    if (result) factory->Remove(result, 0);
    result = nullptr;
  }
  factory->Remove(first, 0);
  return result;
}

QVRCylinder* QVRTqmBuildCanonicFace::MakeCylinder(QVRGeoFactory* factory, QVRSoftwareConfiguration*,
                                                  const QVRMathPoint& origin, const QVRMathVector& axis,
                                                  double radius, int count, const double* points,
                                                  unsigned char margin) {
  QVRGeoFactory* protectedFactory = ProtectedOf(factory);
  // Without points the axial range would be [+inf, -inf].
  if (count < 1 || !points) return nullptr;
  const QVRMathAxisSystem frame = FrameOnAxis(origin, axis);
  // Starting from inverted infinities lets the first point set both bounds. The heights are signed
  // lengths from the origin along the unit axis, so they can be negative.
  double zmin = std::numeric_limits<double>::infinity(), zmax = -zmin;
  for (int i = 0; i < count; ++i) {
    const double z = (PointAt(points, i) - origin).Dot(frame.GetDirection(3));
    zmin = std::min(zmin, z), zmax = std::max(zmax, z);
  }
  QVRCylinder* first = QVRPWXnull(protectedFactory->CreateCylinder(frame, radius, 0.0, kTurn, zmin, zmax));
  double us, ue, vs, ve;
  Limits(*first, us, ue, vs, ve);
  const double m = MarginOf(margin), dz = m * (ve - vs);
  const auto angles = AngularRange(us, ue, m);
  QVRCylinder* result = nullptr;
  try {
    result = protectedFactory->CreateCylinder(first->GetAxisSystem(), first->GetRadius(), angles.first,
                                              angles.second, vs - dz, ve + dz);
  } catch (...) {
    // The first cylinder is removed before the error goes on, so it does not stay behind in the
    // factory. Unlike the plane builder, this one lets the caller see the exception.
    factory->Remove(first, 0);
    throw;
  }
  factory->Remove(first, 0);
  return result;
}

QVRCone* QVRTqmBuildCanonicFace::MakeCone(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                          const QVRMathPoint& firstCentre, const QVRMathPoint& secondCentre,
                                          const QVRMathVector& direction, double firstRadius, double secondRadius,
                                          int count, const double* points, unsigned char extrapolate) {
  // A null mesh skips the hole test, so the length depends only on the circles, the points and the
  // apex.
  return MakeAndTestCone(factory, configuration, nullptr, firstCentre, secondCentre, direction, firstRadius,
                         secondRadius, count, points, extrapolate);
}

QVRCone* QVRTqmBuildCanonicFace::MakeCone(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                          QVRIPolyMesh* mesh, const QVRMathPoint& firstCentre,
                                          const QVRMathPoint& secondCentre, const QVRMathVector& direction,
                                          double firstRadius, double secondRadius, int count, const double* points,
                                          unsigned char extrapolate) {
  return MakeAndTestCone(factory, configuration, mesh, firstCentre, secondCentre, direction, firstRadius,
                         secondRadius, count, points, extrapolate);
}

QVRCone* QVRTqmBuildCanonicFace::MakeAndTestCone(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                                 QVRIPolyMesh* mesh, const QVRMathPoint& firstCentre,
                                                 const QVRMathPoint& secondCentre, const QVRMathVector& direction,
                                                 double firstRadius, double secondRadius, int count,
                                                 const double* points, unsigned char extrapolate) {
  QVRGeoFactory* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!protectedFactory || !configuration) return nullptr;
  QVRMathPoint a = firstCentre, b = secondCentre;
  double r1 = firstRadius, r2 = secondRadius;
  // From here on, a is the centre of the larger circle. The axis runs from b to a, and the side
  // range from a negative value at the narrow end up to 0 at a.
  if (r1 < r2) std::swap(r1, r2), std::swap(a, b);
  // A small radius under a tenth of the large one is treated as a sharp tip: 10 and 0.9 give 0,
  // while 10 and 1 stay as they are. This must come before the angle and side length, which use
  // the changed radius.
  if (r2 < r1 / 10.0) {
    QVRTqmBasicOpsAlwaysOut() << " On remet le rayon du cone a Zero : rad1 = " << r1 << "       rad2 = " << r2 << "\n";
    r2 = 0.0;
  }
  const QVRMathAxisSystem frame = FrameOnAxis(a, a - b);
  const double h = (a - b).Norm();
  // Equal radii get the right angle directly, avoiding a division by zero. For radii 5 and 2 with
  // centres 4 apart, the angle is atan(4 / 3), about 53.13 degrees, and the side length is 5.
  const double angle = r1 == r2 ? 0.5 * QVRPI : std::atan(h / std::fabs(r2 - r1));
  const double side = std::sqrt((r2 - r1) * (r2 - r1) + h * h);

  // Extent of the points along the direction, then the apex distances from a probe cone.
  double extent = 0.0, near = 0.0;
  // This distance between the two extreme points matters only when the probe cone cannot be made;
  // otherwise the apex distances replace it.
  if (count > 0 && points) {
    const QVRMathPoint middle = a + (b - a) * 0.5;
    int low = 0, high = 0;
    for (int i = 1; i < count; ++i) {
      const double s = (PointAt(points, i) - middle).Dot(direction);
      if (s < (PointAt(points, low) - middle).Dot(direction)) low = i;
      if (s > (PointAt(points, high) - middle).Dot(direction)) high = i;
    }
    extent = (PointAt(points, high) - PointAt(points, low)).Norm();
  }
  bool probed = false;
  if (QVRCone* probe = TryCone(protectedFactory, frame, r1, angle, 0.0, kTurn, -side, 0.0)) {
    const QVRMathPoint apex = probe->GetApex();
    // With radii 5 and 2 and centres 4 apart, the apex lies about 6.67 from a and 2.67 from b. The
    // length then becomes 6.67, as that exceeds the side length of 5.
    const double da = (apex - a).Norm(), db = (apex - b).Norm();
    extent = std::max(da, db), near = std::min(da, db);
    protectedFactory->Remove(probe, 0);
    probed = true;
  }
  double length = std::max(extent, side);
  // For a nearly cylindrical cone the apex is so far off that its distance is useless as a length.
  // Radii 100 and 99.9 with centres 100 apart put it 100000 from a, so the length falls back to
  // about 100 and near to about 25.
  if (probed && length > 10.0 * side && std::fabs(angle - 0.5 * QVRPI) < 0.1 * kDegree) {
    length = side;
    near = 0.25 * side;
  }
  QVRCone* cone = TryCone(protectedFactory, frame, r1, angle, 0.0, kTurn, -length, 0.0);
  // The retry uses the plain side length, and is skipped when that is what just failed.
  if (!cone && length != side) {
    length = side;
    cone = TryCone(protectedFactory, frame, r1, angle, 0.0, kTurn, -length, 0.0);
  }
  if (cone && mesh) {
    HoleTest test = TestConeAgainstHoles(factory, configuration, mesh, *cone);
    if (test.done) {
      double us, ue, vs, ve;
      Limits(*cone, us, ue, vs, ve);
      // Lengthening by 0.9 of near must not pass the apex, so the flag is dropped when the radius
      // there would not be positive.
      if (test.reachesEnd && !(cone->GetRadiusAt(vs - 0.9 * near) > 0.0)) test.reachesEnd = false;
      if (test.maxDistance <= 0.1) {
        if (test.reachesEnd) ReplaceCone(protectedFactory, cone, 0.0, kTurn, -(length + 0.9 * near), 0.0);
      } else {
        QVRTqmBasicOpsAlwaysOut() << " Max distance = " << test.maxDistance << "\n";
        // Here the distance drives the side extension, and the ratio 0.1 affects only the angular
        // range.
        MakeExtrapoleCone(factory, cone, 0.1, test.maxDistance);
      }
    }
  }
  // This runs last, so the quarter is taken of the side range left by the hole test. Passing 0 as
  // the extra length selects the ratio.
  if (extrapolate && cone) MakeExtrapoleCone(factory, cone, 0.25, 0.0);
  return cone;
}

void QVRTqmBuildCanonicFace::MakeExtrapoleCone(QVRGeoFactory* factory, QVRCone*& cone, double ratio, double extra) {
  // A null cone or factory makes this a no-op, without a message.
  QVRGeoFactory* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!cone || !protectedFactory) return;
  double us, ue, vs, ve;
  Limits(*cone, us, ue, vs, ve);
  // The amount is applied at each end. A side range of 10 with an extra of 3 gives 13, while an
  // extra of 0 with ratio 0.25 gives 2.5.
  const double dv = extra > 0.0 ? (ve - vs) + extra : (ve - vs) * ratio;
  const auto angles = AngularRange(us, ue, ratio);
  // The start side is not lengthened past the apex.
  const double start = cone->GetRadiusAt(vs - dv) > 0.0 ? vs - dv : vs;
  try {
    QVRCone* longer = protectedFactory->CreateCone(cone->GetAxisSystem(), cone->GetRadius(), cone->GetAngle(),
                                                   angles.first, angles.second, start, ve + dv);
    // The reference updates the caller's own pointer, so it never keeps the removed cone.
    factory->Remove(cone, 0);
    cone = longer;
  } catch (const QVRError&) {
    QVRTqmBasicOpsAlwaysOut() << " Attention ThrowCone : MakeExtrapoleCone " << "\n";
  } catch (const std::bad_alloc&) {
    QVRTqmBasicOpsAlwaysOut() << " Attention ThrowCone : MakeExtrapoleCone " << "\n";
  }
}

namespace {

/// The final sphere on the first one's frame and radius, over its ranges widened by the rules.
QVRSphere* FinishSphere(QVRGeoFactory* factory, QVRSphere* first, unsigned char margin) {
  // This function takes over the first sphere: it is removed whether or not the final one can be
  // created, and the caller must not use it afterwards.
  double us, ue, vs, ve;
  Limits(*first, us, ue, vs, ve);
  const double m = MarginOf(margin);
  const auto longitude = AngularRange(us, ue, m);
  const auto latitude = LatitudeRange(vs, ve, m);
  QVRSphere* result = nullptr;
  try {
    result = factory->CreateSphere(first->GetAxisSystem(), first->GetRadius(), longitude.first, longitude.second,
                                   latitude.first, latitude.second);
  } catch (...) {
    factory->Remove(first, 0);
    throw;
  }
  factory->Remove(first, 0);
  return result;
}

}  // namespace

QVRSphere* QVRTqmBuildCanonicFace::MakeSphere(QVRGeoFactory* factory, QVRSoftwareConfiguration*,
                                              const QVRMathPoint& centre, double radius, int, const double*,
                                              unsigned char margin) {
  QVRGeoFactory* protectedFactory = ProtectedOf(factory);
  const QVRMathAxisSystem frame(centre, QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 1.0, 0.0),
                                QVRMathVector(0.0, 0.0, 1.0));
  return FinishSphere(protectedFactory, factory->CreateSphere(frame, radius), margin);
}

QVRSphere* QVRTqmBuildCanonicFace::MakeSphere(QVRGeoFactory* factory, QVRSoftwareConfiguration*,
                                              const QVRMathPoint& centre, double radius, QVRIPolyMesh* mesh,
                                              unsigned char margin) {
  QVRGeoFactory* protectedFactory = ProtectedOf(factory);
  QVRPWXnull(mesh);
  QVRMathPoint closest;
  bool found = false;
  {
    QVRTqmPolyMeshProjectionOperator projection(*mesh, nullptr);
    // A closest point that coincides with the centre counts as not found, because the vector
    // between them becomes the frame's axis and a zero vector has no direction.
    found = QVRSucceeded(projection.ComputeProjection(centre, closest)) && (closest - centre).Norm() > 0.0;
  }
  QVRMathAxisSystem frame(centre, QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 1.0, 0.0),
                          QVRMathVector(0.0, 0.0, 1.0));
  // The third direction points from the centre to the closest mesh point. Without one, the frame
  // stays parallel to the model axes, as in the other overload.
  if (found)
    frame = FrameOnAxis(centre, closest - centre);
  else
    QVRTqmBasicOpsAlwaysOut() << " creation de la sphere avec l'ancien " << "\n";
  return FinishSphere(protectedFactory, factory->CreateSphere(frame, radius), margin);
}

QVRTorus* QVRTqmBuildCanonicFace::MakeTorus(QVRGeoFactory* factory, QVRSoftwareConfiguration*,
                                            const QVRMathPoint& centre, const QVRMathVector& axis, double firstRadius,
                                            double secondRadius, int, const double*, unsigned char margin) {
  QVRGeoFactory* protectedFactory = ProtectedOf(factory);
  const double res = factory->GetResolution();
  // Both radii must reach the factory's resolution; the negated form also refuses NaN.
  if (!(firstRadius >= res) || !(secondRadius >= res)) return nullptr;
  const QVRMathAxisSystem frame = FrameOnAxis(centre, axis);
  // The radii may come in either order: 2 and 10 give a major radius of 10 and a minor one of 2.
  const double major = std::max(firstRadius, secondRadius), minor = std::min(firstRadius, secondRadius);
  QVRTorus* first = factory->CreateTorus(frame, major, minor);
  double us, ue, vs, ve;
  Limits(*first, us, ue, vs, ve);
  const double m = MarginOf(margin);
  // Both directions of a torus close on themselves, so each may become a full turn, with no clamp
  // like that for a sphere's latitude.
  const auto longitude = AngularRange(us, ue, m), meridian = AngularRange(vs, ve, m);
  QVRTorus* result = nullptr;
  try {
    // The radii and ranges are interleaved and all plain numbers, so a swapped argument would
    // still compile.
    result = protectedFactory->CreateTorus(first->GetAxisSystem(), first->GetMajorRadius(), longitude.first,
                                           longitude.second, first->GetMinorRadius(), meridian.first,
                                           meridian.second);
  } catch (...) {
    factory->Remove(first, 0);
    throw;
  }
  factory->Remove(first, 0);
  return result;
}

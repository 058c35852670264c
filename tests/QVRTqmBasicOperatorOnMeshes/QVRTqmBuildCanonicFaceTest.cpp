/*
 * Checks the static makers of QVRTqmBuildCanonicFace, which build a plane, cylinder, cone, sphere
 * or torus and limit it to given points, circles or a mesh. The usual path is to build with a
 * fresh factory, read the parameter limits through RangeOf, evaluate a few points and compare them
 * with plain geometry; the factory's live count then shows that helper surfaces are gone. Cones
 * need a software configuration, while the other makers are given null there. The last test sorts
 * bad arguments into those that throw and those that give null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBuildCanonicFace.h"

#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXError.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRSurface.h"

namespace {

using Faces = QVRTqmBuildCanonicFace;

struct Range {
  double us, ue, vs, ve;
};
Range RangeOf(const QVRSurface* s) {
  Range r;
  s->GetLimits().GetExtremities(r.us, r.ue, r.vs, r.ve);
  return r;
}

/// Distance of p from the line through o along the unit axis.
double AxisDistance(const QVRMathPoint& p, const QVRMathPoint& o, const QVRMathVector& axis) {
  const QVRMathVector w = p - o;
  // Takes away the part of w that runs along the axis; the length of the rest is the distance.
  // This holds only for an axis of length 1, as the projection is not divided by its squared
  // length.
  return (w - axis * w.Dot(axis)).Norm();
}

/// A software configuration released at the end of the scope.
struct Configuration {
  QVRSoftwareConfiguration* configuration = new QVRSoftwareConfiguration();
  // Gives back the reference held since new, so the object has to outlive each call that uses
  // get().
  ~Configuration() { configuration->Release(); }
  QVRSoftwareConfiguration* get() const { return configuration; }
};

/// One reference on a poly mesh, released at the end of the scope.
struct MeshRef {
  QVRIPolyMesh* mesh;
  // The struct takes over the reference it is built with, so the mesh must not be null and must
  // not be released elsewhere for it.
  ~MeshRef() { mesh->Release(); }
};

TEST(QVRTqmBuildCanonicFaceTest, PlaneHoldsTheProjectedBoxOfThePoints) {
  struct Case {
    const char* name;
    unsigned char margin;
    double scale;
  } cases[] = {{"no margin", 0, 1.0}, {"margin", 1, 1.5}};
  // Three points: (0, 0, 3), (4, 2, -1) and (1, 1, 5). Their box runs from (0, 0, -1) to (4, 2,
  // 5), and its low corner falls on (0, 0, 1) in the plane z = 1.
  const std::vector<double> points = {0, 0, 3, 4, 2, -1, 1, 1, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRPlane* plane = Faces::MakePlane(&factory, nullptr, QVRMathPoint(0, 0, 1), QVRMathVector(0, 0, 2), 3,
                                       points.data(), c.margin, 0);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(factory.GetLiveCount(), 1) << "the first plane is removed";
    const Range r = RangeOf(plane);
    // The diagonal of the box of the points, projected: (4, 2, 0), read in the plane's directions.
    const QVRMathVector diagonal(4, 2, 0);
    const QVRMathAxisSystem& frame = plane->GetAxisSystem();
    // fabs is needed because a plane direction may run against the diagonal. A direction along x
    // would give a length of 4, or 6 with the margin's factor of 1.5.
    EXPECT_NEAR(r.ue - r.us, std::fabs(diagonal.Dot(frame.GetDirection(1))) * c.scale, 1e-12);
    EXPECT_NEAR(r.ve - r.vs, std::fabs(diagonal.Dot(frame.GetDirection(2))) * c.scale, 1e-12);
    EXPECT_NEAR((frame.GetOrigin() - QVRMathPoint(0, 0, 1)).Norm(), 0.0, 1e-12) << "the projected low corner";
    for (double u : {r.us, r.ue})
      for (double v : {r.vs, r.ve}) EXPECT_NEAR(plane->EvalPoint(u, v).z(), 1.0, 1e-12) << "on the plane";
  }
}

TEST(QVRTqmBuildCanonicFaceTest, CylinderRunsAlongThePointsAndEvaluatesOnItself) {
  QVRGeoFactory factory;
  const QVRMathPoint origin(1, 2, 3);
  const QVRMathVector axis(0, 0.6, 0.8);
  std::vector<double> points;
  // The points lie at 2, 6 and 4 along the axis and only 0.3 away from it, not on the radius of
  // 2.5: the limits depend on their position along the axis alone.
  for (double z : {2.0, 6.0, 4.0}) {
    const QVRMathPoint p = origin + axis * z + QVRMathVector(1, 0, 0) * 0.3;
    points.insert(points.end(), {p.x(), p.y(), p.z()});
  }
  QVRCylinder* cylinder = Faces::MakeCylinder(&factory, nullptr, origin, axis * 3.0, 2.5, 3, points.data(), 1);
  ASSERT_NE(cylinder, nullptr);
  EXPECT_EQ(factory.GetLiveCount(), 1);
  const Range r = RangeOf(cylinder);
  // The points span 2 to 6, a length of 4; the margin adds a quarter of it, 1, at both ends, which
  // gives 1 to 7. The axis was passed with length 3, yet v is still measured in plain length.
  EXPECT_NEAR(r.vs, 1.0, 1e-12);
  EXPECT_NEAR(r.ve, 7.0, 1e-12);
  EXPECT_NEAR(r.ue - r.us, 2.0 * QVRPI, 1e-12) << "a full turn stays a full turn";
  for (double u : {0.0, 1.0, 4.0})
    for (double v : {1.0, 5.0}) {
      const QVRMathPoint p = cylinder->EvalPoint(u, v);
      EXPECT_NEAR(AxisDistance(p, origin, axis), 2.5, 1e-12);
      EXPECT_NEAR((p - origin).Dot(axis), v, 1e-12);
    }
}

TEST(QVRTqmBuildCanonicFaceTest, ConeGoesThroughBothCircles) {
  // Beside a large radius of 10, a small radius of 1 is kept while 0.5 is replaced by 0. The last
  // row also puts the larger circle second, so the maker must cope with either order.
  struct Case {
    const char* name;
    double r1, r2;
    bool reset;
  } cases[] = {{"radii kept", 10.0, 5.0, false},
               {"tenth kept", 10.0, 1.0, false},
               {"small radius set to zero", 0.5, 10.0, true}};
  Configuration configuration;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTestDebugCapture debug;
    const QVRMathPoint a(0, 0, 10), b(0, 0, 0);
    QVRCone* cone =
        Faces::MakeCone(&factory, configuration.get(), a, b, QVRMathVector(0, 0, 1), c.r1, c.r2, 0, nullptr, 0);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(factory.GetLiveCount(), 1) << "the probe is removed";
    // Compares both ways: the message has to appear when the radius is reset and be absent when it
    // is kept.
    EXPECT_EQ(debug.Contains(" On remet le rayon du cone a Zero : rad1 = "), c.reset);
    const double big = std::max(c.r1, c.r2), small = c.reset ? 0.0 : std::min(c.r1, c.r2);
    const QVRMathPoint large = c.r1 >= c.r2 ? a : b, other = c.r1 >= c.r2 ? b : a;
    // Length of the slanted side between the circles. For radii 10 and 5 at a height of 10 it is
    // hypot(10, 5), about 11.18; with the small radius reset it is hypot(10, 10), about 14.14.
    const double side = std::hypot(10.0, big - small);
    const Range r = RangeOf(cone);
    // The large circle sits exactly at v = 0 and the small one at v = -side. The range may start
    // beyond the small circle but must reach it.
    EXPECT_LE(r.vs, -side + 1e-9);
    EXPECT_NEAR(r.ve, 0.0, 1e-12);
    for (double u : {0.0, 2.0}) {
      const QVRMathPoint top = cone->EvalPoint(u, 0.0), bottom = cone->EvalPoint(u, -side);
      EXPECT_NEAR((top - large).Norm(), big, 1e-9);
      EXPECT_NEAR((bottom - other).Norm(), small, 1e-9);
    }
  }
}

TEST(QVRTqmBuildCanonicFaceTest, CylinderLikeConeFollowsTheHolesOfItsMesh) {
  const double height = 4.0, side = 4.0, near = 0.25 * side;
  // The cone has radius 1 at both ends, so the tube of radius 1 lies on it and the one of 1.5 is
  // 0.5 away. With side 4 and near 1, the first row expects -(4 + 0.9) = -4.9 to 0; the second
  // expects -4 - 4.5 = -8.5 to 4.5.
  struct Case {
    const char* name;
    double tubeRadius;
    double vs, ve;
    const char* message;
  } cases[] = {
      {"holes on the cone reaching its end", 1.0, -(side + 0.9 * near), 0.0, nullptr},
      {"holes off the cone by 0.5", 1.5, -side - (side + 0.5), side + 0.5, " Max distance = "},
  };
  Configuration configuration;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    MeshRef tube{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Cylinder(24, 4, c.tubeRadius, height))};
    // Starts after the mesh is built, so the text found in it comes from the cone maker.
    QVRTestDebugCapture debug;
    QVRCone* cone = Faces::MakeAndTestCone(&factory, configuration.get(), tube.mesh, QVRMathPoint(0, 0, height),
                                           QVRMathPoint(0, 0, 0), QVRMathVector(0, 0, 1), 1.0, 1.0, 0, nullptr, 0);
    ASSERT_NE(cone, nullptr);
    // Equal radii must come out as an angle of pi/2, which makes the surface a cylinder in effect.
    EXPECT_NEAR(cone->GetAngle(), 0.5 * QVRPI, 1e-15);
    const Range r = RangeOf(cone);
    EXPECT_NEAR(r.vs, c.vs, 1e-9);
    EXPECT_NEAR(r.ve, c.ve, 1e-9);
    if (c.message) {
      EXPECT_TRUE(debug.Contains(c.message));
    }
    EXPECT_EQ(factory.GetLiveCount(), 1);
  }
}

TEST(QVRTqmBuildCanonicFaceTest, ExtrapolatedConeStopsBeforeItsApex) {
  Configuration configuration;
  QVRGeoFactory factory;
  // Radii 10 and 0: the apex is the second centre, so the start side cannot grow.
  QVRCone* cone = Faces::MakeCone(&factory, configuration.get(), QVRMathPoint(0, 0, 10), QVRMathPoint(0, 0, 0),
                                  QVRMathVector(0, 0, 1), 10.0, 0.0, 0, nullptr, 1);
  ASSERT_NE(cone, nullptr);
  const Range r = RangeOf(cone);
  // A negative radius would mean that the range runs past the apex; the 1e-9 leaves room for
  // rounding at the apex itself.
  EXPECT_GT(cone->GetRadiusAt(r.vs), -1e-9);
  EXPECT_GT(r.ve, 0.0) << "the open end grows";
  EXPECT_NEAR(r.ue - r.us, 2.0 * QVRPI, 1e-12);
}

TEST(QVRTqmBuildCanonicFaceTest, SphereAndTorusCoverTheWholeSurface) {
  QVRGeoFactory factory;
  const QVRMathPoint centre(1, -1, 2);
  // The margin flag is 1 here and for the torus, yet the limits must stay at the whole surface,
  // with no growth past a full turn or a pole.
  QVRSphere* sphere = Faces::MakeSphere(&factory, nullptr, centre, 3.0, 0, nullptr, 1);
  ASSERT_NE(sphere, nullptr);
  Range r = RangeOf(sphere);
  EXPECT_NEAR(r.ue - r.us, 2.0 * QVRPI, 1e-12);
  EXPECT_NEAR(r.vs, -0.5 * QVRPI, 1e-12);
  EXPECT_NEAR(r.ve, 0.5 * QVRPI, 1e-12);
  for (double u : {0.0, 2.0})
    for (double v : {-1.0, 0.5}) EXPECT_NEAR((sphere->EvalPoint(u, v) - centre).Norm(), 3.0, 1e-12);

  const QVRMathVector axis(0, 0, 1);
  // The smaller radius is passed first, and the result must still report 2.0 as major and 0.5 as
  // minor. The axis has length 2, which must not scale anything.
  QVRTorus* torus = Faces::MakeTorus(&factory, nullptr, centre, axis * 2.0, 0.5, 2.0, 0, nullptr, 1);
  ASSERT_NE(torus, nullptr);
  EXPECT_EQ(torus->GetMajorRadius(), 2.0);
  EXPECT_EQ(torus->GetMinorRadius(), 0.5);
  r = RangeOf(torus);
  EXPECT_NEAR(r.ue - r.us, 2.0 * QVRPI, 1e-12);
  EXPECT_NEAR(r.ve - r.vs, 2.0 * QVRPI, 1e-12);
  for (double u : {0.0, 2.0})
    for (double v : {1.0, 4.0}) {
      const QVRMathPoint p = torus->EvalPoint(u, v);
      // Distance from the circle at the middle of the tube: the offset from 2.0 away from the
      // axis, combined with the height along it, must give the minor radius.
      EXPECT_NEAR(std::hypot(AxisDistance(p, centre, axis) - 2.0, (p - centre).Dot(axis)), 0.5, 1e-12);
    }
  EXPECT_EQ(factory.GetLiveCount(), 2);
  EXPECT_EQ(Faces::MakeTorus(&factory, nullptr, centre, axis, 2.0, 1e-4, 0, nullptr, 0), nullptr)
      << "a radius below the resolution";
}

TEST(QVRTqmBuildCanonicFaceTest, SphereOnAMeshPointsItsAxisAtTheMesh) {
  QVRGeoFactory factory;
  MeshRef floor{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(2, 2, 4.0, 4.0))};
  QVRSphere* sphere = Faces::MakeSphere(&factory, nullptr, QVRMathPoint(1, 1, 5), 2.0, floor.mesh, 0);
  ASSERT_NE(sphere, nullptr);
  const QVRMathVector d3 = sphere->GetAxisSystem().GetDirection(3);
  // For a unit vector, z = -1 settles the whole direction: straight down from the centre at height
  // 5 to the floor.
  EXPECT_NEAR(d3.z(), -1.0, 1e-12);
  EXPECT_EQ(factory.GetLiveCount(), 1);
}

TEST(QVRTqmBuildCanonicFaceTest, BadInput) {
  QVRGeoFactory factory;
  Configuration configuration;
  const QVRMathPoint o(0, 0, 0);
  const QVRMathVector z(0, 0, 1);
  const double point[3] = {0, 0, 1};
  EXPECT_THROW(Faces::MakePlane(nullptr, nullptr, o, z, 1, point, 0, 0), QVRPWXNullPointerError);
  EXPECT_THROW(Faces::MakeCylinder(nullptr, nullptr, o, z, 1.0, 1, point, 0), QVRPWXNullPointerError);
  EXPECT_THROW(Faces::MakeSphere(nullptr, nullptr, o, 1.0, 0, nullptr, 0), QVRPWXNullPointerError);
  // This is the form that takes a mesh. The factory is valid, so the exception is due to the null
  // mesh.
  EXPECT_THROW(Faces::MakeSphere(&factory, nullptr, o, 1.0, nullptr, 0), QVRPWXNullPointerError);
  EXPECT_THROW(Faces::MakeTorus(nullptr, nullptr, o, z, 2.0, 1.0, 0, nullptr, 0), QVRPWXNullPointerError);
  EXPECT_THROW(Faces::MakeCylinder(&factory, nullptr, o, z, -1.0, 1, point, 0), QVRError) << "passed on";
  // Unlike the four other makers, the cone maker answers a null factory with null and does not
  // throw; a null configuration gives the same.
  EXPECT_EQ(Faces::MakeCone(nullptr, configuration.get(), o, QVRMathPoint(0, 0, 1), z, 1, 1, 0, nullptr, 0), nullptr);
  EXPECT_EQ(Faces::MakeCone(&factory, nullptr, o, QVRMathPoint(0, 0, 1), z, 1, 1, 0, nullptr, 0), nullptr);
  EXPECT_EQ(Faces::MakePlane(&factory, nullptr, o, z, 0, point, 1, 0), nullptr) << "no point";
  EXPECT_EQ(Faces::MakeCylinder(&factory, nullptr, o, z, 1.0, 0, point, 1), nullptr) << "no point";
  {
    QVRTestDebugCapture debug;
    // Negative radii also end in null for a cone, with a message, whereas the cylinder above lets
    // the error through.
    EXPECT_EQ(Faces::MakeCone(&factory, configuration.get(), o, QVRMathPoint(0, 0, 1), z, -1, -1, 0, nullptr, 0),
              nullptr);
    EXPECT_TRUE(debug.Contains(" Attention ThrowCone "));
  }
  // None of the refused calls may leave a half-made surface in the factory.
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace

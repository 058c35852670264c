/*
 * Tests the geometric calculations of the base mesh services: area, volume and centroids of
 * polygons, barycentric coordinates, normals, and distances to segments, polylines and point sets,
 * along with lookups in base meshes. Shapes with known measures are built as triangle lists and
 * turned into polygons or meshes, and the results are compared with exact values or, for the
 * faceted sphere, with a wider tolerance. Members outside the public interface are reached through
 * the Access alias. Index bases, squared versus plain distances and the results for empty or null
 * input differ from call to call, so the expectations here record which convention applies where.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmServicesTestAccess.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGeoUtil.h"


namespace {

using Services = QVRTqmBaseMeshServices;
using Access = QVRTqmBaseMeshServicesTestAccess;

// Works on its own copy of the mesh. Swapping the last two corners reverses each triangle, which
// changes the sign of the enclosed volume and leaves the area alone.
QVRTestMesh Reversed(QVRTestMesh mesh) {
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  mesh.name += " reversed";
  return mesh;
}

// The unit cube [0, 1]^3 as 12 triangles oriented outwards.
QVRTestMesh Cube() {
  QVRTestFaceMesh quads = QVRTestBaseMeshes::CubeSurface();
  QVRTestMesh cube{"cube", quads.points, {}};
  for (const std::vector<int>& q : quads.faces) {
    // Splits each quad along its first diagonal and keeps the corner order, so both triangles face
    // the same way as the quad.
    cube.triangles.push_back({q[0], q[1], q[2]});
    cube.triangles.push_back({q[0], q[2], q[3]});
  }
  return cube;
}

// A UV sphere of radius r (poles and `rings` - 1 parallels of `sectors` points), oriented outwards.
QVRTestMesh Sphere(double r, int rings, int sectors, const QVRMathPoint& centre) {
  QVRTestMesh s{"sphere", {}, {}};
  s.points.push_back(centre + QVRMathVector(0, 0, r));
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      double theta = QVRPI * i / rings, phi = 2 * QVRPI * j / sectors;
      s.points.push_back(centre + QVRMathVector(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                                r * std::cos(theta)));
    }
  s.points.push_back(centre + QVRMathVector(0, 0, -r));
  // The south pole is the last point, number 2 + (rings - 1) x sectors, and must be taken after
  // the parallels have been added.
  const int south = static_cast<int>(s.points.size());
  // Number of point j on parallel i, counted from 1, with the north pole as point 1. The modulo
  // closes the ring: with 96 sectors, at(1, 96) is 2 again and at(2, 0) is 98.
  auto at = [sectors](int i, int j) { return 2 + (i - 1) * sectors + (j % sectors); };
  for (int j = 0; j < sectors; ++j) {
    s.triangles.push_back({1, at(1, j), at(1, j + 1)});
    s.triangles.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
    // Joins parallel i to the next one, so the last parallel is left out; its triangles to the
    // pole are made above.
    for (int i = 1; i + 1 < rings; ++i) {
      s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return s;
}

// The tolerance is relative for the area. For the volume it is relative to the larger of 1 and the
// expected value, so that an expected 0 still leaves a margin.
struct VolumeCase {
  QVRTestMesh mesh;
  double area;
  double volume;
  int components;
  int closed;
  double tolerance;
};

// The volume of a closed shell is counted positive for triangles turning clockwise seen from
// outside.
TEST(QVRTqmBaseMeshServicesGeometryTest, AreasVolumesAndComponents) {
  const double sphereVolume = 4.0 / 3.0 * QVRPI * 8.0;
  QVRTestMesh tetraWithHole = QVRTestMeshes::Tetrahedron();
  // Drops one face, of area sqrt(3) / 2 by the expectation below. The shell is then open: it
  // remains one component, but none is closed and its volume counts as 0.
  tetraWithHole.triangles.pop_back();
  tetraWithHole.name = "tetrahedron without a face";
  QVRTestMesh twoShells = Reversed(Cube());
  QVRTestMesh far = Reversed(QVRTestMeshes::Tetrahedron());
  int offset = static_cast<int>(twoShells.points.size());
  // The shift by 5 keeps the tetrahedron clear of the unit cube, and the offset gives its
  // triangles their own points. The volumes of the two shells add up to 1 + 1/6.
  for (const QVRMathPoint& p : far.points) twoShells.points.push_back(p + QVRMathVector(5, 5, 5));
  for (auto t : far.triangles) twoShells.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  twoShells.name = "two shells";
  const double tetraArea = 1.5 + std::sqrt(3.0) / 2.0;

  const VolumeCase cases[] = {
      {Reversed(QVRTestMeshes::Tetrahedron()), tetraArea, 1.0 / 6.0, 1, 1, 1e-12},
      {QVRTestMeshes::Tetrahedron(), tetraArea, -1.0 / 6.0, 1, 1, 1e-12},
      {tetraWithHole, tetraArea - std::sqrt(3.0) / 2.0, 0.0, 1, 0, 1e-12},
      {Reversed(Cube()), 6.0, 1.0, 1, 1, 1e-12},
      {Cube(), 6.0, -1.0, 1, 1, 1e-12},
      {twoShells, 6.0 + tetraArea, 1.0 + 1.0 / 6.0, 2, 2, 1e-12},
      {Reversed(Sphere(2.0, 48, 96, QVRMathPoint(1, 2, 3))), 16.0 * QVRPI, sphereVolume, 1, 1, 0.01},
      {QVRTestMeshes::Grid(3), 9.0, 0.0, 1, 0, 1e-12},
  };
  QVRGeoFactory factory;
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    // These polygons have no removed triangles, so the check must make no difference. The next
    // test covers the case in which it does.
    for (bool check : {true, false}) {
      double area = -1, volume = -1;
      int components = -1, closed = -1;
      Services::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, check);
      EXPECT_NEAR(area, c.area, c.tolerance * std::abs(c.area));
      EXPECT_NEAR(volume, c.volume, c.tolerance * std::max(1.0, std::abs(c.volume)));
      EXPECT_EQ(components, c.components);
      EXPECT_EQ(closed, c.closed);
    }
    // The reference point lies away from the shapes on purpose. Signed tetrahedra from it to each
    // triangle cancel outside a closed shell, so the sum does not change with the point.
    double reference[3] = {7.0, -3.0, 11.0}, volume = 0.0;
    EXPECT_TRUE(Access::Volume(polygon, reference, volume));
    EXPECT_NEAR(volume, c.volume, c.tolerance * std::max(1.0, std::abs(c.volume)))
        << "the volume of closed shells does not depend on the reference point";
    factory.Remove(polygon);
  }
  double area = -1, volume = -1;
  int components = -1, closed = -1;
  Services::ComputePolygonAreaVolumeFromWUD(nullptr, area, volume, components, closed, true);
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(components, 0);
}

TEST(QVRTqmBaseMeshServicesGeometryTest, DeadTriangleNumbersCountOnlyWithoutTheCheck) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(1));
  // Number 1 stays dead because the added triangle takes a new number. Two live triangles of area
  // 0.5 remain, so the area is 1 with or without the check and the component count alone reveals
  // the dead number.
  polygon->RemoveTriangle(1);
  polygon->AddTriangle(1, 2, 3);
  double area = 0, volume = 0;
  int components = 0, closed = 0;
  Services::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  EXPECT_EQ(components, 1);
  EXPECT_DOUBLE_EQ(area, 1.0);
  Services::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, false);
  EXPECT_EQ(components, 2) << "the dead number 1 is taken as a triangle of its own";
  EXPECT_DOUBLE_EQ(area, 1.0);
  factory.Remove(polygon);
}

TEST(QVRTqmBaseMeshServicesGeometryTest, MomentsGiveTheCentroids) {
  QVRGeoFactory factory;
  QVRTestMesh cube = Reversed(Cube());
  // Doubles the unit cube and moves it to [1, 3] x [0, 2] x [-1, 1]: area 6 x 4 = 24, volume 8,
  // centre (2, 1, 0).
  for (QVRMathPoint& p : cube.points) p = p * 2.0 + QVRMathVector(1, 0, -1);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, cube);
  double reference[3] = {10, 20, 30}, areaMoment[3], volumeMoment[3], area = 0, volume = 0;
  int components = 0, closed = 0;
  Access::Properties(polygon, areaMoment, volumeMoment, area, volume, components, closed, reference);
  EXPECT_NEAR(area, 24.0, 1e-12);
  EXPECT_NEAR(volume, 8.0, 1e-9);
  const double centre[3] = {2, 1, 0};
  for (int i = 0; i < 3; ++i) {
    // Moments are the centroid multiplied by area or volume, so dividing gives the centre. It
    // comes out in absolute coordinates even though the reference point is (10, 20, 30).
    EXPECT_NEAR(areaMoment[i] / area, centre[i], 1e-12);
    EXPECT_NEAR(volumeMoment[i] / volume, centre[i], 1e-9);
  }
  factory.Remove(polygon);
}

TEST(QVRTqmBaseMeshServicesGeometryTest, BarycentricCoordinatesReproduceThePoint) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> coordinate(-5.0, 5.0), weight(-0.5, 1.5);
  for (int k = 0; k < 200; ++k) {
    SCOPED_TRACE("seed 17, draw " + std::to_string(k));
    QVRMathPoint c[3];
    for (QVRMathPoint& p : c) p = QVRMathPoint(coordinate(random), coordinate(random), coordinate(random));
    // Weights from -0.5 to 1.5 also place points outside the triangle, where some coordinates are
    // negative or above 1. The third weight follows from the sum being 1.
    double u = weight(random), v = weight(random);
    QVRMathPoint point = c[0] * (1 - u - v) + c[1] * u + c[2] * v;
    double w0 = 0, w1 = 0, w2 = 0, area = 0;
    ASSERT_TRUE(Services::ComputeBarycentricCoordinates(c[0], c[1], c[2], point, w0, w1, w2, area, 1e-9));
    EXPECT_NEAR(w0, 1 - u - v, 1e-9);
    EXPECT_NEAR(w1, u, 1e-9);
    EXPECT_NEAR(w2, v, 1e-9);
    EXPECT_NEAR((c[0] * w0 + c[1] * w1 + c[2] * w2).DistanceTo(point), 0.0, 1e-9);
    EXPECT_NEAR(area, 0.5 * (c[1] - c[0]).Cross(c[2] - c[0]).Norm(), 1e-12);
  }
  const QVRMathPoint a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(0, 1, 0);
  // The value 7 marks the outputs as untouched. The first triangle has area 0.5, below the minimum
  // of 1; the second has its corners on one line and is refused even with a minimum of 0.
  double w0 = 7, w1 = 7, w2 = 7, area = 7;
  EXPECT_FALSE(Services::ComputeBarycentricCoordinates(a, b, d, a, w0, w1, w2, area, 1.0)) << "below the minimum";
  EXPECT_FALSE(Services::ComputeBarycentricCoordinates(a, b, c, a, w0, w1, w2, area, 0.0)) << "no area";
  EXPECT_EQ(w0, 7.0);
  EXPECT_EQ(area, 7.0);
}

TEST(QVRTqmBaseMeshServicesGeometryTest, NormalWithRings) {
  // A roof: the triangles of x < 1 are flat, those of x > 1 rise at 45 degrees.
  QVRTestMesh roof = QVRTestMeshes::Grid(2);
  for (QVRMathPoint& p : roof.points)
    if (p.x() > 1.5) p[2] = 1.0;
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(roof);
  QVRPolyGeoUtil util(mesh);
  for (int rings : {1, 2, 5}) {
    SCOPED_TRACE(rings);
    QVRMathVector normal;
    Services::ComputeNormalWithNRings(mesh, &util, 1, rings, normal);
    EXPECT_NEAR(normal.x(), 0.0, 1e-12);
    EXPECT_NEAR(normal.z(), 1.0, 1e-12);
  }
  QVRMathVector untouched(1, 2, 3);
  // Without the helper, or for a vertex number the mesh does not have, the call must leave the
  // vector as it was.
  Services::ComputeNormalWithNRings(mesh, nullptr, 1, 1, untouched);
  Services::ComputeNormalWithNRings(mesh, &util, 99, 1, untouched);
  EXPECT_EQ(untouched, QVRMathVector(1, 2, 3));
  mesh->Release();
}

TEST(QVRTqmBaseMeshServicesGeometryTest, DistanceToSegment) {
  const QVRMathPoint a(0, 0, 0), b(2, 0, 0);
  // The code is 0 within the tolerance, 1 when the foot lies on the segment farther away, and -1
  // when the nearest point is an end because the projection falls outside. Tolerance and result
  // are both squared: 0.01 away gives 1e-4, below 1e-3. The scale does not change the returned
  // distance, and a scale of 0 gives the same result as 1.
  struct Case {
    const char* name;
    QVRMathPoint point, start, end;
    double squaredTolerance, scale;
    double distance2;
    QVRMathPoint foot;
    int code;
    double parameter;
  } cases[] = {
      {"foot inside", {1, 1, 0}, a, b, 0.0, 1.0, 1.0, {1, 0, 0}, 1, 0.5},
      {"foot inside, scaled", {1, 1, 0}, a, b, 0.0, 1000.0, 1.0, {1, 0, 0}, 1, 0.5},
      {"beyond the end", {3, 1, 0}, a, b, 0.0, 1.0, 2.0, {2, 0, 0}, -1, 1.0},
      {"before the start", {-1, 0, 0}, a, b, 0.0, 1.0, 1.0, {0, 0, 0}, -1, 0.0},
      {"within the tolerance", {1, 0.01, 0}, a, b, 1e-3, 1.0, 1e-4, {1, 0, 0}, 0, 0.5},
      {"equal ends", {0, 3, 4}, a, a, 0.0, 1.0, 25.0, {0, 0, 0}, 1, 0.0},
      {"scale that cannot divide", {1, 1, 0}, a, b, 0.0, 0.0, 1.0, {1, 0, 0}, 1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRMathPoint foot;
    int code = 9;
    double parameter = 9;
    EXPECT_NEAR(Services::DistanceMinPtToSegment(c.squaredTolerance, c.scale, c.point, c.start, c.end, foot, code,
                                                 parameter),
                c.distance2, 1e-12);
    EXPECT_NEAR(foot.DistanceTo(c.foot), 0.0, 1e-12);
    EXPECT_EQ(code, c.code);
    EXPECT_NEAR(parameter, c.parameter, 1e-12);
  }
}

TEST(QVRTqmBaseMeshServicesGeometryTest, DistanceToPolylineAndPointSets) {
  QVRMathPoint line[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  QVRMathPoint foot;
  int segment = 5, code = 5;
  double parameter = 5;
  // The line is a square without its left side, so its centre is 0.5 from each of the three
  // segments. Segments count from 0, which makes the last one number 2.
  Services::MinDistancePtToSetPts(0.0, 1.0, QVRMathPoint(0.5, 0.5, 0), 4, line, foot, segment, code, parameter);
  EXPECT_EQ(segment, 2) << "three segments at the same distance: the last wins";
  EXPECT_NEAR(foot.DistanceTo(QVRMathPoint(0.5, 1, 0)), 0.0, 1e-12);
  // A single point makes no segment: the foot is the query point itself and the segment number is
  // -1. A null array, tried next, leaves the foot unchanged.
  Services::MinDistancePtToSetPts(0.0, 1.0, QVRMathPoint(3, 3, 3), 1, line, foot, segment, code, parameter);
  EXPECT_EQ(foot, QVRMathPoint(3, 3, 3));
  EXPECT_EQ(segment, -1);
  foot = QVRMathPoint(9, 9, 9);
  Services::MinDistancePtToSetPts(0.0, 1.0, QVRMathPoint(3, 3, 3), 4, nullptr, foot, segment, code, parameter);
  EXPECT_EQ(foot, QVRMathPoint(9, 9, 9));

  QVRListValQVRMathPoint list;
  int index = 7;
  // An empty list returns 0 with index -1, so the distance alone does not show that nothing was
  // found. The array overload below returns the largest double for zero points, but 0 for a null
  // array.
  EXPECT_EQ(Services::DistancePtToSetOfPoints(list, QVRMathPoint(), index), 0.0);
  EXPECT_EQ(index, -1);
  for (const QVRMathPoint& p : line) list.Append(p);
  // Distances here are squared: 0.25 + 0.25 = 0.5 for each corner. List indices count from 1, so 4
  // is the last point.
  EXPECT_DOUBLE_EQ(Services::DistancePtToSetOfPoints(list, QVRMathPoint(0.5, 0.5, 0), index), 0.5);
  EXPECT_EQ(index, 4) << "equal distances: the later point wins";
  // The mask leaves just the first two points in play. Unmasked, (1, 1) would win with 0.25;
  // instead (1, 0) is nearest, at 1.5 squared = 2.25. The array overload counts from 0, so this
  // point has index 1.
  int mask[] = {1, 1, 0, 0};
  EXPECT_DOUBLE_EQ(Services::DistancePtToSetOfPoints(4, line, mask, QVRMathPoint(1, 1.5, 0), index), 2.25);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Services::DistancePtToSetOfPoints(0, line, nullptr, QVRMathPoint(), index), QVRdoubleMax);
  EXPECT_EQ(Services::DistancePtToSetOfPoints(4, nullptr, nullptr, QVRMathPoint(), index), 0.0);

  QVRRawColldouble coordinates;
  double point[3] = {1, 0, 0}, distance = 0;
  EXPECT_FALSE(Services::LocatePointInListOfPts(1e-6, coordinates, point, index, distance));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(distance, QVRdoubleMax);
  // Three points stored as consecutive coordinates, at distances 2, 0.5 and 0.1 from (1, 0, 0).
  // This call returns plain distances, and one equal to the tolerance still counts as found.
  for (double c : {3.0, 0.0, 0.0, 1.0, 0.5, 0.0, 1.0, 0.1, 0.0}) coordinates.Append(c);
  EXPECT_TRUE(Services::LocatePointInListOfPts(0.5, coordinates, point, index, distance));
  EXPECT_EQ(index, 2) << "the first point within the tolerance, though a later one is nearer";
  EXPECT_DOUBLE_EQ(distance, 0.5);
  // When nothing is within the tolerance the result is false, yet index and distance still
  // describe the nearest point.
  EXPECT_FALSE(Services::LocatePointInListOfPts(1e-6, coordinates, point, index, distance));
  EXPECT_EQ(index, 3);
  EXPECT_NEAR(distance, 0.1, 1e-12);
}

TEST(QVRTqmBaseMeshServicesGeometryTest, FacesVerticesAndEdgesOfBaseMeshes) {
  QVRTestFaceMesh mesh{"square, triangle and pentagon",
                       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {1, 2, 0}},
                       {{1, 2, 3, 4}, {2, 5, 3}, {5, 6, 7, 8, 3}}};
  QVRDylMesh* base = QVRTestBaseMeshes::ToBaseMesh(mesh);
  QVRListPtrQVRDylFace* faces = nullptr;
  base->GetFaces(faces);
  EXPECT_DOUBLE_EQ(Services::FaceArea((*faces)[1]), 1.0);
  EXPECT_DOUBLE_EQ(Services::FaceArea((*faces)[2]), 0.5);
  // The pentagon yields 0 although it has an area, so a result of 0 does not prove that a face is
  // degenerate.
  EXPECT_EQ(Services::FaceArea((*faces)[3]), 0.0);
  EXPECT_EQ(Services::FaceArea(nullptr), 0.0);

  QVRListPtrQVRDylVertex* vertices = nullptr;
  base->GetVertices(vertices);
  QVRDylVertex* found = nullptr;
  EXPECT_EQ(Services::FindCorrespondingQVRDylVertex(0.01, QVRMathPoint(1.001, 1, 0), base, found), 0);
  EXPECT_EQ(found, (*vertices)[3]);
  // The nearest vertex is 0.001 away, beyond this tolerance. The return code is still 0, so
  // callers have to test the pointer; code 1 below stands for a missing mesh.
  EXPECT_EQ(Services::FindCorrespondingQVRDylVertex(0.0001, QVRMathPoint(1.001, 1, 0), base, found), 0);
  EXPECT_EQ(found, nullptr);
  QVRDylMesh* none = nullptr;
  EXPECT_EQ(Services::FindCorrespondingQVRDylVertex(1.0, QVRMathPoint(), none, found), 1);

  QVRListPtrQVRDylVertex list;
  EXPECT_EQ(Services::FindCorrespondingVertexInListOfVertex(1.0, *(*vertices)[1], list, found), 1);
  // The order matters. Seen from vertex 1, vertex 5 is 2 away and too far, vertex 2 is 1 away and
  // fits, and vertex 1 itself comes last, so the exact match loses to the earlier one.
  list.Append((*vertices)[5]);
  list.Append((*vertices)[2]);
  list.Append((*vertices)[1]);
  EXPECT_EQ(Services::FindCorrespondingVertexInListOfVertex(1.5, *(*vertices)[1], list, found), 0);
  EXPECT_EQ(found, (*vertices)[2]) << "the first vertex within the tolerance";

  QVRDylEdge* edge = nullptr;
  // The ends are given in the opposite order to the FindEdge call below, and the same edge must
  // come back. For vertices 1 and 7, which no edge joins, the pointer is reset to null.
  Services::FindEdgeInBaseMesh(0.0, (*vertices)[3], (*vertices)[2], edge);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge, base->FindEdge((*vertices)[2], (*vertices)[3]));
  Services::FindEdgeInBaseMesh(0.0, (*vertices)[1], (*vertices)[7], edge);
  EXPECT_EQ(edge, nullptr);
  base->Release();
}

TEST(QVRTqmBaseMeshServicesGeometryTest, Modulo) {
  // The result lies in [0, m) for negative numbers too, unlike the C++ remainder: -9 % 4 is -1,
  // while -9 + 12 = 3 is expected. An exact multiple such as -5 with 5 must give 0, not 5.
  struct Case {
    int a, m, result;
  } cases[] = {{-1, 4, 3}, {7, 4, 3}, {0, 5, 0}, {-9, 4, 3}, {12, 5, 2}, {-5, 5, 0}, {-1000001, 7, 5}};
  for (const Case& c : cases) EXPECT_EQ(Access::Modulo(c.a, c.m), c.result) << c.a << " mod " << c.m;
}

}  // namespace

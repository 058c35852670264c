#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMeshValidity.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"

namespace {

using Faces = std::vector<std::vector<int>>;

// Points of a torus grid of n x m quads (major radius 3, minor 1); quad (i, j) has corners
// (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1), indices wrapping.
void TorusGrid(int n, int m, std::vector<QVRMathPoint>& points, Faces& faces) {
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      const double u = 2.0 * QVRPI * i / n, v = 2.0 * QVRPI * j / m;
      points.emplace_back((3.0 + std::cos(v)) * std::cos(u), (3.0 + std::cos(v)) * std::sin(u), std::sin(v));
    }
  const auto at = [n, m](int i, int j) { return (j % m) * n + (i % n); };
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
}

const std::vector<QVRMathPoint> kTetraPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const Faces kTetraFaces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

struct FaultCase {
  const char* name;
  std::vector<QVRMathPoint> points;
  Faces faces;
  bool valid;
  int nonManifold, pinched, repeated, zeroArea, folds, components, borders;
};

TEST(QVRMeshValidityTest, PlantedFaultsAreFoundAndNothingElse) {
  std::vector<QVRMathPoint> twoTetra = kTetraPoints;
  Faces twoTetraFaces = kTetraFaces;
  for (const QVRMathPoint& p : kTetraPoints) twoTetra.emplace_back(p.x() + 5.0, p.y(), p.z());
  for (const auto& f : kTetraFaces) twoTetraFaces.push_back({f[0] + 4, f[1] + 4, f[2] + 4});

  const std::vector<QVRMathPoint> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<QVRMathPoint> bowTie = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}};
  // Second triangle folded back over the first across edge 0-1 (normals 180 degrees apart).
  const std::vector<QVRMathPoint> folded = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, 0.9, 0.05}};
  const std::vector<QVRMathPoint> collinear = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const std::vector<QVRMathPoint> fan = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};

  const FaultCase cases[] = {
      {"closed tetrahedron", kTetraPoints, kTetraFaces, true, 0, 0, 0, 0, 0, 1, 0},
      {"two squares' triangles", square, {{0, 1, 2}, {0, 2, 3}}, true, 0, 0, 0, 0, 0, 1, 1},
      {"extra component", twoTetra, twoTetraFaces, true, 0, 0, 0, 0, 0, 2, 0},
      {"pinched vertex", bowTie, {{0, 1, 2}, {0, 3, 4}}, false, 0, 1, 0, 0, 0, 1, 1},
      {"repeated corner", square, {{0, 1, 2}, {0, 2, 2}}, false, 1, 0, 1, 1, 0, 1, 1},
      {"corner out of range", square, {{0, 1, 2}, {0, 2, 9}}, false, 0, 0, 1, 0, 0, 1, 1},
      {"zero-area face", collinear, {{0, 1, 3}, {0, 2, 1}}, false, 0, 0, 0, 1, 0, 1, 1},
      {"folded neighbours", folded, {{0, 1, 2}, {1, 0, 3}}, false, 0, 0, 0, 0, 1, 1, 1},
      {"non-manifold edge", fan, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, false, 1, 0, 0, 0, 0, 1, 1},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QVRMeshValidity report(c.points, c.faces);
    EXPECT_EQ(report.IsValid(), c.valid);
    EXPECT_EQ(report.GetNbNonManifoldEdges(), c.nonManifold);
    EXPECT_EQ(report.GetNbPinchedVertices(), c.pinched);
    EXPECT_EQ(report.GetNbRepeatedCornerFaces(), c.repeated);
    EXPECT_EQ(report.GetNbZeroAreaFaces(), c.zeroArea);
    EXPECT_EQ(report.GetNbFoldedEdges(), c.folds);
    EXPECT_EQ(report.GetNbComponents(), c.components);
    EXPECT_EQ(report.GetNbBorderLoops(), c.borders);
    EXPECT_EQ(report.Failure().empty(), c.valid) << report.Failure();
  }
}

// Folded answers for two faces given by their points as the report counts them across their edge.
TEST(QVRMeshValidityTest, FoldedTellsTwoFacesAsTheReportCountsThem) {
  struct Case {
    const char* name;
    std::vector<QVRMathPoint> first, second;
    bool folded;
  };
  const Case cases[] = {
      {"side by side", {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0.5, -1, 0}}, false},
      {"folded back", {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0.5, 0.9, 0.05}}, true},
      {"at a right angle", {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0.5, 0, 1}}, false},
      // Back over the first but 1e-12 wide: no area for the report, so no fold.
      {"folded sliver", {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0.5, 1e-12, 0}}, false},
      {"no corners", {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QVRMeshValidity::Folded(c.first, c.second), c.folded);
    EXPECT_EQ(QVRMeshValidity::Folded(c.second, c.first), c.folded);
    if (c.second.empty()) continue;
    std::vector<QVRMathPoint> points = c.first;
    points.push_back(c.second[2]);
    const QVRMeshValidity report(points, {{0, 1, 2}, {1, 0, 3}});
    EXPECT_EQ(report.GetNbFoldedEdges(), c.folded ? 1 : 0);
  }
}

// A face crosses itself where two of its sides without a common corner cross, seen along its
// normal; the report does not count it.
TEST(QVRMeshValidityTest, CrossesItselfTellsFacesWhoseCornersAreOutOfOrder) {
  struct Case {
    const char* name;
    std::vector<QVRMathPoint> corners;
    bool crosses;
  };
  const Case cases[] = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
      // Two corners swapped: the larger loop gives the normal (a bow tie of equal loops has no area).
      {"bow tie", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0.5, 1, 0}}, true},
      {"bow tie, tilted", {{0, 0, 0}, {2, 0, 1}, {0, 1, 0}, {0.5, 1, 0.25}}, true},
      {"not convex", {{0, 0, 0}, {2, 0, 0}, {1, 0.5, 0}, {2, 2, 0}, {0, 2, 0}}, false},
      {"bent along a diagonal", {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, false},
      // The rim side of a face along a hole, its last side back across the rim.
      {"side back across", {{0, 0, 0}, {1, 0.2, 0}, {2, 0.2, 0}, {3, 0, 0}, {2.5, 1, 0}, {1.5, -0.5, 0}}, true},
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QVRMeshValidity::CrossesItself(c.corners), c.crosses);
    std::vector<int> face(c.corners.size());
    for (std::size_t k = 0; k < face.size(); ++k) face[k] = static_cast<int>(k);
    const QVRMeshValidity report(c.corners, {face});
    EXPECT_EQ(report.IsValid(), true);
    EXPECT_EQ(report.GetNbFacesCrossingThemselves(), c.crosses ? 1 : 0);
  }
}

TEST(QVRMeshValidityTest, EulerCharacteristicAndBordersPerComponent) {
  std::vector<QVRMathPoint> points;
  Faces faces;
  TorusGrid(12, 6, points, faces);
  const int torusPoints = static_cast<int>(points.size());
  for (const QVRMathPoint& p : kTetraPoints) points.emplace_back(p.x() + 10.0, p.y(), p.z());
  for (const auto& f : kTetraFaces) faces.push_back({f[0] + torusPoints, f[1] + torusPoints, f[2] + torusPoints});
  // An annulus: the torus's outer half as a band with two border loops.
  std::vector<QVRMathPoint> bandPoints;
  Faces band;
  TorusGrid(12, 6, bandPoints, band);
  band.erase(band.begin() + 36, band.end());

  const QVRMeshValidity torusAndTetra(points, faces);
  EXPECT_TRUE(torusAndTetra.IsValid()) << torusAndTetra.Failure();
  EXPECT_EQ(torusAndTetra.GetEulerCharacteristics(), (std::vector<int>{0, 2}));
  EXPECT_EQ(torusAndTetra.GetBorderLoopsPerComponent(), (std::vector<int>{0, 0}));
  EXPECT_EQ(torusAndTetra.GetNbQuads(), 72);
  EXPECT_EQ(torusAndTetra.GetNbTriangles(), 4);
  EXPECT_EQ(torusAndTetra.GetNbIrregularInnerVertices(), 4);  // the tetrahedron's corners

  const QVRMeshValidity annulus(bandPoints, band);
  EXPECT_TRUE(annulus.IsValid()) << annulus.Failure();
  EXPECT_EQ(annulus.GetEulerCharacteristics(), (std::vector<int>{0}));
  EXPECT_EQ(annulus.GetNbBorderLoops(), 2);
  EXPECT_EQ(annulus.GetNbUnusedVertices(), 24);
  EXPECT_EQ(annulus.GetNbIrregularInnerVertices(), 0);  // its border vertices have three edges

  std::string why;
  EXPECT_FALSE(annulus.SameTopologyAs(torusAndTetra, &why));
  EXPECT_NE(why.find("1 component (chi 0 borders 2) against 2 components"), std::string::npos) << why;
  // Same pieces in another order compare equal.
  Faces swapped(faces.begin() + 72, faces.end());
  swapped.insert(swapped.end(), faces.begin(), faces.begin() + 72);
  EXPECT_TRUE(QVRMeshValidity(points, swapped).SameTopologyAs(torusAndTetra));
}

TEST(QVRMeshValidityTest, EmptyAndNullMeshesAreNotValid) {
  EXPECT_FALSE(QVRMeshValidity(std::vector<QVRMathPoint>{}, Faces{}).IsValid());
  EXPECT_EQ(QVRMeshValidity(static_cast<const QVRDylMesh*>(nullptr)).Failure(), "no face");
  EXPECT_FALSE(QVRMeshValidity(static_cast<const QVRFyrPolygon*>(nullptr)).IsValid());
  EXPECT_FALSE(QVRMeshValidity(static_cast<const QVRIPolyMesh*>(nullptr)).IsValid());
}

TEST(QVRMeshValidityTest, BaseMeshesAreReadAsStored) {
  struct Case {
    const char* name;
    QVRTestFaceMesh mesh;
    bool valid;
    int pinched, components, borders, euler;
  };
  const Case cases[] = {
      {"cube surface", QVRTestBaseMeshes::CubeSurface(), true, 0, 1, 0, 2},
      {"annulus", QVRTestBaseMeshes::Annulus(), true, 0, 1, 2, 0},
      {"two holes sharing a vertex", QVRTestBaseMeshes::TwoHolesSharingAVertex(), false, 1, 1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.mesh, 7);
    const QVRMeshValidity report(mesh);
    EXPECT_EQ(report.IsValid(), c.valid) << report.Summary();
    EXPECT_EQ(report.GetNbPinchedVertices(), c.pinched);
    EXPECT_EQ(report.GetNbComponents(), c.components);
    EXPECT_EQ(report.GetNbBorderLoops(), c.borders);
    EXPECT_EQ(report.GetEulerCharacteristics(), std::vector<int>{c.euler});
    mesh->Release();
  }
}

TEST(QVRMeshValidityTest, PolygonsAndPolyMeshesWithNumberingGaps) {
  QVRGeoFactory factory(1e-3);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(3));
  ASSERT_TRUE(QVRMeshValidity(polygon).IsValid());
  EXPECT_EQ(QVRMeshValidity(polygon).GetNbBorderLoops(), 1);
  // Taking the centre square out leaves a gap in the triangle numbers and a second border.
  polygon->RemoveTriangle(9);
  polygon->RemoveTriangle(10);
  const QVRMeshValidity holed(polygon);
  EXPECT_TRUE(holed.IsValid()) << holed.Failure();
  EXPECT_EQ(holed.GetNbFaces(), 16);
  EXPECT_EQ(holed.GetNbBorderLoops(), 2);
  EXPECT_EQ(holed.GetEulerCharacteristics(), std::vector<int>{0});
  // A corner triangle away: its point is left without a triangle.
  polygon->RemoveTriangle(1);
  EXPECT_EQ(QVRMeshValidity(polygon).GetNbUnusedVertices(), 0);
  polygon->RemoveTriangle(2);
  EXPECT_EQ(QVRMeshValidity(polygon).GetNbUnusedVertices(), 1);
  factory.Remove(polygon);

  QVRIPolyMesh* pinched = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::PinchedVertex());
  const QVRMeshValidity report(pinched);
  EXPECT_FALSE(report.IsValid());
  EXPECT_EQ(report.Failure(), "1 pinched vertex");
  pinched->Release();
}

// Faces with two distinct vertices at one point, planted on each mesh kind the report reads and at
// three scales: the count must not depend on the mesh's size.
struct CoincidentCase {
  const char* name;
  std::vector<QVRMathPoint> points;
  Faces faces;  // 0-based
  int repeated;
  int zeroArea;
  int pinched;  // border vertices at one point without border edges on each other
};

std::vector<CoincidentCase> CoincidentCases(double scale) {
  const auto at = [scale](double x, double y) { return QVRMathPoint(scale * x, scale * y, 0.0); };
  // A big triangle beside a small one: sides 1e-6 of the mesh's size are still apart.
  const std::vector<QVRMathPoint> bigAndSmall = {at(0, 0), at(1, 0), at(0, 1), at(2, 0), at(2 + 1e-6, 0),
                                                 at(2, 1e-6)};
  return {
      {"triangle of distinct points", {at(0, 0), at(1, 0), at(0, 1)}, {{0, 1, 2}}, 0, 0, 0},
      {"big and small triangles", bigAndSmall, {{0, 1, 2}, {3, 4, 5}}, 0, 0, 0},
      {"quad with two corners at one point", {at(0, 0), at(1, 0), at(1, 0), at(0, 1)}, {{0, 1, 2, 3}}, 1, 0, 2},
      {"quad with two corners 1e-12 apart",
       {at(0, 0), at(1, 0), at(1 + 1e-12, 0), at(0, 1)},
       {{0, 1, 2, 3}},
       1,
       0,
       2},
      // A square whose side runs in to the centre and back out: corners 2 and 4 at one point, the
      // slit's two sides on each other (a triangle of the face at its tip has no area).
      {"hexagon slit", {at(0, 0), at(2, 0), at(2, 2), at(1, 1), at(2, 2), at(0, 2)}, {{0, 1, 2, 3, 4, 5}}, 1, 1, 0},
      {"triangle with two corners at one point",
       {at(0, 0), at(1, 0), at(0, 1), at(1, 0)},
       {{0, 1, 2}, {1, 3, 2}},
       1,
       1,
       2},
  };
}

QVRTestMesh ToTriangleMesh(const CoincidentCase& c) {
  QVRTestMesh mesh;
  mesh.points = c.points;
  for (const auto& f : c.faces) mesh.triangles.push_back({f[0] + 1, f[1] + 1, f[2] + 1});
  return mesh;
}

TEST(QVRMeshValidityTest, TwoCornersAtOnePointRepeatACornerOnEveryMeshKind) {
  QVRGeoFactory factory(1e-3);
  for (const double scale : {1.0, 1e-3, 1e3}) {
    for (const CoincidentCase& c : CoincidentCases(scale)) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      const auto check = [&c](const QVRMeshValidity& report, const char* kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(report.GetNbRepeatedCornerFaces(), c.repeated) << report.Summary();
        EXPECT_EQ(report.GetNbZeroAreaFaces(), c.zeroArea) << report.Summary();
        EXPECT_EQ(report.IsValid(), c.repeated == 0 && c.zeroArea == 0) << report.Summary();
        EXPECT_EQ(report.GetNbPinchedVertices(), c.pinched);
        EXPECT_EQ(report.GetNbNonManifoldEdges(), 0);
      };
      check(QVRMeshValidity(c.points, c.faces), "corner lists");

      QVRTestFaceMesh faceMesh{c.name, c.points, {}};
      for (const auto& f : c.faces) {
        faceMesh.faces.emplace_back();
        for (int v : f) faceMesh.faces.back().push_back(v + 1);
      }
      QVRDylMesh* base = QVRTestBaseMeshes::ToBaseMesh(faceMesh);
      check(QVRMeshValidity(base), "base mesh");
      base->Release();

      bool triangles = true;
      for (const auto& f : c.faces) triangles = triangles && f.size() == 3;
      if (!triangles) continue;
      QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, ToTriangleMesh(c));
      check(QVRMeshValidity(polygon), "polygon");
      factory.Remove(polygon);
      QVRIPolyMesh* poly = QVRTestMeshes::ToPolyMesh(ToTriangleMesh(c));
      check(QVRMeshValidity(poly), "poly mesh");
      poly->Release();
    }
  }
}

// A polygon whose two sides at a corner run back over each other (a spike of no width) has a
// triangle without area, though the polygon as a whole has some; a straight corner does not.
TEST(QVRMeshValidityTest, APolygonWhoseSidesRunBackOverEachOtherHasNoArea) {
  const struct {
    const char* name;
    std::vector<QVRMathPoint> points;
    int zeroArea;
  } cases[] = {
      {"quad with a spike", {{5.2927, 3.0, 0.0}, {5.0, 3.4074, 0.0}, {4.9826, 3.0, 0.0}, {4.9630, 3.0, 0.0}}, 1},
      {"pentagon with a spike", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {1.5, 2, 0}}, 1},
      {"quad with a straight corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, 0},
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Faces faces(1);
    for (int v = 0; v < static_cast<int>(c.points.size()); ++v) faces[0].push_back(v);
    const QVRMeshValidity lists(c.points, faces);
    EXPECT_EQ(lists.GetNbZeroAreaFaces(), c.zeroArea) << lists.Summary();
    QVRTestFaceMesh faceMesh{c.name, c.points, {{}}};
    for (int v = 1; v <= static_cast<int>(c.points.size()); ++v) faceMesh.faces[0].push_back(v);
    QVRDylMesh* base = QVRTestBaseMeshes::ToBaseMesh(faceMesh);
    const QVRMeshValidity report(base);
    EXPECT_EQ(report.GetNbZeroAreaFaces(), c.zeroArea) << report.Summary();
    EXPECT_EQ(report.IsValid(), c.zeroArea == 0) << report.Summary();
    base->Release();
  }
}

// Unit squares of the 3 x 3 grid on [0, 3]^2 by their (i, j); squares share the vertices at their
// common corners unless told to keep their own.
struct Squares {
  std::vector<QVRMathPoint> points;
  Faces faces;
  int Add(double x, double y) {
    points.emplace_back(x, y, 0.0);
    return static_cast<int>(points.size()) - 1;
  }
  // The square's corners; a corner already made at that place by an earlier square is reused
  // unless its place is listed in `apart`.
  void Square(int i, int j, const std::vector<std::pair<int, int>>& apart = {}) {
    std::vector<int> face;
    const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
    for (const auto& c : corners) {
      int found = -1;
      const bool separate = std::find(apart.begin(), apart.end(), std::make_pair(c[0], c[1])) != apart.end();
      for (std::size_t p = 0; p < points.size() && !separate && found < 0; ++p)
        if (points[p].x() == c[0] && points[p].y() == c[1]) found = static_cast<int>(p);
      face.push_back(found >= 0 ? found : Add(c[0], c[1]));
    }
    faces.push_back(face);
  }
};

TEST(QVRMeshValidityTest, BorderVerticesAtOnePointArePinchedUnlessTheirEdgesLieOnEachOther) {
  struct Case {
    const char* name;
    Squares mesh;
    int pinched, components, borders;
  };
  std::vector<Case> cases;
  {
    Squares s;  // two squares meeting at a corner, one vertex there for each
    s.Square(0, 0);
    s.Square(1, 1, {{1, 1}});
    cases.push_back({"two loops touching at a point", s, 2, 2, 2});
  }
  {
    Squares s;  // the ring round the centre without its corner square: its ends meet at (1, 1)
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}})
      s.Square(i, j, i == 0 && j == 1 ? std::vector<std::pair<int, int>>{{1, 1}} : std::vector<std::pair<int, int>>{});
    cases.push_back({"one loop touching itself at a point", s, 2, 1, 1});
    Squares welded;
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}})
      welded.Square(i, j);
    cases.push_back({"the same welded at the point", welded, 1, 1, 1});
  }
  {
    Squares s;  // the ring round the centre cut open across the edge from (1, 0) to (1, 1)
    for (const auto& [i, j] :
         std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}})
      s.Square(i, j, i == 1 && j == 0 ? std::vector<std::pair<int, int>>{{1, 0}, {1, 1}} : std::vector<std::pair<int, int>>{});
    cases.push_back({"ring cut open along a seam", s, 0, 1, 1});
  }
  // Far from the origin the cells of the point search lie past the range of their numbers.
  for (const auto& [scale, offset] : std::vector<std::pair<double, double>>{{1.0, 0.0}, {1e-3, 0.0}, {1e3, 0.0}, {1.0, 1e12}, {1.0, -1e15}}) {
    for (Case c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale) + " offset " + std::to_string(offset));
      for (QVRMathPoint& p : c.mesh.points) p = QVRMathPoint(scale * p.x() + offset, scale * p.y() + offset, offset);
      const QVRMeshValidity report(c.mesh.points, c.mesh.faces);
      EXPECT_EQ(report.GetNbPinchedVertices(), c.pinched) << report.Summary();
      EXPECT_EQ(report.IsValid(), c.pinched == 0) << report.Summary();
      EXPECT_EQ(report.GetNbComponents(), c.components);
      EXPECT_EQ(report.GetNbBorderLoops(), c.borders);
      EXPECT_EQ(report.GetNbRepeatedCornerFaces(), 0);
    }
  }
}

}  // namespace

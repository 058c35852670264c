/*
 * Fills the hole of a band of triangles with the hole filler and checks the result against
 * analytic surfaces. Some tests call the filler's Run, others drive its stages one at a time
 * through a friend-like access struct. The fixture builds a patch with a hole, extracts the band
 * of two rings around it and removes both in TearDown, where the factory must count no live
 * object. A shared check measures the fill, then welds it into the patch, so a patch serves one
 * fill only. The two polygons the filler hands out are removed by the tests, before the fixture's
 * own.
 */
#include "QVRTqmFillOneHole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestPolygonHoles.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmExtractNRingFromBorder.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMeshValidity.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMathVector.h"

// The stages of the filler, run one by one.
struct QVRTqmFillOneHoleTestAccess {
  // The run up to the two contours of the ring; false when a stage refuses.
  static bool UpToContours(QVRTqmFillOneHole& f, QVRFyrBody*& body) {
    // The stages are called without Run here, so this member is set by hand before the first of
    // them.
    f._FactoryProtected = f._Factory;
    bool noMesh = false;
    // The order is fixed, since a stage reads what an earlier one left in the filler, and && stops
    // at the first that refuses. The comma expression keeps a copy of _Border1 as soon as
    // ComputeVertexOnBoundary1 has filled it, before the scan is computed from it. TrimDomain can
    // return 0 and still set noMesh, so both are tested.
    return f.CheckBorderCount() == 0 && CopyFyrPolygon_(f._Factory, f._Polygon, f._FyrPolygon, 1) == 0 &&
           f.Flatten() == 0 && f.ComputeVertexOnBoundary1(f._DomainCorners) == 0 &&
           (f._InitialBorder1 = f._Border1, f.ComputeScan(f._FyrPolygon1, f._Border1, 1, f._Scan1) == 0) &&
           f.TrimDomain(noMesh) == 0 && !noMesh && f.Shrink() == 0 && f.MakeContours(body) == 0;
  }
  // The fall-back road: two bridging quads; 0, or the stage's code.
  static int Bridge(QVRTqmFillOneHole& f, QVRFyrBody*& body) {
    // The body made by MakeContours is given up first, as this road does not mesh it; the caller's
    // pointer is null afterwards.
    f.ClearFyrBody(body);
    if (const int code = f.RotateBoundary()) return code;
    return f.ConstructionBy2Triangles();
  }
  // Comes after Bridge: the ring is merged with the grid first, and only then is the flat result
  // carried back by ExtrapoleByBaryCoords. The two result getters are read after this.
  static int Finish(QVRTqmFillOneHole& f) {
    if (const int code = f.MergeRingAndGrid()) return code;
    return f.ExtrapoleByBaryCoords(0);
  }
  static QVRFyrPolygon* Ring(QVRTqmFillOneHole& f) { return f._FyrPolygon3; }
  static void Merge(QVRTqmFillOneHole& f, QVRFyrPolygon* piece) { f.MergeMesh(piece); }
  static QVRFyrPolygon* Flat(QVRTqmFillOneHole& f) { return f._FyrPolygon1; }
  static const QVRRawCollint& HoleBorder(QVRTqmFillOneHole& f) { return f._Border1; }
  // Puts the caller's polygon in the place of the flat one without removing what was there. The
  // caller still removes the polygon itself, and first calls this again with nullptr so that the
  // filler no longer points to it.
  static int InnerBorderOf(QVRTqmFillOneHole& f, QVRFyrPolygon* polygon) {
    f._FyrPolygon1 = polygon;
    return f.ComputeVertexOnBoundary1(nullptr);
  }
  // The result tells whether the stage ran, noMesh whether it left nothing to mesh. A null domain
  // gives true for both.
  static bool DomainCut(QVRTqmFillOneHole& f, QVRFyrPolygon* domain, bool& noMesh) {
    f._DomainFyrPolygon = domain;
    return f.TrimDomain(noMesh) == 0;
  }
};

namespace {

using QVRTestPolygonHoles::Patch;
using QVRTestPolygonHoles::Without;

// A surface in three forms that must agree: point maps (u, v) into space, distance is zero on the
// surface, and normal gives the unit normal on the side the triangles should face.
struct Surface {
  std::string name;
  std::function<QVRMathPoint(double, double)> point;
  std::function<double(const QVRMathPoint&)> distance;
  std::function<QVRMathVector(const QVRMathPoint&)> normal;
};

// Tests pick surfaces by index, so the order counts: 0 plane, 1 sphere, 2 cylinder, 3 saddle.
std::vector<Surface> Surfaces() {
  return {
      {"plane", [](double u, double v) { return QVRMathPoint(u, v, 0.0); },
       [](const QVRMathPoint& p) { return std::fabs(p.z()); }, [](const QVRMathPoint&) { return QVRMathVector(0, 0, 1); }},
      {"sphere",
       [](double u, double v) {
         // Projects the plane z = 1.5 from the origin onto the sphere of radius 2: (0, 0) gives
         // (0, 0, 2), and (1, 0) gives about (1.11, 0, 1.66).
         QVRMathVector d(u, v, 1.5);
         d.Normalize();
         return QVRMathPoint(0, 0, 0) + d * 2.0;
       },
       [](const QVRMathPoint& p) { return std::fabs(p.AsVector().Norm() - 2.0); },
       [](const QVRMathPoint& p) {
         QVRMathVector n = p.AsVector();
         n.Normalize();
         return n;
       }},
      {"cylinder",
       [](double u, double v) { return QVRMathPoint(2.0 * std::sin(0.6 * u), v, 2.0 * std::cos(0.6 * u)); },
       [](const QVRMathPoint& p) { return std::fabs(std::hypot(p.x(), p.z()) - 2.0); },
       [](const QVRMathPoint& p) {
         // The cylinder's axis is the y axis, so y plays no part in the normal.
         QVRMathVector n(p.x(), 0.0, p.z());
         n.Normalize();
         return n;
       }},
      {"saddle", [](double u, double v) { return QVRMathPoint(u, v, 0.3 * (u * u - v * v)); },
       [](const QVRMathPoint& p) { return std::fabs(p.z() - 0.3 * (p.x() * p.x() - p.y() * p.y())); },
       [](const QVRMathPoint& p) {
         // Gradient of z - 0.3 (x² - y²): at x = 1, y = 0 it is (-0.6, 0, 1) before normalizing.
         // The distance above is measured along z, which is never less than the true distance, so
         // a bound on it is on the strict side.
         QVRMathVector n(-0.6 * p.x(), 0.6 * p.y(), 1.0);
         n.Normalize();
         return n;
       }},
  };
}

class QVRTqmFillOneHoleTest : public testing::Test {
protected:
  // The surface patch with a round hole about the point over (0, 0), and the band of two rings
  // around the hole.
  void MakeBand(const Surface& s, double radius) {
    // The radius is a straight distance in space from this point, not a distance in (u, v).
    const QVRMathPoint centre = s.point(0.0, 0.0);
    MakeBand(Without(Patch(16, s.point), [&](const QVRMathPoint& c) { return c.DistanceTo(centre) < radius; }));
  }
  // The polygon of one inner hole and the band of two rings around the hole.
  void MakeBand(const QVRTestMesh& mesh) {
    Make(mesh);
    int others = 0;
    // The longest border goes to its own argument, and the array holds the remaining ones. For a
    // patch with one hole that leaves exactly one, which the check below makes sure of before
    // borders[0] is read.
    QVRRawCollint* borders = nullptr;
    int* statuses = nullptr;
    QVRRawCollint largest;
    ASSERT_EQ(ComputeBorders_(&m_factory, m_polygon, largest, others, borders, statuses, nullptr, false), 0);
    ASSERT_EQ(others, 1);
    // Copied before the array is deleted; the tests need the loop later to weld the fill into the
    // polygon.
    m_hole = borders[0];
    delete[] borders;
    QVRTqmExtractNRingFromBorder extractor(&m_factory, m_polygon, m_hole);
    extractor.SetNRing(2);
    ASSERT_EQ(extractor.Run(), 0);
    m_band = extractor.GetPolygon();
    ASSERT_NE(m_band, nullptr);
  }
  // Sets the polygon alone, for a test that passes it to the filler as the band itself.
  void Make(const QVRTestMesh& mesh) { m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh); }
  // Runs also after a failed ASSERT, which leaves the test or helper at once, so either pointer
  // may still be null.
  void TearDown() override {
    if (m_band) m_factory.Remove(m_band);
    if (m_polygon) m_factory.Remove(m_polygon);
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "every working object is given back";
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRFyrPolygon* m_band = nullptr;
  QVRRawCollint m_hole;
};

// Checks a patch against the surface it replaces, then welds it into the polygon along the hole.
void ExpectFillFollows(QVRFyrPolygon* polygon, const QVRRawCollint& hole, QVRFyrPolygon* patch, QVRFyrPolygon* filled,
                       const Surface& s, double bound) {
  // The patch is the new piece alone, and filled is the band together with that piece.
  ASSERT_NE(patch, nullptr);
  ASSERT_NE(filled, nullptr);
  EXPECT_GT(patch->GetNbTriangles(false), 0);
  EXPECT_LE(QVRTestPolygonHoles::LargestDistance(patch, s.distance), bound);
  // A cosine above 0.5 keeps the triangle normals within 60 degrees of the surface's normal; a
  // triangle turned over would give a negative value.
  EXPECT_GT(QVRTestPolygonHoles::SmallestNormalCosine(patch, s.normal), 0.5) << "no fold, the surface's side";
  EXPECT_GT(QVRTestPolygonHoles::SmallestNormalCosine(filled, s.normal), 0.5);
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(filled), 1) << "only the band's outer border is left";
  EXPECT_TRUE(filled->IsManifold());
  QVRRawCollint newVertices, newTriangles;
  // Changes the polygon, so the measurements of the patch come first. The two lists are only
  // filled by the call, not read here.
  MergePolygonAlongBorder_(polygon, hole, patch, newVertices, newTriangles);
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(polygon), 1) << "the hole is closed in the polygon";
  EXPECT_TRUE(polygon->IsManifold());
  EXPECT_GT(QVRTestPolygonHoles::SmallestNormalCosine(polygon, s.normal), 0.5);
}

TEST_F(QVRTqmFillOneHoleTest, HolesCutOutOfSurfacesAreFilledAlongThem) {
  for (const Surface& s : Surfaces()) {
    SCOPED_TRACE(s.name);
    // Overwrites the polygon and band pointers, which is why the end of the loop body removes both
    // objects.
    MakeBand(s, 0.45);
    {
      // The inner block ends the filler's life before the band it was given is removed.
      QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
      ASSERT_EQ(filler.Run(), 0);
      // The bound is 0.05 of the hole's diameter: 2 * 0.45 = 0.9, which gives 0.045.
      ExpectFillFollows(m_polygon, m_hole, filler.GetHolePolygon(), filler.GetPolygon(), s, 0.05 * 0.9);
      EXPECT_EQ(filler.GetOffsetResult(), nullptr);
      m_factory.Remove(filler.GetHolePolygon());
      m_factory.Remove(filler.GetPolygon());
    }
    m_factory.Remove(m_band);
    m_factory.Remove(m_polygon);
    // Without this TearDown would remove the last pair a second time.
    m_band = m_polygon = nullptr;
  }
}

TEST_F(QVRTqmFillOneHoleTest, AVeryLongThinHole) {
  const Surface s = Surfaces()[3];
  // The opening is about 1.7 by 0.26 in x and y, over six times as long as it is wide, so the
  // patch is cut finer than in the other tests to have cells across the width.
  MakeBand(Without(Patch(32, s.point),
                   [](const QVRMathPoint& c) { return std::fabs(c.x()) < 0.85 && std::fabs(c.y()) < 0.13; }));
  QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
  ASSERT_EQ(filler.Run(), 0);
  ExpectFillFollows(m_polygon, m_hole, filler.GetHolePolygon(), filler.GetPolygon(), s, 0.01);
  m_factory.Remove(filler.GetHolePolygon());
  m_factory.Remove(filler.GetPolygon());
}

TEST_F(QVRTqmFillOneHoleTest, RefusedBandsGiveNoResultAndLeaveNothingBehind) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
  };
  // The filler needs an outer border and a hole. The rectangle has only the outer one and the
  // sphere has none.
  const std::vector<Case> cases = {
      {"single border", QVRTestSurfaces::Rectangle(6, 6, 1.0, 1.0)},
      {"closed surface", QVRTestSurfaces::Sphere(12, 8, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* band = QVRTestMeshes::ToPolygon(m_factory, c.mesh);
    const int triangles = band->GetNbTriangles(false);
    {
      QVRTqmFillOneHole filler(&m_factory, band, nullptr);
      EXPECT_EQ(filler.Run(), 1);
      EXPECT_EQ(filler.GetPolygon(), nullptr);
      EXPECT_EQ(filler.GetHolePolygon(), nullptr);
    }
    EXPECT_EQ(band->GetNbTriangles(false), triangles);
    // Only the band is left, although the filler was refused part of the way or at the start.
    EXPECT_EQ(m_factory.GetLiveCount(), 1);
    m_factory.Remove(band);
  }
  QVRTqmFillOneHole noBand(&m_factory, nullptr, nullptr);
  EXPECT_EQ(noBand.Run(), 1);
  QVRFyrPolygon* band = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::SquareWithHole(6, 2, 2));
  QVRTqmFillOneHole noFactory(nullptr, band, nullptr);
  EXPECT_EQ(noFactory.Run(), 1);
  m_factory.Remove(band);
}

TEST_F(QVRTqmFillOneHoleTest, ExtraHolesOfTheBandAreClosedFirst) {
  // A plate with a round hole and two small square holes of one cell: the two holes of largest
  // perimeter (the plate's border and the round hole) are kept, the small ones closed in place.
  const Surface s = Surfaces()[0];
  // Make is used instead of MakeBand, which insists on a single inner border; here there are
  // three.
  Make(Without(Patch(16, s.point), [](const QVRMathPoint& c) {
    return c.DistanceTo(QVRMathPoint(0, 0, 0)) < 0.45 || (c.x() > 0.75 && c.x() < 0.875 && c.y() > 0.75 && c.y() < 0.875) ||
           (c.x() > -0.875 && c.x() < -0.75 && c.y() > 0.75 && c.y() < 0.875);
  }));
  ASSERT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), 4);
  QVRTqmFillOneHole filler(&m_factory, m_polygon, nullptr);
  ASSERT_EQ(filler.Run(), 0);
  // The filler edits the band it is given: of the 4 borders the two small ones are closed in
  // m_polygon, leaving 2. The result then has 1, as the round hole is filled too.
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), 2) << "the band itself lost its small holes";
  ASSERT_NE(filler.GetHolePolygon(), nullptr);
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(filler.GetPolygon()), 1);
  m_factory.Remove(filler.GetHolePolygon());
  m_factory.Remove(filler.GetPolygon());
}

TEST_F(QVRTqmFillOneHoleTest, EveryWorkingObjectIsRemovedOnce) {
  MakeBand(Surfaces()[1], 0.45);
  // Created after MakeBand, so that only output from the filler and the two removals below is
  // looked at.
  QVRTestDebugCapture capture;
  {
    QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
    ASSERT_EQ(filler.Run(), 0);
    m_factory.Remove(filler.GetHolePolygon());
    m_factory.Remove(filler.GetPolygon());
  }
  EXPECT_FALSE(capture.Contains("QVRGeoFactory::Remove")) << capture.Text();
  EXPECT_EQ(m_factory.GetLiveCount(), 2) << "the polygon and the band";
  EXPECT_FALSE(m_band->IsInSession());
}

TEST_F(QVRTqmFillOneHoleTest, TwoBridgingQuadsLeaveTwoSimpleHolesThatCloseAlongTheSurface) {
  // The road taken when the contour mesher gives nothing usable.
  for (const Surface& s : {Surfaces()[0], Surfaces()[1]}) {
    SCOPED_TRACE(s.name);
    MakeBand(s, 0.45);
    {
      QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
      QVRFyrBody* body = nullptr;
      ASSERT_TRUE(QVRTqmFillOneHoleTestAccess::UpToContours(filler, body));
      ASSERT_EQ(QVRTqmFillOneHoleTestAccess::Bridge(filler, body), 0);
      EXPECT_EQ(body, nullptr);
      QVRFyrPolygon* ring = QVRTqmFillOneHoleTestAccess::Ring(filler);
      ASSERT_NE(ring, nullptr);
      // A quad is two triangles. Had the quads touched along a side, the border count below would
      // be 1 instead of 2.
      EXPECT_EQ(ring->GetNbTriangles(false), 4) << "two quads";
      EXPECT_EQ(QVRTestPolygonHoles::BorderCount(ring), 2) << "two separate quads";
      ASSERT_EQ(QVRTqmFillOneHoleTestAccess::Finish(filler), 0);
      ExpectFillFollows(m_polygon, m_hole, filler.GetHolePolygon(), filler.GetPolygon(), s, 0.05 * 0.9);
      m_factory.Remove(filler.GetHolePolygon());
      m_factory.Remove(filler.GetPolygon());
    }
    m_factory.Remove(m_band);
    m_factory.Remove(m_polygon);
    m_band = m_polygon = nullptr;
  }
}

TEST_F(QVRTqmFillOneHoleTest, BridgingRefusesAHoleTooShortForTwoQuads) {
  // A hole of 8 border vertices: half-way round there is no window for the second quad, and no
  // degenerate quad is made in its place.
  const Surface s = Surfaces()[0];
  // The radius is barely more than one cell of the patch, 0.125, so only the cells touching the
  // centre are cut out.
  MakeBand(s, 0.13);
  // A closed loop repeats its first vertex at the end, so 8 vertices make 9 entries.
  ASSERT_LT(m_hole.Size(), 10);
  QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
  QVRFyrBody* body = nullptr;
  ASSERT_TRUE(QVRTqmFillOneHoleTestAccess::UpToContours(filler, body));
  // The stage's code comes back through Bridge and no ring is made. What the earlier stages built
  // is still held by the filler, whose destructor runs before TearDown counts the live objects.
  EXPECT_EQ(QVRTqmFillOneHoleTestAccess::Bridge(filler, body), 1);
  EXPECT_EQ(QVRTqmFillOneHoleTestAccess::Ring(filler), nullptr);
}

TEST_F(QVRTqmFillOneHoleTest, TwoPieceVerticesNeverWeldOntoOneBorderVertex) {
  // A piece triangle with two corners within the resolution of the same hole-border vertex: the
  // second corner may not weld there too, which would leave a triangle with a repeated corner.
  QVRFyrPolygon* flat = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::SquareWithHole(6, 2, 2));
  QVRTqmFillOneHole filler(&m_factory, nullptr, nullptr);
  ASSERT_EQ(QVRTqmFillOneHoleTestAccess::InnerBorderOf(filler, flat), 0);
  const QVRRawCollint hole = QVRTqmFillOneHoleTestAccess::HoleBorder(filler);
  QVRMathPoint b, c;
  flat->GetVertexCoordinates(hole[1], b);
  flat->GetVertexCoordinates(hole[3], c);
  const double r = m_factory.GetResolution(0);
  QVRFyrPolygon* piece = m_factory.CreateFyrPolygon();
  const QVRMathPoint inside = (b + c) * 0.5;
  // The second corner lies about 0.36 r from the first, since the root of 0.09 + 0.04 is 0.36, so
  // both are within the resolution of hole[1].
  piece->AddTriangle(piece->AddPoint(b), piece->AddPoint(b + QVRMathVector(0.3 * r, 0.2 * r, 0.0)),
                     piece->AddPoint(inside));
  const int before = flat->GetNbTriangles(false);
  QVRTqmFillOneHoleTestAccess::Merge(filler, piece);
  // The triangle must be added, not dropped, for the check on repeated corners to mean anything.
  EXPECT_EQ(flat->GetNbTriangles(false), before + 1);
  EXPECT_EQ(QVRMeshValidity(flat).GetNbRepeatedCornerFaces(), 0);
  QVRTqmFillOneHoleTestAccess::InnerBorderOf(filler, nullptr);
  m_factory.Remove(piece);
  m_factory.Remove(flat);
}

TEST_F(QVRTqmFillOneHoleTest, StagesRefuseWhatTheyCannotRead) {
  QVRTqmFillOneHole filler(&m_factory, nullptr, nullptr);
  // One border loop only: there is no inner border to take.
  QVRFyrPolygon* plate = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::Rectangle(3, 3, 1.0, 1.0));
  EXPECT_EQ(QVRTqmFillOneHoleTestAccess::InnerBorderOf(filler, plate), 1);
  EXPECT_EQ(QVRTqmFillOneHoleTestAccess::HoleBorder(filler).Size(), 0);
  QVRFyrPolygon* band = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::SquareWithHole(6, 2, 2));
  EXPECT_EQ(QVRTqmFillOneHoleTestAccess::InnerBorderOf(filler, band), 0);
  EXPECT_EQ(QVRTqmFillOneHoleTestAccess::HoleBorder(filler).Size(), 9) << "the hole's 8 vertices, closed";
  // A domain that cannot be cut tells so.
  bool noMesh = false;
  EXPECT_TRUE(QVRTqmFillOneHoleTestAccess::DomainCut(filler, nullptr, noMesh));
  EXPECT_TRUE(noMesh);
  // Both polygons are removed here, so the filler must stop pointing to the last one first.
  QVRTqmFillOneHoleTestAccess::InnerBorderOf(filler, nullptr);
  m_factory.Remove(plate);
  m_factory.Remove(band);
}

TEST_F(QVRTqmFillOneHoleTest, NoDebugGeometryIsLeftInTheCallersFactory) {
  MakeBand(Surfaces()[2], 0.45);
  QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
  QVRFyrBody* body = nullptr;
  ASSERT_TRUE(QVRTqmFillOneHoleTestAccess::UpToContours(filler, body));
  // Counted once the contours exist, so the difference below comes from Bridge alone: three
  // objects fewer and one more, a net change of -2.
  const int live = m_factory.GetLiveCount();
  ASSERT_EQ(QVRTqmFillOneHoleTestAccess::Bridge(filler, body), 0);
  EXPECT_EQ(m_factory.GetLiveCount(), live - 3 + 1) << "the body and its two scans went, the ring came, no debug point stayed";
}

TEST_F(QVRTqmFillOneHoleTest, ToolingModeCarriesTheHullOfTheGridPieceOntoTheFill) {
  for (const Surface& s : {Surfaces()[0], Surfaces()[2]}) {
    SCOPED_TRACE(s.name);
    MakeBand(s, 0.6);
    {
      QVRTqmFillOneHole filler(&m_factory, m_band, nullptr);
      // The option is set before Run; without it GetOffsetResult is null, as the first test
      // checks.
      filler.SetOptionForTooling(0, nullptr, nullptr, 0.0, 0);
      ASSERT_EQ(filler.Run(), 0);
      QVRMathSetOfPoints* loop = filler.GetOffsetResult();
      ASSERT_NE(loop, nullptr);
      // The last point repeats the first, so 4 points are the least that enclose an area, a
      // triangle. The loop is read while the filler lives and is not removed here, unlike the two
      // polygons.
      ASSERT_GE(loop->GetNbPoints(), 4);
      EXPECT_LT(loop->GetPoint(0).DistanceTo(loop->GetPoint(loop->GetNbPoints() - 1)), 1e-9) << "closed";
      const QVRMathPoint centre = s.point(0.0, 0.0);
      for (const QVRMathPoint& p : loop->Vector()) {
        EXPECT_LT(p.DistanceTo(centre), 0.6) << "inside the hole";
        EXPECT_LT(s.distance(p), 0.05) << "on the filled surface";
      }
      ASSERT_NE(filler.GetHolePolygon(), nullptr);
      m_factory.Remove(filler.GetHolePolygon());
      m_factory.Remove(filler.GetPolygon());
    }
    m_factory.Remove(m_band);
    m_factory.Remove(m_polygon);
    m_band = m_polygon = nullptr;
  }
}

TEST_F(QVRTqmFillOneHoleTest, DestructorCountsTheLocationsEvenWithoutRun) {
  // Must exist before the filler and outlive it, as the text looked for is written by the
  // destructor at the end of the inner block.
  QVRTestDebugCapture capture;
  { QVRTqmFillOneHole filler(&m_factory, nullptr); }
  EXPECT_TRUE(capture.Contains(" Nb Projection = 0\n"));
}

}  // namespace

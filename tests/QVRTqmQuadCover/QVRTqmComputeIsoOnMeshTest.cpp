#include "QVRTqmComputeIsoOnMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRRawColl.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

/// A polygon of the factory with one value per vertex from its position.
struct Case {
  Case(const QVRTestMesh& mesh, const std::function<double(const QVRMathPoint&)>& value, double resolution = 1e-6)
      : factory(resolution), polygon(QVRTestMeshes::ToPolygon(factory, mesh)) {
    for (const QVRMathPoint& p : mesh.points) values.push_back(value(p));
  }
  ~Case() { factory.Remove(polygon); }
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon;
  std::vector<double> values;
};

QVRMathPoint At(const QVRRawColldouble& points, int index0) {
  return QVRMathPoint(points[3 * index0 + 1], points[3 * index0 + 2], points[3 * index0 + 3]);
}

double X(const QVRMathPoint& p) { return p.x(); }

/// The half ring between radii 1 and 2 over angles 0 to pi, ny rings of nx sectors.
QVRTestMesh HalfRing(int nx, int ny) {
  return QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(nx, ny, 1.0, 1.0), [](double u, double v) {
    const double r = 1.0 + v, a = QVRPI * u;
    return QVRMathPoint(r * std::cos(a), r * std::sin(a), 0.0);
  });
}

/// The tube of radius 1 and height 1 cut open along x > 0, y = 0: the seam has a vertex column on
/// each side, at the same places.
QVRTestMesh CutCylinder(int nx, int ny) {
  return QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(nx, ny, 1.0, 1.0), [](double u, double v) {
    const double a = 2.0 * QVRPI * u;
    return QVRMathPoint(std::cos(a), std::sin(a), v);
  });
}

/// Values on CutCylinder(nx, ny): the height plus `rise` times the share of the way round, so
/// that they jump by `rise` across the seam.
std::vector<double> RisingValues(int nx, int ny, double rise) {
  std::vector<double> values;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) values.push_back(static_cast<double>(j) / ny + rise * i / nx);
  return values;
}

}  // namespace

TEST(QVRTqmComputeIsoOnMeshTest, RefusesMissingInputAndRunsEmptyOnConstantField) {
  Case grid(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0), X);
  Case flat(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0), [](const QVRMathPoint&) { return 0.5; });
  struct Row {
    const char* name;
    QVRFyrPolygon* polygon;
    double* values;
    double step;
    int code;
    int nbIso;
  } rows[] = {
      {"no polygon", nullptr, grid.values.data(), 0.1, 1, 0},
      {"no values", grid.polygon, nullptr, 0.1, 1, 0},
      {"zero step", grid.polygon, grid.values.data(), 0.0, 1, 0},
      {"negative step", grid.polygon, grid.values.data(), -0.1, 0, 0},
      {"constant field", flat.polygon, flat.values.data(), 0.1, 0, 0},
      {"quarter step", grid.polygon, grid.values.data(), 0.25, 0, 4},
      {"step rounded up", grid.polygon, grid.values.data(), 0.3, 0, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QVRTqmComputeIsoOnMesh iso(&grid.factory, row.polygon, row.values, row.step);
    EXPECT_EQ(iso.Run(), row.code);
    EXPECT_EQ(iso.GetNbIso(), row.nbIso);
    if (row.nbIso == 0) {
      EXPECT_EQ(iso.GetInternalNbEdges(), 0);
    }
  }
  // Readers outside their range leave their outputs as they were.
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.25);
  ASSERT_EQ(iso.Run(), 0);
  QVRRawCollint triangles, ranges;
  QVRRawColldouble points;
  triangles.Append(-7);
  int count = -7;
  for (int bad : {0, iso.GetNbIso() + 1}) {
    iso.GetIso(bad, triangles, points, ranges);
    iso.GetIso(bad, count);
    iso.GetInternalEdge(bad == 0 ? 0 : iso.GetInternalNbEdges() + 1, triangles, points);
  }
  EXPECT_EQ(triangles.Size(), 1);
  EXPECT_EQ(points.Size(), 0);
  EXPECT_EQ(count, -7);
}

// A linear parameter on a square: straight lines x = value, evenly spaced and centred in the
// range, from the border y = 0 to the border y = 1, one internal edge each.
TEST(QVRTqmComputeIsoOnMeshTest, LinearParameterGivesStraightEvenLinesBorderToBorder) {
  Case grid(QVRTestSurfaces::Rectangle(10, 7, 1.0, 1.0), X);
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.3);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.GetNbIso(), 4);
  ASSERT_EQ(iso.GetInternalNbEdges(), 4);
  const double expected[4] = {0.05, 0.35, 0.65, 0.95};
  for (int e = 1; e <= 4; ++e) {
    SCOPED_TRACE(e);
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const int n = points.Size() / 3;
    ASSERT_GE(n, 2);
    EXPECT_EQ(triangles.Size(), n / 2);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(At(points, i).x(), expected[e - 1], 1e-12);
    const double y0 = At(points, 0).y(), y1 = At(points, n - 1).y();
    EXPECT_NEAR(std::min(y0, y1), 0.0, 1e-12);
    EXPECT_NEAR(std::max(y0, y1), 1.0, 1e-12);
    int pieces = 0;
    iso.GetIso(e, pieces);
    EXPECT_EQ(pieces, 1);
  }
  // Every segment is filed under its triangle, numbered by its internal edge.
  std::vector<QVRRawColldouble> segments(grid.polygon->GetNbTriangles(true));
  std::vector<QVRRawCollint> numbers(segments.size());
  iso.GetResults(segments.data(), numbers.data());
  int filed = 0;
  for (size_t t = 0; t < segments.size(); ++t) {
    ASSERT_EQ(segments[t].Size(), 6 * numbers[t].Size());
    filed += numbers[t].Size();
  }
  int total = 0;
  for (int e = 1; e <= 4; ++e) {
    QVRRawCollint triangles;
    iso.GetInternalEdge(e, triangles);
    total += triangles.Size();
  }
  EXPECT_EQ(filed, total);
}

// The value 0.0 is never traced: its iso number, the last, stays empty.
TEST(QVRTqmComputeIsoOnMeshTest, ZeroValueIsCountedButNotTraced) {
  Case grid(QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(7, 3, 1.0, 1.0),
                                    [](double u, double v) { return QVRMathPoint(2.0 * u - 1.0, v, 0.0); }),
            X);
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.4);
  ASSERT_EQ(iso.Run(), 0);
  EXPECT_EQ(iso.GetNbIso(), 5);
  EXPECT_EQ(iso.GetInternalNbEdges(), 4);
  const double expected[4] = {-0.8, -0.4, 0.4, 0.8};
  for (int k = 1; k <= 5; ++k) {
    QVRRawCollint triangles, ranges;
    QVRRawColldouble points;
    iso.GetIso(k, triangles, points, ranges);
    if (k == 5) {
      EXPECT_EQ(points.Size(), 0);
      continue;
    }
    ASSERT_GT(points.Size(), 0) << k;
    EXPECT_NEAR(At(points, 0).x(), expected[k - 1], 1e-12) << k;
  }
}

// The angle on a half ring: radial lines from the inner to the outer circle.
TEST(QVRTqmComputeIsoOnMeshTest, AngleParameterOnRingGivesRadialLines) {
  Case ring(HalfRing(38, 5), [](const QVRMathPoint& p) { return std::atan2(p.y(), p.x()); });
  const double step = QVRPI / 6.0;
  QVRTqmComputeIsoOnMesh iso(&ring.factory, ring.polygon, ring.values.data(), step);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.GetNbIso(), 6);
  ASSERT_EQ(iso.GetInternalNbEdges(), 6);
  for (int e = 1; e <= 6; ++e) {
    SCOPED_TRACE(e);
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const int n = points.Size() / 3;
    ASSERT_GE(n, 2);
    const double angle = step / 2 + (e - 1) * step;
    // Linear interpolation along the cells' sides: radial within a tenth of a sector.
    for (int i = 0; i < n; ++i) {
      const QVRMathPoint p = At(points, i);
      EXPECT_NEAR(std::atan2(p.y(), p.x()), angle, 0.1 * QVRPI / 38);
    }
    const double r0 = std::hypot(At(points, 0).x(), At(points, 0).y());
    const double r1 = std::hypot(At(points, n - 1).x(), At(points, n - 1).y());
    // The ends lie on the border chords: within their sag of the circles.
    const double sag = 1.0 - std::cos(QVRPI / 76);
    EXPECT_NEAR(std::min(r0, r1), 1.0, sag + 1e-12);
    EXPECT_NEAR(std::max(r0, r1), 2.0, 2.0 * sag + 1e-12);
  }
}

// A disabled triangle cuts the line that crosses it in two.
TEST(QVRTqmComputeIsoOnMeshTest, DisabledTrianglesSplitTheirLines) {
  Case grid(QVRTestSurfaces::Rectangle(10, 7, 1.0, 1.0), X);
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.3);
  // Cell (0, 3) holds triangles 2 * (3 * 10) + 1 and + 2; x = 0.05 crosses both.
  QVRRawCollint first, second;
  first.Append(61);
  second.Append(62);
  iso.SetDisabledTriangles(first);
  iso.SetDisabledTriangles(second);
  ASSERT_EQ(iso.Run(), 0);
  EXPECT_EQ(iso.GetInternalNbEdges(), 5);
  int pieces = 0;
  iso.GetIso(1, pieces);
  EXPECT_EQ(pieces, 2);
}

// Cut open along a seam, a tube with a value rising by one step once round (height plus a share
// of the angle, so that it jumps by the step across the seam): each line that reaches the seam
// goes on across it as the line of the next value. The seam edges have twins at the same places;
// the real borders have none.
TEST(QVRTqmComputeIsoOnMeshTest, CutCylinderLinesAndBorderEdgesCrossTheSeam) {
  const int nx = 25, ny = 6;
  const double step = 0.3;
  Case tube(CutCylinder(nx, ny), [](const QVRMathPoint&) { return 0.0; });
  tube.values = RisingValues(nx, ny, step);
  QVRTqmComputeIsoOnMesh iso(&tube.factory, tube.polygon, tube.values.data(), step);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.GetNbIso(), 5);
  ASSERT_EQ(iso.GetInternalNbEdges(), 5);
  // Ends on the seam (y = 0, x = 1) strictly between the two real borders.
  std::vector<std::pair<int, QVRMathPoint>> seamEnds;
  for (int e = 1; e <= iso.GetInternalNbEdges(); ++e) {
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const int n = points.Size() / 3;
    ASSERT_GE(n, 2);
    for (const QVRMathPoint& p : {At(points, 0), At(points, n - 1)})
      if (std::fabs(p.y()) < 1e-9 && p.x() > 0.0 && p.z() > 1e-9 && p.z() < 1.0 - 1e-9) seamEnds.push_back({e, p});
  }
  ASSERT_FALSE(seamEnds.empty());
  for (const auto& [edge, p] : seamEnds) {
    bool continued = false;
    for (const auto& [other, q] : seamEnds) continued = continued || (std::abs(other - edge) == 1 && p.DistanceTo(q) < 1e-9);
    EXPECT_TRUE(continued) << edge << " at z = " << p.z();
  }

  // Point (i, j) of the rectangle is number j (nx + 1) + i + 1: column 0 and column nx are the
  // two sides of the seam.
  const auto number = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
  int w = -1, x = -1;
  iso.GetMappingEdgesOnCutGrah(number(0, 2), number(0, 3), w, x);
  EXPECT_EQ(w, 0);  // before RunBorderSegments
  ASSERT_EQ(iso.RunBorderSegments(), 0);
  EXPECT_EQ(iso.GetBorderNbEdges(), 0);  // no branch point: no singular vertex
  iso.GetMappingEdgesOnCutGrah(number(0, 2), number(0, 3), w, x);
  EXPECT_EQ(w, number(nx, 2));
  EXPECT_EQ(x, number(nx, 3));
  iso.GetMappingEdgesOnCutGrah(number(3, 0), number(4, 0), w, x);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(x, 0);

  // Branch points at both ends of the seam split the loop into four segments.
  QVRMathPoint branches[2] = {QVRMathPoint(1.0, 0.0, 0.0), QVRMathPoint(1.0, 0.0, 1.0)};
  iso.SetBranchPoints(2, branches);
  ASSERT_EQ(iso.RunBorderSegments(), 0);
  ASSERT_EQ(iso.GetBorderNbEdges() % 2, 0);
  ASSERT_GT(iso.GetBorderNbEdges(), 0);
  bool seamPaired = false;
  for (int b = 1; b < iso.GetBorderNbEdges(); b += 2) {
    QVRRawCollint own, twin;
    double ownLength = 0.0, twinLength = -1.0;
    iso.GetBorderEdges(b, own, ownLength);
    iso.GetBorderEdges(b + 1, twin, twinLength);
    EXPECT_EQ(ownLength, twinLength);
    ASSERT_EQ(own.Size(), twin.Size());
    seamPaired = seamPaired || own != twin;
  }
  EXPECT_TRUE(seamPaired);
}

// The height on a cut-open tube: each circle is one internal edge that goes once round, from one
// side of the seam to the other, its two ends at the same place.
TEST(QVRTqmComputeIsoOnMeshTest, CirclesAcrossTheSeamAreOpenLines) {
  const int nx = 25, ny = 6;
  Case tube(CutCylinder(nx, ny), [](const QVRMathPoint& p) { return p.z(); });
  QVRTqmComputeIsoOnMesh iso(&tube.factory, tube.polygon, tube.values.data(), 0.3);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.GetNbIso(), 4);
  ASSERT_EQ(iso.GetInternalNbEdges(), 4);
  for (int e = 1; e <= 4; ++e) {
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const int n = points.Size() / 3;
    EXPECT_EQ(triangles.Size(), 2 * nx) << e;  // two triangles of each cell of the ring
    ASSERT_GE(n, 2);
    EXPECT_LT(At(points, 0).DistanceTo(At(points, n - 1)), 1e-9) << e;
    EXPECT_LT(std::fabs(At(points, 0).y()), 1e-9) << e;
  }
}

// Laying a polyline on the mesh: its points land on mesh edges, each segment in one triangle.
TEST(QVRTqmComputeIsoOnMeshTest, ProjectFlowLaysPolylinesOnMeshEdges) {
  Case grid(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0), X);
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.3);
  const auto flow = [](std::initializer_list<double> xyz) {
    QVRRawColldouble list;
    for (double c : xyz) list.Append(c);
    return list;
  };
  QVRRawCollint triangles;
  QVRRawColldouble points;
  QVRRawColldouble one = flow({0.1, 0.1, 0.0});
  iso.ProjectFlow(one, triangles, points);
  EXPECT_EQ(points.Size(), 0);
  QVRRawColldouble sameTriangle = flow({0.2, 0.05, 0.0, 0.22, 0.06, 0.0});
  iso.ProjectFlow(sameTriangle, triangles, points);
  EXPECT_EQ(points.Size(), 0);

  // Across the square at mid-height of a cell row: crossings of the vertical and diagonal edges.
  QVRRawColldouble across = flow({0.1, 0.375, 0.0, 0.9, 0.375, 0.0});
  iso.ProjectFlow(across, triangles, points);
  const int n = points.Size() / 3;
  ASSERT_GE(n, 8);
  EXPECT_EQ(triangles.Size(), n / 2);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(At(points, i).y(), 0.375, 1e-9);
  for (int s = 0; s + 1 < n; s += 2) EXPECT_LT(At(points, s).x(), At(points, s + 1).x());
}

TEST(QVRTqmComputeIsoOnMeshTest, UpdateResultAloneRebuildsTheResults) {
  Case grid(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0), X);
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.3);
  ASSERT_EQ(iso.Run(), 0);
  std::vector<QVRRawColldouble> before(grid.polygon->GetNbTriangles(true)), after(before.size());
  std::vector<QVRRawCollint> beforeNumbers(before.size()), afterNumbers(before.size());
  iso.GetResults(before.data(), beforeNumbers.data());
  QVRRawCollint none;
  iso.UpdateResult(none);
  iso.GetResults(after.data(), afterNumbers.data());
  for (size_t t = 0; t < before.size(); ++t) {
    EXPECT_EQ(before[t], after[t]);
    EXPECT_EQ(beforeNumbers[t], afterNumbers[t]);
  }

  // Without the walk, each projected point is kept (inner ones twice), one triangle each.
  QVRRawColldouble zigzag;
  for (double c : {0.05, 0.5, 0.0, 0.25, 0.0, 0.0, 0.5, 0.5, 0.0, 0.75, 0.0, 0.0, 0.95, 0.5, 0.0}) zigzag.Append(c);
  iso.UpdateInternalEdge(1, zigzag, 0);
  QVRRawCollint triangles;
  QVRRawColldouble points;
  iso.GetInternalEdge(1, triangles, points);
  EXPECT_EQ(points.Size() / 3, 8);
  EXPECT_EQ(triangles.Size(), 5);

}

// On a cut-open tube with branch points at the seam's ends every loop vertex is on a border edge;
// a zigzag through two bottom vertices at inner points is cut into three edges.
TEST(QVRTqmComputeIsoOnMeshTest, UpdateResultCutsAtInnerBorderTouches) {
  Case tube(CutCylinder(25, 6), [](const QVRMathPoint&) { return 0.0; });
  tube.values = RisingValues(25, 6, 0.3);
  QVRTqmComputeIsoOnMesh iso(&tube.factory, tube.polygon, tube.values.data(), 0.3);
  ASSERT_EQ(iso.Run(), 0);
  const int edges = iso.GetInternalNbEdges();
  QVRMathPoint branches[2] = {QVRMathPoint(1.0, 0.0, 0.0), QVRMathPoint(1.0, 0.0, 1.0)};
  iso.SetBranchPoints(2, branches);
  ASSERT_EQ(iso.RunBorderSegments(), 0);
  ASSERT_GT(iso.GetBorderNbEdges(), 0);
  QVRRawColldouble zigzag;
  const auto add = [&](double angle, double z) {
    zigzag.Append(std::cos(angle));
    zigzag.Append(std::sin(angle));
    zigzag.Append(z);
  };
  const double sector = 2.0 * QVRPI / 25;
  add(1.5 * sector, 0.5);
  add(2.0 * sector, 0.0);
  add(3.0 * sector, 0.5);
  add(4.0 * sector, 0.0);
  add(4.5 * sector, 0.5);
  iso.UpdateInternalEdge(1, zigzag, 0);
  QVRRawCollint listed;
  listed.Append(1);
  iso.UpdateResult(listed);
  EXPECT_EQ(iso.GetInternalNbEdges(), edges + 2);
}

TEST(QVRTqmComputeIsoOnMeshTest, GeometricServices) {
  Case grid(QVRTestSurfaces::Rectangle(2, 2, 1.0, 1.0), X);
  QVRTqmComputeIsoOnMesh iso(&grid.factory, grid.polygon, grid.values.data(), 0.3);
  QVRRawColldouble segment;
  for (double c : {0.0, 0.0, 0.0, 2.0, 4.0, 6.0}) segment.Append(c);
  QVRMathPoint mean;
  iso.GetMeanPoints(segment, mean);
  EXPECT_EQ(mean.DistanceTo(QVRMathPoint(1.0, 2.0, 3.0)), 0.0);

  QVRMathPoint a[2] = {QVRMathPoint(0, 0, 0), QVRMathPoint(2, 0, 0)};
  QVRMathPoint b[2] = {QVRMathPoint(1, -1, 0), QVRMathPoint(1, 1, 0)};
  QVRMathPoint c[2] = {QVRMathPoint(0, 1, 0), QVRMathPoint(2, 1, 0)};
  QVRMathPoint crossing;
  EXPECT_EQ(iso.Intersect_Segments(1.0, a, b, 1e-6, crossing), 1);
  EXPECT_LT(crossing.DistanceTo(QVRMathPoint(1, 0, 0)), 1e-12);
  EXPECT_EQ(iso.Intersect_Segments(1.0, a, c, 1e-6, crossing), 0);
  EXPECT_EQ(iso.Intersect_Segments(3.0, a, b, 1e-6, crossing), 1);
  EXPECT_LT(crossing.DistanceTo(QVRMathPoint(1, 0, 0)), 1e-12);
}

// At the factory's own resolution every traced segment lies on exactly one internal edge, and the
// segments of an edge follow one another, also where they are shorter than the resolution (lines
// passing next to vertices, or a mesh finer than the resolution).
TEST(QVRTqmComputeIsoOnMeshTest, EverySegmentIsChainedAtTheDefaultResolution) {
  struct Sample {
    const char* name;
    QVRTestMesh mesh;
    double step;
  };
  const Sample samples[] = {
      {"mesh finer than the resolution", QVRTestSurfaces::Rectangle(50, 50, 0.04, 0.04), 0.004},
      {"lines next to vertices", QVRTestSurfaces::Rectangle(40, 40, 1.0, 1.0), 0.05},
      {"waved sheet", QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(48, 32, 1.5, 1.0), [](double x, double y) {
         return QVRMathPoint(x, y, 0.3 * std::sin(3.0 * x) * std::cos(2.0 * y));
       }), 0.07},
  };
  for (const Sample& c : samples) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    std::vector<double> values;
    for (const QVRMathPoint& p : c.mesh.points) values.push_back(p.x() + 0.37 * p.y() + 0.11 * p.z());
    {
      QVRTqmComputeIsoOnMesh iso(&factory, polygon, values.data(), c.step);
      ASSERT_EQ(iso.Run(), 0);
      // The values traced: evenly spaced by the step and centred in the range.
      const double low = *std::min_element(values.begin(), values.end());
      const double high = *std::max_element(values.begin(), values.end());
      const int n = iso.GetNbIso();
      ASSERT_GT(n, 3);
      int crossings = 0;
      for (int k = 0; k < n; ++k) {
        const double value = low + ((high - low) - (n - 1) * c.step) / 2.0 + k * c.step;
        if (value == 0.0) continue;
        for (const auto& t : c.mesh.triangles) {
          const double d[3] = {values[t[0] - 1] - value, values[t[1] - 1] - value, values[t[2] - 1] - value};
          if (d[0] == 0.0 || d[1] == 0.0 || d[2] == 0.0) continue;
          const int above = (d[0] > 0.0) + (d[1] > 0.0) + (d[2] > 0.0);
          crossings += above == 1 || above == 2;
        }
      }
      int chained = 0;
      for (int e = 1; e <= iso.GetInternalNbEdges(); ++e) {
        QVRRawCollint triangles;
        QVRRawColldouble points;
        iso.GetInternalEdge(e, triangles, points);
        const int segments = points.Size() / 6;
        ASSERT_EQ(triangles.Size(), segments);
        chained += segments;
        for (int s = 0; s + 1 < segments; ++s)
          ASSERT_LT(At(points, 2 * s + 1).DistanceTo(At(points, 2 * s + 2)), 1e-12) << "edge " << e;
      }
      EXPECT_EQ(chained, crossings);
    }
    factory.Remove(polygon);
  }
}

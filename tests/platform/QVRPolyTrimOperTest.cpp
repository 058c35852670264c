/*
 * Checks cutting a mesh into domains along curves, running the same cases two ways. The trim
 * operator cuts the given mesh in place; the network operator leaves it alone, and a merge
 * operator hands out the cut copy. In both, options and curves are set before Run, and domains and
 * intersection points are read after it. ExpectCut judges both results by the areas of the domains
 * and the places where curves meet, and the tests release the domains and meshes they receive.
 */
#include "QVRPolyTrimOper.h"

#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMCurveNetworkOperator.h"
#include "QVRPolyMergeNetworkMeshesOperator.h"
#include "QVRTestFlowField.h"
#include "QVRTolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Polyline = std::vector<QVRMathPoint>;

// A straight polyline from a to b through `count` points (both ends included).
Polyline Line(const QVRMathPoint& a, const QVRMathPoint& b, int count = 2) {
  Polyline line;
  // count must be at least 2, since the step divides by count - 1. With 3 points the factors are
  // 0, 0.5 and 1.
  for (int k = 0; k < count; ++k) line.push_back(a + (b - a) * (k / static_cast<double>(count - 1)));
  return line;
}

// The returned vector owns the points. Callers keep it in a local variable, because the operators
// are handed a plain pointer and a count.
std::vector<QVRMathSetOfPoints> Sets(const std::vector<Polyline>& curves) {
  std::vector<QVRMathSetOfPoints> sets;
  for (const Polyline& c : curves) {
    sets.emplace_back();
    sets.back().Vector() = c;
  }
  return sets;
}

// Half the length of the cross product has no sign, so these areas say nothing about a triangle's
// orientation.
double Area(QVRIPolyMesh& mesh, int t) {
  QVRMathPoint a, b, c;
  mesh.GetTrianglePositions(t, a, b, c);
  return 0.5 * (b - a).Cross(c - a).Norm();
}

struct CutCase {
  const char* name;
  std::vector<Polyline> curves;
  std::vector<double> domainAreas;  // sorted
  std::vector<QVRMathPoint> intersections;
};

// The rectangle [0, 4] x [0, 3] of 8 x 6 cells of 0.5.
QVRIPolyMesh* NewRectangle() { return QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(8, 6, 0.5, 0.5)); }

std::vector<CutCase> Cases() {
  // (1.7, 1.3) is no multiple of the cell size 0.5, so these curves run through the inside of
  // cells, while those at 1.5 and 2 follow mesh edges. The 37 and 23 samples both miss the
  // crossing, which therefore has to be found between points. In the T junction the second curve
  // stops at the first, so the upper part stays whole, 4 * 1.7 = 6.8. The loop repeats its first
  // point to close and splits 12 into 2.52 and 9.48.
  const QVRMathPoint c(1.7, 1.3, 0);
  return {
      {"crossing", {Line({0, 1.3, 0}, {4, 1.3, 0}), Line({1.7, 0, 0}, {1.7, 3, 0})},
       {1.7 * 1.3, 2.3 * 1.3, 1.7 * 1.7, 2.3 * 1.7}, {c}},
      {"densely sampled crossing", {Line({0, 1.3, 0}, {4, 1.3, 0}, 37), Line({1.7, 0, 0}, {1.7, 3, 0}, 23)},
       {1.7 * 1.3, 2.3 * 1.3, 1.7 * 1.7, 2.3 * 1.7}, {c}},
      {"along mesh edges", {Line({0, 1.5, 0}, {4, 1.5, 0}), Line({2, 0, 0}, {2, 3, 0})}, {3, 3, 3, 3}, {{2, 1.5, 0}}},
      {"T junction", {Line({0, 1.3, 0}, {4, 1.3, 0}), Line({1.7, 0, 0}, {1.7, 1.3, 0})},
       {1.7 * 1.3, 2.3 * 1.3, 4 * 1.7}, {c}},
      {"closed loop",
       {{{1, 1, 0}, {3.1, 1, 0}, {3.1, 2.2, 0}, {1, 2.2, 0}, {1, 1, 0}}},
       {2.1 * 1.2, 12 - 2.1 * 1.2}, {}},
  };
}

void ExpectCut(const CutCase& c, QVRIPolyMesh& mesh, QVRPolyAttributeDomains& domains, const QVRRawCollint* points) {
  // Every triangle is in exactly one domain, and the domains cover the rectangle.
  std::vector<int> seen(mesh.GetMaxTriangleNumber() + 1, 0);
  std::vector<double> areas;
  for (int d = 1; d <= domains.GetNbDomains(); ++d) {
    double area = 0.0;
    const QVRRawCollint& triangles = domains.GetTrianglesFromDomain(d);
    for (int k = 1; k <= triangles.Size(); ++k) {
      ++seen[triangles[k]];
      area += Area(mesh, triangles[k]);
    }
    areas.push_back(area);
  }
  // A live triangle must be counted exactly once, and a number without a live triangle must not
  // turn up in a domain.
  for (int t = 1; t <= mesh.GetMaxTriangleNumber(); ++t) EXPECT_EQ(seen[t], mesh.IsATriangle(t) ? 1 : 0) << t;
  std::sort(areas.begin(), areas.end());
  // Cases list their areas in any convenient order, such as 2.21, 2.99, 2.89, 3.91, and the
  // numbering of domains is left open, so both lists are sorted before they are paired.
  std::vector<double> expected = c.domainAreas;
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(areas.size(), expected.size());
  for (std::size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], expected[k], 1e-9);
  // The list has to exist even when no curves meet: the closed loop expects size 0, not null.
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->Size(), static_cast<int>(c.intersections.size()));
  for (int k = 1; k <= points->Size(); ++k) {
    QVRMathPoint p;
    mesh.GetVertexPosition((*points)[k], p);
    EXPECT_NEAR(p.DistanceTo(c.intersections[k - 1]), 0.0, 1e-12);
  }
}

TEST(QVRPolyTrimOperTest, CutsIntoDomainsAlongTheCurves) {
  for (const CutCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new rectangle for each case, because the trim changes the mesh it is given.
    QVRIPolyMesh* mesh = NewRectangle();
    QVRTolerance tolerance;
    QVRPolyTrimOper trim(mesh, &tolerance);
    trim.SetExtractCurvesIntersections();
    std::vector<QVRMathSetOfPoints> sets = Sets(c.curves);
    ASSERT_EQ(trim.AddTrimPoints(sets.data(), static_cast<int>(sets.size())), 0);
    ASSERT_EQ(trim.Run(), 0);
    QVRPolyAttributeDomains* domains = trim.GetAllDomains();
    ASSERT_NE(domains, nullptr);
    ExpectCut(c, *mesh, *domains, trim.GetCurvesIntersections());
    domains->Release();
    mesh->Release();
  }
}

TEST(QVRPolyTrimOperTest, NetworkCutsACopyAndMergesIt) {
  for (const CutCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = NewRectangle();
    const int triangles = mesh->GetNbTriangles();
    QVRPolyMCurveNetworkOperator* network = QVRPolyCreateMCurveNetworkOperator(mesh);
    // The expected points are only those where the case's own curves meet, none on the rim of the
    // rectangle, so no border curve may join the network.
    network->SetDisableAutoInsertBorderCurve();
    network->SetExtractCurvesIntersections();
    std::vector<QVRMathSetOfPoints> sets = Sets(c.curves);
    ASSERT_EQ(network->AddPolyCurves(sets.data(), static_cast<int>(sets.size())), 0);
    ASSERT_EQ(network->Run(), 0);
    QVRPolyMergeNetworkMeshesOperator merge(network);
    // The test gives up its reference before merge.Run, so the merge has to hold the network by
    // itself.
    network->Release();
    ASSERT_EQ(merge.Run(), 0);
    QVRIPolyMesh* result = merge.GetResultMesh();
    QVRPolyAttributeDomains* domains = merge.GetAllDomains();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(domains, nullptr);
    ExpectCut(c, *result, *domains, merge.GetIntersectionPoints());
    EXPECT_EQ(mesh->GetNbTriangles(), triangles);  // the input is not cut
    domains->Release();
    result->Release();
    mesh->Release();
  }
}

TEST(QVRPolyTrimOperTest, RefusesWhatItCannotCut) {
  QVRIPolyMesh* mesh = NewRectangle();
  QVRPolyTrimOper trim(mesh, nullptr);
  // A null array with a count above zero and a negative count are both turned down with 1, at the
  // time of adding.
  EXPECT_EQ(trim.AddTrimPoints(nullptr, 1), 1);
  EXPECT_EQ(trim.AddTrimPoints(nullptr, -1), 1);
  std::vector<QVRMathSetOfPoints> sets = Sets({{{0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1, 0}}});
  // A NaN coordinate is not looked for while adding; Run finds it, returns 2 and leaves no domains
  // or intersections to read.
  ASSERT_EQ(trim.AddTrimPoints(sets.data(), 1), 0);
  EXPECT_EQ(trim.Run(), 2);
  EXPECT_EQ(trim.GetAllDomains(), nullptr);
  EXPECT_EQ(trim.GetCurvesIntersections(), nullptr);
  mesh->Release();

  QVRIPolyMesh* empty = QVRTestMeshes::ToPolyMesh(QVRTestMesh{"empty", {}, {}});
  QVRPolyTrimOper nothing(empty, nullptr);
  // A mesh without triangles leaves nothing to cut, which Run reports as 1.
  EXPECT_EQ(nothing.Run(), 1);
  empty->Release();
  EXPECT_EQ(QVRPolyCreateMCurveNetworkOperator(nullptr), nullptr);
  // A merge can be built on a null network; the failure shows in Run, and the result mesh stays
  // null.
  QVRPolyMergeNetworkMeshesOperator orphan(nullptr);
  EXPECT_EQ(orphan.Run(), 1);
  EXPECT_EQ(orphan.GetResultMesh(), nullptr);
}

}  // namespace

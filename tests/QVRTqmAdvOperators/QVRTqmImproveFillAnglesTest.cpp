#include "../../QVRTqmAdvOperators/QVRTqmFairFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTestPolygonHoles.h"
#include "QVRTqmFilledHoleFailure.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"

namespace {

QVRMathPoint PositionOf(const QVRFyrPolygon* polygon, int v) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(v, p);
  return p;
}

double LargestCornerCosine(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  const QVRMathPoint p[3] = {a, b, c};
  double largest = -1.0;
  for (int k = 0; k < 3; ++k) {
    const QVRMathVector u = p[(k + 1) % 3] - p[k], v = p[(k + 2) % 3] - p[k];
    const double nu = u.Norm(), nv = v.Norm();
    if (nu == 0.0 || nv == 0.0) return 1.0;
    largest = std::max(largest, std::clamp(u.Dot(v) / (nu * nv), -1.0, 1.0));
  }
  return largest;
}

QVRMathVector Normal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) { return (b - a).Cross(c - a); }

// The flip rule measured afresh at every side of every pass, with what it saw: the passes that
// flipped, and whether a side refused for its shape was flipped in a later pass.
struct PlainFlips {
  int flippingPasses = 0;
  bool refusedThenFlipped = false;

  void Run(QVRFyrPolygon* polygon, int bound) {
    std::vector<std::array<int, 3>> refused(3 * (polygon->GetNbTriangles(true) - bound) + 3, {0, 0, 0});
    for (int pass = 0; pass < 5; ++pass) {
      bool flipped = false;
      for (int t = bound + 1; t <= polygon->GetNbTriangles(true); ++t) {
        int c[3];
        if (!polygon->GetTriangle(t, c)) continue;
        for (int s = 0; s < 3; ++s) {
          const int a = c[s], b = c[(s + 1) % 3];
          int t1 = 0, t2 = 0;
          if (polygon->GetTrianglesAroundEdge(a, b, t1, t2) != 2) continue;
          const int u = t1 == t ? t2 : t1;
          if (u <= bound) continue;
          const int verdict = Flip(polygon, t, u, a, b, c[(s + 2) % 3]);
          std::array<int, 3>& seen = refused[3 * (t - bound - 1) + s];
          if (verdict == 2) seen = {a, b, u};
          if (verdict == 1) {
            refusedThenFlipped = refusedThenFlipped || seen[2] != 0;
            flipped = true;
            break;
          }
        }
      }
      if (!flipped) break;
      ++flippingPasses;
    }
  }

  // 1 flipped, 2 refused for the shape of the pair, 0 refused otherwise.
  static int Flip(QVRFyrPolygon* polygon, int t, int u, int a, int b, int c) {
    int e[3];
    polygon->GetTriangle(u, e);
    int d = 0;
    for (int w : e)
      if (w != a && w != b) d = w;
    if (d == 0 || d == c) return 0;
    int t1 = 0, t2 = 0;
    if (polygon->GetTrianglesAroundEdge(c, d, t1, t2) > 0) return 0;
    const QVRMathPoint pa = PositionOf(polygon, a), pb = PositionOf(polygon, b), pc = PositionOf(polygon, c),
                       pd = PositionOf(polygon, d);
    const double before = std::max(LargestCornerCosine(pa, pb, pc), LargestCornerCosine(pb, pa, pd));
    const double after = std::max(LargestCornerCosine(pc, pa, pd), LargestCornerCosine(pc, pd, pb));
    if (!(after < before) || !(std::acos(after) > std::acos(before) + 1e-9)) return 2;
    const QVRMathVector pair = Normal(pa, pb, pc) + Normal(pb, pa, pd);
    if (Normal(pc, pa, pd).Dot(pair) <= 0.0 || Normal(pc, pd, pb).Dot(pair) <= 0.0) return 2;
    const int first[3] = {c, a, d}, second[3] = {c, d, b};
    polygon->SetTriangle(t, first);
    polygon->SetTriangle(u, second);
    return 1;
  }
};

// A grid of a surface without its middle, the hole closed by a fan of long thin triangles round
// one new vertex: the flips have whole passes of work to do.
struct FannedHole {
  QVRFyrPolygon* polygon = nullptr;
  int bound = 0;

  FannedHole(QVRGeoFactory& factory, int n, double radius, const std::function<QVRMathPoint(double, double)>& point) {
    const QVRMathPoint middle = point(0.0, 0.0);
    polygon = QVRTestMeshes::ToPolygon(
        factory, QVRTestPolygonHoles::Without(QVRTestPolygonHoles::Patch(n, point),
                                              [&](const QVRMathPoint& c) { return c.DistanceTo(middle) < radius; }));
    const QVRRawCollint hole = QVRTestPolygonHoles::ShortestBorderLoop(polygon);
    bound = polygon->GetNbTriangles(true);
    QVRMathPoint mean(0.0, 0.0, 0.0);
    for (int k = 1; k < hole.Size(); ++k) mean += PositionOf(polygon, hole[k]);
    const int centre = polygon->AddPoint(mean / (hole.Size() - 1));
    for (int k = 1; k < hole.Size(); ++k) polygon->AddTriangle(hole[k], hole[k + 1], centre);
    QVRTqmOrientAlongHole(polygon, hole, bound);
  }
};

std::vector<std::array<int, 3>> Triangles(const QVRFyrPolygon* polygon) {
  std::vector<std::array<int, 3>> all;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3] = {0, 0, 0};
    polygon->GetTriangle(t, c);
    all.push_back({c[0], c[1], c[2]});
  }
  return all;
}

// The flips skip the sides whose pair was refused already and has not changed since: they end
// with the triangles the rule measured afresh at every side gives, also where a flip nearby made
// a refused side worth flipping in a later pass.
TEST(QVRTqmImproveFillAnglesTest, SkippingRefusedSidesFlipsAsMeasuringEverySide) {
  struct Case {
    std::string name;
    int n;
    double radius;
    std::function<QVRMathPoint(double, double)> point;
  };
  const std::vector<Case> cases = {
      {"sphere",
       40, 0.45,
       [](double u, double v) {
         QVRMathVector d(u, v, 1.5);
         d.Normalize();
         return QVRMathPoint(0, 0, 0) + d * 2.0;
       }},
      {"cylinder", 40, 0.45,
       [](double u, double v) { return QVRMathPoint(2.0 * std::sin(0.6 * u), v, 2.0 * std::cos(0.6 * u)); }},
      {"plane, wide hole", 30, 0.7, [](double u, double v) { return QVRMathPoint(u, v, 0.0); }},
  };
  bool refusedThenFlipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    FannedHole measured(factory, c.n, c.radius, c.point), skipping(factory, c.n, c.radius, c.point);
    PlainFlips plain;
    plain.Run(measured.polygon, measured.bound);
    QVRTqmImproveFillAngles(skipping.polygon, skipping.bound);
    EXPECT_GE(plain.flippingPasses, 2);
    EXPECT_EQ(Triangles(skipping.polygon), Triangles(measured.polygon));
    refusedThenFlipped = refusedThenFlipped || plain.refusedThenFlipped;
    factory.Remove(measured.polygon);
    factory.Remove(skipping.polygon);
  }
  EXPECT_TRUE(refusedThenFlipped) << "no case flips a side refused in an earlier pass";
}

}  // namespace

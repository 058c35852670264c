/*
 * Cuts a small strip mesh along given curves and checks how its triangles group into domains. Each
 * case picks its triangles and their order from one shared point list, so the same shape can be
 * numbered in different ways. Run has to succeed before NewDomains is asked for the grouping,
 * which the test then releases.
 */
#include "QVRPolyCurveCutter.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRTestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Polyline = std::vector<QVRMathPoint>;

// A strip of two unit squares along x, points 1..6, and points for fins on the side 2-5 (7 above,
// 11 below) and for a lone triangle (8, 9, 10).
std::vector<QVRMathPoint> Points() {
  return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0},   {2, 1, 0},
          {1, 0.5, 1}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {1, 0.5, -1}};
}

// A and B form the left square, C and D the right one. A and D meet on side 2-5, which is also the
// side the fins stand on and the middle curve follows.
constexpr std::array<int, 3> kA{1, 2, 5}, kB{1, 5, 4}, kC{2, 3, 6}, kD{2, 6, 5};
constexpr std::array<int, 3> kFinUp{2, 5, 7}, kFinDown{5, 2, 11}, kLone{8, 9, 10};

struct DomainCase {
  const char* name;
  std::vector<std::array<int, 3>> triangles;
  std::vector<Polyline> curves;
  std::vector<int> domainOf;  // per triangle in list order
};

std::vector<DomainCase> Cases() {
  const Polyline middle{{1, 0, 0}, {1, 1, 0}};
  // Domains are numbered by their lowest triangle. In the last case the list is lone, D, fin, A,
  // C, B: the first four open domains 1 to 4, then C joins D in 2 across side 2-6 and B joins A in
  // 4 across side 1-5.
  return {
      {"strip without curve", {kA, kB, kC, kD}, {}, {1, 1, 1, 1}},
      {"strip cut in two", {kA, kB, kC, kD}, {middle}, {1, 1, 2, 2}},
      {"fin on an uncut side", {kA, kB, kC, kD, kFinUp}, {}, {1, 1, 1, 1, 1}},
      {"fin on the cut", {kA, kB, kC, kD, kFinUp}, {middle}, {1, 1, 2, 2, 3}},
      {"two fins on an uncut side", {kA, kFinUp, kB, kC, kFinDown, kD}, {}, {1, 1, 1, 1, 1, 1}},
      {"two fins on the cut", {kA, kFinUp, kB, kC, kFinDown, kD}, {middle}, {1, 2, 1, 3, 4, 3}},
      {"numbered by lowest triangle", {kLone, kD, kFinUp, kA, kC, kB}, {middle}, {1, 2, 3, 4, 2, 4}},
  };
}

TEST(QVRPolyCurveCutterTest, DomainsJoinTrianglesAcrossEverySideOffTheCurves) {
  for (const DomainCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh({c.name, Points(), c.triangles});
    {
      QVRPolyCurveCutter cutter(mesh, 1e-9);
      ASSERT_EQ(cutter.Run(c.curves), 0);
      ASSERT_EQ(mesh->GetNbTriangles(), static_cast<int>(c.triangles.size()));
      QVRPolyAttributeDomains* domains = cutter.NewDomains();
      ASSERT_NE(domains, nullptr);
      int count = 0;
      for (int d : c.domainOf) count = std::max(count, d);
      EXPECT_EQ(domains->GetNbDomains(), count);
      for (int t = 1; t <= static_cast<int>(c.triangles.size()); ++t)
        EXPECT_EQ(domains->GetDomainOfTriangle(t), c.domainOf[t - 1]) << "triangle " << t;
      domains->Release();
    }
    mesh->Release();
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "QVRTqmP2QConstraintsGenerator.h"
#include "QVRTqmSegmentedPolygon.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

namespace {

const char* const kBanners[] = {"Qhn_ClosedCase", "QhnCas_1_1", "QhnCas_Disque", "QhnCas_2Bords",
                                "QhnCas_quadrangulaire", "QhnCas_Triangulaire", "QhnCas_NBords",
                                "QhnCas_COURONNE", "QhnCas_4_1"};

struct RegionRun {
  QVRDylDiag diag;
  unsigned char set;
  std::string banner;
};

// Runs one generator per region and checks that every constraint holds live vertices of the
// region's polygon, valued +1.0 or -1.0 (automatic constraints excepted).
std::vector<RegionRun> RunAll(QVRTqmSegmentedPolygon& s) {
  std::vector<RegionRun> runs;
  for (QVRTqmMeshRegion* region : s.Regions()) {
    QVRTestDebugCapture debug;
    auto* generator = new QVRTqmP2QConstraintsGenerator(s.Factory(), s.Connexity(), region);
    RegionRun run{generator->NewRun(), generator->GetConstraintsAreSet(), ""};
    for (const char* banner : kBanners)
      if (debug.Contains(std::string(" =============== ") + banner + " ")) run.banner = banner;
    EXPECT_EQ(generator->GetDistParamIso(), -1.0);
    EXPECT_EQ(generator->GetDistParamGradient(), -1.0);
    QVRListPtrQVRTqmP2QConstraint* list = nullptr;
    generator->GetListOfConstraints(list);
    EXPECT_NE(list, nullptr);
    QVRFyrPolygon* polygon = region->GetSubPolygon();
    for (int i = 1; list && i <= list->Size(); ++i) {
      const QVRRawCollint* vertices = nullptr;
      EXPECT_GT((*list)[i]->GetVerticesNum(vertices), 0) << run.banner;
      for (int v : vertices ? vertices->Vector() : std::vector<int>()) EXPECT_TRUE(polygon->IsAVertex(v)) << run.banner << " vertex " << v;
      if (run.banner != "Qhn_ClosedCase") {
        EXPECT_EQ(std::fabs((*list)[i]->GetValue()), 1.0) << run.banner;
      }
    }
    if (run.set) {
      EXPECT_GT(list->Size(), 0) << run.banner;
    }
    generator->Release();
    runs.push_back(run);
  }
  return runs;
}

// A triangle with `n` profile points per side, counter-clockwise.
std::vector<QVRMathPoint> TriangleProfile(int n) {
  const QVRMathPoint corners[3] = {{0.0, 0.0, 0.0}, {3.0, 0.0, 0.0}, {1.5, 2.6, 0.0}};
  std::vector<QVRMathPoint> profile;
  for (int side = 0; side < 3; ++side)
    for (int i = 0; i < n; ++i) {
      const QVRMathPoint& a = corners[side];
      const QVRMathPoint& b = corners[(side + 1) % 3];
      const double t = static_cast<double>(i) / n;
      profile.emplace_back(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()), 0.0);
    }
  return profile;
}

struct ShapeCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  std::map<std::string, int> banners;  // case banner -> number of regions
};

class QVRTqmP2QConstraintsGeneratorShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QVRTqmP2QConstraintsGeneratorShapes, EveryRegionGetsTheConstraintsOfItsCase) {
  QVRTqmSegmentedPolygon s(GetParam().mesh());
  ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
  std::map<std::string, int> banners;
  for (const RegionRun& run : RunAll(s)) {
    EXPECT_EQ(run.diag, QVRDylDiag_OK) << run.banner;
    EXPECT_EQ(run.set, 1) << run.banner;
    ++banners[run.banner];
  }
  EXPECT_EQ(banners, GetParam().banners);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QVRTqmP2QConstraintsGeneratorShapes,
    ::testing::Values(
        ShapeCase{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }, {{"QhnCas_quadrangulaire", 6}}},
        ShapeCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0); },
                  {{"QhnCas_1_1", 1}, {"QhnCas_Disque", 2}}},
        ShapeCase{"filleted_block", [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); },
                  {{"QhnCas_quadrangulaire", 8}, {"QhnCas_NBords", 2}}},
        ShapeCase{"triangular_prism", [] { return QVRTestSurfaces::Prism(TriangleProfile(6), 6, 4, 2.0); },
                  {{"QhnCas_quadrangulaire", 3}, {"QhnCas_Triangulaire", 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

QVRTqmP2QConstraint* Valued(double value) {
  auto* c = new QVRTqmP2QConstraint();
  c->AddVertex(1);
  c->SetValue(value);
  return c;
}

// The two sides a region's field runs between: for a four-sided face two opposite boundaries
// (no common corner), open, at +1.0 and -1.0; for the band of a capped cylinder its two border
// loops whole, closed, the longer at -1.0. A case that put both sides on one value, or on two
// neighbouring boundaries, would give no flow across the region.
TEST(QVRTqmP2QConstraintsGeneratorTest, TheFieldRunsBetweenOppositeSides) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    const char* banner;
    bool closed;
  } cases[] = {
      {"cube faces", QVRTestSurfaces::Box(6, 1.0), "QhnCas_quadrangulaire", false},
      {"cylinder band", QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0), "QhnCas_1_1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmSegmentedPolygon s(c.mesh);
    ASSERT_EQ(s.Diag(), QVRDylDiag_OK);
    int checked = 0;
    for (QVRTqmMeshRegion* region : s.Regions()) {
      QVRTestDebugCapture debug;
      auto* generator = new QVRTqmP2QConstraintsGenerator(s.Factory(), s.Connexity(), region);
      ASSERT_EQ(generator->NewRun(), QVRDylDiag_OK);
      if (!debug.Contains(std::string(" =============== ") + c.banner + " ")) {
        generator->Release();
        continue;
      }
      QVRListPtrQVRTqmP2QConstraint* list = nullptr;
      generator->GetListOfConstraints(list);
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->Size(), 2);
      std::map<double, std::set<int>> sides;
      std::map<double, double> lengths;
      QVRFyrPolygon* polygon = region->GetSubPolygon();
      for (int i = 1; i <= 2; ++i) {
        const QVRRawCollint* vertices = nullptr;
        (*list)[i]->GetVerticesNum(vertices);
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ((*list)[i]->IsClosed() != 0, c.closed);
        std::set<int>& side = sides[(*list)[i]->GetValue()];
        side.insert(vertices->Vector().begin(), vertices->Vector().end());
        double length = 0.0;
        for (int k = 1; k < vertices->Size(); ++k) {
          QVRMathPoint p, q;
          polygon->GetVertexCoordinates((*vertices)[k], p);
          polygon->GetVertexCoordinates((*vertices)[k + 1], q);
          length += std::sqrt(p.SquareDistanceTo(q));
        }
        lengths[(*list)[i]->GetValue()] = length;
      }
      ASSERT_EQ(sides.size(), 2u);
      ASSERT_TRUE(sides.count(1.0) && sides.count(-1.0));
      for (int v : sides[1.0]) EXPECT_EQ(sides[-1.0].count(v), 0u) << "vertex " << v << " on both sides";
      if (c.closed) {
        EXPECT_GE(lengths[-1.0], lengths[1.0] - 1e-9);
      }
      generator->Release();
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

TEST(QVRTqmP2QConstraintsGeneratorTest, CountsDistinctValuesOfAList) {
  struct Case {
    std::vector<double> values;
    int expected;
  };
  const Case cases[] = {{{}, 0}, {{1.0}, 1}, {{1.0, 1.0}, 1}, {{1.0, -1.0, 1.0}, 2}, {{1.0, std::nan("")}, 2}};
  EXPECT_EQ(QVRTqmP2QConstraintsGenerator::NbrdifferentValuesOfConstraints(nullptr), 0);
  for (const Case& c : cases) {
    QVRListPtrQVRTqmP2QConstraint list;
    for (double v : c.values) list.Append(Valued(v));
    EXPECT_EQ(QVRTqmP2QConstraintsGenerator::NbrdifferentValuesOfConstraints(&list), c.expected);
    QVRTqmP2QConstraintsGenerator::ClearListOfConstr(list);
    EXPECT_TRUE(list.IsEmpty());
  }
}

TEST(QVRTqmP2QConstraintsGeneratorTest, WithoutRegionTheRunFailsAndTheListIsMissing) {
  QVRGeoFactory factory;
  auto* generator = new QVRTqmP2QConstraintsGenerator(&factory, nullptr, nullptr);
  QVRTestDebugCapture debug;
  EXPECT_EQ(generator->NewRun(), QVRDylDiag_NoMemory);
  EXPECT_EQ(generator->Run(), QVRDylDiag_OK);
  QVRListPtrQVRTqmP2QConstraint* list = nullptr;
  EXPECT_EQ(generator->GetListOfConstraints(list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(debug.Contains("Empty Constraints List.\n"));
  EXPECT_EQ(generator->GetConstraintsAreSet(), 0);
  generator->Release();
}

}  // namespace

namespace {

class NeighbourProbe : public QVRTqmP2QConstraintsGenerator {
public:
  using QVRTqmP2QConstraintsGenerator::NeighboursInLoop;
};

// Neighbours of a border vertex stay within its own loop, also at the loop's ends: never the
// separator, never a vertex of another loop.
TEST(QVRTqmP2QConstraintsGeneratorTest, BorderNeighboursStayWithinTheVertexLoop) {
  QVRRawCollint loops;
  for (int v : {1, 2, 3, 1, -1, 7, 8, 9, 7, -1, 4, 5, 6}) loops.Append(v);
  struct Case {
    int position, before, after;
  };
  const Case cases[] = {{1, 3, 2}, {2, 1, 3}, {3, 2, 1}, {6, 9, 8}, {8, 8, 7}, {11, 6, 5}, {13, 5, 4}};
  for (const Case& c : cases) {
    int before = 0, after = 0;
    NeighbourProbe::NeighboursInLoop(loops, c.position, before, after);
    EXPECT_EQ(before, c.before) << "position " << c.position;
    EXPECT_EQ(after, c.after) << "position " << c.position;
  }
}

}  // namespace

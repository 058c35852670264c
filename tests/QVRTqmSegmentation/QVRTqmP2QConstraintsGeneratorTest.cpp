#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QVRTqmP2QConstraintsGenerator.h"
#include "QVRTqmMeshBoundaryVertexImpl.h"
#include "QVRTqmMeshRegionBoundaryImpl.h"
#include "QVRTqmMeshRegionsConnexity_FyrPoly.h"
#include "QVRTqmRegionTestMesh.h"
#include "QVRTqmSegmentedPolygon.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRMathPoint.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"

namespace {

const char* const kBanners[] = {"Qhn_ClosedCase", "QhnCas_1_1", "QhnCas_Disque", "QhnCas_2Bords",
                                "QhnCas_quadrangulaire", "QhnCas_Triangulaire", "QhnCas_NBords",
                                "QhnCas_COURONNE", "QhnCas_4_1", "QhnCas_Boucles"};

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

namespace {

// A region model cut by hand on a mesh: one label per triangle, the sub-polygons of the regions,
// and between region 1 and every other region the closed boundary along that region's border
// loop (the other regions are holes in region 1); extra open boundaries may be given instead.
class HandCutRegions {
public:
  HandCutRegions(const QVRTestMesh& mesh, const std::vector<int>& labels,
                 const std::vector<std::vector<int>>& openFree = {})
      : m_mesh(mesh, labels, false) {
    QVRFyrPolygon* polygon = m_mesh.Polygon();
    int regions = 0;
    for (int label : labels) regions = std::max(regions, label);
    for (int k = 1; k <= regions; ++k) {
      QVRRawCollint* triangles = nullptr;
      m_mesh.Region(k)->GetAllTriangles(triangles);
      m_mesh.Region(k)->SetSubPolygon(polygon->CreateSubPolygon(triangles->Size(), triangles->Data()));
    }
    auto* boundaries = new QVRRawCollPV();
    for (int k = 2; k <= regions; ++k) {
      QVRFyrSetOfScans* borders = m_mesh.Region(k)->GetSubPolygon()->GetBorders();
      QVRFyrScan* loop = borders->GetScan(1);
      auto* boundary = new QVRTqmMeshRegionBoundaryImpl(m_mesh.Region(1), m_mesh.Region(k));
      for (int i = 1; i <= loop->GetNbPoints(); ++i) boundary->AppendIndex(loop->GetPointNumber(i));
      boundaries->Append(boundary);
      m_mesh.Factory().Remove(borders, 1);
    }
    auto* vertices = new QVRRawCollPV();
    for (const std::vector<int>& chain : openFree) {
      auto* boundary = new QVRTqmMeshRegionBoundaryImpl(m_mesh.Region(1), nullptr);
      for (int i : chain) boundary->AppendIndex(i);
      QVRTqmMeshBoundaryVertexImpl* ends[2] = {Vertex(*vertices, chain.front()), Vertex(*vertices, chain.back())};
      boundary->SetBoundaryVertices(ends[0], ends[1]);
      boundaries->Append(boundary);
    }
    m_connexity = new QVRTqmMeshRegionsConnexity_FyrPoly(polygon, m_mesh.RegionList(), boundaries, vertices);
    m_diag = m_connexity->Run();
  }
  ~HandCutRegions() { m_connexity->Release(); }

  QVRDylDiag Diag() const { return m_diag; }
  QVRGeoFactory* Factory() { return &m_mesh.Factory(); }
  QVRTqmMeshRegionsConnexity* Connexity() const { return m_connexity; }
  QVRTqmMeshRegion* Region(int label) const { return m_mesh.Region(label); }

private:
  static QVRTqmMeshBoundaryVertexImpl* Vertex(QVRRawCollPV& vertices, int index) {
    for (void* v : vertices.Vector())
      if (static_cast<QVRTqmMeshBoundaryVertexImpl*>(v)->GetIndex() == index)
        return static_cast<QVRTqmMeshBoundaryVertexImpl*>(v);
    auto* v = new QVRTqmMeshBoundaryVertexImpl(index);
    vertices.Append(v);
    return v;
  }
  QVRTqmRegionTestMesh m_mesh;
  QVRTqmMeshRegionsConnexity_FyrPoly* m_connexity = nullptr;
  QVRDylDiag m_diag = QVRDylDiag_OK;
};

// A square hole of the cube Box(6, 1.0): `cells` cells wide, from cell `from` on both axes of a
// face (0 top, 1 bottom, 2 the face at x max).
struct Hole {
  int face, from, cells;
};

std::vector<int> HoleLabels(const QVRTestMesh& mesh, const std::vector<Hole>& holes) {
  double lo = 1e300, hi = -1e300;
  for (const QVRMathPoint& p : mesh.points) lo = std::min(lo, p.x()), hi = std::max(hi, p.x());
  const double cell = (hi - lo) / 6.0;
  std::vector<int> labels;
  for (const auto& t : mesh.triangles) {
    QVRMathPoint c;
    for (int i : t) c = c + mesh.points[static_cast<size_t>(i) - 1] * (1.0 / 3.0);  // 1-based corners
    int label = 1;
    for (size_t h = 0; h < holes.size(); ++h) {
      const Hole& hole = holes[h];
      const double axis = hole.face == 0 ? c.z() - hi : hole.face == 1 ? c.z() - lo : c.x() - hi;
      const double u = (hole.face == 2 ? c.y() : c.x()) - lo, v = (hole.face == 2 ? c.z() : c.y()) - lo;
      const auto inside = [&](double w) { return w > hole.from * cell && w < (hole.from + hole.cells) * cell; };
      if (std::fabs(axis) < 1e-9 && inside(u) && inside(v)) label = static_cast<int>(h) + 2;
    }
    labels.push_back(label);
  }
  return labels;
}

struct ConstraintShape {
  double value;
  bool closed;
  int vertices;
};

struct CaseOfRegion {
  const char* name;
  std::vector<Hole> holes;
  int region;  // the region run
  const char* banner;
  QVRDylDiag diag;
  std::vector<ConstraintShape> constraints;  // in list order
  bool hold = false;                         // SetHoldEveryLoop
};

void PrintTo(const CaseOfRegion& c, std::ostream* os) { *os << c.name; }

class QVRTqmP2QConstraintsGeneratorCases : public ::testing::TestWithParam<CaseOfRegion> {};

// The case follows from the loops and their lengths: the constraints hold whole loops, the first
// (longest) at +1.0 in the ring and 4-1 cases, and a disc loop too coarse for a frame fails.
TEST_P(QVRTqmP2QConstraintsGeneratorCases, LoopsChooseTheCaseAndItsConstraints) {
  const CaseOfRegion& c = GetParam();
  const QVRTestMesh mesh = QVRTestSurfaces::Box(6, 1.0);
  HandCutRegions regions(mesh, HoleLabels(mesh, c.holes));
  ASSERT_EQ(regions.Diag(), QVRDylDiag_OK);
  QVRTestDebugCapture debug;
  auto* generator = new QVRTqmP2QConstraintsGenerator(regions.Factory(), regions.Connexity(), regions.Region(c.region));
  generator->SetHoldEveryLoop(c.hold);
  EXPECT_EQ(generator->NewRun(), c.diag);
  EXPECT_TRUE(debug.Contains(std::string(" =============== ") + c.banner + " ")) << debug.Text().substr(0, 3000);
  EXPECT_EQ(generator->GetConstraintsAreSet() != 0, c.diag == QVRDylDiag_OK);
  QVRListPtrQVRTqmP2QConstraint* list = nullptr;
  generator->GetListOfConstraints(list);
  ASSERT_NE(list, nullptr);
  if (c.banner == std::string("Qhn_ClosedCase")) {
    EXPECT_GT(list->Size(), 0);
  } else {
    ASSERT_EQ(list->Size(), static_cast<int>(c.constraints.size()));
    for (int i = 1; i <= list->Size(); ++i) {
      SCOPED_TRACE("constraint " + std::to_string(i));
      EXPECT_EQ((*list)[i]->GetValue(), c.constraints[i - 1].value);
      EXPECT_EQ((*list)[i]->IsClosed() != 0, c.constraints[i - 1].closed);
      EXPECT_EQ((*list)[i]->GetNbVertices(), c.constraints[i - 1].vertices);
    }
  }
  generator->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cube, QVRTqmP2QConstraintsGeneratorCases,
    ::testing::Values(
        CaseOfRegion{"Closed", {}, 1, "Qhn_ClosedCase", QVRDylDiag_OK, {}},
        // Two loops of any lengths: the longer whole at -1.0, the other whole at +1.0.
        CaseOfRegion{"TwoLoops", {{0, 1, 3}, {1, 2, 1}}, 1, "QhnCas_1_1", QVRDylDiag_OK,
                     {{-1.0, true, 12}, {1.0, true, 4}}},
        // Three loops, the two longest of one length: a ring between them.
        CaseOfRegion{"Ring", {{0, 1, 2}, {1, 2, 2}, {2, 2, 1}}, 1, "QhnCas_COURONNE", QVRDylDiag_OK,
                     {{1.0, true, 8}, {-1.0, true, 8}}},
        // Three loops of one length: the first at +1.0, every other at -1.0.
        CaseOfRegion{"ThreeEqualLoops", {{0, 1, 2}, {1, 2, 2}, {2, 3, 2}}, 1, "QhnCas_4_1", QVRDylDiag_OK,
                     {{1.0, true, 8}, {-1.0, true, 8}, {-1.0, true, 8}}},
        // Held loops: three loops of three lengths, every one whole, the longest at +1.0.
        CaseOfRegion{"ThreeLoopsHeld", {{0, 1, 3}, {1, 2, 2}, {2, 2, 1}}, 1, "QhnCas_Boucles", QVRDylDiag_OK,
                     {{1.0, true, 12}, {-1.0, true, 8}, {-1.0, true, 4}}, true},
        // Two loops are not held: the 1-1 case as without.
        CaseOfRegion{"TwoLoopsHeld", {{0, 1, 3}, {1, 2, 1}}, 1, "QhnCas_1_1", QVRDylDiag_OK,
                     {{-1.0, true, 12}, {1.0, true, 4}}, true},
        // A hole region is a disc with one neighbour: two opposite quarters of its 16-point loop
        // (no pole inside, where every flow would meet).
        CaseOfRegion{"Disc", {{0, 1, 4}}, 2, "QhnCas_Disque", QVRDylDiag_OK, {{1.0, false, 5}, {-1.0, false, 5}}},
        // 8 loop points are too few for its frame, and
        // the loop stays constrained whole at -1.0.
        CaseOfRegion{"CoarseDisc", {{0, 2, 2}}, 2, "QhnCas_Disque", QVRDylDiag_NoRegion, {{-1.0, true, 8}}}),
    [](const ::testing::TestParamInfo<CaseOfRegion>& i) { return std::string(i.param.name); });

// A flat 8 x 8 grid with two square holes of 2 x 2 cells (regions 2 and 3), its outer border free
// in two chains between opposite corners. With loops held the grid gets one closed constraint per
// loop: the outer one (32 points) at +1.0, both rims (8 points) at -1.0; without, the outer loop's
// two boundaries choose the case.
TEST(QVRTqmP2QConstraintsGeneratorTest, APlaneWithTwoHolesHoldsEveryLoopWhenAsked) {
  const QVRTestMesh mesh = QVRTestMeshes::Grid(8);
  std::vector<int> labels;
  for (const auto& t : mesh.triangles) {
    QVRMathPoint c;
    for (int i : t) c = c + mesh.points[static_cast<size_t>(i) - 1] * (1.0 / 3.0);
    const bool row = c.y() > 3.0 && c.y() < 5.0;
    labels.push_back(row && c.x() > 1.0 && c.x() < 3.0 ? 2 : row && c.x() > 5.0 && c.x() < 7.0 ? 3 : 1);
  }
  auto at = [](int i, int j) { return j * 9 + i + 1; };
  std::vector<int> lower, upper;
  for (int i = 0; i <= 8; ++i) lower.push_back(at(i, 0));
  for (int j = 1; j <= 8; ++j) lower.push_back(at(8, j));
  for (int j = 0; j <= 8; ++j) upper.push_back(at(0, j));
  for (int i = 1; i <= 8; ++i) upper.push_back(at(i, 8));
  struct Run {
    bool hold;
    const char* banner;
    std::vector<ConstraintShape> constraints;
  };
  for (const Run& run : {Run{true, "QhnCas_Boucles", {{1.0, true, 32}, {-1.0, true, 8}, {-1.0, true, 8}}},
                         Run{false, "QhnCas_2Bords", {}}}) {
    SCOPED_TRACE(run.banner);
    HandCutRegions regions(mesh, labels, {lower, upper});
    ASSERT_EQ(regions.Diag(), QVRDylDiag_OK);
    QVRTestDebugCapture debug;
    auto* generator = new QVRTqmP2QConstraintsGenerator(regions.Factory(), regions.Connexity(), regions.Region(1));
    generator->SetHoldEveryLoop(run.hold);
    EXPECT_EQ(generator->GetNbLoops(), -1);
    EXPECT_EQ(generator->NewRun(), QVRDylDiag_OK);
    EXPECT_EQ(generator->GetNbLoops(), 3);
    EXPECT_TRUE(debug.Contains(std::string(" =============== ") + run.banner + " ")) << debug.Text().substr(0, 3000);
    EXPECT_EQ(debug.Contains(" =============== QhnCas_Boucles "), run.hold);
    QVRListPtrQVRTqmP2QConstraint* list = nullptr;
    generator->GetListOfConstraints(list);
    ASSERT_NE(list, nullptr);
    if (run.hold) {
      ASSERT_EQ(list->Size(), 3);
      std::set<int> rims;
      for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("constraint " + std::to_string(i));
        EXPECT_EQ((*list)[i]->GetValue(), run.constraints[i - 1].value);
        EXPECT_EQ((*list)[i]->IsClosed() != 0, run.constraints[i - 1].closed);
        EXPECT_EQ((*list)[i]->GetNbVertices(), run.constraints[i - 1].vertices);
        const QVRRawCollint* vertices = nullptr;
        (*list)[i]->GetVerticesNum(vertices);
        ASSERT_NE(vertices, nullptr);
        // Each rim is one hole's loop: its vertices lie on that hole's sides only.
        if (i > 1) {
          QVRMathPoint p;
          regions.Region(1)->GetSubPolygon()->GetVertexCoordinates(vertices->Vector().front(), p);
          rims.insert(p.x() < 4.0 ? 2 : 3);
          for (int v : vertices->Vector()) {
            QVRMathPoint q;
            regions.Region(1)->GetSubPolygon()->GetVertexCoordinates(v, q);
            EXPECT_EQ(q.x() < 4.0, p.x() < 4.0) << "vertex " << v;
            EXPECT_TRUE(q.y() >= 3.0 - 1e-9 && q.y() <= 5.0 + 1e-9) << "vertex " << v;
          }
        }
      }
      EXPECT_EQ(rims, (std::set<int>{2, 3}));
    }
    generator->Release();
  }
}

// The left half of a grid: its one loop is the split shared with the right half and the free
// border, two boundaries, each whole on one side, open.
TEST(QVRTqmP2QConstraintsGeneratorTest, TwoSidedRegionHoldsOneBoundaryPerSide) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 2), false);
  QVRFyrPolygon* polygon = mesh.Polygon();
  for (int k = 1; k <= 2; ++k) {
    QVRRawCollint* triangles = nullptr;
    mesh.Region(k)->GetAllTriangles(triangles);
    mesh.Region(k)->SetSubPolygon(polygon->CreateSubPolygon(triangles->Size(), triangles->Data()));
  }
  const std::vector<int> split{3, 8, 13, 18, 23}, free{3, 2, 1, 6, 11, 16, 21, 22, 23};
  auto* vertices = new QVRRawCollPV();
  QVRTqmMeshBoundaryVertexImpl* ends[2] = {new QVRTqmMeshBoundaryVertexImpl(3), new QVRTqmMeshBoundaryVertexImpl(23)};
  vertices->Append(ends[0]);
  vertices->Append(ends[1]);
  auto* list = new QVRRawCollPV();
  for (const auto& [chain, other] : {std::pair{split, mesh.Region(2)}, std::pair{free, static_cast<QVRTqmMeshRegionImpl*>(nullptr)}}) {
    auto* boundary = new QVRTqmMeshRegionBoundaryImpl(mesh.Region(1), other);
    for (int i : chain) boundary->AppendIndex(i);
    boundary->SetBoundaryVertices(ends[0], ends[1]);
    list->Append(boundary);
  }
  auto* connexity = new QVRTqmMeshRegionsConnexity_FyrPoly(polygon, mesh.RegionList(), list, vertices);
  ASSERT_EQ(connexity->Run(), QVRDylDiag_OK);
  QVRTestDebugCapture debug;
  auto* generator = new QVRTqmP2QConstraintsGenerator(&mesh.Factory(), connexity, mesh.Region(1));
  EXPECT_EQ(generator->NewRun(), QVRDylDiag_OK);
  EXPECT_TRUE(debug.Contains(" =============== QhnCas_2Bords "));
  QVRListPtrQVRTqmP2QConstraint* constraints = nullptr;
  ASSERT_EQ(generator->GetListOfConstraints(constraints), 2);
  std::map<double, std::set<int>> sides;
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ((*constraints)[i]->IsClosed(), 0);
    const QVRRawCollint* v = nullptr;
    (*constraints)[i]->GetVerticesNum(v);
    sides[(*constraints)[i]->GetValue()] = std::set<int>(v->Vector().begin(), v->Vector().end());
  }
  ASSERT_EQ(sides.size(), 2u);
  // One side is the split (5 vertices), the other the free border (9), each a whole boundary.
  std::multiset<size_t> sizes{sides[1.0].size(), sides[-1.0].size()};
  EXPECT_EQ(sizes, (std::multiset<size_t>{5, 9}));
  generator->Release();
  connexity->Release();
}

}  // namespace

namespace {

// A band on a cylinder of radius 1 about the x axis, 4 long, tapering from 0.6 wide at x = 4 to
// a point at the origin: `columns` columns of `rows` cells, point 1 the tip, point (i, j) for
// i >= 1 numbered 1 + (i - 1)(rows + 1) + j + 1, j = 0 on the side at negative y.
QVRTestMesh TaperedBand(int columns, int rows) {
  QVRTestMesh m{"tapered band", {{0.0, 0.0, 0.0}}, {}};
  for (int i = 1; i <= columns; ++i)
    for (int j = 0; j <= rows; ++j) {
      const double x = 4.0 * i / columns, h = 0.3 * x / 4.0, v = -h + 2.0 * h * j / rows;
      m.points.emplace_back(x, std::sin(v), 1.0 - std::cos(v));
    }
  auto num = [rows](int i, int j) { return 1 + (i - 1) * (rows + 1) + j + 1; };
  for (int j = 0; j < rows; ++j) m.triangles.push_back({1, num(1, j), num(1, j + 1)});
  for (int i = 1; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      m.triangles.push_back({num(i, j), num(i + 1, j), num(i + 1, j + 1)});
      m.triangles.push_back({num(i, j), num(i + 1, j + 1), num(i, j + 1)});
    }
  return m;
}

// A constrained vertex of a region: its value, number and point.
struct ConstrainedVertex {
  double value;
  int vertex;
  QVRMathPoint point;
};

// Runs the constraint generator on region 1 of a band cut by hand into the sides of a region of
// several boundaries, and gives every vertex of its constraints.
void ConstrainBand(HandCutRegions& regions, std::vector<ConstrainedVertex>& oConstrained) {
  ASSERT_EQ(regions.Diag(), QVRDylDiag_OK);
  QVRTestDebugCapture debug;
  auto* generator = new QVRTqmP2QConstraintsGenerator(regions.Factory(), regions.Connexity(), regions.Region(1));
  EXPECT_EQ(generator->NewRun(), QVRDylDiag_OK);
  EXPECT_TRUE(debug.Contains(" =============== QhnCas_NBords ")) << debug.Text().substr(0, 3000);
  EXPECT_EQ(generator->GetConstraintsAreSet(), 1);
  QVRListPtrQVRTqmP2QConstraint* list = nullptr;
  generator->GetListOfConstraints(list);
  ASSERT_NE(list, nullptr);
  QVRFyrPolygon* polygon = regions.Region(1)->GetSubPolygon();
  for (int i = 1; i <= list->Size(); ++i) {
    const QVRRawCollint* vertices = nullptr;
    ASSERT_GT((*list)[i]->GetVerticesNum(vertices), 0);
    for (int v : vertices->Vector()) {
      QVRMathPoint p;
      ASSERT_TRUE(polygon->GetVertexCoordinates(v, p));
      oConstrained.push_back({(*list)[i]->GetValue(), v, p});
    }
  }
  generator->Release();
}

// A band whose two long sides meet at a tapered end, its wide end cut into three pieces: the
// field runs across the band from one long side (+1.0, the tip with it) to the other (-1.0,
// without the tip), the end pieces free. Both long sides on one value would leave the field to
// run along the band into the tip.
TEST(QVRTqmP2QConstraintsGeneratorTest, TaperedBandRunsBetweenItsLongSides) {
  const int columns = 16, rows = 4;
  const QVRTestMesh mesh = TaperedBand(columns, rows);
  auto num = [](int i, int j) { return 1 + (i - 1) * (rows + 1) + j + 1; };
  std::vector<int> low{1}, high, end1, end2, end3;
  for (int i = 1; i <= columns; ++i) low.push_back(num(i, 0));
  for (int i = columns; i >= 1; --i) high.push_back(num(i, rows));
  high.push_back(1);
  end1 = {num(columns, 0), num(columns, 1)};
  end2 = {num(columns, 1), num(columns, 2), num(columns, 3)};
  end3 = {num(columns, 3), num(columns, 4)};
  HandCutRegions regions(mesh, std::vector<int>(mesh.triangles.size(), 1), {low, end1, end2, end3, high});
  std::vector<ConstrainedVertex> constrained;
  ASSERT_NO_FATAL_FAILURE(ConstrainBand(regions, constrained));
  // Per value, the vertices on each side of the band: y < 0, y > 0, and the tip.
  std::map<double, std::map<int, int>> sides;
  for (const ConstrainedVertex& c : constrained)
    ++sides[c.value][c.point.x() < 1e-9 ? 0 : c.point.y() < 0.0 ? -1 : 1];
  ASSERT_EQ(sides.size(), 2u);
  ASSERT_TRUE(sides.count(1.0) && sides.count(-1.0));
  std::map<int, int>& plus = sides[1.0];
  std::map<int, int>& minus = sides[-1.0];
  EXPECT_EQ(plus[0], 1) << "the tip on the reference side";
  EXPECT_EQ(minus.count(0), 0u) << "the tip on both sides";
  const int s = plus.count(-1) ? -1 : 1;
  EXPECT_EQ(plus[s], columns);
  EXPECT_EQ(plus.count(-s), 0u) << "both long sides on one value";
  EXPECT_EQ(minus[-s], columns);
  EXPECT_EQ(minus.count(s), 0u);
}

// A grid of `columns` x `rows` cells, point (i, j) at place(i, j) numbered i (rows + 1) + j + 1,
// each cell cut along its diagonal from (i, j).
QVRTestMesh GridBand(const char* name, int columns, int rows, const std::function<QVRMathPoint(int, int)>& place) {
  QVRTestMesh m{name, {}, {}};
  for (int i = 0; i <= columns; ++i)
    for (int j = 0; j <= rows; ++j) m.points.push_back(place(i, j));
  auto num = [rows](int i, int j) { return i * (rows + 1) + j + 1; };
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      m.triangles.push_back({num(i, j), num(i + 1, j), num(i + 1, j + 1)});
      m.triangles.push_back({num(i, j), num(i + 1, j + 1), num(i, j + 1)});
    }
  return m;
}

// A band 4 long on a cylinder of radius 1 about the x axis, narrowing from 0.8 wide at x = 0 to
// 0.34 at x = 4, its end there bulging out by 0.3: `columns` columns of `rows` cells, point
// (i, j) numbered i (rows + 1) + j + 1, j = 0 on the side at negative y.
QVRTestMesh NarrowingBand(int columns, int rows) {
  return GridBand("narrowing band", columns, rows, [columns, rows](int i, int j) {
    const double x = 4.0 * i / columns, h = 0.4 + (0.17 - 0.4) * x / 4.0, v = -h + 2.0 * h * j / rows;
    const double t = 2.0 * j / rows - 1.0, bulge = i == columns ? 0.3 * (1.0 - t * t) : 0.0;
    return QVRMathPoint(x + bulge, std::sin(v), 1.0 - std::cos(v));
  });
}

// A band whose far long side is cut into a long piece and a short one at the wide end, and whose
// wide end is cut into three: the field runs across the band from the uncut long side to both
// pieces of the other, the ends free. The field from the short piece has its extremum on the
// bulging narrow end, off the uncut side; making that piece the reference instead leaves both
// long sides free.
TEST(QVRTqmP2QConstraintsGeneratorTest, BandWithACutSideRunsBetweenItsLongSides) {
  const int columns = 16, rows = 4, cut = 2;
  const QVRTestMesh mesh = NarrowingBand(columns, rows);
  auto num = [](int i, int j) { return i * (rows + 1) + j + 1; };
  std::vector<int> low, narrow, longPiece, shortPiece, wide1, wide2, wide3;
  for (int i = 0; i <= columns; ++i) low.push_back(num(i, 0));
  for (int j = 0; j <= rows; ++j) narrow.push_back(num(columns, j));
  for (int i = columns; i >= cut; --i) longPiece.push_back(num(i, rows));
  for (int i = cut; i >= 0; --i) shortPiece.push_back(num(i, rows));
  wide1 = {num(0, 4), num(0, 3)};
  wide2 = {num(0, 3), num(0, 2), num(0, 1)};
  wide3 = {num(0, 1), num(0, 0)};
  HandCutRegions regions(mesh, std::vector<int>(mesh.triangles.size(), 1),
                         {low, narrow, longPiece, shortPiece, wide1, wide2, wide3});
  std::vector<ConstrainedVertex> constrained;
  ASSERT_NO_FATAL_FAILURE(ConstrainBand(regions, constrained));
  // Per value, the vertices on each long side (y < 0, y > 0) off the ends.
  std::map<double, std::map<int, std::set<int>>> sides;
  for (const ConstrainedVertex& c : constrained)
    if (c.point.x() > 1e-9 && c.point.x() < 4.0 - 1e-9) sides[c.value][c.point.y() < 0.0 ? -1 : 1].insert(c.vertex);
  ASSERT_EQ(sides.size(), 2u);
  const double lowValue = sides.begin()->second.count(-1) ? sides.begin()->first : sides.rbegin()->first;
  const double highValue = -lowValue;
  ASSERT_TRUE(sides.count(lowValue) && sides.count(highValue));
  EXPECT_EQ(sides[lowValue][-1].size(), static_cast<size_t>(columns - 1));
  EXPECT_EQ(sides[lowValue].count(1), 0u) << "both long sides on one value";
  EXPECT_EQ(sides[highValue][1].size(), static_cast<size_t>(columns - 1)) << "a long side left free";
  EXPECT_EQ(sides[highValue].count(-1), 0u);
}

// A band 0.8 wide on a cylinder of radius 1 about the x axis, its side at negative y 4 long,
// the other from x = `slant` to 4 (its end at x = 0 slanted): `columns` columns of `rows` cells,
// point (i, j) numbered i (rows + 1) + j + 1, j = 0 on the side at negative y.
QVRTestMesh Band(int columns, int rows, double slant) {
  return GridBand("band", columns, rows, [columns, rows, slant](int i, int j) {
    const double v = -0.4 + 0.8 * j / rows, start = slant * j / rows;
    return QVRMathPoint(start + (4.0 - start) * i / columns, std::sin(v), 1.0 - std::cos(v));
  });
}

// A band whose side at positive y meets a boundary of one edge at a corner, the end at x = 0 cut
// in two: the field runs across the band between its long sides, and the one-edge piece goes
// with the boundary it runs on from. Along the side, it takes the side's value (left free, its
// far end is a corner of the layout one edge off the side's end); along the end, it stays free
// (on the side's value, the side turns a corner one edge before its end). The end's pieces,
// two edges each but a tenth of the side, stay free.
TEST(QVRTqmP2QConstraintsGeneratorTest, OneEdgePieceAtACornerGoesWithTheBoundaryItContinues) {
  struct Case {
    const char* name;
    int columns, rows;
    double slant;
    bool alongSide;  // the piece along the side at positive y, at x = 4; else along the end at x = 0
  } cases[] = {
      {"along the side", 32, 4, 0.0, true},
      {"along a slanted end", 32, 8, 0.6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int columns = c.columns, rows = c.rows;
    const QVRTestMesh mesh = Band(columns, rows, c.slant);
    auto num = [rows](int i, int j) { return i * (rows + 1) + j + 1; };
    std::vector<int> low, far, high, piece, start1, start2;
    for (int i = 0; i <= columns; ++i) low.push_back(num(i, 0));
    for (int j = 0; j <= rows; ++j) far.push_back(num(columns, j));
    const int top = c.alongSide ? rows : rows - 1;
    if (c.alongSide) piece = {num(columns, rows), num(columns - 1, rows)};
    for (int i = c.alongSide ? columns - 1 : columns; i >= 0; --i) high.push_back(num(i, rows));
    if (!c.alongSide) piece = {num(0, rows), num(0, rows - 1)};
    for (int j = top; j >= top / 2; --j) start1.push_back(num(0, j));
    for (int j = top / 2; j >= 0; --j) start2.push_back(num(0, j));
    HandCutRegions regions(mesh, std::vector<int>(mesh.triangles.size(), 1),
                           {low, far, high, piece, start1, start2});
    std::vector<ConstrainedVertex> constrained;
    ASSERT_NO_FATAL_FAILURE(ConstrainBand(regions, constrained));
    // The values each vertex holds.
    std::map<int, std::set<double>> values;
    for (const ConstrainedVertex& held : constrained) values[held.vertex].insert(held.value);
    for (const auto& [v, held] : values) EXPECT_EQ(held.size(), 1u) << "vertex " << v << " on both sides";
    auto valueOf = [&](int point) {
      const int v = regions.Region(1)->GetSubPolygon()->GetVertexOfPoint(point);
      return values.count(v) ? *values[v].begin() : 0.0;
    };
    const double lowValue = valueOf(low[1]), highValue = valueOf(high[1]);
    ASSERT_NE(lowValue, 0.0);
    EXPECT_EQ(highValue, -lowValue) << "both long sides on one value, or a long side free";
    for (int point : low) EXPECT_EQ(valueOf(point), lowValue) << "point " << point;
    for (int point : high) EXPECT_EQ(valueOf(point), highValue) << "point " << point;
    const int pieceEnd = c.alongSide ? piece.front() : piece.back();  // the end off the side
    EXPECT_EQ(valueOf(pieceEnd), c.alongSide ? highValue : 0.0) << "the piece's far end";
    for (int point : {start1[1], start2[1]}) EXPECT_EQ(valueOf(point), 0.0) << "point " << point << " of the end";
  }
}

}  // namespace

// Hole remeshing of the base-mesh generation: side-parity fills, spine split, centre fan,
// constraint association and the valence-two repairs.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The planar polygon [0, 16] x [0, 8] in unit cells; point (i, j) is number 17 j + i + 1.
int GridVertex(int i, int j) { return 17 * j + i + 1; }

// A loop cut into chain A of l1 vertices along the bottom, from X = (3, 4) to Y = (13, 4), and
// chain B of l2 vertices back along the top: counter-clockwise, elongated along x.
std::vector<QVRMathPoint> ElongatedLoop(int l1, int l2, double height = 1.0) {
  std::vector<QVRMathPoint> loop;
  for (int i = 0; i < l1; ++i) {
    const double s = static_cast<double>(i) / (l1 - 1);
    loop.emplace_back(3.0 + 10.0 * s, 4.0 - height * std::sin(kPi * s), 0.0);
  }
  for (int j = 1; j + 1 < l2; ++j) {
    const double s = static_cast<double>(j) / (l2 - 1);
    loop.emplace_back(13.0 - 10.0 * s, 4.0 + height * std::sin(kPi * s), 0.0);
  }
  return loop;
}

// A regular polygon of n vertices of radius r round (8, 4), counter-clockwise.
std::vector<QVRMathPoint> RoundLoop(int n, double r = 2.0) {
  std::vector<QVRMathPoint> loop;
  for (int k = 0; k < n; ++k) loop.emplace_back(8.0 + r * std::cos(2 * kPi * k / n), 4.0 + r * std::sin(2 * kPi * k / n), 0.0);
  return loop;
}

using Fill = int (QVRTqmBaseMeshGeneration::*)(QVRListPtrQVRDylVertex&, QVRListPtrQVRDylEdge&, const QVRRawCollint&,
                                               const QVRRawCollint&, QVRDylMesh*, bool&, int);

// A ring of quads round an open hole, with an engine on the planar polygon under it.
class HoleCase {
public:
  explicit HoleCase(const std::vector<QVRMathPoint>& loop)
      : m_n(static_cast<int>(loop.size())), m_ring(QVRTestBaseMeshes::HoleRing(loop, 1.3)) {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::Rectangle(16, 8, 16.0, 8.0));
    m_engine = std::make_unique<QVRTqmBaseMeshGeneration>(&m_factory, m_polygon);
    m_engine->SetP2QConstraints(&m_constraints);
    m_mesh = QVRTestBaseMeshes::ToBaseMesh(m_ring);
  }
  ~HoleCase() {
    m_engine.reset();
    if (m_mesh) m_mesh->Release();
    for (QVRTqmP2QConstraint* c : m_constraints.Vector()) c->Release();
    m_factory.Remove(m_polygon);
  }
  HoleCase(const HoleCase&) = delete;
  HoleCase& operator=(const HoleCase&) = delete;

  QVRTqmBaseMeshGeneration& Engine() { return *m_engine; }
  QVRDylMesh* Mesh() { return m_mesh; }
  QVRDylMesh*& MeshReference() { return m_mesh; }
  QVRGeoFactory& Factory() { return m_factory; }
  int Size() const { return m_n; }

  QVRDylVertex* HoleVertex(int k) {
    QVRListPtrQVRDylVertex* vertices = nullptr;
    m_mesh->GetVertices(vertices);
    return (*vertices)[k];
  }
  /// The open hole in loop order: Vk is hole point k and Ek joins Vk to Vk+1.
  void Lists(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges) {
    for (int k = 1; k <= m_n; ++k) {
      QVRDylVertex* a = HoleVertex(k);
      QVRDylVertex* b = HoleVertex(k % m_n + 1);
      vertices.Append(a);
      edges.Append(m_mesh->FindEdge(a, b) ? m_mesh->FindEdge(a, b) : m_mesh->FindEdge(b, a));
    }
  }
  /// Runs a side-parity fill of the hole cut into chain A (points 1..l1) and chain B (points l1..n
  /// then 1), with the hole's constraint index (-1 for none); the fill's result.
  int RunFill(Fill fill, int l1, int constraint, bool& taken) {
    QVRListPtrQVRDylVertex vertices;
    QVRListPtrQVRDylEdge edges;
    Lists(vertices, edges);
    QVRRawCollint chainA, chainB;
    for (int i = 1; i <= l1; ++i) chainA.Append(i);
    for (int p = l1; p <= m_n; ++p) chainB.Append(p);
    chainB.Append(1);
    return (m_engine.get()->*fill)(vertices, edges, chainA, chainB, m_mesh, taken, constraint);
  }
  /// Edges of the mesh on a border.
  int BorderEdgeCount() const {
    QVRListPtrQVRDylEdge* edges = nullptr;
    m_mesh->GetEdges(edges);
    int border = 0;
    for (QVRDylEdge* e : edges->Vector()) border += e->IsOnBorder() ? 1 : 0;
    return border;
  }
  /// Closes the hole by one face, as the base-mesh creation does.
  QVRDylFace* CloseHole() {
    QVRListPtrQVRDylVertex vertices;
    QVRListPtrQVRDylEdge edges;
    Lists(vertices, edges);
    return m_mesh->CreateFace(edges);
  }
  /// A single-vertex constraint on a polygon grid point, or a curve one through several.
  void AddConstraint(const std::vector<int>& vertices, bool closed = false) {
    auto* c = new QVRTqmP2QConstraint;
    for (int v : vertices) c->AddVertex(v);
    c->SetClosed(closed ? 1 : 0);
    m_constraints.Append(c);
  }
  QVRListPtrQVRTqmP2QConstraint& Constraints() { return m_constraints; }
  /// Closes the hole, associates it with the constraints and opens it again; the hole's
  /// constraint index.
  int Associate() {
    QVRDylFace* face = CloseHole();
    QVRListPtrQVRDylFace holes;
    holes.Append(face);
    m_engine->ClearConstraintScans();
    EXPECT_EQ(m_engine->ComputeConstraintAssociation(holes), 0);
    m_mesh->RemoveFace(face);
    return m_engine->GetHoleConstraint(1);
  }

  /// Label of a vertex: A_i / B_j for the hole points (chain A = points 1..l1, chain B = points
  /// l1..n then 1), M_k for the k-th vertex made after the ring's, O for the ring's outer points.
  std::string Label(const QVRDylVertex* v, int l1) const {
    const int id = v->GetIdentifier();
    if (id > 2 * m_n) return "M" + std::to_string(id - 2 * m_n);
    if (id > m_n) return "O";
    if (id <= l1) return "A" + std::to_string(id);
    return "B" + std::to_string(id - l1 + 1);
  }
  /// Faces of the fill (those without outer ring points) as sorted label lists.
  std::multiset<std::string> FillFaces(int l1) {
    std::multiset<std::string> faces;
    QVRListPtrQVRDylFace* list = nullptr;
    m_mesh->GetFaces(list);
    for (QVRDylFace* f : list->Vector()) {
      std::vector<std::string> labels;
      for (int k = 1; k <= f->GetNbEdges(); ++k) labels.push_back(Label(f->GetVertex(k), l1));
      if (std::count(labels.begin(), labels.end(), "O")) continue;
      std::sort(labels.begin(), labels.end());
      std::string text;
      for (const std::string& l : labels) text += (text.empty() ? "" : " ") + l;
      faces.insert(text);
    }
    return faces;
  }
  /// Edges between two hole points that are not sides of the hole, as sorted label pairs.
  std::multiset<std::string> Chords(int l1) {
    std::multiset<std::string> chords;
    QVRListPtrQVRDylEdge* list = nullptr;
    m_mesh->GetEdges(list);
    for (QVRDylEdge* e : list->Vector()) {
      const int a = e->GetStartVertex()->GetIdentifier(), b = e->GetEndVertex()->GetIdentifier();
      if (a > m_n || b > m_n) continue;
      if (std::abs(a - b) == 1 || std::abs(a - b) == m_n - 1) continue;
      std::string la = Label(e->GetStartVertex(), l1), lb = Label(e->GetEndVertex(), l1);
      if (lb < la) std::swap(la, lb);
      chords.insert(la + "-" + lb);
    }
    return chords;
  }

private:
  int m_n;
  QVRTestFaceMesh m_ring;
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
  std::unique_ptr<QVRTqmBaseMeshGeneration> m_engine;
  QVRDylMesh* m_mesh = nullptr;
};

std::multiset<std::string> Set(std::initializer_list<const char*> items) {
  std::multiset<std::string> out;
  for (const char* item : items) {
    std::istringstream words(item);
    std::vector<std::string> labels;
    std::string w;
    while (words >> w) labels.push_back(w);
    if (labels.size() == 1 && labels[0].find('-') != std::string::npos) {
      out.insert(labels[0]);
      continue;
    }
    std::sort(labels.begin(), labels.end());
    std::string text;
    for (const std::string& l : labels) text += (text.empty() ? "" : " ") + l;
    out.insert(text);
  }
  return out;
}

struct FillCase {
  const char* name;
  int l1, l2;
  Fill fill;
  std::multiset<std::string> chords;
  std::multiset<std::string> faces;
};

// The case's name in the test listings.
void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class SideParityFillTest : public ::testing::TestWithParam<FillCase> {};

// The worked fills: chords from the X end to the Y end and the faces between them.
TEST_P(SideParityFillTest, ChordsAndFacesFollowTheTable) {
  const FillCase& c = GetParam();
  HoleCase hole(ElongatedLoop(c.l1, c.l2));
  bool taken = false;
  QVRTestDebugCapture capture;
  ASSERT_EQ(hole.RunFill(c.fill, c.l1, -1, taken), 0) << capture.Text();
  EXPECT_TRUE(taken);
  EXPECT_EQ(hole.Chords(c.l1), c.chords);
  EXPECT_EQ(hole.FillFaces(c.l1), c.faces);
  EXPECT_EQ(hole.Mesh()->Check(), QVRDylDiag_OK);
  EXPECT_EQ(hole.Mesh()->IsClosed(), 0);
  EXPECT_FALSE(capture.Contains("RemeshWithConstraint"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SideParityFillTest,
    ::testing::Values(
        FillCase{"EvenEven8x4", 8, 4, &QVRTqmBaseMeshGeneration::FillMeshHoleEvenEven,
                 Set({"A3-B3", "A4-B3", "A5-B2", "A6-B2"}),
                 Set({"A1 A2 A3 B3", "A3 A4 B3", "A4 A5 B2 B3", "A5 A6 B2", "A6 A7 A8 B2"})},
        FillCase{"EvenEven6x4", 6, 4, &QVRTqmBaseMeshGeneration::FillMeshHoleEvenEven, Set({"A3-B3", "A4-B2"}),
                 Set({"A1 A2 A3 B3", "A3 A4 B2 B3", "A4 A5 A6 B2"})},
        FillCase{"EvenOdd6x5", 6, 5, &QVRTqmBaseMeshGeneration::FillMeshHoleEvenOdd,
                 Set({"A3-B4", "A3-B3", "A4-B3", "A4-B2"}),
                 Set({"A1 A2 A3 B4", "A3 B3 B4", "A3 A4 B3", "A4 B2 B3", "A4 A5 A6 B2"})},
        FillCase{"EvenOdd4x3", 4, 3, &QVRTqmBaseMeshGeneration::FillMeshHoleEvenOdd, Set({"A1-A4"}),
                 Set({"A1 A2 A3 A4", "A1 A4 B2"})},
        FillCase{"OddEven9x4", 9, 4, &QVRTqmBaseMeshGeneration::FillMeshHoleOddEven,
                 Set({"A3-B3", "A4-B3", "A5-B3", "A5-B2", "A6-B2", "A7-B2"}),
                 Set({"A1 A2 A3 B3", "A3 A4 B3", "A4 A5 B3", "A5 B2 B3", "A5 A6 B2", "A6 A7 B2", "A7 A8 A9 B2"})},
        FillCase{"OddOdd11x7", 11, 7, &QVRTqmBaseMeshGeneration::FillMeshHoleOddOdd,
                 Set({"A3-B6", "A4-B5", "A5-B4", "A6-B4", "A7-B4", "A8-B3", "A9-B2"}),
                 Set({"A1 A2 A3 B6", "A3 A4 B5 B6", "A4 A5 B4 B5", "A5 A6 B4", "A6 A7 B4", "A7 A8 B3 B4",
                      "A8 A9 B2 B3", "A9 A10 A11 B2"})},
        FillCase{"Symetric6", 6, 6, &QVRTqmBaseMeshGeneration::FillMeshHoleSymetric,
                 Set({"A2-B5", "A3-B4", "A4-B3", "A5-B2"}),
                 Set({"A1 A2 B5", "A2 A3 B4 B5", "A3 A4 B3 B4", "A4 A5 B2 B3", "A5 A6 B2"})},
        FillCase{"Symetric5", 5, 5, &QVRTqmBaseMeshGeneration::FillMeshHoleSymetric, Set({"A2-B4", "A3-B3", "A4-B2"}),
                 Set({"A1 A2 B4", "A2 A3 B3 B4", "A3 A4 B2 B3", "A4 A5 B2"})}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// The spine split of the 8 x 4 fill along a curve constraint: every chord is cut in two at a
// spine vertex and every fill face in two along the spine.
TEST(SpineSplitTest, EvenEvenFillIsSplitAlongItsSpine) {
  HoleCase hole(ElongatedLoop(8, 4));
  hole.AddConstraint({GridVertex(4, 4), GridVertex(6, 4), GridVertex(8, 4), GridVertex(10, 4), GridVertex(12, 4)});
  const int index = hole.Associate();
  ASSERT_EQ(index, 0);
  bool taken = false;
  QVRTestDebugCapture capture;
  ASSERT_EQ(hole.RunFill(&QVRTqmBaseMeshGeneration::FillMeshHoleEvenEven, 8, index, taken), 0) << capture.Text();
  EXPECT_TRUE(capture.Contains("INFO: Passage dans RemeshWithConstraint\n"));
  EXPECT_EQ(hole.FillFaces(8), Set({"A1 A2 A3 M1", "A1 B3 M1", "A3 A4 M1 M2", "B3 M1 M2", "A4 A5 M2 M3",
                                    "B2 B3 M2 M3", "A5 A6 M3 M4", "B2 M3 M4", "A6 A7 A8 M4", "A8 B2 M4"}));
  EXPECT_TRUE(hole.Chords(8).empty());
  EXPECT_EQ(hole.Mesh()->Check(), QVRDylDiag_OK);
  // The spine is laid on the constraint's line y = 4.
  EXPECT_TRUE(capture.Contains("On applique le changement des cooordonnées\n"));
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(hole.HoleVertex(20 + k)->GetPoint().y(), 4.0, 1e-9);
}

struct VertexConstraintCase {
  const char* name;
  int l1, l2;
  Fill fill;
  int chords;  // of that fill
};

// The case's name in the test listings.
void PrintTo(const VertexConstraintCase& c, std::ostream* out) { *out << c.name; }

class SpineVertexConstraintTest : public ::testing::TestWithParam<VertexConstraintCase> {};

// A single-vertex constraint Q: with an odd number of chords the middle spine vertex lies on Q
// before the respacing; the spine is then evenly spaced along X - M1 - ... - MR - Y, and with one
// chord the spine vertex stays on Q.
TEST_P(SpineVertexConstraintTest, SpineGoesThroughThePoint) {
  const VertexConstraintCase& c = GetParam();
  HoleCase hole(ElongatedLoop(c.l1, c.l2));
  hole.AddConstraint({GridVertex(7, 4)});
  const int index = hole.Associate();
  ASSERT_EQ(index, 0);
  bool taken = false;
  QVRTestDebugCapture capture;
  ASSERT_EQ(hole.RunFill(c.fill, c.l1, index, taken), 0) << capture.Text();
  EXPECT_TRUE(capture.Contains(c.chords % 2 ? "(cas impair)" : "(cas pair)"));
  std::vector<QVRMathPoint> spine{QVRMathPoint(3, 4, 0)};
  for (int k = 1; k <= c.chords; ++k) spine.push_back(hole.HoleVertex(2 * hole.Size() + k)->GetPoint());
  spine.emplace_back(13, 4, 0);
  if (c.chords == 1) {
    EXPECT_NEAR(spine[1].DistanceTo(QVRMathPoint(7, 4, 0)), 0.0, 1e-12);
    return;
  }
  double total = 0.0;
  for (size_t k = 1; k < spine.size(); ++k) total += spine[k].DistanceTo(spine[k - 1]);
  for (size_t k = 1; k < spine.size(); ++k)
    EXPECT_NEAR(spine[k].DistanceTo(spine[k - 1]), total / (c.chords + 1), 1e-9) << "spine edge " << k;
}

INSTANTIATE_TEST_SUITE_P(Chords, SpineVertexConstraintTest,
                         ::testing::Values(VertexConstraintCase{"One", 5, 3, &QVRTqmBaseMeshGeneration::FillMeshHoleOddOdd, 1},
                                           VertexConstraintCase{"Three", 5, 5, &QVRTqmBaseMeshGeneration::FillMeshHoleSymetric, 3},
                                           VertexConstraintCase{"Four", 8, 4, &QVRTqmBaseMeshGeneration::FillMeshHoleEvenEven, 4},
                                           VertexConstraintCase{"Five", 7, 7, &QVRTqmBaseMeshGeneration::FillMeshHoleSymetric, 5}),
                         [](const ::testing::TestParamInfo<VertexConstraintCase>& info) { return info.param.name; });

struct DispatchCase {
  const char* name;
  std::vector<QVRMathPoint> loop;
  const char* message;  // null: the centre fan
};

// The case's name in the test listings.
void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }

class HoleDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// The chains' lengths choose the fill; round holes and holes whose extremes are neighbours get
// the centre fan. Every hole ends covered.
TEST_P(HoleDispatchTest, ChainsChooseTheFill) {
  const DispatchCase& c = GetParam();
  HoleCase hole(c.loop);
  QVRDylFace* face = hole.CloseHole();
  ASSERT_NE(face, nullptr);
  QVRTestDebugCapture capture;
  ASSERT_EQ(hole.Engine().RemeshHole(face, -1, hole.MeshReference()), 0) << capture.Text();
  EXPECT_EQ(face, nullptr);
  if (c.message) {
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
  } else {
    EXPECT_FALSE(capture.Contains("INFO: Remaillage par")) << capture.Text();
  }
  EXPECT_NE(hole.Mesh()->IsClosed(), 1);
  EXPECT_EQ(hole.Mesh()->Check(), QVRDylDiag_OK);
  EXPECT_EQ(hole.Mesh()->CheckValidity(), QVRDylDiag_OK);
  // Only the ring's outer border is left.
  EXPECT_EQ(hole.BorderEdgeCount(), hole.Size());
}

std::vector<QVRMathPoint> Rotated(std::vector<QVRMathPoint> loop, int by) {
  std::rotate(loop.begin(), loop.begin() + by, loop.end());
  return loop;
}

INSTANTIATE_TEST_SUITE_P(
    Holes, HoleDispatchTest,
    ::testing::Values(DispatchCase{"Extremes0And7", ElongatedLoop(8, 4), "INFO: Remaillage par FillMeshHoleEvenEven\n"},
                      DispatchCase{"Extremes0And4", ElongatedLoop(5, 7), "INFO: Remaillage par FillMeshHoleOddOdd\n"},
                      DispatchCase{"EqualChains", ElongatedLoop(5, 5), "INFO: Remaillage par FillMeshHoleSymetric\n"},
                      DispatchCase{"StartedElsewhere", Rotated(ElongatedLoop(9, 4), 3),
                                   "INFO: Remaillage par FillMeshHoleOddEven\n"},
                      DispatchCase{"RoundHexagon", RoundLoop(6), nullptr},
                      DispatchCase{"RoundPentagon", RoundLoop(5), nullptr},
                      DispatchCase{"NeighbourExtremes", ElongatedLoop(2, 7), nullptr}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// One-hole mode: the filler closes a hole it can fill; one it refuses (all its points at one place)
// is left as it was in the same mesh, whose boundary lists still hold, and the hole is filled by
// the other fills.
TEST(RemeshHoleTest, OneHoleModeKeepsTheMeshWhenTheFillerFails) {
  struct Case {
    const char* name;
    std::vector<QVRMathPoint> loop;
    const char* message;
  };
  for (const Case& c : {Case{"fillable", ElongatedLoop(8, 4), " QVRTqmBaseMeshServices::FillOneHole ----- OK ----- "},
                        Case{"degenerate", std::vector<QVRMathPoint>(6, QVRMathPoint(8, 4, 0)),
                             " Erreur dans QVRTqmBaseMeshServices::FillOneHole "}}) {
    SCOPED_TRACE(c.name);
    HoleCase hole(c.loop);
    hole.Engine().SetFillOneHoleMode(1);
    QVRDylMesh* before = hole.Mesh();
    QVRDylFace* face = hole.CloseHole();
    QVRTestDebugCapture capture;
    EXPECT_EQ(hole.Engine().RemeshHole(face, -1, hole.MeshReference()), 0) << capture.Text();
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
    EXPECT_EQ(hole.Mesh(), before);
    EXPECT_EQ(hole.Mesh()->Check(), QVRDylDiag_OK);
    EXPECT_EQ(hole.BorderEdgeCount(), hole.Size());
  }
}

// A hole face of three or four edges is no hole to remesh; missing inputs give 52.
TEST(RemeshHoleTest, SmallFacesAndMissingInputs) {
  HoleCase hole(RoundLoop(4));
  QVRDylFace* face = hole.CloseHole();
  ASSERT_EQ(hole.Engine().RemeshHole(face, -1, hole.MeshReference()), 0);
  EXPECT_NE(face, nullptr);
  QVRDylFace* none = nullptr;
  EXPECT_EQ(hole.Engine().RemeshHole(none, -1, hole.MeshReference()), QVRDylDiag_NoMesh);
  QVRDylMesh* noMesh = nullptr;
  EXPECT_EQ(hole.Engine().RemeshHole(face, -1, noMesh), QVRDylDiag_NoMesh);
  QVRTqmBaseMeshGeneration withoutPolygon(&hole.Factory(), nullptr);
  EXPECT_EQ(withoutPolygon.RemeshHole(face, -1, hole.MeshReference()), QVRDylDiag_NoMesh);
}

// Centre fans: a hexagon gets three quads round a centre at its centroid, a pentagon two quads
// and a triangle; a single-vertex constraint puts the centre on its point.
TEST(CentreFanTest, RoundHolesGetQuadsRoundACentre) {
  struct Case {
    int n;
    bool constrained;
    int quads, triangles;
  };
  for (const Case& c : {Case{6, false, 3, 0}, Case{5, false, 2, 1}, Case{6, true, 3, 0}}) {
    SCOPED_TRACE(c.n);
    HoleCase hole(RoundLoop(c.n));
    int index = -1;
    if (c.constrained) {
      hole.AddConstraint({GridVertex(9, 5)});
      index = hole.Associate();
      ASSERT_EQ(index, 0);
    }
    QVRDylFace* face = hole.CloseHole();
    QVRTestDebugCapture capture;
    ASSERT_EQ(hole.Engine().RemeshHole(face, index, hole.MeshReference()), 0) << capture.Text();
    const std::multiset<std::string> faces = hole.FillFaces(c.n);
    int quads = 0, triangles = 0;
    for (const std::string& f : faces) (std::count(f.begin(), f.end(), ' ') == 3 ? quads : triangles) += 1;
    EXPECT_EQ(quads, c.quads);
    EXPECT_EQ(triangles, c.triangles);
    const QVRMathPoint centre = hole.HoleVertex(2 * c.n + 1)->GetPoint();
    EXPECT_NEAR(centre.DistanceTo(c.constrained ? QVRMathPoint(9, 5, 0) : QVRMathPoint(8, 4, 0)), 0.0, 1e-9);
  }
}

// A boundary vertex with only its two hole edges at an even place of the fan gets a spoke of its
// own between two triangles, so that it does not end inside with two edges.
TEST(CentreFanTest, ValenceTwoBoundaryVertexGetsAnExtraSpoke) {
  HoleCase hole(RoundLoop(6));
  // Hole point 2 keeps only its hole edges: its spoke to the ring is taken out with its quads,
  // and one quad covers both of them.
  QVRDylMesh* mesh = hole.Mesh();
  QVRDylVertex* v2 = hole.HoleVertex(2);
  QVRListPtrQVRDylEdge* ring = nullptr;
  v2->GetEdges(ring);
  QVRDylEdge* spoke = nullptr;
  for (QVRDylEdge* e : ring->Vector())
    if (e->GetStartVertex()->GetIdentifier() > 6 || e->GetEndVertex()->GetIdentifier() > 6) spoke = e;
  ASSERT_NE(spoke, nullptr);
  ASSERT_EQ(mesh->RemoveEdge(spoke), QVRDylDiag_OK);
  QVRListPtrQVRDylEdge loop;
  QVRDylVertex* v1 = hole.HoleVertex(1);
  QVRDylVertex* v3 = hole.HoleVertex(3);
  QVRDylVertex* o1 = hole.HoleVertex(7);
  QVRDylVertex* o3 = hole.HoleVertex(9);
  QVRDylVertex* o2 = hole.HoleVertex(8);
  for (auto [a, b] : {std::pair{v1, o1}, std::pair{o1, o2}, std::pair{o2, o3}, std::pair{o3, v3}})
    loop.Append(mesh->FindEdge(a, b) ? mesh->FindEdge(a, b) : mesh->FindEdge(b, a));
  loop.Append(mesh->FindEdge(v3, v2) ? mesh->FindEdge(v3, v2) : mesh->FindEdge(v2, v3));
  loop.Append(mesh->FindEdge(v2, v1) ? mesh->FindEdge(v2, v1) : mesh->FindEdge(v1, v2));
  ASSERT_NE(mesh->CreateFace(loop), nullptr);
  ASSERT_EQ(v2->GetValence(), 2);
  // Round holes go to the fan; V1 of the fan is hole point 1, so point 2 is at an even place.
  QVRDylFace* face = hole.CloseHole();
  QVRTestDebugCapture capture;
  ASSERT_EQ(hole.Engine().RemeshHole(face, -1, hole.MeshReference()), 0) << capture.Text();
  EXPECT_EQ(v2->GetValence(), 3);
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
}

// Coincident hole vertices have no main axis: the side-parity fill declines (the caller fills the
// hole another way) instead of dividing by a zero scatter.
TEST(SideParityFillTest, CoincidentVerticesAreDeclined) {
  HoleCase hole(std::vector<QVRMathPoint>(6, QVRMathPoint(8, 4, 0)));
  QVRListPtrQVRDylVertex vertices;
  QVRListPtrQVRDylEdge edges;
  hole.Lists(vertices, edges);
  bool taken = true;
  EXPECT_EQ(hole.Engine().FillHoleByCases(vertices, edges, hole.Mesh(), 0, true, taken), 0);
  EXPECT_FALSE(taken);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(hole.HoleVertex(k)->GetPoint(), QVRMathPoint(8, 4, 0));
}

// With a constraint and respacing allowed, the boundary vertices end evenly along each chain, the
// extremes fixed; without a constraint they stay.
TEST(SideParityFillTest, ConstrainedHoleBoundaryIsRespaced) {
  for (bool constrained : {false, true}) {
    SCOPED_TRACE(constrained);
    std::vector<QVRMathPoint> loop = ElongatedLoop(8, 4);
    loop[2] = loop[2] + QVRMathVector(0.6, 0, 0);
    HoleCase hole(loop);
    int index = -1;
    if (constrained) {
      hole.AddConstraint({GridVertex(7, 4)});
      index = hole.Associate();
    }
    QVRListPtrQVRDylVertex vertices;
    QVRListPtrQVRDylEdge edges;
    hole.Lists(vertices, edges);
    bool taken = false;
    QVRTestDebugCapture capture;
    ASSERT_EQ(hole.Engine().FillHoleByCases(vertices, edges, hole.Mesh(), index, true, taken), 0) << capture.Text();
    std::vector<double> gaps;
    for (int k = 1; k < 8; ++k) gaps.push_back(hole.HoleVertex(k + 1)->GetPoint().DistanceTo(hole.HoleVertex(k)->GetPoint()));
    const double spread = *std::max_element(gaps.begin(), gaps.end()) - *std::min_element(gaps.begin(), gaps.end());
    if (constrained) {
      EXPECT_LT(spread, 0.05);
    } else {
      EXPECT_GT(spread, 0.3);
    }
    EXPECT_EQ(hole.HoleVertex(1)->GetPoint(), loop[0]);
    EXPECT_EQ(hole.HoleVertex(8)->GetPoint(), loop[7]);
  }
}

// A hole vertex of valence two whose other face is a quad gets the quad's diagonal; one whose
// other face is a triangle is left alone; one beside a face of five or more edges (another hole
// not yet remeshed) is refused with the face left whole.
TEST(CheckInternalValenceTwoVertexTest, OnlyQuadsAreSplit) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> faces;
    int expected;
    int valenceAfter;
    int faceCount;
  };
  // Vertex 1 at the origin between the hole (below, open) and one face above.
  const std::vector<QVRMathPoint> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}};
  for (const Case& c : {Case{"pentagon", {{6, 1, 2, 3, 4}}, QVRDylDiag_UnexpectedConfiguration, 2, 1},
                        Case{"quad", {{1, 2, 3, 6}}, 0, 3, 2}, Case{"triangle", {{1, 2, 6}}, 0, 2, 1}}) {
    SCOPED_TRACE(c.name);
    QVRTestFaceMesh mesh{c.name, points, c.faces};
    QVRDylMesh* base = QVRTestBaseMeshes::ToBaseMesh(mesh);
    QVRGeoFactory factory;
    QVRTqmBaseMeshGeneration engine(&factory, nullptr);
    QVRListPtrQVRDylVertex* vertices = nullptr;
    base->GetVertices(vertices);
    QVRTestDebugCapture capture;
    EXPECT_EQ(engine.CheckInternalValenceTwoVertex((*vertices)[1], base), c.expected);
    EXPECT_EQ((*vertices)[1]->GetValence(), c.valenceAfter);
    EXPECT_EQ(base->GetNbFaces(), c.faceCount);
    EXPECT_EQ(base->Check(), QVRDylDiag_OK);
    base->Release();
  }
  QVRGeoFactory factory;
  QVRTqmBaseMeshGeneration engine(&factory, nullptr);
  EXPECT_EQ(engine.CheckInternalValenceTwoVertex(nullptr, nullptr), 5);
}

}  // namespace

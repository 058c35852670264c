// Base-mesh creation of the base-mesh generation: the engine's state, the creation from a face
// list, the valence-two repair, the border snap and the constraint association.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmBaseMeshGenerationLayoutCase.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRPWXError.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A base mesh of a face mesh, released at the end of the scope.
struct MeshHolder {
  explicit MeshHolder(QVRDylMesh* m) : mesh(m) {}
  ~MeshHolder() {
    if (mesh) mesh->Release();
  }
  MeshHolder(const MeshHolder&) = delete;
  MeshHolder& operator=(const MeshHolder&) = delete;
  QVRDylMesh* mesh;
};

QVRDylVertex* VertexAt(QVRDylMesh* mesh, const QVRMathPoint& p) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector())
    if (v->GetPoint().DistanceTo(p) < 1e-12) return v;
  return nullptr;
}

TEST(BaseMeshGenerationTest, NewEngineHoldsNothing) {
  QVRGeoFactory factory;
  QVRTqmBaseMeshGeneration engine(&factory, nullptr);
  EXPECT_EQ(engine.GetBaseMesh(), nullptr);
  EXPECT_EQ(engine.GetMappingOperator(), nullptr);
  EXPECT_EQ(engine.GetNbHoles(), 0);
  QVRRawCollfloat nodes;
  nodes.Append(1.0f);
  engine.GetNodeCoordinates(nodes);
  EXPECT_TRUE(nodes.IsEmpty());
  // The mapping is off: nothing to do. Once on, there is no base mesh to map.
  EXPECT_EQ(engine.RunComputeP2QMappingOperator(), 0);
  engine.SetComputeP2QMapping();
  QVRTestDebugCapture capture;
  EXPECT_EQ(engine.RunComputeP2QMappingOperator(), 1);
  EXPECT_TRUE(capture.Contains("@@@@ Erreur dans QVRTqmBaseMeshGeneration::RunComputeP2QMappingOperator(), Diag = " +
                               std::string(ToString(QVRDylDiag_NoMemory))));
}

// Each step refuses its missing inputs with its code, and never crashes.
TEST(BaseMeshGenerationTest, MissingInputsGiveTheStepsCodes) {
  QVRGeoFactory factory;
  QVRTqmBaseMeshGeneration engine(&factory, nullptr);
  QVRTestDebugCapture capture;
  EXPECT_EQ(engine.RunIntersection(), 1);
  EXPECT_EQ(engine.BuildBaseMesh(), 1);
  EXPECT_EQ(engine.DetectAndRepairInternalValenceTwoVertices(nullptr), QVRDylDiag_MissingMesh);
  EXPECT_EQ(engine.SnapBorderToPolygonHoles(nullptr, nullptr), QVRDylDiag_NoMesh);
  QVRListPtrQVRDylFace holes;
  EXPECT_EQ(engine.ComputeConstraintAssociation(holes), QVRDylDiag_NoMemory);
  QVRListPtrQVRDylEdge chords;
  QVRListPtrQVRDylFace faces;
  QVRDylVertex* extremes[2] = {nullptr, nullptr};
  EXPECT_EQ(engine.RemeshWithConstraint(extremes, chords, faces, nullptr, -1), 0);
  EXPECT_EQ(engine.RemeshWithConstraint(extremes, chords, faces, nullptr, 0), QVRDylDiag_MissingMesh);
  QVRListPtrQVRDylVertex vertices;
  QVRListPtrQVRDylEdge edges;
  bool taken = true;
  EXPECT_EQ(engine.FillHoleByCases(vertices, edges, nullptr, -1, true, taken), QVRDylDiag_MissingMesh);
  EXPECT_FALSE(taken);
  EXPECT_EQ(engine.ConstraintDistance(nullptr, nullptr), -1.0);
}

// The mapping of a base mesh made from a layout: a working mapping operator when the faces-support
// extraction succeeds; a failed extraction (here: no flow to cut the polygon along) is the step's
// failure, with no mapping operator kept, instead of a success without one.
TEST(BaseMeshGenerationTest, MappingReportsAFailedExtraction) {
  QVRTestLayoutCase layout(8, 6);
  layout.AddLines({0.0, 3.0, 6.0}, {0.0, 4.0, 8.0});
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0);
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  engine.SetComputeP2QMapping();
  ASSERT_EQ(engine.RunCreateBaseMesh(true), 0) << capture.Text();
  QVRKyvSubdivisionMappingOperator* mapping = engine.GetMappingOperator();
  EXPECT_NE(mapping, nullptr);
  if (mapping) mapping->Release();
  engine.SetGradientFlowSelection(QVRRawCollint(), QVRTqmSegmentMasks());
  engine.SetIsoFlowSelection(QVRRawCollint(), QVRTqmSegmentMasks());
  EXPECT_NE(engine.ComputeP2QMapping(), 0);
  EXPECT_EQ(engine.GetMappingOperator(), nullptr);
  EXPECT_EQ(engine.RunComputeP2QMappingOperator(), 1);
}

// Every polygon vertex on a scan: the edges of the base mesh that run along the iso flow traced on
// a closed constraint, between nodes on no constraint, get the value 100; the others keep 0.
TEST(CreateBaseMeshTest, EdgesAlongTheScannedClosedIsoFlowGetTheValue100) {
  QVRTestLayoutCase layout(8, 6);
  layout.AddLines({0.0, 3.0, 6.0}, {0.0, 8.0});
  layout.Iso().closedFlows.Append(layout.AddIso(4.0));
  QVRGeoFactory& factory = layout.Field().Factory();
  QVRFyrSetOfScans* scans = factory.CreateFyrSetOfScans();
  QVRFyrScan* scan = factory.CreateFyrScan(layout.Field().Polygon());
  for (int p = 1; p <= layout.Field().Polygon()->GetNbPoints(); ++p) scan->AddPointNumber(p);
  scans->AddScan(scan);
  layout.Engine().SetScanSet(scans);
  QVRTestDebugCapture capture;
  ASSERT_EQ(layout.Intersect(), 0) << capture.Text();
  ASSERT_EQ(layout.Engine().BuildBaseMesh(), 0) << capture.Text();
  MeshHolder mesh(layout.Engine().GetBaseMesh());
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh.mesh->GetEdges(edges);
  int marked = 0;
  for (QVRDylEdge* e : edges->Vector()) {
    if (e->GetValue() != 100) continue;
    ++marked;
    EXPECT_EQ(e->GetStartVertex()->GetPoint().x(), 4.0);
    EXPECT_EQ(e->GetEndVertex()->GetPoint().x(), 4.0);
  }
  EXPECT_EQ(marked, 2);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh.mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector()) EXPECT_EQ(v->GetValue(), 0.0);
  factory.Remove(scans);
}

struct FaceListCase {
  const char* name;
  std::vector<int> list;
  QVRDylDiag expected;
};

// The case's name in the test listings.
void PrintTo(const FaceListCase& c, std::ostream* out) { *out << c.name; }

class CreateBaseMeshListTest : public ::testing::TestWithParam<FaceListCase> {};

// A face list that is not well formed is refused before any mesh is made.
TEST_P(CreateBaseMeshListTest, MalformedListsAreRefused) {
  const FaceListCase& c = GetParam();
  QVRGeoFactory factory;
  QVRTqmBaseMeshGeneration engine(&factory, nullptr);
  QVRRawCollfloat nodes;
  for (float x : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f}) nodes.Append(x);
  QVRRawCollint list;
  for (int n : c.list) list.Append(n);
  MeshHolder before(QVRDylCreateMesh());
  QVRDylMesh* mesh = before.mesh;
  EXPECT_EQ(engine.CreateBaseMesh(nodes, list, 1, mesh), c.expected);
  EXPECT_EQ(mesh, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lists, CreateBaseMeshListTest,
                         ::testing::Values(FaceListCase{"NodeOutOfRange", {1, 2, 4, -1, 0}, QVRDylDiag_NullEdge},
                                           FaceListCase{"NodeZeroInFace", {1, -3, 2, -1, 0}, QVRDylDiag_NullEdge},
                                           FaceListCase{"UnclosedFace", {1, 2, 3}, QVRDylDiag_NullEdge}),
                         [](const ::testing::TestParamInfo<FaceListCase>& info) { return info.param.name; });

// Two pieces that share no edge both reach the mesh, each with its own orientation; a node that no
// face uses still becomes a vertex (node n is vertex n).
TEST(CreateBaseMeshTest, EveryPieceAndEveryNodeIsKept) {
  QVRTestFaceMesh pieces{"two squares and a lone point",
                         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}, {9, 9, 0}},
                         {{1, 2, 3, 4}, {5, 8, 7, 6}}};
  QVRRawColldouble coordinates;
  QVRRawCollint list;
  QVRTestBaseMeshes::ToLists(pieces, coordinates, list);
  QVRRawCollfloat nodes;
  for (double x : coordinates.Vector()) nodes.Append(static_cast<float>(x));
  QVRGeoFactory factory;
  QVRTqmBaseMeshGeneration engine(&factory, nullptr);
  QVRDylMesh* raw = nullptr;
  QVRTestDebugCapture capture;
  EXPECT_EQ(engine.CreateBaseMesh(nodes, list, 2, raw), QVRDylDiag_OK) << capture.Text();
  MeshHolder mesh(raw);
  ASSERT_NE(mesh.mesh, nullptr);
  EXPECT_EQ(mesh.mesh->GetNbFaces(), 2);
  EXPECT_EQ(mesh.mesh->GetNbVertices(), 9);
  EXPECT_EQ(mesh.mesh->GetNbEdges(), 8);
  EXPECT_TRUE(capture.Contains("Infos Base Mesh: 2 faces, 8 edges, 9 vertex\n"));
}

// No face listed: the platform's null error is raised for the operator's run to catch.
TEST(BuildBaseMeshTest, NoFaceRaisesThePlatformsNullError) {
  QVRTestLayoutCase layout(4, 4);
  QVRTestDebugCapture capture;
  QVRTqmBaseMeshGeneration empty(&layout.Field().Factory(), layout.Field().Polygon());
  EXPECT_THROW(empty.BuildBaseMesh(), QVRError);
  EXPECT_TRUE(capture.Contains(" ----- Erreur dans CreateBaseMesh : divergence dans le nombre de faces"));
  EXPECT_EQ(empty.GetBaseMesh(), nullptr);
  EXPECT_FALSE(layout.Field().Polygon()->IsInSession());
}

struct ValenceCase {
  const char* name;
  std::vector<std::vector<int>> faces;
  QVRDylDiag expected;
  int valence;  // of point 1 after the repair
  int faces_after;
};

// The case's name in the test listings.
void PrintTo(const ValenceCase& c, std::ostream* out) { *out << c.name; }

class ValenceTwoRepairTest : public ::testing::TestWithParam<ValenceCase> {};

// Point 1 has two edges, to points 2 and 4, between the faces listed.
TEST_P(ValenceTwoRepairTest, QuadsBesideTheVertexAreSplit) {
  const ValenceCase& c = GetParam();
  QVRTestFaceMesh shape{c.name, {{0, -0.2, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, c.faces};
  MeshHolder mesh(QVRTestBaseMeshes::ToBaseMesh(shape));
  QVRGeoFactory factory;
  QVRTqmBaseMeshGeneration engine(&factory, nullptr);
  QVRTestDebugCapture capture;
  EXPECT_EQ(engine.DetectAndRepairInternalValenceTwoVertices(mesh.mesh), c.expected) << capture.Text();
  EXPECT_TRUE(capture.Contains("Des vertex de valence 2 interne ont été détectés -> Correction...\n"));
  EXPECT_EQ(VertexAt(mesh.mesh, {0, -0.2, 0})->GetValence(), c.valence);
  EXPECT_EQ(mesh.mesh->GetNbFaces(), c.faces_after);
  EXPECT_EQ(mesh.mesh->Check(), QVRDylDiag_OK);
  if (c.expected == QVRDylDiag_UnexpectedConfiguration) {
    EXPECT_TRUE(capture.Contains("@@@@@@@ KO: Config étrange (Tri/Tri) dans DetectAndRepairInternalValenceTwoVertices\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ValenceTwoRepairTest,
    ::testing::Values(ValenceCase{"QuadAndTriangle", {{4, 1, 2, 3}, {2, 1, 4}}, QVRDylDiag_OK, 3, 3},
                      ValenceCase{"TwoQuads", {{4, 1, 2, 3}, {2, 1, 4, 5}}, QVRDylDiag_OK, 4, 4},
                      ValenceCase{"OnTheBorder", {{4, 1, 2, 3}}, QVRDylDiag_OK, 2, 1},
                      ValenceCase{"TwoTriangles", {{4, 1, 2}, {2, 1, 4}}, QVRDylDiag_UnexpectedConfiguration, 2, 2}),
    [](const ::testing::TestParamInfo<ValenceCase>& info) { return info.param.name; });

// The polygon [0, 2]^2 whose bottom side bulges out to (1, -0.5) between (0.5, 0) and (1.5, 0),
// under a base mesh of the one quad [0, 2]^2.
class BorderSnapCase {
public:
  BorderSnapCase(bool clockwise, bool dip) {
    QVRTestMesh sheet = QVRTestSurfaces::Rectangle(4, 4, 2.0, 2.0);
    if (dip) {
      // The border dips into the square instead.
      sheet.points[2] = QVRMathPoint(1.0, 0.3, 0.0);
    } else {
      sheet.points.emplace_back(1.0, -0.5, 0.0);
      const int bulge = static_cast<int>(sheet.points.size());
      sheet.triangles.push_back({2, bulge, 3});
      sheet.triangles.push_back({3, bulge, 4});
    }
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, sheet);
    std::vector<int> quad = {1, 2, 3, 4};
    if (clockwise) quad = {1, 4, 3, 2};
    m_mesh = QVRTestBaseMeshes::ToBaseMesh({"square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {quad}});
  }
  ~BorderSnapCase() {
    m_mesh->Release();
    m_factory.Remove(m_polygon);
  }
  BorderSnapCase(const BorderSnapCase&) = delete;
  BorderSnapCase& operator=(const BorderSnapCase&) = delete;
  QVRGeoFactory& Factory() { return m_factory; }
  QVRFyrPolygon* Polygon() { return m_polygon; }
  QVRDylMesh* Mesh() { return m_mesh; }

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRDylMesh* m_mesh = nullptr;
};

struct SnapCase {
  const char* name;
  bool clockwise;
  bool dip;
  double distance;
  int faces;
};

// The case's name in the test listings.
void PrintTo(const SnapCase& c, std::ostream* out) { *out << c.name; }

class BorderSnapTest : public ::testing::TestWithParam<SnapCase> {};

// A border edge under which the polygon's border bulges out further than the snap distance gets
// a triangle to the farthest border vertex, whichever way the face runs; a border that dips into
// the face gets none.
TEST_P(BorderSnapTest, BulgesBeyondTheDistanceGetATriangle) {
  const SnapCase& c = GetParam();
  BorderSnapCase snap(c.clockwise, c.dip);
  QVRTqmBaseMeshGeneration engine(&snap.Factory(), snap.Polygon());
  engine.SetSplitOptions(true, 0.7853981633974483, c.distance);
  EXPECT_EQ(engine.SnapBorderToPolygonHoles(snap.Mesh(), snap.Polygon()), QVRDylDiag_OK);
  EXPECT_EQ(snap.Mesh()->GetNbFaces(), c.faces);
  EXPECT_EQ(snap.Mesh()->GetNbVertices(), 4 + c.faces - 1);
  if (c.faces == 2) {
    EXPECT_NE(VertexAt(snap.Mesh(), {1.0, -0.5, 0.0}), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Bulges, BorderSnapTest,
                         ::testing::Values(SnapCase{"BeyondTheDistance", false, false, 0.1, 2},
                                           SnapCase{"FaceClockwise", true, false, 0.1, 2},
                                           SnapCase{"WithinTheDistance", false, false, 1.0, 1},
                                           SnapCase{"DipOnTheFarSide", false, true, 0.1, 1}),
                         [](const ::testing::TestParamInfo<SnapCase>& info) { return info.param.name; });

// A polygon without border leaves the base mesh as it is.
TEST(BorderSnapTest, PolygonWithoutHoleChangesNothing) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  MeshHolder mesh(QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(1, 1)));
  QVRTqmBaseMeshGeneration engine(&factory, polygon);
  EXPECT_EQ(engine.SnapBorderToPolygonHoles(mesh.mesh, polygon), QVRDylDiag_NoMesh);
  EXPECT_EQ(mesh.mesh->GetNbFaces(), 1);
  factory.Remove(polygon);
}

// A boundary loop whose sides have no triangle gives no proximity: no edge counts as lying along
// the polygon's border (instead of a comparison with NaN).
TEST(BorderProximityTest, NoQualifyingSideMeansNoBorderEdge) {
  QVRTestLayoutCase layout(4, 4);
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  EXPECT_GT(engine.ComputeBorderProximity(), 0.0);
  QVRRawCollint loops;
  for (int v : {1, 13, 25}) loops.Append(v);
  engine.SetBoundaryLoops(loops);
  const double distance = engine.ComputeBorderProximity();
  EXPECT_LT(distance, 0.0);
  MeshHolder mesh(QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(1, 1)));
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh.mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges->Vector()) EXPECT_FALSE(engine.IsEdgeOnPolygonBorder(distance, e));
}

struct BesideBorderCase {
  const char* name;
  std::vector<std::pair<int, int>> removed;  // quads (i, j) of the 4 x 5 sheet
  size_t holeEdges;
};

void PrintTo(const BesideBorderCase& c, std::ostream* out) { *out << c.name; }

class HolesBesideBorderTest : public ::testing::TestWithParam<BesideBorderCase> {};

// A 4 x 5 sheet on the 4 x 5 rectangle whose second column of points lies within half the border
// proximity of the left side: a hole in the second column has its left edge along the border, yet
// the polygon has one boundary loop, so the hole is not a border of the surface.
TEST_P(HolesBesideBorderTest, OnlyAsManyLoopsAsThePolygonHasStayBorders) {
  QVRTestLayoutCase layout(4, 5);
  QVRTqmBaseMeshGeneration& engine = layout.Engine();
  const double distance = engine.ComputeBorderProximity();
  ASSERT_GT(distance, 0.0);
  ASSERT_LT(distance, 0.5);
  const QVRTestFaceMesh grid = QVRTestBaseMeshes::QuadGrid(4, 5);
  QVRTestFaceMesh sheet{grid.name, grid.points, {}};
  for (QVRMathPoint& p : sheet.points)
    if (p.x() == 1.0) p = QVRMathPoint(0.5 * distance, p.y(), 0.0);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 4; ++i)
      if (std::find(GetParam().removed.begin(), GetParam().removed.end(), std::make_pair(i, j)) ==
          GetParam().removed.end())
        sheet.faces.push_back(grid.faces[4 * j + i]);
  MeshHolder mesh(QVRTestBaseMeshes::ToBaseMesh(sheet));
  std::unordered_set<const QVRDylEdge*> holes;
  ASSERT_EQ(engine.FindHolesBesideBorder(mesh.mesh, distance, holes), QVRDylDiag_OK);
  EXPECT_EQ(holes.size(), GetParam().holeEdges);
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh.mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges->Vector()) {
    QVRDylVertex *a = nullptr, *b = nullptr;
    e->GetVertices(a, b);
    const bool outer = e->GetNbFaces() == 1 && (a->GetPoint().x() == 0.0 || a->GetPoint().x() == 4.0 ||
                                                 a->GetPoint().y() == 0.0 || a->GetPoint().y() == 5.0) &&
                       (b->GetPoint().x() == 0.0 || b->GetPoint().x() == 4.0 || b->GetPoint().y() == 0.0 ||
                        b->GetPoint().y() == 5.0);
    EXPECT_EQ(holes.count(e), GetParam().holeEdges > 0 && !outer && e->GetNbFaces() == 1 ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, HolesBesideBorderTest,
                         ::testing::Values(BesideBorderCase{"NoHole", {}, 0},
                                           BesideBorderCase{"HoleAwayFromTheBorder", {{2, 2}}, 0},
                                           BesideBorderCase{"HoleBesideTheBorder", {{1, 1}}, 4},
                                           BesideBorderCase{"TwoHolesBesideTheBorder", {{1, 1}, {1, 3}}, 8}),
                         [](const ::testing::TestParamInfo<BesideBorderCase>& info) { return info.param.name; });

// Hole faces of a 6 x 4 sheet of quads (the faces listed are taken out of it and closed again).
class AssociationCase {
public:
  AssociationCase() {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::Rectangle(6, 4, 6.0, 4.0));
    m_mesh = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(6, 4));
    m_engine = std::make_unique<QVRTqmBaseMeshGeneration>(&m_factory, m_polygon);
    m_engine->SetP2QConstraints(&m_constraints);
  }
  ~AssociationCase() {
    m_engine.reset();
    for (QVRTqmP2QConstraint* c : m_constraints.Vector()) c->Release();
    m_mesh->Release();
    m_factory.Remove(m_polygon);
  }
  AssociationCase(const AssociationCase&) = delete;
  AssociationCase& operator=(const AssociationCase&) = delete;

  /// The quad (i, j) of the sheet, as a hole face.
  QVRDylFace* Hole(int i, int j) {
    QVRListPtrQVRDylFace* faces = nullptr;
    m_mesh->GetFaces(faces);
    return (*faces)[6 * j + i + 1];
  }
  /// Polygon vertex (i, j) of the 6 x 4 rectangle.
  static int Vertex(int i, int j) { return 7 * j + i + 1; }
  void AddConstraint(const std::vector<int>& vertices, bool closed = false) {
    auto* c = new QVRTqmP2QConstraint;
    for (int v : vertices) c->AddVertex(v);
    c->SetClosed(closed ? 1 : 0);
    m_constraints.Append(c);
  }
  QVRTqmBaseMeshGeneration& Engine() { return *m_engine; }
  QVRGeoFactory& Factory() { return m_factory; }
  QVRListPtrQVRTqmP2QConstraint& Constraints() { return m_constraints; }

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRDylMesh* m_mesh = nullptr;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
  std::unique_ptr<QVRTqmBaseMeshGeneration> m_engine;
};

TEST(ConstraintAssociationTest, EmptyListsGiveNoAssociation) {
  AssociationCase c;
  QVRListPtrQVRDylFace none;
  EXPECT_EQ(c.Engine().ComputeConstraintAssociation(none), 0);
  EXPECT_EQ(c.Engine().GetHoleConstraint(1), -1);
  QVRListPtrQVRDylFace holes;
  holes.Append(c.Hole(1, 1));
  holes.Append(nullptr);
  EXPECT_EQ(c.Engine().ComputeConstraintAssociation(holes), QVRDylDiag_FaceRefused);
  holes.RemoveLast();
  EXPECT_EQ(c.Engine().ComputeConstraintAssociation(holes), 0);
  EXPECT_EQ(c.Engine().GetHoleConstraint(1), -1);
}

// The nearest hole takes a single-vertex constraint; the other hole keeps none.
TEST(ConstraintAssociationTest, NearestHoleTakesTheConstraint) {
  AssociationCase c;
  c.AddConstraint({AssociationCase::Vertex(4, 2)});
  QVRListPtrQVRDylFace holes;
  holes.Append(c.Hole(0, 0));
  holes.Append(c.Hole(4, 2));
  ASSERT_EQ(c.Engine().ComputeConstraintAssociation(holes), 0);
  EXPECT_EQ(c.Engine().GetHoleConstraint(1), -1);
  EXPECT_EQ(c.Engine().GetHoleConstraint(2), 0);
  QVRMathPoint point;
  ASSERT_TRUE(c.Engine().GetConstraintPoint(0, point));
  EXPECT_EQ(point, QVRMathPoint(4, 2, 0));
  EXPECT_EQ(c.Engine().GetConstraintScan(0), nullptr);
}

// More constraints than holes: a constraint touching the polygon's boundary loops is passed over
// for the next nearest free one within the threshold, and a constraint whose distance cannot be
// measured never wins.
TEST(ConstraintAssociationTest, BoundaryConstraintsAndUnmeasurableOnesArePassedOver) {
  AssociationCase c;
  QVRRawCollint boundary;
  for (int i = 0; i <= 6; ++i) boundary.Append(AssociationCase::Vertex(i, 0));
  c.Engine().SetBoundaryLoops(boundary);
  c.AddConstraint({AssociationCase::Vertex(0, 0)});  // as near as the next, on the boundary
  c.AddConstraint({999});                            // not a polygon vertex
  c.AddConstraint({AssociationCase::Vertex(1, 2)});
  QVRListPtrQVRDylFace holes;
  holes.Append(c.Hole(1, 0));
  QVRTestDebugCapture capture;
  ASSERT_EQ(c.Engine().ComputeConstraintAssociation(holes), QVRDylDiag_NoMemory);
  c.Constraints()[2]->ReplaceVertexNum(1, AssociationCase::Vertex(6, 4));
  ASSERT_EQ(c.Engine().ComputeConstraintAssociation(holes), 0);
  EXPECT_EQ(c.Engine().GetHoleConstraint(1), 2);
  EXPECT_EQ(c.Engine().ConstraintDistance(c.Constraints()[1], c.Hole(1, 0)), 1.0);
}

// A curve constraint gets a scan of its points, closed as the constraint is, which the next
// clearing removes from the factory.
TEST(ConstraintAssociationTest, CurveConstraintsGetAScanRemovedByTheClearing) {
  AssociationCase c;
  const int before = c.Factory().GetLiveCount();
  c.AddConstraint({AssociationCase::Vertex(1, 1), AssociationCase::Vertex(2, 1), AssociationCase::Vertex(3, 1),
                   AssociationCase::Vertex(3, 2), AssociationCase::Vertex(1, 2)},
                  true);
  QVRListPtrQVRDylFace holes;
  holes.Append(c.Hole(4, 3));
  QVRTestDebugCapture capture;
  ASSERT_EQ(c.Engine().ComputeConstraintAssociation(holes), 0);
  QVRFyrScan* scan = c.Engine().GetConstraintScan(0);
  ASSERT_NE(scan, nullptr);
  EXPECT_TRUE(scan->IsClosed());
  EXPECT_EQ(scan->GetNbPoints(), 5);
  EXPECT_TRUE(capture.Contains("Création du scan #" + std::to_string(scan->GetIdentifier()) + " pour la contrainte #1\n"));
  EXPECT_EQ(c.Engine().GetHoleConstraint(1), 0);
  EXPECT_EQ(c.Factory().GetLiveCount(), before + 1);
  c.Engine().ClearConstraintScans();
  EXPECT_EQ(c.Factory().GetLiveCount(), before);
  EXPECT_EQ(c.Engine().GetConstraintScan(0), nullptr);
}

}  // namespace

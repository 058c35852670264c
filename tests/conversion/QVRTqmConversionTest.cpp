// The whole conversion, as a caller runs it: field, flows, counts, intersection and base mesh.

#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRDylMesh.h"
#include "QVRMeshValidity.h"
#include "QVRFyrPolygon.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMathConstants.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRObjPolygonIO.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Loop = std::vector<int>;

// A polygon converted through the operator; the base mesh is held with one reference.
class Conversion {
public:
  explicit Conversion(QVRFyrPolygon* polygon) : m_polygon(polygon) {}
  ~Conversion() {
    if (m_mesh) m_mesh->Release();
    m_operator.reset();
    for (QVRTqmP2QConstraint* c : m_constraints) c->Release();
    if (m_polygon) m_factory.Remove(m_polygon);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  static std::unique_ptr<Conversion> Of(const QVRTestMesh& mesh) {
    auto c = std::make_unique<Conversion>(nullptr);
    c->m_polygon = QVRTestMeshes::ToPolygon(c->m_factory, mesh);
    return c;
  }
  static std::unique_ptr<Conversion> OfFile(const std::string& path) {
    auto c = std::make_unique<Conversion>(nullptr);
    std::string error;
    c->m_polygon = QVRObjPolygonIO::Read(&c->m_factory, path, error);
    return c;
  }

  QVRFyrPolygon* Polygon() const { return m_polygon; }
  void AddConstraint(const Loop& vertices, double value, bool closed) {
    auto* c = new QVRTqmP2QConstraint;
    for (int v : vertices) c->AddVertex(v);
    c->SetValue(value);
    c->SetClosed(closed ? 1 : 0);
    m_constraints.push_back(c);
  }
  /// Every border loop a closed constraint, the first of value 0, the others 1.
  void ConstrainBorders() {
    for (const Loop& loop : BorderLoops()) AddConstraint(loop, m_constraints.empty() ? 0.0 : 1.0, true);
  }
  /// The border loops, each vertex once.
  std::vector<Loop> BorderLoops() const {
    std::vector<Loop> loops;
    QVRFyrSetOfScans* borders = m_polygon->GetBorders();
    for (int k = 1; borders && k <= borders->GetNbScans(); ++k) {
      const QVRFyrScan* scan = borders->GetScan(k);
      Loop loop;
      for (int p = 1; p < scan->GetNbPoints(); ++p) loop.push_back(m_polygon->GetVertexOfPoint(scan->GetPointNumber(p)));
      loops.push_back(loop);
    }
    if (borders) m_factory.Remove(borders);
    return loops;
  }

  /// Runs the conversion with the given numbers of gradient and iso flows; the first failing
  /// run's code, 0 on success.
  int Run(int gradients, int isos, bool mapping = false) {
    m_operator.reset(QVRTqmCreatePolygonToBaseMesh(&m_factory, m_polygon, nullptr));
    m_operator->SetNbFlows(1, gradients);
    m_operator->SetNbFlows(2, isos);
    m_mapping = mapping;
    if (mapping) m_operator->SetComputeP2QMapping();
    return RunSteps();
  }
  /// Runs the conversion with both families of flows at the spacing, in model units.
  int RunAtSpacing(double spacing, bool mapping = false) {
    m_operator.reset(QVRTqmCreatePolygonToBaseMesh(&m_factory, m_polygon, nullptr));
    m_operator->SetDistance(1, spacing);
    m_operator->SetDistance(2, spacing);
    m_mapping = mapping;
    if (mapping) m_operator->SetComputeP2QMapping();
    return RunSteps();
  }
  QVRDylMesh* Mesh() const { return m_mesh; }
  QVRTqmPolygonToBaseMesh& Operator() const { return *m_operator; }

  /// The runs of one conversion on the operator set up; the first failing run's code, 0 on success.
  int RunSteps() {
    // A conversion run again gives up the base mesh of the run before.
    if (m_mesh) std::exchange(m_mesh, nullptr)->Release();
    for (QVRTqmP2QConstraint* c : m_constraints) m_operator->AddConstraint(c);
    for (int (QVRTqmPolygonToBaseMesh::*run)() :
         {&QVRTqmPolygonToBaseMesh::Run_ComputeFlowLines, &QVRTqmPolygonToBaseMesh::RunIso,
          &QVRTqmPolygonToBaseMesh::RunGrd, &QVRTqmPolygonToBaseMesh::Run_Intersection})
      if (int r = (m_operator.get()->*run)()) return r;
    if (int r = m_operator->Run_CreateBaseMesh(m_mapping)) return r;
    m_mesh = m_operator->GetBaseMesh();
    return m_mesh ? 0 : -100;
  }

  /// Kept flows of the type (1 gradient, 2 iso) that have points.
  int KeptFlows(int type) const {
    int count = 0;
    int* pointCounts = nullptr;
    QVRMathPoint*** points = nullptr;
    if (type == 1)
      m_operator->GetGrdFlows(count, pointCounts, points);
    else
      m_operator->GetIsoFlows(count, pointCounts, points);
    int kept = 0;
    for (int k = 0; k < count; ++k) kept += pointCounts[k] > 0 ? 1 : 0;
    return kept;
  }

private:
  mutable QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon;
  std::vector<QVRTqmP2QConstraint*> m_constraints;
  std::unique_ptr<QVRTqmPolygonToBaseMesh> m_operator;
  QVRDylMesh* m_mesh = nullptr;
  bool m_mapping = false;
};

std::vector<QVRDylVertex*> Vertices(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* list = nullptr;
  mesh->GetVertices(list);
  return list->Vector();
}

std::vector<QVRDylFace*> Faces(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* list = nullptr;
  mesh->GetFaces(list);
  return list->Vector();
}

using QVRTestBaseMeshes::CountFacesOfSize;
using QVRTestBaseMeshes::CountInnerVerticesNotOfValence;

int CountVertices(QVRDylMesh* mesh, bool inner, int valence) {
  int count = 0;
  for (QVRDylVertex* v : Vertices(mesh))
    count += v->GetValence() > 0 && v->IsInner() == inner && v->GetValence() == valence ? 1 : 0;
  return count;
}

int BorderLoops(QVRDylMesh* mesh) {
  // Each loop of a mesh whose border vertices all have two border edges: border edges / loops
  // are counted through the vertices walked.
  std::vector<QVRDylEdge*> border;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges->Vector())
    if (e->IsOnBorder()) border.push_back(e);
  std::vector<unsigned char> seen(border.size(), 0);
  int loops = 0;
  for (size_t s = 0; s < border.size(); ++s) {
    if (seen[s]) continue;
    ++loops;
    std::vector<size_t> stack{s};
    seen[s] = 1;
    while (!stack.empty()) {
      const QVRDylEdge* e = border[stack.back()];
      stack.pop_back();
      for (size_t o = 0; o < border.size(); ++o) {
        if (seen[o]) continue;
        QVRDylVertex *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
        e->GetVertices(a, b);
        border[o]->GetVertices(c, d);
        if (a == c || a == d || b == c || b == d) {
          seen[o] = 1;
          stack.push_back(o);
        }
      }
    }
  }
  return loops;
}

double BoxDiagonal(QVRFyrPolygon* polygon) { return polygon->GetBoundingBox().GetDiagonal(); }

// Distance from p to the polygon, and the unit normal of the triangle it projects into.
double DistanceToSurface(QVRFyrPolygon* polygon, const QVRMathPoint& p, QVRMathVector* normal = nullptr) {
  QVRMathPoint foot;
  int kind = -1, number = -1, second = -1;
  if (polygon->ProjectPoint(foot, p, kind, number, second) < 0) return 1e300;
  if (normal) {
    QVRRawCollint triangles;
    int t = number;
    if (kind == 0) polygon->GetTrianglesAroundVertex(number, triangles);
    if (kind == 1) {
      int t2 = 0;
      polygon->GetTrianglesAroundEdge(number, second, t, t2);
    }
    if (kind == 0 && !triangles.IsEmpty()) t = triangles[1];
    polygon->GetTriangleNormal(t, *normal);
  }
  return p.DistanceTo(foot);
}

// Distance from p to the border sides of the polygon.
double DistanceToBorder(const std::vector<std::pair<QVRMathPoint, QVRMathPoint>>& sides, const QVRMathPoint& p) {
  double best = 1e300;
  for (const auto& [a, b] : sides) {
    const QVRMathVector ab = b - a;
    const double t = ab.SquareNorm() > 0 ? std::clamp((p - a).Dot(ab) / ab.SquareNorm(), 0.0, 1.0) : 0.0;
    best = std::min(best, p.DistanceTo(a + ab * t));
  }
  return best;
}

std::vector<std::pair<QVRMathPoint, QVRMathPoint>> BorderSides(const Conversion& c) {
  std::vector<std::pair<QVRMathPoint, QVRMathPoint>> sides;
  for (const Loop& loop : c.BorderLoops())
    for (size_t k = 0; k < loop.size(); ++k) {
      QVRMathPoint a, b;
      c.Polygon()->GetVertexCoordinates(loop[k], a);
      c.Polygon()->GetVertexCoordinates(loop[(k + 1) % loop.size()], b);
      sides.emplace_back(a, b);
    }
  return sides;
}

// A sound base mesh of the surface: both checks pass, faces are quads (or the triangles of split
// cells and remeshed holes), no face folds against the surface, every vertex lies on the surface
// and every border vertex on its border.
void ExpectSoundBaseMesh(const Conversion& c, double minimumQuadShare) {
  QVRDylMesh* mesh = c.Mesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
  const double tolerance = 1e-3 * BoxDiagonal(c.Polygon());
  const std::vector<QVRDylFace*> faces = Faces(mesh);
  ASSERT_FALSE(faces.empty());
  int quads = 0;
  for (QVRDylFace* f : faces) {
    EXPECT_TRUE(f->GetNbEdges() == 3 || f->GetNbEdges() == 4) << "face " << f->GetIdentifier();
    quads += f->GetNbEdges() == 4 ? 1 : 0;
    // At each corner (a point of the surface) the face turns the surface's way.
    const int n = f->GetNbEdges();
    for (int k = 1; k <= n; ++k) {
      const QVRMathPoint p = f->GetVertex(k)->GetPoint();
      const QVRMathVector corner =
          (f->GetVertex(k % n + 1)->GetPoint() - p).Cross(f->GetVertex((k + n - 2) % n + 1)->GetPoint() - p);
      QVRMathVector surfaceNormal;
      DistanceToSurface(c.Polygon(), p, &surfaceNormal);
      EXPECT_GT(corner.Dot(surfaceNormal), 0.0) << "face " << f->GetIdentifier() << " folds at corner " << k;
    }
  }
  EXPECT_GE(quads, minimumQuadShare * faces.size());
  const auto sides = BorderSides(c);
  for (QVRDylVertex* v : Vertices(mesh)) {
    EXPECT_LT(DistanceToSurface(c.Polygon(), v->GetPoint()), tolerance) << "vertex " << v->GetIdentifier();
    if (v->IsOnBorder()) {
      EXPECT_LT(DistanceToBorder(sides, v->GetPoint()), tolerance) << "vertex " << v->GetIdentifier();
    }
  }
}

// The planar rectangle with its left side at 0 and its right side at 1: the base mesh is a grid
// of quads, one row per pair of neighbouring kept gradient flows and one column per pair of
// neighbouring kept iso flows.
TEST(ConversionTest, PlanarRectangleGivesAGridOfQuads) {
  const int nx = 16, ny = 10;
  auto c = Conversion::Of(QVRTestMeshes::Rectangle(nx, ny, 0.5, 0.5));
  Loop left, right;
  for (int j = 0; j <= ny; ++j) {
    left.push_back(j * (nx + 1) + 1);
    right.push_back(j * (nx + 1) + nx + 1);
  }
  c->AddConstraint(left, 0.0, false);
  c->AddConstraint(right, 1.0, false);
  QVRTestDebugCapture capture;
  ASSERT_EQ(c->Run(5, 4), 0) << capture.Text();
  QVRDylMesh* mesh = c->Mesh();
  // Both families are open: N flows, N - 1 gaps.
  const int n = 4 - 1, m = 5 - 1;
  EXPECT_EQ(c->KeptFlows(1), 5);
  EXPECT_EQ(c->KeptFlows(2), 4);
  EXPECT_EQ(mesh->GetNbFaces(), n * m);
  EXPECT_EQ(CountFacesOfSize(mesh, 4), n * m);
  EXPECT_EQ(mesh->GetNbVertices(), (n + 1) * (m + 1));
  EXPECT_EQ(CountInnerVerticesNotOfValence(mesh, 4), 0);
  EXPECT_EQ(CountVertices(mesh, false, 2), 4);
  EXPECT_EQ(c->Operator().GetNbHoles(), 1);
  ExpectSoundBaseMesh(*c, 1.0);
}

// The open tube with its two border circles at 0 and 1: quads only, closed around the tube (no
// corner), so the mesh keeps the tube's two borders.
TEST(ConversionTest, TubeGivesQuadsClosedAround) {
  auto c = Conversion::Of(QVRTestMeshes::Tube(24, 12, 2.0, 0.5));
  c->ConstrainBorders();
  QVRTestDebugCapture capture;
  ASSERT_EQ(c->Run(10, 6), 0) << capture.Text();
  QVRDylMesh* mesh = c->Mesh();
  // The gradient family wraps around the tube: 10 flows, 10 gaps; the iso family is open.
  const int columns = 10, rows = 6 - 1;
  EXPECT_EQ(mesh->GetNbFaces(), columns * rows);
  EXPECT_EQ(CountFacesOfSize(mesh, 4), columns * rows);
  EXPECT_EQ(CountInnerVerticesNotOfValence(mesh, 4), 0);
  EXPECT_EQ(CountVertices(mesh, false, 2), 0);
  EXPECT_EQ(BorderLoops(mesh), 2);
  EXPECT_EQ(c->Operator().GetNbHoles(), 2);
  ExpectSoundBaseMesh(*c, 1.0);
}

// A second flow run recreates the engines after the field: the base mesh of the first run goes
// from the operator (the caller's reference stays valid), and the counts, the intersection and the
// base mesh must be run again before there is a new one.
TEST(ConversionTest, SecondFlowRunStartsTheLaterRunsAgain) {
  auto c = Conversion::Of(QVRTestMeshes::Tube(24, 12, 2.0, 0.5));
  c->ConstrainBorders();
  QVRTestDebugCapture capture;
  ASSERT_EQ(c->Run(10, 6), 0) << capture.Text();
  QVRTqmPolygonToBaseMesh& op = c->Operator();
  const int faces = c->Mesh()->GetNbFaces();
  ASSERT_EQ(op.Run_ComputeFlowLines(), 0) << capture.Text();
  EXPECT_EQ(op.GetBaseMesh(), nullptr);
  EXPECT_EQ(op.GetNbHoles(), 0);
  EXPECT_EQ(op.Run_Intersection(), 1);
  EXPECT_EQ(op.Run_CreateBaseMesh(false), 1);
  EXPECT_EQ(c->Mesh()->GetNbFaces(), faces);
  EXPECT_EQ(c->Mesh()->Check(), QVRDylDiag_OK);
  ASSERT_EQ(op.RunIso(), 0);
  ASSERT_EQ(op.RunGrd(), 0);
  ASSERT_EQ(op.Run_Intersection(), 0);
  ASSERT_EQ(op.Run_CreateBaseMesh(false), 0);
  QVRDylMesh* again = op.GetBaseMesh();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, c->Mesh());
  EXPECT_EQ(again->GetNbFaces(), faces);
  again->Release();
}

struct SurfaceCase {
  const char* name;
  int gradients, isos;
};

// The case's name in the test listings.
void PrintTo(const SurfaceCase& c, std::ostream* out) { *out << c.name; }

class ConversionSurfaceTest : public ::testing::TestWithParam<SurfaceCase> {};

// A disc with a hole, outer border at 0 and inner border at 1, at several flow numbers.
TEST_P(ConversionSurfaceTest, DiscWithAHoleGivesASoundBaseMesh) {
  const SurfaceCase& s = GetParam();
  auto c = Conversion::Of(QVRTestSurfaces::Annulus(32, 8, 1.0, 2.0));
  c->ConstrainBorders();
  QVRTestDebugCapture capture;
  ASSERT_EQ(c->Run(s.gradients, s.isos), 0) << capture.Text();
  EXPECT_EQ(BorderLoops(c->Mesh()), 2);
  ExpectSoundBaseMesh(*c, 0.9);
}

// The bundled bent tube, its two border circles at 0 and 1.
TEST_P(ConversionSurfaceTest, BentTubeGivesASoundBaseMesh) {
  const SurfaceCase& s = GetParam();
  auto c = Conversion::OfFile(std::string(QVRTQM_EXAMPLES_DIR) + "/bent_tube.obj");
  ASSERT_NE(c->Polygon(), nullptr);
  c->ConstrainBorders();
  QVRTestDebugCapture capture;
  ASSERT_EQ(c->Run(s.gradients, s.isos), 0) << capture.Text();
  EXPECT_EQ(BorderLoops(c->Mesh()), 2);
  ExpectSoundBaseMesh(*c, 0.9);
}

struct FlowNumberCase {
  const char* name;
  const char* file;  // of the bundled examples
  int gradients, isos;
};

void PrintTo(const FlowNumberCase& c, std::ostream* out) { *out << c.name; }

class ConversionFlowNumberTest : public ::testing::TestWithParam<FlowNumberCase> {};

// On a surface with two border circles at 0 and 1 the gradient family wraps around: N asked
// gradient flows give N columns of quads, M iso flows M - 1 rows.
TEST_P(ConversionFlowNumberTest, AskedNumbersGiveTheirColumnsAndRows) {
  const FlowNumberCase& s = GetParam();
  auto c = Conversion::OfFile(std::string(QVRTQM_EXAMPLES_DIR) + "/" + s.file);
  ASSERT_NE(c->Polygon(), nullptr);
  c->ConstrainBorders();
  QVRTestDebugCapture capture;
  ASSERT_EQ(c->Run(s.gradients, s.isos), 0) << capture.Text();
  EXPECT_EQ(c->KeptFlows(1), s.gradients);
  EXPECT_EQ(c->KeptFlows(2), s.isos);
  EXPECT_EQ(c->Mesh()->GetNbFaces(), s.gradients * (s.isos - 1));
  EXPECT_EQ(CountFacesOfSize(c->Mesh(), 4), s.gradients * (s.isos - 1));
  EXPECT_EQ(BorderLoops(c->Mesh()), 2);
}

// The pieces of a kept flow as handed out: runs of points between null slots, a run that starts
// on a point of the run before it joined to it (a step along an edge stands once in each of its
// two triangles, so the run that starts again at the step's start continues the flow).
std::vector<std::vector<QVRMathPoint>> FlowPieces(int pointCount, QVRMathPoint** points) {
  std::vector<std::vector<QVRMathPoint>> runs(1);
  for (int k = 0; k < pointCount; ++k) {
    if (points[k])
      runs.back().push_back(*points[k]);
    else if (!runs.back().empty())
      runs.emplace_back();
  }
  if (runs.back().empty()) runs.pop_back();
  std::vector<std::vector<QVRMathPoint>> pieces;
  for (size_t r = 0; r < runs.size(); ++r) {
    const bool continues = r > 0 && std::any_of(runs[r - 1].begin(), runs[r - 1].end(), [&](const QVRMathPoint& p) {
      return p.DistanceTo(runs[r].front()) < 1e-9;
    });
    if (continues)
      pieces.back().insert(pieces.back().end(), runs[r].begin(), runs[r].end());
    else
      pieces.push_back(runs[r]);
  }
  return pieces;
}

// Arc-length position along a polyline (closed: its last point joins its first) of the point of
// it nearest to p; `distance` is how far p lies from it.
double ArcPosition(const std::vector<QVRMathPoint>& line, bool closed, const QVRMathPoint& p, double& distance) {
  distance = 1e300;
  double position = 0.0, walked = 0.0;
  const size_t sides = closed ? line.size() : line.size() - 1;
  for (size_t k = 0; k < sides; ++k) {
    const QVRMathPoint& a = line[k];
    const QVRMathVector ab = line[(k + 1) % line.size()] - a;
    const double t = ab.SquareNorm() > 0 ? std::clamp((p - a).Dot(ab) / ab.SquareNorm(), 0.0, 1.0) : 0.0;
    const double d = p.DistanceTo(a + ab * t);
    if (d < distance) {
      distance = d;
      position = walked + t * std::sqrt(ab.SquareNorm());
    }
    walked += std::sqrt(ab.SquareNorm());
  }
  return position;
}

enum class SpacingSurface { BentTube, WavyAnnulus, CurvedStrip };

struct SpacingCase {
  const char* name;
  SpacingSurface surface;
  int gradients, isos;
  /// Both families at this spacing in model units instead of the numbers; 0 for the numbers.
  double spacing = 0.0;
};

void PrintTo(const SpacingCase& c, std::ostream* out) { *out << c.name; }

// A border line of the input along which the feet of one family's flows are measured: its points
// in order, closed when its last point joins its first.
struct FeetLine {
  std::vector<QVRMathPoint> points;
  bool closed = false;

  size_t Sides() const { return points.empty() ? 0 : closed ? points.size() : points.size() - 1; }
  double Side(size_t k) const { return points[k].DistanceTo(points[(k + 1) % points.size()]); }
  double Length() const {
    double length = 0.0;
    for (size_t k = 0; k < Sides(); ++k) length += Side(k);
    return length;
  }
  double LongestSide() const {
    double longest = 0.0;
    for (size_t k = 0; k < Sides(); ++k) longest = std::max(longest, Side(k));
    return longest;
  }
};

// A conversion of the spacing tests and, per family (gradient then iso), the line its feet stand
// on (no points: the family's flows close on themselves).
struct SpacingSetup {
  std::unique_ptr<Conversion> conversion;
  FeetLine feet[2];
  /// The gradient family wraps around a closed loop: N flows give N columns of quads, else N - 1.
  bool gradientWraps = false;
};

FeetLine LineOf(const Conversion& c, const Loop& vertices, bool closed) {
  FeetLine line;
  line.closed = closed;
  for (int v : vertices) {
    QVRMathPoint p;
    c.Polygon()->GetVertexCoordinates(v, p);
    line.points.push_back(p);
  }
  return line;
}

// A bundled example with two border loops, the first at 0 and the second at 1: gradient feet on
// the first.
SpacingSetup TwoBordersSetup(const char* file) {
  SpacingSetup s;
  s.conversion = Conversion::OfFile(std::string(QVRTQM_EXAMPLES_DIR) + "/" + file);
  if (!s.conversion->Polygon()) return s;
  s.conversion->ConstrainBorders();
  s.gradientWraps = true;
  const std::vector<Loop> loops = s.conversion->BorderLoops();
  if (!loops.empty()) s.feet[0] = LineOf(*s.conversion, loops[0], true);
  return s;
}

// Half a bent tube (from its outer equator over the top to its inner equator), its end phi = 0 at
// 0 and its end phi = bend at 1, both open constraints: gradient feet on the end at 0, iso feet on
// the outer equator.
SpacingSetup CurvedStripSetup() {
  const int sectors = 40, across = 16;
  SpacingSetup s;
  s.conversion = Conversion::Of(QVRTestSurfaces::CurvedStrip(sectors, across, 2.0, 0.8, 0.75 * QVRPI, 0.0, QVRPI));
  Loop left, right, outer;
  for (int j = 0; j <= across; ++j) {
    left.push_back(j * (sectors + 1) + 1);
    right.push_back(j * (sectors + 1) + sectors + 1);
  }
  for (int i = 1; i <= sectors + 1; ++i) outer.push_back(i);
  s.conversion->AddConstraint(left, 0.0, false);
  s.conversion->AddConstraint(right, 1.0, false);
  s.feet[0] = LineOf(*s.conversion, left, false);
  s.feet[1] = LineOf(*s.conversion, outer, false);
  return s;
}

SpacingSetup SetupOf(SpacingSurface surface) {
  return surface == SpacingSurface::BentTube      ? TwoBordersSetup("bent_tube.obj")
         : surface == SpacingSurface::WavyAnnulus ? TwoBordersSetup("wavy_annulus.obj")
                                                  : CurvedStripSetup();
}

class ConversionSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

// Kept flows of both families run whole from border to border or close on themselves, and the
// base mesh is made of quads only. With numbers asked, they are kept and give their columns and
// rows of quads. With numbers or a spacing, the feet of a family's flows on their border line are
// evenly spaced along it: two gaps between neighbouring feet differ by at most the longest input
// edge of that line. A
// family whose line is closed wraps around (N gaps), an open one has N - 1 gaps, its first and
// last flows along the free sides. Both surfaces bend, so flows lie farther apart, sample to
// sample, on the outer side of the bend than on the inner side.
TEST_P(ConversionSpacingTest, KeptFlowsRunWholeAndEvenlySpaced) {
  const SpacingCase& s = GetParam();
  SpacingSetup setup = SetupOf(s.surface);
  Conversion& c = *setup.conversion;
  ASSERT_NE(c.Polygon(), nullptr);
  ASSERT_FALSE(setup.feet[0].points.empty());
  QVRTestDebugCapture capture;
  const bool numbers = s.spacing == 0.0;
  ASSERT_EQ(numbers ? c.Run(s.gradients, s.isos) : c.RunAtSpacing(s.spacing), 0) << capture.Text();
  EXPECT_EQ(CountFacesOfSize(c.Mesh(), 4), c.Mesh()->GetNbFaces());
  if (numbers) {
    const int columns = setup.gradientWraps ? s.gradients : s.gradients - 1;
    EXPECT_EQ(c.Mesh()->GetNbFaces(), columns * (s.isos - 1));
  }
  const auto sides = BorderSides(c);
  for (int type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "gradient" : "iso");
    const FeetLine& line = setup.feet[type - 1];
    int count = 0;
    int* pointCounts = nullptr;
    QVRMathPoint*** points = nullptr;
    if (type == 1)
      c.Operator().GetGrdFlows(count, pointCounts, points);
    else
      c.Operator().GetIsoFlows(count, pointCounts, points);
    int kept = 0;
    std::vector<double> feet;
    for (int f = 0; f < count; ++f) {
      const std::vector<std::vector<QVRMathPoint>> pieces = FlowPieces(pointCounts[f], points[f]);
      if (pieces.empty()) continue;
      ++kept;
      EXPECT_EQ(pieces.size(), 1u) << "flow " << f << " is cut";
      const QVRMathPoint& first = pieces.front().front();
      const QVRMathPoint& last = pieces.back().back();
      if (first.DistanceTo(last) < 1e-6) continue;
      EXPECT_LT(DistanceToBorder(sides, first), 1e-6) << "flow " << f << " starts inside";
      EXPECT_LT(DistanceToBorder(sides, last), 1e-6) << "flow " << f << " stops inside";
      if (line.points.empty()) continue;
      double d0 = 0.0, d1 = 0.0;
      const double p0 = ArcPosition(line.points, line.closed, first, d0);
      const double p1 = ArcPosition(line.points, line.closed, last, d1);
      EXPECT_LT(std::min(d0, d1), 1e-6) << "flow " << f << " has no end on its border line";
      feet.push_back(d0 <= d1 ? p0 : p1);
    }
    if (numbers) {
      EXPECT_EQ(kept, type == 1 ? s.gradients : s.isos);
    }
    if (line.points.empty()) continue;
    ASSERT_EQ(feet.size(), static_cast<size_t>(kept));
    ASSERT_GE(feet.size(), 2u);
    std::sort(feet.begin(), feet.end());
    std::vector<double> gaps;
    for (size_t k = 0; k + 1 < feet.size(); ++k) gaps.push_back(feet[k + 1] - feet[k]);
    if (line.closed) gaps.push_back(line.Length() - feet.back() + feet.front());
    std::string listed;
    for (double g : gaps) listed += " " + std::to_string(g);
    const auto [narrowest, widest] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_LE(*widest - *narrowest, line.LongestSide() + 1e-9)
        << "gaps:" << listed << ", longest side " << line.LongestSide();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, ConversionSpacingTest,
    ::testing::Values(SpacingCase{"BentTube7", SpacingSurface::BentTube, 7, 10},
                      SpacingCase{"BentTube8", SpacingSurface::BentTube, 8, 10},
                      SpacingCase{"BentTube12", SpacingSurface::BentTube, 12, 10},
                      SpacingCase{"Annulus8", SpacingSurface::WavyAnnulus, 8, 4},
                      SpacingCase{"Annulus12", SpacingSurface::WavyAnnulus, 12, 4},
                      SpacingCase{"Annulus24", SpacingSurface::WavyAnnulus, 24, 4},
                      SpacingCase{"Strip5", SpacingSurface::CurvedStrip, 5, 6},
                      SpacingCase{"Strip7", SpacingSurface::CurvedStrip, 7, 8},
                      SpacingCase{"Strip9", SpacingSurface::CurvedStrip, 9, 10},
                      SpacingCase{"BentTubeAt02", SpacingSurface::BentTube, 0, 0, 0.2},
                      SpacingCase{"BentTubeAt03", SpacingSurface::BentTube, 0, 0, 0.3},
                      SpacingCase{"BentTubeAt05", SpacingSurface::BentTube, 0, 0, 0.5},
                      SpacingCase{"StripAt02", SpacingSurface::CurvedStrip, 0, 0, 0.2},
                      SpacingCase{"StripAt03", SpacingSurface::CurvedStrip, 0, 0, 0.3}),
    [](const ::testing::TestParamInfo<SpacingCase>& info) { return info.param.name; });

struct FaceCountCase {
  const char* name;
  SpacingSurface surface;
};

void PrintTo(const FaceCountCase& c, std::ostream* out) { *out << c.name; }

class ConversionFaceCountTest : public ::testing::TestWithParam<FaceCountCase> {};

// Both families at a spacing d, from just above the spacing of the traced flows upwards by steps
// of 10 %: the face count follows 1 / d^2. It never grows with d, and from one spacing to the next
// it falls by at most 1.5 times the inverse square's ratio (1.21), so that no small step of the
// spacing halves the base mesh.
TEST_P(ConversionFaceCountTest, FaceCountFollowsTheInverseSquareOfTheSpacing) {
  SpacingSetup setup = SetupOf(GetParam().surface);
  Conversion& c = *setup.conversion;
  ASSERT_NE(c.Polygon(), nullptr);
  int previous = 0;
  for (int k = 0; k <= 10; ++k) {
    const double spacing = 0.18 * std::pow(1.1, k);
    SCOPED_TRACE("spacing " + std::to_string(spacing));
    QVRTestDebugCapture capture;
    ASSERT_EQ(c.RunAtSpacing(spacing), 0) << capture.Text();
    const int faces = c.Mesh()->GetNbFaces();
    if (k > 0) {
      EXPECT_LE(faces, previous);
      EXPECT_LE(previous, 1.5 * 1.21 * faces) << previous << " faces before";
    }
    previous = faces;
  }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ConversionFaceCountTest,
                         ::testing::Values(FaceCountCase{"BentTube", SpacingSurface::BentTube},
                                           FaceCountCase{"WavyAnnulus", SpacingSurface::WavyAnnulus},
                                           FaceCountCase{"CurvedStrip", SpacingSurface::CurvedStrip}),
                         [](const ::testing::TestParamInfo<FaceCountCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Examples, ConversionFlowNumberTest,
    ::testing::Values(FlowNumberCase{"Annulus8", "wavy_annulus.obj", 8, 4},
                      FlowNumberCase{"Annulus12", "wavy_annulus.obj", 12, 4},
                      FlowNumberCase{"Annulus24", "wavy_annulus.obj", 24, 4},
                      FlowNumberCase{"AnnulusManyRows", "wavy_annulus.obj", 16, 8},
                      FlowNumberCase{"BentTube7", "bent_tube.obj", 7, 10},
                      FlowNumberCase{"BentTube8", "bent_tube.obj", 8, 10},
                      FlowNumberCase{"BentTube12", "bent_tube.obj", 12, 6}),
    [](const ::testing::TestParamInfo<FlowNumberCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(FlowNumbers, ConversionSurfaceTest,
                         ::testing::Values(SurfaceCase{"Coarse", 6, 3}, SurfaceCase{"Medium", 12, 6},
                                           SurfaceCase{"Fine", 20, 10}),
                         [](const ::testing::TestParamInfo<SurfaceCase>& info) { return info.param.name; });

struct NoisyCase {
  const char* name;
  QVRTestSurfaces::NoisyShape shape;
  int n, holes;
  unsigned seed;
  /// Spacings (parts of the diagonal) at which the conversion with mapping runs through; 0 for none.
  double mappedParts[2];
};

// The case's name in the test listings.
void PrintTo(const NoisyCase& c, std::ostream* out) { *out << c.name; }

class ConversionNoisyTest : public ::testing::TestWithParam<NoisyCase> {};

// The case's patch, its conversion with every border a constraint, and its diagonal.
struct NoisyConversion {
  explicit NoisyConversion(const NoisyCase& n)
      : mesh(QVRTestSurfaces::NoisyPatch(n.shape, n.n, n.holes, n.seed)), conversion(Conversion::Of(mesh)) {
    conversion->ConstrainBorders();
    diagonal = conversion->Polygon()->GetBoundingBox().GetDiagonal();
  }
  QVRTestMesh mesh;
  std::unique_ptr<Conversion> conversion;
  double diagonal = 0.0;
};

// Irregular, jittered patches with holes, every border a constraint, converted at spacings from
// a 64th to an 8th of the diagonal: every run of every spacing succeeds and every border of the
// patch stays a border of the base mesh.
TEST_P(ConversionNoisyTest, EverySpacingConverts) {
  const NoisyCase& n = GetParam();
  const NoisyConversion noisy(n);
  Conversion* c = noisy.conversion.get();
  const double diagonal = noisy.diagonal;
  const int borders = static_cast<int>(c->BorderLoops().size());
  ASSERT_EQ(borders, n.holes + 1);
  for (double parts : {64.0, 48.0, 32.0, 24.0, 16.0, 12.0, 8.0}) {
    SCOPED_TRACE("spacing: diagonal / " + std::to_string(parts));
    QVRTestDebugCapture capture;
    ASSERT_EQ(c->RunAtSpacing(diagonal / parts), 0) << capture.Text();
    EXPECT_GE(BorderLoops(c->Mesh()), borders);
  }
}

// A base mesh handed out passes the validity report; one that fails it is refused with -1, named
// on the debug stream, and no base mesh is handed out.
TEST_P(ConversionNoisyTest, ABaseMeshHandedOutIsValid) {
  const NoisyConversion noisy(GetParam());
  Conversion* c = noisy.conversion.get();
  for (double parts : {64.0, 32.0, 16.0, 8.0}) {
    SCOPED_TRACE("spacing: diagonal / " + std::to_string(parts));
    QVRTestDebugCapture capture;
    const int code = c->RunAtSpacing(noisy.diagonal / parts);
    if (code == 0) {
      const QVRMeshValidity report(c->Mesh());
      EXPECT_TRUE(report.IsValid()) << report.Summary();
    } else if (code == -1 && capture.Contains("the base mesh is refused")) {
      EXPECT_EQ(c->Operator().GetBaseMesh(), nullptr);
    }
  }
}

// Mapped point i of 2^level along edge `rank` of the face, counted from the edge's start in it.
int EdgePoint(QVRKyvSubdivisionMappingOperator& op, QVRDylFace* face, int rank, int i, int level, double* out) {
  const int n = 1 << level, h = n / 2;
  if (face->IsQuad()) {
    const int ij[4][2] = {{i, 0}, {n, i}, {n - i, n}, {0, n - i}};
    return op.GetMappingPoint(face, ij[rank - 1][0], ij[rank - 1][1], level, out);
  }
  const bool first = i < h;
  const int k = first ? i : i - h;
  switch (rank) {
    case 1: return op.GetMappingPoint(face, k, 0, first ? 1 : 2, level, out);
    case 2: return op.GetMappingPoint(face, h, k, first ? 2 : 3, level, out);
    default: return first ? op.GetMappingPoint(face, h - i, h, 3, level, out)
                          : op.GetMappingPoint(face, 0, 2 * h - i, 1, level, out);
  }
}

// Largest distance between the points that the two faces of an inner edge map its samples to.
double LargestJumpAcrossEdges(QVRKyvSubdivisionMappingOperator& op, QVRDylMesh* mesh) {
  constexpr int kLevel = 3, kSamples = 1 << kLevel;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  double largest = 0.0;
  for (int e = 1; e <= edges->Size(); ++e) {
    QVRDylEdge* edge = (*edges)[e];
    QVRDylFace *a = edge->GetFirstFace(), *b = edge->GetSecondFace();
    if (!a || !b) continue;
    const bool reversed = edge->GetStartVertex(a) != edge->GetStartVertex(b);
    for (int i = 0; i <= kSamples; ++i) {
      double p[3], q[3];
      EXPECT_EQ(EdgePoint(op, a, edge->GetRankInFace(a), i, kLevel, p), 0);
      EXPECT_EQ(EdgePoint(op, b, edge->GetRankInFace(b), reversed ? kSamples - i : i, kLevel, q), 0);
      const double d = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
      largest = std::max(largest, d);
    }
  }
  return largest;
}

// Longest edge of the input triangles.
double LongestEdge(const QVRTestMesh& mesh) {
  double longest = 0.0;
  for (const auto& t : mesh.triangles)
    for (int c = 0; c < 3; ++c) {
      longest = std::max(longest, mesh.points[t[c] - 1].DistanceTo(mesh.points[t[(c + 1) % 3] - 1]));
    }
  return longest;
}

// Converts the case's patch with mapping at each of its mapped spacings and hands `check` the
// conversion's mapping, the debug text of the run and the patch.
void ForEachMappedConversion(const NoisyCase& n,
                             const std::function<void(QVRKyvSubdivisionMappingOperator&, QVRDylMesh*,
                                                      const QVRTestDebugCapture&, const QVRTestMesh&)>& check) {
  const NoisyConversion noisy(n);
  Conversion* c = noisy.conversion.get();
  const QVRTestMesh& mesh = noisy.mesh;
  const double diagonal = noisy.diagonal;
  for (double parts : n.mappedParts) {
    if (parts == 0.0) continue;
    SCOPED_TRACE("spacing: diagonal / " + std::to_string(parts));
    QVRTestDebugCapture capture;
    ASSERT_EQ(c->RunAtSpacing(diagonal / parts, true), 0) << capture.Text();
    QVRKyvSubdivisionMappingOperator* op = c->Operator().GetMappingOperator();
    ASSERT_NE(op, nullptr);
    check(*op, c->Mesh(), capture, mesh);
    op->Release();
  }
}

// The mapping of noisy patches, whose small face domains have border triangles with three corners
// on one side of the face: no face domain is refused as folded, at spacings (parts of the diagonal)
// where the conversion with mapping runs through.
TEST_P(ConversionNoisyTest, MappingFlattensEveryFaceDomain) {
  ForEachMappedConversion(GetParam(), [](QVRKyvSubdivisionMappingOperator&, QVRDylMesh*,
                                         const QVRTestDebugCapture& capture, const QVRTestMesh&) {
    EXPECT_FALSE(capture.Contains("Une mise à plat est twistée"));
  });
}

// The two faces of every inner edge of the base mesh map it to the same curve, up to the input's
// resolution. The border-snap triangles of these patches lie on no shared domain but on the
// domain of the face across their inner edge, and the faces of shared domains meet faces that
// follow their own domain's border.
TEST_P(ConversionNoisyTest, MappingAgreesAcrossSharedEdges) {
  ForEachMappedConversion(GetParam(), [](QVRKyvSubdivisionMappingOperator& op, QVRDylMesh* base,
                                         const QVRTestDebugCapture&, const QVRTestMesh& mesh) {
    EXPECT_LE(LargestJumpAcrossEdges(op, base), LongestEdge(mesh));
  });
}

// Mapped conversions of the patches at spacings from a 64th to an 8th of the diagonal: no base
// mesh carries a vertex without edge (the mapping has no point for one and fails), and every
// mapping that runs through agrees across the shared edges.
TEST_P(ConversionNoisyTest, MappedSweepKeepsNoLoneVertex) {
  const NoisyConversion noisy(GetParam());
  Conversion* c = noisy.conversion.get();
  const double longest = LongestEdge(noisy.mesh);
  for (double parts : {64.0, 48.0, 40.0, 32.0, 24.0, 20.0, 16.0, 12.0, 10.0, 8.0}) {
    SCOPED_TRACE("spacing: diagonal / " + std::to_string(parts));
    QVRTestDebugCapture capture;
    const int result = c->RunAtSpacing(noisy.diagonal / parts, true);
    EXPECT_NE(result, 51) << capture.Text();
    if (result != 0) continue;  // a shared group of domains that no face claims fails with 63
    for (QVRDylVertex* v : Vertices(c->Mesh())) EXPECT_GT(v->GetValence(), 0) << "vertex " << v->GetIdentifier();
    QVRKyvSubdivisionMappingOperator* op = c->Operator().GetMappingOperator();
    ASSERT_NE(op, nullptr);
    EXPECT_LE(LargestJumpAcrossEdges(*op, c->Mesh()), longest);
    op->Release();
  }
}

// Longest side of the polygon's triangles.
double LongestEdge(QVRFyrPolygon* polygon) {
  double longest = 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->IsATriangle(t) || !polygon->GetTriangle(t, v)) continue;
    for (int c = 0; c < 3; ++c) {
      QVRMathPoint a, b;
      polygon->GetVertexCoordinates(v[c], a);
      polygon->GetVertexCoordinates(v[(c + 1) % 3], b);
      longest = std::max(longest, a.DistanceTo(b));
    }
  }
  return longest;
}

// The bent tube, by numbers of flows and by spacings (parts of the diagonal) at which some faces
// find no domain of their own and share one: the two faces of every inner edge map it to the same
// curve, within a tenth of the input's longest edge.
TEST(ConversionTest, BentTubeMappingAgreesAcrossSharedEdges) {
  const struct {
    const char* name;
    int gradients, isos;
    double parts;  // 0: by numbers
  } cases[] = {{"7 x 10 flows", 7, 10, 0.0}, {"8 x 10 flows", 8, 10, 0.0}, {"diagonal / 16", 0, 0, 16.0},
               {"diagonal / 40", 0, 0, 40.0}};
  auto c = Conversion::OfFile(std::string(QVRTQM_EXAMPLES_DIR) + "/bent_tube.obj");
  ASSERT_NE(c->Polygon(), nullptr);
  c->ConstrainBorders();
  const double tolerance = 0.1 * LongestEdge(c->Polygon());
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTestDebugCapture capture;
    const int result = k.parts > 0.0 ? c->RunAtSpacing(BoxDiagonal(c->Polygon()) / k.parts, true)
                                     : c->Run(k.gradients, k.isos, true);
    ASSERT_EQ(result, 0) << capture.Text();
    QVRKyvSubdivisionMappingOperator* op = c->Operator().GetMappingOperator();
    ASSERT_NE(op, nullptr);
    EXPECT_LE(LargestJumpAcrossEdges(*op, c->Mesh()), tolerance);
    op->Release();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patches, ConversionNoisyTest,
    ::testing::Values(NoisyCase{"HemisphereTwoHoles", QVRTestSurfaces::NoisyShape::Hemisphere, 25, 2, 2, {16.0, 0.0}},
                      NoisyCase{"HemisphereOneHole", QVRTestSurfaces::NoisyShape::Hemisphere, 30, 1, 5, {24.0, 12.0}},
                      NoisyCase{"BumpTwoHoles", QVRTestSurfaces::NoisyShape::Bump, 25, 2, 3, {40.0, 32.0}},
                      NoisyCase{"BumpOneHole", QVRTestSurfaces::NoisyShape::Bump, 30, 1, 4, {64.0, 12.0}}),
    [](const ::testing::TestParamInfo<NoisyCase>& info) { return info.param.name; });

// Smallest distance from the point to the polygon border loop.
double DistanceToLoop(const Conversion& c, const Loop& loop, const QVRMathPoint& p) {
  std::vector<std::pair<QVRMathPoint, QVRMathPoint>> sides;
  for (size_t k = 0; k < loop.size(); ++k) {
    QVRMathPoint a, b;
    c.Polygon()->GetVertexCoordinates(loop[k], a);
    c.Polygon()->GetVertexCoordinates(loop[(k + 1) % loop.size()], b);
    sides.emplace_back(a, b);
  }
  return DistanceToBorder(sides, p);
}

// Few gradient flows around the hole of a one-hole patch: the kept flows, trimmed where they
// converge, leave one of them reaching the hole, and the hole border still crosses them. At every
// number of iso flows the hole stays a border of the base mesh, with base border vertices on it.
TEST(ConversionNoisyCountsTest, HoleReachedByFewFlowsStaysABorder) {
  const struct {
    const char* name;
    QVRTestSurfaces::NoisyShape shape;
    int n, holes;
    unsigned seed;
    int gradients;
  } cases[] = {{"hemisphere, 6 gradient flows", QVRTestSurfaces::NoisyShape::Hemisphere, 30, 1, 5, 6},
               {"bump, 8 gradient flows", QVRTestSurfaces::NoisyShape::Bump, 30, 1, 4, 8}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const NoisyConversion noisy(NoisyCase{k.name, k.shape, k.n, k.holes, k.seed, {0.0, 0.0}});
    Conversion* c = noisy.conversion.get();
    const std::vector<Loop> loops = c->BorderLoops();
    ASSERT_EQ(static_cast<int>(loops.size()), k.holes + 1);
    for (int isos = 3; isos <= 8; ++isos) {
      SCOPED_TRACE("iso flows: " + std::to_string(isos));
      QVRTestDebugCapture capture;
      ASSERT_EQ(c->Run(k.gradients, isos), 0) << capture.Text();
      EXPECT_GE(BorderLoops(c->Mesh()), static_cast<int>(loops.size()));
      for (size_t b = 0; b < loops.size(); ++b) {
        double nearest = std::numeric_limits<double>::infinity();
        for (QVRDylVertex* v : Vertices(c->Mesh()))
          if (v->GetValence() > 0 && v->IsOnBorder())
            nearest = std::min(nearest, DistanceToLoop(*c, loops[b], v->GetPoint()));
        EXPECT_LT(nearest, 1e-3 * noisy.diagonal) << "border " << b << " has no base border vertex";
      }
    }
  }
}

}  // namespace

/*
 * Runs the harmonic field and the flow lines traced from it on small meshes with known answers,
 * and checks where each flow starts, ends and passes. Two tests drive the engines directly:
 * constraints go into the field, the field runs, its critical points, vertex values, mesh data and
 * triangle vectors are copied across, and then the flows are computed. The other two go through
 * the operator, which does this hand-over itself, and look at result codes and captured debug
 * text. The mesh and its constraints come from a field case that both engines draw on.
 */
#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRTqmFieldTestCase.h"
#include "QVRTqmFlowLinesComputation.h"
#include "QVRTqmHarmonicField.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The rectangle [0, 8] x [0, 5] with its left side at 0 and its right side at 1.
std::unique_ptr<QVRTqmFieldCase> ConstrainedRectangle() {
  auto fieldCase = std::make_unique<QVRTqmFieldCase>(QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0));
  // Axis 0 and coordinate 8.0 pick the sides x = 0 and x = 8; the sides y = 0 and y = 5 get no
  // constraint.
  fieldCase->AddSides(0, 8.0);
  return fieldCase;
}

// Sets an environment switch for the life of the object.
class ScopedSwitch {
public:
  explicit ScopedSwitch(const char* name) : m_name(name) { QVRTqmSetSwitchText(name, "1"); }
  ~ScopedSwitch() { QVRTqmSetSwitchText(m_name.c_str(), nullptr); }
  // A copy would clear the switch when it is destroyed, while the first object still counts on it,
  // so copying is ruled out.
  ScopedSwitch(const ScopedSwitch&) = delete;
  ScopedSwitch& operator=(const ScopedSwitch&) = delete;

private:
  // An own copy of the name, so the destructor does not depend on the caller's pointer still being
  // valid.
  std::string m_name;
};


// Field and flow lines of the case, handed from the field to the flow engine as the operator does.
struct RingFlows {
  explicit RingFlows(QVRTqmFieldCase& fieldCase)
      : field(fieldCase.Factory(), fieldCase.Polygon(), nullptr), flows(fieldCase.Factory(), fieldCase.Polygon()) {
    // The constraints must be in the field before Run, which solves for the values they fix.
    fieldCase.GiveConstraints(field);
    // On a failed field the constructor stops here and ran stays false, so a test must check ran
    // before it reads any flows.
    if (field.Run() != 0) return;
    QVRTqmCriticalPointLists critical;
    field.GetCriticalPoints(critical);
    int vertexCount = 0;
    double* values = nullptr;
    QVRRawCollint fill;
    field.GetVertexValues(vertexCount, values, fill);
    QVRTqmFieldMeshData mesh;
    field.GetMeshData(mesh);
    QVRTqmTriangleFieldVectors vectors;
    field.GetTriangleFieldVectors(vectors);
    flows.SetCriticalPoints(critical.m_maxima, critical.m_minima, critical.m_saddles, critical.m_constrainedVertices);
    flows.SetFieldValues(vertexCount, values);
    flows.SetMeshData(mesh.m_vertexCount, mesh.m_vertexNumbers, mesh.m_numberBound, mesh.m_inverseMap,
                      mesh.m_triangleCount, mesh.m_openLoopCount, mesh.m_borderCount, mesh.m_openLoops,
                      mesh.m_initialLoops, mesh.m_fillTriangles, mesh.m_fillVertices, mesh.m_closedBorderCount,
                      mesh.m_closedBorders);
    // The flows get the same constraint list that the field case gave to the field, so both
    // engines work from the same fixed borders.
    flows.SetP2QConstraints(fieldCase.Constraints());
    flows.SetTriangleFieldVectors(vectors.m_triangleCount, vectors.m_gradients, vectors.m_isoVectors,
                                  vectors.m_centroids);
    ran = flows.ComputeAllFlowLines() == 0;
  }
  // Declared before the flows and therefore destroyed after them, so whatever the flow engine
  // still refers to in the field outlasts it.
  QVRTqmHarmonicField field;
  QVRTqmFlowLinesComputation flows;
  // True only when both the field run and the flow computation returned 0.
  bool ran = false;
};

// A tube of radius 2, 16 sectors and 6 rows of height 1. With `sawtooth` its top row keeps only
// the triangles standing on the row below: the top border zigzags between the two top circles and
// each of its edges lies in a triangle of three border vertices, where a field fixed on the
// border is flat and its direction arbitrary (a segmentation boundary that follows the edges of
// a mesh looks like this).
QVRTestMesh RingTube(bool sawtooth) {
  // Six rows of height 1 put the top circle at z = 6 and the one below it at z = 5; the heights in
  // the ring test follow from these numbers.
  const int sectors = 16, rings = 6;
  QVRTestMesh m = QVRTestMeshes::Tube(sectors, rings, 2.0, 1.0);
  if (sawtooth) {
    std::vector<std::array<int, 3>> kept;
    // Relies on the tube listing its triangles row by row from the bottom, two per sector. The
    // five lower rows are the indices below 2 * 16 * 5 = 160 and stay whole; from 160 on only the
    // even ones are kept, one per sector.
    for (std::size_t t = 0; t < m.triangles.size(); ++t)
      if (t < 2u * sectors * (rings - 1) || t % 2 == 0) kept.push_back(m.triangles[t]);
    m.triangles = kept;
  }
  return m;
}

// With 0 at x = 0 and 1 at x = 8 the harmonic field is x / 8, so gradient flows keep their y and
// iso flows keep their x. That gives an exact answer to compare every flow point with.
TEST(QVRTqmPolygonToBaseMeshImplFlowsTest, FlowsOfTheHarmonicFieldRunStraightAcrossARectangle) {
  auto fieldCase = ConstrainedRectangle();
  QVRTqmHarmonicField field(fieldCase->Factory(), fieldCase->Polygon(), nullptr);
  fieldCase->GiveConstraints(field);
  ASSERT_EQ(field.Run(), 0);
  QVRTqmCriticalPointLists critical;
  field.GetCriticalPoints(critical);
  int vertexCount = 0;
  double* values = nullptr;
  QVRRawCollint fill;
  field.GetVertexValues(vertexCount, values, fill);
  QVRTqmFieldMeshData mesh;
  field.GetMeshData(mesh);
  QVRTqmTriangleFieldVectors vectors;
  field.GetTriangleFieldVectors(vectors);

  QVRTqmFlowLinesComputation flows(fieldCase->Factory(), fieldCase->Polygon());
  flows.SetCriticalPoints(critical.m_maxima, critical.m_minima, critical.m_saddles, critical.m_constrainedVertices);
  flows.SetFieldValues(vertexCount, values);
  flows.SetMeshData(mesh.m_vertexCount, mesh.m_vertexNumbers, mesh.m_numberBound, mesh.m_inverseMap,
                    mesh.m_triangleCount, mesh.m_openLoopCount, mesh.m_borderCount, mesh.m_openLoops,
                    mesh.m_initialLoops, mesh.m_fillTriangles, mesh.m_fillVertices, mesh.m_closedBorderCount,
                    mesh.m_closedBorders);
  flows.SetP2QConstraints(fieldCase->Constraints());
  flows.SetTriangleFieldVectors(vectors.m_triangleCount, vectors.m_gradients, vectors.m_isoVectors,
                                vectors.m_centroids);
  ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
  QVRTqmFlowSetPtr grd, iso;
  flows.AccessGradientFlows(1, grd);
  flows.AccessIsoFlows(1, iso);
  struct Family {
    const char* name;
    QVRTqmFlowSetPtr set;
    int along;
    double length;
  };
  // A gradient flow runs along x over the length 8, an iso flow along y over the length 5.
  for (const Family& family : {Family{"gradient", grd, 0, 8.0}, Family{"iso", iso, 1, 5.0}}) {
    SCOPED_TRACE(family.name);
    // The mesh lies in a plane, so the other coordinate is 1 - along: y for gradient flows, x for
    // iso flows.
    const int across = 1 - family.along;
    int live = 0;
    for (int f = 0; f < family.set->count; ++f) {
      // A set can hold empty entries, so its count is not the number of flows; live counts those
      // with points.
      if (family.set->points[f].IsEmpty()) continue;
      ++live;
      std::vector<QVRMathPoint> points = QVRTestFlowPoints(*family.set, f);
      for (const QVRMathPoint& p : points) EXPECT_NEAR(p[across], points.front()[across], 1e-6) << "flow " << f;
      // Direction matters here: the first point must be on the low side and the last on the high
      // side, so a flow stored backwards fails.
      EXPECT_NEAR(points.front()[family.along], 0.0, 1e-6) << "flow " << f;
      EXPECT_NEAR(points.back()[family.along], family.length, 1e-6) << "flow " << f;
    }
    // Without this a set of nothing but empty entries would pass, as the checks above would not
    // run once.
    EXPECT_GE(live, 2);
  }
}

// The operator is asked for flows without a separate field run, so success shows that it ran the
// field itself, and the pinched vertex shows that a field failure becomes the result of the flow
// run.
TEST(QVRTqmPolygonToBaseMeshImplFlowsTest, FlowRunStartsTheFieldAndPassesItsFailureOn) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    bool constrained;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"constrained rectangle", QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0), true, 0, nullptr},
      {"pinched vertex", QVRTestMeshes::PinchedVertex(), false, 1, "Polygon Non Manifold"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase fieldCase(k.mesh);
    std::unique_ptr<QVRTqmPolygonToBaseMesh> op(
        QVRTqmCreatePolygonToBaseMesh(fieldCase.Factory(), fieldCase.Polygon(), nullptr));
    ASSERT_TRUE(op);
    if (k.constrained)
      for (QVRTqmP2QConstraint* side : fieldCase.AddSides(0, 8.0)) op->AddConstraint(side);
    // Has to exist before the run, since it is the run that writes the message looked for below.
    QVRTestDebugCapture capture;
    EXPECT_EQ(op->Run_ComputeFlowLines(), k.result);
    if (k.message) {
      EXPECT_TRUE(capture.Contains(k.message)) << capture.Text();
    }
    int count = 0;
    QVRRawCollint fill;
    const bool fieldRan = op->GetFieldValues(count, fill) != nullptr;
    EXPECT_EQ(fieldRan, k.result == 0);
    QVRRawCollint spare;
    // The list needs some entry beforehand, or emptying it could not be told from leaving it
    // alone; only its emptiness is checked, not the number.
    spare.Append(7);
    op->GetFlowVertexList(spare);
    EXPECT_EQ(spare.IsEmpty(), k.result == 0) << "emptied only when a flow computation exists";
  }
}

TEST(QVRTqmPolygonToBaseMeshImplFlowsTest, BoundaryIsDiscretizedOnceForEveryFlowRun) {
  auto fieldCase = ConstrainedRectangle();
  std::unique_ptr<QVRTqmPolygonToBaseMesh> op(
      QVRTqmCreatePolygonToBaseMesh(fieldCase->Factory(), fieldCase->Polygon(), nullptr));
  for (QVRTqmP2QConstraint* c : fieldCase->Constraints()->Vector()) op->AddConstraint(c);
  op->SetDiscretizationBoundary(true);
  // Set ahead of both runs, because the timing line searched for below is print output.
  ScopedSwitch print("Activate_TqmPrint");
  QVRTestDebugCapture capture;
  EXPECT_EQ(op->Run_ComputeFlowLines(), 0);
  EXPECT_EQ(op->Run_ComputeFlowLines(), 0);
  const std::string text = capture.Text();
  const std::string line = "Time for DiscretizationBoundary";
  std::size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 skips the line already found, so a second occurrence is needed to
  // pass.
  EXPECT_NE(text.find(line, first + 1), std::string::npos) << "written at every flow run";
  EXPECT_NE(text.find("_FixedBoundaryPoints Active"), std::string::npos) << "the points reach the flows";
}

// A ring whose two borders are closed constraints: every gradient flow runs from one border to the
// other and none runs along a border, also where the border zigzags through flat triangles.
TEST(QVRTqmPolygonToBaseMeshImplFlowsTest, GradientFlowsOfARingRunFromBorderToBorder) {
  struct Case {
    const char* name;
    bool sawtooth;
    double top;  // lowest height of the top border
  };
  for (const Case& k : {Case{"smooth top border", false, 6.0}, Case{"sawtooth top border", true, 5.0}}) {
    SCOPED_TRACE(k.name);
    QVRTqmFieldCase fieldCase(RingTube(k.sawtooth));
    const std::vector<int> bottom = fieldCase.VerticesWhere([](const QVRMathPoint& p) { return p.z() == 0.0; });
    // For the smooth tube this takes the circle at z = 6 alone; for the sawtooth it takes the
    // circles at 5 and 6, which together form the zigzag border.
    const std::vector<int> top = fieldCase.VerticesWhere([&k](const QVRMathPoint& p) { return p.z() >= k.top; });
    fieldCase.AddConstraint(bottom, 1.0)->SetClosed(1);
    fieldCase.AddConstraint(top, -1.0)->SetClosed(1);
    RingFlows ring(fieldCase);
    ASSERT_TRUE(ring.ran);
    // Flow points are plain coordinates without vertex numbers, so a border vertex is recognised
    // by its position, within 1e-9.
    auto isTopVertex = [&](const QVRMathPoint& x) {
      for (int v : top)
        if (fieldCase.Position(v).DistanceTo(x) < 1e-9) return true;
      return false;
    };
    QVRTqmFlowSetPtr grd;
    ring.flows.AccessGradientFlows(1, grd);
    int live = 0;
    for (int f = 0; f < grd->count; ++f) {
      const std::vector<QVRMathPoint> points = QVRTestFlowPoints(*grd, f);
      if (points.empty()) continue;
      ++live;
      // The lowest and highest points are sought instead of the first and last, so a flow may be
      // stored in either direction.
      auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                             [](const QVRMathPoint& a, const QVRMathPoint& b) { return a.z() < b.z(); });
      EXPECT_NEAR(low->z(), 0.0, 1e-6) << "flow " << f;
      // A lower bound rather than an equality: on the sawtooth a flow may end anywhere on the
      // zigzag between 5 and 6.
      EXPECT_GE(high->z(), k.top - 1e-6) << "flow " << f;
      // Points come in pairs, start and end of one segment, so the step of 2 tests 0-1, 2-3 and so
      // on, and not the joint 1-2. Segments no longer than 1e-9 are let through, since a flow may
      // touch a border vertex without running along an edge.
      for (std::size_t j = 0; j + 1 < points.size(); j += 2)
        EXPECT_FALSE(points[j].DistanceTo(points[j + 1]) > 1e-9 && isTopVertex(points[j]) && isTopVertex(points[j + 1]))
            << "flow " << f << " runs along an edge between two vertices of the top border at (" << points[j].x()
            << ", " << points[j].y() << ", " << points[j].z() << ")";
    }
    EXPECT_GE(live, 8);
  }
}

}  // namespace

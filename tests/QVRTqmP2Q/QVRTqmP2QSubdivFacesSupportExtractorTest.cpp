#include "QVRTqmP2QSubdivFacesSupportExtractor.h"

#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestGridFlows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ids of the P2Q attributes, built from their texts as any module may build them.
QVRDylAttributesId FaceId() { return QVRDylAttributesId(QVRTqmP2QAttributeTexts::kFace); }
QVRDylAttributesId VertexId() { return QVRDylAttributesId(QVRTqmP2QAttributeTexts::kVertex); }

constexpr double kEps = 1e-9;

// The planar rectangle [0, 4] x [0, 3] in 8 x 6 cells of 0.5, cut by the gradient flows y = 0,
// 1.3, 3 and the iso flows x = 0, 1.7, 4 (the outer ones run along the border), with the base
// mesh of the 2 x 2 quads between their crossings.
class RectangleCase {
public:
  explicit RectangleCase(bool clockwise = false) : m_grid(8, 6, 0.5, 0.5) {
    m_polyMesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Rectangle(8, 6, 0.5, 0.5));
    m_gradient = m_grid.NewSet();
    m_iso = m_grid.NewSet();
    for (double y : {0.0, 1.3, 3.0}) m_gradientKept.Append(m_grid.AddFlow(*m_gradient, {{0, y, 0}, {4, y, 0}}));
    for (double x : {0.0, 1.7, 4.0}) m_isoKept.Append(m_grid.AddFlow(*m_iso, {{x, 0, 0}, {x, 3, 0}}));
    QVRTestFaceMesh faces{"rectangle base mesh", {}, {}};
    for (double y : kYs)
      for (double x : kXs) faces.points.emplace_back(x, y, 0.0);
    const auto num = [](int i, int j) { return 3 * j + i + 1; };
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        std::vector<int> f = {num(i, j), num(i + 1, j), num(i + 1, j + 1), num(i, j + 1)};
        if (clockwise) f = {f[0], f[3], f[2], f[1]};
        faces.faces.push_back(f);
      }
    m_faceMesh = faces;
  }
  ~RectangleCase() {
    if (m_base) m_base->Release();
    m_polyMesh->Release();
  }
  RectangleCase(const RectangleCase&) = delete;
  RectangleCase& operator=(const RectangleCase&) = delete;

  /// An iso flow x = 3 from y = 0 to y = 1.3: it cuts the lower right face's patch in two.
  void AddPartialIsoFlow() { m_isoKept.Append(m_grid.AddFlow(*m_iso, {{3, 0, 0}, {3, 1.3, 0}})); }
  /// A vertex on no face.
  void AddLoneVertex(const QVRMathPoint& p) { m_loneVertex = {p}; }

  QVRDylMesh* Base() {
    if (!m_base) {
      m_base = QVRTestBaseMeshes::ToBaseMesh(m_faceMesh);
      for (const QVRMathPoint& p : m_loneVertex) m_base->CreateVertex(p);
    }
    return m_base;
  }
  std::unique_ptr<QVRTqmP2QSubdivFacesSupportExtractor> NewExtractor() {
    return std::unique_ptr<QVRTqmP2QSubdivFacesSupportExtractor>(QVRTqmCreateP2QSubdivFacesSupportExtractor(
        nullptr, Base(), m_polyMesh, &m_gradient->points, &m_gradientKept, &m_iso->points, &m_isoKept, nullptr,
        nullptr));
  }
  QVRTqmFlowSet& Gradient() { return *m_gradient; }
  QVRRawCollint& GradientKept() { return m_gradientKept; }
  QVRRawCollint& IsoKept() { return m_isoKept; }
  QVRIPolyMesh* PolyMesh() { return m_polyMesh; }
  QVRGeoFactory& Factory() { return m_factory; }

  static constexpr double kXs[3] = {0.0, 1.7, 4.0};
  static constexpr double kYs[3] = {0.0, 1.3, 3.0};

private:
  QVRTestGridFlows m_grid;
  QVRIPolyMesh* m_polyMesh;
  QVRTqmFlowSetPtr m_gradient, m_iso;
  QVRRawCollint m_gradientKept, m_isoKept;
  QVRTestFaceMesh m_faceMesh;
  QVRDylMesh* m_base = nullptr;
  std::vector<QVRMathPoint> m_loneVertex;
  QVRGeoFactory m_factory;
};

// Sets the implementation switch for the life of the object.
class ImplementationSwitch {
public:
  explicit ImplementationSwitch(const char* value) {
    QVRTqmSetSwitchText(QVRTqmSwitchNames::kFacesSupportExtractorImpl2, value);
  }
  ~ImplementationSwitch() { QVRTqmSetSwitchText(QVRTqmSwitchNames::kFacesSupportExtractorImpl2, nullptr); }
};

int CountAttributes(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetFaces(faces);
  mesh->GetVertices(vertices);
  int count = 0;
  for (int k = 1; k <= faces->Size(); ++k) count += (*faces)[k]->GetAttribute(FaceId(), 0) ? 1 : 0;
  for (int k = 1; k <= vertices->Size(); ++k)
    count += (*vertices)[k]->GetAttribute(VertexId(), 0) ? 1 : 0;
  return count;
}

QVRMathPoint Bilinear(QVRDylFace* face, double s, double t) {
  const QVRMathPoint c1 = face->GetVertex(1)->GetPoint(), c2 = face->GetVertex(2)->GetPoint();
  const QVRMathPoint c3 = face->GetVertex(3)->GetPoint(), c4 = face->GetVertex(4)->GetPoint();
  return c1 * ((1 - s) * (1 - t)) + c2 * (s * (1 - t)) + c3 * (s * t) + c4 * ((1 - s) * t);
}

struct MappingCase {
  const char* name;
  const char* implementation;  // value of the switch, or null
  bool clockwise;
};

class FacesSupportExtractorMappingTest : public ::testing::TestWithParam<MappingCase> {};

// On the planar rectangle every face's patch is flattened exactly, so the mapping is the bilinear
// interpolation of the face's corners, and each base vertex maps onto itself.
TEST_P(FacesSupportExtractorMappingTest, PlanarRectangleMappingIsBilinear) {
  const MappingCase& c = GetParam();
  ImplementationSwitch use(c.implementation);
  QVRTestDebugCapture capture;
  RectangleCase rectangle(c.clockwise);
  auto extractor = rectangle.NewExtractor();
  ASSERT_NE(extractor, nullptr);
  extractor->SetFactory(&rectangle.Factory());
  ASSERT_EQ(extractor->Run(), 0) << capture.Text();
  EXPECT_EQ(extractor->GetDiag(), 0);
  QVRKyvSubdivisionMappingOperator* op = extractor->GetMappingOperator();
  ASSERT_NE(op, nullptr);
  extractor.reset();  // the operator outlives the extractor
  EXPECT_TRUE(capture.Contains("Nbre de domaines après le trim: 4"));
  EXPECT_TRUE(capture.Contains("Nbre de domaines 'Simple': 4"));
  EXPECT_TRUE(capture.Contains("Temps pour CreateAndRunP2QSubdivisionMappingOperator: "));
  EXPECT_FALSE(capture.Contains("--> Echec de la paramétrisation"));  // every face was flattened

  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  rectangle.Base()->GetVertices(vertices);
  rectangle.Base()->GetFaces(faces);
  for (int k = 1; k <= vertices->Size(); ++k) {
    double out[3];
    ASSERT_EQ(op->GetMappingPoint((*vertices)[k], 2, out), 0);
    EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo((*vertices)[k]->GetPoint()), 0.0, kEps);
  }
  for (int f = 1; f <= faces->Size(); ++f) {
    QVRDylFace* face = (*faces)[f];
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        double out[3];
        ASSERT_EQ(op->GetMappingPoint(face, i, j, 3, out), 0);
        EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo(Bilinear(face, i / 8.0, j / 8.0)), 0.0, 1e-7)
            << "face " << f << " (" << i << ", " << j << ")";
      }
    for (int r = 1; r <= 4; ++r) {
      QVRDylEdge* edge = face->GetEdge(r);
      if (edge->GetFirstFace() != face) continue;
      double out[3];
      ASSERT_EQ(op->GetMappingPoint(edge, 1, 2, out), 0);
      const QVRMathPoint a = face->GetVertex(r)->GetPoint(), b = face->GetVertex(r % 4 + 1)->GetPoint();
      EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo(a * 0.75 + b * 0.25), 0.0, 1e-7);
    }
  }
  EXPECT_EQ(CountAttributes(rectangle.Base()), 4 + 9);
  op->Release();
  EXPECT_EQ(CountAttributes(rectangle.Base()), 0);  // the operator's last release detaches them
}

INSTANTIATE_TEST_SUITE_P(Implementations, FacesSupportExtractorMappingTest,
                         ::testing::Values(MappingCase{"TrimCounterClockwise", nullptr, false},
                                           MappingCase{"TrimClockwise", nullptr, true},
                                           MappingCase{"NetworkCounterClockwise", "TRUE", false},
                                           MappingCase{"NetworkClockwise", "TRUE", true}),
                         [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// Only "TRUE" exactly selects the curve-network cut.
TEST(QVRTqmP2QSubdivFacesSupportExtractorTest, SwitchValueSelectsTheImplementation) {
  struct Case {
    const char* value;
    bool network;
  };
  const Case cases[] = {{"TRUE", true}, {"true", false}, {"TRUE ", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ImplementationSwitch use(c.value);
    QVRTestDebugCapture capture;
    RectangleCase rectangle;
    rectangle.GradientKept().RemoveAll();  // fails at the split, after naming the class
    rectangle.IsoKept().RemoveAll();
    auto extractor = rectangle.NewExtractor();
    extractor->SetFactory(&rectangle.Factory());
    EXPECT_EQ(extractor->Run(), 64);
    EXPECT_EQ(capture.Contains("DYL_P2QSubdivFacesSupportExtractor_Use_Impl2 = TRUE"), c.network);
    EXPECT_EQ(capture.Contains("QVRTqmP2QSubdivFacesSupportExtractorImpl2::SplitPolyMesh()"), c.network);
  }
}

// A patch cut in two by a flow that has no base vertex at its ends, and the patch above it
// touched by five intersection points, are flattened together as one shared domain: their faces
// keep their corners and map onto the rectangle.
TEST(QVRTqmP2QSubdivFacesSupportExtractorTest, SharedDomainFacesKeepTheirCornersOnTheSurface) {
  QVRTestDebugCapture capture;
  RectangleCase rectangle;
  rectangle.AddPartialIsoFlow();
  auto extractor = rectangle.NewExtractor();
  extractor->SetFactory(&rectangle.Factory());
  ASSERT_EQ(extractor->Run(), 0) << capture.Text();
  EXPECT_TRUE(capture.Contains("Nbre de domaines 'Simple': 2"));
  EXPECT_TRUE(capture.Contains("Nbre de domaines 'Shared': 1"));
  EXPECT_FALSE(capture.Contains("Impossible d'identifier le QVRDylVertex"));
  EXPECT_FALSE(capture.Contains("--> Echec de la paramétrisation"));
  QVRKyvSubdivisionMappingOperator* op = extractor->GetMappingOperator();
  ASSERT_NE(op, nullptr);
  QVRListPtrQVRDylFace* faces = nullptr;
  rectangle.Base()->GetFaces(faces);
  for (int f = 1; f <= faces->Size(); ++f) {
    QVRDylFace* face = (*faces)[f];
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j) {
        double out[3];
        ASSERT_EQ(op->GetMappingPoint(face, i, j, 2, out), 0);
        if ((i == 0 || i == 4) && (j == 0 || j == 4)) {
          EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo(Bilinear(face, i / 4.0, j / 4.0)), 0.0, 1e-7);
        }
        EXPECT_NEAR(out[2], 0.0, kEps);
        EXPECT_TRUE(out[0] > -1e-9 && out[0] < 4 + 1e-9 && out[1] > -1e-9 && out[1] < 3 + 1e-9);
      }
  }
  op->Release();
}

// A run that fails after attaching attributes takes them off again and hands out no operator.
// The lone vertex (on no face) gets no vertex attribute: far from every intersection point, or on
// one that vertex 5, first in rank order, took.
TEST(QVRTqmP2QSubdivFacesSupportExtractorTest, FailedRunLeavesNoAttribute) {
  for (const QVRMathPoint& lone : {QVRMathPoint(10, 10, 0), QVRMathPoint(1.7, 1.3, 0)}) {
    SCOPED_TRACE(lone.x());
    QVRTestDebugCapture capture;
    RectangleCase rectangle;
    rectangle.AddLoneVertex(lone);
    auto extractor = rectangle.NewExtractor();
    extractor->SetFactory(&rectangle.Factory());
    EXPECT_EQ(extractor->Run(), 51);
    EXPECT_TRUE(capture.Contains("impossible d'identifier le point multiple associé au vertex #10\n"));
    EXPECT_FALSE(capture.Contains("associé au vertex #5\n"));
    EXPECT_TRUE(capture.Contains("@@@@ Erreur dans QVRTqmP2QSubdivisionMappingOperator::Run(), Diag = QVRDylDiag_NoMemory"));
    EXPECT_EQ(extractor->GetMappingOperator(), nullptr);
    EXPECT_EQ(CountAttributes(rectangle.Base()), 0);
  }
}

// A second extraction on the same base mesh while the first operator is still held: both
// operators answer, and releasing the first leaves the second's attributes in place.
TEST(QVRTqmP2QSubdivFacesSupportExtractorTest, SecondExtractionOnTheSameMesh) {
  QVRTestDebugCapture capture;
  RectangleCase rectangle;
  auto first = rectangle.NewExtractor();
  first->SetFactory(&rectangle.Factory());
  ASSERT_EQ(first->Run(), 0);
  QVRKyvSubdivisionMappingOperator* op1 = first->GetMappingOperator();
  auto second = rectangle.NewExtractor();
  second->SetFactory(&rectangle.Factory());
  ASSERT_EQ(second->Run(), 0) << capture.Text();
  QVRKyvSubdivisionMappingOperator* op2 = second->GetMappingOperator();
  ASSERT_NE(op2, nullptr);
  QVRListPtrQVRDylFace* faces = nullptr;
  rectangle.Base()->GetFaces(faces);
  for (QVRKyvSubdivisionMappingOperator* op : {op1, op2}) {
    double out[3];
    ASSERT_EQ(op->GetMappingPoint((*faces)[1], 1, 1, 1, out), 0);
    EXPECT_NEAR(QVRMathPoint(out[0], out[1], out[2]).DistanceTo(Bilinear((*faces)[1], 0.5, 0.5)), 0.0, 1e-7);
  }
  first.reset();
  second.reset();
  op1->Release();
  EXPECT_EQ(CountAttributes(rectangle.Base()), 4 + 9);
  op2->Release();
  EXPECT_EQ(CountAttributes(rectangle.Base()), 0);
}

TEST(QVRTqmP2QSubdivFacesSupportExtractorTest, FactoryRefusesMissingMeshes) {
  RectangleCase rectangle;
  EXPECT_EQ(QVRTqmCreateP2QSubdivFacesSupportExtractor(nullptr, nullptr, rectangle.PolyMesh(), nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(QVRTqmCreateP2QSubdivFacesSupportExtractor(nullptr, rectangle.Base(), nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr),
            nullptr);
}

// Bad flows and settings: the run's diagnostic and message.
TEST(QVRTqmP2QSubdivFacesSupportExtractorTest, BadFlowInputs) {
  struct Case {
    const char* name;
    void (*prepare)(RectangleCase&);
    bool factory;
    int expected;
    const char* message;
  };
  const Case cases[] = {
      {"no flow selected",
       [](RectangleCase& r) {
         r.GradientKept().RemoveAll();
         r.IsoKept().RemoveAll();
       },
       true, 64, nullptr},
      {"odd point count",
       [](RectangleCase& r) {
         QVRRawColldouble& flow = r.Gradient().points[1];
         for (int k = 0; k < 3; ++k) flow.RemoveLast();
       },
       true, 63, "@@@@ Erreur le nombre de points dans le flux ("},
      {"no factory", [](RectangleCase&) {}, false, 51, " Pas de Factory ?????????????? "},
      // A selected flow emptied by a removal, and an index with no flow, are skipped.
      {"empty and unknown flows",
       [](RectangleCase& r) {
         const int empty = r.Gradient().count++;
         r.Gradient().EnsureFlowSlot(empty);
         r.GradientKept().Append(empty);
         r.GradientKept().Append(-99);
         r.GradientKept().Append(57);
       },
       true, 0, "@@@@ Le flux 57 n'existe pas, il est ignoré"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture capture;
    RectangleCase rectangle;
    c.prepare(rectangle);
    auto extractor = rectangle.NewExtractor();
    if (c.factory) extractor->SetFactory(&rectangle.Factory());
    EXPECT_EQ(extractor->Run(), c.expected) << capture.Text();
    if (c.message) {
      EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
    }
    if (c.expected != 0) {
      EXPECT_EQ(extractor->GetMappingOperator(), nullptr);
    }
    EXPECT_EQ(CountAttributes(rectangle.Base()), c.expected == 0 ? 13 : 0);
    if (QVRKyvSubdivisionMappingOperator* op = extractor->GetMappingOperator()) {
      op->Release();
    }
  }
}

}  // namespace

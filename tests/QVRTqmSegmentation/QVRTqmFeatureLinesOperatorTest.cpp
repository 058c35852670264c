/*
 * Runs the feature-line operator on small generated meshes and checks the lines, umbilics,
 * diagnostics and session state it leaves behind. A typical test turns a mesh into a polygon
 * through a local factory, creates the operator on it, calls Run and then reads the results from
 * the same operator. The operator keeps its records on the polygon as attributes for as long as it
 * lives, so the tests hold it in a smart pointer that releases it. Line arrays pass to the caller,
 * and a small holder frees them.
 */
#include "QVRTqmFeatureLinesOperator.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Lets the smart pointer end the operator through Release instead of delete; the operator's
// records leave the polygon at that point.
struct OperatorRelease {
  void operator()(QVRTqmFeatureLinesOperator* op) const { op->Release(); }
};
using OperatorHolder = std::unique_ptr<QVRTqmFeatureLinesOperator, OperatorRelease>;

// Owns the arrays that GetLocalLines hands over, freed with delete[]. The counts start at -1, so a
// checked 0 must have been written by the call.
struct Lines {
  double* kmin = nullptr;
  int kminCount = -1;
  double* kmax = nullptr;
  int kmaxCount = -1;
  ~Lines() {
    delete[] kmin;
    delete[] kmax;
  }
};

// The ridge z = -a x^2 over [-2, 2] x [-2, 2] in n x n cells: its larger curvature is extremal
// along x on the line x = 0.
QVRTestMesh Ridge(int n, double a) {
  QVRTestMesh m = QVRTestSurfaces::Rectangle(n, n, 4.0, 4.0);
  // The height uses x after the shift by 2: with a = 0.5, an unshifted x of 3 becomes 1 and gives
  // z = -0.5.
  for (QVRMathPoint& p : m.points) p = QVRMathPoint(p.x() - 2.0, p.y() - 2.0, -a * (p.x() - 2.0) * (p.x() - 2.0));
  m.name = "ridge";
  return m;
}

// The inner fabs covers two opposite sides at once, and the 1e-9 margin absorbs rounding.
bool OnBorder(const double* p) { return std::fabs(std::fabs(p[0]) - 2.0) < 1e-9 || std::fabs(std::fabs(p[1]) - 2.0) < 1e-9; }

TEST(QVRTqmFeatureLinesOperatorTest, RidgeLineRunsAlongTheCrest) {
  QVRGeoFactory factory;
  const int n = 16;
  QVRFyrPolygon* ridge = QVRTestMeshes::ToPolygon(factory, Ridge(n, 0.5));
  OperatorHolder op(QVRTqmCreateFeatureLinesOperator(ridge));
  QVRTestDebugCapture capture;
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  Lines lines;
  ASSERT_EQ(op->GetLocalLines(lines.kmin, lines.kminCount, lines.kmax, lines.kmaxCount), QVRDylDiag_OK);
  int onCrest = 0;
  for (int k = 0; k < lines.kmaxCount; ++k) {
    // A piece takes six doubles, the xyz of its two ends, so the second end starts at piece + 3.
    const double* piece = lines.kmax + 6 * k;
    // Pieces along the border edges come from the border vertices, which are not differentiated.
    if (OnBorder(piece) && OnBorder(piece + 3)) continue;
    // The tolerance is one cell width, 4 / 16 = 0.25, on either side of x = 0.
    EXPECT_LE(std::fabs(piece[0]), 4.0 / n) << "piece " << k;
    EXPECT_LE(std::fabs(piece[3]), 4.0 / n) << "piece " << k;
    ++onCrest;
  }
  // Every row of cells away from the border holds a piece of the crest.
  EXPECT_GE(onCrest, n - 4);
  // 16 x 16 cells of two triangles each give the 512 in the message.
  EXPECT_TRUE(capture.Contains("Nbre de lines détectées (NbTriangles = 512): "));
  // The records stay on the polygon until the operator goes.
  EXPECT_NE(ridge->GetVertexAttribute(1), nullptr);
  EXPECT_NE(ridge->GetTriangleAttribute(1), nullptr);
  op.reset();
  EXPECT_EQ(ridge->GetVertexAttribute(1), nullptr);
  EXPECT_EQ(ridge->GetTriangleAttribute(1), nullptr);
}

TEST(QVRTqmFeatureLinesOperatorTest, FlatPolygonIsUmbilicEverywhereAndHasNoLine) {
  QVRGeoFactory factory;
  QVRFyrPolygon* grid = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(4));
  OperatorHolder op(QVRTqmCreateFeatureLinesOperator(grid));
  QVRTestDebugCapture capture;
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRRawCollint umbilics;
  // The leftover entry shows that GetUmbilics empties the list first: Grid(4) has 5 x 5 = 25
  // vertices, and appending to old content would give 26.
  umbilics.Append(99);
  EXPECT_EQ(op->GetUmbilics(umbilics), 25);
  EXPECT_EQ(umbilics.Size(), 25);
  EXPECT_EQ(umbilics[1], 1);
  Lines lines;
  ASSERT_EQ(op->GetLocalLines(lines.kmin, lines.kminCount, lines.kmax, lines.kmaxCount), QVRDylDiag_OK);
  EXPECT_EQ(lines.kmin, nullptr);
  EXPECT_EQ(lines.kminCount, 0);
  EXPECT_EQ(lines.kmax, nullptr);
  EXPECT_EQ(lines.kmaxCount, 0);
}

TEST(QVRTqmFeatureLinesOperatorTest, OpenAndClosedSurfacesRun) {
  // Border vertices are left out of the differentiation instead of failing the run.
  struct Case {
    const char* name;
    QVRTestMesh mesh;
  } cases[] = {{"open tube", QVRTestSurfaces::Cylinder(24, 8, 1.0, 2.0)},
               {"torus", QVRTestSurfaces::Torus(36, 18, 3.0, 1.0)},
               {"sphere", QVRTestSurfaces::Sphere(24, 12, 1.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    OperatorHolder op(QVRTqmCreateFeatureLinesOperator(polygon));
    QVRTestDebugCapture capture;
    EXPECT_EQ(op->Run(), QVRDylDiag_OK);
    EXPECT_FALSE(capture.Contains("bord libre"));
    // A second run replaces the records.
    EXPECT_EQ(op->Run(), QVRDylDiag_OK);
    EXPECT_TRUE(polygon->IsInSession());
  }
}

TEST(QVRTqmFeatureLinesOperatorTest, BadInputIsRefused) {
  QVRTestDebugCapture capture;
  EXPECT_EQ(QVRTqmCreateFeatureLinesOperator(nullptr), nullptr);
  // The factory function returns null for a null polygon, so the constructor is called directly to
  // reach Run without one.
  OperatorHolder op(new QVRTqmFeatureLinesOperator(nullptr));
  EXPECT_EQ(op->Run(), QVRDylDiag_MissingArgument);
  QVRRawCollint umbilics;
  umbilics.Append(3);
  EXPECT_EQ(op->GetUmbilics(umbilics), 0);
  EXPECT_TRUE(umbilics.IsEmpty());
  EXPECT_EQ(op->GetDiag(), QVRDylDiag_NoMemory);
  Lines lines;
  EXPECT_EQ(op->GetLocalLines(lines.kmin, lines.kminCount, lines.kmax, lines.kmaxCount), QVRDylDiag_OK);
  EXPECT_EQ(lines.kminCount, 0);
  EXPECT_EQ(lines.kmax, nullptr);
}

TEST(QVRTqmFeatureLinesOperatorTest, PolygonSessionIsOpenedOnceAndLeftOpen) {
  QVRGeoFactory factory;
  QVRFyrPolygon* grid = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
  grid->BeginSession();
  {
    // Created inside an open session, the operator must not open a second one: the single
    // EndSession below has to be enough to close it.
    OperatorHolder op(QVRTqmCreateFeatureLinesOperator(grid));
  }
  grid->EndSession();
  EXPECT_FALSE(grid->IsInSession());
  // With no session open, creation alone opens one, before any Run.
  OperatorHolder op(QVRTqmCreateFeatureLinesOperator(grid));
  EXPECT_TRUE(grid->IsInSession());
}

}  // namespace

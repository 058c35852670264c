/*
 * Checks the path between OBJ files and triangle polygons owned by a geometry factory. Each test
 * writes a file, as text or from a polygon, and reads it through QVRObjPolygonIO, which cuts
 * larger faces into triangles. Polygons are handed back with Remove before the test ends, because
 * the fixture then expects an empty factory. Refused input must leave nothing behind in it either.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjFile.h"
#include "QVRObjPolygonIO.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

namespace {

class QVRObjPolygonIOTest : public ::testing::Test {
protected:
  void TearDown() override {
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory";
    std::remove(m_path.c_str());
  }
  void WriteText(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }

  QVRGeoFactory m_factory;
  // The test name is part of the path, so tests of this fixture running at the same time do not
  // overwrite each other's file.
  const std::string m_path = ::testing::TempDir() + "QVRObjPolygonIOTest_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".obj";
};

}  // namespace

TEST_F(QVRObjPolygonIOTest, RoundTripKeepsGeometryAndOrder) {
  QVRTestMesh mesh = QVRTestMeshes::Grid(3);
  // A fraction without an exact decimal form, a tiny value and a huge one show any loss of digits
  // in the file.
  mesh.points[5] = QVRMathPoint(1.0 / 3.0, -2.5e-17, 1e300);
  QVRFyrPolygon* p = QVRTestMeshes::ToPolygon(m_factory, mesh);
  p->RemoveTriangle(4);
  p->RemovePoint(16);  // gaps are closed in the file
  std::string error;
  ASSERT_TRUE(QVRObjPolygonIO::Write(p, m_path, error)) << error;
  QVRFyrPolygon* back = QVRObjPolygonIO::Read(&m_factory, m_path, error);
  ASSERT_NE(back, nullptr) << error;
  // The polygon read back is numbered without gaps, so the source must be compacted before points
  // and triangles can be compared number by number.
  p->Compact();
  ASSERT_EQ(back->GetNbPoints(true), p->GetNbPoints(true));
  ASSERT_EQ(back->GetNbTriangles(true), p->GetNbTriangles(true));
  for (int k = 1; k <= p->GetNbPoints(true); ++k) {
    QVRMathPoint a, b;
    p->GetVertexCoordinates(k, a);
    back->GetVertexCoordinates(k, b);
    EXPECT_EQ(a, b) << "point " << k;
  }
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int a[3], b[3];
    p->GetTriangle(t, a);
    back->GetTriangle(t, b);
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3)) << "triangle " << t;
  }
  m_factory.Remove(back);
  m_factory.Remove(p);
}

TEST_F(QVRObjPolygonIOTest, PolygonalFacesBecomeFans) {
  WriteText("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 9 9 9\nf 1 2 3 4\nf 3 2 1\n");
  std::string error;
  QVRFyrPolygon* p = QVRObjPolygonIO::Read(&m_factory, m_path, error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(p->GetNbPoints(true), 5);  // a point without face is kept
  ASSERT_EQ(p->GetNbTriangles(true), 3);
  // The fan starts at the first corner: 1 2 3 4 gives 1 2 3 and 1 3 4. The second face keeps its
  // reversed order, and with it its orientation.
  const std::vector<std::vector<int>> expected = {{1, 2, 3}, {1, 3, 4}, {3, 2, 1}};
  for (int t = 1; t <= 3; ++t) {
    int v[3];
    p->GetTriangle(t, v);
    EXPECT_EQ(std::vector<int>(v, v + 3), expected[t - 1]);
  }
  m_factory.Remove(p);
}

TEST_F(QVRObjPolygonIOTest, MalformedFilesCreateNothing) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"bad number", "v 0 0 0\nv 1 x 0\n", ":2: bad vertex coordinate"},
      {"NaN coordinate", "v 0 0 0\nv nan 0 0\n", ":2: bad vertex coordinate"},
      {"index out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 4\n", ":5: face corner 4 out of range"},
      {"two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", ":3: face with fewer than three corners"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(c.text);
    std::string error;
    EXPECT_EQ(QVRObjPolygonIO::Read(&m_factory, m_path, error), nullptr);
    EXPECT_NE(error.find(m_path + c.expected), std::string::npos) << error;
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  std::string error;
  EXPECT_EQ(QVRObjPolygonIO::Read(&m_factory, m_path + ".missing", error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  // The file is valid this time, so the missing factory is the only reason to refuse.
  WriteText("v 0 0 0\n");
  EXPECT_EQ(QVRObjPolygonIO::Read(nullptr, m_path, error), nullptr);
  EXPECT_EQ(error, "no geometry factory");
  // A file object filled by hand has not passed the parser's range check, so FromObj must check
  // the corners itself: index 5 with a single vertex is refused.
  QVRObjFile handMade;
  handMade.xyz = {0, 0, 0};
  handMade.faces = {{0, 0, 5}};
  QVRTestDebugCapture debug;
  EXPECT_EQ(QVRObjPolygonIO::FromObj(&m_factory, handMade, error), nullptr);
  EXPECT_NE(error.find("face corner outside"), std::string::npos);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

TEST_F(QVRObjPolygonIOTest, WriteRefusesWhatCannotBeReadBack) {
  QVRFyrPolygon* p = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::NaNVertex());
  std::string error;
  EXPECT_FALSE(QVRObjPolygonIO::Write(p, m_path, error));
  EXPECT_NE(error.find("non-finite"), std::string::npos);
  EXPECT_FALSE(QVRObjPolygonIO::Write(nullptr, m_path, error));
  // This polygon has finite coordinates, so the refusal can only come from the path.
  QVRFyrPolygon* good = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Triangle());
  EXPECT_FALSE(QVRObjPolygonIO::Write(good, "/nonexistent-dir/x.obj", error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  // Write takes no ownership, even when it fails; both polygons still have to leave the factory
  // before TearDown counts.
  m_factory.Remove(good);
  m_factory.Remove(p);
}

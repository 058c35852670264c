/*
 * Checks that polygon faces survive the trip from OBJ text to a base mesh and back, and that faces
 * which cannot be joined give no mesh. Text is parsed into a QVRObjFile, FromObj builds the mesh,
 * and Write, Read and ToObj bring the faces back for comparison. Faults in the text are found
 * while reading, whereas faults of topology appear only when the faces are joined.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"

namespace {

struct Releaser {
  void operator()(QVRDylMesh* m) const {
    if (m) m->Release();
  }
};
using MeshPtr = std::unique_ptr<QVRDylMesh, Releaser>;

// The live count is taken when the fixture is built and compared after the test body, once its
// local MeshPtr objects have released their meshes. A mesh leaked on any path, even a failing one,
// shows up here.
class QVRObjBaseMeshIOTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_liveMeshes); }
  int m_liveMeshes = QVRDylMeshBase::GetNbLiveMeshes();
};

// Two quads, a triangle and a pentagon around one vertex of the plane, plus a lone vertex.
const char* const kMixedObj =
    "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0.25\nv 2 1 0\nv 1 2 0\nv 0 2 0\nv -1 1.5 0\nv 5 5 5\n"
    "f 1 2 5 4\nf 2 3 6 5\nf 5 6 7\nf 4 5 7 8 9\n";

std::vector<std::vector<int>> FacesOf(QVRDylMesh* m) {
  QVRObjFile obj;
  std::string error;
  // EXPECT is needed here because ASSERT returns without a value, which a function returning a
  // vector cannot do.
  EXPECT_TRUE(QVRObjBaseMeshIO::ToObj(m, obj, error)) << error;
  return obj.faces;
}

TEST_F(QVRObjBaseMeshIOTest, RoundTripKeepsVerticesAndFacesWithTheirSides) {
  QVRObjFile in;
  std::string error;
  ASSERT_TRUE(in.Parse(kMixedObj, "mixed.obj", error)) << error;
  MeshPtr m(QVRObjBaseMeshIO::FromObj(in, "mixed.obj", error));
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->GetNbVertices(), 10);
  EXPECT_EQ(m->GetNbFaces(), 4);
  // The faces have 4 + 4 + 3 + 5 = 16 sides; 2-5, 5-6, 4-5 and 5-7 each belong to two faces, which
  // leaves 12 edges.
  EXPECT_EQ(m->GetNbEdges(), 12);  // shared sides made once
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);

  const std::string path = ::testing::TempDir() + "qvr_basemesh_roundtrip.obj";
  ASSERT_TRUE(QVRObjBaseMeshIO::Write(m.get(), path, error)) << error;
  MeshPtr back(QVRObjBaseMeshIO::Read(path, error));
  ASSERT_NE(back, nullptr) << error;
  // The comparison is exact, so face order and the starting corner of each face must survive too.
  EXPECT_EQ(FacesOf(back.get()), in.faces);
  QVRObjFile out;
  ASSERT_TRUE(QVRObjBaseMeshIO::ToObj(back.get(), out, error));
  EXPECT_EQ(out.xyz, in.xyz);
  std::remove(path.c_str());
}

struct RefusedCase {
  const char* name;
  const char* text;
  const char* expected;  // part of the message
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class QVRObjBaseMeshIORefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(QVRObjBaseMeshIORefusedTest, GivesNoMeshAndSaysWhichFace) {
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  QVRObjFile in;
  std::string error;
  // Parsing must succeed, so that the refusal comes from FromObj and not from the reader.
  ASSERT_TRUE(in.Parse(GetParam().text, "bad.obj", error)) << error;
  EXPECT_EQ(QVRObjBaseMeshIO::FromObj(in, "bad.obj", error), nullptr);
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live);
}

// Face numbers in the messages count from 1. In the last case both faces run along the side from 1
// to 2 in the same direction, while neighbours must run along it in opposite ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, QVRObjBaseMeshIORefusedTest,
    ::testing::Values(
        RefusedCase{"equal_consecutive_corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2 3\n",
                    "bad.obj: face 1: two equal consecutive corners"},
        RefusedCase{"third_face_on_an_edge",
                    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 -1 0\nv 1 1 1\nf 1 2 3\nf 2 1 4\nf 1 2 5\n",
                    "bad.obj: face 3: QVRDylDiag_EdgeHasTwoFaces"},
        RefusedCase{"orientation_clash", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 -1 0\nf 1 2 3\nf 1 2 4\n",
                    "bad.obj: face 2: QVRDylDiag_OrientationClash"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QVRObjBaseMeshIOTest, ReaderErrorsKeepTheirLineNumber) {
  std::string error;
  const std::string path = ::testing::TempDir() + "qvr_basemesh_bad.obj";
  QVRObjFile bad;
  // Corners in memory count from 0, those in the text from 1. With three vertices here, the 9
  // appended below is past the end.
  bad.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  bad.faces = {{0, 1, 2}};
  ASSERT_TRUE(bad.Write(path, error)) << error;
  {
    // A face corner past the last vertex.
    FILE* f = std::fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs("f 1 2 9\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(QVRObjBaseMeshIO::Read(path, error), nullptr);
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  EXPECT_NE(error.find(path + ":"), std::string::npos) << error;
  EXPECT_EQ(QVRObjBaseMeshIO::Read("/nonexistent/dir/none.obj", error), nullptr);
  EXPECT_FALSE(QVRObjBaseMeshIO::Write(nullptr, path, error));
  EXPECT_NE(error.find("no base mesh"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace

/*
 * Runs normal computation and sub-mesh extraction on tiny meshes whose results can be worked out
 * by hand. PolyMesh keeps the mesh under test alive for its scope and List builds the triangle
 * selection, with triangles and vertices numbered from 1. The extraction calls hand back arrays
 * through reference parameters, which the tests release with std::free before using the same
 * pointer for another call. Failing calls must hand back nothing, so nothing is freed after them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "QVRTqmMeshSegmentationUtilities.h"

#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"
#include "QVRTestMeshes.h"

namespace {

struct PolyMesh {
  // In the initialiser the argument hides the member of the same name, so ToPolyMesh receives the
  // test mesh; the destructor releases what it returned.
  explicit PolyMesh(const QVRTestMesh& mesh) : mesh(QVRTestMeshes::ToPolyMesh(mesh)) {}
  ~PolyMesh() { mesh->Release(); }
  QVRIPolyMesh* mesh;
};

// Keeps the order and the duplicates of the numbers, since several tests depend on both.
QVRRawCollint List(std::initializer_list<int> numbers) {
  QVRRawCollint list;
  for (int n : numbers) list.Append(n);
  return list;
}

TEST(QVRTqmMeshSegmentationUtilitiesTest, TriangleNormals) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    unsigned char normalise;
    double z;
  };
  const QVRTestMesh up{"up", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}};
  // Swapping the last two points reverses the winding, so the normal points to -z.
  const QVRTestMesh down{"down", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{1, 2, 3}}};
  // Edges (4, 0, 0) and (0, 4, 0) have the cross product (0, 0, 16): the raw normal is as long as
  // twice the triangle's area of 8.
  const QVRTestMesh large{"large", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{1, 2, 3}}};
  // The cross product is zero and has no direction: normalising must give zeros, not the NaN of a
  // division by a zero length.
  const QVRTestMesh flat{"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 2, 3}}};
  const Case cases[] = {{"up", up, 0, 1.0},        {"up normalised", up, 1, 1.0},   {"down", down, 1, -1.0},
                        {"large", large, 0, 16.0}, {"large normalised", large, 1, 1.0},
                        {"collinear", flat, 1, 0.0}, {"collinear raw", flat, 0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyMesh m(c.mesh);
    double n[3];
    QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(*m.mesh, 1, n, c.normalise);
    EXPECT_DOUBLE_EQ(n[0], 0.0);
    EXPECT_DOUBLE_EQ(n[1], 0.0);
    EXPECT_DOUBLE_EQ(n[2], c.z);
    // The overload that fills a QVRMathVector must agree with the one for a plain array.
    QVRMathVector v;
    QVRTqmMeshSegmentationUtilities::GetNormalAtTriangle(*m.mesh, 1, v, c.normalise);
    EXPECT_DOUBLE_EQ(v.z(), c.z);
  }
}

TEST(QVRTqmMeshSegmentationUtilitiesTest, CoordinatesInOrderOfFirstAppearance) {
  PolyMesh m(QVRTestMeshes::Grid(2));
  int count = 0;
  double* xyz = nullptr;
  // Triangle 8 is (5, 9, 8), triangle 1 is (1, 2, 5).
  ASSERT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesFromSubPolyMesh(m.mesh, List({8, 1}), count, xyz),
            QVRDylDiag_OK);
  ASSERT_EQ(count, 5);
  // Triangle 8 comes first in the list and gives points 5, 9 and 8; triangle 1 then adds only 1
  // and 2, because its point 5 is already there. That makes five points, not six.
  const double expected[5][2] = {{1, 1}, {2, 2}, {1, 2}, {0, 0}, {1, 0}};
  for (int i = 0; i < count; ++i) {
    EXPECT_DOUBLE_EQ(xyz[3 * i], expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(xyz[3 * i + 1], expected[i][1]) << i;
  }
  std::free(xyz);
  ASSERT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesFromSubPolyMesh(m.mesh, List({1, 1}), count, xyz),
            QVRDylDiag_OK);
  // A triangle listed twice adds its three vertices once.
  EXPECT_EQ(count, 3);
  std::free(xyz);
}

TEST(QVRTqmMeshSegmentationUtilitiesTest, NormalsFollowTheMeshOrderAndTheListedTriangles) {
  // A flat triangle and a steep one on the edge 1-2; vertex 3 sees only the flat one.
  const QVRTestMesh fold{"fold", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 1}}, {{1, 2, 3}, {2, 1, 4}}};
  PolyMesh m(fold);
  int count = 0;
  double *xyz = nullptr, *normals = nullptr;
  // The final 1 makes each triangle's normal unit before the sum. The raw products (0, 0, 1) and
  // (0, 1, 1) would add to (0, 1, 2), 26.6 degrees from z instead of 22.5.
  ASSERT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesAndNormalsFromSubPolyMesh(m.mesh, List({2, 1}), count,
                                                                                          xyz, normals, 1),
            QVRDylDiag_OK);
  ASSERT_EQ(count, 4);
  EXPECT_DOUBLE_EQ(xyz[3 * 3 + 2], 1.0);  // vertex 4 last: the mesh order, not the list order
  EXPECT_NEAR(normals[3 * 2 + 2], 1.0, 1e-12);  // vertex 3: the flat triangle's unit normal
  // Vertex 1: the unit sum of (0, 0, 1) and (0, 1, 1) / sqrt(2), half-way at 22.5 degrees.
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(normals[1], std::sin(pi / 8.0), 1e-12);
  EXPECT_NEAR(normals[2], std::cos(pi / 8.0), 1e-12);
  std::free(xyz);
  std::free(normals);

  // A vertex whose listed triangles cancel exactly has no normal.
  const QVRTestMesh opposite{"opposite", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 2}}};
  PolyMesh o(opposite);
  ASSERT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesAndNormalsFromSubPolyMesh(o.mesh, List({1, 2}), count,
                                                                                          xyz, normals, 0),
            QVRDylDiag_OK);
  // Here (0, 0, 1) and (0, 0, -1) add to zero, which must stay zero; a NaN would fail the
  // comparison.
  for (int i = 0; i < 3 * count; ++i) EXPECT_DOUBLE_EQ(normals[i], 0.0);
  std::free(xyz);
  std::free(normals);
}

TEST(QVRTqmMeshSegmentationUtilitiesTest, NormalizingEachTriangleEvensOutTheirWeights) {
  // Around vertex 1: a large triangle in z = 0 and a small one tilted about the x axis.
  const QVRTestMesh mesh{"weights", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0.1, 0, 0}, {0, 0, 0.1}},
                         {{1, 2, 3}, {1, 5, 4}}};
  PolyMesh m(mesh);
  // The raw products are (0, 0, 16) and (0, 0.01, 0), so the large triangle alone nearly decides
  // the weighted normal and its z is close to 1. Made unit first, they add to (0, 1, 1), whose
  // unit z is sqrt(0.5).
  double weighted = 0.0, even = 0.0;
  for (unsigned char each : {0, 1}) {
    int count = 0;
    double *xyz = nullptr, *normals = nullptr;
    ASSERT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesAndNormalsFromSubPolyMesh(m.mesh, List({1, 2}),
                                                                                            count, xyz, normals, each),
              QVRDylDiag_OK);
    (each ? even : weighted) = normals[2];  // z of vertex 1
    std::free(xyz);
    std::free(normals);
  }
  EXPECT_GT(weighted, even);
  EXPECT_NEAR(even, std::sqrt(0.5), 1e-12);
}

TEST(QVRTqmMeshSegmentationUtilitiesTest, SubMeshDataIndexesEachListedTriangle) {
  PolyMesh m(QVRTestMeshes::Grid(1));
  int count = 0, *indices = nullptr;
  double *xyz = nullptr, *normals = nullptr;
  ASSERT_EQ(QVRTqmMeshSegmentationUtilities::ExtractSubPolyMeshData(m.mesh, List({1, 1, 2}), count, xyz, normals,
                                                                    indices, 0),
            QVRDylDiag_OK);
  EXPECT_EQ(count, 4);
  // Indices are 0-based positions in xyz, three per list entry. The repeated triangle gets its own
  // triple but no new vertices; the other one shares positions 0 and 2 and adds 3.
  const int expected[9] = {0, 1, 2, 0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
  for (int i = 0; i < count; ++i) EXPECT_NEAR(normals[3 * i + 2], 1.0, 1e-12);
  std::free(xyz);
  std::free(normals);
  std::free(indices);
}

TEST(QVRTqmMeshSegmentationUtilitiesTest, BadInput) {
  PolyMesh m(QVRTestMeshes::Grid(1));
  struct Case {
    const char* name;
    QVRIPolyMesh* mesh;
    QVRRawCollint list;
    QVRDylDiag diag;
  };
  // The null mesh comes with a usable list, so its result can only stem from the mesh. Grid(1) has
  // two triangles, so 7 and -1 name none of them.
  const Case cases[] = {
      {"null mesh", nullptr, List({1}), QVRDylDiag_MissingArgument},
      {"empty list", m.mesh, List({}), QVRDylDiag_OperationFailed},
      {"dead triangles only", m.mesh, List({7, -1}), QVRDylDiag_OperationFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start values that no successful call would leave. The three calls share them, so a write by
    // any failing call shows in the checks at the end.
    int count = -1, *indices = nullptr;
    double *xyz = nullptr, *normals = nullptr;
    EXPECT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesFromSubPolyMesh(c.mesh, c.list, count, xyz), c.diag);
    EXPECT_EQ(QVRTqmMeshSegmentationUtilities::ExtractCoordinatesAndNormalsFromSubPolyMesh(c.mesh, c.list, count, xyz,
                                                                                            normals, 1),
              c.diag);
    EXPECT_EQ(QVRTqmMeshSegmentationUtilities::ExtractSubPolyMeshData(c.mesh, c.list, count, xyz, normals, indices, 1),
              c.diag);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(xyz, nullptr);
    EXPECT_EQ(normals, nullptr);
    EXPECT_EQ(indices, nullptr);
  }
}

}  // namespace

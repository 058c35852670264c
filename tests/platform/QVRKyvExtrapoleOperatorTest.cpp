/*
 * Checks the operator that extends a mesh outwards by one row of quads along its border. Small
 * patches are built from corner lists, the operator runs on them, and the counts, soundness and
 * position of what was added are compared with values known from the geometry. Meshes with a
 * pinched border, no border or no mesh at all cover the other results of Run.
 */
#include "QVRKyvExtrapoleOperator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRMeshValidity.h"

namespace {

// Releases the mesh at the end of the scope, also when an ASSERT leaves the test early. Declare it
// before the operator, so that the operator is destroyed first.
struct MeshHolder {
  QVRDylMesh* mesh = QVRDylCreateMesh();
  ~MeshHolder() { mesh->Release(); }
};

// Looks the edge up in both directions before making one. Neighbouring faces must share a single
// edge object, or the seam between them would count as border.
QVRDylEdge* EdgeOf(QVRDylMesh* m, QVRDylVertex* a, QVRDylVertex* b) {
  if (QVRDylEdge* e = m->FindEdge(a, b)) return e;
  if (QVRDylEdge* e = m->FindEdge(b, a)) return e;
  return m->CreateEdge(a, b);
}

// The order of the corners sets the side the face looks to. The ASSERT returns from this helper
// only, so a caller carries on after a failure.
void Face(QVRDylMesh* m, const std::vector<QVRDylVertex*>& corners) {
  QVRListPtrQVRDylEdge loop;
  for (size_t k = 0; k < corners.size(); ++k) loop.Append(EdgeOf(m, corners[k], corners[(k + 1) % corners.size()]));
  ASSERT_NE(m->CreateFace(loop), nullptr);
}

// n x n unit quads in z = 0, counter-clockwise seen from +z.
void Grid(QVRDylMesh* m, int n) {
  std::vector<QVRDylVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m->CreateVertex(QVRMathPoint(i, j, 0)));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Vertices are stored row by row, n + 1 to a row. With n = 2 and i = j = 1, a is 4 and the
      // corners are 4, 5, 8, 7, that is (1, 1), (2, 1), (2, 2), (1, 2).
      const int a = j * (n + 1) + i;
      Face(m, {v[a], v[a + 1], v[a + n + 2], v[a + n + 1]});
    }
}

// One quad whose edges were made clockwise, against the face that uses them.
void ReversedEdgesQuad(QVRDylMesh* m) {
  std::vector<QVRDylVertex*> v;
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) v.push_back(m->CreateVertex(QVRMathPoint(x, y, 0)));
  // Made before the face, so that EdgeOf finds these edges and the face has to run against each of
  // them.
  for (int k = 0; k < 4; ++k) m->CreateEdge(v[(k + 1) % 4], v[k]);
  Face(m, v);
}

struct RowCase {
  const char* name;
  std::function<void(QVRDylMesh*)> build;
  // One per border edge: a 2 x 2 grid has 8, a single quad 4.
  int faces;            // faces added
  // Reached at the corners, where a vertex moves one unit along both axes: (0, 0) goes to (-1,
  // -1), at distance sqrt(2).
  double farthest;      // the largest distance of a new vertex from the patch [0, n]^2
  double patch;         // n
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class QVRKyvExtrapoleRows : public ::testing::TestWithParam<RowCase> {};

// The row lies outside the border in the plane of the faces, about one border edge wide (wider at
// the corners), and the mesh stays sound with one border loop.
TEST_P(QVRKyvExtrapoleRows, EveryBorderGetsARowOfQuadsOutside) {
  MeshHolder h;
  GetParam().build(h.mesh);
  const int faces = h.mesh->GetNbFaces();
  // Taken before Run, because the vertices after this position in the list are treated as the new
  // ones.
  const int vertices = h.mesh->GetNbVertices();
  std::unique_ptr<QVRKyvExtrapoleOperator> op(QVRKyvCreateExtrapole(h.mesh, nullptr));
  ASSERT_EQ(op->Run(), 0);
  EXPECT_EQ(op->GetNbNewFaces(), GetParam().faces);
  EXPECT_EQ(h.mesh->GetNbFaces(), faces + GetParam().faces);
  EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
  const QVRMeshValidity report(h.mesh);
  EXPECT_TRUE(report.IsValid()) << report.Failure();
  EXPECT_EQ(report.GetNbBorderLoops(), 1);
  QVRListPtrQVRDylVertex* all = nullptr;
  h.mesh->GetVertices(all);
  const double n = GetParam().patch;
  double farthest = 0.0;
  for (int i = vertices + 1; i <= all->Size(); ++i) {
    const QVRMathPoint& p = (*all)[i]->GetPoint();
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
    // Distance outside the patch along each axis, 0 within its range. For n = 2, (-1, -1) gives 1
    // and 1, while (1, -1) gives 0 and 1; hence the check below takes the larger of the two.
    const double dx = std::max({-p.x(), p.x() - n, 0.0}), dy = std::max({-p.y(), p.y() - n, 0.0});
    EXPECT_GT(std::max(dx, dy), 0.99) << "a new vertex inside the patch or too close to it";
    farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
  }
  EXPECT_NEAR(farthest, GetParam().farthest, 1e-9);
  // The lambda returns the list's contents by value, and the loop keeps that copy alive. Old faces
  // are checked along with the new ones.
  for (QVRDylFace* f : [&] {
         QVRListPtrQVRDylFace* list = nullptr;
         h.mesh->GetFaces(list);
         return list->Vector();
       }())
    EXPECT_EQ(f->GetNbEdges(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Patches, QVRKyvExtrapoleRows,
    ::testing::Values(RowCase{"Grid2", [](QVRDylMesh* m) { Grid(m, 2); }, 8, std::sqrt(2.0), 2.0},
                      RowCase{"EdgesAgainstTheFace", ReversedEdgesQuad, 4, std::sqrt(2.0), 1.0}),
    [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });

TEST(QVRKyvExtrapoleOperatorTest, MeshesWithoutASingleBorderPerVertex) {
  {
    // Two triangles that meet at one vertex: that vertex lies on the border twice.
    MeshHolder h;
    QVRDylVertex* c = h.mesh->CreateVertex(QVRMathPoint(0, 0, 0));
    Face(h.mesh, {c, h.mesh->CreateVertex(QVRMathPoint(1, 0, 0)), h.mesh->CreateVertex(QVRMathPoint(0, 1, 0))});
    // Shares only c with the first triangle, so four border edges meet there and the way along the
    // border is ambiguous. The counts below show that the mesh is left as built: 2 faces and 1 + 2
    // + 2 vertices.
    Face(h.mesh, {c, h.mesh->CreateVertex(QVRMathPoint(-1, 0, 0)), h.mesh->CreateVertex(QVRMathPoint(0, -1, 0))});
    std::unique_ptr<QVRKyvExtrapoleOperator> op(QVRKyvCreateExtrapole(h.mesh, nullptr));
    EXPECT_EQ(op->Run(), QVRDylDiag_BorderWalkBlocked);
    EXPECT_EQ(h.mesh->GetNbFaces(), 2);
    EXPECT_EQ(h.mesh->GetNbVertices(), 5);
  }
  {
    // A closed tetrahedron has nothing to extend.
    MeshHolder h;
    std::vector<QVRDylVertex*> v;
    for (auto [x, y, z] : {std::tuple{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})
      v.push_back(h.mesh->CreateVertex(QVRMathPoint(x, y, z)));
    // The four faces are wound alike, so each edge is used once in each direction: this one runs 1
    // to 0, the next 0 to 1.
    Face(h.mesh, {v[0], v[2], v[1]});
    Face(h.mesh, {v[0], v[1], v[3]});
    Face(h.mesh, {v[1], v[2], v[3]});
    Face(h.mesh, {v[2], v[0], v[3]});
    std::unique_ptr<QVRKyvExtrapoleOperator> op(QVRKyvCreateExtrapole(h.mesh, nullptr));
    EXPECT_EQ(op->Run(), 0);
    EXPECT_EQ(h.mesh->GetNbFaces(), 4);
  }
  std::unique_ptr<QVRKyvExtrapoleOperator> none(QVRKyvCreateExtrapole(nullptr, nullptr));
  EXPECT_EQ(none->Run(), QVRDylDiag_NoMesh);
}

}  // namespace

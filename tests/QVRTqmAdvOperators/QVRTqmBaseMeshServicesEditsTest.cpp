/*
 * Exercises the editing calls of the base mesh services on small hand-built meshes: merging faces,
 * pairing triangles, removing short edges, building a face from a loop and smoothing vertices.
 * Most tests build a mesh through MeshHolder, remember counts or edge sets, make the call and
 * compare the new state with what was remembered. Because the edits change the mesh in place,
 * whatever is needed for the comparison must be read before the call. Several tests also run the
 * mesh's own Check afterwards, so an edit that gives the right counts but broken topology still
 * fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"

namespace {

using Services = QVRTqmBaseMeshServices;

// Owns one reference to the mesh and gives it back in the destructor, so a failed ASSERT that
// returns early does not leak it. Copying a holder would release the same mesh twice.
struct MeshHolder {
  QVRDylMesh* mesh;
  explicit MeshHolder(const QVRTestFaceMesh& m) : mesh(QVRTestBaseMeshes::ToBaseMesh(m)) {}
  ~MeshHolder() { mesh->Release(); }
  // k counts from 1, as in the mesh's own lists; the face lists are fetched anew at each call, so
  // they reflect earlier edits.
  QVRDylFace* Face(int k) const {
    QVRListPtrQVRDylFace* faces = nullptr;
    mesh->GetFaces(faces);
    return (*faces)[k];
  }
  std::vector<QVRDylFace*> Faces() const {
    QVRListPtrQVRDylFace* faces = nullptr;
    mesh->GetFaces(faces);
    return faces->Vector();
  }
};

// Compares edges by address, not by position: two faces share a side when the same edge object is
// in both sets.
std::set<const QVRDylEdge*> Sides(const QVRDylFace* f) {
  std::set<const QVRDylEdge*> s;
  for (int i = 1; i <= f->GetNbEdges(); ++i) s.insert(f->GetEdge(i));
  return s;
}

// Two triangles from splitting the last quad of a row of three along its diagonal.
QVRTestFaceMesh RowWithASplitQuad() {
  // The row's points are 1 to 4 below and 5 to 8 above, so the removed quad is 3, 4, 8, 7 and the
  // new diagonal runs from 3 to 8. Quads 1 and 2 stay, and the triangles become faces 3 and 4.
  QVRTestFaceMesh row = QVRTestBaseMeshes::QuadGrid(3, 1);
  row.faces.pop_back();
  row.faces.push_back({3, 4, 8});
  row.faces.push_back({3, 8, 7});
  return row;
}

TEST(QVRTqmBaseMeshServicesEditsTest, MergedFacesReuseTheirOuterSides) {
  struct Case {
    std::string name;
    QVRTestFaceMesh mesh;
    int first, second, sides;
  } cases[] = {{"two quads", QVRTestBaseMeshes::QuadGrid(2, 1), 1, 2, 6}, {"two triangles", RowWithASplitQuad(), 3, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder h(c.mesh);
    QVRDylFace* a = h.Face(c.first);
    QVRDylFace* b = h.Face(c.second);
    // Builds the symmetric difference of the two side sets: a shared side drops out and the others
    // stay. Two quads give 4 + 4 - 2 = 6 sides, two triangles 3 + 3 - 2 = 4. It has to be
    // collected before the merge, which takes the two faces out of the mesh.
    std::set<const QVRDylEdge*> outer = Sides(a);
    for (const QVRDylEdge* e : Sides(b)) {
      if (outer.count(e))
        outer.erase(e);
      else
        outer.insert(e);
    }
    const int faces = h.mesh->GetNbFaces();
    ASSERT_EQ(Services::MergeFaces(h.mesh, a, b), QVRDylDiag_OK);
    EXPECT_EQ(h.mesh->GetNbFaces(), faces - 1);
    // The merged face is expected at the end of the face list. Comparing edge addresses shows that
    // the old outer edges were reused rather than recreated.
    const QVRDylFace* merged = h.Faces().back();
    EXPECT_EQ(merged->GetNbEdges(), c.sides);
    EXPECT_EQ(Sides(merged), outer);
    EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
  }
}

TEST(QVRTqmBaseMeshServicesEditsTest, MergesThatDoNotCloseLeaveBothFaces) {
  // In the first mesh a whole quad lies between faces 1 and 3. In the second, removing squares (1,
  // 0) and (0, 1) from a 2 x 2 grid leaves two diagonal quads that meet at the centre without a
  // common edge.
  struct Case {
    std::string name;
    QVRTestFaceMesh mesh;
    int first, second;
  } cases[] = {{"apart", QVRTestBaseMeshes::QuadGrid(3, 1), 1, 3},
               {"touching at a corner", QVRTestBaseMeshes::GridWithout(2, {{1, 0}, {0, 1}}), 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder h(c.mesh);
    QVRDylFace* a = h.Face(c.first);
    QVRDylFace* b = h.Face(c.second);
    const int faces = h.mesh->GetNbFaces();
    EXPECT_NE(Services::MergeFaces(h.mesh, a, b), QVRDylDiag_OK);
    EXPECT_EQ(h.mesh->GetNbFaces(), faces);
    EXPECT_FALSE(a->IsRemoved());
    EXPECT_FALSE(b->IsRemoved());
  }
  MeshHolder h(QVRTestBaseMeshes::QuadGrid(2, 1));
  // A null mesh or face counts as nothing to do: the result is OK, unlike the refused merges
  // above, and the mesh keeps its two faces.
  EXPECT_EQ(Services::MergeFaces(h.mesh, h.Face(1), nullptr), QVRDylDiag_OK);
  EXPECT_EQ(Services::MergeFaces(nullptr, h.Face(1), h.Face(2)), QVRDylDiag_OK);
  EXPECT_EQ(h.mesh->GetNbFaces(), 2);
}

TEST(QVRTqmBaseMeshServicesEditsTest, TrianglesBesideQuadsArePairedIntoQuads) {
  MeshHolder h(RowWithASplitQuad());
  Services::MergeTrianglesToQuad(h.mesh);
  // Two quads and two triangles go in; pairing the triangles over their diagonal brings four faces
  // down to three.
  EXPECT_EQ(h.mesh->GetNbFaces(), 3);
  for (const QVRDylFace* f : h.Faces()) EXPECT_TRUE(f->IsQuad());
  EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
  // Without quads there is no target area: nothing is paired.
  MeshHolder triangles({"two triangles", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}}});
  Services::MergeTrianglesToQuad(triangles.mesh);
  EXPECT_EQ(triangles.mesh->GetNbFaces(), 2);
}

double ShortestEdge(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  // The start value exceeds any length in these meshes; a mesh without edges would return it
  // unchanged.
  double shortest = 1e300;
  for (const QVRDylEdge* e : edges->Vector())
    shortest = std::min(shortest, e->GetStartVertex()->GetPoint().DistanceTo(e->GetEndVertex()->GetPoint()));
  return shortest;
}

// A 3 x 2 grid whose second column of points sits at x = `gap` beyond the first: the column of
// quads between them is `gap` wide.
QVRTestFaceMesh GridWithANarrowColumn(double gap) {
  QVRTestFaceMesh grid = QVRTestBaseMeshes::QuadGrid(3, 2);
  // Columns at x = 2 and 3 move together to 1 + gap and 2 + gap, so the last column of quads stays
  // one unit wide. A gap of 1 leaves the grid as it was.
  for (QVRMathPoint& p : grid.points)
    if (p.x() >= 2.0) p[0] = p.x() - 1.0 + gap;
  return grid;
}

TEST(QVRTqmBaseMeshServicesEditsTest, RemoveSmallEdgesCollapsesExactlyTheShortEdges) {
  struct Case {
    std::string name;
    double gap;
    // Two rows of quads have three horizontal edges across the narrow column, hence three removals
    // at a gap of 0.005. A gap equal to the minimum must survive.
    int removed;
  } cases[] = {{"gap of 0.005", 0.005, 3}, {"gap of exactly 0.01", 0.01, 0}, {"no gap", 1.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder h(GridWithANarrowColumn(c.gap));
    const int vertices = h.mesh->GetNbVertices();
    QVRListPtrQVRDylVertex none;
    QVRListPtrQVRDylEdge removed;
    Services::RemoveSmallEdges(0.01, 0.01, none, h.mesh, removed);
    EXPECT_EQ(removed.Size(), c.removed);
    // Each collapse fuses two vertices into one, so 12 vertices become 9. The two quads of the
    // narrow column vanish with their edges, which takes the faces from 6 to 4.
    EXPECT_EQ(h.mesh->GetNbVertices(), vertices - c.removed);
    EXPECT_GE(ShortestEdge(h.mesh), 0.01);
    EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
    EXPECT_EQ(h.mesh->CheckValidity(), QVRDylDiag_OK);
    if (c.removed) {
      EXPECT_EQ(h.mesh->GetNbFaces(), 4);
    }
  }
}

TEST(QVRTqmBaseMeshServicesEditsTest, ProtectedEndsKeepTheirEdgeAndMediumEdgesArePushedApart) {
  MeshHolder h(GridWithANarrowColumn(0.005));
  QVRListPtrQVRDylVertex* vertices = nullptr;
  h.mesh->GetVertices(vertices);
  QVRListPtrQVRDylVertex protect;
  // These are the left ends of the three narrow edges. Their right ends stay unprotected, so the
  // test shows that one protected end is enough to keep an edge.
  for (QVRDylVertex* v : vertices->Vector())
    if (std::fabs(v->GetPoint().x() - 1.0) < 1e-12) protect.Append(v);
  QVRListPtrQVRDylEdge removed;
  Services::RemoveSmallEdges(0.01, 0.01, protect, h.mesh, removed);
  EXPECT_TRUE(removed.IsEmpty());
  EXPECT_EQ(h.mesh->GetNbFaces(), 6);

  MeshHolder pushed(GridWithANarrowColumn(0.005));
  QVRListPtrQVRDylVertex none;
  // The edge length 0.005 lies between the minimum 0.001 and the treatment length 0.01, so these
  // edges are lengthened by moving their ends instead of being removed.
  Services::RemoveSmallEdges(0.001, 0.01, none, pushed.mesh, removed);
  EXPECT_TRUE(removed.IsEmpty());
  EXPECT_EQ(pushed.mesh->GetNbFaces(), 6);
  EXPECT_GT(ShortestEdge(pushed.mesh), 0.01) << "both ends moved 0.01 apart along their widest pair";
  EXPECT_EQ(pushed.mesh->Check(), QVRDylDiag_OK);

  QVRListPtrQVRDylEdge kept;
  // The entry makes the list non-empty beforehand; otherwise the check below would pass even if
  // the list were never cleared.
  kept.Append(nullptr);
  Services::RemoveSmallEdges(0.01, 0.01, none, nullptr, kept);
  EXPECT_TRUE(kept.IsEmpty()) << "the output is emptied even without a mesh";
}

TEST(QVRTqmBaseMeshServicesEditsTest, MediumEdgeIsCollapsedWhenItsNeighboursAreShorterThanTheMinimum) {
  // Minimum 0.1, treatment 0.2: the sides 0.15 and 0.17 long are medium edges whose other edges at
  // their ends are only 0.051 long, shorter than the minimum (though longer than its square): they
  // cannot be pushed apart along those and are collapsed like the short edges.
  MeshHolder h({"narrow quad", {{0, 0, 0}, {0.15, 0, 0}, {0.16, 0.05, 0}, {-0.01, 0.05, 0}}, {{1, 2, 3, 4}}});
  QVRListPtrQVRDylVertex none;
  QVRListPtrQVRDylEdge removed;
  {
    QVRTestDebugCapture quiet;
    Services::RemoveSmallEdges(0.1, 0.2, none, h.mesh, removed);
  }
  EXPECT_EQ(removed.Size(), 4) << "two short and two medium edges";
}

TEST(QVRTqmBaseMeshServicesEditsTest, LoopWithEveryOtherEdgeReversedBecomesAFace) {
  QVRDylMesh* mesh = QVRDylCreateMesh();
  QVRDylVertex* v[4];
  const QVRMathPoint p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int k = 0; k < 4; ++k) v[k] = mesh->CreateVertex(p[k]);
  QVRListPtrQVRDylEdge loop;
  // The second and fourth edges run against the loop v0, v1, v2, v3. The call has to turn them
  // before the four edges can bound a face.
  loop.Append(mesh->CreateEdge(v[0], v[1]));
  loop.Append(mesh->CreateEdge(v[2], v[1]));
  loop.Append(mesh->CreateEdge(v[2], v[3]));
  loop.Append(mesh->CreateEdge(v[0], v[3]));
  QVRDylFace* face = nullptr;
  Services::TryToReverseEdges(mesh, loop, face);
  ASSERT_NE(face, nullptr);
  // k % 4 + 1 is the next edge of the loop, and takes 4 back to 1, so the closing corner is
  // checked too.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(loop[k]->GetEndVertex(), loop[k % 4 + 1]->GetStartVertex());
  // These edges lead from v0 over v2 to v3 and never back. The variable still holds the face made
  // above, so the null result shows that the call resets it on failure.
  QVRListPtrQVRDylEdge open;
  open.Append(mesh->CreateEdge(v[0], v[2]));
  open.Append(mesh->CreateEdge(v[2], v[3]));
  {
    QVRTestDebugCapture quiet;
    Services::TryToReverseEdges(mesh, open, face);
  }
  EXPECT_EQ(face, nullptr);
  mesh->Release();
}

TEST(QVRTqmBaseMeshServicesEditsTest, SmoothingMovesVerticesToTheMeanOfTheirNeighbours) {
  QVRTestFaceMesh grid = QVRTestBaseMeshes::QuadGrid(2, 2);
  grid.points[4] = QVRMathPoint(1.3, 0.8, 0.5);  // the centre, displaced
  MeshHolder h(grid);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  h.mesh->GetVertices(vertices);
  QVRListPtrQVRDylVertex centre;
  // Vertex 5 in the mesh's numbering is points[4] of the zero-based array displaced above. The
  // other vertices are not listed and serve as fixed neighbours.
  centre.Append((*vertices)[5]);
  Services::SmoothBaseMesh(h.mesh, centre);
  EXPECT_NEAR(centre[1]->GetPoint().DistanceTo(QVRMathPoint(1, 1, 0)), 0.0, 1e-12);
  // The print switch is global, so its value is saved and put back for later tests. The vertex
  // already sits at the mean of its neighbours, so this second pass moves it by 0, which is the
  // distance the message reports.
  const int saved = Print_For_Tqm_services;
  Print_For_Tqm_services = 1;
  QVRTestDebugCapture capture;
  Services::SmoothBaseMesh(h.mesh, centre);
  Print_For_Tqm_services = saved;
  EXPECT_TRUE(capture.Contains(" MeanDist = 0   sur NbVertices = 1"));
}

TEST(QVRTqmBaseMeshServicesEditsTest, SmoothingListedPolyMeshVertices) {
  // The weight is the share of the way to the neighbours' mean (1, 1, 0) covered in a pass. At
  // 0.5, x goes from 1.4 to 1.2, y from 1.3 to 1.15 and z from 0.2 to 0.1.
  struct Case {
    std::string name;
    double weight;
    int iterations;
    QVRMathPoint expected;
  } cases[] = {{"no pass", 1.0, 0, {1.4, 1.3, 0.2}}, {"weight 0", 0.0, 5, {1.4, 1.3, 0.2}},
               {"one full pass", 1.0, 1, {1, 1, 0}}, {"half way", 0.5, 1, {1.2, 1.15, 0.1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestMesh grid = QVRTestMeshes::Grid(2);
    grid.points[4] = QVRMathPoint(1.4, 1.3, 0.2);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(grid);
    QVRRawCollint listed;
    listed.Append(5);
    QVRListValQVRMathPoint positions;
    Services::Smoothing_list_of_points(c.weight, mesh, c.iterations, 10.0, listed, positions);
    // The output has one position per listed vertex, in the list's numbering: positions[1] belongs
    // to mesh vertex 5.
    ASSERT_EQ(positions.Size(), 1);
    EXPECT_NEAR(positions[1].DistanceTo(c.expected), 0.0, 1e-12);
    mesh->Release();
  }
}

}  // namespace

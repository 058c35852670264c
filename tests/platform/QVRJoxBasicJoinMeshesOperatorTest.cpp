#include "QVRJoxBasicJoinMeshesOperator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestHeapShuffle.h"

#include "QVRDylMesh.h"
#include "QVRMeshValidity.h"

namespace {

// Every test leaves as many live meshes as it found.
struct LiveMeshGuard {
  int start = QVRDylMeshBase::GetNbLiveMeshes();
  ~LiveMeshGuard() { EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), start) << "base meshes leaked"; }
};

// The border edges of the mesh (one face) whose midpoint passes the test, in edge-list order.
QVRListPtrQVRDylEdge BorderEdges(QVRDylMesh* mesh, const std::function<bool(const QVRMathPoint&)>& pick) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  QVRListPtrQVRDylEdge out;
  for (QVRDylEdge* e : edges->Vector()) {
    QVRDylVertex *a = nullptr, *b = nullptr;
    e->GetVertices(a, b);
    if (e->GetNbFaces() == 1 && pick((a->GetPoint() + b->GetPoint()) * 0.5)) out.Append(e);
  }
  return out;
}

bool Any(const QVRMathPoint&) { return true; }

int Euler(QVRDylMesh* mesh) { return mesh->GetNbVertices() - mesh->GetNbEdges() + mesh->GetNbFaces(); }

QVRTestFaceMesh UnitSquareAt(double z) { return {"square", {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, {{1, 2, 3, 4}}}; }

TEST(QVRJoxBasicJoinMeshesOperatorTest, TwoParallelSquaresOfTwoMeshesCloseIntoACube) {
  LiveMeshGuard guard;
  for (unsigned seed : {0u, 3u}) {
    SCOPED_TRACE(seed);
    QVRDylMesh* bottom = QVRTestBaseMeshes::ToBaseMesh(UnitSquareAt(0.0), seed);
    QVRDylMesh* top = QVRTestBaseMeshes::ToBaseMesh(UnitSquareAt(1.0), seed);
    QVRJoxBasicJoinMeshesOperator join;
    join.SetBoundaries(bottom, BorderEdges(bottom, Any), top, BorderEdges(top, Any));
    ASSERT_EQ(join.Run(), QVRDylDiag_OK);
    EXPECT_TRUE(bottom->IsClosed());
    EXPECT_EQ(bottom->Check(), QVRDylDiag_OK);
    EXPECT_EQ(bottom->GetNbFaces(), 6);
    EXPECT_EQ(bottom->GetNbVertices(), 8);
    EXPECT_EQ(Euler(bottom), 2);
    // The other mesh is only read.
    EXPECT_EQ(top->GetNbFaces(), 1);
    EXPECT_FALSE(top->IsClosed());
    bottom->Release();
    top->Release();
  }
}

TEST(QVRJoxBasicJoinMeshesOperatorTest, TheTwoBordersOfARingJoinIntoATorus) {
  LiveMeshGuard guard;
  std::vector<QVRMathPoint> loop;
  for (int k = 0; k < 6; ++k) loop.emplace_back(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0.0);
  QVRDylMesh* ring = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::HoleRing(loop, 2.0));
  auto inner = [](const QVRMathPoint& p) { return p.AsVector().Norm() < 1.5; };
  auto outer = [](const QVRMathPoint& p) { return p.AsVector().Norm() > 1.5; };
  QVRJoxBasicJoinMeshesOperator join;
  join.SetBoundaries(ring, BorderEdges(ring, outer), BorderEdges(ring, inner));
  ASSERT_EQ(join.Run(), QVRDylDiag_OK);
  EXPECT_TRUE(ring->IsClosed());
  EXPECT_EQ(ring->Check(), QVRDylDiag_OK);
  EXPECT_EQ(ring->GetNbFaces(), 12);
  EXPECT_EQ(Euler(ring), 0);
  ring->Release();
}

TEST(QVRJoxBasicJoinMeshesOperatorTest, RefusedJoinsLeaveTheMeshUnchanged) {
  LiveMeshGuard guard;
  // Two squares of one mesh turning the same way: a strip between them cannot be oriented.
  QVRTestFaceMesh twoSquares{"two squares", UnitSquareAt(0.0).points, {{1, 2, 3, 4}, {5, 6, 7, 8}}};
  for (const QVRMathPoint& p : UnitSquareAt(1.0).points) twoSquares.points.push_back(p);
  QVRDylMesh* pair = QVRTestBaseMeshes::ToBaseMesh(twoSquares);
  QVRDylMesh* annulus = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::Annulus());
  QVRDylMesh* cube = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::CubeSurface());
  QVRListPtrQVRDylEdge* cubeEdges = nullptr;
  cube->GetEdges(cubeEdges);
  auto low = [](const QVRMathPoint& p) { return p.z() < 0.5; };
  auto high = [](const QVRMathPoint& p) { return p.z() > 0.5; };
  auto inner = [](const QVRMathPoint& p) { return p.x() > 0.9 && p.x() < 3.1 && p.y() > 0.9 && p.y() < 3.1; };
  auto outer = [&](const QVRMathPoint& p) { return !inner(p); };
  QVRListPtrQVRDylEdge halfLoop = BorderEdges(pair, low);
  halfLoop.RemoveLast();
  QVRListPtrQVRDylEdge withNull = BorderEdges(pair, low);
  withNull.Append(nullptr);
  struct Case {
    const char* name;
    QVRDylMesh* mesh;
    QVRListPtrQVRDylEdge first, second;
    QVRDylDiag expected;
  };
  const Case cases[] = {
      {"no mesh", nullptr, BorderEdges(pair, low), BorderEdges(pair, high), QVRDylDiag_NoMesh},
      {"empty loop", pair, QVRListPtrQVRDylEdge(), BorderEdges(pair, high), QVRDylDiag_NullEdge},
      {"null entry", pair, withNull, BorderEdges(pair, high), QVRDylDiag_NullEdge},
      {"inner edge", cube, *cubeEdges, *cubeEdges, QVRDylDiag_CellNotInMesh},
      {"open chain", pair, halfLoop, BorderEdges(pair, high), QVRDylDiag_OpenEdgeChain},
      {"different sizes", annulus, BorderEdges(annulus, outer), BorderEdges(annulus, inner), QVRDylDiag_CountMismatch},
      {"same turning", pair, BorderEdges(pair, low), BorderEdges(pair, high), QVRDylDiag_OperationFailed},
      {"shared vertices", pair, BorderEdges(pair, low), BorderEdges(pair, low), QVRDylDiag_OperationFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int faces = c.mesh ? c.mesh->GetNbFaces() : 0, edges = c.mesh ? c.mesh->GetNbEdges() : 0;
    QVRJoxBasicJoinMeshesOperator join;
    join.SetBoundaries(c.mesh, c.first, c.second);
    EXPECT_EQ(join.Run(), c.expected);
    if (!c.mesh) continue;
    EXPECT_EQ(c.mesh->GetNbFaces(), faces);
    EXPECT_EQ(c.mesh->GetNbEdges(), edges);
  }
  pair->Release();
  annulus->Release();
  cube->Release();
}

}  // namespace

namespace {

// Two faces of one mesh side by side along x = 1, each with its own copy of the seam; the right
// one has `seamPoints` points on its side of the seam.
// An inner point at `nearEnd` from the seam's end replaces the second point.
QVRTestFaceMesh TwoSidesOfASeam(int seamPoints, double nearEnd = 0.0) {
  QVRTestFaceMesh mesh{"seam", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3, 4}}};
  std::vector<int> right;
  for (int k = 0; k < seamPoints; ++k) {
    const double y = k == 1 && nearEnd > 0.0 ? 1.0 - nearEnd : 1.0 - static_cast<double>(k) / (seamPoints - 1);
    mesh.points.push_back({1.0, y, 0.0});
    right.push_back(static_cast<int>(mesh.points.size()));
  }
  mesh.points.push_back({2, 0, 0});
  mesh.points.push_back({2, 1, 0});
  right.push_back(static_cast<int>(mesh.points.size()) - 1);
  right.push_back(static_cast<int>(mesh.points.size()));
  mesh.faces.push_back(right);
  return mesh;
}

TEST(QVRJoxBasicJoinMeshesOperatorTest, MergeWeldsTheTwoSidesOfASeamOnOneRowOfVertices) {
  LiveMeshGuard guard;
  struct Case {
    int seamPoints;
    bool insert;
    bool swap;  // the side with more points given first
    double nearEnd;
    QVRDylDiag diag;
    int vertices, corners;  // after the weld: vertices, corners of both faces
  };
  const Case cases[] = {{2, false, false, 0.0, QVRDylDiag_OK, 6, 8},
                        {3, true, false, 0.0, QVRDylDiag_OK, 7, 10},
                        {3, true, true, 0.0, QVRDylDiag_OK, 7, 10},
                        {6, true, true, 0.0, QVRDylDiag_OK, 10, 16},
                        // An inner point close to an end stays an inner point of the weld.
                        {3, true, false, 0.05, QVRDylDiag_OK, 7, 10},
                        {3, true, true, 0.05, QVRDylDiag_OK, 7, 10},
                        {3, false, false, 0.0, QVRDylDiag_CountMismatch, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seamPoints);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(TwoSidesOfASeam(c.seamPoints, c.nearEnd), 0);
    auto onSeam = [](const QVRMathPoint& m) { return std::fabs(m.x() - 1.0) < 1e-9; };
    QVRListPtrQVRDylEdge left, right;
    const QVRListPtrQVRDylEdge seam = BorderEdges(mesh, onSeam);
    for (QVRDylEdge* e : seam.Vector()) {
      const QVRDylFace* face = e->GetFirstFace();
      bool isLeft = false;
      for (int k = 1; k <= face->GetNbVertices(); ++k) isLeft = isLeft || face->GetVertex(k)->GetPoint().x() < 0.5;
      (isLeft ? left : right).Append(e);
    }
    QVRJoxBasicJoinMeshesOperator join;
    join.SetJustMergeWhenSymmetric();
    if (c.insert) join.SetInsertVerticesMode();
    if (c.swap) left.Swap(right);
    join.SetBoundaries(mesh, left[1]->GetStartVertex(), left, left[left.Size()]->GetEndVertex(),
                       right[1]->GetStartVertex(), right, right[right.Size()]->GetEndVertex());
    EXPECT_EQ(join.Run(), c.diag);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    EXPECT_EQ(mesh->GetNbVertices(), c.vertices);
    QVRListPtrQVRDylFace* faces = nullptr;
    mesh->GetFaces(faces);
    int corners = 0;
    for (QVRDylFace* f : faces->Vector())
      if (f) corners += f->GetNbEdges();
    EXPECT_EQ(corners, c.corners);
    EXPECT_EQ(BorderEdges(mesh, onSeam).Size(), c.diag == QVRDylDiag_OK ? 0 : c.seamPoints);
    mesh->Release();
  }
}

}  // namespace

namespace {

// A point of the circle at z = 1 where two bands of a tube meet.
bool AtHeightOne(const QVRMathPoint& m) { return std::fabs(m.z() - 1.0) < 1e-9; }

// Welds, in merge mode, the border edges at z = 1 of the band below to those of the band above.
QVRDylDiag WeldAtHeightOne(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge lower, upper;
  const QVRListPtrQVRDylEdge seam = BorderEdges(mesh, AtHeightOne);
  for (QVRDylEdge* e : seam.Vector())
    (e->GetFirstFace()->GetVertex(1)->GetPoint().z() < 0.5 ? lower : upper).Append(e);
  QVRJoxBasicJoinMeshesOperator join;
  join.SetInsertVerticesMode();
  join.SetJustMergeWhenSymmetric();
  join.SetBoundaries(mesh, lower, upper);
  return join.Run();
}

// Two bands of a tube of `sides` sectors, one above the other, each with its own copy of the
// circle between them, welded along it: the faces in list order, each by the positions of its
// corners in the vertex list.
std::string BandsWeldedIntoATube(int sides) {
  QVRTestFaceMesh bands{"bands", {}, {}};
  for (double z : {0.0, 1.0, 1.0, 2.0})
    for (int k = 0; k < sides; ++k)
      bands.points.push_back({std::cos(2.0 * k * M_PI / sides), std::sin(2.0 * k * M_PI / sides), z});
  for (int row : {0, 2})
    for (int k = 0; k < sides; ++k) {
      const int a = row * sides + k + 1, b = row * sides + (k + 1) % sides + 1;
      bands.faces.push_back({a, b, b + sides, a + sides});
    }
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(bands, 0);
  std::ostringstream out;
  out << "join " << WeldAtHeightOne(mesh) << ", closed " << mesh->IsClosed() << "\n";
  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetVertices(vertices);
  mesh->GetFaces(faces);
  for (const QVRDylFace* f : faces->Vector()) {
    for (int k = 1; k <= f->GetNbVertices(); ++k) out << " " << vertices->Locate(f->GetVertex(k));
    out << "\n";
  }
  mesh->Release();
  return out.str();
}

// The faces along the seam are made again in the chains' order, not in the order of the cells'
// addresses: the join repeated in other heap layouts gives the same face list.
TEST(QVRJoxBasicJoinMeshesOperatorTest, TheJoinedFacesDoNotDependOnTheHeapLayout) {
  LiveMeshGuard guard;
  const std::string first = BandsWeldedIntoATube(24);
  ASSERT_EQ(first.rfind("join 0, closed 0\n", 0), 0u) << first;
  for (unsigned seed : {1u, 2u, 3u}) {
    QVRTestHeapShuffle shuffle(seed);
    EXPECT_EQ(BandsWeldedIntoATube(24), first) << "heap layout " << seed;
  }
}

}  // namespace

namespace {

// Two bands of a tube, one above the other, each with its own copy of the circle between them at
// other angles (degrees), welded along it with vertices inserted: the join's result, whether the
// circle kept border edges, and the vertex and face counts.
struct WeldedBands {
  QVRDylDiag diag;
  bool seamOpen;
  int vertices, faces;
};

WeldedBands WeldBandsAt(const std::vector<double>& lowerAngles, const std::vector<double>& upperAngles) {
  QVRTestFaceMesh bands{"bands", {}, {}};
  int first = 1;
  for (const std::pair<const std::vector<double>*, double>& band :
       {std::pair{&lowerAngles, 0.0}, std::pair{&upperAngles, 1.0}}) {
    const std::vector<double>& angles = *band.first;
    const int n = static_cast<int>(angles.size());
    for (double z : {band.second, band.second + 1.0})
      for (double degrees : angles)
        bands.points.push_back({std::cos(degrees * M_PI / 180.0), std::sin(degrees * M_PI / 180.0), z});
    for (int k = 0; k < n; ++k) {
      const int a = first + k, b = first + (k + 1) % n;
      bands.faces.push_back({a, b, b + n, a + n});
    }
    first += 2 * n;
  }
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(bands, 0);
  WeldedBands out{WeldAtHeightOne(mesh), false, 0, 0};
  out.seamOpen = !BorderEdges(mesh, AtHeightOne).IsEmpty();
  out.vertices = mesh->GetNbVertices();
  out.faces = mesh->GetNbFaces();
  mesh->Release();
  return out;
}

// The two copies of a closed seam are read against each other as their faces run, whatever the
// spacing: a short first edge on one copy, by a vertex of the other copy just past it, must not
// turn the other copy's reading the same way round.
TEST(QVRJoxBasicJoinMeshesOperatorTest, ClosedSeamsAreWeldedTheWayTheirFacesRun) {
  LiveMeshGuard guard;
  // `count` angles 30 degrees apart from `from`, between `before` and `after`.
  auto every30 = [](double from, int count, std::vector<double> before, std::vector<double> after) {
    std::vector<double> angles(before);
    for (int k = 0; k < count; ++k) angles.push_back(from + 30.0 * k);
    angles.insert(angles.end(), after.begin(), after.end());
    return angles;
  };
  struct Case {
    const char* name;
    std::vector<double> lower, upper;
  };
  const Case cases[] = {{"evenly spaced", every30(0.0, 12, {}, {}), every30(6.0, 12, {}, {})},
                        {"short edge after the start", every30(30.0, 11, {0.0, 3.0}, {}), every30(6.0, 12, {}, {})},
                        {"short edge before the start", every30(0.0, 12, {}, {357.0}), every30(-6.0, 12, {}, {})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.lower.size()), m = static_cast<int>(c.upper.size());
    const WeldedBands welded = WeldBandsAt(c.lower, c.upper);
    EXPECT_EQ(welded.diag, QVRDylDiag_OK);
    EXPECT_FALSE(welded.seamOpen);
    // Every vertex of the sparser copy lies 6 degrees or less from one of the other copy's.
    EXPECT_EQ(welded.vertices, n + m + std::max(n, m));
    EXPECT_EQ(welded.faces, n + m);
  }
}

}  // namespace

namespace {

QVRDylVertex* VertexAt(QVRDylMesh* mesh, const QVRMathPoint& p) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector())
    if (v && !v->IsRemoved() && v->GetPoint().SquareDistanceTo(p) < 1e-18) return v;
  return nullptr;
}

TEST(QVRJoxBasicJoinMeshesOperatorTest, FoldsAroundCountsTheEdgesWhoseFacesTurnOver) {
  LiveMeshGuard guard;
  // Two squares hinged on the y axis, the second `width` wide and turned by `degrees` from the
  // plane. One of width 1e-11 has no area as the validity check measures it (below 1e-10 of its
  // longest side squared) and folds nothing.
  struct Case {
    double degrees;
    double width;
    int folds;
  };
  const Case cases[] = {{0.0, 1.0, 0}, {90.0, 1.0, 0}, {145.0, 1.0, 0}, {155.0, 1.0, 1}, {175.0, 1.0, 1}, {175.0, 1e-11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " " << c.width);
    const double t = c.degrees * 3.14159265358979323846 / 180.0;
    const double x = -c.width * std::cos(t), z = c.width * std::sin(t);
    const QVRTestFaceMesh hinge{"hinge", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {x, 1, z}, {x, 0, z}},
                                {{1, 2, 3, 4}, {1, 4, 5, 6}}};
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(hinge, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(QVRJoxBasicJoinMeshesOperator::FoldsAround(VertexAt(mesh, {0, 0, 0})), c.folds);
    EXPECT_EQ(QVRJoxBasicJoinMeshesOperator::FoldsAround(VertexAt(mesh, {1, 1, 0})), c.folds);
    EXPECT_EQ(QVRMeshValidity(mesh).GetNbFoldedEdges(), c.folds);
    mesh->Release();
  }
  EXPECT_EQ(QVRJoxBasicJoinMeshesOperator::FoldsAround(nullptr), 0);
}

// A seam along y = 0 from x = 0 to 2. Above it a row of faces 0.004 wide; below it faces 1 deep
// whose copy of the seam has one more vertex, at (0.5, bump).
QVRTestFaceMesh ThinStripOverASeam(double bump) {
  return {"strip",
          {// above: seam 1-3, the strip's inner row 4-6, the next row 7-9
           {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0.004, 0}, {1, 0.004, 0}, {2, 0.004, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0},
           // below: seam 10-13, bottom row 14-16
           {0, 0, 0}, {0.5, bump, 0}, {1, 0, 0}, {2, 0, 0}, {0, -1, 0}, {1, -1, 0}, {2, -1, 0}},
          {{1, 2, 5, 4}, {2, 3, 6, 5}, {4, 5, 8, 7}, {5, 6, 9, 8}, {14, 15, 12, 11, 10}, {15, 16, 13, 12}}};
}

TEST(QVRJoxBasicJoinMeshesOperatorTest, AVertexInsertedAcrossAThinFaceGoesOntoItsBorder) {
  LiveMeshGuard guard;
  // bump: where the lower side's extra vertex lies; y: where it is after the weld.
  struct Case {
    double bump;
    double y;
  };
  // Above the seam, beyond the strip's inner row, it would turn the strip's face over.
  const Case cases[] = {{0.02, 0.0}, {-0.02, -0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bump);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(ThinStripOverASeam(c.bump), 0);
    ASSERT_NE(mesh, nullptr);
    QVRListPtrQVRDylEdge upper, lower;
    // Border edges between seam points (the strip's ends run up to y = 0.004, its inner row).
    const QVRListPtrQVRDylEdge seam = BorderEdges(mesh, [](const QVRMathPoint& m) { return std::fabs(m.y()) < 0.015; });
    for (QVRDylEdge* e : seam.Vector()) {
      if (std::fabs(e->GetStartVertex()->GetPoint().x() - e->GetEndVertex()->GetPoint().x()) < 1e-12) continue;
      const QVRDylFace* face = e->GetFirstFace();
      bool below = false;
      for (int k = 1; k <= face->GetNbVertices(); ++k) below = below || face->GetVertex(k)->GetPoint().y() < -0.5;
      (below ? lower : upper).Append(e);
    }
    ASSERT_EQ(upper.Size(), 2);
    ASSERT_EQ(lower.Size(), 3);
    QVRDylVertex* extra = VertexAt(mesh, {0.5, c.bump, 0});
    ASSERT_NE(extra, nullptr);
    QVRJoxBasicJoinMeshesOperator join;
    join.SetJustMergeWhenSymmetric();
    join.SetInsertVerticesMode();
    join.SetEnableVerticesResampling();
    // Each side's chain runs between its own copies of the seam's ends.
    auto end = [](const QVRListPtrQVRDylEdge& chain, const QVRMathPoint& p) -> QVRDylVertex* {
      for (const QVRDylEdge* e : chain.Vector())
        for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()})
          if (v->GetPoint().SquareDistanceTo(p) < 1e-18) return v;
      return nullptr;
    };
    join.SetBoundaries(mesh, end(upper, {0, 0, 0}), upper, end(upper, {2, 0, 0}), end(lower, {0, 0, 0}), lower,
                       end(lower, {2, 0, 0}));
    ASSERT_EQ(join.Run(), QVRDylDiag_OK);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    const QVRMeshValidity validity(mesh);
    EXPECT_TRUE(validity.IsValid()) << validity.Failure();
    EXPECT_EQ(validity.GetNbBorderLoops(), 1);
    EXPECT_NEAR(extra->GetPoint().x(), 0.5, 1e-12);
    EXPECT_NEAR(extra->GetPoint().y(), c.y, 1e-12);
    EXPECT_EQ(QVRJoxBasicJoinMeshesOperator::FoldsAround(extra), 0);
    mesh->Release();
  }
}

}  // namespace

namespace {

// A seam from (0, 0) over a corner at (1, 0) to (2, 1). Above it one face; below it one face whose
// copy of the seam goes out to (x, -0.05) before the corner.
QVRTestFaceMesh SeamWithAVertexBeforeTheCorner(double x) {
  return {"corner",
          {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 1, 0}, {1, 0, 0}, {x, -0.05, 0}},
          {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}}};
}

TEST(QVRJoxBasicJoinMeshesOperatorTest, AVertexAtTheOtherSidesCornerIsWeldedToIt) {
  LiveMeshGuard guard;
  // Beyond x = 1 the vertex before the corner has its foot on the upper side at the corner itself,
  // as the corner's copy below has: it still comes first along the seam.
  for (const double x : {0.98, 1.02}) {
    SCOPED_TRACE(x);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(SeamWithAVertexBeforeTheCorner(x), 0);
    ASSERT_NE(mesh, nullptr);
    QVRListPtrQVRDylEdge upper, lower;
    const QVRListPtrQVRDylEdge seam = BorderEdges(mesh, [](const QVRMathPoint& m) {
      return m.x() > 0.1 && m.x() < 1.9 && m.y() > -0.03 && m.y() < 0.6;
    });
    for (QVRDylEdge* e : seam.Vector()) (e->GetFirstFace()->GetNbVertices() == 4 ? upper : lower).Append(e);
    ASSERT_EQ(upper.Size(), 2);
    ASSERT_EQ(lower.Size(), 3);
    auto end = [](const QVRListPtrQVRDylEdge& chain, const QVRMathPoint& p) -> QVRDylVertex* {
      for (const QVRDylEdge* e : chain.Vector())
        for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()})
          if (v->GetPoint().SquareDistanceTo(p) < 1e-18) return v;
      return nullptr;
    };
    QVRJoxBasicJoinMeshesOperator join;
    join.SetJustMergeWhenSymmetric();
    join.SetInsertVerticesMode();
    join.SetEnableVerticesResampling();
    join.SetBoundaries(mesh, end(upper, {0, 0, 0}), upper, end(upper, {2, 1, 0}), end(lower, {0, 0, 0}), lower,
                       end(lower, {2, 1, 0}));
    ASSERT_EQ(join.Run(), QVRDylDiag_OK);
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    const QVRMeshValidity validity(mesh);
    EXPECT_TRUE(validity.IsValid()) << validity.Failure();
    EXPECT_EQ(validity.GetNbRepeatedCornerFaces(), 0);
    // Both ends and the corner are one vertex of both sides.
    EXPECT_EQ(mesh->GetNbVertices(), 7);
    EXPECT_EQ(join.GetReplacedVertices().size(), 3u);
    mesh->Release();
  }
}

}  // namespace

namespace {

// A seam along y = 0 from x = 0 to 4 between two strips of faces 0.004 wide, each with a row of
// faces 1 deep beyond it. The lower side's copy of the seam has one more vertex, at (2, 0.03),
// beyond the upper strip's inner row, and its own strip follows it there (inner vertex at (2, 0.026)).
QVRTestFaceMesh ThinStripsOnBothSides() {
  return {"strips",
          {// above: seam 1-4, inner row 5-8, next row 9-12
           {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {0, 0.004, 0}, {1, 0.004, 0}, {3, 0.004, 0}, {4, 0.004, 0},
           {0, 1, 0}, {1, 1, 0}, {3, 1, 0}, {4, 1, 0},
           // below: seam 13-17, inner row 18-22, next row 23-27
           {0, 0, 0}, {1, 0, 0}, {2, 0.03, 0}, {3, 0, 0}, {4, 0, 0}, {0, -0.004, 0}, {1, -0.004, 0}, {2, 0.026, 0},
           {3, -0.004, 0}, {4, -0.004, 0}, {0, -1, 0}, {1, -1, 0}, {2, -1, 0}, {3, -1, 0}, {4, -1, 0}},
          {{1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {5, 6, 10, 9}, {6, 7, 11, 10}, {7, 8, 12, 11},
           {13, 18, 19, 14}, {14, 19, 20, 15}, {15, 20, 21, 16}, {16, 21, 22, 17},
           {18, 23, 24, 19}, {19, 24, 25, 20}, {20, 25, 26, 21}, {21, 26, 27, 22}}};
}

// No place of the inserted vertex keeps both strips unfolded (over the upper inner row, or across
// the lower one): the strips are widened instead.
TEST(QVRJoxBasicJoinMeshesOperatorTest, ThinFacesOnBothSidesOfAWeldAreWidenedRatherThanFolded) {
  LiveMeshGuard guard;
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(ThinStripsOnBothSides(), 0);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(QVRMeshValidity(mesh).IsValid());
  QVRListPtrQVRDylEdge upper, lower;
  const QVRListPtrQVRDylEdge seam = BorderEdges(mesh, [](const QVRMathPoint& m) { return std::fabs(m.y()) < 0.02; });
  for (QVRDylEdge* e : seam.Vector()) {
    if (std::fabs(e->GetStartVertex()->GetPoint().x() - e->GetEndVertex()->GetPoint().x()) < 1e-12) continue;
    const QVRDylFace* face = e->GetFirstFace();
    bool below = false;
    for (int k = 1; k <= face->GetNbVertices(); ++k) below = below || face->GetVertex(k)->GetPoint().y() < -0.001;
    (below ? lower : upper).Append(e);
  }
  ASSERT_EQ(upper.Size(), 3);
  ASSERT_EQ(lower.Size(), 4);
  auto end = [](const QVRListPtrQVRDylEdge& chain, const QVRMathPoint& p) -> QVRDylVertex* {
    for (const QVRDylEdge* e : chain.Vector())
      for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()})
        if (v->GetPoint().SquareDistanceTo(p) < 1e-18) return v;
    return nullptr;
  };
  QVRDylVertex* extra = VertexAt(mesh, {2, 0.03, 0});
  ASSERT_NE(extra, nullptr);
  const std::vector<QVRMathPoint> before = ThinStripsOnBothSides().points;
  QVRJoxBasicJoinMeshesOperator join;
  join.SetJustMergeWhenSymmetric();
  join.SetInsertVerticesMode();
  join.SetEnableVerticesResampling();
  join.SetBoundaries(mesh, end(upper, {0, 0, 0}), upper, end(upper, {4, 0, 0}), end(lower, {0, 0, 0}), lower,
                     end(lower, {4, 0, 0}));
  ASSERT_EQ(join.Run(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  const QVRMeshValidity validity(mesh);
  EXPECT_TRUE(validity.IsValid()) << validity.Failure();
  EXPECT_EQ(validity.GetNbFoldedEdges(), 0);
  EXPECT_EQ(QVRJoxBasicJoinMeshesOperator::FoldsAround(extra), 0);
  // Every vertex moved half of one of its edges at most: the rows 1 away stay, the inner rows of
  // the strips move half their way to them at most.
  for (const QVRMathPoint& p : {QVRMathPoint(0, 1, 0), QVRMathPoint(1, 1, 0), QVRMathPoint(3, 1, 0), QVRMathPoint(2, -1, 0)})
    EXPECT_NE(VertexAt(mesh, p), nullptr) << p.x() << " " << p.y();
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (const QVRDylVertex* v : vertices->Vector()) {
    if (!v || v->IsRemoved()) continue;
    double nearest = 1e300;
    for (const QVRMathPoint& p : before) nearest = std::min(nearest, p.DistanceTo(v->GetPoint()));
    EXPECT_LE(nearest, 0.51) << v->GetPoint().x() << " " << v->GetPoint().y();
  }
  mesh->Release();
}

}  // namespace

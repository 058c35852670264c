/*
 * Builds small meshes in code and checks their cells and the links between them after creation,
 * removal, copying and collapse. The helpers make faces from corner lists and reuse an edge
 * already lying between two corners, which is what makes neighbouring faces share it. Lists handed
 * out by a mesh or a vertex belong to that object and are refilled at the next request, so the
 * helpers return copies. A successful removal sets the caller's pointer to null but leaves the
 * cell readable until the mesh is purged, so tests keep a second pointer to what they remove.
 * Fixtures hold a guard on the number of live meshes, which works because the meshes are locals of
 * the test body and go first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXOutput.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Small meshes built in code. Positions are in the plane z = 0, faces counter-clockwise seen from
// +z unless a case says otherwise.

struct Releaser {
  // The pointer holds one reference, as QVRDylCreateMesh gives it, so it is released and not
  // deleted.
  void operator()(QVRDylMesh* m) const { m->Release(); }
};
using MeshPtr = std::unique_ptr<QVRDylMesh, Releaser>;

MeshPtr NewMesh() { return MeshPtr(QVRDylCreateMesh()); }

// Every test leaves as many live meshes as it found.
struct LiveMeshGuard {
  int start = QVRDylMeshBase::GetNbLiveMeshes();
  ~LiveMeshGuard() { EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), start) << "base meshes leaked"; }
};

// Gives null when a coordinate is not finite, which the bad input cases rely on.
QVRDylVertex* Vtx(QVRDylMesh* m, double x, double y, double z = 0.0) { return m->CreateVertex(QVRMathPoint(x, y, z)); }

// The edge a-b in either direction, or null.
QVRDylEdge* Either(QVRDylMesh* m, const QVRDylVertex* a, const QVRDylVertex* b) {
  // FindEdge looks from start to end only, so the other direction needs a second call.
  if (QVRDylEdge* e = m->FindEdge(a, b)) return e;
  return m->FindEdge(b, a);
}

// The edge a-b in either direction, or a new edge from a to b.
QVRDylEdge* EdgeOf(QVRDylMesh* m, QVRDylVertex* a, QVRDylVertex* b) {
  // A second edge between the same vertices would leave two neighbouring faces each on an edge of
  // its own, and both would count as border.
  if (QVRDylEdge* e = Either(m, a, b)) return e;
  return m->CreateEdge(a, b);
}

// Makes a face through the corners in order, with the last edge leading back to the first corner.
// Null means that CreateFace refused; edges made here on the way then stay in the mesh.
QVRDylFace* FaceOf(QVRDylMesh* m, const std::vector<QVRDylVertex*>& corners) {
  QVRListPtrQVRDylEdge loop;
  const std::size_t n = corners.size();
  for (std::size_t k = 0; k < n; ++k) loop.Append(EdgeOf(m, corners[k], corners[(k + 1) % n]));
  return m->CreateFace(loop);
}

// n x n unit quads; vertex (i, j) at index j * (n + 1) + i.
struct Grid {
  MeshPtr mesh = NewMesh();
  int n = 0;
  std::vector<QVRDylVertex*> v;
  // No range check: i and j must lie in 0..n.
  QVRDylVertex* At(int i, int j) const { return v[j * (n + 1) + i]; }
};

std::vector<std::vector<int>> GridQuads(int n) {
  std::vector<std::vector<int>> quads;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = j * (n + 1) + i;
      // Counter-clockwise from the lower-left corner. With n = 2 and (i, j) = (1, 0), a is 1 and
      // the quad is {1, 2, 5, 4}.
      quads.push_back({a, a + 1, a + n + 2, a + n + 1});
    }
  return quads;
}

// Makes the quads in the given order, or row by row when the order is empty. Edges come into being
// with the first quad that needs them, so the order also decides their identifiers and directions.
Grid MakeGrid(int n, const std::vector<int>& faceOrder = {}) {
  Grid g;
  g.n = n;
  // Vertices are made before any face and row by row, so their identifiers do not depend on
  // faceOrder: vertex (i, j) is number j * (n + 1) + i + 1.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) g.v.push_back(Vtx(g.mesh.get(), i, j));
  std::vector<std::vector<int>> quads = GridQuads(n);
  std::vector<int> order = faceOrder;
  if (order.empty())
    for (int k = 0; k < static_cast<int>(quads.size()); ++k) order.push_back(k);
  for (int k : order) {
    std::vector<QVRDylVertex*> c;
    for (int idx : quads[k]) c.push_back(g.v[idx]);
    EXPECT_NE(FaceOf(g.mesh.get(), c), nullptr);
  }
  return g;
}

QVRDylVertex* OtherEnd(const QVRDylEdge* e, const QVRDylVertex* v) {
  // v must be an end of e; for any other vertex this gives the start vertex.
  return e->GetStartVertex() == v ? e->GetEndVertex() : e->GetStartVertex();
}

std::vector<QVRDylEdge*> Ring(const QVRDylVertex* v) {
  QVRListPtrQVRDylEdge* ring = nullptr;
  v->GetEdges(ring);
  // Returned by value, because the next GetEdges on this vertex refills the list behind the
  // pointer.
  return ring->Vector();
}

bool ShareFace(const QVRDylEdge* a, const QVRDylEdge* b) {
  for (const QVRDylFace* f : {a->GetFirstFace(), a->GetSecondFace()})
    if (f && (f == b->GetFirstFace() || f == b->GetSecondFace())) return true;
  return false;
}

// z component of (a - v) x (b - v): positive when b follows a counter-clockwise around v.
double Turn(const QVRDylVertex* v, const QVRDylEdge* a, const QVRDylEdge* b) {
  QVRMathVector da = OtherEnd(a, v)->GetPoint() - v->GetPoint();
  QVRMathVector db = OtherEnd(b, v)->GetPoint() - v->GetPoint();
  // For v at the origin, a towards (1, 0) and b towards (0, 1) this is 1; swapped it is -1. Edges
  // in line with each other give 0, so the tests use fans whose steps are less than half a turn.
  return da.Cross(db).z();
}

std::vector<QVRDylEdge*> Edges(QVRDylMesh* m) {
  QVRListPtrQVRDylEdge* list = nullptr;
  m->GetEdges(list);
  // A copy, so callers may remove edges or ask for the list again while they loop.
  return list->Vector();
}

std::vector<QVRDylFace*> Faces(QVRDylMesh* m) {
  QVRListPtrQVRDylFace* list = nullptr;
  m->GetFaces(list);
  return list->Vector();
}

// Tag 999 exactly on the edges with one face.
void ExpectBorderTags(QVRDylMesh* m) {
  for (const QVRDylEdge* e : Edges(m)) {
    SCOPED_TRACE("edge " + std::to_string(e->GetIdentifier()));
    // Comparing the two conditions checks both ways: a border edge without the tag fails, and so
    // does an inner or lone edge that carries it.
    EXPECT_EQ(e->GetTag() == QVRDylEdge::kBorderTag, e->GetNbFaces() == 1);
    EXPECT_EQ(e->IsOnBorder(), e->GetNbFaces() == 1);
  }
}

// Corners of a face, 1-based as the face numbers them.
std::vector<QVRDylVertex*> Corners(const QVRDylFace* f) {
  std::vector<QVRDylVertex*> c;
  for (int k = 1; k <= f->GetNbVertices(); ++k) c.push_back(f->GetVertex(k));
  return c;
}

// Edge k of a face runs from corner k to corner k+1, and the face's neighbour across it runs the
// other way.
void ExpectFaceNumbering(const QVRDylFace* f) {
  const int n = f->GetNbEdges();
  for (int k = 1; k <= n; ++k) {
    const QVRDylEdge* e = f->GetEdge(k);
    EXPECT_EQ(e->GetStartVertex(f), f->GetVertex(k));
    // k % n + 1 wraps round: in a quad, edge 4 ends at corner 1.
    EXPECT_EQ(e->GetEndVertex(f), f->GetVertex(k % n + 1));
    EXPECT_EQ(e->GetRankInFace(f), k);
    if (const QVRDylFace* g = f->GetNeighbourFace(k)) {
      // Two faces of one orientation pass along their shared edge in opposite directions, so the
      // start for one is the end for the other.
      EXPECT_EQ(e->GetStartVertex(g), e->GetEndVertex(f));
    }
  }
}

class QVRDylMeshTest : public ::testing::Test {
protected:
  // A member of the fixture, so it reads the count before the test body runs and compares after
  // the body's meshes are gone. Some tests also use its start value as their base.
  LiveMeshGuard m_guard;
};

// ---------------------------------------------------------------------------------------------
// Border tag

TEST_F(QVRDylMeshTest, BorderTagFollowsFacesAsTheyComeAndGo) {
  Grid g = MakeGrid(2);
  QVRDylMesh* m = g.mesh.get();
  ExpectBorderTags(m);
  QVRDylEdge* inner = Either(m, g.At(1, 0), g.At(1, 1));
  ASSERT_NE(inner, nullptr);
  // Stored on an edge with two faces, where it can be read back. The test then follows it through
  // a time on the border.
  inner->SetTag(7);
  EXPECT_EQ(inner->GetTag(), 7);

  // Removing the lower-left quad puts the sharp inner edge on the border, and turns the two
  // outer edges of that quad into lone edges.
  QVRDylFace* corner = inner->GetFirstFace();
  // GetVertexRank gives 0 for a vertex the face does not have, so this picks the quad at (0, 0)
  // whichever side of the edge it was stored on.
  if (!corner->GetVertexRank(g.At(0, 0))) corner = inner->GetSecondFace();
  QVRDylEdge* outer = Either(m, g.At(0, 0), g.At(1, 0));
  ASSERT_EQ(m->RemoveFace(corner), QVRDylDiag_OK);
  EXPECT_EQ(corner, nullptr);
  ExpectBorderTags(m);
  // The border tag covers the stored 7 while the edge has one face, without overwriting it.
  EXPECT_EQ(inner->GetTag(), QVRDylEdge::kBorderTag);
  EXPECT_EQ(outer->GetNbFaces(), 0);
  // A lone edge has no face, so it is not a border edge and reads as plain 0.
  EXPECT_EQ(outer->GetTag(), 0);

  // Closing the hole again gives the stored sharpness back.
  ASSERT_NE(FaceOf(m, {g.At(0, 0), g.At(1, 0), g.At(1, 1), g.At(0, 1)}), nullptr);
  ExpectBorderTags(m);
  EXPECT_EQ(inner->GetTag(), 7);
  // The outer edges of the grid still have one face each.
  EXPECT_EQ(m->IsClosed(), 0);
}

TEST_F(QVRDylMeshTest, StoredBorderTagOnInnerEdgeDoesNotReadAsBorder) {
  Grid g = MakeGrid(2);
  QVRDylEdge* inner = Either(g.mesh.get(), g.At(1, 0), g.At(1, 1));
  inner->SetTag(QVRDylEdge::kBorderTag);
  // Code that reads the tag may thus take 999 to mean exactly one face, whatever was stored.
  EXPECT_EQ(inner->GetTag(), 0);
}

TEST_F(QVRDylMeshTest, ClosedCubeHasNoBorderTag) {
  MeshPtr m = NewMesh();
  std::vector<QVRDylVertex*> v;
  // The bits of k are the coordinates: k = 5 gives (1, 0, 1).
  for (int k = 0; k < 8; ++k) v.push_back(Vtx(m.get(), k & 1, (k >> 1) & 1, (k >> 2) & 1));
  // Corners run counter-clockwise seen from outside, so each of the twelve edges is used once in
  // each direction. Turning one quad round would make CreateFace refuse it or a neighbour.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) ASSERT_NE(FaceOf(m.get(), {v[q[0]], v[q[1]], v[q[2]], v[q[3]]}), nullptr);
  EXPECT_EQ(m->IsClosed(), 1);
  ExpectBorderTags(m.get());
  for (QVRDylVertex* x : v) EXPECT_TRUE(x->IsInner());
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  EXPECT_EQ(m->CheckValidity(), QVRDylDiag_OK);
  MeshPtr empty = NewMesh();
  // Closed means that no edge has exactly one face, which holds when there are no edges.
  EXPECT_EQ(empty->IsClosed(), 1);
}

// ---------------------------------------------------------------------------------------------
// Fan order around vertices

// Consecutive ring edges share a face and turn counter-clockwise (the grid's faces face +z).
void ExpectCounterClockwiseFan(const QVRDylVertex* v, bool closed) {
  std::vector<QVRDylEdge*> r = Ring(v);
  ASSERT_EQ(static_cast<int>(r.size()), v->GetValence());
  // An open fan of r edges has r - 1 faces between them. The step from the last edge back to the
  // first crosses no face and must not be checked.
  const std::size_t steps = closed ? r.size() : r.size() - 1;
  for (std::size_t k = 0; k < steps; ++k) {
    const QVRDylEdge* a = r[k];
    const QVRDylEdge* b = r[(k + 1) % r.size()];
    EXPECT_TRUE(ShareFace(a, b)) << "ring step " << k;
    EXPECT_GT(Turn(v, a, b), 0.0) << "ring step " << k;
  }
}

TEST_F(QVRDylMeshTest, EdgesAroundInnerAndBorderVerticesAreInFanOrder) {
  Grid g = MakeGrid(2);
  const QVRDylVertex* centre = g.At(1, 1);
  EXPECT_TRUE(centre->IsInner());
  ExpectCounterClockwiseFan(centre, true);

  // A border vertex: from the border edge its face leaves it along, to the other border edge.
  const QVRDylVertex* side = g.At(1, 0);
  EXPECT_TRUE(side->IsOnBorder());
  EXPECT_FALSE(side->IsInner());
  std::vector<QVRDylEdge*> r = Ring(side);
  ASSERT_EQ(r.size(), 3u);
  // The lower-right quad leaves (1, 0) towards (2, 0), so that border edge comes first. The
  // lower-left quad arrives from (0, 0), so its edge comes last.
  EXPECT_EQ(OtherEnd(r.front(), side), g.At(2, 0));
  EXPECT_EQ(OtherEnd(r.back(), side), g.At(0, 0));
  ExpectCounterClockwiseFan(side, false);

  QVRListPtrQVRDylFace* faces = nullptr;
  EXPECT_EQ(side->GetIncidentFaces(faces), 2);
  // Faces come in the same order as the ring: the first one lies behind the first edge.
  EXPECT_EQ(faces->Vector()[0], r.front()->GetFirstFace());
  bool compatible = true;
  EXPECT_TRUE(centre->IsCompatible(compatible));
  EXPECT_TRUE(side->IsCompatible(compatible));
  EXPECT_TRUE(compatible);
}

TEST_F(QVRDylMeshTest, FanOrderDoesNotDependOnTheOrderFacesWereMade) {
  std::vector<int> order = {0, 1, 2, 3};
  // next_permutation visits all 24 orders because it starts from the sorted one and returns false
  // after the last.
  do {
    SCOPED_TRACE("faces made in order " + std::to_string(order[0]) + std::to_string(order[1]) +
                 std::to_string(order[2]) + std::to_string(order[3]));
    Grid g = MakeGrid(2, order);
    ExpectCounterClockwiseFan(g.At(1, 1), true);
    // The middles of the four sides. Each has two faces and a fan with two ends, unlike the
    // corners, which have one face and nothing to put in order.
    const std::pair<int, int> sides[] = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
    for (const auto& ij : sides) {
      const QVRDylVertex* side = g.At(ij.first, ij.second);
      ExpectCounterClockwiseFan(side, false);
      EXPECT_TRUE(Ring(side).front()->IsOnBorder());
      EXPECT_TRUE(Ring(side).back()->IsOnBorder());
    }
    // A closed fan starts at the earliest-made edge of the vertex.
    std::vector<QVRDylEdge*> r = Ring(g.At(1, 1));
    // Identifiers grow as cells are made, so the smallest one marks the earliest edge. A closed
    // fan has no natural start, and this rule makes the ring the same on each request.
    auto earliest = std::min_element(r.begin(), r.end(),
                                     [](auto* a, auto* b) { return a->GetIdentifier() < b->GetIdentifier(); });
    EXPECT_EQ(*earliest, r.front());
    ExpectBorderTags(g.mesh.get());
    // The corners of a face must not depend on which neighbour made the shared edge, and so on
    // which way that edge points.
    for (const QVRDylFace* f : Faces(g.mesh.get())) ExpectFaceNumbering(f);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(QVRDylMeshTest, PinchedVertexHasTwoBorderFansAndLoneEdgesLast) {
  MeshPtr m = NewMesh();
  QVRDylVertex* p = Vtx(m.get(), 0, 0);
  QVRDylVertex* a = Vtx(m.get(), 1, -1);
  QVRDylVertex* b = Vtx(m.get(), 1, 1);
  QVRDylVertex* c = Vtx(m.get(), -1, 1);
  QVRDylVertex* d = Vtx(m.get(), -1, -1);
  QVRDylVertex* far = Vtx(m.get(), 0, 5);
  // Made before the edges of both triangles, so its place at the end of the ring cannot come from
  // the order of creation.
  QVRDylEdge* lone = m->CreateEdge(p, far);
  ASSERT_NE(FaceOf(m.get(), {p, a, b}), nullptr);
  ASSERT_NE(FaceOf(m.get(), {p, c, d}), nullptr);
  std::vector<QVRDylEdge*> r = Ring(p);
  // Two edges for each triangle and the lone one. The triangles meet in p alone, so no walk
  // through shared faces leads from one fan to the other.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(OtherEnd(r[0], p), a);
  EXPECT_EQ(OtherEnd(r[1], p), b);
  EXPECT_EQ(OtherEnd(r[2], p), c);
  EXPECT_EQ(OtherEnd(r[3], p), d);
  EXPECT_EQ(r[4], lone);
  bool compatible = true;
  // The answer comes back twice, as the result and through the argument, which starts as true here
  // so that a call that leaves it alone is noticed.
  EXPECT_FALSE(p->IsCompatible(compatible));
  EXPECT_FALSE(compatible);
  EXPECT_TRUE(p->IsOnBorder());
}

TEST_F(QVRDylMeshTest, ListsHandedOutByAVertexKeepTheirContentUntilAskedAgain) {
  Grid g = MakeGrid(2);
  QVRDylVertex* centre = g.At(1, 1);
  QVRListPtrQVRDylEdge* ring = nullptr;
  ASSERT_EQ(centre->GetEdges(ring), 4);
  QVRDylEdge* e = Either(g.mesh.get(), g.At(1, 1), g.At(2, 1));
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(g.mesh->RemoveEdge(e), QVRDylDiag_OK);
  // The removal does not touch the list: it still has four entries, one of them the removed edge.
  EXPECT_EQ(ring->Size(), 4);
  QVRListPtrQVRDylEdge* again = nullptr;
  EXPECT_EQ(centre->GetEdges(again), 3);
  // The vertex has one list and fills it again, so from here ring shows the three edges as well. A
  // caller that needs the old content has to copy it first.
  EXPECT_EQ(again, ring);
  // Removing an edge takes the two faces on it along, 4 - 2.
  EXPECT_EQ(g.mesh->GetNbFaces(), 2);
}

// ---------------------------------------------------------------------------------------------
// Face creation

// A triangle a-b-c with its three edges, a fourth vertex d with edges b-d and d-a, a lone vertex
// e, and a second mesh.
struct Scene {
  MeshPtr mesh = NewMesh();
  // A source of cells that are valid but belong to another mesh.
  MeshPtr other = NewMesh();
  QVRDylVertex *a, *b, *c, *d, *e;
  QVRDylEdge *ab, *bc, *ca, *bd, *da;
  QVRDylFace* abc;
  Scene() {
    QVRDylMesh* m = mesh.get();
    a = Vtx(m, 0, 0);
    b = Vtx(m, 1, 0);
    c = Vtx(m, 0, 1);
    d = Vtx(m, 1, -1);
    e = Vtx(m, 2, 2);
    // These three point the way the face a-b-c runs. With b-d and d-a, a second triangle on a-b
    // can be asked for in either direction: a-b-d clashes with a-b-c, while a-d-b fits.
    ab = m->CreateEdge(a, b);
    bc = m->CreateEdge(b, c);
    ca = m->CreateEdge(c, a);
    bd = m->CreateEdge(b, d);
    da = m->CreateEdge(d, a);
    QVRListPtrQVRDylEdge loop;
    for (QVRDylEdge* x : {ab, bc, ca}) loop.Append(x);
    abc = m->CreateFace(loop);
  }
  // Appends the edges as given, null and repeated ones included, so that a case can build a loop
  // CreateFace has to refuse.
  QVRListPtrQVRDylEdge Loop(std::initializer_list<QVRDylEdge*> edges) const {
    QVRListPtrQVRDylEdge l;
    for (QVRDylEdge* x : edges) l.Append(x);
    return l;
  }
};

struct RefusalCase {
  const char* name;
  // A function and not a ready loop, because the edges belong to the scene that the test makes
  // later. It may also add edges or faces to that scene first.
  std::function<QVRListPtrQVRDylEdge(Scene&)> loop;
  QVRDylDiag expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case; without it,
// it would dump the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class QVRDylMeshCreateFaceRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
  LiveMeshGuard m_guard;
};

TEST_P(QVRDylMeshCreateFaceRefusalTest, RefusesAndLeavesTheMeshAsItWas) {
  const RefusalCase& c = GetParam();
  Scene s;
  ASSERT_NE(s.abc, nullptr);
  // Must come before the counts are taken, since some cases make extra edges or a face while they
  // build their loop.
  QVRListPtrQVRDylEdge loop = c.loop(s);
  const int faces = s.mesh->GetNbFaces(), edges = s.mesh->GetNbEdges();
  EXPECT_EQ(s.mesh->CreateFace(loop), nullptr);
  EXPECT_EQ(s.mesh->GetLastDiag(), c.expected) << ToString(s.mesh->GetLastDiag());
  EXPECT_EQ(s.mesh->GetLastDiagnostic(), c.expected);
  EXPECT_EQ(s.mesh->GetNbFaces(), faces);
  EXPECT_EQ(s.mesh->GetNbEdges(), edges);
  // An unchanged count could still hide an edge linked to a face that was never finished; Check
  // and the border tags look at the links.
  EXPECT_EQ(s.mesh->Check(), QVRDylDiag_OK);
  ExpectBorderTags(s.mesh.get());
}

// The last argument turns the case names into test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, QVRDylMeshCreateFaceRefusalTest,
    ::testing::Values(
        RefusalCase{"empty", [](Scene& s) { return s.Loop({}); }, QVRDylDiag_TooFewEdges},
        RefusalCase{"two_edges", [](Scene& s) { return s.Loop({s.bd, s.da}); }, QVRDylDiag_TooFewEdges},
        RefusalCase{"null_entry", [](Scene& s) { return s.Loop({s.ab, nullptr, s.da}); }, QVRDylDiag_NullEdge},
        RefusalCase{"open_loop",
                    [](Scene& s) { return s.Loop({s.bd, s.mesh->CreateEdge(s.d, s.e), s.mesh->CreateEdge(s.e, s.c)}); },
                    QVRDylDiag_OpenLoop},
        RefusalCase{"unchained_order", [](Scene& s) { return s.Loop({s.bd, s.ab, s.mesh->CreateEdge(s.e, s.c)}); },
                    QVRDylDiag_OpenLoop},
        RefusalCase{"repeated_edge", [](Scene& s) { return s.Loop({s.bd, s.da, s.bd}); }, QVRDylDiag_RepeatedEdge},
        // a-b-d runs along a-b the way a-b-c does.
        RefusalCase{"orientation_clash", [](Scene& s) { return s.Loop({s.ab, s.bd, s.da}); },
                    QVRDylDiag_OrientationClash},
        RefusalCase{"third_face",
                    [](Scene& s) {
                      // The face a-d-b runs along a-b against a-b-c and is accepted, which fills
                      // both sides of that edge. The loop below then fails on the number of faces
                      // and not on its direction.
                      EXPECT_NE(s.mesh->CreateFace(s.Loop({s.da, s.bd, s.ab})), nullptr);
                      QVRDylEdge* be = s.mesh->CreateEdge(s.b, s.e);
                      QVRDylEdge* ea = s.mesh->CreateEdge(s.e, s.a);
                      return s.Loop({s.ab, be, ea});
                    },
                    QVRDylDiag_EdgeHasTwoFaces},
        RefusalCase{"edge_to_itself",
                    [](Scene& s) {
                      // CreateEdge accepts an edge from a vertex to itself; the refusal comes when
                      // a face uses it. The loop b-d-d-a-b chains and closes, so it is not refused
                      // as open.
                      QVRDylEdge* loop = s.mesh->CreateEdge(s.d, s.d);
                      return s.Loop({s.bd, loop, s.da, s.ab});
                    },
                    QVRDylDiag_DegenerateEdge},
        RefusalCase{"edge_of_another_mesh",
                    [](Scene& s) {
                      // Both ends must come from the other mesh too, as CreateEdge refuses
                      // vertices of a foreign mesh.
                      QVRDylEdge* x = s.other->CreateEdge(Vtx(s.other.get(), 0, 0), Vtx(s.other.get(), 1, 1));
                      return s.Loop({s.bd, s.da, x});
                    },
                    QVRDylDiag_CellNotInMesh},
        RefusalCase{"removed_edge",
                    [](Scene& s) {
                      QVRDylEdge* gone = s.bd;
                      // RemoveEdge sets gone to null. This second pointer still leads to the
                      // removed edge, which stays readable, so the case tests a removed edge and
                      // not a null one.
                      QVRDylEdge* keep = gone;
                      EXPECT_EQ(s.mesh->RemoveEdge(gone), QVRDylDiag_OK);
                      return s.Loop({s.ab, keep, s.da});
                    },
                    QVRDylDiag_CellNotInMesh}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QVRDylMeshTest, FacesOfThreeFourAndFiveSidesWithEdgesEitherWay) {
  MeshPtr m = NewMesh();
  std::vector<QVRDylVertex*> v;
  const double xy[8][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {3, 1}, {2, 3}, {1, 4}, {0, 3}};
  for (const auto& p : xy) v.push_back(Vtx(m.get(), p[0], p[1]));
  // Edges made in mixed directions before any face.
  QVRDylEdge* e01 = m->CreateEdge(v[0], v[1]);
  // Points from 2 to 1, against the quad below, which runs from 1 to 2. The edge 0-3 is also used
  // backwards.
  QVRDylEdge* e21 = m->CreateEdge(v[2], v[1]);
  QVRDylEdge* e23 = m->CreateEdge(v[2], v[3]);
  QVRDylEdge* e03 = m->CreateEdge(v[0], v[3]);
  EXPECT_EQ(m->GetNbFaces(), 0);
  // Lone edges do not open a mesh; it takes an edge with exactly one face.
  EXPECT_EQ(m->IsClosed(), 1);
  QVRListPtrQVRDylEdge loop;
  for (QVRDylEdge* e : {e01, e21, e23, e03}) loop.Append(e);
  QVRDylFace* q = m->CreateFace(loop);
  ASSERT_NE(q, nullptr);
  // Corners follow the order of the loop and start where its first edge starts, whichever way the
  // other edges point.
  EXPECT_EQ(Corners(q), (std::vector<QVRDylVertex*>{v[0], v[1], v[2], v[3]}));
  EXPECT_TRUE(q->IsQuad());
  QVRDylFace* t = FaceOf(m.get(), {v[1], v[4], v[2]});
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->IsQuad());
  // The pentagon above the quad must run along their shared edge from 3 to 2.
  EXPECT_EQ(FaceOf(m.get(), {v[2], v[3], v[7], v[6], v[5]}), nullptr);
  // The refused call above left its four new edges in the mesh, and FaceOf finds and reuses them
  // here in the other direction.
  QVRDylFace* pent = FaceOf(m.get(), {v[3], v[2], v[5], v[6], v[7]});
  ASSERT_NE(pent, nullptr);
  EXPECT_EQ(pent->GetNbEdges(), 5);
  for (const QVRDylFace* f : {q, t, pent}) ExpectFaceNumbering(f);
  // Edge 2 of the quad joins corners 2 and 3, here v[1] and v[2], and has the triangle on its
  // other side.
  EXPECT_EQ(q->GetNeighbourFace(2), t);
  EXPECT_EQ(q->GetAdjacentFace(3), pent);
  EXPECT_EQ(q->GetNeighbourFace(1), nullptr);
  // Edges and corners count from 1, so 0 and, for a quad, 5 are out of range and give null.
  EXPECT_EQ(q->GetEdge(0), nullptr);
  EXPECT_EQ(q->GetVertex(5), nullptr);
  EXPECT_EQ(q->GetVertexRank(v[2]), 3);
  // Rank 0 says that the vertex is not a corner of the face.
  EXPECT_EQ(q->GetVertexRank(v[4]), 0);
  // Twice the vector area, up for counter-clockwise faces, whatever the edges' directions.
  for (const auto& [f, doubled] : {std::pair{q, 8.0}, std::pair{t, 2.0}, std::pair{pent, 6.0}}) {
    const QVRMathVector area = f->AreaVector();
    EXPECT_NEAR(area[0], 0.0, 1e-12);
    EXPECT_NEAR(area[1], 0.0, 1e-12);
    // The quad is 2 by 2, so 8. The triangle has base 2 and height 1, so 2. The pentagon is a 2 by
    // 1 rectangle under a triangle of area 1, so 6.
    EXPECT_NEAR(area[2], doubled, 1e-12);
  }
  // The edge itself points from 2 to 3, but the pentagon passes it from 3 to 2, and the question
  // is put for that face.
  EXPECT_EQ(e23->GetStartVertex(pent), v[3]);
  // The triangle does not have this edge, which gives null here and rank 0 on the next line.
  EXPECT_EQ(e23->GetStartVertex(t), nullptr);
  EXPECT_EQ(e23->GetRankInFace(t), 0);
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
}

TEST_F(QVRDylMeshTest, ReverseKeepsTheFacesOrientation) {
  Grid g = MakeGrid(2);
  QVRDylEdge* e = Either(g.mesh.get(), g.At(1, 0), g.At(1, 1));
  ASSERT_NE(e, nullptr);
  std::vector<std::vector<QVRDylVertex*>> before;
  // Taken before the reversal as plain corner lists, so the comparison sees a change of direction
  // or of first corner in any face.
  for (const QVRDylFace* f : Faces(g.mesh.get())) before.push_back(Corners(f));
  QVRDylVertex* start = e->GetStartVertex();
  e->Reverse();
  EXPECT_EQ(e->GetEndVertex(), start);
  std::vector<std::vector<QVRDylVertex*>> after;
  for (const QVRDylFace* f : Faces(g.mesh.get())) after.push_back(Corners(f));
  EXPECT_EQ(after, before);
  EXPECT_EQ(g.mesh->Check(), QVRDylDiag_OK);
  // The fan is walked through faces and the directions of their edges, so it shows whether the
  // reversal was carried through to both sides of the edge.
  ExpectCounterClockwiseFan(g.At(1, 1), true);
}

// ---------------------------------------------------------------------------------------------
// Lists, removals and cell lifetime

TEST_F(QVRDylMeshTest, ListsKeepCreationOrderUnderRemovals) {
  MeshPtr m = NewMesh();
  std::vector<QVRDylVertex*> v;
  for (int k = 0; k < 6; ++k) v.push_back(Vtx(m.get(), k, 0));
  QVRListPtrQVRDylVertex* list = nullptr;
  ASSERT_EQ(m->GetVertices(list), 6);
  // Copies, because the removals below set their argument to null.
  QVRDylVertex* second = v[1];
  QVRDylVertex* fifth = v[4];
  // The later vertex goes first, so closing the gaps in the list is tested in an order other than
  // that of creation.
  ASSERT_EQ(m->RemoveVertex(fifth), QVRDylDiag_OK);
  ASSERT_EQ(m->RemoveVertex(second), QVRDylDiag_OK);
  EXPECT_EQ(list->Size(), 6);  // the list handed out before keeps its content
  QVRDylVertex* late = Vtx(m.get(), 9, 9);
  ASSERT_EQ(m->GetVertices(list), 5);
  EXPECT_EQ(list->Vector(), (std::vector<QVRDylVertex*>{v[0], v[2], v[3], v[5], late}));
  std::vector<int> ids;
  for (const QVRDylVertex* x : list->Vector()) ids.push_back(x->GetIdentifier());
  // Numbers 2 and 5 are not given out again: the new vertex gets 7, although the mesh then has
  // only five.
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 6, 7}));
  EXPECT_EQ(m->GetNbVertices(), 5);

  Grid g = MakeGrid(3);
  std::vector<QVRDylFace*> faces = Faces(g.mesh.get());
  std::vector<QVRDylFace*> kept;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    QVRDylFace* f = faces[k];
    // Takes out faces 1, 4 and 7 of nine, counted from 0. The loop runs over a copied list, so the
    // removals do not disturb it.
    if (k % 3 == 1) {
      ASSERT_EQ(g.mesh->RemoveFace(f), QVRDylDiag_OK);
    } else {
      kept.push_back(f);
    }
  }
  EXPECT_EQ(Faces(g.mesh.get()), kept);
  // A 3 by 3 grid has 4 rows and 4 columns of 3 edges.
  EXPECT_EQ(g.mesh->GetNbEdges(), 24);  // edges stay when faces go
}

TEST_F(QVRDylMeshTest, RemovedCellsStayReadableUntilPurged) {
  Grid g = MakeGrid(2);
  QVRDylMesh* m = g.mesh.get();
  QVRDylVertex* centre = g.At(1, 1);
  // The ring and the faces are noted now, since afterwards the mesh no longer lists them.
  std::vector<QVRDylEdge*> ring = Ring(centre);
  std::vector<QVRDylFace*> faces = Faces(m);
  QVRDylVertex* gone = centre;
  ASSERT_EQ(m->RemoveVertex(gone), QVRDylDiag_OK);
  EXPECT_EQ(gone, nullptr);
  // Every cell removed with the vertex can still be asked (a freed cell would be a fault here).
  EXPECT_TRUE(centre->IsRemoved());
  // The centre has index 1 * 3 + 1 = 4, and identifiers start at 1.
  EXPECT_EQ(centre->GetIdentifier(), 5);
  for (const QVRDylEdge* e : ring) {
    EXPECT_TRUE(e->IsRemoved());
    // A removed edge has let go of its faces, while a removed face below still knows its four
    // edges.
    EXPECT_EQ(e->GetNbFaces(), 0);
  }
  for (const QVRDylFace* f : faces) {
    EXPECT_TRUE(f->IsRemoved());
    EXPECT_EQ(f->GetNbEdges(), 4);
  }
  EXPECT_EQ(m->GetNbFaces(), 0);
  // The four edges at the centre went with it, 12 - 4 = 8, and the eight outer ones are left
  // without faces.
  EXPECT_EQ(m->GetNbEdges(), 8);
  ExpectBorderTags(m);
  for (const QVRDylEdge* e : Edges(m)) EXPECT_EQ(e->GetNbFaces(), 0);
  // A removed cell is refused by every edit.
  QVRDylFace* f = faces[0];
  EXPECT_EQ(m->RemoveFace(f), QVRDylDiag_CellNotInMesh);
  EXPECT_EQ(m->CreateEdge(centre, g.At(0, 0)), nullptr);
  // From here on centre, ring and faces point to freed cells and must not be read.
  m->PurgeRemovedCells();
  EXPECT_EQ(static_cast<int>(Edges(m).size()), 8);
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
}

TEST_F(QVRDylMeshTest, FindEdgeIsDirected) {
  Scene s;
  EXPECT_EQ(s.mesh->FindEdge(s.a, s.b), s.ab);
  EXPECT_EQ(s.mesh->FindEdge(s.b, s.a), nullptr);
  EXPECT_EQ(s.mesh->FindEdge(s.a, s.e), nullptr);
  EXPECT_EQ(s.mesh->FindEdge(nullptr, s.b), nullptr);
  QVRDylVertex* start = nullptr;
  QVRDylVertex* end = nullptr;
  s.ab->GetVertices(start, end);
  EXPECT_EQ(start, s.a);
  EXPECT_EQ(end, s.b);
}

// ---------------------------------------------------------------------------------------------
// Bad input

struct BadInputCase {
  const char* name;
  // Runs on a fresh scene. It must not change s.mesh itself, because the test has counted the
  // cells by then; cells made as input belong in s.other.
  std::function<QVRDylDiag(Scene&)> run;  // makes the call, gives its diagnostic
  QVRDylDiag expected;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class QVRDylMeshBadInputTest : public ::testing::TestWithParam<BadInputCase> {
protected:
  LiveMeshGuard m_guard;
};

TEST_P(QVRDylMeshBadInputTest, IsRefusedWithItsCodeAMessageAndNothingChanges) {
  Scene s;
  const int v = s.mesh->GetNbVertices(), e = s.mesh->GetNbEdges(), f = s.mesh->GetNbFaces();
  std::ostringstream debug;
  // The output object is shared by the whole program, so its sink is redirected just around the
  // one call.
  QVRPWXOutput::GetOut().SetSink(&debug);
  const QVRDylDiag d = GetParam().run(s);
  // Must be reset before debug goes out of scope, or the shared object would keep a pointer to a
  // destroyed stream.
  QVRPWXOutput::GetOut().SetSink(nullptr);
  EXPECT_EQ(d, GetParam().expected);
  const std::string line = std::string("refused: ") + ToString(GetParam().expected);
  // Searches for the line instead of comparing the whole output, so other messages around it do no
  // harm.
  EXPECT_NE(debug.str().find(line), std::string::npos) << debug.str();
  EXPECT_EQ(s.mesh->GetNbVertices(), v);
  EXPECT_EQ(s.mesh->GetNbEdges(), e);
  EXPECT_EQ(s.mesh->GetNbFaces(), f);
  EXPECT_EQ(s.mesh->Check(), QVRDylDiag_OK);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The diagnostic of a creation: the mesh's last one when it gave null, else 0.
template <class T>
QVRDylDiag Made(QVRDylMesh* m, T* cell) {
  // The creation is an argument of this call and has finished before the body runs, so the last
  // diagnostic is the one of that creation.
  return cell ? QVRDylDiag_OK : m->GetLastDiag();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QVRDylMeshBadInputTest,
    ::testing::Values(
        BadInputCase{"nan_vertex", [](Scene& s) { return Made(s.mesh.get(), Vtx(s.mesh.get(), kNaN, 0)); },
                     QVRDylDiag_InvalidPoint},
        BadInputCase{"infinite_vertex",
                     [](Scene& s) {
                       return Made(s.mesh.get(), Vtx(s.mesh.get(), 0, std::numeric_limits<double>::infinity()));
                     },
                     QVRDylDiag_InvalidPoint},
        BadInputCase{"edge_null_vertex", [](Scene& s) { return Made(s.mesh.get(), s.mesh->CreateEdge(s.a, nullptr)); },
                     QVRDylDiag_MissingVertex},
        BadInputCase{"edge_foreign_vertex",
                     [](Scene& s) { return Made(s.mesh.get(), s.mesh->CreateEdge(s.a, Vtx(s.other.get(), 0, 0))); },
                     QVRDylDiag_CellNotInMesh},
        BadInputCase{"remove_null_face",
                     [](Scene& s) {
                       // The removals take their pointer by reference and may set it to null, so
                       // even a null has to be passed as a variable.
                       QVRDylFace* f = nullptr;
                       return s.mesh->RemoveFace(f);
                     },
                     QVRDylDiag_FaceRefused},
        BadInputCase{"remove_null_edge",
                     [](Scene& s) {
                       QVRDylEdge* e = nullptr;
                       return s.mesh->RemoveEdge(e);
                     },
                     QVRDylDiag_NullEdge},
        BadInputCase{"remove_null_vertex",
                     [](Scene& s) {
                       QVRDylVertex* v = nullptr;
                       return s.mesh->RemoveVertex(v);
                     },
                     QVRDylDiag_MissingVertex},
        BadInputCase{"remove_face_through_another_mesh",
                     [](Scene& s) {
                       // A valid face of the first mesh handed to the second: the refusal has to
                       // come from the owner of the face, not from its state.
                       QVRDylFace* f = s.abc;
                       return s.other->RemoveFace(f);
                     },
                     QVRDylDiag_CellNotInMesh},
        BadInputCase{"collapse_position_zero",
                     [](Scene& s) { return static_cast<QVRDylDiag>(s.mesh->CollapseEdge(0, 0)); },
                     QVRDylDiag_CellNotInMesh},
        BadInputCase{"collapse_position_past_end",
                     [](Scene& s) {
                       QVRListPtrQVRDylEdge* list = nullptr;
                       const int n = s.mesh->GetEdges(list);
                       // Positions count from 1, so n is the last valid one and n + 1 the first
                       // past the end. The case before this one covers 0.
                       return static_cast<QVRDylDiag>(s.mesh->CollapseEdge(n + 1, 0));
                     },
                     QVRDylDiag_CellNotInMesh},
        BadInputCase{"copy_own_faces",
                     [](Scene& s) {
                       QVRListPtrQVRDylFace list;
                       list.Append(s.abc);
                       return s.mesh->CopyFaces(list);
                     },
                     QVRDylDiag_SameMesh}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QVRDylMeshTest, SettingANonFinitePointLeavesTheVertex) {
  Scene s;
  // One bad coordinate is enough, and it comes first so that a vertex written before the check
  // would show it.
  const double nan3[3] = {kNaN, 0.0, 0.0};
  EXPECT_EQ(s.b->SetCoordinates(nan3), QVRDylDiag_InvalidPoint);
  EXPECT_EQ(s.b->SetPoint(QVRMathPoint(0, kNaN, 0)), QVRDylDiag_InvalidPoint);
  EXPECT_EQ(s.b->SetCoordinates(nullptr), QVRDylDiag_MissingArgument);
  // Compares the full point after the three refusals, so a partly written position would show.
  EXPECT_EQ(s.b->GetPoint(), QVRMathPoint(1, 0, 0));
  const double xyz[3] = {4.0, 5.0, 6.0};
  EXPECT_EQ(s.b->SetCoordinates(xyz), QVRDylDiag_OK);
  EXPECT_EQ(s.b->GetCoordinates()[2], 6.0);
  // This mesh has no levels of detail, so there is no position to give.
  EXPECT_EQ(s.b->GetPositionAtLevel(2, 1), nullptr);
  EXPECT_FALSE(s.b->HasLevelOfDetails());
  EXPECT_EQ(QVRDylCreateMesh(nullptr, 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Copies and reference counts

TEST_F(QVRDylMeshTest, CopyIsIndependentAndEqual) {
  Grid g = MakeGrid(2);
  // Values and a tag are set on chosen cells before the copy, so that a copy with default data
  // would fail below.
  Either(g.mesh.get(), g.At(0, 0), g.At(1, 0))->SetValue(100);
  g.At(2, 2)->SetValue(1.5);
  Either(g.mesh.get(), g.At(1, 0), g.At(1, 1))->SetTag(3);
  MeshPtr copy(QVRDylCreateMesh(g.mesh.get(), 0));
  ASSERT_NE(copy, nullptr);
  // The source and the copy, which is a base mesh of its own and not a second reference.
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_guard.start + 2);
  EXPECT_EQ(copy->GetRefCount(), 1);
  ASSERT_EQ(copy->GetNbVertices(), 9);
  ASSERT_EQ(copy->GetNbEdges(), 12);
  ASSERT_EQ(copy->GetNbFaces(), 4);
  QVRListPtrQVRDylVertex* cv = nullptr;
  copy->GetVertices(cv);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(cv->Vector()[k]->GetPoint(), g.v[k]->GetPoint());
  EXPECT_EQ(cv->Vector()[8]->GetValue(), 1.5);
  std::vector<QVRDylFace*> sf = Faces(g.mesh.get()), cf = Faces(copy.get());
  for (int k = 0; k < 4; ++k) {
    std::vector<int> a, b;
    for (const QVRDylVertex* x : Corners(sf[k])) a.push_back(x->GetIdentifier());
    for (const QVRDylVertex* x : Corners(cf[k])) b.push_back(x->GetIdentifier());
    // Corners are compared by identifier because the two meshes hold different cells. The numbers
    // agree since both meshes count from 1 in the same order and nothing was removed.
    EXPECT_EQ(a, b);
  }
  std::vector<QVRDylEdge*> se = Edges(g.mesh.get()), ce = Edges(copy.get());
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(ce[k]->GetTag(), se[k]->GetTag());
    EXPECT_EQ(ce[k]->GetValue(), se[k]->GetValue());
    // Checks the direction of the edge; its tag and value would be the same if it were copied
    // backwards.
    EXPECT_EQ(ce[k]->GetStartVertex()->GetIdentifier(), se[k]->GetStartVertex()->GetIdentifier());
  }
  QVRDylFace* first = cf[0];
  // An edit of the copy must not reach the source, whose count is checked next.
  ASSERT_EQ(copy->RemoveFace(first), QVRDylDiag_OK);
  EXPECT_EQ(g.mesh->GetNbFaces(), 4);
  EXPECT_EQ(copy->AddRef(), 2);
  // Both calls return the new count. It has to be back at 1 here, as the MeshPtr gives back one
  // reference.
  EXPECT_EQ(copy->Release(), 1);
}

TEST_F(QVRDylMeshTest, CopyFacesCopiesSharedCellsOnce) {
  Grid g = MakeGrid(3);
  std::vector<QVRDylFace*> all = Faces(g.mesh.get());
  QVRListPtrQVRDylFace pick;
  // The first quad brings 4 vertices and 4 edges, and each of the next two adds 2 vertices and 3
  // edges: 8 and 10 in all.
  for (int k : {0, 1, 4}) pick.Append(all[k]);  // an L of three quads
  // A null entry and a face listed twice are passed over without an error. They stand last, so
  // that the first three entries match the copied faces in order.
  pick.Append(nullptr);
  pick.Append(all[1]);
  MeshPtr m = NewMesh();
  EXPECT_EQ(m->CopyFaces(pick), QVRDylDiag_OK);
  EXPECT_EQ(m->GetNbFaces(), 3);
  EXPECT_EQ(m->GetNbVertices(), 8);
  EXPECT_EQ(m->GetNbEdges(), 10);
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  ExpectBorderTags(m.get());
  for (const QVRDylFace* f : Faces(m.get())) ExpectFaceNumbering(f);
  std::vector<QVRDylFace*> copied = Faces(m.get());
  for (int k = 0; k < 3; ++k)
    for (int c = 1; c <= 4; ++c)
      EXPECT_EQ(copied[k]->GetVertex(c)->GetPoint(), pick.Vector()[k]->GetVertex(c)->GetPoint());
}

// The correspondence lists name every copied cell once, in step, and the copies are new cells.
TEST_F(QVRDylMeshTest, AdvancedAddFacesTellsWhatEachCellBecame) {
  Grid g = MakeGrid(2);
  QVRListPtrQVRDylFace* faces = nullptr;
  g.mesh->GetFaces(faces);
  MeshPtr m = NewMesh();
  // Lies exactly where a copied vertex will be placed, to show that equal positions do not merge
  // cells.
  QVRDylVertex* before = Vtx(m.get(), 0.0, 0.0);  // at a grid corner
  QVRListPtrQVRDylVertex fromV, toV;
  QVRListPtrQVRDylEdge fromE, toE;
  ASSERT_EQ(m->AdvancedAddFaces(*faces, 2, fromV, toV, fromE, toE), QVRDylDiag_OK);
  EXPECT_EQ(m->GetNbFaces(), 4);
  EXPECT_EQ(m->GetNbVertices(), 9 + 1);  // the vertex already there is not reused
  ASSERT_EQ(fromV.Size(), 9);
  ASSERT_EQ(toV.Size(), 9);
  ASSERT_EQ(fromE.Size(), 12);
  ASSERT_EQ(toE.Size(), 12);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(fromV[i]->GetMesh(), g.mesh.get());
    EXPECT_EQ(toV[i]->GetMesh(), m.get());
    EXPECT_NE(toV[i], before);
    EXPECT_EQ(toV[i]->GetPoint(), fromV[i]->GetPoint());
    // Locate gives the first position, counted from 1, so a result other than i would mean that
    // the same vertex stands earlier in the list.
    EXPECT_EQ(fromV.Locate(fromV[i]), i) << "vertex listed twice";
  }
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(toE[i]->GetMesh(), m.get());
    // Maps each end through the vertex lists: the position of the source vertex in fromV is the
    // position of its copy in toV. This also shows that the edge kept its direction.
    EXPECT_EQ(toE[i]->GetStartVertex(), toV[fromV.Locate(fromE[i]->GetStartVertex())]);
    EXPECT_EQ(toE[i]->GetEndVertex(), toV[fromV.Locate(fromE[i]->GetEndVertex())]);
    // The whole grid was copied, so inner edges have two faces again and outer ones have one.
    EXPECT_EQ(toE[i]->GetNbFaces(), fromE[i]->GetNbFaces());
  }
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  // Refusals leave the mesh and the lists as they were.
  EXPECT_EQ(m->AdvancedAddFaces(*faces, 1, fromV, toV, fromE, toE), QVRDylDiag_UnexpectedConfiguration);
  // The mesh's own faces as the source. Reading and growing the same mesh at once is refused
  // before a cell is made.
  QVRListPtrQVRDylFace* own = nullptr;
  m->GetFaces(own);
  EXPECT_EQ(m->AdvancedAddFaces(*own, 2, fromV, toV, fromE, toE), QVRDylDiag_SameMesh);
  EXPECT_EQ(m->GetNbFaces(), 4);
  EXPECT_EQ(toV.Size(), 9);
}

TEST_F(QVRDylMeshTest, ReleaseDeletesAtZero) {
  QVRDylMesh* m = QVRDylCreateMesh();
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_guard.start + 1);
  EXPECT_EQ(m->AddRef(), 2);
  EXPECT_EQ(m->Release(), 1);
  // The last reference deletes the mesh, so m must not be used afterwards; the live count is
  // static and can still be read.
  EXPECT_EQ(m->Release(), 0);
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_guard.start);
}

// ---------------------------------------------------------------------------------------------
// Checks

struct CheckCase {
  const char* name;
  std::function<void(QVRDylMesh*)> build;
  // The two results are independent. Check reports a face that passes a vertex twice, which
  // CheckValidity accepts, while CheckValidity reports inner vertices of valence two and edges
  // that are too short, which Check accepts.
  QVRDylDiag check;
  QVRDylDiag validity;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class QVRDylMeshCheckTest : public ::testing::TestWithParam<CheckCase> {
protected:
  LiveMeshGuard m_guard;
};

TEST_P(QVRDylMeshCheckTest, ReportsItsDiagnostics) {
  MeshPtr m = NewMesh();
  GetParam().build(m.get());
  EXPECT_EQ(m->Check(), GetParam().check) << ToString(m->Check());
  EXPECT_EQ(m->CheckValidity(), GetParam().validity) << ToString(m->CheckValidity());
}

void AddGrid(QVRDylMesh* m, int n, double x0) {
  std::vector<QVRDylVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(Vtx(m, x0 + i, j));
  // Faces that would be refused go unnoticed here, so callers give grids that do not meet cells
  // already in the mesh.
  for (const std::vector<int>& q : GridQuads(n)) FaceOf(m, {v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
}

// Two quads a-b-c-v and a-v-c-d sharing the two edges of v: v is inner with valence two.
void AddValenceTwo(QVRDylMesh* m) {
  QVRDylVertex* a = Vtx(m, 0, 0);
  QVRDylVertex* b = Vtx(m, 2, 0);
  QVRDylVertex* c = Vtx(m, 2, 2);
  QVRDylVertex* d = Vtx(m, 0, 2);
  QVRDylVertex* v = Vtx(m, 1, 1);
  // Runs c-v-a, and the second quad runs a-v-c, so the two edges at v are used in opposite
  // directions and both quads are accepted.
  EXPECT_NE(FaceOf(m, {a, b, c, v}), nullptr);
  EXPECT_NE(FaceOf(m, {a, v, c, d}), nullptr);
}

// A quad with one side of the given length.
void AddShortSide(QVRDylMesh* m, double length) {
  QVRDylVertex* a = Vtx(m, 10, 0);
  QVRDylVertex* b = Vtx(m, 11, 0);
  QVRDylVertex* c = Vtx(m, 11, 1);
  // Lies on the top side next to c, so c-d has the given length. Doubles near 11 are about 1.8e-15
  // apart, so a length of 1e-12 does not round to zero. With length 0 the two corners coincide but
  // remain separate vertices. The quad starts at x = 10, clear of the cells AddValenceTwo makes.
  QVRDylVertex* d = Vtx(m, 11 - length, 1);
  EXPECT_NE(FaceOf(m, {a, b, c, d}), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QVRDylMeshCheckTest,
    ::testing::Values(
        CheckCase{"empty", [](QVRDylMesh*) {}, QVRDylDiag_OK, QVRDylDiag_OK},
        // The corners have two edges but lie on the border.
        CheckCase{"clean_quad_grid", [](QVRDylMesh* m) { AddGrid(m, 3, 0); }, QVRDylDiag_OK, QVRDylDiag_OK},
        CheckCase{"lone_edge_and_lone_vertex",
                  [](QVRDylMesh* m) {
                    AddGrid(m, 1, 0);
                    m->CreateEdge(Vtx(m, 5, 5), Vtx(m, 6, 5));
                    Vtx(m, 7, 7);
                  },
                  QVRDylDiag_OK, QVRDylDiag_OK},
        CheckCase{"inner_valence_two", AddValenceTwo, QVRDylDiag_OK, QVRDylDiag_InvalidValenceTwoVertex},
        CheckCase{"tiny_edge", [](QVRDylMesh* m) { AddShortSide(m, 1e-12); }, QVRDylDiag_OK, QVRDylDiag_EdgeLenghtMin},
        CheckCase{"zero_length_edge", [](QVRDylMesh* m) { AddShortSide(m, 0.0); }, QVRDylDiag_OK,
                  QVRDylDiag_EdgeLenghtMin},
        CheckCase{"edge_above_minimum", [](QVRDylMesh* m) { AddShortSide(m, 2 * QVRDylMesh::kMinEdgeLength); },
                  QVRDylDiag_OK, QVRDylDiag_OK},
        CheckCase{"valence_two_found_before_tiny_edge",
                  [](QVRDylMesh* m) {
                    // The short edge is built first, yet the valence is what gets reported: the
                    // result follows the order of the checks and not that of the cells.
                    AddShortSide(m, 1e-12);
                    AddValenceTwo(m);
                  },
                  QVRDylDiag_OK, QVRDylDiag_InvalidValenceTwoVertex},
        // One face through v twice: v-a-b-v-c-d.
        CheckCase{"face_through_a_vertex_twice",
                  [](QVRDylMesh* m) {
                    QVRDylVertex* v = Vtx(m, 0, 0);
                    // The loop has six different edges and closes, so CreateFace accepts it. The
                    // repeated vertex comes to light only in Check.
                    EXPECT_NE(FaceOf(m, {v, Vtx(m, 1, -1), Vtx(m, 1, 1), v, Vtx(m, -1, 1), Vtx(m, -1, -1)}), nullptr);
                  },
                  QVRDylDiag_RepeatedVertexInFace, QVRDylDiag_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Edge collapse

int PositionOf(QVRDylMesh* m, const QVRDylEdge* e) {
  // Asking for the list refreshes the one that CollapseEdge takes its positions from, so a
  // position found here is valid for a collapse that follows at once.
  QVRListPtrQVRDylEdge* list = nullptr;
  m->GetEdges(list);
  return list->Locate(e);
}

// A fan of triangles around the centre of a hexagon; the spokes are inner edges.
struct Hexagon {
  MeshPtr mesh = NewMesh();
  QVRDylVertex* centre;
  std::vector<QVRDylVertex*> rim;
  Hexagon() {
    centre = Vtx(mesh.get(), 0, 0);
    for (int k = 0; k < 6; ++k) rim.push_back(Vtx(mesh.get(), std::cos(k * QVRPI / 3), std::sin(k * QVRPI / 3)));
    // The first triangle makes the spoke from the centre to rim[0], and later triangles reuse the
    // spokes, which gives 6 spokes and 6 rim edges.
    for (int k = 0; k < 6; ++k) EXPECT_NE(FaceOf(mesh.get(), {centre, rim[k], rim[(k + 1) % 6]}), nullptr);
  }
};

TEST_F(QVRDylMeshTest, CollapseOfASpokeRemovesItsTwoTriangles) {
  Hexagon h;
  QVRDylMesh* m = h.mesh.get();
  QVRDylEdge* spoke = Either(m, h.centre, h.rim[0]);
  ASSERT_NE(spoke, nullptr);
  // The result is a diagnostic as an int, with 0 for success.
  ASSERT_EQ(m->CollapseEdge(PositionOf(m, spoke), 0), 0);
  EXPECT_TRUE(spoke->IsRemoved());
  EXPECT_TRUE(h.rim[0]->IsRemoved());
  EXPECT_EQ(m->GetNbVertices(), 6);
  // The spoke goes, and in both of its triangles the other two sides fall together into one edge:
  // 12 - 1 - 2 = 9.
  EXPECT_EQ(m->GetNbEdges(), 9);
  EXPECT_EQ(m->GetNbFaces(), 4);
  // The centre survives and moves to the middle between (0, 0) and (1, 0), while rim[0] is
  // removed.
  EXPECT_EQ(h.centre->GetPoint(), QVRMathPoint(0.5, 0, 0));
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  ExpectBorderTags(m);
  for (const QVRDylFace* f : Faces(m)) ExpectFaceNumbering(f);
  std::vector<QVRDylEdge*> r = Ring(h.centre);
  // Spokes to rim[1] up to rim[5]. The first and last were joined with rim edges and now have one
  // face, so the centre has become a border vertex.
  EXPECT_EQ(r.size(), 5u);
  EXPECT_TRUE(r.front()->IsOnBorder());
  EXPECT_TRUE(r.back()->IsOnBorder());
}

TEST_F(QVRDylMeshTest, CollapseInAQuadGridTurnsItsQuadsIntoTriangles) {
  Grid g = MakeGrid(2);
  QVRDylMesh* m = g.mesh.get();
  QVRDylEdge* e = Either(m, g.At(1, 1), g.At(2, 1));
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(m->CollapseEdge(PositionOf(m, e), 0), 0);
  EXPECT_EQ(m->GetNbVertices(), 8);
  // Just the collapsed edge disappears, 12 - 1. A quad that loses a side still has three, so no
  // pair of edges has to be joined and the four faces stay.
  EXPECT_EQ(m->GetNbEdges(), 11);
  ASSERT_EQ(m->GetNbFaces(), 4);
  int triangles = 0;
  for (const QVRDylFace* f : Faces(m)) {
    triangles += f->IsQuad() ? 0 : 1;
    ExpectFaceNumbering(f);
  }
  // The two quads on either side of the edge; the two on the left touch its start and keep four
  // sides.
  EXPECT_EQ(triangles, 2);
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  ExpectBorderTags(m);
}

TEST_F(QVRDylMeshTest, CollapseRefusalsLeaveTheMesh) {
  // A strip of two quads: 0 1 2 at the bottom, 3 4 5 at the top.
  MeshPtr mesh = NewMesh();
  QVRDylMesh* m = mesh.get();
  std::vector<QVRDylVertex*> v;
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= 2; ++i) v.push_back(Vtx(m, i, j));
  ASSERT_NE(FaceOf(m, {v[0], v[1], v[4], v[3]}), nullptr);
  ASSERT_NE(FaceOf(m, {v[1], v[2], v[5], v[4]}), nullptr);
  auto expectUnchanged = [&] {
    EXPECT_EQ(m->GetNbVertices(), 6);
    EXPECT_EQ(m->GetNbEdges(), 7);
    EXPECT_EQ(m->GetNbFaces(), 2);
    // The position is checked too, since a collapse that moved a vertex before it was refused
    // would leave the counts right.
    EXPECT_EQ(v[1]->GetPoint(), QVRMathPoint(1, 0, 0));
  };
  // The middle edge joins two border vertices across the inside.
  EXPECT_EQ(m->CollapseEdge(PositionOf(m, Either(m, v[1], v[4])), 0), QVRDylDiag_CollapseRefused);
  expectUnchanged();
  // A lone diagonal across a quad would fold it.
  QVRDylEdge* diagonal = m->CreateEdge(v[0], v[4]);
  EXPECT_EQ(m->CollapseEdge(PositionOf(m, diagonal), 0), QVRDylDiag_CollapseRefused);
  // With the diagonal there, the ends of a bottom edge share a neighbour off its face.
  QVRDylEdge* bottom = Either(m, v[0], v[1]);
  // Vertex 4 is next to 1 through the middle edge and next to 0 through the diagonal. Merging 0
  // and 1 would put two edges between the same pair of vertices.
  EXPECT_EQ(m->CollapseEdge(PositionOf(m, bottom), 0), QVRDylDiag_CollapseRefused);
  ASSERT_EQ(m->RemoveEdge(diagonal), QVRDylDiag_OK);
  expectUnchanged();
  // Without it the bottom edge collapses and its quad becomes a triangle.
  ASSERT_EQ(m->CollapseEdge(PositionOf(m, bottom), 0), 0);
  EXPECT_EQ(m->GetNbVertices(), 5);
  EXPECT_EQ(m->GetNbEdges(), 6);
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  ExpectBorderTags(m);
}

TEST_F(QVRDylMeshTest, CollapseUsesTheListAsLastHandedOut) {
  Grid g = MakeGrid(4);
  QVRDylMesh* m = g.mesh.get();
  QVRListPtrQVRDylEdge* list = nullptr;
  // Asked for once, on purpose. PositionOf would refresh the list before each collapse and hide
  // whether old positions still hold.
  m->GetEdges(list);
  // Two inner edges far apart, collapsed through positions in the same list, as a caller that
  // took the list once does.
  QVRDylEdge* first = Either(m, g.At(1, 1), g.At(2, 1));
  QVRDylEdge* second = Either(m, g.At(2, 3), g.At(3, 3));
  ASSERT_EQ(m->CollapseEdge(list->Locate(first), 0), 0);
  // In a fresh list the edges lost in the first collapse would have shifted this position.
  // CollapseEdge reads the list as handed out, so it still finds the second edge.
  ASSERT_EQ(m->CollapseEdge(list->Locate(second), 0), 0);
  EXPECT_EQ(m->GetNbVertices(), 23);
  // Both edges have two quads beside them, which become triangles, so the number of faces stays 4
  // * 4. Each collapse takes one of the 25 vertices.
  EXPECT_EQ(m->GetNbFaces(), 16);
  EXPECT_EQ(m->Check(), QVRDylDiag_OK);
  ExpectBorderTags(m);
  // An edge collapsed away stays in that list and is refused.
  EXPECT_EQ(m->CollapseEdge(list->Locate(first), 0), QVRDylDiag_CellNotInMesh);
}

}  // namespace

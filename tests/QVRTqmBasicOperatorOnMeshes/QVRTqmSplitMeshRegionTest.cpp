/*
 * Checks two ways of cutting a triangle mesh into parts, growth from a seed triangle and
 * clustering, and the k-means step on its own. A generated mesh goes through Make into a holder,
 * the splitter works on the raw pointer, and after Run the parts are copied out and tested for
 * properties: exact cover, connection, and the normals they contain. Triangles, patches and zones
 * are numbered from 1 while the vectors holding them start at 0, hence the shifts by one. Options
 * are set before Run, and a QVRTqmSplitMeshRegion accepts one successful Run.
 */
#include <gtest/gtest.h>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmKMeans.h"
#include "QVRTqmSplitMeshRegion.h"
#include "QVRTqmSplitMeshRegionOper.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// The mesh is given back through Release, not `delete`, so a holder must be given a pointer whose
// reference it may drop.
struct MeshDeleter {
  void operator()(QVRIPolyMesh* mesh) const { mesh->Release(); }
};
using MeshHolder = std::unique_ptr<QVRIPolyMesh, MeshDeleter>;

MeshHolder Make(const QVRTestMesh& mesh) { return MeshHolder(QVRTestMeshes::ToPolyMesh(mesh)); }

/// Both meshes side by side, the second moved by `dx` along x and numbered after the first.
QVRTestMesh Disjoint(const QVRTestMesh& a, QVRTestMesh b, double dx) {
  QVRTestMesh out = a;
  // Vertex numbers start at 1, so adding the point count is enough: after 4 points, triangle {1,
  // 2, 3} of the second mesh becomes {5, 6, 7}.
  const int offset = static_cast<int>(a.points.size());
  for (QVRMathPoint p : b.points) out.points.emplace_back(p.x() + dx, p.y(), p.z());
  for (auto t : b.triangles) out.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return out;
}

/// A ridge along y: two planes at 90 degrees meeting over x = 0.5.
QVRTestMesh Roof(int n) {
  // n must be even to put a column of vertices on the ridge. With an odd n the middle cells would
  // have both sides at equal height and form a flat strip with a third normal.
  return QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(n, n, 1.0, 1.0),
                                 [](double x, double y) { return QVRMathPoint(x, y, std::min(x, 1.0 - x)); });
}

/// The first triangle of the centre cell of face `face` of QVRTestSurfaces::Box(n, size).
int BoxFaceCentre(int n, int face) { return face * 2 * n * n + 2 * ((n / 2) * n + n / 2) + 1; }

/// Rounded unit normal of a triangle, as a key.
std::tuple<long, long, long> NormalKey(QVRIPolyMesh* mesh, int t) {
  // Rounding absorbs small numeric noise yet keeps the directions used here apart: the roof's
  // normals have parts of about 0.707, which round to 1, so its two sides give keys that differ in
  // the sign of x.
  QVRMathVector v;
  QVRPolyGeoUtil(mesh).GetTriangleNormal(t, v);
  return {std::lround(v.x()), std::lround(v.y()), std::lround(v.z())};
}

std::vector<QVRRawCollint> Patches(const QVRTqmSplitMeshRegion& split) {
  std::vector<QVRRawCollint> out(split.GetNbPatchesResult());
  // GetPatch counts from 1, so patch i lands in slot i - 1, and patches[0] is patch 1.
  for (int i = 1; i <= split.GetNbPatchesResult(); ++i) split.GetPatch(i, out[i - 1]);
  return out;
}

/// Whether every triangle of `expected` lies in exactly one patch and no patch holds another.
::testing::AssertionResult CoverExactly(const std::vector<QVRRawCollint>& patches, const std::set<int>& expected) {
  // A multiset keeps repeats, which a set would hide. The loop proves that the expected triangles
  // occur once; the size check then excludes strangers: {1, 2, 3, 9} against {1, 2, 3} passes the
  // loop but has 4 entries for 3.
  std::multiset<int> seen;
  for (const QVRRawCollint& p : patches)
    for (int i = 1; i <= p.Size(); ++i) seen.insert(p[i]);
  for (int t : expected)
    if (seen.count(t) != 1) return ::testing::AssertionFailure() << "triangle " << t << " in " << seen.count(t) << " patches";
  if (seen.size() != expected.size()) return ::testing::AssertionFailure() << seen.size() << " entries for " << expected.size();
  return ::testing::AssertionSuccess();
}

/// Whether the triangles of the patch are joined through shared sides.
bool IsConnected(QVRIPolyMesh* mesh, const QVRRawCollint& patch) {
  // Walks from the first triangle across shared sides without leaving the patch, and compares what
  // it reached with the whole. An empty patch counts as not connected, so the tests also refuse
  // empty patches through it.
  if (patch.IsEmpty()) return false;
  const std::set<int> inside(patch.Vector().begin(), patch.Vector().end());
  std::set<int> reached{patch[1]};
  std::vector<int> queue{patch[1]};
  while (!queue.empty()) {
    const int t = queue.back();
    queue.pop_back();
    // A slot that stays 0 stands for no neighbour; it drops out below because triangle numbers
    // start at 1 and 0 is never in `inside`.
    int n[3] = {0, 0, 0};
    mesh->GetAdjacentTriangles(t, n);
    // A triangle is queued only when its insertion into `reached` is new, so the walk ends even on
    // closed surfaces.
    for (int k : n)
      if (inside.count(k) && reached.insert(k).second) queue.push_back(k);
  }
  return reached.size() == inside.size();
}

// Assumes numbers without gaps, from 1 to the count. A mesh with removed triangles needs its own
// list, as the test on numbering gaps builds it.
std::set<int> AllTriangles(QVRIPolyMesh* mesh) {
  std::set<int> out;
  for (int t = 1; t <= mesh->GetNbTriangles(); ++t) out.insert(t);
  return out;
}

// Option sets for Configure. Plain leaves both filter and level of split untouched; the others
// combine a minimum size of 10 or 1000000 with or without a level of split of 1.
enum class Mode { Plain, Merge, MergeAndSplit, MergeEverything, MergeEverythingAndSplit };

void Configure(QVRTqmSplitMeshRegion& split, Mode mode, int seed) {
  split.SetCuttingPatch(seed);
  if (mode == Mode::Merge || mode == Mode::MergeAndSplit) split.SetFilterSmallZones(10, 1, 30.0);
  // Every piece smaller than the minimum: no patch is large enough to take the others.
  if (mode == Mode::MergeEverything || mode == Mode::MergeEverythingAndSplit) split.SetFilterSmallZones(1000000, 1, 30.0);
  if (mode == Mode::MergeAndSplit || mode == Mode::MergeEverythingAndSplit) split.SetLevelOfSplit(1);
}

}  // namespace

// Each Run on a Box peels one patch whose triangles all lie on the seed's face; six runs, each on
// what is left, find the six faces.
TEST(QVRTqmSplitMeshRegionTest, BoxPeelsIntoItsSixFaces) {
  QVRTestDebugCapture capture;
  const int n = 12;
  MeshHolder box = Make(QVRTestSurfaces::Box(n, 1.0));
  MeshHolder mesh(QVRPolyMeshImpl::New());
  ASSERT_TRUE(QVRPolyMeshCopyOper().Run(box.get(), mesh.get()));
  // Entry t - 1 is the box number of triangle t of the current mesh. The copies renumber their
  // triangles, so without this map neither the next seed nor the original normals could be found.
  std::vector<int> toBox;
  for (int t = 1; t <= mesh->GetNbTriangles(); ++t) toBox.push_back(t);
  std::set<std::tuple<long, long, long>> faces;
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    // If the face centre had already been peeled off, the search would return the end and the seed
    // would be one above the count, which Run refuses; the test then stops at the assertion
    // instead of using a wrong face.
    const int seed = static_cast<int>(std::find(toBox.begin(), toBox.end(), BoxFaceCentre(n, face)) - toBox.begin()) + 1;
    QVRTqmSplitMeshRegion split(mesh.get());
    split.SetCuttingPatch(seed);
    ASSERT_EQ(split.Run(), QVR_S_OK);
    const std::vector<QVRRawCollint> patches = Patches(split);
    // A second patch is required even in the last round: a run need not take its whole face, and
    // later copies are made from what remains.
    ASSERT_GE(patches.size(), 2u);
    EXPECT_TRUE(CoverExactly(patches, AllTriangles(mesh.get())));
    std::set<std::tuple<long, long, long>> normals;
    for (int i = 1; i <= patches[0].Size(); ++i) normals.insert(NormalKey(box.get(), toBox[patches[0][i] - 1]));
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_EQ(*normals.begin(), NormalKey(box.get(), BoxFaceCentre(n, face)));
    // A face has 2 * 144 = 288 triangles, so the patch must hold more than 72, a quarter of it.
    EXPECT_GT(patches[0].Size(), n * n / 2);
    faces.insert(*normals.begin());

    QVRRawCollint rest;
    // The first patch, the one holding the peeled face, is left out; the rest becomes the mesh of
    // the next round.
    for (size_t i = 1; i < patches.size(); ++i) rest.Append(patches[i]);
    MeshHolder next(QVRPolyMeshImpl::New());
    QVRPolyMeshCopyOper copier;
    copier.ForceComputeVertexRange(1);
    ASSERT_TRUE(copier.Run(mesh.get(), rest, next.get()));
    std::vector<int> nextToBox;
    // Joins two maps: from the new number to the one in `mesh`, then to the box. If new triangle 1
    // was triangle 5 and toBox[4] is 9, the new entry 0 is 9. `toBox` must stay unchanged until
    // the loop is done, hence the separate vector and the swap.
    for (int t = 1; t <= next->GetNbTriangles(); ++t) nextToBox.push_back(toBox[copier.GetOldNumTriangle(t) - 1]);
    toBox.swap(nextToBox);
    mesh = std::move(next);
  }
  EXPECT_EQ(faces.size(), 6u);
}

// Whatever the options, the patches of a successful Run cover the working mesh, each triangle once.
TEST(QVRTqmSplitMeshRegionTest, PatchesCoverTheWorkingMesh) {
  const struct {
    const char* name;
    QVRTestMesh mesh;
    // Number of the start triangle, counted in the mesh of the same row; it must not exceed that
    // mesh's triangle count or Run fails.
    int seed;
  } meshes[] = {
      {"box", QVRTestSurfaces::Box(6, 1.0), BoxFaceCentre(6, 2)},
      {"sphere", QVRTestSurfaces::Sphere(16, 10, 1.0), 40},
      {"cylinder", QVRTestSurfaces::Cylinder(16, 6, 1.0, 2.0), 30},
      {"torus", QVRTestSurfaces::Torus(16, 10, 2.0, 0.7), 7},
      {"flat", QVRTestSurfaces::Rectangle(8, 8, 1.0, 1.0), 60},
      {"roof", Roof(8), 20},
      {"tetrahedron", QVRTestMeshes::Tetrahedron(), 1},
  };
  for (const auto& c : meshes)
    for (Mode mode : {Mode::Plain, Mode::Merge, Mode::MergeAndSplit, Mode::MergeEverything, Mode::MergeEverythingAndSplit}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(mode)));
      QVRTestDebugCapture capture;
      MeshHolder mesh = Make(c.mesh);
      QVRTqmSplitMeshRegion split(mesh.get());
      Configure(split, mode, c.seed);
      ASSERT_EQ(split.Run(), QVR_S_OK) << capture.Text();
      EXPECT_GE(split.GetNbPatchesResult(), 1);
      const std::vector<QVRRawCollint> patches = Patches(split);
      EXPECT_TRUE(CoverExactly(patches, AllTriangles(mesh.get())));
      for (size_t i = 0; i < patches.size(); ++i) EXPECT_TRUE(IsConnected(mesh.get(), patches[i])) << "patch " << i + 1;
      // The log is part of the check: this message may not appear in any of the 35 runs, even when
      // the patches look right.
      EXPECT_FALSE(capture.Contains("Attention Nbtriangles"));
    }
}

// Only the seed's component is split; the other component's triangles are in no patch.
TEST(QVRTqmSplitMeshRegionTest, WorksOnTheSeedComponentOnly) {
  QVRTestDebugCapture capture;
  const QVRTestMesh box = QVRTestSurfaces::Box(4, 1.0);
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(12, 8, 1.0);
  MeshHolder mesh = Make(Disjoint(box, sphere, 5.0));
  const int boxCount = static_cast<int>(box.triangles.size());
  // One seed in each part: 3 lies in the box, and boxCount + 10 is the tenth triangle of the
  // sphere, because Disjoint appends the second mesh's triangles after the first's.
  for (int seed : {3, boxCount + 10}) {
    SCOPED_TRACE(seed);
    QVRTqmSplitMeshRegion split(mesh.get());
    split.SetCuttingPatch(seed);
    ASSERT_EQ(split.Run(), QVR_S_OK);
    std::set<int> component;
    const int first = seed <= boxCount ? 1 : boxCount + 1;
    const int last = seed <= boxCount ? boxCount : mesh->GetNbTriangles();
    for (int t = first; t <= last; ++t) component.insert(t);
    EXPECT_TRUE(CoverExactly(Patches(split), component));
    QVRRawCollint start;
    split.debugStartList(start);
    ASSERT_GE(start.Size(), 1);
    // The working component may be numbered differently inside the splitter, so the start list is
    // checked to come back in the numbers of the input mesh.
    EXPECT_TRUE(component.count(start[1]));
  }
  EXPECT_TRUE(capture.Contains(" NumberOfComponents = 2"));
}

// The start list is the seed followed by the triangles sharing a vertex with it, in input numbers.
TEST(QVRTqmSplitMeshRegionTest, StartListIsTheSeedAndItsVertexNeighbours) {
  QVRTestDebugCapture capture;
  MeshHolder mesh = Make(QVRTestSurfaces::Rectangle(6, 6, 1.0, 1.0));
  // First triangle of the cell in row 3, column 3, number 43. The cell lies inside the sheet, so
  // its corners are not on the border and have full rings of triangles around them.
  const int seed = 2 * (3 * 6 + 3) + 1;
  QVRTqmSplitMeshRegion split(mesh.get());
  split.SetCuttingPatch(seed);
  ASSERT_EQ(split.Run(), QVR_S_OK);
  QVRRawCollint start;
  split.debugStartList(start);
  std::set<int> expected;
  int v[3];
  mesh->GetTriangle(seed, v);
  for (int x : v) {
    QVRRawCollint around;
    mesh->GetTrianglesAroundVertex(x, around);
    // The three rings overlap, and the seed itself turns up in all of them; the set keeps one copy
    // of each.
    for (int i = 1; i <= around.Size(); ++i) expected.insert(around[i]);
  }
  ASSERT_GE(start.Size(), 1);
  EXPECT_EQ(start[1], seed);
  EXPECT_EQ(std::set<int>(start.Vector().begin(), start.Vector().end()), expected);
  // The set comparison above would hide a repeated triangle, so the raw length is compared too.
  EXPECT_EQ(static_cast<size_t>(start.Size()), expected.size());
  // A flat mesh has one curvature class: the growth takes it whole.
  EXPECT_EQ(split.GetNbPatchesResult(), 1);
}

TEST(QVRTqmSplitMeshRegionTest, GetPatchOutOfRangeGivesAnEmptyList) {
  QVRTestDebugCapture capture;
  MeshHolder mesh = Make(QVRTestSurfaces::Sphere(12, 8, 1.0));
  QVRTqmSplitMeshRegion split(mesh.get());
  QVRRawCollint patch;
  // The 99 marks old content: GetPatch must clear the caller's list even before Run, when there
  // are no patches yet.
  patch.Append(99);
  split.GetPatch(1, patch);
  EXPECT_TRUE(patch.IsEmpty());
  EXPECT_EQ(split.GetNbPatchesResult(), 0);
  split.SetCuttingPatch(5);
  ASSERT_EQ(split.Run(), QVR_S_OK);
  // Both sides of the valid range 1 to count are tried, next to it and far beyond it. The list is
  // filled anew each time, so an earlier clearing cannot make a later call look right.
  for (int i : {0, -1, split.GetNbPatchesResult() + 1, 1 << 30}) {
    patch.Append(99);
    split.GetPatch(i, patch);
    EXPECT_TRUE(patch.IsEmpty()) << i;
  }
}

TEST(QVRTqmSplitMeshRegionTest, BadInputFails) {
  QVRTestDebugCapture capture;
  {
    QVRTqmSplitMeshRegion split(nullptr);
    EXPECT_EQ(split.Run(), QVR_E_FAIL);
    EXPECT_EQ(split.GetNbPatchesResult(), 0);
  }
  MeshHolder mesh = Make(QVRTestSurfaces::Sphere(12, 8, 1.0));
  // One seed below the first number and one just above the last. The second is the value that an
  // off-by-one in the range check would let through.
  for (int seed : {-3, mesh->GetNbTriangles() + 1}) {
    QVRTqmSplitMeshRegion split(mesh.get());
    split.SetCuttingPatch(seed);
    EXPECT_EQ(split.Run(), QVR_E_FAIL) << seed;
  }
  EXPECT_TRUE(capture.Contains("   Seed Not found on Current Patch =  -3"));
  MeshHolder empty(QVRPolyMeshImpl::New());
  QVRTqmSplitMeshRegion onEmpty(empty.get());
  EXPECT_EQ(onEmpty.Run(), QVR_E_FAIL);
  // One Run per object: a second one fails and keeps the patches.
  QVRTqmSplitMeshRegion twice(mesh.get());
  twice.SetCuttingPatch(5);
  ASSERT_EQ(twice.Run(), QVR_S_OK);
  // Kept for comparison, since the refused second Run must not clear or extend the first result.
  const int count = twice.GetNbPatchesResult();
  EXPECT_EQ(twice.Run(), QVR_E_FAIL);
  EXPECT_EQ(twice.GetNbPatchesResult(), count);
}

TEST(QVRTqmSplitMeshRegionTest, OwnersAreNotCopyable) {
  // These are settled by the compiler: making either class copyable stops the build, and the test
  // has nothing left to do when it runs.
  static_assert(!std::is_copy_constructible<QVRTqmSplitMeshRegion>::value, "");
  static_assert(!std::is_copy_assignable<QVRTqmSplitMeshRegion>::value, "");
  static_assert(!std::is_copy_constructible<QVRTqmSplitMeshRegionOper>::value, "");
  static_assert(!std::is_copy_assignable<QVRTqmSplitMeshRegionOper>::value, "");
}

namespace {

std::vector<QVRRawCollint> Zones(const QVRTqmSplitMeshRegionOper& oper) {
  std::vector<QVRRawCollint> out(oper.GetNbZones());
  for (int i = 1; i <= oper.GetNbZones(); ++i) oper.GetZone(i, out[i - 1]);
  return out;
}

}  // namespace

// Two clusters seeded evenly split a roof along its ridge; parallel or opposite halves are rejoined.
TEST(QVRTqmSplitMeshRegionOperTest, TwoClustersSplitWhereNormalsPart) {
  QVRTestDebugCapture capture;
  const struct {
    const char* name;
    QVRTestMesh mesh;
    int zones;
  } cases[] = {
      {"roof", Roof(8), 2},
      {"flat", QVRTestSurfaces::Rectangle(8, 8, 1.0, 1.0), 1},
      // A closed box: the two clusters' normal sums are opposite, so they are rejoined.
      {"box", QVRTestSurfaces::Box(3, 1.0), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder mesh = Make(c.mesh);
    QVRTqmSplitMeshRegionOper oper(mesh.get());
    oper.SetNbClusters(2);
    // Fixed seeds make the expected zone counts repeatable; random ones could both start on the
    // same side of the ridge.
    oper.SetRandomSeeds(false);
    oper.SetAngle(7.5);
    ASSERT_EQ(oper.Run(), QVR_S_OK);
    const std::vector<QVRRawCollint> zones = Zones(oper);
    ASSERT_EQ(static_cast<int>(zones.size()), c.zones);
    for (const QVRRawCollint& zone : zones) {
      std::set<std::tuple<long, long, long>> normals;
      for (int i = 1; i <= zone.Size(); ++i) normals.insert(NormalKey(mesh.get(), zone[i]));
      // With one zone there is nothing to compare by normals: the rejoined box holds all six face
      // directions in a single zone. For it and the flat sheet, count and cover are the whole
      // check.
      if (c.zones == 2) {
        EXPECT_EQ(normals.size(), 1u);
      }
    }
    EXPECT_TRUE(CoverExactly(zones, AllTriangles(mesh.get())));
  }
}

// Random seeds come from the operator's own generator: runs repeat, and the process's generator is
// left alone.
TEST(QVRTqmSplitMeshRegionOperTest, RandomSeedsRepeatAndLeaveTheProcessGeneratorAlone) {
  QVRTestDebugCapture capture;
  MeshHolder mesh = Make(QVRTestSurfaces::Sphere(16, 10, 1.0));
  // Seeding, drawing one number and seeding again fixes what the next std::rand must return. If
  // the operator drew from or reseeded that generator in between, the comparison at the end would
  // see another value.
  std::srand(12345);
  const int expected = std::rand();
  std::srand(12345);
  std::vector<std::vector<QVRRawCollint>> runs;
  for (int run = 0; run < 2; ++run) {
    QVRTqmSplitMeshRegionOper oper(mesh.get());
    oper.SetNbClusters(6);
    oper.SetSplitInConnexeAreas(true);
    ASSERT_EQ(oper.Run(), QVR_S_OK);
    runs.push_back(Zones(oper));
    EXPECT_GE(oper.GetNbZones(), 2);
    EXPECT_TRUE(CoverExactly(runs.back(), AllTriangles(mesh.get())));
  }
  EXPECT_EQ(std::rand(), expected);
  // Compares the zones with their order and the order of triangles inside them, so a run that
  // finds equal sets in another order also fails.
  EXPECT_EQ(runs[0], runs[1]);
}

// Small zones are set aside; with merging they join a neighbour, without it they stay aside.
TEST(QVRTqmSplitMeshRegionOperTest, SmallZonesAreSetAsideOrMerged) {
  QVRTestDebugCapture capture;
  MeshHolder mesh = Make(QVRTestSurfaces::Sphere(16, 10, 1.0));
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    QVRTqmSplitMeshRegionOper oper(mesh.get());
    oper.SetNbClusters(12);
    oper.SetSplitInConnexeAreas(true);
    oper.SetFilterSmallZones(20, merge);
    ASSERT_EQ(oper.Run(), QVR_S_OK);
    std::vector<QVRRawCollint> parts = Zones(oper);
    ASSERT_GE(parts.size(), 2u);
    // The limit is inclusive: a zone of exactly 20 triangles is kept, in both settings.
    for (const QVRRawCollint& zone : parts) EXPECT_GE(zone.Size(), 20);
    QVRRawCollint small;
    oper.GetSmallZones(small);
    if (merge) {
      EXPECT_TRUE(small.IsEmpty());
    } else {
      EXPECT_FALSE(small.IsEmpty());
    }
    // The small triangles count as one more part, so nothing may vanish when zones are set aside.
    // After merging the list is empty and adds nothing to the cover.
    parts.push_back(small);
    EXPECT_TRUE(CoverExactly(parts, AllTriangles(mesh.get())));
  }
}

TEST(QVRTqmSplitMeshRegionOperTest, DegenerateSetupsGiveNoZone) {
  QVRTestDebugCapture capture;
  MeshHolder empty(QVRPolyMeshImpl::New());
  MeshHolder mesh = Make(QVRTestMeshes::Triangle());
  // On an empty mesh, zero, negative and ordinary cluster counts alike end in success with no
  // zone. A null mesh, tried last, is a failure instead.
  for (int clusters : {0, -2, 2}) {
    QVRTqmSplitMeshRegionOper onEmpty(empty.get());
    onEmpty.SetNbClusters(clusters);
    EXPECT_EQ(onEmpty.Run(), QVR_S_OK);
    EXPECT_EQ(onEmpty.GetNbZones(), 0);
  }
  QVRTqmSplitMeshRegionOper none(mesh.get());
  none.SetNbClusters(0);
  EXPECT_EQ(none.Run(), QVR_S_OK);
  EXPECT_EQ(none.GetNbZones(), 0);
  // One triangle, two seeds at it: one zone.
  QVRTqmSplitMeshRegionOper single(mesh.get());
  single.SetNbClusters(2);
  single.SetRandomSeeds(false);
  ASSERT_EQ(single.Run(), QVR_S_OK);
  EXPECT_EQ(single.GetNbZones(), 1);
  QVRRawCollint zone;
  single.GetZone(2, zone);
  EXPECT_TRUE(zone.IsEmpty());
  QVRTqmSplitMeshRegionOper null(nullptr);
  EXPECT_EQ(null.Run(), QVR_E_FAIL);
}

TEST(QVRTqmKMeansTest, ClustersAndTies) {
  const struct {
    const char* name;
    std::vector<double> points;  // one dimension
    std::vector<double> start;
    std::vector<int> assignment;
    std::vector<double> centroids;
  } cases[] = {
      {"two groups", {0.0, 0.2, 0.1, 5.0, 5.2}, {0.0, 0.1}, {0, 0, 0, 1, 1}, {0.1, 5.1}},
      {"tie to the lowest", {1.0}, {0.0, 2.0}, {0}, {1.0, 2.0}},
      {"a centroid that gets no point stays empty", {0.0, 1.0}, {0.5, 9.0}, {0, 0}, {0.5, 9.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Run reads the start positions from this array and leaves the final ones in it, so the
    // constant case data is copied first.
    std::vector<double> centroids = c.start;
    // No valid cluster has number -7, so an entry that Run fails to write shows up in the
    // comparison.
    std::vector<int> assignment(c.points.size(), -7);
    QVRTqmKMeans kmeans(1, static_cast<int>(c.start.size()), static_cast<int>(c.points.size()), c.points.data());
    ASSERT_EQ(kmeans.Run(centroids.data(), assignment.data()), 0);
    EXPECT_EQ(assignment, c.assignment);
    for (size_t i = 0; i < centroids.size(); ++i) EXPECT_NEAR(centroids[i], c.centroids[i], 1e-12);
  }
  double point = 0.0, centroid = 0.0;
  int assignment = 0;
  // The arguments are dimension, clusters, point count and points. Zero clusters, zero points and
  // null points are tried one at a time, so that no case hides behind another.
  EXPECT_EQ(QVRTqmKMeans(1, 0, 1, &point).Run(&centroid, &assignment), 1);
  EXPECT_EQ(QVRTqmKMeans(1, 1, 0, &point).Run(&centroid, &assignment), 1);
  EXPECT_EQ(QVRTqmKMeans(1, 1, 1, nullptr).Run(&centroid, &assignment), 1);
}

// Merging swallows the roof into one patch; the level of split then cuts it along the ridge.
TEST(QVRTqmSplitMeshRegionTest, LevelOfSplitCutsTheSeedPatchByItsNormals) {
  QVRTestDebugCapture capture;
  MeshHolder mesh = Make(Roof(8));
  for (bool level : {false, true}) {
    SCOPED_TRACE(level);
    QVRTqmSplitMeshRegion split(mesh.get());
    split.SetCuttingPatch(20);
    split.SetFilterSmallZones(10, 1, 30.0);
    // The filter is the same in both rounds, so the step from one patch to two is due to the level
    // alone.
    split.SetLevelOfSplit(level ? 1 : 0);
    ASSERT_EQ(split.Run(), QVR_S_OK);
    const std::vector<QVRRawCollint> patches = Patches(split);
    ASSERT_EQ(patches.size(), level ? 2u : 1u);
    EXPECT_TRUE(CoverExactly(patches, AllTriangles(mesh.get())));
    // The single patch of the first round holds both sides of the roof, so the check for one
    // normal per patch makes sense only after the cut.
    if (!level) continue;
    std::set<std::tuple<long, long, long>> seen;
    for (const QVRRawCollint& patch : patches) {
      std::set<std::tuple<long, long, long>> normals;
      for (int i = 1; i <= patch.Size(); ++i) normals.insert(NormalKey(mesh.get(), patch[i]));
      ASSERT_EQ(normals.size(), 1u);
      seen.insert(*normals.begin());
    }
    // One normal per patch is not enough, as both patches could lie on the same side; two
    // different keys show that the cut follows the ridge.
    EXPECT_EQ(seen.size(), 2u);
  }
}

// Tiny, degenerate and non-manifold meshes run to the end, and their patches still cover them.
TEST(QVRTqmSplitMeshRegionTest, AwkwardMeshesAreCoveredOrRefused) {
  const QVRTestMesh meshes[] = {QVRTestMeshes::Triangle(),       QVRTestMeshes::TwoTrianglesSharingAnEdge(),
                                QVRTestMeshes::PinchedVertex(),  QVRTestMeshes::ZeroAreaFace(),
                                QVRTestMeshes::NaNVertex(),      QVRTestMeshes::ThreeTrianglesOnAnEdge(),
                                QVRTestMeshes::OpenCube(),       QVRTestMeshes::Annulus(8)};
  for (const QVRTestMesh& m : meshes)
    for (Mode mode : {Mode::Plain, Mode::MergeAndSplit, Mode::MergeEverythingAndSplit}) {
      SCOPED_TRACE(m.name + " mode " + std::to_string(static_cast<int>(mode)));
      QVRTestDebugCapture capture;
      MeshHolder mesh = Make(m);
      QVRTqmSplitMeshRegion split(mesh.get());
      Configure(split, mode, 1);
      // Either result is accepted for these meshes. What is tested is that Run returns, that a
      // failure is reported as QVR_E_FAIL, and that a success keeps the cover rule.
      const long hr = split.Run();
      if (hr == QVR_S_OK) {
        // The two triangles of the pinched vertex share no side: the seed's component is its own.
        const std::set<int> working = m.name == QVRTestMeshes::PinchedVertex().name ? std::set<int>{1} : AllTriangles(mesh.get());
        EXPECT_TRUE(CoverExactly(Patches(split), working));
      } else {
        EXPECT_EQ(hr, QVR_E_FAIL);
      }
    }
}

// An edited mesh keeps its triangle numbers: the patches name every live triangle once, also those
// numbered above the live count.
TEST(QVRTqmSplitMeshRegionTest, PatchesCoverAMeshWithNumberingGaps) {
  for (Mode mode : {Mode::Plain, Mode::Merge, Mode::MergeAndSplit}) {
    SCOPED_TRACE(static_cast<int>(mode));
    MeshHolder mesh = Make(QVRTestSurfaces::Sphere(16, 10, 1.0));
    // Removal leaves holes in the numbering, so the highest number stays above the live count.
    // Code that loops up to the count would miss the last triangles.
    for (int t = 1; t <= 40; ++t) mesh->RemoveTriangle(t, 1);
    std::set<int> live;
    // Runs to the highest number, not to the count; GetTriangle returns false for the removed
    // ones, which are left out of the expected cover.
    for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
      int c[3];
      if (mesh->GetTriangle(t, c)) live.insert(t);
    }
    ASSERT_EQ(static_cast<int>(live.size()), mesh->GetNbTriangles());
    // Guards the setup: if removal renumbered the triangles, there would be no gap and the rest
    // would prove nothing.
    ASSERT_GT(*live.rbegin(), mesh->GetNbTriangles());
    QVRTqmSplitMeshRegion split(mesh.get());
    // Seed 100 lies past the removed numbers 1 to 40, and is a number of the edited mesh, not a
    // position among the live triangles.
    Configure(split, mode, 100);
    ASSERT_EQ(split.Run(), QVR_S_OK);
    EXPECT_TRUE(CoverExactly(Patches(split), live));
  }
}

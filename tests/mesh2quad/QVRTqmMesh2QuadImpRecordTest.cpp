#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRExtPWXReplay.h"
#include "QVRGeoFactory.h"
#include "QVRPWXStream.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTolerance.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmMesh2QuadTestCase.h"

namespace {

using Operator = std::unique_ptr<QVRTqmMesh2Quad>;

class QVRTqmMesh2QuadImpRecordTest : public ::testing::Test {
protected:
  /// The input record of an operator on the sphere with the given options set.
  std::vector<unsigned char> Record(const std::function<void(QVRTqmMesh2QuadImp&)>& options) {
    QVRTqmMesh2QuadImp op(&m_factory, m_configuration, nullptr, m_sphere.mesh);
    options(op);
    QVRPWXStream out;
    op.WriteInput(out);
    return out.GetBytes();
  }
  Operator Load(const std::vector<unsigned char>& bytes) {
    QVRPWXStream in(bytes);
    in.SetReplayFactory(&m_factory);
    return Operator(QVRLoadQVRTqmMesh2Quad(in));
  }
  void TearDown() override { m_configuration->Release(); }

  QVRGeoFactory m_factory;
  QVRSoftwareConfiguration* m_configuration = new QVRSoftwareConfiguration();
  QVRTqmTestPolyMeshRef m_sphere{QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0))};
  QVRTestDebugCapture m_capture;
};

QVRTqmMesh2QuadImp& Imp(const Operator& op) { return *static_cast<QVRTqmMesh2QuadImp*>(op.get()); }

/// Whether two meshes hold the same points in number order and the same triangles on them.
bool SameGeometry(const QVRIPolyMesh* a, const QVRIPolyMesh* b) {
  const auto content = [](const QVRIPolyMesh* m) {
    std::vector<double> values;
    std::vector<int> rank(m->GetMaxVertexNumber() + 1, 0);
    int next = 0;
    for (int v = 1; v <= m->GetMaxVertexNumber(); ++v) {
      QVRMathPoint p;
      if (!m->IsAVertex(v) || !m->GetVertexPosition(v, p)) continue;
      rank[v] = ++next;
      values.insert(values.end(), {p.x(), p.y(), p.z()});
    }
    for (int t = 1; t <= m->GetMaxTriangleNumber(); ++t) {
      int c[3];
      if (m->IsATriangle(t) && m->GetTriangle(t, c))
        values.insert(values.end(), {1.0 * rank[c[0]], 1.0 * rank[c[1]], 1.0 * rank[c[2]]});
    }
    return values;
  };
  return a && b && content(a) == content(b);
}

/// Offset of the value of the first item under `key` in a record (its key follows the type byte
/// and the key's length).
std::size_t ValueOffset(const std::vector<unsigned char>& bytes, const std::string& key, std::size_t from = 0) {
  std::vector<unsigned char> pattern(4 + key.size());
  for (int k = 0; k < 4; ++k) pattern[k] = static_cast<unsigned char>(key.size() >> (8 * k));
  std::copy(key.begin(), key.end(), pattern.begin() + 4);
  const auto at = std::search(bytes.begin() + from, bytes.end(), pattern.begin(), pattern.end());
  return at == bytes.end() ? 0 : static_cast<std::size_t>(at - bytes.begin()) + pattern.size();
}

void PutU32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<unsigned char>(value >> (8 * k));
}

void PutF64(std::vector<unsigned char>& bytes, std::size_t at, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<unsigned char>(bits >> (8 * k));
}

/// The sphere with a removed point in front of its own: its vertex numbers start at 2.
QVRIPolyMesh* SphereWithAGap() {
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(24, 12, 1.0);
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New();
  mesh->AddVertex(QVRMathPoint(5.0, 5.0, 5.0));
  for (const QVRMathPoint& p : sphere.points) mesh->AddVertex(p);
  mesh->AddTriangle(1, 2, 3);
  for (const auto& t : sphere.triangles) mesh->AddTriangle(t[0] + 1, t[1] + 1, t[2] + 1);
  mesh->RemoveVertex(1);
  return mesh;
}

}  // namespace

// The replayed operator holds the recorded options and gives the direct run's base mesh.
TEST_F(QVRTqmMesh2QuadImpRecordTest, ReplayGivesTheDirectRun) {
  QVRListValQVRMathPoint fixed;
  for (double z : {1.0, 0.0, -1.0}) fixed.Append(QVRMathPoint(0.0, z == 0.0 ? 1.0 : 0.0, z));
  std::vector<int> aligned{1, 2, 3};
  const auto options = [&](QVRTqmMesh2QuadImp& op) {
    op.SetParameters(true, false, true, 3);
    op.SetSurfaceDensity(120, 0);
    op.detect_sharp_edges(30.0);
    op.SetListOfFixedVertices(fixed);
    op.AlignOnlyOnImposedBoundaries(aligned);
    op.SetLevelOfReconstruction(2);
  };
  Operator replayed = Load(Record(options));
  ASSERT_TRUE(replayed) << m_capture.Text();
  QVRTqmMesh2QuadImp& r = Imp(replayed);
  EXPECT_EQ(r.NumberOftargetFaces, 120);
  EXPECT_EQ(r.SharpnessAngle, 30.0);
  EXPECT_EQ(r.NumberOfSmoothIter, 3u);
  EXPECT_EQ(r.LevelReduceSingularities, 1);
  EXPECT_EQ(r.ImposedAlignToBoundaries, aligned);
  ASSERT_EQ(r.ImposedFixedPts.Size(), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.ImposedFixedPts[k].DistanceTo(fixed[k]), 0.0);
  ASSERT_NE(r.InputPolyMesh, nullptr);
  EXPECT_EQ(r.InputPolyMesh->GetNbTriangles(), m_sphere.mesh->GetNbTriangles());

  QVRTqmMesh2QuadImp direct(&m_factory, m_configuration, nullptr, m_sphere.mesh);
  options(direct);
  ASSERT_EQ(direct.Run(), 0);
  ASSERT_EQ(replayed->Run(), 0);
  QVRDylMesh* a = direct.GetBaseMesh();
  QVRDylMesh* b = replayed->GetBaseMesh();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetNbFaces(), b->GetNbFaces());
  EXPECT_EQ(a->GetNbVertices(), b->GetNbVertices());
  EXPECT_EQ(a->GetNbEdges(), b->GetNbEdges());

  QVRPWXStream out;
  replayed->WriteOutput(out);
  QVRPWXStream in(out.GetBytes());
  bool any = false;
  unsigned int faces = 0;
  double size = 0.0;
  EXPECT_TRUE(in.ReadBoolean("", any) && any);
  EXPECT_TRUE(in.ReadDouble("SizeParamFromInstantMesh", size));
  EXPECT_TRUE(in.ReadULong("Nbfaces of subdiv", faces));
  EXPECT_EQ(static_cast<int>(faces), b->GetNbFaces());
  a->Release();  // taken from an operator that keeps nothing it handed out; b goes with its operator
}

// Levels and sizes as recorded: a fixed size stays a fixed size, a level of 0 is not replayed, a
// threshold of 0 is replayed as 0, an operator without configuration replays with a default one.
TEST_F(QVRTqmMesh2QuadImpRecordTest, OptionsReplayAsRecorded) {
  Operator sized = Load(Record([](QVRTqmMesh2QuadImp& op) {
    op.SetMeshSizeParams(0.2, 0.1, 0.4, 0);
    op.SetLevelOfReconstruction(2);
    op.fill_small_Holes(0.0);
  }));
  ASSERT_TRUE(sized);
  EXPECT_TRUE(Imp(sized).FixedMeshSize);
  EXPECT_EQ(Imp(sized).MeshSizeParam, 0.2);
  EXPECT_EQ(Imp(sized).ThresholdToFillHoles, 0.0);
  Operator plain = Load(Record([](QVRTqmMesh2QuadImp&) {}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(Imp(plain).LevelReduceSingularities, 0);
  EXPECT_TRUE(Imp(plain).ImposedFixedPts.IsEmpty());

  QVRTqmMesh2QuadImp bare(&m_factory, nullptr, nullptr, m_sphere.mesh);
  QVRPWXStream out;
  bare.WriteInput(out);
  Operator replayed = Load(out.GetBytes());
  ASSERT_TRUE(replayed);
  EXPECT_NE(replayed->GetSoftwareConfiguration(), nullptr);

  QVRPWXStream nothing;
  QVRTqmMesh2QuadImp none(&m_factory, nullptr, nullptr, nullptr);
  none.WriteInput(nothing);
  EXPECT_TRUE(nothing.GetBytes().empty());
  none.WriteOutput(nothing);
  QVRPWXStream failed(nothing.GetBytes());
  bool any = true;
  EXPECT_TRUE(failed.ReadBoolean("", any));
  EXPECT_FALSE(any);
  EXPECT_EQ(failed.Remaining(), 0u);
  EXPECT_FALSE(Load(nothing.GetBytes()));
  short major = 0, minor = 0;
  std::unique_ptr<QVRExtPWXReplay> extension(bare.IsRecordable(major, minor));
  EXPECT_TRUE(extension && major == 1 && minor == 2);
}

// Every truncation and random corruption of a record is refused or replayed, never a crash or a
// leak; counts that claim more than the record holds are refused.
TEST_F(QVRTqmMesh2QuadImpRecordTest, TruncatedOrCorruptedRecordsAreRefused) {
  QVRListValQVRMathPoint fixed;
  fixed.Append(QVRMathPoint(0.0, 0.0, 1.0));
  std::vector<int> aligned{4, 5};
  const std::vector<unsigned char> bytes = Record([&](QVRTqmMesh2QuadImp& op) {
    op.SetListOfFixedVertices(fixed);
    op.AlignOnlyOnImposedBoundaries(aligned);
  });
  ASSERT_TRUE(Load(bytes));
  for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 64) EXPECT_FALSE(Load({bytes.begin(), bytes.begin() + n})) << n;
  // A corruption the loader lets through cannot have touched the input: its two copies agree.
  const unsigned seed = 20261228;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int k = 0; k < 300; ++k) {
    std::vector<unsigned char> corrupt = bytes;
    const std::size_t at = random() % corrupt.size();
    corrupt[at] ^= static_cast<unsigned char>(1 + random() % 255);
    if (Operator replayed = Load(corrupt)) {
      EXPECT_TRUE(SameGeometry(Imp(replayed).InputPolyMesh, m_sphere.mesh)) << at;
    }
  }
  // A count of fixed points beyond the record.
  QVRTqmMesh2QuadImp op(&m_factory, m_configuration, nullptr, m_sphere.mesh);
  QVRPWXStream out;
  op.WriteInput(out);
  std::vector<unsigned char> claimed = out.GetBytes();
  const std::string key = "NbOfImposedFixedPts";
  const auto at = std::search(claimed.begin(), claimed.end(), key.begin(), key.end());
  ASSERT_NE(at, claimed.end());
  const std::size_t value = static_cast<std::size_t>(at - claimed.begin()) + key.size();
  claimed[value + 3] = 0x10;  // a count of 268 million points
  EXPECT_FALSE(Load(claimed));
}

// Imposed vertices are recorded in the numbering of the recorded input: on an input whose
// numbers have a gap, the replay aligns on the same points, the last vertex included.
TEST_F(QVRTqmMesh2QuadImpRecordTest, ImposedVerticesReplayOnTheSamePoints) {
  QVRTqmTestPolyMeshRef input(SphereWithAGap());
  const int last = input.mesh->GetMaxVertexNumber();
  std::vector<int> imposed{2, 3, 200, last};
  QVRTqmMesh2QuadImp op(&m_factory, m_configuration, nullptr, input.mesh);
  op.AlignOnlyOnImposedBoundaries(imposed);
  QVRPWXStream out;
  op.WriteInput(out);
  Operator replayed = Load(out.GetBytes());
  ASSERT_TRUE(replayed) << m_capture.Text();
  const std::vector<int>& carried = Imp(replayed).ImposedAlignToBoundaries;
  ASSERT_EQ(carried.size(), imposed.size());
  for (std::size_t k = 0; k < imposed.size(); ++k) {
    QVRMathPoint recorded, replayedPoint;
    ASSERT_TRUE(input.mesh->GetVertexPosition(imposed[k], recorded));
    ASSERT_TRUE(Imp(replayed).InputPolyMesh->GetVertexPosition(carried[k], replayedPoint)) << k;
    EXPECT_EQ(recorded.DistanceTo(replayedPoint), 0.0) << k;
  }
}

// A run carries the caller's imposed vertices over to its working mesh without losing them: a
// second run starts from the caller's list again, and a record written after a run replays.
TEST_F(QVRTqmMesh2QuadImpRecordTest, RunsKeepTheCallersImposedVertices) {
  QVRTolerance tolerance;
  QVRTqmMesh2QuadImp op(&m_factory, m_configuration, &tolerance, m_sphere.mesh);
  op.SetRemeshInputOption(1, false, false);
  op.SetSurfaceDensity(150, 0);
  std::vector<int> imposed;
  for (int v = 1; v <= 20; ++v) imposed.push_back(v * 10);
  op.AlignOnlyOnImposedBoundaries(imposed);
  for (int run = 1; run <= 2; ++run) {
    QVRTestDebugCapture capture;
    ASSERT_EQ(op.Run(), 0) << capture.Text();
    EXPECT_TRUE(capture.Contains(" ----> update_alignment _alignToImposedBoundaries size = 20 ")) << run;
  }
  QVRPWXStream out;
  op.WriteInput(out);
  Operator replayed = Load(out.GetBytes());
  ASSERT_TRUE(replayed) << m_capture.Text();
  EXPECT_EQ(Imp(replayed).ImposedAlignToBoundaries, imposed);
  EXPECT_TRUE(Imp(replayed).RemeshingInputRequired);
}

// Every truncation of one small record is refused.
TEST_F(QVRTqmMesh2QuadImpRecordTest, EveryTruncationIsRefused) {
  QVRTqmTestPolyMeshRef grid(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2)));
  QVRListValQVRMathPoint fixed;
  fixed.Append(QVRMathPoint(0.5, 0.5, 0.0));
  std::vector<int> imposed{1, 9};
  QVRTqmMesh2QuadImp op(&m_factory, m_configuration, nullptr, grid.mesh);
  op.SetListOfFixedVertices(fixed);
  op.AlignOnlyOnImposedBoundaries(imposed);
  QVRPWXStream out;
  op.WriteInput(out);
  const std::vector<unsigned char>& bytes = out.GetBytes();
  ASSERT_TRUE(Load(bytes)) << m_capture.Text();
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(Load({bytes.begin(), bytes.begin() + n})) << n;
}

// Corruptions the format lets the loader see are refused: one copy of the input changed, values
// no writer gives, a level whose replay overflows, imposed vertices outside the input.
TEST_F(QVRTqmMesh2QuadImpRecordTest, VisibleCorruptionsAreRefused) {
  std::vector<int> imposed{4, 5};
  const std::vector<unsigned char> bytes =
      Record([&](QVRTqmMesh2QuadImp& op) { op.AlignOnlyOnImposedBoundaries(imposed); });
  ASSERT_TRUE(Load(bytes));
  const std::size_t polygon = ValueOffset(bytes, "InputPolygon");
  ASSERT_GT(polygon, 0u);
  // The body item opens the header's content: its point count follows its empty key.
  const unsigned char opening[] = {QVRPWXStream::kHeaderOpen, 0, 0, 0, 0, 1, 0, 0, 0, QVRPWXStream::kPolyBody, 0, 0, 0, 0};
  const auto header = std::search(bytes.begin(), bytes.end(), std::begin(opening), std::end(opening));
  ASSERT_NE(header, bytes.end());
  const std::size_t body = static_cast<std::size_t>(header - bytes.begin()) + sizeof opening;
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> corrupt;
  } cases[] = {
      {"a body coordinate", [&](auto& b) { b[body + 4 + 24 * 7 + 3] ^= 0x40; }},
      {"a polygon coordinate", [&](auto& b) { b[polygon + 8 + 24 * 7 + 3] ^= 0x40; }},
      {"a polygon corner",
       [&](auto& b) {
         const std::uint32_t points = b[polygon + 4] | b[polygon + 5] << 8 | b[polygon + 6] << 16;
         const std::size_t corner = polygon + 8 + 24 * points + 4;
         PutU32(b, corner, b[corner] == 1 ? 2 : 1);
       }},
      {"a Boolean of 2", [&](auto& b) { b[ValueOffset(b, "DisableHoleCheck")] = 2; }},
      {"a NaN size", [&](auto& b) { PutF64(b, ValueOffset(b, "MeshSizeParam"), std::nan("")); }},
      {"an infinite angle", [&](auto& b) { PutF64(b, ValueOffset(b, "SharpnessAngle"), INFINITY); }},
      {"another version", [&](auto& b) { PutU32(b, ValueOffset(b, "iVersion"), 7); }},
      {"a level of INT_MAX", [&](auto& b) { PutU32(b, ValueOffset(b, "LevelReduceSingularities"), INT_MAX); }},
      {"a negative level", [&](auto& b) { PutU32(b, ValueOffset(b, "LevelReduceSingularities"), -1); }},
      {"an imposed vertex 0", [&](auto& b) { PutU32(b, ValueOffset(b, "ImposedAlignToBoundaries") + 4, 0); }},
      {"an imposed vertex past the last",
       [&](auto& b) {
         PutU32(b, ValueOffset(b, "ImposedAlignToBoundaries") + 4, m_sphere.mesh->GetNbVertices() + 1);
       }},
      {"more imposed vertices than the input's",
       [&](auto& b) { PutU32(b, ValueOffset(b, "alignToImposedBoundaries"), m_sphere.mesh->GetNbVertices() + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> corrupt = bytes;
    c.corrupt(corrupt);
    ASSERT_NE(corrupt, bytes);
    EXPECT_FALSE(Load(corrupt));
  }
  // A refused option is told as such, not as a missing configuration.
  std::vector<unsigned char> corrupt = bytes;
  PutU32(corrupt, ValueOffset(corrupt, "ImposedAlignToBoundaries") + 4, m_sphere.mesh->GetNbVertices() + 1);
  QVRTestDebugCapture capture;
  EXPECT_FALSE(Load(corrupt));
  EXPECT_TRUE(capture.Contains("Error: failed to load the options of QVRTqmMesh2Quad.")) << capture.Text();
  EXPECT_FALSE(capture.Contains("SoftwareConfiguration"));
}

// Well-typed targets that no machine holds load, but their run fails cleanly: a failure code,
// no result, no exception; the same options on a direct run fail the same way.
TEST_F(QVRTqmMesh2QuadImpRecordTest, TargetsBeyondMemoryFailTheRun) {
  struct Case {
    const char* name;
    std::function<void(QVRTqmMesh2QuadImp&)> options;
  } cases[] = {
      {"2^31 - 1 faces", [](QVRTqmMesh2QuadImp& op) { op.SetSurfaceDensity(INT_MAX, 0); }},
      {"a size of 1e-9", [](QVRTqmMesh2QuadImp& op) { op.SetMeshSizeParams(1e-9, 1e-9, 1e-9, 0); }},
      {"a size of 0", [](QVRTqmMesh2QuadImp& op) { op.SetMeshSizeParams(0.0, 0.0, 0.0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Operator replayed = Load(Record(c.options));
    ASSERT_TRUE(replayed);
    EXPECT_NE(replayed->Run(), 0);
    EXPECT_EQ(Imp(replayed).BaseMesh, nullptr);
    QVRTqmMesh2QuadImp direct(&m_factory, m_configuration, nullptr, m_sphere.mesh);
    c.options(direct);
    EXPECT_NE(direct.Run(), 0);
    EXPECT_EQ(direct.GetBaseMesh(), nullptr);
  }
  // A fixed size just above the confusion distance asks the pre-remesh for a fifth of it.
  QVRTolerance tolerance(1e-6);
  QVRTqmMesh2QuadImp refined(&m_factory, m_configuration, &tolerance, m_sphere.mesh);
  refined.SetRemeshInputOption(1, false, false);
  refined.SetMeshSizeParams(1.1e-6, 1.1e-6, 1.1e-6, 0);
  EXPECT_NE(refined.Run(), 0);
  EXPECT_EQ(refined.GetBaseMesh(), nullptr);
}

// Records of unusual inputs replay: both copies of the input agree whatever the input holds (a
// pinched vertex, an edge of three triangles, a zero-area face, a point no triangle uses).
TEST_F(QVRTqmMesh2QuadImpRecordTest, RecordsOfUnusualInputsReplay) {
  QVRTestMesh loose = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  loose.points.push_back(QVRMathPoint(3.0, 3.0, 0.0));
  const QVRTestMesh cases[] = {QVRTestMeshes::PinchedVertex(), QVRTestMeshes::ThreeTrianglesOnAnEdge(),
                               QVRTestMeshes::ZeroAreaFace(), loose};
  for (const QVRTestMesh& c : cases) {
    SCOPED_TRACE(c.name.empty() ? "a point no triangle uses" : c.name);
    QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(c));
    QVRTqmMesh2QuadImp op(&m_factory, m_configuration, nullptr, input.mesh);
    QVRPWXStream out;
    op.WriteInput(out);
    Operator replayed = Load(out.GetBytes());
    ASSERT_TRUE(replayed) << m_capture.Text();
    EXPECT_TRUE(SameGeometry(Imp(replayed).InputPolyMesh, input.mesh));
  }
}

#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRExtPWXReplay.h"
#include "QVRGeoFactory.h"
#include "QVRPWXStream.h"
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
  const unsigned seed = 20261228;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int k = 0; k < 300; ++k) {
    std::vector<unsigned char> corrupt = bytes;
    corrupt[random() % corrupt.size()] ^= static_cast<unsigned char>(1 + random() % 255);
    Load(corrupt);
  }
  // An imposed vertex beyond the mesh, or a count of fixed points beyond the record.
  for (int bad : {0, 100000}) {
    std::vector<int> wrong{bad};
    EXPECT_FALSE(Load(Record([&](QVRTqmMesh2QuadImp& op) { op.AlignOnlyOnImposedBoundaries(wrong); }))) << bad;
  }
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

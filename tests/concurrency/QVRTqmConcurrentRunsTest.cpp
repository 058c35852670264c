// Operators run on several caller threads at once, each thread with its own factory and meshes:
// every run must give what the same run gives alone.

#include "QVRTqmConvertMesh.h"
#include "QVRTqmMesh2Quad.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTolerance.h"
#include "open_meshes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

/// What a run gives: its code, counts, and a hash of the coordinates in output order.
struct Outcome {
  long code = -1;
  std::vector<long> counts;
  std::uint64_t hash = 0;
  bool operator==(const Outcome& o) const { return code == o.code && counts == o.counts && hash == o.hash; }
};

std::string Describe(const Outcome& o) {
  std::ostringstream text;
  text << "code " << o.code << ", counts";
  for (long c : o.counts) text << ' ' << c;
  text << ", hash " << std::hex << o.hash;
  return text.str();
}

void Mix(std::uint64_t& hash, std::uint64_t value) {
  for (int b = 0; b < 8; ++b) {
    hash ^= (value >> (8 * b)) & 0xffu;
    hash *= 1099511628211ull;
  }
}

void MixPoint(std::uint64_t& hash, const QVRMathPoint& p) {
  for (int i = 0; i < 3; ++i) {
    std::uint64_t bits = 0;
    const double c = p[i];
    std::memcpy(&bits, &c, sizeof bits);
    Mix(hash, bits);
  }
}

/// The outcome of a base mesh (released here), or of its absence.
Outcome OfBaseMesh(long code, QVRDylMesh* mesh) {
  Outcome o;
  o.code = code;
  o.hash = 14695981039346656037ull;
  if (!mesh) return o;
  o.counts = {mesh->GetNbFaces(), mesh->GetNbEdges(), mesh->GetNbVertices()};
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (int k = 1; vertices && k <= vertices->Size(); ++k) MixPoint(o.hash, (*vertices)[k]->GetPoint());
  mesh->Release();
  return o;
}

QVRTestMesh FromOpenMesh(const OpenMeshes::Mesh& mesh) {
  QVRTestMesh out;
  for (const OpenMeshes::Vec& p : mesh.points) out.points.emplace_back(p.x, p.y, p.z);
  for (const auto& t : mesh.triangles) out.triangles.push_back({t[0] + 1, t[1] + 1, t[2] + 1});
  return out;
}

// A wavy annulus of 168 x 56 points: its field system is large enough for the supernodal
// factorisation. Inner circle at 0, outer circle at 1.
Outcome FineAnnulusConversion() {
  constexpr int kSectors = 168, kRings = 55;
  const QVRTestMesh mesh = QVRTestSurfaces::Placed(
      QVRTestSurfaces::Annulus(kSectors, kRings, 1.0, 2.0), [](double x, double y) {
        const double r = std::hypot(x, y), t = std::atan2(y, x);
        return QVRMathPoint(x, y, 0.2 * r * std::sin(2.0 * t));
      });
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  std::vector<QVRTqmP2QConstraint*> constraints;
  for (int ring : {0, kRings}) {
    auto* c = new QVRTqmP2QConstraint;
    for (int s = 1; s <= kSectors; ++s) c->AddVertex(ring * kSectors + s);
    c->SetValue(ring == 0 ? 0.0 : 1.0);
    c->SetClosed(1);
    constraints.push_back(c);
  }
  std::unique_ptr<QVRTqmPolygonToBaseMesh> op(QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr));
  op->SetNbFlows(1, 24);
  op->SetNbFlows(2, 6);
  for (QVRTqmP2QConstraint* c : constraints) op->AddConstraint(c);
  long code = 0;
  for (int (QVRTqmPolygonToBaseMesh::*run)() :
       {&QVRTqmPolygonToBaseMesh::Run_ComputeFlowLines, &QVRTqmPolygonToBaseMesh::RunIso,
        &QVRTqmPolygonToBaseMesh::RunGrd, &QVRTqmPolygonToBaseMesh::Run_Intersection})
    if (!code) code = (op.get()->*run)();
  if (!code) code = op->Run_CreateBaseMesh(0);
  const Outcome o = OfBaseMesh(code, code ? nullptr : op->GetBaseMesh());
  op.reset();
  for (QVRTqmP2QConstraint* c : constraints) c->Release();
  factory.Remove(polygon);
  return o;
}

// The border road on a disc with two holes, the borders choosing the constraints.
Outcome BorderDrivenConversion() {
  static const QVRTestMesh mesh = FromOpenMesh(OpenMeshes::DiscWithHoles());
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  Outcome o;
  {
    QVRTqmConvertMesh conversion(&factory, polygon);
    const int code = conversion.Run();
    o = OfBaseMesh(code, code ? nullptr : conversion.GetBaseMesh());
    for (QVRFyrPolygon* p : {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()})
      if (p) factory.Remove(p);
  }
  factory.Remove(polygon);
  return o;
}

// The quad remesher on a sphere.
Outcome Remeshing() {
  QVRGeoFactory factory;
  QVRIPolyMesh* input = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0));
  std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, input));
  op->SetParameters(true, false, true, 2);
  op->SetSurfaceDensity(150, 0);
  const long code = op->Run();
  const Outcome o = OfBaseMesh(code, code ? nullptr : op->GetBaseMesh());
  op.reset();
  input->Release();
  return o;
}

// The segmentation of a filleted block into its faces: the region sizes and the label of every
// triangle in region order.
Outcome Segmentation() {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon =
      QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4));
  std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
  Outcome o;
  o.code = op->Run();
  o.hash = 14695981039346656037ull;
  QVRRawCollPV* regions = nullptr;
  if (o.code == 0) op->GetFinalRegions(regions);
  if (regions) {
    for (void* p : regions->Vector()) {
      auto* region = static_cast<QVRTqmMeshRegion*>(p);
      o.counts.push_back(static_cast<long>(region->GetSize()));
      QVRRawCollint* triangles = nullptr;
      region->GetAllTriangles(triangles);
      if (triangles)
        for (int t : triangles->Vector()) Mix(o.hash, static_cast<std::uint64_t>(t));
    }
  }
  op.reset();
  factory.Remove(polygon);
  return o;
}

struct Workload {
  const char* name;
  Outcome (*run)();
};
const Workload kWorkloads[] = {{"fine annulus conversion", FineAnnulusConversion},
                               {"border-driven conversion", BorderDrivenConversion},
                               {"remeshing", Remeshing},
                               {"segmentation", Segmentation}};
constexpr int kNbWorkloads = sizeof(kWorkloads) / sizeof(kWorkloads[0]);

// Each thread silences the debug stream for itself only, as a caller running one conversion
// per thread would.
Outcome RunQuietly(const Workload& w) {
  std::ostream nowhere(nullptr);
  QVRPWXOutput::GetOut().SetSink(&nowhere);
  const Outcome o = w.run();
  QVRPWXOutput::GetOut().SetSink(nullptr);
  return o;
}

// Standard error sent to a file for the life of the object; Text() once it is over.
class StderrToFile {
public:
  StderrToFile() : m_path(::testing::TempDir() + "qvrtqm_concurrent_stderr.txt") {
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    const int fd = open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd >= 0) {
      dup2(fd, STDERR_FILENO);
      close(fd);
    }
  }
  ~StderrToFile() { Restore(); }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;
  std::string Text() {
    Restore();
    std::ifstream in(m_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(m_path.c_str());
    return text;
  }

private:
  void Restore() {
    if (m_saved < 0) return;
    std::cerr.flush();
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }
  std::string m_path;
  int m_saved = -1;
};

class QVRTqmConcurrentRunsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const Workload& w : kWorkloads) s_alone.push_back(RunQuietly(w));
  }
  static std::vector<Outcome> s_alone;
};
std::vector<Outcome> QVRTqmConcurrentRunsTest::s_alone;

TEST_F(QVRTqmConcurrentRunsTest, RunsAloneSucceed) {
  for (int w = 0; w < kNbWorkloads; ++w) {
    SCOPED_TRACE(kWorkloads[w].name);
    EXPECT_EQ(s_alone[w].code, 0);
    EXPECT_FALSE(s_alone[w].counts.empty());
  }
}

// Every thread runs the four operators in turn, starting at a different one, so that all four
// run at the same time; each outcome must equal the run alone, and no debug line of a silenced
// thread reaches standard error.
TEST_F(QVRTqmConcurrentRunsTest, EveryThreadGetsTheResultOfTheRunAlone) {
  constexpr int kThreads = 8, kRounds = 2;
  std::vector<std::vector<Outcome>> got(kThreads);
  StderrToFile stderrFile;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &got] {
      for (int r = 0; r < kRounds * kNbWorkloads; ++r) got[t].push_back(RunQuietly(kWorkloads[(t + r) % kNbWorkloads]));
    });
  for (std::thread& th : threads) th.join();
  const std::string escaped = stderrFile.Text();
  EXPECT_EQ(escaped.substr(0, 2000), "");
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < static_cast<int>(got[t].size()); ++r) {
      const int w = (t + r) % kNbWorkloads;
      EXPECT_TRUE(got[t][r] == s_alone[w]) << kWorkloads[w].name << " on thread " << t << ", run " << r << ": "
                                          << Describe(got[t][r]) << " instead of " << Describe(s_alone[w]);
    }
}

}  // namespace

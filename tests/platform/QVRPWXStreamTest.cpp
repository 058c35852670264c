/*
 * Checks the keyed binary stream that records items and plays them back. Sample writes one record
 * and ReadSample reads it in the same order, since each read must match the key and type of the
 * next item. The tests then feed the reader whole, shortened and altered copies of the bytes, and
 * finally a body followed by a configuration. Geometry read back belongs to the replay factory set
 * on the stream, so a test must remove it even when the record as a whole was refused.
 */
#include "QVRPWXStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "QVRExtPWXReplay.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyBody.h"
#include "QVRPolyMeshImpl.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTestMeshes.h"

namespace {

/// One record of every kind of item, inside a header.
QVRPWXStream Sample(QVRFyrPolygon* polygon) {
  // The header handle returned by the open call goes back to the close call once the items are
  // written, so they all lie inside the header.
  QVRPWXStream out;
  const int header = out.OpenWriteStreamHeader(1, "");
  out.WriteBoolean("flag", true);
  out.WriteShort("short", -7);
  out.WriteLong("long", 123456);
  // 4000000000 is above the largest signed 32-bit value, 2147483647, so a reader going through a
  // signed type would show.
  out.WriteULong("ulong", 4000000000u);
  const int values[3] = {5, -1, 9};
  out.WriteLongArray("array", values, 3);
  out.WriteDouble("double", 0.1);
  out.WritePoint("point", QVRMathPoint(1.5, -2.0, 3.25));
  out.WriteString("text", "abc");
  out.WriteGeometryV5("mesh", polygon);
  out.CloseWriteStreamHeader(header);
  return out;
}

/// Reads the sample back; false at the first refusal.
bool ReadSample(QVRPWXStream& in, QVRFyrPolygon*& polygon) {
  short version = 0, s = 0;
  std::string name, text;
  bool flag = false;
  int l = 0;
  unsigned int u = 0;
  std::vector<int> array;
  double d = 0.0;
  QVRMathPoint p;
  // Cleared first, so that after a refusal a non-null pointer means that a mesh was really read
  // and must be removed by the caller.
  polygon = nullptr;
  if (!in.OpenReadStreamHeader(version, name) || version != 1 || !name.empty()) return false;
  if (!in.ReadBoolean("flag", flag) || !flag || !in.ReadShort("short", s) || s != -7) return false;
  if (!in.ReadLong("long", l) || l != 123456 || !in.ReadULong("ulong", u) || u != 4000000000u) return false;
  if (!in.ReadLongArray("array", array, 3) || array != std::vector<int>{5, -1, 9}) return false;
  // The comparison with 0.1 is exact on purpose: the bits of the double must come back unchanged,
  // not just a close value.
  if (!in.ReadDouble("double", d) || d != 0.1 || !in.ReadPoint("point", p)) return false;
  if (p.x() != 1.5 || p.y() != -2.0 || p.z() != 3.25 || !in.ReadString("text", text) || text != "abc") return false;
  polygon = in.ReadGeometry("mesh");
  // Closing the header can still fail after the mesh was read; the result is then false while
  // polygon is set. Remaining must be 0, so left-over bytes count as a failure too.
  return polygon && in.CloseReadStreamHeader() && !in.Failed() && in.Remaining() == 0;
}

}  // namespace

TEST(QVRPWXStreamTest, EveryItemRoundTrips) {
  QVRGeoFactory factory;
  QVRFyrPolygon* source = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::OpenCube());
  QVRPWXStream out = Sample(source);
  QVRPWXStream in(out.GetBytes());
  // ReadGeometry creates its polygon in this factory, so it is set before the record is read.
  in.SetReplayFactory(&factory);
  QVRFyrPolygon* copy = nullptr;
  ASSERT_TRUE(ReadSample(in, copy));
  ASSERT_EQ(copy->GetNbTriangles(false), source->GetNbTriangles(false));
  ASSERT_EQ(copy->GetNbVertices(), source->GetNbVertices());
  for (int t = 1; t <= source->GetNbTriangles(true); ++t) {
    int a[3], b[3];
    ASSERT_TRUE(source->GetTriangle(t, a) && copy->GetTriangle(t, b));
    for (int k = 0; k < 3; ++k) {
      QVRMathPoint pa, pb;
      source->GetVertexCoordinates(a[k], pa);
      copy->GetVertexCoordinates(b[k], pb);
      // A distance of exactly 0 is asked for. Corners are compared by position, so the check does
      // not depend on how the points are numbered.
      EXPECT_EQ(pa.DistanceTo(pb), 0.0);
    }
  }
  factory.Remove(copy);
  factory.Remove(source);
}

// A read of another key or another type fails and makes every later read fail.
TEST(QVRPWXStreamTest, MismatchesAreRefusedAndSticky) {
  QVRPWXStream out;
  out.WriteLong("count", 3);
  out.WriteDouble("size", 2.0);
  // Each case reads the first item wrongly in one way: a key differing only in case, a double
  // where a long was written, and an array where a single long was written.
  const struct {
    const char* name;
    std::function<bool(QVRPWXStream&)> read;
  } cases[] = {
      {"other key", [](QVRPWXStream& in) { int v = 0; return in.ReadLong("Count", v); }},
      {"other type", [](QVRPWXStream& in) { double v = 0; return in.ReadDouble("count", v); }},
      {"array count", [](QVRPWXStream& in) { std::vector<int> v; return in.ReadLongArray("count", v, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPWXStream in(out.GetBytes());
    EXPECT_FALSE(c.read(in));
    EXPECT_TRUE(in.Failed());
    // The variable must keep its 0, which shows that a refused read leaves its output alone.
    double size = 0.0;
    EXPECT_FALSE(in.ReadDouble("size", size));
    EXPECT_EQ(size, 0.0);
  }
  QVRPWXStream without(out.GetBytes());
  int count = 0;
  ASSERT_TRUE(without.ReadLong("count", count));
  EXPECT_FALSE(without.ReadGeometry("count"));
}

// Every truncation of a record and every byte changed at random is read without a crash, and a
// truncated record never reads whole.
TEST(QVRPWXStreamTest, TruncatedAndCorruptedRecordsFailCleanly) {
  QVRGeoFactory factory;
  QVRFyrPolygon* source = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  const std::vector<unsigned char> bytes = Sample(source).GetBytes();
  // The loop stops before the full length, so every record tried here lacks at least its last
  // byte.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    QVRPWXStream in(std::vector<unsigned char>(bytes.begin(), bytes.begin() + n));
    in.SetReplayFactory(&factory);
    QVRFyrPolygon* copy = nullptr;
    EXPECT_FALSE(ReadSample(in, copy)) << n;
    if (copy) factory.Remove(copy);
  }
  // A fixed seed with mt19937, whose sequence the standard defines, gives the same corruptions on
  // each run; the trace prints it beside a failure.
  const unsigned seed = 20261228;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int k = 0; k < 2000; ++k) {
    std::vector<unsigned char> corrupt = bytes;
    // Between 1 and 4 bytes are drawn, for instance 3 when k is 6.
    const int changes = 1 + k % 4;
    for (int c = 0; c < changes; ++c) corrupt[random() % corrupt.size()] = static_cast<unsigned char>(random());
    QVRPWXStream in(corrupt);
    in.SetReplayFactory(&factory);
    QVRFyrPolygon* copy = nullptr;
    // The result is not checked, because a drawn byte may equal the old one and leave the record
    // intact. Only surviving the read and cleaning up matter here.
    ReadSample(in, copy);
    if (copy) factory.Remove(copy);
  }
  factory.Remove(source);
}

// Counts are bounded by what is left: a huge count fails at once, allocating nothing.
TEST(QVRPWXStreamTest, HugeCountsAreRefused) {
  QVRPWXStream out;
  // The item is put together by hand: a valid start and key, then a count of 2147483647 with no
  // elements behind it.
  out.BeginItem(QVRPWXStream::kLongArray, "array");
  out.PutU32(0x7FFFFFFFu);
  QVRPWXStream in(out.GetBytes());
  std::vector<int> values{1};
  // The expected count equals the recorded one, so a count mismatch cannot be the reason for the
  // refusal; only the bytes left can be.
  EXPECT_FALSE(in.ReadLongArray("array", values, 0x7FFFFFFF));
  // The old content stays, so the vector was neither cleared nor resized before the count was
  // checked.
  EXPECT_EQ(values, std::vector<int>{1});
  EXPECT_FALSE(QVRPWXStream(out.GetBytes()).ReadLongArray("array", values, -1));
}

// A body with its face mesh and two face edges along its border, and a configuration, read back
// as written; every truncation is refused.
TEST(QVRPWXStreamTest, BodiesAndConfigurationsRoundTrip) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  QVRPolyBody* body = QVRPolyBody::NewNative(false);
  ASSERT_TRUE(body->MakeFace(mesh));
  // A body takes one face only; the second call is refused.
  EXPECT_FALSE(body->MakeFace(mesh));
  EXPECT_EQ(body->MakeFaceVertex(1), 1);
  // Numbers start at 1 and 0 means refused. With three points in a row, 1, 2, 3 are (0, 0), (1,
  // 0), (2, 0), joined by triangle sides along the border.
  EXPECT_EQ(body->MakeFaceEdge({1, 2, 3}), 1);
  EXPECT_EQ(body->MakeFaceEdge({1, 6}), 0);  // (0, 0) and (2, 1) share no triangle side
  QVRSoftwareConfiguration* configuration = new QVRSoftwareConfiguration(QVRPWXVersionLevel_SubdivOper);
  QVRPWXStream out;
  ASSERT_EQ(QVRPolyBody::Stream(out, *body), 0);
  QVRExtPWXReplay::StreamConfig(out, *configuration);
  const std::vector<unsigned char> bytes = out.GetBytes();
  // Unlike the truncation loop above, this one includes the full length, the only one at which
  // both objects must be read.
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    QVRPWXStream in(std::vector<unsigned char>(bytes.begin(), bytes.begin() + n));
    QVRPolyBody* read = QVRPolyBody::Unstream(in);
    // The configuration follows the body in the same stream, so it can only be read after the body
    // was read whole.
    QVRSoftwareConfiguration* level = read ? QVRExtPWXReplay::UnStreamConfig(in) : nullptr;
    EXPECT_EQ(level != nullptr, n == bytes.size()) << n;
    if (level && read) {
      QVRIPolyMesh* copy = QVRPolyMeshImpl::New(1, 0, 0);
      ASSERT_EQ(QVRPolyBodyToPolyMeshConverter::Run(read, copy), 0);
      EXPECT_EQ(copy->GetNbTriangles(), mesh->GetNbTriangles());
      EXPECT_EQ(read->GetFaceEdges(), body->GetFaceEdges());
      EXPECT_EQ(level->GetLevel(), QVRPWXVersionLevel_SubdivOper);
      EXPECT_EQ(QVRPolyBodyToPolyMeshConverter::Run(read, copy), -1);  // not empty any more
      copy->Release();
    }
    // A cut inside the configuration gives a body without a level, so each is released on its own.
    if (level) level->Release();
    if (read) read->Release();
  }
  configuration->Release();
  body->Release();
  // The mesh is released last because the loop still compares its triangle count with the copy.
  mesh->Release();
}

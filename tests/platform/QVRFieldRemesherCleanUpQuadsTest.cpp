#include "QVRFieldRemesher.h"
#include "QVRFieldRemesherCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "QVRTestRemeshMatrices.h"
#include "QVRTestSurfaces.h"

namespace {

using QVRFieldCore::Level;
using QVRFieldCore::Vec3;

constexpr int kAround = 16, kRound = 8;  // quads round the centre circle and round the tube
constexpr double kR = 2.0, kTube = 0.7;

uint32_t At(int i, int j) { return uint32_t(((i + kAround) % kAround) * kRound + (j + kRound) % kRound); }

// A regular quad grid on the torus of the input, counter-clockwise seen from outside.
QVRFieldRemesherResult TorusQuads() {
  QVRFieldRemesherResult r;
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kRound; ++j) {
      const double phi = 2 * M_PI * i / kAround, theta = 2 * M_PI * j / kRound, a = kR + kTube * std::cos(theta);
      r.Points.emplace_back(float(a * std::cos(phi)), float(a * std::sin(phi)), float(kTube * std::sin(theta)));
    }
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kRound; ++j) {
      r.FaceCorners.insert(r.FaceCorners.end(), {At(i, j), At(i + 1, j), At(i + 1, j + 1), At(i, j + 1)});
      r.FaceStart.push_back(uint32_t(r.FaceCorners.size()));
    }
  return r;
}

// The edge between the quads (i, j) and (i, j + 1) turned inside their hexagon: its ends get three
// faces, the ends of the new one five.
void TurnEdge(QVRFieldRemesherResult& ioResult, int i, int j) {
  const uint32_t a = At(i, j), b = At(i + 1, j), v = At(i + 1, j + 1), c = At(i + 1, j + 2), d = At(i, j + 2),
                 u = At(i, j + 1);
  const auto set = [&](int qi, int qj, std::initializer_list<uint32_t> corners) {
    std::copy(corners.begin(), corners.end(), ioResult.FaceCorners.begin() + 4 * (qi * kRound + qj));
  };
  set(i, j, {a, b, d, u});
  set(i, j + 1, {b, v, c, d});
}

// Points of other than four faces, and whether every directed edge is met once with its twin.
std::pair<int, bool> Irregular(const QVRFieldRemesherResult& iResult) {
  std::map<uint32_t, int> faces;
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t b = iResult.FaceStart[f], n = iResult.FaceStart[f + 1] - b;
    for (uint32_t k = 0; k < n; ++k) {
      ++faces[iResult.FaceCorners[b + k]];
      ++directed[{iResult.FaceCorners[b + k], iResult.FaceCorners[b + (k + 1) % n]}];
    }
  }
  bool closed = true;
  for (const auto& [edge, count] : directed)
    closed = closed && count == 1 && directed.count({edge.second, edge.first}) == 1;
  int irregular = 0;
  for (const auto& [v, count] : faces) irregular += count != 4;
  return {irregular, closed};
}

// The clean-up of a closed quad result turns a planted edge back; a regular result, or one with a
// face of other than four corners, is left as it is.
TEST(QVRFieldRemesherCleanUpQuadsTest, TurnedEdgeOfAClosedQuadResultIsTurnedBack) {
  struct Case {
    const char* name;
    bool turned, triangle, changed;
  };
  const QVRTestRemeshMatrices input = QVRTestRemeshMatrices::Of(QVRTestSurfaces::Torus(96, 48, kR, kTube));
  Level level;
  QVRFieldCore::BuildFinestLevel(input.F, input.V, 1, level);
  level.Kind.assign(level.Size(), QVRFieldCore::kFree);
  for (const Case& c : {Case{"turned edge", true, false, true}, Case{"regular", false, false, false},
                        Case{"turned edge beside a triangle", true, true, false}}) {
    SCOPED_TRACE(c.name);
    QVRFieldRemesherResult result = TorusQuads();
    if (c.turned) TurnEdge(result, 4, 2);
    if (c.triangle) {
      // The last quad loses a corner: a triangle, no longer pure quads.
      result.FaceCorners.resize(result.FaceCorners.size() - 1);
      result.FaceStart.back() = uint32_t(result.FaceCorners.size());
    }
    const QVRFieldRemesherResult given = result;
    EXPECT_EQ(QVRFieldCore::CleanUpQuads(input.F, level, 1.4f, result), c.changed);
    if (!c.changed) {
      EXPECT_EQ(result.Points, given.Points);
      EXPECT_EQ(result.FaceCorners, given.FaceCorners);
      continue;
    }
    EXPECT_EQ(Irregular(given).first, 4);
    const auto [irregular, closed] = Irregular(result);
    EXPECT_EQ(irregular, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result.NumFaces(), given.NumFaces());
    EXPECT_EQ(result.Points.size(), given.Points.size());
    // Every point on the torus, within the input's chords of it.
    for (const Vec3& p : result.Points)
      EXPECT_NEAR(std::hypot(std::hypot(p.x(), p.y()) - kR, p.z()), kTube, 0.01) << p.transpose();
  }
}

}  // namespace

// The driver's input, read once and handed to the subcommand that runs, and its --quiet: the codes
// and polygons a subcommand is handed for a good, a missing, an empty and a vertices-only file; the
// library's debug lines dropped while quiet, the thread's earlier target set back after.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRPWXOutput.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_quiet_debug_stream.h"

namespace {

const std::string kData = std::string(QVRTQM_SOURCE_DIR) + "/tests/data/";

TEST(QVRTqmDriverInputTest, HandsOutThePolygonOrTheExitCode) {
  const struct {
    const char* file;
    bool readable;
    bool withoutTriangle;
    int codeWithTriangles;  // 0: the polygon is handed out
  } cases[] = {
      {"cube_4x4.obj", true, false, 0},
      {"missing.obj", false, false, 2},
      {"empty.obj", true, true, 4},
      {"vertices_only.obj", true, true, 4},
  };
  for (const auto& c : cases) {
    DriverInput input(kData + c.file);
    EXPECT_EQ(input.Path(), kData + c.file);
    EXPECT_EQ(input.Polygon() != nullptr, c.readable) << c.file;
    EXPECT_EQ(input.WithoutTriangle(), c.withoutTriangle) << c.file;
    int code = 0;
    EXPECT_EQ(input.Readable(code) != nullptr, c.readable) << c.file;
    EXPECT_EQ(code, c.readable ? 0 : 2) << c.file;
    code = 0;
    QVRFyrPolygon* polygon = input.WithTriangles(code);
    EXPECT_EQ(code, c.codeWithTriangles) << c.file;
    EXPECT_EQ(polygon != nullptr, c.codeWithTriangles == 0) << c.file;
    if (polygon) {
      EXPECT_GT(polygon->GetNbTriangles(false), 0);
    }
    input.Drop();
    EXPECT_EQ(input.Polygon(), nullptr);
    EXPECT_TRUE(input.Factory().GetLiveObjects().empty()) << c.file;
  }
}

TEST(QVRTqmDriverInputTest, QuietDropsTheDebugLinesAndSetsTheTargetBack) {
  std::ostringstream seen;
  std::ostream* before = QVRPWXOutput::GetOut().SetSink(&seen);
  {
    const QuietDebugStream quiet;
    QVRPWXOutput::GetOut() << "dropped\n";
  }
  QVRPWXOutput::GetOut() << "kept\n";
  QVRPWXOutput::GetOut().SetSink(before);
  EXPECT_EQ(seen.str(), "kept\n");
}

}  // namespace

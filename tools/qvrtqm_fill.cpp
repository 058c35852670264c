// The "fill" subcommand: closes every inner hole of a triangle mesh (its largest border is its
// outline and stays open) and writes the filled mesh.
//   qvrtqm fill IN.obj OUT.obj

#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmFillAllHoles.h"
#include "qvrtqm_commands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjPolygonIO.h"

namespace {

constexpr int kInputError = 2;
constexpr int kFillError = 3;

// Number of inner holes (borders other than the largest); -1 when the borders cannot be read.
int CountInnerHoles(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  QVRRawCollint largest;
  QVRRawCollint* holes = nullptr;
  int* statuses = nullptr;
  int count = 0;
  const int code = ComputeBorders_(&factory, polygon, largest, count, holes, statuses, nullptr, false);
  std::unique_ptr<QVRRawCollint[]> ownHoles(holes);
  std::unique_ptr<int[]> ownStatuses(statuses);
  if (code != 0) return largest.Size() == 0 ? 0 : -1;
  return count;
}

}  // namespace

int RunFillCommand(int argc, char** argv) {
  if (argc != 4) return -1;
  const std::string input = argv[2], output = argv[3];
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, input, error);
  if (!polygon) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  const int holes = CountInnerHoles(factory, polygon);
  std::printf("holes: %d\n", holes < 0 ? 0 : holes);
  QVRTqmFillAllHoles fill(&factory, polygon, nullptr);
  if (fill.Run() != 0 || !fill.GetPolygon()) {
    std::fprintf(stderr, "qvrtqm: the holes of %s could not be filled\n", input.c_str());
    return kFillError;
  }
  const int open = fill.GetNbHolesLeftOpen();
  std::printf("filled: %d\nleft open: %d\n", holes - open, open);
  const bool written = QVRObjPolygonIO::Write(fill.GetPolygon(), output, error);
  if (!written) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  return 0;
}

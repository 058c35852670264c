// Command-line driver of the library: reads a triangle mesh and reports on it.
//   qvrtqm info IN.obj

#include <cstdio>
#include <cstring>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRObjPolygonIO.h"

namespace {

constexpr int kUsageError = 1;
constexpr int kInputError = 2;

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: qvrtqm info IN.obj\n"
               "  info   read a triangle mesh (Wavefront OBJ) and report its vertices, triangles and border loops\n");
}

// Border loops of the polygon: their number and the number of distinct vertices of each.
void ReportBorders(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  const int loops = borders ? borders->GetNbScans() : 0;
  std::printf("border loops: %d\n", loops);
  for (int k = 1; k <= loops; ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    // A closed loop repeats its first point as its last.
    int points = scan ? scan->GetNbPoints() : 0;
    if (scan && scan->IsClosed() && points > 0) --points;
    std::printf("  loop %d: %d vertices%s\n", k, points, scan && scan->IsClosed() ? "" : " (open)");
  }
  if (borders) factory.Remove(borders);
}

int RunInfo(const char* path) {
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, path, error);
  if (!polygon) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("mesh: %s\n", path);
  std::printf("vertices: %d\n", polygon->GetNbVertices());
  std::printf("triangles: %d\n", polygon->GetNbTriangles(false));
  ReportBorders(factory, polygon);
  factory.Remove(polygon);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "info")) return RunInfo(argv[2]);
  PrintUsage(stderr);
  return kUsageError;
}

// Command-line driver of the library: reads a triangle mesh and reports on it.
//   qvrtqm info IN.obj

#include "QVRTqmBaseMeshServices.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "QVRFyrCell.h"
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
               "  info   read a triangle mesh (Wavefront OBJ) and report its vertices, triangles, border loops,\n"
               "         connected components and area\n");
}

// Border loops of the polygon: their number and the number of distinct vertices of each.
void ReportBorders(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const char* indent) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  const int loops = borders ? borders->GetNbScans() : 0;
  std::printf("%sborder loops: %d\n", indent, loops);
  for (int k = 1; k <= loops; ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    // A closed loop repeats its first point as its last.
    int points = scan ? scan->GetNbPoints() : 0;
    if (scan && scan->IsClosed() && points > 0) --points;
    std::printf("%s  loop %d: %d vertices%s\n", indent, k, points, scan && scan->IsClosed() ? "" : " (open)");
  }
  if (borders) factory.Remove(borders);
}

// Connected components (triangles joined by shared sides), the area, and each component's borders.
void ReportComponents(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  double area = 0.0, volume = 0.0;
  int components = 0, closed = 0;
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  std::printf("components: %d (closed %d)\n", components, closed);
  std::printf("area: %.6g\n", area);
  if (closed == components && components > 0) std::printf("volume: %.6g\n", volume);
  QVRListPtrQVRFyrCell cells;
  QVRTqmBaseMeshServices::SearchAllComponentConnexes(&factory, polygon, cells);
  for (int k = 1; k <= cells.Size(); ++k) {
    QVRFyrPolygon* component = dynamic_cast<QVRFyrPolygon*>(cells[k]);
    if (!component) continue;
    std::printf("  component %d: %d triangles\n", k, component->GetNbTriangles(false));
    ReportBorders(factory, component, "    ");
    factory.Remove(component);
  }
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
  ReportBorders(factory, polygon, "");
  ReportComponents(factory, polygon);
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

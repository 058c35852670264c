// The "fill" subcommand: closes every inner hole of a triangle mesh (its largest border is its
// outline and stays open) and writes the filled mesh.
//   qvrtqm fill IN.obj OUT.obj [--quiet]

#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmFillAllHoles.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"
#include "QVRObjPolygonIO.h"

namespace {

constexpr int kInputError = 2;
constexpr int kFillError = 3;

int CountBorders(QVRFyrPolygon* polygon) {
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  if (!borders) return 0;
  const int count = borders->GetNbScans();
  polygon->GetFactory()->Remove(borders, 1);
  return count;
}

// Number of inner holes (borders other than the largest); -1 when the borders cannot be read.
int CountInnerHoles(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  if (CountBorders(polygon) == 0) return 0;
  QVRRawCollint largest;
  QVRRawCollint* holes = nullptr;
  int* statuses = nullptr;
  int count = 0;
  const int code = ComputeBorders_(&factory, polygon, largest, count, holes, statuses, nullptr, false);
  std::unique_ptr<QVRRawCollint[]> ownHoles(holes);
  std::unique_ptr<int[]> ownStatuses(statuses);
  return code != 0 ? -1 : count;
}

// Area of the polygon's triangles, a triangle given twice (in either orientation) counted once.
double DistinctTriangleArea(const QVRFyrPolygon* polygon) {
  std::set<std::array<int, 3>> seen;
  double area = 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->GetTriangle(t, v)) continue;
    std::array<int, 3> key = {v[0], v[1], v[2]};
    std::sort(key.begin(), key.end());
    QVRMathVector n;
    if (seen.insert(key).second && polygon->GetTriangleNormal(t, n, false)) area += 0.5 * n.Norm();
  }
  return area;
}

}  // namespace

int RunFillCommand(int argc, char** argv, DriverInput& source) {
  if (argc != 4) return -1;
  const std::string input = argv[2], output = argv[3];
  QVRGeoFactory& factory = source.Factory();
  std::string error;
  int readCode = 0;
  QVRFyrPolygon* polygon = source.Readable(readCode);
  if (!polygon) return readCode;
  const int holes = CountInnerHoles(factory, polygon);
  if (holes < 0) {
    std::fprintf(stderr, "qvrtqm: the borders of %s cannot be read\n", input.c_str());
    return kFillError;
  }
  std::printf("holes: %d\n", holes);
  // A mesh without border has nothing to fill: it is written as it is.
  QVRTqmFillAllHoles fill(&factory, polygon, nullptr);
  const bool bordered = CountBorders(polygon) > 0;
  if (bordered && (fill.Run() != 0 || !fill.GetPolygon())) {
    std::fprintf(stderr, "qvrtqm: the holes of %s could not be filled\n", input.c_str());
    return kFillError;
  }
  // A fill only adds triangles: a result with less surface than the input lost part of it.
  const double givenArea = DistinctTriangleArea(polygon);
  const double filledArea = bordered ? DistinctTriangleArea(fill.GetPolygon()) : givenArea;
  if (!(filledArea >= givenArea * (1.0 - 1e-6))) {
    std::fprintf(stderr, "qvrtqm: the fill of %s lost part of the input (area %.6g of %.6g); nothing written\n",
                 input.c_str(), filledArea, givenArea);
    return kFillError;
  }
  const int open = bordered ? fill.GetNbHolesLeftOpen() : 0;
  std::printf("filled: %d\nleft open: %d\n", holes - open, open);
  QVRFyrPolygon* result = bordered ? fill.GetPolygon() : polygon;
  const QVRMeshValidity report(result);
  if (!report.IsValid()) {
    ReportValidity(report, std::cout);
    // A fault the input already had is told apart from one the fill made.
    const QVRMeshValidity given(polygon);
    if (!given.IsValid())
      std::fprintf(stderr, "qvrtqm: the input is not valid (%s); the fill could not mend it (%s); nothing written\n",
                   given.Failure().c_str(), report.Failure().c_str());
    else
      std::fprintf(stderr, "qvrtqm: the filled mesh is not valid (%s); nothing written\n", report.Failure().c_str());
    return kFillError;
  }
  if (!QVRObjPolygonIO::Write(result, output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  ReportValidity(report, std::cout);
  return 0;
}

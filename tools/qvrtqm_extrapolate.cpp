// The "extrapolate" subcommand: extends a triangle patch beyond its outer border and writes the
// extended patch.
//   qvrtqm extrapolate IN.obj OUT.obj

#include "QVRTqmExtrapoleMesh.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_validity.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"
#include "QVRGeoFactory.h"
#include "QVRObjPolygonIO.h"

namespace {

constexpr int kInputError = 2;
constexpr int kExtrapolationError = 3;

void PrintCounts(const char* label, QVRFyrPolygon* polygon) {
  std::printf("%s: %d vertices, %d triangles\n", label, polygon->GetNbVertices(), polygon->GetNbTriangles(false));
}

}  // namespace

int RunExtrapolateCommand(int argc, char** argv) {
  if (argc != 4) return -1;
  const std::string input = argv[2], output = argv[3];
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, input, error);
  if (!polygon) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  PrintCounts("read", polygon);
  QVRTqmExtrapoleMesh extrapolation(&factory, polygon);
  const int code = extrapolation.Run();
  QVRFyrPolygon* extended = extrapolation.GetExtrapolatePolygon();
  if (code != 0 || !extended) {
    std::fprintf(stderr, "qvrtqm: %s could not be extrapolated (code %d)\n", input.c_str(), code);
    return kExtrapolationError;
  }
  PrintCounts("extended", extended);
  const QVRMeshValidity validity(extended);
  if (!ValidBeforeWriting(validity)) return kExtrapolationError;
  if (!QVRObjPolygonIO::Write(extended, output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  ReportValidity(validity, std::cout);
  return 0;
}

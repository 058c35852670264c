// The "extrapolate" subcommand: extends a triangle patch beyond its outer border and writes the
// extended patch.
//   qvrtqm extrapolate IN.obj OUT.obj

#include "QVRTqmExtrapoleMesh.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_validity.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMeshValidity.h"
#include "QVRObjFile.h"
#include "QVRObjPolygonIO.h"

namespace {

// Returned both for what the driver could not read in and for an output file that cannot be
// written.
constexpr int kInputError = 2;
// Covers a failed run, a run that leaves no polygon and a result refused by the validity check.
constexpr int kExtrapolationError = 3;

void PrintCounts(const char* label, QVRFyrPolygon* polygon) {
  std::printf("%s: %d vertices, %d triangles\n", label, polygon->GetNbVertices(), polygon->GetNbTriangles(false));
}

// The content without the points that no triangle uses, the others renumbered in order.
void DropUnusedPoints(QVRObjFile& obj) {
  // One slot per point: -1 for a point no face uses, 0 once a face names it, then its new number.
  // With four points and the single face {0, 2, 3}, the slots end as {0, -1, 1, 2} and the face
  // becomes {0, 1, 2}.
  std::vector<int> number(obj.GetNbVertices(), -1);
  for (const std::vector<int>& face : obj.faces)
    for (int corner : face) number[corner] = 0;
  std::vector<double> xyz;
  int next = 0;
  for (int v = 0; v < obj.GetNbVertices(); ++v) {
    if (number[v] < 0) continue;
    // New numbers are handed out in rising order, so a point's number matches its place in the
    // packed coordinates.
    number[v] = next++;
    xyz.insert(xyz.end(), obj.xyz.begin() + 3 * v, obj.xyz.begin() + 3 * v + 3);
  }
  obj.xyz.swap(xyz);
  // Corners are rewritten last, since the marking above needs the old numbers; a used corner never
  // meets a -1.
  for (std::vector<int>& face : obj.faces)
    for (int& corner : face) corner = number[corner];
}

bool WriteUsedPoints(const QVRFyrPolygon* polygon, const std::string& path, std::string& error) {
  QVRObjFile obj;
  if (!QVRObjPolygonIO::ToObj(polygon, obj, error)) return false;
  // Works on the copy in obj, so the polygon keeps its unused points and its numbering.
  DropUnusedPoints(obj);
  return obj.Write(path, error);
}

}  // namespace

int RunExtrapolateCommand(int argc, char** argv, DriverInput& source) {
  if (argc != 4) return -1;
  const std::string input = argv[2], output = argv[3];
  QVRGeoFactory& factory = source.Factory();
  std::string error;
  int readCode = 0;
  QVRFyrPolygon* polygon = source.Readable(readCode);
  if (!polygon) return readCode;
  PrintCounts("read", polygon);
  QVRTqmExtrapoleMesh extrapolation(&factory, polygon);
  const int code = extrapolation.Run();
  QVRFyrPolygon* extended = extrapolation.GetExtrapolatePolygon();
  // Both are checked, because a run may return 0 and still hand out no polygon.
  if (code != 0 || !extended) {
    std::fprintf(stderr, "qvrtqm: %s could not be extrapolated (code %d)\n", input.c_str(), code);
    return kExtrapolationError;
  }
  // The constraint-only roads hand the patch back without an extrapolated part.
  QVRFyrPolygon* area = extrapolation.GetExtrapolateArea();
  // The triangle count is taken before the area is removed from the factory; a missing area counts
  // as 0 and leads to the border-only message.
  const int beyond = area ? area->GetNbTriangles(false) : 0;
  if (area) factory.Remove(area);
  if (beyond > 0) {
    std::printf("road: extrapolation of the flattened domain, %d triangles beyond the patch\n", beyond);
    PrintCounts("extended", extended);
  } else {
    std::printf("road: border constraints only, the patch is not extrapolated\n");
    PrintCounts("not extrapolated", extended);
  }
  const QVRMeshValidity validity(extended);
  if (!ValidBeforeWriting(validity)) return kExtrapolationError;
  if (!WriteUsedPoints(extended, output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  ReportValidity(validity, std::cout);
  return 0;
}

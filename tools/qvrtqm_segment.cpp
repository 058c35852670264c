// Subcommand "segment": cuts a triangle mesh into regions of homogeneous curvature and writes it
// back with one OBJ group per region.
//   qvrtqm segment IN.obj OUT.obj [--regions N] [--sharp-angle DEG] [--contour-tracking] [--quiet]

#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_quiet_debug_stream.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"
#include "QVRGeoFactory.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

namespace {

// Also returned when the output file cannot be written, so it covers both ends of the file
// handling.
constexpr int kInputError = 2;
constexpr int kSegmentationError = 3;

struct SegmentOptions {
  std::string input, output;
  int regions = 0;           // wanted number of regions; 0: the default merging distance decides
  double sharpAngle = 0.0;   // degrees; 0: the operator's default
  bool contourTracking = false;
  bool quiet = false;
};

// Returns false on the first argument it does not accept, and options may then be partly filled.
// argv[2] and argv[3] are taken as the paths whatever they contain, so options are recognised only
// from argv[4] on.
bool ParseSegmentOptions(int argc, char** argv, SegmentOptions& options) {
  if (argc < 4) return false;
  options.input = argv[2];
  options.output = argv[3];
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--contour-tracking") {
      options.contourTracking = true;
    } else if (option == "--quiet") {
      options.quiet = true;
    } else if ((option == "--regions" || option == "--sharp-angle") && i + 1 < argc) {
      char* end = nullptr;
      // strtod reports a range error only through errno and never clears it, so a stale value
      // would reject a good number.
      errno = 0;
      const double value = std::strtod(argv[++i], &end);
      // An empty value leaves end at the start, and trailing text such as "12abc" leaves *end
      // nonzero. Zero is refused too, because a stored 0 means the option was not given.
      if (errno || end == argv[i] || *end || !std::isfinite(value) || value <= 0.0) return false;
      if (option == "--regions") {
        // Whole numbers in any notation pass: "1e3" gives 1000, "3.5" fails. The upper bound keeps
        // the cast to int in range.
        if (value != std::floor(value) || value > 1e9) return false;
        options.regions = static_cast<int>(value);
      } else {
        if (value >= 180.0) return false;
        options.sharpAngle = value;
      }
    } else {
      return false;
    }
  }
  return true;
}

double TriangleArea(QVRFyrPolygon* polygon, int t) {
  QVRMathVector normal;
  // With false the normal keeps its length, twice the triangle's area, hence the half.
  polygon->GetTriangleNormal(t, normal, false);
  return 0.5 * normal.Norm();
}

// Flat when every triangle normal stays within two degrees of the region's area-weighted mean
// normal, else curved.
const char* KindOf(QVRFyrPolygon* polygon, const QVRRawCollint& triangles) {
  QVRMathVector mean(0.0, 0.0, 0.0);
  for (int t : triangles.Vector()) {
    QVRMathVector normal;
    polygon->GetTriangleNormal(t, normal, false);
    // Adding normals that are not normalised weights each by its area: a triangle of area 3 pulls
    // the mean three times as hard as one of area 1.
    mean = mean + normal;
  }
  // Normals that cancel out, as over a closed surface, leave no mean direction to compare with.
  // The negated test also catches NaN.
  if (!(mean.Norm() > 0.0)) return "curved";
  mean.Normalize();
  // The cosine falls as the angle grows, so a smaller dot product means a larger deviation. The
  // limit is about 0.99939; a normal 3 degrees off gives about 0.99863 and makes the region
  // curved.
  const double limit = std::cos(2.0 * std::acos(-1.0) / 180.0);
  for (int t : triangles.Vector()) {
    QVRMathVector normal;
    polygon->GetTriangleNormal(t, normal, true);
    if (normal.Dot(mean) < limit) return "curved";
  }
  return "flat";
}

// The live points in number order, then one group "region_LABEL" per region with its triangles.
bool WriteGroups(QVRFyrPolygon* polygon, const std::vector<QVRTqmMeshRegion*>& regions, const std::string& path) {
  std::ofstream out(path);
  if (!out) return false;
  // Seventeen significant digits let a double be read back unchanged.
  out.precision(17);
  out << "# regions: " << regions.size() << "\n";
  // OBJ faces refer to points by their position in the file, counted from 1, while mesh numbers
  // may have gaps. With live vertices 1, 2 and 4, vertex 4 is written third and gets rank 3.
  std::unordered_map<int, int> rank;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    if (!polygon->IsAVertex(v)) continue;
    QVRMathPoint p;
    polygon->GetVertexCoordinates(v, p);
    out << "v " << p.x() << " " << p.y() << " " << p.z() << "\n";
    rank.emplace(v, static_cast<int>(rank.size()) + 1);
  }
  for (QVRTqmMeshRegion* region : regions) {
    out << "g region_" << region->GetLabel() << "\n";
    QVRRawCollint* triangles = nullptr;
    region->GetAllTriangles(triangles);
    // A region without a triangle list still leaves its empty group in the file.
    if (!triangles) continue;
    for (int t : triangles->Vector()) {
      int c[3] = {0, 0, 0};
      polygon->GetTriangle(t, c);
      out << "f " << rank[c[0]] << " " << rank[c[1]] << " " << rank[c[2]] << "\n";
    }
  }
  return static_cast<bool>(out);
}

void Report(QVRFyrPolygon* polygon, const std::vector<QVRTqmMeshRegion*>& regions) {
  std::printf("regions: %d\n", static_cast<int>(regions.size()));
  for (QVRTqmMeshRegion* region : regions) {
    QVRRawCollint* triangles = nullptr;
    region->GetAllTriangles(triangles);
    if (!triangles) continue;
    double area = 0.0;
    for (int t : triangles->Vector()) area += TriangleArea(polygon, t);
    std::printf("  region %u: %u triangles, area %.6g, %s%s\n", region->GetLabel(), region->GetSize(), area,
                KindOf(polygon, *triangles), region->IsArtefact() ? ", artefact" : "");
  }
}

// Returns 0 on success. When the mesh cannot be had, the code set by Readable is passed on
// unchanged.
int RunSegment(const SegmentOptions& options, DriverInput& input) {
  int code = 0;
  QVRFyrPolygon* polygon = input.Readable(code);
  if (!polygon) return code;
  std::printf("mesh: %s (%d vertices, %d triangles)\n", options.input.c_str(), polygon->GetNbVertices(),
              polygon->GetNbTriangles(false));
  // The library's debug lines are dropped while the operator runs.
  std::optional<QuietDebugStream> quiet;
  if (options.quiet) quiet.emplace();
  {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    if (options.sharpAngle > 0.0) op->SetSharpAngle(options.sharpAngle);
    // A wanted count merges without a distance limit.
    if (options.regions > 0) op->SetMaxRegionsAndDistance(options.regions, 0.0);
    if (options.contourTracking) op->ActivateContourTracking();
    const QVRDylDiag diag = op->Run();
    // The guard ends right after Run, before the report is printed; without --quiet it is empty
    // and this does nothing.
    quiet.reset();
    QVRRawCollPV* list = nullptr;
    op->GetFinalRegions(list);
    // These are borrowed pointers obtained from the operator. Nothing here deletes them, and they
    // are used only inside this block, while op is alive.
    std::vector<QVRTqmMeshRegion*> regions;
    if (list)
      for (void* p : list->Vector()) regions.push_back(static_cast<QVRTqmMeshRegion*>(p));
    // A run that returns OK but yields no region counts as a failure too.
    if (diag != QVRDylDiag_OK || regions.empty()) {
      std::fprintf(stderr, "qvrtqm: segmentation failed: %s (%d)\n", ToString(diag), static_cast<int>(diag));
      code = kSegmentationError;
    } else {
      Report(polygon, regions);
      const QVRMeshValidity validity(polygon);
      // This check precedes WriteGroups because opening the output truncates it; an invalid result
      // leaves an existing file untouched.
      if (!ValidBeforeWriting(validity)) {
        code = kSegmentationError;
      } else if (WriteGroups(polygon, regions, options.output)) {
        std::printf("written: %s\n", options.output.c_str());
        ReportValidity(validity, std::cout);
      } else {
        std::fprintf(stderr, "qvrtqm: cannot write %s\n", options.output.c_str());
        code = kInputError;
      }
    }
  }
  return code;
}

}  // namespace

int RunSegmentCommand(int argc, char** argv, DriverInput& input) {
  SegmentOptions options;
  // Bad arguments give -1, distinct from the codes above, before the input is touched.
  if (!ParseSegmentOptions(argc, argv, options)) return -1;
  return RunSegment(options, input);
}

// Conversion of a mesh without border: the field-aligned remesher's road, the face count given or
// estimated for the conversion.

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmEstimateNbFacesForConversion.h"
#include "qvrtqm_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRObjPolygonIO.h"

namespace {

struct ClosedOptions {
  std::string input, output;
  int faces = 0;
  double edgeLength = 0.0;
  bool quiet = false;
};

// The options of this road; false when another option asks for another road.
bool ParseClosedOptions(int argc, char** argv, ClosedOptions& options) {
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; ++k) {
    const std::string name = argv[k];
    if (name == "--quiet") {
      options.quiet = true;
      continue;
    }
    if ((name != "--faces" && name != "--edge-length") || k + 1 >= argc) return false;
    char* end = nullptr;
    const double value = std::strtod(argv[++k], &end);
    if (!end || *end != '\0' || !std::isfinite(value) || value <= 0.0) return false;
    if (name == "--faces") options.faces = static_cast<int>(value);
    else options.edgeLength = value;
  }
  return true;
}

bool HasNoBorder(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  const bool none = !borders || borders->GetNbScans() == 0;
  if (borders) factory.Remove(borders);
  return none;
}

// Faces of about `length` a side on the mesh's area, else the estimate for a conversion.
int FaceCount(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const ClosedOptions& options) {
  if (options.faces > 0) return options.faces;
  double area = 0.0, volume = 0.0;
  int components = 0, closed = 0;
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  if (options.edgeLength > 0.0) return std::max(1, static_cast<int>(area / (options.edgeLength * options.edgeLength)));
  QVRIPolyMesh* mesh = nullptr;
  QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, mesh);
  int faces = 0;
  if (mesh) {
    std::unique_ptr<QVRTqmEstimateNbFacesForConversion> estimate(QVRCreateEstimateNbFacesForConversion(nullptr, mesh));
    if (estimate && estimate->Run() == 0) faces = estimate->GetNumberOfTotalFaces();
    mesh->Release();
  }
  return faces > 0 ? faces : std::max(1, polygon->GetNbTriangles(false) / 8);
}

}  // namespace

int RunClosedConvert(int argc, char** argv) {
  ClosedOptions options;
  if (argc < 4 || !ParseClosedOptions(argc, argv, options)) return kNotTheClosedRoad;
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, options.input, error);
  if (!polygon) return kNotTheClosedRoad;  // the other roads report the reading error
  int faces = 0;
  const bool closed = polygon->GetNbTriangles(false) > 0 && HasNoBorder(factory, polygon);
  if (closed) faces = FaceCount(factory, polygon, options);
  factory.Remove(polygon);
  if (!closed) return kNotTheClosedRoad;
  std::printf("mesh without border: %s, field-aligned remeshing to about %d faces\n", options.input.c_str(), faces);
  std::string count = std::to_string(faces);
  // Edges sharper than 30 degrees are kept as edges of the quads.
  std::vector<char*> remesh = {argv[0], const_cast<char*>("remesh"), argv[2], argv[3], const_cast<char*>("--faces"),
                               count.data(), const_cast<char*>("--crease"), const_cast<char*>("30")};
  if (options.quiet) remesh.push_back(const_cast<char*>("--quiet"));
  return RunRemeshCommand(static_cast<int>(remesh.size()), remesh.data());
}

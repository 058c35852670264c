// The border-driven road of `qvrtqm convert`: a mesh with borders converted by the border-driven
// conversion operator, its size given as a face count or an edge length.

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmConvertMesh.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "QVRDylFace.h"
#include "QVRMeshValidity.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjPolygonIO.h"
#include "QVRPWXOutput.h"

namespace {

constexpr int kInputError = 2;
constexpr int kConversionError = 3;

struct BorderOptions {
  std::string input, output;
  int faces = 0;
  double edgeLength = 0.0;
  bool quiet = false;
};

// The options of this road; false when another option asks for the explicit road.
bool ParseBorderOptions(int argc, char** argv, BorderOptions& options, std::string& error) {
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; k += 2) {
    const std::string name = argv[k];
    if (name == "--quiet") {
      options.quiet = true;
      --k;  // a switch without value
      continue;
    }
    if (name != "--faces" && name != "--edge-length") return false;
    if (k + 1 >= argc) {
      error = "missing value after " + name;
      return true;
    }
    char* end = nullptr;
    const double value = std::strtod(argv[k + 1], &end);
    const bool positive = end && *end == '\0' && std::isfinite(value) && value > 0.0;
    if (name == "--faces") {
      if (!positive || value != std::floor(value) || value > 1.0e7) {
        error = "--faces needs a whole number of faces from 1 to 10000000, not '" + std::string(argv[k + 1]) + "'";
        return true;
      }
      options.faces = static_cast<int>(value);
    } else {
      if (!positive) {
        error = "--edge-length needs a positive length, not '" + std::string(argv[k + 1]) + "'";
        return true;
      }
      options.edgeLength = value;
    }
  }
  return true;
}

bool HasBorder(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  const bool any = borders && borders->GetNbScans() > 0;
  if (borders) factory.Remove(borders);
  return any;
}

double Area(QVRFyrPolygon* polygon) {
  double area = 0.0, volume = 0.0;
  int components = 0, closed = 0;
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  return area;
}

// Flows of each kind for a wanted number of faces: a layout of n x n flows has (n - 1)^2 faces.
int FlowsForFaces(double faces) { return std::max(2, static_cast<int>(std::lround(std::sqrt(faces))) + 1); }

void Report(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::map<int, int> bySides;
  for (QVRDylFace* face : faces->Vector()) ++bySides[face->GetNbEdges()];
  std::printf("base mesh: %d faces, %d edges, %d vertices\n", mesh->GetNbFaces(), mesh->GetNbEdges(),
              mesh->GetNbVertices());
  std::printf("faces by sides:");
  for (const auto& [sides, count] : bySides) std::printf(" %d: %d", sides, count);
  std::printf("\n");
}

// The conversion; `left` receives the polygons the run leaves with the factory for its caller,
// removed once the conversion object is gone (its operator reads them until then).
QVRDylMesh* Convert(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const BorderOptions& options, int& rc,
                    std::vector<QVRFyrPolygon*>& left) {
  QVRTqmConvertMesh conversion(&factory, polygon);
  double faces = options.faces;
  if (faces <= 0.0 && options.edgeLength > 0.0) faces = Area(polygon) / (options.edgeLength * options.edgeLength);
  if (faces > 0.0) {
    const int flows = FlowsForFaces(faces);
    conversion.SetNumberOfFlows(1, flows);
    conversion.SetNumberOfFlows(0, flows);
  }
  rc = conversion.Run();
  for (QVRFyrPolygon* p : {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()})
    if (p) left.push_back(p);
  return rc == 0 ? conversion.GetBaseMesh() : nullptr;
}

int ConvertAndWrite(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const BorderOptions& options) {
  int rc = 0;
  std::vector<QVRFyrPolygon*> left;
  QVRDylMesh* mesh = Convert(factory, polygon, options, rc, left);
  for (QVRFyrPolygon* p : left) factory.Remove(p);
  if (!mesh && options.faces == 0 && options.edgeLength <= 0.0) {
    // Without a size of its own the conversion falls back on the borders as constraints.
    std::printf("border-driven conversion failed (code %d): every border becomes a constraint\n", rc);
    return kNotTheBorderRoad;
  }
  if (!mesh) {
    std::fprintf(stderr, "qvrtqm: the border-driven conversion failed (code %d)\n", rc);
    return kConversionError;
  }
  Report(mesh);
  const QVRMeshValidity validity(mesh);
  if (!ValidBeforeWriting(validity)) {
    mesh->Release();
    return kConversionError;
  }
  std::string error;
  const bool written = QVRObjBaseMeshIO::Write(mesh, options.output, error);
  mesh->Release();
  if (!written) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", options.output.c_str());
  ReportValidity(validity, std::cout);
  return 0;
}

}  // namespace

int RunBorderConvert(int argc, char** argv) {
  BorderOptions options;
  std::string error;
  if (argc < 4 || !ParseBorderOptions(argc, argv, options, error)) return kNotTheBorderRoad;
  if (!error.empty()) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return -1;
  }
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, options.input, error);
  if (!polygon) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::ostream nowhere(nullptr);  // no buffer: every write is dropped
  if (options.quiet) QVRPWXOutput::GetOut().SetSink(&nowhere);
  int result = kNotTheBorderRoad;
  if (HasBorder(factory, polygon)) {
    std::printf("mesh: %s (%d vertices, %d triangles), border-driven conversion\n", options.input.c_str(),
                polygon->GetNbVertices(), polygon->GetNbTriangles(false));
    result = ConvertAndWrite(factory, polygon, options);
  } else if (options.faces > 0 || options.edgeLength > 0.0) {
    std::fprintf(stderr, "qvrtqm: --faces and --edge-length need a mesh with borders\n");
    result = -1;
  }
  factory.Remove(polygon);
  if (options.quiet) QVRPWXOutput::GetOut().SetSink(nullptr);
  return result;
}

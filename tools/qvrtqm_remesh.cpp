// Subcommand remesh: a triangle mesh into a quad base mesh through the field-aligned remesher.
//   qvrtqm remesh IN.obj OUT.obj --faces N [--crease DEGREES] [--no-boundary-alignment]
//                 [--deterministic] [--quiet]

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmMesh2Quad.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_validity.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "QVRDylMesh.h"
#include "QVRMeshValidity.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjPolygonIO.h"
#include "QVRPWXOutput.h"

namespace {

constexpr int kInputError = 2;
constexpr int kRemeshError = 3;
// Remeshing levels: one level of singularity reduction, which also makes every run give the same
// result.
constexpr int kDeterministicLevel = 2;

struct RemeshOptions {
  std::string input, output;
  int faces = 0;
  double crease = -1.0;
  bool alignBoundaries = true;
  bool deterministic = false;
  bool quiet = false;
};

bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end && end != text && *end == '\0' && std::isfinite(value);
}

bool ParseRemeshOptions(int argc, char** argv, RemeshOptions& options, std::string& error) {
  if (argc < 4) return false;
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; ++k) {
    const std::string name = argv[k];
    if (name == "--no-boundary-alignment") {
      options.alignBoundaries = false;
      continue;
    }
    if (name == "--deterministic") {
      options.deterministic = true;
      continue;
    }
    if (name == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (name != "--faces" && name != "--crease") {
      error = "unknown option " + name;
      return false;
    }
    if (k + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    const char* text = argv[++k];
    double value = 0.0;
    if (name == "--faces") {
      if (!ParseNumber(text, value) || value < 1.0 || value > 1e8 || value != std::floor(value)) {
        error = "--faces needs a positive whole number, not '" + std::string(text) + "'";
        return false;
      }
      options.faces = static_cast<int>(value);
    } else {
      if (!ParseNumber(text, value) || value <= 0.0 || value >= 180.0) {
        error = "--crease needs an angle in degrees between 0 and 180, not '" + std::string(text) + "'";
        return false;
      }
      options.crease = value;
    }
  }
  if (options.faces < 1) {
    error = "remesh needs --faces N";
    return false;
  }
  return true;
}

// A stream that drops what it is given, for --quiet.
class NullBuffer : public std::streambuf {
protected:
  int overflow(int c) override { return c; }
};

class Stopwatch {
public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  }

private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

int CountFacesOfSides(QVRDylMesh* mesh, int sides) {
  QVRListPtrQVRDylFace* faces = nullptr;
  if (mesh->GetFaces(faces) < 1 || !faces) return 0;
  int count = 0;
  for (const QVRDylFace* face : faces->Vector()) count += face && face->GetNbEdges() == sides;
  return count;
}

int RunRemesh(const RemeshOptions& options) {
  QVRGeoFactory factory;
  std::string error;
  Stopwatch clock;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, options.input, error);
  if (!polygon) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  QVRIPolyMesh* input = nullptr;
  QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, input);
  factory.Remove(polygon);
  if (!input || input->GetNbTriangles() < 1) {
    std::fprintf(stderr, "qvrtqm: %s: no triangle to remesh\n", options.input.c_str());
    if (input) input->Release();
    return kInputError;
  }
  std::printf("read: %d vertices, %d triangles (%.2f s)\n", input->GetNbVertices(), input->GetNbTriangles(),
              clock.Seconds());
  std::fflush(stdout);

  std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, input));
  if (!op) {
    input->Release();
    std::fprintf(stderr, "qvrtqm: out of memory\n");
    return kRemeshError;
  }
  op->SetSurfaceDensity(options.faces, 0);
  op->SetParameters(true, false, options.alignBoundaries, 2);
  if (options.crease > 0.0) op->detect_sharp_edges(options.crease);
  if (options.deterministic) op->SetLevelOfReconstruction(kDeterministicLevel);
  const int code = op->Run();
  QVRDylMesh* mesh = code == 0 ? op->GetBaseMesh() : nullptr;
  op.reset();
  input->Release();
  if (!mesh) {
    std::fprintf(stderr, "qvrtqm: %s: the remesher failed\n", options.input.c_str());
    return kRemeshError;
  }
  std::printf("remeshed: %d faces (%d quads, %d triangles, %d others), %d vertices (%.2f s)\n", mesh->GetNbFaces(),
              CountFacesOfSides(mesh, 4), CountFacesOfSides(mesh, 3),
              mesh->GetNbFaces() - CountFacesOfSides(mesh, 4) - CountFacesOfSides(mesh, 3), mesh->GetNbVertices(),
              clock.Seconds());
  std::fflush(stdout);
  const QVRMeshValidity validity(mesh);
  if (!ValidBeforeWriting(validity)) {
    mesh->Release();
    return kRemeshError;
  }
  const bool written = QVRObjBaseMeshIO::Write(mesh, options.output, error);
  mesh->Release();
  if (!written) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kRemeshError;
  }
  std::printf("written: %s (%.2f s)\n", options.output.c_str(), clock.Seconds());
  ReportValidity(validity, std::cout);
  return 0;
}

}  // namespace

int RunRemeshCommand(int argc, char** argv) {
  RemeshOptions options;
  std::string error;
  if (!ParseRemeshOptions(argc, argv, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return -1;
  }
  NullBuffer drop;
  std::ostream nowhere(&drop);
  if (options.quiet) QVRPWXOutput::GetOut().SetSink(&nowhere);
  const int code = RunRemesh(options);
  if (options.quiet) QVRPWXOutput::GetOut().SetSink(nullptr);
  return code;
}

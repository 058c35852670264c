// Command-line driver of the library: reads a triangle mesh and reports on it, or converts it to a
// quad-dominant base mesh.
//   qvrtqm info IN.obj
//   qvrtqm convert IN.obj OUT.obj [options]

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QVRFyrCell.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRDylMesh.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjPolygonIO.h"

namespace {

constexpr int kUsageError = 1;
constexpr int kInputError = 2;
constexpr int kConversionError = 3;

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: qvrtqm info IN.obj\n"
               "       qvrtqm convert IN.obj OUT.obj [--constraints FILE] [--gradient N | --gradient-spacing D]\n"
               "                                     [--iso N | --iso-spacing D]\n"
               "  info      read a triangle mesh (Wavefront OBJ) and report its vertices, triangles, border loops,\n"
               "            connected components and area\n"
               "  convert   convert a triangle mesh into a quad-dominant base mesh written as OBJ (quads as quads)\n"
               "            --constraints FILE  lines 'loop VALUE V1 V2 ...' (closed) or 'chain VALUE V1 V2 ...'\n"
               "                                (open) of 1-based vertex numbers; '#' starts a comment. Without it\n"
               "                                every border loop is a closed constraint, the first of value 0,\n"
               "                                the others 1\n"
               "            --gradient N, --iso N             number of gradient (iso) flow lines kept\n"
               "            --gradient-spacing D, --iso-spacing D  their spacing in model units (default: a\n"
               "                                sixteenth of the bounding box diagonal)\n");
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

// Conversion settings of the command line.
struct ConvertOptions {
  std::string input, output, constraints;
  // Per type (0 gradient, 1 iso): a number of flows (> 0) or a spacing (> 0), else the default.
  int number[2] = {0, 0};
  double spacing[2] = {0.0, 0.0};
};

bool ParsePositive(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end && *end == '\0' && std::isfinite(value) && value > 0.0;
}

bool ParseConvertOptions(int argc, char** argv, ConvertOptions& options, std::string& error) {
  if (argc < 4) return false;
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; ++k) {
    const std::string name = argv[k];
    if (k + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    const char* text = argv[++k];
    double value = 0.0;
    if (name == "--constraints") {
      options.constraints = text;
    } else if (name == "--gradient" || name == "--iso") {
      if (!ParsePositive(text, value) || value != std::floor(value)) {
        error = name + " needs a positive whole number, not '" + text + "'";
        return false;
      }
      options.number[name == "--gradient" ? 0 : 1] = static_cast<int>(value);
    } else if (name == "--gradient-spacing" || name == "--iso-spacing") {
      if (!ParsePositive(text, value)) {
        error = name + " needs a positive length, not '" + text + "'";
        return false;
      }
      options.spacing[name == "--gradient-spacing" ? 0 : 1] = value;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

using ConstraintHolder = std::unique_ptr<QVRTqmP2QConstraint, void (*)(QVRTqmP2QConstraint*)>;

ConstraintHolder NewConstraint() {
  return ConstraintHolder(new QVRTqmP2QConstraint, [](QVRTqmP2QConstraint* c) { c->Release(); });
}

// The constraints of a file: 'loop VALUE V1 V2 ...' or 'chain VALUE V1 V2 ...' per line.
bool ReadConstraintFile(const std::string& path, int vertexBound, std::vector<ConstraintHolder>& constraints,
                        std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    double value = 0.0;
    if ((kind != "loop" && kind != "chain") || !(words >> value) || !std::isfinite(value)) {
      error = where + "expected 'loop VALUE V1 V2 ...' or 'chain VALUE V1 V2 ...'";
      return false;
    }
    ConstraintHolder constraint = NewConstraint();
    long vertex = 0;
    while (words >> vertex) {
      if (vertex < 1 || vertex > vertexBound) {
        error = where + "vertex " + std::to_string(vertex) + " out of range";
        return false;
      }
      constraint->AddVertex(static_cast<int>(vertex));
    }
    if (!words.eof() || constraint->GetNbVertices() == 0) {
      error = where + "expected vertex numbers after the value";
      return false;
    }
    constraint->SetValue(value);
    constraint->SetClosed(kind == "loop" ? 1 : 0);
    constraints.push_back(std::move(constraint));
  }
  if (constraints.empty()) {
    error = path + ": no constraint";
    return false;
  }
  return true;
}

// Every border loop of the polygon as a closed constraint: the first of value 0, the others 1.
void BorderConstraints(QVRGeoFactory& factory, QVRFyrPolygon* polygon, std::vector<ConstraintHolder>& constraints) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  for (int k = 1; borders && k <= borders->GetNbScans(); ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    int points = scan ? scan->GetNbPoints() : 0;
    if (!scan || !scan->IsClosed() || points < 4) continue;
    ConstraintHolder constraint = NewConstraint();
    // A closed loop repeats its first point as its last.
    for (int p = 1; p < points; ++p) constraint->AddVertex(polygon->GetVertexOfPoint(scan->GetPointNumber(p)));
    constraint->SetValue(constraints.empty() ? 0.0 : 1.0);
    constraint->SetClosed(1);
    constraints.push_back(std::move(constraint));
  }
  if (borders) factory.Remove(borders);
}

// The runs of the conversion, in order; the name of the first that fails and its code.
bool RunConversion(QVRTqmPolygonToBaseMesh& conversion, std::string& failed, int& code) {
  const std::pair<const char*, int (QVRTqmPolygonToBaseMesh::*)()> runs[] = {
      {"field", &QVRTqmPolygonToBaseMesh::Run_ComputeField},
      {"flow lines", &QVRTqmPolygonToBaseMesh::Run_ComputeFlowLines},
      {"iso counts", &QVRTqmPolygonToBaseMesh::RunIso},
      {"gradient counts", &QVRTqmPolygonToBaseMesh::RunGrd},
      {"intersection", &QVRTqmPolygonToBaseMesh::Run_Intersection}};
  for (const auto& run : runs) {
    code = (conversion.*run.second)();
    if (code != 0) {
      failed = run.first;
      return false;
    }
  }
  code = conversion.Run_CreateBaseMesh(false);
  failed = "base mesh";
  return code == 0;
}

void ReportBaseMesh(QVRDylMesh* mesh, int holes) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::map<int, int> bySides;
  for (QVRDylFace* face : faces->Vector()) ++bySides[face->GetNbEdges()];
  std::printf("base mesh: %d faces, %d edges, %d vertices, %d border loops\n", mesh->GetNbFaces(), mesh->GetNbEdges(),
              mesh->GetNbVertices(), holes);
  std::printf("faces by sides:");
  for (const auto& [sides, count] : bySides) std::printf(" %d: %d", sides, count);
  std::printf("\n");
}

int RunConvert(const ConvertOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, options.input, error);
  if (!polygon) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::vector<ConstraintHolder> constraints;
  if (!options.constraints.empty()) {
    if (!ReadConstraintFile(options.constraints, polygon->GetMaxVertexNumber(), constraints, error)) {
      std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
      factory.Remove(polygon);
      return kInputError;
    }
  } else {
    BorderConstraints(factory, polygon, constraints);
  }
  std::printf("mesh: %s (%d vertices, %d triangles)\n", options.input.c_str(), polygon->GetNbVertices(),
              polygon->GetNbTriangles(false));
  std::printf("constraints: %d\n", static_cast<int>(constraints.size()));

  std::unique_ptr<QVRTqmPolygonToBaseMesh> conversion(QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr));
  const QVRMathBox box = polygon->GetBoundingBox();
  const double diagonal = box.GetDiagonal();
  for (int slot = 0; slot < 2; ++slot) {
    const int type = slot == 0 ? 1 : 2;
    if (options.number[slot] > 0)
      conversion->SetNbFlows(type, options.number[slot]);
    else
      conversion->SetDistance(type, options.spacing[slot] > 0.0 ? options.spacing[slot] : diagonal / 16.0);
  }
  for (ConstraintHolder& constraint : constraints) conversion->AddConstraint(constraint.get());
  std::string failed;
  int code = 0;
  QVRDylMesh* mesh = RunConversion(*conversion, failed, code) ? conversion->GetBaseMesh() : nullptr;
  int result = 0;
  if (!mesh) {
    std::fprintf(stderr, "qvrtqm: conversion failed in the %s run (code %d)\n", failed.c_str(), code);
    result = kConversionError;
  } else {
    ReportBaseMesh(mesh, conversion->GetNbHoles());
    if (!QVRObjBaseMeshIO::Write(mesh, options.output, error)) {
      std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
      result = kInputError;
    } else {
      std::printf("written: %s\n", options.output.c_str());
    }
    mesh->Release();
  }
  conversion.reset();
  constraints.clear();
  factory.Remove(polygon);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("time: %.3f s\n", seconds);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "info")) return RunInfo(argv[2]);
  if (argc >= 2 && !std::strcmp(argv[1], "convert")) {
    ConvertOptions options;
    std::string error;
    if (ParseConvertOptions(argc, argv, options, error)) return RunConvert(options);
    if (!error.empty()) std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
  }
  PrintUsage(stderr);
  return kUsageError;
}

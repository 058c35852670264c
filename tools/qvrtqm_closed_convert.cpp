// Conversion of a mesh without border: the field-aligned remesher's road. The face count is the one
// given (--faces, or the area over --edge-length squared); by default the smallest count whose
// result keeps the topology and lies within 1 % of the diagonal of the input, searched from the
// estimate for a conversion. The field follows the creases only where the mesh has feature lines.

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmEstimateNbFacesForConversion.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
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
#include "QVRMathVector.h"
#include "QVRRefHolder.h"

namespace {

// Dihedral angle in degrees above which an edge may be a crease, and the fewest crease edges of a
// chain that makes a feature line.
constexpr double kCreaseAngle = 30.0;
constexpr int kFeatureLineEdges = 4;
constexpr double kFeatureLineShare = 0.5;
constexpr double kPi = 3.14159265358979323846;
// Default size: largest distance to the input, as a share of its bounding-box diagonal.
constexpr double kDefaultFit = 0.01;
// A mesh with feature lines of at most this many triangles is also converted region by region
// (at the remesher's count), the result of fewer irregular vertices written.
constexpr int kRegionsUpTo = 30000;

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

// The count given: --faces, or faces of about --edge-length a side on the mesh's area; 0 for none.
int GivenFaceCount(QVRFyrPolygon* polygon, const ClosedOptions& options) {
  if (options.faces > 0) return options.faces;
  if (options.edgeLength <= 0.0) return 0;
  double area = 0.0, volume = 0.0;
  int components = 0, closed = 0;
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
  return std::max(1, static_cast<int>(area / (options.edgeLength * options.edgeLength)));
}

// A poly mesh made from the polygon, empty when none could be made.
QVRRefHolder<QVRIPolyMesh> PolyMeshOf(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  QVRIPolyMesh* mesh = nullptr;
  QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, mesh);
  return QVRRefHolder<QVRIPolyMesh>::Adopt(mesh);
}

// The estimate for a conversion, the first count of the default size's search.
int EstimatedFaceCount(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  int faces = 0;
  if (const auto mesh = PolyMeshOf(factory, polygon)) {
    std::unique_ptr<QVRTqmEstimateNbFacesForConversion> estimate(
        QVRCreateEstimateNbFacesForConversion(nullptr, mesh.Get()));
    if (estimate && estimate->Run() == 0) faces = estimate->GetNumberOfTotalFaces();
  }
  return faces > 0 ? faces : std::max(1, polygon->GetNbTriangles(false) / 8);
}

// True when the mesh has feature lines: chains of at least kFeatureLineEdges crease edges, holding
// together kFeatureLineShare times the square root of the edge count (feature lines grow as the
// square root of a finer tessellation, stray creases as the count itself). An edge is a crease when
// its dihedral angle is above the crease angle and the normal turns there, not over the band
// around it: the other sides of its two triangles turn less than a third as much.
// A thin limb or a fillet tessellated coarsely turns as much on every side and has none, so
// scanned and organic meshes keep a field free of creases.
bool HasFeatureLines(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  auto mesh = PolyMeshOf(factory, polygon);
  if (!mesh) return false;
  std::map<std::pair<int, int>, std::vector<int>> sides;
  std::vector<std::array<int, 3>> corners(mesh->GetMaxTriangleNumber() + 1);
  std::vector<QVRMathVector> normals(corners.size());
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    QVRMathPoint p, q, r;
    if (!mesh->GetTriangle(t, v) || !mesh->GetTrianglePositions(t, p, q, r)) continue;
    corners[t] = {v[0], v[1], v[2]};
    normals[t] = (q - p) ^ (r - p);
    const double length = normals[t].Norm();
    if (length > 0.0) normals[t] = normals[t] * (1.0 / length);
    for (int k = 0; k < 3; ++k) sides[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}].push_back(t);
  }
  mesh.Reset();
  auto angle = [&](const std::pair<int, int>& edge) {
    const auto found = sides.find(edge);
    if (found == sides.end() || found->second.size() != 2) return 0.0;
    const double c = normals[found->second[0]] * normals[found->second[1]];
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / kPi;
  };
  std::map<int, std::vector<int>> creaseEnds;
  for (const auto& [edge, triangles] : sides) {
    const double turn = angle(edge);
    if (triangles.size() != 2 || turn <= kCreaseAngle) continue;
    bool alone = true;
    for (int t : triangles)
      for (int k = 0; k < 3 && alone; ++k) {
        const std::pair<int, int> other{std::min(corners[t][k], corners[t][(k + 1) % 3]),
                                        std::max(corners[t][k], corners[t][(k + 1) % 3])};
        alone = other == edge || angle(other) < turn / 3.0;
      }
    if (!alone) continue;
    creaseEnds[edge.first].push_back(edge.second);
    creaseEnds[edge.second].push_back(edge.first);
  }
  // Chains: connected sets of crease edges, walked from each end not yet reached.
  std::set<int> reached;
  int inChains = 0;
  for (const auto& start : creaseEnds) {
    if (reached.count(start.first)) continue;
    std::vector<int> stack{start.first};
    reached.insert(start.first);
    int edges = 0;
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      for (int w : creaseEnds[v]) {
        ++edges;
        if (reached.insert(w).second) stack.push_back(w);
      }
    }
    if (edges / 2 >= kFeatureLineEdges) inChains += edges / 2;
  }
  return inChains >= kFeatureLineShare * std::sqrt(static_cast<double>(sides.size()));
}

}  // namespace

int RunClosedConvert(int argc, char** argv, DriverInput& input) {
  ClosedOptions options;
  if (argc < 4 || !ParseClosedOptions(argc, argv, options)) return kNotTheClosedRoad;
  QVRGeoFactory& factory = input.Factory();
  QVRFyrPolygon* polygon = input.Polygon();
  if (!polygon) return kNotTheClosedRoad;  // the other roads report the reading error
  ClosedRemeshRequest request;
  const bool closed = polygon->GetNbTriangles(false) > 0 && HasNoBorder(factory, polygon);
  if (closed) {
    request.faces = GivenFaceCount(polygon, options);
    if (request.faces == 0) request.firstCount = EstimatedFaceCount(factory, polygon);
    if (HasFeatureLines(factory, polygon)) {
      request.crease = kCreaseAngle;
      request.regions = polygon->GetNbTriangles(false) <= kRegionsUpTo;
    }
  }
  if (!closed) return kNotTheClosedRoad;
  if (request.faces > 0)
    std::printf("mesh without border: %s, field-aligned remeshing to about %d faces", options.input.c_str(),
                request.faces);
  else
    std::printf("mesh without border: %s, field-aligned remeshing to the fewest faces within %.0f %% of the "
                "diagonal, from %d", options.input.c_str(), 100.0 * kDefaultFit, request.firstCount);
  std::printf(request.crease > 0.0 ? ", along its feature lines\n" : "\n");
  request.output = options.output;
  request.fit = kDefaultFit;
  request.quiet = options.quiet;
  return RunClosedRemesh(request, input);
}

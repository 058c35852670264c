// convert --by-regions: segments a closed triangle mesh, converts it region by region and writes
// the joined base mesh.
#include "QVRTqmAdvP2QMeshGenerator.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "qvrtqm_border_convert.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_follows_input.h"
#include "qvrtqm_quiet_debug_stream.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "QVRDylFace.h"
#include "QVRDylVertex.h"
#include "QVRMeshValidity.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRQuadCleanup.h"
#include "QVRRefHolder.h"

namespace {

constexpr int kInputError = 2;
constexpr int kConversionError = 3;

// A joined base mesh farther than this share of the input's diagonal from it does not follow it.
constexpr double kFarShare = 0.05;

// Default size: the result should lie within this share of the input's diagonal; the flow counts
// per region grow by kFlowGrowth for each further conversion, up to kSizeConversions in all.
constexpr double kFitShare = 0.005;
constexpr double kFlowGrowth = 1.5;
constexpr int kSizeConversions = 3;
// A finer result may have fewer quads or more irregular vertices only while it keeps these shares.
constexpr double kQuadAim = 0.98;
constexpr double kIrregularAim = 0.02;

// Dihedral angle above which an edge of the base mesh is a crease that the clean-up keeps.
constexpr double kCreaseDegrees = 30.0;

// Normal of a face of corners `c` over the points xyz (three per point), by Newell's rule.
QVRQuadCleanup::Vec3 FaceNormal(const std::vector<double>& xyz, const std::vector<int>& c) {
  double sum[3] = {0.0, 0.0, 0.0};
  for (size_t k = 0; k < c.size(); ++k) {
    const double* a = &xyz[3 * c[k]];
    const double* b = &xyz[3 * c[(k + 1) % c.size()]];
    sum[0] += (a[1] - b[1]) * (a[2] + b[2]);
    sum[1] += (a[2] - b[2]) * (a[0] + b[0]);
    sum[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const QVRQuadCleanup::Vec3 v(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
  return v.norm() > 0.f ? QVRQuadCleanup::Vec3(v.normalized()) : v;
}

// Local clean-up of the joined base mesh towards regular valences (QVRQuadCleanup: diagonal
// collapses, doublets, new cuts of two faces into two quads, singular-pair moves). Vertices on a
// crease stay (those on one crease line kOnLine, those where creases end or meet kOnCorner); a face
// other than a quad changes only when a cut makes two quads of it and a neighbour. The cleaned mesh replaces `ioMesh` only when it is valid, of the same topology and
// no farther from the polygon; the line says what was kept.
void CleanUpBaseMesh(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh) {
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(ioMesh.Get(), obj, error) || obj.faces.empty()) return;
  const int nbPoints = obj.GetNbVertices();
  // Edges to their faces, and the crease edges at each vertex.
  std::unordered_map<uint64_t, std::vector<int>> facesOfEdge;
  double length = 0.0;
  size_t sides = 0;
  for (int f = 0; f < static_cast<int>(obj.faces.size()); ++f) {
    const std::vector<int>& c = obj.faces[f];
    for (size_t k = 0; k < c.size(); ++k) {
      const int a = c[k], b = c[(k + 1) % c.size()];
      facesOfEdge[(uint64_t(std::min(a, b)) << 32) | uint32_t(std::max(a, b))].push_back(f);
      const double dx = obj.xyz[3 * a] - obj.xyz[3 * b], dy = obj.xyz[3 * a + 1] - obj.xyz[3 * b + 1],
                   dz = obj.xyz[3 * a + 2] - obj.xyz[3 * b + 2];
      length += std::sqrt(dx * dx + dy * dy + dz * dz);
      ++sides;
    }
  }
  std::vector<QVRQuadCleanup::Vec3> normals;
  for (const std::vector<int>& c : obj.faces) normals.push_back(FaceNormal(obj.xyz, c));
  const float creaseCos = float(std::cos(kCreaseDegrees * M_PI / 180.0));
  std::vector<int> creases(nbPoints, 0);
  for (const auto& [key, faces] : facesOfEdge) {
    if (faces.size() == 2 && normals[faces[0]].dot(normals[faces[1]]) >= creaseCos) continue;
    ++creases[key >> 32];
    ++creases[key & 0xffffffffu];
  }
  std::vector<uint8_t> feature(nbPoints, QVRQuadCleanup::kFree);
  for (int v = 0; v < nbPoints; ++v)
    if (creases[v] == 2) feature[v] = QVRQuadCleanup::kOnLine;
    else if (creases[v] > 0) feature[v] = QVRQuadCleanup::kOnCorner;

  QVRIPolyMesh* raw = nullptr;
  const bool viewed = polygon->GetPolyMesh(raw);
  const auto view = QVRRefHolder<QVRIPolyMesh>::Adopt(raw);
  if (!viewed || !view) return;
  const auto accelerator =
      QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(QVRPolyPointMeshDistanceAccelerator::New(view.Get(), nullptr));
  if (!accelerator) return;
  const QVRPolyPointMeshDistance distance(0.0, 0.0);
  const QVRQuadCleanup::Projection project = [&](const QVRQuadCleanup::Vec3& p, uint32_t&,
                                                 const QVRQuadCleanup::Vec3&) {
    QVRPolyPointMeshDistanceRecord record;
    if (distance.Run(QVRMathPoint(p.x(), p.y(), p.z()), *accelerator.Get(), record) != 0) return p;
    return QVRQuadCleanup::Vec3(float(record.foot.x()), float(record.foot.y()), float(record.foot.z()));
  };

  std::vector<QVRQuadCleanup::Vec3> points(nbPoints);
  for (int v = 0; v < nbPoints; ++v)
    points[v] = QVRQuadCleanup::Vec3(float(obj.xyz[3 * v]), float(obj.xyz[3 * v + 1]), float(obj.xyz[3 * v + 2]));
  std::vector<QVRQuadCleanup::Face> faces;
  for (const std::vector<int>& c : obj.faces) faces.emplace_back(c.begin(), c.end());
  // A changed face may lie off the input by kOffShare of the spacing given: no more than the mesh
  // already does.
  const double far = SurfaceDistance(ioMesh.Get(), polygon);
  double spacing = length / double(sides);
  if (far >= 0.0) spacing = std::min(spacing, far / QVRQuadCleanup::kOffShare);
  QVRQuadCleanup cleanup(points, std::vector<uint32_t>(nbPoints, 0), std::move(feature), std::move(faces),
                         static_cast<float>(spacing), false, project);
  const int before = cleanup.Irregularity();
  const QVRQuadCleanup::Counts counts = cleanup.Run();
  const int after = cleanup.Irregularity();
  std::vector<uint32_t> home, old;
  std::vector<QVRQuadCleanup::Face> made;
  cleanup.Result(points, home, old, made);
  // Pair moves count the changes that follow their cut as theirs.
  std::printf("clean-up: valence deviation %d -> %d, faces %zu -> %zu (%zu collapses, %zu doublets, %zu cuts, %zu pair "
              "moves)",
              before, after, obj.faces.size(), made.size(), counts.Collapses, counts.Doublets, counts.Cuts,
              counts.PairMoves);
  if (after >= before) {
    std::printf(", kept the mesh as it was\n");
    return;
  }
  // Points that did not move keep their coordinates exactly.
  QVRObjFile cleaned;
  for (size_t v = 0; v < points.size(); ++v)
    for (int d = 0; d < 3; ++d) {
      const double given = obj.xyz[3 * old[v] + d];
      cleaned.xyz.push_back(points[v][d] == float(given) ? given : double(points[v][d]));
    }
  for (const QVRQuadCleanup::Face& c : made) cleaned.faces.emplace_back(c.begin(), c.end());
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(cleaned, "clean-up", error));
  if (!mesh) {
    std::printf(", kept the mesh as it was (%s)\n", error.c_str());
    return;
  }
  const QVRMeshValidity was(ioMesh.Get()), is(mesh.Get());
  if (!is.IsValid() || !is.SameTopologyAs(was)) {
    std::printf(", kept the mesh as it was (%s)\n", is.IsValid() ? "topology changed" : is.Failure().c_str());
    return;
  }
  const double farNow = SurfaceDistance(mesh.Get(), polygon);
  if (farNow > far) {
    std::printf(", kept the mesh as it was (distance %.4g -> %.4g)\n", far, farNow);
    return;
  }
  std::printf("\n");
  ioMesh = mesh;
}

int RegionCount(QVRTqmMeshRegionsConnexity* connexity) {
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  std::free(regions);
  return n;
}

// A joined base mesh that follows the input: its distance to it as a share of the diagonal, its
// share of quads among the faces and of vertices whose valence is not four.
struct JoinedMesh {
  QVRRefHolder<QVRDylMesh> mesh;
  double share = -1.0;
  double quads = 0.0;
  double irregular = 1.0;
};

void MeasureQuadsAndValences(JoinedMesh& joined) {
  QVRDylMesh* mesh = joined.mesh.Get();
  const QVRMeshValidity report(mesh);
  joined.quads = report.GetNbFaces() > 0 ? double(report.GetNbQuads()) / report.GetNbFaces() : 0.0;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  int irregular = 0, all = 0;
  if (mesh->GetVertices(vertices) > 0 && vertices)
    for (const QVRDylVertex* v : vertices->Vector())
      if (v) {
        ++all;
        irregular += v->GetNbEdges() != 4;
      }
  joined.irregular = all > 0 ? double(irregular) / all : 1.0;
}

// The base mesh's counts and its faces by number of sides, on two lines.
void PrintBaseMesh(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::map<int, int> bySides;
  for (QVRDylFace* face : faces->Vector())
    if (face) ++bySides[face->GetNbEdges()];
  std::printf("base mesh: %d faces, %d edges, %d vertices, %s\n", mesh->GetNbFaces(), mesh->GetNbEdges(),
              mesh->GetNbVertices(), mesh->IsClosed() ? "closed" : "open");
  std::printf("faces by sides:");
  for (const auto& [sides, count] : bySides) std::printf(" %d: %d", sides, count);
  std::printf("\n");
}

// Converts the segmented polygon with `flows` gradient and iso flows per region (0: the library's
// own); the joined mesh goes to `result` when every region succeeded and it follows the input:
// valid, of the input's topology and within kFarShare of its diagonal. With `last` false a
// failure is only reported on a line of its own (another segmentation is tried).
int ConvertSegmented(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                     const RegionFlows& flows, bool last, JoinedMesh& result) {
  QVRTqmAdvP2QMeshGenerator generator(&factory, polygon, connexity);
  generator.WithJoinMode(1);
  generator.SetRegionFlowCounts(flows.gradient, flows.iso);
  const QVRDylDiag diag = generator.Run();
  // After the library's text, so that the report's lines stay together.
  std::printf("regions: %d\n", RegionCount(connexity));
  QVRRawCollint failed;
  generator.GetRegions_P2QKO(failed);
  if (!failed.IsEmpty()) {
    std::printf("failed regions:");
    for (int region : failed.Vector()) std::printf(" %d", region + 1);
    std::printf("\n");
  }
  auto held = QVRRefHolder<QVRDylMesh>::Share(generator.GetBaseMesh());
  if (diag != QVRDylDiag_OK || !held) {
    std::fprintf(last ? stderr : stdout, "%sregion-by-region conversion failed: %s (%d), %d failed regions\n",
                 last ? "qvrtqm: " : "", ToString(diag), static_cast<int>(diag), generator.GetNbSubMeshesErrors());
    return kConversionError;
  }
  CleanUpBaseMesh(polygon, held);
  QVRDylMesh* mesh = held.Get();
  PrintBaseMesh(mesh);
  const QVRMeshValidity validity(mesh);
  if (!last && !validity.IsValid()) {
    std::printf("joined base mesh not valid: %s\n", validity.Failure().c_str());
    return kConversionError;
  }
  if (!ValidBeforeWriting(validity)) return kConversionError;
  std::string why;
  if (!FollowsInput(mesh, polygon, kFarShare, why)) {
    std::fprintf(last ? stderr : stdout, "%sthe joined base mesh is %s%s\n", last ? "qvrtqm: " : "", why.c_str(),
                 last ? "; nothing written" : "");
    return kConversionError;
  }
  const double diagonal = polygon->GetBoundingBox().GetDiagonal();
  result.share = diagonal > 0.0 ? SurfaceDistance(mesh, polygon) / diagonal : 0.0;
  result.mesh = held;
  MeasureQuadsAndValences(result);
  return 0;
}

// Writes the joined mesh and its validity report.
int WriteJoined(QVRDylMesh* mesh, const std::string& output) {
  std::string error;
  if (!QVRObjBaseMeshIO::Write(mesh, output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  ReportValidity(QVRMeshValidity(mesh), std::cout);
  return 0;
}

// The default size of a segmentation that converts: from the library's flow counts, counts
// kFlowGrowth times as large, up to kSizeConversions conversions in all, while the kept result
// lies farther than kFitShare of the diagonal from the input. A finer result is kept when it is
// nearer, with no smaller share of quads (or still kQuadAim) and no larger share of irregular
// vertices (or still at most kIrregularAim); one within kFitShare that is not ends the search. After a search the kept mesh's counts are printed again.
void ConvertFinerWhileFar(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                          JoinedMesh& best) {
  RegionFlows flows;
  {
    QVRTqmAdvP2QMeshGenerator defaults(&factory, polygon, connexity);
    flows = {defaults.GetRegionGradientFlows(), defaults.GetRegionIsoFlows()};
  }
  bool searched = false;
  for (int conversion = 1; conversion < kSizeConversions && best.share > kFitShare; ++conversion) {
    searched = true;
    flows = {static_cast<int>(std::lround(flows.gradient * kFlowGrowth)),
             static_cast<int>(std::lround(flows.iso * kFlowGrowth))};
    std::printf("%.2g %% of the diagonal from the input: converting again with %d gradient and %d iso flows per "
                "region\n",
                100.0 * best.share, flows.gradient, flows.iso);
    JoinedMesh finer;
    if (ConvertSegmented(factory, polygon, connexity, flows, false, finer) != 0) continue;
    const bool kept = finer.share < best.share && (finer.quads >= best.quads || finer.quads >= kQuadAim) &&
                      (finer.irregular <= best.irregular || finer.irregular <= kIrregularAim);
    std::printf("%d gradient and %d iso flows per region: %.2g %% of the diagonal, %.1f %% quads, %.1f %% irregular "
                "vertices, %s\n",
                flows.gradient, flows.iso, 100.0 * finer.share, 100.0 * finer.quads, 100.0 * finer.irregular,
                kept ? "kept" : "not kept");
    if (kept) best = finer;
    // A finer count would not bring back the quads or valences that this one lost.
    else if (finer.share <= kFitShare) break;
  }
  if (searched) {
    std::printf("kept: ");
    PrintBaseMesh(best.mesh.Get());
  }
}

}  // namespace

int RunConvertByRegions(DriverInput& input, const std::string& output, bool quiet, const RegionFlows& given) {
  const auto start = std::chrono::steady_clock::now();
  std::optional<QuietDebugStream> silence;
  if (quiet) silence.emplace();
  QVRGeoFactory& factory = input.Factory();
  int readCode = 0;
  QVRFyrPolygon* polygon = input.Readable(readCode);
  if (!polygon) return readCode;
  std::printf("mesh: %s (%d vertices, %d triangles)\n", input.Path().c_str(), polygon->GetNbVertices(),
              polygon->GetNbTriangles(false));
  int code = 0;
  // When a region does not convert or the join fails, the mesh is segmented again into at most
  // half as many regions (merged however far apart), down to one region.
  for (int wanted = 0;;) {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    if (wanted > 0) op->SetMaxRegionsAndDistance(wanted, 0.0);
    QVRDylDiag diag = op->Run();
    QVRTqmMeshRegionsConnexity* made = nullptr;
    if (diag == QVRDylDiag_OK) diag = op->GetRegionsConnexity(made);
    const auto connexity = QVRRefHolder<QVRTqmMeshRegionsConnexity>::Adopt(made);
    if (diag != QVRDylDiag_OK || !connexity) {
      std::fprintf(stderr, "qvrtqm: segmentation failed: %s (%d)\n", ToString(diag), static_cast<int>(diag));
      code = kConversionError;
      break;
    }
    const int regions = RegionCount(connexity.Get());
    const bool last = regions <= 1 || (wanted > 0 && regions > wanted);
    JoinedMesh joined;
    code = ConvertSegmented(factory, polygon, connexity.Get(), given, last, joined);
    if (code == 0) {
      if (given.gradient <= 0 && given.iso <= 0) ConvertFinerWhileFar(factory, polygon, connexity.Get(), joined);
      code = WriteJoined(joined.mesh.Get(), output);
    }
    if (code != kConversionError || last) break;
    wanted = regions / 2;
    std::printf("segmenting again into at most %d region%s\n", wanted, wanted == 1 ? "" : "s");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("time: %.3f s\n", seconds);
  return code;
}

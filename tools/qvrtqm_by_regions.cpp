// convert --by-regions: segments a closed triangle mesh, converts it region by region and writes
// the joined base mesh.
#include "QVRTqmAdvP2QMeshGenerator.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "qvrtqm_base_mesh_cleanup.h"
#include "qvrtqm_border_convert.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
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
#include "QVRMeshValidity.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRQuadCleanup.h"
#include "QVRRefHolder.h"

namespace {

constexpr int kInputError = 2;
constexpr int kConversionError = 3;

// Converts the segmented polygon; the joined mesh is written when every region succeeded.
int ConvertSegmented(QVRGeoFactory& factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                     const std::string& output) {
  QVRTqmAdvP2QMeshGenerator generator(&factory, polygon, connexity);
  generator.WithJoinMode(1);
  const QVRDylDiag diag = generator.Run();
  // After the library's text, so that the report's lines stay together.
  std::printf("regions: %d\n", [&] {
    QVRTqmMeshRegion** regions = nullptr;
    const int n = connexity->GetAllRegions(regions);
    std::free(regions);
    return n;
  }());
  QVRRawCollint failed;
  generator.GetRegions_P2QKO(failed);
  if (!failed.IsEmpty()) {
    std::printf("failed regions:");
    for (int region : failed.Vector()) std::printf(" %d", region + 1);
    std::printf("\n");
  }
  auto held = QVRRefHolder<QVRDylMesh>::Share(generator.GetBaseMesh());
  if (diag != QVRDylDiag_OK || !held) {
    std::fprintf(stderr, "qvrtqm: region-by-region conversion failed: %s (%d), %d failed regions\n", ToString(diag),
                 static_cast<int>(diag), generator.GetNbSubMeshesErrors());
    return kConversionError;
  }
  std::fputs(CleanUpBaseMesh(polygon, held).c_str(), stdout);
  QVRDylMesh* mesh = held.Get();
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
  const QVRMeshValidity validity(mesh);
  if (!ValidBeforeWriting(validity)) return kConversionError;
  std::string error;
  if (!QVRObjBaseMeshIO::Write(mesh, output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kInputError;
  }
  std::printf("written: %s\n", output.c_str());
  ReportValidity(validity, std::cout);
  return 0;
}

}  // namespace

int RunConvertByRegions(DriverInput& input, const std::string& output, bool quiet) {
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
  {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    QVRDylDiag diag = op->Run();
    QVRTqmMeshRegionsConnexity* made = nullptr;
    if (diag == QVRDylDiag_OK) diag = op->GetRegionsConnexity(made);
    const auto connexity = QVRRefHolder<QVRTqmMeshRegionsConnexity>::Adopt(made);
    if (diag != QVRDylDiag_OK || !connexity) {
      std::fprintf(stderr, "qvrtqm: segmentation failed: %s (%d)\n", ToString(diag), static_cast<int>(diag));
      code = kConversionError;
    } else {
      code = ConvertSegmented(factory, polygon, connexity.Get(), output);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("time: %.3f s\n", seconds);
  return code;
}

// Segmentation and region-by-region conversion give the same result whatever the heap layout:
// no order taken from cell addresses may reach a result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "QVRTqmAdvP2QMeshGenerator.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestHeapShuffle.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

// Regions (label, triangles), then boundaries (index, ends, vertices), in the connexity's order.
void WriteSegmentation(QVRTqmMeshRegionsConnexity* connexity, std::ostream& out) {
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  // Regions are written by their position from 1, never by pointer, so no address gets into the
  // compared text. Looking up a region that is not in the map, such as a null side, gives 0.
  std::unordered_map<const QVRTqmMeshRegion*, int> rank;
  for (int i = 0; i < n; ++i) {
    rank[regions[i]] = i + 1;
    QVRRawCollint* triangles = nullptr;
    regions[i]->GetAllTriangles(triangles);
    out << "region " << regions[i]->GetLabel() << ":";
    if (triangles)
      for (int t : triangles->Vector()) out << " " << t;
    out << "\n";
  }
  // Only the array is freed here. The map still uses the region pointers as keys for the
  // boundaries below.
  std::free(regions);
  QVRRawCollPV* boundaries = nullptr;
  connexity->GetAllBoundaries(boundaries);
  // A null collection is replaced by an empty vector, so a result without boundaries writes
  // nothing.
  for (void* p : boundaries ? boundaries->Vector() : std::vector<void*>()) {
    const auto* b = static_cast<const QVRTqmMeshRegionBoundary*>(p);
    int first = -1, second = -1;
    b->GetBoundaryVertices(first, second);
    QVRTqmMeshRegion *left = nullptr, *right = nullptr;
    b->GetSideRegions(left, right);
    out << "boundary " << b->GetIndex() << " regions " << rank[left] << " " << rank[right] << " ends " << first
        << " " << second << (b->IsClosed() ? " closed:" : " open:");
    const QVRRawCollint* vertices = nullptr;
    b->GetVerticesIndexes(vertices);
    if (vertices)
      for (int v : vertices->Vector()) out << " " << v;
    out << "\n";
  }
}

// The base mesh's vertices and faces in list order.
void WriteBaseMesh(QVRDylMesh* mesh, std::ostream& out) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetVertices(vertices);
  mesh->GetFaces(faces);
  std::unordered_map<const QVRDylVertex*, int> index;
  // 17 significant digits tell any two different doubles apart, so a change in the last bit of a
  // coordinate shows up in the text.
  out.precision(17);
  for (QVRDylVertex* v : vertices->Vector()) {
    // The right side is evaluated before index[v] adds its entry (guaranteed since C++17), so the
    // first vertex gets 1. Faces then refer to vertices by list position.
    index[v] = static_cast<int>(index.size()) + 1;
    out << "v " << v->GetPoint().x() << " " << v->GetPoint().y() << " " << v->GetPoint().z() << "\n";
  }
  for (const QVRDylFace* f : faces->Vector()) {
    out << "f";
    for (int k = 1; k <= f->GetNbVertices(); ++k) out << " " << index[f->GetVertex(k)];
    out << "\n";
  }
}

// The mesh is a function, so each run builds its input afresh and its allocations also fall under
// the shuffled heap.
struct RepeatCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  bool contourTracking;
};

// Without this, GoogleTest would print the raw bytes of the struct in its listings.
void PrintTo(const RepeatCase& shape, std::ostream* out) { *out << shape.name; }

// Segments the shape and converts it region by region; the text of both results.
std::string SegmentAndConvert(const RepeatCase& shape) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, shape.mesh());
  std::ostringstream out;
  QVRTestDebugCapture debug;
  {
    // The inner block destroys the operator and the generator before the polygon they work on is
    // removed from the factory.
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    if (shape.contourTracking) op->ActivateContourTracking();
    const QVRDylDiag segmented = op->Run();
    out << "segmentation " << segmented << "\n";
    QVRTqmMeshRegionsConnexity* connexity = nullptr;
    // If segmentation fails, the text ends after its code. The test then stops on the missing
    // "conversion 0" line.
    if (segmented == QVRDylDiag_OK) op->GetRegionsConnexity(connexity);
    if (connexity) {
      WriteSegmentation(connexity, out);
      QVRTqmAdvP2QMeshGenerator generator(&factory, polygon, connexity);
      generator.WithJoinMode(1);
      out << "conversion " << generator.Run() << "\n";
      if (QVRDylMesh* mesh = generator.GetBaseMesh()) WriteBaseMesh(mesh, out);
      connexity->Release();
    }
  }
  factory.Remove(polygon, 0);
  return out.str();
}

class QVRTqmRegionRunRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(QVRTqmRegionRunRepeat, ARunAfterOtherAllocationsGivesTheSameResult) {
  const std::string first = SegmentAndConvert(GetParam());
  // Two runs that fail alike would compare equal, so the reference run must have converted
  // successfully first.
  ASSERT_NE(first.find("conversion 0\n"), std::string::npos) << first.substr(0, 2000);
  for (unsigned seed : {1u, 2u, 3u}) {
    QVRTestHeapShuffle shuffle(seed);
    const std::string again = SegmentAndConvert(GetParam());
    // Equal sizes are required before the scan below, which indexes both texts with the same
    // position.
    ASSERT_EQ(again.size(), first.size()) << "heap layout " << seed;
    size_t at = 0;
    while (at < first.size() && first[at] == again[at]) ++at;
    // Goes back to the start of the line holding the first difference, so the message shows whole
    // lines. For "a\nbc" differing at position 3, the newline is at 1 and the excerpt starts at 2.
    // With no difference it starts at or before the end, so substr stays in range.
    const size_t from = first.rfind('\n', at) == std::string::npos ? 0 : first.rfind('\n', at) + 1;
    EXPECT_EQ(at, first.size()) << "heap layout " << seed << ", first difference in:\n"
                                << first.substr(from, 200) << "\n----\n" << again.substr(from, 200);
  }
}

// The filleted block appears twice, the second time with contour tracking on. The names become
// test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, QVRTqmRegionRunRepeat,
    ::testing::Values(RepeatCase{"cube", [] { return QVRTestSurfaces::Box(6, 1.0); }, false},
                      RepeatCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(32, 8, 4, 1.0, 2.0); },
                                 false},
                      RepeatCase{"filleted_block",
                                 [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }, false},
                      RepeatCase{"double_torus_slab", [] { return QVRTestSurfaces::DoubleTorusSlab(4); }, false},
                      RepeatCase{"filleted_block_contours",
                                 [] { return QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Turns the holes of a mesh into data other code can use: a separate mesh of the rows of faces
 * around a hole, or parallel arrays with the edges, vertices and edge midpoints of the borders.
 * Both public methods first ask DetectSeedHolesOfBaseMesh for seed edges, then follow the border
 * from each seed. The arrays are built in a local BorderArrays and reach the caller only once
 * complete, so a failed call hands out nothing to free.
 */
#include "QVRTqmBaseMeshServices2.h"

#include "QVRTqmBaseMeshBorderWalk.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"

#include <new>

namespace {

// Copy of the listed faces as a mesh of its own; null when even an empty mesh cannot be made.
QVRDylMesh* RegionMesh(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces) {
  QVRDylMesh* region = nullptr;
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(mesh, faces, region);
  // The pointer alone decides here, not a status: the plain face copy below runs only when no mesh
  // came back.
  if (region) return region;
  region = QVRDylCreateMesh();
  if (region) region->CopyFaces(faces);
  return region;
}

// The four arrays of ComputeBordersOfBaseMesh, freed on every path that does not hand them out.
struct BorderArrays {
  int* sizes = nullptr;
  QVRMathPoint** midpoints = nullptr;
  QVRListPtrQVRDylVertex* vertexLists = nullptr;
  QVRListPtrQVRDylEdge* edgeLists = nullptr;

  bool Allocate(int count) {
    // The trailing parentheses zero the sizes and midpoint pointers, so Free can run after a
    // partial allocation or a half-filled loop: delete[] on null does nothing.
    sizes = new (std::nothrow) int[count]();
    midpoints = new (std::nothrow) QVRMathPoint*[count]();
    vertexLists = new (std::nothrow) QVRListPtrQVRDylVertex[count];
    edgeLists = new (std::nothrow) QVRListPtrQVRDylEdge[count];
    return sizes && midpoints && vertexLists && edgeLists;
  }
  void Free(int count) {
    if (midpoints)
      for (int k = 0; k < count; ++k) delete[] midpoints[k];
    delete[] sizes;
    delete[] midpoints;
    delete[] vertexLists;
    delete[] edgeLists;
    *this = BorderArrays();
  }
};

QVRMathPoint EdgeMidpoint(const QVRDylEdge* edge) {
  QVRDylVertex* a = edge ? edge->GetStartVertex(nullptr) : nullptr;
  QVRDylVertex* b = edge ? edge->GetEndVertex(nullptr) : nullptr;
  // An edge lacking an end still yields a default point, which keeps midpoint i paired with edge i
  // + 1 of the list.
  if (!a || !b) return QVRMathPoint();
  return (a->GetPoint() + b->GetPoint()) * 0.5;
}

}  // namespace

void QVRTqmBaseMeshServices2::GetNRingOfAllHoles(int rows, QVRDylMesh* mesh, QVRListPtrDylMesh& rings) {
  rings.RemoveAll(1);
  if (!mesh) {
    QVRTqmReportBadInput("GetNRingOfAllHoles", "no mesh");
    return;
  }
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest) != QVRDylDiag_OK) return;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRTqmBorderLoop loop;
    // A seed whose loop cannot be walked adds no entry, so positions in rings need not match
    // positions in seeds.
    if (!seed || QVRTqmWalkBorderLoop(seed, loop) != QVRDylDiag_OK) continue;
    QVRListPtrQVRDylVertex vertices;
    QVRListPtrQVRDylFace faces;
    QVRTqmBorderRows(vertices, faces).Grow(loop.vertices, rows);
    rings.Append(RegionMesh(mesh, faces));
  }
}

QVRDylDiag QVRTqmBaseMeshServices2::ComputeBordersOfBaseMesh(QVRDylMesh* mesh, int& count, int*& sizes,
                                                             QVRMathPoint**& midpoints,
                                                             QVRListPtrQVRDylVertex*& vertexLists,
                                                             QVRListPtrQVRDylEdge*& edgeLists) {
  count = 0;
  sizes = nullptr;
  midpoints = nullptr;
  vertexLists = nullptr;
  edgeLists = nullptr;
  if (!mesh) {
    QVRTqmReportBadInput("ComputeBordersOfBaseMesh", "no mesh");
    return QVRDylDiag_MissingArgument;
  }
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  QVRDylDiag diag = QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest);
  if (diag != QVRDylDiag_OK) return diag;
  const int n = seeds.Size();
  if (n == 0) return QVRDylDiag_OK;
  BorderArrays arrays;
  if (!arrays.Allocate(n)) {
    arrays.Free(n);
    return QVRDylDiag_MissingArgument;
  }
  for (int k = 0; k < n; ++k) {
    // Lists count from 1 and arrays from 0: with three seeds, k = 0..2 reads seeds 1..3. A border
    // that fails keeps size 0 and null midpoints, but its slot stays, so the later indices do not
    // shift.
    if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seeds[k + 1], arrays.edgeLists[k], arrays.vertexLists[k]) !=
        QVRDylDiag_OK)
      continue;
    const int size = arrays.edgeLists[k].Size();
    QVRMathPoint* points = new (std::nothrow) QVRMathPoint[size];
    if (!points) {
      arrays.Free(n);
      return QVRDylDiag_MissingArgument;
    }
    for (int i = 0; i < size; ++i) points[i] = EdgeMidpoint(arrays.edgeLists[k][i + 1]);
    arrays.sizes[k] = size;
    arrays.midpoints[k] = points;
  }
  // Ownership passes to the caller here, who must delete[] each of the count midpoint arrays
  // before the four outer arrays.
  count = n;
  sizes = arrays.sizes;
  midpoints = arrays.midpoints;
  vertexLists = arrays.vertexLists;
  edgeLists = arrays.edgeLists;
  return QVRDylDiag_OK;
}

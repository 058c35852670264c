/*
 * Answers questions about a region connexity through its public calls: it hands out the regions'
 * sub-polygons, gathers the boundaries of a region that start in a scan, and measures how far a
 * point lies from a boundary's vertices. The functions keep no state between calls, and a missing
 * argument gives a diag or a negative value. Arrays obtained from the connexity are released here
 * with std::free, while the regions and boundaries they point to are left alone.
 */
#include "QVRTqmMeshRegionsConnexityServices.h"

#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshRegionsConnexity_FyrPoly.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRIPolyMesh.h"

#include <cstdlib>

namespace {

double SquareDistance(const QVRMathPoint& p, const double* q) {
  const double dx = p.x() - q[0], dy = p.y() - q[1], dz = p.z() - q[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

QVRDylDiag QVRTqmMeshRegionsConnexityServices::ExtractSubPolygons(QVRTqmMeshRegionsConnexity* connexity,
                                                                  QVRFyrPolygon**& polygons, int* count) {
  polygons = nullptr;
  if (count) *count = 0;
  if (!connexity) return QVRDylDiag_MissingArgument;
  auto* impl = static_cast<QVRTqmMeshRegionsConnexity_FyrPoly*>(connexity->GetFyrPolyImpl());
  if (!impl) {
    QVRTqmSegmentationAlwaysOut()
        << "@@@@ L'objet QVRTqmMeshRegionsConnexity n'a pas d'implémentation QVRTqmMeshRegionsConnexity_FyrPoly\n";
    return QVRDylDiag_OperationFailed;
  }
  QVRTqmMeshRegion** regions = nullptr;
  const int n = connexity->GetAllRegions(regions);
  if (n < 1 || !regions) {
    std::free(regions);
    return QVRDylDiag_NoMemory;
  }
  // On success this array goes to the caller, who releases it with std::free; on failure it is
  // released below and `polygons` stays null.
  auto* out = static_cast<QVRFyrPolygon**>(std::malloc(n * sizeof(QVRFyrPolygon*)));
  QVRDylDiag diag = out ? QVRDylDiag_OK : QVRDylDiag_NoMemory;
  for (int i = 0; i < n && !diag; ++i) {
    out[i] = regions[i] ? regions[i]->GetSubPolygon() : nullptr;
    if (!out[i]) diag = QVRDylDiag_NoMemory;
  }
  std::free(regions);
  if (diag) {
    std::free(out);
    return diag;
  }
  // Reached only when every region gave a sub-polygon, so a failed call leaves the
  // implementation's own handling of them unchanged.
  impl->SetDontRemoveSubPolygons();
  polygons = out;
  if (count) *count = n;
  return QVRDylDiag_OK;
}

// Returns the summed length of the boundaries kept, 0 when none starts in the scan, and -1 on
// failure. A list passed in is added to, not emptied, and keeps what was appended before a failing
// entry.
double QVRTqmMeshRegionsConnexityServices::GetBoundariesFromScan(QVRTqmMeshRegionsConnexity* connexity,
                                                                 QVRTqmMeshRegion* region, const QVRFyrScan* scan,
                                                                 QVRRawCollPV*& boundaries) {
  if (!connexity || !region || !scan) return -1.0;
  if (!boundaries) boundaries = new QVRRawCollPV();
  const QVRTqmMeshRegionBoundary** own = nullptr;
  const int n = connexity->GetBoundaries(region, own, 0);
  if (n < 1) {
    std::free(own);
    return -1.0;
  }
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    const QVRTqmMeshRegionBoundary* boundary = own[i];
    if (!boundary) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur in GetBoundariesFromScan : Current Boundary = NULL\n";
      std::free(own);
      return -1.0;
    }
    int first = -1, second = -1;
    boundary->GetBoundaryVertices(first, second);
    // A closed boundary has no end vertex to start from, so its first listed index is tested
    // instead.
    const int start = boundary->IsClosed() ? boundary->GetIndex(1) : first;
    if (!scan->ContainsPoint(start)) continue;
    boundaries->Append(const_cast<QVRTqmMeshRegionBoundary*>(boundary));
    total += boundary->GetLength();
  }
  std::free(own);
  return total;
}

// The result is a 1-based position in the boundary's index list, not a point number. With indexes
// 12, 40, 7 at squared distances 4, 9, 9 it is 2, as the first of equals wins. Points that cannot
// be read are skipped, and -1 also comes back when no point lies away from `point`.
int QVRTqmMeshRegionsConnexityServices::GetMaxDistNumPoint(QVRFyrPolygon* polygon, QVRTqmMeshRegionBoundary* boundary,
                                                           const double* point) {
  const QVRRawCollint* indexes = nullptr;
  if (!polygon || !boundary || !point || !boundary->GetVerticesIndexes(indexes) || !indexes) return -1;
  int best = -1;
  double farthest = 0.0;
  for (int i = 1; i <= indexes->Size(); ++i) {
    QVRMathPoint p;
    if (!polygon->GetVertexCoordinates(polygon->GetVertexOfPoint((*indexes)[i]), p)) continue;
    const double d = SquareDistance(p, point);
    if (d > farthest) {
      farthest = d;
      best = i;
    }
  }
  return best;
}

// Measures to the vertices, not to the segments between them: for vertices (0,0,0) and (10,0,0)
// and the point (5,1,0) the result is 26, not 1. If no vertex position can be read, 1e99 is
// returned.
double QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(QVRTqmMeshRegionsConnexity* connexity,
                                                               const QVRTqmMeshRegionBoundary* boundary,
                                                               const double* point) {
  if (!connexity || !boundary || !point) return -1.0;
  const QVRIPolyMesh* support = connexity->GetPolyhedralSupport();
  const QVRRawCollint* indexes = nullptr;
  if (!support || !boundary->GetVerticesIndexes(indexes) || !indexes) return -1.0;
  double nearest = 1e99;
  for (int index : indexes->Vector()) {
    QVRMathPoint p;
    if (support->GetVertexPosition(index, p)) nearest = std::min(nearest, SquareDistance(p, point));
  }
  return nearest;
}

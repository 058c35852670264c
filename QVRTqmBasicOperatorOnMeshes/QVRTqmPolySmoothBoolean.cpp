/*
 * Runs a split operation between two polygons and smooths the piece it keeps.
 * CallPolySplitOperator flips the triangles of operands marked as reversed, calls the split, flips
 * them back, then passes the first resulting polygon to BasicLaplacianIter. The operands are
 * changed in place for the duration of the split, so nothing else should read them meanwhile.
 */
#include "QVRTqmPolySmoothBoolean.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrCell.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRRawColl.h"

#include <new>
#include <vector>

namespace {

constexpr double kSplitSmoothingWeight = 0.5;

bool Reversed(QVRTqmPolySmoothBoolean::OrientationMesh orientation) {
  return orientation == QVRTqmPolySmoothBoolean::ReverseOrientation;
}

}  // namespace

int QVRTqmPolySmoothBoolean::CallPolySplitOperator(QVRGeoFactory* factory, QVRFyrPolygon* first,
                                                   OrientationMesh firstOrientation, QVRFyrPolygon* second,
                                                   OrientationMesh secondOrientation, int smoothingSteps,
                                                   QVRFyrPolygon*& result) {
  result = nullptr;
  // Both polygons must belong to the given factory. Every failure returns 1 with a null result;
  // success returns 0.
  if (!factory || !first || !second || !factory->Owns(first) || !factory->Owns(second)) return 1;

  const bool reverseFirst = Reversed(firstOrientation);
  // The same polygon twice is reversed once, and handed back once reversed again.
  const bool reverseSecond = Reversed(secondOrientation) && !(second == first && reverseFirst);
  if (reverseFirst) ReverseTriangles(first);
  if (reverseSecond) ReverseTriangles(second);

  QVRListPtrQVRFyrCell pieces;
  QVRTqmBaseMeshServices::CallPolySplitOperator(factory, first, second, false, pieces);

  // Swapping the same two corners again restores the original order, so the operands get their
  // orientation back even when the split yields no piece.
  if (reverseFirst) ReverseTriangles(first);
  if (reverseSecond) ReverseTriangles(second);

  QVRFyrPolygon* piece = nullptr;
  for (int i = 1; i <= pieces.Size(); ++i) {
    auto* polygon = dynamic_cast<QVRFyrPolygon*>(pieces[i]);
    // The first polygon is kept; further polygons and cells of other kinds are removed from the
    // factory so that they do not linger there.
    if (!piece && polygon) piece = polygon;
    else if (pieces[i]) factory->Remove(pieces[i], 1);
  }
  if (!piece) return 1;
  BasicLaplacianIter(kSplitSmoothingWeight, piece, smoothingSteps);
  result = piece;
  return 0;
}

void QVRTqmPolySmoothBoolean::BasicLaplacianIter(double weight, QVRFyrPolygon* polygon, int steps) {
  if (!polygon || steps <= 0) return;
  QVRTqmPolygonSession session(polygon);
  try {
    const int count = polygon->GetNbVertices();
    std::vector<int> vertices(count > 0 ? count : 0);
    if (count > 0) polygon->GetVertices(vertices.data());
    // Ring 1 of each vertex: the list starts with the vertex itself, which the mean leaves out.
    std::vector<QVRRawCollint> rings(vertices.size());
    // Neighbours are gathered once, before the passes, because smoothing moves points without
    // changing which vertices are connected.
    for (size_t i = 0; i < vertices.size(); ++i) {
      int* ringStarts = nullptr;
      polygon->GetNeighbourVertices(vertices[i], 1, rings[i], ringStarts);
      delete[] ringStarts;
    }
    for (int step = 0; step < steps; ++step) {
      for (size_t i = 0; i < vertices.size(); ++i) {
        const QVRRawCollint& ring = rings[i];
        // A ring holding just the vertex itself has no neighbours, and the mean would divide by
        // zero.
        if (ring.Size() < 2) continue;
        QVRMathPoint p, q;
        if (!polygon->GetVertexCoordinates(vertices[i], p)) continue;
        double sum[3] = {0.0, 0.0, 0.0};
        for (int k = 2; k <= ring.Size(); ++k) {
          polygon->GetVertexCoordinates(ring[k], q);
          for (int c = 0; c < 3; ++c) sum[c] += q[c];
        }
        const double n = ring.Size() - 1;
        // Moves the vertex part of the way to the mean of its neighbours: weight 0.5, a coordinate
        // of 0 and neighbours at 2 and 4 give 1.5. Weight 0 leaves it in place, 1 puts it on the
        // mean.
        const double moved[3] = {weight * sum[0] / n + (1.0 - weight) * p[0],
                                 weight * sum[1] / n + (1.0 - weight) * p[1],
                                 weight * sum[2] / n + (1.0 - weight) * p[2]};
        // The new position is written at once, so vertices later in the same pass average
        // neighbours that have already moved, and the vertex order influences the result.
        polygon->SetVertexCoordinates(vertices[i], moved);
      }
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  polygon->Compact();
  polygon->Refresh();
}

void QVRTqmPolySmoothBoolean::ReverseTriangles(QVRFyrPolygon* polygon) {
  if (!polygon) return;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->GetTriangle(t, v)) continue;
    // Exchanging the last two corners turns 1, 2, 3 into 1, 3, 2, which reverses the normal while
    // keeping the first corner.
    const int swapped[3] = {v[0], v[2], v[1]};
    polygon->SetTriangle(t, swapped);
  }
  polygon->Refresh();
}

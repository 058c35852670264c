#pragma once

#include "QVRTqmPolygonView.h"

#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <vector>

/// Pieces shared by the refinement services: triangle areas, candidate records and their order.
namespace QVRTqmRefinementPasses {

/// A triangle number with its area.
struct Candidate {
  int triangle;
  double area;
};

/// Half the length of the cross product of two side vectors; -1 for a dead triangle.
inline double TriangleArea(QVRIPolyMesh* mesh, int triangle) {
  QVRMathPoint a, b, c;
  if (!mesh->GetTrianglePositions(triangle, a, b, c)) return -1.0;
  return 0.5 * (b - a).Cross(c - a).Norm();
}

/// The live triangles whose area reaches `floor`, in the order of the mesh's triangle iterator;
/// false when the mesh gives no iterator.
inline bool ListTriangles(QVRIPolyMesh* mesh, double floor, std::vector<Candidate>& out) {
  out.clear();
  QVRTqmRefHolder<QVRIPolySurfaceIterator> triangles = QVRTqmMeshIterator(mesh, true);
  if (!triangles) return false;
  for (triangles->Begin(); !triangles->End(); triangles->Next()) {
    const int t = triangles->Get();
    const double area = TriangleArea(mesh, t);
    if (area >= floor) out.push_back({t, area});
  }
  return true;
}

/// Mean area of the records; 0 for none.
inline double MeanArea(const std::vector<Candidate>& records) {
  if (records.empty()) return 0.0;
  double sum = 0.0;
  for (const Candidate& c : records) sum += c.area;
  return sum / static_cast<double>(records.size());
}

/// Largest area first; equal areas by triangle number, the lower first or the higher first.
inline void SortLargestFirst(std::vector<Candidate>& records, bool lowerNumberFirst) {
  std::sort(records.begin(), records.end(), [lowerNumberFirst](const Candidate& a, const Candidate& b) {
    if (a.area != b.area) return a.area > b.area;
    return lowerNumberFirst ? a.triangle < b.triangle : a.triangle > b.triangle;
  });
}

}  // namespace QVRTqmRefinementPasses

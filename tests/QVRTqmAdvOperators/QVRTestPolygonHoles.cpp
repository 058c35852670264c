/*
 * Builds meshes with holes for the hole-filling tests and measures the polygons that come back.
 * Patch lays a grid on a surface and Without cuts triangles out of a mesh; both use plain lists in
 * which triangles name points by numbers from 1. The measuring functions walk a polygon's triangle
 * numbers and skip those that give no triangle. The border functions get a set of scans from the
 * polygon and hand it back to the polygon's factory after reading it.
 */
#include "QVRTestPolygonHoles.h"

#include <algorithm>
#include <map>

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"

namespace QVRTestPolygonHoles {

QVRTestMesh Without(const QVRTestMesh& mesh, const std::function<bool(const QVRMathPoint&)>& cut) {
  QVRTestMesh out;
  out.name = mesh.name + " with a hole";
  // Old point number to new one. Numbers are given at first use by a kept triangle: if the first
  // one kept is {5, 2, 9}, 5 becomes 1, 2 stays 2 and 9 becomes 3.
  std::map<int, int> number;
  for (const auto& t : mesh.triangles) {
    const QVRMathPoint c = (mesh.points[t[0] - 1] + mesh.points[t[1] - 1] + mesh.points[t[2] - 1]) / 3.0;
    if (cut(c)) continue;
    std::array<int, 3> kept{};
    for (int k = 0; k < 3; ++k) {
      auto it = number.find(t[k]);
      if (it == number.end()) {
        out.points.push_back(mesh.points[t[k] - 1]);
        // The size is read after the push, so it is the new point's number counted from 1.
        it = number.emplace(t[k], static_cast<int>(out.points.size())).first;
      }
      kept[k] = it->second;
    }
    out.triangles.push_back(kept);
  }
  return out;
}

QVRTestMesh Patch(int n, const std::function<QVRMathPoint(double, double)>& point) {
  QVRTestMesh mesh;
  mesh.name = "patch";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) mesh.points.push_back(point(-1.0 + 2.0 * i / n, -1.0 + 2.0 * j / n));
  // Follows the row-by-row order of the pushes above: with n = 2, at(1, 1) = 1 * 3 + 1 + 1 = 5,
  // the centre point.
  auto at = [n](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and turn the same way, so
      // the patch has one orientation.
      mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return mesh;
}

double LargestDistance(QVRFyrPolygon* polygon, const std::function<double(const QVRMathPoint&)>& distance) {
  double largest = 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    QVRMathPoint p[3];
    for (int k = 0; k < 3; ++k) {
      polygon->GetVertexCoordinates(c[k], p[k]);
      largest = std::max(largest, distance(p[k]));
    }
    // A flat triangle can have its corners on a curved surface and still leave it in between; the
    // centroid shows that.
    largest = std::max(largest, distance((p[0] + p[1] + p[2]) / 3.0));
  }
  return largest;
}

double SmallestNormalCosine(QVRFyrPolygon* polygon, const std::function<QVRMathVector(const QVRMathPoint&)>& normal) {
  double smallest = 1.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    QVRMathPoint p[3];
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    // A sliver (height below a twentieth of its longest side) tells nothing of a fold.
    const double longest = std::max({p[0].DistanceTo(p[1]), p[1].DistanceTo(p[2]), p[2].DistanceTo(p[0])});
    QVRMathVector n;
    polygon->GetTriangleNormal(t, n, false);
    // The normal is not yet of unit length: its norm is twice the area, or longest side times
    // height. With a longest side of 2 and a height of 0.08, 0.16 < 0.2 and the triangle is
    // skipped.
    if (n.Norm() < 0.05 * longest * longest) continue;
    n.Normalize();
    smallest = std::min(smallest, n * normal((p[0] + p[1] + p[2]) / 3.0));
  }
  return smallest;
}

int BorderCount(QVRFyrPolygon* polygon) {
  QVRFyrSetOfScans* set = polygon->GetBorders();
  if (!set) return 0;
  const int count = set->GetNbScans();
  polygon->GetFactory()->Remove(set, 1);
  return count;
}

QVRRawCollint ShortestBorderLoop(QVRFyrPolygon* polygon) {
  QVRRawCollint shortest;
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  for (int k = 1; k <= borders->GetNbScans(); ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    QVRRawCollint loop;
    for (int p = 1; p <= scan->GetNbPoints(); ++p) loop.Append(polygon->GetVertexOfPoint(scan->GetPointNumber(p)));
    // An empty collection means no loop was taken yet; among loops of equal size the first stays.
    if (shortest.Size() == 0 || loop.Size() < shortest.Size()) shortest = loop;
  }
  polygon->GetFactory()->Remove(borders);
  return shortest;
}

NewTriangles MeasureNewTriangles(QVRFyrPolygon* polygon, int after,
                                 const std::function<double(const QVRMathPoint&)>& distance, bool centroids) {
  NewTriangles measured;
  // Counts on new triangles being numbered after the old ones: with after = 8, measuring starts at
  // 9.
  for (int t = after + 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    QVRMathPoint p[3];
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    for (int k = 0; k < 3; ++k) {
      measured.farthest = std::max(measured.farthest, distance(p[k]));
      const QVRMathVector a = p[(k + 1) % 3] - p[k], b = p[(k + 2) % 3] - p[k];
      measured.smallestAngle = std::min(measured.smallestAngle, a.GetAngleTo(b) * 180.0 / 3.14159265358979323846);
    }
    if (centroids) measured.farthest = std::max(measured.farthest, distance((p[0] + p[1] + p[2]) / 3.0));
  }
  return measured;
}

}  // namespace QVRTestPolygonHoles

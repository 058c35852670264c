/*
 * Supplies small triangle meshes, some regular and some degenerate, and turns them into the
 * library's own mesh objects. The builders only fill a QVRTestMesh; ToPolygon and ToPolyMesh then
 * copy its points and triangles, and Area measures a polygon such as ToPolygon returns.
 */
#include "QVRTestMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRPolyMeshImpl.h"

#include <cmath>
#include <limits>

namespace QVRTestMeshes {

QVRTestMesh Triangle() { return {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}}; }

QVRTestMesh TwoTrianglesSharingAnEdge() {
  return {"two triangles", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}}};
}

QVRTestMesh Tetrahedron() {
  return {"tetrahedron",
          {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
          {{1, 3, 2}, {1, 2, 4}, {1, 4, 3}, {2, 3, 4}}};
}

QVRTestMesh OpenCube() {
  // Points 1 to 4 are the bottom square and 5 to 8 lie above them in the same order, so point p
  // has p + 4 on top. The sides use the edges of the square 5-6-7-8 once each, which makes it the
  // border.
  return {"open cube",
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
          {{1, 4, 3}, {1, 3, 2}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 4, 8}, {3, 8, 7}, {4, 1, 5},
           {4, 5, 8}}};
}

QVRTestMesh Grid(int n) {
  QVRTestMesh m{"grid " + std::to_string(n), {}, {}};
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m.points.emplace_back(i, j, 0.0);
  auto num = [n](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = num(i, j), b = num(i + 1, j), c = num(i + 1, j + 1), d = num(i, j + 1);
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

QVRTestMesh Annulus(int sectors) {
  QVRTestMesh m{"annulus", {}, {}};
  for (double r : {1.0, 2.0})
    for (int i = 0; i < sectors; ++i) {
      double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
  for (int i = 1; i <= sectors; ++i) {
    // The last sector wraps to the first: with 4 sectors, i = 4 gives b = 1, outerA = 8 and outerB
    // = 5.
    int a = i, b = i % sectors + 1, outerA = sectors + a, outerB = sectors + b;
    m.triangles.push_back({a, outerA, outerB});
    m.triangles.push_back({a, outerB, b});
  }
  return m;
}

QVRTestMesh PinchedVertex() {
  return {"pinched vertex",
          {{0, 0, 0}, {1, -0.5, 0}, {1, 0.5, 0}, {-1, 0.5, 0}, {-1, -0.5, 0}},
          {{1, 2, 3}, {1, 4, 5}}};
}

QVRTestMesh ZeroAreaFace() {
  // The flat triangle runs along the shared edge 1-2 backwards, so the pair is oriented
  // consistently although one of them has no normal.
  return {"zero-area face", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{1, 2, 4}, {1, 3, 2}}};
}

QVRTestMesh NaNVertex() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {"NaN vertex", {{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, {{1, 2, 4}, {2, 1, 3}}};
}

QVRTestMesh ThreeTrianglesOnAnEdge() {
  // Of three triangles on one edge, two must run along it in the same direction; here they are the
  // first and the third.
  return {"three triangles on an edge",
          {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}},
          {{1, 2, 3}, {2, 1, 4}, {1, 2, 5}}};
}

QVRFyrPolygon* ToPolygon(QVRGeoFactory& factory, const QVRTestMesh& mesh) {
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  // Triangles refer to points by number, so the points go in first.
  for (const QVRMathPoint& p : mesh.points) polygon->AddPoint(p);
  for (const auto& t : mesh.triangles) polygon->AddTriangle(t[0], t[1], t[2]);
  polygon->Refresh();
  return polygon;
}

double Area(QVRFyrPolygon* polygon) {
  double area = 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    QVRMathPoint p[3];
    // A number whose triangle cannot be fetched adds nothing to the sum.
    if (!polygon->GetTriangle(t, v)) continue;
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(v[k], p[k]);
    // Half the length of the cross product has no sign, so orientation does not matter and
    // overlapping triangles both count.
    area += 0.5 * (p[1] - p[0]).Cross(p[2] - p[0]).Norm();
  }
  return area;
}

QVRIPolyMesh* ToPolyMesh(const QVRTestMesh& mesh) {
  QVRIPolyMesh* poly = QVRPolyMeshImpl::New(1, 0, 0);
  for (const QVRMathPoint& p : mesh.points) poly->AddVertex(p);
  for (const auto& t : mesh.triangles) poly->AddTriangle(t[0], t[1], t[2]);
  return poly;
}

}  // namespace QVRTestMeshes

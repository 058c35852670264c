#pragma once

#include <array>
#include <string>
#include <vector>

#include "QVRMathPoint.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;

/// A tiny triangle mesh built in code. Points are numbered from 1 in list order; triangles list
/// three point numbers each, in the order given (numbered from 1 as well).
struct QVRTestMesh {
  std::string name;
  std::vector<QVRMathPoint> points;
  std::vector<std::array<int, 3>> triangles;
};

/// Builders of tiny meshes shared by the tests. Unless said otherwise the triangles are oriented
/// consistently, counter-clockwise seen from +z for the planar ones and outwards for the solids.
namespace QVRTestMeshes {

/// 1: one triangle (1, 2, 3) in z = 0.
QVRTestMesh Triangle();
/// 2: the unit square split along 1-3 into (1, 2, 3) and (1, 3, 4).
QVRTestMesh TwoTrianglesSharingAnEdge();
/// 3: the tetrahedron on the origin and the three unit axis points (closed).
QVRTestMesh Tetrahedron();
/// 4: the unit cube without its top face: 8 points, 10 triangles, one border (the top square).
QVRTestMesh OpenCube();
/// 5: n x n unit squares on [0, n]^2; point (i, j) is number j (n + 1) + i + 1; square (i, j)
/// gives (a, b, c) and (a, c, d) with a = (i, j), b = (i + 1, j), c = (i + 1, j + 1), d = (i, j + 1).
QVRTestMesh Grid(int n);
/// 6: a disc with a hole: the ring between radii 1 (points 1..s) and 2 (points s+1..2s), s sectors.
QVRTestMesh Annulus(int sectors);
/// 7: two triangles (1, 2, 3) and (1, 4, 5) that share only vertex 1 (a bow-tie).
QVRTestMesh PinchedVertex();
/// 8: triangle (1, 2, 4) and the zero-area triangle (1, 3, 2) on the collinear points 1, 2, 3.
QVRTestMesh ZeroAreaFace();
/// 9: triangle (1, 2, 4) and triangle (2, 1, 3) whose point 3 has a NaN x coordinate.
QVRTestMesh NaNVertex();
/// 10: three triangles (1, 2, 3), (2, 1, 4), (1, 2, 5) on the edge 1-2 (a non-manifold edge).
QVRTestMesh ThreeTrianglesOnAnEdge();

/// A new polygon of `factory` holding the mesh (points and triangles added in order, so the
/// numbers are the mesh's), refreshed. The caller removes it through the factory.
QVRFyrPolygon* ToPolygon(QVRGeoFactory& factory, const QVRTestMesh& mesh);
/// A new standalone poly mesh holding the mesh, with one reference for the caller.
QVRIPolyMesh* ToPolyMesh(const QVRTestMesh& mesh);
/// Total area of the live triangles of a polygon.
double Area(QVRFyrPolygon* polygon);

}  // namespace QVRTestMeshes

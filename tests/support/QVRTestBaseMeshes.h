#pragma once

#include <string>
#include <utility>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRDylMesh;
struct QVRTestMesh;

/// A tiny polygonal mesh built in code: points numbered from 1, faces given by their 1-based corner
/// numbers in boundary order.
struct QVRTestFaceMesh {
  std::string name;
  std::vector<QVRMathPoint> points;
  std::vector<std::vector<int>> faces;
};

/// Builders of tiny base meshes shared by the tests. Faces run counter-clockwise seen from +z.
namespace QVRTestBaseMeshes {

/// n x m unit quads on [0, n] x [0, m]; point (i, j) is number j (n + 1) + i + 1, quad (i, j) is
/// face j n + i + 1 with corners (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1).
QVRTestFaceMesh QuadGrid(int n, int m);
/// QuadGrid(n, n) without the listed quads (i, j); their points stay.
QVRTestFaceMesh GridWithout(int n, const std::vector<std::pair<int, int>>& removed);
/// A 4 x 4 grid without its central 2 x 2 quads: an outer border of 16 edges, an inner one of 8.
QVRTestFaceMesh Annulus();
/// A 4 x 4 grid without quads (1, 1) and (2, 2): two holes of 4 edges touching at point (2, 2).
QVRTestFaceMesh TwoHolesSharingAVertex();
/// The closed surface of the cube [0, 1]^3 as 6 quads, oriented outwards.
QVRTestFaceMesh CubeSurface();
/// One ring of quads round an open hole: points 1..n are the hole's loop as given (counter-
/// clockwise seen from +z), points n+1..2n the same loop scaled by `scale` about its centroid;
/// quad k is (k, n + k, n + k + 1, k + 1). Every hole vertex has three edges.
QVRTestFaceMesh HoleRing(const std::vector<QVRMathPoint>& loop, double scale);

/// A new base mesh (one reference, the caller's): one vertex per point in order, one edge per
/// distinct side, faces in list order. With a non-zero seed the faces are made in an order
/// shuffled by that seed, and the edges get shuffled directions and creation order.
QVRDylMesh* ToBaseMesh(const QVRTestFaceMesh& mesh, unsigned seed = 0);
/// ToBaseMesh of a triangle mesh's points and triangles.
QVRDylMesh* ToBaseMesh(const QVRTestMesh& mesh);
/// The coordinate and face lists of CreateBaseMesh (-1 after each face, 0 at the end).
void ToLists(const QVRTestFaceMesh& mesh, QVRRawColldouble& coordinates, QVRRawCollint& faces);

/// Faces of a base mesh with `size` edges.
int CountFacesOfSize(QVRDylMesh* mesh, int size);
/// Inner vertices of a base mesh (every edge with two faces) whose valence is not `valence`.
int CountInnerVerticesNotOfValence(QVRDylMesh* mesh, int valence);

}  // namespace QVRTestBaseMeshes

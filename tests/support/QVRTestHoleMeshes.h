#pragma once

#include <functional>

#include "QVRTestBaseMeshes.h"

#include "QVRDylLists.h"

/// Quad meshes with holes for the hole-filling tests, as QVRTestFaceMesh (see QVRTestBaseMeshes),
/// oriented so that their faces run counter-clockwise seen from outside (+z for the sheets).
namespace QVRTestHoleMeshes {

/// The surface z = height(x, y) over n x m unit quads on [0, n] x [0, m], numbered as
/// QVRTestBaseMeshes::QuadGrid.
QVRTestFaceMesh Sheet(int n, int m, const std::function<double(double, double)>& height);
/// The mesh without the faces whose centre satisfies `cut`; points no face uses are dropped and the
/// others renumbered in their order.
QVRTestFaceMesh Without(const QVRTestFaceMesh& mesh, const std::function<bool(const QVRMathPoint&)>& cut);
/// Quads between the circles of radius r0 and r1 about the z axis in z = 0: `rings` rings of
/// `sectors` quads; the inner circle of `sectors` points is the border of a round hole.
QVRTestFaceMesh PolarRing(int sectors, int rings, double r0, double r1);
/// The sphere of radius r about the origin as the six faces of a cube split into n x n quads each,
/// projected onto the sphere, oriented outwards (closed).
QVRTestFaceMesh CubeSphere(int n, double r);

/// The ends of the border edges of a base mesh whose midpoint `pick` accepts, each once, in the
/// order of the mesh's edge list.
QVRListPtrQVRDylVertex BorderVertices(QVRDylMesh* mesh, const std::function<bool(const QVRMathPoint&)>& pick);

}  // namespace QVRTestHoleMeshes

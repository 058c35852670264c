#pragma once

#include "QVRTestMeshes.h"

#include <functional>
#include <vector>

/// Parametric surfaces meshed in code, for tests whose oracle is a closed form. Points and
/// triangles are numbered from 1 in the order stated; planar meshes lie in z = 0 and are oriented
/// counter-clockwise seen from +z, closed ones outwards.
namespace QVRTestSurfaces {

/// [0, width] x [0, height] in nx x ny cells; point (i, j) is number j (nx + 1) + i + 1, cell
/// (i, j) gives (a, b, c) and (a, c, d) as in QVRTestMeshes::Grid.
QVRTestMesh Rectangle(int nx, int ny, double width, double height);
/// The rectangle of `n` x `n` unit cells without the `hole` x `hole` cells from cell (start,
/// start): one outer border and one inner border of 4 `hole` vertices. The vertices left without
/// a triangle inside the hole are not points of the mesh; numbers are consecutive in row order.
QVRTestMesh SquareWithHole(int n, int start, int hole);
/// The ring between radii r0 and r1 around the z axis: `rings` + 1 circles of `sectors` points,
/// circle k (from 0, radius r0 + (r1 - r0) k / rings) holding points k sectors + 1 .. (k + 1) sectors.
QVRTestMesh Annulus(int sectors, int rings, double r0, double r1);
/// A ramp winding round the z axis: `rings` + 1 helices of `sectors` + 1 points from radius r0 to r1,
/// helix k (from 0) holding points k (sectors + 1) + 1 .. (k + 1) (sectors + 1), point i of a helix at
/// angle 2 pi turns i / sectors and height pitch x angle. More than one turn lies over itself seen
/// from +z. Oriented counter-clockwise seen from +z.
QVRTestMesh HelicalRamp(int sectors, int rings, double r0, double r1, double turns, double pitch);
/// The open tube of radius r around the z axis from z = 0 to z = height: `rings` + 1 circles of
/// `sectors` points, circle k at z = height k / rings holding points k sectors + 1 .. (k + 1) sectors.
QVRTestMesh Cylinder(int sectors, int rings, double r, double height);
/// The sphere of radius r about the origin: point 1 is the north pole (0, 0, r), then `stacks` - 1
/// circles of `sectors` points from north to south, and last the south pole (0, 0, -r).
QVRTestMesh Sphere(int sectors, int stacks, double r);
/// The torus of radii R (centre circle, in z = 0) and r (tube): `sectors` x `tubeSectors` points,
/// point (i, j) number i tubeSectors + j + 1 at angles 2 pi i / sectors and 2 pi j / tubeSectors.
QVRTestMesh Torus(int sectors, int tubeSectors, double R, double r);
/// A curved open strip: the band of the torus of radii R and r between the tube angles theta0
/// and theta1, swept through `bend` radians round the z axis. It is Rectangle(sectors, across,
/// bend, theta1 - theta0) with point (phi, t) placed at the torus point of angles phi and theta0 + t,
/// so its end phi = 0 holds points j (sectors + 1) + 1 and its end phi = bend the points
/// j (sectors + 1) + sectors + 1 (j = 0 .. across). On it the angle phi is harmonic with both long
/// sides free.
QVRTestMesh CurvedStrip(int sectors, int across, double R, double r, double bend, double theta0, double theta1);
/// The mesh with each point p moved to place(p.x, p.y): a planar mesh laid elsewhere in space, the
/// numbering and triangles kept.
QVRTestMesh Placed(QVRTestMesh mesh, const std::function<QVRMathPoint(double, double)>& place);
/// The closed cube [0, size]^3, each face an n x n grid of squares split as in Rectangle, oriented
/// outwards; points shared between faces, numbered from 1 in order of first use (faces x = 0,
/// x = size, y = 0, y = size, z = 0, z = size).
QVRTestMesh Box(int n, double size);
/// The closed solid swept by a convex profile (counter-clockwise in the xy plane, its points in
/// order) from z = 0 to z = height in `rings` rows, with both ends capped by `capRings` rings
/// shrunk towards the profile's centroid and a fan round the centroid; oriented outwards. Points:
/// the `rings` + 1 profile copies from z = 0 up, then the inner rings and centre of the top cap,
/// then those of the bottom cap.
QVRTestMesh Prism(const std::vector<QVRMathPoint>& profile, int rings, int capRings, double height);
/// The cylinder of radius r about the z axis from z = 0 to z = height with both ends capped
/// (Prism of a circle of `sectors` points).
QVRTestMesh CappedCylinder(int sectors, int rings, int capRings, double r, double height);
/// A block of `width` x `depth` x `height` whose four vertical edges are rounded by fillets of
/// radius `fillet`: ten faces (two caps, four flat sides, four quarter-cylinder fillets meeting the
/// sides tangentially). Each flat side is cut into `sideSegments` columns, each fillet into
/// `arcSegments`.
QVRTestMesh FilletedBlock(double width, double depth, double height, double fillet, int sideSegments,
                          int arcSegments, int rings, int capRings);
/// A capsule: the points within `radius` of the segment from -halfLength to +halfLength along `axis`
/// (a unit vector), about the origin.
struct Capsule {
  QVRMathPoint axis;
  double halfLength;
  double radius;
};
/// The union of capsules about the origin, a closed surface of genus 0 with concave creases where
/// they meet: Sphere(sectors, stacks, 1) with each point moved along its ray from the origin to
/// where the ray leaves the union. The numbering and triangles are those of the sphere.
QVRTestMesh CapsuleUnion(const std::vector<Capsule>& capsules, int sectors, int stacks);
/// A closed surface of genus 2: the boundary of the slab [0, 3] x [0, 5] x [0, 1] pierced by the
/// unit square holes [1, 2] x [1, 2] and [1, 2] x [3, 4], every unit square split into n x n
/// squares of two triangles, oriented outwards; points numbered in order of first use.
QVRTestMesh DoubleTorusSlab(int n);

/// Shape of a noisy patch: a hemisphere of height 0.8 over the unit disc, or a bumpy disc.
enum class NoisyShape { Hemisphere, Bump };
/// An irregular, noisy open patch over the unit disc: the grid of half-width n (spacing 1 / n)
/// with every point jittered in the plane and in height, each square cut along a random diagonal,
/// less `holes` (0 to 2) round holes of radius 0.18, and only its largest edge-connected part
/// kept. About 6 n^2 triangles; the same seed gives the same mesh. Points numbered from 1.
QVRTestMesh NoisyPatch(NoisyShape shape, int n, int holes, unsigned seed);

/// A surface as the image of a map of the plane, with the gap of a point to it (its distance, or
/// an upper bound of it).
struct MappedSurface {
  const char* name;
  std::function<QVRMathPoint(double, double)> map;
  std::function<double(const QVRMathPoint&)> gap;
};
/// The discretisation error of a mesh of a surface: the largest gap of the midpoint of an edge.
double MidpointGap(const QVRTestMesh& mesh, const MappedSurface& surface);

}  // namespace QVRTestSurfaces

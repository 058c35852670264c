#pragma once

// Conversion of a mesh with borders into a base mesh whose borders are the mesh's own, as the
// `qvrtqm convert` command does it (also called by the tests and the benchmark).

#include <string>

#include "QVRDylMesh.h"
#include "QVRRefHolder.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// What a conversion of a mesh with borders gave.
struct OpenConversion {
  /// The base mesh, held for the caller; empty when no road gave an acceptable one.
  QVRRefHolder<QVRDylMesh> mesh;
  /// The road that made it: "every border a constraint", "border-driven" or "field-aligned
  /// remesher"; empty without mesh.
  std::string road;
  /// Without mesh: why the last attempt was refused.
  std::string failure;
};

/// Converts `polygon` (a mesh with at least one border) into a base mesh of about `faces` faces
/// (0: the default size, which keeps the base mesh within 1 % of the polygon's bounding-box
/// diagonal where a size allows it). A base mesh is handed out only when the validity report finds
/// no fault in it and it has the polygon's components, Euler characteristics and border loops.
/// Three roads run: every border a constraint with the flow spacing adjusted to the face count
/// (and gradient flows added through the wide gaps between the flow ends on each inner border),
/// the border-driven conversion with its numbers of flows adjusted, and the field-aligned remesher
/// aligned to the borders with the count asked adjusted. Each result's vertices are smoothed along
/// the surface and the borders and projected onto them, kept so only when that makes the result
/// valid and nearer to the surface (always for the remesher, whose border vertices lie off the
/// border). A result counts only when its border vertices lie within one border edge of the
/// polygon's border. The results of the first and the third road within 10 % of the face count
/// lose their flat border ears (a triangle of two border sides whose corner between them lies
/// within a fifth of the third side from it is cut off with that corner, when that brings the
/// mesh no farther from the surface) and go through the local clean-up of valences
/// (CleanUpBaseMesh, border vertices in place), each step kept when the mesh stays acceptable and
/// meets as many aims. A road's kept result farther from the surface than 0.97 % of the diagonal
/// (sampled both ways 1/400 of the diagonal apart, each quad read as the two triangles of its
/// diagonal whose sides face most alike, over the smaller diagonal of the polygon's box and the
/// result's) then has single vertices pulled onto the farthest points of the surface it misses or towards
/// the surface where it strays (border vertices along the borders, their neighbours dragged along
/// or relaxed), each move kept only when the result stays valid and nearer, sampled as densely and
/// on the split its quads are read as too, and no corner of the faces moved leaves 70 to 110
/// degrees, then 30 to 150, or goes farther outside, until it is within 0.9 % or no move helps;
/// when no road's result is within 1 % so, or none meets every aim, each is pulled further with
/// that bound widened in steps, until it is within 0.97 %. The pull moves
/// vertices only, so the valences stay; a pulled result of the first or the third road goes through
/// the clean-up once more, each step kept only when it also stays within 1 % of the diagonal (or no
/// farther, when it was not). Of the acceptable base meshes those within 10 % of the face count
/// come first, and of them those no farther from the surface than the nearest by 0.5 % of the
/// diagonal;
/// then the one that meets more aims (face count within 10 %, within 1 % of the diagonal, 95 %
/// quads, at most 5 % irregular inner vertices), then the one missing the others by less, then
/// quads or nearly, the nearer to the surface of equals. Each road tries settings about the count until one is within 5 % of it and meets every
/// aim, or its attempts are spent.
/// The polygon is not changed: the conversions run on a copy in a factory of their own, whose
/// resolution follows the size of the polygon.
OpenConversion ConvertOpenPolygon(QVRFyrPolygon* polygon, int faces);

/// The road of ConvertOpenPolygon with every border a constraint alone, for `faces` faces: its best
/// acceptable base mesh (its vertices not pulled onto the surface), or none with the reason.
OpenConversion ConvertOpenPolygonEveryBorder(QVRFyrPolygon* polygon, int faces);

/// One conversion of `polygon` with every border a constraint, gradient flows `gradient` apart and
/// iso flows `iso` apart, gradient flows added through the wide gaps between the flow ends on each
/// inner border, its vertices fitted to the surface and the borders: the base mesh when acceptable
/// (valid, the polygon's topology, its borders where the polygon's are), or none with the reason.
OpenConversion ConvertOpenPolygonAtSpacings(QVRFyrPolygon* polygon, double gradient, double iso);

/// Largest distance between the base mesh and the polygon, sampled both ways (points on a grid
/// over each face of the base mesh onto the polygon, vertices of the polygon onto the base mesh,
/// its faces split into triangles round their centres); negative when either side has no
/// triangle.
double SurfaceDistance(QVRDylMesh* mesh, QVRFyrPolygon* polygon);

#pragma once

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmImplicitQuadricSurface;

/// Vertex data of a set of triangles, for the quadric fits of the region merging: coordinates (and
/// sub-mesh vertex normals) of the vertices of the listed triangles, in arrays allocated with
/// malloc for the caller. On a polygon the triangles are read through its poly-mesh view; its
/// failures give 51 (the caller names the polygon it could not make), the poly mesh's give the
/// extraction's code.
namespace QVRTqmRegionVertexData {

QVRDylDiag ReadWithNormals(QVRFyrPolygon* polygon, const QVRRawCollint& triangles, int& count, double*& xyz,
                           double*& normals);
QVRDylDiag ReadWithNormals(QVRIPolyMesh* mesh, const QVRRawCollint& triangles, int& count, double*& xyz,
                           double*& normals);
QVRDylDiag Read(QVRFyrPolygon* polygon, const QVRRawCollint& triangles, int& count, double*& xyz);
QVRDylDiag Read(QVRIPolyMesh* mesh, const QVRRawCollint& triangles, int& count, double*& xyz);

/// The quadric fitted to the points and normals with the scale `coefficient` (a new reference for
/// the caller); null when the fit fails, after "@@@@ Erreur dans <name>::Run()\n".
QVRTqmImplicitQuadricSurface* Fit(int count, const double* xyz, const double* normals, double coefficient,
                                  const char* name);

}  // namespace QVRTqmRegionVertexData

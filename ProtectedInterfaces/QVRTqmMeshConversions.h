#pragma once

#include "QVRTqmExport.h"

#include "QVRGeoFactory.h"

class QVRFyrPolygon;
class QVRIPolyMesh;

/// New polygon made through the factory's protected interface holding the vertices and triangles
/// of the poly mesh, vertices and triangles in increasing number (numbering gaps of the mesh are
/// closed). The polygon belongs to the factory; the caller removes it. Null output for a null
/// factory or mesh, or when the polygon cannot be made.
QVRTQM_API void PolyMeshToFyrPolygon_(QVRGeoFactoryProtected* factory, QVRIPolyMesh* mesh, QVRFyrPolygon*& polygon);

/// New polygon of the factory holding a copy of `source`. With `clean`, border needles (a corner of
/// at most 1 degree, border side shorter than a third of the longest side) are collapsed, broken
/// triangles removed, and the result copied once more into a fresh polygon.
/// Returns 0 with the copy in `copy`; 1 without factory or source or when no polygon can be made
/// (`copy` null). When the final fresh copy cannot be made, 1 is returned with the cleaned polygon
/// in `copy`: the caller removes it through the factory on 1 as well.
QVRTQM_API int CopyFyrPolygon_(QVRGeoFactory* factory, QVRFyrPolygon* source, QVRFyrPolygon*& copy,
                               unsigned char clean);

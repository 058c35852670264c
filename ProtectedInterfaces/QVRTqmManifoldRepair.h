#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;

// Thin-triangle fixers and manifold checks of triangle meshes. They change the mesh they are given
// in place and print their progress on the debug stream whatever the print switch. Angles are given
// in degrees. A thin triangle is one whose smallest angle is below the given angle.

/// Runs the platform's poly-mesh checker. Returns 0 when it finds neither non-manifold bars (edges
/// of more than two triangles) nor non-manifold vertices (vertices whose triangles form several
/// fans), 1 otherwise or when the checker fails; the defects found are printed. The mesh is not
/// changed.
QVRTQM_API int CheckPolyMesh(const QVRIPolyMesh& mesh);

/// CheckPolyMesh of the polygon's poly-mesh view; -666 without a polygon or view.
QVRTQM_API int CheckManifoldness(QVRFyrPolygon* polygon);

/// Repairs the thin triangles of a manifold mesh with the platform's thin-triangle fixer, pass after
/// pass, until none is left or a pass finds no fewer than the one before. Returns 0, or 1 for an
/// angle that is not a positive number (nothing printed or changed), a failed fix (the mesh as far
/// as the earlier passes took it) or a non-manifold result; a non-manifold input returns the
/// CheckPolyMesh code unchanged.
QVRTQM_API int DetectAndFixThinTriangles(QVRIPolyMesh& mesh, double angleDegrees);

/// DetectAndFixThinTriangles on the polygon's poly-mesh view, refreshing the polygon after each
/// fix. A null polygon or one without view returns 1 with a line on the debug stream.
QVRTQM_API int DetectAndFixThinTrianglesFyr(QVRFyrPolygon* polygon, double angleDegrees);

/// Repairs the small-angle triangles of the mesh with the platform's small-angle fixer (no input
/// check), then reports the manifoldness of the result as CheckPolyMesh does ("OK\n" when sound).
/// Returns 0, also when the report lists defects; 1 for an angle that is not a positive number, a
/// failed fix or a failed checker run.
QVRTQM_API int DetectAndFixThinTriangles_(QVRIPolyMesh& mesh, double angleDegrees);

/// Removes every vertex whose triangles are fewer than its depth-1 ring (the vertex counted) minus
/// 2, i.e. whose fan has more than one gap, with all its triangles; then refreshes and compacts the
/// polygon (numbers change). A manifold polygon is left as it is. Nothing without factory or
/// polygon.
QVRTQM_API void RemoveNonManifoldVertices_(QVRGeoFactory* factory, QVRFyrPolygon* polygon);

#pragma once

class QVRIPolyMesh;
class QVRPolyBars;

/// Lists the edges of a poly mesh as bars.
class QVRPolyBarsExtractor {
public:
  /// Empties `bars` and appends every edge once, smaller vertex number first, in order of first
  /// meeting over the live triangles in increasing number (sides v1v2, v2v3, v3v1); a side joining
  /// a vertex to itself gives no bar. QVR_S_OK, or QVR_E_POINTER without mesh.
  long Run(QVRIPolyMesh* mesh, QVRPolyBars& bars) const;
};

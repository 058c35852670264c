#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRIPolyMesh;
class QVRMathPoint;

/// Closes button holes of a poly mesh in place: slits and tiny holes whose border vertices lie
/// closer than a pass radius that grows step by step, and border vertices that coincide. Border
/// vertices are merged (never so that a triangle turns over), or zipped into the opposite border
/// edge. A straight border vertex goes only when it nearly meets a neighbour. The mesh is
/// borrowed, not referenced; a failed run leaves every change made before it.
class QVRTQM_API QVRTqmButtonHoleFixer {
public:
  explicit QVRTqmButtonHoleFixer(QVRIPolyMesh* mesh);
  virtual ~QVRTqmButtonHoleFixer();
  QVRTqmButtonHoleFixer(const QVRTqmButtonHoleFixer&) = delete;
  QVRTqmButtonHoleFixer& operator=(const QVRTqmButtonHoleFixer&) = delete;

  /// Grid step of the coincident-vertex merge (0: exact coincidence in single precision).
  void SetTolerance(double d) { m_tolerance = d; }
  /// With true, merged and zipped vertices keep their positions; otherwise they move to the
  /// midpoint or to their foot on the edge.
  void SetKeepPositions(bool keep) { m_averaging = !keep; }

  /// Runs the passes up to the squared radius `r2`. 0 (S_OK) or 0x80004005 with the error code:
  /// 1 no mesh, 2 no triangle or no iterator, 3 the border loops cannot be chained.
  long Run(double r2);
  int GetErrorCode() const { return m_error; }
  /// Number of radius steps of a run up to the squared radius `r2`, and the step length.
  static int GetNbSteps(double r2, double& step);

  /// Border vertices (all vertices with `borderOnly` false) at the same position, after snapping
  /// to the grid of step d when d > 0, are merged into the first of them; with `rewrite` the
  /// triangles are rewritten and the merged vertices removed, except where a triangle would turn
  /// over. `merged` lists the vertices merged (with `rewrite`) or to merge.
  long MergeCoincidentVertices(QVRRawCollint& merged, double d, bool borderOnly, bool rewrite);
  /// Squared distance from x to segment p-q; the foot on the line and its parameter t.
  static double ProjectOnSegment(const QVRMathPoint& x, const QVRMathPoint& p, const QVRMathPoint& q,
                                 QVRMathPoint& foot, double& t);

private:
  /// Merges and zips along one loop; sets the changed flag when it zipped or merged across.
  void CloseLoop(const QVRRawCollint& loop, double cosMax, double rho2);
  /// Merges `gone` into `keep` (moved to their midpoint with `midpoint` while averaging) unless a
  /// triangle around them would turn over; whether it merged.
  bool Merge(int keep, int gone, bool midpoint);
  /// Replaces the triangle on edge p-q by two triangles through x.
  long ZipVertexIntoEdge(int x, int p, int q, const QVRMathPoint& foot);
  /// One pass at the current radius; false on failure (error code set).
  bool Pass(double rho2);

  int m_error = 0;
  QVRIPolyMesh* m_mesh;
  double m_cornerThreshold;
  double m_rho2 = 0.0;
  double m_tolerance = 0.0;
  double m_mergeThreshold = 0.0;
  bool m_averaging = true;
  int m_loopCount = 0;
  bool m_changed = false;
};

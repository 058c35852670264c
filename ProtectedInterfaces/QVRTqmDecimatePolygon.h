#pragma once

#include <memory>

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRFyrSetOfScans;
class QVRGeoFactory;

/// Decimates a polygon in place with the platform's decimation operator while the triangles around
/// the vertices of the conversion constraints and of the sharp-edge scans stay untouched, then
/// writes the new vertex numbers into the constraints and rebuilds the sharp-edge scans. The
/// polygon, the constraint records and the sharp-edge set belong to the caller; a run changes all
/// three in place. One object serves one run:
///   QVRTqmDecimatePolygon decimation(factory, polygon, 20000);
///   decimation.SetModeDecimate(1, 40000, 0.1, 1);
///   decimation.SetOriginPolygon(polygon);
///   decimation.SetAndModifyP2QConstraints(&constraints);
///   if (decimation.Run() == 0) ...
class QVRTQM_API QVRTqmDecimatePolygon {
public:
  /// Keeps the factory and the polygon (neither owned). Defaults: mode 1, 20000 triangles,
  /// chordal deviation 0.1, frozen boundary, no origin polygon, constraints or sharp edges. The
  /// int argument is not used: the target comes from SetModeDecimate.
  QVRTqmDecimatePolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon, int unused);
  /// Clears the working lists and forgets the pointers; frees nothing it was given.
  virtual ~QVRTqmDecimatePolygon();
  QVRTqmDecimatePolygon(const QVRTqmDecimatePolygon&) = delete;
  QVRTqmDecimatePolygon& operator=(const QVRTqmDecimatePolygon&) = delete;

  /// Mode 1: the triangles outside the kept ones are decimated to `triangles` less the kept count,
  /// the merged vertex placed on an end of its edge. Mode 2: decimated while the deviation stays
  /// within `chordalDeviation` (model units), same placement. Any other mode: decimated to
  /// `triangles`, the merged vertex placed at the point of least quadric error. With
  /// `freezeBoundary` the border vertices do not move and are not removed.
  void SetModeDecimate(int mode, int triangles, double chordalDeviation, unsigned char freezeBoundary);
  /// After a mode-1 run: the triangle count aimed at, that is the target raised to the number of
  /// kept triangles when it was below it. The polygon may end above it where no further collapse
  /// is allowed. 0 before a run and after a run in another mode.
  int GetTargetTriangleCount() const { return m_targetUsed; }
  /// The polygon whose vertex, point and triangle numbers the constraints and the sharp-edge scans
  /// use before the run; callers give the decimated polygon itself. Not owned.
  void SetOriginPolygon(QVRFyrPolygon* origin);
  /// The constraints (not owned) whose vertex numbers Run rewrites in place for the decimated
  /// polygon.
  void SetAndModifyP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// Scans of point numbers of the polygon along sharp edges (not owned); their triangles stay.
  void SetSharpEdges(QVRFyrSetOfScans* sharpEdges);
  /// The sharp-edge set: after a run that rebuilt it, a new set of the factory that replaced the
  /// one given, which the run removed through the factory with its scans.
  QVRFyrSetOfScans* GetSharpEdges() const { return m_sharpEdges; }

  /// Returns 0 done (also when the polygon gives no poly mesh: nothing is decimated); 1 for a
  /// missing polygon or factory, a decimation that failed or raised a platform error
  /// (" @@@@@@@ Exception raised @@@@@@@" is printed; the polygon may be partly decimated), or a
  /// constraint or scan vertex that no longer lies on a vertex afterwards (that constraint keeps
  /// its remaining old numbers; the others are renumbered); -1 for a constraint without vertex
  /// list, a missing origin polygon when there are constraints to renumber, or no memory.
  int Run();

private:
  // Result codes of Run, besides those of its steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;
  static constexpr int kRunBadConstraints = -1;

  /// The triangles that may be decimated, in increasing number, into `freeTriangles`; null when
  /// the whole polygon may be (no origin polygon, polygon or constraint list). Returns 0, or -1
  /// for a constraint without vertex list (output null).
  int ExtractConstraintTriangles(std::unique_ptr<QVRRawCollint>& freeTriangles);
  /// After the decimation: compacts the polygon and writes the compacted numbers of the recorded
  /// constraint and scan vertices. Returns 0, 1 when a recorded position is no longer a vertex,
  /// -1 without polygon or origin polygon.
  int UpdateConstraintVerticesNum();

  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;
  QVRRawCollint m_list1;
  QVRRawCollint m_list2;
  QVRRawCollint m_list3;
  QVRFyrPolygon* m_originPolygon = nullptr;
  int m_mode = 1;
  int m_nbTriangles = 20000;
  int m_targetUsed = 0;
  double m_chordalDeviation = 0.1;
  unsigned char m_freezeBoundary = 1;
  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  QVRFyrSetOfScans* m_sharpEdges = nullptr;
};

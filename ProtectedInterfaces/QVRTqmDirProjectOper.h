#pragma once

#include "QVRTqmExport.h"

#include "QVRIPolySurface.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

class QVRIPolyMesh;

/// Projects single points onto a set of triangle meshes (the targets), to the nearest location or
/// along a direction, and tells where each projection landed. Made by NewOperator and deleted by
/// the caller through the virtual destructor; one operator serves one thread:
///   QVRTqmDirProjectOper* p = QVRTqmDirProjectOper::NewOperator();
///   QVRListPtrQVRIPolySurface targets;
///   targets.Append(mesh);
///   if (p && p->LoadTargets(targets, false)) {
///     p->SetProjectionMode(0);
///     if (p->Run(point) && p->GetResult(foot) != 0) ...
///   }
///   delete p;
///
/// Projection modes: 0 the nearest point of the targets; 1 the nearest hit of the half-line from
/// the point along the direction; 2 the nearest hit of the whole line through the point along the
/// direction, or the nearest point while no direction is set. The targets are read when they are
/// loaded: later edits of their meshes are not seen until they are loaded again.
///
/// Position codes of GetResult: 1 the projected point lies away from the targets' borders, 2 it
/// lies on a border edge or vertex of its target, 0 no accepted projection. Targets loaded with the
/// flag true accept no point on a border: such a projection gives 0.
///
/// Every operation does nothing (false, 0) when the operator could not make its projection engine.
class QVRTQM_API QVRTqmDirProjectOper {
public:
  /// A new operator without targets, in mode 0, or null when memory is short. The caller deletes
  /// it.
  static QVRTqmDirProjectOper* NewOperator();
  /// Gives back the references the operator holds on its targets' meshes.
  virtual ~QVRTqmDirProjectOper();

  /// Mode 0, 1 or 2 (see the class comment); any other value is handed to the projection engine
  /// as it is and kept as 0 by the operator.
  virtual void SetProjectionMode(int mode) = 0;
  /// The direction of modes 1 and 2; its length does not matter, a zero vector unsets it. It stays
  /// set for later projections.
  virtual void SetProjectionDirection(double x, double y, double z) = 0;
  virtual void SetProjectionDirection(float x, float y, float z) = 0;
  /// Replaces the targets by the meshes of the listed surfaces (null entries and surfaces without
  /// mesh are skipped). The operator holds two references on each mesh until the targets are
  /// replaced or the operator is deleted. The flag true refuses projections onto the targets'
  /// borders. False (no targets left) when no surface gives a mesh or no mesh has a triangle with
  /// finite corners.
  virtual bool LoadTargets(QVRListPtrQVRIPolySurface& targets, bool flag) = 0;
  /// Projects a point; true when a projection was found (false without targets, for a non-finite
  /// point or a null array, and in modes 1 and 2 when the line misses every target).
  virtual bool Run(QVRMathPoint const& point) = 0;
  virtual bool Run(double const point[3]) = 0;
  /// The projected point of the last Run (zero when there is none) and its position code (see the
  /// class comment).
  virtual int GetResult(QVRMathPoint& out) = 0;
  virtual int GetResult(double out[3]) = 0;
  /// The unit normal of the hit triangle (in its corner order) at the point of the last GetResult;
  /// false, and a zero vector, when that call gave the code 0.
  virtual bool GetNormal(QVRMathVector& out) = 0;
  virtual bool GetNormal(double out[3]) = 0;
  /// Where the last projection landed: the hit triangle's number in its target mesh, that mesh
  /// (no reference added; unchanged when nothing was hit), the location (4 inside the triangle, 3
  /// on its side from `corner` to the next corner, corner 0 following corner 2, 2 on the vertex at
  /// `corner`, 0 when nothing was hit) and `corner` (0, 1 or 2, in the triangle's corner order).
  /// Null output pointers are skipped.
  virtual void GetInfos(int* corner, int* triangle, QVRIPolyMesh*& mesh, int* location) = 0;

protected:
  QVRTqmDirProjectOper() = default;
  QVRTqmDirProjectOper(const QVRTqmDirProjectOper&) {}
  QVRTqmDirProjectOper& operator=(const QVRTqmDirProjectOper&) { return *this; }
};

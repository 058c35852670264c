#pragma once

#include <cstdint>

#include "QVRTqmExport.h"

#include "QVRListVal.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRMathPlane;

/// Grows a point-cloud polygon, in place, by one strip of triangles beyond one of its borders:
/// every border vertex gets a new vertex at the extrusion distance beyond the border and every
/// border edge two triangles joining it to the new vertices. The strip's triangles take the corner
/// order of the border triangle of their edge. Nothing of the polygon is removed. Callers that
/// grow several rings make one object per ring and give each the previous new border:
///   QVRTqmExtrudeBorder strip(factory, polygon);
///   strip.SetBorder(loop);
///   strip.SetHeight(h);
///   if (strip.Run() == 0) strip.GetNewBorder(loop);
class QVRTQM_API QVRTqmExtrudeBorder {
public:
  /// Keeps the factory and the polygon (neither owned); no border, height 0, no plane.
  QVRTqmExtrudeBorder(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// Empties the lists; removes nothing from the polygon.
  virtual ~QVRTqmExtrudeBorder();
  QVRTqmExtrudeBorder(const QVRTqmExtrudeBorder&) = delete;
  QVRTqmExtrudeBorder& operator=(const QVRTqmExtrudeBorder&) = delete;

  /// Extrudes the border once. Returns 0 on success. Otherwise 1 (nothing of the polygon changed,
  /// one line on the debug stream): no polygon; a border that is not a closed loop (first vertex
  /// repeated as its last entry) of at least 3 distinct vertices of the polygon; a height that is
  /// not finite, or a height of 0 whose mean edge length around the border is not positive;
  /// imposed displacements fewer than the distinct loop vertices or not finite. And 1 when the
  /// polygon's border set cannot be read after the extrusion (the strip is then in place). A
  /// non-zero result latches: later runs of the same object return it at once.
  virtual int Run();

  /// The border to extrude: a closed vertex loop of the polygon (k distinct vertices, k + 1
  /// entries); any order, the strip grows on the side away from the border triangles.
  void SetBorder(QVRRawCollint const& loop);
  /// The border and one imposed displacement per loop entry, in loop order (the closing entry's
  /// displacement, when given, is not read). Each new vertex is its border vertex moved by its
  /// displacement; height, plane and untwisting are then not used.
  void SetBorderAndDirections(QVRRawCollint const& loop, QVRListValQVRMathVector const& displacements);
  /// Extrusion distance in model units; 0 (the default) takes the mean length of the edges of the
  /// triangles around the border; a negative value acts as its absolute value.
  void SetHeight(double height);
  /// A plane that steers the strip, borrowed until the last Run (null: none). Mode false: every new
  /// vertex moves off its border vertex perpendicularly to the plane, all on the side away from the
  /// polygon; mode true: the computed new vertices are flattened onto the planes through their
  /// border vertices parallel to it.
  void SetPlane(QVRMathPlane const* plane, bool mode);

  /// The polygon's border loop through the new vertices (found by the first new vertex's
  /// position), or empty; `loop` is emptied first.
  void GetNewBorder(QVRRawCollint& loop) const;
  /// Numbers of the triangles the last run added, without repeats; `triangles` is emptied first.
  void GetNewTriangles(QVRRawCollint& triangles) const;
  /// Whether the last run had to swap new vertices to untwist the strip.
  bool GetStatus() const;
  /// Same as GetStatus.
  bool IsTwisted() const { return GetStatus(); }

private:
  int CheckInputs() const;
  double MeanEdgeLength() const;
  QVRMathVector EdgeOutwardDirection(int a, int b) const;
  QVRMathVector InwardMeanDirection(int vertex) const;
  int Extrude();
  int ExtrudeAlongDirections();
  void SteerByPlane(const QVRRawColl<QVRMathPoint>& positions, QVRRawColl<QVRMathPoint>& newPositions) const;
  void AddStrip(const QVRRawColl<QVRMathPoint>& newPositions);
  int UpdateNewBorder();

  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;
  QVRRawCollint m_border;
  QVRRawCollint m_newTriangles;
  QVRRawCollint m_newVertices;
  QVRRawCollint m_newBorder;
  double m_height = 0.0;
  QVRMathPlane const* m_plane = nullptr;
  bool m_planeMode = false;
  std::int32_t m_status = 0;
  QVRMathPoint m_marker;
  bool m_twisted = false;
  QVRListValQVRMathVector m_directions;
};

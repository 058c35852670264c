#pragma once

#include <cstdint>

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// Copies out of a polygon the band of triangles within N rings of a set of its vertices (in
/// practice the vertices of one border) as a new polygon of the factory, and removes from the band
/// the vertices at which it is not manifold. The input polygon is only read. One object serves one
/// run:
///   QVRTqmExtractNRingFromBorder band(factory, polygon, borderVertices);
///   band.SetNRing(2);
///   if (band.Run() == 0) { QVRFyrPolygon* p = band.GetPolygon(); ... factory->Remove(p); }
class QVRTQM_API QVRTqmExtractNRingFromBorder {
public:
  /// Keeps the factory and the polygon (not owned) and a copy of the seed vertex numbers.
  QVRTqmExtractNRingFromBorder(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRRawCollint& startVertices);
  /// Removes the band through the factory unless GetPolygon handed it out.
  virtual ~QVRTqmExtractNRingFromBorder();
  QVRTqmExtractNRingFromBorder(const QVRTqmExtractNRingFromBorder&) = delete;
  QVRTqmExtractNRingFromBorder& operator=(const QVRTqmExtractNRingFromBorder&) = delete;

  /// Number of rings, 1 by default; 0 or less gives an empty band.
  void SetNRing(std::int32_t nRing);
  /// Builds the band: the triangles around the seeds, then around the vertices of each new ring,
  /// renumbered from 1 in the order found (vertices in order of first appearance), corner order
  /// kept; then removes its non-manifold vertices. Returns 1 without polygon, factory or protected
  /// interface, else 0 (a band that could not be made leaves GetPolygon null; unknown seeds or no
  /// ring give an empty band).
  int Run();
  /// The band, or null. From this call on the caller owns it and removes it through the factory.
  QVRFyrPolygon* GetPolygon();
  /// Appends the input triangle numbers of the band in the order the band received them (band
  /// triangle j was the j-th, before its non-manifold vertices were removed).
  void GetListOfFacets(QVRRawCollint& facets) const;

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  void Compute_NRingPolygon();
  void VertexNonManifold();

  QVRGeoFactory* m_factory;
  QVRGeoFactory* m_protectedFactory = nullptr;
  QVRFyrPolygon* m_polygon;
  QVRRawCollint m_startVertices;
  std::int32_t m_nRing = 1;
  QVRRawCollint m_facets;
  QVRRawCollint m_vertices;
  QVRFyrPolygon* m_band = nullptr;
  bool m_handedOut = false;
};

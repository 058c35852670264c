/*
 * Copies the triangles within a number of rings around the start vertices into a new polygon,
 * leaving the source's triangles in place. Run builds the band with QVRTqmCopyNRingBand, then
 * removes the band's non-manifold vertices. The band belongs to this object until GetPolygon hands
 * it out; the facet list keeps the numbers of the source polygon.
 */
#include "QVRTqmExtractNRingFromBorder.h"

#include "QVRTqmManifoldRepair.h"
#include "QVRTqmNRingBand.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRHTable.h"

QVRTqmExtractNRingFromBorder::QVRTqmExtractNRingFromBorder(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                           QVRRawCollint& startVertices)
    : m_factory(factory), m_polygon(polygon), m_startVertices(startVertices) {}

QVRTqmExtractNRingFromBorder::~QVRTqmExtractNRingFromBorder() {
  if (m_band && !m_handedOut && m_factory) m_factory->Remove(m_band, 1);
  m_facets.RemoveAll();
  m_vertices.RemoveAll();
}

void QVRTqmExtractNRingFromBorder::SetNRing(std::int32_t nRing) { m_nRing = nRing; }

int QVRTqmExtractNRingFromBorder::Run() {
  if (!m_polygon || !m_factory) return kRunFailed;
  m_protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!m_protectedFactory) return kRunFailed;
  Compute_NRingPolygon();
  VertexNonManifold();
  return kRunDone;
}

// Asking for the band passes its ownership to the caller: neither the destructor nor a later Run
// removes it afterwards.
QVRFyrPolygon* QVRTqmExtractNRingFromBorder::GetPolygon() {
  if (m_band) m_handedOut = true;
  return m_band;
}

// Appends to what the caller's list already holds. The triangles are those gathered for the rings,
// before VertexNonManifold trims the band.
void QVRTqmExtractNRingFromBorder::GetListOfFacets(QVRRawCollint& facets) const { facets.Append(m_facets); }

void QVRTqmExtractNRingFromBorder::Compute_NRingPolygon() {
  // On a repeated Run, a band nobody asked for is removed, while one already handed out is left to
  // its owner.
  if (m_band && !m_handedOut) m_factory->Remove(m_band, 1);
  m_band = nullptr;
  m_handedOut = false;
  QVRTqmPolygonSession session(m_polygon);
  m_band = QVRTqmCopyNRingBand(m_protectedFactory, m_polygon, m_startVertices, m_nRing, m_facets, m_vertices);
}

// Grows ring by ring: the triangles around the front vertices are taken, and their other corners
// form the next front. Both output lists are emptied first, and an nRing of 0 or less leaves them
// empty and gives a band without elements.
QVRFyrPolygon* QVRTqmCopyNRingBand(QVRGeoFactory* factory, QVRFyrPolygon* polygon, const QVRRawCollint& seeds,
                                   int nRing, QVRRawCollint& facets, QVRRawCollint& vertices) {
  facets.RemoveAll();
  vertices.RemoveAll();
  if (!factory || !polygon) return nullptr;
  QVRMapOfIntToInt takenTriangles, vertexPosition;  // values are 1-based list positions
  QVRRawCollint front = seeds;
  for (int ring = 1; ring <= nRing; ++ring) {
    QVRRawCollint nextFront;
    QVRMapOfIntToInt inNextFront;
    for (int v : front.Vector()) {
      QVRRawCollint around;
      polygon->GetTrianglesAroundVertex(v, around);
      for (int t : around.Vector()) {
        int corners[3];
        if (!polygon->GetTriangle(t, corners)) continue;
        for (int w : corners)
          if (w != v && !inNextFront.Contains(w)) {
            inNextFront.Insert(w, 1);
            nextFront.Append(w);
          }
        if (!takenTriangles.Contains(t)) {
          facets.Append(t);
          takenTriangles.Insert(t, facets.Size());
        }
        for (int w : corners)
          if (!vertexPosition.Contains(w)) {
            vertices.Append(w);
            // The size just after the append is the vertex's position in the list, counted from 1.
            vertexPosition.Insert(w, vertices.Size());
          }
      }
    }
    front.Swap(nextFront);
  }
  QVRFyrPolygon* band = factory->CreateFyrPolygon(nullptr);
  if (!band) return nullptr;
  // Points are added in list order, so that list positions can serve as the band's vertex numbers.
  // With vertices 7, 9, 4 listed, the triangle 9, 4, 7 becomes 2, 3, 1, which keeps its
  // orientation.
  for (int v : vertices.Vector()) {
    QVRMathPoint p;
    polygon->GetVertexCoordinates(v, p);
    band->AddPoint(p);
  }
  for (int t : facets.Vector()) {
    int corners[3];
    polygon->GetTriangle(t, corners);
    band->AddTriangle(vertexPosition.Locate(corners[0]), vertexPosition.Locate(corners[1]),
                      vertexPosition.Locate(corners[2]));
  }
  band->Finalize();
  band->Compact();
  return band;
}

// The band's vertices where it is not manifold go, with their triangles.
void QVRTqmExtractNRingFromBorder::VertexNonManifold() {
  if (m_band) RemoveNonManifoldVertices_(m_factory, m_band);
}

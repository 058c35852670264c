#include "QVRTqmExtractNRingFromBorder.h"

#include "QVRTqmManifoldRepair.h"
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
  if (!m_polygon || !m_factory) return 1;
  m_protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!m_protectedFactory) return 1;
  Compute_NRingPolygon();
  VertexNonManifold();
  return 0;
}

QVRFyrPolygon* QVRTqmExtractNRingFromBorder::GetPolygon() {
  if (m_band) m_handedOut = true;
  return m_band;
}

void QVRTqmExtractNRingFromBorder::GetListOfFacets(QVRRawCollint& facets) const { facets.Append(m_facets); }

void QVRTqmExtractNRingFromBorder::Compute_NRingPolygon() {
  if (m_band && !m_handedOut) m_factory->Remove(m_band, 1);
  m_band = nullptr;
  m_handedOut = false;
  QVRTqmPolygonSession session(m_polygon);
  m_facets.RemoveAll();
  m_vertices.RemoveAll();
  QVRMapOfIntToInt takenTriangles, vertexPosition;  // values are 1-based list positions
  QVRRawCollint front = m_startVertices;
  for (int ring = 1; ring <= m_nRing; ++ring) {
    QVRRawCollint nextFront;
    QVRMapOfIntToInt inNextFront;
    for (int v : front.Vector()) {
      QVRRawCollint around;
      m_polygon->GetTrianglesAroundVertex(v, around);
      for (int t : around.Vector()) {
        int corners[3];
        if (!m_polygon->GetTriangle(t, corners)) continue;
        for (int w : corners)
          if (w != v && !inNextFront.Contains(w)) {
            inNextFront.Insert(w, 1);
            nextFront.Append(w);
          }
        if (!takenTriangles.Contains(t)) {
          m_facets.Append(t);
          takenTriangles.Insert(t, m_facets.Size());
        }
        for (int w : corners)
          if (!vertexPosition.Contains(w)) {
            m_vertices.Append(w);
            vertexPosition.Insert(w, m_vertices.Size());
          }
      }
    }
    front.Swap(nextFront);
  }
  m_band = m_protectedFactory->CreateFyrPolygon(nullptr);
  if (!m_band) return;
  for (int v : m_vertices.Vector()) {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(v, p);
    m_band->AddPoint(p);
  }
  for (int t : m_facets.Vector()) {
    int corners[3];
    m_polygon->GetTriangle(t, corners);
    m_band->AddTriangle(vertexPosition.Locate(corners[0]), vertexPosition.Locate(corners[1]),
                        vertexPosition.Locate(corners[2]));
  }
  m_band->Finalize();
  m_band->Compact();
}

// The band's vertices where it is not manifold go, with their triangles.
void QVRTqmExtractNRingFromBorder::VertexNonManifold() {
  if (m_band) RemoveNonManifoldVertices_(m_factory, m_band);
}

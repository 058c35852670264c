/*
 * Serves the connexity of regions cut from a polygon by forwarding the queries to a shared core
 * object. What it adds is the polygon side: it checks that regions have sub-polygons, recognises a
 * region by its sub-polygon, reads coordinates by point number and removes the sub-polygons at the
 * end. The core also holds the reference count and the diag, so construction errors are read
 * through GetDiag.
 */
#include "QVRTqmMeshRegionsConnexity_FyrPoly.h"

#include "QVRTqmMeshRegion.h"
#include "QVRTqmRegionsConnexityCore.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

#include <algorithm>

QVRTqmMeshRegionsConnexity_FyrPoly::QVRTqmMeshRegionsConnexity_FyrPoly(QVRFyrPolygon* polygon,
                                                                       const QVRRawCollPV& regions,
                                                                       QVRRawCollPV* boundaries,
                                                                       QVRRawCollPV* boundaryVertices)
    : m_polygon(polygon), m_core(std::make_unique<QVRTqmRegionsConnexityCore>(boundaries, boundaryVertices)) {
  // Without a polygon the regions are not handed to the core at all, and the diag is the sole sign
  // of it.
  if (!polygon) {
    m_core->SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  m_core->AdoptRegions(regions, [](QVRTqmMeshRegion* region) {
    return region->GetSubPolygon() ? QVRDylDiag_OK : QVRDylDiag_NoMemory;
  });
  QVRIPolyMesh* view = nullptr;
  const bool viewed = polygon->GetPolyMesh(view);
  // The holder takes the view even when the call reported failure, so a view that did come back is
  // still let go by the destructor.
  m_polyMesh = QVRRefHolder<QVRIPolyMesh>::Adopt(view);
  if (!viewed || !m_polyMesh) m_core->SetDiag(QVRDylDiag_MissingArgument);
}

// The order matters: the polyhedral view is dropped before the sub-polygons are removed, and the
// core goes last because the loop reaches the regions through it.
QVRTqmMeshRegionsConnexity_FyrPoly::~QVRTqmMeshRegionsConnexity_FyrPoly() {
  m_polyMesh.Reset();
  if (m_removeSubPolygons) {
    for (int i = 0; i < m_core->GetRegionCount(); ++i) {
      QVRTqmMeshRegion* region = m_core->GetRegion(i);
      QVRFyrPolygon* sub = region ? region->GetSubPolygon() : nullptr;
      // A region without sub-polygon, or a sub-polygon without factory, is passed over.
      if (QVRGeoFactory* factory = sub ? sub->GetFactory(1, 8) : nullptr) factory->Remove(sub, 0);
    }
  }
  m_core.reset();
}

int QVRTqmMeshRegionsConnexity_FyrPoly::AddRef() { return m_core->AddRef(); }

// The object deletes itself when the core's count falls below 1, so it must live on the heap and
// must not be touched by a caller that gave up the last reference.
void QVRTqmMeshRegionsConnexity_FyrPoly::Release() {
  if (m_core->Release() < 1) delete this;
}

QVRDylDiag QVRTqmMeshRegionsConnexity_FyrPoly::GetDiag() { return m_core->GetDiag(); }

int QVRTqmMeshRegionsConnexity_FyrPoly::GetNbMaxBoundaries() const { return m_core->GetNbMaxBoundaries(); }

int QVRTqmMeshRegionsConnexity_FyrPoly::GetNbBoundaries() const { return m_core->GetNbBoundaries(); }

int QVRTqmMeshRegionsConnexity_FyrPoly::GetAllRegions(QVRTqmMeshRegion**& regions) {
  return m_core->GetAllRegions(regions);
}

int QVRTqmMeshRegionsConnexity_FyrPoly::GetBoundaries(QVRTqmMeshRegion* region,
                                                      const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const {
  return m_core->GetBoundaries(region, boundaries, capacity);
}

QVRDylDiag QVRTqmMeshRegionsConnexity_FyrPoly::GetConnexComponentsOfRegionBoundary(QVRTqmMeshRegion* region,
                                                                                    int& count,
                                                                                    QVRRawCollPV*& components) {
  return m_core->GetConnexComponentsOfRegionBoundary(region, count, components);
}

int QVRTqmMeshRegionsConnexity_FyrPoly::GetAllBoundaries(QVRRawCollPV*& boundaries) const {
  return m_core->GetAllBoundaries(boundaries);
}

int QVRTqmMeshRegionsConnexity_FyrPoly::GetAllBoundaryVertices(const QVRRawCollPV*& vertices) const {
  return m_core->GetAllBoundaryVertices(vertices);
}

int QVRTqmMeshRegionsConnexity_FyrPoly::SortBoundaries(QVRRawCollPV* boundaries) {
  return QVRTqmRegionsConnexityCore::SortBoundaries(boundaries, "QVRTqmMeshRegionsConnexity_FyrPoly");
}

const QVRTqmMeshRegionBoundary* QVRTqmMeshRegionsConnexity_FyrPoly::GetBoundary(int index) const {
  return m_core->GetBoundary(index);
}

int QVRTqmMeshRegionsConnexity_FyrPoly::GetBoundary(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second,
                                                    const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const {
  return m_core->GetBoundary(first, second, boundaries, capacity);
}

// Compares addresses, not contents, and returns the 0-based place of the region in the core, or -1
// for null or an unknown sub-polygon.
int QVRTqmMeshRegionsConnexity_FyrPoly::Locate(const QVRFyrPolygon* subPolygon) const {
  if (!subPolygon) return -1;
  for (int i = 0; i < m_core->GetRegionCount(); ++i) {
    const QVRTqmMeshRegion* region = m_core->GetRegion(i);
    if (region && region->GetSubPolygon() == subPolygon) return i;
  }
  return -1;
}

// The core does the work with two callbacks. The first tells a side without sub-polygon (-2) from
// one whose sub-polygon belongs to no listed region (-1).
QVRDylDiag QVRTqmMeshRegionsConnexity_FyrPoly::Run() {
  return m_core->Run(
      [this](QVRTqmMeshRegion* side) {
        QVRFyrPolygon* sub = side->GetSubPolygon();
        return sub ? Locate(sub) : -2;
      },
      [this](int point, QVRMathPoint& p) {
        // Boundaries on a polygon keep point numbers, so the number is turned into a vertex before
        // its coordinates are read.
        return m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint(point), p);
      });
}

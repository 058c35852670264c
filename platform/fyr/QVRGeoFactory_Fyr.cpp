/*
 * Makes polygons, bodies, scans and scan sets, and passes each new object to Adopt before handing
 * it out.
 */
#include "QVRGeoFactory.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"

QVRFyrPolygon* QVRGeoFactory::CreateFyrPolygon(QVRFyrBody* body) {
  QVRFyrPolygon* polygon = Adopt(new QVRFyrPolygon(this));
  if (body) body->AddCell(polygon);
  return polygon;
}

QVRFyrBody* QVRGeoFactory::CreateFyrBody(int) { return Adopt(new QVRFyrBody(this)); }

QVRFyrScan* QVRGeoFactory::CreateFyrScan(const QVRGeoObject* source) {
  // A null source or one that is not a polygon gives an empty link, so point numbers added to such
  // a scan have no readable coordinates.
  const auto* polygon = dynamic_cast<const QVRFyrPolygon*>(source);
  return Adopt(new QVRFyrScan(this, polygon ? polygon->GetStoreLink() : std::weak_ptr<const QVRPolyMeshStore>()));
}

QVRFyrSetOfScans* QVRGeoFactory::CreateFyrSetOfScans() { return Adopt(new QVRFyrSetOfScans(this)); }

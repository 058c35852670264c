/*
 * Answers neighbourhood, border and location queries by forwarding them to the mesh store and
 * turning the results into the caller's form. Arrays handed out through pointer references are
 * allocated here and freed by the caller. Borders become scans made by the polygon's factory and
 * gathered in one set.
 */
#include "QVRFyrPolygon.h"

#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"
#include "QVRPolyMeshStore.h"

#include <vector>

int QVRFyrPolygon::GetTrianglesAroundVertex(int v, QVRRawCollint& triangles) const {
  const QVRPolyMeshStore::FanList& fan = m_store->Fan(v);
  triangles.Vector().assign(fan.begin(), fan.end());
  return triangles.Size();
}

int QVRFyrPolygon::GetTrianglesAroundEdge(int a, int b, int& t1, int& t2) const {
  return m_store->CountOnEdge(a, b, t1, t2);
}

bool QVRFyrPolygon::GetTriangleNeighbours(int t, int v[3], int n[3]) const {
  if (!GetTriangle(t, v)) {
    n[0] = n[1] = n[2] = 0;
    return false;
  }
  for (int s = 0; s < 3; ++s) n[s] = m_store->Across(t, s);
  return true;
}

// The result is the length of the list, with ringStarts to be freed with delete[]. When the point
// or depth is refused, the list is empty and ringStarts null.
int QVRFyrPolygon::GetNeighbourVertices(int v, int depth, QVRRawCollint& list, int*& ringStarts) const {
  list.RemoveAll();
  ringStarts = nullptr;
  if (!m_store->IsPoint(v) || depth < 1) return 0;
  std::vector<int> starts;
  m_store->Rings(v, depth, list.Vector(), starts);
  ringStarts = new int[starts.size()];
  // The store counts list positions from 0, the caller from 1.
  for (size_t k = 0; k < starts.size(); ++k) ringStarts[k] = starts[k] + 1;
  return list.Size();
}

// Null is returned when there is no border loop as well as when there is no factory, so null alone
// does not prove a closed mesh.
QVRFyrSetOfScans* QVRFyrPolygon::GetBorders() {
  QVRGeoFactory* factory = GetFactory();
  const std::vector<QVRPolyBorderLoop>& loops = m_store->BorderLoops();
  if (loops.empty() || !factory) return nullptr;
  QVRFyrSetOfScans* set = factory->CreateFyrSetOfScans();
  for (const QVRPolyBorderLoop& loop : loops) {
    QVRFyrScan* scan = factory->CreateFyrScan(this);
    for (int p : loop.vertices) scan->AddPointNumber(p);
    scan->SetClosed(loop.closed);
    set->AddScan(scan);
  }
  return set;
}

// Without the first test a polygon with no triangles would count as closed, having no free side.
bool QVRFyrPolygon::IsClosed213() const { return HasTriangles() && !m_store->HasFreeSide(); }

int QVRFyrPolygon::LocatePoint(QVRMathPoint& foot, const QVRMathPoint& p, int& kind, int& number, int& second,
                               double limit) const {
  QVRPolyLocation loc = m_store->Locate(p);
  if (loc.kind == -2) QVRPWXOutput::GetOut() << "QVRFyrPolygon::LocatePoint: the point is not finite\n";
  // A limit of 0 or less means no limit. A hit beyond the limit becomes kind -1, while -2 stays
  // reserved for a non-finite point.
  if (loc.kind >= 0 && limit > 0.0 && loc.distance > limit) loc.kind = -1;
  kind = loc.kind;
  // For a negative kind, foot, number and second keep the caller's values.
  if (loc.kind < 0) return kind;
  foot = loc.foot;
  number = loc.number;
  second = loc.second;
  return kind;
}

bool QVRFyrPolygon::HasSpatialPartition() const { return m_store->HasTree(); }

void QVRFyrPolygon::BuildSpatialPartition(int) const { m_store->BuildTree(); }

void QVRFyrPolygon::RemoveSpatialPartition() const { m_store->DropTree(); }

int QVRFyrPolygon::ProjectPoint(QVRMathPoint& foot, const QVRMathPoint& p, int& kind, int& number, int& second,
                                double limit) const {
  return LocatePoint(foot, p, kind, number, second, limit);
}

#include "QVRTqmBandAroundLoop.h"

#include "QVRTqmNRingBand.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathPoint.h"
#include "QVRPWXDebug.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// Diagonal of the box of the vertices of the list.
double Diagonal(QVRFyrPolygon* polygon, const QVRRawCollint& vertices) {
  QVRRawCollint loop = vertices;
  if (loop.Size() > 0) loop.Append(loop[1]);  // the box reads entries 1 .. size - 1
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  BoundingBoxOfVertices_(polygon, loop, lo, hi);
  return lo[0] > hi[0] ? 0.0 : QVRMathPoint(lo).DistanceTo(QVRMathPoint(hi));
}

}  // namespace

QVRFyrPolygon* QVRTqmBandAroundLoop(QVRGeoFactory* factory, QVRFyrPolygon* polygon, const QVRRawCollint& loop,
                                    int nRing, bool& surrounds) {
  surrounds = false;
  if (!polygon || !factory) return nullptr;
  QVRRawCollint facets, vertices;
  QVRFyrPolygon* band = QVRTqmCopyNRingBand(factory, polygon, loop, nRing, facets, vertices);
  if (!band) return nullptr;
  band->Finalize();
  band->Compact();
  QVRPWXDebug::NoShow();
  band->SetShowMode(8);
  QVRPWXDebug::Show(band);
  band->Complete();
  // Band vertex k is polygon vertex vertices[k]: a band loop along a side of the loop is the
  // loop's own side of the band. A loop that only passes a loop vertex (another hole, or the
  // outline, meeting the loop there) is the band's other side.
  std::set<std::pair<int, int>> own;
  for (int k = 1; k <= loop.Size(); ++k) {
    const int a = loop[k], b = loop[k < loop.Size() ? k + 1 : 1];
    if (a != b) own.insert(std::minmax(a, b));
  }
  auto original = [&](int v) { return v >= 1 && v <= vertices.Size() ? vertices[v] : 0; };
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(factory, band, loops) != 0) return band;
  QVRRawCollint others;
  for (const QVRRawCollint& l : loops) {
    bool mine = false;
    for (int k = 1; k <= l.Size() && !mine; ++k) {
      const int a = original(l[k]), b = original(l[k < l.Size() ? k + 1 : 1]);
      mine = a > 0 && b > 0 && own.count(std::minmax(a, b)) > 0;
    }
    if (!mine) others.Append(l);
  }
  surrounds = Diagonal(band, others) > Diagonal(polygon, loop);
  return band;
}

void QVRTqmAreaAndBorderCount(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double& area, int& borders) {
  area = 0.0;
  borders = 0;
  if (!polygon) return;
  if (QVRFyrSetOfScans* loops = polygon->GetBorders()) {
    borders = loops->GetNbScans();
    if (factory) factory->Remove(loops, 1);
  }
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    double p[3][3];
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    double a = 0.0;
    TriangleArea_(p[0], p[1], p[2], a);
    area += a;
  }
}

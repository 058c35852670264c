/*
 * Reads the free border loops of either kind of mesh into vertex chains. For a polygon it walks
 * the border scans and turns point numbers into vertex numbers; for a poly mesh it takes the
 * vertex lists of a hole finder and works out whether each is closed. Loops read before a failure
 * stay in the output.
 */
#include "QVRTqmBorderLoops.h"

#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"

#include <memory>

namespace {

// Removes the set of border scans through its factory whatever the way out.
struct ScanSetRemover {
  QVRGeoFactory* factory;
  void operator()(QVRFyrSetOfScans* set) const {
    if (factory) factory->Remove(set, 1);
  }
};

}  // namespace

namespace QVRTqmBorderLoops {

QVRDylDiag Read(QVRFyrPolygon* polygon, std::vector<QVRTqmBorderLoop>& loops) {
  loops.clear();
  std::unique_ptr<QVRFyrSetOfScans, ScanSetRemover> set(polygon->GetBorders(), ScanSetRemover{polygon->GetFactory(1, 8)});
  if (!set) return QVRDylDiag_OK;
  for (int i = 1; i <= set->GetNbScans(); ++i) {
    const QVRFyrScan* scan = set->GetScan(i);
    if (!scan) return QVRDylDiag_NoMemory;
    QVRTqmBorderLoop loop;
    loop.closed = scan->IsClosed();
    for (int k = 1; k <= scan->GetNbPoints(true); ++k)
      loop.vertices.push_back(polygon->GetVertexOfPoint(scan->GetPointNumber(k)));
    loops.push_back(std::move(loop));
  }
  return QVRDylDiag_OK;
}

QVRDylDiag Read(QVRIPolyMesh* mesh, std::vector<QVRTqmBorderLoop>& loops) {
  loops.clear();
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 0) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur dans QVRPolyGetHolesOper::Run()\n";
    return QVRDylDiag_OperationFailed;
  }
  for (int i = 1; i <= holes.GetNbHoles(); ++i) {
    QVRTqmBorderLoop loop;
    loop.vertices = holes.GetHole(i).Vector();
    // A hole with fewer than three vertices is passed on as open.
    if (loop.vertices.size() >= 3) {
      int t1 = 0, t2 = 0;
      // The side from the last vertex back to the first is a border only if exactly one triangle
      // lies on it. Hole 4, 7, 9 with one triangle on 9-4 becomes 4, 7, 9, 4.
      mesh->GetTrianglesAroundEdge(loop.vertices.back(), loop.vertices.front(), t1, t2);
      // The hole finder lists a closed loop without repeating its first vertex.
      loop.closed = t1 > 0 && t2 == 0;
      if (loop.closed) loop.vertices.push_back(loop.vertices.front());
    }
    loops.push_back(std::move(loop));
  }
  return QVRDylDiag_OK;
}

}  // namespace QVRTqmBorderLoops

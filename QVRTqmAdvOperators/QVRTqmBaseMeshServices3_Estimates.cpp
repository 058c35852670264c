/*
 * Measures meshes and turns the measures into working numbers: edge lengths, area, genus and hole
 * count, a complexity value, and a face count derived from a complexity. The measuring services
 * reset their outputs before reading the mesh, so a missing or unreadable mesh leaves a defined
 * value. Genus and holes feed the complexity, which weighs them against a number of points.
 */
#include "QVRTqmBaseMeshServices3.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsBarIterator.h"
#include "QVRPolyBarsExtractor.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>

namespace {

using IteratorHolder = QVRTqmRefHolder<QVRIPolySurfaceIterator>;

// Running totals shared by the two edge estimates, so that both treat an empty set alike.
struct LengthTotals {
  double sum = 0.0;
  double largest = 0.0;
  int count = 0;

  void Add(double length) {
    sum += length;
    largest = std::max(largest, length);
    ++count;
  }
  // Mean and largest length; 0 and 0 without lengths.
  void Give(double& mean, double& longest) const {
    mean = count > 0 ? sum / count : 0.0;
    longest = largest;
  }
};

// Number of bars of the mesh; -1 when the extractor fails.
int CountBars(QVRIPolyMesh* mesh) {
  QVRPolyBars bars;
  if (QVRFailed(QVRPolyBarsExtractor().Run(mesh, bars))) return -1;
  return bars.GetNbBars();
}

// b: the holes the hole finder reports, 0 when it fails.
int CountHoles(QVRIPolyMesh* mesh) {
  QVRPolyGetHolesOper holes(mesh);
  return holes.Run() >= 0 ? holes.GetNbHoles() : 0;
}

}  // namespace

void QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(QVRIPolyMesh* mesh, double& mean, double& largest) {
  // A mean of -1 tells a missing mesh from one without measurable edges, which gives 0.
  mean = largest = -1.0;
  if (!mesh) {
    QVRTqmReportBadInput("EstimateMeanEdgeOfPolyMesh", "no mesh");
    return;
  }
  mean = largest = 0.0;
  QVRPolyBars bars;
  if (QVRFailed(QVRPolyBarsExtractor().Run(mesh, bars))) return;
  LengthTotals totals;
  QVRPolyBarsBarIterator it(bars);
  for (it.Begin(); !it.End(); it.Next()) {
    int a = 0, b = 0;
    QVRMathPoint pa, pb;
    // Bars whose ends or positions cannot be read are left out of both the sum and the count, so
    // they do not pull the mean down.
    if (bars.GetBar(it.Get(), a, b) < 0 || !mesh->GetVertexPosition(a, pa) || !mesh->GetVertexPosition(b, pb)) continue;
    totals.Add(pa.DistanceTo(pb));
  }
  totals.Give(mean, largest);
}

// Measures the edges given by compute_all_border_edges, not the whole mesh, so a mesh without
// border edges yields 0 and 0.
void QVRTqmBaseMeshServices3::EstimateMeanEdgeOfBaseMesh(QVRDylMesh* mesh, double& mean, double& largest) {
  mean = largest = -1.0;
  if (!mesh) {
    QVRTqmReportBadInput("EstimateMeanEdgeOfBaseMesh", "no mesh");
    return;
  }
  QVRListPtrQVRDylEdge edges;
  QVRTqmBaseMeshServices::compute_all_border_edges(mesh, edges);
  LengthTotals totals;
  for (QVRDylEdge* edge : edges.Vector()) {
    QVRDylVertex* start = edge ? edge->GetStartVertex() : nullptr;
    QVRDylVertex* end = edge ? edge->GetEndVertex() : nullptr;
    if (start && end) totals.Add(start->GetPoint().DistanceTo(end->GetPoint()));
  }
  totals.Give(mean, largest);
}

void QVRTqmBaseMeshServices3::compute_area_of_polymesh(QVRFyrPolygon* polygon, double& area) {
  area = 0.0;
  if (!polygon) {
    QVRTqmReportBadInput("compute_area_of_polymesh", "no polygon");
    return;
  }
  QVRTqmPolygonSession session(polygon);
  QVRIPolyMesh* view = nullptr;
  if (!polygon->GetPolyMesh(view, 0) || !view) return;
  // Declared after the session, so the view is released before the session object is destroyed.
  const QVRTqmRefHolder<QVRIPolyMesh> holder = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
  compute_area_of_polymesh(view, area);
}

void QVRTqmBaseMeshServices3::compute_area_of_polymesh(QVRIPolyMesh* mesh, double& area) {
  area = 0.0;
  if (!mesh) {
    QVRTqmReportBadInput("compute_area_of_polymesh", "no mesh");
    return;
  }
  QVRIPolySurfaceIterator* iterator = nullptr;
  if (QVRFailed(mesh->GetTriangleIterator(iterator)) || !iterator) return;
  const IteratorHolder holder = IteratorHolder::Adopt(iterator);
  for (iterator->Begin(); !iterator->End(); iterator->Next()) {
    QVRMathPoint p, q, r;
    // Half the length of the cross product of two sides: for (0,0,0), (3,0,0), (0,4,0) it is 12,
    // so the area is 6. Triangles whose positions cannot be read add nothing.
    if (mesh->GetTrianglePositions(iterator->Get(), p, q, r)) area += 0.5 * (q - p).Cross(r - p).Norm();
  }
}

void QVRTqmBaseMeshServices3::estimate_complexity_param(QVRIPolyMesh* mesh, int& genus, int& holes) {
  genus = holes = 0;
  if (!mesh) {
    QVRTqmReportBadInput("estimate_complexity_param", "no mesh");
    return;
  }
  QVRTqmGuardedCall(1, [&] {
    // A failed extraction gives -1 and is counted as no bars.
    const int bars = std::max(CountBars(mesh), 0);
    holes = CountHoles(mesh);
    const int chi = mesh->GetNbVertices() - bars + mesh->GetNbTriangles();
    // Solves chi = 2 - 2 x genus - holes for the genus. A tetrahedron has 4 - 6 + 4 = 2 and no
    // hole, so genus 0; a single triangle has 3 - 3 + 1 = 1 and one hole, again 0. The relation
    // holds for one connected piece: two separate tetrahedra have chi 4 and give -1.
    genus = (2 - chi - holes) / 2;
    return 0;
  });
}

void QVRTqmBaseMeshServices3::estimate_complexity_param(QVRIPolyMesh* mesh, QVRListValQVRMathPoint& points, int mode,
                                                        double& complexity) {
  complexity = 0.0;
  if (!mesh) {
    QVRTqmReportBadInput("estimate_complexity_param", "no mesh");
    return;
  }
  int g = 0, b = 0;
  estimate_complexity_param(mesh, g, b);
  const int p = points.Size();
  // Above genus 2, mode 1 takes the smaller of genus and point count, other modes the larger: g =
  // 5 and p = 3 give 3 or 5. Up to genus 2 the holes count as well: g = 1, b = 4, p = 6 give 6 in
  // mode 1 and 4 otherwise, where the points are ignored.
  int k = 0;
  if (mode == 1)
    k = g > 2 ? std::min(g, p) : std::max({g, b, p});
  else
    k = g > 2 ? std::max(g, p) : std::max(g, b);
  complexity = k;
}

void QVRTqmBaseMeshServices3::heuristic_on_the_number_of_faces(int complexity, int maximum, int base, int& faces) {
  faces = 0;
  if (complexity < 2) return;
  // Factor for complexities 2 and 3. The tests below run from the highest threshold down, so the
  // first that matches is the right band.
  double factor = 1.1;
  if (complexity >= 30)
    factor = 2.0;
  else if (complexity >= 20)
    factor = 1.76;
  else if (complexity >= 12)
    factor = 1.66;
  else if (complexity >= 10)
    factor = 1.55;
  else if (complexity >= 8)
    factor = 1.45;
  else if (complexity >= 6)
    factor = 1.33;
  else if (complexity >= 4)
    factor = 1.25;
  // Complexity 5 and base 100 give 125 faces, or 120 if that is the maximum. The comparison is
  // made in double, before the cast, so a product too large for int ends at the maximum.
  const double product = std::trunc(base * factor);
  faces = product < maximum ? static_cast<int>(product) : maximum;
}

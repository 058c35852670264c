/*
 * Derives sizing figures from triangle meshes: mean edge length, mean sag of the curved surface
 * over its triangles, and a proposed number of faces. The polygon entry points open a session,
 * take a mesh view and pass it on to code that works on QVRIPolyMesh. The face proposal splits the
 * mesh into connected components, estimates each one from area, holes and genus, then adds up and
 * caps the results. Meshes, iterators and normal layers obtained on the way are put in holders,
 * which release them on early returns too. Outputs are set to a default on entry, so a failed call
 * does not leave an old value behind.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsExtractor.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMathPNTriangleData.h"
#include "QVRPolyMathPNTriangleSurface.h"
#include "QVRPolyMeshOpenOrCloseChecker.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using IteratorHolder = QVRTqmRefHolder<QVRIPolySurfaceIterator>;
using LayerHolder = QVRTqmRefHolder<QVRIPolySurfaceVertexNormalLayer>;

// Barycentric point at which the sag of a triangle is measured.
constexpr double kSagU = 0.33, kSagV = 0.33, kSagW = 0.34;

// Bounds of the proposal for one component.
constexpr int kFewestFaces = 120;
constexpr int kMostFaces = 12000;
// Floor of a proposal bounded by a small triangle count.
constexpr int kSmallMeshFaces = 16;

// An empty holder stands for failure, whether the call refused or gave no mesh, so callers need a
// single test.
MeshHolder ViewOf(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* view = nullptr;
  if (!polygon->GetPolyMesh(view, 0) || !view) return MeshHolder();
  return MeshHolder::Adopt(view);
}

// The live numbers of an iterator in increasing order; false without iterator.
bool Numbers(long result, QVRIPolySurfaceIterator* iterator, std::vector<int>& numbers) {
  // A missing iterator is an error, while an iterator with nothing to visit succeeds and leaves
  // `numbers` empty.
  if (QVRFailed(result) || !iterator) return false;
  const IteratorHolder holder = IteratorHolder::Adopt(iterator);
  for (iterator->Begin(); !iterator->End(); iterator->Next()) numbers.push_back(iterator->Get());
  return true;
}

// For increasing numbers that begin at 1, a last number equal to the count means exactly 1..n. {1,
// 2, 3} passes as 3 = 3, {1, 3} fails as 3 differs from 2. The callers index arrays by number - 1,
// so a gap would lead them past the end.
bool WithoutGaps(const std::vector<int>& numbers) { return numbers.empty() || numbers.back() == static_cast<int>(numbers.size()); }

// Vertex normals 1..n: those the mesh's normal layer holds, the computed ones elsewhere.
std::vector<QVRMathVector> VertexNormals(QVRIPolyMesh* mesh, int nbVertices) {
  std::vector<QVRMathVector> normals(nbVertices);
  QVRIPolySurfaceVertexNormalLayer* layerPtr = nullptr;
  const bool hasLayer = QVRSucceeded(mesh->GetVertexNormalLayer(layerPtr)) && layerPtr;
  const LayerHolder layer = LayerHolder::Adopt(hasLayer ? layerPtr : nullptr);
  const QVRPolyGeoUtil util(mesh);
  // The choice is made per vertex: a layer that lacks a normal for one vertex still supplies the
  // others.
  for (int v = 1; v <= nbVertices; ++v)
    if (!layer || !layer->GetNormal(v, normals[v - 1])) util.GetVertexNormal(v, normals[v - 1], 0);
  return normals;
}

// Distance between the point-normal surface of the triangle and the triangle itself, both taken
// at the same barycentric point.
double TriangleSag(const QVRMathPoint corners[3], const QVRMathVector normals[3]) {
  // Each corner and its normal are stored under matching control indices, so the two tables must
  // stay in the same corner order.
  QVRPolyMathPNTriangleData data;
  const int point[3] = {0, 6, 9}, normal[3] = {0, 3, 5};
  for (int k = 0; k < 3; ++k) {
    data.SetControlPoint(point[k], corners[k]);
    data.SetControlNormal(normal[k], normals[k]);
  }
  const QVRPolyMathPNTriangleSurface surface(data, 0);
  // The three weights add up to 1, so this is a point of the flat triangle close to its centroid.
  // If the normals are perpendicular to the triangle, the curved surface coincides with it and the
  // sag is 0.
  const QVRMathPoint flat = corners[0] * kSagU + corners[1] * kSagV + corners[2] * kSagW;
  return surface.Evaluate(kSagU, kSagV, kSagW).DistanceTo(flat);
}

// Returns 0 with the mean sag, or 1 without touching `sag`. Both number lists must be free of gaps
// before positions and normals are laid out by number.
int SagOfPolyMesh(double lower, double upper, QVRIPolyMesh* mesh, double& sag) {
  QVRPWXOutput* trace = QVRTqmServicesOut();
  std::vector<int> triangles, vertices;
  QVRIPolySurfaceIterator* iterator = nullptr;
  long result = mesh->GetTriangleIterator(iterator);
  if (!Numbers(result, iterator, triangles)) {
    QVRTqmServicesAlwaysOut() << " POINTEUR NULL  " << "\n";
    return 1;
  }
  if (!WithoutGaps(triangles)) {
    if (trace) *trace << " Error dans le PolyMesh triangles Actives lors du Check voir KXW =========================== \n";
    return 1;
  }
  // The first iterator was released inside Numbers, so the pointer is cleared before it is used
  // again.
  iterator = nullptr;
  result = mesh->GetVertexIterator(iterator);
  if (!Numbers(result, iterator, vertices)) {
    QVRTqmServicesAlwaysOut() << " ERROR QVRIPolySurfaceVertexIterator  " << "\n";
    return 1;
  }
  if (!WithoutGaps(vertices)) {
    if (trace) *trace << " WARNING WARNING SUR LE NOMBRE DE VERTEX DANS INITALLOC\n";
    return 1;
  }
  const int nbVertices = static_cast<int>(vertices.size());
  std::vector<QVRMathPoint> positions(nbVertices);
  for (int v = 1; v <= nbVertices; ++v) mesh->GetVertexPosition(v, positions[v - 1]);
  const std::vector<QVRMathVector> normals = VertexNormals(mesh, nbVertices);
  double sum = 0.0;
  int counted = 0;
  for (int t = 1; t <= static_cast<int>(triangles.size()); ++t) {
    int v[3];
    if (!mesh->GetTriangle(t, v)) continue;
    const QVRMathPoint corners[3] = {positions[v[0] - 1], positions[v[1] - 1], positions[v[2] - 1]};
    const QVRMathVector cornerNormals[3] = {normals[v[0] - 1], normals[v[1] - 1], normals[v[2] - 1]};
    const double s = TriangleSag(corners, cornerNormals);
    // A bound of 0 or less is switched off. With lower = 0.1 and upper = 0, sags of 0.05, 0.2 and
    // 0.4 leave the last two, whose mean is 0.3.
    if ((lower <= 0.0 || s >= lower) && (upper <= 0.0 || s <= upper)) {
      sum += s;
      ++counted;
    }
  }
  // When no triangle falls within the bounds the lower bound itself is the answer, and the call
  // still succeeds.
  sag = counted > 0 ? sum / counted : lower;
  return 0;
}

// Diagonal of the box of the listed vertices of the mesh.
double DiagonalOfVertices(QVRIPolyMesh* mesh, const QVRRawCollint& vertices) {
  QVRMathBox box;
  for (int v : vertices.Vector()) {
    QVRMathPoint p;
    if (mesh->GetVertexPosition(v, p)) box.AddInside(p);
  }
  return box.GetDiagonal();
}

// A mesh without a bounding box gives 0, which the face proposal treats as having no scale to
// share by.
double DiagonalOfMesh(QVRIPolyMesh* mesh) {
  QVRMathBox box;
  return mesh->GetBoundingBox(box) ? box.GetDiagonal() : 0.0;
}

// Holes of the mesh that count as functional loops: all but those whose diagonal is below a
// tenth of the largest one. `ratio` is the largest ratio of the largest diagonal to a counted one.
int FunctionalLoops(QVRIPolyMesh* mesh, int& holes, double& ratio) {
  QVRPolyGetHolesOper finder(mesh);
  // A negative result of the search is treated like a mesh without holes.
  holes = finder.Run() >= 0 ? finder.GetNbHoles() : 0;
  ratio = 1.0;
  if (holes == 0) return 0;
  std::vector<double> diagonals;
  // `main` counts from 0 like `diagonals`, while the finder numbers its holes from 1, hence the `h
  // - 1` below.
  int main = 0;
  for (int h = 1; h <= holes; ++h) {
    diagonals.push_back(DiagonalOfVertices(mesh, finder.GetHole(h)));
    if (diagonals.back() > diagonals[main]) main = h - 1;
  }
  const double largest = diagonals[main];
  int loops = holes;
  for (int h = 0; h < holes; ++h) {
    if (h == main) continue;
    // With diagonals 50, 4 and 20, the second is 8 percent of the largest and is dropped, while
    // the third is 40 percent and counts. That gives 2 loops and a ratio of 50 / 20 = 2.5.
    if (largest > 0.0 && 100.0 * diagonals[h] / largest < 10.0)
      --loops;
    else if (diagonals[h] > 0.0)
      ratio = std::max(ratio, largest / diagonals[h]);
  }
  return loops;
}

}  // namespace

void QVRTqmBaseMeshServices::EstimateMeanEdgeOfMesh(QVRFyrPolygon* polygon, double& mean) {
  mean = 0.0;
  if (!polygon) {
    QVRTqmReportBadInput("EstimateMeanEdgeOfMesh", "no polygon");
    return;
  }
  // The session is declared before the view, so the view is released first and the session ends
  // last.
  QVRTqmPolygonSession session(polygon);
  const MeshHolder view = ViewOf(polygon);
  if (!view) return;
  double largest = 0.0;
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(view.Get(), mean, largest);
  mean = std::max(mean, 0.0);
}

int QVRTqmBaseMeshServices::EstimateSagByPNT(double lower, double upper, QVRIPolyMesh* mesh, double& sag) {
  sag = 0.0;
  if (!mesh) {
    QVRTqmReportBadInput("EstimateSagByPNT", "no mesh");
    return 1;
  }
  // A NaN bound fails both halves of its range test, so it would exclude each triangle without a
  // sign of why.
  if (std::isnan(lower) || std::isnan(upper)) {
    QVRTqmReportBadInput("EstimateSagByPNT", "a bound is NaN");
    return 1;
  }
  // 2: the working arrays could not be had.
  const int result = QVRTqmGuardedCall(2, [&] { return SagOfPolyMesh(lower, upper, mesh, sag); });
  // Callers see only 0 or 1. Code 2 serves to choose the trace message and is folded into 1.
  if (result == 0) return 0;
  sag = 0.0;
  if (result == 2)
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " POINTEUR NULL  " << "\n";
  return 1;
}

int QVRTqmBaseMeshServices::EstimateSagByPNT(double lower, double upper, QVRFyrPolygon* polygon, double& sag) {
  sag = 0.0;
  if (!polygon) {
    QVRTqmReportBadInput("EstimateSagByPNT", "no polygon");
    return 1;
  }
  QVRTqmPolygonSession session(polygon);
  const MeshHolder view = ViewOf(polygon);
  if (!view) return 1;
  return EstimateSagByPNT(lower, upper, view.Get(), sag);
}

void QVRTqmBaseMeshServices::compute_default_value_for_nbfaces(QVRIPolyMesh* mesh, int maximum, int& faces) {
  faces = 0;
  if (!mesh) {
    QVRTqmReportBadInput("compute_default_value_for_nbfaces", "no mesh");
    return;
  }
  if (maximum < 1) {
    QVRTqmReportBadInput("compute_default_value_for_nbfaces", "the maximum number of faces is below 1");
    return;
  }
  const double diagonal = DiagonalOfMesh(mesh);
  QVRRawCollPV components;
  SearchAllComponentConnexes(mesh, components);
  std::vector<MeshHolder> owned;  // one reference on each component, released at the end
  // The references are taken over before the estimates start, so they are released however the
  // function is left.
  for (void* entry : components.Vector()) owned.push_back(MeshHolder::Adopt(static_cast<QVRIPolyMesh*>(entry)));
  long long total = 0;
  for (const MeshHolder& held : owned) {
    // With a maximum of 1000 and a mesh diagonal of 10, a component of diagonal 4 gets a share of
    // 400. Diagonals do not add up like areas: two components of diagonal 8 would get 800 each, so
    // the sum has to be capped at the end.
    QVRIPolyMesh* component = held.Get();
    // Each component gets the share of the maximum of its diagonal in the mesh's.
    const int share =
        diagonal > 0.0 ? static_cast<int>(std::floor(maximum * (DiagonalOfMesh(component) / diagonal))) : maximum;
    int proposal = 0;
    compute_default_value_for_ManifoldMesh(component, share, proposal);
    // A component is not proposed more faces than it has, except that the floor of 16 holds: 300
    // triangles cut a proposal of 500 to 300, and 10 triangles give 16.
    if (component->GetNbTriangles() < proposal) proposal = std::max(kSmallMeshFaces, component->GetNbTriangles());
    total += proposal;
  }
  if (mesh->GetNbTriangles() < total) total = std::max(kSmallMeshFaces, mesh->GetNbTriangles());
  // The maximum is applied last and overrides the floors: with a maximum of 10 the result is at
  // most 10. The sum is kept in a wider type so that adding many components cannot overflow before
  // this cap.
  faces = static_cast<int>(std::min<long long>(total, maximum));
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " --- nb facets of Input Polygon = " << mesh->GetNbTriangles() << "       Nb components = "
         << components.Size() << "     oEstimateNbFaces =  " << faces << "\n";
}

void QVRTqmBaseMeshServices::compute_default_value_for_ManifoldMesh(QVRIPolyMesh* component, int maximum, int& faces) {
  // A null component leaves -1, which sets it apart from a real proposal, as those are at least
  // kFewestFaces.
  faces = -1;
  if (!component) return;
  // The estimate works on a copy cleaned of non-manifold vertices (on the component itself when
  // no copy can be had).
  const MeshHolder copy = MeshHolder::Adopt(CopyMesh(component));
  QVRIPolyMesh* work = copy ? copy.Get() : component;
  QVRRawCollint removed;
  CheckNonManifoldVertices(work, removed, nullptr);
  const bool closed = QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(work, nullptr);
  double area = 0.0, meanEdge = 0.0, largestEdge = 0.0;
  QVRTqmBaseMeshServices3::compute_area_of_polymesh(work, area);
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(work, meanEdge, largestEdge);
  const long long byArea =
      meanEdge > 0.0 ? static_cast<long long>(std::floor(std::sqrt(3.0) * area / (4.0 * meanEdge * meanEdge))) : 0;
  int holes = 0;
  double ratio = 1.0;
  const int loops = FunctionalLoops(work, holes, ratio);
  QVRPolyBars bars;
  QVRPolyBarsExtractor().Run(work, bars);
  // Euler characteristic, vertices - edges + triangles. A torus has 0 and no holes, so its genus
  // is (2 - 0 - 0) / 2 = 1; an open tube has 0 and two holes, so its genus is 0.
  const int chi = work->GetNbVertices() - bars.GetNbBars() + work->GetNbTriangles();
  const int genus = (2 - chi - holes) / 2;
  // Genus scales the estimate only on closed meshes, otherwise the counted holes do. If neither
  // applies the multiplier is 0 and the lower bound below decides the result.
  const long long multiplier = closed && genus >= 1 ? genus : loops;
  long long proposal = std::min<long long>(multiplier * byArea, maximum);
  // The clamp comes after the share, so a share of 40 still yields 120. The caller brings the
  // total back under its own maximum.
  proposal = std::clamp<long long>(proposal, kFewestFaces, kMostFaces);
  faces = static_cast<int>(proposal);
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "_Xhi = " << chi << "    _Genus = " << genus << "    ratio_between_borders = " << ratio
         << "       nb_fonctional_loops = " << loops << "       nb_faces_by_area = " << byArea
         << "    oEstimateNbFaces = " << faces << "\n";
}

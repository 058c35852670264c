/*
 * Builds factory polygons from a poly-mesh or from another polygon, and can clean the borders of a
 * copy. The poly-mesh route adds vertices and triangles one by one through the new polygon's view,
 * while the polygon route passes plain arrays. Cleaning collapses needle triangles along each
 * border loop, then removes triangles whose corners or neighbour links no longer agree, and copies
 * the result into a fresh polygon. New polygons stay in guards until they are released to the
 * caller.
 */
#include "QVRTqmMeshConversions.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXDebug.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

using PolygonGuard = QVRTqmFactoryObjectGuard<QVRFyrPolygon>;

// Copies the arrays of `source` into the empty `target`; false when they cannot be had or are
// refused.
bool CopyArrays(QVRFyrPolygon* source, QVRFyrPolygon* target) {
  int nPoints = 0, nTriangles = 0;
  double* xyz = nullptr;
  int* indices = nullptr;
  bool read = source->GetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices, 0);
  static const int kNoIndex = 0;
  // The setter is given a valid address even when there is no index array. Both arrays belong to
  // this function and are freed before the result is tested.
  bool done = !read || target->SetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices ? indices : &kNoIndex);
  delete[] xyz;
  delete[] indices;
  if (!done) return false;
  target->Finalize();
  target->Compact();
  return true;
}

double FoldedAngle(const QVRMathVector& u, const QVRMathVector& v) {
  // The result lies between 0 and a right angle, whichever way the vectors point: 170 degrees
  // becomes 10.
  double angle = u.GetAngleTo(v);
  return angle > 0.5 * QVRPI ? QVRPI - angle : angle;
}

// A border triangle with a corner of at most one degree.
bool IsNeedle(const QVRMathPoint p[3]) {
  const QVRMathVector e[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
  const double cosOneDegree = std::cos(QVRPI / 180.0);
  for (int j = 0; j < 3; ++j) {
    const QVRMathVector& a = e[j];
    const QVRMathVector& b = e[(j + 1) % 3];
    // The sides run head to tail, so the corner between them is the angle from -a to b, and a
    // small corner means a cosine near 1. For (0,0), (100,0), (100,1) the corner at the origin is
    // about 0.57 degrees: 10000 >= 9999 holds. A side of length zero gives 0 >= 0 and counts as a
    // needle too.
    if (-a.Dot(b) >= a.Norm() * b.Norm() * cosOneDegree) return true;
  }
  return false;
}

// Merges vertex `gone` into `kept` in every triangle around it but `needle`, then removes the
// needle and the vertex.
void MergeVertex(QVRFyrPolygon* polygon, int gone, int kept, int needle) {
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(gone, around);
  int v[3];
  for (int t : around.Vector()) {
    // The needle holds both vertices, so rewriting it would give it the same corner twice; it is
    // removed below instead.
    if (t == needle || !polygon->GetTriangle(t, v)) continue;
    for (int& c : v)
      if (c == gone) c = kept;
    polygon->SetTriangle(t, v);
  }
  polygon->RemoveTriangle(needle);
  polygon->RemoveVertex(gone);
}

// One border loop L1..Ln (L1 repeated as Ln): collapses the short border side of every needle.
void CollapseBorderNeedles(QVRFyrPolygon* polygon, const std::vector<int>& loop) {
  const int n = static_cast<int>(loop.size());
  if (n < 3) return;
  // Positions read before any merge: merging never moves a vertex.
  std::vector<QVRMathPoint> at(n);
  for (int i = 0; i < n; ++i) polygon->GetVertexCoordinates(loop[i], at[i]);
  for (int i = 0; i + 1 < n; ++i) {
    int a = loop[i], b = loop[i + 1], t = 0, other = 0;
    // Merges are not written back to the loop, so each side is looked up afresh, and one that does
    // not lie on exactly one triangle is passed over.
    if (polygon->GetTrianglesAroundEdge(a, b, t, other) != 1 || !polygon->CheckTriangle228(t)) continue;
    int v[3], across[3];
    QVRMathPoint p[3];
    polygon->GetTriangleNeighbours(t, v, across);
    if (!polygon->GetPointsOfVertices(3, v, p) || !IsNeedle(p)) continue;
    double longest = std::max({p[0].DistanceTo(p[1]), p[1].DistanceTo(p[2]), p[2].DistanceTo(p[0])});
    // Only a side shorter than a third of the longest is collapsed: with a longest side of 9, it
    // must be under 3. A needle with a long side on the border is left alone, as merging its ends
    // would pull the border far.
    if (!(at[i].DistanceTo(at[i + 1]) < longest / 3.0)) continue;
    // The wrap steps over the repeated end vertex. With n = 5, side 0 takes at[3] as the point
    // before it and side 3 takes at[1] as the point after it.
    const QVRMathPoint& before = at[i == 0 ? n - 2 : i - 1];
    const QVRMathPoint& after = at[i + 1 == n - 1 ? 1 : i + 2];
    double bendA = FoldedAngle(at[i + 1] - at[i], at[i] - before);
    double bendB = FoldedAngle(after - at[i + 1], at[i + 1] - at[i]);
    // The vertex where the border bends more is kept, so that its corner survives: bends of 40
    // degrees at a and 5 at b merge b into a. A tie keeps a.
    if (bendB <= bendA)
      MergeVertex(polygon, b, a, t);
    else
      MergeVertex(polygon, a, b, t);
  }
}

std::vector<int> LoopVertices(QVRFyrPolygon* polygon, QVRFyrScan* scan) {
  std::vector<int> loop;
  int count = 0;
  int* points = nullptr;
  // An empty loop is the answer for a missing or unreadable scan; CollapseBorderNeedles returns at
  // once on it.
  if (!scan || !scan->GetPoints(count, points)) return loop;
  for (int k = 0; k < count; ++k) loop.push_back(polygon->GetVertexOfPoint(points[k]));
  delete[] points;
  return loop;
}

// Corners and neighbours of every triangle, read once: live[t] is false for a dead number.
struct Adjacency {
  std::vector<std::array<int, 3>> corners, across;
  std::vector<unsigned char> live;

  explicit Adjacency(QVRFyrPolygon* polygon) {
    // Triangle numbers start at 1, so the arrays have n + 1 places and place 0 stays dead.
    const int n = polygon->GetNbTriangles(true);
    corners.assign(n + 1, {0, 0, 0});
    across.assign(n + 1, {0, 0, 0});
    live.assign(n + 1, 0);
    for (int t = 1; t <= n; ++t)
      live[t] = polygon->GetTriangleNeighbours(t, corners[t].data(), across[t].data()) ? 1 : 0;
  }
  bool Read(int t, const int*& v, const int*& n) const {
    // Neighbour numbers are passed in unchecked, so a border's 0 or a number out of range must end
    // here. The pointers set below reach into this object and are good only while it lives.
    if (t < 1 || t >= static_cast<int>(live.size()) || !live[t]) return false;
    v = corners[t].data();
    n = across[t].data();
    return true;
  }
};

// Whether side (p, q) of t is held by `neighbour` with t across it.
bool HoldsBack(const Adjacency& adjacency, int t, int p, int q, int neighbour) {
  const int *v = nullptr, *across = nullptr;
  if (!adjacency.Read(neighbour, v, across)) return false;
  for (int s = 0; s < 3; ++s) {
    int a = v[s], b = v[(s + 1) % 3];
    // The side is matched in both directions, so a neighbour that runs it the same way is not
    // rejected for that.
    if ((a == p && b == q) || (a == q && b == p)) return across[s] == t;
  }
  return false;
}

bool IsBroken(const Adjacency& adjacency, int t) {
  const int *v = nullptr, *n = nullptr;
  if (!adjacency.Read(t, v, n)) return false;
  // A merge can leave a triangle with the same vertex at two corners.
  if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) return true;
  for (int s = 0; s < 3; ++s) {
    if (n[s] == t) return true;
    // 0 stands for a border side, so two border sides are not taken for one neighbour met twice.
    if (n[s] != 0 && n[s] == n[(s + 1) % 3]) return true;
    // The link must hold both ways: if 7 names 9 across a side but 9 names 12 there, 7 is broken.
    if (n[s] != 0 && !HoldsBack(adjacency, t, v[s], v[(s + 1) % 3], n[s])) return true;
  }
  return false;
}

// The marks are read from the adjacency as it is before any removal.
void RemoveBrokenTriangles(QVRFyrPolygon* polygon) {
  std::vector<int> marked;
  {
    // Removing during the scan could change the links of triangles not yet tested and mark them as
    // well. The block frees the tables before the removals start.
    const Adjacency adjacency(polygon);
    for (int t = 1; t <= polygon->GetNbTriangles(true); ++t)
      if (IsBroken(adjacency, t)) marked.push_back(t);
  }
  for (int t : marked) polygon->RemoveTriangle(t);
  polygon->Refresh();
  polygon->Compact();
}

// False, the copy untouched, when it has no border.
bool CleanBorders(QVRGeoFactoryProtected* factory, QVRFyrPolygon* copy) {
  QVRTqmPolygonSession session(copy);
  QVRTqmFactoryObjectGuard<QVRFyrSetOfScans> borders(factory, copy->GetBorders(), 1);
  if (!borders) return false;
  // Each loop is turned into vertex numbers only when its turn comes, after the merges of the
  // loops before it.
  for (int k = 1; k <= borders->GetNbScans(); ++k) CollapseBorderNeedles(copy, LoopVertices(copy, borders->GetScan(k)));
  copy->Refresh();
  copy->Compact();
  // The border set is given up before the next step removes triangles from the polygon.
  borders.Reset();
  RemoveBrokenTriangles(copy);
  return true;
}

}  // namespace

void PolyMeshToFyrPolygon_(QVRGeoFactoryProtected* factory, QVRIPolyMesh* mesh, QVRFyrPolygon*& polygon) {
  polygon = nullptr;
  if (!factory || !mesh) {
    QVRTqmReportBadInput("PolyMeshToFyrPolygon_", "no factory or no mesh");
    return;
  }
  PolygonGuard made(factory, factory->CreateFyrPolygon(nullptr));
  QVRIPolyMesh* rawView = nullptr;
  if (!made || !made->GetPolyMesh(rawView, 0)) return;
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawView);
  // Vertices and triangles go in increasing number; a mesh with numbering gaps is renumbered.
  std::vector<int> image(static_cast<size_t>(mesh->GetMaxVertexNumber()) + 1, 0);
  QVRMathPoint p;
  // `image` maps old vertex numbers to new ones. For source vertices 2, 5 and 9, image[5] is the
  // number AddVertex gave to the second; unused numbers keep 0. A first number below 1 ends the
  // loop at once.
  for (int v = mesh->GetFirstVertexNumber(); v >= 1 && v <= mesh->GetLastVertexNumber(); ++v)
    if (mesh->GetVertexPosition(v, p)) image[v] = view->AddVertex(p);
  int c[3];
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t)
    if (mesh->GetTriangle(t, c)) view->AddTriangle(image[c[0]], image[c[1]], image[c[2]]);
  made->Finalize();
  made->Compact();
  // The view is let go once the polygon is finalised and compacted, before it is shown and handed
  // over.
  view.Reset();
  QVRPWXDebug::NoShow();
  made->SetShowMode(8);
  QVRPWXDebug::Show(made.Get());
  made->Complete();
  polygon = made.Release();
}

int CopyFyrPolygon_(QVRGeoFactory* factory, QVRFyrPolygon* source, QVRFyrPolygon*& copy, unsigned char clean) {
  copy = nullptr;
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!protectedFactory || !source) {
    QVRTqmReportBadInput("CopyFyrPolygon_", "no factory or no source");
    return 1;
  }
  PolygonGuard made(protectedFactory, protectedFactory->CreateFyrPolygon(nullptr));
  if (!made || !CopyArrays(source, made.Get())) return 1;
  if (!clean) {
    copy = made.Release();
    return 0;
  }
  // False means there was no border to clean, so the plain copy is the full result and not a
  // failure.
  if (!CleanBorders(protectedFactory, made.Get())) {
    copy = made.Release();
    return 0;
  }
  PolygonGuard fresh(protectedFactory, protectedFactory->CreateFyrPolygon(nullptr), 0);
  if (!fresh || !CopyArrays(made.Get(), fresh.Get())) {
    // The cleaned polygon is still handed over when the second copy fails, so here a result of 1
    // comes with a non-null `copy` that the caller receives.
    copy = made.Release();
    return 1;
  }
  made.Reset();
  copy = fresh.Release();
  return 0;
}

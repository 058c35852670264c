/*
 * Carries a hole filling made on a flat copy of a band back onto the 3D band, and extracts the new
 * part as a separate patch. ExtrapoleByBaryCoords puts the band's vertices at their 3D positions,
 * lets LiftRings place the new ones inwards from the hole border, smooths them and ends in
 * MakeHolePolygon. This needs _FyrPolygon1 to number the triangles and vertices of _FyrPolygon
 * first, since a number alone tells old from new. CarryToolingResult then needs _FyrPolygon1 and
 * _FinalFyrPolygon from the same filling. The other methods clean a mesh: they refill around flat
 * angles, move vertices of tiny triangles or keep the largest component.
 */
#include "QVRTqmFillOneHole.h"

#include "QVRTqmCarriedPoints.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPWXDebug.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTimes.h"
#include "QVRTolerance.h"

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

// In degrees this is 5.625, so RemoveBigValence takes angles below 5.625 or above 174.375 as flat.
constexpr double kFlatAngle = QVRPI * 0.03125;  // pi / 32
constexpr int kLiftSweeps = 5;
constexpr int kSmoothingPasses = 5;
// Upper bound for the area of a new triangle divided by that of the known neighbour it is
// extrapolated from; the further the apex lies outside the neighbour, the more the neighbour's
// tilt is amplified.
constexpr double kLargestAreaRatio = 5.0;

QVRMathPoint PositionOf(QVRFyrPolygon* polygon, int vertex) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(vertex, p);
  return p;
}

double TriangleAreaOf(QVRFyrPolygon* polygon, const int c[3]) {
  double p[3][3];
  for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
  double area = 0.0;
  TriangleArea_(p[0], p[1], p[2], area);
  return area;
}

std::vector<int> VerticesOf(QVRFyrPolygon* polygon) {
  std::vector<int> vertices(polygon->GetNbVertices());
  if (!vertices.empty()) polygon->GetVertices(vertices.data());
  return vertices;
}

// Mean of the positions, in `positions`, of the vertex's depth-1 neighbours (through `image`).
// False for a vertex without neighbours: it has no mean and stays where it is.
template <class Image>
bool NeighbourMean(QVRFyrPolygon* topology, QVRFyrPolygon* positions, int v, Image image, QVRMathPoint& mean) {
  // Entry 1 of the list is left out of the sum, hence the start at 2, the division by Size() - 1
  // and the refusal of lists shorter than 2. The starts array is released here, before the early
  // return.
  QVRRawCollint list;
  int* starts = nullptr;
  topology->GetNeighbourVertices(v, 1, list, starts);
  delete[] starts;
  if (list.Size() < 2) return false;
  QVRMathPoint sum(0.0, 0.0, 0.0);
  for (int k = 2; k <= list.Size(); ++k) sum += PositionOf(positions, image(list[k]));
  mean = sum / (list.Size() - 1);
  return true;
}

// The normal of the topology's triangle t at the positions of `positions` (through `image`), with
// vertex v put at `to`.
template <class Image>
QVRMathVector FacingOf(QVRFyrPolygon* topology, QVRFyrPolygon* positions, int t, Image image, int v = 0,
                       const QVRMathPoint& to = QVRMathPoint()) {
  // The result is not normalised: its length is twice the triangle's area, so a flat triangle
  // gives a zero vector. With v left at 0 no corner is replaced, as vertex numbers start at 1.
  int c[3];
  if (!topology->GetTriangle(t, c)) return QVRMathVector();
  QVRMathPoint x[3];
  for (int k = 0; k < 3; ++k) x[k] = c[k] == v ? to : PositionOf(positions, image(c[k]));
  return (x[1] - x[0]).Cross(x[2] - x[0]);
}

// Whether moving the vertex v to `to` keeps every triangle around it facing the way it did before
// the smoothing (`facing`, by triangle): a smoothing step near a zig-zag border could otherwise
// fold a triangle over its neighbour.
template <class Image>
bool MoveKeepsFacing(QVRFyrPolygon* topology, QVRFyrPolygon* positions, int v, Image image, const QVRMathPoint& to,
                     const std::vector<QVRMathVector>& facing) {
  QVRRawCollint around;
  topology->GetTrianglesAroundVertex(v, around);
  for (int t : around.Vector()) {
    // A triangle that had no area before the smoothing has no direction to compare with, so it
    // cannot veto a move.
    if (t <= 0 || t >= static_cast<int>(facing.size()) || facing[t].SquareNorm() == 0.0) continue;
    // Zero is refused too: a move that flattens a triangle counts as losing its facing.
    if (facing[t].Dot(FacingOf(topology, positions, t, image, v, to)) <= 0.0) return false;
  }
  return true;
}

}  // namespace

// Looks for added vertices (numbers above vertexCount) with a nearly flat angle between successive
// neighbours, removes the added triangles around them and has FillTempHoles close the gaps again.
// Returns 0 when nothing was removed, otherwise the code of the refill.
int QVRTqmFillOneHole::RemoveBigValence(int triangleCount, int vertexCount) {
  if (!_FyrPolygon1) return 0;
  QVRTqmPolygonSession session(_FyrPolygon1);
  std::set<int> collected;
  std::vector<int> removed;
  for (int v : VerticesOf(_FyrPolygon1)) {
    if (v <= vertexCount) continue;
    QVRRawCollint ring;
    GetOneRingVertices_(_FyrPolygon1, v, ring);
    if (ring.Size() == 0) continue;
    const QVRMathPoint p = PositionOf(_FyrPolygon1, v);
    // Entry 1 is passed over and successive entries are paired: a ring of 6 entries gives the
    // angles 2-3, 3-4, 4-5 and 5-6.
    for (int k = 2; k < ring.Size(); ++k) {
      const QVRMathVector a = PositionOf(_FyrPolygon1, ring[k]) - p, b = PositionOf(_FyrPolygon1, ring[k + 1]) - p;
      const double theta = a.GetAngleTo(b);
      // For example, 178 degrees is 3.107 radians, 0.035 away from pi and so under the limit of
      // about 0.098. One such angle condemns the whole fan, hence the break below.
      if (std::fabs(theta) < kFlatAngle || std::fabs(QVRPI - theta) < kFlatAngle) {
        QVRRawCollint around;
        _FyrPolygon1->GetTrianglesAroundVertex(v, around);
        // Two flat vertices can share a triangle, so the set keeps it from being listed twice.
        // Triangles up to triangleCount stay even when they touch v.
        for (int t : around.Vector())
          if (t > triangleCount && collected.insert(t).second) removed.push_back(t);
        break;
      }
    }
  }
  // Removal waits until the scan is over, so that the rings and angles above are read from an
  // unchanged mesh.
  for (int t : removed) _FyrPolygon1->RemoveTriangle(t);
  _FyrPolygon1->Refresh();
  _FyrPolygon1->Compact();
  return removed.empty() ? 0 : FillTempHoles();
}

// No triangle is deleted here: one of area at most the squared resolution is opened up by moving a
// nearby vertex to the mean of its neighbours. Numbers therefore stay valid throughout the loop,
// and the polygon is compacted after it.
void QVRTqmFillOneHole::RemoveNULLTriangles(QVRFyrPolygon* polygon) {
  if (!polygon || !_Factory) return;
  const double r = _Factory->GetResolution(0);
  const double limit = r * r;
  QVRTqmPolygonSession session(polygon);
  const int count = polygon->GetNbTriangles(true);
  for (int t = 1; t <= count; ++t) {
    int c[3], n[3];
    if (!polygon->GetTriangleNeighbours(t, c, n)) continue;
    if (TriangleAreaOf(polygon, c) > limit) continue;
    if (m_print) *m_print << " on supprime le triangle " << "\n";
    // The corners of t come first, then the far vertices of its neighbours, so a corner is
    // preferred when a vertex to move is chosen below.
    std::vector<int> local;
    std::set<int> inLocal;
    for (int v : c)
      if (inLocal.insert(v).second) local.push_back(v);
    std::set<int> patch = {t};
    for (int m : n) {
      int d[3];
      if (m == 0 || !polygon->GetTriangle(m, d)) continue;
      patch.insert(m);
      for (int v : d)
        if (inLocal.insert(v).second) local.push_back(v);
    }
    for (int v : local) {
      QVRRawCollint around;
      polygon->GetTrianglesAroundVertex(v, around);
      for (int u : around.Vector()) {
        int d[3];
        if (!polygon->GetTriangle(u, d)) continue;
        // Two shared vertices are enough to join the patch; a triangle touching the local vertices
        // at a single point stays out.
        if (inLocal.count(d[0]) + inLocal.count(d[1]) + inLocal.count(d[2]) >= 2) patch.insert(u);
      }
    }
    bool moved = false;
    for (int v : local) {
      QVRRawCollint around;
      polygon->GetTrianglesAroundVertex(v, around);
      // A vertex may move if all the triangles around it belong to the patch, which keeps the
      // deformation inside it. The first one that qualifies ends the search.
      bool inside = true;
      for (int u : around.Vector()) inside = inside && patch.count(u) > 0;
      if (!inside) continue;
      if (m_print) *m_print << " Triangle d'aire nulle : CAS 1 : Deplacer le point ===== " << "\n";
      QVRMathPoint mean;
      if (NeighbourMean(polygon, polygon, v, [](int w) { return w; }, mean)) polygon->SetVertexCoordinates(v, mean);
      moved = true;
      break;
    }
    if (!moved) {
      ShowTriangle_(2, _Factory, polygon, t);
      if (m_print) *m_print << " Triangle d'aire nulle : CAS 2 a faire ===== " << "\n";
    }
  }
  polygon->Compact();
  session.Close();
  Display(polygon);
}

// Returns 1 on missing input, on a failed creation and also in display mode, which stops before
// any lifting; otherwise it returns the code of MakeHolePolygon.
int QVRTqmFillOneHole::ExtrapoleByBaryCoords(unsigned char display) {
  if (!_Factory || !_FactoryProtected || !_FyrPolygon || !_FyrPolygon1) return 1;
  QVRTqmPolygonSession session(_FyrPolygon1);
  // These two numbers separate old from new: with t0 = 100 and t1 = 130, triangles 1 to 100 are
  // the band and 101 to 130 the filling. Vertices are split in the same way at m0.
  const int t0 = _FyrPolygon->GetNbTriangles(true);
  int m0 = 0;
  for (int v : VerticesOf(_FyrPolygon)) m0 = std::max(m0, v);
  // The previous result is removed only while the factory still owns it, as the pointer may
  // outlive the object.
  if (_FinalFyrPolygon && _FactoryProtected->Owns(_FinalFyrPolygon)) _FactoryProtected->RemoveObject(_FinalFyrPolygon, 0);
  _FinalFyrPolygon = _FactoryProtected->CreateFyrPolygon(nullptr);
  if (!_FinalFyrPolygon) return 1;

  // Tables: the flat copy keeps the triangle numbers of the flattened band.
  const int t1 = _FyrPolygon1->GetNbTriangles(true);
  const std::vector<int> vertices = VerticesOf(_FyrPolygon1);
  const int m1 = _FyrPolygon1->GetMaxVertexNumber();
  // Both tables are indexed by vertex number in _FyrPolygon1: rank gives the position in vertices,
  // which indexes done, and image gives the number in the final polygon, which indexes fixed.
  // Mixing these numberings would mark the wrong vertex.
  std::vector<int> rank(m1 + 1, -1), image(m1 + 1, -1);
  std::vector<char> done(vertices.size(), 0), known(t1 + 1, 0);
  QVRResetTimes(0);
  for (int i = 0; i < static_cast<int>(vertices.size()); ++i) {
    rank[vertices[i]] = i;
    image[vertices[i]] = _FinalFyrPolygon->AddPoint(PositionOf(_FyrPolygon1, vertices[i]));
  }
  // The ascending order matters: MakeHolePolygon later removes the band from the final polygon's
  // triangles by the numbers 1 to t0.
  for (int t = 1; t <= t1; ++t) {
    int c[3];
    if (_FyrPolygon1->GetTriangle(t, c)) _FinalFyrPolygon->AddTriangle(image[c[0]], image[c[1]], image[c[2]]);
    known[t] = t <= t0;
  }
  _FinalFyrPolygon->Finalize();
  _FinalFyrPolygon->Compact();
  if (m_print) {
    double elapsed = 0.0, cpu = 0.0;
    QVRGetTimes(0, elapsed, cpu);
    *m_print << " ### Temps CPU  CopyMesh     : " << elapsed << "\n";
  }
  std::vector<char> fixed(_FinalFyrPolygon->GetMaxVertexNumber() + 1, 0);
  // The band must have its 3D positions before LiftRings runs, because the first new vertices are
  // extrapolated from them. Marking these vertices fixed also keeps the smoothing from moving the
  // hole border.
  for (int v : vertices) {
    if (v > m0 || rank[v] < 0) continue;
    done[rank[v]] = 1;
    _FinalFyrPolygon->SetVertexCoordinates(image[v], PositionOf(_FyrPolygon, v));
    fixed[image[v]] = 1;
  }
  if (display) {
    for (int t = 1; t <= t0; ++t) ShowTriangle_(2, _Factory, _FinalFyrPolygon, t);
    const QVRMathVector offset = _DomainPlane.GetNormal() * _DisplayOffset;
    // The shift is written into _FyrPolygon1 itself, so its coordinates stay offset after the
    // return.
    for (int v : vertices) _FyrPolygon1->SetVertexCoordinates(v, PositionOf(_FyrPolygon1, v) + offset);
    Display(_FyrPolygon1);
    return 1;
  }
  LiftRings(rank, image, done, known);
  if (m_print) *m_print << "\n";
  // A vertex that was not reached keeps the flat position it was created with; it is not fixed, so
  // the smoothing below may still move it.
  for (int v : vertices)
    if (!done[rank[v]] && m_print) *m_print << "Vertex non calcule ============== : " << v << "\n";
  _FinalFyrPolygon->Compact();
  _FinalFyrPolygon->Refresh();

  // Smoothing of the new vertices, each move seen at once by the later ones; a move that would turn
  // a triangle against its lifted facing is left out.
  const auto imageOf = [&](int w) { return image[w]; };
  // The reference facings are taken once, before the first pass, so that small turns cannot add up
  // over the passes into a fold. Index 0 is unused because triangles count from 1.
  std::vector<QVRMathVector> facing(_FyrPolygon1->GetNbTriangles(true) + 1);
  for (int t = 1; t < static_cast<int>(facing.size()); ++t)
    facing[t] = FacingOf(_FyrPolygon1, _FinalFyrPolygon, t, imageOf);
  for (int pass = 0; pass < kSmoothingPasses; ++pass)
    for (int v : vertices) {
      if (fixed[image[v]]) continue;
      QVRMathPoint mean;
      if (NeighbourMean(_FyrPolygon1, _FinalFyrPolygon, v, imageOf, mean) &&
          MoveKeepsFacing(_FyrPolygon1, _FinalFyrPolygon, v, imageOf, mean, facing))
        _FinalFyrPolygon->SetVertexCoordinates(image[v], mean);
    }
  _FinalFyrPolygon->Refresh();
  _FinalFyrPolygon->Compact();
  _FyrPolygon1->Refresh();
  _FyrPolygon1->Compact();
  Display(_FinalFyrPolygon);
  Display(_FyrPolygon1);
  return MakeHolePolygon(t0);
}

// New vertices get their 3D position ring by ring from the hole border inwards: the apex of a new
// triangle is carried by its barycentric coordinates in a known neighbour.
void QVRTqmFillOneHole::LiftRings(const std::vector<int>& rank, const std::vector<int>& image, std::vector<char>& done,
                                  std::vector<char>& known) {
  // The last border entry is left out and repeats are dropped. An empty border gives no seeds, and
  // nothing is lifted.
  std::vector<int> seeds;
  {
    std::set<int> seen;
    for (int k = 1; k < _InitialBorder1.Size(); ++k)
      if (seen.insert(_InitialBorder1[k]).second) seeds.push_back(_InitialBorder1[k]);
  }
  const int t1 = static_cast<int>(known.size()) - 1;
  auto isKnown = [&](int t) { return t > 0 && t <= t1 && known[t]; };
  auto hasRank = [&](int v) { return v > 0 && v < static_cast<int>(rank.size()) && rank[v] >= 0; };
  // Each round collects the unknown triangles around the seeds, and the vertices it lifts seed the
  // next one. A vertex is lifted once at most, because done is then set, so the rounds come to an
  // end.
  while (!seeds.empty()) {
    std::vector<int> ring;
    std::set<int> inRing;
    for (int s : seeds) {
      QVRRawCollint around;
      _FyrPolygon1->GetTrianglesAroundVertex(s, around);
      for (int t : around.Vector())
        if (t <= t1 && !known[t] && inRing.insert(t).second) ring.push_back(t);
    }
    std::vector<int> next;
    std::set<int> inNext;
    // Several sweeps are needed because a triangle of the ring may touch no known triangle until
    // its neighbour in the same ring has been solved.
    for (int sweep = 0; sweep < kLiftSweeps && !ring.empty(); ++sweep) {
      std::vector<int> solved;
      for (int t : ring) {
        if (known[t]) continue;
        int c[3], n[3];
        if (!_FyrPolygon1->GetTriangleNeighbours(t, c, n)) continue;
        const double area = TriangleAreaOf(_FyrPolygon1, c);
        int best = -1;
        double bestRatio = std::numeric_limits<double>::infinity();
        for (int s = 0; s < 3; ++s) {
          if (!isKnown(n[s])) continue;
          int d[3];
          _FyrPolygon1->GetTriangle(n[s], d);
          // The smallest ratio picks the largest known neighbour: for an area of 12 with
          // neighbours of 2 and 4 the ratios are 6 and 3, and the second is used. A neighbour of
          // zero area gives infinity or NaN, which fails the comparison below, so it is not
          // chosen.
          const double ratio = area / TriangleAreaOf(_FyrPolygon1, d);
          if (ratio < bestRatio) {
            bestRatio = ratio;
            best = s;
          }
        }
        if (best < 0) continue;
        // Neighbour s lies across the side from c[s] to c[s + 1], so the remaining corner is the
        // one to lift. With best = 2 the side is c[2]-c[0] and the apex c[1].
        const int e0 = c[best], e1 = c[(best + 1) % 3], x = c[(best + 2) % 3];
        if (x == e0 || x == e1) continue;
        // A refused triangle stays unknown and can be tried again in a later sweep or round, when
        // a larger neighbour may have become known.
        if (!(bestRatio <= kLargestAreaRatio)) continue;
        int d[3];
        _FyrPolygon1->GetTriangle(n[best], d);
        double flat[3][3], apex[3];
        for (int k = 0; k < 3; ++k) _FyrPolygon1->GetVertexCoordinates(d[k], flat[k]);
        _FyrPolygon1->GetVertexCoordinates(x, apex);
        double l0 = 0.0, l1 = 0.0, l2 = 0.0, nArea = 0.0;
        // Coordinates of an apex outside the neighbour may be negative. With a flat neighbour
        // (0,0), (1,0), (0,1) and the apex at (1,1) they are -1, 1, 1; if the 3D corners are
        // (0,0,0), (1,0,0.2), (0,1,0), the apex is lifted to (1,1,0.2).
        BarycentricCoordinates_(flat[0], flat[1], flat[2], apex, l0, l1, l2, nArea, 1e-9);
        const QVRMathPoint lifted = PositionOf(_FinalFyrPolygon, image[d[0]]) * l0 +
                                    PositionOf(_FinalFyrPolygon, image[d[1]]) * l1 +
                                    PositionOf(_FinalFyrPolygon, image[d[2]]) * l2;
        if (!hasRank(x)) continue;
        // The first triangle to reach a vertex decides its position; later ones leave it alone but
        // still become known, since their three corners are now placed.
        if (!done[rank[x]]) {
          if (inNext.insert(x).second) next.push_back(x);
          _FinalFyrPolygon->SetVertexCoordinates(image[x], lifted);
          done[rank[x]] = 1;
        }
        solved.push_back(t);
      }
      // Marked after the sweep, so each sweep extrapolates from triangles known when it began. A
      // known triangle has all its corners in 3D, which the lifting relies on.
      for (int t : solved) known[t] = 1;
    }
    seeds.swap(next);
  }
}

// The patch: the final polygon without the band's triangles.
int QVRTqmFillOneHole::MakeHolePolygon(int bandTriangles) {
  _HoleFyrPolygon = _FactoryProtected->CreateFyrPolygon(nullptr);
  if (!_HoleFyrPolygon) return 1;
  int nPoints = 0, nTriangles = 0;
  double* xyz = nullptr;
  int* indices = nullptr;
  // The arrays are handed over to this method, which frees them below whether or not the call
  // succeeded. The removal by number further down relies on them listing the band's triangles
  // first.
  if (_FinalFyrPolygon->GetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices, 0)) {
    _HoleFyrPolygon->SetVertexAndTriangleArrays(nPoints, xyz, nTriangles, indices);
    _HoleFyrPolygon->Finalize();
  }
  delete[] xyz;
  delete[] indices;
  for (int t = 1; t <= bandTriangles; ++t) _HoleFyrPolygon->RemoveTriangle(t);
  _HoleFyrPolygon->Refresh();
  _HoleFyrPolygon->Compact();
  Display(_HoleFyrPolygon);
  return 0;
}

// Replaces the polygon by its connected component with the most triangles. True means the caller's
// pointer now names a new object and the old one is gone from the factory; on false the polygon is
// left as it was.
unsigned char QVRTqmFillOneHole::SplitDistinct(QVRFyrPolygon*& polygon) {
  if (!polygon || !_FactoryProtected) return false;
  QVRIPolyMesh* raw = nullptr;
  if (!polygon->GetPolyMesh(raw, 0) || !raw) return false;
  const auto mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(raw);
  QVRPolyAttributeDomains* domains = new (std::nothrow) QVRPolyAttributeDomains();
  if (!domains) return false;
  const auto domainsHolder = QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(domains);
  QVRPolyMeshComponentOper components(raw, domains);
  if (components.Run() != 0) return false;
  const int count = domains->GetNbDomains();
  if (count <= 1) return false;
  int best = -1;
  int bestSize = -1;
  for (int d = 1; d <= count; ++d) {
    const int size = domains->GetTrianglesFromDomain(d).Size();
    // The strict comparison lets the first of equal components win: sizes 40, 120, 120 select
    // domain 2.
    if (size > bestSize) {
      bestSize = size;
      best = d;
    }
  }
  QVRIPolyMesh* part = QVRPolyMeshImpl::New();
  if (!part) return false;
  const auto partHolder = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(part);
  QVRPolyMeshCopyOper copy;
  if (!copy.Run(raw, domains->GetTrianglesFromDomain(best), part)) return false;
  QVRFyrPolygon* replacement = nullptr;
  PolyMeshToFyrPolygon_(_FactoryProtected, part, replacement);
  if (!replacement) return false;
  // The old polygon goes only once its replacement exists, so a failed conversion cannot leave the
  // caller without one.
  _FactoryProtected->RemoveObject(polygon, 0);
  polygon = replacement;
  return true;
}

// The offset loop of the tooling mode, carried from the flat filled band onto the final one.
int QVRTqmFillOneHole::CarryToolingResult(bool& done) {
  done = false;
  const QVRTolerance* tolerance = _Factory ? _Factory->GetToleranceObject() : QVRGetDefaultTolerance();
  if (tolerance && !tolerance->IsValid()) QVRToleranceError(tolerance);
  std::vector<QVRTqmCarriedPoint> carried;
  if (QVRTqmLocatePoints(_FyrPolygon1, tolerance->GetResolution(), _ResultSetOfPoints->Vector(), carried) != 0)
    return 1;
  if (!_FinalFyrPolygon) return 0;
  QVRPWXOutput& out = QVRTqmServicesAlwaysOut();
  out << "    _FyrPolygon1->GetNbTriangles() = " << _FyrPolygon1->GetNbTriangles(true)
      << "      _FinalFyrPolygon->GetNbTriangles() = " << _FinalFyrPolygon->GetNbTriangles(true) << "\n";
  out << "    _FyrPolygon1->GetNbVertices()  = " << _FyrPolygon1->GetNbVertices()
      << "      _FinalFyrPolygon->GetNbVertices()  = " << _FinalFyrPolygon->GetNbVertices() << "\n";
  out << "  NbOfPoints of _ResultSetOfPoints = " << static_cast<int>(carried.size()) << "\n";
  auto* points = new QVRMathSetOfPoints(0);
  // The points go into a new set first, so that a failure here leaves _ResultSetOfPoints
  // untouched.
  if (QVRTqmPlacePoints(_FinalFyrPolygon, carried, points->Vector()) != 0) {
    delete points;
    return 1;
  }
  delete _ResultSetOfPoints;
  _ResultSetOfPoints = points;
  SmoothPointSequence_(2, _ResultSetOfPoints);
  done = true;
  return 0;
}

#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRListPtr.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyTrimOper.h"

#include <limits>
#include <unordered_set>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;

std::unordered_set<int> VertexSet(const QVRRawCollint& loop) {
  std::unordered_set<int> set;
  for (int i = 1; i <= loop.Size(); ++i) set.insert(loop[i]);
  return set;
}

// Index of the loop nearest to the point (squared distance to its nearest vertex); `laterWins`
// breaks ties for the later loop. -1 when no loop has a vertex.
int NearestLoop(QVRFyrPolygon* polygon, const std::vector<QVRRawCollint>& loops, const QVRMathPoint& point,
                bool laterWins) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::max();
  for (int k = 0; k < static_cast<int>(loops.size()); ++k) {
    int vertex = -1;
    const double d = FindNearestVertex_(point.GetCoordinates(), polygon, loops[k], vertex);
    if (vertex < 1 || d >= std::numeric_limits<double>::max()) continue;
    if (d < bestDistance || (laterWins && d == bestDistance)) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// The border loop of the flattened patch nearest to domain corner 1.
int QVRTqmExtrapoleMesh::ComputeVertexOnBoundary1() {
  Results& r = *m_results;
  if (!r.polygon1 || !m_factory) return 1;
  r.internalBoundary1.RemoveAll();
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(m_factory, r.polygon1, loops) != 0) return 1;
  r.allBorders.RemoveAll();
  for (size_t k = 0; k < loops.size(); ++k) {
    if (k > 0) r.allBorders.Append(-1);
    r.allBorders.Append(loops[k]);
  }
  const int best = NearestLoop(r.polygon1, loops, r.domainCorners[0], false);
  if (best < 0) return 1;
  r.internalBoundary1 = loops[best];
  return 0;
}

// The ring keeps its component of most triangles (the first on ties).
void QVRTqmExtrapoleMesh::KeepLargestRingComponent() {
  Results& r = *m_results;
  QVRListPtrQVRFyrCell components;
  QVRTqmBaseMeshServices::SearchAllComponentConnexes(m_factory, r.polygon2, components);
  if (components.Size() > 1) {
    if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << " FyrPolygon2 Non Manifold ???????????? " << "\n";
    int best = 1;
    for (int k = 2; k <= components.Size(); ++k)
      if (static_cast<QVRFyrPolygon*>(components[k])->GetNbTriangles(false) >
          static_cast<QVRFyrPolygon*>(components[best])->GetNbTriangles(false))
        best = k;
    m_factory->Remove(r.polygon2, 1);
    r.polygon2 = static_cast<QVRFyrPolygon*>(components[best]);
    for (int k = 1; k <= components.Size(); ++k)
      if (k != best) m_factory->Remove(components[k], 1);
  } else if (components.Size() == 1) {
    m_factory->Remove(components[1], 1);
  }
}

// Extra borders of the ring (beyond its two largest, A and B) that touch A or B are pinched
// pockets: their triangles are flooded away, the flood stopping at every vertex of A and B so that
// the ring itself is never eaten.
void QVRTqmExtrapoleMesh::RemovePinchedRingBorders() {
  Results& r = *m_results;
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(m_factory, r.polygon2, loops) != 0 || loops.size() < 3) return;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " Nombre de bords Superieur a  2 ========================== " << "\n";
  auto largestExcept = [&](int excluded) {
    int best = -1;
    for (int k = 0; k < static_cast<int>(loops.size()); ++k)
      if (k != excluded && (best < 0 || loops[k].Size() > loops[best].Size())) best = k;
    return best;
  };
  const int a = largestExcept(-1);
  const int b = largestExcept(a);
  std::unordered_set<int> stop = VertexSet(loops[a]);
  for (int v : VertexSet(loops[b])) stop.insert(v);
  for (int x = 0; x < static_cast<int>(loops.size()); ++x) {
    if (x == a || x == b) continue;
    QVRRawCollint front;
    bool touches = false;
    for (int i = 1; i <= loops[x].Size(); ++i) {
      if (stop.count(loops[x][i])) touches = true;
      else front.Append(loops[x][i]);
    }
    front.RemoveDuplicates();
    if (!touches) continue;
    while (!front.IsEmpty()) {
      QVRRawCollint next;
      for (int i = 1; i <= front.Size(); ++i) {
        QVRRawCollint around;
        r.polygon2->GetTrianglesAroundVertex(front[i], around);
        for (int j = 1; j <= around.Size(); ++j) {
          int c[3];
          if (!r.polygon2->GetTriangle(around[j], c)) continue;
          for (int v : c)
            if (v != front[i] && !stop.count(v)) next.Append(v);
          r.polygon2->RemoveTriangle(around[j]);
        }
      }
      next.RemoveDuplicates();
      front = next;
    }
  }
  r.polygon2->Refresh();
  r.polygon2->Compact();
}

// The ring's border that faces the patch: the loop nearest to the first vertex of the patch's
// border (the later loop on ties). Borders are read after every compaction of the ring.
int QVRTqmExtrapoleMesh::ComputeVertexOnBoundary2() {
  Results& r = *m_results;
  if (!r.polygon2 || !r.polygon1 || !m_factory) return 1;
  r.internalBoundary2.RemoveAll();
  if (r.internalBoundary1.IsEmpty()) return 1;
  KeepLargestRingComponent();
  {
    QVRTqmPolygonSession session(r.polygon2);
    std::vector<QVRRawCollint> loops;
    if (QVRTqmReadBorderLoops(m_factory, r.polygon2, loops) != 0) return 1;
    RemovePinchedRingBorders();
  }
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(m_factory, r.polygon2, loops) != 0) return 1;
  const int best = NearestLoop(r.polygon2, loops, PositionOf(r.polygon1, r.internalBoundary1[1]), true);
  if (best < 0) return 1;
  r.internalBoundary2 = loops[best];
  return 0;
}

// Welds the polygon's vertices onto the patch border within its relative tolerance, adds the other
// vertices and every triangle. A polygon oriented against the patch is added reversed, so that the
// merged patch stays coherent and its own triangles keep their corners.
void QVRTqmExtrapoleMesh::MergeMesh(QVRFyrPolygon* polygon) {
  Results& r = *m_results;
  if (!r.polygon1 || !polygon) return;
  QVRTqmPolygonSession session1(r.polygon1);
  QVRTqmPolygonSession session(polygon);
  double tol = 0.0;
  ComputeTolRelative(r.polygon1, r.internalBoundary1, tol);
  std::vector<int> map(polygon->GetMaxVertexNumber() + 1, 0);
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    if (!polygon->IsAVertex(v)) continue;
    const QVRMathPoint p = PositionOf(polygon, v);
    int found = -1, rank = -1;
    if (FindNearestVertexWithTol_(tol, p.GetCoordinates(), r.polygon1, r.internalBoundary1, found, rank) && found > 0) {
      map[v] = found;
    } else {
      map[v] = r.polygon1->AddPoint(p);
      r.addedVertices.Append(map[v]);
    }
  }
  QVRMathVector n1, n2;
  r.polygon1->GetTriangleNormal(GetLargestTriangle_(r.polygon1), n1);
  polygon->GetTriangleNormal(GetLargestTriangle_(polygon), n2);
  const bool disagree = n1.Dot(n2) < 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    if (disagree)
      r.polygon1->AddTriangle(map[c[0]], map[c[2]], map[c[1]]);
    else
      r.polygon1->AddTriangle(map[c[0]], map[c[1]], map[c[2]]);
  }
  r.polygon1->Refresh();
  r.polygon1->Compact();
}

// A new flattening of the working copy with the operator's settings, into the given plane when
// there is one (circular mode only without plane), and its products read back. 0, or 1 when the
// object cannot be made, its run fails or it gives no flattened or domain polygon.
int QVRTqmExtrapoleMesh::Flatten(double ratio, const QVRMathPlane* plane, bool secondTry) {
  Results& r = *m_results;
  r.flattening.reset();
  r.domainPolygon = r.polygon1 = nullptr;
  r.flattening.reset(new (std::nothrow) QVRTqmCreateTexturedPolygon(m_factory, r.configuration, r.polygon));
  if (!r.flattening) return 1;
  r.flattening->SetExtrapolationRatio(ratio, 1);
  r.flattening->SetLevelOfExtrapolation(m_options->level);
  r.flattening->SetExtrapolationMode(m_options->marginMode);
  if (plane) r.flattening->SetPlane(*plane);
  else r.flattening->SetCircularMode(m_options->circularMode);
  if (secondTry) r.flattening->SetSecondTry(true);
  if (r.flattening->Run() != 0) return 1;
  bool anisotropic = false;
  r.flattening->GetAnisotropy(anisotropic, r.anisotropy);
  double u[2], v[2];
  r.flattening->GetDomainFrame(u, v, r.domainCorners, r.domainPlane);
  r.umin = u[0], r.umax = u[1], r.vmin = v[0], r.vmax = v[1];
  r.polygon1 = r.flattening->GetTexturedPolygon();
  r.domainPolygon = r.flattening->GetDomainPolygon();
  return r.polygon1 && r.domainPolygon ? 0 : 1;
}

// A new flattening of the working polygon with the ratio; the patch border and its scan are read
// again. Every view on the previous flattening's polygons is gone by then.
int QVRTqmExtrapoleMesh::Reflatten(double ratio) {
  Results& r = *m_results;
  if (r.polygon2) m_factory->Remove(r.polygon2, 1);
  if (r.firstScan) m_factory->Remove(r.firstScan, 1);
  r.polygon2 = nullptr;
  r.firstScan = nullptr;
  if (Flatten(ratio, nullptr) != 0) return 1;
  if (ComputeVertexOnBoundary1() != 0) return 1;
  r.initialBoundary = r.internalBoundary1;
  return ComputeScan(r.polygon1, r.internalBoundary1, 0, r.firstScan);
}

// Flattens again with a larger ratio and trims the new domain along the patch border. The
// components are new polygons of the factory in a new array: the caller removes the polygons it
// does not keep and frees the array with delete[].
int QVRTqmExtrapoleMesh::ReextrapoleRun(double ratio, int& count, QVRFyrPolygon**& components) {
  Results& r = *m_results;
  count = 0;
  components = nullptr;
  if (!m_factory || !r.polygon) return 1;
  if (Reflatten(ratio) != 0) return 1;
  QVRMathSetOfPoints trim(r.internalBoundary1.Size());
  for (int i = 1; i <= r.internalBoundary1.Size(); ++i)
    trim.SetPoint(i - 1, PositionOf(r.polygon1, r.internalBoundary1[i]));
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(r.domainPolygon);
  if (!view) {
    QVRTqmBorderAlwaysOut() << " Pb dans GetPolyMesh de ReextrapoleRun" << "\n";
    return 0;
  }
  QVRPolyTrimOper trimOper(view.Get(), m_factory->GetToleranceObject());
  trimOper.AddTrimPoints(&trim, 1);
  if (trimOper.Run() != 0) {
    QVRTqmBorderAlwaysOut() << " Probleme dans le Trim : error ~~~~~~~~~~~~~~~~~~" << "\n";
    return 1;
  }
  int n = 0;
  QVRIPolyMesh** meshes = nullptr;
  trimOper.GetComponents(n, meshes);
  // The trimmer hands out one reference on each component.
  std::vector<QVRTqmRefHolder<QVRIPolyMesh>> parts;
  for (int k = 0; k < n; ++k) parts.push_back(QVRTqmRefHolder<QVRIPolyMesh>::Adopt(meshes[k]));
  delete[] meshes;
  if (n == 1) {
    QVRTqmBorderAlwaysOut() << " Probleme dans le Trim : oNbComponents != 2 ~~~~~~~~~~~~~~~~~~" << "\n";
    return 1;
  }
  components = new QVRFyrPolygon*[n > 0 ? n : 1];
  for (int k = 0; k < n; ++k) {
    components[k] = nullptr;
    PolyMeshToFyrPolygon_(m_factory, parts[k].Get(), components[k]);
    parts[k].Reset();
  }
  count = n;
  return 0;
}

// Closes the one-vertex gaps between the band and the patch or the ring: where two consecutive
// band border vertices match border vertices two steps apart, the skipped vertex is added to the
// band with one triangle, run against the band triangle of that side.
int QVRTqmExtrapoleMesh::FillSmallHoles() {
  Results& r = *m_results;
  if (!r.polygon1 || !r.polygon2 || !r.polygon3) return 1;
  QVRTqmPolygonSession session1(r.polygon1);
  QVRTqmPolygonSession session2(r.polygon2);
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(m_factory, r.polygon3, loops) != 0) return 1;
  QVRRawCollint all;
  for (const QVRRawCollint& loop : loops) all.Append(loop);
  double tol1 = 0.0, tol2 = 0.0;
  ComputeTolRelative(r.polygon1, r.internalBoundary1, tol1);
  ComputeTolRelative(r.polygon2, r.internalBoundary2, tol2);
  r.internalBoundary3.RemoveAll();
  r.matchedVertices.RemoveAll();
  r.matchedOrigins.RemoveAll();
  for (int i = 1; i <= all.Size(); ++i) {
    const QVRMathPoint p = PositionOf(r.polygon3, all[i]);
    int found = -1, rank = -1, origin = 0;
    if (FindNearestVertexWithTol_(tol1, p.GetCoordinates(), r.polygon1, r.internalBoundary1, found, rank))
      origin = 1;
    else if (FindNearestVertexWithTol_(tol2, p.GetCoordinates(), r.polygon2, r.internalBoundary2, found, rank))
      origin = 2;
    if (!origin || found < 1) continue;
    r.internalBoundary3.Append(all[i]);
    r.matchedVertices.Append(found);
    r.matchedOrigins.Append(origin);
  }
  for (int i = 1; i < r.internalBoundary3.Size(); ++i) {
    if (r.matchedOrigins[i] != r.matchedOrigins[i + 1]) continue;
    QVRFyrPolygon* source = r.matchedOrigins[i] == 1 ? r.polygon1 : r.polygon2;
    const QVRRawCollint& border = r.matchedOrigins[i] == 1 ? r.internalBoundary1 : r.internalBoundary2;
    const int a = r.internalBoundary3[i], b = r.internalBoundary3[i + 1];
    int t1 = 0, t2 = 0;
    if (source->GetTrianglesAroundEdge(r.matchedVertices[i], r.matchedVertices[i + 1], t1, t2) > 0) continue;
    const int n = border.Size();
    const int k1 = border.Locate(r.matchedVertices[i]), k2 = border.Locate(r.matchedVertices[i + 1]);
    int m = 0;
    if (k2 == k1 + 2) m = k1 + 1;
    else if (k2 == k1 - 2) m = k1 - 1;
    else if ((k1 == n - 1 && k2 == 2) || (k1 == 2 && k2 == n - 1)) m = n;
    if (m < 1 || m > n) continue;
    const int added = r.polygon3->AddPoint(PositionOf(source, border[m]));
    // The band triangle on a-b runs it one way; the new triangle runs it the other way.
    r.polygon3->GetTrianglesAroundEdge(a, b, t1, t2);
    int c[3] = {0, 0, 0};
    bool forward = true;
    if (t1 > 0 && r.polygon3->GetTriangle(t1, c))
      for (int k = 0; k < 3; ++k)
        if (c[k] == a) forward = c[(k + 1) % 3] != b;
    if (forward)
      r.polygon3->AddTriangle(a, b, added);
    else
      r.polygon3->AddTriangle(b, a, added);
  }
  r.polygon3->Refresh();
  r.polygon3->Compact();
  return 0;
}

// A band of two quads between the patch border and the ring border, about half a loop apart, each
// on the segment pair of largest area that does not cross and does not fold. Returns 0 without a
// band when the borders give no such pair; the run then fails for want of a band.
int QVRTqmExtrapoleMesh::ConstructionBy2Triangles() {
  Results& r = *m_results;
  if (!m_factory || !r.polygon1 || !r.polygon2) return 1;
  QVRRawCollint a, b;
  ReorienteBoundary(r.polygon1, r.internalBoundary1, a);
  ReorienteBoundary(r.polygon2, r.internalBoundary2, b);
  if (a.IsEmpty()) return 0;
  double tol = 0.0;
  ComputeTolRelative(r.polygon2, b, tol);
  QVRFyrPolygon* band = m_factory->CreateFyrPolygon();
  if (!band) return 1;
  const int n = a.Size(), half = n / 2, tenth = n / 10;
  const double res2 = r.squaredResolution;
  int best = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    const int first = pass == 1 ? 1 : best + half;
    const int last = pass == 1 ? n - 1 : best + half + tenth - 1;
    double bestScore = -1.0;
    QVRMathPoint winner[4];
    for (int i = first; i <= last; ++i) {
      int j = i > n ? i % n : i;
      if (j == n || j == 0) j = 1;
      const QVRMathPoint p1 = PositionOf(r.polygon1, a[j]), p2 = PositionOf(r.polygon1, a[j + 1]);
      int vertex = -1, k = -1;
      FindNearestVertexWithTol_(tol, p1.GetCoordinates(), r.polygon2, b, vertex, k);
      if (k < 1) {
        m_factory->Remove(band, 1);
        return 0;
      }
      if (k == b.Size()) k = 1;
      const QVRMathPoint q1 = PositionOf(r.polygon2, b[k]), q2 = PositionOf(r.polygon2, b[k + 1]);
      const double s1[6] = {p1.x(), p1.y(), p1.z(), p2.x(), p2.y(), p2.z()};
      const double s2[6] = {q1.x(), q1.y(), q1.z(), q2.x(), q2.y(), q2.z()};
      QVRMathPoint x;
      if (ClosestPointsOfSegments_(r.currentScale, r.resolution, s1, s2, x) == 1) {
        bool apart = true;
        for (const QVRMathPoint& e : {p1, p2, q1, q2}) apart = apart && (x - e).SquareNorm() >= res2;
        if (apart) continue;
      }
      double w0, w1, w2, area;
      if (!BarycentricCoordinates_(p1.GetCoordinates(), p2.GetCoordinates(), q2.GetCoordinates(), q1.GetCoordinates(),
                                   w0, w1, w2, area, 1e-9))
        continue;
      if (w0 >= 0.0 && w0 <= 1.0 && w1 >= 0.0 && w1 <= 1.0 && w2 >= 0.0 && w2 <= 1.0) continue;
      double area1 = 0.0, area2 = 0.0;
      TriangleArea_(p1.GetCoordinates(), p2.GetCoordinates(), q2.GetCoordinates(), area1);
      TriangleArea_(p1.GetCoordinates(), q1.GetCoordinates(), q2.GetCoordinates(), area2);
      if (area1 + area2 > bestScore) {
        bestScore = area1 + area2;
        winner[0] = p1, winner[1] = p2, winner[2] = q1, winner[3] = q2;
        if (pass == 1) best = i;
      }
    }
    if (bestScore < 0.0) {
      m_factory->Remove(band, 1);
      return 0;
    }
    int v[4];
    for (int k = 0; k < 4; ++k) v[k] = band->AddPoint(winner[k]);
    band->AddTriangle(v[0], v[1], v[3]);
    band->AddTriangle(v[0], v[3], v[2]);
  }
  band->Refresh();
  band->Compact();
  if (r.polygon3) m_factory->Remove(r.polygon3, 1);
  r.polygon3 = band;
  return 0;
}

namespace {

// Class of a band vertex: 1 on the patch border, 2 on the ring border, else 0.
int BandVertexClass(QVRFyrPolygon* band, int v, QVRFyrPolygon* patch, const QVRRawCollint& patchBorder,
                    QVRFyrPolygon* ring, const QVRRawCollint& ringBorder) {
  const QVRMathPoint p = PositionOf(band, v);
  int vertex = -1, rank = -1;
  if (FindNearestVertexInResolution_(p.GetCoordinates(), patch, patchBorder, vertex, rank)) return 1;
  if (FindNearestVertexInResolution_(p.GetCoordinates(), ring, ringBorder, vertex, rank)) return 2;
  return 0;
}

// Whether the point falls on the polygon away from its border: inside a triangle, on a vertex
// off the border, or on an edge with neither end on it.
bool FallsInside(QVRFyrPolygon* polygon, const std::unordered_set<int>& border, const QVRMathPoint& point) {
  QVRMathPoint foot;
  int kind = -1, number = 0, second = 0;
  polygon->LocatePoint(foot, point, kind, number, second);
  if (kind == 2) return true;
  if (kind == 0) return !border.count(number);
  if (kind == 1) return !border.count(number) && !border.count(second);
  return false;
}

// Triangles of the band in connected pieces (across shared sides), largest first kept.
std::vector<std::vector<int>> BandPieces(QVRFyrPolygon* band) {
  std::vector<std::vector<int>> pieces;
  std::vector<char> seen(band->GetNbTriangles(true) + 1, 0);
  for (int t = 1; t <= band->GetNbTriangles(true); ++t) {
    if (seen[t] || !band->IsATriangle(t)) continue;
    std::vector<int> piece{t};
    seen[t] = 1;
    for (size_t i = 0; i < piece.size(); ++i) {
      int c[3], nb[3];
      band->GetTriangleNeighbours(piece[i], c, nb);
      for (int k : nb)
        if (k > 0 && !seen[k]) seen[k] = 1, piece.push_back(k);
    }
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

// Whether a sample point of a band triangle lies on the patch or on the ring, off their borders.
bool QVRTqmExtrapoleMesh::SampleOffBorders(const QVRMathPoint& point) const {
  const Results& r = *m_results;
  return FallsInside(r.polygon1, VertexSet(r.internalBoundary1), point) ||
         FallsInside(r.polygon2, VertexSet(r.internalBoundary2), point);
}

// Level 1: a band triangle must join the patch border to the ring border without covering the
// patch or the ring; then loose triangles whose sides cross the ring border near them go.
int QVRTqmExtrapoleMesh::TrimBandLevel1() {
  Results& r = *m_results;
  QVRFyrPolygon* band = r.polygon3;
  std::vector<int> classes;
  // Classes are read again after each compaction, which may renumber the band's vertices.
  auto classify = [&] {
    classes.assign(band->GetMaxVertexNumber() + 1, 0);
    for (int v = 1; v <= band->GetMaxVertexNumber(); ++v)
      if (band->IsAVertex(v))
        classes[v] = BandVertexClass(band, v, r.polygon1, r.internalBoundary1, r.polygon2, r.internalBoundary2);
  };
  classify();
  auto count = [&](const int c[3], int cls) {
    return (classes[c[0]] == cls) + (classes[c[1]] == cls) + (classes[c[2]] == cls);
  };
  QVRRawCollint marked;
  for (int t = 1; t <= band->GetNbTriangles(true); ++t) {
    int c[3];
    if (!band->GetTriangle(t, c)) continue;
    if (!count(c, 1) || !count(c, 2)) {
      marked.Append(t);
      continue;
    }
    const QVRMathPoint o(0.0, 0.0, 0.0);
    const QVRMathVector a = PositionOf(band, c[0]) - o, b = PositionOf(band, c[1]) - o, d = PositionOf(band, c[2]) - o;
    const QVRMathVector g = (a + b + d) * (1.0 / 3.0);
    std::vector<QVRMathVector> samples{g, (g + b + d) * (1.0 / 3.0), (g + a + d) * (1.0 / 3.0), (g + a + b) * (1.0 / 3.0)};
    const int edges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    const QVRMathVector corner[3] = {a, b, d};
    for (const auto& e : edges)
      if (classes[c[e[0]]] != classes[c[e[1]]]) {
        samples.push_back(corner[e[0]] * 0.75 + corner[e[1]] * 0.25);
        samples.push_back(corner[e[0]] * 0.25 + corner[e[1]] * 0.75);
      }
    for (const QVRMathVector& s : samples)
      if (SampleOffBorders(o + s)) {
        marked.Append(t);
        break;
      }
  }
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << " ListToRemove.Size() = " << marked.Size() << "\n";
  for (int i = 1; i <= marked.Size(); ++i) band->RemoveTriangle(marked[i]);
  band->Compact();
  for (bool again = true; again;) {
    classify();
    marked.RemoveAll();
    for (int t = 1; t <= band->GetNbTriangles(true); ++t) {
      int c[3], nb[3];
      if (!band->GetTriangleNeighbours(t, c, nb) || !count(c, 1) || !count(c, 2)) continue;
      if ((nb[0] > 0) + (nb[1] > 0) + (nb[2] > 0) != 1) continue;
      const int apexClass = count(c, 1) == 1 ? 1 : 2;
      int k = 0;
      while (classes[c[k]] != apexClass) ++k;
      const int apex = c[k], u = c[(k + 1) % 3], w = c[(k + 2) % 3];
      QVRRawCollint stencil;
      auto addStencil = [&](int v) {
        QVRRawCollint part;
        NearestBorderStencil_(PositionOf(band, v).GetCoordinates(), r.polygon2, r.internalBoundary2, part);
        stencil.Append(part);
      };
      if (apexClass == 1) addStencil(u), addStencil(w);
      else addStencil(apex);
      const QVRMathPoint pa = PositionOf(band, apex);
      bool crosses = false;
      for (int side : {u, w}) {
        const QVRMathPoint ps = PositionOf(band, side);
        const double s1[6] = {pa.x(), pa.y(), pa.z(), ps.x(), ps.y(), ps.z()};
        for (int i = 1; i < stencil.Size() && !crosses; ++i) {
          const QVRMathPoint q1 = PositionOf(r.polygon2, stencil[i]), q2 = PositionOf(r.polygon2, stencil[i + 1]);
          const double s2[6] = {q1.x(), q1.y(), q1.z(), q2.x(), q2.y(), q2.z()};
          QVRMathPoint x;
          crosses = ClosestPointsOfSegments_(r.currentScale, r.resolution, s1, s2, x) == 1;
        }
      }
      if (crosses) marked.Append(t);
    }
    for (int i = 1; i <= marked.Size(); ++i) band->RemoveTriangle(marked[i]);
    band->Compact();
    again = !marked.IsEmpty();
  }
  return 0;
}

// Other levels: triangles lying on one border only go, then every piece but the largest.
int QVRTqmExtrapoleMesh::TrimBandAdvanced() {
  Results& r = *m_results;
  QVRFyrPolygon* band = r.polygon3;
  double tol1 = 0.0, tol2 = 0.0;
  ComputeTolRelative(r.polygon1, r.internalBoundary1, tol1);
  ComputeTolRelative(r.polygon2, r.internalBoundary2, tol2);
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " TolBoundary1/TolBoundary2 = " << tol1 << "           " << tol2 << "\n";
  QVRRawCollint marked;
  for (int t = 1; t <= band->GetNbTriangles(true); ++t) {
    int c[3];
    if (!band->GetTriangle(t, c)) continue;
    int on1 = 0, on2 = 0;
    for (int v : c) {
      const QVRMathPoint p = PositionOf(band, v);
      int vertex = -1, rank = -1;
      on1 += FindNearestVertexWithTol_(tol1, p.GetCoordinates(), r.polygon1, r.internalBoundary1, vertex, rank);
      on2 += FindNearestVertexWithTol_(tol2, p.GetCoordinates(), r.polygon2, r.internalBoundary2, vertex, rank);
    }
    if (on1 == 3 || on2 == 3) marked.Append(t);
  }
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << " ListToRemove.Size() Etape 1 = " << marked.Size() << "\n";
  for (int i = 1; i <= marked.Size(); ++i) band->RemoveTriangle(marked[i]);
  band->Refresh();
  band->Compact();
  const std::vector<std::vector<int>> pieces = BandPieces(band);
  size_t largest = 0;
  for (size_t k = 1; k < pieces.size(); ++k)
    if (pieces[k].size() > pieces[largest].size()) largest = k;
  int removed = 0;
  for (size_t k = 0; k < pieces.size(); ++k)
    if (k != largest)
      for (int t : pieces[k]) removed += band->RemoveTriangle(t) ? 1 : 0;
  band->Refresh();
  band->Compact();
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << " ListToRemove.Size() Etape 2 = " << removed << "\n";
  return 0;
}

// Cleans the contour-meshed band against the patch and the ring.
int QVRTqmExtrapoleMesh::TrimOfFyrPolygon3() {
  Results& r = *m_results;
  if (!r.polygon1 || !r.polygon2 || !r.polygon3) return 1;
  if (r.polygon3->GetNbTriangles(false) < 1 || r.polygon3->GetNbVertices() < 3) return 1;
  QVRTqmPolygonSession session1(r.polygon1);
  QVRTqmPolygonSession session2(r.polygon2);
  QVRTqmPolygonSession session3(r.polygon3);
  return m_options->levelFlag ? TrimBandAdvanced() : TrimBandLevel1();
}

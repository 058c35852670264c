#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;

// Mean position of the vertices one side away from v; false when v has none.
bool MeanOfNeighbours(QVRFyrPolygon* polygon, int v, QVRMathPoint& mean) {
  QVRRawCollint ring;
  int* starts = nullptr;
  polygon->GetNeighbourVertices(v, 1, ring, starts);
  delete[] starts;
  if (ring.Size() < 2) return false;
  QVRMathVector sum(0.0, 0.0, 0.0);
  for (int k = 2; k <= ring.Size(); ++k) sum = sum + (PositionOf(polygon, ring[k]) - QVRMathPoint(0.0, 0.0, 0.0));
  mean = QVRMathPoint(0.0, 0.0, 0.0) + sum * (1.0 / (ring.Size() - 1));
  return true;
}

}  // namespace

// 1e-6 of the length of the polyline through the listed vertices.
void QVRTqmExtrapoleMesh::ComputeTolRelative(QVRFyrPolygon* polygon, QVRRawCollint& vertices, double& tolerance) {
  if (!polygon) {
    tolerance = 0.001;
    return;
  }
  double length = 0.0;
  for (int i = 1; i < vertices.Size(); ++i)
    length += (PositionOf(polygon, vertices[i + 1]) - PositionOf(polygon, vertices[i])).Norm();
  tolerance = 1.0e-6 * length;
}

// Signed area of the closed border list in the domain plane's (first, second) frame: positive
// when the loop runs counter-clockwise there. It judges every border, convex or not, whatever
// its rotation in the plane.
double QVRTqmExtrapoleMesh::BorderOrientation(QVRFyrPolygon* polygon, const QVRRawCollint& border) const {
  const QVRMathPlane& plane = m_results->domainPlane;
  double area = 0.0;
  for (int i = 1; i < border.Size(); ++i) {
    double u0, v0, u1, v1;
    plane.Project(PositionOf(polygon, border[i]), u0, v0);
    plane.Project(PositionOf(polygon, border[i + 1]), u1, v1);
    area += u0 * v1 - u1 * v0;
  }
  return 0.5 * area;
}

int QVRTqmExtrapoleMesh::ComputeScan(QVRFyrPolygon* polygon, QVRRawCollint& border, int sense, QVRFyrScan*& scan) {
  if (!m_factory || !polygon) return 1;
  if (scan) m_factory->Remove(scan, 0);
  scan = m_factory->CreateFyrScan();
  if (!scan) return 1;
  const double orientation = BorderOrientation(polygon, border);
  const bool reversed = sense == 0 ? orientation > 0.0 : orientation < 0.0;
  const int n = border.Size();
  if (reversed) {
    for (int i = n; i >= 2; --i) scan->AddPoint(PositionOf(polygon, border[i]));
  } else {
    for (int i = 1; i <= n - 1; ++i) scan->AddPoint(PositionOf(polygon, border[i]));
  }
  scan->Finalize();
  return 0;
}

// Appends the list counter-clockwise in the domain plane (as it is when its area is not negative).
void QVRTqmExtrapoleMesh::ReorienteBoundary(QVRFyrPolygon* polygon, QVRRawCollint& border, QVRRawCollint& out) {
  if (!polygon || border.Size() < 2) return;
  if (BorderOrientation(polygon, border) < 0.0) {
    for (int i = border.Size(); i >= 1; --i) out.Append(border[i]);
  } else {
    out.Append(border);
  }
}

// A triangle no larger than the squared resolution moves the first vertex of its patch (itself,
// its neighbours and the triangles they close) whose whole fan is in the patch.
void QVRTqmExtrapoleMesh::RemoveNULLTriangles(QVRFyrPolygon* polygon) {
  if (!polygon || !m_factory) return;
  QVRTqmPolygonSession session(polygon);
  const int count = polygon->GetNbTriangles(true);
  for (int t = 1; t <= count; ++t) {
    int c[3], nb[3];
    if (!polygon->GetTriangleNeighbours(t, c, nb)) continue;
    double p[3][3];
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    double area = 0.0;
    TriangleArea_(p[0], p[1], p[2], area);
    if (area > m_results->squaredResolution) continue;
    QVRRawCollint vertices;
    std::unordered_set<int> patchTriangles{t};
    for (int k = 0; k < 3; ++k) vertices.Append(c[k]);
    for (int k = 0; k < 3; ++k) {
      int d[3];
      if (nb[k] <= 0 || !polygon->GetTriangle(nb[k], d)) continue;
      patchTriangles.insert(nb[k]);
      for (int j = 0; j < 3; ++j) vertices.Append(d[j]);
    }
    vertices.RemoveDuplicates();
    const std::unordered_set<int> inPatch(&vertices[1], &vertices[1] + vertices.Size());
    for (int i = 1; i <= vertices.Size(); ++i) {
      QVRRawCollint around;
      polygon->GetTrianglesAroundVertex(vertices[i], around);
      for (int j = 1; j <= around.Size(); ++j) {
        int d[3];
        polygon->GetTriangle(around[j], d);
        if (inPatch.count(d[0]) + inPatch.count(d[1]) + inPatch.count(d[2]) >= 2) patchTriangles.insert(around[j]);
      }
    }
    for (int i = 1; i <= vertices.Size(); ++i) {
      QVRRawCollint around;
      polygon->GetTrianglesAroundVertex(vertices[i], around);
      bool inside = true;
      for (int j = 1; j <= around.Size() && inside; ++j) inside = patchTriangles.count(around[j]) > 0;
      QVRMathPoint mean;
      if (inside && MeanOfNeighbours(polygon, vertices[i], mean)) {
        polygon->SetVertexCoordinates(vertices[i], mean);
        break;
      }
    }
  }
  polygon->Compact();
}

namespace {

// One pass along a closed border list: the vertex at position i = 1 .. n - 1 moves to 3/4 of its
// position plus 1/8 of each of its neighbours along the list (position n - 1 before position 1),
// in place. The positions are those of `image(v)` in `positions`; a vertex whose image, or one of
// whose neighbours' images, is not a vertex there stays.
template <class Image>
void SmoothAlongBorder(QVRFyrPolygon* positions, const QVRRawCollint& border, Image image) {
  const int n = border.Size();
  const QVRMathPoint o(0.0, 0.0, 0.0);
  for (int i = 1; i <= n - 1; ++i) {
    const int at = image(border[i]), before = image(border[i == 1 ? n - 1 : i - 1]), after = image(border[i + 1]);
    QVRMathPoint p, b, a;
    if (!positions->GetVertexCoordinates(at, p) || !positions->GetVertexCoordinates(before, b) ||
        !positions->GetVertexCoordinates(after, a))
      continue;
    positions->SetVertexCoordinates(at, o + ((p - o) * 0.75 + (b - o) * 0.125 + (a - o) * 0.125));
  }
}

std::unordered_set<int> EntriesOf(const QVRRawCollint& list) {
  return list.IsEmpty() ? std::unordered_set<int>() : std::unordered_set<int>(&list[1], &list[1] + list.Size());
}

}  // namespace

// Border vertices of the largest border move along it (weights 1/8, 3/4, 1/8), every other vertex
// to the mean of its neighbours; positions are updated in place.
void QVRTqmExtrapoleMesh::RunSmoothingStep(QVRFyrPolygon* polygon, int passes) {
  if (!polygon) return;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " ~~~~~~~~~~~~ On lisse le Mesh pour que la MiseAPlat Passe " << "\n";
  QVRTqmPolygonSession session(polygon);
  std::vector<int> vertices;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) vertices.push_back(v);
  QVRRawCollint border;
  ComputeLargestBorder_(m_factory, polygon, border);
  const std::unordered_set<int> onBorder = EntriesOf(border);
  for (int pass = 0; pass < passes; ++pass) {
    SmoothAlongBorder(polygon, border, [](int v) { return v; });
    for (int v : vertices) {
      QVRMathPoint mean;
      if (!onBorder.count(v) && MeanOfNeighbours(polygon, v, mean)) polygon->SetVertexCoordinates(v, mean);
    }
  }
  polygon->Refresh();
  polygon->Compact();
}

// The smoothing above with the topology of the flattened patch and the positions of the final
// polygon: `map` takes a patch vertex to its final vertex. The first n entries of `vertices` are
// the patch vertices that may move; a final vertex w with fixed[w] == 1 (1-based, numbers beyond
// the list are free) stays, and so do vertices without an image.
void QVRTqmExtrapoleMesh::SmoothingStep(int passes, int n, const QVRRawCollint& vertices, const QVRMapOfIntToInt& map,
                                        const QVRRawCollint& fixed) {
  Results& r = *m_results;
  QVRFyrPolygon* topology = r.polygon1;
  QVRFyrPolygon* positions = r.finalPolygon;
  if (!topology || !positions) return;
  QVRTqmPolygonSession topologySession(topology), positionsSession(positions);
  QVRRawCollint border;
  ComputeLargestBorder_(m_factory, topology, border);
  const std::unordered_set<int> onBorder = EntriesOf(border);
  auto image = [&map](int v) { return map.Locate(v); };
  const int count = std::min(std::max(n, 0), vertices.Size());
  const QVRMathPoint o(0.0, 0.0, 0.0);
  for (int pass = 0; pass < passes; ++pass) {
    SmoothAlongBorder(positions, border, image);
    for (int i = 1; i <= count; ++i) {
      const int v = vertices[i], w = image(v);
      if (onBorder.count(v) || !positions->IsAVertex(w) || (w <= fixed.Size() && fixed[w] == 1)) continue;
      QVRRawCollint ring;
      int* starts = nullptr;
      topology->GetNeighbourVertices(v, 1, ring, starts);
      delete[] starts;
      QVRMathVector sum(0.0, 0.0, 0.0);
      int summed = 0;
      for (int k = 2; k <= ring.Size(); ++k) {
        QVRMathPoint q;
        if (!positions->GetVertexCoordinates(image(ring[k]), q)) continue;
        sum = sum + (q - o);
        ++summed;
      }
      if (summed > 0) positions->SetVertexCoordinates(w, o + sum * (1.0 / summed));
    }
  }
  positions->Refresh();
  positions->Compact();
}

// The ring border starts at its vertex nearest to the first vertex of the patch border.
int QVRTqmExtrapoleMesh::RotateBoundary() {
  Results& r = *m_results;
  if (!r.polygon1 || !r.polygon2) return 1;
  if (r.internalBoundary1.IsEmpty()) return 0;
  const QVRMathPoint start = PositionOf(r.polygon1, r.internalBoundary1[1]);
  int w = -1, rank = -1;
  FindNearestVertexWithTol_(0.0, start.GetCoordinates(), r.polygon2, r.internalBoundary2, w, rank);
  const int n = r.internalBoundary2.Size();
  const int k = w > 0 ? r.internalBoundary2.Locate(w) : 0;
  if (k <= 1 || k == n) return 0;
  QVRRawCollint rotated;
  for (int i = k; i <= n; ++i) rotated.Append(r.internalBoundary2[i]);
  for (int i = 2; i <= k; ++i) rotated.Append(r.internalBoundary2[i]);
  r.internalBoundary2 = rotated;
  return 0;
}

// Removes the rings of the ring polygon next to its inner border (two at a level other than 1),
// then the triangles round vertices that fall inside the patch, then the triangles left without
// any neighbour.
int QVRTqmExtrapoleMesh::RemoveOneRingOfPolygon2() {
  Results& r = *m_results;
  if (!r.polygon1 || !r.polygon2) return 1;
  QVRTqmPolygonSession session1(r.polygon1);
  QVRTqmPolygonSession session2(r.polygon2);
  QVRFyrPolygon* ring = r.polygon2;
  auto removeAround = [ring](int v, QVRRawCollint* next) {
    QVRRawCollint around;
    ring->GetTrianglesAroundVertex(v, around);
    for (int j = 1; j <= around.Size(); ++j) {
      int c[3];
      if (!ring->GetTriangle(around[j], c)) continue;
      if (next)
        for (int x : c)
          if (x != v) next->Append(x);
      ring->RemoveTriangle(around[j]);
    }
  };
  // The first front is a closed list (its last entry repeats the first); later ones are sets.
  QVRRawCollint front = r.internalBoundary2;
  if (!front.IsEmpty()) front.RemoveLast();
  const int passes = m_options->levelFlag ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    QVRRawCollint next;
    for (int i = 1; i <= front.Size(); ++i) removeAround(front[i], &next);
    next.RemoveDuplicates();
    front = next;
  }
  for (int i = 1; i <= front.Size(); ++i) {
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    if (r.polygon1->LocatePoint(foot, PositionOf(ring, front[i]), kind, number, second) == 2)
      removeAround(front[i], nullptr);
  }
  ring->Refresh();
  ring->Compact();
  for (int t = 1; t <= ring->GetNbTriangles(true); ++t) {
    int c[3], nb[3];
    if (ring->GetTriangleNeighbours(t, c, nb) && nb[0] <= 0 && nb[1] <= 0 && nb[2] <= 0) ring->RemoveTriangle(t);
  }
  ring->Refresh();
  ring->Compact();
  return 0;
}

// Floods the triangles of the ring polygon from the start vertices and removes them, front by
// front, never passing through the stop vertex: the region that the stop vertex alone joins to the
// rest goes. Every front is walked whole, by its distinct vertices (a closed start list counts its
// repeated first vertex once).
void QVRTqmExtrapoleMesh::RemoveIsolateRegion(const QVRRawCollint& start, int stop) {
  QVRFyrPolygon* ring = m_results->polygon2;
  if (!ring || stop < 1 || start.IsEmpty()) return;
  QVRTqmPolygonSession session(ring);
  QVRRawCollint front = start;
  front.RemoveDuplicates();
  while (!front.IsEmpty()) {
    QVRRawCollint next;
    for (int i = 1; i <= front.Size(); ++i) {
      const int v = front[i];
      QVRRawCollint around;
      ring->GetTrianglesAroundVertex(v, around);
      for (int j = 1; j <= around.Size(); ++j) {
        int c[3];
        if (!ring->GetTriangle(around[j], c)) continue;
        for (int x : c)
          if (x != v && x != stop) next.Append(x);
        ring->RemoveTriangle(around[j]);
      }
    }
    next.RemoveDuplicates();
    front = next;
  }
}

// Fills the holes of the extended patch left by the merges: every hole but the longest one that
// touches a new vertex or the patch's initial border. A hole the filler refuses stays open.
int QVRTqmExtrapoleMesh::FillTempHoles() {
  Results& r = *m_results;
  if (!r.polygon || !r.polygon1) return 1;
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(r.polygon1);
  if (!view) {
    QVRTqmBorderAlwaysOut() << " Pb dans GetPolyMesh de FillTempHoles " << "\n";
    return 0;
  }
  QVRPolyGetHolesOper holes(view.Get());
  if (holes.Run() < 0) return 0;
  int longest = 0;
  double longestLength = -1.0;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    const double length = QVRTqmLoopPerimeter(r.polygon1, holes.GetHole(h));
    if (length > longestLength) longestLength = length, longest = h;
  }
  const int oldVertices = r.polygon->GetNbVertices();
  const std::unordered_set<int> initial(r.initialBoundary.IsEmpty() ? nullptr : &r.initialBoundary[1],
                                        r.initialBoundary.IsEmpty() ? nullptr : &r.initialBoundary[1] + r.initialBoundary.Size());
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    if (h == longest) continue;
    const QVRRawCollint& hole = holes.GetHole(h);
    bool touches = false;
    for (int i = 1; i <= hole.Size() && !touches; ++i) touches = hole[i] > oldVertices || initial.count(hole[i]) > 0;
    if (!touches) continue;
    const int filled = QVRTqmGuardedCall(-1, [&] {
      QVRPolyFillHoleOper fill;
      fill.SetMesh(view.Get());
      return fill.Run(hole);
    });
    if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(); out && filled == -1)
      *out << "@@@@@@@ Exception raised @@@@@@@\n";
  }
  view.Reset();
  r.polygon1->Refresh();
  return 0;
}

namespace {

// Interior angles of triangle t at its three corners, in radians (0 for a side of no length).
void CornerAngles(QVRFyrPolygon* polygon, int t, double angles[3]) {
  int c[3];
  polygon->GetTriangle(t, c);
  for (int k = 0; k < 3; ++k) {
    const QVRMathVector a = PositionOf(polygon, c[(k + 1) % 3]) - PositionOf(polygon, c[k]);
    const QVRMathVector b = PositionOf(polygon, c[(k + 2) % 3]) - PositionOf(polygon, c[k]);
    const double na = a.Norm(), nb = b.Norm();
    angles[k] = na > 0.0 && nb > 0.0 ? std::acos(std::max(-1.0, std::min(1.0, a.Dot(b) / (na * nb)))) : 0.0;
  }
}

}  // namespace

// Removes the new triangles that are needles or sit round a new vertex with a flat corner, then
// fills the holes this opens. At a level other than 1 nothing is removed when the candidates
// exceed a quarter of the band's triangles.
int QVRTqmExtrapoleMesh::RemoveBigValence(int oldTriangles, int oldVertices) {
  Results& r = *m_results;
  QVRFyrPolygon* p = r.polygon1;
  if (!p) return 0;
  QVRTqmPolygonSession session(p);
  const bool level = m_options->levelFlag;
  if (level && !QVRTqmPolygonView(p)) {
    QVRTqmBorderAlwaysOut() << " Input Error In RemoveBigValence" << "\n";
    return 1;
  }
  const double flat = M_PI / 32.0;
  QVRRawCollint candidates;
  auto addNewAround = [&](int v) {
    QVRRawCollint around;
    p->GetTrianglesAroundVertex(v, around);
    for (int j = 1; j <= around.Size(); ++j)
      if (around[j] > oldTriangles) candidates.Append(around[j]);
  };
  for (int v = oldVertices + 1; v <= p->GetMaxVertexNumber(); ++v) {
    if (!p->IsAVertex(v)) continue;
    if (!level) {
      QVRRawCollint ring;
      GetOneRingVertices_(p, v, ring);
      for (int i = 2; i + 1 <= ring.Size(); ++i) {
        const QVRMathVector a = PositionOf(p, ring[i]) - PositionOf(p, v);
        const QVRMathVector b = PositionOf(p, ring[i + 1]) - PositionOf(p, v);
        const double angle = std::atan2(a.Cross(b).Norm(), a.Dot(b));
        if (angle < flat || angle > M_PI - flat) {
          addNewAround(v);
          break;
        }
      }
    } else {
      QVRRawCollint around;
      p->GetTrianglesAroundVertex(v, around);
      for (int j = 1; j <= around.Size(); ++j) {
        double angles[3];
        CornerAngles(p, around[j], angles);
        if (around[j] > oldTriangles && std::min({angles[0], angles[1], angles[2]}) < flat) candidates.Append(around[j]);
      }
    }
  }
  for (int t = oldTriangles + 1; t <= p->GetNbTriangles(true); ++t) {
    if (!p->IsATriangle(t)) continue;
    double angles[3];
    CornerAngles(p, t, angles);
    if (angles[0] < M_PI / 180.0 || angles[1] < M_PI / 180.0 || angles[2] < M_PI / 180.0) candidates.Append(t);
  }
  candidates.RemoveDuplicates();
  const bool tooMany = level && candidates.Size() > static_cast<int>(r.initNbTr3 * 0.25);
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << (tooMany ? " -------------- _InitNbTr3/TriangsToRemove.Size() : On ne supprime pas "
                                       : " -------------- _InitNbTr3/TriangsToRemove.Size() : On supprime ")
                           << r.initNbTr3 << "           " << candidates.Size() << "\n";
  if (tooMany) return 0;
  int removed = 0;
  for (int i = 1; i <= candidates.Size(); ++i) removed += p->RemoveTriangle(candidates[i]) ? 1 : 0;
  p->Refresh();
  p->Compact();
  return removed > 0 ? FillTempHoles() : 0;
}

// The vertex of the target nearest to the point's projection: the vertex hit, the nearer end of
// the edge hit, or the nearest corner of the triangle hit (the first on ties).
int QVRTqmExtrapoleMesh::ProjectPtOnMesh_TheNearestVertex(QVRMathPoint& point, QVRFyrPolygon* target,
                                                          QVRTqmDirProjectOper* projector, int& vertex) {
  vertex = 0;
  if (!projector || !target || !projector->Run(point)) return 1;
  QVRMathPoint projected;
  if (projector->GetResult(projected) == 0) return 1;
  int corner = 0, triangle = 0, location = 0;
  QVRIPolyMesh* mesh = nullptr;
  projector->GetInfos(&corner, &triangle, mesh, &location);
  int c[3];
  if (!target->GetTriangle(triangle, c) || corner < 0 || corner > 2) return 1;
  std::vector<int> tested;
  if (location == 2) tested = {c[corner]};
  else if (location == 3) tested = {c[corner], c[(corner + 1) % 3]};
  else if (location == 4) tested = {c[0], c[1], c[2]};
  else return 1;
  double best = std::numeric_limits<double>::max();
  for (int v : tested) {
    const double d = (PositionOf(target, v) - projected).SquareNorm();
    if (d < best) best = d, vertex = v;
  }
  return 0;
}

// Gives back the body's scans, then the body itself.
void QVRTqmExtrapoleMesh::ClearFyrBody(QVRFyrBody*& body) {
  if (!m_factory || !body) return;
  constexpr int kScanCells = 0x0D200003;
  std::vector<QVRFyrCell*> cells;
  for (body->InitCellIterator(kScanCells); body->HasMoreCells(); body->NextCell())
    if (QVRFyrCell* cell = body->CurrentCell()) cells.push_back(cell);
  for (QVRFyrCell* cell : cells) m_factory->Remove(cell, 1);
  m_factory->Remove(body, 1);
  body = nullptr;
}

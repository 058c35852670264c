#include "QVRTqmFillOneHole.h"

#include "QVRTqmCreateTexturedPolygon.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyTrimOper.h"
#include "QVRTolerance.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kToolingRings = 5;
constexpr int kMoreTesselationAttempts = 4;
constexpr int kInsideTriangle = 4;  // projector location: strictly inside a triangle
constexpr int kOnTriangle = 2;      // LocatePoint kind: on a triangle's interior

double BoxDiagonal(QVRFyrPolygon* polygon, const QVRRawCollint& loop) {
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  BoundingBoxOfVertices_(polygon, loop, lo, hi);
  return lo[0] > hi[0] ? 0.0 : QVRMathPoint(lo).DistanceTo(QVRMathPoint(hi));
}

// Index of the largest value other than `skip` (strictly larger replaces), or -1.
int LargestExcept(const std::vector<double>& values, int skip) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(values.size()); ++i)
    if (i != skip && (best < 0 || values[i] > values[best])) best = i;
  return best;
}

void FillRanks(const QVRRawCollint& loop, QVRMapOfIntToInt& ranks) {
  for (int k = 1; k <= loop.Size(); ++k) ranks.Insert(loop[k], k);
}

// One ring off the front: every triangle around its entries 1 .. size - 1 (the last entry of a
// front is not expanded) goes; the next front lists their other corners but `kept`, each once.
QVRRawCollint EatRing(QVRFyrPolygon* polygon, const QVRRawCollint& front, int kept) {
  QVRRawCollint next;
  std::set<int> inNext;
  for (int i = 1; i < front.Size(); ++i) {
    const int v = front[i];
    QVRRawCollint around;
    polygon->GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector()) {
      int corners[3];
      if (!polygon->GetTriangle(t, corners)) continue;
      for (int w : corners)
        if (w != v && w != kept && inNext.insert(w).second) next.Append(w);
      polygon->RemoveTriangle(t);
    }
  }
  return next;
}

// Removes every triangle around the vertex.
void RemoveFan(QVRFyrPolygon* polygon, int vertex) {
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(vertex, around);
  for (int t : around.Vector()) polygon->RemoveTriangle(t);
}

}  // namespace

int QVRTqmFillOneHole::ReadBorderLoops(QVRFyrPolygon* polygon, std::vector<QVRRawCollint>& loops) {
  return QVRTqmReadBorderLoops(_FactoryProtected ? _FactoryProtected : _Factory, polygon, loops);
}

int QVRTqmFillOneHole::ComputeVertexOnBoundary1(QVRMathPoint* corners) {
  if (!_FyrPolygon1 || !_Factory) return 1;
  _Border1.RemoveAll();
  delete _Border1Ranks;
  _Border1Ranks = new (std::nothrow) QVRMapOfIntToInt();
  if (!_Border1Ranks) return 1;
  std::vector<QVRRawCollint> loops;
  if (ReadBorderLoops(_FyrPolygon1, loops) != 0 || loops.empty()) return 1;
  int chosen = -1;
  if (corners) {
    // The hole border is the one farthest from the domain's corner.
    const double xyz[3] = {corners[0].x(), corners[0].y(), corners[0].z()};
    double best = -1.0;
    for (int i = 0; i < static_cast<int>(loops.size()); ++i) {
      int vertex = -1;
      const double d = FindNearestVertex_(xyz, _FyrPolygon1, loops[i], vertex);
      if (chosen < 0 || d > best) {
        best = d;
        chosen = i;
      }
    }
  } else {
    // The inner border: the second largest box, the band's outer border being the largest. With a
    // single loop there is no inner border.
    std::vector<double> diagonals;
    for (const QVRRawCollint& loop : loops) diagonals.push_back(BoxDiagonal(_FyrPolygon1, loop));
    chosen = LargestExcept(diagonals, LargestExcept(diagonals, -1));
    if (chosen < 0) return 1;
  }
  _Border1 = loops[chosen];
  FillRanks(_Border1, *_Border1Ranks);
  return 0;
}

// Best-aligned edge of the loop with the domain's first direction and the sense of that direction
// (reversed when the edge starts in the upper half of the domain): d = E . D.
bool QVRTqmFillOneHole::LoopRunsAlongReference(QVRFyrPolygon* polygon, const QVRRawCollint& loop, double& d) const {
  QVRMathVector reference = _DomainPlane.GetFirstDirection();
  double bestAngle = QVRMathInfinite;
  QVRMathVector e;
  QVRMathPoint s;
  bool found = false;
  for (int i = 1; i < loop.Size(); ++i) {
    QVRMathPoint a, b;
    if (!polygon->GetVertexCoordinates(loop[i], a) || !polygon->GetVertexCoordinates(loop[i + 1], b)) continue;
    QVRMathVector direction = b - a;
    if (direction.Norm() == 0.0) continue;
    direction.Normalize();
    const double angle = direction.GetAngleTo(reference) * 180.0 / QVRPI;
    if (angle < bestAngle) {
      bestAngle = angle;
      e = direction;
      s = a;
      found = true;
    }
  }
  if (!found) return false;
  double u = 0.0, v = 0.0;
  _DomainPlane.Project(s, u, v);
  if (v > 0.5 * (_VRange[0] + _VRange[1])) reference = -reference;
  d = e * reference;
  return true;
}

QVRMathPoint QVRTqmFillOneHole::ToDomainFrame(const QVRMathPoint& p) const {
  double u = 0.0, v = 0.0;
  _DomainPlane.Project(p, u, v);
  return QVRMathPoint(u, v, 0.0);
}

// Vertices given in the domain frame (u, v, height) go back to the plane's space.
void QVRTqmFillOneHole::FromDomainFrame(QVRFyrPolygon* polygon) const {
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (!polygon->GetVertexCoordinates(v, p)) continue;
    polygon->SetVertexCoordinates(v, _DomainPlane.EvalPoint(p.x(), p.y()) + _DomainPlane.GetNormal() * p.z());
  }
}

// The scan holds the loop's positions in the frame of the domain plane, where the contour mesher
// works, closed by the repeat of its first point.
int QVRTqmFillOneHole::ComputeScan(QVRFyrPolygon* polygon, QVRRawCollint& loop, int external, QVRFyrScan*& scan) {
  if (!_FactoryProtected || !polygon) return 1;
  if (scan && _FactoryProtected->Owns(scan)) _FactoryProtected->RemoveObject(scan, 0);
  scan = _FactoryProtected->CreateFyrScan(nullptr);
  if (!scan) return 1;
  double d = 0.0;
  LoopRunsAlongReference(polygon, loop, d);
  bool reverse = false;
  if (external != 0 && d < 0.0) {
    reverse = true;
    if (m_print) *m_print << " On reoriente ExternalBoundary :  Fyr2" << "\n";
  } else if (external == 0 && d > 0.0) {
    reverse = true;
    if (m_print) *m_print << " On reoriente InternalBoundary :  Fyr3" << "\n";
  }
  const int n = loop.Size();
  for (int i = 1; i <= n; ++i) {
    QVRMathPoint p;
    if (polygon->GetVertexCoordinates(loop[reverse ? n + 1 - i : i], p)) scan->AddPoint(ToDomainFrame(p));
  }
  scan->SetClosed(true);
  scan->Finalize();
  return 0;
}

// The grid piece: the component of the domain, cut along the hole border, that does not reach
// the domain's corners. `noMesh` when the domain gives no mesh to cut.
int QVRTqmFillOneHole::TrimDomain(bool& noMesh) {
  noMesh = false;
  if (!_DomainFyrPolygon || !_FyrPolygon1) {
    noMesh = true;
    return 0;
  }
  QVRMathSetOfPoints trim(_Border1.Size());
  for (int k = 1; k <= _Border1.Size(); ++k) _FyrPolygon1->GetVertexCoordinates(_Border1[k], trim.GetPoint(k - 1));
  QVRIPolyMesh* rawMesh = nullptr;
  if (!_DomainFyrPolygon->GetPolyMesh(rawMesh, 0) || !rawMesh) {
    noMesh = true;
    return 0;
  }
  QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawMesh);
  int count = 0;
  QVRIPolyMesh** components = nullptr;
  {
    QVRPolyTrimOper trimmer(mesh.Get(), _Factory->GetToleranceObject());
    trimmer.AddTrimPoints(&trim, 1);
    trimmer.SetExtractComponents(false);
    trimmer.Run();
    trimmer.GetComponents(count, components);
  }
  // The trimmer hands out one reference on each component.
  std::vector<QVRTqmRefHolder<QVRIPolyMesh>> parts;
  for (int i = 0; i < count; ++i) parts.push_back(QVRTqmRefHolder<QVRIPolyMesh>::Adopt(components[i]));
  delete[] components;
  std::vector<QVRFyrPolygon*> pieces;
  for (const QVRTqmRefHolder<QVRIPolyMesh>& part : parts) {
    QVRFyrPolygon* piece = nullptr;
    if (count == 2) PolyMeshToFyrPolygon_(_FactoryProtected, part.Get(), piece);
    pieces.push_back(piece);
  }
  parts.clear();
  mesh.Reset();
  Display(_DomainFyrPolygon);
  if (count != 2 || !pieces[0] || !pieces[1]) {
    if (m_print) *m_print << " Probleme dans le Trim " << "\n";
    for (QVRFyrPolygon* piece : pieces)
      if (piece) _FactoryProtected->RemoveObject(piece, 0);
    return 1;
  }
  int outer = -1;
  double best = QVRMathInfinite;
  for (int i = 0; i < 2; ++i)
    for (const QVRMathPoint& corner : _DomainCorners) {
      QVRMathPoint foot;
      int kind = -1, number = 0, second = 0;
      pieces[i]->LocatePoint(foot, corner, kind, number, second, 0.0);
      ++_NbProjection;
      if (kind >= 0 && foot.DistanceTo(corner) < best) {
        best = foot.DistanceTo(corner);
        outer = i;
      }
    }
  // Without any located corner the second piece is taken; the first then goes too, so that
  // nothing is left behind in the factory.
  const int inner = outer == 0 ? 1 : (outer == 1 ? 0 : 1);
  _FactoryProtected->RemoveObject(pieces[1 - inner], 0);
  if (_FyrPolygon2 && _FactoryProtected->Owns(_FyrPolygon2)) _FactoryProtected->RemoveObject(_FyrPolygon2, 0);
  _FyrPolygon2 = pieces[inner];
  Display(_FyrPolygon2);
  return 0;
}

int QVRTqmFillOneHole::ComputeVertexOnBoundary2() {
  if (!_FyrPolygon2 || !_FyrPolygon1 || !_Factory) return 1;
  _Border2.RemoveAll();
  delete _Border2Ranks;
  _Border2Ranks = new (std::nothrow) QVRMapOfIntToInt();
  if (!_Border2Ranks) return 1;
  std::vector<QVRRawCollint> loops;
  if (ReadBorderLoops(_FyrPolygon2, loops) != 0 || loops.empty()) return 1;
  if (loops.size() >= 3) {
    if (CleanPinchedRegions() != 0) return 1;
    if (ReadBorderLoops(_FyrPolygon2, loops) != 0 || loops.empty()) return 1;
  }
  QVRMathPoint p0;
  _FyrPolygon1->GetVertexCoordinates(_Border1[1], p0);
  int chosen = -1;
  double best = QVRMathInfinite;
  for (int i = 0; i < static_cast<int>(loops.size()); ++i) {
    double m = QVRMathInfinite;
    for (int v : loops[i].Vector()) {
      QVRMathPoint p;
      if (_FyrPolygon2->GetVertexCoordinates(v, p)) m = std::min(m, p0.SquareDistanceTo(p));
    }
    if (chosen < 0 || m <= best) {
      best = m;
      chosen = i;
    }
  }
  _Border2 = loops[chosen];
  FillRanks(_Border2, *_Border2Ranks);
  return 0;
}

// With three borders or more, the two longest stay and every region hanging on them by one vertex
// goes.
int QVRTqmFillOneHole::CleanPinchedRegions() {
  if (m_print) *m_print << " Nombre de bords Superieur a  2 ========================== " << "\n";
  std::vector<QVRRawCollint> loops;
  if (ReadBorderLoops(_FyrPolygon2, loops) != 0) return 1;
  std::vector<double> sizes;
  for (const QVRRawCollint& loop : loops) sizes.push_back(loop.Size());
  const int a = LargestExcept(sizes, -1), b = LargestExcept(sizes, a);
  if (a < 0 || b < 0) return 1;
  const std::set<int> kept(loops[a].Vector().begin(), loops[a].Vector().end());
  const std::set<int> keptToo(loops[b].Vector().begin(), loops[b].Vector().end());
  for (int i = 0; i < static_cast<int>(loops.size()); ++i) {
    if (i == a || i == b) continue;
    QVRRawCollint region;
    int shared = -1;
    for (int v : loops[i].Vector()) {
      if (kept.count(v) || keptToo.count(v))
        shared = v;
      else
        region.Append(v);
    }
    RemoveIsolateRegion(region, shared);
  }
  _FyrPolygon2->Finalize();
  _FyrPolygon2->Compact();
  return 0;
}

void QVRTqmFillOneHole::RemoveIsolateRegion(QVRRawCollint& vertices, int shared) {
  if (!_FyrPolygon2 || shared <= 0 || vertices.Size() == 0) return;
  QVRRawCollint front = vertices;
  while (front.Size() > 0) front = EatRing(_FyrPolygon2, front, shared);
}

// Grid vertices of the front that lie over the band lose their triangles.
int QVRTqmFillOneHole::RemoveGridOverBand(const QVRRawCollint& front) {
  std::unique_ptr<QVRTqmDirProjectOper> projector(QVRTqmDirProjectOper::NewOperator());
  if (!projector) return 1;
  QVRIPolyMesh* rawMesh = nullptr;
  if (!_FyrPolygon1->GetPolyMesh(rawMesh, 0) || !rawMesh) return 1;
  const QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawMesh);
  QVRListPtrQVRIPolySurface targets;
  targets.Append(mesh.Get());
  if (!projector->LoadTargets(targets, false)) return 1;
  projector->SetProjectionMode(0);
  for (int i = 1; i < front.Size(); ++i) {
    QVRMathPoint p, foot;
    if (!_FyrPolygon2->GetVertexCoordinates(front[i], p)) continue;
    bool overBand = false;
    if (!projector->Run(p) || projector->GetResult(foot) == 0) {
      int kind = -1, number = 0, second = 0;
      _FyrPolygon1->LocatePoint(foot, p, kind, number, second, 0.0);
      ++_NbProjection;
      overBand = kind == kOnTriangle;
    } else {
      int corner = 0, triangle = 0, location = 0;
      QVRIPolyMesh* hit = nullptr;
      projector->GetInfos(&corner, &triangle, hit, &location);
      overBand = location == kInsideTriangle;
    }
    if (overBand) RemoveFan(_FyrPolygon2, front[i]);
  }
  return 0;
}

int QVRTqmFillOneHole::RemoveOneRingOfPolygon2() {
  if (!_FyrPolygon1 || !_FyrPolygon2) return 1;
  QVRTqmPolygonSession bandSession(_FyrPolygon1), gridSession(_FyrPolygon2);
  QVRRawCollint front = _Border2;
  if (!_ToolingMode) {
    front = EatRing(_FyrPolygon2, front, 0);
  } else {
    for (int pass = 0; pass <= kToolingRings; ++pass) {
      if (pass < kToolingRings) {
        std::set<int> seen;
        std::vector<int> ring;
        for (int v : front.Vector()) {
          QVRRawCollint around;
          _FyrPolygon2->GetTrianglesAroundVertex(v, around);
          for (int t : around.Vector())
            if (t > 0 && seen.insert(t).second) ring.push_back(t);
        }
        for (int t : ring) _FyrPolygon2->RemoveTriangle(t);
      }
      _FyrPolygon2->Refresh();
      _FyrPolygon2->Compact();
      ComputeVertexOnBoundary2();
      front = _Border2;
    }
  }
  if (RemoveGridOverBand(front) != 0) return 1;
  _FyrPolygon2->Refresh();
  _FyrPolygon2->Compact();
  const int count = _FyrPolygon2->GetNbTriangles(true);
  for (int t = 1; t <= count; ++t) {
    int corners[3], neighbours[3];
    if (!_FyrPolygon2->GetTriangleNeighbours(t, corners, neighbours)) continue;
    if (neighbours[0] == 0 && neighbours[1] == 0 && neighbours[2] == 0) {
      if (m_print) *m_print << " Suppression de triangle isole " << "\n";
      _FyrPolygon2->RemoveTriangle(t);
    }
  }
  _FyrPolygon2->Refresh();
  _FyrPolygon2->Compact();
  // Slivers that the cut and the shrinking left apart from the grid piece would float in the
  // hole, out of reach of the lifting: only the largest part stays. The split gives the polygon
  // back for a new one of that part: the session follows it.
  SplitDistinct(_FyrPolygon2);
  gridSession.Follow(_FyrPolygon2);
  Display(_FyrPolygon2);
  return 0;
}

int QVRTqmFillOneHole::MoreTesselation() {
  if (!_Flattener || !_FactoryProtected) return 1;
  if (m_print) *m_print << " MoreTesselation ================ " << "\n";
  for (int attempt = 1; attempt <= kMoreTesselationAttempts; ++attempt) {
    if (_FyrPolygon2) _FactoryProtected->RemoveObject(_FyrPolygon2, 0);
    _FyrPolygon2 = nullptr;
    const double edge = _Flattener->GetEdgeTessel() * 0.5;
    if (const int code = _Flattener->SetEdgeTesselAndRebuild(edge)) return code;
    _DomainFyrPolygon = _Flattener->GetDomainPolygon();
    if (!_DomainFyrPolygon || !_FyrPolygon1) return 1;
    bool noMesh = false;
    if (TrimDomain(noMesh) != 0) return 1;
    if (noMesh) return 0;
    if (ComputeVertexOnBoundary2() != 0) return 1;
    if (RemoveOneRingOfPolygon2() != 0) return 1;
    if (ComputeVertexOnBoundary2() == 0) return 0;
  }
  return 1;
}

#include "QVRTqmFillOneHole.h"

#include "QVRTqmDirProjectOper.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXDebug.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kContourCellType = 0x0D200003;
constexpr int kClassNone = 0, kClassHole = 1, kClassGrid = 2;

// One directional projector loaded with the polygon's mesh.
struct Projector {
  std::unique_ptr<QVRTqmDirProjectOper> oper;
  QVRTqmRefHolder<QVRIPolyMesh> mesh;

  bool Load(QVRFyrPolygon* polygon) {
    oper.reset(QVRTqmDirProjectOper::NewOperator());
    QVRIPolyMesh* raw = nullptr;
    if (!oper || !polygon->GetPolyMesh(raw, 0) || !raw) return false;
    mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(raw);
    QVRListPtrQVRIPolySurface targets;
    targets.Append(mesh.Get());
    if (!oper->LoadTargets(targets, false)) return false;
    oper->SetProjectionMode(0);
    return true;
  }
};

// Where a point falls on a polygon: kind 0 on `a`, 1 on the side a-b, 2 inside a triangle, -1
// nowhere.
struct Landing {
  int kind = -1;
  int a = 0, b = 0;
};

bool InResolution(QVRFyrPolygon* polygon, const QVRRawCollint& loop, const QVRMathPoint& p, int& vertex) {
  const double xyz[3] = {p.x(), p.y(), p.z()};
  int rank = -1;
  vertex = -1;
  return FindNearestVertexInResolution_(xyz, polygon, loop, vertex, rank);
}

// 1 when the segments pass closer than the resolution at interior points.
int SegmentsMeet(double scale, double r, const QVRMathPoint& a0, const QVRMathPoint& a1, const QVRMathPoint& b0,
                 const QVRMathPoint& b1, QVRMathPoint& crossing) {
  const double a[6] = {a0.x(), a0.y(), a0.z(), a1.x(), a1.y(), a1.z()};
  const double b[6] = {b0.x(), b0.y(), b0.z(), b1.x(), b1.y(), b1.z()};
  return ClosestPointsOfSegments_(scale, r, a, b, crossing);
}

QVRMathPoint PositionOf(QVRFyrPolygon* polygon, int vertex) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(vertex, p);
  return p;
}

// Whether the segment x-y cuts a side of the loop (a closed list of the polygon's vertices) at
// interior points; a side that only ends on x or y does not count.
bool CutsLoop(QVRFyrPolygon* polygon, const QVRRawCollint& loop, double scale, double r, const QVRMathPoint& x,
              const QVRMathPoint& y) {
  QVRMathPoint crossing;
  for (int s = 1; s < loop.Size(); ++s)
    if (SegmentsMeet(scale, r, x, y, PositionOf(polygon, loop[s]), PositionOf(polygon, loop[s + 1]), crossing) != 0)
      return true;
  return false;
}

double AreaOf(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  const double pa[3] = {a.x(), a.y(), a.z()}, pb[3] = {b.x(), b.y(), b.z()}, pc[3] = {c.x(), c.y(), c.z()};
  double area = 0.0;
  TriangleArea_(pa, pb, pc, area);
  return area;
}

// Where the point lands on the polygon, through the projector or, when it finds nothing, the
// polygon's own location.
Landing Land(Projector& projector, QVRFyrPolygon* polygon, const QVRMathPoint& p, std::int32_t& locations) {
  Landing landing;
  QVRMathPoint foot;
  if (!projector.oper->Run(p) || projector.oper->GetResult(foot) == 0) {
    int kind = -1, number = 0, second = 0;
    polygon->LocatePoint(foot, p, kind, number, second, 0.0);
    ++locations;
    landing.kind = kind;
    landing.a = number;
    landing.b = second;
    return landing;
  }
  int corner = 0, triangle = 0, location = 0;
  QVRIPolyMesh* hit = nullptr;
  projector.oper->GetInfos(&corner, &triangle, hit, &location);
  int corners[3] = {0, 0, 0};
  polygon->GetTriangle(triangle, corners);
  if (location == 4) {
    landing.kind = 2;
  } else if (location == 3) {
    landing.kind = 1;
    landing.a = corners[corner];
    landing.b = corners[(corner + 1) % 3];
  } else {
    landing.kind = 0;
    landing.a = corners[corner];
  }
  return landing;
}

// Landings of points sampled on triangle sides, by the exact point: a side between two sampled
// triangles is sampled by both at the same two points, and a landing depends on the point only.
class SideLandings {
public:
  Landing Of(Projector& projector, QVRFyrPolygon* polygon, const QVRMathPoint& p, std::int32_t& locations) {
    if (!p.IsFinite()) return Land(projector, polygon, p, locations);
    Key key;
    const double xyz[3] = {p.x(), p.y(), p.z()};
    std::memcpy(key.data(), xyz, sizeof xyz);
    const auto known = m_known.find(key);
    if (known != m_known.end()) {
      locations += known->second.located;
      return known->second.landing;
    }
    const std::int32_t before = locations;
    const Landing landing = Land(projector, polygon, p, locations);
    m_known.emplace(key, Known{landing, locations - before});
    return landing;
  }

private:
  using Key = std::array<std::uint64_t, 3>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = k[0];
      for (int i = 1; i < 3; ++i) h = (h ^ (h >> 29)) * 0x9E3779B97F4A7C15ull + k[i];
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };
  struct Known {
    Landing landing;
    std::int32_t located = 0;  // fallback locations the landing took
  };
  std::unordered_map<Key, Known, KeyHash> m_known;
};

// Whether the landing lies on the polygon away from its listed border.
bool OffBorder(const Landing& landing, const QVRMapOfIntToInt& ranks) {
  switch (landing.kind) {
    case 0: return !ranks.Contains(landing.a);
    case 1: return !ranks.Contains(landing.a) && !ranks.Contains(landing.b);
    case 2: return true;
    default: return false;
  }
}

}  // namespace

// The body's contour cells go with it. A scan that dies here is forgotten, so that the destructor
// does not remove it a second time.
void QVRTqmFillOneHole::ClearFyrBody(QVRFyrBody*& body) {
  if (!_FactoryProtected || !body) return;
  body->InitCellIterator(kContourCellType);
  while (body->MoreCells()) {
    if (QVRFyrCell* cell = body->GetCurrentCell()) _FactoryProtected->RemoveObject(cell, 0);
    body->NextCell();
  }
  _FactoryProtected->RemoveObject(body, 0);
  body = nullptr;
  if (_Scan1 && !_FactoryProtected->Owns(_Scan1)) _Scan1 = nullptr;
  if (_Scan2 && !_FactoryProtected->Owns(_Scan2)) _Scan2 = nullptr;
}

int QVRTqmFillOneHole::TrimOfFyrPolygon3() {
  if (!_FyrPolygon1 || !_FyrPolygon2 || !_FyrPolygon3 || !_Factory || !_Border1Ranks || !_Border2Ranks) return 1;
  if (_FyrPolygon3->GetNbTriangles(true) == 0 || _FyrPolygon3->GetNbVertices() < 3) return 1;
  const double r = _Factory->GetResolution(0);
  QVRTqmPolygonSession s1(_FyrPolygon1), s2(_FyrPolygon2), s3(_FyrPolygon3);
  Projector band, grid;
  if (!band.Load(_FyrPolygon1) || !grid.Load(_FyrPolygon2)) return 1;

  std::vector<int> vertexClass(_FyrPolygon3->GetMaxVertexNumber() + 1, kClassNone);
  for (int v = 1; v <= _FyrPolygon3->GetMaxVertexNumber(); ++v) {
    if (!_FyrPolygon3->IsAVertex(v)) continue;
    const QVRMathPoint p = PositionOf(_FyrPolygon3, v);
    int w = -1;
    if (InResolution(_FyrPolygon1, _Border1, p, w))
      vertexClass[v] = kClassHole;
    else if (InResolution(_FyrPolygon2, _Border2, p, w))
      vertexClass[v] = kClassGrid;
  }
  auto classOf = [&](int v) { return v > 0 && v < static_cast<int>(vertexClass.size()) ? vertexClass[v] : kClassNone; };

  // A gap triangle touches both borders and lies neither over the band nor over the grid piece.
  std::vector<int> removed;
  SideLandings onBand, onGrid;
  constexpr std::size_t kInnerSamples = 4;  // the centroid and towards the corners; then sides
  for (int t = 1; t <= _FyrPolygon3->GetNbTriangles(true); ++t) {
    int c[3];
    if (!_FyrPolygon3->GetTriangle(t, c)) continue;
    int n1 = 0, n2 = 0;
    for (int v : c) {
      n1 += classOf(v) == kClassHole;
      n2 += classOf(v) == kClassGrid;
    }
    if (n1 == 0 || n2 == 0) {
      removed.push_back(t);
      continue;
    }
    const QVRMathPoint A = PositionOf(_FyrPolygon3, c[0]), B = PositionOf(_FyrPolygon3, c[1]),
                       C = PositionOf(_FyrPolygon3, c[2]);
    const QVRMathPoint G = (A + B + C) / 3.0;
    std::vector<QVRMathPoint> samples = {G, (B + C + G) / 3.0, (A + C + G) / 3.0, (A + B + G) / 3.0};
    const int sides[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    const QVRMathPoint corners[3] = {A, B, C};
    for (const auto& side : sides)
      if (classOf(c[side[0]]) != classOf(c[side[1]])) {
        const QVRMathPoint& X = corners[side[0]];
        const QVRMathPoint& Y = corners[side[1]];
        samples.push_back(X * 0.75 + Y * 0.25);
        samples.push_back(X * 0.25 + Y * 0.75);
      }
    for (std::size_t k = 0; k < samples.size(); ++k) {
      const QVRMathPoint& p = samples[k];
      const bool inner = k < kInnerSamples;
      if (OffBorder(inner ? Land(band, _FyrPolygon1, p, _NbProjection)
                          : onBand.Of(band, _FyrPolygon1, p, _NbProjection),
                    *_Border1Ranks) ||
          OffBorder(inner ? Land(grid, _FyrPolygon2, p, _NbProjection)
                          : onGrid.Of(grid, _FyrPolygon2, p, _NbProjection),
                    *_Border2Ranks)) {
        removed.push_back(t);
        break;
      }
    }
  }
  band = Projector();
  grid = Projector();
  for (int t : removed) _FyrPolygon3->RemoveTriangle(t);
  _FyrPolygon3->Compact();
  RemoveEarsAcrossGrid(r);
  s3.Close();
  Display(_FyrPolygon3);
  return 0;
}

// Ears of the ring (one neighbour) whose free sides cut across the grid border go, pass after
// pass.
void QVRTqmFillOneHole::RemoveEarsAcrossGrid(double r) {
  // A vertex's class depends on its position only: found once per pass (kUnknown until then).
  constexpr int kUnknown = -1;
  std::vector<int> known;
  auto classOf = [&](int v) {
    if (v > 0 && v < static_cast<int>(known.size()) && known[v] != kUnknown) return known[v];
    int w = -1, cls = kClassNone;
    const QVRMathPoint p = PositionOf(_FyrPolygon3, v);
    if (InResolution(_FyrPolygon1, _Border1, p, w))
      cls = kClassHole;
    else if (InResolution(_FyrPolygon2, _Border2, p, w))
      cls = kClassGrid;
    if (v > 0 && v < static_cast<int>(known.size())) known[v] = cls;
    return cls;
  };
  for (;;) {
    known.assign(_FyrPolygon3->GetMaxVertexNumber() + 1, kUnknown);
    std::vector<int> ears;
    for (int t = 1; t <= _FyrPolygon3->GetNbTriangles(true); ++t) {
      int c[3], n[3];
      if (!_FyrPolygon3->GetTriangleNeighbours(t, c, n)) continue;
      const int k = (n[0] != 0) + (n[1] != 0) + (n[2] != 0);
      if (k != 1) continue;
      int cls[3], n1 = 0, n2 = 0;
      for (int j = 0; j < 3; ++j) {
        cls[j] = classOf(c[j]);
        n1 += cls[j] == kClassHole;
        n2 += cls[j] == kClassGrid;
      }
      if (n1 == 0 || n2 == 0) continue;
      const int lone = n1 == 1 ? kClassHole : kClassGrid;
      const int at = cls[0] == lone ? 0 : (cls[1] == lone ? 1 : 2);
      const int p = c[at], q1 = c[at == 0 ? 1 : 0], q2 = c[at == 2 ? 1 : 2];
      QVRRawCollint stencil;
      auto addStencil = [&](int v) {
        const QVRMathPoint x = PositionOf(_FyrPolygon3, v);
        const double xyz[3] = {x.x(), x.y(), x.z()};
        QVRRawCollint part;
        NearestBorderStencil_(xyz, _FyrPolygon2, _Border2, part);
        stencil.Append(part);
      };
      if (lone == kClassHole) {
        addStencil(q1);
        addStencil(q2);
      } else {
        addStencil(p);
      }
      const QVRMathPoint P = PositionOf(_FyrPolygon3, p), Q1 = PositionOf(_FyrPolygon3, q1),
                         Q2 = PositionOf(_FyrPolygon3, q2);
      bool cuts = false;
      for (int s = 1; s < stencil.Size() && !cuts; ++s) {
        const QVRMathPoint S0 = PositionOf(_FyrPolygon2, stencil[s]), S1 = PositionOf(_FyrPolygon2, stencil[s + 1]);
        QVRMathPoint x;
        cuts = SegmentsMeet(_Resolution, r, P, Q1, S0, S1, x) != 0 || SegmentsMeet(_Resolution, r, P, Q2, S0, S1, x) != 0;
      }
      if (cuts) ears.push_back(t);
    }
    if (ears.empty()) return;
    for (int t : ears) _FyrPolygon3->RemoveTriangle(t);
    _FyrPolygon3->Compact();
  }
}

// A ring triangle that skips one border vertex gets it back. The match and source lists stay in
// step with the ring's border: a vertex on neither border has source 0 and never pairs.
int QVRTqmFillOneHole::FillSmallHoles() {
  if (!_FyrPolygon1 || !_FyrPolygon2 || !_FyrPolygon3 || !_Border1Ranks || !_Border2Ranks) return 1;
  QVRTqmPolygonSession s1(_FyrPolygon1), s2(_FyrPolygon2);
  std::vector<QVRRawCollint> loops;
  if (ReadBorderLoops(_FyrPolygon3, loops) != 0) return 1;
  _Border3.RemoveAll();
  for (const QVRRawCollint& loop : loops) _Border3.Append(loop);
  _Border3Match.RemoveAll();
  _Border3Source.RemoveAll();
  for (int v : _Border3.Vector()) {
    const QVRMathPoint p = PositionOf(_FyrPolygon3, v);
    int w = -1;
    if (InResolution(_FyrPolygon1, _Border1, p, w)) {
      _Border3Match.Append(w);
      _Border3Source.Append(1);
    } else if (InResolution(_FyrPolygon2, _Border2, p, w)) {
      _Border3Match.Append(w);
      _Border3Source.Append(2);
    } else {
      _Border3Match.Append(0);
      _Border3Source.Append(0);
    }
  }
  for (int i = 1; i < _Border3.Size(); ++i) {
    const int sa = _Border3Source[i], sb = _Border3Source[i + 1];
    if (sa != sb || sa == 0) continue;
    QVRFyrPolygon* source = sa == 1 ? _FyrPolygon1 : _FyrPolygon2;
    const QVRRawCollint& loop = sa == 1 ? _Border1 : _Border2;
    const QVRMapOfIntToInt& ranks = sa == 1 ? *_Border1Ranks : *_Border2Ranks;
    const int ma = _Border3Match[i], mb = _Border3Match[i + 1];
    int t1 = 0, t2 = 0;
    source->GetTrianglesAroundEdge(ma, mb, t1, t2);
    if (t1 != 0 || t2 != 0 || !ranks.Contains(ma) || !ranks.Contains(mb)) continue;
    const int ra = ranks.Locate(ma), rb = ranks.Locate(mb), n = loop.Size();
    int skipped = 0;
    if (std::abs(ra - rb) == 2)
      skipped = std::min(ra, rb) + 1;
    else if ((ra == n - 1 && rb == 2) || (rb == n - 1 && ra == 2))
      skipped = n;
    if (skipped == 0) continue;
    const int c = _FyrPolygon3->AddPoint(PositionOf(source, loop[skipped]));
    // The border runs with the ring on its left: the new triangle takes the side the other way.
    _FyrPolygon3->AddTriangle(_Border3[i + 1], _Border3[i], c);
    _FyrPolygon3->Update258();
  }
  _FyrPolygon3->Compact();
  Display(_FyrPolygon3);
  return 0;
}

void QVRTqmFillOneHole::ReorienteBoundary(QVRFyrPolygon* polygon, QVRRawCollint& loop, QVRRawCollint& out) {
  if (!polygon || loop.Size() < 2) return;
  double d = 0.0;
  LoopRunsAlongReference(polygon, loop, d);
  const int n = loop.Size();
  for (int i = 1; i <= n; ++i) out.Append(loop[d >= 0.0 ? i : n + 1 - i]);
}

int QVRTqmFillOneHole::RotateBoundary() {
  if (!_FyrPolygon1 || !_FyrPolygon2 || !_Border2Ranks) return 1;
  if (_Border1.Size() == 0) return 0;
  const QVRMathPoint p = PositionOf(_FyrPolygon1, _Border1[1]);
  int w = -1;
  InResolution(_FyrPolygon2, _Border2, p, w);
  if (w <= 0) return 0;
  const int k = _Border2Ranks->Contains(w) ? _Border2Ranks->Locate(w) : 0;
  const int n = _Border2.Size();
  if (k <= 0 || k == n || k == 1) return 0;
  QVRRawCollint rotated;
  for (int i = k; i <= n; ++i) rotated.Append(_Border2[i]);
  for (int i = 2; i <= k; ++i) rotated.Append(_Border2[i]);
  _Border2.Swap(rotated);
  _Border2Ranks->RemoveAll();
  for (int i = 1; i <= _Border2.Size(); ++i) _Border2Ranks->Insert(_Border2[i], i);
  // The new start is shown under the debug switch only, and taken away again.
  if (m_print) {
    if (QVRGeoObject* point = _Factory->CreatePoint(PositionOf(_FyrPolygon2, _Border2[1]))) {
      QVRPWXDebug::PutColor(point, 0, 15, 0);
      _Factory->Remove(point, 0);
    }
  }
  return 0;
}

// Best bridging quad from A[j], A[j+1] across the gap, over the indices [first, last] of A.
bool QVRTqmFillOneHole::BestBridge(const QVRRawCollint& A, const QVRRawCollint& B, int first, int last, double r,
                                   Bridge& best, bool& lost) {
  const int nA = A.Size();
  double bestScore = -std::numeric_limits<double>::infinity();
  bool found = false;
  lost = false;
  for (int i = first; i <= last; ++i) {
    int j = i <= nA ? i : i % nA;
    if (j == nA) j = 1;
    if (j <= 0 || j + 1 > nA) continue;
    const QVRMathPoint P0 = PositionOf(_FyrPolygon1, A[j]), P1 = PositionOf(_FyrPolygon1, A[j + 1]);
    int w = -1;
    InResolution(_FyrPolygon2, B, P0, w);
    int q = w > 0 ? B.Locate(w) : 0;
    if (q <= 0) {
      lost = true;
      return false;
    }
    if (q == B.Size()) q = 1;
    const QVRMathPoint Q0 = PositionOf(_FyrPolygon2, B[q]), Q1 = PositionOf(_FyrPolygon2, B[q + 1]);
    QVRMathPoint x;
    if (SegmentsMeet(_Resolution, r, P0, P1, Q0, Q1, x) != 0) {
      const double r2 = r * r;
      if (!(x.SquareDistanceTo(P0) < r2 || x.SquareDistanceTo(P1) < r2 || x.SquareDistanceTo(Q0) < r2 ||
            x.SquareDistanceTo(Q1) < r2))
        continue;
    }
    // A twisted quad (its sides P1-Q1 and Q0-P0 crossing, where the border zig-zags) has its two
    // triangles facing opposite ways: it folds over itself. A quad whose sides across the gap cut
    // a border lies over the band or the grid piece.
    if ((P1 - P0).Cross(Q1 - P0).Dot((Q1 - P0).Cross(Q0 - P0)) <= 0.0) continue;
    if (CutsLoop(_FyrPolygon1, A, _Resolution, r, P0, Q0) || CutsLoop(_FyrPolygon1, A, _Resolution, r, P1, Q1) ||
        CutsLoop(_FyrPolygon2, B, _Resolution, r, P0, Q0) || CutsLoop(_FyrPolygon2, B, _Resolution, r, P1, Q1))
      continue;
    const double t0[3] = {P0.x(), P0.y(), P0.z()}, t1[3] = {P1.x(), P1.y(), P1.z()}, t2[3] = {Q1.x(), Q1.y(), Q1.z()};
    const double q0[3] = {Q0.x(), Q0.y(), Q0.z()};
    double l0 = 0.0, l1 = 0.0, l2 = 0.0, area = 0.0;
    if (!BarycentricCoordinates_(t0, t1, t2, q0, l0, l1, l2, area, 1e-9)) continue;
    auto inUnit = [](double l) { return l >= 0.0 && l <= 1.0; };
    if (inUnit(l0) && inUnit(l1) && inUnit(l2)) continue;  // a folded quad
    const double score = area + AreaOf(P0, Q0, Q1);
    if (score > bestScore) {
      bestScore = score;
      best = Bridge{i, {P0, P1, Q0, Q1}};
      found = true;
    }
  }
  return found;
}

// Two quads across the gap, on opposite sides of the hole, cut it into two simple holes for
// FillTempHoles. A pass without an admissible quad refuses the construction: no degenerate quad.
int QVRTqmFillOneHole::ConstructionBy2Triangles() {
  if (!_FactoryProtected || !_FyrPolygon1 || !_FyrPolygon2 || !_Factory) return 1;
  QVRRawCollint A, B;
  ReorienteBoundary(_FyrPolygon1, _Border1, A);
  ReorienteBoundary(_FyrPolygon2, _Border2, B);
  const double r = _Factory->GetResolution(0);
  if (A.Size() == 0) return 0;
  const int nA = A.Size(), half = nA / 2, tenth = nA / 10;
  Bridge first, second;
  bool lost = false;
  if (!BestBridge(A, B, 1, nA - 1, r, first, lost)) return lost ? 0 : 1;
  if (!BestBridge(A, B, first.index + half, first.index + half + tenth - 1, r, second, lost)) return lost ? 0 : 1;
  QVRFyrPolygon* quads = _FactoryProtected->CreateFyrPolygon(nullptr);
  if (!quads) return 1;
  for (const Bridge* bridge : {&first, &second}) {
    int n[4];
    for (int k = 0; k < 4; ++k) n[k] = quads->AddPoint(bridge->corners[k]);
    quads->AddTriangle(n[0], n[1], n[3]);
    quads->AddTriangle(n[0], n[3], n[2]);
  }
  quads->Finalize();
  quads->Compact();
  Display(quads);
  if (_FyrPolygon3 && _FactoryProtected->Owns(_FyrPolygon3)) _FactoryProtected->RemoveObject(_FyrPolygon3, 0);
  _FyrPolygon3 = quads;
  return 0;
}

void QVRTqmFillOneHole::MergeMesh(QVRFyrPolygon* piece) {
  if (!_FyrPolygon1 || !piece) return;
  QVRTqmPolygonSession s1(_FyrPolygon1), s2(piece);
  // A border vertex takes one piece vertex at most: two piece vertices welded onto one would
  // collapse the triangles between them. The piece vertices nearest to their border vertex choose
  // first, so that the one at the border vertex's place takes it and none is added there. A piece
  // vertex whose nearest border vertex is taken goes to the nearest free one within the
  // resolution, or is added.
  std::vector<int> image(piece->GetMaxVertexNumber() + 1, 0);
  std::vector<int> nearest(piece->GetMaxVertexNumber() + 1, -1);
  std::vector<std::pair<double, int>> order;
  for (int v = 1; v <= piece->GetMaxVertexNumber(); ++v) {
    if (!piece->IsAVertex(v)) continue;
    const QVRMathPoint x = PositionOf(piece, v);
    int w = -1;
    if (!InResolution(_FyrPolygon1, _Border1, x, w)) w = -1;
    nearest[v] = w;
    order.emplace_back(w > 0 ? PositionOf(_FyrPolygon1, w).SquareDistanceTo(x) : HUGE_VAL, v);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; });
  std::set<int> taken;
  const double r = _Factory->GetResolution(0);
  for (const auto& [distance, v] : order) {
    const QVRMathPoint x = PositionOf(piece, v);
    int w = nearest[v];
    if (w > 0 && taken.count(w) > 0) {
      w = -1;
      double best = r * r;
      for (int b : _Border1.Vector()) {
        const double d = PositionOf(_FyrPolygon1, b).SquareDistanceTo(x);
        if (taken.count(b) == 0 && d <= best) {
          best = d;
          w = b;
        }
      }
    }
    if (w > 0 && taken.insert(w).second)
      image[v] = w;
    else
      image[v] = _FyrPolygon1->AddPoint(x);
  }
  QVRMathVector n1, n2;
  _FyrPolygon1->GetTriangleNormal(GetLargestTriangle_(_FyrPolygon1), n1, true);
  piece->GetTriangleNormal(GetLargestTriangle_(piece), n2, true);
  const bool reverse = n1 * n2 < 0.0;
  // Everything lies in the band's plane: a triangle turned against the band is copied turned round,
  // so that the filled band is consistently oriented even where the piece itself is not.
  for (int t = 1; t <= piece->GetNbTriangles(true); ++t) {
    int c[3];
    if (!piece->GetTriangle(t, c)) continue;
    QVRMathVector n;
    piece->GetTriangleNormal(t, n, true);
    const double agreement = n * n1;
    if (agreement < 0.0 || (agreement == 0.0 && reverse))
      _FyrPolygon1->AddTriangle(image[c[0]], image[c[2]], image[c[1]]);
    else
      _FyrPolygon1->AddTriangle(image[c[0]], image[c[1]], image[c[2]]);
  }
  if (reverse) _FyrPolygon1->Update258();
  _FyrPolygon1->Finalize();
  _FyrPolygon1->Compact();
  Display(_FyrPolygon1);
}

// Closes every hole of the flattened band left by the merge, except the band's outer border. A
// platform error of the filler is caught: the mesh reference is released and the stage fails.
int QVRTqmFillOneHole::FillTempHoles() {
  if (!_FyrPolygon || !_FyrPolygon1) return 1;
  QVRIPolyMesh* raw = nullptr;
  if (!_FyrPolygon1->GetPolyMesh(raw, 0) || !raw) return 0;
  const QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(raw);
  if (m_print)
    *m_print << " Print Debug = " << mesh->GetNbTriangles() << "       "
             << mesh->GetLastVertexNumber() - mesh->GetFirstVertexNumber() << "\n";
  QVRPolyGetHolesOper holes(mesh.Get());
  if (holes.Run() < 0) return 0;
  int outer = 0;
  double longest = -1.0;
  for (int i = 1; i <= holes.GetNbHoles(); ++i) {
    QVRRawCollint loop = holes.GetHole(i);
    if (loop.Size() > 0) loop.Append(loop[1]);
    const double length = QVRTqmLoopPerimeter(_FyrPolygon1, loop);
    if (length > longest) {
      longest = length;
      outer = i;
    }
  }
  const std::set<int> initial(_InitialBorder1.Vector().begin(), _InitialBorder1.Vector().end());
  const int bandVertices = _FyrPolygon->GetNbVertices();
  for (int i = 1; i <= holes.GetNbHoles(); ++i) {
    if (i == outer) continue;
    const QVRRawCollint& hole = holes.GetHole(i);
    const bool touches = std::any_of(hole.Vector().begin(), hole.Vector().end(),
                                     [&](int v) { return v > bandVertices || initial.count(v) > 0; });
    if (!touches) continue;
    if (m_print) *m_print << " Print Debug Hole To Fill ii = " << i << "\n";
    const int code = QVRTqmGuardedCall(1, [&] {
      QVRPolyFillHoleOper filler;
      filler.SetMesh(mesh.Get());
      filler.Run(hole);
      return 0;
    });
    if (code != 0) {
      QVRTqmServicesAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@" << "\n";
      return 1;
    }
  }
  if (m_print)
    *m_print << " Print Debug Apres le Fill = " << mesh->GetNbTriangles() << "       "
             << mesh->GetLastVertexNumber() - mesh->GetFirstVertexNumber() << "\n";
  Display(_FyrPolygon1);
  return 0;
}

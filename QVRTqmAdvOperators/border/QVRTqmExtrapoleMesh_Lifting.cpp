#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmPointProjection.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathNxNMatrix.h"
#include "QVRPolyMeshCopyOper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;
using QVRTqmExtrapoleSteps::Say;

double AreaOf(QVRFyrPolygon* polygon, const int c[3]) {
  double p[3][3];
  for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
  double area = 0.0;
  TriangleArea_(p[0], p[1], p[2], area);
  return area;
}

void PrintBox(const char* name, QVRFyrPolygon* polygon) {
  const QVRMathBox box = polygon->GetBoundingBox();
  QVRTqmBorderAlwaysOut() << "  GetActiveBoundingBox of " << name << " " << box.GetHighLimit().x() - box.GetLowLimit().x()
                          << "       " << box.GetHighLimit().y() - box.GetLowLimit().y() << "       "
                          << box.GetHighLimit().z() - box.GetLowLimit().z() << "\n";
}

// The quadratic part of a least-squares quadric of the lifted patch round one of its vertices: the
// map from 2D positions (in a frame of the domain plane, scaled by the sample's spread) to 3D ones.
struct PatchQuadric {
  bool tried = false;
  bool valid = false;
  QVRMathPoint origin;
  QVRMathVector e1, e2;
  double scale = 1.0;
  double h[3][3] = {};  // per 3D coordinate: the terms x^2, xy, y^2

  void Basis(const QVRMathPoint& p, double b[6]) const {
    const QVRMathVector q = p - origin;
    const double x = q.Dot(e1) / scale, y = q.Dot(e2) / scale;
    b[0] = 1.0, b[1] = x, b[2] = y, b[3] = x * x, b[4] = x * y, b[5] = y * y;
  }
  QVRMathVector At(const QVRMathPoint& p) const {
    double b[6], c[3];
    Basis(p, b);
    for (int k = 0; k < 3; ++k) c[k] = h[k][0] * b[3] + h[k][1] * b[4] + h[k][2] * b[5];
    return QVRMathVector(c[0], c[1], c[2]);
  }
};

// Carries the curvature of the patch on into the extension. A lifted vertex follows the patch
// vertex (its anchor) that its chain of reference triangles leads back to, through the corner
// nearest to it; an anchor's quadric is fitted on the patch vertices round it on first use.
class QuadricCarrier {
public:
  QuadricCarrier(QVRFyrPolygon* flat, QVRFyrPolygon* lifted, const std::vector<int>& finalOf,
                 const std::vector<char>& patchVertex)
      : m_flat(flat), m_lifted(lifted), m_finalOf(finalOf), m_anchor(patchVertex.size(), 0),
        m_quadric(patchVertex.size()) {
    for (std::size_t v = 1; v < patchVertex.size(); ++v)
      if (patchVertex[v]) m_anchor[v] = static_cast<int>(v);
  }

  // What the affine map of the reference triangle d misses at w: H(w) - sum l_k H(d_k) for the
  // quadratic part H of w's anchor quadric. The affine part of a quadric cancels, so a patch that
  // is an affine image of its 2D patch gives zero (to rounding) and a planar patch a vector of its
  // plane. Zero when the quadric cannot be fitted.
  QVRMathVector Term(int w, const int d[3], const double l[3]) {
    const QVRMathPoint pw = PositionOf(m_flat, w);
    int nearest = d[0];
    for (int k = 1; k < 3; ++k)
      if (PositionOf(m_flat, d[k]).DistanceTo(pw) < PositionOf(m_flat, nearest).DistanceTo(pw)) nearest = d[k];
    const int anchor = m_anchor[w] = m_anchor[nearest];
    if (!anchor) return QVRMathVector(0.0, 0.0, 0.0);
    PatchQuadric& q = m_quadric[anchor];
    if (!q.tried) {
      q.tried = true;
      q.valid = Fit(anchor, 2, q) || Fit(anchor, 3, q);
    }
    if (!q.valid) return QVRMathVector(0.0, 0.0, 0.0);
    QVRMathVector term = q.At(pw);
    for (int k = 0; k < 3; ++k) term = term - q.At(PositionOf(m_flat, d[k])) * l[k];
    return term;
  }

private:
  bool IsPatchVertex(int v) const { return m_anchor[v] == v; }
  bool Frame(int v, PatchQuadric& q) const;
  bool Fit(int v, int depth, PatchQuadric& q) const;

  QVRFyrPolygon* m_flat;
  QVRFyrPolygon* m_lifted;
  const std::vector<int>& m_finalOf;
  std::vector<int> m_anchor;  // by number of the 2D patch; 0 for none yet
  std::vector<PatchQuadric> m_quadric;  // by number of the 2D patch of the anchor
};

// A frame of the domain plane on the first triangle round v that has an area.
bool QuadricCarrier::Frame(int v, PatchQuadric& q) const {
  QVRRawCollint around;
  m_flat->GetTrianglesAroundVertex(v, around);
  for (int i = 1; i <= around.Size(); ++i) {
    int c[3];
    if (!m_flat->GetTriangle(around[i], c)) continue;
    const QVRMathPoint p0 = PositionOf(m_flat, c[0]);
    const QVRMathVector side = PositionOf(m_flat, c[2]) - p0;
    QVRMathVector e1 = PositionOf(m_flat, c[1]) - p0;
    if (!(e1.Norm() > 0.0)) continue;
    e1.Normalize();
    QVRMathVector e2 = side - e1 * side.Dot(e1);
    if (!(e2.Norm() > 1e-9 * side.Norm())) continue;
    e2.Normalize();
    q.origin = PositionOf(m_flat, v);
    q.e1 = e1;
    q.e2 = e2;
    return true;
  }
  return false;
}

// Least squares on the patch vertices within `depth` rings of v, solved through the eigenvectors
// of the normal matrix; false when they do not fix a quadric (fewer than 8, or nearly on a conic).
bool QuadricCarrier::Fit(int v, int depth, PatchQuadric& q) const {
  QVRRawCollint ring;
  int* starts = nullptr;
  m_flat->GetNeighbourVertices(v, depth, ring, starts);
  delete[] starts;
  std::vector<int> sample;
  for (int i = 1; i <= ring.Size(); ++i)
    if (IsPatchVertex(ring[i])) sample.push_back(ring[i]);
  if (sample.size() < 8 || !Frame(v, q)) return false;
  double spread = 0.0;
  for (int u : sample) spread += (PositionOf(m_flat, u) - q.origin).Dot(PositionOf(m_flat, u) - q.origin);
  q.scale = std::sqrt(spread / sample.size());
  if (!(q.scale > 0.0)) return false;
  double ata[6][6] = {}, atb[3][6] = {};
  for (int u : sample) {
    double b[6];
    q.Basis(PositionOf(m_flat, u), b);
    const QVRMathPoint y = PositionOf(m_lifted, m_finalOf[u]);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) ata[i][j] += b[i] * b[j];
      for (int c = 0; c < 3; ++c) atb[c][i] += b[i] * y[c];
    }
  }
  QVRMathNxNFullSymMatrix normal(6);
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) normal.Set(i, j, ata[i][j]);
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  if (!normal.EvalEigenVal(0.0, vectors, values, 0) || !(values[0] > 1e-8 * values[5])) return false;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 6; ++k) {
      double projected = 0.0;
      for (int i = 0; i < 6; ++i) projected += vectors(i, k) * atb[c][i];
      for (int i = 3; i < 6; ++i) q.h[c][i - 3] += vectors(i, k) * projected / values[k];
    }
  return true;
}

// Where a vertex of the lifted polygon stands: not placed yet, placed for good, or movable.
enum Placement : char { kUnplaced = 0, kFixed = 1, kMovable = 2 };

// The normal of triangle t scaled by twice its area; false when the triangle is not there.
bool AreaNormal(QVRFyrPolygon* polygon, int t, QVRMathVector& n, double& longest) {
  int c[3];
  if (!polygon->GetTriangle(t, c)) return false;
  const QVRMathPoint p[3] = {PositionOf(polygon, c[0]), PositionOf(polygon, c[1]), PositionOf(polygon, c[2])};
  n = (p[1] - p[0]).Cross(p[2] - p[0]);
  longest = 0.0;
  for (int k = 0; k < 3; ++k) longest = std::max(longest, (p[(k + 1) % 3] - p[k]).SquareNorm());
  return true;
}

// How badly the triangles round v sit: each pair of them, or of one of them and a neighbour, whose
// normals are more than a right angle apart adds how far back they turn, each triangle without area
// adds 2. Zero for a vertex whose fan lies as a surface should.
// Triangles with a corner that `placed` (by vertex number, when given) marks 0 are left out.
double Tangle(QVRFyrPolygon* polygon, int v, const std::vector<char>& placed) {
  constexpr double kNoArea = 2e-10;
  const auto unplaced = [&](int t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) return true;
    for (int k = 0; k < 3; ++k)
      if (c[k] != v && (c[k] >= static_cast<int>(placed.size()) || !placed[c[k]])) return true;
    return false;
  };
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(v, around);
  double bad = 0.0;
  for (int i = 1; i <= around.Size(); ++i) {
    int c[3], nb[3];
    QVRMathVector n;
    double longest = 0.0;
    if (unplaced(around[i]) || !AreaNormal(polygon, around[i], n, longest) ||
        !polygon->GetTriangleNeighbours(around[i], c, nb))
      continue;
    if (!(n.Norm() > kNoArea * longest)) {
      bad += 2.0;
      continue;
    }
    n.Normalize();
    for (int k = 0; k < 3; ++k) {
      QVRMathVector m;
      double other = 0.0;
      if (nb[k] <= 0 || unplaced(nb[k]) || !AreaNormal(polygon, nb[k], m, other) || !(m.Norm() > kNoArea * other))
        continue;
      m.Normalize();
      bad += std::max(0.0, -n.Dot(m));
    }
  }
  return bad;
}

// The mean of the placed neighbours of v (as a vector from the origin); false with fewer than two.
bool PlacedMean(QVRFyrPolygon* polygon, int v, const std::vector<char>& placement, QVRMathVector& mean) {
  QVRRawCollint ring;
  int* starts = nullptr;
  polygon->GetNeighbourVertices(v, 1, ring, starts);
  delete[] starts;
  mean = QVRMathVector(0.0, 0.0, 0.0);
  int placed = 0;
  for (int k = 2; k <= ring.Size(); ++k)
    if (ring[k] < static_cast<int>(placement.size()) && placement[ring[k]] != kUnplaced)
      mean = mean + (PositionOf(polygon, ring[k]) - QVRMathPoint(0.0, 0.0, 0.0)), ++placed;
  if (placed < 2) return false;
  mean = mean * (1.0 / placed);
  return true;
}

// Moves each movable vertex whose fan is tangled towards the mean of its placed neighbours, a move
// kept only when it untangles the fan, pass after pass while any move is kept. By vertex number:
// kFixed, kMovable, or kUnplaced (neither moved nor averaged).
void Untangle(QVRFyrPolygon* polygon, const std::vector<char>& placement) {
  constexpr int kPasses = 50;
  const QVRMathPoint o(0.0, 0.0, 0.0);
  for (int pass = 0; pass < kPasses; ++pass) {
    bool moved = false;
    for (int v = 1; v < static_cast<int>(placement.size()); ++v) {
      if (placement[v] != kMovable || !polygon->IsAVertex(v)) continue;
      const double before = Tangle(polygon, v, placement);
      if (!(before > 0.0)) continue;
      QVRMathVector mean(0.0, 0.0, 0.0);
      if (!PlacedMean(polygon, v, placement, mean)) continue;
      const QVRMathPoint here = PositionOf(polygon, v);
      bool kept = false;
      for (double step : {1.0, 0.5, 0.25}) {
        polygon->SetVertexCoordinates(v, here + (o + mean - here) * step);
        if (Tangle(polygon, v, placement) < before - 1e-12) {
          kept = true;
          break;
        }
      }
      if (!kept) polygon->SetVertexCoordinates(v, here);
      moved = moved || kept;
    }
    if (!moved) break;
  }
}

// Sum of the tangles of the movable vertices.
double TotalTangle(QVRFyrPolygon* polygon, const std::vector<char>& placement) {
  double total = 0.0;
  for (int v = 1; v < static_cast<int>(placement.size()); ++v)
    if (placement[v] == kMovable && polygon->IsAVertex(v)) total += Tangle(polygon, v, placement);
  return total;
}

// What one vertex at a time cannot undo (a region lifted twice over itself): the movable vertices
// within `depth` rings of a tangled one are relaxed together towards their neighbours' means, the
// rest held, and the relaxation is kept only when it lowers the total tangle; the region grows
// until nothing is tangled or the relaxation stops helping.
void RelaxTangledRegions(QVRFyrPolygon* polygon, const std::vector<char>& placement) {
  constexpr int kPasses = 30;
  const QVRMathPoint o(0.0, 0.0, 0.0);
  const int n = static_cast<int>(placement.size());
  double total = TotalTangle(polygon, placement);
  for (int depth = 2; depth <= 16 && total > 0.0; depth *= 2) {
    std::vector<char> region(n, 0);
    for (int v = 1; v < n; ++v) {
      if (placement[v] != kMovable || !polygon->IsAVertex(v) || !(Tangle(polygon, v, placement) > 0.0)) continue;
      QVRRawCollint ring;
      int* starts = nullptr;
      polygon->GetNeighbourVertices(v, depth, ring, starts);
      delete[] starts;
      for (int i = 1; i <= ring.Size(); ++i)
        if (ring[i] < n && placement[ring[i]] == kMovable) region[ring[i]] = 1;
    }
    std::vector<QVRMathPoint> saved(n);
    for (int v = 1; v < n; ++v)
      if (region[v]) saved[v] = PositionOf(polygon, v);
    for (int pass = 0; pass < kPasses; ++pass) {
      std::vector<QVRMathPoint> next(n);
      for (int v = 1; v < n; ++v) {
        if (!region[v]) continue;
        QVRMathVector mean(0.0, 0.0, 0.0);
        next[v] = PlacedMean(polygon, v, placement, mean) ? o + mean : PositionOf(polygon, v);
      }
      for (int v = 1; v < n; ++v)
        if (region[v]) polygon->SetVertexCoordinates(v, next[v]);
    }
    const double relaxed = TotalTangle(polygon, placement);
    if (relaxed < total - 1e-12) {
      total = relaxed;
      continue;
    }
    for (int v = 1; v < n; ++v)
      if (region[v]) polygon->SetVertexCoordinates(v, saved[v]);
    break;
  }
}

// A triangle without area beyond the first `kept` triangles, its third corner on its longest side,
// gives that side up: the side is flipped with the triangle across it (beyond `kept` too), into
// two triangles that have an area and face the same way. The corner orders keep the orientation.
void FlipFlatTriangles(QVRFyrPolygon* polygon, int kept) {
  constexpr double kNoArea = 2e-10;
  const auto flat = [&](const int c[3]) {
    const QVRMathPoint p[3] = {PositionOf(polygon, c[0]), PositionOf(polygon, c[1]), PositionOf(polygon, c[2])};
    double longest = 0.0;
    for (int k = 0; k < 3; ++k) longest = std::max(longest, (p[(k + 1) % 3] - p[k]).SquareNorm());
    return !((p[1] - p[0]).Cross(p[2] - p[0]).Norm() > kNoArea * longest);
  };
  const auto normal = [&](const int c[3]) {
    return (PositionOf(polygon, c[1]) - PositionOf(polygon, c[0])).Cross(PositionOf(polygon, c[2]) - PositionOf(polygon, c[0]));
  };
  bool flipped = false;
  for (int t = kept + 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->IsATriangle(t) || !polygon->GetTriangle(t, c) || !flat(c)) continue;
    int side = 0;
    for (int k = 1; k < 3; ++k)
      if (PositionOf(polygon, c[(k + 1) % 3]).DistanceTo(PositionOf(polygon, c[k])) >
          PositionOf(polygon, c[(side + 1) % 3]).DistanceTo(PositionOf(polygon, c[side])))
        side = k;
    const int a = c[side], b = c[(side + 1) % 3], m = c[(side + 2) % 3];
    QVRRawCollint around;
    polygon->GetTrianglesAroundVertex(a, around);
    int across = 0, x = 0;
    for (int i = 1; i <= around.Size(); ++i) {
      int d[3];
      if (around[i] == t || !polygon->GetTriangle(around[i], d)) continue;
      if (d[0] != b && d[1] != b && d[2] != b) continue;
      across = around[i];
      for (int v : d)
        if (v != a && v != b) x = v;
    }
    if (across <= kept || !x || x == m) continue;
    QVRRawCollint fan;
    polygon->GetTrianglesAroundVertex(m, fan);
    bool joined = false;
    for (int i = 1; i <= fan.Size() && !joined; ++i) {
      int d[3];
      joined = polygon->GetTriangle(fan[i], d) && (d[0] == x || d[1] == x || d[2] == x);
    }
    const int first[3] = {m, a, x}, second[3] = {m, x, b};
    if (joined || flat(first) || flat(second) || !(normal(first).Dot(normal(second)) > 0.0)) continue;
    polygon->SetTriangle(t, first);
    polygon->SetTriangle(across, second);
    flipped = true;
  }
  if (flipped) polygon->Refresh();
}

}  // namespace

// The lifting tables over the extended 2D patch: the final number of every vertex (an explicit map,
// so that no number is assumed to survive a compaction), the vertices done and the patch vertices.
struct QVRTqmExtrapoleMesh::LiftTables {
  std::vector<int> finalOf;       // by number of the 2D patch; 0 for none
  std::vector<char> done;         // by number of the 2D patch
  std::vector<char> patchVertex;  // by final number
  std::vector<char> lifted;       // by triangle number of the 2D patch
};

// The extended 2D patch copied into the new final polygon; patch vertices take their 3D
// positions.
bool QVRTqmExtrapoleMesh::CopyPatchIntoFinal(LiftTables& tables) {
  Results& r = *m_results;
  const int maxV = r.polygon1->GetMaxVertexNumber();
  tables.finalOf.assign(maxV + 1, 0);
  tables.done.assign(maxV + 1, 0);
  for (int v = 1; v <= maxV; ++v)
    if (r.polygon1->IsAVertex(v)) tables.finalOf[v] = r.finalPolygon->AddPoint(PositionOf(r.polygon1, v));
  tables.patchVertex.assign(r.finalPolygon->GetMaxVertexNumber() + 1, 0);
  tables.lifted.assign(r.polygon1->GetNbTriangles(true) + 1, 0);
  for (int t = 1; t <= r.polygon1->GetNbTriangles(true); ++t) {
    int c[3];
    if (!r.polygon1->GetTriangle(t, c)) continue;
    if (!r.finalPolygon->AddTriangle(tables.finalOf[c[0]], tables.finalOf[c[1]], tables.finalOf[c[2]])) return false;
    tables.lifted[t] = t <= r.polygonTriangles;
  }
  for (int v = 1; v <= std::min(maxV, r.polygonMaxVertex); ++v) {
    if (!tables.finalOf[v] || !r.polygon->IsAVertex(v)) continue;
    r.finalPolygon->SetVertexCoordinates(tables.finalOf[v], PositionOf(r.polygon, v));
    tables.done[v] = 1;
    tables.patchVertex[tables.finalOf[v]] = 1;
  }
  return true;
}

// Layer by layer from the patch border: each new vertex is placed by the 2D-to-3D affine map of a
// lifted neighbour triangle across the edge facing it, plus the second-order term of the patch
// quadric it follows. The affine map alone carries on the tangent plane of the patch border, which
// parts from a curved patch with the square of the distance.
void QVRTqmExtrapoleMesh::LiftLayers(LiftTables& tables) {
  Results& r = *m_results;
  QVRFyrPolygon* flat = r.polygon1;
  QuadricCarrier curvature(flat, r.finalPolygon, tables.finalOf, tables.done);  // done: the patch, so far
  const double ratioLimit = m_options->level > 1 ? 2.0 : 5.0;
  const QVRMathPoint o(0.0, 0.0, 0.0);
  std::vector<char> placed(r.finalPolygon->GetMaxVertexNumber() + 1, kUnplaced);
  for (int v = 1; v < static_cast<int>(tables.done.size()); ++v)
    if (tables.done[v] && tables.finalOf[v]) placed[tables.finalOf[v]] = kFixed;
  // The image of a 2D position, of barycentric coordinates l in triangle d, by d's affine map.
  const auto carried = [&](const int d[3], const double l[3]) {
    QVRMathVector y(0.0, 0.0, 0.0);
    for (int k = 0; k < 3; ++k) y = y + (PositionOf(r.finalPolygon, tables.finalOf[d[k]]) - o) * l[k];
    return y;
  };
  // w goes to the first of the candidates whose placed fan is least tangled. Candidates beyond the
  // given ones: the images of w through every other lifted triangle across a side facing w, and
  // the mean of all. A single reference triangle carries its own affine map, and two neighbours
  // carried by maps that turn apart fold over each other.
  const auto place = [&](int w, int reference, std::vector<QVRMathVector> options) {
    QVRRawCollint fan;
    flat->GetTrianglesAroundVertex(w, fan);
    for (int i = 1; i <= fan.Size(); ++i) {
      int c[3], nb[3];
      if (!flat->GetTriangleNeighbours(fan[i], c, nb)) continue;
      for (int k = 0; k < 3; ++k) {
        int e[3];
        if (nb[k] <= 0 || nb[k] == reference || !tables.lifted[nb[k]] || !flat->GetTriangle(nb[k], e)) continue;
        if (e[0] == w || e[1] == w || e[2] == w || AreaOf(flat, e) < 1e-9) continue;
        double p[3][3], l[3], a = 0.0;
        for (int j = 0; j < 3; ++j) flat->GetVertexCoordinates(e[j], p[j]);
        if (BarycentricCoordinates_(p[0], p[1], p[2], PositionOf(flat, w).GetCoordinates(), l[0], l[1], l[2], a, 1e-9))
          options.push_back(carried(e, l));
      }
    }
    QVRMathVector mean(0.0, 0.0, 0.0);
    for (const QVRMathVector& y : options) mean = mean + y * (1.0 / options.size());
    options.push_back(mean);
    const int fw = tables.finalOf[w];
    placed[fw] = kMovable;
    double least = std::numeric_limits<double>::max();
    QVRMathVector chosen = options.front();
    for (const QVRMathVector& y : options) {
      r.finalPolygon->SetVertexCoordinates(fw, o + y);
      const double tangle = Tangle(r.finalPolygon, fw, placed);
      if (tangle < least - 1e-12) least = tangle, chosen = y;
      if (!(least > 0.0)) break;
    }
    r.finalPolygon->SetVertexCoordinates(fw, o + chosen);
    tables.done[w] = 1;
  };
  QVRRawCollint layer;
  for (int i = 1; i < r.initialBoundary.Size(); ++i) layer.Append(r.initialBoundary[i]);
  layer.RemoveDuplicates();
  while (!layer.IsEmpty()) {
    QVRRawCollint candidates;
    for (int i = 1; i <= layer.Size(); ++i) {
      QVRRawCollint around;
      flat->GetTrianglesAroundVertex(layer[i], around);
      for (int j = 1; j <= around.Size(); ++j)
        if (!tables.lifted[around[j]]) candidates.Append(around[j]);
    }
    candidates.RemoveDuplicates();
    QVRRawCollint next;
    for (int sweep = 1; sweep <= 5 && !candidates.IsEmpty(); ++sweep) {
      std::vector<int> liftedNow;
      for (int i = 1; i <= candidates.Size(); ++i) {
        const int t = candidates[i];
        if (tables.lifted[t]) continue;
        int c[3], nb[3];
        flat->GetTriangleNeighbours(t, c, nb);
        const double area = AreaOf(flat, c);
        int best = 0;
        double bestRatio = std::numeric_limits<double>::max();
        for (int k = 0; k < 3; ++k) {
          int d[3];
          if (nb[k] <= 0 || !tables.lifted[nb[k]] || !flat->GetTriangle(nb[k], d)) continue;
          const double neighbourArea = AreaOf(flat, d);
          if (neighbourArea < 1e-9) continue;  // no affine map to extend
          const double ratio = area / neighbourArea;
          if (ratio < bestRatio) bestRatio = ratio, best = nb[k];
        }
        if (!best) continue;
        int d[3];
        flat->GetTriangle(best, d);
        int w = 0;
        for (int k = 0; k < 3; ++k)
          if (c[k] != d[0] && c[k] != d[1] && c[k] != d[2]) w = c[k];
        if (!w) continue;
        QVRRawCollint aroundW;
        if (flat->GetTrianglesAroundVertex(w, aroundW) > sweep + 14) continue;
        if (bestRatio > ratioLimit) continue;
        double p[3][3], l[3], a = 0.0;
        for (int k = 0; k < 3; ++k) flat->GetVertexCoordinates(d[k], p[k]);
        if (!BarycentricCoordinates_(p[0], p[1], p[2], PositionOf(flat, w).GetCoordinates(), l[0], l[1], l[2], a, 1e-9))
          continue;
        if (!tables.done[w]) {
          const QVRMathVector y = carried(d, l);
          place(w, best, {y + curvature.Term(w, d, l), y});
          next.Append(w);
        }
        liftedNow.push_back(t);
      }
      for (int t : liftedNow) tables.lifted[t] = 1;
    }
    next.RemoveDuplicates();
    layer = next;
  }
  for (int v = 1; v < static_cast<int>(tables.done.size()); ++v)
    if (tables.finalOf[v] && !tables.done[v]) {
      Say("Vertex non calcule =================================================== ");
      break;
    }
}

// Five passes: the largest border of the 2D patch along itself (1/8, 3/4, 1/8), every other vertex
// that is not a patch vertex towards the mean of its ring, positions read and written in the final
// polygon. An inner vertex moves only along its tangent plane: the ring mean of a curved surface
// lies inside it, and five passes would shrink the extension off the surface. A vertex the lifting
// did not reach is still at its 2D position: it is neither moved nor counted in a ring mean.
void QVRTqmExtrapoleMesh::SmoothExtension(LiftTables& tables) {
  Results& r = *m_results;
  QVRRawCollint border;
  if (ComputeLargestBorder_(m_factory, r.polygon1, border) != 0) return;
  const std::unordered_set<int> onBorder(&border[1], &border[1] + border.Size());
  const QVRMathPoint o(0.0, 0.0, 0.0);
  auto at = [&](int v) { return PositionOf(r.finalPolygon, tables.finalOf[v]) - o; };
  const int n = border.Size();
  for (int pass = 0; pass < 5; ++pass) {
    for (int i = 1; i <= n - 1; ++i) {
      const int before = border[i == 1 ? n - 1 : i - 1];
      const QVRMathVector moved = at(before) * 0.125 + at(border[i]) * 0.75 + at(border[i + 1]) * 0.125;
      r.finalPolygon->SetVertexCoordinates(tables.finalOf[border[i]], o + moved);
    }
    for (int v = 1; v < static_cast<int>(tables.finalOf.size()); ++v) {
      if (!tables.finalOf[v] || onBorder.count(v) || tables.patchVertex[tables.finalOf[v]]) continue;
      QVRRawCollint ring;
      int* starts = nullptr;
      r.polygon1->GetNeighbourVertices(v, 1, ring, starts);
      delete[] starts;
      if (ring.Size() < 2 || !tables.done[v]) continue;
      QVRMathVector sum(0.0, 0.0, 0.0);
      int lifted = 0;
      for (int k = 2; k <= ring.Size(); ++k)
        if (tables.done[ring[k]]) sum = sum + at(ring[k]), ++lifted;
      if (!lifted) continue;
      const QVRMathVector here = at(v);
      QVRMathVector shift = sum * (1.0 / lifted) - here, normal(0.0, 0.0, 0.0);
      if (r.finalPolygon->GetNormalAtVertex(tables.finalOf[v], normal)) shift = shift - normal * shift.Dot(normal);
      r.finalPolygon->SetVertexCoordinates(tables.finalOf[v], o + here + shift);
    }
  }
  r.finalPolygon->Refresh();
  r.finalPolygon->Compact();
}

// The constraint corner nearest to domain corner k, moved off the outer ring when it can be.
// -1 when the corner cannot be located.
int QVRTqmExtrapoleMesh::ConstraintCorner(int k, const QVRRawCollint& border) {
  Results& r = *m_results;
  int corner = -1;
  if (NearestVertexOfLocatedCell_(r.polygon1, r.domainCorners[k], corner) != 0 || corner < 1) return -1;
  QVRRawCollint triangles;
  r.polygon1->GetTrianglesAroundVertex(corner, triangles);
  if (triangles.Size() == 1) {
    int c[3], nb[3];
    r.polygon1->GetTriangleNeighbours(triangles[1], c, nb);
    for (int j = 0; j < 3; ++j)
      if (nb[j] > 0) triangles.Append(nb[j]);
  }
  for (int i = 1; i <= triangles.Size(); ++i) {
    int c[3];
    if (!r.polygon1->GetTriangle(triangles[i], c)) continue;
    for (int v : c)
      if (!border.Locate(v)) {
        r.borderCorners[k] = PositionOf(r.polygon1, v);
        return v;
      }
  }
  r.borderCorners[k] = PositionOf(r.polygon1, corner);
  return corner;
}

// The shorter arc of the border between two corners as a constraint of final vertex numbers.
QVRTqmP2QConstraint* QVRTqmExtrapoleMesh::ArcConstraint(QVRRawCollint border, int from, int to, double value,
                                                        const std::vector<int>& finalOf) {
  if (from < 1 || to < 1 || !border.Locate(from) || !border.Locate(to)) return nullptr;
  RotateBoundary_(border, from);
  const int n = border.Size();
  const int p = border.Locate(to);
  auto* constraint = new (std::nothrow) QVRTqmP2QConstraint();
  if (!constraint) return nullptr;
  const bool tail = n - p + 1 <= p;
  for (int i = tail ? p : 1; i <= (tail ? n : p); ++i) {
    const int finalNum = finalOf[border[i]];
    if (!constraint->Locate(finalNum)) constraint->AddVertex(finalNum);
  }
  constraint->SetValue(value);
  return constraint;
}

// Cuts the outermost ring of both polygons and lays the two border constraints along the domain
// sides u = umin (value -1) and u = umax (value +1) of the new border. 1, with no constraints and
// nothing cut, when the outer border runs along the patch: the ring and band did not close round
// it, and the cut would eat into the patch.
int QVRTqmExtrapoleMesh::BuildBorderConstraints(const LiftTables& tables) {
  Results& r = *m_results;
  const std::vector<int>& finalOf = tables.finalOf;
  QVRRawCollint border;
  const int found = ComputeLargestBorder_(m_factory, r.polygon1, border);
  if (found != 0) {
    Say(" Pb dans ComputeLargestBoundary ----------------------- ");
    return found;
  }
  for (int i = 1; i < border.Size(); ++i)
    if (tables.patchVertex[finalOf[border[i]]]) {
      QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans ExtrapoleByBaryCoords : le bord exterieur touche le patch" << "\n";
      TakeConstraints(nullptr, nullptr);
      return 1;
    }
  int corners[4];
  for (int k = 0; k < 4; ++k) {
    corners[k] = ConstraintCorner(k, border);
    if (corners[k] < 0) Say(" Pb dans generation de contraintes ----------------------- ");
  }
  // A triangle around two border vertices is met twice: the second removal finds it gone.
  for (int i = 1; i < border.Size(); ++i) {
    QVRRawCollint around;
    r.polygon1->GetTrianglesAroundVertex(border[i], around);
    for (int j = 1; j <= around.Size(); ++j) (void)r.polygon1->RemoveTriangle(around[j]);
    r.finalPolygon->GetTrianglesAroundVertex(finalOf[border[i]], around);
    for (int j = 1; j <= around.Size(); ++j) (void)r.finalPolygon->RemoveTriangle(around[j]);
  }
  r.polygon1->Refresh();
  r.polygon1->Compact();
  r.finalPolygon->Refresh();
  r.finalPolygon->Compact();
  // The border is read again after the compaction.
  if (ComputeLargestBorder_(m_factory, r.polygon1, border) != 0) border.RemoveAll();
  return LayArcConstraints(border, corners, finalOf);
}

// The first border constraint (-1) along the shorter arc of the border between corners 1 and 3,
// the second (+1) between corners 2 and 4, in final vertex numbers; the earlier ones released.
// 1 when a corner is unset or off the border.
int QVRTqmExtrapoleMesh::LayArcConstraints(const QVRRawCollint& border, const int corners[4],
                                           const std::vector<int>& finalOf) {
  Results& r = *m_results;
  TakeConstraints(nullptr, nullptr);
  TakeConstraints(ArcConstraint(border, corners[0], corners[2], -1.0, finalOf),
                  ArcConstraint(border, corners[1], corners[3], 1.0, finalOf));
  if (!r.firstConstraint || !r.secondConstraint) {
    Say(" PAS DE CONTRAINTS ================================ ");
    return 1;
  }
  return 0;
}

int QVRTqmExtrapoleMesh::ExtrapoleByBaryCoords(unsigned char display) {
  Results& r = *m_results;
  if (!m_factory || !r.polygon || !r.polygon1) return 1;
  QVRTqmPolygonSession session(r.polygon1);
  r.polygonTriangles = r.polygon->GetNbTriangles(true);
  r.polygonVertices = r.polygon->GetNbVertices();
  r.polygonMaxVertex = r.polygon->GetMaxVertexNumber();
  GiveBackFinalPolygon();
  r.finalPolygon = m_factory->CreateFyrPolygon();
  if (!r.finalPolygon) return 1;
  LiftTables tables;
  if (!CopyPatchIntoFinal(tables)) return 1;
  if (display) return 1;
  LiftLayers(tables);
  r.finalPolygon->Refresh();
  SmoothExtension(tables);
  // The extension is handed out without folds or flat triangles: tangled fans are relaxed, flat
  // triangles flipped away; the patch vertices stay where they are.
  std::vector<char> placement(r.finalPolygon->GetMaxVertexNumber() + 1, kUnplaced);
  for (int v = 1; v < static_cast<int>(tables.finalOf.size()); ++v) {
    const int f = tables.finalOf[v];
    if (f && f < static_cast<int>(placement.size()) && tables.done[v])
      placement[f] = tables.patchVertex[f] ? kFixed : kMovable;
  }
  Untangle(r.finalPolygon, placement);
  RelaxTangledRegions(r.finalPolygon, placement);
  Untangle(r.finalPolygon, placement);
  FlipFlatTriangles(r.finalPolygon, r.polygonTriangles);
  PrintBox("_FyrPolygon ", r.polygon);
  PrintBox("_FinalFyrPolygon ", r.finalPolygon);
  return BuildBorderConstraints(tables);
}

// The triangles of the final polygon beyond the patch's, copied into a polygon of their own.
bool QVRTqmExtrapoleMesh::compute_ExtrapolatedArea() {
  Results& r = *m_results;
  if (!m_factory || !r.polygon || !r.finalPolygon) return false;
  r.areaTriangles.RemoveAll();
  for (int t = 1; t <= r.finalPolygon->GetNbTriangles(true); ++t)
    if (r.finalPolygon->IsATriangle(t) && !(t <= r.polygon->GetNbTriangles(true) && r.polygon->IsATriangle(t)))
      r.areaTriangles.Append(t);
  QVRFyrPolygon* area = m_factory->CreateFyrPolygon();
  if (!area) return false;
  QVRTqmRefHolder<QVRIPolyMesh> source = QVRTqmPolygonView(r.finalPolygon);
  QVRTqmRefHolder<QVRIPolyMesh> target = QVRTqmPolygonView(area);
  QVRPolyMeshCopyOper copy;
  copy.ForceComputeVertexRange(1);
  if (!source || !target || !copy.Run(source.Get(), r.areaTriangles, target.Get())) {
    target.Reset();
    m_factory->Remove(area, 1);
    return false;
  }
  target.Reset();
  area->Refresh();
  r.areaPolygon = area;
  r.areaOwned = true;
  return true;
}

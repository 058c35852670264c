/*
 * Builds the domain polygon that surrounds the flattened patch, as a rectangular grid or as a
 * disc. ComputeExtendedDomain takes the frame left by the previous steps, settles an edge length
 * from the domain's area, the triangle count and, for advanced levels, the border's edges, and
 * then hands over to one of the two builders. The grid follows that edge length and stores the one
 * it used, while the disc derives its own step from its radius. Both store the polygon only once
 * it is built, so a refusal leaves none.
 */
#include "QVRTqmCreateTexturedPolygon.h"

#include "QVRTqmExtrudeBorder.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRCircle.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXDebug.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsBarIterator.h"
#include "QVRPolyBarsExtractor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// Largest grid the tessellation builds; a finer one comes from an edge length far below the
// domain's size and is refused.
constexpr double kMaxGridPoints = 16.0 * 1024.0 * 1024.0;

// Truncation of a count that floating-point noise may have put just below an integer.
double Truncate(double count) { return std::floor(count * (1.0 + 1e-9)); }

// Returns the failure code itself, so that a caller can report and leave in one statement.
int RefuseDomain(const char* why) {
  QVRTqmServicesAlwaysOut() << "ComputeExtendedDomain: " << why << "\n";
  return 1;
}

// Mean length of the poly-mesh view's bars; 0 without bars.
double MeanBarLength(QVRIPolyMesh* mesh) {
  QVRPolyBars bars;
  QVRPolyBarsExtractor().Run(mesh, bars);
  QVRPolyBarsBarIterator it(bars);
  double sum = 0.0;
  int count = 0;
  for (it.Begin(); !it.End(); it.Next()) {
    int a = 0, b = 0;
    QVRMathPoint pa, pb;
    // Bars whose ends cannot be read are left out of both the sum and the count, so they do not
    // pull the mean down.
    if (bars.GetBar(it.Get(), a, b) != 0) continue;
    if (!mesh->GetVertexPosition(a, pa) || !mesh->GetVertexPosition(b, pb)) continue;
    sum += pa.DistanceTo(pb);
    ++count;
  }
  return count > 0 ? sum / count : 0.0;
}

}  // namespace

int QVRTqmCreateTexturedPolygon::ComputeExtendedDomain() {
  if (!_FactoryProtected || !_Polygon || !_TexturedPolygon || !_Factory) return 1;
  if (_DomainPolygon) _FactoryProtected->RemoveObject(_DomainPolygon, 1);
  _DomainPolygon = nullptr;
  const double r = _Factory->GetResolution(0);
  const int triangleCount = _Polygon->GetNbTriangles(true);
  if (triangleCount < 1) return RefuseDomain("the polygon has no triangle");

  double borderMeanEdge = 0.0, meshMeanEdge = 0.0;
  if (_AdvancedLevel) {
    QVRRawCollint border;
    if (ComputeLargestBorder_(_Factory, _TexturedPolygon, border) != 0) return 1;
    // The list counts from 1, and the loop adds the lengths between neighbours: 5 entries give 4
    // lengths, hence the division by Size() - 1. No length from the last entry back to the first
    // is added.
    for (int k = 1; k < border.Size(); ++k) {
      QVRMathPoint a, b;
      _TexturedPolygon->GetVertexCoordinates(border[k], a);
      _TexturedPolygon->GetVertexCoordinates(border[k + 1], b);
      borderMeanEdge += a.DistanceTo(b);
    }
    if (border.Size() > 1) borderMeanEdge /= border.Size() - 1;
    QVRTqmPolygonSession session(_Polygon);
    QVRIPolyMesh* view = nullptr;
    if (!_Polygon->GetPolyMesh(view, 0) || !view) {
      QVRTqmServicesAlwaysOut() << " Pb dans GetPolyMesh de FillTempHoles " << "\n";
      return 1;
    }
    QVRTqmRefHolder<QVRIPolyMesh> mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
    // This mean only feeds the trace below; the edge length does not depend on it.
    meshMeanEdge = MeanBarLength(mesh.Get());
  }

  // Edge from the area: a square grid of about nT (1 + ratio) cells over the domain.
  const double du = std::fabs(_UMax - _UMin), dv = std::fabs(_VMax - _VMin);
  const double shorter = std::min(du, dv), longer = std::max(du, dv);
  // The negated test also refuses NaN extents, which would pass a plain comparison with zero.
  if (!(shorter > 0.0) || !std::isfinite(longer)) return RefuseDomain("the domain has no extent");
  const double x = longer / shorter <= 2.0 ? longer : shorter;
  // For a domain of 2 by 4 with 64 triangles and no extrapolation, this is sqrt(16 / 64) = 0.5: 32
  // squares of two triangles each. Beyond an elongation of 2 the shorter side is squared instead,
  // which gives a finer edge than the full area would.
  const double estimate = std::sqrt(2.0 * shorter * x / (triangleCount * (1.0 + _ExtrapolationRatio)));
  if (!(estimate > 0.0) || !std::isfinite(estimate)) return RefuseDomain("no edge length fits the domain");

  if (_AdvancedLevel && _AspectRatio > 2.0) {
    const double cells = triangleCount * (1.0 + _ExtrapolationRatio);
    // The floor of 1000 sits under the square, so the divisor is the cell count but at least about
    // 31.6: 10 cells still divide the longer side by 31.6, and 50 cells by 50.
    const double s = std::sqrt(std::max(cells * cells, 1000.0));
    _EdgeTessel = std::max(longer / s, 5.0 * borderMeanEdge);
    QVRTqmServicesAlwaysOut() << " On utilise l'edge moyenne _EdgeTessel = " << meshMeanEdge
                              << "        QVRMax(EdgeTesselMinU, EdgeTesselMinV ) =  " << longer / s
                              << "    5.*BorderMeanEdge = " << 5.0 * borderMeanEdge << "\n";
  }
  QVRTqmServicesAlwaysOut() << "_EdgeTessel/EdgeMoyenne : " << _EdgeTessel << " " << estimate << " " << _AspectRatio
                            << "\n";
  // An edge length that is nearly zero or not finite gives way to the estimate before the builders
  // divide by it.
  if (std::fabs(_EdgeTessel) <= r * r || !std::isfinite(_EdgeTessel)) _EdgeTessel = estimate;
  // Both limits must be undercut: with an estimate of 1.6, an edge of 0.3 is below 0.4 and becomes
  // 0.8, while 0.6 is kept. A negative edge is always caught here, so the length is positive from
  // now on.
  if (_EdgeTessel < 0.5 && _EdgeTessel < 0.25 * estimate) {
    _EdgeTessel = 0.5 * estimate;
    if (QVRPWXOutput* out = QVRTqmServicesTqmPrintOut())
      *out << " ========= Changement de _EdgeTessel ========= " << "\n";
  }

  const int result = _CircularMode ? BuildDisc() : BuildGrid();
  if (result != 0) return result;
  _DomainPolygon->SetShowMode(8);
  QVRPWXDebug::Show(_DomainPolygon);
  _DomainPolygon->Complete();
  return 0;
}

// Rectangular grid of right triangles over the domain; with an extrapolation mode above 0, one more
// ring of points all round.
int QVRTqmCreateTexturedPolygon::BuildGrid() {
  const double du = std::fabs(_UMax - _UMin), dv = std::fabs(_VMax - _VMin);
  double edge = _EdgeTessel, countU = Truncate(du / edge), countV = Truncate(dv / edge);
  // A coarse grid is refined once: 20 by 10 points for a patch of 300 vertices become about 40 by
  // 20. From 400 points on the edge is kept.
  if (countU * countV < _TexturedPolygon->GetNbVertices() && countU * countV < 400.0) {
    edge *= 0.5;
    countU = Truncate(du / edge);
    countV = Truncate(dv / edge);
  }
  // A given plane overrides the edge length: the longer side gets 40 points and the other one in
  // proportion, so 10 by 20 gives an edge of 0.5 and 20 by 40 points.
  if (_PlanarCase) {
    edge = (du <= dv ? dv : du) / 40.0;
    countU = du <= dv ? std::max(Truncate(du / edge), 2.0) : 40.0;
    countV = du <= dv ? 40.0 : std::max(Truncate(dv / edge), 2.0);
  }
  // Tested in floating point before the casts, since a huge or NaN count has no int value. The 2
  // added to each count allows for the outer ring.
  if (!(countU >= 0.0 && countV >= 0.0) || (countU + 2.0) * (countV + 2.0) > kMaxGridPoints)
    return RefuseDomain("the edge length is too small for the domain");
  // A side of fewer than two points has no step: it gets two.
  const int nbU = std::max(static_cast<int>(countU), 2), nbV = std::max(static_cast<int>(countV), 2);
  _EdgeTessel = edge;
  if (QVRPWXOutput* out = QVRTqmServicesTqmPrintOut())
    *out << "Print ExtremScale : NbU/NbV " << nbU << " " << nbV << "\n";

  const int ring = _ExtrapolationMode > 0 ? 1 : 0;
  const int width = nbU + 2 * ring, height = nbV + 2 * ring;
  // The counts are points, not cells: a side of 10 at an edge of 1 gets 10 points and a step of 10
  // / 9, slightly more than the edge.
  const double stepU = (_UMax - _UMin) / (nbU - 1), stepV = (_VMax - _VMin) / (nbV - 1);
  std::vector<double> xyz;
  xyz.reserve(3 * static_cast<std::size_t>(width) * height);
  // Indices -1 and nbU or nbV lie one step outside the domain and make the ring; the others run
  // from limit to limit.
  for (int j = -ring; j < nbV + ring; ++j)
    for (int i = -ring; i < nbU + ring; ++i) {
      const double u = _UMin + (_UMax - _UMin) * i / (nbU - 1), v = _VMin + (_VMax - _VMin) * j / (nbV - 1);
      const QVRMathPoint p = _DomainPlane.EvalPoint(u, v);
      xyz.insert(xyz.end(), {p.x(), p.y(), p.z()});
    }
  std::vector<int> triangles;
  triangles.reserve(6 * static_cast<std::size_t>(width - 1) * (height - 1));
  for (int row = 0; row + 1 < height; ++row)
    for (int col = 0; col + 1 < width; ++col) {
      const int k = row * width + col;
      // Both triangles of a cell share the diagonal from k + 1 to k + width and turn the same way.
      // In a grid 4 points wide, the first cell gives 0 1 4 and 4 1 5.
      triangles.insert(triangles.end(), {k, k + 1, k + width, k + width, k + 1, k + width + 1});
    }
  QVRFyrPolygon* grid = _FactoryProtected->CreateFyrPolygon(nullptr);
  if (!grid) return 1;
  grid->SetVertexAndTriangleArrays(width * height, xyz.data(), static_cast<int>(triangles.size() / 3),
                                   triangles.data());
  grid->Finalize();
  grid->Compact();
  _DomainPolygon = grid;
  // The corners and ranges are moved out by one step so that GetDomainFrame describes the polygon
  // with its ring.
  if (ring) {
    _DomainCorners[0] = _DomainPlane.EvalPoint(_UMin - stepU, _VMin - stepV);
    _DomainCorners[1] = _DomainPlane.EvalPoint(_UMax + stepU, _VMin - stepV);
    _DomainCorners[2] = _DomainPlane.EvalPoint(_UMin - stepU, _VMax + stepV);
    _DomainCorners[3] = _DomainPlane.EvalPoint(_UMax + stepU, _VMax + stepV);
    double ignored = 0.0;
    _DomainPlane.Project(_DomainCorners[0], _UMin, _VMin);
    _DomainPlane.Project(_DomainCorners[1], _UMax, ignored);
    _DomainPlane.Project(_DomainCorners[2], ignored, _VMax);
  }
  return 0;
}

// Disc: a fan on a circle of radius 3 h round the domain's centre, grown by extrusions of width h
// until it covers the domain's half-diagonal R.
int QVRTqmCreateTexturedPolygon::BuildDisc() {
  const QVRMathPoint centre = (_DomainCorners[0] + _DomainCorners[1] + _DomainCorners[2] + _DomainCorners[3]) / 4.0;
  const QVRMathVector d1 = _DomainCorners[1] - _DomainCorners[0], d2 = _DomainCorners[2] - _DomainCorners[0];
  // The differences are the domain's two sides, so the radius is half the longer one: 4 for a
  // domain of 8 by 6.
  const double radius = std::max(d1.Norm(), d2.Norm()) / 2.0;
  if (!(radius > 0.0) || !std::isfinite(radius)) return RefuseDomain("the domain has no extent");
  // The second term limits the circle to 180 points. It rules for ratios below about 0.35 and
  // gives 28 rings; at a ratio of 1 the step is a tenth of the radius, with 62 points and 10
  // rings.
  const double h = std::max(radius * _ExtrapolationRatio / 10.0, 2.0 * QVRPI * radius / 180.0);
  const int n = std::max(static_cast<int>(Truncate(2.0 * QVRPI * radius / h)), 3);
  const int rings = static_cast<int>(Truncate(radius / h));

  // The guard removes the unfinished disc on each early return, until Release hands it to the
  // member.
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> disc(_FactoryProtected, _FactoryProtected->CreateFyrPolygon(nullptr));
  if (!disc) return 1;
  QVRTqmFactoryObjectGuard<QVRCircle> circle(_FactoryProtected,
                                             _FactoryProtected->CreateCircle(QVRMathPlane(centre, d1, d2), 3.0 * h), 0);
  if (!circle) return 1;
  QVRCrvParam start, end, at;
  circle->GetStartParam(start);
  circle->GetEndParam(end);
  const int middle = disc->AddPoint(centre);
  QVRRawCollint loop;
  for (int k = 0; k < n; ++k) {
    at.SetParam(start.GetParam() + (end.GetParam() - start.GetParam()) * k / n);
    QVRMathPoint p;
    circle->Eval(at, QVRCrvEvalCommand::EvalPoint, &p);
    loop.Append(disc->AddPoint(p));
  }
  // Repeating the first vertex closes the loop, so that loop[k + 1] exists for the last triangle
  // of the fan.
  loop.Append(loop[1]);
  for (int k = 1; k <= n; ++k) disc->AddTriangle(middle, loop[k], loop[k + 1]);
  disc->Refresh();
  disc->Compact();
  circle.Reset();

  // Counting starts at 3 because the fan already has a radius of 3 steps; 10 rings mean 8
  // extrusions.
  for (int pass = 3; pass <= rings; ++pass) {
    int result = 0;
    {
      // The inner block ends the extrusion object's life before the borders of the disc are read.
      QVRTqmExtrudeBorder extrusion(_Factory, disc.Get());
      extrusion.SetBorder(loop);
      extrusion.SetHeight(h);
      result = extrusion.Run();
    }
    // The loop must follow the new border, from which the next extrusion starts. A failure here
    // only stops the growth: the disc reached so far is still delivered.
    const int collected = CollectBorderVertices(disc.Get(), loop);
    if (result != 0 || collected != 0) break;
  }
  _DomainPolygon = disc.Release();
  return 0;
}

int QVRTqmCreateTexturedPolygon::CollectBorderVertices(QVRFyrPolygon* polygon, QVRRawCollint& loop) const {
  if (!polygon) return 1;
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  if (!borders) return 1;
  QVRTqmFactoryObjectGuard<QVRFyrSetOfScans> guard(borders->GetFactory(), borders, 1);
  std::unordered_set<int> wanted;
  // The last entry is skipped, as a closed loop repeats its first vertex there.
  for (int k = 1; k < loop.Size(); ++k) wanted.insert(loop[k]);
  const int count = borders->GetNbScans();
  for (int b = 1; b <= count; ++b) {
    QVRFyrScan* scan = borders->GetScan(b);
    int size = 0;
    int* points = nullptr;
    if (!scan || !scan->GetPoints(size, points)) return 1;
    std::unique_ptr<int[]> freePoints(points);
    QVRRawCollint vertices;
    // A single border is taken without comparison; among several, one vertex shared with the old
    // loop is enough. If none matches, the loop stays as it was and the result is still 0.
    bool match = count == 1;
    for (int k = 0; k < size; ++k) {
      vertices.Append(polygon->GetVertexOfPoint(points[k]));
      match = match || wanted.count(vertices[k + 1]) > 0;
    }
    if (match) {
      loop.Swap(vertices);
      return 0;
    }
  }
  return 0;
}

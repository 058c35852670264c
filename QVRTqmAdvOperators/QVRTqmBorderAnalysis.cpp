/*
 * Classifies the secondary border loops of a polygon from a band of triangles around each.
 * ComputeBorders_ separates the largest loop from the others and passes the short ones, one by
 * one, to a single QVRTqmBorderAnalysis. That object extracts the band, tests how steep its
 * triangles are against the loop's mean plane, and flattens the band only when they are not steep.
 * The outcome lives in flags shared between calls, so the order is SetBorderVertices,
 * AnalyseOneBorder, then GetResults.
 */
#include "QVRTqmBorderAnalysis.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmCreateTexturedPolygon.h"
#include "QVRTqmExtractNRingFromBorder.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathVector.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTolerance.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kBandRings = 5;
constexpr double kSteepAngle = 0.25 * QVRPI;
// The share must be exceeded: 3 steep triangles of 4 give 0.75 and do not count as steep, 4 of 5
// give 0.8 and do.
constexpr double kSteepShare = 0.75;
constexpr double kAnalysedShare = 0.25;  // of the longest perimeter

double Resolution(QVRGeoFactory* factory) {
  return factory ? factory->GetToleranceObject()->GetResolution() : 1.0;
}

bool AllVerticesOf(QVRFyrPolygon* polygon, const QVRRawCollint& loop) {
  QVRMathPoint p;
  for (int v : loop.Vector())
    if (!polygon->GetVertexCoordinates(v, p)) return false;
  return true;
}

// The loop nearest to `point` (strictly nearer replaces: ties keep the first), or -1.
int NearestLoop(QVRFyrPolygon* polygon, const std::vector<QVRRawCollint>& loops, const QVRMathPoint& point) {
  const double xyz[3] = {point.x(), point.y(), point.z()};
  double best = 0.0;
  int nearest = -1;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    int vertex = -1;
    const double d = FindNearestVertex_(xyz, polygon, loops[i], vertex);
    if (vertex < 0) continue;
    if (nearest < 0 || d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

// The loop other than `skip` with the longest perimeter (ties keep the first), or -1.
int LongestOtherLoop(QVRFyrPolygon* polygon, const std::vector<QVRRawCollint>& loops, int skip) {
  // Starting below zero lets a loop of zero length still be chosen when it is the only other one.
  double best = -1.0;
  int longest = -1;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (static_cast<int>(i) == skip) continue;
    const double length = QVRTqmLoopPerimeter(polygon, loops[i]);
    if (length > best) {
      best = length;
      longest = static_cast<int>(i);
    }
  }
  return longest;
}

// Box diagonals of the flattened loops: the largest, and that of the last loop through `vertex`.
bool FlattenedDiagonals(QVRFyrPolygon* flat, const std::vector<QVRRawCollint>& loops, int vertex, double& largest,
                        double& own) {
  largest = -1.0;
  bool found = false;
  for (const QVRRawCollint& loop : loops) {
    double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
    BoundingBoxOfVertices_(flat, loop, lo, hi);
    // A box whose low x exceeds its high x is taken as empty and counts as diagonal 0.
    const double diagonal = lo[0] > hi[0] ? 0.0 : QVRMathPoint(lo).DistanceTo(QVRMathPoint(hi));
    if (diagonal > largest) largest = diagonal;
    // The scan goes on after a match, so `largest` covers every loop and is never smaller than
    // `own`.
    if (loop.Locate(vertex) > 0) {
      own = diagonal;
      found = true;
    }
  }
  return found;
}

}  // namespace

QVRTqmBorderAnalysis::QVRTqmBorderAnalysis(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                           QVRSoftwareConfiguration* configuration)
    : _Factory(factory), _Polygon(polygon) {
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  int level = 0;
  _Configuration = QVRTqmSettleConfiguration(configuration, owned, level);
  _Level = static_cast<short>(level);
  _NewBehaviour = !owned;
  // When the settling call fills `owned`, Detach leaves that reference to this object, and the
  // destructor releases it. A configuration that did not end up in `owned` is not released here.
  _OwnsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

QVRTqmBorderAnalysis::~QVRTqmBorderAnalysis() {
  _Factory = nullptr;
  _FactoryProtected = nullptr;
  _Polygon = nullptr;
  _Border.RemoveAll();
  ClearFlags();
  if (_OwnsConfiguration && _Configuration) _Configuration->Release();
  _Configuration = nullptr;
}

void QVRTqmBorderAnalysis::SetBorderVertices(QVRRawCollint const& border) {
  _Border.RemoveAll();
  _Border.Append(border);
}

void QVRTqmBorderAnalysis::GetResults(bool& steepOrTwisted, bool& steepInside, QVRMathPlane& plane,
                                      bool& outerInFlattening, bool& innerInFlattening) const {
  steepOrTwisted = _SteepOrTwisted;
  steepInside = _SteepInside;
  plane = _BorderPlane;
  outerInFlattening = _OuterInFlattening;
  innerInFlattening = _InnerInFlattening;
}

void QVRTqmBorderAnalysis::ClearFlags() {
  _SteepOrTwisted = false;
  _SteepInside = false;
  _OuterInFlattening = false;
  _InnerInFlattening = false;
}

// Gathers the triangles touching the chosen loop, fits a mean plane through the loop's vertices
// and counts the triangles that stand steeply to it. Returns 1 on unusable input or when no plane
// can be fitted; `steep` is then false.
int QVRTqmBorderAnalysis::TestRegionNormals(QVRFyrPolygon* band, int count, QVRRawCollint* loops, int which,
                                            QVRMathPlane& plane, bool& steep) {
  steep = false;
  if (!band || !loops || which < 0 || which >= count || loops[which].Size() == 0) return 1;
  const QVRRawCollint& loop = loops[which];

  std::set<int> seen;
  std::vector<int> region;
  std::vector<double> xyz;
  for (int v : loop.Vector()) {
    QVRRawCollint around;
    band->GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector())
      if (seen.insert(t).second) region.push_back(t);
    QVRMathPoint p;
    if (band->GetVertexCoordinates(v, p)) xyz.insert(xyz.end(), {p.x(), p.y(), p.z()});
  }
  if (ComputeMeanPlane_(Resolution(_Factory), static_cast<int>(xyz.size() / 3), xyz.data(), plane, 0) != 0) return 1;
  const QVRMathVector normal = plane.GetNormal();

  QVRMathPoint a, b;
  band->GetVertexCoordinates(loop[1], a);
  bool haveB = false;
  if (count > 1) {
    // The reference point `b` comes from the first loop that is not the tested one: loop 1 when
    // `which` is 0, otherwise loop 0.
    const QVRRawCollint& other = loops[which == 0 ? 1 : 0];
    const double axyz[3] = {a.x(), a.y(), a.z()};
    int vertex = -1, rank = -1;
    FindNearestVertexInResolution_(axyz, band, other, vertex, rank);
    haveB = vertex > 0 && band->GetVertexCoordinates(vertex, b);
  }

  int steepCount = 0;
  for (int t : region) {
    QVRMathVector n;
    if (!band->GetTriangleNormal(t, n, true)) continue;
    double angle = n.GetAngleTo(normal);
    // Folding to at most 90 degrees makes the direction of either normal irrelevant: 170 degrees
    // becomes 10 and is flat, 100 becomes 80 and is steep.
    if (angle > 0.5 * QVRPI) angle = QVRPI - angle;
    if (angle >= kSteepAngle) ++steepCount;
  }
  if (!region.empty() && static_cast<double>(steepCount) / region.size() > kSteepShare) {
    steep = true;
    // Turns the plane's normal towards the other loop: a negative product means that `b` lies
    // behind the plane as seen from `a`. Planes of loops that are not steep keep the fitted
    // direction.
    if (haveB && (b - a) * normal < 0.0) plane = QVRMathPlane(plane.GetOrigin(), -normal);
  }
  return 0;
}

int QVRTqmBorderAnalysis::AnalyseOneBorder() {
  if (!_Polygon || !_Factory) return 1;
  ClearFlags();
  _FactoryProtected = QVRGeoFactoryProtected::GetFactoryProtectedInterface(_Factory);
  if (!_FactoryProtected) return 1;
  if (_Border.Size() == 0 || !AllVerticesOf(_Polygon, _Border)) return 1;

  // Every object made here is held by a guard, so each way out gives it back.
  QVRTqmExtractNRingFromBorder extractor(_Factory, _Polygon, _Border);
  extractor.SetNRing(kBandRings);
  if (extractor.Run() != 0) {
    QVRTqmServicesAlwaysOut() << "--- Error --- Extract Polygon from Boundary " << "\n";
    return 1;
  }
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> band(_FactoryProtected, extractor.GetPolygon(), 0);
  if (!band) return 1;
  const int status = AnalyseBand(band.Get());
  if (status != 0) ClearFlags();
  return status;
}

int QVRTqmBorderAnalysis::AnalyseBand(QVRFyrPolygon* band) {
  std::vector<QVRRawCollint> loops;
  int k = -1;
  QVRMathPlane p1;
  bool s1 = false, s2 = false;
  {
    QVRTqmPolygonSession session(band);
    if (QVRTqmReadBorderLoops(_FactoryProtected, band, loops) != 0) return 1;
    QVRMathPoint a;
    _Polygon->GetVertexCoordinates(_Border[1], a);
    // `_Border` numbers vertices of the full polygon while `loops` belongs to the band, so the
    // border is found again by the position of its first vertex.
    k = NearestLoop(band, loops, a);
    if (k < 0) return 1;
    const int count = static_cast<int>(loops.size());
    if (TestRegionNormals(band, count, loops.data(), k, p1, s1) != 0) return 1;
    // A steep border is settled here, without the cost of a flattening.
    if (s1) {
      _SteepOrTwisted = true;
      _BorderPlane = p1;
      return 0;
    }
    const int longest = LongestOtherLoop(band, loops, k);
    QVRMathPlane unused;
    // A failed test of the far loop counts as not steep and does not fail the analysis.
    if (longest >= 0 && TestRegionNormals(band, count, loops.data(), longest, unused, s2) != 0) s2 = false;
  }

  auto flattening = std::make_unique<QVRTqmCreateTexturedPolygon>(_Factory, _Configuration, band);
  flattening->SetCheckBorders(false);
  if (flattening->Run() != 0) return 1;
  QVRFyrPolygon* flat = flattening->GetTexturedPolygon();
  if (!flat) return 1;
  const bool twisted = flattening->GetDeviationFlag();
  if (twisted) QVRTqmServicesAlwaysOut() << " AnalyseOneBorder : IsTwistedCase " << "\n";

  double largest = 0.0, own = 0.0;
  {
    QVRTqmPolygonSession session(flat);
    std::vector<QVRRawCollint> flatLoops;
    if (QVRTqmReadBorderLoops(_FactoryProtected, flat, flatLoops) != 0) return 1;
    // Looks up a vertex number of the band in the flattened polygon, so this step relies on both
    // using the same numbering.
    if (!FlattenedDiagonals(flat, flatLoops, loops[k][1], largest, own)) return 1;
  }
  // As `largest` includes `own`, this holds only when they are equal. With own 10 and largest 10
  // the border is the outer one; with own 4 and largest 10 it is an inner one.
  if (largest <= own)
    _OuterInFlattening = true;
  else
    _InnerInFlattening = true;
  if (_InnerInFlattening && s2) {
    _SteepInside = true;
    _InnerInFlattening = false;
  }
  // Twisting overrides the steep-inside and inner results, but the outer flag may stay set beside
  // `_SteepOrTwisted`; readers must test the latter first.
  if (twisted) {
    _SteepOrTwisted = true;
    _SteepInside = false;
    _InnerInFlattening = false;
    _BorderPlane = p1;
  }
  return 0;
}

// On success the caller owns both arrays and frees them with delete[]. With a single loop they
// stay null and `others` is 0; `statuses` also stays null when `analyse` is false.
int ComputeBorders_(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRRawCollint& largest, int& others,
                    QVRRawCollint*& otherBorders, int*& statuses, QVRSoftwareConfiguration* configuration,
                    bool analyse) {
  otherBorders = nullptr;
  statuses = nullptr;
  others = 0;
  if (!polygon || !factory) return 1;
  largest.RemoveAll();

  QVRTqmPolygonSession session(polygon);
  std::vector<QVRRawCollint> loops;
  if (QVRTqmReadBorderLoops(factory, polygon, loops) != 0) return 1;
  std::vector<double> perimeters;
  double longest = 0.0;
  for (const QVRRawCollint& loop : loops) {
    perimeters.push_back(QVRTqmLoopPerimeter(polygon, loop));
    longest = std::max(longest, perimeters.back());
  }
  const int largestIdx = QVRTqmLargestBorderLoop(polygon, loops);
  if (largestIdx < 0) return 1;
  largest = loops[largestIdx];
  if (loops.size() == 1) return 0;

  const int count = static_cast<int>(loops.size()) - 1;
  std::unique_ptr<QVRRawCollint[]> kept(new QVRRawCollint[count]);
  std::vector<double> keptPerimeters;
  for (std::size_t i = 0, j = 0; i < loops.size(); ++i)
    if (static_cast<int>(i) != largestIdx) {
      kept[j++] = loops[i];
      keptPerimeters.push_back(perimeters[i]);
    }

  std::unique_ptr<int[]> codes;
  if (analyse) {
    codes.reset(new int[count]);
    QVRTqmBorderAnalysis analysis(factory, polygon, configuration);
    for (int j = 0; j < count; ++j) {
      codes[j] = QVRTqmBorderStatus_Other;
      // Only loops shorter than a quarter of the longest are analysed: against 100, a loop of 24
      // is, one of 25 keeps the status Other.
      if (!(keptPerimeters[j] < kAnalysedShare * longest)) continue;
      analysis.SetBorderVertices(kept[j]);
      // A loop that cannot be analysed keeps Other, and the remaining loops are still treated.
      if (analysis.AnalyseOneBorder() != 0) continue;
      bool steep = false, steepInside = false, outer = false, inner = false;
      QVRMathPlane plane;
      analysis.GetResults(steep, steepInside, plane, outer, inner);
      // The order matters because steep and outer can both be set. An inner result has no code of
      // its own and becomes Other.
      codes[j] = steep         ? QVRTqmBorderStatus_SteepOrTwisted
                 : steepInside ? QVRTqmBorderStatus_SteepInside
                 : outer       ? QVRTqmBorderStatus_OuterInFlattening
                               : QVRTqmBorderStatus_Other;
    }
  }
  // Ownership passes to the caller only here, once nothing can return early any more; until then
  // the smart pointers hold the arrays.
  others = count;
  otherBorders = kept.release();
  statuses = codes.release();
  return 0;
}

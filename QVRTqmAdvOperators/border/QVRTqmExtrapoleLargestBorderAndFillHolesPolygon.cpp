/*
 * Extends one border of a polygon outwards and then closes or extrudes the other borders of the
 * result. Run settles the border, then extrapolates either a band of rings along it or a repaired
 * copy of the whole polygon; on the band road the new triangles are welded to a copy of the input.
 * Inner borders that are nearly flat are filled and steep ones are extended by strips, all on
 * m_result, which must pass a validity report before success is returned. The setters have to be
 * called before Run. The support area and constraints stay with the object until
 * GetTheSubMeshSupport hands them over.
 */
#include "QVRTqmExtrapoleLargestBorderAndFillHolesPolygon.h"

#include "QVRTqmBandAroundLoop.h"
#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmConfigurationRule.h"
#include "QVRTqmExtrapoleMesh.h"
#include "QVRTqmExtrudeBorder.h"
#include "QVRTqmFillOneHole.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathSetOfPoints.h"
#include "QVRMeshValidity.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRTimes.h"

#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

// One timer serves both measured stretches of Run, which resets it before each.
constexpr int kTimer = 3;
constexpr int kBorderRings = 5;
constexpr int kHoleRings = 2;
constexpr int kExtrusions = 6;
// 45 degrees, the limit between a nearly flat border and a steep one. Twice and four times this
// value serve as pi/2 and pi when angles are folded.
constexpr double kQuarterPi = 0.78539816339744830962;

// 0 when the result to be handed out passes the validity report; else it is removed, the run
// says why, and 1.
int RefuseInvalid(QVRGeoFactoryProtected* factory, QVRFyrPolygon*& result) {
  const QVRMeshValidity report(result);
  if (report.IsValid()) return 0;
  QVRTqmBorderAlwaysOut() << " Extrapole And Fill : the result is refused: " << report.Failure() << "\n";
  factory->RemoveObject(result, 0);
  // `result` refers to the caller's pointer. Clearing it keeps GetResult from handing out the
  // removed polygon.
  result = nullptr;
  return 1;
}

}  // namespace

QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::QVRTqmExtrapoleLargestBorderAndFillHolesPolygon(
    QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_input(polygon) {
  if (m_factory) m_resolution = m_factory->GetResolution(0);
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmDefaultConfiguration(owned);
  // The flag must be read before Detach empties the holder. From then on the destructor is what
  // gives the reference back.
  m_ownsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::QVRTqmExtrapoleLargestBorderAndFillHolesPolygon(
    QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRFyrPolygon* polygon)
    : m_factory(factory), m_input(polygon) {
  if (m_factory) m_resolution = m_factory->GetResolution(0);
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmSettleConfiguration(configuration, owned);
  // The flag follows what the settling left in `owned`; with an empty holder the destructor does
  // not release the configuration.
  m_ownsConfiguration = static_cast<bool>(owned);
  owned.Detach();
}

// m_result is not removed here: the polygon stays in the factory for the caller. The hull is
// deleted, so pointers from GetHullResult end with this object.
QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::~QVRTqmExtrapoleLargestBorderAndFillHolesPolygon() {
  ReleaseSupport();
  delete m_hull;
  m_hull = nullptr;
  if (m_ownsConfiguration && m_configuration) m_configuration->Release();
  m_configuration = nullptr;
}

void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::ReleaseSupport() {
  // Nothing is released before an extrapolation has delivered a support, nor after
  // GetTheSubMeshSupport has passed it on.
  if (!m_ownsSupport) return;
  if (m_area && m_factory) m_factory->Remove(m_area, 1);
  m_area = nullptr;
  for (int k = 1; k <= m_constraints.Size(); ++k)
    if (m_constraints[k]) m_constraints[k]->Release();
  m_constraints.RemoveAll();
}

// A border given here replaces the search in Run. It must be closed, with its first vertex
// repeated at the end, and use vertex numbers of the input polygon.
void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::SetBorder(QVRRawCollint& border) { m_border = border; }

void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::SetExtrapolatePolygon(double ratio) { m_ratio = ratio; }

void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::SetExtrapolateOnlyLargestBoundary(unsigned char onlyLargest,
                                                                                        unsigned char skipPlanarity) {
  // With this flag Run stops after the extrapolation and the validity report, so inner borders
  // stay open and the values of GetCharacteristic are not computed.
  m_onlyLargest = onlyLargest != 0;
  // Takes the border as nearly flat without measuring it, which opens the band road.
  m_skipPlanarity = skipPlanarity != 0;
}

void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::SetOptionForTooling(int mode, double* values,
                                                                          QVRMathDirection* direction,
                                                                          double distance, int second) {
  // Tooling rules out the band at the first attempt; a band is then used only when the whole
  // extrapolation fails.
  m_tooling = true;
  m_toolingMode = mode;
  // The pointers are kept as given and used when Run extrapolates, so what they point to must live
  // until then.
  m_toolingValues = values;
  m_toolingDirection = direction;
  m_toolingDistance = distance;
  m_toolingSecond = second;
}

QVRFyrPolygon* QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::GetResult() { return m_result; }

QVRMathSetOfPoints* QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::GetHullResult() { return m_hull; }

void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::GetCharacteristic(double& area, int& borders) {
  area = m_resultArea;
  borders = m_borderCount;
}

QVRFyrPolygon* QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::GetTheSubMeshSupport(
    QVRListPtrQVRTqmP2QConstraint& constraints) {
  if (m_ownsSupport) {
    // The references move to the caller's list, and clearing the member list without Release keeps
    // them alive. A second call still returns the area but appends no constraints.
    constraints.Append(m_constraints);
    m_constraints.RemoveAll();
  }
  m_ownsSupport = false;
  return m_area;
}

// Mean angle between the normals of the triangles round the loop's vertices and the mean plane of
// their vertices, each angle folded to at most pi/2.
bool QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::MeanFoldedAngle(QVRFyrPolygon* polygon,
                                                                      const QVRRawCollint& border,
                                                                      QVRMathPlane& plane, double& angle) {
  angle = 0.0;
  if (!polygon) return false;
  // Neighbouring border vertices share triangles and vertices. Each is taken once, otherwise
  // shared ones would weigh more in the plane and in the mean.
  std::set<int> seenTriangles, seenVertices;
  std::vector<int> triangles;
  std::vector<double> xyz;
  for (int k = 1; k <= border.Size(); ++k) {
    QVRRawCollint around;
    polygon->GetTrianglesAroundVertex(border[k], around);
    for (int t : around.Vector()) {
      int c[3];
      if (!seenTriangles.insert(t).second || !polygon->GetTriangle(t, c)) continue;
      triangles.push_back(t);
      for (int v : c) {
        double p[3];
        if (!seenVertices.insert(v).second || !polygon->GetVertexCoordinates(v, p)) continue;
        xyz.insert(xyz.end(), p, p + 3);
      }
    }
  }
  if (xyz.empty() || triangles.empty()) return false;
  // Without a factory the scale comes from the default tolerance.
  const double scale = m_factory ? m_factory->GetToleranceObject()->GetResolution()
                                 : QVRGetDefaultTolerance()->GetResolution();
  if (ComputeMeanPlane_(scale, static_cast<int>(xyz.size() / 3), xyz.data(), plane, 0) != 0) return false;
  double sum = 0.0;
  int counted = 0;
  for (int t : triangles) {
    QVRMathVector n;
    if (!polygon->GetTriangleNormal(t, n)) continue;
    double a = n.GetAngleTo(plane.GetNormal());
    // Makes the result independent of how a triangle is oriented: 150 degrees becomes 30, while 80
    // stays 80.
    if (a > 2.0 * kQuarterPi) a = 4.0 * kQuarterPi - a;
    sum += a;
    ++counted;
  }
  // With no readable normal there is no mean; this also prevents a division by zero.
  if (counted == 0) return false;
  angle = sum / counted;
  return std::isfinite(angle);
}

bool QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::IsQuasiPlanar(QVRFyrPolygon* polygon,
                                                                    const QVRRawCollint& border) {
  QVRMathPlane plane;
  double angle = 0.0;
  // A border that cannot be measured counts as not flat, which leads to the whole extrapolation
  // with no retry on a band.
  return MeanFoldedAngle(polygon, border, plane, angle) && angle < kQuarterPi;
}

// The band of `nRing` rings round the start vertices; `flag` is set when it surrounds them.
QVRFyrPolygon* QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::Compute_NRingPolygon(QVRFyrPolygon* polygon,
                                                                                     const QVRRawCollint& start,
                                                                                     int nRing, bool& flag) {
  // Lowered before the exits, so a null result never comes with a stale flag.
  flag = false;
  if (!polygon || !m_protectedFactory) return nullptr;
  return QVRTqmBandAroundLoop(m_protectedFactory, polygon, start, nRing, flag);
}

// The five-ring band along the border, repaired, or null when none fits.
QVRFyrPolygon* QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::BandOfBorder() {
  bool surrounds = false;
  QVRFyrPolygon* band = Compute_NRingPolygon(m_input, m_border, kBorderRings, surrounds);
  // A band that surrounds the border is unfit here and is removed from the factory before the null
  // is returned.
  if (band && surrounds) {
    m_protectedFactory->RemoveObject(band, 0);
    band = nullptr;
  }
  if (band) RemoveNonManifoldVertices_(m_factory, band);
  return band;
}

// The border when the border loops cannot be read: the first longest hole of the poly-mesh view,
// closed (its first vertex repeated). 1 without view or hole.
int QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::LongestHole() {
  m_border.RemoveAll();
  QVRTqmPolygonSession session(m_input);
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(m_input);
  if (!view) return 1;
  QVRPolyGetHolesOper holes(view.Get());
  // Both a failure and a count of zero end here, so `longest` is at least 1 after the loop.
  if (holes.Run() <= 0) return 1;
  int longest = 0;
  double longestLength = 0.0;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    const double length = QVRTqmLoopPerimeter(m_input, holes.GetHole(h));
    QVRTqmBorderAlwaysOut() << " BoundaryLengths[" << h << "] = " << length << "\n";
    // The first hole is taken whatever its length, and a later one must be strictly longer:
    // lengths 4, 9, 9 choose hole 2.
    if (longest == 0 || length > longestLength) longest = h, longestLength = length;
  }
  m_border = holes.GetHole(longest);
  if (!m_border.IsEmpty()) m_border.Append(m_border[1]);
  return 0;
}

bool QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::ValidBorder() const {
  const int n = m_border.Size();
  // The smallest closed loop is a triangle, as in 5, 8, 9, 5, which has four entries. Testing the
  // size first keeps the end entries from being read on an empty border.
  if (n < 4 || m_border[1] != m_border[n]) return false;
  for (int k = 1; k <= n; ++k)
    if (!m_input->IsAVertex(m_border[k])) return false;
  return true;
}

// One extrapolation of the working polygon. On the band road the extension, without the band's
// own triangles, is welded to a copy of the caller's polygon, which becomes the result.
int QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::Extrapolate(QVRFyrPolygon* working, int oldTriangles,
                                                                 bool band) {
  // Returns 0 when m_result is set, -1 when the extrapolation itself fails and 1 for the other
  // failures. Run retries on a band only after -1.
  auto extrapolation = std::unique_ptr<QVRTqmExtrapoleMesh>(
      new (std::nothrow) QVRTqmExtrapoleMesh(m_factory, working, m_configuration));
  if (!extrapolation) return 1;
  extrapolation->ComputeSubdivision(false);
  extrapolation->SetExtrapolatePolygon(m_ratio, 0);
  if (m_tooling)
    extrapolation->ToolingContext(m_toolingMode, m_toolingValues, m_toolingDirection, m_toolingDistance,
                                  m_toolingSecond);
  if (extrapolation->Run() != 0) return -1;
  if (m_tooling && extrapolation->GetHullResult()) {
    delete m_hull;
    // The hull is copied because the extrapolation that holds it ends with this method.
    m_hull = new (std::nothrow) QVRMathSetOfPoints(*extrapolation->GetHullResult());
  }
  QVRFyrPolygon* extended = extrapolation->GetExtrapolatePolygon();
  // The working polygon is removed by the caller: an extension that is that polygon is no result.
  if (!extended || extended == working) return 1;
  QVRListPtrQVRTqmP2QConstraint constraints;
  m_area = extrapolation->GetExtrapolateArea(constraints);
  // Set before the roads part, so the destructor also removes the area on the band road, where no
  // constraints are kept.
  m_ownsSupport = true;
  if (!band) {
    m_constraints.Append(constraints);
    m_result = extended;
    return 0;
  }
  // The constraints number the vertices of the extended band, removed below.
  for (int k = 1; k <= constraints.Size(); ++k)
    if (constraints[k]) constraints[k]->Release();
  QVRFyrPolygon* copy = nullptr;
  // Welding changes its target, so it is done on a copy and the caller's polygon keeps its shape.
  if (CopyFyrPolygon_(m_factory, m_input, copy, 0) != 0 || !copy) {
    if (copy) m_protectedFactory->RemoveObject(copy, 0);
    m_protectedFactory->RemoveObject(extended, 0);
    return 1;
  }
  // Relies on the band's own triangles keeping the lowest numbers. With 40 old triangles out of
  // 64, numbers 1 to 40 go and 41 to 64 stay. This must precede Compact, which renumbers them.
  for (int t = 1; t <= oldTriangles; ++t) extended->RemoveTriangle(t);
  extended->Refresh();
  extended->Compact();
  QVRRawCollint newVertices, newTriangles;
  // m_border holds vertex numbers of the input, so the copy has to carry the same numbers for the
  // weld to find its border.
  MergePolygonAlongBorder_(copy, m_border, extended, newVertices, newTriangles);
  m_protectedFactory->RemoveObject(extended, 0);
  copy->Refresh();
  m_result = copy;
  return 0;
}

int QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::Run() {
  QVRTqmBorderAlwaysOut() << " Extrapole And Fill a Mesh ========= " << "\n";
  m_protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  // An object that already has a result refuses another run.
  if (!m_input || !m_protectedFactory || m_result) return kRunFailed;
  // The hole finder is the fallback, tried only when no border was set and the border search fails
  // or finds nothing.
  if (m_border.Size() == 0 && (ComputeLargestBorder_(m_factory, m_input, m_border) != 0 || m_border.IsEmpty()) &&
      LongestHole() != 0)
    return kRunFailed;
  if (!ValidBorder()) return kRunFailed;

  QVRResetTimes(kTimer);
  // The flag is tested first, so the angle is not computed when planarity is skipped.
  const bool quasiPlanar = m_skipPlanarity || IsQuasiPlanar(m_input, m_border);
  m_band = false;
  QVRFyrPolygon* band = nullptr;
  if (!m_tooling && quasiPlanar) {
    band = BandOfBorder();
    m_band = band != nullptr;
    QVRTqmBorderAlwaysOut() << " Temps PourExtraire Le NRING = " << QVRCpuSeconds(kTimer) << "\n";
  }
  // The whole polygon is extrapolated through a repaired copy.
  QVRFyrPolygon* whole = nullptr;
  if (!m_band) {
    if (CopyFyrPolygon_(m_factory, m_input, whole, 0) != 0 || !whole) {
      if (whole) m_protectedFactory->RemoveObject(whole, 0);
      return kRunFailed;
    }
    RemoveNonManifoldVertices_(m_factory, whole);
  }
  QVRFyrPolygon* working = m_band ? band : whole;
  // The triangle count is taken before the extrapolation starts, since Extrapolate uses it to tell
  // old triangles from new ones.
  int code = Extrapolate(working, working->GetNbTriangles(true), m_band);
  // Extrapolate never leaves m_result pointing at the working polygon, so it can be removed
  // whatever the code.
  m_protectedFactory->RemoveObject(working, 0);
  // Applies when the first attempt used the whole polygon, as tooling does. A failed band is not
  // tried a second time.
  if (code < 0 && quasiPlanar && !m_band) {
    // A failed whole extrapolation of a nearly flat border is retried on its band.
    band = BandOfBorder();
    if (!band) return kRunFailed;
    m_band = true;
    code = Extrapolate(band, band->GetNbTriangles(true), true);
    m_protectedFactory->RemoveObject(band, 0);
  }
  if (code != 0 || !m_result) return kRunFailed;
  if (m_onlyLargest) return RefuseInvalid(m_protectedFactory, m_result);

  int others = 0;
  QVRRawCollint largest;
  QVRRawCollint* borders = nullptr;
  int* statuses = nullptr;
  code = ComputeBorders_(m_factory, m_result, largest, others, borders, statuses, m_configuration, false);
  // The statuses are not used here and are freed at once; the borders go to a holder that frees
  // them on every exit.
  delete[] statuses;
  std::unique_ptr<QVRRawCollint[]> inner(borders);
  // The code is passed on as it came, and the extrapolated polygon remains in m_result.
  if (code != 0) return code;
  QVRResetTimes(kTimer);
  // The loops carry vertex numbers of m_result while filling and extruding add to it, so nothing
  // in this loop may renumber the vertices.
  for (int i = 0; i < others; ++i) {
    QVRMathPlane plane;
    double angle = 0.0;
    // A hole whose angle cannot be measured stays open and does not fail the run.
    if (!MeanFoldedAngle(m_result, inner[i], plane, angle)) continue;
    // A mean angle of 30 degrees is filled and 60 is extruded; exactly 45 counts as steep.
    if (angle < kQuarterPi)
      FillInnerHole(inner[i]);
    else
      ExtrudeInnerHole(inner[i], plane);
  }
  QVRTqmBorderAlwaysOut() << " Temps Pour Extrapoler les bords Internes = " << QVRCpuSeconds(kTimer) << "\n";
  ComputeCharacteristics();
  return RefuseInvalid(m_protectedFactory, m_result);
}

// Failures are not reported: the hole then simply stays open. A band that surrounds the hole is
// accepted here, unlike in BandOfBorder.
void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::FillInnerHole(const QVRRawCollint& hole) {
  bool surrounds = false;
  QVRFyrPolygon* band = Compute_NRingPolygon(m_result, hole, kHoleRings, surrounds);
  if (!band) return;
  RemoveNonManifoldVertices_(m_factory, band);
  QVRTqmBorderAlwaysOut() << " Tag du Polygon " << band->GetTag() << "\n";
  auto filler = std::unique_ptr<QVRTqmFillOneHole>(new (std::nothrow)
                                                        QVRTqmFillOneHole(m_factory, band, m_configuration));
  QVRFyrPolygon* patch = nullptr;
  if (filler && filler->Run() == 0) {
    patch = filler->GetHolePolygon();
    // Only the patch is needed, so the filled copy of the band is removed at once.
    if (QVRFyrPolygon* filled = filler->GetPolygon()) m_protectedFactory->RemoveObject(filled, 0);
  }
  // The filler was built on the band and therefore goes before the band is removed.
  filler.reset();
  m_protectedFactory->RemoveObject(band, 0);
  if (!patch) return;
  QVRRawCollint newVertices, newTriangles;
  MergePolygonAlongBorder_(m_result, hole, patch, newVertices, newTriangles);
  m_protectedFactory->RemoveObject(patch, 0);
}

// Up to six strips of a fifth of the hole's radius each, steered by the plane across the hole: the
// one through the loop's centre square to its vector area. The mean plane of the vertices round a
// steep hole can stand across the hole, and strips square to it would run back over the polygon;
// it steers only a loop without vector area.
void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::ExtrudeInnerHole(const QVRRawCollint& hole,
                                                                       const QVRMathPlane& meanPlane) {
  QVRMathPlane plane = meanPlane;
  const QVRMathPoint o(0.0, 0.0, 0.0);
  QVRMathVector centre(0.0, 0.0, 0.0), area(0.0, 0.0, 0.0);
  double p[3];
  // Leaves out the repeated closing vertex, which would count twice in the centre. The second loop
  // still reads it as hole[n + 1] to close the last side.
  const int n = hole.Size() - 1;
  for (int k = 1; k <= n; ++k)
    if (m_result->GetVertexCoordinates(hole[k], p)) centre = centre + (QVRMathPoint(p[0], p[1], p[2]) - o) * (1.0 / n);
  for (int k = 1; k <= n; ++k) {
    double q[3];
    if (!m_result->GetVertexCoordinates(hole[k], p) || !m_result->GetVertexCoordinates(hole[k + 1], q)) continue;
    // The sum is twice the vector area, but only its direction is used. A unit square run
    // counter-clockwise in the xy plane adds 0.5 per side, giving (0,0,2) and the normal (0,0,1).
    area = area + (QVRMathPoint(p[0], p[1], p[2]) - o - centre).Cross(QVRMathPoint(q[0], q[1], q[2]) - o - centre);
  }
  if (area.Norm() > 0.0) {
    area.Normalize();
    plane = QVRMathPlane(o + centre, area);
  }
  double radius = 0.0;
  BorderRadius_(m_result, hole, radius);
  // The radius may carry a sign, hence the absolute value. The negated test also stops on NaN, and
  // holes smaller than the resolution get no strips.
  if (!(std::fabs(radius) >= m_resolution)) return;
  // A radius of 10 gives strips of height 2, so all six together reach 12.
  const double height = std::fabs(radius) / 5.0;
  QVRRawCollint border = hole;
  for (int k = 0; k < kExtrusions; ++k) {
    QVRTqmExtrudeBorder strip(m_factory, m_result);
    strip.SetBorder(border);
    strip.SetHeight(height);
    strip.SetPlane(&plane, false);
    // Strips already added stay in m_result when a later one fails.
    if (strip.Run() != 0) return;
    QVRRawCollint next;
    strip.GetNewBorder(next);
    if (next.Size() == 0) return;
    // The next strip starts from the free edge of this one; using the old border again would stack
    // strips on the same edge.
    border = next;
  }
}

void QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::ComputeCharacteristics() {
  // Measured after the last inner border was treated, so the values belong to the finished
  // polygon.
  QVRTqmAreaAndBorderCount(m_factory, m_result, m_resultArea, m_borderCount);
  QVRTqmBorderAlwaysOut() << " Area Of Polygon = " << m_resultArea << "       , NbOfHoles = " << m_borderCount
                          << "\n";
}

// Index (0-based) of the free point nearest to `point`, the later one on ties, -1 when none is
// free; true when it lies within the resolution. The polygon is not read.
bool QVRTqmExtrapoleLargestBorderAndFillHolesPolygon::DistancePtToBoundary(const QVRMathPoint& point, QVRFyrPolygon*,
                                                                           int n, const QVRMathPoint* points,
                                                                           const int* used, int& index) const {
  // The index is set even when the result is false, so a caller can still see the nearest free
  // point that lay too far away.
  index = -1;
  if (!points || !used) return false;
  double best = 0.0;
  for (int k = 0; k < n; ++k) {
    if (used[k] != 0) continue;
    const double d = point.SquareDistanceTo(points[k]);
    // The negative index lets the first free point in, since `best` starts at 0. Squared distances
    // 4, 1, 1 end at index 2.
    if (index < 0 || d <= best) best = d, index = k;
  }
  // Squares are compared to save the root: with a resolution of 0.1 the limit is 0.01, so a
  // squared distance of 0.04 gives false.
  return index >= 0 && best <= m_resolution * m_resolution;
}

/*
 * Turns border loops into vertex constraints of value -1 and 1 and runs the conversions that build
 * a base mesh from them. Each conversion prepares state.conversionPolygon, stores the constraints
 * in `state`, calls the driver's GenerateBaseMesh and then measures the polygon's area and border
 * count. Constraints hold vertex numbers, so the polygon must be copied before they are built and
 * must not be renumbered while they are in use. The several-border conversion makes no copy and
 * works on the polygon already in `state`.
 */
#include "QVRTqmConvertMeshImp.h"

#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmPointProjection.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRPWXDebug.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

namespace {

using ConstraintHolder = QVRTqmRefHolder<QVRTqmP2QConstraint>;

/// A new constraint with the value; each listed vertex taken once, in list order.
class ConstraintBuilder {
public:
  // The allocation does not throw. Callers test the builder before the first Add, which uses the
  // constraint without a check.
  explicit ConstraintBuilder(double value)
      : m_constraint(ConstraintHolder::Adopt(new (std::nothrow) QVRTqmP2QConstraint)) {
    if (m_constraint) m_constraint->SetValue(value);
  }
  explicit operator bool() const { return static_cast<bool>(m_constraint); }
  void Add(int vertex) {
    // Closed loops repeat their first vertex at the end: the list 5, 8, 9, 5 adds 5, 8 and 9.
    // Overlapping stretches are thinned in the same way.
    if (m_seen.insert(vertex).second) m_constraint->AddVertex(vertex);
  }
  // Both ends are included and positions count from 1; with `from` greater than `to` nothing is
  // added.
  void Add(const QVRRawCollint& vertices, int from, int to) {
    for (int k = from; k <= to; ++k) Add(vertices[k]);
  }
  // Hands the reference over, so the builder is not to be used for further Add calls.
  ConstraintHolder Take() { return std::move(m_constraint); }

private:
  ConstraintHolder m_constraint;
  std::unordered_set<int> m_seen;
};

QVRMathPoint PositionOf(QVRFyrPolygon* polygon, int vertex) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(vertex, p);
  return p;
}

/// Length of the loop from position `from` to position `to` (consecutive distances).
double StretchLength(QVRFyrPolygon* polygon, const QVRRawCollint& loop, int from, int to) {
  double length = 0.0;
  // Positions 2 to 5 add the sides 2-3, 3-4 and 4-5. The side that closes the loop counts only if
  // the loop repeats its first vertex; equal positions give 0.
  for (int k = from + 1; k <= to; ++k) length += PositionOf(polygon, loop[k]).DistanceTo(PositionOf(polygon, loop[k - 1]));
  return length;
}

/// Frees the border lists that ComputeBorders_ hands out.
struct BorderLists {
  QVRRawCollint largest;
  int others = 0;
  QVRRawCollint* otherBorders = nullptr;
  int* types = nullptr;
  ~BorderLists() {
    delete[] otherBorders;
    delete[] types;
  }
  /// The largest border and the others (classified with `analyse`); false when there is no
  /// border besides the largest.
  bool Read(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration, bool analyse) {
    // Fails for a polygon with a single border too. The arrays belong to this struct from here on,
    // also when the result is false, and the destructor frees them.
    return ComputeBorders_(factory, polygon, largest, others, otherBorders, types, configuration, analyse) == 0 &&
           others > 0 && otherBorders;
  }
};

// The facing stretches of a spanning border on a plane: the border's vertices nearest to the
// corners of its (u, v) box split it into the stretch [from, to] and the facing one [c, d] (positions
// in `L`, which is rotated to start at the first corner). 0 when found, 1 on a failure of the
// corners, 2 when the two stretches overlap.
int FacingStretches(QVRFyrPolygon* polygon, const QVRMathPlane& plane, QVRRawCollint& L, int& from, int& to, int& c,
                    int& d) {
  // The box starts inverted, so the first vertex sets all four bounds.
  double umin = QVRMathInfinite, umax = -QVRMathInfinite, vmin = QVRMathInfinite, vmax = -QVRMathInfinite;
  for (int v : L.Vector()) {
    double u = 0.0, w = 0.0;
    plane.Project(PositionOf(polygon, v), u, w);
    umin = std::min(umin, u);
    umax = std::max(umax, u);
    vmin = std::min(vmin, w);
    vmax = std::max(vmax, w);
  }
  // The order matters below: corners 0 and 2 bound the side at umin, corners 1 and 3 the facing
  // side at umax.
  const QVRMathPoint corners[4] = {plane.EvalPoint(umin, vmin), plane.EvalPoint(umax, vmin),
                                   plane.EvalPoint(umin, vmax), plane.EvalPoint(umax, vmax)};
  int r[4];
  for (int k = 0; k < 4; ++k) {
    const double p[3] = {corners[k][0], corners[k][1], corners[k][2]};
    int rank = -1;
    r[k] = -1;
    FindNearestVertexInResolution_(p, polygon, L, r[k], rank);
    if (r[k] <= 0) {
      QVRTqmBorderAlwaysOut() << " Pb dans generation de contraintes ----------------------- \n";
      return 1;
    }
  }
  // Turns the loop so that corner 0 leads, which makes the two ways from corner 0 to corner 2 the
  // runs [a, b] and [b, end]. The caller's L is changed.
  RotateBoundary_(L, r[0]);
  // Locate counts from 1 and gives 0 for a vertex that is not in the loop.
  int a = L.Locate(r[0]), b = L.Locate(r[2]);
  if (a == 0 || b == 0) {
    QVRTqmBorderAlwaysOut() << " PAS DE CONTRAINTES ================================ \n";
    return 1;
  }
  c = L.Locate(r[1]);
  d = L.Locate(r[3]);
  if (a > b) std::swap(a, b);
  if (c > d) std::swap(c, d);
  // Of the two ways round, the shorter is the side at umin. With lengths 3 and 10 the stretch is
  // [a, b]; with 10 and 3, or with equal lengths, it is [b, end].
  const double len1 = StretchLength(polygon, L, a, b), len2 = StretchLength(polygon, L, b, L.Size());
  from = len2 > len1 ? a : b;
  to = len2 > len1 ? b : L.Size();
  // The ends c and d may touch the first stretch. With [1, 4] and [4, 9] the positions 5 to 8 are
  // tested and pass; with [1, 4] and [3, 9] position 4 is shared and the result is 2.
  for (int k = c + 1; k < d; ++k)
    if (k >= from && k <= to) return 2;
  return 0;
}

}  // namespace

int QVRTqmConvertMeshImp::GetNbActiveBoundaries(QVRFyrPolygon* polygon, int& active) {
  return QVRTqmCountActiveBorderLoops(state.factory, polygon, 3.0, active);
}

// Seeds the flow at the vertex whose nearest vertex of the largest border is farthest away. It
// writes flowSeedVertex and flowSeedPoint, and leaves the point alone when no vertex can be read.
void QVRTqmConvertMeshImp::ComputeReportCenter(QVRFyrPolygon* polygon) {
  if (!polygon) return;
  QVRTqmPolygonSession session(polygon);
  QVRRawCollint border;
  ComputeLargestBorder_(state.factory, polygon, border);
  double farthest = -QVRMathInfinite;
  QVRMathPoint candidate;
  bool found = false;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    double p[3];
    if (!polygon->IsAVertex(v) || !polygon->GetVertexCoordinates(v, p)) continue;
    int nearest = -1;
    const double d = FindNearestVertex_(p, polygon, border, nearest);
    // The first vertex wins a tie, and the start at minus infinity lets the first readable one in.
    if (d > farthest) {
      farthest = d;
      state.flowSeedVertex = v;
      candidate = QVRMathPoint(p);
      found = true;
    }
  }
  if (!found) return;
  QVRMathPoint foot = candidate;
  int kind = -1, number = 0, second = 0;
  polygon->LocatePoint(foot, candidate, kind, number, second, 0.0);
  // Kind 0 means that the point fell on a vertex. It is moved to the centroid of the first
  // triangle there, so that it lies inside a triangle: corners (0,0,0), (3,0,0), (0,3,0) give
  // (1,1,0).
  if (kind == 0) {
    QVRRawCollint around;
    int corners[3];
    if (polygon->GetTrianglesAroundVertex(number, around) > 0 && polygon->GetTriangle(around[1], corners)) {
      foot = QVRMathPoint(0.0, 0.0, 0.0);
      for (int c : corners) foot += PositionOf(polygon, c);
      foot /= 3.0;
    }
  }
  for (int c = 0; c < 3; ++c) state.flowSeedPoint[c] = foot[c];
}

// Accepts exactly two loops. The failure exits all come before the first write to `state`, so a
// failed call leaves the earlier constraints in place.
int QVRTqmConvertMeshImp::BuildTwoBoundariesConstraints() {
  QVRFyrPolygon* polygon = state.conversionPolygon;
  if (!polygon) return 1;
  std::vector<QVRRawCollint> loops;
  {
    QVRTqmPolygonSession session(polygon);
    if (QVRTqmReadBorderLoops(state.factory, polygon, loops) != 0 || loops.size() != 2) return 1;
  }
  ConstraintBuilder first(-1.0), second(1.0);
  if (!first || !second || loops[0].IsEmpty()) return 1;
  for (int v : loops[0].Vector()) {
    // Keeps the loop as read, with any repeated closing vertex, while the constraint takes each
    // vertex once.
    state.firstBorderVertices.Append(v);
    first.Add(v);
  }
  // A provisional seed, replaced by ComputeReportCenter as soon as that finds a vertex.
  state.flowSeedVertex = loops[0][1];
  for (int v : loops[1].Vector()) second.Add(v);
  state.firstConstraint = first.Take();
  state.secondConstraint = second.Take();
  ComputeReportCenter(polygon);
  return 0;
}

int QVRTqmConvertMeshImp::BuildOneBoundaryConstraint() {
  QVRFyrPolygon* polygon = state.conversionPolygon;
  if (!polygon) return 1;
  std::vector<QVRRawCollint> loops;
  QVRTqmPolygonSession session(polygon);
  // Two entries are the least that will do, because the seed point below is taken from the first
  // two.
  if (QVRTqmReadBorderLoops(state.factory, polygon, loops) != 0 || loops.size() != 1 || loops[0].Size() < 2) return 1;
  ConstraintBuilder first(-1.0);
  if (!first) return 1;
  // This case has one constraint only, so a second one from an earlier attempt must not reach the
  // driver.
  state.secondConstraint.Reset();
  for (int v : loops[0].Vector()) {
    state.firstBorderVertices.Append(v);
    first.Add(v);
  }
  state.firstConstraint = first.Take();
  state.flowSeedVertex = loops[0][1];
  // The seed point is the middle of the border's first edge: ends (0,0,0) and (2,0,0) give
  // (1,0,0).
  const QVRMathPoint middle = (PositionOf(polygon, loops[0][1]) + PositionOf(polygon, loops[0][2])) * 0.5;
  for (int c = 0; c < 3; ++c) state.flowSeedPoint[c] = middle[c];
  return 0;
}

int QVRTqmConvertMeshImp::BuildMultiBoundaryConstraint() {
  QVRFyrPolygon* polygon = state.conversionPolygon;
  if (!polygon) return 1;
  QVRTqmPolygonSession session(polygon);
  BorderLists borders;
  if (!borders.Read(state.factory, polygon, state.configuration, false)) return 1;
  ConstraintBuilder first(1.0), second(-1.0);
  if (!first || !second) return 1;
  // The signs are the reverse of the two-border case: the largest border gets 1 and all the others
  // share one constraint of -1.
  for (int v : borders.largest.Vector()) first.Add(v);
  for (int k = 0; k < borders.others; ++k)
    for (int v : borders.otherBorders[k].Vector()) second.Add(v);
  state.firstConstraint = first.Take();
  state.secondConstraint = second.Take();
  return 0;
}

int QVRTqmConvertMeshImp::New_ComputeTwoConstraints() {
  if (!state.factory || !state.factoryProtected) return 1;
  // Copy first: the constraints below number the vertices of the copy.
  if (!Recopy(_InputFyrPolygon, state.conversionPolygon)) return 1;
  QVRFyrPolygon* polygon = state.conversionPolygon;
  QVRTqmPolygonSession session(polygon);
  QVRRawCollint L;
  if (ComputeLargestBorder_(state.factory, polygon, L) != 0 || L.Size() < 2) return 1;
  std::vector<double> xyz;
  for (int v : L.Vector()) {
    const QVRMathPoint p = PositionOf(polygon, v);
    xyz.insert(xyz.end(), {p[0], p[1], p[2]});
  }
  // The in-plane frame of the mean plane first, then the border's principal axes: on a strip
  // twisted out of any plane the first frame can make the two facing stretches overlap.
  const QVRRawCollint border = L;
  int found = 1, from = 0, to = 0, c = 0, d = 0;
  for (unsigned char byAxes : {0, 1}) {
    QVRMathPlane plane;
    if (ComputeMeanPlane_(1.0, border.Size(), xyz.data(), plane, byAxes) != 0) return 1;
    // FacingStretches rotates L, so each try starts again from the untouched border. The positions
    // it returns fit only the L of the last try.
    L = border;
    found = FacingStretches(polygon, plane, L, from, to, c, d);
    // Only an overlap earns the second frame. A corner failure ends the search at once, and an
    // overlap in both frames fails after the loop.
    if (found != 2) break;
  }
  if (found != 0) return 1;
  state.firstConstraint.Reset();

  ConstraintBuilder first(-1.0), second(1.0);
  if (!first || !second) return 1;
  first.Add(L, from, to);
  state.firstConstraint = first.Take();
  state.secondConstraint.Reset();
  // c is 0 when its corner vertex was not located in the rotated loop; the second constraint then
  // stays without vertices.
  if (c >= 1) second.Add(L, c, d);
  state.secondConstraint = second.Take();
  QVRPWXDebug::NoShow();
  QVRPWXDebug::Show(polygon);
  polygon->Complete();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Conversions of Run.

int QVRTqmConvertMeshImp::TwoBorderConversion(int active) {
  QVRTqmBorderAlwaysOut() << "Nb Active Boundary = " << active << "\n";
  state.circularMode = true;
  if (!Recopy(_InputFyrPolygon, state.conversionPolygon)) return 1;
  int result = 1;
  if (BuildTwoBoundariesConstraints() == 0 && Driver().GenerateBaseMesh() == 0) result = 0;
  // Runs after a failure as well, so the area and the border count describe the copied polygon
  // whatever the result.
  ComputeCharacteristic();
  return result;
}

int QVRTqmConvertMeshImp::SpanningBorderConversion() {
  state.oneBorderCase = false;
  PrintCounts(" Nb Vrt/Triang of FyrPolygon = ", state.fallbackPolygon);
  if (New_ComputeTwoConstraints() != 0) return 1;
  if (Driver().GenerateBaseMesh() != 0) return 1;
  ComputeCharacteristic();
  // Comes after the mesh is built and reads state.inputPolygon instead of the conversion polygon.
  // It returns 0 on every path, hence the ignored result.
  ComputeHolesToTrim();
  return 0;
}

// Gives 0 on success, 1 when the polygon cannot be copied and -1 when the constraint or the mesh
// fails. Only after -1 is there a copied polygon for the next conversion.
int QVRTqmConvertMeshImp::OneBorderConversion() {
  QVRTqmBorderAlwaysOut() << " ========== RunOneBoundaryConstraint ========== \n";
  state.oneBorderCase = true;
  if (!Recopy(_InputFyrPolygon, state.conversionPolygon)) return 1;
  state.circularMode = true;
  // -1: the several-border conversion follows on the same polygon.
  if (BuildOneBoundaryConstraint() != 0 || Driver().GenerateBaseMesh() != 0) return -1;
  ComputeCharacteristic();
  return 0;
}

int QVRTqmConvertMeshImp::SeveralBorderConversion() {
  QVRTqmBorderAlwaysOut() << " ========== Pas de Mise a Plat mais Multibords ========== \n";
  if (BuildMultiBoundaryConstraint() != 0) return 1;
  // Set only once the constraints stand, and before the driver runs.
  state.distanceRoute = true;
  if (Driver().GenerateBaseMesh() != 0) return 1;
  ComputeCharacteristic();
  return 0;
}

bool QVRTqmConvertMeshImp::LargestBorderSpans() {
  QVRFyrPolygon* polygon = _InputFyrPolygon;
  QVRRawCollint L;
  if (ComputeLargestBorder_(state.factory, polygon, L) != 0 || L.Size() < 2) return false;
  // Both boxes start empty: without a readable border there is no span.
  double bmin[3] = {QVRMathInfinite, QVRMathInfinite, QVRMathInfinite};
  double bmax[3] = {-QVRMathInfinite, -QVRMathInfinite, -QVRMathInfinite};
  BoundingBoxOfVertices_(polygon, L, bmin, bmax);
  if (bmin[0] > bmax[0]) return false;
  const QVRMathBox box = polygon->GetBoundingBox();
  const double patch = box.GetDiagonal();
  const double border = QVRMathPoint(bmin).DistanceTo(QVRMathPoint(bmax));
  // Written as negations so that a NaN diagonal is refused along with zero.
  if (!(patch > 0.0) || !(border > 0.0)) return false;
  double r = border / patch;
  // Folds the ratio to 1 or more so that one limit serves both directions. A border diagonal of 8
  // against 10 gives 1.25 and spans; 5 against 10 gives 2 and does not.
  if (r < 1.0) r = 1.0 / r;
  return r < 1.5;
}

void QVRTqmConvertMeshImp::ComputeCharacteristic() {
  QVRFyrPolygon* polygon = state.conversionPolygon;
  if (!polygon) return;
  QVRPWXDebug::NoShow();
  QVRPWXDebug::Show(polygon);
  polygon->Complete();
  QVRTqmPolygonSession session(polygon);
  if (QVRFyrSetOfScans* borders = polygon->GetBorders()) {
    numberOfHoles = borders->GetNbScans();
    // The set of scans is needed for the count alone and is removed from the factory straight
    // away. The count includes the outer border.
    state.factoryProtected->Remove(borders, 1);
  }
  double area = 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    double p[3][3];
    if (!polygon->GetTriangle(t, v)) continue;
    for (int c = 0; c < 3; ++c) polygon->GetVertexCoordinates(v[c], p[c]);
    double a = 0.0;
    TriangleArea_(p[0], p[1], p[2], a);
    area += a;
  }
  polygonArea = area;
  QVRTqmBorderAlwaysOut() << " Area Of Polygon = " << polygonArea << "       , NbOfHoles = " << numberOfHoles << "\n";
}

int QVRTqmConvertMeshImp::ComputeHolesToTrim() {
  QVRFyrPolygon* polygon = state.inputPolygon;
  QVRTqmPolygonSession session(polygon);
  BorderLists borders;
  if (!borders.Read(state.factory, polygon, state.configuration, true)) return 0;
  double reference = 0.0;
  const QVRMathPoint start = PositionOf(polygon, borders.largest[1]);
  for (int k = 2; k <= borders.largest.Size(); ++k)
    reference += PositionOf(polygon, borders.largest[k]).DistanceTo(start);

  holesCount = borders.others;
  // Both arrays are replaced together and sized by holesCount, so the three must change as a set.
  // A polygon without inner borders returns earlier and leaves them untouched.
  holesPoints.reset(new QVRRawColldouble[holesCount]);
  holesTypes.reset(new int[holesCount]);
  for (int k = 0; k < holesCount; ++k) {
    const QVRRawCollint& hole = borders.otherBorders[k];
    // Without a type list each hole counts as Other, which the change of type below never touches.
    holesTypes[k] = borders.types ? borders.types[k] : QVRTqmBorderStatus_Other;
    std::vector<QVRMathPoint> points;
    for (int v : hole.Vector()) points.push_back(PositionOf(polygon, v));
    double length = 0.0;
    for (size_t i = 1; i < points.size(); ++i) length += points[i].DistanceTo(points[i - 1]);
    const double rho = reference > 0.0 ? length / reference : 0.0;
    QVRTqmBorderAlwaysOut() << " NbOfPts Of Hole  = " << hole.Size() << " CurrentLength/LargestLength = " << rho
                            << "\n";
    // The ratio is compared with the resolution as it stands.
    if (holesTypes[k] == QVRTqmBorderStatus_SteepOrTwisted && rho >= state.resolution)
      holesTypes[k] = QVRTqmBorderStatus_OuterInFlattening;
    // With a resolution of 0.01 a hole needs a ratio above 0.001 to receive points. Smaller ones
    // keep their type and an empty point list, so readers must allow for that.
    if (rho > 0.1 * state.resolution) {
      double step = 0.0;
      QVRTqmBaseMeshDriver::ComputeFixedPoints(true, static_cast<int>(points.size()), points.data(), 50,
                                               holesPoints[k], step);
    }
  }
  return 0;
}

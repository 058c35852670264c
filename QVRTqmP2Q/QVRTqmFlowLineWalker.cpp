/*
 * Walks field lines across a triangle mesh step by step and records them as segments filed under
 * each triangle. The Set and Store calls fill the inputs, and BuildLookups then turns them into
 * per-vertex and per-triangle tables that the step methods query. Each step starts on an edge or a
 * vertex, writes a QVRTqmFlowPosition, and replaces lastStep with the triangles that the next step
 * must not re-enter. RecordSegment tests and stores each piece in a working set, one set per half
 * of the line, and m_lastSegment carries the latest direction back to the vertex steps.
 */
#include "QVRTqmFlowLineWalker.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr const char kInconsistentRing[] = " CouCou : Erreur Bizarre ====================== ";

// Bits of m_vertexFlags, so one vertex can carry several: a maximum on an initial loop holds 1 | 4
// = 5.
constexpr unsigned char kMaximum = 1;
constexpr unsigned char kMinimum = 2;
constexpr unsigned char kInitialLoop = 4;
// Bits of m_triangleFlags, a separate table, so sharing values with the vertex bits causes no
// clash.
constexpr unsigned char kFillTriangle = 1;
constexpr unsigned char kStopTriangle = 2;

bool Contains(const QVRRawCollint& list, int value) { return list.Locate(value) != 0; }

void AppendOnce(QVRRawCollint& list, int value) {
  // Zero stands for "no triangle" on the missing side of a border edge, so it is never stored.
  if (value != 0 && !list.Locate(value)) list.Append(value);
}

// Corner of t equal to v (0..2), -1 when v is not a corner.
int CornerOf(const int corners[3], int v) {
  for (int k = 0; k < 3; ++k)
    if (corners[k] == v) return k;
  return -1;
}

void AppendPoint(QVRRawColldouble& list, const QVRMathPoint& p) {
  list.Append(p[0]);
  list.Append(p[1]);
  list.Append(p[2]);
}

QVRMathPoint PointAt(const QVRRawColldouble& list, int offset) {
  // The offset counts doubles from 0, unlike the lists' own indexing from 1.
  return QVRMathPoint(list.Data() + offset);
}

// A neighbour ring of v without v itself (the platform's list starts with v).
int RingOf(const QVRFyrPolygon* polygon, int v, QVRRawCollint& ring) {
  int* starts = nullptr;
  int n = polygon->GetNeighbourVertices(v, 1, ring, starts);
  // The array handed back through starts is owned here. It begins as null, so deleting it is
  // harmless when none was allocated.
  delete[] starts;
  return n;
}

}  // namespace

QVRTqmFlowLineWalker::QVRTqmFlowLineWalker(QVRGeoFactory* factory, QVRFyrPolygon* polygon, bool olderRules)
    : m_factory(factory), m_polygon(polygon), m_olderRules(olderRules) {
  // Without a factory the lengths below keep their initial values.
  if (!factory) return;
  const QVRTolerance* tolerance = factory->GetToleranceObject();
  if (tolerance && !tolerance->IsValid()) QVRToleranceError(tolerance);
  m_tolerance = tolerance ? tolerance->GetLength() : 0.0;
  m_resolution = factory->GetResolution(0);
  m_resolution2 = m_resolution * m_resolution;
  // In radians, since angles from GetAngleTo are compared with QVRPI elsewhere; about 0.57
  // degrees. A field vector this close to an edge counts as running along it.
  m_angleThreshold = 0.01;
}

QVRTqmFlowLineWalker::~QVRTqmFlowLineWalker() = default;

void QVRTqmFlowLineWalker::SetCriticalPoints(const QVRRawCollint& maxima, const QVRRawCollint& minima,
                                             const QVRRawCollint& saddles) {
  // IsMaximum and IsMinimum see new lists only after BuildLookups has run again, as they read its
  // flags.
  m_maxima = maxima;
  m_minima = minima;
  m_saddles = saddles;
}

void QVRTqmFlowLineWalker::SetTriangleFieldVectors(int triangleCount, const QVRMathVector* gradients,
                                                   const QVRMathVector* isoVectors, const QVRMathPoint* centroids) {
  // The arrays are kept by pointer and must outlive their use here. Entry t - 1 belongs to
  // triangle t. Call this before StoreListedFlows and AllocateWorkingSets, which size their tables
  // from m_triangleCount.
  m_triangleCount = triangleCount;
  m_gradients = gradients;
  m_isoVectors = isoVectors;
  m_centroids = centroids;
}

void QVRTqmFlowLineWalker::StoreInputs(const QVRTqmFieldMeshData& data) {
  m_vertexCount = data.m_vertexCount;
  m_vertexNumbers = data.m_vertexNumbers;
  m_numberBound = data.m_numberBound;
  m_inverseMap = data.m_inverseMap;
  m_openLoopCount = data.m_openLoopCount;
  m_borderCount = data.m_borderCount;
  m_openLoops = data.m_openLoops;
  m_initialLoops = data.m_initialLoops;
  m_fillTriangles = data.m_fillTriangles;
  m_fillVertices = data.m_fillVertices;
  // The count drops to zero when there is no border array, so count and pointer cannot disagree.
  m_closedBorderCount = data.m_closedBorders ? data.m_closedBorderCount : 0;
  m_closedBorders = data.m_closedBorders;
}

void QVRTqmFlowLineWalker::StoreConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  // The list is held by pointer, so FindConstraintOfVertex reads its state at the time of the
  // lookup.
  m_constraints = constraints;
  OpenUnclosableConstraints(m_polygon, constraints);
}

void QVRTqmFlowLineWalker::StoreListedFlows(int existingCount, const QVRTqmFlowSet* existing,
                                            const QVRRawCollint& listed, double distance, unsigned char confusion) {
  m_existingCount = existingCount;
  m_existing = existing;
  // The distance to keep from existing flows has a floor of ten resolutions. With a resolution of
  // 0.01, a distance of 8 gives max(2, 0.1) = 2, while a distance of 0.2 gives max(0.05, 0.1) =
  // 0.1.
  m_proximity = std::max(0.25 * distance, 10.0 * m_resolution);
  m_confusion = confusion;
  m_listedMarks.assign(m_triangleCount > 0 ? m_triangleCount : 0, 0);
  m_isListed.assign(existing ? existing->GetNbFlowSlots() : 0, 0);
  if (!existing) return;
  for (int i = 1; i <= listed.Size(); ++i) {
    int f = listed[i];
    // Flow numbers start at 0 and triangle numbers at 1, hence the different lower bounds here and
    // in the loop below.
    if (f < 0 || !existing->HasFlowSlot(f)) continue;
    m_isListed[f] = 1;
    for (int t : existing->triangles[f].Vector())
      if (t >= 1 && t <= static_cast<int>(m_listedMarks.size())) m_listedMarks[t - 1] = 1;
  }
}

bool QVRTqmFlowLineWalker::IsListedFlow(int f) const {
  // A number beyond the table built by StoreListedFlows counts as not listed, so flows added later
  // need a new call to that method.
  return f >= 0 && f < static_cast<int>(m_isListed.size()) && m_isListed[f];
}

// Must succeed before any walk: until then the tables are empty and the border, extremum and
// triangle queries all answer false. Run it again after the lists change, since the tables are
// copies of them.
bool QVRTqmFlowLineWalker::BuildLookups() {
  if (!m_polygon) {
    QVRTqmP2QAlwaysOut() << "QVRTqmFlowLineWalker: no polygon\n";
    return false;
  }
  int triangleBound = m_polygon->GetNbTriangles(true);
  // FieldVector returns a default vector for a triangle beyond m_triangleCount, which would derail
  // the walk quietly, so short arrays are refused here.
  if (!m_gradients || !m_isoVectors || m_triangleCount < triangleBound) {
    QVRTqmP2QAlwaysOut() << "QVRTqmFlowLineWalker: the field vectors do not cover the " << triangleBound
                         << " triangles of the polygon\n";
    return false;
  }
  // One slot more than the largest vertex number, so tables are indexed by the number itself and
  // slot 0 stays unused.
  int vertexBound = m_polygon->GetMaxVertexNumber() + 1;
  auto inRange = [vertexBound](int v) { return v >= 1 && v < vertexBound; };

  // Positions count from 1, and 0 means "not on a loop". The first occurrence wins: the list 5, 9,
  // 5 gives vertex 5 position 1 and vertex 9 position 2.
  m_openLoopPosition.assign(vertexBound, 0);
  for (int i = 1; i <= m_openLoops.Size(); ++i) {
    int v = m_openLoops[i];
    if (inRange(v) && !m_openLoopPosition[v]) m_openLoopPosition[v] = i;
  }
  // A vertex's position is taken in the first closed border that holds it.
  m_closedBorderPosition.assign(vertexBound, 0);
  for (int b = 0; m_closedBorders && b < m_closedBorderCount; ++b) {
    const QVRRawCollint& border = m_closedBorders[b];
    for (int i = 1; i <= border.Size(); ++i) {
      int v = border[i];
      if (inRange(v) && !m_closedBorderPosition[v]) m_closedBorderPosition[v] = i;
    }
  }

  m_vertexFlags.assign(vertexBound, 0);
  for (int v : m_maxima.Vector())
    if (inRange(v)) m_vertexFlags[v] |= kMaximum;
  for (int v : m_minima.Vector())
    if (inRange(v)) m_vertexFlags[v] |= kMinimum;
  for (int v : m_initialLoops.Vector())
    if (inRange(v)) m_vertexFlags[v] |= kInitialLoop;

  // Sized for the larger of the two counts, plus the unused slot 0, so every triangle number of
  // the polygon is a valid index.
  m_triangleFlags.assign(std::max(m_triangleCount, triangleBound) + 1, 0);
  auto mark = [this](const QVRRawCollint& list, unsigned char flag) {
    for (int t : list.Vector())
      if (t >= 1 && t < static_cast<int>(m_triangleFlags.size())) m_triangleFlags[t] |= flag;
  };
  mark(m_fillTriangles, kFillTriangle);
  mark(m_stopTriangles, kStopTriangle);
  return true;
}

bool QVRTqmFlowLineWalker::IsOnOpenLoops(int v) const {
  return v >= 1 && v < static_cast<int>(m_openLoopPosition.size()) && m_openLoopPosition[v] != 0;
}

bool QVRTqmFlowLineWalker::IsOnInitialLoops(int v) const {
  return v >= 1 && v < static_cast<int>(m_vertexFlags.size()) && (m_vertexFlags[v] & kInitialLoop);
}

bool QVRTqmFlowLineWalker::IsMaximum(int v) const {
  return v >= 1 && v < static_cast<int>(m_vertexFlags.size()) && (m_vertexFlags[v] & kMaximum);
}

bool QVRTqmFlowLineWalker::IsMinimum(int v) const {
  return v >= 1 && v < static_cast<int>(m_vertexFlags.size()) && (m_vertexFlags[v] & kMinimum);
}

bool QVRTqmFlowLineWalker::IsFillTriangle(int t) const {
  return t >= 1 && t < static_cast<int>(m_triangleFlags.size()) && (m_triangleFlags[t] & kFillTriangle);
}

bool QVRTqmFlowLineWalker::IsStopTriangle(int t) const {
  return t >= 1 && t < static_cast<int>(m_triangleFlags.size()) && (m_triangleFlags[t] & kStopTriangle);
}

// Open loops take precedence: a vertex on both kinds of border reports its open-loop position. The
// position is 0 when the answer is false.
bool QVRTqmFlowLineWalker::IsBorderVertex(int v, int& position) const {
  position = 0;
  if (IsOnOpenLoops(v)) {
    position = m_openLoopPosition[v];
    return true;
  }
  if (v >= 1 && v < static_cast<int>(m_closedBorderPosition.size()) && m_closedBorderPosition[v]) {
    position = m_closedBorderPosition[v];
    return true;
  }
  return false;
}

// Type 1 selects the gradients and any other type the iso vectors. A sign of -1 reverses the
// vector, which lets the same step code walk the other half of a line.
QVRMathVector QVRTqmFlowLineWalker::FieldVector(int type, int t, int sign) const {
  if (t < 1 || t > m_triangleCount) return QVRMathVector();
  const QVRMathVector* vectors = type == 1 ? m_gradients : m_isoVectors;
  if (!vectors) return QVRMathVector();
  return vectors[t - 1] * static_cast<double>(sign);
}

bool QVRTqmFlowLineWalker::Position(int v, QVRMathPoint& p) const {
  return m_polygon && m_polygon->GetVertexCoordinates(v, p);
}

// Adds both halves of flow f. Points are stored flat, so 12 doubles forward and 6 backward give 18
// / 3 = 6 points; a half without that slot adds nothing.
int QVRTqmFlowLineWalker::HalfPointCount(int f) const {
  int n = 0;
  if (m_forward.HasFlowSlot(f)) n += m_forward.points[f].Size();
  if (m_backward.HasFlowSlot(f)) n += m_backward.points[f].Size();
  return n / 3;
}

// Returns 0 when t is alone on the edge, which the steps read as the edge of the mesh. The caller
// must pass an edge of t, otherwise the first triangle found is returned.
int QVRTqmFlowLineWalker::OtherTriangle(int a, int b, int t) const {
  int t1 = 0, t2 = 0;
  m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
  if (t1 == t) return t2;
  return t1;
}

void QVRTqmFlowLineWalker::SetTrianglesOfEdge(int a, int b, QVRRawCollint& triangles) const {
  int t1 = 0, t2 = 0;
  m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
  // The list ends up with one triangle for a border edge and two for an inner one.
  triangles.RemoveAll();
  AppendOnce(triangles, t1);
  AppendOnce(triangles, t2);
}

// Gathers the corners of the triangles just left, so that passing a vertex cannot lead back to
// where the line came from.
void QVRTqmFlowLineWalker::CollectExcludedVertices(const QVRRawCollint& lastStep, QVRRawCollint& excluded) const {
  excluded.RemoveAll();
  for (int t : lastStep.Vector()) {
    int v[3];
    if (!m_polygon->GetTriangle(t, v)) continue;
    for (int c : v) AppendOnce(excluded, c);
  }
}

void QVRTqmFlowLineWalker::Warn(const char* text) const {
  // The print switch decides whether there is a stream at all; with none the message is dropped.
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut(!m_olderRules)) *out << text << "\n";
}

// ---------------------------------------------------------------------------------------------
// Steps.

int QVRTqmFlowLineWalker::StepFromEdge(int sign, int type, int t, int a, int b, const QVRMathPoint& p,
                                       QVRRawCollint& lastStep, double tolerance, QVRTqmFlowPosition& out) {
  // Returns 0 to go on and 1 to stop at a border or on unusable input. It returns 2 when no exit
  // is found from an inner edge, 66 when an iso line turns back, and 77 when the gradient reverses
  // across the entry edge. Callers must look at out.found as well as the code.
  out = QVRTqmFlowPosition();
  // Refusing a triangle of the last step keeps the line from bouncing between two neighbours.
  if (!m_polygon || t < 1 || Contains(lastStep, t)) return 1;
  QVRMathVector f = FieldVector(type, t, sign);
  int v[3];
  if (!m_polygon->GetTriangle(t, v)) return 1;
  double u = 0.0;
  QVRMathPoint hit;
  const int exit = FindEdgeExit(v, a, b, p, f, tolerance, u, hit);
  if (exit < 0) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
    // On a border edge, finding no exit is a normal end of the line; on an inner edge the caller
    // is told apart with 2.
    return (t1 == 0 || t2 == 0) ? 1 : 2;
  }
  // FindEdgeExit measures u from c towards d, so u near 0 means corner c and u near 1 means corner
  // d.
  int c = v[exit], d = v[(exit + 1) % 3];
  out.found = 1;
  auto behind = [&](int w) {
    QVRMathPoint q;
    Position(w, q);
    return (q - p).Dot(f) < 0.0;
  };
  auto setVertex = [&](int w) {
    out.kind = 1;
    out.vertex = w;
    Position(w, out.point);
    out.edge[0] = a;
    out.edge[1] = b;
    out.nextTriangle = t;
  };
  // With a tolerance of 0.05, u = 0.02 snaps to c and u = 0.97 to d, while u = 0.5 remains a
  // crossing of the edge. Snapping avoids slivers of segments next to a corner.
  if (u < tolerance || u > 1.0 - tolerance) {
    // The line leaves through a corner; a corner behind p gives way to an end of the entry edge.
    int w = u >= tolerance ? d : c;
    if (behind(w)) w = behind(a) ? b : a;
    setVertex(w);
  } else if ((hit - p).Dot(f) >= 0.0) {
    out.kind = 2;
    out.point = hit;
    out.edge[0] = c;
    out.edge[1] = d;
    out.nextTriangle = OtherTriangle(c, d, t);
  } else {
    // The field points back towards the entry edge.
    if (type == 2) {
      // An iso line has no reversal to look for, so the step gives up without a position.
      out.found = 0;
      return 66;
    }
    // CrossEdge works on a copy of the sign, used here purely as a test for whether the fields on
    // the two sides of the entry edge oppose each other.
    int s = sign;
    CrossEdge(type, a, b, s);
    if (s != sign) {
      // The line stays at p on its entry edge. The position is filled in but found is 0, so the
      // caller can tell this from a real step.
      out.found = 0;
      out.kind = 2;
      out.point = p;
      out.edge[0] = a;
      out.edge[1] = b;
      out.nextTriangle = t;
      return 77;
    }
    // Both sides agree, so the line slides along the entry edge to the end that lies ahead of p.
    setVertex(behind(a) ? b : a);
  }
  return FinishEdgeStep(t, a, b, lastStep, out);
}

// The first other edge of triangle v that the field line from p leaves through inside the edge,
// else the last other edge it meets; the edge's corner index, -1 for none, with the edge
// parameter and the point.
int QVRTqmFlowLineWalker::FindEdgeExit(const int v[3], int a, int b, const QVRMathPoint& p, const QVRMathVector& f,
                                       double tolerance, double& u, QVRMathPoint& hit) const {
  QVRMathPoint x[3];
  for (int k = 0; k < 3; ++k) Position(v[k], x[k]);
  int fallback = -1;
  for (int k = 0; k < 3; ++k) {
    int k1 = (k + 1) % 3;
    // The entry edge may be listed in either direction in this triangle, so both orders are
    // compared.
    if ((v[k] == a && v[k1] == b) || (v[k] == b && v[k1] == a)) continue;
    double uk = 0.0;
    QVRMathPoint xk;
    if (!IntersectLineWithTriangle(m_tolerance, tolerance, x[k], x[k1], p, f, uk, xk, true)) continue;
    // A crossing inside the edge and ahead of p settles the search at once; one near a corner or
    // behind p is kept as second choice.
    if ((xk - p).Dot(f) > 0.0 && uk >= tolerance && uk <= 1.0 - tolerance) {
      u = uk;
      hit = xk;
      return k;
    }
    fallback = k;
  }
  // The loop does not keep u and the point of a second choice, so they are computed again for the
  // edge that was retained.
  if (fallback >= 0 &&
      IntersectLineWithTriangle(m_tolerance, tolerance, x[fallback], x[(fallback + 1) % 3], p, f, u, hit, true))
    return fallback;
  return -1;
}

// The triangles the step touched (both of the entry edge when it ends on one of its ends), and
// 1 when it ends on a border vertex or a border edge.
int QVRTqmFlowLineWalker::FinishEdgeStep(int t, int a, int b, QVRRawCollint& lastStep,
                                         QVRTqmFlowPosition& out) const {
  // lastStep is rewritten only now, after StepFromEdge has checked the old list.
  lastStep.RemoveAll();
  lastStep.Append(t);
  // An end of the entry edge touches the triangles on both sides, and the next step from that
  // vertex must enter neither.
  if (out.kind == 1 && (out.vertex == a || out.vertex == b)) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
    AppendOnce(lastStep, t1);
    AppendOnce(lastStep, t2);
  }
  out.crossedTriangle = t;
  int position = 0;
  if (out.kind == 1 && (out.vertex == 0 || IsBorderVertex(out.vertex, position))) return 1;
  if (out.kind == 2 && out.nextTriangle == 0) return 1;
  return 0;
}

void QVRTqmFlowLineWalker::CrossEdge(int type, int a, int b, int& sign) const {
  if (!m_polygon || a == 0 || b == 0) return;
  int t[2] = {0, 0};
  m_polygon->GetTrianglesAroundEdge(a, b, t[0], t[1]);
  // A border edge has no second field to compare, so the sign stays as it is.
  if (t[0] == 0 || t[1] == 0) return;
  QVRMathPoint pa, pb;
  Position(a, pa);
  Position(b, pb);
  QVRMathPoint middle = (pa + pb) * 0.5;
  QVRMathPoint third[2];
  QVRMathVector normal[2];
  for (int i = 0; i < 2; ++i) {
    int v[3];
    m_polygon->GetTriangle(t[i], v);
    // The corner that is not on the edge tells on which side the triangle lies.
    for (int c : v)
      if (c != a && c != b) Position(c, third[i]);
    m_polygon->GetTriangleNormal(t[i], normal[i], true);
  }
  // A regular pair: normals on one side, third corners on opposite sides of the edge.
  if (normal[0].Dot(normal[1]) > 0.0 && (third[0] - middle).Dot(third[1] - middle) < 0.0) {
    // The sign enters both vectors and cancels in their product, so the outcome depends on the two
    // fields alone. Vectors (1, 0, 0) and (-1, 0.2, 0) give -1, and a sign of 1 becomes -1.
    if (FieldVector(type, t[0], sign).Dot(FieldVector(type, t[1], sign)) < 0.0) sign = -sign;
  }
}

// An exit of a field line from vertex v across the opposite edge (p, q) of a triangle around it.
struct QVRTqmFlowLineWalker::VertexExit {
  int triangle;
  QVRMathPoint x;
  // Parameter of x along the opposite edge, 0 at p and 1 at q.
  double u;
  // beyond is the triangle across (p, q), or 0 when that edge is on the border.
  int p, q, beyond;
  QVRMathVector f;
  // The exit lies ahead of the vertex and not within the tolerance of p or q.
  bool clean;
};

// Tries three ways on, in this order: along an edge that the field follows, across the opposite
// edge of a surrounding triangle, and past the vertex with no field line to follow. passed is set
// for the last one alone. The order matters, as a field parallel to an edge would otherwise give
// an unstable crossing near that edge's end.
int QVRTqmFlowLineWalker::StepFromVertex(int sign, int type, int v, const QVRMathVector* previous,
                                         QVRRawCollint& lastStep, double tolerance, QVRTqmFlowPosition& out,
                                         bool& passed) {
  out = QVRTqmFlowPosition();
  passed = false;
  if (!m_polygon) return 1;

  // The copy takes the new triangles on success, while lastStep still holds the excluded ones for
  // the attempts below.
  QVRRawCollint along = lastStep;
  LeaveVertexAlongEdge(sign, type, v, along, out);
  if (out.found) return ArriveAlongEdge(v, along, lastStep, out);

  std::vector<VertexExit> exits;
  if (!CollectVertexExits(sign, type, v, lastStep, tolerance, exits)) return 1;
  int reached = 0;
  QVRMathPoint point;
  const int winner = ChooseVertexExit(v, previous, tolerance, exits, reached, point);
  int passResult = 0;
  if (winner >= 0) {
    TakeVertexExit(v, exits[winner], reached, point, lastStep, out);
  } else {
    passed = true;
    passResult = PassVertex(sign, v, lastStep, out);
  }
  // Arriving on a border ends the walk whatever the pass returned.
  return StopsAfterVertexStep(out) ? 1 : passResult;
}

int QVRTqmFlowLineWalker::ArriveAlongEdge(int v, const QVRRawCollint& along, QVRRawCollint& lastStep,
                                          QVRTqmFlowPosition& out) const {
  lastStep = along;
  out.edge[0] = v;
  out.edge[1] = out.vertex;
  // The last triangle of the edge stands for the crossing, although the line runs between the two.
  out.crossedTriangle = along.IsEmpty() ? 0 : along[along.Size()];
  int position = 0;
  if (IsBorderVertex(out.vertex, position)) return 1;
  for (int t : along.Vector())
    if (IsStopTriangle(t)) return 1;
  return 0;
}

// False means the ring around v is unusable and the walk must stop. True with an empty list is
// valid and leads StepFromVertex to pass the vertex.
bool QVRTqmFlowLineWalker::CollectVertexExits(int sign, int type, int v, const QVRRawCollint& lastStep,
                                              double tolerance, std::vector<VertexExit>& exits) const {
  QVRRawCollint around, ring;
  m_polygon->GetTrianglesAroundVertex(v, around);
  if (RingOf(m_polygon, v, ring) == 0) return false;
  QVRMathPoint pv;
  Position(v, pv);
  for (int t : around.Vector()) {
    if (Contains(lastStep, t)) continue;
    int c[3];
    m_polygon->GetTriangle(t, c);
    int k = CornerOf(c, v);
    if (k < 0) {
      Warn(kInconsistentRing);
      return false;
    }
    // Corners are taken in cyclic order after v: in triangle (7, 3, 9) with v = 3, k is 1, p is 9
    // and q is 7.
    int p = c[(k + 1) % 3], q = c[(k + 2) % 3];
    QVRMathPoint pp, pq;
    Position(p, pp);
    Position(q, pq);
    QVRMathVector f = FieldVector(type, t, sign);
    double u = 0.0;
    QVRMathPoint x;
    if (!IntersectLineWithTriangle(m_tolerance, tolerance, pp, pq, pv, f, u, x, true)) continue;
    bool clean = u >= tolerance && u <= 1.0 - tolerance && (x - pv).Dot(f) > 0.0;
    exits.push_back({t, x, u, p, q, OtherTriangle(p, q, t), f, clean});
  }
  return true;
}

// Without a previous direction the farthest exit wins, otherwise the one closest in angle to it;
// a single clean exit is the only one considered. An exit within the tolerance of an end of its
// edge reaches that vertex.
int QVRTqmFlowLineWalker::ChooseVertexExit(int v, const QVRMathVector* previous, double tolerance,
                                           const std::vector<VertexExit>& exits, int& reached,
                                           QVRMathPoint& point) const {
  QVRMathPoint pv;
  Position(v, pv);
  int cleanCount = static_cast<int>(std::count_if(exits.begin(), exits.end(),
                                                  [](const VertexExit& c) { return c.clean; }));
  int winner = -1;
  // Each start value loses to the first valid candidate: distances are never below -1 and angles
  // never reach 1.0e20.
  double best = previous ? 1.0e20 : -1.0;
  for (int i = 0; i < static_cast<int>(exits.size()); ++i) {
    const VertexExit& c = exits[i];
    if (cleanCount == 1 && !c.clean) continue;
    QVRMathPoint x = c.x;
    // Near an end, the target moves to the vertex itself before direction and distance are
    // measured, so the choice is made on where the line will really land.
    int vertex = 0;
    if (c.u < tolerance) {
      vertex = c.p;
      Position(c.p, x);
    } else if (c.u > 1.0 - tolerance) {
      vertex = c.q;
      Position(c.q, x);
    }
    QVRMathVector d = x - pv;
    d.Normalize();
    // The direction is tested again because snapping to a vertex can turn it; an exit against the
    // field would send the line backwards.
    if (c.f.Dot(d) <= 0.0) continue;
    if (!previous) {
      double distance = x.SquareDistanceTo(pv);
      // On a tie the earlier triangle is kept.
      if (distance <= best) continue;
      best = distance;
    } else {
      // The smallest turn from the previous direction keeps the line smooth through the vertex.
      double angle = d.GetAngleTo(*previous);
      if (angle >= best) continue;
      best = angle;
    }
    winner = i;
    reached = vertex;
    point = x;
  }
  return winner;
}

void QVRTqmFlowLineWalker::TakeVertexExit(int v, const VertexExit& exit, int reached, const QVRMathPoint& point,
                                          QVRRawCollint& lastStep, QVRTqmFlowPosition& out) const {
  out.found = 1;
  out.point = point;
  out.edge[0] = exit.p;
  out.edge[1] = exit.q;
  out.crossedTriangle = exit.triangle;
  if (reached) {
    out.kind = 1;
    out.vertex = reached;
    // The line ran along the edge from v to the reached vertex, so both of its triangles are
    // barred from the next step.
    SetTrianglesOfEdge(v, reached, lastStep);
  } else {
    out.kind = 2;
    out.nextTriangle = exit.beyond;
    lastStep.RemoveAll();
    lastStep.Append(exit.triangle);
  }
}

// No triangle gave an exit: the walk passes the vertex along a valley or straight on. A straight
// pass from an inner vertex onto an edge of a stop triangle is no position.
int QVRTqmFlowLineWalker::PassVertex(int sign, int v, QVRRawCollint& lastStep, QVRTqmFlowPosition& out) {
  // The older rules look along the valley with the sign reversed and never try the straight pass.
  if (m_olderRules) return PassVertexAlongValley(-sign, v, lastStep, 10.0 * m_resolution, out);
  // A last segment shorter than the resolution has no usable direction to continue in.
  if (m_lastSegment.SquareNorm() < m_resolution2)
    return PassVertexAlongValley(sign, v, lastStep, 10.0 * m_resolution, out);
  const int result = PassVertexStraight(v, lastStep, out);
  int position = 0;
  if (out.found && !IsBorderVertex(v, position)) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(v, out.vertex, t1, t2);
    // Clearing the position leaves the result as it was, so a return of 0 can come with found
    // unset.
    if (IsStopTriangle(t1) || IsStopTriangle(t2)) out = QVRTqmFlowPosition();
  }
  return result;
}

// A step ends on a border vertex, on a border edge, or on an edge between two consecutive
// border vertices.
bool QVRTqmFlowLineWalker::StopsAfterVertexStep(const QVRTqmFlowPosition& out) const {
  int position = 0;
  if (out.kind == 1) return out.vertex == 0 || IsBorderVertex(out.vertex, position);
  if (out.kind != 2) return false;
  if (out.nextTriangle == 0) return true;
  int pa = 0, pb = 0;
  // Positions 4 and 5 stop the walk here, whereas 4 and 6 let it go on into the next triangle.
  return IsBorderVertex(out.edge[0], pa) && IsBorderVertex(out.edge[1], pb) && std::abs(pa - pb) == 1;
}

// Looks for an edge from v that the field of an adjacent triangle follows within m_angleThreshold.
// The first match in ring order wins. A return of 0 also covers "no such edge", so the caller
// checks out.found; lastStep changes only on a match.
int QVRTqmFlowLineWalker::LeaveVertexAlongEdge(int sign, int type, int v, QVRRawCollint& lastStep,
                                               QVRTqmFlowPosition& out) {
  out = QVRTqmFlowPosition();
  if (!m_polygon) return 1;
  QVRRawCollint ring;
  if (RingOf(m_polygon, v, ring) == 0) return 1;
  QVRMathPoint pv;
  Position(v, pv);
  // Entry 1 of the ring is v itself.
  for (int i = 2; i <= ring.Size(); ++i) {
    int w = ring[i];
    QVRMathPoint pw;
    Position(w, pw);
    QVRMathVector d = pw - pv;
    d.Normalize();
    int t[2] = {0, 0};
    m_polygon->GetTrianglesAroundEdge(v, w, t[0], t[1]);
    for (int k = 0; k < 2; ++k) {
      if (t[k] == 0 || Contains(lastStep, t[k])) continue;
      QVRMathVector f = FieldVector(type, t[k], sign);
      if (d.Dot(f) > 0.0 && f.GetAngleTo(d) < m_angleThreshold) {
        out.kind = 1;
        out.vertex = w;
        out.point = pw;
        out.found = 1;
        SetTrianglesOfEdge(v, w, lastStep);
        return 0;
      }
    }
  }
  return 0;
}

// Goes to the neighbour whose direction turns least from m_lastSegment. It returns 0 even when no
// neighbour qualifies, leaving out and lastStep unchanged, so PassVertex needs m_lastSegment to be
// non-zero and checks found.
int QVRTqmFlowLineWalker::PassVertexStraight(int v, QVRRawCollint& lastStep, QVRTqmFlowPosition& out) {
  if (!m_polygon) return 1;
  QVRRawCollint excluded, ring;
  CollectExcludedVertices(lastStep, excluded);
  if (RingOf(m_polygon, v, ring) == 0) return 1;
  QVRMathPoint pv;
  Position(v, pv);
  double best = QVRPI;
  for (int i = 2; i <= ring.Size(); ++i) {
    int w = ring[i];
    if (Contains(excluded, w)) continue;
    QVRMathPoint pw;
    Position(w, pw);
    QVRMathVector d = pw - pv;
    // Neighbours at a right angle or more to the last segment are dropped, so the line never
    // doubles back.
    if (d.Dot(m_lastSegment) <= 0.0) continue;
    double angle = m_lastSegment.GetAngleTo(d);
    if (angle >= best) continue;
    best = angle;
    // This rewrites lastStep at every improvement. The excluded vertices were gathered before the
    // loop, so later neighbours are still judged against the original triangles.
    PassToNeighbour(v, w, lastStep, out);
  }
  return 0;
}

// Takes the first neighbour w for which the gradient lines in both triangles of edge (v, w) reach
// the side opposite w. It returns 1 when none does. The distance is the tolerance given to those
// intersections.
int QVRTqmFlowLineWalker::PassVertexAlongValley(int sign, int v, QVRRawCollint& lastStep, double distance,
                                                QVRTqmFlowPosition& out) {
  if (!m_polygon) return 1;
  QVRRawCollint excluded, ring;
  CollectExcludedVertices(lastStep, excluded);
  if (RingOf(m_polygon, v, ring) == 0) return 1;
  for (int i = 2; i <= ring.Size(); ++i) {
    int w = ring[i];
    if (Contains(excluded, w)) continue;
    int t[2] = {0, 0};
    m_polygon->GetTrianglesAroundEdge(v, w, t[0], t[1]);
    // A valley needs a triangle on each side, so border edges are left out.
    if (t[0] == 0 || t[1] == 0) continue;
    QVRMathPoint pw;
    Position(w, pw);
    bool both = true;
    for (int k = 0; k < 2 && both; ++k) {
      int c[3];
      m_polygon->GetTriangle(t[k], c);
      int j = CornerOf(c, w);
      if (j < 0) {
        Warn(kInconsistentRing);
        return 1;
      }
      // The gradient line from w must meet the side of t opposite to w, not behind w.
      QVRMathPoint e0, e1, x;
      Position(c[(j + 1) % 3], e0);
      Position(c[(j + 2) % 3], e1);
      QVRMathVector g = FieldVector(1, t[k], sign);
      double u = 0.0;
      bool meets = IntersectLineWithTriangle(m_tolerance, distance, e0, e1, pw, g, u, x, true);
      // The direction counts only for a hit strictly between the ends: u = 0.4 with the point
      // behind w is refused.
      both = meets && !(u > 0.0 && u < 1.0 && (x - pw).Dot(g) < 0.0);
    }
    if (!both) continue;
    PassToNeighbour(v, w, lastStep, out);
    return 0;
  }
  return 1;
}

// A pass from v lands on its neighbour w, along the edge (v, w).
void QVRTqmFlowLineWalker::PassToNeighbour(int v, int w, QVRRawCollint& lastStep, QVRTqmFlowPosition& out) const {
  // Starts from a clean position, because PassVertexStraight may have filled out for an earlier
  // candidate.
  out = QVRTqmFlowPosition();
  out.kind = 1;
  out.vertex = w;
  Position(w, out.point);
  out.edge[0] = v;
  out.edge[1] = w;
  out.found = 1;
  SetTrianglesOfEdge(v, w, lastStep);
  out.crossedTriangle = lastStep.IsEmpty() ? 0 : lastStep[1];
}

// True means that segment (p, q) may stay. In triangle t it must neither cross a segment of a flow
// picked by the tested callback nor come within m_proximity of one by the distance between ends.
// With no existing flows, or none known for t, there is nothing to keep away from.
bool QVRTqmFlowLineWalker::KeptAwayFromExisting(int t, const QVRMathPoint& p, const QVRMathPoint& q,
                                                const std::function<bool(int)>& tested) const {
  if (!m_existing || !m_existing->HasTriangle(t)) return true;
  const QVRRawCollint& entries = m_existing->segmentFlows[t - 1];
  const QVRRawColldouble& segments = m_existing->segments[t - 1];
  // Flat layout, start then end, to match the six doubles stored per segment.
  const double pq[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
  const QVRMathVector d = q - p;
  // Entry e owns the doubles from 6 * (e - 1); the size check stops at an entry whose coordinates
  // are incomplete.
  for (int e = 1; e <= entries.Size() && segments.Size() >= 6 * e; ++e) {
    if (!tested(entries[e])) continue;
    const double* s = segments.Data() + 6 * (e - 1);
    double u = 0.0, v = 0.0;
    QVRMathPoint s0(s), s1(s + 3);
    if (IntersectSegments(m_tolerance, p, d, s0, s1 - s0, u, v)) return false;
    // Squares are compared, so the distance itself is never needed: a proximity of 2 refuses a
    // squared distance of 4 or less.
    if (SegmentEndsSquareDistance(pq, s) <= m_proximity * m_proximity) return false;
  }
  return true;
}

// Kind 1 is an arrival on vertex a and ignores b; kind 2 is an arrival on edge (a, b). Any other
// kind leaves both answers false.
void QVRTqmFlowLineWalker::CheckArrival(int kind, int a, int b, bool& stop, bool& interiorExtremum) const {
  stop = false;
  interiorExtremum = false;
  int position = 0;
  bool aB = a != 0 && IsBorderVertex(a, position);
  bool bB = b != 0 && IsBorderVertex(b, position);
  bool aExt = IsMaximum(a) || IsMinimum(a);
  bool bExt = IsMaximum(b) || IsMinimum(b);
  if (kind == 1) {
    stop = aExt || aB;
    interiorExtremum = aExt && !aB;
    return;
  }
  if (kind != 2) return;
  // Counts as a border edge unless the mesh shows a triangle on both sides.
  bool borderEdge = true;
  if (m_polygon && a != 0 && b != 0) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
    borderEdge = t1 == 0 || t2 == 0;
  }
  bool sameKind = (IsMaximum(a) && IsMaximum(b)) || (IsMinimum(a) && IsMinimum(b));
  // An edge between two extrema ends the line, with one exception: two maxima, or two minima, both
  // on the border but joined by an inner edge. The line may cross that edge.
  if (aExt && bExt && !(aB && bB && !borderEdge && sameKind)) stop = true;
  if (aB && bB && borderEdge) stop = true;
  interiorExtremum = aExt && bExt && !aB && !bB;
}

QVRTqmP2QConstraint* QVRTqmFlowLineWalker::FindConstraintOfVertex(int v) const {
  if (!m_constraints) return nullptr;
  for (int i = 1; i <= m_constraints->Size(); ++i) {
    QVRTqmP2QConstraint* c = (*m_constraints)[i];
    if (!c) continue;
    const QVRRawCollint* vertices = nullptr;
    c->GetVerticesNum(vertices);
    // One vertex on an open loop rules out the whole constraint, even if it also holds v.
    if (vertices && std::any_of(vertices->Vector().begin(), vertices->Vector().end(),
                                [this](int w) { return IsOnOpenLoops(w); }))
      continue;
    if (c->Locate(v)) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Segment recording.

void QVRTqmFlowLineWalker::RecordSegment(const QVRMathPoint& p, const QVRMathPoint& q, int f,
                                         const QVRRawCollint& triangles, QVRTqmFlowSet& set, bool& stop) {
  // Without a slot for f there is nowhere to write, so the walk is told to stop.
  if (!set.HasFlowSlot(f)) {
    stop = true;
    return;
  }
  for (int t : triangles.Vector())
    if (IsFillTriangle(t)) return;
  QVRRawCollint& flowTriangles = set.triangles[f];
  if (flowTriangles.IsEmpty() || triangles.IsEmpty() || !Contains(flowTriangles, triangles[1])) {
    AppendSegment(p, q, f, triangles, set, stop);
    return;
  }
  // The flow goes on in its last triangle: q becomes the end of its last segment there.
  int last = flowTriangles[flowTriangles.Size()];
  if (set.HasTriangle(last)) {
    const std::vector<int>& entries = set.segmentFlows[last - 1].Vector();
    // Searching backwards finds the latest segment of f. With entries 4, 7, 4 and f = 4, pos is 2,
    // so the end point occupies doubles 15 to 17 and the list needs at least 18.
    auto it = std::find(entries.rbegin(), entries.rend(), f);
    std::vector<double>& segments = set.segments[last - 1].Vector();
    if (it != entries.rend()) {
      std::size_t pos = entries.size() - 1 - static_cast<std::size_t>(it - entries.rbegin());
      if (segments.size() >= 6 * pos + 6) std::copy_n(q.GetCoordinates(), 3, segments.begin() + 6 * pos + 3);
    }
  }
  std::vector<double>& points = set.points[f].Vector();
  // The flow's own point list ends with the same end point, so it moves too and both records
  // agree.
  if (points.size() >= 3) std::copy_n(q.GetCoordinates(), 3, points.end() - 3);
}

void QVRTqmFlowLineWalker::AppendSegment(const QVRMathPoint& p, const QVRMathPoint& q, int f,
                                         const QVRRawCollint& triangles, QVRTqmFlowSet& set, bool& stop) {
  if (!m_polygon) return;
  if (!set.HasFlowSlot(f)) {
    stop = true;
    return;
  }
  // PassVertex reads this as the direction to continue in. When the walk is already stopping, the
  // direction is reset.
  m_lastSegment = stop ? QVRMathVector() : q - p;

  // A segment ending on an open-loop vertex is tested in every triangle around that vertex.
  int endVertex = 0;
  // Searches from the last triangle back for a corner within the resolution of q.
  for (int i = triangles.Size(); i >= 1 && !endVertex; --i) {
    int c[3];
    if (!m_polygon->GetTriangle(triangles[i], c)) continue;
    for (int k = 0; k < 3 && !endVertex; ++k) {
      QVRMathPoint x;
      if (Position(c[k], x) && x.SquareDistanceTo(q) <= m_resolution2) endVertex = c[k];
    }
  }
  bool savedFill = m_fillTriangleFlag;
  QVRRawCollint tested;
  if (endVertex && IsOnOpenLoops(endVertex)) {
    m_polygon->GetTrianglesAroundVertex(endVertex, tested);
    // Cleared while the segment is checked, then put back if it is refused or worked out again if
    // it is accepted.
    m_fillTriangleFlag = false;
  } else {
    tested = triangles;
  }
  // Every triangle is checked before anything is written, so a refused segment leaves the set as
  // it was.
  for (int t : tested.Vector()) {
    if (t != 0 && !CheckSegment(m_resolution, f, t, p, q)) {
      stop = true;
      m_fillTriangleFlag = savedFill;
      return;
    }
  }
  m_fillTriangleFlag = std::any_of(triangles.Vector().begin(), triangles.Vector().end(),
                                   [this](int t) { return IsFillTriangle(t); });

  for (int t : triangles.Vector()) {
    if (t == 0 || !set.HasTriangle(t)) continue;
    set.triangles[f].Append(t);
    // These lists grow in step: entry e of segmentFlows names the flow whose segment starts at
    // double 6 * (e - 1) of segments. Adding to one without the other would shift every later
    // lookup.
    set.flowsPerTriangle[t - 1].Append(f);
    set.segmentFlows[t - 1].Append(f);
    AppendPoint(set.segments[t - 1], p);
    AppendPoint(set.segments[t - 1], q);
    AppendPoint(set.points[f], p);
    AppendPoint(set.points[f], q);
  }
}

// False when the segment crosses another flow in triangle t, in either working set; otherwise
// ExistingFlowsAllow decides.
bool QVRTqmFlowLineWalker::CheckSegment(double resolution, int f, int t, const QVRMathPoint& p,
                                        const QVRMathPoint& q) const {
  (void)resolution;
  QVRMathVector d = q - p;
  for (const QVRTqmFlowSet* set : {&m_forward, &m_backward}) {
    if (!set->HasTriangle(t)) continue;
    const QVRRawCollint& entries = set->segmentFlows[t - 1];
    const QVRRawColldouble& segments = set->segments[t - 1];
    for (int e = 1; e <= entries.Size() && segments.Size() >= 6 * e; ++e) {
      // Both halves of a flow share its number and meet at the start point, so its own segments
      // are not tested.
      if (entries[e] == f) continue;
      QVRMathPoint s0 = PointAt(segments, 6 * (e - 1)), s1 = PointAt(segments, 6 * (e - 1) + 3);
      double s = 0.0, u = 0.0;
      if (IntersectSegments(m_tolerance, p, d, s0, s1 - s0, s, u)) return false;
    }
  }
  return ExistingFlowsAllow(f, t, p, q);
}

// Compares the segment with the one that flow f - 1 has in triangle t. True means that the
// midpoints are more than the resolution apart or the directions oppose. With a resolution of 0.1,
// midpoints 0.3 apart give 0.09 > 0.01. It is false when flow f - 1 has no segment in t.
bool QVRTqmFlowLineWalker::SegmentLeavesFlow(double resolution, int f, int t, const QVRMathPoint& p,
                                             const QVRMathPoint& q) const {
  int followed = f - 1;
  QVRMathPoint middle = (p + q) * 0.5;
  QVRMathVector d = q - p;
  for (const QVRTqmFlowSet* set : {&m_backward, &m_forward}) {
    if (!set->HasTriangle(t)) continue;
    int e = set->segmentFlows[t - 1].Locate(followed);
    const QVRRawColldouble& segments = set->segments[t - 1];
    if (!e || segments.Size() < 6 * e) continue;
    QVRMathPoint s0 = PointAt(segments, 6 * (e - 1)), s1 = PointAt(segments, 6 * (e - 1) + 3);
    if (middle.SquareDistanceTo((s0 + s1) * 0.5) > resolution * resolution) return true;
    if (d.Dot(s1 - s0) < 0.0) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Working sets.

void QVRTqmFlowLineWalker::FreeWorkingSets() {
  // Drops the slots along with their contents, so AllocateWorkingSets must run again before
  // anything is recorded.
  m_forward = QVRTqmFlowSet();
  m_backward = QVRTqmFlowSet();
}

bool QVRTqmFlowLineWalker::AllocateWorkingSets(int capacity) {
  try {
    m_forward.Reset(capacity, m_triangleCount);
    m_backward.Reset(capacity, m_triangleCount);
  } catch (const std::bad_alloc&) {
    // If the second set fails, the first is released as well, so the two are never left at
    // different sizes.
    FreeWorkingSets();
    QVRTqmP2QAlwaysOut() << "QVRTqmFlowLineWalker: no memory for the working flow sets\n";
    return false;
  }
  return true;
}

// Kind 1 starts on the edge (first, second), kind 2 inside triangle first, and any other kind on
// vertex first. False means that no triangle touches the start, so there is nothing to trace.
bool QVRTqmFlowLineWalker::PlaceStart(int kind, int first, int second, const QVRMathPoint& point) {
  m_startPoint = point;
  m_startOnVertex = false;
  m_startVertex = 0;
  m_startTriangles.RemoveAll();
  if (kind == 1) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(first, second, t1, t2);
    m_startCount = 2;
    // On a border edge one number is 0, so the maximum picks the real triangle: 0 and 8 give 8.
    m_startTriangle = std::max(t1, t2);
    if (t1) m_startTriangles.Append(t1);
    if (t2) m_startTriangles.Append(t2);
  } else if (kind == 2) {
    m_startCount = 2;
    m_startTriangle = first;
    if (first > 0) m_startTriangles.Append(first);
  } else {
    m_startOnVertex = true;
    m_startVertex = first;
    m_polygon->GetTrianglesAroundVertex(first, m_startTriangles);
    m_startCount = m_startTriangles.Size();
    m_startTriangle = m_startTriangles.IsEmpty() ? 0 : m_startTriangles[1];
  }
  return !m_startTriangles.IsEmpty();
}

// Needs PlaceStart and AllocateWorkingSets beforehand. The working sets are emptied first, so
// results of an earlier start must be taken out before this call.
int QVRTqmFlowLineWalker::TraceFromStart(int type, double tolerance) {
  EmptyWorkingSets();
  int n = 0;
  if (m_startOnVertex)
    TraceFromVertex(type, m_startVertex, tolerance, n);
  else
    TraceFromPoint(type, tolerance, n);
  return n;
}

void QVRTqmFlowLineWalker::EmptyWorkingSets() {
  for (QVRTqmFlowSet* set : {&m_forward, &m_backward}) {
    // Empties each list but keeps the slots, so many starts can reuse a single allocation.
    for (auto& l : set->points) l.RemoveAll();
    for (auto& l : set->triangles) l.RemoveAll();
    for (auto& l : set->flowsPerTriangle) l.RemoveAll();
    for (auto& l : set->segmentFlows) l.RemoveAll();
    for (auto& l : set->segments) l.RemoveAll();
    set->count = 0;
  }
}

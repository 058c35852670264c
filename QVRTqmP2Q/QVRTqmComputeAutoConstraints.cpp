/*
 * Solves a scalar field over a triangulated polygon and turns the field's maxima and minima into
 * new constraints. Constraints given by the caller come in through SetP2QConstraints, which has to
 * precede Run for them to count. Run splits edges for them, closes border loops that carry no
 * fixed vertex, then numbers, solves and reads the extrema. The fans that close those loops stay
 * in the polygon until this object is destroyed. GetAutoConstraints then hands out the results
 * with a reference for the caller.
 */
#include "QVRTqmComputeAutoConstraints.h"

#include "QVRTqmCotangentField.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRPWXDebug.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Share of the diagonal of the polygon's box within which an extremum of a closed polygon's field
// must be the highest (lowest) value to make a constraint.
constexpr double kExtremumReach = 0.05;

}  // namespace

// Without a factory the threshold and resolution are not set here, and Run refuses to start.
QVRTqmComputeAutoConstraints::QVRTqmComputeAutoConstraints(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_polygon(polygon), m_field(new QVRTqmCotangentField(polygon, true)) {
  if (m_factory) {
    m_valueThreshold = 0.001;
    m_resolution = m_factory->GetResolution(0);
  }
}

// Takes the hole fans back out of the polygon, triangles before the vertices they use. Releasing
// the constraints drops only this object's reference, so those handed out by GetAutoConstraints
// live on with their holders.
QVRTqmComputeAutoConstraints::~QVRTqmComputeAutoConstraints() {
  if (m_polygon) {
    for (int t : m_holeFillTriangles.Vector()) m_polygon->RemoveTriangle(t);
    for (int v : m_holeFillVertices.Vector()) m_polygon->RemoveVertex(v);
    m_polygon->Compact();
  }
  for (QVRTqmP2QConstraint* c : m_autoConstraints.Vector())
    if (c) c->Release();
}

// Keeps the pointer, not a copy, so the list must outlive Run. A vertex listed twice keeps its
// first value: if it is in a constraint of value 0 and then in one of value 1, it stays at 0.
// Vertices from an earlier call also remain with their values.
void QVRTqmComputeAutoConstraints::SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  m_constraints = constraints;
  if (!constraints) return;
  std::unordered_set<int> listed = QVRTqmCotangentField::VertexSet(m_fixedVertices);
  for (const QVRTqmP2QConstraint* c : constraints->Vector()) {
    const QVRRawCollint* vertices = nullptr;
    if (!c || c->GetVerticesNum(vertices) == 0) continue;
    for (int v : vertices->Vector()) {
      if (!listed.insert(v).second) continue;
      m_fixedVertices.Append(v);
      m_fixedValues.Append(c->GetValue());
    }
  }
}

int QVRTqmComputeAutoConstraints::Run() {
  if (!m_polygon || !m_factory) return kRunFailed;
  // Taken before any hole is closed, so m_boundaryVertices also covers the loops that are filled
  // later; the extrema are filtered against this list.
  if (m_field->ListBorders(m_boundaryVertices, m_nbBorders) != 0) return kRunFailed;
  if (m_constraints) {
    if (m_field->SplitConstraintEdges(m_fixedVertices, QVRTqmCotangentField::VertexSet(m_fixedVertices), *m_constraints, m_splitTriangles) != 0)
      return kRunFailed;
    m_polygon->Refresh();
    m_polygon->Compact();
  }
  ClosedPolygone();
  QVRTqmPolygonSession session(m_polygon);
  return RunSteps();
}

int QVRTqmComputeAutoConstraints::RunSteps() {
  // Numbering follows the hole filling so that it takes in the fan vertices, and comes before any
  // value is set.
  m_field->Number();
  int loops = 0;
  // Lists the borders again: only loops left open by ClosedPolygone remain in this list.
  if (m_field->ListBorders(m_openBoundaryVertices, loops) != 0) return 1;
  if (m_fixedVertices.Size() != m_fixedValues.Size()) return 1;
  for (int i = 1; i <= m_fixedVertices.Size(); ++i) m_field->SetValue(m_fixedVertices[i], m_fixedValues[i]);
  const int result = ChooseAndSolve();
  if (result != 0) return result;
  MakeAutoConstraints();
  return 0;
}

// Closes each loop without a fixed vertex by a fan, provided there are at least two loops. A
// single loop is recorded but left open. No loop is singled out as the outer one: with three loops
// and no constraint, all three are closed. m_borderLoops has a slot for every loop, but only the
// first m_nbClosedHoles are filled.
void QVRTqmComputeAutoConstraints::ClosedPolygone() {
  std::vector<QVRRawCollint> loops;
  if (m_field->ReadBorderLoops(loops) != 0 || loops.empty()) return;
  m_nbBorders = static_cast<int>(loops.size());
  if (loops.size() == 1) {
    m_borderLoops.assign(1, loops[0]);
    return;
  }
  m_nbClosedHoles = 0;
  m_borderLoops.assign(loops.size(), QVRRawCollint());
  const std::unordered_set<int> fixed = QVRTqmCotangentField::VertexSet(m_fixedVertices);
  for (const QVRRawCollint& loop : loops) {
    bool constrained = false;
    std::vector<float> coordinates;
    for (int v : loop.Vector()) {
      constrained = constrained || fixed.count(v) != 0;
      float p[3] = {0.0f, 0.0f, 0.0f};
      m_polygon->GetVertexCoordinatesFloat(v, p);
      coordinates.insert(coordinates.end(), p, p + 3);
    }
    if (constrained) continue;
    m_borderLoops[m_nbClosedHoles++] = loop;
    QVRRawCollint fan = loop;
    m_field->FanFill(fan, loop.Size(), coordinates.data(), m_holeFillVertices, m_holeFillTriangles);
    m_polygon->Compact();
  }
  m_polygon->Compact();
}

// Picks the vertices to hold, then solves. Given constraints are held as they are; a polygon
// without triangles holds its whole open border; otherwise a single vertex is chosen by
// ComputeOneConstraint. Two or more given constraints must share one value, or the result is 1
// without a solve.
int QVRTqmComputeAutoConstraints::ChooseAndSolve() {
  const int given = m_constraints ? m_constraints->Size() : 0;
  int result = 0;
  if (given >= 1) {
    if (given >= 2) {
      const QVRTqmP2QConstraint* first = (*m_constraints)[1];
      const double reference = first ? first->GetValue() : 1.0;
      for (const QVRTqmP2QConstraint* c : m_constraints->Vector())
        if (c && !(c->GetValue() == reference)) return 1;
    }
    m_solveFixedVertices = m_fixedVertices;
    result = RunSkyLine_AutoOpen();
  } else if (!m_polygon->HasTriangles()) {
    m_solveFixedVertices.RemoveAll();
    // The border list can contain -1 entries, which are not vertices.
    for (int v : m_openBoundaryVertices.Vector())
      if (v != -1) m_solveFixedVertices.Append(v);
    m_solveFixedVertices.RemoveDuplicates();
    result = RunSkyLine_AutoOpen();
  } else {
    int vertex = -1;
    result = ComputeOneConstraint(vertex);
    if (result == 0 && vertex < 0) {
      QVRTqmP2QAlwaysOut() << " ON DEBRANCHE POUR COVORAGE EN ATTENDANT DE TROUVER UN CAS ===== " << "\n";
      return 1;
    }
    // No vertex to hold gives no field to read constraints from.
    if (result == 0 && vertex == 0) result = 1;
    if (result == 0) {
      m_chosenVertex = vertex;
      m_solveFixedVertices.RemoveAll();
      m_solveFixedVertices.Append(vertex);
      result = RunSkyLine_AutoOpen();
    }
    if (result == 0) {
      m_field->ComputeExtrema(m_field->GetValues(), QVRTqmCotangentField::VertexSet(m_boundaryVertices), m_maxima, m_minima, m_saddles);
      if (m_maxima.Size() >= 2) {
        // Restart from the highest peak, the first on a tie.
        int peak = m_maxima[1];
        for (int m : m_maxima.Vector())
          if (std::fabs(m_field->GetValue(m)) > std::fabs(m_field->GetValue(peak))) peak = m;
        m_chosenVertex = peak;
        // Clears the first solution, including the value at the peak, before the peak becomes the
        // held vertex.
        m_field->SetAllValues(0.0);
        m_solveFixedVertices.RemoveAll();
        m_solveFixedVertices.Append(peak);
        result = RunSkyLine_AutoOpen();
      }
    }
  }
  if (result != 0) QVRTqmP2QAlwaysOut() << "\n" << " SkyLine Error = " << result << "\n";
  return result;
}

void QVRTqmComputeAutoConstraints::MakeAutoConstraints() {
  const std::unordered_set<int> border = QVRTqmCotangentField::VertexSet(m_boundaryVertices);
  const std::unordered_set<int> fixed = QVRTqmCotangentField::VertexSet(m_fixedVertices);
  // Computed afresh, since any extrema found in ChooseAndSolve belong to the solve before the
  // restart.
  m_field->ComputeExtrema(m_field->GetValues(), border, m_maxima, m_minima, m_saddles);
  m_field->RemoveExtremaWithBoundaryRing(m_maxima, border, fixed);
  m_field->RemoveExtremaWithBoundaryRing(m_minima, border, fixed);
  if (border.empty()) {
    KeepDominantExtrema(m_maxima, 1.0);
    KeepDominantExtrema(m_minima, -1.0);
  }
  QVRRawCollint extrema = m_minima;
  extrema.Append(m_maxima);
  // A vertex found both as minimum and maximum gives only one constraint.
  extrema.RemoveDuplicates();
  const bool given = m_constraints && m_constraints->Size() > 0;
  for (int v : extrema.Vector()) {
    if (given && fixed.count(v)) continue;
    QVRTqmP2QConstraint* c = new QVRTqmP2QConstraint;
    c->AddVertex(v);
    c->SetValue(m_field->GetValue(v));
    m_autoConstraints.Append(c);
  }
}

// On a closed polygon the field's source is its curvature: scan noise of a fixed amplitude
// outweighs it on a fine tessellation and leaves extrema a few triangles apart, each of which
// would be held as a constraint. An extremum is kept only when no vertex within kExtremumReach of
// the diagonal has a value beyond it (`sign` 1 for maxima, -1 for minima).
void QVRTqmComputeAutoConstraints::KeepDominantExtrema(QVRRawCollint& extrema, double sign) const {
  if (extrema.Size() < 2) return;
  const int count = m_field->GetVertexCount();
  const int* numbers = m_field->GetVertexNumbers();
  std::vector<QVRMathPoint> points(static_cast<size_t>(count));
  QVRMathPoint low(1e300, 1e300, 1e300), high(-1e300, -1e300, -1e300);
  for (int i = 0; i < count; ++i) {
    m_polygon->GetVertexCoordinates(numbers[i], points[i]);
    for (int k = 0; k < 3; ++k) {
      low[k] = std::fmin(low[k], points[i][k]);
      high[k] = std::fmax(high[k], points[i][k]);
    }
  }
  // With a diagonal of 200 the reach is 10: a maximum of 0.9 is dropped if a vertex 8 away has
  // 0.95, but kept if that vertex is 12 away.
  const double reach = kExtremumReach * low.DistanceTo(high);
  QVRRawCollint kept;
  for (int v : extrema.Vector()) {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(v, p);
    // The sign lets one comparison serve both kinds: a minimum of -0.8 is tested as 0.8. Every
    // vertex is compared, not just the other extrema, and equal values do not exclude each other.
    const double value = sign * m_field->GetValue(v);
    bool dominant = true;
    for (int i = 0; i < count && dominant; ++i)
      dominant = numbers[i] == v || sign * m_field->GetValue(numbers[i]) <= value || points[i].DistanceTo(p) > reach;
    if (dominant) kept.Append(v);
  }
  extrema = kept;
}

// Each constraint gets an extra reference that the receiver has to release. The list is emptied
// first, and the return value is the number of constraints now in it.
int QVRTqmComputeAutoConstraints::GetAutoConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) {
  constraints.RemoveAll();
  for (QVRTqmP2QConstraint* c : m_autoConstraints.Vector()) {
    if (!c) continue;
    c->AddRef();
    constraints.Append(c);
  }
  return constraints.Size();
}

int QVRTqmComputeAutoConstraints::RunSkyLine_AutoClose() { return 0; }

void QVRTqmComputeAutoConstraints::EstimateValue() {}

bool QVRTqmComputeAutoConstraints::VertexOnBoundary(int vertex) const {
  // Locate gives 0 for an absent value. The vertices of a closed hole do not count as boundary
  // once the open borders have been listed.
  return vertex != -1 && m_openBoundaryVertices.Locate(vertex) != 0;
}

// Marks maxima in red, minima in blue and saddles in green. After a full run the maxima and minima
// are the filtered ones, whereas the saddles are shown as found.
void QVRTqmComputeAutoConstraints::VisuCriticalPoints(QVRGeoFactory* factory) {
  if (!factory || !m_polygon) return;
  const struct {
    const QVRRawCollint* list;
    int r, g, b;
  } kinds[] = {{&m_maxima, 15, 0, 0}, {&m_minima, 0, 0, 15}, {&m_saddles, 0, 15, 0}};
  for (const auto& kind : kinds)
    for (int v : kind.list->Vector()) {
      QVRMathPoint p;
      if (m_polygon->GetVertexCoordinates(v, p)) QVRPWXDebug::PutColor(factory->CreatePoint(p), kind.r, kind.g, kind.b);
    }
}

double QVRTqmComputeAutoConstraints::GetWeightOnEdge(int a, int b, unsigned char half) {
  return m_field->GetWeightOnEdge(a, b, half != 0);
}

unsigned char QVRTqmComputeAutoConstraints::GetOppositeAngle(int a, int b, int triangle[3], double& angle) {
  return m_field->GetOppositeAngle(a, b, triangle, angle) ? 1 : 0;
}

// Gives the corner facing edge a-b, or 0 when the triangle lacks either end. For corners 4, 7, 9
// the edge 4-9 gives 7, while 4-5 matches one corner only and gives 0.
int QVRTqmComputeAutoConstraints::GetOppositeVertex(int a, int b, int triangle) {
  int corners[3];
  if (!m_polygon || !m_polygon->GetTriangle(triangle, corners)) return 0;
  int third = 0, found = 0;
  for (int c : corners) {
    if (c == a || c == b)
      ++found;
    else
      third = c;
  }
  return found == 2 ? third : 0;
}

double QVRTqmComputeAutoConstraints::GetCotWeightFormula(int a, int b) { return 0.5 * GetWeightOnEdge(a, b, 0); }

int QVRTqmComputeAutoConstraints::RunSkyLine() {
  return m_field->Solve(QVRTqmCotangentField::Kind::Dirichlet, m_fixedVertices, false);
}

int QVRTqmComputeAutoConstraints::RunSkyLine_AutoOpen() {
  // Holds m_solveFixedVertices, which ChooseAndSolve must fill beforehand, whereas RunSkyLine
  // holds the given fixed vertices directly.
  return m_field->Solve(QVRTqmCotangentField::Kind::Opening, m_solveFixedVertices, false);
}

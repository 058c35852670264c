/*
 * Computes a scalar field on the vertices of a polygon from constraint values, then its extrema,
 * saddles and field vectors per triangle. Run first repairs the mesh, splits edges between
 * constraints and closes holes, then numbers the vertices, writes the constraint values, chooses a
 * solve and derives the rest. Constraints and modes must be set before Run, and the getters read
 * its results afterwards. Hole fills stay in the caller's polygon until the destructor takes them
 * out, so the polygon must outlive this object.
 */
#include "QVRTqmHarmonicField.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmCotangentField.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXDebug.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTimes.h"

#include <unordered_set>

namespace {

constexpr int kFieldVectorTimer = 4;

// For an empty vector data() may return a pointer that is not null; here empty surely gives null.
template <class T>
T* DataOrNull(std::vector<T>& v) {
  return v.empty() ? nullptr : v.data();
}

void ShowDebugPoint(QVRGeoFactory* factory, QVRFyrPolygon* polygon, int vertex, int r, int g, int b) {
  QVRMathPoint p;
  if (!polygon->GetVertexCoordinates(vertex, p)) return;
  QVRPWXDebug::PutColor(factory->CreatePoint(p), r, g, b);
}

}  // namespace

QVRTqmHarmonicField::QVRTqmHarmonicField(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                         QVRSoftwareConfiguration* configuration)
    : m_factory(factory), m_polygon(polygon), m_field(new QVRTqmCotangentField(polygon, false)) {
  m_configuration = QVRTqmSettleConfiguration(configuration, m_ownedConfiguration);
}

QVRTqmHarmonicField::~QVRTqmHarmonicField() {
  if (m_polygon) {
    // Give the caller back the polygon without the hole fills.
    for (int t : m_fillTriangles.Vector()) m_polygon->RemoveTriangle(t);
    for (int v : m_fillVertices.Vector()) m_polygon->RemoveVertex(v);
    // Compacting closes the gaps in the numbering, so vertex and triangle numbers handed out
    // earlier may no longer fit the polygon.
    m_polygon->Compact();
  }
}

void QVRTqmHarmonicField::SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) { m_constraints = constraints; }

// List, values and set change together, so that a vertex and its value share a position. Adding a
// listed vertex again keeps its first value: 7 with 1.0 and then 7 with 2.0 leaves 1.0. To change
// it, remove the vertex first; removal ignores the value.
void QVRTqmHarmonicField::SetConstraintValue(int vertex, double value, bool add) {
  const bool listed = m_constrainedSet.count(vertex) != 0;
  if (add) {
    if (listed) return;
    m_constrainedVertices.Append(vertex);
    m_constrainedValues.Append(value);
    m_constrainedSet.insert(vertex);
  } else if (listed) {
    const int pos = m_constrainedVertices.Locate(vertex);
    m_constrainedVertices.RemovePosition(pos);
    if (pos <= m_constrainedValues.Size()) m_constrainedValues.RemovePosition(pos);
    m_constrainedSet.erase(vertex);
  }
}

// Holes are filled for the solve all the same; the flag keeps the fills and closed borders out of
// the mesh data.
void QVRTqmHarmonicField::SetDiscardHoleFill(bool discard) { m_discardHoleFill = discard; }
// Mode 1, or a loop of fewer than 9 distinct vertices, takes the fan fill and mode 2 the fill hole
// operator. Other modes try the one hole filler first and fall back to the operator.
void QVRTqmHarmonicField::SetHoleFillingMode(int mode) { m_holeFillingMode = mode; }
void QVRTqmHarmonicField::SetAutoConstraintMode(bool mode) { m_autoConstraintMode = mode; }
// When true, the search for broken fans is skipped, so it may be set only for a polygon known to
// be manifold.
void QVRTqmHarmonicField::SetKnownManifold(bool known) { m_knownManifold = known; }

bool QVRTqmHarmonicField::IsConstrained(int vertex) const { return m_constrainedSet.count(vertex) != 0; }

int QVRTqmHarmonicField::Run() {
  if (m_runDone) return m_runResult;
  // Set before the steps run, so a failed run is not repeated either: later calls return the same
  // result, whatever the setters changed in between.
  m_runDone = true;
  m_runResult = RunSteps();
  return m_runResult;
}

int QVRTqmHarmonicField::RunSteps() {
  if (!m_polygon || !m_factory) return kRunFailed;
  QVRIPolyMesh* view = nullptr;
  const bool viewed = m_polygon->GetPolyMesh(view, 0);
  m_polyMesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
  if (!viewed || !m_polyMesh) return kRunFailed;
  // Holes are listed on the polygon as given; the compactions that follow renumber them along with
  // the other lists.
  FindHoles();
  RemoveNonManifoldVertices();
  // These are the borders before any hole is closed. The second listing, after the closing, gives
  // those still open, and its count replaces this one.
  if (ComputeVertexOnBoundary(m_initialLoops) != 0) return kRunFailed;
  if (DensificationOfMesh() != 0) return kRunFailed;
  ClosedPolygone();

  QVRTqmPolygonSession session(m_polygon);
  // Numbering waits until splits and fills are done, since both change the elements it has to
  // cover.
  m_field->Number();
  if (ComputeVertexOnBoundary(m_openLoops) != 0) return kRunFailed;
  if (m_constrainedVertices.Size() != m_constrainedValues.Size()) return kRunFailed;
  int result = WriteConstraintValues();
  if (result == 0) result = ChooseAndRunSolve();
  if (result != 0) {
    ReportSolveFailure(result);
    return result;
  }
  ComputeExtrema(m_maxima, m_minima, m_saddles);
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    *out << " Nbre de points critiques =============== " << "\n"
         << " Nbre of Max    = " << m_maxima.Size() << "\n"
         << " Nbre of Min    = " << m_minima.Size() << "\n"
         << " Nbre of Saddle = " << m_saddles.Size() << "\n\n";
  }
  QVRResetTimes(kFieldVectorTimer);
  ComputeFieldVectors();
  CheckFieldOrientation(DataOrNull(m_gradients), DataOrNull(m_isoVectors));
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double elapsed = 0.0, cpu = 0.0;
    QVRGetTimes(kFieldVectorTimer, elapsed, cpu);
    *out << " Time for Compute Field Vector  = " << cpu / 1000.0 << "\n";
  }
  ShowCriticalPoints(m_factory);
  return kRunDone;
}

int QVRTqmHarmonicField::WriteConstraintValues() {
  if (!m_constraints) return 0;
  // This must come before the values are written: after its own solve it sets the whole field back
  // to zero.
  const int result = ComputeAutoConstraintValues();
  if (result != 0) return result;
  // Later constraints overwrite earlier ones on shared vertices.
  for (int i = 1; i <= m_constraints->Size(); ++i) {
    const QVRTqmP2QConstraint* c = (*m_constraints)[i];
    const QVRRawCollint* vertices = nullptr;
    if (!c || c->GetVerticesNum(vertices) == 0) continue;
    for (int v : vertices->Vector()) m_field->SetValue(v, c->GetValue());
  }
  return 0;
}

int QVRTqmHarmonicField::ChooseAndRunSolve() {
  int result = 0;
  bool openingRan = false;
  // Constraints of equal value would give a constant field in a plain Dirichlet solve, so the
  // opening solve is used with the constrained vertices as its set.
  if (m_constraints && ConstraintsWithoutContrast()) {
    m_openingUsed = true;
    m_openingSet = m_constrainedVertices;
    result = RunSkyLine_AutoOpen();
    openingRan = true;
  }
  if (!m_autoConstraintMode) return openingRan ? result : RunSkyLine();
  m_openingUsed = true;
  if (!m_polygon->IsClosed213()) {
    m_openingSet.RemoveAll();
    // Loops are separated by -1 and repeat their first vertex at the end: 4 5 6 4 -1 becomes 4 5 6
    // once duplicates are removed.
    for (int v : m_openLoops.Vector())
      if (v != -1) m_openingSet.Append(v);
    m_openingSet.RemoveDuplicates();
    return RunSkyLine_AutoOpen();
  }
  m_openingSet.RemoveAll();
  QVRRawCollint flattest;
  bool flag = false;
  ComputeFlattestVertex(flattest, flag);
  // Success shows only in the list, as ComputeFlattestVertex returns 1 on every path. A first
  // entry of 0 means that no vertex was chosen.
  if (flattest.IsEmpty() || flattest[1] <= 0) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
      *out << " ON DEBRANCHE POUR COVORAGE EN ATTENDANT DE TROUVER UN CAS ===== " << "\n";
    return 1;
  }
  m_openingVertex = flattest[1];
  return ComputeAutoOpeningVertex(m_openingVertex, 0.0, 1);
}

// The caller must have checked that m_constraints is not null. One constraint alone has nothing to
// differ from; an empty list returns false.
bool QVRTqmHarmonicField::ConstraintsWithoutContrast() const {
  const QVRListPtrQVRTqmP2QConstraint& list = *m_constraints;
  if (list.Size() == 1) return true;
  if (list.Size() < 1) return false;
  // Entries may be null: compare with the first entry that is not.
  const QVRTqmP2QConstraint* first = nullptr;
  for (int i = 1; i <= list.Size(); ++i) {
    const QVRTqmP2QConstraint* c = list[i];
    if (!c) continue;
    // Values 1.0 and 1.0005 count as equal, 1.0 and 1.002 do not. The negated comparison makes a
    // NaN count as a difference.
    if (!first)
      first = c;
    else if (!(std::fabs(c->GetValue() - first->GetValue()) <= 0.001))
      return false;
  }
  return true;
}

// Constrained vertices are shown in red, maxima in green and minima in blue. Extrema are there
// only if an earlier opening solve of this run got far enough to compute them.
void QVRTqmHarmonicField::ReportSolveFailure(int result) {
  for (int v : m_constrainedVertices.Vector()) ShowDebugPoint(m_factory, m_polygon, v, 15, 0, 0);
  for (int v : m_maxima.Vector()) ShowDebugPoint(m_factory, m_polygon, v, 0, 15, 0);
  for (int v : m_minima.Vector()) ShowDebugPoint(m_factory, m_polygon, v, 0, 0, 15);
  QVRTqmP2QAlwaysOut() << "\n" << " SkyLine Error = " << result << "\n" << "\n";
}

int QVRTqmHarmonicField::RunSkyLine() { return m_field->Solve(QVRTqmCotangentField::Kind::Dirichlet, m_constrainedVertices, true); }

// Reads m_openingSet, which the caller must fill beforehand.
int QVRTqmHarmonicField::RunSkyLine_AutoOpen() {
  return m_field->Solve(QVRTqmCotangentField::Kind::Opening, m_openingSet, true);
}

void QVRTqmHarmonicField::GetVertexValues(int& count, double*& values, QVRRawCollint& fillTriangles) {
  count = m_field->GetVertexCount();
  values = m_field->GetValues();
  fillTriangles.RemoveAll();
  fillTriangles.Append(m_fillTriangles);
}

// Several members are pointers into this object or its field, so the data must not be used after
// it is destroyed.
void QVRTqmHarmonicField::GetMeshData(QVRTqmFieldMeshData& data) {
  data.m_vertexCount = m_field->GetVertexCount();
  data.m_vertexNumbers = m_field->GetVertexNumbers();
  data.m_numberBound = m_field->GetNumberBound();
  data.m_inverseMap = m_field->GetInverseMap();
  data.m_triangleCount = m_field->GetTriangleCount();
  data.m_openLoopCount = m_openLoopCount;
  data.m_borderCount = m_borderCount;
  data.m_openLoops = m_openLoops;
  data.m_initialLoops = m_initialLoops;
  // With the fills discarded, both lists in data stay as the caller passed them.
  if (!m_discardHoleFill) {
    data.m_fillTriangles = m_fillTriangles;
    data.m_fillVertices = m_fillVertices;
  }
  data.m_closedBorderCount = m_closedBorderCount;
  // The vector has a slot for each loop read, but only the first m_closedBorderCount are used: of
  // 3 loops with one through a constrained vertex, 2 count.
  data.m_closedBorders = m_closedBorderCount > 0 ? DataOrNull(m_closedBorders) : nullptr;
}

void QVRTqmHarmonicField::GetTriangleFieldVectors(QVRTqmTriangleFieldVectors& vectors) {
  vectors.m_triangleCount = static_cast<int>(m_gradients.size());
  vectors.m_gradients = DataOrNull(m_gradients);
  vectors.m_isoVectors = DataOrNull(m_isoVectors);
  vectors.m_centroids = DataOrNull(m_centroids);
}

void QVRTqmHarmonicField::GetCriticalPoints(QVRTqmCriticalPointLists& lists) {
  lists.m_maxima = m_maxima;
  lists.m_minima = m_minima;
  lists.m_saddles = m_saddles;
  // The vertex lists are replaced but the values are appended, so the value lists must come in
  // empty to match them by position.
  for (int v : m_maxima.Vector()) lists.m_maximumValues.Append(m_field->GetValue(v));
  for (int v : m_minima.Vector()) lists.m_minimumValues.Append(m_field->GetValue(v));
  for (int v : m_saddles.Vector()) lists.m_saddleValues.Append(m_field->GetValue(v));
  lists.m_constrainedVertices = m_constrainedVertices;
}

// Cuts the flat coordinate list at its separators: two loops stored as A, separator, B, separator
// give the groups A and B. Without coordinates there is still one empty group. The groups belong
// to this object and are rebuilt at the next call.
void QVRTqmHarmonicField::GetValueGroups(int& count, QVRRawColldouble*& groups) {
  m_groups.clear();
  const std::vector<double>& coords = m_closedBorderCoordinates.Vector();
  // The last entry is always a separator: it is not looked at.
  const size_t n = coords.empty() ? 0 : coords.size() - 1;
  m_groups.emplace_back();
  for (size_t i = 0; i < n; ++i) {
    if (coords[i] == m_separator)
      m_groups.emplace_back();
    else
      m_groups.back().Append(coords[i]);
  }
  count = static_cast<int>(m_groups.size());
  groups = m_groups.data();
}

/*
 * Reduces the triangles of a polygon through its poly mesh view while keeping those that touch
 * constraint or sharp edge vertices. Run first has ExtractConstraintTriangles list the triangles
 * that may change, then sets up the platform decimator for the chosen mode and runs it on that
 * list, or on everything when there is no list. After a decimation that succeeds,
 * UpdateConstraintVerticesNum compacts the polygon and finds each recorded vertex again by its
 * position, since compaction renumbers the vertices. The constraints are rewritten in place, while
 * the sharp edge scans are rebuilt as a new set.
 */
#include "QVRTqmDecimatePolygon.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyDecimateOper.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr char kNotAVertex[] = "@@@@ Erreur dans la projection -> ce n'est pas un vertex\n";

/// Decimation types and stopping criteria of the platform's decimator.
constexpr int kKeepVertexPositions = 1;
constexpr int kLeastErrorPosition = 0;
constexpr int kStopAtTriangleCount = 1;
constexpr int kStopAtChordalDeviation = 2;

// A null set and an empty one both count as having no sharp edges.
bool HasScans(const QVRFyrSetOfScans* scans) { return scans && scans->GetNbScans() > 0; }

bool HasConstraints(const QVRListPtrQVRTqmP2QConstraint* constraints) { return constraints && constraints->Size() > 0; }

/// The number of the polygon's vertex at `position` after compaction, or 0 when no vertex lies
/// there (the text is printed).
int VertexAt(QVRFyrPolygon* polygon, const QVRMathPoint& position, bool known) {
  QVRMathPoint foot;
  int kind = -1, number = 0, second = 0;
  // A hit needs both a zero return and kind 0; kind starts at -1, so a value left untouched is not
  // taken for a vertex.
  if (known && polygon->LocatePoint(foot, position, kind, number, second, 0.0) == 0 && kind == 0) return number;
  QVRTqmServicesAlwaysOut() << kNotAVertex;
  return 0;
}

/// Recorded position of a vertex before compaction; `known` is false for a number that was not a
/// live vertex.
struct Recorded {
  QVRMathPoint position;
  bool known;
};

// A number that is not a vertex still gives an entry, with known false, so that ranks in the
// recorded lists match those in the constraint or scan.
Recorded Record(QVRFyrPolygon* polygon, int vertex) {
  Recorded r{QVRMathPoint(), false};
  r.known = polygon->GetVertexCoordinates(vertex, r.position);
  return r;
}

}  // namespace

QVRTqmDecimatePolygon::QVRTqmDecimatePolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon, int)
    : m_factory(factory), m_polygon(polygon) {}

// Remove is not called on the sharp edges, so a set rebuilt by UpdateConstraintVerticesNum stays
// in the factory after this object is gone.
QVRTqmDecimatePolygon::~QVRTqmDecimatePolygon() {
  m_list1.RemoveAll();
  m_list2.RemoveAll();
  m_list3.RemoveAll();
  m_factory = nullptr;
  m_polygon = nullptr;
  m_originPolygon = nullptr;
  m_constraints = nullptr;
  m_sharpEdges = nullptr;
}

// Mode 1 stops at a triangle count and keeps vertex positions, mode 2 stops at the chordal
// deviation, and any other value stops at the count with the least error position. Run reads the
// deviation in mode 2 only.
void QVRTqmDecimatePolygon::SetModeDecimate(int mode, int triangles, double chordalDeviation,
                                            unsigned char freezeBoundary) {
  m_mode = mode;
  m_nbTriangles = triangles;
  m_chordalDeviation = chordalDeviation;
  m_freezeBoundary = freezeBoundary;
}

void QVRTqmDecimatePolygon::SetOriginPolygon(QVRFyrPolygon* origin) { m_originPolygon = origin; }

// The list is not copied: Run writes the new vertex numbers into the constraints it points to.
void QVRTqmDecimatePolygon::SetAndModifyP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  m_constraints = constraints;
}

// Run may remove this set from the factory and keep a rebuilt one in its place, after which the
// caller's pointer must no longer be used.
void QVRTqmDecimatePolygon::SetSharpEdges(QVRFyrSetOfScans* sharpEdges) { m_sharpEdges = sharpEdges; }

// Marks every triangle around a constraint or sharp edge vertex as kept and returns the others.
// With 5 triangles of which 2 and 4 are kept, the list is 1, 3, 5. A result of 0 with a null list
// means that nothing restricts the decimation; -1 means that a constraint gave no vertex list.
int QVRTqmDecimatePolygon::ExtractConstraintTriangles(std::unique_ptr<QVRRawCollint>& freeTriangles) {
  freeTriangles.reset();
  // Sharp edges are kept as well when no constraint is given: their scans are renumbered too.
  if (!m_originPolygon || !m_polygon || (!m_constraints && !HasScans(m_sharpEdges))) return 0;
  const int bound = m_originPolygon->GetNbTriangles(true);
  // Triangle numbers start at 1, hence the extra slot; the range test in keepAround protects this
  // array from numbers above the origin's bound.
  std::vector<unsigned char> kept(bound + 1, 0);
  auto keepAround = [&](int vertex) {
    QVRRawCollint around;
    m_polygon->GetTrianglesAroundVertex(vertex, around);
    for (int t : around.Vector())
      if (t >= 1 && t <= bound) kept[t] = 1;
  };
  if (m_constraints)
    for (int c = 1; c <= m_constraints->Size(); ++c) {
      QVRTqmP2QConstraint* constraint = (*m_constraints)[c];
      if (!constraint) continue;
      const QVRRawCollint* vertices = nullptr;
      constraint->GetVerticesNum(vertices);
      if (!vertices) return -1;
      for (int v : vertices->Vector()) keepAround(v);
    }
  if (HasScans(m_sharpEdges))
    for (int s = 1; s <= m_sharpEdges->GetNbScans(); ++s) {
      const QVRFyrScan* scan = m_sharpEdges->GetScan(s);
      for (int k = 1; scan && k <= scan->GetNbPoints(); ++k)
        keepAround(m_polygon->GetVertexOfPoint(scan->GetPointNumber(k)));
    }
  freeTriangles = std::make_unique<QVRRawCollint>(bound);
  for (int t = 1; t <= bound; ++t)
    if (!kept[t]) freeTriangles->Append(t);
  return 0;
}

int QVRTqmDecimatePolygon::Run() {
  if (!m_polygon || !m_factory) return kRunFailed;
  // The origin polygon gives the bound of the triangle numbers and the vertices of the scan
  // points, so neither constraints nor sharp edges can be handled without it.
  if ((HasConstraints(m_constraints) || HasScans(m_sharpEdges)) && !m_originPolygon) {
    QVRTqmReportBadInput("QVRTqmDecimatePolygon::Run", "constraints or sharp edges without origin polygon");
    return kRunBadConstraints;
  }
  std::unique_ptr<QVRRawCollint> freeTriangles;
  if (const int extracted = ExtractConstraintTriangles(freeTriangles)) return extracted;

  // Lives until Run returns, so it spans the compaction and the renumbering as well as the
  // decimation.
  QVRTqmPolygonSession session(m_polygon);
  QVRIPolyMesh* rawView = nullptr;
  m_polygon->GetPolyMesh(rawView, 0);
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawView);
  if (!view) return kRunDone;

  QVRPolyDecimateOper decimation(view.Get(), nullptr);
  const int keptCount = freeTriangles ? m_polygon->GetNbTriangles(true) - freeTriangles->Size() : 0;
  m_targetUsed = 0;
  if (m_mode == 1) {
    // The kept triangles stay whatever the target: a target below them is raised to their count
    // (the free ones are then decimated as far as allowed), never passed on as a negative count.
    m_targetUsed = std::max(m_nbTriangles, keptCount);
    if (m_targetUsed != m_nbTriangles)
      QVRTqmServicesAlwaysOut() << " Decimation : target " << m_nbTriangles << " below the " << keptCount
                                << " kept triangles, raised to " << m_targetUsed << "\n";
    // The decimator counts only the free triangles, so the kept ones are taken off. With 30 kept,
    // a target of 50 passes 20, and a target of 20 is raised to 30 and passes 0.
    decimation.SetTriangleCount(m_targetUsed - keptCount);
    decimation.SetDecimationType(kKeepVertexPositions);
    decimation.SetStoppingCriterion(kStopAtTriangleCount);
  } else if (m_mode == 2) {
    decimation.SetDecimationType(kKeepVertexPositions);
    decimation.SetChordalDeviation(m_chordalDeviation);
    decimation.SetStoppingCriterion(kStopAtChordalDeviation);
  } else {
    decimation.SetTriangleCount(m_nbTriangles);
    decimation.SetDecimationType(kLeastErrorPosition);
    decimation.SetStoppingCriterion(kStopAtTriangleCount);
  }
  if (m_freezeBoundary) decimation.SetFreezeBoundary(1);

  // A value set apart from the decimator's own results: it tells an exception, which is printed,
  // from an ordinary negative failure.
  const int raised = INT_MIN;
  const int result = QVRTqmGuardedCall(
      raised, [&] { return freeTriangles ? decimation.RunOnSelectedTriangles(*freeTriangles) : decimation.Run(); });
  freeTriangles.reset();
  // The view is given back before UpdateConstraintVerticesNum compacts the polygon.
  view.Reset();
  if (result == raised) {
    QVRTqmServicesAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
    return kRunFailed;
  }
  if (result < 0) return kRunFailed;
  return UpdateConstraintVerticesNum();
}

// Returns 0 when done or when there is nothing to renumber, 1 when a vertex is not found again,
// and -1 when a polygon is missing.
int QVRTqmDecimatePolygon::UpdateConstraintVerticesNum() {
  if (!HasConstraints(m_constraints) && !HasScans(m_sharpEdges)) return 0;
  if (!m_polygon || !m_originPolygon) return -1;

  // Positions before the compaction renumbers the vertices.
  std::vector<std::vector<Recorded>> constraintPositions(m_constraints ? m_constraints->Size() : 0);
  // The recorded lists count from 0 and the platform lists from 1, hence the + 1 here and in the
  // loops below.
  for (size_t c = 0; c < constraintPositions.size(); ++c) {
    const QVRTqmP2QConstraint* constraint = (*m_constraints)[static_cast<int>(c) + 1];
    const QVRRawCollint* vertices = nullptr;
    if (constraint) constraint->GetVerticesNum(vertices);
    if (vertices)
      for (int v : vertices->Vector()) constraintPositions[c].push_back(Record(m_polygon, v));
  }
  std::vector<std::vector<Recorded>> scanPositions(HasScans(m_sharpEdges) ? m_sharpEdges->GetNbScans() : 0);
  for (size_t s = 0; s < scanPositions.size(); ++s) {
    const QVRFyrScan* scan = m_sharpEdges->GetScan(static_cast<int>(s) + 1);
    for (int k = 1; scan && k <= scan->GetNbPoints(); ++k)
      scanPositions[s].push_back(Record(m_polygon, m_originPolygon->GetVertexOfPoint(scan->GetPointNumber(k))));
  }

  // From here on the old vertex numbers mean nothing; only the recorded positions lead back to the
  // vertices.
  m_polygon->Compact();

  int result = 0;
  for (size_t c = 0; c < constraintPositions.size(); ++c) {
    QVRTqmP2QConstraint* constraint = (*m_constraints)[static_cast<int>(c) + 1];
    for (size_t k = 0; k < constraintPositions[c].size(); ++k) {
      const int vertex = VertexAt(m_polygon, constraintPositions[c][k].position, constraintPositions[c][k].known);
      if (vertex == 0) {
        // The miss ends this constraint only. The following ones are still renumbered, but the
        // result of 1 then returns before the scans are rebuilt.
        result = 1;
        break;
      }
      constraint->ReplaceVertexNum(static_cast<int>(k) + 1, vertex);
    }
  }
  if (result != 0) return result;
  QVRGeoFactoryProtected* factory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!factory || scanPositions.empty()) return 0;

  // The new set is filled completely before the old one is touched, so an early return leaves
  // m_sharpEdges as it was.
  QVRTqmFactoryObjectGuard<QVRFyrSetOfScans> rebuilt(factory, factory->CreateFyrSetOfScans(), 0);
  if (!rebuilt) return 0;
  for (const std::vector<Recorded>& positions : scanPositions) {
    QVRFyrScan* scan = factory->CreateFyrScan(m_polygon);
    if (!scan) continue;
    // Added before it is filled, so that the scan already belongs to the guarded set if a point is
    // not found.
    rebuilt->AddScan(scan);
    for (const Recorded& r : positions) {
      const int vertex = VertexAt(m_polygon, r.position, r.known);
      if (vertex == 0) return 1;
      scan->AddPointNumber(m_polygon->GetPointOfVertex(vertex));
    }
  }
  if (rebuilt->GetNbScans() == 0) return 0;
  // Going from the last scan to the first keeps the remaining numbers valid even if a removal
  // shifts those that follow.
  for (int s = m_sharpEdges->GetNbScans(); s >= 1; --s) m_factory->Remove(m_sharpEdges->GetScan(s), 0);
  m_factory->Remove(m_sharpEdges, 0);
  m_sharpEdges = rebuilt.Release();
  return 0;
}

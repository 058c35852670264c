/*
 * Builds lists of vertices that carry a value, mostly +1.0 against -1.0, on the borders or inside
 * a region's polygon. `NewRun` sends a closed polygon to the automatic computer; otherwise
 * `SortBoundariesInCC` ranks the border loops by length and `ChooseCase` picks a builder from the
 * counts of loops and boundaries. The sorting must come first, because the builders read the
 * collections it fills. Those collections are parallel, 1-based and longest first. Finished
 * constraints gather in `m_constraints`, which the generator owns, while the polygon and factory
 * are borrowed.
 */
#include "QVRTqmP2QConstraintsGenerator.h"

#include "QVRTqmComputeAutoConstraints.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshRegionsConnexityServices.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathBox.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// Indices are 1-based. The entries are untyped pointers, so the cast relies on
// `SortBoundariesInCC` having stored collections of boundaries there.
QVRRawCollPV* Component(QVRRawCollPV* components, int i) {
  if (!components || i < 1 || i > components->Size()) return nullptr;
  return static_cast<QVRRawCollPV*>((*components)[i]);
}

// An index out of range gives null, which the constraint builders turn into a failure, so callers
// need not check the size first.
const QVRTqmMeshRegionBoundary* BoundaryAt(QVRRawCollPV* component, int i) {
  if (!component || i < 1 || i > component->Size()) return nullptr;
  return static_cast<const QVRTqmMeshRegionBoundary*>((*component)[i]);
}


}  // namespace

QVRTqmP2QConstraintsGenerator::QVRTqmP2QConstraintsGenerator(QVRGeoFactory* factory,
                                                             QVRTqmMeshRegionsConnexity* connexity,
                                                             QVRTqmMeshRegion* region)
    : m_factory(factory), m_region(region) {
  // Without a region no reference is taken on the connexity and no list is created; the later
  // methods test these members before using them.
  if (!region) return;
  m_polygon = region->GetSubPolygon();
  m_connexity = connexity;
  // Balanced by the `Release` in the destructor.
  if (m_connexity) m_connexity->AddRef();
  m_constraints = new (std::nothrow) QVRListPtrQVRTqmP2QConstraint();
}

// The outer collections own their inner ones, so these are deleted first. The boundaries listed
// inside the components are not deleted, as they are not owned here.
QVRTqmP2QConstraintsGenerator::~QVRTqmP2QConstraintsGenerator() {
  if (m_connexity) m_connexity->Release();
  if (m_constraints) {
    ClearListOfConstr(*m_constraints);
    delete m_constraints;
  }
  if (m_components) {
    for (void* c : m_components->Vector()) delete static_cast<QVRRawCollPV*>(c);
    delete m_components;
  }
  if (m_loops) {
    for (void* l : m_loops->Vector()) delete static_cast<QVRRawCollint*>(l);
    delete m_loops;
  }
  delete m_pointCounts;
  delete m_lengths;
}

int QVRTqmP2QConstraintsGenerator::AddRef() { return ++m_refCount; }

void QVRTqmP2QConstraintsGenerator::Release() {
  // The object may be gone after this call, so the caller must not use its pointer again without
  // holding another reference.
  if (--m_refCount <= 0) delete this;
}

// Succeeds without building anything; the constraints are built by `NewRun`.
QVRDylDiag QVRTqmP2QConstraintsGenerator::Run() { return QVRDylDiag_OK; }

int QVRTqmP2QConstraintsGenerator::GetListOfConstraints(QVRListPtrQVRTqmP2QConstraint*& constraints) const {
  if (!m_constraints) {
    QVRTqmSegmentationAlwaysOut() << "@@@@@ Error in QVRTqmP2QConstraintsGenerator::GetListOfConstraints()\n"
                                  << "Empty Constraints List.\n";
    return 0;
  }
  // Hands out the generator's own list, not a copy: it dies with the generator and changes with
  // later builds. A return of 0 can mean an empty list as well as no list, and in the latter case
  // the argument is left untouched.
  constraints = m_constraints;
  return m_constraints->Size();
}

// Gives back the one reference the list holds on each entry, then empties it. The list object
// itself survives.
void QVRTqmP2QConstraintsGenerator::ClearListOfConstr(QVRListPtrQVRTqmP2QConstraint& constraints) {
  for (QVRTqmP2QConstraint* c : constraints.Vector())
    if (c) c->Release();
  constraints.RemoveAll();
}

// Drops what was built so that a builder can start again; a list pointer obtained earlier remains
// valid.
void QVRTqmP2QConstraintsGenerator::ReplaceConstraintList() {
  if (m_constraints) ClearListOfConstr(*m_constraints);
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::AppendConstraint(QVRTqmP2QConstraint* constraint) {
  if (!constraint || !m_constraints) return QVRDylDiag_NoMemory;
  // No `AddRef` is made: the list takes over the caller's reference, so the caller must not
  // release the constraint after a success.
  m_constraints->Append(constraint);
  return QVRDylDiag_OK;
}

// The automatic computer compacts the polygon it works on, which would renumber the region's
// vertices away from the point numbers of its boundaries: it runs on a compacted copy, and the
// constraints go both ways through the rank of each vertex among the region's vertices. Vertices
// the computer adds (hole fills) have no rank and are dropped.
bool QVRTqmP2QConstraintsGenerator::RunAutoConstraints(QVRListPtrQVRTqmP2QConstraint* fixed,
                                                       QVRListPtrQVRTqmP2QConstraint& out) {
  out.RemoveAll();
  std::vector<int> vertices(static_cast<size_t>(m_polygon->GetNbVertices()));
  std::vector<int> triangles;
  m_polygon->GetVertices(vertices.data());
  // Numbers that are not live triangles are left out, since the copy is made from an explicit
  // list.
  for (int t = 1; t <= m_polygon->GetNbTriangles(true); ++t)
    if (m_polygon->IsATriangle(t)) triangles.push_back(t);
  if (triangles.empty() || !m_factory) return false;
  QVRFyrPolygon* copy = m_polygon->CreateSubPolygon(static_cast<int>(triangles.size()), triangles.data());
  if (!copy) return false;
  copy->Compact();
  std::unordered_map<int, int> rank;
  // Ranks are 1-based. If the region's vertices are 12, 15 and 40, vertex 15 has rank 2 and is
  // number 2 in the compacted copy; on the way back, 2 reads `vertices[1]`, which is 15.
  for (size_t i = 0; i < vertices.size(); ++i) rank[vertices[i]] = static_cast<int>(i) + 1;
  // Makes a new constraint with the same value and closed flag. A vertex that maps to 0 is left
  // out, and the result carries one reference that its receiver must give back.
  auto remap = [](const QVRTqmP2QConstraint* c, const std::function<int(int)>& map) {
    auto* mapped = new QVRTqmP2QConstraint();
    const QVRRawCollint* list = nullptr;
    if (c->GetVerticesNum(list) && list)
      for (int v : list->Vector())
        if (const int w = map(v); w > 0) mapped->AddVertex(w);
    mapped->SetValue(c->GetValue());
    mapped->SetClosed(c->IsClosed());
    return mapped;
  };
  QVRListPtrQVRTqmP2QConstraint copied, found;
  for (QVRTqmP2QConstraint* c : fixed ? fixed->Vector() : std::vector<QVRTqmP2QConstraint*>())
    if (c) copied.Append(remap(c, [&](int v) { return rank.count(v) ? rank[v] : 0; }));
  bool made = false;
  {
    // The inner block destroys the computer before the polygon it works on is removed from the
    // factory.
    std::unique_ptr<QVRTqmComputeAutoConstraints> computer(new (std::nothrow)
                                                               QVRTqmComputeAutoConstraints(m_factory, copy));
    if (computer) {
      made = true;
      computer->SetP2QConstraints(fixed ? &copied : nullptr);
      computer->Run();
      computer->GetAutoConstraints(found);
    }
  }
  const int count = static_cast<int>(vertices.size());
  for (QVRTqmP2QConstraint* c : found.Vector()) {
    if (!c) continue;
    auto back = QVRTqmRefHolder<QVRTqmP2QConstraint>::Adopt(
        remap(c, [&](int r) { return r >= 1 && r <= count ? vertices[r - 1] : 0; }));
    // A constraint that lost all its vertices in the mapping is not passed on; the holder releases
    // it.
    if (back->GetNbVertices() > 0) out.Append(back.Detach());  // the list takes the reference
  }
  // Both temporary lists hold references of their own: `found` those obtained from the computer,
  // `copied` those made by `remap`. The constraints in `out` are separate objects and survive
  // this.
  ClearListOfConstr(found);
  ClearListOfConstr(copied);
  m_factory->Remove(copy, 0);
  // True means that the computer ran, not that it found something, so callers must test `out` for
  // emptiness themselves.
  return made;
}

// ---------------------------------------------------------------------------------------------
// Run and cases

QVRDylDiag QVRTqmP2QConstraintsGenerator::NewRun() {
  if (!m_polygon || !m_factory || !m_constraints) return QVRDylDiag_NoMemory;
  // The session object lives until the return, so the closed test, the sorting and the builders
  // run within its lifetime.
  QVRTqmPolygonSession session(m_polygon);
  // Must precede the sorting, which fails on a polygon without border loops.
  if (m_polygon->IsClosed213()) return ClosedCase();
  if (SortBoundariesInCC() != QVRDylDiag_OK) return QVRDylDiag_OperationFailed;
  if (!m_components || !m_lengths || !m_loops) return QVRDylDiag_NoMemory;
  return ChooseCase();
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::ClosedCase() {
  QVRTqmSegmentationAlwaysOut() << " =============== Qhn_ClosedCase ================ \n";
  QVRListPtrQVRTqmP2QConstraint found;
  if (!RunAutoConstraints(nullptr, found)) return QVRDylDiag_NoMemory;
  // The references move from `found` to the member list, so `found` must not be cleared with
  // `ClearListOfConstr` afterwards: they would be released twice.
  for (QVRTqmP2QConstraint* c : found.Vector())
    if (c) m_constraints->Append(c);
  if (m_constraints->IsEmpty()) return QVRDylDiag_OperationFailed;
  m_constraintsSet = 1;
  return QVRDylDiag_OK;
}

// Here m is the number of loops, a the number whose length ties with the longest, and n the number
// of boundaries on the longest loop. The order of the tests matters, since they overlap. Loops of
// length 10, 10 and 4 give m = 3 and a = 2: normally loop 1 gets +1.0, loop 2 gets -1.0 and loop 3
// nothing, but with `m_holdEveryLoop` loop 3 gets -1.0 too.
QVRDylDiag QVRTqmP2QConstraintsGenerator::ChooseCase() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  const int m = m_components->Size();
  const int a = GetNbActiveCC();
  QVRRawCollPV* first = Component(m_components, 1);
  if (!first) return QVRDylDiag_NoMemory;
  const int n = first->Size();
  out << "Nombre de frontieres : " << m << "\n"
      << "Nombre de frontieres de longueur equivalente : " << a << "\n"
      << "Nombre de regions voisines = " << n << "\n";
  QVRDylDiag diag = QVRDylDiag_OK;
  // Two loops are set against each other even when their lengths differ, so this test comes before
  // those on a.
  if (m == 2) {
    out << " =============== QhnCas_1_1 ================ \n";
    diag = CreateConstraintsBorder(1, -1.0);
    if (diag == QVRDylDiag_OK) diag = CreateConstraintsBorder(2, 1.0);
  } else if (m >= 3 && m_holdEveryLoop) {
    out << " =============== QhnCas_Boucles ================ \n";
    diag = CreateConstraintsBorder(1, 1.0);
    for (int i = 2; i <= m && diag == QVRDylDiag_OK; ++i) diag = CreateConstraintsBorder(i, -1.0);
  } else if (a == 1 && n == 1) {
    out << " =============== QhnCas_Disque ================ \n";
    diag = CreateAOneVertexOneBorderConstraint();
  } else if (a == 1 && n == 2) {
    out << " =============== QhnCas_2Bords ================ \n";
    diag = CreateConstraintsBorder2Border2Boundaries(first);
  } else if (a == 1 && n == 4) {
    out << " =============== QhnCas_quadrangulaire ================ \n";
    // A failure here still returns `QVRDylDiag_OK`, but `m_constraintsSet` is not set; that flag
    // tells whether the case was completed.
    if (CreateConstraintsBorder2Border4Boundaries(first) != QVRDylDiag_OK) return QVRDylDiag_OK;
  } else if (a == 1 && n == 3) {
    out << " =============== QhnCas_Triangulaire ================ \n";
    diag = CreateContraintsOn3bords(first);
    // When the three-sided builder fails, the same loop is tried again with the general one.
    if (diag != QVRDylDiag_OK) {
      m_constraintsSet = 0;
      out << " =============== QhnCas_NBords ================ \n";
      diag = CreateContraintsOnNbords(first);
    }
  } else if (a == 1 && n >= 5) {
    out << " =============== QhnCas_NBords ================ \n";
    diag = CreateContraintsOnNbords(first);
  } else if (a == 2) {
    out << " =============== QhnCas_COURONNE ================ \n";
    diag = CreateConstraintsBorder(1, 1.0);
    if (diag == QVRDylDiag_OK) diag = CreateConstraintsBorder(2, -1.0);
  } else if (a > 2) {
    out << " =============== QhnCas_4_1 ================ \n";
    diag = CreateConstraintsBorder(1, 1.0);
    for (int i = 2; i <= a && diag == QVRDylDiag_OK; ++i) diag = CreateConstraintsBorder(i, -1.0);
  } else {
    // No case applies, for example when the longest loop has no boundary; nothing is built and the
    // flag stays as it was.
    return QVRDylDiag_OK;
  }
  if (diag != QVRDylDiag_OK) return diag;
  m_constraintsSet = 1;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::SortBoundariesInCC() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "----> SortBoundariesInCC\n";
  if (!m_polygon || !m_connexity) return QVRDylDiag_NoMemory;
  QVRFyrSetOfScans* scans = m_polygon->GetBorders();
  if (!scans) return QVRDylDiag_NoMemory;
  // The loops' point numbers are copied: the set goes back to the factory with its scans.
  struct SetGuard {
    QVRGeoFactory* factory;
    QVRFyrSetOfScans* scans;
    // The destructor returns the set on the early exits as well as on the normal one.
    ~SetGuard() {
      if (factory) factory->Remove(scans, 0);
    }
  } guard{m_polygon->GetFactory(1, 8), scans};
  const int count = scans->GetNbScans();
  out << "NbCC = " << count << "\n";
  if (count == 0) return QVRDylDiag_NoMemory;
  // The four collections are filled at the same index for a given loop, so one rank addresses its
  // boundaries, length, point count and points.
  m_components = new QVRRawCollPV();
  m_lengths = new QVRRawColldouble();
  m_pointCounts = new QVRRawCollint();
  m_loops = new QVRRawCollPV();
  for (int i = 1; i <= count; ++i) {
    out << "Parcours de la " << i << "e Comp Conx...\n";
    const QVRFyrScan* scan = scans->GetScan(i);
    if (!scan) return QVRDylDiag_NoMemory;
    // One less than the scan's count is kept: with a count of 5, points 1 to 4 are copied below
    // and the fifth is left out.
    const int points = scan->GetNbPoints(true) - 1;
    out << "NbPoints in CC num " << i << " : " << points << "\n"
        << "Composante " << (scan->IsClosed() ? "FERMEE." : "OUVERTE.") << "\n";
    QVRRawCollPV* boundaries = new QVRRawCollPV();
    const double length =
        QVRTqmMeshRegionsConnexityServices::GetBoundariesFromScan(m_connexity, m_region, scan, boundaries);
    // A negative length signals failure. The collection is not in `m_components` yet, so it has to
    // be deleted here; loops inserted earlier are left to the destructor.
    if (length < 0.0) {
      delete boundaries;
      return QVRDylDiag_CountMismatch;
    }
    // A chain that cannot be built is reported but does not stop the run.
    if (m_connexity->SortBoundaries(boundaries) != 0) out << "Probleme dans la construction du chainage .\n";
    out << "CC length : " << length << "\n"
        << "Nb Boundaries in CCx : " << boundaries->Size() << "\n";
    auto* loop = new QVRRawCollint();
    for (int k = 1; k <= points; ++k) loop->Append(scan->GetPointNumber(k));
    // Finds the place that keeps the lengths in decreasing order: with 9 and 4 present, a length
    // of 6 goes to position 2. An equal length goes before the one already there.
    int p = 1;
    while (p <= m_lengths->Size() && (*m_lengths)[p] > length) ++p;
    m_components->InsertAt(p, boundaries);
    m_lengths->InsertAt(p, length);
    m_pointCounts->InsertAt(p, points);
    m_loops->InsertAt(p, loop);
  }
  out << "----> FIN : SortBoundariesInCC\n";
  return QVRDylDiag_OK;
}

int QVRTqmP2QConstraintsGenerator::GetNbActiveCC() {
  // A negative value means not counted yet. A call before the sorting returns -1 without storing a
  // count, so a later call can still succeed.
  if (m_activeComponents >= 0) return m_activeComponents;
  if (!m_components || !m_lengths) return -1;
  // Counting a prefix is enough because the lengths decrease. The tolerance is absolute: 12.0,
  // 11.9995 and 7.0 give 2. The collection is 1-based, hence k + 1.
  int k = 0;
  while (k < m_lengths->Size() && std::fabs((*m_lengths)[k + 1] - (*m_lengths)[1]) < 0.001) ++k;
  m_activeComponents = k;
  return k;
}

// Puts one value on a whole loop, given by its rank with 1 for the longest. The loop stores point
// numbers while constraints hold vertex numbers, so each point is converted. The closed flag tells
// that the last vertex joins the first.
QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateConstraintsBorder(int loop, double value) {
  if (!m_loops || !m_polygon || !m_constraints || loop < 1 || loop > m_loops->Size() || !(*m_loops)[loop])
    return QVRDylDiag_NoMemory;
  const auto* points = static_cast<const QVRRawCollint*>((*m_loops)[loop]);
  auto* constraint = new (std::nothrow) QVRTqmP2QConstraint();
  if (!constraint) return QVRDylDiag_NoMemory;
  for (int p : points->Vector()) constraint->AddVertex(m_polygon->GetVertexOfPoint(p));
  constraint->SetValue(value);
  constraint->SetClosed(1);
  return AppendConstraint(constraint);
}

namespace {

// Constraint of every vertex of the boundary (duplicates kept); null when it has no list.
QVRTqmP2QConstraint* WholeBoundary(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary* boundary, double value) {
  const QVRRawCollint* indexes = nullptr;
  if (!boundary || !boundary->GetVerticesIndexes(indexes) || !indexes) return nullptr;
  // The new constraint's reference goes to the caller, which hands it to `m_constraints`.
  auto* constraint = new QVRTqmP2QConstraint();
  for (int p : indexes->Vector()) constraint->AddVertex(polygon->GetVertexOfPoint(p));
  constraint->SetValue(value);
  return constraint;
}

}  // namespace

QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateConstraintsBorder2Border2Boundaries(QVRRawCollPV* component) {
  if (!component || !m_polygon || !m_constraints) return QVRDylDiag_NoMemory;
  QVRTqmP2QConstraint* first = WholeBoundary(m_polygon, BoundaryAt(component, 1), 1.0);
  if (!first) return QVRDylDiag_NoMemory;
  m_constraints->Append(first);
  QVRTqmP2QConstraint* second = WholeBoundary(m_polygon, BoundaryAt(component, 2), -1.0);
  // The first boundary is already in the list at this point and stays there on failure.
  if (!second) return QVRDylDiag_NoMemory;
  m_constraints->Append(second);
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateConstraintsBorder2Border4Boundaries(QVRRawCollPV* component) {
  if (!component || !m_polygon || !m_constraints) return QVRDylDiag_NoMemory;
  QVRTqmP2QConstraint* first = WholeBoundary(m_polygon, BoundaryAt(component, 1), 1.0);
  if (!first) return QVRDylDiag_NoMemory;
  m_constraints->Append(first);
  // In a chain of four boundaries, the third lies opposite the first. Boundaries 2 and 4 get no
  // constraint, so the value is free to vary along them.
  QVRTqmP2QConstraint* third = WholeBoundary(m_polygon, BoundaryAt(component, 3), -1.0);
  if (!third) return QVRDylDiag_NoMemory;
  m_constraints->Append(third);
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Geometric builders of the disc and triangular cases

unsigned char QVRTqmP2QConstraintsGenerator::InertialFrame(int n, const double* points, double* const centre,
                                                           double* const moments, double (*const axes)[3]) {
  if (n < 1 || !points || !centre || !moments || !axes) return 0;
  return InertialFrame_(n, points, centre, moments, axes) ? 1 : 0;
}

// Finds the vertex nearest to the line through `centre` along `direction`, or -1 when none
// qualifies. Distances are measured across the line, so a vertex far along it can still win.
int QVRTqmP2QConstraintsGenerator::GetMinProjOnNormal(double* const direction, double* const centre) {
  if (!m_polygon || !direction || !centre) return -1;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  const double diagonal = m_polygon->GetBoundingBox().GetDiagonal();
  // A vertex qualifies only if its squared distance to the line is below the squared diagonal of
  // the bounding box.
  double best = diagonal * diagonal;
  out << "INIT MIN : " << best << "\n";
  const QVRMathVector d(direction[0], direction[1], direction[2]);
  const QVRMathPoint c(centre[0], centre[1], centre[2]);
  int found = -1;
  for (int v = 1; v <= m_polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    // Vertex numbers may have gaps, so unused ones are skipped.
    if (!m_polygon->IsAVertex(v) || !m_polygon->GetVertexCoordinates(v, p)) continue;
    const QVRMathVector w = p - c;
    // Removes the part of `w` along the line, which is right only for a unit direction. With d =
    // (0,0,1) and w = (3,4,7) the rest is (3,4,0), with squared length 25. The strict comparison
    // keeps the lowest number on a tie.
    const QVRMathVector r = w - d * w.Dot(d);
    if (r.SquareNorm() < best) {
      best = r.SquareNorm();
      found = v;
    }
  }
  if (found < 0) {
    out << "===> Index du Min negatif!\n";
    return -1;
  }
  out << "MIN : " << best << "\n";
  return found;
}

// Gives one vertex a value if no constraint holds it yet. Otherwise it discards the whole list and
// puts opposite values on two boundaries, so the caller's vertex and value are not used in that
// case.
QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateVertexConstraint(int vertex, double value) {
  if (!m_constraints || !m_polygon) return QVRDylDiag_NoMemory;
  bool constrained = false;
  for (QVRTqmP2QConstraint* c : m_constraints->Vector())
    if (c && c->Locate(vertex) > 0) constrained = true;
  if (!constrained) {
    auto* constraint = new (std::nothrow) QVRTqmP2QConstraint();
    if (!constraint) return QVRDylDiag_NoMemory;
    constraint->AddVertex(vertex);
    constraint->SetValue(value);
    return AppendConstraint(constraint);
  }
  // The vertex is constrained already: the two shortest boundaries of the longest loop instead.
  if (!m_components || !m_lengths) return QVRDylDiag_NoMemory;
  int longest = 0;
  for (int i = 1; i <= m_lengths->Size(); ++i)
    if ((*m_lengths)[i] > 0.0 && (longest == 0 || (*m_lengths)[i] > (*m_lengths)[longest])) longest = i;
  if (longest == 0) return QVRDylDiag_OperationFailed;
  QVRRawCollPV* component = Component(m_components, longest);
  int s1 = 0, s2 = 0;
  // The first pass finds the shortest boundary, the second the shortest apart from that one:
  // lengths 5, 2 and 3 give `s1` = 2 and `s2` = 3.
  for (int pass = 0; pass < 2; ++pass) {
    double shortest = 1e20;
    int& chosen = pass == 0 ? s1 : s2;
    for (int i = 1; component && i <= component->Size(); ++i) {
      const QVRTqmMeshRegionBoundary* b = BoundaryAt(component, i);
      if (b && i != s1 && b->GetLength() < shortest) {
        shortest = b->GetLength();
        chosen = i;
      }
    }
  }
  // Tested before the list is emptied, so a loop with fewer than two usable boundaries leaves the
  // existing constraints in place.
  if (s1 == 0 || s2 == 0) return QVRDylDiag_OperationFailed;
  ReplaceConstraintList();
  QVRDylDiag diag = CreateConstraintBoundaries(BoundaryAt(component, s1), -1.0, -1, -1);
  if (diag == QVRDylDiag_OK) diag = CreateConstraintBoundaries(BoundaryAt(component, s2), 1.0, -1, -1);
  return diag;
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateConstraintBoundaries(const QVRTqmMeshRegionBoundary* boundary,
                                                                     double value, int from, int to) {
  const QVRRawCollint* indexes = nullptr;
  if (!boundary || !m_polygon || !m_constraints || !boundary->GetVerticesIndexes(indexes) || !indexes)
    return QVRDylDiag_NoMemory;
  // The range is 1-based and includes both ends; a value of 0 or less for either end selects the
  // whole boundary. It is clipped below, so 2 to 9 on a boundary of 6 points covers 2 to 6.
  if (from <= 0 || to <= 0) {
    from = 1;
    to = indexes->Size();
  }
  auto* constraint = new (std::nothrow) QVRTqmP2QConstraint();
  if (!constraint) return QVRDylDiag_NoMemory;
  for (int i = std::max(from, 1); i <= std::min(to, indexes->Size()); ++i) {
    const int v = m_polygon->GetVertexOfPoint((*indexes)[i]);
    // Different points can share a vertex, and a vertex is entered once, at its first occurrence.
    // `WholeBoundary` keeps such repeats instead.
    if (constraint->Locate(v) == 0) constraint->AddVertex(v);
  }
  constraint->SetValue(value);
  return AppendConstraint(constraint);
}

// Writes the vertices of the border loops into one flat list, with -1 between loops, as in 4, 7,
// 9, -1, 12, 15. Here 0 means success and 1 failure; a polygon without a set of scans counts as
// success with an empty list.
int QVRTqmP2QConstraintsGenerator::ComputeVertexOnBoundary(QVRRawCollint& vertices) {
  vertices.RemoveAll();
  if (!m_polygon) return 1;
  QVRFyrSetOfScans* scans = m_polygon->GetBorders();
  if (!scans) return 0;
  int result = 0;
  for (int i = 1; i <= scans->GetNbScans() && result == 0; ++i) {
    if (i > 1) vertices.Append(-1);
    const QVRFyrScan* scan = scans->GetScan(i);
    int count = 0;
    int* numbers = nullptr;
    if (!scan || !scan->GetPointNumbers(count, numbers) || !numbers) {
      result = 1;
      // Leaving the loop rather than returning lets the set of scans go back to the factory below.
      break;
    }
    for (int k = 0; k < count; ++k) vertices.Append(m_polygon->GetVertexOfPoint(numbers[k]));
    // The scan's array of numbers is owned by the caller, so it is freed once copied.
    delete[] numbers;
  }
  if (QVRGeoFactory* factory = m_polygon->GetFactory(1, 8)) factory->Remove(scans, 1);
  return result;
}

// The answer stops at 2, which means at least two values: 1.0, -1.0 and 0.5 also give 2. Values
// are compared exactly with the first one, and a single entry gives 1 without being looked at.
int QVRTqmP2QConstraintsGenerator::NbrdifferentValuesOfConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  if (!constraints) return 0;
  if (constraints->Size() < 2) return constraints->Size();
  const QVRTqmP2QConstraint* first = (*constraints)[1];
  if (!first) return 0;
  for (int i = 2; i <= constraints->Size(); ++i) {
    const QVRTqmP2QConstraint* c = (*constraints)[i];
    if (c && !(c->GetValue() == first->GetValue())) return 2;
  }
  return 1;
}

// Flattens the vertices of the list into positions. Those that cannot be read are left out, so the
// result does not match the vertex lists index by index.
std::vector<QVRMathPoint> QVRTqmP2QConstraintsGenerator::VertexPositions(QVRListPtrQVRTqmP2QConstraint* list) const {
  std::vector<QVRMathPoint> positions;
  for (QVRTqmP2QConstraint* c : list ? list->Vector() : std::vector<QVRTqmP2QConstraint*>()) {
    const QVRRawCollint* vertices = nullptr;
    if (!c || !c->GetVerticesNum(vertices) || !vertices) continue;
    for (int v : vertices->Vector()) {
      QVRMathPoint p;
      if (m_polygon->GetVertexCoordinates(v, p)) positions.push_back(p);
    }
  }
  return positions;
}

void QVRTqmP2QConstraintsGenerator::computeTargetConstraint_2(QVRListPtrQVRTqmP2QConstraint* fixed,
                                                              QVRListPtrQVRTqmP2QConstraint& candidates,
                                                              int& target, QVRMathPoint& point) {
  target = -1;
  // The choice is made only when the fixed constraints share one value; otherwise `target` stays
  // -1, which callers must test.
  if (!fixed || !m_polygon || candidates.IsEmpty() || NbrdifferentValuesOfConstraints(fixed) != 1) return;
  const std::vector<QVRMathPoint> q = VertexPositions(fixed);
  double farthest = -1e20;
  for (int i = 1; i <= candidates.Size(); ++i) {
    const QVRRawCollint* vertices = nullptr;
    if (!candidates[i] || !candidates[i]->GetVerticesNum(vertices) || !vertices) continue;
    // For a candidate this is the squared distance from its closest vertex to the fixed points.
    // The candidate with the largest such distance wins: nearest distances of 4 and 9 select the
    // second, and a tie keeps the earlier one.
    double nearest = 1e20;
    for (int v : vertices->Vector()) {
      QVRMathPoint p;
      if (!m_polygon->GetVertexCoordinates(v, p)) continue;
      for (const QVRMathPoint& fixedPoint : q) nearest = std::min(nearest, p.SquareDistanceTo(fixedPoint));
    }
    if (nearest > farthest) {
      farthest = nearest;
      target = i;
      // The point returned is the last vertex of the winning candidate.
      m_polygon->GetVertexCoordinates((*vertices)[vertices->Size()], point);
    }
  }
}

bool QVRTqmP2QConstraintsGenerator::LoopPoints(int loop, int& n, double*& points) {
  n = 0;
  if (!m_loops || loop < 1 || loop > m_loops->Size() || !(*m_loops)[loop]) return false;
  // The buffer can be allocated even if the count is unusable, so the caller frees it in both
  // cases.
  n = GetAllBoundaryPoints(loop, points);
  return n >= 0;
}

int QVRTqmP2QConstraintsGenerator::GetAllBoundaryPoints(int loop, double*& points) {
  if (!m_loops || !m_polygon || loop < 1 || loop > m_loops->Size() || !(*m_loops)[loop]) return -1;
  const auto* numbers = static_cast<const QVRRawCollint*>((*m_loops)[loop]);
  const int n = numbers->Size();
  // A null pointer gets a new array, to be freed with `delete[]`; otherwise the caller's buffer is
  // filled and must hold 3 doubles per loop point. One triple is the least allocated, so an empty
  // loop still yields a valid pointer.
  if (!points) points = new (std::nothrow) double[3 * static_cast<size_t>(std::max(n, 1))];
  if (!points) return -1;
  for (int k = 1; k <= n; ++k) m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint((*numbers)[k]), points + 3 * (k - 1));
  return n;
}

int QVRTqmP2QConstraintsGenerator::LoopOfVertex(int vertex) const {
  // The search starts at loop 2 because its caller has already constrained the longest loop. A
  // return of 0 means that the vertex lies on none of the others.
  for (int j = 2; m_loops && j <= m_loops->Size(); ++j) {
    const auto* numbers = static_cast<const QVRRawCollint*>((*m_loops)[j]);
    for (int p : numbers->Vector())
      if (m_polygon->GetVertexOfPoint(p) == vertex) return j;
  }
  return 0;
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateAOneVertexOneBorderConstraint() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  QVRDylDiag diag = CreateConstraintsBorder(1, -1.0);
  if (diag != QVRDylDiag_OK) return diag;
  int n = 0;
  double* points = nullptr;
  if (!LoopPoints(1, n, points) || n < 1) {
    delete[] points;
    return QVRDylDiag_NoMemory;
  }
  std::unique_ptr<double[]> owned(points);
  out << "Nombre de points a approximer : " << n << "\n";
  // Ten points are the minimum here. The constraint on the loop is already in the list when this
  // return is taken.
  if (n < 10) return QVRDylDiag_NoRegion;
  double centre[3], moments[3], axes[3][3];
  if (!InertialFrame(n, points, centre, moments, axes)) {
    out << "@@@@@@ Echec du calcul du plan moyen : fonction InertialFrame.\n";
    return QVRDylDiag_OperationFailed;
  }
  if (!m_factory) return QVRDylDiag_NoMemory;
  // The third axis serves as the direction of the line through the centre, and the vertex closest
  // to that line is taken as the middle of the disc.
  const int v = GetMinProjOnNormal(axes[2], centre);
  if (v < 0) {
    out << "Erreur : echec dans GetMinProjOnNormal.\n";
    return QVRDylDiag_OperationFailed;
  }
  const int loop = LoopOfVertex(v);
  m_constraintsSet = 1;
  // If the middle vertex lies on another loop, that loop takes +1.0 against the -1.0 of the
  // longest one.
  if (loop > 0) return CreateConstraintsBorder(loop, 1.0);
  // A field from the loop to one inner vertex makes every flow meet at that vertex, and the base
  // mesh folds there: the disc is taken as four sides instead, a quarter of its loop at +1.0 and
  // the opposite quarter at -1.0.
  return CreateConstraintsOnOppositeQuarters(n, points);
}

QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateConstraintsOnOppositeQuarters(int n, const double* points) {
  const auto* numbers = static_cast<const QVRRawCollint*>((*m_loops)[1]);
  auto distance = [&](int a, int b) {
    const QVRMathPoint p(points[3 * a], points[3 * a + 1], points[3 * a + 2]);
    return std::sqrt(p.SquareDistanceTo(QVRMathPoint(points[3 * b], points[3 * b + 1], points[3 * b + 2])));
  };
  // Entry k is the length walked from the first point to point k. The segment from the last point
  // back to the first appears only in `total`.
  std::vector<double> along(1, 0.0);
  for (int k = 1; k < n; ++k) along.push_back(along.back() + distance(k - 1, k));
  const double total = along.back() + distance(n - 1, 0);
  const double slack = 1e-9 * total;  // a quarter that ends on a point keeps it
  // The caller has already put -1.0 on the whole loop, which would conflict with the +1.0 quarter.
  ClearListOfConstr(*m_constraints);
  // On a square of perimeter 8 with a point at each unit, the first range keeps points 0, 1 and 2
  // and the second keeps 4, 5 and 6. The two arcs between them stay free. Since k is 0-based and
  // the collection 1-based, the point read is k + 1.
  for (const auto& [from, to, value] : {std::tuple{0.0, 0.25, 1.0}, std::tuple{0.5, 0.75, -1.0}}) {
    auto* constraint = new (std::nothrow) QVRTqmP2QConstraint();
    if (!constraint) return QVRDylDiag_NoMemory;
    for (int k = 0; k < n; ++k)
      if (along[k] >= from * total - slack && along[k] <= to * total + slack)
        constraint->AddVertex(m_polygon->GetVertexOfPoint((*numbers)[k + 1]));
    constraint->SetValue(value);
    if (const QVRDylDiag diag = AppendConstraint(constraint)) return diag;
  }
  return QVRDylDiag_OK;
}

// At a loop's end the next entry of the list is a separator or another loop: read the vertex's
// own loop cyclically instead.
void QVRTqmP2QConstraintsGenerator::NeighboursInLoop(const QVRRawCollint& b, int p, int& before, int& after) {
  // Widens from p to the separators or the ends of the list, which gives the bounds of the
  // vertex's own loop.
  int start = p, end = p;
  while (start > 1 && b[start - 1] != -1) --start;
  while (end < b.Size() && b[end + 1] != -1) ++end;
  // A last vertex that repeats the first is left out of the cycle, and a p on it moves to the
  // start. In 4, 7, 9, 4, -1, 12 both p = 1 and p = 4 give 9 before and 7 after.
  if (end > start && b[end] == b[start]) --end;
  if (p > end) p = start;
  before = b[p == start ? end : p - 1];
  after = b[p == end ? start : p + 1];
}

// Puts +1.0 on the shortest of three boundaries, lets the automatic computer propose further
// constraints, and opposes the one farthest from that boundary. Most failures empty the list, so
// that the general builder can start afresh.
QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateContraintsOn3bords(QVRRawCollPV* component) {
  if (!component || !m_polygon || !m_constraints || component->Size() != 3) return QVRDylDiag_NoMemory;
  int s = 1;
  double shortest = 1e20;
  for (int i = 1; i <= 3; ++i) {
    const QVRTqmMeshRegionBoundary* b = BoundaryAt(component, i);
    if (b && b->GetLength() < shortest) {
      shortest = b->GetLength();
      s = i;
    }
  }
  QVRDylDiag diag = CreateConstraintBoundaries(BoundaryAt(component, s), 1.0, -1, -1);
  if (diag != QVRDylDiag_OK) return diag;
  QVRListPtrQVRTqmP2QConstraint found;
  // The boundary just added is passed as the fixed constraint, which the proposals have to take
  // into account.
  if (!RunAutoConstraints(m_constraints, found)) return QVRDylDiag_NoMemory;
  if (found.IsEmpty()) {
    ReplaceConstraintList();
    return QVRDylDiag_OperationFailed;
  }
  int target = -1;
  QVRMathPoint point;
  computeTargetConstraint_2(m_constraints, found, target, point);
  if (target < 0 || !found[target]) {
    ReplaceConstraintList();
    ClearListOfConstr(found);
    return QVRDylDiag_OperationFailed;
  }
  QVRRawCollint b;
  if (ComputeVertexOnBoundary(b) != 0) {
    ClearListOfConstr(found);
    return QVRDylDiag_OperationFailed;
  }
  QVRTqmP2QConstraint* chosen = found[target];
  const QVRRawCollint* vertices = nullptr;
  chosen->GetVerticesNum(vertices);
  const int v = vertices ? (*vertices)[1] : 0;
  // The first vertex of the chosen proposal decides: on a border it is widened to a short piece of
  // that border, elsewhere the proposal is used as it stands.
  const int p = v > 0 ? b.Locate(v) : 0;
  if (p > 0) {
    int before = 0, after = 0;
    NeighboursInLoop(b, p, before, after);
    chosen = new QVRTqmP2QConstraint();
    // On a very short loop the two neighbours can be the same vertex, so repeats are filtered out.
    for (int w : {before, v, after})
      if (chosen->Locate(w) == 0) chosen->AddVertex(w);
    chosen->SetValue(-1.0);
  } else {
    // `found` is cleared below and gives up its reference, so the member list needs one of its
    // own.
    chosen->AddRef();
  }
  m_constraints->Append(chosen);
  ClearListOfConstr(found);
  return QVRDylDiag_OK;
}

// Gives the 1-based positions of the shortest and longest boundaries. Lengths 3, 8 and 3 give 1
// and 2, as the first wins a tie; a lone boundary is both, and -1 remains when there is none.
void QVRTqmP2QConstraintsGenerator::BigAndLittleBorder(QVRRawCollPV* component, int& little, int& big) {
  little = big = -1;
  double shortest = 1e20, longest = -1e20;
  for (int i = 1; component && i <= component->Size(); ++i) {
    const QVRTqmMeshRegionBoundary* b = BoundaryAt(component, i);
    if (!b) continue;
    if (b->GetLength() < shortest) {
      shortest = b->GetLength();
      little = i;
    }
    if (b->GetLength() > longest) {
      longest = b->GetLength();
      big = i;
    }
  }
}

double QVRTqmP2QConstraintsGenerator::ComputeAngleBeetweenBoundaries(QVRTqmMeshRegionBoundary*,
                                                                     QVRTqmMeshRegionBoundary*) {
  // The result is the same constant for whatever boundaries are passed; neither is read.
  return -2.0;
}

// Gives the smallest squared distance from the vertices of `b1` to `b2`. Only `b1` is sampled at
// its vertices, so swapping the arguments can change the result.
void QVRTqmP2QConstraintsGenerator::computeDistBetweenTwoRegionBoundary(QVRTqmMeshRegionBoundary* b1,
                                                                        QVRTqmMeshRegionBoundary* b2,
                                                                        double& distance) {
  distance = 0.0;
  const QVRRawCollint* indexes = nullptr;
  if (!b1 || !b2 || !m_polygon || !b1->GetVerticesIndexes(indexes) || !indexes) return;
  // Missing input leaves 0.0, whereas 1e20 remains when no vertex could be measured.
  distance = 1e20;
  for (int p : indexes->Vector()) {
    double xyz[3];
    if (!m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint(p), xyz)) continue;
    const double d = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, b2, xyz);
    // A negative answer means that no distance was found and is skipped: 9, -1 and 4 give 4.
    if (d >= 0.0) distance = std::min(distance, d);
  }
}

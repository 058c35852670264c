// Faces-support extraction: construction, the run's steps, the working mesh and the trim
// polylines, the mapping domains, and the attributes the run attaches.

#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

#include "QVRTqmManifoldRepair.h"
#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmP2QDebugFactory.h"
#include "QVRTqmP2QMappingDomain.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmP2QSubdivisionMappingOperator.h"
#include "QVRTqmP2QSubdivisionMappingVertexAttribute.h"
#include "QVRTqmPlatformGuard.h"

#include "QVRDylHighResTimer.h"
#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRParamOperator.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMeshImpl.h"
#include "QVRSoftwareConfiguration.h"

#include <algorithm>
#include <new>
#include <unordered_map>

QVRTqmP2QSubdivFacesSupportExtractor::~QVRTqmP2QSubdivFacesSupportExtractor() = default;

QVRTqmP2QSubdivFacesSupportExtractorPrivate::QVRTqmP2QSubdivFacesSupportExtractorPrivate(
    QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh, QVRIPolyMesh* polyMesh, Family gradient,
    Family iso, Family constraint)
    : m_baseMesh(baseMesh),
      m_inputMesh(QVRTqmRefHolder<QVRIPolyMesh>::Share(polyMesh)),
      m_gradient(gradient),
      m_iso(iso),
      m_constraint(constraint),
      m_configuration(QVRTqmRefHolder<QVRSoftwareConfiguration>::Share(configuration)) {
  // A constructor cannot return a diagnostic, so a missing argument is kept in m_diag and RunSteps
  // gives it back without doing any work. When both meshes are missing, the base mesh is the one
  // reported.
  if (!baseMesh)
    m_diag = QVRDylDiag_MissingMesh;
  else if (!polyMesh)
    m_diag = QVRDylDiag_MissingArgument;
}

QVRTqmP2QSubdivFacesSupportExtractorPrivate::~QVRTqmP2QSubdivFacesSupportExtractorPrivate() = default;

QVRKyvSubdivisionMappingOperator* QVRTqmP2QSubdivFacesSupportExtractorPrivate::GetMappingOperator() {
  // Gives the operator out only after a run without error. The added reference belongs to the
  // caller, who must release it; the extractor keeps its own.
  if (m_diag != QVRDylDiag_OK || !m_mappingOperator) return nullptr;
  m_mappingOperator->AddRef();
  return m_mappingOperator.Get();
}

double QVRTqmP2QSubdivFacesSupportExtractorPrivate::GetResolution() const { return GetFactoryTolerance()->GetResolution(); }

const QVRTolerance* QVRTqmP2QSubdivFacesSupportExtractorPrivate::GetFactoryTolerance() const {
  // Without a factory the platform's default tolerance applies, so GetResolution has a value in
  // either case.
  return m_factory ? m_factory->GetToleranceObject() : QVRGetDefaultTolerance();
}

// ---------------------------------------------------------------------------------------------
// Run

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::RunSteps() {
  // Runs the steps in a fixed order, each relying on the members filled by those before it. A
  // diagnostic left by the constructor or by a failed run is returned at once, so a failed
  // extractor cannot be run again.
  if (m_diag != QVRDylDiag_OK) return m_diag;
  const QVRDylHighResTimer timer;
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  // The name serves the log and the member pointer the call. Calling through a pointer to a
  // virtual member still dispatches on the object, so SplitPolyMesh reaches the derived class's
  // version.
  struct Step {
    const char* name;
    QVRDylDiag (QVRTqmP2QSubdivFacesSupportExtractorPrivate::*run)();
  };
  const Step steps[] = {
      {"CreateWorkingPolyMesh", &QVRTqmP2QSubdivFacesSupportExtractorPrivate::CreateWorkingPolyMesh},
      {"SplitPolyMesh", &QVRTqmP2QSubdivFacesSupportExtractorPrivate::SplitPolyMesh},
      {"InitializeP2QMappingDomains", &QVRTqmP2QSubdivFacesSupportExtractorPrivate::InitializeP2QMappingDomains},
      {"LinkDylFaceAndPolyDomains", &QVRTqmP2QSubdivFacesSupportExtractorPrivate::LinkDylFaceAndPolyDomains},
      {"MapDylFaceOnPolyDomains", &QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapDylFaceOnPolyDomains},
      {"CreateAndRunP2QSubdivisionMappingOperator",
       &QVRTqmP2QSubdivFacesSupportExtractorPrivate::CreateAndRunP2QSubdivisionMappingOperator},
  };
  for (const Step& step : steps) {
    // A platform error or exhausted memory inside a step fails that step.
    m_diag = static_cast<QVRDylDiag>(
        QVRTqmGuardedCall(QVRDylDiag_OperationFailed, [&] { return static_cast<int>((this->*step.run)()); }));
    if (m_diag != QVRDylDiag_OK) {
      out << "@@@@ Erreur dans " << ClassName() << "::" << step.name << "(), Diag = " << ToString(m_diag) << "\n";
      // Nothing of a failed run stays on the base mesh.
      m_mappingOperator.Reset();
      // Attributes attached by the steps before the failing one are taken off too, as m_attached
      // gathers them over the whole run.
      DetachAttachedAttributes();
      return m_diag;
    }
    out << "Temps pour " << step.name << ": " << timer.GetElapsedMs() / 1000.0 << " s\n";
  }
  return m_diag;
}

// ---------------------------------------------------------------------------------------------
// Working mesh

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::CreateWorkingPolyMesh() {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  QVRIPolyMesh* input = m_inputMesh.Get();
  // A missing polyhedral mesh was already caught in the constructor; this test protects the
  // dereference below.
  if (!input) return QVRDylDiag_NoMemory;
  if (CheckPolyMesh(*input) != 0) {
    out << "@@@@ Erreur lors du check de _InputPolyMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  // The split step changes the working mesh, so the work is done on a copy and the input mesh is
  // only read. The copy stays in a local holder until it has passed its checks, and is released by
  // every early return.
  QVRTqmRefHolder<QVRIPolyMesh> working = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  if (!working) return QVRDylDiag_NoMemory;

  // Vertices and triangles are copied in number order; an input with numbering gaps gets other
  // numbers in the copy, so triangles are rebuilt through the correspondence.
  QVRIPolySurfaceIterator* iterator = nullptr;
  // The iterator is adopted before the return code is tested, so it is released even when the call
  // reports an error but has set the pointer.
  long found = input->GetVertexIterator(iterator);
  auto vertices = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (found != 0 || !vertices) return QVRDylDiag_NoMemory;
  std::unordered_map<int, int> newVertex;
  for (vertices->Begin(); !vertices->End(); vertices->Next()) {
    const int v = vertices->Get();
    QVRMathPoint p;
    input->GetVertexPosition(v, p);
    const int added = working->AddVertex(p);
    // A changed number is only logged and the copy goes on. For input vertices 1, 2, 4 the copy
    // may hold 1, 2, 3; newVertex then maps 4 to 3, and triangle (1, 2, 4) is added as (1, 2, 3).
    if (added != v) out << "@@@@@ Pb dans les indices de vertex\n";
    newVertex[v] = added;
  }
  vertices.Reset();
  iterator = nullptr;
  found = input->GetTriangleIterator(iterator);
  auto triangles = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (found != 0 || !triangles) return QVRDylDiag_NoMemory;
  for (triangles->Begin(); !triangles->End(); triangles->Next()) {
    const int t = triangles->Get();
    int v[3];
    input->GetTriangle(t, v);
    if (working->AddTriangle(newVertex[v[0]], newVertex[v[1]], newVertex[v[2]]) != t)
      out << "@@@@@ Pb dans les indices de triangles\n";
  }
  triangles.Reset();

  if (CheckPolyMesh(*working.Get()) != 0) {
    out << "@@@@ Erreur lors du check de _WorkingPolyMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  // This repair alters the mesh it is given, which is why it comes after the copy and its check
  // and works on the copy, never on the input.
  if (DetectAndFixThinTriangles(*working.Get(), 1.0) != 0) {
    out << "@@@@ Erreur dans DetectAndFixThinTriangles(...)\n";
    return QVRDylDiag_OperationFailed;
  }
  // Published last: m_workingMesh is set only by a fully checked and repaired copy, and later
  // steps take a non-null holder as proof of that.
  m_workingMesh = std::move(working);
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Trim polylines

// The flow is stored segment by segment (start, end): the polyline is its first point, one point
// per junction of two segments, and its last point. Junction points that differ are both kept
// (their midpoint when they lie closer than the resolution), so the polyline stays on the
// surface.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::AddTrimPolyline(const QVRRawColldouble& flow,
                                                                       double resolution, QVRMathSetOfPoints& set) {
  const QVRDylHighResTimer timer;
  // Three coordinates make a point and two points make a segment, so an odd point count means a
  // segment without its end. The flow must hold at least one segment, because points 1 and n are
  // read without a test; CollectTrimPolylines ensures this by skipping flows of fewer than 6
  // values.
  const int n = flow.Size() / 3;
  if (n % 2 != 0) {
    QVRTqmP2QAlwaysOut() << "@@@@ Erreur le nombre de points dans le flux (" << n << ") n'est pas pair\n";
    return QVRDylDiag_CountMismatch;
  }
  // The flow array counts from 1: point 1 is at entries 1 to 3, and point 2 at entries 4 to 6.
  const auto point = [&flow](int k) {  // 1-based point k
    return QVRMathPoint(flow[3 * k - 2], flow[3 * k - 1], flow[3 * k]);
  };
  const double res = resolution;
  std::vector<QVRMathPoint>& points = set.Vector();
  points.clear();
  points.push_back(point(1));
  // Junction k joins the end of segment k, point 2k, to the start of segment k + 1, point 2k + 1.
  // With 12 values there are n = 4 points and a single junction of points 2 and 3; if these are
  // equal, the polyline is point 1, point 2, point 4. With one segment the loop does not run.
  for (int k = 1; k <= n / 2 - 1; ++k) {
    const QVRMathPoint end = point(2 * k), start = point(2 * k + 1);
    if (end == start) {
      // Equal points are entered once, which avoids a segment of zero length in the polyline.
      points.push_back(end);
    } else if (end.SquareDistanceTo(start) < res * res) {
      // Squares are compared to spare a root. With a resolution of 0.1, a gap of 0.05 gives 0.0025
      // < 0.01 and the two points become their midpoint; a gap of exactly 0.1 is not below the
      // limit in exact arithmetic, and keeps both.
      points.push_back((end + start) * 0.5);
    } else {
      points.push_back(end);
      points.push_back(start);
    }
  }
  points.push_back(point(n));
  QVRTqmP2QAlwaysOut() << "        Temps pour AddTrimPolyline: " << timer.GetElapsedMs() << " ms\n";
  return QVRDylDiag_OK;
}

// A selected flow without segment (emptied by a removal from its triangles) is skipped, as the
// flow intersection skips it.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::CollectTrimPolylines(
    std::vector<QVRMathSetOfPoints>& sets) const {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  const Family* families[3] = {&m_gradient, &m_iso, &m_constraint};
  const char* titles[3] = {"Nbre de flux gradient: ", "Nbre de flux iso: ", "Nbre de flux hybride: "};
  // Counts selected entries before any filtering, so it is an upper bound on the polylines. It
  // rejects an empty selection early and sizes the reserve.
  int total = 0;
  for (const Family* f : families) total += f->selection ? f->selection->Size() : 0;
  if (total < 1) return QVRDylDiag_BorderWalkBlocked;
  sets.clear();
  sets.reserve(total);
  for (int k = 0; k < 3; ++k) {
    const Family& family = *families[k];
    if (!family.selection || !family.flows) continue;
    out << titles[k] << family.selection->Size() << "\n";
    for (int i = 1; i <= family.selection->Size(); ++i) {
      // The selection list counts from 1 but the flow numbers it holds count from 0, so 0 is a
      // valid flow and the size of the flow vector is not.
      const int flow = (*family.selection)[i];
      // Entries of -99 are passed over silently, before the range test that would log them as
      // non-existent flows.
      if (flow == -99) continue;
      if (flow < 0 || flow >= static_cast<int>(family.flows->size())) {
        out << "@@@@ Le flux " << flow << " n'existe pas, il est ignoré\n";
        continue;
      }
      const QVRRawColldouble& points = (*family.flows)[flow];
      // Six values are the two end points of one segment, the least that AddTrimPolyline can read.
      if (points.Size() < 6) continue;
      // The set is built in place at the back of the vector to avoid copying its points. If
      // AddTrimPolyline fails, the partly filled vector stays with the caller, who must not use
      // it.
      sets.emplace_back();
      if (QVRDylDiag diag = AddTrimPolyline(points, GetResolution(), sets.back())) return diag;
    }
  }
  // Selected flows may all have been skipped above, so the result is tested again and gives the
  // same diagnostic as an empty selection.
  return sets.empty() ? QVRDylDiag_BorderWalkBlocked : QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Mapping domains

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::InitializeP2QMappingDomains() {
  // The split must have left its domains and its operator behind; GetIntersectionPoints depends on
  // the latter.
  if (!m_domains || !HasSplitOperator() || !m_baseMesh || !m_workingMesh) return QVRDylDiag_NoMemory;
  const QVRRawCollint* points = GetIntersectionPoints();
  if (!points) return QVRDylDiag_MissingList;
  // A domain touched by more intersection points than a quad has corners stands for several faces.
  std::vector<int> touches(m_domainCount, 0);
  QVRRawCollint around;
  for (int k = 1; k <= points->Size(); ++k) {
    if (!m_workingMesh->GetTrianglesAroundVertex((*points)[k], around)) return QVRDylDiag_OperationFailed;
    // Several triangles around one point often lie in the same domain. This list makes the point
    // count once per domain, so touches holds numbers of points and not of triangles.
    std::vector<int> seen;
    for (int i = 1; i <= around.Size(); ++i) {
      const int d = m_domains->GetDomainOfTriangle(around[i]);
      // Domains are numbered from 1. Numbers outside 1 to m_domainCount are ignored, which keeps
      // the index d - 1 below within the array.
      if (d < 1 || d > m_domainCount || std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
      seen.push_back(d);
      ++touches[d - 1];
    }
  }
  m_domainKinds.assign(m_domainCount, 0);
  // Kind 0 is a domain touched by up to four points, kind 2 one touched by more: 4 touches give 0,
  // 5 give 2.
  for (int d = 0; d < m_domainCount; ++d) m_domainKinds[d] = touches[d] <= 4 ? 0 : 2;
  if (m_baseMesh->GetNbFaces() < 1) return QVRDylDiag_CountMismatch;
  // One entry per face of the base mesh, reset here so that the linking and mapping steps start
  // with no face tied to a domain.
  m_faceDomains.assign(m_baseMesh->GetNbFaces(), nullptr);
  m_onNeighbourDomain.assign(m_baseMesh->GetNbFaces(), 0);
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::CreateAndRunP2QSubdivisionMappingOperator() {
  // The operator is created with one reference, which Adopt takes over without adding another.
  auto* created = new (std::nothrow) QVRTqmP2QSubdivisionMappingOperator(m_baseMesh);
  if (!created) return QVRDylDiag_OperatorNotCreated;
  m_mappingOperator = QVRTqmRefHolder<QVRTqmP2QSubdivisionMappingOperator>::Adopt(created);
  // The operator is already stored in the member when it runs; if it fails, RunSteps resets the
  // holder, so a failed operator is never handed out.
  const QVRDylDiag diag = m_mappingOperator->Run();
  if (diag != QVRDylDiag_OK) {
    QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans QVRTqmP2QSubdivisionMappingOperator::Run(), Diag = " << ToString(diag)
                         << "\n";
    return diag;
  }
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Attributes of the run

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::Attach(QVRDylCell* cell, QVRDylAttributes* attribute) {
  // Takes a freshly created attribute, so callers can pass the result of a nothrow new directly:
  // null is reported as lack of memory.
  if (!attribute) return QVRDylDiag_NoMemory;
  if (cell->AddAttribute(attribute) != QVRDylDiag_OK) {
    // The cell refused the attribute, so the creation reference is given up here and nothing is
    // recorded.
    attribute->Release();
    return QVRDylDiag_NoMemory;
  }
  // Recorded only once the cell has accepted it, so DetachAttachedAttributes never tries to remove
  // an attribute that was not added.
  m_attached.emplace_back(cell, attribute);
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::AttachVertexPointOnce(QVRDylCell* vertex,
                                                                              const double* point) {
  // A vertex shared by several faces is met more than once; the first point wins and later ones
  // are dropped. An attribute that was already there is not recorded in m_attached, so undoing the
  // run does not remove it.
  if (vertex->GetAttribute(QVRTqmP2QVertexAttributeId, 0)) return QVRDylDiag_OK;
  return Attach(vertex, new (std::nothrow) QVRTqmP2QSubdivisionMappingVertexAttribute(point));
}

// Removes mapping attributes whichever run put them there, unlike DetachAttachedAttributes, which
// knows only this run's. A leftover vertex attribute would make AttachVertexPointOnce keep the old
// point. It must come before this run attaches anything, or m_attached would list attributes that
// are already gone.
void QVRTqmP2QSubdivFacesSupportExtractorPrivate::DetachEarlierMappingAttributes() {
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  m_baseMesh->GetFaces(faces);
  m_baseMesh->GetVertices(vertices);
  for (int k = 1; faces && k <= faces->Size(); ++k)
    if (QVRDylFace* face = (*faces)[k])
      if (QVRDylAttributes* a = face->GetAttribute(QVRTqmP2QFaceAttributeId, 0)) face->ReleaseAttr(a);
  for (int k = 1; vertices && k <= vertices->Size(); ++k)
    if (QVRDylVertex* vertex = (*vertices)[k])
      if (QVRDylAttributes* a = vertex->GetAttribute(QVRTqmP2QVertexAttributeId, 0)) vertex->ReleaseAttr(a);
}

void QVRTqmP2QSubdivFacesSupportExtractorPrivate::DetachAttachedAttributes() {
  // The list is cleared after the loop, so a second call does nothing. The cells are held as plain
  // entries and must still exist on the base mesh at this point.
  for (auto& [cell, attribute] : m_attached) cell->ReleaseAttr(attribute);
  m_attached.clear();
}

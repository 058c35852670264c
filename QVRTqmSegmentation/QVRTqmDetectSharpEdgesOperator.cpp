/*
 * Finds the sharp creases of a triangulated polygon and returns them as chains of vertices stored
 * in scans. The run first marks vertices on sharp edges by attaching an element to them, then
 * grows chains from these vertices, then detaches and deletes the elements. Two flags on the
 * element carry the state between steps: IsSharp makes a vertex a candidate, IsOnSharpEdge says a
 * chain has taken it. m_sharpElements owns the elements while the polygon merely points at them.
 * Vertex and triangle numbers start at 1, and 0 stands for none.
 */
#include "QVRTqmDetectSharpEdgesOperator.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRPWXError.h"
#include "QVRTolerance.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// One access session of the polygon for a scope.
class SessionScope {
public:
  explicit SessionScope(QVRFyrPolygon* polygon) : m_polygon(polygon) { m_polygon->BeginSession(); }
  ~SessionScope() { m_polygon->EndSession(); }
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

private:
  QVRFyrPolygon* m_polygon;
};

// The vertices one side away; false when the query fails.
bool OneRing(const QVRFyrPolygon* polygon, int vertex, std::vector<int>& ring) {
  ring.clear();
  QVRRawCollint list;
  int* starts = nullptr;
  const bool found = polygon->GetNeighbourVertices(vertex, 1, list, starts) > 0;
  std::unique_ptr<int[]> owned(starts);
  if (!found || !starts) return false;
  // starts[1] and starts[2] bound the slice of list for the first ring: with values 1 and 7,
  // entries 1 to 6 are copied.
  for (int k = starts[1]; k < starts[2]; ++k) ring.push_back(list[k]);
  return true;
}

// A vector shorter than the resolution is returned unscaled, since its direction means nothing;
// its dot product with a unit vector is then at most its own tiny length and fails the 0.9 test in
// NextOnChain.
QVRMathVector UnitAboveTolerance(QVRMathVector v) {
  if (v.Norm() >= QVRGetDefaultTolerance()->GetResolution()) v.Normalize();
  return v;
}

}  // namespace

QVRTqmDetectSharpEdgesOperator::QVRTqmDetectSharpEdgesOperator(QVRFyrPolygon* polygon, double angle)
    : QVRTqmFeatureLinesDetectionOperatorBase(polygon), m_sharpAngle(angle), m_cosine(std::cos(angle * QVRPI / 180.0)) {
  // A NaN or infinite angle has no usable cosine; the diagnostic set here makes Run return before
  // any step starts.
  if (!std::isfinite(angle)) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ QVRTqmDetectSharpEdgesOperator: sharp angle " << angle << " refused\n";
    SetDiag(QVRDylDiag_MissingArgument);
  }
}

QVRTqmDetectSharpEdgesOperator::~QVRTqmDetectSharpEdgesOperator() {
  RemoveAttributes();
  m_scans = nullptr;
}

QVRTqmDetectSharpEdgesOperator* QVRTqmCreateDetectSharpEdgesOperator(QVRFyrPolygon* polygon, double angle) {
  return polygon ? new QVRTqmDetectSharpEdgesOperator(polygon, angle) : nullptr;
}

int QVRTqmDetectSharpEdgesOperator::GetSharpEdges(QVRFyrSetOfScans*& scans) {
  scans = m_scans;
  return m_scans ? m_scans->GetNbScans() : 0;
}

QVRDylDiag QVRTqmDetectSharpEdgesOperator::RunOperator() {
  if (GetDiag() != QVRDylDiag_OK) return GetDiag();
  m_scans = nullptr;
  // The order matters: chains need the flags set by the first step, and the elements are no longer
  // needed once the scans are built. A failing step skips the clean-up, which the destructor then
  // does.
  for (QVRDylDiag (QVRTqmDetectSharpEdgesOperator::*step)() :
       {&QVRTqmDetectSharpEdgesOperator::DetectSharpVertices, &QVRTqmDetectSharpEdgesOperator::BuildSharpScans,
        &QVRTqmDetectSharpEdgesOperator::RemoveAttributes}) {
    const QVRDylDiag d = SetDiag((this->*step)());
    if (d != QVRDylDiag_OK) return d;
  }
  if (m_verbose) DumpResult();
  return QVRDylDiag_OK;
}

QVRTqmMeshClusterElement* QVRTqmDetectSharpEdgesOperator::GetElement(int vertex) const {
  QVRFyrPolygon* polygon = GetPolygon();
  return polygon ? dynamic_cast<QVRTqmMeshClusterElement*>(polygon->GetVertexAttribute(vertex)) : nullptr;
}

void QVRTqmDetectSharpEdgesOperator::SetPointOnSharpEdge(int vertex) {
  if (QVRTqmMeshClusterElement* element = GetElement(vertex)) element->SetOnSharpEdge(1);
}

bool QVRTqmDetectSharpEdgesOperator::IsPointOnSharpEdge(int vertex) const {
  const QVRTqmMeshClusterElement* element = GetElement(vertex);
  return element && element->IsOnSharpEdge();
}

int QVRTqmDetectSharpEdgesOperator::GetThirdVertex(int triangle, int a, int b) const {
  int v[3] = {0, 0, 0};
  GetPolygon()->GetTriangle(triangle, v);
  if (v[0] != a && v[0] != b) return v[0];
  if (v[1] != a && v[1] != b) return v[1];
  return v[2];
}

bool QVRTqmDetectSharpEdgesOperator::IsSharpEdge(int a, int b, int triangle1, int triangle2) {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) return false;
  QVRMathVector n1, n2;
  polygon->GetTriangleNormal(triangle1, n1);
  polygon->GetTriangleNormal(triangle2, n2);
  // Unit normals further apart than the angle have a dot product below m_cosine. With 30 degrees
  // the limit is about 0.866: normals 45 degrees apart give 0.707 and go on to the corner test, 20
  // degrees give 0.940 and stop here.
  if (n1.Dot(n2) > m_cosine) return false;
  // The normals at the two opposite corners must turn as much: a single bent triangle pair on a
  // smooth patch is no sharp edge.
  QVRMathVector m1, m2;
  polygon->GetNormalAtVertex(GetThirdVertex(triangle1, a, b), m1);
  polygon->GetNormalAtVertex(GetThirdVertex(triangle2, a, b), m2);
  return m1.Dot(m2) <= m_cosine;
}

QVRDylDiag QVRTqmDetectSharpEdgesOperator::DetectSharpVertices() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) return QVRDylDiag_NoMemory;
  const int bound = polygon->GetNbTriangles(true);
  for (int t = 1; t <= bound; ++t) {
    int v[3], n[3];
    if (!polygon->GetTriangleNeighbours(t, v, n)) continue;
    // Each inner edge once, from its lower-numbered triangle.
    bool sharp[3];
    // An edge between triangles 5 and 7 is tested at t = 5 and skipped at t = 7. A neighbour
    // number of 0 fails the same comparison.
    for (int k = 0; k < 3; ++k) sharp[k] = n[k] > t && IsSharpEdge(v[k], v[(k + 1) % 3], t, n[k]);
    // Edge k runs from corner k to the next one, so corner 0 touches edges 0 and 2, corner 1 edges
    // 0 and 1, corner 2 edges 1 and 2.
    const bool corner[3] = {sharp[0] || sharp[2], sharp[0] || sharp[1], sharp[1] || sharp[2]};
    for (int k = 0; k < 3; ++k) {
      // A vertex shared by several sharp edges gets one element, from the first triangle that
      // reaches it; one already carrying another attribute stays unmarked.
      if (!corner[k] || polygon->GetVertexAttribute(v[k])) continue;
      auto* element = new QVRTqmMeshClusterElement(v[k], 0.0, 0.0);
      element->SetSharp(1);
      m_sharpElements.Append(element);
      polygon->SetVertexAttribute(v[k], element);
    }
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmDetectSharpEdgesOperator::BuildSharpScans() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) return QVRDylDiag_NoMemory;
  if (m_sharpElements.Size() < 2) return QVRDylDiag_OK;
  SessionScope session(polygon);
  QVRGeoFactory* factory = polygon->GetFactory(1, 8);
  QVRGeoFactory* protectedItf = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  QVRFyrSetOfScans* scans = protectedItf ? protectedItf->CreateFyrSetOfScans() : nullptr;
  if (!factory || !protectedItf || !scans) return QVRDylDiag_NoMemory;
  // A failed chain takes the partial set with it: nothing half-built is handed out.
  auto fail = [&](QVRDylDiag d) {
    factory->Remove(scans, 1);
    return d;
  };
  for (int k = 1; k <= m_sharpElements.Size(); ++k) {
    auto* element = static_cast<QVRTqmMeshClusterElement*>(m_sharpElements[k]);
    if (!element) return fail(QVRDylDiag_NoMemory);
    if (element->IsOnSharpEdge()) continue;
    QVRFyrScan* scan = nullptr;
    const QVRDylDiag d = BuildNewScanFromPoint(element->GetVertexNum(), factory, scan);
    if (d != QVRDylDiag_OK) {
      if (scan) factory->Remove(scan, 0);
      return fail(d);
    }
    // Success without a scan means the seed gave no chain: no sharp neighbour, an unclear
    // junction, or a walk given up as a loop.
    if (!scan) continue;
    const int minimum = scan->IsClosed() ? m_closedScanLengthMin : m_openScanLengthMin;
    // The comparison is strict: with a minimum of 3, a scan of 3 points is removed and one of 4
    // kept. Vertices of a removed scan stay flagged and seed no other.
    if (scan->GetNbPoints(true) > minimum)
      scans->AddScan(scan);
    else
      factory->Remove(scan, 0);
  }
  if (scans->GetNbScans() == 0) {
    factory->Remove(scans, 1);
    scans = nullptr;
  }
  m_scans = scans;
  return QVRDylDiag_OK;
}

// Returns 0 at the end of a chain and also on failure; diag is written on failure alone, so
// callers set it to OK beforehand and test it afterwards.
int QVRTqmDetectSharpEdgesOperator::NextOnChain(int previous, int current, QVRDylDiag& diag) {
  QVRFyrPolygon* polygon = GetPolygon();
  std::vector<int> ring;
  if (!OneRing(polygon, current, ring)) {
    diag = QVRDylDiag_OperationFailed;
    return 0;
  }
  std::vector<int> candidates;
  for (int u : ring) {
    const QVRTqmMeshClusterElement* element = GetElement(u);
    // Vertices already on a chain stay candidates, since the walk has to reach them to close on
    // its start or to join another chain.
    if (u != previous && element && element->IsSharp()) candidates.push_back(u);
  }
  if (candidates.empty()) return 0;
  if (candidates.size() == 1) return candidates.front();
  // Several continuations: the straightest one, within about 25.8 degrees.
  QVRMathPoint pPrevious, pCurrent, pu;
  polygon->GetVertexCoordinates(previous, pPrevious);
  polygon->GetVertexCoordinates(current, pCurrent);
  const QVRMathVector d = UnitAboveTolerance(pCurrent - pPrevious);
  double best = -2.0;
  int next = 0;
  for (int u : candidates) {
    polygon->GetVertexCoordinates(u, pu);
    const double c = d.Dot(UnitAboveTolerance(pu - pCurrent));
    if (c > best) {
      best = c;
      next = u;
    }
  }
  // Scores of 0.95 and 0.30 follow the first; 0.80 and 0.50 return 0 and end the chain at the
  // branching.
  return best >= 0.9 ? next : 0;
}

// A failing diagnostic may come with scan set: the caller then has to remove the unfinished scan.
QVRDylDiag QVRTqmDetectSharpEdgesOperator::BuildNewScanFromPoint(int vertex, QVRGeoFactory* factory, QVRFyrScan*& scan) {
  scan = nullptr;
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon || !factory) return QVRDylDiag_NoMemory;
  std::vector<int> ring;
  if (!OneRing(polygon, vertex, ring)) return QVRDylDiag_OperationFailed;

  // The sharp neighbours; at a vertex with three or more, only those joined by a sharp edge.
  std::vector<int> sharp;
  for (int u : ring) {
    const QVRTqmMeshClusterElement* element = GetElement(u);
    if (element && element->IsSharp()) sharp.push_back(u);
  }
  if (sharp.empty()) return QVRDylDiag_OK;
  if (sharp.size() >= 3) {
    std::vector<int> joined;
    for (int u : sharp) {
      int t1 = 0, t2 = 0;
      polygon->GetTrianglesAroundEdge(vertex, u, t1, t2);
      if (t1 != 0 && t2 != 0 && IsSharpEdge(vertex, u, t1, t2)) joined.push_back(u);
    }
    // One or two sharp edges give the chain its directions. Otherwise the vertex is left without
    // the on-edge flag, so a chain started elsewhere can still reach it or run through it.
    if (joined.empty() || joined.size() > 2) return QVRDylDiag_OK;
    sharp.swap(joined);
  }
  const int first = sharp[0], second = sharp.size() > 1 ? sharp[1] : 0;

  QVRGeoFactory* protectedItf = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  if (!protectedItf) QVRFatalErrorSimple("pFactoryProtectedItf != NULL");
  scan = protectedItf->CreateFyrScan(polygon);
  if (!scan) return QVRDylDiag_NoMemory;
  scan->AddPointNumber(polygon->GetPointOfVertex(vertex));
  SetPointOnSharpEdge(vertex);

  // Forward from the first sharp neighbour, until the chain ends, closes on the start or meets a
  // vertex already placed on a chain.
  bool closed = false;
  QVRDylDiag diag = QVRDylDiag_OK;
  for (int previous = vertex, current = first; current != 0;) {
    // Added before the test, so that a chain ending on another one shares its junction vertex and
    // a closed one repeats its start: seed 4 followed by 7, 9 and 5 gives 4, 7, 9, 5, 4.
    scan->AddPointNumber(polygon->GetPointOfVertex(current));
    if (IsPointOnSharpEdge(current)) {
      if (current == vertex) {
        scan->SetClosed(true);
        closed = true;
      }
      break;
    }
    SetPointOnSharpEdge(current);
    const int next = NextOnChain(previous, current, diag);
    if (diag != QVRDylDiag_OK) return diag;
    previous = current;
    current = next;
  }
  // Backward from the second one, put in front; a vertex already placed ends it there as well.
  for (int previous = vertex, current = closed ? 0 : second; current != 0;) {
    // Read before the flag is set below, or each vertex would look placed and the walk would stop
    // at once. After a forward 4, 7, 9, going back over 2 then 1 gives 1, 2, 4, 7, 9.
    const bool placed = IsPointOnSharpEdge(current);
    scan->AddFirstPointNumber(polygon->GetPointOfVertex(current));
    SetPointOnSharpEdge(current);
    // Gives up a walk with more points than the polygon has. The call still succeeds, without a
    // scan, and the vertices met keep their flag.
    if (scan->GetNbPoints(true) > polygon->GetNbPoints(true)) {
      factory->Remove(scan, 0);
      scan = nullptr;
      QVRTqmSegmentationAlwaysOut() << "Warning: boucle dans la détection d'arrêtes vives\n";
      return QVRDylDiag_OK;
    }
    if (placed) break;
    const int next = NextOnChain(previous, current, diag);
    if (diag != QVRDylDiag_OK) return diag;
    previous = current;
    current = next;
  }
  scan->Finalize();
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmDetectSharpEdgesOperator::RemoveAttributes() {
  QVRFyrPolygon* polygon = GetPolygon();
  for (int k = 1; k <= m_sharpElements.Size(); ++k) {
    auto* element = static_cast<QVRTqmMeshClusterElement*>(m_sharpElements[k]);
    if (!element) continue;
    // Detached before the delete, or the polygon would keep a dangling pointer. The comparison
    // spares an attribute that other code has put there since.
    if (polygon && polygon->GetVertexAttribute(element->GetVertexNum()) == element)
      polygon->SetVertexAttribute(element->GetVertexNum(), nullptr);
    delete element;
  }
  m_sharpElements.RemoveAll();
  return QVRDylDiag_OK;
}

void QVRTqmDetectSharpEdgesOperator::DumpResult() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\n_______________________ Results _______________________\n";
  if (m_scans) {
    out << "           " << m_scans->GetNbScans() << " scans détectés\n";
    for (int k = 1; k <= m_scans->GetNbScans(); ++k) {
      const QVRFyrScan* scan = m_scans->GetScan(k);
      if (!scan) {
        out << "********* Null Pointer *********\n";
        continue;
      }
      out << "Scan #" << scan->GetTag() << ": " << scan->GetNbPoints(true) << " points, "
          << (scan->IsClosed() ? "Closed" : "Opened") << "\n";
    }
  } else {
    out << "           -> Pas de scans détectés\n";
  }
  out << "________________________________________________________\n\n";
}

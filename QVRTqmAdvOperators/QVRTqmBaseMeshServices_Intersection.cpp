#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsMeshVertexLineIterator.h"
#include "QVRPolyBooleanOper.h"
#include "QVRPolyBooleanSegmentsOper.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshNormalizeUtils.h"
#include "QVRPolyNormalizeUtils.h"

#include <memory>
#include <optional>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using PolygonGuard = QVRTqmFactoryObjectGuard<QVRFyrPolygon>;

/// Boolean operation of the platform that cuts the first operand along the second.
constexpr int kSplitOperation = 2;

/// A polygon copied by the services with its open session and poly-mesh view, removed through
/// its own factory at the end of the scope.
struct Operand {
  PolygonGuard polygon;
  QVRTqmPolygonSession session;
  MeshHolder view;
  explicit Operand(QVRFyrPolygon* copy)
      : polygon(copy ? copy->GetFactory() : nullptr, copy, 0), session(copy), view(QVRTqmPolygonView(copy)) {}
};

/// One scan of the constructed points along the line, its first point again when it is closed.
QVRFyrScan* ScanOf(QVRGeoFactory* factory, const QVRPolyBooleanSegments& crossings, const QVRRawCollint& line,
                   bool closed) {
  QVRFyrScan* scan = factory->CreateFyrScan();
  if (!scan) return nullptr;
  const int count = static_cast<int>(crossings.points.size());
  for (int point : line.Vector())
    if (point >= 1 && point <= count) scan->AddPoint(crossings.points[point - 1].position);
  if (closed && line[1] >= 1 && line[1] <= count) scan->AddPoint(crossings.points[line[1] - 1].position);
  scan->Finalize();
  return scan;
}

/// The body of the crossing curves, or null when there is none. The body is the factory's.
QVRFyrBody* CurvesOf(QVRGeoFactory* factory, const QVRPolyBooleanSegments& crossings) {
  QVRPolyBars bars;
  for (const auto& segment : crossings.segments) bars.AddBar(segment.first, segment.second);
  std::optional<QVRTqmFactoryObjectGuard<QVRFyrBody>> body;
  QVRPolyBarsMeshVertexLineIterator lines(bars);
  for (lines.Begin(); !lines.End(); lines.Next()) {
    if (lines.GetVertices().Size() <= 1) continue;
    if (!body) body.emplace(factory, factory->CreateFyrBody(0));
    if (!*body) return nullptr;
    if (QVRFyrScan* scan = ScanOf(factory, crossings, lines.GetVertices(), lines.IsClosed())) (*body)->AddCell(scan);
  }
  return body ? body->Release() : nullptr;
}

/// A new polygon of the protected factory holding the triangles of `source` (all of them, or the
/// listed ones), or null (nothing left behind).
QVRFyrPolygon* CopyOf(QVRGeoFactoryProtected* factory, QVRIPolyMesh* source, const QVRRawCollint* triangles) {
  PolygonGuard copy(factory, factory->CreateFyrPolygon(nullptr));
  if (!copy) return nullptr;
  QVRTqmPolygonSession session(copy.Get());
  MeshHolder view = QVRTqmPolygonView(copy.Get());
  QVRPolyMeshCopyOper copier;
  copier.ForceComputeVertexRange(1);
  if (!view || !(triangles ? copier.Run(source, *triangles, view.Get()) : copier.Run(source, view.Get())))
    return nullptr;
  view.Reset();
  session.Close();
  copy->Refresh();
  return copy.Release();
}

/// A new polygon copy of a caller's polygon through its poly-mesh view, or null.
QVRFyrPolygon* CopyOfPolygon(QVRGeoFactoryProtected* factory, QVRFyrPolygon* polygon) {
  QVRTqmPolygonSession session(polygon);
  MeshHolder view = QVRTqmPolygonView(polygon);
  return view ? CopyOf(factory, view.Get(), nullptr) : nullptr;
}

/// The split of the first copy along the second inside the platform's error guard: true when it
/// succeeded.
bool Split(QVRIPolyMesh* first, QVRIPolyMesh* second, bool option) {
  const int failed = 1;
  return QVRTqmGuardedCall(failed, [&] {
           QVRMathBox box, other;
           if (!first->GetBoundingBox(box) || !second->GetBoundingBox(other)) return failed;
           box.AddInside(other);
           QVRPolyExactArithmetic exact;
           if (!QVRPolyNormalizeUtils::NormalizeBoundingBox(box, exact)) return failed;
           QVRPolyBooleanOper boolean(exact);
           if (option) boolean.SetOption(1);
           boolean.SetOperation(kSplitOperation);
           return boolean.Run(first, second) == QVR_S_OK ? 0 : failed;
         }) == 0;
}

/// Removes the points of the polygon that no triangle uses; compacts when there were some.
void RemoveLonePoints(QVRFyrPolygon* polygon) {
  bool removed = false;
  for (int p = 1; p <= polygon->GetNbPoints(true); ++p)
    if (!polygon->IsAVertex(p) && polygon->RemovePoint(p)) removed = true;
  if (removed) {
    polygon->Compact();
    polygon->Refresh();
    polygon->UpdateAfterRemoval();
  } else {
    polygon->Refresh();
  }
}

/// The triangles of the connected component of most triangles (the first of equal ones), or null
/// when the mesh has a single component.
std::unique_ptr<QVRRawCollint> LargestOfSeveralComponents(QVRIPolyMesh* mesh) {
  QVRTqmRefHolder<QVRPolyAttributeDomains> domains =
      QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(new QVRPolyAttributeDomains(0));
  if (QVRPolyMeshComponentOper(mesh, domains.Get()).Run() != QVR_S_OK || domains->GetNbDomains() <= 1) return nullptr;
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " QVRPolyMeshChecker : NbComponents du Mesh : " << domains->GetNbDomains() << "\n";
  int largest = 1;
  for (int d = 2; d <= domains->GetNbDomains(); ++d)
    if (domains->GetTrianglesFromDomain(d).Size() > domains->GetTrianglesFromDomain(largest).Size()) largest = d;
  return std::make_unique<QVRRawCollint>(domains->GetTrianglesFromDomain(largest));
}

}  // namespace

long QVRTqmBaseMeshServices::Intersection2Meshes(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second,
                                                 QVRFyrBody*& body) {
  body = nullptr;
  if (!factory || !first || !second) return QVR_E_FAIL;
  Operand a(CopyOfFyrPolygon(factory, first));
  Operand b(CopyOfFyrPolygon(factory, second));
  if (!a.view || !b.view) return QVR_E_FAIL;

  QVRMathBox box;
  QVRPolyExactArithmetic exact;
  if (const long normalised = QVRPolyMeshNormalizeUtils::NormalizeOperands(a.view.Get(), b.view.Get(), box, exact))
    return normalised;
  QVRPolyBooleanSegmentsOper segments(exact, a.view.Get(), b.view.Get());
  segments.SetOperation(kSplitOperation);
  if (segments.Run() != QVR_S_OK) return QVR_E_FAIL;
  if (const QVRPolyBooleanSegments* crossings = segments.GetIntersectionSegments())
    body = CurvesOf(factory, *crossings);
  return QVR_S_OK;
}

int QVRTqmBaseMeshServices::CallPolySplitOperator(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second,
                                                  bool option, QVRListPtrQVRFyrCell& out) {
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  if (!first || !second || !protectedFactory) return 1;
  if (first->GetNbTriangles(false) == 0) return 0;  // nothing to split
  PolygonGuard a(protectedFactory, CopyOfPolygon(protectedFactory, first));
  if (!a) return 1;
  PolygonGuard b(protectedFactory, CopyOfPolygon(protectedFactory, second));
  if (!b) return 1;

  bool split = false;
  {
    QVRTqmPolygonSession sessionA(a.Get()), sessionB(b.Get());
    MeshHolder viewA = QVRTqmPolygonView(a.Get()), viewB = QVRTqmPolygonView(b.Get());
    split = viewA && viewB && Split(viewA.Get(), viewB.Get(), option);
  }
  if (!split) return 1;

  RemoveLonePoints(a.Get());
  if (a->GetNbPoints(false) == 0) return 0;
  QVRFyrPolygon* largestPiece = nullptr;
  {
    QVRTqmPolygonSession session(a.Get());
    MeshHolder view = QVRTqmPolygonView(a.Get());
    if (std::unique_ptr<QVRRawCollint> largest = view ? LargestOfSeveralComponents(view.Get()) : nullptr)
      largestPiece = CopyOf(protectedFactory, view.Get(), largest.get());
  }
  if (largestPiece) {
    a.Reset();
    out.Append(largestPiece);
    return 0;
  }
  out.Append(a.Release());
  return 0;
}

/*
 * Answers which triangles, vertices and edges touch each other in a mesh, and splits a mesh into
 * its connected components. The list queries collect into a local list and swap it into the
 * caller's list at the end. The component services go from the mesh to domains of triangle
 * numbers, and from a domain to a new mesh that receives a copy of those triangles. A polygon
 * first has to give a poly mesh view, on which the domains are computed. Failures show as an empty
 * or shorter list or as a null pointer, since no service here returns a status.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using DomainsHolder = QVRTqmRefHolder<QVRPolyAttributeDomains>;

// Appends each number once (the map holds those already taken).
void AppendNew(int number, QVRRawCollint& out, QVRMapOfIntToInt& taken) {
  if (taken.Locate(number)) return;
  out.Append(number);
  // The value stored is the 1-based position in the list: feeding 7, 4, 7 leaves the list 7, 4,
  // with 7 mapped to 1 and 4 to 2.
  taken.Insert(number, out.Size());
}

template <class T>
void AppendNew(T* cell, QVRListPtr<T>& out, QVRMapOfPtrToInt& taken) {
  // Null cells are dropped here, so callers can pass the result of a getter without testing it.
  if (!cell || taken.Locate(cell)) return;
  out.Append(cell);
  taken.Insert(cell, out.Size());
}

// Corners come out in order of first meeting: triangles (1,2,3) and (3,2,4) give 1, 2, 3, 4. A
// triangle that GetTriangle refuses adds nothing, and a null mesh is reported and gives an empty
// list.
void VerticesOfTriangles(QVRIPolyMesh* mesh, const QVRRawCollint& triangles, QVRRawCollint& vertices) {
  QVRRawCollint out;
  QVRMapOfIntToInt taken;
  int corners[3];
  if (!mesh) QVRTqmReportBadInput("GetVerticesFromFacets", "no mesh");
  if (mesh)
    for (int t : triangles.Vector())
      if (mesh->GetTriangle(t, corners))
        for (int v : corners) AppendNew(v, out, taken);
  // Swapping only at the end lets the caller pass one list as both input and output; its former
  // content is replaced, not extended.
  vertices.Swap(out);
}

// Connected components of a poly mesh as domains; null (after the debug line) when there is none.
DomainsHolder FindDomains(QVRIPolyMesh* mesh) {
  DomainsHolder domains = DomainsHolder::Adopt(new QVRPolyAttributeDomains(0));
  // The operator must run before the domains are counted. A failed run and a run without domains
  // are treated alike, which is why the printed count is a plain 0.
  if (QVRFailed(QVRPolyMeshComponentOper(mesh, domains.Get()).Run()) || domains->GetNbDomains() < 1) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Error In QVRPolyMeshChecker : NbComponents du Mesh : " << 0 << "\n";
    return DomainsHolder();
  }
  return domains;
}

// A null polygon and a polygon without a view both give an empty holder, so callers need just one
// test.
MeshHolder ViewOf(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* view = nullptr;
  if (!polygon || !polygon->GetPolyMesh(view, 0)) return MeshHolder();
  return MeshHolder::Adopt(view);
}

// New polygon of the factory holding the listed triangles of the source view; null on failure.
QVRFyrPolygon* PolygonOfTriangles(QVRGeoFactory* factory, QVRIPolyMesh* source, const QVRRawCollint& triangles) {
  // The guard keeps the polygon until Release, which is reached only after the copy has succeeded.
  // A null polygon from the factory is caught by the view test below.
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> polygon(factory, factory->CreateFyrPolygon(nullptr));
  MeshHolder view = ViewOf(polygon.Get());
  if (!view) return nullptr;
  QVRPolyMeshCopyOper copy;
  copy.ForceComputeVertexRange(1);
  if (!copy.Run(source, triangles, view.Get())) return nullptr;
  // The triangles were written through the view, so the polygon itself is refreshed before it is
  // handed over.
  polygon->Refresh();
  return polygon.Release();
}

double TriangleArea(QVRFyrPolygon* polygon, int t) {
  // The result of GetTriangle is not tested; starting from zeros means that corners it leaves
  // unset are caught by the test below and count as area 0.
  int v[3] = {0, 0, 0};
  polygon->GetTriangle(t, v);
  if (v[0] == 0 || v[1] == 0 || v[2] == 0) {
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " NbTriangles Num = " << polygon->GetNbTriangles(true) << "   avec sommets : " << v[0] << "    " << v[1]
           << "      " << v[2] << "\n";
    return 0.0;
  }
  QVRMathPoint p[3];
  for (int i = 0; i < 3; ++i) polygon->GetVertexCoordinates(v[i], p[i]);
  // Half the length of the cross product of two sides: (0,0,0), (4,0,0), (0,3,0) gives 12 / 2 = 6.
  return 0.5 * (p[1] - p[0]).Cross(p[2] - p[0]).Norm();
}

}  // namespace

// A triangle is taken as soon as one of its corners is in the list, and is listed once even when
// several are.
void QVRTqmBaseMeshServices::GetFacetsFromVertices(QVRIPolyMesh* mesh, QVRRawCollint& vertices,
                                                   QVRRawCollint& triangles) {
  QVRRawCollint out, around;
  QVRMapOfIntToInt taken;
  if (!mesh) QVRTqmReportBadInput("GetFacetsFromVertices", "no mesh");
  if (mesh)
    for (int v : vertices.Vector())
      if (mesh->GetTrianglesAroundVertex(v, around))
        for (int t : around.Vector()) AppendNew(t, out, taken);
  triangles.Swap(out);
}

void QVRTqmBaseMeshServices::GetVerticesFromFacets(QVRIPolyMesh* mesh, QVRRawCollint& triangles,
                                                   QVRRawCollint& vertices) {
  VerticesOfTriangles(mesh, triangles, vertices);
}

void QVRTqmBaseMeshServices::ListOfVerticesFromListOfTriangles(QVRIPolyMesh* mesh, QVRRawCollint const& triangles,
                                                               QVRRawCollint& vertices) {
  VerticesOfTriangles(mesh, triangles, vertices);
}

void QVRTqmBaseMeshServices::SearchListOFEdgesInListOfFaces(QVRListPtrQVRDylFace& faces,
                                                            QVRListPtrQVRDylEdge& edges) {
  QVRListPtrQVRDylEdge out;
  QVRMapOfPtrToInt taken;
  for (QVRDylFace* face : faces.Vector())
    if (face)
      for (int i = 1; i <= face->GetNbEdges(); ++i) AppendNew(face->GetEdge(i), out, taken);
  edges.Swap(out);
}

void QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(QVRListPtrQVRDylFace& faces,
                                                               QVRListPtrQVRDylVertex& vertices) {
  QVRListPtrQVRDylVertex out;
  QVRMapOfPtrToInt taken;
  // The number of edges also bounds the vertex loop, as a closed face has as many corners as
  // sides.
  for (QVRDylFace* face : faces.Vector())
    if (face)
      for (int i = 1; i <= face->GetNbEdges(); ++i) AppendNew(face->GetVertex(i), out, taken);
  vertices.Swap(out);
}

void QVRTqmBaseMeshServices::SearchAllComponentConnexes(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                        QVRListPtrQVRFyrCell& components) {
  // Emptied before the checks, so a refused call never leaves earlier components in the list.
  components.RemoveAll(1);
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!protectedFactory || !polygon) {
    QVRTqmReportBadInput("SearchAllComponentConnexes", "no factory or no polygon");
    return;
  }
  QVRTqmPolygonSession session(polygon);
  MeshHolder view = ViewOf(polygon);
  DomainsHolder domains = view ? FindDomains(view.Get()) : DomainsHolder();
  if (!domains) return;
  // A domain whose polygon cannot be made is skipped and the next ones are still tried, so the
  // list can be shorter than the number of domains.
  for (int d = 1; d <= domains->GetNbDomains(); ++d)
    if (QVRFyrPolygon* part = PolygonOfTriangles(protectedFactory, view.Get(), domains->GetTrianglesFromDomain(d)))
      components.Append(part);
}

void QVRTqmBaseMeshServices::SearchAllComponentConnexes(QVRIPolyMesh* mesh, QVRRawCollPV& components) {
  components.RemoveAll(1);
  if (!mesh) {
    QVRTqmReportBadInput("SearchAllComponentConnexes", "no mesh");
    return;
  }
  DomainsHolder domains = FindDomains(mesh);
  if (!domains) return;
  for (int d = 1; d <= domains->GetNbDomains(); ++d) {
    MeshHolder part = MeshHolder::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
    QVRPolyMeshCopyOper copy;
    copy.ForceComputeVertexRange(1);
    // Unlike the polygon overload, the first failure ends the search; the components already
    // appended stay in the list.
    if (!part || !copy.Run(mesh, domains->GetTrianglesFromDomain(d), part.Get())) return;
    // Detach takes the mesh out of its holder, so releasing the listed meshes falls to the caller.
    components.Append(part.Detach());
  }
}

void QVRTqmBaseMeshServices::SearchLargestComponentConnexe(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                           QVRFyrPolygon*& largest, unsigned char keepOrientation) {
  largest = nullptr;
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!protectedFactory || !polygon) {
    QVRTqmReportBadInput("SearchLargestComponentConnexe", "no factory or no polygon");
    return;
  }
  QVRTqmPolygonSession session(polygon);
  MeshHolder view = ViewOf(polygon);
  DomainsHolder domains = view ? FindDomains(view.Get()) : DomainsHolder();
  if (!domains) return;
  // A single component is the whole polygon, so no area is needed. The session is closed before
  // CopyMesh reads the polygon by its own means. The flag is inverted on the way: keepOrientation
  // 0 asks CopyMesh to reverse the triangles, any other value does not.
  if (domains->GetNbDomains() == 1) {
    session.Close();
    largest = CopyMesh(polygon, keepOrientation == 0 ? 1 : 0);
    return;
  }
  // Domains are numbered from 1, so 0 means none chosen. If every area is 0, best stays 0 and
  // largest stays null.
  int best = 0;
  double bestArea = 0.0;
  for (int d = 1; d <= domains->GetNbDomains(); ++d) {
    double area = 0.0;
    // The domains come from the view but their triangle numbers are used on the polygon as they
    // are, so both must number the triangles alike.
    for (int t : domains->GetTrianglesFromDomain(d).Vector()) area += TriangleArea(polygon, t);
    // The strict comparison keeps the first of equal components: areas 2, 5, 5 choose domain 2.
    if (area > bestArea) {
      bestArea = area;
      best = d;
    }
  }
  if (best > 0) largest = PolygonOfTriangles(protectedFactory, view.Get(), domains->GetTrianglesFromDomain(best));
}

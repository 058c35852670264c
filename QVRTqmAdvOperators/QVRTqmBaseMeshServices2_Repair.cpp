// Repair of base meshes: cut of self-intersecting faces, removal of incompatible vertices and
// pinched border fans, largest piece kept; remeshing and Loop smoothing of poly meshes.

#include "QVRTqmBaseMeshServices2.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmBaseMeshVerification.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyMeshRemesherOpe.h"
#include "QVRPolySmoothMeshByLoopSubdiv.h"
#include "QVRTolerance.h"

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

using namespace QVRTqmVerificationTexts;
using PolyMeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;

// A list of faces in which every face enters once.
struct FaceSet {
  // Keeps the faces in the order they were added, while `members` answers whether a face is
  // already in.
  QVRListPtrQVRDylFace faces;
  QVRMapOfPtrToInt members;

  // Null faces and repeats are ignored, so callers can feed overlapping fans without testing
  // first.
  void Add(QVRDylFace* face) {
    if (!face || members.Locate(face)) return;
    members.Insert(face, 1);
    faces.Append(face);
  }
  void AddAround(const QVRDylVertex* vertex) {
    QVRListPtrQVRDylFace around;
    vertex->GetFaces(around);
    for (QVRDylFace* f : around.Vector()) Add(f);
  }
};

// A null entry or a face already marked as removed is passed over, so a list may hold faces that
// an earlier removal took out.
void RemoveFaces(QVRDylMesh* mesh, const QVRListPtrQVRDylFace& faces) {
  for (QVRDylFace* f : faces.Vector())
    if (f && !f->IsRemoved()) mesh->RemoveFace(f);
}

// Gate of both cutting services. The first missing item is reported, in the order mesh, factory,
// tolerance object; after a true answer the callers use all three without testing again.
bool CanCut(const char* service, QVRGeoFactory* factory, QVRDylMesh* mesh) {
  if (factory && mesh && factory->GetToleranceObject()) return true;
  QVRTqmReportBadInput(service, !mesh ? "no mesh" : !factory ? "no factory" : "no tolerance object");
  return false;
}

// Positions in the face list of the faces whose triangles (quads as four triangles round their
// centre) intersect other triangles, each once, in the order the intersection check lists them.
std::vector<int> SelfIntersectingFaces(QVRGeoFactory* factory, QVRDylMesh* mesh) {
  std::vector<int> positions;
  QVRFyrPolygon* triangulated = nullptr;
  QVRMapOfIntToInt* faceOfTriangle = nullptr;
  QVRTqmBaseMeshServices::ConvertOneQuadFaceToFourTr(factory, mesh, triangulated, faceOfTriangle);
  // Guard and unique_ptr take over the polygon and the map before the test below, so an early
  // return still disposes of whichever one was made.
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> polygon(factory, triangulated);
  std::unique_ptr<QVRMapOfIntToInt> map(faceOfTriangle);
  if (!polygon || !map) return positions;
  QVRRawCollint triangles;
  int pairs = 0;
  polygon->BeginSession();
  QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(factory, triangulated, pairs, triangles, 1, nullptr);
  polygon->Compact();
  polygon->Refresh();
  polygon->EndSession();
  std::unordered_set<int> taken;
  for (int t : triangles.Vector()) {
    // The map leads from a triangle back to the face it came from. Positions count from 1, so 0
    // stands for a triangle without a face. If two triangles of face 7 are listed, the first
    // enters 7 and the second is refused by `taken`.
    const int position = map->Locate(t);
    if (position > 0 && taken.insert(position).second) positions.push_back(position);
  }
  return positions;
}

// Positions are valid only for the face list they were computed from, so the mesh must not change
// between SelfIntersectingFaces and this call. The faces are collected first and removed
// afterwards, which keeps every position meaningful during the lookup.
void RemoveFacesAt(QVRDylMesh* mesh, const std::vector<int>& positions) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  if (!faces) return;
  QVRListPtrQVRDylFace cut;
  for (int position : positions)
    if (position <= faces->Size()) cut.Append((*faces)[position]);
  RemoveFaces(mesh, cut);
  mesh->Check();
}

bool IsClean(const QVRDylMesh* mesh) { return mesh->Check() == QVRDylDiag_OK && mesh->CheckValidity() == QVRDylDiag_OK; }

// The faces round the incompatible vertices, pass after pass; false when the vertex list is
// missing (the removal then stops there).
bool RemoveIncompatibleVertices(QVRDylMesh* mesh) {
  // Counts the passes for the printed text; a mesh that is clean from the start still counts one.
  int passes = 0;
  for (;;) {
    QVRListPtrQVRDylVertex* vertices = nullptr;
    mesh->GetVertices(vertices);
    if (!vertices) return false;
    // A fresh set for each pass: the faces are gathered over the whole vertex list and removed
    // together, so no vertex is judged on a half-cut mesh.
    FaceSet around;
    for (QVRDylVertex* v : vertices->Vector()) {
      bool compatible = true;
      if (v && !v->IsCompatible(compatible)) around.AddAround(v);
    }
    RemoveFaces(mesh, around.faces);
    ++passes;
    // The second condition ends the loop when a pass found nothing to remove. Without it, a mesh
    // that fails its checks for a reason other than incompatible vertices would be scanned
    // forever.
    if (IsClean(mesh) || around.faces.IsEmpty()) break;
  }
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " RemoveMeshIncompatibility :: NbIteration = " << passes << "\n";
  return true;
}

// Collects the faces round each vertex for which FunctionForComputeSector_2 answers more than 1,
// then removes them in one go, so the sector counts all refer to the same state of the mesh.
void RemovePinchedBorderVertices(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return;
  FaceSet around;
  for (QVRDylVertex* v : vertices->Vector())
    if (v && QVRTqmBaseMeshServices2::FunctionForComputeSector_2(v) > 1) around.AddAround(v);
  RemoveFaces(mesh, around.faces);
  mesh->Check();
}

// The sector step runs only when the first step had a vertex list to work on.
void RemoveIncompatibilities(QVRDylMesh* mesh) {
  if (RemoveIncompatibleVertices(mesh)) RemovePinchedBorderVertices(mesh);
}

// A copy of the largest connected piece replaces the mesh (the old one released).
void KeepLargestPiece(QVRDylMesh*& mesh) {
  QVRListPtrQVRDylFace largest;
  QVRTqmBaseMeshServices2::SearchLargestComponentConnexe_2(mesh, largest);
  QVRDylMesh* copy = nullptr;
  // First choice is the cell-by-cell copy, which comes back null when the copied mesh fails its
  // checks. The fallback copies the faces into a new mesh and is not checked here.
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(mesh, largest, copy);
  if (!copy) {
    copy = QVRDylCreateMesh();
    if (copy) copy->CopyFaces(largest);
  }
  // Without a copy the caller keeps the mesh it had.
  if (!copy) return;
  // The faces in `largest` belong to the old mesh, so the release has to come after the copy.
  // Callers must not use face, edge or vertex pointers taken before this call once the mesh has
  // been replaced.
  mesh->Release();
  mesh = copy;
}

// Mode 2: the cut faces and the border faces that touch their corners.
void WidenCut(FaceSet& cut, const QVRMapOfPtrToInt& border) {
  QVRListPtrQVRDylVertex corners;
  // The corners are taken once, before any face is added. Faces added in the loop bring no corners
  // of their own, so the cut grows by a single ring of border faces.
  QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(cut.faces, corners);
  for (QVRDylVertex* v : corners.Vector()) {
    QVRListPtrQVRDylFace around;
    if (!v) continue;
    v->GetFaces(around);
    for (QVRDylFace* f : around.Vector())
      if (border.Locate(f)) cut.Add(f);
  }
}

void PrintSizes(const char* text, QVRIPolyMesh* mesh, double length) {
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << text << mesh->GetNbVertices() << "      " << mesh->GetNbTriangles() << "     oLgOfEdge = " << length
         << "\n";
}

}  // namespace

// Cuts first, then tidies, then fills: the removal leaves holes and perhaps loose pieces, and only
// the largest piece is closed again. The mesh pointer may be replaced on the way, which is why it
// is passed by reference.
void QVRTqmBaseMeshServices2::CheckAndRemoveSelfIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh*& mesh) {
  if (!CanCut("CheckAndRemoveSelfIntersectionOnBaseMesh", factory, mesh)) return;
  const std::vector<int> cut = SelfIntersectingFaces(factory, mesh);
  // A mesh without intersections is returned untouched, even if it has holes.
  if (cut.empty()) return;
  RemoveFacesAt(mesh, cut);
  RemoveIncompatibilities(mesh);
  KeepLargestPiece(mesh);

  // Close the holes of the piece again.
  QVRTolerance* tolerance = const_cast<QVRTolerance*>(factory->GetToleranceObject());
  // `seeds` and `diag` serve only the query below. A false answer ends the service with the cut
  // piece as it stands.
  QVRListPtrQVRDylEdge seeds;
  QVRDylDiag diag = QVRDylDiag_OK;
  if (!QVRTqmFindHolesToClose(mesh, seeds, diag)) return;
  NewDetectHolesAndFill_2(tolerance, mesh, 0);
  QVRTqmVerifyAndRepairBaseMesh(mesh, kAfterFill);
  // The basic closing is a second attempt, made only when the fill and its repair left the mesh
  // open.
  if (!mesh->IsClosed()) {
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " --- On n'a pas reussi a tout fermee alors on essaye QVRTqmBaseMeshServices2::BasicClosedBaseMesh --- "
           << "\n";
    BasicClosedBaseMesh(tolerance, mesh, 1);
  }
  QVRTqmPrintHolesLeft(mesh);
  QVRTqmVerifyBaseMesh(mesh, kAfterUtility1);
}

// Removes only those intersecting faces that also lie on the border. Unlike
// CheckAndRemoveSelfIntersectionOnBaseMesh, it does not fill the openings it makes.
void QVRTqmBaseMeshServices2::RemoveSelfIntersectionOnBordersOfBaseMesh(QVRGeoFactory* factory, int mode,
                                                                       QVRDylMesh*& mesh) {
  if (!CanCut("RemoveSelfIntersectionOnBordersOfBaseMesh", factory, mesh)) return;
  QVRListPtrQVRDylFace borderFaces;
  QVRMapOfPtrToInt* border = nullptr;
  QVRTqmBaseMeshServices::ComputeAllBorderFaces(mesh, borderFaces, border);
  // Takes ownership of the map at once, so each return below frees it. The map is keyed by face
  // pointers and must be used before KeepLargestPiece replaces the mesh.
  std::unique_ptr<QVRMapOfPtrToInt> borderHolder(border);
  const std::vector<int> intersecting = SelfIntersectingFaces(factory, mesh);
  if (intersecting.empty()) return;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  if (faces && border) {
    FaceSet cut;
    for (int position : intersecting) {
      QVRDylFace* f = position <= faces->Size() ? (*faces)[position] : nullptr;
      // An intersecting face away from the border is left in place; mode 2 can only add further
      // border faces to the cut.
      if (f && border->Locate(f)) cut.Add(f);
    }
    if (mode == 2) WidenCut(cut, *border);
    RemoveFaces(mesh, cut.faces);
    mesh->Check();
  }
  // These steps follow whenever some intersection was found, even if none of the faces concerned
  // was on the border and nothing was cut.
  RemoveIncompatibilities(mesh);
  KeepLargestPiece(mesh);
  QVRTqmRepairValenceTwo(mesh);
}

// Works on the mesh in place; although passed by reference, the pointer is not changed.
void QVRTqmBaseMeshServices2::RemoveMeshIncompatibility_2(QVRDylMesh*& mesh) {
  if (!mesh) {
    QVRTqmReportBadInput("RemoveMeshIncompatibility_2", "no mesh");
    return;
  }
  RemoveIncompatibilities(mesh);
}

int QVRTqmBaseMeshServices2::FunctionForComputeSector_2(QVRDylVertex* vertex) {
  if (!vertex || vertex->IsOnBorder()) return 1;
  QVRListPtrQVRDylEdge* ring = nullptr;
  const int n = vertex->GetEdges(ring);
  if (!ring || n == 0) return 0;
  std::vector<char> marked(static_cast<size_t>(n), 0);
  // Ring positions `k` run from 1, as the list does, while `marked` starts at 0, hence the k - 1.
  auto free = [&](int k) { return (*ring)[k] && !marked[static_cast<size_t>(k - 1)]; };
  int sectors = 0;
  // Each turn marks at least the opening edge, so the loop ends. Take a ring of 6 edges with one
  // face each on 1, 3, 4 and 6, and two faces on 2 and 5: edge 1 opens and 3 closes, then 4 opens
  // and 6 closes, giving 2. An opening edge that finds no partner adds no sector.
  for (;;) {
    // A border edge that opens a sector, then the next edge lacking a face that closes it.
    int p = 0;
    for (int k = 1; k <= n && !p; ++k)
      if (free(k) && (*ring)[k]->GetNbFaces() == 1) p = k;
    if (!p) return sectors;
    marked[static_cast<size_t>(p - 1)] = 1;
    for (int step = 0; step < n; ++step) {
      // Walks once round the ring from the opening edge and wraps at the end: with p = 5 and n = 6
      // it visits 5, 6, 1, 2, 3, 4. The opening edge is already marked and cannot close its own
      // sector.
      const int k = (p - 1 + step) % n + 1;
      if (free(k) && (*ring)[k]->GetNbFaces() < 2) {
        marked[static_cast<size_t>(k - 1)] = 1;
        ++sectors;
        break;
      }
    }
  }
}

// Works on a copy, so the remesher and the smoother are never handed the input itself. The result
// is null after a reported error and a mesh otherwise.
void QVRTqmBaseMeshServices2::ReMeshAndSmoothFunction_2(QVRIPolyMesh* input, int smoothingSteps, unsigned char flag,
                                                       QVRIPolyMesh*& result) {
  result = nullptr;
  if (!input) {
    QVRTqmReportBadInput("ReMeshAndSmoothFunction_2", "no mesh");
    return;
  }
  double length = 0.0, largest = 0.0;
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(input, length, largest);
  // Written as a negated comparison so that NaN is refused too. A mesh without measurable bars
  // gives a mean of 0 and stops here, before the length could reach the remesher.
  if (!(length > 0.0) || !std::isfinite(length)) {
    QVRTqmReportBadInput("ReMeshAndSmoothFunction_2", "no bar of finite length");
    return;
  }
  // Very coarse meshes get a finer target. A tetrahedron has 4 triangles; with a mean edge of 2
  // its length becomes 0.5, and the remesher receives half of that, 0.25.
  if (input->GetNbTriangles() < 9) length *= 0.25;
  PolyMeshHolder copy = PolyMeshHolder::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
  QVRPolyMeshCopyOper copier;
  copier.ForceComputeVertexRange(1);
  if (!copy || !copier.Run(input, copy.Get())) {
    QVRTqmReportBadInput("ReMeshAndSmoothFunction_2", "the copy failed");
    return;
  }
  PrintSizes("    on rentre dans QVRPolyMeshRemesherOpe = ", copy.Get(), length);
  QVRPolyMeshRemesherOpe remesher(copy.Get(), 0.5 * length, nullptr);
  remesher.SetKeepBorders(flag != 0);
  remesher.SetReprojectOnOriginalMesh(true);
  // The outcome of the guarded call is not tested, so smoothing starts from the copy as the
  // remesher left it.
  QVRTqmGuardedCall(1, [&] { return static_cast<int>(remesher.Run(2) != 0); });
  PrintSizes("    on sort de QVRPolyMeshRemesherOpe(efy) = ", copy.Get(), length);
  QVRPolySmoothMeshByLoopSubdiv smoother(copy.Get());
  smoother.FreezeBoundaries(1);
  QVRTqmGuardedCall(1, [&] { return static_cast<int>(smoother.Run(smoothingSteps) != 0); });
  QVRIPolyMesh* smoothed = smoother.GetResult();
  // When the smoother gives no mesh, the remeshed copy is handed out instead. Detach keeps the
  // holder from releasing it at the end of the function.
  result = smoothed ? smoothed : copy.Detach();
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "    on sort de ReMeshAndSmooth(qhn) Nb triangles = " << result->GetNbTriangles()
         << "      Nb Vertices = " << result->GetNbVertices() << "\n";
}

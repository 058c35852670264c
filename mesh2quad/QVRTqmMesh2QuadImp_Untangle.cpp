#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmBaseMeshUnfold.h"
#include "QVRTqmCenterFace.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kRefillSmoothing = 15;
constexpr int kRelaxationPasses = 5;

// The border vertices of every hole of the base mesh, once each, with their map.
void BorderVertices(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices, QVRMapOfPtrToInt& map) {
  vertices.RemoveAll();
  map.RemoveAll();
  QVRListPtrQVRDylEdge seeds;
  int largest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, largest) != QVRDylDiag_OK || largest == 0) return;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex border;
    if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, edges, border) != QVRDylDiag_OK) continue;
    for (QVRDylVertex* v : border.Vector())
      if (!map.Contains(v)) map.Insert(v, vertices.Size() + 1), vertices.Append(v);
  }
}

}  // namespace

// The vertices on a crease or a corner of the mesh (or on its border), judged on the faces that
// are not listed as tangled.
std::unordered_set<const QVRDylVertex*> QVRTqmMesh2QuadImp::CreaseVertices(QVRDylMesh* mesh,
                                                                          const std::vector<QVRDylFace*>& tangled) {
  return QVRTqmBaseMeshUnfold::FixedVertices(mesh, tangled);
}

// The listed vertices, but the border ones and the fixed ones, moved by Laplacian steps each followed
// by a projection onto the working mesh (closest point); nothing else moves.
void QVRTqmMesh2QuadImp::RelaxLocally(const std::vector<QVRDylVertex*>& vertices,
                                      const std::unordered_set<const QVRDylVertex*>& fixed, int passes) {
  QVRTqmBaseMeshUnfold::Relax(vertices, fixed, _working_polymesh, passes);
}

std::vector<QVRDylFace*> QVRTqmMesh2QuadImp::LiveFacesOfMesh(QVRDylMesh* mesh) {
  return QVRTqmBaseMeshUnfold::LiveFaces(mesh);
}

// Largest distance from the centres of the faces to the working mesh; 0 without working mesh.
double QVRTqmMesh2QuadImp::DistanceToWorkingMesh(const std::vector<QVRDylFace*>& faces) const {
  return QVRTqmBaseMeshUnfold::Distance(faces, _working_polymesh);
}

// Folded neighbour pairs are relaxed out: the vertices of the folded faces and of the faces around
// them are relaxed onto the working mesh, creases and corners kept; a round is kept only when it
// leaves fewer folded faces and brings the relaxed faces no farther from the working mesh.
void QVRTqmMesh2QuadImp::UnfoldBaseMesh(QVRDylMesh* mesh) {
  if (mesh) QVRTqmBaseMeshUnfold::Run(mesh, _working_polymesh);
}


void QVRTqmMesh2QuadImp::GetNRingOfListOfVertices(int n, QVRDylMesh*, QVRListPtrQVRDylVertex& seeds,
                                                  QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylFace& faces) {
  vertices.RemoveAll();
  faces.RemoveAll();
  if (seeds.Size() == 0) return;
  QVRMapOfPtrToInt vertexMap, faceMap;
  QVRListPtrQVRDylVertex front;
  for (QVRDylVertex* v : seeds.Vector())
    if (!vertexMap.Contains(v)) vertexMap.Insert(v, 1), vertices.Append(v), front.Append(v);
  for (int ring = 0; ring <= n; ++ring) {
    QVRListPtrQVRDylFace around, added;
    QVRTqmBaseMeshServices::ComputeBorderFacesByVertices(front, around);
    for (QVRDylFace* face : around.Vector())
      if (!faceMap.Contains(face)) faceMap.Insert(face, 1), faces.Append(face), added.Append(face);
    QVRListPtrQVRDylVertex corners;
    QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(added, corners);
    front.RemoveAll();
    for (QVRDylVertex* v : corners.Vector())
      if (!vertexMap.Contains(v)) vertexMap.Insert(v, 1), vertices.Append(v), front.Append(v);
  }
}

void QVRTqmMesh2QuadImp::RunLaplacianSmoothingStep(QVRDylMesh* mesh, int passes, QVRListPtrQVRDylVertex& fixed) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (!mesh || mesh->GetVertices(vertices) < 1 || !vertices) return;
  QVRMapOfPtrToInt fixedMap;
  for (QVRDylVertex* v : fixed.Vector()) fixedMap.Insert(v, 1);
  const std::vector<QVRDylVertex*> all = vertices->Vector();
  std::vector<QVRMathPoint> moved(all.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < all.size(); ++i) {
      moved[i] = fixedMap.Contains(all[i]) ? all[i]->GetPoint() : QVRTqmBaseMeshUnfold::HalfwayToNeighbours(all[i]);
    }
    for (size_t i = 0; i < all.size(); ++i)
      if (!fixedMap.Contains(all[i])) all[i]->SetPoint(moved[i]);
    mesh->Check();
  }
}

// The faces of the tangled regions are cut out with rings around them and refilled, then the
// refilled regions are relaxed onto the working mesh. The borders at entry are never touched.
void QVRTqmMesh2QuadImp::RemoveSelfIntersectionOfBaseMesh(QVRGeoFactory* factory, int depth, QVRDylMesh*& mesh) {
  if (!factory || !mesh || !factory->GetToleranceObject()) return;
  QVRListPtrQVRDylVertex entryBorder;
  QVRMapOfPtrToInt entryBorderMap;
  BorderVertices(mesh, entryBorder, entryBorderMap);
  QVRListPtrQVRDylFace borderFaces;
  QVRMapOfPtrToInt* protectedRaw = nullptr;
  QVRTqmBaseMeshServices::ComputeAllBorderFaces(mesh, borderFaces, protectedRaw);
  std::unique_ptr<QVRMapOfPtrToInt> protectedFaces(protectedRaw ? protectedRaw : new QVRMapOfPtrToInt);
  QVRFyrPolygon* polygon = nullptr;
  QVRMapOfIntToInt* faceOfTriangle = nullptr;
  QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(factory, mesh, polygon, faceOfTriangle, 0);
  std::unique_ptr<QVRMapOfIntToInt> triangleMap(faceOfTriangle);
  if (!polygon || !triangleMap) {
    if (polygon) factory->Remove(polygon, 1);
    return;
  }
  polygon->BeginSession();
  int pairs = 0;
  QVRRawCollint triangles;
  QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(factory, polygon, pairs, triangles, false, nullptr);
  polygon->Compact();
  polygon->Refresh();
  polygon->EndSession();
  factory->Remove(polygon, 1);
  if (triangles.Size() == 0) return;
  std::vector<int> ranks;
  QVRMapOfIntToInt seen;
  for (int k = 1; k <= triangles.Size(); ++k) {
    const int rank = triangleMap->Locate(triangles[k]);
    if (rank != 0 && !seen.Contains(rank)) seen.Insert(rank, 1), ranks.push_back(rank);
  }
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  QVRListPtrQVRDylFace tangled;
  QVRListValQVRMathPoint centres;
  for (int rank : ranks) {
    QVRDylFace* face = faces && rank <= faces->Size() ? (*faces)[rank] : nullptr;
    if (!face || protectedFaces->Contains(face)) continue;
    tangled.Append(face);
    centres.Append(CenterFace(face));
  }
  const std::vector<QVRDylFace*> entryFaces = QVRTqmMesh2QuadImp::LiveFacesOfMesh(mesh);
  const std::unordered_set<QVRDylFace*> atEntry(entryFaces.begin(), entryFaces.end());
  // Creases and corners are judged before the cut, away from the tangled faces.
  const std::vector<QVRDylFace*> tangledFaces = tangled.Vector();
  const std::unordered_set<const QVRDylVertex*> creases = CreaseVertices(mesh, tangledFaces);
  QVRDylMesh* sub = nullptr;
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(mesh, tangled, sub);
  if (!sub) {
    sub = QVRDylCreateMesh();
    if (sub) sub->CopyFaces(tangled);
  }
  if (!sub) return;
  QVRListPtrDylMesh components;
  int largest = -1;
  QVRTqmBaseMeshServices2::SearchAllComponentConnexe_2(sub, components, largest);
  for (QVRDylMesh* component : components.Vector()) {
    const auto owned = QVRTqmRefHolder<QVRDylMesh>::Adopt(component);
    if (component) CutAndRefill(component, tangled, centres, depth, *protectedFaces, entryBorderMap, mesh, creases);
  }
  sub->Release();
  // Only the refilled regions and the ring around them are relaxed onto the working mesh: the
  // rest of the mesh, its borders, creases and corners stay where the remesher put them.
  std::vector<QVRDylFace*> refilled;
  for (QVRDylFace* face : QVRTqmMesh2QuadImp::LiveFacesOfMesh(mesh))
    if (!atEntry.count(face)) refilled.push_back(face);
  RelaxLocally(QVRTqmBaseMeshUnfold::RingAround(refilled), creases, kRelaxationPasses);
  mesh->Check();
}

// One tangled component: the base-mesh faces it copies, with `depth` + 1 rings around them, are
// removed and the holes they leave inside the mesh are filled.
void QVRTqmMesh2QuadImp::CutAndRefill(QVRDylMesh* component, QVRListPtrQVRDylFace& tangled,
                                      QVRListValQVRMathPoint& centres, int depth, QVRMapOfPtrToInt& protectedFaces,
                                      QVRMapOfPtrToInt& entryBorder, QVRDylMesh* mesh,
                                      const std::unordered_set<const QVRDylVertex*>& creases) {
  QVRListPtrQVRDylFace* copies = nullptr;
  component->GetFaces(copies);
  QVRListPtrQVRDylFace kept;
  for (QVRDylFace* copy : copies ? copies->Vector() : std::vector<QVRDylFace*>()) {
    int index = 0;
    QVRTqmBaseMeshServices::DistancePtToSetOfPoints(centres, CenterFace(copy), index);
    if (index > 0 && !protectedFaces.Contains(tangled[index])) kept.Append(tangled[index]);
  }
  QVRListPtrQVRDylVertex seeds, ringVertices;
  QVRListPtrQVRDylFace ring;
  QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(kept, seeds);
  GetNRingOfListOfVertices(depth, mesh, seeds, ringVertices, ring);
  for (QVRDylFace* face : ring.Vector()) {
    if (protectedFaces.Contains(face)) continue;
    protectedFaces.Insert(face, 1);
    QVRDylFace* removed = face;
    mesh->RemoveFace(removed);
  }
  RemoveLooseCells(mesh);
  mesh->Check();
  QVRListPtrQVRDylEdge holes;
  int largest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, holes, largest) == QVRDylDiag_OK && largest != 0) {
    for (QVRDylEdge* seed : holes.Vector()) {
      QVRListPtrQVRDylEdge edges;
      QVRListPtrQVRDylVertex border;
      if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seed, edges, border) != QVRDylDiag_OK) continue;
      bool atEntryBorder = false;
      for (QVRDylVertex* v : border.Vector()) atEntryBorder = atEntryBorder || entryBorder.Contains(v);
      if (atEntryBorder) continue;
      // The border is smoothed before the fill, but its vertices on creases and corners stay.
      std::vector<std::pair<QVRDylVertex*, QVRMathPoint>> kept;
      for (QVRDylVertex* v : border.Vector())
        if (v && creases.count(v)) kept.emplace_back(v, v->GetPoint());
      smooth_vertices_before_fill_hole(kRefillSmoothing, border);
      for (const auto& [v, p] : kept) v->SetPoint(p);
      FillBorder(border, mesh, true, true);
    }
  }
  mesh->Check();
}

void QVRTqmMesh2QuadImp::ProjectOnWorkingMesh(QVRDylMesh* mesh) {
  std::unique_ptr<QVRTqmDirProjectOper> projector(QVRTqmDirProjectOper::NewOperator());
  if (projector && _working_polymesh) {
    QVRListPtrQVRIPolySurface targets;
    targets.Append(_working_polymesh);
    QVRListPtrQVRDylVertex* vertices = nullptr;
    if (projector->LoadTargets(targets, false) && mesh->GetVertices(vertices) > 0 && vertices) {
      projector->SetProjectionMode(0);
      for (QVRDylVertex* v : vertices->Vector()) {
        double projected[3];
        if (projector->Run(v->GetPoint()) && projector->GetResult(projected) != 0)
          v->SetPoint(QVRMathPoint(projected[0], projected[1], projected[2]));
      }
    }
  }
  mesh->Check();
}

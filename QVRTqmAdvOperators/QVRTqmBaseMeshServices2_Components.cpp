/*
 * Splits a mesh into connected components, where faces are connected when GetNeighbourFace leads
 * from one to the other. A breadth-first growth collects one component, and ForEachComponent
 * repeats it from unreached seeds, passing each result to a visitor. The visitors either copy the
 * components into meshes or keep the faces of the largest.
 */
#include "QVRTqmBaseMeshServices2.h"

#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"

#include <deque>

namespace {

// Breadth-first growth of face components; faces reached by one growth stay reached for the next.
class FaceGrowth {
public:
  void Grow(QVRDylFace* seed, QVRListPtrQVRDylFace& faces) {
    faces.RemoveAll(1);
    std::deque<QVRDylFace*> queue{seed};
    Reach(seed, faces);
    while (!queue.empty()) {
      QVRDylFace* face = queue.front();
      for (int i = 1; i <= face->GetNbEdges(); ++i) {
        QVRDylFace* across = face->GetNeighbourFace(i);
        if (!across || m_reached.Locate(across)) continue;
        // A face is marked when it is queued, not when it is taken out; otherwise two queued
        // neighbours could both add it and it would appear twice in the list.
        Reach(across, faces);
        queue.push_back(across);
      }
      queue.pop_front();
    }
  }
  bool IsReached(const QVRDylFace* face) const { return m_reached.Locate(face) != 0; }

private:
  void Reach(QVRDylFace* face, QVRListPtrQVRDylFace& faces) {
    faces.Append(face);
    m_reached.Insert(face, 1);
  }

  QVRMapOfPtrToInt m_reached;
};

// Walks the components, each seeded by the last face of the face list not yet reached.
template <class Visit>
void ForEachComponent(QVRDylMesh* mesh, Visit visit) {
  QVRListPtrQVRDylFace* all = nullptr;
  if (!mesh || mesh->GetFaces(all) < 1 || !all) return;
  FaceGrowth growth;
  QVRListPtrQVRDylFace component;
  // Going backwards puts the component of the last face first. With components {1, 2, 5} and {3,
  // 4}, k = 5 grows the first, k = 4 the second, and 3, 2 and 1 are skipped as reached.
  for (int k = all->Size(); k >= 1; --k) {
    QVRDylFace* seed = (*all)[k];
    if (!seed || growth.IsReached(seed)) continue;
    growth.Grow(seed, component);
    visit(component);
  }
}

// Copy of a component as a mesh of its own; null when even an empty mesh cannot be made.
QVRDylMesh* ComponentMesh(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces) {
  QVRDylMesh* copy = nullptr;
  QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(mesh, faces, copy);
  if (copy) return copy;
  copy = QVRDylCreateMesh();
  if (copy) copy->CopyFaces(faces);
  return copy;
}

}  // namespace

void QVRTqmBaseMeshServices2::ExpandMethodOnBaseMesh_2(QVRDylMesh* mesh, QVRDylFace* seed,
                                                       QVRListPtrQVRDylFace& faces) {
  faces.RemoveAll(1);
  if (!mesh || !seed) {
    QVRTqmReportBadInput("ExpandMethodOnBaseMesh_2", "no mesh or no seed face");
    return;
  }
  FaceGrowth().Grow(seed, faces);
}

void QVRTqmBaseMeshServices2::SearchAllComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrDylMesh& components,
                                                          int& largest) {
  largest = -1;
  components.RemoveAll(1);
  if (!mesh) QVRTqmReportBadInput("SearchAllComponentConnexe_2", "no mesh");
  int most = 0;
  ForEachComponent(mesh, [&](QVRListPtrQVRDylFace& faces) {
    components.Append(ComponentMesh(mesh, faces));
    // The strict comparison leaves ties with the earlier component: sizes 4, 7, 7 give largest =
    // 2, a position counted from 1. Without any component it stays -1.
    if (faces.Size() > most) {
      most = faces.Size();
      largest = components.Size();
    }
  });
}

void QVRTqmBaseMeshServices2::SearchLargestComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces) {
  if (!mesh) QVRTqmReportBadInput("SearchLargestComponentConnexe_2", "no mesh");
  int most = 0;
  ForEachComponent(mesh, [&](QVRListPtrQVRDylFace& component) {
    if (component.Size() <= most) return;
    most = component.Size();
    // The contents must be copied, because ForEachComponent refills the same list for the next
    // component.
    faces.Vector() = component.Vector();
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << "   oBigConnexComponent.Size =  " << faces.Size() << "       NbFaces =   " << mesh->GetNbFaces() << "\n";
  });
}

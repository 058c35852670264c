/*
 * Judges whether a base mesh is usable, by its own checks and by its cell counts, and counts the
 * intersecting pairs of its triangles. Both validity services share one test and differ in what
 * follows: one runs the mesh's checks again and leaves the mesh alone, the other releases a
 * refused mesh and clears the caller's pointer. The intersection count works on a temporary
 * polygon made from the mesh.
 */
#include "QVRTqmBaseMeshServices3.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <memory>

namespace {

// The checks shared by the two validity services; `recheck` runs the mesh's checks once more
// before answering. Their texts are printed whatever the services' switch.
bool IsPlausibleBaseMesh(int expectedFaces, QVRDylMesh* mesh, bool recheck) {
  QVRPWXOutput& out = QVRTqmServicesAlwaysOut();
  if (!mesh) {
    out << " pas de basemesh mTBF " << "\n";
    return false;
  }
  // CheckValidity runs only after a passed Check, so the printed diagnostic is that of the first
  // failure.
  QVRDylDiag diag = mesh->Check();
  if (diag == QVRDylDiag_OK) diag = mesh->CheckValidity();
  if (diag != QVRDylDiag_OK) {
    out << " pas de basemesh mTBF diag = " << ToString(diag) << "\n";
    return false;
  }
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylEdge* edges = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  // The counts feed the tests below. For 1 to 4 expected faces the limit truncates to 0, so one
  // face is enough; for 5 it is 1 and two are needed.
  const int nbFaces = mesh->GetFaces(faces);
  const int nbEdges = mesh->GetEdges(edges);
  const int nbVertices = mesh->GetVertices(vertices);
  // An expected 12 allows no fewer than 3 faces: 2 is not above 12 x 0.2.
  bool bad = expectedFaces >= 1 ? nbFaces <= static_cast<int>(expectedFaces * 0.2) : !faces || nbFaces == 0;
  bad = bad || !vertices || nbVertices == 0 || !edges || nbEdges == 0;
  if (bad) {
    out << " pas de basemesh mTBF : NbFacesOfSubdiv = " << nbFaces << "      NbEdges = " << nbEdges
        << "         nbreOfVertex = " << nbVertices << "\n";
    return false;
  }
  if (recheck) {
    mesh->Check();
    diag = mesh->CheckValidity();
    if (diag != QVRDylDiag_OK) {
      out << " --- Erreur Lors du SmoothBasemeshResult Diag : " << ToString(diag) << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

void QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(QVRGeoFactory* factory, QVRDylMesh* mesh,
                                                                  int& nbPairs) {
  // Set before anything can fail, so a missing input or a failed conversion also reads as 0 pairs.
  nbPairs = 0;
  if (!factory || !mesh) {
    QVRTqmReportBadInput("check_self_intersection_in_basemesh", "no factory or no mesh");
    return;
  }
  QVRTqmGuardedCall(1, [&] {
    QVRFyrPolygon* polygon = nullptr;
    QVRMapOfIntToInt* faceOfTriangle = nullptr;
    const int converted = QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(factory, mesh, polygon, faceOfTriangle, 0);
    const std::unique_ptr<QVRMapOfIntToInt> map(faceOfTriangle);
    // Polygon and map are put under their owners before the conversion result is tested, so a
    // partly failed conversion leaves nothing behind.
    QVRTqmFactoryObjectGuard<QVRFyrPolygon> working(factory, polygon);
    if (converted != 0 || !polygon || !map) return 1;
    polygon->BeginSession();
    int pairs = 0;
    QVRRawCollint triangles;
    QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(factory, polygon, pairs, triangles, 0, nullptr);
    polygon->EndSession();
    nbPairs = pairs;
    return 0;
  });
}

unsigned char QVRTqmBaseMeshServices3::check_if_basemesh_is_valid(int expectedFaces, QVRDylMesh* mesh) {
  return IsPlausibleBaseMesh(expectedFaces, mesh, true) ? 1 : 0;
}

// On refusal the mesh is released and the pointer set to null, so the caller must hold no other
// use of it.
unsigned char QVRTqmBaseMeshServices3::check_validity_of_basemesh(int expectedFaces, QVRDylMesh*& mesh) {
  if (IsPlausibleBaseMesh(expectedFaces, mesh, false)) return 1;
  if (mesh) mesh->Release();
  mesh = nullptr;
  return 0;
}

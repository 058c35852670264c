/*
 * Checks and repairs base meshes and writes polygons as OBJ text. The cleaning service reads the
 * mesh's diagnostic, applies the one repair that fits it and reads the diagnostic again. The
 * intersection check converts the mesh to a temporary polygon and collects the triangles that cut
 * others. Cleaning and intersection check run inside a guarded call, which supplies the answer
 * when the work fails.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRJoxFixInternalValence2Operator.h"
#include "QVRJoxMeshTopoModifOperator.h"
#include "QVRPWXOutput.h"

#include <cmath>
#include <memory>

namespace {

void PrintDiagnostic(const char* title, QVRDylDiag diag) {
  if (diag == QVRDylDiag_OK) return;
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << title << ToString(diag) << "\n";
}

// Returns the diagnostic found after the repair, so a problem that has no repair here is simply
// reported back.
QVRDylDiag CleanBaseMesh(double minimumLength, QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh,
                         QVRListPtrQVRDylEdge& removed) {
  std::unique_ptr<QVRJoxMeshTopoModifOperator> topology(QVRJoxCreateMeshTopoModifOperator(mesh));
  if (!topology) return QVRDylDiag_MissingArgument;
  const QVRDylDiag before = topology->GetDiagnostic(0);
  PrintDiagnostic(" Diag before BasicCheckandCleanBaseMesh : ", before);
  // One diagnostic leads to one repair at most; a second kind of defect that appears after it is
  // not treated in the same call.
  if (before == QVRDylDiag_InvalidValenceTwoVertex) {
    std::unique_ptr<QVRJoxFixInternalValence2Operator> repair(
        QVRJoxCreateFixInternalValence2Operator(mesh, nullptr));
    if (repair) repair->Run();
  } else if (before == QVRDylDiag_EdgeLenghtMin) {
    // Both length limits are ten times the given minimum: 0.01 gives 0.1, so edges somewhat above
    // the minimum can go too.
    QVRTqmBaseMeshServices::RemoveSmallEdges(minimumLength * 10.0, minimumLength * 10.0, protectedVertices, mesh,
                                             removed);
  }
  // The mesh is checked again before the topology object is asked for its second diagnostic.
  mesh->Check();
  const QVRDylDiag after = topology->GetDiagnostic(0);
  PrintDiagnostic(" Diag After BasicCheckandCleanBaseMesh : ", after);
  return after;
}

// Triangles of the base mesh that cut another one, found on a working polygon of the factory
// that is removed before returning. False when the mesh cannot be converted.
bool IntersectingTrianglesOfBaseMesh(QVRGeoFactory* factory, QVRDylMesh* mesh, QVRRawCollint& triangles) {
  QVRFyrPolygon* polygon = nullptr;
  QVRMapOfIntToInt* faceOfTriangle = nullptr;
  const int converted = QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(factory, mesh, polygon, faceOfTriangle, 0);
  std::unique_ptr<QVRMapOfIntToInt> map(faceOfTriangle);
  // Guard and map owner are set up before the test, so a failed conversion also cleans up after
  // itself.
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> working(factory, polygon);
  if (converted != 0 || !polygon || !map) return false;
  polygon->BeginSession();
  QVRIPolyMesh* view = nullptr;
  // A polygon that gives no view leaves the list empty, yet the function still answers true.
  if (polygon->GetPolyMesh(view, 0) && view) {
    int pairs = 0;
    QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(view, pairs, triangles, 0, nullptr);
    // The view is released before the polygon is compacted and its session closed.
    view->Release();
  }
  polygon->Compact();
  polygon->Refresh();
  polygon->EndSession();
  return true;
}

}  // namespace

QVRDylDiag QVRTqmBaseMeshServices::BasicCheckandCleanBaseMesh(double minimumLength,
                                                              QVRListPtrQVRDylVertex& protectedVertices,
                                                              QVRDylMesh* mesh, QVRListPtrQVRDylEdge& removed) {
  // Emptied before the input tests, so after a refusal the list holds nothing from an earlier
  // call.
  removed.RemoveAll();
  if (!mesh) {
    QVRTqmReportBadInput("BasicCheckandCleanBaseMesh", "no mesh");
    return QVRDylDiag_MissingArgument;
  }
  // NaN would pass the comparison with 0, hence the separate test for a finite value.
  if (!std::isfinite(minimumLength) || minimumLength < 0.0) {
    QVRTqmReportBadInput("BasicCheckandCleanBaseMesh", "the minimum length is not a finite length");
    return QVRDylDiag_MissingArgument;
  }
  return static_cast<QVRDylDiag>(QVRTqmGuardedCall(QVRDylDiag_OperationFailed, [&] {
    return static_cast<int>(CleanBaseMesh(minimumLength, protectedVertices, mesh, removed));
  }));
}

// Closed means that every edge has a face on both sides; the first edge lacking one decides. An
// empty edge list counts as closed, a missing one as open.
unsigned char QVRTqmBaseMeshServices::CheckIfABaseMeshIsClosed(QVRDylMesh* mesh) {
  if (!mesh) return 0;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return 0;
  for (QVRDylEdge* edge : edges->Vector())
    if (edge && (!edge->GetFirstFace() || !edge->GetSecondFace())) return 0;
  return 1;
}

// The answer is 1 when no intersecting triangle was listed and 0 when at least one was. Missing
// input and a failed conversion also give 1, so 1 alone does not prove that the check was carried
// out.
unsigned char QVRTqmBaseMeshServices::CheckIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh* mesh) {
  if (!factory || !mesh) {
    QVRTqmReportBadInput("CheckIntersectionOnBaseMesh", "no factory or no mesh");
    return 1;
  }
  QVRRawCollint triangles;
  if (QVRTqmGuardedCall(0, [&] { return IntersectingTrianglesOfBaseMesh(factory, mesh, triangles) ? 1 : 0; }) == 0)
    return 1;
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "PrintCPUQhn :Computation time (s) for CheckIntersectionOnFyrMesh :  oTrianglesToRemove.Size() = "
         << triangles.Size() << "\n";
  return triangles.IsEmpty() ? 1 : 0;
}

// Returns 0 on success, -1 for bad input or a file that cannot be opened, and 1 when the polygon
// has no points or triangles; in that last case the file exists with its heading only. The polygon
// itself is compacted by the export.
int QVRTqmBaseMeshServices::ExportInOBJFile(QVRGeoFactory* factory, QVRFyrPolygon* polygon, const char* path) {
  if (!factory || !polygon || !path || !*path) {
    QVRTqmReportBadInput("ExportInOBJFile", "no factory, no polygon or no path");
    return -1;
  }
  polygon->Compact();
  QVRPWXOutput file;
  if (!file.OpenFile(path)) {
    QVRTqmReportBadInput("ExportInOBJFile", "the file cannot be opened");
    return -1;
  }
  file.SetPrecision(15);
  file << "#Obj File: Exported From MorvaneShapeQYT" << "\n" << "\n";
  int nbPoints = 0, nbTriangles = 0;
  double* xyzArray = nullptr;
  int* indexArray = nullptr;
  polygon->GetVertexAndTriangleArrays(nbPoints, xyzArray, nbTriangles, indexArray, 0);
  // The arrays are handed over to the caller, and the array form of unique_ptr frees them on both
  // returns below.
  const std::unique_ptr<double[]> xyz(xyzArray);
  const std::unique_ptr<int[]> indices(indexArray);
  if (!xyz || !indices || nbPoints < 1 || nbTriangles < 1) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@@@@@@ null pointer\n";
    file.CloseFile();
    return 1;
  }
  for (int i = 0; i < nbPoints; ++i)
    file << "v " << xyz[3 * i] << "  " << xyz[3 * i + 1] << "  " << xyz[3 * i + 2] << "\n";
  file << "\n";
  // OBJ counts vertices from 1 and the array from 0, so the triangle 0, 1, 2 is written as 1, 2,
  // 3.
  for (int t = 0; t < nbTriangles; ++t)
    file << "f " << indices[3 * t] + 1 << "  " << indices[3 * t + 1] + 1 << "  " << indices[3 * t + 2] + 1 << "\n";
  file.CloseFile();
  return 0;
}

/*
 * Turns a list of triangles into the point and normal arrays a quadric fit takes, and runs that
 * fit. The polygon overloads obtain a temporary poly-mesh view and delegate to the poly-mesh
 * overloads, which do the extraction.
 */
#include "QVRTqmRegionVertexData.h"

#include "QVRTqmMeshSegmentationUtilities.h"
#include "QVRTqmQuadricFittingOperator.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"

namespace {

// The holder is empty for a null polygon or when GetPolyMesh sets no view. Otherwise it owns the
// reference received, so the view lasts until the calling function returns.
QVRTqmRefHolder<QVRIPolyMesh> ViewOf(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* view = nullptr;
  if (polygon) polygon->GetPolyMesh(view);
  return QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
}

}  // namespace

namespace QVRTqmRegionVertexData {

QVRDylDiag ReadWithNormals(QVRFyrPolygon* polygon, const QVRRawCollint& triangles, int& count, double*& xyz,
                           double*& normals) {
  QVRTqmRefHolder<QVRIPolyMesh> view = ViewOf(polygon);
  // view.Get() is a QVRIPolyMesh pointer, so this picks the other overload and does not recurse.
  // Its own error code is replaced.
  if (!view || ReadWithNormals(view.Get(), triangles, count, xyz, normals)) return QVRDylDiag_NoMemory;
  return QVRDylDiag_OK;
}

QVRDylDiag ReadWithNormals(QVRIPolyMesh* mesh, const QVRRawCollint& triangles, int& count, double*& xyz,
                           double*& normals) {
  return QVRTqmMeshSegmentationUtilities::ExtractCoordinatesAndNormalsFromSubPolyMesh(mesh, triangles, count, xyz,
                                                                                      normals, 0);
}

QVRDylDiag Read(QVRFyrPolygon* polygon, const QVRRawCollint& triangles, int& count, double*& xyz) {
  QVRTqmRefHolder<QVRIPolyMesh> view = ViewOf(polygon);
  if (!view || Read(view.Get(), triangles, count, xyz)) return QVRDylDiag_NoMemory;
  return QVRDylDiag_OK;
}

QVRDylDiag Read(QVRIPolyMesh* mesh, const QVRRawCollint& triangles, int& count, double*& xyz) {
  return QVRTqmMeshSegmentationUtilities::ExtractCoordinatesFromSubPolyMesh(mesh, triangles, count, xyz);
}

QVRTqmImplicitQuadricSurface* Fit(int count, const double* xyz, const double* normals, double coefficient,
                                  const char* name) {
  QVRTqmQuadricFittingOperator fitting(count, xyz, normals, coefficient);
  // The surface is requested only after a zero result from Run; a null surface is then reported
  // like a failed run.
  QVRTqmImplicitQuadricSurface* quadric = fitting.Run() ? nullptr : fitting.GetQuadricSurface();
  if (!quadric) QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur dans " << name << "::Run()\n";
  return quadric;
}

}  // namespace QVRTqmRegionVertexData

/*
 * Forwards calls unchanged to static members of the two base-mesh service classes, so a test
 * exercises the library's own code with nothing added in between. The struct keeps no state:
 * results come back through the reference and array parameters, and return values are passed on as
 * received.
 */
#pragma once

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"

/// The private services of the base-mesh service classes, reached by the unit tests (the classes
/// name this struct as a friend).
struct QVRTqmBaseMeshServicesTestAccess {
  // The three array arguments are references to pointers, so the callee can repoint the caller's
  // own variables; read them only after the call.
  static QVRDylDiag ComputeBordersOfBaseMesh(QVRDylMesh* mesh, int& count, int*& sizes, QVRMathPoint**& midpoints,
                                             QVRListPtrQVRDylVertex*& vertexLists, QVRListPtrQVRDylEdge*& edgeLists) {
    return QVRTqmBaseMeshServices2::ComputeBordersOfBaseMesh(mesh, count, sizes, midpoints, vertexLists, edgeLists);
  }
  // The array parameters decay to plain pointers, so the compiler does not check their length:
  // pass three doubles for each.
  static void Properties(QVRFyrPolygon* polygon, double areaMoment[3], double volumeMoment[3], double& area,
                         double& volume, int& components, int& closed, double reference[3]) {
    QVRTqmBaseMeshServices::ComputePolygonGeometricalProperties_wud(polygon, areaMoment, volumeMoment, area, volume,
                                                                    components, closed, reference);
  }
  static bool Volume(QVRFyrPolygon* polygon, double reference[3], double& volume) {
    return QVRTqmBaseMeshServices::SingleClosedMeshVolume_wud(polygon, reference, volume);
  }
  static int Modulo(int a, int m) { return QVRTqmBaseMeshServices::Modulo(a, m); }
  static QVRFyrPolygon* CopyOfFyrPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon) {
    return QVRTqmBaseMeshServices::CopyOfFyrPolygon(factory, polygon);
  }
  static QVRDylDiag BasicClosedBaseMesh(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp) {
    return QVRTqmBaseMeshServices2::BasicClosedBaseMesh(tolerance, mesh, sharp);
  }
  static QVRDylDiag BasicOffset(QVRDylMesh* mesh, double offset) { return QVRTqmBaseMeshServices2::BasicOffset(mesh, offset); }
  // Unlike in BasicClosedBaseMesh, the mesh pointer is taken by reference and may differ after the
  // call.
  static QVRDylDiag AdvancedClosedBaseMesh(QVRTolerance* tolerance, QVRDylMesh*& mesh, double offset, int sharpMode) {
    return QVRTqmBaseMeshServices2::AdvancedClosedBaseMesh(tolerance, mesh, offset, sharpMode);
  }
};

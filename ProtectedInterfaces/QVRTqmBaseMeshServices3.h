#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRHTable.h"
#include "QVRListPtr.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRDylMesh;
class QVRDylVertex;
class QVRDylEdge;
class QVRDylFace;
class QVRFyrPolygon;
class QVRFyrBody;
class QVRFyrCell;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Stateless services on base meshes, polygons and poly meshes. Every member is static; none keeps
/// state between calls. Debug prints go to the platform's debug stream under the load-time switch
/// "Print_For_Tqm_services".
class QVRTQM_API QVRTqmBaseMeshServices3 {
public:
  QVRTqmBaseMeshServices3() = delete;

  // Each topic of services declares its members in its own section below, in the order of its
  // source file QVRTqmBaseMeshServices3_<Topic>.cpp.

  // Copies of base meshes.

  /// New base mesh (one reference, the caller's) copying the vertices, edges (same directions) and
  /// faces of `source`, in list order. Null when the source lacks a list or the copy fails
  /// QVRDylMesh::Check or CheckValidity.
  static void GenerateCopyOfBaseMesh(QVRDylMesh* source, QVRDylMesh*& copy);
  /// As above for the listed faces only, with the vertices and edges they use, each once, in order
  /// of first meeting over the faces.
  static void GenerateCopyOfBaseMesh(QVRDylMesh* source, QVRListPtrQVRDylFace& faces, QVRDylMesh*& copy);
};

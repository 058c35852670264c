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
class QVRTQM_API QVRTqmBaseMeshServices2 {
public:
  QVRTqmBaseMeshServices2() = delete;

  // Each topic of services declares its members in its own section below, in the order of its
  // source file QVRTqmBaseMeshServices2_<Topic>.cpp.

  // Connected components of base meshes (faces joined by shared edges).

  /// One new base mesh (one reference each, the caller's; an entry may be null when no mesh could
  /// be made) per component, appended to the emptied list. Components are found from the last face
  /// of the face list not yet reached. `largest` is the 1-based position of the first component of
  /// most faces, -1 without faces.
  static void SearchAllComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrDylMesh& components, int& largest);
  /// The faces of the first component of most faces, in the order they were reached. A mesh without
  /// faces leaves the list as it was.
  static void SearchLargestComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces);
  /// The component of `seed` into the emptied list: the seed first, then breadth-first the faces
  /// across each side. Empty for a null mesh or seed.
  static void ExpandMethodOnBaseMesh_2(QVRDylMesh* mesh, QVRDylFace* seed, QVRListPtrQVRDylFace& faces);

  // Borders of base meshes.

  /// Per hole one new base mesh (one reference, the caller's; null when none could be made) holding
  /// copies of the faces within `rows` rows of faces of the hole's border, appended to the emptied
  /// list.
  static void GetNRingOfAllHoles(int rows, QVRDylMesh* mesh, QVRListPtrDylMesh& rings);

 private:
  friend struct QVRTqmBaseMeshServicesTestAccess;
  /// Every border loop of the mesh: `count` loops, loop k with sizes[k] edges in edgeLists[k] and
  /// vertexLists[k] and their midpoints in midpoints[k] (null, size 0, when its walk failed). The
  /// four arrays and every midpoint array are new[] arrays that the caller frees with delete[];
  /// all are null (count 0) without hole or on failure. Returns 0, 1 for a null mesh or no
  /// memory, or the seed detection's failure.
  static QVRDylDiag ComputeBordersOfBaseMesh(QVRDylMesh* mesh, int& count, int*& sizes, QVRMathPoint**& midpoints,
                                             QVRListPtrQVRDylVertex*& vertexLists,
                                             QVRListPtrQVRDylEdge*& edgeLists);

 public:
};

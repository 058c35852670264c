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
  // Hole filling of base meshes with the sharp retry.
  // As the hole filling of QVRTqmBaseMeshServices; a hole that the fill operator refuses is tried
  // once more in the operator's sharp mode, which makes the border a crease. After a sharp fill the
  // former border edges, inner edges now, get the value 0; the new-vertex list stays empty.

  /// QVRTqmBaseMeshServices::FillOneHole with the sharp retry; the tolerance is passed to the first
  /// fill only when one is given (its confusion length, or the default tolerance's, finds the former
  /// border edges). Returns as FillOneHole; 62 when the mesh gives no edge list after a sharp fill.
  /// " basic fill error " is printed only under the print switch.
  static QVRDylDiag FillOneHole_2(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh,
                                  unsigned char& filled, QVRListPtrQVRDylVertex& newVertices,
                                  QVRSoftwareConfiguration* configuration);
  /// QVRTqmBaseMeshServices::DetectHolesAndFill with a configuration, the one-hole fillers being
  /// told to try the sharp mode; with a null configuration the pass form below.
  static QVRDylDiag DetectHolesAndFill_2(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance, int passes,
                                         QVRDylMesh* mesh, unsigned char& filled,
                                         QVRListPtrQVRDylVertex& newVertices);
  /// The pass form of QVRTqmBaseMeshServices::DetectHolesAndFill with the sharp retry; the vertices
  /// of sharp fills are not listed.
  static QVRDylDiag DetectHolesAndFill_2(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh,
                                         unsigned char& filled, QVRListPtrQVRDylVertex& newVertices);

 private:
  /// The pass form with up to 1000 passes, without filled flag or new-vertex list, the first fill of
  /// each hole made in the operator's mode `mode`.
  static QVRDylDiag NewDetectHolesAndFill_2(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode);

 public:
};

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
  // Closing of base meshes.
  // The drivers change the mesh they are given. Each returns 1 for a null mesh, the seed
  // detection's failure unchanged, 0 for a mesh without hole (left as it is); otherwise, after its
  // strategy, the first non-zero result of QVRDylMesh::Check and QVRDylMesh::CheckValidity (each
  // printed with its text under the print switch), 0 for a sound mesh. A 0 does not mean that the
  // mesh is closed: holes that the strategy could not close stay open (QVRDylMesh::IsClosed tells).
  // An inner vertex of valence two left by a strategy is repaired. Without tolerance the ladders
  // take QVRPolyDistanceEpsilon, the shell 0.001 as confusion length.

  /// Fills every hole with the sharp retry, the first fill of each in the fill operator's mode
  /// `mode`; the holes left are closed by ladders of quads whose former border edges get the value
  /// 100 and their vertices the value 1.0.
  static QVRDylDiag Call_Fill_Utility_1(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode);
  /// Makes a closed shell of an open mesh: the mesh is moved by `offset` along its vertex normals,
  /// a reversed copy of it at its former place is added, and each moved border is joined to the
  /// border it came from by a strip of quads. The seams are marked sharp (value 100 on the edges,
  /// 1.0 on their vertices): both with `sharpMode` 1, the one along the copy with another non-zero
  /// value, none with 0. Also 1 for an offset that is not a finite number; 50 when the mesh was
  /// left as it was because no border could be joined, or when some border could not be joined.
  static QVRDylDiag Call_Fill_Utility_2(QVRTolerance* tolerance, QVRDylMesh* mesh, double offset, int sharpMode);
  /// Closes every hole by a ladder of quads; with `sharp` the former border edges get the value
  /// 100 and their vertices the value 1.0.
  static QVRDylDiag Call_Fill_Utility_3(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp);

 private:
  /// Closes each closed chain of more than two border edges by a ladder of faces (3 edges: a
  /// triangle, 4: a quad, more: quads from the narrowest place on, a triangle last for an odd
  /// count), the new faces' edges getting the value 0. A border vertex of two chains stops the
  /// closing there (that chain and the later ones stay open). With `sharp` the edges whose
  /// midpoint lies closer than the confusion length to a former border edge's midpoint get the
  /// value 100 and their vertices 1.0. Returns 1 for a null mesh, the seed result (0 for a closed
  /// mesh), 62 without edge list, 54 for a null bridge edge, else the final verification.
  static QVRDylDiag BasicClosedBaseMesh(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp);
  /// Moves every vertex by `offset` along the unit sum of the normals of its faces (a vertex whose
  /// sum vanishes stays). Returns 1 for a null mesh, a mesh without face or vertex list or an
  /// offset that is not finite, 50 for a face without rank, 51 without memory (the mesh unchanged
  /// on these), else the verification's CheckValidity result.
  static QVRDylDiag BasicOffset(QVRDylMesh* mesh, double offset);
  /// The shell strategy of Call_Fill_Utility_2 on `mesh` (not replaced). Returns, with the mesh as
  /// it was, 50 when the copy is refused or no border is joined, the border detection's or the
  /// offset's failure; otherwise 62 without edge list, 50 when some border could not be joined,
  /// else the verification's result.
  static QVRDylDiag AdvancedClosedBaseMesh(QVRTolerance* tolerance, QVRDylMesh*& mesh, double offset, int sharpMode);

 public:
  // Repair of base meshes.
  // The cutting services triangulate the mesh (a quad as four triangles round its centre) and cut
  // the faces whose triangles intersect other triangles. They do nothing for a null factory or
  // mesh, a factory without tolerance object, or a mesh without self-intersection. Otherwise the
  // largest connected piece left is kept: a copy of it replaces the caller's mesh, taking over the
  // caller's reference, and the old mesh is released, so the caller must hold no other pointer to
  // it (when no copy can be made the mesh stays, its faces removed). Traces under the print switch.

  /// Cuts the intersecting faces, removes the incompatibilities (RemoveMeshIncompatibility_2),
  /// keeps the largest piece and closes its holes again (hole filling with the sharp retry, then
  /// ladders of quads with the former border marked sharp).
  static void CheckAndRemoveSelfIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh*& mesh);
  /// Cuts only the intersecting faces that lie round a border vertex; with `mode` 2 the faces round
  /// a border vertex that touch a corner of those faces go too. Then removes the
  /// incompatibilities, keeps the largest piece and repairs its inner vertices of valence two. The
  /// holes made stay open.
  static void RemoveSelfIntersectionOnBordersOfBaseMesh(QVRGeoFactory* factory, int mode, QVRDylMesh*& mesh);
  /// Removes the faces round the vertices that QVRDylVertex::IsCompatible rejects, pass after pass
  /// until the mesh checks clean or a pass finds none; then, once, the faces round the vertices of
  /// more than one border sector. In place: the pointer is not changed. Nothing for a null mesh.
  static void RemoveMeshIncompatibility_2(QVRDylMesh*& mesh);
  /// Number of border sectors (fans of faces between two border edges) at the vertex: 1 for a null
  /// vertex or one that QVRDylVertex::IsOnBorder reports, 0 for an inner vertex.
  static int FunctionForComputeSector_2(QVRDylVertex* vertex);
  /// New poly mesh (one reference, the caller's) made from a copy of `input`: remeshed towards half
  /// its mean edge length (an eighth of it for 8 triangles or fewer), its border edges split too
  /// unless `flag` is non-zero, the vertices kept on the input's surface; then smoothed by
  /// `smoothingSteps` steps of Loop subdivision with its border vertices held; a step that the
  /// remesher or the smoother refuses (a mesh that is not an oriented manifold one) is skipped.
  /// `result` is null for a null input, one without a bar of finite length or a failed copy (a
  /// line on the debug stream). The input is not changed.
  static void ReMeshAndSmoothFunction_2(QVRIPolyMesh* input, int smoothingSteps, unsigned char flag,
                                        QVRIPolyMesh*& result);

 public:
};

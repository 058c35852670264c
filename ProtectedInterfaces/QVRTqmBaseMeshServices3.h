#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRHTable.h"
#include "QVRListPtr.h"
#include "QVRListVal.h"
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

  // Checks of base meshes.
  // The check texts of the two validity checks are printed whatever the services' switch.

  /// Number of intersecting triangle pairs of the mesh's triangulation (made in a working polygon
  /// of the factory, removed before returning) in `nbPairs`; 0 for a null factory or mesh or when
  /// the mesh cannot be converted. The mesh is not changed.
  static void check_self_intersection_in_basemesh(QVRGeoFactory* factory, QVRDylMesh* mesh, int& nbPairs);
  /// 1 when the mesh passes QVRDylMesh::Check and CheckValidity, has vertices and edges, and has
  /// more faces than `expectedFaces` x 0.2 truncated (with `expectedFaces` below 1: at least one
  /// face); else 0. The mesh and its references are never changed.
  static unsigned char check_if_basemesh_is_valid(int expectedFaces, QVRDylMesh* mesh);
  /// As check_if_basemesh_is_valid without the second check; on 0 the caller's reference of the
  /// mesh is released and `mesh` set to null.
  static unsigned char check_validity_of_basemesh(int expectedFaces, QVRDylMesh*& mesh);

  // Size and face-count estimates.

  /// Mean and largest length of the bars of the mesh; -1 and -1 for a null mesh, 0 and 0 without
  /// bars.
  static void EstimateMeanEdgeOfPolyMesh(QVRIPolyMesh* mesh, double& mean, double& largest);
  /// Mean and largest length of the border edges of the base mesh; -1 and -1 for a null mesh, 0
  /// and 0 without border edges (a closed mesh).
  static void EstimateMeanEdgeOfBaseMesh(QVRDylMesh* mesh, double& mean, double& largest);
  /// Total triangle area of the polygon's poly mesh (read inside a session opened only when none
  /// is open); 0 for a null polygon or one without poly mesh.
  static void compute_area_of_polymesh(QVRFyrPolygon* polygon, double& area);
  /// Total triangle area; 0 for a null mesh or one without triangle iterator.
  static void compute_area_of_polymesh(QVRIPolyMesh* mesh, double& area);
  /// Genus g = (2 - chi - b) / 2 truncated, with chi = V - E + F and b the number of holes; both 0
  /// for a null mesh.
  static void estimate_complexity_param(QVRIPolyMesh* mesh, int& genus, int& holes);
  /// Complexity number from the genus g, the holes b and the size P of `points`: with mode 1,
  /// min(g, P) when g > 2 else max(g, b, P); with any other mode, max(g, P) when g > 2 else
  /// max(g, b). 0 for a null mesh.
  static void estimate_complexity_param(QVRIPolyMesh* mesh, QVRListValQVRMathPoint& points, int mode,
                                        double& complexity);
  /// min(floor(base x f), maximum) with f growing from 1.1 (complexity 2 or 3) to 2.0 (30 or
  /// more); 0 for a complexity below 2.
  static void heuristic_on_the_number_of_faces(int complexity, int maximum, int base, int& faces);

  // Refinement of triangle lists and borders.
  // Splits go through the platform's bisector (QVRPolyMeshBisector) as in
  // QVRTqmBaseMeshServices::RefineMesh; the mesh is changed in place and compacted after a batch.

  /// Splits, in list order, the listed live triangles whose area reaches `minimumArea`; `count` is
  /// the number of them. Nothing (count untouched) for a null mesh.
  static void refine_list_of_triangles(double minimumArea, QVRIPolyMesh* mesh, QVRRawCollint& triangles, int& count);
  /// `passes` times: splits, as refine_list_of_triangles, the triangles that touch a border of the
  /// mesh. Nothing for a null mesh.
  static void refine_onering_borders_of_polymesh(double minimumArea, QVRIPolyMesh* mesh, int passes);
};

#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRFyrCell.h"
#include "QVRHTable.h"
#include "QVRListPtr.h"
#include "QVRListVal.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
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
class QVRPolyExactArithmetic;
class QVRPolyGeoUtil;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Stateless services on base meshes, polygons and poly meshes. Every member is static; none keeps
/// state between calls. Debug prints go to the platform's debug stream under the load-time switch
/// "Print_For_Tqm_services".
class QVRTQM_API QVRTqmBaseMeshServices {
public:
  QVRTqmBaseMeshServices() = delete;

  // Each topic of services declares its members in its own section below, in the order of its
  // source file QVRTqmBaseMeshServices_<Topic>.cpp.

  // Conversions between mesh kinds.

  /// Triangulates a base mesh into a new polygon of the factory, which the caller removes through
  /// the factory. Point k is vertex k of the mesh's vertex list, at its own position (level 0) or
  /// at the position it reports for `level` (its own when it reports none). Faces are read in list
  /// order: a triangle (r1, r2, r3) gives itself, a quad (r1, r2, r3, r4) gives (r1, r2, r3) then
  /// (r3, r4, r1), other faces give nothing. `faceOfTriangle` is a new map, deleted by the caller,
  /// from each 1-based triangle number to the 1-based position of its face in the face list.
  /// Both outputs are overwritten first (a map held there is not freed). Returns 0, or 1 for a null
  /// factory or mesh, a mesh without vertex list, face list or face, or a failed creation; on 1
  /// both outputs are null.
  static int ConvertBaseMeshToPolygon(QVRGeoFactory* factory, QVRDylMesh*& mesh, QVRFyrPolygon*& polygon,
                                      QVRMapOfIntToInt*& faceOfTriangle, int level);
  /// As ConvertBaseMeshToPolygon at level 0, but a quad gets a new point at its centre, numbered
  /// after the mesh's vertices in the order of the quads, and gives the four triangles (r1, r2, c),
  /// (r2, r3, c), (r3, r4, c), (r4, r1, c). A mesh without faces gives a polygon without triangles.
  static int ConvertOneQuadFaceToFourTr(QVRGeoFactory* factory, QVRDylMesh*& mesh, QVRFyrPolygon*& polygon,
                                        QVRMapOfIntToInt*& faceOfTriangle);
  /// New base mesh (one reference, the caller's) from x, y, z triples and a face list: each face is
  /// its 1-based point numbers followed by -1, the list ends with 0. One edge per distinct side, in
  /// order of first meeting, from the smaller point number to the larger. Faces are grown from the
  /// first one across shared sides, in passes over the list; at most `nbFaces` are attempted, and
  /// faces not reachable from the first one are never made. With `strict` a refused face stops the
  /// build (53, its edges shown through `factory` when one is given); otherwise it is dropped.
  /// Returns 0 when the mesh passes QVRDylMesh::Check and CheckValidity. A face list that is not
  /// well formed is refused before anything is made, with the output null: 54 for a point number
  /// outside 1..number of points or a negative `nbFaces`, 62 for a face without its -1 or a list
  /// without its final 0. Other failures leave the mesh made so far in the output, for the caller
  /// to release: 52 no mesh, the mesh's own diagnostic for a refused vertex or edge, 62 a missing
  /// list, 54 a side without edge, 53, or the first non-zero check.
  static QVRDylDiag CreateBaseMesh(unsigned char strict, QVRRawColldouble& coordinates, QVRRawCollint& faces,
                                   int nbFaces, QVRDylMesh*& mesh, QVRGeoFactory* factory);
  /// Debug display of a list of edges through the factory (lines and end points); nothing without
  /// factory or list.
  static void DebugFace(QVRGeoFactory* factory, QVRListPtrQVRDylEdge* edges);

  // Conversions between polygons and poly meshes, and copies of polygons, bodies and poly meshes.

  /// New polygon of the factory holding a copy of the poly mesh (removed by the caller through the
  /// factory). A negative `normalMode` sets every vertex normal of the polygon's view to the negated
  /// computed vertex normal; otherwise the copied normals stay. Null output for a null factory or
  /// mesh, or a failed copy.
  static void CreateFyrPolygonFromPolyMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh, int normalMode,
                                           QVRFyrPolygon*& polygon);
  /// New poly mesh (one reference, the caller's) holding a copy of the polygon; `normalMode` as in
  /// CreateFyrPolygonFromPolyMesh. The factory is not read. Null output for a null polygon or a
  /// failed copy.
  static void CreatePolyMeshFromFyrPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon, int normalMode,
                                           QVRIPolyMesh*& mesh);
  /// New polygon, made by the first cell's factory, holding the points and triangles of every
  /// polygon cell of the list in turn, each triangle with its second and third corners swapped.
  /// The cells are not changed. Null for an empty list, a null first cell or no factory.
  static QVRFyrPolygon* CopyMesh(QVRListPtrQVRFyrCell& cells);
  /// New polygon, made by the polygon's factory, holding a copy of it; with `reorient` every
  /// triangle of the copy has its second and third corners swapped. The source is not changed.
  /// Null for a null polygon, no factory or a failed creation.
  static QVRFyrPolygon* CopyMesh(QVRFyrPolygon* polygon, unsigned char reorient);
  /// CopyMesh of the list of the body's polygon cells; null for a null body or one without them.
  static QVRFyrPolygon* CopyMesh(QVRFyrBody* body);
  /// For a body of exactly one polygon cell: a new body (handed out in `newBody`) holding a new
  /// polygon copied as CopyMesh of a cell list does; the polygon is returned. Both belong to the
  /// factory; removing the body removes the polygon. Null (and `newBody` null) otherwise.
  static QVRFyrPolygon* CopyMesh(QVRFyrBody* body, QVRFyrBody*& newBody);
  /// New poly mesh (one reference, the caller's) holding a copy of the mesh, every vertex normal set
  /// to its computed normal. Null for a null mesh or a failed copy.
  static QVRIPolyMesh* CopyMesh(QVRIPolyMesh* mesh);

 private:
  /// New polygon of the factory holding a copy of the polygon with the same numbers; null on
  /// failure.
  static QVRFyrPolygon* CopyOfFyrPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon);

 public:
  // Connected components and element lists.
  // Output lists are emptied first and get each element once, in order of first meeting; a null
  // mesh leaves them empty. Numbers that are not live vertices or triangles are skipped.

  /// The triangles around the listed vertices.
  static void GetFacetsFromVertices(QVRIPolyMesh* mesh, QVRRawCollint& vertices, QVRRawCollint& triangles);
  /// The corners of the listed triangles.
  static void GetVerticesFromFacets(QVRIPolyMesh* mesh, QVRRawCollint& triangles, QVRRawCollint& vertices);
  /// Same as GetVerticesFromFacets.
  static void ListOfVerticesFromListOfTriangles(QVRIPolyMesh* mesh, QVRRawCollint const& triangles,
                                                QVRRawCollint& vertices);
  /// The edges of the listed faces (null entries skipped).
  static void SearchListOFEdgesInListOfFaces(QVRListPtrQVRDylFace& faces, QVRListPtrQVRDylEdge& edges);
  /// The corners of the listed faces (null entries skipped).
  static void SearchListOFVerticesInListOfFaces(QVRListPtrQVRDylFace& faces, QVRListPtrQVRDylVertex& vertices);
  /// One new polygon of the factory per connected component (triangles joined by shared sides),
  /// appended to the emptied list; the caller removes them through the factory.
  static void SearchAllComponentConnexes(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                         QVRListPtrQVRFyrCell& components);
  /// One new poly mesh (one reference each, the caller's) per connected component, appended to the
  /// emptied list. A failed copy ends the list there.
  static void SearchAllComponentConnexes(QVRIPolyMesh* mesh, QVRRawCollPV& components);
  /// New polygon of the factory holding the component of largest area (the first of equal ones),
  /// or null (no component, or all of zero area). A polygon of one component is copied whole, with
  /// its triangles reversed when `keepOrientation` is 0; the source is not changed.
  static void SearchLargestComponentConnexe(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                            QVRFyrPolygon*& largest, unsigned char keepOrientation);

  // Borders and hole seeds of base meshes.
  // A border edge is an edge of one face (tag 999). The services read the mesh without changing it
  // and free their working maps before returning.

  /// Walks the border loop through `start` into the emptied lists: edges[1] is `start`, vertices[1]
  /// its start vertex, edge k joins vertex k and k + 1, the last edge comes back to vertex 1. At
  /// each vertex the walk takes a border edge beside the incoming one in the vertex's edge ring: on
  /// the side of the gap the border runs along (before it when its face leaves the vertex along
  /// it, after it otherwise), or else on the other side; so where two borders touch at a vertex
  /// the walk stays on its own. Returns 0; 54 for a null start or a null ring entry, 55 for an edge
  /// without its ends, 62 for a vertex without ring, 64 when no border edge goes on; on failure
  /// both lists are empty. When the walk comes back to a vertex other than the start (a pinched
  /// border), the edges are the closed loop from that vertex's first visit and the vertices those
  /// of that loop, in the same order.
  static QVRDylDiag ComputeBorderOfEdges(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges,
                                         QVRListPtrQVRDylVertex& vertices);
  /// Appends one border edge per hole to `seeds` (not emptied), holes in the order their first
  /// edge comes in the mesh's edge list. `longestHole` is the 1-based position in `seeds` of the
  /// hole of most edges (the earlier on ties), 0 without hole. Returns 0 (also for a closed mesh),
  /// 52 for a null mesh, 1 without memory, 62 without edge list, 54 for a null entry, or the walk's
  /// failure; the seeds found before a failure stay.
  static QVRDylDiag DetectSeedHolesOfBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds, int& longestHole);
  /// The faces around the listed vertices (null entries skipped), each once, into the emptied list.
  static void ComputeBorderFacesByVertices(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylFace& faces);
  /// Appends to `faces` (not emptied) the faces around every border vertex that `taken` does not
  /// hold yet, and records them in it. When the mesh has a hole, a null `taken` is replaced by a
  /// new map that the caller deletes. Nothing for a null or closed mesh or a failed seed detection.
  static void ComputeAllBorderFaces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces, QVRMapOfPtrToInt*& taken);
  /// Every border edge once, loop by loop, into the emptied list. Returns 1 for a null mesh, else 0
  /// (loops whose walk fails are skipped).
  static int compute_all_border_edges(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& edges);
  /// Every face around a border vertex once; 1 for a null mesh (or no memory), else 0.
  static int compute_all_border_faces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces);
  /// Every border vertex once; 1 for a null mesh, else 0.
  static int compute_all_border_vertices(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices);
  /// The border vertices (in walk order, a vertex on two borders listed twice), then `rows` rows
  /// of faces around all borders with their new vertices, into the emptied lists.
  static void GetNrowsAroundBorders(int rows, QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices,
                                    QVRListPtrQVRDylFace& faces);
  /// The poly-mesh vertices within `rings` rings of its holes, border vertices excluded, in the
  /// order found, into the emptied list.
  static void GetVerticesCloseToBorders(int rings, QVRIPolyMesh* mesh, QVRRawCollint& vertices);

  // Geometric services.

  /// Area of the polygon, volume enclosed by its closed components (origin as reference; open
  /// components add no volume), number of components (triangles joined by shared sides) and of
  /// closed ones. Each triangle adds -(n . c0) / 6 with n = (c1 - c0) x (c2 - c0), corners taken in
  /// the orientation of its component: the volume is positive for triangles that turn clockwise
  /// seen from outside. With `checkTriangles` dead numbers are skipped and a dead neighbour opens a
  /// component; without it every number up to the bound is taken as a triangle. All outputs are 0
  /// for a null polygon.
  static void ComputePolygonAreaVolumeFromWUD(QVRFyrPolygon* polygon, double& area, double& volume,
                                              int& components, int& closedComponents, bool checkTriangles);
  /// Barycentric weights of `point` in the triangle (c0, c1, c2): w0, w1, w2 are the signed areas
  /// of (P, c1, c2), (P, c2, c0), (P, c0, c1) over `area`, the triangle's area. False (weights not
  /// written) when `area` is below `minimumArea`.
  static bool ComputeBarycentricCoordinates(const QVRMathPoint& c0, const QVRMathPoint& c1, const QVRMathPoint& c2,
                                            const QVRMathPoint& point, double& w0, double& w1, double& w2,
                                            double& area, double minimumArea);
  /// Mean unit normal of the triangle and of the triangles reached from it across sides whose
  /// normal lies within 30 degrees of its own, expanding at most `rings` of them. Nothing without
  /// mesh or utility.
  static void ComputeNormalWithNRings(QVRIPolyMesh* mesh, QVRPolyGeoUtil* util, int triangle, int rings,
                                      QVRMathVector& normal);
  /// Squared distance from `point` to the segment [start, end] (computed on coordinates divided by
  /// `scale`, returned in the caller's units), its foot and parameter in [0, 1]. `code`: 1 foot
  /// inside, -1 parameter clamped to an end, 0 the squared distance is below `squaredTolerance`.
  static double DistanceMinPtToSegment(double squaredTolerance, double scale, const QVRMathPoint& point,
                                       const QVRMathPoint& start, const QVRMathPoint& end, QVRMathPoint& foot,
                                       int& code, double& parameter);
  /// Nearest segment of the polyline points[0..n-1] to `point` (the later on ties): its foot,
  /// 0-based number, code and parameter as DistanceMinPtToSegment. `segment` and `code` are -1 and
  /// `parameter` 0 first; without array nothing else is written; with fewer than 2 points the foot
  /// is the point itself.
  static void MinDistancePtToSetPts(double squaredTolerance, double scale, const QVRMathPoint& point, int n,
                                    QVRMathPoint* points, QVRMathPoint& foot, int& segment, int& code,
                                    double& parameter);
  /// Smallest squared distance from `point` to the listed points and the 1-based index of the
  /// nearest (the later on ties); 0.0 and -1 for an empty list.
  static double DistancePtToSetOfPoints(QVRListValQVRMathPoint& points, const QVRMathPoint& point, int& index);
  /// Same over points[0..n-1] (0-based index), skipping the points whose `mask` entry is 0 when a
  /// mask is given; 0.0 for a null array, the largest double for n below 1 (index -1).
  static double DistancePtToSetOfPoints(int n, QVRMathPoint* points, int* mask, const QVRMathPoint& point,
                                        int& index);
  /// First point of the x, y, z list within the tolerance of `point` (true), else the nearest
  /// (false); `index` is 1-based (-1 for an empty list) and `distance` the distance to it (the
  /// largest double for an empty list).
  static bool LocatePointInListOfPts(double squaredTolerance, QVRRawColldouble& coordinates, double point[3],
                                     int& index, double& distance);
  /// Area of a triangle or quad face (a quad as two triangles); 0.0 for other faces, a null face or
  /// a missing vertex.
  static double FaceArea(QVRDylFace* face);
  /// The first vertex of the mesh's list within `tolerance` of `point`, or null. Returns 1 without
  /// mesh or vertex list, else 0.
  static int FindCorrespondingQVRDylVertex(double tolerance, const QVRMathPoint& point, QVRDylMesh*& mesh,
                                           QVRDylVertex*& found);
  /// The first vertex of the list within `tolerance` of `vertex`, or null. Returns 1 for an empty
  /// list, else 0.
  static int FindCorrespondingVertexInListOfVertex(double tolerance, QVRDylVertex& vertex,
                                                   QVRListPtrQVRDylVertex& vertices, QVRDylVertex*& found);
  /// The first edge at `a` whose ends both exist and one of them is `b`, or null. The first argument
  /// is not read.
  static void FindEdgeInBaseMesh(double unused, QVRDylVertex* a, QVRDylVertex* b, QVRDylEdge*& edge);

 private:
  friend struct QVRTqmBaseMeshServicesTestAccess;
  /// Area of the triangle; its volume with the origin, -(n . c0) / 6, when asked.
  static double ComputeAreaVolume(double corners[3][3], bool withVolume, double* area, double* volume);
  /// Area of the triangle; its volume with the reference point, n . (reference - c0) / 6, when asked.
  static double CmputeAreaVolume_wud(double corners[3][3], double reference[3], bool withVolume, double& area,
                                     double& volume);
  /// Totals over the polygon as ComputePolygonAreaVolumeFromWUD with live triangles checked, the
  /// volume taken with the reference point, plus the area moment (sum of centroid x area) and the
  /// volume moment (sum of (corners + reference) / 4 x volume), not divided by the totals.
  static void ComputePolygonGeometricalProperties_wud(QVRFyrPolygon* polygon, double areaMoment[3],
                                                      double volumeMoment[3], double& area, double& volume,
                                                      int& components, int& closedComponents,
                                                      double reference[3]);
  /// The volume total of ComputePolygonGeometricalProperties_wud; always true.
  static bool SingleClosedMeshVolume_wud(QVRFyrPolygon* polygon, double reference[3], double& volume);
  /// a modulo m in [0, m); m must be positive.
  static int Modulo(int a, int m);

 public:
  // Hole filling of base meshes.
  // A hole is a loop of border edges (tag 999). A loop of at most four edges is closed by one face;
  // a larger one by the platform's fill operator. `filled` is set to 0 on entry and to 1 when a
  // hole was closed; a fill that the operator refuses is no failure of the service: it returns 0
  // with `filled` left 0 and the mesh unchanged. `newVertices` is emptied on entry and receives the
  // vertices the fills created. Holes filled before a driver stops stay filled.

  /// Fills the hole whose border loop is the one of the first border edge of the mesh's edge list
  /// whose two ends are both listed in `border`. Returns 0 (also for a closed mesh), 52 for a null
  /// mesh or a one-face closing that the mesh check rejects (" basic fill error " and the number
  /// of edges are printed), 53 for a refused face, 54 when no border edge joins two listed
  /// vertices, 62 without edge list, 50 when the fill operator cannot be made, 1 without memory,
  /// or the border walk's failure.
  static QVRDylDiag FillOneHole(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh,
                                unsigned char& filled, QVRListPtrQVRDylVertex& newVertices,
                                QVRSoftwareConfiguration* configuration);
  /// Fills every hole of the mesh, each through a one-hole filler (QVRCreatePerformFillOneHole)
  /// made on the configuration; the seeds are all found first and the int is not read. With a null
  /// configuration: the pass form below, the int being the maximum number of passes. Returns 0, or
  /// 52 for a null mesh.
  static QVRDylDiag DetectHolesAndFill(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance, int passes,
                                       QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices);
  /// As above without new-vertex list; every border edge of every hole treated is recorded in the
  /// caller's `edges` map with the value 1, whatever the result, and a failure summary is printed.
  static QVRDylDiag DetectHolesAndFill(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance, int passes,
                                       QVRDylMesh* mesh, QVRMapOfPtrToInt* edges, unsigned char& filled);
  /// Fills the holes one per pass, at most `maximumPasses` passes, each pass taking the first
  /// border edge of the mesh's edge list that no earlier pass met. Returns 0 (also when no hole is
  /// left), 52 for a null mesh or a rejected one-face closing, 53 for a refused face, 50 when the
  /// fill operator cannot be made, 62 without edge list, 54 for a null entry in it, or the border
  /// walk's failure.
  static QVRDylDiag DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh,
                                       unsigned char& filled, QVRListPtrQVRDylVertex& newVertices);
  /// As above without new-vertex list, skipping the border edges that the caller's `edges` map
  /// holds (may be null) and recording there with the value 1 the edges of every hole the fill
  /// operator refused, so that a later call leaves that hole alone.
  static QVRDylDiag DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh,
                                       QVRMapOfPtrToInt* edges, unsigned char& filled);
  /// Closes a vertex loop of the poly mesh by a fan of triangles (centre, loop[i], loop[i + 1])
  /// round a new vertex at the mean position of its distinct vertices; a last entry within
  /// `tolerance` of the first is taken as its closing repeat. Returns 0, or 1 (mesh unchanged) for
  /// a null mesh, an entry that is not a vertex, or fewer than three distinct vertices.
  static int FillByInsertionOnePoint(double tolerance, QVRIPolyMesh* mesh, QVRRawCollint& loop);

  // Edge and face edits on base meshes.
  // They edit the mesh in place and leave it unchanged for null arguments.

  /// Merges two faces into one bounded by the sides they do not share, oriented as the first face.
  /// Returns 0 (also when an argument is null), the chaining's diagnostic when the sides cannot be
  /// chained, 28 when they do not close, 53 when the mesh refuses the merged face: then both faces
  /// are made again on their own sides (as new faces) and the mesh is as it was.
  static QVRDylDiag MergeFaces(QVRDylMesh* mesh, QVRDylFace* first, QVRDylFace* second);
  /// Pairs triangles into quads: at each vertex with quads around it, each unpaired triangle with
  /// the unpaired neighbour triangle whose joint area is closest to the mean area of those quads
  /// (the lower-numbered side on ties); then merges the pairs as MergeFaces does, leaving a pair
  /// that cannot be merged as it is.
  static void MergeTrianglesToQuad(QVRDylMesh* mesh);
  /// Collapses the unprotected edges shorter than `minimumLength` (and, for an edge between
  /// `minimumLength` and `treatmentLength`, collapses it or pushes its two ends apart by
  /// `treatmentLength` along the widest pair of their other edges when both are longer than
  /// `minimumLength`). Edges with an end in `protectedVertices` are left alone. `removed` is emptied
  /// and receives every edge selected for collapse; the collapses stop at the first one the mesh
  /// refuses. Edges are taken in the mesh's list order.
  static void RemoveSmallEdges(double minimumLength, double treatmentLength,
                               QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh,
                               QVRListPtrQVRDylEdge& removed);
  /// Makes consecutive edges of the loop run head to tail (reversing an edge that starts or ends
  /// where the previous one does), then creates a face on it; when the mesh refuses it, every edge
  /// is reversed and the face tried once more. `face` is the new face, or null (also when an edge
  /// or an end is missing).
  static void TryToReverseEdges(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop, QVRDylFace*& face);
  /// One Jacobi step of umbrella smoothing: every listed vertex moves to the mean of its edge
  /// neighbours, all means taken from the old positions.
  static void SmoothBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices);
  /// Up to `iterations` Gauss-Seidel passes of P = weight A + (1 - weight) P over the listed
  /// poly-mesh vertices, A the mean of the neighbours; a vertex that has moved more than
  /// `maximumDisplacement` from its start stops moving. Compacts the mesh, then `positions` holds
  /// the final positions in list order.
  static void Smoothing_list_of_points(double weight, QVRIPolyMesh* mesh, int iterations,
                                       double maximumDisplacement, QVRRawCollint& vertices,
                                       QVRListValQVRMathPoint& positions);

 private:
  /// Chains the listed edges from `start` head to tail, reversing those that run backwards, and
  /// replaces the list by the chain. Returns 0, 54 for a null start, 51 without memory, 55 for a
  /// start without both ends (list untouched on these), 50 when the chain holds fewer edges than the
  /// list did.
  static QVRDylDiag ReorderEdgesQhn(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges);

 public:
  // Checks and cleaning of triangle meshes.
  // They change the mesh they are given in place unless stated otherwise and print under the
  // services' switch, apart from the counts of non-manifold and unreferenced vertices of the input
  // cleaning, which are always printed.

  /// Cleans the poly mesh of zero-area needles, then of the triangles around non-manifold bars and
  /// vertices and unreferenced vertices and of degenerate, bad and duplicate triangles; optionally
  /// removes self-intersecting triangles, and fills the holes the cleaning opened (a mesh without
  /// hole on entry gets every hole filled; otherwise only the holes none of whose vertices lies
  /// within the tolerance's length of a hole vertex of the entry). The
  /// tolerance (the default one when null) gives the length threshold, its square the area one.
  /// On success `mesh` is a new mesh (one reference, the caller's) and the caller's reference of
  /// the old one has been released. Unchanged (not even copied) for a null mesh, one of fewer than
  /// two triangles, or when the final copy fails (then the cleaning done in place stays).
  static void CheckAndCleanInputs_Tqm(QVRIPolyMesh*& mesh, QVRTolerance* tolerance, unsigned char fillNewHoles,
                                      unsigned char checkIntersections);
  /// As above on a copy of the polygon with the factory's tolerance; the cleaned mesh goes into a
  /// new polygon of the factory, the old polygon is removed through the factory and `polygon`
  /// points to the new one. Nothing happens without factory or polygon, and the polygon is left
  /// untouched (and in place) when the first copy fails or the new polygon cannot be made.
  static void CheckAndCleanInputs_Tqm(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, unsigned char fillNewHoles,
                                      unsigned char checkIntersections);
  /// Self-intersections of the poly mesh: `nbPairs` intersecting triangle pairs, both triangles of
  /// each pair listed once in `triangles` (emptied first), in pair order. The test runs on the
  /// positions snapped to the exact-arithmetic grid of the mesh's bounding box. Without `remove`
  /// the mesh is left as it was, every position bit for bit. With `remove` the positions stay
  /// snapped, the listed triangles are removed, then the triangles around the vertices that became
  /// non-manifold or unreferenced (appended to the list), and the mesh is compacted. A debug
  /// factory shows the listed triangles. Returns 0; 1 when nothing could be checked, with an empty
  /// list and `nbPairs` 0: a null mesh or one without finite bounding box (mesh untouched), or a
  /// failed intersection run (mesh snapped only with `remove`).
  static int CheckIntersectionOnFyrMesh(QVRIPolyMesh*& mesh, int& nbPairs, QVRRawCollint& triangles,
                                        unsigned char remove, QVRGeoFactory* debugFactory);
  /// As above on the polygon's poly-mesh view, inside a session opened only when none is open.
  /// Returns 1 also for a null factory or polygon or a polygon without view.
  static int CheckIntersectionOnFyrMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int& nbPairs,
                                        QVRRawCollint& triangles, unsigned char remove,
                                        QVRGeoFactory* debugFactory);
  /// Removes every triangle around the non-manifold vertices, then around the unreferenced ones
  /// (their vertices no other triangle uses go too), compacting after each sweep, and appends the
  /// removed triangle numbers (numbers before the sweep's compaction) to `removed`. A debug
  /// factory shows them. Nothing is removed for a null mesh or a failed checker run.
  static void CheckNonManifoldVertices(QVRIPolyMesh* mesh, QVRRawCollint& removed, QVRGeoFactory* debugFactory);
  /// Removes every connected zone of triangles (joined by shared sides) that reaches a border,
  /// whatever its size, then refreshes and compacts the polygon; only zones without border stay.
  static void clean_small_open_area(QVRFyrPolygon* polygon);

 private:
  /// Check of the mesh in an exact arithmetic; it performs no test. Always 1.
  static unsigned char CheckMesh(QVRIPolyMesh* mesh, QVRPolyExactArithmetic* arithmetic);

 public:
  // Checks of base meshes and debug output.

  /// Diagnostic of the mesh through the topology operator; an inner vertex of valence two (41) is
  /// repaired by the valence-two operator, an edge too short (29) by RemoveSmallEdges with ten
  /// times `minimumLength` as both lengths (edges at `protectedVertices` kept, `removed` receives
  /// the collapsed edges; emptied first). Returns the diagnostic after the clean-up, 0 for a clean
  /// mesh; 1 (mesh untouched) without mesh or operator, or for a negative or non-finite length.
  static QVRDylDiag BasicCheckandCleanBaseMesh(double minimumLength, QVRListPtrQVRDylVertex& protectedVertices,
                                               QVRDylMesh* mesh, QVRListPtrQVRDylEdge& removed);
  /// 1 when every edge has two faces (also for a mesh without edges); 0 for a null mesh, a mesh
  /// without edge list or one with a border edge.
  static unsigned char CheckIfABaseMeshIsClosed(QVRDylMesh* mesh);
  /// Triangulates the mesh into a working polygon of the factory (removed before returning) and
  /// looks for self-intersecting triangles. 1 when none is found, also when the mesh cannot be
  /// converted; 0 otherwise. The mesh is not changed.
  static unsigned char CheckIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh* mesh);
  /// Writes the polygon to a Wavefront OBJ file at `path` (created or truncated): a header line,
  /// the points with 15 significant digits, the triangles with 1-based point numbers. The polygon
  /// is compacted first. Returns 0 written, 1 for a polygon without point or triangle (the file
  /// then holds the header only), -1 for a missing factory, polygon or path or a file that cannot
  /// be opened (nothing written).
  static int ExportInOBJFile(QVRGeoFactory* factory, QVRFyrPolygon* polygon, const char* path);

  // Size and face-count estimates.

  /// Mean length of the bars of the polygon's poly mesh, read inside a session opened only when
  /// none is open; 0 for a null polygon, a missing poly mesh or a mesh without edges.
  static void EstimateMeanEdgeOfMesh(QVRFyrPolygon* polygon, double& mean);
  /// Mean chordal deviation of the mesh against its point-normal triangle surface: for each
  /// triangle the distance between the surface and the triangle at barycentric (0.33, 0.33, 0.34),
  /// averaged over the triangles whose value lies within [lower, upper] (a bound of 0 or less is
  /// not applied); `lower` when none does. Vertex normals are those the mesh's normal layer holds,
  /// computed where it holds none. `sag` is 0 first. Returns 0, or 1 (sag 0) for a null mesh, a
  /// NaN bound, a mesh whose vertex or triangle numbers have gaps, or a failed read.
  static int EstimateSagByPNT(double lower, double upper, QVRIPolyMesh* mesh, double& sag);
  /// As above on the polygon's poly mesh, inside a session opened only when none is open; 1 also
  /// for a null polygon or one without poly mesh.
  static int EstimateSagByPNT(double lower, double upper, QVRFyrPolygon* polygon, double& sag);
  /// Proposed number of faces of a base mesh for the mesh: the sum over its connected components
  /// of their proposals, each given a share of `maximum` by its bounding-box diagonal over the
  /// mesh's, bounded by the larger of 16 and the component's (and then the mesh's) triangle count,
  /// and by `maximum`. 0 for a null mesh or a maximum below 1.
  static void compute_default_value_for_nbfaces(QVRIPolyMesh* mesh, int maximum, int& faces);

 private:
  /// Proposal for one connected component, from its area, mean edge length, genus and functional
  /// border loops, at most `maximum`, then clamped to [120, 12000]; -1 for a null mesh. The
  /// component is not changed.
  static void compute_default_value_for_ManifoldMesh(QVRIPolyMesh* component, int maximum, int& faces);

 public:
  // Face regularisation.
  // The outline is meshed in the x-y plane of its points by the planar contour mesher; the
  // triangles the mesher lays across concave parts are trimmed, and what remains must be bounded by
  // exactly the outline, in its order. Working objects are made and removed through the factory.

  /// Triangulates the outline of `n` points. `indexTable` is emptied and receives, for each vertex
  /// number of the meshed polygon, the 1-based outline position of that vertex; `triangles`
  /// receives for each triangle its three outline positions (1..n) followed by -1, and
  /// `nbTriangles` is raised by the number of triangles. Returns 0; 3 for a null outline; 1 for a
  /// null factory, a failed creation or meshing, or a meshed border that is not the outline (two
  /// outline points at one x and y, for instance); on failure the outputs are as they were.
  static QVRDylDiag RegularizeFace1(QVRGeoFactory* factory, int n, QVRMathPoint* outline, QVRRawCollint& indexTable,
                                    int& nbTriangles, QVRRawCollint& triangles);
  /// Replaces the face by triangles on its corners (one trimming pass). Returns 0; 2 for a null
  /// mesh; 3 for a null face or factory; 55 for a face with a null corner; 1 when the meshing or
  /// the trimming fails (the mesh is not changed); the replacement's diagnostic when the mesh
  /// refuses the triangles: the face is then made again on its own edges (a new face) and the mesh
  /// is as it was.
  static QVRDylDiag RegularizeFace(QVRGeoFactory* factory, QVRDylMesh* mesh, QVRDylFace* face);

 public:
 public:
  // Refinement.
  // Triangles are split one at a time by the platform's bisector (QVRPolyMeshBisector: the longest
  // side is halved together with the triangles on its other side), largest area first; a size
  // estimate counts three more triangles per split. The triangle area is half the length of the
  // cross product of two side vectors. Debug lines are printed under the print switch.

  /// Refines a copy of the polygon and, when a refinement was made, hands the caller a new polygon
  /// of the factory in `polygon`; the old one is then removed through its own factory. Triangles
  /// whose area is below r^2 (r the larger of the factory's resolution and a thousandth of the
  /// bounding-box diagonal) are never split. With `target` 0 one pass splits every other triangle
  /// once. Otherwise, while the copy has at most `target` triangles, each pass splits the triangles
  /// whose area reaches the pass's mean area, largest first; `stopAtTarget` ends a pass as soon as
  /// the size estimate exceeds the target (the result may then hold fewer triangles than asked),
  /// without it a pass may overshoot. `newerPath` takes a pass's candidates from a heap, equal
  /// areas lower triangle number first; the load-time switch "Cancel_NewRefineVersion_Kpl3"
  /// forces the older path. The caller's polygon is unchanged for a null factory or polygon, a
  /// polygon that already has `target` triangles (target not 0), or any failure on the way.
  static void RefineMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int target, unsigned char stopAtTarget,
                         unsigned char newerPath);
  /// Refines the poly mesh in place while it has at most `target` triangles (so a target of 0
  /// leaves a non-empty mesh unchanged): each pass splits, largest first, the triangles whose area
  /// reaches the mean area of those above the square of the factory's resolution, and compacts the
  /// mesh. `stopAtTarget` as in the polygon form. Nothing for a null factory or mesh.
  static void RefineMesh(QVRGeoFactory* factory, QVRIPolyMesh*& mesh, int target, unsigned char stopAtTarget);
  /// As the poly-mesh RefineMesh, with the square of the factory's confusion length as the area
  /// floor and only the triangles whose area reaches the mean split in a pass, equal areas higher
  /// triangle number first, so that the result does not depend on the order in which the platform
  /// lists triangles. Returns 0 (also when there is nothing to do), QVR_E_FAIL for a null factory or
  /// mesh, or a mesh that gives no triangle iterator (the passes done before stay).
  static long StableRefineMesh(QVRGeoFactory* factory, QVRIPolyMesh*& mesh, int target, unsigned char stopAtTarget);
  /// Repeats one-pass refinements of the polygon (RefineMesh with target 0, older path) until its
  /// mean edge length is at most 0.9 x `length` or a pass changes nothing; `polygon` may be replaced
  /// as by RefineMesh. Nothing for a null factory or polygon or a `length` not above the factory's
  /// resolution.
  static void RefineMeshByEdgeLength(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, double length);
  /// Removes to `level` the level-of-detail data of every vertex, edge and face of the mesh that
  /// reports some. Nothing for a null mesh.
  static void RemoveLevelOfDetailsOnbasemesh(int level, QVRDylMesh*& mesh);

 public:
  // Distance, projection and deformation between meshes.
  // Polygons are read through their poly-mesh views inside sessions opened only when none is open.
  // Projections go to the nearest point of the reference polygon (QVRTqmDirProjectOper, mode 0).

  /// For each vertex of `measured` in increasing number: the distance to its projection on
  /// `reference`; `largest` and `mean` of those distances, and the vertices within `threshold`
  /// into the emptied `closeVertices`. Returns 0; 1 (outputs 0 and empty) for a null polygon, a
  /// polygon without poly mesh or a reference without triangles, or when no vertex projects.
  static int DistanceMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double threshold,
                                QVRRawCollint& closeVertices, double& largest, double& mean);
  /// The share, in percent, of the triangles of `measured` whose centroid projects on `reference`
  /// closer than `tolerance` (strictly), among those whose centroid projects; 0 for a null polygon,
  /// a polygon without poly mesh or when no centroid projects.
  static void ProjectMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double tolerance,
                                double& percentage);
  /// Moves every vertex of `deformed` by `distance` along its unit vertex normal (all normals taken
  /// on the undeformed mesh; a negative distance moves against them), except the listed vertices
  /// and, with `freezeBorders`, the border vertices. The reference is only checked. Returns 0; 1
  /// (nothing moved) for a null polygon, one without poly mesh, a reference without triangles or a
  /// distance that is not finite.
  static int DeformMeshAccordingDistance(QVRFyrPolygon* reference, QVRFyrPolygon* deformed,
                                         QVRRawCollint& fixedVertices, double distance, unsigned char freezeBorders);
  /// Number of smooth sectors around the vertex, the fan of its edges being cut by the edges whose
  /// tag is at least 1 (a border edge counts as tag 0), starting from the first edge whose tag
  /// reaches `sharpTag`: 1 to 31; 0 when undetermined (null vertex, no edge or a single one, or
  /// more than 31 sectors); 1 when the vertex's edge list holds a null entry.
  static int NumberOfSmoothAreaOnAVertex(QVRDylVertex* vertex, int sharpTag);
  /// Whether the triangles of a closed polygon turn their normals (c1 - c0) x (c2 - c0) outwards:
  /// `outward` is true when the volume they enclose, summed against a point outside the bounding
  /// box, is positive. With `requireOneClosedComponent` the polygon must be a single closed
  /// component. Returns false (`outward` false) when that cannot be decided: null polygon, no
  /// triangle, an open polygon.
  static unsigned char OutwardsOrientation_wud(QVRFyrPolygon* polygon, unsigned char requireOneClosedComponent,
                                               unsigned char& outward);

 public:
  // Intersection and splitting of two meshes.
  // Both work on copies made through the factory and removed before returning; the caller's
  // polygons are not changed. Pairs of coplanar triangles and triangles without area give no
  // crossing.

  /// The curves along which the surfaces of `first` and `second` cross, as scans of points of their
  /// own (in curve order, a closed curve repeating its first point at the end) in a new body of the
  /// factory handed out in `body` (null when the surfaces do not cross); the caller removes it
  /// through the factory. Returns 0; QVR_E_FAIL for a null factory or polygon or a failed copy; -2
  /// when the meshes cannot be put in one exact-arithmetic frame (a vertex that is not finite, or
  /// no triangle in either).
  static long Intersection2Meshes(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second,
                                  QVRFyrBody*& body);
  /// Cuts a copy of `first` along its crossings with `second` and appends to `out` the connected
  /// piece of most triangles (the first of equal ones) as a new polygon of the factory, removed by
  /// the caller through it. With `option` the cuts that leave their piece in one part stay closed.
  /// Returns 1, nothing appended, for a null factory or polygon, a failed copy or a failed split
  /// (a polygon without triangle, a vertex that is not finite, a platform error); 0 otherwise,
  /// nothing being appended when `first` has no triangle or the split left no point.
  static int CallPolySplitOperator(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second, bool option,
                                   QVRListPtrQVRFyrCell& out);

};

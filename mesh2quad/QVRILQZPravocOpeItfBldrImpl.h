/*
 * Turns virtual calls on the builder interface into direct calls on two service classes, handing
 * arguments and results over unchanged apart from a few flags fixed here. Pointers and references
 * pass through as they are, so a service works on the caller's own meshes, polygons and lists. Any
 * order needed between calls therefore comes from the state of those objects and not from this
 * one. The two CreateMesh2Quad overloads differ: they are defined out of line and return a new
 * reference-counted interface around an operator.
 */
#pragma once

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"

#include "QVRILQZPravocOpeItfBldr.h"

/// The library's provider of QVRILQZPravocOpeItfBldr: stateless, every operation forwards to the
/// base-mesh service of the same name. Registered with the object model at load.
class QVRILQZPravocOpeItfBldrImpl : public QVRILQZPravocOpeItfBldr {
public:
  // The same string is compared in IsAKindOf. The two must change together, or an object would no
  // longer be recognised under the name it reports.
  const char* GetMetaObject() const override { return "QVRILQZPravocOpeItfBldrImpl"; }
  bool IsAKindOf(const char* className) const override;
  /// A new instance for the object model's dictionary (one reference).
  static QVRBaseUnknown* Create();

  // The mesh, polygon and map are references to pointers and are handed on as such, so a pointer
  // set by the service reaches the caller. The caller needs variables of exactly these pointer
  // types; a temporary or a pointer to a derived class does not bind.
  int ConvertBaseMeshToPolygon(QVRGeoFactory* factory, QVRDylMesh*& mesh, QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle, int level) override {
    return QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(factory, mesh, polygon, faceOfTriangle, level);
  }
  int ConvertOneQuadFaceToFourTr(QVRGeoFactory* factory, QVRDylMesh*& mesh, QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle) override {
    return QVRTqmBaseMeshServices::ConvertOneQuadFaceToFourTr(factory, mesh, polygon, faceOfTriangle);
  }
  // found is not cleared here before the call, so after a miss it holds whatever the service
  // leaves in it. A caller that tests the pointer should set it to null first.
  int FindCorrespondingQVRDylVertex(double tolerance, const QVRMathPoint& point, QVRDylMesh*& mesh, QVRDylVertex*& found) override {
    return QVRTqmBaseMeshServices::FindCorrespondingQVRDylVertex(tolerance, point, mesh, found);
  }
  // The vertex comes by reference, unlike the mesh pointers elsewhere, so a null vertex has to be
  // ruled out by the caller before the call is written.
  int FindCorrespondingVertexInListOfVertex(double tolerance, QVRDylVertex& vertex, QVRListPtrQVRDylVertex& vertices, QVRDylVertex*& found) override {
    return QVRTqmBaseMeshServices::FindCorrespondingVertexInListOfVertex(tolerance, vertex, vertices, found);
  }
  int CallPolySplitOperator(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second, bool option, QVRListPtrQVRFyrCell& out) override {
    return QVRTqmBaseMeshServices::CallPolySplitOperator(factory, first, second, option, out);
  }
  // The result is a long where neighbouring operations return int. It is passed back in full
  // width; storing it in an int could cut it.
  long Intersection2Meshes(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second, QVRFyrBody*& body) override {
    return QVRTqmBaseMeshServices::Intersection2Meshes(factory, first, second, body);
  }
  // Two results come back: the diagnosis as return value and the mesh through the reference. The
  // coordinate and face arrays are non-const references, so the signature does not promise that
  // they return unchanged.
  QVRDylDiag CreateBaseMesh(unsigned char strict, QVRRawColldouble& coordinates, QVRRawCollint& faces, int nbFaces, QVRDylMesh*& mesh, QVRGeoFactory* factory) override {
    return QVRTqmBaseMeshServices::CreateBaseMesh(strict, coordinates, faces, nbFaces, mesh, factory);
  }
  // Nothing is squared on the way: a caller who thinks in lengths squares the tolerance first, so
  // 0.01 is passed as 0.0001. The array bound on point is not enforced, since it decays to a
  // pointer; the caller must supply three doubles.
  bool LocatePointInListOfPts(double squaredTolerance, QVRRawColldouble& coordinates, double point[3], int& index, double& distance) override {
    return QVRTqmBaseMeshServices::LocatePointInListOfPts(squaredTolerance, coordinates, point, index, distance);
  }
  QVRDylDiag ComputeBorderOfEdges(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges, QVRListPtrQVRDylVertex& vertices) override {
    return QVRTqmBaseMeshServices::ComputeBorderOfEdges(start, edges, vertices);
  }
  QVRDylDiag DetectSeedHolesOfBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds, int& longestHole) override {
    return QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longestHole);
  }
  // Told apart from the next overload by the order of its last two arguments: here the edge map
  // comes before the filled flag, there the flag comes before the vertex list.
  QVRDylDiag DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh, QVRMapOfPtrToInt* edges, unsigned char& filled) override {
    return QVRTqmBaseMeshServices::DetectHolesAndFill(tolerance, maximumPasses, mesh, edges, filled);
  }
  QVRDylDiag DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices) override {
    return QVRTqmBaseMeshServices::DetectHolesAndFill(tolerance, maximumPasses, mesh, filled, newVertices);
  }
  // Works on one border supplied by the caller, where DetectHolesAndFill takes only the mesh and a
  // limit on passes. The configuration comes last, after the two outputs.
  QVRDylDiag FillOneHole(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices, QVRSoftwareConfiguration* configuration) override {
    return QVRTqmBaseMeshServices::FillOneHole(tolerance, border, mesh, filled, newVertices, configuration);
  }
  // The two lengths are neighbouring doubles, so swapping them compiles without a warning; check
  // their order at each call.
  void RemoveSmallEdges(double minimumLength, double treatmentLength, QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh, QVRListPtrQVRDylEdge& removed) override {
    QVRTqmBaseMeshServices::RemoveSmallEdges(minimumLength, treatmentLength, protectedVertices, mesh, removed);
  }
  // The first argument is still forwarded, whatever its name says, and it cannot be dropped here
  // alone because an override must match the interface's signature. The edge comes back only
  // through the reference, as there is no return code.
  void FindEdgeInBaseMesh(double unused, QVRDylVertex* a, QVRDylVertex* b, QVRDylEdge*& edge) override {
    QVRTqmBaseMeshServices::FindEdgeInBaseMesh(unused, a, b, edge);
  }
  void ComputeNormalWithNRings(QVRIPolyMesh* mesh, QVRPolyGeoUtil* util, int triangle, int rings, QVRMathVector& normal) override {
    QVRTqmBaseMeshServices::ComputeNormalWithNRings(mesh, util, triangle, rings, normal);
  }
  void SmoothBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices) override {
    QVRTqmBaseMeshServices::SmoothBaseMesh(mesh, vertices);
  }
  // This form takes a list that knows its own length. The next one takes a bare array, where n is
  // the only bound on both points and mask, so n must not exceed the shorter of the two.
  double DistancePtToSetOfPoints(QVRListValQVRMathPoint& points, const QVRMathPoint& point, int& index) override {
    return QVRTqmBaseMeshServices::DistancePtToSetOfPoints(points, point, index);
  }
  double DistancePtToSetOfPoints(int n, QVRMathPoint* points, int* mask, const QVRMathPoint& point, int& index) override {
    return QVRTqmBaseMeshServices::DistancePtToSetOfPoints(n, points, mask, point, index);
  }
  // Besides the returned distance it fills foot, code and parameter. MinDistancePtToSetPts below
  // returns nothing and reports through its references alone, with a segment number added.
  double DistanceMinPtToSegment(double squaredTolerance, double scale, const QVRMathPoint& point, const QVRMathPoint& start, const QVRMathPoint& end, QVRMathPoint& foot, int& code, double& parameter) override {
    return QVRTqmBaseMeshServices::DistanceMinPtToSegment(squaredTolerance, scale, point, start, end, foot, code, parameter);
  }
  void MinDistancePtToSetPts(double squaredTolerance, double scale, const QVRMathPoint& point, int n, QVRMathPoint* points, QVRMathPoint& foot, int& segment, int& code, double& parameter) override {
    QVRTqmBaseMeshServices::MinDistancePtToSetPts(squaredTolerance, scale, point, n, points, foot, segment, code, parameter);
  }
  QVRDylDiag RegularizeFace(QVRGeoFactory* factory, QVRDylMesh* mesh, QVRDylFace* face) override {
    return QVRTqmBaseMeshServices::RegularizeFace(factory, mesh, face);
  }
  // Works on plain arrays instead of a mesh face: outline must hold at least n points, as nothing
  // here can check it. Triangles come back as integers in a flat array along with their count.
  QVRDylDiag RegularizeFace1(QVRGeoFactory* factory, int n, QVRMathPoint* outline, QVRRawCollint& indexTable, int& nbTriangles, QVRRawCollint& triangles) override {
    return QVRTqmBaseMeshServices::RegularizeFace1(factory, n, outline, indexTable, nbTriangles, triangles);
  }
  void MergeTrianglesToQuad(QVRDylMesh* mesh) override {
    QVRTqmBaseMeshServices::MergeTrianglesToQuad(mesh);
  }
  double FaceArea(QVRDylFace* face) override {
    return QVRTqmBaseMeshServices::FaceArea(face);
  }
  QVRDylDiag MergeFaces(QVRDylMesh* mesh, QVRDylFace* first, QVRDylFace* second) override {
    return QVRTqmBaseMeshServices::MergeFaces(mesh, first, second);
  }
  QVRDylDiag BasicCheckandCleanBaseMesh(double minimumLength, QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh, QVRListPtrQVRDylEdge& removed) override {
    return QVRTqmBaseMeshServices::BasicCheckandCleanBaseMesh(minimumLength, protectedVertices, mesh, removed);
  }
  // The mesh pointer is passed by reference even though the name speaks only of a check, so the
  // caller must go on with the pointer as it stands after the call and not with a copy saved
  // before.
  int CheckIntersectionOnFyrMesh(QVRIPolyMesh*& mesh, int& nbPairs, QVRRawCollint& triangles, unsigned char remove, QVRGeoFactory* debugFactory) override {
    return QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(mesh, nbPairs, triangles, remove, debugFactory);
  }
  int CheckIntersectionOnFyrMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int& nbPairs, QVRRawCollint& triangles, unsigned char remove, QVRGeoFactory* debugFactory) override {
    return QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(factory, polygon, nbPairs, triangles, remove, debugFactory);
  }
  // The answer is handed back as an unsigned char without conversion to bool, so test it against
  // zero instead of comparing it with true.
  unsigned char CheckIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh* mesh) override {
    return QVRTqmBaseMeshServices::CheckIntersectionOnBaseMesh(factory, mesh);
  }
  void CheckNonManifoldVertices(QVRIPolyMesh* mesh, QVRRawCollint& removed, QVRGeoFactory* debugFactory) override {
    QVRTqmBaseMeshServices::CheckNonManifoldVertices(mesh, removed, debugFactory);
  }
  // The service takes one more flag than the interface offers; it is fixed to false here, and
  // clients of the interface cannot turn it on.
  void RefineMesh(QVRGeoFactory* factory, QVRIPolyMesh*& mesh, int target) override {
    QVRTqmBaseMeshServices::RefineMesh(factory, mesh, target, false);
  }
  // The polygon form of the service has two further flags, both fixed to false. Adding a parameter
  // to either RefineMesh would have to start in the interface.
  void RefineMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int target) override {
    QVRTqmBaseMeshServices::RefineMesh(factory, polygon, target, false, false);
  }
  void EstimateMeanEdgeOfMesh(QVRFyrPolygon* polygon, double& mean) override {
    QVRTqmBaseMeshServices::EstimateMeanEdgeOfMesh(polygon, mean);
  }
  void RefineMeshByEdgeLength(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, double length) override {
    QVRTqmBaseMeshServices::RefineMeshByEdgeLength(factory, polygon, length);
  }
  void DebugFace(QVRGeoFactory* factory, QVRListPtrQVRDylEdge* edges) override {
    QVRTqmBaseMeshServices::DebugFace(factory, edges);
  }
  // minimumArea is an input although it follows the four outputs. The bool comes straight from the
  // service; test it before using the weights, which are not initialised here.
  bool ComputeBarycentricCoordinates(const QVRMathPoint& c0, const QVRMathPoint& c1, const QVRMathPoint& c2, const QVRMathPoint& point, double& w0, double& w1, double& w2, double& area, double minimumArea) override {
    return QVRTqmBaseMeshServices::ComputeBarycentricCoordinates(c0, c1, c2, point, w0, w1, w2, area, minimumArea);
  }
  unsigned char CheckIfABaseMeshIsClosed(QVRDylMesh* mesh) override {
    return QVRTqmBaseMeshServices::CheckIfABaseMeshIsClosed(mesh);
  }
  void SearchListOFEdgesInListOfFaces(QVRListPtrQVRDylFace& faces, QVRListPtrQVRDylEdge& edges) override {
    QVRTqmBaseMeshServices::SearchListOFEdgesInListOfFaces(faces, edges);
  }
  void SearchListOFVerticesInListOfFaces(QVRListPtrQVRDylFace& faces, QVRListPtrQVRDylVertex& vertices) override {
    QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(faces, vertices);
  }
  void ComputeBorderFacesByVertices(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylFace& faces) override {
    QVRTqmBaseMeshServices::ComputeBorderFacesByVertices(vertices, faces);
  }
  // The triangle list is const, so only vertices can receive results through the argument list.
  void ListOfVerticesFromListOfTriangles(QVRIPolyMesh* mesh, QVRRawCollint const& triangles, QVRRawCollint& vertices) override {
    QVRTqmBaseMeshServices::ListOfVerticesFromListOfTriangles(mesh, triangles, vertices);
  }
  void ProjectMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double tolerance, double& percentage) override {
    QVRTqmBaseMeshServices::ProjectMeshOnMesh(reference, measured, tolerance, percentage);
  }
  int DistanceMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double threshold, QVRRawCollint& closeVertices, double& largest, double& mean) override {
    return QVRTqmBaseMeshServices::DistanceMeshOnMesh(reference, measured, threshold, closeVertices, largest, mean);
  }
  int DeformMeshAccordingDistance(QVRFyrPolygon* reference, QVRFyrPolygon* deformed, QVRRawCollint& fixedVertices, double distance, unsigned char freezeBorders) override {
    return QVRTqmBaseMeshServices::DeformMeshAccordingDistance(reference, deformed, fixedVertices, distance, freezeBorders);
  }
  // The only CopyMesh overload with two results: the polygon is returned and the body comes back
  // through the reference.
  QVRFyrPolygon* CopyMesh(QVRFyrBody* body, QVRFyrBody*& newBody) override {
    return QVRTqmBaseMeshServices::CopyMesh(body, newBody);
  }
  // Passes true for an extra argument that the interface does not expose. A bare nullptr is
  // ambiguous between this overload and the one taking a body, so a null argument needs a typed
  // pointer.
  QVRFyrPolygon* CopyMesh(QVRFyrPolygon* polygon) override {
    return QVRTqmBaseMeshServices::CopyMesh(polygon, true);
  }
  QVRFyrPolygon* CopyMesh(QVRFyrBody* body) override {
    return QVRTqmBaseMeshServices::CopyMesh(body);
  }
  QVRFyrPolygon* CopyMesh(QVRListPtrQVRFyrCell& cells) override {
    return QVRTqmBaseMeshServices::CopyMesh(cells);
  }
  void SearchAllComponentConnexes(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRListPtrQVRFyrCell& components) override {
    QVRTqmBaseMeshServices::SearchAllComponentConnexes(factory, polygon, components);
  }
  // The last argument of the service is fixed to false, so the interface offers one behaviour
  // only. The result arrives in largest, a pointer the caller has to declare beforehand.
  void SearchLargestComponentConnexe(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRFyrPolygon*& largest) override {
    QVRTqmBaseMeshServices::SearchLargestComponentConnexe(factory, polygon, largest, false);
  }
  void ComputePolygonAreaVolumeFromWUD(QVRFyrPolygon* polygon, double& area, double& volume, int& components, int& closedComponents, bool checkTriangles) override {
    QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closedComponents, checkTriangles);
  }
  void ComputeAllBorderFaces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces, QVRMapOfPtrToInt*& taken) override {
    QVRTqmBaseMeshServices::ComputeAllBorderFaces(mesh, faces, taken);
  }
  int NumberOfSmoothAreaOnAVertex(QVRDylVertex* vertex, int sharpTag) override {
    return QVRTqmBaseMeshServices::NumberOfSmoothAreaOnAVertex(vertex, sharpTag);
  }
  void TryToReverseEdges(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop, QVRDylFace*& face) override {
    QVRTqmBaseMeshServices::TryToReverseEdges(mesh, loop, face);
  }
  // The full form: the caller decides about both hole filling and the intersection check. polygon
  // may be replaced through its reference, so other copies of the pointer should be refreshed
  // afterwards.
  void CheckAndCleanInputs_Tqm(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, unsigned char fillNewHoles, unsigned char checkIntersections) override {
    QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(factory, polygon, fillNewHoles, checkIntersections);
  }
  void CheckAndCleanInputs_Tqm(QVRIPolyMesh*& mesh, QVRTolerance* tolerance, unsigned char fillNewHoles, unsigned char checkIntersections) override {
    QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(mesh, tolerance, fillNewHoles, checkIntersections);
  }
  // Same service as the four-argument form with checkIntersections fixed to false, so leaving out
  // the argument means that the check is not requested.
  void CheckAndCleanInputs_Tqm(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, unsigned char fillNewHoles) override {
    QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(factory, polygon, fillNewHoles, false);
  }
  // The poly-mesh twin of the overload above, again with false as last argument. It takes a
  // tolerance where the polygon form takes a factory, and the two stand at different positions.
  void CheckAndCleanInputs_Tqm(QVRIPolyMesh*& mesh, QVRTolerance* tolerance, unsigned char fillNewHoles) override {
    QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(mesh, tolerance, fillNewHoles, false);
  }
  void CreateFyrPolygonFromPolyMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh, int normalMode, QVRFyrPolygon*& polygon) override {
    QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(factory, mesh, normalMode, polygon);
  }
  // The reverse direction of the function above with the same argument order: factory, source,
  // normal mode, result. Only the type of the source and of the result changes.
  void CreatePolyMeshFromFyrPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon, int normalMode, QVRIPolyMesh*& mesh) override {
    QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(factory, polygon, normalMode, mesh);
  }
  // From here on the operations whose names end in _2 go to QVRTqmBaseMeshServices2. Its functions
  // are separate from those of the first class, so a change in one does not carry over to the
  // other.
  void ReMeshAndSmoothFunction_2(QVRIPolyMesh* input, int smoothingSteps, unsigned char flag, QVRIPolyMesh*& result) override {
    QVRTqmBaseMeshServices2::ReMeshAndSmoothFunction_2(input, smoothingSteps, flag, result);
  }
  int FunctionForComputeSector_2(QVRDylVertex* vertex) override {
    return QVRTqmBaseMeshServices2::FunctionForComputeSector_2(vertex);
  }
  void RemoveMeshIncompatibility_2(QVRDylMesh*& mesh) override {
    QVRTqmBaseMeshServices2::RemoveMeshIncompatibility_2(mesh);
  }
  void ExpandMethodOnBaseMesh_2(QVRDylMesh* mesh, QVRDylFace* seed, QVRListPtrQVRDylFace& faces) override {
    QVRTqmBaseMeshServices2::ExpandMethodOnBaseMesh_2(mesh, seed, faces);
  }
  // Fills a list of meshes and an integer, while the next function delivers a list of faces for
  // the same input type. The two results are not interchangeable.
  void SearchAllComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrDylMesh& components, int& largest) override {
    QVRTqmBaseMeshServices2::SearchAllComponentConnexe_2(mesh, components, largest);
  }
  void SearchLargestComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces) override {
    QVRTqmBaseMeshServices2::SearchLargestComponentConnexe_2(mesh, faces);
  }
  // The signature equals that of the second DetectHolesAndFill overload, so only the suffix
  // decides which implementation runs. A call with the wrong name still compiles.
  QVRDylDiag DetectHolesAndFill_2(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices) override {
    return QVRTqmBaseMeshServices2::DetectHolesAndFill_2(tolerance, maximumPasses, mesh, filled, newVertices);
  }
  QVRDylDiag FillOneHole_2(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices, QVRSoftwareConfiguration* configuration) override {
    return QVRTqmBaseMeshServices2::FillOneHole_2(tolerance, border, mesh, filled, newVertices, configuration);
  }
  QVRDylDiag Call_Fill_Utility_1(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode) override {
    return QVRTqmBaseMeshServices2::Call_Fill_Utility_1(tolerance, mesh, mode);
  }
  // offset is a double and sharpMode an int, and each converts to the other implicitly. Swapped
  // values would compile, and an offset of 0.5 would arrive as a mode of 0.
  QVRDylDiag Call_Fill_Utility_2(QVRTolerance* tolerance, QVRDylMesh* mesh, double offset, int sharpMode) override {
    return QVRTqmBaseMeshServices2::Call_Fill_Utility_2(tolerance, mesh, offset, sharpMode);
  }
  QVRDylDiag Call_Fill_Utility_3(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp) override {
    return QVRTqmBaseMeshServices2::Call_Fill_Utility_3(tolerance, mesh, sharp);
  }
  void GetNRingOfAllHoles(int rows, QVRDylMesh* mesh, QVRListPtrDylMesh& rings) override {
    QVRTqmBaseMeshServices2::GetNRingOfAllHoles(rows, mesh, rings);
  }
  // The mesh goes in as a reference to a pointer, so a replacement made by the service reaches the
  // caller's variable.
  void CheckAndRemoveSelfIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh*& mesh) override {
    QVRTqmBaseMeshServices2::CheckAndRemoveSelfIntersectionOnBaseMesh(factory, mesh);
  }
  void RemoveSelfIntersectionOnBordersOfBaseMesh(QVRGeoFactory* factory, int mode, QVRDylMesh*& mesh) override {
    QVRTqmBaseMeshServices2::RemoveSelfIntersectionOnBordersOfBaseMesh(factory, mode, mesh);
  }
  // Placed among the later operations but served by the first class, QVRTqmBaseMeshServices, as
  // the missing suffix shows.
  int FillByInsertionOnePoint(double tolerance, QVRIPolyMesh* mesh, QVRRawCollint& loop) override {
    return QVRTqmBaseMeshServices::FillByInsertionOnePoint(tolerance, mesh, loop);
  }
  // Not a plain forward, hence no inline body: the operator has to be wrapped first. The caller
  // receives null if either the operator or its interface cannot be made, and otherwise a
  // reference whose final release also deletes the operator.
  QVRILQZTqmMesh2Quad* CreateMesh2Quad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                       QVRIPolyMesh* mesh, int nbFaces) override;
  // Chosen by the leading factory argument; this form has no face count. Ownership and the null
  // result are the same as for the overload above.
  QVRILQZTqmMesh2Quad* CreateMesh2Quad(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                       QVRTolerance* tolerance, QVRIPolyMesh* mesh) override;
};

/*
 * Declares a table of pure virtual mesh operations that a caller reaches through an object from
 * the dictionary, plus the three overrides that identify the interface to the object model.
 * Control passes from the caller through the virtual table to whichever class implements the
 * operations; no state is kept here. Results come back as return values, through reference
 * parameters, or both. Compiled callers depend on the order and signatures of the declarations, so
 * inserting, removing or reordering one means rebuilding callers and implementers together.
 */
#pragma once

#include "QVRBaseUnknown.h"
#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRFyrCell.h"
#include "QVRHTable.h"
#include "QVRListPtr.h"
#include "QVRListVal.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

// Pointers and references are all that the declarations need from these classes, so a caller that
// merely passes an object along compiles without its header. Using the members of one takes the
// full type.
class QVRILQZTqmMesh2Quad;

class QVRDylEdge;
class QVRDylFace;
class QVRDylMesh;
class QVRDylVertex;
class QVRFyrBody;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRPolyGeoUtil;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Interface through which other modules reach the base-mesh services of the conversion library
/// without linking to its classes: ask the object model for IID_QVRILQZPravocOpeItfBldr
/// (QVRFillDictionary::Create) and call the operations, in this slot order after those of
/// QVRBaseUnknown. Each has the signature of the service of the same name and reports what it
/// reports; a few fix trailing arguments of their service (RefineMesh and
/// CheckAndCleanInputs_Tqm without their last flags, CopyMesh of a polygon reoriented,
/// SearchLargestComponentConnexe without keeping the orientation).
class QVRILQZPravocOpeItfBldr : public QVRBaseUnknown {
public:
  // IsAKindOf in the base class passes this name to the dictionary as the class name. An
  // implementing class that is registered as an extension must therefore return its own registered
  // name here, or the extension is not found.
  const char* GetMetaObject() const override { return "QVRILQZPravocOpeItfBldr"; }
  // The two-argument QueryInterface of the base class compares the requested identifier with this
  // value, so this override is what lets a query for the interface succeed. The pointer it stores
  // is that of the QVRBaseUnknown part; QVRBaseUnknown should stay the first base for a caller's
  // cast from void* to hold.
  QVRIID GetMetaValue() const override;
  // The base version compares only the name given by GetMetaObject. When an implementing class
  // overrides that name, this extra test still recognises the interface by its own.
  bool IsAKindOf(const char* className) const override;

  // The mesh, polygon and map are references to pointers: each argument must be a pointer variable
  // of exactly that type, and the operation may make it point elsewhere. Read the variables again
  // after the call, as copies of the pointers taken earlier do not follow such a change.
  virtual int ConvertBaseMeshToPolygon(QVRGeoFactory* factory, QVRDylMesh*& mesh, QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle, int level) = 0;
  virtual int ConvertOneQuadFaceToFourTr(QVRGeoFactory* factory, QVRDylMesh*& mesh, QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle) = 0;
  // Takes a plain tolerance, while LocatePointInListOfPts below names its own as squared. For a
  // distance of 0.1, the value is 0.1 here and 0.01 there.
  virtual int FindCorrespondingQVRDylVertex(double tolerance, const QVRMathPoint& point, QVRDylMesh*& mesh, QVRDylVertex*& found) = 0;
  virtual int FindCorrespondingVertexInListOfVertex(double tolerance, QVRDylVertex& vertex, QVRListPtrQVRDylVertex& vertices, QVRDylVertex*& found) = 0;
  virtual int CallPolySplitOperator(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second, bool option, QVRListPtrQVRFyrCell& out) = 0;
  virtual long Intersection2Meshes(QVRGeoFactory* factory, QVRFyrPolygon* first, QVRFyrPolygon* second, QVRFyrBody*& body) = 0;
  virtual QVRDylDiag CreateBaseMesh(unsigned char strict, QVRRawColldouble& coordinates, QVRRawCollint& faces, int nbFaces, QVRDylMesh*& mesh, QVRGeoFactory* factory) = 0;
  // The array bound is not checked by the compiler, as the parameter is really a pointer to
  // double; the caller must supply three values. It is not const, so a constant array cannot be
  // passed.
  virtual bool LocatePointInListOfPts(double squaredTolerance, QVRRawColldouble& coordinates, double point[3], int& index, double& distance) = 0;
  virtual QVRDylDiag ComputeBorderOfEdges(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges, QVRListPtrQVRDylVertex& vertices) = 0;
  virtual QVRDylDiag DetectSeedHolesOfBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds, int& longestHole) = 0;
  // The two overloads are told apart by the fourth argument: a pointer to an edge map here, the
  // `filled` flag in the next one. This form returns no list of new vertices.
  virtual QVRDylDiag DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh, QVRMapOfPtrToInt* edges, unsigned char& filled) = 0;
  virtual QVRDylDiag DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices) = 0;
  // `filled` binds only to an unsigned char variable; a bool or an int does not compile. The
  // configuration has no default value, so it has to be passed explicitly.
  virtual QVRDylDiag FillOneHole(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices, QVRSoftwareConfiguration* configuration) = 0;
  virtual void RemoveSmallEdges(double minimumLength, double treatmentLength, QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh, QVRListPtrQVRDylEdge& removed) = 0;
  // The leading double is part of the signature even though it is named as unused, so callers must
  // still pass a value.
  virtual void FindEdgeInBaseMesh(double unused, QVRDylVertex* a, QVRDylVertex* b, QVRDylEdge*& edge) = 0;
  virtual void ComputeNormalWithNRings(QVRIPolyMesh* mesh, QVRPolyGeoUtil* util, int triangle, int rings, QVRMathVector& normal) = 0;
  virtual void SmoothBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices) = 0;
  virtual double DistancePtToSetOfPoints(QVRListValQVRMathPoint& points, const QVRMathPoint& point, int& index) = 0;
  // The array carries no length, so `n` must not exceed the number of points behind the pointer.
  // The overload above takes a list, which needs no separate count.
  virtual double DistancePtToSetOfPoints(int n, QVRMathPoint* points, int* mask, const QVRMathPoint& point, int& index) = 0;
  // The tolerance and the scale are neighbouring doubles, and the three points share one type.
  // Arguments in the wrong order compile without complaint, so check them against the names.
  virtual double DistanceMinPtToSegment(double squaredTolerance, double scale, const QVRMathPoint& point, const QVRMathPoint& start, const QVRMathPoint& end, QVRMathPoint& foot, int& code, double& parameter) = 0;
  virtual void MinDistancePtToSetPts(double squaredTolerance, double scale, const QVRMathPoint& point, int n, QVRMathPoint* points, QVRMathPoint& foot, int& segment, int& code, double& parameter) = 0;
  virtual QVRDylDiag RegularizeFace(QVRGeoFactory* factory, QVRDylMesh* mesh, QVRDylFace* face) = 0;
  // Works on a raw outline of `n` points instead of a mesh face. The triangles and their count
  // come back separately, through the last two parameters.
  virtual QVRDylDiag RegularizeFace1(QVRGeoFactory* factory, int n, QVRMathPoint* outline, QVRRawCollint& indexTable, int& nbTriangles, QVRRawCollint& triangles) = 0;
  virtual void MergeTrianglesToQuad(QVRDylMesh* mesh) = 0;
  virtual double FaceArea(QVRDylFace* face) = 0;
  virtual QVRDylDiag MergeFaces(QVRDylMesh* mesh, QVRDylFace* first, QVRDylFace* second) = 0;
  virtual QVRDylDiag BasicCheckandCleanBaseMesh(double minimumLength, QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh, QVRListPtrQVRDylEdge& removed) = 0;
  // In this overload the only factory is the debug one, passed last. The polygon overload below
  // takes a working factory first and the debug factory as well, so the two are easy to confuse.
  virtual int CheckIntersectionOnFyrMesh(QVRIPolyMesh*& mesh, int& nbPairs, QVRRawCollint& triangles, unsigned char remove, QVRGeoFactory* debugFactory) = 0;
  virtual int CheckIntersectionOnFyrMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int& nbPairs, QVRRawCollint& triangles, unsigned char remove, QVRGeoFactory* debugFactory) = 0;
  virtual unsigned char CheckIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh* mesh) = 0;
  virtual void CheckNonManifoldVertices(QVRIPolyMesh* mesh, QVRRawCollint& removed, QVRGeoFactory* debugFactory) = 0;
  // The target is an int: passing 2.5 compiles and is cut to 2. To refine by a length, call
  // RefineMeshByEdgeLength, which takes a double.
  virtual void RefineMesh(QVRGeoFactory* factory, QVRIPolyMesh*& mesh, int target) = 0;
  virtual void RefineMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int target) = 0;
  virtual void EstimateMeanEdgeOfMesh(QVRFyrPolygon* polygon, double& mean) = 0;
  virtual void RefineMeshByEdgeLength(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, double length) = 0;
  virtual void DebugFace(QVRGeoFactory* factory, QVRListPtrQVRDylEdge* edges) = 0;
  // The weights and the area are written through references, so the caller needs four variables
  // even when it wants only the returned bool.
  virtual bool ComputeBarycentricCoordinates(const QVRMathPoint& c0, const QVRMathPoint& c1, const QVRMathPoint& c2, const QVRMathPoint& point, double& w0, double& w1, double& w2, double& area, double minimumArea) = 0;
  virtual unsigned char CheckIfABaseMeshIsClosed(QVRDylMesh* mesh) = 0;
  virtual void SearchListOFEdgesInListOfFaces(QVRListPtrQVRDylFace& faces, QVRListPtrQVRDylEdge& edges) = 0;
  virtual void SearchListOFVerticesInListOfFaces(QVRListPtrQVRDylFace& faces, QVRListPtrQVRDylVertex& vertices) = 0;
  virtual void ComputeBorderFacesByVertices(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylFace& faces) = 0;
  virtual void ListOfVerticesFromListOfTriangles(QVRIPolyMesh* mesh, QVRRawCollint const& triangles, QVRRawCollint& vertices) = 0;
  virtual void ProjectMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double tolerance, double& percentage) = 0;
  virtual int DistanceMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double threshold, QVRRawCollint& closeVertices, double& largest, double& mean) = 0;
  virtual int DeformMeshAccordingDistance(QVRFyrPolygon* reference, QVRFyrPolygon* deformed, QVRRawCollint& fixedVertices, double distance, unsigned char freezeBorders) = 0;
  // Yields two results, the returned polygon and the body set through `newBody`. The overload
  // further down with a body alone gives back just the polygon.
  virtual QVRFyrPolygon* CopyMesh(QVRFyrBody* body, QVRFyrBody*& newBody) = 0;
  // A literal nullptr is ambiguous between this overload and the one taking a body; a typed
  // pointer is needed to choose.
  virtual QVRFyrPolygon* CopyMesh(QVRFyrPolygon* polygon) = 0;
  virtual QVRFyrPolygon* CopyMesh(QVRFyrBody* body) = 0;
  virtual QVRFyrPolygon* CopyMesh(QVRListPtrQVRFyrCell& cells) = 0;
  virtual void SearchAllComponentConnexes(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRListPtrQVRFyrCell& components) = 0;
  virtual void SearchLargestComponentConnexe(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRFyrPolygon*& largest) = 0;
  // Four results come back through references, and the final flag has no default, so a caller
  // interested in the area alone still supplies every argument.
  virtual void ComputePolygonAreaVolumeFromWUD(QVRFyrPolygon* polygon, double& area, double& volume, int& components, int& closedComponents, bool checkTriangles) = 0;
  virtual void ComputeAllBorderFaces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces, QVRMapOfPtrToInt*& taken) = 0;
  virtual int NumberOfSmoothAreaOnAVertex(QVRDylVertex* vertex, int sharpTag) = 0;
  virtual void TryToReverseEdges(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop, QVRDylFace*& face) = 0;
  // The four overloads are chosen by the first two argument types and by the number of flags.
  // Leaving out the last flag does not apply a default from this header; it calls a different
  // slot. The flags are unsigned char, so an int of 256 would arrive as 0 where a char has 8 bits.
  virtual void CheckAndCleanInputs_Tqm(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, unsigned char fillNewHoles, unsigned char checkIntersections) = 0;
  virtual void CheckAndCleanInputs_Tqm(QVRIPolyMesh*& mesh, QVRTolerance* tolerance, unsigned char fillNewHoles, unsigned char checkIntersections) = 0;
  virtual void CheckAndCleanInputs_Tqm(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, unsigned char fillNewHoles) = 0;
  virtual void CheckAndCleanInputs_Tqm(QVRIPolyMesh*& mesh, QVRTolerance* tolerance, unsigned char fillNewHoles) = 0;
  // This conversion and the next mirror each other. The source is passed as a plain pointer, so
  // the caller's variable keeps its value, and the result is set through the last parameter.
  virtual void CreateFyrPolygonFromPolyMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh, int normalMode, QVRFyrPolygon*& polygon) = 0;
  virtual void CreatePolyMeshFromFyrPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon, int normalMode, QVRIPolyMesh*& mesh) = 0;
  virtual void ReMeshAndSmoothFunction_2(QVRIPolyMesh* input, int smoothingSteps, unsigned char flag, QVRIPolyMesh*& result) = 0;
  virtual int FunctionForComputeSector_2(QVRDylVertex* vertex) = 0;
  virtual void RemoveMeshIncompatibility_2(QVRDylMesh*& mesh) = 0;
  virtual void ExpandMethodOnBaseMesh_2(QVRDylMesh* mesh, QVRDylFace* seed, QVRListPtrQVRDylFace& faces) = 0;
  virtual void SearchAllComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrDylMesh& components, int& largest) = 0;
  virtual void SearchLargestComponentConnexe_2(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces) = 0;
  // The parameter types match those of the second DetectHolesAndFill overload, so the compiler
  // cannot tell when one is called in place of the other. The same is true of FillOneHole_2 and
  // FillOneHole.
  virtual QVRDylDiag DetectHolesAndFill_2(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices) = 0;
  virtual QVRDylDiag FillOneHole_2(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, unsigned char& filled, QVRListPtrQVRDylVertex& newVertices, QVRSoftwareConfiguration* configuration) = 0;
  virtual QVRDylDiag Call_Fill_Utility_1(QVRTolerance* tolerance, QVRDylMesh* mesh, int mode) = 0;
  // Takes a double and then an int, while its two neighbours end with one int. Swapped arguments
  // still compile: passing 1 and 0.5 gives an offset of 1.0 and a sharp mode of 0.
  virtual QVRDylDiag Call_Fill_Utility_2(QVRTolerance* tolerance, QVRDylMesh* mesh, double offset, int sharpMode) = 0;
  virtual QVRDylDiag Call_Fill_Utility_3(QVRTolerance* tolerance, QVRDylMesh* mesh, int sharp) = 0;
  virtual void GetNRingOfAllHoles(int rows, QVRDylMesh* mesh, QVRListPtrDylMesh& rings) = 0;
  // Unlike the operations that take a plain mesh pointer, this one and the next can replace the
  // caller's mesh pointer, so other holders of the old address must be updated too.
  virtual void CheckAndRemoveSelfIntersectionOnBaseMesh(QVRGeoFactory* factory, QVRDylMesh*& mesh) = 0;
  virtual void RemoveSelfIntersectionOnBordersOfBaseMesh(QVRGeoFactory* factory, int mode, QVRDylMesh*& mesh) = 0;
  virtual int FillByInsertionOnePoint(double tolerance, QVRIPolyMesh* mesh, QVRRawCollint& loop) = 0;
  /// A new remesher operator (poly road, the face count below 1 taking the mesh's triangles)
  /// behind its protected interface (one reference; its last Release deletes the operator), or
  /// null.
  virtual QVRILQZTqmMesh2Quad* CreateMesh2Quad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                               QVRIPolyMesh* mesh, int nbFaces) = 0;
  /// The same for the base road on a factory.
  virtual QVRILQZTqmMesh2Quad* CreateMesh2Quad(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                               QVRTolerance* tolerance, QVRIPolyMesh* mesh) = 0;
};

/// Identifier of the interface in the object model.
extern const QVRIID IID_QVRILQZPravocOpeItfBldr;

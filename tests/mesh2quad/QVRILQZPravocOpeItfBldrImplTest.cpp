/*
 * Checks that the services interface, obtained through the object model, behaves like the static
 * service classes behind it. One test covers registration and reference counting, and a second
 * compares a few calls by their values. The last one walks a table in which each row holds the
 * same call in two forms, through the interface and direct. Both forms start from separately built
 * but identical inputs, and the result, the state left behind and the debug text are joined into
 * one string for comparison. Each new builder carries one reference, which its user must release.
 */
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>

#include "QVRBaseUnknown.h"
#include "QVRDylMesh.h"
#include "QVRDylEdge.h"
#include "QVRIPolyMesh.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTolerance.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRILQZPravocOpeItfBldr.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

/// The services interface as another module reaches it: through the object model.
QVRILQZPravocOpeItfBldr* Builder() {
  // Create finds the implementation by its interface name and returns null for an unknown one, so
  // callers check the pointer. The object comes with one reference that belongs to the caller.
  return static_cast<QVRILQZPravocOpeItfBldr*>(QVRFillDictionary::Create(IID_QVRILQZPravocOpeItfBldr));
}

}  // namespace

// Follows one object through its life: found by name, asked for its kinds, queried for a second
// reference, and released down to zero.
TEST(QVRILQZPravocOpeItfBldrImplTest, RegisteredAtLoadAndReferenceCounted) {
  EXPECT_STREQ(QVRFillDictionary::ProviderOf(IID_QVRILQZPravocOpeItfBldr), "QVRILQZPravocOpeItfBldrImpl");
  QVRILQZPravocOpeItfBldr* builder = Builder();
  ASSERT_NE(builder, nullptr);
  EXPECT_TRUE(builder->IsAKindOf("QVRILQZPravocOpeItfBldr"));
  EXPECT_TRUE(builder->IsAKindOf("QVRBaseUnknown"));
  EXPECT_TRUE(builder->IsAKindOf("QVRPWXObjectBuilder"));  // as registered
  EXPECT_FALSE(builder->IsAKindOf("QVRTqmMesh2Quad"));
  void* again = nullptr;
  ASSERT_EQ(builder->QueryInterface(IID_QVRILQZPravocOpeItfBldr, &again), 0);
  // The query returns the same address and not a wrapper. It also adds a reference, which the
  // counts below rely on.
  EXPECT_EQ(again, builder);
  // The pointer still holds the builder from the successful query, so the null expected next shows
  // that a failed query clears its output.
  EXPECT_NE(builder->QueryInterface("QVRUnknownInterface", &again), 0);
  EXPECT_EQ(again, nullptr);
  // Creation and the successful query gave one reference each, and the failed query gave none. The
  // releases therefore return 1 and then 0, after which the builder must not be used.
  EXPECT_EQ(builder->Release(), 1u);
  EXPECT_EQ(builder->Release(), 0u);
  EXPECT_EQ(QVRFillDictionary::Create("QVRUnknownInterface"), nullptr);
}

// The forwarders give what the services give, with the fixed trailing arguments.
TEST(QVRILQZPravocOpeItfBldrImplTest, ForwardsToTheServices) {
  QVRGeoFactory factory;
  QVRILQZPravocOpeItfBldr* builder = Builder();
  ASSERT_NE(builder, nullptr);
  QVRFyrPolygon* sphere = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(12, 6, 1.0));
  // In these pairs index 0 holds what came through the interface and index 1 what came from the
  // service itself.
  double area[2] = {0, 0}, volume[2] = {0, 0};
  int components[2] = {0, 0}, closed[2] = {0, 0};
  builder->ComputePolygonAreaVolumeFromWUD(sphere, area[0], volume[0], components[0], closed[0], true);
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(sphere, area[1], volume[1], components[1], closed[1], true);
  // Exact equality is right for these doubles, since both routes are expected to run the same
  // computation on the same polygon.
  EXPECT_EQ(area[0], area[1]);
  EXPECT_EQ(volume[0], volume[1]);
  EXPECT_EQ(closed[0], 1);

  // CopyMesh of a polygon, reoriented.
  QVRFyrPolygon* copy = builder->CopyMesh(sphere);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNbTriangles(false), sphere->GetNbTriangles(false));

  // RefineMesh without its flags: the older path, run on to the target.
  QVRFyrPolygon* refined[2] = {builder->CopyMesh(sphere), builder->CopyMesh(sphere)};
  builder->RefineMesh(&factory, refined[0], 400);
  QVRTqmBaseMeshServices::RefineMesh(&factory, refined[1], 400, false, false);
  // Without this check the equality below would also hold if neither call refined anything.
  EXPECT_GT(refined[0]->GetNbTriangles(false), sphere->GetNbTriangles(false));
  EXPECT_EQ(refined[0]->GetNbTriangles(false), refined[1]->GetNbTriangles(false));

  double mean[2] = {0, 0};
  builder->EstimateMeanEdgeOfMesh(sphere, mean[0]);
  QVRTqmBaseMeshServices::EstimateMeanEdgeOfMesh(sphere, mean[1]);
  EXPECT_EQ(mean[0], mean[1]);
  // The copies and the refined polygons are objects of the factory like the sphere, so all four
  // are removed before the builder is released.
  for (QVRFyrPolygon* p : {copy, refined[0], refined[1], sphere}) factory.Remove(p);
  builder->Release();
}

namespace {

/// Inputs of every service, made the same way for each call: a quad grid and a sheet as base
/// meshes, a sphere and a sheet as polygons and poly meshes, empty lists and outputs.
struct ServiceInputs {
  // The factory must stay ahead of the polygons, because members are initialized in the order of
  // declaration and the initializers of sphere and sheet use it. For the same reason it is
  // destroyed after them.
  QVRGeoFactory factory;
  QVRTolerance tolerance{0.001};
  QVRSoftwareConfiguration* configuration = nullptr;
  QVRDylMesh* grid = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(4, 4));
  QVRDylMesh* annulus = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::Annulus());
  // Output pointers start as null, so the state can show whether a call produced an object.
  QVRDylMesh* baseOut = nullptr;
  QVRFyrPolygon* sphere = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(12, 6, 1.0));
  QVRFyrPolygon* sheet = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(6, 6, 1.0, 1.0));
  QVRFyrPolygon* polygonOut = nullptr;
  QVRIPolyMesh* polySphere = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(12, 6, 1.0));
  QVRIPolyMesh* polySheet = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(6, 6, 1.0, 1.0));
  QVRIPolyMesh* polyOut = nullptr;
  QVRMapOfIntToInt* intMap = nullptr;
  QVRMapOfPtrToInt* ptrMap = nullptr;
  QVRListPtrQVRDylVertex vertices, moreVertices;
  QVRListPtrQVRDylEdge edges;
  QVRListPtrQVRDylFace faces;
  QVRListPtrQVRFyrCell cells;
  QVRListPtrDylMesh meshes;
  QVRRawCollint ints;
  QVRRawColldouble doubles;
  QVRListValQVRMathPoint points;
  // The point lies 0.1 above the triangle formed by the corners below. Its foot (0.3, 0.2) is
  // inside, with weights 0.5, 0.3 and 0.2, so the distance and barycentric services get an
  // ordinary case and not an edge case.
  QVRMathPoint point{0.3, 0.2, 0.1}, foot;
  QVRMathPoint corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  double xyz[3] = {0.3, 0.2, 0.0};
  QVRMathVector normal;
  QVRDylVertex* vertexOut = nullptr;
  QVRDylEdge* edgeOut = nullptr;
  QVRDylFace* faceOut = nullptr;
  QVRFyrBody* bodyOut = nullptr;
  int n = 0, m = 0;
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
  unsigned char flag = 0;
  int mask[3] = {1, 1, 1};

  // Gives the plain value lists fixed contents: 0.25, 0.5, 0.75 and 1.0 as doubles, two points and
  // the integers 1 and 2. The lists of vertices, edges, faces, cells and meshes stay empty.
  ServiceInputs() {
    for (int k = 1; k <= 4; ++k) doubles.Append(0.25 * k);
    points.Append(QVRMathPoint(0, 0, 0));
    points.Append(QVRMathPoint(1, 1, 0));
    ints.Append(1);
    ints.Append(2);
  }
  // Base meshes and poly meshes are reference counted and the maps are plain heap objects, so both
  // are given back here. The polygons are left with the factory.
  ~ServiceInputs() {
    for (QVRDylMesh* mesh : {grid, annulus, baseOut})
      if (mesh) mesh->Release();
    for (QVRIPolyMesh* mesh : {polySphere, polySheet, polyOut})
      if (mesh) mesh->Release();
    // Component searches put meshes into this list, and each non-null entry is released once.
    // Entries are counted from 1.
    for (int i = 1; i <= meshes.Size(); ++i)
      if (meshes[i]) meshes[i]->Release();
    // Deleting a null pointer does nothing, so the maps need no test for the calls that never made
    // one.
    delete intMap;
    delete ptrMap;
  }
  // Returns null for a null or empty mesh, so a row can pass it on without a check. The vertex
  // still belongs to the mesh and must not be released by the caller.
  QVRDylVertex* FirstVertex(QVRDylMesh* mesh) {
    QVRListPtrQVRDylVertex* list = nullptr;
    if (mesh) mesh->GetVertices(list);
    return list && list->Size() > 0 ? (*list)[1] : nullptr;
  }
  QVRDylFace* FirstFace(QVRDylMesh* mesh) {
    QVRListPtrQVRDylFace* list = nullptr;
    if (mesh) mesh->GetFaces(list);
    return list && list->Size() > 0 ? (*list)[1] : nullptr;
  }
  // Returns the first border edge in list order, so two meshes built the same way give
  // corresponding edges to both calls. A closed mesh gives null.
  QVRDylEdge* BorderEdge(QVRDylMesh* mesh) {
    QVRListPtrQVRDylEdge* list = nullptr;
    if (mesh) mesh->GetEdges(list);
    if (!list) return nullptr;
    for (int i = 1; i <= list->Size(); ++i)
      if ((*list)[i]->IsOnBorder()) return (*list)[i];
    return nullptr;
  }
  /// What a call left behind: the counts of every mesh and list it may have changed.
  std::string State() const {
    // The stream prints doubles with six significant digits, so two runs are compared to that
    // precision: 0.1234567 and 0.1234568 both appear as 0.123457.
    std::ostringstream out;
    // A missing mesh is written as -1, which keeps it apart from a mesh that exists but has no
    // faces.
    for (QVRDylMesh* mesh : {grid, annulus, baseOut})
      out << (mesh ? mesh->GetNbFaces() : -1) << "/" << (mesh ? mesh->GetNbVertices() : -1) << " ";
    for (QVRFyrPolygon* p : {sphere, sheet, polygonOut}) out << (p ? p->GetNbTriangles(false) : -1) << " ";
    for (QVRIPolyMesh* p : {polySphere, polySheet, polyOut}) out << (p ? p->GetNbTriangles() : -1) << " ";
    // Pointers are reduced to whether they are set, because the two runs create separate objects
    // whose addresses would never match. The flag is turned into an int, as an unsigned char would
    // be printed as a character.
    out << vertices.Size() << " " << moreVertices.Size() << " " << edges.Size() << " " << faces.Size() << " "
        << cells.Size() << " " << meshes.Size() << " " << ints.Size() << " " << (vertexOut != nullptr)
        << (edgeOut != nullptr) << (faceOut != nullptr) << (intMap != nullptr) << (ptrMap != nullptr) << " " << n
        << " " << m << " " << x << " " << y << " " << z << " " << w << " " << int(flag) << " " << foot.x();
    return out.str();
  }
};

template <class T>
std::string Text(T value) {
  // Addresses differ between the two runs, so a returned pointer is described by whether it is
  // null.
  if constexpr (std::is_pointer_v<T>) {
    return value ? "object" : "null";
  } else {
    std::ostringstream out;
    // The unary plus promotes bool and character types to int, so an unsigned char of 1 is printed
    // as the digit 1 and not as a control character.
    out << +value;
    return out.str();
  }
}

/// One call's result, the debug text it printed and the state it left behind.
template <class Call>
std::string Outcome(ServiceInputs& in, Call call) {
  // The capture starts after the inputs have been built, so the text it collects belongs to the
  // call and not to the set-up.
  QVRTestDebugCapture capture;
  std::string result;
  // A void call has no value to hand to Text. The choice is made at compile time, so the other
  // branch is not instantiated for it.
  if constexpr (std::is_void_v<decltype(call())>)
    call();
  else
    result = Text(call());
  // The call has finished by now, so the state includes its changes. A call that returns a pointer
  // gives "object", then the counts, then its debug text, with bars between them.
  return result + " | " + in.State() + " | " + capture.Text();
}

// One row of the table. Its two functions make the same call and differ in the route alone, so any
// difference between their strings comes from the forwarding.
struct Forwarder {
  const char* name;
  // Plain function pointers are enough, because the macros below write lambdas that capture
  // nothing, and such lambdas convert to them. The inputs and the builder arrive as parameters.
  std::string (*throughInterface)(ServiceInputs&, QVRILQZPravocOpeItfBldr&);
  std::string (*direct)(ServiceInputs&);
};

// Each forwarder of the services interface against its service, on the same inputs.
#define QVRTQM_FORWARDER(Service, Name, ...)                                                               \
  Forwarder {                                                                                              \
    #Service "::" #Name,                                                                                   \
        [](ServiceInputs& f, QVRILQZPravocOpeItfBldr& b) { return Outcome(f, [&] { return b.Name(__VA_ARGS__); }); }, \
        [](ServiceInputs& f) { return Outcome(f, [&] { return Service::Name(__VA_ARGS__); }); }                \
  }
// A forwarder that fixes trailing arguments: the interface form, then the service's full form.
#define QVRTQM_FIXED_FORWARDER(Service, Name, Args, FullArgs)                                                \
  Forwarder {                                                                                              \
    #Service "::" #Name " (fixed)",                                                                        \
        [](ServiceInputs& f, QVRILQZPravocOpeItfBldr& b) { return Outcome(f, [&] { return b.Name Args; }); }, \
        [](ServiceInputs& f) { return Outcome(f, [&] { return Service::Name FullArgs; }); }                    \
  }

using B = QVRTqmBaseMeshServices;
using B2 = QVRTqmBaseMeshServices2;

// In each row f is the lambda's parameter, so arguments such as f.FirstVertex(f.grid) are
// evaluated anew on the inputs of the run in question. The fixed form takes its two argument lists
// in parentheses, which keeps their commas inside one macro argument. For instance, RefineMesh
// with 200 triangles through the interface is set against the service called with an extra false.
// Overloads share a label, so a failure in CopyMesh, say, must be told apart by the printed
// results.
const Forwarder kForwarders[] = {
    QVRTQM_FORWARDER(B, ConvertBaseMeshToPolygon, &f.factory, f.grid, f.polygonOut, f.intMap, 0),
    QVRTQM_FORWARDER(B, ConvertOneQuadFaceToFourTr, &f.factory, f.grid, f.polygonOut, f.intMap),
    QVRTQM_FORWARDER(B, FindCorrespondingQVRDylVertex, 1e-6, f.corners[1], f.grid, f.vertexOut),
    QVRTQM_FORWARDER(B, FindCorrespondingVertexInListOfVertex, 1e-6, *f.FirstVertex(f.grid), f.vertices, f.vertexOut),
    QVRTQM_FORWARDER(B, CallPolySplitOperator, &f.factory, f.sphere, f.sheet, false, f.cells),
    QVRTQM_FORWARDER(B, Intersection2Meshes, &f.factory, f.sphere, f.sheet, f.bodyOut),
    QVRTQM_FORWARDER(B, CreateBaseMesh, 1, f.doubles, f.ints, 0, f.baseOut, &f.factory),
    QVRTQM_FORWARDER(B, LocatePointInListOfPts, 1e-6, f.doubles, f.xyz, f.n, f.x),
    QVRTQM_FORWARDER(B, ComputeBorderOfEdges, f.BorderEdge(f.grid), f.edges, f.vertices),
    QVRTQM_FORWARDER(B, DetectSeedHolesOfBaseMesh, f.annulus, f.edges, f.n),
    QVRTQM_FORWARDER(B, DetectHolesAndFill, &f.tolerance, 2, f.grid, f.ptrMap, f.flag),
    QVRTQM_FORWARDER(B, DetectHolesAndFill, &f.tolerance, 2, f.annulus, f.flag, f.vertices),
    QVRTQM_FORWARDER(B, FillOneHole, &f.tolerance, f.vertices, f.grid, f.flag, f.moreVertices, f.configuration),
    QVRTQM_FORWARDER(B, RemoveSmallEdges, 0.3, 0.3, f.vertices, f.grid, f.edges),
    QVRTQM_FORWARDER(B, FindEdgeInBaseMesh, 0.0, f.FirstVertex(f.grid), f.FirstVertex(f.annulus), f.edgeOut),
    QVRTQM_FORWARDER(B, ComputeNormalWithNRings, f.polySphere, nullptr, 1, 2, f.normal),
    QVRTQM_FORWARDER(B, SmoothBaseMesh, f.grid, f.vertices),
    QVRTQM_FORWARDER(B, DistancePtToSetOfPoints, f.points, f.point, f.n),
    QVRTQM_FORWARDER(B, DistancePtToSetOfPoints, 3, f.corners, f.mask, f.point, f.n),
    QVRTQM_FORWARDER(B, DistanceMinPtToSegment, 1e-12, 1.0, f.point, f.corners[0], f.corners[1], f.foot, f.n, f.x),
    QVRTQM_FORWARDER(B, MinDistancePtToSetPts, 1e-12, 1.0, f.point, 3, f.corners, f.foot, f.n, f.m, f.x),
    QVRTQM_FORWARDER(B, RegularizeFace, &f.factory, f.grid, f.FirstFace(f.grid)),
    QVRTQM_FORWARDER(B, RegularizeFace1, &f.factory, 3, f.corners, f.ints, f.n, f.ints),
    QVRTQM_FORWARDER(B, MergeTrianglesToQuad, f.grid),
    QVRTQM_FORWARDER(B, FaceArea, f.FirstFace(f.grid)),
    QVRTQM_FORWARDER(B, MergeFaces, f.grid, f.FirstFace(f.grid), f.FirstFace(f.annulus)),
    QVRTQM_FORWARDER(B, BasicCheckandCleanBaseMesh, 0.3, f.vertices, f.grid, f.edges),
    QVRTQM_FORWARDER(B, CheckIntersectionOnFyrMesh, f.polySphere, f.n, f.ints, 0, nullptr),
    QVRTQM_FORWARDER(B, CheckIntersectionOnFyrMesh, &f.factory, f.sphere, f.n, f.ints, 0, nullptr),
    QVRTQM_FORWARDER(B, CheckIntersectionOnBaseMesh, &f.factory, f.grid),
    QVRTQM_FORWARDER(B, CheckNonManifoldVertices, f.polySheet, f.ints, nullptr),
    QVRTQM_FIXED_FORWARDER(B, RefineMesh, (&f.factory, f.polySheet, 200), (&f.factory, f.polySheet, 200, false)),
    QVRTQM_FIXED_FORWARDER(B, RefineMesh, (&f.factory, f.sheet, 200), (&f.factory, f.sheet, 200, false, false)),
    QVRTQM_FORWARDER(B, EstimateMeanEdgeOfMesh, f.sphere, f.x),
    QVRTQM_FORWARDER(B, RefineMeshByEdgeLength, &f.factory, f.sheet, 0.1),
    QVRTQM_FORWARDER(B, DebugFace, &f.factory, &f.edges),
    QVRTQM_FORWARDER(B, ComputeBarycentricCoordinates, f.corners[0], f.corners[1], f.corners[2], f.point, f.x, f.y, f.z,
                     f.w, 1e-12),
    QVRTQM_FORWARDER(B, CheckIfABaseMeshIsClosed, f.grid),
    QVRTQM_FORWARDER(B, SearchListOFEdgesInListOfFaces, f.faces, f.edges),
    QVRTQM_FORWARDER(B, SearchListOFVerticesInListOfFaces, f.faces, f.vertices),
    QVRTQM_FORWARDER(B, ComputeBorderFacesByVertices, f.vertices, f.faces),
    QVRTQM_FORWARDER(B, ListOfVerticesFromListOfTriangles, f.polySheet, f.ints, f.ints),
    QVRTQM_FORWARDER(B, ProjectMeshOnMesh, f.sphere, f.sheet, 0.01, f.x),
    QVRTQM_FORWARDER(B, DistanceMeshOnMesh, f.sphere, f.sheet, 0.5, f.ints, f.x, f.y),
    QVRTQM_FORWARDER(B, DeformMeshAccordingDistance, f.sphere, f.sheet, f.ints, 0.1, 1),
    QVRTQM_FORWARDER(B, CopyMesh, nullptr, f.bodyOut),
    QVRTQM_FIXED_FORWARDER(B, CopyMesh, (f.sheet), (f.sheet, true)),
    QVRTQM_FORWARDER(B, CopyMesh, static_cast<QVRFyrBody*>(nullptr)),
    QVRTQM_FORWARDER(B, CopyMesh, f.cells),
    QVRTQM_FORWARDER(B, SearchAllComponentConnexes, &f.factory, f.sphere, f.cells),
    QVRTQM_FIXED_FORWARDER(B, SearchLargestComponentConnexe, (&f.factory, f.sphere, f.polygonOut),
                           (&f.factory, f.sphere, f.polygonOut, false)),
    QVRTQM_FORWARDER(B, ComputePolygonAreaVolumeFromWUD, f.sphere, f.x, f.y, f.n, f.m, true),
    QVRTQM_FORWARDER(B, ComputeAllBorderFaces, f.annulus, f.faces, f.ptrMap),
    QVRTQM_FORWARDER(B, NumberOfSmoothAreaOnAVertex, f.FirstVertex(f.grid), 0),
    QVRTQM_FORWARDER(B, TryToReverseEdges, f.grid, f.edges, f.faceOut),
    QVRTQM_FORWARDER(B, CheckAndCleanInputs_Tqm, &f.factory, f.sheet, 1, 1),
    QVRTQM_FORWARDER(B, CheckAndCleanInputs_Tqm, f.polySheet, &f.tolerance, 1, 1),
    QVRTQM_FIXED_FORWARDER(B, CheckAndCleanInputs_Tqm, (&f.factory, f.sheet, 1), (&f.factory, f.sheet, 1, false)),
    QVRTQM_FIXED_FORWARDER(B, CheckAndCleanInputs_Tqm, (f.polySheet, &f.tolerance, 1),
                           (f.polySheet, &f.tolerance, 1, false)),
    QVRTQM_FORWARDER(B, CreateFyrPolygonFromPolyMesh, &f.factory, f.polySphere, 1, f.polygonOut),
    QVRTQM_FORWARDER(B, CreatePolyMeshFromFyrPolygon, &f.factory, f.sheet, 1, f.polyOut),
    QVRTQM_FORWARDER(B2, ReMeshAndSmoothFunction_2, f.polySheet, 2, 0, f.polyOut),
    QVRTQM_FORWARDER(B2, FunctionForComputeSector_2, f.FirstVertex(f.grid)),
    QVRTQM_FORWARDER(B2, RemoveMeshIncompatibility_2, f.grid),
    QVRTQM_FORWARDER(B2, ExpandMethodOnBaseMesh_2, f.grid, f.FirstFace(f.grid), f.faces),
    QVRTQM_FORWARDER(B2, SearchAllComponentConnexe_2, f.annulus, f.meshes, f.n),
    QVRTQM_FORWARDER(B2, SearchLargestComponentConnexe_2, f.grid, f.faces),
    QVRTQM_FORWARDER(B2, DetectHolesAndFill_2, &f.tolerance, 2, f.annulus, f.flag, f.vertices),
    QVRTQM_FORWARDER(B2, FillOneHole_2, &f.tolerance, f.vertices, f.grid, f.flag, f.moreVertices, f.configuration),
    QVRTQM_FORWARDER(B2, Call_Fill_Utility_1, &f.tolerance, f.annulus, 0),
    QVRTQM_FORWARDER(B2, Call_Fill_Utility_2, &f.tolerance, f.annulus, 0.1, 0),
    QVRTQM_FORWARDER(B2, Call_Fill_Utility_3, &f.tolerance, f.annulus, 0),
    QVRTQM_FORWARDER(B2, GetNRingOfAllHoles, 1, f.annulus, f.meshes),
    QVRTQM_FORWARDER(B2, CheckAndRemoveSelfIntersectionOnBaseMesh, &f.factory, f.grid),
    QVRTQM_FORWARDER(B2, RemoveSelfIntersectionOnBordersOfBaseMesh, &f.factory, 0, f.grid),
    QVRTQM_FORWARDER(B, FillByInsertionOnePoint, 1e-6, f.polySheet, f.ints),
};

}  // namespace

// Every forwarder gives what its service gives on the same inputs: the result, the debug text
// and the state of every input and output it may touch.
TEST(QVRILQZPravocOpeItfBldrImplTest, EveryForwarderReachesItsService) {
  // Pins the number of rows, so a row removed by accident is noticed. Whoever adds a forwarder has
  // to add its row and raise this number.
  EXPECT_EQ(std::size(kForwarders), 76u);
  for (const Forwarder& forwarder : kForwarders) {
    SCOPED_TRACE(forwarder.name);
    std::string through, direct;
    {
      // Many services change their inputs, so each route gets its own set. The block ends the life
      // of this set before the other one is built.
      ServiceInputs inputs;
      QVRILQZPravocOpeItfBldr* builder = Builder();
      ASSERT_NE(builder, nullptr);
      through = forwarder.throughInterface(inputs, *builder);
      // Gives back the reference from Builder. The string already holds everything to be compared,
      // so neither the builder nor the inputs are needed any longer.
      builder->Release();
    }
    {
      // The same constructor runs again, so this call starts from the same meshes, lists and
      // values as the first, whatever that one changed.
      ServiceInputs inputs;
      direct = forwarder.direct(inputs);
    }
    // On a mismatch both full strings are printed, and the position of the first difference tells
    // whether the result, the state or the debug text is at odds. The loop goes on to the
    // remaining rows.
    EXPECT_EQ(through, direct);
  }
}

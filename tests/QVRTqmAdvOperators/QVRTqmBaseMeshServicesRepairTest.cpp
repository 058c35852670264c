/*
 * Runs the services of QVRTqmBaseMeshServices2 on small generated meshes and checks face counts,
 * borders and vertex positions afterwards. Inputs start as face or triangle lists, some with a
 * second sheet joined on so that two parts cross, and are converted just before the call. The
 * cutting services take the mesh pointer by reference and may put another mesh in its place, so
 * base meshes live in a holder that releases whatever it holds at the end. Remeshing instead
 * leaves its input alone and hands back a new poly mesh, which the test must release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestHoleMeshes.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"

namespace {

using Services2 = QVRTqmBaseMeshServices2;

// Holds a base mesh that the services may replace.
struct MeshHolder {
  // Handed to the services by reference, so after a call it can point to another mesh. A copy of
  // the pointer taken before a cut is good for comparing addresses but not for reading, as the old
  // mesh is released.
  QVRDylMesh* mesh;
  explicit MeshHolder(const QVRTestFaceMesh& m) : mesh(QVRTestBaseMeshes::ToBaseMesh(m)) {}
  ~MeshHolder() { mesh->Release(); }
};

// Turns the global print switch on for one scope. The destructor puts the old value back even when
// an ASSERT leaves the test early, so later tests do not inherit the printing.
struct PrintSwitch {
  int saved = Print_For_Tqm_services;
  PrintSwitch() { Print_For_Tqm_services = 1; }
  ~PrintSwitch() { Print_For_Tqm_services = saved; }
};

// Vertices minus edges plus faces: a cube surface gives 8 - 12 + 6 = 2, as does any closed surface
// without handles in one piece.
int Euler(QVRDylMesh* m) { return m->GetNbVertices() - m->GetNbEdges() + m->GetNbFaces(); }

// The vector is a copy, but the vertices in it belong to the mesh and must not be used once that
// mesh is released or replaced.
std::vector<QVRDylVertex*> VerticesOf(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  return vertices->Vector();
}

// Appends a grid of nu x nv quads spanning origin + [0, 1] u + [0, 1] v to the mesh.
void AddSheet(QVRTestFaceMesh& mesh, const QVRMathPoint& origin, const QVRMathVector& u, const QVRMathVector& v, int nu,
              int nv) {
  // Face corners are numbered from 1, so the first new point gets the old count plus one: 50 after
  // the 49 points of a 6 x 6 grid. It must be read before points are appended.
  const int first = static_cast<int>(mesh.points.size()) + 1;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) mesh.points.push_back(origin + u * (double(i) / nu) + v * (double(j) / nv));
  // Rows hold nu + 1 points, in the order of the loop above: with nu = 4, num(0, 1) is first + 5.
  // The sheet shares no point with the mesh it is added to, so the two parts cross without being
  // connected.
  auto num = [&](int i, int j) { return first + j * (nu + 1) + i; };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) mesh.faces.push_back({num(i, j), num(i + 1, j), num(i + 1, j + 1), num(i, j + 1)});
}

// The closed sphere of radius 1 pierced by a small sheet that runs from inside it to outside.
QVRTestFaceMesh PiercedSphere() {
  QVRTestFaceMesh mesh = QVRTestHoleMeshes::CubeSphere(4, 1.0);
  // Spans x from 0.55 to 1.55, so one end lies well inside the unit sphere and the other well
  // outside.
  AddSheet(mesh, QVRMathPoint(0.55, 0.07, -0.23), QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 0.0, 0.5), 4, 2);
  mesh.name = "pierced sphere";
  return mesh;
}

// A 6 x 6 sheet in z = 0 pierced by a small vertical sheet around the point (x, 2.5).
QVRTestFaceMesh PiercedSheet(double x) {
  QVRTestFaceMesh mesh = QVRTestBaseMeshes::QuadGrid(6, 6);
  // For x = 3 the sheet covers x from 2.65 to 3.35 and crosses two cells on either side of a grid
  // line. For x = 0.5 it covers 0.15 to 0.85 and stays in one cell of the border column.
  AddSheet(mesh, QVRMathPoint(x - 0.35, 2.55, -0.5), QVRMathVector(0.7, 0.0, 0.0), QVRMathVector(0.0, 0.0, 1.0), 1, 2);
  mesh.name = "pierced sheet";
  return mesh;
}

TEST(QVRTqmBaseMeshServicesRepairTest, MeshesWithoutSelfIntersectionAreLeftAlone) {
  QVRGeoFactory factory;
  const QVRTestFaceMesh meshes[] = {QVRTestBaseMeshes::CubeSurface(), QVRTestBaseMeshes::Annulus(),
                                    QVRTestHoleMeshes::CubeSphere(3, 1.0)};
  for (const QVRTestFaceMesh& m : meshes) {
    for (int service = 0; service < 2; ++service) {
      SCOPED_TRACE(m.name + (service ? " on borders" : " everywhere"));
      MeshHolder h(m);
      QVRDylMesh* before = h.mesh;
      const int faces = h.mesh->GetNbFaces();
      if (service)
        Services2::RemoveSelfIntersectionOnBordersOfBaseMesh(&factory, 2, h.mesh);
      else
        Services2::CheckAndRemoveSelfIntersectionOnBaseMesh(&factory, h.mesh);
      // The same address shows that a mesh with nothing to cut is not swapped for a rebuilt copy.
      EXPECT_EQ(h.mesh, before);
      EXPECT_EQ(h.mesh->GetNbFaces(), faces);
    }
  }
}

TEST(QVRTqmBaseMeshServicesRepairTest, CutKeepsTheLargestPieceAndClosesItAgain) {
  QVRGeoFactory factory;
  MeshHolder h(PiercedSphere());
  // Counted with the holder's mesh already alive, so one mesh created and one released leave the
  // number unchanged.
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  QVRDylMesh* before = h.mesh;
  Services2::CheckAndRemoveSelfIntersectionOnBaseMesh(&factory, h.mesh);
  EXPECT_NE(h.mesh, before);
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live);  // the old mesh was released
  EXPECT_TRUE(h.mesh->IsClosed());
  EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
  // Together with being closed, the value 2 shows that the holes of the cut were filled without
  // leaving a handle, which would give 0, or a second closed piece, which would give 4.
  EXPECT_EQ(Euler(h.mesh), 2);
  // Nothing of the sheet is left outside the sphere.
  for (QVRDylVertex* v : VerticesOf(h.mesh)) EXPECT_LE(v->GetPoint().AsVector().Norm(), 1.0 + 1e-9);
}

TEST(QVRTqmBaseMeshServicesRepairTest, BorderCutTakesOnlyFacesRoundBorderVertices) {
  QVRGeoFactory factory;
  // Pierced inside: the big sheet's cut faces touch no border and stay; the small sheet goes.
  {
    MeshHolder h(PiercedSheet(3.0));
    Services2::RemoveSelfIntersectionOnBordersOfBaseMesh(&factory, 1, h.mesh);
    // The 6 x 6 quads of the big sheet remain and the 2 quads of the small one are gone.
    EXPECT_EQ(h.mesh->GetNbFaces(), 36);
    for (QVRDylVertex* v : VerticesOf(h.mesh)) EXPECT_EQ(v->GetPoint().z(), 0.0);
  }
  // Pierced in the border row: mode 2 also takes the border faces round the cut faces' corners.
  int left[3] = {0, 0, 0};
  for (int mode : {1, 2}) {
    MeshHolder h(PiercedSheet(0.5));
    Services2::RemoveSelfIntersectionOnBordersOfBaseMesh(&factory, mode, h.mesh);
    // Indexed by the mode itself, so left[0] stays unused.
    left[mode] = h.mesh->GetNbFaces();
    EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
    EXPECT_FALSE(h.mesh->IsClosed());  // the holes of the cut stay open
  }
  EXPECT_LT(left[1], 36);
  EXPECT_LT(left[2], left[1]);
}

TEST(QVRTqmBaseMeshServicesRepairTest, IncompatibleVerticesLoseTheirFaces) {
  struct Case {
    const char* name;
    QVRTestFaceMesh mesh;
    int removed;
  } cases[] = {
      {"clean grid", QVRTestBaseMeshes::QuadGrid(3, 3), 0},
      {"two holes pinched at a vertex", QVRTestBaseMeshes::TwoHolesSharingAVertex(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder h(c.mesh);
    QVRDylMesh* before = h.mesh;
    const int faces = h.mesh->GetNbFaces();
    // Must be alive before the service runs, since the iteration message expected below is looked
    // for in the captured output.
    PrintSwitch on;
    QVRTestDebugCapture capture;
    Services2::RemoveMeshIncompatibility_2(h.mesh);
    EXPECT_EQ(h.mesh, before);
    EXPECT_EQ(faces - h.mesh->GetNbFaces(), c.removed);
    // One iteration is reported in both cases, also for the grid that loses no face.
    EXPECT_TRUE(capture.Contains(" RemoveMeshIncompatibility :: NbIteration = 1\n")) << capture.Text();
    for (QVRDylVertex* v : VerticesOf(h.mesh)) {
      bool compatible = true;
      EXPECT_TRUE(v->IsCompatible(compatible));
    }
  }
  QVRDylMesh* none = nullptr;
  // Nothing is checked afterwards: the test passes if the call returns on a null mesh.
  Services2::RemoveMeshIncompatibility_2(none);
}

TEST(QVRTqmBaseMeshServicesRepairTest, SectorCountOfVertices) {
  MeshHolder grid(QVRTestBaseMeshes::QuadGrid(2, 2));
  for (QVRDylVertex* v : VerticesOf(grid.mesh)) {
    // Of the nine vertices of a 2 x 2 grid only (1, 1) is inside. It counts 0, a border vertex 1,
    // and a null vertex is answered like a border vertex.
    const bool inner = v->GetPoint() == QVRMathPoint(1, 1, 0);
    EXPECT_EQ(Services2::FunctionForComputeSector_2(v), inner ? 0 : 1);
  }
  EXPECT_EQ(Services2::FunctionForComputeSector_2(nullptr), 1);
}

TEST(QVRTqmBaseMeshServicesRepairTest, CuttingServicesRefuseMissingInput) {
  QVRGeoFactory factory;
  // This mesh does intersect itself, so an unchanged face count below comes from the refusal and
  // not from a lack of work.
  MeshHolder h(PiercedSphere());
  const int faces = h.mesh->GetNbFaces();
  QVRTestDebugCapture capture;
  Services2::CheckAndRemoveSelfIntersectionOnBaseMesh(nullptr, h.mesh);
  Services2::RemoveSelfIntersectionOnBordersOfBaseMesh(nullptr, 1, h.mesh);
  EXPECT_EQ(h.mesh->GetNbFaces(), faces);
  QVRDylMesh* none = nullptr;
  Services2::CheckAndRemoveSelfIntersectionOnBaseMesh(&factory, none);
  Services2::RemoveSelfIntersectionOnBordersOfBaseMesh(&factory, 2, none);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(capture.Contains("no factory"));
  EXPECT_TRUE(capture.Contains("no mesh"));
}

// Mean edge length of the poly mesh's triangles.
double MeanEdge(QVRIPolyMesh* mesh) {
  double sum = 0.0;
  int n = 0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p[3];
    // Triangle numbers start at 1 and a number may have no triangle behind it, so such numbers are
    // passed over and do not count in the mean.
    if (!mesh->GetTrianglePositions(t, p[0], p[1], p[2])) continue;
    // An edge shared by two triangles is added twice and a border edge once, in the input and the
    // result alike.
    for (int k = 0; k < 3; ++k, ++n) sum += p[k].DistanceTo(p[(k + 1) % 3]);
  }
  return n ? sum / n : 0.0;
}

TEST(QVRTqmBaseMeshServicesRepairTest, RemeshAndSmoothAimsAtHalfTheMeanEdge) {
  // 8 triangles or fewer: a quarter of the mean length is taken, so the remesher aims at an eighth.
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    double factor;
  } cases[] = {{"8 triangles", QVRTestMeshes::Grid(2), 0.125}, {"18 triangles", QVRTestMeshes::Grid(3), 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* input = QVRTestMeshes::ToPolyMesh(c.mesh);
    const int triangles = input->GetNbTriangles();
    const double mean = MeanEdge(input);
    QVRIPolyMesh* result = nullptr;
    Services2::ReMeshAndSmoothFunction_2(input, 0, 0, result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(input->GetNbTriangles(), triangles);
    // For the 18 triangles with sides 1, 1 and sqrt(2) the mean is about 1.138, so the result may
    // lie between about 0.40 and 0.74 around 0.569.
    EXPECT_NEAR(MeanEdge(result), c.factor * mean, 0.3 * c.factor * mean);
    QVRIPolyMesh* smoothed = nullptr;
    Services2::ReMeshAndSmoothFunction_2(input, 1, 0, smoothed);
    ASSERT_NE(smoothed, nullptr);
    // Both runs start from the same input, so the factor of four is due to the second argument
    // alone.
    EXPECT_EQ(smoothed->GetNbTriangles(), 4 * result->GetNbTriangles());
    // A remaining count of 0 shows that the caller held the sole reference to the result.
    EXPECT_EQ(result->Release(), 0);
    EXPECT_EQ(smoothed->Release(), 0);
    input->Release();
  }
}

TEST(QVRTqmBaseMeshServicesRepairTest, RemeshKeepsTheBorderEdgesOnRequest) {
  // A grid of 3 x 3 unit squares has 12 border edges of length 1, longer than 4/3 of the target.
  for (unsigned char flag : {0, 1}) {
    SCOPED_TRACE(int(flag));
    QVRIPolyMesh* input = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3));
    QVRIPolyMesh* result = nullptr;
    Services2::ReMeshAndSmoothFunction_2(input, 0, flag, result);
    ASSERT_NE(result, nullptr);
    QVRPolyGetHolesOper holes(result);
    ASSERT_EQ(holes.Run(), 1);
    if (flag) {
      // The target is about 0.569 and 4/3 of it about 0.76, so the unit border edges would be
      // split. With the flag set the loop keeps its 3 edges on each of 4 sides.
      EXPECT_EQ(holes.GetHole(1).Size(), 12);
    } else {
      EXPECT_GT(holes.GetHole(1).Size(), 12);
    }
    result->Release();
    input->Release();
  }
}

TEST(QVRTqmBaseMeshServicesRepairTest, RemeshAndSmoothRefusesBadInput) {
  QVRIPolyMesh* nanMesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::NaNVertex());
  QVRIPolyMesh* empty = QVRTestMeshes::ToPolyMesh(QVRTestMesh{"empty", {}, {}});
  struct Case {
    const char* name;
    QVRIPolyMesh* mesh;
  } cases[] = {{"null", nullptr}, {"NaN vertex", nanMesh}, {"no triangle", empty}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null start value shows that the service itself writes null when it refuses. The mesh
    // must survive this, as it is also the input of the last case and is released after the loop.
    QVRIPolyMesh* result = empty;  // overwritten, not released
    QVRTestDebugCapture capture;
    Services2::ReMeshAndSmoothFunction_2(c.mesh, 1, 0, result);
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(capture.Contains("ReMeshAndSmoothFunction_2"));
  }
  nanMesh->Release();
  empty->Release();
}

}  // namespace

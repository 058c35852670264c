/*
 * Builds QVRTqmMesh2QuadImp operators, calls their setters and reads back their public fields. No
 * test here runs a conversion, so a result is either absent or put in by hand. Two constructors
 * are covered: one takes the mesh as its last argument, the other ends with a face count and sets
 * OnlyRemesh. Checks and dumps write to a QVRPWXOutput, and Written gathers that text into a
 * string to compare. The factories, meshes and configurations lent to an operator are kept alive
 * until it is gone.
 */
#include "QVRTqmMesh2QuadImp.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRPWXStream.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmMesh2QuadTestCase.h"

namespace {

using PolyMeshRef = QVRTqmTestPolyMeshRef;

// Text written by one check or dump.
template <class Call>
std::string Written(Call call) {
  // The sink is declared before the output, so it is destroyed after it and out does not outlive
  // the stream it points to.
  std::ostringstream text;
  QVRPWXOutput out;
  out.SetSink(&text);
  call(out);
  // The flush has to come before the copy, since text that out still holds back would be missing
  // from the string.
  out.Flush();
  return text.str();
}

int CountLines(const std::string& text) {
  int lines = 0;
  // The comparison adds 0 or 1. A last line without a newline is not counted, so "a\nb" gives 1.
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(QVRTqmMesh2QuadImpTest, ConstructorDefaultsOfBothRoads) {
  // A 10 x 10 x 10 box: diagonal 10 sqrt 3.
  PolyMeshRef box(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Box(2, 10.0)));
  QVRGeoFactory factory;
  QVRTqmMesh2QuadImp base(&factory, nullptr, nullptr, box.mesh);
  EXPECT_EQ(base.NumberOftargetFaces, -1);
  EXPECT_FALSE(base.OnlyRemesh);
  EXPECT_EQ(base.GeoFactory, &factory);
  EXPECT_EQ(base.GetFactory(), &factory);
  EXPECT_FALSE(base.OwnsGeoFactory);
  // The expected sizes are fixed shares of the diagonal d = 17.32: 0.1732 for the mesh size, half
  // of it (0.0866) as minimum and twice it (0.3464) as maximum.
  const double d = 10.0 * std::sqrt(3.0);
  EXPECT_NEAR(base.MeshSizeParam, d / 100.0, 1e-12);
  EXPECT_NEAR(base.MinMeshSizeParam, d / 200.0, 1e-12);
  EXPECT_NEAR(base.MaxMeshSizeParam, d / 50.0, 1e-12);
  EXPECT_EQ(base.SharpnessAngle, -1.0);
  EXPECT_TRUE(base.ModeExtrinsic);
  EXPECT_TRUE(base.AlignToBoundaries);
  EXPECT_EQ(base.NumberOfSmoothIter, 2u);
  EXPECT_EQ(base.GenerateAdjMmatrix, 1);
  EXPECT_EQ(base.TypeOrientationField, 1);
  EXPECT_EQ(base.MethodOfReFine, 1);
  EXPECT_EQ(base.ThresholdToFillHoles, 2.0);
  EXPECT_EQ(base.iVersion, 2);
  EXPECT_EQ(base.SizeParamFromInstantMesh, -1.0);
  // Before a run the getter gives -1, like SizeParamFromInstantMesh, although MeshSizeParam
  // already holds 0.1732.
  EXPECT_EQ(base.GetMeshSizeParam(), -1.0);
  // The default configuration is at the current level, past both version levels.
  EXPECT_EQ(base.LevelAlignToBoundaries, 2);
  EXPECT_EQ(base.LevelImproveCpu, 1);

  // The int at the end selects the other constructor. With no factory passed in, the operator
  // makes one and owns it, while GetFactory still gives null; code that needs a working factory
  // has to read GeoFactory.
  QVRTqmMesh2QuadImp poly(nullptr, nullptr, box.mesh, 500);
  EXPECT_TRUE(poly.OnlyRemesh);
  EXPECT_EQ(poly.NumberOftargetFaces, 500);
  EXPECT_TRUE(poly.OwnsGeoFactory);
  EXPECT_NE(poly.GeoFactory, nullptr);
  EXPECT_EQ(poly.GetFactory(), nullptr);
}

TEST(QVRTqmMesh2QuadImpTest, WithoutMeshTheSizesAreFixed) {
  QVRTqmMesh2QuadImp base(nullptr, nullptr, nullptr, nullptr);
  // There is no diagonal to measure, so constants are used, in the same proportions as above: half
  // of 5 as minimum and twice 5 as maximum.
  EXPECT_EQ(base.MeshSizeParam, 5.0);
  EXPECT_EQ(base.MinMeshSizeParam, 2.5);
  EXPECT_EQ(base.MaxMeshSizeParam, 10.0);
  // The literal 0 is an int, so it selects the face count constructor, whereas nullptr cannot
  // become an int and selects the mesh one. With no mesh there are no triangles to count, and the
  // 0 stays.
  QVRTqmMesh2QuadImp poly(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(poly.NumberOftargetFaces, 0);
}

TEST(QVRTqmMesh2QuadImpTest, OldConfigurationLevelsTurnLevelsOff) {
  QVRSoftwareConfiguration* old = new QVRSoftwareConfiguration(QVRPWXVersionLevel_SubdivOper);
  {
    // The inner block ends op before the test gives up its reference, so the pointer that op keeps
    // stays valid for as long as op lives.
    QVRTqmMesh2QuadImp op(nullptr, old, nullptr, nullptr);
    EXPECT_EQ(op.LevelAlignToBoundaries, 0);
    EXPECT_EQ(op.PWXLevel, QVRPWXVersionLevel_SubdivOper);
    EXPECT_EQ(op.GetSoftwareConfiguration(), old);
  }
  old->Release();
}

TEST(QVRTqmMesh2QuadImpTest, PolyRoadFaceCountBelowOneTakesTheTriangles) {
  PolyMeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(12, 8, 1.0)));
  const int triangles = sphere.mesh->GetNbTriangles();
  struct Case {
    const char* name;
    int given;
    int expected;
    bool printed;
  } cases[] = {{"zero", 0, triangles, true}, {"negative", -3, triangles, true}, {"kept", 50, 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message is printed by the constructor itself, so the capture has to start before the
    // operator. A new one per case keeps the text of one case out of the next.
    QVRTestDebugCapture capture;
    QVRTqmMesh2QuadImp op(nullptr, nullptr, sphere.mesh, c.given);
    EXPECT_EQ(op.NumberOftargetFaces, c.expected);
    EXPECT_EQ(capture.Contains("on donne pas le nombre de facets"), c.printed) << capture.Text();
  }
}

TEST(QVRTqmMesh2QuadImpTest, SettersStoreTheirOptions) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, nullptr);
  // Giving these options also marks the remeshing of the input as required, with no separate call.
  op.SetRemeshInputOption(3, true, true);
  EXPECT_TRUE(op.RemeshingInputRequired);
  EXPECT_EQ(op.MethodOfReFine, 3);
  EXPECT_TRUE(op.EnableReprojectionOnOriginalMesh);
  EXPECT_TRUE(op.IrregularFacesTreatment);
  op.detect_sharp_edges(35.0);
  EXPECT_EQ(op.SharpnessAngle, 35.0);
  // The values differ from the defaults (extrinsic on, aligned to boundaries, 2 iterations), so a
  // setter that stored nothing would show.
  op.SetParameters(false, true, false, 7);
  EXPECT_TRUE(op.HasImposedParams);
  EXPECT_FALSE(op.ModeExtrinsic);
  EXPECT_TRUE(op.Modedominant);
  EXPECT_FALSE(op.AlignToBoundaries);
  EXPECT_EQ(op.NumberOfSmoothIter, 7u);
  op.DisableHoleCheck();
  EXPECT_TRUE(op.DisableHoleCheckFlag);
  // A negative threshold is stored as given, neither refused nor clamped.
  op.fill_small_Holes(-1.0);
  EXPECT_EQ(op.ThresholdToFillHoles, -1.0);
  QVRListValQVRMathPoint first, second;
  first.Append(QVRMathPoint(1, 2, 3));
  first.Append(QVRMathPoint(4, 5, 6));
  second.Append(QVRMathPoint(7, 8, 9));
  // A second list replaces the first: after two points and then one, the size is 1, not 3. The
  // list counts from 1 and the coordinates from 0, so [1][0] is the x of the first point.
  op.SetListOfFixedVertices(first);
  op.SetListOfFixedVertices(second);
  ASSERT_EQ(op.ImposedFixedPts.Size(), 1);
  EXPECT_EQ(op.ImposedFixedPts[1][0], 7.0);
  // This setter and SetSurfaceDensity share DoNotSubdivideMesh through their last argument, so the
  // later call decides: 1 sets it here, and the 0 below clears it again.
  op.SetMeshSizeParams(1.0, 0.5, 2.0, 1);
  EXPECT_TRUE(op.FixedMeshSize);
  EXPECT_TRUE(op.DoNotSubdivideMesh);
  EXPECT_EQ(op.MaxMeshSizeParam, 2.0);
  op.SetSurfaceDensity(300, 0);
  EXPECT_EQ(op.NumberOftargetFaces, 300);
  EXPECT_FALSE(op.DoNotSubdivideMesh);
  op.SetTargetMeshSupport(nullptr);
  EXPECT_EQ(op.TargetMeshSupport, nullptr);
  op.NeedToCleandata();
  EXPECT_TRUE(op.NeedToCleandataFlag);
}

TEST(QVRTqmMesh2QuadImpTest, PolyRoadKeepsItsFaceCount) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, 500);
  // Set by hand so that the call below has something to clear: the density setter still updates
  // this flag even though it leaves the count of 500 given at construction.
  op.DoNotSubdivideMesh = true;
  op.SetSurfaceDensity(300, 0);
  EXPECT_EQ(op.NumberOftargetFaces, 500);
  EXPECT_FALSE(op.DoNotSubdivideMesh);
}

TEST(QVRTqmMesh2QuadImpTest, LevelOfReconstruction) {
  struct Case {
    int level;
    int expected;
  } cases[] = {{0, 5}, {-2, 5}, {1, 0}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, nullptr);
    // The start value 5 shows whether the setter wrote anything. Levels below 1 leave it alone,
    // and others store the level less one, so 1 gives 0 and 3 gives 2.
    op.LevelReduceSingularities = 5;
    op.SetLevelOfReconstruction(c.level);
    EXPECT_EQ(op.LevelReduceSingularities, c.expected);
  }
}

TEST(QVRTqmMesh2QuadImpTest, OrientationTypeTwoSetsTheAdjacencyMode) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, nullptr);
  // Type 2 also switches the adjacency mode to 2. Call order matters: a mode set afterwards wins,
  // and type 3 further down leaves that mode at 1.
  op.SetQualityParameters(false, 2, true);
  EXPECT_EQ(op.TypeOrientationField, 2);
  EXPECT_EQ(op.GenerateAdjMmatrix, 2);
  EXPECT_TRUE(op.WithSmoothResult);
  op.GenerateAdjacencyMatrixMode(1);
  EXPECT_EQ(op.GenerateAdjMmatrix, 1);
  op.SetQualityParameters(true, 3, false);
  EXPECT_EQ(op.GenerateAdjMmatrix, 1);
  EXPECT_TRUE(op.HasBordersAlignment);
}

TEST(QVRTqmMesh2QuadImpTest, ImposedAlignmentAccumulates) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, nullptr);
  // Alignment is on by default, so it is cleared first; otherwise the test could not see that an
  // empty list leaves it off and a filled one turns it on.
  op.AlignToBoundaries = false;
  std::vector<int> none;
  op.AlignOnlyOnImposedBoundaries(none);
  EXPECT_FALSE(op.AlignToBoundaries);
  std::vector<int> first{3, 7}, second{9};
  op.AlignOnlyOnImposedBoundaries(first);
  op.AlignOnlyOnImposedBoundaries(second);
  EXPECT_EQ(op.ImposedAlignToBoundaries, (std::vector<int>{3, 7, 9}));
  EXPECT_TRUE(op.AlignToBoundaries);
}

TEST(QVRTqmMesh2QuadImpTest, ChecksReportMissingInputAndOutput) {
  QVRTqmMesh2QuadImp empty(nullptr, nullptr, nullptr, nullptr);
  int code = 0;
  // A missing mesh gives code 2 and one line of text; with a mesh, the check below gives 0 and
  // writes nothing.
  EXPECT_EQ(Written([&](QVRPWXOutput& out) { code = empty.CheckInput(out); }),
            "ERROR: Polymesh to convert isn't defined.\n");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Written([&](QVRPWXOutput& out) { code = empty.CheckOutput(out); }), "ERROR: operator failed.\n");
  EXPECT_EQ(code, 2);
  QVRPWXStream stream;
  QVRPWXOutput& out = QVRPWXOutput::GetOut();
  // The return value runs the other way from the checks: 0 means there is no result to validate,
  // and an operator holding a PolyMesh gives 1.
  EXPECT_EQ(empty.ValidateOutput(stream, out, 0), 0);
  EXPECT_EQ(*empty.GetOperatorId(), "QVRTqmMesh2Quad");

  PolyMeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0)));
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, sphere.mesh);
  EXPECT_EQ(Written([&](QVRPWXOutput& o) { code = op.CheckInput(o); }), "");
  EXPECT_EQ(code, 0);
}

TEST(QVRTqmMesh2QuadImpTest, DumpListsEveryOption) {
  QVRTqmMesh2QuadImp empty(nullptr, nullptr, nullptr, nullptr);
  const std::string none = Written([&](QVRPWXOutput& out) { empty.Dump(out); });
  // Two heading lines and the error; the options are left out when there is no mesh.
  EXPECT_EQ(CountLines(none), 3) << none;
  EXPECT_NE(none.find("ERROR: Polymesh to Convert isn't defined.\n"), std::string::npos);

  PolyMeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0)));
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, sphere.mesh);
  const std::string text = Written([&](QVRPWXOutput& out) { op.Dump(out); });
  // Two heading lines and 28 option lines, so an option added to or removed from Dump changes this
  // number.
  EXPECT_EQ(CountLines(text), 2 + 28) << text;
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with PWXLevel.
  EXPECT_EQ(text.rfind("PWXLevel\t\t: ", 0), 0u);
  EXPECT_NE(text.find("ReplayVersion\t\t: 2\n"), std::string::npos);
  EXPECT_NE(text.find("OnlyRemesh                       : False\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ThresholdToFillHoles             : 2%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EnableReprojectionOnOriginalMesh : False\n"), std::string::npos) << text;
  EXPECT_LT(text.find("NumberOftargetFaces"), text.find("LevelImproveCpu"));
}

TEST(QVRTqmMesh2QuadImpTest, DumpOutputOfEachResult) {
  QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Written([&](QVRPWXOutput& out) { op.DumpOutput(out); }), "SizeParamFromInstantMesh  : -1\n");
  // A mesh stored directly in PolyMesh stands for the result of a run, which lets DumpOutput and
  // ValidateOutput be tried without converting anything.
  op.PolyMesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0));
  const std::string poly = Written([&](QVRPWXOutput& out) { op.DumpOutput(out); });
  EXPECT_NE(poly.find("NbFacets of PolyMesh       : " + std::to_string(op.PolyMesh->GetNbTriangles()) + "\n"),
            std::string::npos)
      << poly;
  QVRPWXStream stream;
  EXPECT_EQ(op.ValidateOutput(stream, QVRPWXOutput::GetOut(), 0), 1);
}

TEST(QVRTqmMesh2QuadImpTest, FactoriesMakeOperatorsOfEachRoad) {
  PolyMeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0)));
  QVRGeoFactory factory;
  std::unique_ptr<QVRTqmMesh2Quad> base(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, sphere.mesh));
  std::unique_ptr<QVRTqmMesh2Quad> poly(QVRTqmCreateMesh2TriQuad(nullptr, nullptr, sphere.mesh, 40));
  // Both pointers are checked before the casts below dereference them.
  ASSERT_TRUE(base && poly);
  EXPECT_FALSE(static_cast<QVRTqmMesh2QuadImp*>(base.get())->OnlyRemesh);
  EXPECT_TRUE(static_cast<QVRTqmMesh2QuadImp*>(poly.get())->OnlyRemesh);
  EXPECT_STREQ(base->GetMetaClass(), "QVRTqmMesh2Quad");
  base.reset();
  // The caller's factory outlives the operator.
  EXPECT_EQ(factory.GetLiveCount(), 0);
  EXPECT_NE(factory.CreateFyrPolygon(), nullptr);
}

TEST(QVRTqmMesh2QuadImpTest, DestructorReleasesInputOnlyWhenAsked) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 6, 1.0));
  // The extra reference keeps the mesh alive after the cleaning operator drops one, so that the
  // last Release can return the count.
  mesh->AddRef();
  {
    QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, mesh);
  }
  {
    QVRTqmMesh2QuadImp op(nullptr, nullptr, nullptr, mesh);
    op.NeedToCleandata();
  }
  // Two references at first, one dropped by the operator that was asked to clean.
  EXPECT_EQ(mesh->Release(), 0);
}

TEST(QVRTqmMesh2QuadImpTest, BoundingBoxOfBaseMesh) {
  QVRMathBox box;
  // The corners start away from the origin, so the check below proves that a failed call resets
  // low instead of leaving it as it was.
  QVRMathPoint low(9, 9, 9), high(9, 9, 9);
  EXPECT_EQ(QVRTqmMesh2QuadImp::compute_bounding_box_of_basemesh(nullptr, box, low, high), 1);
  EXPECT_EQ(low.DistanceTo(QVRMathPoint(0, 0, 0)), 0.0);
  QVRDylMesh* mesh = QVRDylCreateMesh();
  EXPECT_EQ(QVRTqmMesh2QuadImp::compute_bounding_box_of_basemesh(mesh, box, low, high), 1);
  mesh->CreateVertex(QVRMathPoint(1, -2, 3));
  mesh->CreateVertex(QVRMathPoint(-1, 4, 0));
  // The box is taken per coordinate, so its corners need not be vertices: x spans -1 to 1, y -2 to
  // 4 and z 0 to 3.
  EXPECT_EQ(QVRTqmMesh2QuadImp::compute_bounding_box_of_basemesh(mesh, box, low, high), 0);
  EXPECT_EQ(low.DistanceTo(QVRMathPoint(-1, -2, 0)), 0.0);
  EXPECT_EQ(high.DistanceTo(QVRMathPoint(1, 4, 3)), 0.0);
  mesh->Release();
}

}  // namespace

/*
 * Writes the input of a mesh-to-quad operator into a replay record, writes a short summary of its
 * result, and builds a new operator back from such a record. Writing and reading are two halves of
 * one format: the loader takes the items in the order in which WriteInput puts them, so a change
 * on one side needs the same change on the other. The input mesh goes in twice, as a body and as a
 * polygon, and the loader goes on only if the two agree. The options are then read into a plain
 * struct, checked, and given to the new operator through its setters.
 */
#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRExtPWXReplay.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXStream.h"
#include "QVRPolyBody.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRSoftwareConfiguration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace {

void Say(const char* text) { QVRTqmMesh2QuadAlwaysOut() << text << "\n"; }

/// Size of one recorded point item under its key: a lower bound for counting them.
std::size_t PointItemBytes(const std::string& key) { return 1 + 4 + key.size() + 24; }

/// The options of an input record, in record order.
struct Recorded {
  short iVersion = 2;
  int NumberOftargetFaces = -1;
  bool DoNotSubdivideMesh = false;
  double SharpnessAngle = -1.0;
  bool DisableHoleCheck = false;
  double MeshSizeParam = 0.0, MinMeshSizeParam = 0.0, MaxMeshSizeParam = 0.0;
  bool FixedMeshSize = false, HasImposedParams = false, ModeExtrinsic = true, Modedominant = false;
  bool AlignToBoundaries = true;
  int NumberOfSmoothIter = 2;
  bool OnlyRemesh = false;
  int LevelAlignToBoundaries = 0, LevelReduceSingularities = 0;
  std::vector<int> ImposedAlignToBoundaries;
  int GenerateAdjMmatrix = 1;
  bool HasBordersAlignment = false, WithSmoothResult = false;
  int TypeOrientationField = 1;
  double ThresholdToFillHoles = 2.0;
  QVRListValQVRMathPoint ImposedFixedPts;
  bool RemeshingInputRequired = false, EnableReprojectionOnOriginalMesh = false, IrregularFacesTreatment = false;
  int MethodOfReFine = 1, LevelImproveCpu = 0;
};

bool Finite(double value) { return std::isfinite(value); }

/// Values no writer gives: a version other than the one written, an undefined number, a level
/// whose replay would overflow.
bool Plausible(const Recorded& r) {
  return r.iVersion == 2 && Finite(r.SharpnessAngle) && Finite(r.MeshSizeParam) && Finite(r.MinMeshSizeParam) &&
         Finite(r.MaxMeshSizeParam) && Finite(r.ThresholdToFillHoles) && r.LevelReduceSingularities >= 0 &&
         r.LevelReduceSingularities < std::numeric_limits<int>::max();
}

/// Items 5 to 35 of the input record. Imposed vertices are checked against the input's vertices
/// (numbered from 1 without gaps, as the body stream numbers them).
bool ReadOptions(QVRPWXStream& in, const QVRIPolyMesh& input, Recorded& r) {
  int n = 0, m = 0, iterations = 0;
  // The && chain stops at the first item that fails, so nothing after it is read. The order of the
  // calls is the order of the writes in WriteInput and can't be changed here alone.
  bool ok = in.ReadShort("iVersion", r.iVersion) && in.ReadLong("NumberOftargetFaces", r.NumberOftargetFaces) &&
            in.ReadBoolean("DoNotSubdivideMesh", r.DoNotSubdivideMesh) &&
            in.ReadDouble("SharpnessAngle", r.SharpnessAngle) && in.ReadBoolean("DisableHoleCheck", r.DisableHoleCheck) &&
            in.ReadDouble("MeshSizeParam", r.MeshSizeParam) && in.ReadDouble("MinMeshSizeParam", r.MinMeshSizeParam) &&
            in.ReadDouble("MaxMeshSizeParam", r.MaxMeshSizeParam) && in.ReadBoolean("FixedMeshSize", r.FixedMeshSize) &&
            in.ReadBoolean("HasImposedParams", r.HasImposedParams) && in.ReadBoolean("ModeExtrinsic", r.ModeExtrinsic) &&
            in.ReadBoolean("Modedominant", r.Modedominant) && in.ReadBoolean("AlignToBoundaries", r.AlignToBoundaries) &&
            in.ReadLong("NumberOfSmoothIter", iterations) && in.ReadBoolean("OnlyRemesh", r.OnlyRemesh) &&
            in.ReadLong("LevelAlignToBoundaries", r.LevelAlignToBoundaries) &&
            in.ReadLong("LevelReduceSingularities", r.LevelReduceSingularities) &&
            in.ReadLong("alignToImposedBoundaries", n);
  // The count is checked before the array is read, so a damaged record can't ask for more entries
  // than the input has vertices.
  if (!ok || iterations < 0 || n < 0 || n > input.GetNbVertices()) return false;
  if (n > 0) {
    // The writer leaves this item out for an empty list, so reading it with n equal to 0 would
    // take the next item in its place.
    if (!in.ReadLongArray("ImposedAlignToBoundaries", r.ImposedAlignToBoundaries, n)) return false;
    for (int v : r.ImposedAlignToBoundaries)
      if (v < 1 || v > input.GetMaxVertexNumber()) return false;
  }
  // Negative counts were refused above, so the cast to unsigned in Replay keeps the value.
  r.NumberOfSmoothIter = iterations;
  ok = in.ReadLong("GenerateAdjMmatrix", r.GenerateAdjMmatrix) &&
       in.ReadBoolean("HasBordersAlignment", r.HasBordersAlignment) &&
       in.ReadBoolean("WithSmoothResult", r.WithSmoothResult) &&
       in.ReadLong("TypeOrientationField", r.TypeOrientationField) &&
       in.ReadDouble("ThresholdToFillHoles", r.ThresholdToFillHoles) && in.ReadLong("NbOfImposedFixedPts", m);
  // Limits m by the bytes left in the stream before the loop starts. The key has 15 characters, so
  // one point counts as 1 + 4 + 15 + 24 = 44 bytes, and with 440 bytes left an m above 10 is
  // refused. Dividing the remaining size, instead of multiplying m, avoids an overflow.
  if (!ok || m < 0 || static_cast<std::size_t>(m) > in.Remaining() / PointItemBytes("ImposedFixedPts")) return false;
  for (int k = 0; k < m; ++k) {
    QVRMathPoint p;
    // Plausible doesn't look at the points, so undefined or infinite coordinates are refused here.
    if (!in.ReadPoint("ImposedFixedPts", p) || !Finite(p.x()) || !Finite(p.y()) || !Finite(p.z())) return false;
    r.ImposedFixedPts.Append(p);
  }
  return in.ReadBoolean("RemeshingInputRequired", r.RemeshingInputRequired) &&
         in.ReadBoolean("EnableReprojectionOnOriginalMesh", r.EnableReprojectionOnOriginalMesh) &&
         in.ReadBoolean("IrregularFacesTreatment", r.IrregularFacesTreatment) &&
         in.ReadLong("MethodOfReFine", r.MethodOfReFine) && in.ReadLong("LevelImproveCpu", r.LevelImproveCpu) &&
         Plausible(r);
}

/// A mesh seen through what both copies of a record hold: the points that triangles use, in
/// number order, and the triangles on them as sorted corner triples, sorted (so that the order
/// and orientation of the triangles do not count).
struct UsedGeometry {
  // The point of rank r sits at index r - 1.
  std::vector<QVRMathPoint> points;
  // Corners are ranks into points, starting at 1, and not the mesh's own vertex numbers. A corner
  // number outside the mesh's range becomes 0.
  std::vector<std::array<int, 3>> triangles;

  // Works for any type that offers IsATriangle, GetTriangle and GetVertexPosition, which is why
  // the polygon comes in through PolygonView.
  template <class Mesh>
  UsedGeometry(const Mesh& mesh, int maxVertex, int maxTriangle) {
    std::vector<std::array<int, 3>> corners;
    // Used in two passes: first a mark, 0 for unused and 1 for used, then the position of the
    // vertex among the used ones. With used vertices 2, 5 and 9 the ranks become 1, 2 and 3, so
    // the triangle (9, 2, 5) turns into (3, 1, 2) and is stored as (1, 2, 3). Gaps in the
    // numbering therefore make no difference to the comparison.
    std::vector<int> rank(maxVertex + 1, 0);
    for (int t = 1; t <= maxTriangle; ++t) {
      int c[3] = {0, 0, 0};
      // Numbers up to maxTriangle may be no triangle; these are passed over.
      if (!mesh.IsATriangle(t) || !mesh.GetTriangle(t, c)) continue;
      for (int k : c)
        if (k >= 1 && k <= maxVertex) rank[k] = 1;
      corners.push_back({c[0], c[1], c[2]});
    }
    // Going up in number order gives both copies the same ranks as long as they list their used
    // vertices in the same relative order.
    for (int v = 1; v <= maxVertex; ++v) {
      QVRMathPoint p;
      if (!rank[v] || !mesh.GetVertexPosition(v, p)) continue;
      points.push_back(p);
      rank[v] = static_cast<int>(points.size());
    }
    for (std::array<int, 3> c : corners) {
      // Has to wait until the loop above has replaced the marks by final ranks.
      for (int& k : c) k = k >= 1 && k <= maxVertex ? rank[k] : 0;
      std::sort(c.begin(), c.end());
      triangles.push_back(c);
    }
    std::sort(triangles.begin(), triangles.end());
  }
  bool operator==(const UsedGeometry& other) const { return points == other.points && triangles == other.triangles; }
};

/// Reads a polygon as UsedGeometry reads a mesh.
struct PolygonView {
  // Held by reference, so the polygon must outlive the view.
  const QVRFyrPolygon& polygon;
  bool IsATriangle(int t) const { return polygon.IsATriangle(t); }
  bool GetTriangle(int t, int c[3]) const { return polygon.GetTriangle(t, c); }
  bool GetVertexPosition(int v, QVRMathPoint& p) const { return polygon.GetVertexCoordinates(v, p); }
};

/// Whether the record's two copies of the input agree: the body's mesh and the polygon.
bool SameInput(const QVRIPolyMesh& body, const QVRFyrPolygon& polygon) {
  const PolygonView view{polygon};
  return UsedGeometry(body, body.GetMaxVertexNumber(), body.GetMaxTriangleNumber()) ==
         UsedGeometry(view, polygon.GetMaxVertexNumber(), polygon.GetNbTriangles(true));
}

/// Whether the body's face vertices and edges are those its mesh gives: they follow from it.
bool FaceMatchesMesh(const QVRPolyBody& body) {
  // Builds a second body from the face mesh with the function WriteInput uses, then compares the
  // results. A change in how that function cuts the loops makes records written before it fail
  // here.
  QVRPolyBody* made = nullptr;
  if (!QVRTqmMesh2QuadImp::convert_polymesh_to_polyBody(body.GetFaceMesh(), made)) return false;
  // The conversion sets its result only on success, so the early return above has nothing to
  // release.
  const auto again = QVRTqmRefHolder<QVRPolyBody>::Adopt(made);
  return again->GetFaceVertices() == body.GetFaceVertices() && again->GetFaceEdges() == body.GetFaceEdges();
}

/// The recorded options given to a new operator through its setters.
void Replay(QVRTqmMesh2Quad& op, Recorded& r) {
  // The default of -1, like 0, means no call, and the new operator keeps its own setting.
  if (r.SharpnessAngle > 0) op.detect_sharp_edges(r.SharpnessAngle);
  if (r.DisableHoleCheck) op.DisableHoleCheck();
  // Every recorded threshold, a non-positive one included: it selects the hole recovery.
  op.fill_small_Holes(r.ThresholdToFillHoles);
  // A recorded fixed size is replayed as a fixed size whatever the levels.
  if (r.FixedMeshSize)
    op.SetMeshSizeParams(r.MeshSizeParam, r.MinMeshSizeParam, r.MaxMeshSizeParam, r.DoNotSubdivideMesh);
  else
    op.SetSurfaceDensity(r.NumberOftargetFaces, r.DoNotSubdivideMesh);
  if (r.HasImposedParams)
    op.SetParameters(r.ModeExtrinsic, r.Modedominant, r.AlignToBoundaries, static_cast<unsigned int>(r.NumberOfSmoothIter));
  if (!r.ImposedAlignToBoundaries.empty()) op.AlignOnlyOnImposedBoundaries(r.ImposedAlignToBoundaries);
  // 1 is also the default in Recorded; the setter is called for other values only.
  if (r.GenerateAdjMmatrix != 1) op.GenerateAdjacencyMatrixMode(r.GenerateAdjMmatrix);
  // The setter is given the recorded level plus one: 1 is passed as 2, and 0 makes no call.
  // Plausible keeps the level below the largest int, so the addition can't overflow.
  if (r.LevelReduceSingularities >= 1) op.SetLevelOfReconstruction(r.LevelReduceSingularities + 1);
  op.SetQualityParameters(r.HasBordersAlignment, r.TypeOrientationField, r.WithSmoothResult);
  if (r.ImposedFixedPts.Size() > 0) op.SetListOfFixedVertices(r.ImposedFixedPts);
  if (r.RemeshingInputRequired)
    op.SetRemeshInputOption(r.MethodOfReFine, r.EnableReprojectionOnOriginalMesh, r.IrregularFacesTreatment);
  // Called for each replay, whatever the options say; the record has no item for it.
  op.NeedToCleandata();
}

}  // namespace

QVRExtPWXReplay* QVRTqmMesh2QuadImp::IsRecordable(short& major, short& minor) {
  // Set before the allocation, so the caller gets both numbers even when null is returned for lack
  // of memory.
  major = 1;
  minor = 2;
  return new (std::nothrow) QVRGeoStreamFactory;
}

// Makes a body with one face on the mesh and cuts each boundary loop of it into two edges between
// two vertices. On failure it returns false and leaves body null; on success the caller takes over
// the reference and must release it. A mesh without triangles counts as a failure, while a closed
// mesh simply gets no edges.
unsigned char QVRTqmMesh2QuadImp::convert_polymesh_to_polyBody(QVRIPolyMesh* mesh, QVRPolyBody*& body) {
  body = nullptr;
  if (!mesh || mesh->GetNbTriangles() == 0) return false;
  QVRPolyGetHolesOper loops(mesh);
  if (loops.Run() < 0) return false;
  // The holder releases the unfinished body on the early returns that follow.
  auto made = QVRTqmRefHolder<QVRPolyBody>::Adopt(QVRPolyBody::NewNative(false));
  if (!made || !made->MakeFace(mesh)) return false;
  for (int l = 1; l <= loops.GetNbHoles(); ++l) {
    const QVRRawCollint& loop = loops.GetHole(l);
    const int n = loop.Size();
    // A loop of one point can't be cut into two chains with different ends.
    if (n < 2) continue;
    // The cut is at position h + 1, counted from 1. For n = 5, h is 2: the first chain takes
    // points 1, 2, 3 and the second 3, 4, 5, 1. Both chains hold both end points, so together they
    // close the loop. The smallest case, n = 2, gives 1, 2 and 2, 1.
    const int h = n / 2;
    std::vector<int> first, second;
    for (int i = 0; i <= h; ++i) first.push_back(loop[i + 1]);
    for (int i = h; i < n; ++i) second.push_back(loop[i + 1]);
    second.push_back(loop[1]);
    // A failing step drops the rest of that loop only.
    if (!made->MakeFaceVertex(loop[1]) || !made->MakeFaceVertex(loop[h + 1])) continue;
    // The second half is tried only when the first was made.
    if (made->MakeFaceEdge(first)) made->MakeFaceEdge(second);
  }
  // Handing over the reference last means that no caller sees a half-built body.
  body = made.Detach();
  return true;
}

// The sequence of writes below is the record format that QVRLoadQVRTqmMesh2Quad and ReadOptions
// expect. Without an input mesh nothing at all is written to the stream.
void QVRTqmMesh2QuadImp::WriteInput(QVRPWXStream& stream) {
  if (!InputPolyMesh) {
    Say("ERROR: Input isn't defined.");
    return;
  }
  QVRPWXOperator::WriteInput(stream);
  // The loader refuses a header version other than 1.
  const int header = stream.OpenWriteStreamHeader(1, "");
  // A record that cannot be completed is closed as it stands: its reader refuses it cleanly.
  QVRPolyBody* made = nullptr;
  if (!convert_polymesh_to_polyBody(InputPolyMesh, made)) {
    Say(" can not create polybody  from polymesh! ");
    stream.CloseWriteStreamHeader(header);
    return;
  }
  // The holder is a temporary, so the body is released at the end of this statement, once it has
  // been streamed.
  if (QVRPolyBody::Stream(stream, *QVRTqmRefHolder<QVRPolyBody>::Adopt(made).Get()) < 0)
    Say(" ---- Error in PolyStreamer->Stream ---- ");
  QVRFyrPolygon* polygon = nullptr;
  // Success is judged by the pointer, which starts as null, and not by a return value.
  QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(GeoFactory, InputPolyMesh, 1, polygon);
  if (!polygon) {
    Say("ERROR: Input isn't defined.");
    stream.CloseWriteStreamHeader(header);
    return;
  }
  stream.WriteGeometryV5("InputPolygon", polygon);
  // The polygon was made in the operator's own factory just for the record, so it is taken out
  // again once written.
  GeoFactory->Remove(polygon, 1);
  // With false here the loader makes a default configuration instead of reading one.
  stream.WriteBoolean("HasConfig", SoftwareConfiguration != nullptr);
  if (SoftwareConfiguration) QVRExtPWXReplay::StreamConfig(stream, *SoftwareConfiguration);
  // Plausible accepts only version 2, so a new value here needs a change in the reader too.
  stream.WriteShort("iVersion", static_cast<short>(iVersion));
  stream.WriteLong("NumberOftargetFaces", NumberOftargetFaces);
  stream.WriteBoolean("DoNotSubdivideMesh", DoNotSubdivideMesh);
  stream.WriteDouble("SharpnessAngle", SharpnessAngle);
  stream.WriteBoolean("DisableHoleCheck", DisableHoleCheckFlag);
  stream.WriteDouble("MeshSizeParam", MeshSizeParam);
  stream.WriteDouble("MinMeshSizeParam", MinMeshSizeParam);
  stream.WriteDouble("MaxMeshSizeParam", MaxMeshSizeParam);
  stream.WriteBoolean("FixedMeshSize", FixedMeshSize);
  stream.WriteBoolean("HasImposedParams", HasImposedParams);
  stream.WriteBoolean("ModeExtrinsic", ModeExtrinsic);
  stream.WriteBoolean("Modedominant", Modedominant);
  stream.WriteBoolean("AlignToBoundaries", AlignToBoundaries);
  stream.WriteLong("NumberOfSmoothIter", static_cast<int>(NumberOfSmoothIter));
  stream.WriteBoolean("OnlyRemesh", OnlyRemesh);
  stream.WriteLong("LevelAlignToBoundaries", LevelAlignToBoundaries);
  stream.WriteLong("LevelReduceSingularities", LevelReduceSingularities);
  // The caller's list, numbered as the body numbers the input; numbers that are no vertex of it
  // are left out, as a run leaves them out.
  const std::vector<int> streamNumber = QVRPolyBody::StreamNumbers(*InputPolyMesh);
  // Keeps the caller's order and repeats. If streamNumber[4] is 3 and streamNumber[3] is 0, the
  // list 3, 4 is recorded as the single number 3. Writing the caller's numbers unchanged could
  // point the replay at other vertices, or fail the range check in ReadOptions.
  std::vector<int> imposed;
  for (int vertexNum : m_callerAlignToBoundaries)
    if (vertexNum >= 1 && static_cast<std::size_t>(vertexNum) < streamNumber.size() && streamNumber[vertexNum] > 0)
      imposed.push_back(streamNumber[vertexNum]);
  const int n = static_cast<int>(imposed.size());
  stream.WriteLong("alignToImposedBoundaries", n);
  if (n > 0) stream.WriteLongArray("ImposedAlignToBoundaries", imposed.data(), n);
  stream.WriteLong("GenerateAdjMmatrix", GenerateAdjMmatrix);
  stream.WriteBoolean("HasBordersAlignment", HasBordersAlignment);
  stream.WriteBoolean("WithSmoothResult", WithSmoothResult);
  stream.WriteLong("TypeOrientationField", TypeOrientationField);
  stream.WriteDouble("ThresholdToFillHoles", ThresholdToFillHoles);
  // The count goes first because the points follow as separate items under one key. They are
  // coordinates, so they need no renumbering as the vertex list does.
  stream.WriteLong("NbOfImposedFixedPts", ImposedFixedPts.Size());
  for (int k = 1; k <= ImposedFixedPts.Size(); ++k) stream.WritePoint("ImposedFixedPts", ImposedFixedPts[k]);
  stream.WriteBoolean("RemeshingInputRequired", RemeshingInputRequired);
  stream.WriteBoolean("EnableReprojectionOnOriginalMesh", EnableReprojectionOnOriginalMesh);
  stream.WriteBoolean("IrregularFacesTreatment", IrregularFacesTreatment);
  stream.WriteLong("MethodOfReFine", MethodOfReFine);
  stream.WriteLong("LevelImproveCpu", LevelImproveCpu);
  stream.CloseWriteStreamHeader(header);
}

// Records counts and one size value, not the geometry of the result. If there is no result mesh, a
// single false is the whole output.
void QVRTqmMesh2QuadImp::WriteOutput(QVRPWXStream& stream) {
  const bool any = BaseMesh || PolyMesh;
  stream.WriteBoolean("", any);
  if (!any) return;
  stream.WriteDouble("SizeParamFromInstantMesh", SizeParamFromInstantMesh);
  // The base mesh takes precedence when both exist. In the else branch PolyMesh can't be null,
  // because any was true.
  if (BaseMesh) {
    stream.WriteULong("Nbfaces of subdiv", static_cast<unsigned int>(BaseMesh->GetNbFaces()));
    stream.WriteULong("NbEdges of subdiv", static_cast<unsigned int>(BaseMesh->GetNbEdges()));
    stream.WriteULong("NbVertices of subdiv", static_cast<unsigned int>(BaseMesh->GetNbVertices()));
  } else {
    stream.WriteULong("NbFacets of PolyMesh", static_cast<unsigned int>(PolyMesh->GetNbTriangles()));
    stream.WriteULong("NbVertices of PolyMesh", static_cast<unsigned int>(PolyMesh->GetNbVertices()));
  }
}

// Rebuilds an operator from a record, or returns null when a step fails. The holders release the
// body, mesh and configuration on the early returns, but the polygon belongs to the replay factory
// and has to be removed by hand on each path.
QVRTqmMesh2Quad* QVRLoadQVRTqmMesh2Quad(QVRPWXStream& stream) {
  std::string id;
  short version = 0;
  std::string name;
  // The operator's id is checked before its header is opened, so the record of another operator is
  // refused without reading further.
  if (!QVRPWXOperator::ReadInput(stream, id) || id != "QVRTqmMesh2Quad" || !stream.OpenReadStreamHeader(version, name) ||
      version != 1) {
    Say("Error: failed to load QVRTqmMesh2Quad record.");
    return nullptr;
  }
  auto body = QVRTqmRefHolder<QVRPolyBody>::Adopt(QVRPolyBody::Unstream(stream));
  QVRGeoFactory* factory = stream.GetReplayFactory();
  QVRFyrPolygon* polygon = stream.ReadGeometry("InputPolygon");
  if (!polygon || !body) {
    Say("Error: failed to load Polygon.");
    // A polygon may have been read although the body failed, and it must still leave the factory.
    if (polygon) factory->Remove(polygon, 1);
    return nullptr;
  }
  // Evaluated before the polygon is removed, since SameInput reads it, and kept in a variable so
  // that one removal serves both outcomes. The costlier rebuild of the body runs only if the
  // geometry already agrees.
  const bool agree = SameInput(*body->GetFaceMesh(), *polygon) && FaceMatchesMesh(*body.Get());
  // The polygon only tells the factory of the replay, and checks the body.
  factory->Remove(polygon, 1);
  if (!agree) {
    Say("Error: failed to load Polygon.");
    return nullptr;
  }
  bool hasConfig = false;
  QVRTqmRefHolder<QVRSoftwareConfiguration> configuration;
  // If the flag can't be read, configuration stays empty, and the test below catches that together
  // with a failed read or allocation.
  if (stream.ReadBoolean("HasConfig", hasConfig))
    configuration = QVRTqmRefHolder<QVRSoftwareConfiguration>::Adopt(
        hasConfig ? QVRExtPWXReplay::UnStreamConfig(stream) : new (std::nothrow) QVRSoftwareConfiguration());
  Recorded recorded;
  // The order matters: the configuration comes before the options in the stream, and the options
  // are checked against the body's mesh, so the body must still be there.
  if (!configuration || !ReadOptions(stream, *body->GetFaceMesh(), recorded) || !stream.CloseReadStreamHeader()) {
    Say(configuration ? "Error: failed to load the options of QVRTqmMesh2Quad."
                      : "Error: failed to load SoftwareConfiguration.");
    return nullptr;
  }
  auto mesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, false, false));
  if (!mesh || QVRPolyBodyToPolyMeshConverter::Run(body.Get(), mesh.Get()) != 0) return nullptr;
  // The body has served its purpose: the options are checked and its content is now in mesh.
  body.Reset();
  QVRTolerance* tolerance = const_cast<QVRTolerance*>(factory->GetToleranceObject());
  // A remesh-only record uses the overload that takes the target face count at creation and no
  // factory; the other overload gets its sizes later, from Replay.
  QVRTqmMesh2Quad* op = recorded.OnlyRemesh ? QVRTqmCreateMesh2TriQuad(configuration.Get(), tolerance, mesh.Get(),
                                                                       recorded.NumberOftargetFaces)
                                            : QVRTqmCreateMesh2TriQuad(factory, configuration.Get(), tolerance, mesh.Get());
  // Both holders still own their objects here, so a failed creation leaks neither the mesh nor the
  // configuration.
  if (!op) {
    Say("Error: Failed to create QVRTqmMesh2Quad operator.");
    return nullptr;
  }
  // The operator keeps the reference on the mesh and the one on the configuration.
  mesh.Detach();
  // The member belongs to the implementation class, hence the cast. Moving the holder there keeps
  // the configuration alive after this function returns.
  static_cast<QVRTqmMesh2QuadImp*>(op)->m_replayedConfiguration = std::move(configuration);
  Replay(*op, recorded);
  return op;
}

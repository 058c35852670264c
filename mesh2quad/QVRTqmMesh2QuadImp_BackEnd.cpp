/*
 * Turns the input triangle matrices into a remeshed face matrix and vertex matrix with one of two
 * back ends. `run` is the entry: it releases the previous remesher, refuses a target the machine
 * cannot hold, picks the back end and reduces its outcome to success or E_FAIL. The default back
 * end hands the options to an `InstantMeshes` object that stays in `Remesher` until the next run.
 * The raw-mesh back end copies the matrices into a triangle structure, derives an edge length from
 * its statistics, and reads the result back by pairing triangles into quads. Both number vertices
 * by matrix column, so `meshToMatrices` must have run before an imposed alignment can be
 * translated.
 */
#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmMesh2QuadRawMesh.h"
#include "QVRTqmSwitches.h"

#include "QVRResult.h"

#include "zpnInstantMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// A use-time switch counts as on when it was set to a non-zero integer; `value` gets it.
bool SwitchOn(const char* name, int& value) {
  const char* text = QVRTqmSwitchText(name);
  // An unset switch and a text without a leading number both give 0, so a word such as "yes"
  // counts as off.
  value = text ? std::atoi(text) : 0;
  return value != 0;
}

// Memory the remesher takes per face of its result, its hierarchy and fields included: a
// generous bound, so that a target the machine can hold is never refused.
constexpr double kRemesherBytesPerFace = 1024.0;
// The remesher's face and vertex indices are 32-bit.
constexpr double kIndexLimit = 2147483647.0;

// Gives 0 when the system does not report its pages, which the caller takes as "unknown" and not
// as "no memory". The product is formed in double so that it cannot overflow an integer.
double PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize) : 0.0;
}

// Total area of the triangles of the input matrices.
double MatrixArea(const QVRRemeshFaceMatrix& faces, const QVRRemeshVertexMatrix& vertices) {
  double area = 0.0;
  for (long c = 0; c < faces.cols(); ++c) {
    // The coordinates are widened before the subtraction, so small triangles far from the origin
    // lose no further digits in the differences.
    const Eigen::Vector3d a = vertices.col(faces(0, c)).cast<double>(), b = vertices.col(faces(1, c)).cast<double>(),
                          d = vertices.col(faces(2, c)).cast<double>();
    area += 0.5 * (b - a).cross(d - a).norm();
  }
  return area;
}

}  // namespace

bool QVRTqmMesh2QuadImp::TargetWithinLimits(long inputTriangles, double area) const {
  double faces = 0.0;
  // With a fixed size the face count follows from the area: area 100 and size 2 give 2 * 100 / 4 =
  // 50 faces. Without one, `area` plays no part and the face count option decides.
  if (FixedMeshSize) {
    const double size = MaxMeshSizeParam;
    if (!std::isfinite(size) || size <= 0.0 || !std::isfinite(area)) return false;
    // Triangles of the poly road are half the quads' area.
    faces = 2.0 * area / (size * size);
  } else {
    faces = EffectiveTargetFaces(inputTriangles);
  }
  return FaceCountWithinMemory(faces);
}

bool QVRTqmMesh2QuadImp::FaceCountWithinMemory(double faces) {
  const double memory = PhysicalMemoryBytes();
  // The smaller of two bounds holds. With 16 GiB, 17179869184 / 1024 allows 16777216 faces; the
  // index limit takes over at about 2 TiB, or when the memory size is unknown.
  const double limit = std::min(kIndexLimit, memory > 0.0 ? memory / kRemesherBytesPerFace : kIndexLimit);
  return std::isfinite(faces) && faces <= limit;
}

void FillRawMesh(const std::shared_ptr<QVRTqmMesh2QuadRawMesh>& mesh, const QVRRemeshFaceMatrix& faces,
                 const QVRRemeshVertexMatrix& vertices) {
  // Corners are passed on as column numbers, so the points must go in first and in column order.
  // The imposed alignment columns rely on the same numbering.
  mesh->createTriangles();
  for (long c = 0; c < vertices.cols(); ++c) mesh->addPoint(vertices(0, c), vertices(1, c), vertices(2, c));
  for (long c = 0; c < faces.cols(); ++c) mesh->addTriangle(faces(0, c), faces(1, c), faces(2, c));
}

RawMeshStatistics ComputeRawMeshStatistics(const std::shared_ptr<QVRTqmMesh2QuadRawMesh>& mesh) {
  RawMeshStatistics statistics;
  // Leaves the statistics at their initial values and keeps the mean below from dividing by zero.
  if (mesh->numTriangles() == 0) return statistics;
  float sum = 0.f;
  for (uint32_t t = mesh->triangleStart(); t < mesh->triangleEnd(); ++t) {
    if (!mesh->triangleExists(t)) continue;
    // Triangle t owns the half-edges 3t to 3t + 2. An edge shared by two triangles is therefore
    // met twice and weighs double in the mean, while a border edge counts once.
    for (uint32_t e = 3 * t; e < 3 * t + 3; ++e) {
      const float length = mesh->edgeVector(e).norm();
      sum += length;
      if (length > statistics.LongestEdgeLength) statistics.LongestEdgeLength = length;
    }
    statistics.Area += 0.5f * mesh->triangleNormal(t).norm();
  }
  statistics.MeanEdgeLength = sum / (3.f * static_cast<float>(mesh->numTriangles()));
  return statistics;
}

std::vector<int> QVRTqmMesh2QuadImp::ImposedAlignmentColumns() const {
  std::vector<int> columns;
  for (int vertexNum : ImposedAlignToBoundaries) {
    // Vertex numbers that the last conversion gave no column come back as -1 and are dropped;
    // order and duplicates of the others are kept.
    const int column = ColumnOfVertexNum(vertexNum);
    if (column >= 0) columns.push_back(column);
  }
  return columns;
}

// Face count handed to the back ends: the option, or when it is below 1 one derived from the input
// (half its triangles for quads, all of them for triangles).
int QVRTqmMesh2QuadImp::EffectiveTargetFaces(long inputTriangles) const {
  if (NumberOftargetFaces >= 1) return NumberOftargetFaces;
  // For quads, 5001 triangles give 2500 faces. A single triangle would give 0, which the next line
  // raises to 1, so callers may divide by the result.
  const long derived = OnlyRemesh ? inputTriangles : inputTriangles / 2;
  return static_cast<int>(std::max(1L, derived));
}

void QVRTqmMesh2QuadImp::DeleteRemesher() {
  // Clearing the pointer afterwards makes a second call harmless.
  if (Remesher) Remesher->Delete(1);
  Remesher = nullptr;
}

long QVRTqmMesh2QuadImp::run(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices,
                             QVRRemeshFaceMatrix& outFaces, QVRRemeshVertexMatrix& outVertices) {
  UseRawMeshBackEnd = USE_Ylm_INSTANTMESHES != nullptr;
  // Reset before anything can fail, so a refused run or one of the raw-mesh back end does not keep
  // the answer of an earlier run.
  m_piecesJoined = false;
  DeleteRemesher();
  // Checked before a back end is built, so an oversized target costs no large allocation.
  if (!TargetWithinLimits(inFaces.cols(), MatrixArea(inFaces, inVertices))) {
    QVRTqmMesh2QuadAlwaysOut() << "Error in QVRTqmMesh2QuadImp::run : the target size or face count exceeds what the "
                              "remesher can hold\n";
    return QVR_E_FAIL;
  }
  // The raw-mesh back end reads none of these three options, so a value other than the expected
  // one sends the run to the default back end even when the switch asks for the other.
  if (!ModeExtrinsic || GenerateAdjMmatrix != 1 || LevelReduceSingularities != 0) UseRawMeshBackEnd = false;
  // An exhausted memory inside the remesher fails the run; nothing of it leaves the library.
  const int code = QVRTqmGuardedCall(1, [&]() -> int {
    const long result = UseRawMeshBackEnd ? RunRawMeshBackEnd(inFaces, inVertices, outFaces, outVertices)
                                          : RunDefaultBackEnd(inFaces, inVertices, outFaces, outVertices);
    return QVRSucceeded(result) ? 0 : 1;
  });
  return code == 0 ? QVR_S_OK : QVR_E_FAIL;
}

long QVRTqmMesh2QuadImp::RunDefaultBackEnd(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices,
                                           QVRRemeshFaceMatrix& outFaces, QVRRemeshVertexMatrix& outVertices) {
  QVRPWXOutput& always = QVRTqmMesh2QuadAlwaysOut();
  always << "USING InstantMeshes\n";
  const QVRRemeshFaceMatrix reserved;
  Remesher = QVRCreateInstantMeshes(inFaces, inVertices, reserved);
  if (!Remesher) return QVR_E_FAIL;
  // The default of -1 is not passed on, which leaves the remesher with its own setting.
  if (SharpnessAngle > 0.0) Remesher->SetSharpnessAngle(static_cast<float>(SharpnessAngle));
  if (HasImposedParams) {
    Remesher->SetExtrinsic(ModeExtrinsic);
    Remesher->SetPureQuad(!Modedominant);
    // Imposed vertices take the place of the general boundary alignment. When none of them has a
    // column, the list is empty and `AlignToBoundaries` applies again.
    const std::vector<int> imposed = ImposedAlignmentColumns();
    if (!imposed.empty())
      Remesher->SetImposedAlignment(imposed);
    else
      Remesher->SetAlignToBoundaries(AlignToBoundaries);
    Remesher->SetSmoothIterations(NumberOfSmoothIter);
  }
  if (GenerateAdjMmatrix != 1) Remesher->SetAdjacencyMatrixMode(GenerateAdjMmatrix);
  if (OnlyRemesh) Remesher->SetRemeshOnly(true);
  // The switches steer this run only: the stored options stay as the caller set them.
  int alignLevel = LevelAlignToBoundaries;
  int reductionLevel = LevelReduceSingularities;
  int value = 0;
  if (SwitchOn(QVRTqmSwitchNames::kBetterAlign, value)) {
    always << " Better boundary alignment = " << value << "\n";
    // The value of the switch only turns it on: 1 and 3 both lead to level 2.
    alignLevel = 2;
  }
  if (SwitchOn(QVRTqmSwitchNames::kMinimizeSingularities, value)) {
    reductionLevel = 1;
    Remesher->SetDeterministic(true);
  }
  if (SwitchOn(QVRTqmSwitchNames::kParallel, value)) {
    always << " Deterministic = " << 0 << "\n";
    Remesher->SetDeterministic(false);
  }
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " QVRTqm = " << NumberOftargetFaces << "\n";
  if (FixedMeshSize)
    Remesher->SetTargetEdgeLength(static_cast<float>(MaxMeshSizeParam));
  else
    Remesher->SetTargetFaceCount(EffectiveTargetFaces(inFaces.cols()));
  Remesher->SetDoNotSubdivide(DoNotSubdivideMesh);
  Remesher->SetJoinCutPieces(m_joinCutPieces);
  Remesher->SetBoundaryAlignmentLevel(alignLevel);
  Remesher->SetSingularityReductionLevel(reductionLevel);
  // Comes after the switches because the last call decides: a reduction level of 1 or more runs
  // deterministic even with the parallel switch on.
  if (reductionLevel >= 1) Remesher->SetDeterministic(true);
  const int result = Remesher->Run();
  QVRRemeshFaceMatrix polygons;
  // Fetched whatever `Run` returned; after a failure the caller must ignore the matrices.
  Remesher->GetResult(outFaces, outVertices, polygons);
  std::vector<InstantMeshesRecord> records;
  Remesher->GetExtraRecords(records);
  SizeParamFromInstantMesh = Remesher->GetScale();
  // Tells `RemeshMatricesInto` whether a second run without joining could give a different result.
  m_piecesJoined = Remesher->GetJoiningExtractions() > 0;
  return result == 0 ? QVR_S_OK : QVR_E_FAIL;
}

// Edge length of the raw-mesh back ends: the fixed size, or the side of a square (or equilateral
// triangle, for triangles) of the mean face area. 0 when it is no length.
float QVRTqmMesh2QuadImp::RawMeshScale(const RawMeshStatistics& statistics, long inputTriangles) const {
  float scale = 0.f;
  if (FixedMeshSize) {
    scale = static_cast<float>(MaxMeshSizeParam);
  } else {
    // For area 100 and 25 faces the mean face area is 4: a square has side 2, an equilateral
    // triangle about 3.04.
    const float area = statistics.Area / static_cast<float>(EffectiveTargetFaces(inputTriangles));
    scale = OnlyRemesh ? 2.f * std::sqrt(area * std::sqrt(1.f / 3.f)) : std::sqrt(area);
  }
  // Also catches a negative size, a zero area and a NaN, so callers need only test for 0.
  return std::isfinite(scale) && scale > 0.f ? scale : 0.f;
}

long QVRTqmMesh2QuadImp::RunRawMeshBackEnd(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices,
                                           QVRRemeshFaceMatrix& outFaces, QVRRemeshVertexMatrix& outVertices) {
  // The text is not null here, since `run` chooses this back end only when the switch is set. Any
  // text other than "V2" selects the first variant.
  const bool second = std::strcmp(USE_Ylm_INSTANTMESHES, "V2") == 0;
  QVRTqmMesh2QuadAlwaysOut() << (second ? "USING Ylm_INSTANTMESHES V2\n" : "USING Ylm_INSTANTMESHES V1\n");
  std::unique_ptr<zpn::geometry::InstantMesh> backEnd;
  if (second)
    backEnd = std::make_unique<zpn::geometry::InstantMeshNew>();
  else
    backEnd = std::make_unique<zpn::geometry::InstantMesh>();
  auto raw = std::make_shared<QVRTqmMesh2QuadRawMesh>();
  FillRawMesh(raw, inFaces, inVertices);
  std::shared_ptr<zpn::geometry::RawMesh> mesh = raw;
  if (HasImposedParams) {
    if (!ImposedAlignToBoundaries.empty()) {
      backEnd->rememberFeaturePoints(mesh, ImposedAlignmentColumns());
      backEnd->setFeaturePoints(1);
    }
    backEnd->setImposedParams(true);
  }
  // Taken before the subdivision below, which needs the lengths of the untouched input.
  const RawMeshStatistics statistics = ComputeRawMeshStatistics(raw);
  const float scale = RawMeshScale(statistics, inFaces.cols());
  if (scale <= 0.f) {
    QVRTqmMesh2QuadAlwaysOut() << "Error in QVRTqmMesh2QuadImp::run : no edge length for the remesher\n";
    return QVR_E_FAIL;
  }
  // Long input edges are split first, when the longest exceeds half the scale or twice the mean.
  // With mean 1, longest 3 and scale 4, 6 > 4 holds and the limit passed is min(2, 2) = 2. With
  // longest 1.5 neither test holds and the input stays as it is.
  if ((2.f * statistics.LongestEdgeLength > scale || statistics.LongestEdgeLength > 2.f * statistics.MeanEdgeLength) &&
      !DoNotSubdivideMesh)
    raw->preSubdivideInput(std::min(2.f * statistics.MeanEdgeLength, 0.5f * scale));
  backEnd->setScale(scale);
  backEnd->setInvScale(1.0 / scale);
  if (OnlyRemesh) backEnd->setMode(2);
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " QVRTqm = " << NumberOftargetFaces << "\n";
  // Neighbours and normals are built only now, because a subdivision changes the triangles they
  // describe.
  raw->buildNeighborInfo(false, false);
  raw->generateNormals(181.f, true);
  if (!backEnd->init(mesh, true)) return QVR_E_FAIL;
  backEnd->Remesh();
  // The same condition is handed to `ReadRawMeshResult`, which then rejects a result that still
  // has a lone triangle.
  if (HasImposedParams && !Modedominant) backEnd->makePureQuadMesh();
  std::shared_ptr<zpn::geometry::RawMesh> result = backEnd->getResult();
  if (!result) return QVR_E_FAIL;
  return ReadRawMeshResult(*result, HasImposedParams && !Modedominant, outFaces, outVertices);
}

// Quads are the triangle pairs across half-edges marked as quad diagonals; the other triangles
// stay alone. Point ids become columns in table order, so a result with removed points is read
// compacted.
long QVRTqmMesh2QuadImp::ReadRawMeshResult(const zpn::geometry::RawMesh& result, bool pureQuad,
                                           QVRRemeshFaceMatrix& outFaces, QVRRemeshVertexMatrix& outVertices) {
  const uint32_t triangleEnd = result.triangleEnd();
  zpn::geometry::BitField visited(result.maxTriangleId() + 1);
  std::vector<uint32_t> quads, lone;
  for (uint32_t t = result.triangleStart(); t < triangleEnd; ++t) {
    // A triangle already taken as the second half of a quad is passed over, so each one ends up in
    // exactly one face.
    if (!result.triangleExists(t) || visited.get(t)) continue;
    visited.set(t);
    bool paired = false;
    for (uint32_t e = 3 * t; e < 3 * t + 3 && !paired; ++e) {
      if (!result.checkEdgeFeature(e, zpn::geometry::RawMesh::kQuadDiagonal)) continue;
      const uint32_t twin = result.neighbor(e);
      // A diagonal without a free partner is skipped and the next side is tried. Half-edge 7
      // belongs to triangle 7 / 3 = 2.
      if (twin == zpn::geometry::RawMesh::kInvalid || !result.triangleExists(twin / 3) || visited.get(twin / 3))
        continue;
      visited.set(twin / 3);
      quads.push_back(e);
      paired = true;
    }
    if (!paired) lone.push_back(t);
  }
  // Tested before the outputs are resized, so they stay untouched on this failure.
  if (pureQuad && !lone.empty()) return QVR_E_FAIL;
  // Removed points keep the invalid mark: if points 0, 2 and 3 exist, they get columns 0, 1 and 2.
  std::vector<uint32_t> column(result.pointEnd(), zpn::geometry::RawMesh::kInvalid);
  uint32_t next = 0;
  for (uint32_t p = result.pointStart(); p < result.pointEnd(); ++p)
    if (result.pointExists(p)) column[p] = next++;
  outVertices.resize(3, next);
  for (uint32_t p = result.pointStart(); p < result.pointEnd(); ++p)
    if (result.pointExists(p)) outVertices.col(column[p]) = result.point(p);
  outFaces.resize(4, static_cast<long>(quads.size() + lone.size()));
  long c = 0;
  for (uint32_t e : quads) {
    // With e running from A to B in triangle A, B, C and D the far corner of the twin, the quad
    // becomes A, D, B, C. The diagonal A-B disappears inside it and the winding of both triangles
    // is kept.
    const uint32_t twin = result.neighbor(e);
    outFaces(0, c) = column[result.edgeStart(e)];
    outFaces(1, c) = column[result.edgeStart(result.prevEdge(twin))];
    outFaces(2, c) = column[result.edgeStart(result.nextEdge(e))];
    outFaces(3, c) = column[result.edgeStart(result.prevEdge(e))];
    ++c;
  }
  for (uint32_t t : lone) {
    const auto& corners = result.triangle(t);
    outFaces(0, c) = column[corners[0]];
    outFaces(1, c) = column[corners[1]];
    outFaces(2, c) = column[corners[2]];
    // The repeated third corner marks a triangle in the 4-row layout that the base road of
    // `matricesToMesh` reads.
    outFaces(3, c) = column[corners[2]];
    ++c;
  }
  return QVR_S_OK;
}

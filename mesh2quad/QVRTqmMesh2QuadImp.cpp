/*
 * Keeps the settings, results and ownership of the operator that converts or remeshes a triangle
 * mesh. One constructor works with the caller's factory; the other makes its own and sets
 * OnlyRemesh, which also fixes the face count. Setters just store options, some of which override
 * others, so their order matters. Getters mark a result as handed out, and this mark decides
 * whether replacing it or destroying the operator releases it. NeedToCleandata shifts that duty
 * back to the destructor and adds the input mesh.
 */
#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRSoftwareConfiguration.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

// The text is a lookup key for GetPWXLevel; a changed spelling would ask for a different entry.
constexpr const char kAlignLevelKey[] = "QVRTqmMesh2QuadImp::SetSoftwareConfiguration()";
constexpr const char kImproveCpuKey[] = "QVRTqmMesh2QuadImp::Improve_Performance_In_Generate_Shape()";
// Resolution of the factory that the poly-road operator makes for itself.
constexpr double kOwnFactoryResolution = 0.001;

// One option line of the dump: the name left-justified in 33 columns, ": ", the value.
void DumpName(QVRPWXOutput& out, const char* name) {
  char padded[64];
  // A name of up to 33 characters gives 35 with the colon and space; snprintf cuts a longer one at
  // the buffer's end.
  std::snprintf(padded, sizeof padded, "%-33s: ", name);
  out << padded;
}
// Preferred to the template for a bool argument, so flags are written as words and not as 1 or 0.
void DumpLine(QVRPWXOutput& out, const char* name, bool value) {
  DumpName(out, name);
  out << (value ? "True" : "False") << "\n";
}
template <class T>
void DumpLine(QVRPWXOutput& out, const char* name, T value, const char* unit = "") {
  DumpName(out, name);
  out << value << unit << "\n";
}

}  // namespace


QVRTqmMesh2QuadImp::QVRTqmMesh2QuadImp(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                       QVRTolerance* tolerance, QVRIPolyMesh* mesh)
    : QVRTqmMesh2Quad(factory) {
  InputPolyMesh = mesh;
  Tolerance = tolerance;
  SoftwareConfiguration = configuration;
  GeoFactory = factory;
  // Stays -1 until SetSurfaceDensity supplies a count.
  NumberOftargetFaces = -1;
  OnlyRemesh = false;
  // Comes after SoftwareConfiguration is set, because the levels are read from it.
  InitDefaults(mesh);
}

QVRTqmMesh2QuadImp::QVRTqmMesh2QuadImp(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                       QVRIPolyMesh* mesh, int nbFaces)
    : QVRTqmMesh2Quad(nullptr) {
  InputPolyMesh = mesh;
  Tolerance = tolerance;
  SoftwareConfiguration = configuration;
  m_ownFactory = std::make_unique<QVRGeoFactory>(kOwnFactoryResolution);
  // A plain pointer to the factory held by m_ownFactory, so the rest of the class uses one member
  // for both kinds of factory.
  GeoFactory = m_ownFactory.get();
  OwnsGeoFactory = true;
  NumberOftargetFaces = nbFaces;
  if (mesh && nbFaces < 1) {
    // A requested count of 0 on a mesh of 5000 triangles becomes 5000. Without a mesh the value
    // stays as it was passed.
    NumberOftargetFaces = mesh->GetNbTriangles();
    QVRTqmMesh2QuadAlwaysOut() << " on donne pas le nombre de facets : alors on prend par defaut le nombre de triangles Input "
                               << NumberOftargetFaces << "     iNbfacets = " << nbFaces << "\n";
  }
  OnlyRemesh = true;
  InitDefaults(mesh);
}

// Defaults shared by both constructors: sizes from the mesh's box, levels from the configuration.
void QVRTqmMesh2QuadImp::InitDefaults(QVRIPolyMesh* mesh) {
  QVRMathBox box;
  if (mesh && mesh->GetBoundingBox(box)) {
    // A diagonal of 200 gives a size of 2 with limits 1 and 4. Without a box the three members are
    // not assigned here.
    MeshSizeParam = box.GetDiagonal() / 100.0;
    MinMeshSizeParam = MeshSizeParam / 2.0;
    MaxMeshSizeParam = MeshSizeParam * 2.0;
  }
  const int alignLevel = GetPWXLevel(SoftwareConfiguration, kAlignLevelKey);
  LevelAlignToBoundaries = alignLevel >= QVRPWXVersionLevel_align_to_boundaries_1 ? 2 : 0;
  if (alignLevel >= QVRPWXVersionLevel_align_to_boundaries_1) {
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
      *out << "Versionning Alignement OK. PWXLevel : " << alignLevel << " ( > "
           << static_cast<int>(QVRPWXVersionLevel_align_to_boundaries_1) << " )\n";
  }
  PWXLevel = GetPWXLevel(SoftwareConfiguration, kImproveCpuKey);
  // The switch turns the improvement on whatever the configuration's level; otherwise the level
  // has to reach the threshold.
  const bool improve = QVRTqmSwitchIsSet(QVRTqmSwitchNames::kImprovePerformanceInGenerateShape) ||
                       PWXLevel >= QVRPWXVersionLevel_Improve_Performance_In_Generate_Shape;
  LevelImproveCpu = improve ? 1 : 0;
}

// The order matters: results are judged by GeoFactory and the handed-out flags, so these are still
// intact at that point, and the operator's own factory is destroyed only after the meshes have
// been released.
QVRTqmMesh2QuadImp::~QVRTqmMesh2QuadImp() {
  ImposedAlignToBoundaries.clear();
  GenerateAdjMmatrix = 1;
  TargetMeshSupport = nullptr;
  // The input belongs to the caller unless NeedToCleandata was called; then this reference is
  // given up here.
  if (NeedToCleandataFlag && InputPolyMesh) InputPolyMesh->Release();
  InputPolyMesh = nullptr;
  NbHolesOfInput = 0;
  HolesOfInput.clear();
  ReleaseWorkingMesh();
  DeleteRemesher();
  // Results go with the operator when the caller asked for it, or when nobody ever took them.
  if (BaseMesh && ((NeedToCleandataFlag && GeoFactory) || !m_baseMeshHandedOut)) BaseMesh->Release();
  // After NeedToCleandata, even a mesh that was handed out is released here when there is a
  // factory, so its taker must not release it as well.
  if (PolyMesh && ((NeedToCleandataFlag && GeoFactory) || !m_polyMeshHandedOut)) PolyMesh->Release();
  BaseMesh = nullptr;
  PolyMesh = nullptr;
  GeoFactory = nullptr;
  m_ownFactory.reset();
  m_replayedConfiguration.Reset();
}

// Setters.

void QVRTqmMesh2QuadImp::SetRemeshInputOption(int method, bool reprojection, bool irregular) {
  // The call itself is the request: remeshing of the input is switched on whatever the arguments
  // are.
  RemeshingInputRequired = true;
  MethodOfReFine = method;
  EnableReprojectionOnOriginalMesh = reprojection;
  IrregularFacesTreatment = irregular;
}

void QVRTqmMesh2QuadImp::detect_sharp_edges(double angle) { SharpnessAngle = angle; }

void QVRTqmMesh2QuadImp::SetParameters(bool extrinsic, bool dominant, bool align, unsigned int iterations) {
  HasImposedParams = true;
  ModeExtrinsic = extrinsic;
  Modedominant = dominant;
  // Overrides the true set by AlignOnlyOnImposedBoundaries if this call comes later with false.
  AlignToBoundaries = align;
  NumberOfSmoothIter = iterations;
}

void QVRTqmMesh2QuadImp::AlignOnlyOnImposedBoundaries(std::vector<int>& vertexNums) {
  // Returns before AlignToBoundaries is touched, so an empty list does not switch the alignment
  // on.
  if (vertexNums.empty()) return;
  // Calls add up and duplicates stay: {1, 2} followed by {2, 5} gives {1, 2, 2, 5}. The caller's
  // numbers have their own list, from which the working list is rebuilt.
  m_callerAlignToBoundaries.insert(m_callerAlignToBoundaries.end(), vertexNums.begin(), vertexNums.end());
  ImposedAlignToBoundaries = m_callerAlignToBoundaries;
  AlignToBoundaries = true;
}

void QVRTqmMesh2QuadImp::DisableHoleCheck() { DisableHoleCheckFlag = true; }

void QVRTqmMesh2QuadImp::fill_small_Holes(double threshold) { ThresholdToFillHoles = threshold; }

void QVRTqmMesh2QuadImp::SetListOfFixedVertices(QVRListValQVRMathPoint& points) {
  // Replaces the points of an earlier call, unlike the boundary numbers above, which accumulate.
  ImposedFixedPts.RemoveAll();
  ImposedFixedPts.Append(points);
}

void QVRTqmMesh2QuadImp::GenerateAdjacencyMatrixMode(int mode) { GenerateAdjMmatrix = mode; }

void QVRTqmMesh2QuadImp::SetLevelOfReconstruction(int level) {
  // Levels count from 1 outside and from 0 inside: 3 is stored as 2. Zero or a negative level
  // changes nothing.
  if (level > 0) LevelReduceSingularities = level - 1;
}

void QVRTqmMesh2QuadImp::SetQualityParameters(bool bordersAlignment, int orientationType, bool smoothResult) {
  HasBordersAlignment = bordersAlignment;
  TypeOrientationField = orientationType;
  WithSmoothResult = smoothResult;
  // Orientation type 2 brings its own matrix mode. A later GenerateAdjacencyMatrixMode overrides
  // it, and choosing another type afterwards does not restore the former mode.
  if (orientationType == 2) GenerateAdjMmatrix = 2;
}

void QVRTqmMesh2QuadImp::SetMeshSizeParams(double size, double min, double max, unsigned char doNotSubdivide) {
  MeshSizeParam = size;
  MinMeshSizeParam = min;
  MaxMeshSizeParam = max;
  DoNotSubdivideMesh = doNotSubdivide != 0;
  // Records that the sizes come from the caller and no longer from the mesh's box.
  FixedMeshSize = true;
}

void QVRTqmMesh2QuadImp::SetSurfaceDensity(int nbFaces, unsigned char doNotSubdivide) {
  // A remesh-only operator keeps the count from its constructor; the subdivision flag is taken in
  // both cases.
  if (!OnlyRemesh) NumberOftargetFaces = nbFaces;
  DoNotSubdivideMesh = doNotSubdivide != 0;
}

void QVRTqmMesh2QuadImp::SetTargetMeshSupport(QVRIPolyMesh* support) { TargetMeshSupport = support; }

// Nothing here clears the flag again, so one call holds until the operator is destroyed.
void QVRTqmMesh2QuadImp::NeedToCleandata() { NeedToCleandataFlag = true; }

// Getters.

QVRDylMesh* QVRTqmMesh2QuadImp::GetBaseMesh() {
  // Asking while there is no mesh does not count as taking it, so a later result still belongs to
  // the operator.
  if (BaseMesh) m_baseMeshHandedOut = true;
  return BaseMesh;
}

QVRIPolyMesh* QVRTqmMesh2QuadImp::GetPolyMesh() {
  if (PolyMesh) m_polyMeshHandedOut = true;
  return PolyMesh;
}

double QVRTqmMesh2QuadImp::GetMeshSizeParam() {
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " --- QVRTqm return size param = " << SizeParamFromInstantMesh << "\n";
  return SizeParamFromInstantMesh;
}

// A new run replaces the results: one that was handed out belongs to its taker, any other is
// released here.
void QVRTqmMesh2QuadImp::ReleaseBaseMesh() {
  if (BaseMesh && !m_baseMeshHandedOut) BaseMesh->Release();
  BaseMesh = nullptr;
  // Cleared so that the next result starts out as owned by the operator.
  m_baseMeshHandedOut = false;
}

void QVRTqmMesh2QuadImp::ReleasePolyMesh() {
  if (PolyMesh && !m_polyMeshHandedOut) PolyMesh->Release();
  PolyMesh = nullptr;
  m_polyMeshHandedOut = false;
}

void QVRTqmMesh2QuadImp::ReleaseWorkingMesh() {
  // A working mesh that is not owned is merely forgotten. Both members are reset, so a second call
  // does nothing.
  if (OwnsWorkingMesh && _working_polymesh) _working_polymesh->Release();
  _working_polymesh = nullptr;
  OwnsWorkingMesh = false;
}

// Checks and dumps.

int QVRTqmMesh2QuadImp::CheckInput(QVRPWXOutput& out) {
  if (InputPolyMesh) return 0;
  out << "ERROR: Polymesh to convert isn't defined.\n";
  return 2;
}

int QVRTqmMesh2QuadImp::CheckOutput(QVRPWXOutput& out) {
  // One of the two results is enough for success; 2 is the error code, as in CheckInput.
  if (BaseMesh || PolyMesh) return 0;
  out << "ERROR: operator failed.\n";
  return 2;
}

unsigned char QVRTqmMesh2QuadImp::ValidateOutput(QVRPWXStream&, QVRPWXOutput&, int) {
  // Only the presence of a result is tested; stream, output and flag are not used.
  return (BaseMesh || PolyMesh) ? 1 : 0;
}

void QVRTqmMesh2QuadImp::Dump(QVRPWXOutput& out) {
  out << "PWXLevel\t\t: " << PWXLevel << "\n";
  out << "ReplayVersion\t\t: " << iVersion << "\n";
  // The level and the replay version are written even without a mesh, the options are not.
  if (!InputPolyMesh) {
    out << "ERROR: Polymesh to Convert isn't defined.\n";
    return;
  }
  DumpLine(out, "NumberOftargetFaces", NumberOftargetFaces);
  DumpLine(out, "DoNotSubdivideMesh", DoNotSubdivideMesh);
  DumpLine(out, "SharpnessAngle", SharpnessAngle);
  DumpLine(out, "DisableHoleCheck", DisableHoleCheckFlag);
  DumpLine(out, "MeshSizeParam", MeshSizeParam);
  DumpLine(out, "MinMeshSizeParam", MinMeshSizeParam);
  DumpLine(out, "MaxMeshSizeParam", MaxMeshSizeParam);
  DumpLine(out, "FixedMeshSize", FixedMeshSize);
  DumpLine(out, "HasImposedParams", HasImposedParams);
  DumpLine(out, "ModeExtrinsic", ModeExtrinsic);
  DumpLine(out, "Modedominant", Modedominant);
  DumpLine(out, "AlignToBoundaries", AlignToBoundaries);
  DumpLine(out, "NumberOfSmoothIter", NumberOfSmoothIter);
  DumpLine(out, "OnlyRemesh", OnlyRemesh);
  DumpLine(out, "LevelAlignToBoundaries", LevelAlignToBoundaries);
  DumpLine(out, "LevelReduceSingularities", LevelReduceSingularities);
  DumpLine(out, "alignToImposedBoundaries", static_cast<int>(ImposedAlignToBoundaries.size()));
  DumpLine(out, "GenerateAdjMmatrix", GenerateAdjMmatrix);
  DumpLine(out, "HasBordersAlignment", HasBordersAlignment);
  DumpLine(out, "WithSmoothResult", WithSmoothResult);
  DumpLine(out, "TypeOrientationField", TypeOrientationField);
  DumpLine(out, "ThresholdToFillHoles", ThresholdToFillHoles, "%");
  DumpLine(out, "NbOfImposedFixedPts", ImposedFixedPts.Size());
  DumpLine(out, "RemeshingInputRequired", RemeshingInputRequired);
  DumpLine(out, "EnableReprojectionOnOriginalMesh", EnableReprojectionOnOriginalMesh);
  DumpLine(out, "IrregularFacesTreatment", IrregularFacesTreatment);
  DumpLine(out, "MethodOfReFine", MethodOfReFine);
  DumpLine(out, "LevelImproveCpu", LevelImproveCpu);
}

void QVRTqmMesh2QuadImp::DumpOutput(QVRPWXOutput& out) {
  out << "SizeParamFromInstantMesh  : " << SizeParamFromInstantMesh << "\n";
  // The base mesh takes precedence; the poly mesh is described only when there is no base mesh.
  if (BaseMesh) {
    out << "Nbfaces of subdiv       : " << BaseMesh->GetNbFaces() << "\n";
    out << "NbEdges of subdiv       : " << BaseMesh->GetNbEdges() << "\n";
    out << "NbVertices of subdiv    : " << BaseMesh->GetNbVertices() << "\n";
  } else if (PolyMesh) {
    out << "NbFacets of PolyMesh       : " << PolyMesh->GetNbTriangles() << "\n";
    out << "NbVertices of PolyMesh     : " << PolyMesh->GetNbVertices() << "\n";
  }
}

int QVRTqmMesh2QuadImp::compute_bounding_box_of_basemesh(QVRDylMesh* mesh, QVRMathBox& box, QVRMathPoint& low,
                                                         QVRMathPoint& high) {
  // Outputs are reset first, so a return of 1 leaves an empty box and both corners at the origin
  // and not values from an earlier call.
  low = QVRMathPoint(0.0, 0.0, 0.0);
  high = low;
  box = QVRMathBox();
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (!mesh || mesh->GetVertices(vertices) < 1 || !vertices) return 1;
  for (const QVRDylVertex* vertex : vertices->Vector())
    if (vertex) box.AddInside(vertex->GetPoint());
  // Still empty when the list held nothing but null vertices, which counts as failure too.
  if (box.IsEmpty()) return 1;
  box.GetExtremities(low, high);
  return 0;
}

// Factories.

QVRTqmMesh2Quad* QVRTqmCreateMesh2TriQuad(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                          QVRTolerance* tolerance, QVRIPolyMesh* mesh) {
  // Null when memory runs out. The factory stays the caller's and has to outlive the operator's
  // use of it.
  return new (std::nothrow) QVRTqmMesh2QuadImp(factory, configuration, tolerance, mesh);
}

// Selects the remesh-only operator, which brings its own factory; a count below 1 means the mesh's
// own number of triangles.
QVRTqmMesh2Quad* QVRTqmCreateMesh2TriQuad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                          QVRIPolyMesh* mesh, int nbFaces) {
  return new (std::nothrow) QVRTqmMesh2QuadImp(configuration, tolerance, mesh, nbFaces);
}

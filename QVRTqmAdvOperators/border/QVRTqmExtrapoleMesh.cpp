/*
 * Holds the settings, context and results of the mesh extrapolation operator, while the geometric
 * work is done by other methods that read this state. A constructor takes the input, converted
 * from a mesh if need be, then Construct creates the options and results and reads configuration
 * level and resolution from the factory. The setters just store values, so they must come before
 * the run they are to affect. Getters hand out what a run left in the results, under differing
 * ownership: some transfer it, some add a reference, others lend a pointer.
 */
#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmConfigurationRule.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRDylMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMathSetOfPoints.h"

#include <limits>
#include <new>
#include <utility>

namespace {

constexpr char kConfigurationContext[] = "QVRTqmExtrapoleMesh::SetSoftwareConfiguration()";

}  // namespace

QVRTqmExtrapoleMesh::QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_inputPolygon(polygon) {
  // The false flag tells Construct that no configuration was passed, which differs from a caller
  // passing a null one: here the default is taken, there the null is settled by
  // QVRTqmSettleConfiguration.
  Construct(nullptr, false);
}

QVRTqmExtrapoleMesh::QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                         QVRSoftwareConfiguration* configuration)
    : m_factory(factory), m_inputPolygon(polygon) {
  Construct(configuration, true);
}

QVRTqmExtrapoleMesh::QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh) : m_factory(factory) {
  // Must come before Construct, which tests m_inputPolygon to decide whether the operator is
  // usable.
  BuildInputFromPolyMesh(mesh);
  Construct(nullptr, false);
}

QVRTqmExtrapoleMesh::QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh,
                                         QVRSoftwareConfiguration* configuration)
    : m_factory(factory) {
  BuildInputFromPolyMesh(mesh);
  Construct(configuration, true);
}

// The mesh's live vertices and triangles under new dense numbers: a mesh with numbering gaps or a
// lowest number other than 1 gives the same triangles.
void QVRTqmExtrapoleMesh::BuildInputFromPolyMesh(QVRIPolyMesh* mesh) {
  if (!m_factory || !mesh) return;
  PolyMeshToFyrPolygon_(m_factory, mesh, m_inputPolygon);
  if (!m_inputPolygon) QVRTqmBorderAlwaysOut() << " Pb dans GetPolyMesh " << "\n";
}

// The options are copied value by value, so the borrowed tooling and support pointers of both
// operators name the same objects. Computed polygons, constraints and flows are not copied, just
// the settings: two operators therefore do not give back the same polygon twice, and a copy needs
// its own run to have results.
QVRTqmExtrapoleMesh::QVRTqmExtrapoleMesh(const QVRTqmExtrapoleMesh& other)
    : m_factory(other.m_factory),
      m_inputPolygon(other.m_inputPolygon),
      m_usable(other.m_usable),
      m_options(std::make_unique<Options>(*other.m_options)),
      m_results(std::make_unique<Results>()) {
  m_results->CopySettings(*other.m_results);
}

QVRTqmExtrapoleMesh& QVRTqmExtrapoleMesh::operator=(const QVRTqmExtrapoleMesh& other) {
  if (this == &other) return *this;
  // Must precede the change of m_factory, because the polygons are given back to the factory that
  // this operator used until now.
  ReleaseResults();
  m_factory = other.m_factory;
  m_inputPolygon = other.m_inputPolygon;
  m_usable = other.m_usable;
  *m_options = *other.m_options;
  // Dropping the old Results also frees what ReleaseResults leaves alone, such as the hull and the
  // drive with its flow arrays. Pointers lent earlier by GetHullResult or GetGradientFlow are dead
  // from here on.
  m_results = std::make_unique<Results>();
  m_results->CopySettings(*other.m_results);
  return *this;
}

QVRTqmExtrapoleMesh::~QVRTqmExtrapoleMesh() { ReleaseResults(); }

// Gives back the polygons and records the operator still owns; the holders release the rest.
void QVRTqmExtrapoleMesh::ReleaseResults() {
  Results& r = *m_results;
  // areaOwned is cleared once GetExtrapolateArea has handed the polygon out; it is then the
  // caller's and is not removed here. The constraints follow the same scheme with one flag for
  // both.
  if (m_factory && r.areaPolygon && r.areaOwned) m_factory->Remove(r.areaPolygon, 1);
  r.areaPolygon = nullptr;
  if (r.constraintsOwned) {
    if (r.firstConstraint) r.firstConstraint->Release();
    if (r.secondConstraint) r.secondConstraint->Release();
  }
  r.firstConstraint = r.secondConstraint = nullptr;
  if (m_factory) {
    for (QVRGeoObject* owned : {static_cast<QVRGeoObject*>(r.polygon), static_cast<QVRGeoObject*>(r.polygon2),
                                static_cast<QVRGeoObject*>(r.polygon3), static_cast<QVRGeoObject*>(r.callerCopy),
                                static_cast<QVRGeoObject*>(r.repaired),
                                static_cast<QVRGeoObject*>(r.firstScan),
                                static_cast<QVRGeoObject*>(r.secondScan)})
      if (owned) m_factory->Remove(owned, 1);
  }
  // Clearing the pointers makes a second call harmless. finalPolygon is not in the list, since it
  // stays with the factory.
  r.polygon = r.polygon2 = r.polygon3 = r.callerCopy = r.repaired = nullptr;
  r.firstScan = r.secondScan = nullptr;
  // The flattening object owns polygon1 and domainPolygon, so they are gone after this reset and
  // their pointers are just cleared, not removed through the factory.
  r.flattening.reset();
  r.polygon1 = r.domainPolygon = nullptr;
}

void QVRTqmExtrapoleMesh::Construct(QVRSoftwareConfiguration* configuration, bool given) {
  // Both objects are created before the checks below, because the setters, getters and destructor
  // dereference them even on an operator that stays unusable.
  m_options = std::make_unique<Options>();
  m_results = std::make_unique<Results>();
  Results& r = *m_results;
  if (!m_factory || !m_inputPolygon) {
    // The platform's null-pointer error is recorded, not thrown: the operator stays unusable.
    QVRTqmBorderAlwaysOut() << " QVRTqmExtrapoleMesh : null factory or input " << "\n";
    return;
  }
  m_usable = true;
  if (given) {
    r.configuration = QVRTqmSettleConfiguration(configuration, r.configurationOwned);
    // True when the settled configuration is the very object the caller passed; a substitute
    // leaves it false.
    r.configurationKept = r.configuration == configuration;
  } else {
    r.configuration = QVRTqmDefaultConfiguration(r.configurationOwned);
  }
  ReadConfigurationLevel();
  const QVRTolerance* tolerance = m_factory->GetToleranceObject();
  if (!tolerance) tolerance = QVRGetDefaultTolerance();
  if (!tolerance->IsValid()) QVRToleranceError(tolerance);
  // Kept with its square so that later steps can compare squared distances without a root.
  r.resolution = m_factory->GetResolution(0);
  r.squaredResolution = r.resolution * r.resolution;
  QVRTqmBorderAlwaysOut() << " Print Current Scale " << r.currentScale << "\n";
}

void QVRTqmExtrapoleMesh::ReadConfigurationLevel() {
  Results& r = *m_results;
  r.configurationLevel = GetPWXLevel(r.configuration, kConfigurationContext);
  // Two behaviours exist: 2 from the named configuration level upwards, 1 for anything older. The
  // setting travels with copies through CopySettings.
  r.behaviourLevel = r.configurationLevel >= QVRPWXVersionLevel_TerrainSurface_RespectNumberOfFacesKv07 ? 2 : 1;
}

// Options.

void QVRTqmExtrapoleMesh::SetExtrapolatePolygon(double ratio, int marginMode) {
  m_options->ratio = ratio;
  m_options->marginMode = marginMode;
  // Set at once, not at the end of a run, so MeshIsExtrapolated already answers 1 after this call.
  // A ratio of zero or less leaves the flag as it was.
  if (ratio > 0.0) m_results->meshExtrapolated = 1;
}
void QVRTqmExtrapoleMesh::ComputeSubdivision(bool compute) { m_options->computeSubdivision = compute; }
void QVRTqmExtrapoleMesh::ComputeOnlyPolygon2D(bool only2D) { m_options->only2D = only2D; }
void QVRTqmExtrapoleMesh::ClosedInternalBorder(bool closed) { m_options->closedInternalBorder = closed; }
void QVRTqmExtrapoleMesh::SetCircularMode(bool circular) { m_options->circularMode = circular; }
// Type 1 sets the gradient count and any other value the isoparametric one. activeSupport is
// shared by both kinds, so the last call decides it.
void QVRTqmExtrapoleMesh::SetNumberOfFlows(int type, int number, bool activeSupport) {
  (type == 1 ? m_options->numberOfFlowsGrd : m_options->numberOfFlowsIso) = number;
  m_options->activeSupport = activeSupport;
}
void QVRTqmExtrapoleMesh::SetHomogeneFaces(int rule) { m_options->homogeneFaces = rule; }
void QVRTqmExtrapoleMesh::SetMinUMinV(int value) {
  // Records that the value was chosen by the caller, since an explicit 12 could not be told from
  // the default otherwise.
  m_options->minUMinVSet = true;
  m_options->minUMinV = value;
}
void QVRTqmExtrapoleMesh::SetLevelOfExtrapolation(int level) {
  m_options->level = level;
  // Any level other than 1 raises the flag, and going back to 1 lowers it again.
  m_options->levelFlag = level != 1;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(); out && m_options->levelFlag)
    *out << " Activation du Level 2DTo3D " << "\n";
}
void QVRTqmExtrapoleMesh::SetPlanarCase(QVRMathPlane& plane) {
  m_options->planar = true;
  m_options->planarPlane = plane;
}
void QVRTqmExtrapoleMesh::SetAutoClosedHoles(bool autoClosed) { m_options->autoClosedHoles = autoClosed; }
void QVRTqmExtrapoleMesh::CivilEngContext(bool civil) { m_options->civilEngineering = civil; }
void QVRTqmExtrapoleMesh::PzrContext(bool pzr) { m_options->pzr = pzr; }
void QVRTqmExtrapoleMesh::ToolingContext(int mode, double* values, QVRMathDirection* direction, double distance,
                                         int second) {
  QVRTqmExtrapoleMesh::Options& o = *m_options;
  o.tooling = true;
  o.toolingMode = mode;
  // The values and the direction are kept as pointers, not copied: the caller must keep both alive
  // for as long as this operator or a copy of it may run.
  o.toolingValues = values;
  o.toolingDirection = direction;
  o.toolingDistance = distance;
  o.toolingSecond = second;
}
void QVRTqmExtrapoleMesh::ForceTheLargestBorderToBeConstraint(bool value) {
  // Two fields are needed: this one says that the caller made the request, the next one what was
  // requested.
  m_options->forceLargestBorder = true;
  m_options->forceLargestBorderValue = value;
}
void QVRTqmExtrapoleMesh::ForceBordersToBeConstraints() { m_options->forceBorders = true; }
void QVRTqmExtrapoleMesh::ForceSmoothingMesh(bool smooth) { m_options->forceSmoothing = smooth; }
void QVRTqmExtrapoleMesh::SetGenerateGridBaseMesh() { m_options->gridBaseMesh = true; }
void QVRTqmExtrapoleMesh::SetRemoveThinTriangles() { m_options->removeThinTriangles = true; }
void QVRTqmExtrapoleMesh::SetEnableRefinement(bool refine) { m_options->refinement = refine; }
void QVRTqmExtrapoleMesh::SetComputeP2QMappingOperator() { m_options->computeMapping = true; }
void QVRTqmExtrapoleMesh::SetSupportForExtrapolation(QVRFyrPolygon* support) { m_options->support = support; }

// Results.

QVRDylMesh* QVRTqmExtrapoleMesh::GetBaseMesh() {
  QVRDylMesh* mesh = m_results->baseMesh.Get();
  // The added reference is the caller's and must be released by the caller; the operator keeps its
  // own. Null when there is no base mesh.
  if (mesh) mesh->AddRef();
  return mesh;
}

QVRKyvSubdivisionMappingOperator* QVRTqmExtrapoleMesh::GetP2QSubdivisionMappingOperator() {
  QVRKyvSubdivisionMappingOperator* mapping = m_results->mapping.Get();
  if (mapping) mapping->AddRef();
  return mapping;
}

QVRFyrPolygon* QVRTqmExtrapoleMesh::GetExtrapolatePolygon() { return m_results->finalPolygon; }

QVRIPolyMesh* QVRTqmExtrapoleMesh::GetExtrapolatePolyMesh() {
  QVRIPolyMesh* view = nullptr;
  if (m_results->finalPolygon && !m_results->finalPolygon->GetPolyMesh(view)) view = nullptr;
  return view;
}

QVRFyrPolygon* QVRTqmExtrapoleMesh::GetExtrapolateArea() {
  // Computed at the first request and reused afterwards. Calling this hands the polygon over: the
  // operator keeps the pointer but no longer removes it.
  if (!m_results->areaPolygon) compute_ExtrapolatedArea();
  m_results->areaOwned = false;
  return m_results->areaPolygon;
}

QVRFyrPolygon* QVRTqmExtrapoleMesh::GetExtrapolateArea(QVRListPtrQVRTqmP2QConstraint& constraints) {
  Results& r = *m_results;
  // Unlike the overload without arguments, this one computes nothing, so the area is null if it
  // was not built before. The constraints are appended to whatever the list already holds, and
  // they pass to the caller together with the polygon.
  if (r.firstConstraint) constraints.Append(r.firstConstraint);
  if (r.secondConstraint) constraints.Append(r.secondConstraint);
  r.areaOwned = false;
  r.constraintsOwned = false;
  return r.areaPolygon;
}

// Each closed border is its x, y, z triples followed by one separator value.
void QVRTqmExtrapoleMesh::GetFillHoleBorder(int& n, QVRRawColldouble*& lists) {
  Results& r = *m_results;
  const QVRRawColldouble& all = r.fillHoleBorders;
  const double separator = std::numeric_limits<double>::max();
  n = 0;
  // The last entry closes a border even if it is the separator, and counts once. With two
  // one-point borders, x y z S x y z S, entries 4 and 8 match and n is 2.
  for (int i = 1; i <= all.Size(); ++i)
    if (all[i] == separator || i == all.Size()) ++n;
  r.splitFillHoleBorders.reset(n > 0 ? new QVRRawColldouble[n] : nullptr);
  int list = 0;
  // Stops before the last entry, the closing separator, which would otherwise move list to n, one
  // past the array. In the example above list goes to 1 at entry 4 and stays there.
  for (int i = 1; i < all.Size(); ++i) {
    if (all[i] == separator)
      ++list;
    else
      r.splitFillHoleBorders[list].Append(all[i]);
  }
  // The array stays with the operator and is replaced by the next call, so the caller must not
  // delete it. With no border recorded it is null and n is 0.
  lists = r.splitFillHoleBorders.get();
}

void QVRTqmExtrapoleMesh::GetGradientFlow(int& count, int*& sizes, QVRMathPoint***& points) {
  // Lends the arrays without copying: they belong to the last drive of the base mesh operator and
  // the caller must not free them.
  count = m_results->grdFlows.count;
  sizes = m_results->grdFlows.sizes;
  points = m_results->grdFlows.points;
}

void QVRTqmExtrapoleMesh::GetIsoparametricFlow(int& count, int*& sizes, QVRMathPoint***& points) {
  count = m_results->isoFlows.count;
  sizes = m_results->isoFlows.sizes;
  points = m_results->isoFlows.points;
}

QVRMathSetOfPoints* QVRTqmExtrapoleMesh::GetHullResult() { return m_results->hull.get(); }

void QVRTqmExtrapoleMesh::GetInfos(QVRRawCollint& firstBorder, QVRMathPoint& seedPoint, int& seedVertex,
                                   unsigned char& planar, unsigned char& elementary, unsigned char& distanceRoute) {
  const Results& r = *m_results;
  // Appended, so a list that is not empty on entry keeps its contents; the other outputs are
  // overwritten.
  firstBorder.Append(r.firstBorderVertices);
  seedPoint = r.flowSeedPoint;
  seedVertex = r.flowSeedVertex;
  planar = m_options->planar ? 1 : 0;
  elementary = m_options->elementary ? 1 : 0;
  distanceRoute = r.distanceRoute;
}

// Allocates a new plane at each call, which the caller must delete; null if the allocation fails.
QVRMathPlane* QVRTqmExtrapoleMesh::GetMathPlane() { return new (std::nothrow) QVRMathPlane(m_results->domainPlane); }

void QVRTqmExtrapoleMesh::GetCharacteristic(double& inputArea, double& resultArea, int& holes,
                                            unsigned char& repaired) {
  inputArea = m_results->inputArea;
  resultArea = m_results->resultArea;
  holes = m_results->numberOfHoles;
  repaired = m_results->borderRepaired;
}

void QVRTqmExtrapoleMesh::GetCPUInfos(double& t1, double& t2, double& t3) {
  t1 = m_results->timings[0];
  t2 = m_results->timings[1];
  t3 = m_results->timings[2];
}

unsigned char QVRTqmExtrapoleMesh::IsNumberOfFacesReached() { return m_results->numberOfFacesReached; }
unsigned char QVRTqmExtrapoleMesh::MeshIsExtrapolated() { return m_results->meshExtrapolated; }

// Number of border loops and sum of the triangle areas.
void QVRTqmExtrapoleMesh::ComputeAreaOfMesh(QVRFyrPolygon* polygon, int& borders, double& area) {
  borders = 0;
  area = 0.0;
  if (!polygon || !m_factory) return;
  QVRTqmPolygonSession session(polygon);
  if (QVRFyrSetOfScans* set = polygon->GetBorders()) {
    borders = set->GetNbScans();
    // GetBorders hands over a set of scans that must be given back to the factory once counted.
    m_factory->Remove(set, 1);
  }
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    double p[3][3];
    // A number for which no triangle is returned is skipped and adds nothing to the area.
    if (!polygon->GetTriangle(t, c)) continue;
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    double a = 0.0;
    TriangleArea_(p[0], p[1], p[2], a);
    area += a;
  }
}

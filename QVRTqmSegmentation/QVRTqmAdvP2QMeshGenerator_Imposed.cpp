// Two-pass road of the region-by-region generator: constraints and flow lines of every region,
// then the flows through the boundary end points, then base meshes from those flows alone.

#include "QVRTqmAdvP2QMeshGenerator.h"

#include "QVRTqmAdvP2QQhnData.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmP2QConstraintsGenerator.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTimes.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kBoundarySamples = 5;
constexpr int kQhnTimer = 0;

using ConstraintsHolder = QVRTqmRefHolder<QVRTqmP2QConstraintsGenerator>;

using MeshHolder = QVRTqmRefHolder<QVRDylMesh>;

void ReleaseRecords(QVRListPtrQVRTqmP2QFlowImposedPoint& points) {
  for (QVRTqmP2QFlowImposedPoint* p : points.Vector())
    if (p) p->Release();
  points.RemoveAll();
}

// The driver's flow-end points of its last imposed-flow run, taken and released.
void TakeFlowEnds(QVRTqmPolygonToBaseMesh* driver, QVRTqmAdvP2QQhnData* data) {
  QVRListPtrQVRTqmP2QFlowImposedPoint ends;
  driver->GetImposedFlowEndPoints(ends);
  // RecordFlowEnds copies coordinates only, so the records can be released right after it. Null
  // data, as on the failure paths, drops the ends.
  if (data) data->RecordFlowEnds(ends);
  ReleaseRecords(ends);
}

// Time since the last QVRResetTimes of the same timer, so a phase must reset it before it starts.
// A reading of 2500 comes back as 2.5; the cpu value is not used.
double ElapsedSeconds() {
  double elapsed = 0.0, cpu = 0.0;
  QVRGetTimes(kQhnTimer, elapsed, cpu);
  return elapsed / 1000.0;
}

// Everything one run holds per region: drivers and working data go with the run.
struct RegionWork {
  std::vector<std::unique_ptr<QVRTqmPolygonToBaseMesh>> drivers;
  std::vector<std::unique_ptr<QVRTqmAdvP2QQhnData>> data;
};

}  // namespace

// Each pass goes over the regions before the next one begins. A failure in pass 1 is held until
// every region has been tried, unless it is fatal; one in pass 1b ends the run at once; one in
// pass 2 is recorded while the loop goes on.
QVRDylDiag QVRTqmAdvP2QMeshGenerator::RunMeshGenerationQhn() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  RegionArray regionArray(nullptr, &std::free);
  int nbRegions = 0;
  if (const QVRDylDiag started = StartRun(regionArray, nbRegions, false); started != QVRDylDiag_OK) return started;
  QVRTqmMeshRegion** regions = regionArray.get();
  // The region polygons stay with the connexity, which removes them with itself.
  std::vector<QVRFyrPolygon*> polygons(static_cast<size_t>(nbRegions), nullptr);
  for (int k = 0; k < nbRegions; ++k) polygons[k] = regions[k] ? regions[k]->GetSubPolygon() : nullptr;
  const int capacity = std::max(m_connexity->GetNbMaxBoundaries(), 1);
  std::vector<const QVRTqmMeshRegionBoundary*> boundaries(static_cast<size_t>(capacity), nullptr);
  const QVRTqmMeshRegionBoundary** array = boundaries.data();
  // Declared after polygons because each data entry keeps a pointer to that vector's storage
  // (SetSource): the entries are destroyed first, and the vector must not be resized in the
  // meantime.
  RegionWork work;
  work.drivers.resize(static_cast<size_t>(nbRegions));
  work.data.resize(static_cast<size_t>(nbRegions));
  for (int k = 0; k < nbRegions; ++k) {
    if (!regions[k] || !polygons[k]) continue;
    const int n = m_connexity->GetBoundaries(regions[k], array, capacity);
    work.data[k].reset(new (std::nothrow) QVRTqmAdvP2QQhnData(polygons[k]));
    if (!work.data[k]) return QVRDylDiag_NoMemory;
    work.data[k]->SetSource(nbRegions, polygons.data());
    work.data[k]->SetBoundaries(n, array);
  }

  // Boundary samples, given to both side regions.
  QVRStartLibServices();
  QVRResetTimes(kQhnTimer);
  for (int j = 1; j <= m_nbBoundaries; ++j) {
    const QVRTqmMeshRegionBoundary* boundary = m_connexity->GetBoundary(j);
    if (!boundary) continue;
    QVRTqmMeshRegion* sides[2] = {nullptr, nullptr};
    boundary->GetSideRegions(sides[0], sides[1]);
    if (!sides[0] || !sides[1]) return QVRDylDiag_NoMemory;
    QVRMathPoint samples[kBoundarySamples];
    int made = 0;
    Discretization(boundary, kBoundarySamples, made, samples);
    // A side region is matched to its data through its polygon pointer. When both sides share one
    // polygon, the second AddPoints finds the boundary already sampled and changes nothing.
    for (QVRTqmMeshRegion* side : sides)
      for (int k = 0; k < nbRegions; ++k)
        if (polygons[k] && polygons[k] == side->GetSubPolygon() && work.data[k])
          work.data[k]->AddPoints(boundary, made, samples);
  }
  for (auto& data : work.data)
    if (data && data->HasFlaggedBoundary()) data->GatherFlaggedPoints();
  out << "\n" << "     Temps pour discretization des boundaries   = " << ElapsedSeconds() << "\n" << "\n";

  // Pass 1: constraints, field and flow lines of every region.
  QVRResetTimes(kQhnTimer);
  for (int k = 0; k < nbRegions; ++k) {
    // The set-up above skips a region without polygon, but from here on each region must have one,
    // since the later passes use polygons[k] and work.data[k] without a test.
    if (!regions[k] || !polygons[k]) return QVRDylDiag_NoMemory;
    out << "TAG du poly courant: " << polygons[k]->GetTag() << "\n";
    bool fatal = false;
    QVRTqmPolygonToBaseMesh* driver = nullptr;
    const QVRDylDiag prepared = PrepareRegionQhn(regions[k], work.data[k].get(), driver, fatal);
    // Taken over before the tests below, so the driver is freed on every way out. It is null when
    // preparation failed.
    work.drivers[k].reset(driver);
    if (fatal) return prepared;
    if (prepared != QVRDylDiag_OK) RecordFailure(k, polygons[k], -1.0, -1.0);
  }
  auto failedPass = [&] {
    out << "\n_____________ NBRE D'ECHECS P2Q: " << m_nbSubMeshErrors << " _____________\n\n";
    return QVRDylDiag_OperationFailed;
  };
  // The next passes call the drivers without a null test, and a region that failed above has none.
  if (m_nbSubMeshErrors > 0) return failedPass();
  out << "\n" << "     Temps pour : Calcul des contraintes + Solveur   = " << ElapsedSeconds() << "\n" << "\n";

  // Pass 1b: the far ends of the flows through the boundary end points.
  for (int k = 0; k < nbRegions; ++k) {
    QVRTqmAdvP2QQhnData* data = work.data[k].get();
    QVRTqmPolygonToBaseMesh* driver = work.drivers[k].get();
    const int n = m_connexity->GetBoundaries(regions[k], array, capacity);
    QVRListPtrQVRTqmP2QFlowImposedPoint points;
    QVRDylDiag status = ComputeInsertionPointsQhn(polygons[k], array, n, points);
    if (status != QVRDylDiag_OK) {
      out << "@@@@ Echec de ComputeInsertionPointsQhn pour le QVRFyrPolygon #" << polygons[k]->GetTag();
      ReleaseRecords(points);
      RecordFailure(k, polygons[k], -1.0, -1.0);
      return failedPass();
    }
    // Copied before TakeFlowEnds records the ends of this run. Done afterwards, a point lying on
    // one of those ends would be skipped by AddImposedPoints.
    data->AddImposedPoints(points);
    status = QVRTqmGuardedCall(1, [&] { return static_cast<int>(RunP2QQhn(driver, points, 0)); }) != 0
                 ? QVRDylDiag_OperationFailed
                 : QVRDylDiag_OK;
    // Released ahead of the status test so that success and failure share it; data has records of
    // its own.
    ReleaseRecords(points);
    if (status != QVRDylDiag_OK) {
      out << "@@@@ Echec de création du base mesh pour le QVRFyrPolygon #" << polygons[k]->GetTag()
          << ", Diag = " << ToString(status) << "\n";
      TakeFlowEnds(driver, nullptr);
      RecordFailure(k, polygons[k], driver->GetDistance(1), driver->GetDistance(2));
      return failedPass();
    }
    TakeFlowEnds(driver, data);
  }
  out << "\n_____________ DEUXIEME PASSAGE OK _____________ " << "\n";

  // Pass 2: base meshes from the imposed flows alone.
  int failedMeshes = 0;
  m_meshesBuilt = true;
  for (int k = 0; k < nbRegions; ++k) {
    out << "TAG du poly courant: " << polygons[k]->GetTag() << "\n";
    const int n = m_connexity->GetBoundaries(regions[k], array, capacity);
    QVRTqmPolygonToBaseMesh* driver = work.drivers[k].get();
    // Read now because the driver is destroyed before RecordFailure needs the two distances.
    const double gradient = driver->GetDistance(1), iso = driver->GetDistance(2);
    const QVRDylDiag status = BuildRegionQhn(driver, work.data[k].get(), array, n);
    work.drivers[k].reset();
    if (status == QVRDylDiag_OK) continue;
    ++failedMeshes;
    RecordFailure(k, polygons[k], gradient, iso);
  }
  out << "\n______ NBRE D'ECHECS P2Q: " << failedMeshes << " \n\n";
  out << "\n______ NBRE D'ECHECS CHECK JOIN:" << m_nbSubMeshErrors << " \n\n";
  if (m_nbSubMeshErrors == 0) return QVRDylDiag_OK;
  out << "@@@ Error, Diag is " << ToString(QVRDylDiag_OperationFailed) << "\n";
  return QVRDylDiag_OperationFailed;
}

// Makes the region's driver, gives it the constraints and computes its flow lines. driver is set
// only on full success; on any other return it is null and a half-made driver is destroyed here.
// fatal tells the caller to end the run instead of going on to the next region.
QVRDylDiag QVRTqmAdvP2QMeshGenerator::PrepareRegionQhn(QVRTqmMeshRegion* region, QVRTqmAdvP2QQhnData* data,
                                                       QVRTqmPolygonToBaseMesh*& driver, bool& fatal) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  QVRFyrPolygon* polygon = region->GetSubPolygon();
  driver = nullptr;
  QVRTqmP2QConstraintsGenerator* generator = nullptr;
  if (const QVRDylDiag generated = GenerateConstraints(region, generator, fatal); generated != QVRDylDiag_OK)
    return generated;
  ConstraintsHolder constraints = ConstraintsHolder::Adopt(generator);
  std::unique_ptr<QVRTqmPolygonToBaseMesh> made(QVRTqmCreatePolygonToBaseMesh(m_factory, polygon, m_configuration));
  // Raised only around this test, so that a missing driver ends the run while a failure further
  // down costs just this region.
  fatal = true;
  if (!made) return QVRDylDiag_OperatorNotCreated;
  fatal = false;
  if (!constraints->GetConstraintsAreSet()) {
    out << "@@@@ Echec ds Chargement Constraintes pour le QVRFyrPolygon #" << polygon->GetTag();
    return QVRDylDiag_OperationFailed;
  }
  made->SetAutoConstraintMode(false);
  QVRListPtrQVRTqmP2QConstraint* list = nullptr;
  constraints->GetListOfConstraints(list);
  for (int i = 1; list && i <= list->Size(); ++i)
    if ((*list)[i]) made->AddConstraint((*list)[i]);
  // data takes its own reference on each constraint, which lets the generator go on the next line;
  // list must not be used after that.
  if (data) data->AddConstraint(list);
  constraints.Reset();
  made->SetDiscretizationBoundary(true);
  const int flows = QVRTqmGuardedCall(1, [&] { return made->Run_ComputeFlowLines(); });
  if (flows != 0) {
    out << "@@@@ Echec de SKYLINE pour le QVRFyrPolygon #" << polygon->GetTag()
        << ", Diag = " << ToString(static_cast<QVRDylDiag>(flows)) << "\n";
    return QVRDylDiag_OperationFailed;
  }
  driver = made.release();
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::BuildRegionQhn(QVRTqmPolygonToBaseMesh* driver, QVRTqmAdvP2QQhnData* data,
                                                     const QVRTqmMeshRegionBoundary** boundaries, int n) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  if (!driver || !data) {
    out << "@@@@ Operateur null in file " << __FILE__ << ", line " << __LINE__ << "\n";
    return QVRDylDiag_MissingOperator;
  }
  QVRFyrPolygon* polygon = data->GetPolygon();
  QVRListPtrQVRTqmP2QFlowImposedPoint* imposed = nullptr;
  data->GetImposedPoints(imposed);
  // Second references to the records of data, so that this list can be released like any other.
  // PointsRelease does it on each return below.
  QVRListPtrQVRTqmP2QFlowImposedPoint points;
  for (QVRTqmP2QFlowImposedPoint* p : imposed->Vector())
    if (p) {
      p->AddRef();
      points.Append(p);
    }
  struct PointsRelease {
    QVRListPtrQVRTqmP2QFlowImposedPoint& points;
    ~PointsRelease() { ReleaseRecords(points); }
  } pointsRelease{points};
  driver->SetNbFlows(1, 0);
  driver->SetNbFlows(2, 0);
  driver->SetSplitOptions(false, 0.0);
  driver->SetDiscardHoleFill(true);
  out << "---------- Lancement du RunP2Q ------------\n";
  const int converted = QVRTqmGuardedCall(1, [&] { return static_cast<int>(RunP2QQhn(driver, points, 1)); });
  if (converted != 0) {
    // 1 is the value given to QVRTqmGuardedCall and is mapped to a failed operation; any other
    // non-zero value is a diagnostic of RunP2QQhn cast back.
    const QVRDylDiag diag = converted == 1 ? QVRDylDiag_OperationFailed : static_cast<QVRDylDiag>(converted);
    out << "@@@@ Echec de création du base mesh pour le QVRFyrPolygon #" << polygon->GetTag()
        << ", Diag = " << ToString(diag) << "\n";
    TakeFlowEnds(driver, nullptr);
    return diag;
  }
  TakeFlowEnds(driver, data);
  const auto mesh = MeshHolder::Adopt(driver->GetBaseMesh());
  if (!mesh) {
    out << "@@@@@ Erreur: pas de mesh dans QVRTqmPolygonToBaseMesh::GetBaseMesh()\n";
    return QVRDylDiag_NoMesh;
  }
  // These pointers lead into the records of points, which PointsRelease releases only after the
  // return expression has been evaluated.
  std::vector<const double*> ends;
  for (QVRTqmP2QFlowImposedPoint* point : points.Vector()) ends.push_back(point->GetCoordinates());
  return AcceptRegionMesh(polygon, boundaries, n, mesh.Get(), ends);
}

// insert 0 traces the imposed flows and nothing else, as pass 1b needs their ends only. Any other
// value runs the whole chain in fixed order: iso, gradient, imposed flows, intersection, base
// mesh. An empty list skips the imposed flows and is no error.
QVRDylDiag QVRTqmAdvP2QMeshGenerator::RunP2QQhn(QVRTqmPolygonToBaseMesh* driver,
                                                QVRListPtrQVRTqmP2QFlowImposedPoint& points, unsigned char insert) {
  if (!driver) return QVRDylDiag_MissingOperator;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  if (!insert) {
    if (!points.IsEmpty()) driver->RunImposedFlows(&points, false);
    return QVRDylDiag_OK;
  }
  if (driver->RunIso() != 0) {
    out << "@@@@@@@ Erreur dans RunIso de QVRTqmPolygonToBaseMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  if (driver->RunGrd() != 0) {
    out << "@@@@@@@ Erreur dans RunGrd de QVRTqmPolygonToBaseMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  if (!points.IsEmpty()) driver->RunImposedFlows(&points, true);
  if (driver->Run_Intersection() != 0 || driver->Run_CreateBaseMesh(true) != 0) {
    out << "@@@@@@@ Erreur dans un des Run de QVRTqmPolygonToBaseMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  return QVRDylDiag_OK;
}

// Makes two records per boundary end point, one for each flow type, so 4 end points give 8
// records. The list is emptied without a release, so it must come in owning nothing; after a
// failure it may hold records that the caller has to release.
QVRDylDiag QVRTqmAdvP2QMeshGenerator::ComputeInsertionPointsQhn(QVRFyrPolygon* polygon,
                                                                const QVRTqmMeshRegionBoundary** boundaries, int n,
                                                                QVRListPtrQVRTqmP2QFlowImposedPoint& points) {
  points.RemoveAll();
  if (!polygon || !boundaries) return QVRDylDiag_MissingArgument;
  std::vector<QVRMathPoint> ends;
  std::vector<int> numbers;
  if (!EndPoints(boundaries, n, ends, &numbers)) return QVRDylDiag_NoMemory;
  for (size_t k = 0; k < ends.size(); ++k) {
    double xyz[3] = {ends[k].x(), ends[k].y(), ends[k].z()};
    for (QVRTqmTypeOfFlow type : {QVRTqmIsoFlow, QVRTqmGradientFlow}) {
      QVRTqmP2QFlowImposedPoint* point = QVRTqmCreateP2QFlowImposedPoint(xyz, type);
      if (!point) return QVRDylDiag_NoMemory;
      // numbers[k] belongs to ends[k] and is a point number, so it is first turned into a vertex
      // number of this polygon.
      point->SetPositionOnPolygon(0, polygon->GetVertexOfPoint(numbers[k]), -1);
      points.Append(point);
    }
  }
  return QVRDylDiag_OK;
}

void QVRTqmAdvP2QMeshGenerator::RemoveInsertionPointsQhn(QVRListPtrQVRTqmP2QFlowImposedPoint& points) {
  ReleaseRecords(points);
}

// Walks the boundary's vertices and picks up to wanted of them about one step apart, starting with
// the first and finishing with the last. made stays 0 when an input is missing or no vertex can be
// located. samples must have room for wanted points.
void QVRTqmAdvP2QMeshGenerator::Discretization(const QVRTqmMeshRegionBoundary* boundary, int wanted, int& made,
                                               QVRMathPoint* samples) {
  made = 0;
  if (!m_factory || !samples || !boundary || wanted < 1) return;
  QVRTqmMeshRegion* first = nullptr;
  QVRTqmMeshRegion* second = nullptr;
  boundary->GetSideRegions(first, second);
  if (!first || !second) return;
  QVRFyrPolygon* polygon = second->GetSubPolygon() ? second->GetSubPolygon() : first->GetSubPolygon();
  const QVRRawCollint* indexes = nullptr;
  if (!polygon || boundary->GetVerticesIndexes(indexes) < 1 || !indexes) return;
  std::vector<QVRMathPoint> positions;
  for (int p : indexes->Vector()) {
    QVRMathPoint position;
    if (polygon->GetVertexCoordinates(polygon->GetVertexOfPoint(p), position)) positions.push_back(position);
  }
  if (positions.empty()) return;
  const double tolerance = m_factory->GetResolution();
  // Length 12 and 5 samples give a step of 3. With a single sample the step is 0 and the walk
  // below is skipped.
  const double step = wanted > 1 ? boundary->GetLength() / (wanted - 1) : 0.0;
  // The first position within the tolerance, else the nearest.
  auto snap = [&](const QVRMathPoint& s) {
    // positions is not empty here, so index 0 is a valid fallback. Returning a vertex position
    // keeps the samples on the boundary's own vertices.
    size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (size_t j = 0; j < positions.size(); ++j) {
      const double d = positions[j].DistanceTo(s);
      if (d <= tolerance) return positions[j];
      if (d < best) best = d, nearest = j;
    }
    return positions[nearest];
  };
  samples[made++] = positions.front();
  size_t from = 1;
  while (made < wanted && from < positions.size() && step > 0.0) {
    const QVRMathPoint s = samples[made - 1];
    double sum = 0.0;
    QVRMathPoint previous = s;
    size_t j = from;
    // Adds up the path from the last sample until it covers one step. With vertices at 0, 5 and 12
    // and a step of 3, it stops at 5, aims at 3 and snaps to 5, the nearest.
    for (; j < positions.size(); ++j) {
      sum += previous.DistanceTo(positions[j]);
      previous = positions[j];
      if (sum >= step) break;
    }
    if (j == positions.size()) break;
    from = j + 1;
    const double reach = positions[j].DistanceTo(s);
    // The path came back onto the last sample, and the division below would blow up. from has
    // already moved on, so the loop still ends.
    if (reach <= 1e-9) continue;
    samples[made++] = snap(s + (positions[j] - s) * (step / reach));
  }
  if (made < wanted) QVRTqmSegmentationAlwaysOut() << " iNbreOfDiscrPts - comp  = " << wanted - made << "\n";
  // made is at least 1 here. The last sample is replaced by the last vertex, so the boundary's end
  // is kept even when the walk fell short: for vertices 0, 5 and 12 the walk gives 0, 5, 5 and the
  // result is 0, 5, 12.
  samples[made - 1] = positions.back();
}

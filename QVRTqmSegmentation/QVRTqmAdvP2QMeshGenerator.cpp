#include "QVRTqmAdvP2QMeshGenerator.h"

#include "QVRTqmBorderEdgeCut.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmP2QConstraintsGenerator.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylNormalFace.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRKyvExtrapoleOperator.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"
#include "QVRMathVector.h"
#include "QVRSubdivMesh.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double kSamePoint = 1e-6;
constexpr short kBorderEdgeTag = 999;
// Rounds of flow requests of the regions that cannot follow.
constexpr int kRequestRounds = 3;
// Held loops: the farthest a boundary may stray from the chord between two gradient flow
// ends, as a share of the polygon's diagonal, and the most pieces a stretch is cut into.
constexpr double kHeldChordShare = 0.003;
constexpr int kHeldMostPieces = 16;

using MeshHolder = QVRTqmRefHolder<QVRDylMesh>;

using ConstraintsHolder = QVRTqmRefHolder<QVRTqmP2QConstraintsGenerator>;

struct PolygonRemover {
  QVRGeoFactory* factory;
  void operator()(QVRFyrPolygon* polygon) const {
    if (polygon && factory) factory->Remove(polygon);
  }
};
using PolygonHolder = std::unique_ptr<QVRFyrPolygon, PolygonRemover>;

// A new polygon of the same triangles, points and numbers.
QVRFyrPolygon* CopyPolygon(const QVRFyrPolygon* polygon) {
  if (!polygon) return nullptr;
  std::vector<int> triangles;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t)
    if (polygon->IsATriangle(t)) triangles.push_back(t);
  return triangles.empty() ? nullptr : polygon->CreateSubPolygon(static_cast<int>(triangles.size()), triangles.data());
}

// The border treatment looks for the border edges of a region base mesh by their tag.
void TagBorderEdges(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges ? edges->Vector() : std::vector<QVRDylEdge*>())
    if (e && e->IsOnBorder()) e->SetTag(kBorderEdgeTag);
}

}  // namespace

QVRTqmAdvP2QMeshGenerator::QVRTqmAdvP2QMeshGenerator(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                     QVRTqmMeshRegionsConnexity* connexity)
    : m_factory(factory),
      m_protectedFactory(QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory)),
      m_polygon(polygon) {
  if (!polygon || !connexity) {
    m_diag = QVRDylDiag_MissingArgument;
    return;
  }
  m_connexity = QVRTqmRefHolder<QVRTqmMeshRegionsConnexity>::Share(connexity);
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_level = GetPWXLevel(nullptr, kQVRTqmConfigurationContext);
  m_configuration = QVRTqmDefaultConfiguration(owned);
  m_configurationOwned = owned.Get() != nullptr;
  owned.Detach();
}

QVRTqmAdvP2QMeshGenerator::QVRTqmAdvP2QMeshGenerator(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                     QVRTqmMeshRegionsConnexity* connexity,
                                                     QVRSoftwareConfiguration* configuration)
    : QVRTqmAdvP2QMeshGenerator(factory, polygon, connexity) {
  if (m_diag != QVRDylDiag_OK) return;
  if (m_configurationOwned) m_configuration->Release();
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmSettleConfiguration(configuration, owned, m_level);
  m_configurationOwned = owned.Get() != nullptr;
  m_configurationGiven = !m_configurationOwned;
  owned.Detach();
}

QVRTqmAdvP2QMeshGenerator::~QVRTqmAdvP2QMeshGenerator() {
  ClearFinalMesh();
  m_connexity.Reset();
  if (m_configurationOwned && m_configuration) m_configuration->Release();
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::Run() {
  if (m_diag != QVRDylDiag_OK) return m_diag;
  m_flowCounts.clear();
  m_regionSides.clear();
  m_sideEdges.clear();
  m_flowEnds.clear();
  m_followerExtra.clear();
  m_smallestCounts = false;
  const QVRDylDiag first = GenerateAndJoin();
  // Regions whose counts differ along a boundary are welded with vertices inserted on it: the
  // regions that can follow are converted again with one count per shared boundary.
  if (m_imposedFlows || !m_joinMode || !m_meshesBuilt || m_nbSubMeshErrors != 0)
    return first;
  const int firstInserted = InsertedVertices();
  if (!ShareBoundaryCounts(static_cast<int>(m_regionSides.size()))) return first;
  SetDiag(QVRDylDiag_OK);
  auto counts = m_flowCounts;
  auto sides = m_regionSides;
  auto edges = m_sideEdges;
  QVRDylDiag second = GenerateAndJoin();
  // A ring given the upper count of its rims may not weld to the cap with the lower one: the
  // groups then take the smallest count of the regions that cannot follow.
  if (second != QVRDylDiag_OK && first == QVRDylDiag_OK) {
    QVRTqmSegmentationAlwaysOut() << "@@@ Echec avec les nombres de flux par frontière, plus petits nombres par frontière\n";
    m_smallestCounts = true;
    m_regionSides = sides;
    m_sideEdges = edges;
    if (ShareBoundaryCounts(static_cast<int>(m_regionSides.size()))) {
      counts = m_flowCounts;
      SetDiag(QVRDylDiag_OK);
      second = GenerateAndJoin();
    }
  }
  // The regions that follow may not reach the counts of those that cannot: these are then
  // converted again with requests that bring their counts to the ones reached. That run is kept
  // when it succeeds with fewer inserted vertices than the run that would be kept otherwise
  // (the second when it succeeded, else the first), which is made again when it is not.
  const bool secondKept = second == QVRDylDiag_OK;
  const int inserted = secondKept ? InsertedVertices() : firstInserted;
  if ((secondKept || first == QVRDylDiag_OK) && inserted == 0)
    return secondKept ? second : Redo(counts, sides, edges, false);
  // The counts reached do not grow in proportion to the requests: each round of requests starts
  // from the counts the last one gave, while it lowers the inserted vertices.
  bool requested = false, lastKept = false;
  int fewest = inserted;
  std::vector<std::pair<int, int>> keptCounts;
  std::vector<RegionSides> keptSides;
  std::vector<std::vector<std::pair<int, int>>> keptEdges;
  std::vector<std::pair<int, int>> keptExtra;
  std::map<int, int> reached;
  for (int round = 0; round < kRequestRounds && fewest > 0; ++round) {
    if (!m_meshesBuilt || m_nbSubMeshErrors != 0 || !RequestOwnCounts(static_cast<int>(m_regionSides.size()), reached))
      break;
    requested = true;
    // The regions that follow take their groups' counts as in the second run, from the counts
    // they gave first and from what the others now give.
    for (size_t r = 0; r < m_sideEdges.size() && r < edges.size(); ++r)
      if (Follows(static_cast<int>(r))) m_sideEdges[r] = edges[r];
    const auto roundCounts = m_flowCounts;
    const auto roundSides = m_regionSides;
    const auto roundEdges = m_sideEdges;
    const auto roundExtra = m_followerExtra;
    SetDiag(QVRDylDiag_OK);
    const QVRDylDiag made = GenerateAndJoin();
    const bool accepted = made == QVRDylDiag_OK && (InsertedVertices() < fewest ||
                                                    (keptCounts.empty() && !secondKept && first != QVRDylDiag_OK));
    lastKept = accepted;
    if (!accepted) break;
    fewest = InsertedVertices();
    keptCounts = roundCounts;
    keptSides = roundSides;
    keptEdges = roundEdges;
    keptExtra = roundExtra;
    CorrectFollowerCounts(static_cast<int>(m_regionSides.size()));
  }
  if (lastKept) return QVRDylDiag_OK;
  if (!keptCounts.empty()) {
    m_followerExtra = keptExtra;
    return Redo(keptCounts, keptSides, keptEdges, true);
  }
  if (requested) {
    QVRTqmSegmentationAlwaysOut() << "@@@ Les nombres de flux demandés n'ont pas réduit les vertex insérés\n";
    if (secondKept) return Redo(counts, sides, edges, true);
  } else if (secondKept) {
    return second;
  }
  if (first != QVRDylDiag_OK) return second;
  QVRTqmSegmentationAlwaysOut() << "@@@ Echec avec les nombres de flux par frontière, retour aux nombres propres\n";
  return Redo(counts, sides, edges, false);
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::Redo(const std::vector<std::pair<int, int>>& counts,
                                           const std::vector<RegionSides>& sides,
                                           const std::vector<std::vector<std::pair<int, int>>>& edges, bool imposed) {
  m_flowCounts.clear();
  if (imposed) {
    m_flowCounts = counts;
    m_regionSides = sides;
    m_sideEdges = edges;
  }
  SetDiag(QVRDylDiag_OK);
  return GenerateAndJoin();
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::GenerateAndJoin() {
  m_meshesBuilt = !m_imposedFlows;
  const QVRDylDiag generated = m_imposedFlows ? RunMeshGenerationQhn() : RunMeshGeneration();
  SetDiag(generated);
  if (m_diag != QVRDylDiag_OK)
    QVRTqmSegmentationAlwaysOut() << "@@@ Erreur dans QVRTqmAdvP2QMeshGenerator::RunMeshGeneration(), Diag = "
                                  << ToString(m_diag) << "\n";
  // A failed region leaves a hole that no join can close: the run fails with 50 and the list of
  // the failed regions, before any join.
  if (!m_joinMode || generated != QVRDylDiag_OK || !m_meshesBuilt) return m_diag;
  const QVRDylDiag merged = RunMergeBetweenSubmeshes();
  if (merged != QVRDylDiag_OK) {
    SetDiag(merged);
    QVRTqmSegmentationAlwaysOut() << "@@@ Erreur dans QVRTqmAdvP2QMeshGenerator::RunMergeBetweenSubmeshes(), Diag = "
                                  << ToString(merged) << "\n";
  }
  return m_diag;
}

void QVRTqmAdvP2QMeshGenerator::RecordFailure(int region, QVRFyrPolygon* polygon, double gradient, double iso) {
  if (m_failedRegions.Locate(region) == 0) m_failedRegions.Append(region);
  ++m_nbSubMeshErrors;
  const int tag = polygon->GetTag();
  if (m_debugTags.Locate(tag) == 0) {
    m_debugTags.Append(tag);
    m_debugGradient.Append(gradient);
    m_debugIso.Append(iso);
  }
}

// A region that gives no accepted base mesh, for whatever reason, is counted and listed; the run
// fails when any region failed, whichever its place in the region order.
QVRDylDiag QVRTqmAdvP2QMeshGenerator::StartRun(RegionArray& regions, int& nbRegions, bool oneRegionAlone) {
  nbRegions = 0;
  if (!m_connexity) return QVRDylDiag_NoMemory;
  m_failedRegions.RemoveAll();
  m_debugTags.RemoveAll();
  m_debugGradient.RemoveAll();
  m_debugIso.RemoveAll();
  m_extrapoleFailures.RemoveAll();
  m_resultSurface = nullptr;
  QVRTqmMeshRegion** array = nullptr;
  nbRegions = m_connexity->GetAllRegions(array);
  regions.reset(array);
  if (!array || (!oneRegionAlone && nbRegions < 1)) return QVRDylDiag_NoMemory;
  ClearFinalMesh();
  if (m_joinMode && !(m_finalMesh = MeshHolder::Adopt(QVRDylCreateMesh()))) return QVRDylDiag_NoMesh;
  m_nbBoundaries = m_connexity->GetNbBoundaries();
  if (m_nbBoundaries < 1 && !(oneRegionAlone && nbRegions == 1)) return QVRDylDiag_BorderWalkBlocked;
  m_boundaryEdges.assign(2 * static_cast<size_t>(std::max(m_nbBoundaries, 0)), nullptr);
  m_nbSubMeshErrors = 0;
  m_manyLoopRegion = false;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::RunMeshGeneration() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  RegionArray regionArray(nullptr, &std::free);
  int nbRegions = 0;
  // A mesh that is one region has no boundary: its one base mesh is the result.
  if (const QVRDylDiag started = StartRun(regionArray, nbRegions, true); started != QVRDylDiag_OK) return started;
  QVRTqmMeshRegion** regions = regionArray.get();
  const int capacity = std::max(m_connexity->GetNbMaxBoundaries(), 1);
  std::vector<const QVRTqmMeshRegionBoundary*> boundaries(static_cast<size_t>(capacity), nullptr);
  // A run with imposed counts keeps the sides and counts of the run before it. When regions that
  // cannot follow have requests of their own, they are converted first and the counts of the
  // regions that follow are then taken from what they gave.
  const bool imposed = static_cast<int>(m_flowCounts.size()) == nbRegions &&
                       static_cast<int>(m_regionSides.size()) == nbRegions &&
                       static_cast<int>(m_sideEdges.size()) == nbRegions;
  if (!imposed) {
    m_regionSides.assign(static_cast<size_t>(nbRegions), RegionSides());
    m_sideEdges.assign(static_cast<size_t>(nbRegions), {});
  }
  m_flowEnds.assign(static_cast<size_t>(nbRegions), FlowEnds());
  auto ownRequest = [&](int p) {
    return imposed && !Follows(p) && m_flowCounts[static_cast<size_t>(p)] != std::pair<int, int>(0, 0);
  };
  bool requests = false;
  for (int p = 0; p < nbRegions; ++p) requests = requests || ownRequest(p);
  // Regions converted for their counts alone come first; every region is then converted in
  // order, whatever the counts, so that the weld meets the sides in the same order.
  std::vector<std::pair<int, bool>> order;
  for (int p = 0; requests && p < nbRegions; ++p)
    if (!Follows(p)) order.emplace_back(p, true);
  const size_t counted = order.size();
  for (int p = 0; p < nbRegions; ++p) order.emplace_back(p, false);
  struct CurrentRegion {
    int& current;
    bool& countOnly;
    ~CurrentRegion() {
      current = -1;
      countOnly = false;
    }
  } currentRegion{m_currentRegion, m_countOnly};
  for (size_t at = 0; at < order.size(); ++at) {
    const auto [p, countOnly] = order[at];
    if (requests && at == counted) FollowerCounts(nbRegions);
    m_currentRegion = p;
    m_countOnly = countOnly;
    QVRTqmMeshRegion* region = regions[p];
    if (!region || !region->GetSubPolygon()) return QVRDylDiag_NoMemory;
    QVRFyrPolygon* polygon = region->GetSubPolygon();
    out << "TAG du poly courant: " << polygon->GetTag() << "\n";
    const QVRTqmMeshRegionBoundary** array = boundaries.data();
    const int n = m_connexity->GetBoundaries(region, array, capacity);
    bool fatal = false;
    double gradient = -1.0, iso = -1.0;
    QVRDylDiag status = ConvertRegion(region, array, n, fatal, gradient, iso);
    if (fatal) return status;
    // A request of its own that the region cannot convert with: its own counts again.
    if (status != QVRDylDiag_OK && ownRequest(p)) {
      out << "@@@ Echec avec les nombres de flux demandés, retour aux nombres propres de la région " << p << "\n";
      m_flowCounts[static_cast<size_t>(p)] = {0, 0};
      status = ConvertRegion(region, array, n, fatal, gradient, iso);
      if (fatal) return status;
    }
    // A region that fails for its counts fails again when its base mesh is made.
    if (status != QVRDylDiag_OK && !countOnly) RecordFailure(p, polygon, gradient, iso);
  }
  if (m_nbSubMeshErrors != 0)
    out << "\n_____________ NBRE D'ECHECS P2Q/NbrePolygons: " << m_nbSubMeshErrors << "/" << nbRegions
        << " _____________\n\n";
  for (int i = 1; i <= m_debugTags.Size(); ++i)
    out << "PolygonTag to debug = " << m_debugTags[i] << "              " << m_debugGradient[i]
        << "              " << m_debugIso[i] << "\n";
  for (int tag : m_extrapoleFailures.Vector()) out << "PolygonTag With Extrapole KO = " << tag << "\n";
  if (m_nbSubMeshErrors == 0) return QVRDylDiag_OK;
  out << "@@@ Error, Diag is " << ToString(QVRDylDiag_OperationFailed) << "\n";
  return QVRDylDiag_OperationFailed;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::GenerateConstraints(QVRTqmMeshRegion* region,
                                                          QVRTqmP2QConstraintsGenerator*& constraints, bool& fatal) {
  constraints = nullptr;
  fatal = true;
  ConstraintsHolder made = ConstraintsHolder::Adopt(new (std::nothrow)
                                                        QVRTqmP2QConstraintsGenerator(m_factory, m_connexity.Get(), region));
  if (!made) return QVRDylDiag_NoMemory;
  fatal = false;
  made->SetHoldEveryLoop(m_heldLoops);
  const QVRDylDiag generated = made->NewRun();
  if (made->GetNbLoops() >= 3) m_manyLoopRegion = true;
  if (generated != QVRDylDiag_OK) {
    // Counted by the caller: the final mesh would lack the region.
    QVRTqmSegmentationAlwaysOut() << "@@@@@ Error in ConstraintsGenerator->Run()\n";
    return generated;
  }
  constraints = made.Detach();
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::ConvertRegion(QVRTqmMeshRegion* region,
                                                    const QVRTqmMeshRegionBoundary** boundaries, int n, bool& fatal,
                                                    double& gradient, double& iso) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  QVRTqmP2QConstraintsGenerator* generator = nullptr;
  if (const QVRDylDiag generated = GenerateConstraints(region, generator, fatal); generated != QVRDylDiag_OK)
    return generated;
  ConstraintsHolder constraints = ConstraintsHolder::Adopt(generator);
  const bool held = m_heldLoops && generator->GetNbLoops() >= 3;
  // The conversion edits the polygon it works on (its holes are filled and cut out again): it
  // gets a copy with the same vertex numbers, so that the region's polygon stays as the
  // segmentation made it and a region converts the same way every time.
  fatal = true;
  PolygonHolder copy(CopyPolygon(region->GetSubPolygon()), PolygonRemover{m_factory});
  if (!copy) return QVRDylDiag_NoMemory;
  fatal = false;
  QVRFyrPolygon* polygon = copy.get();
  QVRListPtrQVRTqmP2QFlowInsertionPoint points;
  struct PointsRelease {
    QVRTqmAdvP2QMeshGenerator* self;
    QVRListPtrQVRTqmP2QFlowInsertionPoint& points;
    ~PointsRelease() { self->RemoveInsertionPoints(points); }
  } pointsRelease{this, points};
  if (m_joinMode) {
    const QVRDylDiag inserted = ComputeInsertionPoints(polygon, boundaries, n, points);
    fatal = inserted != QVRDylDiag_OK;
    if (fatal) return inserted;
  }
  std::unique_ptr<QVRTqmPolygonToBaseMesh> driver(QVRTqmCreatePolygonToBaseMesh(m_factory, polygon, m_configuration));
  fatal = true;
  if (!driver) return QVRDylDiag_OperatorNotCreated;
  if (!constraints->GetConstraintsAreSet()) {
    out << "@@@@@@@ Echec du mode manuel." << "\n" << "Passage en Mode AUTO." << "\n";
    driver->SetAutoConstraintMode(true);
  } else {
    driver->SetAutoConstraintMode(false);
    QVRListPtrQVRTqmP2QConstraint* list = nullptr;
    constraints->GetListOfConstraints(list);
    for (int i = 1; list && i <= list->Size(); ++i) {
      if (!(*list)[i]) return QVRDylDiag_NoMemory;
      driver->AddConstraint((*list)[i]);
    }
    if (m_currentRegion >= 0 && m_currentRegion < static_cast<int>(m_regionSides.size()))
      m_regionSides[static_cast<size_t>(m_currentRegion)] = FindRegionSides(polygon, boundaries, n, list);
  }
  fatal = false;
  constraints.Reset();
  out << "Paramètre de distance estimé : " << polygon->GetBoundingBox().GetDiagonal() / 80.0 << "\n";
  int nbGradient = m_regionGradientFlows, nbIso = m_regionIsoFlows;
  // Flows start at border points: a region given the counts of its neighbours may need more
  // of them than its border has vertices.
  if (RegionFlowCounts(m_currentRegion, nbGradient, nbIso) && Follows(m_currentRegion))
    driver->SetDiscretizationBoundary(true);
  driver->SetNbFlows(1, nbGradient);
  driver->SetNbFlows(2, nbIso);
  driver->SetSplitOptions(false, 0.0);
  // The region's inner holes are cut out again after the field: a region base mesh with its
  // holes closed could not be joined to the regions inside them.
  driver->SetDiscardHoleFill(false);
  out << "---------- Lancement du RunP2Q ------------\n";
  const QVRDylDiag converted = RunP2Q(driver.get(), points, boundaries, n, held);
  if (converted != QVRDylDiag_OK) {
    gradient = driver->GetDistance(1);
    iso = driver->GetDistance(2);
    out << "@@@@ Echec de création du base mesh pour le QVRFyrPolygon #" << polygon->GetTag()
        << ", Diag = " << ToString(converted) << "\n";
    return converted;
  }
  RecordFlowEnds(driver.get(), nbGradient, nbIso, boundaries, n);
  const auto mesh = MeshHolder::Adopt(driver->GetBaseMesh());
  if (!mesh) {
    out << "@@@@@ Erreur: pas de mesh dans QVRTqmPolygonToBaseMesh::GetBaseMesh()\n";
    return QVRDylDiag_NoMesh;
  }
  driver.reset();
  std::vector<const double*> ends;
  for (QVRTqmP2QFlowInsertionPoint* point : points.Vector()) ends.push_back(point ? point->GetCoordinates() : nullptr);
  return AcceptRegionMesh(polygon, boundaries, n, mesh.Get(), ends);
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::AcceptRegionMesh(QVRFyrPolygon* polygon,
                                                       const QVRTqmMeshRegionBoundary** boundaries, int n,
                                                       QVRDylMesh* mesh, const std::vector<const double*>& ends) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  auto copy = MeshHolder::Adopt(QVRDylCreateMesh(mesh, 0));
  if (!copy) return QVRDylDiag_NoMesh;
  TagBorderEdges(mesh);
  if (TraitementBord(polygon, boundaries, n, mesh) == QVRDylDiag_OK) {
    copy = MeshHolder::Adopt(QVRDylCreateMesh(mesh, 0));
    if (!copy) return QVRDylDiag_NoMesh;
  } else {
    out << "@@@@@ Erreur: Echec dans TraitementBord \n";
  }
  QVRDylMesh* kept = copy.Detach();
  ExtrapoleAndSave(polygon, mesh, kept);
  copy = MeshHolder::Adopt(kept);
  const QVRDylDiag valid = copy->CheckValidity();
  if (valid != QVRDylDiag_OK) {
    out << "@@@@@ Erreur pendant la vérification du mesh\n";
    return valid;
  }
  // A region base mesh must be valid and have the region's borders, one loop for each, or no
  // join can close the final mesh.
  const QVRMeshValidity report(copy.Get());
  if (!report.IsValid()) {
    out << "@@@@@ Erreur: le base mesh de la région n'est pas valide: " << report.Failure() << "\n";
    return QVRDylDiag_OperationFailed;
  }
  const int borders = report.GetNbBorderLoops();
  const int wanted = QVRMeshValidity(polygon).GetNbBorderLoops();
  if (borders != wanted) {
    out << "@@@@@ Erreur: le base mesh de la région a " << borders << " bords au lieu de " << wanted << "\n";
    return QVRDylDiag_OperationFailed;
  }
  if (!m_joinMode) return QVRDylDiag_OK;
  QVRDylDiag joined = CheckPointsHaveVertices(copy.Get(), ends);
  if (joined != QVRDylDiag_OK) return joined;
  QVRRawCollPV openBoundaries, openChains, closedBoundaries, closedLoops;
  joined = MapDylEdgesOnBoundary(copy.Get(), boundaries, n, openBoundaries, openChains, closedBoundaries, closedLoops);
  if (joined == QVRDylDiag_OK && m_currentRegion >= 0 && m_currentRegion < static_cast<int>(m_sideEdges.size())) {
    std::vector<std::pair<int, int>>& sides = m_sideEdges[static_cast<size_t>(m_currentRegion)];
    sides.clear();
    for (auto [list, chains] : {std::pair{&openBoundaries, &openChains}, std::pair{&closedBoundaries, &closedLoops}})
      for (int i = 1; i <= list->Size() && i <= chains->Size(); ++i)
        if ((*list)[i] && (*chains)[i])
          sides.emplace_back(static_cast<const QVRTqmMeshRegionBoundary*>((*list)[i])->GetIndex(),
                             static_cast<QVRListPtrQVRDylEdge*>((*chains)[i])->Size());
  }
  if (joined == QVRDylDiag_OK && !m_countOnly)
    joined = RunAdvancedAddFacesInFinalMesh(copy.Get(), openBoundaries, openChains, closedBoundaries, closedLoops);
  if (joined != QVRDylDiag_OK || m_countOnly) {
    RemoveEdgesList(openChains);
    RemoveEdgesList(closedLoops);
  }
  return joined;
}

void QVRTqmAdvP2QMeshGenerator::ExtrapoleAndSave(QVRFyrPolygon* polygon, QVRDylMesh* mesh, QVRDylMesh*& copy) {
  if (m_extrapoleMode) {
    std::unique_ptr<QVRKyvExtrapoleOperator> extrapole(QVRKyvCreateExtrapole(mesh, nullptr));
    if (!extrapole) return;
    if (extrapole->Run() == 0) {
      if (QVRDylMesh* extrapolated = QVRDylCreateMesh(mesh, 0)) {
        if (copy) copy->Release();
        copy = extrapolated;
      }
    } else {
      QVRTqmSegmentationAlwaysOut() << "@@@@@ Erreur: Echec dans Extrapole \n";
      if (m_extrapoleFailures.Locate(polygon->GetTag()) == 0) m_extrapoleFailures.Append(polygon->GetTag());
    }
  }
  if (m_saveIntermediateMeshes && !m_countOnly && m_protectedFactory && copy)
    m_protectedFactory->CreateSubdivMesh(copy);
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::RunP2Q(QVRTqmPolygonToBaseMesh* driver,
                                             QVRListPtrQVRTqmP2QFlowInsertionPoint& points,
                                             const QVRTqmMeshRegionBoundary** boundaries, int n, bool held) {
  if (!driver) return QVRDylDiag_MissingOperator;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  const int flows = QVRTqmGuardedCall(1, [&] {
    if (driver->Run_ComputeFlowLines() != 0 || driver->RunIso() != 0 || driver->RunGrd() != 0) return 1;
    return 0;
  });
  if (flows != 0) {
    out << "@@@@@@@ Erreur dans RunIso ou RunGrd de QVRTqmPolygonToBaseMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  // A field held at every loop takes all the gradient flows through the rims and the longer outer
  // loop alike: their ends lie wider apart on the outer loop, and the bands would cut its corners.
  if (held) {
    const int added = AddChordFlows(driver, boundaries, n, kHeldChordShare * m_polygon->GetBoundingBox().GetDiagonal(), m_heldRings);
    out << "Boucles tenues : " << added << " flots de gradient ajoutes\n";
  }
  for (int i = 1; i <= points.Size(); ++i) {
    if (!points[i]) return QVRDylDiag_NoMemory;
    QVRTqmGuardedCall(1, [&] {
      driver->AddInsertionPoint(points[i]);
      return 0;
    });
  }
  const int mesh = QVRTqmGuardedCall(1, [&] {
    if (driver->Run_Intersection() != 0 || driver->Run_CreateBaseMesh(true) != 0) return 1;
    return 0;
  });
  if (mesh != 0) {
    out << "@@@@@@@ Erreur dans un des Run de QVRTqmPolygonToBaseMesh\n";
    return QVRDylDiag_OperationFailed;
  }
  return QVRDylDiag_OK;
}

int QVRTqmAdvP2QMeshGenerator::AddChordFlows(QVRTqmPolygonToBaseMesh* driver,
                                             const QVRTqmMeshRegionBoundary** boundaries, int n, double tolerance, bool closedLoops) {
  if (!driver || !m_polygon || tolerance <= 0.0) return 0;
  // The ends of the gradient flows (a flow may be broken into pieces by null points).
  std::vector<QVRMathPoint> ends;
  int count = 0;
  int* counts = nullptr;
  QVRMathPoint*** flows = nullptr;
  driver->GetGrdFlows(count, counts, flows);
  for (int f = 0; f < count && counts && flows && flows[f]; ++f)
    for (int k = 0; k < counts[f]; ++k) {
      const QVRMathPoint* p = flows[f][k];
      if (p && (k == 0 || !flows[f][k - 1] || k + 1 == counts[f] || !flows[f][k + 1])) ends.push_back(*p);
    }
  // Every boundary as a polyline with its arc lengths; an open one starts with its two ends.
  struct Line {
    std::vector<QVRMathPoint> points;
    std::vector<double> at;
    std::vector<double> ends;
    bool closed = false;
  };
  std::vector<Line> lines;
  double length = 0.0;
  int segments = 0;
  for (int k = 0; k < n; ++k) {
    const QVRRawCollint* indexes = nullptr;
    if (!boundaries[k] || boundaries[k]->GetVerticesIndexes(indexes) < 1 || !indexes || indexes->Size() < 2) continue;
    Line line;
    line.closed = boundaries[k]->IsClosed();
    for (int p : indexes->Vector()) {
      QVRMathPoint q;
      if (!m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint(p), q)) continue;
      line.at.push_back(line.points.empty() ? 0.0 : line.at.back() + q.DistanceTo(line.points.back()));
      line.points.push_back(q);
    }
    if (line.closed && line.points.size() > 2 && line.points.front().SquareDistanceTo(line.points.back()) > kSamePoint) {
      line.at.push_back(line.at.back() + line.points.front().DistanceTo(line.points.back()));
      line.points.push_back(line.points.front());
    }
    if (line.points.size() < 2 || line.at.back() <= 0.0) continue;
    if (!line.closed) line.ends = {0.0, line.at.back()};
    length += line.at.back();
    segments += static_cast<int>(line.points.size()) - 1;
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return 0;
  // Each flow end goes to the boundary it lies on: the nearest, within a quarter of a mean edge.
  const double reach = 0.25 * length / std::max(segments, 1);
  for (const QVRMathPoint& e : ends) {
    double best = reach * reach, where = 0.0;
    Line* on = nullptr;
    for (Line& line : lines)
      for (size_t i = 0; i + 1 < line.points.size(); ++i) {
        const QVRMathVector d = line.points[i + 1] - line.points[i];
        const double l2 = d.Dot(d);
        const double t = l2 > 0.0 ? std::min(1.0, std::max(0.0, (e - line.points[i]).Dot(d) / l2)) : 0.0;
        const double d2 = (line.points[i] + d * t).SquareDistanceTo(e);
        if (d2 < best) best = d2, on = &line, where = line.at[i] + t * (line.at[i + 1] - line.at[i]);
      }
    if (on) on->ends.push_back(where);
  }
  int added = 0;
  for (Line& line : lines) {
    std::sort(line.ends.begin(), line.ends.end());
    line.ends.erase(std::unique(line.ends.begin(), line.ends.end(), [](double a, double b) { return b - a < 1e-9; }),
                    line.ends.end());
    // A closed loop's stretches run round it: the last one from the last end to the first.
    const double length = line.at.back();
    if (line.closed) {
      if (!closedLoops || line.ends.empty()) continue;
      line.ends.push_back(line.ends.front() + length);
    }
    auto pointAt = [&line, length](double a) {
      if (line.closed && a >= length) a -= length;
      size_t s = 0;
      while (s + 2 < line.points.size() && line.at[s + 1] < a) ++s;
      const double piece = line.at[s + 1] - line.at[s];
      const double t = piece > 0.0 ? (a - line.at[s]) / piece : 0.0;
      return line.points[s] + (line.points[s + 1] - line.points[s]) * t;
    };
    // The farthest the boundary's vertices between two arc lengths lie from the chord.
    auto stray = [&](double from, double to) {
      const QVRMathPoint a = pointAt(from), b = pointAt(to);
      const QVRMathVector d = b - a;
      const double l2 = d.Dot(d);
      double far = 0.0;
      for (size_t i = 0; i < line.points.size(); ++i) {
        double at = line.at[i];
        if (line.closed && at <= from) at += length;
        if (at <= from || at >= to) continue;
        const double t = l2 > 0.0 ? std::min(1.0, std::max(0.0, (line.points[i] - a).Dot(d) / l2)) : 0.0;
        far = std::max(far, line.points[i].DistanceTo(a + d * t));
      }
      return far;
    };
    for (size_t g = 0; g + 1 < line.ends.size(); ++g) {
      const double start = line.ends[g], gap = line.ends[g + 1] - start;
      int pieces = 1;
      for (bool far = true; far && pieces < kHeldMostPieces;) {
        far = false;
        for (int k = 0; k < pieces && !far; ++k)
          far = stray(start + gap * k / pieces, start + gap * (k + 1) / pieces) > tolerance;
        if (far) ++pieces;
      }
      for (int k = 1; k < pieces; ++k) {
        const QVRMathPoint q = pointAt(start + gap * k / pieces);
        double xyz[3] = {q.x(), q.y(), q.z()};
        QVRTqmP2QFlowInsertionPoint* point = QVRTqmCreateP2QFlowInsertionPoint(xyz, QVRTqmGradientFlow);
        if (!point) continue;
        QVRTqmGuardedCall(1, [&] {
          driver->AddInsertionPoint(point);
          return 0;
        });
        point->Release();
        ++added;
      }
    }
  }
  return added;
}

bool QVRTqmAdvP2QMeshGenerator::EndPoints(const QVRTqmMeshRegionBoundary** boundaries, int n,
                                          std::vector<QVRMathPoint>& points, std::vector<int>* pointNumbers) const {
  points.clear();
  if (pointNumbers) pointNumbers->clear();
  QVRRawCollint numbers;
  for (int i = 0; i < n; ++i) {
    if (!boundaries[i]) return false;
    if (boundaries[i]->IsClosed()) continue;
    int first = -1, second = -1;
    boundaries[i]->GetBoundaryVertices(first, second);
    for (int p : {first, second})
      if (p > 0 && numbers.Locate(p) == 0) numbers.Append(p);
  }
  for (int p : numbers.Vector()) {
    QVRMathPoint position;
    if (!m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint(p), position)) continue;
    bool seen = false;
    for (const QVRMathPoint& q : points) seen = seen || q.SquareDistanceTo(position) < kSamePoint;
    if (seen) continue;
    points.push_back(position);
    if (pointNumbers) pointNumbers->push_back(p);
  }
  return true;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::AssociateVertexExtremity(QVRDylMesh* mesh, const double* point,
                                                               unsigned char& found, QVRDylEdge*& edge) {
  found = 0;
  edge = nullptr;
  if (!mesh || !point) return QVRDylDiag_MissingMesh;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return QVRDylDiag_MissingList;
  const QVRMathPoint p(point[0], point[1], point[2]);
  QVRDylVertex* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (QVRDylVertex* v : vertices->Vector()) {
    if (!v) return QVRDylDiag_MissingVertex;
    const double d = v->GetPoint().SquareDistanceTo(p);
    if (d < kSamePoint) {
      found = 1;
      return QVRDylDiag_OK;
    }
    if (d < best) best = d, nearest = v;
  }
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (!nearest || !nearest->GetIncidentEdges(edges) || !edges) return QVRDylDiag_OK;
  double widest = -1.0;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e) return QVRDylDiag_NullEdge;
    if (e->GetTag() != kBorderEdgeTag) continue;
    QVRDylVertex* s = e->GetStartVertex();
    QVRDylVertex* t = e->GetEndVertex();
    if (!s || !t) return QVRDylDiag_MissingVertex;
    const double angle = (p - s->GetPoint()).GetAngleTo(p - t->GetPoint());
    if (angle > widest) widest = angle, edge = e;
  }
  return QVRDylDiag_OK;
}

// The new triangle takes the orientation that agrees with the face across the chosen edge, so
// that no triangle is made and dropped again (which would leave its vertex and edges dangling).
QVRDylDiag QVRTqmAdvP2QMeshGenerator::TraitementBord(QVRFyrPolygon* polygon,
                                                     const QVRTqmMeshRegionBoundary** boundaries, int n,
                                                     QVRDylMesh* mesh) {
  if (!mesh || !polygon || !boundaries) return QVRDylDiag_MissingArgument;
  std::vector<QVRMathPoint> ends;
  if (!EndPoints(boundaries, n, ends)) return QVRDylDiag_NoMemory;
  for (const QVRMathPoint& p : ends) {
    unsigned char found = 0;
    QVRDylEdge* edge = nullptr;
    AssociateVertexExtremity(mesh, p.GetCoordinates(), found, edge);
    if (found) continue;
    // No border edge at the nearest vertex (an inner one): the border edge the point lies by.
    if (!edge) {
      QVRTqmBorderEdgeCut::Run(mesh, p);
      continue;
    }
    QVRListPtrQVRDylVertex* vertices = nullptr;
    if (!mesh->GetVertices(vertices) || !vertices) return QVRDylDiag_MissingList;
    QVRDylFace* across = edge->GetFirstFace() ? edge->GetFirstFace() : edge->GetSecondFace();
    if (!across) return QVRDylDiag_FaceRefused;
    QVRDylVertex* s = edge->GetStartVertex();
    QVRDylVertex* t = edge->GetEndVertex();
    if (!s || !t) return QVRDylDiag_MissingVertex;
    QVRDylVertex* added = mesh->CreateVertex(p);
    if (!added) return QVRDylDiag_MissingVertex;
    QVRDylEdge* sa = mesh->CreateEdge(s, added);
    QVRDylEdge* ta = mesh->CreateEdge(t, added);
    if (!sa || !ta) {
      if (sa) mesh->RemoveEdge(sa);
      if (ta) mesh->RemoveEdge(ta);
      mesh->RemoveVertex(added);
      return QVRDylDiag_NullEdge;
    }
    const QVRMathVector reference = NormalFace(across);
    QVRDylFace* face = nullptr;
    for (int attempt = 0; attempt < 2 && !face; ++attempt) {
      QVRListPtrQVRDylEdge loop;
      for (QVRDylEdge* e : attempt == 0 ? std::vector<QVRDylEdge*>{sa, ta, edge} : std::vector<QVRDylEdge*>{edge, ta, sa})
        loop.Append(e);
      face = mesh->CreateFace(loop);
      if (face && NormalFace(face).Dot(reference) < 0.0) {
        mesh->RemoveFace(face);
        face = nullptr;
      }
    }
    if (!face) {
      mesh->RemoveEdge(sa);
      mesh->RemoveEdge(ta);
      mesh->RemoveVertex(added);
      // The point lies on the face's side of the edge: the border is cut at it instead.
      if (!QVRTqmBorderEdgeCut::Run(mesh, p)) return QVRDylDiag_FaceRefused;
    }
  }
  return mesh->Check();
}

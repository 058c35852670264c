#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"
#include "QVRTqmP2QFlowInsertionPoint.h"

#include "QVRDylDiag.h"
#include "QVRDisjointSets.h"
#include "QVRDylLists.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"
#include "QVRRefHolder.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QVRDylEdge;
class QVRDylMesh;
class QVRDylVertex;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRSoftwareConfiguration;
class QVRSubdivMesh;
class QVRTqmAdvP2QQhnData;
class QVRTqmMeshRegion;
class QVRTqmP2QConstraintsGenerator;
class QVRTqmMeshRegionBoundary;
class QVRTqmMeshRegionsConnexity;
class QVRTqmPolygonToBaseMesh;

/// Converts a segmented point-cloud polygon region by region: for every region of the connexity
/// it derives the region's constraints (QVRTqmP2QConstraintsGenerator, automatic constraints when
/// it finds none), converts the region's sub-polygon with one polygon-to-base-mesh operator,
/// gives the region base mesh a vertex at each end point of the region's open boundaries and
/// checks it. In join mode the region base meshes are copied into one final base mesh and
/// welded along every region boundary.
///
/// The factory and the polygon are borrowed; the connexity gets one reference, released by the
/// destructor. Region positions in the failed-region list are 0-based places in the connexity's
/// region array. The one-pass road converts a copy of each region's sub-polygon, so that the
/// region model stays as the segmentation made it; the two-pass road edits the sub-polygons.
///
/// In join mode the one-pass road agrees the flow counts along the shared boundaries: after a
/// first conversion of every region, the regions whose flows cross their boundaries in pairs
/// (four-sided regions, rings) are converted again with one edge count per boundary, that of the
/// regions that cannot follow. Before each weld the vertex rows of the two sides are made to face
/// each other along the boundary.
class QVRTQM_API QVRTqmAdvP2QMeshGenerator {
public:
  /// Diagnostic 1 when the polygon or the connexity is null (every Run then returns it).
  QVRTqmAdvP2QMeshGenerator(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity);
  /// The same with a configuration for the operators (kept or replaced by a default one by the
  /// rule of the other conversion operators).
  QVRTqmAdvP2QMeshGenerator(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRTqmMeshRegionsConnexity* connexity,
                            QVRSoftwareConfiguration* configuration);
  virtual ~QVRTqmAdvP2QMeshGenerator();
  QVRTqmAdvP2QMeshGenerator(const QVRTqmAdvP2QMeshGenerator&) = delete;
  QVRTqmAdvP2QMeshGenerator& operator=(const QVRTqmAdvP2QMeshGenerator&) = delete;

  /// Converts every region. 0 when every region gave a valid base mesh with the region's border
  /// loops; 50 when some region failed (it is counted and listed; the others are still
  /// converted, and in join mode no join is tried); 51 no connexity or region array, a null
  /// region or region polygon, a null constraint, or an allocation failure; 64 a connexity of
  /// several regions without boundary (a mesh that is one region is converted alone, its base
  /// mesh the result); 73 an operator that cannot be made. In join mode, after the regions, the
  /// join's failure. A generator whose diagnostic is not 0 returns it without running again.
  QVRDylDiag Run();
  QVRDylDiag GetDiag() const { return m_diag; }
  /// Join mode (default off).
  void WithJoinMode(unsigned char join) { m_joinMode = join != 0; }
  /// Two passes (default off): every region gets its constraints and flow lines first, then the
  /// flows through the end points of its open boundaries are traced, and its base mesh is built
  /// from those imposed flows alone. Any region that fails in a pass fails that pass (50) and the
  /// later passes do not run; a region that fails in the last pass is counted and listed, the
  /// others are still joined, and the run returns 50.
  void WithImposedFlows(unsigned char imposed) { m_imposedFlows = imposed != 0; }
  /// Extrapole mode (default off): every region base mesh gets one row of faces outside its
  /// borders before it is checked; a region whose extrapolation fails keeps its mesh as it was
  /// and is reported ("PolygonTag With Extrapole KO").
  void WithExtrapoleMode(unsigned char extrapole) { m_extrapoleMode = extrapole != 0; }
  /// Numbers of gradient and iso flows each region is converted with, before the counts agreed
  /// along the boundaries (default 25 and 25); a number below 1 keeps the one set before.
  void SetRegionFlowCounts(int gradient, int iso) {
    if (gradient > 0) m_regionGradientFlows = gradient;
    if (iso > 0) m_regionIsoFlows = iso;
  }
  /// Held loops (default off): a region of three or more border loops is converted with every
  /// loop held whole as an iso line (QVRTqmP2QConstraintsGenerator::SetHoldEveryLoop), and on the
  /// one-pass road with gradient flows added along its open boundaries where the border strays
  /// from the chord between two flow ends by more than 0.3 % of the polygon's diagonal.
  void WithHeldLoops(unsigned char held) { m_heldLoops = held != 0; }
  /// Rings round the held loops (default off; with held loops only): the gradient flows are added
  /// round the closed boundaries too (the hole rims, whose flows otherwise stand too far apart for
  /// the first ring of faces to follow the rim), and before each weld a side's vertex is not moved
  /// where a face round it would come to cross itself.
  void WithRingsRoundHeldLoops(unsigned char rings) { m_heldRings = rings != 0; }
  /// Whether some region of the last run has three or more border loops.
  bool HasManyLoopRegion() const { return m_manyLoopRegion; }
  int GetRegionGradientFlows() const { return m_regionGradientFlows; }
  int GetRegionIsoFlows() const { return m_regionIsoFlows; }
  /// From now on every accepted region base mesh is also put into the factory's model as a
  /// subdivision surface (a QVRSubdivMesh the factory owns). It cannot be switched off.
  void SetSaveIntermediateMeshes() { m_saveIntermediateMeshes = true; }
  /// The joined base mesh of the last join-mode run, or null while the diagnostic is not 0. No
  /// reference is added: the generator keeps it until its destructor.
  QVRDylMesh* GetBaseMesh() const { return m_diag == QVRDylDiag_OK ? m_finalMesh.Get() : nullptr; }
  /// Regions that failed in the last run.
  int GetNbSubMeshesErrors() const { return m_nbSubMeshErrors; }
  /// The 0-based places of the failed regions, each once, into `out`.
  void GetRegions_P2QKO(QVRRawCollint& out) const { out = m_failedRegions; }

protected:
  QVRDylDiag SetDiag(QVRDylDiag diag) { return m_diag = diag; }
  /// After a join-mode run: the number of edges each side region's base mesh had on the boundary
  /// of that index in the last conversion, one entry per side (empty for an unknown boundary).
  std::vector<int> GetSideEdgeCounts(int boundary) const;
  /// The gradient and iso flow counts imposed on the region at that 0-based place for the last
  /// conversion, 0 where the region kept the default.
  std::pair<int, int> GetImposedFlowCounts(int region) const;

  /// The closed loop of border edges (tag 999) reached from `start`: the walk turns at every
  /// vertex to the tagged edge next to the one it came by, in the vertex's fan order, and the
  /// loop is the part of the walk from the first vertex met twice. 0; 54 a null start or a null
  /// edge at a vertex; 55 an edge without its vertices; 62 a vertex without edge list; 64 a walk
  /// that finds no tagged edge to go on.
  QVRDylDiag ComputeLoopOfFreeEdges(QVRDylEdge* start, QVRListPtrQVRDylEdge& loop);
  /// Length of the polyline through the constraint's vertices (1-based vertices of the polygon),
  /// closed when the constraint is closed; 0.0 for fewer than two vertices; -1.0 without polygon,
  /// constraint or vertex list.
  double GetLength(QVRFyrPolygon* polygon, QVRTqmP2QConstraint* constraint) const;
  /// Kept for compatibility: they do nothing and return 0.
  int CheckAssociations(QVRRawCollPV* first, QVRRawCollPV* second);
  int GenerateFileNameTemplate();
  int RunDebugSaveConstraints(QVRFyrPolygon* polygon, QVRListPtrQVRTqmP2QConstraint* constraints,
                              QVRListPtrQVRTqmP2QFlowInsertionPoint* points, double gradient, double iso);
  int RunDebugSaveConstraintsQhn(QVRFyrPolygon* polygon, QVRListPtrQVRTqmP2QConstraint* constraints,
                                 QVRListPtrQVRTqmP2QFlowImposedPoint* points, double gradient, double iso);

private:
  using RegionArray = std::unique_ptr<QVRTqmMeshRegion*, void (*)(void*)>;
  /// The set-up of a run on either road: the lists of the last run emptied, the connexity's
  /// region array into `regions`, an empty final mesh in join mode, the boundary count and an
  /// empty edge-list slot for each side of every boundary. 0; 51 without connexity or region
  /// array, or without any region unless `oneRegionAlone`; 52 no final mesh; 64 no boundary (a
  /// mesh of one region has none when `oneRegionAlone`).
  QVRDylDiag StartRun(RegionArray& regions, int& nbRegions, bool oneRegionAlone);
  QVRDylDiag RunMeshGeneration();
  /// The one-pass generation followed, in join mode, by the join.
  QVRDylDiag GenerateAndJoin();
  struct RegionSides;
  /// A run made again: with the given counts, sides and side edge counts when `imposed`, else
  /// with every region's own counts.
  QVRDylDiag Redo(const std::vector<std::pair<int, int>>& counts, const std::vector<RegionSides>& sides,
                  const std::vector<std::vector<std::pair<int, int>>>& edges, bool imposed);
  /// How one region's flows cross its boundaries (QVRTqmAdvP2QMeshGenerator_Counts.cpp): a
  /// four-sided region's gradient flows cross two opposite boundaries and its iso flows the other
  /// two; a ring's gradient flows cross both of its closed boundaries. Other regions keep the
  /// counts their own conversion gives.
  struct RegionSides {
    int gradient[2] = {0, 0};  // boundary indexes, 0 for none
    int iso[2] = {0, 0};
    bool ring = false;
  };
  /// The sides of a region from its boundaries and its constraints (the first one lies on a
  /// boundary crossed by the gradient flows).
  RegionSides FindRegionSides(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
                              QVRListPtrQVRTqmP2QConstraint* constraints) const;
  /// One edge count per shared boundary, from the counts the last run gave on both of its sides:
  /// the boundaries tied together by the regions whose flows cross them take one count, that of
  /// the regions that cannot follow it when there are some. Fills the flow counts of the regions
  /// that follow; true when some region's count changes.
  bool ShareBoundaryCounts(int nbRegions);
  /// The vertices the weld inserts: over the boundaries, the differences of the edge counts of
  /// their two sides in the last run.
  int InsertedVertices() const;
  /// Whether the region at that place follows: its sides are known (FindRegionSides).
  bool Follows(int r) const;
  /// The boundaries (by index) tied into groups by the regions that follow.
  QVRDisjointSets BoundaryGroups(int nbRegions) const;
  /// The flow counts of the regions that follow, from the groups' counts;
  /// true when some side's count differs from the count of its group.
  bool FollowerCounts(int nbRegions);
  /// After a run with the counts of FollowerCounts: adds to each follower's extra flows the edges
  /// its sides fell short of (or went beyond) its groups' counts by, on average per type.
  void CorrectFollowerCounts(int nbRegions);
  /// New gradient and iso requests of the regions that cannot follow, so that their counts on
  /// the boundaries they share with regions that follow come near the smallest count those
  /// reached: each count is taken to grow with the flows of either type that end on the
  /// boundary; the two scales of the region's flows are fitted by least squares (0.5 to 2).
  /// The targets are `reached` (per boundary index); an empty `reached` is first filled from the
  /// last run. True when some request differs from the region's last one.
  bool RequestOwnCounts(int nbRegions, std::map<int, int>& reached);
  /// The gradient and iso flows of a converted region that end on each of its boundaries, with
  /// the numbers of flows of each type the conversion was asked for.
  void RecordFlowEnds(QVRTqmPolygonToBaseMesh* driver, int gradient, int iso,
                      const QVRTqmMeshRegionBoundary** boundaries, int n);
  /// The flow counts imposed on the region at `position`, where there are some (true).
  bool RegionFlowCounts(int position, int& gradient, int& iso) const;
  /// The flow lines, the insertion points, the intersection and the base mesh; with `held`, the
  /// gradient flows of AddChordFlows before the insertion points.
  QVRDylDiag RunP2Q(QVRTqmPolygonToBaseMesh* driver, QVRListPtrQVRTqmP2QFlowInsertionPoint& points,
                    const QVRTqmMeshRegionBoundary** boundaries, int n, bool held);
  /// Gradient flows inserted along the region's open boundaries, and with `closedLoops` its closed
  /// ones too: each stretch between two gradient flow ends (or an open boundary's end; round a
  /// closed loop, from its last flow end to its first) is cut into equal pieces, up to 16, until
  /// the boundary between the ends of every piece lies within `tolerance` of their chord. A closed
  /// loop without flow end gets none. The number inserted.
  int AddChordFlows(QVRTqmPolygonToBaseMesh* driver, const QVRTqmMeshRegionBoundary** boundaries, int n,
                    double tolerance, bool closedLoops);
  /// The region's constraints, generated: a new generator (one reference, the caller's) in
  /// `constraints` and 0, or the generator's failure with `constraints` null (51 fatal through
  /// `fatal` when memory runs out).
  QVRDylDiag GenerateConstraints(QVRTqmMeshRegion* region, QVRTqmP2QConstraintsGenerator*& constraints, bool& fatal);
  /// One region's constraints, conversion, border treatment and check: 0 for an accepted base
  /// mesh, else the region's failure (or a fatal 51 / 73 through `fatal`).
  QVRDylDiag ConvertRegion(QVRTqmMeshRegion* region, const QVRTqmMeshRegionBoundary** boundaries, int n,
                           bool& fatal, double& gradient, double& iso);
  /// Gives the mesh a vertex at every end point that no vertex lies on: a triangle on the best
  /// border edge near the point, made with the orientation of the face across that edge. The
  /// mesh's Check, or 1 (missing input), 51, 53, 54, 55, 62.
  QVRDylDiag TraitementBord(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
                            QVRDylMesh* mesh);
  /// `found` when a vertex lies on the point; otherwise `edge` is the border edge (tag 999) at
  /// the nearest vertex that sees the point under the widest angle, or null. 0; 2 null mesh or
  /// point; 51, 54, 55, 62.
  QVRDylDiag AssociateVertexExtremity(QVRDylMesh* mesh, const double* point, unsigned char& found, QVRDylEdge*& edge);
  /// Two flow insertion points (iso, then gradient) at every distinct end point of the region's
  /// open boundaries. 0; 1 without polygon or boundaries; 51 for a null boundary.
  QVRDylDiag ComputeInsertionPoints(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
                                    QVRListPtrQVRTqmP2QFlowInsertionPoint& points);
  /// 0 when some vertex lies on every insertion point; 50 otherwise; 2, 51, 55, 62.
  QVRDylDiag CheckInsertionPointsAndVertices(QVRDylMesh* mesh, QVRListPtrQVRTqmP2QFlowInsertionPoint& points);
  void RemoveInsertionPoints(QVRListPtrQVRTqmP2QFlowInsertionPoint& points);
  /// 0 when some vertex lies on every position; 50 otherwise; 2, 51 (a null position), 55, 62.
  QVRDylDiag CheckPointsHaveVertices(QVRDylMesh* mesh, const std::vector<const double*>& points);
  /// The region's base mesh (the driver's, treated in place) given a vertex at every boundary end
  /// point, its copy checked and, in join mode, checked against the flow points at the ends and
  /// copied into the final mesh with the chains of its boundaries. 0 or the region's failure.
  QVRDylDiag AcceptRegionMesh(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
                              QVRDylMesh* mesh, const std::vector<const double*>& ends);
  /// The border edges of the region base mesh cut into chains between the end points of the
  /// region's open boundaries and into loops, each paired with its region boundary (the chains
  /// are new lists that the caller deletes). 0; 1, 2, 50, 51, 54, 55, 62, 66.
  QVRDylDiag MapDylEdgesOnBoundary(QVRDylMesh* mesh, const QVRTqmMeshRegionBoundary** boundaries, int n,
                                   QVRRawCollPV& openBoundaries, QVRRawCollPV& openChains,
                                   QVRRawCollPV& closedBoundaries, QVRRawCollPV& closedLoops);
  /// Copies the region mesh's faces into the final mesh (AdvancedAddFaces) and files the copied chains under their
  /// boundaries (first side, then second side). 0; 2, 51, 53, 62, 66.
  QVRDylDiag RunAdvancedAddFacesInFinalMesh(QVRDylMesh* mesh, QVRRawCollPV& openBoundaries, QVRRawCollPV& openChains,
                                            QVRRawCollPV& closedBoundaries, QVRRawCollPV& closedLoops);
  /// Welds the two sides of every boundary and makes the result surface of the joined mesh in the
  /// factory. 0; 51, 52, 54, 62, 66 or the join's failure, the final mesh's Check or
  /// CheckValidity, 75 when the surface cannot be made.
  QVRDylDiag RunMergeBetweenSubmeshes();
  void RemoveEdgesList(QVRRawCollPV& chains);

  // Two-pass road (QVRTqmAdvP2QMeshGenerator_Imposed.cpp).
  QVRDylDiag RunMeshGenerationQhn();
  /// Pass 1 of one region: constraints, driver and flow lines, the driver kept in `driver`. 0;
  /// a counted failure of the region otherwise, or a fatal 51 / 73 through `fatal`.
  QVRDylDiag PrepareRegionQhn(QVRTqmMeshRegion* region, QVRTqmAdvP2QQhnData* data,
                              QVRTqmPolygonToBaseMesh*& driver, bool& fatal);
  /// Pass 2 of one region: its base mesh from the imposed flows, checked and, in join mode, copied
  /// into the final mesh. 0 or the region's failure.
  QVRDylDiag BuildRegionQhn(QVRTqmPolygonToBaseMesh* driver, QVRTqmAdvP2QQhnData* data,
                            const QVRTqmMeshRegionBoundary** boundaries, int n);
  /// With `insert` false: the far ends of the flows through the points (0). With `insert` true:
  /// iso and gradient runs, the imposed flows, intersection and base mesh (0, or 50 when a step
  /// fails). 72 without driver.
  QVRDylDiag RunP2QQhn(QVRTqmPolygonToBaseMesh* driver, QVRListPtrQVRTqmP2QFlowImposedPoint& points,
                       unsigned char insert);
  /// Two imposed points (iso, then gradient) at every distinct end point of the region's open
  /// boundaries, located on the vertex of that point. 0; 1 without polygon or boundaries; 51.
  QVRDylDiag ComputeInsertionPointsQhn(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
                                       QVRListPtrQVRTqmP2QFlowImposedPoint& points);
  /// 0 when some vertex lies on every imposed point; 50 otherwise; 2, 51, 55, 62.
  QVRDylDiag CheckInsertionPointsAndVerticesQhn(QVRDylMesh* mesh, QVRListPtrQVRTqmP2QFlowImposedPoint& points);
  void RemoveInsertionPointsQhn(QVRListPtrQVRTqmP2QFlowImposedPoint& points);
  /// At most `wanted` samples of the boundary at about equal steps along its polyline, each on a
  /// boundary vertex, the last on its last vertex; `made` is how many were made.
  void Discretization(const QVRTqmMeshRegionBoundary* boundary, int wanted, int& made, QVRMathPoint* samples);
  void ClearFinalMesh();
  void RecordFailure(int region, QVRFyrPolygon* polygon, double gradient, double iso);
  /// Distinct positions of the end points of the open boundaries, read on the segmented polygon,
  /// with their point numbers when asked; false for a null boundary.
  bool EndPoints(const QVRTqmMeshRegionBoundary** boundaries, int n, std::vector<QVRMathPoint>& points,
                 std::vector<int>* pointNumbers = nullptr) const;

  /// The region base mesh (the driver's, already treated at its border) extrapolated in extrapole
  /// mode, with `copy` replaced by a copy of it, and saved as a subdivision surface on request.
  void ExtrapoleAndSave(QVRFyrPolygon* polygon, QVRDylMesh* mesh, QVRDylMesh*& copy);

  QVRDylDiag m_diag = QVRDylDiag_OK;
  bool m_joinMode = false;
  bool m_imposedFlows = false;
  bool m_extrapoleMode = false;
  bool m_saveIntermediateMeshes = false;
  bool m_heldLoops = false;
  bool m_heldRings = false;
  bool m_manyLoopRegion = false;
  int m_regionGradientFlows = 25;
  int m_regionIsoFlows = 25;
  // The last run went as far as building region base meshes (the two-pass road may stop before).
  bool m_meshesBuilt = false;
  QVRRefHolder<QVRDylMesh> m_finalMesh;
  /// Per boundary index i (1-based): entries 2i-2 and 2i-1 hold the final-mesh chains of its two
  /// sides (owned).
  std::vector<QVRListPtrQVRDylEdge*> m_boundaryEdges;
  QVRGeoFactory* m_factory = nullptr;
  QVRGeoFactory* m_protectedFactory = nullptr;
  /// Subdivision surface of the joined mesh of the last successful join (owned by the factory).
  QVRSubdivMesh* m_resultSurface = nullptr;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRRefHolder<QVRTqmMeshRegionsConnexity> m_connexity;
  int m_nbBoundaries = 0;
  int m_nbSubMeshErrors = 0;
  QVRRawCollint m_failedRegions;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  bool m_configurationOwned = false;
  int m_level = 0;
  bool m_configurationGiven = false;
  // Report of the last run: tags of the failed region polygons with the two flow distances.
  QVRRawCollint m_debugTags;
  QVRRawColldouble m_debugGradient;
  QVRRawColldouble m_debugIso;
  // Tags of the region polygons whose extrapolation failed in the last run.
  QVRRawCollint m_extrapoleFailures;
  // Region being converted by the one-pass road (-1 otherwise), its sides, and the edge count
  // that each region's base mesh has on each of its boundaries (boundary index, edges).
  int m_currentRegion = -1;
  std::vector<RegionSides> m_regionSides;
  std::vector<std::vector<std::pair<int, int>>> m_sideEdges;
  // Imposed gradient and iso flow counts per region position (0: the default).
  std::vector<std::pair<int, int>> m_flowCounts;
  // Flows of each type added to the requests of a region that follows, in rounds of requests,
  // for the edges it fell short of its groups' counts by.
  std::vector<std::pair<int, int>> m_followerExtra;
  // Per region of the last one-pass run: the flows of each type it was asked for, and per
  // boundary (index) the gradient and iso flows that end on it.
  struct FlowEnds {
    int asked[2] = {0, 0};
    std::vector<std::pair<int, std::pair<int, int>>> ends;
  };
  std::vector<FlowEnds> m_flowEnds;
  // The region being converted gives its side edge counts only: its base mesh is not added.
  bool m_countOnly = false;
  // Groups take the smallest count of the regions that cannot follow (else the upper middle).
  bool m_smallestCounts = false;
};

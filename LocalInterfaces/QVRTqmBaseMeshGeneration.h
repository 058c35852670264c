#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFlowIntersection.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmSegmentMasks.h"

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRMathPoint.h"
#include "QVRMathPointSetTree.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"
#include "QVRSoftwareConfiguration.h"

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QVRDylEdge;
class QVRDylFace;
class QVRDylMesh;
class QVRDylVertex;
class QVRFyrPolygon;
class QVRFyrScan;
class QVRFyrSetOfScans;
class QVRGeoFactory;
class QVRKyvSubdivisionMappingOperator;

/// Base-mesh generation engine: turns the intersected flow lines of the harmonic field into a
/// quad-dominant subdivision base mesh and, on request, into the P2Q mapping between that mesh and
/// the polygon. The polygon-to-base-mesh operator makes one at every flow run, feeds it through the
/// setters and runs its three steps: RunIntersection, RunCreateBaseMesh, RunComputeP2QMappingOperator.
///
/// Ownership: the factory, the polygon, the vertex numbers, the field vectors, the scan set and the
/// constraint list are borrowed and must outlive the engine. The flow sets are shared
/// (QVRTqmFlowSetPtr) with the engines that made them; kept lists and segment masks are copies.
/// The engine holds one reference on its base mesh and on its mapping operator.
///
/// Numbering: polygon vertices and triangles are 1-based; flow indices are 0-based slots of their
/// flow set; intersection nodes are numbered from 1 and node n becomes vertex n of the base mesh.
///
/// The operations of the steps are public so that the tests reach them; the header stays private
/// to the library (default visibility for the same reason).
class QVRTQM_API QVRTqmBaseMeshGeneration {
public:
  /// Without configuration the engine creates and owns a default one when the platform's level
  /// reaches the subdivision-operator level.
  QVRTqmBaseMeshGeneration(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// The configuration is kept (borrowed) when "Config_rhp_subdiv_oper" is set or when it is not
  /// null and its level reaches the subdivision-operator level; otherwise a default one is owned.
  QVRTqmBaseMeshGeneration(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  virtual ~QVRTqmBaseMeshGeneration();
  QVRTqmBaseMeshGeneration(const QVRTqmBaseMeshGeneration&) = delete;
  QVRTqmBaseMeshGeneration& operator=(const QVRTqmBaseMeshGeneration&) = delete;

  // Setters, in the order the flow run calls them.

  void SetComputeP2QMapping() { m_mappingEnabled = true; }
  /// Keeps the count and the field-index -> vertex-number array (borrowed); sizes the per-vertex
  /// scan flags to the largest number + 1, all 0.
  void SetVertexIndices(int vertexCount, const int* vertexNumbers);
  /// Copies the initial boundary loops (vertex numbers, -1 between loops).
  void SetBoundaryLoops(const QVRRawCollint& loops);
  void SetInteriorExtrema(const QVRRawCollint& extrema);
  /// Keeps the count and the per-triangle arrays (borrowed); zeroes the per-triangle hole-fill and
  /// node flags.
  void SetTriangleFields(int triangleCount, const QVRMathVector* gradients, const QVRMathVector* isoVectors,
                         const QVRMathPoint* centroids);
  /// Copies both lists and flags the listed triangles as hole fill (once the triangle fields are
  /// set).
  void SetMarkedTriangles(const QVRRawCollint& triangles, const QVRRawCollint& vertices);
  /// Keeps the family (shared) and copies its index lists: the border-seeded flows (first list)
  /// and, for the iso family, the flows traced along closed constraints (third list). A null set
  /// counts as an empty family.
  void SetGradientFlows(const QVRTqmFlowSetPtr& flows);
  void SetIsoFlows(const QVRTqmFlowSetPtr& flows);
  /// The flows along the border loops of the holes the field closed (the constraint family).
  void SetConstraintFlows(const QVRTqmFlowSetPtr& flows);
  /// Face split flag and angle (radians) of the face listing; border snap distance (model units,
  /// 0 turns the snap off).
  void SetSplitOptions(bool split, double angle, double snapDistance);
  /// Keeps the set (borrowed) and flags the polygon vertices of its scans (needs the vertex
  /// indices first).
  void SetScanSet(QVRFyrSetOfScans* scans);
  void SetRepairOption() { m_repairOption = true; }
  /// Kept gradient flows (0-based indices, -99 between packs) and their segment masks.
  void SetGradientFlowSelection(const QVRRawCollint& kept, const QVRTqmSegmentMasks& masks);
  void SetIsoFlowSelection(const QVRRawCollint& kept, const QVRTqmSegmentMasks& masks);
  void SetConstraintFlowSelection(const QVRRawCollint& kept);
  /// Turns the one-hole mode of the hole remeshing on, whatever the byte.
  void SetFillOneHoleMode(unsigned char) { m_oneHoleMode = true; }
  /// The operator's constraint list (borrowed, may be null), read by the hole remeshing.
  void SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) { m_constraints = constraints; }

  // Getters.

  /// The base mesh of the last successful creation with one more reference (the caller releases
  /// it), or null.
  QVRDylMesh* GetBaseMesh();
  /// The caller's list becomes a copy of the node coordinates (three floats per node).
  void GetNodeCoordinates(QVRRawCollfloat& coordinates) const;
  /// Border loops of the last base mesh made.
  int GetNbHoles() const { return m_nbHoles; }
  /// The mapping operator of the last mapping with one more reference (the caller releases it),
  /// or null.
  QVRKyvSubdivisionMappingOperator* GetMappingOperator();
  /// The node graph of the last intersection, with the nodes the face listing added.
  const QVRTqmIntersectionNodes& GetNodes() const { return m_nodes; }
  /// Largest number of nodes of a cell met by the last face listing.
  int GetLargestFaceSize() const { return m_largestFaceSize; }

  // Steps.

  /// Crosses the kept gradient, iso and constraint flows into the node graph. 0 on success, 1
  /// without polygon or when no node could be made.
  int RunIntersection();
  /// BuildBaseMesh, timed; with `withMapping` and the mapping enabled, the mapping's result
  /// replaces the creation's. Throws the platform's null error when no face can be listed.
  int RunCreateBaseMesh(bool withMapping);
  /// 0 with the mapping disabled or when the mapping succeeds; 1 (with a message) otherwise.
  int RunComputeP2QMappingOperator();
  /// QVRDylDiag value: 0, 51 without polygon, base mesh or poly mesh, 73 when the faces-support
  /// extractor cannot be made, or the extractor's own failure.
  int ComputeP2QMapping();

  // Base-mesh creation.

  /// Lists the faces, creates the base mesh, repairs it, closes and remeshes the holes of the
  /// layout and counts the border loops. 0 on success; 1 on failure; -1 when the mesh was refused
  /// (diagnostic 42) or failed the final verification. The base mesh is null after a failure.
  /// Throws the platform's null error when the listing gives no face.
  int BuildBaseMesh();
  /// New mesh (into `mesh`, one reference, the caller's; also on failure) with one vertex per node,
  /// one edge per distinct face side and one face per listed face (node numbers, -1 after each
  /// face, 0 at the end). Faces are grown across shared edges; a piece that shares no edge with
  /// the faces made is started anew. 0 when the mesh passes both checks.
  QVRDylDiag CreateBaseMesh(const QVRRawCollfloat& nodes, const QVRRawCollint& faces, int faceCount,
                            QVRDylMesh*& mesh);
  /// Distance under which a base-mesh edge counts as lying along the polygon's border; negative
  /// when no border edge of the polygon qualifies (then no edge lies along the border).
  double ComputeBorderProximity() const;
  /// Whether both ends of the edge lie within `distance` of a side of the boundary loops.
  bool IsEdgeOnPolygonBorder(double distance, QVRDylEdge* edge) const;
  /// The edges of the mesh's border loops that run partly along the polygon's border yet are holes
  /// beside it: when more loops touch the border than the polygon has boundary loops, all but as
  /// many as it has, those with the largest share of edges along the border.
  QVRDylDiag FindHolesBesideBorder(QVRDylMesh* mesh, double proximity,
                                   std::unordered_set<const QVRDylEdge*>& holeEdges) const;
  /// Debug display of the edges of a refused face.
  void ShowRefusedFaceEdges(const QVRListPtrQVRDylEdge& edges) const;

  /// Splits, along their diagonal through the vertex, the quads on either side of every inner
  /// vertex of valence two. 0 when the repaired mesh passes both checks; 2 without mesh, 33 for a
  /// vertex between two triangles, 53, 54, 55, 62, or the failing check. A face whose replacement
  /// is refused is made again, so that no face goes missing.
  QVRDylDiag DetectAndRepairInternalValenceTwoVertices(QVRDylMesh* mesh);

  /// Adds, under border edges the polygon's hole border bulges out of by more than the snap
  /// distance, a triangle reaching the farthest hole vertex. 52 (nothing changed) without mesh,
  /// polygon, factory, poly mesh or hole; 62 without edge list; otherwise the mesh check.
  QVRDylDiag SnapBorderToPolygonHoles(QVRDylMesh* mesh, QVRFyrPolygon* polygon);

  // Hole remeshing.

  /// Replaces a hole face of five or more edges by quads (and the triangles parity forces): the
  /// one-hole filler in one-hole mode, else the side-parity fill, else a fan round a centre vertex.
  /// QVRDylDiag value: 0; 52 without face, mesh or polygon; 53, 54, 55 for a refused or missing
  /// cell; a side-parity failure. `face` is null once removed. The mesh stays the same object.
  int RemeshHole(QVRDylFace*& face, int constraintIndex, QVRDylMesh*& mesh);
  /// Cuts the open hole V1..Vn (edges E1..En, Ek from Vk to Vk+1) at the extremes of its main axis
  /// and runs the case fill of the two chains' parities. `taken` tells whether the case fill took
  /// charge; when it did not the result is 0 and the caller fills the hole otherwise.
  int FillHoleByCases(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges, QVRDylMesh* mesh,
                      int constraintIndex, bool respacing, bool& taken);

  /// The case fills of two chains (1-based positions into V1..Vn: A from X to Y, B from Y back to
  /// X, L1 >= L2 >= 3). QVRDylDiag value: 0, 2 without mesh, 53, 54, 55, a valence check's failure
  /// (taken stays false) or the spine split's result.
  int FillMeshHoleSymetric(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chainA,
                           const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken, int constraintIndex);
  int FillMeshHoleEvenEven(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chainA,
                           const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken, int constraintIndex);
  int FillMeshHoleEvenOdd(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chainA,
                          const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken, int constraintIndex);
  int FillMeshHoleOddEven(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chainA,
                          const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken, int constraintIndex);
  int FillMeshHoleOddOdd(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chainA,
                         const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken, int constraintIndex);
  /// Gives a hole vertex of valence two a third edge by splitting its quad along the diagonal
  /// from it. 0 (also when the vertex has more edges or its face is a triangle); 5 without
  /// vertex, 2 without mesh, 62, 54, 53, 55; 33 for a face of five or more edges (left as it is).
  /// A refused split makes the quad again.
  int CheckInternalValenceTwoVertex(QVRDylVertex* vertex, QVRDylMesh* mesh);
  /// Cuts every chord at its middle, splits the fill faces along the spine of middles from X to Y
  /// and lays the spine on the hole's constraint. 0 without constraint (nothing changed); 2, 51,
  /// 53, 54, 55 or the mesh check. On success both lists are empty.
  int RemeshWithConstraint(QVRDylVertex* extremes[2], QVRListPtrQVRDylEdge& chords, QVRListPtrQVRDylFace& faces,
                           QVRDylMesh* mesh, int constraintIndex);

  // Constraint association of the holes.

  /// Removes the constraint scans through the factory and frees the association tables.
  void ClearConstraintScans();
  /// Gives each hole face at most one constraint (the nearest) and prepares the constraints' points
  /// and scans. QVRDylDiag value: 0; 51 without constraint list, polygon or factory, or for a
  /// missing constraint or scan; 53 for a null face; 55 for a face without its vertices.
  int ComputeConstraintAssociation(QVRListPtrQVRDylFace& holeFaces);
  /// Smallest squared distance between a constraint vertex and a face corner; -1.0 when it cannot
  /// be computed.
  double ConstraintDistance(QVRTqmP2QConstraint* constraint, QVRDylFace* face) const;
  /// 0-based constraint of the k-th hole (1-based, in the order of the last association), or -1.
  int GetHoleConstraint(int k) const;
  /// Point and scan (null for a single-vertex constraint) of a 0-based constraint position.
  bool GetConstraintPoint(int index, QVRMathPoint& point) const;
  QVRFyrScan* GetConstraintScan(int index) const;

  // Face listing.

  /// Turns the node graph into faces: node numbers, -1 after each face, 0 at the end; `count`
  /// faces. An empty list with 0 faces when no cell is found or fanning triples the faces.
  void ComputeListeOfFaces(QVRRawCollint& faces, int& count);
  /// Extra faces of a border cell that follow sharp corners of the polygon's border (nodes, -1
  /// between two faces).
  void AddTwoPoints(double splitAngle, const QVRRawCollint& cell, QVRRawCollint& extra);
  /// Templates of five- and six-sided cells with T-junctions, and the fan of a large cell around
  /// a new centre node; each face is followed by -1 and counted.
  void SplitFiveSidedCell(const QVRRawCollint& cell, int junction, QVRRawCollint& faces, int& count);
  void SplitSixSidedCell(const QVRRawCollint& cell, const QVRRawCollint& junctions, QVRRawCollint& faces, int& count);
  void SplitLargeCell(const QVRRawCollint& cell, QVRRawCollint& faces, int& count);
  /// The vertex of the boundary loops nearest the point (squared distance below 1e6), -1 when none.
  void FindNearestBoundaryVertex(const QVRMathPoint& point, int& vertex) const;

  // Cell walk of the intersection graph.

  /// Walks the cell of the quad layout that starts at position `position` of the node list of
  /// gradient entry `entry`. `startMarks` has one byte per node, `positionMarks` one per position
  /// of that list (`positionCount`). The cell is empty when no face starts here; it may hold
  /// several faces separated by -1. `junctions` gets the 1-based cell places of T-junctions.
  void WalkCell(int entry, int position, unsigned char* startMarks, unsigned char* positionMarks, int positionCount,
                QVRRawCollint& cell, QVRRawCollint& junctions, unsigned char& touched);
  void GetNodeAsDoubles(int node, double xyz[3]) const;
  /// First position of the list whose node lies strictly closer than `tolerance` to the point; 0
  /// when none (or at a node number above the node count).
  void FindNodeOnList(double tolerance, const QVRRawCollint& nodes, const QVRMathPoint& point, int& position) const;
  /// Nodes `step` positions after and before `position` on the node list of gradient entry
  /// `entry` (wrapping on a closed flow); 0 when out of range.
  void GetNeighbourNodesOnGradientFlow(int flow, int position, int entry, int step, int& next, int& previous) const;
  /// Sets `end` when no node follows `position` in `direction` on the flow's list (wrapping on a
  /// closed flow, whose position is updated).
  void CheckEndOfNodeList(double tolerance, int direction, int flow, int entry, const std::vector<QVRRawCollint>& lists,
                          int family, int& position, unsigned char& end) const;
  /// Whether one of the node's flows lies along the border: a border-seeded gradient or iso flow or
  /// a kept constraint flow.
  bool IsNodeOnListedFlow(int node) const;
  /// False when two consecutive corner normals of the cell point against each other.
  bool IsCellConvex(const QVRRawCollint& cell) const;
  /// Splits a cell crossed by constraint flows into the parts on both sides of them.
  void CutConstraintEars(QVRRawCollint& cell) const;
  /// The constraint flow of a node of type 2 or 4 (second flow) or 5 or 6 (first flow), else -1.
  int GetNodeOtherIndex(int node) const;

private:
  struct WalkState;
  struct ChordHalves;
  /// One side-parity case: its message, the chain places whose valence is checked first (k for
  /// A_k, -k for B_k), the chord position before the first step, the steps and whether the spine
  /// split follows.
  struct CaseFill {
    const char* message;
    std::vector<int> checks;
    std::pair<int, int> start;
    std::vector<std::pair<int, int>> moves;
    bool spine;
  };

  void Init();
  /// Keeps gradient flows of `gradients` up to the closed border iso flow where their traces run on
  /// into it, until four reach it (changes the gradient masks); true when one was lengthened.
  bool ReachClosedBorderIsoFlow(int iso, const QVRRawCollint& gradients);
  /// The intersection of the kept flows, which drops the flows with fewer than two nodes.
  int IntersectKeptFlows();
  void ChooseConfiguration(QVRSoftwareConfiguration* configuration, bool given);
  /// Drops the reference held on the mapping operator (QVRTqmBaseMeshGeneration_Mapping.cpp).
  void ReleaseMappingOperator();

  // Node data and flow families (family 0 gradient, 1 iso).
  int NodeCount() const { return m_nodes.GetNbNodes(); }
  int NodeType(int node) const;
  /// Record field 1..4 of a node (type, first flow, second flow, scan flag); -1 when none.
  int NodeField(int node, int field) const;
  int ConstraintMark(int node) const;
  int HoleFillMark(int node) const;
  int AppendNode(const QVRMathPoint& point, int recordOf);
  bool IsGradientBorderSeeded(int flow) const;
  bool IsIsoBorderSeeded(int flow) const;
  bool IsIsoClosedConstraint(int flow) const;
  const QVRRawCollint& KeptList(int family) const;
  const std::vector<QVRRawCollint>& NodeLists(int family) const;
  bool IsFamilyFlowClosed(int family, int flow) const;

  // Cell walk (QVRTqmBaseMeshGeneration_CellWalk.cpp); the steps return the next step.
  void WalkClosedIsoCells(WalkState& s, int entry, int position, int start, QVRRawCollint& cell);
  void WalkPushHistory(WalkState& s) const;
  bool TakeStart(int entry, int start, unsigned char* startMarks) const;
  int WalkSteps(WalkState& s, int first);
  int WalkLoop(WalkState& s);
  int WalkProcessNode(WalkState& s, bool turnOut);
  int WalkFinishOnRevisit(WalkState& s, int place);
  bool WalkRewind(WalkState& s);
  int WalkTurn(WalkState& s);
  int WalkJunction(WalkState& s, int crossing);
  bool JunctionStops(int family, int flow, int crossing) const;
  int WalkTurnOut(WalkState& s, int crossing, int entry, int q);
  int WalkTurnBack(WalkState& s, int crossing, int entry, int q, int from);
  int WalkEndCheck(WalkState& s);
  void WalkEnding(WalkState& s, bool firstKeepTest, QVRRawCollint& cell);

  // Face listing (QVRTqmBaseMeshGeneration_Faces.cpp).
  void ListCells(QVRRawCollint& faces, int& count);
  void DropRepeatedFaces(std::vector<QVRRawCollint>& faces) const;
  void DropFacesOnClaimedSides(QVRRawCollint& faces, int& count) const;
  std::vector<int> BoundaryArc(int va, int vb) const;
  bool TriangleAroundHoldsNode(int vertex) const;
  void AddCornerFaces(double splitAngle, const QVRMathVector& normal, int a, int b, QVRRawCollint& extra);
  QVRMathPoint PolygonVertex(int vertex) const;
  std::vector<int> CornerCandidates(double splitAngle, const std::vector<int>& arc, const QVRMathPoint& pa,
                                    const QVRMathPoint& pb) const;
  int FarthestFromChord(const std::vector<QVRMathPoint>& points, const QVRMathPoint& pa, const QVRMathPoint& pb,
                        double& best) const;
  void MakeCornerFaces(const std::vector<int>& chosen, int a, int b, QVRRawCollint& extra);

  // Base-mesh creation and its hole phase.
  bool IsScanEdge(int a, int b, const std::vector<QVRDylVertex*>& vertices) const;
  int RunRepairSequence(QVRDylMesh* mesh, QVRDylDiag& diag);
  QVRDylDiag RunHolePhase();
  QVRDylDiag CloseLayoutHoles(double proximity, QVRListPtrQVRDylFace& holeFaces);
  QVRDylDiag RemeshLayoutHoles(QVRListPtrQVRDylFace& holeFaces);
  int CountHoles(QVRDylMesh* mesh) const;
  /// The sides of the polygon's filled holes (between a fill triangle and a triangle of the
  /// polygon or none): the borders the base mesh gets where the fills are cut out again.
  std::vector<std::pair<QVRMathPoint, QVRMathPoint>> FilledHoleSides() const;
  /// Two triangles on a cut-out hole's rim on either side of a hole vertex, with the quad between
  /// them, become three quads round a new inner vertex; the hole's border stays as it is.
  QVRDylDiag QuadRimTriangles();
  int ExpectedHoleCount() const;
  void PrepareBorderSides(double distance) const;
  /// Check, then the quality check when the structure is sound.
  static QVRDylDiag CheckMesh(const QVRDylMesh* mesh);
  /// Creates the face on the loop, in the order that runs an edge with one face against that
  /// face, so that the new face agrees with its neighbours.
  static QVRDylFace* CreateConsistentFace(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop);
  static QVRDylFace* MakeFace(QVRDylMesh* mesh, std::initializer_list<QVRDylEdge*> edges);
  /// The inner points of the polyline moved to even arc-length steps; false without length.
  static bool RespacePolyline(const std::vector<QVRMathPoint>& polyline, std::vector<QVRMathPoint>& out);
  void SnapBorderEdge(QVRDylMesh* mesh, QVRFyrPolygon* polygon, QVRDylEdge* edge, const QVRRawCollint& hole);

  // Hole remeshing.
  int FillWithOneHoleFiller(QVRListPtrQVRDylVertex& vertices, const QVRListPtrQVRDylEdge& edges, QVRDylMesh* mesh);
  bool CutIntoChains(const std::vector<QVRMathPoint>& positions, const QVRMathPoint& centroid, QVRRawCollint& chainA,
                     QVRRawCollint& chainB) const;
  int RespaceChains(QVRListPtrQVRDylVertex& vertices, const std::vector<QVRMathPoint>& old,
                    const QVRRawCollint& chainA, const QVRRawCollint& chainB);
  int FillHoleByFan(const QVRListPtrQVRDylVertex& vertices, const QVRListPtrQVRDylEdge& edges, QVRDylMesh* mesh,
                    int constraintIndex);
  int BuildCaseFill(const CaseFill& fill, QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                    const QVRRawCollint& chainA, const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken,
                    int constraintIndex);
  int SplitFillFace(QVRDylMesh* mesh, QVRDylFace*& face, QVRDylEdge* before, const ChordHalves* beforeHalves,
                    QVRDylEdge* after, const ChordHalves* afterHalves, QVRDylEdge* spineEdge, QVRDylVertex* extreme);
  void LaySpineOnConstraint(const std::vector<QVRDylVertex*>& spine, int constraintIndex);
  int PrepareConstraint(int j, QVRGeoFactory* factory);
  void AssignConstraints(const QVRListPtrQVRDylFace& holeFaces);

  // Borrowed inputs.
  QVRGeoFactory* m_factory = nullptr;
  QVRFyrPolygon* m_polygon = nullptr;

  // Configuration: declared first so that it goes last.
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  /// 1: the one-hole mode fills through the filler made with the configuration.
  int m_improvedFill = 0;

  // Field data (borrowed arrays).
  int m_vertexCount = 0;
  const int* m_vertexNumbers = nullptr;
  int m_triangleCount = 0;
  const QVRMathVector* m_gradients = nullptr;
  const QVRMathVector* m_isoVectors = nullptr;
  const QVRMathPoint* m_centroids = nullptr;

  // Flow families and their index lists.
  QVRTqmFlowSetPtr m_grdFlows;
  QVRTqmFlowSetPtr m_isoFlows;
  QVRTqmFlowSetPtr m_constraintFlows;
  QVRRawCollint m_grdBorderSeeded;
  QVRRawCollint m_isoBorderSeeded;
  QVRRawCollint m_isoClosedFlows;
  std::vector<unsigned char> m_grdBorderSeededMark;
  std::vector<unsigned char> m_isoBorderSeededMark;
  std::vector<unsigned char> m_isoClosedMark;

  // Selections of the count runs.
  QVRRawCollint m_grdKept;
  QVRRawCollint m_isoKept;
  QVRRawCollint m_constraintKept;
  QVRTqmSegmentMasks m_grdMasks;
  QVRTqmSegmentMasks m_isoMasks;

  QVRRawCollint m_holeFillTriangles;
  QVRRawCollint m_holeFillVertices;
  QVRRawCollint m_boundaryLoops;
  QVRRawCollint m_interiorExtrema;

  // Intersection graph and per-triangle / per-vertex flags.
  QVRTqmIntersectionNodes m_nodes;
  std::vector<int> m_holeFillFlags;
  std::vector<int> m_nodeFlags;
  QVRFyrSetOfScans* m_scanSet = nullptr;
  std::vector<int> m_scanFlags;
  double m_tolerance = 0.0;
  int m_largestFaceSize = 0;

  // Base mesh and mapping.
  QVRTqmRefHolder<QVRDylMesh> m_baseMesh;
  int m_nbHoles = 0;
  bool m_mappingEnabled = false;
  QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator> m_mappingOperator;

  // Options.
  bool m_faceSplit = true;
  double m_splitAngle = 0.0;
  double m_snapDistance = 0.0;
  bool m_oneHoleMode = false;
  bool m_repairOption = false;

  // Constraints and the association of the holes.
  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  std::vector<int> m_holeConstraint;
  std::vector<QVRMathPoint> m_constraintPoints;
  std::vector<QVRFyrScan*> m_constraintScans;

  // Lookups over the boundary loops, built on first use: the sides on a grid of the proximity
  // distance, and a tree of the vertices.
  mutable bool m_sidesReady = false;
  mutable double m_sideGridCell = 0.0;
  mutable std::vector<std::pair<QVRMathPoint, QVRMathPoint>> m_sides;
  mutable std::unordered_map<std::uint64_t, std::vector<int>> m_sideGrid;
  mutable bool m_boundaryTreeReady = false;
  mutable QVRMathPointSetTree m_boundaryTree;
  mutable std::vector<int> m_boundaryTreeVertices;
};

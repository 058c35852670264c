#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmSegmentMasks.h"

#include "QVRMathPoint.h"
#include "QVRMathPointSetTree.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;

/// Flow-count engine: decides which traced flow lines survive. It takes the gradient and iso flow
/// sets of the flow-lines computation, orders each family into packs of side-by-side flows and
/// keeps, per family, the flows spaced by a distance, a given number of flows, or a given number
/// picked evenly ("values" mode). Optional passes then move, insert or trim kept flows, and single
/// flows can be added or removed afterwards. Per family it hands out a kept-flow list (flow
/// indices in pack order) and segment masks (which triangle pieces of each kept flow are kept).
///
/// Families are named by the internal flow code: 1 gradient, any other value iso. Flow indices are
/// 0-based; triangle and vertex numbers are the polygon's (1-based); per-triangle arrays are
/// indexed by triangle number minus one.
///
/// Ownership: factory, polygon, field vectors, closed borders and the constraint list are
/// borrowed and must outlive the engine. The flow sets are shared (QVRTqmFlowSetPtr) with the
/// flow-lines computation and the base-mesh engine: the engine keeps a reference, reverses and
/// adds flows in place (every holder sees the same set) and never frees one that another holder
/// still reads. Kept lists and segment masks are handed out as copies.
///
/// Default visibility so that the tests reach it; the header stays private to the library.
class QVRTQM_API QVRTqmImposeNbFlows {
public:
  /// Factory and polygon may be null. With a factory its tolerance length is the engine's
  /// tolerance value (both distances start at twice it) and its resolution the closeness limit;
  /// without, the distances are 2.0. A default configuration is created and owned when the
  /// platform's level reaches the subdivision-operator level.
  QVRTqmImposeNbFlows(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// The configuration is kept (borrowed) when "Config_rhp_subdiv_oper" is set or when it is not
  /// null and its level reaches the subdivision-operator level; otherwise a default one is owned.
  QVRTqmImposeNbFlows(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  ~QVRTqmImposeNbFlows();
  QVRTqmImposeNbFlows(const QVRTqmImposeNbFlows&) = delete;
  QVRTqmImposeNbFlows& operator=(const QVRTqmImposeNbFlows&) = delete;

  // Inputs, in the order the polygon-to-base-mesh operator gives them.
  /// Keeps the count and the three per-triangle arrays (borrowed); allocates the hole-fill flags.
  void SetTriangleFieldVectors(int triangleCount, const QVRMathVector* gradients, const QVRMathVector* isoVectors,
                               const QVRMathPoint* centroids);
  /// Copies the interior extrema (vertex numbers) and the initial loops (-1 between loops); keeps
  /// the loop count and the closed borders (borrowed: `closedBorderCount` vertex lists).
  void SetBoundaryData(const QVRRawCollint& interiorExtrema, int borderLoopCount, const QVRRawCollint& initialLoops,
                       int closedBorderCount, const QVRRawCollint* closedBorders);
  /// Copies both lists and flags the listed triangles (once the field vectors are set).
  void SetHoleFillElements(const QVRRawCollint& triangles, const QVRRawCollint& vertices);
  /// Mode 1: keeps the gradient set (shared; null keeps an empty one), copies its index lists and
  /// makes zeroed segment masks; `masks` is not read. Mode 0: `flows` receives the engine's set
  /// and, when given, `masks` a copy of its segment masks.
  void ExchangeGrdFlows(int mode, QVRTqmFlowSetPtr& flows, QVRTqmSegmentMasks* masks = nullptr);
  /// The same for the iso set, whose closed-flow list is copied too.
  void ExchangeIsoFlows(int mode, QVRTqmFlowSetPtr& flows, QVRTqmSegmentMasks* masks = nullptr);
  /// Keeps the border flow set (shared); the border flow indices become 0 .. count - 1.
  void SetInitialFlows(const QVRTqmFlowSetPtr& borderFlows);
  /// The operator's constraint list (borrowed, may be null), read by the big-valence treatment.
  void SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  void SetLocalisationPass(unsigned char pass);
  /// When set, the localisation pass does not run.
  void SetSkipLocalisationPass(unsigned char skip);
  /// Big-valence treatment, fitting pass and the breadth-first fallbacks of add and remove.
  void SetFittingMode(unsigned char fitting);
  /// Imposed-point mode: each count run keeps every flow. The list is borrowed and not read.
  void SetExternalData(QVRListPtrQVRTqmP2QFlowImposedPoint* points);
  /// Threshold (a squared length) of the family's threshold fitting pass; 0 turns it off.
  void SetFittingThreshold(int code, double threshold);

  // Count mode of one run; each clears the family's results and kept-flow list.
  /// Distance mode (a length in model units): the family keeps as many gaps as the distance fits
  /// into the total of its mean gap lengths (rounded to the nearest whole number; the gap length
  /// of two flows is the root of their squared sample gaps averaged over the second flow's
  /// samples), and its flows are placed as the number mode places them, at even steps. Seed flows
  /// (along the open boundary) are always kept. The distance stays as set.
  void SetDistance(int code, double distance);
  /// Number mode: the distance becomes the total gap length of the family over (number - 1), so
  /// that evenly spaced flows keep exactly `number`; a number of 1 keeps the first flow only, 0
  /// every flow (at most 40 in a single iso pack). Two flows whose ends lie on one border loop are
  /// as far apart as those ends, so that the kept flows stand at even steps along that border.
  void SetNbFlows(int code, int number);
  /// `number` flows picked evenly along the ordered flows; the values are kept, not read.
  void SetNbFlowsAndValues(int code, int number, double* values);
  /// Copies the per-triangle marks (1 on the flow computation's stop triangles) when the count
  /// equals the engine's triangle count and the array is given; otherwise nothing changes. A
  /// family without marks counts every triangle as unmarked.
  void SetTriangleMarks(int code, int triangleCount, const int* marks);

  /// Imposes the count of the gradient (RunGrd) or iso (RunIso) family. 0 on success; 1 without
  /// polygon (nothing changed), without flow set, when the ordered list has no flow with points,
  /// or in values mode with a number below 1. On failure the family's kept-flow list, masks and
  /// snapshot are left empty. Run the iso count before the gradient count so that the big-valence
  /// treatment sees both kept lists.
  int RunGrd();
  int RunIso();

  // Results.
  /// The family's distance: the one set, or the spacing computed by the last number-mode run.
  double GetDistance(int code) const;
  /// The kept flows as points, rebuilt from the kept-flow list and the masks: one entry per entry
  /// of the kept list (separators give 0 points and null), each an array of point pointers in
  /// which two null slots separate disjoint kept pieces. Engine-owned, valid until the next
  /// rebuild, clear or destruction; outputs 0 and null when the list is empty.
  void GetGrdFlows(int& count, int*& pointCounts, QVRMathPoint***& points);
  void GetIsoFlows(int& count, int*& pointCounts, QVRMathPoint***& points);
  /// Copies the kept-flow list and, when given, the segment masks.
  void GetGrdFlowList(QVRRawCollint& list, QVRTqmSegmentMasks* masks = nullptr) const;
  void GetIsoFlowList(QVRRawCollint& list, QVRTqmSegmentMasks* masks = nullptr) const;
  /// Copies the border flow indices.
  void GetFlowIndices(QVRRawCollint& list) const;
  /// Copies the kept-flow snapshot taken by the last count run (and its masks when given).
  void GetGrdResult(QVRRawCollint& list, QVRTqmSegmentMasks* masks = nullptr) const;
  void GetIsoResult(QVRRawCollint& list, QVRTqmSegmentMasks* masks = nullptr) const;
  /// The border flows as points: per flow its point count and a new array of new points. Every
  /// array and point is the caller's (delete[] the arrays, delete the points); 0 and null arrays
  /// without border flows.
  void GetInitialFlows(int& count, int*& pointCounts, QVRMathPoint***& points) const;

  // Edits after the count runs.
  /// Takes the flows of `added` (its count and per-flow arrays; its per-triangle lists hold only
  /// those flows) into the family as flows n .. n + m - 1, places each in the ordered and kept
  /// lists next to the flows it runs beside (or next to `hint` when it is 0 or more) and orients it
  /// like its neighbour. A flow that cannot be placed stays in the set only.
  void AddFlow(int code, const QVRTqmFlowSet& added, int hint);
  /// Drops from the kept list the kept flow passing nearest the point (three doubles).
  void RemoveFlow(int code, const double point[3]);
  /// Drops the listed flows from the kept list, seed flows excepted, then joins flows whose ends
  /// lie on the type values.
  void RemoveFlows(int code, const QVRRawCollint& flows);
  /// Copies the points (x, y, z triples) as the family's type values and keeps the flag.
  void SetTypeValues(int code, const QVRRawColldouble& points, unsigned char flag);
  /// Both families return to their kept-flow snapshots (flows added since stay in the sets).
  void ResetFlows();

private:
  /// Flow points handed out by GetGrdFlows / GetIsoFlows.
  struct ResultFlows {
    std::vector<int> counts;
    std::vector<QVRMathPoint**> entries;
    std::vector<std::vector<QVRMathPoint*>> slots;
    std::vector<std::vector<QVRMathPoint>> points;
    void Clear();
  };
  /// Gap statistics of two flows (squared distances), one gap per sample of the second flow.
  struct GapStatistics {
    double max = 0.0;
    double min = 0.0;
    double mean = 0.0;
    std::vector<double> gaps;
  };
  /// A flow's sample tree; the serial number, unique within the family, names the tree in the
  /// gap caches, so that a rebuilt tree never meets the statistics of the one it replaced.
  struct SampleSet {
    QVRMathPointSetTree tree;
    unsigned long serial = 0;
  };
  /// Gap statistics of a's kept samples to b's samples, with which of a's samples were kept.
  struct KeptGapStatistics {
    std::vector<bool> keptSamples;
    GapStatistics stats;
  };
  /// Everything the engine holds for one family.
  struct Family {
    int code = 1;
    // Count mode.
    double distance = 2.0;
    int nbWithValues = 0;
    unsigned char valuesMode = 0;
    double* values = nullptr;
    unsigned char numberMode = 0;
    int imposedNumber = 0;
    // Flow set and its index lists.
    QVRTqmFlowSetPtr flows;
    QVRRawCollint seeds;
    QVRRawCollint spare;
    QVRRawCollint closedFlows;
    bool hasMasks = false;
    QVRTqmSegmentMasks masks;
    // Results.
    QVRRawCollint kept;
    QVRRawCollint ordered;
    int packCount = 0;
    std::vector<int> keptFlowOfTriangle;
    ResultFlows result;
    QVRRawCollint snapshotList;
    QVRTqmSegmentMasks snapshotMasks;
    int snapshotCount = 0;
    // Other inputs.
    std::vector<int> triangleMarks;
    QVRRawColldouble typeValues;
    unsigned char typeValuesFlag = 0;
    double fittingThreshold = 0.0;
    // Sample trees of the flows, built on first use and dropped when a flow changes.
    std::vector<std::unique_ptr<SampleSet>> sampleTrees;
    unsigned long lastSampleSerial = 0;
    // Gap statistics of pairs of sample trees (a's serial, b's serial), dropped with either tree.
    std::map<std::pair<unsigned long, unsigned long>, GapStatistics> flowGaps;
    std::map<std::pair<unsigned long, unsigned long>, KeptGapStatistics> keptFlowGaps;
  };

  void Init(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  Family& FamilyOf(int code) { return m_families[code == 1 ? 0 : 1]; }
  const Family& FamilyOf(int code) const { return m_families[code == 1 ? 0 : 1]; }
  Family& Other(const Family& family) { return m_families[family.code == 1 ? 1 : 0]; }
  void StoreFlows(Family& family, const QVRTqmFlowSetPtr& flows);
  void ReturnFlows(const Family& family, QVRTqmFlowSetPtr& flows, QVRTqmSegmentMasks* masks) const;
  void SetCountMode(Family& family, unsigned char valuesMode, unsigned char numberMode);

  // Flow access (every index is checked: a missing flow or triangle reads as empty).
  int FlowCount(const Family& family) const;
  bool IsFlow(const Family& family, int f) const { return f >= 0 && f < FlowCount(family); }
  const QVRRawColldouble& Points(const Family& family, int f) const;
  const QVRRawCollint& Triangles(const Family& family, int f) const;
  const QVRRawCollint& SegmentFlows(const Family& family, int t) const;
  const QVRRawColldouble& Segments(const Family& family, int t) const;
  int NbPoints(const Family& family, int f) const { return Points(family, f).Size() / 3; }
  QVRMathPoint PointOf(const Family& family, int f, int u) const;
  bool SegmentInTriangle(const Family& family, int f, int t, QVRMathPoint& a, QVRMathPoint& b) const;
  bool IsMarked(int t) const;
  bool IsHoleFill(int t) const;
  void SetMask(Family& family, int f, int value);
  void ReverseFamilyFlow(Family& family, int f);
  void DropSampleTree(Family& family, int f);

  // Results of a family (QVRTqmImposeNbFlows.cpp).
  void ClearResults(Family& family);
  void BuildResultFlows(Family& family);
  void HandOutResult(Family& family, int& count, int*& pointCounts, QVRMathPoint***& points);
  void TakeSnapshot(Family& family);
  QVRTqmSegmentMasks ZeroMasks(const Family& family) const;

  // Imposition (QVRTqmImposeNbFlows_Imposition.cpp).
  int RunFamily(Family& family);
  int ImposeNbFlowsOfType(Family& family);
  void KeepEveryFlow(Family& family, const QVRRawCollint& seeds);
  void DissolveLonePacks(const QVRRawCollint& seeds, QVRRawCollint& list, int& packs) const;
  void JoinLonePacks(Family& family, const QVRRawCollint& seeds, QVRRawCollint& list, int& packs);
  int TracingWithImposedNbFlows(Family& family, int number, const QVRRawCollint& seeds, QVRRawCollint& list,
                                QVRRawCollint& kept);
  int SelectFlowsByDistance(Family& family, double spacing, double trimSpacing, const QVRRawCollint& seeds,
                            const std::vector<unsigned char>& startFlags, const QVRRawCollint& list,
                            QVRRawCollint& kept, bool onMarks);
  int SelectNumberOfFlows(Family& family, int count, double spacing, double trimSpacing, const QVRRawCollint& seeds,
                          const std::vector<unsigned char>& startFlags, const QVRRawCollint& list,
                          QVRRawCollint& kept);
  /// The walk of the number mode over the ordered flows: the totals of the gap lengths and of the
  /// mean gap lengths (the gap that closes the walk included when the family wraps around a closed
  /// loop) and the floor value.
  struct GapWalk {
    double total = 0.0;
    double meanTotal = 0.0;
    bool wraps = false;
    double floorValue = 0.0;
  };
  GapWalk WalkGaps(Family& family, const QVRRawCollint& seeds, const std::vector<unsigned char>& startFlags,
                   const QVRRawCollint& list);
  int SelectFlowsAtDistance(Family& family, const QVRRawCollint& seeds, const std::vector<unsigned char>& startFlags,
                            const QVRRawCollint& list, QVRRawCollint& kept);
  int ComputeDefaultValues(Family& family, int number, const QVRRawCollint& seeds,
                           const std::vector<unsigned char>& startFlags, const QVRRawCollint& list, double& spacing,
                           double& floorValue, int& count, double& trimSpacing);
  void KeepFlow(Family& family, int f, QVRRawCollint& kept, bool setMask);
  void TestFlowsAroundExtrema(Family& family, double limit, const QVRRawCollint& seeds);
  void TestFlowAroundExtremum(const Family& family, double limit, int f, const std::vector<unsigned char>& nearExtremum,
                              QVRRawCollint& selected) const;
  void TrimFlowNear(Family& family, int a, int b, double q);
  void IndexKeptFlowsByTriangle(Family& family);
  const SampleSet& Samples(Family& family, int f);
  const QVRMathPointSetTree& SampleTree(Family& family, int f) { return Samples(family, f).tree; }
  /// The cached statistics of the pair, valid until either flow's sample tree is dropped.
  const GapStatistics& FlowDistanceStatistics(Family& family, int a, int b);
  GapStatistics SampleGaps(const QVRMathPointSetTree& treeA, const QVRMathPointSetTree& treeB,
                           double minimumStart);
  double MeanGapLength(Family& family, int a, int b);
  static double RootMeanSquare(const GapStatistics& stats);
  double WrapGap(Family& family, const QVRRawCollint& list, double largestGap);
  void IndexBorderLoops();
  int BorderLoopOfEnd(const Family& family, int f, bool first) const;
  double NumberModeGap(Family& family, int a, int b);

  // Flow packs (QVRTqmImposeNbFlows_Packs.cpp).
  int BuildInitialGrdFlowList(int& packs, QVRRawCollint& list);
  int BuildInitialIsoFlowList(int& packs, QVRRawCollint& list);
  void CollectCrossingFlows(int reference, std::vector<unsigned char>& isoUsed, int& packs, QVRRawCollint& list);
  void PlaceGradientSeedFlows(int packs, QVRRawCollint& list);
  void BuildFlowChain(Family& family, int i, const QVRRawCollint& list, QVRRawCollint& chain, int& a, int& b);
  int FindNeighbourFlow(Family& family, int k, double d);
  int FindAdjacentFlow(Family& family, int k, double d);
  int FindNeighbourFlowByRings(Family& family, int k, double d);
  void MarkTriangles(const QVRRawCollint& triangles, std::vector<int>& table, int value) const;
  void OrderFlowPacks(Family& family, int& packs, QVRRawCollint& list, std::vector<unsigned char>& startFlags);
  void ChainPacks(Family& family, int packs, QVRRawCollint& list, std::vector<unsigned char>& startFlags);
  bool ContinuesFrom(const Family& family, int f, int s) const;
  void OrientFlows(Family& family, const QVRRawCollint& list, const std::vector<unsigned char>& startFlags);
  double FlowSquareGap(Family& family, int a, int b);
  bool AreFlowsOpposed(Family& family, int a, int b);
  int CountOpposedSegments(Family& family, int a, int b);
  void NearestFlowSegment(Family& family, const QVRMathPoint& p, int b, QVRMathPoint& q0, QVRMathPoint& q1);
  const QVRMathVector& DirectionVector(const Family& family, int t) const;

  // Passes (QVRTqmImposeNbFlows_Passes.cpp).
  void LocalisationPass(Family& family);
  void SampleBorderLoop(int border, int k, QVRRawCollint& vertices) const;
  void FittingPass(Family& family, bool useThreshold);
  void TrimAgainst(Family& family, int a, int b, bool useThreshold);
  /// A point constraint that kept gradient flows reach and no kept iso flow surrounds.
  struct ValenceRecord {
    QVRMathPoint centre;
    QVRMathPoint middle;
    int triangle = 0;
  };
  void TreatBigValence();
  bool HasKeptFlow(const Family& family, int t) const;
  QVRRawCollint TrianglesWithinRings(const QVRRawCollint& vertices, int rings) const;
  bool FindValenceRecord(const QVRRawCollint& vertices, std::vector<unsigned char>& claimed, ValenceRecord& record);
  int FindNearestKeptIso(int triangle) const;
  void InsertIsoFlowsNear(const ValenceRecord& record, const QVRRawCollint& ordered, QVRRawCollint& inserted);
  double PointFlowSquareDistance(const Family& family, int f, const QVRMathPoint& point) const;
  GapStatistics KeptFlowDistanceStatistics(Family& family, int a, int b);
  void InsertKeptIsoFlow(int g, int position);

  // Adding and removing flows (QVRTqmImposeNbFlows_Edit.cpp).
  void AddFlowToTables(Family& family, const QVRTqmFlowSet& added, int hint);
  int OrderedPlace(const Family& family, const QVRRawCollint& triangles, int oldCount, int hint) const;
  bool PlaceInKeptList(Family& family, int e, int p, int& neighbour);
  void RegisterAddedFlow(QVRTqmFlowSet& set, const QVRTqmFlowSet& added, int k, int e) const;
  int PlaceByBreadthFirst(const Family& family, int start, int oldCount, const QVRRawCollint& ordered) const;
  void RemoveFlowFromTables(Family& family, const double point[3]);
  void MergeFlowsAtTypeValues(Family& family);
  bool SnapToTypeValue(const Family& family, QVRMathPoint& p) const;

  // Borrowed inputs.
  QVRGeoFactory* m_factory = nullptr;
  QVRFyrPolygon* m_polygon = nullptr;
  /// The polygon's poly-mesh view, held only during an add or a remove.
  QVRIPolyMesh* m_polyMesh = nullptr;
  int m_triangleCount = 0;
  const QVRMathPoint* m_centroids = nullptr;
  const QVRMathVector* m_gradients = nullptr;
  const QVRMathVector* m_isoVectors = nullptr;
  int m_borderLoopCount = 0;
  QVRRawCollint m_initialLoops;
  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  int m_closedBorderCount = 0;
  const QVRRawCollint* m_closedBorders = nullptr;
  /// Border loops of the field (the initial loops, then the closed borders), numbered from 0: the
  /// loop of each of their vertices and of each side joining two consecutive vertices of a loop.
  std::unordered_map<int, int> m_loopOfVertex;
  std::unordered_map<long long, int> m_loopOfSide;

  Family m_families[2];
  QVRTqmFlowSetPtr m_borderFlows;
  QVRRawCollint m_borderFlowIndices;
  QVRRawCollint m_holeFillTriangles;
  QVRRawCollint m_holeFillVertices;
  std::vector<int> m_holeFillFlags;
  QVRRawCollint m_interiorExtrema;

  // Scratch of one imposition.
  std::vector<int> m_visited;
  std::vector<int> m_triangleMask;
  QVRRawCollint m_returnedFlows;
  /// Triangle sets of the ring search, as stamps indexed by triangle number.
  std::vector<unsigned> m_ownTriangleStamps;
  std::vector<unsigned> m_ringStamps[2];
  unsigned m_lastRingStamp = 0;
  /// Per sample of the first flow of SampleGaps: its squared gap back to the second flow, once
  /// asked.
  std::vector<double> m_backGaps;
  std::vector<unsigned char> m_hasBackGap;
  const std::vector<int>* m_currentMarks = nullptr;

  // Options.
  unsigned char m_localisationPass = 0;
  unsigned char m_skipLocalisationPass = 0;
  unsigned char m_fittingMode = 0;
  unsigned char m_externalData = 0;
  QVRListPtrQVRTqmP2QFlowImposedPoint* m_externalPoints = nullptr;

  // Tolerances read from the factory.
  double m_tolerance = 0.0;
  double m_resolution = 0.0;
  double m_squareResolution = 0.0;

  // Configuration.
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;
  QVRSoftwareConfiguration* m_configuration = nullptr;
};

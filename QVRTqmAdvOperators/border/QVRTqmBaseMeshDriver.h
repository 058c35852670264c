#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <memory>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRPWXOutput;
class QVRSoftwareConfiguration;

/// How the extrapolation chooses the numbers of flows from the first gradient and iso pair
/// (ImposedFlowsFunction); unused while `enabled` is off, as for the border-driven conversion.
struct QVRTqmDriveFlowRules {
  /// No search of a longer gradient flow along the iso flow; the numbers are rebalanced at every
  /// call by `homogeneFaces`; a conversion polygon with exactly two borders gets two more flows of
  /// each kind; the number-of-faces-reached flag is cleared first.
  bool enabled = false;
  /// A flow of the pair that does not run from the largest border to the largest border, while
  /// the other one does, is traced again through points along the other one.
  bool checkCompleteness = false;
  /// 1: the kind along the longer flow keeps the larger number, the other one gets its share of
  /// it; any other value: the product rule of RebalanceFlows.
  int homogeneFaces = 1;
  /// The numbers grow with the extension: by sqrt(conversion area / input area) capped near 40000
  /// faces in the civil-engineering context at behaviour level 2, else by 2 ratio + 1.
  bool activeSupport = false;
  bool civilEngineering = false;
  int behaviourLevel = 1;
  /// Anisotropy of the flattened domain: above 15 the faces limit is always reported reached.
  double anisotropy = 1.0;
  double ratio = 0.25;
  /// Both numbers raised to at least `minimum`.
  bool minimumSet = false;
  int minimum = 12;
  /// The inner seed points of an open flow move to the centroid of the triangle they lie on.
  bool seedsOnTriangles = false;
  /// Scale of the factory's tolerance object, for the distances to the largest border.
  double scale = 1.0;
};

/// The rules in which the two front ends that drive the polygon-to-base-mesh operator differ: the
/// border-driven conversion and the extrapolation.
struct QVRTqmDriveRules {
  /// The decimation line is printed always, or only under "Activate_TqmPrint".
  bool alwaysPrint = true;
  /// Decimation mode and boundary freezing; the deviation is the smaller tolerance when
  /// `deviationFromTolerances`, else 0.1.
  int decimationMode = 3;
  bool deviationFromTolerances = true;
  unsigned char freezeBoundary = 0;
  /// Thin triangles of the polygon are repaired before the field (only when asked).
  bool fixThinTriangles = false;
  /// The largest border is forced to be a constraint: no automatic mode, and the one-hole
  /// filler of the base-mesh holes gets `forcedFillOneHole`.
  bool forceLargestBorder = false;
  bool forcedFillOneHole = false;
  /// Split options always off (else only when the border treatment is off).
  bool alwaysNoSplit = false;
  /// Up to two attempts with the retry, the square-root rule and the face-count rule; else one.
  bool retries = true;
  /// The mapping is built with the base mesh (and read whatever the outcome), else afterwards.
  bool mappingWithCreation = false;
  /// The border of the base mesh is adjusted to the input polygon's largest border.
  bool treatBorder = true;
  QVRTqmDriveFlowRules flows;
};

/// What the drive reads and writes of its owner: constraints, seeds, case flags, options, the
/// numbers of flows, and the results (operator, base mesh, flows, mapping).
struct QVRTQM_API QVRTqmDriveState {
  QVRGeoFactory* factory = nullptr;
  QVRGeoFactory* factoryProtected = nullptr;
  /// The polygon decimated, converted and projected on (owned by the owner through the factory).
  QVRFyrPolygon* conversionPolygon = nullptr;
  /// Polygon whose two-ring neighbours are tried when the seed point fails; the conversion
  /// polygon when null.
  QVRFyrPolygon* fallbackPolygon = nullptr;
  /// The polygon of the border treatment.
  QVRFyrPolygon* inputPolygon = nullptr;
  QVRSoftwareConfiguration* configuration = nullptr;
  QVRTqmRefHolder<QVRTqmP2QConstraint> firstConstraint, secondConstraint;
  double flowSeedPoint[3] = {0.0, 0.0, 0.0};
  int flowSeedVertex = 0;
  QVRRawCollint firstBorderVertices;
  bool oneBorderCase = false;
  bool distanceRoute = false;
  bool circularMode = false;
  bool closedInternalBorder = true;
  bool borderTreatment = true;
  bool removeThinTriangles = false;
  bool computeMapping = false;
  int _NumberOfFlows_Grd = 30;
  int _NumberOfFlows_Iso = 30;
  bool flowNumbersRebalanced = false;
  /// Set by the extrapolation's numbers of flows when they were capped near 40000 faces.
  bool numberOfFacesReached = false;
  double firstTolerance = 0.1, secondTolerance = 1.0;
  double resolution = 0.0;
  QVRRawColldouble gradientSeedPoints, isoSeedPoints;
  /// Kept after the drive: the flow arrays below belong to it.
  std::unique_ptr<QVRTqmPolygonToBaseMesh> op;
  QVRTqmRefHolder<QVRDylMesh> baseMesh;
  QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator> mapping;
  int grdCount = 0, isoCount = 0;
  int* grdSizes = nullptr;
  int* isoSizes = nullptr;
  QVRMathPoint*** grdFlows = nullptr;
  QVRMathPoint*** isoFlows = nullptr;

  /// Drops the results of an earlier drive (operator, base mesh, mapping, flows).
  void ClearResults();
};

/// Drives the polygon-to-base-mesh operator on the state's conversion polygon: decimation above
/// 40000 triangles, constraints, imposed flow points through a gradient and an iso flow of the
/// seed point, the rounds on the numbers of flows and the retry. Results go into the state.
class QVRTQM_API QVRTqmBaseMeshDriver {
public:
  QVRTqmBaseMeshDriver(QVRTqmDriveState& state, const QVRTqmDriveRules& rules) : m_state(state), m_rules(rules) {}

  /// Whether a traced line can serve as a flow of the layout: at least `shortest` and at most
  /// `longest` long, and not a loop wound round more than once (it comes back to its first point
  /// at most once).
  static bool IsSoundFlow(const std::vector<QVRMathPoint>& flow, double shortest, double longest);

  /// 0 with a base mesh stored (flows read, mapping when asked, border treated). 1 without
  /// conversion polygon or factory, a failed decimation or creation, both attempts failed, no
  /// base mesh, a failed or empty face-count rerun, a one-border vertex pass without matched
  /// vertex; 2 without decimator or for a base mesh that fails its validity check; the field's
  /// or the mapping's code; the thin-triangle repair's code.
  int GenerateBaseMesh();
  /// Imposed points for the operator, into `list` (emptied first, records released). 0; 1 without
  /// operator or polygon, when no gradient and iso pair can be traced, or when a traced flow has
  /// no length. Under the extrapolation's flow rules also 1, with the list filled, when the last
  /// trace of the completeness search failed and no first border re-traced the iso flow.
  int ImposedFlowsFunction(QVRTqmPolygonToBaseMesh* op, QVRListPtrQVRTqmP2QFlowImposedPoint& list);
  /// About `n` points of equal arc length along the polyline, as coordinate triples into `out`
  /// (emptied first): the first point always; an open line ends at its last point; a closed line
  /// (its last point joined to its first) does not repeat its first point. `step` is the spacing
  /// of the last two points output. Nothing for n < 2 or fewer than 2 points.
  static void ComputeFixedPoints(bool closed, int nb, const QVRMathPoint* points, int n, QVRRawColldouble& out,
                                 double& step);
  /// The wanted numbers of flows rebalanced by the lengths of the two flows: the kind spread along
  /// the longer flow gets the larger number, the product staying near (grd - 1)(iso - 1); each
  /// number stays at least 2. False (numbers unchanged) when a length is not positive.
  static bool RebalanceFlows(double lenG, double lenI, int& grd, int& iso);
  /// One-border pass over the stored base mesh: each critical vertex (the minima, or the maxima
  /// when there are more minima) takes the nearest free base-mesh vertex; a critical vertex left
  /// without one is skipped. Base-mesh vertices lying 10 resolutions or more off the conversion
  /// polygon move onto it, the matched ones instead along their normal by the largest matched
  /// distance. 0; 1 without base mesh, vertex list or matched pair.
  int OneBorderVertexPass(const QVRRawCollint& maxima, const QVRRawCollint& minima);
  /// Homogeneous faces: the kind spread along the longer flow gets m, the larger of the two
  /// numbers, the other ceil(m x shorter / longer + 0.7). False (numbers unchanged) when a length
  /// is not positive.
  static bool HomogeneousFlows(double lenG, double lenI, int& grd, int& iso);
  /// Numbers of flows of an extension (see QVRTqmDriveFlowRules::activeSupport); `areaRatio` is
  /// the conversion polygon's area over the input polygon's. True when the faces limit was
  /// reached.
  static bool ActiveSupportFlows(const QVRTqmDriveFlowRules& rules, double areaRatio, int& grd, int& iso);

private:
  int Decimate();
  /// The drive from the operator's creation on; `distanceRoute` keeps imposed points out.
  int Generate(bool distanceRoute);
  int Attempt(QVRListPtrQVRTqmP2QFlowImposedPoint& list, bool useImposed, bool distanceRoute);
  int FaceCountRule(QVRTqmRefHolder<QVRDylMesh>& mesh);
  int StoreResults(QVRTqmRefHolder<QVRDylMesh>& mesh);
  /// One flow through the point (type 1 gradient, 0 iso); false, flow empty, when the trace fails
  /// or gives a stub or a loop wound round more than once.
  bool TraceFlow(QVRTqmPolygonToBaseMesh* op, const double point[3], int type, std::vector<QVRMathPoint>& flow) const;
  int TraceFirstPair(QVRTqmPolygonToBaseMesh* op, QVRFyrPolygon* working, std::vector<QVRMathPoint>& G,
                     std::vector<QVRMathPoint>& I);
  int RetraceIsoFromGradientMiddle(QVRTqmPolygonToBaseMesh* op, const std::vector<QVRMathPoint>& G,
                                   std::vector<QVRMathPoint>& I);
  void LongestGradient(QVRTqmPolygonToBaseMesh* op, const std::vector<QVRMathPoint>& I, std::vector<QVRMathPoint>& G);
  int CompleteFirstPair(QVRTqmPolygonToBaseMesh* op, std::vector<QVRMathPoint>& G, std::vector<QVRMathPoint>& I);
  bool ReachesBorder(const std::vector<QVRMathPoint>& flow, const QVRRawCollint& border) const;
  void PrintFlowsOffBorder(QVRPWXOutput& out, const std::vector<QVRMathPoint>& G,
                           const std::vector<QVRMathPoint>& I) const;
  int ExtrapolationFlowNumbers(double lenG, double lenI);
  void SeedsOnTriangles(QVRRawColldouble& seeds) const;

  QVRTqmDriveState& m_state;
  QVRTqmDriveRules m_rules;
};

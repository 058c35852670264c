#pragma once

#include <memory>
#include <vector>

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRHTable.h"
#include "QVRMathPlane.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRDylMesh;
class QVRFyrBody;
class QVRFyrPolygon;
class QVRFyrScan;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRKyvSubdivisionMappingOperator;
class QVRMathDirection;
class QVRMathSetOfPoints;
class QVRPolyGetHolesOper;
class QVRSoftwareConfiguration;
class QVRTqmDirProjectOper;
struct QVRTqmDriveRules;

/// Extends a triangle patch beyond its outer border through a flattened 2D domain and, on request,
/// converts the extended patch into a subdivision base mesh. The caller's polygon is read, never
/// changed: the operator works on copies.
///   QVRTqmExtrapoleMesh extrapolation(factory, polygon);
///   extrapolation.SetExtrapolatePolygon(0.25, 0);
///   ... options ...; read the results through the getters.
/// Getters may be called at any time; before a run they give the defaults (null, 0, empty).
class QVRTQM_API QVRTqmExtrapoleMesh {
public:
  /// Keep the factory and the polygon (not owned). A null factory, or a null polygon, leaves the
  /// operator unusable: one line on the debug stream, nothing thrown.
  QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  /// Build the input polygon from the poly mesh (not owned, not read afterwards): its live vertices
  /// and triangles in increasing number, numbering gaps closed. The new polygon belongs to the
  /// factory. A null factory or poly mesh leaves the operator unusable, as above.
  QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh);
  QVRTqmExtrapoleMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh, QVRSoftwareConfiguration* configuration);
  /// Copies the options and the input; the copy owns none of this operator's results.
  QVRTqmExtrapoleMesh(const QVRTqmExtrapoleMesh& other);
  QVRTqmExtrapoleMesh& operator=(const QVRTqmExtrapoleMesh& other);
  /// Gives back what the operator still owns: the extrapolated-area polygon and the two border
  /// constraints unless handed over by GetExtrapolateArea, the base mesh and mapping references,
  /// its working polygons and an owned configuration.
  virtual ~QVRTqmExtrapoleMesh();

  // Options: they only store.
  /// Ratio of the extended domain (default 0.25) and margin mode (default 0); a ratio above 0 marks
  /// the mesh as extrapolated.
  void SetExtrapolatePolygon(double ratio, int marginMode);
  void ComputeSubdivision(bool compute);
  void ComputeOnlyPolygon2D(bool only2D);
  void ClosedInternalBorder(bool closed);
  void SetCircularMode(bool circular);
  /// Type 1 sets the number of gradient flows, any other the number of iso flows (30 each by
  /// default); `activeSupport` is kept for the conversion.
  void SetNumberOfFlows(int type, int number, bool activeSupport);
  void SetHomogeneFaces(int rule);
  void SetMinUMinV(int value);
  /// Level 1 is the default; any other level sets the level flag.
  void SetLevelOfExtrapolation(int level);
  void SetPlanarCase(QVRMathPlane& plane);
  /// The elementary road. A list of exactly two entries is copied at once into the two border
  /// constraints (vertex numbers, value, closed flag); an empty first entry stops the copy after
  /// it. The list stays the caller's.
  void SetElementaryCase(QVRListPtrQVRTqmP2QConstraint* constraints);
  void SetAutoClosedHoles(bool autoClosed);
  void CivilEngContext(bool civil);
  void PzrContext(bool pzr);
  /// The pointers are borrowed.
  void ToolingContext(int mode, double* values, QVRMathDirection* direction, double distance, int second);
  void ForceTheLargestBorderToBeConstraint(bool value);
  void ForceBordersToBeConstraints();
  void ForceSmoothingMesh(bool smooth);
  void SetGenerateGridBaseMesh();
  void SetRemoveThinTriangles();
  void SetEnableRefinement(bool refine);
  void SetComputeP2QMappingOperator();
  /// Stored only.
  void SetSupportForExtrapolation(QVRFyrPolygon* support);

  /// Extends the patch and, with ComputeSubdivision, converts it. 0 on success (also when only the
  /// 2D domain was asked for); 1 missing input or a missing product; 2 the working copy cannot be
  /// made; 3 the planar or elementary road failed; 4 the patch cannot be flattened; 5 a step of the
  /// extension failed; 6 the conversion failed. The caller's polygon is not changed.
  int Run();

  /// The constraint curves a conversion of the patch would use, as `count` lists of x, y, z points
  /// on the border of the caller's polygon, in a new array the caller frees with delete[]. 0; 1 on
  /// failure (outputs 0 and null). The caller's polygon is not changed; ComputeSubdivision is
  /// cleared.
  int RunComputeAutoConstraints(int& count, QVRRawColldouble*& lists);

  // Results.
  /// The base mesh with one more reference (the caller releases it); null before a conversion.
  QVRDylMesh* GetBaseMesh();
  /// The P2Q mapping with one more reference (the caller releases it), or null.
  QVRKyvSubdivisionMappingOperator* GetP2QSubdivisionMappingOperator();
  /// The extrapolated polygon (it stays with the factory), or null.
  QVRFyrPolygon* GetExtrapolatePolygon();
  /// A new poly-mesh view on the extrapolated polygon with one reference the caller releases;
  /// null without it.
  QVRIPolyMesh* GetExtrapolatePolyMesh();
  /// The extrapolated part alone (the triangles beyond the patch's), computed on the first call
  /// after a run, or null; the caller owns it afterwards (removes it through the factory).
  QVRFyrPolygon* GetExtrapolateArea();
  /// Appends the two border constraints (those not null) to the list and returns the extrapolated
  /// part; the caller owns the polygon and the constraints' references afterwards.
  QVRFyrPolygon* GetExtrapolateArea(QVRListPtrQVRTqmP2QConstraint& constraints);
  /// Splits the borders closed by the border repair, or filled by the automatic constraints, into
  /// `n` lists of x, y, z coordinates, one per border (0 lists when none was closed). The array belongs to the operator and lives until
  /// the next call or the operator's end.
  void GetFillHoleBorder(int& n, QVRRawColldouble*& lists);
  /// Count, sizes and points of the gradient (iso) flows of the last conversion; owned by the
  /// operator, valid while it lives.
  void GetGradientFlow(int& count, int*& sizes, QVRMathPoint***& points);
  void GetIsoparametricFlow(int& count, int*& sizes, QVRMathPoint***& points);
  /// The hull of the tooling context, owned by the operator, or null.
  QVRMathSetOfPoints* GetHullResult();
  /// Appends the first-border vertices; the flow seed point and vertex, the planar flag, the
  /// elementary flag and the distance route.
  void GetInfos(QVRRawCollint& firstBorder, QVRMathPoint& seedPoint, int& seedVertex, unsigned char& planar,
                unsigned char& elementary, unsigned char& distanceRoute);
  /// A new copy of the domain plane (the caller deletes it), null when it cannot be allocated.
  QVRMathPlane* GetMathPlane();
  /// Input area, result area, number of holes of the result, border-repair flag.
  void GetCharacteristic(double& inputArea, double& resultArea, int& holes, unsigned char& repaired);
  /// The first three phase timings of the last run, in seconds.
  void GetCPUInfos(double& t1, double& t2, double& t3);
  unsigned char IsNumberOfFacesReached();
  unsigned char MeshIsExtrapolated();

private:
  friend struct QVRTqmExtrapoleMeshTestAccess;
  struct Options;
  struct Results;

  // Result codes of Run and of its steps (see Run).
  static constexpr int kRunDone = 0;
  static constexpr int kRunMissing = 1;
  static constexpr int kRunNoCopy = 2;
  static constexpr int kRunRoadFailed = 3;
  static constexpr int kRunNotFlattened = 4;
  static constexpr int kRunStepFailed = 5;
  static constexpr int kRunNotConverted = 6;
  // Of the flattening step only: the patch is converted without extrapolation.
  static constexpr int kRunConvertAsIs = -1;
  // Of RunComputeAutoConstraints only: its one failure code (see there).
  static constexpr int kRunNoConstraints = 1;

  void BuildInputFromPolyMesh(QVRIPolyMesh* mesh);
  void Construct(QVRSoftwareConfiguration* configuration, bool given);
  void ReadConfigurationLevel();
  void ReleaseResults();

  // Measures and border lists of the working polygons.
  void ComputeAreaOfMesh(QVRFyrPolygon* polygon, int& borders, double& area);
  void ComputeTolRelative(QVRFyrPolygon* polygon, QVRRawCollint& vertices, double& tolerance);
  int ComputeScan(QVRFyrPolygon* polygon, QVRRawCollint& border, int sense, QVRFyrScan*& scan);
  void ReorienteBoundary(QVRFyrPolygon* polygon, QVRRawCollint& border, QVRRawCollint& out);
  double BorderOrientation(QVRFyrPolygon* polygon, const QVRRawCollint& border) const;
  void ClearFyrBody(QVRFyrBody*& body);
  int RotateBoundary();
  int RemoveOneRingOfPolygon2();
  void RemoveIsolateRegion(const QVRRawCollint& start, int stop);
  int FillTempHoles();
  int ProjectPtOnMesh_TheNearestVertex(QVRMathPoint& point, QVRFyrPolygon* target, QVRTqmDirProjectOper* projector,
                                       int& vertex);
  int RemoveBigValence(int oldTriangles, int oldVertices);
  // The flattened domain.
  int ComputeVertexOnBoundary1();
  int ComputeVertexOnBoundary2();
  void KeepLargestRingComponent();
  void RemovePinchedRingBorders();
  void MergeMesh(QVRFyrPolygon* polygon);
  int FillSmallHoles();
  int ConstructionBy2Triangles();
  int TrimOfFyrPolygon3();
  bool SampleOffBorders(const QVRMathPoint& point) const;
  int TrimBandLevel1();
  int TrimBandAdvanced();
  int ReextrapoleRun(double ratio, int& count, QVRFyrPolygon**& components);
  int Flatten(double ratio, const QVRMathPlane* plane, bool secondTry = false);
  int Reflatten(double ratio);
  // Planar and elementary roads, and the conversion.
  int ComputeFlowSeedFarFromBorder(QVRFyrPolygon* polygon);
  int PlanarRun();
  int PlanarExtrapoleByBaryCoords();
  int PlanarGenerateBaseMesh();
  int ElementarySeed();
  int ElementaryRun();
  int GenerateBaseMesh();
  QVRTqmDriveRules DriveRules() const;
  // The run's own steps.
  void PrintArea();
  bool ExtendedPatchIsValid() const;
  int FlattenForRun();
  double BorderDistortion() const;
  int ConstraintsWithoutExtrapolation();
  int RunBorderBuilder(bool oneBorder);
  int RunOneBoundaryConstraint();
  int RunMultiBoundaryConstraint();
  // Border constraints of the extrapolated polygon.
  int GetNbActiveBoundaries(QVRFyrPolygon* polygon, int& active);
  int RunTwoBoundariesConstraints();
  void TakeConstraints(QVRTqmP2QConstraint* first, QVRTqmP2QConstraint* second);
  void PushLoopOutward(QVRRawCollint& loop, bool twoBorders);
  void TrimPoints(QVRMathSetOfPoints& trim) const;
  int TrimDomain(int& count, QVRFyrPolygon**& components);
  int ChooseRing(int& count, QVRFyrPolygon**& components);
  int CleanRingNearPatch();
  int BuildBand();
  void RemoveNonManifoldEdges(QVRFyrPolygon* polygon);
  int Extrapolate();
  // The roads of the run beyond the planar, elementary and constraint-only ones.
  QVRFyrPolygon* SourcePolygon() const;
  void GiveBackFinalPolygon();
  int MakeFinalPolygon();
  int RepairBorders();
  int AnalyseBorder(QVRFyrPolygon* polygon);
  int ExtrudeKeptBorder(QVRFyrPolygon* polygon, QVRRawCollint& loop);
  int ForcedTwoBorderRoad();
  int CircularTwoBorderRoad(bool& taken);
  void ToolingHull();
  int LiftHull();
  struct SavedConstraints;
  void SaveConstraints(SavedConstraints& saved) const;
  int RebuildConstraints(const SavedConstraints& saved, QVRFyrPolygon* target);
  int update_constraints(QVRFyrPolygon* target);
  int CarryConstraintsToCleanedPolygon();
  // Automatic constraints.
  int RankOnLargestBorder(QVRFyrPolygon* polygon, const QVRMathPoint& point);
  int RattrapeRepportConstr(QVRFyrPolygon* polygon, int& count, QVRRawColldouble*& lists);
  bool FillHoleThroughBand(QVRFyrPolygon* copy, const QVRRawCollint& hole);
  void FillOtherHoles(QVRFyrPolygon* copy, QVRIPolyMesh* view, const QVRPolyGetHolesOper& holes,
                      const std::vector<int>& active);
  void TransferConstraints(QVRFyrPolygon* copy, int& count, QVRRawColldouble*& lists);
  int RunOnDecimatedCopy();
  // Lifting to 3D and border constraints.
  struct LiftTables;
  int ExtrapoleByBaryCoords(unsigned char display);
  bool CopyPatchIntoFinal(LiftTables& tables);
  void LiftLayers(LiftTables& tables);
  void SmoothExtension(LiftTables& tables);
  int ConstraintCorner(int k, const QVRRawCollint& border);
  QVRTqmP2QConstraint* ArcConstraint(QVRRawCollint border, int from, int to, double value,
                                     const std::vector<int>& finalOf);
  int BuildBorderConstraints(const LiftTables& tables);
  int LayArcConstraints(const QVRRawCollint& border, const int corners[4], const std::vector<int>& finalOf);
  bool compute_ExtrapolatedArea();
  // Repairs.
  void RemoveNULLTriangles(QVRFyrPolygon* polygon);
  void RunSmoothingStep(QVRFyrPolygon* polygon, int passes);
  void SmoothingStep(int passes, int n, const QVRRawCollint& vertices, const QVRMapOfIntToInt& map,
                     const QVRRawCollint& fixed);

  QVRGeoFactory* m_factory = nullptr;
  QVRFyrPolygon* m_inputPolygon = nullptr;
  bool m_usable = false;
  std::unique_ptr<Options> m_options;
  std::unique_ptr<Results> m_results;
};

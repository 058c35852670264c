#pragma once

#include <cstdint>
#include <vector>

#include "QVRTqmExport.h"

#include "QVRGeoFactory.h"
#include "QVRHTable.h"
#include "QVRMathPlane.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrBody;
class QVRFyrPolygon;
class QVRFyrScan;
class QVRMathDirection;
class QVRMathSetOfPoints;
class QVRPWXOutput;
class QVRSoftwareConfiguration;
class QVRTqmCreateTexturedPolygon;

/// Closes the one hole of a band polygon: a polygon cut as a band of triangles around a hole, with
/// two borders (the band's outer border and the hole's border). The band is flattened with a
/// tessellated extended domain; the grid piece of the domain inside the hole, shrunk by one ring,
/// is joined to the hole border by a meshed ring; the new vertices are lifted back to the band's
/// surface. One operator serves one run:
///   QVRTqmFillOneHole filler(factory, band, configuration);
///   if (filler.Run() == 0 && filler.GetHolePolygon()) {
///     QVRFyrPolygon* patch = filler.GetHolePolygon();   // the new triangles alone
///     QVRFyrPolygon* filled = filler.GetPolygon();      // the band with the hole filled
///     ... factory->RemoveObject(patch, 0); factory->RemoveObject(filled, 0);
///   }
/// Debug lines go to the platform's debug stream under "Activate_TqmPrint", except the " Nb
/// Projection = " line of the destructor and the exception line of the extra-hole fills.
class QVRTQM_API QVRTqmFillOneHole {
public:
  /// Keeps the factory and the band (neither owned) and reads the resolution of the factory's
  /// tolerance object (of the default tolerance without factory). A default configuration is made
  /// and owned when the default version level reaches the subdivision-operator level.
  QVRTqmFillOneHole(QVRGeoFactory* factory, QVRFyrPolygon* band);
  /// As above; the configuration is kept (borrowed, null included) when "Config_rhp_subdiv_oper" is
  /// set, or when it is given and its level reaches the subdivision-operator level; otherwise a
  /// default one is made and owned. The configuration goes to the flattening.
  QVRTqmFillOneHole(QVRGeoFactory* factory, QVRFyrPolygon* band, QVRSoftwareConfiguration* configuration);
  /// Writes " Nb Projection = " and the number of point locations made, removes the working
  /// polygons, scans and the flattening, deletes the offset result and releases an owned
  /// configuration. The two result polygons are the caller's and are not removed.
  virtual ~QVRTqmFillOneHole();
  QVRTqmFillOneHole(const QVRTqmFillOneHole&) = delete;
  QVRTqmFillOneHole& operator=(const QVRTqmFillOneHole&) = delete;

  /// Tooling mode: besides the fill, Run carries a closed point loop onto the filled surface (the
  /// offset result): the convex hull of the grid piece's border without points, or of the `n`
  /// points `xyz` (3 n doubles, borrowed: they must outlive Run) carried onto the grid piece. The
  /// direction, value and option are kept and not read.
  void SetOptionForTooling(std::int32_t n, double* xyz, QVRMathDirection* direction, double value,
                           std::int32_t option);
  /// Edge length of the grid that fills the hole, in model units; 0 or less keeps the flattener's
  /// own. The value is written to the debug stream.
  void SetTesselateParam(double edge);

  /// Fills the hole. 0 on success; 1 for a missing band or factory, a band without exactly two
  /// borders left after its extra holes are closed, a band that cannot be flattened, a domain that
  /// cannot be trimmed (no poly mesh), a stage that fails (a platform error of the hole filler
  /// included) or a patch that is not one sound disc (one component, one border loop, no
  /// non-manifold edge, pinched vertex, repeated corner, triangle without area or fold). The band is changed only when it has more than two holes: all but the two of
  /// largest perimeter are closed in place first. On failure the results stay null.
  std::int32_t Run();

  /// The band with the hole filled, in 3D, or null. The caller removes it through the factory.
  QVRFyrPolygon* GetPolygon();
  /// The patch of the new triangles (its largest connected part), or null. The caller removes it
  /// through the factory.
  QVRFyrPolygon* GetHolePolygon();
  /// The offset result of the tooling mode, or null; owned by the operator.
  QVRMathSetOfPoints* GetOffsetResult();

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  friend struct QVRTqmFillOneHoleTestAccess;
  // The filler of all holes fairs every fill and judges it again: it takes a patch whose only
  // fault is a fold.
  friend class QVRTqmFillAllHoles;
  struct Bridge {
    int index = 0;
    QVRMathPoint corners[4];
  };

  // Run steps.
  int CloseExtraHoles();
  int CheckBorderCount();
  int Flatten();
  int TrimDomain(bool& noMesh);
  int Shrink();
  int MakeContours(QVRFyrBody*& body);
  void ComputeToolingHull();
  int MeshRing(QVRFyrBody*& body);
  int MergeRingAndGrid();
  int CarryToolingResult(bool& done);
  int CheckPatch();
  void Display(QVRFyrPolygon* polygon) const;

  // Hole border, scans and grid piece.
  int ReadBorderLoops(QVRFyrPolygon* polygon, std::vector<QVRRawCollint>& loops);
  int ComputeVertexOnBoundary1(QVRMathPoint* corners);
  int ComputeScan(QVRFyrPolygon* polygon, QVRRawCollint& loop, int external, QVRFyrScan*& scan);
  int ComputeVertexOnBoundary2();
  int CleanPinchedRegions();
  void RemoveIsolateRegion(QVRRawCollint& vertices, int shared);
  int RemoveOneRingOfPolygon2();
  int RemoveGridOverBand(const QVRRawCollint& front);
  int MoreTesselation();
  bool LoopRunsAlongReference(QVRFyrPolygon* polygon, const QVRRawCollint& loop, double& d) const;
  QVRMathPoint ToDomainFrame(const QVRMathPoint& p) const;
  void FromDomainFrame(QVRFyrPolygon* polygon) const;

  // Ring meshing and merging.
  void ClearFyrBody(QVRFyrBody*& body);
  int TrimOfFyrPolygon3();
  void RemoveEarsAcrossGrid(double r);
  int FillSmallHoles();
  void ReorienteBoundary(QVRFyrPolygon* polygon, QVRRawCollint& loop, QVRRawCollint& out);
  int RotateBoundary();
  bool BestBridge(const QVRRawCollint& A, const QVRRawCollint& B, int first, int last, double r, Bridge& best,
                  bool& lost);
  int ConstructionBy2Triangles();
  void MergeMesh(QVRFyrPolygon* piece);
  int FillTempHoles();

  // Clean-up and lifting.
  int RemoveBigValence(int triangleCount, int vertexCount);
  void RemoveNULLTriangles(QVRFyrPolygon* polygon);
  int ExtrapoleByBaryCoords(unsigned char display);
  void LiftRings(const std::vector<int>& rank, const std::vector<int>& image, std::vector<char>& done,
                 std::vector<char>& known);
  int MakeHolePolygon(int bandTriangles);
  unsigned char SplitDistinct(QVRFyrPolygon*& polygon);

  QVRPWXOutput* m_print = nullptr;  // the debug stream under "Activate_TqmPrint" (read once per run), else null
  bool m_foldsLeftToCaller = false;

  QVRGeoFactory* _Factory;
  QVRFyrPolygon* _Polygon;
  QVRFyrPolygon* _FyrPolygon = nullptr;
  double _DisplayOffset = 5.0;
  QVRRawCollint _InitialBorder1;
  QVRGeoFactoryProtected* _FactoryProtected = nullptr;
  QVRMathPoint _DomainCorners[4];
  QVRMathPlane _DomainPlane;
  double _URange[2] = {0.0, 0.0};
  double _VRange[2] = {0.0, 0.0};
  QVRFyrPolygon* _FyrPolygon1 = nullptr;
  QVRRawCollint _Border1;
  QVRMapOfIntToInt* _Border1Ranks = nullptr;
  QVRFyrScan* _Scan1 = nullptr;
  QVRFyrPolygon* _DomainFyrPolygon = nullptr;
  QVRFyrPolygon* _FyrPolygon2 = nullptr;
  QVRRawCollint _Border2;
  QVRMapOfIntToInt* _Border2Ranks = nullptr;
  QVRFyrScan* _Scan2 = nullptr;
  QVRFyrPolygon* _FyrPolygon3 = nullptr;
  QVRRawCollint _Border3;
  QVRRawCollint _Border3Match;
  QVRRawCollint _Border3Source;
  QVRFyrPolygon* _FinalFyrPolygon = nullptr;
  QVRTqmCreateTexturedPolygon* _Flattener = nullptr;
  double _ExtrapolationRatio = 0.25;
  QVRFyrPolygon* _HoleFyrPolygon = nullptr;
  double _Resolution = 1.0e-3;
  std::int32_t _NbProjection = 0;
  bool _ToolingMode = false;
  std::int32_t _NbToolingPoints = 0;
  double* _ToolingPoints = nullptr;
  QVRMathDirection* _ToolingDirection = nullptr;
  double _ToolingValue = 0.0;
  std::int32_t _ToolingOption = 0;
  QVRMathSetOfPoints* _ResultSetOfPoints = nullptr;
  bool _TesselateParamSet = false;
  double _TesselateParam = 0.0;
  QVRSoftwareConfiguration* _Configuration = nullptr;
  bool _OwnsConfiguration = false;
};

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVRTqmExport.h"

#include "QVRHTable.h"
#include "QVRListVal.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRSoftwareConfiguration;

/// Closes every inner hole of a polygon, and on request its largest border, in a filled copy. Each
/// hole is filled through a band of two rings around it and the polygon hole filler
/// (QVRTqmFillOneHole), the patch being welded into the copy along the hole's border; a band of
/// five rings is tried next, and last the platform's polyhedral hole filler fills the hole in the
/// copy directly. Borders can first be widened by one extrusion each, with a height of twice the
/// mean edge or with one imposed displacement per border vertex. One object serves one run:
///   QVRTqmFillAllHoles fill(factory, polygon, configuration);
///   if (fill.Run() == 0) { QVRFyrPolygon* filled = fill.GetPolygon(); ... factory->Remove(filled); }
/// Progress lines (counts of holes given up, CPU times, area) go to the platform's debug stream
/// whatever the debug switches.
/// The two-ring bands of a run of holes, and of the next run, are built and filled at once on the
/// platform's worker threads, each on a factory of its own; a hole takes its early patch only when
/// what its band is built from is unchanged at its turn, or its band, built again then, is the same
/// to the bit, so the result and the text are those of a one-by-one walk.
class QVRTQM_API QVRTqmFillAllHoles {
public:
  /// Keeps the factory and the polygon (neither owned). A default configuration is made and owned
  /// when the default version level reaches the subdivision-operator level.
  QVRTqmFillAllHoles(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// As above; the configuration (for the polygon hole filler) is kept, borrowed, when
  /// "Config_rhp_subdiv_oper" is set or when it is given and its level reaches the
  /// subdivision-operator level; otherwise a default one is made and owned.
  QVRTqmFillAllHoles(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  /// Closes the session Run opened on the filled copy, frees the lists and releases an owned
  /// configuration; removes no polygon.
  virtual ~QVRTqmFillAllHoles();
  QVRTqmFillAllHoles(const QVRTqmFillAllHoles&) = delete;
  QVRTqmFillAllHoles& operator=(const QVRTqmFillAllHoles&) = delete;

  /// The largest border is filled too, before the inner holes.
  void SetFillLargestHole(bool fill);
  /// Every border is extruded once before filling (height twice the mean edge); with `extrudeOnly`
  /// Run stops after the extrusion.
  void SetExtrudeBorders(bool extrude, bool extrudeOnly);
  /// One displacement per vertex (same order): before the copy, every hole of the input polygon is
  /// extruded in place, each border vertex moved by its displacement. Sets the extrude-only flag,
  /// which matters only together with SetExtrudeBorders.
  void ImposedExtrudeDirections(QVRRawCollint& vertices, QVRListValQVRMathVector& displacements);

  /// Fills the holes. A hole counts as filled only when its border is gone and nothing is wrong
  /// around it (no non-manifold side, pinched vertex, triangle with a repeated corner or without
  /// area, fold or reversed side); otherwise what was added for it is taken back and it stays open.
  /// 0 once the filling loop ran, also when holes stay open (GetNbHolesLeftOpen
  /// tells how many) and after the extrusion alone; 1 for a missing polygon or
  /// protected factory interface, a failed copy, or a largest border asked for
  /// (SetFillLargestHole) that stays open (the copy is then removed); the code of a failed imposed
  /// extrusion (1: no
  /// directions, no poly mesh, no hole, or a hole vertex without displacement; the input is then
  /// unchanged) or of a failed border listing (the copy is then removed). The input polygon is
  /// changed only by the imposed extrusion.
  int Run();
  /// The filled copy (null before a successful Run). The caller removes it through the factory.
  QVRFyrPolygon* GetPolygon();
  /// Area of the filled copy and its number of border loops, as of the last successful Run.
  void GetCharacteristic(double& area, int& borderCount);
  /// Number of holes the last Run left open (refused band, failed or unsound fills, no band or no
  /// patch); 0 before Run.
  int GetNbHolesLeftOpen() const;
  /// `index` = the one of the `n` points whose `used` flag is 0 nearest to `point` (the later one on
  /// equal distances; -1 when none). True when it lies within the factory's resolution. The polygon
  /// is not read.
  bool DistancePtToBoundary(QVRMathPoint& point, QVRFyrPolygon* polygon, int n, QVRMathPoint* points, int* used,
                            int& index);

private:
  friend struct QVRTqmFillAllHolesTestAccess;
  /// With false, every band is filled on the calling thread when its hole's turn comes (the
  /// result is the same; default true).
  void SetFillBandsAtOnce(bool atOnce);
  // Result codes of Run, besides those of its failed steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  int ExtrudePolygon();
  int ReadWorkingBorders(int& count, std::unique_ptr<QVRRawCollint[]>& holes);
  int ExtrudeWorkingBorders(double meanEdge);
  int ListHoles();
  bool FillHole(int i, int& failures);
  bool KeepSoundFill(int i, int triangleBound, int vertexBound);
  QVRFyrPolygon* Compute_NRingPolygon(QVRFyrPolygon* polygon, const QVRRawCollint& hole, int nRing, bool& innerHole);
  void VertexNonManifold(QVRGeoFactory* factory, QVRFyrPolygon* band);
  int FillWithBand(int i, int nRing, bool checkInner, int& failures, bool& refused);
  int FillBand(QVRGeoFactory* factory, QVRFyrPolygon* band, int nRing, QVRFyrPolygon*& patch);
  void PrefillBands(int begin, int end);
  struct BandFill;
  void BuildAhead(BandFill& fill, int i);
  bool UnchangedSinceBuilt(const BandFill& fill, int i) const;
  BandFill* PrefilledBand(int i, QVRFyrPolygon* band, bool inner);
  BandFill* UnchangedBand(int i);
  BandFill* FinishedFill(BandFill* fill);
  int WeldPatch(int i, QVRFyrPolygon* patch);
  void FillAhead(BandFill& fill);
  void FillTaken(BandFill& fill);
  void EndBatch();
  void EndFillsAhead();
  void MergeMesh(QVRFyrPolygon* polygon, const QVRRawCollint& hole, QVRFyrPolygon* patch);
  void ComputeCharacteristics();

  QVRGeoFactory* m_factory;
  QVRGeoFactory* m_protectedFactory = nullptr;
  QVRFyrPolygon* m_polygon;
  QVRFyrPolygon* m_workingPolygon = nullptr;
  bool m_sessionOpened = false;
  QVRRawCollint m_largestBorder;
  std::int32_t m_holeCount = 0;
  std::unique_ptr<QVRRawCollint[]> m_holes;
  double m_area = 0.0;
  std::int32_t m_borderCount = 0;
  std::int32_t m_holesLeftOpen = 0;
  bool m_fillLargestHole = false;
  bool m_extrudeBorders = false;
  bool m_extrudeOnly = false;
  bool m_imposedDirections = false;
  QVRRawCollint m_directionVertices;
  QVRListValQVRMathVector m_directions;
  std::unique_ptr<QVRMapOfIntToInt> m_directionMap;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  bool m_ownsConfiguration = false;
  bool m_prefill = true;
  int m_prefillBegin = 0;
  std::vector<std::unique_ptr<BandFill>> m_bandFills;
  struct FillsAhead;
  std::unique_ptr<FillsAhead> m_fillsAhead;
  std::vector<unsigned char> m_traceMarks;
};

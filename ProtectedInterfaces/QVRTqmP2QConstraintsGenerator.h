#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRDylDiag.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRTqmMeshRegion;
class QVRTqmMeshRegionBoundary;
class QVRTqmMeshRegionsConnexity;

/// The conversion constraints of one region of a segmented point-cloud polygon: sets of vertices
/// of the region's own sub-polygon valued +1.0 or -1.0, chosen by the region's border loops and
/// by the region boundaries along its longest loop, so that the harmonic field runs across the
/// region. Regions without border get the automatic constraints of the field.
///
/// Reference counted: born with the count 1, Release deletes it at 0 or below. The factory and
/// the region are borrowed; the connexity gets one reference, released by the destructor. Vertex
/// numbers in constraints are 1-based vertices of the region's sub-polygon. One generator serves
/// one NewRun.
class QVRTQM_API QVRTqmP2QConstraintsGenerator {
public:
  QVRTqmP2QConstraintsGenerator(QVRGeoFactory* factory, QVRTqmMeshRegionsConnexity* connexity,
                                QVRTqmMeshRegion* region);
  QVRTqmP2QConstraintsGenerator(const QVRTqmP2QConstraintsGenerator&) = delete;
  QVRTqmP2QConstraintsGenerator& operator=(const QVRTqmP2QConstraintsGenerator&) = delete;

  int AddRef();
  void Release();

  /// Does nothing; 0.
  QVRDylDiag Run();
  /// Builds the constraints. 0 (also when no case applies: the flag then stays clear and the
  /// caller converts the region with automatic constraints); 16 a disc loop of fewer than ten
  /// points; 50 a geometric failure (no automatic constraint, no frame, no target, no opposite
  /// side, loops that cannot be sorted); 51 missing input or allocation; 63 a loop whose
  /// boundaries cannot be gathered; 73 no curvature operator. Constraints appended before a
  /// failure stay in the list.
  QVRDylDiag NewRun();

  /// The generator's own list (still owned by the generator) and its size; 0 with the pointer
  /// unchanged and a message when there is no list.
  int GetListOfConstraints(QVRListPtrQVRTqmP2QConstraint*& constraints) const;
  unsigned char GetConstraintsAreSet() const { return m_constraintsSet; }
  /// Held loops (default off): a region of three or more border loops gets every loop whole as a
  /// closed constraint, the first (longest) at +1.0 and every other at -1.0, before any other case.
  void SetHoldEveryLoop(bool hold) { m_holdEveryLoop = hold; }
  /// Number of border loops of the region, known after NewRun (-1 before).
  int GetNbLoops() const { return m_components ? m_components->Size() : -1; }
  /// Always -1.0.
  double GetDistParamIso() const { return m_isoDistance; }
  /// Always -1.0.
  double GetDistParamGradient() const { return m_gradientDistance; }

  /// Number of leading loops (by decreasing length) whose length is within 0.001 of the longest;
  /// -1 before the loops are sorted.
  int GetNbActiveCC();
  /// The positions of the shortest and longest non-null boundaries of a component (-1 each when
  /// none).
  void BigAndLittleBorder(QVRRawCollPV* component, int& little, int& big);
  /// Always -2.0.
  double ComputeAngleBeetweenBoundaries(QVRTqmMeshRegionBoundary* first, QVRTqmMeshRegionBoundary* second);
  /// Smallest squared distance from b1's points to b2 into `distance` (0 when it cannot be had).
  void computeDistBetweenTwoRegionBoundary(QVRTqmMeshRegionBoundary* b1, QVRTqmMeshRegionBoundary* b2,
                                           double& distance);
  /// Positions of the points of loop i (without the closing repeat) as triples into `points`
  /// (allocated with new[] when null, freed by the caller with delete[]); their number, -1
  /// without loop i or on allocation failure. Loops are known after NewRun.
  int GetAllBoundaryPoints(int loop, double*& points);

  /// 0 for a null list, the size for lists of fewer than two entries, 0 when the first entry is
  /// null, 2 when some later entry's value differs from the first one's (NaN differs), else 1.
  static int NbrdifferentValuesOfConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// Releases every constraint of the list and empties it.
  static void ClearListOfConstr(QVRListPtrQVRTqmP2QConstraint& constraints);
  /// Principal frame of n points given as triples: centre, eigenvalues by decreasing magnitude
  /// and unit axes (the third is the normal of the mean plane). False for n < 1 or null points.
  static unsigned char InertialFrame(int n, const double* points, double* const centre, double* const moments,
                                     double (*const axes)[3]);

protected:
  virtual ~QVRTqmP2QConstraintsGenerator();

  QVRDylDiag SortBoundariesInCC();
  QVRDylDiag CreateConstraintsBorder(int loop, double value);
  QVRDylDiag CreateConstraintsBorder2Border2Boundaries(QVRRawCollPV* component);
  QVRDylDiag CreateConstraintsBorder2Border4Boundaries(QVRRawCollPV* component);
  QVRDylDiag CreateAOneVertexOneBorderConstraint();
  /// Replaces the constraints by two open ones on the first loop (its n points given as triples):
  /// the first quarter of its length at +1.0 and the third quarter at -1.0. 0 or 51.
  QVRDylDiag CreateConstraintsOnOppositeQuarters(int n, const double* points);
  QVRDylDiag CreateContraintsOn3bords(QVRRawCollPV* component);
  /// Open constraint on the boundary's vertices from..to (the whole list unless both are
  /// positive), each once.
  QVRDylDiag CreateConstraintBoundaries(const QVRTqmMeshRegionBoundary* boundary, double value, int from, int to);
  QVRDylDiag CreateVertexConstraint(int vertex, double value);
  /// The polygon vertex nearest to the axis through `centre` along the unit `direction`; -1.
  int GetMinProjOnNormal(double* const direction, double* const centre);
  /// The border loops' vertices in one list, -1 between loops; 0, or 1 when a loop is unreadable.
  int ComputeVertexOnBoundary(QVRRawCollint& vertices);
  /// Among the candidates, the 1-based position of the one farthest from the fixed constraints'
  /// vertices (-1 when fixed constraints are missing or carry several values) and its last
  /// vertex's position.
  void computeTargetConstraint_2(QVRListPtrQVRTqmP2QConstraint* fixed, QVRListPtrQVRTqmP2QConstraint& candidates,
                                 int& target, QVRMathPoint& point);

  /// The vertices beside position p of `loops` (border loops separated by -1, each possibly
  /// closed by a repeat of its first vertex), read cyclically within p's own loop.
  static void NeighboursInLoop(const QVRRawCollint& loops, int p, int& before, int& after);

  // Many-sided regions.
  QVRDylDiag CreateContraintsOnNbords(QVRRawCollPV* component);
  /// `pole` := 1 unless the vertex nearest to the normal axis of loop 1 lies on a border loop.
  QVRDylDiag TypeOfPolygon(QVRRawCollPV* component, unsigned char& pole);
  /// Among the candidates, the one whose vertex nearest to the fixed vertices lies on a boundary
  /// as long as boundary k (within 10 %) and at least two boundaries away from it on both sides,
  /// the farthest such; -1 when none.
  void computeTargetConstraint_1(int k, QVRListPtrQVRTqmP2QConstraint* fixed, int n, QVRRawCollPV* component,
                                 QVRListPtrQVRTqmP2QConstraint& candidates, int& target, QVRMathPoint& point);
  /// 0 when the field fixed at +1.0 on boundary o has no extremum on boundary k, else 1.
  unsigned char VerifOfConstraint(QVRRawCollPV* component, int k, int o);
  /// The boundaries that complete boundary j as the side opposite k (or the active part of j).
  void Add_NeighbourBoundaries_ToCurrentConstraint(QVRRawCollPV* component, int k, int j, QVRRawCollint& group,
                                                   int& from, int& to);
  /// Boundary i with its neighbours whose chords run parallel to its own within `tolerance`
  /// degrees; empty when that would be every boundary.
  void Add_SmoothNeighbourBoundaries_ToCurrentConstraint(QVRRawCollPV* component, int i, double tolerance,
                                                         QVRRawCollint& group);
  /// The part of b about `length` long centred on b's point farthest from r, as index range.
  void ActiveConstraint(const QVRTqmMeshRegionBoundary* r, const QVRTqmMeshRegionBoundary* b, double length,
                        int& from, int& to);

private:
  void ReplaceConstraintList();
  /// The automatic constraints of the region's polygon with `fixed` held (may be null), into the
  /// emptied `out` with one reference each; false when the computer cannot be made.
  bool RunAutoConstraints(QVRListPtrQVRTqmP2QConstraint* fixed, QVRListPtrQVRTqmP2QConstraint& out);
  QVRDylDiag ChooseCase();
  QVRDylDiag ClosedCase();
  QVRDylDiag AppendConstraint(QVRTqmP2QConstraint* constraint);
  int LoopOfVertex(int vertex) const;
  /// Positions of every vertex of every constraint of the list, in order.
  std::vector<QVRMathPoint> VertexPositions(QVRListPtrQVRTqmP2QConstraint* list) const;
  bool LoopPoints(int loop, int& n, double*& points);

  QVRGeoFactory* m_factory = nullptr;
  QVRTqmMeshRegion* m_region = nullptr;
  QVRTqmMeshRegionsConnexity* m_connexity = nullptr;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  unsigned char m_constraintsSet = 0;
  /// Per border loop (by decreasing length): its boundaries in chain order.
  QVRRawCollPV* m_components = nullptr;
  /// Per border loop: its point numbers, the closing repeat left out.
  QVRRawCollPV* m_loops = nullptr;
  QVRRawCollint* m_pointCounts = nullptr;
  QVRRawColldouble* m_lengths = nullptr;
  int m_activeComponents = -1;
  bool m_holdEveryLoop = false;
  double m_gradientDistance = -1.0;
  double m_isoDistance = -1.0;
  int m_refCount = 1;
};

/*
 * Holds the inputs, tolerances and resulting flow sets of a flow line computation behind setters
 * and getters. The constructors create the flow sets, read the tolerances from the factory and
 * settle the configuration; the setters then mostly store what they are given for later use.
 * Arrays passed by pointer are kept as pointers, so they have to outlive their use by the
 * computation.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmFlowGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTolerance.h"

QVRTqmFlowLinesComputation::QVRTqmFlowLinesComputation(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : _Factory(factory), _Polygon(polygon) {
  ReadTolerances();
  _Configuration = QVRTqmDefaultConfiguration(m_ownedConfiguration);
}

QVRTqmFlowLinesComputation::QVRTqmFlowLinesComputation(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                       QVRSoftwareConfiguration* configuration)
    : _Factory(factory), _Polygon(polygon) {
  ReadTolerances();
  _Configuration = QVRTqmSettleConfiguration(configuration, m_ownedConfiguration);
}

void QVRTqmFlowLinesComputation::ReadTolerances() {
  // Comes before the factory test, so the flow sets are created without a factory as well; the
  // tolerances then keep their initial values.
  NewFlowSets();
  if (!_Factory) return;
  const QVRTolerance* tolerance = _Factory->GetToleranceObject();
  // A null or invalid tolerance is reported first. If that call returns, a null one leaves
  // _Tolerance unchanged, whereas an invalid one is still read.
  if (!tolerance || !tolerance->IsValid()) QVRToleranceError(tolerance);
  if (tolerance) _Tolerance = tolerance->GetLength();
  _Resolution = _Factory->GetResolution(0);
  _SeedAngleTolerance = 0.01;
}

void QVRTqmFlowLinesComputation::SetCriticalPoints(const QVRRawCollint& maxima, const QVRRawCollint& minima,
                                                   const QVRRawCollint& saddles, const QVRRawCollint& constrained) {
  _Maxima = maxima;
  _Minima = minima;
  _Saddles = saddles;
  _ConstrainedVertices = constrained;
}

void QVRTqmFlowLinesComputation::SetFieldValues(int vertexCount, const double* values) {
  // SetMeshData writes the same count, so the later of the two calls wins.
  _NbVertices = vertexCount;
  _FieldValues = values;
}

void QVRTqmFlowLinesComputation::SetMeshData(int vertexCount, const int* vertexIndices, int indexBound,
                                             const int* inverseIndices,
                                             int, int nbOpenBoundaryLoops, int nbHoles,
                                             const QVRRawCollint& openBoundaryLoops,
                                             const QVRRawCollint& polygonBoundaryLoops,
                                             const QVRRawCollint& holeFillTriangles,
                                             const QVRRawCollint& holeFillVertices, int nbBorderLoops,
                                             const QVRRawCollint* borderLoops) {
  _NbVertices = vertexCount;
  _VertexIndices = vertexIndices;
  _IndexBound = indexBound;
  _InverseIndices = inverseIndices;
  _NbOpenBoundaryLoops = nbOpenBoundaryLoops;
  _NbHoles = nbHoles;
  _OpenBoundaryLoops = openBoundaryLoops;
  _PolygonBoundaryLoops = polygonBoundaryLoops;
  _HoleFillTriangles = holeFillTriangles;
  _HoleFillVertices = holeFillVertices;
  _NbBorderLoops = nbBorderLoops;
  _BorderLoops = borderLoops;
}

void QVRTqmFlowLinesComputation::SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  _Constraints = constraints;
  // Runs at once rather than at computation time, with the polygon given to the constructor.
  OpenUnclosableConstraints(_Polygon, constraints);
}

void QVRTqmFlowLinesComputation::SetTriangleFieldVectors(int triangleCount, const QVRMathVector* gradients,
                                                         const QVRMathVector* isoVectors,
                                                         const QVRMathPoint* trianglePoints) {
  _NbTriangles = triangleCount;
  _GradientVectors = gradients;
  _IsoVectors = isoVectors;
  _TrianglePoints = trianglePoints;
}

void QVRTqmFlowLinesComputation::SetFixedBoundaryPoints(const int* counts, const QVRMathPoint* const* points) {
  // Both arrays are indexed by triangle number minus 1: SnapEndsToFixedBoundaryPoints reads entry
  // t - 1 for triangle t.
  _FixedBoundaryPoints = counts;
  _FixedBoundaryPointArrays = points;
}

void QVRTqmFlowLinesComputation::SetImposedVertices(const QVRRawCollint& vertices) { _ImposedVertices = vertices; }

void QVRTqmFlowLinesComputation::SetImposedFlowPoints(QVRListPtrQVRTqmP2QFlowImposedPoint* points,
                                                      unsigned char flag) {
  // The mode is set even for a null list; ConfusionFlows adds slots only when both are present. A
  // zero flag leaves the earlier flag in place.
  _ImposedPointMode = 1;
  _ImposedPoints = points;
  if (flag) _ImposedPointsFlag = flag;
}

void QVRTqmFlowLinesComputation::SetFlowTypeFlag(int type, unsigned char flag) {
  if (type == 1)
    _GrdTypeFlag = flag;
  else
    _IsoTypeFlag = flag;
}

// A nonzero mode hands out the stored set, which caller and object then share; mode 0 stores the
// caller's set. A null pointer is replaced by a new empty set, so a store does not leave the
// member null.
void QVRTqmFlowLinesComputation::AccessGradientFlows(int mode, QVRTqmFlowSetPtr& flows) {
  if (mode)
    flows = _GrdFlows;
  else
    _GrdFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
}

void QVRTqmFlowLinesComputation::AccessIsoFlows(int mode, QVRTqmFlowSetPtr& flows) {
  if (mode)
    flows = _IsoFlows;
  else
    _IsoFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
}

void QVRTqmFlowLinesComputation::GetBorderFlows(QVRTqmFlowSetPtr& flows) const { flows = _BorderFlows; }

void QVRTqmFlowLinesComputation::GetSpareList(QVRRawCollint& list) const {
  list.RemoveAll();
  list.Append(_SpareList);
}

unsigned char QVRTqmFlowLinesComputation::GetConfusionFlag(int type) const {
  return type == 1 ? _GrdConfusionFlag : _IsoConfusionFlag;
}

void QVRTqmFlowLinesComputation::GetStopTriangles(QVRRawCollint& list) const { list = _StopTriangles; }

void QVRTqmFlowLinesComputation::GetTriangleMarks(int type, int& count, int*& marks) {
  count = _NbTriangles;
  // The pointer leads into the member vector and holds until that vector is reallocated. An empty
  // table gives null while count is still _NbTriangles, so callers must test the pointer and not
  // the count.
  std::vector<int>& table = type == 1 ? _GrdTriangleMarks : _IsoTriangleMarks;
  marks = table.empty() ? nullptr : table.data();
}

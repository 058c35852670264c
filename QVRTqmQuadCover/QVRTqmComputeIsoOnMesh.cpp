/*
 * Prepares the vertex values of a triangulated polygon for cutting into iso lines and gives access
 * to the result lists. The constructor obtains the mesh, its triangle iterator and a distance
 * accelerator once, and projection queries share them until destruction. Run empties the iso
 * results, lets InitData copy the polygon into flat arrays and derive the number of isos, then
 * hands over to Visualize. Getters taking a number count from 1 and leave their outputs alone when
 * it is out of range.
 */
#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmIsoPointList.h"
#include "QVRTqmQuadCoverPrint.h"
#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRResult.h"
#include "QVRSoftwareConfiguration.h"

#include <algorithm>
#include <cmath>

using QVRTqmIsoPointList::AppendPoint;
using QVRTqmIsoPointList::PointAt;

QVRTqmComputeIsoOnMesh::QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values,
                                               double step)
    : _Factory(factory), _Polygon(polygon), _Values(values), _Step(step) {
  Construct(nullptr, false);
}

QVRTqmComputeIsoOnMesh::QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values,
                                               double step, QVRSoftwareConfiguration* configuration)
    : _Factory(factory), _Polygon(polygon), _Values(values), _Step(step) {
  Construct(configuration, true);
}

void QVRTqmComputeIsoOnMesh::Construct(QVRSoftwareConfiguration* configuration, bool withConfiguration) {
  if (_Polygon) {
    _PolygonWasInSession = _Polygon->IsInSession();
    // A session is opened only if the polygon has none yet; _PolygonWasInSession lets the
    // destructor end just the one begun here.
    if (!_PolygonWasInSession) _Polygon->BeginSession();
    if (!_Polygon->GetPolyMesh(_PolyMesh, 0)) _PolyMesh = nullptr;
  }
  _Tol = _Factory ? _Factory->GetResolution(0) : 0.001;
  _SquareTol = _Tol * _Tol;
  if (_PolyMesh) {
    if (QVRFailed(_PolyMesh->GetTriangleIterator(_TriangleIterator))) _TriangleIterator = nullptr;
    _Accelerator = QVRPolyPointMeshDistanceAccelerator::New(_PolyMesh, _TriangleIterator);
    _PointMeshDistance = new QVRPolyPointMeshDistance(_Tol, 0.0);
  }
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  _Configuration = withConfiguration ? QVRTqmSettleConfiguration(configuration, owned) : QVRTqmDefaultConfiguration(owned);
  // The holder is non-empty only when a reference was acquired here. Detach keeps it from dropping
  // that reference on return, which leaves the release to the destructor.
  _OwnsConfiguration = owned.Get() != nullptr;
  owned.Detach();
}

// Helpers go before what they were built on: accelerator, then iterator, then mesh, and the
// polygon's session ends last of these.
QVRTqmComputeIsoOnMesh::~QVRTqmComputeIsoOnMesh() {
  delete _PointMeshDistance;
  if (_Accelerator) _Accelerator->Release();
  if (_TriangleIterator) _TriangleIterator->Release();
  if (_PolyMesh) _PolyMesh->Release();
  if (_Polygon && !_PolygonWasInSession) _Polygon->EndSession();
  if (_OwnsConfiguration && _Configuration) _Configuration->Release();
}

int QVRTqmComputeIsoOnMesh::Run() {
  ClearResults();
  if (InitData() != kIsoDone) return kIsoFailed;
  return Visualize();
}

void QVRTqmComputeIsoOnMesh::ClearResults() {
  _NbIso = 0;
  _TriangleSegments.clear();
  _TriangleNumbers.clear();
  _IsoPoints.clear();
  _IsoTriangles.clear();
  _IsoRanges.clear();
  _InternalTotalNbEdges = 0;
  _InternalEdgePoints.clear();
  _InternalEdgeTriangles.clear();
}

// Copies the points and replaces earlier ones; a null array or n of 0 leaves the list empty.
// RunBorderSegments reads them, so set them before it.
void QVRTqmComputeIsoOnMesh::SetBranchPoints(int n, QVRMathPoint* points) {
  _BranchPoints.clear();
  if (n > 0 && points) _BranchPoints.assign(points, points + n);
}

void QVRTqmComputeIsoOnMesh::SetDisabledTriangles(QVRRawCollint& triangles) { _DisabledTriangles.Append(triangles); }

int QVRTqmComputeIsoOnMesh::InitData() {
  if (!_Polygon || !_Values) return kIsoFailed;
  _NbVertices = _Polygon->GetNbVertices();
  _VertexNumbers.assign(_NbVertices, 0);
  if (_NbVertices > 0) _Polygon->GetVertices(_VertexNumbers.data());
  const int largest = _VertexNumbers.empty() ? 0 : *std::max_element(_VertexNumbers.begin(), _VertexNumbers.end());
  // _VertexIndex inverts _VertexNumbers: vertices 4, 9, 7 put 0, 1, 2 at entries 4, 9, 7 and leave
  // -1 elsewhere.
  _VertexIndex.assign(largest + 1, -1);
  _MinValue = 1e40;
  _MaxValue = -1e40;
  _Coordinates.assign(3 * static_cast<size_t>(_NbVertices), 0.0);
  for (int i = 0; i < _NbVertices; ++i) {
    _VertexIndex[_VertexNumbers[i]] = i;
    _MinValue = std::min(_MinValue, _Values[i]);
    _MaxValue = std::max(_MaxValue, _Values[i]);
    _Polygon->GetVertexCoordinates(_VertexNumbers[i], &_Coordinates[3 * i]);
  }
  _NbTriangles = _Polygon->GetNbTriangles(true);
  _Triangles.assign(3 * static_cast<size_t>(_NbTriangles), 0);
  for (int t = 1; t <= _NbTriangles; ++t) _Polygon->GetTriangle(t, &_Triangles[3 * (t - 1)]);
  if (_Step == 0.0) return kIsoFailed;
  const double quotient = (_MaxValue - _MinValue) / _Step;
  // Values from 0 to 2.5 with step 1 give 3 isos; constant values give 0. The finiteness test
  // keeps an infinite quotient out of the integer conversion.
  _NbIso = quotient > 0.0 && std::isfinite(quotient) ? static_cast<int>(std::ceil(quotient)) : 0;
  return kIsoDone;
}

void QVRTqmComputeIsoOnMesh::GetIso(int iso, QVRRawCollint& triangles, QVRRawColldouble& points,
                                    QVRRawCollint& ranges) {
  if (iso < 1 || iso > static_cast<int>(_IsoPoints.size())) return;
  triangles.Append(_IsoTriangles[iso - 1]);
  points.Append(_IsoPoints[iso - 1]);
  ranges.Append(_IsoRanges[iso - 1]);
}

// Counts connected pieces. Segment s owns points 2s and 2s + 1, so a piece opens where point 2s
// lies farther than the tolerance from point 2s - 1, the previous end. Segments A-B, B-C, D-E give
// 2.
void QVRTqmComputeIsoOnMesh::GetIso(int iso, int& count) {
  if (iso < 1 || iso > static_cast<int>(_IsoPoints.size())) return;
  const QVRRawColldouble& points = _IsoPoints[iso - 1];
  const int segments = points.Size() / 6;
  count = 0;
  for (int s = 0; s < segments; ++s)
    if (s == 0 || PointAt(points, 2 * s).SquareDistanceTo(PointAt(points, 2 * s - 1)) > _SquareTol) ++count;
}

// The caller owns pieces and frees it with delete[]; it is null for an iso without segments.
// Shared ends are stored once: A-B, B-C, D-E become A, B, C and D, E, so handed ends at 5.
void QVRTqmComputeIsoOnMesh::GetIso(int iso, int& count, QVRRawColldouble*& pieces) {
  if (iso < 1 || iso > static_cast<int>(_IsoPoints.size())) return;
  GetIso(iso, count);
  pieces = count > 0 ? new QVRRawColldouble[count] : nullptr;
  const QVRRawColldouble& points = _IsoPoints[iso - 1];
  int piece = -1, handed = 0;
  for (int s = 0; s < points.Size() / 6; ++s) {
    // Must stay the same test as in the counting overload, or piece could run past the entries
    // allocated.
    const bool opens = s == 0 || PointAt(points, 2 * s).SquareDistanceTo(PointAt(points, 2 * s - 1)) > _SquareTol;
    if (opens) {
      ++piece;
      AppendPoint(pieces[piece], PointAt(points, 2 * s));
      ++handed;
    }
    AppendPoint(pieces[piece], PointAt(points, 2 * s + 1));
    ++handed;
  }
  QVRTqmQuadCoverAlwaysOut() << " Debug GetIso iNumIso : " << iso << "  : " << points.Size() / 3
                             << "     DebugNbPts =  " << handed << "         oNbComponents =  " << count << "\n";
}

// Looks for the piece with a stored point within tolerance of the given one; positions between
// stored points do not count. component is its 1-based number, 0 without segments. The last piece
// is returned untested, so it also serves as the fallback.
void QVRTqmComputeIsoOnMesh::GetIso(QVRMathPoint& point, int iso, int& component, QVRRawColldouble& piece) {
  if (iso < 1 || iso > static_cast<int>(_IsoPoints.size())) return;
  const QVRRawColldouble& points = _IsoPoints[iso - 1];
  piece.RemoveAll();
  int number = 0;
  QVRRawCollint found;
  for (int s = 0; s < points.Size() / 6; ++s) {
    const bool opens = s == 0 || PointAt(points, 2 * s).SquareDistanceTo(PointAt(points, 2 * s - 1)) > _SquareTol;
    if (opens && s > 0) {
      SearchPoint(point.x(), point.y(), point.z(), piece, nullptr, found);
      if (!found.IsEmpty()) break;
      piece.RemoveAll();
    }
    if (opens) {
      ++number;
      AppendPoint(piece, PointAt(points, 2 * s));
    }
    AppendPoint(piece, PointAt(points, 2 * s + 1));
  }
  component = number;
  QVRTqmQuadCoverAlwaysOut() << " Debug GetIso iNumIso : " << iso << "  : " << points.Size() / 3
                             << "         oNumComponent =  " << component << "\n";
}

// Appends to the caller's list, whereas the overload with points overwrites its outputs.
void QVRTqmComputeIsoOnMesh::GetInternalEdge(int e, QVRRawCollint& triangles) {
  if (e < 1 || e > static_cast<int>(_InternalEdgeTriangles.size())) return;
  triangles.Append(_InternalEdgeTriangles[e - 1]);
}

void QVRTqmComputeIsoOnMesh::GetInternalEdge(int e, QVRRawCollint& triangles, QVRRawColldouble& points) {
  if (e < 1 || e > static_cast<int>(_InternalEdgeTriangles.size())) return;
  triangles = _InternalEdgeTriangles[e - 1];
  points = _InternalEdgePoints[e - 1];
}

// Border edges come in pairs, as FillBorderEdgePair writes them: numbers 1 and 2 are the two sides
// of the first segment, 3 and 4 those of the second.
void QVRTqmComputeIsoOnMesh::GetBorderEdge(int b, QVRRawCollint& triangles) {
  if (b < 1 || b > static_cast<int>(_BorderEdgeTriangles.size())) return;
  triangles = _BorderEdgeTriangles[b - 1];
}

void QVRTqmComputeIsoOnMesh::GetBorderEdge(int b, QVRRawCollint& triangles, QVRRawColldouble& points) {
  if (b < 1 || b > static_cast<int>(_BorderEdgeTriangles.size())) return;
  triangles = _BorderEdgeTriangles[b - 1];
  points = _BorderEdgePoints[b - 1];
}

void QVRTqmComputeIsoOnMesh::GetBorderEdges(int b, QVRRawCollint& vertices, double& length) {
  if (b < 1 || b > static_cast<int>(_BorderEdgeVertices.size())) return;
  vertices = _BorderEdgeVertices[b - 1];
  length = _BorderEdgeLengths[b - 1];
}

void QVRTqmComputeIsoOnMesh::GetResults(QVRRawColldouble* segments, QVRRawCollint* numbers) {
  if (!segments || !numbers) return;
  for (size_t t = 0; t < _TriangleSegments.size(); ++t) {
    segments[t].Append(_TriangleSegments[t]);
    numbers[t].Append(_TriangleNumbers[t]);
  }
}

// Averages the start of each segment plus the very last point, so a connected line counts shared
// points once: A-B, B-C gives (A + B + C) / 3. Less than one segment gives the origin.
void QVRTqmComputeIsoOnMesh::GetMeanPoints(QVRRawColldouble& points, QVRMathPoint& mean) {
  mean = QVRMathPoint(0.0, 0.0, 0.0);
  if (points.Size() < 6) return;
  double sum[3] = {0.0, 0.0, 0.0};
  int count = 0;
  const auto add = [&](int index0) {
    const QVRMathPoint p = PointAt(points, index0);
    sum[0] += p.x();
    sum[1] += p.y();
    sum[2] += p.z();
    ++count;
  };
  for (int s = 0; s < points.Size() / 6; ++s) add(2 * s);
  add(points.Size() / 3 - 1);
  mean = QVRMathPoint(sum[0] / count, sum[1] / count, sum[2] / count);
}

// The pointers are handed out without an added reference. The destructor frees them, so callers
// must neither release them nor keep them longer than this object.
void QVRTqmComputeIsoOnMesh::GetPolyMeshAndAccel(QVRIPolyMesh*& mesh, QVRIPolySurfaceIterator*& triangles,
                                                 QVRPolyPointMeshDistanceAccelerator*& accelerator,
                                                 QVRPolyPointMeshDistance*& distance) {
  mesh = _PolyMesh;
  triangles = _TriangleIterator;
  accelerator = _Accelerator;
  distance = _PointMeshDistance;
}

// type tells what the indices mean: 2 a triangle, 1 an edge by its two vertices, 0 a vertex. Code
// 5 yields type 0 with v[1]; an unknown code leaves all three at -1.
void QVRTqmComputeIsoOnMesh::GetProjInfos(int code, int triangle, int& type, int& index1, int& index2) {
  if (!_PolyMesh) return;
  type = index1 = index2 = -1;
  int v[3] = {0, 0, 0};
  _PolyMesh->GetTriangle(triangle, v);
  switch (code) {
    case 0: type = 2, index1 = triangle; break;
    case 1: type = 1, index1 = v[0], index2 = v[1]; break;
    case 2: type = 1, index1 = v[1], index2 = v[2]; break;
    case 3: type = 1, index1 = v[0], index2 = v[2]; break;
    case 4: case 5: case 6: type = 0, index1 = v[code - 4], index2 = 0; break;
    default: break;
  }
}

// Outputs are written only after both the distance run and the corner lookup succeed. The
// projection is the weighted sum of the corners: weights 0.5, 0.5, 0 give the middle of the first
// two.
bool QVRTqmComputeIsoOnMesh::Query(const QVRMathPoint& point, int& triangle, int& position, double weights[3],
                                   QVRMathPoint& projection) {
  if (!_PointMeshDistance || !_PolyMesh || !_Accelerator) return false;
  QVRPolyPointMeshDistanceRecord record;
  if (_PointMeshDistance->Run(point, *_Accelerator, record) < 0 || record.triangle == 0) return false;
  QVRMathPoint c[3];
  if (!_PolyMesh->GetTrianglePositions(record.triangle, c[0], c[1], c[2])) return false;
  triangle = record.triangle;
  position = record.position;
  double xyz[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i) {
    weights[i] = record.weights[i];
    xyz[0] += weights[i] * c[i].x();
    xyz[1] += weights[i] * c[i].y();
    xyz[2] += weights[i] * c[i].z();
  }
  projection = QVRMathPoint(xyz[0], xyz[1], xyz[2]);
  return true;
}

int QVRTqmComputeIsoOnMesh::ProjectPtOnMesh(QVRMathPoint& point, QVRMathPoint& projection) {
  int triangle = 0, position = 7;
  double weights[3];
  return Query(point, triangle, position, weights, projection) ? triangle : 0;
}

// Fills found with 0-based point indices in increasing order. A mask, when given, needs one entry
// per point, and a nonzero entry takes its point out of the search.
void QVRTqmComputeIsoOnMesh::SearchPoint(double x, double y, double z, QVRRawColldouble& points, int* mask,
                                         QVRRawCollint& found) {
  found.RemoveAll();
  const QVRMathPoint p(x, y, z);
  for (int i = 0; i < points.Size() / 3; ++i)
    if ((!mask || mask[i] == 0) && PointAt(points, i).SquareDistanceTo(p) <= _SquareTol) found.Append(i);
}

// Only the points are divided by scale, as t is a ratio along a-b and uniform scaling keeps
// directions. The tolerances act on the reduced coordinates. result is multiplied back even
// without a hit, so read it only when 1 is returned.
unsigned char QVRTqmComputeIsoOnMesh::Intersect(double scale, double tol, QVRMathPoint& a, QVRMathPoint& b,
                                                QVRMathPoint& c, QVRMathVector& direction, double& t,
                                                QVRMathPoint& result, unsigned char rejectAtC) {
  if (scale == 1.0) return Intersect_NormalScale(tol, a, b, c, direction, t, result, rejectAtC);
  if (scale == 0.0) return 0;
  QVRMathPoint sa(a.x() / scale, a.y() / scale, a.z() / scale), sb(b.x() / scale, b.y() / scale, b.z() / scale);
  QVRMathPoint sc(c.x() / scale, c.y() / scale, c.z() / scale);
  const unsigned char found = Intersect_NormalScale(tol, sa, sb, sc, direction, t, result, rejectAtC);
  result = QVRMathPoint(result.x() * scale, result.y() * scale, result.z() * scale);
  return found;
}

// With a = (0,0,0), b = (2,0,0), c = (1,-1,0) and direction (0,1,0), the first plane gives det -2,
// tt 0.5 and s 1, hence the point (1,0,0). s is not limited, so the line extends both ways from c.
unsigned char QVRTqmComputeIsoOnMesh::Intersect_NormalScale(double tol, QVRMathPoint& a, QVRMathPoint& b,
                                                            QVRMathPoint& c, QVRMathVector& direction, double& t,
                                                            QVRMathPoint& result, unsigned char rejectAtC) {
  const QVRMathVector ab = b - a, ac = c - a;
  const double e[3] = {ab.x(), ab.y(), ab.z()}, d[3] = {direction.x(), direction.y(), direction.z()};
  const double w[3] = {ac.x(), ac.y(), ac.z()};
  // a + t ab = c + s d, solved in one coordinate plane; the left-out coordinate must agree.
  static const int kPlanes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  for (const auto& plane : kPlanes) {
    const int i = plane[0], j = plane[1], k = plane[2];
    const double det = e[i] * (-d[j]) - e[j] * (-d[i]);
    // Seen in this plane the two lines are nearly parallel, but another plane may still separate
    // them. The first plane that passes decides the outcome alone.
    if (std::fabs(det) < _SquareTol) continue;
    const double tt = (w[i] * (-d[j]) - w[j] * (-d[i])) / det;
    const double s = (e[i] * w[j] - e[j] * w[i]) / det;
    if (tt < -tol || tt > 1.0 + tol) return 0;
    if (std::fabs((a.GetCoordinates()[k] + tt * e[k]) - (c.GetCoordinates()[k] + s * d[k])) > _SquareTol) return 0;
    // tol lets tt pass slightly outside the segment and clamping puts the result back on it: tt =
    // 1.008 with tol 0.01 gives t = 1, the point b.
    t = std::min(1.0, std::max(0.0, tt));
    result = QVRMathPoint(a.x() + t * e[0], a.y() + t * e[1], a.z() + t * e[2]);
    if (rejectAtC && result.DistanceTo(c) < 1e-9) return 0;
    return 1;
  }
  return 0;
}

int QVRTqmComputeIsoOnMesh::Intersect_Segments(double scale, QVRMathPoint* first, QVRMathPoint* second,
                                               double maximum, QVRMathPoint& result) {
  if (!first || !second || scale == 0.0) return 0;
  const auto scaled = [scale](const QVRMathPoint& p) {
    return QVRMathPoint(p.x() / scale, p.y() / scale, p.z() / scale);
  };
  const QVRMathPoint p0 = scaled(first[0]), p1 = scaled(first[1]), q0 = scaled(second[0]), q1 = scaled(second[1]);
  QVRMathVector d1 = p1 - p0, d2 = q1 - q0;
  const double l1 = d1.Normalize(), l2 = d2.Normalize();
  if (l1 <= 0.0 || l2 <= 0.0) return 0;
  const double c = d1.Dot(d2);
  // For nearly parallel lines the divisor 1 - c * c used below vanishes.
  if (std::fabs(c * c - 1.0) <= 1e-9) return 0;
  const QVRMathVector w = q0 - p0;
  // As d1 and d2 are unit vectors, s1 and s2 are lengths from p0 and q0 to the closest points of
  // the two lines. Segments (0,0,0)-(2,0,0) and (1,-1,0.1)-(1,1,0.1) give s1 = s2 = 1 and a gap of
  // 0.1.
  const double s1 = (w.Dot(d1) - c * w.Dot(d2)) / (1.0 - c * c);
  const double s2 = (c * w.Dot(d1) - w.Dot(d2)) / (1.0 - c * c);
  if (s1 < -_Tol || s1 > (1.0 + _Tol) * l1 || s2 < -_Tol || s2 > (1.0 + _Tol) * l2) return 0;
  const QVRMathPoint x1 = p0 + d1 * s1, x2 = q0 + d2 * s2;
  const QVRMathPoint b1(x1.x() * scale, x1.y() * scale, x1.z() * scale);
  const QVRMathPoint b2(x2.x() * scale, x2.y() * scale, x2.z() * scale);
  // The gap is compared after scaling back, so maximum is in the caller's units; being strict, the
  // test accepts nothing for a maximum of 0. The result lies on the first segment.
  if (!(b1.SquareDistanceTo(b2) < maximum * maximum)) return 0;
  result = b1;
  return 1;
}

#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRTqmConfigurationRule.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <cmath>
#include <new>

QVRTqmComputeIsoOnMesh::QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values,
                                               double step)
    : m_factory(factory), m_polygon(polygon), m_values(values), m_step(step) {
  if (polygon) {
    if (!polygon->IsInSession()) {
      polygon->BeginSession();
      m_openedSession = true;
    }
    polygon->GetPolyMesh(m_polyMesh, 0);
  }
  m_tol = factory ? factory->GetResolution(0) : 0.001;
  m_squareTol = m_tol * m_tol;
  if (m_polyMesh) {
    m_accelerator = QVRPolyPointMeshDistanceAccelerator::New(m_polyMesh, nullptr);
    m_distance = std::make_unique<QVRPolyPointMeshDistance>(m_tol, 0.0);
  }
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmDefaultConfiguration(owned);
  m_ownsConfiguration = owned.Get() != nullptr;
  owned.Detach();
}

QVRTqmComputeIsoOnMesh::QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values,
                                               double step, QVRSoftwareConfiguration* configuration)
    : QVRTqmComputeIsoOnMesh(factory, polygon, values, step) {
  if (m_ownsConfiguration && m_configuration) m_configuration->Release();
  QVRTqmRefHolder<QVRSoftwareConfiguration> owned;
  m_configuration = QVRTqmSettleConfiguration(configuration, owned);
  m_ownsConfiguration = owned.Get() != nullptr;
  owned.Detach();
}

QVRTqmComputeIsoOnMesh::~QVRTqmComputeIsoOnMesh() {
  if (m_accelerator) m_accelerator->Release();
  if (m_polyMesh) m_polyMesh->Release();
  if (m_openedSession && m_polygon) m_polygon->EndSession();
  if (m_ownsConfiguration && m_configuration) m_configuration->Release();
}

void QVRTqmComputeIsoOnMesh::SetBranchPoints(int n, QVRMathPoint* points) {
  m_branchPoints.clear();
  if (n > 0 && points) m_branchPoints.assign(points, points + n);
}

void QVRTqmComputeIsoOnMesh::SetDisabledTriangles(QVRRawCollint& triangles) {
  for (int t : triangles.Vector()) {
    if (t < 1) continue;
    if (static_cast<int>(m_disabled.size()) <= t) m_disabled.resize(t + 1, 0);
    m_disabled[t] = 1;
  }
}

int QVRTqmComputeIsoOnMesh::Run() {
  try {
    if (InitData() != 0) return 1;
    return Visualize();
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int QVRTqmComputeIsoOnMesh::InitData() {
  if (!m_polygon || !m_values) return 1;
  const int nv = m_polygon->GetNbVertices();
  std::vector<int> numbers(std::max(nv, 0));
  if (nv > 0) m_polygon->GetVertices(numbers.data());
  m_vertexIndex.assign(m_polygon->GetMaxVertexNumber() + 1, -1);
  m_coordinates.assign(3 * static_cast<std::size_t>(nv), 0.0);
  m_minValue = 1e40;
  m_maxValue = -1e40;
  for (int i = 0; i < nv; ++i) {
    m_vertexIndex[numbers[i]] = i;
    m_minValue = std::min(m_minValue, m_values[i]);
    m_maxValue = std::max(m_maxValue, m_values[i]);
    m_polygon->GetVertexCoordinates(numbers[i], &m_coordinates[3 * i]);
  }
  m_nbTriangles = m_polygon->GetNbTriangles(true);
  m_triangles.assign(3 * static_cast<std::size_t>(m_nbTriangles), 0);
  for (int t = 1; t <= m_nbTriangles; ++t) m_polygon->GetTriangle(t, &m_triangles[3 * (t - 1)]);
  if (m_step == 0.0) return 1;
  const double quotient = (m_maxValue - m_minValue) / m_step;
  m_nbIso = quotient > 0.0 ? static_cast<int>(std::ceil(quotient)) : 0;
  return 0;
}

// Iso values centred in the value range, traced below then above 0.0 (which is never traced).
int QVRTqmComputeIsoOnMesh::Visualize() {
  std::vector<double> below, above;
  const double first = m_minValue + ((m_maxValue - m_minValue) - (m_nbIso - 1) * m_step) / 2.0;
  for (int k = 0; k < m_nbIso; ++k) {
    const double v = first + k * m_step;
    if (v < 0.0) below.push_back(v);
    else if (v > 0.0) above.push_back(v);
  }
  m_triangleSegments.assign(m_nbTriangles, QVRRawColldouble());
  m_triangleNumbers.assign(m_nbTriangles, QVRRawCollint());
  m_isoPoints.assign(m_nbIso, QVRRawColldouble());
  m_isoTriangles.assign(m_nbIso, QVRRawCollint());
  m_isoRanges.assign(m_nbIso, QVRRawCollint());
  m_firstIsoNumber = 0;
  ComputeIsoValues(below);
  m_firstIsoNumber = static_cast<int>(below.size());
  ComputeIsoValues(above);
  for (int k = 1; k <= m_nbIso; ++k) ChainIso(k);
  BuildInternalEdges();
  return 0;
}

int QVRTqmComputeIsoOnMesh::ComputeIsoValues(const std::vector<double>& values) {
  if (values.empty()) return 0;
  m_isoValues = values;
  m_minIsoValue = *std::min_element(values.begin(), values.end());
  m_maxIsoValue = *std::max_element(values.begin(), values.end());
  TraceTriangles();
  return 0;
}

// Each triangle is cut by each iso value that separates its corners strictly; a value equal to a
// corner value gives no segment in the triangles of that corner.
void QVRTqmComputeIsoOnMesh::TraceTriangles() {
  for (int t = 1; t <= m_nbTriangles; ++t) {
    if (t < static_cast<int>(m_disabled.size()) && m_disabled[t]) continue;
    const int* c = &m_triangles[3 * (t - 1)];
    int idx[3];
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      idx[k] = c[k] >= 1 && c[k] < static_cast<int>(m_vertexIndex.size()) ? m_vertexIndex[c[k]] : -1;
      valid = valid && idx[k] >= 0;
    }
    if (!valid) continue;
    const double a[3] = {m_values[idx[0]], m_values[idx[1]], m_values[idx[2]]};
    if (std::max({a[0], a[1], a[2]}) < m_minIsoValue || std::min({a[0], a[1], a[2]}) > m_maxIsoValue) continue;
    for (std::size_t j = 0; j < m_isoValues.size(); ++j) {
      const double d[3] = {a[0] - m_isoValues[j], a[1] - m_isoValues[j], a[2] - m_isoValues[j]};
      const int positive = (d[0] > 0) + (d[1] > 0) + (d[2] > 0), negative = (d[0] < 0) + (d[1] < 0) + (d[2] < 0);
      if (positive + negative != 3 || positive == 0 || negative == 0) continue;
      // L is the corner alone in its sign, O1 and O2 the others in corner order.
      const int L = positive == 1 ? (d[0] > 0 ? 0 : d[1] > 0 ? 1 : 2) : (d[0] < 0 ? 0 : d[1] < 0 ? 1 : 2);
      const int O1 = L == 0 ? 1 : 0, O2 = L == 2 ? 1 : 2;
      const double t1 = -d[L] / (d[O1] - d[L]), t2 = -d[L] / (d[O2] - d[L]);
      const double* XL = &m_coordinates[3 * idx[L]];
      const double* X1 = &m_coordinates[3 * idx[O1]];
      const double* X2 = &m_coordinates[3 * idx[O2]];
      QVRRawColldouble& seg = m_triangleSegments[t - 1];
      for (int k = 0; k < 3; ++k) seg.Append((1 - t1) * XL[k] + t1 * X1[k]);
      for (int k = 0; k < 3; ++k) seg.Append((1 - t2) * XL[k] + t2 * X2[k]);
      m_triangleNumbers[t - 1].Append(m_firstIsoNumber + static_cast<int>(j) + 1);
    }
  }
}

bool QVRTqmComputeIsoOnMesh::Near(const double* a, const double* b) const {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz <= m_squareTol;
}

bool QVRTqmComputeIsoOnMesh::NearAny(const double* p, const std::vector<double>& points) const {
  for (std::size_t i = 0; i + 2 < points.size(); i += 3)
    if (Near(p, &points[i])) return true;
  return false;
}

void QVRTqmComputeIsoOnMesh::SearchNextPointOnIso(const double* p, int iso, const std::vector<int>& triangles,
                                                  std::vector<double>& points,
                                                  std::vector<int>& pointTriangles) const {
  points.clear();
  pointTriangles.clear();
  for (int t : triangles) {
    const QVRRawColldouble& seg = m_triangleSegments[t];
    const QVRRawCollint& num = m_triangleNumbers[t];
    for (int s = 1; s <= num.Size(); ++s) {
      if (num[s] != iso) continue;
      const double* a = &seg.Vector()[6 * (s - 1)];
      const double* b = a + 3;
      if (Near(a, p)) {
        points.insert(points.end(), b, b + 3);
        pointTriangles.push_back(t);
      }
      if (Near(b, p)) {
        points.insert(points.end(), a, a + 3);
        pointTriangles.push_back(t);
      }
    }
  }
}

// Chains the segments of one iso number from each free end; closed loops have no end and are
// left out. Two points continue each other when they lie within tolerance in the same triangle
// or in two triangles sharing a side: the two sides of a seam touch in space but not in the mesh,
// so a line crossing a seam keeps its two ends there.
void QVRTqmComputeIsoOnMesh::ChainIso(int iso) {
  std::vector<double> segments;
  std::vector<int> triangles;
  for (int t = 0; t < m_nbTriangles; ++t) {
    const QVRRawCollint& num = m_triangleNumbers[t];
    for (int s = 1; s <= num.Size(); ++s) {
      if (num[s] != iso) continue;
      const double* a = &m_triangleSegments[t].Vector()[6 * (s - 1)];
      segments.insert(segments.end(), a, a + 6);
      triangles.push_back(t);
    }
  }
  const int nbPoints = static_cast<int>(segments.size() / 3);
  // Points of the polylines made so far, each with the triangle of a segment it ends.
  std::vector<double> built;
  std::vector<int> builtTriangles;
  auto nearInMesh = [&](const double* p, int t, const std::vector<double>& points, const std::vector<int>& tris) {
    for (std::size_t i = 0; i < tris.size(); ++i)
      if (Near(p, &points[3 * i]) && Touching(t, tris[i])) return true;
    return false;
  };
  QVRRawColldouble& stored = m_isoPoints[iso - 1];
  std::vector<double> candidates;
  std::vector<int> candidateTriangles;
  for (int i = 0; i < nbPoints; ++i) {
    const double* end = &segments[3 * i];
    const int endTriangle = triangles[i / 2];
    int near = 0;
    for (int j = 0; j < nbPoints && near < 2; ++j)
      near += Near(end, &segments[3 * j]) && Touching(endTriangle, triangles[j / 2]);
    if (near != 1 || nearInMesh(end, endTriangle, built, builtTriangles)) continue;
    std::vector<double> line(end, end + 3);
    std::vector<int> pointTriangles{endTriangle}, lineTriangles;
    SearchNextPointOnIso(end, iso, triangles, candidates, candidateTriangles);
    for (;;) {
      bool appended = false;
      for (std::size_t c = 0; c < candidateTriangles.size(); ++c) {
        if (!Touching(candidateTriangles[c], pointTriangles.back()) ||
            nearInMesh(&candidates[3 * c], candidateTriangles[c], line, pointTriangles))
          continue;
        line.insert(line.end(), &candidates[3 * c], &candidates[3 * c] + 3);
        lineTriangles.push_back(candidateTriangles[c]);
        pointTriangles.push_back(candidateTriangles[c]);
        appended = true;
      }
      if (!appended) break;
      const std::vector<double> last(line.end() - 3, line.end());
      SearchNextPointOnIso(last.data(), iso, triangles, candidates, candidateTriangles);
    }
    built.insert(built.end(), line.begin(), line.end());
    builtTriangles.insert(builtTriangles.end(), pointTriangles.begin(), pointTriangles.end());
    const int firstPoint = stored.Size() / 3 + 1;
    for (std::size_t p = 0; p + 1 < line.size() / 3; ++p) {
      for (int k = 0; k < 6; ++k) stored.Append(line[3 * p + k]);
      m_isoTriangles[iso - 1].Append(lineTriangles[p]);
    }
    if (stored.Size() / 3 >= firstPoint) {
      m_isoRanges[iso - 1].Append(firstPoint);
      m_isoRanges[iso - 1].Append(stored.Size() / 3);
    }
  }
  const int nbSegments = static_cast<int>(triangles.size());
  if (stored.Size() / 3 != 2 * nbSegments || m_isoTriangles[iso - 1].Size() != nbSegments)
    QVRPWXOutput::GetOut() << "   ----   Pts : " << 2 * nbSegments << "        NbFoundedPts = " << stored.Size() / 3
                           << "          CurrentIsoTriangles.Size " << nbSegments
                           << "        NbFoundedTr = " << m_isoTriangles[iso - 1].Size() << "\n";
}

bool QVRTqmComputeIsoOnMesh::Touching(int t1, int t2) const {
  if (t1 == t2) return true;
  const int* a = &m_triangles[3 * static_cast<std::size_t>(t1)];
  const int* b = &m_triangles[3 * static_cast<std::size_t>(t2)];
  int shared = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) shared += a[i] == b[j];
  return shared >= 2;
}

// One internal edge per polyline, iso numbers in increasing order; the per-triangle results
// then hold the internal-edge segments crossing each triangle.
void QVRTqmComputeIsoOnMesh::BuildInternalEdges() {
  for (int t = 0; t < m_nbTriangles; ++t) {
    m_triangleSegments[t].RemoveAll();
    m_triangleNumbers[t].RemoveAll();
  }
  m_edgePoints.clear();
  m_edgeTriangles.clear();
  for (int k = 1; k <= m_nbIso; ++k) {
    const QVRRawCollint& ranges = m_isoRanges[k - 1];
    const QVRRawColldouble& points = m_isoPoints[k - 1];
    const QVRRawCollint& tris = m_isoTriangles[k - 1];
    int nextTriangle = 1, sumPoints = 0, sumTriangles = 0;
    for (int r = 1; r + 1 <= ranges.Size(); r += 2) {
      const int first = ranges[r], last = ranges[r + 1], m = (last - first + 1) / 2;
      QVRRawColldouble edge;
      for (int d = 3 * (first - 1); d < 3 * last; ++d) edge.Append(points.Vector()[d]);
      QVRRawCollint edgeTriangles;
      for (int s = 0; s < m && nextTriangle <= tris.Size(); ++s) edgeTriangles.Append(tris[nextTriangle++]);
      const int number = static_cast<int>(m_edgePoints.size()) + 1;
      for (int s = 1; s <= edgeTriangles.Size(); ++s) {
        const int t = edgeTriangles[s];
        m_triangleNumbers[t].Append(number);
        for (int d = 0; d < 6; ++d) m_triangleSegments[t].Append(edge.Vector()[6 * (s - 1) + d]);
      }
      sumPoints += edge.Size();
      sumTriangles += edgeTriangles.Size();
      m_edgePoints.push_back(std::move(edge));
      m_edgeTriangles.push_back(std::move(edgeTriangles));
    }
    if (sumPoints != points.Size() || sumTriangles != tris.Size())
      QVRPWXOutput::GetOut() << "  ATTENTION ERROR : iNumIso = " << k << "   SomPts/oSupportPts.Size() = " << sumPoints
                             << "        oSupportPts.Size()=" << points.Size() << "          SomTrs/oSupportTr = "
                             << sumTriangles << "         oSupportTr.Size()  " << tris.Size() << "\n";
  }
  QVRPWXOutput::GetOut() << "   _InternalTotalNbEdges = " << GetInternalNbEdges()
                         << "          Cp = " << GetInternalNbEdges() << "\n";
}

void QVRTqmComputeIsoOnMesh::GetIso(int iso, QVRRawCollint& triangles, QVRRawColldouble& points,
                                    QVRRawCollint& ranges) const {
  if (iso < 1 || iso > static_cast<int>(m_isoPoints.size())) return;
  triangles.Append(m_isoTriangles[iso - 1]);
  points.Append(m_isoPoints[iso - 1]);
  ranges.Append(m_isoRanges[iso - 1]);
}

void QVRTqmComputeIsoOnMesh::GetIso(int iso, int& count) const {
  if (iso < 1 || iso > static_cast<int>(m_isoPoints.size())) return;
  const std::vector<double>& p = m_isoPoints[iso - 1].Vector();
  count = 0;
  for (std::size_t s = 0; s + 5 < p.size(); s += 6)
    if (s == 0 || !Near(&p[s], &p[s - 3])) ++count;
}

void QVRTqmComputeIsoOnMesh::GetIso(int iso, int& count, QVRRawColldouble*& pieces) const {
  if (iso < 1 || iso > static_cast<int>(m_isoPoints.size())) return;
  GetIso(iso, count);
  pieces = new QVRRawColldouble[count > 0 ? count : 1];
  const std::vector<double>& p = m_isoPoints[iso - 1].Vector();
  int piece = -1, handed = 0;
  for (std::size_t s = 0; s + 5 < p.size(); s += 6) {
    const bool opens = s == 0 || !Near(&p[s], &p[s - 3]);
    if (opens) ++piece;
    for (std::size_t d = opens ? 0 : 3; d < 6; ++d) pieces[piece].Append(p[s + d]);
    handed += opens ? 2 : 1;
  }
  QVRPWXOutput::GetOut() << " Debug GetIso iNumIso : " << iso << "  : " << static_cast<int>(p.size() / 3)
                         << "     DebugNbPts =  " << handed << "         oNbComponents =  " << count << "\n";
}

void QVRTqmComputeIsoOnMesh::GetIso(QVRMathPoint& point, int iso, int& component, QVRRawColldouble& piece) const {
  if (iso < 1 || iso > static_cast<int>(m_isoPoints.size())) return;
  const std::vector<double>& p = m_isoPoints[iso - 1].Vector();
  auto holds = [&](const QVRRawColldouble& list) {
    for (std::size_t i = 0; i + 2 < list.Vector().size(); i += 3)
      if (Near(point.GetCoordinates(), &list.Vector()[i])) return true;
    return false;
  };
  piece.RemoveAll();
  int number = 0;
  for (std::size_t s = 0; s + 5 < p.size(); s += 6) {
    const bool opens = s == 0 || !Near(&p[s], &p[s - 3]);
    if (opens && s > 0 && holds(piece)) break;
    if (opens) {
      piece.RemoveAll();
      ++number;
      for (std::size_t d = 0; d < 6; ++d) piece.Append(p[s + d]);
    } else {
      for (std::size_t d = 3; d < 6; ++d) piece.Append(p[s + d]);
    }
  }
  component = number;
  QVRPWXOutput::GetOut() << " Debug GetIso iNumIso : " << iso << "  : " << static_cast<int>(p.size() / 3)
                         << "         oNumComponent =  " << component << "\n";
}

void QVRTqmComputeIsoOnMesh::GetInternalEdge(int edge, QVRRawCollint& triangles) const {
  if (edge < 1 || edge > GetInternalNbEdges()) return;
  triangles.Append(m_edgeTriangles[edge - 1]);
}

void QVRTqmComputeIsoOnMesh::GetInternalEdge(int edge, QVRRawCollint& triangles, QVRRawColldouble& points) const {
  if (edge < 1 || edge > GetInternalNbEdges()) return;
  triangles = m_edgeTriangles[edge - 1];
  points = m_edgePoints[edge - 1];
}

void QVRTqmComputeIsoOnMesh::GetResults(QVRRawColldouble* segments, QVRRawCollint* numbers) const {
  if (!segments || !numbers) return;
  for (int t = 0; t < static_cast<int>(m_triangleSegments.size()); ++t) {
    segments[t].Append(m_triangleSegments[t]);
    numbers[t].Append(m_triangleNumbers[t]);
  }
}

void QVRTqmComputeIsoOnMesh::GetMeanPoints(const QVRRawColldouble& points, QVRMathPoint& mean) {
  mean = QVRMathPoint();
  const std::vector<double>& p = points.Vector();
  if (p.size() < 6) return;
  int n = 0;
  for (std::size_t s = 0; s + 5 < p.size(); s += 6, ++n) mean += QVRMathPoint(&p[s]);
  mean += QVRMathPoint(&p[p.size() - 3]);
  mean = mean / (n + 1);
}

int QVRTqmComputeIsoOnMesh::Intersect_Segments(double scale, const QVRMathPoint* first, const QVRMathPoint* second,
                                               double maximumDistance, QVRMathPoint& result) const {
  if (!first || !second || !(scale != 0.0)) return 0;
  const QVRMathPoint p0 = first[0] / scale, p1 = first[1] / scale, q0 = second[0] / scale, q1 = second[1] / scale;
  QVRMathVector d1 = p1 - p0, d2 = q1 - q0;
  const double l1 = d1.Normalize(), l2 = d2.Normalize();
  const double c = d1.Dot(d2);
  if (std::fabs(c * c - 1.0) <= 1e-9) return 0;
  const QVRMathVector w = q0 - p0;
  const double s1 = (w.Dot(d1) - c * w.Dot(d2)) / (1.0 - c * c);
  const double s2 = (c * w.Dot(d1) - w.Dot(d2)) / (1.0 - c * c);
  if (s1 < -m_tol || s1 > (1.0 + m_tol) * l1 || s2 < -m_tol || s2 > (1.0 + m_tol) * l2) return 0;
  const QVRMathPoint x1 = (p0 + d1 * s1) * scale, x2 = (q0 + d2 * s2) * scale;
  if (!(x1.SquareDistanceTo(x2) < maximumDistance * maximumDistance)) return 0;
  result = x1;
  return 1;
}

/*
 * Looks for feature lines on a triangulated polygon, as short segments inside its triangles. The
 * run estimates curvatures at the vertices, derives from them one extremality value per principal
 * direction, and stores a segment in a triangle where such a value changes sign between corners.
 * The steps share two arrays of records, indexed by vertex or triangle number minus one and also
 * attached to the polygon; each step reads what the one before wrote, so their order is fixed.
 * GetLocalLines and GetUmbilics read the arrays after the run. The operator owns both arrays and
 * detaches them before freeing them.
 */
#include "QVRTqmFeatureLinesOperator.h"

#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmFeatureLinesTriangleAttribute.h"
#include "QVRTqmFeatureLinesVertexAttribute.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <new>

namespace {

constexpr double kZero = 0.001;

QVRMathVector Vector(const double* v) { return QVRMathVector(v); }

// Whether one of the vertex's edges has a single triangle.
bool IsOnFreeBorder(const QVRFyrPolygon* polygon, int vertex) {
  QVRRawCollint list;
  int* starts = nullptr;
  polygon->GetNeighbourVertices(vertex, 1, list, starts);
  std::unique_ptr<int[]> owned(starts);
  if (!starts) return false;
  for (int k = starts[1]; k < starts[2]; ++k) {
    int t1 = 0, t2 = 0;
    if (polygon->GetTrianglesAroundEdge(vertex, list[k], t1, t2) == 1) return true;
  }
  return false;
}

}  // namespace

QVRTqmFeatureLinesOperator::QVRTqmFeatureLinesOperator(QVRFyrPolygon* polygon)
    : QVRTqmFeatureLinesDetectionOperatorBase(polygon) {
  if (polygon && !polygon->IsInSession()) polygon->BeginSession();
}

QVRTqmFeatureLinesOperator::~QVRTqmFeatureLinesOperator() {
  RemoveAttributesOnVertices();
  RemoveAttributesOnTriangles();
}

QVRTqmFeatureLinesOperator* QVRTqmCreateFeatureLinesOperator(QVRFyrPolygon* polygon) {
  return polygon ? new QVRTqmFeatureLinesOperator(polygon) : nullptr;
}

QVRDylDiag QVRTqmFeatureLinesOperator::RunOperator() {
  if (GetDiag() != QVRDylDiag_OK) return GetDiag();
  for (QVRDylDiag (QVRTqmFeatureLinesOperator::*step)() :
       {&QVRTqmFeatureLinesOperator::ComputeCurvaturesOnVertices, &QVRTqmFeatureLinesOperator::ComputeExtremalities,
        &QVRTqmFeatureLinesOperator::ExtractLinesFromRegularTriangles}) {
    const QVRDylDiag d = SetDiag((this->*step)());
    if (d != QVRDylDiag_OK) return d;
  }
  return QVRDylDiag_OK;
}

void QVRTqmFeatureLinesOperator::RemoveAttributesOnVertices() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) {
    SetDiag(QVRDylDiag_NoMemory);
    return;
  }
  // The records are freed in one block, so their pointers are taken off the polygon first; the
  // address comparison leaves alone an attribute set by other code. Record i belongs to vertex i +
  // 1.
  for (int i = 0; m_vertexAttributes && i < m_nbVertices; ++i)
    if (polygon->GetVertexAttribute(i + 1) == &m_vertexAttributes[i]) polygon->SetVertexAttribute(i + 1, nullptr);
  m_vertexAttributes.reset();
  m_nbVertices = 0;
}

void QVRTqmFeatureLinesOperator::RemoveAttributesOnTriangles() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) {
    SetDiag(QVRDylDiag_NoMemory);
    return;
  }
  for (int i = 0; m_triangleAttributes && i < m_nbTriangles; ++i)
    if (polygon->GetTriangleAttribute(i + 1) == &m_triangleAttributes[i]) polygon->SetTriangleAttribute(i + 1, nullptr);
  m_triangleAttributes.reset();
  m_nbTriangles = 0;
}

QVRDylDiag QVRTqmFeatureLinesOperator::ComputeCurvaturesOnVertices() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) return SetDiag(QVRDylDiag_NoMemory);
  // A new run replaces the records of the previous one.
  RemoveAttributesOnVertices();
  RemoveAttributesOnTriangles();
  const QVRMathBox box = polygon->GetBoundingBox();
  // A length taken from the model's size, which makes the umbilic test below independent of the
  // unit used: a diagonal of 141.4 gives about 100.
  m_scale = box.GetDiagonal() / std::sqrt(2.0);

  const int n = polygon->GetNbPoints(true);
  // One record is allocated even for an empty polygon, so the array is null on a failed allocation
  // and not for lack of vertices.
  m_vertexAttributes.reset(new (std::nothrow) QVRTqmFeatureLinesVertexAttribute[n > 0 ? n : 1]);
  if (!m_vertexAttributes) return SetDiag(QVRDylDiag_NoMemory);
  m_nbVertices = n;
  std::unique_ptr<QVRTqmCurvatureOperator> curvature(QVRTqmCreateCurvatureOperator(polygon, 0));
  if (!curvature) return QVRDylDiag_OperatorNotCreated;

  for (int v = 1; v <= n; ++v) {
    if (!polygon->IsAVertex(v)) continue;
    QVRTqmFeatureLinesVertexAttribute& a = m_vertexAttributes[v - 1];
    if (curvature->GetCurvatures(v, a.k1, a.k2, a.t1, a.t2, a.normal, 1) != 0) return QVRDylDiag_OperationFailed;
    // Directions made right-handed about the normal.
    if (Vector(a.t1).Cross(Vector(a.t2)).Dot(Vector(a.normal)) < 0.0)
      for (double& c : a.t1) c = -c;
    a.vertex = v;
    // The curvature operator reports no open vertex: the border is read on the polygon.
    if (curvature->IsOpenVertex() || IsOnFreeBorder(polygon, v)) a.flags |= QVRTqmFeatureLinesVertexAttribute::kOpen;
    // Curvature times length has no unit. With m_scale 100, k1 = 0.02 and k2 = 0.01996 differ by
    // 0.004 and count as equal. Principal directions are ill-defined there, so
    // ComputeExtremalities passes the vertex by.
    if (std::fabs(m_scale * a.k1 - m_scale * a.k2) < 0.005) a.flags |= QVRTqmFeatureLinesVertexAttribute::kUmbilic;
    polygon->SetVertexAttribute(v, &a);
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmFeatureLinesOperator::ComputeExtremalities() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon || !m_vertexAttributes) return QVRDylDiag_NoMemory;
  const int m = polygon->GetNbTriangles(true);
  // ComputeCurvaturesOnVertices has already detached the previous run's records; replacing the
  // array with them still attached would leave dangling pointers on the polygon.
  m_triangleAttributes.reset(new (std::nothrow) QVRTqmFeatureLinesTriangleAttribute[m > 0 ? m : 1]);
  if (!m_triangleAttributes) return SetDiag(QVRDylDiag_NoMemory);
  m_nbTriangles = m;
  for (int t = 1; t <= m; ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    QVRTqmFeatureLinesTriangleAttribute& a = m_triangleAttributes[t - 1];
    a.triangle = t;
    polygon->SetTriangleAttribute(t, &a);
    QVRMathPoint p[3];
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    a.area = 0.5 * (p[1] - p[0]).Cross(p[2] - p[0]).Norm();
    // The full area goes to each corner: a triangle of area 1 adds 1 to each of its three
    // vertices, hence the factor 3 in K1 and K2.
    for (int k = 0; k < 3; ++k) m_vertexAttributes[c[k] - 1].area += a.area;
  }
  // This needs a loop of its own: ExtremalityOfVertex divides by the neighbours' areas too, and
  // these must be complete. Skipped vertices keep e1 and e2 at 0.
  for (int v = 1; v <= m_nbVertices; ++v) {
    const QVRTqmFeatureLinesVertexAttribute& a = m_vertexAttributes[v - 1];
    if (a.vertex == 0 || a.Is(QVRTqmFeatureLinesVertexAttribute::kOpen) || a.Is(QVRTqmFeatureLinesVertexAttribute::kUmbilic))
      continue;
    const QVRDylDiag d = ExtremalityOfVertex(v);
    if (d != QVRDylDiag_OK) return d;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmFeatureLinesOperator::ExtremalityOfVertex(int v) {
  QVRFyrPolygon* polygon = GetPolygon();
  QVRRawCollint ring, triangles;
  unsigned char open = 0;
  const QVRDylDiag ringDiag = GetOneRing(v, ring, triangles, open);
  if (ringDiag != QVRDylDiag_OK) return ringDiag;
  QVRTqmFeatureLinesVertexAttribute& a = m_vertexAttributes[v - 1];
  QVRMathPoint pv;
  polygon->GetVertexCoordinates(v, pv);
  const QVRMathVector normal = Vector(a.normal), t1 = Vector(a.t1), t2 = Vector(a.t2);
  const int k = ring.Size();
  // Neighbour offsets projected on the tangent plane.
  std::vector<QVRMathVector> q(k + 1);
  for (int j = 1; j <= k; ++j) {
    QVRMathPoint pu;
    polygon->GetVertexCoordinates(ring[j], pu);
    const QVRMathVector d = pu - pv;
    q[j - 1] = d - normal * d.Dot(normal);
  }
  // q[j - 1] belongs to ring[j]. The extra entry repeats the first, so the last triangle, between
  // ring[k] and ring[1], needs no special case.
  q[k] = q[0];
  // Curvature divided by the vertex's share of area, a third of the triangles around it: k1 = 0.2
  // with area 6 gives 0.1.
  auto K1 = [this](int u) { const auto& b = m_vertexAttributes[u - 1]; return 3.0 * b.k1 / b.area; };
  auto K2 = [this](int u) { const auto& b = m_vertexAttributes[u - 1]; return 3.0 * b.k2 / b.area; };
  double s1 = 0.0, s2 = 0.0;
  for (int j = 1; j <= k; ++j) {
    // The index wraps at the end: with k = 5, j = 5 gives uNext = ring[1].
    const int uj = ring[j], uNext = ring[j % k + 1];
    // The sum pairs triangles[j] with ring[j] and the next ring vertex; this confirms the pairing
    // built by GetOneRing before the area is used.
    const QVRDylDiag d = CheckTriangle(triangles[j], v, uj, uNext);
    if (d != QVRDylDiag_OK) return d;
    const double area = m_triangleAttributes[triangles[j] - 1].area;
    s1 += area * ((K1(uNext) - K1(v)) * q[j - 1].Dot(t2) - (K1(uj) - K1(v)) * q[j].Dot(t2));
    s2 += area * ((K2(uj) - K2(v)) * q[j].Dot(t1) - (K2(uNext) - K2(v)) * q[j - 1].Dot(t1));
  }
  a.e1 = s1 / a.area;
  a.e2 = s2 / a.area;
  return QVRDylDiag_OK;
}

int QVRTqmFeatureLinesOperator::GetThirdVertex(int triangle, int a, int b) const {
  int v[3] = {0, 0, 0};
  GetPolygon()->GetTriangle(triangle, v);
  if (v[0] != a && v[0] != b) return v[0];
  if (v[1] != a && v[1] != b) return v[1];
  return v[2];
}

// Walks from triangle to triangle round the vertex, so that ringTriangles[j] lies between
// ringVertices[j] and the next one. With triangles A(1,2,3), B(1,3,4) and C(1,4,2) round vertex 1,
// starting in A with u = 2 gives vertices 2, 4, 3 and triangles C, B, A: the first triangle comes
// last.
QVRDylDiag QVRTqmFeatureLinesOperator::GetOneRing(int vertex, QVRRawCollint& ringVertices, QVRRawCollint& ringTriangles,
                                                  unsigned char& open) {
  QVRFyrPolygon* polygon = GetPolygon();
  open = 0;
  if (!polygon) return QVRDylDiag_NoMemory;
  ringVertices.RemoveAll();
  ringTriangles.RemoveAll();
  QVRRawCollint around;
  const int k = polygon->GetTrianglesAroundVertex(vertex, around);
  if (k == 0) return QVRDylDiag_CountMismatch;
  const int first = around[1];
  int corners[3];
  polygon->GetTriangle(first, corners);
  int u = corners[0] != vertex ? corners[0] : corners[1];
  ringVertices.Append(u);
  int current = first;
  for (int step = 1; step <= k; ++step) {
    const int next = polygon->GetTriangleAcrossEdge(current, vertex, u);
    if (next == 0) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ Le vertex est sur un bord libre, pas géré\n";
      return QVRDylDiag_OperationFailed;
    }
    ringTriangles.Append(next);
    // The last step is back in the first triangle, whose remaining corner already heads the ring.
    if (step < k) {
      u = GetThirdVertex(next, vertex, u);
      ringVertices.Append(u);
    }
    current = next;
  }
  // The walk must come back to its first triangle having met every triangle once.
  QVRRawCollint distinct = ringTriangles;
  distinct.RemoveDuplicates();
  // Two separate fans of three triangles meeting at the vertex give k = 6: the walk circles one
  // fan twice and does end on its first triangle, but the distinct count of 3 reveals the
  // mismatch.
  if (ringTriangles.Size() != k || distinct.Size() != k || current != first) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur dans le calcul du OneRing\n";
    return QVRDylDiag_CountMismatch;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmFeatureLinesOperator::CheckTriangle(int triangle, int a, int b, int c) {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon) return QVRDylDiag_NoMemory;
  int v[3] = {0, 0, 0};
  polygon->GetTriangle(triangle, v);
  for (int x : {a, b, c})
    if (x != v[0] && x != v[1] && x != v[2]) {
      QVRTqmSegmentationAlwaysOut() << "@@@@@ Pb de correspondance de triangle\n";
      return QVRDylDiag_OperationFailed;
    }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmFeatureLinesOperator::ExtractLinesFromRegularTriangles() {
  QVRFyrPolygon* polygon = GetPolygon();
  if (!polygon || !m_vertexAttributes) return QVRDylDiag_NoMemory;
  m_kminCount = m_kmaxCount = 0;
  for (int t = 1; t <= m_nbTriangles; ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    QVRMathPoint p[3];
    for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(c[k], p[k]);
    for (int kind = 1; kind <= 2; ++kind) {
      // An extremality is a derivative along a principal direction, whose sign is arbitrary at
      // each vertex: the corners' values are taken with their directions turned the way of the
      // first corner's before their signs are compared.
      double e[3];
      const auto& first = m_vertexAttributes[c[0] - 1];
      const QVRMathVector reference = Vector(kind == 1 ? first.t1 : first.t2);
      for (int k = 0; k < 3; ++k) {
        const auto& a = m_vertexAttributes[c[k] - 1];
        e[k] = kind == 1 ? a.e1 : a.e2;
        if (Vector(kind == 1 ? a.t1 : a.t2).Dot(reference) < 0.0) e[k] = -e[k];
        // Small values become exact zeros, so that the tests below can compare with 0.0 and noise
        // around zero is not taken for a sign change.
        if (std::fabs(e[k]) < kZero) e[k] = 0.0;
      }
      QVRMathPoint ends[3];
      int found = 0;
      // Two zero corners and a third that is not: the edge between the zeros.
      for (int k = 0; k < 3 && found == 0; ++k) {
        const int i = k, j = (k + 1) % 3, o = (k + 2) % 3;
        // Three corners at zero store no piece, since the third must stand clear of zero.
        if (e[i] == 0.0 && e[j] == 0.0 && std::fabs(e[o]) > kZero) {
          ends[0] = p[i];
          ends[1] = p[j];
          found = 2;
        }
      }
      if (found == 0) {
        for (int k = 0; k < 3; ++k) {
          const int i = k, j = (k + 1) % 3;
          // A zero corner gives a product of 0, which is no crossing. Three crossings cannot
          // occur: the three products multiply to a square, so they are not all negative.
          if (e[i] * e[j] >= 0.0) continue;
          // Linear interpolation to the zero: values 0.3 and -0.1 give s = 0.75, three quarters of
          // the way to corner j. The signs differ, so the divisor is not zero.
          const double s = e[i] / (e[i] - e[j]);
          ends[found++] = p[i] * (1.0 - s) + p[j] * s;
        }
        if (found == 1) QVRTqmSegmentationAlwaysOut() << "@@@@@@ Pb: NbZeros==1\n";
        if (found == 3) QVRTqmSegmentationAlwaysOut() << "@@@@@@ Pb: NbZeros==3\n";
      }
      if (found != 2) continue;
      m_triangleAttributes[t - 1].SetPiece(kind, ends[0].GetCoordinates(), ends[1].GetCoordinates());
      // Counts one per stored piece; GetLocalLines sizes its arrays from these totals.
      ++(kind == 1 ? m_kminCount : m_kmaxCount);
    }
  }
  QVRTqmSegmentationAlwaysOut() << "Nbre de lines détectées (NbTriangles = " << m_nbTriangles << "): " << m_kminCount
                                << " sur Kmin, " << m_kmaxCount << " sur Kmax\n";
  return QVRDylDiag_OK;
}

// Gives the caller new arrays, to be freed with delete[], holding six doubles per piece: its two
// end points. A kind without pieces gives null and 0 with an OK diagnostic.
QVRDylDiag QVRTqmFeatureLinesOperator::GetLocalLines(double*& kminLines, int& kminCount, double*& kmaxLines,
                                                     int& kmaxCount) {
  kminLines = kmaxLines = nullptr;
  kminCount = kmaxCount = 0;
  double* arrays[2] = {nullptr, nullptr};
  const int counts[2] = {m_kminCount, m_kmaxCount};
  for (int kind = 1; kind <= 2; ++kind) {
    const int count = counts[kind - 1];
    if (count == 0 || !m_triangleAttributes) continue;
    double* lines = new (std::nothrow) double[6 * static_cast<std::size_t>(count)]();
    if (!lines) {
      // The outputs are still null here, so the first array must be freed or it would be lost.
      delete[] arrays[0];
      return QVRDylDiag_NoMemory;
    }
    arrays[kind - 1] = lines;
    int n = 0;
    for (int t = 0; t < m_nbTriangles && n < count; ++t) {
      const auto* piece = m_triangleAttributes[t].GetPiece(kind);
      if (!piece) continue;
      std::copy(piece->begin(), piece->end(), lines + 6 * n);
      ++n;
    }
  }
  kminLines = arrays[0];
  kmaxLines = arrays[1];
  kminCount = arrays[0] ? m_kminCount : 0;
  kmaxCount = arrays[1] ? m_kmaxCount : 0;
  return QVRDylDiag_OK;
}

// Reads the flags left by the curvature step, so the list is empty as long as no records exist.
int QVRTqmFeatureLinesOperator::GetUmbilics(QVRRawCollint& umbilics) {
  umbilics.RemoveAll();
  if (!GetPolygon()) {
    SetDiag(QVRDylDiag_NoMemory);
    return 0;
  }
  for (int i = 0; m_vertexAttributes && i < m_nbVertices; ++i)
    if (m_vertexAttributes[i].vertex != 0 && m_vertexAttributes[i].Is(QVRTqmFeatureLinesVertexAttribute::kUmbilic))
      umbilics.Append(i + 1);
  return umbilics.Size();
}

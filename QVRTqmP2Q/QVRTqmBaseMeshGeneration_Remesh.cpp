// Hole remeshing: a hole face of the layout is replaced by the one-hole filler's patch, by the
// side-parity fill of its two chains, or by a fan of quads round a centre vertex.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPerformFillOneHole.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathNxNMatrix.h"

#include <cmath>
#include <memory>

namespace {

constexpr double kRoundRatio = 0.75;

// The vertex two edges share, or null.
QVRDylVertex* SharedVertex(const QVRDylEdge* a, const QVRDylEdge* b) {
  QVRDylVertex *a0 = nullptr, *a1 = nullptr, *b0 = nullptr, *b1 = nullptr;
  a->GetVertices(a0, a1);
  b->GetVertices(b0, b1);
  if (a0 && (a0 == b0 || a0 == b1)) return a0;
  if (a1 && (a1 == b0 || a1 == b1)) return a1;
  return nullptr;
}

}  // namespace

QVRDylFace* QVRTqmBaseMeshGeneration::MakeFace(QVRDylMesh* mesh, std::initializer_list<QVRDylEdge*> edges) {
  QVRListPtrQVRDylEdge loop;
  for (QVRDylEdge* e : edges) loop.Append(e);
  return CreateConsistentFace(mesh, loop);
}

bool QVRTqmBaseMeshGeneration::RespacePolyline(const std::vector<QVRMathPoint>& polyline,
                                               std::vector<QVRMathPoint>& out) {
  const size_t n = polyline.size();
  out = polyline;
  std::vector<double> along(n, 0.0);
  for (size_t k = 1; k < n; ++k) along[k] = along[k - 1] + polyline[k].DistanceTo(polyline[k - 1]);
  const double total = n ? along[n - 1] : 0.0;
  if (!(total > 0.0)) return false;
  size_t segment = 1;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double target = i * total / (n - 1);
    while (segment + 1 < n && along[segment] <= target) ++segment;
    const double length = along[segment] - along[segment - 1];
    const double t = length > 0.0 ? (target - along[segment - 1]) / length : 0.0;
    out[i] = polyline[segment - 1] + (polyline[segment] - polyline[segment - 1]) * t;
  }
  return true;
}

int QVRTqmBaseMeshGeneration::RemeshHole(QVRDylFace*& face, int constraintIndex, QVRDylMesh*& mesh) {
  if (!face || !mesh || !m_polygon) return QVRDylDiag_NoMesh;
  const int n = face->GetNbEdges();
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << "--> Passage dans RemeshHole, HoleDegree = " << n << "\n";
  if (n == 3 || n == 4) return 0;
  // The boundary against the face's orientation: Ek joins Vk to Vk+1.
  QVRListPtrQVRDylVertex vertices;
  QVRListPtrQVRDylEdge edges;
  for (int k = n; k >= 1; --k) {
    QVRDylEdge* e = face->GetEdge(k);
    if (!e) return QVRDylDiag_NullEdge;
    QVRDylVertex* v = e->GetEndVertex(face);
    if (!v) return QVRDylDiag_MissingVertex;
    vertices.Append(v);
    edges.Append(e);
  }
  mesh->RemoveFace(face);
  face = nullptr;
  if (m_oneHoleMode) {
    const int filled = FillWithOneHoleFiller(vertices, edges, mesh);
    if (filled <= 0) return -filled;
  }
  bool taken = false;
  const int result = FillHoleByCases(vertices, edges, mesh, constraintIndex, !m_mappingEnabled, taken);
  if (taken) return result;
  return FillHoleByFan(vertices, edges, mesh, constraintIndex);
}

// 0 when the filler closed the hole; 1 when it failed and left the hole as it was, for the other
// fills; minus a diagnostic when it failed and the hole is no longer open.
int QVRTqmBaseMeshGeneration::FillWithOneHoleFiller(QVRListPtrQVRDylVertex& vertices, const QVRListPtrQVRDylEdge& edges,
                                                    QVRDylMesh* mesh) {
  QVRTolerance tolerance = m_factory ? *m_factory->GetToleranceObject() : *QVRGetDefaultTolerance();
  QVRListPtrQVRDylVertex created;
  bool done = false;
  if (m_improvedFill == 1) {
    std::unique_ptr<QVRTqmPerformFillOneHole> filler(
        QVRCreatePerformFillOneHole(m_configuration, &tolerance, mesh, vertices));
    if (filler) {
      done = filler->Run() == QVRDylDiag_OK;
      filler->GetListOfNewVertex(created);
    }
  } else {
    unsigned char filled = 0;
    done = QVRTqmBaseMeshServices::FillOneHole(&tolerance, vertices, mesh, filled, created, nullptr) == QVRDylDiag_OK &&
           filled;
  }
  if (done) {
    QVRTqmP2QAlwaysOut() << " QVRTqmBaseMeshServices::FillOneHole ----- OK ----- " << "\n";
    return 0;
  }
  QVRTqmP2QAlwaysOut() << " Erreur dans QVRTqmBaseMeshServices::FillOneHole " << "\n";
  // The fillers leave the mesh as it was when they fail, so the boundary lists still hold; a
  // filler that broke that promise ends the remeshing rather than fill a hole that is not there.
  for (const QVRDylEdge* e : edges.Vector())
    if (!e || e->IsRemoved() || e->GetNbFaces() != 1) return -QVRDylDiag_FaceRefused;
  return 1;
}

int QVRTqmBaseMeshGeneration::FillHoleByCases(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                                              QVRDylMesh* mesh, int constraintIndex, bool respacing, bool& taken) {
  taken = false;
  if (!mesh) return QVRDylDiag_MissingMesh;
  if (!m_polygon) return QVRDylDiag_NoMemory;
  const int n = vertices.Size();
  std::vector<QVRMathPoint> positions;
  QVRMathPoint centroid;
  for (QVRDylVertex* v : vertices.Vector()) {
    if (!v) return QVRDylDiag_MissingVertex;
    if (!v->GetCoordinates()) return QVRDylDiag_NoMemory;
    positions.push_back(v->GetPoint());
    centroid += v->GetPoint();
  }
  if (n < 3) return 0;
  centroid /= n;
  QVRRawCollint chainA, chainB;
  if (!CutIntoChains(positions, centroid, chainA, chainB)) return 0;
  const int l1 = chainA.Size(), l2 = chainB.Size();
  using Fill = int (QVRTqmBaseMeshGeneration::*)(QVRListPtrQVRDylVertex&, QVRListPtrQVRDylEdge&, const QVRRawCollint&,
                                                 const QVRRawCollint&, QVRDylMesh*, bool&, int);
  Fill fill = l1 == l2                       ? &QVRTqmBaseMeshGeneration::FillMeshHoleSymetric
              : l1 % 2 == 0 && l2 % 2 == 0 ? &QVRTqmBaseMeshGeneration::FillMeshHoleEvenEven
              : l1 % 2 == 0                ? &QVRTqmBaseMeshGeneration::FillMeshHoleEvenOdd
              : l2 % 2 == 0                ? &QVRTqmBaseMeshGeneration::FillMeshHoleOddEven
                                           : &QVRTqmBaseMeshGeneration::FillMeshHoleOddOdd;
  const int result = (this->*fill)(vertices, edges, chainA, chainB, mesh, taken, constraintIndex);
  if (result != 0 && taken) {
    QVRTqmP2QAlwaysOut() << "@@@@@@@@@@ Erreur pendant le bouchage du trou\n";
    return result;
  }
  if (constraintIndex >= 0 && respacing) return RespaceChains(vertices, positions, chainA, chainB);
  return 0;
}

// Chains A (from lo to hi) and B (from hi round to lo) between the extremes of the hole along its
// main axis, A the longer, as 1-based positions. False for a round hole, a hole without scatter or
// extremes that are neighbours: the caller fills those otherwise.
bool QVRTqmBaseMeshGeneration::CutIntoChains(const std::vector<QVRMathPoint>& positions, const QVRMathPoint& centroid,
                                             QVRRawCollint& chainA, QVRRawCollint& chainB) const {
  const int n = static_cast<int>(positions.size());
  QVRMathNxNFullSymMatrix scatter(3);
  for (int r = 0; r < 3; ++r)
    for (int c = r; c < 3; ++c) {
      double s = 0.0;
      for (const QVRMathPoint& p : positions) s += (p[r] - centroid[r]) * (p[c] - centroid[c]);
      scatter.Set(r, c, s);
    }
  QVRMathNxNMatrix vectors(3);
  std::vector<double> values;
  if (!scatter.EvalEigenVal(0.0, vectors, values, 0) || values.size() != 3) return false;
  // Coincident vertices have no main axis.
  if (!(values[2] > 0.0) || !std::isfinite(values[2])) return false;
  if (values[1] > kRoundRatio * values[2]) return false;
  const QVRMathVector axis(vectors(0, 2), vectors(1, 2), vectors(2, 2));
  double high = -1e9, low = 1e9;
  int atHigh = 0, atLow = 0;
  for (int i = 0; i < n; ++i) {
    const double t = (positions[i] - centroid).Dot(axis);
    if (t > high) high = t, atHigh = i;
    if (t < low) low = t, atLow = i;
  }
  const int lo = std::min(atHigh, atLow), hi = std::max(atHigh, atLow);
  for (int i = lo; i <= hi; ++i) chainA.Append(i);
  chainB.Append(hi);
  const int rest = n - (hi - lo - 1) - 2;
  for (int k = 1; k <= rest; ++k) chainB.Append((hi + k) % n);
  chainB.Append(lo);
  if (hi == lo + 1 || rest == 0) return false;
  if (chainA.Size() < chainB.Size()) chainA.Swap(chainB);
  for (int& p : chainA.Vector()) ++p;
  for (int& p : chainB.Vector()) ++p;
  return true;
}

// Each chain's vertices evenly along the chain's former polyline, its ends kept.
int QVRTqmBaseMeshGeneration::RespaceChains(QVRListPtrQVRDylVertex& vertices, const std::vector<QVRMathPoint>& old,
                                            const QVRRawCollint& chainA, const QVRRawCollint& chainB) {
  std::vector<QVRMathPoint> moved = old;
  for (const QVRRawCollint* chain : {&chainA, &chainB}) {
    std::vector<QVRMathPoint> polyline, spaced;
    for (int p : chain->Vector()) polyline.push_back(old[p - 1]);
    if (!RespacePolyline(polyline, spaced)) continue;
    for (int k = 1; k <= chain->Size(); ++k) moved[(*chain)[k] - 1] = spaced[k - 1];
  }
  for (int i = 1; i <= vertices.Size(); ++i) {
    if (!vertices[i]) return QVRDylDiag_MissingVertex;
    vertices[i]->SetCoordinates(moved[i - 1].GetCoordinates());
  }
  return 0;
}

// One centre vertex joined to every second boundary vertex: quads round it, a triangle for an odd
// hole, and two triangles where a boundary vertex would keep only two edges.
int QVRTqmBaseMeshGeneration::FillHoleByFan(const QVRListPtrQVRDylVertex& vertices, const QVRListPtrQVRDylEdge& edges,
                                            QVRDylMesh* mesh, int constraintIndex) {
  const int n = vertices.Size();
  QVRMathPoint centre;
  const QVRRawCollint* constraintVertices = nullptr;
  QVRTqmP2QConstraint* constraint =
      m_constraints && constraintIndex >= 0 && constraintIndex < m_constraints->Size() ? (*m_constraints)[constraintIndex + 1]
                                                                                       : nullptr;
  // A single-vertex constraint puts the centre on its vertex; otherwise the mean of the boundary,
  // brought onto the polygon.
  const bool onConstraint = constraint && constraint->GetVerticesNum(constraintVertices) == 1 &&
                            GetConstraintPoint(constraintIndex, centre);
  if (!onConstraint) {
    for (QVRDylVertex* v : vertices.Vector()) {
      if (!v) return QVRDylDiag_MissingVertex;
      centre += v->GetPoint();
    }
    centre /= n;
    QVRMathPoint foot;
    int kind = -1, number = -1, second = -1;
    if (m_polygon->ProjectPoint(foot, centre, kind, number, second, 0) >= 0) centre = foot;
  }
  if (!mesh) return QVRDylDiag_NoMesh;
  QVRDylVertex* c = mesh->CreateVertex(centre);
  if (!c) return QVRDylDiag_MissingVertex;
  const int h = (n + 1) / 2;
  std::vector<QVRDylEdge*> spokes(h + 2, nullptr);
  for (int j = 1; j <= h; ++j) {
    spokes[j] = mesh->CreateEdge(c, vertices[2 * j - 1]);
    if (!spokes[j]) return QVRDylDiag_NullEdge;
  }
  spokes[h + 1] = spokes[1];
  for (int j = 1; j <= n / 2; ++j) {
    QVRDylEdge* e1 = edges[2 * j - 1];
    QVRDylEdge* e2 = edges[2 * j];
    QVRDylVertex* s = SharedVertex(e1, e2);
    if (!s) return QVRDylDiag_MissingVertex;
    if (s->GetValence() > 2) {
      if (!MakeFace(mesh, {spokes[j], e1, e2, spokes[j + 1]})) return QVRDylDiag_FaceRefused;
      continue;
    }
    QVRDylEdge* extra = mesh->CreateEdge(c, s);
    if (!extra) return QVRDylDiag_NullEdge;
    if (!MakeFace(mesh, {spokes[j], e1, extra}) || !MakeFace(mesh, {extra, e2, spokes[j + 1]}))
      return QVRDylDiag_FaceRefused;
  }
  if (n % 2 == 1 && !MakeFace(mesh, {edges[n], spokes[1], spokes[h]})) return QVRDylDiag_FaceRefused;
  return 0;
}

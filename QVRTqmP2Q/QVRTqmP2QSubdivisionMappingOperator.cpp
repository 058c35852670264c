#include "QVRTqmP2QSubdivisionMappingOperator.h"

#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmP2QSubdivisionMappingFaceAttribute.h"
#include "QVRTqmP2QSubdivisionMappingVertexAttribute.h"

#include "QVRDylMesh.h"

#include <cmath>
#include <unordered_set>

namespace {

// Position (0-based) of a cell in a per-rank array, -1 when its rank is outside it.
template <class T>
int RankIndex(const QVRDylCell* cell, const std::vector<T*>& array) {
  const int rank = cell->GetCellRank(nullptr);
  return rank >= 1 && rank <= static_cast<int>(array.size()) ? rank - 1 : -1;
}

// Highest level whose grid size 2^level is an int.
constexpr int kMaxLevel = 30;

// A triangular face has no point at level 0: its sub-quads need 2^(level - 1) >= 1.
QVRDylDiag RefuseLevel(int level, bool triangular) {
  if (level >= (triangular ? 1 : 0) && level <= kMaxLevel) return QVRDylDiag_OK;
  QVRTqmP2QAlwaysOut() << "@@@@ QVRTqmP2QSubdivisionMappingOperator: niveau de subdivision " << level
                       << " invalide pour une face " << (triangular ? "triangulaire" : "quadrangulaire") << "\n";
  return QVRDylDiag_MissingArgument;
}

// How a face's own mapping runs along its edges: on its patch's border, on chords of a flattened
// patch that it shares with other faces, or on chords projected on its patch. A face takes the
// edges of its neighbours of higher rank; the rank rises along every such step, so evaluations
// chain at most twice.
enum EdgeRankValue { kProjectedChord = 0, kSharedChord = 1, kAlongBorder = 2 };

int EdgeRank(const QVRTqmP2QSubdivisionMappingFaceAttribute& attribute) {
  if (attribute.FollowsItsPatchBorder()) return kAlongBorder;
  return attribute.UsesParameterisation() ? kSharedChord : kProjectedChord;
}

// Point at `u` (0 at corner k, 1 at corner k + 1) of edge k of a quad, as (s, t).
void QuadEdgePoint(int k, double u, double& s, double& t) {
  switch (k) {
    case 1: s = u, t = 0.0; break;
    case 2: s = 1.0, t = u; break;
    case 3: s = 1.0 - u, t = 1.0; break;
    default: s = 0.0, t = 1.0 - u; break;
  }
}

// The same on a triangle: each edge runs through two sub-quads, split at its midpoint.
void TriangleEdgePoint(int k, double u, double& s, double& t, int& subQuad) {
  const bool first = u < 0.5;
  switch (k) {
    case 1: subQuad = first ? 1 : 2, s = first ? 2.0 * u : 2.0 * u - 1.0, t = 0.0; break;
    case 2: subQuad = first ? 2 : 3, s = 1.0, t = first ? 2.0 * u : 2.0 * u - 1.0; break;
    default:
      subQuad = first ? 3 : 1;
      s = first ? 1.0 - 2.0 * u : 0.0;
      t = first ? 1.0 : 2.0 - 2.0 * u;
      break;
  }
}

// Barycentric weights in the triangle of a point of sub-quad 1 (c1, m12, g, m13), 2 (m12, c2,
// m23, g) or 3 (g, m23, c3, m13), bilinear in the sub-quad's corners.
void TriangleWeights(double s, double t, int subQuad, double b[3]) {
  constexpr double h = 0.5, g = 1.0 / 3.0;
  static const double corners[3][4][3] = {{{1, 0, 0}, {h, h, 0}, {g, g, g}, {h, 0, h}},
                                          {{h, h, 0}, {0, 1, 0}, {0, h, h}, {g, g, g}},
                                          {{g, g, g}, {0, h, h}, {0, 0, 1}, {h, 0, h}}};
  const double (&q)[4][3] = corners[subQuad - 1];
  for (int a = 0; a < 3; ++a)
    b[a] = q[0][a] * (1 - s) * (1 - t) + q[1][a] * s * (1 - t) + q[2][a] * s * t + q[3][a] * (1 - s) * t;
}

// Weight and position along each edge k of the face for a point: the quad's ruled (Coons)
// weights, 1 on edge k and 0 on the opposite one; the triangle's side weights, 1 on edge k and
// 0 on the two others.
void EdgeBlend(bool quad, double s, double t, int subQuad, double weight[4], double along[4]) {
  if (quad) {
    const double w[4] = {1.0 - t, s, t, 1.0 - s}, u[4] = {s, t, 1.0 - s, 1.0 - t};
    for (int k = 0; k < 4; ++k) weight[k] = w[k], along[k] = u[k];
    return;
  }
  double b[3];
  TriangleWeights(s, t, subQuad, b);
  for (int k = 0; k < 3; ++k) {
    // Edge k + 1 joins corners k and k + 1 (mod 3) and lies opposite corner k + 2.
    const double bi = b[k], bj = b[(k + 1) % 3], bo = b[(k + 2) % 3];
    const double denominator = (bi + bo) * (bj + bo);
    weight[k] = denominator > 1e-12 ? bi * bj / denominator : 0.0;
    along[k] = bi + bj > 1e-12 ? bj / (bi + bj) : 0.5;
  }
  weight[3] = along[3] = 0.0;
}

}  // namespace

QVRTqmP2QSubdivisionMappingOperator::QVRTqmP2QSubdivisionMappingOperator(QVRDylMesh* baseMesh)
    : QVRKyvSubdivisionMappingOperator(baseMesh) {}

QVRTqmP2QSubdivisionMappingOperator::~QVRTqmP2QSubdivisionMappingOperator() { ReleaseAllMappingAttributes(); }

void QVRTqmP2QSubdivisionMappingOperator::DropReferences() {
  for (QVRTqmP2QSubdivisionMappingFaceAttribute* a : m_faceAttributes)
    if (a) a->Release();
  for (QVRTqmP2QSubdivisionMappingVertexAttribute* a : m_vertexAttributes)
    if (a) a->Release();
  m_faceAttributes.clear();
  m_vertexAttributes.clear();
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::RunOperator() {
  DropReferences();
  QVRDylMesh* mesh = GetBaseMesh();
  if (!mesh) return QVRDylDiag_NoMesh;
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetFaces(faces);
  mesh->GetVertices(vertices);
  if (!faces || !vertices) return QVRDylDiag_MissingList;

  std::vector<QVRTqmP2QSubdivisionMappingFaceAttribute*> faceAttributes(faces->Size(), nullptr);
  std::vector<QVRTqmP2QSubdivisionMappingVertexAttribute*> vertexAttributes(vertices->Size(), nullptr);
  for (int k = 1; k <= faces->Size(); ++k) {
    QVRDylFace* face = (*faces)[k];
    if (!face) return QVRDylDiag_FaceRefused;
    auto* attribute =
        dynamic_cast<QVRTqmP2QSubdivisionMappingFaceAttribute*>(face->GetAttribute(QVRTqmP2QFaceAttributeId, 0));
    const int index = RankIndex(face, faceAttributes);
    if (!attribute || index < 0) return QVRDylDiag_NoMemory;
    faceAttributes[index] = attribute;
  }
  for (int k = 1; k <= vertices->Size(); ++k) {
    QVRDylVertex* vertex = (*vertices)[k];
    if (!vertex) return QVRDylDiag_MissingVertex;
    auto* attribute = dynamic_cast<QVRTqmP2QSubdivisionMappingVertexAttribute*>(
        vertex->GetAttribute(QVRTqmP2QVertexAttributeId, 0));
    const int index = RankIndex(vertex, vertexAttributes);
    if (!attribute || index < 0) return QVRDylDiag_NoMemory;
    vertexAttributes[index] = attribute;
  }
  // The operator keeps its attributes alive by references of its own, so that a later extraction
  // on the same mesh can detach them from the cells without leaving this operator dangling.
  for (QVRTqmP2QSubdivisionMappingFaceAttribute* a : faceAttributes)
    if (a) a->AddRef();
  for (QVRTqmP2QSubdivisionMappingVertexAttribute* a : vertexAttributes)
    if (a) a->AddRef();
  m_faceAttributes.swap(faceAttributes);
  m_vertexAttributes.swap(vertexAttributes);
  return GetDiag();
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::ReleaseAllMappingAttributes() {
  QVRDylDiag diag = QVRDylDiag_OK;
  QVRDylMesh* mesh = GetBaseMesh();
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (mesh) {
    mesh->GetFaces(faces);
    mesh->GetVertices(vertices);
  }
  if (!mesh) {
    diag = QVRDylDiag_NoMesh;
  } else if (!faces || !vertices) {
    diag = QVRDylDiag_MissingList;
  } else {
    // Only the attributes this operator collected: a cell may carry those of a later extraction.
    const std::unordered_set<const QVRDylAttributes*> mine(m_faceAttributes.begin(), m_faceAttributes.end());
    for (int k = 1; k <= faces->Size() && !diag; ++k) {
      QVRDylFace* face = (*faces)[k];
      if (!face) {
        diag = QVRDylDiag_FaceRefused;
      } else if (QVRDylAttributes* a = face->GetAttribute(QVRTqmP2QFaceAttributeId, 0); a && mine.count(a)) {
        face->ReleaseAttr(a);
      }
    }
    const std::unordered_set<const QVRDylAttributes*> mineV(m_vertexAttributes.begin(), m_vertexAttributes.end());
    for (int k = 1; k <= vertices->Size() && !diag; ++k) {
      QVRDylVertex* vertex = (*vertices)[k];
      if (!vertex) {
        diag = QVRDylDiag_MissingVertex;
      } else if (QVRDylAttributes* a = vertex->GetAttribute(QVRTqmP2QVertexAttributeId, 0); a && mineV.count(a)) {
        vertex->ReleaseAttr(a);
      }
    }
  }
  DropReferences();
  return diag;
}

QVRTqmP2QSubdivisionMappingFaceAttribute* QVRTqmP2QSubdivisionMappingOperator::FaceAttribute(
    const QVRDylFace* face) const {
  const int index = RankIndex(face, m_faceAttributes);
  return index < 0 ? nullptr : m_faceAttributes[index];
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::GetMappingPoint(QVRDylVertex* vertex, int, double* out) {
  if (!vertex || !out) return QVRDylDiag_MissingArgument;
  const int index = RankIndex(vertex, m_vertexAttributes);
  if (index < 0 || !m_vertexAttributes[index]) return QVRDylDiag_NoMemory;
  const double* p = m_vertexAttributes[index]->GetPoint();
  for (int k = 0; k < 3; ++k) out[k] = p[k];
  return QVRDylDiag_OK;
}

// Point i of the edge, counted from its start in its first face, becomes a point of that face.
QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::GetMappingPoint(QVRDylEdge* edge, int i, int level, double* out) {
  if (!edge) return QVRDylDiag_NullEdge;
  if (!out) return QVRDylDiag_MissingArgument;
  QVRDylFace* face = edge->GetFirstFace();
  if (!face) return QVRDylDiag_FaceRefused;
  const int r = edge->GetRankInFace(face);
  if (face->IsQuad()) {
    if (QVRDylDiag diag = RefuseLevel(level, false)) return diag;
    const int n = 1 << level;
    switch (r) {
      case 1: return EvalUVOnQuadFace(face, i, 0, level, out);
      case 2: return EvalUVOnQuadFace(face, n, i, level, out);
      case 3: return EvalUVOnQuadFace(face, n - i, n, level, out);
      default: return EvalUVOnQuadFace(face, 0, n - i, level, out);
    }
  }
  if (QVRDylDiag diag = RefuseLevel(level, true)) return diag;
  const int h = 1 << (level - 1);
  switch (r) {
    case 1: return i < h ? EvalUVOnTriangularFace(face, i, 0, 1, level, out)
                         : EvalUVOnTriangularFace(face, i - h, 0, 2, level, out);
    case 2: return i < h ? EvalUVOnTriangularFace(face, h, i, 2, level, out)
                         : EvalUVOnTriangularFace(face, h, i - h, 3, level, out);
    default: return i < h ? EvalUVOnTriangularFace(face, h - i, h, 3, level, out)
                          : EvalUVOnTriangularFace(face, 0, 2 * h - i, 1, level, out);
  }
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::GetMappingPoint(QVRDylFace* face, int i, int j, int subQuad, int level,
                                                                double* out) {
  return EvalUVOnTriangularFace(face, i, j, subQuad, level, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::GetMappingPoint(QVRDylFace* face, int i, int j, int level,
                                                                double* out) {
  return EvalUVOnQuadFace(face, i, j, level, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::EvalUVOnQuadFace(QVRDylFace* face, int i, int j, int level,
                                                                 double* out) {
  if (!face || !out) return QVRDylDiag_MissingArgument;
  if (QVRDylDiag diag = RefuseLevel(level, false)) return diag;
  QVRTqmP2QSubdivisionMappingFaceAttribute* attribute = FaceAttribute(face);
  if (!attribute) return QVRDylDiag_NoMemory;
  return EvalFace(face, std::ldexp(i, -level), std::ldexp(j, -level), 0, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::EvalUVOnTriangularFace(QVRDylFace* face, int i, int j, int subQuad,
                                                                       int level, double* out) {
  if (!face || !out) return QVRDylDiag_MissingArgument;
  if (QVRDylDiag diag = RefuseLevel(level, true)) return diag;
  QVRTqmP2QSubdivisionMappingFaceAttribute* attribute = FaceAttribute(face);
  if (!attribute) return QVRDylDiag_NoMemory;
  return EvalFace(face, std::ldexp(i, 1 - level), std::ldexp(j, 1 - level), subQuad, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::EvalFace(QVRDylFace* face, double s, double t, int subQuad,
                                                         double* out) {
  if (QVRDylDiag diag = EvalOwn(face, s, t, subQuad, out)) return diag;
  return EdgeRank(*FaceAttribute(face)) == kAlongBorder ? QVRDylDiag_OK : BlendWithNeighbours(face, s, t, subQuad, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::EvalOwn(QVRDylFace* face, double s, double t, int subQuad,
                                                        double* out) {
  QVRTqmP2QSubdivisionMappingFaceAttribute* attribute = FaceAttribute(face);
  if (!attribute) return QVRDylDiag_NoMemory;
  if (GetTolParameters()) attribute->SetTolerance(GetTolParameters());
  return face->IsQuad() ? attribute->EvalOnQuadFace(s, t, out) : attribute->EvalOnTriangularFace(s, t, subQuad, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::BlendWithNeighbours(QVRDylFace* face, double s, double t,
                                                                    int subQuad, double* out) {
  // A triangle's sub-quad outside 1..3 evaluates the origin: nothing to blend.
  const bool quad = face->IsQuad() != 0;
  if (!quad && (face->GetNbEdges() != 3 || subQuad < 1 || subQuad > 3)) return QVRDylDiag_OK;
  const int rank = EdgeRank(*FaceAttribute(face));
  double weight[4], along[4];
  EdgeBlend(quad, s, t, subQuad, weight, along);
  double blended[3] = {out[0], out[1], out[2]};
  for (int k = 1; k <= face->GetNbEdges(); ++k) {
    if (weight[k - 1] <= 0.0) continue;
    QVRDylEdge* edge = face->GetEdge(k);
    QVRDylFace* neighbour = face->GetNeighbourFace(k);
    const QVRTqmP2QSubdivisionMappingFaceAttribute* other = neighbour ? FaceAttribute(neighbour) : nullptr;
    if (!edge || !other || EdgeRank(*other) <= rank || (!neighbour->IsQuad() && neighbour->GetNbEdges() != 3))
      continue;
    // The neighbour runs along the edge from its own corner r; the same point is at `u` from
    // this face's corner k, or at 1 - u when the edge's start differs in the two faces.
    const int r = edge->GetRankInFace(neighbour);
    const double u = along[k - 1];
    const double v = edge->GetStartVertex(neighbour) == face->GetVertex(k) ? u : 1.0 - u;
    double mine[3], theirs[3], a = 0.0, b = 0.0;
    int subMine = 0, subTheirs = 0;
    if (quad) QuadEdgePoint(k, u, a, b); else TriangleEdgePoint(k, u, a, b, subMine);
    if (QVRDylDiag diag = EvalOwn(face, a, b, subMine, mine)) return diag;
    if (neighbour->IsQuad()) QuadEdgePoint(r, v, a, b); else TriangleEdgePoint(r, v, a, b, subTheirs);
    if (QVRDylDiag diag = EvalFace(neighbour, a, b, subTheirs, theirs)) return diag;
    for (int c = 0; c < 3; ++c) blended[c] += weight[k - 1] * (theirs[c] - mine[c]);
  }
  for (int c = 0; c < 3; ++c) out[c] = blended[c];
  return QVRDylDiag_OK;
}

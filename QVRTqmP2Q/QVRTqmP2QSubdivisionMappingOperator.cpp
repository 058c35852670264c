#include "QVRTqmP2QSubdivisionMappingOperator.h"

#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmP2QSubdivisionMappingFaceAttribute.h"
#include "QVRTqmP2QSubdivisionMappingVertexAttribute.h"

#include "QVRDylMesh.h"
#include "QVRPWXOutput.h"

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
  QVRPWXOutput::GetOut() << "@@@@ QVRTqmP2QSubdivisionMappingOperator: niveau de subdivision " << level
                         << " invalide pour une face " << (triangular ? "triangulaire" : "quadrangulaire") << "\n";
  return QVRDylDiag_MissingArgument;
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
  if (GetTolParameters()) attribute->SetTolerance(GetTolParameters());
  return attribute->EvalOnQuadFace(std::ldexp(i, -level), std::ldexp(j, -level), out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingOperator::EvalUVOnTriangularFace(QVRDylFace* face, int i, int j, int subQuad,
                                                                       int level, double* out) {
  if (!face || !out) return QVRDylDiag_MissingArgument;
  if (QVRDylDiag diag = RefuseLevel(level, true)) return diag;
  QVRTqmP2QSubdivisionMappingFaceAttribute* attribute = FaceAttribute(face);
  if (!attribute) return QVRDylDiag_NoMemory;
  if (GetTolParameters()) attribute->SetTolerance(GetTolParameters());
  return attribute->EvalOnTriangularFace(std::ldexp(i, 1 - level), std::ldexp(j, 1 - level), subQuad, out);
}

#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmCenterFace.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRPWXDebug.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

QVRMathPoint CenterFace(const QVRDylFace* face) {
  QVRMathPoint sum;
  int count = 0;
  for (int i = 1; face && i <= face->GetNbEdges(); ++i) {
    if (const QVRDylVertex* v = face->GetVertex(i)) {
      sum += v->GetPoint();
      ++count;
    }
  }
  return count ? sum / count : sum;
}

namespace {

// Arrays handed to a new polygon: xyz per point, three 0-based point indices per triangle, and
// the face each triangle comes from.
struct TriangleArrays {
  std::vector<double> xyz;
  std::vector<int> indices;
  QVRMapOfIntToInt* faceOfTriangle = nullptr;

  void AddPoint(const QVRMathPoint& p) { xyz.insert(xyz.end(), {p.x(), p.y(), p.z()}); }
  int NbPoints() const { return static_cast<int>(xyz.size() / 3); }
  void AddTriangle(int a, int b, int c, int face) {
    indices.insert(indices.end(), {a, b, c});
    faceOfTriangle->Insert(static_cast<int>(indices.size() / 3), face);
  }
};

QVRMathPoint PositionAtLevel(const QVRDylVertex* v, int level) {
  if (level != 0)
    if (const double* xyz = v->GetPositionAtLevel(level, 1)) return QVRMathPoint(xyz);
  return v->GetPoint();
}

// 0-based point index of every vertex of the list (by list position) and its position.
bool NumberVertices(QVRListPtrQVRDylVertex& vertices, int level, TriangleArrays& arrays,
                    std::unordered_map<const QVRDylVertex*, int>& index) {
  index.reserve(vertices.Size());
  for (QVRDylVertex* v : vertices.Vector()) {
    if (!v) return false;
    index.emplace(v, arrays.NbPoints());
    arrays.AddPoint(PositionAtLevel(v, level));
  }
  return true;
}

// Corner indices of a face; false when a corner is not a numbered vertex.
bool FaceCorners(const QVRDylFace* face, const std::unordered_map<const QVRDylVertex*, int>& index, int r[4]) {
  for (int i = 1; i <= face->GetNbEdges(); ++i) {
    auto it = index.find(face->GetVertex(i));
    if (it == index.end()) return false;
    r[i - 1] = it->second;
  }
  return true;
}

// New polygon of the factory made from the arrays; null when it cannot be made or refuses them.
QVRFyrPolygon* MakePolygon(QVRGeoFactory* factory, const TriangleArrays& arrays) {
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> polygon(factory, factory->CreateFyrPolygon(nullptr));
  static const int kNoIndex = 0;
  const int* indices = arrays.indices.empty() ? &kNoIndex : arrays.indices.data();
  if (!polygon ||
      !polygon->SetVertexAndTriangleArrays(arrays.NbPoints(), arrays.xyz.data(),
                                           static_cast<int>(arrays.indices.size() / 3), indices))
    return nullptr;
  polygon->Finalize();
  polygon->Update258();
  return polygon.Release();
}

// Shared steps of the two triangulations; `split` turns one face into triangles.
template <class Split>
int Triangulate(const char* service, QVRGeoFactory* factory, QVRDylMesh* mesh, int level, bool needFaces,
                QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle, Split split) {
  polygon = nullptr;
  faceOfTriangle = nullptr;
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!mesh || !protectedFactory) {
    QVRTqmReportBadInput(service, "no mesh or no factory");
    return 1;
  }
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  int nbFaces = mesh->GetFaces(faces);
  mesh->GetVertices(vertices);
  if (!faces || !vertices || (needFaces && nbFaces < 1)) {
    QVRTqmReportBadInput(service, "the mesh gives no face");
    return 1;
  }
  std::unique_ptr<QVRMapOfIntToInt> map(new QVRMapOfIntToInt);
  TriangleArrays arrays;
  arrays.faceOfTriangle = map.get();
  std::unordered_map<const QVRDylVertex*, int> index;
  if (!NumberVertices(*vertices, level, arrays, index)) return 1;
  arrays.indices.reserve(static_cast<size_t>(faces->Size()) * 6);
  int r[4];
  for (int f = 1; f <= faces->Size(); ++f) {
    const QVRDylFace* face = (*faces)[f];
    int sides = face ? face->GetNbEdges() : 0;
    if ((sides == 3 || sides == 4) && FaceCorners(face, index, r)) split(face, sides, r, f, arrays);
  }
  polygon = MakePolygon(protectedFactory, arrays);
  if (!polygon) return 1;
  faceOfTriangle = map.release();
  return 0;
}

}  // namespace

int QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(QVRGeoFactory* factory, QVRDylMesh*& mesh,
                                                     QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle,
                                                     int level) {
  return Triangulate("ConvertBaseMeshToPolygon", factory, mesh, level, true, polygon, faceOfTriangle,
                     [](const QVRDylFace*, int sides, const int r[4], int f, TriangleArrays& arrays) {
                       arrays.AddTriangle(r[0], r[1], r[2], f);
                       if (sides == 4) arrays.AddTriangle(r[2], r[3], r[0], f);
                     });
}

int QVRTqmBaseMeshServices::ConvertOneQuadFaceToFourTr(QVRGeoFactory* factory, QVRDylMesh*& mesh,
                                                       QVRFyrPolygon*& polygon, QVRMapOfIntToInt*& faceOfTriangle) {
  // Every vertex is numbered before the faces are read, so the centres come after all of them,
  // in the order of the quads.
  return Triangulate("ConvertOneQuadFaceToFourTr", factory, mesh, 0, false, polygon, faceOfTriangle,
                     [](const QVRDylFace* face, int sides, const int r[4], int f, TriangleArrays& arrays) {
                       if (sides == 3) {
                         arrays.AddTriangle(r[0], r[1], r[2], f);
                         return;
                       }
                       int c = arrays.NbPoints();
                       arrays.AddPoint(CenterFace(face));
                       for (int k = 0; k < 4; ++k) arrays.AddTriangle(r[k], r[(k + 1) % 4], c, f);
                     });
}

namespace {

// A face list read and checked: the point numbers of each face, then the distinct sides.
struct FaceList {
  std::vector<std::vector<int>> faces;  // 1-based point numbers
  std::vector<std::vector<int>> sides;  // per face, 1-based side number starting at each point
  std::vector<std::pair<int, int>> ends;  // per side: smaller and larger point number

  // 0, or 54 for a number outside 1..nbPoints, 62 for a face without -1 or a list without 0.
  QVRDylDiag Read(const QVRRawCollint& list, int nbPoints) {
    int i = 1;
    for (;;) {
      if (i > list.Size()) return Refuse(QVRDylDiag_MissingList, "the face list does not end with 0");
      if (list[i] == 0) return QVRDylDiag_OK;
      std::vector<int> face;
      for (;; ++i) {
        if (i > list.Size() || list[i] == 0) return Refuse(QVRDylDiag_MissingList, "a face does not end with -1");
        if (list[i] == -1) break;
        if (list[i] < 1 || list[i] > nbPoints) return Refuse(QVRDylDiag_NullEdge, "a point number is out of range");
        face.push_back(list[i]);
      }
      ++i;
      faces.push_back(std::move(face));
    }
  }

  // Sides numbered in order of first meeting, each from the smaller point number to the larger.
  void NumberSides() {
    std::unordered_map<long long, int> number;
    for (const std::vector<int>& face : faces) {
      std::vector<int> faceSides;
      for (size_t j = 0; j < face.size(); ++j) {
        int a = std::min(face[j], face[(j + 1) % face.size()]);
        int b = std::max(face[j], face[(j + 1) % face.size()]);
        auto inserted = number.emplace((static_cast<long long>(a) << 32) | static_cast<unsigned>(b),
                                       static_cast<int>(ends.size()) + 1);
        if (inserted.second) ends.emplace_back(a, b);
        faceSides.push_back(inserted.first->second);
      }
      sides.push_back(std::move(faceSides));
    }
  }

  static QVRDylDiag Refuse(QVRDylDiag diag, const char* why) {
    QVRTqmServicesAlwaysOut() << " CreateBaseMesh : " << why << ", no mesh made\n";
    return diag;
  }
};

QVRDylDiag CreateCells(QVRDylMesh* mesh, const QVRRawColldouble& coordinates, const FaceList& list) {
  for (int k = 1; 3 * k <= coordinates.Size(); ++k)
    if (!mesh->CreateVertex(QVRMathPoint(coordinates[3 * k - 2], coordinates[3 * k - 1], coordinates[3 * k])))
      return mesh->GetLastDiag();
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return QVRDylDiag_MissingList;
  for (const std::pair<int, int>& side : list.ends) {
    QVRDylVertex* a = side.first <= vertices->Size() ? (*vertices)[side.first] : nullptr;
    QVRDylVertex* b = side.second <= vertices->Size() ? (*vertices)[side.second] : nullptr;
    if (!a || !b || !mesh->CreateEdge(a, b)) return mesh->GetLastDiag();
  }
  return QVRDylDiag_OK;
}

// Growth of the faces in passes over the list: a face is attempted when one of its sides already
// bounds a face (or when it is the very first attempt), and a pass that makes no face ends the
// growth. The faces that become attemptable are kept in list order, so each pass visits only
// those instead of reading the whole list.
class FaceGrowth {
public:
  FaceGrowth(QVRDylMesh* mesh, const FaceList& list, QVRListPtrQVRDylEdge& edges)
      : m_mesh(mesh), m_list(list), m_edges(edges), m_pending(list.faces.size(), 1),
        m_facesOfSide(list.ends.size() + 1) {
    for (size_t f = 0; f < list.sides.size(); ++f)
      for (int s : list.sides[f]) m_facesOfSide[s].push_back(static_cast<int>(f));
  }

  QVRDylDiag Run(int nbFaces, bool strict, QVRGeoFactory* factory) {
    int remaining = nbFaces;
    int position = -1;
    bool madeInPass = false;
    while (remaining != 0) {
      int next = remaining == nbFaces ? FirstPendingAfter(position) : NextCandidateAfter(position);
      if (next < 0) {
        if (!madeInPass) break;
        position = -1;
        madeInPass = false;
        continue;
      }
      position = next;
      m_pending[next] = 0;
      m_candidates.erase(next);
      QVRListPtrQVRDylEdge loop;
      for (int s : m_list.sides[next]) {
        if (s > m_edges.Size() || !m_edges[s]) return QVRDylDiag_NullEdge;
        loop.Append(m_edges[s]);
      }
      --remaining;
      if (!m_mesh->CreateFace(loop)) {
        if (!strict) continue;
        m_mesh->GetLastDiag();
        if (factory) QVRTqmBaseMeshServices::DebugFace(factory, &loop);
        return QVRDylDiag_FaceRefused;
      }
      madeInPass = true;
      for (int s : m_list.sides[next])
        for (int g : m_facesOfSide[s])
          if (m_pending[g]) m_candidates.insert(g);
    }
    return QVRDylDiag_OK;
  }

private:
  int FirstPendingAfter(int position) const {
    for (size_t f = static_cast<size_t>(position + 1); f < m_pending.size(); ++f)
      if (m_pending[f]) return static_cast<int>(f);
    return -1;
  }
  int NextCandidateAfter(int position) const {
    auto it = m_candidates.upper_bound(position);
    return it == m_candidates.end() ? -1 : *it;
  }

  QVRDylMesh* m_mesh;
  const FaceList& m_list;
  QVRListPtrQVRDylEdge& m_edges;
  std::vector<unsigned char> m_pending;
  std::vector<std::vector<int>> m_facesOfSide;
  std::set<int> m_candidates;
};

}  // namespace

QVRDylDiag QVRTqmBaseMeshServices::CreateBaseMesh(unsigned char strict, QVRRawColldouble& coordinates,
                                                  QVRRawCollint& faces, int nbFaces, QVRDylMesh*& mesh,
                                                  QVRGeoFactory* factory) {
  mesh = nullptr;
  FaceList list;
  QVRDylDiag diag = list.Read(faces, coordinates.Size() / 3);
  if (diag != QVRDylDiag_OK) return diag;
  if (nbFaces < 0) return FaceList::Refuse(QVRDylDiag_NullEdge, "the number of faces is negative");
  list.NumberSides();
  mesh = QVRDylCreateMesh();
  if (!mesh) return QVRDylDiag_NoMesh;
  diag = CreateCells(mesh, coordinates, list);
  if (diag != QVRDylDiag_OK) return diag;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  diag = FaceGrowth(mesh, list, *edges).Run(nbFaces, strict != 0, factory);
  if (diag != QVRDylDiag_OK) return diag;
  diag = mesh->Check();
  if (diag == QVRDylDiag_OK) diag = mesh->CheckValidity();
  if (diag != QVRDylDiag_OK) return diag;
  QVRListPtrQVRDylFace* made = nullptr;
  mesh->GetFaces(made);
  return made ? QVRDylDiag_OK : QVRDylDiag_MissingList;
}

void QVRTqmBaseMeshServices::DebugFace(QVRGeoFactory* factory, QVRListPtrQVRDylEdge* edges) {
  if (!factory || !edges) return;
  for (QVRDylEdge* edge : edges->Vector()) {
    QVRDylVertex* a = edge ? edge->GetStartVertex(nullptr) : nullptr;
    QVRDylVertex* b = edge ? edge->GetEndVertex(nullptr) : nullptr;
    if (!a || !b) continue;
    QVRPWXDebug::PutColor(factory->CreateLine(a->GetPoint(), b->GetPoint()), 15, 0, 0);
    QVRPWXDebug::PutColor(factory->CreatePoint(a->GetPoint()), 0, 15, 15);
    QVRPWXDebug::PutColor(factory->CreatePoint(b->GetPoint()), 0, 15, 15);
  }
}

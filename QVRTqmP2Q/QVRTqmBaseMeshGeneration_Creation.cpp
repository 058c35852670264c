// Base-mesh creation: from the face list to a checked base mesh whose layout holes are remeshed.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmBaseMeshBorders.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRJoxFixInternalValence2Operator.h"
#include "QVRJoxMeshTopoModifOperator.h"
#include "QVRPWXDebug.h"
#include "QVRPWXError.h"
#include "QVRTimes.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kListingTimer = 11;
constexpr int kScanValue = 100;

std::uint64_t EdgeKey(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// The face list read into faces of node numbers, and one edge per distinct side (smaller node
// first, numbered from 1 in order of first meeting).
struct FaceTable {
  std::vector<std::vector<int>> faces;
  std::vector<std::vector<int>> faceEdges;
  std::vector<std::pair<int, int>> edges;
};

// False for a node number outside 1..nodeCount or a face not closed by -1.
bool ReadFaceTable(const QVRRawCollint& list, int nodeCount, FaceTable& table) {
  std::unordered_map<std::uint64_t, int> known;
  std::vector<int> face;
  for (int k = 1; k <= list.Size() && list[k] != 0; ++k) {
    const int n = list[k];
    if (n != -1) {
      if (n < 1 || n > nodeCount) return false;
      face.push_back(n);
      continue;
    }
    std::vector<int> edges;
    for (size_t i = 0; i < face.size(); ++i) {
      const int a = face[i], b = face[(i + 1) % face.size()];
      auto inserted = known.emplace(EdgeKey(std::min(a, b), std::max(a, b)), static_cast<int>(table.edges.size()));
      if (inserted.second) table.edges.emplace_back(std::min(a, b), std::max(a, b));
      edges.push_back(inserted.first->second);
    }
    table.faces.push_back(face);
    table.faceEdges.push_back(edges);
    face.clear();
  }
  return face.empty();
}

// Faces grow across shared edges, sweep after sweep; a piece that touches none of the faces made
// is started on its own from its first face. 0, or 53 for a face the mesh refuses.
QVRDylDiag GrowFaces(const QVRTqmBaseMeshGeneration& engine, QVRDylMesh* mesh, const FaceTable& table,
                     const std::vector<QVRDylEdge*>& edges, int target) {
  std::vector<unsigned char> made(table.faces.size(), 0);
  int madeCount = 0;
  bool seed = true;
  while (madeCount < target) {
    int sweep = 0;
    for (size_t f = 0; f < table.faces.size() && madeCount < target; ++f) {
      if (made[f]) continue;
      QVRListPtrQVRDylEdge loop;
      bool touches = false;
      for (int e : table.faceEdges[f]) {
        loop.Append(edges[e]);
        touches = touches || edges[e]->GetFirstFace() != nullptr;
      }
      if (!seed && !touches) continue;
      if (!mesh->CreateFace(loop)) {
        mesh->GetLastDiagnostic();
        engine.ShowRefusedFaceEdges(loop);
        return QVRDylDiag_FaceRefused;
      }
      made[f] = 1;
      seed = false;
      ++madeCount;
      ++sweep;
    }
    if (sweep == 0) seed = true;
  }
  return QVRDylDiag_OK;
}

void Print(const char* text, QVRDylDiag diag) { QVRTqmP2QAlwaysOut() << text << ToString(diag) << "\n"; }


QVRDylVertex* CreateNodeVertex(QVRDylMesh* mesh, const QVRRawCollfloat& nodes, int n) {
  return mesh->CreateVertex(QVRMathPoint(nodes[3 * n - 2], nodes[3 * n - 1], nodes[3 * n]));
}

// A node that no listed face uses stays a vertex without edge, which the mapping has no point
// for: the finished mesh drops such vertices.
void RemoveVerticesWithoutEdge(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* list = nullptr;
  mesh->GetVertices(list);
  if (!list) return;
  for (QVRDylVertex* vertex : list->Vector())
    if (vertex && !vertex->IsRemoved() && vertex->GetValence() == 0) mesh->RemoveVertex(vertex);
}

}  // namespace

int QVRTqmBaseMeshGeneration::BuildBaseMesh() {
  if (!m_polygon) return 1;
  m_baseMesh.Reset();
  QVRTqmPolygonSession session(m_polygon);
  QVRStartLibServices();
  QVRResetTimes(kListingTimer);

  QVRRawCollint faces;
  int faceCount = 0;
  ComputeListeOfFaces(faces, faceCount);
  if (faceCount == 0 || faces.IsEmpty()) {
    QVRTqmP2QAlwaysOut() << " ----- Erreur dans CreateBaseMesh : divergence dans le nombre de faces (contraintes "
                              "mal definies qyt 77_2 du remesh)-----  "
                           << "\n";
    session.Close();
    QVRPWXnull<QVRDylMesh>(nullptr);
  }
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kListingTimer, wall, cpu);
    *out << "\n" << " Time for ComputeListeOfFaces  = " << wall / 1000.0 << "\n" << "\n";
    *out << " NbMaxEdges Of a Face  = " << m_largestFaceSize << "\n";
  }

  QVRDylMesh* created = nullptr;
  QVRDylDiag d = CreateBaseMesh(m_nodes.coordinates, faces, faceCount, created);
  m_baseMesh = QVRTqmRefHolder<QVRDylMesh>::Adopt(created);
  if (created && d == QVRDylDiag_InvalidValenceTwoVertex) d = DetectAndRepairInternalValenceTwoVertices(created);
  if (m_repairOption && d != QVRDylDiag_OK && created) RunRepairSequence(created, d);
  if (!created || d != QVRDylDiag_OK || faceCount == 0) {
    Print(" ~~~~~~~ Erreur dans CreateBaseMesh ~~~~~~~ Diag is ", d);
    m_baseMesh.Reset();
    return d == QVRDylDiag_BaseMeshRefused ? -1 : 1;
  }

  QVRDylDiag h = RunHolePhase();
  if (h != QVRDylDiag_OK && m_repairOption && m_baseMesh) RunRepairSequence(m_baseMesh.Get(), h);
  if (h != QVRDylDiag_OK) {
    Print(" ~~~~~~~ Erreur dans DetectHolesAndFill ~~~~~~~ Diag is ", h);
    m_baseMesh.Reset();
    return h == QVRDylDiag_BaseMeshRefused ? -1 : 1;
  }
  QuadRimTriangles();
  QVRDylMesh* mesh = m_baseMesh.Get();
  if (!mesh) return 1;
  const QVRDylDiag v = CheckMesh(mesh);
  if (v != QVRDylDiag_OK) {
    Print(" ~~~~~~~ Erreur dans Verification du BaseMesh ~~~~~~~ Diag is ", v);
    m_baseMesh.Reset();
    return -1;
  }
  if (m_faceSplit && m_snapDistance > 0.0) SnapBorderToPolygonHoles(mesh, m_polygon);
  RemoveVerticesWithoutEdge(mesh);

  m_nbHoles = CountHoles(mesh);
  const int expected = ExpectedHoleCount();
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut(); out && expected != m_nbHoles)
    *out << " ATTENTION WARNING ====== : InputNbBord = " << expected
         << "             oNbrHoles = " << m_nbHoles << "\n";
  // Nothing keeps cells of the finished mesh: the cells removed while it was built can go.
  mesh->PurgeRemovedCells();
  return 0;
}

// The repairs under the repair option, for a creation or hole phase that ended with `diag`;
// `diag` becomes the result of the last check run.
int QVRTqmBaseMeshGeneration::RunRepairSequence(QVRDylMesh* mesh, QVRDylDiag& diag) {
  if (diag == QVRDylDiag_InvalidValenceTwoVertex) {
    QVRTqmP2QAlwaysOut() << " ---- Erreur QVRDylDiag_InvalidValenceTwoVertex : on tente de corriger sous option ---- "
                         << "\n";
    std::unique_ptr<QVRJoxMeshTopoModifOperator> topology(QVRJoxCreateMeshTopoModifOperator(mesh));
    if (!topology) return diag;
    topology->Check(0);
    std::unique_ptr<QVRJoxFixInternalValence2Operator> fix(QVRJoxCreateFixInternalValence2Operator(mesh, nullptr));
    if (fix) fix->Run();
    diag = CheckMesh(mesh);
    if (diag != QVRDylDiag_OK) Print(" Verification du baseMesh After InvalidValenceTwoVertex ", diag);
  }
  if (diag == QVRDylDiag_EdgeLenghtMin) {
    QVRTqmP2QAlwaysOut() << " ---- Erreur QVRDylDiag_EdgeLenghtMin : on tente de corriger sous option ---- "
                         << "\n";
    QVRListPtrQVRDylVertex vertices;
    QVRListPtrQVRDylEdge edges;
    QVRTqmBaseMeshServices::RemoveSmallEdges(0.01, 0.01, vertices, mesh, edges);
    diag = CheckMesh(mesh);
    if (diag != QVRDylDiag_OK) Print(" Verification du baseMesh After RemoveSmallEdges ", diag);
  }
  return diag;
}

QVRDylDiag QVRTqmBaseMeshGeneration::CreateBaseMesh(const QVRRawCollfloat& nodes, const QVRRawCollint& faces,
                                                    int faceCount, QVRDylMesh*& mesh) {
  mesh = nullptr;
  const int nodeCount = nodes.Size() / 3;
  FaceTable table;
  if (!ReadFaceTable(faces, nodeCount, table)) return QVRDylDiag_NullEdge;
  mesh = QVRDylCreateMesh();
  if (!mesh) return QVRDylDiag_NoMesh;

  // One vertex per node; scan-flagged nodes carry the value 1 while the edges are made.
  std::vector<QVRDylVertex*> vertices(nodeCount + 1, nullptr);
  std::vector<QVRDylVertex*> flagged;
  const int w = m_nodes.recordWidth;
  for (int n = 1; n <= nodeCount; ++n) {
    vertices[n] = CreateNodeVertex(mesh, nodes, n);
    if (!vertices[n]) return mesh->GetLastDiagnostic();
    if (w * n <= m_nodes.records.Size() && m_nodes.records[w * (n - 1) + 4] == 1) {
      vertices[n]->SetValue(1.0);
      flagged.push_back(vertices[n]);
    }
  }
  std::vector<QVRDylEdge*> edges;
  edges.reserve(table.edges.size());
  for (const std::pair<int, int>& ends : table.edges) {
    QVRDylEdge* edge = mesh->CreateEdge(vertices[ends.first], vertices[ends.second]);
    if (!edge) return mesh->GetLastDiagnostic();
    if (IsScanEdge(ends.first, ends.second, vertices)) edge->SetValue(kScanValue);
    edges.push_back(edge);
  }
  for (QVRDylVertex* v : flagged) v->SetValue(0.0);

  if (QVRDylDiag d = GrowFaces(*this, mesh, table, edges, std::min<int>(faceCount, static_cast<int>(table.faces.size()))))
    return d;
  QVRDylDiag d = CheckMesh(mesh);
  if (d != QVRDylDiag_OK) return d;
  QVRListPtrQVRDylFace* faceList = nullptr;
  mesh->GetFaces(faceList);
  if (!faceList) return QVRDylDiag_MissingList;
  QVRTqmP2QAlwaysOut() << "Infos Base Mesh: " << mesh->GetNbFaces() << " faces, " << mesh->GetNbEdges()
                       << " edges, " << mesh->GetNbVertices() << " vertex\n";
  return QVRDylDiag_OK;
}

// An edge between two scan-flagged nodes (value 1 while the edges are made) that lie on no
// constraint flow and on the same iso flow traced along a closed constraint.
bool QVRTqmBaseMeshGeneration::IsScanEdge(int a, int b, const std::vector<QVRDylVertex*>& vertices) const {
  const bool scanned = std::fabs(vertices[a]->GetValue() - 1.0) < 0.001 && std::fabs(vertices[b]->GetValue() - 1.0) < 0.001;
  if (!scanned || GetNodeOtherIndex(a) != -1 || GetNodeOtherIndex(b) != -1) return false;
  auto iso = [this](int n) { return NodeType(n) == 1 ? NodeField(n, 3) : NodeType(n) == 3 ? NodeField(n, 2) : -1; };
  return iso(a) >= 0 && iso(a) == iso(b) && IsIsoClosedConstraint(iso(a));
}

void QVRTqmBaseMeshGeneration::ShowRefusedFaceEdges(const QVRListPtrQVRDylEdge& edges) const {
  if (!m_factory) return;
  for (QVRDylEdge* edge : edges.Vector()) {
    if (!edge) break;
    QVRDylVertex* start = edge->GetStartVertex();
    QVRDylVertex* end = edge->GetEndVertex();
    if (!start || !end) continue;
    QVRPWXDebug::PutColor(m_factory->CreateLine(start->GetPoint(), end->GetPoint()), 15, 0, 0);
    QVRPWXDebug::PutColor(m_factory->CreatePoint(start->GetPoint()), 0, 15, 15);
    QVRPWXDebug::PutColor(m_factory->CreatePoint(end->GetPoint()), 0, 15, 15);
  }
}

#include "QVRTqmBaseMeshServices.h"

#include "QVRTqm2DContourMeshOper.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRKyvQuadDecompositionToFacesOperator.h"
#include "QVRMathPointSetTree.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

namespace {

// Why the border of the meshed outline could not be read.
enum class BorderProblem { kNone, kNoBorders, kNotOneLoop, kNoPoints };

void Say(const char* text, int n) {
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << text << n << "\n";
}

// The outline as the only contour of a body, closed by its first point, meshed by the planar
// contour mesher; the working scan and body are removed before returning. Null when the mesher
// gives nothing.
QVRFyrPolygon* MeshOutline(QVRGeoFactory* factory, QVRGeoFactory* protectedFactory, int n, const QVRMathPoint* outline) {
  QVRFyrScan* scan = protectedFactory->CreateFyrScan();
  if (!scan) return nullptr;
  for (int i = 0; i <= n; ++i) scan->AddPoint(outline[i % n]);
  scan->Finalize();
  QVRFyrBody* body = protectedFactory->CreateFyrBody();
  if (!body) {
    protectedFactory->RemoveObject(scan, 1);
    return nullptr;
  }
  body->AddCell(scan);
  body->Finalize();
  QVRTqm2DContourMeshOper mesher(factory);
  mesher.SetScan(body);
  QVRFyrPolygon* meshed = nullptr;
  mesher.Run(meshed);
  protectedFactory->RemoveObject(scan, 1);
  for (body->InitCellIterator(QVRFyrCell::kAnyCellType); body->HasMoreCells(); body->NextCell())
    if (QVRFyrCell* cell = body->CurrentCell()) protectedFactory->RemoveObject(cell, 1);
  protectedFactory->RemoveObject(body, 1);
  return meshed;
}

// For each point number of the meshed polygon, the 1-based position of the nearest outline point
// (the later one on equal distances); 0 for a number that is not a point.
std::vector<int> OutlinePositions(QVRFyrPolygon* meshed, int n, const QVRMathPoint* outline) {
  std::vector<QVRMathPoint> reversed(outline, outline + n);
  std::reverse(reversed.begin(), reversed.end());
  const QVRMathPointSetTree tree(std::move(reversed));
  std::vector<int> positions(meshed->GetMaxVertexNumber() + 1, 0);
  for (int v = 1; v < static_cast<int>(positions.size()); ++v) {
    QVRMathPoint p;
    double d2 = 0.0;
    if (!meshed->GetVertexCoordinates(v, p)) continue;
    const int k = tree.Nearest(p, d2);
    if (k >= 0) positions[v] = n - k;
  }
  return positions;
}

// The vertex numbers of the single border loop (closed: the first repeated last).
BorderProblem BorderLoop(QVRGeoFactory* protectedFactory, QVRFyrPolygon* meshed, std::vector<int>& loop) {
  loop.clear();
  QVRTqmFactoryObjectGuard<QVRFyrSetOfScans> borders(protectedFactory, meshed->GetBorders());
  if (!borders) return BorderProblem::kNoBorders;
  if (borders->GetNbScans() != 1) return BorderProblem::kNotOneLoop;
  QVRFyrScan* scan = borders->GetScan(1);
  int count = 0;
  int* raw = nullptr;
  if (!scan || !scan->GetPoints(count, raw) || !raw) return BorderProblem::kNoPoints;
  std::unique_ptr<int[]> points(raw);
  for (int i = 0; i < count; ++i) loop.push_back(meshed->GetVertexOfPoint(points[i]));
  return BorderProblem::kNone;
}

// Two outline positions that are not neighbours round the outline.
bool IsChord(int i, int j, int n) {
  if (i < 1 || j < 1 || i == j) return false;
  return j != i + 1 && j != i - 1 && !(i == 1 && j == n) && !(i == n && j == 1);
}

int PositionOf(const std::vector<int>& positions, int v) {
  return v >= 1 && v < static_cast<int>(positions.size()) ? positions[v] : 0;
}

// Removes the triangle on each border side that jumps across the outline; their number.
int TrimChords(QVRFyrPolygon* meshed, const std::vector<int>& loop, const std::vector<int>& positions, int n) {
  std::vector<int> marked;
  std::set<int> seen;
  for (size_t k = 0; k + 1 < loop.size(); ++k) {
    if (!IsChord(PositionOf(positions, loop[k]), PositionOf(positions, loop[k + 1]), n)) continue;
    int t1 = 0, t2 = 0;
    meshed->GetTrianglesAroundEdge(loop[k], loop[k + 1], t1, t2);
    const int t = t1 != 0 ? t1 : t2;
    if (t != 0 && seen.insert(t).second) marked.push_back(t);
  }
  if (marked.empty()) return 0;
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " TriangsToRemove.Size() = " << static_cast<int>(marked.size()) << "\n";
  for (int t : marked) meshed->RemoveTriangle(t);
  meshed->Refresh();
  meshed->Compact();
  return static_cast<int>(marked.size());
}

// The outline positions of the loop (its closing repeat left out) when they are exactly the
// outline, each once and each next to the one before it.
bool LoopIsTheOutline(const std::vector<int>& loop, const std::vector<int>& positions, int n, std::vector<int>& q) {
  q.clear();
  for (size_t k = 0; k + 1 < loop.size(); ++k) q.push_back(PositionOf(positions, loop[k]));
  if (static_cast<int>(q.size()) != n) return false;
  std::set<int> distinct(q.begin(), q.end());
  if (static_cast<int>(distinct.size()) != n || distinct.count(0)) return false;
  for (int k = 0; k < n; ++k)
    if (IsChord(q[k], q[(k + 1) % n], n)) return false;
  return true;
}

// An outline meshed by the planar contour mesher, trimmed of the triangles across its concave
// parts and checked to be bounded by exactly the outline; the mesh is removed with the object.
class OutlineTriangulation {
public:
  /// Meshes the outline.
  OutlineTriangulation(QVRGeoFactory* factory, QVRGeoFactory* protectedFactory, int n, const QVRMathPoint* outline)
      : m_protected(protectedFactory), m_n(n), m_outline(outline),
        m_meshed(protectedFactory, MeshOutline(factory, protectedFactory, n, outline)) {}

  /// False when the mesher gave nothing, or merged outline points at one x and y.
  bool IsUsable(bool sayMissing) {
    if (!m_meshed) {
      if (sayMissing) Say(" ============ On doit avoir un seul bord ============= ", m_n);
      return false;
    }
    m_session = std::make_unique<QVRTqmPolygonSession>(m_meshed.Get());
    if (m_meshed->GetNbPoints(false) != m_n) {
      Say(" ============ On doit avoir le meme bord de la face ============= ", m_n);
      return false;
    }
    m_positions = OutlinePositions(m_meshed.Get(), m_n, m_outline);
    return true;
  }
  /// Trims until no chord is left (each pass removes a triangle, so the passes end).
  bool TrimAll() {
    for (;;) {
      const BorderProblem problem = BorderLoop(m_protected, m_meshed.Get(), m_loop);
      if (problem == BorderProblem::kNoBorders) Say(" ============ Nouveau message : !SetFyr ============= ", m_n);
      if (problem == BorderProblem::kNotOneLoop) Say(" ============ Nouveau message NbScans != 1 ============= ", m_n);
      if (problem == BorderProblem::kNoPoints) Say(" ============ Nouveau message ============= ", m_n);
      if (problem != BorderProblem::kNone) return false;
      if (TrimChords(m_meshed.Get(), m_loop, m_positions, m_n) == 0) return true;
    }
  }
  /// One trimming pass.
  bool TrimOnce() {
    if (!ReadLoop(false)) return false;
    TrimChords(m_meshed.Get(), m_loop, m_positions, m_n);
    return true;
  }
  /// The border must be one loop that is the outline; `detailed` names a missing border too.
  bool Check(bool detailed) {
    if (!ReadLoop(detailed)) return false;
    std::vector<int> q;
    if (LoopIsTheOutline(m_loop, m_positions, m_n, q)) return true;
    Say(" ============ On doit avoir le meme bord de la face ============= ", m_n);
    return false;
  }
  /// The triangles as outline positions, in triangle order.
  std::vector<std::array<int, 3>> Triangles() const {
    std::vector<std::array<int, 3>> triangles;
    for (int t = 1; t <= m_meshed->GetNbTriangles(true); ++t) {
      int c[3];
      if (m_meshed->GetTriangle(t, c))
        triangles.push_back({PositionOf(m_positions, c[0]), PositionOf(m_positions, c[1]), PositionOf(m_positions, c[2])});
    }
    return triangles;
  }
  const std::vector<int>& Positions() const { return m_positions; }

private:
  bool ReadLoop(bool detailed) {
    const BorderProblem problem = BorderLoop(m_protected, m_meshed.Get(), m_loop);
    if (detailed && problem == BorderProblem::kNoBorders) Say(" ============ Error In FreeEdges ============= ", m_n);
    if (problem == BorderProblem::kNotOneLoop) Say(" ============ On doit avoir un seul bord ============= ", m_n);
    return problem == BorderProblem::kNone;
  }

  QVRGeoFactory* m_protected;
  int m_n;
  const QVRMathPoint* m_outline;
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> m_meshed;
  std::unique_ptr<QVRTqmPolygonSession> m_session;  // closed before the mesh is removed
  std::vector<int> m_positions, m_loop;
};

}  // namespace

QVRDylDiag QVRTqmBaseMeshServices::RegularizeFace1(QVRGeoFactory* factory, int n, QVRMathPoint* outline,
                                                   QVRRawCollint& indexTable, int& nbTriangles,
                                                   QVRRawCollint& triangles) {
  if (!outline) {
    QVRTqmReportBadInput("RegularizeFace1", "no outline");
    return QVRDylDiag_NullFaceArgument;
  }
  if (!factory || n < 3) {
    QVRTqmReportBadInput("RegularizeFace1", factory ? "fewer than three outline points" : "no factory");
    return QVRDylDiag_MissingArgument;
  }
  QVRGeoFactory* protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  if (!protectedFactory) return QVRDylDiag_NullFaceArgument;
  const double resolution = factory->GetResolution();
  for (int i = 0; i < n; ++i) {
    const double d2 = outline[i].SquareDistanceTo(outline[(i + 1) % n]);
    QVRPWXOutput* out = QVRTqmServicesOut();
    if (out && d2 < resolution * resolution) *out << " Edge nulle sur la face : " << d2 << "\n";
  }
  OutlineTriangulation meshed(factory, protectedFactory, n, outline);
  if (!meshed.IsUsable(true) || !meshed.TrimAll() || !meshed.Check(true)) return QVRDylDiag_MissingArgument;
  QVRRawCollint table, list;
  for (size_t v = 1; v < meshed.Positions().size(); ++v) table.Append(meshed.Positions()[v]);
  const std::vector<std::array<int, 3>> found = meshed.Triangles();
  for (const std::array<int, 3>& t : found) {
    for (int p : t) list.Append(p);
    list.Append(-1);
  }
  indexTable.Swap(table);
  triangles.Append(list);
  nbTriangles += static_cast<int>(found.size());
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmBaseMeshServices::RegularizeFace(QVRGeoFactory* factory, QVRDylMesh* mesh, QVRDylFace* face) {
  if (!mesh) {
    QVRTqmReportBadInput("RegularizeFace", "no mesh");
    return QVRDylDiag_MissingMesh;
  }
  if (!face || !factory || face->IsRemoved() || face->GetMesh() != mesh) {
    QVRTqmReportBadInput("RegularizeFace", !factory ? "no factory" : "no face of the mesh");
    return QVRDylDiag_NullFaceArgument;
  }
  QVRGeoFactory* protectedFactory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(factory);
  if (!protectedFactory) return QVRDylDiag_NullFaceArgument;
  const int n = face->GetNbEdges();
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "Régularisation d'une face de degré " << n << "\n";
  std::vector<QVRMathPoint> outline;
  QVRListPtrQVRDylVertex corners;
  for (int i = 1; i <= n; ++i) {
    QVRDylVertex* v = face->GetVertex(i);
    if (!v) return QVRDylDiag_MissingVertex;
    outline.push_back(v->GetPoint());
    corners.Append(v);
  }
  if (n < 3) return QVRDylDiag_MissingArgument;
  QVRListValQVRKyvQDOQuadrangle records;
  {
    OutlineTriangulation meshed(factory, protectedFactory, n, outline.data());
    if (!meshed.IsUsable(false) || !meshed.TrimOnce() || !meshed.Check(false)) return QVRDylDiag_MissingArgument;
    for (const std::array<int, 3>& t : meshed.Triangles()) records.Append({t[0], t[1], t[2]});
  }
  // The face goes only now; when the mesh refuses its triangles it is made again on its edges.
  QVRListPtrQVRDylEdge* edges = nullptr;
  face->GetEdges(edges);
  const QVRListPtrQVRDylEdge loop = edges ? *edges : QVRListPtrQVRDylEdge();
  QVRDylFace* removed = face;
  const QVRDylDiag removal = mesh->RemoveFace(removed);
  if (removal != QVRDylDiag_OK) return removal;
  QVRKyvQuadDecompositionToFacesOperator replacement(mesh, corners, records);
  const QVRDylDiag diag = replacement.Run();
  if (diag != QVRDylDiag_OK) {
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << "@@@@ Erreur dans QVRKyvQuadDecompositionToFacesOperator::Run(), Diag = " << ToString(diag) << "\n";
    mesh->CreateFace(loop);
    return diag;
  }
  mesh->Check();
  return QVRDylDiag_OK;
}

// Border snap: triangles that bring a border of the base mesh out to the polygon hole it cuts across.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmBaseMeshBorders.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRDylMesh.h"
#include "QVRDylNormalFace.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGetHolesOper.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

struct PolygonHoles {
  std::vector<QVRRawCollint> loops;
  /// Vertex number -> (hole, 1-based position) of its first occurrence.
  std::unordered_map<int, std::pair<int, int>> where;
};

bool FindHoles(QVRFyrPolygon* polygon, PolygonHoles& holes) {
  QVRIPolyMesh* raw = nullptr;
  const bool viewed = polygon->GetPolyMesh(raw, 0);
  const auto view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(raw);
  if (!viewed || !view) return false;
  QVRPolyGetHolesOper finder(view.Get());
  const int found = finder.Run();
  for (int k = 1; found > 0 && k <= finder.GetNbHoles(); ++k) {
    holes.loops.push_back(finder.GetHole(k));
    const QVRRawCollint& loop = holes.loops.back();
    for (int p = 1; p <= loop.Size(); ++p) holes.where.emplace(loop[p], std::make_pair(k - 1, p));
  }
  return !holes.loops.empty();
}

int NearestVertex(QVRFyrPolygon* polygon, const QVRMathPoint& p) {
  int vertex = -1;
  return NearestVertexOfLocatedCell_(polygon, p, vertex) == 0 ? vertex : -1;
}

// Positions in the hole loop of the stretch between positions a and b, the shorter way round the
// loop (the hole loops do not repeat their first vertex).
std::vector<int> HoleStretch(int a, int b, int size) {
  const int lo = std::min(a, b), hi = std::max(a, b);
  std::vector<int> stretch;
  if (hi - lo + 1 <= size - (hi - lo) + 1) {
    for (int p = lo; p <= hi; ++p) stretch.push_back(p);
  } else {
    for (int p = hi; p <= size; ++p) stretch.push_back(p);
    for (int p = 1; p <= lo; ++p) stretch.push_back(p);
  }
  return stretch;
}

}  // namespace

QVRDylDiag QVRTqmBaseMeshGeneration::SnapBorderToPolygonHoles(QVRDylMesh* mesh, QVRFyrPolygon* polygon) {
  if (!mesh || !polygon || !m_factory) return QVRDylDiag_NoMesh;
  const bool hasBorder = mesh->IsClosed() == 0;
  PolygonHoles holes;
  if (!FindHoles(polygon, holes)) return QVRDylDiag_NoMesh;
  QVRListPtrQVRDylEdge* list = nullptr;
  const int n = mesh->GetEdges(list);
  if (!list) return QVRDylDiag_MissingList;
  // The loops present now, each once: edges made by the snap are not revisited.
  const std::vector<QVRDylEdge*> edges(list->Vector().begin(), list->Vector().begin() + n);
  std::unordered_set<const QVRDylEdge*> visited;
  for (size_t i = 0; hasBorder && i < edges.size(); ++i) {
    QVRDylEdge* seed = edges[i];
    if (!seed || seed->IsRemoved() || seed->GetTag() != QVRDylEdge::kBorderTag || visited.count(seed)) continue;
    QVRListPtrQVRDylEdge loop;
    if (ComputeBorderOfEdges_(seed, loop, mesh) != QVRDylDiag_OK) break;
    visited.insert(loop.Vector().begin(), loop.Vector().end());
    int hole = -1;
    for (QVRDylEdge* e : loop.Vector()) {
      QVRDylVertex* start = e ? e->GetStartVertex() : nullptr;
      auto at = start ? holes.where.find(NearestVertex(polygon, start->GetPoint())) : holes.where.end();
      if (at != holes.where.end()) {
        hole = at->second.first;
        break;
      }
    }
    if (hole < 0) continue;
    for (QVRDylEdge* e : loop.Vector()) SnapBorderEdge(mesh, polygon, e, holes.loops[hole]);
  }
  return mesh->Check();
}

// One border edge against the stretch of its polygon hole: a triangle to the farthest hole vertex
// when the hole bulges out beyond the snap distance.
void QVRTqmBaseMeshGeneration::SnapBorderEdge(QVRDylMesh* mesh, QVRFyrPolygon* polygon, QVRDylEdge* e,
                                              const QVRRawCollint& hole) {
  QVRDylFace* face = e ? (e->GetFirstFace() ? e->GetFirstFace() : e->GetSecondFace()) : nullptr;
  if (!face) return;
  // The edge is read against its face's orientation, so that the outside of the mesh lies on the
  // left of A -> B seen along the face's normal.
  QVRDylVertex* va = e->GetEndVertex(face);
  QVRDylVertex* vb = e->GetStartVertex(face);
  if (!va || !vb) return;
  const QVRMathPoint& a = va->GetPoint();
  const QVRMathPoint& b = vb->GetPoint();
  const QVRMathVector normal = NormalFace(face);
  const int pa = hole.Locate(NearestVertex(polygon, a));
  const int pb = hole.Locate(NearestVertex(polygon, b));
  if (pa == 0 || pb == 0) return;
  const double margin = 10.0 * m_factory->GetResolution(0);
  const QVRMathVector ab = b - a;
  const double length = ab.SquareNorm();
  double best = 0.0;
  QVRMathPoint farthest;
  for (int p : HoleStretch(pa, pb, hole.Size())) {
    QVRMathPoint q;
    if (!polygon->GetVertexCoordinates(hole[p], q)) continue;
    double t = length > 0.0 ? (q - a).Dot(ab) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (std::fabs(t) < margin || std::fabs(t - 1.0) < margin) continue;
    const double d = q.SquareDistanceTo(a + ab * t);
    if (d > best) {
      best = d;
      farthest = q;
    }
  }
  if (!(std::sqrt(best) > m_snapDistance)) return;
  QVRMathVector c = ab.Cross(farthest - a);
  if (!(normal.Dot(c) > 0.0)) return;
  c.Normalize();
  if (!(normal.GetAngleTo(c) < QVRPI * 0.25)) return;
  QVRDylVertex* apex = mesh->CreateVertex(farthest);
  if (!apex) return;
  QVRDylEdge* first = mesh->CreateEdge(vb, apex);
  QVRDylEdge* second = first ? mesh->CreateEdge(apex, va) : nullptr;
  QVRListPtrQVRDylEdge loop;
  loop.Append(e);
  loop.Append(first);
  loop.Append(second);
  // A refused triangle leaves no lone vertex or edges behind.
  if (!second || !mesh->CreateFace(loop)) mesh->RemoveVertex(apex);
}

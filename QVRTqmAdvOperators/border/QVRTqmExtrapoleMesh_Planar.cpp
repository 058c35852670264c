/*
 * Builds the extrapolated polygon and base mesh of a patch by one of two routes, passing data from
 * step to step through m_results and m_options. PlanarRun copies the input polygon, seeds it far
 * from its border, flattens it, takes the extended domain as the final polygon and maps a regular
 * grid onto that. ElementaryRun starts from a final polygon that is already present, takes its
 * seed from the two constraints or from the border, and keeps the base mesh only if it reaches the
 * patch's border. Zero means success throughout, and both runs turn a failing step into 1.
 */
#include "QVRTqmExtrapoleMesh.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmFlowGeometry.h"
#include "QVRTqmPolygonBorderLoops.h"

#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPolyMeshSubdivisionMappingOperator.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRDylCreateMeshFromGridOperator.h"
#include "QVRDylEdge.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;
using QVRTqmExtrapoleSteps::Say;

// Centroid of the first triangle around the vertex; its first corner goes to `corner`.
bool FirstTriangleCentroid(QVRFyrPolygon* polygon, int vertex, QVRMathPoint& centroid, int& corner) {
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(vertex, around);
  int c[3];
  // Collections here are indexed from 1, so around[1] is the first triangle. Both outputs are
  // written only on success; a vertex without a triangle leaves them untouched. Corners (0,0,0),
  // (3,0,0) and (0,3,0) give the centroid (1,1,0).
  if (around.Size() < 1 || !polygon->GetTriangle(around[1], c)) return false;
  double sum[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k) {
    const QVRMathPoint p = PositionOf(polygon, c[k]);
    for (int d = 0; d < 3; ++d) sum[d] += p[d];
  }
  centroid = QVRMathPoint(sum[0] / 3.0, sum[1] / 3.0, sum[2] / 3.0);
  corner = c[0];
  return true;
}

// The index i runs from 1 to GetNbVertices(); no bound is checked here, so callers test the count
// first.
int VertexAt(const QVRTqmP2QConstraint* c, int i) {
  const QVRRawCollint* vertices = nullptr;
  c->GetVerticesNum(vertices);
  return (*vertices)[i];
}

// A copy of the entry's vertex numbers, value and closed flag; null without memory.
QVRTqmP2QConstraint* CopyConstraint(QVRTqmP2QConstraint& entry) {
  auto* copy = new (std::nothrow) QVRTqmP2QConstraint();
  if (!copy) return nullptr;
  for (int i = 1; i <= entry.GetNbVertices(); ++i) copy->AddVertex(VertexAt(&entry, i));
  copy->SetValue(entry.GetValue());
  if (entry.IsClosed()) copy->SetClosed(true);
  return copy;
}

// Whether the base mesh reaches the whole border of the patch: every border vertex of the patch
// lies within a quarter of the mean edge length of a border edge of the base mesh (a chord of a
// curved border departs from it by less). A base mesh that leaves
// part of the patch uncovered leaves a stretch of the patch's border farther than that.
bool ReachesTheBorder(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  // An empty mesh covers nothing, and leaving here also keeps the division by edges->Size() below
  // away from zero.
  if (!edges || edges->Size() == 0) return false;
  std::vector<std::pair<QVRMathPoint, QVRMathPoint>> sides;
  double total = 0.0;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e) continue;
    const QVRMathPoint& a = e->GetStartVertex()->GetPoint();
    const QVRMathPoint& b = e->GetEndVertex()->GetPoint();
    total += a.DistanceTo(b);
    if (e->IsOnBorder()) sides.emplace_back(a, b);
  }
  std::vector<QVRRawCollint> loops;
  QVRTqmPolygonSession session(polygon);
  // When the patch's loops cannot be read, the mesh passes only if it has no border edge either.
  if (QVRTqmReadBorderLoops(factory, polygon, loops) != 0) return sides.empty();
  // The mean is taken over the whole mesh, not only its border edges. With 100 edges totalling
  // 800, the mean is 8 and reach is 2, so a squared distance of up to 4 passes.
  const double reach = 0.25 * total / edges->Size();
  for (const QVRRawCollint& loop : loops)
    for (int v : loop.Vector()) {
      QVRMathPoint p;
      if (!polygon->GetVertexCoordinates(v, p)) continue;
      bool near = false;
      // One close side is enough for a vertex, while one vertex without any close side rejects the
      // whole mesh. If sides is empty, the first border vertex with readable coordinates already
      // fails.
      for (const auto& [a, b] : sides)
        if (PointSegmentSquareDistance(1.0, p, a, b) <= reach * reach) {
          near = true;
          break;
        }
      if (!near) return false;
    }
  return true;
}

}  // namespace

// Switches to the elementary case and stores private copies of the two constraints, so the results
// do not depend on the caller's entries. Any list that does not hold exactly two entries sets only
// the flag and leaves the stored constraints as they were.
void QVRTqmExtrapoleMesh::SetElementaryCase(QVRListPtrQVRTqmP2QConstraint* constraints) {
  m_options->elementary = true;
  if (!constraints || constraints->Size() != 2) return;
  Results& r = *m_results;
  QVRTqmP2QConstraint** made[2] = {&r.firstConstraint, &r.secondConstraint};
  for (int k = 0; k < 2; ++k) {
    QVRTqmP2QConstraint* entry = (*constraints)[k + 1];
    if (!entry) continue;
    // Only copies made here earlier may be released; constraints that the results do not own are
    // just replaced.
    if (*made[k] && r.constraintsOwned) (*made[k])->Release();
    *made[k] = CopyConstraint(*entry);
    if (k == 0 && (!*made[k] || entry->GetNbVertices() < 1)) return;
  }
  r.constraintsOwned = true;
}

// The vertex of the polygon farthest from its largest border is the flow seed; the seed point is
// its located point, or the centroid of its first triangle when it lands on a vertex.
int QVRTqmExtrapoleMesh::ComputeFlowSeedFarFromBorder(QVRFyrPolygon* polygon) {
  Results& r = *m_results;
  QVRTqmPolygonSession session(polygon);
  QVRRawCollint border;
  if (ComputeLargestBorder_(m_factory, polygon, border) != 0) return 1;
  // Starting below zero lets a patch whose vertices all lie on the border, at distance 0, still
  // yield a seed.
  double farthest = -1.0;
  int seed = -1;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    if (!polygon->IsAVertex(v)) continue;
    double p[3];
    polygon->GetVertexCoordinates(v, p);
    int nearest = 0;
    // This is a max-min search: each vertex counts with its distance to the closest border vertex.
    // For distances 0, 2, 5 and 5 the first vertex at 5 wins, because the comparison is strict.
    const double d = FindNearestVertex_(p, polygon, border, nearest);
    if (d > farthest) farthest = d, seed = v;
  }
  if (seed < 1) return 1;
  r.flowSeedVertex = seed;
  QVRMathPoint point = PositionOf(polygon, seed), foot;
  int kind = -1, number = 0, second = 0;
  if (polygon->LocatePoint(foot, point, kind, number, second, 0.0) < 0) return 1;
  int corner = 0;
  // A kind of 0 means the point fell on a vertex. Only the seed point then moves to the centroid;
  // flowSeedVertex remains the farthest vertex, unlike in ElementaryRun.
  if (kind != 0) point = foot;
  else if (!FirstTriangleCentroid(polygon, number, point, corner)) return 1;
  r.flowSeedPoint = point;
  return 0;
}

// The order matters: each step reads what earlier ones left in the results, and the first failure
// ends the run. The input polygon is only copied from; the seed is computed on the copy in
// r.polygon.
int QVRTqmExtrapoleMesh::PlanarRun() {
  Results& r = *m_results;
  if (!m_inputPolygon || !m_factory) return 1;
  if (r.polygon) m_factory->Remove(r.polygon, 1);
  // Cleared right after removal, so that the test after the copy cannot mistake the removed
  // polygon for a new one.
  r.polygon = nullptr;
  if (CopyFyrPolygon_(m_factory, m_inputPolygon, r.polygon, 0) != 0 || !r.polygon) return 1;
  if (ComputeFlowSeedFarFromBorder(r.polygon) != 0) return 1;
  if (Flatten(m_options->ratio, &m_options->planarPlane) != 0) return 1;
  // Two options end the run early with success: only2D stops after the flattening, and without
  // computeSubdivision the run stops once the extrapolated polygon and its constraints exist.
  if (m_options->only2D) return 0;
  if (PlanarExtrapoleByBaryCoords() != 0) return 1;
  if (!m_options->computeSubdivision) return 0;
  if (PlanarGenerateBaseMesh() != 0 || !r.finalPolygon) return 1;
  ComputeAreaOfMesh(r.finalPolygon, r.numberOfHoles, r.resultArea);
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " Area Of Polygon = " << r.resultArea << "       , NbOfHoles = " << r.numberOfHoles
         << "\n";
  return 0;
}

// The extended domain lies in the patch's plane: it becomes the extrapolated polygon as it is, with
// the two border constraints on its sides u = umin and u = umax.
int QVRTqmExtrapoleMesh::PlanarExtrapoleByBaryCoords() {
  Results& r = *m_results;
  if (!m_factory || !r.polygon || !r.domainPolygon) return 1;
  QVRTqmPolygonSession session(r.domainPolygon);
  GiveBackFinalPolygon();
  r.finalPolygon = m_factory->CreateFyrPolygon();
  if (!r.finalPolygon) return 1;
  // Translates vertex numbers of the domain into those of the final polygon. Numbers start at 1,
  // hence the extra slot, and gaps in the numbering keep 0. Triangles can be added only after
  // every vertex has its entry.
  std::vector<int> finalOf(r.domainPolygon->GetMaxVertexNumber() + 1, 0);
  for (int v = 1; v <= r.domainPolygon->GetMaxVertexNumber(); ++v)
    if (r.domainPolygon->IsAVertex(v)) finalOf[v] = r.finalPolygon->AddPoint(PositionOf(r.domainPolygon, v));
  for (int t = 1; t <= r.domainPolygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (r.domainPolygon->IsATriangle(t) && r.domainPolygon->GetTriangle(t, c))
      r.finalPolygon->AddTriangle(finalOf[c[0]], finalOf[c[1]], finalOf[c[2]]);
  }
  r.finalPolygon->Finalize();
  r.finalPolygon->Compact();
  QVRRawCollint border;
  const int found = ComputeLargestBorder_(m_factory, r.domainPolygon, border);
  if (found != 0) {
    Say(" Pb dans ComputeLargestBoundary ----------------------- ");
    return found;
  }
  // A corner that cannot be located stays -1, and the constraints are then refused.
  int corners[4];
  // A failed corner does not end the loop, so the remaining corners are still located and each
  // failure is reported.
  for (int k = 0; k < 4; ++k)
    if (NearestVertexOfLocatedCell_(r.domainPolygon, r.domainCorners[k], corners[k]) != 0 || corners[k] < 1) {
      corners[k] = -1;
      Say(" Pb dans generation de contraintes ----------------------- ");
    } else {
      r.borderCorners[k] = PositionOf(r.domainPolygon, corners[k]);
    }
  // The border and corners are still in the domain's numbering, so finalOf goes along to translate
  // them.
  return LayArcConstraints(border, corners, finalOf);
}

// Lays a regular grid over the rectangle umin..umax by vmin..vmax in the domain plane, makes the
// base mesh from it and, if there is a final polygon, maps the mesh onto that polygon.
int QVRTqmExtrapoleMesh::PlanarGenerateBaseMesh() {
  Results& r = *m_results;
  Options& o = *m_options;
  Say(" PlanarGenerateBaseMesh ");
  const double du = r.umax - r.umin, dv = r.vmax - r.vmin;
  const int n = std::max(o.numberOfFlowsGrd, o.numberOfFlowsIso);
  // The longer side gets n points and the shorter one a proportional share, rounded up from a
  // fraction of about 0.3. With n = 8, du = 10 and dv = 4, the share is 3.2, plus 0.7 makes 3.9,
  // cut to 3; with dv = 4.5 it is 3.6, giving 4.
  int nbU = n, nbV = n;
  if (du > dv) nbV = static_cast<int>(dv / du * n + 0.7);
  else nbU = static_cast<int>(du / dv * n + 0.7);
  // Two points per direction are the minimum, since the steps below divide by nbU - 1 and nbV - 1.
  nbU = std::max(nbU, 2);
  nbV = std::max(nbV, 2);
  // The options now hold the adjusted counts. A later run takes their maximum again, so 8 and 3
  // still start from 8.
  o.numberOfFlowsGrd = nbU;
  o.numberOfFlowsIso = nbV;
  std::vector<double> points;
  points.reserve(3 * static_cast<std::size_t>(nbU) * nbV);
  for (int j = 0; j < nbV; ++j)
    for (int i = 0; i < nbU; ++i) {
      // Points are stored row by row with u running fastest, matching the nbV, nbU order given to
      // the grid operator. Both ends are included: with nbU = 3, u takes umin, the middle and
      // umax.
      const QVRMathPoint p = r.domainPlane.EvalPoint(r.umin + du * i / (nbU - 1), r.vmin + dv * j / (nbV - 1));
      points.insert(points.end(), {p[0], p[1], p[2]});
    }
  QVRTqmRefHolder<QVRDylMesh> grid;
  {
    QVRDylCreateMeshFromGridOperator gridOperator(points.data(), nbV, nbU);
    if (gridOperator.Run() == QVRDylDiag_OK) grid = QVRTqmRefHolder<QVRDylMesh>::Adopt(gridOperator.GetMesh());
  }
  if (!grid) return 1;
  if (grid->CheckValidity() != QVRDylDiag_OK) return 2;
  // The old mapping was built on the old base mesh, so it goes before that mesh is replaced.
  r.mapping.Reset();
  r.baseMesh = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(grid.Get(), 0));
  if (!r.baseMesh) return 1;
  // Without a final polygon the base mesh alone counts as success here; PlanarRun tests for the
  // polygon itself and fails in that case.
  if (!r.finalPolygon) return 0;
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(r.finalPolygon);
  if (!view) {
    QVRTqmBorderAlwaysOut() << " Pb dans GetPolyMesh de mapping " << "\n";
    return 1;
  }
  auto* mapping = new (std::nothrow) QVRTqmPolyMeshSubdivisionMappingOperator(r.baseMesh.Get(), *view.Get());
  if (!mapping) return -666;
  // Ownership passes to the results before the setup and Run, so none of the later returns has to
  // delete the operator.
  r.mapping = QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(mapping);
  mapping->SetProjectVerticesOnPolyMesh();
  mapping->SetTolParameters(m_factory->GetToleranceObject());
  const QVRDylDiag diag = mapping->Run();
  if (diag != QVRDylDiag_OK) {
    QVRTqmBorderAlwaysOut() << "@@@@ Erreur dans QVRTqmPolyMeshSubdivisionMappingOperator::Run(), Diag = "
                            << ToString(diag) << "\n";
    return 1;
  }
  return 0;
}

// The flow seed of the elementary road: away from the given constraints, or on the largest border
// when a constraint is missing.
int QVRTqmExtrapoleMesh::ElementarySeed() {
  Results& r = *m_results;
  QVRFyrPolygon* polygon = r.finalPolygon;
  QVRRawCollint border;
  if (!r.firstConstraint || !r.secondConstraint) {
    if (ComputeLargestBorder_(m_factory, polygon, border) != 0 || border.Size() < 2) return 1;
    r.firstBorderVertices.Append(border);
    m_options->circularMode = true;
    // The size test above guarantees border[1] and border[2]. The seed point is the midpoint
    // between these two neighbours rather than a vertex.
    r.flowSeedVertex = border[1];
    const QVRMathPoint a = PositionOf(polygon, border[1]), b = PositionOf(polygon, border[2]);
    r.flowSeedPoint = QVRMathPoint((a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0);
    return 0;
  }
  if (r.firstConstraint->GetNbVertices() < 1 || r.secondConstraint->GetNbVertices() < 1) return 1;
  // Constraint vertex numbers are looked up in the final polygon, so they must follow its
  // numbering.
  std::vector<QVRMathPoint> positions;
  for (QVRTqmP2QConstraint* c : {r.firstConstraint, r.secondConstraint})
    for (int i = 1; i <= c->GetNbVertices(); ++i) positions.push_back(PositionOf(polygon, VertexAt(c, i)));
  const bool closedMesh = polygon->IsClosed213();
  // Two closed constraints on an open polygon take their seed from the first constraint instead of
  // from the farthest vertex. The test for two vertices protects the read of its second one below.
  if (r.firstConstraint->IsClosed() && r.secondConstraint->IsClosed() && !closedMesh &&
      r.firstConstraint->GetNbVertices() >= 2) {
    if (ComputeLargestBorder_(m_factory, polygon, border) != 0) return 1;
    r.firstBorderVertices.Append(border);
    m_options->circularMode = true;
    const QVRMathPoint a = PositionOf(polygon, VertexAt(r.firstConstraint, 1));
    const QVRMathPoint b = PositionOf(polygon, VertexAt(r.firstConstraint, 2));
    // The point lies two thirds of the way from a to b: coordinates 0 and 3 give 2. No seed vertex
    // is chosen in this branch.
    r.flowSeedPoint = QVRMathPoint((a[0] + 2 * b[0]) / 3.0, (a[1] + 2 * b[1]) / 3.0, (a[2] + 2 * b[2]) / 3.0);
    return 0;
  }
  double farthest = -1.0;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    if (!polygon->IsAVertex(v)) continue;
    const QVRMathPoint p = PositionOf(polygon, v);
    double nearest = std::numeric_limits<double>::max();
    // Squared distances keep the same order as true ones, so no root is needed. A vertex whose
    // closest constraint point is at 9 beats one at 4.
    for (const QVRMathPoint& q : positions) nearest = std::min(nearest, p.SquareDistanceTo(q));
    if (nearest > farthest) farthest = nearest, r.flowSeedVertex = v, r.flowSeedPoint = p;
  }
  if (closedMesh) m_options->circularMode = true;
  return 0;
}

int QVRTqmExtrapoleMesh::ElementaryRun() {
  Results& r = *m_results;
  if (!r.finalPolygon) return 1;
  {
    QVRTqmPolygonSession session(r.finalPolygon);
    if (ElementarySeed() != 0) return 1;
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    // A failed location is tolerated, and the seed from ElementarySeed then stays in use.
    if (r.finalPolygon->LocatePoint(foot, r.flowSeedPoint, kind, number, second, 0.0) >= 0) {
      if (kind != 0) {
        r.flowSeedPoint = foot;
        r.flowSeedVertex = number;
      } else {
        QVRMathPoint centroid;
        int corner = 0;
        // The seed moves off the vertex into its first triangle, and the seed vertex becomes that
        // triangle's first corner, which may be a different vertex. Without a triangle both stay
        // as they were.
        if (FirstTriangleCentroid(r.finalPolygon, number, centroid, corner))
          r.flowSeedPoint = centroid, r.flowSeedVertex = corner;
      }
    }
  }
  // The polygon session has ended with the block above; ReachesTheBorder opens its own.
  if (GenerateBaseMesh() != 0) return 1;
  if (ReachesTheBorder(m_factory, r.finalPolygon, r.baseMesh.Get())) return 0;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << "@@@@ ElementaryRun : the base mesh does not cover the patch\n";
  // A rejected mesh is dropped with its mapping, so the results hold neither when the run returns
  // 1 here.
  r.baseMesh.Reset();
  r.mapping.Reset();
  return 1;
}

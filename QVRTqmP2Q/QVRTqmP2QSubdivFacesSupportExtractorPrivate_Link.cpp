// Faces-support extraction: links of the base mesh's vertices to the intersection points and of
// its faces to the domains of the cut working mesh.

#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

#include "QVRTqmP2QMappingDomain.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPlatformGuard.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXDebug.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyMeshProjectionOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>

namespace {

// Uniform grid of points with cells as wide as the search radius: the points within the radius
// of a query lie in the 27 cells around it.
class PointGrid {
public:
  // Keeps a reference to the points, so the caller's vector must outlive the grid and stay
  // unchanged. A radius of zero would make Cell divide by zero, so the cell width falls back to 1;
  // the distance test in Near still limits the result to the radius asked for.
  PointGrid(const std::vector<QVRMathPoint>& points, double radius)
      : m_points(points), m_cell(radius > 0.0 ? radius : 1.0) {
    for (int k = 0; k < static_cast<int>(points.size()); ++k) m_cells[Key(Cell(points[k], 0), Cell(points[k], 1), Cell(points[k], 2))].push_back(k);
  }
  /// Points within the squared radius of p, in increasing index.
  void Near(const QVRMathPoint& p, double squareRadius, std::vector<int>& out) const {
    // The caller's list is reused from query to query, so the old content is dropped first. The
    // squared radius must not exceed the square of the cell width, otherwise points within reach
    // could lie beyond the 27 cells visited.
    out.clear();
    const std::int64_t c[3] = {Cell(p, 0), Cell(p, 1), Cell(p, 2)};
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          // Different cells can hash to the same key and then share one bucket. The exact distance
          // test below rejects the strangers, so a collision costs time but does not let in a
          // point that is too far away.
          auto it = m_cells.find(Key(c[0] + dx, c[1] + dy, c[2] + dz));
          if (it == m_cells.end()) continue;
          for (int k : it->second)
            if (m_points[k].SquareDistanceTo(p) <= squareRadius) out.push_back(k);
        }
    // Buckets are visited in cell order, not index order. MatchVerticesToIntersectionPoints keeps
    // the first of several equally near points, so without this sort a tie would be settled by the
    // position of the cells instead of the order of the list.
    std::sort(out.begin(), out.end());
  }

private:
  std::int64_t Cell(const QVRMathPoint& p, int axis) const {
    // floor rather than a plain cast: a cast rounds towards zero and would merge the cells on both
    // sides of it. With a cell width of 2, the coordinate -0.5 falls in cell -1 and 0.5 in cell 0,
    // while a cast would put both in cell 0.
    return static_cast<std::int64_t>(std::floor(p[axis] / m_cell));
  }
  static std::int64_t Key(std::int64_t x, std::int64_t y, std::int64_t z) {
    return (x * 73856093) ^ (y * 19349663) ^ (z * 83492791);
  }

  const std::vector<QVRMathPoint>& m_points;
  double m_cell;
  std::unordered_map<std::int64_t, std::vector<int>> m_cells;
};

// Distinct positive domains of the triangles around a working-mesh vertex (none for 0).
std::vector<int> DomainsAround(QVRIPolyMesh& mesh, const QVRPolyAttributeDomains& domains, int vertex) {
  // An unmatched vertex, stored as 0, ends with an empty list. That is how it reaches the caller:
  // the intersection over the corners becomes empty and the face is put aside.
  std::vector<int> result;
  QVRRawCollint around;
  if (vertex < 1 || !mesh.GetTrianglesAroundVertex(vertex, around)) return result;
  for (int i = 1; i <= around.Size(); ++i) {
    const int d = domains.GetDomainOfTriangle(around[i]);
    if (d > 0 && std::find(result.begin(), result.end(), d) == result.end()) result.push_back(d);
  }
  return result;
}

}  // namespace

// Runs the linking steps in the order their results are needed: ranks, vertex matches, simple
// domains, then shared domains for the faces left over. The per-face arrays m_faceDomains and
// m_onNeighbourDomain are written by index and not resized along the way, so they must already
// hold one entry per face. A nonzero diagnostic stops the chain at once.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::LinkDylFaceAndPolyDomains() {
  if (!m_baseMesh) return QVRDylDiag_NoMesh;
  if (!m_domains || !m_workingMesh || !HasSplitOperator()) return QVRDylDiag_NoMemory;
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  m_baseMesh->GetFaces(faces);
  m_baseMesh->GetVertices(vertices);
  if (!faces || !vertices) return QVRDylDiag_MissingList;
  // These ranks index every per-vertex and per-face array here and in the mapping operator.
  for (int k = 1; k <= vertices->Size(); ++k) {
    if (!(*vertices)[k]) return QVRDylDiag_MissingVertex;
    (*vertices)[k]->SetCellRank(nullptr, k);
  }
  // Null faces are passed over here because only ranks are handed out; LinkSimpleDomains refuses
  // them afterwards with QVRDylDiag_FaceRefused.
  for (int k = 1; k <= faces->Size(); ++k)
    if ((*faces)[k]) (*faces)[k]->SetCellRank(nullptr, k);

  if (QVRDylDiag diag = MatchVerticesToIntersectionPoints()) return diag;
  std::vector<QVRDylFace*> putAside;
  if (QVRDylDiag diag = LinkSimpleDomains(putAside)) return diag;
  // When each face found a simple domain, the shared stage is skipped entirely, even if some
  // domains of the working mesh were taken by no face. Otherwise the order matters: the assignment
  // projects on the supports that LinkSharedDomains puts in m_sharedList.
  if (!putAside.empty()) {
    if (QVRDylDiag diag = LinkSharedDomains(putAside)) return diag;
    if (QVRDylDiag diag = AssignFacesToSharedDomains(putAside)) return diag;
  }
  return CheckFaceDomains();
}

// Each base vertex, in rank order, takes the nearest intersection point not taken yet when it
// lies within the tolerance (the first in list order on equal distances).
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MatchVerticesToIntersectionPoints() {
  // Greedy matching without backtracking: a vertex of lower rank may take a point that lies nearer
  // to a later vertex, which then gets its next nearest free point within the tolerance, or none.
  // Changing the rank order can therefore change the matches.
  const QVRRawCollint* points = GetIntersectionPoints();
  if (!points) return QVRDylDiag_MissingList;
  std::vector<QVRMathPoint> positions(points->Size());
  for (int k = 1; k <= points->Size(); ++k) m_workingMesh->GetVertexPosition((*points)[k], positions[k - 1]);
  // The tolerance is a squared distance. The grid needs the plain radius for its cell width, hence
  // the square root, while the query and the comparisons stay in squared distances.
  const double tolerance = GetMatchingSquareTolerance();
  const PointGrid grid(positions, std::sqrt(tolerance));
  std::vector<unsigned char> taken(positions.size(), 0);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  const int count = m_baseMesh->GetVertices(vertices);
  // One entry per base vertex, at index rank - 1. Zero means that no intersection point was found,
  // and the later passes test for it.
  m_vertexIntersections.assign(count, 0);
  std::vector<int> near;
  for (int k = 1; k <= count; ++k) {
    QVRDylVertex* vertex = (*vertices)[k];
    const QVRMathPoint p = vertex->GetPoint();
    grid.Near(p, tolerance, near);
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i : near)
      if (!taken[i] && positions[i].SquareDistanceTo(p) < bestDistance) {
        best = i;
        bestDistance = positions[i].SquareDistanceTo(p);
      }
    if (best < 0) {
      QVRTqmP2QAlwaysOut() << "/!\\ impossible d'identifier le point multiple associé au vertex #"
                           << vertex->GetIdentifier() << "\n";
      // A missing match is reported but is not an error. The entry stays 0, which makes the faces
      // around this vertex fail the simple test and go on to the shared domains.
      continue;
    }
    taken[best] = 1;
    // best counts from 0 in positions while the collection counts from 1, so best = 4 reads
    // points[5]. What is stored is the vertex number in the working mesh, not the position in the
    // list.
    m_vertexIntersections[k - 1] = (*points)[best + 1];
  }
  // The matching is the last step here that needs the split operator. The list obtained from
  // GetIntersectionPoints is not read after this call; keep any new use of it above.
  DeleteSplitOperator();
  return QVRDylDiag_OK;
}

// A face whose corners all touch exactly one domain, a simple candidate, gets that domain.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::LinkSimpleDomains(std::vector<QVRDylFace*>& putAside) {
  QVRListPtrQVRDylFace* faces = nullptr;
  const int count = m_baseMesh->GetFaces(faces);
  std::vector<unsigned char> used(m_domainCount, 0);
  for (int k = 1; k <= count; ++k) {
    QVRDylFace* face = (*faces)[k];
    if (!face) return QVRDylDiag_FaceRefused;
    const int corners = face->IsQuad() ? 4 : 3;
    std::vector<int> common;
    for (int c = 1; c <= face->GetNbEdges(); ++c) {
      QVRDylVertex* vertex = face->GetVertex(c);
      if (!vertex) return QVRDylDiag_MissingVertex;
      // Only the first three or four corners decide the domain. Vertices beyond them are still
      // visited so that a null one is refused.
      if (c > corners) continue;
      const int point = m_vertexIntersections[vertex->GetCellRank(nullptr) - 1];
      std::vector<int> around = DomainsAround(*m_workingMesh.Get(), *m_domains.Get(), point);
      // The first corner supplies the candidates and the following ones can only remove some. With
      // the domains {3, 7}, {7, 9, 3}, {7} and {7, 2} around four corners, the list goes from {3,
      // 7} to {7} and the face gets domain 7.
      if (c == 1) {
        common = around;
      } else {
        common.erase(std::remove_if(common.begin(), common.end(),
                                    [&](int d) { return std::find(around.begin(), around.end(), d) == around.end(); }),
                     common.end());
      }
    }
    // A single common domain is not enough: one of kind 2 is put aside as well, and without a
    // message, since the warning below is meant for zero or several common domains. Domain numbers
    // start at 1, hence the - 1 in the lookups.
    if (common.size() == 1 && m_domainKinds[common[0] - 1] != 2) {
      m_simpleDomains.push_back(
          std::make_unique<QVRTqmP2QMappingDomain>(m_domains->GetTrianglesFromDomain(common[0]), 1));
      // m_simpleDomains owns the object and m_faceDomains only points to it. Growing the vector
      // moves the owning pointers, not the objects, so addresses stored for earlier faces stay
      // valid.
      m_faceDomains[k - 1] = m_simpleDomains.back().get();
      used[common[0] - 1] = 1;
      continue;
    }
    if (common.size() != 1)
      QVRTqmP2QAlwaysOut() << "/!\\ impossible de déterminer le support pour la face #" << face->GetIdentifier()
                           << ", IntersectionSize = " << static_cast<int>(common.size()) << "\n";
    putAside.push_back(face);
  }
  QVRTqmP2QAlwaysOut() << "Nbre de domaines 'Simple': " << static_cast<int>(m_simpleDomains.size()) << "\n";
  if (ReportsFacesWithoutDomain())
    QVRTqmP2QAlwaysOut() << "Nbre de faces sans domaine identifié: " << static_cast<int>(putAside.size()) << "\n";
  // The marks are handed over only after all faces have passed; LinkSharedDomains reads them to
  // find the domains that are still free.
  m_usedDomains.swap(used);
  return QVRDylDiag_OK;
}

// The domains no simple face took are grouped into connected patches, each a shared domain.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::LinkSharedDomains(const std::vector<QVRDylFace*>&) {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  QVRRawCollint candidates;
  // Whatever no simple face used is a candidate, whichever its kind, so a patch can mix domains of
  // different kinds.
  for (int d = 1; d <= m_domainCount; ++d)
    if (!m_usedDomains[d - 1]) candidates.Append(d);
  QVRPolyAttributeDomains* shared = nullptr;
  const QVRDylDiag diag = ExtractConnectedComponentsFromDomains(candidates, shared);
  if (diag != QVRDylDiag_OK || !shared) {
    out << "@@@@@ Erreur dans " << ClassName() << "::ExtractConnectedComponentsFromDomains(...), Diag = "
        << ToString(diag) << "\n";
    return diag != QVRDylDiag_OK ? diag : QVRDylDiag_NoMemory;
  }
  // The extraction returns a raw pointer that the caller owns. Adopting it at once leaves its
  // release to the member on the early returns below.
  m_sharedDomains = QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(shared);
  out << "Nbre de domaines 'Shared': " << shared->GetNbDomains() << "\n";
  for (int g = 1; g <= shared->GetNbDomains(); ++g) {
    // The holder releases the mesh if the copy fails. After success, Detach hands it to the
    // domain, whose support mesh it becomes.
    QVRTqmRefHolder<QVRIPolyMesh> support = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
    if (!support) return QVRDylDiag_NoMemory;
    QVRPolyMeshCopyOper copy;
    if (!copy.Run(m_workingMesh.Get(), shared->GetTrianglesFromDomain(g), support.Get())) {
      out << "@@@@ Erreur dans QVRPolyMeshCopyOper::Run()\n";
      return QVRDylDiag_OperationFailed;
    }
    // Type 2 marks a shared domain and type 1 a simple one; the mapping passes and
    // CheckFaceDomains choose their path by this value. Patch g ends up at index g - 1 of
    // m_sharedList.
    m_sharedList.push_back(std::make_unique<QVRTqmP2QMappingDomain>(shared->GetTrianglesFromDomain(g), 2));
    m_sharedList.back()->SetSupportMesh(support.Detach());
  }
  return QVRDylDiag_OK;
}

// Each face put aside goes to the shared support nearest to its corners (sum of the squared
// distances to their projections; the first on equal sums).
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::AssignFacesToSharedDomains(
    const std::vector<QVRDylFace*>& putAside) {
  // Operator s belongs to m_sharedList[s], so the index that wins the comparison also names the
  // domain. The operators are built once and serve all the faces put aside.
  std::vector<std::unique_ptr<QVRPolyMeshProjectionOperator>> projections;
  const QVRTolerance* tolerance = UsesProjectionTolerance() ? GetFactoryTolerance() : nullptr;
  for (const auto& domain : m_sharedList)
    projections.push_back(std::make_unique<QVRPolyMeshProjectionOperator>(domain->GetSupportMesh(), tolerance));
  for (QVRDylFace* face : putAside) {
    if (!face) return QVRDylDiag_FaceRefused;
    const int corners = face->GetNbEdges();
    double best = std::numeric_limits<double>::max();
    int bestIndex = -1;
    for (std::size_t s = 0; s < projections.size(); ++s) {
      double sum = 0.0;
      for (int c = 1; c <= corners; ++c) {
        QVRDylVertex* vertex = face->GetVertex(c);
        if (!vertex) return QVRDylDiag_MissingVertex;
        QVRMathPoint projected;
        if (projections[s]->ComputeProjection(vertex->GetPoint(), projected) == 0)
          sum += projected.SquareDistanceTo(vertex->GetPoint());
      }
      // The strict comparison keeps the first support on equal sums. If m_sharedList is empty, the
      // loop does not run, bestIndex stays -1 and the face is reported as an error below.
      if (sum < best) {
        best = sum;
        bestIndex = static_cast<int>(s);
      }
    }
    // A face that lies on no shared support (a border-snap triangle stands on the domain of the
    // face across its inner edge) goes to the nearest simple domain of a neighbour instead.
    if (bestIndex >= 0 && best > corners * GetMatchingSquareTolerance())
      if (QVRTqmP2QMappingDomain* neighbour = NearestNeighbourSimpleDomain(face, best)) {
        // Reached when the best sum exceeds one squared tolerance per corner and a neighbour does
        // strictly better. With three corners and a squared tolerance of 0.01, a sum of 0.05 is
        // above the limit of 0.03, so neighbours are tried; one with a sum of 0.02 wins, one with
        // 0.06 leaves the face on the shared support.
        m_faceDomains[face->GetCellRank(nullptr) - 1] = neighbour;
        // The flag keeps the face out of the flattening made for the domain's own face and sends
        // it to direct projection. It also stops this face from passing the borrowed domain on to
        // its own neighbours.
        m_onNeighbourDomain[face->GetCellRank(nullptr) - 1] = 1;
        continue;
      }
    if (bestIndex < 0) {
      QVRTqmP2QAlwaysOut() << "@@@@@ Erreur: impossible d'identifier le support 'Shared' pour la QVRDylFace #"
                           << face->GetIdentifier() << ", MinSquareDistance = " << best / corners
                           << " / MinSquareDistanceSharedDomainIndex = " << 0 << "\n";
      ShowDylFace(face, 15, 0, 0);
      return QVRDylDiag_OperationFailed;
    }
    m_faceDomains[face->GetCellRank(nullptr) - 1] = m_sharedList[bestIndex].get();
  }
  return QVRDylDiag_OK;
}

// On entry best is the sum to beat, and it is lowered only when a neighbour's domain beats it;
// otherwise the result is null and best is unchanged. Corners are used without a null test because
// the caller has already checked each one while projecting on the shared supports.
QVRTqmP2QMappingDomain* QVRTqmP2QSubdivFacesSupportExtractorPrivate::NearestNeighbourSimpleDomain(QVRDylFace* face,
                                                                                                 double& best) {
  QVRTqmP2QMappingDomain* nearest = nullptr;
  std::vector<const QVRTqmP2QMappingDomain*> seen;
  for (int k = 1; k <= face->GetNbEdges(); ++k) {
    const QVRDylFace* neighbour = face->GetNeighbourFace(k);
    const int rank = neighbour ? neighbour->GetCellRank(nullptr) : 0;
    if (rank < 1 || rank > static_cast<int>(m_faceDomains.size()) || m_onNeighbourDomain[rank - 1]) continue;
    QVRTqmP2QMappingDomain* domain = m_faceDomains[rank - 1];
    // Skips neighbours that are still without a domain or stand on a shared one. The list of
    // domains seen avoids copying and projecting twice when two edges lead to the same domain.
    if (!domain || domain->GetType() != 1 || std::find(seen.begin(), seen.end(), domain) != seen.end()) continue;
    seen.push_back(domain);
    // Simple domains receive their support mesh only in the mapping pass, so a temporary copy of
    // the patch is made for measuring and released at the end of the iteration. If that copy
    // fails, the neighbour is left out and the search goes on.
    QVRTqmRefHolder<QVRIPolyMesh> support = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
    if (!support || !QVRPolyMeshCopyOper().Run(m_workingMesh.Get(), domain->GetTriangles(), support.Get())) continue;
    const QVRPolyMeshProjectionOperator projection(support.Get(),
                                                   UsesProjectionTolerance() ? GetFactoryTolerance() : nullptr);
    double sum = 0.0;
    for (int c = 1; c <= face->GetNbEdges(); ++c) {
      const QVRMathPoint& corner = face->GetVertex(c)->GetPoint();
      QVRMathPoint projected;
      if (projection.ComputeProjection(corner, projected) == 0) sum += projected.SquareDistanceTo(corner);
    }
    if (sum < best) {
      best = sum;
      nearest = domain;
    }
  }
  return nearest;
}

// Verifies both directions of the link: each face has a domain, and each domain created is used by
// at least one face. With three shared patches of which only two are used, the sizes 2 and 3
// differ and the result is QVRDylDiag_CountMismatch.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::CheckFaceDomains() {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  QVRListPtrQVRDylFace* faces = nullptr;
  const int count = m_baseMesh->GetFaces(faces);
  std::vector<const QVRTqmP2QMappingDomain*> simple, shared;
  for (int k = 1; k <= count; ++k) {
    const QVRTqmP2QMappingDomain* domain = m_faceDomains[k - 1];
    if (!domain) {
      out << "@@@@ La face #" << (*faces)[k]->GetIdentifier() << " n'a pas de domaine associé\n";
      return QVRDylDiag_NoMemory;
    }
    std::vector<const QVRTqmP2QMappingDomain*>& kind = domain->GetType() == 1 ? simple : shared;
    // Several faces can stand on one shared patch, and a borrowed simple domain also appears under
    // its own face, so each domain is counted once.
    if (std::find(kind.begin(), kind.end(), domain) == kind.end()) kind.push_back(domain);
  }
  if (simple.size() != m_simpleDomains.size()) {
    out << "@@@@ Le nombre de domaines 'Simple' identifiés ne correspond pas au nombre total de domaines 'Simple'\n";
    return QVRDylDiag_CountMismatch;
  }
  if (shared.size() != m_sharedList.size()) {
    out << "@@@@ Le nombre de domaines 'Shared' identifiés ne correspond pas au nombre total de domaines 'Shared'\n";
    return QVRDylDiag_CountMismatch;
  }
  return QVRDylDiag_OK;
}

// Groups of candidate domains connected through triangle sides, each grown breadth-first from
// the first candidate not yet grouped.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::ExtractConnectedComponentsFromDomains(
    const QVRRawCollint& candidates, QVRPolyAttributeDomains*& shared) {
  shared = nullptr;
  // One slot more than there are domains lets the domain number serve as the index. Slot 0 is
  // unused, and candidates outside the range are ignored.
  std::vector<int> state(m_domainCount + 1, 0);  // 1 ungrouped candidate, 2 grouped
  for (int i = 1; i <= candidates.Size(); ++i)
    if (candidates[i] >= 1 && candidates[i] <= m_domainCount) state[candidates[i]] = 1;
  std::vector<std::vector<int>> groups;
  for (int i = 1; i <= candidates.Size(); ++i) {
    const int seed = candidates[i];
    // Once grouped, a domain has state 2, so a candidate already reached from an earlier seed, or
    // listed twice, does not start a second group.
    if (seed < 1 || seed > m_domainCount || state[seed] != 1) continue;
    std::vector<int> group = {seed};
    state[seed] = 2;
    // The group is also the queue: domains appended below are visited by later turns of this loop.
    // It runs on an index because push_back may move the elements. For candidates 2, 5, 6, 9 where
    // 2 touches 5 and 5 touches 9, seed 2 grows to {2, 5, 9} and 6 forms its own group.
    for (std::size_t next = 0; next < group.size(); ++next) {
      const QVRRawCollint& triangles = m_domains->GetTrianglesFromDomain(group[next]);
      for (int t = 1; t <= triangles.Size(); ++t) {
        int v[3], n[3];
        if (!m_workingMesh->GetTriangleNeighbours(triangles[t], v, n)) continue;
        for (int side = 0; side < 3; ++side) {
          // A neighbour number of 0 means that the side has no triangle across it, and it is
          // turned into domain 0, which the range test rejects.
          const int d = n[side] ? m_domains->GetDomainOfTriangle(n[side]) : 0;
          if (d >= 1 && d <= m_domainCount && state[d] == 1) {
            // Marked when appended, not when visited; otherwise a domain sharing several sides
            // with the group would be appended several times.
            state[d] = 2;
            group.push_back(d);
          }
        }
      }
    }
    groups.push_back(std::move(group));
  }
  QVRTqmP2QAlwaysOut() << "Nbre de composantes connexes trouvées: " << static_cast<int>(groups.size()) << "\n";
  auto* result = new (std::nothrow) QVRPolyAttributeDomains();
  if (!result) return QVRDylDiag_NoMemory;
  for (const std::vector<int>& group : groups) {
    const int g = result->AddDomain();
    for (int d : group) {
      const QVRRawCollint& triangles = m_domains->GetTrianglesFromDomain(d);
      for (int t = 1; t <= triangles.Size(); ++t) result->AddTriangle(g, triangles[t]);
    }
  }
  // Set only once the groups are complete, so the output stays null on failure. Ownership passes
  // to the caller.
  shared = result;
  return QVRDylDiag_OK;
}

void QVRTqmP2QSubdivFacesSupportExtractorPrivate::ShowDylFace(QVRDylFace* face, int red, int green, int blue) const {
  if (!m_factory || !face) return;
  for (int k = 1; k <= face->GetNbEdges(); ++k) {
    QVRDylVertex* a = face->GetVertex(k);
    // The modulo closes the outline: in a quad, edge 1 joins corners 1 and 2, and edge 4 gives 4 %
    // 4 + 1 = 1, back to the first corner.
    QVRDylVertex* b = face->GetVertex(k % face->GetNbEdges() + 1);
    if (!a || !b) continue;
    if (QVRGeoLine* line = m_factory->CreateLine(a->GetPoint(), b->GetPoint()))
      QVRPWXDebug::PutColor(line, red, green, blue);
  }
}

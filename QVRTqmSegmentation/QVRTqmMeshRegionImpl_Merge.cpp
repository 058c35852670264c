/*
 * Merges two regions and computes the figures that tell how well they fit together.
 * WalkCommonBoundary goes once along the shared border and gathers length, edge count, dihedral
 * angles and vertices in a CommonBoundary. Both GetDistance overloads turn that record into one
 * number, the first also using CurvatureTerm to compare curvatures. Merge moves the triangles and
 * combines the curvature pairs, while CheckAlignment and ComputeCommonBoundaryDirection make their
 * own walks. All of them find the neighbour through the region recorded on each triangle, so these
 * records must be up to date.
 */
#include "QVRTqmMeshRegionImpl.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmRegionEdgeWalk.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRMathConstants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kDegrees = 180.0 / QVRPI;

double Norm2D(double x, double y) { return std::sqrt(x * x + y * y); }

void UnitNormal(QVRTqmMeshRegionImpl& region, int t, double n[3]) {
  region.GetTriangleNormal(t, n, 1);
}

}  // namespace

/// What the merging distances read of the common boundary of two regions.
struct QVRTqmMeshRegionImpl::CommonBoundary {
  QVRTqmMeshRegionImpl* small = nullptr;  // the region with fewer triangles, walked
  QVRTqmMeshRegionImpl* large = nullptr;
  double length = 0.0;                    // L
  int edges = 0;                          // c
  double angleSum = 0.0;                  // sum of the dihedral angles in degrees
  std::vector<QVRTqmMeshClusterElement*> inner;  // G: inner boundary vertices
  std::vector<int> ends;                         // V: ends of the edges while G is empty
};

QVRDylDiag QVRTqmMeshRegionImpl::Merge(QVRTqmMeshRegionImpl* other) {
  // Merging a region with itself is refused, as the loop below would append to the very list it is
  // walking.
  if (!other || other == this) return QVRDylDiag_MissingArgument;
  // Both areas are needed as weights and must be taken before triangles move, or a later
  // computation would cover the wrong set.
  if (!IsAreaComputed()) ComputeRegionPerimeterAndArea(0, 1);
  if (!other->IsAreaComputed()) other->ComputeRegionPerimeterAndArea(0, 1);
  int moved = 0;
  QVRDylDiag diag = QVRDylDiag_OK;
  for (int t : other->m_triangles.Vector()) {
    QVRTqmMeshTriangleAttribute* record = GetTriangleAttribute(t);
    if (!record) {
      diag = QVRDylDiag_NoMemory;
      break;
    }
    m_triangles.Append(t);
    // The triangle's record must follow the move, because IsInside and the border walks decide by
    // it which region a triangle is in.
    record->SetContainingRegion(this);
    ++moved;
  }
  // The triangles moved leave the other region, also when the merge stopped half-way.
  std::vector<int>& left = other->m_triangles.Vector();
  left.erase(left.begin(), left.begin() + moved);
  if (diag) return diag;
  const double a = m_area, b = other->m_area;
  // Regions without area weigh alike.
  const double wa = (a + b > 0.0) ? a : 1.0, wb = (a + b > 0.0) ? b : 1.0;
  // The curvatures are averaged by area: areas 3 and 1 with values 0.2 and 0.6 give (0.6 + 0.6) /
  // 4 = 0.3.
  m_k1 = (wa * m_k1 + wb * other->m_k1) / (wa + wb);
  m_k2 = (wa * m_k2 + wb * other->m_k2) / (wa + wb);
  m_area = a + b;
  SetAreaComputed(1);
  // The edges between the two regions are no longer border, so the perimeter cannot be summed like
  // the area and is measured again on demand.
  SetPerimeterComputed(0);
  return QVRDylDiag_OK;
}

bool QVRTqmMeshRegionImpl::IsInside(int triangle, const QVRTqmMeshRegionImpl* a, const QVRTqmMeshRegionImpl* b) {
  const QVRTqmMeshTriangleAttribute* record = GetTriangleAttribute(triangle);
  // A triangle without a record counts as outside, which keeps its vertices from being taken as
  // inner.
  if (!record) return false;
  const QVRTqmMeshRegion* region = record->GetContainingRegion();
  return region == a || region == b;
}

QVRDylDiag QVRTqmMeshRegionImpl::WalkCommonBoundary(QVRTqmMeshRegionImpl* other, CommonBoundary& boundary) {
  // Walking the region with fewer triangles saves work. With equal counts the other region is
  // walked.
  boundary.small = (m_triangles.Size() < other->m_triangles.Size()) ? this : other;
  boundary.large = (boundary.small == this) ? other : this;
  QVRTqmMeshRegionImpl& s = *boundary.small;
  std::vector<QVRTqmRegionEdgeWalk::Side> marked;
  int current = 0;
  // The sides of one triangle toward the large region are gathered, then treated together.
  auto flush = [&]() -> QVRDylDiag {
    if (marked.empty()) return QVRDylDiag_OK;
    double nt[3];
    UnitNormal(s, current, nt);
    for (const auto& side : marked) {
      for (int v : {side.a, side.b}) {
        QVRTqmMeshClusterElement* element = s.GetVertexAttribute(v);
        if (!element) return QVRDylDiag_NoMemory;
        // Sharp and open vertices are never inner. The rest qualify only if every triangle around
        // them lies in one of the two regions, so a vertex where a third region meets is left out.
        if (element->IsSharp() || element->IsOpenVertex()) continue;
        QVRRawCollint around;
        s.GetNeighbours(v, around);
        bool inner = true;
        for (int t : around.Vector()) inner = inner && s.IsInside(t, boundary.small, boundary.large);
        // A vertex shared by two common edges is pushed more than once; CurvatureTerm removes the
        // repeats.
        if (inner) boundary.inner.push_back(element);
      }
    }
    for (const auto& side : marked) {
      double nn[3];
      UnitNormal(s, side.neighbour, nn);
      // Rounding can push the product of two unit normals just past 1, where acos would give NaN.
      // Coplanar triangles add 0 degrees, perpendicular ones 90.
      const double cosine = std::clamp(nt[0] * nn[0] + nt[1] * nn[1] + nt[2] * nn[2], -1.0, 1.0);
      boundary.angleSum += std::acos(cosine) * kDegrees;
    }
    // Ends are needed only if no inner vertex turns up. In that case each common edge has added
    // two, which is the count CurvatureTerm expects.
    if (boundary.inner.empty())
      for (const auto& side : marked) boundary.ends.insert(boundary.ends.end(), {side.a, side.b});
    marked.clear();
    return QVRDylDiag_OK;
  };
  QVRTqmRegionEdgeWalk walk(s);
  QVRDylDiag diag = walk.ForEachBorderEdge(
      [&](const QVRTqmRegionEdgeWalk::Side& side) {
        // This grouping supposes that the walk delivers the sides of one triangle in a row. The
        // change of triangle is handled before the neighbour test, so sides toward other regions
        // also close a group.
        if (side.triangle != current) {
          if (QVRDylDiag d = flush()) return d;
          current = side.triangle;
        }
        if (side.across != boundary.large) return QVRDylDiag_OK;
        double p[3], q[3];
        s.GetVertexCoordinates(side.a, p);
        s.GetVertexCoordinates(side.b, q);
        boundary.length += GetDistance(p, q);
        ++boundary.edges;
        marked.push_back(side);
        return QVRDylDiag_OK;
      },
      false, false);
  // The sides of the last triangle are still waiting when the walk ends.
  if (!diag) diag = flush();
  // The distances divide by the count and the length of the common edges.
  if (!diag && (boundary.edges == 0 || !(boundary.length > 0.0))) return QVRDylDiag_OperationFailed;
  return diag;
}

QVRDylDiag QVRTqmMeshRegionImpl::CurvatureTerm(QVRTqmMeshRegionImpl* other, const CommonBoundary& boundary,
                                               double sharpAngle, double& term) {
  // The mean dihedral angle in degrees. WalkCommonBoundary has already refused a boundary with no
  // edges, so the division holds.
  const double a = boundary.angleSum / boundary.edges;
  double m1 = 0.0, m2 = 0.0;
  if (boundary.inner.empty()) {
    const size_t wanted = 2 * static_cast<size_t>(boundary.edges);
    if (boundary.ends.size() != wanted) QVRTqmSegmentationAlwaysOut() << "@@@@@@ Erreur pb de nombre d'edge sur le bord\n";
    const size_t n = std::min(wanted, boundary.ends.size());
    for (size_t i = 0; i < n; ++i) {
      const QVRTqmMeshClusterElement* element = boundary.small->GetVertexAttribute(boundary.ends[i]);
      if (!element) return QVRDylDiag_NoMemory;
      if (element->IsSharp()) {
        // At a sharp end vertex the vertex data is not used: the two regions are compared
        // directly, or get a huge term if the border is itself sharp.
        term = (a < sharpAngle) ? Norm2D(m_k1 - other->m_k1, m_k2 - other->m_k2) : 1e20;
        return QVRDylDiag_OK;
      }
      double k1 = 0.0, k2 = 0.0;
      element->GetData(k1, k2);
      m1 += k1;
      m2 += k2;
    }
    if (n > 0) m1 /= n, m2 /= n;
    // Each region's distance to the mean curvature on the border is added: regions at (1,0) and
    // (3,0) with a mean of (2,0) give 1 + 1 = 2.
    term = Norm2D(boundary.small->m_k1 - m1, boundary.small->m_k2 - m2) +
           Norm2D(boundary.large->m_k1 - m1, boundary.large->m_k2 - m2);
    return QVRDylDiag_OK;
  }
  // With inner vertices present, a mean angle at or above the limit settles the result before any
  // curvature is read.
  if (a >= sharpAngle) {
    term = 1e20;
    return QVRDylDiag_OK;
  }
  std::vector<QVRTqmMeshClusterElement*> inner;
  // Each vertex must weigh once in the mean, however many common edges meet there.
  for (QVRTqmMeshClusterElement* element : boundary.inner)
    if (std::find(inner.begin(), inner.end(), element) == inner.end()) inner.push_back(element);
  for (const QVRTqmMeshClusterElement* element : inner) {
    double k1 = 0.0, k2 = 0.0;
    element->GetData(k1, k2);
    m1 += k1;
    m2 += k2;
  }
  m1 /= inner.size();
  m2 /= inner.size();
  term = Norm2D(m_k1 - m1, m_k2 - m2) + Norm2D(other->m_k1 - m1, other->m_k2 - m2);
  return QVRDylDiag_OK;
}

// Smaller results mean a better fit. The sharp angle is in degrees and must not be zero, as it
// divides. This overload takes the minimum area before the coefficient; the longer one takes them
// the other way round.
QVRDylDiag QVRTqmMeshRegionImpl::GetDistance(QVRTqmMeshRegionImpl* other, double minArea, double coefficient,
                                             double sharpAngle, double& distance) {
  distance = 0.0;
  if (!other) return QVRDylDiag_MissingArgument;
  const double p = std::min(GetPerimeter(), other->GetPerimeter());
  CommonBoundary boundary;
  if (QVRDylDiag diag = WalkCommonBoundary(other, boundary)) return diag;
  double d = 0.0;
  if (QVRDylDiag diag = CurvatureTerm(other, boundary, sharpAngle, d)) return diag;
  const double a = boundary.angleSum / boundary.edges;
  const double f = (GetArea() < minArea || other->GetArea() < minArea) ? 1e-5 : 1.0;
  // With perimeter 12, common length 4, term 0.5, coefficient 1, mean angle 30 and limit 60, the
  // result is 3 * 0.5 * 1.5 = 2.25. If either region is below the minimum area it shrinks to
  // 2.25e-5, which favours absorbing small regions.
  distance = (p / boundary.length) * d * coefficient * (a / sharpAngle + 1.0) * f;
  return QVRDylDiag_OK;
}

// Rates a pair by border length, angle and area only; the curvatures and the unnamed parameter
// play no part.
QVRDylDiag QVRTqmMeshRegionImpl::GetDistance(QVRTqmMeshRegionImpl* other, double coefficient, double minArea,
                                             double, double sharpAngle, double& distance) {
  distance = 0.0;
  if (!other) return QVRDylDiag_MissingArgument;
  const double p = std::min(GetPerimeter(), other->GetPerimeter());
  CommonBoundary boundary;
  if (QVRDylDiag diag = WalkCommonBoundary(other, boundary)) return diag;
  const double a = boundary.angleSum / boundary.edges;
  // The factor grows from 1 toward 2 as the angle nears the limit, then jumps: with a limit of 60,
  // 30 gives 1.5 and 60 gives 100000.
  const double g = (a < sharpAngle) ? a / sharpAngle + 1.0 : 100000.0;
  const double f = (GetArea() < minArea || other->GetArea() < minArea) ? 1e-6 : 1.0;
  distance = coefficient * (0.5 * p / boundary.length) * g * f;
  return QVRDylDiag_OK;
}

// Tells whether the common border stays at a nearly constant distance from the gravity centre
// along the thin direction. Both must have been set on this region beforehand.
QVRDylDiag QVRTqmMeshRegionImpl::CheckAlignment(QVRTqmMeshRegionImpl* other, unsigned char& aligned) {
  aligned = 0;
  if (!other) return QVRDylDiag_MissingArgument;
  double lowest = 1e99, highest = 0.0;
  QVRTqmRegionEdgeWalk walk(*this);
  const QVRDylDiag diag = walk.ForEachBorderEdge(
      [&](const QVRTqmRegionEdgeWalk::Side& side) {
        if (side.across != other) return QVRDylDiag_OK;
        for (int v : {side.a, side.b}) {
          double p[3];
          GetVertexCoordinates(v, p);
          // The absolute value makes the side of the centre irrelevant, and the length of the thin
          // direction cancels in the ratio below. Heights from 3 to 4 give 0.75 and are aligned; 1
          // to 4 gives 0.25 and is not.
          const double h = std::fabs((p[0] - m_gravityCenter[0]) * m_thinDirection[0] +
                                     (p[1] - m_gravityCenter[1]) * m_thinDirection[1] +
                                     (p[2] - m_gravityCenter[2]) * m_thinDirection[2]);
          lowest = std::min(lowest, h);
          highest = std::max(highest, h);
        }
        return QVRDylDiag_OK;
      },
      false, false);
  if (diag) return diag;
  // Without common edge (highest still 0) nothing is aligned.
  aligned = (highest > 0.0 && lowest / highest > 0.6) ? 1 : 0;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshRegionImpl::ComputeCommonBoundaryDirection(QVRTqmMeshRegionImpl* other, double* direction) {
  if (!other || !direction) return QVRDylDiag_MissingArgument;
  QVRTqmMeshRegionImpl* s = (m_triangles.Size() < other->m_triangles.Size()) ? this : other;
  QVRTqmMeshRegionImpl* b = (s == this) ? other : this;
  double sum[3] = {0.0, 0.0, 0.0};
  QVRTqmRegionEdgeWalk walk(*s);
  const QVRDylDiag diag = walk.ForEachBorderEdge(
      [&](const QVRTqmRegionEdgeWalk::Side& side) {
        if (side.across != b) return QVRDylDiag_OK;
        double p[3], q[3];
        s->GetVertexCoordinates(side.a, p);
        s->GetVertexCoordinates(side.b, q);
        // Edges running head to tail add up to the vector from the start of the chain to its end:
        // (1,0,0) and (0,1,0) give (1,1,0). A closed loop cancels out.
        for (int i = 0; i < 3; ++i) sum[i] += q[i] - p[i];
        return QVRDylDiag_OK;
      },
      false, false);
  if (diag) return diag;
  const double n = GetNorm(sum);
  // A zero sum, from no common edge or a closed loop, gives a zero direction with an OK result, so
  // callers must check for it.
  for (int i = 0; i < 3; ++i) direction[i] = (n > 0.0) ? sum[i] / n : 0.0;
  return QVRDylDiag_OK;
}

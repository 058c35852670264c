/*
 * Keeps the working data of one region between the passes of a run: its boundaries with their
 * samples, the constraints, the imposed points and the flow ends met so far. SetBoundaries has to
 * come before AddPoints, and GatherFlaggedPoints joins whatever has been sampled by then.
 * Constraints and imposed points are held by reference and released by the destructor, while flow
 * ends are bare coordinates.
 */
#include "QVRTqmAdvP2QQhnData.h"

#include "QVRTqmMeshRegionBoundary.h"

namespace {

constexpr double kSamePoint = 1e-6;

}  // namespace

QVRTqmAdvP2QQhnData::~QVRTqmAdvP2QQhnData() {
  for (QVRTqmP2QFlowImposedPoint* p : m_imposed.Vector())
    if (p) p->Release();
  for (QVRTqmP2QConstraint* c : m_constraints.Vector())
    if (c) c->Release();
}

void QVRTqmAdvP2QQhnData::SetSource(int count, QVRFyrPolygon** polygons) {
  m_nbPolygons = count;
  m_polygons = polygons;
}

void QVRTqmAdvP2QQhnData::SetBoundaries(int n, const QVRTqmMeshRegionBoundary** boundaries) {
  if (n < 1 || !boundaries || !m_polygon) return;
  // The three vectors share one index; setting the boundaries again clears the samples.
  m_boundaries.assign(boundaries, boundaries + n);
  m_sampled.assign(static_cast<size_t>(n), 0);
  m_samples.assign(static_cast<size_t>(n), {});
}

void QVRTqmAdvP2QQhnData::AddPoints(const QVRTqmMeshRegionBoundary* boundary, int count,
                                    const QVRMathPoint* samples) {
  if (!boundary || count < 0 || (count > 0 && !samples)) return;
  for (size_t i = 0; i < m_boundaries.size(); ++i) {
    if (m_boundaries[i] != boundary) continue;
    // The first samples given for a boundary stay and later ones are ignored. A count of 0 still
    // marks it as sampled.
    if (m_sampled[i]) return;
    m_samples[i].assign(samples, samples + count);
    m_sampled[i] = 1;
    return;
  }
}

bool QVRTqmAdvP2QQhnData::HasFlaggedBoundary() const {
  for (unsigned char s : m_sampled)
    if (s) return true;
  return false;
}

void QVRTqmAdvP2QQhnData::GatherFlaggedPoints() {
  m_gathered.clear();
  for (size_t i = 0; i < m_samples.size(); ++i)
    if (m_sampled[i]) m_gathered.insert(m_gathered.end(), m_samples[i].begin(), m_samples[i].end());
}

void QVRTqmAdvP2QQhnData::AddConstraint(QVRListPtrQVRTqmP2QConstraint* list) {
  if (!list) return;
  for (QVRTqmP2QConstraint* c : list->Vector()) {
    if (!c) continue;
    c->AddRef();
    m_constraints.Append(c);
  }
}

void QVRTqmAdvP2QQhnData::GetConstraints(QVRListPtrQVRTqmP2QConstraint*& list) {
  list = m_constraints.IsEmpty() ? nullptr : &m_constraints;
}

// Positions are kept as x, y, z triples.
bool QVRTqmAdvP2QQhnData::Holds(const QVRRawColldouble& positions, const double* p) {
  for (int k = 1; k + 2 <= positions.Size(); k += 3) {
    const double dx = positions[k] - p[0], dy = positions[k + 1] - p[1], dz = positions[k + 2] - p[2];
    if (dx * dx + dy * dy + dz * dz < kSamePoint) return true;
  }
  return false;
}

void QVRTqmAdvP2QQhnData::AddImposedPoints(const QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  for (QVRTqmP2QFlowImposedPoint* record : list.Vector()) {
    if (!record || !record->GetCoordinates()) continue;
    const double* p = record->GetCoordinates();
    // Any non-zero type counts as 1. A point is dropped if it lies on a known flow end, whatever
    // its type, or on a kept point of the same type, so a zero and a non-zero type at one place
    // can both stay.
    const int gradient = record->GetType() != 0 ? 1 : 0;
    if (Holds(m_flowEnds, p)) continue;
    bool kept = false;
    for (int k = 1; k <= m_imposedTypes.Size() && !kept; ++k) {
      if (m_imposedTypes[k] != gradient) continue;
      const double dx = m_imposedPositions[3 * k - 2] - p[0], dy = m_imposedPositions[3 * k - 1] - p[1],
                   dz = m_imposedPositions[3 * k] - p[2];
      kept = dx * dx + dy * dy + dz * dz < kSamePoint;
    }
    if (kept) continue;
    double xyz[3] = {p[0], p[1], p[2]};
    QVRTqmP2QFlowImposedPoint* point = QVRTqmCreateP2QFlowImposedPoint(xyz, record->GetType());
    // Nothing is appended before this test because the three lists must stay in step: entry k has
    // its coordinates at 3k-2 to 3k, so 4 to 6 for k = 2.
    if (!point) continue;
    int kind = -1, first = -1, second = -1;
    record->GetPositionOnPolygon(kind, first, second);
    point->SetPositionOnPolygon(kind, first, second);
    for (double c : xyz) m_imposedPositions.Append(c);
    m_imposedTypes.Append(gradient);
    m_imposed.Append(point);
  }
}

void QVRTqmAdvP2QQhnData::RecordFlowEnds(const QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  for (QVRTqmP2QFlowImposedPoint* record : list.Vector()) {
    if (!record || !record->GetCoordinates()) continue;
    const double* p = record->GetCoordinates();
    if (Holds(m_flowEnds, p)) continue;
    for (int k = 0; k < 3; ++k) m_flowEnds.Append(p[k]);
  }
}

// Constraint association of the holes: each hole face of the layout gets at most one of the
// caller's constraints, the nearest, with the point or scan its remeshing follows.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmP2QPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"

#include <limits>
#include <unordered_set>

namespace {

// Valid distances are squared lengths and so never negative, which leaves any negative value free
// to mean "no distance".
constexpr double kNoDistance = -1.0;
// Applied to squared distances, so the reach in length grows only by the square root of 5: nearest
// pairs 2 apart give a mean of 4, a limit of 20 and a reach of about 4.47.
constexpr double kThresholdFactor = 5.0;

// Mean of the smallest valid distance of each row; 0 when no row has one.
double MeanOfRowMinima(const std::vector<std::vector<double>>& d) {
  // A row without a valid distance counts in neither sum nor divisor: rows {4, 9}, {-1, -1} and
  // {16, 25} give (4 + 16) / 2 = 10.
  double sum = 0.0;
  int rows = 0;
  for (const std::vector<double>& row : d) {
    double best = std::numeric_limits<double>::infinity();
    for (double x : row)
      if (x >= 0.0 && x < best) best = x;
    if (best < std::numeric_limits<double>::infinity()) {
      sum += best;
      ++rows;
    }
  }
  return rows ? sum / rows : 0.0;
}

}  // namespace

void QVRTqmBaseMeshGeneration::ClearConstraintScans() {
  if (m_factory)
    for (QVRFyrScan*& scan : m_constraintScans)
      if (scan) m_factory->Remove(std::exchange(scan, nullptr), 1);
  m_holeConstraint.clear();
  m_constraintPoints.clear();
  m_constraintScans.clear();
}

int QVRTqmBaseMeshGeneration::ComputeConstraintAssociation(QVRListPtrQVRDylFace& holeFaces) {
  if (!m_constraints || !m_polygon || !m_factory) return QVRDylDiag_NoMemory;
  m_constraintPoints.clear();
  const int nH = holeFaces.Size();
  if (nH == 0) return 0;
  // Set to "no constraint" before the checks below, so that a failed run leaves each hole
  // unassociated.
  m_holeConstraint.assign(nH, -1);
  // All corners are checked before the first scan is created, so a refused face leaves no new scan
  // behind.
  for (QVRDylFace* face : holeFaces.Vector()) {
    if (!face) return QVRDylDiag_FaceRefused;
    for (int k = 1; k <= face->GetNbEdges(); ++k) {
      const QVRDylVertex* v = face->GetVertex(k);
      if (!v) return QVRDylDiag_MissingVertex;
      if (!v->GetCoordinates()) return QVRDylDiag_NoMemory;
    }
  }
  const int nC = m_constraints->Size();
  // Both lists get one slot per constraint up front, because PrepareConstraint writes to slot j -
  // 1.
  m_constraintPoints.assign(nC, QVRMathPoint());
  m_constraintScans.assign(nC, nullptr);
  QVRGeoFactoryProtected* factory = QVRGeoFactoryProtected::GetFactoryProtectedInterface(m_factory);
  if (!factory) return QVRDylDiag_NoMemory;
  for (int j = 1; j <= nC; ++j)
    if (int d = PrepareConstraint(j, factory)) return d;
  AssignConstraints(holeFaces);
  return 0;
}

// The point (and, for a curve, the scan) of constraint j (1-based).
int QVRTqmBaseMeshGeneration::PrepareConstraint(int j, QVRGeoFactoryProtected* factory) {
  QVRTqmP2QConstraint* constraint = (*m_constraints)[j];
  const QVRRawCollint* vertices = nullptr;
  if (!constraint || constraint->GetVerticesNum(vertices) == 0 || !vertices) return QVRDylDiag_NoMemory;
  // The positions are read in full before the scan is created, so an unknown vertex fails without
  // leaving a half-filled scan.
  std::vector<QVRMathPoint> positions;
  for (int v : vertices->Vector()) {
    QVRMathPoint p;
    if (!m_polygon->GetVertexCoordinates(v, p)) return QVRDylDiag_NoMemory;
    positions.push_back(p);
  }
  // A single vertex makes no curve: its scan slot stays null and only the point is set.
  if (positions.size() == 1) {
    m_constraintPoints[j - 1] = positions.front();
    return 0;
  }
  QVRFyrScan* scan = factory->CreateFyrScan(nullptr);
  if (!scan) return QVRDylDiag_NoMemory;
  // Recorded at once, so that ClearConstraintScans can remove the scan from the factory.
  m_constraintScans[j - 1] = scan;
  scan->SetClosed(constraint->IsClosed() != 0);
  QVRTqmP2QAlwaysOut() << "Création du scan #" << scan->GetIdentifier() << " pour la contrainte #" << j << "\n";
  QVRMathPoint mean;
  for (const QVRMathPoint& p : positions) {
    scan->AddPoint(p);
    mean += p;
  }
  m_constraintPoints[j - 1] = mean / static_cast<double>(positions.size());
  return 0;
}

// Nearest free pairs within five times the mean of the smallest distances. A pair whose distance
// cannot be computed never matches.
void QVRTqmBaseMeshGeneration::AssignConstraints(const QVRListPtrQVRDylFace& holeFaces) {
  const int nH = holeFaces.Size(), nC = m_constraints->Size();
  // The same distances are held in both orientations, so that MeanOfRowMinima can average per hole
  // or per constraint.
  std::vector<std::vector<double>> byHole(nH, std::vector<double>(nC, kNoDistance));
  std::vector<std::vector<double>> byConstraint(nC, std::vector<double>(nH, kNoDistance));
  for (int h = 0; h < nH; ++h)
    for (int c = 0; c < nC; ++c)
      byHole[h][c] = byConstraint[c][h] = ConstraintDistance((*m_constraints)[c + 1], holeFaces[h + 1]);

  // With fewer holes than constraints the holes choose, in index order; otherwise the constraints
  // do. Constraints touching a boundary loop are excluded only here.
  if (nH < nC) {
    std::unordered_set<int> boundary;
    for (int v : m_boundaryLoops.Vector())
      if (v >= 0) boundary.insert(v);
    std::vector<unsigned char> eligible(nC, 1);
    for (int c = 0; c < nC; ++c) {
      const QVRRawCollint* vertices = nullptr;
      (*m_constraints)[c + 1]->GetVerticesNum(vertices);
      for (int v : vertices->Vector())
        if (boundary.count(v)) eligible[c] = 0;
    }
    // The excluded constraints still count in this mean, since eligibility is tested only in the
    // loop below.
    const double limit = kThresholdFactor * MeanOfRowMinima(byHole);
    for (int h = 0; h < nH; ++h) {
      int best = -1;
      for (int c = 0; c < nC; ++c) {
        const double d = byHole[h][c];
        if (!eligible[c] || d < 0.0 || d > limit) continue;
        // The strict comparison gives a tie to the lowest index.
        if (best < 0 || d < byHole[h][best]) best = c;
      }
      if (best < 0) continue;
      m_holeConstraint[h] = best;
      eligible[best] = 0;
    }
    return;
  }
  // The choice is greedy, so order matters. With rows {4, 9} and {1, 25} the limit is 5 * 2.5 =
  // 12.5: constraint 0 takes hole 0, and constraint 1, though nearer to it, is left with 25 and
  // stays unmatched.
  const double limit = kThresholdFactor * MeanOfRowMinima(byConstraint);
  for (int c = 0; c < nC; ++c) {
    int best = -1;
    for (int h = 0; h < nH; ++h) {
      const double d = byConstraint[c][h];
      if (m_holeConstraint[h] >= 0 || d < 0.0 || d > limit) continue;
      if (best < 0 || d < byConstraint[c][best]) best = h;
    }
    if (best >= 0) m_holeConstraint[best] = c;
  }
}

// Smallest squared distance between a constraint vertex and a face corner. Edges are not measured,
// so a constraint passing close to the middle of a long edge can still count as far away.
double QVRTqmBaseMeshGeneration::ConstraintDistance(QVRTqmP2QConstraint* constraint, QVRDylFace* face) const {
  const QVRRawCollint* vertices = nullptr;
  if (!constraint || !face || !m_polygon || constraint->GetVerticesNum(vertices) == 0 || !vertices) return kNoDistance;
  std::vector<QVRMathPoint> corners;
  for (int k = 1; k <= face->GetNbEdges(); ++k) {
    const QVRDylVertex* v = face->GetVertex(k);
    if (!v) {
      QVRTqmP2QAlwaysOut() << "@@@@@@@ " << ToString(QVRDylDiag_MissingVertex) << "\n";
      return kNoDistance;
    }
    corners.push_back(v->GetPoint());
  }
  double best = kNoDistance;
  for (int v : vertices->Vector()) {
    QVRMathPoint p;
    // An unreadable vertex is skipped; if none can be read, the result stays kNoDistance.
    if (!m_polygon->GetVertexCoordinates(v, p)) continue;
    for (const QVRMathPoint& q : corners) {
      const double d = p.SquareDistanceTo(q);
      if (best < 0.0 || d < best) best = d;
    }
  }
  return best;
}

// Takes a 1-based hole number but returns a 0-based constraint index, as GetConstraintPoint and
// GetConstraintScan expect; m_constraints itself needs that index plus one.
int QVRTqmBaseMeshGeneration::GetHoleConstraint(int k) const {
  return k >= 1 && k <= static_cast<int>(m_holeConstraint.size()) ? m_holeConstraint[k - 1] : -1;
}

bool QVRTqmBaseMeshGeneration::GetConstraintPoint(int index, QVRMathPoint& point) const {
  if (index < 0 || index >= static_cast<int>(m_constraintPoints.size())) return false;
  point = m_constraintPoints[index];
  return true;
}

// Null also for a valid index whose constraint has one vertex. The scan stays in the list, and
// ClearConstraintScans ends its use.
QVRFyrScan* QVRTqmBaseMeshGeneration::GetConstraintScan(int index) const {
  return index >= 0 && index < static_cast<int>(m_constraintScans.size()) ? m_constraintScans[index] : nullptr;
}

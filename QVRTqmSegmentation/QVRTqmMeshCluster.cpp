/*
 * Groups elements by their pair of curvature values and answers centroid, radius, distance and
 * containment queries. Running sums give the centroid without a pass over the elements, while the
 * bounds are rebuilt lazily once a removal may have shrunk them. Appending or removing an element
 * also updates its pointer to the containing cluster, so list, sums and back pointer must change
 * together.
 */
#include "QVRTqmMeshCluster.h"

#include "QVRTqmMeshClusterElement.h"

#include <algorithm>
#include <cmath>

namespace {

QVRTqmMeshClusterElement* ElementAt(const QVRRawCollPV& elements, int position) {
  return static_cast<QVRTqmMeshClusterElement*>(elements[position]);
}

}  // namespace

QVRTqmMeshCluster::QVRTqmMeshCluster() = default;

QVRTqmMeshCluster::~QVRTqmMeshCluster() { m_elements.RemoveAll(); }

void QVRTqmMeshCluster::ResetSums() {
  m_sumK1 = m_sumK2 = 0.0;
  // Inverted limits, so that the first value added replaces both: after k1 = 2 the range is 2..2.
  m_minK1 = m_minK2 = 1e9;
  m_maxK1 = m_maxK2 = -1e9;
  m_boundsStale = false;
}

void QVRTqmMeshCluster::RefreshBounds() const {
  // Called by const queries too; it must run before any read of the minima and maxima.
  if (!m_boundsStale) return;
  m_minK1 = m_minK2 = 1e9;
  m_maxK1 = m_maxK2 = -1e9;
  for (void* p : m_elements.Vector()) {
    double k1 = 0.0, k2 = 0.0;
    static_cast<const QVRTqmMeshClusterElement*>(p)->GetData(k1, k2);
    m_minK1 = std::min(m_minK1, k1);
    m_minK2 = std::min(m_minK2, k2);
    m_maxK1 = std::max(m_maxK1, k1);
    m_maxK2 = std::max(m_maxK2, k2);
  }
  m_boundsStale = false;
}

void QVRTqmMeshCluster::AddValues(const QVRTqmMeshClusterElement* element) {
  double k1 = 0.0, k2 = 0.0;
  element->GetData(k1, k2);
  m_sumK1 += k1;
  m_sumK2 += k2;
  // Stale bounds are rebuilt from the list, which holds this element already.
  if (m_boundsStale) return;
  m_minK1 = std::min(m_minK1, k1);
  m_minK2 = std::min(m_minK2, k2);
  m_maxK1 = std::max(m_maxK1, k1);
  m_maxK2 = std::max(m_maxK2, k2);
}

void QVRTqmMeshCluster::Append(QVRTqmMeshClusterElement* element) {
  if (!element) return;
  m_elements.Append(element);
  element->SetContainingCluster(this);
  AddValues(element);
}

int QVRTqmMeshCluster::Append(QVRTqmMeshCluster* other) {
  if (!other) return -666;
  // Merging with itself would append to the list being walked.
  if (other == this) return 0;
  // Both boxes must be exact before the merge, since they are combined below without looking at
  // the elements again.
  RefreshBounds();
  other->RefreshBounds();
  for (void* p : other->m_elements.Vector()) {
    static_cast<QVRTqmMeshClusterElement*>(p)->SetContainingCluster(this);
    m_elements.Append(p);
  }
  other->m_elements.RemoveAll();
  m_sumK1 += other->m_sumK1;
  m_sumK2 += other->m_sumK2;
  m_minK1 = std::min(m_minK1, other->m_minK1);
  m_minK2 = std::min(m_minK2, other->m_minK2);
  m_maxK1 = std::max(m_maxK1, other->m_maxK1);
  m_maxK2 = std::max(m_maxK2, other->m_maxK2);
  return 0;
}

void QVRTqmMeshCluster::Remove(QVRTqmMeshClusterElement* element) {
  if (!element || !m_elements.RemoveValue(element)) return;
  element->SetContainingCluster(nullptr);
  if (m_elements.IsEmpty()) {
    // Starting again from zero also drops the rounding residue left by earlier subtractions.
    ResetSums();
    return;
  }
  // Summing the rest again would cost the cluster's size at every move of the clustering.
  double k1 = 0.0, k2 = 0.0;
  element->GetData(k1, k2);
  // Subtracts the element's present values, so they must still match what the sums hold for it.
  m_sumK1 -= k1;
  m_sumK2 -= k2;
  // Only an element on the edge of the box can shrink it: with k1 in 1..5, removing 3 changes
  // nothing, while removing 5 forces a rebuild.
  if (k1 <= m_minK1 || k1 >= m_maxK1 || k2 <= m_minK2 || k2 >= m_maxK2) m_boundsStale = true;
}

void QVRTqmMeshCluster::GetCentroid(double& k1, double& k2) const {
  // At least 1, so an empty cluster does not divide by zero.
  const int n = std::max(m_elements.Size(), 1);
  k1 = m_sumK1 / n;
  k2 = m_sumK2 / n;
}

void QVRTqmMeshCluster::GetCentroid(double centroid[2]) const { GetCentroid(centroid[0], centroid[1]); }

double QVRTqmMeshCluster::GetClusterRadius() const {
  RefreshBounds();
  // Half the diagonal of the bounding box: spans of 3 and 4 give 2.5.
  return 0.5 * std::sqrt((m_maxK1 - m_minK1) * (m_maxK1 - m_minK1) + (m_maxK2 - m_minK2) * (m_maxK2 - m_minK2));
}

double QVRTqmMeshCluster::GetDistance(const QVRTqmMeshClusterElement* element) const {
  if (!element) return -1.0;
  double c1 = 0.0, c2 = 0.0, k1 = 0.0, k2 = 0.0;
  GetCentroid(c1, c2);
  element->GetData(k1, k2);
  // Sum of absolute differences, not a Euclidean length: centroid (1, 2) and element (3, 1) give 2
  // + 1 = 3.
  return std::fabs(c1 - k1) + std::fabs(c2 - k2);
}

double QVRTqmMeshCluster::GetDistance(const QVRTqmMeshCluster* other) const {
  if (!other) return -1.0;
  double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
  GetCentroid(a1, a2);
  other->GetCentroid(b1, b2);
  return std::fabs(a1 - b1) + std::fabs(a2 - b2);
}

bool QVRTqmMeshCluster::IsContainedInCluster(const QVRTqmMeshCluster* other) const {
  if (!other) return false;
  RefreshBounds();
  other->RefreshBounds();
  return other->m_minK1 <= m_minK1 && m_maxK1 <= other->m_maxK1 && other->m_minK2 <= m_minK2 &&
         m_maxK2 <= other->m_maxK2;
}

QVRDylDiag QVRTqmMeshCluster::UpdateCurvatureValuesOfElements() {
  double c1 = 0.0, c2 = 0.0;
  GetCentroid(c1, c2);
  // The sums stay valid, because n elements at the centroid add up to the same total: 1 and 3
  // become 2 and 2.
  for (void* p : m_elements.Vector()) static_cast<QVRTqmMeshClusterElement*>(p)->SetCurvatureValues(c1, c2);
  return QVRDylDiag_OK;
}

int QVRTqmMeshCluster::GetAllElements(QVRRawCollPV*& elements) {
  elements = &m_elements;
  return m_elements.Size();
}

QVRTqmMeshClusterElement* QVRTqmMeshCluster::GetElement(int position) const { return ElementAt(m_elements, position); }

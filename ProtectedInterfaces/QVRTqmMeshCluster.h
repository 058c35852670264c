#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"

class QVRTqmMeshClusterElement;

/// Group of vertex elements in the plane of curvature values (k1, k2), for the k-means clustering
/// of the segmentation: the sums and bounds of the elements' values and the elements themselves
/// (borrowed; a cluster never deletes them). An empty cluster has sums 0, minima 1e9 and maxima
/// -1e9; its centroid is (0, 0).
class QVRTQM_API QVRTqmMeshCluster {
public:
  QVRTqmMeshCluster();
  QVRTqmMeshCluster(const QVRTqmMeshCluster& other) = default;
  QVRTqmMeshCluster& operator=(const QVRTqmMeshCluster& other) = default;
  /// Empties the element list; the elements are not deleted and keep their cluster pointer.
  virtual ~QVRTqmMeshCluster();

  /// Appends the element, makes this cluster its containing cluster, adds its values to the sums
  /// and widens the bounds; nothing for null.
  void Append(QVRTqmMeshClusterElement* element);
  /// Moves every element of `other` here (other is left without elements, its sums and bounds as
  /// they were); sums add, bounds widen. 0, or -666 for null.
  int Append(QVRTqmMeshCluster* other);
  /// Removes the element, clears its cluster pointer and takes its values off the sums (an emptied
  /// cluster is back to sums 0); the bounds are recomputed from the remaining elements when next
  /// read. Nothing for null or an element that is not in the cluster.
  void Remove(QVRTqmMeshClusterElement* element);

  /// (sum k1 / n, sum k2 / n), n taken as 1 for an empty cluster.
  void GetCentroid(double& k1, double& k2) const;
  void GetCentroid(double centroid[2]) const;
  /// The running sums of the elements' values (the centroid times the size).
  void GetSums(double& k1, double& k2) const {
    k1 = m_sumK1;
    k2 = m_sumK2;
  }
  /// Half the diagonal of the bounds.
  double GetClusterRadius() const;
  /// L1 distance from the centroid to the element's values; -1.0 for null.
  double GetDistance(const QVRTqmMeshClusterElement* element) const;
  /// L1 distance between the two centroids; -1.0 for null.
  double GetDistance(const QVRTqmMeshCluster* other) const;
  /// Whether this cluster's bounds lie inside the other's (inclusive); false for null. An empty
  /// cluster lies inside any cluster.
  bool IsContainedInCluster(const QVRTqmMeshCluster* other) const;
  /// Sets the values of every element to the centroid; 0.
  QVRDylDiag UpdateCurvatureValuesOfElements();

  /// The cluster's own element list and its size.
  int GetAllElements(QVRRawCollPV*& elements);
  /// Element at position 1..GetSize() (outside: the list's fatal stop).
  QVRTqmMeshClusterElement* GetElement(int position) const;
  int GetSize() const { return m_elements.Size(); }

private:
  void ResetSums();
  void AddValues(const QVRTqmMeshClusterElement* element);
  /// Bounds of the elements, after a removal that may have narrowed them.
  void RefreshBounds() const;

  double m_sumK1 = 0.0;
  double m_sumK2 = 0.0;
  mutable double m_minK1 = 1e9;
  mutable double m_minK2 = 1e9;
  mutable double m_maxK1 = -1e9;
  mutable double m_maxK2 = -1e9;
  mutable bool m_boundsStale = false;
  QVRRawCollPV m_elements;
};

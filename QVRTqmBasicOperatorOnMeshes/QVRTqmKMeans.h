#pragma once

#include "QVRTqmExport.h"

/// Lloyd's k-means on n points of any dimension, stored point-major (borrowed). Centroids are k x
/// dimension doubles, cluster-major, owned by the caller: they go in as the start values and come
/// out updated. The assignment is one cluster index (from 0) per point, -1 for none; ties go to the
/// lowest cluster. A cluster that loses all its points stays empty.
class QVRTQM_API QVRTqmKMeans {
public:
  QVRTqmKMeans(int dimension, int nbClusters, int nbPoints, const double* points);

  void SetNbClustersAndIterations(int nbClusters, int maxIterations);
  /// 0 when done (the assignment is written), 1 when the work arrays cannot be allocated or the
  /// setup is unusable (no point, no cluster, no array). When the energy rises, the assignment of
  /// the iteration before is kept.
  int Run(double* centroids, int* assignment) const;

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  int m_dimension;
  int m_nbPoints;
  int m_nbClusters;
  const double* m_points;
  int m_maxIterations = 100;
};

/*
 * Groups points around centroids by alternating two steps: assign each point to its nearest
 * centroid, then move each centroid to the mean of its points. Run checks the setup, sizes the
 * arrays of a Work object and drives the loop until no point changes cluster, the energy rises or
 * the iteration limit is reached. Work updates the caller's centroids in place, while the
 * assignment is copied out only at the end.
 */
#include "QVRTqmKMeans.h"

#include "QVRTqmBasicOpsPrint.h"

#include <new>
#include <vector>

namespace {

struct Work {
  int dimension, n, k;
  const double* points;
  double* centroids;
  std::vector<double> distances;  // point-major: point * k + cluster
  std::vector<int> current, previous;
  std::vector<char> empty;  // a centroid without points is never nearer than another

  void ComputeDistances() {
    for (int p = 0; p < n; ++p)
      for (int c = 0; c < k; ++c) {
        double d = 0.0;
        for (int x = 0; x < dimension; ++x) {
          const double e = points[p * dimension + x] - centroids[c * dimension + x];
          d += e * e;
        }
        // The value equals the starting best in AssignPoints, whose strict comparison can then
        // never pick an empty cluster.
        distances[p * k + c] = empty[c] ? 1e40 : d;
      }
  }
  void AssignPoints() {
    for (int p = 0; p < n; ++p) {
      double best = 1e40;
      // A point stays at -1 if no distance is below 1e40; the mean and the energy leave it out.
      int cluster = -1;
      for (int c = 0; c < k; ++c)
        if (distances[p * k + c] < best) {
          best = distances[p * k + c];
          cluster = c;
        }
      current[p] = cluster;
    }
  }
  void UpdateCentroids() {
    std::vector<int> count(k, 0);
    std::vector<double> sum(static_cast<size_t>(k) * dimension, 0.0);
    for (int p = 0; p < n; ++p) {
      if (current[p] < 0) continue;
      ++count[current[p]];
      for (int x = 0; x < dimension; ++x) sum[current[p] * dimension + x] += points[p * dimension + x];
    }
    for (int c = 0; c < k; ++c) {
      // An emptied cluster keeps its last centroid, as dividing by a count of 0 would spoil it.
      empty[c] = count[c] == 0;
      if (count[c] > 0)
        for (int x = 0; x < dimension; ++x) centroids[c * dimension + x] = sum[c * dimension + x] / count[c];
    }
  }
  double ComputeEnergy() const {
    double e = 0.0;
    for (int p = 0; p < n; ++p)
      if (current[p] >= 0)
        for (int x = 0; x < dimension; ++x) {
          const double d = points[p * dimension + x] - centroids[current[p] * dimension + x];
          e += d * d;
        }
    return e;
  }
};

}  // namespace

QVRTqmKMeans::QVRTqmKMeans(int dimension, int nbClusters, int nbPoints, const double* points)
    : m_dimension(dimension), m_nbPoints(nbPoints), m_nbClusters(nbClusters), m_points(points) {}

void QVRTqmKMeans::SetNbClustersAndIterations(int nbClusters, int maxIterations) {
  m_nbClusters = nbClusters;
  m_maxIterations = maxIterations;
}

int QVRTqmKMeans::Run(double* centroids, int* assignment) const {
  if (m_dimension < 1 || m_nbPoints < 1 || m_nbClusters < 1 || !m_points || !centroids || !assignment) return kRunFailed;
  // The values follow the field order of Work; swapping two of the int fields there would still
  // compile.
  Work w{m_dimension, m_nbPoints, m_nbClusters, m_points, centroids, {}, {}, {}, {}};
  try {
    w.distances.resize(static_cast<size_t>(m_nbPoints) * m_nbClusters);
    w.current.resize(m_nbPoints);
    w.previous.resize(m_nbPoints);
    w.empty.assign(m_nbClusters, 0);
  } catch (const std::bad_alloc&) {
    QVRTqmBasicOpsAlwaysOut() << "-------- Refu Alloc --------" << "\n";
    return kRunFailed;
  }
  w.ComputeDistances();
  w.AssignPoints();
  w.previous = w.current;
  double energy = 1e40;
  for (int it = 0; m_maxIterations >= 1; ++it) {
    w.UpdateCentroids();
    const double e = w.ComputeEnergy();
    if (e > energy) {
      // The centroids already moved to the rejected assignment, so they are recomputed from the
      // restored one, along with the empty flags.
      w.current = w.previous;
      w.UpdateCentroids();
      QVRTqmBasicOpsAlwaysOut() << " Stop while iteration : " << (e - energy) << "\n";
      break;
    }
    w.previous = w.current;
    w.ComputeDistances();
    w.AssignPoints();
    int changes = 0;
    for (int p = 0; p < m_nbPoints; ++p) changes += w.current[p] != w.previous[p];
    // The limit is tested after reassigning, so the points match the centroids returned: a limit
    // of 1 means one update and one reassignment. Below 1 the loop is skipped and the start
    // centroids stay.
    if (changes == 0 || it + 1 >= m_maxIterations) break;
    energy = e;
  }
  for (int p = 0; p < m_nbPoints; ++p) assignment[p] = w.current[p];
  return kRunDone;
}

#include "QVRTqmMeshSegmentationOperatorImpl.h"

#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshCluster.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRMathConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A mesh with too many sharp vertices has the sharp angle raised up to this many times itself.
constexpr double kLargestSharpAngleRatio = 2.0;
// Rings round a sharp vertex whose curvature estimate reaches across it.
constexpr int kCurvatureReach = 1;
// The smallest region area is ten mean triangles of a mesh of this many triangles, or of the
// mesh itself when it is coarser.
constexpr double kMinAreaTriangles = 1000.0;

// Ring distance of every vertex from the sharp ones (0 on them, kCurvatureReach + 1 beyond the
// reach) in `ring`; returns the vertices of rings 1 to kCurvatureReach, ring by ring.
std::vector<std::vector<int>> RingsFromSharp(const std::vector<std::vector<int>>& neighbours,
                                             const std::vector<bool>& sharp, std::vector<int>& ring) {
  ring.assign(sharp.size(), kCurvatureReach + 1);
  std::vector<int> layer;
  for (size_t i = 0; i < sharp.size(); ++i)
    if (sharp[i]) {
      ring[i] = 0;
      layer.push_back(static_cast<int>(i));
    }
  std::vector<std::vector<int>> layers;
  for (int r = 1; r <= kCurvatureReach && !layer.empty(); ++r) {
    std::vector<int> next;
    for (int i : layer)
      for (int j : neighbours[i])
        if (ring[j] > r) {
          ring[j] = r;
          next.push_back(j);
        }
    layers.push_back(next);
    layer.swap(next);
  }
  return layers;
}

}  // namespace

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::BuildElementsList() {
  if (!HasMesh()) return QVRDylDiag_NoMemory;
  std::vector<int> vertices;
  int bound = 0;
  if (QVRDylDiag diag = ListVertices(vertices, bound)) return diag;
  m_elementCount = static_cast<int>(vertices.size());
  m_elements = new (std::nothrow) QVRTqmMeshClusterElement[std::max(m_elementCount, 1)];
  if (!m_elements) return QVRDylDiag_NoMemory;
  try {
    m_elementPointers.assign(bound, nullptr);
  } catch (const std::bad_alloc&) {
    return QVRDylDiag_NoMemory;
  }
  for (int i = 0; i < m_elementCount; ++i) {
    const int v = vertices[i];
    m_elements[i].SetVertexNum(v);
    m_elementPointers[v - 1] = &m_elements[i];
    AttachVertex(v, &m_elements[i]);
  }
  MarkOpenVertices(vertices);
  return QVRDylDiag_OK;
}

int QVRTqmMeshSegmentationOperatorImpl::MarkSharpVertices(double cosine) {
  for (int i = 0; i < m_elementCount; ++i) m_elements[i].SetSharp(0);
  auto sharpen = [this](int a, int b) {
    for (int v : {a, b})
      if (QVRTqmMeshClusterElement* element = ElementOf(v)) element->SetSharp(1);
  };
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || !TriangleNeighbours(t, v, n)) continue;
    double nt[3];
    UnitNormal(t, nt);
    for (int s = 0; s < 3; ++s) {
      const int a = v[s], b = v[(s + 1) % 3];
      if (n[s] == 0) {
        sharpen(a, b);
      } else if (n[s] > t) {
        double nn[3];
        UnitNormal(n[s], nn);
        if (nt[0] * nn[0] + nt[1] * nn[1] + nt[2] * nn[2] < cosine) sharpen(a, b);
      }
    }
  }
  int count = 0;
  for (int i = 0; i < m_elementCount; ++i) count += m_elements[i].IsSharp() ? 1 : 0;
  return count;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::DetectSharpVertices() {
  if (!HasMesh() || !m_elements) return QVRDylDiag_NoMemory;
  if (QVRDylDiag diag = CheckTriangleAccess()) return diag;
  m_sharpCosine = std::cos(m_sharpAngle * QVRPI / 180.0);
  int count = MarkSharpVertices(m_sharpCosine);
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  // On a noisy smooth mesh the dihedral angles of neighbouring triangles spread beyond the sharp
  // angle everywhere: the angle is then raised over the mesh's own dihedral angles until at most
  // a quarter of the vertices are sharp, within twice the given angle so that true creases stay.
  // Border vertices stay sharp.
  if (count > m_elementCount / 2) {
    const double largest = std::min(m_sharpAngle * kLargestSharpAngleRatio, 179.0);
    double angle = m_sharpAngle;
    while (count > m_elementCount / 4 && angle < largest) {
      angle = std::min(angle * 1.1, largest);
      count = MarkSharpVertices(std::cos(angle * QVRPI / 180.0));
    }
    if (count <= m_elementCount / 2) {
      out << "Angle sharp relevé à " << angle << " degrés sur ce maillage\n";
      m_sharpCosine = std::cos(angle * QVRPI / 180.0);
    } else {
      count = MarkSharpVertices(m_sharpCosine);
    }
  }
  for (int i = 0; i < m_elementCount; ++i)
    if (m_elements[i].IsSharp()) m_sharpVertices.Append(&m_elements[i]);
  out << "Nbre de vertex sharp: " << count << "\n";
  if (count > m_elementCount / 2) {
    out << "@@@@@@@ Trop de sommets sharps (" << count * 100.0 / m_elementCount
        << "%), impossible de poursuivre la segmentation\n";
    return QVRDylDiag_OperationFailed;
  }
  return QVRDylDiag_OK;
}

void QVRTqmMeshSegmentationOperatorImpl::MendCurvaturesNearSharpVertices(std::vector<double>& k1,
                                                                         std::vector<double>& k2) const {
  // Neighbours by element index, from the triangles.
  std::vector<std::vector<int>> neighbours(m_elementCount);
  auto index = [this](int v) {
    const QVRTqmMeshClusterElement* element = ElementOf(v);
    return element ? static_cast<int>(element - m_elements) : -1;
  };
  for (int t = 1; t <= TriangleBound(); ++t) {
    int v[3], n[3];
    if (!IsTriangle(t) || !TriangleNeighbours(t, v, n)) continue;
    for (int s = 0; s < 3; ++s) {
      const int a = index(v[s]), b = index(v[(s + 1) % 3]);
      if (a < 0 || b < 0) continue;
      neighbours[a].push_back(b);
      neighbours[b].push_back(a);
    }
  }
  std::vector<bool> sharp(m_elementCount);
  for (int i = 0; i < m_elementCount; ++i) sharp[i] = m_elements[i].IsSharp() != 0;
  std::vector<int> ring;
  const std::vector<std::vector<int>> layers = RingsFromSharp(neighbours, sharp, ring);
  // Outermost ring first: each vertex takes the values of the neighbour farther from the sharp
  // vertices that lies straightest on from its nearest nearer neighbour, clean or already
  // mended; a mean or a sideways neighbour would carry a fillet's curvature onto the flat side.
  auto position = [this](int i, double p[3]) { VertexPosition(m_elements[i].GetVertexNum(), p); };
  auto gap = [](const double a[3], const double b[3], double d[3]) {
    for (int k = 0; k < 3; ++k) d[k] = b[k] - a[k];
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  };
  for (int r = static_cast<int>(layers.size()); r >= 1; --r)
    for (int i : layers[r - 1]) {
      double pi[3], pj[3], d[3], away[3] = {0.0, 0.0, 0.0};
      position(i, pi);
      double nearest = -1.0;
      for (int j : neighbours[i]) {
        if (ring[j] >= r) continue;
        position(j, pj);
        const double length = gap(pj, pi, d);
        if (nearest < 0.0 || length < nearest) {
          nearest = length;
          for (int k = 0; k < 3; ++k) away[k] = length > 0.0 ? d[k] / length : 0.0;
        }
      }
      int best = -1;
      double straightest = -2.0;
      for (int j : neighbours[i]) {
        if (ring[j] <= r) continue;
        position(j, pj);
        const double length = gap(pi, pj, d);
        const double cosine = length > 0.0 ? (d[0] * away[0] + d[1] * away[1] + d[2] * away[2]) / length : -1.0;
        if (cosine > straightest) {
          straightest = cosine;
          best = j;
        }
      }
      if (best >= 0) {
        k1[i] = k1[best];
        k2[i] = k2[best];
      }
    }
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::ComputeCurvaturesOnVertices() {
  if (!m_elements) return QVRDylDiag_NoMemory;
  if (m_elementCount < 1) return QVRDylDiag_NoRegion;
  m_curvature.reset(NewCurvatureOperator());
  if (!m_curvature) return QVRDylDiag_OperatorNotCreated;
  m_curvature->SetUnsignCurvatures(1);
  std::vector<double> k1(m_elementCount, 0.0), k2(m_elementCount, 0.0);
  for (int i = 0; i < m_elementCount; ++i) m_curvature->GetCurvatures(m_elements[i].GetVertexNum(), k1[i], k2[i]);
  // The estimate of a vertex whose neighbourhood reaches a crease or a border mixes in the
  // turn of the crease, and more so on a finer mesh: those values are mended first.
  MendCurvaturesNearSharpVertices(k1, k2);
  std::vector<float> squares;
  for (int i = 0; i < m_elementCount; ++i)
    if (!m_elements[i].IsSharp()) squares.push_back(static_cast<float>(k1[i] * k1[i] + k2[i] * k2[i]));
  // Every vertex sharp: no threshold to take.
  if (squares.empty()) return QVRDylDiag_NoRegion;
  std::sort(squares.begin(), squares.end());
  const int n = static_cast<int>(squares.size());
  const int position = 1 - static_cast<int>(std::trunc(n * -0.99));
  const double threshold = static_cast<double>(squares[position - 1]) * 1.1;
  int discriminated = 0;
  for (int i = 0; i < m_elementCount; ++i) {
    QVRTqmMeshClusterElement& element = m_elements[i];
    element.SetCurvatureValues(k1[i], k2[i]);
    if (k1[i] * k1[i] + k2[i] * k2[i] > threshold && !element.IsSharp()) {
      m_sharpVertices.Append(&element);
      element.SetSharp(1);
      element.SetFiltered(1);
      ++discriminated;
    }
  }
  QVRTqmSegmentationAlwaysOut() << "Nbre de vertex discriminés par la courbure: " << discriminated << "\n"
                                << "Nouveau nombre de vertex sharp: " << m_sharpVertices.Size() << "\n";
  // Ten mean triangles of a mesh of kMinAreaTriangles triangles at least, so that the smallest
  // region kept does not shrink as the mesh is refined.
  if (!m_minAreaGiven) {
    int triangles = 0;
    for (int t = 1; t <= TriangleBound(); ++t) triangles += IsTriangle(t) ? 1 : 0;
    m_minRegionArea = 10.0 * m_curvature->GetMeanTriangleArea() *
                      std::max(1.0, static_cast<double>(triangles) / kMinAreaTriangles);
  }
  return QVRDylDiag_OK;
}

QVRTqmMeshCluster* QVRTqmMeshSegmentationOperatorImpl::NearestCluster(const QVRTqmMeshClusterElement* element,
                                                                      const QVRTqmMeshCluster* skipped,
                                                                      double& distance) const {
  QVRTqmMeshCluster* nearest = nullptr;
  distance = DBL_MAX;
  for (QVRTqmMeshCluster* cluster : m_clusters) {
    if (!cluster || cluster == skipped) continue;
    const double d = cluster->GetDistance(element);
    if (d < distance) {
      distance = d;
      nearest = cluster;
    }
  }
  return nearest;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::SeedClusters(int k) {
  for (int c = 0; c < k; ++c) {
    QVRTqmMeshCluster* cluster = new (std::nothrow) QVRTqmMeshCluster();
    if (!cluster) return QVRDylDiag_NoMemory;
    m_clusters.push_back(cluster);
  }
  // The seeds are the first k records that are not sharp, in element order.
  int next = 0;
  for (int c = 0; c < k; ++c) {
    while (next < m_elementCount && (m_elements[next].IsSharp() || m_elements[next].GetContainingCluster())) ++next;
    if (next >= m_elementCount) break;
    m_clusters[c]->Append(&m_elements[next++]);
  }
  for (int i = k; i < m_elementCount; ++i) {
    QVRTqmMeshClusterElement& element = m_elements[i];
    if (element.IsSharp() || element.GetContainingCluster()) continue;
    double distance = 0.0;
    QVRTqmMeshCluster* nearest = NearestCluster(&element, nullptr, distance);
    if (!nearest) return QVRDylDiag_NoMemory;
    nearest->Append(&element);
  }
  return QVRDylDiag_OK;
}

namespace {

// The whole state a reassignment pass starts from: every cluster's members in list order and its
// running sums, bit for bit. Two equal states lead to the same passes.
void TakeState(const std::vector<QVRTqmMeshCluster*>& clusters, std::vector<std::uint64_t>& state) {
  state.clear();
  for (QVRTqmMeshCluster* cluster : clusters) {
    if (!cluster) continue;
    double k1 = 0.0, k2 = 0.0;
    cluster->GetSums(k1, k2);
    std::uint64_t bits[2];
    std::memcpy(&bits[0], &k1, sizeof(double));
    std::memcpy(&bits[1], &k2, sizeof(double));
    QVRRawCollPV* elements = nullptr;
    cluster->GetAllElements(elements);
    state.push_back(static_cast<std::uint64_t>(elements->Size()));
    state.push_back(bits[0]);
    state.push_back(bits[1]);
    for (void* p : elements->Vector()) state.push_back(reinterpret_cast<std::uintptr_t>(p));
  }
}

// Recent states of the reassignment passes, to find the passes repeating a cycle.
class PassCycles {
public:
  /// The period of the cycle the state closes (1..kDepth), or 0.
  int Record(const std::vector<QVRTqmMeshCluster*>& clusters) {
    std::vector<std::uint64_t>& slot = m_states[m_next % kDepth];
    TakeState(clusters, slot);
    int period = 0;
    for (int back = 1; back <= kDepth && back <= m_next && !period; ++back)
      if (m_states[(m_next - back) % kDepth] == slot) period = back;
    ++m_next;
    return period;
  }

private:
  static constexpr int kDepth = 8;
  std::vector<std::uint64_t> m_states[kDepth];
  int m_next = 0;
};

}  // namespace

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::ReassignElements() {
  // Moves towards the nearest centroid under the L1 distance can cycle; the passes then run to the
  // limit. A cycle seen among the recent states is skipped over by whole periods, which leaves the
  // same state at the limit as running every pass.
  PassCycles cycles;
  bool skipped = false;
  int pass = 0;
  for (bool moved = true; moved; ++pass) {
    if (pass > m_elementCount) {
      QVRTqmSegmentationAlwaysOut() << "/!\\: Risque de boucle inifine, fin du déplacement des centroides\n";
      break;
    }
    moved = false;
    for (int i = 0; i < m_elementCount; ++i) {
      QVRTqmMeshClusterElement& element = m_elements[i];
      QVRTqmMeshCluster* own = element.GetContainingCluster();
      if (element.IsSharp() || !own) continue;
      double distance = 0.0;
      QVRTqmMeshCluster* nearest = NearestCluster(&element, own, distance);
      if (!nearest || !(distance < own->GetDistance(&element))) continue;
      own->Remove(&element);
      nearest->Append(&element);
      moved = true;
    }
    if (!moved) break;
    if (skipped) continue;
    // The state after this pass is the one `period` passes earlier: passes pass + 1 on repeat.
    if (const int period = cycles.Record(m_clusters)) {
      pass += ((m_elementCount - pass) / period) * period;
      skipped = true;
    }
  }
  QVRTqmSegmentationAlwaysOut() << "Nbre de boucles pour la réorganisation des éléments: " << pass << "\n";
  return QVRDylDiag_OK;
}

int QVRTqmMeshSegmentationOperatorImpl::MergeNestedClusters() {
  QVRTqmSegmentationAlwaysOut() << "Tentative de merge des clusters en cas d'inclusion...";
  int merged = 0;
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < m_clusters.size(); ++i) {
      for (size_t j = 0; j < m_clusters.size() && m_clusters[i]; ++j) {
        if (i == j || !m_clusters[j]) continue;
        if (!m_clusters[i]->IsContainedInCluster(m_clusters[j]) && !m_clusters[j]->IsContainedInCluster(m_clusters[i]))
          continue;
        m_clusters[i]->Append(m_clusters[j]);
        delete m_clusters[j];
        m_clusters[j] = nullptr;
        ++merged;
        again = true;
      }
    }
  }
  QVRTqmSegmentationAlwaysOut() << " " << merged << " clusters ont été mergés\n";
  return merged;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RebuildClusters(bool merged) {
  QVRTqmMeshCluster* filtered = nullptr;
  for (int i = 0; i < m_elementCount; ++i) {
    QVRTqmMeshClusterElement& element = m_elements[i];
    if (!element.IsFiltered()) continue;
    element.SetSharp(0);
    if (!filtered) {
      filtered = new (std::nothrow) QVRTqmMeshCluster();
      if (!filtered) return QVRDylDiag_NoMemory;
    }
    filtered->Append(&element);
  }
  if (filtered) QVRTqmSegmentationAlwaysOut() << "Création d'un cluster pour les éléments filtrés\n";
  if (merged || filtered) {
    std::vector<QVRTqmMeshCluster*> kept;
    for (QVRTqmMeshCluster* cluster : m_clusters)
      if (cluster) kept.push_back(cluster);
    if (filtered) kept.push_back(filtered);
    m_clusters.swap(kept);
    m_clustersNumber = static_cast<int>(m_clusters.size());
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunCurvatureClustering() {
  if (!m_elements) return QVRDylDiag_NoMemory;
  if (QVRDylDiag diag = SeedClusters(m_clustersNumber)) return diag;
  ReassignElements();
  const int merged = MergeNestedClusters();
  if (QVRDylDiag diag = RebuildClusters(merged > 0)) return diag;
  int clustered = 0, filtered = 0;
  for (QVRTqmMeshCluster* cluster : m_clusters) {
    if (!cluster) return QVRDylDiag_NoMemory;
    if (cluster->GetSize() < 1) return QVRDylDiag_CountMismatch;
    clustered += cluster->GetSize();
  }
  for (int i = 0; i < m_elementCount; ++i) filtered += m_elements[i].IsFiltered();
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "Nbre de clusters: " << m_clustersNumber << "\n"
      << "Nbre total d'élements: " << m_elementCount << "\n"
      << "Nbre d'éléments clusterisés: " << clustered << "\n"
      << "Nbre d'éléments sharp (non clusterisés): " << m_sharpVertices.Size() << "\n"
      << "Check: " << (clustered - filtered + m_sharpVertices.Size() == m_elementCount ? "<< OK >>\n" : ">> KO <<\n");
  return QVRDylDiag_OK;
}

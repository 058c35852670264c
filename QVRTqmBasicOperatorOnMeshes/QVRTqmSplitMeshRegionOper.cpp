/*
 * Splits a mesh into zones by clustering its facet normals, and applies that split to one patch of
 * the region split. A run copies the input into a working mesh, smooths a normal per triangle,
 * clusters these with k-means, then optionally separates connected components and filters small
 * zones, in that order. Zones are held in the numbering of the working copy and turned into input
 * numbers only when read. CallSplitFunction runs the same operator with two clusters on a copy of
 * a single patch and maps the zones back through a second number table.
 */
#include "QVRTqmSplitMeshRegionOper.h"

#include "QVRTqmBasicOpsPrint.h"
#include "QVRTqmKMeans.h"
#include "QVRTqmSplitMeshRegionImpl.h"
#include "QVRTqmRefHolder.h"

#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRMathConstants.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <cmath>
#include <new>

namespace {

using QVRTqmSplitRegions::Degrees;

/// Evenly spaced 0-based seed positions for k clusters over n triangles; fewer than k when they
/// cannot be spread.
QVRRawCollint EvenSeeds(int n, int k) {
  QVRRawCollint seeds;
  // The step is rounded down, so k steps never pass the end: 10 triangles and 3 clusters give a
  // step of 3 and the positions 0, 3, 6.
  const int step = static_cast<int>(static_cast<double>(n) / k);
  for (long long i = 0; seeds.Size() < k; i += step) {
    seeds.Append(i >= n ? n - 1 : (i < 0 ? 0 : static_cast<int>(i)));
    if (i + step >= n) break;
  }
  if (seeds.Size() < 2) return seeds;
  while (seeds.Size() < k) {
    int at = 0, widest = 0;
    for (int i = 1; i < seeds.Size(); ++i)
      if (seeds[i + 1] - seeds[i] > widest) {
        widest = seeds[i + 1] - seeds[i];
        at = i;
      }
    if (at == 0) break;
    seeds.InsertAt(at + 1, static_cast<int>((seeds[at] + seeds[at + 1]) * 0.5));
  }
  return seeds;
}

}  // namespace

QVRTqmSplitMeshRegionOper::QVRTqmSplitMeshRegionOper(QVRIPolyMesh* mesh) : m_input(mesh) {}

QVRTqmSplitMeshRegionOper::~QVRTqmSplitMeshRegionOper() {
  if (m_work) m_work->Release();
}

void QVRTqmSplitMeshRegionOper::SetFilterSmallZones(int nbMinOfTriangles, bool merge) {
  m_nbMinOfTriangles = nbMinOfTriangles;
  m_mergeSmallZones = merge;
  m_filterSmallZones = true;
}

long QVRTqmSplitMeshRegionOper::Run() {
  try {
    return RunSteps();
  } catch (const std::bad_alloc&) {
    QVRTqmBasicOpsAlwaysOut() << "  refus d'alloc  " << GetNbZones() << "\n";
    return QVR_E_FAIL;
  }
}

long QVRTqmSplitMeshRegionOper::RunSteps() {
  if (!m_input) return QVR_E_FAIL;
  if (m_work) m_work->Release();
  m_work = QVRPolyMeshImpl::New(1, 0, 0);
  if (!m_work) return QVR_E_FAIL;
  QVRPolyMeshCopyOper copier;
  copier.ForceComputeVertexRange(1);
  if (!copier.Run(m_input, m_work)) {
    QVRTqmBasicOpsAlwaysOut() << " ----------- Error In QVRPolyMeshCopyOper ----------- " << "\n";
    m_work->Release();
    m_work = nullptr;
    return QVR_E_FAIL;
  }
  m_nbTriangles = m_work->GetNbTriangles();
  m_oldTriangleNum.resize(m_nbTriangles);
  for (int i = 1; i <= m_nbTriangles; ++i) {
    m_oldTriangleNum[i - 1] = copier.GetOldNumTriangle(i);
    if (m_oldTriangleNum[i - 1] < 1)
      QVRTqmBasicOpsAlwaysOut() << "   Error : negative value =  " << m_oldTriangleNum[i - 1] << "    " << i << "\n";
  }
  QVRRawCollint seeds;
  if (!m_randomSeeds && m_nbTriangles > 0 && m_nbClusters > 0) {
    seeds = EvenSeeds(m_nbTriangles, m_nbClusters);
    if (seeds.Size() < m_nbClusters) m_randomSeeds = true;
  }
  m_geo = std::make_unique<QVRPolyGeoUtil>(m_work);
  // The cache reads normals through m_geo, so it is bound again here, before SplitByNormals asks
  // for the first one.
  m_normals.Reset(m_geo.get(), m_nbTriangles);

  SplitByNormals(m_nbClusters, seeds);
  // A single zone is left whole even when it is disconnected. Components are made before the size
  // filter, so that the filter measures each connected part and not the scattered zone it came
  // from.
  if (m_splitInConnexeAreas && m_zones.size() >= 2) QVRTqmSplitRegions::SplitInConnexeAreas(m_work, m_zones);
  if (m_filterSmallZones) {
    m_smallZones.RemoveAll();
    std::vector<QVRRawCollint> kept;
    for (QVRRawCollint& zone : m_zones)
      if (zone.Size() >= m_nbMinOfTriangles)
        kept.push_back(zone);
      else
        m_smallZones.Append(zone);
    // With no zone large enough to be kept, the merge has nowhere to put the facets and they
    // remain in m_smallZones.
    if (m_mergeSmallZones)
      QVRTqmSplitRegions::MergeSmallZones(*m_work, m_smallZones, kept,
                                          [this](int t) { return ComputeNormalTriangle(t); });
    m_zones.swap(kept);
  }
  return QVR_S_OK;
}

void QVRTqmSplitMeshRegionOper::SplitByNormals(int k, const QVRRawCollint& seeds) {
  m_zones.clear();
  if (!m_work) return;
  const int n = m_nbTriangles;
  if (n < 1 || k < 1) return;
  std::vector<double> points(static_cast<size_t>(n) * 3);
  QVRIPolySurfaceIterator* iterator = nullptr;
  const long found = m_work->GetTriangleIterator(iterator);
  auto it = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (QVRFailed(found) || !it) {
    QVRTqmBasicOpsAlwaysOut() << " POINTEUR NULL  " << "\n";
    return;
  }
  int i = 0;
  // Slot i of points is filled in iteration order, and the zones below take slot j as triangle j +
  // 1. The iterator therefore has to deliver the triangles as 1 to n in rising order.
  for (it->Begin(); !it->End() && i < n; it->Next(), ++i) ComputeNormalWithNRings(it->Get(), 2).GetCoord(&points[3 * i]);
  it.Reset();

  std::vector<double> centroids(static_cast<size_t>(k) * 3);
  for (int c = 0; c < k; ++c) {
    // A seed is a 0-based slot of points. A list whose size is not k, such as the empty one, means
    // random slots; draws may repeat, so two clusters can start from the same normal.
    const int r = seeds.Size() == k ? seeds[c + 1] : static_cast<int>(m_random() % static_cast<unsigned>(n));
    for (int x = 0; x < 3; ++x) centroids[3 * c + x] = points[3 * r + x];
  }
  std::vector<int> assignment(n, -1);
  QVRTqmKMeans kmeans(3, k, n, points.data());
  kmeans.SetNbClustersAndIterations(k, 100);
  if (kmeans.Run(centroids.data(), assignment.data()) != 0) return;

  for (int c = 0; c < k; ++c) {
    QVRRawCollint zone;
    for (int j = 0; j < n; ++j)
      if (assignment[j] == c) zone.Append(j + 1);
    if (!zone.IsEmpty()) m_zones.push_back(zone);
  }
  if (k == 2 && m_zones.size() == 2) {
    QVRMathVector sa, sb;
    for (int j = 1; j <= m_zones[0].Size(); ++j) sa += ComputeNormalTriangle(m_zones[0][j]);
    for (int j = 1; j <= m_zones[1].Size(); ++j) sb += ComputeNormalTriangle(m_zones[1][j]);
    const double deg = Degrees(sa, sb);
    // The test treats normals as axes: with a limit of 30, sums 170 degrees apart are 10 from
    // opposite and the zones are rejoined, while 90 degrees keeps two zones.
    if (deg < m_angle || std::fabs(180.0 - deg) < m_angle) {
      m_zones[0].Append(m_zones[1]);
      m_zones.pop_back();
    }
  }
}

const QVRMathVector& QVRTqmSplitMeshRegionOper::ComputeNormalTriangle(int t) { return m_normals.Get(t); }

QVRMathVector QVRTqmSplitMeshRegionOper::ComputeNormalWithNRings(int t, int rings) {
  return QVRTqmSplitRegions::NormalWithNRings(*m_work, t, rings, [this](int u) { return ComputeNormalTriangle(u); });
}

void QVRTqmSplitMeshRegionOper::ToInputNumbers(const QVRRawCollint& working, QVRRawCollint& input) const {
  input.RemoveAll();
  if (m_input) QVRTqmSplitRegions::ConvertNumbers(working, m_oldTriangleNum, m_input->GetMaxTriangleNumber(), input);
}

void QVRTqmSplitMeshRegionOper::GetZone(int i, QVRRawCollint& triangles) const {
  triangles.RemoveAll();
  if (i >= 1 && i <= GetNbZones()) ToInputNumbers(m_zones[i - 1], triangles);
}

void QVRTqmSplitMeshRegionOper::GetSmallZones(QVRRawCollint& triangles) const { ToInputNumbers(m_smallZones, triangles); }

// The normal split of one patch of the mesh split.
void QVRTqmSplitMeshRegion::Impl::CallSplitFunction(int p, int& out) {
  // out stays 0 on each path that leaves the patches as they were.
  out = 0;
  if (!m_work || p < 1 || p > static_cast<int>(patches.size())) return;
  const auto copy = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
  if (!copy) return;
  QVRPolyMeshCopyOper copier;
  copier.ForceComputeVertexRange(1);
  if (!copier.Run(m_work, patches[p - 1], copy.Get())) return;
  const int size = copy->GetNbTriangles();
  std::vector<int> table(size);
  for (int i = 1; i <= size; ++i) {
    // table leads from the patch copy back to this working mesh. The operator makes another copy
    // of its own, but its getters already return numbers of the patch copy, so one lookup is
    // enough.
    table[i - 1] = copier.GetOldNumTriangle(i);
    if (table[i - 1] < 1) QVRTqmBasicOpsAlwaysOut() << "   Valeur negative =  " << table[i - 1] << "    " << i << "\n";
  }
  // The local angle is tighter than the one for the whole mesh: 30 gives 7.5, with a floor of 1
  // degree.
  const double localAngle = std::max(angle * 0.25, 1.0);
  // One percent of the patch, rounded down: 850 facets give 8, and 60 give 0, raised to 1, at
  // which no zone counts as small.
  const int localNb = std::max(static_cast<int>(patches[p - 1].Size() / 100.0), 1);
  QVRTqmBasicOpsAlwaysOut() << " local Parameter LocalAngle = " << localAngle << "      LocalNbMinOfTriangles = "
                            << localNb << "\n";
  {
    QVRTqmSplitMeshRegionOper split(copy.Get());
    split.SetNbClusters(2);
    split.SetRandomSeeds(false);
    split.SetAngle(localAngle);
    split.SetSplitInConnexeAreas(true);
    split.SetFilterSmallZones(localNb, true);
    split.Run();
    const int nz = split.GetNbZones();
    if (nz > 1) {
      auto toWorking = [&](const QVRRawCollint& local) {
        QVRRawCollint working;
        QVRTqmSplitRegions::ConvertNumbers(local, table, m_nbTriangles, working);
        return working;
      };
      std::vector<QVRRawCollint> next;
      QVRRawCollint local;
      for (int z = 1; z <= nz; ++z) {
        split.GetZone(z, local);
        next.push_back(toWorking(local));
      }
      split.GetSmallZones(local);
      if (!local.IsEmpty()) {
        QVRTqmBasicOpsAlwaysOut() << " GetSmallZones = " << local.Size() << "\n";
        // Facets that no zone took stay patches of their own, so that the patches cover the mesh.
        QVRTqmSplitRegions::AppendPieces(*m_work, toWorking(local), next);
      }
      // The pieces of patch p come first and the other patches follow in their old order without
      // p. Patch numbers taken earlier no longer hold, so the patch of m_idxFacet is looked up
      // again.
      for (int q = 1; q <= static_cast<int>(patches.size()); ++q)
        if (q != p) next.push_back(patches[q - 1]);
      patches.swap(next);
      out = FirstPatchHolding(m_idxFacet);
      QVRTqmBasicOpsAlwaysOut() << " _IdxFacet trouvee dans le patch : " << out << "\n";
    }
  }
}

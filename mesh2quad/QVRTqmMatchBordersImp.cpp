/*
 * Moves border vertices of a copied base mesh onto the hole outlines of a poly mesh. After Run has
 * checked its input and made the copy, SnapBorders samples each hole densely, collects the border
 * loops of the copy, pairs holes with borders by their largest distance and sets the vertices onto
 * samples. The index found by QVRTqmCompareTwoSetOfPoints is what links a sample to its vertex, so
 * the two lists of a border must keep the same order. A final check may lead to the removal of
 * very short edges.
 */
#include "QVRTqmMatchBordersImp.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmCompareTwoSetOfPoints.h"
#include "QVRTqmMesh2QuadPrint.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshOpenOrCloseChecker.h"

#include <vector>

namespace {

constexpr int kSamplesPerSegment = 25;

// Points along the closed hole polyline, 26 per segment, a point closer than the resolution to
// the one before it merged into it; the closing point is left out.
std::vector<QVRMathPoint> HoleSamples(QVRIPolyMesh* mesh, QVRRawCollint hole, double resolution) {
  // Repeats the first vertex so that the last segment closes the loop. The list is a parameter by
  // value; an empty hole stays empty and gives no samples.
  if (hole.Size() > 0) hole.Append(hole[1]);
  std::vector<QVRMathPoint> samples;
  for (int k = 1; k < hole.Size(); ++k) {
    QVRMathPoint p, q;
    // A segment with an unreadable end is skipped, and the rest of the outline is still sampled.
    if (!mesh->GetVertexPosition(hole[k], p) || !mesh->GetVertexPosition(hole[k + 1], q)) continue;
    for (int s = 0; s <= kSamplesPerSegment; ++s) {
      const double t = static_cast<double>(s) / kSamplesPerSegment;
      const QVRMathPoint x = p * (1.0 - t) + q * t;
      // Both ends of a segment are generated, so a shared vertex comes up twice; its second copy
      // is at distance 0 and is dropped here.
      if (samples.empty() || samples.back().SquareDistanceTo(x) >= resolution * resolution) samples.push_back(x);
    }
  }
  if (!samples.empty()) samples.pop_back();
  return samples;
}

// vertices[j] and points[j] belong together. The points are the positions before snapping and do
// not follow when a vertex is moved.
struct Border {
  std::vector<QVRDylVertex*> vertices;
  std::vector<QVRMathPoint> points;
};

}  // namespace

QVRTqmMatchBordersImp::QVRTqmMatchBordersImp(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                             QVRDylMesh* baseMesh, QVRIPolyMesh* polyMesh)
    : m_factory(factory),
      m_protectedFactory(QVRGeoFactory::GetFactoryProtectedInterface(factory)),
      m_configuration(configuration),
      m_baseMesh(baseMesh),
      m_polyMesh(polyMesh) {}

QVRTqmMatchBordersImp::~QVRTqmMatchBordersImp() {
  m_fixedPoints.RemoveAll();
  m_result = nullptr;
}

void QVRTqmMatchBordersImp::SetFixedPoints(QVRListValQVRMathPoint& points) {
  // A later call replaces the earlier points instead of adding to them.
  m_fixedPoints.RemoveAll();
  m_fixedPoints.Append(points);
}

int QVRTqmMatchBordersImp::Run() {
  if (!m_factory || !m_protectedFactory || !m_baseMesh || !m_polyMesh) return kRunFailed;
  if (QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(m_polyMesh, nullptr)) return kRunDone;
  m_result = QVRDylCreateMesh(m_baseMesh, 0);
  if (!m_result) return kRunFailed;
  SnapBorders();
  return kRunDone;
}

// Each border vertex of the copy goes to the nearest of the samples of the matching input hole
// that chose it; vertices chosen by no sample stay.
void QVRTqmMatchBordersImp::SnapBorders() {
  const double resolution = m_factory->GetResolution(0);
  QVRPolyGetHolesOper finder(m_polyMesh);
  if (finder.Run() <= 0) return;
  QVRListPtrQVRDylEdge seeds;
  int largest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(m_result, seeds, largest) != QVRDylDiag_OK || largest == 0)
    return;
  std::vector<Border> borders(seeds.Size());
  for (int b = 0; b < seeds.Size(); ++b) {
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex vertices;
    // A border that cannot be followed keeps its empty entry, so the numbering and the count
    // comparison below still hold; it is never measured or matched.
    if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seeds[b + 1], edges, vertices) != QVRDylDiag_OK) continue;
    for (QVRDylVertex* v : vertices.Vector()) borders[b].vertices.push_back(v), borders[b].points.push_back(v->GetPoint());
  }
  // With different counts no one-to-one pairing exists, and the copy keeps its shape.
  if (finder.GetNbHoles() != static_cast<int>(borders.size())) return;
  // Largest distance of each input hole's samples to each result border; each pair is then made
  // once, the closest first (the lower hole, then the lower border, on ties), so that no result
  // border is snapped onto two input holes.
  const size_t holes = static_cast<size_t>(finder.GetNbHoles());
  std::vector<std::vector<QVRMathPoint>> samplesOf(holes);
  // Infinity marks a pair that was not measured. The selection below asks for a strictly smaller
  // value, so such a pair cannot be chosen.
  std::vector<std::vector<double>> spread(holes, std::vector<double>(borders.size(), QVRMathInfinite));
  for (size_t h = 0; h < holes; ++h) {
    samplesOf[h] = HoleSamples(m_polyMesh, finder.GetHole(static_cast<int>(h) + 1), resolution);
    if (samplesOf[h].empty()) continue;
    for (size_t b = 0; b < borders.size(); ++b) {
      if (borders[b].points.empty()) continue;
      QVRTqmCompareTwoSetOfPoints compare(samplesOf[h], borders[b].points);
      compare.SetPointPointMode(true);
      compare.run();
      // The worst of the nearest distances, taken from the hole's samples to the border's vertices
      // and not the other way round.
      spread[h][b] = compare.getMaxDistance().first;
    }
  }
  std::vector<size_t> match(holes, borders.size());
  std::vector<bool> holeTaken(holes, false), borderTaken(borders.size(), false);
  // The choice is greedy and does not seek the smallest total. With spreads 1 and 3 for the first
  // hole and 2 and 9 for the second, the pair at 1 goes first and leaves the second hole the
  // border at 9.
  for (;;) {
    size_t bestHole = holes, bestBorder = borders.size();
    double best = QVRMathInfinite;
    for (size_t h = 0; h < holes; ++h)
      for (size_t b = 0; b < borders.size(); ++b)
        if (!holeTaken[h] && !borderTaken[b] && spread[h][b] < best) best = spread[h][b], bestHole = h, bestBorder = b;
    // No measured pair is left; an unmatched hole keeps borders.size() as its mark for "none".
    if (bestHole == holes) break;
    holeTaken[bestHole] = borderTaken[bestBorder] = true;
    match[bestHole] = bestBorder;
  }
  for (size_t h = 0; h < holes; ++h) {
    std::vector<QVRMathPoint>& samples = samplesOf[h];
    const size_t chosen = match[h];
    if (chosen == borders.size()) continue;
    // Measured again for the chosen pair because the first pass kept just the maximum, while the
    // nearest vertex of each sample is needed now.
    QVRTqmCompareTwoSetOfPoints compare(samples, borders[chosen].points);
    compare.SetPointPointMode(true);
    compare.run();
    // Distance of the sample each vertex was last set to; -1 means not moved yet.
    std::vector<double> moved(borders[chosen].vertices.size(), -1.0);
    for (size_t i = 0; i < samples.size(); ++i) {
      double distance = 0.0;
      int j = -1;
      compare.getDistance(static_cast<int>(i), distance, j);
      if (j < 0) continue;
      // Several samples can choose one vertex. At distances 0.3, 0.2 and 0.25 it moves to the
      // first, then to the second, and ignores the third; on a tie the earlier sample stays.
      if (moved[j] >= 0.0 && distance >= moved[j]) continue;
      borders[chosen].vertices[j]->SetPoint(samples[i]);
      moved[j] = distance;
    }
  }
  m_result->Check();
  QVRDylDiag diag = m_result->Check();
  if (diag == QVRDylDiag_OK) diag = m_result->CheckValidity();
  // Only this diagnosis leads to the clean-up; with another one, OK included, the copy stays as
  // snapped.
  if (diag != QVRDylDiag_EdgeLenghtMin) return;
  QVRListPtrQVRDylVertex kept;
  QVRListPtrQVRDylEdge removed;
  QVRTqmBaseMeshServices::RemoveSmallEdges(0.01, 0.01, kept, m_result, removed);
  for (QVRDylDiag d : {m_result->Check(), m_result->CheckValidity()})
    if (d != QVRDylDiag_OK)
      QVRTqmMesh2QuadAlwaysOut() << " Verification du baseMesh After RemoveSmallEdges " << ToString(d) << "\n";
}

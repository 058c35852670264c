/*
 * Splits a mesh into a patch grown around a seed triangle and the remaining triangles, guided by
 * mean curvature. The public class forwards to Impl, whose Run copies the mesh, computes values
 * for vertices and then triangles, labels the triangles by sign, grows the patch and lets
 * UpdateResult and AbsorbEnclosedPatches rework the outcome. SplitAtLevel optionally refines it
 * further. Inside Impl, triangles carry the numbers of the working copy; the getters translate
 * them back to those of the input mesh.
 */
#include "QVRTqmSplitMeshRegion.h"

#include "QVRTqmBasicOpsPrint.h"
#include "QVRTqmSplitMeshRegionImpl.h"
#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmRefHolder.h"

#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRMathConstants.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Logs the message, if there is one, and gives back the failure code, so that callers can report
// and return in one statement.
long Fail(const char* message) {
  if (message) QVRTqmBasicOpsAlwaysOut() << message << "\n";
  return QVR_E_FAIL;
}

/// The numbers an iterator walks, in its order; the request's failure code, or QVR_E_FAIL without
/// iterator.
template <class Request>
long Walk(Request&& request, QVRRawCollint& numbers) {
  // The numbers are appended, so the list must come in empty if it is to hold this walk alone.
  QVRIPolySurfaceIterator* iterator = nullptr;
  const long hr = request(iterator);
  // Adopted before the code is tested, so the iterator is released on each way out.
  const auto it = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (QVRFailed(hr) || !it) return QVRFailed(hr) ? hr : QVR_E_FAIL;
  for (it->Begin(); !it->End(); it->Next()) numbers.Append(it->Get());
  return QVR_S_OK;
}

}  // namespace

// Public face.

QVRTqmSplitMeshRegion::QVRTqmSplitMeshRegion(QVRIPolyMesh* mesh) : m_impl(std::make_unique<Impl>(mesh)) {}
QVRTqmSplitMeshRegion::~QVRTqmSplitMeshRegion() = default;

// The triangle is a number of the input mesh. Number 0 counts as no seed, and Run then starts from
// the first working triangle.
void QVRTqmSplitMeshRegion::SetCuttingPatch(int triangle) {
  m_impl->cuttingPatchSet = true;
  m_impl->cuttingTriangle = triangle;
}

// The angle is in degrees: SplitAtLevel compares it with an angle between normals converted from
// radians.
void QVRTqmSplitMeshRegion::SetFilterSmallZones(int nbMinOfTriangles, unsigned char mergeSmallZones, double angle) {
  m_impl->nbMinOfTriangles = nbMinOfTriangles;
  m_impl->mergeSmallZones = mergeSmallZones != 0;
  m_impl->angle = angle;
}

void QVRTqmSplitMeshRegion::SetLevelOfSplit(int level) { m_impl->levelOfSplit = level; }

// A failed run does not clear the patches made so far, so the returned code must be tested before
// they are read.
long QVRTqmSplitMeshRegion::Run() {
  try {
    return m_impl->Run();
  } catch (const std::bad_alloc&) {
    QVRTqmBasicOpsAlwaysOut() << "  refus d'alloc  " << GetNbPatchesResult() << "\n";
    return QVR_E_FAIL;
  }
}

int QVRTqmSplitMeshRegion::GetNbPatchesResult() const { return static_cast<int>(m_impl->patches.size()); }

// Patches are numbered from 1 here and stored from 0. Outside the range the list comes back empty.
void QVRTqmSplitMeshRegion::GetPatch(int i, QVRRawCollint& triangles) const {
  triangles.RemoveAll();
  if (i < 1 || i > GetNbPatchesResult()) return;
  m_impl->ToInputNumbers(m_impl->patches[i - 1], triangles);
}

void QVRTqmSplitMeshRegion::debugStartList(QVRRawCollint& triangles) const {
  triangles.RemoveAll();
  m_impl->ToInputNumbers(m_impl->startList, triangles);
}

// Implementation.

QVRTqmSplitMeshRegion::Impl::Impl(QVRIPolyMesh* mesh) : inputMesh(mesh) {
  // The default minimum is one percent of the triangles, rounded down but at least 1: 2,550
  // triangles give 25, and 50 give 1.
  nbMinOfTriangles = mesh ? std::max(static_cast<int>(mesh->GetNbTriangles() / 100.0), 1) : 1;
}

QVRTqmSplitMeshRegion::Impl::~Impl() {
  // The curvature operator was created on m_work, so it goes before the mesh is released.
  m_curvature.reset();
  if (m_work) m_work->Release();
}

void QVRTqmSplitMeshRegion::Impl::ToInputNumbers(const QVRRawCollint& working, QVRRawCollint& input) const {
  if (!inputMesh) return;
  // Without a number table no copy has been made, and the numbers are passed on as they are.
  if (oldTriangleNum.empty()) {
    input = working;
    return;
  }
  QVRTqmSplitRegions::ConvertNumbers(working, oldTriangleNum, inputMesh->GetMaxTriangleNumber(), input);
}

// Copies the component that holds the cutting triangle, or the whole mesh when there is one
// component, the component search fails or the triangle belongs to none. An empty copyList stands
// for the whole mesh.
long QVRTqmSplitMeshRegion::Impl::MakeWorkingCopy() {
  QVRRawCollint copyList;
  {
    const auto domains = QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(new QVRPolyAttributeDomains(0));
    QVRPolyMeshComponentOper components(inputMesh, domains.Get());
    if (components.Run() == QVR_S_OK && domains->GetNbDomains() >= 2) {
      QVRTqmBasicOpsAlwaysOut() << " NumberOfComponents = " << domains->GetNbDomains() << "     Error =  " << 0 << "\n";
      const int d = domains->GetDomainOfTriangle(cuttingTriangle);
      if (d > 0) copyList = domains->GetTrianglesFromDomain(d);
    }
  }
  m_work = QVRPolyMeshImpl::New(1, 0, 0);
  if (!m_work) return QVR_E_FAIL;
  QVRPolyMeshCopyOper copier;
  copier.ForceComputeVertexRange(1);
  const bool copied = copyList.IsEmpty() ? copier.Run(inputMesh, m_work) : copier.Run(inputMesh, copyList, m_work);
  if (!copied) {
    QVRTqmBasicOpsAlwaysOut() << " ----------- Error In QVRPolyMeshCopyOper ----------- " << "\n";
    m_work->Release();
    // Cleared so that the destructor does not release the mesh a second time.
    m_work = nullptr;
    return QVR_E_FAIL;
  }
  m_nbVertices = m_work->GetNbVertices();
  m_nbTriangles = m_work->GetNbTriangles();
  m_oldVertexNum.resize(m_nbVertices);
  // Slot i - 1 holds the input number of working triangle i. If triangles 40, 41 and 45 are copied
  // in that order, the table is 40, 41, 45 and working triangle 3 is input triangle 45.
  oldTriangleNum.resize(m_nbTriangles);
  for (int i = 1; i <= m_nbVertices; ++i) {
    m_oldVertexNum[i - 1] = copier.GetOldVertex(i);
    if (m_oldVertexNum[i - 1] < 1)
      QVRTqmBasicOpsAlwaysOut() << "   Error : negative value =  " << m_oldVertexNum[i - 1] << "    " << i << "\n";
  }
  for (int i = 1; i <= m_nbTriangles; ++i) {
    oldTriangleNum[i - 1] = copier.GetOldNumTriangle(i);
    if (oldTriangleNum[i - 1] < 1)
      QVRTqmBasicOpsAlwaysOut() << "   Error : negative value =  " << oldTriangleNum[i - 1] << "    " << i << "\n";
  }
  return QVR_S_OK;
}

long QVRTqmSplitMeshRegion::Impl::MakeTools() {
  m_geo = std::make_unique<QVRPolyGeoUtil>(m_work);
  // An operator that is already there is kept.
  if (!m_curvature) m_curvature.reset(QVRTqmCreateCurvatureOperator(m_work, nullptr, 0));
  if (!m_curvature) return Fail(" NULL QVRTqmCreateCurvatureOperator  ");
  // One slot more than there are vertices, so that vertex numbers index it directly.
  m_curvatures.assign(m_nbVertices + 1, Curvature());
  m_normals.Reset(m_geo.get(), m_nbTriangles);
  return QVR_S_OK;
}

void QVRTqmSplitMeshRegion::Impl::ComputeValues() {
  m_vertexValues.assign(m_nbVertices, 0.0);
  double k1 = 0.0, k2 = 0.0;
  QVRMathVector d1, d2;
  for (int i = 1; i <= m_listOfIdxVertices.Size(); ++i) {
    const int v = m_listOfIdxVertices[i];
    ComputeVertexCurvature(v, k1, k2, d1, d2);
    // Mean curvature: principal curvatures 0.3 and -0.1 give 0.1.
    const double h = (k1 + k2) * 0.5;
    // Values sit at v - 1, whereas the border flags are indexed by v itself.
    m_vertexValues[v - 1] = h;
    m_minValue = std::min(m_minValue, h);
    m_maxValue = std::max(m_maxValue, h);
  }
  // A border vertex takes the mean value of the inner vertices within two rings.
  QVRRawCollint vertices, triangles;
  // This second pass reads inner vertices alone and writes border vertices alone, so the visiting
  // order does not influence the result. A border vertex without inner vertices nearby ends at 0.
  for (int i = 1; i <= m_listOfIdxVertices.Size(); ++i) {
    const int v = m_listOfIdxVertices[i];
    if (!m_isBorderVertex[v]) continue;
    m_vertexValues[v - 1] = 0.0;
    GetTrianglesAndVerticesAroundVertex(v, 2, vertices, triangles);
    double sum = 0.0;
    int count = 0;
    for (int k = 1; k <= vertices.Size(); ++k)
      if (!m_isBorderVertex[vertices[k]]) {
        sum += m_vertexValues[vertices[k] - 1];
        ++count;
      }
    if (count > 0) m_vertexValues[v - 1] = sum / count;
  }
  m_triangleValues.assign(m_nbTriangles, 0.0);
  for (int t = 1; t <= m_nbTriangles; ++t) {
    int c[3] = {0, 0, 0};
    m_work->GetTriangle(t, c);
    // A triangle takes the mean of its three corners, after the border vertices have received
    // their final values.
    const double value = (m_vertexValues[c[0] - 1] + m_vertexValues[c[1] - 1] + m_vertexValues[c[2] - 1]) / 3.0;
    m_triangleValues[t - 1] = value;
    m_triangleMin = std::min(m_triangleMin, value);
    m_triangleMax = std::max(m_triangleMax, value);
  }
}

void QVRTqmSplitMeshRegion::Impl::ComputeLabels() {
  double lo = 1e40, hi = -1e40;
  for (int i = 1; i <= m_listOfIdxVertices.Size(); ++i) {
    const int v = m_listOfIdxVertices[i];
    if (m_isBorderVertex[v]) continue;
    lo = std::min(lo, m_vertexValues[v - 1]);
    hi = std::max(hi, m_vertexValues[v - 1]);
  }
  // This first threshold, taken over the inner vertices, serves the printed report. The labels use
  // the one computed after it.
  m_nullCurvature = (hi - lo) * 0.0001;
  QVRPWXOutput& out = QVRTqmBasicOpsAlwaysOut();
  out << "\n";
  out << " Infos courbures Nb de vertices = " << m_nbVertices << "   _MinValue = " << m_minValue
      << "    _MaxValue = " << m_maxValue << "\n";
  out << " Infos courbures Nb de triangles = " << m_nbTriangles << "   MinValue_t = " << m_triangleMin
      << "    MaxValue_t = " << m_triangleMax << "\n";
  out << " Infos courbures Courbure NULL  = " << m_nullCurvature << "\n";
  out << "\n";
  // One percent of the range of triangle values. For values from -2 to 8 the threshold is 0.1, so
  // 0.3 is labelled 1, -0.5 is labelled -1 and 0.05 stays 0.
  m_nullCurvature = (m_triangleMax - m_triangleMin) * 0.01;

  m_labels.assign(m_nbTriangles + 1, 0);
  for (int t = 1; t <= m_nbTriangles; ++t) {
    const double value = m_triangleValues[t - 1];
    if (value > m_nullCurvature) {
      m_labels[t] = 1;
      // The counters describe the labels before filtering, and ChooseSeed compares them in that
      // state.
      ++m_nbPositive;
    } else if (value < -m_nullCurvature) {
      m_labels[t] = -1;
      ++m_nbNegative;
    } else {
      ++m_nbNull;
    }
  }
  // A triangle whose three edge neighbours agree takes their label; a missing neighbour counts -1.
  QVRTqmTriangleLabels filtered = m_labels;
  for (int t = 1; t <= m_nbTriangles; ++t) {
    int n[3];
    EdgeNeighbours(t, n);
    int l[3];
    for (int x = 0; x < 3; ++x) l[x] = n[x] > 0 ? m_labels[n[x]] : -1;
    if (l[0] == l[1] && l[1] == l[2]) filtered[t] = l[0];
  }
  m_labels.swap(filtered);
}

// Moves a seed that lies in a zone of null curvature to a labelled triangle of the start list. If
// both signs occur there, the sign with fewer triangles on the whole mesh wins: with 300 positive
// and 120 negative, the first negative one is taken, and a tie goes to the positive one. If
// neither occurs, the seed stays and directions are switched off.
void QVRTqmSplitMeshRegion::Impl::ChooseSeed() {
  m_useDirections = true;
  if (m_labels[m_idxFacet] != 0) return;
  int positive = 0, negative = 0;
  for (int i = 1; i <= startList.Size(); ++i) {
    const int l = m_labels[startList[i]];
    if (l == 1 && !positive) positive = startList[i];
    if (l == -1 && !negative) negative = startList[i];
  }
  if (positive && negative)
    m_idxFacet = m_nbNegative < m_nbPositive ? negative : positive;
  else if (positive || negative)
    m_idxFacet = positive ? positive : negative;
  else {
    QVRTqmBasicOpsAlwaysOut() << " Seed on Patch with local Value = " << 0 << "\n";
    m_useDirections = false;
  }
}

// True when each working triangle is in exactly one patch. A number out of range or met twice ends
// the check at once, and the final pass finds those in no patch.
bool QVRTqmSplitMeshRegion::Impl::Covers() const {
  std::vector<int> count(m_nbTriangles + 1, 0);
  for (const QVRRawCollint& patch : patches)
    for (int i = 1; i <= patch.Size(); ++i) {
      const int t = patch[i];
      if (t < 1 || t > m_nbTriangles || ++count[t] > 1) return false;
    }
  return std::all_of(count.begin() + 1, count.end(), [](int c) { return c == 1; });
}

long QVRTqmSplitMeshRegion::Impl::Run() {
  // One run per object: the working copy and the accumulated minima, maxima and counters are not
  // reset for another.
  if (!inputMesh || m_ran) return QVR_E_FAIL;
  m_ran = true;
  if (QVRFailed(MakeWorkingCopy())) return QVR_E_FAIL;
  if (m_nbTriangles < 1) return Fail(" _Nbtriangles = 0 ");

  // Seed, in working numbers. Without one, the first working triangle seeds the patch.
  m_idxFacet = 1;
  if (cuttingPatchSet && cuttingTriangle != 0) {
    // The seed comes as an input number and is looked up in the copy's table. Position 0 there is
    // working triangle 1, hence the added 1.
    const auto it = std::find(oldTriangleNum.begin(), oldTriangleNum.end(), cuttingTriangle);
    if (it == oldTriangleNum.end()) {
      QVRTqmBasicOpsAlwaysOut() << "   Seed Not found on Current Patch =  " << cuttingTriangle << "\n";
      return QVR_E_FAIL;
    }
    m_idxFacet = static_cast<int>(it - oldTriangleNum.begin()) + 1;
  }
  QVRTqmBasicOpsAlwaysOut() << "   Index Of Seed On Current Patch =  " << cuttingTriangle << "     Index On New Data = "
                            << m_idxFacet << "\n";

  if (QVRFailed(MakeTools())) return QVR_E_FAIL;
  m_listOfIdxVertices.RemoveAll();
  const long hr = Walk([this](QVRIPolySurfaceIterator*& it) { return m_work->GetVertexIterator(it); },
                       m_listOfIdxVertices);
  if (QVRFailed(hr)) {
    QVRTqmBasicOpsAlwaysOut() << " ERROR QVRIPolySurfaceVertexIterator  " << "\n";
    return hr;
  }
  // ComputeValues and ComputeLabels read these flags, so they must be set before either is called.
  // If the hole search fails, each vertex counts as an inner one.
  m_isBorderVertex.assign(m_nbVertices + 1, 0);
  QVRPolyGetHolesOper holes(m_work);
  if (holes.Run() >= 0)
    for (int h = 1; h <= holes.GetNbHoles(); ++h)
      for (int i = 1; i <= holes.GetHole(h).Size(); ++i) {
        const int v = holes.GetHole(h)[i];
        if (v >= 1 && v <= m_nbVertices) m_isBorderVertex[v] = 1;
      }
  // The value arrays are sized by the vertex count but filled through this list, so the two must
  // agree.
  if (m_nbVertices != m_listOfIdxVertices.Size()) return Fail(" _NbVertices != _ListOfIdxVertices.Size()  ");

  ComputeValues();
  QVRRawCollint triangles;
  if (QVRFailed(Walk([this](QVRIPolySurfaceIterator*& it) { return m_work->GetTriangleIterator(it); }, triangles)))
    return Fail(" POINTEUR NULL  ");
  m_smoothedNormals.assign(m_nbTriangles, QVRMathVector());
  for (int i = 1; i <= triangles.Size(); ++i) m_smoothedNormals[triangles[i] - 1] = ComputeNormalWithNRings(triangles[i], 2);
  ComputeFrameField();
  ComputeLabels();

  // First patch grown from the seed, second patch the rest.
  patches.assign(2, QVRRawCollint());
  ComputeStartList(m_idxFacet, startList);
  // May move the seed, while startList stays as gathered around the original one. The value range
  // below therefore describes the surroundings of the original seed.
  ChooseSeed();
  double lo = 1e40, hi = -1e40;
  for (int i = 1; i <= startList.Size(); ++i) {
    lo = std::min(lo, m_triangleValues[startList[i] - 1]);
    hi = std::max(hi, m_triangleValues[startList[i] - 1]);
  }
  const double margin = (hi - lo) * 0.01;
  // From here on the two members no longer hold the extremes of the vertex values but the range of
  // the start list, widened by one percent: values from 2 to 4 give 1.98 to 4.02.
  m_minValue = lo - margin;
  m_maxValue = hi + margin;
  QVRTqmBasicOpsAlwaysOut() << "\n" << " Infos courbures Nb de Triangles = " << m_nbTriangles << "   _MinValue  = "
                            << m_minValue << "    _MaxValue = " << m_maxValue << "\n" << "\n";
  ExpandConnexPatch(m_idxFacet, patches[0]);

  QVRRawCollint ring;
  // Gathered again because the seed may have moved since startList was filled.
  ComputeStartList(m_idxFacet, ring);
  // A patch smaller than the seed's own surroundings counts as no growth. The whole mesh then
  // becomes the single patch, and the run still succeeds.
  if (patches[0].Size() < ring.Size()) {
    QVRTqmBasicOpsAlwaysOut() << " -------------- Pas de Propagation : _OrderedTabOfLargestListOfTriangles[0].Size() = "
                              << patches[0].Size() << "      oTwoRingsList.Size() = " << ring.Size() << "\n";
    patches.assign(1, triangles);
    return QVR_S_OK;
  }
  // The second patch is the complement of the first, so the two together hold each triangle the
  // iterator gave.
  std::vector<char> inFirst(m_nbTriangles + 1, 0);
  for (int i = 1; i <= patches[0].Size(); ++i) inFirst[patches[0][i]] = 1;
  for (int i = 1; i <= triangles.Size(); ++i)
    if (!inFirst[triangles[i]]) patches[1].Append(triangles[i]);
  QVRTqmBasicOpsAlwaysOut() << "         Infos = " << m_nbTriangles << "      " << patches[0].Size() << "    "
                            << patches[1].Size() << "\n";
  int idx = 0;
  if (QVRFailed(UpdateResult(nbMinOfTriangles, idx))) return QVR_E_FAIL;
  // No patch number came back, so there is nothing to absorb or refine and the two steps below are
  // left out.
  if (idx == 0) return QVR_S_OK;
  if (QVRFailed(AbsorbEnclosedPatches(idx))) return QVR_E_FAIL;
  // SplitAtLevel reads patches[idx - 1], so it needs a nonzero number.
  if (idx != 0 && levelOfSplit != 0) return SplitAtLevel(idx);
  return QVR_S_OK;
}

// Widens patch idx across its border, splits it further and checks that the patches still cover
// the mesh. The labels hold the patch number of each triangle, with 0 for none.
long QVRTqmSplitMeshRegion::Impl::SplitAtLevel(int& idx) {
  QVRTqmTriangleLabels labels(m_nbTriangles + 1, 0);
  for (int p = 1; p <= static_cast<int>(patches.size()); ++p)
    for (int i = 1; i <= patches[p - 1].Size(); ++i) labels[patches[p - 1][i]] = p;

  // Widening: triangles around the border vertices of the seed patch that face its way join it.
  QVRRawCollint border, vertices, around;
  BoundaryFacetsOfPatch(patches[idx - 1], labels, border);
  for (int i = 1; i <= border.Size(); ++i) {
    int c[3] = {0, 0, 0};
    m_work->GetTriangle(border[i], c);
    // A vertex shared by several border triangles is kept once.
    for (int x : c)
      if (!vertices.Locate(x)) vertices.Append(x);
  }
  // The vertices were collected beforehand, so the patch grows by at most the triangles around its
  // original border. Labels change during the loop, however, so triangles that have joined count
  // as inside at later vertices and influence the normal there.
  for (int i = 1; i <= vertices.Size(); ++i) {
    m_work->GetTrianglesAroundVertex(vertices[i], around);
    QVRRawCollint inside, others;
    for (int k = 1; k <= around.Size(); ++k)
      if (labels[around[k]] == idx)
        inside.Append(around[k]);
      else if (labels[around[k]] != 0)
        others.Append(around[k]);
    if (others.IsEmpty()) continue;
    const QVRMathVector na = QVRTqmSplitRegions::NormalOfPatch(inside, [this](int t) { return ComputeNormalTriangle(t); });
    for (int k = 1; k <= others.Size(); ++k) {
      const int t = others[k];
      // Both normals must differ by less than the given angle: with 30 degrees, a triangle tilted
      // by 20 joins and one tilted by 40 does not.
      if (ComputeNormalTriangle(t).GetAngleTo(na) * 180.0 / QVRPI < angle && labels[t] != idx) {
        labels[t] = idx;
        patches[idx - 1].Append(t);
      }
    }
  }
  // Takes the triangles that joined out of their former patches. If triangle 4 moves from patch 2
  // to patch 1, the lists 1, 2 and 3, 4, 5 become 1, 2, 4 and 3, 5.
  for (int p = 1; p <= static_cast<int>(patches.size()); ++p) {
    if (p == idx) continue;
    QVRRawCollint keep;
    for (int i = 1; i <= patches[p - 1].Size(); ++i)
      if (labels[patches[p - 1][i]] != idx) keep.Append(patches[p - 1][i]);
    patches[p - 1].Swap(keep);
  }
  QVRTqmBasicOpsAlwaysOut() << " NbIteration Ajout = " << 1 << "\n";

  CallSplitFunction(idx, idx);
  // The minimum can shrink here but not grow: 250 working triangles and a requested 10 give 2, and
  // fewer than 100 triangles give 0.
  const int m = std::min(static_cast<int>(m_nbTriangles / 100.0), nbMinOfTriangles);
  if (m != nbMinOfTriangles) QVRTqmBasicOpsAlwaysOut() << "calcul local du NbMinOfTr = " << m << "\n";
  if (QVRFailed(UpdateResult(m, idx))) return QVR_E_FAIL;
  // Triangles have moved between lists, so a lost or doubled one turns the run into a failure.
  if (!Covers()) {
    int sum = 0;
    for (const QVRRawCollint& patch : patches) sum += patch.Size();
    QVRTqmBasicOpsAlwaysOut() << " --- Attention Nbtriangles Input est differents du nbNbtriangles Output --- Input_NbTr = "
                              << m_nbTriangles << "        Output_NbTr = " << sum << "\n";
    return QVR_E_FAIL;
  }
  return QVR_S_OK;
}

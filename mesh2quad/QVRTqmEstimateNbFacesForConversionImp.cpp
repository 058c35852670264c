/*
 * Estimates a number of faces for each connected component of a triangle mesh. Run splits one
 * input mesh into owned copies of its components, or takes a list supplied by the caller, then
 * compares the box diagonals with that of the whole. A raw count per component follows from its
 * triangles and topology, in one version also from its area, and Scale turns it into a share.
 * Component lists are numbered from 1 but the ratio and count vectors from 0, hence the i - 1 at
 * each access.
 */
#include "QVRTqmEstimateNbFacesForConversionImp.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmRefHolder.h"

#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRMathBox.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsExtractor.h"
#include "QVRPolyDecimateOper.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using IteratorHolder = QVRTqmRefHolder<QVRIPolySurfaceIterator>;

// A component whose diagonal is under 5 % of the whole's counts as small and is left out of the
// divisor in Scale.
constexpr double kSmallRatio = 0.05;
// Lower limit of each scaled count; the ceiling below is itself multiplied by the component's
// share before it is applied.
constexpr int kFloorCount = 64;
constexpr int kCeilingCount = 40000;

double Diagonal(const QVRIPolyMesh* mesh) {
  QVRMathBox box;
  // A missing mesh or box gives 0, which Run treats as a whole without extent.
  return mesh && mesh->GetBoundingBox(box) ? box.GetDiagonal() : 0.0;
}

/// Functional border loops: the holes, less those whose box diagonal is below `percent` % of the
/// largest hole's. Also gives the raw number of holes.
int FunctionalLoops(QVRIPolyMesh* mesh, double percent, int& holesFound) {
  QVRPolyGetHolesOper holes(mesh);
  holesFound = holes.Run() >= 0 ? holes.GetNbHoles() : 0;
  std::vector<double> diagonals;
  for (int j = 1; j <= holesFound; ++j) {
    QVRMathBox box;
    const QVRRawCollint& loop = holes.GetHole(j);
    for (int k = 1; k <= loop.Size(); ++k) {
      QVRMathPoint p;
      if (mesh->GetVertexPosition(loop[k], p)) box.AddInside(p);
    }
    diagonals.push_back(box.GetDiagonal());
  }
  if (diagonals.empty()) return 0;
  const auto largest = std::max_element(diagonals.begin(), diagonals.end());
  int functional = holesFound;
  // Holes without extent allow no ratio, so all of them are kept; this also avoids a division by
  // zero.
  if (*largest <= 0.0) return functional;
  // With percent 10 and diagonals 50, 20 and 4 the ratios are 40 and 8, so the last hole is
  // dropped and 2 remain.
  for (auto it = diagonals.begin(); it != diagonals.end(); ++it)
    if (it != largest && *it * 100.0 / *largest < percent) --functional;
  return functional;
}

/// Genus from the Euler characteristic T - E + V of the triangles and the functional loops;
/// -1 bars when the extractor fails (the genus is then that of no bar).
int Genus(QVRIPolyMesh* mesh, int loops, int& chi, int& bars) {
  QVRPolyBars extracted;
  bars = QVRFailed(QVRPolyBarsExtractor().Run(mesh, extracted)) ? 0 : extracted.GetNbBars();
  chi = mesh->GetNbTriangles() - bars + mesh->GetNbVertices();
  // A closed tetrahedron has chi = 4 - 6 + 4 = 2 and genus 0; a closed torus has chi 0 and genus
  // 1. The cast cuts towards zero, so an odd sum such as -1 also gives 0.
  return static_cast<int>((2 - chi - loops) * 0.5);
}

/// Total triangle area; false without triangle iterator.
bool TotalArea(QVRIPolyMesh* mesh, double& area) {
  area = 0.0;
  QVRIPolySurfaceIterator* raw = nullptr;
  if (QVRFailed(mesh->GetTriangleIterator(raw)) || !raw) return false;
  // Takes over the reference from GetTriangleIterator, so the iterator is released on leaving the
  // function.
  const IteratorHolder iterator = IteratorHolder::Adopt(raw);
  for (raw->Begin(); !raw->End(); raw->Next()) {
    QVRMathPoint a, b, c;
    if (!mesh->GetTrianglePositions(raw->Get(), a, b, c)) continue;
    // Half the length of the cross product: legs of 3 and 4 at a right angle give 6.
    area += 0.5 * ((b - a) ^ (c - a)).Norm();
  }
  return true;
}

/// Integer part of a real, 0 for a value that is not finite or not positive.
int Floor(double value) { return std::isfinite(value) && value > 0.0 ? static_cast<int>(std::min(value, 2e9)) : 0; }

}  // namespace

QVRTqmEstimateNbFacesForConversionImp::QVRTqmEstimateNbFacesForConversionImp(QVRSoftwareConfiguration* configuration,
                                                                             QVRIPolyMesh* mesh)
    : m_input(mesh), m_configuration(configuration) {}

QVRTqmEstimateNbFacesForConversionImp::QVRTqmEstimateNbFacesForConversionImp(QVRSoftwareConfiguration* configuration,
                                                                             QVRRawCollPV* meshes)
    : m_components(meshes), m_configuration(configuration) {}

QVRTqmEstimateNbFacesForConversionImp::~QVRTqmEstimateNbFacesForConversionImp() { ReleaseComponents(); }

void QVRTqmEstimateNbFacesForConversionImp::ReleaseComponents() {
  // A list supplied by the caller stays untouched. Run's own list is released mesh by mesh, and
  // the pointer is cleared so that a repeated call does nothing.
  if (!m_ownsComponents) return;
  for (int i = 1; i <= m_components->Size(); ++i)
    if (auto* mesh = static_cast<QVRIPolyMesh*>((*m_components)[i])) mesh->Release();
  delete m_components;
  m_components = nullptr;
  m_ownsComponents = false;
}

QVRIPolyMesh* QVRTqmEstimateNbFacesForConversionImp::Component(int i) const {
  return static_cast<QVRIPolyMesh*>((*m_components)[i]);
}

int QVRTqmEstimateNbFacesForConversionImp::Run() {
  double whole = 0.0;
  if (!m_input) {
    if (!m_components) return kRunFailed;
    QVRMathBox box;
    for (int i = 1; i <= m_components->Size(); ++i) {
      QVRMathBox one;
      if (Component(i) && Component(i)->GetBoundingBox(one)) box.AddInside(one);
    }
    whole = box.GetDiagonal();
  } else {
    // A repeated run on an input mesh starts from a new list; the components of the previous run
    // are released first.
    ReleaseComponents();
    m_components = new (std::nothrow) QVRRawCollPV;
    if (!m_components) return kRunFailed;
    m_ownsComponents = true;
    whole = Diagonal(m_input);
    QVRRawCollPV found;
    QVRTqmBaseMeshServices::SearchAllComponentConnexes(m_input, found);
    if (found.IsEmpty()) return kRunFailed;
    for (int i = 1; i <= found.Size(); ++i) {
      // The holder releases the found component at the end of each turn; the list keeps just the
      // copy, and a component that could not be copied is left out.
      const MeshHolder component = MeshHolder::Adopt(static_cast<QVRIPolyMesh*>(found[i]));
      if (QVRIPolyMesh* copy = QVRTqmBaseMeshServices::CopyMesh(component.Get())) m_components->Append(copy);
    }
  }
  m_nbComponents = m_components->Size();
  // Entries of null components keep these zeros, so the vectors stay in step with the list.
  m_ratios.assign(m_nbComponents, 0.0);
  m_faces.assign(m_nbComponents, 0);
  m_nbSmallComponents = 0;
  for (int i = 1; i <= m_nbComponents; ++i) {
    if (!Component(i)) continue;
    // A whole without extent (every point at one place) counts each component as all of it.
    m_ratios[i - 1] = whole > 0.0 ? Diagonal(Component(i)) / whole : 1.0;
    if (m_ratios[i - 1] < kSmallRatio) ++m_nbSmallComponents;
  }
  // Version 1 works from area and mean edge length on a cleaned copy; any other version uses
  // triangle count and topology of the component as it is.
  for (int i = 1; i <= m_nbComponents; ++i)
    if (QVRIPolyMesh* mesh = Component(i)) m_faces[i - 1] = m_version == 1 ? EstimateVersion1(mesh) : EstimateVersion2(mesh);
  if (m_nbComponents == 0) return kRunDone;
  // Follows both loops because it needs the final number of small components as well as the raw
  // counts.
  Scale();
  return kRunDone;
}

void QVRTqmEstimateNbFacesForConversionImp::Scale() {
  const int large = m_nbComponents - m_nbSmallComponents;
  for (int i = 1; i <= m_nbComponents; ++i) {
    if (!Component(i)) continue;
    int& count = m_faces[i - 1];
    // Every component small: no share to scale by, each gets the floor.
    if (large <= 0) {
      count = kFloorCount;
      continue;
    }
    const double x = m_ratios[i - 1] / large;
    // With two large components, a ratio of 0.5 and a raw count of 10000, x is 0.25 and the result
    // min(2500, 10000) = 2500. A failed estimate of -1 becomes 0 and is lifted to 64.
    count = std::max(std::min(Floor(x * count), Floor(x * kCeilingCount)), kFloorCount);
  }
}

int QVRTqmEstimateNbFacesForConversionImp::EstimateVersion1(QVRIPolyMesh* mesh) const {
  // Read before the copy is cleaned and decimated, as the ratio q below needs the input's own
  // count.
  const int original = mesh->GetNbTriangles();
  const MeshHolder work = MeshHolder::Adopt(QVRTqmBaseMeshServices::CopyMesh(mesh));
  if (!work) return -1;
  QVRRawCollint removed;
  // Applied to the copy, so the component itself keeps its vertices.
  QVRTqmBaseMeshServices::CheckNonManifoldVertices(work.Get(), removed, nullptr);
  if (original > m_triangleLimit) {
    QVRTqmGuardedCall(1, [&] {
      QVRPolyDecimateOper decimate(work.Get());
      decimate.SetTriangleCount(m_triangleLimit);
      decimate.SetDecimationType(1);
      decimate.SetStoppingCriterion(1);
      // The border is frozen because the hole loops are measured later on this same mesh.
      decimate.SetFreezeBoundary(true);
      return decimate.Run();
    });
    work->Compact();
  }
  double area = 0.0;
  if (!TotalArea(work.Get(), area)) return -1;
  double mean = 0.0, longest = 0.0;
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(work.Get(), mean, longest);
  // Without edge length the area gives no count.
  if (!(mean > 0.0)) return -1;
  // An area of 1000 with a mean edge of 1 gives 433; doubling the edge divides the count by four.
  const int byArea = Floor(std::sqrt(3.0) * area / (4.0 * mean * mean));
  int holes = 0, chi = 0, bars = 0;
  const int loops = FunctionalLoops(work.Get(), 10.0, holes);
  const int genus = Genus(work.Get(), loops, chi, bars);
  const int byTriangles = Floor(work->GetNbTriangles() * 0.05);
  // Genus 0 takes the smaller count, any other genus the larger: 433 by area and 20000 triangles,
  // thus 1000, give 433 or 1000.
  const int n = genus == 0 ? std::min(byArea, byTriangles) : std::max(byArea, byTriangles);
  double q = static_cast<double>(original) / m_triangleLimit;
  // Folds the ratio into the range up to 1: half the limit and twice the limit both give 0.5.
  if (q > 1.0) q = 1.0 / q;
  // Either the size ratio or the loops decide, up to 1, so the result is at most twice n. With q =
  // 0.5 and 3 loops, c is 0.5 and n = 400 becomes 600.
  const double c = std::min(1.0, std::max(q, loops / 10.0));
  return Floor((1.0 + c) * n);
}

int QVRTqmEstimateNbFacesForConversionImp::EstimateVersion2(QVRIPolyMesh* mesh) const {
  int holes = 0, chi = 0, bars = 0;
  const int loops = FunctionalLoops(mesh, 5.0, holes);
  const int genus = Genus(mesh, loops, chi, bars);
  const int g = std::max(genus, loops);
  const int triangles = mesh->GetNbTriangles();
  const int base = std::min(Floor(triangles * 0.5), 8000);
  static const struct {
    int from;
    double factor;
  } kFactors[] = {{30, 2.0}, {20, 1.76}, {12, 1.66}, {10, 1.55}, {8, 1.45}, {6, 1.33}, {4, 1.25}, {2, 1.1}};
  int count = base;
  // The thresholds descend, so the first one reached is the highest that applies: g = 5 takes the
  // step from 4, and a base of 8000 becomes 10000. Below 2 the base stands.
  for (const auto& step : kFactors) {
    if (g < step.from) continue;
    count = std::min(Floor(base * step.factor), 80000);
    break;
  }
  QVRPWXOutput& out = QVRTqmMesh2QuadAlwaysOut();
  out << "\n"
      << "NbVertices = " << mesh->GetNbVertices() << "    NbTriangles = " << triangles << "     NbEdges = " << bars
      << "\n"
      << "_Xhi = " << chi << "    _Genus = " << genus << "       nb_fonctional_loops = " << loops
      << "      oNbLoops = " << holes << "\n"
      << count << "    NbTriangles = " << triangles << "\n"
      << "\n";
  return count;
}

int QVRTqmEstimateNbFacesForConversionImp::GetNumberOfTotalFaces() {
  // Tells "no components, or not run yet" from a real total.
  if (m_nbComponents == 0) return -1;
  int total = 0;
  for (int count : m_faces) total += count;
  return total;
}

void QVRTqmEstimateNbFacesForConversionImp::GetPolymesh(int i, int& faces) {
  faces = i >= 1 && i <= m_nbComponents ? m_faces[i - 1] : -1;
}

void QVRTqmEstimateNbFacesForConversionImp::GetPolymeshAndNbFaces(int i, QVRIPolyMesh*& mesh, int& faces) {
  mesh = nullptr;
  faces = -1;
  if (i < 1 || i > m_nbComponents) return;
  faces = m_faces[i - 1];
  // The caller gets a copy of its own and has to release it; a null component leaves the mesh
  // null.
  if (QVRIPolyMesh* component = Component(i)) mesh = QVRTqmBaseMeshServices::CopyMesh(component);
}

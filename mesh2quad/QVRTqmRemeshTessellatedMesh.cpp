/*
 * Splits a tessellated mesh into its connected components, remeshes them one by one and joins the
 * results into one global mesh. Run makes two passes: the first adds up an estimated face count
 * over the components, the second shares that total out, or an imposed count, and calls
 * RemeshComponent. A component that is very small or fails to remesh is carried over as a copy.
 * Results belong to this object until a getter hands them out; what was not taken is released at
 * the next Run or on destruction.
 */
#include "QVRTqmRemeshTessellatedMesh.h"

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRILQZTqmMesh2Quad.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshChecker.h"
#include "QVRPolyMeshConsistentOrientationChecker.h"
#include "QVRPolyMeshOpenOrCloseChecker.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// The list holds untyped pointers and counts from 1.
QVRIPolyMesh* Mesh(const QVRRawCollPV& list, int i) { return static_cast<QVRIPolyMesh*>(list[i]); }

// Gives 0 without mesh or box, so callers test a diagonal before dividing by it.
double Diagonal(const QVRIPolyMesh* mesh) {
  QVRMathBox box;
  return mesh && mesh->GetBoundingBox(box) ? box.GetDiagonal() : 0.0;
}

/// Side of the equilateral triangle of the given area, and the area of one of the given side.
double EquilateralSide(double area) { return std::sqrt(area * 4.0 / std::sqrt(3.0)); }
// The two functions are inverses: side 2 gives area 1.732, and area 1.732 gives side 2.
double EquilateralArea(double side) { return std::sqrt(3.0) / 4.0 * side * side; }

/// Sum of the triangle areas and their count; 0 and 0 without mesh.
double Area(const QVRIPolyMesh* mesh, int& triangles) {
  triangles = 0;
  double area = 0.0;
  if (!mesh) return 0.0;
  // Runs to the highest triangle number, not the count, and skips numbers that hold no triangle.
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p, q, r;
    if (!mesh->IsATriangle(t) || !mesh->GetTrianglePositions(t, p, q, r)) continue;
    area += 0.5 * ((q - p) ^ (r - p)).Norm();
    ++triangles;
  }
  return area;
}

/// Integer part of a real, bounded by `cap`; 0 for what is not a positive finite number.
int Floor(double value, int cap) {
  // The bound is applied before the cast, since converting a double too large for an int is
  // undefined: 7.9 gives 7, and 1e12 with a cap of 2000000000 gives the cap.
  return std::isfinite(value) && value > 0.0 ? static_cast<int>(std::min<double>(value, cap)) : 0;
}

/// Number of defect kinds of a mesh (orientation, unreferenced and non-manifold vertices,
/// non-manifold and degenerate bars, degenerate and duplicate triangles); a bad orientation is
/// mended first.
int CheckQualityOfInputPolyMesh(QVRIPolyMesh* mesh) {
  QVRPWXOutput& out = QVRTqmMesh2QuadAlwaysOut();
  if (!mesh) {
    out << "@@@@@ Erreur input QYTVnkConvertMeshToSurface::CheckPolyMesh\n";
    return 1;
  }
  int counters[11] = {0};
  // The orientation is mended in the mesh itself and counts as a defect only when the mending
  // fails.
  if (QVRPolyMeshConsistentOrientationChecker::Check(mesh, false) != 0 &&
      QVRPolyMeshConsistentOrientationChecker::MakeConsistent(mesh) != 0)
    counters[1] = 1;
  QVRPolyMeshChecker checker(mesh);
  int q = 0;
  if (checker.Run() < 0) {
    out << "@@@@@ Erreur dans QVRPolyMeshChecker::Run()\n";
    q = 1;
  } else {
    counters[2] += checker.GetNbUnreferencedVertices();
    counters[4] += checker.GetNbNonManifoldVertices();
    counters[6] += checker.GetNbNonManifoldBars();
    counters[9] += checker.GetNbDegenerateTriangles();
    counters[10] += checker.GetNbDuplicateTriangles();
  }
  // Adds one per kind of defect, not per occurrence: five non-manifold bars and two duplicate
  // triangles give 2.
  for (int k = 1; k <= 10; ++k) q += counters[k] >= 1;
  if (q != 0) out << " we refuse to re-mesh because the input is of poor quality error = " << q << "\n";
  return q;
}

}  // namespace

QVRTqmRemeshTessellatedMesh::QVRTqmRemeshTessellatedMesh(QVRGeoFactory* factory,
                                                         QVRSoftwareConfiguration* configuration, QVRIPolyMesh* mesh)
    : m_factory(factory), m_configuration(configuration), m_input(mesh) {}

QVRTqmRemeshTessellatedMesh::~QVRTqmRemeshTessellatedMesh() { ReleaseRunResults(); }

void QVRTqmRemeshTessellatedMesh::ReleaseRunResults() {
  // The components are private copies and are released whatever the flags say; the flags protect
  // only results and the global mesh that a caller has taken. They return to true at the end, so
  // that the next run owns what it makes.
  for (int i = 1; i <= m_components.Size(); ++i)
    if (QVRIPolyMesh* mesh = Mesh(m_components, i)) mesh->Release();
  if (m_ownsResults)
    for (int i = 1; i <= m_results.Size(); ++i)
      if (QVRIPolyMesh* mesh = Mesh(m_results, i)) mesh->Release();
  if (m_ownsGlobal && m_global) m_global->Release();
  m_components.RemoveAll();
  m_results.RemoveAll();
  m_ratios.clear();
  m_nbComponents = 0;
  m_global = nullptr;
  m_ownsGlobal = true;
  m_ownsResults = true;
}

void QVRTqmRemeshTessellatedMesh::SetNbMaxfacets(int n) {
  // Zero or a negative count is ignored and leaves an earlier imposed count in force.
  if (n <= 0) return;
  m_faceCountImposed = true;
  m_imposedFaceCount = n;
}

void QVRTqmRemeshTessellatedMesh::GetPolymesh(int i, QVRIPolyMesh*& out) {
  out = nullptr;
  // One flag covers the whole list: after a call here, releasing the results is up to the caller.
  m_ownsResults = false;
  if (i >= 1 && i <= m_nbComponents && i <= m_results.Size()) out = Mesh(m_results, i);
}

void QVRTqmRemeshTessellatedMesh::GetGlobalPolymesh(QVRIPolyMesh*& out) {
  out = m_nbComponents > 0 ? m_global : nullptr;
  // Ownership passes to the caller only when a mesh is really handed out.
  if (out) m_ownsGlobal = false;
}

int QVRTqmRemeshTessellatedMesh::Run() {
  // Each run starts clean; results a caller took stay the caller's.
  ReleaseRunResults();
  if (!m_input) return kRunFailed;
  const double whole = Diagonal(m_input);
  QVRRawCollPV found;
  QVRTqmBaseMeshServices::SearchAllComponentConnexes(m_input, found);
  if (found.IsEmpty()) return kRunFailed;
  for (int i = 1; i <= found.Size(); ++i) {
    // The holder releases the component found by the search at the end of each turn; only the copy
    // is kept.
    const auto component = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(Mesh(found, i));
    if (QVRIPolyMesh* copy = QVRTqmBaseMeshServices::CopyMesh(component.Get())) m_components.Append(copy);
  }
  m_nbComponents = m_components.Size();
  QVRPWXOutput& out = QVRTqmMesh2QuadAlwaysOut();
  out << "       _NbComponents =  " << m_nbComponents << "\n";

  // First pass: the total estimate over the components, each capped by its share.
  double sum = 0.0;
  for (int i = 1; i <= m_nbComponents; ++i) sum += Diagonal(Mesh(m_components, i));
  std::vector<double> sizes(m_nbComponents, QVRMathInfinite);
  double total = 0.0;
  for (int i = 1; i <= m_nbComponents; ++i) {
    QVRIPolyMesh* component = Mesh(m_components, i);
    if (!component) continue;
    // The face cap is shared out by diagonal: components of diagonals 3 and 1 under a cap of 1000
    // may count for at most 750 and 250 faces.
    const double share = sum > 0.0 ? Diagonal(component) / sum : 1.0;
    int faces = -1;
    EstimateSizeParam(component, sizes[i - 1], faces);
    faces = std::min(faces, Floor(m_faceCap * share, m_faceCap));
    total += faces;
  }

  // Second pass: each component remeshed, or copied when it is small or its remeshing fails.
  m_ratios.assign(m_nbComponents, 0.0);
  for (int i = 1; i <= m_nbComponents; ++i) {
    QVRIPolyMesh* component = Mesh(m_components, i);
    if (!component) continue;
    const int before = component->GetNbTriangles();
    // Measured against the diagonal of the whole input, not the sum used in the first pass, so the
    // ratios of overlapping components can add up to more than 1.
    const double ratio = whole > 0.0 ? Diagonal(component) / whole : 1.0;
    m_ratios[i - 1] = ratio;
    out << " -----> traitement composante num : " << i << " / " << m_nbComponents << "    _ratio[ii - 1] = " << ratio
        << "   nbTriangles_= " << before << "\n";
    QVRIPolyMesh* result = nullptr;
    // A component under a thousandth of the whole diagonal is kept as it is: below 1 unit in a
    // mesh of 1000.
    if (ratio < 0.001) {
      result = QVRTqmBaseMeshServices::CopyMesh(component);
    } else {
      // The remesher gets a copy because the quality check may reorient the mesh; the component
      // stays unchanged for the fallback copy.
      const auto work = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRTqmBaseMeshServices::CopyMesh(component));
      if (!work) continue;
      const int triangles = work->GetNbTriangles();
      // With a total of 20000 and a ratio of 0.1 the target is 2000 faces. A component that
      // already has 5000 triangles gets 5000 instead, if the cap allows it. An imposed count
      // replaces both values and is scaled by the same ratio.
      int faces = Floor(total * ratio, 2000000000);
      if (faces <= triangles) faces = std::min(triangles, m_faceCap);
      if (m_faceCountImposed) faces = Floor(m_imposedFaceCount * ratio, 2000000000);
      int counted = 0;
      const double area = Area(work.Get(), counted);
      // The side of an equilateral triangle holding one face's share of the area: area 433 over
      // 1000 faces gives 0.433 each, so a side of about 1. With no target, the first-pass estimate
      // serves.
      const double size = faces > 0 ? EquilateralSide(area / faces) : sizes[i - 1];
      result = RemeshComponent(work.Get(), size, faces);
      if (!result) {
        out << "      echec de remesh_tessellated_mesh = " << i << "        nbTriangles_b = " << triangles
            << "      estimate_size[ii - 1] = " << size << "        estimate_nb_face_count[ii - 1] = " << faces << "\n";
        result = QVRTqmBaseMeshServices::CopyMesh(component);
      }
    }
    if (!result) continue;
    m_results.Append(result);
    out << "      nbTriangles_b = " << before << "        nbTriangles_a = " << result->GetNbTriangles() << "\n";
  }
  if (m_nbComponents == 0) return kRunFailed;
  AssembleAllComponents();
  return kRunDone;
}

void QVRTqmRemeshTessellatedMesh::EstimateSizeParam(QVRIPolyMesh* mesh, double& step, int& faces) const {
  // These values stand for "no estimate" and are what a null mesh returns.
  step = QVRMathInfinite;
  faces = -1;
  if (!mesh) return;
  const double r = m_factory ? m_factory->GetResolution(0) : 0.001;
  const double box = Diagonal(mesh) / 100.0;
  const double onBorders = EstimateStepOnBorders(mesh);
  double mean = 0.0, longest = 0.0;
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(mesh, mean, longest);
  // Infinity marks a criterion that has nothing to say, so that it never wins the minimum below.
  const double onBars = mean > 0.0 ? mean : QVRMathInfinite;
  int triangles = 0;
  const double area = Area(mesh, triangles);
  // The mean triangle area, but at most a ten-thousandth of the total: 100 triangles covering 50
  // have a mean of 0.5, and 0.005 is used.
  const double smallest = triangles > 0 ? std::min(area / triangles, area / 10000.0) : 0.0;
  const double onArea = triangles > 0 ? EquilateralSide(smallest) : QVRMathInfinite;
  QVRTqmMesh2QuadAlwaysOut() << " estimate step = step_box = " << box << "      step_border = " << onBorders
                             << "      step_bar = " << onBars << "      step_area = " << onArea << "\n";
  step = std::min({box, onBorders, onBars, onArea});
  // A face is counted as four triangles of side step: step 1 makes 1.732 per face, so an area of
  // 1732 gives 1000 faces. When those four triangles are no larger than the squared resolution, a
  // zero step included, the division is avoided and ten times the present triangle count is used.
  if (4.0 * EquilateralArea(step) <= r * r)
    faces = std::min(10 * mesh->GetNbTriangles(), m_faceCap);
  else
    faces = Floor(area / (4.0 * EquilateralArea(step)), m_faceCap);
}

double QVRTqmRemeshTessellatedMesh::EstimateStepOnBorders(QVRIPolyMesh* mesh) const {
  // A closed mesh has no border to limit the step.
  if (QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(mesh)) return QVRMathInfinite;
  std::vector<double> diagonals;
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() >= 0) {
    for (int j = 1; j <= holes.GetNbHoles(); ++j) {
      QVRMathBox box;
      const QVRRawCollint& loop = holes.GetHole(j);
      for (int k = 1; k <= loop.Size(); ++k) {
        QVRMathPoint p;
        if (mesh->GetVertexPosition(loop[k], p)) box.AddInside(p);
      }
      diagonals.push_back(box.GetDiagonal());
    }
  }
  if (diagonals.empty()) return QVRMathInfinite;
  // Holes under 5 percent of the largest are ignored, so that a pinhole does not force a tiny
  // step: with a largest diagonal of 200, one of 9 is skipped and one of 20 gives a step of 0.2.
  const double largest = *std::max_element(diagonals.begin(), diagonals.end());
  double step = QVRMathInfinite;
  for (double b : diagonals)
    if (largest > 0.0 && b / largest * 100.0 >= 5.0) step = std::min(step, b / 100.0);
  return step;
}

QVRIPolyMesh* QVRTqmRemeshTessellatedMesh::RemeshComponent(QVRIPolyMesh* mesh, double size, int faces) const {
  QVRPWXOutput& out = QVRTqmMesh2QuadAlwaysOut();
  out << " ------------ target_nb_faces = " << faces << "      target_size_param = " << size << "\n";
  bool imposed = m_faceCountImposed;
  // Defects do not stop the remeshing; they drop the imposed count and make a hundredth of the
  // diagonal the size.
  if (CheckQualityOfInputPolyMesh(mesh) != 0) {
    size = Diagonal(mesh) / 100.0;
    imposed = false;
  }
  const std::clock_t start = std::clock();
  // Declared before the remesher's holder, so it is still alive when the remesher, which is given
  // its address, is released.
  QVRTolerance fallback;
  QVRTolerance* tolerance = m_factory ? const_cast<QVRTolerance*>(m_factory->GetToleranceObject()) : &fallback;
  if (imposed && faces >= m_faceCap) faces = m_faceCap;
  QVRIPolyMesh* result = nullptr;
  if (const auto remesher =
          QVRTqmRefHolder<QVRILQZTqmMesh2Quad>::Adopt(QVRLQZTqmCreateMesh2TriQuad(m_configuration, tolerance, mesh, faces))) {
    remesher->SetParameters(true, false, true, 0);
    remesher->DisableHoleCheck();
    remesher->detect_sharp_edges(20.0);
    // With an imposed count the remesher works from the number of faces alone; otherwise the three
    // equal sizes ask for a uniform mesh.
    if (!imposed) {
      remesher->SetMeshSizeParams(size, size, size, false);
      out << " SetMeshSizeParams step = iMeshSize = " << size << "      iMinLength = " << size
          << "      iMaxLength = " << size << "\n";
    }
    // Not asked to clean its data, the operator leaves the poly mesh it handed out to the taker.
    if (remesher->Run() == 0) result = remesher->GetPolyMesh();
  }
  if (result && QVRPolyMeshConsistentOrientationChecker::Check(result, false) != 0)
    QVRPolyMeshConsistentOrientationChecker::MakeConsistent(result);
  out << " Check Perfo : PrintCPUQhn de QVRTqmMesh2Quad  pour remesh modeles tessele : "
      << 1000.0 * (std::clock() - start) / CLOCKS_PER_SEC / 1000.0 << "\n";
  return result;
}

void QVRTqmRemeshTessellatedMesh::AssembleAllComponents() {
  if (m_nbComponents == 0 || m_results.IsEmpty()) return;
  // For a single component this copy stays the global mesh when there is no factory or when the
  // round trip through polygons below yields nothing.
  if (m_nbComponents == 1) {
    m_global = QVRTqmBaseMeshServices::CopyMesh(Mesh(m_results, 1));
    if (!m_global) return;
  }
  if (!m_factory) return;
  QVRListPtrQVRFyrCell polygons;
  for (int i = 1; i <= m_results.Size(); ++i) {
    QVRFyrPolygon* polygon = nullptr;
    QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(m_factory, Mesh(m_results, i), 1, polygon);
    if (polygon) polygons.Append(polygon);
  }
  if (QVRFyrPolygon* joined = QVRTqmBaseMeshServices::CopyMesh(polygons)) {
    QVRIPolyMesh* global = nullptr;
    QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(m_factory, joined, 1, global);
    if (global) {
      // Releases the single-component copy before it is replaced.
      if (m_global) m_global->Release();
      m_global = global;
    }
    m_factory->Remove(joined, 1);
  }
  // The polygons are only a means of joining, so they are removed from the factory whether or not
  // the joining worked.
  for (int i = 1; i <= polygons.Size(); ++i) m_factory->Remove(polygons[i], 1);
}

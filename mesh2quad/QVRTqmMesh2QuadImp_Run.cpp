#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmRefHolder.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmPlatformGuard.h"

#include "QVRDisjointSets.h"
#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRHTable.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"
#include "QVRMathConstants.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyTopoUtil.h"
#include "QVRPolyMeshOpenOrCloseChecker.h"
#include "QVRPolyMeshRemesherOpe.h"
#include "QVRPolySmoothMeshByLoopSubdiv.h"
#include "QVRResult.h"
#include "QVRSurfaceDistance.h"
#include "QVRTimes.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kTimerSlot = 8;
// Relaxation steps per round of the pre-remesh.
constexpr int kPreRemeshRelaxation = 4;
// The first result lost its fit to the input when it has more than this percentage of the input's
// holes, or a box diagonal below this percentage of the input's.
constexpr double kHolesPercentLimit = 150.0;
constexpr double kBoxPercentLimit = 75.0;
// Fewest faces asked for one component of the working mesh: a closed piece needs at least a cube.
constexpr int kLeastFacesPerComponent = 6;
// Counts tried for a piece, as factors of its share, until one gives a piece kept: the validity of
// a coarse lattice changes from one count to the next, so counts near the share come first.
constexpr double kComponentLadder[] = {1.0, 1.1, 0.9, 1.25, 1.5, 2.0, 3.0, 4.0};
// A piece kept above this factor of its share has grown: the others make up for it. The pieces
// remeshed again to make up try the first counts of the ladder only.
constexpr double kComponentGrowth = 1.15;
constexpr int kRebalanceSteps = 3;
// The components' total may lie this far from the count asked, as a share of it, before the
// pieces kept at their share are remeshed again.
constexpr double kComponentCountTolerance = 0.05;
// A result follows its input, and a piece its component, when the two lie within this share of
// the input's (the component's) diagonal of each other: farther, a part was cut off or the result
// is a blob.
constexpr double kPieceDistanceShare = 0.1;

// Number of holes of a poly mesh; 0 when the finder fails.
int CountHoles(QVRIPolyMesh* mesh) {
  if (!mesh) return 0;
  QVRPolyGetHolesOper holes(mesh);
  return holes.Run() < 0 ? 0 : holes.GetNbHoles();
}

double BoxDiagonal(QVRIPolyMesh* mesh) {
  QVRMathBox box;
  return mesh && mesh->GetBoundingBox(box) ? box.GetDiagonal() : 0.0;
}

// The vertices of `vertexNums` (numbers in `whole`) that `component` holds, as its own numbers:
// a component copy keeps the positions, not the numbers.
std::vector<int> VerticesOfComponent(QVRIPolyMesh* whole, const std::vector<int>& vertexNums, QVRIPolyMesh* component) {
  std::vector<int> found;
  if (vertexNums.empty()) return found;
  std::map<std::array<double, 3>, int> byPosition;
  for (int v = 1; v <= component->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (component->GetVertexPosition(v, p)) byPosition.emplace(std::array<double, 3>{p.x(), p.y(), p.z()}, v);
  }
  for (int vertexNum : vertexNums) {
    QVRMathPoint p;
    if (!whole->GetVertexPosition(vertexNum, p)) continue;
    const auto hit = byPosition.find({p.x(), p.y(), p.z()});
    if (hit != byPosition.end()) found.push_back(hit->second);
  }
  return found;
}

// Whether the triangles of the mesh fall into more than one piece joined through shared corners,
// without copying the pieces.
bool HasSeveralComponents(QVRIPolyMesh* mesh) {
  QVRDisjointSets pieces(mesh->GetMaxVertexNumber() + 1);
  int first = 0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!mesh->GetTriangle(t, v)) continue;
    for (int k = 1; k < 3; ++k) pieces.Join(v[k], v[0]);
    if (first == 0) first = v[0];
  }
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (mesh->GetTriangle(t, v) && pieces.Find(v[0]) != pieces.Find(first)) return true;
  }
  return false;
}

// Whether a result at `distance` of a surface (measured both ways; -1 when it cannot be) lies
// within kPieceDistanceShare of the surface's diagonal of it.
bool WithinReach(QVRIPolyMesh* surface, double distance) {
  const double diagonal = BoxDiagonal(surface);
  return diagonal > 0.0 && distance >= 0.0 && distance <= kPieceDistanceShare * diagonal;
}

// Whether a result at `distance` of the input lies within reach of it (WithinReach); a refusal is
// named on the debug stream. The pieces of an input of several components were each held to their
// own component's diagonal already.
bool ResultFollowsInput(QVRIPolyMesh* input, double distance) {
  if (WithinReach(input, distance)) return true;
  const double diagonal = BoxDiagonal(input);
  QVRPWXOutput& out = QVRTqmMesh2QuadAlwaysOut();
  out << " QVRTqmMesh2Quad : the result is refused: ";
  if (distance < 0.0 || !(diagonal > 0.0)) out << "its distance to the input cannot be measured\n";
  else out << 100.0 * distance / diagonal << " % of the input's diagonal from it\n";
  return false;
}

double DistanceOf(const QVRSurfaceDistance& surface, QVRDylMesh* mesh) { return surface.To(mesh); }
double DistanceOf(const QVRSurfaceDistance& surface, QVRIPolyMesh* mesh) { return surface.ToTriangles(mesh); }

// Whether a result lies within reach of the surface (WithinReach).
template <class Mesh>
bool FollowsSurface(QVRIPolyMesh* surface, Mesh* mesh) {
  return WithinReach(surface, DistanceOf(QVRSurfaceDistance(surface), mesh));
}

void PrintCpu(const char* step) {
  double wall = 0.0, cpu = 0.0;
  QVRGetTimes(kTimerSlot, wall, cpu);
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << "                          PrintCPUQhn ----> cpu For QVRTqmMesh2QuadImp - " << step << cpu / 1000.0 << "\n";
  QVRResetTimes(kTimerSlot);
}

}  // namespace

int QVRTqmMesh2QuadImp::RunOperator() {
  if (!InputPolyMesh) return static_cast<int>(QVR_E_FAIL);
  QVRResetTimes(kTimerSlot);
  ReleaseWorkingMesh();
  // Every run carries the caller's list over to its own working mesh.
  ImposedAlignToBoundaries = m_callerAlignToBoundaries;
  if (!Tolerance || !RemeshingInputRequired) {
    _working_polymesh = InputPolyMesh;
  } else {
    if (QVRFailed(PreRemesh())) return static_cast<int>(QVR_E_FAIL);
    if (AlignToBoundaries) {
      if (!_working_polymesh) return static_cast<int>(QVR_E_FAIL);
      update_alignment();
    }
  }
  if (!_working_polymesh) return static_cast<int>(QVR_E_FAIL);
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << " ---- Attention on rentre bien QVRTqmMesh2QuadImp avec :  " << OnlyRemesh << "\n";
  long code = QVR_S_OK;
  if (OnlyRemesh) {
    ReleasePolyMesh();
    code = FindHolesOfWorkingMesh();
    if (QVRSucceeded(code)) code = RemeshToPolyMesh();
    if (QVRSucceeded(code) && !ResultIsValid(QVRMeshValidity(PolyMesh))) code = QVR_E_FAIL;
    if (QVRSucceeded(code) && !ResultFollowsInput(InputPolyMesh, QVRSurfaceDistance(InputPolyMesh).ToTriangles(PolyMesh)))
      code = QVR_E_FAIL;
    if (QVRFailed(code)) ReleasePolyMesh();
  } else {
    code = FindHolesOfWorkingMesh();
    if (QVRSucceeded(code)) code = RemeshToBaseMesh();
    std::optional<double> distance;
    if (QVRSucceeded(code) && LevelReduceSingularities >= 1 && RemeshingInputRequired) code = RerunAtLowerLevel(distance);
    if (QVRSucceeded(code) && !ResultIsValid(QVRMeshValidity(BaseMesh))) code = QVR_E_FAIL;
    if (QVRSucceeded(code) &&
        !ResultFollowsInput(InputPolyMesh, distance ? *distance : QVRSurfaceDistance(InputPolyMesh).To(BaseMesh)))
      code = QVR_E_FAIL;
    if (QVRFailed(code)) ReleaseBaseMesh();
  }
  return static_cast<int>(QVRFailed(code) ? QVR_E_FAIL : QVR_S_OK);
}

// A result handed out passes the validity report; the failure is named on the debug stream.
bool QVRTqmMesh2QuadImp::ResultIsValid(const QVRMeshValidity& report) {
  if (report.IsValid()) return true;
  QVRTqmMesh2QuadAlwaysOut() << " QVRTqmMesh2Quad : the result is refused: " << report.Failure() << "\n";
  return false;
}

// Target length of the pre-remesh. Without a fixed size the input keeps its own size: its mean
// edge length, never a length of 0.
double QVRTqmMesh2QuadImp::PreRemeshLength() const {
  if (!Tolerance->IsValid()) QVRToleranceError(Tolerance);
  const double confusion = Tolerance->GetLength();
  double mean = 0.0, largest = 0.0;
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(InputPolyMesh, mean, largest);
  if (!FixedMeshSize) return mean;
  if (confusion <= MeshSizeParam) return 0.2 * MeshSizeParam;
  return 0.5 * mean;
}

long QVRTqmMesh2QuadImp::PreRemesh() {
  QVRPWXOutput& always = QVRTqmMesh2QuadAlwaysOut();
  always << " _remeshing_input_required options = " << MethodOfReFine << "     " << EnableReprojectionOnOriginalMesh
         << "    " << IrregularFacesTreatment << "\n";
  const double length = PreRemeshLength();
  // Equilateral triangles of that side over the input's area: a length no memory holds fails.
  double area = 0.0;
  compute_area_of_polymesh(InputPolyMesh, area);
  if (MethodOfReFine == 1 && !(length > 0.0 && FaceCountWithinMemory(4.0 * area / (std::sqrt(3.0) * length * length))))
    return QVR_E_FAIL;
  _working_polymesh = QVRTqmBaseMeshServices::CopyMesh(InputPolyMesh);
  if (!_working_polymesh) return QVR_E_FAIL;
  OwnsWorkingMesh = true;
  QVRIPolyMesh* refined = nullptr;
  if (MethodOfReFine == 1) {
    QVRPolyMeshRemesherOpe remesher(_working_polymesh, length, nullptr);
    remesher.SetKeepBorders(true);
    if (EnableReprojectionOnOriginalMesh) remesher.SetReprojectOnOriginalMesh(true);
    remesher.SetNbRelaxationSteps(kPreRemeshRelaxation);
    // An exhausted memory fails the run; the copy made so far goes with the working mesh.
    if (QVRTqmGuardedCall(1, [&] {
          remesher.Run(2);
          return 0;
        }) != 0)
      return QVR_E_FAIL;
    refined = QVRTqmBaseMeshServices::CopyMesh(_working_polymesh);
  } else {
    QVRPolySmoothMeshByLoopSubdiv smoother(_working_polymesh);
    smoother.FreezeBoundaries(true);
    if (QVRTqmGuardedCall(1, [&] {
          smoother.Run(2);
          return 0;
        }) != 0)
      return QVR_E_FAIL;
    refined = smoother.GetResult();
  }
  if (refined) {
    _working_polymesh->Release();
    _working_polymesh = refined;
  }
  always << " nb facets after remesh = " << InputPolyMesh->GetNbTriangles()
         << "       _working_polymesh->GetNbTriangles()= " << _working_polymesh->GetNbTriangles() << "\n";
  return QVR_S_OK;
}

// Carries the imposed alignment vertices of the input over to the working mesh: each goes to the
// corner nearest to it of the working-mesh triangle it projects on; those that do not project are
// dropped.
void QVRTqmMesh2QuadImp::update_alignment() {
  if (!_working_polymesh || !InputPolyMesh || ImposedAlignToBoundaries.empty()) return;
  std::unique_ptr<QVRTqmDirProjectOper> projector(QVRTqmDirProjectOper::NewOperator());
  if (!projector) return;
  QVRListPtrQVRIPolySurface targets;
  targets.Append(_working_polymesh);
  if (!projector->LoadTargets(targets, false)) return;
  projector->SetProjectionMode(0);
  std::vector<int> carried;
  for (int vertexNum : ImposedAlignToBoundaries) {
    QVRMathPoint p;
    if (!InputPolyMesh->GetVertexPosition(vertexNum, p) || !projector->Run(p)) continue;
    double projected[3];
    if (projector->GetResult(projected) == 0) continue;
    int triangle = 0;
    QVRIPolyMesh* hit = nullptr;
    projector->GetInfos(nullptr, &triangle, hit, nullptr);
    int corners[3];
    if (!_working_polymesh->GetTriangle(triangle, corners)) continue;
    int nearest = 0;
    double best = QVRMathInfinite;
    for (int corner : corners) {
      QVRMathPoint q;
      if (!_working_polymesh->GetVertexPosition(corner, q)) continue;
      const double d = p.SquareDistanceTo(q);
      if (d < best) best = d, nearest = corner;
    }
    if (nearest > 0) carried.push_back(nearest);
  }
  QVRTqmMesh2QuadAlwaysOut() << " ----> update_alignment _alignToImposedBoundaries size = "
                             << static_cast<int>(ImposedAlignToBoundaries.size())
                             << "       new alignToImposedBoundaries size = " << static_cast<int>(carried.size()) << "\n";
  ImposedAlignToBoundaries = std::move(carried);
}

void QVRTqmMesh2QuadImp::add_facets_on_borders(QVRIPolyMesh*& mesh) {
  if (!mesh) return;
  QVRPolyGetHolesOper finder(mesh);
  if (finder.Run() <= 0) return;
  QVRPWXOutput& out = QVRTqmMesh2QuadAlwaysOut();
  QVRIPolySurfaceIterator* iterator = nullptr;
  const long found = mesh->GetVertexIterator(iterator);
  auto vertexIterator = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (QVRFailed(found) || !vertexIterator) {
    out << " ERROR QVRIPolySurfaceVertexIterator  " << "\n";
    return;
  }
  std::set<int> vertices;
  for (vertexIterator->Begin(); !vertexIterator->End(); vertexIterator->Next()) vertices.insert(vertexIterator->Get());
  vertexIterator.Reset();
  iterator = nullptr;
  const long foundTriangles = mesh->GetTriangleIterator(iterator);
  auto triangleIterator = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
  if (QVRFailed(foundTriangles) || !triangleIterator) return;
  const QVRPolyGeoUtil geometry(mesh);
  double sum = 0.0;
  int count = 0;
  for (triangleIterator->Begin(); !triangleIterator->End(); triangleIterator->Next()) {
    double angle = 0.0;
    if (!geometry.GetMaximumAngle(triangleIterator->Get(), angle)) continue;
    sum += angle;
    ++count;
  }
  triangleIterator.Reset();
  const double mean = count > 0 ? sum / count : 0.0;
  out << " mean_angle = " << mean * 180.0 / QVRPI << "\n";
  const double threshold = 0.25 * mean;
  const QVRPolyTopoUtil topology(mesh);
  for (int h = 1; h <= finder.GetNbHoles(); ++h) {
    out << " -------> bord = " << h << "\n";
    // The loop closed on its first vertex, as the hole lists are read here.
    QVRRawCollint loop = finder.GetHole(h);
    if (loop.Size() < 3) continue;
    if (loop[1] != loop[loop.Size()]) loop.Append(loop[1]);
    const int m = loop.Size();
    std::vector<std::array<int, 3>> added;
    for (int i = 1; i <= m; ++i) {
      const int prev = loop[i == 1 ? m - 1 : i - 1], cur = loop[i], next = loop[i == m ? 2 : i + 1];
      QVRMathPoint p, q, r;
      if (!mesh->GetVertexPosition(prev, p) || !mesh->GetVertexPosition(cur, q) || !mesh->GetVertexPosition(next, r))
        continue;
      const double angle = (q - p).GetAngleTo(r - p);
      out << " angle = " << angle * 180.0 / QVRPI << "\n";
      const std::array<int, 3> triangle{prev, cur, next};
      if (topology.IsTriangleValid(prev, cur, next) || !vertices.count(prev) || !vertices.count(cur) ||
          !vertices.count(next) || !(r.DistanceTo(q) + q.DistanceTo(p) > r.DistanceTo(p)) || !(angle > threshold) ||
          std::find(added.begin(), added.end(), triangle) != added.end())
        continue;
      added.push_back(triangle);
      ++i;  // the next notch is covered by this triangle
    }
    for (const auto& t : added) mesh->AddTriangle(t[0], t[1], t[2]);
  }
  mesh->Compact();
}

void QVRTqmMesh2QuadImp::compute_area_of_polymesh(QVRIPolyMesh* mesh, double& area) {
  area = 0.0;
  if (!mesh) return;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p, q, r;
    if (mesh->GetTrianglePositions(t, p, q, r)) area += 0.5 * ((q - p) ^ (r - p)).Norm();
  }
}

// Holes of the working mesh, each as its vertex numbers with the first repeated at the end.
long QVRTqmMesh2QuadImp::FindHolesOfWorkingMesh() {
  if (_working_polymesh->GetNbVertices() < 1) return QVR_E_NOTRIANGLES;
  HolesOfInput.clear();
  NbHolesOfInput = 0;
  if (!QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(_working_polymesh, nullptr)) {
    QVRPolyGetHolesOper finder(_working_polymesh);
    if (finder.Run() < 0) {
      if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " Error In QVRPolyGetHolesOper::Run() : \n";
    } else if (finder.GetNbHoles() == 0) {
      if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " Error In QVRPolyGetHolesOper::GetNbHoles()  : \n";
    } else {
      NbHolesOfInput = finder.GetNbHoles();
      for (int i = 1; i <= NbHolesOfInput; ++i) {
        QVRRawCollint hole = finder.GetHole(i);
        if (hole.Size() > 0) hole.Append(hole[1]);
        HolesOfInput.push_back(hole);
      }
    }
  }
  PrintCpu("CheckIfMeshIsOpenOrClose : ");
  return QVR_S_OK;
}

long QVRTqmMesh2QuadImp::RemeshToBaseMesh() {
  ReleaseBaseMesh();
  std::vector<QVRIPolyMesh*> components;
  if (HasSeveralComponents(_working_polymesh)) {
    QVRRawCollPV found;
    QVRTqmBaseMeshServices::SearchAllComponentConnexes(_working_polymesh, found);
    for (int i = 1; i <= found.Size(); ++i) components.push_back(static_cast<QVRIPolyMesh*>(found[i]));
  }
  long code = QVR_S_OK;
  if (components.size() <= 1) {
    BaseMesh = QVRDylCreateMesh();
    code = BaseMesh ? RemeshOneToBaseMesh(BaseMesh) : QVR_E_NORESULTMESH;
  } else {
    code = RemeshComponentsToBaseMesh(components);
  }
  for (QVRIPolyMesh* component : components) component->Release();
  return code;
}

// One remeshing of the component standing as the working mesh at `faces` (none asked when below
// 1); `kept` tells whether the piece is valid with the component's topology (`expected`) and lies
// within `reach` of the component. A conversion that fails leaves `piece` null.
long QVRTqmMesh2QuadImp::RemeshComponent(const QVRMeshValidity& expected, double reach, int faces, QVRDylMesh*& piece,
                                         bool& kept) {
  kept = false;
  if (piece) piece->Release();
  piece = QVRDylCreateMesh();
  if (!piece) return QVR_E_NORESULTMESH;
  NumberOftargetFaces = faces;
  HolesMismatch = false;
  const long code = RemeshOneToBaseMesh(piece);
  if (QVRFailed(code) || piece->GetNbFaces() < 1) {
    piece->Release();
    piece = nullptr;
    return QVRFailed(code) ? code : QVR_E_FAIL;
  }
  const QVRMeshValidity report(piece);
  // A distance that cannot be measured (-1) keeps nothing.
  const double distance = QVRSurfaceDistance(_working_polymesh).To(piece);
  kept = report.IsValid() && report.SameTopologyAs(expected) && distance >= 0.0 && distance <= reach;
  return QVR_S_OK;
}

// The working mesh's components are remeshed one by one, each with its share of the faces by area,
// and every result is kept: the repairs keep one connected piece per remeshed mesh. A piece that is
// invalid, loses its component's topology or lies far from it at its share is tried at other
// counts near it, then with more faces: a lattice too coarse for a small piece folds it, cuts it
// apart or makes a blob of it. When the pieces that needed more faces push the total off the
// count, the pieces that did not are remeshed again with the rest of the count shared among them.
// A component that gives no such piece fails the run. The working mesh and its holes are restored
// afterwards.
long QVRTqmMesh2QuadImp::RemeshComponentsToBaseMesh(const std::vector<QVRIPolyMesh*>& components) {
  int triangles = 0;
  double total = 0.0;
  std::vector<double> areas;
  for (QVRIPolyMesh* component : components) {
    double area = 0.0;
    compute_area_of_polymesh(component, area);
    areas.push_back(area);
    total += area;
    triangles += component->GetNbTriangles();
  }
  // A copy that failed ends the list early: the components no longer cover the mesh.
  if (triangles != _working_polymesh->GetNbTriangles() || !(total > 0.0)) return QVR_E_FAIL;
  BaseMesh = QVRDylCreateMesh();
  if (!BaseMesh) return QVR_E_NORESULTMESH;
  QVRIPolyMesh* whole = _working_polymesh;
  const int wholeFaces = NumberOftargetFaces;
  const std::vector<int> wholeImposed = ImposedAlignToBoundaries;
  const bool wholeMismatch = HolesMismatch;
  bool mismatch = false;
  long code = QVR_S_OK;
  struct Piece {
    QVRDylMesh* mesh = nullptr;
    int asked = 0;
    bool kept = false;
    bool grown = false;  // needed more faces than its share
    bool mismatch = false;
  };
  std::vector<Piece> pieces(components.size());
  std::vector<QVRMeshValidity> expected;
  expected.reserve(components.size());
  for (QVRIPolyMesh* component : components) expected.emplace_back(component);
  // The component as the working mesh with its own imposed vertices and holes.
  auto enter = [&](size_t i) {
    _working_polymesh = components[i];
    ImposedAlignToBoundaries = VerticesOfComponent(whole, wholeImposed, components[i]);
    return FindHolesOfWorkingMesh();
  };
  // The piece of component i nearest `share` that is kept, trying the counts of the ladder up to
  // `steps` of them; the last piece with faces when none is.
  auto remesh = [&](size_t i, int share, int steps, Piece& piece) {
    long result = enter(i);
    if (QVRFailed(result)) return result;
    const double reach = kPieceDistanceShare * BoxDiagonal(components[i]);
    std::vector<int> asks;
    for (int step = 0; step < steps; ++step) {
      const int asked = share >= 1 ? std::max(kLeastFacesPerComponent, static_cast<int>(std::lround(share * kComponentLadder[step])))
                                   : share;
      if (std::find(asks.begin(), asks.end(), asked) != asks.end()) continue;
      asks.push_back(asked);
      QVRDylMesh* tried = nullptr;
      bool kept = false;
      result = RemeshComponent(expected[i], reach, asked, tried, kept);
      if (tried) {
        if (piece.mesh) piece.mesh->Release();
        piece = Piece{tried, asked, kept, asked > kComponentGrowth * share, HolesMismatch};
      }
      if (kept || share < 1) break;
    }
    return piece.mesh ? QVR_S_OK : QVRFailed(result) ? result : QVR_E_FAIL;
  };
  for (size_t i = 0; i < components.size() && QVRSucceeded(code); ++i) {
    const int share = wholeFaces >= 1 ? std::max(kLeastFacesPerComponent, static_cast<int>(std::lround(wholeFaces * areas[i] / total)))
                                      : wholeFaces;
    code = remesh(i, share, static_cast<int>(std::size(kComponentLadder)), pieces[i]);
    const Piece& piece = pieces[i];
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
      *out << " component " << static_cast<int>(i + 1) << " / " << static_cast<int>(components.size())
           << " : NumberOftargetFaces = " << piece.asked << ", faces " << (piece.mesh ? piece.mesh->GetNbFaces() : 0)
           << (piece.kept ? "" : ", not kept") << (piece.grown ? ", grown" : "") << "\n";
    // A piece far from its component would make a valid mesh that does not follow the input.
    if (QVRSucceeded(code) && !piece.kept) {
      QVRTqmMesh2QuadAlwaysOut() << " QVRTqmMesh2Quad : component " << static_cast<int>(i + 1)
                                 << " gives no valid piece of its topology near it\n";
      code = QVR_E_FAIL;
    }
  }
  // Every piece is kept: those near their share take what the grown ones left of the count, and
  // one that is not kept at its new share stays as it was.
  if (QVRSucceeded(code) && wholeFaces >= 1) {
    int grownFaces = 0, freeFaces = 0;
    for (const Piece& piece : pieces) (piece.grown ? grownFaces : freeFaces) += piece.mesh->GetNbFaces();
    const double left = static_cast<double>(wholeFaces - grownFaces);
    if (grownFaces > 0 && freeFaces > 0 && left > 0.0 &&
        std::abs(grownFaces + freeFaces - wholeFaces) > kComponentCountTolerance * wholeFaces) {
      const double scale = left / freeFaces;
      for (size_t i = 0; i < components.size() && QVRSucceeded(code); ++i) {
        Piece& piece = pieces[i];
        if (piece.grown) continue;
        const int share = std::max(kLeastFacesPerComponent, static_cast<int>(std::lround(piece.asked * scale)));
        if (share == piece.asked) continue;
        Piece again;
        if (QVRSucceeded(remesh(i, share, kRebalanceSteps, again)) && again.kept) {
          piece.mesh->Release();
          piece = again;
          piece.grown = false;
        } else if (again.mesh) {
          again.mesh->Release();
        }
        code = QVR_S_OK;
      }
    }
  }
  for (Piece& piece : pieces) {
    if (QVRSucceeded(code)) {
      QVRListPtrQVRDylFace* faces = nullptr;
      if (piece.mesh->GetFaces(faces) < 1 || !faces || BaseMesh->CopyFaces(*faces) != QVRDylDiag_OK) code = QVR_E_FAIL;
    }
    mismatch = mismatch || piece.mismatch;
    if (piece.mesh) piece.mesh->Release();
  }
  _working_polymesh = whole;
  NumberOftargetFaces = wholeFaces;
  ImposedAlignToBoundaries = wholeImposed;
  HolesMismatch = wholeMismatch || mismatch;
  const long holes = FindHolesOfWorkingMesh();
  if (QVRSucceeded(code) && QVRFailed(holes)) code = holes;
  if (QVRSucceeded(code)) BaseMesh->Check();
  return code;
}

template <class Mesh>
long QVRTqmMesh2QuadImp::RemeshMatricesInto(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices,
                                            Mesh*& mesh) {
  QVRRemeshFaceMatrix outFaces;
  QVRRemeshVertexMatrix outVertices;
  long code = run(inFaces, inVertices, outFaces, outVertices);
  PrintCpu("run() : ");
  if (QVRSucceeded(code)) code = matricesToMesh(outFaces, outVertices, mesh);
  PrintCpu("matricesToMesh : ");
  // A tube across a neck that the repairs fold or break, that leaves the working mesh's topology,
  // or a joined result far from the working mesh: the piece is left cut off instead, and the
  // repairs drop it.
  if (QVRSucceeded(code) && m_piecesJoined && _working_polymesh) {
    const QVRMeshValidity report(mesh);
    if (report.IsValid() && report.SameTopologyAs(QVRMeshValidity(_working_polymesh)) &&
        FollowsSurface(_working_polymesh, mesh))
      return code;
    QVRTqmMesh2QuadAlwaysOut() << " QVRTqmMesh2Quad : the joined pieces leave the result invalid, of another "
                                  "topology or far from the input; again without\n";
    const bool join = m_joinCutPieces;
    m_joinCutPieces = false;
    code = run(inFaces, inVertices, outFaces, outVertices);
    if (QVRSucceeded(code)) code = matricesToMesh(outFaces, outVertices, mesh);
    m_joinCutPieces = join;
    PrintCpu("run() and matricesToMesh without joins : ");
  }
  return code;
}

long QVRTqmMesh2QuadImp::RemeshOneToBaseMesh(QVRDylMesh*& mesh) {
  QVRRemeshFaceMatrix faces;
  QVRRemeshVertexMatrix vertices;
  long code = meshToMatrices(_working_polymesh, faces, vertices);
  PrintCpu("meshToMatrices : ");
  if (QVRSucceeded(code)) code = RemeshMatricesInto(faces, vertices, mesh);
  return code;
}

long QVRTqmMesh2QuadImp::RemeshToPolyMesh() {
  QVRRemeshFaceMatrix faces;
  QVRRemeshVertexMatrix vertices;
  long code = meshToMatrices(_working_polymesh, faces, vertices);
  if (QVRSucceeded(code)) code = RemeshMatricesInto(faces, vertices, PolyMesh);
  PrintCpu("generatePolyMesh : ");
  return code;
}

// Holes of the base mesh, counted on its triangulation; 0 when it cannot be made.
int QVRTqmMesh2QuadImp::CountHolesOfBaseMesh() {
  if (!BaseMesh || !GeoFactory) return 0;
  QVRFyrPolygon* polygon = nullptr;
  QVRMapOfIntToInt* faceMap = nullptr;
  int holes = 0;
  if (QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(GeoFactory, BaseMesh, polygon, faceMap, 0) == 0) {
    QVRIPolyMesh* mesh = nullptr;
    QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(GeoFactory, polygon, 1, mesh);
    holes = CountHoles(QVRTqmRefHolder<QVRIPolyMesh>::Adopt(mesh).Get());
  }
  if (polygon) GeoFactory->Remove(polygon, 1);
  delete faceMap;
  return holes;
}

// One more base-road attempt at the next lower singularity-reduction level when the first result
// has far more holes than the working mesh, a much smaller box, or lies farther from the input than
// a result handed out may. `oDistance`: the kept result's distance to the input, when measured.
long QVRTqmMesh2QuadImp::RerunAtLowerLevel(std::optional<double>& oDistance) {
  const int inputHoles = CountHoles(_working_polymesh);
  const int resultHoles = CountHolesOfBaseMesh();
  bool decrease = false;
  double percentHoles = 0.0, ratioBox = 0.0;
  if (inputHoles > 0) {
    percentHoles = resultHoles * 100.0 / inputHoles;
    decrease = percentHoles > kHolesPercentLimit;
    if (decrease)
      QVRTqmMesh2QuadAlwaysOut() << "\n decrease_level because nb holes ---> oNbLoops_m = " << inputHoles
                                 << "    oNbLoops_b " << resultHoles << "\n\n";
  }
  if (!decrease && _working_polymesh) {
    const double inputDiagonal = BoxDiagonal(_working_polymesh);
    QVRMathBox box;
    QVRMathPoint low, high;
    if (inputDiagonal > 0.0 && compute_bounding_box_of_basemesh(BaseMesh, box, low, high) == 0) {
      ratioBox = box.GetDiagonal() * 100.0 / inputDiagonal;
      decrease = ratioBox < kBoxPercentLimit;
    }
  }
  // A result the run would refuse for its distance to the input gets the lower level too; a result
  // kept keeps its distance for that check.
  if (!decrease && InputPolyMesh) {
    const double diagonal = BoxDiagonal(InputPolyMesh);
    const double distance = QVRSurfaceDistance(InputPolyMesh).To(BaseMesh);
    oDistance = distance;
    decrease = diagonal > 0.0 && distance > kPieceDistanceShare * diagonal;
    if (decrease)
      QVRTqmMesh2QuadAlwaysOut() << "\n decrease_level because the result lies " << 100.0 * distance / diagonal
                                 << " % of the input's diagonal from it\n\n";
  }
  if (!decrease) return QVR_S_OK;
  oDistance.reset();
  --LevelReduceSingularities;
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << " decrease_level : LevelReduceSingularities = " << LevelReduceSingularities << "     ratio_bb = " << ratioBox
         << "     percent_holes = " << percentHoles << "\n";
  ReleaseBaseMesh();
  if (!_working_polymesh || _working_polymesh->GetNbVertices() < 1) return QVR_E_FAIL;
  long code = FindHolesOfWorkingMesh();
  if (QVRSucceeded(code)) code = RemeshToBaseMesh();
  PrintCpu("generateBaseMesh / _Singular_point_on_borders: ");
  return code;
}

void QVRTqmMesh2QuadImp::CheckIfMeshIsOpenOrClose(QVRIPolyMesh* mesh, int& nbHoles, QVRRawCollint*& holes) {
  nbHoles = 0;
  holes = nullptr;
  if (!mesh || QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(mesh, nullptr)) return;
  QVRPolyGetHolesOper finder(mesh);
  if (finder.Run() < 0) {
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " Error In QVRPolyGetHolesOper::Run() : \n";
    return;
  }
  if (finder.GetNbHoles() == 0) {
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " Error In QVRPolyGetHolesOper::GetNbHoles()  : \n";
    return;
  }
  holes = new QVRRawCollint[finder.GetNbHoles()];
  nbHoles = finder.GetNbHoles();
  for (int i = 0; i < nbHoles; ++i) {
    holes[i] = finder.GetHole(i + 1);
    if (holes[i].Size() > 0) holes[i].Append(holes[i][1]);
  }
}

namespace {

// The given mesh stands as the working mesh of the operator for one call; the previous one comes
// back after it.
class WorkingMeshScope {
public:
  WorkingMeshScope(QVRIPolyMesh*& working, bool& owns, QVRIPolyMesh* mesh)
      : m_working(working), m_owns(owns), m_previous(working), m_previousOwns(owns) {
    m_working = mesh;
    m_owns = false;
  }
  ~WorkingMeshScope() {
    m_working = m_previous;
    m_owns = m_previousOwns;
  }
  WorkingMeshScope(const WorkingMeshScope&) = delete;
  WorkingMeshScope& operator=(const WorkingMeshScope&) = delete;

private:
  QVRIPolyMesh*& m_working;
  bool& m_owns;
  QVRIPolyMesh* m_previous;
  bool m_previousOwns;
};

}  // namespace

long QVRTqmMesh2QuadImp::ReplaceHolesOfInput(QVRIPolyMesh* mesh) {
  if (!mesh || mesh->GetNbVertices() < 1) return QVR_E_NOTRIANGLES;
  int nbHoles = 0;
  QVRRawCollint* holes = nullptr;
  CheckIfMeshIsOpenOrClose(mesh, nbHoles, holes);
  HolesOfInput.assign(holes, holes + nbHoles);
  NbHolesOfInput = nbHoles;
  delete[] holes;
  return QVR_S_OK;
}

namespace {

// Matrices, remesher and the way back into `result` on `mesh` as the working mesh; nothing
// half-built is handed out.
template <class Result>
long RemeshInto(QVRTqmMesh2QuadImp& op, QVRIPolyMesh* mesh, Result*& result, const char* step) {
  const WorkingMeshScope scope(op._working_polymesh, op.OwnsWorkingMesh, mesh);
  QVRRemeshFaceMatrix faces;
  QVRRemeshVertexMatrix vertices;
  long code = op.meshToMatrices(mesh, faces, vertices);
  if (QVRSucceeded(code)) code = op.RemeshMatricesInto(faces, vertices, result);
  PrintCpu(step);
  if (QVRFailed(code) && result) {
    result->Release();
    result = nullptr;
  }
  return code;
}

}  // namespace

long QVRTqmMesh2QuadImp::generateBaseMesh(QVRIPolyMesh*& mesh, QVRDylMesh*& baseMesh) {
  const long code = ReplaceHolesOfInput(mesh);
  if (QVRFailed(code)) return code;
  baseMesh = QVRDylCreateMesh();
  if (!baseMesh) return QVR_E_NORESULTMESH;
  return RemeshInto(*this, mesh, baseMesh, "generateBaseMesh : ");
}

long QVRTqmMesh2QuadImp::generatePolyMesh(QVRIPolyMesh* mesh, QVRIPolyMesh*& polyMesh) {
  polyMesh = nullptr;
  const long code = ReplaceHolesOfInput(mesh);
  if (QVRFailed(code)) return code;
  return RemeshInto(*this, mesh, polyMesh, "generatePolyMesh : ");
}

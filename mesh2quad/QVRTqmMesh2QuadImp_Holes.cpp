/*
 * Reopens holes of the working poly mesh that the quad base mesh has covered over. The entry point
 * copies the base mesh, lets one of two variants project each hole's border vertices onto it, and
 * compares border counts and topology before keeping the result. Both variants share the same two
 * steps: a vote on whether the hole is still open, then a remeshed fan across it whose triangles
 * pick the covering faces to remove. Base meshes travel as references to pointers, because a step
 * may replace or null them, so callers must read the pointer again afterwards. A separate query
 * lists the faces lying under the input holes' borders and removes nothing.
 */
#include "QVRTqmMesh2QuadImp.h"

#include "QVRTqmRefHolder.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRTqmMesh2QuadPrint.h"
#include "QVRTqmProjectionPointSubdiv.h"

#include "QVRDylMesh.h"
#include "QVRDylNormalFace.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRMeshValidity.h"
#include "QVRPolyBars.h"
#include "QVRPolyBarsExtractor.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyMeshRemesherOpe.h"
#include "QVRTolerance.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Share of a hole's entries that must land on faces along the borders for the hole to count as
// still open, in percent.
constexpr double kOpenHoleHits = 75.0;
// Holes below this size in percent of the base mesh's diagonal are left alone by variant 1.
constexpr double kVariant1SmallestHole = 2.0;
// Largest angle in degrees between a covering face and the hole's own surface.
constexpr double kCoveringAngle = 60.0;
// Points taken on each side of a working-mesh hole, both ends included.
constexpr int kSideSamples = 26;
// Location of a projection strictly inside its triangle.
constexpr int kInsideTriangle = 4;

// Holes of a poly mesh, each closed by repeating its first vertex; empty when the finder fails.
std::vector<QVRRawCollint> HolesOf(QVRIPolyMesh* mesh) {
  std::vector<QVRRawCollint> holes;
  QVRPolyGetHolesOper finder(mesh);
  // A failed finder looks the same as a mesh without holes, so callers simply have nothing to
  // reopen.
  if (finder.Run() < 0) return holes;
  for (int i = 1; i <= finder.GetNbHoles(); ++i) {
    QVRRawCollint hole = finder.GetHole(i);
    // Indices start at 1. Vertices 5, 8, 9 become 5, 8, 9, 5, so Size() is one more than the
    // number of distinct vertices, and loops over sides can read k and k + 1 without wrapping. An
    // empty hole is still stored, which keeps the count equal to the finder's.
    if (hole.Size() > 0) hole.Append(hole[1]);
    holes.push_back(hole);
  }
  return holes;
}

double HoleDiagonal(QVRIPolyMesh* mesh, const QVRRawCollint& hole) {
  QVRMathBox box;
  for (int k = 1; k <= hole.Size(); ++k) {
    QVRMathPoint p;
    // Vertices without a position are left out of the box; the repeated closing vertex does not
    // change it.
    if (mesh->GetVertexPosition(hole[k], p)) box.AddInside(p);
  }
  return box.GetDiagonal();
}

double MeshDiagonal(QVRDylMesh* mesh) {
  QVRMathBox box;
  QVRMathPoint low, high;
  // A failed box gives 0, which callers must test before dividing by it.
  return QVRTqmMesh2QuadImp::compute_bounding_box_of_basemesh(mesh, box, low, high) == 0 ? low.DistanceTo(high) : 0.0;
}

// Faces of the last hit of the projector: the face, the faces of the edge or of the vertex.
void FacesOfHit(const QVRTqmProjectionPointSubdiv& projector, QVRListPtrQVRDylFace& faces) {
  // Reads the state of the projector's last Run, so it has to be called after a successful Run and
  // before the next one. The list is emptied first, so a hit without a usable element leaves no
  // faces from the previous point.
  faces.RemoveAll();
  QVRMathPoint point;
  QVRTqmProjectionPointSubdiv::QVRResultType type = QVRTqmProjectionPointSubdiv::Face;
  projector.GetPointResult(point, type);
  if (type == QVRTqmProjectionPointSubdiv::Vertex) {
    if (QVRDylVertex* vertex = projector.GetVertex()) vertex->GetFaces(faces);
  } else if (type == QVRTqmProjectionPointSubdiv::Edge) {
    if (QVRDylEdge* edge = projector.GetEdge()) {
      // Either side of an edge may have no face, as on a border, so both are tested.
      if (edge->GetFirstFace()) faces.Append(edge->GetFirstFace());
      if (edge->GetSecondFace()) faces.Append(edge->GetSecondFace());
    }
  } else if (QVRDylFace* face = projector.GetFace()) {
    faces.Append(face);
  }
}

// The faces around the borders of the base mesh, once each, in a map; null without hole.
std::unique_ptr<QVRMapOfPtrToInt> BorderFaces(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace faces;
  QVRMapOfPtrToInt* map = nullptr;
  // The map comes back as a raw pointer that the returned unique_ptr then owns; the face list is
  // only a by-product here.
  QVRTqmMesh2QuadImp::compute_border_faces(mesh, faces, map);
  return std::unique_ptr<QVRMapOfPtrToInt>(map);
}

// After faces were removed: the loose cells go, then the incompatible border vertices, and the
// islands of covering faces the removal left (the base mesh is built as one piece).
void CleanBorders(QVRDylMesh*& mesh) {
  QVRTqmMesh2QuadImp::RemoveLooseCells(mesh);
  mesh->Check();
  const QVRDylDiag d1 = mesh->Check();
  const QVRDylDiag d2 = mesh->CheckValidity();
  if (d1 != QVRDylDiag_OK || d2 != QVRDylDiag_OK) {
    if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
      *out << " Verif lors du Clean Border : :" << ToString(d1) << "    " << ToString(d2) << "\n";
    QVRTqmBaseMeshServices2::RemoveMeshIncompatibility_2(mesh);
  }
  // The pointer is tested again because the repair above may leave no mesh.
  if (mesh) QVRTqmMesh2QuadImp::KeepLargestComponent(mesh);
}

int TopologyFaults(const QVRMeshValidity& report) {
  // Only the total is compared by the caller, so one kind of fault can offset another: one pinched
  // vertex before and one non-manifold edge after both give 1.
  return report.GetNbPinchedVertices() + report.GetNbNonManifoldEdges() + report.GetNbRepeatedCornerFaces();
}

void PrintHoleCounts(const char* when, int polyHoles, int baseHoles, int closed) {
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) {
    *out << " Check NbHoles (" << when << "): NbHolesOfPolyMesh  = " << polyHoles << "       NbHolesOfBaseMesh =  "
         << baseHoles;
    // A negative count means that no closed-hole figure applies, and the column is left out.
    if (closed >= 0) *out << "       NbHolesClosedByOper = " << closed;
    *out << "\n";
  }
}

}  // namespace

// A base mesh that is missing anything fails the recovery; an empty one is released.
int QVRTqmMesh2QuadImp::CheckRecoveryInput(QVRIPolyMesh* polyMesh, QVRDylMesh*& baseMesh) {
  if (!baseMesh || !polyMesh) return 1;
  if (baseMesh->GetNbFaces() > 0 && baseMesh->GetNbEdges() > 0 && baseMesh->GetNbVertices() > 0) return 0;
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut())
    *out << "  - Basemesh Invalide - Nbfaces = " << baseMesh->GetNbFaces() << "       NbEdges = " << baseMesh->GetNbEdges()
         << "        NbVertices = " << baseMesh->GetNbVertices() << "\n";
  // The caller's pointer is nulled along with the release, so nobody goes on using the empty mesh.
  // The entry point sees the null and hands back its copy instead.
  baseMesh->Release();
  baseMesh = nullptr;
  return 1;
}

// Either variant is kept only when it brings the number of borders closer to the working mesh's
// holes without a new pinched vertex, non-manifold edge or repeated corner; otherwise the mesh as
// it was comes back.
int QVRTqmMesh2QuadImp::FindHolesClosedByInstantMeshOper(QVRGeoFactory* factory, QVRIPolyMesh* polyMesh,
                                                         QVRDylMesh*& baseMesh) {
  if (!baseMesh || !polyMesh) return 1;
  // The copy must be made before either variant runs, since they remove faces from the mesh in
  // place and may replace it.
  auto backup = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(baseMesh, 0));
  // A positive threshold selects variant 1, zero or a negative one variant 2.
  const int result = ThresholdToFillHoles > 0.0 ? FindHolesClosedByInstantMeshOper_1(factory, polyMesh, baseMesh)
                                                : FindHolesClosedByInstantMeshOper_2(factory, polyMesh, baseMesh);
  // Without a copy there is nothing to compare with or return to, so the variant's outcome stands
  // as it is.
  if (!backup) return result;
  // Nothing was reopened: the mesh stays the caller's own.
  if (baseMesh && baseMesh->GetNbFaces() == backup->GetNbFaces() &&
      HoleSeeds(baseMesh).Size() == HoleSeeds(backup.Get()).Size())
    return result;
  const int holes = static_cast<int>(HolesOf(polyMesh).size());
  // Measured on the copy, because the base mesh may already be changed or null at this point.
  const QVRMeshValidity before(backup.Get());
  bool better = false;
  if (baseMesh && baseMesh->GetNbFaces() > 0) {
    const QVRMeshValidity after(baseMesh);
    // The distance to the hole count must shrink strictly. With 5 input holes and 2 borders
    // before, 4 borders after give 1 < 3 and are kept, while 8 borders give 3 < 3 and are undone.
    better = TopologyFaults(after) <= TopologyFaults(before) &&
             std::abs(after.GetNbBorderLoops() - holes) < std::abs(before.GetNbBorderLoops() - holes);
  }
  if (better) return result;
  if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " Recovery of closed holes undone : NbHolesOfPolyMesh = " << holes << "\n";
  if (baseMesh) baseMesh->Release();
  // Ownership of the copy passes to the caller, whose pointer now differs from the one passed in.
  // The return code is still the variant's own and does not tell that the work was undone.
  baseMesh = backup.Detach();
  return result;
}

// All holes decided on one projector; the covering faces are removed at the end.
int QVRTqmMesh2QuadImp::FindHolesClosedByInstantMeshOper_1(QVRGeoFactory* factory, QVRIPolyMesh* polyMesh,
                                                           QVRDylMesh*& baseMesh) {
  if (CheckRecoveryInput(polyMesh, baseMesh)) return 1;
  const double diagonal = MeshDiagonal(baseMesh);
  std::vector<QVRRawCollint> holes = HolesOf(polyMesh);
  const int baseHoles = QVRTqmMesh2QuadImp::HoleSeeds(baseMesh).Size();
  // Only the numbers are compared: equal counts end the work without checking that the holes lie
  // in the same places.
  if (holes.empty() || static_cast<int>(holes.size()) == baseHoles) return 0;
  // The border map and the projector are built once and serve all holes. That works only because
  // no face is removed inside the loop; their face pointers would otherwise go stale.
  std::unique_ptr<QVRMapOfPtrToInt> borderFaces = BorderFaces(baseMesh);
  auto projector = std::make_unique<QVRTqmProjectionPointSubdiv>(factory, SoftwareConfiguration, baseMesh);
  projector->SetProjectionMode(0);
  QVRListPtrQVRDylFace removed;
  // Neighbouring holes can select the same face; this map makes sure that RemoveFace gets it once.
  QVRMapOfPtrToInt taken;
  int closed = 0;
  for (QVRRawCollint& hole : holes) {
    // A hole of diagonal 3 on a mesh of diagonal 200 gives 1.5 percent and is skipped. An unknown
    // mesh diagonal gives 0 percent, so all holes are skipped.
    const double percent = diagonal > 0.0 ? HoleDiagonal(polyMesh, hole) / diagonal * 100.0 : 0.0;
    if (percent < kVariant1SmallestHole) {
      if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " ----- Percent Hole = " << percent << "\n";
      continue;
    }
    // A result of 1 means the hole is still open in the base mesh and needs no removal.
    if (ProjectHoleOnBaseMesh(polyMesh, hole, projector.get(), borderFaces.get())) continue;
    ++closed;
    QVRListPtrQVRDylFace faces;
    ComputeFacesToRemove(polyMesh, hole, projector.get(), faces);
    for (QVRDylFace* face : faces.Vector())
      if (!taken.Contains(face)) taken.Insert(face, 1), removed.Append(face);
  }
  // The projector was built on the base mesh, so it is dropped before that mesh loses faces.
  projector.reset();
  PrintHoleCounts("before", static_cast<int>(holes.size()), baseHoles, closed);
  if (removed.Size() > 0) {
    for (QVRDylFace* face : removed.Vector()) baseMesh->RemoveFace(face);
    CleanBorders(baseMesh);
  }
  // The clean-up may have nulled the mesh, which counts as no holes.
  const int after = baseMesh ? QVRTqmMesh2QuadImp::HoleSeeds(baseMesh).Size() : 0;
  if (after != static_cast<int>(HolesOf(polyMesh).size()))
    PrintHoleCounts("after", static_cast<int>(HolesOf(polyMesh).size()), after, -1);
  return 0;
}

// Holes from the largest down, each decided on the borders the previous ones opened.
int QVRTqmMesh2QuadImp::FindHolesClosedByInstantMeshOper_2(QVRGeoFactory* factory, QVRIPolyMesh* polyMesh,
                                                           QVRDylMesh*& baseMesh) {
  if (CheckRecoveryInput(polyMesh, baseMesh)) return 1;
  const double diagonal = MeshDiagonal(baseMesh);
  std::vector<QVRRawCollint> holes = HolesOf(polyMesh);
  if (holes.empty() || static_cast<int>(holes.size()) == QVRTqmMesh2QuadImp::HoleSeeds(baseMesh).Size()) return 0;
  std::vector<double> sizes;
  for (const QVRRawCollint& hole : holes) sizes.push_back(HoleDiagonal(polyMesh, hole));
  std::vector<size_t> order;
  std::vector<bool> used(holes.size(), false);
  // Repeated search for the largest unused hole. The strict comparison keeps ties in finder order,
  // and a hole of size 0 is never chosen, so it drops out of the run. Sizes 3, 7, 0, 7 give the
  // order 1, 3, 0.
  for (;;) {
    size_t best = holes.size();
    for (size_t h = 0; h < holes.size(); ++h)
      if (!used[h] && sizes[h] > 0.0 && (best == holes.size() || sizes[h] > sizes[best])) best = h;
    if (best == holes.size()) break;
    used[best] = true;
    order.push_back(best);
  }
  QVRMapOfPtrToInt taken;
  int closed = 0;
  for (size_t h : order) {
    const double percent = diagonal > 0.0 ? sizes[h] / diagonal * 100.0 : 0.0;
    if (percent < ThresholdToFillHoles) {
      if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " ----- Percent Hole = " << percent << "\n";
      continue;
    }
    // Rebuilt for each hole, since the previous pass may have removed faces or replaced the mesh.
    // A hole whose border now lies along a freshly opened one is therefore recognised as open.
    std::unique_ptr<QVRMapOfPtrToInt> borderFaces = BorderFaces(baseMesh);
    QVRTqmProjectionPointSubdiv projector(factory, SoftwareConfiguration, baseMesh);
    projector.SetProjectionMode(0);
    if (ProjectHoleOnBaseMesh(polyMesh, holes[h], &projector, borderFaces.get())) continue;
    ++closed;
    QVRListPtrQVRDylFace faces, removed;
    ComputeFacesToRemove(polyMesh, holes[h], &projector, faces);
    for (QVRDylFace* face : faces.Vector())
      if (!taken.Contains(face)) taken.Insert(face, 1), removed.Append(face);
    PrintHoleCounts("before", static_cast<int>(holes.size()), QVRTqmMesh2QuadImp::HoleSeeds(baseMesh).Size(), closed);
    for (QVRDylFace* face : removed.Vector()) baseMesh->RemoveFace(face);
    CleanBorders(baseMesh);
    // The clean-up made a new mesh: faces of the old one must not be taken for its own.
    taken.RemoveAll();
    // Nothing is left to project the remaining holes on. The entry point then restores its copy,
    // if it has one.
    if (!baseMesh) return 1;
  }
  return 0;
}

unsigned char QVRTqmMesh2QuadImp::ProjectHoleOnBaseMesh(QVRIPolyMesh* polyMesh, QVRRawCollint& hole,
                                                        QVRTqmProjectionPointSubdiv* projector,
                                                        QVRMapOfPtrToInt* borderFaces) {
  // Missing input or an empty hole reads as "not open"; the removal step that follows has its own
  // guards and then selects no face.
  if (!polyMesh || !projector || hole.Size() == 0) return 0;
  int hits = 0;
  QVRListPtrQVRDylFace faces;
  for (int k = 1; k <= hole.Size(); ++k) {
    QVRMathPoint p;
    // A vertex that cannot be read or projected adds no hit but still counts in the total below,
    // so failures lean towards "closed".
    if (!polyMesh->GetVertexPosition(hole[k], p) || projector->Run(p, nullptr) != 0) continue;
    FacesOfHit(*projector, faces);
    bool onBorder = false;
    // For a hit on an edge or a vertex, one neighbouring face on a border is enough.
    for (QVRDylFace* face : faces.Vector()) onBorder = onBorder || (borderFaces && borderFaces->Contains(face));
    hits += onBorder;
  }
  // The comparison is strict and the closing entry counts too. A hole of 12 vertices has 13
  // entries: 10 hits give 76.9 percent and mean open, 9 give 69.2 and mean closed. A triangular
  // hole with 3 hits out of 4 is at exactly 75 and counts as closed.
  return hits * 100.0 / hole.Size() > kOpenHoleHits ? 1 : 0;
}

// The faces that cover the hole: those under the remeshed fan that closes it, turned at most
// 60 degrees from it.
void QVRTqmMesh2QuadImp::ComputeFacesToRemove(QVRIPolyMesh* polyMesh, QVRRawCollint& hole,
                                              QVRTqmProjectionPointSubdiv* projector, QVRListPtrQVRDylFace& faces) {
  faces.RemoveAll();
  if (!polyMesh || !projector || hole.Size() < 2) return;
  QVRMathPoint centre(0.0, 0.0, 0.0);
  std::vector<QVRMathPoint> points;
  for (int k = 1; k <= hole.Size(); ++k) {
    QVRMathPoint p;
    polyMesh->GetVertexPosition(hole[k], p);
    centre += p;
    // The closing entry is left out, otherwise the fan would hold the first vertex twice and a
    // triangle of no area.
    if (k < hole.Size()) points.push_back(p);
  }
  centre *= 1.0 / hole.Size();
  const auto ownedFan = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
  QVRIPolyMesh* fan = ownedFan.Get();
  if (!fan) return;
  std::vector<int> numbers;
  for (const QVRMathPoint& p : points) numbers.push_back(fan->AddVertex(p));
  const int middle = fan->AddVertex(centre);
  // The modulo joins the last border vertex to the first, so a border of n vertices gives n
  // triangles around the centre.
  for (size_t i = 0; i < numbers.size(); ++i) fan->AddTriangle(middle, numbers[i], numbers[(i + 1) % numbers.size()]);
  fan->Compact();
  double mean = 0.0, largest = 0.0;
  // The mean edge length is taken from the raw fan and halved as the remeshing length. Smaller
  // triangles give more centroids to project, so fewer covering faces are missed between them.
  QVRTqmBaseMeshServices3::EstimateMeanEdgeOfPolyMesh(fan, mean, largest);
  const QVRTolerance* tolerance = GeoFactory ? GeoFactory->GetToleranceObject() : QVRGetDefaultTolerance();
  QVRPolyMeshRemesherOpe remesher(fan, mean * 0.5, tolerance);
  // The fan must keep the outline of the hole, or its centroids could drift past the border or
  // stop short of it.
  remesher.SetKeepBorders(true);
  remesher.SetReprojectOnOriginalMesh(true);
  remesher.Run(2);
  QVRPolyGeoUtil geometry(fan);
  QVRMapOfPtrToInt listed;
  QVRListPtrQVRDylFace hit;
  // Goes up to the highest number, not the count, because remeshing can leave gaps; unused numbers
  // and triangles without a normal are skipped.
  for (int t = 1; t <= fan->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    QVRMathVector normal;
    if (!fan->GetTrianglePositions(t, a, b, c) || !geometry.GetTriangleNormal(t, normal)) continue;
    QVRMathPoint centroid = (a + b + c) * (1.0 / 3.0);
    if (projector->Run(centroid, nullptr) != 0) continue;
    FacesOfHit(*projector, hit);
    for (QVRDylFace* face : hit.Vector()) {
      double angle = normal.GetAngleTo(NormalFace(face)) * 180.0 / QVRPI;
      // The fan's orientation need not agree with the base mesh, so opposite normals count as
      // parallel: 150 degrees becomes 30 and passes, 110 becomes 70 and is refused. The limit
      // keeps out walls that a centroid happens to hit beside the hole.
      if (angle > 90.0) angle = 180.0 - angle;
      if (angle <= kCoveringAngle && !listed.Contains(face)) listed.Insert(face, 1), faces.Append(face);
    }
  }
}

void QVRTqmMesh2QuadImp::smooth_vertices_before_fill_hole(int iterations, QVRListPtrQVRDylVertex& border) {
  const int n = border.Size();
  // Borders of three vertices or fewer are left as they are.
  if (n <= 3) return;
  std::vector<QVRMathPoint> p(n, QVRMathPoint(0.0, 0.0, 0.0));
  for (int i = 0; i < n; ++i)
    if (border[i + 1]) p[i] = border[i + 1]->GetPoint();
  // Works in place, so each point already uses its predecessor's new position. The first point
  // never moves and closes the loop for the last one. On a line, 0, 8, 0, 0 becomes 0, 4, 1, 0.25
  // after one round.
  for (int round = 0; round < iterations; ++round)
    for (int i = 1; i < n; ++i) p[i] = p[i - 1] * 0.25 + p[i] * 0.5 + p[i == n - 1 ? 0 : i + 1] * 0.25;
  for (int i = 0; i < n; ++i)
    if (border[i + 1]) border[i + 1]->SetPoint(p[i]);
}

// Samples the sides of the input holes, projects the samples on a triangulated copy of the mesh
// and maps the triangles hit back to faces. The result holds each face once, in order of first
// hit; crossed receives those with a hit strictly inside a triangle.
QVRListPtrQVRDylFace QVRTqmMesh2QuadImp::FacesOverInputHoles(QVRDylMesh* mesh, int& inputHoles,
                                                             QVRListPtrQVRDylFace& crossed) {
  QVRListPtrQVRDylFace covering;
  inputHoles = 0;
  crossed.RemoveAll();
  if (!mesh || !_working_polymesh) return covering;
  QVRPolyGetHolesOper finder(_working_polymesh);
  if (finder.Run() < 0 || finder.GetNbHoles() == 0) return covering;
  inputHoles = finder.GetNbHoles();
  // With at least as many holes as the input, nothing is taken as covered; inputHoles is already
  // set for the caller.
  if (HoleSeeds(mesh).Size() >= inputHoles) return covering;
  QVRFyrPolygon* polygon = nullptr;
  QVRMapOfIntToInt* faceOfTriangle = nullptr;
  QVRTqmBaseMeshServices::ConvertBaseMeshToPolygon(GeoFactory, mesh, polygon, faceOfTriangle, 0);
  // Takes over the raw map at once, so the early return below frees it too.
  std::unique_ptr<QVRMapOfIntToInt> triangleMap(faceOfTriangle);
  if (!polygon || !triangleMap) {
    // The conversion can deliver one of the two without the other, so the polygon is given back
    // here as well.
    if (polygon) GeoFactory->Remove(polygon, 1);
    return covering;
  }
  polygon->BeginSession();
  // Without a projector or its target nothing is reopened, but the session, the polygon, its map
  // and its poly-mesh view are given back all the same.
  std::vector<int> triangles;
  // Both are keyed by triangle number: one removes repeats, the other remembers whether at least
  // one sample fell strictly inside.
  QVRMapOfIntToInt hit, inside;
  std::unique_ptr<QVRTqmDirProjectOper> projector(QVRTqmDirProjectOper::NewOperator());
  QVRIPolyMesh* view = nullptr;
  if (projector && polygon->GetPolyMesh(view, 0) && view) {
    QVRListPtrQVRIPolySurface targets;
    targets.Append(view);
    if (projector->LoadTargets(targets, false)) {
      projector->SetProjectionMode(0);
      for (int h = 1; h <= inputHoles; ++h) {
        QVRRawCollint hole = finder.GetHole(h);
        if (hole.Size() > 0) hole.Append(hole[1]);
        for (int k = 1; k < hole.Size(); ++k) {
          QVRMathPoint p0, p1;
          if (!_working_polymesh->GetVertexPosition(hole[k], p0) || !_working_polymesh->GetVertexPosition(hole[k + 1], p1))
            continue;
          // Steps of 1/25, from t = 0 to t = 1. Corners are sampled by both sides that meet there,
          // which the hit map absorbs.
          for (int s = 0; s < kSideSamples; ++s) {
            const double t = static_cast<double>(s) / (kSideSamples - 1);
            double foot[3];
            if (!projector->Run(p0 * (1.0 - t) + p1 * t) || projector->GetResult(foot) == 0) continue;
            int triangle = 0, location = 0;
            QVRIPolyMesh* target = nullptr;
            projector->GetInfos(nullptr, &triangle, target, &location);
            if (!hit.Contains(triangle)) hit.Insert(triangle, 1), triangles.push_back(triangle);
            // Recorded apart from the first hit, because a triangle first touched on its edge may
            // be crossed by a later sample.
            if (location == kInsideTriangle) inside.Insert(triangle, 1);
          }
        }
      }
    }
  }
  polygon->Refresh();
  polygon->EndSession();
  // The projector has the view among its targets, so it goes before the view is released.
  projector.reset();
  if (view) view->Release();
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  QVRMapOfPtrToInt kept, crossedFaces;
  for (int triangle : triangles) {
    // The map gives a 1-based rank in the mesh's face list. This holds only while the mesh has the
    // same faces as at the conversion, so nothing may be removed in between; ranks outside the
    // list are dropped.
    const int rank = triangleMap->Locate(triangle);
    QVRDylFace* face = faces && rank > 0 && rank <= faces->Size() ? (*faces)[rank] : nullptr;
    if (!face) continue;
    // Several triangles can stem from one face, such as the two halves of a quad, so faces are
    // filtered again after the triangles were.
    if (!kept.Contains(face)) kept.Insert(face, 1), covering.Append(face);
    if (inside.Contains(triangle) && !crossedFaces.Contains(face)) crossedFaces.Insert(face, 1), crossed.Append(face);
  }
  triangleMap.reset();
  GeoFactory->Remove(polygon, 1);
  return covering;
}

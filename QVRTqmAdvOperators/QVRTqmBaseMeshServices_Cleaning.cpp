/*
 * Cleans triangle meshes: null-area needles, triangles the checker faults, self-intersections and
 * the holes that this leaves. The cleaning passes run in a fixed order on one mesh. Holes are
 * recorded first and filled last, so that holes present on entry can be told from those opened by
 * the passes between. The polygon entry points obtain a mesh view and pass it, or a copy of it, to
 * the mesh overloads, which run the work under a guarded call and report a failure. Triangle and
 * vertex numbers hold only until the next compaction, so lists of numbers are gathered and used up
 * before it.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmPagedIntArray.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrBitsArray.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathPointSetTree.h"
#include "QVRPWXDebug.h"
#include "QVRPWXError.h"
#include "QVRPolyExactArithmetic.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyFixSmallAngleTrianglesOper.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshChecker.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyNormalizeOper.h"
#include "QVRPolyNormalizeUtils.h"
#include "QVRPolySelfIntersectOper.h"
#include "QVRTolerance.h"

#include <cstdint>
#include <vector>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;

// Thin-triangle angle of the input cleaning: 0.5 degree.
constexpr double kThinAngle = QVRPI * 0.5 / 180.0;

// Keeps the order of first arrival. Lists that are to be merged without repeats must share the
// same `taken` map; the stored 1 is only a mark.
void AppendOnce(int number, QVRRawCollint& out, QVRMapOfIntToInt& taken) {
  if (taken.Contains(number)) return;
  taken.Insert(number, 1);
  out.Append(number);
}

void PrintCounts(const char* title, QVRIPolyMesh* mesh) {
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << title << mesh->GetNbTriangles() << "       " << mesh->GetNbVertices() << "\n";
}

// Half the length of the cross product of two sides: corners (0,0,0), (4,0,0), (0,3,0) give 12 / 2
// = 6. A triangle whose positions cannot be read counts as area 0, so RemoveNullNeedles treats it
// as null.
double TriangleArea(QVRIPolyMesh* mesh, int t) {
  QVRMathPoint p0, p1, p2;
  if (!mesh->GetTrianglePositions(t, p0, p1, p2)) return 0.0;
  return 0.5 * (p1 - p0).Cross(p2 - p0).Norm();
}

// Holes of the mesh on entry: their number and the positions of their vertices.
struct HoleRecord {
  // Zero makes FillNewHoles treat all the holes it finds as new.
  int count = 0;
  // Positions are kept rather than vertex numbers because the mesh is compacted and copied before
  // they are compared again.
  QVRListValQVRMathPoint positions;
};

// Has to run before the first removal. A failed detection gives the same record as a mesh without
// holes.
HoleRecord RecordHoles(QVRIPolyMesh* mesh) {
  HoleRecord record;
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 0) return record;
  record.count = holes.GetNbHoles();
  for (int h = 1; h <= record.count; ++h)
    for (int v : holes.GetHole(h).Vector()) {
      QVRMathPoint p;
      if (mesh->GetVertexPosition(v, p)) record.positions.Append(p);
    }
  return record;
}

// Small-angle triangles without area (below the squared length) are repaired by the fixer.
void RemoveNullNeedles(QVRIPolyMesh* mesh, double length) {
  // The fixer serves twice: it first lists the thin triangles, then repairs only those that also
  // pass the area test. With a length of 0.001 the limit is 0.000001: a triangle of base 1 and
  // height 0.000001 (area 0.0000005) is repaired, while one of height 0.0001 (area 0.00005) is
  // left alone although it is thin.
  QVRPolyFixSmallAngleTrianglesOper fixer;
  fixer.SetMesh(mesh);
  fixer.SetTolerance(kThinAngle);
  QVRRawCollint thin, null;
  fixer.GetSmallAngleTriangles(thin);
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " Triangles tres fins : " << mesh->GetNbTriangles() << "        NbThinTriangles = " << thin.Size() << "\n";
  for (int t : thin.Vector())
    if (TriangleArea(mesh, t) < length * length) null.Append(t);
  // Without null triangles the mesh is not touched, however many thin ones were listed.
  if (null.IsEmpty()) return;
  const int before = mesh->GetNbTriangles();
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "--> QVRVnkMeshUtilities::Suppression de " << null.Size() << " triangle(s) aire null (s)\n";
  fixer.RunOnSelectedTriangles(null);
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "--> QVRVnkMeshUtilities OldNbtriangs = " << before << "      NewNbtriangs = " << mesh->GetNbTriangles()
         << "\n";
}

// Vertices whose triangles cannot be looked up are skipped. The shared `taken` map keeps out
// triangles that an earlier test has already put in `out`.
void AppendTrianglesAround(QVRIPolyMesh* mesh, const QVRRawCollint& vertices, QVRRawCollint& out,
                           QVRMapOfIntToInt& taken) {
  QVRRawCollint around;
  for (int v : vertices.Vector())
    if (mesh->GetTrianglesAroundVertex(v, around))
      for (int t : around.Vector()) AppendOnce(t, out, taken);
}

// The triangles the mesh checker finds at fault, each once, in the order of its tests.
QVRRawCollint CheckerDefects(QVRIPolyMesh* mesh, const QVRPolyMeshChecker& checker) {
  // `list` is reused for the answer of each test, while `taken` spans them all: a triangle that is
  // both degenerate and duplicate enters `defects` once, at the place of the first test that names
  // it.
  QVRRawCollint defects, list;
  QVRMapOfIntToInt taken;
  const int nbBars = checker.GetNbNonManifoldBars();
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@ NbNonManifoldBars = " << nbBars << "\n";
  checker.GetNonManifoldBars(list);
  // A bar is stored as two consecutive vertex numbers, so bar 3 is read from entries 5 and 6. When
  // the size does not fit the count, the pairs cannot be relied on and the bars are skipped; the
  // other tests still contribute.
  if (list.Size() != 2 * nbBars) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@@ Erreur dans GetNonManifoldBars::Run()\n";
  } else {
    for (int b = 1; b <= nbBars; ++b) {
      int t1 = 0, t2 = 0;
      mesh->GetTrianglesAroundEdge(list[2 * b - 1], list[2 * b], t1, t2);
      // Both numbers start at 0, and a side that gives no triangle is left out by the test on t.
      for (int t : {t1, t2})
        if (t > 0) AppendOnce(t, defects, taken);
    }
  }
  QVRTqmServicesAlwaysOut() << "        NbNonManifoldVertices = " << checker.GetNbNonManifoldVertices() << "\n";
  checker.GetNonManifoldVertices(list);
  AppendTrianglesAround(mesh, list, defects, taken);
  QVRTqmServicesAlwaysOut() << "        NbUnreferencedVertices = " << checker.GetNbUnreferencedVertices() << "\n";
  checker.GetUnreferencedVertices(list);
  AppendTrianglesAround(mesh, list, defects, taken);
  checker.GetDegenerateTriangles(list);
  for (int t : list.Vector()) AppendOnce(t, defects, taken);
  checker.GetBadTriangles(list);
  for (int t : list.Vector()) AppendOnce(t, defects, taken);
  checker.GetDuplicateTriangles(list);
  for (int t : list.Vector()) AppendOnce(t, defects, taken);
  return defects;
}

// A failed check is only printed: the mesh stays as it is and CleanPolyMesh goes on with the copy.
void RemoveCheckerDefects(QVRIPolyMesh* mesh) {
  QVRPolyMeshChecker checker(mesh);
  if (checker.Run() < 0) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@@ Erreur dans QVRPolyMeshChecker::Run()\n";
    return;
  }
  // The complete list is made before the first removal, and compaction waits until the last, so
  // the numbers in `defects` still name the triangles that were checked.
  const QVRRawCollint defects = CheckerDefects(mesh, checker);
  for (int t : defects.Vector()) mesh->RemoveTriangle(t, 1);
  mesh->Compact();
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " CheckNonManifoldBarsAndVertices = " << defects.Size() << "\n";
}

// A new mesh holding the triangles of `mesh` and the vertices they use; empty on failure.
MeshHolder CopyOfUsedPart(QVRIPolyMesh* mesh) {
  MeshHolder copy = MeshHolder::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
  QVRPolyMeshCopyOper oper;
  oper.ForceComputeVertexRange(1);
  // A mesh that could not be created and a copy that failed both come back as an empty holder, so
  // the caller has a single test to make.
  if (!copy || !oper.Run(mesh, copy.Get())) return MeshHolder();
  return copy;
}

// Closes the loop by triangles round a new vertex at the mean of its vertices, oriented like
// the triangles along it. A last entry on the first (within the length) is its closing repeat.
void FillByFan(QVRIPolyMesh* mesh, const QVRRawCollint& hole, double length) {
  // Holds the positions in loop order but counted from 0, while `hole` counts from 1: positions[k]
  // belongs to hole[k + 1]. An unreadable vertex ends the fill before anything is added to the
  // mesh.
  std::vector<QVRMathPoint> positions;
  for (int v : hole.Vector()) {
    QVRMathPoint p;
    if (!mesh->GetVertexPosition(v, p)) return;
    positions.push_back(p);
  }
  // Number of distinct loop vertices. The entries 7, 8, 9, 10, 7 give n = 4, so the closing repeat
  // neither weighs on the mean nor produces a triangle with no width.
  int n = hole.Size();
  if (n >= 2 && (hole[1] == hole[n] || positions.front().SquareDistanceTo(positions.back()) < length * length)) --n;
  if (n < 3) return;
  QVRMathPoint centre;
  for (int k = 0; k < n; ++k) centre += positions[k];
  // The triangle along the first side runs it from hole[1] to hole[2] when its corners do.
  int t1 = 0, t2 = 0, corners[3] = {0, 0, 0};
  mesh->GetTrianglesAroundEdge(hole[1], hole[2], t1, t2);
  mesh->GetTriangle(t1, corners);
  bool alongHole = false;
  // The index wraps so that the side from the last corner to the first is tested too. With corners
  // 5, 2, 7 and a hole starting 7, 5, the match comes at k = 2.
  for (int k = 0; k < 3; ++k) alongHole = alongHole || (corners[k] == hole[1] && corners[(k + 1) % 3] == hole[2]);
  // The vertex is added only after the early returns, so a loop that is refused leaves no stray
  // vertex behind.
  const int c = mesh->AddVertex(centre / n);
  for (int k = 1; k <= n; ++k) {
    // The modulo closes the fan: with n = 4, k = 4 pairs hole[4] with hole[1].
    const int a = hole[k], b = hole[k % n + 1];
    // Two triangles oriented alike run their common side in opposite directions. If the existing
    // triangle goes from a to b, the new one must go from b to a, which the order c, b, a does.
    // The first side decides for the whole fan.
    if (alongHole)
      mesh->AddTriangle(c, b, a);
    else
      mesh->AddTriangle(c, a, b);
  }
}

// A hole is new when none of its vertices lies within the length of a hole vertex of the entry.
bool IsNewHole(QVRIPolyMesh* mesh, const QVRRawCollint& hole, const QVRMathPointSetTree& recorded, double length) {
  // One vertex near a recorded position is enough to make the hole an old one. Squares are
  // compared: with a length of 0.01, a vertex 0.008 away gives 0.000064, within 0.0001. Vertices
  // without a readable position, or without a nearest point, do not count as a match.
  for (int v : hole.Vector()) {
    QVRMathPoint p;
    double squareDistance = 0.0;
    if (mesh->GetVertexPosition(v, p) && recorded.Nearest(p, squareDistance) >= 0 &&
        squareDistance <= length * length)
      return false;
  }
  return true;
}

// The counts choose the case. With no hole on entry, all the present ones are filled, by a fan if
// the filler fails. With holes on entry and a different number now, say 2 then 3, only those away
// from the recorded positions are filled. With equal counts, nothing is filled.
void FillNewHoles(QVRIPolyMesh* mesh, const HoleRecord& entry, double length) {
  // Detection runs once, before filling. The holes name vertices by number, so compaction has to
  // wait until both loops are done with them.
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 0) return;
  const int count = holes.GetNbHoles();
  QVRPolyFillHoleOper filler;
  filler.SetMesh(mesh);
  if (entry.count == 0 && count > 0) {
    for (int h = 1; h <= count; ++h)
      if (filler.Run(holes.GetHole(h)) < 0) {
        FillByFan(mesh, holes.GetHole(h), length);
        if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@@ Erreur dans QVRPolyFillHoleOper::Run()\n";
      }
  } else if (entry.count > 0 && count != entry.count) {
    const QVRMathPointSetTree recorded(entry.positions.Vector());
    for (int h = 1; h <= count; ++h)
      if (IsNewHole(mesh, holes.GetHole(h), recorded, length) && filler.Run(holes.GetHole(h)) < 0)
        if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@@ Erreur dans QVRPolyFillHoleOper::Run()\n";
  }
  mesh->Compact();
}

// `mesh` is a reference because the caller's pointer is replaced by a compact copy halfway
// through. The steps that follow must use the new pointer.
void CleanPolyMesh(QVRIPolyMesh*& mesh, const QVRTolerance* tolerance, unsigned char fillNewHoles,
                   unsigned char checkIntersections) {
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " ---- Infos Polymesh dans CheckAndCleanInputs_Tqm " << mesh->GetNbTriangles() << "       "
         << mesh->GetNbVertices() << "\n";
  // With fewer than two triangles the mesh is returned unchanged, before the tolerance is looked
  // at.
  if (mesh->GetNbTriangles() < 2) return;
  if (!tolerance) tolerance = QVRGetDefaultTolerance();
  if (!tolerance->IsValid()) QVRToleranceError(tolerance);
  const double length = tolerance->GetLength();
  const int firstCount = mesh->GetNbTriangles();
  // Taken before any pass removes triangles; otherwise the holes they open would be recorded as
  // belonging to the input and would not be filled.
  const HoleRecord entry = RecordHoles(mesh);
  RemoveNullNeedles(mesh, length);
  PrintCounts(" Infos Polymesh_before ", mesh);
  RemoveCheckerDefects(mesh);
  PrintCounts(" Infos Polymesh_after ", mesh);
  MeshHolder copy = CopyOfUsedPart(mesh);
  // The caller keeps its own mesh when the copy fails, with the needle and checker passes already
  // applied to it.
  if (!copy) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Pas normal : Error In Copy ? " << mesh->GetNbTriangles() << "\n";
    return;
  }
  // The old mesh is let go only once its replacement exists. Detach then hands the reference of
  // the holder to the caller, so leaving this function does not release the new mesh.
  mesh->Release();
  mesh = copy.Detach();
  if (checkIntersections) {
    // Tested again because the passes above may have brought the mesh below two triangles.
    if (mesh->GetNbTriangles() < 2) {
      PrintCounts(" Infos Polymesh ", mesh);
    } else {
      // The pair count and the list are required by the call but not used here; the removal in the
      // mesh is what matters.
      int pairs = 0;
      QVRRawCollint removed;
      QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(mesh, pairs, removed, 1, nullptr);
    }
  }
  // Comes after the intersection pass, whose removals open holes as well.
  if (fillNewHoles) FillNewHoles(mesh, entry, length);
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "--> QVRTqmBaseMeshServices OldNbtriangs = " << firstCount << "      NewNbtriangs = " << mesh->GetNbTriangles()
         << "\n";
}

// Debug display of a triangle: corners and the sides longer than `minimumLength`.
void ShowTriangle(QVRGeoFactory* factory, QVRIPolyMesh* mesh, int t, double minimumLength, const int pointColor[3],
                  const int lineColor[3]) {
  // Sides no longer than `minimumLength` are left out, though their end points are still shown.
  // The comparison is on squares, and the modulo adds the side from the last corner back to the
  // first.
  QVRMathPoint p[3];
  if (!mesh->GetTrianglePositions(t, p[0], p[1], p[2])) return;
  for (int k = 0; k < 3; ++k)
    QVRPWXDebug::PutColor(factory->CreatePoint(p[k]), pointColor[0], pointColor[1], pointColor[2]);
  for (int k = 0; k < 3; ++k)
    if (p[k].SquareDistanceTo(p[(k + 1) % 3]) > minimumLength * minimumLength)
      QVRPWXDebug::PutColor(factory->CreateLine(p[k], p[(k + 1) % 3]), lineColor[0], lineColor[1], lineColor[2]);
}

// Removes the triangles around each listed vertex, appending them to `removed`.
void RemoveAroundVertices(QVRIPolyMesh* mesh, const QVRRawCollint& vertices, QVRRawCollint& removed,
                          QVRGeoFactory* debugFactory) {
  static const int kPointColor[3] = {0, 0, 15};
  static const int kLineColor[3] = {15, 15, 0};
  QVRRawCollint around;
  for (int v : vertices.Vector()) {
    // The lookup is made on the mesh as the earlier vertices left it, so it must stay inside the
    // loop.
    if (!mesh->GetTrianglesAroundVertex(v, around)) continue;
    for (int t : around.Vector()) {
      // Shown before the removal, since the display reads the corner positions from the mesh.
      if (debugFactory) ShowTriangle(debugFactory, mesh, t, 0.001, kPointColor, kLineColor);
      removed.Append(t);
      mesh->RemoveTriangle(t, 1);
    }
  }
  // Compacting inside the loop could renumber the vertices still waiting in the list. The numbers
  // put in `removed` are therefore those from before this compaction.
  mesh->Compact();
}

void PrintIntersections(QVRIPolyMesh* mesh, const QVRPolySelfIntersectOper& oper, const QVRRawCollint& degenerate) {
  QVRPWXOutput* out = QVRTqmServicesOut();
  if (!out) return;
  *out << "Number of intersecting triangle pairs: " << oper.GetNbIntersectingTrianglePairs()
       << "    GetNbTriangles = " << mesh->GetNbTriangles() << "\n";
  *out << "Number of degenerate triangles: " << degenerate.Size() << "\n";
  for (int t : degenerate.Vector()) *out << "Degenerate triangle: " << t << "\n";
}

// Removes the intersecting triangles and what their removal leaves non-manifold.
void RemoveIntersections(QVRIPolyMesh* mesh, QVRRawCollint& triangles, QVRMapOfIntToInt& taken) {
  const int before = mesh->GetNbTriangles();
  for (int t : triangles.Vector()) mesh->RemoveTriangle(t, 1);
  const int afterRemoval = mesh->GetNbTriangles();
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << "  IntersectionOper ::   OldNbtriangles =  " << before << "       NewNbtriangles = " << afterRemoval << "\n";
  // CheckNonManifoldVertices removes the triangles it lists by itself, so they are only merged
  // into the report here and not removed a second time.
  QVRRawCollint nonManifold;
  QVRTqmBaseMeshServices::CheckNonManifoldVertices(mesh, nonManifold, nullptr);
  for (int t : nonManifold.Vector()) AppendOnce(t, triangles, taken);
  mesh->Compact();
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " NewListToRemove " << triangles.Size() << "     CheckNonManifoldVertices ::   OldNbtriangles =  "
         << afterRemoval << "       NewNbtriangles = " << mesh->GetNbTriangles() << "\n";
}

// Positions of the vertices, indexed by vertex number (dead numbers hold the origin).
std::vector<QVRMathPoint> VertexPositions(QVRIPolyMesh* mesh) {
  // One more than the highest number, so that vertex v sits at index v: a highest number of 5
  // gives 6 entries, with index 0 unused.
  std::vector<QVRMathPoint> positions(mesh->GetMaxVertexNumber() + 1);
  for (int v = 1; v < static_cast<int>(positions.size()); ++v)
    if (mesh->IsAVertex(v)) mesh->GetVertexPosition(v, positions[v]);
  return positions;
}

// Relies on the numbering being the one VertexPositions saw: no compaction may come between the
// two calls.
void RestoreVertexPositions(QVRIPolyMesh* mesh, const std::vector<QVRMathPoint>& positions) {
  for (int v = 1; v < static_cast<int>(positions.size()); ++v)
    if (mesh->IsAVertex(v)) mesh->SetVertexPosition(v, positions[v]);
}

// Returns 0 when the test could be made, whether or not it found intersections, and 1 when it
// could not. The number of intersections is given by `nbPairs`.
int CheckIntersections(QVRIPolyMesh* mesh, int& nbPairs, QVRRawCollint& triangles, unsigned char remove,
                       QVRGeoFactory* debugFactory) {
  QVRMathBox box;
  QVRPolyExactArithmetic arithmetic;
  // The arithmetic is prepared from the bounding box, and the same object then serves the
  // normalising and the intersection test. A refusal here comes before any vertex has moved.
  if (!mesh->GetBoundingBox(box) || !QVRPolyNormalizeUtils::NormalizeBoundingBox(box, arithmetic)) {
    QVRTqmReportBadInput("CheckIntersectionOnFyrMesh", "no exact arithmetic for the mesh's bounding box");
    return 1;
  }
  // A report leaves the caller's positions as they were: the grid is only needed for the test.
  const std::vector<QVRMathPoint> positions = remove ? std::vector<QVRMathPoint>() : VertexPositions(mesh);
  // Normalising moves the vertices in the mesh itself. When triangles are to be removed, the moved
  // positions stay.
  QVRPolyNormalizeOper normalize(arithmetic);
  normalize.SetMesh(mesh);
  normalize.Run();
  QVRPolySelfIntersectOper oper(arithmetic);
  const int run = oper.Run(mesh);
  // Done before the result of the run is examined, so that a failed report also gives the caller
  // its positions back.
  if (!remove) RestoreVertexPositions(mesh, positions);
  if (run < 0) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "Failed running QVRPolySelfIntersectOper.\n";
    return 1;
  }
  nbPairs = oper.GetNbIntersectingTrianglePairs();
  QVRMapOfIntToInt taken;
  // A triangle can be in several pairs but is listed once: the pairs (3, 7) and (3, 9) give a
  // count of 2 and the list 3, 7, 9.
  for (int i = 1; i <= nbPairs; ++i) {
    int t1 = 0, t2 = 0;
    oper.GetIntersectingPair(i, t1, t2);
    AppendOnce(t1, triangles, taken);
    AppendOnce(t2, triangles, taken);
  }
  // Degenerate triangles are only reported: a list that disagrees with its count is reported as
  // it stands rather than stopping the process.
  QVRRawCollint degenerate;
  oper.GetDegenerateTriangles(degenerate);
  if (degenerate.Size() != oper.GetNbDegenerateTriangles())
    QVRTqmReportBadInput("CheckIntersectionOnFyrMesh", "degenerate triangle list and count disagree");
  PrintIntersections(mesh, oper, degenerate);
  if (debugFactory) {
    static const int kPointColor[3] = {15, 0, 0};
    static const int kLineColor[3] = {0, 15, 0};
    // The display needs the triangles to be still in the mesh, so it comes before the removal.
    for (int t : triangles.Vector())
      ShowTriangle(debugFactory, mesh, t, debugFactory->GetResolution(0), kPointColor, kLineColor);
  }
  // `nbPairs` keeps the number found before the removal, while `triangles` may grow by those
  // removed around non-manifold vertices.
  if (remove) RemoveIntersections(mesh, triangles, taken);
  return 0;
}

}  // namespace

void QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(QVRIPolyMesh*& mesh, QVRTolerance* tolerance,
                                                     unsigned char fillNewHoles, unsigned char checkIntersections) {
  if (!mesh) {
    QVRTqmReportBadInput("CheckAndCleanInputs_Tqm", "no mesh");
    return;
  }
  // CleanPolyMesh itself has no error result: the lambda returns 0 whenever it ends normally, so
  // another value comes from the guard. `mesh` is captured by reference, and after a failure it
  // points to the input or to its copy, depending on how far the cleaning got.
  if (QVRTqmGuardedCall(1, [&] {
        CleanPolyMesh(mesh, tolerance, fillNewHoles, checkIntersections);
        return 0;
      }) != 0)
    QVRTqmServicesAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
}

void QVRTqmBaseMeshServices::CheckAndCleanInputs_Tqm(QVRGeoFactory* factory, QVRFyrPolygon*& polygon,
                                                     unsigned char fillNewHoles, unsigned char checkIntersections) {
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!protectedFactory || !polygon) {
    QVRTqmReportBadInput("CheckAndCleanInputs_Tqm", "no factory or no polygon");
    return;
  }
  QVRTqmPolygonSession session(polygon);
  QVRIPolyMesh* view = nullptr;
  MeshHolder working;
  // The cleaning works on a copy of the view, so the caller's polygon is still intact if a later
  // step fails. A failed copy resets the holder, which leaves one test for all the failures.
  if (polygon->GetPolyMesh(view, 0)) {
    MeshHolder viewHolder = MeshHolder::Adopt(view);
    working = MeshHolder::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
    if (working && !QVRPolyMeshCopyOper().Run(view, working.Get())) working.Reset();
  }
  if (!working) {
    if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Pas normal : Error In Copy ? " << polygon->GetNbTriangles(false) << "\n";
    return;
  }
  // The cleaning may release the mesh it is given and put another in its place. The holder
  // therefore gives up its reference for the call and adopts whatever pointer comes back; keeping
  // it would release the first mesh twice.
  QVRIPolyMesh* cleaned = working.Detach();
  CheckAndCleanInputs_Tqm(cleaned, const_cast<QVRTolerance*>(factory->GetToleranceObject()), fillNewHoles,
                          checkIntersections);
  working = MeshHolder::Adopt(cleaned);
  // The cleaned mesh goes into a new polygon; the caller's polygon stays when none can be made.
  QVRFyrPolygon* made = protectedFactory->CreateFyrPolygon(nullptr);
  bool filled = false;
  {
    // The inner block ends the life of the new polygon's view before that polygon is finalized or
    // removed.
    QVRIPolyMesh* view = nullptr;
    const bool viewed = made && made->GetPolyMesh(view, 0);
    const MeshHolder madeView = MeshHolder::Adopt(view);
    filled = viewed && QVRPolyMeshCopyOper().Run(working.Get(), madeView.Get());
  }
  if (!filled) {
    // A polygon that was created but not filled is taken out of the factory again, so a failure
    // leaves nothing extra there.
    if (made) protectedFactory->Remove(made, 1);
    QVRTqmReportBadInput("CheckAndCleanInputs_Tqm", "the cleaned polygon could not be made; the polygon is kept");
    return;
  }
  // The order matters: the new polygon is completed first, the session on the old one is closed
  // before that polygon is removed, and the caller's pointer changes last because the removal
  // still needs the old value.
  made->Finalize();
  session.Close();
  protectedFactory->Remove(polygon, 1);
  polygon = made;
}

int QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(QVRIPolyMesh*& mesh, int& nbPairs, QVRRawCollint& triangles,
                                                       unsigned char remove, QVRGeoFactory* debugFactory) {
  // Both outputs are reset before the arguments are tested, so an early return does not leave
  // results of a previous call.
  triangles.RemoveAll();
  nbPairs = 0;
  if (!mesh) {
    QVRTqmReportBadInput("CheckIntersectionOnFyrMesh", "no mesh");
    return 1;
  }
  const int result = QVRTqmGuardedCall(1, [&] { return CheckIntersections(mesh, nbPairs, triangles, remove, debugFactory); });
  // A failure may come after some pairs were stored; the outputs are emptied so that a result
  // other than 0 goes with no partial list.
  if (result != 0) {
    nbPairs = 0;
    triangles.RemoveAll();
  }
  return result;
}

int QVRTqmBaseMeshServices::CheckIntersectionOnFyrMesh(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, int& nbPairs,
                                                       QVRRawCollint& triangles, unsigned char remove,
                                                       QVRGeoFactory* debugFactory) {
  triangles.RemoveAll();
  nbPairs = 0;
  if (!factory || !polygon) {
    QVRTqmReportBadInput("CheckIntersectionOnFyrMesh", "no factory or no polygon");
    return 1;
  }
  // Unlike the polygon cleaning, this passes the polygon's view straight on without a working
  // copy, and the caller's polygon pointer is not replaced.
  QVRTqmPolygonSession session(polygon);
  QVRIPolyMesh* view = nullptr;
  if (!polygon->GetPolyMesh(view, 0) || !view) return 1;
  MeshHolder viewHolder = MeshHolder::Adopt(view);
  return CheckIntersectionOnFyrMesh(view, nbPairs, triangles, remove, debugFactory);
}

// Appends to `removed` without emptying it first. Numbers added by the second sweep refer to the
// mesh as compacted by the first.
void QVRTqmBaseMeshServices::CheckNonManifoldVertices(QVRIPolyMesh* mesh, QVRRawCollint& removed,
                                                      QVRGeoFactory* debugFactory) {
  if (!mesh) {
    QVRTqmReportBadInput("CheckNonManifoldVertices", "no mesh");
    return;
  }
  QVRTqmGuardedCall(1, [&] {
    QVRRawCollint vertices;
    for (int sweep = 1; sweep <= 2; ++sweep) {
      // Each sweep reads the checker on the mesh as it is: the first sweep's compaction renumbers.
      QVRPolyMeshChecker checker(mesh);
      if (checker.Run() < 0) {
        if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << "@@@@@ Erreur dans QVRPolyMeshChecker::Run()\n";
        // Leaves only the lambda: a failed check ends the sweeps, and what an earlier sweep
        // removed stays removed.
        return 1;
      }
      if (sweep == 1) {
        if (QVRPWXOutput* out = QVRTqmServicesOut())
          *out << "        NbNonManifoldVertices = " << checker.GetNbNonManifoldVertices() << "\n";
        checker.GetNonManifoldVertices(vertices);
      } else {
        if (QVRPWXOutput* out = QVRTqmServicesOut())
          *out << "        NbUnreferencedVertices = " << checker.GetNbUnreferencedVertices() << "\n";
        checker.GetUnreferencedVertices(vertices);
      }
      RemoveAroundVertices(mesh, vertices, removed, debugFactory);
    }
    return 0;
  });
}

// Removes the zones, joined through shared sides, that have at least one side without a neighbour.
// The size of a zone plays no part; closed zones are kept.
void QVRTqmBaseMeshServices::clean_small_open_area(QVRFyrPolygon* polygon) {
  if (!polygon) {
    QVRTqmReportBadInput("clean_small_open_area", "no polygon");
    return;
  }
  QVRTqmPolygonSession session(polygon);
  const int nbTriangles = polygon->GetNbTriangles(true);
  QVRFyrBitsArray treated;
  if (!treated.SetSize(nbTriangles)) QVRFatalErrorSimple("Treated.SetSize(NbTri)");
  // Filled during the scan but used only after it succeeded, so an exception in the scan leaves
  // the polygon with all its triangles.
  QVRRawCollint toRemove;
  const int result = QVRTqmGuardedCall(1, [&] {
    QVRTqmPagedIntArray zone;
    int zoneNumber = 0;
    for (int t = 1; t <= nbTriangles; ++t) {
      // Skips numbers that hold no triangle and those already reached from an earlier zone, so
      // each zone is flooded from its lowest number.
      if (!polygon->IsATriangle(t) || treated.Get(t)) continue;
      // Breadth-first flood of the zone of t across shared sides.
      treated.Set(t);
      ++zoneNumber;
      zone.RemoveAll();
      zone.Append(t);
      bool open = false;
      // `zone` is both the queue and the result, and its size is read again at each turn because
      // the loop makes it grow. If triangle 1 has neighbours 2 and 3, the zone goes from 1 to 1,
      // 2, 3, and then 2 and 3 are read in turn.
      for (std::uint32_t k = 1; k <= zone.Size(); ++k) {
        int corners[3], neighbours[3];
        polygon->GetTriangleNeighbours(zone[k], corners, neighbours);
        for (int n : neighbours) {
          if (n == 0 || !polygon->IsATriangle(n)) {
            // The flood goes on after an open side is found: the whole zone has to be collected
            // for removal and marked as treated.
            open = true;
          } else if (!treated.Get(n)) {
            // Marked when queued rather than when read, so a triangle reached from two sides
            // enters the zone once.
            treated.Set(n);
            zone.Append(n);
          }
        }
      }
      if (!open) continue;
      for (std::uint32_t k = 1; k <= zone.Size(); ++k) toRemove.Append(zone[k]);
      if (QVRPWXOutput* out = QVRTqmServicesOut())
        *out << "stats zones NoZone = " << zoneNumber << "        current_list.Size() = " << static_cast<int>(zone.Size())
             << "   IsClosed = " << 0 << "\n";
    }
    return 0;
  });
  if (result != 0) {
    QVRTqmServicesAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
    return;
  }
  // The numbers were gathered on the polygon before any change, so compaction comes only after the
  // last removal.
  for (int t : toRemove.Vector()) polygon->RemoveTriangle(t);
  polygon->Refresh();
  polygon->Compact();
}

unsigned char QVRTqmBaseMeshServices::CheckMesh(QVRIPolyMesh*, QVRPolyExactArithmetic*) { return 1; }

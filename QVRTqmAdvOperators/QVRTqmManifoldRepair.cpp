/*
 * Checks triangle meshes for non-manifold bars and vertices, and repairs thin triangles or badly
 * connected vertices in place. The two thin-triangle fixes built on CheckedFix run the pass loop
 * of FixPasses between two calls of CheckPolyMesh, and differ in what they do to the mesh after a
 * fixed pass; DetectAndFixThinTriangles_ runs the same loop with another fixer and checks only
 * afterwards. The entry points given a polygon that check or fix thin triangles work on its
 * poly-mesh view, held by a reference holder for the length of the call. Results are 0 for
 * success, and findings are printed as they are met.
 */
#include "QVRTqmManifoldRepair.h"

#include <cmath>
#include <functional>

#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPWXDebug.h"
#include "QVRPolyFixSmallAngleTrianglesOper.h"
#include "QVRPolyFixThinTrianglesOperator.h"
#include "QVRPolyMeshChecker.h"

namespace {

double Radians(double degrees) { return degrees * QVRPI / 180.0; }

// Prints the non-manifold bars and vertices the checker found; true when there is neither.
bool ReportManifoldness(const QVRPolyMeshChecker& checker) {
  // Both counts are looked at before returning, so a mesh with bad bars still gets its bad
  // vertices listed.
  bool sound = true;
  if (const int bars = checker.GetNbNonManifoldBars()) {
    QVRTqmServicesAlwaysOut() << "@@@@ NbNonManifoldBars = " << bars << "\n";
    sound = false;
  }
  if (const int count = checker.GetNbNonManifoldVertices()) {
    QVRTqmServicesAlwaysOut() << "@@@@ NbNonManifoldVertices = " << count << "\n";
    QVRRawCollint vertices;
    checker.GetNonManifoldVertices(vertices);
    QVRTqmServicesAlwaysOut() << "  { ";
    for (int v : vertices.Vector()) QVRTqmServicesAlwaysOut() << v << " ";
    QVRTqmServicesAlwaysOut() << "}\n";
    sound = false;
  }
  return sound;
}

// The polygon's poly-mesh view with its reference, empty when there is none.
QVRTqmRefHolder<QVRIPolyMesh> ViewOf(QVRFyrPolygon* polygon) {
  // The holder takes the pointer even when the call reports failure and is then emptied, so
  // callers have just the holder to test.
  QVRIPolyMesh* view = nullptr;
  const bool viewed = polygon->GetPolyMesh(view, 0);
  auto held = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
  if (!viewed) held.Reset();
  return held;
}

// The pass loop shared by the fixers: find the thin triangles, fix them, stop when none is left
// or a pass finds no fewer than the one before. Returns 0, or 1 after a failed fix.
template <class Fixer, class AfterFix>
int FixPasses(QVRIPolyMesh& mesh, double angleDegrees, const char* failureText, AfterFix afterFix) {
  Fixer fixer;
  fixer.SetMesh(&mesh);
  fixer.SetTolerance(Radians(angleDegrees));
  int previous = 0;
  for (int pass = 1;; ++pass) {
    QVRRawCollint thin;
    // The list is rebuilt in each pass: afterFix may compact the mesh, so triangle numbers found
    // before it must not be used after it.
    const int found = fixer.GetSmallAngleTriangles(thin);
    if (found > 0) {
      QVRTqmServicesAlwaysOut() << "--> Correction de " << found << " triangle(s) fin(s)\n";
      if (fixer.RunOnSelectedTriangles(thin) < 0) {
        QVRTqmServicesAlwaysOut() << failureText;
        return 1;
      }
      afterFix();
    }
    if (found == 0) return 0;
    // The test comes after the fix, so the pass that shows no progress has still been applied.
    // With counts 12, 5, 5 the third pass fixes its 5 triangles, sees 5 >= 5 and stops. This exit
    // also returns 0, so 0 does not prove that no thin triangle is left.
    if (pass >= 2 && found >= previous) {
      QVRTqmServicesAlwaysOut() << "Possibilité de boucle inifinie, on sort du correcteur de triangles fins.\n";
      return 0;
    }
    previous = found;
  }
}

int CheckedFix(QVRIPolyMesh& mesh, double angleDegrees, const char* invalidInputText,
               const std::function<void()>& afterFix) {
  // A mesh that is already non-manifold is refused before the fixer touches it.
  if (const int code = CheckPolyMesh(mesh)) {
    QVRTqmServicesAlwaysOut() << invalidInputText;
    return code;
  }
  if (FixPasses<QVRPolyFixThinTrianglesOperator>(
          mesh, angleDegrees, "@@@@ Erreur dans QVRPolyFixThinTrianglesOperator::RunOnSelectedTriangles(...)\n",
          afterFix))
    return 1;
  // Reached also when the loop gave up for lack of progress; the result then depends on the
  // manifold check alone, not on thin triangles that remain.
  if (CheckPolyMesh(mesh)) {
    QVRTqmServicesAlwaysOut() << "@@@@ Erreur dans CheckPolyMesh(...)\n";
    return 1;
  }
  return 0;
}

// NaN fails the comparison, while infinity passes it and needs the second test.
bool IsPositive(double angle) { return angle > 0.0 && std::isfinite(angle); }

}  // namespace

int CheckPolyMesh(const QVRIPolyMesh& mesh) {
  QVRPolyMeshChecker checker(&mesh);
  // Only a negative result counts as a failed run; the defects themselves are read from the
  // checker's counts afterwards.
  if (checker.Run() < 0) {
    QVRTqmServicesAlwaysOut() << "@@@@@ Erreur dans QVRPolyMeshChecker::Run()\n";
    return 1;
  }
  if (ReportManifoldness(checker)) return 0;
  QVRTqmServicesAlwaysOut() << "CheckPolyMesh KO\n";
  return 1;
}

int CheckManifoldness(QVRFyrPolygon* polygon) {
  // -666 means there was nothing to check, and stays distinct from the 0 and 1 of CheckPolyMesh.
  if (!polygon) return -666;
  const auto view = ViewOf(polygon);
  if (!view) return -666;
  return CheckPolyMesh(*view.Get());
}

int DetectAndFixThinTriangles(QVRIPolyMesh& mesh, double angleDegrees) {
  if (!IsPositive(angleDegrees)) return 1;
  QVRTqmServicesAlwaysOut() << "\nDétection et correction des triangles fins (version QVRIPolyMesh)...\n";
  return CheckedFix(mesh, angleDegrees,
                    "@@@@ PolyMesh d'entrée invalide dans la méthode DetectAndFixThinTriangles(...)\n",
                    [&mesh] { mesh.Compact(); });
}

int DetectAndFixThinTrianglesFyr(QVRFyrPolygon* polygon, double angleDegrees) {
  // A missing polygon or view is refused with a failure code rather than an error thrown at the
  // caller.
  if (!polygon) {
    QVRTqmServicesAlwaysOut() << "@@@@ DetectAndFixThinTrianglesFyr(...) : pas de polygone\n";
    return 1;
  }
  const auto view = ViewOf(polygon);
  if (!view) {
    QVRTqmServicesAlwaysOut() << "@@@@ DetectAndFixThinTrianglesFyr(...) : pas de QVRIPolyMesh\n";
    return 1;
  }
  // Tested after the polygon and the view, so a missing object is reported whatever the angle; a
  // bad angle alone returns 1 without a message.
  if (!IsPositive(angleDegrees)) return 1;
  QVRTqmServicesAlwaysOut() << "\nDétection et correction des triangles fins (version QVRFyrPolygon)...\n";
  // This reference is good only while `view` holds the mesh, so the holder must outlive the call
  // of CheckedFix.
  QVRIPolyMesh& mesh = *view.Get();
  return CheckedFix(mesh, angleDegrees,
                    "@@@@ PolyMesh d'entrée invalide dans la méthode DetectAndFixThinTrianglesFyr(...)\n",
                    [polygon, &mesh] {
                      // The fixer changed the mesh through the view, so the polygon is refreshed
                      // first and the mesh compacted after it.
                      polygon->Refresh();
                      mesh.Compact();
                    });
}

int DetectAndFixThinTriangles_(QVRIPolyMesh& mesh, double angleDegrees) {
  if (!IsPositive(angleDegrees)) return 1;
  QVRTqmServicesAlwaysOut() << "\nDétection et correction des triangles fins...\n";
  if (FixPasses<QVRPolyFixSmallAngleTrianglesOper>(
          mesh, angleDegrees, "@@@@ Erreur dans QVRPolyFixSmallAngleTrianglesOper::RunOnSelectedTriangles(...)\n",
          [] {}))
    return 1;
  // Compacted once after the last pass, as the loop got an empty afterFix; a failed fix returns
  // before this.
  mesh.Compact();
  QVRPolyMeshChecker checker(&mesh);
  if (checker.Run() < 0) {
    QVRTqmServicesAlwaysOut() << "@@@@@ Erreur dans QVRPolyMeshChecker::Run()\n";
    return 1;
  }
  // The verdict is only printed: a mesh found non-manifold here still returns 0, unlike in
  // CheckedFix.
  if (ReportManifoldness(checker))
    QVRTqmServicesAlwaysOut() << "OK\n";
  else
    QVRTqmServicesAlwaysOut() << "CheckPolyMesh KO\n";
  return 0;
}

void RemoveNonManifoldVertices_(QVRGeoFactory* factory, QVRFyrPolygon* polygon) {
  if (!factory || !polygon) return;
  QVRTqmPolygonSession session(polygon);
  // Vertices and triangles are collected first and removed later, so each fan is counted on the
  // polygon as it came in.
  QVRRawCollint vertices, triangles;
  int count = 0;
  int* numbers = nullptr;
  polygon->GetVertices(count, numbers);
  for (int i = 0; i < count; ++i) {
    QVRRawCollint around, ring;
    int* ringStarts = nullptr;
    const int nbTriangles = polygon->GetTrianglesAroundVertex(numbers[i], around);
    const int entries = polygon->GetNeighbourVertices(numbers[i], 1, ring, ringStarts);
    delete[] ringStarts;
    // The ring counts the vertex itself: a fan with at most one gap has at least entries - 2
    // triangles.
    if (nbTriangles < entries - 2) {
      // A closed fan of 6 triangles has 6 neighbours and 7 entries, and 6 < 5 fails; an open fan
      // of 5 has 7 entries too, and 5 < 5 fails. Two separate open fans of 2 triangles give 3 + 3
      // + 1 = 7 entries, and 4 < 5 picks the vertex.
      vertices.Append(numbers[i]);
      triangles.Append(around);
    }
  }
  delete[] numbers;
  // A triangle with two picked corners was appended once for each of them.
  triangles.RemoveDuplicates();
  for (int v : vertices.Vector()) polygon->RemoveVertex(v);
  // The whole fan goes with its vertex; the test passes over triangles that are no longer there
  // after the vertex removals.
  for (int t : triangles.Vector())
    if (polygon->IsATriangle(t)) polygon->RemoveTriangle(t);
  polygon->Refresh();
  polygon->Compact();
  QVRPWXDebug::NoShow();
  polygon->SetShowMode(8);
  QVRPWXDebug::Show(polygon);
  polygon->Complete();
}

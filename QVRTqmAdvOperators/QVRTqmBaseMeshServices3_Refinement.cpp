/*
 * Refines a triangle mesh by bisecting chosen triangles, either those of a given list or those
 * round the holes. The hole service gathers the triangles and leaves the area filter and the
 * bisection to the list service, once per pass.
 */
#include "QVRTqmBaseMeshServices3.h"

#include "QVRTqmRefinementPasses.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshBisector.h"

#include <set>

void QVRTqmBaseMeshServices3::refine_list_of_triangles(double minimumArea, QVRIPolyMesh* mesh, QVRRawCollint& triangles,
                                                       int& count) {
  if (!mesh) return;
  std::vector<int> kept;
  // The test against 0 drops negative areas even when the minimum itself is negative. Selection is
  // finished before the first bisection, so areas are measured on the unchanged mesh.
  for (int t : triangles.Vector())
    if (const double area = QVRTqmRefinementPasses::TriangleArea(mesh, t); area >= 0.0 && area >= minimumArea)
      kept.push_back(t);
  count = static_cast<int>(kept.size());
  if (kept.empty()) return;
  QVRPolyMeshBisector bisector(nullptr, nullptr, nullptr);
  for (int t : kept) bisector.Run(mesh, t);
  mesh->Compact();
}

void QVRTqmBaseMeshServices3::refine_onering_borders_of_polymesh(double minimumArea, QVRIPolyMesh* mesh, int passes) {
  if (!mesh) return;
  for (int pass = 1; pass <= passes; ++pass) {
    // Searched anew in each pass, since the bisection and Compact of the previous one change the
    // mesh.
    QVRPolyGetHolesOper holes(mesh);
    if (holes.Run() <= 0) continue;
    QVRRawCollint ring;
    // A triangle touching several hole vertices is listed once, so it is bisected once per pass.
    std::set<int> taken;
    for (int h = 1; h <= holes.GetNbHoles(); ++h)
      for (int v : holes.GetHole(h).Vector()) {
        QVRRawCollint around;
        mesh->GetTrianglesAroundVertex(v, around);
        for (int t : around.Vector())
          if (taken.insert(t).second) ring.Append(t);
      }
    int count = 0;
    refine_list_of_triangles(minimumArea, mesh, ring, count);
  }
}

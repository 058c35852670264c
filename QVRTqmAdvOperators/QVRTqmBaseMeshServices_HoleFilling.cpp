// Hole filling of base meshes, and the fan closing of a poly-mesh loop.

#include "QVRTqmBaseMeshServices.h"

#include <set>
#include <vector>

#include "QVRTqmHoleFillSteps.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"

QVRDylDiag QVRTqmBaseMeshServices::FillOneHole(QVRTolerance* tolerance, QVRListPtrQVRDylVertex& border,
                                               QVRDylMesh* mesh, unsigned char& filled,
                                               QVRListPtrQVRDylVertex& newVertices,
                                               QVRSoftwareConfiguration* configuration) {
  return QVRTqmFillOneBaseMeshHole(tolerance, border, mesh, filled, newVertices, configuration, false);
}

// With a configuration the work goes to the filler route and `passes` is not read; without one,
// the pass-based overload takes over and uses it as its maximum.
QVRDylDiag QVRTqmBaseMeshServices::DetectHolesAndFill(QVRSoftwareConfiguration* configuration,
                                                      QVRTolerance* tolerance, int passes, QVRDylMesh* mesh,
                                                      unsigned char& filled, QVRListPtrQVRDylVertex& newVertices) {
  if (!configuration) return DetectHolesAndFill(tolerance, passes, mesh, filled, newVertices);
  return QVRTqmFillHolesWithFillers(configuration, tolerance, mesh, false, nullptr, filled, &newVertices);
}

QVRDylDiag QVRTqmBaseMeshServices::DetectHolesAndFill(QVRSoftwareConfiguration* configuration,
                                                      QVRTolerance* tolerance, int passes, QVRDylMesh* mesh,
                                                      QVRMapOfPtrToInt* edges, unsigned char& filled) {
  if (!configuration) return DetectHolesAndFill(tolerance, passes, mesh, edges, filled);
  // A null edge map is replaced by an empty local one, so this overload always hands over a map,
  // while the new-vertex overload passes null in its place.
  QVRMapOfPtrToInt none;
  return QVRTqmFillHolesWithFillers(configuration, tolerance, mesh, false, edges ? edges : &none, filled, nullptr);
}

QVRDylDiag QVRTqmBaseMeshServices::DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh,
                                                      unsigned char& filled, QVRListPtrQVRDylVertex& newVertices) {
  QVRTqmPassFill passes;
  passes.tolerance = tolerance;
  passes.maximumPasses = maximumPasses;
  passes.newVertices = &newVertices;
  passes.filled = &filled;
  return passes.Run(mesh);
}

QVRDylDiag QVRTqmBaseMeshServices::DetectHolesAndFill(QVRTolerance* tolerance, int maximumPasses, QVRDylMesh* mesh,
                                                      QVRMapOfPtrToInt* edges, unsigned char& filled) {
  QVRTqmPassFill passes;
  passes.tolerance = tolerance;
  passes.maximumPasses = maximumPasses;
  passes.callerEdges = edges;
  // Set even when the caller's edge map is null, so the run can still tell this variant from the
  // one that collects new vertices.
  passes.edgeMapVariant = true;
  passes.filled = &filled;
  return passes.Run(mesh);
}

// Closes the loop with a fan around a new vertex at the mean of its corners. Returns 0 on success
// and 1 on failure; the checks all come before AddVertex, so a refused loop leaves the mesh as it
// was.
int QVRTqmBaseMeshServices::FillByInsertionOnePoint(double tolerance, QVRIPolyMesh* mesh, QVRRawCollint& loop) {
  if (!mesh) return 1;
  std::vector<QVRMathPoint> positions;
  for (int v : loop.Vector()) {
    QVRMathPoint p;
    if (!mesh->GetVertexPosition(v, p)) return 1;
    positions.push_back(p);
  }
  // A last entry on the first is the loop's closing repeat.
  int m = loop.Size();
  // The repeat is recognised by position, not by vertex number, and the test is strict, so it
  // takes a tolerance above zero to drop one.
  if (m >= 2 && positions.front().SquareDistanceTo(positions.back()) < tolerance * tolerance) --m;
  std::set<int> distinct(loop.Vector().begin(), loop.Vector().begin() + m);
  if (distinct.size() < 3) return 1;
  QVRMathPoint centre;
  for (int i = 0; i < m; ++i) centre += positions[i];
  const int c = mesh->AddVertex(centre / m);
  // The loop is read from 1, and `i % m + 1` wraps to its start: for m = 3 the fan is (c, 1st,
  // 2nd), (c, 2nd, 3rd), (c, 3rd, 1st), each keeping the loop's direction.
  for (int i = 1; i <= m; ++i) mesh->AddTriangle(c, loop[i], loop[i % m + 1]);
  mesh->Compact();
  return 0;
}

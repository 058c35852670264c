/*
 * Compares the topology reports of the base mesh and the polygon first and measures the distance
 * between them only when these agree, so `why` carries one reason.
 */
#include "qvrtqm_follows_input.h"

#include "qvrtqm_border_convert.h"

#include <cstdio>

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"

bool FollowsInput(QVRDylMesh* mesh, QVRFyrPolygon* polygon, double share, std::string& why) {
  why.clear();
  std::string differs;
  if (!QVRMeshValidity(mesh).SameTopologyAs(QVRMeshValidity(polygon), &differs)) {
    why = "not of the input's topology (" + differs + ")";
    return false;
  }
  const double far = SurfaceDistance(mesh, polygon), diagonal = polygon->GetBoundingBox().GetDiagonal();
  // A negative distance is refused too. With a share of 0.1 and a diagonal of 50, a mesh farther
  // than 5 fails.
  if (far < 0.0 || far > share * diagonal) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3g %% of the diagonal from the input", diagonal > 0.0 ? 100.0 * far / diagonal : 0.0);
    why = text;
    return false;
  }
  return true;
}

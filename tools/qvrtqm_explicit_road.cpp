/*
 * Turns the closed borders of a polygon into constraints, and runs the steps of a conversion in a
 * fixed order, stopping at the first nonzero code.
 */
#include "qvrtqm_explicit_road.h"

#include <utility>

#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"

ConstraintHolder NewConstraint() { return ConstraintHolder::Adopt(new QVRTqmP2QConstraint); }

void BorderConstraints(QVRGeoFactory& factory, QVRFyrPolygon* polygon, std::vector<ConstraintHolder>& constraints) {
  polygon->BeginSession();
  QVRFyrSetOfScans* borders = polygon->GetBorders();
  polygon->EndSession();
  for (int k = 1; borders && k <= borders->GetNbScans(); ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    int points = scan ? scan->GetNbPoints() : 0;
    // Four points are three distinct vertices plus the repeated first one; open or shorter scans
    // give no constraint.
    if (!scan || !scan->IsClosed() || points < 4) continue;
    ConstraintHolder constraint = NewConstraint();
    // A closed loop repeats its first point as its last.
    for (int p = 1; p < points; ++p) constraint->AddVertex(polygon->GetVertexOfPoint(scan->GetPointNumber(p)));
    // Tests the caller's vector: three loops added to an empty one get 0, 1, 1, and a skipped loop
    // does not use up the 0.
    constraint->SetValue(constraints.empty() ? 0.0 : 1.0);
    constraint->SetClosed(1);
    constraints.push_back(std::move(constraint));
  }
  if (borders) factory.Remove(borders);
}

// The one place that sets the order of the runs.
bool RunConversion(QVRTqmPolygonToBaseMesh& conversion, bool withMapping, std::string& failed, int& code,
                   const std::function<void(QVRTqmPolygonToBaseMesh&)>& beforeIntersection) {
  const std::pair<const char*, int (QVRTqmPolygonToBaseMesh::*)()> runs[] = {
      {"field", &QVRTqmPolygonToBaseMesh::Run_ComputeField},
      {"flow lines", &QVRTqmPolygonToBaseMesh::Run_ComputeFlowLines},
      {"iso counts", &QVRTqmPolygonToBaseMesh::RunIso},
      {"gradient counts", &QVRTqmPolygonToBaseMesh::RunGrd},
      {"intersection", &QVRTqmPolygonToBaseMesh::Run_Intersection}};
  for (const auto& run : runs) {
    // The hook runs once the four earlier steps have returned 0; an empty function is skipped.
    if (run.second == &QVRTqmPolygonToBaseMesh::Run_Intersection && beforeIntersection) beforeIntersection(conversion);
    code = (conversion.*run.second)();
    if (code != 0) {
      failed = run.first;
      return false;
    }
  }
  code = conversion.Run_CreateBaseMesh(withMapping);
  // Set on success too, so read it after a false result.
  failed = "base mesh";
  return code == 0;
}


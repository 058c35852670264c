#pragma once

// The explicit road of `qvrtqm convert`: the polygon-to-base-mesh operator driven run by run with
// constraints given by the caller, shared by the explicit and the border-driven commands.

#include <functional>
#include <string>
#include <vector>

#include "QVRTqmP2QConstraint.h"

#include "QVRRefHolder.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRTqmPolygonToBaseMesh;

/// A constraint record held by one reference, released with the holder.
using ConstraintHolder = QVRRefHolder<QVRTqmP2QConstraint>;

/// A new constraint record (reference count 1) in its holder.
ConstraintHolder NewConstraint();

/// Every closed border loop of the polygon (4 points or more) appended as a closed constraint:
/// the first of value 0, the others 1.
void BorderConstraints(QVRGeoFactory& factory, QVRFyrPolygon* polygon, std::vector<ConstraintHolder>& constraints);

/// The runs of the conversion, in order (field, flow lines, counts, intersection, base mesh), with
/// `beforeIntersection`, when given, called between the counts and the intersection (to insert or
/// remove flows). True when every run returned 0; otherwise `failed` names the first failing run
/// and `code` its code.
bool RunConversion(QVRTqmPolygonToBaseMesh& conversion, bool withMapping, std::string& failed, int& code,
                   const std::function<void(QVRTqmPolygonToBaseMesh&)>& beforeIntersection = {});

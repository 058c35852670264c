#pragma once

#include "QVRTqmCreateTexturedPolygon.h"

#include "QVRGeoFactory.h"

/// Gives the tests a domain frame of their choosing, so that the domain tessellation can be checked
/// against sizes in closed form.
struct QVRTqmCreateTexturedPolygonTestAccess {
  /// The frame [0, du] x [0, dv] of `plane` around the flattened polygon `flattened` (not owned).
  static void SetFrame(QVRTqmCreateTexturedPolygon& flat, QVRFyrPolygon* flattened, const QVRMathPlane& plane,
                       double du, double dv, double aspectRatio = 1.0) {
    flat._FactoryProtected = QVRGeoFactoryProtected::GetFactoryProtectedInterface(flat._Factory);
    flat._TexturedPolygon = flattened;
    flat.m_ownsTexturedPolygon = false;
    flat._DomainPlane = plane;
    flat._UMin = 0.0;
    flat._UMax = du;
    flat._VMin = 0.0;
    flat._VMax = dv;
    flat._DomainCorners[0] = plane.EvalPoint(0.0, 0.0);
    flat._DomainCorners[1] = plane.EvalPoint(du, 0.0);
    flat._DomainCorners[2] = plane.EvalPoint(0.0, dv);
    flat._DomainCorners[3] = plane.EvalPoint(du, dv);
    flat._AspectRatio = aspectRatio;
  }
};

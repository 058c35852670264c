#pragma once

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRRefHolder.h"

/// Nearest point of the input surface (a polygon's triangles), for the driver's steps that move
/// base-mesh vertices onto it.
class InputSurface {
public:
  explicit InputSurface(QVRFyrPolygon* polygon) {
    QVRIPolyMesh* raw = nullptr;
    const bool viewed = polygon->GetPolyMesh(raw);
    m_view = QVRRefHolder<QVRIPolyMesh>::Adopt(raw);
    if (viewed && m_view)
      m_accelerator = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
          QVRPolyPointMeshDistanceAccelerator::New(m_view.Get(), nullptr));
  }
  bool Ready() const { return bool(m_accelerator); }
  /// The foot of p on the input; p itself when none is found.
  void Foot(double* p) const {
    QVRPolyPointMeshDistanceRecord record;
    if (m_distance.Run(QVRMathPoint(p[0], p[1], p[2]), *m_accelerator.Get(), record) != 0) return;
    p[0] = record.foot.x();
    p[1] = record.foot.y();
    p[2] = record.foot.z();
  }

private:
  QVRRefHolder<QVRIPolyMesh> m_view;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_accelerator;
  QVRPolyPointMeshDistance m_distance{0.0, 0.0};
};

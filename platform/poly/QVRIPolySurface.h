#pragma once

#include "QVRListPtr.h"

class QVRIPolyMesh;

/// A surface made of a poly mesh, as targets of projections list it.
class QVRIPolySurface {
public:
  /// The surface's mesh. No reference is added: it lives as long as the surface.
  virtual QVRIPolyMesh* GetMesh() = 0;

protected:
  QVRIPolySurface() = default;
  virtual ~QVRIPolySurface() = default;
};

QVR_DECLARE_LISTPTR(QVRIPolySurface);

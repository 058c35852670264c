#pragma once

#include "QVRRefHolder.h"

class QVRIPolyMesh;

/// Base of the operators that modify a poly mesh in place. The operator holds a reference to its
/// mesh from SetMesh until the next SetMesh or its destruction.
class QVRPolyModOper {
public:
  QVRPolyModOper() = default;
  virtual ~QVRPolyModOper();
  QVRPolyModOper(const QVRPolyModOper&) = delete;
  QVRPolyModOper& operator=(const QVRPolyModOper&) = delete;

  /// The mesh to modify (null allowed); a reference is added to it and dropped from the former one.
  void SetMesh(QVRIPolyMesh* mesh);
  QVRIPolyMesh* GetMesh() const { return m_mesh.Get(); }

private:
  QVRRefHolder<QVRIPolyMesh> m_mesh;
};

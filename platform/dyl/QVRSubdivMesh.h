#pragma once

#include "QVRGeoObject.h"
#include "QVRRefHolder.h"

class QVRDylMesh;

/// Subdivision surface of a base mesh, an object of the geometry factory's model (made by
/// QVRGeoFactory::CreateSubdivMesh, removed through the factory). It holds one reference on its
/// base mesh, released when the surface is removed; its tag is its creation number in the factory.
class QVRSubdivMesh : public QVRGeoObject {
public:
  int GetTypeCode() const override { return 0x0D300001; }
  /// The base mesh of the surface; no reference is added.
  QVRDylMesh* GetBaseMesh() const { return m_mesh.Get(); }

private:
  friend class QVRGeoFactory;
  QVRSubdivMesh(QVRGeoFactory* factory, QVRDylMesh* mesh);
  ~QVRSubdivMesh() override;
  QVRRefHolder<QVRDylMesh> m_mesh;
};

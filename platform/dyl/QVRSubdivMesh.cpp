/*
 * Builds a surface that shares its base mesh and has the factory adopt it before its identifier
 * becomes its tag; a null mesh yields null.
 */
#include "QVRSubdivMesh.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"

QVRSubdivMesh::QVRSubdivMesh(QVRGeoFactory* factory, QVRDylMesh* mesh)
    : QVRGeoObject(factory), m_mesh(QVRRefHolder<QVRDylMesh>::Share(mesh)) {}

QVRSubdivMesh::~QVRSubdivMesh() = default;

QVRSubdivMesh* QVRGeoFactory::CreateSubdivMesh(QVRDylMesh* mesh) {
  if (!mesh) return nullptr;
  QVRSubdivMesh* surface = Adopt(new QVRSubdivMesh(this, mesh));
  surface->SetTag(surface->GetIdentifier());
  return surface;
}

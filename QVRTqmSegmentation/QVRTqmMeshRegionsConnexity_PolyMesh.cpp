/*
 * Serves the connexity of regions on a polyhedral mesh by forwarding the queries to the same kind
 * of core as the polygon form. This form supplies the mesh side: regions are recognised by their
 * own address and coordinates are read straight from vertex numbers. The mesh is borrowed, while
 * the core holds the regions, the reference count and the diag.
 */
#include "QVRTqmMeshRegionsConnexity_PolyMesh.h"

#include "QVRTqmMeshRegion.h"
#include "QVRTqmRegionsConnexityCore.h"

#include "QVRIPolyMesh.h"

// The callback accepts whatever region it is asked about, since this form needs no sub-polygon. A
// null mesh sets no diag here; it shows up when Run asks for a position.
QVRTqmMeshRegionsConnexity_PolyMesh::QVRTqmMeshRegionsConnexity_PolyMesh(QVRIPolyMesh* mesh,
                                                                         const QVRRawCollPV& regions,
                                                                         QVRRawCollPV* boundaries,
                                                                         QVRRawCollPV* boundaryVertices)
    : m_mesh(mesh), m_core(std::make_unique<QVRTqmRegionsConnexityCore>(boundaries, boundaryVertices)) {
  m_core->AdoptRegions(regions, [](QVRTqmMeshRegion*) { return QVRDylDiag_OK; });
}

QVRTqmMeshRegionsConnexity_PolyMesh::~QVRTqmMeshRegionsConnexity_PolyMesh() {
  m_core.reset();
  // The pointer is just cleared, with no release, so the mesh has to outlive its use by this
  // object.
  m_mesh = nullptr;
}

int QVRTqmMeshRegionsConnexity_PolyMesh::AddRef() { return m_core->AddRef(); }

// The count lives in the core, and the destructor destroys that core, so nothing may follow the
// delete here.
void QVRTqmMeshRegionsConnexity_PolyMesh::Release() {
  if (m_core->Release() < 1) delete this;
}

QVRDylDiag QVRTqmMeshRegionsConnexity_PolyMesh::GetDiag() { return m_core->GetDiag(); }

int QVRTqmMeshRegionsConnexity_PolyMesh::GetNbMaxBoundaries() const { return m_core->GetNbMaxBoundaries(); }

int QVRTqmMeshRegionsConnexity_PolyMesh::GetNbBoundaries() const { return m_core->GetNbBoundaries(); }

int QVRTqmMeshRegionsConnexity_PolyMesh::GetAllRegions(QVRTqmMeshRegion**& regions) {
  return m_core->GetAllRegions(regions);
}

int QVRTqmMeshRegionsConnexity_PolyMesh::GetBoundaries(QVRTqmMeshRegion* region,
                                                       const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const {
  return m_core->GetBoundaries(region, boundaries, capacity);
}

QVRDylDiag QVRTqmMeshRegionsConnexity_PolyMesh::GetConnexComponentsOfRegionBoundary(QVRTqmMeshRegion* region,
                                                                                     int& count,
                                                                                     QVRRawCollPV*& components) {
  return m_core->GetConnexComponentsOfRegionBoundary(region, count, components);
}

int QVRTqmMeshRegionsConnexity_PolyMesh::GetAllBoundaries(QVRRawCollPV*& boundaries) const {
  return m_core->GetAllBoundaries(boundaries);
}

int QVRTqmMeshRegionsConnexity_PolyMesh::GetAllBoundaryVertices(const QVRRawCollPV*& vertices) const {
  return m_core->GetAllBoundaryVertices(vertices);
}

// Works on the list passed in and uses no state of this object; the class name goes along as an
// argument.
int QVRTqmMeshRegionsConnexity_PolyMesh::SortBoundaries(QVRRawCollPV* boundaries) {
  return QVRTqmRegionsConnexityCore::SortBoundaries(boundaries, "QVRTqmMeshRegionsConnexity_PolyMesh");
}

const QVRTqmMeshRegionBoundary* QVRTqmMeshRegionsConnexity_PolyMesh::GetBoundary(int index) const {
  return m_core->GetBoundary(index);
}

int QVRTqmMeshRegionsConnexity_PolyMesh::GetBoundary(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second,
                                                     const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const {
  return m_core->GetBoundary(first, second, boundaries, capacity);
}

// Vertex numbers need no conversion here, unlike the point numbers of the polygon form. With a
// null mesh the second callback returns false for any vertex, because the test on m_mesh comes
// first and the mesh is not called.
QVRDylDiag QVRTqmMeshRegionsConnexity_PolyMesh::Run() {
  return m_core->Run([this](QVRTqmMeshRegion* side) { return m_core->Locate(side); },
                     [this](int vertex, QVRMathPoint& p) { return m_mesh && m_mesh->GetVertexPosition(vertex, p); });
}

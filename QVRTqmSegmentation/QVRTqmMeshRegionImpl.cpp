/*
 * Implements the part of a mesh region that does not depend on how the mesh is stored: triangle
 * list, curvature pair, links, vertex coordinates and cached measures. Geometry is read through
 * GetTriangle and GetVertexCoordinates, which the polygon and poly mesh classes supply. Perimeter
 * and area are computed on first demand and kept behind flags, so code that changes the triangles
 * must also update or clear those flags. Links are reference counted, and the coordinate array
 * belongs to the region.
 */
#include "QVRTqmMeshRegionImpl.h"

#include "QVRTqmImplicitQuadricSurface.h"
#include "QVRTqmLinkBetweenRegions.h"
#include "QVRTqmMeshCluster.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmRegionEdgeWalk.h"

#include "QVRPWXOutput.h"

#include <cmath>
#include <cstdlib>

QVRTqmMeshRegionImpl::QVRTqmMeshRegionImpl(unsigned int label) : m_label(label) {}

QVRTqmMeshRegionImpl::~QVRTqmMeshRegionImpl() {
  m_cluster = nullptr;
  m_boundaryEdges.reset();
  RemoveAllLinks();
  m_quadric.Reset();
  RemoveVerticesCoordinates();
  m_supportSurface = nullptr;
  m_face = nullptr;
}

int QVRTqmMeshRegionImpl::AddRef() { return ++m_refCount; }

void QVRTqmMeshRegionImpl::Release() {
  if (--m_refCount < 1) delete this;
}

int QVRTqmMeshRegionImpl::GetAllTriangles(QVRRawCollint*& triangles) {
  // Hands out the region's own list, not a copy: changes made through it do not reset the
  // perimeter and area flags.
  triangles = &m_triangles;
  return m_triangles.Size();
}

void QVRTqmMeshRegionImpl::SetSupportType(QVRTqmMeshSupportType type) {
  m_supportType = type;
  // The primitive flag follows from the type, both bounds included, so it has to be set again with
  // each change of type.
  SetIsOnPrimitive(type >= QVRTqmMeshSupportType_FirstPrimitive && type <= QVRTqmMeshSupportType_LastPrimitive);
}

void QVRTqmMeshRegionImpl::GetCurvatureValues(double& k1, double& k2) const {
  k1 = m_k1;
  k2 = m_k2;
}

void QVRTqmMeshRegionImpl::SetSubPolygon(QVRFyrPolygon*) {}

void QVRTqmMeshRegionImpl::SetSubMesh(QVRIPolyMesh*) {}

void QVRTqmMeshRegionImpl::SetCluster(QVRTqmMeshCluster* cluster) {
  m_cluster = cluster;
  // The region takes over the centroid of the cluster as its curvature pair. A null cluster
  // detaches the region but keeps the last values.
  if (cluster) cluster->GetCentroid(m_k1, m_k2);
}

void QVRTqmMeshRegionImpl::SetCurvatureValues(double k1, double k2) {
  m_k1 = k1;
  m_k2 = k2;
}

QVRDylDiag QVRTqmMeshRegionImpl::ComputeCurvatureValues() {
  if (!m_cluster) return QVRDylDiag_NoMemory;
  m_cluster->GetCentroid(m_k1, m_k2);
  return QVRDylDiag_OK;
}

void QVRTqmMeshRegionImpl::SetThinDirection(const double* direction) {
  if (!direction) return;
  for (int i = 0; i < 3; ++i) m_thinDirection[i] = direction[i];
}

void QVRTqmMeshRegionImpl::SetGravityCenter(const double* center) {
  if (!center) return;
  for (int i = 0; i < 3; ++i) m_gravityCenter[i] = center[i];
}

void QVRTqmMeshRegionImpl::SetVerticesCoordinates(double* xyz, int count) {
  // The region takes ownership of the array and later releases it with free, so it must come from
  // malloc or its family. Passing the array already held only updates the count.
  if (xyz != m_vertexCoordinates) std::free(m_vertexCoordinates);
  m_vertexCoordinates = xyz;
  m_vertexCoordinateCount = xyz ? count : 0;
}

void QVRTqmMeshRegionImpl::GetVerticesCoordinates(double*& xyz, int& count) {
  xyz = m_vertexCoordinates;
  count = m_vertexCoordinateCount;
}

void QVRTqmMeshRegionImpl::RemoveVerticesCoordinates() {
  std::free(m_vertexCoordinates);
  m_vertexCoordinates = nullptr;
  m_vertexCoordinateCount = 0;
}

void QVRTqmMeshRegionImpl::SetQuadricSurface(QVRTqmImplicitQuadricSurface* quadric) {
  if (m_quadric.Get() != quadric) m_quadric = QVRRefHolder<QVRTqmImplicitQuadricSurface>::Adopt(quadric);
}

void QVRTqmMeshRegionImpl::AddLink(QVRTqmLinkBetweenRegions* link) {
  if (!link) return;
  if (!m_links) m_links = std::make_unique<QVRRawCollPV>();
  m_links->Append(link);
  // One reference is held for each entry in the list. A link added twice is listed twice and needs
  // two removals.
  link->AddRef();
}

void QVRTqmMeshRegionImpl::RemoveLink(QVRTqmLinkBetweenRegions* link) {
  // The reference is given back only if an entry was really removed, so an unknown link keeps its
  // count.
  if (link && m_links && m_links->RemoveValue(link)) link->Release();
}

void QVRTqmMeshRegionImpl::RemoveAllLinks() {
  if (!m_links) return;
  // The list is detached before the links are released. A Release that leads back to RemoveLink
  // then finds no list, instead of changing the one being walked.
  std::unique_ptr<QVRRawCollPV> links = std::move(m_links);
  for (void* link : links->Vector()) static_cast<QVRTqmLinkBetweenRegions*>(link)->Release();
}

int QVRTqmMeshRegionImpl::GetAllLinks(QVRRawCollPV*& links) {
  links = m_links.get();
  return m_links ? m_links->Size() : 0;
}

int QVRTqmMeshRegionImpl::GetNbLinks() const { return m_links ? m_links->Size() : 0; }

double QVRTqmMeshRegionImpl::GetArea() {
  // The first request computes both measures, so a following GetPerimeter normally costs nothing.
  if (!IsAreaComputed()) ComputeRegionPerimeterAndArea(1, 1);
  return m_area;
}

double QVRTqmMeshRegionImpl::GetPerimeter() {
  if (!IsPerimeterComputed()) ComputeRegionPerimeterAndArea(1, 1);
  return m_perimeter;
}

void QVRTqmMeshRegionImpl::ComputeRegionPerimeterAndArea(unsigned char perimeter, unsigned char area) {
  if (perimeter) {
    double length = 0.0;
    QVRTqmRegionEdgeWalk walk(*this);
    const QVRDylDiag diag = walk.ForEachBorderEdge([&](const QVRTqmRegionEdgeWalk::Side& side) {
      double p[3], q[3];
      GetVertexCoordinates(side.a, p);
      GetVertexCoordinates(side.b, q);
      length += GetDistance(p, q);
      return QVRDylDiag_OK;
    });
    // A failed walk leaves before the flag is set, so the next GetPerimeter tries again.
    if (diag) return;
    m_perimeter = length;
    SetPerimeterComputed(1);
  }
  if (area) {
    double sum = 0.0;
    for (int t : m_triangles.Vector()) {
      int v[3] = {0, 0, 0}, n[3] = {0, 0, 0};
      GetTriangle(t, v, n);
      // Starts at zero so that a triangle whose coordinates are not filled in adds no area.
      double xyz[9] = {0.0};
      GetVertexCoordinates(3, v, xyz);
      const double u[3] = {xyz[3] - xyz[0], xyz[4] - xyz[1], xyz[5] - xyz[2]};
      const double w[3] = {xyz[6] - xyz[0], xyz[7] - xyz[1], xyz[8] - xyz[2]};
      double c[3];
      CrossProduct(u, w, c);
      // Half the length of the cross product of two sides is the triangle's area: sides (3,0,0)
      // and (0,4,0) give (0,0,12), so 6 is added.
      sum += 0.5 * GetNorm(c);
    }
    m_area = sum;
    SetAreaComputed(1);
  }
}

void QVRTqmMeshRegionImpl::CrossProduct(const double* u, const double* v, double* w) const {
  w[0] = u[1] * v[2] - u[2] * v[1];
  w[1] = u[2] * v[0] - u[0] * v[2];
  w[2] = u[0] * v[1] - u[1] * v[0];
}

double QVRTqmMeshRegionImpl::GetNorm(const double* v) const { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double QVRTqmMeshRegionImpl::GetDistance(const double* p, const double* q) const {
  const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  return GetNorm(d);
}

#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshEdge.h"
#include "QVRTqmMeshRegion.h"

#include "QVRDylDiag.h"
#include "QVRRawColl.h"
#include "QVRRefHolder.h"

#include <memory>

class QVRTqmImplicitQuadricSurface;
class QVRTqmLinkBetweenRegions;
class QVRTqmMeshCluster;
class QVRTqmMeshClusterElement;
class QVRTqmMeshTriangleAttribute;

/// The region shared by both mesh kinds: its triangles, cached measures, curvature values, links
/// of the region adjacency graph, boundary edges toward other regions and fitted quadric. The mesh
/// is read through the pure operations that QVRTqmMeshRegionImpl_FyrPoly and
/// QVRTqmMeshRegionImpl_PolyMesh implement; the triangle and vertex records of the segmentation
/// (QVRTqmMeshTriangleAttribute, QVRTqmMeshClusterElement) must be attached to the mesh.
///
/// Edges of the region: an edge (a, b) of one of its triangles (sides (a,b), (b,c), (c,a)) is a
/// border edge when the triangle across it has a record whose region is another region; the mesh's
/// own border is never a border edge. A triangle found without border edge gets the position mark
/// QVRTqmMeshTrianglePosition_NoBorderEdge in its record and is skipped by later walks (the mark
/// holds while the neighbours' regions do not change).
///
/// Diagnostics: 0 success, 1 a null argument, 51 a missing triangle or vertex record or a failed
/// allocation. Nothing is rolled back on failure. Reference counted (see QVRTqmMeshRegion);
/// created with new by the segmentation.
class QVRTQM_API QVRTqmMeshRegionImpl : public QVRTqmMeshRegion {
public:
  explicit QVRTqmMeshRegionImpl(unsigned int label);

  // QVRTqmMeshRegion.
  int AddRef() override;
  void Release() override;
  unsigned int GetLabel() const override { return m_label; }
  int GetAllTriangles(QVRRawCollint*& triangles) override;
  unsigned int GetSize() const override { return static_cast<unsigned int>(m_triangles.Size()); }
  QVRFyrPolygon* GetSubPolygon() const override { return nullptr; }
  QVRIPolyMesh* GetSubPolyMesh() const override { return nullptr; }
  void SetSupportSurface(QVRSurface* surface) override { m_supportSurface = surface; }
  QVRSurface* GetSupportSurface() override { return m_supportSurface; }
  unsigned char IsSupportComputed() const override { return m_supportSurface ? 1 : 0; }
  void SetSupportType(QVRTqmMeshSupportType type) override;
  QVRTqmMeshSupportType GetSupportType() override { return m_supportType; }
  unsigned char IsOnPrimitive() const override { return Bit(kOnPrimitive); }
  void SetQVRFace(QVRFace* face) override { m_face = face; }
  QVRFace* GetQVRFace() override { return m_face; }
  unsigned char IsArtefact() const override { return Bit(kArtefact); }
  unsigned char IsThinRegion() const override { return Bit(kThinRegion); }
  void GetCurvatureValues(double& k1, double& k2) const override;

  /// Stores the region's polygon (point-cloud form only; ignored here).
  virtual void SetSubPolygon(QVRFyrPolygon* subPolygon);
  /// Ignored by both forms.
  virtual void SetSubMesh(QVRIPolyMesh* subMesh);

  // Mesh access. Each does nothing (null, outputs untouched) without mesh.
  /// Vertices a, b, c of the triangle and the triangles across (a,b), (b,c), (c,a).
  virtual void GetTriangle(int triangle, int* const vertices, int* const neighbours) = 0;
  virtual QVRTqmMeshTriangleAttribute* GetTriangleAttribute(int triangle) = 0;
  virtual QVRTqmMeshClusterElement* GetVertexAttribute(int vertex) = 0;
  /// (q - p) x (r - p), of unit length when `normalise` is not 0.
  virtual void GetTriangleNormal(int triangle, double* const normal, unsigned char normalise) = 0;
  /// Positions of `count` vertices as consecutive triples.
  virtual void GetVertexCoordinates(int count, const int* vertices, double* xyz) = 0;
  virtual void GetVertexCoordinates(int vertex, double* const xyz) = 0;
  /// The triangles around the vertex.
  virtual void GetNeighbours(int vertex, QVRRawCollint& triangles) = 0;

  /// Appends a triangle number (no duplicate check; the measure cache is not invalidated).
  void AppendTriangle(int triangle) { m_triangles.Append(triangle); }
  void SetLabel(unsigned int label) { m_label = label; }
  /// Stores the cluster (borrowed); a non-null cluster's centroid becomes (k1, k2).
  void SetCluster(QVRTqmMeshCluster* cluster);
  QVRTqmMeshCluster* GetCluster() const { return m_cluster; }
  void SetCurvatureValues(double k1, double k2);
  /// (k1, k2) := the cluster's centroid; 51 without cluster.
  QVRDylDiag ComputeCurvatureValues();
  /// Copies three doubles; null changes nothing. Also the normal of the alignment plane.
  void SetThinDirection(const double* direction);
  const double* GetThinDirection() const { return m_thinDirection; }
  /// Copies three doubles; null changes nothing. A point of the alignment plane.
  void SetGravityCenter(const double* center);
  const double* GetGravityCenter() const { return m_gravityCenter; }
  /// Takes over `count` triples allocated with malloc (freed with free); replaces and frees the
  /// previous array.
  void SetVerticesCoordinates(double* xyz, int count);
  /// The region's own array (null when none) and its count.
  void GetVerticesCoordinates(double*& xyz, int& count);
  void RemoveVerticesCoordinates();
  void SetArtefact(unsigned char artefact) { SetBit(kArtefact, artefact); }
  void SetThinRegion(unsigned char thin) { SetBit(kThinRegion, thin); }
  /// Cached area; computed first when not valid.
  double GetArea();

  /// Stores the quadric and takes over the reference it carries (released by the destructor and
  /// when replaced).
  void SetQuadricSurface(QVRTqmImplicitQuadricSurface* quadric);
  /// The region's quadric, without a new reference; null when none.
  QVRTqmImplicitQuadricSurface* GetQuadricSurface() const { return m_quadric.Get(); }

  /// Appends the link and takes a reference on it; nothing for null.
  void AddLink(QVRTqmLinkBetweenRegions* link);
  /// Removes the link from the list and releases it, when both exist.
  void RemoveLink(QVRTqmLinkBetweenRegions* link);
  /// Releases every link and forgets the list.
  void RemoveAllLinks();
  /// The link list (null when missing) and its size.
  int GetAllLinks(QVRRawCollPV*& links);
  int GetNbLinks() const;

  /// Removes the edge from the region's list (the edge is not deleted).
  void RemoveBoundaryEdge(QVRTqmMeshEdge* edge);
  /// The region's list (null when missing) and its size.
  int GetBoundaryEdges(QVRListPtrQVRTqmMeshEdge*& edges);
  /// Creates a QVRTqmMeshEdge for every border edge toward another region that no region listed
  /// before this call; the new edge goes to both regions' lists and, when given, to `created`.
  /// The caller owns the new edges. 51 for a triangle without record (after "@@@@@ Pointer
  /// null\n") or an allocation failure; 0.
  QVRDylDiag ExtractBoundaryEdges(QVRListPtrQVRTqmMeshEdge* created);
  /// Appends to `openEdges`, and flags as open CBE, every correct boundary edge of the region that
  /// meets a boundary edge of the region that is not correct and that is not flagged open CBE yet.
  /// 51 without list or for a null entry; 0.
  QVRDylDiag DetectOpenCBE(QVRListPtrQVRTqmMeshEdge& openEdges);

  /// Absorbs `other`: its triangles move here (their records point here) and the curvature values
  /// become the area-weighted mean; the area stays exact, the perimeter is to be recomputed.
  /// Links, boundary edges, quadric and other flags are the caller's business. 1 for null; 51 for
  /// a triangle without record (the merge stops there).
  QVRDylDiag Merge(QVRTqmMeshRegionImpl* other);
  /// Merging distance with the curvature term: (P / L) d coefficient (a / sharpAngle + 1) f, with
  /// P the smaller perimeter, L the length of the common boundary, a its mean dihedral angle in
  /// degrees, d the curvature contrast across it (1e20 beyond the sharp angle at sharp vertices)
  /// and f 1e-5 when a region is smaller than `minArea`. The regions must share an edge. 1 for
  /// null other, 51 for a missing record; 0.
  QVRDylDiag GetDistance(QVRTqmMeshRegionImpl* other, double minArea, double coefficient, double sharpAngle,
                         double& distance);
  /// Merging distance without curvature term: coefficient (0.5 P / L) g f, g = a / sharpAngle + 1
  /// below the sharp angle and 100000 beyond, f 1e-6 when a region is smaller than `minArea`.
  /// `unused` is not read.
  QVRDylDiag GetDistance(QVRTqmMeshRegionImpl* other, double coefficient, double minArea, double unused,
                         double sharpAngle, double& distance);
  /// Whether the common boundary with `other` lies along the plane through the gravity centre
  /// normal to the thin direction: its nearest end is over 0.6 times as far from the plane as its
  /// farthest. 1 for null other, 51 for a missing record; 0.
  QVRDylDiag CheckAlignment(QVRTqmMeshRegionImpl* other, unsigned char& aligned);
  /// Unit sum of the common boundary's edge vectors, oriented along the triangles of the smaller
  /// region. 1 for null other or output, 51 for a missing record; 0.
  QVRDylDiag ComputeCommonBoundaryDirection(QVRTqmMeshRegionImpl* other, double* direction);

protected:
  /// Frees what the region owns (boundary-edge list but not the edges, links, quadric, vertex
  /// coordinates); the cluster, surface and face are forgotten.
  virtual ~QVRTqmMeshRegionImpl();

  void SetIsOnPrimitive(unsigned char on) { SetBit(kOnPrimitive, on); }
  void SetAreaComputed(unsigned char on) { SetBit(kAreaComputed, on); }
  void SetPerimeterComputed(unsigned char on) { SetBit(kPerimeterComputed, on); }
  unsigned char IsAreaComputed() const { return Bit(kAreaComputed); }
  unsigned char IsPerimeterComputed() const { return Bit(kPerimeterComputed); }
  /// Cached perimeter (length of the border edges); computed first when not valid.
  double GetPerimeter();
  void ComputeRegionPerimeterAndArea(unsigned char perimeter, unsigned char area);
  /// 1 for null; creates the list when missing; appends; 0.
  QVRDylDiag AppendBoundaryEdge(QVRTqmMeshEdge* edge);
  /// 1 when one of the first min(count, size) boundary edges joins a and b; 51 for a null entry
  /// met first; 0 otherwise or without list.
  unsigned char ExistsBoundaryEdge(int a, int b, int count);
  unsigned char IsOpenCBE(QVRTqmMeshEdge* edge);

  void CrossProduct(const double* u, const double* v, double* w) const;
  double GetNorm(const double* v) const;
  double GetDistance(const double* p, const double* q) const;

private:
  struct CommonBoundary;
  QVRDylDiag WalkCommonBoundary(QVRTqmMeshRegionImpl* other, CommonBoundary& boundary);
  QVRDylDiag CurvatureTerm(QVRTqmMeshRegionImpl* other, const CommonBoundary& boundary, double sharpAngle,
                           double& term);
  bool IsInside(int triangle, const QVRTqmMeshRegionImpl* a, const QVRTqmMeshRegionImpl* b);

  static constexpr unsigned char kPerimeterComputed = 1u << 0;
  static constexpr unsigned char kAreaComputed = 1u << 1;
  static constexpr unsigned char kArtefact = 1u << 2;
  static constexpr unsigned char kThinRegion = 1u << 3;
  static constexpr unsigned char kOnPrimitive = 1u << 4;
  unsigned char Bit(unsigned char bit) const { return (m_flags & bit) ? 1 : 0; }
  void SetBit(unsigned char bit, unsigned char on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

  int m_refCount = 1;
  QVRRawCollint m_triangles;
  double m_k1 = 0.0;
  double m_k2 = 0.0;
  double m_thinDirection[3] = {0.0, 0.0, 0.0};
  double m_gravityCenter[3] = {0.0, 0.0, 0.0};
  unsigned int m_label;
  QVRTqmMeshCluster* m_cluster = nullptr;
  double m_perimeter = 0.0;
  double m_area = 0.0;
  std::unique_ptr<QVRRawCollPV> m_links;
  std::unique_ptr<QVRListPtrQVRTqmMeshEdge> m_boundaryEdges;
  QVRRefHolder<QVRTqmImplicitQuadricSurface> m_quadric;
  double* m_vertexCoordinates = nullptr;
  int m_vertexCoordinateCount = 0;
  QVRTqmMeshSupportType m_supportType = QVRTqmMeshSupportType_None;
  QVRSurface* m_supportSurface = nullptr;
  QVRFace* m_face = nullptr;
  unsigned char m_flags = 0;
};

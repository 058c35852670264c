#pragma once

#include "QVRTqmP2QSubdivFacesSupportExtractor.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylDiag.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <memory>
#include <utility>
#include <vector>

class QVRDylAttributes;
class QVRDylCell;
class QVRDylFace;
class QVRMathSetOfPoints;
class QVRParamOperator;
class QVRPolyAttributeDomains;
class QVRPolyMeshCopyOper;
class QVRPolyMeshProjectionOperator;
class QVRTolerance;
class QVRTqmP2QDebugFactory;
class QVRTqmP2QMappingDomain;
class QVRTqmP2QSubdivisionMappingOperator;

/// Common part of the two faces-support extractors: everything but the cut of the working mesh
/// (SplitPolyMesh) and the source of the intersection points, which the two implementations give.
/// Run's steps, in order: CreateWorkingPolyMesh, SplitPolyMesh, InitializeP2QMappingDomains,
/// LinkDylFaceAndPolyDomains, MapDylFaceOnPolyDomains (simple then shared domains),
/// CreateAndRunP2QSubdivisionMappingOperator; the first failing step ends the run.
class QVRTQM_API QVRTqmP2QSubdivFacesSupportExtractorPrivate : public QVRTqmP2QSubdivFacesSupportExtractor {
public:
  /// The flows of one family: per-flow point lists and the selection (either may be null).
  struct Family {
    const std::vector<QVRRawColldouble>* flows = nullptr;
    const QVRRawCollint* selection = nullptr;
  };

  ~QVRTqmP2QSubdivFacesSupportExtractorPrivate() override;

  QVRDylDiag GetDiag() override { return m_diag; }
  QVRKyvSubdivisionMappingOperator* GetMappingOperator() override;
  void SetFactory(QVRGeoFactory* factory) override { m_factory = factory; }

  /// The trim polyline of a flow stored segment by segment (six doubles each): its first point,
  /// each junction of two segments (once when their points are equal, their midpoint when they
  /// lie closer than `resolution`, else both), its last point. 63 (with a message) for an odd
  /// point count.
  static QVRDylDiag AddTrimPolyline(const QVRRawColldouble& flow, double resolution, QVRMathSetOfPoints& set);

  // Flattening routines of the mapping passes, on poly meshes numbered without gaps.

  /// Border walk from `start`: the start, then repeatedly the first neighbour (in the mesh's
  /// neighbour order) not yet listed that is joined to the current vertex by a border side. 0; 50
  /// (with a message) when the start is not on a border.
  static QVRDylDiag ExtractOrderedBorderVertices(QVRIPolyMesh& mesh, int start, QVRRawCollint& border);
  /// Fixed vertices and their UV targets: the vertices of side s (all but its last, which starts
  /// the next side) go onto the segment between corner targets s and s+1 by arc length. The quad
  /// targets are the unit square, the triangle ones (0, 0), (1, 2 - sqrt 3), (2 - sqrt 3, 1).
  /// 1 without sides (fewer than 3, or 4 for a quad).
  static QVRDylDiag BuildParameterisationConstraints(QVRIPolyMesh& support, const std::vector<QVRRawCollint>& sides,
                                                     bool quad, QVRRawCollint& fixed, QVRRawColldouble& targets);
  /// Moves the 2D copy of the support to (u, v, 0): fixed vertices to their targets, the others
  /// to the mean-value average of their neighbours (one sparse system). 0; 50 when the copy is
  /// twisted before moving (the flag is then set), when a free vertex lies on a border, for
  /// degenerate geometry or a failed solve (the 2D mesh is then unchanged); 51 without memory.
  static QVRDylDiag ImposeUVParamInMesh2D(QVRIPolyMesh& support, QVRIPolyMesh& mesh2D, const QVRRawCollint& fixed,
                                          const QVRRawColldouble& targets, bool& twisted);
  /// Sets the flag when two triangles sharing a side have opposite normals. 0; 51 without
  /// triangle iterator.
  static QVRDylDiag CheckTwistsInFlattenMesh(QVRIPolyMesh& mesh, bool& twisted);
  /// A new mesh (one reference, the caller's) with one vertex (u, v, 0) per parameterised vertex
  /// and the given triangles (three 0-based indices each). 1 without triangles, 72 without
  /// operator, 51 without memory, 50 for a vertex without UV (output null on failure).
  static QVRDylDiag BuildFlattenMesh(const int* triangles, int triangleCount, int vertexCount,
                                     const QVRParamOperator* parameterisation, QVRIPolyMesh*& mesh);

protected:
  QVRTqmP2QSubdivFacesSupportExtractorPrivate(QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh,
                                              QVRIPolyMesh* polyMesh, Family gradient, Family iso,
                                              Family constraint);

  /// The steps of Run (see the class comment).
  QVRDylDiag RunSteps();

  // What the implementations give.
  virtual const char* ClassName() const = 0;
  virtual QVRDylDiag SplitPolyMesh() = 0;
  /// Intersection points of the split (working-mesh vertex numbers), or null.
  virtual const QVRRawCollint* GetIntersectionPoints() const = 0;
  virtual bool HasSplitOperator() const = 0;
  virtual void DeleteSplitOperator() = 0;
  /// Largest squared distance between a base vertex and its intersection point.
  virtual double GetMatchingSquareTolerance() const = 0;
  /// Whether projections on shared supports use the factory's tolerance.
  virtual bool UsesProjectionTolerance() const = 0;
  /// Whether the linking reports the number of faces left without simple domain.
  virtual bool ReportsFacesWithoutDomain() const = 0;
  /// Parameterisation operator of a shared support (mode 2).
  virtual std::unique_ptr<QVRParamOperator> NewParamOperator(const int* triangles, const int* neighbours,
                                                              const double* coordinates, int triangleCount,
                                                              int vertexCount) const = 0;

  /// Point sets of every selected flow with at least one segment, family by family; 64 when none.
  QVRDylDiag CollectTrimPolylines(std::vector<QVRMathSetOfPoints>& sets) const;
  /// The factory's resolution, or the default tolerance's without factory.
  double GetResolution() const;
  const QVRTolerance* GetFactoryTolerance() const;

  // Steps and their parts.
  QVRDylDiag CreateWorkingPolyMesh();
  QVRDylDiag InitializeP2QMappingDomains();
  QVRDylDiag LinkDylFaceAndPolyDomains();
  QVRDylDiag MatchVerticesToIntersectionPoints();
  QVRDylDiag LinkSimpleDomains(std::vector<QVRDylFace*>& putAside);
  QVRDylDiag LinkSharedDomains(const std::vector<QVRDylFace*>& putAside);
  QVRDylDiag AssignFacesToSharedDomains(const std::vector<QVRDylFace*>& putAside);
  /// The simple domain of a neighbour across an edge whose support lies nearer to the face's
  /// corners than `best` (sum of squared distances, lowered to the winner's), or null.
  QVRTqmP2QMappingDomain* NearestNeighbourSimpleDomain(QVRDylFace* face, double& best);
  QVRDylDiag CheckFaceDomains();
  QVRDylDiag ExtractConnectedComponentsFromDomains(const QVRRawCollint& candidates, QVRPolyAttributeDomains*& shared);
  QVRDylDiag MapDylFaceOnPolyDomains();
  QVRDylDiag MapDylFaceOnSimplePolyDomains();
  QVRDylDiag MapSimpleFace(QVRDylFace* face, QVRTqmP2QMappingDomain& domain);
  /// The sides of a simple face's support between its corners; `ordered` false when the corners
  /// do not come in one turning order along the border.
  QVRDylDiag SimpleFaceSides(QVRDylFace* face, QVRIPolyMesh& support, const QVRPolyMeshCopyOper& copy,
                             std::vector<QVRRawCollint>& sides, bool& ordered);
  /// The 2D copy of the support flattened onto the face's parameter domain; `flattened` false
  /// when the flattening is invalid or twisted.
  QVRDylDiag FlattenSimpleFace(QVRIPolyMesh& support, const std::vector<QVRRawCollint>& sides, bool quad,
                               QVRTqmRefHolder<QVRIPolyMesh>& mesh2D, bool& flattened);
  QVRDylDiag MapDylFaceOnSharedPolyDomains();
  QVRDylDiag MapSharedDomain(QVRTqmP2QMappingDomain& domain, int position);
  QVRDylDiag MapSharedFace(QVRDylFace* face, QVRTqmP2QMappingDomain& domain, int position,
                           const QVRPolyMeshProjectionOperator& projection, const QVRParamOperator& parameterisation);
  QVRDylDiag Create3DProjectionMappingForFace(QVRDylFace* face, QVRIPolyMesh* mesh,
                                              const QVRPolyMeshProjectionOperator* projection);
  QVRDylDiag CreateAndRunP2QSubdivisionMappingOperator();
  void ShowDylFace(QVRDylFace* face, int red, int green, int blue) const;

  /// Attaches a new P2Q attribute to a cell and notes it; 51 when the cell refuses it.
  QVRDylDiag Attach(QVRDylCell* cell, QVRDylAttributes* attribute);
  /// A vertex attribute at `point` unless the vertex has one already.
  QVRDylDiag AttachVertexPointOnce(QVRDylCell* vertex, const double* point);
  /// Detaches the P2Q attributes of an earlier extraction from the base mesh's cells.
  void DetachEarlierMappingAttributes();
  /// Detaches the attributes this run attached.
  void DetachAttachedAttributes();

  // Common state.
  QVRDylDiag m_diag = QVRDylDiag_OK;
  QVRDylMesh* m_baseMesh;
  std::unique_ptr<QVRTqmP2QDebugFactory> m_debugFactory;
  QVRGeoFactory* m_factory = nullptr;
  QVRTqmRefHolder<QVRIPolyMesh> m_inputMesh;
  QVRTqmRefHolder<QVRIPolyMesh> m_workingMesh;
  Family m_gradient, m_iso, m_constraint;
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_configuration;

  // Domains of the split and the links of base cells to them.
  QVRTqmRefHolder<QVRPolyAttributeDomains> m_domains;
  QVRTqmRefHolder<QVRPolyAttributeDomains> m_sharedDomains;
  std::vector<int> m_domainKinds;          // per domain - 1: 0 simple candidate, 2 shared
  int m_domainCount = 0;
  std::vector<unsigned char> m_usedDomains;  // per domain - 1: taken by a simple face
  std::vector<int> m_vertexIntersections;  // per vertex rank - 1: working-mesh vertex, 0 none
  std::vector<QVRTqmP2QMappingDomain*> m_faceDomains;  // per face rank - 1, not owning
  // Per face rank - 1: the face lies on the simple domain of a neighbour, not on a shared one,
  // and is mapped by projection on that domain.
  std::vector<unsigned char> m_onNeighbourDomain;
  std::vector<std::unique_ptr<QVRTqmP2QMappingDomain>> m_simpleDomains;
  std::vector<std::unique_ptr<QVRTqmP2QMappingDomain>> m_sharedList;

  /// The attributes this run attached, with their cells.
  std::vector<std::pair<QVRDylCell*, QVRDylAttributes*>> m_attached;
  QVRTqmRefHolder<QVRTqmP2QSubdivisionMappingOperator> m_mappingOperator;
};

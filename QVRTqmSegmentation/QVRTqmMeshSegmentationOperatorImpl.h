#pragma once

#include "QVRTqmBorderLoops.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "QVRTqmRefHolder.h"

#include "QVRMathBox.h"

#include <memory>
#include <vector>

class QVRTqmContourTrackingOperator;
class QVRTqmCurvatureOperator;
class QVRTqmMeshRegion;
class QVRTqmMeshRegionImpl;
class QVRTqmMeshTriangleAttribute;
class QVRTqmRegionAdjacencyGraph;

/// The segmentation pipeline shared by both mesh kinds. The two forms give the mesh access: how
/// vertices and triangles are visited, where the records are attached, and which regions,
/// operators and connexity are made.
///
/// Records: one QVRTqmMeshClusterElement per vertex (entry v - 1 of the pointer table serves
/// vertex v; numbers without vertex have none) and one QVRTqmMeshTriangleAttribute per triangle
/// number (entry t - 1), both attached to the mesh until the operator is deleted.
class QVRTqmMeshSegmentationOperatorImpl : public QVRTqmMeshSegmentationOperator {
public:
  ~QVRTqmMeshSegmentationOperatorImpl() override;

  void SetSharpAngle(double degrees) override { m_sharpAngle = degrees; }
  void SetClustersNumber(int clusters) override;
  void SetMaxRegionsAndDistance(int regions, double distance) override;
  void SetMinRegionArea(double area) override;
  void SetConnexityOutput(unsigned char output) override { m_connexityOutput = output; }
  QVRDylDiag Run() override;
  QVRDylDiag GetRegionsConnexity(QVRTqmMeshRegionsConnexity*& connexity) override;
  void DeactivateQuadricFitting() override { m_quadricFitting = 0; }
  int GetVertexElements(QVRTqmMeshClusterElement*& elements) override;
  void SetVerbose(unsigned char verbose) override { m_verbose = verbose; }
  int GetClusters(QVRTqmMeshCluster**& clusters) override;
  int GetSharpVertices(QVRRawCollPV*& vertices) override;
  int GetRegions(QVRRawCollPV*& regions) override;
  int GetBoundaryEdges(QVRListPtrQVRTqmMeshEdge*& edges) override;
  int GetContourTrackingResult(QVRListPtrQVRTqmMeshEdge*& edges) override;
  int GetFinalRegions(QVRRawCollPV*& regions) override;
  void SetOldCurvatureAlgorithm() override { m_oldCurvature = 1; }
  void StopAfterSharpVerticesDetection() override { m_stopAfterSharp = 1; }
  void StopAfterClustering() override { m_stopAfterClustering = 1; }
  void DeactivateRegionMerging() override { m_regionMerging = 0; }
  void ActivateContourTracking() override { m_contourTracking = 1; }
  void DeactivateFinalRegionsExtraction() override { m_extractFinalRegions = 0; }
  void SetArtefactsElimination(unsigned char eliminate) override { m_artefactElimination = eliminate; }

protected:
  QVRTqmMeshSegmentationOperatorImpl() = default;
  /// Construction steps after the form has stored its mesh: sizes, defaults, normalisation.
  void Initialise(int vertices, int triangles, const QVRMathBox& box);
  /// Frees what the operator holds; the forms call it first in their destructors, while their
  /// mesh and layers are alive.
  void Clear();
  void SetDiag(QVRDylDiag diag) { m_diag = diag; }
  QVRTqmMeshClusterElement* ElementOf(int v) const;
  QVRTqmMeshTriangleAttribute* RecordOf(int t) const;
  int GetTriangleRecordCount() const { return m_triangleRecordCount; }

  // Mesh access of the two forms.
  virtual const char* ClassName() const = 0;
  virtual const char* ElementsStepName() const = 0;
  virtual bool HasMesh() const = 0;
  /// The vertex numbers in increasing order and the bound of the numbers; 51 on failure.
  virtual QVRDylDiag ListVertices(std::vector<int>& vertices, int& bound) = 0;
  virtual void AttachVertex(int v, QVRTqmMeshClusterElement* element) = 0;
  /// Flags the elements of the vertices on a free border.
  virtual void MarkOpenVertices(const std::vector<int>& vertices) = 0;
  /// 0 when the triangles can be read, else the step's failure code.
  virtual QVRDylDiag CheckTriangleAccess() const = 0;
  virtual int TriangleBound() const = 0;
  virtual bool IsTriangle(int t) const = 0;
  /// Corners and the triangles across (a,b), (b,c), (c,a); 0 for none.
  virtual bool TriangleNeighbours(int t, int v[3], int n[3]) const = 0;
  virtual void UnitNormal(int t, double n[3]) const = 0;
  virtual void VertexPosition(int v, double p[3]) const = 0;
  virtual double TriangleArea(int t) const = 0;
  virtual void EdgeTriangles(int a, int b, int& t1, int& t2) const = 0;
  /// The index a boundary keeps for vertex v (a point number on a polygon).
  virtual int BoundaryIndex(int v) const = 0;
  virtual QVRDylDiag PrepareTriangleRecords() = 0;
  virtual void AttachTriangle(int t, QVRTqmMeshTriangleAttribute* record) = 0;
  virtual QVRTqmMeshRegionImpl* NewRegion(unsigned int label) = 0;
  virtual QVRTqmCurvatureOperator* NewCurvatureOperator() = 0;
  virtual QVRTqmRegionAdjacencyGraph* NewGraph(const QVRRawCollPV& regions, double minRegionArea,
                                               double sharpAngle) = 0;
  virtual QVRTqmContourTrackingOperator* NewContourTracking(QVRRawCollPV* regions,
                                                            QVRListPtrQVRTqmMeshEdge* boundaryEdges) = 0;
  virtual QVRDylDiag ScoreEdge(QVRTqmMeshEdge* edge) = 0;
  virtual QVRDylDiag BorderLoops(std::vector<QVRTqmBorderLoop>& loops) = 0;
  /// Point-cloud form: a sub-polygon per final region.
  virtual QVRDylDiag MakeSubPolygons() { return QVRDylDiag_OK; }
  /// The connexity over the final regions, taking over both lists, run (its result in
  /// `runDiag`); null when it cannot be made (the lists then stay the caller's).
  virtual QVRTqmMeshRegionsConnexity* NewConnexity(QVRRawCollPV* boundaries, QVRRawCollPV* vertices,
                                                  QVRDylDiag& runDiag) = 0;
  /// Detaches every record from the mesh.
  virtual void DetachRecords() = 0;

  QVRRawCollPV m_finalRegions;
  QVRTqmRefHolder<QVRTqmMeshRegionsConnexity> m_connexity;
  unsigned char m_oldCurvature = 0;

private:
  using Step = QVRDylDiag (QVRTqmMeshSegmentationOperatorImpl::*)();
  QVRDylDiag RunPipeline();
  bool RunStep(Step step, const char* name, const char* words, QVRDylDiag& diag);

  // Steps on vertices.
  QVRDylDiag BuildElementsList();
  QVRDylDiag DetectSharpVertices();
  /// Marks, afresh, the vertices on a free edge or on an edge whose triangles' normals have a dot
  /// product below `cosine`; returns their count.
  int MarkSharpVertices(double cosine);
  /// Replaces the curvature values (by element index) of the vertices within reach of a sharp
  /// vertex by those of their neighbours farther from it.
  void MendCurvaturesNearSharpVertices(std::vector<double>& k1, std::vector<double>& k2) const;
  QVRDylDiag ComputeCurvaturesOnVertices();
  QVRDylDiag RunCurvatureClustering();
  QVRDylDiag SeedClusters(int k);
  QVRDylDiag ReassignElements();
  int MergeNestedClusters();
  QVRDylDiag RebuildClusters(bool merged);
  QVRTqmMeshCluster* NearestCluster(const QVRTqmMeshClusterElement* element, const QVRTqmMeshCluster* skipped,
                                    double& distance) const;

  // Steps on triangles and regions.
  QVRDylDiag RunRegionGrowing();
  QVRDylDiag SeedRegions(std::vector<unsigned char>& visited, bool& sharpTriangles);
  void GrowRegion(QVRTqmMeshRegionImpl* region, int seed, std::vector<unsigned char>& visited);
  void Join(QVRTqmMeshRegionImpl* region, int t, std::vector<unsigned char>& visited);
  int AssignByClusters(std::vector<unsigned char>& visited);
  int AssignByNormals(std::vector<unsigned char>& visited);
  int AssignBySize(std::vector<unsigned char>& visited);
  QVRDylDiag RunRegionMergingStep() { return RunRegionMerging(m_regions, false); }
  QVRDylDiag RunRegionMerging(QVRRawCollPV& regions, bool artefactMode);
  QVRDylDiag RunExtractBoundaryEdges();
  /// Moves each triangle with two sides on one other region, across edges that are not sharp,
  /// into that region: the boundary no longer zigzags through a row of triangles. Returns the
  /// count moved.
  int StraightenRegionBorders();
  QVRDylDiag RunBoundariesStep();
  QVRDylDiag RunContourTracking();
  QVRDylDiag RunComputeRegionBoundaries();

  // Final regions.
  QVRDylDiag RunExtractFinalRegions();
  QVRDylDiag MarkFinalEdges();
  QVRDylDiag FloodFill(QVRRawCollPV& regions);
  QVRDylDiag DetectArtefacts(const QVRRawCollPV& regions);
  // Whether a vertex of the triangles lies on none of the sides they do not share.
  bool HasInnerVertex(const QVRRawCollint& triangles) const;
  QVRDylDiag EliminateArtefacts(QVRRawCollPV& regions);
  QVRDylDiag AdoptFinalRegions(QVRRawCollPV& regions);
  QVRDylDiag DropInnerEdges();
  void LinkChainsAtVertices();
  QVRDylDiag RunExtractBoundariesBetweenFinalRegions(QVRRawCollPV*& boundaries, QVRRawCollPV*& vertices);
  QVRDylDiag ExtractOpenBoundaries(QVRRawCollPV& boundaries, const QVRRawCollPV& vertices);
  QVRDylDiag ExtractClosedBoundaries(QVRRawCollPV& boundaries);
  void SideRegions(const QVRTqmMeshEdge* edge, QVRTqmMeshRegion*& first, QVRTqmMeshRegion*& second) const;
  QVRTqmMeshRegion* FinalRegionAcross(int t) const;
  void ForgetEdge(QVRTqmMeshEdge* edge);

  QVRDylDiag m_diag = QVRDylDiag_OK;
  bool m_runDone = false;
  int m_clustersNumber = 8;
  int m_elementCount = 0;
  int m_maxRegionsNumber = -1;
  double m_sharpAngle = 30.0;
  double m_sharpCosine = 0.0;
  double m_normalizationCoeff = 1.0;
  double m_minRegionArea = 0.0;
  unsigned char m_minAreaGiven = 0;
  std::vector<QVRTqmMeshCluster*> m_clusters;
  QVRTqmMeshClusterElement* m_elements = nullptr;
  std::vector<QVRTqmMeshClusterElement*> m_elementPointers;
  std::unique_ptr<QVRTqmMeshTriangleAttribute[]> m_triangleRecords;
  int m_triangleRecordCount = 0;
  QVRRawCollPV m_sharpVertices;
  QVRRawCollPV m_regions;
  QVRRawCollint m_boundaryVertices;
  QVRListPtrQVRTqmMeshEdge m_boundaryEdges;
  std::unique_ptr<QVRTqmCurvatureOperator> m_curvature;
  std::unique_ptr<QVRTqmContourTrackingOperator> m_contourTracker;
  unsigned char m_stopAfterSharp = 0;
  unsigned char m_stopAfterClustering = 0;
  unsigned char m_regionMerging = 1;
  unsigned char m_contourTracking = 0;
  unsigned char m_extractFinalRegions = 1;
  unsigned char m_artefactElimination = 1;
  unsigned char m_verbose = 1;
  unsigned char m_ownsElements = 1;
  unsigned char m_quadricFitting = 1;
  unsigned char m_connexityOutput = 1;
  double m_maxDistanceBetweenRegions = 1.0;
  bool m_elementsHandedOut = false;
};

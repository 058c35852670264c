#pragma once

#include "QVRTqmRegionAdjacencyGraph.h"

class QVRTqmLinkBetweenRegions;

/// The region adjacency graph over either mesh kind (QVRFyrPolygon or QVRIPolyMesh); the two
/// differ only in how the vertices of a set of triangles are read.
template <class Mesh>
class QVRTqmRegionAdjacencyGraphImpl final : public QVRTqmRegionAdjacencyGraph {
public:
  QVRTqmRegionAdjacencyGraphImpl(Mesh* mesh, const QVRRawCollPV& regions, double minRegionArea, double sharpAngle);
  ~QVRTqmRegionAdjacencyGraphImpl() override;

  void SetNormalizationCoeff(double coefficient) override { m_coefficient = coefficient; }
  void SetMaxRegionsAndDistance(int wanted, double maxDistance) override;
  void SetPartialMode() override { m_partialMode = 1; }
  void AddLink(QVRTqmMeshRegionImpl* first, QVRTqmMeshRegionImpl* second) override;
  QVRDylDiag Run() override;
  int GetRegions(QVRRawCollPV& regions) override;
  void SetVerbose(unsigned char verbose) override { m_verbose = verbose; }
  void DeactivateQuadricFitting() override { m_quadricMode = 0; }

private:
  QVRDylDiag RunNormalMode();
  QVRDylDiag RunPartialMode();
  QVRDylDiag ComputeLinkWeights();
  QVRDylDiag FitRegion(QVRTqmMeshRegionImpl* region);
  QVRDylDiag ComputeWeight(QVRTqmLinkBetweenRegions* link);
  QVRDylDiag MergeRegions(QVRTqmLinkBetweenRegions* link, bool partial);
  QVRDylDiag MoveLinks(QVRTqmMeshRegionImpl* absorbed, QVRTqmMeshRegionImpl* survivor);
  /// The non-null link of smallest weight (first on ties) among those the filter accepts; null
  /// when none weighs less than the largest float.
  template <class Accept>
  QVRTqmLinkBetweenRegions* FindSmallest(Accept accept) const;
  void ForgetRegion(QVRTqmMeshRegionImpl* region);
  void ForgetLink(QVRTqmLinkBetweenRegions* link);
  void PrintLimits() const;
  const char* ClassName() const;

  int m_diag = 0;
  Mesh* m_mesh;
  QVRRawCollPV m_regions;
  int m_inputRegions;
  int m_currentRegions;
  int m_artefacts = 0;
  double m_minRegionArea;
  double m_coefficient = 1.0;
  double m_sharpAngle;
  double m_maxDistance = 0.5;
  int m_wantedRegions = 20;
  unsigned char m_verbose = 1;
  unsigned char m_partialMode = 0;
  unsigned char m_quadricMode = 1;
  QVRRawCollPV m_links;
};

using QVRTqmRegionAdjacencyGraphImpl_FyrPoly = QVRTqmRegionAdjacencyGraphImpl<QVRFyrPolygon>;
using QVRTqmRegionAdjacencyGraphImpl_PolyMesh = QVRTqmRegionAdjacencyGraphImpl<QVRIPolyMesh>;

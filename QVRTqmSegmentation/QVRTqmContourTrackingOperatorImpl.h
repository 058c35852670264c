#pragma once

#include "QVRTqmContourTrackingOperator.h"

#include <unordered_map>

class QVRTqmMeshClusterElement;
class QVRTqmMeshRegionImpl;
class QVRTqmMeshTriangleAttribute;

/// The contour tracking over either mesh kind; Mesh is a small access object over a point-cloud
/// polygon or over a poly mesh with its two layers.
template <class Mesh>
class QVRTqmContourTrackingOperatorImpl final : public QVRTqmContourTrackingOperator {
public:
  QVRTqmContourTrackingOperatorImpl(const Mesh& mesh, QVRRawCollPV* regions, QVRListPtrQVRTqmMeshEdge* boundaryEdges);
  ~QVRTqmContourTrackingOperatorImpl() override;

  void SetCurvatureOperator(QVRTqmCurvatureOperator* curvature) override { m_curvature = curvature; }
  QVRDylDiag Run() override;
  int GetResult(QVRListPtrQVRTqmMeshEdge*& edges) override;
  void SetVerbose(unsigned char verbose) override { m_verbose = verbose; }

private:
  QVRDylDiag RemoveUncorrectedBoundaryEdges();
  QVRDylDiag CreateOpenCBEList();
  QVRDylDiag LinkOpenCBEs();
  QVRDylDiag CreateInitialPEs();
  QVRDylDiag CreatePEsOfVertex(QVRTqmMeshClusterElement* element, QVRTqmMeshEdge* openCBE);
  QVRDylDiag EnsureDirections(QVRTqmMeshClusterElement* element);
  QVRDylDiag TrackContours();
  QVRDylDiag AcceptPE(QVRTqmMeshEdge* p, bool& stop);
  QVRDylDiag JoinChain(QVRTqmMeshEdge* p, int x, QVRTqmMeshClusterElement* es, QVRTqmMeshClusterElement* ex,
                       bool& stop);
  QVRDylDiag MeetEnd(QVRTqmMeshEdge* p, int x, QVRTqmMeshClusterElement* es, QVRTqmMeshClusterElement* ex);
  QVRDylDiag WithdrawPEs(QVRTqmMeshClusterElement* element, const QVRTqmMeshEdge* kept);
  QVRDylDiag CloseIfLinked(QVRTqmMeshEdge* edge);
  QVRDylDiag ConvertFreeBordersToCBE();
  QVRDylDiag CorrectOpenCBE();
  void ReleaseEdges();
  /// The PE leaves the operator's list and the PE lists of both its ends, and is deleted.
  void DeletePE(QVRTqmMeshEdge* pe);
  void AppendPE(QVRTqmMeshEdge* pe);
  QVRTqmMeshEdge* FindCheapestPE(bool& anyPE) const;
  void PrintPasses() const;

  int m_diag = 0;
  Mesh m_mesh;
  QVRRawCollPV* m_regions;
  QVRListPtrQVRTqmMeshEdge* m_boundaryEdges;
  QVRListPtrQVRTqmMeshEdge m_openCBEs;
  QVRListPtrQVRTqmMeshEdge m_pes;
  unsigned char m_verbose = 1;
  QVRTqmCurvatureOperator* m_curvature = nullptr;
  std::unordered_map<const QVRTqmMeshEdge*, int> m_pePosition;  // 1-based entry in m_pes
  int m_passes = 0;
};

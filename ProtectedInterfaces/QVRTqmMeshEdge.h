#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRListPtr.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmMeshClusterElement;
class QVRTqmPolyMeshVertexPAttributeLayer;

/// Edge between two vertices of a segmented mesh, used as a region boundary edge (CBE), as an
/// open CBE (a boundary chain whose end is still free) and as a candidate prolongation of an open
/// CBE (PE). Its extremities are stored in increasing order. Along a chain, the previous CBE is
/// the neighbour on the side of the first extremity and the next CBE the one on the side of the
/// second. The edge owns none of the edges it points to; whoever creates an edge deletes it.
///
/// Scores are angles in degrees, -1.0 until computed. The vertex elements at the ends are read
/// from the polygon's vertex attributes or from a vertex layer of a poly mesh.
class QVRTQM_API QVRTqmMeshEdge {
public:
  /// Stores min(a, b), then max(a, b).
  QVRTqmMeshEdge(int a, int b);
  QVRTqmMeshEdge(const QVRTqmMeshEdge& other) = default;
  QVRTqmMeshEdge& operator=(const QVRTqmMeshEdge& other) = default;
  /// Forgets the edges it points to; deletes nothing.
  virtual ~QVRTqmMeshEdge();

  void GetExtremities(int& first, int& second) const { first = m_first; second = m_second; }
  int GetFirstExtremity() const { return m_first; }
  int GetSecondExtremity() const { return m_second; }
  /// Same first and same second extremity; false for null.
  bool HasSameExtremities(const QVRTqmMeshEdge* other) const;

  double GetScore() const { return m_score; }
  double GetPEScore() const { return m_peScore; }
  QVRTqmMeshEdge* GetPreviousCBE() const { return m_previous; }
  void SetPreviousCBE(QVRTqmMeshEdge* edge) { m_previous = edge; }
  QVRTqmMeshEdge* GetNextCBE() const { return m_next; }
  void SetNextCBE(QVRTqmMeshEdge* edge) { m_next = edge; }
  /// The open CBE this edge was last scored against as a PE; null before.
  QVRTqmMeshEdge* GetOpenCBERef() const { return m_openCbeRef; }

  // Flags, read as 0 or 1; a setter taking a flag sets it for non-zero and clears it for zero.
  unsigned char IsOpenEdge() const { return Bit(kOpenEdge); }
  void SetOpenEdge(unsigned char open) { SetBit(kOpenEdge, open); }
  unsigned char IsCorrectBoundary() const { return Bit(kCorrectBoundary); }
  /// Sets the flag (it is never cleared).
  void SetCorrectBoundary() { SetBit(kCorrectBoundary, 1); }
  unsigned char IsOpenCBE() const { return Bit(kOpenCBE); }
  void SetOpenCBE(unsigned char open) { SetBit(kOpenCBE, open); }
  unsigned char HasBeenVisited() const { return Bit(kVisited); }
  void SetVisited(unsigned char visited) { SetBit(kVisited, visited); }

  /// Elements of the first / second extremity; null for a null mesh or layer or a vertex without
  /// element.
  QVRTqmMeshClusterElement* GetFirstAttribute(QVRFyrPolygon* polygon) const;
  QVRTqmMeshClusterElement* GetFirstAttribute(QVRTqmPolyMeshVertexPAttributeLayer* layer) const;
  QVRTqmMeshClusterElement* GetSecondAttribute(QVRFyrPolygon* polygon) const;
  QVRTqmMeshClusterElement* GetSecondAttribute(QVRTqmPolyMeshVertexPAttributeLayer* layer) const;
  void GetExtremitiesAttributes(QVRFyrPolygon* polygon, QVRTqmMeshClusterElement*& first,
                                QVRTqmMeshClusterElement*& second) const;
  void GetExtremitiesAttributes(QVRTqmPolyMeshVertexPAttributeLayer* layer, QVRTqmMeshClusterElement*& first,
                                QVRTqmMeshClusterElement*& second) const;

  /// Angle score of the edge (0..90 degrees: how far the edge runs from the principal curvature
  /// directions at its ends, corrected by the curvature contrast across it); sets the correct-
  /// boundary flag when the score is at most 10. 0; 1 without mesh (or layer); 51 when an end
  /// element, its curvature directions or an opposite element is missing; 50 for a border edge
  /// or a term out of range (after "WARNING: ..." lines). The score is written before the range
  /// checks.
  QVRDylDiag ComputeScore(QVRFyrPolygon* polygon);
  QVRDylDiag ComputeScore(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* layer);
  /// Scores this edge as a prolongation of `openCBE`: the angle score plus 2 (180 - alpha), alpha
  /// being the angle in degrees at their common vertex (straight on adds 0). Records `openCBE` as
  /// the edge's open-CBE reference first. 1 without mesh, layer or open CBE; else the result of
  /// ComputeScore (the PE score is set only on success).
  QVRDylDiag EvalPE(QVRFyrPolygon* polygon, QVRTqmMeshEdge* openCBE);
  QVRDylDiag EvalPE(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* layer, QVRTqmMeshEdge* openCBE);

private:
  static constexpr unsigned char kOpenEdge = 1u << 0;
  static constexpr unsigned char kCorrectBoundary = 1u << 1;
  static constexpr unsigned char kOpenCBE = 1u << 2;
  static constexpr unsigned char kVisited = 1u << 3;
  unsigned char Bit(unsigned char bit) const { return (m_flags & bit) ? 1 : 0; }
  void SetBit(unsigned char bit, unsigned char on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
  friend class QVRTqmMeshEdgeScoring;

  int m_first;
  int m_second;
  double m_score = -1.0;
  double m_peScore = -1.0;
  QVRTqmMeshEdge* m_previous = nullptr;
  QVRTqmMeshEdge* m_next = nullptr;
  QVRTqmMeshEdge* m_openCbeRef = nullptr;
  unsigned char m_flags = 0;
};

QVR_DECLARE_LISTPTR(QVRTqmMeshEdge);

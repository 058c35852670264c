#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshEdge.h"
#include "QVRTqmPolyMeshAttribute.h"

#include "QVRFyrAttribute.h"
#include "QVRMathVector.h"

#include <memory>

class QVRTqmMeshCluster;

/// Working record of one vertex of a segmented mesh: its curvature values and directions, its
/// curvature cluster, state flags and three lists of mesh edges (CBE: confirmed boundary edges
/// ending here; open CBE: boundary edges whose chain is still free here; PE: candidate edges that
/// could prolong an open CBE from here). Attached to the vertex of a point-cloud polygon (as a
/// QVRFyrAttribute) or kept in a vertex layer of a poly mesh (as a QVRTqmPolyMeshAttribute).
///
/// The element owns its direction vectors and its three lists, never the edges in them nor its
/// cluster. A copy duplicates the directions and the lists (the edges stay shared).
class QVRTQM_API QVRTqmMeshClusterElement : public QVRFyrAttribute, public QVRTqmPolyMeshAttribute {
public:
  /// Vertex -1, values 0.
  QVRTqmMeshClusterElement();
  QVRTqmMeshClusterElement(int vertexNum, double k1, double k2);
  QVRTqmMeshClusterElement(const QVRTqmMeshClusterElement& other);
  QVRTqmMeshClusterElement& operator=(const QVRTqmMeshClusterElement& other);
  ~QVRTqmMeshClusterElement() override;
  const char* GetMetaClass() const override { return "QVRTqmMeshClusterElement"; }
  std::size_t GetStaticMemoryBytes() const override { return sizeof(*this); }

  void SetCurvatureValues(double k1, double k2);
  void GetData(double& k1, double& k2) const;
  /// Copies both directions and sets the has-directions flag.
  void SetCurvatureDirections(const QVRMathVector& first, const QVRMathVector& second);
  /// The element's own vectors; both null before SetCurvatureDirections.
  void GetCurvatureDirections(const QVRMathVector*& first, const QVRMathVector*& second) const;
  int GetVertexNum() const { return m_vertexNum; }
  void SetVertexNum(int vertexNum) { m_vertexNum = vertexNum; }
  QVRTqmMeshCluster* GetContainingCluster() const { return m_cluster; }
  void SetContainingCluster(QVRTqmMeshCluster* cluster) { m_cluster = cluster; }

  // Flags, read as 0 or 1. A setter taking a flag sets it for non-zero and clears it for zero,
  // unless said otherwise.
  unsigned char IsSharp() const { return Bit(kSharp); }
  void SetSharp(unsigned char sharp) { SetBit(kSharp, sharp); }
  /// The vertex lies on a free border of the mesh.
  unsigned char IsOpenVertex() const { return Bit(kOpenVertex); }
  /// Sets the flag (it is never cleared).
  void SetOpenVertex() { SetBit(kOpenVertex, 1); }
  unsigned char IsOnSharpEdge() const { return Bit(kOnSharpEdge); }
  void SetOnSharpEdge(unsigned char on) { SetBit(kOnSharpEdge, on); }
  unsigned char HasCurvatureDirections() const { return Bit(kHasDirections); }
  unsigned char IsOnFinalCBE() const { return Bit(kOnFinalCBE); }
  void SetOnFinalCBE(unsigned char on) { SetBit(kOnFinalCBE, on); }
  unsigned char IsFiltered() const { return Bit(kFiltered); }
  /// Sets the flag for non-zero; zero leaves it unchanged.
  void SetFiltered(unsigned char filtered) { if (filtered) SetBit(kFiltered, 1); }
  unsigned char GetTempFlag() const { return Bit(kTempFlag); }
  void SetTempFlag(unsigned char mark) { SetBit(kTempFlag, mark); }

  /// Counts one more chain edge accepted at the vertex.
  void AddCBERef() { ++m_cbeRefCount; }
  /// The vertex's chain is closed: more than one chain edge was accepted here.
  bool IsCBEClosed() const { return m_cbeRefCount > 1; }

  // Edge lists. Append creates the list when missing (repeats allowed); Remove drops the first
  // occurrence (nothing for null or a missing list); RemoveAll deletes the list; Get gives the
  // list (null when missing) and its size.
  void AppendCBE(QVRTqmMeshEdge* edge) { Append(m_cbe, edge); }
  void AppendOpenCBE(QVRTqmMeshEdge* edge) { Append(m_openCbe, edge); }
  void AppendPE(QVRTqmMeshEdge* edge) { Append(m_pe, edge); }
  void RemoveCBE(QVRTqmMeshEdge* edge) { Remove(m_cbe, edge); }
  void RemoveOpenCBE(QVRTqmMeshEdge* edge) { Remove(m_openCbe, edge); }
  void RemovePE(QVRTqmMeshEdge* edge) { Remove(m_pe, edge); }
  void RemoveAllCBE() { m_cbe.reset(); }
  void RemoveAllOpenCBE() { m_openCbe.reset(); }
  void RemoveAllPE() { m_pe.reset(); }
  int GetCBEList(QVRListPtrQVRTqmMeshEdge*& list) const { return Get(m_cbe, list); }
  int GetOpenCBEList(QVRListPtrQVRTqmMeshEdge*& list) const { return Get(m_openCbe, list); }
  int GetPEList(QVRListPtrQVRTqmMeshEdge*& list) const { return Get(m_pe, list); }
  /// Size of the list, 0 when missing.
  int HasCBE() const { return m_cbe ? m_cbe->Size() : 0; }
  int HasOpenCBE() const { return m_openCbe ? m_openCbe->Size() : 0; }
  bool LocateCBE(const QVRTqmMeshEdge* edge) const { return m_cbe && m_cbe->Locate(edge) > 0; }
  bool LocateOpenCBE(const QVRTqmMeshEdge* edge) const { return m_openCbe && m_openCbe->Locate(edge) > 0; }
  /// First edge of the list; null when missing or empty.
  QVRTqmMeshEdge* GetFirstCBE() const { return First(m_cbe); }
  QVRTqmMeshEdge* GetFirstOpenCBE() const { return First(m_openCbe); }
  /// First edge of the list other than `edge`; null when none.
  QVRTqmMeshEdge* GetAnotherCBE(const QVRTqmMeshEdge* edge) const { return Another(m_cbe, edge); }
  QVRTqmMeshEdge* GetAnotherOpenCBE(const QVRTqmMeshEdge* edge) const { return Another(m_openCbe, edge); }
  /// First edge of the CBE list, then of the open-CBE list, with `vertexNum` as either extremity
  /// (the PE list is not searched); null when none.
  QVRTqmMeshEdge* ExistsEdge(int vertexNum) const;

private:
  using EdgeList = std::unique_ptr<QVRListPtrQVRTqmMeshEdge>;
  static constexpr unsigned char kSharp = 1u << 0;
  static constexpr unsigned char kOpenVertex = 1u << 1;
  static constexpr unsigned char kOnSharpEdge = 1u << 2;
  static constexpr unsigned char kHasDirections = 1u << 3;
  static constexpr unsigned char kOnFinalCBE = 1u << 4;
  static constexpr unsigned char kFiltered = 1u << 5;
  static constexpr unsigned char kTempFlag = 1u << 6;

  unsigned char Bit(unsigned char bit) const { return (m_flags & bit) ? 1 : 0; }
  void SetBit(unsigned char bit, unsigned char on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
  static void Append(EdgeList& list, QVRTqmMeshEdge* edge);
  static void Remove(EdgeList& list, QVRTqmMeshEdge* edge);
  static int Get(const EdgeList& list, QVRListPtrQVRTqmMeshEdge*& out);
  static QVRTqmMeshEdge* First(const EdgeList& list);
  static QVRTqmMeshEdge* Another(const EdgeList& list, const QVRTqmMeshEdge* edge);
  static EdgeList CopyList(const EdgeList& list);

  int m_vertexNum = -1;
  double m_k1 = 0.0;
  double m_k2 = 0.0;
  std::unique_ptr<QVRMathVector> m_firstDirection;
  std::unique_ptr<QVRMathVector> m_secondDirection;
  QVRTqmMeshCluster* m_cluster = nullptr;
  EdgeList m_cbe;
  EdgeList m_openCbe;
  EdgeList m_pe;
  int m_cbeRefCount = 0;
  unsigned char m_flags = 0;
};

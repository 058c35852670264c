#pragma once

#include "QVRDylCellStore.h"
#include "QVRDylDiag.h"
#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylLists.h"
#include "QVRDylMeshBase.h"
#include "QVRDylVertex.h"
#include "QVRMathPoint.h"

/// Subdivision base mesh: an indexed store of vertices, directed edges (lone edges allowed) and
/// faces of three or more edges, each edge bounding at most two faces.
///
/// Lists: GetVertices, GetEdges and GetFaces hand out lists owned by the mesh (never freed by the
/// caller). Each call refreshes its list to the live cells in creation order; removals keep the
/// order of the others. Between two calls a list keeps its content: entries removed meanwhile stay
/// in it (IsRemoved() true) and new cells are missing until the next call.
///
/// Cell lifetime: a removed cell is detached at once but freed only by PurgeRemovedCells or by the
/// mesh's destruction. No operation of the mesh purges on its own, so every cell address met
/// during a call stays valid; the owner of the mesh purges at a point where no caller keeps cells.
///
/// Refusals: Create*, Remove* and CopyFaces leave the mesh unchanged when they refuse; the reason
/// is given by GetLastDiag (also after a success: 0) and printed on the debug stream.
class QVRDylMesh : public QVRDylMeshBase {
public:
  /// Edges shorter than this (model units) make CheckValidity report QVRDylDiag_EdgeLenghtMin.
  static constexpr double kMinEdgeLength = 1e-9;

  QVRDylMesh();
  /// Copy of the live vertices, edges and faces of `source`: positions, values, edge directions
  /// and tags, face loops; not the ranks and attributes.
  explicit QVRDylMesh(const QVRDylMesh& source);
  QVRDylMesh& operator=(const QVRDylMesh&) = delete;

  /// New vertex; null for a non-finite point (QVRDylDiag_InvalidPoint).
  QVRDylVertex* CreateVertex(const QVRMathPoint& point);
  /// New lone edge from start to end; null for a null vertex (55) or one that is not a live
  /// vertex of this mesh (QVRDylDiag_CellNotInMesh). Both ends may be one vertex.
  QVRDylEdge* CreateEdge(QVRDylVertex* start, QVRDylVertex* end);
  /// New face bounded by the loop, in list order: the face runs from edge 1 to edge 2 and so on,
  /// each edge taken in whichever direction chains it to its neighbours. Null when refused:
  /// fewer than three entries (QVRDylDiag_TooFewEdges), a null entry (54), an edge not live in this
  /// mesh (QVRDylDiag_CellNotInMesh), an edge from a vertex to itself (QVRDylDiag_DegenerateEdge),
  /// an edge listed twice (QVRDylDiag_RepeatedEdge), consecutive edges that share no vertex or a
  /// loop that does not come back to its start (QVRDylDiag_OpenLoop), an edge that already has two
  /// faces (QVRDylDiag_EdgeHasTwoFaces), an edge whose face runs along it the same way as the new
  /// face would (QVRDylDiag_OrientationClash). A loop through one vertex twice is accepted
  /// (Check reports it).
  QVRDylFace* CreateFace(const QVRListPtrQVRDylEdge& loop);
  QVRDylDiag GetLastDiag() const { return m_lastDiag; }
  QVRDylDiag GetLastDiagnostic() const { return m_lastDiag; }

  /// The live cells in creation order (see Lists above); returns their number.
  int GetVertices(QVRListPtrQVRDylVertex*& out);
  int GetEdges(QVRListPtrQVRDylEdge*& out);
  int GetFaces(QVRListPtrQVRDylFace*& out);
  int GetNbVertices() const { return m_vertices.live; }
  int GetNbEdges() const { return m_edges.live; }
  int GetNbFaces() const { return m_faces.live; }
  /// Non-zero when no edge has exactly one face (an empty mesh is closed).
  int IsClosed() const;

  /// Removes the face; its edges stay. The caller's pointer is set to null on success.
  /// Refused: null (QVRDylDiag_FaceRefused), not live in this mesh (QVRDylDiag_CellNotInMesh).
  QVRDylDiag RemoveFace(QVRDylFace*& face);
  /// Removes the edge with the faces it bounds; null on success. Refused: null (54), not live here.
  QVRDylDiag RemoveEdge(QVRDylEdge*& edge);
  /// Removes the vertex with its edges and their faces; null on success. Refused: null (55), not
  /// live here.
  QVRDylDiag RemoveVertex(QVRDylVertex*& vertex);
  /// Collapses the edge at 1-based `position` of the edge list as last handed out by GetEdges:
  /// its end vertex merges into its start vertex, which moves to the midpoint; a triangle on the
  /// edge disappears and its two other edges become one; a larger face loses the edge. The second
  /// argument is not read. Returns 0, or a non-zero QVRDylDiag with the mesh unchanged: a position
  /// outside the list or a removed edge (QVRDylDiag_CellNotInMesh), a missing end (55), an edge
  /// from a vertex to itself (QVRDylDiag_DegenerateEdge), or a collapse that would join two
  /// borders, fold a face onto itself or join two edges not bounding one triangle of the edge
  /// (QVRDylDiag_CollapseRefused).
  int CollapseEdge(int position, int flag);
  /// The earliest-made live edge directed from start to end, or null.
  QVRDylEdge* FindEdge(const QVRDylVertex* start, const QVRDylVertex* end) const;
  /// Adds copies of the listed faces of another mesh with their edges and vertices (cells shared
  /// by listed faces are copied once; edge directions, tags, values and positions are kept).
  /// Null and removed entries are skipped. Refused: a face of this mesh (QVRDylDiag_SameMesh).
  QVRDylDiag CopyFaces(const QVRListPtrQVRDylFace& faces);
  /// CopyFaces that also tells what became of each copied cell: the lists are emptied, then
  /// `fromVertices[i]` of the other mesh became `toVertices[i]` here, and likewise for the edges,
  /// in the order the copies were made. Mode 2 (the only one): every copy is a new cell, none is
  /// merged with a cell already here. Refused: another mode (QVRDylDiag_UnexpectedConfiguration),
  /// a face of this mesh (QVRDylDiag_SameMesh); the mesh and the lists are then unchanged.
  QVRDylDiag AdvancedAddFaces(const QVRListPtrQVRDylFace& faces, int mode, QVRListPtrQVRDylVertex& fromVertices,
                              QVRListPtrQVRDylVertex& toVertices, QVRListPtrQVRDylEdge& fromEdges,
                              QVRListPtrQVRDylEdge& toEdges);
  /// Frees the removed cells. Invalidates every pointer to them, and the lists handed out before.
  void PurgeRemovedCells();

  /// Structural check; 0 when sound, else the first defect met (edges in creation order, then
  /// faces): an edge without a live end (55), an edge and a face that do not refer to each other
  /// (QVRDylDiag_DanglingReference), two faces running along their shared edge the same way
  /// (QVRDylDiag_InconsistentOrientation), a face through one vertex twice
  /// (QVRDylDiag_RepeatedVertexInFace).
  QVRDylDiag Check() const;
  /// Quality check; 0 when sound, else QVRDylDiag_InvalidValenceTwoVertex for an inner vertex with
  /// two edges (looked for first), then QVRDylDiag_EdgeLenghtMin for an edge shorter than
  /// kMinEdgeLength.
  QVRDylDiag CheckValidity() const;

protected:
  ~QVRDylMesh() override;

private:
  friend class QVRDylEdge;
  friend class QVRDylVertex;
  friend class QVRMeshValidity;

  unsigned long GetTopologyStamp() const { return m_topologyStamp; }
  void TouchTopology() { ++m_topologyStamp; }
  QVRDylDiag Refuse(const char* operation, QVRDylDiag diag);
  bool Owns(const QVRDylCell* cell) const { return cell && cell->GetMesh() == this && !cell->IsRemoved(); }

  QVRDylVertex* NewVertex(const QVRMathPoint& point);
  QVRDylEdge* NewEdge(QVRDylVertex* start, QVRDylVertex* end);
  QVRDylFace* NewFace(const std::vector<QVRDylEdge*>& edges, const std::vector<unsigned char>& forward);
  QVRDylDiag OrientLoop(const QVRListPtrQVRDylEdge& loop, std::vector<unsigned char>& forward) const;
  QVRDylDiag CheckLoopEdges(const QVRListPtrQVRDylEdge& loop) const;
  void DetachFace(QVRDylFace* face);
  void DetachEdge(QVRDylEdge* edge);
  void DetachVertex(QVRDylVertex* vertex);
  void CopyFrom(const QVRDylMesh& source);
  /// New cells carrying the position, value, direction and tag of cells of another mesh.
  QVRDylVertex* CloneVertex(const QVRDylVertex* source);
  QVRDylEdge* CloneEdge(const QVRDylEdge* source, QVRDylVertex* start, QVRDylVertex* end);

  // Edge collapse (QVRDylMesh_Collapse.cpp).
  QVRDylDiag CanCollapse(const QVRDylEdge* edge) const;
  void DoCollapse(QVRDylEdge* edge);
  void MergeEdgeInto(QVRDylEdge* from, QVRDylEdge* into, QVRDylVertex* gone, QVRDylVertex* kept);
  void DropEdgeFromFace(QVRDylFace* face, QVRDylEdge* edge);

  QVRDylCellStore<QVRDylVertex> m_vertices;
  QVRDylCellStore<QVRDylEdge> m_edges;
  QVRDylCellStore<QVRDylFace> m_faces;
  unsigned long m_topologyStamp = 1;
  QVRDylDiag m_lastDiag = QVRDylDiag_OK;
};

/// New empty mesh with one reference (the caller releases it).
QVRDylMesh* QVRDylCreateMesh();
/// New copy of `source` (see the copy constructor) with one reference; the flag is not read.
/// Null for a null source.
QVRDylMesh* QVRDylCreateMesh(const QVRDylMesh* source, int flag);

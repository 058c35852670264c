#pragma once

#include <vector>

#include "QVRDylCell.h"
#include "QVRDylLists.h"
#include "QVRMathVector.h"

/// Face of a base mesh: a closed loop of three or more edges. Numbering is 1-based: edge k runs
/// from vertex k to vertex k+1 in the face's orientation (edge n back to vertex 1), whatever the
/// edge's own direction. Accessors answer null (or 0) for a number outside 1..GetNbEdges().
class QVRDylFace : public QVRDylCell {
public:
  int GetNbEdges() const { return m_edges.Size(); }
  int GetNbVertices() const { return m_edges.Size(); }
  QVRDylEdge* GetEdge(int k) const;
  /// The face's own edge loop (owned by the face, not to be changed or freed); returns its size.
  int GetEdges(QVRListPtrQVRDylEdge*& out) const;
  /// Corner k: the start of edge k in the face's orientation.
  QVRDylVertex* GetVertex(int k) const;
  /// 1-based number of the first corner that is the vertex; 0 when the face does not hold it.
  int GetVertexRank(const QVRDylVertex* vertex) const;
  /// The face across edge k, or null on a border.
  QVRDylFace* GetNeighbourFace(int k) const;
  QVRDylFace* GetAdjacentFace(int k) const { return GetNeighbourFace(k); }
  /// Twice the face's vector area, summed over the fan from corner 1: its normal times twice its
  /// area for a planar face, zero for a face without area.
  QVRMathVector AreaVector() const;
  /// Non-zero for a face of four edges.
  int IsQuad() const { return m_edges.Size() == 4 ? 1 : 0; }

private:
  friend class QVRDylMesh;
  friend class QVRDylEdge;
  friend class QVRDylVertex;
  QVRDylFace(QVRDylMesh* mesh, int identifier) : QVRDylCell(mesh, identifier) {}
  ~QVRDylFace() override = default;

  /// 0-based position of the edge in the loop, -1 when absent.
  int IndexOf(const QVRDylEdge* edge) const;
  /// Corner at 0-based position i (start of edge i in the face's orientation).
  QVRDylVertex* CornerAt(int i) const;
  int Next(int i) const { return i + 1 == m_edges.Size() ? 0 : i + 1; }
  int Prev(int i) const { return i == 0 ? m_edges.Size() - 1 : i - 1; }

  mutable QVRListPtrQVRDylEdge m_edges;
  /// Per edge: 1 when the face runs along the edge's own direction.
  std::vector<unsigned char> m_forward;
};

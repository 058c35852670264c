#pragma once

#include <vector>

#include "QVRDylCell.h"
#include "QVRDylLists.h"
#include "QVRMathPoint.h"

/// Vertex of a base mesh. The lists it hands out belong to the vertex: they are refreshed by each
/// call that hands them out, so a list taken before an edit keeps its old content.
class QVRDylVertex : public QVRDylCell {
public:
  void GetPoint(QVRMathPoint& out) const { out = m_point; }
  const QVRMathPoint& GetPoint() const { return m_point; }
  /// Moves the vertex. A non-finite coordinate is refused (QVRDylDiag_InvalidPoint, vertex unchanged).
  QVRDylDiag SetPoint(const QVRMathPoint& point);
  /// The three coordinates (owned by the vertex).
  const double* GetCoordinates() const { return m_point.GetCoordinates(); }
  /// Same as SetPoint; null is refused (1).
  QVRDylDiag SetCoordinates(const double* xyz);
  /// Position at a subdivision level: none is stored, so always null (the caller then takes
  /// GetPoint).
  const double* GetPositionAtLevel(int /*level*/, int /*flag*/) const { return nullptr; }

  double GetValue() const { return m_value; }
  void SetValue(double value) { m_value = value; }

  /// The edges at the vertex in fan order; returns their number (the valence). Each fan of faces
  /// turns counter-clockwise about the face normals (from the edge leaving the vertex in a face to
  /// the edge entering it). A fan bounded by border edges starts at the border edge whose face
  /// leaves the vertex along it and ends at the other border edge. Border fans come first, then
  /// closed fans, each started at its earliest-made edge; edges without a face come last, in
  /// creation order.
  int GetEdges(QVRListPtrQVRDylEdge*& out) const;
  /// Same list as GetEdges.
  int GetEdgeList(QVRListPtrQVRDylEdge*& out) const { return GetEdges(out); }
  int GetIncidentEdges(QVRListPtrQVRDylEdge*& out) const { return GetEdges(out); }
  /// The faces at the vertex in the fan order of GetEdges, each once; returns their number.
  int GetIncidentFaces(QVRListPtrQVRDylFace*& out) const;
  /// Empties the caller's list and fills it with the faces of GetIncidentFaces; returns the count.
  int GetFaces(QVRListPtrQVRDylFace& out) const;
  int GetValence() const { return static_cast<int>(m_edges.size()); }
  int GetNbEdges() const { return GetValence(); }

  /// True when one of its edges has exactly one face.
  bool IsOnBorder() const;
  /// True when it has edges and every one of them has two faces.
  bool IsInner() const;
  /// Compatible: the faces at the vertex form at most one fan, consecutive faces run along their
  /// shared edge in opposite directions, and no face passes twice through the vertex. Sets the
  /// caller's flag to false when not compatible (never sets it to true); returns the answer.
  bool IsCompatible(bool& compatible) const;

private:
  friend class QVRDylMesh;
  QVRDylVertex(QVRDylMesh* mesh, int identifier, const QVRMathPoint& point)
      : QVRDylCell(mesh, identifier), m_point(point) {}
  ~QVRDylVertex() override = default;

  /// Recomputes the fans when the mesh's topology changed since the last computation.
  void RefreshFans() const;
  void WalkFan(QVRDylEdge* edge, QVRDylFace* face, std::vector<unsigned char>& visited) const;

  QVRMathPoint m_point;
  double m_value = 0.0;
  /// Edges at the vertex, in creation order.
  std::vector<QVRDylEdge*> m_edges;

  mutable QVRListPtrQVRDylEdge m_ring;
  mutable QVRListPtrQVRDylFace m_ringFaces;
  mutable unsigned long m_ringStamp = 0;
  mutable int m_nbFans = 0;
  mutable bool m_fansConsistent = true;
};

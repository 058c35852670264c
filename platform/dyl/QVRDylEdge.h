#pragma once

#include "QVRDylCell.h"

class QVRDylFace;
class QVRDylVertex;

/// Edge of a base mesh: directed from its start vertex to its end vertex, independently of the
/// faces, and bounding up to two faces. An edge with no face is a lone edge.
class QVRDylEdge : public QVRDylCell {
public:
  /// Tag of every edge with exactly one face; the mesh keeps it as faces come and go.
  static constexpr short kBorderTag = 999;

  /// Start vertex: of the edge itself (null face), or in the orientation of that face. Null for a
  /// face the edge does not bound.
  QVRDylVertex* GetStartVertex(const QVRDylFace* face = nullptr) const;
  /// End vertex, in the same way.
  QVRDylVertex* GetEndVertex(const QVRDylFace* face = nullptr) const;
  /// Both ends in the edge's own direction.
  void GetVertices(QVRDylVertex*& start, QVRDylVertex*& end) const;
  /// Swaps start and end. The faces keep their orientation.
  void Reverse();

  /// The faces; the first is null only when the edge has none, the second when it has at most one.
  QVRDylFace* GetFirstFace() const { return m_faces[0]; }
  QVRDylFace* GetSecondFace() const { return m_faces[1]; }
  int GetNbFaces() const { return (m_faces[0] ? 1 : 0) + (m_faces[1] ? 1 : 0); }
  /// 1-based position of the edge in the face's edge loop; 0 when the face does not hold it.
  int GetRankInFace(const QVRDylFace* face) const;

  /// 16-bit tag: 999 for an edge with exactly one face, otherwise the stored tag (a sharpness).
  /// A stored 999 reads as 0 on an edge that is not on the border.
  short GetTag() const;
  void SetTag(short tag) { m_tag = tag; }
  /// True for an edge with exactly one face.
  bool IsOnBorder() const { return GetNbFaces() == 1; }

  int GetValue() const { return m_value; }
  void SetValue(int value) { m_value = value; }

private:
  friend class QVRDylMesh;
  friend class QVRDylFace;
  friend class QVRDylVertex;
  QVRDylEdge(QVRDylMesh* mesh, int identifier, QVRDylVertex* start, QVRDylVertex* end)
      : QVRDylCell(mesh, identifier), m_start(start), m_end(end) {}
  ~QVRDylEdge() override = default;

  /// Attaches a face in the first free slot; false when both are taken.
  bool AttachFace(QVRDylFace* face);
  /// Detaches a face and keeps the first slot filled when a face remains.
  void DetachFace(const QVRDylFace* face);
  /// The face other than `face`, or null.
  QVRDylFace* OtherFace(const QVRDylFace* face) const { return m_faces[0] == face ? m_faces[1] : m_faces[0]; }

  QVRDylVertex* m_start;
  QVRDylVertex* m_end;
  QVRDylFace* m_faces[2] = {nullptr, nullptr};
  short m_tag = 0;
  int m_value = 0;
};

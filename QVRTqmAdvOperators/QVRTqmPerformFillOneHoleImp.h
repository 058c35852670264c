#pragma once

#include "QVRTqmPerformFillOneHole.h"

class QVRDylEdge;
class QVRDylVertex;
class QVRDylFace;
class QVRMathBox;
class QVRMathPoint;

/// The one-hole filler of QVRCreatePerformFillOneHole. Copies (construction and assignment) copy
/// every field, the two lists by value.
class QVRTqmPerformFillOneHoleImp : public QVRTqmPerformFillOneHole {
public:
  QVRTqmPerformFillOneHoleImp(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance, QVRDylMesh* mesh,
                              QVRListPtrQVRDylVertex& border);
  QVRTqmPerformFillOneHoleImp(const QVRTqmPerformFillOneHoleImp&) = default;
  QVRTqmPerformFillOneHoleImp& operator=(const QVRTqmPerformFillOneHoleImp&) = default;
  /// Empties the new-vertex list and forgets the three pointers; never deletes the mesh.
  ~QVRTqmPerformFillOneHoleImp() override;
  const char* GetMetaClass() const override { return "QVRTqmPerformFillOneHoleImp"; }

  void TrySharpOptionInErrorCase(unsigned char sharp) override { m_sharp = sharp; }
  void SetBaseMeshParameters(int first, int second) override {
    m_firstParameter = first;
    m_secondParameter = second;
  }
  QVRDylDiag Run() override;
  void GetListOfNewVertex(QVRListPtrQVRDylVertex& out) override;

  /// Box of the mesh's vertices with its corners; both corners at the origin and 1 without a mesh,
  /// vertex list or vertex, else 0.
  static int bounding_box_basemesh(QVRDylMesh* mesh, QVRMathBox& box, QVRMathPoint& low, QVRMathPoint& high);

private:
  QVRDylDiag FillInPlace(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& border);
  void FindHoleEdges(QVRListPtrQVRDylEdge& edges) const;
  QVRDylDiag BandedFill();
  bool MatchBandHole(QVRDylMesh* copy, QVRDylVertex& first, QVRListPtrQVRDylVertex& matched) const;
  QVRDylDiag CarryPatch(QVRListPtrQVRDylFace& patch);

  QVRSoftwareConfiguration* m_configuration;
  QVRTolerance* m_tolerance;
  QVRDylMesh* m_mesh;
  QVRListPtrQVRDylVertex m_border;
  QVRListPtrQVRDylVertex m_newVertices;
  double m_confusion;
  unsigned char m_sharp = 0;
  int m_firstParameter = 100;
  int m_secondParameter = 10;
};

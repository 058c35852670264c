/*
 * Gives access to two kinds of triangle mesh through members of the same names and signatures,
 * with no common base class, so a template can be written once for both. One adapter finds its
 * per-vertex and per-triangle records as attachments of the polygon, the other in two layers kept
 * beside the mesh. Both hold plain pointers that they never delete. Test HasVertices or
 * HasTriangles first: the record lookups return null without their source, but the geometry and
 * edge calls dereference it unchecked.
 */
#pragma once

#include "QVRTqmBorderLoops.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshEdge.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmPolyMeshTrianglePAttributeLayer.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"

#include <vector>

/// What the contour tracking and the segmentation read of a point-cloud polygon: records through
/// the polygon's attachments.
struct QVRTqmFyrMeshAccess {
  // Compile-time switch for code that must differ between the two mesh kinds.
  static constexpr bool kIsPolygon = true;
  QVRFyrPolygon* polygon = nullptr;

  bool HasVertices() const { return polygon != nullptr; }
  bool HasTriangles() const { return polygon != nullptr; }
  QVRTqmMeshClusterElement* Element(int v) const {
    // The cast is checked at run time, so an attachment of another type reads as null, like no
    // attachment.
    return polygon ? dynamic_cast<QVRTqmMeshClusterElement*>(polygon->GetVertexAttribute(v)) : nullptr;
  }
  QVRTqmMeshTriangleAttribute* TriangleRecord(int t) const {
    return polygon ? dynamic_cast<QVRTqmMeshTriangleAttribute*>(polygon->GetTriangleAttribute(t)) : nullptr;
  }
  void EdgeTriangles(int a, int b, int& t1, int& t2) const {
    // Cleared first, so a side the call leaves unset reads as 0, not as an old value.
    t1 = t2 = 0;
    polygon->GetTrianglesAroundEdge(a, b, t1, t2);
  }
  /// The vertices one side away.
  void Neighbours(int v, std::vector<int>& out) const {
    out.clear();
    QVRRawCollint list;
    int* starts = nullptr;
    // Ring 1 fills list from starts[1] up to but excluding starts[2]: with bounds 1 and 7, entries
    // 1 to 6 are copied.
    if (polygon->GetNeighbourVertices(v, 1, list, starts) > 0 && starts)
      for (int k = starts[1]; k < starts[2]; ++k) out.push_back(list[k]);
    // The call hands over the starts array, so it is freed here even when no neighbour was found;
    // deleting null does nothing.
    delete[] starts;
  }
  QVRMathPoint Position(int v) const {
    QVRMathPoint p;
    polygon->GetVertexCoordinates(v, p);
    return p;
  }
  QVRDylDiag EvalPE(QVRTqmMeshEdge* pe, QVRTqmMeshEdge* openCBE) const { return pe->EvalPE(polygon, openCBE); }
  QVRDylDiag ComputeScore(QVRTqmMeshEdge* edge) const { return edge->ComputeScore(polygon); }
  QVRDylDiag BorderLoops(std::vector<QVRTqmBorderLoop>& loops) const { return QVRTqmBorderLoops::Read(polygon, loops); }
};

/// The same over a poly mesh: records through the segmentation's two attribute layers.
struct QVRTqmPolyMeshAccess {
  static constexpr bool kIsPolygon = false;
  QVRIPolyMesh* mesh = nullptr;
  QVRTqmPolyMeshVertexPAttributeLayer* vertexLayer = nullptr;
  QVRTqmPolyMeshTrianglePAttributeLayer* triangleLayer = nullptr;

  bool HasVertices() const { return mesh && vertexLayer; }
  // Each layer is tested on its own, so an adapter may offer triangle records without vertex
  // records.
  bool HasTriangles() const { return mesh && triangleLayer; }
  QVRTqmMeshClusterElement* Element(int v) const {
    // Unlike the polygon's lookup this cast is unchecked: the layer must hold records of exactly
    // this kind.
    return vertexLayer ? static_cast<QVRTqmMeshClusterElement*>(vertexLayer->GetVertexAttribute(v, 1)) : nullptr;
  }
  QVRTqmMeshTriangleAttribute* TriangleRecord(int t) const {
    return triangleLayer ? static_cast<QVRTqmMeshTriangleAttribute*>(triangleLayer->GetTriangleAttribute(t, 1))
                         : nullptr;
  }
  void EdgeTriangles(int a, int b, int& t1, int& t2) const {
    t1 = t2 = 0;
    mesh->GetTrianglesAroundEdge(a, b, t1, t2);
  }
  void Neighbours(int v, std::vector<int>& out) const {
    QVRRawCollint list;
    mesh->GetVertexNeighbours(v, list);
    out = list.Vector();
  }
  QVRMathPoint Position(int v) const {
    QVRMathPoint p;
    mesh->GetVertexPosition(v, p);
    return p;
  }
  QVRDylDiag EvalPE(QVRTqmMeshEdge* pe, QVRTqmMeshEdge* openCBE) const {
    // The vertex layer goes along because the mesh itself does not carry the cluster records.
    return pe->EvalPE(mesh, vertexLayer, openCBE);
  }
  QVRDylDiag ComputeScore(QVRTqmMeshEdge* edge) const { return edge->ComputeScore(mesh, vertexLayer); }
  QVRDylDiag BorderLoops(std::vector<QVRTqmBorderLoop>& loops) const { return QVRTqmBorderLoops::Read(mesh, loops); }
};

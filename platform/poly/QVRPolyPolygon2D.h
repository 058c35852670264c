#pragma once

#include <utility>
#include <vector>

#include "QVRMathPoint2D.h"

/// Planar polygon of the 2D polygon operators: a list of vertices numbered from 1 in the order
/// they are added, bars (straight edges between two vertices, with a tag) and faces (regions of
/// the plane bounded by bars, numbered from 1).
///
/// A face is given by its sides, each a directed pair of vertex numbers with the face on its left:
/// an outer loop runs counter-clockwise, the loop round a hole clockwise, and a bar that ends
/// inside the face is a side in both directions. Its free vertices are the vertices inside it that
/// no side touches. A triangle face has three sides (a, b), (b, c), (c, a) and no free vertex.
class QVRPolyPolygon2D {
public:
  struct Bar {
    int first;
    int second;
    int tag;
  };
  struct Face {
    std::vector<std::pair<int, int>> sides;
    std::vector<int> freeVertices;
  };

  /// Appends a vertex; its number.
  int AddVertex(const QVRMathPoint2D& p) {
    m_vertices.push_back(p);
    return static_cast<int>(m_vertices.size());
  }
  int AddVertex(double u, double v) { return AddVertex(QVRMathPoint2D(u, v)); }
  int GetNbVertices() const { return static_cast<int>(m_vertices.size()); }
  /// Vertex k (1-based); false (p untouched) outside 1..GetNbVertices().
  bool GetVertex(int k, QVRMathPoint2D& p) const {
    if (k < 1 || k > GetNbVertices()) return false;
    p = m_vertices[k - 1];
    return true;
  }
  /// Removes everything: vertices, bars and faces.
  void RemoveAll() {
    m_vertices.clear();
    m_bars.clear();
    m_faces.clear();
  }
  const std::vector<QVRMathPoint2D>& Vertices() const { return m_vertices; }

  /// Appends a bar; its number, or 0 (nothing added) for an end outside 1..GetNbVertices() or two
  /// equal ends.
  int AddBar(int first, int second, int tag);
  int GetNbBars() const { return static_cast<int>(m_bars.size()); }
  /// Bar k (1-based); false (outputs untouched) outside 1..GetNbBars().
  bool GetBar(int k, int& first, int& second, int& tag) const;
  const std::vector<Bar>& Bars() const { return m_bars; }
  /// Replaces every bar.
  void SetBars(std::vector<Bar> bars) { m_bars = std::move(bars); }

  int GetNbFaces() const { return static_cast<int>(m_faces.size()); }
  /// Face k (1-based); false (out untouched) outside 1..GetNbFaces().
  bool GetFace(int k, Face& out) const;
  const std::vector<Face>& Faces() const { return m_faces; }
  /// Replaces every face.
  void SetFaces(std::vector<Face> faces) { m_faces = std::move(faces); }

  /// Removes vertex k with its bars; the later vertices are numbered one less. The faces that hold
  /// it (as a side end or a free vertex) become one face bounded by their sides that do not touch
  /// it; the vertices left without side there become its free vertices. When those sides do not
  /// close into loops (k lay on the outer border of the faces), the faces are removed instead.
  /// False (nothing changed) outside 1..GetNbVertices().
  bool RemoveVertex(int k);

private:
  std::vector<QVRMathPoint2D> m_vertices;
  std::vector<Bar> m_bars;
  std::vector<Face> m_faces;
};

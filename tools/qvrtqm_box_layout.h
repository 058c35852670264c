#pragma once

#include <array>
#include <set>
#include <vector>

class QVRDylMesh;
class QVRFyrPolygon;
class QVRTqmMeshRegionsConnexity;

/// A layout of six patches on a closed surface of one component and genus 0, one per face of a
/// box around it (its centre and principal axes): each triangle goes to the face its centre is
/// seen on from the centre of the surface, each patch is made one piece and its boundary runs
/// along rows of edges. With the vertices moved onto the box (each patch flat in its face, the
/// cuts on the box's edges) the segmentation finds those patches and each converts as a flat
/// four-sided region; a mesh made on the box is taken back onto the surface through the triangles
/// it lies on.
class BoxLayout {
public:
  explicit BoxLayout(QVRFyrPolygon* polygon);

  /// Places the vertices on the box and moves them there. False, and the polygon left as it was,
  /// when the surface is not closed, of one component and genus 0, when the patches do not meet
  /// as the faces of a box, or when some triangle would lose its area or turn over on its face.
  bool MoveOntoBox();
  /// Once placed: moves every vertex onto the box (`onBox`) or back where it was, in the polygon
  /// and in the sub-polygon of each region of `connexity` (which may be null).
  void Show(bool onBox, QVRTqmMeshRegionsConnexity* connexity);
  /// While the vertices are on the box: a new mesh (one reference, the caller's) of `mesh`'s faces
  /// whose vertices are moved from the box to the same place of the triangle they lie on, on the
  /// surface; null when the mesh cannot be read or made.
  QVRDylMesh* ToSurface(QVRDylMesh* mesh) const;
  /// Once placed: counts of cells along the box's axes, a x b x c, whose 2(ab + bc + ca) quads lie
  /// within `tolerance` of `quads` (a share of it), at most `choices` of them, those of the most
  /// square cells first; the nearest count alone when none lies within.
  std::vector<std::array<int, 3>> Cells(int quads, double tolerance, int choices) const;
  /// Once placed: a new mesh (one reference, the caller's) of the box's faces cut into `cells`
  /// along its axes, quads with the turn of the surface; null before placing or when the mesh
  /// cannot be made.
  QVRDylMesh* Grid(const std::array<int, 3>& cells) const;
  /// The face (0..5: axis times two, plus one for the negative side) of each triangle (1-based,
  /// -1 where no triangle), once MoveOntoBox has labelled them.
  const std::vector<int>& Faces() const { return m_face; }

private:
  bool Closed() const;
  void Frame();
  void Label();
  /// A patch's triangles that lie apart from its largest piece go to the patch they share the
  /// most sides with, a triangle with two sides on one other patch goes to it, and where opposite
  /// patches touch at a vertex the triangles round it of one go to the others; true when every
  /// patch is then one piece.
  bool Tidy();
  bool Place(std::vector<std::array<double, 3>>& local) const;
  /// The triangles that lose their area or turn over on their faces at those places.
  std::vector<int> Folded(const std::vector<std::array<double, 3>>& local) const;
  bool Untangle(const std::vector<std::set<int>>& faces, std::vector<std::array<double, 3>>& local) const;
  /// 1 when the triangles turn as the box's outward normals (the surface's volume is positive), else -1.
  double Turn() const;

  QVRFyrPolygon* m_polygon;
  std::vector<std::array<double, 3>> m_original;  // by vertex number, 1-based
  std::vector<std::array<double, 3>> m_onBox;     // by vertex number, once placed
  std::vector<std::array<int, 3>> m_corners;      // by triangle number, 1-based
  std::vector<std::array<int, 3>> m_across;       // triangle across each side, 0 for none
  std::vector<int> m_face;
  double m_centre[3] = {0.0, 0.0, 0.0};
  double m_axes[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};  // m_axes[k] is axis k
  double m_half[3] = {1.0, 1.0, 1.0};
  bool m_placed = false;
};

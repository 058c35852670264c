/*
 * Makes quad meshes, flat, curved or closed, cuts holes into them, and collects the vertices along
 * chosen borders. Faces hold point numbers counted from 1. Without takes any such mesh, while
 * BorderVertices reads a QVRDylMesh.
 */
#include "QVRTestHoleMeshes.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "QVRDylMesh.h"

namespace QVRTestHoleMeshes {

QVRTestFaceMesh Sheet(int n, int m, const std::function<double(double, double)>& height) {
  QVRTestFaceMesh mesh = QVRTestBaseMeshes::QuadGrid(n, m);
  mesh.name = "sheet " + std::to_string(n) + "x" + std::to_string(m);
  for (QVRMathPoint& p : mesh.points) p[2] = height(p[0], p[1]);
  return mesh;
}

QVRTestFaceMesh Without(const QVRTestFaceMesh& mesh, const std::function<bool(const QVRMathPoint&)>& cut) {
  QVRTestFaceMesh out{mesh.name + " with a hole", {}, {}};
  // Slot 0 is unused, and 0 means that the point has no new number yet. A point is numbered when a
  // kept face first uses it, so points used only by cut faces never reach the output.
  std::vector<int> number(mesh.points.size() + 1, 0);
  for (const std::vector<int>& face : mesh.faces) {
    QVRMathPoint centre;
    for (int v : face) centre += mesh.points[v - 1];
    if (cut(centre / static_cast<double>(face.size()))) continue;
    std::vector<int> kept;
    for (int v : face) {
      if (number[v] == 0) {
        out.points.push_back(mesh.points[v - 1]);
        number[v] = static_cast<int>(out.points.size());
      }
      kept.push_back(number[v]);
    }
    out.faces.push_back(kept);
  }
  return out;
}

QVRTestFaceMesh PolarRing(int sectors, int rings, double r0, double r1) {
  QVRTestFaceMesh mesh{"polar ring", {}, {}};
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= rings; ++k) {
    const double r = r0 + (r1 - r0) * k / rings;
    for (int s = 0; s < sectors; ++s)
      mesh.points.emplace_back(r * std::cos(2 * pi * s / sectors), r * std::sin(2 * pi * s / sectors), 0.0);
  }
  // The remainder brings the sector after the last back to the first, so the ring closes without
  // doubled points: with 8 sectors num(0, 8) is 1.
  auto num = [sectors](int k, int s) { return k * sectors + (s % sectors) + 1; };
  for (int k = 0; k < rings; ++k)
    for (int s = 0; s < sectors; ++s) mesh.faces.push_back({num(k, s), num(k + 1, s), num(k + 1, s + 1), num(k, s + 1)});
  return mesh;
}

QVRTestFaceMesh CubeSphere(int n, double r) {
  QVRTestFaceMesh mesh{"cube sphere", {}, {}};
  // Whole-number keys let neighbouring cube faces share their rim points exactly. With n = 2 the
  // lattice values in use, 0, 2 and 4, become -1, 0 and 1 before the point is scaled to radius r.
  std::map<std::tuple<int, int, int>, int> number;  // lattice point (2n steps across) -> point
  auto point = [&](int x, int y, int z) {
    auto [it, added] = number.emplace(std::make_tuple(x, y, z), 0);
    if (added) {
      QVRMathPoint p(x / double(n) - 1.0, y / double(n) - 1.0, z / double(n) - 1.0);
      p *= r / p.AsVector().Norm();
      mesh.points.push_back(p);
      it->second = static_cast<int>(mesh.points.size());
    }
    return it->second;
  };
  // Each cube face: a fixed axis at 0 or 2n, the two others running; corners ordered so that the
  // quad turns counter-clockwise seen from outside.
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
          const int u = (axis + 1) % 3, v = (axis + 2) % 3;
          int corner[4][3];
          const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
          for (int k = 0; k < 4; ++k) {
            corner[k][axis] = side * 2 * n;
            corner[k][u] = 2 * (a + du[k]);
            corner[k][v] = 2 * (b + dv[k]);
          }
          std::vector<int> face;
          for (int k = 0; k < 4; ++k) face.push_back(point(corner[k][0], corner[k][1], corner[k][2]));
          // Axes u, v and `axis` form a right-handed frame, so the corner order already faces
          // outwards on the far side; on the near side, swapping two opposite corners reverses it.
          if (side == 0) std::swap(face[1], face[3]);
          mesh.faces.push_back(face);
        }
  return mesh;
}

QVRListPtrQVRDylVertex BorderVertices(QVRDylMesh* mesh, const std::function<bool(const QVRMathPoint&)>& pick) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  QVRListPtrQVRDylVertex border;
  for (const QVRDylEdge* e : edges->Vector()) {
    if (!e->IsOnBorder() || !pick((e->GetStartVertex()->GetPoint() + e->GetEndVertex()->GetPoint()) * 0.5)) continue;
    // Neighbouring border edges share a vertex, hence the lookup. The edge midpoint decides, so a
    // vertex can be listed even if `pick` would refuse its own position.
    for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()})
      if (!border.Locate(v)) border.Append(v);
  }
  return border;
}

}  // namespace QVRTestHoleMeshes

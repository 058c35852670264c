/*
 * Builds small polygon meshes, converts them to base meshes or flat lists, and counts faces and
 * vertices of a base mesh. The grid variants all start from QuadGrid and drop faces while keeping
 * its point numbers. ToBaseMesh creates the vertices first, then makes each edge when a face first
 * needs it, so that neighbouring faces share it.
 */
#include "QVRTestBaseMeshes.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "QVRDylMesh.h"
#include "QVRTestMeshes.h"

namespace QVRTestBaseMeshes {

QVRTestFaceMesh QuadGrid(int n, int m) {
  QVRTestFaceMesh mesh{"quad grid " + std::to_string(n) + "x" + std::to_string(m), {}, {}};
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) mesh.points.emplace_back(i, j, 0.0);
  // Must follow the row-by-row order in which the points were appended: with n = 4, point (2, 1)
  // is 1 * 5 + 2 + 1 = 8.
  auto num = [n](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) mesh.faces.push_back({num(i, j), num(i + 1, j), num(i + 1, j + 1), num(i, j + 1)});
  return mesh;
}

QVRTestFaceMesh GridWithout(int n, const std::vector<std::pair<int, int>>& removed) {
  QVRTestFaceMesh grid = QuadGrid(n, n);
  // Keeping all points leaves the corner numbers of the remaining faces valid, but may leave
  // points without a face, such as number 13 at the centre of the annulus.
  QVRTestFaceMesh mesh{grid.name + " with holes", grid.points, {}};
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (std::find(removed.begin(), removed.end(), std::make_pair(i, j)) == removed.end())
        mesh.faces.push_back(grid.faces[j * n + i]);
  return mesh;
}

QVRTestFaceMesh Annulus() {
  QVRTestFaceMesh mesh = GridWithout(4, {{1, 1}, {2, 1}, {1, 2}, {2, 2}});
  mesh.name = "annulus";
  return mesh;
}

QVRTestFaceMesh TwoHolesSharingAVertex() {
  QVRTestFaceMesh mesh = GridWithout(4, {{1, 1}, {2, 2}});
  mesh.name = "two holes sharing a vertex";
  return mesh;
}

QVRTestFaceMesh CubeSurface() {
  return {"cube surface",
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
          {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}}};
}

QVRTestFaceMesh HoleRing(const std::vector<QVRMathPoint>& loop, double scale) {
  const int n = static_cast<int>(loop.size());
  QVRMathPoint centroid;
  for (const QVRMathPoint& p : loop) centroid += p;
  centroid /= n;
  QVRTestFaceMesh mesh{"hole ring", loop, {}};
  for (const QVRMathPoint& p : loop) mesh.points.push_back(centroid + (p - centroid) * scale);
  // The modulo closes the ring: with n = 4, quad 4 is (4, 8, 5, 1), back at the first loop point
  // and its scaled copy.
  for (int k = 1; k <= n; ++k) mesh.faces.push_back({k, n + k, n + k % n + 1, k % n + 1});
  return mesh;
}

QVRDylMesh* ToBaseMesh(const QVRTestMesh& mesh) {
  QVRTestFaceMesh faces{mesh.name, mesh.points, {}};
  for (const auto& t : mesh.triangles) faces.faces.push_back({t[0], t[1], t[2]});
  return ToBaseMesh(faces);
}

QVRDylMesh* ToBaseMesh(const QVRTestFaceMesh& mesh, unsigned seed) {
  QVRDylMesh* base = QVRDylCreateMesh();
  std::vector<QVRDylVertex*> vertices;
  for (const QVRMathPoint& p : mesh.points) vertices.push_back(base->CreateVertex(p));
  std::vector<size_t> order(mesh.faces.size());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 random(seed);
  // The generator that shuffles the faces also draws the edge directions below, so one seed fixes
  // both. Seed 0 draws nothing and keeps list order.
  if (seed != 0) std::shuffle(order.begin(), order.end(), random);
  std::map<std::pair<int, int>, QVRDylEdge*> edges;
  for (size_t f : order) {
    const std::vector<int>& face = mesh.faces[f];
    QVRListPtrQVRDylEdge loop;
    for (size_t k = 0; k < face.size(); ++k) {
      int a = face[k], b = face[(k + 1) % face.size()];
      // Sorting the pair lets two faces that run along a side in opposite directions find the same
      // edge: 2 to 3 and 3 to 2 both give (2, 3).
      std::pair<int, int> key(std::min(a, b), std::max(a, b));
      // The map inserts a null pointer for a new side; since this is a reference, the assignment
      // below stores the edge for the next face.
      QVRDylEdge*& edge = edges[key];
      if (!edge) {
        bool flip = seed != 0 && (random() & 1u);
        edge = base->CreateEdge(vertices[(flip ? key.second : key.first) - 1], vertices[(flip ? key.first : key.second) - 1]);
      }
      loop.Append(edge);
    }
    base->CreateFace(loop);
  }
  return base;
}

// Earlier content of both lists is dropped. The single quad of QuadGrid(1, 1) gives the face list
// 1, 2, 4, 3, -1, 0.
void ToLists(const QVRTestFaceMesh& mesh, QVRRawColldouble& coordinates, QVRRawCollint& faces) {
  coordinates.RemoveAll();
  faces.RemoveAll();
  for (const QVRMathPoint& p : mesh.points)
    for (int i = 0; i < 3; ++i) coordinates.Append(p[i]);
  for (const std::vector<int>& face : mesh.faces) {
    for (int v : face) faces.Append(v);
    faces.Append(-1);
  }
  faces.Append(0);
}

int CountFacesOfSize(QVRDylMesh* mesh, int size) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  int count = 0;
  for (QVRDylFace* f : faces->Vector()) count += f->GetNbEdges() == size ? 1 : 0;
  return count;
}

int CountInnerVerticesNotOfValence(QVRDylMesh* mesh, int valence) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  int count = 0;
  // The conditional applies to the whole && expression, so border vertices add 0 whatever their
  // valence.
  for (QVRDylVertex* v : vertices->Vector()) count += v->IsInner() && v->GetValence() != valence ? 1 : 0;
  return count;
}

}  // namespace QVRTestBaseMeshes

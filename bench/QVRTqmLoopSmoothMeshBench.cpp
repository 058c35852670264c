// One Loop smoothing step of a closed torus of 52k, 208k and 832k triangles through the Loop
// smoothing operator, beside one step of CGAL's Loop subdivision on a surface mesh of the same
// triangles (built outside the timed loop, as the operator's input is).

#include "QVRTqmLoopSmoothMesh.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRIPolyMesh.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/subdivision_method_3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

/// A torus of about `triangles` triangles: s x s / 2 points, s^2 triangles.
QVRTestMesh Torus(int triangles) {
  const int s = static_cast<int>(std::sqrt(static_cast<double>(triangles)));
  return QVRTestSurfaces::Torus(s, s / 2, 3.0, 1.0);
}

void BM_LoopSmoothMesh(benchmark::State& state) {
  const QVRTestMesh torus = Torus(static_cast<int>(state.range(0)));
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(torus);
  for (auto _ : state) {
    QVRTqmLoopSmoothMesh smoother(mesh);
    benchmark::DoNotOptimize(smoother.Run(static_cast<int>(state.range(1))));
    QVRIPolyMesh* result = smoother.GetResult();
    state.PauseTiming();
    if (result) result->Release();
    state.ResumeTiming();
  }
  mesh->Release();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(torus.triangles.size()));
}

void BM_CgalLoopSubdivision(benchmark::State& state) {
  const QVRTestMesh torus = Torus(static_cast<int>(state.range(0)));
  SurfaceMesh input;
  std::vector<SurfaceMesh::Vertex_index> vertices;
  for (const QVRMathPoint& p : torus.points) vertices.push_back(input.add_vertex({p.x(), p.y(), p.z()}));
  for (const auto& t : torus.triangles) input.add_face(vertices[t[0] - 1], vertices[t[1] - 1], vertices[t[2] - 1]);
  for (auto _ : state) {
    state.PauseTiming();
    SurfaceMesh mesh = input;
    state.ResumeTiming();
    CGAL::Subdivision_method_3::Loop_subdivision(mesh, CGAL::parameters::number_of_iterations(1));
    benchmark::DoNotOptimize(mesh.number_of_faces());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(torus.triangles.size()));
}

BENCHMARK(BM_LoopSmoothMesh)->Args({52000, 1})->Args({52000, 0})->Args({208000, 1})->Args({832000, 1})->Args({832000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalLoopSubdivision)->Arg(52000)->Arg(208000)->Arg(832000)->Unit(benchmark::kMillisecond);

}  // namespace



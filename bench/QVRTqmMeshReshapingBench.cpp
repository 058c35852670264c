#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmDecimatePolygon.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

// Decimation around a constraint, refinement to twice the triangles and the split of a mesh by a
// wall, on an n x n grid of about `triangles` triangles gently bumped out of its plane. Meshes are
// made outside the timed part; each run works on a fresh one.

namespace {

using Services = QVRTqmBaseMeshServices;

int GridSide(long triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

/// The bumped grid [0, n]^2 as a new polygon of the factory.
QVRFyrPolygon* Grid(QVRGeoFactory& factory, int n) {
  std::vector<double> xyz;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      xyz.insert(xyz.end(), {double(i), double(j), 0.3 * std::sin(0.21 * i) * std::cos(0.17 * j)});
  std::vector<int> indices;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  polygon->SetVertexAndTriangleArrays((n + 1) * (n + 1), xyz.data(), 2 * n * n, indices.data());
  polygon->Finalize();
  return polygon;
}

/// A wall x = n / 2 + 0.25 across the whole grid, in a few large triangles.
QVRFyrPolygon* Wall(QVRGeoFactory& factory, int n) {
  const double x = 0.5 * n + 0.25, far = n + 1.0;
  const double xyz[] = {x, -1.0, -1.0, x, far, -1.0, x, far, 1.0, x, -1.0, 1.0};
  const int indices[] = {0, 1, 2, 0, 2, 3};
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  polygon->SetVertexAndTriangleArrays(4, xyz, 2, indices);
  polygon->Finalize();
  return polygon;
}

void BM_DecimateToAQuarter(benchmark::State& state) {
  const int n = GridSide(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = Grid(factory, n);
    auto* constraint = new QVRTqmP2QConstraint();
    for (int i = 1; i <= n / 2; ++i) constraint->AddVertex((n / 2) * (n + 1) + i + 1);
    QVRListPtrQVRTqmP2QConstraint constraints;
    constraints.Append(constraint);
    state.ResumeTiming();
    QVRTqmDecimatePolygon decimation(&factory, polygon, 20000);
    decimation.SetModeDecimate(1, n * n / 2, 0.1, 1);
    decimation.SetOriginPolygon(polygon);
    decimation.SetAndModifyP2QConstraints(&constraints);
    benchmark::DoNotOptimize(decimation.Run());
    state.PauseTiming();
    constraint->Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * n * n);
}

void BM_RefineToTwiceTheTriangles(benchmark::State& state) {
  const int n = GridSide(state.range(0));
  const unsigned char newer = static_cast<unsigned char>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = Grid(factory, n);
    state.ResumeTiming();
    Services::RefineMesh(&factory, polygon, 4 * n * n, 1, newer);
    benchmark::DoNotOptimize(polygon);
  }
  state.SetItemsProcessed(state.iterations() * 2 * n * n);
}

void BM_SplitByAWall(benchmark::State& state) {
  const int n = GridSide(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QVRGeoFactory factory;
    QVRFyrPolygon* grid = Grid(factory, n);
    QVRFyrPolygon* wall = Wall(factory, n);
    QVRListPtrQVRFyrCell out;
    state.ResumeTiming();
    benchmark::DoNotOptimize(Services::CallPolySplitOperator(&factory, grid, wall, false, out));
  }
  state.SetItemsProcessed(state.iterations() * 2 * n * n);
}

}  // namespace

BENCHMARK(BM_DecimateToAQuarter)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefineToTwiceTheTriangles)
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 17, 4), {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitByAWall)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond);

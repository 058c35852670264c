/*
 * Times building, compaction, border extraction, location tree construction and point location on
 * a generated grid polygon. Each benchmark turns its triangle count into a grid side, makes the
 * polygon through its own factory and removes it there. Compaction and border runs first punch
 * holes, which depends on the order in which the grid's triangles were added. Setup stays outside
 * the measure, by pausing the timer or by running before the loop, except in the build benchmark,
 * where it is the thing measured.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"

// Polygon benchmarks on an n x n grid of about `triangles` triangles (2 n^2), slightly bumped out
// of its plane so that the location tree has depth to work with.

namespace {

// Rounded to the nearest side, so counts are approximate: 10000 gives sqrt(5000) = 70.7, hence 71
// and 10082 triangles.
int GridSide(long triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

QVRFyrPolygon* MakeGrid(QVRGeoFactory& factory, int n) {
  std::vector<double> xyz;
  std::vector<int> idx;
  // The cast comes before the products so that they are computed in size_t, not int.
  xyz.reserve(3 * static_cast<size_t>(n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      xyz.insert(xyz.end(), {double(i), double(j), 0.1 * std::sin(0.3 * i) * std::cos(0.2 * j)});
    }
  idx.reserve(6 * static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Corners are 0-based, with n + 1 vertices to a row, and both triangles share the diagonal
      // a-c. For n = 2 and i = j = 1: a = 4, b = 5, c = 8, d = 7.
      int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      idx.insert(idx.end(), {a, b, c, a, c, d});
    }
  QVRFyrPolygon* p = factory.CreateFyrPolygon();
  p->SetVertexAndTriangleArrays(static_cast<int>(xyz.size() / 3), xyz.data(), static_cast<int>(idx.size() / 3),
                                idx.data());
  p->Finalize();
  return p;
}

// Removes both triangles of the squares (i, j) with i and j equal to 1 modulo 3: one small hole
// in every 3 x 3 block, and gaps in the numbering.
void PunchHoles(QVRFyrPolygon* p, int n) {
  // When n is 2 modulo 3 the last step falls on the rim and cuts notches into the outer border: n
  // = 71 reaches square 70, leaving 23 x 23 inner holes.
  for (int j = 1; j < n; j += 3)
    for (int i = 1; i < n; i += 3) {
      // Triangle numbers start at 1 and follow MakeGrid's order, two to a square: for n = 4,
      // square (1, 1) owns 11 and 12.
      int first = 2 * (j * n + i) + 1;
      p->RemoveTriangle(first);
      p->RemoveTriangle(first + 1);
    }
}

void BM_BuildGrid(benchmark::State& state) {
  QVRGeoFactory factory;
  int n = GridSide(state.range(0));
  for (auto _ : state) {
    QVRFyrPolygon* p = MakeGrid(factory, n);
    benchmark::DoNotOptimize(p->GetNbTriangles(true));
    // Removal is timed too, and keeps the polygons from piling up in the factory.
    factory.Remove(p);
  }
  state.SetItemsProcessed(state.iterations() * 2L * n * n);
}

void BM_Compact(benchmark::State& state) {
  QVRGeoFactory factory;
  int n = GridSide(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Compaction uses up the gaps, so each iteration needs a freshly punched grid.
    QVRFyrPolygon* p = MakeGrid(factory, n);
    PunchHoles(p, n);
    state.ResumeTiming();
    p->Compact();
    p->Refresh();
    benchmark::DoNotOptimize(p->GetNbTriangles(true));
    state.PauseTiming();
    factory.Remove(p);
    state.ResumeTiming();
  }
  // The rate counts the grid's triangles before the holes were punched.
  state.SetItemsProcessed(state.iterations() * 2L * n * n);
}

void BM_Borders(benchmark::State& state) {
  QVRGeoFactory factory;
  int n = GridSide(state.range(0));
  QVRFyrPolygon* p = MakeGrid(factory, n);
  PunchHoles(p, n);
  p->Refresh();
  int loops = 0;
  for (auto _ : state) {
    QVRFyrSetOfScans* borders = p->GetBorders();
    loops = borders ? borders->GetNbScans() : 0;
    factory.Remove(borders);
  }
  state.counters["loops"] = loops;
  state.SetItemsProcessed(state.iterations() * p->GetNbTriangles(false));
  factory.Remove(p);
}

void BM_LocatePoints(benchmark::State& state) {
  constexpr int kQueries = 100000;
  QVRGeoFactory factory;
  int n = GridSide(state.range(0));
  QVRFyrPolygon* p = MakeGrid(factory, n);
  // The fixed seed gives the same queries on every run with the same standard library.
  std::mt19937 rng(7);
  // Points reach one unit past the grid and well above and below its bumps, which stay within 0.1,
  // so some queries have no surface straight under them.
  std::uniform_real_distribution<double> coord(-1.0, n + 1.0), height(-1.0, 1.0);
  std::vector<QVRMathPoint> queries;
  for (int k = 0; k < kQueries; ++k) queries.emplace_back(coord(rng), coord(rng), height(rng));
  QVRMathPoint foot;
  int kind = 0, number = 0, second = 0;
  p->LocatePoint(foot, queries[0], kind, number, second, 0.0);  // builds the tree
  for (auto _ : state) {
    for (const QVRMathPoint& q : queries) {
      p->LocatePoint(foot, q, kind, number, second, 0.0);
      benchmark::DoNotOptimize(number);
    }
  }
  // Items here are queries, not triangles, so rates compare directly across grid sizes.
  state.SetItemsProcessed(state.iterations() * kQueries);
  factory.Remove(p);
}

void BM_BuildLocationTree(benchmark::State& state) {
  QVRGeoFactory factory;
  int n = GridSide(state.range(0));
  QVRFyrPolygon* p = MakeGrid(factory, n);
  QVRMathPoint foot, q(0.5, 0.5, 0.0);
  int kind = 0, number = 0, second = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Vertex 1 is the grid corner, already at the origin, so the edit leaves the shape unchanged.
    p->SetVertexCoordinates(1, QVRMathPoint(0, 0, 0));  // an edit discards the tree
    state.ResumeTiming();
    // The timed part is the tree's construction plus this single query.
    p->LocatePoint(foot, q, kind, number, second, 0.0);
    benchmark::DoNotOptimize(number);
  }
  state.SetItemsProcessed(state.iterations() * 2L * n * n);
  factory.Remove(p);
}

}  // namespace

// The sizes run 10000, 100000 and 1000000, giving sides of 71, 224 and 707.
BENCHMARK(BM_BuildGrid)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compact)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Borders)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLocationTree)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatePoints)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);


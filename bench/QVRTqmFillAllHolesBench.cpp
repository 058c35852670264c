// Filling the inner holes of a polygon: round holes cut out of a spherical cap meshed with 10^4 to
// 10^6 triangles, 1 to 100 holes. Counters: the largest distance of the new triangles (corners and
// centroids) to the removed sphere, relative to the hole radius; their smallest angle in degrees;
// the holes left open. With CGAL present the same holes are filled by its refine-and-fair hole
// filling in the same run, with the same counters (the reference).

#include "QVRTqmFillAllHoles.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"

#include <benchmark/benchmark.h>

#ifdef QVRTQM_BENCH_WITH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Radius of the sphere about the origin. The points are projected onto it and the quality is
// measured against it, so both must use this one value.
constexpr double kRadius = 2.0;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y, z;
};

// Projects the point (u, v, 1.5) from the origin onto the sphere; 2.25 is 1.5 squared. (0, 0) goes
// to the pole (0, 0, 2), and (1, 1) to about (0.97, 0.97, 1.46), so the square becomes a cap with
// one outer border.
Point OnSphere(double u, double v) {
  const double n = std::sqrt(u * u + v * v + 2.25);
  return {kRadius * u / n, kRadius * v / n, kRadius * 1.5 / n};
}

// A cap of about `triangles` triangles over [-1, 1]^2 without the triangles whose centroid falls
// in one of `holes` round holes laid on a square grid.
struct Holed {
  std::vector<Point> points;
  std::vector<std::array<int, 3>> triangles;  // 0-based
  // Measured in the (u, v) square, before the projection.
  double holeRadius = 0.0;

  Holed(int triangleCount, int holes) {
    // Rounded down, so the count is approached from below: 10000 gives n = 70, which is 9800
    // triangles before the holes are cut.
    const int n = static_cast<int>(std::sqrt(triangleCount / 2.0));
    // The smallest k x k layout with room for all holes. Ten holes give k = 4, a spacing of 0.5
    // and a radius of 0.15; the first ten of the 16 places are used, row by row.
    const int k = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
    const double spacing = 2.0 / k;
    // At 0.3 of the spacing, neighbouring circles stay 0.4 of a spacing apart and 0.2 away from
    // the edge of the square. A larger factor could let holes merge or break through the outer
    // border, and the number of holes would no longer be the one asked for.
    holeRadius = 0.3 * spacing;
    std::vector<std::array<double, 2>> centres;
    for (int j = 0; j < k && static_cast<int>(centres.size()) < holes; ++j)
      for (int i = 0; i < k && static_cast<int>(centres.size()) < holes; ++i)
        centres.push_back({-1.0 + spacing * (i + 0.5), -1.0 + spacing * (j + 0.5)});
    // Grid position to point index, -1 until a kept triangle first uses the position. Points
    // inside a hole are therefore never created, and the mesh has no loose points.
    std::vector<int> number((n + 1) * (n + 1), -1);
    auto uv = [n](int i) { return -1.0 + 2.0 * i / n; };
    // Gives a grid point its index on first use and the same index afterwards, so that
    // neighbouring triangles share their corners. The braced lists below call it from left to
    // right, which keeps the numbering the same on every run.
    auto take = [&](int i, int j) {
      int& m = number[j * (n + 1) + i];
      if (m < 0) {
        m = static_cast<int>(points.size());
        points.push_back(OnSphere(uv(i), uv(j)));
      }
      return m;
    };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        for (int half = 0; half < 2; ++half) {
          // Centroid of the half square: half 0 has two corners at i + 1 and two at j, half 1 has
          // two at i and two at j + 1. These choices must match the corners pushed below.
          const double cu = (uv(i) + uv(i + 1) + (half ? uv(i) : uv(i + 1))) / 3.0;
          const double cv = (uv(j) + uv(j + 1) + (half ? uv(j + 1) : uv(j))) / 3.0;
          bool cut = false;
          for (const auto& c : centres) cut = cut || std::hypot(cu - c[0], cv - c[1]) < holeRadius;
          if (cut) continue;
          if (half == 0)
            triangles.push_back({take(i, j), take(i + 1, j), take(i + 1, j + 1)});
          else
            triangles.push_back({take(i, j), take(i + 1, j + 1), take(i, j + 1)});
        }
  }
};

// Keeps the worst values over all triangles added. With none added it stays at distance 0 and
// angle 180, so these figures mean something only beside the number of holes left open.
struct Quality {
  double distance = 0.0;  // largest, to the sphere
  double angle = 180.0;   // smallest, in degrees

  void Add(const Point& a, const Point& b, const Point& c) {
    // The centroid is tested too, because a flat triangle with all its corners on the sphere still
    // sags below it in the middle.
    for (const Point& p : {a, b, c, Point{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3}})
      distance = std::max(distance, std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - kRadius));
    const Point corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      const Point& o = corners[k];
      const Point& p = corners[(k + 1) % 3];
      const Point& q = corners[(k + 2) % 3];
      const double ux = p.x - o.x, uy = p.y - o.y, uz = p.z - o.z, vx = q.x - o.x, vy = q.y - o.y, vz = q.z - o.z;
      const double nu = std::sqrt(ux * ux + uy * uy + uz * uz), nv = std::sqrt(vx * vx + vy * vy + vz * vz);
      // An edge of length zero has no direction. The angle drops to 0 and stays there, since later
      // minima cannot rise above it.
      if (nu == 0.0 || nv == 0.0) {
        angle = 0.0;
        continue;
      }
      // Rounding can push the cosine of nearly parallel edges just past 1, where acos would give
      // NaN.
      const double cosine = std::clamp((ux * vx + uy * vy + uz * vz) / (nu * nv), -1.0, 1.0);
      angle = std::min(angle, std::acos(cosine) * 180.0 / kPi);
    }
  }
};

void Report(benchmark::State& state, const Holed& mesh, const Quality& q, int open) {
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
  state.counters["distance/radius"] = q.distance / mesh.holeRadius;
  state.counters["min angle"] = q.angle;
  state.counters["left open"] = open;
}

void BM_FillAllHoles(benchmark::State& state) {
  const Holed mesh(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::ostringstream sink;
  // Sends the output into a string stream, which is emptied after each run so that it does not
  // grow.
  QVRPWXOutput::GetOut().SetSink(&sink);
  Quality quality;
  int open = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration starts from a new factory and a polygon with its holes still open; a polygon
    // already filled would leave nothing to measure.
    QVRGeoFactory factory;
    QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
    for (const Point& p : mesh.points) polygon->AddPoint(QVRMathPoint(p.x, p.y, p.z));
    // The polygon counts its points from 1, the mesh from 0.
    for (const auto& t : mesh.triangles) polygon->AddTriangle(t[0] + 1, t[1] + 1, t[2] + 1);
    polygon->Refresh();
    // Triangles numbered above this count are taken as the new ones, which relies on the filling
    // adding its triangles after those of the input.
    const int before = polygon->GetNbTriangles(true);
    state.ResumeTiming();
    QVRTqmFillAllHoles fill(&factory, polygon, nullptr);
    fill.Run();
    state.PauseTiming();
    QVRFyrPolygon* filled = fill.GetPolygon();
    open = fill.GetNbHolesLeftOpen();
    quality = Quality();
    // Without a resulting polygon the loop is skipped and the quality keeps its starting values;
    // triangle numbers that give no corners are passed over.
    for (int t = before + 1; filled && t <= filled->GetNbTriangles(true); ++t) {
      int c[3];
      if (!filled->GetTriangle(t, c)) continue;
      QVRMathPoint p[3];
      for (int k = 0; k < 3; ++k) filled->GetVertexCoordinates(c[k], p[k]);
      quality.Add({p[0].x(), p[0].y(), p[0].z()}, {p[1].x(), p[1].y(), p[1].z()}, {p[2].x(), p[2].y(), p[2].z()});
    }
    sink.str("");
    // The timer runs again before the scope ends, so destroying the operator and the factory
    // counts in the measured time.
    state.ResumeTiming();
  }
  // Detaches the stream before it goes out of scope; otherwise the output object would hold a
  // pointer to a destroyed stream.
  QVRPWXOutput::GetOut().SetSink(nullptr);
  Report(state, mesh, quality, open);
}

#ifdef QVRTQM_BENCH_WITH_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The same holes through the reference: every border cycle but the longest, refined and faired.
void BM_ReferenceFill(benchmark::State& state) {
  const Holed holed(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Quality quality;
  int open = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Mesh mesh;
    std::vector<Mesh::Vertex_index> vertex;
    for (const Point& p : holed.points) vertex.push_back(mesh.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const auto& t : holed.triangles) mesh.add_face(vertex[t[0]], vertex[t[1]], vertex[t[2]]);
    // Finding the border cycles and picking the outer one are done with the timer stopped, so only
    // the filling itself is timed here.
    std::vector<Mesh::Halfedge_index> cycles;
    CGAL::Polygon_mesh_processing::extract_boundary_cycles(mesh, std::back_inserter(cycles));
    std::vector<double> lengths;
    for (auto h : cycles) {
      double length = 0.0;
      for (auto e : CGAL::halfedges_around_face(h, mesh))
        length += std::sqrt(CGAL::squared_distance(mesh.point(mesh.source(e)), mesh.point(mesh.target(e))));
      lengths.push_back(length);
    }
    // The cap's own rim is also a border cycle. It is by far the longest, so it is told apart by
    // length and skipped below; filling it would close the cap.
    const auto outer = std::max_element(lengths.begin(), lengths.end()) - lengths.begin();
    state.ResumeTiming();
    std::vector<Mesh::Face_index> faces;
    open = 0;
    for (std::size_t i = 0; i < cycles.size(); ++i) {
      if (static_cast<long>(i) == outer) continue;
      std::vector<Mesh::Vertex_index> added;
      const auto result = CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(
          mesh, cycles[i], std::back_inserter(faces), std::back_inserter(added));
      if (!std::get<0>(result)) ++open;
    }
    state.PauseTiming();
    // Only the faces returned by the filling are measured, gathered over all holes, as in the
    // other benchmark.
    quality = Quality();
    for (auto f : faces) {
      std::vector<Point> corners;
      for (auto v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
        const auto& p = mesh.point(v);
        corners.push_back({p.x(), p.y(), p.z()});
      }
      if (corners.size() == 3) quality.Add(corners[0], corners[1], corners[2]);
    }
    state.ResumeTiming();
  }
  Report(state, holed, quality, open);
}
#endif

// Both benchmarks take their sizes from here, so each of the nine pairs can be compared directly.
// The counters hold the values of the last iteration, which is the only one.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int triangles : {10000, 100000, 1000000})
    for (int holes : {1, 10, 100}) b->Args({triangles, holes});
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_FillAllHoles)->Apply(Sizes);
#ifdef QVRTQM_BENCH_WITH_CGAL
BENCHMARK(BM_ReferenceFill)->Apply(Sizes);
#endif

BENCHMARK_MAIN();

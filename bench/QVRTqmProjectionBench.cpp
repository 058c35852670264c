// Projection of 10^6 points onto a wavy sheet of 10^5 to 10^6 triangles: closest point through the
// poly-mesh projection operator and along a fixed direction through the bucket grid, each beside
// the same queries on CGAL's AABB tree (closest point, and the first hits of the two rays along
// the direction). Then the curve projection of 65 to 4 097 samples of a diagonal onto a sheet of
// 15 000 triangles, the first mesh enriched with the projected points, beside the closest points of
// the same samples on CGAL's AABB tree (tree built in the timed loop in both).

#include "QVRTqmCurveProjectionOper.h"
#include "QVRTqmPolyMeshProjectionOperator.h"
#include "QVRTqmProjCrv2MeshDirOper.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRCurve.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathDirection.h"
#include "QVRMathPoint.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Triangle = Kernel::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, std::vector<Triangle>::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;

// Both the length of the query vector and the factor given to SetItemsProcessed, so the reported
// items per second are queries per second.
constexpr int kQueries = 1000000;
constexpr double kSide = 100.0;

/// The square [0, kSide]^2 of about `triangles` triangles lifted to z = sin(x / 4) cos(y / 4).
QVRTestMesh Sheet(int triangles) {
  // Halved because a cell makes two triangles, then cut down to a whole number: 100 000 gives
  // sqrt(50 000) = 223.6, so n = 223 and 2 * 223 * 223 = 99 458 triangles. The "triangles" counter
  // reports the real size for this reason.
  const int n = static_cast<int>(std::sqrt(triangles / 2.0));
  return QVRTestSurfaces::Placed(QVRTestSurfaces::Rectangle(n, n, kSide, kSide), [](double x, double y) {
    return QVRMathPoint(x, y, std::sin(x / 4.0) * std::cos(y / 4.0));
  });
}

// The fixed seed gives the benchmarks of one build the same points, which keeps each pair
// comparable. Heights run from -2 to 2 while the sheet stays within -1 and 1, so queries fall on
// both sides of it.
std::vector<QVRMathPoint> Queries() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> xy(0.0, kSide), z(-2.0, 2.0);
  std::vector<QVRMathPoint> points(kQueries);
  for (QVRMathPoint& p : points) p = QVRMathPoint(xy(random), xy(random), z(random));
  return points;
}

// The tree's primitives keep iterators into this vector, so it must outlive the tree and must not
// be resized while the tree is in use.
std::vector<Triangle> CgalTriangles(const QVRTestMesh& mesh) {
  std::vector<Triangle> triangles;
  auto point = [&mesh](int k) {
    // Vertex numbers in mesh.triangles start at 1, the point array at 0.
    const QVRMathPoint& p = mesh.points[k - 1];
    return Kernel::Point_3(p.x(), p.y(), p.z());
  };
  for (const auto& t : mesh.triangles) triangles.emplace_back(point(t[0]), point(t[1]), point(t[2]));
  return triangles;
}

// Tilted off the z axis, so lines from points near the border can miss the sheet: from (0, 0, 1.5)
// the line is already at x = -0.15, y = -0.3 when it comes down to z = 0. Fewer hits than queries
// are therefore expected.
const QVRMathVector kDirection(0.1, 0.2, 1.0);

void BM_FixedDirectionGrid(benchmark::State& state) {
  const QVRTestMesh mesh = Sheet(static_cast<int>(state.range(0)));
  const std::vector<QVRMathPoint> queries = Queries();
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  for (auto _ : state) {
    // Made anew in each iteration, so its set-up is timed together with the queries, just as the
    // tree's construction is in the CGAL counterpart.
    QVRTqmProjCrv2MeshDirOper oper(polygon, QVRMathDirection(kDirection), 1.0);
    int hits = 0;
    for (const QVRMathPoint& q : queries) {
      // Project works in float. Near 100 neighbouring floats are about 7.6e-6 apart, so a
      // coordinate can move by up to about 4e-6 here, while the CGAL benchmark keeps the full
      // doubles.
      const float point[3] = {float(q.x()), float(q.y()), float(q.z())};
      float hit[3];
      int found = 0, triangle = 0;
      oper.Project(point, hit, found, triangle);
      hits += found;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

void BM_FixedDirectionCgalTree(benchmark::State& state) {
  const QVRTestMesh mesh = Sheet(static_cast<int>(state.range(0)));
  const std::vector<QVRMathPoint> queries = Queries();
  const std::vector<Triangle> triangles = CgalTriangles(mesh);
  const Kernel::Vector_3 d(kDirection.x(), kDirection.y(), kDirection.z());
  for (auto _ : state) {
    Tree tree(triangles.begin(), triangles.end());
    // CGAL would otherwise build the tree on the first query; the explicit call keeps the two
    // phases apart, both inside the timed loop.
    tree.build();
    int hits = 0;
    for (const QVRMathPoint& q : queries) {
      const Kernel::Point_3 p(q.x(), q.y(), q.z());
      // The line's nearest piercing: the nearer of the first hits of its two rays.
      const auto forward = tree.first_intersection(Kernel::Ray_3(p, d));
      const auto backward = tree.first_intersection(Kernel::Ray_3(p, -d));
      // Only the presence of a hit is counted, without comparing distances. A point lying on a
      // triangle is hit by both rays and adds 2, so this total need not equal the grid's.
      hits += (forward ? 1 : 0) + (backward ? 1 : 0);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

void BM_ClosestPointOperator(benchmark::State& state) {
  const QVRTestMesh mesh = Sheet(static_cast<int>(state.range(0)));
  const std::vector<QVRMathPoint> queries = Queries();
  // The deleter gives back the mesh's reference when the function ends, after the operators of the
  // loop, which refer to *poly, are gone.
  std::unique_ptr<QVRIPolyMesh, void (*)(QVRIPolyMesh*)> poly(QVRTestMeshes::ToPolyMesh(mesh),
                                                              [](QVRIPolyMesh* m) { m->Release(); });
  for (auto _ : state) {
    QVRTqmPolyMeshProjectionOperator oper(*poly, nullptr);
    double sum = 0.0;
    for (const QVRMathPoint& q : queries) {
      QVRMathPoint foot;
      // foot is read only after a return code of 0; summing z gives the loop a result the compiler
      // cannot discard.
      if (oper.ComputeProjection(q, foot) == 0) sum += foot.z();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

void BM_ClosestPointCgalTree(benchmark::State& state) {
  const QVRTestMesh mesh = Sheet(static_cast<int>(state.range(0)));
  const std::vector<QVRMathPoint> queries = Queries();
  const std::vector<Triangle> triangles = CgalTriangles(mesh);
  for (auto _ : state) {
    Tree tree(triangles.begin(), triangles.end());
    tree.build();
    // Prepares the reference points from which closest_point takes its first distance bound. The
    // cost belongs to the method, so it is timed too.
    tree.accelerate_distance_queries();
    double sum = 0.0;
    for (const QVRMathPoint& q : queries) sum += tree.closest_point(Kernel::Point_3(q.x(), q.y(), q.z())).z();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

constexpr int kCurveTriangles = 15000;

/// The diagonal of the sheet, 1 above it, as a degree-1 edge curve, and the step that cuts it into
/// `samples` - 1 equal pieces.
QVRCurve* Diagonal(QVRGeoFactory& factory, int samples, double& step) {
  const QVRMathPoint a(1.0, 1.0, 1.0), b(kSide - 1.0, kSide - 1.0, 1.0);
  // The step is made a hair too long on purpose. For 65 samples it is 138.59 / 64 = 2.1655, and
  // the factor keeps length / step just below 64, so rounding up cannot yield a 65th piece. At
  // least 2 samples are needed, as 1 would divide by zero.
  step = a.DistanceTo(b) / (samples - 1) * (1.0 + 1e-9);
  // Degree 1 on knots 0, 0, 1, 1 makes the parameter run evenly from 0 at a to 1 at b, which the
  // CGAL benchmark relies on when it evaluates k / (n - 1).
  return factory.CreateEdgeCurve(factory.CreateNurbsCurve(1, {0, 0, 1, 1}, {a, b}));
}

void BM_CurveProjectionEnriched(benchmark::State& state) {
  const QVRTestMesh mesh = Sheet(kCurveTriangles);
  QVRGeoFactory factory(1e-6);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  double step = 0.0;
  QVRCurve* curve = Diagonal(factory, static_cast<int>(state.range(0)), step);
  const int id = 1;
  int samples = 0;
  for (auto _ : state) {
    QVRTqmCurveProjectionOper oper(&factory, 1);
    oper.SetMeshes(1, &polygon, &id);
    oper.SetProjectionCurve(curve, step, -1.0);
    oper.Run();
    QVRMathSetOfPoints points;
    QVRRawCollint runs;
    oper.GetResults(points, runs);
    // Taken from the operator's own result, so the counter shows how many points it really
    // returned, not how many were asked for.
    samples = static_cast<int>(points.Vector().size());
    QVRFyrPolygon* enriched = oper.GetEnrichedMesh();
    benchmark::DoNotOptimize(enriched);
    // The library picks the number of iterations here, so without this removal enriched meshes
    // would pile up in the factory. The removal is part of the measured time.
    if (enriched) factory.Remove(enriched, 1);
  }
  state.counters["samples"] = samples;
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

void BM_CurveProjectionCgalTree(benchmark::State& state) {
  const QVRTestMesh mesh = Sheet(kCurveTriangles);
  const std::vector<Triangle> triangles = CgalTriangles(mesh);
  QVRGeoFactory factory(1e-6);
  double step = 0.0;
  QVRCurve* curve = Diagonal(factory, static_cast<int>(state.range(0)), step);
  std::vector<Kernel::Point_3> samples;
  const int n = static_cast<int>(state.range(0));
  // Sampled before the timed loop, so only the tree and its queries are measured. With n = 65 the
  // parameters are 0, 1/64, up to 1, both ends included.
  for (int k = 0; k < n; ++k) {
    const QVRMathPoint p = curve->EvalPoint(static_cast<double>(k) / (n - 1));
    samples.emplace_back(p.x(), p.y(), p.z());
  }
  for (auto _ : state) {
    Tree tree(triangles.begin(), triangles.end());
    tree.build();
    tree.accelerate_distance_queries();
    double sum = 0.0;
    for (const Kernel::Point_3& q : samples) sum += tree.closest_point(q).z();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["samples"] = n;
  state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}

// One iteration already answers a million queries, so repetition is switched off for these four;
// the curve benchmarks below leave the count to the library.
BENCHMARK(BM_FixedDirectionGrid)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FixedDirectionCgalTree)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClosestPointOperator)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClosestPointCgalTree)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CurveProjectionEnriched)->Arg(65)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveProjectionCgalTree)->Arg(65)->Arg(1025)->Arg(4097)->Unit(benchmark::kMillisecond);

}  // namespace


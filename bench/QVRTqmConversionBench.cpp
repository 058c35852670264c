// The whole polygon-to-quad conversion (field, flows, counts, intersection, base mesh) on tubes of
// 10^4 to 10^6 triangles, with the share of each stage in the counters, and beside it two bare
// solves of the tube's field system: field_s is the field stage's seconds per conversion,
// cholesky_s a sparse Cholesky's (Eigen's SimplicialLDLT: analysis, factorisation, solve),
// solver_s the platform's sparse solver's alone (factorisation and solve from the row form), and
// field_over_cholesky, field_over_solver the ratios; field_over_cholesky_limit is the ratio the
// field stage is to stay within.

#include "QVRTqmCotangentField.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRUboSparse.h"

#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// An open tube of radius 1 and height 4 of about `triangles` triangles, as points and corners.
struct TubeMesh {
  std::vector<double> xyz;
  std::vector<int> corners;
  int sectors = 0, rings = 0;
};

TubeMesh MakeTube(int triangles) {
  TubeMesh tube;
  tube.sectors = std::max(8, static_cast<int>(std::sqrt(triangles / 2.0) * 1.2));
  tube.rings = std::max(2, triangles / (2 * tube.sectors));
  for (int j = 0; j <= tube.rings; ++j)
    for (int i = 0; i < tube.sectors; ++i) {
      const double t = 2.0 * kPi * i / tube.sectors;
      tube.xyz.insert(tube.xyz.end(), {std::cos(t), std::sin(t), 4.0 * j / tube.rings});
    }
  auto index = [&tube](int i, int j) { return j * tube.sectors + i % tube.sectors; };
  for (int j = 0; j < tube.rings; ++j)
    for (int i = 0; i < tube.sectors; ++i)
      tube.corners.insert(tube.corners.end(), {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j),
                                               index(i + 1, j + 1), index(i, j + 1)});
  return tube;
}

QVRTqmP2QConstraint* Ring(const TubeMesh& tube, int ring, double value) {
  auto* c = new QVRTqmP2QConstraint;
  for (int i = 0; i < tube.sectors; ++i) c->AddVertex(ring * tube.sectors + i + 1);
  c->SetValue(value);
  c->SetClosed(1);
  return c;
}

using Clock = std::chrono::steady_clock;

// The Dirichlet field system of the tube with its two rings held at 0 and 1.
QVRTqmFieldSystem TubeSystem(QVRFyrPolygon* polygon, const TubeMesh& tube) {
  QVRTqmCotangentField field(polygon, false);
  field.Number();
  QVRRawCollint fixed;
  for (int i = 1; i <= tube.sectors; ++i) {
    fixed.Append(i);
    field.SetValue(i, 0.0);
    fixed.Append(tube.rings * tube.sectors + i);
    field.SetValue(tube.rings * tube.sectors + i, 1.0);
  }
  QVRTqmFieldSystem system;
  if (field.Assemble(QVRTqmCotangentField::Kind::Dirichlet, fixed, system) != 0) return QVRTqmFieldSystem();
  return system;
}

// Seconds of a bare sparse Cholesky (Eigen's SimplicialLDLT: analysis, factorisation, one solve).
double BareCholeskySeconds(const QVRTqmFieldSystem& system) {
  const int n = system.m_unknownCount;
  if (n == 0) return 0.0;
  std::vector<Eigen::Triplet<double>> triplets;
  triplets.reserve(system.m_values.size());
  for (int k = 0; k < n; ++k)
    for (int e = system.m_rowStart[k]; e < system.m_rowStart[k + 1]; ++e)
      triplets.emplace_back(k, system.m_columns[e] - 1, system.m_values[e]);
  const auto start = Clock::now();
  Eigen::SparseMatrix<double> lower(n, n);
  lower.setFromTriplets(triplets.begin(), triplets.end());
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt(lower);
  const Eigen::VectorXd x = ldlt.solve(Eigen::Map<const Eigen::VectorXd>(system.m_rightSide.data(), n));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  benchmark::DoNotOptimize(x.data());
  return seconds;
}

// Seconds of the platform's sparse solver alone on the system (a new solver: its analysis too).
double BareSolverSeconds(QVRTqmFieldSystem system) {
  const int n = system.m_unknownCount;
  if (n == 0) return 0.0;
  const auto start = Clock::now();
  QVRUboSparse solver;
  double* rhs = system.m_rightSide.data();
  if (solver.Factorize(n, static_cast<int>(system.m_values.size()), system.m_rowStart.data(), system.m_columns.data(),
                       system.m_values.data()) == 0)
    solver.Solve(n, rhs);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  benchmark::DoNotOptimize(rhs);
  return seconds;
}

void BM_Conversion(benchmark::State& state) {
  const TubeMesh tube = MakeTube(static_cast<int>(state.range(0)));
  const int triangles = static_cast<int>(tube.corners.size() / 3);
  QVRGeoFactory factory(1e-6);
  // Seconds per stage: field, flows, counts, intersection, base mesh.
  double stages[5] = {0, 0, 0, 0, 0};
  double cholesky = 0.0, solver = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
    polygon->SetVertexAndTriangleArrays(static_cast<int>(tube.xyz.size() / 3), tube.xyz.data(), triangles,
                                        tube.corners.data());
    polygon->Refresh();
    QVRTqmP2QConstraint* bottom = Ring(tube, 0, 0.0);
    QVRTqmP2QConstraint* top = Ring(tube, tube.rings, 1.0);
    state.ResumeTiming();

    std::unique_ptr<QVRTqmPolygonToBaseMesh> conversion(QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr));
    conversion->SetNbFlows(1, 24);
    conversion->SetNbFlows(2, 12);
    conversion->AddConstraint(bottom);
    conversion->AddConstraint(top);
    auto at = Clock::now();
    auto lap = [&at](double& total) {
      const auto now = Clock::now();
      total += std::chrono::duration<double>(now - at).count();
      at = now;
    };
    conversion->Run_ComputeField();
    lap(stages[0]);
    conversion->Run_ComputeFlowLines();
    lap(stages[1]);
    conversion->RunIso();
    conversion->RunGrd();
    lap(stages[2]);
    conversion->Run_Intersection();
    lap(stages[3]);
    conversion->Run_CreateBaseMesh(false);
    lap(stages[4]);
    QVRDylMesh* mesh = conversion->GetBaseMesh();
    benchmark::DoNotOptimize(mesh);

    state.PauseTiming();
    const QVRTqmFieldSystem system = TubeSystem(polygon, tube);
    cholesky += BareCholeskySeconds(system);
    solver += BareSolverSeconds(system);
    if (mesh) mesh->Release();
    conversion.reset();
    bottom->Release();
    top->Release();
    factory.Remove(polygon);
    state.ResumeTiming();
  }
  double total = 0.0;
  for (double s : stages) total += s;
  const char* names[5] = {"field", "flows", "counts", "intersection", "base_mesh"};
  for (int k = 0; k < 5; ++k) state.counters[names[k]] = total > 0.0 ? stages[k] / total : 0.0;
  const double runs = static_cast<double>(state.iterations());
  state.counters["field_s"] = stages[0] / runs;
  state.counters["cholesky_s"] = cholesky / runs;
  state.counters["field_over_cholesky"] = cholesky > 0.0 ? stages[0] / cholesky : 0.0;
  state.counters["field_over_cholesky_limit"] = 1.2;
  state.counters["solver_s"] = solver / runs;
  state.counters["field_over_solver"] = solver > 0.0 ? stages[0] / solver : 0.0;
  state.SetItemsProcessed(state.iterations() * triangles);
}

BENCHMARK(BM_Conversion)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace


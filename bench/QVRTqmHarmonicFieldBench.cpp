// Field solve of the harmonic field: assembly of the cotangent system from the neighbour lists,
// its factorisation and solve through the platform's sparse solver, the same system solved by
// Eigen's SimplicialLDLT directly (the reference), and the engine's whole run. Meshes: a planar
// grid between two valued sides (Dirichlet) and a sphere opened from one pole (opening).

#include "QVRTqmCotangentField.h"
#include "QVRTqmHarmonicField.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

enum Shape { kGrid = 0, kSphere = 1 };

// A polygon of about `vertices` vertices with the vertices to hold and their values.
struct Problem {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = nullptr;
  QVRRawCollint fixed;
  // Runs parallel to fixed, but counts from 0 where fixed counts from 1: the value of fixed[i] is
  // fixedValues[i - 1].
  std::vector<double> fixedValues;
  QVRTqmCotangentField::Kind kind = QVRTqmCotangentField::Kind::Dirichlet;
  int triangles = 0;

  Problem(Shape shape, int vertices) {
    // n is the number of vertices along a side, so the grid gets n - 1 cells each way. For 16384
    // vertices n is 128, which gives 127 x 127 cells and 32258 triangles.
    const int n = static_cast<int>(std::sqrt(static_cast<double>(vertices)));
    const QVRTestMesh mesh = shape == kGrid ? QVRTestSurfaces::Rectangle(n - 1, n - 1, 1.0, 1.0)
                                            : QVRTestSurfaces::Sphere(n, n, 1.0);
    polygon = QVRTestMeshes::ToPolygon(factory, mesh);
    triangles = static_cast<int>(mesh.triangles.size());
    if (shape == kGrid) {
      // Vertices are numbered from 1, row after row, so row j runs from j * n + 1 to j * n + n.
      // With n = 128, row 1 holds vertex 129 at 0 and vertex 256 at 1.
      for (int j = 0; j < n; ++j) {
        fixed.Append(j * n + 1);
        fixedValues.push_back(0.0);
        fixed.Append(j * n + n);
        fixedValues.push_back(1.0);
      }
    } else {
      // The sphere has a single held vertex, so the opening kind replaces the default Dirichlet
      // one.
      fixed.Append(1);
      fixedValues.push_back(0.0);
      kind = QVRTqmCotangentField::Kind::Opening;
    }
  }
  // The factory is a member and is destroyed only after this body, so it still exists when the
  // polygon is handed back.
  ~Problem() { factory.Remove(polygon); }

  // Numbers the vertices, then writes the held values into the field. Run it on a new field before
  // Assemble.
  void Prepare(QVRTqmCotangentField& field) const {
    field.Number();
    for (int i = 1; i <= fixed.Size(); ++i) field.SetValue(fixed[i], fixedValues[i - 1]);
  }
};

// The assembled system of the problem's solve.
QVRTqmFieldSystem AssembledSystem(const Problem& problem) {
  QVRTqmCotangentField field(problem.polygon, false);
  problem.Prepare(field);
  QVRTqmFieldSystem system;
  field.Assemble(problem.kind, problem.fixed, system);
  return system;
}

// Numbering and held values are set up once outside the loop. Each iteration fills an empty
// system, so the time includes allocating its arrays.
void BM_Assembly(benchmark::State& state, Shape shape) {
  Problem problem(shape, static_cast<int>(state.range(0)));
  QVRTqmCotangentField field(problem.polygon, false);
  problem.Prepare(field);
  for (auto _ : state) {
    QVRTqmFieldSystem system;
    benchmark::DoNotOptimize(field.Assemble(problem.kind, problem.fixed, system));
    benchmark::DoNotOptimize(system.m_values.data());
  }
  state.SetItemsProcessed(state.iterations() * problem.triangles);
  state.SetComplexityN(field.GetVertexCount());
}

void BM_SolverSolve(benchmark::State& state, Shape shape) {
  Problem problem(shape, static_cast<int>(state.range(0)));
  const QVRTqmFieldSystem assembled = AssembledSystem(problem);
  for (auto _ : state) {
    state.PauseTiming();
    // Factorize gets its own copy each time, so whatever it changes in the system cannot reach the
    // next iteration. The copying is not timed.
    QVRTqmFieldSystem system = assembled;
    state.ResumeTiming();
    benchmark::DoNotOptimize(QVRTqmCotangentField::Factorize(system));
    benchmark::DoNotOptimize(system.m_rightSide.data());
  }
  state.SetItemsProcessed(state.iterations() * problem.triangles);
  state.SetComplexityN(assembled.m_unknownCount);
}

// The same lower triangle handed to Eigen's SimplicialLDLT directly.
void BM_EigenLdltReference(benchmark::State& state, Shape shape) {
  Problem problem(shape, static_cast<int>(state.range(0)));
  const QVRTqmFieldSystem system = AssembledSystem(problem);
  const int n = system.m_unknownCount;
  std::vector<Eigen::Triplet<double>> triplets;
  // The system is stored by rows: the entries of row k lie from m_rowStart[k] up to, but not
  // including, m_rowStart[k + 1]. Rows and offsets count from 0 but columns from 1, hence the - 1:
  // a stored column 5 in row 4 is the diagonal entry (4, 4).
  for (int k = 0; k < n; ++k)
    for (int e = system.m_rowStart[k]; e < system.m_rowStart[k + 1]; ++e)
      triplets.emplace_back(k, system.m_columns[e] - 1, system.m_values[e]);
  Eigen::SparseMatrix<double> lower(n, n);
  lower.setFromTriplets(triplets.begin(), triplets.end());
  // The map is a view of the system's right side, not a copy, so the system must stay alive and
  // unresized through the loop.
  const Eigen::Map<const Eigen::VectorXd> rhs(system.m_rightSide.data(), n);
  for (auto _ : state) {
    // This constructor does both the symbolic analysis and the numeric factorisation, so the two
    // are timed together with the solve. Storing the result in a VectorXd forces the lazy solve
    // expression to be evaluated.
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt(lower);
    Eigen::VectorXd x = ldlt.solve(rhs);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * problem.triangles);
  state.SetComplexityN(n);
}

// The engine's whole run: clean-up, borders, solve, critical points and field vectors.
void BM_FieldRun(benchmark::State& state, Shape shape) {
  const int vertices = static_cast<int>(state.range(0));
  int triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The run includes a clean-up of the mesh, so each iteration gets a newly built problem, made
    // while the clock is stopped.
    auto problem = std::make_unique<Problem>(shape, vertices);
    triangles = problem->triangles;
    QVRListPtrQVRTqmP2QConstraint constraints;
    QVRTqmP2QConstraint* low = new QVRTqmP2QConstraint;
    QVRTqmP2QConstraint* high = new QVRTqmP2QConstraint;
    high->SetValue(1.0);
    // The exact comparison is sound because the held values are written as the literals 0.0 and
    // 1.0.
    for (int i = 1; i <= problem->fixed.Size(); ++i)
      (problem->fixedValues[i - 1] == 0.0 ? low : high)->AddVertex(problem->fixed[i]);
    constraints.Append(low);
    // On the sphere the only held value is 0, so high stays empty and is left out of the list. It
    // is still released below.
    if (high->GetNbVertices() > 0) constraints.Append(high);
    auto engine = std::make_unique<QVRTqmHarmonicField>(&problem->factory, problem->polygon, nullptr);
    for (QVRTqmP2QConstraint* c : constraints.Vector()) {
      const QVRRawCollint* list = nullptr;
      c->GetVerticesNum(list);
      for (int v : list->Vector()) engine->SetConstraintValue(v, c->GetValue(), true);
    }
    engine->SetP2QConstraints(&constraints);
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine->Run());
    state.PauseTiming();
    // The engine was given the constraints and the polygon, so it goes first, then the
    // constraints, and the problem with its factory last.
    engine.reset();
    low->Release();
    high->Release();
    problem.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * triangles);
  state.SetComplexityN(vertices);
}

// Gives 2^14, 2^16, 2^18 and 2^20 vertices. These are perfect squares, so the grid has exactly
// that many, with sides of 128, 256, 512 and 1024.
void Sizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(4)->Range(1 << 14, 1 << 20)->ArgName("vertices")->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Assembly, grid, kGrid)->Apply(Sizes)->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_Assembly, sphere, kSphere)->Apply(Sizes)->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_SolverSolve, grid, kGrid)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SolverSolve, sphere, kSphere)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_EigenLdltReference, grid, kGrid)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_EigenLdltReference, sphere, kSphere)->Apply(Sizes);
// A fixed single iteration keeps the library from repeating the costly untimed rebuilding.
BENCHMARK_CAPTURE(BM_FieldRun, grid, kGrid)->Apply(Sizes)->Iterations(1)->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(BM_FieldRun, sphere, kSphere)->Apply(Sizes)->Iterations(1)->Complexity(benchmark::oNLogN);


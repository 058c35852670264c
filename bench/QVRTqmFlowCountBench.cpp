/*
 * Times two stages that run one after the other on the same synthetic flow sets. The case object
 * builds grid, field and flow sets once; a flow-count engine then works on these shared sets, and
 * its kept lists and masks become the input of the intersection. One benchmark builds and runs a
 * new engine in each iteration. The other runs the engine once, before its loop, and times the
 * intersection alone. The engine must have run both families before an intersection input is taken
 * from it.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "QVRTestFlowField.h"
#include "QVRTestGridFlows.h"
#include "QVRTqmFlowIntersection.h"
#include "QVRTqmImposeNbFlows.h"

// Count runs and intersection on a square of unit cells with the field x: 2k straight gradient
// flows and 2k straight iso flows traced between the two border flows of each family, k kept per
// family by the number mode. The square has about k / 4 cells a side.

namespace {

class FlowCountCase {
public:
  // The initialisers of m_grid and m_field read m_cells, so m_cells must stay declared ahead of
  // them. The lower limit of 4 cells applies to small counts: kept = 10 gives 10 / 4 = 2, raised
  // to 4, while kept = 1000 gives 250.
  explicit FlowCountCase(int kept)
      : m_kept(kept), m_cells(std::max(4, kept / 4)), m_grid(m_cells, m_cells, 1.0, 1.0),
        m_field(QVRTestMeshes::Rectangle(m_cells, m_cells, 1.0, 1.0),
                [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); }) {
    m_gradient = m_grid.NewSet();
    m_iso = m_grid.NewSet();
    const double n = m_cells;
    // The border flows, at c = 0 and c = n, go into each set before the traced ones.
    for (double c : {0.0, n}) {
      m_grid.AddFlow(*m_gradient, {QVRMathPoint(0, c, 0), QVRMathPoint(n, c, 0)});
      m_grid.AddFlow(*m_iso, {QVRMathPoint(c, 0, 0), QVRMathPoint(c, n, 0)});
    }
    for (int seed : {0, 1}) {
      m_gradient->firstList.Append(seed);
      m_iso->firstList.Append(seed);
    }
    const int traced = 2 * kept;
    for (int i = 0; i < traced; ++i) {
      // The half step keeps traced flows evenly spaced and off the borders. With kept = 10 and n =
      // 4, twenty flows lie at 0.1, 0.3, up to 3.9.
      const double c = (i + 0.5) * n / traced;
      m_grid.AddFlow(*m_gradient, {QVRMathPoint(0, c, 0), QVRMathPoint(n, c, 0)});
      m_grid.AddFlow(*m_iso, {QVRMathPoint(c, 0, 0), QVRMathPoint(c, n, 0)});
    }
  }

  // Each call makes a separate engine over the same two flow sets, so the case has to outlive the
  // engines it returns.
  std::unique_ptr<QVRTqmImposeNbFlows> CountedEngine() {
    auto engine = std::make_unique<QVRTqmImposeNbFlows>(&m_field.Factory(), m_field.Polygon());
    engine->SetTriangleFieldVectors(m_field.TriangleCount(), m_field.Gradients(), m_field.IsoVectors(),
                                    m_field.Centroids());
    engine->SetBoundaryData(QVRRawCollint(), 1, m_field.MeshData().m_initialLoops, 0, nullptr);
    engine->ExchangeGrdFlows(1, m_gradient);
    engine->ExchangeIsoFlows(1, m_iso);
    engine->SetInitialFlows(m_grid.NewSet());
    engine->SetNbFlows(1, m_kept);
    engine->SetNbFlows(2, m_kept);
    engine->RunIso();
    engine->RunGrd();
    return engine;
  }

  // The returned input points at members of this object. A further call refills the same lists,
  // masks and flags, so use one input at a time and keep the case alive meanwhile.
  QVRTqmIntersectionInput Input(QVRTqmImposeNbFlows& engine) {
    engine.GetGrdFlowList(m_keptLists[0], &m_masks[0]);
    engine.GetIsoFlowList(m_keptLists[1], &m_masks[1]);
    m_nodeFlags.assign(m_field.TriangleCount(), 0);
    m_holeFill.assign(m_field.TriangleCount(), 0);
    QVRTqmIntersectionInput input;
    input.factory = &m_field.Factory();
    input.polygon = m_field.Polygon();
    input.tolerance = m_field.Factory().GetToleranceObject()->GetLength();
    input.triangleCount = m_field.TriangleCount();
    input.families[QVRTqmIntersectGradient] = {m_gradient, &m_keptLists[0], &m_masks[0]};
    input.families[QVRTqmIntersectIso] = {m_iso, &m_keptLists[1], &m_masks[1]};
    // The constraint family takes part with a new set to which no flow is added, a kept list that
    // nothing here fills, and no masks.
    input.families[QVRTqmIntersectConstraint] = {m_grid.NewSet(), &m_keptLists[2], nullptr};
    input.holeFillFlags = &m_holeFill;
    input.nodeFlags = &m_nodeFlags;
    return input;
  }

  int Triangles() const { return m_field.TriangleCount(); }

private:
  int m_kept;
  int m_cells;
  QVRTestGridFlows m_grid;
  QVRTestFlowField m_field;
  QVRTqmFlowSetPtr m_gradient;
  QVRTqmFlowSetPtr m_iso;
  QVRRawCollint m_keptLists[3];
  QVRTqmSegmentMasks m_masks[2];
  std::vector<int> m_nodeFlags;
  std::vector<int> m_holeFill;
};

void BM_CountRuns(benchmark::State& state) {
  const int kept = static_cast<int>(state.range(0));
  FlowCountCase flows(kept);
  for (auto _ : state) {
    std::unique_ptr<QVRTqmImposeNbFlows> engine = flows.CountedEngine();
    benchmark::DoNotOptimize(engine.get());
  }
  state.SetItemsProcessed(state.iterations() * 2 * kept);
  state.counters["triangles"] = flows.Triangles();
}

void BM_Intersection(benchmark::State& state) {
  const int kept = static_cast<int>(state.range(0));
  FlowCountCase flows(kept);
  std::unique_ptr<QVRTqmImposeNbFlows> engine = flows.CountedEngine();
  int nodes = 0;
  for (auto _ : state) {
    // Input and node graph are renewed for each iteration with the clock stopped, so no run starts
    // from the nodes or flags of the one before.
    state.PauseTiming();
    QVRTqmIntersectionInput input = flows.Input(*engine);
    QVRTqmIntersectionNodes graph;
    state.ResumeTiming();
    QVRTqmFlowIntersection intersection(input, graph);
    benchmark::DoNotOptimize(intersection.RunIntersection());
    nodes = graph.GetNbNodes();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kept);
  state.counters["nodes"] = nodes;
}

}  // namespace

BENCHMARK(BM_CountRuns)->Arg(10)->Arg(40)->Arg(160)->Arg(640)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersection)->Arg(10)->Arg(40)->Arg(160)->Arg(640)->Arg(1000)->Unit(benchmark::kMillisecond);

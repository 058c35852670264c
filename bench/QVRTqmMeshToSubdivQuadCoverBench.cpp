// Quad-cover parameterisation of closed organic shapes (a lumpy sphere), from 10^4 to 2 10^5
// triangles: the whole run, with the number of parameter-domain triangles of negative area.

#include "QVRTqmMeshToSubdivQuadCover.h"
#include "QVRTqmQuadCoverParameterization.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRPolyMeshImpl.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

// A sphere of about `triangles` triangles with smooth bumps of a tenth of its radius.
QVRIPolyMesh* LumpySphere(int triangles) {
  const int stacks = static_cast<int>(std::sqrt(triangles / 4.0)) + 1;
  QVRTestMesh m = QVRTestSurfaces::Sphere(2 * stacks, stacks, 1.0);
  for (QVRMathPoint& p : m.points) {
    const double theta = std::atan2(p.y(), p.x()), phi = std::acos(std::fmax(-1.0, std::fmin(1.0, p.z())));
    const double r = 1.0 + 0.1 * std::sin(3.0 * theta) * std::sin(2.0 * phi) + 0.05 * std::cos(5.0 * phi);
    p = QVRMathPoint(p.x() * r, p.y() * r, p.z() * r);
  }
  return QVRTestMeshes::ToPolyMesh(m);
}

int FlippedTriangles(QVRTqmMeshToSubdivQuadCover& op) {
  QVRFyrPolygon* result = nullptr;
  op.GetResultPolygon(result);
  QVRIPolyMesh* view = nullptr;
  if (!result || !result->GetPolyMesh(view, 0) || !view) return -1;
  int flipped = 0;
  for (int t = 1; t <= view->GetNbTriangles(); ++t) {
    QVRMathPoint a, b, c;
    view->GetTrianglePositions(t, a, b, c);
    if ((b - a).Cross(c - a).z() < 0.0) ++flipped;
  }
  view->Release();
  return flipped;
}

void BM_QuadCoverOfALumpySphere(benchmark::State& state) {
  QVRIPolyMesh* mesh = LumpySphere(static_cast<int>(state.range(0)));
  const int triangles = mesh->GetNbTriangles();
  std::ostringstream sink;  // the operator's progress text
  QVRPWXOutput::GetOut().SetSink(&sink);
  QVRGeoFactory factory;
  int flipped = 0, code = 0;
  for (auto _ : state) {
    QVRTqmMeshToSubdivQuadCover* op = QVRTqmCreateMeshToSubdivQuadCover(&factory, mesh);
    code = op->Run();
    state.PauseTiming();
    flipped = FlippedTriangles(*op);
    delete op;
    sink.str("");
    state.ResumeTiming();
  }
  QVRPWXOutput::GetOut().SetSink(nullptr);
  state.counters["triangles"] = triangles;
  state.counters["flipped"] = flipped;
  state.counters["result"] = code;
  state.SetItemsProcessed(state.iterations() * triangles);
  mesh->Release();
}

BENCHMARK(BM_QuadCoverOfALumpySphere)
    ->Arg(10000)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The least-squares solve alone on a planar square without cut, frames along x and y; sizes run
// in increasing order, so the process's peak resident size after each shows the solve's memory.
void BM_LeastSquaresSolveOfASquare(benchmark::State& state) {
  const int n = static_cast<int>(std::sqrt(state.range(0) / 2.0));
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(n, n, 1.0, 1.0));
  const int nt = mesh->GetNbTriangles(), nv = mesh->GetNbVertices();
  std::vector<QVRTqmTemplateCorners> corners(nt, QVRTqmTemplateCorners{0, 0, 0});
  std::vector<QVRMathVector> S1(nt, QVRMathVector(1, 0, 0)), S2(nt, QVRMathVector(0, 1, 0));
  for (auto _ : state) {
    QVRIPolyMesh* param = QVRPolyMeshImpl::New();
    benchmark::DoNotOptimize(QVRTqmQuadCoverParameterization(mesh).MinimizeEnergyOptimize(corners, nv, S1, S2, param));
    param->Release();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["triangles"] = nt;
  state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
  state.SetItemsProcessed(state.iterations() * nt);
  mesh->Release();
}

BENCHMARK(BM_LeastSquaresSolveOfASquare)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

}  // namespace



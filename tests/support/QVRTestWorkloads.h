#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Whole runs of the library's operators on meshes built in code, each with its own factory and
/// meshes, for the tests and benchmarks that run them on several threads at once.
namespace QVRTestWorkloads {

/// What a run gives: its code, counts, and a hash of its output in output order.
struct Outcome {
  long code = -1;
  std::vector<long> counts;
  std::uint64_t hash = 0;
  bool operator==(const Outcome& o) const { return code == o.code && counts == o.counts && hash == o.hash; }
  bool operator!=(const Outcome& o) const { return !(*this == o); }
};
/// "code 0, counts 72 160 89, hash ..."
std::string Describe(const Outcome& o);

/// The conversion of the wavy annulus of the examples (432 vertices), its borders at 0 and 1.
Outcome WavyAnnulusConversion();
/// The same operator on a wavy annulus of 168 x 56 points: a field system of thousands of unknowns.
Outcome FineAnnulusConversion();
/// The border road on a disc with two holes, the borders choosing the constraints.
Outcome BorderDrivenConversion();
/// The quad remesher on a sphere.
Outcome Remeshing();
/// The segmentation of a filleted block: region sizes and the triangles of every region.
Outcome Segmentation();
/// The hole filling of the disc with two holes.
Outcome HoleFilling();

struct Workload {
  const char* name;
  Outcome (*run)();
};
/// Every workload above, in that order.
const std::vector<Workload>& All();

/// The run with the debug stream silenced on the calling thread only.
Outcome RunQuietly(const Workload& w);

}  // namespace QVRTestWorkloads

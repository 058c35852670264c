/*
 * Runs operators of the library on small inputs and boils each run down to an Outcome, so that two
 * runs of the same workload can be compared with ==. Each workload makes its own factory and
 * input, runs its operator, hashes the result while the operator is alive, then destroys the
 * operator before its input. The two annulus runs go through Convert, and the runs that yield a
 * base mesh end in OfBaseMesh; segmentation and hole filling fill their Outcome themselves. The
 * hash depends on output order, so the same geometry numbered differently counts as a different
 * result.
 */
#include "QVRTestWorkloads.h"

#include "QVRTqmConvertMesh.h"
#include "QVRTqmFillAllHoles.h"
#include "QVRTqmMesh2Quad.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshSegmentationOperator.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRObjPolygonIO.h"
#include "QVRPWXOutput.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "open_meshes.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>

namespace QVRTestWorkloads {

std::string Describe(const Outcome& o) {
  std::ostringstream text;
  text << "code " << o.code << ", counts";
  for (long c : o.counts) text << ' ' << c;
  // std::hex stays set on the stream, so it comes after the code and counts, which print in
  // decimal.
  text << ", hash " << std::hex << o.hash;
  return text.str();
}

namespace {

// Folds the value in byte by byte, lowest first, xor then multiply as FNV-1a does. The shifts make
// the order independent of the machine's byte order. Zero bytes still multiply, so 0x0102 gives
// the steps 02, 01 and six of 00, each changing the hash.
void Mix(std::uint64_t& hash, std::uint64_t value) {
  for (int b = 0; b < 8; ++b) {
    hash ^= (value >> (8 * b)) & 0xffu;
    hash *= 1099511628211ull;
  }
}

void MixPoint(std::uint64_t& hash, const QVRMathPoint& p) {
  for (int i = 0; i < 3; ++i) {
    std::uint64_t bits = 0;
    const double c = p[i];
    // The exact bits are hashed, with no tolerance: a difference in the last bit of a coordinate,
    // or -0.0 against 0.0, gives another hash.
    std::memcpy(&bits, &c, sizeof bits);
    Mix(hash, bits);
  }
}

/// The outcome of a base mesh (released here), or of its absence.
Outcome OfBaseMesh(long code, QVRDylMesh* mesh) {
  Outcome o;
  o.code = code;
  o.hash = 14695981039346656037ull;
  // Without a mesh the counts stay empty and the hash keeps its start value, so a failed run still
  // compares equal to another that failed with the same code.
  if (!mesh) return o;
  o.counts = {mesh->GetNbFaces(), mesh->GetNbEdges(), mesh->GetNbVertices()};
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  // The list is numbered from 1, hence the inclusive bound.
  for (int k = 1; vertices && k <= vertices->Size(); ++k) MixPoint(o.hash, (*vertices)[k]->GetPoint());
  mesh->Release();
  return o;
}

QVRTestMesh FromOpenMesh(const OpenMeshes::Mesh& mesh) {
  QVRTestMesh out;
  for (const OpenMeshes::Vec& p : mesh.points) out.points.emplace_back(p.x, p.y, p.z);
  // The source triangles index points from 0, QVRTestMesh from 1: (0, 1, 2) becomes (1, 2, 3).
  for (const auto& t : mesh.triangles) out.triangles.push_back({t[0] + 1, t[1] + 1, t[2] + 1});
  return out;
}

// The conversion of the polygon (removed here) with each loop a closed constraint, the first of
// value 0 and the others 1.
Outcome Convert(QVRGeoFactory& factory, QVRFyrPolygon* polygon, const std::vector<std::vector<int>>& loops,
                int gradients, int isos) {
  // A null polygon, such as from a failed read, gives the default Outcome with code -1, which no
  // successful run returns.
  if (!polygon) return Outcome{};
  std::vector<QVRTqmP2QConstraint*> constraints;
  for (const std::vector<int>& loop : loops) {
    auto* c = new QVRTqmP2QConstraint;
    for (int v : loop) c->AddVertex(v);
    // Tested before the push_back below, so only the first loop finds the list empty: three loops
    // get 0, 1, 1.
    c->SetValue(constraints.empty() ? 0.0 : 1.0);
    c->SetClosed(1);
    constraints.push_back(c);
  }
  std::unique_ptr<QVRTqmPolygonToBaseMesh> op(QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr));
  op->SetNbFlows(1, gradients);
  op->SetNbFlows(2, isos);
  for (QVRTqmP2QConstraint* c : constraints) op->AddConstraint(c);
  long code = 0;
  // The stages run in this order, each needing the ones before. The first non-zero code skips the
  // rest: if RunIso gives 3, neither RunGrd, Run_Intersection nor Run_CreateBaseMesh is called and
  // the Outcome has code 3.
  for (int (QVRTqmPolygonToBaseMesh::*run)() :
       {&QVRTqmPolygonToBaseMesh::Run_ComputeFlowLines, &QVRTqmPolygonToBaseMesh::RunIso,
        &QVRTqmPolygonToBaseMesh::RunGrd, &QVRTqmPolygonToBaseMesh::Run_Intersection})
    if (!code) code = (op.get()->*run)();
  if (!code) code = op->Run_CreateBaseMesh(0);
  const Outcome o = OfBaseMesh(code, code ? nullptr : op->GetBaseMesh());
  // The operator was handed the constraints and the polygon, so it goes before either is released.
  op.reset();
  for (QVRTqmP2QConstraint* c : constraints) c->Release();
  factory.Remove(polygon);
  return o;
}

// The border loops of a polygon as vertex numbers, each vertex once.
std::vector<std::vector<int>> BorderLoops(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  std::vector<std::vector<int>> loops;
  QVRFyrSetOfScans* borders = polygon ? polygon->GetBorders() : nullptr;
  for (int k = 1; borders && k <= borders->GetNbScans(); ++k) {
    const QVRFyrScan* scan = borders->GetScan(k);
    std::vector<int> loop;
    // Stops one short of the last point, which on a closed border repeats the first: a scan of 5
    // points gives 4 vertices.
    for (int p = 1; p < scan->GetNbPoints(); ++p) loop.push_back(polygon->GetVertexOfPoint(scan->GetPointNumber(p)));
    loops.push_back(loop);
  }
  // The loops hold plain vertex numbers, so they outlive the scans.
  if (borders) factory.Remove(borders);
  return loops;
}

}  // namespace

Outcome WavyAnnulusConversion() {
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, QVRTQM_EXAMPLES_DIR "/wavy_annulus.obj", error);
  // The loops are arguments, so they are read before Convert removes the polygon. Both calls
  // accept a null polygon.
  return Convert(factory, polygon, BorderLoops(factory, polygon), 12, 4);
}

Outcome FineAnnulusConversion() {
  constexpr int kSectors = 168, kRings = 55;
  const QVRTestMesh mesh = QVRTestSurfaces::Placed(
      QVRTestSurfaces::Annulus(kSectors, kRings, 1.0, 2.0), [](double x, double y) {
        const double r = std::hypot(x, y), t = std::atan2(y, x);
        // Only z changes, so the numbering holds. The height makes two waves per turn and grows
        // with the radius, up to 0.2 on the inner circle and 0.4 on the outer.
        return QVRMathPoint(x, y, 0.2 * r * std::sin(2.0 * t));
      });
  QVRGeoFactory factory;
  std::vector<std::vector<int>> loops(2);
  // Takes the first and last circles by number: 1 to 168 inside, 9241 to 9408 outside (55 x 168 =
  // 9240). This relies on Annulus's numbering and on ToPolygon keeping it.
  for (int s = 1; s <= kSectors; ++s) {
    loops[0].push_back(s);
    loops[1].push_back(kRings * kSectors + s);
  }
  return Convert(factory, QVRTestMeshes::ToPolygon(factory, mesh), loops, 24, 6);
}

// The border road on a disc with two holes, the borders choosing the constraints.
Outcome BorderDrivenConversion() {
  // Built once, on the first call, and only read afterwards; C++ makes that initialisation
  // thread-safe, so concurrent runs can share it while each makes its own polygon.
  static const QVRTestMesh mesh = FromOpenMesh(OpenMeshes::DiscWithHoles());
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  Outcome o;
  // Declared outside the block because the pointers must be fetched while the conversion exists
  // but removed after it is gone.
  std::vector<QVRFyrPolygon*> left;
  {
    QVRTqmConvertMesh conversion(&factory, polygon);
    const int code = conversion.Run();
    o = OfBaseMesh(code, code ? nullptr : conversion.GetBaseMesh());
    for (QVRFyrPolygon* p : {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()})
      if (p) left.push_back(p);
  }
  // The polygons the run leaves for the caller are read by the conversion until it is gone.
  for (QVRFyrPolygon* p : left) factory.Remove(p);
  factory.Remove(polygon);
  return o;
}

// The quad remesher on a sphere.
Outcome Remeshing() {
  QVRGeoFactory factory;
  // 24 sectors and 12 stacks give 266 points: 11 circles of 24 and two poles.
  QVRIPolyMesh* input = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(24, 12, 1.0));
  std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, input));
  op->SetParameters(true, false, true, 2);
  op->SetSurfaceDensity(150, 0);
  const long code = op->Run();
  const Outcome o = OfBaseMesh(code, code ? nullptr : op->GetBaseMesh());
  op.reset();
  input->Release();
  return o;
}

// The segmentation of a filleted block into its faces: the region sizes and the label of every
// triangle in region order.
Outcome Segmentation() {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon =
      QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8, 6, 8, 4));
  std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
  Outcome o;
  o.code = op->Run();
  o.hash = 14695981039346656037ull;
  QVRRawCollPV* regions = nullptr;
  // Asked for only on success; otherwise regions stays null and the Outcome is the code with no
  // counts.
  if (o.code == 0) op->GetFinalRegions(regions);
  if (regions) {
    for (void* p : regions->Vector()) {
      auto* region = static_cast<QVRTqmMeshRegion*>(p);
      // The sizes mark where regions end, which the hash does not: {1, 2}, {3} and {1}, {2, 3} mix
      // the same numbers in the same order, but count 2 1 and 1 2.
      o.counts.push_back(static_cast<long>(region->GetSize()));
      QVRRawCollint* triangles = nullptr;
      region->GetAllTriangles(triangles);
      if (triangles)
        for (int t : triangles->Vector()) Mix(o.hash, static_cast<std::uint64_t>(t));
    }
  }
  op.reset();
  factory.Remove(polygon);
  return o;
}

// The debug stream silenced for this thread only, as a caller running one conversion per
// thread would.
Outcome HoleFilling() {
  static const QVRTestMesh mesh = FromOpenMesh(OpenMeshes::DiscWithHoles());
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  Outcome o;
  o.hash = 14695981039346656037ull;
  QVRFyrPolygon* filled = nullptr;
  {
    QVRTqmFillAllHoles fill(&factory, polygon, nullptr);
    o.code = fill.Run();
    filled = o.code == 0 ? fill.GetPolygon() : nullptr;
    if (filled) {
      o.counts = {filled->GetNbVertices(), filled->GetNbTriangles(false), fill.GetNbHolesLeftOpen()};
      // Vertex numbers may have gaps, so the loop runs to the highest number rather than the
      // vertex count and skips the unused ones.
      for (int v = 1; v <= filled->GetMaxVertexNumber(); ++v) {
        QVRMathPoint p;
        if (filled->IsAVertex(v) && filled->GetVertexCoordinates(v, p)) MixPoint(o.hash, p);
      }
    }
  }
  // The filled copy is the caller's once the operator is gone.
  if (filled) factory.Remove(filled);
  factory.Remove(polygon);
  return o;
}

// The list is built on the first call and shared by reference. A new workload has to be added here
// to be seen by code that walks the list.
const std::vector<Workload>& All() {
  static const std::vector<Workload> all = {{"wavy annulus conversion", WavyAnnulusConversion},
                                            {"fine annulus conversion", FineAnnulusConversion},
                                            {"border-driven conversion", BorderDrivenConversion},
                                            {"remeshing", Remeshing},
                                            {"segmentation", Segmentation},
                                            {"hole filling", HoleFilling}};
  return all;
}

Outcome RunQuietly(const Workload& w) {
  // A stream without a buffer discards whatever is written to it.
  std::ostream nowhere(nullptr);
  std::ostream* previous = QVRPWXOutput::GetOut().SetSink(&nowhere);
  const Outcome o = w.run();
  // Puts back the sink found on entry, so calls can nest, and does so before `nowhere` is
  // destroyed.
  QVRPWXOutput::GetOut().SetSink(previous);
  return o;
}

}  // namespace QVRTestWorkloads

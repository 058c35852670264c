// Subcommand remesh: a triangle mesh into a quad base mesh through the field-aligned remesher.
//   qvrtqm remesh IN.obj OUT.obj --faces N [--crease DEGREES] [--no-boundary-alignment]
//                 [--reduce-singularities] [--quiet]
// A result counts only when it is valid, has the input's components, Euler characteristics and
// border loops, lies within a tenth of the input's diagonal of it and, for a count asked, lies
// within 10 % of it; the road tries again with a corrected count, then for an input of several
// components piece by piece (a small closed piece may come from a grid on its box layout), and
// otherwise fails naming the smallest count that keeps the topology.

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmMesh2Quad.h"
#include "qvrtqm_box_layout.h"
#include "qvrtqm_commands.h"
#include "qvrtqm_driver_input.h"
#include "qvrtqm_quiet_debug_stream.h"
#include "qvrtqm_validity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRMeshValidity.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"
#include "QVRSurfaceDistance.h"
#include "QVRSurfacePull.h"

namespace {

constexpr int kInputError = 2;
constexpr int kRemeshError = 3;
// Remeshing level of --reduce-singularities: one level of singularity reduction in the remesher,
// with the repair road that goes with it.
constexpr int kReducedSingularitiesLevel = 2;
// A result may lie this far from the count asked, as a share of it.
constexpr double kFaceCountTolerance = 0.10;
// A result farther from the input than this share of its diagonal lost a part of it (a limb cut
// off and its stump closed): it does not count.
constexpr double kFarthestShare = 0.10;
// Attempts at a count asked: the first and the corrections of the request from the count given.
constexpr int kCountAttempts = 4;
// Growth of the count while searching for one that keeps the topology or fits the input.
constexpr double kSearchGrowth = 1.5;
constexpr int kSearchSteps = 8;
// A piece from a box layout may lie this far from the count asked for it, as a share of it.
constexpr double kBoxCountTolerance = 0.1;
// Cell counts tried for a piece from a box layout, at most.
constexpr int kBoxCellChoices = 6;
// Spacing of the samples on the faces of a pulled result, as a share of the input's diagonal.
constexpr double kPullSpacing = 1.0 / 400.0;
// Least share of quads among the faces of a region-by-region result kept in place of the remesher's.
constexpr double kRegionsQuads = 0.98;

struct RemeshOptions {
  std::string input, output;
  int faces = 0;
  double crease = -1.0;
  bool alignBoundaries = true;
  bool reduceSingularities = false;
  bool quiet = false;
  double pull = 0.0;  // the result pulled onto the parts of the input it misses until within this share
                      // of its diagonal; not pulled when 0
  bool regions = false;  // the region-by-region road weighed against the result (RemeshRoad::WeighRegions)
};

bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end && end != text && *end == '\0' && std::isfinite(value);
}

bool ParseRemeshOptions(int argc, char** argv, RemeshOptions& options, std::string& error) {
  if (argc < 4) return false;
  options.input = argv[2];
  options.output = argv[3];
  for (int k = 4; k < argc; ++k) {
    const std::string name = argv[k];
    if (name == "--no-boundary-alignment") {
      options.alignBoundaries = false;
      continue;
    }
    if (name == "--reduce-singularities") {
      options.reduceSingularities = true;
      continue;
    }
    if (name == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (name != "--faces" && name != "--crease") {
      error = "unknown option " + name;
      return false;
    }
    if (k + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    const char* text = argv[++k];
    double value = 0.0;
    if (name == "--faces") {
      if (!ParseNumber(text, value) || value < 1.0 || value > 1e8 || value != std::floor(value)) {
        error = "--faces needs a positive whole number, not '" + std::string(text) + "'";
        return false;
      }
      options.faces = static_cast<int>(value);
    } else {
      if (!ParseNumber(text, value) || value <= 0.0 || value >= 180.0) {
        error = "--crease needs an angle in degrees between 0 and 180, not '" + std::string(text) + "'";
        return false;
      }
      options.crease = value;
    }
  }
  if (options.faces < 1) {
    error = "remesh needs --faces N";
    return false;
  }
  return true;
}

class Stopwatch {
public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  }

private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

int CountFacesOfSides(QVRDylMesh* mesh, int sides) {
  QVRListPtrQVRDylFace* faces = nullptr;
  if (mesh->GetFaces(faces) < 1 || !faces) return 0;
  int count = 0;
  for (const QVRDylFace* face : faces->Vector()) count += face && face->GetNbEdges() == sides;
  return count;
}

using BaseMeshHolder = QVRRefHolder<QVRDylMesh>;

// One remesher run on the input, and how its result compares with the input.
struct Attempt {
  BaseMeshHolder mesh;
  int asked = 0;
  int faces = 0;
  bool valid = false;
  bool sameTopology = false;
  bool near = false;  // within kFarthestShare of the input's diagonal
  std::string failure;  // why the result does not count; empty when it is valid with the topology
  double distance = -1.0;  // share of the input's diagonal, when measured

  bool KeepsTopology() const { return mesh && valid && sameTopology && near; }
  bool WithinCount(int wanted) const { return std::abs(faces - wanted) <= kFaceCountTolerance * wanted; }
};

class RemeshRoad {
public:
  RemeshRoad(QVRGeoFactory& factory, QVRIPolyMesh* input, const RemeshOptions& options)
      : m_factory(factory), m_input(input), m_options(options), m_inputReport(input), m_distance(input) {
    QVRMathBox box;
    if (input->GetBoundingBox(box)) m_diagonal = box.GetDiagonal();
  }

  // One run asking for `faces`; the distance to the input is measured when `measure` is set.
  Attempt Try(int faces, bool measure) {
    Attempt attempt;
    attempt.asked = faces;
    std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&m_factory, nullptr, nullptr, m_input));
    if (!op) {
      attempt.failure = "out of memory";
      return attempt;
    }
    op->SetSurfaceDensity(faces, 0);
    op->SetParameters(true, false, m_options.alignBoundaries, 2);
    if (m_options.crease > 0.0) op->detect_sharp_edges(m_options.crease);
    if (m_options.reduceSingularities) op->SetLevelOfReconstruction(kReducedSingularitiesLevel);
    if (op->Run() == 0) attempt.mesh = BaseMeshHolder::Adopt(op->GetBaseMesh());
    if (!attempt.mesh) {
      attempt.failure = "the remesher failed";
      return attempt;
    }
    Judge(attempt, measure);
    return attempt;
  }

  // A mesh made from the box layout of the input at about `faces` quads: a grid on the box taken
  // back onto the surface, of the cell counts within kBoxCountTolerance of `faces` the one that
  // counts and lies nearest the input (the nearest when none counts); no mesh when the input has no
  // such layout.
  Attempt TryBox(int faces) {
    Attempt best;
    best.asked = faces;
    best.failure = "no box layout";
    QVRFyrPolygon* polygon = nullptr;
    QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(&m_factory, m_input, 1, polygon);
    if (!polygon) return best;
    BoxLayout box(polygon);
    if (box.MoveOntoBox())
      for (const std::array<int, 3>& cells : box.Cells(faces, kBoxCountTolerance, kBoxCellChoices)) {
        Attempt attempt;
        attempt.asked = faces;
        if (const auto grid = BaseMeshHolder::Adopt(box.Grid(cells)))
          attempt.mesh = BaseMeshHolder::Adopt(box.ToSurface(grid.Get()));
        if (!attempt.mesh) continue;
        Judge(attempt, true);
        const bool better = !best.mesh || (attempt.KeepsTopology() && !best.KeepsTopology()) ||
                            (attempt.KeepsTopology() == best.KeepsTopology() && attempt.distance < best.distance);
        if (better) best = std::move(attempt);
      }
    m_factory.Remove(polygon);
    return best;
  }

  int InputTriangles() const { return m_input->GetNbTriangles(); }

  bool SeveralComponents() const { return m_inputReport.GetNbComponents() > 1; }
  Attempt ByComponents(int wanted);
  void Pull(Attempt& attempt);
  void WeighRegions(Attempt& ioKept, int iAsked);

private:
  // The result's validity, topology and distance to the input.
  void Judge(Attempt& attempt, bool measure) {
    attempt.faces = attempt.mesh->GetNbFaces();
    const QVRMeshValidity report(attempt.mesh.Get());
    attempt.valid = report.IsValid();
    std::string why;
    attempt.sameTopology = report.SameTopologyAs(m_inputReport, &why);
    if (!attempt.valid) attempt.failure = "invalid result: " + report.Failure();
    else if (!attempt.sameTopology) attempt.failure = "topology lost: " + why;
    // The distance is measured when asked and for every result that would count without it.
    if ((measure || attempt.failure.empty()) && m_diagonal > 0.0) {
      const double d = m_distance.To(attempt.mesh.Get());
      attempt.distance = d < 0.0 ? -1.0 : d / m_diagonal;
    }
    attempt.near = attempt.distance >= 0.0 && attempt.distance <= kFarthestShare;
    if (attempt.failure.empty() && !attempt.near) attempt.failure = "too far from the input";
  }

  QVRGeoFactory& m_factory;
  QVRIPolyMesh* m_input;
  const RemeshOptions& m_options;
  const QVRMeshValidity m_inputReport;
  QVRSurfaceDistance m_distance;
  double m_diagonal = 0.0;
};

// The region-by-region road's result at the count of `ioKept` (ConvertByRegionsNear on a polygon
// made from the input) replaces it when it counts, lies within the fit asked or no farther than
// `ioKept`, holds at least kRegionsQuads quads and has fewer irregular inner vertices. Where the
// remesher gave no result, the road runs at the count `iAsked` (none when 0) and its result is
// kept when it counts and holds kRegionsQuads quads. A result counts within the tolerance of the
// count `iAsked` as well, when one was asked (that of `ioKept` may lie up to the tolerance off it).
void RemeshRoad::WeighRegions(Attempt& ioKept, int iAsked) {
  const int wanted = ioKept.mesh ? ioKept.faces : iAsked;
  if (wanted < 1) return;
  QVRFyrPolygon* polygon = nullptr;
  QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(&m_factory, m_input, 1, polygon);
  if (!polygon) return;
  std::printf("region-by-region road at about %d faces\n", wanted);
  std::fflush(stdout);
  Attempt regions;
  regions.asked = wanted;
  regions.mesh = ConvertByRegionsNear(m_factory, polygon, wanted);
  m_factory.Remove(polygon);
  if (!regions.mesh) {
    std::printf("region-by-region road: no result\n");
    return;
  }
  Judge(regions, true);
  const QVRMeshValidity is(regions.mesh.Get());
  const bool counts = regions.KeepsTopology() && regions.WithinCount(wanted) &&
                      (iAsked < 1 || regions.WithinCount(iAsked)) && is.GetNbQuads() >= kRegionsQuads * is.GetNbFaces();
  std::printf("region-by-region road: %d faces, %d irregular vertices, %.2f %% of the diagonal away%s%s", regions.faces,
              is.GetNbIrregularInnerVertices(), 100.0 * regions.distance, regions.failure.empty() ? "" : " ",
              regions.failure.c_str());
  if (!ioKept.mesh) {
    std::printf("; %s\n", counts ? "region-by-region result kept" : "not kept");
    if (counts) ioKept = std::move(regions);
    return;
  }
  const QVRMeshValidity was(ioKept.mesh.Get());
  const bool better = counts && regions.distance <= std::max(m_options.pull, ioKept.distance) &&
                      is.GetNbIrregularInnerVertices() < was.GetNbIrregularInnerVertices();
  std::printf("; remesher: %d faces, %d irregular vertices, %.2f %%; %s\n", ioKept.faces,
              was.GetNbIrregularInnerVertices(), 100.0 * ioKept.distance,
              better ? "region-by-region result kept" : "remesher's kept");
  if (better) ioKept = std::move(regions);
}

// Counts tried for one component's piece, as factors of its share, until one gives a piece that
// counts; the fewest faces asked for one.
constexpr double kPieceLadder[] = {1.0, 1.1, 0.9, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr int kLeastPieceFaces = 6;
// A piece kept above this factor of its share has grown: when the pieces' total lies farther than
// kPiecesCountTolerance from the count, the others are made again, trying the first
// kRebalanceSteps counts of the ladder, with the rest of the count shared among them.
constexpr double kPieceGrowth = 1.15;
constexpr double kPiecesCountTolerance = 0.05;
constexpr int kRebalanceSteps = 3;

double AreaOf(QVRIPolyMesh* mesh) {
  double area = 0.0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint p, q, r;
    if (mesh->GetTrianglePositions(t, p, q, r)) area += 0.5 * ((q - p) ^ (r - p)).Norm();
  }
  return area;
}

// The faces of the pieces in one mesh; null when one cannot be read.
BaseMeshHolder Joined(const std::vector<BaseMeshHolder>& pieces) {
  QVRObjFile all;
  std::string error;
  for (const BaseMeshHolder& piece : pieces) {
    QVRObjFile obj;
    if (!QVRObjBaseMeshIO::ToObj(piece.Get(), obj, error)) return {};
    const int first = all.GetNbVertices();
    all.xyz.insert(all.xyz.end(), obj.xyz.begin(), obj.xyz.end());
    for (std::vector<int>& face : obj.faces) {
      for (int& corner : face) corner += first;
      all.faces.push_back(std::move(face));
    }
  }
  return BaseMeshHolder::Adopt(QVRObjBaseMeshIO::FromObj(all, "pieces", error));
}

// An input of several components, one by one with its share of `wanted` by area: the remesher's
// piece and, for a closed component of genus 0, its box layout's grid at that count (a lattice too
// coarse for a small piece folds it or makes a blob of it; a box holds it with a few quads). The
// nearer of those that count for the component is kept; when neither does, the next counts of the
// ladder are tried. When the pieces that needed more faces push the total off the count, the
// others are made again with the rest of it. The joined pieces are judged as one result; none when
// a component gives no piece.
Attempt RemeshRoad::ByComponents(int wanted) {
  QVRRawCollPV found;
  QVRTqmBaseMeshServices::SearchAllComponentConnexes(m_input, found);
  std::vector<QVRRefHolder<QVRIPolyMesh>> components;
  for (int i = 1; i <= found.Size(); ++i)
    components.push_back(QVRRefHolder<QVRIPolyMesh>::Adopt(static_cast<QVRIPolyMesh*>(found[i])));
  int triangles = 0;
  double total = 0.0;
  std::vector<double> areas;
  for (const auto& component : components) {
    areas.push_back(AreaOf(component.Get()));
    total += areas.back();
    triangles += component->GetNbTriangles();
  }
  // A copy that failed ends the list early: the components no longer cover the input.
  if (components.size() < 2 || triangles != m_input->GetNbTriangles() || !(total > 0.0)) return Attempt();
  // The piece of component i nearest `share` that counts, trying up to `steps` counts of the
  // ladder: at each, of the remesher's and the box layout's pieces that count and lie within
  // kFaceCountTolerance of the count asked, the nearer; when none does at any count, the piece
  // that counts with the fewest faces. `made` names where it came from; no mesh when none counts.
  auto piece = [&](size_t i, int share, int steps, const char*& made) {
    RemeshRoad road(m_factory, components[i].Get(), m_options);
    Attempt kept, fewest;
    const char* fewestMade = "";
    std::vector<int> asks;
    for (int step = 0; step < steps && !kept.mesh; ++step) {
      const int asked = std::max(kLeastPieceFaces, static_cast<int>(std::lround(share * kPieceLadder[step])));
      if (std::find(asks.begin(), asks.end(), asked) != asks.end()) continue;
      asks.push_back(asked);
      std::pair<Attempt, const char*> tried[] = {{road.Try(asked, true), "remesher"}, {road.TryBox(asked), "box layout"}};
      for (auto& [attempt, from] : tried) {
        if (!attempt.KeepsTopology()) continue;
        if (attempt.WithinCount(asked)) {
          if (!kept.mesh || attempt.distance < kept.distance) kept = std::move(attempt), made = from;
        } else if (!fewest.mesh || attempt.faces < fewest.faces) {
          fewest = std::move(attempt), fewestMade = from;
        }
      }
    }
    if (!kept.mesh) kept = std::move(fewest), made = fewestMade;
    return kept;
  };
  struct Piece {
    Attempt kept;
    const char* made = "";
    bool grown = false;  // asked above kPieceGrowth times its share, or kept off the count asked
  };
  std::vector<Piece> pieces(components.size());
  const int steps = static_cast<int>(std::size(kPieceLadder));
  for (size_t i = 0; i < components.size(); ++i) {
    const int share = std::max(kLeastPieceFaces, static_cast<int>(std::lround(wanted * areas[i] / total)));
    pieces[i].kept = piece(i, share, steps, pieces[i].made);
    if (!pieces[i].kept.mesh) {
      std::printf("component %d / %d: no piece of its topology near it up to %d faces\n", int(i + 1),
                  int(components.size()), std::max(kLeastPieceFaces, static_cast<int>(std::lround(share * kPieceLadder[steps - 1]))));
      return Attempt();
    }
    pieces[i].grown = pieces[i].kept.asked > kPieceGrowth * share || !pieces[i].kept.WithinCount(pieces[i].kept.asked);
  }
  // Those near their share take what the grown ones left of the count; one that does not count at
  // its new share stays as it was.
  int grownFaces = 0, freeFaces = 0;
  for (const Piece& p : pieces) (p.grown ? grownFaces : freeFaces) += p.kept.faces;
  if (grownFaces > 0 && freeFaces > 0 && wanted > grownFaces &&
      std::abs(grownFaces + freeFaces - wanted) > kPiecesCountTolerance * wanted) {
    const double scale = static_cast<double>(wanted - grownFaces) / freeFaces;
    for (size_t i = 0; i < components.size(); ++i) {
      if (pieces[i].grown) continue;
      const int share = std::max(kLeastPieceFaces, static_cast<int>(std::lround(pieces[i].kept.asked * scale)));
      if (share == pieces[i].kept.asked) continue;
      const char* made = "";
      Attempt again = piece(i, share, kRebalanceSteps, made);
      if (again.mesh && again.WithinCount(again.asked)) pieces[i].kept = std::move(again), pieces[i].made = made;
    }
  }
  std::vector<BaseMeshHolder> meshes;
  for (size_t i = 0; i < components.size(); ++i) {
    const Attempt& kept = pieces[i].kept;
    std::printf("component %d / %d: %d faces asked, %d faces from the %s, %.2f %% of its diagonal away\n", int(i + 1),
                int(components.size()), kept.asked, kept.faces, pieces[i].made, 100.0 * kept.distance);
    meshes.push_back(kept.mesh);
  }
  Attempt attempt;
  attempt.asked = wanted;
  attempt.mesh = Joined(meshes);
  if (!attempt.mesh) {
    attempt.failure = "the pieces could not be joined";
    return attempt;
  }
  Judge(attempt, true);
  return attempt;
}

// The result's vertices pulled onto the parts of the input it misses or strays from until it lies
// within the share of the diagonal asked (QVRSurfacePull, away from its feature lines when the input
// has creases), then judged again; the result as it was when the pulled one does not count or lies
// no nearer the input.
void RemeshRoad::Pull(Attempt& attempt) {
  if (!attempt.mesh || !attempt.KeepsTopology() || !(m_diagonal > 0.0) || !(m_options.pull > 0.0)) return;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (attempt.mesh->GetVertices(vertices) < 1 || !vertices) return;
  std::vector<std::pair<QVRDylVertex*, QVRMathPoint>> was;
  for (QVRDylVertex* v : vertices->Vector())
    if (v) was.push_back({v, v->GetPoint()});
  QVRSurfacePull pull(m_input, kPullSpacing * m_diagonal);
  if (m_options.crease > 0.0) pull.SetFeatureAngle(m_options.crease);
  pull.SetGoal(m_options.pull * m_diagonal);
  const int rounds = pull.Run(attempt.mesh.Get());
  if (rounds == 0) return;
  Attempt pulled = attempt;
  Judge(pulled, true);
  if (pulled.KeepsTopology() && (attempt.distance < 0.0 || pulled.distance <= attempt.distance)) {
    std::printf("pulled: %d rounds, %.2f %% of the diagonal away\n", rounds, 100.0 * pulled.distance);
    attempt = std::move(pulled);
    return;
  }
  for (const auto& [v, p] : was) v->SetPoint(p);
}

void PrintAttempt(const Attempt& attempt) {
  std::printf("try: %d faces asked, ", attempt.asked);
  if (attempt.mesh) std::printf("%d faces", attempt.faces);
  else std::printf("no result");
  if (attempt.distance >= 0.0) std::printf(", %.2f %% of the diagonal away", 100.0 * attempt.distance);
  if (!attempt.failure.empty()) std::printf(" (%s)", attempt.failure.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

// The smallest count above `from`, growing geometrically, whose result keeps the topology within
// the tolerance of that count; 0 when none does up to the input's own size.
int SmallestCountKeepingTopology(RemeshRoad& road, int from) {
  const int cap = std::max(from, road.InputTriangles());
  for (int step = 0, count = from; step < kSearchSteps && count < cap; ++step) {
    count = std::min(cap, static_cast<int>(std::ceil(count * kSearchGrowth)));
    const Attempt attempt = road.Try(count, false);
    PrintAttempt(attempt);
    if (attempt.KeepsTopology() && attempt.WithinCount(count)) return count;
  }
  return 0;
}

// The count asked: the request corrected from each result that keeps the topology until one lies
// within the tolerance; otherwise a failure naming the smallest count that keeps the topology.
Attempt RemeshToCount(RemeshRoad& road, int wanted, std::string& error) {
  int request = wanted;
  for (int k = 0; k < kCountAttempts; ++k) {
    Attempt attempt = road.Try(request, false);
    if (attempt.KeepsTopology() && attempt.WithinCount(wanted)) return attempt;
    PrintAttempt(attempt);
    if (!attempt.KeepsTopology()) break;
    request = std::max(1, static_cast<int>(std::lround(request * static_cast<double>(wanted) / std::max(1, attempt.faces))));
  }
  if (road.SeveralComponents()) {
    Attempt pieces = road.ByComponents(wanted);
    if (pieces.KeepsTopology() && pieces.WithinCount(wanted)) return pieces;
    if (pieces.mesh) PrintAttempt(pieces);
  }
  const int smallest = SmallestCountKeepingTopology(road, wanted);
  error = "no result within 10 % of " + std::to_string(wanted) + " faces keeps the input's topology and validity within 10 % of its diagonal; ";
  error += smallest > 0 ? "the smallest count that keeps them is about " + std::to_string(smallest) + " (--faces " +
                              std::to_string(smallest) + ")"
                        : "no count up to " + std::to_string(road.InputTriangles()) + " keeps them";
  return Attempt();
}

// The default size: the smallest count, from `first` up or down, whose result keeps the topology
// and lies within `fit` of the diagonal; the two counts that bracket it are bisected once.
Attempt RemeshToFit(RemeshRoad& road, int first, double fit, std::string& error) {
  auto fits = [fit](const Attempt& a) { return a.KeepsTopology() && a.distance >= 0.0 && a.distance <= fit; };
  Attempt best;
  int low = 0, high = 0, count = std::max(1, first), closestAsked = 0;
  double closestDistance = 0.0;
  const int cap = std::max(first, road.InputTriangles());
  auto keep = [&](Attempt attempt) {
    PrintAttempt(attempt);
    if (attempt.KeepsTopology() && attempt.distance >= 0.0 && (closestAsked == 0 || attempt.distance < closestDistance))
      closestAsked = attempt.asked, closestDistance = attempt.distance;
    if (fits(attempt)) {
      high = attempt.asked;
      if (!best.mesh || attempt.faces < best.faces) best = std::move(attempt);
      return true;
    }
    low = std::max(low, attempt.asked);
    return false;
  };
  const bool firstFits = keep(road.Try(count, true));
  for (int step = 0; step < kSearchSteps; ++step) {
    count = firstFits ? static_cast<int>(count / kSearchGrowth) : static_cast<int>(std::ceil(count * kSearchGrowth));
    if (count < 1 || count > cap) break;
    if (keep(road.Try(count, true)) != firstFits) break;
  }
  if (low > 0 && high > low + 1 && high - low > low / 8) keep(road.Try((low + high) / 2, true));
  if (best.mesh) return best;
  if (closestAsked > 0) {
    Attempt again = road.Try(closestAsked, true);
    if (again.KeepsTopology()) {
      std::printf("no count up to %d stays within %.0f %% of the diagonal; the closest result is kept\n", cap,
                  100.0 * fit);
      return again;
    }
  }
  error = "no count up to " + std::to_string(cap) + " keeps the input's topology and validity within 10 % of its diagonal";
  return Attempt();
}

int RunRemesh(const RemeshOptions& options, int fitFrom, double fit, DriverInput& source) {
  QVRGeoFactory& factory = source.Factory();
  std::string error;
  Stopwatch clock;
  int readCode = 0;
  QVRFyrPolygon* polygon = source.Readable(readCode);
  if (!polygon) return readCode;
  QVRIPolyMesh* made = nullptr;
  QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, made);
  auto input = QVRRefHolder<QVRIPolyMesh>::Adopt(made);
  source.Drop();
  if (!input || input->GetNbTriangles() < 1) {
    std::fprintf(stderr, "qvrtqm: %s: no triangle to remesh\n", options.input.c_str());
    return kInputError;
  }
  std::printf("read: %d vertices, %d triangles (%.2f s)\n", input->GetNbVertices(), input->GetNbTriangles(),
              clock.Seconds());
  std::fflush(stdout);
  Attempt result;
  {
    RemeshRoad road(factory, input.Get(), options);
    result = fitFrom > 0 ? RemeshToFit(road, fitFrom, fit, error) : RemeshToCount(road, options.faces, error);
    if (options.pull > 0.0) road.Pull(result);
    if (options.regions) road.WeighRegions(result, options.faces);
  }
  input.Reset();
  if (!result.mesh) {
    std::fprintf(stderr, "qvrtqm: %s: %s\n", options.input.c_str(), error.c_str());
    return kRemeshError;
  }
  QVRDylMesh* mesh = result.mesh.Get();
  std::printf("remeshed: %d faces (%d quads, %d triangles, %d others), %d vertices (%.2f s)\n", mesh->GetNbFaces(),
              CountFacesOfSides(mesh, 4), CountFacesOfSides(mesh, 3),
              mesh->GetNbFaces() - CountFacesOfSides(mesh, 4) - CountFacesOfSides(mesh, 3), mesh->GetNbVertices(),
              clock.Seconds());
  std::fflush(stdout);
  const QVRMeshValidity validity(mesh);
  if (!ValidBeforeWriting(validity)) return kRemeshError;
  if (!QVRObjBaseMeshIO::Write(mesh, options.output, error)) {
    std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return kRemeshError;
  }
  std::printf("written: %s (%.2f s)\n", options.output.c_str(), clock.Seconds());
  ReportValidity(validity, std::cout);
  return 0;
}

int RunQuietly(const RemeshOptions& options, int fitFrom, double fit, DriverInput& input) {
  std::optional<QuietDebugStream> quiet;
  if (options.quiet) quiet.emplace();
  return RunRemesh(options, fitFrom, fit, input);
}

}  // namespace

int RunRemeshCommand(int argc, char** argv, DriverInput& input) {
  RemeshOptions options;
  std::string error;
  if (!ParseRemeshOptions(argc, argv, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "qvrtqm: %s\n", error.c_str());
    return -1;
  }
  return RunQuietly(options, 0, 0.0, input);
}

int RunClosedRemesh(const ClosedRemeshRequest& request, DriverInput& input) {
  RemeshOptions options;
  options.input = input.Path();
  options.output = request.output;
  options.faces = request.faces;
  options.crease = request.crease;
  options.quiet = request.quiet;
  options.pull = request.fit;
  options.regions = request.regions;
  return RunQuietly(options, request.faces > 0 ? 0 : request.firstCount, request.fit, input);
}

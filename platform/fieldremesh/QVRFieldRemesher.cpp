#include "QVRFieldRemesher.h"

#include "QVRFieldRemesherCore.h"
#include "QVRSortIntoRows.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

using QVRFieldCore::Level;

QVRFieldRemesher::QVRFieldRemesher(const QVRRemeshFaceMatrix& iFaces,
                                   const QVRRemeshVertexMatrix& iVertices)
    : m_faces(iFaces), m_vertices(iVertices) {}

QVRFieldRemesher::~QVRFieldRemesher() = default;

namespace {

bool InputIsValid(const QVRRemeshFaceMatrix& iFaces, const QVRRemeshVertexMatrix& iVertices) {
  if (iFaces.rows() != 3 || iVertices.rows() != 3 || iFaces.cols() == 0 || iVertices.cols() == 0)
    return false;
  std::atomic<bool> valid{true};
  tbb::parallel_for(tbb::blocked_range<Eigen::Index>(0, iVertices.size(), 1 << 14), [&](const tbb::blocked_range<Eigen::Index>& r) {
    for (Eigen::Index i = r.begin(); i != r.end(); ++i)
      if (!std::isfinite(iVertices.data()[i])) valid = false;
  });
  const uint32_t n = uint32_t(iVertices.cols());
  tbb::parallel_for(tbb::blocked_range<Eigen::Index>(0, iFaces.size(), 1 << 14), [&](const tbb::blocked_range<Eigen::Index>& r) {
    for (Eigen::Index i = r.begin(); i != r.end(); ++i)
      if (iFaces.data()[i] >= n) valid = false;
  });
  return valid;
}

// The areas of the triangles in parallel, summed in order.
double SurfaceArea(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV) {
  std::vector<double> areas(size_t(iF.cols()));
  tbb::parallel_for(Eigen::Index(0), iF.cols(), [&](Eigen::Index f) {
    const Eigen::Vector3d a = iV.col(iF(0, f)).cast<double>(), b = iV.col(iF(1, f)).cast<double>(),
                          c = iV.col(iF(2, f)).cast<double>();
    areas[size_t(f)] = 0.5 * (b - a).cross(c - a).norm();
  });
  double area = 0.0;
  for (double a : areas) area += a;
  return area;
}

float LongestEdge(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV) {
  return tbb::parallel_reduce(
      tbb::blocked_range<Eigen::Index>(0, iF.cols(), 1 << 12), 0.f,
      [&](const tbb::blocked_range<Eigen::Index>& r, float longest) {
        for (Eigen::Index f = r.begin(); f != r.end(); ++f)
          for (int k = 0; k < 3; ++k)
            longest = std::max(longest, (iV.col(iF((k + 1) % 3, f)) - iV.col(iF(k, f))).norm());
        return longest;
      },
      [](float a, float b) { return std::max(a, b); });
}

// Rounds of refinement where the input is far from the result, the count error a refined result
// may have (when the first result's is smaller), and the irregular vertices it may add: a share of
// the first result's and of its faces.
constexpr int kRefineRounds = 2;
constexpr double kRefinedCountError = 0.05;
constexpr double kRefinedIrregularGrowth = 0.5, kRefinedIrregularPerFace = 0.01;
// A refined result counts only when its distance is at most this share of the one it replaces.
constexpr float kRefinedGain = 0.95f;
// Rings of neighbours over which the thickness of a tube is the median.
constexpr int kTubeThicknessRings = 3;
// The clean-up of a closed quad result counts only when its two-sided distance to the input is at
// most this share of the one before.
constexpr float kCleanedFarther = 1.f;

uint64_t EdgeKey(uint32_t a, uint32_t b) { return (uint64_t(std::min(a, b)) << 32) | std::max(a, b); }

// Edges of borders and creases (dihedral angle above iSharpDegrees when it is > 0), and edges of
// more than two triangles.
std::unordered_set<uint64_t> LineEdges(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV,
                                       float iSharpDegrees) {
  const float cosSharp = iSharpDegrees > 0.f ? std::cos(iSharpDegrees * float(M_PI) / 180.f) : -2.f;
  const size_t m = size_t(iF.cols()), n = size_t(iV.cols());
  // The sides of the triangles in rows of their lower end, sorted by the other end and the
  // triangle; the line edges marked per row in parallel.
  struct Side {
    uint32_t B, Face;
  };
  std::vector<uint32_t> start;
  std::vector<Side> sides;
  QVRSortIntoRows<Side>(
      n, m,
      [&](size_t f, const auto& iSink) {
        for (int k = 0; k < 3; ++k) {
          const uint32_t a = iF(k, Eigen::Index(f)), b = iF((k + 1) % 3, Eigen::Index(f));
          iSink(std::min(a, b), Side{std::max(a, b), uint32_t(f)});
        }
      },
      [](const Side& x, const Side& y) { return x.B != y.B ? x.B < y.B : x.Face < y.Face; }, start, sides);
  auto normal = [&](uint32_t f) {
    const Eigen::Vector3f a = iV.col(iF(0, f)), b = iV.col(iF(1, f)), c = iV.col(iF(2, f));
    return Eigen::Vector3f((b - a).cross(c - a).normalized());
  };
  std::vector<char> line(sides.size(), 0);
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, uint32_t(n), 1024), [&](const tbb::blocked_range<uint32_t>& r) {
    for (uint32_t a = r.begin(); a != r.end(); ++a)
      for (uint32_t k = start[a]; k < start[a + 1];) {
        uint32_t e = k;
        while (e < start[a + 1] && sides[e].B == sides[k].B) ++e;
        line[k] = e - k != 2 || normal(sides[k].Face).dot(normal(sides[k + 1].Face)) < cosSharp;
        k = e;
      }
  });
  std::unordered_set<uint64_t> lines;
  for (uint32_t a = 0; a < n; ++a)
    for (uint32_t k = start[a]; k < start[a + 1]; ++k)
      if (line[k]) lines.insert(EdgeKey(a, sides[k].B));
  return lines;
}

// Triangles a bisection may make, at most, as a multiple of the count its limits call for.
constexpr double kSubdivisionBudget = 4.0;

// Longest-edge bisection until no edge is longer than its limit, so that the field sees every
// lattice point of the output: iLineLimit on borders and creases, whose lattice points only the
// line's own vertices can take, iLimit elsewhere, both times the smaller factor of the edge's ends
// when ioFactor holds one per point (a midpoint gets the smaller). A triangle whose edge got a
// midpoint from its neighbour is split at that point too. Such a split at an edge other than the
// longest can cut ever thinner slivers round a vertex between finer and coarser limits, pass after
// pass without end: the passes stop once the triangles are kSubdivisionBudget times the count that
// the limits call for (each triangle's area over a quarter of its smallest limit squared, at least
// one), which a bisection that ends stays well below.
void Subdivide(QVRRemeshFaceMatrix& ioF, QVRRemeshVertexMatrix& ioV, float iLimit, float iLineLimit,
               float iSharpDegrees, std::vector<float>* ioFactor = nullptr) {
  std::unordered_set<uint64_t> lines = LineEdges(ioF, ioV, iSharpDegrees);
  std::vector<Eigen::Vector3f> points(size_t(ioV.cols()));
  tbb::parallel_for(Eigen::Index(0), ioV.cols(), [&](Eigen::Index v) { points[size_t(v)] = ioV.col(v); });
  std::vector<std::array<uint32_t, 3>> triangles(size_t(ioF.cols()));
  tbb::parallel_for(Eigen::Index(0), ioF.cols(), [&](Eigen::Index f) { triangles[size_t(f)] = {ioF(0, f), ioF(1, f), ioF(2, f)}; });
  std::unordered_map<uint64_t, uint32_t> midpoints;
  auto split = [&](std::array<uint32_t, 3>& t, int k, uint32_t m) {
    const uint32_t a = t[size_t(k)], b = t[size_t(k + 1) % 3], o = t[size_t(k + 2) % 3];
    t = {a, m, o};
    triangles.push_back({m, b, o});
  };
  auto limitOf = [&](uint32_t a, uint32_t b) {
    float limit = !lines.empty() && lines.count(EdgeKey(a, b)) ? iLineLimit : iLimit;
    if (ioFactor) limit *= std::min((*ioFactor)[a], (*ioFactor)[b]);
    return limit;
  };
  double called = 0.0;
  for (const std::array<uint32_t, 3>& t : triangles) {
    const float limit = std::min({limitOf(t[0], t[1]), limitOf(t[1], t[2]), limitOf(t[2], t[0])});
    const float area = 0.5f * (points[t[1]] - points[t[0]]).cross(points[t[2]] - points[t[0]]).norm();
    called += std::max(1.0, double(area) / (0.25 * double(limit) * double(limit)));
  }
  // Per pass, the edge each triangle splits is chosen in parallel from the state at the start of
  // the pass; the splits then run in triangle order.
  std::vector<int8_t> choice;
  for (int pass = 0; pass < 64 && double(triangles.size()) <= kSubdivisionBudget * called; ++pass) {
    const size_t end = triangles.size();
    choice.assign(end, -1);
    tbb::parallel_for(size_t(0), end, [&](size_t i) {
      const std::array<uint32_t, 3>& t = triangles[i];
      float excess = 1.f;
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = t[size_t(k)], b = t[size_t(k + 1) % 3];
        const float limit = limitOf(a, b);
        const float ratio = (points[b] - points[a]).squaredNorm() / (limit * limit);
        if (ratio > excess) excess = ratio, choice[i] = int8_t(k);
      }
    });
    bool any = false;
    for (size_t i = 0; i < end; ++i) {
      if (choice[i] < 0) continue;
      const std::array<uint32_t, 3>& t = triangles[i];
      const uint32_t a = t[size_t(choice[i])], b = t[size_t(choice[i] + 1) % 3];
      const uint64_t key = EdgeKey(a, b);
      auto it = midpoints.find(key);
      if (it == midpoints.end()) {
        it = midpoints.emplace(key, uint32_t(points.size())).first;
        points.push_back(0.5f * (points[a] + points[b]));
        if (ioFactor) ioFactor->push_back(std::min((*ioFactor)[a], (*ioFactor)[b]));
        if (lines.erase(key)) lines.insert({EdgeKey(a, it->second), EdgeKey(it->second, b)});
      }
      split(triangles[i], choice[i], it->second);
      any = true;
    }
    if (!any) break;
    // Triangles split in order, the new ones after the old: the lookups of a batch run in parallel.
    for (size_t first = 0; first < triangles.size();) {
      const size_t last = triangles.size();
      choice.assign(last - first, -1);
      std::vector<uint32_t> mid(last - first, 0);
      tbb::parallel_for(first, last, [&](size_t i) {
        for (int k = 0; k < 3; ++k) {
          const auto it = midpoints.find(EdgeKey(triangles[i][size_t(k)], triangles[i][size_t(k + 1) % 3]));
          if (it == midpoints.end()) continue;
          choice[i - first] = int8_t(k);
          mid[i - first] = it->second;
          break;
        }
      });
      for (size_t i = first; i < last; ++i)
        if (choice[i - first] >= 0) split(triangles[i], choice[i - first], mid[i - first]);
      first = last;
    }
  }
  ioV.resize(3, Eigen::Index(points.size()));
  tbb::parallel_for(size_t(0), points.size(), [&](size_t p) { ioV.col(Eigen::Index(p)) = points[p]; });
  ioF.resize(3, Eigen::Index(triangles.size()));
  tbb::parallel_for(size_t(0), triangles.size(), [&](size_t t) {
    for (int k = 0; k < 3; ++k) ioF(k, Eigen::Index(t)) = triangles[t][size_t(k)];
  });
}

// Components of a triangle mesh, joined through the corners of its triangles.
size_t Components(const QVRRemeshFaceMatrix& iF, size_t iVertices) {
  QVRFieldCore::PointPieces pieces(iVertices);
  std::vector<char> used(iVertices, 0);
  for (Eigen::Index f = 0; f < iF.cols(); ++f)
    for (int k = 0; k < 3; ++k) {
      used[iF(k, f)] = 1;
      pieces.Join(iF(0, f), iF(k, f));
    }
  size_t n = 0;
  for (uint32_t v = 0; v < iVertices; ++v) n += used[v] && pieces.Find(v) == v;
  return n;
}

// The two-sided distance of a result: the farthest input vertex from it (`iToResult`, measured to
// it) or point of it from the input.
float TwoSided(const std::vector<float>& iToResult, const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV,
               const QVRFieldRemesherResult& iResult) {
  return std::max(*std::max_element(iToResult.begin(), iToResult.end()), QVRFieldCore::DistanceFromResult(iF, iV, iResult));
}

// Folds (edges between two polygons whose normals, Newell's, are more than 150 degrees apart) and
// irregular vertices (inner vertices of other than 4 polygons, border vertices of other than 2).
struct Defects {
  size_t Folds = 0, Irregular = 0;
};
Defects DefectsOf(const QVRFieldRemesherResult& iResult) {
  const size_t faces = iResult.NumFaces();
  std::vector<Eigen::Vector3f> normal(faces, Eigen::Vector3f::Zero());
  std::vector<std::pair<uint64_t, uint32_t>> sides;
  sides.reserve(iResult.FaceCorners.size());
  std::vector<uint32_t> valence(iResult.Points.size(), 0);
  for (size_t f = 0; f < faces; ++f) {
    const uint32_t b = iResult.FaceStart[f], e = iResult.FaceStart[f + 1];
    for (uint32_t k = b; k < e; ++k) {
      const uint32_t p = iResult.FaceCorners[k], q = iResult.FaceCorners[k + 1 < e ? k + 1 : b];
      normal[f] += iResult.Points[p].cross(iResult.Points[q]);
      ++valence[p];
      if (p != q) sides.push_back({EdgeKey(p, q), uint32_t(f)});
    }
    normal[f].normalize();
  }
  std::sort(sides.begin(), sides.end());
  const float foldCos = std::cos(150.f * float(M_PI) / 180.f);
  Defects d;
  std::vector<char> border(iResult.Points.size(), 0);
  for (size_t i = 0; i < sides.size();) {
    size_t j = i;
    while (j < sides.size() && sides[j].first == sides[i].first) ++j;
    if (j - i == 2 && normal[sides[i].second].dot(normal[sides[i + 1].second]) < foldCos) ++d.Folds;
    if (j - i == 1) border[sides[i].first >> 32] = border[sides[i].first & 0xFFFFFFFFu] = 1;
    i = j;
  }
  for (size_t v = 0; v < valence.size(); ++v) d.Irregular += valence[v] > 0 && valence[v] != (border[v] ? 2u : 4u);
  return d;
}

// Faces of the polygon mesh when it is subdivided into quads (pure quad) or kept.
size_t OutputFaces(const QVRFieldRemesherResult& iResult, bool iTriangles) {
  if (!iTriangles) return iResult.NumFaces();
  size_t n = 0;
  for (size_t f = 0; f < iResult.NumFaces(); ++f) n += iResult.FaceStart[f + 1] - iResult.FaceStart[f] - 2;
  return n;
}

}  // namespace

std::vector<uint8_t> QVRQuadCuts(const QVRFieldRemesherResult& iResult) {
  // The edges as a sorted list of keys: a quarter of the memory of a hash set of them.
  auto key = [](uint32_t a, uint32_t b) { return (uint64_t(std::min(a, b)) << 32) | std::max(a, b); };
  std::vector<uint64_t> edges(iResult.FaceStart.back());
  tbb::parallel_for(size_t(0), iResult.NumFaces(), [&](size_t f) {
    const uint32_t b = iResult.FaceStart[f], e = iResult.FaceStart[f + 1];
    for (uint32_t k = b; k < e; ++k) edges[k] = key(iResult.FaceCorners[k], iResult.FaceCorners[k + 1 < e ? k + 1 : b]);
  });
  tbb::parallel_sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<uint8_t> cuts(iResult.NumFaces(), 0);
  tbb::parallel_for(size_t(0), iResult.NumFaces(), [&](size_t f) {
    const uint32_t* c = iResult.FaceCorners.data() + iResult.FaceStart[f];
    if (iResult.FaceStart[f + 1] - iResult.FaceStart[f] == 4 &&
        std::binary_search(edges.begin(), edges.end(), key(c[0], c[2])))
      cuts[f] = 1;
  });
  return cuts;
}

QVRFieldRemesher::Status QVRFieldRemesher::Run() {
  m_result = QVRFieldRemesherResult();
  m_scale = 0.0;
  m_joiningExtractions = 0;
  if (!InputIsValid(m_faces, m_vertices)) return kBadInput;
  const QVRFieldRemesherOptions& o = m_options;
  const double area = SurfaceArea(m_faces, m_vertices);
  if (!(area > 0.0) || !std::isfinite(area)) return kBadInput;

  // Output edge length, and the lattice spacing of the fields: pure quads split every face in four.
  const bool byLength = std::isfinite(o.TargetEdgeLength) && o.TargetEdgeLength > 0.f;
  int faces = o.TargetFaces;
  if (faces < 1) faces = std::max(1, int(m_faces.cols() / (o.Triangles ? 1 : 2)));
  const double perFace = o.Triangles ? 2.0 : 1.0;  // two triangles per lattice square
  double edge = byLength ? double(o.TargetEdgeLength) : std::sqrt(perFace * area / double(faces));
  const bool pureQuad = o.PureQuad && !o.Triangles;
  double spacing = pureQuad ? 2.0 * edge : edge;

  QVRRemeshFaceMatrix subdividedF;
  QVRRemeshVertexMatrix subdividedV;
  // Edges up to three quarters of the lattice spacing leave every lattice square a few vertices: a
  // mesh as fine as its result (the diagonals of its squares at 0.7 spacings) is not bisected.
  // Border and crease lines hold lattice points with their own vertices only: half a spacing.
  const float subdivisionLimit = 0.75f * float(spacing), lineLimit = 0.5f * float(spacing);
  bool subdivide = !o.DoNotSubdivide && LongestEdge(m_faces, m_vertices) > lineLimit;
  if (subdivide) {
    subdividedF = m_faces;
    subdividedV = m_vertices;
    Subdivide(subdividedF, subdividedV, subdivisionLimit, lineLimit, o.SharpnessDegrees);
  }
  // The local spacing shrinks in thin parts (QVRFieldCore::SetScales): there the mesh is bisected
  // further (down to a little below the smallest local spacing: the count loop may make the spacing
  // smaller), and the thickness measured again on the vertices that the fields see.
  std::vector<float> thickness;
  if (o.ImposedVertexIdx.empty()) {
    const float reach = 4.f * float(spacing) / QVRFieldCore::kSpacingPerThickness;
    thickness = QVRFieldCore::LocalThickness(subdivide ? subdividedF : m_faces, subdivide ? subdividedV : m_vertices, reach);
    std::vector<float> factors(thickness.size());
    bool finer = false;
    for (size_t i = 0; i < thickness.size(); ++i) {
      factors[i] = std::clamp(QVRFieldCore::kSpacingPerThickness * thickness[i] / float(spacing),
                              0.7f * QVRFieldCore::kSmallestScale, 1.f);
      if (factors[i] >= QVRFieldCore::kThinShare) factors[i] = 1.f;
      finer |= factors[i] < 1.f;
    }
    if (finer && !o.DoNotSubdivide) {
      if (!subdivide) {
        subdividedF = m_faces;
        subdividedV = m_vertices;
        subdivide = true;
      }
      const Eigen::Index before = subdividedV.cols();
      Subdivide(subdividedF, subdividedV, subdivisionLimit, lineLimit, o.SharpnessDegrees, &factors);
      if (subdividedV.cols() != before) thickness = QVRFieldCore::LocalThickness(subdividedF, subdividedV, reach);
    }
  }
  const QVRRemeshFaceMatrix& F = subdivide ? subdividedF : m_faces;
  const QVRRemeshVertexMatrix& V = subdivide ? subdividedV : m_vertices;

  std::vector<Level> levels(1);
  QVRFieldCore::BuildFinestLevel(F, V, o.AdjacencyMode, levels.front());
  QVRFieldCore::BuildHierarchy(levels);
  const bool hasBorders = QVRFieldCore::SetConstraints(F, levels, o.AlignBorders, o.BoundaryLevel >= 1,
                                                       o.SharpnessDegrees, o.ImposedVertexIdx);
  // Smoothing far past convergence changes nothing but the time: the sweeps stop at kMaxSweeps.
  const long long wanted = 4LL * std::max(1u, o.SmoothIterations) + 4LL * std::max(0, o.SingularityLevel);
  const int sweeps = int(std::min<long long>(wanted, QVRFieldRemesherOptions::kMaxSweeps));
  // The rounded position field settles in fewer sweeps than the orientation field.
  const int positionSweeps = std::max(2, sweeps / 2);
  QVRFieldCore::SolveOrientations(levels, o.Extrinsic, sweeps);

  // A face count is met by correcting the spacing from each count. The count goes about as the
  // inverse square of the spacing; from the second try on, the slope measured between the last two
  // tries replaces that guess (creases and thin parts bend it), within bounds.
  struct Fit {
    QVRFieldRemesherResult Result;
    double Error = -1.0;  // of the count
    double Spacing = 0.0;
  };
  auto fit = [&](double iSpacing, const std::vector<float>* iRefine) {
    Fit best;
    double spacing = iSpacing, lastLogSpacing = 0.0, lastLogCount = 0.0;
    for (int attempt = 0; attempt < 6; ++attempt) {
      QVRFieldCore::SetScales(levels, thickness, float(spacing), iRefine);
      QVRFieldCore::SolvePositions(levels, o.Extrinsic, positionSweeps);
      QVRFieldRemesherResult result;
      if (!QVRFieldCore::Extract(F, V, levels.front(), float(spacing), hasBorders, pureQuad, o.JoinCutPieces, result)) {
        if (attempt == 0 || byLength) break;
        spacing *= 0.8;  // too coarse a lattice for the shape: a finer one
        continue;
      }
      m_joiningExtractions += result.JoinedPieces > 0;
      const double count = double(OutputFaces(result, o.Triangles));
      const double error = std::abs(count / double(faces) - 1.0);
      if (best.Error < 0.0 || error < best.Error) {
        best.Result = std::move(result);
        best.Error = error;
        best.Spacing = spacing;
      }
      if (byLength || error < 0.03 || count < 1.0) break;
      const double logSpacing = std::log(spacing), logCount = std::log(count);
      double slope = -2.0;
      if (attempt > 0 && std::abs(logSpacing - lastLogSpacing) > 1e-6)
        slope = std::clamp((logCount - lastLogCount) / (logSpacing - lastLogSpacing), -4.0, -1.0);
      lastLogSpacing = logSpacing;
      lastLogCount = logCount;
      spacing *= std::exp(std::clamp((std::log(double(faces)) - logCount) / slope, -0.7, 0.7));
    }
    return best;
  };
  Fit best = fit(spacing, nullptr);
  // Where the input is far from the result (a part lost or cut off: a leg, an ear, a tip), the
  // spacing shrinks around it, the rest grows so that the lattice keeps its number of squares, and
  // the count is met again; the result nearer to the input at a count as near wins.
  if (!byLength && !hasBorders && best.Error >= 0.0) QVRFieldCore::SetScales(levels, thickness, float(best.Spacing));
  // Open patches are left as fitted: there the refined lattice met its borders with more irregular
  // vertices and came no nearer to the input.
  if (!byLength && !hasBorders && best.Error >= 0.0 && QVRFieldCore::AwayFromResultPoints(levels.front(), best.Result, float(best.Spacing))) {
    std::vector<float> refine;
    const size_t components = Components(F, size_t(V.cols()));
    std::vector<float> distance = QVRFieldCore::DistanceToResult(levels.front().V, best.Result, components);
    // Two-sided, measured once a vertex is far: the farthest input vertex from the result, the
    // farthest point of the result from the input.
    float farthest = 0.f;
    Defects defects;
    auto twoSided = [&](const QVRFieldRemesherResult& result) { return TwoSided(distance, F, V, result); };
    // A fit replaces the best result when its count is as near, it lies nearer to the input by
    // kRefinedGain, with no more folds and no more irregular vertices than allowed; `distance`
    // becomes the input's to the fit's result once the count is met, `oNearest` and `oDefects` the
    // fit's.
    auto beats = [&](const Fit& candidate, float& oNearest, Defects& oDefects) {
      if (candidate.Error < 0.0 || candidate.Error > std::max(best.Error, kRefinedCountError)) return false;
      distance = QVRFieldCore::DistanceToResult(levels.front().V, candidate.Result, components);
      oNearest = twoSided(candidate.Result);
      oDefects = DefectsOf(candidate.Result);
      const double irregular = (1.0 + kRefinedIrregularGrowth) * double(defects.Irregular) +
                               kRefinedIrregularPerFace * double(candidate.Result.NumFaces());
      return oNearest < kRefinedGain * farthest && oDefects.Folds <= defects.Folds && double(oDefects.Irregular) <= irregular;
    };
    for (int round = 0; round < kRefineRounds; ++round) {
      QVRFieldCore::SetScales(levels, thickness, float(best.Spacing), refine.empty() ? nullptr : &refine);
      const double before = QVRFieldCore::LatticeSquares(levels.front());
      if (!QVRFieldCore::RefineWhereFar(levels.front(), distance, refine)) break;
      if (round == 0) {
        farthest = twoSided(best.Result);
        defects = DefectsOf(best.Result);
      }
      QVRFieldCore::SetScales(levels, thickness, float(best.Spacing), &refine);
      const double after = QVRFieldCore::LatticeSquares(levels.front());
      Fit refined = fit(best.Spacing * std::sqrt(after / before), &refine);
      float nearest = 0.f;
      Defects refinedDefects;
      if (!beats(refined, nearest, refinedDefects)) break;
      best = std::move(refined);
      farthest = nearest;
      defects = refinedDefects;
    }
    // Still a lattice step or more away (a part lost): on the tubes of the shape (legs, tails,
    // antlers), a lattice longer along them than round them affords more steps round at the same
    // count; it wins when nearer, by the same tests. Their thickness is the median around each
    // vertex: on a crumpled input some rays miss the far side or hit their own side.
    if (!(farthest > 0.f)) {
      farthest = twoSided(best.Result);
      defects = DefectsOf(best.Result);
    }
    std::vector<float> tubeThickness;
    if (farthest > best.Spacing) {
      tubeThickness = QVRFieldCore::RingMedian(levels.front(), thickness, kTubeThicknessRings);
      QVRFieldCore::TubeAxes(levels.front(), tubeThickness);
    }
    if (!levels.front().Along.empty()) {
      thickness.swap(tubeThickness);
      Fit tubed = fit(best.Spacing, nullptr);
      thickness.swap(tubeThickness);
      float nearest = 0.f;
      Defects tubedDefects;
      if (beats(tubed, nearest, tubedDefects)) best = std::move(tubed);
      levels.front().Along.clear();
    }
  }
  if (best.Error < 0.0) return kNoMesh;
  if (pureQuad && !hasBorders) {
    QVRFieldCore::Retile(F, levels.front(), float(best.Spacing), best.Result);
    // The clean-up of the quads is kept when it lies no farther from the input both ways, with no
    // more folds.
    QVRFieldRemesherResult cleaned = best.Result;
    if (QVRFieldCore::CleanUpQuads(F, levels.front(), float(best.Spacing), cleaned)) {
      const size_t components = Components(F, size_t(V.cols()));
      auto farthest = [&](const QVRFieldRemesherResult& result) {
        return TwoSided(QVRFieldCore::DistanceToResult(levels.front().V, result, components), F, V, result);
      };
      if (DefectsOf(cleaned).Folds <= DefectsOf(best.Result).Folds &&
          farthest(cleaned) <= kCleanedFarther * farthest(best.Result))
        best.Result = std::move(cleaned);
    }
  }
  m_scale = pureQuad ? 0.5 * best.Spacing : best.Spacing;
  m_result = std::move(best.Result);
  return kOk;
}

// Local clean-up of a base mesh towards regular valences, over the polygon it stands for.

#include "qvrtqm_base_mesh_cleanup.h"

#include "qvrtqm_border_convert.h"
#include "qvrtqm_input_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRQuadCleanup.h"

namespace {

// Dihedral angle above which an edge of the base mesh is a crease that the clean-up keeps.
constexpr double kCreaseDegrees = 30.0;
// Units in the last place of the largest coordinate, in single precision, by which a cleaned mesh
// may measure farther from the input than the mesh given and be no farther.
constexpr double kRoundingUnits = 2.0;

// Normal of a face of corners `c` over the points xyz (three per point), by Newell's rule.
QVRQuadCleanup::Vec3 FaceNormal(const std::vector<double>& xyz, const std::vector<int>& c) {
  double sum[3] = {0.0, 0.0, 0.0};
  for (size_t k = 0; k < c.size(); ++k) {
    const double* a = &xyz[3 * c[k]];
    const double* b = &xyz[3 * c[(k + 1) % c.size()]];
    sum[0] += (a[1] - b[1]) * (a[2] + b[2]);
    sum[1] += (a[2] - b[2]) * (a[0] + b[0]);
    sum[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const QVRQuadCleanup::Vec3 v(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
  return v.norm() > 0.f ? QVRQuadCleanup::Vec3(v.normalized()) : v;
}

std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Corners of the faces a triangle move changes stay within this and 180 degrees less it, or no
// farther outside than the corners there were.
constexpr double kLeastCorner = 30.0;
// A face a triangle move changes turns less than this from the faces it replaces (degrees).
constexpr double kMostTurn = 60.0;
// Sweeps of the relaxation of the inner vertices a triangle move changes.
constexpr int kRelaxSweeps = 3;
// Rings of inner vertices round a triangle move relaxed at most.
constexpr int kRelaxRings = 2;
// Shares of the way to the mean of its neighbours a relaxed vertex tries.
constexpr double kRelaxShares[] = {1.0, 0.5, 0.25};
// Triangle moves kept at most, and moves measured on the whole mesh per step at most.
constexpr int kMostMoves = 40;
constexpr int kMostTrials = 24;

using Corners = std::vector<int>;
using Faces = std::vector<Corners>;

// The faces on each edge, by EdgeKeyOf, in the order of the keys.
std::map<uint64_t, std::vector<int>> FacesOfEdges(const Faces& faces) {
  std::map<uint64_t, std::vector<int>> edges;
  for (int f = 0; f < static_cast<int>(faces.size()); ++f)
    for (size_t k = 0; k < faces[f].size(); ++k)
      edges[EdgeKeyOf(faces[f][k], faces[f][(k + 1) % faces[f].size()])].push_back(f);
  return edges;
}

// The polygon round faces f and g beside each other on the side `key`, in their orientation;
// empty when they disagree on it or its corners repeat.
Corners Union(const Corners& f, const Corners& g, uint64_t key) {
  const size_t n = f.size(), m = g.size();
  size_t k = 0, l = 0;
  while (k < n && EdgeKeyOf(f[k], f[(k + 1) % n]) != key) ++k;
  while (l < m && EdgeKeyOf(g[l], g[(l + 1) % m]) != key) ++l;
  if (k == n || l == m || g[l] != f[(k + 1) % n]) return {};
  Corners p;
  for (size_t i = 1; i <= n; ++i) p.push_back(f[(k + i) % n]);
  for (size_t i = 2; i < m; ++i) p.push_back(g[(l + i) % m]);
  for (size_t i = 0; i < p.size(); ++i)
    if (std::count(p.begin(), p.end(), p[i]) != 1) return {};
  return p;
}

// Faces of a base mesh with moves tried on them: which faces the moves made, and the faces of the
// mesh they took away.
struct Layout {
  Faces faces;
  std::vector<char> made;
  Faces replaced;
};

// The layout with faces i and j replaced by `made`.
Layout Replace(const Layout& layout, int i, int j, Faces made) {
  Layout out;
  out.replaced = layout.replaced;
  for (int f = 0; f < static_cast<int>(layout.faces.size()); ++f) {
    if (f != i && f != j) {
      out.faces.push_back(layout.faces[f]);
      out.made.push_back(layout.made[f]);
    } else if (!layout.made[f]) {
      out.replaced.push_back(layout.faces[f]);
    }
  }
  for (Corners& c : made) {
    out.faces.push_back(std::move(c));
    out.made.push_back(1);
  }
  return out;
}

// Every triangle move on the layout, in the order of the edges; with `throughMade` only those
// through a face the moves before made.
std::vector<Layout> TriangleMovesOf(const Layout& layout, bool throughMade) {
  std::vector<Layout> moves;
  const auto edges = FacesOfEdges(layout.faces);
  for (const auto& [key, faces] : edges) {
    if (faces.size() != 2) continue;
    const int i = faces[0], j = faces[1];
    const size_t sides = layout.faces[i].size() + layout.faces[j].size();
    if ((sides != 6 && sides != 7) || (throughMade && !layout.made[i] && !layout.made[j])) continue;
    const Corners p = Union(layout.faces[i], layout.faces[j], key);
    if (p.size() == 4) {
      moves.push_back(Replace(layout, i, j, {p}));
      continue;
    }
    if (p.size() != 5) continue;
    for (int r = 0; r < 5; ++r) {
      const int a = p[r], b = p[(r + 3) % 5];
      if (EdgeKeyOf(a, b) == key || edges.count(EdgeKeyOf(a, b))) continue;
      moves.push_back(Replace(layout, i, j, {{a, p[(r + 1) % 5], p[(r + 2) % 5], b}, {b, p[(r + 4) % 5], a}}));
    }
  }
  return moves;
}

// The valences of a layout: its irregular inner vertices, their deviation (border vertices held
// to `held`), and its excess: the deviation beyond one edge per vertex.
struct Valences {
  int irregular = 0, deviation = 0, excess = 0;
  // Fewer irregular inner vertices than `was`, or as many and less deviation; no more deviation or
  // excess.
  bool Better(const Valences& was) const {
    return (irregular < was.irregular || (irregular == was.irregular && deviation < was.deviation)) &&
           deviation <= was.deviation && excess <= was.excess;
  }
  bool operator<(const Valences& o) const { return std::tie(irregular, deviation) < std::tie(o.irregular, o.deviation); }
};

Valences Irregular(const Faces& faces, const std::vector<int>& held) {
  std::vector<int> valence(held.size(), 0);
  for (const auto& [key, around] : FacesOfEdges(faces)) {
    ++valence[key >> 32];
    ++valence[key & 0xffffffffu];
  }
  Valences out;
  for (size_t v = 0; v < held.size(); ++v) {
    if (valence[v] == 0) continue;
    const int off = std::abs(valence[v] - (held[v] == 0 ? 4 : held[v]));
    out.irregular += held[v] == 0 && off != 0;
    out.deviation += off;
    out.excess += std::max(0, off - 1);
  }
  return out;
}

QVRMathVector At(const std::vector<double>& xyz, int v) { return QVRMathVector(&xyz[3 * v]); }

// The unit normal of a face by Newell's rule; zero for a face of no area.
QVRMathVector Normal(const std::vector<double>& xyz, const Corners& c) {
  QVRMathVector sum;
  for (size_t k = 0; k < c.size(); ++k) sum += At(xyz, c[k]) ^ At(xyz, c[(k + 1) % c.size()]);
  const double norm = sum.Norm();
  return norm > 0.0 ? sum / norm : sum;
}

// Corner angles of a face, in degrees; a corner turning against the face's normal opens more than
// 180 degrees.
std::vector<double> CornerAngles(const std::vector<double>& xyz, const Corners& c) {
  std::vector<double> angles;
  const QVRMathVector normal = Normal(xyz, c);
  const size_t n = c.size();
  for (size_t k = 0; k < n; ++k) {
    const QVRMathVector p = At(xyz, c[k]);
    const QVRMathVector a = At(xyz, c[(k + n - 1) % n]) - p, b = At(xyz, c[(k + 1) % n]) - p;
    const double norms = a.Norm() * b.Norm();
    const double angle = norms > 0.0 ? std::acos(std::clamp(a * b / norms, -1.0, 1.0)) * 180.0 / M_PI : 0.0;
    angles.push_back(((b ^ a) * normal) < 0.0 ? 360.0 - angle : angle);
  }
  return angles;
}

// How far a corner of `angle` degrees lies outside kLeastCorner..180 - kLeastCorner degrees.
double Outside(double angle) { return std::max({0.0, kLeastCorner - angle, angle - (180.0 - kLeastCorner)}); }

// How far the corners of a face leave kLeastCorner..180 - kLeastCorner degrees at most.
double Outside(const std::vector<double>& xyz, const Corners& c) {
  double outside = 0.0;
  for (const double angle : CornerAngles(xyz, c)) outside = std::max(outside, Outside(angle));
  return outside;
}

// Whether the faces of the layout round the vertices `around`, at `after`, keep each corner within
// the bound or no farther outside than before (a corner of a face the moves made: than the farthest
// corner of the faces they replaced), and turn less than kMostTurn from where they were (a face
// made: from the faces replaced).
bool CornersKept(const std::vector<double>& before, const std::vector<double>& after, const Layout& layout,
                 const std::vector<char>& around) {
  const auto touches = [&](const Corners& c) {
    return std::any_of(c.begin(), c.end(), [&](int v) { return around[v] != 0; });
  };
  double replaced = 0.0;
  QVRMathVector normal;
  for (const Corners& c : layout.replaced) {
    replaced = std::max(replaced, Outside(before, c));
    normal += Normal(before, c);
  }
  if (normal.Normalize() <= 0.0) return false;
  const double turn = std::cos(kMostTurn * M_PI / 180.0);
  for (size_t f = 0; f < layout.faces.size(); ++f) {
    const Corners& c = layout.faces[f];
    if (!touches(c)) continue;
    if (Normal(after, c) * (layout.made[f] ? normal : Normal(before, c)) < turn) return false;
    const std::vector<double> then = CornerAngles(before, c), is = CornerAngles(after, c);
    for (size_t k = 0; k < c.size(); ++k)
      if (Outside(is[k]) > (layout.made[f] ? replaced : Outside(then[k]))) return false;
  }
  return true;
}

}  // namespace

// Edges of the mesh sharper than kCreaseDegrees, or not between exactly two faces.
std::unordered_set<uint64_t> CreaseEdges(const QVRObjFile& obj) {
  std::unordered_map<uint64_t, std::vector<int>> facesOfEdge;
  for (int f = 0; f < static_cast<int>(obj.faces.size()); ++f) {
    const std::vector<int>& c = obj.faces[f];
    for (size_t k = 0; k < c.size(); ++k) facesOfEdge[EdgeKeyOf(c[k], c[(k + 1) % c.size()])].push_back(f);
  }
  std::vector<QVRQuadCleanup::Vec3> normals;
  for (const std::vector<int>& c : obj.faces) normals.push_back(FaceNormal(obj.xyz, c));
  const float creaseCos = float(std::cos(kCreaseDegrees * M_PI / 180.0));
  std::unordered_set<uint64_t> creases;
  for (const auto& [key, faces] : facesOfEdge)
    if (faces.size() != 2 || normals[faces[0]].dot(normals[faces[1]]) < creaseCos) creases.insert(key);
  return creases;
}

std::string CleanUpBaseMesh(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh, double far, int pairDepth,
                            bool relax) {
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(ioMesh.Get(), obj, error) || obj.faces.empty()) return {};
  const int nbPoints = obj.GetNbVertices();
  double length = 0.0;
  size_t sides = 0;
  for (const std::vector<int>& c : obj.faces)
    for (size_t k = 0; k < c.size(); ++k) {
      const int a = c[k], b = c[(k + 1) % c.size()];
      const double dx = obj.xyz[3 * a] - obj.xyz[3 * b], dy = obj.xyz[3 * a + 1] - obj.xyz[3 * b + 1],
                   dz = obj.xyz[3 * a + 2] - obj.xyz[3 * b + 2];
      length += std::sqrt(dx * dx + dy * dy + dz * dz);
      ++sides;
    }
  // The crease edges at each vertex.
  std::vector<int> creases(nbPoints, 0);
  for (const uint64_t key : CreaseEdges(obj)) {
    ++creases[key >> 32];
    ++creases[key & 0xffffffffu];
  }
  std::vector<uint8_t> feature(nbPoints, QVRQuadCleanup::kFree);
  for (int v = 0; v < nbPoints; ++v)
    if (creases[v] == 2) feature[v] = QVRQuadCleanup::kOnLine;
    else if (creases[v] > 0) feature[v] = QVRQuadCleanup::kOnCorner;

  const InputSurface surface(polygon);
  if (!surface.Ready()) return {};
  const QVRQuadCleanup::Projection project = [&](const QVRQuadCleanup::Vec3& p, uint32_t&,
                                                 const QVRQuadCleanup::Vec3&) {
    double at[3] = {p.x(), p.y(), p.z()};
    surface.Foot(at);
    return QVRQuadCleanup::Vec3(float(at[0]), float(at[1]), float(at[2]));
  };

  std::vector<QVRQuadCleanup::Vec3> points(nbPoints);
  for (int v = 0; v < nbPoints; ++v)
    points[v] = QVRQuadCleanup::Vec3(float(obj.xyz[3 * v]), float(obj.xyz[3 * v + 1]), float(obj.xyz[3 * v + 2]));
  std::vector<QVRQuadCleanup::Face> faces;
  for (const std::vector<int>& c : obj.faces) faces.emplace_back(c.begin(), c.end());
  // A changed face may lie off the input by kOffShare of the spacing given: no more than the mesh
  // already does.
  if (far < 0.0) far = SurfaceDistance(ioMesh.Get(), polygon);
  double spacing = length / double(sides);
  if (far >= 0.0) spacing = std::min(spacing, far / QVRQuadCleanup::kOffShare);
  struct Cleaned {
    std::unique_ptr<QVRQuadCleanup> cleanup;
    QVRQuadCleanup::Counts counts;
    int before = 0, after = 0;
  };
  auto clean = [&](bool withRelax) {
    Cleaned c;
    c.cleanup = std::make_unique<QVRQuadCleanup>(points, std::vector<uint32_t>(nbPoints, 0), feature, faces,
                                                 static_cast<float>(spacing), false, project);
    if (pairDepth > 0) c.cleanup->SetPairDepth(pairDepth);
    c.cleanup->SetRelax(withRelax);
    c.before = c.cleanup->Irregularity();
    c.counts = c.cleanup->Run();
    c.after = c.cleanup->Irregularity();
    return c;
  };
  // Relaxed changes may take the place of a better sequence of changes as the points are: both are
  // run, and the relaxed one kept when it leaves a lower deviation.
  Cleaned kept = clean(false);
  if (relax) {
    Cleaned relaxed = clean(true);
    if (relaxed.after < kept.after) kept = std::move(relaxed);
  }
  const int before = kept.before, after = kept.after;
  const QVRQuadCleanup::Counts counts = kept.counts;
  std::vector<uint32_t> home, old;
  std::vector<QVRQuadCleanup::Face> made;
  kept.cleanup->Result(points, home, old, made);
  // Pair moves count the changes that follow their cut as theirs.
  std::string line = Format("clean-up: valence deviation %d -> %d, faces %zu -> %zu (%zu collapses, %zu doublets, %zu "
                            "cuts, %zu pair moves)",
                            before, after, obj.faces.size(), made.size(), counts.Collapses, counts.Doublets,
                            counts.Cuts, counts.PairMoves);
  if (after >= before) {
    return line + ", kept the mesh as it was\n";
  }
  // Points that did not move keep their coordinates exactly.
  QVRObjFile cleaned;
  for (size_t v = 0; v < points.size(); ++v)
    for (int d = 0; d < 3; ++d) {
      const double given = obj.xyz[3 * old[v] + d];
      cleaned.xyz.push_back(points[v][d] == float(given) ? given : double(points[v][d]));
    }
  for (const QVRQuadCleanup::Face& c : made) cleaned.faces.emplace_back(c.begin(), c.end());
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(cleaned, "clean-up", error));
  if (!mesh) {
    return line + ", kept the mesh as it was (" + error + ")\n";
  }
  const QVRMeshValidity was(ioMesh.Get()), is(mesh.Get());
  if (!is.IsValid() || !is.SameTopologyAs(was)) {
    return line + ", kept the mesh as it was (" + (is.IsValid() ? std::string("topology changed") : is.Failure()) + ")\n";
  }
  // The clean-up places its points in single precision: a distance larger by less than their
  // rounding is no farther.
  double largest = 0.0;
  for (const double x : obj.xyz) largest = std::max(largest, std::fabs(x));
  const double rounding = kRoundingUnits * std::numeric_limits<float>::epsilon() * largest;
  const double farNow = SurfaceDistance(mesh.Get(), polygon);
  if (farNow > far + rounding) {
    return line + Format(", kept the mesh as it was (distance %.4g -> %.4g)\n", far, farNow);
  }
  ioMesh = mesh;
  return line + "\n";
}

std::string MoveTriangles(QVRFyrPolygon* polygon, QVRRefHolder<QVRDylMesh>& ioMesh, double far) {
  QVRObjFile obj;
  std::string error;
  if (!QVRObjBaseMeshIO::ToObj(ioMesh.Get(), obj, error) || obj.faces.empty()) return {};
  const InputSurface surface(polygon);
  if (!surface.Ready()) return {};
  if (far < 0.0) far = SurfaceDistance(ioMesh.Get(), polygon);
  const int nbPoints = obj.GetNbVertices();
  // Border vertices are held to one more edge than the right angles their corner's turn holds;
  // they and the vertices on creases stay in place.
  std::vector<int> held(nbPoints, 0);
  std::vector<char> fixed(nbPoints, 0);
  std::vector<double> turn(nbPoints, 0.0);
  for (const Corners& c : obj.faces) {
    const std::vector<double> angles = CornerAngles(obj.xyz, c);
    for (size_t k = 0; k < c.size(); ++k) turn[c[k]] += angles[k];
  }
  for (const auto& [key, faces] : FacesOfEdges(obj.faces))
    if (faces.size() == 1)
      for (const int v : {int(key >> 32), int(key & 0xffffffffu)}) held[v] = std::max(2, int(std::lround(turn[v] / 90.0)) + 1);
  for (const uint64_t key : CreaseEdges(obj)) fixed[key >> 32] = fixed[key & 0xffffffffu] = 1;

  const QVRMeshValidity given(ioMesh.Get());
  Layout layout{obj.faces, std::vector<char>(obj.faces.size(), 0), {}};
  Valences score = Irregular(layout.faces, held);
  const int before = score.irregular;
  std::vector<double> xyz = obj.xyz;
  QVRRefHolder<QVRDylMesh> kept;
  int moves = 0;
  // The move's faces at places that keep the corners, its inner vertices relaxed where needed;
  // false when neither does.
  const auto place = [&](const Layout& move, std::vector<double>& at) {
    std::vector<char> around(nbPoints, 0);
    for (size_t f = 0; f < move.faces.size(); ++f)
      if (move.made[f])
        for (const int v : move.faces[f]) around[v] = 1;
    at = xyz;
    if (CornersKept(xyz, at, move, around)) return true;
    std::vector<std::vector<int>> neighbours(nbPoints), facesOf(nbPoints);
    for (int f = 0; f < static_cast<int>(move.faces.size()); ++f)
      for (const int v : move.faces[f]) facesOf[v].push_back(f);
    for (const auto& [key, faces] : FacesOfEdges(move.faces)) {
      const int a = int(key >> 32), b = int(key & 0xffffffffu);
      neighbours[a].push_back(b);
      neighbours[b].push_back(a);
    }
    // The move's own inner vertices relaxed first, then their inner neighbours with them.
    std::vector<char> moving(nbPoints, 0);
    for (int v = 0; v < nbPoints; ++v) moving[v] = around[v] && !fixed[v] && !held[v] && !neighbours[v].empty();
    for (int ring = 0; ring < kRelaxRings; ++ring) {
      if (ring > 0) {
        std::vector<char> grown = moving;
        for (int v = 0; v < nbPoints; ++v)
          if (moving[v])
            for (const int u : neighbours[v]) grown[u] = !fixed[u] && !held[u];
        moving = std::move(grown);
      }
      if (std::none_of(moving.begin(), moving.end(), [](char m) { return m != 0; })) return false;
      at = xyz;
      for (int sweep = 0; sweep < kRelaxSweeps; ++sweep)
        for (int v = 0; v < nbPoints; ++v) {
          if (!moving[v]) continue;
          // Toward the mean of its neighbours, the share of the way that leaves its faces' corners
          // least outside the bound; none when no share does better than where it is.
          const auto outside = [&]() {
            double worst = 0.0;
            for (const int f : facesOf[v]) worst = std::max(worst, Outside(at, move.faces[f]));
            return worst;
          };
          double mean[3] = {0.0, 0.0, 0.0};
          for (const int u : neighbours[v])
            for (int d = 0; d < 3; ++d) mean[d] += at[3 * u + d] / double(neighbours[v].size());
          const double from[3] = {at[3 * v], at[3 * v + 1], at[3 * v + 2]};
          double best[3] = {from[0], from[1], from[2]}, least = outside();
          for (const double share : kRelaxShares) {
            double p[3];
            for (int d = 0; d < 3; ++d) p[d] = from[d] + share * (mean[d] - from[d]);
            surface.Foot(p);
            for (int d = 0; d < 3; ++d) at[3 * v + d] = p[d];
            const double worst = outside();
            if (worst < least) {
              least = worst;
              for (int d = 0; d < 3; ++d) best[d] = p[d];
            }
          }
          for (int d = 0; d < 3; ++d) at[3 * v + d] = best[d];
        }
      std::vector<char> changed = around;
      for (int v = 0; v < nbPoints; ++v) changed[v] = changed[v] || moving[v];
      if (CornersKept(xyz, at, move, changed)) return true;
    }
    return false;
  };
  // The move as a valid mesh of the same topology within `far`, or null.
  const auto measure = [&](const Layout& move, const std::vector<double>& at) {
    QVRObjFile moved;
    moved.xyz = at;
    moved.faces = move.faces;
    std::string why;
    auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(moved, "triangle moves", why));
    if (mesh) {
      const QVRMeshValidity is(mesh.Get());
      if (!is.IsValid() || !is.SameTopologyAs(given)) mesh.Reset();
    }
    if (mesh) {
      const double distance = SurfaceDistance(mesh.Get(), polygon);
      if (distance < 0.0 || distance > far) mesh.Reset();
    }
    return mesh;
  };
  // Of the moves and pairs of moves that gain, the fewest irregular inner vertices come first,
  // then the least deviation, the fewest triangles and the single move.
  struct Gain {
    Valences score;
    int triangles, depth;
    Layout layout;
  };
  const auto triangles = [](const Faces& faces) {
    return int(std::count_if(faces.begin(), faces.end(), [](const Corners& c) { return c.size() == 3; }));
  };
  while (moves < kMostMoves) {
    std::vector<Gain> gains;
    const auto consider = [&](Layout& move, int depth) {
      const Valences s = Irregular(move.faces, held);
      if (s.Better(score))
        gains.push_back(Gain{s, triangles(move.faces), depth, std::move(move)});
    };
    for (Layout& first : TriangleMovesOf(layout, false)) {
      for (Layout& second : TriangleMovesOf(first, true)) consider(second, 2);
      consider(first, 1);
    }
    std::stable_sort(gains.begin(), gains.end(), [](const Gain& a, const Gain& b) {
      return std::make_tuple(a.score, a.triangles, a.depth) < std::make_tuple(b.score, b.triangles, b.depth);
    });
    bool moved = false;
    int trials = 0;
    for (Gain& gain : gains) {
      std::vector<double> at;
      if (!place(gain.layout, at)) continue;
      if (++trials > kMostTrials) break;
      QVRRefHolder<QVRDylMesh> mesh = measure(gain.layout, at);
      if (!mesh) continue;
      kept = mesh;
      xyz = std::move(at);
      const size_t nbFaces = gain.layout.faces.size();
      layout = Layout{std::move(gain.layout.faces), std::vector<char>(nbFaces, 0), {}};
      score = gain.score;
      moves += gain.depth;
      moved = true;
      break;
    }
    if (!moved) break;
  }
  std::string line = Format("triangle moves: irregular inner vertices %d -> %d, %d moves", before, score.irregular, moves);
  if (!kept) return line + ", kept the mesh as it was\n";
  ioMesh = kept;
  return line + "\n";
}

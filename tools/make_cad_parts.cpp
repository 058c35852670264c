// Writes closed test parts at a chosen density, about TRIANGLES triangles each, oriented outwards:
//   holed-block      a 4 x 2 x 1 block with four rounded vertical edges and two round through holes
//                    (genus 2; twelve faces: two caps, four sides, four fillets, two hole walls)
//   filleted-block   a 3 x 2 x 1 block with four rounded vertical edges (ten faces)
//   capped-cylinder  a cylinder of radius 1 and height 2 with flat ends (three faces)
//   torus            a torus of radii 2 and 0.6 (one smooth face)
//   sphere           the unit sphere (one smooth face)
//   blob             a smooth organic blob with scan-like noise
//   make_cad_parts SHAPE TRIANGLES OUT.obj

#include "open_meshes.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using OpenMeshes::kPi;
using OpenMeshes::Mesh;
using P3 = OpenMeshes::Vec;

int Add(Mesh& m, P3 p) {
  m.points.push_back(p);
  return static_cast<int>(m.points.size()) - 1;
}

// The quad a b c d, counter-clockwise seen from its front.
void Quad(Mesh& m, int a, int b, int c, int d) {
  m.triangles.push_back({a, b, c});
  m.triangles.push_back({a, c, d});
}

int Steps(double length, double h, int least = 1) {
  return std::max(least, static_cast<int>(std::lround(length / h)));
}

// A closed counter-clockwise profile in the plane z = 0.
using Profile = std::vector<std::array<double, 2>>;

// Straight run from a to b in `n` steps, without b.
void Run(Profile& profile, std::array<double, 2> a, std::array<double, 2> b, int n) {
  for (int s = 0; s < n; ++s)
    profile.push_back({a[0] + (b[0] - a[0]) * s / n, a[1] + (b[1] - a[1]) * s / n});
}

// Quarter arc round c of radius r from angle a0, counter-clockwise, in `n` steps, without its end.
void Arc(Profile& profile, std::array<double, 2> c, double r, double a0, int n) {
  for (int s = 0; s < n; ++s) {
    const double a = a0 + 0.5 * kPi * s / n;
    profile.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a)});
  }
}

// Wall swept by a closed profile from z0 to z1 in `rows` rows; rings[k] holds the point numbers of
// row k. Faces point to the right of the profile's direction (outwards for a counter-clockwise
// outer profile) unless `inwards`.
std::vector<std::vector<int>> Wall(Mesh& m, const Profile& profile, double z0, double z1, int rows, bool inwards) {
  std::vector<std::vector<int>> rings(rows + 1);
  for (int k = 0; k <= rows; ++k)
    for (const auto& p : profile) rings[k].push_back(Add(m, {p[0], p[1], z0 + (z1 - z0) * k / rows}));
  const int n = static_cast<int>(profile.size());
  for (int k = 0; k < rows; ++k)
    for (int i = 0; i < n; ++i) {
      const int a = rings[k][i], b = rings[k][(i + 1) % n], c = rings[k + 1][(i + 1) % n], d = rings[k + 1][i];
      if (inwards)
        Quad(m, a, d, c, b);
      else
        Quad(m, a, b, c, d);
    }
  return rings;
}

// Planar cap between the closed loop `outer` (point numbers, counter-clockwise seen from +z, star
// shaped about `centre`) and either a hole loop `inner` of as many points or, when `inner` is
// empty, the centre itself; `rings` rows of points in between. `up`: faces towards +z.
void Cap(Mesh& m, const std::vector<int>& outer, const std::vector<int>& inner, std::array<double, 2> centre,
         int rings, bool up) {
  const int n = static_cast<int>(outer.size());
  const double z = m.points[outer[0]].z;
  std::vector<std::vector<int>> row(rings + 1);
  int middle = -1;
  if (inner.empty()) middle = Add(m, {centre[0], centre[1], z});
  for (int j = 0; j <= rings; ++j) {
    if (j == rings) {
      row[j] = outer;
      continue;
    }
    if (j == 0 && !inner.empty()) {
      row[j] = inner;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const P3 b = m.points[outer[i]];
      const P3 a = inner.empty() ? P3{centre[0], centre[1], z} : m.points[inner[i]];
      const double t = static_cast<double>(j) / rings;
      row[j].push_back(j == 0 ? middle : Add(m, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, z}));
    }
  }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = row[j][i], b = row[j][(i + 1) % n], c = row[j + 1][(i + 1) % n], d = row[j + 1][i];
      std::array<std::array<int, 3>, 2> tris{{{a, c, b}, {a, d, c}}};
      if (j == 0 && inner.empty()) tris = {{{a, d, c}, {-1, -1, -1}}};
      for (auto t : tris) {
        if (t[0] < 0) continue;
        if (!up) std::swap(t[1], t[2]);
        m.triangles.push_back(t);
      }
    }
}

// Profile of a w x d rectangle from (0, 0) whose corners are rounded with radius f; `splitX` adds
// a profile point on both long sides at that abscissa (0: none). `top` is set to the position of
// the point (splitX, d).
Profile RoundedRectangle(double w, double d, double f, double h, double splitX, int& top) {
  Profile p;
  // At most 18 degrees between the facets of a fillet, as a CAD tessellation would allow.
  const int arc = Steps(0.5 * kPi * f, h, 5);
  auto side = [&](std::array<double, 2> a, std::array<double, 2> b, bool horizontal, bool backwards) {
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (splitX > 0.0 && horizontal) {
      const std::array<double, 2> s{splitX, a[1]};
      Run(p, a, s, Steps(std::fabs(splitX - a[0]), h));
      if (backwards) top = static_cast<int>(p.size());
      Run(p, s, b, Steps(std::fabs(b[0] - splitX), h));
    } else {
      Run(p, a, b, Steps(length, h));
    }
  };
  // From the split point on the side y = 0 (or from (f, 0)), counter-clockwise.
  const double x0 = splitX > 0.0 ? splitX : f;
  Run(p, {x0, 0.0}, {w - f, 0.0}, Steps(w - f - x0, h));
  Arc(p, {w - f, f}, f, -0.5 * kPi, arc);
  side({w, f}, {w, d - f}, false, false);
  Arc(p, {w - f, d - f}, f, 0.0, arc);
  side({w - f, d}, {f, d}, true, true);
  Arc(p, {f, d - f}, f, 0.5 * kPi, arc);
  side({0.0, d - f}, {0.0, f}, false, false);
  Arc(p, {f, f}, f, kPi, arc);
  if (splitX > 0.0) Run(p, {f, 0.0}, {splitX, 0.0}, Steps(splitX - f, h));
  return p;
}

// Points of a circle of radius r about c, one at the angle of each boundary point seen from c.
Profile CircleFacing(const Mesh& m, const std::vector<int>& boundary, std::array<double, 2> c, double r) {
  Profile circle;
  for (int v : boundary) {
    const double a = std::atan2(m.points[v].y - c[1], m.points[v].x - c[0]);
    circle.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a)});
  }
  return circle;
}

Mesh FilletedBlock(double h) {
  Mesh m;
  int top = 0;
  const Profile profile = RoundedRectangle(3.0, 2.0, 0.35, h, 0.0, top);
  const auto rings = Wall(m, profile, 0.0, 1.0, Steps(1.0, h), false);
  const int capRings = Steps(1.0, h);
  Cap(m, rings.back(), {}, {1.5, 1.0}, capRings, true);
  Cap(m, rings.front(), {}, {1.5, 1.0}, capRings, false);
  return m;
}

Mesh HoledBlock(double h) {
  Mesh m;
  int top = 0;
  const double w = 4.0, d = 2.0, radius = 0.45;
  const Profile profile = RoundedRectangle(w, d, 0.35, h, 0.5 * w, top);
  const int rows = Steps(1.0, h);
  const auto rings = Wall(m, profile, 0.0, 1.0, rows, false);
  const int across = Steps(d, h);
  // Each hole wall is swept once, at the bottom level; both caps use its end rings.
  std::map<double, std::vector<std::vector<int>>> holes;
  for (int level : {0, rows}) {
    const std::vector<int>& loop = rings[level];
    const double z = level ? 1.0 : 0.0;
    // The middle line x = w / 2 from (w / 2, d) down to (w / 2, 0), without its ends.
    std::vector<int> middle;
    for (int s = 1; s < across; ++s) middle.push_back(Add(m, {0.5 * w, d - d * s / across, z}));
    std::vector<int> right(loop.begin(), loop.begin() + top + 1);
    right.insert(right.end(), middle.begin(), middle.end());
    std::vector<int> left(loop.begin() + top, loop.end());
    left.push_back(loop[0]);
    left.insert(left.end(), middle.rbegin(), middle.rend());
    for (const auto& [boundary, cx] : {std::make_pair(right, 0.75 * w), std::make_pair(left, 0.25 * w)}) {
      const std::array<double, 2> c{cx, 0.5 * d};
      const Profile circle = CircleFacing(m, boundary, c, radius);
      if (!level) holes[cx] = Wall(m, circle, 0.0, 1.0, rows, true);
      const std::vector<int>& inner = level ? holes[cx].back() : holes[cx].front();
      Cap(m, boundary, inner, c, Steps(0.5 * d - radius, h), level != 0);
    }
  }
  return m;
}

Mesh CappedCylinder(double h) {
  Mesh m;
  Profile circle;
  const int sectors = Steps(2.0 * kPi, h, 8);
  for (int i = 0; i < sectors; ++i)
    circle.push_back({std::cos(2.0 * kPi * i / sectors), std::sin(2.0 * kPi * i / sectors)});
  const auto rings = Wall(m, circle, 0.0, 2.0, Steps(2.0, h), false);
  Cap(m, rings.back(), {}, {0.0, 0.0}, Steps(1.0, h), true);
  Cap(m, rings.front(), {}, {0.0, 0.0}, Steps(1.0, h), false);
  return m;
}

// A closed surface given by a map of (u, v) in [0, 1) x [0, 1], periodic in u; v = 0 and v = 1
// are the poles when `poles`, else v is periodic as well.
template <class F>
Mesh Parametric(int nu, int nv, bool poles, F map) {
  Mesh m;
  std::vector<std::vector<int>> grid(nv + 1);
  const int first = poles ? 1 : 0, last = poles ? nv - 1 : nv - 1;
  for (int j = first; j <= last; ++j)
    for (int i = 0; i < nu; ++i)
      grid[j].push_back(Add(m, map(static_cast<double>(i) / nu, static_cast<double>(j) / nv)));
  auto at = [&](int i, int j) { return grid[poles ? j : j % nv][i % nu]; };
  for (int j = first; j < (poles ? last : nv); ++j)
    for (int i = 0; i < nu; ++i) Quad(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  if (poles) {
    const int south = Add(m, map(0.0, 0.0)), north = Add(m, map(0.0, 1.0));
    for (int i = 0; i < nu; ++i) {
      m.triangles.push_back({south, at(i + 1, 1), at(i, 1)});
      m.triangles.push_back({north, at(i, last), at(i + 1, last)});
    }
  }
  return m;
}

Mesh Torus(double h) {
  const double R = 2.0, r = 0.6;
  return Parametric(Steps(2.0 * kPi * R, h, 8), Steps(2.0 * kPi * r, h, 6), false, [&](double u, double v) {
    const double a = 2.0 * kPi * u, b = 2.0 * kPi * v;
    return P3{(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a), r * std::sin(b)};
  });
}

P3 SpherePoint(double u, double v, double radius) {
  const double a = 2.0 * kPi * u, b = kPi * (v - 0.5);
  return {radius * std::cos(b) * std::cos(a), radius * std::cos(b) * std::sin(a), radius * std::sin(b)};
}

Mesh Sphere(double h) {
  return Parametric(Steps(2.0 * kPi, h, 8), Steps(kPi, h, 4), true, [](double u, double v) {
    return SpherePoint(u, v, 1.0);
  });
}

Mesh Blob(double h) {
  std::mt19937 random(7);
  // Scanner noise of a fixed amplitude, so that it grows against the edges of a finer mesh.
  std::uniform_real_distribution<double> jitter(-0.004, 0.004);
  return Parametric(Steps(2.0 * kPi, h, 8), Steps(kPi, h, 4), true, [&](double u, double v) {
    const double a = 2.0 * kPi * u, b = kPi * (v - 0.5);
    const double radius = 1.0 + 0.22 * std::sin(2.0 * a) * std::cos(b) + 0.15 * std::sin(3.0 * b) +
                          0.1 * std::cos(3.0 * a + 2.0 * b) + jitter(random);
    return SpherePoint(u, v, radius);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    Mesh (*make)(double);
  } shapes[] = {{"holed-block", HoledBlock}, {"filleted-block", FilletedBlock}, {"capped-cylinder", CappedCylinder},
                {"torus", Torus},            {"sphere", Sphere},                {"blob", Blob}};
  const long wanted = argc == 4 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (wanted >= 100 && wanted <= 10000000)
    for (const auto& shape : shapes) {
      if (std::strcmp(argv[1], shape.name)) continue;
      // The spacing that gives about the wanted count: triangles go as 1 / h^2.
      double h = 0.1;
      Mesh mesh = shape.make(h);
      for (int pass = 0; pass < 3; ++pass) {
        h *= std::sqrt(static_cast<double>(mesh.triangles.size()) / wanted);
        mesh = shape.make(h);
      }
      // Every point is used, in order: the shared writer keeps their numbers.
      const std::string title = std::string("Closed test part '") + shape.name + "'";
      if (OpenMeshes::WriteObj(mesh, title.c_str(), argv[3], 12)) return 0;
      std::fprintf(stderr, "make_cad_parts: cannot write %s\n", argv[3]);
      return 2;
    }
  std::fprintf(stderr,
               "usage: make_cad_parts holed-block|filleted-block|capped-cylinder|torus|sphere|blob "
               "TRIANGLES OUT.obj\n");
  return 1;
}

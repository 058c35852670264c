#pragma once

// Open test meshes of the border-driven conversion, built in code (see make_open_meshes). Each
// builder takes a density: 1.0 gives about 16000 triangles, the count growing with its square.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace OpenMeshes {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y, z;
};

struct Mesh {
  std::vector<Vec> points;
  std::vector<std::array<int, 3>> triangles;  // 0-based
};

using Map = std::function<Vec(double, double)>;
using Keep = std::function<bool(double, double)>;

// A polar disc of `rings` rings around a centre point, ring k holding 6 k points, in (radius,
// angle) coordinates, mapped through `map`; triangles whose centroid fails `keep` are left out.
inline Mesh PolarDisc(int rings, const Map& map, const Keep& keep) {
  Mesh mesh;
  std::vector<std::pair<double, double>> params{{0.0, 0.0}};
  std::vector<int> start{0};
  for (int k = 1; k <= rings; ++k) {
    start.push_back(static_cast<int>(params.size()));
    for (int i = 0; i < 6 * k; ++i) params.push_back({static_cast<double>(k) / rings, 2.0 * kPi * i / (6 * k)});
  }
  auto addTriangle = [&](int a, int b, int c) {
    const Vec pa{params[a].first * std::cos(params[a].second), params[a].first * std::sin(params[a].second), 0.0};
    const Vec pb{params[b].first * std::cos(params[b].second), params[b].first * std::sin(params[b].second), 0.0};
    const Vec pc{params[c].first * std::cos(params[c].second), params[c].first * std::sin(params[c].second), 0.0};
    const double x = (pa.x + pb.x + pc.x) / 3.0, y = (pa.y + pb.y + pc.y) / 3.0;
    if (keep(std::hypot(x, y), std::atan2(y, x))) mesh.triangles.push_back({a, b, c});
  };
  for (int k = 1; k <= rings; ++k) {
    const int inner = 6 * (k - 1), outer = 6 * k;
    // Walk both rings together by angle.
    int i = 0, j = 0;
    while (i < outer || j < inner) {
      const int a = start[k] + i % outer;
      const int b = start[k] + (i + 1) % outer;
      const int c = k == 1 ? 0 : start[k - 1] + j % inner;
      const int d = k == 1 ? 0 : start[k - 1] + (j + 1) % inner;
      const double nextOuter = static_cast<double>(i + 1) / outer;
      const double nextInner = inner ? static_cast<double>(j + 1) / inner : 2.0;
      if (j >= inner || (i < outer && nextOuter <= nextInner)) {
        addTriangle(a, b, c);
        ++i;
      } else {
        addTriangle(a, d, c);
        ++j;
      }
    }
  }
  for (const auto& [r, t] : params) mesh.points.push_back(map(r, t));
  return mesh;
}

// An n x m grid over [0, 1]^2 mapped through `map`, with the same filter on centroids.
inline Mesh Grid(int n, int m, const Map& map, const Keep& keep) {
  Mesh mesh;
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) mesh.points.push_back(map(static_cast<double>(i) / n, static_cast<double>(j) / m));
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      const double u = (i + 0.5) / n, v = (j + 0.5) / m;
      if (!keep(u, v)) continue;
      // Alternate diagonals so that the grid has no preferred direction.
      if ((i + j) % 2) {
        mesh.triangles.push_back({a, b, c});
        mesh.triangles.push_back({a, c, d});
      } else {
        mesh.triangles.push_back({a, b, d});
        mesh.triangles.push_back({b, c, d});
      }
    }
  return mesh;
}

inline bool All(double, double) { return true; }

// Writes the used points and the triangles as OBJ, renumbered from 1, under a comment line; the
// coordinates with `digits` significant digits.
inline bool WriteObj(const Mesh& mesh, const char* title, const char* path, int digits = 9) {
  FILE* out = std::fopen(path, "w");
  if (!out) return false;
  std::vector<int> number(mesh.points.size(), 0);
  for (const auto& t : mesh.triangles)
    for (int c : t) number[c] = 1;
  std::fprintf(out, "# %s: %zu triangles.\n", title, mesh.triangles.size());
  int next = 0;
  for (size_t k = 0; k < mesh.points.size(); ++k) {
    if (!number[k]) continue;
    number[k] = ++next;
    std::fprintf(out, "v %.*g %.*g %.*g\n", digits, mesh.points[k].x, digits, mesh.points[k].y, digits,
                 mesh.points[k].z);
  }
  for (const auto& t : mesh.triangles) std::fprintf(out, "f %d %d %d\n", number[t[0]], number[t[1]], number[t[2]]);
  return std::fclose(out) == 0;
}

inline Mesh Cup(double density = 1.0) {
  // Profile by arc length: bottom radius 1.0, foot of radius 0.3, wall height 2.0.
  const double bottom = 1.0, foot = 0.3, wall = 2.0;
  const double arcFoot = 0.5 * kPi * foot, total = bottom + arcFoot + wall;
  return PolarDisc(static_cast<int>(50 * density), [=](double r, double t) {
    const double s = r * total;
    double radius = 0.0, z = 0.0;
    if (s <= bottom) {
      radius = s;
    } else if (s <= bottom + arcFoot) {
      const double a = (s - bottom) / foot;
      radius = bottom + foot * std::sin(a);
      z = foot * (1.0 - std::cos(a));
    } else {
      radius = bottom + foot + 0.08 * (s - bottom - arcFoot);
      z = foot + (s - bottom - arcFoot);
    }
    return Vec{radius * std::cos(t), radius * std::sin(t), z};
  }, All);
}

inline Mesh DiscWithHoles(double density = 1.0) {
  struct Hole {
    double x, y, r;
  };
  const Hole holes[] = {{0.4, 0.1, 0.18}, {-0.35, -0.3, 0.14}};
  return PolarDisc(static_cast<int>(52 * density), [](double r, double t) {
    const double x = 2.0 * r * std::cos(t), y = 2.0 * r * std::sin(t);
    return Vec{x, y, 0.15 * std::sin(1.5 * x) * std::cos(1.2 * y)};
  }, [&](double r, double t) {
    for (const Hole& h : holes)
      if (std::hypot(r * std::cos(t) - h.x, r * std::sin(t) - h.y) < h.r) return false;
    return true;
  });
}

inline Mesh TwistedStrip(double density = 1.0) {
  return Grid(static_cast<int>(200 * density), static_cast<int>(40 * density), [](double u, double v) {
    const double s = 8.0 * u, w = 1.0 * (v - 0.5), a = kPi * u;
    return Vec{s, w * std::cos(a), w * std::sin(a)};
  }, All);
}

inline Mesh Face(double density = 1.0) {
  // A cap of an ellipsoid from the crown down to the neck, with a nose and two brows.
  return PolarDisc(static_cast<int>(50 * density), [](double r, double t) {
    const double polar = 0.78 * kPi * r;  // from the crown
    double x = 0.8 * std::sin(polar) * std::cos(t), y = 0.9 * std::sin(polar) * std::sin(t);
    double z = 1.2 * std::cos(polar);
    auto bump = [&](double cx, double cz, double width, double height) {
      const double facing = std::cos(t);  // the face looks towards +x
      if (facing <= 0.0) return 0.0;
      const double d2 = (y - cx) * (y - cx) + (z - cz) * (z - cz);
      return height * facing * std::exp(-d2 / (width * width));
    };
    const double grow = bump(0.0, -0.05, 0.13, 0.22) + bump(-0.28, 0.35, 0.12, 0.06) + bump(0.28, 0.35, 0.12, 0.06);
    const double scale = 1.0 + grow / 0.8;
    x *= scale;
    return Vec{x, y, z};
  }, All);
}

inline Mesh PartWithHoles(double density = 1.0) {
  struct Hole {
    double u, v, r;
  };
  const Hole holes[] = {{0.2, 0.3, 0.08}, {0.45, 0.7, 0.12}, {0.72, 0.35, 0.06}, {0.85, 0.75, 0.05}};
  return Grid(static_cast<int>(130 * density), static_cast<int>(62 * density), [](double u, double v) {
    const double a = 1.2 * (u - 0.5);
    return Vec{4.0 * std::sin(a), 2.0 * v, 4.0 * (1.0 - std::cos(a))};
  }, [&](double u, double v) {
    for (const Hole& h : holes)
      if (std::hypot((u - h.u) * 2.0, v - h.v) < h.r) return false;
    return true;
  });
}

// A repeatable pseudo-random sequence in [0, 1) (a linear congruential generator).
class Random {
public:
  explicit Random(unsigned seed) : m_state(seed) {}
  double Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return (m_state >> 8) / 16777216.0;
  }

private:
  unsigned m_state;
};

// A scanned-like patch: a jittered grid with randomly flipped diagonals, cut to a disc, lifted to a
// bumpy surface with measurement noise, with 0 to 7 round holes.
inline Mesh NoisyPatch(double density, int holes, unsigned seed) {
  const double centres[7][2] = {{0.4, 0.1}, {-0.35, -0.3}, {-0.2, 0.5}, {0.1, -0.55}, {0.6, -0.3}, {-0.6, 0.1},
                                {0.0, 0.05}};
  const int n = std::max(4, static_cast<int>(50 * density));
  Random random(seed);
  Mesh mesh;
  std::vector<int> index((2 * n + 1) * (2 * n + 1), -1);
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j) {
      const double x = (i + 0.6 * (random.Next() - 0.5)) / n, y = (j + 0.6 * (random.Next() - 0.5)) / n;
      bool out = std::hypot(x, y) > 1.0;
      for (int h = 0; h < holes && h < 7; ++h) out = out || std::hypot(x - centres[h][0], y - centres[h][1]) < 0.13;
      const double noise = 0.008 * (random.Next() - 0.5);
      if (out) continue;
      index[(i + n) * (2 * n + 1) + j + n] = static_cast<int>(mesh.points.size());
      mesh.points.push_back({x, y, 0.15 * std::sin(3 * x) * std::cos(4 * y) + 0.05 * std::sin(9 * x + 2 * y) + noise});
    }
  auto at = [&](int i, int j) { return index[(i + n) * (2 * n + 1) + j + n]; };
  for (int i = -n; i < n; ++i)
    for (int j = -n; j < n; ++j) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      const bool flip = random.Next() < 0.5;
      const std::array<int, 3> pair[2] = {flip ? std::array<int, 3>{a, b, c} : std::array<int, 3>{a, b, d},
                                          flip ? std::array<int, 3>{a, c, d} : std::array<int, 3>{b, c, d}};
      for (const auto& t : pair)
        if (t[0] >= 0 && t[1] >= 0 && t[2] >= 0) mesh.triangles.push_back(t);
    }
  return mesh;
}

// A terrain patch: a square height field of hills and valleys at three scales.
inline Mesh Terrain(double density = 1.0) {
  const int n = std::max(4, static_cast<int>(90 * density));
  return Grid(n, n, [](double u, double v) {
    const double x = 10.0 * u, y = 10.0 * v;
    const double z = 1.2 * std::sin(0.5 * x + 0.3) * std::cos(0.4 * y) + 0.4 * std::sin(1.3 * x + 0.9 * y) +
                     0.12 * std::cos(3.1 * x - 2.3 * y);
    return Vec{x, y, z};
  }, All);
}

}  // namespace OpenMeshes

#pragma once

// Closed test meshes of the field-aligned remesher, built in code (see make_closed_meshes): shapes
// given by a signed distance (negative inside), meshed by marching tetrahedra over a regular grid,
// then projected onto the zero set and relaxed. Each builder takes a density: 1.0 gives the count
// its comment states, the count growing with its square.

#include "open_meshes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace ClosedMeshes {

using OpenMeshes::kPi;
using OpenMeshes::Mesh;
using OpenMeshes::Vec;
using Distance = std::function<double(const Vec&)>;

inline Vec operator+(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(double s, const Vec& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

// ---- Distances ----------------------------------------------------------------------------------

inline double Sphere(const Vec& p, const Vec& c, double r) { return Norm(p - c) - r; }

// Close to the distance near the surface, exact on the axes.
inline double Ellipsoid(const Vec& p, const Vec& c, const Vec& r) {
  const Vec q = p - c;
  const Vec s{q.x / r.x, q.y / r.y, q.z / r.z};
  const Vec s2{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)};
  const double k0 = Norm(s), k1 = Norm(s2);
  return k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -std::min({r.x, r.y, r.z});
}

inline double Capsule(const Vec& p, const Vec& a, const Vec& b, double r) {
  const Vec ab = b - a;
  const double t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
  return Norm(p - (a + t * ab)) - r;
}

// A box of half sides `half` whose edges and corners are rounded to `radius`.
inline double RoundedBox(const Vec& p, const Vec& c, const Vec& half, double radius) {
  const Vec q{std::abs(p.x - c.x) - half.x + radius, std::abs(p.y - c.y) - half.y + radius,
              std::abs(p.z - c.z) - half.z + radius};
  const Vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
  return Norm(outside) + std::min(std::max({q.x, q.y, q.z}), 0.0) - radius;
}

// A cylinder along z between z0 and z1.
inline double CylinderZ(const Vec& p, double cx, double cy, double r, double z0, double z1) {
  const double radial = std::hypot(p.x - cx, p.y - cy) - r;
  const double axial = std::max(z0 - p.z, p.z - z1);
  return std::min(std::max(radial, axial), 0.0) + std::hypot(std::max(radial, 0.0), std::max(axial, 0.0));
}

// Union and difference whose seams are rounded over about `k`.
inline double SmoothUnion(double a, double b, double k) {
  const double h = std::max(k - std::abs(a - b), 0.0) / k;
  return std::min(a, b) - 0.25 * h * h * k;
}
inline double SmoothDifference(double a, double b, double k) { return -SmoothUnion(-a, b, k); }

// ---- Meshing ------------------------------------------------------------------------------------

inline Vec Gradient(const Distance& f, const Vec& p, double h) {
  return {(f({p.x + h, p.y, p.z}) - f({p.x - h, p.y, p.z})) / (2 * h),
          (f({p.x, p.y + h, p.z}) - f({p.x, p.y - h, p.z})) / (2 * h),
          (f({p.x, p.y, p.z + h}) - f({p.x, p.y, p.z - h})) / (2 * h)};
}

inline Vec ProjectOnZeroSet(const Distance& f, Vec p, double h) {
  for (int k = 0; k < 4; ++k) {
    const Vec g = Gradient(f, p, 0.05 * h);
    const double g2 = Dot(g, g);
    if (g2 < 1e-12) break;
    const double step = std::clamp(f(p) / g2, -0.5 * h, 0.5 * h);
    p = p - step * g;
  }
  return p;
}

// Marching tetrahedra over the grid of step `h` on [lo, hi] (six tetrahedra around the main
// diagonal of each cell, so that neighbouring cells share their face diagonals), then rounds of
// umbrella relaxation each followed by a projection onto the zero set. The surface is closed and
// manifold: no grid value is left at 0.
inline Mesh Polygonise(const Distance& f, const Vec& lo, const Vec& hi, double h, int relaxations = 3) {
  const int nx = static_cast<int>(std::ceil((hi.x - lo.x) / h)) + 1;
  const int ny = static_cast<int>(std::ceil((hi.y - lo.y) / h)) + 1;
  const int nz = static_cast<int>(std::ceil((hi.z - lo.z) / h)) + 1;
  auto node = [&](int i, int j, int k) { return (static_cast<int64_t>(k) * ny + j) * nx + i; };
  auto where = [&](int64_t n) {
    const int i = static_cast<int>(n % nx), j = static_cast<int>((n / nx) % ny), k = static_cast<int>(n / nx / ny);
    return Vec{lo.x + i * h, lo.y + j * h, lo.z + k * h};
  };
  std::vector<double> value(static_cast<size_t>(nx) * ny * nz);
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        double v = f(where(node(i, j, k)));
        if (std::abs(v) < 1e-4 * h) v = 1e-4 * h;
        value[node(i, j, k)] = v;
      }
  Mesh mesh;
  std::unordered_map<int64_t, int> onEdge;
  const int64_t count = static_cast<int64_t>(value.size());
  auto cut = [&](int64_t a, int64_t b) {
    if (a > b) std::swap(a, b);
    const auto found = onEdge.find(a * count + b);
    if (found != onEdge.end()) return found->second;
    const double t = value[a] / (value[a] - value[b]);
    mesh.points.push_back(where(a) + t * (where(b) - where(a)));
    const int id = static_cast<int>(mesh.points.size()) - 1;
    onEdge.emplace(a * count + b, id);
    return id;
  };
  auto emit = [&](int a, int b, int c, const Vec& outward) {
    const Vec n = Cross(mesh.points[b] - mesh.points[a], mesh.points[c] - mesh.points[a]);
    if (Dot(n, outward) >= 0.0) mesh.triangles.push_back({a, b, c});
    else mesh.triangles.push_back({a, c, b});
  };
  const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int k = 0; k + 1 < nz; ++k)
    for (int j = 0; j + 1 < ny; ++j)
      for (int i = 0; i + 1 < nx; ++i)
        for (const auto& order : axes) {
          int corner[3] = {i, j, k};
          int64_t tet[4];
          tet[0] = node(corner[0], corner[1], corner[2]);
          for (int s = 0; s < 3; ++s) {
            ++corner[order[s]];
            tet[s + 1] = node(corner[0], corner[1], corner[2]);
          }
          std::vector<int64_t> in, out;
          for (int64_t n : tet) (value[n] < 0.0 ? in : out).push_back(n);
          if (in.empty() || out.empty()) continue;
          Vec inside{0, 0, 0}, outside{0, 0, 0};
          for (int64_t n : in) inside = inside + (1.0 / in.size()) * where(n);
          for (int64_t n : out) outside = outside + (1.0 / out.size()) * where(n);
          const Vec outward = outside - inside;
          if (in.size() == 1 || out.size() == 1) {
            const std::vector<int64_t>& lone = in.size() == 1 ? in : out;
            const std::vector<int64_t>& rest = in.size() == 1 ? out : in;
            emit(cut(lone[0], rest[0]), cut(lone[0], rest[1]), cut(lone[0], rest[2]), outward);
          } else {
            const int a = cut(in[0], out[0]), b = cut(in[0], out[1]), c = cut(in[1], out[1]), d = cut(in[1], out[0]);
            emit(a, b, c, outward);
            emit(a, c, d, outward);
          }
        }
  std::vector<std::vector<int>> around(mesh.points.size());
  for (const auto& t : mesh.triangles)
    for (int s = 0; s < 3; ++s) around[t[s]].push_back(t[(s + 1) % 3]);
  for (Vec& p : mesh.points) p = ProjectOnZeroSet(f, p, h);
  for (int round = 0; round < relaxations; ++round) {
    std::vector<Vec> next(mesh.points.size());
    for (size_t v = 0; v < mesh.points.size(); ++v) {
      Vec mean{0, 0, 0};
      for (int w : around[v]) mean = mean + (1.0 / around[v].size()) * mesh.points[w];
      next[v] = ProjectOnZeroSet(f, 0.5 * (mesh.points[v] + mean), h);
    }
    mesh.points = std::move(next);
  }
  return mesh;
}

// Several meshes as one, each keeping its own points.
inline Mesh Join(const std::vector<Mesh>& parts) {
  Mesh all;
  for (const Mesh& part : parts) {
    const int offset = static_cast<int>(all.points.size());
    all.points.insert(all.points.end(), part.points.begin(), part.points.end());
    for (const auto& t : part.triangles) all.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  }
  return all;
}

// ---- Shapes -------------------------------------------------------------------------------------

// A four-legged animal about 2.4 long: an ellipsoid body, a head with a snout and ears, legs 0.07
// thick and a long thin tail, the joints rounded. About 14000 triangles.
inline Mesh Dog(double density = 1.0) {
  const Distance f = [](const Vec& p) {
    double d = Ellipsoid(p, {0, 0, 0.9}, {0.75, 0.28, 0.3});
    d = SmoothUnion(d, Capsule(p, {0.65, 0, 1.05}, {0.9, 0, 1.35}, 0.14), 0.08);  // neck
    d = SmoothUnion(d, Sphere(p, {0.98, 0, 1.42}, 0.2), 0.06);                     // head
    d = SmoothUnion(d, Ellipsoid(p, {1.18, 0, 1.36}, {0.16, 0.09, 0.08}), 0.04);   // snout
    for (double side : {-1.0, 1.0}) {
      d = SmoothUnion(d, Capsule(p, {0.95, 0.1 * side, 1.55}, {0.9, 0.16 * side, 1.75}, 0.035), 0.03);  // ears
      d = SmoothUnion(d, Capsule(p, {0.5, 0.14 * side, 0.75}, {0.55, 0.16 * side, 0.0}, 0.07), 0.06);  // legs
      d = SmoothUnion(d, Capsule(p, {-0.5, 0.14 * side, 0.75}, {-0.55, 0.16 * side, 0.0}, 0.07), 0.06);
    }
    d = SmoothUnion(d, Capsule(p, {-0.7, 0, 1.0}, {-1.2, 0, 1.35}, 0.035), 0.03);  // tail
    return d;
  };
  return Polygonise(f, {-1.3, -0.4, -0.12}, {1.4, 0.4, 1.85}, 0.05 / density);
}

// A deer: a slender body on long thin legs, a long neck and branched antlers. About 16000
// triangles.
inline Mesh Deer(double density = 1.0) {
  const Distance f = [](const Vec& p) {
    double d = Ellipsoid(p, {0, 0, 1.2}, {0.6, 0.2, 0.22});
    d = SmoothUnion(d, Capsule(p, {0.45, 0, 1.3}, {0.7, 0, 1.8}, 0.09), 0.08);   // neck
    d = SmoothUnion(d, Ellipsoid(p, {0.82, 0, 1.85}, {0.2, 0.08, 0.09}), 0.06);  // head
    d = SmoothUnion(d, Capsule(p, {-0.55, 0, 1.3}, {-0.68, 0, 1.38}, 0.05), 0.04);  // tail
    for (double side : {-1.0, 1.0}) {
      for (double x : {0.42, -0.42}) {
        d = SmoothUnion(d, Capsule(p, {x, 0.1 * side, 1.1}, {x + 0.02, 0.11 * side, 0.55}, 0.05), 0.05);
        d = SmoothUnion(d, Capsule(p, {x + 0.02, 0.11 * side, 0.55}, {x, 0.11 * side, 0.0}, 0.045), 0.03);
      }
      const Vec base{0.75, 0.05 * side, 1.92}, top{0.6, 0.3 * side, 2.35};
      d = SmoothUnion(d, Capsule(p, base, top, 0.04), 0.03);
      d = SmoothUnion(d, Capsule(p, {0.69, 0.17 * side, 2.12}, {0.85, 0.28 * side, 2.3}, 0.035), 0.02);
      d = SmoothUnion(d, Capsule(p, top, {0.48, 0.42 * side, 2.45}, 0.035), 0.02);
    }
    return d;
  };
  return Polygonise(f, {-0.8, -0.55, -0.1}, {1.1, 0.55, 2.55}, 0.036 / density);
}

// A tube of radius 0.4 around a (2, 3) torus knot: one closed piece of genus 1, about 12000
// triangles.
inline Mesh KnotTube(double density = 1.0) {
  std::vector<Vec> curve;
  const int n = 360;
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * kPi * i / n;
    const double r = 2.0 + std::cos(3.0 * t);
    curve.push_back({r * std::cos(2.0 * t), r * std::sin(2.0 * t), std::sin(3.0 * t)});
  }
  const Distance f = [curve](const Vec& p) {
    double d = 1e30;
    for (size_t i = 0; i < curve.size(); ++i) d = std::min(d, Capsule(p, curve[i], curve[(i + 1) % curve.size()], 0.4));
    return d;
  };
  return Polygonise(f, {-3.5, -3.5, -1.5}, {3.5, 3.5, 1.5}, 0.18 / density);
}

// Twenty-six bones (a shaft with two knobs at each end), apart from each other, in rows like a
// hand laid flat: 26 closed pieces, about 14000 triangles.
inline Mesh Bones(double density = 1.0) {
  std::vector<Mesh> parts;
  for (int b = 0; b < 26; ++b) {
    const double x = 0.55 * (b % 9), y = 0.75 * (b / 9);
    const double length = 0.3 + 0.04 * (b % 5), radius = 0.06 + 0.008 * (b % 3);
    const Vec a{x, y, 0}, c{x + 0.08 * (b % 2), y + length, 0.02 * (b % 3)};
    const Distance f = [=](const Vec& p) {
      double d = Capsule(p, a, c, radius);
      for (double side : {-1.0, 1.0}) {
        d = SmoothUnion(d, Sphere(p, a + Vec{0.05 * side, 0, 0}, 1.4 * radius), 0.02);
        d = SmoothUnion(d, Sphere(p, c + Vec{0.05 * side, 0, 0}, 1.4 * radius), 0.02);
      }
      return d;
    };
    const double m = 0.2;
    parts.push_back(Polygonise(f, {std::min(a.x, c.x) - m, a.y - m, -m}, {std::max(a.x, c.x) + m, c.y + m, m + 0.04},
                               0.06 / density));
  }
  return Join(parts);
}

// A machined plate 4 x 2.4 x 0.5 with rounded edges, a bored round boss on top filleted into the
// plate, and three through holes with rounded rims: genus 4, about 15000 triangles.
inline Mesh Bracket(double density = 1.0) {
  const Distance f = [](const Vec& p) {
    double d = RoundedBox(p, {0, 0, 0.25}, {2.0, 1.2, 0.25}, 0.22);
    d = SmoothUnion(d, CylinderZ(p, 0.6, 0.0, 0.55, 0.0, 1.1), 0.15);
    d = SmoothDifference(d, CylinderZ(p, 0.6, 0.0, 0.3, -1.0, 2.0), 0.14);
    for (const auto& [cx, cy] : {std::pair{-1.45, 0.7}, std::pair{-1.45, -0.7}, std::pair{-0.5, 0.0}})
      d = SmoothDifference(d, CylinderZ(p, cx, cy, 0.2, -1.0, 2.0), 0.14);
    return d;
  };
  return Polygonise(f, {-2.1, -1.3, -0.1}, {2.1, 1.3, 1.2}, 0.09 / density);
}

// A box plate of width x depth x height, built directly (not from a distance): nx x ny cells on each
// big face, each cut into two triangles, and one cell across its sides; its vertices lie in line
// across it. Oriented outwards, 4 (nx ny + nx + ny) triangles.
inline Mesh BoxPlate(double width, double depth, double height, int nx, int ny) {
  Mesh m;
  auto at = [&](int i, int j, int k) { return (k * (ny + 1) + j) * (nx + 1) + i; };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) m.points.push_back({width * i / nx, depth * j / ny, height * k});
  auto quad = [&m](int a, int b, int c, int d) {
    m.triangles.push_back({a, b, c});
    m.triangles.push_back({a, c, d});
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      quad(at(i, j, 0), at(i, j + 1, 0), at(i + 1, j + 1, 0), at(i + 1, j, 0));
      quad(at(i, j, 1), at(i + 1, j, 1), at(i + 1, j + 1, 1), at(i, j + 1, 1));
    }
  for (int i = 0; i < nx; ++i) {
    quad(at(i, 0, 0), at(i + 1, 0, 0), at(i + 1, 0, 1), at(i, 0, 1));
    quad(at(i, ny, 0), at(i, ny, 1), at(i + 1, ny, 1), at(i + 1, ny, 0));
  }
  for (int j = 0; j < ny; ++j) {
    quad(at(0, j, 0), at(0, j, 1), at(0, j + 1, 1), at(0, j + 1, 0));
    quad(at(nx, j, 0), at(nx, j + 1, 0), at(nx, j + 1, 1), at(nx, j, 1));
  }
  return m;
}

// A scanned pebble: an ellipsoid with two gentle bulges, every point moved along its normal by a
// noise of about 0.3 % of the diagonal, as a scanner leaves it. About 10000 triangles.
inline Mesh NoisyScan(double density = 1.0) {
  const Distance f = [](const Vec& p) {
    double d = Ellipsoid(p, {0, 0, 0}, {1.2, 0.8, 0.6});
    d = SmoothUnion(d, Sphere(p, {0.7, 0.3, 0.2}, 0.45), 0.3);
    return SmoothUnion(d, Sphere(p, {-0.6, -0.3, 0.25}, 0.4), 0.3);
  };
  Mesh mesh = Polygonise(f, {-1.4, -1.0, -0.8}, {1.4, 1.0, 0.8}, 0.094 / density);
  uint32_t state = 12345u;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
  };
  for (Vec& p : mesh.points) {
    const Vec g = Gradient(f, p, 1e-3);
    p = p + (0.012 * noise() / std::max(Norm(g), 1e-9)) * g;
  }
  return mesh;
}

}  // namespace ClosedMeshes

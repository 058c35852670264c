// Writes open test meshes for the border-driven conversion, about 16000 triangles each:
//   cup             a cup: a flat bottom, a rounded foot and a wall, open at the rim (one border)
//   disc-holes      a gently waved disc with two round holes (three borders)
//   twisted-strip   a long strip twisted through half a turn along its axis (one border)
//   face            a head-like cap with a nose and brows, open at the neck (one border)
//   part-holes      a bent plate with four holes of different sizes (five borders)
//   make_open_meshes KIND OUT.obj

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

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
Mesh PolarDisc(int rings, const Map& map, const Keep& keep) {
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
Mesh Grid(int n, int m, const Map& map, const Keep& keep) {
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

bool All(double, double) { return true; }

Mesh Cup() {
  // Profile by arc length: bottom radius 1.0, foot of radius 0.3, wall height 2.0.
  const double bottom = 1.0, foot = 0.3, wall = 2.0;
  const double arcFoot = 0.5 * kPi * foot, total = bottom + arcFoot + wall;
  return PolarDisc(50, [=](double r, double t) {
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

Mesh DiscWithHoles() {
  struct Hole {
    double x, y, r;
  };
  const Hole holes[] = {{0.4, 0.1, 0.18}, {-0.35, -0.3, 0.14}};
  return PolarDisc(52, [](double r, double t) {
    const double x = 2.0 * r * std::cos(t), y = 2.0 * r * std::sin(t);
    return Vec{x, y, 0.15 * std::sin(1.5 * x) * std::cos(1.2 * y)};
  }, [&](double r, double t) {
    for (const Hole& h : holes)
      if (std::hypot(r * std::cos(t) - h.x, r * std::sin(t) - h.y) < h.r) return false;
    return true;
  });
}

Mesh TwistedStrip() {
  return Grid(200, 40, [](double u, double v) {
    const double s = 8.0 * u, w = 1.0 * (v - 0.5), a = kPi * u;
    return Vec{s, w * std::cos(a), w * std::sin(a)};
  }, All);
}

Mesh Face() {
  // A cap of an ellipsoid from the crown down to the neck, with a nose and two brows.
  return PolarDisc(50, [](double r, double t) {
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

Mesh PartWithHoles() {
  struct Hole {
    double u, v, r;
  };
  const Hole holes[] = {{0.2, 0.3, 0.08}, {0.45, 0.7, 0.12}, {0.72, 0.35, 0.06}, {0.85, 0.75, 0.05}};
  return Grid(130, 62, [](double u, double v) {
    const double a = 1.2 * (u - 0.5);
    return Vec{4.0 * std::sin(a), 2.0 * v, 4.0 * (1.0 - std::cos(a))};
  }, [&](double u, double v) {
    for (const Hole& h : holes)
      if (std::hypot((u - h.u) * 2.0, v - h.v) < h.r) return false;
    return true;
  });
}

// Writes the used points and the triangles, renumbered from 1.
bool Write(const Mesh& mesh, const char* kind, const char* path) {
  FILE* out = std::fopen(path, "w");
  if (!out) return false;
  std::vector<int> number(mesh.points.size(), 0);
  for (const auto& t : mesh.triangles)
    for (int c : t) number[c] = 1;
  std::fprintf(out, "# Open test mesh '%s': %zu triangles.\n", kind, mesh.triangles.size());
  int next = 0;
  for (size_t k = 0; k < mesh.points.size(); ++k) {
    if (!number[k]) continue;
    number[k] = ++next;
    std::fprintf(out, "v %.9g %.9g %.9g\n", mesh.points[k].x, mesh.points[k].y, mesh.points[k].z);
  }
  for (const auto& t : mesh.triangles) std::fprintf(out, "f %d %d %d\n", number[t[0]], number[t[1]], number[t[2]]);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    Mesh (*make)();
  } kinds[] = {{"cup", Cup}, {"disc-holes", DiscWithHoles}, {"twisted-strip", TwistedStrip}, {"face", Face},
               {"part-holes", PartWithHoles}};
  if (argc == 3)
    for (const auto& kind : kinds)
      if (!std::strcmp(argv[1], kind.name)) {
        if (Write(kind.make(), kind.name, argv[2])) return 0;
        std::fprintf(stderr, "make_open_meshes: cannot write %s\n", argv[2]);
        return 2;
      }
  std::fprintf(stderr, "usage: make_open_meshes cup|disc-holes|twisted-strip|face|part-holes OUT.obj\n");
  return 1;
}

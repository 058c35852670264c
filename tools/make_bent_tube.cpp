// Writes the bundled example of a tube bent along a curve: a pipe whose axis runs straight, turns
// through a bend and runs straight again, with a radius that swells a little in the bend. Its two
// border circles are the conversion's constraints by default.
//   make_bent_tube OUT.obj

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSectors = 28;
constexpr int kRings = 60;
constexpr double kBendRadius = 3.0;
constexpr double kBendAngle = 0.75 * kPi;
constexpr double kStraight = 2.0;
constexpr double kTubeRadius = 0.6;

struct Vec {
  double x, y, z;
};

Vec Add(Vec a, Vec b, double s = 1.0) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }

// Point of the axis at arc length s along it, with its unit tangent and a unit normal in the
// plane of the bend (the binormal is +z throughout).
void Axis(double s, Vec& point, Vec& tangent, Vec& normal) {
  const double bend = kBendRadius * kBendAngle;
  if (s < kStraight) {
    point = {kBendRadius, s - kStraight, 0.0};
    tangent = {0.0, 1.0, 0.0};
    normal = {1.0, 0.0, 0.0};
    return;
  }
  const double a = std::fmin(s - kStraight, bend) / kBendRadius;
  point = {kBendRadius * std::cos(a), kBendRadius * std::sin(a), 0.0};
  tangent = {-std::sin(a), std::cos(a), 0.0};
  normal = {std::cos(a), std::sin(a), 0.0};
  if (s > kStraight + bend) point = Add(point, tangent, s - kStraight - bend);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bent_tube OUT.obj\n");
    return 1;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "make_bent_tube: cannot write %s\n", argv[1]);
    return 2;
  }
  const double length = 2.0 * kStraight + kBendRadius * kBendAngle;
  std::fprintf(out, "# Bent tube: radius %.2f around an axis of %d rings, straight %.1f, bend of radius %.1f through"
                    " 135 degrees, straight %.1f; %d points per ring.\n",
               kTubeRadius, kRings + 1, kStraight, kBendRadius, kStraight, kSectors);
  for (int j = 0; j <= kRings; ++j) {
    const double s = length * j / kRings;
    Vec point, tangent, normal;
    Axis(s, point, tangent, normal);
    // The radius swells by a fifth in the middle of the bend.
    const double swell = 1.0 + 0.2 * std::pow(std::sin(kPi * s / length), 4.0);
    // Rings are turned half a sector every other ring, so that the triangles are not all alike.
    const double turn = (j % 2) * 0.5;
    for (int i = 0; i < kSectors; ++i) {
      const double t = 2.0 * kPi * (i + turn) / kSectors;
      const Vec p = Add(Add(point, normal, kTubeRadius * swell * std::cos(t)), Vec{0.0, 0.0, 1.0},
                        kTubeRadius * swell * std::sin(t));
      std::fprintf(out, "v %.9f %.9f %.9f\n", p.x, p.y, p.z);
    }
  }
  // Triangles face outwards.
  auto number = [](int i, int j) { return j * kSectors + (i % kSectors) + 1; };
  for (int j = 0; j < kRings; ++j)
    for (int i = 0; i < kSectors; ++i) {
      const int a = number(i, j), b = number(i + 1, j), c = number(i + 1, j + 1), d = number(i, j + 1);
      if (j % 2 == 0) {
        std::fprintf(out, "f %d %d %d\nf %d %d %d\n", a, d, b, b, d, c);
      } else {
        std::fprintf(out, "f %d %d %d\nf %d %d %d\n", a, c, b, a, d, c);
      }
    }
  std::fclose(out);
  return 0;
}

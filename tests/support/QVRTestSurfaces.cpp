/*
 * Generates larger triangle meshes of known shape: flat sheets, surfaces of revolution, solids and
 * randomly disturbed patches. Most builders lay points in regular rows, so that a point's number
 * follows from its row and column, and join the rows with Band or a local numbering function;
 * where cells are left out or faces meet at edges, a map from grid position to number takes over.
 * Several shapes are made from others: CapsuleUnion reshapes Sphere, CurvedStrip bends Rectangle,
 * and the capped solids go through Prism. Point numbers start at 1 in the finished meshes.
 */
#include "QVRTestSurfaces.h"

#include "QVRMathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace QVRTestSurfaces {

namespace {

// The triangles of a band between two circles of `sectors` points, the first circle starting at
// point `first` and the second right after it; oriented by (along the circle) x (towards the
// second circle), or the other way with `reversed`.
void Band(QVRTestMesh& m, int first, int sectors, bool reversed) {
  // The remainder closes the band. With first = 1 and 4 sectors, the last step i = 3 has a = 4, b
  // = 1, c = 5 and d = 8. Both circles must therefore have the same number of points and follow
  // each other without a gap in the list.
  for (int i = 0; i < sectors; ++i) {
    const int a = first + i, b = first + (i + 1) % sectors;
    const int c = b + sectors, d = a + sectors;
    if (reversed) {
      m.triangles.push_back({a, c, b});
      m.triangles.push_back({a, d, c});
    } else {
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  }
}

}  // namespace

QVRTestMesh Rectangle(int nx, int ny, double width, double height) {
  QVRTestMesh m{"rectangle " + std::to_string(nx) + "x" + std::to_string(ny), {}, {}};
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) m.points.emplace_back(width * i / nx, height * j / ny, 0.0);
  auto num = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = num(i, j), b = num(i + 1, j), c = num(i + 1, j + 1), d = num(i, j + 1);
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

QVRTestMesh SquareWithHole(int n, int start, int hole) {
  QVRTestMesh m{"square with a hole", {}, {}};
  // A cell belongs to the hole from `start` up to, but not including, start + hole, whereas the
  // points on both ends of that range stay, as they form the rim. With start = 2 and hole = 2 four
  // cells go, but only the point (3, 3).
  auto inHole = [&](int i, int j) { return i >= start && i < start + hole && j >= start && j < start + hole; };
  // Grid points strictly inside the hole carry no triangle: they are left out.
  auto isPoint = [&](int i, int j) { return !(i > start && i < start + hole && j > start && j < start + hole); };
  std::map<std::pair<int, int>, int> number;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      if (isPoint(i, j)) {
        m.points.emplace_back(i, j, 0.0);
        number[{i, j}] = static_cast<int>(m.points.size());
      }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (inHole(i, j)) continue;
      // The lookups with [] would insert a 0 for an absent point. That cannot happen here: a
      // left-out point is surrounded by hole cells alone, and those were skipped above.
      const int a = number[{i, j}], b = number[{i + 1, j}], c = number[{i + 1, j + 1}], d = number[{i, j + 1}];
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

QVRTestMesh Annulus(int sectors, int rings, double r0, double r1) {
  QVRTestMesh m{"annulus " + std::to_string(sectors) + "x" + std::to_string(rings), {}, {}};
  for (int k = 0; k <= rings; ++k) {
    const double r = r0 + (r1 - r0) * k / rings;
    for (int i = 0; i < sectors; ++i) {
      const double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
  }
  // The circles grow outwards, and (along the circle) x (outwards) points to -z, so the band is
  // reversed to face +z.
  for (int k = 0; k < rings; ++k) Band(m, k * sectors + 1, sectors, true);
  return m;
}

QVRTestMesh HelicalRamp(int sectors, int rings, double r0, double r1, double turns, double pitch) {
  QVRTestMesh m{"helical ramp " + std::to_string(turns) + " turns", {}, {}};
  for (int k = 0; k <= rings; ++k) {
    const double r = r0 + (r1 - r0) * k / rings;
    // Unlike the closed rings, a row has sectors + 1 points and no wrap, because its two ends are
    // different places even after a whole turn. The height follows the angle in radians: one turn
    // climbs 2 pi times `pitch`, which keeps the layers apart when `turns` is above 1.
    for (int i = 0; i <= sectors; ++i) {
      const double a = 2.0 * QVRPI * turns * i / sectors;
      m.points.emplace_back(r * std::cos(a), r * std::sin(a), pitch * a);
    }
  }
  const int row = sectors + 1;
  for (int k = 0; k < rings; ++k)
    for (int i = 0; i < sectors; ++i) {
      const int a = k * row + i + 1, b = a + 1, c = b + row, d = a + row;
      m.triangles.push_back({a, c, b});
      m.triangles.push_back({a, d, c});
    }
  return m;
}

QVRTestMesh Cylinder(int sectors, int rings, double r, double height) {
  QVRTestMesh m{"cylinder " + std::to_string(sectors) + "x" + std::to_string(rings), {}, {}};
  for (int k = 0; k <= rings; ++k)
    for (int i = 0; i < sectors; ++i) {
      const double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(r * std::cos(a), r * std::sin(a), height * k / rings);
    }
  // Here (along the circle) x (upwards) already points away from the axis, so the band keeps its
  // plain order. Both ends stay open.
  for (int k = 0; k < rings; ++k) Band(m, k * sectors + 1, sectors, false);
  return m;
}

QVRTestMesh Sphere(int sectors, int stacks, double r) {
  QVRTestMesh m{"sphere " + std::to_string(sectors) + "x" + std::to_string(stacks), {}, {}};
  m.points.emplace_back(0.0, 0.0, r);
  for (int k = 1; k < stacks; ++k) {
    const double polar = QVRPI * k / stacks;
    for (int i = 0; i < sectors; ++i) {
      const double a = 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(r * std::sin(polar) * std::cos(a), r * std::sin(polar) * std::sin(a), r * std::cos(polar));
    }
  }
  m.points.emplace_back(0.0, 0.0, -r);
  // The north pole is point 1, the circles follow from point 2, and the south pole comes last.
  // With 6 sectors and 4 stacks the circles start at 2, 8 and 14 and the south pole is 20. At
  // least 2 stacks are needed for one circle between the poles; with exactly 2 no band is made and
  // both fans meet on that circle.
  const int south = static_cast<int>(m.points.size());
  // Circles run north to south: (towards the south) x (along a circle) points outwards.
  for (int i = 0; i < sectors; ++i) m.triangles.push_back({1, 2 + i, 2 + (i + 1) % sectors});
  for (int k = 0; k + 2 < stacks; ++k) Band(m, 2 + k * sectors, sectors, true);
  const int last = 2 + (stacks - 2) * sectors;
  for (int i = 0; i < sectors; ++i) m.triangles.push_back({south, last + (i + 1) % sectors, last + i});
  return m;
}

QVRTestMesh CapsuleUnion(const std::vector<Capsule>& capsules, int sectors, int stacks) {
  // The points of the unit sphere serve as directions from the origin. Each one is then moved
  // along its ray, so the triangles and their orientation carry over unchanged.
  QVRTestMesh m = Sphere(sectors, stacks, 1.0);
  m.name = "union of " + std::to_string(capsules.size()) + " capsules";
  for (QVRMathPoint& p : m.points) {
    // Each capsule is convex and holds the origin: the distance of t p to its axis segment grows
    // with t, and the ray leaves the union where it leaves the last capsule.
    double exit = 0.0;
    for (const Capsule& c : capsules) {
      auto gap = [&](double t) {
        const double x = t * p[0], y = t * p[1], z = t * p[2];
        // The clamp finds the nearest point of the axis segment, which is right only if `axis` has
        // unit length. `gap` is negative inside the capsule and positive outside.
        const double s = std::clamp(x * c.axis[0] + y * c.axis[1] + z * c.axis[2], -c.halfLength, c.halfLength);
        return std::hypot(x - s * c.axis[0], y - s * c.axis[1], z - s * c.axis[2]) - c.radius;
      };
      // No point of the capsule is farther from the origin than halfLength + radius, so the exit
      // lies in this interval. For halfLength 2 and radius 1 the search ends at 3 along the axis
      // and at 1 across it. Sixty halvings shrink the interval to about the limit of a double.
      double lo = 0.0, hi = c.halfLength + c.radius;
      for (int k = 0; k < 60; ++k) (gap(0.5 * (lo + hi)) < 0.0 ? lo : hi) = 0.5 * (lo + hi);
      // The farthest exit over the capsules is the exit from the union. An empty list would leave
      // 0 and collapse the mesh into the origin.
      exit = std::max(exit, 0.5 * (lo + hi));
    }
    p = QVRMathPoint(exit * p[0], exit * p[1], exit * p[2]);
  }
  return m;
}

QVRTestMesh Placed(QVRTestMesh mesh, const std::function<QVRMathPoint(double, double)>& place) {
  // Only x and y reach `place`, and the old z is dropped. The triangles stay as they are, so the
  // new orientation depends on the map: one that mirrors the plane turns the faces over.
  for (QVRMathPoint& p : mesh.points) p = place(p[0], p[1]);
  return mesh;
}

QVRTestMesh CurvedStrip(int sectors, int across, double R, double r, double bend, double theta0, double theta1) {
  // The rectangle starts at 0 in both directions, so `theta0` is added back inside the map. The
  // result is a patch of a torus whose faces point away from the tube when both ranges are
  // positive. A bend of 2 pi does not close it, because the rows at the two ends keep separate
  // points.
  QVRTestMesh m = Placed(Rectangle(sectors, across, bend, theta1 - theta0), [&](double phi, double t) {
    const double w = R + r * std::cos(theta0 + t);
    return QVRMathPoint(w * std::cos(phi), w * std::sin(phi), r * std::sin(theta0 + t));
  });
  m.name = "curved strip " + std::to_string(sectors) + "x" + std::to_string(across);
  return m;
}

QVRTestMesh Torus(int sectors, int tubeSectors, double R, double r) {
  QVRTestMesh m{"torus " + std::to_string(sectors) + "x" + std::to_string(tubeSectors), {}, {}};
  for (int i = 0; i < sectors; ++i) {
    const double u = 2.0 * QVRPI * i / sectors;
    for (int j = 0; j < tubeSectors; ++j) {
      const double v = 2.0 * QVRPI * j / tubeSectors;
      const double w = R + r * std::cos(v);
      m.points.emplace_back(w * std::cos(u), w * std::sin(u), r * std::sin(v));
    }
  }
  // Both indices wrap, so the surface closes in both directions without doubled points. With 4
  // sectors and 3 tube sectors, num(4, 3) is num(0, 0), which is 1.
  auto num = [&](int i, int j) { return (i % sectors) * tubeSectors + (j % tubeSectors) + 1; };
  for (int i = 0; i < sectors; ++i)
    for (int j = 0; j < tubeSectors; ++j) {
      const int a = num(i, j), b = num(i + 1, j), c = num(i + 1, j + 1), d = num(i, j + 1);
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

QVRTestMesh Box(int n, double size) {
  QVRTestMesh m{"box " + std::to_string(n), {}, {}};
  std::map<std::array<int, 3>, int> numbers;
  auto num = [&](const std::array<int, 3>& c) {
    // The number is worked out before the insertion and used only when the key is new, so it
    // matches the place the point takes next. Shared edges and corners thus get one point: n = 2
    // gives 26, the 27 grid points less the inner one.
    auto [it, added] = numbers.emplace(c, static_cast<int>(m.points.size()) + 1);
    if (added) m.points.emplace_back(size * c[0] / n, size * c[1] / n, size * c[2] / n);
    return it->second;
  };
  // Face a = side; its grid runs along the axes b and c, with e_b x e_c = e_a.
  for (int a = 0; a < 3; ++a)
    for (int side : {0, n}) {
      const int b = (a + 1) % 3, c = (a + 2) % 3;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          std::array<int, 3> q[4];
          const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
          for (int k = 0; k < 4; ++k) {
            q[k][a] = side;
            q[k][b] = i + di[k];
            q[k][c] = j + dj[k];
          }
          const int p0 = num(q[0]), p1 = num(q[1]), p2 = num(q[2]), p3 = num(q[3]);
          if (side == n) {
            m.triangles.push_back({p0, p1, p2});
            m.triangles.push_back({p0, p2, p3});
          } else {
            // At side 0 the outward direction is -e_a, so the last two corners of both triangles
            // change places.
            m.triangles.push_back({p0, p2, p1});
            m.triangles.push_back({p0, p3, p2});
          }
        }
    }
  return m;
}

QVRTestMesh Prism(const std::vector<QVRMathPoint>& profile, int rings, int capRings, double height) {
  QVRTestMesh m{"prism", {}, {}};
  const int n = static_cast<int>(profile.size());
  // The average of the profile points is the centre towards which the caps shrink. The profile
  // must run counter-clockwise seen from +z for the walls to face outwards, and the caps stay free
  // of folds only if straight lines from this centre reach the whole outline.
  double cx = 0.0, cy = 0.0;
  for (const QVRMathPoint& p : profile) {
    cx += p.x() / n;
    cy += p.y() / n;
  }
  for (int k = 0; k <= rings; ++k)
    for (const QVRMathPoint& p : profile) m.points.emplace_back(p.x(), p.y(), height * k / rings);
  for (int k = 0; k < rings; ++k) Band(m, k * n + 1, n, false);
  // A cap: the rim ring, inner rings shrunk towards the centroid, a fan; `up` faces +z.
  auto cap = [&](int rim, double z, bool up) {
    std::vector<int> outer(n);
    for (int i = 0; i < n; ++i) outer[i] = rim + i;
    for (int j = 1; j <= capRings; ++j) {
      std::vector<int> inner(n);
      const double s = 1.0 - static_cast<double>(j) / capRings;
      // The last ring shrinks to a single point, entered n times so that the loop below needs no
      // special case. In each of its quads i0 equals i1, so one of the two triangles is degenerate
      // and is skipped. With n = 4 and capRings = 2 a cap gets 8 + 4 = 12 triangles; with capRings
      // = 0 that end stays open.
      if (j == capRings) {
        m.points.emplace_back(cx, cy, z);
        inner.assign(n, static_cast<int>(m.points.size()));
      } else {
        for (int i = 0; i < n; ++i) {
          m.points.emplace_back(cx + s * (profile[i].x() - cx), cy + s * (profile[i].y() - cy), z);
          inner[i] = static_cast<int>(m.points.size());
        }
      }
      for (int i = 0; i < n; ++i) {
        const int o0 = outer[i], o1 = outer[(i + 1) % n], i0 = inner[i], i1 = inner[(i + 1) % n];
        std::array<std::array<int, 3>, 2> pair{{{o0, o1, i1}, {o0, i1, i0}}};
        for (std::array<int, 3>& t : pair) {
          if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
          if (!up) std::swap(t[1], t[2]);
          m.triangles.push_back(t);
        }
      }
      outer = inner;
    }
  };
  // The caps start from the wall's own top and bottom rings instead of new points, which joins
  // them to the wall without a seam. They must come after the walls, since they append points
  // behind the rings that Band numbers by position.
  cap(rings * n + 1, height, true);
  cap(1, 0.0, false);
  return m;
}

QVRTestMesh CappedCylinder(int sectors, int rings, int capRings, double r, double height) {
  std::vector<QVRMathPoint> circle;
  for (int i = 0; i < sectors; ++i) {
    const double a = 2.0 * QVRPI * i / sectors;
    circle.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
  }
  // Going round by increasing angle gives the counter-clockwise profile that Prism relies on.
  QVRTestMesh m = Prism(circle, rings, capRings, height);
  m.name = "capped cylinder";
  return m;
}

QVRTestMesh FilletedBlock(double width, double depth, double height, double fillet, int sideSegments,
                          int arcSegments, int rings, int capRings) {
  std::vector<QVRMathPoint> profile;
  // Counter-clockwise from the start of the side y = 0: a side, then the fillet that follows it.
  const double cx[4] = {width - fillet, width - fillet, fillet, fillet};
  const double cy[4] = {fillet, depth - fillet, depth - fillet, fillet};
  for (int c = 0; c < 4; ++c) {
    const double a0 = QVRPI * (c - 1) / 2.0;  // the side before corner c ends at angle a0 round it
    // Corner c + 3 modulo 4 is the one before c. For c = 0 the angle a0 is -pi/2, so the side runs
    // from (fillet, 0) to (width - fillet, 0). Sides and arcs both leave out their end point,
    // since the next piece starts there; the profile has 4 (sideSegments + arcSegments) points.
    const double px = cx[(c + 3) % 4] + fillet * std::cos(a0), py = cy[(c + 3) % 4] + fillet * std::sin(a0);
    const double qx = cx[c] + fillet * std::cos(a0), qy = cy[c] + fillet * std::sin(a0);
    for (int s = 0; s < sideSegments; ++s)
      profile.emplace_back(px + (qx - px) * s / sideSegments, py + (qy - py) * s / sideSegments, 0.0);
    for (int s = 0; s < arcSegments; ++s) {
      const double a = a0 + QVRPI / 2.0 * s / arcSegments;
      profile.emplace_back(cx[c] + fillet * std::cos(a), cy[c] + fillet * std::sin(a), 0.0);
    }
  }
  QVRTestMesh m = Prism(profile, rings, capRings, height);
  m.name = "filleted block";
  return m;
}

QVRTestMesh DoubleTorusSlab(int n) {
  QVRTestMesh m{"double torus slab " + std::to_string(n), {}, {}};
  const int nx = 3 * n, ny = 5 * n, nz = n;
  // The slab measures 3 x 5 x 1 with two square holes through its thickness. Cells outside the
  // range count as empty, so the outer walls come from the same test as the walls of the holes.
  // With n = 1, 13 of the 15 cells are filled.
  auto filled = [&](int i, int j, int k) {
    if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) return false;
    const bool inHoleX = i >= n && i < 2 * n;
    const bool inHoleY = (j >= n && j < 2 * n) || (j >= 3 * n && j < 4 * n);
    return !(inHoleX && inHoleY);
  };
  std::map<std::array<int, 3>, int> numbers;
  auto point = [&](int i, int j, int k) {
    const std::array<int, 3> key{i, j, k};
    auto it = numbers.find(key);
    if (it != numbers.end()) return it->second;
    m.points.emplace_back(static_cast<double>(i) / n, static_cast<double>(j) / n, static_cast<double>(k) / n);
    return numbers[key] = static_cast<int>(m.points.size());
  };
  // For each voxel side facing an empty voxel, a square whose corners turn counter-clockwise seen
  // from outside.
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        if (!filled(i, j, k)) continue;
        for (int axis = 0; axis < 3; ++axis)
          for (int side = 0; side < 2; ++side) {
            std::array<int, 3> d{0, 0, 0};
            d[axis] = side ? 1 : -1;
            if (filled(i + d[0], j + d[1], k + d[2])) continue;
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            std::array<int, 3> c{i, j, k};
            // The far side lies one grid step further along the axis, while the near side shares
            // the cell's own corner.
            c[axis] += side;
            std::array<std::array<int, 3>, 4> q;
            for (int r = 0; r < 4; ++r) q[r] = c;
            q[1][u] += 1;
            q[2][u] += 1;
            q[2][w] += 1;
            q[3][w] += 1;
            // The corners turn counter-clockwise round the positive axis, so the near side needs
            // the reverse order.
            if (!side) std::swap(q[1], q[3]);
            int v[4];
            for (int r = 0; r < 4; ++r) v[r] = point(q[r][0], q[r][1], q[r][2]);
            m.triangles.push_back({v[0], v[1], v[2]});
            m.triangles.push_back({v[0], v[2], v[3]});
          }
      }
  return m;
}

namespace {

// The triangles of the largest edge-connected part, renumbered from 1 in order of first use.
QVRTestMesh LargestPart(const std::string& name, const std::vector<QVRMathPoint>& points,
                        const std::vector<std::array<int, 3>>& triangles) {
  const int count = static_cast<int>(triangles.size());
  // Sorting the two ends makes both directions of an edge share one key. Triangles that touch only
  // at a point have no common key and fall into different parts.
  std::map<std::pair<int, int>, std::vector<int>> trianglesOfEdge;
  for (int t = 0; t < count; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = triangles[t][k], b = triangles[t][(k + 1) % 3];
      trianglesOfEdge[{std::min(a, b), std::max(a, b)}].push_back(t);
    }
  std::vector<int> part(count, -1), sizes;
  for (int seed = 0; seed < count; ++seed) {
    if (part[seed] >= 0) continue;
    const int label = static_cast<int>(sizes.size());
    std::vector<int> stack{seed};
    // Triangles are labelled when pushed, not when popped, so none enters the stack twice and
    // `sizes` counts each one once.
    part[seed] = label;
    sizes.push_back(0);
    while (!stack.empty()) {
      const int t = stack.back();
      stack.pop_back();
      ++sizes[label];
      for (int k = 0; k < 3; ++k) {
        const int a = triangles[t][k], b = triangles[t][(k + 1) % 3];
        for (int u : trianglesOfEdge[{std::min(a, b), std::max(a, b)}])
          if (part[u] < 0) {
            part[u] = label;
            stack.push_back(u);
          }
      }
    }
  }
  // The first of equally large parts wins. Without triangles the loop below does not run and the
  // mesh comes out empty.
  const int largest = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
  QVRTestMesh m{name, {}, {}};
  std::map<int, int> number;
  for (int t = 0; t < count; ++t) {
    if (part[t] != largest) continue;
    std::array<int, 3> triangle{};
    for (int k = 0; k < 3; ++k) {
      // The incoming triangles count points from 0, the new numbers from 1. Points that no kept
      // triangle uses are left behind.
      auto [at, added] = number.emplace(triangles[t][k], static_cast<int>(m.points.size()) + 1);
      if (added) m.points.push_back(points[triangles[t][k]]);
      triangle[k] = at->second;
    }
    m.triangles.push_back(triangle);
  }
  return m;
}

}  // namespace

QVRTestMesh NoisyPatch(NoisyShape shape, int n, int holes, unsigned seed) {
  static const double kHoleCentres[2][2] = {{0.4, 0.1}, {-0.35, -0.3}};
  // The mesh depends on the order of the draws: two for each grid point, one more for each point
  // kept, then one for each cell, even a cell without triangles. Adding, moving or skipping a draw
  // changes the mesh that a seed gives.
  std::mt19937 random(seed);
  auto uniform = [&random](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  std::vector<QVRMathPoint> points;
  std::map<std::pair<int, int>, int> index;
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j) {
      const double x = (i + uniform(-0.3, 0.3)) / n, y = (j + uniform(-0.3, 0.3)) / n;
      const double r = std::hypot(x, y);
      bool inHole = false;
      // There are two hole centres, so a larger `holes` cuts no more than two, though the name
      // still shows the number asked for.
      for (int h = 0; h < holes && h < 2; ++h)
        inHole = inHole || std::hypot(x - kHoleCentres[h][0], y - kHoleCentres[h][1]) < 0.18;
      if (r > 1.0 || inHole) continue;
      const double z = shape == NoisyShape::Hemisphere
                           ? 0.8 * std::sqrt(std::max(0.0, 1.0 - r * r))
                           : 0.15 * std::sin(3 * x) * std::cos(4 * y) + 0.05 * std::sin(9 * x + 2 * y);
      index[{i, j}] = static_cast<int>(points.size());
      points.emplace_back(x, y, z + uniform(-0.004, 0.004));
    }
  std::vector<std::array<int, 3>> triangles;
  auto at = [&index](int i, int j) {
    auto it = index.find({i, j});
    return it == index.end() ? -1 : it->second;
  };
  for (int i = -n; i < n; ++i)
    for (int j = -n; j < n; ++j) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      // The random diagonal also decides what remains of a cell at the border. If only c is
      // missing, the rising cut loses both triangles, while the other one keeps (a, b, d).
      const bool rising = uniform(0.0, 1.0) < 0.5;
      const std::array<int, 3> pair[2] = {rising ? std::array<int, 3>{a, b, c} : std::array<int, 3>{a, b, d},
                                          rising ? std::array<int, 3>{a, c, d} : std::array<int, 3>{b, c, d}};
      for (const std::array<int, 3>& t : pair)
        if (t[0] >= 0 && t[1] >= 0 && t[2] >= 0) triangles.push_back(t);
    }
  const char* kind = shape == NoisyShape::Hemisphere ? "noisy hemisphere " : "noisy bump ";
  // Dropped points can leave stray triangles at the rim, so only the largest connected part is
  // returned.
  return LargestPart(kind + std::to_string(n) + " " + std::to_string(holes) + " " + std::to_string(seed), points,
                     triangles);
}

double MidpointGap(const QVRTestMesh& mesh, const MappedSurface& surface) {
  double largest = 0.0;
  for (const auto& t : mesh.triangles)
    for (int k = 0; k < 3; ++k) {
      const QVRMathPoint& a = mesh.points[t[k] - 1];
      const QVRMathPoint& b = mesh.points[t[(k + 1) % 3] - 1];
      // An edge shared by two triangles is measured twice, which does not affect a maximum. A mesh
      // without triangles gives 0.
      largest = std::max(largest, surface.gap(a + (b - a) * 0.5));
    }
  return largest;
}

}  // namespace QVRTestSurfaces
